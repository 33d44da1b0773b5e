#include "buffer/save_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <sstream>

#include "buffer/hex_image.h"
#include "planted_files.h"
#include "platform/replace_file.h"
#include "tool_fixture.h"

namespace {

namespace fs = std::filesystem;

// 64 KB blocks, 1 MiB files, 64 MiB in all: room for ranges past 64 KB and 16 MiB.
constexpr ChunkLayout kMiB{0x10000, 16, 64};

bool HaveSrecCat() { return std::system("command -v srec_cat >/dev/null 2>&1") == 0; }

std::vector<uint8_t> RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(n);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    return bytes;
}

TEST(SaveFile, BinarySavesTheBlocksFromZeroOneOutputPerChunkFile) {
    TempDir dir;
    std::mt19937 rng(11);
    constexpr ChunkLayout kSmall{7, 3, 6};
    ModelImage image(dir / "temp", kSmall, rng);
    const std::string name = (dir / "image.bin").string();
    // The end lies in block 7: blocks 0..7 over three outputs of 3, 3 and 2 blocks, whatever the start.
    ASSERT_TRUE(SaveImage(image.series, SaveFormat::Binary, name, {30, 7 * 7 + 2}));
    const std::vector<std::pair<std::string, std::size_t>> expected = {{"image.bin", 21}, {"image.bin1", 21}, {"image.bin2", 14}};
    std::size_t at = 0;
    for (const auto& [file, size] : expected) {
        EXPECT_EQ(ReadAll(dir / file), std::vector<uint8_t>(image.bytes.begin() + long(at), image.bytes.begin() + long(at + size)))
            << file;
        at += size;
    }
    EXPECT_FALSE(fs::exists(dir / "image.bin3"));
    EXPECT_EQ(SaveOutputs(name, SaveFormat::Binary, kSmall, 7 * 7 + 2).size(), 3u);
    EXPECT_EQ(SaveOutputs(name, SaveFormat::IntelHex, kSmall, 7 * 7 + 2).size(), 1u);
}

TEST(SaveFile, ARangeEndingInsideABlockSavesTheWholeBlock) {
    TempDir dir;
    const ChunkSeries image(dir / "temp", kImagePrefix, MakeGeometry(2048, 64, 1, true).Layout());
    ASSERT_TRUE(SaveImage(image, SaveFormat::Binary, (dir / "one.bin").string(), {0, 0x1FFFF}));
    EXPECT_EQ(ReadAll(dir / "one.bin"), std::vector<uint8_t>(135168, 0xFF));
    // 8193 blocks of 2048 x 64 span two chunk files.
    EXPECT_EQ(SaveOutputs("x.bin", SaveFormat::Binary, MakeGeometry(2048, 64, 1, false).Layout(), 8193ull * 131072 - 1),
              (std::vector<fs::path>{"x.bin", "x.bin1"}));
}

struct HexCase {
    SaveFormat format;
    const char* srecFormat;  // srec_cat's name of it
    HexFormat ours;
    ToolRange range;
};

// Intel HEX as every reader takes it alike: no data record crosses a 64 KB page, and the data runs on
// from start without a gap, so each new page's data comes after an 04 record naming that page.
void ExpectIntelRecordsInsidePages(const std::vector<uint8_t>& text, uint64_t start, uint64_t length) {
    uint64_t upper = 0, next = start;
    std::istringstream lines(std::string(text.begin(), text.end()));
    for (std::string line; std::getline(lines, line);) {
        const auto field = [&line](std::size_t at, std::size_t digits) {
            return std::stoull(line.substr(at, digits), nullptr, 16);
        };
        const uint64_t count = field(1, 2), offset = field(3, 4), type = field(7, 2);
        if (type == 4) upper = field(9, 4) << 16;
        if (type != 0) continue;
        EXPECT_LE(offset + count, 0x10000u) << line;
        EXPECT_EQ(upper + offset, next) << line;
        next = upper + offset + count;
    }
    EXPECT_EQ(next, start + length);
}

