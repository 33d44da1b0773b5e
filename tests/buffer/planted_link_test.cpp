// Links planted in a folder that others can write (a shared folder the operator saves into, a program
// folder): Save and a settings write go through the running user's own links and root's, in any part of
// the name, and never through another user's, nor to a target that does not exist. Those are refused with
// a message naming the link, and nothing is created or replaced where they point. Run as root and as a
// user of their own.
#include <gtest/gtest.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "buffer/save_file.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "platform/write_target.h"
#include "tool_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;   // and its group, nogroup
constexpr uid_t kStranger = 65533;  // a third user, who owns nothing here but the links it planted

std::string Text(const fs::path& file) {
    const std::vector<uint8_t> bytes = ReadAll(file);
    return {bytes.begin(), bytes.end()};
}

struct Outcome {
    bool written = false;
    std::string said;  // the message: Save's result, or the box a settings write put up
};

// body run as `user` in a process of its own; what it wrote and said comes back through a pipe. A body
// still at work long after any write would have ended is stopped and fails the test (a write that waits
// on for ever).
Outcome AsUser(uid_t user, const std::function<Outcome()>& body) {
    constexpr int kHangGuardMs = 60'000;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        if (user != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)) ::_exit(2);
        const Outcome outcome = body();
        const std::string reply = (outcome.written ? "1" : "0") + outcome.said;
        const bool sent = ::write(pipeFds[1], reply.data(), reply.size()) == static_cast<ssize_t>(reply.size());
        ::_exit(sent ? 0 : 3);
    }
    ::close(pipeFds[1]);
    std::string reply;
    char buffer[512];
    pollfd answer{pipeFds[0], POLLIN, 0};
    bool hung = false;
    while (child > 0) {
        const int ready = ::poll(&answer, 1, kHangGuardMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            hung = true;
            ::kill(child, SIGKILL);
            break;
        }
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        reply.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || hung || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0 || reply.empty()) {
        ADD_FAILURE() << (hung ? "the writer waited on and was stopped" : "the writer failed: " + std::to_string(status));
        return {};
    }
    return {reply[0] == '1', reply.substr(1)};
}

// What the writer writes to: Save (an Intel HEX output) or a settings file.
struct Target {
    const char* what;
    std::function<Outcome(const ChunkSeries&, const fs::path&)> write;
};
const Target kTargets[] = {
    {"Save",
     [](const ChunkSeries& image, const fs::path& name) {
         const IoResult r = SaveImage(image, SaveFormat::IntelHex, name.string(), {0, 0x1F});
         return Outcome{static_cast<bool>(r), r.message};
     }},
    {"settings",
     [](const ChunkSeries&, const fs::path& name) {
         RecordingMessages boxes;
         SetMessageService(&boxes);
         const bool written = WriteProfileString(name, "SelectDlg", "OK", "1");
         SetMessageService(nullptr);
         return Outcome{written, boxes.shown.empty() ? "" : boxes.shown.front().text};
     }},
};

// Whose link: the writer's own, another user's, or root's (the system's own).
enum class Owner { Writer, Other, Root };

struct PlantedLinkAt {
    const char* name;    // in the test's folder
    const char* target;  // as the link says it; a leading "@" stands for the test's folder
    Owner owner;
};

