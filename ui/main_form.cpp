#include "ui/main_form.h"

#include <QCheckBox>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>

#include "platform/message_box.h"
#include "ui/aled.h"
#include "ui/main_form_copy.h"
#include "ui/operation_input_guard.h"
#include "ui/picture_stack.h"

namespace {
constexpr std::string_view kNoTag = "";
constexpr std::string_view kDown = "DOWN";
constexpr std::string_view kUp = "UP";
constexpr std::string_view kPage = "PAGE";

// Runs `handler` when the label is clicked (labels carry the same clicks as their pictures): a left
// button released over the label, as a click is everywhere else.
class LabelClick : public QObject {
public:
    LabelClick(QLabel* label, std::function<void()> handler)
        : QObject(label), label_(label), handler_(std::move(handler)) {
        label->installEventFilter(this);
        label->setCursor(Qt::PointingHandCursor);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonRelease) return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && label_->rect().contains(mouse->position().toPoint())) handler_();
        return false;
    }

private:
    QLabel* label_;
    std::function<void()> handler_;
};
}  // namespace

TMainForm::TMainForm(QWidget* parent) : QWidget(parent) {
    setWindowTitle("Tolvaren");
    CreateComponents();
    BindSkin();
    BindCopySteps();
    FormCreate();
    ReadStartSettings();
    BindRangeControls();
    // While an operation runs, only Stop takes the operator's input here.
    inputGuard_ =
        std::make_unique<OperationInputGuard>(*this, *StopPanel, *MainBack, [this] { return operationRunning_; });
}

void TMainForm::FormCreate() {
    if (ShowDumpEditor) ShowDumpEditor();
    CopyBtnClick();
}

TMainForm::~TMainForm() = default;

void TMainForm::HoverImage(TImage* picture, std::string_view tag) { skin_.HoverImage(picture, tag); }
void TMainForm::PressImage(TImage* picture, std::string_view tag) { skin_.PressImage(picture, tag); }
void TMainForm::ReleaseImage(TImage* picture, std::string_view tag) { skin_.ReleaseImage(picture, tag); }

