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

// The document on the host when `name` names a regular file strictly inside the URL folder, after
// links are followed, that is a document the desktop shows: a web page or plain text (.htm, .html,
// .txt), a PDF or a picture (.png, .jpg, .jpeg, .gif, .bmp), by its name and by its first bytes, and
// not executable. Nothing for an absolute path, a "..", a link leading out, a folder, any other kind of
// file (programs, archives, scripts, desktop entries) or a URL with a scheme: the list is only ever a
// list of documents, whatever was written into it or put into the folder under a document's name.
std::optional<std::filesystem::path> ResolveUrlDocument(const std::string& appDir, const std::string& name);
