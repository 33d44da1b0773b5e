#pragma once
// How names compare (chip-library makers and types, settings sections and keys, file names looked up
// without regard to case): an ASCII letter that stands alone matches its other case; a Big5 character's
// two bytes compare as they are, so a second byte in A-Z is no letter and 記 (B0 4F) is not 邕 (B0 6F).
// Every lookup and every sorted list of names goes through this one rule.
#include <string_view>

// Below 0, 0 or above 0 as `a` sorts before, with or after `b`: byte by byte, letters standing alone in
// lower case, so a Big5 name comes after every ASCII one and a shorter name before a longer one it starts.
int CompareNames(std::string_view a, std::string_view b);

inline bool SameName(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareNames(a, b) == 0; }
inline bool NameLess(std::string_view a, std::string_view b) { return CompareNames(a, b) < 0; }
