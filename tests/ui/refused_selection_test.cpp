// A chosen chip whose file cannot be loaded leaves the operator on the chip already in use: its name,
// its block counts, the settings the next start restores from, and steps that still work on it.
#include <QListWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

TEST_F(RefusedSelectionTest, TheChipInUseStaysInUse) {
    struct Case {
        const char* broken;
        const char* pattern;
        const char* replacement;
    } cases[] = {
        {"a number with a letter in it", "page_size=2048", "page_size=2O48"},
        {"a programmer image that is not there", "FPGAFile=[^\\r\\n]*", "FPGAFile=MISSING.FPG"},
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
        Press(form.CopyTypeBtn);
        EXPECT_EQ(messages.shown.size(), 1u);  // the chip file's own complaint
        messages.shown.clear();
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

}  // namespace
