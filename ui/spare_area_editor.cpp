/*
 * Keeps the spare-area edits, the picture row and the main window's policy in step: each edit
 * handler checks the operator's text, keeps or refuses it, and writes accepted values straight
 * into the state. Accepted positions are kept apart from the edit texts so a refused or half-typed
 * entry falls back to them. Position checks read the other edit's pending digit when it has one,
 * so the mark and the three ECC bytes never overlap. SetupModeClick drives the same handlers to
 * move both positions.
 */
#include "ui/spare_area_editor.h"

#include <cctype>
#include <cstdio>

#include "chiplib/main_window_state.h"

namespace {

constexpr uint32_t kEccBytes = 3;
// An ECC start of 13 covers columns 13, 14 and 15, the last that fit in 16.
constexpr uint32_t kLastEccStart = 13;  // the three ECC bytes fit into 16
// Column 15 lies outside both default ECC ranges, 6 to 8 and 8 to 10.
constexpr uint32_t kParkedMark = 15;    // where the mark waits while the ECC moves over its target
constexpr const char* kMarkCell = "**";
constexpr const char* kEccCell = "$$";
constexpr const char* kDefaultByte = "FF";

// The page-size defaults of the mark and ECC positions.
struct Positions {
    uint32_t mark, ecc;
};
constexpr uint32_t kSmallPage = 512, kLargePage = 2048;
// 512-byte pages put the mark at 5 and the ECC at 6 to 8; 2048-byte pages put the mark at 0 and
// the ECC at 8 to 10.
constexpr Positions kSmallPageDefaults{5, 6};
constexpr Positions kLargePageDefaults{0, 8};

std::string Hex(uint32_t value, int digits) {
    char text[16];
    // Zero-padded upper-case hex: Hex(10, 1) gives "A", Hex(255, 2) gives "FF".
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    const char upper = char(std::toupper(static_cast<unsigned char>(c)));
    return upper >= 'A' && upper <= 'F' ? upper - 'A' + 10 : -1;
}

// With ecc 6 the bytes are 6, 7 and 8: mark 8 is inside, mark 9 is not.
bool InsideEcc(uint32_t mark, uint32_t ecc) { return mark >= ecc && mark < ecc + kEccBytes; }

}  // namespace

SpareAreaEditor::SpareAreaEditor(MainWindowState& state) : state_(state) {
    AcceptedCheckPos = state.SpareCheckPos;
    AcceptedEccPos = state.SpareEccPos;
    checkValue_ = Hex(state.SpareCheckValue, 2);
    fill_ = Hex(state.SpareFillValue, 2);
    checkPos_ = Hex(state.SpareCheckPos, 1);
    eccPos_ = Hex(state.SpareEccPos, 1);
    for (int c = 0; c < kColumns; ++c) {
        header_[c] = Hex(uint32_t(c), 2);
        layout_[c] = fill_;
    }
    // A stored position past column 15 is kept but not drawn; the ECC loop is clipped the same
    // way.
    if (state.SpareCheckPos < kColumns) layout_[state.SpareCheckPos] = kMarkCell;
    for (uint32_t c = state.SpareEccPos; c < state.SpareEccPos + kEccBytes && c < kColumns; ++c) layout_[c] = kEccCell;
}

int SpareAreaEditor::SetupMode() const { return state_.SpareSetupMode; }

void SpareAreaEditor::SetupModeClick(int index, uint32_t pageSize) {
    state_.SpareSetupMode = uint8_t(index);
    if (index != 1) return;
    FillEditChange(kDefaultByte);
    CheckValueEditChange(kDefaultByte);
    if (pageSize != kSmallPage && pageSize != kLargePage) return;  // other pages keep their positions
    const Positions target = pageSize == kSmallPage ? kSmallPageDefaults : kLargePageDefaults;
    const uint32_t mark = AcceptedCheckPos, ecc = AcceptedEccPos;
    // The moves go in an order the edits accept one by one: the mark never lands inside the ECC bytes.
    if (mark == target.mark) {
        MoveEcc(target.ecc);
    } else if (InsideEcc(target.mark, ecc)) {
        // Example: mark 7, ECC 4 to 6, 512-byte page: 5 lies in 4..6 and 7 in 6..8, so the mark
        // parks at 15, the ECC moves to 6, then the mark to 5, each move passing its check.
        if (InsideEcc(mark, target.ecc)) MoveMark(kParkedMark);
        MoveEcc(target.ecc);
        MoveMark(target.mark);
    } else {
        MoveMark(target.mark);
        MoveEcc(target.ecc);
    }
}

