// Block engine, reading side: read valid blocks into a new image, and verify the chip against the image.
#include <cstring>
#include <vector>

#include "buffer/byte_sum.h"
#include "buffer/chunk_series.h"
#include "link/usb_transport.h"
#include "operations/device_engines.h"
#include "operations/engine_texts.h"

// ReadBlock reads one block as layout.pieces pieces, each addressed pieceBytes after the last. For
// each piece it sends the block fields, runs the read routine, pulls the data window by window,
// then reads the piece's spare and a one-byte block status. Any link or routine error returns
// Failed at once. A bad status only marks the block, and the remaining pieces are still read.
// Example: with 2 pieces of 2048 bytes, piece 1 reads address + 2048 into data + 2048.
DeviceEngines::PieceResult DeviceEngines::ReadBlock(const BlockLayout& layout, uint64_t address, uint8_t* data,
                                                    uint8_t* spare, const char* step) {
    bool invalid = false;
    for (uint32_t j = 0; j < layout.pieces; ++j) {
        if (!SendBlockFields(layout, address + uint64_t{j} * layout.pieceBytes, false, step))
            return PieceResult::Failed;
        ProgrammerStatus status;
        if (!link_.Request(ReqRunRoutine, DriverAddress, OpRead) || !link_.ReadStatus(status) ||
            !status.Passed())
            return PieceResult::Failed;  // a read the programmer reports as failed gives no data to trust
        // The window index m goes to the select request as 16 bits, and window m of piece j lands
        // at j·pieceBytes + m·kPageWindowBytes in data.
        for (uint32_t m = 0; m < layout.pieceBytes / kPageWindowBytes; ++m) {
            if (!link_.Request(ReqSelectPage, 0, static_cast<uint16_t>(m)) ||
                !link_.Request(ReqReadWindow, DataWindow, kPageWindowBytes) ||
                !link_.BulkRead(data + uint64_t{j} * layout.pieceBytes + uint64_t{m} * kPageWindowBytes,
                                kPageWindowBytes))
                return PieceResult::Failed;
        }
        // Each piece's spare lies at the start of the spare window, where Program puts it.
        if (layout.pieceSpare > 0 &&
            (!link_.Request(ReqReadWindow, SpareWindow, static_cast<uint16_t>(layout.pieceSpare)) ||
             !link_.BulkRead(spare + uint64_t{j} * layout.pieceSpare, layout.pieceSpare)))
            return PieceResult::Failed;
        uint8_t result = 0;
        if (!link_.Request(ReqReadWindow, BlockStatusAddress, 1) || !link_.BulkRead(&result, 1))
            return PieceResult::Failed;
        // invalid is only ever ORed, so a nonzero status from any one piece makes the whole block
        // Invalid.
        invalid |= result != 0;
    }
    return invalid ? PieceResult::Invalid : PieceResult::Valid;
}

// ReadBlocks stores processBlocks valid chip blocks, starting at startBlock, into a new image and
// skips Invalid ones. The read fails once more than badBlockUpBound blocks have been skipped. It
// returns 1 on a pass and 0 on a failure.
uint8_t DeviceEngines::ReadBlocks(int /*a*/, int /*b*/) {
    LinkTransaction hold;  // the socket watcher never cuts into an operation
    Refresh();
    if (RefusedBeforeScan("read")) return 0;
    if (LeadingDecimal(controls_.ProcessBlockEdit) == 0) {
        // Reading no block would replace the loaded image with an empty one and call that a pass.
        FailedWith("read", text::kNothingToRead);
        return 0;
    }
    if (!StartBlockOperation("read")) return 0;
    // With spare checked, the layout both moves spare and has the image carry it, so each stored
    // block interleaves pages with their spares.
    const bool withSpare = controls_.ReadWithEccCheckBox;
    BlockLayout layout;
    if (!LayoutFor("read", withSpare, withSpare, layout)) return 0;
    // The store takes this layout's stride before BeginReplace, so the new image is cut in the
    // same block size that is written below.
    UseImageLayout(layout);
    const uint64_t startBlock = LeadingDecimal(controls_.StartBlockEdit);
    const uint64_t processBlocks = LeadingDecimal(controls_.ProcessBlockEdit);
    if (RefusedPastAddressLimit("read", layout, startBlock, processBlocks)) return 0;
    view_.SetBarMax(Bar::Main, static_cast<int>(processBlocks));
    StoreVoltages(params_, chip_.read);
    Working("read");

    // The old image stays until the whole range has been read.
    std::unique_ptr<ImageWriter> writer = image_.BeginReplace();
    // The buffers start as 0xFF and are not refilled between blocks.
    std::vector<uint8_t> data(layout.blockBytes, 0xFF), spare(layout.spareBytes, 0xFF);
    uint32_t sum = 0;
    int64_t invalidBlocks = 0;
    uint64_t chipBlock = startBlock;
    // stored is one image block of Stride() bytes. Its size is the length summed and written for
    // every block, whichever buffer block points at.
    std::vector<uint8_t> stored(layout.Stride());
    uint64_t written = 0;  // image bytes so far
    auto failed = [&](const std::string& message = {}) {
        FailedWith("read", message);
        return uint8_t{0};
    };
    if (!writer) return failed();
    // d counts blocks stored and chipBlock counts blocks visited. The loop's increment moves only
    // chipBlock, and d grows only after a valid block is written. Example: start 10, process 3,
    // block 11 invalid: chip blocks 10, 12 and 13 go to image offsets 0, Stride and 2·Stride.
    for (uint64_t d = 0; d < processBlocks; ++chipBlock) {
        view_.SetBarPosition(Bar::Main, static_cast<int>(d));
        view_.Repaint();
        uint64_t address = 0;
        if (!BlockAddressFor(layout, chipBlock, address, "read")) return failed();
        const PieceResult result = ReadBlock(layout, address, data.data(), spare.data(), "read");
        if (result == PieceResult::Failed) return failed();
        if (result == PieceResult::Invalid) {
            // The pre-increment fails on the first invalid block past the bound: with
            // badBlockUpBound 2, the third invalid block ends the read.
            if (++invalidBlocks > layout.badBlockUpBound) return failed();
            continue;
        }
        // The stored block: its pages, each followed by its spare when spare is read; written at once.
        const uint8_t* block = data.data();
        // Example: with pageBytes 2048 and sparePage 64, page p goes to offset p·2112 and its
        // spare to p·2112 + 2048.
        if (layout.sparePage) {
            for (uint32_t p = 0; p < layout.pages; ++p) {
                uint8_t* to = stored.data() + uint64_t{p} * (layout.pageBytes + layout.sparePage);
                std::memcpy(to, data.data() + uint64_t{p} * layout.pageBytes, layout.pageBytes);
                std::memcpy(to + layout.pageBytes, spare.data() + uint64_t{p} * layout.sparePage, layout.sparePage);
            }
            block = stored.data();
        }
        // The sum runs over every stored byte of every valid block, spare included when
        // interleaved, and wraps in 32 bits.
        sum += static_cast<uint32_t>(SumBytes({block, stored.size()}));
        if (IoResult put = writer->Write(written, block, stored.size()); !put) return failed(put.message);
        written += stored.size();
        ++d;
    }
    // Commit runs only after every block is written; any earlier return skips it.
    if (IoResult committed = writer->Commit(); !committed) return failed(committed.message);
    view_.FillBar(Bar::Main);
    const std::string text = SumText(sum);
    // SetSumText gets the new text and whether it differs from the one already shown.
    view_.SetSumText(text, view_.SumText() != text);
    Passed("read");
    return 1;
}

