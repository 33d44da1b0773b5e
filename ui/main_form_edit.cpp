// The Edit page: the dump editor laid on it, the Copy page's Edit and Save steps, and the page's buttons,
// which run the editor's commands or lead back to the Copy page. The editor is a child of the page, so
// it moves with the window and needs no stay-on-top switching around the dialogs its commands open.
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>

#include "buffer/data_buffer.h"
#include "buffer/geometry.h"
#include "operations/engine_inputs.h"
#include "ui/dump_edit.h"
#include "ui/main_form.h"
#include "ui/picture_stack.h"

namespace {
// "NONAME" and the number of the main window's child windows plus one: it never has one at that time.
constexpr const char* kEditorCaption = "NONAME1";
const QPoint kEditorAt(2, 5);  // on DumpEdit_Panel
}  // namespace

void TMainForm::AttachDumpEditor(DataBufferStore& buffer) {
    dumpBuffer_ = &buffer;
    ShowDumpEditor = [this] {
        ShowEditPage();
        if (!MainEdit) CreateDumpEditor(kEditorCaption);
    };
    HideDumpEditor = [this] {
        if (MainEdit) MainEdit->hide();
    };
    auto bind = [](std::initializer_list<TImage*> pictures, std::function<void()> handler) {
        for (TImage* p : pictures) p->OnClick = handler;
    };
    bind({edit_n, edit_h}, [this] { edit_nClick(); });
    bind({save_h}, [this] { save_hClick(); });
    bind({CheckSum_Down, CheckSum_Hint, CheckSum}, [this] { CheckSumClick(); });
    bind({Find_Down, Find_Hint, Find}, [this] { FindClick(); });
    bind({FindNext_Down, FindNext_Hint, FindNext}, [this] { FindNextClick(); });
    bind({Block_Down, Block_Hint, Block}, [this] { BlockClick(); });
    bind({Fill_Down, Fill_Hint, Fill}, [this] { FillClick(); });
    bind({v_Hint}, [this] { v_HintClick(); });
    bind({x_Hint}, [this] { x_HintClick(); });
    // As the window's creation does, now that the editor can be made: it is created on the Edit page,
    // then the Copy page shows and hides it.
    ShowDumpEditor();
    CopyBtnClick();
}

void TMainForm::CreateDumpEditor(const QString& caption) {
    if (MainEdit || !dumpBuffer_) return;
    MainEdit = new TMainEdit(*dumpBuffer_, SettingsFile(), DumpEdit_Panel);
    MainEdit->setWindowTitle(caption);
    MainEdit->move(kEditorAt);
    MainEdit->hide();
    MainEdit->Model.CurrentLayout = [this] { return GeometryForChip(Chip, State, SpareInBuffer()).Layout(); };
    MainEdit->ProcessBlocks = [this] { return uint64_t{LeadingDecimal(ProcessBlockEdit->text().toStdString())}; };
    MainEdit->RunLoadDialog = [this] { load_hClick(); };
    MainEdit->OnClosed = [this] { CopyBtnClick(); };
    OnBlockRangeShown = [this](const QString& start, const QString& end, const QString& size) {
        MainEdit->ShowBufferRange(start, end, size);
    };
    ShowBlockRange();
}

void TMainForm::ShowEditPage() {
    for (QWidget* box : {CheckBox1, ScanDeviceCheckBox, CheckBox3, CheckBox4, CheckBox5}) box->hide();
    DumpEdit_Panel->show();
    DumpEdit_Panel->raise();  // above the Copy page's lamps, which lie on the window's panel
    for (QWidget* w : std::initializer_list<QWidget*>{Project_Panel, Copy_Panel, ProgressBar2, RunPanel, StopPanel,
                                                       AutoRunPanel})
        w->hide();
}

// The Edit page's handlers refuse while an operation runs, whatever reaches them: the page would hide
// Stop, and the tools and the store change or read the image the operation works on.
void TMainForm::edit_nClick() {
    if (operationRunning_ || RefusedWithoutFolder(FolderUse::Tool)) return;
    edit_n->Hide();  // the Edit button keeps its hover look
    ShowEditPage();
    if (!MainEdit) {
        CreateDumpEditor(kEditorCaption);
        return;
    }
    MainEdit->show();
    MainEdit->PaintDC();
}

void TMainForm::save_hClick() {
    if (MainEdit && !operationRunning_ && !RefusedWithoutFolder(FolderUse::Tool)) MainEdit->SaveFileClick();
}

void TMainForm::CheckSumClick() {
    if (MainEdit && !operationRunning_ && !RefusedWithoutFolder(FolderUse::Tool)) MainEdit->GetSumClick();
}

void TMainForm::FindClick() {
    if (MainEdit) MainEdit->SearchClick();
}

void TMainForm::FindNextClick() {
    if (MainEdit) MainEdit->SearchNextClick();
}

void TMainForm::BlockClick() {
    if (MainEdit && !operationRunning_ && !RefusedWithoutFolder(FolderUse::Tool)) MainEdit->BlockClick();
}

void TMainForm::FillClick() {
    if (MainEdit && !operationRunning_ && !RefusedWithoutFolder(FolderUse::Tool)) MainEdit->FillDataClick();
}

void TMainForm::v_HintClick() {
    if (operationRunning_) return;
    // A store that failed keeps the operator on the Edit page with the values typed.
    if (MainEdit && MainEdit->Model.Modified() && !MainEdit->StoreBufferBlock()) return;
    CopyBtnClick();
}

void TMainForm::x_HintClick() { CopyBtnClick(); }  // typed values stay in the editor, neither stored nor dropped

bool TMainForm::SettleDumpEdits(const std::function<void()>& failed) {
    return !MainEdit || MainEdit->StoreBufferBlock(failed);
}
