// The main window's start-up and exit settings in History_1.ini, and the chip restore at its first showing.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QScreen>
#include <QShowEvent>

#include "platform/int_text.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "ui/library_text.h"
#include "ui/logo_form.h"
#include "ui/main_form.h"
#include "ui/picture_stack.h"
#include "ui/skin_pictures.h"

namespace {

// Joined to State.AppDir, this names the settings file that every reader and writer here opens
// through HostPath.
constexpr const char* kSettingsName = "\\History_1.ini";
// A page_size of 0x200 (512) bytes gets ECC position 6 and one of 0x800 (2048) gets 8. Any other
// size leaves SpareEccPos as it was.
constexpr uint32_t kSmallPage = 0x200, kLargePage = 0x800;
constexpr uint32_t kSmallPageEccPos = 6, kLargePageEccPos = 8;

// An [Option] number: a text that is no number is shown once and its default taken, so the program
// still starts.
uint8_t OptionNumber(const std::string& text, int32_t fallback) {
    // StrictInt throws on text that is no number. A number is cast to uint8_t, which keeps its low
    // eight bits, so "257" gives 1.
    try {
        return static_cast<uint8_t>(StrictInt(text));
    } catch (const IntConversionError& error) {
        ShowMessage(error.what());
        return static_cast<uint8_t>(fallback);
    }
}

// A missing key reads as "0", and LenientInt gets 0 as its fallback.
int32_t ChipNumber(const ProfileFile& chip, const char* key) {
    return LenientInt(chip.ReadString(kChipSection, key, "0"), 0);
}

}  // namespace

std::filesystem::path TMainForm::SettingsFile() const { return HostPath(State.AppDir + kSettingsName); }

// Total and valid both take BlockCount. The byte size of a block is PageOfBlock times page_size in
// 64 bits, so 64 pages of 2048 bytes give 131072. The bad and start edits are left as they are.
void TMainForm::ShowChipBlocks(const std::string& chipFile) {
    const ProfileFile chip(HostPath(chipFile));
    TotalBlockEdit->setText(QString::number(ChipNumber(chip, "BlockCount")));
    ValidBlockEdit->setText(QString::number(ChipNumber(chip, "BlockCount")));
    BlockSizeEdit->setText(QString::number(int64_t{ChipNumber(chip, "PageOfBlock")} * ChipNumber(chip, "page_size")));
    ProcessBlockEdit->setText("1");
}

void TMainForm::ReadStartSettings() {
    // The logo picture travels as Temp0.cue in the current folder, which start-up has made the program
    // folder; 0.bmp is read back from there.
    RestoreCueBitmap(OwnFolder(), "Temp0.cue", "0.bmp");

    const ProfileFile settings(SettingsFile());
    const std::string soundSetup = settings.ReadString("Option", "sound_setup", "1");
    const std::string soundMode = settings.ReadString("Option", "sound_mode", "0");
    const std::string symbol = settings.ReadString("System", "Symbol", "0");
    const std::string chipFile = settings.ReadString("SelectDlg", "IcFileName", "1");

    const std::filesystem::path logo = HostPath(State.AppDir + "\\0.bmp");
    QPixmap picture;
    // The logo shows only when Symbol is "1" and the file exists and loads. It is then deleted,
    // with the removal error ignored so start-up goes on.
    if (symbol == "1" && std::filesystem::exists(logo)) picture = FilePixmap(logo, FileOpenMode::ReadOwn);
    if (!picture.isNull()) {
        SLogo->SetPixmap(picture);
        SLogo->Show();
        std::error_code ignored;
        std::filesystem::remove(logo, ignored);
    } else {
        SLogo->Hide();
    }

    CopyReadBtn->setEnabled(true);
    Panel7->setEnabled(true);
    parameter->setEnabled(true);
    Multi->Show();
    Multi_Hint->Show();

    // Each start-up begins with no operation, AutoRun or fuse map active and with the hot keys on.
    State.ImagesLoaded = 0;
    State.PinScanSuppressed = 0;
    State.AutoRunActive = 0;
    State.Busy = 0;
    State.HotKeyActive = 1;
    State.HasFuseMap = 0;
    State.SoundOn = OptionNumber(soundSetup, 1);
    State.SoundMode = OptionNumber(soundMode, 0);

    ShowChipBlocks(chipFile);
    const ProfileFile chip(HostPath(chipFile));
    const uint32_t pageSize = static_cast<uint32_t>(ChipNumber(chip, "page_size"));
    State.VerifySizeHi = 0;
    State.VerifySizeLow = 0x3FFF;
    State.SpareSetupMode = 1;
    State.SpareCheckValue = static_cast<uint32_t>(ChipNumber(chip, "BlockTestValue"));
    State.SpareCheckPos = static_cast<uint32_t>(ChipNumber(chip, "BlockTestPos"));
    if (pageSize == kSmallPage) State.SpareEccPos = kSmallPageEccPos;
    if (pageSize == kLargePage) State.SpareEccPos = kLargePageEccPos;
    State.SpareFillValue = 0xFF;
    State.FillBlockPending = 0;
}

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // shown_ limits the centring and FormShow to the first show; later shows only run the base
    // handler.
    if (shown_) return;
    shown_ = true;
    if (const QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
    FormShow();
}

