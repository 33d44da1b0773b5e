#include "chiplib/web_links.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/names.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/regular_file.h"

namespace fs = std::filesystem;

namespace {
constexpr std::size_t kNameWidth = 255;
constexpr std::string_view kDesktopEntryHeader = "[Desktop Entry]";
constexpr std::size_t kSniffBytes = 4096;  // enough for every signature and a fair look at a text
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

enum class DocumentKind { Text, Pdf, Png, Jpeg, Gif, Bmp };

// The kinds a desktop shows rather than runs, by name. Everything else (programs, archives, scripts,
// desktop entries, names without an extension) is refused before its content is looked at.
std::optional<DocumentKind> KindByName(const fs::path& file) {
    static const std::pair<std::string_view, DocumentKind> kKinds[] = {
        {".htm", DocumentKind::Text}, {".html", DocumentKind::Text}, {".txt", DocumentKind::Text},
        {".pdf", DocumentKind::Pdf},  {".png", DocumentKind::Png},   {".jpg", DocumentKind::Jpeg},
        {".jpeg", DocumentKind::Jpeg}, {".gif", DocumentKind::Gif},  {".bmp", DocumentKind::Bmp},
    };
    const std::string extension = file.extension().string();
    for (const auto& [name, kind] : kKinds)
        if (SameName(extension, name)) return kind;
    return std::nullopt;
}

bool StartsWith(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

// A desktop entry launches a program when it is opened, whatever its name says.
bool IsDesktopEntry(std::string_view head) {
    if (StartsWith(head, kUtf8Bom)) head.remove_prefix(kUtf8Bom.size());
    for (int lines = 0; lines < 64 && !head.empty(); ++lines) {
        const std::size_t eol = std::min(head.find('\n'), head.size());
        const std::string_view line = head.substr(0, eol);
        head.remove_prefix(std::min(eol + 1, head.size()));
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string_view::npos || line[first] == '#') continue;
        const auto last = line.find_last_not_of(" \t\r");
        return line.substr(first, last - first + 1) == kDesktopEntryHeader;
    }
    return false;
}

// A web page or plain text: text that is no program, script, archive or desktop entry, whatever its name.
bool IsPlainText(std::string_view head) {
    if (StartsWith(head, "\xFF\xFE") || StartsWith(head, "\xFE\xFF")) return true;  // UTF-16 text
    std::string_view body = head;
    if (StartsWith(body, kUtf8Bom)) body.remove_prefix(kUtf8Bom.size());
    for (std::string_view program : {"MZ", "\x7F" "ELF", "PK\x03\x04", "#!"})
        if (StartsWith(body, program)) return false;
    return body.find('\0') == std::string_view::npos && !IsDesktopEntry(head);
}

// The file's first bytes must be what its name says.
bool ContentIs(DocumentKind kind, std::string_view head) {
    switch (kind) {
    case DocumentKind::Text: return IsPlainText(head);
    case DocumentKind::Pdf: return StartsWith(head, "%PDF");
    case DocumentKind::Png: return StartsWith(head, "\x89PNG\r\n\x1A\n");
    case DocumentKind::Jpeg: return StartsWith(head, "\xFF\xD8\xFF");
    case DocumentKind::Gif: return StartsWith(head, "GIF87a") || StartsWith(head, "GIF89a");
    case DocumentKind::Bmp: return StartsWith(head, "BM");
    }
    return false;
}

bool StrictlyInside(const fs::path& folder, const fs::path& file) {
    auto f = folder.begin(), p = file.begin();
    for (; f != folder.end(); ++f, ++p)
        if (p == file.end() || *f != *p) return false;
    return p != file.end();
}

bool Executable(fs::perms perms) {
    return (perms & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) != fs::perms::none;
}

// The document on the host that `name` names, when it is one the desktop may be handed.
std::optional<fs::path> ResolveUrlDocument(const std::string& appDir, const std::string& name) {
    if (name.empty() || !StaysInFolder(name)) return std::nullopt;
    std::error_code error;
    const fs::path folder = fs::canonical(HostPath(appDir + "\\URL"), error);
    if (error) return std::nullopt;
    const fs::path file = fs::canonical(HostPath(appDir + "\\URL\\" + name), error);
    if (error || !StrictlyInside(folder, file)) return std::nullopt;
    const fs::file_status status = fs::status(file, error);
    if (error || !fs::is_regular_file(status) || Executable(status.permissions())) return std::nullopt;
    const auto kind = KindByName(file);
    if (!kind) return std::nullopt;
    // Looked at again as it is opened: a FIFO or device put under the name meanwhile is not opened.
    const auto head = ReadRegularFile(file, FileOpenMode::Read, kSniffBytes);
    if (!head || !ContentIs(*kind, *head)) return std::nullopt;
    return file;
}

}  // namespace

uint32_t FindUrlFile(const std::string& appDir, const std::string& maker, std::string& file) {
    file = ReadProfileString(HostPath(appDir + "\\url\\URLList.ini"), "Index", maker, kNoDocument, kNameWidth);
    return file != kNoDocument ? 1 : 0;
}

MakerDocument FindMakerDocument(const std::string& appDir, const std::string& maker) {
    std::string name;
    if (FindUrlFile(appDir, maker, name) != 1) return {std::nullopt, kNoWebName, kNoWebNameCaption};
    // An entry the desktop is not handed gets what a document that cannot be opened gets.
    if (auto document = ResolveUrlDocument(appDir, name)) return {std::move(document), {}, {}};
    return {std::nullopt, kCannotOpenDocument, {}};
}
