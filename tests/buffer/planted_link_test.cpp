// Links planted in a folder that others can write (a shared folder the operator saves into, a program
// folder): Save and a settings write go through the running user's own link, and never through another
// user's, nor to a target that does not exist. Those are refused with a message naming the link, and
// nothing is created or replaced where they point. Run as root and as a user of their own.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "buffer/save_file.h"
#include "platform/message_box.h"
#include "platform/profile.h"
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

// body run as `user` in a process of its own; what it wrote and said comes back through a pipe.
Outcome AsUser(uid_t user, const std::function<Outcome()>& body) {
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
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) reply.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        reply.empty()) {
        ADD_FAILURE() << "the writer failed: " << status;
        return {};
    }
    return {reply[0] == '1', reply.substr(1)};
}

TEST(PlantedLink, AWriteFollowsOnlyTheWritersOwnLinkToAFileThatExists) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can plant a link of another user";
    const struct Writer {
        const char* who;
        uid_t user;
        uid_t other;  // another user, who plants links
    } writers[] = {{"root", 0, kNobody}, {"a user", kNobody, kStranger}};
    const struct Kind {
        const char* what;
        bool othersLink;
        bool targetExists;
        bool written;
        const char* says;
    } kinds[] = {
        {"another user's link to an existing file", true, true, false, "it belongs to another user"},
        {"another user's link to a missing file", true, false, false, "it belongs to another user"},
        {"the writer's own link to an existing file", false, true, true, ""},
        {"the writer's own link to a missing file", false, false, false, "does not exist"},
    };
    const struct Target {
        const char* what;
        std::function<Outcome(const ChunkSeries&, const fs::path&)> write;
    } targets[] = {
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
    for (const Writer& w : writers) {
        for (const Kind& k : kinds) {
            for (const Target& t : targets) {
                SCOPED_TRACE(std::string(w.who) + " saves, " + t.what + ", " + k.what);
                TempDir dir;
                fs::permissions(dir.Path(), fs::perms::all);
                ChunkSeries image(dir / "temp", kImagePrefix, {0x10000, 16, 64});
                ASSERT_TRUE(image.Write(0, std::vector<uint8_t>(0x20, 0x5A)));
                fs::permissions(dir / "temp", fs::perms::all);
                // The writer's own files (a crontab for root, a shell profile for a user) and a folder
                // others may write, where the link stands under the name the writer chose.
                const fs::path own = dir / "own";
                fs::create_directory(own);
                const fs::path victim = own / "profile";
                if (k.targetExists) WriteText(victim, "the writer's own file\n");
                const fs::path shared = dir / "shared";
                fs::create_directory(shared);
                fs::permissions(shared, fs::perms::all);
                const fs::path link = shared / "dump.hex";
                fs::create_symlink(victim, link);
                for (const fs::path& p : {own, victim}) {
                    if (fs::exists(p)) {
                        ASSERT_EQ(::chown(p.c_str(), w.user, w.user), 0);
                    }
                }
                const uid_t planter = k.othersLink ? w.other : w.user;
                ASSERT_EQ(::lchown(link.c_str(), planter, planter), 0);

                const Outcome outcome = AsUser(w.user, [&] { return t.write(image, link); });

                EXPECT_EQ(outcome.written, k.written);
                EXPECT_TRUE(fs::is_symlink(link));
                if (k.written) {
                    EXPECT_NE(Text(victim), "the writer's own file\n");
                    EXPECT_EQ(outcome.said, "");
                    continue;
                }
                EXPECT_EQ(outcome.said.rfind("Cannot write through the symbolic link " + link.string() + " : ", 0), 0u)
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

}  // namespace
