/*
 * Decides what one report of a cell editor's text does in the dump grids. Hex grids store a byte
 * or word once enough digits have come, character grids store one byte per character, and address
 * grids turn a typed digit into a jump of the view. SetEditText and EditorOpened both go through
 * Report, which cuts the text and picks the handler by grid kind. EditTextCount, SkipNextEditText
 * and ViewEdited are state shared across reports: GridEnter arms the skip, GridExit resets the
 * count, and each store moves the cursor through NextCell.
 */
#include "buffer/dump_edit_typing.h"

namespace {

constexpr std::size_t kReadChars = 9;    // what is read of the focused editor's text
constexpr char32_t kLastLatin1 = 0xFF;  // a cell holds one byte: characters above it have no byte

bool IsHex(char32_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

char32_t Upper(char32_t c) { return c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c; }

// Shifts in four bits per digit, so "7F" gives 7*16+15 = 127; callers pass hex digits only.
uint64_t HexValue(const std::u32string& digits) {
    uint64_t value = 0;
    for (char32_t c : digits) {
        const char32_t u = Upper(c);
        value = (value << 4) | static_cast<uint64_t>(u <= '9' ? u - '0' : u - 'A' + 10);
    }
    return value;
}

bool IsAddressGrid(DumpGrid grid) { return grid == DumpGrid::AddressGB8bit || grid == DumpGrid::AddressSG16Bit; }
bool IsCharGrid(DumpGrid grid) { return grid == DumpGrid::ASCIICode8bitSG || grid == DumpGrid::ASCIICode16BisSG; }

}  // namespace

// The three 8-bit grids give Bits8; any other grid falls to Bits16.
DumpView DumpEditTyping::ViewOf(DumpGrid grid) {
    switch (grid) {
    case DumpGrid::AddressGB8bit:
    case DumpGrid::HexCodeSG8bit:
    case DumpGrid::ASCIICode8bitSG: return DumpView::Bits8;
    default: return DumpView::Bits16;
    }
}

uint32_t DumpEditTyping::Columns(DumpGrid grid) {
    if (IsAddressGrid(grid)) return DumpEditModel::kAddressDigits;
    // Each column of the word grid holds two bytes, so it has half as many columns.
    if (grid == DumpGrid::HexCodeSG16Bit) return DumpEditModel::kBytesPerRow / 2;
    return DumpEditModel::kBytesPerRow;
}

DumpCell DumpEditTyping::NextCell(DumpGrid grid, DumpCell cell) {
    if (cell.column + 1 < Columns(grid)) return {cell.column + 1, cell.row};
    // A row past kRows wraps to 1, so the header row 0 is never returned.
    return {0, cell.row >= DumpEditModel::kRows ? 1 : cell.row + 1};
}

void DumpEditTyping::GridEnter(DumpGrid grid) {
    // Hex grids are not armed, because HexText never reads the skip.
    if (IsAddressGrid(grid) || IsCharGrid(grid)) SkipNextEditText = 1;
}

DumpCellEdit DumpEditTyping::SetEditText(DumpGrid grid, DumpCell cell, std::u32string text) {
    DumpCellEdit edit = Report(grid, cell, std::move(text));
    // Typing in an address grid moves the view and changes no data, so it leaves the block
    // unmarked.
    if (!IsAddressGrid(grid)) model_.SetModified();  // whatever happened: the store question will be asked
    return edit;
}

DumpCellEdit DumpEditTyping::EditorOpened(DumpGrid grid, DumpCell cell) { return Report(grid, cell, {}); }

DumpCellEdit DumpEditTyping::Report(DumpGrid grid, DumpCell cell, std::u32string text) {
    if (text.size() > kReadChars) text.resize(kReadChars);
    if (IsAddressGrid(grid)) return AddressText(grid, cell, text);
    return IsCharGrid(grid) ? CharText(grid, cell, text) : HexText(grid, cell, std::move(text));
}

DumpCellEdit DumpEditTyping::HexText(DumpGrid grid, DumpCell cell, std::u32string text) {
    const bool words = grid == DumpGrid::HexCodeSG16Bit;
    const std::size_t digits = words ? 4 : 2;
    DumpCellEdit edit;
    // Every report counts here, including empty ones.
    ++EditTextCount;
    bool rewritten = false;
    for (char32_t& c : text) {
        if (!IsHex(c)) {
            // A non-hex character turns into '0', so "G5" becomes "05" and the editor is told to
            // show it.
            c = '0';
            rewritten = true;
        }
    }
    // Only the word grid is cut. The byte grid keeps longer text, and the cast below keeps its low
    // byte: "1234" stores 0x34.
    if (words && text.size() > digits) {
        text.resize(digits);
        rewritten = true;
    }
    // Upper-casing waits until the value is complete, so a half-typed entry is not rewritten under
    // the operator.
    if (text.size() >= digits) {
        for (char32_t& c : text) {
            rewritten = rewritten || c != Upper(c);
            c = Upper(c);
        }
    }
    if (rewritten) edit.editorText = text;
    // A value is stored only after at least as many reports since focus as it has digits.
    if (text.size() >= digits && EditTextCount >= digits) {
        const uint64_t value = HexValue(text);
        // Word column c covers bytes 2c and 2c+1.
        const uint32_t byteColumn = words ? cell.column * 2 : cell.column;
        // A value is stored whole or not at all: a word needs both its bytes inside the block.
        const bool inside = model_.Offset(cell.row, byteColumn + (words ? 1 : 0)).has_value();
        if (!inside) return edit;
        // The low byte goes first, then the high byte, in the order the 16-bit view reads words.
        model_.Write(cell.row, byteColumn, static_cast<uint8_t>(value));
        if (words) model_.Write(cell.row, byteColumn + 1, static_cast<uint8_t>(value >> 8));
        ViewEdited = 1;
        edit.stored = true;
        edit.syncSelection = true;
        edit.next = NextCell(grid, cell);
    } else if (!text.empty() && text[0] != ' ') {
        edit.syncSelection = true;
    }
    return edit;
}

DumpCellEdit DumpEditTyping::CharText(DumpGrid grid, DumpCell cell, const std::u32string& text) {
    DumpCellEdit edit;
    // Only non-empty text counts, unlike in the hex grids.
    if (!text.empty()) ++EditTextCount;
    if (SkipNextEditText > 0) {
        --SkipNextEditText;
        return edit;
    }
    if (text.empty() || EditTextCount < 1) return edit;
    // An even column of the 16-bit grid shows the word's high byte.
    const uint32_t byteColumn = grid == DumpGrid::ASCIICode16BisSG ? cell.column ^ 1u : cell.column;
    const auto shown = model_.Byte(cell.row, byteColumn);
    // A place with no byte behind it stores nothing.
    if (!shown) return edit;
    if (text[0] > kLastLatin1) {
        // No byte is that character: the cell keeps what it holds instead of a cut-down code.
        edit.editorText = *shown == 0 ? std::u32string() : std::u32string(1, char32_t{*shown});
        return edit;
    }
    model_.Write(cell.row, byteColumn, static_cast<uint8_t>(text[0]));
    ViewEdited = 1;
    edit.stored = true;
    edit.syncSelection = true;
    edit.next = NextCell(grid, cell);
    return edit;
}

DumpCellEdit DumpEditTyping::AddressText(DumpGrid grid, DumpCell cell, const std::u32string& text) {
    DumpCellEdit edit;
    if (!text.empty()) ++EditTextCount;
    if (SkipNextEditText > 0) {
        --SkipNextEditText;
        return edit;
    }
    if (text.empty() || text[0] == ' ' || EditTextCount < 1) return edit;
    const DumpView view = ViewOf(grid);
    char32_t digit = text[0];
    const bool replaced = !IsHex(digit);
    digit = replaced ? U'0' : Upper(digit);
    // The 8-bit view always rewrites the editor, to the upper-case digit; the 16-bit view rewrites
    // it only when the digit was replaced.
    if (view == DumpView::Bits8 || replaced) edit.editorText = std::u32string(1, digit);

    // The row's ten digits with the typed one in its place give the address the row is to show.
    std::string digits = model_.RowAddressText(cell.row, view);
    if (cell.column < digits.size()) digits[cell.column] = static_cast<char>(digit);
    uint64_t typed = HexValue(std::u32string(digits.begin(), digits.end()));
    // The 16-bit view counts words, so "0000000010" means word 0x10, byte 0x20.
    if (view == DumpView::Bits16) typed *= 2;
    const uint64_t start = model_.BlockStart();
    // The jump is relative to the block start; an address at or below it clamps to offset 0.
    model_.JumpToOffset(typed > start ? typed - start : 0, cell.row);
    edit.jumped = true;
    edit.next = NextCell(grid, cell);
    return edit;
}
