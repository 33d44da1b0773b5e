// Block engine, writing side: erase in groups of 256 blocks, program block by block with invalid blocks
// stepped over, and the finishing routine.
#include <vector>

#include "link/usb_transport.h"
#include "operations/device_engines.h"
#include "operations/engine_texts.h"
#include "platform/message_box.h"

namespace {
constexpr uint32_t kEraseGroup = 256;
constexpr uint16_t kBlockEraseMode = 0x0101;
}  // namespace

bool DeviceEngines::RefusedBeforeScan(const char* step) {
    if (controls_.ValidBlockEdit != "0") return false;
    Failed(step);  // a refused step shows FAIL, also behind its message: never an earlier step's PASS
    ShowMessage(text::kScanFirst, text::kScanFirstCaption, MsgIcon::None, MsgButtons::Ok);
    return true;
}

bool DeviceEngines::StartBlockOperation(const char* step, bool* driverSent) {
    const bool sent = link_.PrepareProgrammer(step) && link_.SendDriverImage(step);
    if (driverSent) *driverSent = sent;
    if (!sent || !CheckChipId(1, step)) {
        Failed(step);
        return false;
    }
    return true;
}

bool DeviceEngines::LayoutFor(const char* step, bool moveSpare, bool imageCarriesSpare, BlockLayout& layout) {
    if (MakeBlockLayout(chip_.keys, state_.BytesPerWord, moveSpare, imageCarriesSpare, layout) == LayoutError::None)
        return true;
    FailedWith(step, text::kBadBlockGeometry);
    return false;
}

bool DeviceEngines::SendBlockFields(const BlockLayout& layout, uint64_t pieceAddress, bool sizeHigh,
                                    const char* step) {
    SetParam16(params_, param::BlockAddressHi, static_cast<uint32_t>(pieceAddress >> 16));
    SetParam16(params_, param::BlockAddressLow, static_cast<uint32_t>(pieceAddress));
    if (sizeHigh) SetParam16(params_, param::BlockSizeHiBound, layout.pieceBytes >> 16);
    SetParam16(params_, param::BlockSizeLowBound, layout.pieceBytes);
    SetParam16(params_, param::BlockTestPos, state_.SpareCheckPos);
    SetParam16(params_, param::BlockTestFlag, state_.SpareSetupMode);
    SetParam16(params_, param::BlockTestValue, state_.SpareCheckValue);
    return link_.SendChipParameters(step);
}

uint8_t DeviceEngines::erase_1Click(int /*mode*/) {
    LinkTransaction hold;  // the socket watcher never cuts into an operation
    Refresh();
    if (!link_.PrepareProgrammer("erace") || !link_.SendDriverImage("erace")) {
        Failed("erace");
        return 0;
    }
    BlockLayout layout;
    if (!LayoutFor("erace", false, false, layout)) return 0;
    UseImageLayout(layout);
    const uint64_t blocks = layout.chipBlocks;
    if (blocks == 0) {
        // Erasing no block and reporting a pass would leave the chip as it was behind a green light.
        FailedWith("erace", text::kNoBlockCount);
        return 0;
    }
    if (RefusedPastAddressLimit("erace", layout, 0, blocks)) return 0;
    Working("erace");
    view_.SetBarMax(Bar::Main, static_cast<int>(blocks));
    if (!CheckChipId(1, "erace")) {
        Failed("erace");
        return 0;
    }
    StoreVoltages(params_, chip_.erase);
    SetParam16(params_, param::erase_mode, kBlockEraseMode);
    SetParam16(params_, param::BlockCount, kEraseGroup);
    for (uint64_t i = 0; i < blocks; i += kEraseGroup) {
        view_.SetBarPosition(Bar::Main, static_cast<int>(i));
        view_.Repaint();
        const uint64_t address = i * layout.blockBytes;
        SetParam16(params_, param::BlockAddressHi, static_cast<uint32_t>(address >> 16));
        SetParam16(params_, param::BlockAddressLow, static_cast<uint32_t>(address));
        SetParam16(params_, param::BlockTestPos, state_.SpareCheckPos);
        SetParam16(params_, param::BlockTestFlag, state_.SpareSetupMode);
        SetParam16(params_, param::BlockTestValue, state_.SpareCheckValue);
        ProgrammerStatus status;
        // An erase the programmer reports as failed is not an erased chip.
        if (!link_.SendChipParameters("erace") || !link_.Request(ReqRunRoutine, DriverAddress, OpErase) ||
            !link_.ReadStatus(status) || !status.Passed()) {
            Failed("erace");
            return 0;
        }
    }
    view_.FillBar(Bar::Main);
    Passed("erace");
    return 1;
}

