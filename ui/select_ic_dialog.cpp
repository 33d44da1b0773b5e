/*
 * Lets the operator pick a chip by maker and type from the index profile Select.ini, and on OK
 * writes the choice to History_1.ini and sets up the main window for that chip. ChipIndex keeps
 * one parsed copy of the index and parses it again only when the file's write time or size
 * changes. Each chip's own INI file supplies the type filter, the facts shown in the labels and
 * the page size. The edits and lists are kept in step: typing selects the first name with that
 * prefix, and ShowInEdit sets an edit's text and then runs that edit's change handler. TestDLL
 * shows the dialog modally on the stack, with SelectICDialog pointing at it only while it exists.
 */
#include "ui/select_ic_dialog.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/int_text.h"
#include "platform/message_box.h"
#include "platform/names.h"
#include "platform/own_folder.h"
#include "platform/paths.h"
#include "ui/application_look.h"
#include "ui/library_text.h"
#include "ui/main_form.h"
#include "ui/modal.h"
#include "ui/skin_pictures.h"

// Points at a dialog only during TestDLL's showing, and holds its earlier value at any other time.
TSelectICDialog* SelectICDialog = nullptr;

namespace {

// Counts above this clamp to it, which bounds the list loops; IndexKey's four hex digits run from
// 0001 to FFFF.
constexpr unsigned kMaxIndexCount = 0xFFFF;
// Only this many leading characters of a typed search text are matched against the list names.
constexpr std::size_t kTypedWidth = 29;     // characters of a search text that count
constexpr std::size_t kFilterTypeWidth = 19;
constexpr std::size_t kPanelTypeWidth = 9;
constexpr std::size_t kPinWidth = 7, kSizeWidth = 15, kCodeWidth = 19, kDevCodeWidth = 9, kVoltWidth = 4,
                      kNoteWidth = 255;
constexpr const char* kNone = "<none>";
// Page sizes in bytes, compared with a chip's page_size to choose the spare byte positions in
// OKBtnClick.
constexpr uint32_t kSmallPage = 512, kLargePage = 2048;

// Gives four uppercase hex digits, for example 10 gives "000A" and 300 gives "012C".
std::string IndexKey(unsigned i) {
    char key[16];
    std::snprintf(key, sizeof key, "%04X", i);
    return key;
}

// Tenths of a volt as "d.d": leading blanks and a sign allowed, no digits gives 0.
std::string Volts(const char* format, const std::string& text) {
    // For example "33" gives 33 tenths, printed as 3 and 3, so "3.3"; "50" gives "5.0".
    const long tenths = std::strtol(text.c_str(), nullptr, 10);
    char out[64];
    std::snprintf(out, sizeof out, format, static_cast<int>(tenths / 10), static_cast<int>(tenths % 10));
    return out;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// A missing file gives the same error time and zero size on each call, so it is not parsed again
// while it stays missing; parses_ counts each parse.
const ProfileFile& ChipIndex::Get() {
    std::error_code error;
    const auto mtime = std::filesystem::last_write_time(file_, error);
    const auto size = error ? 0 : std::filesystem::file_size(file_, error);
    if (!parsed_ || mtime != mtime_ || size != size_) {
        parsed_.emplace(file_);
        ++parses_;
        mtime_ = mtime;
        size_ = size;
    }
    return *parsed_;
}

unsigned ParseIndexCount(const std::string& text) {
    // The count is hexadecimal: "1A" gives 26, text without hex digits gives 0, and "10000" clamps
    // to 0xFFFF.
    const unsigned long count = std::strtoul(text.c_str(), nullptr, 16);
    return count > kMaxIndexCount ? kMaxIndexCount : static_cast<unsigned>(count);
}

// Index 0 lets every type through and a negative index none; indexes above 4 act as 4. The word is
// the text before the first blank, at most 19 characters, and must match exactly: "EEPROM 24C"
// passes index 3, "EPROM" does not.
bool TypePassesFilter(int categoryIndex, const std::string& typeText) {
    static const char* const kCategories[] = {"", "PLD", "MPU", "EEPROM", "EPROM"};
    if (categoryIndex == 0) return true;
    if (categoryIndex < 0) return false;
    const int index = std::min(categoryIndex, 4);
    const std::string word = typeText.substr(0, std::min(typeText.find(' '), kFilterTypeWidth));
    return word == kCategories[index];
}

TSelectICDialog::TSelectICDialog(TMainForm& form, QWidget* parent)
    : QDialog(parent), form_(form), appDir_(form.State.AppDir), index_(HostPath(form.State.AppDir + "\\Select.ini")) {
    CreateComponents();
    FormCreate();
}

TSelectICDialog::~TSelectICDialog() {
    // The History box goes after the dialog's own members, and loses the keyboard as it goes: nothing it
    // signals then may reach the dialog being torn down.
    HistCBox->disconnect(this);
    HistCBox->lineEdit()->disconnect(this);
}

void TSelectICDialog::FormCreate() {
    settingsFile_ = HostPath(appDir_ + "\\History_1.ini");
    // The saved category is read before the history and the last selection are restored; 0 leaves
    // the type list unfiltered.
    TypeGroupIndex = LenientInt(ReadProfileString(settingsFile_, "SelectDlg", "Type", "0"), 0);
    BindHistoryAndWeb();
    LoadHistoryList();
    RestoreLastSelection();
    ShowMakerPicture();
}

void TSelectICDialog::FillSorted(QListWidget* list, std::vector<std::string> names) {
    // The list sorts itself as the desktop's sorted list boxes do: by the names' own order, in which a
    // letter's case counts only for a letter standing alone, not for the second byte of a Big5 character.
    std::stable_sort(names.begin(), names.end(), NameLess);
    // The list is emptied first, so a refill never keeps names from the previous maker or filter.
    list->clear();
    for (const std::string& name : names) AddWrittenItem(list, name);
}

void TSelectICDialog::LoadManufacturerList() {
    const ProfileFile& index = index_.Get();
    // Keys 0001 up to the count are read from ITEM; a missing key adds "0" as a maker name.
    const unsigned count = ParseIndexCount(index.ReadString("ITEM", "Value", "0"));
    std::vector<std::string> makers;
    makers.reserve(count);
    for (unsigned i = 1; i <= count; ++i) makers.push_back(index.ReadString("ITEM", IndexKey(i), "0"));
    FillSorted(MaunListBox, std::move(makers));
}

void TSelectICDialog::LoadTypeList() {
    const ProfileFile& index = index_.Get();
    const unsigned count = ParseIndexCount(index.ReadString(CurrentMaker, "Value", "0"));
    std::vector<std::string> types;
    for (unsigned i = 1; i <= count; ++i) {
        const std::string name = index.ReadString(CurrentMaker, IndexKey(i), kNone);
        if (TypeGroupIndex != 0) {
            const std::string entry = index.ReadString(CurrentMaker, name, kNone);
            const std::string type = ReadProfileString(HostPath(appDir_ + "\\INI\\" + entry), kChipSection, "TYPE", kNone,
                                                       kFilterTypeWidth);
            if (!TypePassesFilter(TypeGroupIndex, type)) continue;
        }
        types.push_back(name);
    }
    FillSorted(NumListBox, std::move(types));
}

std::string TSelectICDialog::ChipFileOf(const std::string& maker, const std::string& type) {
    return index_.Get().ReadString(maker, type, kNone);
}

int TSelectICDialog::ShowChipInfo() {
    const std::string entry = ChipFileOf(CurrentMaker, CurrentType);
    // With no chip file listed, the labels keep the previous chip's text and 0 is returned.
    if (entry == kNone) return 0;
    const ProfileFile chip(HostPath(appDir_ + "\\INI\\" + entry));
    auto key = [&](const char* name, std::size_t width) { return chip.ReadString(kChipSection, name, kNone, width); };
    PinLabel->setText(ShownText("PIN : " + key("PIN", kPinWidth)));
    const std::string size = key("ICSIZE", kSizeWidth);
    // PLD chips show ICSIZE as a fuse count and other types as a size; the type is read only up to
    // 9 characters here.
    SizeLabel->setText(ShownText(key("TYPE", kPanelTypeWidth) == "PLD" ? "FUSE : " + size + "  " : "SIZE : " + size + " "));
    D_CodeLabel->setText(ShownText(" Manufacturer ID : " + key("ManCode", kCodeWidth) + "      Device ID : " +
                                   key("DevCode", kDevCodeWidth)));
    VCCLabel->setText(Q(Volts("VCC = %d.%d V", key("read_vcc", kVoltWidth))));
    VCPLabel->setText(Q(Volts("VCCP = %d.%d V", key("program_vcc", kVoltWidth))));
    VPPLabel->setText(Q(Volts("VPP = %d.%d V", key("program_vpp", kVoltWidth))));
    const std::string note = key("Note", kNoteWidth);
    NoteLabel->setText(ShownText(note != kNone ? "Note : " + note : "Note : None."));
    return 1;
}

void TSelectICDialog::ShowMakerPicture() {
    // The maker's bitmap is tried first, then NULL.bmp; if neither is a file, the picture stays as
    // it was.
    for (const std::string& name : {CurrentMaker, std::string("NULL")}) {
        const std::filesystem::path file = HostPath(appDir_ + "\\Bmpdata\\" + name + ".bmp");
        if (std::filesystem::is_regular_file(file)) {
            Image1->setPixmap(FilePixmap(file, FileOpenMode::Read));
            return;
        }
    }
}

// Rows are searched in list order, so the first sorted name with the prefix wins; an empty text
// matches row 0. Returns -1 and leaves the selection alone when nothing matches.
int TSelectICDialog::PrefixSelect(QListWidget* list, const QString& typed) {
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->text().startsWith(typed)) {  // an item shorter than the text never matches
            list->setCurrentRow(row);
            return row;
        }
    }
    return -1;
}

