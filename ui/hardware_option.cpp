/*
 * Runs the hardware options dialog: sound settings, hardware information, the spare-area setup and
 * the self-test. The sound and hot-key choices live in the main form's State; they are loaded on
 * each program-driven show and stored by Hard_CancelClick, which also writes the sound pair to
 * History_1.ini. The spare-area controls mirror a SpareAreaEditor: each handler passes its change
 * on, then ShowSpareArea copies the editor's state back. The showingSpare_ flag keeps those copies
 * from re-entering the handlers. The self-test loads its own chip definition into the main form,
 * and done() restores the operator's chip and refuses to close while a cycle runs.
 */
#include "ui/hardware_option.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QTimer>
#include <chrono>
#include <thread>

#include "chiplib/chip_record.h"
#include "link/operation_feedback.h"
#include "link/usb_transport.h"
#include "operations/self_test.h"
#include "platform/message_box.h"
#include "platform/own_folder.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "ui/main_form.h"

namespace {
constexpr const char* kSelfTestWarning =
    "WARNING!!\n\nBefore Self-Test ...\nPlease don't put anything on the Textool !! \nIt may damage your "
    "decvice.\n\nClick 'OK' to start Self-Test ...";
constexpr const char* kNotConnected = "Not Connected...";
constexpr const char* kCompleted = "Completed!";
constexpr const char* kTestFailed = "Self Test Failed!";
constexpr const char* kStoppedByUser = "使用者停止";
// Pause after a "not connected" result before the count is copied into B_T.
constexpr auto kRetryPause = std::chrono::milliseconds(100);
}  // namespace

THardWare_Option::THardWare_Option(TMainForm& form, QWidget* parent) : QDialog(parent), form_(form) {
    BuildLayout();
    FormCreate();
}

THardWare_Option::~THardWare_Option() = default;

// Records 0 to 17 map to StaticText1 to StaticText18; at() throws std::out_of_range for any other
// record.
QLabel* THardWare_Option::ResultLabel(int record) const {
    const std::array<QLabel*, kSelfTestRecords> labels = {
        StaticText1,  StaticText2,  StaticText3,  StaticText4,  StaticText5,  StaticText6,
        StaticText7,  StaticText8,  StaticText9,  StaticText10, StaticText11, StaticText12,
        StaticText13, StaticText14, StaticText15, StaticText16, StaticText17, StaticText18};
    return labels.at(std::size_t(record));
}

// ---- creation and showing ----

void THardWare_Option::FormCreate() {
    // The spare-area editor works on the main form's State.
    spare_ = std::make_unique<SpareAreaEditor>(form_.State);
    ShowSpareArea();
}

void THardWare_Option::ShowSpareArea() {
    // This flag is set while the controls are updated from code, so their change handlers return
    // at once.
    showingSpare_ = true;
    const SpareAreaEditor& s = *spare_;
    // A setup mode with no button leaves the radio choice as it was.
    if (QAbstractButton* item = SpareAreaSetupItems->button(s.SetupMode())) item->setChecked(true);
    for (QLineEdit* edit : {CheckValueEdit, CheckPosEdit, ECCPosEdit, FillEdit}) edit->setEnabled(s.EditsEnabled());
    const std::pair<QLineEdit*, const std::string*> texts[] = {{CheckValueEdit, &s.CheckValueText()},
                                                               {CheckPosEdit, &s.CheckPosText()},
                                                               {ECCPosEdit, &s.EccPosText()},
                                                               {FillEdit, &s.FillText()}};
    for (const auto& [edit, text] : texts) {
        const QString shown = QString::fromStdString(*text);
        // Only changed text is set, so an edit the operator is typing in keeps its cursor.
        if (edit->text() != shown) edit->setText(shown);
    }
    for (int c = 0; c < SpareAreaEditor::kColumns; ++c) {
        // Grid row 0 holds the header and row 1 the layout, one cell per column.
        SpareAreaStringGrid->item(0, c)->setText(QString::fromStdString(s.Header()[std::size_t(c)]));
        SpareAreaStringGrid->item(1, c)->setText(QString::fromStdString(s.Layout()[std::size_t(c)]));
    }
    showingSpare_ = false;
}