// The programmer's address fields hold 32 bits: a block past 4 GiB would land on a block near the chip's
// start. A step refused here ends on its fail picture before the message says why.
bool DeviceEngines::RefusedPastAddressLimit(const char* step, const BlockLayout& layout, uint64_t firstBlock,
                                            uint64_t blocks) {
    if (!EndsPastAddressLimit(layout, firstBlock, blocks)) return false;
    FailedWith(step, text::kAddressTooLarge);
    return true;
}

// A chip block's byte address; never past the chip's last block nor beyond the 32-bit address fields. The
// range as given was checked before its first block; this stops a range that invalid blocks pushed on.
bool DeviceEngines::BlockAddressFor(const BlockLayout& layout, uint64_t chipBlock, uint64_t& address,
                                    const char* step) {
    if (layout.chipBlocks && chipBlock >= layout.chipBlocks) {
        FailedWith(step, text::kPastChipEnd);
        return false;
    }
    if (RefusedPastAddressLimit(step, layout, chipBlock, 1)) return false;
    address = chipBlock * layout.blockBytes;
    return true;
}

DeviceEngines::PieceResult DeviceEngines::WriteBlock(const BlockLayout& layout, uint64_t address,
                                                     const uint8_t* data, const uint8_t* spare) {
    bool invalid = false;
    for (uint32_t j = 0; j < layout.pieces; ++j) {
        if (!SendBlockFields(layout, address + uint64_t{j} * layout.pieceBytes, true, "prog"))
            return PieceResult::Failed;
        for (uint32_t m = 0; m < layout.pieceBytes / kPageWindowBytes; ++m) {
            if (!link_.Request(ReqSelectPage, 0, static_cast<uint16_t>(m)) ||
                !link_.Request(ReqWriteWindow, DataWindow, kPageWindowBytes) ||
                !link_.BulkWrite(data + uint64_t{j} * layout.pieceBytes + uint64_t{m} * kPageWindowBytes,
                                 kPageWindowBytes))
                return PieceResult::Failed;
        }
        if (layout.pieceSpare > 0 &&
            (!link_.Request(ReqWriteWindow, SpareWindow, static_cast<uint16_t>(layout.pieceSpare)) ||
             !link_.BulkWrite(spare + uint64_t{j} * layout.pieceSpare, layout.pieceSpare)))
            return PieceResult::Failed;
        uint8_t result = 0;
        if (!link_.Request(ReqRunRoutine, DriverAddress, OpProgram) ||
            !link_.Request(ReqReadWindow, BlockStatusAddress, 1) || !link_.BulkRead(&result, 1))
            return PieceResult::Failed;
        invalid |= result != 0;  // every piece's result counts
    }
    return invalid ? PieceResult::Invalid : PieceResult::Valid;
}