void TSelectICDialog::ManuEditChange() {
    const int row = PrefixSelect(MaunListBox, ManuEdit->text().left(kTypedWidth));
    // On a match the maker becomes current, its types are reloaded and the first one is chosen;
    // ShowInEdit on IcTypeEdit then refreshes the chip facts. Without a match the current maker
    // stays.
    if (row >= 0) {
        CurrentMaker = WrittenText(MaunListBox->item(row));
        LoadTypeList();
        if (NumListBox->count() > 0) {
            NumListBox->setCurrentRow(0);
            CurrentType = WrittenText(NumListBox->item(0));
        }
        ShowInEdit(IcTypeEdit, CurrentType);
    }
    std::string document;
    // The web button is refreshed either way, enabled only when FindUrlFile gives 1.
    ConnetWEBBitBtn->setEnabled(FindUrlFile(CurrentMaker, document) == 1);
    ConnetWEBBitBtn->setToolTip(PlainHint(ShownText(document)));  // the name comes from a file
}

void TSelectICDialog::IcTypeEditChange() {
    const int row = PrefixSelect(NumListBox, IcTypeEdit->text().left(kTypedWidth));
    if (row >= 0) CurrentType = WrittenText(NumListBox->item(row));
    ShowChipInfo();
}

// Setting ManuEdit through ShowInEdit also runs ManuEditChange before the type list is loaded and
// the first type chosen here.
void TSelectICDialog::MaunListBoxClick() {
    if (!MaunListBox->currentItem()) return;
    CurrentMaker = WrittenText(MaunListBox->currentItem());
    ShowInEdit(ManuEdit, CurrentMaker);
    LoadTypeList();
    if (NumListBox->count() > 0) {
        NumListBox->setCurrentRow(0);
        CurrentType = WrittenText(NumListBox->item(0));
    }
    ShowInEdit(IcTypeEdit, CurrentType);
    ShowMakerPicture();
}

