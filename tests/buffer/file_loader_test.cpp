/*
 * Tests for the file loader, the checksum routine and the load settings reader. Most tests write
 * input files into a TempDir, build a LoadRequest and run it through Load, which calls
 * LoadFileToBuffer while collecting every message shown. Load then reads back temp/temp0.bin, so
 * each test can compare the image file, the LoadOutcome counters and sums, and the DataBufferStore
 * against an expected block-sized image. The failure tests first make a good load and then check
 * that a refused load leaves that image, the buffer and the outcome's block count alone.
 * RecordingProgress captures the progress windows so their order, captions and position reports
 * can be checked.
 */
#include "buffer/file_loader.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "hex_builders.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "temp_dir.h"
#include "tests/platform/watched_node.h"
#include "undeletable_file.h"

namespace {

// kBlock below must equal this geometry's block size. Each expected image is one block long
// because every load here that is meant to fit in one block is compared whole against temp0.bin.
const ChipGeometry kChip = MakeGeometry(2048, 64, 1, false);  // 131072-byte blocks
constexpr uint64_t kBlock = 131072;

// Each byte is first plus its index, wrapping at 256. For example, n = 3 and first = 9 give 9, 10,
// 11, and index 255 with first = 1 gives 0. Any two bytes fewer than 256 apart differ, so a copy
// from the wrong file offset shows up.
std::vector<uint8_t> Counting(size_t n, uint8_t first = 1) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(first + i);
    return v;
}

// Adds bytes over the half-open range [from, to). This mirrors the loader's sum over sumBytes
// bytes starting at sumStart.
uint64_t Sum(const std::vector<uint8_t>& bytes, uint64_t from, uint64_t to) {
    uint64_t s = 0;
    for (uint64_t i = from; i < to; ++i) s += bytes[i];
    return s;
}

// Everything one load produces. The image is read after the call whether or not it succeeded, so
// failure tests can check that it stayed.
struct Loaded {
    int result = 0;
    LoadOutcome outcome;
    std::vector<uint8_t> image;  // temp0.bin
    std::vector<RecordedMessage> messages;
};

// The messages are captured only for the life of this scope, so each call sees only its own load's
// messages.
Loaded Load(const TempDir& dir, LoadRequest request, DataBufferStore& buffer) {
    ScopedMessages messages;
    Loaded loaded;
    loaded.outcome.blocks = 77;  // what the window showed before
    // With showSum cleared, a successful load shows no checksum message. The tests that expect an
    // empty message list rely on this.
    request.showSum = 0;
    loaded.result = LoadFileToBuffer(request, kChip, buffer, loaded.outcome);
    loaded.image = ReadAll(dir.Path() / "temp" / "temp0.bin");
    loaded.messages = messages.shown;
    return loaded;
}