void TMainForm::BindSkin() {
    auto hover = [this](TImage* source, TImage* target, bool quietWhileBusy = false) {
        source->OnMouseMove = [this, target, quietWhileBusy](Qt::MouseButtons, QPoint) {
            if (quietWhileBusy && State.Busy) return;
            HoverImage(target, kNoTag);
        };
    };
    // Title bar and Edit page buttons: hover on the top picture, press and release on the hover picture.
    struct Button {
        TImage *down, *hint, *top;
        bool quietWhileBusy;
        bool pressLook;
    } buttons[] = {
        {Setup_Down, Setup_Hint, Setup, true, true},       {Multi_Down, Multi_Hint, Multi, false, true},
        {Help_Down, Help_Hint, Help, true, true},          {Exit_Down, Exit_Hint, Exit, true, true},
        {AutoRun_Down, AutoRun_Hint, AutoRun, false, false}, {CheckSum_Down, CheckSum_Hint, CheckSum, false, true},
        {Find_Down, Find_Hint, Find, false, true},         {FindNext_Down, FindNext_Hint, FindNext, false, true},
        {Block_Down, Block_Hint, Block, false, true},      {Fill_Down, Fill_Hint, Fill, false, true},
        {v_Down, v_Hint, v, false, true},                  {x_DOWN, x_Hint, x, false, true},
    };
    for (const Button& b : buttons) {
        hover(b.top, b.top, b.quietWhileBusy);
        if (!b.pressLook) continue;
        TImage* hint = b.hint;
        hint->OnMouseDown = [this, hint](Qt::MouseButton, QPoint) { PressImage(hint, kDown); };
        hint->OnMouseUp = [this, hint](Qt::MouseButton, QPoint) { ReleaseImage(hint, kUp); };
    }
    // The Edit page tools' pressed pictures lead the look back to their top picture.
    for (const Button& b : buttons) {
        if (b.top != CheckSum && b.top != Find && b.top != FindNext && b.top != Block && b.top != Fill) continue;
        TImage* top = b.top;
        hover(b.down, top);
        b.down->OnMouseDown = [this, top](Qt::MouseButton, QPoint) { HoverImage(top, kDown); };
        b.down->OnMouseUp = [this, top](Qt::MouseButton, QPoint) { HoverImage(top, kUp); };
    }
    for (TImage* single : {EditOk_Image, EditCancel_Image}) {
        hover(single, single);
        single->OnMouseDown = [this, single](Qt::MouseButton, QPoint) { HoverImage(single, kNoTag); };
    }

    // Backgrounds.
    Main->OnMouseDown = [this](Qt::MouseButton button, QPoint at) {
        if (button == Qt::LeftButton) MainMouseDown(at);
    };
    Main->OnMouseMove = [this](Qt::MouseButtons held, QPoint at) { MainMouseMove(held, at); };
    Edit_Page->OnMouseMove = [this](Qt::MouseButtons, QPoint) { HoverImage(Edit_Page, kPage); };
    Copy_Page->OnMouseMove = [this](Qt::MouseButtons, QPoint) { Copy_PageMouseMove(); };

    // Stop and Run show their hover look directly, without the engine.
    for (auto [top, hint] : {std::pair{Stop, Stop_Hint}, std::pair{Run, Run_Hint}}) {
        top->OnMouseMove = [top = top, hint = hint](Qt::MouseButtons, QPoint) {
            top->Hide();
            hint->Show();
        };
        LeaveTakesHoverLook(top, hint);
    }

    // Copy page steps: Erase, Check and Read on every picture, Program on all but its hover picture,
    // Verify on its normal picture; each brings its hover picture on top.
    // A step the chip does not offer keeps its off picture: the mouse never makes it look available.
    struct StepHover {
        std::vector<TImage*> bound;
        TImage *normal, *hint;
        std::size_t capability;
    } stepHovers[] = {
        {{erace_o, erace_f, erace_p, erace_w, erace_h, erace_n}, erace_n, erace_h, param::erase_mode},
        {{check_o, check_f, check_p, check_w, check_h, check_n}, check_n, check_h, param::blank_mode},
        {{read_o, read_f, read_p, read_w, read_h, read_n}, read_n, read_h, param::read_mode},
        {{prog_o, prog_f, prog_p, prog_w, prog_n}, prog_n, prog_h, param::prog_mode},
        {{verify_n}, verify_n, verify_h, param::verify_mode},
    };
    for (const StepHover& s : stepHovers) {
        LeaveTakesHoverLook(s.normal, s.hint);
        for (TImage* picture : s.bound) {
            picture->OnMouseMove = [this, normal = s.normal, hint = s.hint, field = s.capability](Qt::MouseButtons,
                                                                                               QPoint) {
                if (!StepOffered(field)) return;
                normal->Hide();
                hint->Show();
            };
        }
    }
    // Type, Load, Save and Edit: hover picture shown, then the engine takes the normal picture.
    for (auto [normal, hint] : {std::pair{type_n, type_h}, std::pair{load_n, load_h}, std::pair{save_n, save_h},
                                std::pair{edit_n, edit_h}}) {
        const bool isType = normal == type_n;
        normal->OnMouseMove = [this, normal = normal, hint = hint, isType](Qt::MouseButtons, QPoint) {
            if (isType && State.Busy) return;
            hint->Show();
            HoverImage(normal, kNoTag);
        };
    }

    // The buttons the engine lights: their top picture, and the hover picture beneath it that shows
    // while the top one is hidden (none for the single pictures, which simply hide).
    const std::pair<TImage*, TImage*> engineButtons[] = {
        {Setup, Setup_Hint},       {Multi, Multi_Hint}, {Help, Help_Hint},   {Exit, Exit_Hint},
        {AutoRun, AutoRun_Hint},   {CheckSum, CheckSum_Hint}, {Find, Find_Hint}, {FindNext, FindNext_Hint},
        {Block, Block_Hint},       {Fill, Fill_Hint},   {v, v_Hint},         {x, x_Hint},
        {type_n, type_h},          {load_n, load_h},    {save_n, save_h},    {edit_n, edit_h},
        {EditOk_Image, nullptr},   {EditCancel_Image, nullptr},
    };
    for (const auto& [top, hover] : engineButtons) LeaveTakesHoverLook(top, hover, true);

    // Clicks of the frame.
    Setup_Hint->OnClick = [this] { Setup_HintClick(); };
    Help_Hint->OnClick = [this] { Help_HintClick(); };
    for (TImage* exit : {Exit, Exit_Hint, Exit_Down}) exit->OnClick = [this] { ExitClick(); };
    new LabelClick(Label21, [this] { Setup_HintClick(); });
    new LabelClick(Label23, [this] { Help_HintClick(); });
    new LabelClick(Label24, [this] { ExitClick(); });

    // Hints.
    SetupBtn->setToolTip("Environment Option");
    MultiBtn->setToolTip("Device Parameter");
    HelpBtn->setToolTip("Help");
    ExitBtn->setToolTip("Exit");
    AutoRunPanel->setToolTip("AutoRun");
    RunPanel->setToolTip("Run");
    StopPanel->setToolTip("Stop");
    CheckSumBtn->setToolTip("Check Sum");
    BlockBtn->setToolTip("Block Process");
    FillBtn->setToolTip("Fill Data");
}

