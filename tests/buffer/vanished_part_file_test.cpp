// Part files deleted or replaced under the step that wrote them (a program folder half deleted while it
// runs): the step fails with a message naming each file that went, never passes over a hole, and an
// image it was to replace stays as it was.
#include <gtest/gtest.h>

#include <functional>

#include "buffer/block_tool.h"
#include "buffer/data_buffer.h"
#include "buffer/file_loader.h"
#include "buffer/fill_tool.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "tool_fixture.h"

namespace {

namespace fs = std::filesystem;

// Seven-byte blocks, three per file, six files.
constexpr ChunkLayout kSmall{7, 3, 6};

const std::string kDeleted = " was deleted while Tolvaren was writing the image !";
const std::string kReplaced = " was replaced by another file while Tolvaren was writing the image !";

// What goes on under the name: the file deleted, or another file put in its place.
struct Plant {
    const char* name;
    std::function<void(const fs::path&)> apply;
    const std::string& said;
    bool leavesAFile;
};
const Plant kPlants[] = {
    {"deleted", [](const fs::path& file) { fs::remove(file); }, kDeleted, false},
    {"replaced", [](const fs::path& file) {
         WriteAll(file.string() + ".new", std::vector<uint8_t>(5, 0x5A));
         fs::rename(file.string() + ".new", file);
     }, kReplaced, true},
    // Deleted and made again by someone else: its inode number is not free for the new one meanwhile.
    {"deleted and made anew", [](const fs::path& file) {
         fs::remove(file);
         WriteAll(file, std::vector<uint8_t>(5, 0x5A));
     }, kReplaced, true},
};

std::string Said(const fs::path& file, const std::string& what) { return "The file " + file.string() + what; }

TEST(VanishedPartFile, TheSeriesThatWroteAFileNamesItAndNeverMakesItTheImage) {
    for (const Plant& p : kPlants) {
        SCOPED_TRACE(p.name);
        TempDir dir;
        ChunkSeries image(dir.Path(), "temp", kSmall);
        ChunkSeries staging(dir.Path(), "LoadTemp", kSmall);
        const std::vector<uint8_t> old(21, 0x11), piece(7, 0x22);
        ASSERT_TRUE(image.Write(0, old));
        ASSERT_TRUE(staging.Write(0, piece));
        ASSERT_TRUE(staging.Write(21, piece));  // file 1 stays
        const fs::path victim = staging.FilePath(0);
        p.apply(victim);
        const std::string said = Said(victim, p.said);
        EXPECT_EQ(staging.Write(7, piece).message, said);
        EXPECT_EQ(staging.CheckWritten().message, said);
        EXPECT_EQ(staging.RenameTo("temp").message, said);
        EXPECT_EQ(fs::exists(victim), p.leavesAFile) << "nothing is made in a deleted file's place";
        EXPECT_FALSE(fs::exists(image.FilePath(1))) << "the new files stay out of the image";
        EXPECT_EQ(ReadAll(image.FilePath(0)), old);
        EXPECT_FALSE(fs::exists(dir / "tempOld0.bin"));
        // Cleared on purpose, the series is written afresh.
        ASSERT_TRUE(staging.RemoveFiles());
        EXPECT_TRUE(staging.Write(0, piece));
        EXPECT_TRUE(staging.RenameTo("temp"));
        EXPECT_EQ(ReadAll(image.FilePath(0)), piece);
    }
}

// Each file the series wrote that went is named; a file it did not write is none of its business.
TEST(VanishedPartFile, EveryFileThatWentIsNamedAndOnlyThose) {
    TempDir dir;
    ChunkSeries staging(dir.Path(), "DestTemp", kSmall);
    ASSERT_TRUE(ChunkSeries(dir.Path(), "DestTemp", kSmall).Write(3 * 21, std::vector<uint8_t>(7, 0x33)));
    ASSERT_TRUE(staging.Write(0, std::vector<uint8_t>(3 * 21, 0x22)));  // files 0, 1, 2
    fs::remove(staging.FilePath(3));
    EXPECT_TRUE(staging.CheckWritten());
    fs::remove(staging.FilePath(0));
    fs::remove(staging.FilePath(2));
    EXPECT_EQ(staging.CheckWritten().message,
              Said(staging.FilePath(0), kDeleted) + "\n" + Said(staging.FilePath(2), kDeleted));
}

// With the program folder gone, the folder's message says what happened, not a file's.
TEST(VanishedPartFile, WithTheProgramFolderGoneItsMessageIsTheOne) {
    TempDir dir;
    const fs::path cwd = fs::current_path();
    const fs::path gone = dir / "app";
    fs::create_directories(gone / "temp");
    fs::current_path(gone);
    HoldAppDir();
    ChunkSeries image(OwnFolder() / "temp", kImagePrefix, kSmall);
    const IoResult written = image.Write(0, std::vector<uint8_t>(7, 1));
    fs::remove_all(gone);
    const IoResult checked = image.CheckWritten();
    const IoResult again = image.Write(7, std::vector<uint8_t>(7, 1));
    HoldAppDir(false);
    fs::current_path(cwd);
    EXPECT_TRUE(written);
    EXPECT_EQ(checked.message, kOwnFolderGoneText);
    EXPECT_EQ(again.message, kOwnFolderGoneText);
}

// Runs the plant once, when the bar first moves on from 0: the tool has written its first piece.
class PlantingProgress : public NullProgress {
public:
    PlantingProgress(fs::path file, std::function<void(const fs::path&)> plant)
        : file_(std::move(file)), plant_(std::move(plant)) {}
    void SetPosition(uint64_t position) override {
        if (planted || position == 0) return;
        planted = true;
        plant_(file_);
    }
    bool planted = false;

private:
    fs::path file_;
    std::function<void(const fs::path&)> plant_;
};

// The tools that write the image: the load (which replaces it, so the old one stays), and the fill and
// the block tool (which write it in place).
TEST(VanishedPartFile, AToolWhoseFileGoesUnderItFails) {
    const ChipGeometry chip = MakeGeometry(512, 4, 1, false);  // 2048-byte blocks
    const ChunkLayout layout{chip.BlockBytes(), 4, 4};
    const struct Tool {
        const char* name;
        const char* file;  // the file that goes
        std::function<IoResult(TempDir&, Progress&)> run;
        bool keepsTheOldImage;
    } tools[] = {
        {"load", "LoadTemp0.bin",
         [&](TempDir& dir, Progress& progress) {
             WriteAll(dir / "data.bin", std::vector<uint8_t>(3 << 20, 0x33));  // pieces of the copy
             LoadRequest request;
             request.fileName = (dir / "data.bin").string();
             request.format = FileFormat::Binary;
             request.showSum = 0;
             DataBufferStore buffer;
             LoadOutcome outcome;
             ScopedMessages messages;
             const int loaded = LoadFileToBuffer(request, chip, buffer, outcome, progress);
             return loaded == 1 || messages.shown.size() != 1 ? IoResult{}
                                                              : IoResult::Fail(messages.shown[0].text);
         },
         true},
        {"fill", "temp0.bin",
         [&](TempDir& dir, Progress& progress) {
             ChunkSeries image(dir / "temp", kImagePrefix, layout);
             FillRequest request;
             request.pattern = FillPattern::UserByte;
             request.userValue = 0x44;
             request.range = {0, 3 * layout.blockBytes - 1};
             return FillData(image, chip, request, [](auto, auto) {}, progress);
         },
         false},
        {"block copy", "temp0.bin",
         [&](TempDir& dir, Progress& progress) {
             ChunkSeries image(dir / "temp", kImagePrefix, layout);
             BlockRequest request;
             request.source = {5 * layout.blockBytes, 7 * layout.blockBytes - 1};
             request.dest = 0;
             return BlockProcess(image, request, progress);
         },
         false},
    };
    for (const Tool& tool : tools) {
        for (const Plant& p : kPlants) {
            SCOPED_TRACE(std::string(tool.name) + ", " + p.name);
            TempDir dir;
            ChunkSeries image(dir / "temp", kImagePrefix, layout);
            ASSERT_TRUE(image.Write(0, std::vector<uint8_t>(8 * layout.blockBytes, 0x11)));
            const auto before = Snapshot(dir / "temp");
            const fs::path victim = dir / "temp" / tool.file;
            PlantingProgress progress(victim, p.apply);
            const IoResult r = tool.run(dir, progress);
            EXPECT_TRUE(progress.planted);
            EXPECT_EQ(r.message, Said(victim, p.said));
            if (tool.keepsTheOldImage) {
                EXPECT_EQ(Snapshot(dir / "temp"), before);
            }
        }
    }
}

}  // namespace
