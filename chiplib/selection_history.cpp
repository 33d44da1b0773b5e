/*
 * Keeps recent chip choices in a profile file as a ten-slot ring. AddSelectionHistory first reads
 * Current to pick the next slot, then reads every slot, and writes the joined "<maker>_IC_<type>"
 * text only when no slot holds it, moving Current to that slot; Last follows unless an earlier
 * write failed. Missing slots and Last read back as "Null".
 */
#include "chiplib/selection_history.h"

#include <algorithm>
#include <cctype>

#include "platform/profile.h"
#include "platform/text_codec.h"

namespace {
constexpr std::string_view kSeparator = "_IC_";
constexpr std::size_t kValueWidth = 255;
constexpr std::size_t kCurrentWidth = 9;
constexpr const char* kCurrentKey = "Current";
constexpr const char* kLastKey = "Last";

// Leading blanks, a sign, then decimal digits; no digits gives 0. Nothing when the number is too long
// to be a slot at all.
std::optional<long> LeadingDecimal(std::string_view text) {
    // " 7" gives 7, "-3" gives -3, "x" gives 0, and "12345" gives nothing once 1234 passes 1000.
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    long value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        value = value * 10 + (text[at] - '0');
        // Checked after each digit, so value stays at most 10009 and cannot overflow however many
        // digits follow.
        if (value > 1000) return std::nullopt;
    }
    return negative ? -value : value;
}
}  // namespace

std::string HistoryEntryText(std::string_view maker, std::string_view type) {
    return std::string(maker).append(kSeparator).append(type);
}

std::optional<HistoryEntry> SplitHistoryEntry(std::string_view entry) {
    const std::size_t at = FindInBig5(entry, kSeparator);
    if (at == std::string_view::npos) return std::nullopt;
    return HistoryEntry{std::string(entry.substr(0, at)), std::string(entry.substr(at + kSeparator.size()))};
}

SelectionHistory ReadSelectionHistory(const std::filesystem::path& file) {
    const ProfileFile profile(file);
    SelectionHistory history;
    for (int slot = 0; slot < kHistorySlots; ++slot)
        history.entries[static_cast<std::size_t>(slot)] =
            profile.ReadString(kHistorySection, std::to_string(slot), kEmptyHistory, kValueWidth);
    history.last = profile.ReadString(kHistorySection, kLastKey, kEmptyHistory, kValueWidth);
    return history;
}

int NextHistorySlot(std::string_view current) {
    const std::optional<long> slot = LeadingDecimal(current);
    // "8" gives 9, while "9", "-1", "42" and an over-long number give 0; text without digits reads
    // as 0 and gives 1.
    if (!slot || *slot < 0 || *slot >= kHistorySlots - 1) return 0;
    return static_cast<int>(*slot) + 1;
}

bool AddSelectionHistory(const std::filesystem::path& file, std::string_view maker, std::string_view type) {
    // Current falls back to "0", so in a file without it the first new entry lands in slot 1.
    const int next = NextHistorySlot(ReadProfileString(file, kHistorySection, kCurrentKey, "0", kCurrentWidth));
    const SelectionHistory history = ReadSelectionHistory(file);
    const std::string entry = HistoryEntryText(maker, type);
    // The whole entry text is compared byte for byte; a match keeps both its slot and Current
    // where they are.
    if (std::find(history.entries.begin(), history.entries.end(), entry) == history.entries.end()) {
        const std::string slot = std::to_string(next);
        if (!WriteProfileString(file, kHistorySection, slot, entry) ||
            !WriteProfileString(file, kHistorySection, kCurrentKey, slot))
            return false;
    }
    // Reached for a new or a repeated entry alike, so Last names the latest choice either way.
    return WriteProfileString(file, kHistorySection, kLastKey, entry);
}
