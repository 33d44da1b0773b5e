#include "buffer/chunk_series.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <vector>

#include "buffer/save_file.h"
#include "planted_files.h"
#include "platform/paths.h"
#include "temp_dir.h"
#include "tests/platform/watched_node.h"
#include "undeletable_file.h"

namespace {

// Seven-byte blocks, three per file: 21-byte files that no power of two divides.
constexpr ChunkLayout kSmall{7, 3, 6};

// The image as one flat array; bytes no write reached read 0xFF.
struct FlatImage {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kSmall.ImageLimit(), 0xFF);
};

TEST(ChunkSeries, LocatesAddressesByFileCapacity) {
    struct Case {
        ChunkLayout layout;
        uint64_t address;
        uint64_t file, offset;
    };
    const ChunkLayout big2048{131072, 8192, 1024};    // 2048 x 64 without spare data: 1 GiB files
    const ChunkLayout spare2048{135168, 8192, 1024};  // with spare data: 0x42000000-byte files
    const Case cases[] = {
        {big2048, 0x50000000, 1, 0x10000000},
        {spare2048, 0x42000000, 1, 0},
        {spare2048, 0x41FFFFFF, 0, 0x41FFFFFF},
        {kSmall, 20, 0, 20},
        {kSmall, 21, 1, 0},
        {kSmall, 64, 3, 1},
    };
    for (const auto& c : cases) {
        const ChunkSeries series("/nowhere", "temp", c.layout);
        const ChunkPlace place = series.Locate(c.address);
        EXPECT_EQ(place.file, c.file) << c.address;
        EXPECT_EQ(place.offset, c.offset) << c.address;
    }
}

TEST(ChunkSeries, RandomWritesReadsAndCopiesMatchAFlatModel) {
    TempDir dir;
    ChunkSeries series(dir.Path(), "temp", kSmall);
    ChunkSeries other(dir.Path(), "DestTemp", kSmall);
    FlatImage model, otherModel;
    std::mt19937 rng(1234);
    const uint64_t limit = kSmall.ImageLimit();
    for (int step = 0; step < 400; ++step) {
        const uint64_t at = rng() % limit;
        const uint64_t len = rng() % std::min<uint64_t>(limit - at, 50);
        switch (rng() % 4) {
        case 0: {  // write, often across file boundaries
            std::vector<uint8_t> data(len);
            for (auto& b : data) b = static_cast<uint8_t>(rng());
            ASSERT_TRUE(series.Write(at, data));
            std::copy(data.begin(), data.end(), model.bytes.begin() + static_cast<long>(at));
            break;
        }
        case 1: {
            std::vector<uint8_t> got(len);
            ASSERT_TRUE(series.Read(at, got));
            ASSERT_TRUE(std::equal(got.begin(), got.end(), model.bytes.begin() + static_cast<long>(at)))
                << "read at " << at << " length " << len;
            break;
        }
        case 2: {  // the image's first len bytes to another series at an unaligned start
            ASSERT_TRUE(CopyImageRange(&series, other, at, len, 0));
            std::copy_n(model.bytes.begin(), len, otherModel.bytes.begin() + static_cast<long>(at));
            break;
        }
        case 3: {
            ASSERT_TRUE(CopyImageRange(nullptr, other, at, len, 0x5A));
            std::fill_n(otherModel.bytes.begin() + static_cast<long>(at), len, 0x5A);
            break;
        }
        }
    }
    std::vector<uint8_t> all(limit), otherAll(limit);
    ASSERT_TRUE(series.Read(0, all));
    ASSERT_TRUE(other.Read(0, otherAll));
    EXPECT_EQ(all, model.bytes);
    EXPECT_EQ(otherAll, otherModel.bytes);
    uint64_t sum = 0, expected = 0;
    ASSERT_TRUE(series.Sum(5, limit - 9, sum));
    for (uint64_t i = 5; i < limit - 4; ++i) expected += model.bytes[i];
    EXPECT_EQ(sum, expected);
}

TEST(ChunkSeries, MissingAndShortFilesReadErased) {
    TempDir dir;
    const ChunkSeries series(dir.Path(), "temp", kSmall);
    WriteAll(series.FilePath(1), {1, 2, 3});  // file 0 missing, file 1 short
    std::vector<uint8_t> got(30);
    ASSERT_TRUE(series.Read(15, got));
    std::vector<uint8_t> expected(30, 0xFF);
    expected[6] = 1, expected[7] = 2, expected[8] = 3;
    EXPECT_EQ(got, expected);
    uint64_t sum = 0;
    ASSERT_TRUE(series.Sum(0, 42, sum));
    EXPECT_EQ(sum, 39u * 0xFF + 6);
    EXPECT_EQ(series.ImageEnd(), 24u);
}