TEST(PlantedLink, AWriteFollowsOnlyTheWritersOwnOrRootsLinksToAFileThatExists) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can plant a link of another user";
    const struct Writer {
        const char* who;
        uid_t user;
        uid_t other;  // another user, who plants links
    } writers[] = {{"root", 0, kNobody}, {"a user", kNobody, kStranger}};
    // The writer's own file is own/profile; shared is a folder everyone may write.
    const struct Kind {
        const char* what;
        std::vector<PlantedLinkAt> links;
        const char* name;  // written to
        bool targetExists;
        const char* refused;  // the link the refusal names; nullptr: own/profile is written
        const char* says;
    } kinds[] = {
        {"another user's link to an existing file", {{"shared/dump.hex", "@/own/profile", Owner::Other}},
         "shared/dump.hex", true, "shared/dump.hex", "it belongs to another user"},
        {"another user's link to a missing file", {{"shared/dump.hex", "@/own/profile", Owner::Other}},
         "shared/dump.hex", false, "shared/dump.hex", "it belongs to another user"},
        {"the writer's own link to an existing file", {{"shared/dump.hex", "@/own/profile", Owner::Writer}},
         "shared/dump.hex", true, nullptr, ""},
        {"the writer's own link to a missing file", {{"shared/dump.hex", "@/own/profile", Owner::Writer}},
         "shared/dump.hex", false, "shared/dump.hex", "does not exist"},
        // A link in a folder part leads the write as far as a last one.
        {"another user's folder link inside the name", {{"shared/d", "../own", Owner::Other}}, "shared/d/profile",
         true, "shared/d", "it belongs to another user"},
        {"another user's folder link to where a new file would be made", {{"shared/d", "../own", Owner::Other}},
         "shared/d/profile", false, "shared/d", "it belongs to another user"},
        {"the writer's own folder link inside the name", {{"shared/d", "../own", Owner::Writer}}, "shared/d/profile",
         true, nullptr, ""},
        // Only the last link must lead to a file that exists: a new file in a folder the name leads to is made.
        {"the writer's own folder link to where a new file is made", {{"shared/d", "../own", Owner::Writer}},
         "shared/d/profile", false, nullptr, ""},
        {"the writer's own link whose target passes through another user's folder link",
         {{"shared/dump.hex", "d/profile", Owner::Writer}, {"shared/d", "@/own", Owner::Other}}, "shared/dump.hex",
         true, "shared/d", "it belongs to another user"},
        {"the writer's own link to another user's link",
         {{"shared/dump.hex", "other.hex", Owner::Writer}, {"shared/other.hex", "../own/profile", Owner::Other}},
         "shared/dump.hex", true, "shared/other.hex", "it belongs to another user"},
        // Root's links are the system's own (/var/run, a /home that is a link): a user's run follows them.
        {"root's folder link inside the name", {{"shared/d", "../own", Owner::Root}}, "shared/d/profile", true,
         nullptr, ""},
    };
    for (const Writer& w : writers) {
        for (const Kind& k : kinds) {
            for (const Target& t : kTargets) {
                SCOPED_TRACE(std::string(w.who) + " writes, " + t.what + ", " + k.what);
                TempDir dir;
                fs::permissions(dir.Path(), fs::perms::all);
                ChunkSeries image(dir / "temp", kImagePrefix, {0x10000, 16, 64});
                ASSERT_TRUE(image.Write(0, std::vector<uint8_t>(0x20, 0x5A)));
                fs::permissions(dir / "temp", fs::perms::all);
                // The writer's own files (a crontab for root, a shell profile for a user) and a folder
                // others may write, where the links stand.
                const fs::path own = dir / "own";
                fs::create_directory(own);
                ASSERT_EQ(::chown(own.c_str(), w.user, w.user), 0);
                const fs::path victim = own / "profile";
                if (k.targetExists) {
                    WriteText(victim, "the writer's own file\n");
                    ASSERT_EQ(::chown(victim.c_str(), w.user, w.user), 0);
                }
                const fs::path shared = dir / "shared";
                fs::create_directory(shared);
                fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
                std::set<std::string> planted;
                for (const PlantedLinkAt& l : k.links) {
                    const std::string target = l.target[0] == '@' ? dir.Path().string() + (l.target + 1) : l.target;
                    fs::create_symlink(target, dir / l.name);
                    const uid_t owner = l.owner == Owner::Writer ? w.user : l.owner == Owner::Other ? w.other : 0;
                    ASSERT_EQ(::lchown((dir / l.name).c_str(), owner, owner), 0);
                    planted.insert(fs::path(l.name).filename().string());
                }

                const Outcome outcome = AsUser(w.user, [&] { return t.write(image, dir / k.name); });

                EXPECT_EQ(outcome.written, !k.refused);
                std::set<std::string> inShared;
                for (const auto& entry : fs::directory_iterator(shared)) {
                    EXPECT_TRUE(entry.is_symlink()) << entry.path() << " is no longer a link";
                    inShared.insert(entry.path().filename().string());
                }
                EXPECT_EQ(inShared, planted) << "nothing is made in the shared folder";
                if (!k.refused) {
                    EXPECT_EQ(outcome.said, "");
                    EXPECT_NE(Text(victim), "the writer's own file\n");
                    EXPECT_NE(Text(victim), "");
                    continue;
                }
                EXPECT_EQ(outcome.said.rfind("Cannot write through the symbolic link " + (dir / k.refused).string() + " : ", 0),
                          0u)
                    << outcome.said;
                EXPECT_NE(outcome.said.find(k.says), std::string::npos) << outcome.said;
                if (k.targetExists) {
                    EXPECT_EQ(Text(victim), "the writer's own file\n");
                } else {
                    EXPECT_FALSE(fs::exists(victim));
                }
                EXPECT_EQ(std::distance(fs::directory_iterator(own), fs::directory_iterator{}), k.targetExists ? 1 : 0)
                    << "nothing is made beside the target";
            }
        }
    }
}