void THardWare_Option::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void THardWare_Option::FormShow() {
    const MainWindowState& state = form_.State;
    (state.SoundOn != 0 ? play_sound : No_sound)->setChecked(true);
    // This enables or greys the test buttons to match the stored choice.
    state.SoundOn != 0 ? play_soundClick() : No_soundClick();  // as the operator's click would
    // Any non-zero stored mode selects button 1.
    sound_effectItems->button(state.SoundMode != 0 ? 1 : 0)->setChecked(true);
    hot_key_function->setChecked(state.HotKeyActive != 0);
}

bool THardWare_Option::eventFilter(QObject* watched, QEvent* event) {
    // A click into one of the four edits selects its whole text, ready to be typed over.
    if (event->type() == QEvent::MouseButtonRelease)
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) edit->selectAll();
    return QDialog::eventFilter(watched, event);
}

// ---- sound ----

void THardWare_Option::No_soundClick() {
    // The two boxes are kept opposite, and the test buttons are enabled only while sound is on.
    play_sound->setChecked(!No_sound->isChecked());
    for (QWidget* w : std::initializer_list<QWidget*>{pass_test, fail_test, sound_effect})
        w->setEnabled(play_sound->isChecked());
}

void THardWare_Option::play_soundClick() {
    No_sound->setChecked(!play_sound->isChecked());
    for (QWidget* w : std::initializer_list<QWidget*>{pass_test, fail_test, sound_effect})
        w->setEnabled(play_sound->isChecked());
}

void THardWare_Option::pass_testClick() { PlayPassSound(); }
void THardWare_Option::fail_testClick() { PlayFailSound(form_.State.SoundMode); }

void THardWare_Option::sound_effectClick() {
    // When no button is checked, checkedId gives -1, which is clamped to mode 0.
    form_.State.SoundMode = uint8_t(std::max(0, sound_effectItems->checkedId()));
}

// ---- hardware information ----

void THardWare_Option::SetLabel(HardwareLabel label, const std::string& text) {
    QLabel* const labels[] = {hard_name, hard_type, hard_sn, hard_version, hard_state};
    // Indexed by the label enum in this order: name, type, serial number, version, state.
    labels[int(label)]->setText(QString::fromStdString(text));
}

void THardWare_Option::Hard_OKClick() { ShowHardwareInfo(*this); }

// ---- leaving ----

void THardWare_Option::Hard_CancelClick() {
    MainWindowState& state = form_.State;
    // State is updated before the folder check, so the choices hold for this run even when nothing
    // can be written.
    state.SoundOn = No_sound->isChecked() ? 0 : 1;
    state.HotKeyActive = hot_key_function->isChecked() ? 1 : 0;
    // A program folder that went has no next start to keep them for, and nothing is written where it was:
    // the chip reloaded after the close names the folder.
    if (OwnFolderGone()) {
        accept();
        return;
    }
    const std::filesystem::path settings = HostPath(state.AppDir + "\\History_1.ini");
    // Clamped as in sound_effectClick, so an unchecked group writes mode 0.
    const int mode = std::max(0, sound_effectItems->checkedId());
    // A setting that did not reach the file would come back changed at the next start: say so.
    if (!WriteProfileString(settings, "Option", "sound_setup", std::to_string(state.SoundOn)) ||
        !WriteProfileString(settings, "Option", "sound_mode", std::to_string(mode)))
        ShowMessage("Can't Write File", "ERROR", MsgIcon::Error);
    accept();
}

void THardWare_Option::Shelf_CancelClick() {
    // The timer stops first, so no tick starts a cycle after Cancel.
    Timer1->stop();
    OperatorsChipBack();
    reject();
}

void THardWare_Option::OperatorsChipBack() {
    // The chip file went with the program folder: the main window's reload after the close says so, once.
    if (OwnFolderGone()) return;
    form_.LoadDeviceDefinition(1);
}

