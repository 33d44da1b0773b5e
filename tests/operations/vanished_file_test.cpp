// A Read whose own part files are deleted or replaced under it (a program folder half deleted while it
// reads): FAIL with a message naming the file, never PASS over an image with a hole, and the old image
// stays byte for byte.
#include "tests/operations/engine_fixture.h"

namespace {

namespace fs = std::filesystem;

class VanishedFile : public EngineFixture {};

TEST_F(VanishedFile, AReadWhoseFileGoesUnderItFailsNamingItAndKeepsTheOldImage) {
    const auto deleted = [](const fs::path& file) { fs::remove(file); };
    // Another file put under the name, as a copy or an update would.
    const auto replaced = [](const fs::path& file) {
        std::ofstream(file.string() + ".new", std::ios::binary) << std::string(100, 'Z');
        fs::rename(file.string() + ".new", file);
    };
    const struct Case {
        const char* name;
        bool afterLastBlock;  // else between the first block and the second
        std::function<void(const fs::path&)> plant;
        const char* said;
    } cases[] = {
        {"deleted between two blocks", false, deleted, " was deleted while Tolvaren was writing the image !"},
        {"replaced between two blocks", false, replaced,
         " was replaced by another file while Tolvaren was writing the image !"},
        {"deleted after the last block", true, deleted, " was deleted while Tolvaren was writing the image !"},
        {"replaced after the last block", true, replaced,
         " was replaced by another file while Tolvaren was writing the image !"},
    };
    const uint64_t blockBytes = 2048 * 64;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseNand({2048, 64, 8});
        controls.ProcessBlockEdit = "3";
        messages.shown.clear();
        view.visible.clear();
        fs::remove_all(dir_ / "temp");
        fs::create_directories(dir_ / "temp");
        FillImage(2 * blockBytes, 7, blockBytes);
        const auto before = ImageFiles();
        const fs::path part = dir_ / "temp" / "DestTemp0.bin";  // where the read puts the new image first
        ImageSeam().beforeWrite = [&](int written) {
            if (!c.afterLastBlock && written == 1) c.plant(part);
        };
        ImageSeam().beforeCommit = [&] {
            if (c.afterLastBlock) c.plant(part);
        };
        EXPECT_EQ(Engines().ReadBlocks(), 0);
        EXPECT_EQ(view.Top("read"), "f");
        EXPECT_TRUE(view.IsVisible("Fail"));
        EXPECT_FALSE(view.IsVisible("Pass"));
        EXPECT_EQ(Texts(messages), std::vector<std::string>{"The file " + part.string() + c.said});
        EXPECT_EQ(view.sum, "None") << "no sum of a read that did not pass";
        EXPECT_EQ(view.passSounds, 0);
        EXPECT_EQ(ImageFiles(), before);
    }
    ImageSeam().beforeWrite = {};
    ImageSeam().beforeCommit = {};
}

}  // namespace