IoResult DeviceEngines::LoadImageBlock(const BlockLayout& layout, uint64_t dataBlock, bool generateSpare,
                                       uint8_t* data, uint8_t* spare, uint8_t spareFill) {
    const uint64_t base = dataBlock * layout.Stride();
    std::fill(spare, spare + layout.spareBytes, 0xFF);
    if (!layout.imageCarriesSpare) {
        if (IoResult read = image_.Read(base, data, layout.blockBytes); !read) return read;
    } else {
        const uint64_t pageStride = uint64_t{layout.pageBytes} + layout.sparePage;
        for (uint32_t p = 0; p < layout.pages; ++p) {
            if (IoResult read = image_.Read(base + p * pageStride, data + uint64_t{p} * layout.pageBytes,
                                            layout.pageBytes);
                !read)
                return read;
            if (IoResult read = image_.Read(base + p * pageStride + layout.pageBytes,
                                            spare + uint64_t{p} * layout.sparePage, layout.sparePage);
                !read)
                return read;
        }
    }
    if (generateSpare && SpareHoldsEcc(layout)) {
        std::fill(spare, spare + layout.spareBytes, spareFill);
        GenerateSpareEcc(data, static_cast<int32_t>(layout.blockBytes), static_cast<int32_t>(layout.pages), spare,
                         Policy());
    }
    return {};
}

uint8_t DeviceEngines::ProgramBlocks(int /*a*/, int /*b*/) {
    LinkTransaction hold;  // the socket watcher never cuts into an operation
    Refresh();
    driverSent_ = false;
    if (RefusedBeforeScan("prog")) return 0;
    if (!StartBlockOperation("prog", &driverSent_)) return 0;
    BlockLayout layout;
    if (!LayoutFor("prog", true, controls_.ProgramNoGenEccCheckBox, layout)) return 0;
    UseImageLayout(layout);
    const uint64_t startBlock = LeadingDecimal(controls_.StartBlockEdit);
    const uint64_t processBlocks = LeadingDecimal(controls_.ProcessBlockEdit);
    // Refused whole before the first block: the chip is never left half programmed by a range bound to fail.
    if (RefusedPastAddressLimit("prog", layout, startBlock, processBlocks)) return 0;
    view_.SetBarMax(Bar::Main, static_cast<int>(processBlocks));
    StoreVoltages(params_, chip_.program);

    std::vector<uint8_t> data(layout.blockBytes), spare(layout.spareBytes);
    const auto fill = static_cast<uint8_t>(state_.SpareFillValue);
    uint64_t chipBlock = startBlock;
    int64_t invalidBlocks = 0;
    bool reuse = false;
    for (uint64_t d = 0; d < processBlocks;) {
        view_.SetBarPosition(Bar::Main, static_cast<int>(d));
        view_.Repaint();
        uint64_t address = 0;
        if (!BlockAddressFor(layout, chipBlock, address, "prog")) return 0;
        if (!reuse) {
            if (image_.ChunkFileExistsAt(d * layout.Stride())) Working("prog");
            if (IoResult loaded = LoadImageBlock(layout, d, controls_.SpareAreaCheckBox, data.data(), spare.data(), fill);
                !loaded) {
                FailedWith("prog", loaded.message);
                return 0;
            }
        }
        const PieceResult result = WriteBlock(layout, address, data.data(), spare.data());
        if (result == PieceResult::Failed) {
            Failed("prog");
            return 0;
        }
        if (result == PieceResult::Invalid) {
            reuse = true;  // the same data goes into the next chip block
            if (++invalidBlocks > layout.badBlockUpBound) {
                Failed("prog");
                return 0;
            }
        } else {
            reuse = false;
            ++d;
        }
        ++chipBlock;
    }
    view_.FillBar(Bar::Main);
    Passed("prog");
    return 1;
}

uint8_t DeviceEngines::FinishBlockProgram() {
    LinkTransaction hold;  // the socket watcher never cuts into an operation
    Refresh();
    // After a refused set-up the programmer has no driver to run the routine with, and the step has
    // already failed.
    if (!driverSent_) return 1;
    if (link_.Request(ReqRunRoutine, DriverAddress, OpProgramEnd)) return 0;
    // Behind the message: FAIL, never the PASS the blocks just earned.
    FailedWith("prog", text::kProgramCommandFail);
    view_.OperationFailed();
    return 1;
}
