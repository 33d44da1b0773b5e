#include "platform/paths.h"

#include <gtest/gtest.h>

#include "tests/platform/temp_dir.h"

namespace {
TEST(Paths, BackslashPathsFindComponentsWithoutRegardToCase) {
    TempDir dir;
    dir.Write("App/INI/HYNIX/HY27UA081G1M(FBGA).INI", "x");
    dir.Write("App/FPGA/NAND.DRV", "x");
    dir.Write("App/INI/\xB0O-C/CHIP.INI", "x");  // 記-C: its second byte is no letter
    const std::string root = dir.path().string();
    struct Case {
        const char* written;   // after the temp folder
        const char* expected;  // host path after the temp folder
    } cases[] = {
        {"\\App\\INI\\HYNIX\\HY27UA081G1M(FBGA).INI", "/App/INI/HYNIX/HY27UA081G1M(FBGA).INI"},
        {"\\app\\ini\\Hynix\\hy27ua081g1m(fbga).ini", "/App/INI/HYNIX/HY27UA081G1M(FBGA).INI"},
        {"/App\\fpga/nand.drv", "/App/FPGA/NAND.DRV"},           // mixed separators
        {"\\App\\\\FPGA\\NAND.DRV", "/App/FPGA/NAND.DRV"},        // doubled separator
        {"\\app\\Missing\\ini\\x.ini", "/App/Missing/ini/x.ini"},  // rest kept as written once lost
        {"\\App\\INI\\HYNIX\\", "/App/INI/HYNIX"},
        {"\\app\\ini\\\xB0O-c\\chip.ini", "/App/INI/\xB0O-C/CHIP.INI"},
        {"\\App\\INI\\\xB0o-C\\CHIP.INI", "/App/INI/\xB0o-C/CHIP.INI"},  // 邕-C is another folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(HostPath(root + c.written).lexically_normal(),
                  std::filesystem::path(root + c.expected).lexically_normal());
    }
    EXPECT_TRUE(HostFileExists(root + "\\APP\\fpga\\Nand.Drv"));
    EXPECT_FALSE(HostFileExists(root + "\\App\\FPGA"));  // a folder is not a file
    EXPECT_FALSE(HostFileExists(root + "\\App\\FPGA\\NAND.DRV\\more"));
}

TEST(Paths, AppDirIsInjectableAndHasNoTrailingSeparator) {
    TempDir dir;
    const auto before = GetAppDir();
    EXPECT_FALSE(before.empty());
    SetAppDir(dir.path() / "");
    EXPECT_EQ(AppDirText(), dir.path().string());
    SetAppDir(before);
    EXPECT_EQ(GetAppDir(), before);
}
// A message names a file with one kind of separator, and a name read from a file at a length that can
// be read: its start and end around a "…", cut between characters and for each name between separators.
TEST(Paths, MessagesShowOneKindOfSeparatorAndAReadableLength) {
    TempDir dir;
    dir.Write("App/FPGA/NAND.DRV", "x");
    const std::string root = dir.path().string();
    const std::string longName = "FPGA_" + std::string(100, 'x') + "_END.FPG";
    const std::string accented = std::string(38, 'a') + "\xC3\xA9\xC3\xA9" + std::string(60, 'b');  // two 2-byte characters
    struct Case {
        std::string shown, expected;
    } cases[] = {
        {ShownPath(root + "\\App\\fpga\\nand.drv"), root + "/App/FPGA/NAND.DRV"},
        {ShownPath(root + "\\App\\\\FPGA\\NAND.DRV"), root + "/App/FPGA/NAND.DRV"},
        {ShownName("sub\\dir/MAIN.FPG"), "sub/dir/MAIN.FPG"},
        {ShownName("MAIN.FPG"), "MAIN.FPG"},
        {ShownName(std::string(80, 'n')), std::string(80, 'n')},  // at the limit: whole
        {ShownName(longName), "FPGA_" + std::string(34, 'x') + "\u2026" + std::string(32, 'x') + "_END.FPG"},
        {ShownName("a\\" + longName + "/b"), "a/FPGA_" + std::string(34, 'x') + "\u2026" + std::string(32, 'x') + "_END.FPG/b"},
        {ShownName(accented), std::string(38, 'a') + "\xC3\xA9\u2026" + std::string(40, 'b')},
    };
    for (const Case& c : cases) EXPECT_EQ(c.shown, c.expected);
    EXPECT_EQ(ShownPath(root + "\\App\\FPGA\\" + longName).find('\\'), std::string::npos);
}
}  // namespace

// The program folder held as the current folder: its files are reached through it, not through its name.
// Renamed, with another folder put under the name, the paths built from the name still reach the held one;
// a message still names the files by the folder's name; a path outside the folder is left to its name.
class HeldAppDir : public ::testing::Test {
protected:
    void TearDown() override {
        HoldAppDir(false);
        SetAppDir(before);
        std::filesystem::current_path(cwd);
    }
    const std::filesystem::path before = GetAppDir(), cwd = std::filesystem::current_path();
};

TEST_F(HeldAppDir, PathsInsideTheFolderReachTheHeldOneAfterARename) {
    TempDir dir;
    dir.Write("app/INI/X.INI", "held");
    dir.Write("other/X.INI", "elsewhere");
    const std::string app = (dir / "app").string();
    SetAppDir(dir / "app");
    std::filesystem::current_path(dir / "app");
    HoldAppDir();
    std::filesystem::rename(dir / "app", dir / "app.old");
    dir.Write("app/INI/X.INI", "the new folder's");
    dir.Write("application/INI/X.INI", "a folder whose name only starts the same");

    EXPECT_EQ(TempDir::Read(HostPath(app + "\\ini\\x.ini")), "held");
    EXPECT_EQ(TempDir::Read(HostPath(app + "/INI/X.INI")), "held");
    EXPECT_EQ(TempDir::Read(OwnFolder() / "INI" / "X.INI"), "held");
    EXPECT_EQ(TempDir::Read(HostPath(app + "lication\\INI\\X.INI")), "a folder whose name only starts the same");
    EXPECT_EQ(TempDir::Read(HostPath((dir / "other").string() + "\\X.INI")), "elsewhere");
    EXPECT_EQ(ShownFile(HostPath(app + "\\INI\\X.INI")), app + "/INI/X.INI");
    EXPECT_EQ(ShownPath(app + "\\INI\\X.INI"), app + "/INI/X.INI");
    EXPECT_FALSE(OwnFolderGone());

    std::filesystem::remove_all(dir / "app.old");
    EXPECT_TRUE(OwnFolderGone());
    EXPECT_FALSE(HostFileExists(app + "\\INI\\X.INI")) << "the new folder's file is not the held folder's";
}