// Checks binary-style loads. Bytes below destStart get the fill value 0x5A, count file bytes from
// fileOffset land at dest, and the rest of the block gets the tail value. For example, in "range
// 0..3E7 at 100" the inclusive source range 0..0x3E7 gives 1000 bytes, which land at 0x100..0x4E7.
// Bytes 0..0xFF and everything after 0x4E7 read 0x5A.
TEST(FileLoader, BinaryFilesLandAsTheDialogAsks) {
    TempDir dir;
    const auto data = Counting(0x1200);
    WriteAll(dir / "data.bin", data);
    struct Case {
        const char* what;
        FileFormat format;
        uint64_t dest, sourceStart, sourceEnd;
        bool useRange, fillUnused;
        uint64_t fileOffset, count;  // what lands at dest
        uint8_t tail;                // the rest of the block
    };
    // In the exe cases the count is 0x1200 - 0x200 = 0x1000. For the Pof case the range fields are
    // set but ignored because useSourceRange is false.
    const Case cases[] = {
        {"range 0..3E7 at 0", FileFormat::Binary, 0, 0, 0x3E7, true, true, 0, 1000, 0x5A},
        {"range 0..3E7 at 100", FileFormat::Binary, 0x100, 0, 0x3E7, true, true, 0, 1000, 0x5A},
        {"range 10..1F", FileFormat::MsDosCom, 0, 0x10, 0x1F, true, true, 0x10, 16, 0x5A},
        {"whole file when the range is not asked for", FileFormat::Pof, 0, 0x10, 0x1F, false, true, 0, 0x1200, 0x5A},
        {"tail erased when unused bytes are not filled", FileFormat::Binary, 0, 0, 0xFF, true, false, 0, 0x100, 0xFF},
        {"exe skips its 512-byte header", FileFormat::MsDosExe, 0, 0, 0, false, true, 0x200, 0x1000, 0x5A},
        // A source start takes the place of the header skip; the count stays the file less its header.
        {"exe from the source start", FileFormat::MsDosExe, 0, 0x10, 0x1F, true, true, 0x10, 0x1000, 0x5A},
    };
    for (const auto& c : cases) {
        LoadRequest request;
        request.fileName = (dir / "data.bin").string();
        request.format = c.format;
        request.fill = 0x5A;
        request.destStart = c.dest;
        request.useSourceRange = c.useRange;
        request.sourceStart = c.sourceStart;
        request.sourceEnd = c.sourceEnd;
        request.fileLength = data.size();
        request.fillUnused = c.fillUnused;
        DataBufferStore buffer;
        const Loaded loaded = Load(dir, request, buffer);
        ASSERT_EQ(loaded.result, 1) << c.what;
        EXPECT_TRUE(loaded.messages.empty()) << c.what;
        // The expected block is built in three layers: the tail everywhere, the fill below dest,
        // then the copied file bytes.
        std::vector<uint8_t> expected(kBlock, c.tail);
        std::fill_n(expected.begin(), c.dest, 0x5A);
        std::copy_n(data.begin() + static_cast<long>(c.fileOffset), c.count, expected.begin() + static_cast<long>(c.dest));
        EXPECT_TRUE(loaded.image == expected) << c.what;
        EXPECT_EQ(loaded.outcome.blocks, 1u) << c.what;
        // The checksum covers only the bytes that landed, from dest for count bytes, and never the
        // fill around them.
        EXPECT_EQ(loaded.outcome.sumStart, c.dest) << c.what;
        EXPECT_EQ(loaded.outcome.sumBytes, c.count) << c.what;
        EXPECT_EQ(loaded.outcome.sum, Sum(expected, c.dest, c.dest + c.count)) << c.what;
        EXPECT_EQ(buffer.GetBufferSize(), kBlock) << c.what;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.Bytes().begin())) << c.what;
        // The buffer keeps only the low 32 bits of the 64-bit outcome sum.
        EXPECT_EQ(buffer.GetSumValue(), static_cast<uint32_t>(loaded.outcome.sum)) << c.what;
    }
}

// Every record places the four bytes 1..4 at record address 0x10. With destStart 0x20 they land at
// 0x30..0x33. The sum starts at the destination and runs to the end of the data: sumBytes = 0x10 +
// 4 = 0x14. Because the fill is 0, the sum is 1+2+3+4 = 10, shown as eight hex digits "0000000A".
// The Intel and Motorola cases end with their end-of-file records (types 1 and 9). The two
// Tektronix cases use plain and extended records.
TEST(FileLoader, HexFilesOfEveryFormatLoadAtTheDestination) {
    TempDir dir;
    const std::vector<uint8_t> four = {1, 2, 3, 4};
    struct Case {
        FileFormat format;
        std::string text;
    };
    const Case cases[] = {
        {FileFormat::IntelHex, Lines({IntelRecord(0, 0x10, four), IntelRecord(1, 0, {})})},
        {FileFormat::MotorolaHex, Lines({SRecord(1, 0x10, 2, four), SRecord(9, 0, 2, {})}, "\n")},
        {FileFormat::TektronixHex, Lines({TekRecord(0x10, four), TekRecord(0, {})})},
        {FileFormat::TektronixHex, Lines({TekExtRecord(6, 0x10, 2, four), TekExtRecord(8, 0, 1, {})})},
    };
    for (const auto& c : cases) {
        WriteText(dir / "data.hex", c.text);
        LoadRequest request;
        request.fileName = (dir / "data.hex").string();
        request.format = c.format;
        request.fill = 0x00;
        request.destStart = 0x20;
        request.fillUnused = true;
        DataBufferStore buffer;
        const Loaded loaded = Load(dir, request, buffer);
        ASSERT_EQ(loaded.result, 1) << c.text;
        std::vector<uint8_t> expected(kBlock, 0);
        std::copy(four.begin(), four.end(), expected.begin() + 0x30);
        EXPECT_TRUE(loaded.image == expected) << c.text;
        EXPECT_EQ(loaded.outcome.sumStart, 0x20u);
        EXPECT_EQ(loaded.outcome.sumBytes, 0x14u);
        EXPECT_EQ(loaded.outcome.sum, 10u);
        EXPECT_EQ(loaded.outcome.sumText, "0000000A");
    }
}

