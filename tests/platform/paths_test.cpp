#include "platform/paths.h"

#include <gtest/gtest.h>

#include "tests/platform/temp_dir.h"

namespace {
TEST(Paths, BackslashPathsFindComponentsWithoutRegardToCase) {
    TempDir dir;
    dir.Write("App/INI/HYNIX/HY27UA081G1M(FBGA).INI", "x");
    dir.Write("App/FPGA/NAND.DRV", "x");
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
}  // namespace