// The program folder deleted under the program: the image went with it, and a file that is not there no
// longer reads as erased (a Save or a sum would pass off a blank image as the lost one). With the folder in
// place the same hole reads 0xFF again.
TEST(ChunkSeries, WithTheProgramFolderDeletedAMissingFileIsNoErasedOne) {
    TempDir dir;
    const ChunkSeries series(dir.Path(), "temp", kSmall);
    WriteAll(series.FilePath(1), {1, 2, 3});  // file 0 missing
    const std::filesystem::path cwd = std::filesystem::current_path();
    const std::filesystem::path gone = dir / "app";
    std::filesystem::create_directory(gone);
    std::filesystem::current_path(gone);
    HoldAppDir();
    std::filesystem::remove(gone);
    std::vector<uint8_t> got(30);
    const IoResult read = series.Read(0, got);
    uint64_t sum = 0;
    const IoResult summed = series.Sum(0, 42, sum);
    const IoResult saved = SaveImage(series, SaveFormat::Binary, (dir / "saved.bin").string(), {0, 20});
    HoldAppDir(false);
    std::filesystem::current_path(cwd);

    for (const IoResult* r : {&read, &summed, &saved}) {
        EXPECT_FALSE(*r);
        EXPECT_EQ(r->message.rfind(kOwnFolderGoneText, 0), 0u) << r->message;  // Save adds that nothing changed
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "saved.bin"));
    EXPECT_TRUE(series.Read(0, got)) << "a hole in a folder still there reads erased";
}

// Writes into the deleted folder's temp files (a fill, the editor's store) and a save's target check say what
// happened to the folder, not the name of a chunk file or of the temp folder that went with it.
TEST(ChunkSeries, WithTheProgramFolderDeletedWritesAndSaveTargetsNameTheFolder) {
    TempDir dir;
    const std::filesystem::path cwd = std::filesystem::current_path();
    const std::filesystem::path gone = dir / "app";
    std::filesystem::create_directories(gone / "temp");
    std::filesystem::current_path(gone);
    HoldAppDir();
    std::filesystem::remove_all(gone);
    ChunkSeries image(OwnFolder() / "temp", kImagePrefix, kSmall);  // where the program keeps its image
    const std::vector<uint8_t> bytes{1, 2, 3};
    const IoResult written = image.Write(0, bytes);
    const IoResult filled = image.Fill(0, 20, 0);
    const IoResult checked = CheckSaveTarget(SaveFormat::Binary, {0, 20}, {dir / "saved.bin"});
    HoldAppDir(false);
    std::filesystem::current_path(cwd);

    for (const IoResult* r : {&written, &filled, &checked}) {
        EXPECT_FALSE(*r);
        EXPECT_EQ(r->message, kOwnFolderGoneText);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "saved.bin"));
}

TEST(ChunkSeries, WritePastTheLastFileIsRefusedBeforeWriting) {
    TempDir dir;
    ChunkSeries series(dir.Path(), "temp", kSmall);
    const std::vector<uint8_t> data(10, 1);
    const IoResult r = series.Write(kSmall.ImageLimit() - 5, data);
    EXPECT_FALSE(r);
    EXPECT_EQ(r.message, "The image would need more than 6 temp files !");
    EXPECT_FALSE(std::filesystem::exists(series.FilePath(5)));
}

TEST(ChunkSeries, WriteIntoAFolderThatCannotHoldFilesReportsTheFile) {
    TempDir dir;
    WriteText(dir / "blocked", "a file where the folder should be");
    ChunkSeries series(dir / "blocked", "temp", kSmall);
    const IoResult r = series.Write(0, std::vector<uint8_t>(3, 1));
    EXPECT_FALSE(r);
    EXPECT_NE(r.message.find("temp0.bin"), std::string::npos) << r.message;
}