// What another user does between the check of a name and the write: a part of the name (their file, or
// their folder on the way to it) moved aside and a link of theirs put in its place, or a third user's
// file renamed there.
struct Swap {
    const char* what;
    const char* part;  // in the test's folder
    const char* to;    // where the link leads, or the file renamed in, in the test's folder
    enum { Program, Nothing, Folder, StrangersProgram } toKind;
    const char* savedAt;     // the file that then holds what Save wrote
    const char* settingsAt;  // the same for a settings write; nullptr: refused
    std::set<std::string> inShared;  // everything in the shared folder after the write
};
const Swap* swapping = nullptr;
fs::path swapFolder;

void SwapAfterTheCheck(const fs::path&) {
    const fs::path part = swapFolder / swapping->part, to = swapFolder / swapping->to;
    fs::path aside = part;
    aside += ".moved";
    bool swapped = ::rename(part.c_str(), aside.c_str()) == 0;
    if (swapping->toKind == Swap::StrangersProgram)
        swapped = swapped && ::rename(to.c_str(), part.c_str()) == 0;
    else
        swapped = swapped && ::symlink(to.c_str(), part.c_str()) == 0 && ::lchown(part.c_str(), kNobody, kNobody) == 0;
    if (!swapped) ADD_FAILURE() << "the swap failed";
}

