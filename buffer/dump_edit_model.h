#pragma once
// The dump editor's model: the one block of the chip image that the data buffer holds for the editor,
// the view position over it (one 64-bit top offset), the typed values not yet stored, and the store.
// Showing and scrolling read only the buffer; only loading and storing a block touch the chunk files.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "buffer/chunk_series.h"
#include "buffer/data_buffer.h"

enum class DumpView { Bits8, Bits16 };

inline constexpr const char* kStoreQuestion = "Press \"OK\" to store modification,\"CANCLE\" to Ignore it.";
inline constexpr const char* kStoreCaption = "Warnning";

class DumpEditModel {
public:
    static constexpr uint32_t kRows = 16;  // data rows on screen, numbered 1 to 16
    static constexpr uint32_t kBytesPerRow = 16;
    static constexpr uint32_t kAddressDigits = 10;

    explicit DumpEditModel(DataBufferStore& buffer);

    // The image layout of the current chip, asked at every load: a chip selection or the spare switch
    // may have changed it. Unset: the layout of a chip without page geometry.
    std::function<ChunkLayout()> CurrentLayout;

    DataBufferStore& Buffer() { return buffer_; }

    // ---- the block held ----
    // Reads block n of the image into the start of the buffer (grown when smaller, which returns the view
    // to the top). Pending edits are dropped: callers settle them first. On a failed read the buffer and
    // the block held stay as they were.
    IoResult LoadBlock(uint64_t block);
    // The held block again from the image, dropping what was typed.
    IoResult ReloadBlock() { return LoadBlock(held_); }
    // Writes the held block's bytes at its own place in the image, in the layout it was read with: only
    // that block (holes before it read 0xFF); clears the pending mark. On failure the edits stay pending.
    IoResult StoreBlock();
    // The store question for pending edits: OK stores them, Cancel reloads the block from the image.
    // True when nothing is pending afterwards; false (message shown, edits kept) when the store failed.
    // `failed` runs before that message: what the operator should see behind it (a step that waited on
    // the store shows it never began).
    bool SettlePendingEdits(const std::function<void()>& failed = {});
    // Someone else filled or resized the buffer: it holds no block until the next load.
    void BufferReplaced();

    bool HoldsBlock() const { return holds_; }
    uint64_t HeldBlock() const { return held_; }
    const ChunkLayout& Layout() const { return layout_; }
    // The bytes the view covers: the held block, never past the buffer's end.
    uint64_t Extent() const;
    uint64_t BlockStart() const { return held_ * layout_.blockBytes; }

    // EditorModified: a data grid's text changed since the block was loaded or stored.
    bool Modified() const { return modified_; }
    void SetModified() { modified_ = true; }

    // ---- view position ----
    uint64_t TopOffset() const { return top_; }
    uint64_t TopRow() const { return top_ / kBytesPerRow; }
    // The last top row: the block's last row shows on row 16 (0 for a block of one screen or less).
    uint64_t MaxTopRow() const;
    void ScrollToRow(uint64_t row);  // clamped to MaxTopRow
    // Puts a byte offset of the block on data row `row` (the rest of a jump clamps to the block).
    void JumpToOffset(uint64_t offset, uint32_t row);

    // ---- cells (row 1 to 16, byte column 0 to 15) ----
    // The byte's offset in the block; nothing for row 0 or past the block.
    std::optional<uint64_t> Offset(uint32_t row, uint32_t byteColumn) const;
    std::optional<uint8_t> Byte(uint32_t row, uint32_t byteColumn) const;
    // Into the buffer only; false past the block.
    bool Write(uint32_t row, uint32_t byteColumn, uint8_t value);
    // The address a row shows: image byte address, halved in the 16-bit view.
    uint64_t RowAddress(uint32_t row, DumpView view) const;
    std::string RowAddressText(uint32_t row, DumpView view) const;  // ten upper-case hex digits

private:
    void KeepBufferViewInStep();

    DataBufferStore& buffer_;
    ChunkLayout layout_;
    uint64_t held_ = 0;
    bool holds_ = false;
    bool modified_ = false;
    uint64_t top_ = 0;
};

// The block a BlockNumberEdit text names: its decimal value, 0 when it is empty or not a number.
uint64_t BlockNumberFromText(std::string_view text);
// The block to show for a typed number: the number when it lies below the block count, else 0
// (block 0 always exists, also when the count is 0).
uint64_t BlockInRange(uint64_t block, uint64_t processBlocks);
