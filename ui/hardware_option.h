#pragma once
// The options dialog ("Hardware_Option"). "System Option": the hot-key switch, the sound settings with
// their test buttons, the programmer's identity and the spare-area policy editor. "Self Test": the
// programmer's own test on the self-test definition with its eighteen results. A new dialog for each use;
// every way out of it brings the operator's chip back.
#include <QDialog>
#include <array>
#include <memory>

#include "link/programmer_requests.h"
#include "ui/spare_area_editor.h"

class QButtonGroup;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QTimer;
class TMainForm;

class THardWare_Option : public QDialog, public HardwareInfoView {
    Q_OBJECT
public:
    static constexpr int kSelfTestInterval = 1200;  // ms between Timer1's ticks

    explicit THardWare_Option(TMainForm& form, QWidget* parent = nullptr);
    ~THardWare_Option() override;

    // Handlers, as the dialog's designer named them.
    void FormCreate();
    void FormShow();
    void No_soundClick();
    void play_soundClick();
    void pass_testClick();
    void fail_testClick();
    void sound_effectClick();
    void Hard_OKClick();
    void Hard_CancelClick();  // "Exit": stores the sound and hot-key settings and closes
    void SpareAreaSetupRadioGroupClick();
    void CheckValueEditChange();
    void FillEditChange();
    void CheckPosEditChange();
    void ECCPosEditChange();
    void Self_OKClick();  // "Execute"
    void Shelf_CancelClick();
    void Timer1Timer();
    void RunSelfTestCycle();

    void SetLabel(HardwareLabel label, const std::string& text) override;  // ShowHardwareInfo's labels
    const SpareAreaEditor& SpareArea() const { return *spare_; }
    bool CycleRunning() const { return cycleRunning_; }

    // System Option
    QTabWidget* PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr, *TabSheet2 = nullptr;
    QLabel* StaticText20 = nullptr;
    QCheckBox* hot_key_function = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QRadioButton *No_sound = nullptr, *play_sound = nullptr;
    QFrame* Panel4 = nullptr;
    QLabel* Label14 = nullptr;
    QPushButton *pass_test = nullptr, *fail_test = nullptr;
    QGroupBox* sound_effect = nullptr;
    QButtonGroup* sound_effectItems = nullptr;  // "Effect Mode" (0), "Easy   Mode" (1)
    QGroupBox* Hard_info = nullptr;
    QLabel *hard_name = nullptr, *hard_type = nullptr, *hard_sn = nullptr, *hard_version = nullptr,
           *hard_state = nullptr, *soft_version = nullptr;
    QPushButton* Hard_OK = nullptr;
    QGroupBox* SpareAreaSetupRadioGroup = nullptr;
    QButtonGroup* SpareAreaSetupItems = nullptr;  // the three policies, by index
    QLineEdit *CheckValueEdit = nullptr, *CheckPosEdit = nullptr, *ECCPosEdit = nullptr, *FillEdit = nullptr;
    QTableWidget* SpareAreaStringGrid = nullptr;
    QPushButton* Hard_Cancel = nullptr;

    // Self Test
    QLabel* Label6 = nullptr;
    QLabel *Start_Time = nullptr, *S_T = nullptr, *Totial_Time = nullptr, *T_D = nullptr, *Label7 = nullptr,
           *T_H = nullptr, *Label8 = nullptr, *T_M = nullptr, *Label9 = nullptr, *T_S = nullptr, *Label10 = nullptr,
           *Burn_Time = nullptr, *B_T = nullptr, *Label13 = nullptr, *StaticText19 = nullptr;
    QPushButton *Self_OK = nullptr, *Shelf_Cancel = nullptr;
    QListWidget* Error_Message = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel *StaticText1 = nullptr, *StaticText2 = nullptr, *StaticText3 = nullptr, *StaticText4 = nullptr,
           *StaticText5 = nullptr, *StaticText6 = nullptr, *StaticText7 = nullptr, *StaticText8 = nullptr,
           *StaticText9 = nullptr, *StaticText10 = nullptr, *StaticText11 = nullptr, *StaticText12 = nullptr,
           *StaticText13 = nullptr, *StaticText14 = nullptr, *StaticText15 = nullptr, *StaticText16 = nullptr,
           *StaticText17 = nullptr, *StaticText18 = nullptr;
    QTimer* Timer1 = nullptr;

    // The result labels in report order: record k on ResultLabel(k), k = 0 .. 17.
    QLabel* ResultLabel(int record) const;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;  // a click into an edit selects its text

private:
    void BuildLayout();
    void ShowSpareArea();  // the model's texts and grid into the widgets
    void OperatorsChipBack();  // the operator's chip in place of the self-test definition

    TMainForm& form_;
    std::unique_ptr<SpareAreaEditor> spare_;
    bool cycleRunning_ = false;
    bool showingSpare_ = false;  // the widgets are being set from the model: their handlers wait
};
