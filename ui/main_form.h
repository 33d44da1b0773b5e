#pragma once
// The borderless main window: the skinned frame, its page panels and the Copy page's controls, named as
// the designer named them, plus start-up's restore and the exit procedure.
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chiplib/chip_record.h"
#include "chiplib/main_window_state.h"
#include "operations/engine_inputs.h"
#include "link/operation_feedback.h"
#include "ui/process_mode.h"
#include "ui/skin_engine.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class DataBufferStore;
class TALed;
class TImage;
class TMainEdit;
class TPictureStack;
class TScanDeviceForm;
class TPin_Scan_Message;
class DeviceEngines;
class OperationInputGuard;
struct CopyPage;
struct CopyPageWindows;
struct InsertTestHost;
struct LoadOutcome;

class TMainForm : public QWidget, public OperationView {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 643;
    static constexpr int kClientHeight = 442;

    // Reads the program folder's History_1.ini and the chip file it names (the program folder is
    // GetAppDir(); the .cue logo is looked up in the current folder).
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    MainWindowState State;  // shared with every operation
    ChipRecord Chip;        // the current chip

    // ---- skin engine ----
    void HoverImage(TImage* picture, std::string_view tag);
    void PressImage(TImage* picture, std::string_view tag);
    void ReleaseImage(TImage* picture, std::string_view tag);
    const SkinEngine& Skin() const { return skin_; }

    // ---- frame ----
    void MainMouseDown(QPoint at);
    void MainMouseMove(Qt::MouseButtons held, QPoint at);
    void Copy_PageMouseMove();
    bool StepOffered(std::size_t capability) const;  // the chip offers the step (its capability field)
    void Copy_PanelExit();
    void Setup_HintClick();
    void Help_HintClick();
    void ExitClick();
    void CopyBtnClick();
    void EnableCopyButtons();

    // ---- chip selection ----
    void Image14Click();            // the dialog, then the chip load and its note after OK
    void CopyTypeBtnClick();        // the dialog without the load
    void LoadDeviceDefinition(int flag);  // 0: the self-test chip file; 1: the operator's chip again

    // Windows and operations that other parts of the program provide; unset ones do nothing.
    std::function<void()> ShowOptionsDialog;  // the options dialog, shown modally
    std::function<void()> ShowAboutBox;       // the about box, shown modally
    std::function<void()> ReloadDevice;       // reload the chip and resend the programmer images
    std::function<void()> ShowDumpEditor;     // lay the dump editor on the Edit page
    std::function<void()> HideDumpEditor;
    std::function<void()> DeleteTempFiles;    // chunk files under temp
    std::function<void()> ReleaseImages;      // programmer images, at exit
    std::function<void()> SizeBufferForChip;  // the data buffer for the current chip
    // The load dialog's file history (the dialog's file-name box).
    std::function<void(const std::vector<std::string>&)> SetLoadFileHistory;
    std::function<std::vector<std::string>()> GetLoadFileHistory;

    // ---- components ----
    QWidget* Main_Panel = nullptr;
    TPictureStack* MainBack = nullptr;
    TImage* Main = nullptr;
    TPictureStack* SLogoStack = nullptr;
    TImage* SLogo = nullptr;

    TPictureStack *SetupBtn = nullptr, *MultiBtn = nullptr, *HelpBtn = nullptr, *ExitBtn = nullptr;
    TImage *Setup_Down = nullptr, *Setup_Hint = nullptr, *Setup = nullptr;
    TImage *Multi_Down = nullptr, *Multi_Hint = nullptr, *Multi = nullptr;
    TImage *Help_Down = nullptr, *Help_Hint = nullptr, *Help = nullptr;
    TImage *Exit_Down = nullptr, *Exit_Hint = nullptr, *Exit = nullptr;
    QLabel *Label21 = nullptr, *parameter = nullptr, *Label23 = nullptr, *Label24 = nullptr;

    // Pages
    QWidget *Copy_Panel = nullptr, *DumpEdit_Panel = nullptr, *Create_Panel = nullptr, *Project_Panel = nullptr,
            *Utility_Panel = nullptr, *Panel4 = nullptr;
    TPictureStack *CopyPageBack = nullptr, *EditPageBack = nullptr;
    TImage *Copy_Page = nullptr, *Edit_Page = nullptr;