TEST(SaveFile, HexOutputsReadBackAsTheRangeBySrecCatAndOurLoader) {
    const bool srecCat = HaveSrecCat();
    const HexCase cases[] = {
        {SaveFormat::IntelHex, "-intel", HexFormat::Intel, {0xFFE3, 0x2003A}},  // crosses two 64 KB pages
        {SaveFormat::IntelHex, "-intel", HexFormat::Intel, {0, 0x1F}},           // one whole record
        {SaveFormat::MotorolaS1, "-motorola", HexFormat::Motorola, {0xFF00, 0xFFFF}},
        {SaveFormat::MotorolaS2, "-motorola", HexFormat::Motorola, {0xFEFFF0, 0xFF0100}},
        {SaveFormat::MotorolaS3, "-motorola", HexFormat::Motorola, {0x1000005, 0x1004000}},
        {SaveFormat::Tektronix, "-tektronix", HexFormat::Tektronix, {0x10, 0x0FFF}},
        {SaveFormat::Tektronix, "-tektronix", HexFormat::Tektronix, {0xFFE1, 0xFFFF}},
    };
    for (const HexCase& c : cases) {
        SCOPED_TRACE(std::string(c.srecFormat) + " " + std::to_string(c.range.start));
        TempDir dir;
        ChunkSeries image(dir / "temp", kImagePrefix, kMiB);
        const auto data = RandomBytes(c.range.Length(), unsigned(c.range.start));
        ASSERT_TRUE(image.Write(c.range.start, data));
        const fs::path out = dir / "out.hex";
        ASSERT_TRUE(SaveImage(image, c.format, out.string(), c.range));
        // srec_cat and our loader both read a record across a page as running on, so only the text shows it.
        if (c.format == SaveFormat::IntelHex)
            ExpectIntelRecordsInsidePages(ReadAll(out), c.range.start, c.range.Length());

        if (srecCat) {
            const fs::path back = dir / "back.bin";
            char command[512];
            std::snprintf(command, sizeof command, "srec_cat '%s' %s -crop 0x%llX 0x%llX -offset -0x%llX -o '%s' -binary",
                          out.c_str(), c.srecFormat, (unsigned long long)c.range.start,
                          (unsigned long long)c.range.end + 1, (unsigned long long)c.range.start, back.c_str());
            ASSERT_EQ(std::system(command), 0) << command;
            EXPECT_EQ(ReadAll(back), data) << "srec_cat";
        }

        ChunkSeries loaded(dir.Path(), "loaded", kMiB);
        DecodeResult result;
        ASSERT_EQ(DecodeHexFile(c.ours, 0xFF, fs::file_size(out), out.string(), 0, loaded, 0, result), 1);
        std::vector<uint8_t> ours(data.size());
        ASSERT_TRUE(loaded.Read(c.range.start, ours));
        EXPECT_EQ(ours, data) << "our loader";
    }
    if (!srecCat) GTEST_SKIP() << "srec_cat missing: read back by our loader only";
}

TEST(SaveFile, RefusesWhatTheFormatOrTheFolderCannotTake) {
    TempDir dir;
    const ChunkSeries image(dir / "temp", kImagePrefix, kMiB);
    const struct {
        SaveFormat format;
        ToolRange range;
        fs::path name;
        const char* message;
    } cases[] = {
        {SaveFormat::MotorolaS1, {0, 0x10000}, dir / "a.s19", "Motorola S1 records reach address 000000FFFF at most; the range ends at 0000010000 !"},
        {SaveFormat::Tektronix, {0xFFFF, 0x10000}, dir / "a.tek", "Tektronix HEX records reach address 000000FFFF at most"},
        {SaveFormat::MotorolaS2, {5, 0x1000000}, dir / "a.s28", "Motorola S2 records reach address 0000FFFFFF at most"},
        {SaveFormat::IntelHex, {0, 0x100000000}, dir / "a.hex", "Intel Hex records reach address 00FFFFFFFF at most"},
        {SaveFormat::Binary, {0, 10}, dir / "temp" / "temp0.bin", "Cannot save into the temp folder"},
        {SaveFormat::Binary, {0, 10}, dir / "temp" / ".." / "temp" / "x", "Cannot save into the temp folder"},
        {SaveFormat::Binary, {0, 10}, dir / "linked.bin", "Cannot save into the temp folder"},
    };
    WriteAll(image.FilePath(0), std::vector<uint8_t>(100, 7));
    fs::create_hard_link(image.FilePath(0), dir / "linked.bin");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.string());
        const auto before = Snapshot(dir / "temp");
        const bool existed = fs::exists(c.name);
        const IoResult r = SaveImage(image, c.format, c.name.string(), c.range);
        EXPECT_FALSE(r);
        EXPECT_EQ(r.message.rfind(c.message, 0), 0u) << r.message;
        EXPECT_EQ(fs::exists(c.name), existed);
        EXPECT_EQ(Snapshot(dir / "temp"), before);
    }
}