// With reportDetection set, a detected format is reported in exactly one message, and the hex and
// binary results use different captions. The format is also written to the settings file under
// LoadDlg/Format as the enum's integer value.
TEST(FileLoader, AutoDetectTellsTheFormatOnceAndRecordsIt) {
    TempDir dir;
    WriteText(dir / "a.hex", Lines({IntelRecord(0, 0, {7}), IntelRecord(1, 0, {})}));
    WriteAll(dir / "a.bin", Counting(10));
    struct Case {
        std::string file;
        std::string message, caption;
        FileFormat format;
    };
    const Case cases[] = {
        {"a.hex", "This is Intel Hex format !", "Auto detect", FileFormat::IntelHex},
        {"a.bin", "Binary Code File", "Detect", FileFormat::Binary},
    };
    for (const auto& c : cases) {
        LoadRequest request;
        request.fileName = (dir / c.file).string();
        request.reportDetection = 1;
        request.settingsIni = dir / "History_1.ini";
        DataBufferStore buffer;
        const Loaded loaded = Load(dir, request, buffer);
        ASSERT_EQ(loaded.result, 1);
        ASSERT_EQ(loaded.messages.size(), 1u) << c.file;
        EXPECT_EQ(loaded.messages[0].text, c.message);
        EXPECT_EQ(loaded.messages[0].caption, c.caption);
        EXPECT_EQ(loaded.outcome.format, c.format);
        EXPECT_EQ(ReadProfileString(request.settingsIni, "LoadDlg", "Format", ""),
                  std::to_string(static_cast<int>(c.format)));
    }
}

// Sets a file-size limit for a scope, so writes past it fail as on a full disk.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored so a write past the limit fails with an error instead of ending the test
    // process. Only the soft limit changes, and the destructor puts the saved limits back.
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }

private:
    rlimit old_{};
};

