// The main window's frame: skinned buttons under real mouse events, dragging, the Copy page
// background, and the exit question.
#include "ui/main_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

#include "chiplib/param_block.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "ui/picture_stack.h"

namespace {

void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton,
           Qt::MouseButtons held = Qt::NoButton) {
    QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void Click(QWidget* w, QPoint at = {5, 5}) {
    Mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Mouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("tolvaren_main_form_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        SetAppDir(dir);
        form = std::make_unique<TMainForm>();
        messages.shown.clear();  // no logo picture in the current folder
    }
    void TearDown() override {
        form.reset();
        std::filesystem::remove_all(dir);
        SetAppDir({});
    }
    // As a chip that offers every step (the window starts with no chip, which offers none).
    void OfferEveryStep() {
        for (std::size_t field : {param::read_mode, param::erase_mode, param::blank_mode, param::prog_mode,
                                  param::verify_mode})
            SetParam16(form->Chip.DeviceParamBlock, field, 1);
    }
    std::filesystem::path dir;
    std::unique_ptr<TMainForm> form;
    ScopedMessages messages;
};

TEST_F(MainFormTest, IsABorderless643By442WindowOnItsCopyPage) {
    EXPECT_EQ(form->size(), QSize(643, 442));
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form->windowTitle(), "Tolvaren");
    EXPECT_FALSE(form->Copy_Panel->isHidden());
    for (QWidget* hidden : {form->DumpEdit_Panel, form->Create_Panel, form->Project_Panel, form->Utility_Panel, form->Panel4})
        EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
    EXPECT_EQ(form->Main->Name(), "Main");
    EXPECT_EQ(form->StatusPanel->Top(), form->Pass);
    EXPECT_EQ(form->SumEdit->text(), "None");
}

