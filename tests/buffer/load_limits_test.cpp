// Loads that must be refused without harm: data beyond the chip, a file that shrinks while it loads;
// and records out of order, which must cost no more file writes than records in order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "buffer/file_loader.h"
#include "buffer/hex_image.h"
#include "hex_builders.h"
#include "platform/message_box.h"
#include "temp_dir.h"

namespace {

// 128 KiB serves as a small chip size and as the temp folder's expected total after the first
// load.
constexpr uint64_t kBlock = 131072;

// Overrides imageBytes so the chip size is set apart from the block geometry.
ChipGeometry Chip(uint64_t bytes) {
    ChipGeometry chip = MakeGeometry(2048, 64, 1, false);
    chip.imageBytes = bytes;
    return chip;
}

// Sums sizes of the folder's direct entries only, with no recursion.
uint64_t FolderBytes(const std::filesystem::path& folder) {
    uint64_t total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) total += entry.file_size();
    return total;
}

// Loads the first image, then tries the request; returns the messages of the second load.
struct Attempt {
    // result starts at 1, and LoadOver replaces it with the second load's return.
    int result = 1;
    std::vector<RecordedMessage> messages;
};
// Both loads share one buffer and outcome, so the request runs over an image that already exists.
Attempt LoadOver(const TempDir& dir, const std::vector<uint8_t>& first, const LoadRequest& request,
                 const ChipGeometry& chip, Progress& progress = NoProgress()) {
    WriteAll(dir / "first.bin", first);
    LoadRequest good;
    good.fileName = (dir / "first.bin").string();
    good.format = FileFormat::Binary;
    good.showSum = 0;
    DataBufferStore buffer;
    LoadOutcome outcome;
    ScopedMessages messages;
    EXPECT_EQ(LoadFileToBuffer(good, chip, buffer, outcome), 1);
    // Drops anything the first load showed, so only the request's messages are kept.
    messages.shown.clear();
    Attempt attempt;
    attempt.result = LoadFileToBuffer(request, chip, buffer, outcome, progress);
    attempt.messages = messages.shown;
    return attempt;
}

TEST(LoadLimits, DataBeyondTheChipIsRefusedBeforeAnythingIsWritten) {
    TempDir dir;
    const std::vector<uint8_t> sixteen(16, 0x42);
    // One 46-character record at 0xFFFFFFF0 once wrote a gigabyte of fill (four with fill 00).
    WriteText(dir / "far.s19", SRecord(3, 0xFFFFFFF0, 4, sixteen) + "\r\n");
    // S3 with count, 8 address digits, 32 data digits and a checksum makes 46 characters, plus
    // CRLF makes 48.
    ASSERT_EQ(std::filesystem::file_size(dir / "far.s19"), 48u);
    // Type 4 with 0x7FFF sets the upper address, so the data lands at 0x7FFF0000.
    WriteText(dir / "far.hex", Lines({IntelRecord(4, 0, {0x7F, 0xFF}), IntelRecord(0, 0, sixteen), IntelRecord(1, 0, {})}));
    WriteAll(dir / "small.bin", sixteen);
    // One byte more than the 128 KiB chip.
    WriteAll(dir / "large.bin", std::vector<uint8_t>(kBlock + 1, 0x42));
    struct Case {
        const char* what;
        const char* file;
        FileFormat format;
        uint8_t fill;
        uint64_t chipBytes, destination;
        const char* message;
    };
    // 128u << 20 is 0x8000000, and each message names the first address that does not fit. Sixteen
    // bytes at kBlock − 8 reach the chip end, so the message shows 0x20000.
    const Case cases[] = {
        {"S-record at 0xFFFFFFF0", "far.s19", FileFormat::MotorolaHex, 0xFF, 128u << 20, 0,
         "Data at address 0x00FFFFFFF0 lies beyond the chip (0x0008000000 bytes) !"},
        {"the same with fill 00", "far.s19", FileFormat::AutoDetect, 0x00, 128u << 20, 0,
         "Data at address 0x00FFFFFFF0 lies beyond the chip (0x0008000000 bytes) !"},
        {"Intel 04 record to 0x7FFF", "far.hex", FileFormat::IntelHex, 0x00, 128u << 20, 0,
         "Data at address 0x007FFF0000 lies beyond the chip (0x0008000000 bytes) !"},
        {"hex at a destination past the chip", "far.hex", FileFormat::IntelHex, 0xFF, 128u << 20, (128u << 20) + 16,
         "Data at address 0x0008000010 lies beyond the chip (0x0008000000 bytes) !"},
        {"binary at a destination past the chip", "small.bin", FileFormat::Binary, 0x00, kBlock, kBlock + 8,
         "Data at address 0x0000020008 lies beyond the chip (0x0000020000 bytes) !"},
        {"binary file larger than the chip", "large.bin", FileFormat::Binary, 0x00, kBlock, 0,
         "Data at address 0x0000020000 lies beyond the chip (0x0000020000 bytes) !"},
        {"binary running past the chip's end", "small.bin", FileFormat::Binary, 0x00, kBlock, kBlock - 8,
         "Data at address 0x0000020000 lies beyond the chip (0x0000020000 bytes) !"},
    };
    const std::vector<uint8_t> first(1000, 0x11);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoadRequest request;
        request.fileName = (dir / c.file).string();
        request.format = c.format;
        request.fill = c.fill;
        request.fillUnused = true;
        request.destStart = c.destination;
        const Attempt attempt = LoadOver(dir, first, request, Chip(c.chipBytes));
        EXPECT_EQ(attempt.result, 0);
        ASSERT_EQ(attempt.messages.size(), 1u);
        EXPECT_EQ(attempt.messages[0].text, c.message);
        // The old image stays, and the refused load left nothing behind.
        const auto image = ReadAll(dir.Path() / "temp" / "temp0.bin");
        EXPECT_TRUE(std::equal(first.begin(), first.end(), image.begin()));
        // Only kBlock bytes remain, so the refused load added no file or growth.
        EXPECT_EQ(FolderBytes(dir.Path() / "temp"), kBlock);
    }
}