// Run as root (sudo, for the programmer) in a user's program folder, the temp folder and the chunk files
// it makes are the folder owner's: that user's next run must write and clear them. A file of root's put
// under a chunk file's name by a hard link is never given away with them, nor a third user's chunk file.
TEST(ChunkSeries, AsRootWhatItMakesIsTheProgramFolderOwners) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root makes files for others";
    constexpr uid_t kNobody = 65534;
    constexpr uid_t kThirdUser = 65533;  // a number is owner enough
    TempDir dir;
    const std::filesystem::path app = dir / "app", temp = app / "temp", roots = dir / "roots.bin";
    std::filesystem::create_directory(app);
    ASSERT_EQ(::chown(app.c_str(), kNobody, kNobody), 0);
    SetTempFolder(temp);
    EXPECT_TRUE(EnsureTempFolder());
    SetTempFolder({});
    ChunkSeries series(temp, kImagePrefix, kSmall);
    EXPECT_TRUE(series.Write(0, std::vector<uint8_t>(3, 1)));
    WriteText(roots, "root's");
    std::filesystem::create_hard_link(roots, series.FilePath(1));
    series.Write(21, std::vector<uint8_t>(3, 1));  // refused or not: the file stays root's
    WriteText(series.FilePath(2), "a third user's");
    ASSERT_EQ(::chown(series.FilePath(2).c_str(), kThirdUser, kThirdUser), 0);
    series.Write(42, std::vector<uint8_t>(3, 1));  // refused or not: the file stays that user's
    const struct {
        std::filesystem::path made;
        uid_t owner;
    } cases[] = {{temp, kNobody}, {series.FilePath(0), kNobody}, {roots, 0}, {series.FilePath(2), kThirdUser}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.made.string());
        struct stat st {};
        ASSERT_EQ(::lstat(c.made.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_gid, c.owner);
    }
}

// The program's own files in temp are never written through a symbolic link planted in their place,
// whether the link names a file elsewhere or one not yet made: every writer refuses and says which file.
TEST(ChunkSeries, WritersNeverFollowALinkPlantedInPlaceOfTheirFile) {
    const std::function<IoResult(ChunkSeries&)> writers[] = {
        [](ChunkSeries& s) { return s.Write(2, std::vector<uint8_t>(5, 1)); },
        [](ChunkSeries& s) { return s.Fill(0, 30, 0x12); },
        [](ChunkSeries& s) {
            ChunkStreamWriter writer(s);
            IoResult r = writer.Write(0, std::vector<uint8_t>(5, 1));
            return r ? writer.Close() : r;
        },
        [](ChunkSeries& s) { return CopyImageRange(nullptr, s, 0, 14, 0x34); },
    };
    for (const char* prefix : {kImagePrefix, kStagingPrefix, kSourceScratchPrefix}) {
        for (std::size_t w = 0; w < std::size(writers); ++w) {
            SCOPED_TRACE(std::string(prefix) + " writer " + std::to_string(w));
            TempDir dir;
            ChunkSeries series(dir / "temp", prefix, kSmall);
            WriteText(dir / "elsewhere.bin", "not the program's");
            std::filesystem::create_symlink("../elsewhere.bin", series.FilePath(0));
            std::filesystem::create_symlink("../made.bin", series.FilePath(1));
            const IoResult r = writers[w](series);
            EXPECT_FALSE(r);
            EXPECT_NE(r.message.find(series.FilePath(0).string()), std::string::npos) << r.message;
            const auto outside = ReadAll(dir / "elsewhere.bin");
            EXPECT_EQ(std::string(outside.begin(), outside.end()), "not the program's");
            EXPECT_FALSE(std::filesystem::exists(dir / "made.bin"));
            EXPECT_TRUE(std::filesystem::is_symlink(series.FilePath(0)));
        }
    }
}

// Every way the series is read opens its files one way: whatever stands in a chunk file's place that is
// not the program's own regular file is refused at once, and says what it is.
TEST(ChunkSeries, ReadersRefuseAnythingButTheProgramsOwnFile) {
    const std::function<IoResult(const ChunkSeries&, ChunkSeries&)> readers[] = {
        [](const ChunkSeries& s, ChunkSeries&) {
            std::vector<uint8_t> bytes(10);
            return s.Read(2, bytes);
        },
        [](const ChunkSeries& s, ChunkSeries&) {
            uint64_t sum = 0;
            return s.Sum(0, 30, sum);
        },
        [](const ChunkSeries& s, ChunkSeries& out) { return CopyImageToScratch(s, out, 0, 14); },
        [](const ChunkSeries& s, ChunkSeries& out) { return CopyImageRange(&s, out, 0, 14, 0); },
    };
    for (const PlantedFile& planted : kPlantedFiles) {
        for (std::size_t r = 0; r < std::size(readers); ++r) {
            SCOPED_TRACE(std::string(planted.what) + ", reader " + std::to_string(r));
            TempDir dir;
            const ChunkSeries image(dir / "temp", kImagePrefix, kSmall);
            ChunkSeries out(dir / "temp", kSourceScratchPrefix, kSmall);
            planted.plant(image.FilePath(0), dir / "elsewhere.bin");
            const IoResult result = readers[r](image, out);
            EXPECT_FALSE(result);
            EXPECT_EQ(result.message, PlantedFileMessage(image.FilePath(0), planted));
            EXPECT_EQ(out.ImageEnd(), 0u) << "nothing was copied";
        }
    }
}