TEST_F(MainFormTest, TitleButtonPressAndReleaseEndsInNormalLookAndClicksOnce) {
    int options = 0, reloads = 0;
    form->ShowOptionsDialog = [&] { ++options; };
    form->ReloadDevice = [&] { ++reloads; };
    Mouse(form->SetupBtn, QEvent::MouseMove, {5, 5});
    EXPECT_FALSE(form->Setup->Visible());
    EXPECT_TRUE(form->Setup_Hint->Visible());
    Mouse(form->SetupBtn, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(form->Setup_Hint->Visible());
    EXPECT_EQ(form->SetupBtn->Top(), form->Setup_Down);
    Mouse(form->SetupBtn, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(form->Setup->Visible());
    EXPECT_TRUE(form->Setup_Hint->Visible());
    EXPECT_EQ(options, 1);
    EXPECT_EQ(reloads, 1);
}

// The captions under the title buttons click like the buttons: the left button, released over them.
TEST_F(MainFormTest, TitleCaptionsActOnALeftClickOnly) {
    int options = 0, about = 0;
    form->ShowOptionsDialog = [&] { ++options; };
    form->ShowAboutBox = [&] { ++about; };
    const struct {
        Qt::MouseButton button;
        QPoint releasedAt;
        int clicks;
    } cases[] = {{Qt::RightButton, {5, 5}, 0}, {Qt::MiddleButton, {5, 5}, 0}, {Qt::LeftButton, {500, 5}, 0},
                 {Qt::LeftButton, {5, 5}, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.button << " at " << c.releasedAt.x());
        options = about = 0;
        messages.shown.clear();
        for (QLabel* caption : {form->Label21, form->Label23, form->Label24}) {
            Mouse(caption, QEvent::MouseButtonPress, {5, 5}, c.button, c.button);
            Mouse(caption, QEvent::MouseButtonRelease, c.releasedAt, c.button, Qt::NoButton);
        }
        EXPECT_EQ(options, c.clicks);
        EXPECT_EQ(about, c.clicks);
        EXPECT_EQ(messages.shown.size(), static_cast<std::size_t>(c.clicks));  // the exit question
    }
}

TEST_F(MainFormTest, OptionsClickRunsTheDialogThenReloadsTheDevice) {
    std::vector<std::string> calls;
    form->ShowOptionsDialog = [&] { calls.push_back("options"); };
    form->ReloadDevice = [&] { calls.push_back("reload"); };
    form->Setup->Hide();  // hover look, so the click goes to Setup_Hint
    Click(form->SetupBtn);
    EXPECT_EQ(calls, (std::vector<std::string>{"options", "reload"}));

    // A failing dialog is reported, and the chip is still reloaded.
    calls.clear();
    form->ShowOptionsDialog = [&] { throw std::runtime_error("no dialog"); };
    form->Setup_HintClick();
    EXPECT_EQ(calls, std::vector<std::string>{"reload"});
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "no dialog");

    // Nothing while the exit question is open.
    calls.clear();
    form->State.Busy = 1;
    form->Setup_HintClick();
    form->Help_HintClick();
    EXPECT_TRUE(calls.empty());
}

TEST_F(MainFormTest, MovingFromButtonToButtonOrBackgroundRestoresTheFirst) {
    Mouse(form->SetupBtn, QEvent::MouseMove, {5, 5});
    Mouse(form->HelpBtn, QEvent::MouseMove, {5, 5});
    EXPECT_TRUE(form->Setup->Visible());
    EXPECT_FALSE(form->Help->Visible());
    Mouse(form->MainBack, QEvent::MouseMove, {300, 20});
    EXPECT_TRUE(form->Help->Visible());
    EXPECT_TRUE(form->Main->Visible());

    // While the exit question is open the title buttons keep their look.
    form->State.Busy = 1;
    Mouse(form->ExitBtn, QEvent::MouseMove, {5, 5});
    EXPECT_TRUE(form->Exit->Visible());
}

// Real mouse moves as quick as an operator's: each lands straight on the next button without crossing the
// background, and the last one leaves the window. A button the mouse has left keeps no hover look.
TEST_F(MainFormTest, EveryHoverLookGoesWhenTheMouseLeavesItsButtonOrTheWindow) {
    OfferEveryStep();
    form->move(100, 100);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const struct {
        TPictureStack* button;
        TImage* normal;
    } buttons[] = {
        {form->AutoRunPanel, form->AutoRun}, {form->RunPanel, form->Run},       {form->StopPanel, form->Stop},
        {form->ExitBtn, form->Exit},         {form->HelpBtn, form->Help},       {form->CopyReadBtn, form->read_n},
        {form->CopyEraseBtn, form->erace_n}, {form->CopyTypeBtn, form->type_n}, {form->Panel8, form->save_n},
    };
    const TPictureStack* left = nullptr;
    const TImage* leftNormal = nullptr;
    for (const auto& [button, normal] : buttons) {
        QTest::mouseMove(button, button->rect().center());
        EXPECT_NE(button->Top(), normal) << button->objectName().toStdString() << " shows no hover look";
        if (left) {
            EXPECT_EQ(left->Top(), leftNormal) << left->objectName().toStdString() << " keeps its hover look";
        }
        left = button;
        leftNormal = normal;
    }
    QTest::mouseMove(form.get(), QPoint(-40, 200));  // out of the window
    for (const auto& [button, normal] : buttons)
        EXPECT_EQ(button->Top(), normal) << button->objectName().toStdString() << " keeps its hover look";
}

// The step refresh shows the normal pictures again while the mouse is elsewhere; back on Save, the mouse
// brings up Save's second look at once, the one whose click saves.
TEST_F(MainFormTest, BackOnAButtonAfterTheStepRefreshItsHoverLookComesAtOnce) {
    OfferEveryStep();
    form->move(100, 100);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTest::mouseMove(form->Panel8, form->Panel8->rect().center());
    QTest::mouseMove(form->CopyEraseBtn, form->CopyEraseBtn->rect().center());
    form->RefreshOperationButtons(2);  // as the Erase step does
    QTest::mouseMove(form->Panel8, form->Panel8->rect().center());
    EXPECT_EQ(form->Panel8->Top(), form->save_h);
    QTest::mouseMove(form.get(), QPoint(-40, 200));
}

TEST_F(MainFormTest, CopyPageBackgroundPutsTheStepPicturesBackOnTop) {
    OfferEveryStep();
    form->erace_n->Hide();  // a pass look left by a step
    form->erace_h->Hide();
    form->erace_w->Hide();
    form->Stop->Hide();     // Stop's hover look
    Mouse(form->type_n->Stack(), QEvent::MouseMove, {5, 5});
    EXPECT_FALSE(form->type_n->Visible());
    Mouse(form->CopyPageBack, QEvent::MouseMove, {300, 70});
    EXPECT_TRUE(form->type_n->Visible()) << "the button last lit returns to normal";
    EXPECT_TRUE(form->erace_n->Visible());
    EXPECT_EQ(form->CopyEraseBtn->Top(), form->erace_n);
    EXPECT_TRUE(form->Stop->Visible());
}

TEST_F(MainFormTest, StepHoverBringsTheHoverPictureOverPassAndFail) {
    struct Case {
        std::vector<TImage*> hidden;  // leaves the pass or fail picture on top
        TImage *shown, *hint;
    } cases[] = {
        {{form->erace_n, form->erace_h, form->erace_w}, form->erace_p, form->erace_h},
        {{form->read_n, form->read_h, form->read_w, form->read_p}, form->read_f, form->read_h},
        {{form->prog_n, form->prog_h, form->prog_w}, form->prog_p, form->prog_h},
    };
    OfferEveryStep();
    for (const Case& c : cases) {
        for (TImage* p : c.hidden) p->Hide();
        TPictureStack* stack = c.shown->Stack();
        ASSERT_EQ(stack->Top(), c.shown);
        Mouse(stack, QEvent::MouseMove, {5, 5});
        EXPECT_EQ(stack->Top(), c.hint) << c.hint->Name();
    }
    // Verify's hover is bound to its normal picture only: a pass look stays under the mouse.
    for (TImage* p : {form->verify_n, form->verify_h, form->verify_w}) p->Hide();
    Mouse(form->CopyVerifyBtn, QEvent::MouseMove, {5, 5});
    EXPECT_EQ(form->CopyVerifyBtn->Top(), form->verify_p);
}

TEST_F(MainFormTest, DraggingTheBackgroundMovesTheWindowByTheMouseDistance) {
    form->move(100, 80);
    form->show();
    const QPoint start = form->pos();
    Mouse(form->MainBack, QEvent::MouseButtonPress, {300, 20}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(form->DragOrigin(), QPoint(300, 20));
    Mouse(form->MainBack, QEvent::MouseMove, {340, 50}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(form->pos() - start, QPoint(40, 30));
    // Without the button held the window stays.
    Mouse(form->MainBack, QEvent::MouseMove, {100, 10}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(form->pos() - start, QPoint(40, 30));
    form->hide();
}

TEST_F(MainFormTest, ExitAsksAndNoKeepsTheProgramRunning) {
    bool deleted = false;
    form->DeleteTempFiles = [&] { deleted = true; };
    messages.answers.push_back(MsgAnswer::No);
    form->ExitClick();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Do you want to exit ?");
    EXPECT_EQ(messages.shown[0].caption, "Exit:");
    EXPECT_EQ(messages.shown[0].buttons, MsgButtons::YesNo);
    EXPECT_FALSE(form->State.Busy);
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(form->CheckBox1->isEnabled());
}

// Answers Yes, trying a second Exit click while the question is "open".
class ReenteringMessages : public RecordingMessages {
public:
    TMainForm* form = nullptr;
    MsgAnswer Show(const std::string& text, const std::string& caption, MsgIcon icon, MsgButtons buttons) override {
        RecordingMessages::Show(text, caption, icon, buttons);
        form->ExitClick();
        return MsgAnswer::Yes;
    }
};

TEST_F(MainFormTest, ExitYesEndsTheProgramAndASecondClickIsIgnored) {
    form->show();  // the first showing restores the chip (none here) before the test starts
    ReenteringMessages reentering;
    reentering.form = form.get();
    SetMessageService(&reentering);
    std::vector<std::string> calls;
    form->DeleteTempFiles = [&] { calls.push_back("temp"); };
    form->ReleaseImages = [&] { calls.push_back("images"); };
    form->ExitClick();
    SetMessageService(&messages);
    EXPECT_EQ(reentering.shown.size(), 1u) << "one question";
    EXPECT_EQ(calls, (std::vector<std::string>{"temp", "images"}));
    EXPECT_TRUE(form->State.Busy) << "stays set while the program ends";
    EXPECT_FALSE(form->isVisible());
    for (QCheckBox* box : {form->CheckBox1, form->ScanDeviceCheckBox, form->CheckBox3, form->CheckBox4, form->CheckBox5})
        EXPECT_FALSE(box->isEnabled());
}

TEST_F(MainFormTest, ClosingTheWindowAnyOtherWayRunsTheExitProcedure) {
    form->show();
    messages.shown.clear();
    messages.answers.push_back(MsgAnswer::No);
    form->close();
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(messages.shown.size(), 1u);
    messages.answers.push_back(MsgAnswer::Yes);
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(messages.shown.size(), 2u);
}

TEST_F(MainFormTest, OperationFeedbackPutsTheStepStateOnTop) {
    struct Case {
        StepButton step;
        StepPicture picture;
        TImage* top;
    } cases[] = {
        {StepButton::Erase, StepPicture::Wait, form->erace_w},  {StepButton::Erase, StepPicture::Pass, form->erace_p},
        {StepButton::Erase, StepPicture::Fail, form->erace_f},  {StepButton::Erase, StepPicture::Normal, form->erace_n},
        {StepButton::Security, StepPicture::Fail, form->secur_f}, {StepButton::Read, StepPicture::Pass, form->read_p},
        {StepButton::Read, StepPicture::Normal, form->read_n},
    };
    for (const Case& c : cases) {
        form->SetStepPicture(c.step, c.picture);
        EXPECT_EQ(c.top->Stack()->Top(), c.top) << c.top->Name();
    }
    form->SetPictureVisible(StatusPicture::Pass, false);
    EXPECT_EQ(form->StatusPanel->Top(), form->Wait);
    form->SetPictureVisible(StatusPicture::Wait, false);
    EXPECT_EQ(form->StatusPanel->Top(), form->Fail);
    form->SetProgressPosition(ProgressBarId::ProgressBar21, 40);
    EXPECT_EQ(form->ProgressBar21->value(), 40);
    EXPECT_EQ(form->ProgressMaximum(ProgressBarId::ProgressBar2), 100);
    form->SelectedType->item(0)->setText("First Setup");
    EXPECT_EQ(form->SelectedTypeFirstLine(), "First Setup");
}

// The AutoRun boxes are disabled while AutoRun waits for the next chip: a ticked one must still be seen
// ticked, not drawn like a cleared one.
TEST_F(MainFormTest, ADisabledTickedBoxStillShowsItsTick) {
    form->show();
    QCheckBox* box = form->CheckBox1;
    auto drawn = [box](bool enabled, bool ticked) {
        box->setEnabled(enabled);
        box->setChecked(ticked);
        return box->grab().toImage();
    };
    // Pixels of the tick's colour: blue well above red and green.
    auto tickPixels = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += c.blue() > c.red() + 80 && c.blue() > c.green() + 30;
            }
        return n;
    };
    const int enabledTick = tickPixels(drawn(true, true));
    ASSERT_GT(enabledTick, 50);
    ASSERT_EQ(tickPixels(drawn(true, false)), 0);
    const QImage disabledTicked = drawn(false, true), disabledCleared = drawn(false, false);
    EXPECT_TRUE(disabledTicked != disabledCleared) << "a disabled box looks the same ticked and cleared";
    EXPECT_GE(tickPixels(disabledTicked), enabledTick * 3 / 4) << "the disabled tick fills the box as the enabled one";
    EXPECT_EQ(tickPixels(disabledCleared), 0);
}

TEST_F(MainFormTest, RefreshShowsTheStepsTheChipOffers) {
    for (std::size_t field : {param::read_mode, param::erase_mode, param::blank_mode, param::prog_mode,
                              param::verify_mode, param::prot_mode})
        SetParam16(form->Chip.DeviceParamBlock, field, 1);
    SetParam16(form->Chip.DeviceParamBlock, param::blank_mode, 0);
    form->SetStepBoxStates({false, true, false, false, false, false});
    form->RefreshOperationButtons(0);
    EXPECT_EQ(form->StepBoxStates(), (StepBoxes{true, false, true, true, false, false})) << "Security is never ticked";
    EXPECT_TRUE(form->CheckBox5->isEnabled());
    EXPECT_FALSE(form->ScanDeviceCheckBox->isEnabled());
    EXPECT_EQ(form->CopyCheckBtn->Top(), form->check_o);
    EXPECT_EQ(form->CopyConfirmBtn->Top(), form->confirm_n);
    EXPECT_EQ(form->ProgressBar2->value(), 100);

    // Modes 1 and 2 leave the ticks alone.
    form->SetStepBoxStates({});
    form->RefreshOperationButtons(2);
    EXPECT_EQ(form->StepBoxStates(), StepBoxes{});

    // Logic chips hide the parameter button, the run buttons and the file steps.
    form->Chip.BRAND = "TTL";
    form->RefreshOperationButtons(1);
    EXPECT_FALSE(form->Multi->Visible());
    EXPECT_TRUE(form->RunPanel->isHidden());
    EXPECT_EQ(form->Panel7->Top(), form->load_o);

    // Before any chip was chosen nothing changes past the progress bars.
    WriteProfileString(dir / "History_1.ini", "SelectDlg", "Manufacturer", "First Setup");
    form->Chip.BRAND = "CMOS33";
    form->RefreshOperationButtons(0);
    EXPECT_FALSE(form->Multi->Visible());
    EXPECT_EQ(form->StepBoxStates(), StepBoxes{});
}

}  // namespace