// Another user keeps swapping their file in a shared folder, or their folder on the way to it, for a link
// (to a set-user-ID program of root's, to nothing, to a folder of root's) or for a third user's
// set-user-ID program while root writes that file: swapped after the check, the name lends the write
// nothing. Save writes into the folder it checked and gives the new file the owner, group and mode of the
// file it checked, replacing what was put under the name, never following it; a settings write, which
// reads and locks the file it checked, finds a link or another file under its name and is refused at
// once. Where the links lead stays as it was, and so does a program the settings write refused.
TEST(PlantedLink, ANameSwappedForALinkAfterTheCheckLendsTheWriteNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can write a file that another user owns";
    const Swap swaps[] = {
        {"their file for a link to a set-user-ID program", "shared/d/theirs", "program", Swap::Program,
         "shared/d/theirs", nullptr, {"d", "d/theirs", "d/theirs.moved"}},
        {"their file for a link to a file not there", "shared/d/theirs", "program", Swap::Nothing, "shared/d/theirs",
         nullptr, {"d", "d/theirs", "d/theirs.moved"}},
        {"their folder for a link to root's folder", "shared/d", "etc", Swap::Folder, "shared/d.moved/theirs",
         "shared/d.moved/theirs", {"d", "d.moved", "d.moved/theirs"}},
        {"their file for a third user's set-user-ID program", "shared/d/theirs", "program", Swap::StrangersProgram,
         "shared/d/theirs", nullptr, {"d", "d/theirs", "d/theirs.moved"}},
    };
    const std::string program = "#!/bin/sh\necho the program\n";
    for (const Swap& s : swaps) {
        for (const Target& t : kTargets) {
            SCOPED_TRACE(std::string(t.what) + ", " + s.what);
            TempDir dir;
            ChunkSeries image(dir / "temp", kImagePrefix, {0x10000, 16, 64});
            ASSERT_TRUE(image.Write(0, std::vector<uint8_t>(0x20, 0x5A)));
            if (s.toKind == Swap::Program || s.toKind == Swap::StrangersProgram) {
                WriteText(dir / s.to, program);
                const uid_t owner = s.toKind == Swap::Program ? 0 : kStranger;
                ASSERT_EQ(::chown((dir / s.to).c_str(), owner, owner), 0);
                ASSERT_EQ(::chmod((dir / s.to).c_str(), 04755), 0);
            }
            if (s.toKind == Swap::Folder) fs::create_directory(dir / s.to);
            const fs::path shared = dir / "shared";
            fs::create_directories(shared / "d");
            fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
            ASSERT_EQ(::chown((shared / "d").c_str(), kNobody, kNobody), 0);
            const fs::path file = shared / "d" / "theirs";
            const std::string before = "[SelectDlg]\r\nOK=0\r\n";
            WriteText(file, before);
            ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
            ASSERT_EQ(::chmod(file.c_str(), 0640), 0);

            swapping = &s;
            swapFolder = dir.Path();
            AfterWriteTargetChecked() = SwapAfterTheCheck;
            const Outcome outcome = AsUser(0, [&] { return t.write(image, file); });
            AfterWriteTargetChecked() = nullptr;

            const bool saving = std::string(t.what) == "Save";
            const char* const landed = saving ? s.savedAt : s.settingsAt;
            EXPECT_EQ(outcome.written, landed != nullptr) << outcome.said;
            struct stat st {};
            if (landed) {
                ASSERT_EQ(::lstat((dir / landed).c_str(), &st), 0);
                EXPECT_TRUE(S_ISREG(st.st_mode));
                EXPECT_EQ(st.st_uid, kNobody);
                EXPECT_EQ(st.st_gid, kNobody);
                EXPECT_EQ(st.st_mode & 07777, 0640u);
                EXPECT_EQ(Text(dir / landed).rfind(saving ? ":20000000" : "[SelectDlg]\r\nOK=1", 0), 0u) << Text(dir / landed);
            }
            if ((!landed || dir / landed != file) && s.toKind != Swap::StrangersProgram) {
                EXPECT_TRUE(fs::is_symlink(dir / s.part)) << "the link is left as it was";
            }
            switch (s.toKind) {
            case Swap::Program:
                ASSERT_EQ(::lstat((dir / s.to).c_str(), &st), 0);
                EXPECT_EQ(st.st_uid, 0u);
                EXPECT_EQ(st.st_mode & 07777, 04755u);
                EXPECT_EQ(Text(dir / s.to), program);
                break;
            case Swap::Nothing: EXPECT_FALSE(fs::exists(dir / s.to)); break;
            case Swap::Folder: EXPECT_TRUE(fs::is_empty(dir / s.to)); break;
            case Swap::StrangersProgram:
                // Replaced by Save, as anything under the name is; the refused write leaves it as it came.
                if (landed) break;
                ASSERT_EQ(::lstat((dir / s.part).c_str(), &st), 0);
                EXPECT_EQ(st.st_uid, kStranger);
                EXPECT_EQ(st.st_mode & 07777, 04755u);
                EXPECT_EQ(Text(dir / s.part), program);
                break;
            }
            std::set<std::string> inShared;
            for (const auto& entry : fs::recursive_directory_iterator(shared))
                inShared.insert(entry.path().lexically_relative(shared).string());
            EXPECT_EQ(inShared, s.inShared) << "nothing is left beside it";
        }
    }
}

}  // namespace