// Whichever way the mouse leaves a button (onto the next one without crossing the background, out of the
// window, or under a window that comes up over it), the button loses its hover look: a hover look means
// "the mouse is here". Only the hover look goes; a pressed, working, pass or fail look stays.
void TMainForm::LeaveTakesHoverLook(TImage* top, TImage* hover, bool litByEngine) {
    TPictureStack* stack = top->Stack();
    stack->OnMouseLeave = [this, stack, top, hover, litByEngine] {
        const bool hoverLook = hover ? stack->Top() == hover && !top->Visible() : !top->Visible();
        if (hoverLook) top->Show();
        // Coming back lights the button again, whatever showed on it meanwhile (the step refresh shows
        // the normal pictures): the engine must not take it for the button still under the mouse.
        if (litByEngine)
            for (const auto& picture : stack->Pictures()) skin_.LeaveImage(picture.get());
    };
}

void TMainForm::MainMouseDown(QPoint at) { dragOrigin_ = at; }

void TMainForm::MainMouseMove(Qt::MouseButtons held, QPoint at) {
    if (held & Qt::LeftButton) {
        const QPoint screen = mapToGlobal(at);
        move(screen - dragOrigin_);  // the dump editor is a child of the Edit page and follows by itself
    }
    // While an operation runs the window only moves: the button last lit keeps its look, as the others do.
    if (!operationRunning_) HoverImage(Main, kPage);
}

void TMainForm::Copy_PageMouseMove() {
    HoverImage(Copy_Page, kPage);
    // The Space hot key is not grabbed system-wide: the registration point stays without effect.
    const std::pair<TImage*, std::size_t> steps[] = {{read_n, param::read_mode},   {prog_n, param::prog_mode},
                                                     {erace_n, param::erase_mode}, {check_n, param::blank_mode},
                                                     {verify_n, param::verify_mode}};
    for (const auto& [normal, field] : steps)
        if (StepOffered(field)) normal->Show();
    for (TImage* normal : {Stop, Run}) normal->Show();
}

bool TMainForm::StepOffered(std::size_t capability) const {
    return GetParam16(Chip.DeviceParamBlock, capability) != 0;
}

void TMainForm::Copy_PanelExit() {}  // releases the hot key, which is never grabbed

// Runs a window another part provides; an exception it raises is shown, as the program's standard
// exception box did, and the main window carries on.
static void RunReported(const std::function<void()>& window) {
    try {
        if (window) window();
    } catch (const std::exception& error) {
        ShowMessage(error.what(), "Tolvaren", MsgIcon::Error);
    }
}

// A window closed by the keyboard leaves the mouse resting on the button that opened it, and no move
// reaches the button: it gets one, so it shows the look the mouse over it gives, the one that takes a click.
static void MoveUnderCursor(TPictureStack* button) {
    const QPoint at = button->mapFromGlobal(QCursor::pos());
    if (!button->isVisible() || !button->rect().contains(at)) return;
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(QCursor::pos()), Qt::NoButton,
                     QApplication::mouseButtons(), QApplication::keyboardModifiers());
    QApplication::sendEvent(button, &move);
}

void TMainForm::Setup_HintClick() {
    if (State.Busy || operationRunning_) return;  // the dialog talks to the programmer itself
    if (RefusedWithoutFolder(FolderUse::Tool)) return;  // its settings and the self-test chip are the folder's
    DisarmAutoRun();
    RunReported(ShowOptionsDialog);
    if (ReloadDevice) ReloadDevice();  // the dialog may have reopened the programmer
    MoveUnderCursor(SetupBtn);
}

void TMainForm::Help_HintClick() {
    if (State.Busy || operationRunning_) return;
    DisarmAutoRun();
    RunReported(ShowAboutBox);
    MoveUnderCursor(HelpBtn);
}

void TMainForm::EnableCopyButtons() {
    for (QWidget* w : std::initializer_list<QWidget*>{CopyEraseBtn, CopyCheckBtn, CopyProgramBtn, CopyVerifyBtn,
                                                       CopySecurityBtn, CopyConfirmBtn, Panel9, Panel8, Panel5})
        w->setEnabled(true);
    for (TImage* p : {Run_Hint, Stop_Hint, AutoRun_Hint, AutoRun, Stop, Run}) p->SetEnabled(true);
}

void TMainForm::CopyBtnClick() {
    Panel4->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{CheckBox1, ScanDeviceCheckBox, CheckBox3, CheckBox4, CheckBox5,
                                                       ErasePanel, CheckPanel, ProgramPanel, VerifyPanel,
                                                       SecurityPanel, StatusPanel})
        w->show();
    if (HideDumpEditor) HideDumpEditor();
    for (QWidget* w : {DumpEdit_Panel, Project_Panel, Create_Panel, Utility_Panel}) w->hide();
    Copy_Panel->show();
    for (QWidget* w : std::initializer_list<QWidget*>{SelectedType, LoadPathEdit, SumEdit, ProgressBar2, Counter,
                                                       RunPanel, StopPanel, AutoRunPanel, Label25})
        w->show();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Closing by any means runs the exit procedure; only its Yes lets the window go.
    if (!closing_) ExitClick();  // its Yes sets closing_ (its own close() is absorbed by this one)
    if (closing_) event->accept();
    else event->ignore();
}