TEST(LoadLimits, DataUpToTheChipsEndLoads) {
    TempDir dir;
    WriteAll(dir / "whole.bin", std::vector<uint8_t>(2 * kBlock, 0x42));
    LoadRequest request;
    request.fileName = (dir / "whole.bin").string();
    request.format = FileFormat::Binary;
    request.destStart = kBlock;
    request.showSum = 0;
    DataBufferStore buffer;
    LoadOutcome outcome;
    ScopedMessages messages;
    // 2 × kBlock at destination kBlock ends exactly at the 3 × kBlock chip end, so three blocks
    // load with no message.
    EXPECT_EQ(LoadFileToBuffer(request, Chip(3 * kBlock), buffer, outcome), 1);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(outcome.blocks, 3u);
}

// Shrinks a file to half its size at the load's first report, as a file still being copied in may.
class ShrinkingFile : public NullProgress {
public:
    explicit ShrinkingFile(std::filesystem::path file) : file_(std::move(file)) {}
    void SetPosition(uint64_t) override { Shrink(); }
    void Step() override { Shrink(); }

private:
    // done_ makes the first report shrink the file once; later reports leave it alone.
    void Shrink() {
        if (done_) return;
        done_ = true;
        std::filesystem::resize_file(file_, std::filesystem::file_size(file_) / 2);
    }
    std::filesystem::path file_;
    bool done_ = false;
};

TEST(LoadLimits, AFileThatShrinksWhileItLoadsIsRefusedWithAMessage) {
    TempDir dir;
    std::vector<std::string> records;
    // 65536 records of 32 bytes cover 2 MiB, with a type 4 record at each 64 KB step, e.g. {0, 1}
    // at 0x10000.
    for (uint32_t at = 0; at < (2u << 20); at += 32) {
        if (at % 0x10000 == 0) records.push_back(IntelRecord(4, 0, {0, static_cast<uint8_t>(at >> 16)}));
        records.push_back(IntelRecord(0, static_cast<uint16_t>(at), std::vector<uint8_t>(32, static_cast<uint8_t>(at >> 5))));
    }
    const std::string hex = Lines(records);
    struct Case {
        const char* what;
        FileFormat format;
    };
    // The binary case loads the same text as raw bytes, so the shrink is caught there too.
    const Case cases[] = {{"Intel HEX", FileFormat::IntelHex}, {"Auto Detect", FileFormat::AutoDetect}, {"binary", FileFormat::Binary}};
    const std::vector<uint8_t> first(1000, 0x11);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = dir / "growing.hex";
        WriteText(file, hex);
        LoadRequest request;
        request.fileName = file.string();
        request.format = c.format;
        ShrinkingFile shrink(file);
        const Attempt attempt = LoadOver(dir, first, request, MakeGeometry(2048, 64, 1, false), shrink);
        EXPECT_EQ(attempt.result, 0);
        ASSERT_EQ(attempt.messages.size(), 1u);
        EXPECT_EQ(attempt.messages[0].text, "The file " + file.string() + " became shorter while it was read !");
        const auto image = ReadAll(dir.Path() / "temp" / "temp0.bin");
        EXPECT_TRUE(std::equal(first.begin(), first.end(), image.begin()));
    }
}

// Puts another file in the loaded file's place by rename when the load's first window shows, as an
// editor saving the file meanwhile would.
class ReplacedFile : public NullProgress {
public:
    ReplacedFile(std::filesystem::path file, std::filesystem::path replacement)
        : file_(std::move(file)), replacement_(std::move(replacement)) {}
    // Renames on the first Show only, so later windows change nothing.
    void Show() override {
        if (done_) return;
        done_ = true;
        std::filesystem::rename(replacement_, file_);
    }

private:
    std::filesystem::path file_, replacement_;
    bool done_ = false;
};

