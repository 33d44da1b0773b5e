// The .cue picture restore and the splash window's picture and timer.
#include "ui/logo_form.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/message_box.h"
#include "platform/profile.h"
#include "tests/platform/watched_node.h"
#include "ui/skin_pictures.h"

namespace fs = std::filesystem;

namespace {

// Reads the file's bytes unchanged, using binary mode so no line-ending translation happens.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates or truncates the file and writes the bytes in binary mode; the write's success is not
// checked here.
void WriteAll(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// Each test works in its own temporary folder, made fresh in SetUp and removed in TearDown;
// `messages` collects the boxes the code under test shows, so they can be checked instead of
// shown.
class LogoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the folder name keeps concurrent test processes apart, and remove_all
        // clears what a crashed run with the same id left.
        dir = fs::temp_directory_path() / ("tolvaren_logo_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // A picture of one colour stored as Temp1.cue.
    void WriteSplashCue(QColor colour) {
        // 447×319 is the size the splash window is expected to have in
        // SplashTakesItsPictureAndTimeFromTheFolder.
        QImage image(447, 319, QImage::Format_RGB888);
        image.fill(colour);
        const QString bmp = QString::fromStdString((dir / "plain.bmp").string());
        ASSERT_TRUE(image.save(bmp, "BMP"));
        const std::string bytes = ReadAll(dir / "plain.bmp");
        // Rotates the saved BMP so its first 54 bytes go to the end, the .cue layout that
        // RestoreCueBitmap undoes; RestoreMovesTheTrailingHeaderToTheFront checks that undo.
        WriteAll(dir / "Temp1.cue", bytes.substr(54) + bytes.substr(0, 54));
        fs::remove(dir / "plain.bmp");
    }
    fs::path dir;
    ScopedMessages messages;
};

TEST_F(LogoTest, RestoreMovesTheTrailingHeaderToTheFront) {
    std::string cue(5000, '\0');
    // A byte pattern that wraps every 256 values, so a wrong rotation amount shows up as a
    // mismatch.
    for (std::size_t i = 0; i < cue.size(); ++i) cue[i] = static_cast<char>(i * 7 + 3);
    WriteAll(dir / "Temp0.cue", cue);
    ASSERT_TRUE(RestoreCueBitmap(dir, "Temp0.cue", "0.bmp"));
    const std::string bmp = ReadAll(dir / "0.bmp");
    ASSERT_EQ(bmp.size(), 5000u);
    // With 5000 bytes, the trailing 54-byte header starts at 5000 − 54 = 4946.
    EXPECT_EQ(bmp.substr(0, 54), cue.substr(4946));
    EXPECT_EQ(bmp.substr(54) + bmp.substr(0, 54), cue) << "moving the header back gives the .cue file";
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(LogoTest, RestoreFailuresAreShownAndWriteNothing) {
    struct Case {
        const char* what;
        std::string cue;  // empty: no .cue file
        bool blockOutput;
        const char* message;
        bool fifo = false;  // a FIFO in the .cue file's place, which must be refused, never waited on
    } cases[] = {
        {"missing .cue", "", false, "Can't Open File"},
        {"shorter than its header", std::string(53, 'x'), false, "Can't open file_buffer !!"},
        {"output cannot be written", std::string(60, 'x'), true, "Can't Write File"},
        {".cue that is a FIFO", "", false, "Can't Open File", true},
    };
    for (const Case& c : cases) {
        // remove_all rather than remove, because the previous case may have left a directory under
        // this name.
        fs::remove_all(dir / "0.bmp");
        fs::remove(dir / "Temp0.cue");
        if (!c.cue.empty()) WriteAll(dir / "Temp0.cue", c.cue);
        if (c.fifo) {
            // In the FIFO case `cue` is empty, so no regular file was written first and mkfifo
            // finds the name free.
            ASSERT_EQ(::mkfifo((dir / "Temp0.cue").c_str(), 0600), 0);
        }
        // A directory under the output's name makes opening it for writing fail.
        if (c.blockOutput) fs::create_directories(dir / "0.bmp");  // a folder where the file should go
        messages.shown.clear();
        EXPECT_FALSE(RestoreCueBitmap(dir, "Temp0.cue", "0.bmp")) << c.what;
        ASSERT_EQ(messages.shown.size(), 1u) << c.what;
        EXPECT_EQ(messages.shown[0].text, c.message) << c.what;
        // is_regular_file is false both when nothing was made and when the blocking directory is
        // still there.
        EXPECT_FALSE(fs::is_regular_file(dir / "0.bmp")) << c.what;
    }
}

// The restored picture is the program's own file: a symbolic link planted under its name, to a file
// elsewhere or to one not yet made, is replaced by the picture and never written through.
TEST_F(LogoTest, RestoreNeverWritesThroughALinkPlantedInThePicturesPlace) {
    std::string cue(300, '\0');
    for (std::size_t i = 0; i < cue.size(); ++i) cue[i] = static_cast<char>(i * 5 + 1);
    WriteAll(dir / "Temp1.cue", cue);
    fs::create_directories(dir / "elsewhere");
    WriteAll(dir / "elsewhere" / "kept.bmp", "not the program's");
    // One link points to an existing file and one is dangling, so both ways a write could follow
    // the link are checked.
    for (const char* target : {"elsewhere/kept.bmp", "elsewhere/made.bmp"}) {
        SCOPED_TRACE(target);
        fs::remove(dir / "1.bmp");
        // The relative target is resolved against the link's own folder, `dir`.
        fs::create_symlink(target, dir / "1.bmp");
        ASSERT_TRUE(RestoreCueBitmap(dir, "Temp1.cue", "1.bmp"));
        EXPECT_FALSE(fs::is_symlink(dir / "1.bmp"));
        // With 300 bytes the header is the last 300 − 54 = 246 onward, moved to the front.
        EXPECT_EQ(ReadAll(dir / "1.bmp"), cue.substr(246) + cue.substr(0, 246));
        EXPECT_EQ(ReadAll(dir / "elsewhere" / "kept.bmp"), "not the program's");
        EXPECT_FALSE(fs::exists(dir / "elsewhere" / "made.bmp"));
    }
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(LogoTest, SplashTakesItsPictureAndTimeFromTheFolder) {
    struct Case {
        const char* what;
        bool cue;
        const char* shortText;  // nullptr: key absent
        int interval;
        std::vector<std::string> messages;
        bool restoredPicture;
    } cases[] = {
        {"three seconds", true, "3", 3000, {}, true},
        {"zero stays open", true, "0", 0, {}, true},
        {"absent stays open", true, nullptr, 0, {}, true},
        {"bad number keeps the built-in time", true, "3s", 4000, {"'3s' is not a valid integer value"}, false},
        {"no picture", false, "3", 4000, {"Can't Open File", "No found 1.bmp"}, false},
    };
    for (const Case& c : cases) {
        // Clearing the folder keeps one case's .cue and .ini from reaching the next.
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (c.cue) WriteSplashCue(Qt::blue);
        if (c.shortText) WriteProfileString(dir / "History_1.ini", "System", "Short", c.shortText);
        messages.shown.clear();
        TLogo splash(dir);
        EXPECT_EQ(splash.TimerInterval(), c.interval) << c.what;
        // The timer runs only when the interval is positive.
        EXPECT_EQ(splash.Logo_Timer->isActive(), c.interval > 0) << c.what << ": a period of 0 never fires";
        std::vector<std::string> shown;
        for (const auto& m : messages.shown) shown.push_back(m.text);
        EXPECT_EQ(shown, c.messages) << c.what;
        // Point (200, 150) lies inside the 447×319 picture, and it is blue only when the restored
        // .cue picture is what the label shows.
        const QColor centre = splash.Logo_phto->pixmap().toImage().pixelColor(200, 150);
        EXPECT_EQ(centre == QColor(Qt::blue), c.restoredPicture) << c.what;
        // The restored bitmap is gone once shown; after a bad number it stays in the folder.
        EXPECT_EQ(fs::exists(dir / "1.bmp"), c.cue && !c.restoredPicture) << c.what;
        EXPECT_EQ(splash.size(), QSize(447, 319));
        EXPECT_TRUE(splash.testAttribute(Qt::WA_TransparentForMouseEvents));
    }
}

// A device or FIFO under the .cue picture's name, or left under the bitmap's, is refused by its name:
// the splash keeps its built-in picture and opens neither.
TEST_F(LogoTest, ADeviceOrFifoPictureIsNeverOpened) {
    // Every special kind is tried under both the .cue name and the bitmap name, each time in an
    // emptied folder.
    for (const SpecialKind kind : kSpecialKinds) {
        for (const char* name : {"Temp1.cue", "1.bmp"}) {
            fs::remove_all(dir);
            fs::create_directories(dir);
            SpecialFile special(kind, dir / name);
            if (!special.Made()) continue;  // a device needs root
            SCOPED_TRACE(std::string(special.What()) + " as " + name);
            messages.shown.clear();
            TLogo splash(dir);
            ASSERT_FALSE(messages.shown.empty());
            EXPECT_EQ(messages.shown[0].text, "Can't Open File");
            EXPECT_NE(splash.Logo_phto->pixmap().toImage(), QImage()) << "the built-in picture stays";
            // The label must hold exactly the skin's "Logo" picture, not some other fallback.
            EXPECT_EQ(splash.Logo_phto->pixmap().toImage(), SkinPixmap("Logo").toImage());
            EXPECT_FALSE(special.Opened());
        }
    }
}

TEST_F(LogoTest, TimerClosesTheSplash) {
    WriteSplashCue(Qt::blue);
    WriteProfileString(dir / "History_1.ini", "System", "Short", "1");
    TLogo splash(dir);
    splash.show();
    ASSERT_TRUE(splash.isVisible());
    // The timer is restarted at 20 ms so the test does not wait the full second configured in
    // History_1.ini.
    splash.Logo_Timer->setInterval(20);
    splash.Logo_Timer->start();
    // The loop runs at most 100 rounds of at least 5 ms each and stops as soon as the splash
    // hides.
    for (int i = 0; i < 100 && splash.isVisible(); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        // A 5 ms single-shot timer serves as a wait that keeps handling events, so the splash
        // timer can fire meanwhile.
        QTimer t;
        t.setSingleShot(true);
        t.start(5);
        while (t.isActive()) QApplication::processEvents();
    }
    EXPECT_FALSE(splash.isVisible());
}

}  // namespace