TEST(FileLoader, AFailedLoadKeepsThePreviousImageAndBuffer) {
    TempDir dir;
    const auto old = Counting(3 * kBlock, 9);
    WriteAll(dir / "old.bin", old);
    LoadRequest good;
    good.fileName = (dir / "old.bin").string();
    good.format = FileFormat::Binary;
    good.currentBlock = 1;
    DataBufferStore buffer;
    ASSERT_EQ(Load(dir, good, buffer).result, 1);
    const std::vector<uint8_t> bufferBefore(buffer.Bytes().begin(), buffer.Bytes().end());

    std::string badIntel = Lines({IntelRecord(0, 0, {1, 2}), IntelRecord(1, 0, {})});
    badIntel[10] = 'F';  // breaks the data and so the checksum
    WriteText(dir / "bad.hex", badIntel);
    WriteText(dir / "bad.s19", Lines({SRecord(4, 0, 2, {1})}));
    WriteAll(dir / "big.bin", Counting(2 * kBlock));
    WriteText(dir / "empty.bin", "");
    // An empty file is refused with this same message under Binary, Auto Detect and Intel HEX.
    const std::string empty = "The file " + (dir / "empty.bin").string() + " is empty !";
    // Put in the file's place after the dialog looked at it: refused at once, never waited on.
    ASSERT_EQ(::mkfifo((dir / "fifo.bin").c_str(), 0600), 0);
    // Two cases need a closer look. In "image beyond the last chunk file", dest is ImageLimit -
    // kBlock and the file is two blocks long, so its second block would start at the limit. In
    // "disk full while copying", a limit of one block lets the first block of big.bin be written
    // and fails the second.
    const std::string fifo = "Cannot open file " + (dir / "fifo.bin").string() + " : it is a FIFO, not a regular file !";
    struct Case {
        const char* what;
        std::string file;
        FileFormat format;
        uint64_t dest;
        bool blockedTemp, fullDisk;
        std::string message;  // the start of the one message
    };
    const Case cases[] = {
        {"bad Intel checksum", "bad.hex", FileFormat::IntelHex, 0, false, false, "File is not Intel Hex format !"},
        {"forbidden Motorola record", "bad.s19", FileFormat::MotorolaHex, 0, false, false,
         "File is not Motorola Hex format !"},
        {"Intel file loaded as Tektronix", "bad.hex", FileFormat::TektronixHex, 0, false, false,
         "File is not Tektronix Hex format !"},
        {"missing file", "none.bin", FileFormat::Binary, 0, false, false, "Cannot open file"},
        {"a folder", "temp", FileFormat::Binary, 0, false, false, "Cannot open file"},
        {"empty file", "empty.bin", FileFormat::Binary, 0, false, false, empty},
        {"empty file, Auto Detect", "empty.bin", FileFormat::AutoDetect, 0, false, false, empty},
        {"empty file as Intel HEX", "empty.bin", FileFormat::IntelHex, 0, false, false, empty},
        {"a FIFO", "fifo.bin", FileFormat::Binary, 0, false, false, fifo},
        {"a FIFO, Auto Detect", "fifo.bin", FileFormat::AutoDetect, 0, false, false, fifo},
        {"image beyond the last chunk file", "big.bin", FileFormat::Binary, kChip.Layout().ImageLimit() - kBlock, false,
         false, "The image would need more than 1024 temp files !"},
        {"disk full while copying", "big.bin", FileFormat::Binary, 0, false, true, "Cannot write file"},
        {"temp folder that cannot be made", "big.bin", FileFormat::Binary, 0, true, false, "Cannot create the folder"},
    };
    for (const auto& c : cases) {
        LoadRequest request;
        request.fileName = (dir / c.file).string();
        request.format = c.format;
        request.destStart = c.dest;
        Loaded loaded;
        if (c.blockedTemp) {
            // A plain file named "blocked" makes blocked/temp impossible to create as a folder.
            WriteText(dir / "blocked", "");
            SetTempFolder(dir / "blocked" / "temp");
        }
        {
            std::optional<FileSizeLimit> limit;
            // The limit lives only inside this brace scope. It is lifted before SetTempFolder and
            // the file reads below.
            if (c.fullDisk) limit.emplace(kBlock);
            loaded = Load(dir, request, buffer);
        }
        // The temp folder is reset after every case so later cases and the checks below use
        // dir/temp again.
        SetTempFolder(dir / "temp");
        EXPECT_EQ(loaded.result, 0) << c.what;
        EXPECT_EQ(loaded.outcome.blocks, 77u) << c.what << ": the block counts stay";
        ASSERT_EQ(loaded.messages.size(), 1u) << c.what;
        // rfind with position 0 returning 0 is a prefix test, which allows text after the expected
        // start, such as the file name or the system's reason.
        EXPECT_EQ(loaded.messages[0].text.rfind(c.message, 0), 0u) << c.what << ": " << loaded.messages[0].text;
        EXPECT_TRUE(ReadAll(dir.Path() / "temp" / "temp0.bin") == std::vector<uint8_t>(old.begin(), old.begin() + kBlock * 3))
            << c.what;
        EXPECT_TRUE(std::equal(bufferBefore.begin(), bufferBefore.end(), buffer.Bytes().begin())) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "temp" / "LoadTemp0.bin")) << c.what;
    }
}

