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

// From now on the program folder is the current folder and its files are opened through it, not through
// its name: renamed while the program runs, with another folder put under its name (an update does
// that), it stays this copy's folder, and the other folder is never read, written or cleared as its own.
// Names shown and stored stay as they are built from AppDirText(). false: back to opening by name.
void HoldAppDir(bool held = true);
// The program folder as the program opens its files: "." once held, else GetAppDir().
std::filesystem::path OwnFolder();
// True when the folder held is no longer in the file system (it was deleted): its files are gone, and
// what the program would read there (its image) is not its own any more.
bool OwnFolderGone();
// What a step that needs the folder's files says then, after its FAIL.
inline constexpr const char* kOwnFolderGoneText =
    "The program folder was moved or deleted while Tolvaren was running: operation refused";

// Maps a path built with backslashes ("<app>\\INI\\HYNIX\\X.INI") to the host: every separator becomes
// the host's, a path inside the program folder is taken through OwnFolder(), and a component that does not
// exist as written is looked up without regard to case (chip libraries come from a case-insensitive file
// system). A component found in no spelling is kept as written, so the result then names a file that does
// not exist. What follows the program folder's name is library text, split at separators that stand as
// characters of their own (FindFirstOfInBig5): BIGFIVE\\功-C.INI is one file in one folder, though the
// second byte of 功 is a backslash. The folder's own name is the host's and split at '/' only; a path
// outside the folder (one a settings file names) is library text throughout. The cost grows with the
// path's length, not with its square.
std::filesystem::path HostPath(std::string_view path);

// True when a regular file exists at the mapped path.
bool HostFileExists(std::string_view path);

// A path or a name as a message shows it: one kind of separator, the host's, and no name between
// separators longer than kShownNameLength characters (a name read from a chip file can be of any
// length): a longer one keeps its start and its end around a "…", cut between characters (Big5 ones in
// library text, UTF-8 ones in the program folder's name).
inline constexpr std::size_t kShownNameLength = 80;
// A path built with backslashes, as the host names it.
std::string ShownPath(std::string_view path);
// A name as written in a file (an image name, relative to its folder), with the host's separators.
std::string ShownName(std::string_view name);
// A name written in a library file (an image or a document name, relative to its folder) that stays in
// that folder: no drive or URL scheme (':'), no leading separator, no ".." among its names.
bool StaysInFolder(std::string_view name);

// A host path as a message names it: one inside the held program folder by the folder's name.
std::string ShownFile(const std::filesystem::path& path);

// True when path lies inside folder (or is the folder), both taken with their symbolic links followed and
// their "." and ".." resolved; parts that do not exist yet count as written.
bool LiesInside(const std::filesystem::path& path, const std::filesystem::path& folder);
