#pragma once
// The selection history: every committed chip choice as an entry "<maker>_IC_<type>" in SelIcHst.ini
// [HISTORY], a ring of ten slots "0" to "9" with the slot written last in Current, and the last choice
// in Last. "Null" marks an empty slot or Last and is never written.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

inline constexpr const char* kHistorySection = "HISTORY";
inline constexpr const char* kEmptyHistory = "Null";
inline constexpr int kHistorySlots = 10;

struct HistoryEntry {
    std::string maker;
    std::string type;
};

std::string HistoryEntryText(std::string_view maker, std::string_view type);
// Split at the first "_IC_", so a "_" inside a maker or a type name stays in it, and so does the second
// byte of a Big5 character (于 is A4 5F); nothing for a text without "_IC_" (the "None" placeholder, a
// hand-edited line), which is then ignored.
std::optional<HistoryEntry> SplitHistoryEntry(std::string_view entry);

struct SelectionHistory {
    std::array<std::string, kHistorySlots> entries;  // slot order, "Null" when empty
    std::string last;
};
SelectionHistory ReadSelectionHistory(const std::filesystem::path& file);

// The slot a new entry goes to after `current` (Current's text, read as a decimal number): the next one,
// or 0 after 9 and for any number outside 0 to 9, so a hand-edited Current never names a key of its own.
int NextHistorySlot(std::string_view current);

// Records a committed choice: a new entry goes to the next slot and Current moves there; an entry the
// ring holds already keeps its slot. Last is always written. False when a write failed.
bool AddSelectionHistory(const std::filesystem::path& file, std::string_view maker, std::string_view type);
