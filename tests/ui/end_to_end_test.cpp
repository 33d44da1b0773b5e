// The whole program on the simulated programmer, driven as an operator drives it: choose a chip, load an
// Intel HEX file, then Check, Erase, Program, Verify and Read from the Copy page's buttons; the chip and
// the image read back from it must hold the file's bytes.
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "buffer/chunk_series.h"
#include "buffer/file_loader.h"
#include "buffer/geometry.h"
#include "link/device_backend.h"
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
#include "tests/ui/operator_fixture.h"

namespace fs = std::filesystem;

namespace {

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tolvaren_end_to_end_" + std::to_string(::getpid()));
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
    void OperateAndCompare(const std::function<void(TMainForm&, const std::string&)>& afterStep);
    fs::path dir, previous;
    ScopedMessages messages;
    ScopedSounds sounds;
};

// Runs the operator's whole sequence; `afterStep` sees the window after each Copy page step.
void EndToEndTest::OperateAndCompare(const std::function<void(TMainForm&, const std::string&)>& afterStep) {
    // A little over two 128 KB blocks of the chip, so the last block is only partly the file's.
    std::vector<uint8_t> data(0x41234);
    std::mt19937 random(7);
    for (uint8_t& b : data) b = uint8_t(random());
    const fs::path hex = dir / "image.hex";
    WriteIntelHex(hex, data, 32);

    Application application;
    application.Show();
    messages.shown.clear();  // no logo picture in this program folder
    TMainForm& form = application.MainForm();
    auto* sim = dynamic_cast<SimProgrammer*>(CurrentDeviceBackend());
    ASSERT_NE(sim, nullptr);
    sim->SetStrict(true, [](const std::string& violation) { ADD_FAILURE() << violation; });

    int insertShowings = 0;
    SetModalRunner([&](QDialog& dialog) {
        dialog.show();
        if (&dialog == &application.SelectDialog()) {
            application.SelectDialog().ManuEdit->setText("SAMSUNG");
            application.SelectDialog().IcTypeEdit->setText("K9F1G08U0E");
            application.SelectDialog().OKBtn->click();
        } else if (&dialog == &application.LoadDialog()) {
            application.LoadDialog().NameEdit->setCurrentText(QString::fromStdString(hex.string()));
            application.LoadDialog().SetFormatIndex(int(FileFormat::IntelHex));
            application.LoadDialog().BitBtn2->click();
        } else if (&dialog == form.ScanDeviceForm()) {
            form.ScanDeviceForm()->StartButton->click();
            form.ScanDeviceForm()->ExitButton->click();
        } else if (&dialog == &application.InsertTest()) {
            ++insertShowings;
            application.InsertTest().P_Close->click();
        }
        dialog.hide();
        return dialog.result();
    });

    Press(form.CopyTypeBtn);
    ASSERT_EQ(form.Chip.IcFileName, dir.string() + "\\INI\\SAMSUNG\\K9F1G08U0E.INI");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.rfind("IC Information : ", 0), 0u);  // the chip's note
    messages.shown.clear();
    Press(form.Panel7);
    EXPECT_EQ(form.FileBlockEdit->text(), "3");
    EXPECT_EQ(form.ProcessBlockEdit->text(), "3");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "CheckSum");
    EXPECT_EQ(messages.shown[0].text, form.SumEdit->text().toStdString());
    messages.shown.clear();

    struct Step {
        TPictureStack* button;
        const char* name;
    } steps[] = {{form.CopyCheckBtn, "check"},   {form.CopyEraseBtn, "erace"}, {form.CopyProgramBtn, "prog"},
                 {form.CopyVerifyBtn, "verify"}, {form.CopyReadBtn, "read"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (std::string(s.name) == "read") {
            // The image goes away first, so what the compare below finds can only have come from the chip.
            form.DeleteTempFiles();
        }
        Press(s.button);
        EXPECT_EQ(s.button->Top()->Name(), std::string(s.name) + "_p");
        EXPECT_TRUE(form.Pass->Visible());
        if (afterStep) afterStep(form, s.name);
    }
    EXPECT_EQ(insertShowings, 0);
    // The read covers the three blocks: the file's bytes and the erased rest.
    uint64_t sum = 0xFFull * (3 * 0x20000 - data.size());
    for (uint8_t b : data) sum += b;
    char readSum[9];
    std::snprintf(readSum, sizeof readSum, "%08X", unsigned(sum));
    EXPECT_EQ(form.SumEdit->text().toStdString(), readSum);
    for (const RecordedMessage& m : messages.shown) ADD_FAILURE() << "unexpected message: " << m.text;

    EXPECT_EQ(sim->ReadChip(0, uint32_t(data.size())), data);
    std::vector<uint8_t> reread(data.size());
    const ChunkSeries image(kImagePrefix, GeometryForChip(form.Chip, form.State, false).Layout());
    ASSERT_TRUE(image.Read(0, reread));
    EXPECT_EQ(reread, data);
}

TEST_F(EndToEndTest, LoadCheckEraseProgramVerifyRead) { OperateAndCompare({}); }

// Draws the Copy page after a passed Program for tools/screenshots.sh; not part of the test run.
TEST_F(EndToEndTest, DISABLED_Screenshot) {
    const char* out = std::getenv("TOLVAREN_SCREENSHOT_DIR");
    if (!out) GTEST_SKIP();
    OperateAndCompare([out](TMainForm& form, const std::string& step) {
        if (step != "prog") return;
        QApplication::processEvents();
        EXPECT_TRUE(form.grab().save(QString(out) + "/copy_page_program.png"));
    });
}

}  // namespace