// A new category refilters the current maker's types and chooses the first one again.
void TSelectICDialog::TypeGroupClick() { MaunListBoxClick(); }

void TSelectICDialog::NumListBoxClick() {
    if (!NumListBox->currentItem()) return;
    CurrentType = WrittenText(NumListBox->currentItem());
    ShowInEdit(IcTypeEdit, CurrentType);
}

void TSelectICDialog::NumListBoxDblClick() { OKBtnClick(); }

// Leaving an edit puts back the name in use, dropping typed text that matched nothing.
void TSelectICDialog::ManuEditExit() { ManuEdit->setText(ShownText(CurrentMaker)); }
void TSelectICDialog::IcTypeEditExit() { IcTypeEdit->setText(ShownText(CurrentType)); }

// A typed text that no name starts with stays as typed; an edit showing the name in use gives its bytes.
std::string TSelectICDialog::ManuEditText() const {
    return ManuEdit->text() == ShownText(CurrentMaker) ? CurrentMaker : ManuEdit->text().toStdString();
}
std::string TSelectICDialog::IcTypeEditText() const {
    return IcTypeEdit->text() == ShownText(CurrentType) ? CurrentType : IcTypeEdit->text().toStdString();
}

void TSelectICDialog::OKBtnClick() {
    if (RefusedWithoutOwnFolder()) return;  // the chip files and the settings went with the folder
    // Both are cleared before the checks below, so they stay cleared when a check returns early.
    Cancelled = 0;
    form_.State.ProgrammerBufferLoaded = 0;
    if (!NumListBox->currentItem()) return;
    if (IcTypeEdit->text().isEmpty()) {
        ShowMessage("You have not choice any Number of IC", "ERROR");
        return;
    }
    const std::string chipFile = appDir_ + "\\INI\\" + ChipFileOf(CurrentMaker, CurrentType);
    // Refused before anything is written, so the settings never name a chip file that is not there.
    if (!HostFileExists(chipFile)) {
        ShowMessage("Chip file not found:\n" + ShownPath(chipFile), "ERROR", MsgIcon::Error);
        return;
    }
    // The && chain stops at the first failed write; any failure gives one message, and the
    // selection still goes on.
    const bool written = WriteProfileString(settingsFile_, "SelectDlg", "Manufacturer", CurrentMaker) &&
                         WriteProfileString(settingsFile_, "SelectDlg", "TypeNum", CurrentType) &&
                         WriteProfileString(settingsFile_, "SelectDlg", "IcFileName", chipFile) &&
                         WriteProfileString(settingsFile_, "SelectDlg", "OK", "1") &&
                         WriteProfileString(settingsFile_, "SelectDlg", "ISPmode", "0");
    if (!written) ShowMessage("Can't Write File", "ERROR", MsgIcon::Error);
    form_.Chip.SelectedIcFile = chipFile;

    const ProfileFile chip(HostPath(chipFile));
    auto number = [&](const char* key) { return LenientInt(chip.ReadString(kChipSection, key, "0"), 0); };
    // The start block first: a start beyond the new chip's blocks must not meet its block count.
    form_.StartBlockEdit->setText("0");
    form_.ShowChipBlocks(chipFile);
    form_.BadBlockEdit->setText("0");
    const int32_t pageSize = number("page_size");
    MainWindowState& state = form_.State;
    // A 512-byte page puts the check byte at spare position 5 and ECC at 6, a 2048-byte page uses
    // 0 and 8, and any other size keeps the earlier positions. Check and fill values are 0xFF for
    // every chip.
    if (pageSize == static_cast<int32_t>(kSmallPage)) {
        state.SpareCheckPos = 5;
        state.SpareEccPos = 6;
    } else if (pageSize == static_cast<int32_t>(kLargePage)) {
        state.SpareCheckPos = 0;
        state.SpareEccPos = 8;
    }
    state.SpareCheckValue = 0xFF;
    state.SpareFillValue = 0xFF;
    // The buffer is resized only when the main window has set this callback.
    if (form_.SizeBufferForChip) form_.SizeBufferForChip();
    AddSelectionHistory();
    state.LastIcFileName = chipFile;
    // accept() hides the dialog and sets its result; the lines after it still run.
    accept();
    form_.Chip.KeepIcFileName = 0;
    form_.Label25->show();
}