void TMainForm::FormShow() {
    if (DeleteTempFiles) DeleteTempFiles();
    RestoreLastChip();
    ReadLoadFileHistory();
}

void TMainForm::ResetChipFlags(bool bugListFromChip) {
    // The pin scan is on for any PINSCAN_STATUS text except exactly "0x0". The bug list needs the
    // caller's consent, a type other than PLD and an Option_Fuse_Type other than 1.
    State.PinScanStatusFlag = Chip.PINSCAN_STATUS != "0x0" ? 1 : 0;
    State.BugListEnabled = bugListFromChip && Chip.Type != "PLD" && Chip.Option_Fuse_Type != 1 ? 1 : 0;
    // Every reload, from restore or from LoadDeviceDefinition, arms AutoRun and marks the
    // programmer's buffer as not loaded.
    State.AutoRunArmed = 1;
    State.ProgrammerBufferLoaded = 0;
}

// Every SelectDlg key is read before SettingsIniPath is cleared. A missing key reads as "None",
// which then goes to the list and to LoadChipIni as the file name.
void TMainForm::RestoreLastChip() {
    State.SettingsIniPath = State.AppDir + kSettingsName;
    const ProfileFile settings(HostPath(State.SettingsIniPath));
    const std::string maker = settings.ReadString("SelectDlg", "Manufacturer", "None");
    const std::string type = settings.ReadString("SelectDlg", "TypeNum", "None");
    const std::string chipFile = settings.ReadString("SelectDlg", "IcFileName", "None");
    State.LastIcFileName = chipFile;  // a path is never cut: a cut path names another file
    const std::string processMode = settings.ReadString("SelectDlg", "ProcessMode", "0");
    State.SettingsIniPath.clear();

    SetWrittenText(SelectedType->item(0), maker);
    SetWrittenText(SelectedType->item(1), type);

    State.ChipRestored = 1;
    Chip.IcFileName = chipFile;
    Chip.SelectedIcFile = chipFile;
    LoadChipIni(Chip, State, 0, 0, 0);
    ResetChipFlags(true);
    State.ChipRestored = 0;  // on every path, whatever the load did
    ShowBlockRange();        // the construction showed the count before the chip was loaded

    // RefreshOperationButtons(0) after this sets the ticks of CheckBox1, ScanDeviceCheckBox,
    // CheckBox3 and CheckBox4 from the chip's capabilities. CheckBox5 keeps its state when
    // Security is offered.
    SetStepBoxStates(ApplyProcessMode(processMode, StepBoxStates()));
    if (SizeBufferForChip) SizeBufferForChip();
    RefreshOperationButtons(0);
}

void TMainForm::ReadLoadFileHistory() {
    const std::filesystem::path file = SettingsFile();
    // The count of keys, not their names, decides how many entries are read. For example, keys H0
    // and H2 give two reads, of H0 and H1, and the second is an empty string.
    const std::size_t count = ReadProfileKeys(file, "LoadFileHistory").size();
    std::vector<std::string> history;
    const ProfileFile settings(file);
    for (std::size_t i = 0; i < count; ++i)
        history.push_back(settings.ReadString("LoadFileHistory", "H" + std::to_string(i), ""));
    if (SetLoadFileHistory) SetLoadFileHistory(history);
}

void TMainForm::WriteLoadFileHistory() {
    if (!GetLoadFileHistory) return;
    const std::vector<std::string> history = GetLoadFileHistory();
    // The first failed write shows one message and stops. Entries already in the file beyond the
    // new list's length are left in place.
    for (std::size_t i = 0; i < history.size(); ++i) {
        if (!WriteProfileString(SettingsFile(), "LoadFileHistory", "H" + std::to_string(i), history[i])) {
            ShowMessage("Can't Write File", "ERROR", MsgIcon::Error);
            return;
        }
    }
}

void TMainForm::SaveExitSettings(const std::string& processMode) {
    if (!WriteProfileString(SettingsFile(), "SelectDlg", "ProcessMode", processMode))
        ShowMessage("Can't Write File", "ERROR", MsgIcon::Error);
}
