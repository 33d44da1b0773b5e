/*
 * Holds what the save, block, fill and checksum dialogs share. Subclasses build their panels on a
 * fixed address grid and register the range edits that the IC, Max and File buttons fill. Each
 * pair of byte and word edits keeps the other in step; EditSide, set from keyboard focus, decides
 * which way a twin is written, and filling from code sets it to 2 so neither is. Values are read
 * through HexValue and RangeAccepted, which show their own messages. Every way of cancelling ends
 * in CancelClick.
 */
#include "ui/buffer_tool_dialog.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/int_text.h"
#include "platform/message_box.h"
#include "platform/own_folder.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "ui/load_dialog.h"
#include "ui/modal.h"
#include "ui/progress_window.h"

namespace {

// Ten hexadecimal digits with the first at most 7; RangeAccepted refuses any word end above this.
constexpr uint64_t kWordAddressLimit = 0x7FFFFFFFFF;
// The address grid of a panel: two rows of edits under the "8 Bit" and "16 Bit" heads.
constexpr int kEditLeft = 112, kEditStep = 120, kEditWidth = 110, kRowTop = 40, kRowStep = 28;

// Runs a function when its edit gains or loses the keyboard focus.
class FocusWatch : public QObject {
public:
    // Parented to the watched edit, so it is deleted together with that edit.
    FocusWatch(QObject* parent, std::function<void(bool)> changed) : QObject(parent), changed_(std::move(changed)) {}

protected:
    // Returns false, so the edit still receives its own focus events.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) changed_(true);
        if (event->type() == QEvent::FocusOut) changed_(false);
        return false;
    }

private:
    std::function<void(bool)> changed_;
};

// A null edit is skipped, since a dialog may have no word edits.
void SetText(QLineEdit* edit, const std::string& text) {
    if (edit) edit->setText(QString::fromStdString(text));
}

}  // namespace

TBufferToolDialog::TBufferToolDialog(BufferToolHost host, const char* section, QWidget* parent)
    : QDialog(parent), host_(std::move(host)), section_(section) {
    // Only a title and a close box are asked for, and the dialog stays above other windows.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
}

int TBufferToolDialog::Execute() { return ShowModal(*this) == QDialog::Accepted ? 1 : 0; }

void TBufferToolDialog::SetRangeEdits(QLineEdit* byteStart, QLineEdit* byteEnd, QLineEdit* wordStart,
                                      QLineEdit* wordEnd) {
    byteStart_ = byteStart;
    byteEnd_ = byteEnd;
    wordStart_ = wordStart;
    wordEnd_ = wordEnd;
}

// EditSide 2 is set first so that the textChanged handlers leave the twins alone; each of the four
// edits gets its own text from the range instead of one being derived from another.
void TBufferToolDialog::FillRange(const AddressRangeTexts& range) {
    EditSide = 2;
    SetText(byteStart_, range.byteStart);
    SetText(byteEnd_, range.byteEnd);
    SetText(wordStart_, range.wordStart);
    SetText(wordEnd_, range.wordEnd);
}

void TBufferToolDialog::PutICRange() {
    EditSide = 2;
    // When FillAddressRange gives nothing, the edits keep their texts, but EditSide is still 2.
    if (auto range = FillAddressRange(host_.Geometry(), "IC", host_.ProcessBlocks(), host_.ValidBlocks())) FillRange(*range);
}

void TBufferToolDialog::PutMaxRange() {
    EditSide = 2;
    if (auto range = FillAddressRange(host_.Geometry(), "Max", host_.ProcessBlocks(), host_.ValidBlocks()))
        FillRange(*range);
}

void TBufferToolDialog::PutFileRange() {
    // The folder check comes first, so a refusal leaves EditSide untouched.
    if (RefusedWithoutOwnFolder()) return;  // the settings that name the file went with the folder
    EditSide = 2;
    if (auto range = CheckSourceFileChosen(host_.settingsIni)) FillRange(*range);
}

// Qt sends FocusOut to the old edit before FocusIn to the new one, so the newly focused edit sets
// the final value. Moving from the byte edit to its word twin sets 0 and then 0; moving from the
// word edit to a button leaves 1.
void TBufferToolDialog::SetEditSideOnFocus(QLineEdit* edit, uint32_t in, uint32_t out) {
    edit->installEventFilter(new FocusWatch(edit, [this, in, out](bool entered) { EditSide = entered ? in : out; }));
}

void TBufferToolDialog::PairAddressEdits(QLineEdit* byteEdit, QLineEdit* wordEdit) {
    InstallHexEdit(byteEdit, kAddressDigits);
    InstallHexEdit(wordEdit, kAddressDigits);
    SetEditSideOnFocus(byteEdit, 1, 0);
    SetEditSideOnFocus(wordEdit, 0, 1);
    // The handlers read the edit's text as it is now: the hex filter may have cut it since the signal.
    connect(byteEdit, &QLineEdit::textChanged, this, [this, byteEdit, wordEdit] {
        if (EditSide == 1) {
            if (auto twin = ByteToWordAddress(byteEdit->text().toStdString())) SetText(wordEdit, *twin);
        }
        AddressEdited(byteEdit, true);
    });
    connect(wordEdit, &QLineEdit::textChanged, this, [this, byteEdit, wordEdit] {
        if (EditSide == 0) {
            if (auto twin = WordToByteAddress(wordEdit->text().toStdString())) SetText(byteEdit, *twin);
        }
        AddressEdited(wordEdit, false);
    });
}

std::optional<uint64_t> TBufferToolDialog::HexValue(const QLineEdit* edit) {
    const std::string text = edit->text().toStdString();
    // The filters leave at most ten hexadecimal digits; only an empty edit fails here.
    if (text.empty() || text.size() > 16 || FilterHexEdit(text)) {
        ShowMessage(IntConversionError(text).what());
        return std::nullopt;
    }
    return std::stoull(text, nullptr, 16);
}

