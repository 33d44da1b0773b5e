// The main window's skinned buttons worked with the X server's own pointer under a real window manager, as
// an operator's hand works them: quick moves that land straight on the next button or leave the window,
// and clicks after a box was answered. The test runs on an X server and an Openbox of its own.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QWindow>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/operator_fixture.h"
#include "tests/ui/private_desktop.h"
#include "ui/qt_services.h"
#include "ui/save_dialog.h"

namespace {

QPoint CentreOf(const QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); }

class DesktopMouseTest : public OperatorTest {
protected:
    void TearDown() override {
        SetMessageService(&messages);
        OperatorTest::TearDown();
    }
};

// The pointer crosses AutoRun, Run and Stop, landing straight on each, and leaves the window: none of the
// three keeps its hover look.
TEST_F(DesktopMouseTest, NoButtonKeepsItsHoverLookOnceTheMouseHasLeftIt) {
    Application application;
    application.Show();
    TMainForm& form = application.MainForm();
    OperatorChoices choices{"SAMSUNG", "K9F1G08U0E", dir / "image.bin", FileFormat::Binary, 0};
    ASSERT_NE(ChooseAndLoad(application, choices, RandomBytes(2 * 0x20000, 6)), nullptr);
    ASSERT_TRUE(PumpUntil([&form] { return form.windowHandle()->isExposed() && Managed(form); }));
    const struct {
        TPictureStack* button;
        TImage* normal;
    } buttons[] = {{form.AutoRunPanel, form.AutoRun}, {form.RunPanel, form.Run}, {form.StopPanel, form.Stop}};
    for (const auto& [button, normal] : buttons) {
        PointerTo(CentreOf(button));
        EXPECT_TRUE(PumpUntil([button = button, normal = normal] { return button->Top() != normal; }))
            << button->objectName().toStdString() << " shows no hover look";
    }
    PointerTo(form.mapToGlobal(QPoint(form.width() + 60, form.height() / 2)));  // out of the window
    for (const auto& [button, normal] : buttons)
        EXPECT_TRUE(PumpUntil([button = button, normal = normal] { return button->Top() == normal; }))
            << button->objectName().toStdString() << " keeps its hover look";
}

// Ten times over: the operator looks at Save, goes to Erase, whose step fails with a box (the programmer
// is gone), answers the box with a click on OK and clicks Save once. The Save File dialog opens each time.
TEST_F(DesktopMouseTest, OneClickOnSaveAfterABoxOpensTheSaveDialog) {
    Application application;
    application.Show();
    TMainForm& form = application.MainForm();
    OperatorChoices choices{"SAMSUNG", "K9F1G08U0E", dir / "image.bin", FileFormat::Binary, 0};
    SimProgrammer* sim = ChooseAndLoad(application, choices, RandomBytes(2 * 0x20000, 6));
    ASSERT_NE(sim, nullptr);
    sim->Unplug();
    ASSERT_TRUE(PumpUntil([&form] { return form.windowHandle()->isExposed() && Managed(form); }));
    QtMessageService programsBoxes;
    SetMessageService(&programsBoxes);
    int boxes = 0, saveDialogs = 0;
    SetModalRunner([&](QDialog& dialog) {
        dialog.setWindowModality(Qt::ApplicationModal);  // as a modal showing has it
        dialog.show();
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            ++boxes;
            EXPECT_TRUE(PumpUntil([box] { return box->windowHandle()->isExposed() && Managed(*box); }));
            ClickOn(box->button(QMessageBox::Ok));
            EXPECT_TRUE(PumpUntil([box] { return !box->isVisible(); })) << "the click on OK did not answer the box";
        } else if (qobject_cast<TLoadSaveDlg*>(&dialog)) {
            ++saveDialogs;
            dialog.reject();
        }
        dialog.hide();
        return dialog.result();
    });
    for (int attempt = 1; attempt <= 10; ++attempt) {
        SCOPED_TRACE(attempt);
        PointerTo(CentreOf(form.Panel8));
        ASSERT_TRUE(PumpUntil([&form] { return form.Panel8->Top() == form.save_h; }));
        ClickOn(form.CopyEraseBtn);
        ASSERT_TRUE(PumpUntil([&] { return boxes == attempt && !form.OperationRunning(); })) << "no box";
        ClickOn(form.Panel8);
        EXPECT_TRUE(PumpUntil([&] { return saveDialogs == attempt; })) << "the first click on Save did nothing";
        // A second click opens what the first one did not, so the next attempt starts alike.
        if (saveDialogs != attempt) ClickOn(form.Panel8);
        PumpUntil([&] { return saveDialogs == attempt; });
    }
}

}  // namespace

int main(int argc, char** argv) { return RunTestsOnPrivateDesktop(argc, argv); }
