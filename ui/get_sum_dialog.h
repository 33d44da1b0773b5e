#pragma once
// The "Get Check Sum" dialog: adds up the bytes of a range of the chip image and shows the sum in a box,
// on the dump editor's Buffer Information page and in the main window's check-sum box.
#include <functional>
#include <string>

#include "ui/buffer_tool_dialog.h"

class QLineEdit;
class QPushButton;

class TGetSumDialog : public TBufferToolDialog {
    Q_OBJECT
public:
    explicit TGetSumDialog(BufferToolHost host, QWidget* parent = nullptr);

    void FormShow();
    // OK: the sum of the range. A refused range or an unreadable chunk file leaves the dialog open and
    // the check-sum box as it was.
    void GetSumBtnClick();
    void ExitBtnClick() { CancelClick(); }
    void FillMaxRangeClick() { PutMaxRange(); }
    void FillFileRangeClick() { PutFileRange(); }
    void FillICSizeBBClick() { PutICRange(); }

    // The fill tool's range, put into the byte and word edits before it runs OK.
    void SetByteRange(const QString& start, const QString& end);

    // The dump editor's labels: CheckSumLabel ("Check Sum : <sum>H") and SumSaddLabel ("Range :<s>~<e>").
    std::function<void(const std::string& checkSum, const std::string& range)> ShowEditorSum;

    QLineEdit *StardAddEdit = nullptr, *EndAddEdit = nullptr, *StartAddEdit16 = nullptr, *EndStartAdd16 = nullptr;
    QPushButton *FillMaxRange = nullptr, *FillFileRange = nullptr, *FillICSizeBB = nullptr;
    QPushButton *GetSumBtn = nullptr, *ExitBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

// The one instance, made at start-up.
extern TGetSumDialog* GetSumDialog;
