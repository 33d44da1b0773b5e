// A chosen chip whose file cannot be loaded leaves the operator on the chip already in use: its name,
// its block counts, the settings the next start restores from, and steps that still work on it.
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <regex>

#include "platform/profile.h"
#include "tests/ui/operator_fixture.h"

namespace fs = std::filesystem;

namespace {

// Rewrites one key line of a chip file.
void Break(const fs::path& file, const std::string& pattern, const std::string& replacement) {
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    in.close();
    const std::string broken = std::regex_replace(text, std::regex(pattern), replacement);
    ASSERT_NE(broken, text);
    std::ofstream(file, std::ios::binary) << broken;
}

using RefusedSelectionTest = OperatorTest;

// The block fields as the operator reads them: their texts and the panel that draws them.
struct BlockFields {
    std::vector<std::string> texts;
    QImage drawn;
    bool operator==(const BlockFields&) const = default;
};

BlockFields ReadBlockFields(TMainForm& form) {
    BlockFields fields;
    for (QLineEdit* edit : {form.TotalBlockEdit, form.ValidBlockEdit, form.BadBlockEdit, form.BlockSizeEdit,
                            form.StartBlockEdit, form.ProcessBlockEdit, form.ProcessSizeEdit, form.StartAddressEdit,
                            form.EndAddressEdit})
        fields.texts.push_back(edit->text().toStdString());
    fields.drawn = form.TotalBlockEdit->parentWidget()->grab().toImage();
    return fields;
}

// Nothing of the refused chip shows, not even while the message that refuses it is up: the block fields
// read and draw the chip in use then as after.
TEST_F(RefusedSelectionTest, TheChipInUseStaysInUse) {
    struct Case {
        const char* broken;
        const char* pattern;
        const char* replacement;
    } cases[] = {
        {"a number with a letter in it", "page_size=2048", "page_size=2O48"},
        {"a programmer image that is not there", "FPGAFile=[^\\r\\n]*", "FPGAFile=MISSING.FPG"},
        {"a programmer image outside FPGA/", "FPGAFile=[^\\r\\n]*", "FPGAFile=..\\Select.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.broken);
        Break(dir / "INI" / "SAMSUNG" / "K9F2G08U0C.INI", c.pattern, c.replacement);
        Application application;
        application.Show();
        TMainForm& form = application.MainForm();
        OperatorChoices choices{"SAMSUNG", "K9F1G08U0E", {}, FileFormat::Binary, 0};
        AnswerWindows(application, choices);
        Press(form.CopyTypeBtn);
        const std::string inUse = form.Chip.IcFileName;
        ASSERT_NE(inUse.find("K9F1G08U0E"), std::string::npos);
        messages.shown.clear();

        choices.type = "K9F2G08U0C";  // 2048 blocks; the chip in use has 1024
        std::vector<BlockFields> whileRefused;
        messages.whileShown = [&](const RecordedMessage&) { whileRefused.push_back(ReadBlockFields(form)); };
        Press(form.CopyTypeBtn);
        messages.whileShown = nullptr;
        EXPECT_EQ(messages.shown.size(), 1u);  // the chip file's own complaint
        messages.shown.clear();
        ASSERT_EQ(whileRefused.size(), 1u);
        const BlockFields after = ReadBlockFields(form);
        EXPECT_EQ(whileRefused[0].texts, after.texts);
        EXPECT_TRUE(whileRefused[0].drawn == after.drawn) << "the block fields were drawn otherwise";
        EXPECT_EQ(form.Chip.IcFileName, inUse);
        EXPECT_EQ(form.SelectedType->item(1)->text(), "K9F1G08U0E");
        EXPECT_EQ(form.TotalBlockEdit->text(), "1024");
        EXPECT_EQ(form.ValidBlockEdit->text(), "1024");
        const ProfileFile settings(dir / "History_1.ini");
        EXPECT_EQ(settings.ReadString("SelectDlg", "IcFileName", ""), inUse);
        EXPECT_EQ(settings.ReadString("SelectDlg", "TypeNum", ""), "K9F1G08U0E");

        // The steps still work on the chip in use.
        Press(form.CopyEraseBtn);
        EXPECT_EQ(form.CopyEraseBtn->Top()->Name(), "erace_p");
        for (const RecordedMessage& m : messages.shown) ADD_FAILURE() << "unexpected message: " << m.text;
        messages.shown.clear();
        fs::copy_file(TOLVAREN_DATA_DIR / fs::path("INI/SAMSUNG/K9F2G08U0C.INI"), dir / "INI/SAMSUNG/K9F2G08U0C.INI",
                      fs::copy_options::overwrite_existing);
    }
}

// Everything the operator sees and the chip holds after one step, for comparing two runs.
std::vector<std::string> Outcome(TMainForm& form, TPictureStack* step, const RecordingMessages& messages,
                                 const RecordingSounds& sounds, SimProgrammer* sim) {
    std::vector<std::string> seen = {step->Top()->Name(), "sounds " + std::to_string(sounds.played.size()),
                                     "sum " + form.SumEdit->text().toStdString(),
                                     "range " + form.StartBlockEdit->text().toStdString() + "+" +
                                         form.ProcessBlockEdit->text().toStdString()};
    for (const RecordedMessage& m : messages.shown) seen.push_back("message " + m.text);
    for (uint32_t block : {0u, 1u}) {
        const std::vector<uint8_t> bytes = sim->NandBlock(block);
        seen.push_back("block " + std::to_string(block) + " sum " +
                       std::to_string(std::accumulate(bytes.begin(), bytes.end(), uint64_t{0})));
    }
    return seen;
}

// Erase, Program, Verify, Read and Confirm, each right after the operator chose a chip whose file is
// refused, end exactly as they do without the refusal: the chip in use keeps its ready state, its
// spare-area policy (ECC and fill where this chip puts them) and its block range.
TEST_F(RefusedSelectionTest, EveryStepAfterARefusalEndsAsWithoutIt) {
    // A 512-byte-page chip whose OK would move the ECC and the mark; its file stops at a bad number.
    Break(dir / "INI" / "HYNIX" / "HY27UA081G1M(FBGA).INI", "read_vcc=33", "read_vcc=3.3");
    std::vector<std::vector<std::string>> runs[2];
    for (bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "with refusals" : "without");
        Application application;
        application.Show();
        TMainForm& form = application.MainForm();
        OperatorChoices choices{"SAMSUNG", "K9F1G08U0E", dir / "data.bin", FileFormat::Binary, 0};
        SimProgrammer* sim = ChooseAndLoad(application, choices, RandomBytes(2 * 2048 * 64, 17));
        ASSERT_NE(sim, nullptr);
        form.SpareAreaCheckBox->setChecked(true);
        form.State.SpareFillValue = 0x00;  // as the options dialog may set it
        for (TPictureStack* step : {form.CopyEraseBtn, form.CopyProgramBtn, form.CopyVerifyBtn, form.CopyReadBtn,
                                    form.CopyConfirmBtn}) {
            if (refuse) {
                choices.maker = "HYNIX";
                choices.type = "HY27UA081G1M(FBGA)";
                Press(form.CopyTypeBtn);
                ASSERT_EQ(messages.shown.size(), 1u);
                EXPECT_EQ(messages.shown[0].text, "'3.3' is not a valid integer value");
            }
            messages.shown.clear();
            sounds.played.clear();
            Press(step);
            runs[refuse].push_back(Outcome(form, step, messages, sounds, sim));
        }
        EXPECT_EQ(form.Chip.MissingFileCount, 0);
    }
    EXPECT_EQ(runs[1], runs[0]);
    for (const auto& outcome : runs[0]) EXPECT_EQ(outcome[0].substr(outcome[0].size() - 2), "_p") << outcome[0];
}

}  // namespace
