#include "operations/chunk_image.h"

#include <filesystem>
#include <span>

#include "buffer/chunk_series.h"

namespace {

ChunkLayout LayoutOf(uint64_t blockBytes, uint64_t blocksPerFile) {
    return {blockBytes, blocksPerFile, ChunkLayout::kMaxChunkFiles};
}

class ScratchWriter : public ImageWriter {
public:
    // Files of an earlier scratch that cannot be deleted would join the new image at the commit.
    explicit ScratchWriter(const ChunkLayout& layout)
        : scratch_(kDestScratchPrefix, layout), cleared_(scratch_.RemoveFiles()) {}
    ~ScratchWriter() override {
        if (!committed_) scratch_.RemoveFiles();  // a failed read leaves the old image alone
    }
    ScratchWriter(const ScratchWriter&) = delete;
    ScratchWriter& operator=(const ScratchWriter&) = delete;

    IoResult Write(uint64_t address, const uint8_t* data, size_t length) override {
        if (!cleared_) return cleared_;
        return scratch_.Write(address, std::span<const uint8_t>(data, length));
    }
    IoResult Commit() override {
        if (!cleared_) return cleared_;
        // Renaming deletes the old image's files first, so an empty read still leaves an empty image.
        IoResult renamed = scratch_.RenameTo(kImagePrefix);
        committed_ = renamed.ok;
        return renamed;
    }

private:
    ChunkSeries scratch_;
    IoResult cleared_;
    bool committed_ = false;
};

}  // namespace

void ChunkImageStore::UseLayout(uint64_t blockBytes, uint64_t blocksPerFile) {
    blockBytes_ = blockBytes ? blockBytes : 1;
    blocksPerFile_ = blocksPerFile ? blocksPerFile : 1;
}

IoResult ChunkImageStore::Read(uint64_t address, uint8_t* data, size_t length) {
    const ChunkSeries image(kImagePrefix, LayoutOf(blockBytes_, blocksPerFile_));
    return image.Read(address, std::span<uint8_t>(data, length));
}

bool ChunkImageStore::ChunkFileExistsAt(uint64_t address) const {
    const ChunkSeries image(kImagePrefix, LayoutOf(blockBytes_, blocksPerFile_));
    std::error_code ec;
    return std::filesystem::exists(image.FilePath(image.Locate(address).file), ec);
}

std::unique_ptr<ImageWriter> ChunkImageStore::BeginReplace() {
    return std::make_unique<ScratchWriter>(LayoutOf(blockBytes_, blocksPerFile_));
}
