#include "platform/paths.h"

#include <gtest/gtest.h>

#include "tests/platform/temp_dir.h"

namespace {
TEST(Paths, BackslashPathsFindComponentsWithoutRegardToCase) {
    TempDir dir;
    dir.Write("App/INI/HYNIX/HY27UA081G1M(FBGA).INI", "x");
    dir.Write("App/FPGA/NAND.DRV", "x");
    dir.Write("App/INI/\xB0O-C/CHIP.INI", "x");  // 記-C: its second byte is no letter
    // 功 (A5 5C) and 許 (B3 5C) end in the byte of a backslash. A folder named by the first byte alone is
    // there to be found by a split between the two bytes.
    dir.Write("App/INI/BIGFIVE/\xA5\x5C-C.INI", "x");
    dir.Write("App/INI/BIGFIVE/\xA5/-C.INI", "x");
    dir.Write("App/INI/\xB3\x5C/X.INI", "x");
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
        {"\\App\\INI\\BIGFIVE\\\xA5\x5C-C.INI", "/App/INI/BIGFIVE/\xA5\x5C-C.INI"},
        {"\\app\\ini\\bigfive\\\xA5\x5C-c.ini", "/App/INI/BIGFIVE/\xA5\x5C-C.INI"},
        {"\\App\\INI\\\xB3\x5C\\X.INI", "/App/INI/\xB3\x5C/X.INI"},
        {"\\App\\INI\\\xB3\x5C", "/App/INI/\xB3\x5C"},  // no trailing separator to drop
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(HostPath(root + c.written).lexically_normal(),
                  std::filesystem::path(root + c.expected).lexically_normal());
    }
    EXPECT_TRUE(HostFileExists(root + "\\APP\\fpga\\Nand.Drv"));
    EXPECT_TRUE(HostFileExists(root + "\\App\\INI\\\xB3\x5C\\X.INI"));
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

const std::string kGong = "\xA5\x5C", kZhong = "\xA4\xA4", kYi = "\xA4\x40";  // 功, 中, 一

std::string Times(std::size_t count, const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += text;
    return out;
}

// A message names a file with one kind of separator, and a name read from a file at a length that can
// be read: its start and end around a "…", cut between characters and for each name between separators.
// A Big5 name counted as UTF-8 would be cut at its backslash bytes (功), never be shortened (中, whose
// bytes are all UTF-8 continuation bytes), or be cut between the two bytes of a character (一, A4 40).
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
        // A name written in Big5 counts and is cut by its characters of two bytes.
        {ShownName(Times(80, kGong)), Times(80, kGong)},  // at the limit: whole
        {ShownName(Times(81, kGong)), Times(39, kGong) + "\u2026" + Times(40, kGong)},
        {ShownName(Times(100, kZhong)), Times(39, kZhong) + "\u2026" + Times(40, kZhong)},  // 200 bytes
        {ShownName(Times(90, kYi)), Times(39, kYi) + "\u2026" + Times(40, kYi)},
        {ShownName("BIGFIVE\\" + Times(81, kGong) + "\\x"), "BIGFIVE/" + Times(39, kGong) + "\u2026" + Times(40, kGong) + "/x"},
        {ShownPath(root + "\\App\\" + Times(81, kGong)), root + "/App/" + Times(39, kGong) + "\u2026" + Times(40, kGong)},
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

// The program folder's own name is the host's, UTF-8: one that ends in 中 (E4 B8 AD) read as Big5 would
// pair its last byte with the backslash after it and lose that separator, and would count its 65
// characters as more than 80. Only the names after it are library text.
TEST_F(HeldAppDir, OnlyTheNamesAfterTheProgramFoldersNameReadAsBig5) {
    TempDir dir;
    const std::string folder = "prog" + Times(61, "\xE4\xB8\xAD");
    dir.Write(folder + "/INI/BIGFIVE/\xA5\x5C-C.INI", "chip");
    SetAppDir(dir / folder);
    const std::string app = AppDirText();
    const std::filesystem::path file = dir / folder / "INI/BIGFIVE/\xA5\x5C-C.INI";
    EXPECT_EQ(HostPath(app + "\\ini\\bigfive\\\xA5\x5C-c.ini"), file);
    EXPECT_TRUE(HostFileExists(app + "\\INI\\BIGFIVE\\\xA5\x5C-C.INI"));
    EXPECT_EQ(ShownPath(app + "\\INI\\BIGFIVE\\\xA5\x5C-C.INI"), file.string()) << "65 characters are shown whole";
    std::filesystem::current_path(dir / folder);
    HoldAppDir();
    EXPECT_EQ(TempDir::Read(HostPath(app + "\\INI\\BIGFIVE\\\xA5\x5C-C.INI")), "chip");
}