void THardWare_Option::done(int result) {
    if (cycleRunning_) return;  // the cycle uses the programmer and the chip: it ends first
    Timer1->stop();
    // Whichever way the operator leaves (Exit, Cancel, Escape, the close box), the chip in use is the
    // operator's again, not the self-test definition.
    if (form_.State.SelfTestChipLoaded == 1) OperatorsChipBack();
    QDialog::done(result);
}

// ---- spare area ----

void THardWare_Option::SpareAreaSetupRadioGroupClick() {
    if (showingSpare_) return;
    // The page size is read from the selected chip file; a negative read is passed on as 0.
    const int pageSize = ReadChipInt(form_.Chip.SelectedIcFile, "page_size");
    spare_->SetupModeClick(SpareAreaSetupItems->checkedId(), uint32_t(std::max(0, pageSize)));
    ShowSpareArea();
}

void THardWare_Option::CheckValueEditChange() {
    if (showingSpare_) return;
    spare_->CheckValueEditChange(CheckValueEdit->text().toStdString());
    ShowSpareArea();
}

void THardWare_Option::FillEditChange() {
    if (showingSpare_) return;
    spare_->FillEditChange(FillEdit->text().toStdString());
    ShowSpareArea();
}

void THardWare_Option::CheckPosEditChange() {
    if (showingSpare_) return;
    spare_->CheckPosEditChange(CheckPosEdit->text().toStdString());
    ShowSpareArea();
}

void THardWare_Option::ECCPosEditChange() {
    if (showingSpare_) return;
    spare_->ECCPosEditChange(ECCPosEdit->text().toStdString());
    ShowSpareArea();
}

// ---- self test ----

void THardWare_Option::Self_OKClick() {
    if (cycleRunning_) return;  // one cycle at a time
    if (RefusedWithoutOwnFolder()) return;  // the self-test definition is one of the folder's chip files
    form_.DisarmAutoRun();
    // Without the programmer only the demo message is shown, and no test runs.
    if (!UsbOpenDevice(ProgrammerProductId)) {
        ShowMessage(form_.State.DemoMessage);
        return;
    }
    ShowMessage(kSelfTestWarning);
    // The timer runs only for the length of this first cycle. Its ticks can fire only while that
    // cycle pumps events, and Timer1Timer skips them because cycleRunning_ is set.
    Timer1->start();
    RunSelfTestCycle();
    Timer1->stop();
}

void THardWare_Option::Timer1Timer() {
    if (!cycleRunning_) RunSelfTestCycle();  // a tick inside a cycle's message box starts no second one
}

void THardWare_Option::RunSelfTestCycle() {
    if (cycleRunning_) return;
    // The flag is set before anything that can pump events, so re-entry through the timer or a
    // close stays blocked.
    cycleRunning_ = true;
    form_.LoadDeviceDefinition(0);
    // If the self-test definition did not load, the flag is cleared and the cycle ends with
    // nothing shown.
    if (form_.State.SelfTestChipLoaded != 1) {
        cycleRunning_ = false;
        return;
    }
    // The run counters and error list restart at zero for each cycle.
    B_T->setText("0");
    form_.CountLabel->setText("0");
    Error_Message->clear();
    // Each record's text goes to its own label as Latin-1.
    const uint32_t result = form_.RunSelfTest([this](int record, const std::string& text) {
        ResultLabel(record)->setText(QString::fromLatin1(text.data(), qsizetype(text.size())));
    });
    // When nothing is connected, the status says so, then after the pause B_T takes the main
    // form's count.
    if (result == kSelfTestNotConnected) {
        StaticText19->setText(kNotConnected);
        std::this_thread::sleep_for(kRetryPause);
        B_T->setText(form_.CountLabel->text());
    } else {
        StaticText19->setText(result == kSelfTestShown ? kCompleted : kTestFailed);
    }
    Error_Message->addItem(QString::fromUtf8(kStoppedByUser));
    // Cleared last, so a later cycle or a close can go ahead.
    cycleRunning_ = false;
}
