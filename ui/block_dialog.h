#pragma once
// The "Block Process" dialog: copies, moves or swaps a range of the chip image. It gathers the ranges
// and the action; the block tool checks everything before its first write.
#include "ui/buffer_tool_dialog.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TBlockDialog : public TBufferToolDialog {
    Q_OBJECT
public:
    explicit TBlockDialog(BufferToolHost host, QWidget* parent = nullptr);

    void FormShow();
    // OK: the destination end is computed here from the start edits, never read from its label.
    void GetSumBtnClick();
    void ExitBtnClick() { CancelClick(); }
    void FillMaxRangeClick() { PutMaxRange(); }
    void FillFileRangeClick() { PutFileRange(); }
    void FillICSizeBBClick() { PutICRange(); }
    void ActionGroupClick();
    void MoveEditChange();

    int Action() const;  // 0 Copy, 1 Move, 2 Swap
    void SetAction(int action);

    QLineEdit *StardAddEdit = nullptr, *EndAddEdit = nullptr, *StartAddEdit16 = nullptr, *EndStartAdd16 = nullptr;
    QLineEdit *DistSAdd8 = nullptr, *DistSAdd16 = nullptr;
    QLabel *DistSAddLabel = nullptr, *DistSAdd16Label = nullptr;
    QGroupBox* ActionGroup = nullptr;
    QButtonGroup* ActionButtons = nullptr;
    QLabel* MoveLabel = nullptr;
    QLineEdit* MoveEdit = nullptr;
    QLabel* BufferSizeLabel = nullptr;
    QPushButton* ResizeBtn = nullptr;
    QPushButton *FillMaxRange = nullptr, *FillFileRange = nullptr, *FillICSizeBB = nullptr;
    QPushButton *GetSumBtn = nullptr, *ExitBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void AddressEdited(QLineEdit* edit, bool byteSide) override;

private:
    void BuildLayout();
};

// The one instance, made at start-up.
extern TBlockDialog* BlockDialog;