// A device or FIFO in a chunk file's place is refused by its name by every reader and writer: none
// opens it, since opening one has effects of its own.
TEST(ChunkSeries, NoReaderOrWriterOpensADeviceOrFifoInAChunkFilesPlace) {
    const std::function<IoResult(ChunkSeries&, ChunkSeries&)> users[] = {
        [](ChunkSeries& s, ChunkSeries&) {
            std::vector<uint8_t> bytes(10);
            return s.Read(2, bytes);
        },
        [](ChunkSeries& s, ChunkSeries&) {
            uint64_t sum = 0;
            return s.Sum(0, 30, sum);
        },
        [](ChunkSeries& s, ChunkSeries& out) { return CopyImageToScratch(s, out, 0, 14); },
        [](ChunkSeries& s, ChunkSeries&) { return s.Write(2, std::vector<uint8_t>(5, 1)); },
        [](ChunkSeries& s, ChunkSeries&) { return s.Reserve(0, 14); },
        [](ChunkSeries& s, ChunkSeries&) {
            ChunkStreamWriter writer(s);
            IoResult r = writer.Write(0, std::vector<uint8_t>(5, 1));
            return r ? writer.Close() : r;
        },
    };
    for (const SpecialKind kind : kSpecialKinds) {
        for (std::size_t u = 0; u < std::size(users); ++u) {
            TempDir dir;
            ChunkSeries image(dir / "temp", kImagePrefix, kSmall);
            ChunkSeries out(dir / "temp", kSourceScratchPrefix, kSmall);
            SpecialFile special(kind, image.FilePath(0));
            if (!special.Made()) continue;  // a device needs root
            SCOPED_TRACE(std::string(special.What()) + ", user " + std::to_string(u));
            const IoResult result = users[u](image, out);
            EXPECT_FALSE(result);
            EXPECT_EQ(result.message, "Cannot open file " + special.Path().string() + " : " + special.Reason() + " !");
            EXPECT_FALSE(special.Opened());
        }
    }
}

// Whatever is left under a series' names goes, of any kind; a link goes without its target, and names
// of other series or other kinds stay.
TEST(ChunkSeries, ClearingASeriesTakesEveryKindOfLeftover) {
    TempDir dir;
    const ChunkSeries series(dir / "temp", kImagePrefix, kSmall);
    WriteText(series.FilePath(0), "a file");
    std::filesystem::create_directories(series.FilePath(1) / "deeper" / "still");
    WriteText(series.FilePath(1) / "deeper" / "held.bin", "held");
    WriteText(dir / "outside.bin", kOutsideBytes);
    std::filesystem::create_symlink(dir / "outside.bin", series.FilePath(2));
    std::filesystem::create_symlink(dir / "none.bin", series.FilePath(3));
    ASSERT_EQ(::mkfifo(series.FilePath(4).c_str(), 0600), 0);
    const std::string kept[] = {"temp5.txt", "tempX.bin", "LoadTemp0.bin", "temp05.bin"};
    for (const std::string& name : kept) WriteText(dir / "temp" / name, name);
    ASSERT_TRUE(series.RemoveFiles());
    for (uint64_t file = 0; file < 5; ++file) {
        std::error_code ec;
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(series.FilePath(file), ec))) << file;
    }
    const auto outside = ReadAll(dir / "outside.bin");
    EXPECT_EQ(std::string(outside.begin(), outside.end()), kOutsideBytes);
    for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(dir / "temp" / name)) << name;
}

// What cannot be cleared is named, each one, and the rest is cleared all the same.
TEST(ChunkSeries, ClearingASeriesNamesEveryLeftoverItCannotClear) {
    TempDir dir;
    const ChunkSeries series(dir / "temp", kImagePrefix, kSmall);
    UndeletableFile held, alone;
    if (!held.Make(series.FilePath(1) / "held.bin") || !alone.Make(series.FilePath(3)))
        GTEST_SKIP() << "no undeletable leftover can be made here";
    WriteText(series.FilePath(0), "a file");
    WriteText(series.FilePath(2), "a file");
    const IoResult r = series.RemoveFiles();
    EXPECT_FALSE(r);
    EXPECT_EQ(r.message, "Cannot delete file " + series.FilePath(1).string() + " : " + held.Reason() + " !\n" +
                             "Cannot delete file " + series.FilePath(3).string() + " : " + alone.Reason() + " !");
    EXPECT_FALSE(std::filesystem::exists(series.FilePath(0)));
    EXPECT_FALSE(std::filesystem::exists(series.FilePath(2)));
}