// The smallest file that is not empty loads whole, however it is asked for; one byte that is a record
// mark alone is no hex file.
TEST(FileLoader, AOneByteFileLoads) {
    // Every case ends as a one-byte Binary load: the byte at 0, fill 0x5A after it, one block, and
    // a sum equal to that byte. This includes the case where Auto Detect meets a lone ':' record
    // mark.
    TempDir dir;
    struct Case {
        const char* what;
        char byte;
        FileFormat format;
        bool useRange;
    };
    const Case cases[] = {
        {"binary, its range 0..0", 'x', FileFormat::Binary, true},
        {"binary, the whole file", 'x', FileFormat::Binary, false},
        {"Auto Detect", 'x', FileFormat::AutoDetect, true},
        {"Auto Detect, a record mark", ':', FileFormat::AutoDetect, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(dir / "one.bin", std::string(1, c.byte));
        LoadRequest request;
        request.fileName = (dir / "one.bin").string();
        request.format = c.format;
        request.fill = 0x5A;
        request.fillUnused = true;
        request.useSourceRange = c.useRange;
        request.fileLength = 1;
        DataBufferStore buffer;
        const Loaded loaded = Load(dir, request, buffer);
        ASSERT_EQ(loaded.result, 1);
        EXPECT_TRUE(loaded.messages.empty());
        std::vector<uint8_t> expected(kBlock, 0x5A);
        expected[0] = static_cast<uint8_t>(c.byte);
        EXPECT_TRUE(loaded.image == expected);
        EXPECT_EQ(loaded.outcome.format, FileFormat::Binary);
        EXPECT_EQ(loaded.outcome.blocks, 1u);
        EXPECT_EQ(loaded.outcome.sumBytes, 1u);
        EXPECT_EQ(loaded.outcome.sum, static_cast<uint8_t>(c.byte));
    }
}

// Only the file name and format are set. Every other request field keeps its default.
LoadRequest BinaryLoad(const std::filesystem::path& file) {
    LoadRequest request;
    request.fileName = file.string();
    request.format = FileFormat::Binary;
    return request;
}

// A data file that is a device or FIFO is refused by its name, whatever the format: opening it would
// have effects of its own (a tape rewinds, a serial port raises its lines). The image stays.
TEST(FileLoader, ADeviceOrFifoIsRefusedWithoutBeingOpened) {
    // Each kind and format pair gets a fresh TempDir and a prior good load, so a stray change to
    // the image shows up in that pair alone. Kinds that cannot be made here, such as devices
    // without root, are skipped. The exact message is built from the special file's own reason
    // text, and Opened() confirms the loader never opened it.
    for (const SpecialKind kind : kSpecialKinds) {
        for (const FileFormat format : {FileFormat::Binary, FileFormat::AutoDetect, FileFormat::IntelHex}) {
            TempDir dir;
            WriteAll(dir / "old.bin", Counting(100, 9));
            DataBufferStore buffer;
            ASSERT_EQ(Load(dir, BinaryLoad(dir / "old.bin"), buffer).result, 1);
            const auto before = ReadAll(dir / "temp" / "temp0.bin");
            SpecialFile special(kind, dir / "data.bin");
            if (!special.Made()) continue;  // a device needs root
            SCOPED_TRACE(std::string(special.What()) + ", format " + std::to_string(int(format)));
            LoadRequest request = BinaryLoad(special.Path());
            request.format = format;
            const Loaded loaded = Load(dir, request, buffer);
            EXPECT_EQ(loaded.result, 0);
            ASSERT_EQ(loaded.messages.size(), 1u);
            EXPECT_EQ(loaded.messages[0].text, "Cannot open file " + special.Path().string() + " : " + special.Reason() + " !");
            EXPECT_EQ(loaded.image, before);
            EXPECT_FALSE(special.Opened());
        }
    }
}

// Folders left under the names a load and a replacement use (by hand, or by another program) do not
// stop a load, nor the next one: they are cleared first.
TEST(FileLoader, LeftoversUnderTheLoadsOwnNamesAreClearedFirst) {
    // Each name gets a folder holding a nested file, so clearing it needs a recursive delete. The
    // data is kBlock + 100 bytes, so the image spans two blocks. The second load also replaces the
    // image the first one made. In the end only temp0.bin may remain in the temp folder.
    for (const char* leftover : {"LoadTemp0.bin", "LoadTemp1.bin", "temp0.bin", "tempOld0.bin"}) {
        SCOPED_TRACE(leftover);
        TempDir dir;
        const auto data = Counting(kBlock + 100);
        WriteAll(dir / "data.bin", data);
        std::filesystem::create_directories(dir / "temp" / leftover / "held");
        WriteText(dir / "temp" / leftover / "held" / "file.bin", "held");
        for (int load = 0; load < 2; ++load) {
            DataBufferStore buffer;
            const Loaded loaded = Load(dir, BinaryLoad(dir / "data.bin"), buffer);
            ASSERT_EQ(loaded.result, 1) << "load " << load;
            EXPECT_TRUE(loaded.messages.empty());
            std::vector<uint8_t> image(data.size());
            ASSERT_TRUE(ChunkSeries(kImagePrefix, kChip.Layout()).Read(0, image));
            EXPECT_EQ(image, data);
        }
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "temp"))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"temp0.bin"});
    }
}

