// A running copy whose program folder is renamed and another one put under its name (as an update does)
// keeps to the folder it holds: it programs its own image, reads into its own temp folder and, when it is
// closed, clears and writes only its own files. A folder deleted under it is said so, and the step that
// needs it refuses. The program runs as a process of its own on an X server, clicked through xdotool.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/paths.h"
#include "tests/app/running_copy.h"
#include "tests/ui/private_desktop.h"

namespace {

using ::testing::IsEmpty;

// What a shell command prints, without its last line end.
std::string Output(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
        ::pclose(pipe);
    }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The main window's points, in its own coordinates: the Copy page lies at (8, 52), its step pictures at
// y 78 from x 10 on, 86 apart, each 74 x 52; the Exit caption on the title bar.
constexpr int kCopyX = 8, kCopyY = 52;
constexpr int StepX(int index) { return kCopyX + 10 + 86 * index + 37; }
constexpr int kStepY = kCopyY + 78 + 26;
constexpr int kProgram = 2, kRead = 4;
constexpr int kExitX = 601, kExitY = 41;

class MovedFolderTest : public StagedFolderTest {
protected:
    // The copy's main window on the X server, once it shows.
    std::string MainWindow() {
        return Output("timeout 60 xdotool search --sync --onlyvisible --name '^Tolvaren$' | head -n 1");
    }
    static void Click(const std::string& window, int x, int y) {
        const std::string command = "xdotool mousemove --window " + window + " " + std::to_string(x) + " " +
                                    std::to_string(y) + " click 1";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    // An image the copy holds as if loaded from a file: the first page's bytes tell it from a blank chip.
    static std::string Pattern() {
        std::string bytes(64 * 1024, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + 1) % 251);
        return bytes;
    }
    // A copy on the X server whose image is the pattern, as if loaded from a file; then its folder renamed
    // to `old` and a fresh one staged under its name.
    void StartAndReplaceFolder() {
        ASSERT_TRUE(desktop.Ready()) << "Xvfb and openbox are needed";
        copy = StartOwner({.onScreen = true});
        ASSERT_FALSE(HasFailure());
        WriteFile(image, Pattern());
        window = MainWindow();
        ASSERT_FALSE(window.empty()) << copy->Log();
        fresh = ReplaceFolder(old);
    }
    // Renames the program folder away and stages a fresh one under its name; the fresh one's contents.
    std::map<std::string, std::string> ReplaceFolder(const fs::path& movedTo) {
        fs::rename(folder, movedTo);
        fs::create_directories(folder);
        fs::copy(TOLVAREN_DATA_DIR, folder, fs::copy_options::recursive);
        fs::copy_file(fs::path(TOLVAREN_STAGE_DIR) / "tolvaren", folder / "tolvaren");
        fs::create_directory(folder / "temp");
        return Contents(folder);
    }

    PrivateDesktop desktop;
    fs::path old;  // where the copy's folder is renamed to
    std::unique_ptr<RunningCopy> copy;
    std::string window;                       // its main window
    std::map<std::string, std::string> fresh;  // the folder staged under the old name, as staged
    void SetUp() override {
        StagedFolderTest::SetUp();
        old = root / "app.old";
    }
};

TEST_F(MovedFolderTest, ARenamedFolderStaysTheCopysOwnAndTheNewOneIsLeftAsItWas) {
    ASSERT_NO_FATAL_FAILURE(StartAndReplaceFolder());
    const fs::path oldImage = old / "temp" / "temp0.bin";
    struct stat loaded {};
    ASSERT_EQ(::stat(oldImage.c_str(), &loaded), 0);

    Click(window, StepX(kProgram), kStepY);
    // Read replaces the image whole once the chip is read: a new file. A click while Program still runs
    // is refused, so Read is asked again until it has run.
    const auto readBack = [&] {
        struct stat now {};
        return (::stat(oldImage.c_str(), &now) == 0 && now.st_ino != loaded.st_ino) ||
               !fs::is_empty(folder / "temp");
    };
    ASSERT_TRUE(copy->RunsUntil([&] {
        if (readBack()) return true;
        Click(window, StepX(kRead), kStepY);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        return readBack();
    })) << copy->Log();
    EXPECT_THAT(Changed(fresh, Contents(folder)), IsEmpty()) << "the new folder was used as the copy's own";
    // The chip holds the copy's own image, not the blank a missing image reads as.
    EXPECT_EQ(ReadFile(oldImage).substr(0, 512), Pattern().substr(0, 512)) << copy->Log();

    Click(window, kExitX, kExitY);  // "Do you want to exit ?" is answered Yes on stderr
    EXPECT_EQ(copy->ExitCode(), 0) << copy->Log();
    EXPECT_THAT(Changed(fresh, Contents(folder)), IsEmpty());
    EXPECT_FALSE(fs::exists(oldImage)) << "the copy clears its own image at exit";
    EXPECT_NE(ReadFile(old / "History_1.ini").find("ProcessMode"), std::string::npos);
}

// A folder deleted under the copy (or moved to another disk, which copies and deletes it) leaves nothing
// the copy could call its own: Program refuses and says why; nothing of the folder now under the name is
// read or written.
TEST_F(MovedFolderTest, AFolderDeletedUnderTheCopyIsSaidAtEveryStepThatRefuses) {
    ASSERT_NO_FATAL_FAILURE(StartAndReplaceFolder());
    fs::remove_all(old);

    // Read is refused first and leaves the chip as the refusal found it; Program after it still says why.
    const auto said = [&] {
        const std::string log = copy->Log();
        std::size_t times = 0;
        for (auto at = log.find(kOwnFolderGoneText); at != std::string::npos; at = log.find(kOwnFolderGoneText, at + 1))
            ++times;
        return times;
    };
    Click(window, StepX(kRead), kStepY);
    ASSERT_TRUE(copy->RunsUntil([&] { return said() == 1; })) << copy->Log();
    Click(window, StepX(kProgram), kStepY);
    EXPECT_TRUE(copy->RunsUntil([&] { return said() == 2; })) << copy->Log();
    EXPECT_EQ(copy->Log().find("IFile is not existence"), std::string::npos) << copy->Log();
    EXPECT_THAT(Changed(fresh, Contents(folder)), IsEmpty());
}

}  // namespace