    // Copy page step buttons: bottom to top _o, _f, _p, _w, _h, _n
    TPictureStack *CopyTypeBtn = nullptr, *Panel7 = nullptr, *Panel8 = nullptr, *Panel9 = nullptr;
    TImage *type_o = nullptr, *type_w = nullptr, *type_h = nullptr, *type_n = nullptr;
    TImage *load_o = nullptr, *load_w = nullptr, *load_h = nullptr, *load_n = nullptr;
    TImage *save_o = nullptr, *save_w = nullptr, *save_h = nullptr, *save_n = nullptr;
    TImage *edit_o = nullptr, *edit_w = nullptr, *edit_h = nullptr, *edit_n = nullptr;
    TPictureStack *CopyEraseBtn = nullptr, *CopyCheckBtn = nullptr, *CopyProgramBtn = nullptr, *CopyVerifyBtn = nullptr,
                  *CopyReadBtn = nullptr, *CopyConfirmBtn = nullptr, *CopySecurityBtn = nullptr, *Panel5 = nullptr;
    TImage *erace_o = nullptr, *erace_f = nullptr, *erace_p = nullptr, *erace_w = nullptr, *erace_h = nullptr, *erace_n = nullptr;
    TImage *check_o = nullptr, *check_f = nullptr, *check_p = nullptr, *check_w = nullptr, *check_h = nullptr, *check_n = nullptr;
    TImage *prog_o = nullptr, *prog_f = nullptr, *prog_p = nullptr, *prog_w = nullptr, *prog_h = nullptr, *prog_n = nullptr;
    TImage *verify_o = nullptr, *verify_f = nullptr, *verify_p = nullptr, *verify_w = nullptr, *verify_h = nullptr,
           *verify_n = nullptr;
    TImage *read_o = nullptr, *read_f = nullptr, *read_p = nullptr, *read_w = nullptr, *read_h = nullptr, *read_n = nullptr;
    TImage *confirm_o = nullptr, *confirm_f = nullptr, *confirm_p = nullptr, *confirm_w = nullptr, *confirm_h = nullptr,
           *confirm_n = nullptr;
    TImage *secur_o = nullptr, *secur_f = nullptr, *secur_p = nullptr, *secur_w = nullptr, *secur_h = nullptr, *secur_n = nullptr;
    TImage *test_o = nullptr, *test_f = nullptr, *test_p = nullptr, *test_w = nullptr, *test_h = nullptr, *test_n = nullptr;

    // AutoRun, Run, Stop
    TPictureStack *AutoRunPanel = nullptr, *RunPanel = nullptr, *StopPanel = nullptr;
    TImage *AutoRun_Down = nullptr, *AutoRun_Hint = nullptr, *AutoRun = nullptr;
    TImage *Run_Down = nullptr, *Run_Hint = nullptr, *Run = nullptr;
    TImage *Stop_Down = nullptr, *Stop_Hint = nullptr, *Stop = nullptr;

    // Status pictures, Pass on top
    TPictureStack* StatusPanel = nullptr;
    TImage *Fail = nullptr, *Wait = nullptr, *Pass = nullptr;

    // AutoRun step boxes and step lamps
    QCheckBox *CheckBox1 = nullptr, *ScanDeviceCheckBox = nullptr, *CheckBox3 = nullptr, *CheckBox4 = nullptr,
              *CheckBox5 = nullptr, *CheckBox11 = nullptr;
    QWidget *ErasePanel = nullptr, *CheckPanel = nullptr, *ProgramPanel = nullptr, *VerifyPanel = nullptr,
            *SecurityPanel = nullptr;
    TALed *EraseALed = nullptr, *CheckALed = nullptr, *ProgramALed = nullptr, *VerifyALed = nullptr,
          *SecurityALed = nullptr, *ReadALed = nullptr, *ConfirmALed = nullptr;
    TALed *ALed1 = nullptr, *ALed2 = nullptr, *ALed3 = nullptr, *ALed4 = nullptr, *ALed5 = nullptr;

