#pragma once
// Where the program's files are: the program folder, and the backslash paths the program builds mapped
// onto the host file system in one place.
#include <filesystem>
#include <string>
#include <string_view>

// The program folder: the executable's folder unless a test has set another one.
void SetAppDir(const std::filesystem::path& dir);
std::filesystem::path GetAppDir();
// The program folder as text without a trailing separator; names are appended as "\\INI\\...".
std::string AppDirText();

// Maps a path built with backslashes ("<app>\\INI\\HYNIX\\X.INI") to the host: every backslash becomes
// a separator, and a component that does not exist as written is looked up without regard to case
// (chip libraries come from a case-insensitive file system). A component found in no spelling is kept
// as written, so the result then names a file that does not exist.
std::filesystem::path HostPath(std::string_view path);

// True when a regular file exists at the mapped path.
bool HostFileExists(std::string_view path);

// A path or a name as a message shows it: one kind of separator, the host's, and no name between
// separators longer than kShownNameLength characters (a name read from a chip file can be of any
// length): a longer one keeps its start and its end around a "…".
inline constexpr std::size_t kShownNameLength = 80;
// A path built with backslashes, as the host names it.
std::string ShownPath(std::string_view path);
// A name as written in a file (an image name, relative to its folder), with the host's separators.
std::string ShownName(std::string_view name);

// True when path lies inside folder (or is the folder), both taken with their symbolic links followed and
// their "." and ".." resolved; parts that do not exist yet count as written.
bool LiesInside(const std::filesystem::path& path, const std::filesystem::path& folder);