TEST(ChunkSeries, StreamWriterPadsGapsAndSplitsAtFileEnds) {
    TempDir dir;
    ChunkSeries series(dir.Path(), "temp", kSmall);
    FlatImage model;
    ChunkStreamWriter writer(series);
    const std::pair<uint64_t, size_t> pieces[] = {{3, 4}, {10, 15}, {40, 30}, {41, 2}, {100, 3}};
    uint8_t value = 1;
    for (const auto& [at, len] : pieces) {
        const std::vector<uint8_t> data(len, value++);
        ASSERT_TRUE(writer.Write(at, data));
        std::copy(data.begin(), data.end(), model.bytes.begin() + static_cast<long>(at));
    }
    ASSERT_TRUE(writer.Close());
    std::vector<uint8_t> all(kSmall.ImageLimit());
    ASSERT_TRUE(series.Read(0, all));
    EXPECT_EQ(all, model.bytes);
    EXPECT_EQ(std::filesystem::file_size(series.FilePath(1)), 21u) << "the gap is written, not left sparse";
    EXPECT_FALSE(writer.Write(kSmall.ImageLimit() - 1, std::vector<uint8_t>(2, 0)));
}

TEST(ChunkSeries, ScratchCopyStartsAtZeroAndReplacesLeftovers) {
    TempDir dir;
    ChunkSeries image(dir.Path(), "temp", kSmall);
    ChunkSeries scratch(dir.Path(), "SourTemp", kSmall);
    std::vector<uint8_t> data(60);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
    ASSERT_TRUE(image.Write(0, data));
    WriteAll(scratch.FilePath(4), {9, 9});  // a leftover from an earlier copy
    // 2.5 blocks from an unaligned start.
    ASSERT_TRUE(CopyImageToScratch(image, scratch, 10, 17));
    std::vector<uint8_t> got(17);
    ASSERT_TRUE(ReadImageRange(got.data(), scratch, 0, got.size()));
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin() + 10));
    EXPECT_FALSE(std::filesystem::exists(scratch.FilePath(4)));
    EXPECT_EQ(scratch.ImageEnd(), 17u);
    ASSERT_TRUE(scratch.RemoveFiles());
    EXPECT_EQ(scratch.ImageEnd(), 0u);
    EXPECT_EQ(image.ImageEnd(), 60u);  // another prefix is left alone
}

TEST(ChunkSeries, ReplacingAnImageLeavesTheNewOrTheOldNeverNeither) {
    struct Case {
        const char* name;
        const char* blocker;  // a folder with something in it under this name
        bool undeletable;     // what it holds cannot be deleted; else the blocker itself is a folder
        bool replaced;
    } cases[] = {
        {"an old image file that is a folder", "temp1.bin", false, true},
        {"a leftover folder where the old files go aside", "tempOld0.bin", false, true},
        {"an old image file that cannot be deleted", "temp1.bin", true, true},
        {"a leftover that the old file cannot be set aside over", "tempOld0.bin", true, false},
    };
    bool skipped = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ChunkSeries image(dir.Path(), "temp", kSmall);
        ChunkSeries staging(dir.Path(), "LoadTemp", kSmall);
        const std::vector<uint8_t> before(21, 0x11), after(30, 0x22);
        ASSERT_TRUE(image.Write(0, before));
        ASSERT_TRUE(staging.Write(0, after));
        UndeletableFile held;
        if (!c.undeletable) {
            std::filesystem::create_directories(dir.Path() / c.blocker / "held");
        } else if (!held.Make(dir.Path() / c.blocker / "held")) {
            skipped = true;
            continue;
        }
        const IoResult r = staging.RenameTo("temp");
        EXPECT_EQ(r.ok, c.replaced) << r.message;
        std::vector<uint8_t> got(30);
        ASSERT_TRUE(image.Read(0, got));
        if (c.replaced) {
            EXPECT_EQ(got, after);
            EXPECT_EQ(std::filesystem::exists(dir.Path() / "tempOld1.bin"), c.undeletable) << "the old files are gone";
        } else {
            EXPECT_TRUE(std::equal(before.begin(), before.end(), got.begin()));
            EXPECT_EQ(staging.ImageEnd(), after.size()) << "the new image stays for another try";
        }
    }
    if (skipped) GTEST_SKIP() << "no undeletable leftover can be made here: the cases that need one did not run";
}

TEST(ChunkSeries, SumTextIsTheLow32BitsInUpperCaseHex) {
    EXPECT_EQ(SumText(0x1A), "0000001A");
    EXPECT_EQ(SumText(0x1ABCDEF012ull), "BCDEF012");
}

}  // namespace