TEST(LoadLimits, AFileReplacedWhileItLoadsLoadsAsItWasWhenTheLoadBegan) {
    TempDir dir;
    // The two files differ in length and byte pattern, so any mix of them shows up in the image.
    std::vector<uint8_t> old(3 * kBlock + 100), replacement(4 * kBlock);
    for (size_t i = 0; i < old.size(); ++i) old[i] = static_cast<uint8_t>(i * 7 + 1);
    for (size_t i = 0; i < replacement.size(); ++i) replacement[i] = static_cast<uint8_t>(i * 13 + 5);
    const FileFormat formats[] = {FileFormat::Binary, FileFormat::AutoDetect};
    const std::vector<uint8_t> first(1000, 0x11);
    for (FileFormat format : formats) {
        SCOPED_TRACE(static_cast<int>(format));
        const auto file = dir / "data.bin";
        WriteAll(file, old);
        WriteAll(dir / "new.bin", replacement);
        LoadRequest request;
        request.fileName = file.string();
        request.format = format;
        request.fileLength = old.size();
        request.fill = 0x00;
        request.fillUnused = true;
        ReplacedFile replace(file, dir / "new.bin");
        const Attempt attempt = LoadOver(dir, first, request, MakeGeometry(2048, 64, 1, false), replace);
        // If the rename never happened, the comparison below would prove nothing.
        ASSERT_FALSE(std::filesystem::exists(dir / "new.bin")) << "the file was not replaced during the load";
        // The old file whole, or (refused) the image before: never the old length of the new file.
        std::vector<uint8_t> image(old.size());
        // Reads old.size bytes from the image series, whichever outcome follows.
        ASSERT_TRUE(ChunkSeries(kImagePrefix, MakeGeometry(2048, 64, 1, false).Layout()).Read(0, image));
        if (attempt.result == 1) {
            EXPECT_TRUE(image == old);
        } else {
            EXPECT_TRUE(std::equal(first.begin(), first.end(), image.begin()));
        }
    }
}

// Write calls the process has made so far.
uint64_t WriteCalls() {
    // The Linux per-process io file; the syscw line counts write calls.
    std::ifstream io("/proc/self/io");
    // Reads key and value tokens in pairs until the syscw key comes up; 0 if it never does.
    for (std::string key; io >> key;) {
        uint64_t value = 0;
        io >> value;
        if (key == "syscw:") return value;
    }
    return 0;
}

TEST(LoadLimits, RecordsInAnyOrderCostTheSameFileWrites) {
    // Skips only when the counter reads 0 and the file cannot be opened.
    if (WriteCalls() == 0 && !std::ifstream("/proc/self/io")) GTEST_SKIP() << "no /proc/self/io";
    TempDir dir;
    std::vector<std::string> records;
    // 3000 adjacent 32-byte records cover 96000 bytes.
    for (uint32_t at = 0; at < 3000 * 32; at += 32)
        records.push_back(SRecord(3, at, 4, std::vector<uint8_t>(32, static_cast<uint8_t>(at >> 5))));
    const std::string inOrder = Lines(records);
    std::reverse(records.begin(), records.end());
    const std::string reversed = Lines(records);
    // Swaps two pairs in the reversed list to make a shuffled order.
    std::swap(records[10], records[2000]);
    std::swap(records[1500], records[30]);
    const std::string shuffled = Lines(records);
    const auto decode = [&](const std::string& text) {
        // Each decode gets a fresh series, removed afterwards, so no run reuses another's files.
        ChunkSeries series(dir.Path(), "Hex", MakeGeometry(2048, 64, 1, false).Layout());
        const uint64_t before = WriteCalls();
        const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        EXPECT_EQ(DecodeHexText(HexFormat::Motorola, HexLayout::Strict, bytes, 0x00, series, 0, NoProgress()).status,
                  HexStatus::Ok);
        // Only the decode is counted; the Read check comes after the second counter reading.
        const uint64_t calls = WriteCalls() - before;
        std::vector<uint8_t> image(3000 * 32);
        EXPECT_TRUE(series.Read(0, image));
        series.RemoveFiles();
        return std::pair(calls, image);
    };
    const auto [inOrderCalls, inOrderImage] = decode(inOrder);
    for (const std::string* text : {&reversed, &shuffled}) {
        const auto [calls, image] = decode(*text);
        EXPECT_TRUE(image == inOrderImage);
        // Allows four writes more than the in-order run; writing once per record would add
        // thousands.
        EXPECT_LE(calls, inOrderCalls + 4) << "one write per record would be " << records.size();
    }
}

}  // namespace
