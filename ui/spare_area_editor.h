#pragma once
// The options dialog's spare-area editor as a model: the policy radio group, the four edits (mark value,
// mark position, ECC position, fill value), the 16-column picture of one spare group and the last
// accepted positions, over the main window's spare-area policy. The dialog shows it and passes the
// operator's changes in; the model never lets the mark lie inside the three ECC bytes.
#include <array>
#include <cstdint>
#include <string>

struct MainWindowState;

class SpareAreaEditor {
public:
    static constexpr int kColumns = 16;
    using Row = std::array<std::string, kColumns>;

    // Takes every shown value from the policy (the dialog's creation).
    explicit SpareAreaEditor(MainWindowState& state);

    // The radio group: 0 ignore invalid blocks, 1 the page-size defaults (of a chip with `pageSize`
    // data bytes per page), 2 check with the four edits.
    void SetupModeClick(int index, uint32_t pageSize);
    // The edits' texts as the operator left them; each may change its own text (a refused entry).
    void CheckValueEditChange(const std::string& text);
    void FillEditChange(const std::string& text);
    void CheckPosEditChange(const std::string& text);
    void ECCPosEditChange(const std::string& text);

    int SetupMode() const;
    bool EditsEnabled() const { return SetupMode() == 2; }
    const std::string& CheckValueText() const { return checkValue_; }
    const std::string& FillText() const { return fill_; }
    const std::string& CheckPosText() const { return checkPos_; }
    const std::string& EccPosText() const { return eccPos_; }
    const Row& Header() const { return header_; }  // "00" .. "0F"
    const Row& Layout() const { return layout_; }  // fill, "**" at the mark, "$$" at the ECC bytes
    uint32_t AcceptedCheckPos = 0;
    uint32_t AcceptedEccPos = 0;

private:
    void SetValueEdit(std::string& edit, uint32_t& value, const std::string& text);
    void MoveMark(uint32_t position);
    void MoveEcc(uint32_t position);
    uint32_t CheckPosValue() const;
    uint32_t EccPosValue() const;

    MainWindowState& state_;
    std::string checkValue_, fill_, checkPos_, eccPos_;
    Row header_, layout_;
};