    // Chip, file, sum, progress
    QListWidget* SelectedType = nullptr;
    QLineEdit *LoadPathEdit = nullptr, *SumEdit = nullptr;
    QProgressBar *ProgressBar2 = nullptr, *ProgressBar21 = nullptr;
    QFrame* Counter = nullptr;
    QLabel *CountLabel = nullptr, *Label25 = nullptr;
    QPushButton* ZeroBtn = nullptr;  // resets the pass count; hidden with it
    QWidget* Protect_back = nullptr;  // the cover laid over the window while the Insert Test window shows

    // Block range and spare area
    QLineEdit *TotalBlockEdit = nullptr, *ValidBlockEdit = nullptr, *BadBlockEdit = nullptr, *BlockSizeEdit = nullptr,
              *StartBlockEdit = nullptr, *ProcessBlockEdit = nullptr, *FileBlockEdit = nullptr,
              *ProcessSizeEdit = nullptr, *StartAddressEdit = nullptr, *EndAddressEdit = nullptr;
    QCheckBox *SpareAreaCheckBox = nullptr, *ProgramNoGenEccCheckBox = nullptr, *ReadWithEccCheckBox = nullptr;

    // Edit page buttons
    TPictureStack *CheckSumBtn = nullptr, *FindBtn = nullptr, *FindNextBtn = nullptr, *BlockBtn = nullptr,
                  *FillBtn = nullptr, *vBtn = nullptr, *xBtn = nullptr, *EditOkStack = nullptr, *EditCancelStack = nullptr;
    TImage *CheckSum_Down = nullptr, *CheckSum_Hint = nullptr, *CheckSum = nullptr;
    TImage *Find_Down = nullptr, *Find_Hint = nullptr, *Find = nullptr;
    TImage *FindNext_Down = nullptr, *FindNext_Hint = nullptr, *FindNext = nullptr;
    TImage *Block_Down = nullptr, *Block_Hint = nullptr, *Block = nullptr;
    TImage *Fill_Down = nullptr, *Fill_Hint = nullptr, *Fill = nullptr;
    TImage *v_Down = nullptr, *v_Hint = nullptr, *v = nullptr;
    TImage *x_DOWN = nullptr, *x_Hint = nullptr, *x = nullptr;
    TImage *EditOk_Image = nullptr, *EditCancel_Image = nullptr;
    QLabel *Label20 = nullptr, *Label22 = nullptr, *Label26 = nullptr, *Label27 = nullptr, *CancelLabel = nullptr;

    // The AutoRun step boxes as one value.
    StepBoxes StepBoxStates() const;
    void SetStepBoxStates(const StepBoxes& boxes);

    // ---- start-up and exit ----
    void FormCreate();
    void FormShow();
    void RestoreLastChip();
    void ReadLoadFileHistory();
    void WriteLoadFileHistory();
    // The reset every chip-selection path makes after a load (flags of the step checks and AutoRun).
    void ResetChipFlags(bool bugListFromChip);
    // Shows the step pictures and AutoRun boxes of the steps the chip offers (mode 0 also ticks them).
    void RefreshOperationButtons(int mode);
    // The block edits from the chip file: block count, block size, process one block.
    void ShowChipBlocks(const std::string& chipFile);
    std::filesystem::path SettingsFile() const;

    // ---- Copy page steps ----
    // Start-up hands over the windows and the buffer the steps use; until then the steps do nothing.
    void AttachCopyPage(const CopyPageWindows& windows);
    // What the Insert Test window changes on this window while it shows.
    InsertTestHost InsertTestHostForMainWindow();
    // The step handlers by picture state. Each returns 1 when its step ran and passed, 0 otherwise,
    // including when the chip does not offer the step or another operation is running.
    int type_hClick();
    int load_hClick();
    void save_nClick();
    int erace_nClick();
    int erace_pClick();
    int erace_fClick();
    int check_nClick();
    int check_pClick();
    int check_fClick();
    int check_1Click();  // the Scan Device window; 1 when a scan completed in that showing
    int prog_pClick();
    int prog_fClick();
    int verify_nClick();
    int read_nClick();
    int readClick();
    int read_pClick();
    int read_fClick();
    int confirm_nClick();
    int confirm_pClick();
    int confirm_fClick();
    int secur_nClick();
    int secur_pClick();
    int secur_fClick();
    bool OperationRunning() const { return operationRunning_; }
    // The check-sum box: red when told so, else in the window-text colour; ShowSumText is red when the
    // text changed.
    void SetSumEdit(const std::string& text, bool red);
    void ShowSumText(const std::string& text);

