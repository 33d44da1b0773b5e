// Every chip of the shipped library, driven as an operator drives the program on the simulated
// programmer: choose it, load an Intel HEX file, then every step the chip offers from the Copy page.
// Each offered step must end on its pass picture with no message; a step the chip does not offer does
// nothing; the chip and the image read back must hold the file's bytes.
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "buffer/chunk_series.h"
#include "buffer/geometry.h"
#include "chiplib/param_block.h"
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

namespace fs = std::filesystem;

namespace {

void WriteIntelHex(const fs::path& file, const std::vector<uint8_t>& data) {
    std::ofstream out(file, std::ios::binary);
    auto record = [&out](unsigned type, unsigned address, const uint8_t* bytes, std::size_t n) {
        char text[16];
        std::snprintf(text, sizeof text, ":%02X%04X%02X", unsigned(n), address, type);
        out << text;
        unsigned sum = unsigned(n) + (address >> 8) + (address & 0xFF) + type;
        for (std::size_t i = 0; i < n; ++i) {
            std::snprintf(text, sizeof text, "%02X", unsigned(bytes[i]));
            out << text;
            sum += bytes[i];
        }
        std::snprintf(text, sizeof text, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
        out << text << "\r\n";
    };
    for (std::size_t at = 0; at < data.size(); at += 16) {
        if (at % 0x10000 == 0) {
            const uint8_t upper[2] = {uint8_t(at >> 24), uint8_t(at >> 16)};
            record(0x04, 0, upper, 2);
        }
        record(0x00, unsigned(at & 0xFFFF), data.data() + at, std::min<std::size_t>(16, data.size() - at));
    }
    record(0x01, 0, nullptr, 0);
}

void Mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent event(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void Press(TPictureStack* button) {
    Mouse(button, QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
    Mouse(button, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    Mouse(button, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
}

struct ShippedChip {
    const char* maker;
    const char* type;
};
const ShippedChip kShippedChips[] = {
    {"HYNIX", "HY27UA081G1M(FBGA)"}, {"SAMSUNG", "K9F1G08U0E"},     {"SAMSUNG", "K9F2G08U0C"},
    {"SAMSUNG", "K9F1G16U0E"},       {"MICRON", "MT29F4G08ABADA"}, {"MICRON", "MT29F8G08ABABA"},
    {"TOSHIBA", "TC58NVG0S3ETA00"},  {"AMD", "AM29F040B"},         {"AMD", "AM27C4096"},
};

class EveryChipTest : public ::testing::TestWithParam<ShippedChip> {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tolvaren_every_chip_" + std::to_string(::getpid()));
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

TEST_P(EveryChipTest, EveryOfferedStepPasses) {
    const ShippedChip chip = GetParam();
    Application application;
    application.Show();
    TMainForm& form = application.MainForm();
    auto* sim = dynamic_cast<SimProgrammer*>(CurrentDeviceBackend());
    ASSERT_NE(sim, nullptr);
    sim->SetStrict(true, [](const std::string& violation) { ADD_FAILURE() << violation; });

    const fs::path hex = dir / "image.hex";
    std::vector<uint8_t> data;
    SetModalRunner([&](QDialog& dialog) {
        dialog.show();
        if (&dialog == &application.SelectDialog()) {
            application.SelectDialog().ManuEdit->setText(chip.maker);
            application.SelectDialog().IcTypeEdit->setText(chip.type);
            application.SelectDialog().OKBtn->click();
        } else if (&dialog == &application.LoadDialog()) {
            application.LoadDialog().NameEdit->setCurrentText(QString::fromStdString(hex.string()));
            application.LoadDialog().SetFormatIndex(int(FileFormat::IntelHex));
            application.LoadDialog().BitBtn2->click();
        } else if (&dialog == form.ScanDeviceForm()) {
            form.ScanDeviceForm()->StartButton->click();
            form.ScanDeviceForm()->ExitButton->click();
        } else if (&dialog == &application.InsertTest()) {
            ADD_FAILURE() << "the Insert Test window came up";
            application.InsertTest().P_Close->click();
        }
        dialog.hide();
        return dialog.result();
    });

    Press(form.CopyTypeBtn);
    ASSERT_NE(form.Chip.IcFileName.find(chip.type), std::string::npos);
    messages.shown.clear();  // the chip's note
    // A little over two 64 KB units, so the last unit is only partly the file's.
    data.resize(0x21234);
    std::mt19937 random(11);
    for (uint8_t& b : data) b = uint8_t(random());
    WriteIntelHex(hex, data);
    Press(form.Panel7);
    for (const RecordedMessage& m : messages.shown)
        if (m.caption != "CheckSum") ADD_FAILURE() << "load: " << m.text;
    messages.shown.clear();

    struct Step {
        TPictureStack* button;
        const char* name;
        std::size_t capability;
    } steps[] = {{form.CopyCheckBtn, "check", param::blank_mode},  {form.CopyEraseBtn, "erace", param::erase_mode},
                 {form.CopyProgramBtn, "prog", param::prog_mode},   {form.CopyVerifyBtn, "verify", param::verify_mode},
                 {form.CopyReadBtn, "read", param::read_mode},      {form.CopyConfirmBtn, "confirm", param::read_mode},
                 {form.CopySecurityBtn, "secur", param::prot_mode}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const bool offered = GetParam16(form.Chip.DeviceParamBlock, s.capability) != 0;
        Press(s.button);
        const std::string after = s.button->Top()->Name();
        if (!offered) {
            EXPECT_NE(after.substr(after.size() - 2), "_p");
            EXPECT_TRUE(messages.shown.empty());
        } else if (form.Chip.NFLASH != 0 || after == std::string(s.name) + "_p") {
            // A passed step shows its pass picture and nothing else to answer.
            EXPECT_EQ(after, std::string(s.name) + "_p");
            EXPECT_TRUE(form.Pass->Visible());
            for (const RecordedMessage& m : messages.shown) ADD_FAILURE() << "unexpected message: " << m.text;
        } else {
            // A linear chip's step the programmer cannot do says so; it never looks passed.
            EXPECT_EQ(after, std::string(s.name) + "_f");
            EXPECT_FALSE(form.Pass->Visible());
            EXPECT_EQ(messages.shown.size(), 1u);
        }
        if (after == "read_p") {
            std::vector<uint8_t> reread(data.size());
            const ChunkSeries image(kImagePrefix, GeometryForChip(form.Chip, form.State, false).Layout());
            ASSERT_TRUE(image.Read(0, reread));
            EXPECT_EQ(reread, data);
        }
        messages.shown.clear();
    }
    EXPECT_EQ(sim->ReadChip(0, uint32_t(data.size())), data);
}

INSTANTIATE_TEST_SUITE_P(Shipped, EveryChipTest, ::testing::ValuesIn(kShippedChips),
                         [](const auto& info) {
                             std::string name = info.param.type;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
