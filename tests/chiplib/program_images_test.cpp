#include "chiplib/program_images.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "chip_fixture.h"
#include "platform/message_box.h"
#include "tests/platform/watched_node.h"

namespace {
// A file of n bytes whose every byte differs from 0xFF and from its neighbours' region.
std::string Pattern(std::size_t n, char seed) {
    std::string bytes(n, 0);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((seed + i) % 0x7F);
    return bytes;
}

struct Images {
    explicit Images(ChipFolder& f) : f(f) {}
    int Load() {
        const std::string d = f.state.AppDir + "\\FPGA\\";
        return LoadFpgaFiles(f.state, d + "MAIN.FPG", d + "USER.DRV", d + "PS.DRV", d + "PS.FPG");
    }
    ChipFolder& f;
};

// The region [offset, offset + 8192) holds the file's bytes, then 0xFF.
void ExpectRegion(const std::vector<uint8_t>& image, std::size_t offset, const std::string& file,
                  std::size_t room = kFpgaRegionSize) {
    for (std::size_t i = 0; i < room; ++i) {
        const uint8_t want = i < file.size() ? static_cast<uint8_t>(file[i]) : 0xFF;
        if (image[offset + i] != want) {
            ADD_FAILURE() << "byte " << offset + i << " is " << int(image[offset + i]) << ", not " << int(want);
            return;
        }
    }
}

TEST(LoadFpgaFiles, RegionsTakeTheFilesAndStayErasedAfterTheirEnd) {
    for (std::size_t size : {std::size_t{0}, std::size_t{100}, std::size_t{8192}}) {
        SCOPED_TRACE(size);
        ChipFolder f;
        const std::string fpga = Pattern(size, 1), drv = Pattern(size, 2), ps = Pattern(size, 3);
        const std::string user = Pattern(size * 3, 4);
        f.WriteImage("MAIN.FPG", fpga);
        f.WriteImage("PS.DRV", drv);
        f.WriteImage("PS.FPG", ps);
        f.WriteImage("USER.DRV", user);
        ScopedMessages messages;
        ScopedSounds sounds;
        ASSERT_EQ(Images(f).Load(), 1);
        EXPECT_TRUE(messages.shown.empty());
        ASSERT_EQ(f.state.FpgaImage.size(), kFpgaImageSize);
        ASSERT_EQ(f.state.DriverImage.size(), kDriverImageSize);
        ExpectRegion(f.state.FpgaImage, 0, "");
        ExpectRegion(f.state.FpgaImage, 8192, fpga);
        ExpectRegion(f.state.FpgaImage, 16384, drv);
        ExpectRegion(f.state.FpgaImage, 24576, ps);
        ExpectRegion(f.state.DriverImage, 0, user, kDriverImageSize);
        EXPECT_EQ(f.state.ImagesLoaded, 1);
    }
}

// A file is judged by its size before a byte of it is read: a sparse file of 3 GiB costs no memory.
TEST(LoadFpgaFiles, AnImageIsRefusedByItsSizeBeforeItIsRead) {
    for (const char* file : {"PS.DRV", "MAIN.FPG", "USER.DRV"}) {
        SCOPED_TRACE(file);
        ChipFolder f;
        std::filesystem::resize_file(f.dir / (std::string("FPGA/") + file), 3ull << 30);
        ScopedMessages messages;
        EXPECT_EQ(Images(f).Load(), 0);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text.rfind("Image file too large !! ", 0), 0u) << messages.shown[0].text;
        EXPECT_EQ(messages.shown[0].text.find('\\'), std::string::npos) << "one kind of separator";
        EXPECT_EQ(f.state.ImagesLoaded, 0);
    }
}

// A file too large for its region, or one that cannot be read, is refused: the fail tail runs, one
// message is shown, and the images of the previous chip stay as they were.
TEST(LoadFpgaFiles, RefusedFilesKeepThePreviousImages) {
    const struct {
        const char* name;
        const char* file;
        std::size_t size;
        const char* message;
    } cases[] = {
        {"FPGA file over 8 KB", "MAIN.FPG", 8193, "Image file too large !! "},
        {"pin-scan FPGA over 8 KB", "PS.FPG", 8193, "Image file too large !! "},
        {"pin-scan driver over 8 KB", "PS.DRV", 8193, "Image file too large !! "},
        {"driver over 24 KB", "USER.DRV", 24577, "Image file too large !! "},
        {"driver that is a folder", "USER.DRV", 0, "Can't Open File !!"},
        {"driver that is a FIFO", "USER.DRV", 0, "Can't Open File !!"},  // refused, never waited on
        {"missing FPGA file", "MAIN.FPG", 0, "Can't Open File !!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChipFolder f;
        ASSERT_EQ(Images(f).Load(), 1);
        const auto fpga = f.state.FpgaImage, driver = f.state.DriverImage;
        int failTails = 0;
        f.state.FailTail = [&] { ++failTails; };
        f.state.ImagesLoaded = 1;

        const std::string message = c.message;
        if (message == "Can't Open File !!") {
            f.RemoveImage(c.file);
            const std::filesystem::path planted = f.dir / (std::string("FPGA/") + c.file);
            if (std::string(c.name).find("folder") != std::string::npos) std::filesystem::create_directories(planted);
            if (std::string(c.name).find("FIFO") != std::string::npos) {
                ASSERT_EQ(::mkfifo(planted.c_str(), 0600), 0);
            }
        } else {
            f.WriteImage(c.file, Pattern(c.size, 9));
        }
        ScopedMessages messages;
        EXPECT_EQ(Images(f).Load(), 0);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text.rfind(c.message, 0), 0u) << messages.shown[0].text;
        EXPECT_EQ(failTails, 1);
        EXPECT_EQ(f.state.FpgaImage, fpga);
        EXPECT_EQ(f.state.DriverImage, driver);
        EXPECT_EQ(f.state.ImagesLoaded, 1);
    }
}