// A leftover that cannot be cleared stops the load before it begins, named, and the image stays.
TEST(FileLoader, ALeftoverThatCannotBeClearedIsNamedAndTheImageStays) {
    // The undeletable entry sits inside the leftover folder, yet the message names the leftover
    // folder itself, followed by the reason from UndeletableFile. Hosts where no such entry can be
    // made skip the test.
    for (const char* leftover : {"LoadTemp1.bin", "tempOld0.bin"}) {
        SCOPED_TRACE(leftover);
        TempDir dir;
        const auto old = Counting(100, 9);
        WriteAll(dir / "old.bin", old);
        WriteAll(dir / "new.bin", Counting(200));
        DataBufferStore buffer;
        ASSERT_EQ(Load(dir, BinaryLoad(dir / "old.bin"), buffer).result, 1);
        const auto before = ReadAll(dir / "temp" / "temp0.bin");
        UndeletableFile held;
        if (!held.Make(dir / "temp" / leftover / "held")) GTEST_SKIP() << "no undeletable leftover can be made here";
        const Loaded loaded = Load(dir, BinaryLoad(dir / "new.bin"), buffer);
        EXPECT_EQ(loaded.result, 0);
        ASSERT_EQ(loaded.messages.size(), 1u);
        EXPECT_EQ(loaded.messages[0].text,
                  "Cannot delete file " + (dir / "temp" / leftover).string() + " : " + held.Reason() + " !");
        EXPECT_EQ(loaded.image, before);
    }
}

// Ranges are inclusive over an image holding bytes 1..16. For example, 4..7 sums 5+6+7+8 = 0x1A,
// and 0..15 sums 136. Bytes past the data count as 0xFF each: 15..17 gives 16 + 2·0xFF. An end
// below the start gives 0. The full 32-bit range has 2^32 bytes, so it adds 0xFF for each of the
// 2^32 - 16 missing bytes. The sum is preset to 1 so the test shows the call overwrites it.
// Passing 1 shows one CheckSum message with SumText of the sum.
TEST(FileLoader, ChecksumCoversTheRangeAndCountsMissingDataAsErased) {
    TempDir dir;
    ChunkSeries image(kImagePrefix, kChip.Layout());
    ASSERT_TRUE(image.Write(0, Counting(16)));
    struct Case {
        uint64_t start, end, sum;
    };
    const Case cases[] = {
        {4, 7, 0x1A},
        {0, 15, 136},
        {15, 17, 16 + 2 * 0xFF},  // past the file's end
        {7, 4, 0},                // an empty range
        {0, 0xFFFFFFFF, 136 + (0x100000000ull - 16) * 0xFF},
    };
    for (const auto& c : cases) {
        ScopedMessages messages;
        DataBufferStore buffer;
        uint64_t sum = 1;
        ASSERT_EQ(ComputeCheckSum(image, c.start, c.end, 1, buffer, sum), 1);
        EXPECT_EQ(sum, c.sum) << c.start << ".." << c.end;
        EXPECT_EQ(buffer.GetSumValue(), static_cast<uint32_t>(c.sum));
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, SumText(c.sum));
        EXPECT_EQ(messages.shown[0].caption, "CheckSum");
    }
}

// FileLength=-2147483648 comes back as 0x80000000, its 32-bit pattern read as unsigned. UserFill
// 90 is 0x5A.
TEST(FileLoader, SettingsComeFromTheLoadSection) {
    TempDir dir;
    const auto ini = dir / "History_1.ini";
    WriteText(ini, "[loaddlg]\r\nUserFill=90\r\ndistsadd=256\r\nUnuserFillCheck=1\r\nFileLength=-2147483648\r\n"
                   "SourceSAdd=16\r\nSourceEAdd=31\r\n");
    LoadRequest request;
    ReadLoadSettings(ini, request);
    EXPECT_EQ(request.fill, 90);
    EXPECT_EQ(request.destStart, 256u);
    EXPECT_TRUE(request.useSourceRange);
    EXPECT_EQ(request.fileLength, 0x80000000u);
    EXPECT_EQ(request.sourceStart, 16u);
    EXPECT_EQ(request.sourceEnd, 31u);
}

}  // namespace

