// The programmer pulled out in the middle of a step: the step ends on its fail picture, never on a
// pass, and once the programmer is back the same step passes.
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "buffer/data_buffer.h"
#include "link/device_backend.h"
#include "link/programmer_setup.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "sim/sim_environment.h"
#include "sim/sim_programmer.h"
#include "ui/insert_test.h"
#include "ui/load_dialog.h"
#include "ui/main_form.h"
#include "ui/modal.h"
#include "ui/picture_stack.h"
#include "ui/scan_device.h"
#include "ui/select_ic_dialog.h"
#include "ui/startup.h"

namespace fs = std::filesystem;

namespace {

void Press(TPictureStack* button) {
    for (auto [type, b, held] : {std::tuple{QEvent::MouseMove, Qt::NoButton, Qt::MouseButtons(Qt::NoButton)},
                                 std::tuple{QEvent::MouseButtonPress, Qt::LeftButton, Qt::MouseButtons(Qt::LeftButton)},
                                 std::tuple{QEvent::MouseButtonRelease, Qt::LeftButton, Qt::MouseButtons(Qt::NoButton)}}) {
        const QPointF at(button->width() / 2.0, button->height() / 2.0);
        QMouseEvent event(type, at, button->mapToGlobal(at), b, held, Qt::NoModifier);
        QApplication::sendEvent(button, &event);
    }
}

class UnplugTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tolvaren_unplug_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::copy(TOLVAREN_DATA_DIR, dir, fs::copy_options::recursive);
        previous = fs::current_path();
        fs::current_path(dir);
        SetAppDir(dir);
        ::setenv(kProgrammerVariable, "sim", 1);
    }
    void TearDown() override {
        SetModalRunner({});
        ::unsetenv(kProgrammerVariable);
        fs::current_path(previous);
        SetAppDir({});
        fs::remove_all(dir);
    }
    fs::path dir, previous;
    ScopedMessages messages;
    ScopedSounds sounds;
};

TEST_F(UnplugTest, AStepCutShortFailsAndPassesOnceTheProgrammerIsBack) {
    Application application;
    application.Show();
    TMainForm& form = application.MainForm();
    auto* sim = dynamic_cast<SimProgrammer*>(CurrentDeviceBackend());
    ASSERT_NE(sim, nullptr);
    const fs::path file = dir / "image.bin";
    std::vector<uint8_t> data(0x60000);
    std::mt19937 random(5);
    for (uint8_t& b : data) b = uint8_t(random());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    SetModalRunner([&](QDialog& dialog) {
        dialog.show();
        if (&dialog == &application.SelectDialog()) {
            application.SelectDialog().ManuEdit->setText("SAMSUNG");
            application.SelectDialog().IcTypeEdit->setText("K9F1G08U0E");
            application.SelectDialog().OKBtn->click();
        } else if (&dialog == &application.LoadDialog()) {
            application.LoadDialog().NameEdit->setCurrentText(QString::fromStdString(file.string()));
            application.LoadDialog().SetFormatIndex(int(FileFormat::Binary));
            application.LoadDialog().BitBtn2->click();
        } else if (&dialog == &application.InsertTest()) {
            application.InsertTest().P_Close->click();
        }
        dialog.hide();
        return dialog.result();
    });
    Press(form.CopyTypeBtn);
    Press(form.Panel7);
    messages.shown.clear();

    struct Step {
        TPictureStack* button;
        const char* name;
        int transfersBeforeUnplug;  // well inside the step's traffic
    } steps[] = {{form.CopyEraseBtn, "erace", 30},
                 {form.CopyProgramBtn, "prog", 60},
                 {form.CopyVerifyBtn, "verify", 60},
                 {form.CopyReadBtn, "read", 60},
                 {form.CopyConfirmBtn, "confirm", 16}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        sim->UnplugAtStep(s.transfersBeforeUnplug);
        Press(s.button);
        EXPECT_EQ(s.button->Top()->Name(), std::string(s.name) + "_f");
        EXPECT_FALSE(form.Pass->Visible());
        messages.shown.clear();

        sim->Replug();
        form.RefreshOperationButtons(0);  // a failed Verify runs again only from its normal picture
        Press(s.button);
        EXPECT_EQ(s.button->Top()->Name(), std::string(s.name) + "_p");
        EXPECT_TRUE(form.Pass->Visible());
        for (const RecordedMessage& m : messages.shown) ADD_FAILURE() << "unexpected message: " << m.text;
        messages.shown.clear();
    }
    EXPECT_EQ(sim->ReadChip(0, uint32_t(data.size())), data);
}

}  // namespace