// A file-size limit on the process stands for a full device: writes past it fail.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{bytes, old_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

// The test folder's entries beside the image: files with their bytes, folders by name.
std::map<std::string, std::vector<uint8_t>> Beside(const fs::path& folder) {
    std::map<std::string, std::vector<uint8_t>> entries;
    for (const auto& entry : fs::directory_iterator(folder))
        entries[entry.path().filename().string()] = entry.is_directory() ? std::vector<uint8_t>{} : ReadAll(entry.path());
    return entries;
}

// A save that fails leaves every old output byte for byte and no file of its own; only a save that got
// as far as writing says that nothing was changed.
TEST(SaveFile, AFailedSaveLeavesTheOldFilesAsTheyWere) {
    const struct {
        const char* what;
        SaveFormat format;
        uint64_t dataAt;  // the image holds 3 MiB from here on
        ToolRange range;
        rlim_t sizeLimit;     // 0: none
        const char* blocked;  // an output that is a folder
        bool readOnly;        // out.bin without its owner's write bit
        const char* name;     // the name typed, in the test's folder
        const char* failing;  // the message, @ standing for the test's folder
        bool begun;           // an output was under way when the save failed
        bool finishFails;     // the disk reports the failed write only at the flush
    } cases[] = {
        {"chunk files copied in the kernel", SaveFormat::Binary, 0, {0, (3u << 20) - 1}, 200 << 10, nullptr, false,
         "out.bin", "Cannot write file @out.bin : File too large !", true, false},
        {"missing chunk files padded", SaveFormat::Binary, 1u << 20, {0, (3u << 20) - 1}, 200 << 10, nullptr, false,
         "out.bin", "Cannot write file @out.bin : File too large !", true, false},
        {"hex text", SaveFormat::MotorolaS3, 0, {0x100, (1u << 20)}, 200 << 10, nullptr, false, "out.bin",
         "Cannot write file @out.bin : File too large !", true, false},
        {"the second output after the first was written", SaveFormat::Binary, 0, {0, (3u << 20) - 1}, 0, "out.bin1",
         false, "out.bin", "Cannot create file @out.bin1 : Is a directory !", true, false},
        {"a read-only output", SaveFormat::Binary, 0, {0, 10}, 0, nullptr, true, "out.bin",
         "Cannot create file @out.bin : Permission denied !", false, false},
        {"no folder for the output", SaveFormat::IntelHex, 0, {0, 10}, 0, nullptr, false, "none/out.bin",
         "Cannot create file @none/out.bin : No such file or directory !", false, false},
        {"the flush of a complete output", SaveFormat::Binary, 0, {0, 10}, 0, nullptr, false, "out.bin",
         "Cannot write file @out.bin : Input/output error !", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ChunkSeries image(dir / "temp", kImagePrefix, kMiB);
        ASSERT_TRUE(image.Write(c.dataAt, RandomBytes(3u << 20, 5)));
        WriteText(dir / "out.bin", "old output");
        WriteText(dir / "out.bin2", "old output 2");
        if (c.blocked) fs::create_directories(dir / c.blocked);
        if (c.readOnly) fs::permissions(dir / "out.bin", fs::perms::owner_read);
        const auto before = Beside(dir.Path());
        const std::string folder = dir.Path().string() + "/";
        IoResult r;
        {
            const FileSizeLimit limit(c.sizeLimit ? c.sizeLimit : RLIM_INFINITY);
            const FinishCalls finish = ReplacementFinishCalls();
            if (c.finishFails) {
                ReplacementFinishCalls().flush = [](int) {
                    errno = EIO;
                    return -1;
                };
            }
            r = SaveImage(image, c.format, folder + c.name, c.range);
            ReplacementFinishCalls() = finish;
        }
        EXPECT_FALSE(r);
        std::string expected = std::string(c.failing) + (c.begun ? "\nThe save was not completed; no file was changed." : "");
        expected.replace(expected.find('@'), 1, folder);
        EXPECT_EQ(r.message, expected);
        EXPECT_EQ(Beside(dir.Path()), before);
    }
}

// Whatever stands in a chunk file's place that is not the program's own file is not saved: an outside
// file's bytes never reach the output, a FIFO is never waited on, and the old output stays.
TEST(SaveFile, NothingButTheProgramsOwnChunkFilesIsSaved) {
    for (const PlantedFile& planted : kPlantedFiles) {
        for (const SaveFormat format : {SaveFormat::Binary, SaveFormat::IntelHex}) {
            SCOPED_TRACE(std::string(planted.what) + (format == SaveFormat::Binary ? ", binary" : ", Intel HEX"));
            TempDir dir;
            const ChunkSeries image(dir / "temp", kImagePrefix, kMiB);
            planted.plant(image.FilePath(0), dir / "elsewhere.bin");
            WriteText(dir / "out.bin", "old output");
            const auto before = Beside(dir.Path());
            const IoResult r = SaveImage(image, format, (dir / "out.bin").string(), {0, 10});
            EXPECT_FALSE(r);
            EXPECT_EQ(r.message, PlantedFileMessage(image.FilePath(0), planted) +
                                     "\nThe save was not completed; no file was changed.");
            EXPECT_EQ(Beside(dir.Path()), before);
        }
    }
}

// A name that is a symbolic link stays a link, and the file it names gets the new content with its own
// mode; a link to a file not yet made makes that file.
// The operator's own link as an output name stays a link and its target gets the output; one to a file that
// does not exist is refused by its name, and nothing is created where it points.
TEST(SaveFile, ALinkedOutputStaysALinkAndItsTargetIsReplaced) {
    TempDir dir;
    std::vector<uint8_t> data(0x20);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 3);
    ChunkSeries image(dir / "temp", kImagePrefix, kMiB);
    ASSERT_TRUE(image.Write(0, data));
    fs::create_directories(dir / "real");
    WriteText(dir / "real" / "kept.hex", std::string(5000, 'o'));
    fs::permissions(dir / "real" / "kept.hex", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("real/kept.hex", dir / "kept.hex");
    fs::create_symlink("real/new.hex", dir / "new.hex");
    const std::string hex = ":20000000000306090C0F1215181B1E2124272A2D303336393C3F4245484B4E5154575A5D10\r\n:00000001FF\r\n";
    ASSERT_TRUE(SaveImage(image, SaveFormat::IntelHex, (dir / "kept.hex").string(), {0, 0x1F}));
    EXPECT_TRUE(fs::is_symlink(dir / "kept.hex"));
    const auto bytes = ReadAll(dir / "real" / "kept.hex");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), hex);
    EXPECT_EQ(fs::status(dir / "real" / "kept.hex").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    const IoResult dangling = SaveImage(image, SaveFormat::IntelHex, (dir / "new.hex").string(), {0, 0x1F});
    EXPECT_FALSE(dangling);
    EXPECT_EQ(dangling.message, "Cannot write through the symbolic link " + (dir / "new.hex").string() +
                                    " : its target " + (dir / "real/new.hex").string() + " does not exist !");
    EXPECT_TRUE(fs::is_symlink(dir / "new.hex"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir / "real")) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"kept.hex"}));
}

