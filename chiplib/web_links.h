#pragma once
// The makers' documents: url\URLList.ini [Index] names, per maker, a file in the program's URL folder
// that the desktop opens with its own handler.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

inline constexpr const char* kNoDocument = "None";

// 1 with the file name when the maker has a document entry, 0 with "None" when it has none.
uint32_t FindUrlFile(const std::string& appDir, const std::string& maker, std::string& file);

inline constexpr const char* kNoWebName = "Not found any WEB name in URL Listing File.";
inline constexpr const char* kNoWebNameCaption = "Connect to WEB";
inline constexpr const char* kCannotOpenDocument = "Could not create process";

// What the "Connect To Web" button does for a maker: hand `document` to the desktop, or show `message`
// with `caption`. A maker without an entry has no web name. An entry is handed over only when it names a
// regular file strictly inside the URL folder, after links are followed, that is a document the desktop
// shows: a web page or plain text (.htm, .html, .txt), a PDF or a picture (.png, .jpg, .jpeg, .gif, .bmp),
// by its name and by its first bytes, and not executable. Any other entry (an absolute path, a "..", a
// link leading out, a folder, a missing file, programs, archives, scripts, desktop entries, a URL with a
// scheme) is one that cannot be opened: the list is only ever a list of documents, whatever was written
// into it or put into the folder under a document's name.
struct MakerDocument {
    std::optional<std::filesystem::path> document;
    std::string message, caption;  // when there is no document
};
MakerDocument FindMakerDocument(const std::string& appDir, const std::string& maker);
