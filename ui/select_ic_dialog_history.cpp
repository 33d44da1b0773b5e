// The selection dialog's history box over SelIcHst.ini and its "Connect To Web" button over the makers'
// documents in the URL folder.
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "chiplib/selection_history.h"
#include "chiplib/web_links.h"
#include "platform/desktop.h"
#include "platform/message_box.h"
#include "platform/own_folder.h"
#include "platform/paths.h"
#include "ui/library_text.h"
#include "ui/select_ic_dialog.h"

namespace {
constexpr const char* kGeneralType = "General Type";
constexpr const char* kNoHistory = "None";
constexpr int kHistoryTextWidth = 255;
}  // namespace

std::filesystem::path TSelectICDialog::HistoryFile() const { return HostPath(appDir_ + "\\SelIcHst.ini"); }

void TSelectICDialog::BindHistoryAndWeb() {
    // An editable box, as the layout has it, that never grows items of its own.
    HistCBox->setEditable(true);
    HistCBox->setInsertPolicy(QComboBox::NoInsert);
    HistCBox->setCompleter(nullptr);
    HistCBox->installEventFilter(this);
    HistCBox->lineEdit()->installEventFilter(this);
    // The operator's choice of an entry (the one shown too) and text typed or pasted into the box.
    connect(HistCBox, &QComboBox::textActivated, this, [this] {
        HistCBoxChange();
        ShowHistoryFromItsStart();
    });
    connect(HistCBox->lineEdit(), &QLineEdit::textEdited, this, [this] { HistCBoxChange(); });
    // A box on its own chooses the entry its text names once the text is finished (the box left, its list
    // dropped down, Enter): that would choose the first entry after it was only put back. Here an edit
    // and a pick from the dropped-down list choose, nothing else.
    QObject::disconnect(HistCBox->lineEdit(), &QLineEdit::editingFinished, HistCBox, nullptr);
    connect(ConnetWEBBitBtn, &QPushButton::clicked, this, [this] { ConnetWEBBitBtnClick(); });
}

void TSelectICDialog::AddSelectionHistory() {
    if (!::AddSelectionHistory(HistoryFile(), CurrentMaker, CurrentType))
        ShowMessage("Can't Write File", "ERROR", MsgIcon::Error);
}

void TSelectICDialog::LoadHistoryList() {
    const QSignalBlocker quiet(HistCBox);
    HistCBox->clear();
    historyPutBack_ = false;
    const SelectionHistory history = ReadSelectionHistory(HistoryFile());
    int lastRow = -1;
    for (const std::string& slot : history.entries) {
        if (slot == kEmptyHistory || !SplitHistoryEntry(slot)) continue;
        if (slot == history.last && lastRow < 0) lastRow = HistCBox->count();
        AddWrittenItem(HistCBox, slot);
    }
    if (history.last != kEmptyHistory && SplitHistoryEntry(history.last)) {
        HistCBox->setCurrentIndex(lastRow);  // the list marks the entry shown
        HistCBox->setEditText(ShownText(history.last));
    } else {
        HistCBox->addItem(kNoHistory);
        HistCBox->setEditText(kNoHistory);
    }
    ShowHistoryFromItsStart();
}

// An entry wider than the box shows its maker, not the end of its type name: the caret, which the view
// of the text follows, goes before the first character (a text set into the box puts it after the last).
void TSelectICDialog::ShowHistoryFromItsStart() { HistCBox->lineEdit()->home(false); }

void TSelectICDialog::HistoryLeft() {
    if (!historyPutBack_) {
        // The list marks the entry a typed text chose, as it marks one chosen from it.
        const int row = HistCBox->findText(HistCBox->currentText());
        if (row >= 0 && row != HistCBox->currentIndex()) {
            const QSignalBlocker quiet(HistCBox);
            HistCBox->setCurrentIndex(row);
        }
    }
    ShowHistoryFromItsStart();
}

void TSelectICDialog::RestoreLastSelection() {
    const std::string last = ReadSelectionHistory(HistoryFile()).last;
    const std::optional<HistoryEntry> entry = last == kEmptyHistory ? std::nullopt : SplitHistoryEntry(last);
    if (!entry) {
        CurrentMaker = kGeneralType;
        LoadManufacturerList();
        LoadTypeList();
        ShowInEdit(ManuEdit, kGeneralType);
        return;
    }
    CurrentMaker = entry->maker;
    LoadManufacturerList();
    SelectChip(entry->maker, entry->type);
}

void TSelectICDialog::ApplyHistoryEntry() {
    const QString text = HistCBox->currentText().left(kHistoryTextWidth);
    const int row = HistCBox->findText(text);
    historyPutBack_ = row < 0;
    if (row < 0) {
        // Not an entry: the box shows its first entry again and nothing is chosen, in the list either.
        const QSignalBlocker quiet(HistCBox);
        HistCBox->setCurrentIndex(-1);
        HistCBox->setEditText(HistCBox->count() > 0 ? HistCBox->itemText(0) : QString());
        return;
    }
    // The entry the box shows is the one taken, whichever row the list last selected.
    const std::optional<HistoryEntry> entry = SplitHistoryEntry(WrittenText(HistCBox, row));
    if (!entry) return;  // "None"
    TypeGroupIndex = 0;  // every type again, also for the maker already shown
    SelectChip(entry->maker, entry->type);
}

void TSelectICDialog::HistCBoxChange() { ApplyHistoryEntry(); }

void TSelectICDialog::HistCBoxKeyDown(int& key) { key = 0; }

bool TSelectICDialog::HistoryKeyFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || (watched != HistCBox && watched != HistCBox->lineEdit())) return false;
    const auto* press = static_cast<QKeyEvent*>(event);
    const int pressed = press->key();
    // Enter on a text only put back would answer OK with a chip the box does not show: it does nothing.
    if ((pressed == Qt::Key_Return || pressed == Qt::Key_Enter) && historyPutBack_) return true;
    // The dialog's own keys still answer: Escape, Enter and Tab.
    for (int dialogKey : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab, Qt::Key_Backtab})
        if (pressed == dialogKey) return false;
    // Taking the key leaves its character, as a key-down handler does: typed text and Backspace still
    // change the text, which then puts the first entry back unless it names one. The keyboard sends them
    // to the box, which has the focus and hands them to its edit; only the moving keys are taken.
    const bool typed = !press->text().isEmpty() && press->text().at(0).isPrint();
    if (typed || pressed == Qt::Key_Backspace) return false;
    int key = pressed;
    HistCBoxKeyDown(key);
    return key == 0;
}

uint32_t TSelectICDialog::FindUrlFile(const std::string& maker, std::string& file) {
    return ::FindUrlFile(appDir_, maker, file);
}

void TSelectICDialog::ConnetWEBBitBtnClick() {
    if (RefusedWithoutOwnFolder()) return;  // the makers' documents and their list went with the folder
    const MakerDocument found = FindMakerDocument(appDir_, CurrentMaker);
    if (found.document)
        OpenDocument(*found.document);
    else
        ShowMessage(found.message, found.caption);
}

void TSelectICDialog::OpenDocument(const std::filesystem::path& file) {
    if (!Desktop().OpenLocalFile(file)) ShowMessage(kCannotOpenDocument);
}
