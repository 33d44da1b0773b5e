#pragma once
// What one change of a cell editor's text does in the dump editor's six grids: hex values stored once
// complete, characters stored one by one, a typed address digit moving the view. The grids report every
// change; this decides and says what the grids must show next.
#include <cstdint>
#include <optional>
#include <string>

#include "buffer/dump_edit_model.h"

enum class DumpGrid { AddressGB8bit, HexCodeSG8bit, ASCIICode8bitSG, AddressSG16Bit, HexCodeSG16Bit, ASCIICode16BisSG };

struct DumpCell {
    uint32_t column = 0;
    uint32_t row = 1;  // 1 to 16; row 0 is the header
    bool operator==(const DumpCell&) const = default;
};

// What the grids do after a reported change.
struct DumpCellEdit {
    std::optional<std::u32string> editorText;  // the cell editor's text, rewritten
    bool stored = false;                       // a value went into the buffer: twin cells change
    bool jumped = false;                       // the view moved: every cell changes
    bool syncSelection = false;                // the page's other grids go to this cell
    std::optional<DumpCell> next;              // the cursor moves there
};

class DumpEditTyping {
public:
    explicit DumpEditTyping(DumpEditModel& model) : model_(model) {}

    // Text changes since a grid last lost the focus.
    uint32_t EditTextCount = 0;
    // Set when an address or character grid takes the focus: absorbs the change its cell editor reports
    // on opening.
    uint32_t SkipNextEditText = 0;
    // 1 once any value was stored through the view; never cleared.
    uint32_t ViewEdited = 0;

    void GridEnter(DumpGrid grid);
    void GridExit() { EditTextCount = 0; }
    // One change of the cell editor's text (only its first 9 characters count); a change in a data grid
    // marks the block as edited.
    DumpCellEdit SetEditText(DumpGrid grid, DumpCell cell, std::u32string text);
    // The report a cell editor makes as it opens: counted as a change is, but the operator has changed
    // nothing yet, so the block is not marked.
    DumpCellEdit EditorOpened(DumpGrid grid, DumpCell cell);

    static DumpView ViewOf(DumpGrid grid);
    static uint32_t Columns(DumpGrid grid);
    // Column + 1, or column 0 of the next row; the row after 16 is 1 (the view does not scroll).
    static DumpCell NextCell(DumpGrid grid, DumpCell cell);

private:
    DumpCellEdit Report(DumpGrid grid, DumpCell cell, std::u32string text);
    DumpCellEdit HexText(DumpGrid grid, DumpCell cell, std::u32string text);
    DumpCellEdit CharText(DumpGrid grid, DumpCell cell, const std::u32string& text);
    DumpCellEdit AddressText(DumpGrid grid, DumpCell cell, const std::u32string& text);

    DumpEditModel& model_;
};
