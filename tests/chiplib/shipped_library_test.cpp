// Every chip file of the shipped library loads cleanly and says what a working chip needs.
#include <gtest/gtest.h>

#include <regex>

#include "chiplib/chip_record.h"
#include "platform/int_text.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace {
// The data folder comes from a build-time macro, so these tests read the library that ships and
// not a temporary copy.
const std::string kData = TOLVAREN_DATA_DIR;

// The chip-file entries of Select.ini, plus the self-test definition.
std::vector<std::string> ShippedChipFiles() {
    // Walks the index. ITEM's Value is the maker count, and makers sit under four-digit hex keys
    // from 0001. Each maker section's Value is its type count, and its hex keys name types. The
    // counts get a "0x" prefix to match those hexadecimal keys.
    const ProfileFile index(std::filesystem::path(kData) / "Select.ini");
    std::vector<std::string> entries;
    const auto makers = LenientInt("0x" + index.ReadString("ITEM", "Value", "0"));
    for (int i = 1; i <= makers; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "%04X", i);
        const std::string maker = index.ReadString("ITEM", key, "0");
        const auto types = LenientInt("0x" + index.ReadString(maker, "Value", "0"));
        for (int t = 1; t <= types; ++t) {
            std::snprintf(key, sizeof key, "%04X", t);
            entries.push_back(index.ReadString(maker, index.ReadString(maker, key, "<none>"), "<none>"));
        }
    }
    // The self-test definition is not listed in Select.ini, so it is added by hand.
    entries.push_back("MORVEL\\HARDTEST.INI");
    return entries;
}

bool StartsWith(const std::vector<uint8_t>& image, std::size_t offset, std::string_view tag) {
    // The size check comes first, so a short image fails instead of being compared past its end.
    return image.size() >= offset + tag.size() && std::equal(tag.begin(), tag.end(), image.begin() + offset);
}

TEST(ShippedLibrary, EveryChipFileLoadsWithItsImages) {
    const auto entries = ShippedChipFiles();
    ASSERT_GE(entries.size(), 10u);
    for (const std::string& entry : entries) {
        SCOPED_TRACE(entry);
        MainWindowState state;
        state.AppDir = kData;
        ChipRecord chip;
        chip.SelectedIcFile = kData + "\\INI\\" + entry;
        ScopedMessages messages;
        ASSERT_EQ(LoadChipIni(chip, state), 1);
        // The first message is streamed only when the expectation fails, which is when one exists.
        EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
        EXPECT_EQ(chip.MissingFileCount, 0);
        EXPECT_EQ(state.ImagesLoaded, 1);

        // The images say what they configure, as the simulated programmer reads them.
        EXPECT_TRUE(StartsWith(state.FpgaImage, kFpgaFileOffset, "SIMFPGA:M"));
        EXPECT_TRUE(StartsWith(state.FpgaImage, kPinScanDrvOffset, "SIMPSDRV"));
        EXPECT_TRUE(StartsWith(state.FpgaImage, kPinScanFpgaOffset, "SIMFPGA:P"));
        // The self-test file expects the test driver, NAND chips the N driver and all others the L
        // driver.
        const char* driver = entry.find("HARDTEST") != std::string::npos ? "SIMDRV:T"
                             : chip.NFLASH                               ? "SIMDRV:N"
                                                                         : "SIMDRV:L";
        EXPECT_TRUE(StartsWith(state.DriverImage, 0, driver));

        // Keys other parts read from the file themselves, in the forms they expect.
        const std::string file = chip.IcFileName;
        EXPECT_EQ(ReadChipText(file, "AllPinDef", "").size(), 18u);
        EXPECT_NE(ReadChipText(file, "BadBlockUpBound", "<none>"), "<none>");
        for (const char* code : {"ManCode", "DevCode"})
            EXPECT_TRUE(std::regex_match(ReadChipText(file, code, ""), std::regex("00[0-9A-F]{2}|NONE"))) << code;
        if (chip.NFLASH) {
            // The size rule and the block geometry agree.
            const uint64_t geometry = uint64_t(ReadChipInt(file, "page_size")) * ReadChipInt(file, "PageOfBlock") *
                                      ReadChipInt(file, "BlockCount") * state.BytesPerWord;
            EXPECT_EQ(geometry, chip.IcSizeBytes);
            EXPECT_NE(state.ManCode, 0);
            EXPECT_NE(state.DevCode, 0);
        }
        // The package's pins expect contact, centred in the socket.
        const int pins = ReadChipInt(file, "PIN");
        // Packages are centred in the 48-pin socket. A 32-pin part gives first = 8, so pins 9 to
        // 40 are flagged and the rest are not. The self-test file is skipped by the loop
        // condition.
        const int first = 24 - pins / 2;
        for (int k = 1; k <= 48 && entry.find("HARDTEST") == std::string::npos; ++k)
            EXPECT_EQ(chip.AllPinFlags[k - 1], k > first && k <= first + pins ? 1 : 0) << "pin " << k;
    }
}

TEST(ShippedLibrary, TheDefaultChipIsTheSmallPageHynix) {
    MainWindowState state;
    state.AppDir = kData;
    ChipRecord chip;
    chip.SelectedIcFile = kData + "\\INI\\HYNIX\\HY27UA081G1M(FBGA).INI";
    ScopedMessages messages;
    ASSERT_EQ(LoadChipIni(chip, state), 1);
    EXPECT_EQ(GetParam16(chip.DeviceParamBlock, param::page_size), 512);
    EXPECT_EQ(GetParam16(chip.DeviceParamBlock, param::PageOfBlock), 32);
    EXPECT_EQ(GetParam16(chip.DeviceParamBlock, param::BlockCount), 8192);
    EXPECT_EQ(state.ManCode, 0xAD);
    EXPECT_EQ(state.DevCode, 0x79);
    // 512-byte pages, 32 pages per block and 8192 blocks give 134217728 bytes.
    EXPECT_EQ(chip.IcSizeBytes, 512u * 32 * 8192);
}
}  // namespace