bool TBufferToolDialog::RangeAccepted(uint64_t start, uint64_t end, const QLineEdit* wordEnd) {
    // The comparison is strict, so an end equal to its start is refused.
    bool accepted = end > start;
    if (accepted && wordEnd && !wordEnd->text().isEmpty()) {
        const std::optional<uint64_t> word = HexValue(wordEnd);
        // An unreadable word end has already shown HexValue's message, so it returns false without
        // "Range Error!!" and without refilling the IC range.
        if (!word) return false;
        accepted = *word <= kWordAddressLimit;
    }
    if (!accepted) {
        ShowMessage("Range Error!!");
        PutICRange();
    }
    return accepted;
}

QGroupBox* TBufferToolDialog::AddressPanel(QWidget* parent, const char* title, QRect at, const char* byteHead,
                                           const char* wordHead, const char* startCaption, const char* endCaption) {
    auto* panel = new QGroupBox(title, parent);
    panel->setGeometry(at);
    // The column heads sit at y 20 over x 116 and 236, and the row captions at x 10 beside the
    // rows at y 44 and 72.
    Caption(panel, byteHead, QPoint(kEditLeft + 4, 20));
    Caption(panel, wordHead, QPoint(kEditLeft + kEditStep + 4, 20));
    Caption(panel, startCaption, QPoint(10, kRowTop + 4));
    Caption(panel, endCaption, QPoint(10, kRowTop + kRowStep + 4));
    return panel;
}

QLineEdit* TBufferToolDialog::AddressEdit(QWidget* panel, const char* name, int row, int column) {
    auto* edit = new QLineEdit(panel);
    edit->setObjectName(name);
    // Row 1, column 1 gives (232, 68), a box 110 by 22.
    edit->setGeometry(kEditLeft + column * kEditStep, kRowTop + row * kRowStep, kEditWidth, 22);
    return edit;
}

TBufferToolDialog::RangeEdits TBufferToolDialog::RangePanel(const char* title, QRect at, const char* byteHead,
                                                            const char* wordHead, const char* byteStart,
                                                            const char* wordStart, const char* byteEnd,
                                                            const char* wordEnd) {
    QGroupBox* panel = AddressPanel(this, title, at, byteHead, wordHead, "Start Address :", "End Address :");
    const RangeEdits edits{AddressEdit(panel, byteStart, 0, 0), AddressEdit(panel, wordStart, 0, 1),
                           AddressEdit(panel, byteEnd, 1, 0), AddressEdit(panel, wordEnd, 1, 1)};
    SetRangeEdits(edits.byteStart, edits.byteEnd, edits.wordStart, edits.wordEnd);
    // Starts pair with starts and ends with ends; the start and end rows are independent.
    PairAddressEdits(edits.byteStart, edits.wordStart);
    PairAddressEdits(edits.byteEnd, edits.wordEnd);
    return edits;
}

TBufferToolDialog::ButtonRow TBufferToolDialog::ToolButtons(int y, const char* icName, const char* maxName,
                                                            const char* fileName, const char* fileText,
                                                            const char* okName, const char* cancelName) {
    // OK and Cancel are placed from the current width(), so the dialog's size must already be
    // fixed. OK gets no handler here; each subclass connects its own.
    const ButtonRow row{Button(this, icName, "IC", QRect(8, y, 56, 28)), Button(this, maxName, "Max", QRect(70, y, 56, 28)),
                        Button(this, fileName, fileText, QRect(132, y, 56, 28)),
                        Button(this, okName, "OK", QRect(width() - 152, y, 70, 28)),
                        Button(this, cancelName, "Cancel", QRect(width() - 78, y, 70, 28))};
    row.ok->setDefault(true);
    connect(row.ic, &QPushButton::clicked, this, [this] { PutICRange(); });
    connect(row.max, &QPushButton::clicked, this, [this] { PutMaxRange(); });
    connect(row.file, &QPushButton::clicked, this, [this] { PutFileRange(); });
    connect(row.cancel, &QPushButton::clicked, this, [this] { CancelClick(); });
    return row;
}

QLabel* TBufferToolDialog::Caption(QWidget* parent, const char* text, QPoint at) {
    auto* label = new QLabel(text, parent);
    label->move(at);
    // The label is sized to its text, since only its position was given.
    label->adjustSize();
    return label;
}

QPushButton* TBufferToolDialog::Button(QWidget* parent, const char* name, const char* text, QRect at) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(at);
    // With auto-default off on every button and OK set as the default, Enter presses OK and not
    // whichever button has focus.
    button->setAutoDefault(false);
    return button;
}

void TBufferToolDialog::ShowFailure(const IoResult& result) { ShowMessage(result.message, "ERROR", MsgIcon::Error); }

ChunkSeries TBufferToolDialog::Image() const { return ChunkSeries(kImagePrefix, host_.Geometry().Layout()); }

Progress& TBufferToolDialog::ToolProgress() const {
    // The host's view is used when it is set, then the program's progress window if one exists,
    // and otherwise NoProgress.
    if (host_.ProgressView) return host_.ProgressView();
    return ProgressWindow ? static_cast<Progress&>(*ProgressWindow) : NoProgress();
}

void TBufferToolDialog::CancelClick() {
    // Nothing is written where the program folder was.
    if (!OwnFolderGone()) WriteProfileString(host_.settingsIni, section_, "OK", "0");
    // The base reject is called directly: this class's reject calls CancelClick, so calling it
    // here would loop.
    QDialog::reject();
}

// Escape and the close box reach reject, so they also write OK = 0.
void TBufferToolDialog::reject() { CancelClick(); }