// Run as root (sudo, for the programmer), Save writes over a user's output as that user's file, with its
// group and mode, and makes a new output in a user's folder as the folder owner's: the user can still
// write and remove both.
TEST(SaveFile, AsRootOutputsStayTheirOwnersOrBecomeTheFolderOwners) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give files to other users";
    constexpr uid_t kNobody = 65534;
    constexpr gid_t kUsers = 100;
    TempDir dir;
    ChunkSeries image(dir / "temp", kImagePrefix, kMiB);
    ASSERT_TRUE(image.Write(0, std::vector<uint8_t>(0x20, 0x11)));
    const fs::path user = dir / "user";
    fs::create_directory(user);
    ASSERT_EQ(::chown(user.c_str(), kNobody, kNobody), 0);
    WriteText(user / "kept.hex", "old");
    ASSERT_EQ(::chown((user / "kept.hex").c_str(), kNobody, kUsers), 0);
    ASSERT_EQ(::chmod((user / "kept.hex").c_str(), 0640), 0);
    const struct {
        const char* name;
        gid_t group;
        mode_t mode;  // 0: a new file's, whatever the mask makes it
    } cases[] = {{"kept.hex", kUsers, 0640}, {"new.hex", kNobody, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SaveImage(image, SaveFormat::IntelHex, (user / c.name).string(), {0, 0x1F}));
        struct stat st {};
        ASSERT_EQ(::stat((user / c.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, kNobody);
        EXPECT_EQ(st.st_gid, c.group);
        if (c.mode != 0) {
            EXPECT_EQ(st.st_mode & 07777, c.mode);
        }
        EXPECT_NE(ReadAll(user / c.name).size(), 3u);
    }
}

}  // namespace