    // ---- AutoRun, Run, Stop ----
    // How a pass ended. Passed is the 1 of a pass that reached its end; every other outcome is a 0.
    enum class PassOutcome : uint8_t { Failed = 0, Passed = 1, Stopped, SetUpFailed, NothingToRun };
    // One AutoRun pass over the chip in the socket: the ticked steps the chip offers, in their order.
    // A passed pass is counted, shows Pass, sounds, and leaves the Insert Test window waiting.
    PassOutcome RunSelectedSteps();
    void AutoRun_HintClick();
    int Run_HintClick();  // 1 when every ticked step ran and passed
    void Stop_HintClick();
    void ZeroBtnClick();
    // Ends AutoRun's waiting for the next chip (the watcher is joined); nothing when it does not wait.
    void DisarmAutoRun();
    bool AutoRunWaiting() const;

    // ---- self test ----
    // One self-test step: connect, run the report routine, read and check the report and show its
    // records through `label` (0 .. 17). Results: kSelfTestShown, kSelfTestNotConnected or kSelfTestFailed.
    uint32_t RunSelfTest(const std::function<void(int, const std::string&)>& label);
    uint8_t ConnectForSelfTest();  // 1: the self-test definition is sent and the programmer ready
    TScanDeviceForm* ScanDeviceForm() const;
    DeviceEngines* Engines() const;

    // ---- block range and spare area ----
    void StartBlockEditChange();
    void ProcessBlockEditChange();
    void SpareAreaCheckBoxClick();
    void ProgramNoGenEccCheckBoxClick();
    void ReadWithEccCheckBoxClick();
    void IncludeSpareCheckBoxChanged(bool on);  // the load dialog's spare box
    QLineEdit* CountEdit(std::string_view name) const;  // TotalBlockEdit, BadBlockEdit or ValidBlockEdit
    // The byte range as the dump editor's buffer information shows it (start, end, size, no "0x").
    std::function<void(const QString&, const QString&, const QString&)> OnBlockRangeShown;

    // ---- Edit page: the dump editor ----
    TMainEdit* MainEdit = nullptr;  // created once by AttachDumpEditor, a child of DumpEdit_Panel
    // Start-up hands over the data buffer: the editor is created on the Edit page and the Copy page shows.
    void AttachDumpEditor(DataBufferStore& buffer);
    void CreateDumpEditor(const QString& caption);
    void edit_nClick();
    void save_hClick();
    void CheckSumClick();
    void FindClick();
    void FindNextClick();
    void BlockClick();
    void FillClick();
    void v_HintClick();
    void x_HintClick();
    // The editor's typed values are stored or dropped by the store question before something replaces
    // the image or the buffer; false when the store failed (the caller stops, the values stay; `failed`
    // has run before the message said why).
    bool SettleDumpEdits(const std::function<void()>& failed = {});

    // ---- developer panel ----
    // Image6 on the Copy page: a click hides Panel4, a double click shows it; the window grows to hold it.
    TPictureStack* Image6Stack = nullptr;
    TImage* Image6 = nullptr;
    QPushButton *Button6 = nullptr, *Button12 = nullptr, *Button13 = nullptr, *Button15 = nullptr,
                *Button16 = nullptr, *Button17 = nullptr, *Button18 = nullptr, *Button19 = nullptr,
                *Button20 = nullptr, *Button21 = nullptr, *Button10 = nullptr, *Button14 = nullptr;
    QPushButton *check = nullptr, *Erase = nullptr, *program = nullptr, *verify = nullptr, *Prot = nullptr,
                *read = nullptr, *Button3 = nullptr, *Button4 = nullptr, *Button5 = nullptr, *Init = nullptr,
                *prog = nullptr;
    uint16_t RawReadLength = 0;  // what "0x4B" reads; set by "0x41"
    void Image6Click();
    void Image6DblClick();
    void Button6Click();   // Open USB
    void Button12Click();  // 0x41: the version record, for the read length
    void Button13Click();  // 0x42: the status bytes
    void Button15Click();  // Page
    void Button16Click();  // 0x44: the control area into the data buffer
    void Button17Click();  // 0x45: the data buffer into the control area
    void Button18Click();  // 0x48
    void Button19Click();  // 0x49
    void Button20Click();  // 0x4a
    void Button21Click();  // 0x4B
    void Button14Click();  // Tpye: the chip for Project.ini
    void checkClick();
    void EraseClick();
    void programClick();
    void verifyClick();
    void ProtClick();
    void Button3Click();  // ReSize: the dump editor's Resize command
    void Button4Click();  // Open: the dump editor's Load command, which shows the loaded data's sum