void TSelectICDialog::CancelBtnClick() {
    // Nothing is written where the program folder was.
    if (!OwnFolderGone() && !WriteProfileString(settingsFile_, "SelectDlg", "OK", "0"))
        ShowMessage("Can't Write File", "ERROR", MsgIcon::Error);
    Cancelled = 1;
    // The base reject is called, since this class's own reject() leads back into CancelBtnClick.
    QDialog::reject();
    if (ShowInsertTestAnswers) ShowInsertTestAnswers();
}

// The close box and any other reject path go through CancelBtnClick, so OK=0 is written for them
// too.
void TSelectICDialog::reject() { CancelBtnClick(); }

void TSelectICDialog::showEvent(QShowEvent* event) {
    // Each showing starts as cancelled; only OKBtnClick clears it.
    Cancelled = 1;
    ShowHistoryFromItsStart();
    QDialog::showEvent(event);
}

void TSelectICDialog::SelectChip(const std::string& maker, const std::string& type) {
    ShowInEdit(ManuEdit, maker);
    // The type is set only when the maker text selected that maker; otherwise the type edit is
    // left untouched.
    if (CurrentMaker != maker) return;
    ShowInEdit(IcTypeEdit, type);
}

void TSelectICDialog::ShowInEdit(QLineEdit* edit, const std::string& text) {
    {
        // The edit's own signal would run the handler only for a changed text, and a second time here.
        const QSignalBlocker quiet(edit);
        edit->setText(ShownText(text));
    }
    // Any edit other than ManuEdit is handled as the type edit.
    if (edit == ManuEdit)
        ManuEditChange();
    else
        IcTypeEditChange();
}

bool TSelectICDialog::eventFilter(QObject* watched, QEvent* event) {
    // The history box's keys are handled first; an event it takes never reaches the focus-out
    // handling.
    if (HistoryKeyFilter(watched, event)) return true;
    if (event->type() == QEvent::FocusOut) {
        if (watched == ManuEdit) ManuEditExit();
        if (watched == IcTypeEdit) IcTypeEditExit();
        if (HistCBox && (watched == HistCBox || watched == HistCBox->lineEdit())) HistoryLeft();
    }
    return QDialog::eventFilter(watched, event);
}

void TSelectICDialog::keyPressEvent(QKeyEvent* event) {
    // Escape goes straight to CancelBtnClick, which writes OK=0 and closes.
    if (event->key() == Qt::Key_Escape) {
        CancelBtnClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TestDLL(TMainForm& form) {
    // The earlier pointer is saved and put back after the dialog's block ends, so SelectICDialog
    // never still names the destroyed dialog after this returns.
    TSelectICDialog* const own = SelectICDialog;
    {
        TSelectICDialog dialog(form);
        SelectICDialog = &dialog;
        ShowModal(dialog);
    }
    SelectICDialog = own;
}
