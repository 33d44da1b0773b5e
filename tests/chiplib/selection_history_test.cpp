// The selection history over SelIcHst.ini: the ring of ten slots, Current, Last and the entry split.
#include "chiplib/selection_history.h"

#include <gtest/gtest.h>

#include "platform/profile.h"
#include "tests/platform/temp_dir.h"

namespace {

// Reads one key of the history section and returns "<absent>" when the key is missing, so a
// missing key can be told apart from one written empty.
std::string Key(const std::filesystem::path& file, const std::string& key) {
    return ReadProfileString(file, kHistorySection, key, "<absent>");
}

// The entries show where the split happens: at the first "_IC_", unless that separator's
// underscore is the second byte of a double-byte character. Then the search goes on to a later
// separator, or the entry does not split. An underscore that is not part of "_IC_" belongs to the
// name.
TEST(HistoryEntry, SplitsAtTheFirstSeparatorOnly) {
    struct Case {
        const char* entry;
        bool splits;
        const char* maker;
        const char* type;
    } cases[] = {
        {"HYNIX_IC_HY27UA081G1M(FBGA)", true, "HYNIX", "HY27UA081G1M(FBGA)"},
        {"ST_MICRO_IC_M29_W800", true, "ST_MICRO", "M29_W800"},  // "_" inside either name
        {"A_IC_B_IC_C", true, "A", "B_IC_C"},
        {"\xA4\x5D_IC_\xA5\x5C-C", true, "\xA4\x5D", "\xA5\x5C-C"},  // 也, 功-C
        {"\xB3\x5C_IC_\xB3\x5C", true, "\xB3\x5C", "\xB3\x5C"},    // 許, 許
        // 于 (A4 5F) ends in the byte of "_": "于IC_X" is the maker, not 于's first byte alone.
        {"\xA4\x5FIC_X_IC_Y", true, "\xA4\x5FIC_X", "Y"},
        {"\xA4\x5FIC_X", false, "", ""},
        {"_IC_", true, "", ""},
        {"None", false, "", ""},
        {"HYNIX_HY27", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        const auto entry = SplitHistoryEntry(c.entry);
        // Entries without a usable separator give no value, including "None", "HYNIX_HY27" and the
        // empty string. "_IC_" alone splits into two empty names.
        ASSERT_EQ(entry.has_value(), c.splits) << c.entry;
        if (!entry) continue;
        EXPECT_EQ(entry->maker, c.maker) << c.entry;
        EXPECT_EQ(entry->type, c.type) << c.entry;
        // Joining the two halves must give back the exact bytes, so no byte is lost in the split;
        // "A_IC_B_IC_C" gives "A" and "B_IC_C" and joins back to itself.
        EXPECT_EQ(HistoryEntryText(entry->maker, entry->type), c.entry) << "joining gives the entry back";
    }
}

TEST(HistoryRing, NextSlotFollowsCurrentAndWrapsForAnythingOutsideTheRing) {
    struct Case {
        const char* current;
        int next;
    } cases[] = {{"0", 1}, {"1", 2}, {"8", 9}, {"9", 0}, {"15", 0}, {"-1", 0}, {"-7", 0}, {"abc", 1},
                 {"", 1},  {" 4", 5}, {"3x", 4}, {"+2", 3}, {"99999999999999999999", 0}};
    // Current values 0 to 8 give the next slot, and 9 wraps to 0. Out-of-range numbers (15,
    // negatives, one too large to hold) also give 0. Text with no number counts as 0, so "abc" and
    // "" give 1. Leading blanks or a plus sign and trailing junk are accepted: " 4" gives 5 and
    // "3x" gives 4.
    for (const Case& c : cases) EXPECT_EQ(NextHistorySlot(c.current), c.next) << "'" << c.current << "'";
}

// With no Current key the first entry lands in slot 1, so slot 0 stays unwritten and is read back
// as the placeholder "Null".
TEST(HistoryRing, NewFileStartsAtSlotOne) {
    TempDir dir;
    const auto file = dir / "SelIcHst.ini";
    ASSERT_TRUE(AddSelectionHistory(file, "HYNIX", "HY27UA081G1M(FBGA)"));
    EXPECT_EQ(Key(file, "1"), "HYNIX_IC_HY27UA081G1M(FBGA)");
    EXPECT_EQ(Key(file, "Current"), "1");
    EXPECT_EQ(Key(file, "Last"), "HYNIX_IC_HY27UA081G1M(FBGA)");
    EXPECT_EQ(Key(file, "0"), "<absent>") << "\"Null\" is never written";
    const SelectionHistory history = ReadSelectionHistory(file);
    EXPECT_EQ(history.entries[0], "Null");
    EXPECT_EQ(history.entries[1], "HYNIX_IC_HY27UA081G1M(FBGA)");
}

// Re-adding "HYNIX_IC_A", which slot 1 already holds, writes no new slot. Current stays 2, the
// slot of the last new entry, and only Last changes.
TEST(HistoryRing, AChipTheRingHoldsKeepsItsSlotAndOnlyLastMoves) {
    TempDir dir;
    const auto file = dir / "SelIcHst.ini";
    AddSelectionHistory(file, "HYNIX", "A");
    AddSelectionHistory(file, "SAMSUNG", "B");
    ASSERT_TRUE(AddSelectionHistory(file, "HYNIX", "A"));
    EXPECT_EQ(Key(file, "Current"), "2");
    EXPECT_EQ(Key(file, "1"), "HYNIX_IC_A");
    EXPECT_EQ(Key(file, "2"), "SAMSUNG_IC_B");
    EXPECT_EQ(Key(file, "3"), "<absent>");
    EXPECT_EQ(Key(file, "Last"), "HYNIX_IC_A");
    // The match is exact and case-sensitive: another spelling is another entry.
    AddSelectionHistory(file, "hynix", "A");
    EXPECT_EQ(Key(file, "3"), "hynix_IC_A");
}

// Nine adds fill slots 1 to 9. The tenth wraps to slot 0 and the eleventh overwrites the oldest
// entry in slot 1, with Current following each write.
TEST(HistoryRing, TheTenthGoesToSlotZeroAndTheEleventhOverwritesSlotOne) {
    TempDir dir;
    const auto file = dir / "SelIcHst.ini";
    for (int i = 1; i <= 9; ++i) AddSelectionHistory(file, "M", "T" + std::to_string(i));
    EXPECT_EQ(Key(file, "Current"), "9");
    EXPECT_EQ(Key(file, "9"), "M_IC_T9");
    AddSelectionHistory(file, "M", "T10");
    EXPECT_EQ(Key(file, "0"), "M_IC_T10");
    EXPECT_EQ(Key(file, "Current"), "0");
    AddSelectionHistory(file, "M", "T11");
    EXPECT_EQ(Key(file, "1"), "M_IC_T11");
    EXPECT_EQ(Key(file, "Current"), "1");
    EXPECT_EQ(Key(file, "Last"), "M_IC_T11");
}

// Each bad Current, including one past the integer range, sends the entry to slot 0 and is
// replaced by "0". The key list shows no key is made from the bad value itself.
TEST(HistoryRing, AHandEditedCurrentNeverNamesASlotOutsideTheRing) {
    for (const char* current : {"15", "-3", "12345678901"}) {
        TempDir dir;
        const auto file = dir.Write("SelIcHst.ini", std::string("[HISTORY]\r\nCurrent=") + current + "\r\n");
        ASSERT_TRUE(AddSelectionHistory(file, "HYNIX", "A")) << current;
        EXPECT_EQ(Key(file, "0"), "HYNIX_IC_A") << current;
        EXPECT_EQ(Key(file, "Current"), "0") << current;
        EXPECT_EQ(ReadProfileKeys(file, kHistorySection),
                  (std::vector<std::string>{"Current", "0", "Last"}))
            << current << ": no key of its own";
    }
}

// A folder where the file should be makes the add report failure and leaves the folder untouched.
TEST(HistoryRing, AFileThatCannotBeWrittenIsReportedAndLeftAlone) {
    TempDir dir;
    const auto file = dir / "SelIcHst.ini";
    std::filesystem::create_directories(file);  // a folder where the file should be
    EXPECT_FALSE(AddSelectionHistory(file, "HYNIX", "A"));
    EXPECT_TRUE(std::filesystem::is_directory(file));
}

}  // namespace