    // ---- operation feedback ----
    void SetPictureVisible(StatusPicture picture, bool visible) override;
    void SetStepPicture(StepButton step, StepPicture picture) override;
    void SetProgressVisible(ProgressBarId bar, bool visible) override;
    void SetProgressPosition(ProgressBarId bar, int position) override;
    int ProgressMaximum(ProgressBarId bar) const override;
    void SetStatusCaption(const std::string& text) override;
    std::string SelectedTypeFirstLine() const override;
    QPoint DragOrigin() const { return dragOrigin_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateComponents();  // the window layout
    void CreateDeveloperPanel();
    int RunPanelButton(const std::function<int()>& work);  // one at a time, as the steps
    DataBufferStore* PanelBuffer();  // the data buffer, or nothing after the fail tail and its message
    void BindSkin();          // hover, press and release bindings of the pictures
    // Binds the leave of the button whose top picture is `top`: its hover look (`hover` on top; `top`
    // hidden when it has no hover picture) goes back to `top`.
    void LeaveTakesHoverLook(TImage* top, TImage* hover, bool litByEngine = false);
    void SaveExitSettings(const std::string& processMode);
    void ReadStartSettings();  // the construction's settings and chip values
    QProgressBar* Bar(ProgressBarId bar) const;
    // Runs `work` on the window's thread, waiting for it when called from another thread.
    void OnWindowThread(const std::function<void()>& work) const;

    static constexpr std::size_t kEveryChip = SIZE_MAX;  // steps every chip offers
    void BindCopySteps();
    void BindRangeControls();
    // What a click needs of the program folder: a step shows FAIL when the folder is gone, a tool only says so.
    enum class FolderUse { Step, Tool, None };
    // True when the program folder is gone: the step (FAIL first) or tool is refused with the folder's message.
    bool RefusedWithoutFolder(FolderUse use);
    // Runs one step when the chip offers `capability`, no other operation runs and the folder it needs is there.
    int RunStep(std::size_t capability, const std::function<int()>& step, FolderUse use = FolderUse::Step);
    EngineControls Controls() const;
    void PicturesBack(std::string_view step);
    int PassSoundIfPassed();
    bool PinContactGate(const char* stack);
    // Whether the step may touch the chip; when not, the step (its `stack`, if it has one) shows FAIL.
    bool ReadyForChip(bool reloadChip, const char* stack);
    void EndedBeforeWork(const char* stack);
    int ReadSteps();
    int ConfirmByTable(int mainMode);
    int ProgrammerSideVerify();
    bool ProgrammerSideLoad();
    void ShowLoadedBlocks(uint64_t count);
    void ShowLoadOutcome(const LoadOutcome& outcome, const QString& fileName);
    void CoverForInsertTest(bool cover);
    enum class ProgramResult { Passed, Failed, ExtraAreaFailed };
    ProgramResult ProgramByEngine(int unitMode);  // Program by the engine the chip calls for
    std::vector<std::pair<bool, std::function<int()>>> AutoRunSteps();  // (ticked and offered, step)
    PassOutcome PassStopped();
    void ShowFailStatus();
    void SeatedChipStartsPass();
    void PassFromWatcher();
    TPin_Scan_Message* InsertTest() const;
    QCheckBox* IncludeSpareBox() const;
    bool SpareInBuffer() const;
    void ShowBlockRange();
    void ShowEditPage();
    DataBufferStore* dumpBuffer_ = nullptr;

    std::unique_ptr<CopyPage> copy_;
    bool operationRunning_ = false;
    SkinEngine skin_;
    QPoint dragOrigin_;
    bool closing_ = false;  // the exit procedure has run; the window may close
    bool shown_ = false;    // FormShow runs at the first showing only
    // Last, so it goes first: the widgets torn down after it are no longer filtered.
    std::unique_ptr<OperationInputGuard> inputGuard_;
};
