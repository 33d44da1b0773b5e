#include "buffer/geometry.h"

#include "chiplib/chip_record.h"
#include "chiplib/main_window_state.h"

namespace {

// Main array and extra area of the chip in the record, laid out by the geometry; nothing when the chip file
// gives neither a block count nor a maximum address.
std::optional<uint64_t> ChipImageBytes(const ChipRecord& chip, const ChipGeometry& g, int32_t blockCount) {
    const DeviceParamBlock& block = chip.DeviceParamBlock;
    const uint64_t maxWord = uint64_t{GetParam16(block, param::max_address_Mid)} << 16 |
                             GetParam16(block, param::max_address_Low);
    const uint64_t extWord = uint64_t{GetParam16(block, param::ext_address_Hi)} << 16 |
                             GetParam16(block, param::ext_address_Low);
    const bool blocks = g.HasPageGeometry() && blockCount > 0;
    if (!blocks && maxWord == 0) return std::nullopt;
    const uint64_t main = blocks ? static_cast<uint64_t>(blockCount) * g.BlockBytes() : (maxWord + 1) * g.bytesPerWord;
    const uint64_t extra = extWord != 0 ? (extWord + 1) * g.bytesPerWord : 0;
    return main + extra;
}

}  // namespace

uint64_t ChipGeometry::DataBytes() const {
    if (!HasPageGeometry()) return kFallbackBlockBytes;
    return pageSize * pageOfBlock * (bytesPerWord == 0 ? 1 : bytesPerWord);
}

uint64_t ChipGeometry::SpareBytes() const {
    if (!HasPageGeometry() || !includeSpare) return 0;
    // Counted per 512 data bytes, so a 16-bit chip's page of words carries its full spare.
    const uint64_t pageBytes = pageSize * (bytesPerWord == 0 ? 1 : bytesPerWord);
    return pageOfBlock * (pageBytes / kSpareUnitData) * kSparePerUnit;
}

uint64_t ChipGeometry::BlocksFor(uint64_t bytes) const {
    const uint64_t block = BlockBytes();
    return bytes / block + (bytes % block != 0 ? 1 : 0);
}

ChipGeometry MakeGeometry(uint64_t pageSize, uint64_t pageOfBlock, uint64_t bytesPerWord, bool includeSpare) {
    ChipGeometry g;
    g.pageSize = pageSize;
    g.pageOfBlock = pageOfBlock;
    g.bytesPerWord = bytesPerWord == 0 ? 1 : bytesPerWord;
    g.includeSpare = includeSpare;
    // A block larger than a chunk file's data size would leave files without blocks; a product that
    // wraps would divide by a size that is not the block's.
    const auto block = BlockDataBytes(g.pageSize, g.pageOfBlock, g.bytesPerWord);
    if (g.HasPageGeometry() && (!block || *block > ChipGeometry::kChunkDataBytes)) {
        g.pageSize = 0;
        g.pageOfBlock = 0;
    }
    return g;
}

ChipGeometry GeometryForChip(const ChipRecord& chip, const MainWindowState& state, bool includeSpare) {
    // Negative values from a broken chip file count as missing geometry.
    const int32_t page = ReadChipInt(chip.IcFileName, "page_size");
    const int32_t pages = ReadChipInt(chip.IcFileName, "PageOfBlock");
    ChipGeometry g = MakeGeometry(page > 0 ? static_cast<uint64_t>(page) : 0,
                                  pages > 0 ? static_cast<uint64_t>(pages) : 0, state.BytesPerWord, includeSpare);
    g.imageBytes = ChipImageBytes(chip, g, ReadChipInt(chip.IcFileName, "BlockCount"));
    return g;
}