void SpareAreaEditor::MoveMark(uint32_t position) { CheckPosEditChange(Hex(position, 1)); }
void SpareAreaEditor::MoveEcc(uint32_t position) { ECCPosEditChange(Hex(position, 1)); }

void SpareAreaEditor::SetValueEdit(std::string& edit, uint32_t& value, const std::string& text) {
    edit = text;
    // Example: "3C" sets 60, "A" keeps the old value with the text shown as typed, "XYZ" becomes
    // "FF" and 255.
    const bool hex = !text.empty() && text.size() <= 2 && HexDigit(text[0]) >= 0 &&
                     (text.size() == 1 || HexDigit(text[1]) >= 0);
    if (!hex) {
        edit = kDefaultByte;  // empty, a character that is no digit, or too long
        value = 0xFF;
    } else if (text.size() == 2) {
        value = uint32_t(HexDigit(text[0]) * 16 + HexDigit(text[1]));
    }  // one digit: the value waits for the second
}

void SpareAreaEditor::CheckValueEditChange(const std::string& text) {
    SetValueEdit(checkValue_, state_.SpareCheckValue, text);
}

void SpareAreaEditor::FillEditChange(const std::string& text) {
    SetValueEdit(fill_, state_.SpareFillValue, text);
    for (uint32_t c = 0; c < kColumns; ++c)
        if (c != AcceptedCheckPos && !InsideEcc(c, AcceptedEccPos)) layout_[c] = fill_;
}

uint32_t SpareAreaEditor::CheckPosValue() const {
    // A single pending hex digit in the mark edit wins over the accepted position, so ECC checks
    // see what the operator typed.
    const int digit = checkPos_.size() == 1 ? HexDigit(checkPos_[0]) : -1;
    return digit >= 0 ? uint32_t(digit) : AcceptedCheckPos;
}

uint32_t SpareAreaEditor::EccPosValue() const {
    const int digit = eccPos_.size() == 1 ? HexDigit(eccPos_[0]) : -1;
    return digit >= 0 ? uint32_t(digit) : AcceptedEccPos;
}

void SpareAreaEditor::CheckPosEditChange(const std::string& text) {
    checkPos_ = text;
    if (text.empty()) return;  // the operator is between two digits
    const int digit = text.size() == 1 ? HexDigit(text[0]) : -1;
    if (digit < 0 || InsideEcc(uint32_t(digit), EccPosValue())) {
        checkPos_ = Hex(AcceptedCheckPos, 1);
        state_.SpareCheckPos = AcceptedCheckPos;
        return;
    }
    if (AcceptedCheckPos < kColumns) layout_[AcceptedCheckPos] = fill_;
    layout_[digit] = kMarkCell;
    AcceptedCheckPos = uint32_t(digit);
    state_.SpareCheckPos = AcceptedCheckPos;
}

void SpareAreaEditor::ECCPosEditChange(const std::string& text) {
    eccPos_ = text;
    if (text.empty()) return;
    const int digit = text.size() == 1 ? HexDigit(text[0]) : -1;
    if (digit < 0 || uint32_t(digit) > kLastEccStart || InsideEcc(CheckPosValue(), uint32_t(digit))) {
        eccPos_ = Hex(AcceptedEccPos, 1);
        state_.SpareEccPos = AcceptedEccPos;
        return;
    }
    // The new start is capped at 13 so the loop below stays inside 16 columns; the old range is
    // clipped because a stored start may be larger.
    for (uint32_t c = AcceptedEccPos; c < AcceptedEccPos + kEccBytes && c < kColumns; ++c) layout_[c] = fill_;
    for (uint32_t c = uint32_t(digit); c < uint32_t(digit) + kEccBytes; ++c) layout_[c] = kEccCell;
    AcceptedEccPos = uint32_t(digit);
    state_.SpareEccPos = AcceptedEccPos;
}
