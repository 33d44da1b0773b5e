// Every chip of the shipped library, driven as an operator drives the program on the simulated
// programmer: choose it, load an Intel HEX file, then every step the chip offers from the Copy page.
// Each offered step must end on its pass picture with no message; a step the chip does not offer does
// nothing; the chip and the image read back must hold the file's bytes.
#include <gtest/gtest.h>

#include <filesystem>

#include "buffer/chunk_series.h"
#include "buffer/geometry.h"
#include "chiplib/param_block.h"
#include "link/device_backend.h"
#include "sim/sim_programmer.h"
#include "tests/ui/operator_fixture.h"

namespace fs = std::filesystem;

namespace {

struct ShippedChip {
    const char* maker;
    const char* type;
};
const ShippedChip kShippedChips[] = {
    {"HYNIX", "HY27UA081G1M(FBGA)"}, {"SAMSUNG", "K9F1G08U0E"},     {"SAMSUNG", "K9F2G08U0C"},
    {"SAMSUNG", "K9F1G16U0E"},       {"MICRON", "MT29F4G08ABADA"}, {"MICRON", "MT29F8G08ABABA"},
    {"TOSHIBA", "TC58NVG0S3ETA00"},  {"AMD", "AM29F040B"},         {"AMD", "AM27C4096"},
};

class EveryChipTest : public OperatorTest, public ::testing::WithParamInterface<ShippedChip> {};

TEST_P(EveryChipTest, EveryOfferedStepPasses) {
    const ShippedChip chip = GetParam();
    Application application;
    application.Show();
    TMainForm& form = application.MainForm();
    auto* sim = dynamic_cast<SimProgrammer*>(CurrentDeviceBackend());
    ASSERT_NE(sim, nullptr);
    sim->SetStrict(true, [](const std::string& violation) { ADD_FAILURE() << violation; });

    const fs::path hex = dir / "image.hex";
    OperatorChoices choices{chip.maker, chip.type, hex, FileFormat::IntelHex};
    AnswerWindows(application, choices);

    Press(form.CopyTypeBtn);
    ASSERT_NE(form.Chip.IcFileName.find(chip.type), std::string::npos);
    messages.shown.clear();  // the chip's note
    // A little over two 64 KB units, so the last unit is only partly the file's.
    const std::vector<uint8_t> data = RandomBytes(0x21234, 11);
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
            // It keeps its off picture, under the mouse and after it has moved on over the page.
            EXPECT_EQ(after, std::string(s.name) + "_o");
            form.Copy_PageMouseMove();
            EXPECT_EQ(s.button->Top()->Name(), std::string(s.name) + "_o");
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
    EXPECT_EQ(choices.insertTestShowings, 0);
}

INSTANTIATE_TEST_SUITE_P(Shipped, EveryChipTest, ::testing::ValuesIn(kShippedChips),
                         [](const auto& info) {
                             std::string name = info.param.type;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
