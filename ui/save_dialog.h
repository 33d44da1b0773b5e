#pragma once
// The "Save File" dialog: writes the chip image, or a range of it, to a file named by the operator.
// It has no lasting instance: each Save command makes one, shows it and destroys it.
#include <QString>
#include <functional>

#include "ui/buffer_tool_dialog.h"

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;
class THistoryComboBox;

class QFileDialog;

// Browse's file chooser: any name, an existing one kept without a question of its own (Save asks once for
// all its outputs), each file's size, type and date shown whole.
void SetUpSaveBrowseFile(QFileDialog& chooser);

class TLoadSaveDlg : public TBufferToolDialog {
    Q_OBJECT
public:
    explicit TLoadSaveDlg(BufferToolHost host, QWidget* parent = nullptr);

    // The dump editor's Save command: a new dialog, shown modally, destroyed. 1 when a save was written.
    static int SaveFileClick(const BufferToolHost& host, QWidget* parent);

    void FormCreate();
    void FormShow();
    void BitBtn1Click();
    // Save: every check before anything is written; one question for all outputs that exist already.
    void BitBtn2Click();
    void BitBtn3Click() { CancelClick(); }
    void FillFileBtnClick() { PutFileRange(); }
    void FillMaxBtnClick() { PutMaxRange(); }
    void FillICSizeBBClick() { PutICRange(); }

    int Format() const;  // item of FormatGroup
    void SetFormat(int item);

    // The file chooser; an empty text when the operator gave up. Replaceable for tests.
    std::function<QString()> BrowseFile;

    THistoryComboBox* NameEdit = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QGroupBox* FormatGroup = nullptr;
    QButtonGroup* FormatButtons = nullptr;
    QLineEdit *SourceSAdd = nullptr, *SourceEAdd = nullptr;
    QPushButton *FillFileBtn = nullptr, *FillMaxBtn = nullptr, *FillICSizeBB = nullptr;
    QPushButton *BitBtn2 = nullptr, *BitBtn3 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildLayout();
};
