#include "platform/write_target.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/platform/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A write's name walked as the system would resolve it, the writer's own links included, with "..",
// relative link targets taken from the link's own folder and absolute ones from "/"; what is not there
// fails as a write to it would, and a chain of links that never ends, or is longer than the system
// follows, is refused.
TEST(WriteTarget, AWalkLandsWhereTheSystemResolvesTheName) {
    TempDir dir;
    dir.Write("real/inner/kept", "old");
    dir.Write("plain", "a file, not a folder");
    fs::create_symlink("real/inner", dir / "inner");          // a folder link, relative
    fs::create_symlink(dir / "real", dir / "absolute");       // a folder link, absolute
    fs::create_symlink("../inner/kept", dir / "real/up");     // relative to its own folder
    fs::create_symlink("up", dir / "real/chain");             // a link to a link
    fs::create_symlink("loop2", dir / "loop1");
    fs::create_symlink("loop1", dir / "loop2");
    fs::create_symlink("none/kept", dir / "dangling");        // its target's folder is missing
    // Chains of 40 and 41 links to one file: the system follows 40 links in a name and refuses the 41st.
    for (const int length : {40, 41}) {
        const auto link = [&](int n) { return std::to_string(length) + "-" + std::to_string(n); };
        for (int n = 1; n < length; ++n) fs::create_symlink(link(n + 1), dir / link(n));
        fs::create_symlink("real/inner/kept", dir / link(length));
    }
    struct stat st {};
    ASSERT_EQ(::stat((dir / "40-1").c_str(), &st), 0);
    ASSERT_EQ(::stat((dir / "41-1").c_str(), &st), -1);
    ASSERT_EQ(errno, ELOOP);
    const struct {
        const char* name;    // in the test's folder
        const char* folder;  // where it lands, in the test's folder; nullptr: nowhere
        const char* file;    // the name there
        bool exists;
        int error;           // errno when it fails on its own
        const char* refusal;
    } cases[] = {
        {"real/inner/kept", "real/inner", "kept", true, 0, nullptr},
        {"real/inner/new", "real/inner", "new", false, 0, nullptr},
        {"real/./inner/../inner//kept", "real/inner", "kept", true, 0, nullptr},
        // ".." leaves the folder a link led to, not the folder the link stands in.
        {"inner/../kept", "real", "kept", false, 0, nullptr},
        {"absolute/inner/kept", "real/inner", "kept", true, 0, nullptr},
        {"real/up", "real/inner", "kept", true, 0, nullptr},
        {"real/chain", "real/inner", "kept", true, 0, nullptr},
        {"none/new", nullptr, "", false, ENOENT, nullptr},
        {"plain/new", nullptr, "", false, ENOTDIR, nullptr},
        {"real/inner/", nullptr, "", false, EISDIR, nullptr},
        {"real/..", nullptr, "", false, EISDIR, nullptr},
        {"dangling", nullptr, "", false, 0, "dangling : its target @none/kept does not exist !"},
        {"loop1", nullptr, "", false, 0, " : it leads through too many links !"},
        {"40-1", "real/inner", "kept", true, 0, nullptr},
        {"41-1", nullptr, "", false, 0, "41-41 : it leads through too many links !"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WriteTarget target = WriteTargetOf(dir.path().string() + "/" + c.name);
        ASSERT_EQ(target.Found(), c.folder != nullptr) << target.refusal;
        if (c.folder) {
            struct stat found {}, expected {};
            ASSERT_EQ(::fstat(target.folder.get(), &found), 0);
            ASSERT_EQ(::stat((dir / c.folder).c_str(), &expected), 0);
            EXPECT_EQ(found.st_ino, expected.st_ino);
            EXPECT_EQ(target.name, c.file);
            EXPECT_EQ(target.file.get() >= 0, c.exists);
            continue;
        }
        EXPECT_EQ(target.error, c.error);
        if (!c.refusal) {
            EXPECT_EQ(target.refusal, "");
            continue;
        }
        std::string refusal = c.refusal;
        if (const auto at = refusal.find('@'); at != std::string::npos) refusal.replace(at, 1, dir.path().string() + "/");
        EXPECT_EQ(target.refusal.rfind("Cannot write through the symbolic link " + dir.path().string() + "/", 0), 0u)
            << target.refusal;
        EXPECT_NE(target.refusal.find(refusal), std::string::npos) << target.refusal;
    }
    EXPECT_EQ(WriteTargetOf("").error, ENOENT);
}

}  // namespace
