#include "platform/profile.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kBlanks = " \t";

std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The lines of the file without their line ends; nothing when the file cannot be read.
std::optional<std::vector<std::string>> ReadLines(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// A section header's name, or nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    line.remove_prefix(1);
    return Trim(line.substr(0, line.find(']')));
}

// A key line's name, or nothing for comments, blanks, headers and lines without "=".
std::optional<std::string_view> KeyName(std::string_view line) {
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return std::nullopt;
    const auto eq = trimmed.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return Trim(trimmed.substr(0, eq));
}

std::string Unquote(std::string_view value) {
    value = Trim(value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// Writes beside the file and renames over it, so a failed write never leaves half a file.
bool WriteLines(const fs::path& file, const std::vector<std::string>& lines) {
    fs::path temp = file;
    temp += ".tmp~";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        for (const std::string& line : lines) out << line << "\r\n";
        out.close();  // a full disk may show only at the close
        if (!out) {
            std::error_code ignored;
            fs::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, file, ec);
    if (!ec) return true;
    std::error_code ignored;  // the rename's failure is the answer, whatever the clean-up finds
    fs::remove(temp, ignored);
    return false;
}

std::string KeyLine(std::string_view key, std::string_view value) {
    return std::string(key).append(1, '=').append(value);
}
}  // namespace

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

ProfileFile::ProfileFile(const fs::path& file) {
    auto lines = ReadLines(file);
    if (!lines) return;
    exists_ = true;
    for (const std::string& line : *lines) {
        if (auto name = SectionName(line)) {
            sections_.push_back({std::string(*name), {}});
        } else if (auto key = KeyName(line); key && !sections_.empty()) {
            const std::string_view trimmed = Trim(line);
            sections_.back().entries.push_back(
                {std::string(*key), Unquote(trimmed.substr(trimmed.find('=') + 1))});
        }
    }
}

const ProfileFile::Section* ProfileFile::Find(std::string_view section) const {
    for (const Section& s : sections_)
        if (SameName(s.name, section)) return &s;
    return nullptr;
}

std::string ProfileFile::ReadString(std::string_view section, std::string_view key,
                                    std::string_view fallback, std::size_t maxLen) const {
    std::string value(fallback);
    if (const Section* s = Find(section)) {
        for (const Entry& e : s->entries) {
            if (SameName(e.key, key)) {
                value = e.value;
                break;
            }
        }
    }
    if (value.size() > maxLen) value.resize(maxLen);
    return value;
}

bool ProfileFile::HasKey(std::string_view section, std::string_view key) const {
    if (const Section* s = Find(section))
        for (const Entry& e : s->entries)
            if (SameName(e.key, key)) return true;
    return false;
}

std::vector<std::string> ProfileFile::ReadKeys(std::string_view section) const {
    std::vector<std::string> keys;
    if (const Section* s = Find(section))
        for (const Entry& e : s->entries) keys.push_back(e.key);
    return keys;
}

std::vector<std::string> ProfileFile::ReadSections() const {
    std::vector<std::string> names;
    for (const Section& s : sections_) {
        bool seen = false;
        for (const std::string& n : names) seen = seen || SameName(n, s.name);
        if (!seen) names.push_back(s.name);
    }
    return names;
}

std::string ReadProfileString(const fs::path& file, std::string_view section, std::string_view key,
                              std::string_view fallback, std::size_t maxLen) {
    return ProfileFile(file).ReadString(section, key, fallback, maxLen);
}

std::vector<std::string> ReadProfileKeys(const fs::path& file, std::string_view section) {
    return ProfileFile(file).ReadKeys(section);
}

std::vector<std::string> ReadProfileSections(const fs::path& file) {
    return ProfileFile(file).ReadSections();
}

bool WriteProfileString(const fs::path& file, std::string_view section, std::string_view key,
                        std::string_view value) {
    std::error_code ec;
    std::vector<std::string> lines;
    if (fs::exists(file, ec)) {
        auto read = ReadLines(file);
        if (!read) return false;  // never replace a file we could not read
        lines = std::move(*read);
    }
    std::size_t header = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (auto name = SectionName(lines[i]); name && SameName(*name, section)) {
            header = i;
            break;
        }
    }
    if (header == lines.size()) {
        if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
        lines.push_back(std::string(1, '[').append(section).append(1, ']'));
        lines.push_back(KeyLine(key, value));
        return WriteLines(file, lines);
    }
    std::size_t insertAt = header + 1;  // after the section's last non-blank line
    for (std::size_t i = header + 1; i < lines.size() && !SectionName(lines[i]); ++i) {
        if (auto name = KeyName(lines[i]); name && SameName(*name, key)) {
            lines[i] = KeyLine(*name, value);
            return WriteLines(file, lines);
        }
        if (!Trim(lines[i]).empty()) insertAt = i + 1;
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), KeyLine(key, value));
    return WriteLines(file, lines);
}

bool EraseProfileSection(const fs::path& file, std::string_view section) {
    std::error_code ec;
    if (!fs::exists(file, ec)) return true;
    auto lines = ReadLines(file);
    if (!lines) return false;
    std::vector<std::string> kept;
    bool erasing = false, erased = false;
    for (std::string& line : *lines) {
        if (auto name = SectionName(line)) erasing = SameName(*name, section);
        erased = erased || erasing;
        if (!erasing) kept.push_back(std::move(line));
    }
    return !erased || WriteLines(file, kept);
}
