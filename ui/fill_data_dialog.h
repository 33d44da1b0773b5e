#pragma once
// The "Fill Data" dialog: writes a test pattern or a user value over a range of the chip image, then
// sums the range with the checksum dialog. Its choices start from [FillDataDlg], which it never writes
// but for Cancel's OK.
#include <cstdint>
#include <functional>

#include "ui/buffer_tool_dialog.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

class TFillDataDialog : public TBufferToolDialog {
    Q_OBJECT
public:
    explicit TFillDataDialog(BufferToolHost host, QWidget* parent = nullptr);

    void FormShow();
    void FillBtnClick();
    void CancelBtnClick() { CancelClick(); }
    void UserDefineCheckBoxClick();
    void UserDefineRadioGroupClick();
    void FillICSizeBtnClick() { PutICRange(); }
    void FillMaxRangeBtnClick() { PutMaxRange(); }
    void FillFileRangeBtnClick() { PutFileRange(); }

    int Pattern() const;  // item of FillDataRadioGroup
    void SetPattern(int item);
    bool UserWord() const;  // "Word" chosen in UserDefineRadioGroup
    void SetUserWord(bool word);

    // The seed of "Random Data": the time unless a test sets its own.
    std::function<uint64_t()> Seed;

    QGroupBox* FillDataRadioGroup = nullptr;
    QButtonGroup* FillDataButtons = nullptr;
    QCheckBox* UserDefineCheckBox = nullptr;
    QGroupBox* UserDefineRadioGroup = nullptr;
    QButtonGroup* UserDefineButtons = nullptr;
    QLineEdit *UserDefineByteEdit = nullptr, *UserDefineWordEdit = nullptr;
    QLineEdit *SAddEdit8 = nullptr, *EAddEdit8 = nullptr, *SAddEdit16 = nullptr, *EAddEdit16 = nullptr;
    QPushButton *FillICSizeBtn = nullptr, *FillMaxRangeBtn = nullptr, *FillFileRangeBtn = nullptr;
    QPushButton *FillBtn = nullptr, *CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildLayout();
    int Setting(const char* key, int fallback) const;
};

// The one instance, made at start-up.
extern TFillDataDialog* FillDataDialog;