// An image file that is a device or FIFO (or a link to one) is refused by its name: opening it would
// have effects of its own.
TEST(LoadFpgaFiles, ADeviceOrFifoImageIsRefusedWithoutBeingOpened) {
    for (const SpecialKind kind : kSpecialKinds) {
        for (const char* file : {"MAIN.FPG", "USER.DRV", "PS.DRV", "PS.FPG"}) {
            for (const bool throughLink : {false, true}) {
                ChipFolder f;
                f.RemoveImage(file);
                const std::filesystem::path image = f.dir / (std::string("FPGA/") + file);
                SpecialFile special(kind, throughLink ? f.dir / "FPGA/node" : image);
                if (!special.Made()) continue;  // a device needs root
                if (throughLink) std::filesystem::create_symlink("node", image);
                SCOPED_TRACE(std::string(special.What()) + " as " + file + (throughLink ? ", through a link" : ""));
                ScopedMessages messages;
                EXPECT_EQ(Images(f).Load(), 0);
                ASSERT_EQ(messages.shown.size(), 1u);
                EXPECT_EQ(messages.shown[0].text, "Can't Open File !!");
                EXPECT_FALSE(special.Opened());
            }
        }
    }
}

// Image files are taken only from inside FPGA/ once their links are followed: a link to a file
// elsewhere, or through a linked folder that leads out, cannot be opened, even into a sibling folder whose
// name begins like the image folder's; a link within the folder is an ordinary image.
TEST(LoadFpgaFiles, ALinkOutOfTheImageFolderIsRefused) {
    const struct {
        const char* what;
        const char* link;    // made in place of FPGA/MAIN.FPG (or, with a folder, of FPGA/sub)
        bool throughFolder;  // MAIN.FPG names sub/X.FPG, and sub is the link
        bool taken;
    } cases[] = {
        {"a file elsewhere", "../outside/X.FPG", false, false},
        {"a folder elsewhere", "../outside", true, false},
        {"a file of a sibling named like the folder", "../FPGA2/X.FPG", false, false},
        {"a sibling folder named like the folder", "../FPGA.old", true, false},
        {"a file of the folder", "other/X.FPG", false, true},
        {"a folder of the folder", "other", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ChipFolder f;
        ASSERT_EQ(Images(f).Load(), 1);
        const auto fpga = f.state.FpgaImage;
        int failTails = 0;
        f.state.FailTail = [&] { ++failTails; };
        const std::string x = Pattern(100, 7);
        for (const char* elsewhere : {"outside", "FPGA2", "FPGA.old"}) f.dir.Write(std::string(elsewhere) + "/X.FPG", x);
        f.WriteImage("other/X.FPG", x);
        f.RemoveImage("MAIN.FPG");
        const auto fpgaFolder = f.dir / "FPGA";
        if (c.throughFolder) {
            std::filesystem::create_symlink(c.link, fpgaFolder / "sub");
            std::filesystem::create_symlink("sub/X.FPG", fpgaFolder / "MAIN.FPG");
        } else {
            std::filesystem::create_symlink(c.link, fpgaFolder / "MAIN.FPG");
        }
        ScopedMessages messages;
        EXPECT_EQ(Images(f).Load(), c.taken ? 1 : 0);
        std::vector<std::string> texts;
        for (const RecordedMessage& m : messages.shown) texts.push_back(m.text);
        if (c.taken) {
            EXPECT_TRUE(texts.empty());
            ExpectRegion(f.state.FpgaImage, kFpgaFileOffset, x);
        } else {
            EXPECT_EQ(texts, std::vector<std::string>{"Can't Open File !!"});
            EXPECT_EQ(failTails, 1);
            EXPECT_EQ(f.state.FpgaImage, fpga);
        }
    }
}

TEST(LoadFpgaFiles, ADriverThatFillsTheImageExactlyIsTaken) {
    ChipFolder f;
    f.WriteImage("USER.DRV", Pattern(kDriverImageSize, 5));
    ScopedMessages messages;
    ASSERT_EQ(Images(f).Load(), 1);
    ExpectRegion(f.state.DriverImage, 0, Pattern(kDriverImageSize, 5), kDriverImageSize);
}

TEST(LoadFpgaFiles, AnOversizeImageMarksTheChipNotReady) {
    ChipFolder f;
    f.WriteChip(BaseChipKeys());
    ScopedMessages messages;
    ASSERT_EQ(LoadChipIni(f.chip, f.state), 1);
    f.WriteImage("USER.DRV", Pattern(kDriverImageSize + 1, 5));
    EXPECT_EQ(LoadChipIni(f.chip, f.state), 0);
    EXPECT_EQ(f.chip.MissingFileCount, 1);
    EXPECT_EQ(messages.shown.size(), 1u);
}
}  // namespace