// verify_1Click compares chip blocks from startBlock with image blocks 0, 1, … in order. It skips
// Invalid chip blocks under the same bound as ReadBlocks, so image block d pairs with the d-th
// valid chip block. Any difference fails the verify.
uint8_t DeviceEngines::verify_1Click(int /*mode*/) {
    LinkTransaction hold;  // the socket watcher never cuts into an operation
    Refresh();
    if (RefusedBeforeScan("verify")) return 0;
    if (!StartBlockOperation("verify")) return 0;
    // Program's precedence: generated spare first, then the image's own spare, else data only.
    const bool generated = controls_.SpareAreaCheckBox;
    // fromImage is true only when generation is off and the image spare is on; with both off, only
    // data is compared.
    const bool fromImage = !generated && controls_.ProgramNoGenEccCheckBox;
    BlockLayout layout;
    // moveSpare is always true here, so the chip's spare is always read, while whether the image
    // carries spare follows ProgramNoGenEccCheckBox alone.
    if (!LayoutFor("verify", true, controls_.ProgramNoGenEccCheckBox, layout)) return 0;
    UseImageLayout(layout);
    const uint64_t startBlock = LeadingDecimal(controls_.StartBlockEdit);
    const uint64_t processBlocks = LeadingDecimal(controls_.ProcessBlockEdit);
    if (RefusedPastAddressLimit("verify", layout, startBlock, processBlocks)) return 0;
    view_.SetBarMax(Bar::Main, static_cast<int>(processBlocks));
    StoreVoltages(params_, chip_.read);

    std::vector<uint8_t> device(layout.blockBytes), deviceSpare(layout.spareBytes);
    std::vector<uint8_t> expected(layout.blockBytes), expectedSpare(layout.spareBytes);
    // The cast keeps only the low byte of SpareFillValue for LoadImageBlock.
    const auto fill = static_cast<uint8_t>(state_.SpareFillValue);
    int64_t invalidBlocks = 0;
    uint64_t chipBlock = startBlock;
    auto failed = [&](const std::string& message = {}) {
        view_.EmptyBar(Bar::Main);
        FailedWith("verify", message);
        return uint8_t{0};
    };
    for (uint64_t d = 0; d < processBlocks; ++chipBlock) {
        view_.SetBarPosition(Bar::Main, static_cast<int>(d));
        view_.Repaint();
        uint64_t address = 0;
        if (!BlockAddressFor(layout, chipBlock, address, "verify")) return failed();
        // The working picture is shown only for a block whose image chunk file, at offset
        // d·Stride, exists.
        if (image_.ChunkFileExistsAt(d * layout.Stride())) Working("verify");
        // Refilling before each read means bytes the read does not write compare as 0xFF, not as
        // the previous block's values.
        std::fill(device.begin(), device.end(), 0xFF);
        std::fill(deviceSpare.begin(), deviceSpare.end(), 0xFF);
        const PieceResult result = ReadBlock(layout, address, device.data(), deviceSpare.data(), "verify");
        if (result == PieceResult::Failed) return failed();
        if (result == PieceResult::Invalid) {
            if (++invalidBlocks > layout.badBlockUpBound) return failed();
            continue;
        }
        // The image block is loaded only after the chip block proves valid, so skipped chip blocks
        // use up no image block.
        if (IoResult loaded = LoadImageBlock(layout, d, generated, expected.data(), expectedSpare.data(), fill);
            !loaded)
            return failed(loaded.message);
        // A data mismatch fails without a message.
        if (device != expected) return failed();
        if ((generated || fromImage) && deviceSpare != expectedSpare) return failed();
        ++d;
    }
    view_.FillBar(Bar::Main);
    Passed("verify");
    return 1;
}
