// The one way files are opened: only a regular file is ever opened; whatever else stands under the name
// is refused by its name, before any open, and says what it is.
#include "platform/regular_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "watched_node.h"
#include "temp_dir.h"

namespace {
using Failure = RegularFileOpen::Failure;

// The three open modes every test walks through; each row of the table below gives one expected
// Failure per entry here, so a new mode needs a new column there.
constexpr FileOpenMode kModes[] = {FileOpenMode::Read, FileOpenMode::ReadOwn, FileOpenMode::Update};

// Gives SCOPED_TRACE a readable mode name; the switch has no default, so the "?" after it covers
// any value outside the three enumerators.
const char* ModeName(FileOpenMode mode) {
    switch (mode) {
    case FileOpenMode::Read: return "Read";
    case FileOpenMode::ReadOwn: return "ReadOwn";
    case FileOpenMode::Update: return "Update";
    }
    return "?";
}

// A FIFO or device is refused in every mode without being opened, whether it stands under the name
// itself or, for a mode that follows links, at the end of a link.
TEST(RegularFile, ADeviceOrFifoIsRefusedWithoutBeingOpened) {
    for (const SpecialKind kind : kSpecialKinds) {
        for (const FileOpenMode mode : kModes) {
            for (const bool throughLink : {false, true}) {
                // Every TempDir in this test gets the same folder, named by the test, emptied when
                // made and removed at the end of the iteration, so each combination starts with no
                // "node" or "link" left over.
                TempDir dir;
                SpecialFile special(kind, dir / "node");
                if (!special.Made()) continue;  // a device needs root
                SCOPED_TRACE(std::string(special.What()) + ", " + ModeName(mode) + (throughLink ? ", through a link" : ""));
                const auto name = throughLink ? dir / "link" : special.Path();
                if (throughLink) std::filesystem::create_symlink(special.Path(), name);
                const RegularFileOpen opened = OpenRegularFile(name, mode);
                EXPECT_EQ(opened.fd, -1);
                // Read follows the link to the node and so reports NotRegular; ReadOwn and Update
                // refuse the link itself, so a FIFO opened as ReadOwn through a link expects
                // Failure::Link and its kind is not checked.
                const bool asLink = throughLink && mode != FileOpenMode::Read;
                EXPECT_EQ(opened.failure, asLink ? Failure::Link : Failure::NotRegular);
                if (!asLink) {
                    // Masking with S_IFMT keeps only the file-type bits of what was found, so a
                    // FIFO must give S_IFIFO and the device, a character device, S_IFCHR.
                    EXPECT_EQ(opened.kind & S_IFMT, kind == SpecialKind::Fifo ? S_IFIFO : S_IFCHR);
                }
                // Read from the inotify watch, so an open is caught even if the code closed the
                // file at once.
                EXPECT_FALSE(special.Opened());
            }
        }
    }
}

TEST(RegularFile, EachModeTakesWhatItMayAndSaysWhyNot) {
    struct Case {
        const char* what;
        void (*make)(const TempDir& dir);  // puts something at dir / "name"
        Failure read, readOwn, update;
    } cases[] = {
        {"a regular file", [](const TempDir& dir) { dir.Write("name", "bytes"); }, Failure::None, Failure::None,
         Failure::None},
        {"nothing", [](const TempDir&) {}, Failure::Missing, Failure::Missing, Failure::None},
        {"a folder", [](const TempDir& dir) { std::filesystem::create_directory(dir / "name"); }, Failure::NotRegular,
         Failure::NotRegular, Failure::NotRegular},
        {"a link to a file",
         [](const TempDir& dir) { std::filesystem::create_symlink(dir.Write("target", "bytes"), dir / "name"); },
         Failure::None, Failure::Link, Failure::Link},
        // Nothing is created at the end of a link, even for an update.
        {"a link to nothing", [](const TempDir& dir) { std::filesystem::create_symlink(dir / "none", dir / "name"); },
         Failure::Missing, Failure::Link, Failure::Link},
        {"a file in a missing folder", [](const TempDir&) {}, Failure::Missing, Failure::Missing, Failure::Missing},
    };
    for (const Case& c : cases) {
        for (const FileOpenMode mode : kModes) {
            SCOPED_TRACE(std::string(c.what) + ", " + ModeName(mode));
            TempDir dir;
            c.make(dir);
            // This row's make does nothing, like "nothing"; only its name sets it apart, and that
            // name lies inside a folder that does not exist, so even Update cannot create it.
            const bool inMissingFolder = std::string(c.what) == "a file in a missing folder";
            const auto name = inMissingFolder ? dir / "none" / "name" : dir / "name";
            const RegularFileOpen opened = OpenRegularFile(name, mode);
            // Saved straight after the call, before any expectation can change errno.
            const int error = errno;
            const Failure want = mode == FileOpenMode::Read ? c.read : mode == FileOpenMode::ReadOwn ? c.readOwn : c.update;
            EXPECT_EQ(opened.failure, want);
            // A descriptor comes back exactly when there is no failure.
            EXPECT_EQ(opened.fd >= 0, want == Failure::None);
            if (want == Failure::Missing) {
                EXPECT_EQ(error, ENOENT) << "a missing file is told by errno";
            }
            if (opened.fd < 0) continue;
            struct stat st {};
            EXPECT_EQ(::fstat(opened.fd, &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            // A one-byte write succeeds only in Update; the two read modes must have opened the
            // file without write access.
            EXPECT_EQ(::write(opened.fd, "x", 1) == 1, mode == FileOpenMode::Update) << "written only to update";
            ::close(opened.fd);
            // For "nothing" in Update mode the open has created the file; in every other row that
            // opens, a regular file was already there or at the end of the link.
            EXPECT_TRUE(std::filesystem::is_regular_file(name)) << "a missing file is created to update";
        }
    }
}

TEST(RegularFile, ReadsStopAtTheLimitOrTheEnd) {
    TempDir dir;
    // 100000 'a' followed by "end" makes 100003 bytes.
    const auto file = dir.Write("file", std::string(100000, 'a') + "end");
    EXPECT_EQ(ReadRegularFile(file, FileOpenMode::Read), std::string(100000, 'a') + "end");
    // A limit of 100001 keeps the 100000 'a' and just the "e".
    EXPECT_EQ(ReadRegularFile(file, FileOpenMode::Read, 100001), std::string(100000, 'a') + "e");
    EXPECT_EQ(ReadRegularFile(dir / "none", FileOpenMode::Read), std::nullopt);
    // A folder gives nullopt as a missing file does.
    EXPECT_EQ(ReadRegularFile(dir.path(), FileOpenMode::Read), std::nullopt);
}

}  // namespace
