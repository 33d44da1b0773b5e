#include "platform/file_owner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/unique_fd.h"
#include "tests/platform/temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;  // the folder's owner, with its group nogroup
constexpr uid_t kThirdUser = 65533;  // a user of no account here: a number is owner enough

// Run as root in a user's folder, only what root made there for itself goes to the folder's owner: a file
// of a third user's under one of the program's names stays that user's, and root's file that has another
// name too stays root's.
TEST(FileOwner, AsRootOnlyRootsOwnFileWithOneNameGoesToTheFolderOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root gives files to others";
    const struct {
        const char* what;
        uid_t owner;  // the file's owner and group before
        bool secondName;
        bool folder;
        bool given;
        uid_t after;
    } cases[] = {
        {"root's file", 0, false, false, true, kNobody},
        {"root's folder", 0, false, true, true, kNobody},
        {"root's file with a second name", 0, true, false, false, 0},
        {"a third user's file", kThirdUser, false, false, false, kThirdUser},
        {"the folder owner's file", kNobody, false, false, true, kNobody},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_EQ(::chown(dir.path().c_str(), kNobody, kNobody), 0);
        const fs::path made = dir / (c.folder ? "temp" : "0.bmp");
        if (c.folder) {
            fs::create_directory(made);
        } else {
            dir.Write("0.bmp", "a picture");
        }
        if (c.secondName) fs::create_hard_link(made, dir / "elsewhere.bmp");
        ASSERT_EQ(::chown(made.c_str(), c.owner, c.owner), 0);
        const UniqueFd fd(::open(made.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_GE(fd.get(), 0);

        EXPECT_EQ(GiveToFolderOwner(fd.get(), dir.path()), c.given);
        struct stat st {};
        ASSERT_EQ(::stat(made.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.after);
        EXPECT_EQ(st.st_gid, c.after);
    }
}

}  // namespace