namespace {

// Every report the loader makes, with the caption each window was shown under.
class RecordingProgress : public Progress {
public:
    // The caption and max are only stored here. Show stamps them onto the window, so a window
    // keeps whatever caption was last set, even one left over from earlier use.
    void SetCaption(const std::string& text) override { caption_ = text; }
    void SetMax(uint64_t max) override { max_ = max; }
    void SetPosition(uint64_t position) override { Current().positions.push_back(position); }
    void Step() override { ++Current().steps; }
    void Finish() override { Current().finished = true; }
    // Reports made before this Show have built up in pending_ and move into the new window.
    // pending_ is then reset for the next one.
    void Show() override {
        pending_.caption = caption_;
        pending_.max = max_;
        windows.push_back(std::move(pending_));
        pending_ = {};
    }
    void Close() override { Current().closed = true; }

    struct Window {
        std::string caption;
        uint64_t max = 0;
        std::vector<uint64_t> positions;
        int steps = 0;
        bool finished = false, closed = false;
    };
    std::vector<Window> windows;

private:
    // Reports before a window shows belong to it.
    Window& Current() { return windows.empty() || windows.back().closed ? pending_ : windows.back(); }
    Window pending_;
    std::string caption_ = "Progress";
    uint64_t max_ = 100;
};

// The data is 3·kBlock + 100 bytes, so it spans four blocks. That is why each count-style window
// has max 4 and ends at position 3 or later. The Intel file has 32-byte data records addressed by
// the low 16 bits of the offset. An extended linear address record (type 4) carrying the upper 16
// bits comes before each 64 KiB boundary.
TEST(FileLoader, ProgressShowsTheDecodeTheCopyAndTheSumInTurn) {
    TempDir dir;
    const auto data = Counting(3 * kBlock + 100);
    WriteAll(dir / "data.bin", data);
    std::vector<std::string> records;
    for (uint64_t at = 0; at < data.size(); at += 32) {
        if (at % 0x10000 == 0) records.push_back(IntelRecord(4, 0, {0, static_cast<uint8_t>(at >> 16)}));
        records.push_back(IntelRecord(0, static_cast<uint16_t>(at),
                                      std::vector<uint8_t>(data.begin() + static_cast<long>(at),
                                                           data.begin() + static_cast<long>(std::min<uint64_t>(at + 32, data.size())))));
    }
    WriteText(dir / "data.hex", Lines(records));
    struct Case {
        const char* file;
        FileFormat format;
        std::vector<std::string> windows;  // captions in the order the windows were shown
    };
    const Case cases[] = {
        {"data.bin", FileFormat::Binary, {"Copy Data", "Get Sum"}},
        // The decoder keeps the caption of the window's last use.
        {"data.hex", FileFormat::IntelHex, {"Get Sum", "Copy Data", "Get Sum"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ScopedMessages messages;
        RecordingProgress progress;
        // Presetting "Get Sum" shows that the decode window takes the caption already set, since
        // nothing sets a new one before it shows.
        progress.SetCaption("Get Sum");  // as the binary load left it
        LoadRequest request;
        request.fileName = (dir / c.file).string();
        request.format = c.format;
        request.showSum = 0;
        DataBufferStore buffer;
        LoadOutcome outcome;
        ASSERT_EQ(LoadFileToBuffer(request, kChip, buffer, outcome, progress), 1);
        std::vector<std::string> captions;
        for (const auto& w : progress.windows) captions.push_back(w.caption);
        EXPECT_EQ(captions, c.windows);
        for (size_t i = 0; i < progress.windows.size(); ++i) {
            const auto& w = progress.windows[i];
            SCOPED_TRACE(w.caption);
            EXPECT_TRUE(w.closed);
            // Only a hex load has a decode window, and it comes first. Every other window is a
            // copy or sum window in count style.
            const bool decode = c.format != FileFormat::Binary && i == 0;
            if (decode) {
                // Percent style: from 0, a step per hundredth, the full bar.
                EXPECT_EQ(w.positions, std::vector<uint64_t>{0});
                EXPECT_GE(w.steps, 99);
                EXPECT_TRUE(w.finished);
                continue;
            }
            // Count style: one step per block, moving on to the last block.
            EXPECT_EQ(w.max, 4u);
            ASSERT_FALSE(w.positions.empty());
            EXPECT_EQ(w.positions.front(), 0u);
            EXPECT_TRUE(std::is_sorted(w.positions.begin(), w.positions.end()));
            EXPECT_GE(w.positions.back(), 3u);
            // Only the sum window reports Finish. The copy window closes without it.
            EXPECT_EQ(w.finished, w.caption == "Get Sum");
        }
    }
}

}  // namespace
