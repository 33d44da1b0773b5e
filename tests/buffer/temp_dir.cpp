/*
 * Makes a per-test folder under the system temp directory with a random number in its name, and
 * installs its temp subfolder as the program's temp folder for the object's lifetime. The
 * destructor unsets that folder, unlocks it and deletes everything. The free helpers read and
 * write whole files as bytes or text.
 */
#include "temp_dir.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "buffer/chunk_series.h"

TempDir::TempDir() {
    std::random_device rd;
    // The random suffix keeps tests running at the same time apart. A repeated number would reuse
    // an existing folder, since create_directories does not fail when the folder is already there.
    path_ = std::filesystem::temp_directory_path() / ("tolvaren-buffer-" + std::to_string(rd()));
    std::filesystem::create_directories(path_ / "temp");
    SetTempFolder(path_ / "temp");
}

TempDir::~TempDir() {
    // The program's temp folder is unset before its files go, so nothing keeps pointing into a
    // removed folder.
    SetTempFolder({});
    std::error_code ec;
    // Owner permissions come back first, so a test that locked the temp folder cannot stop
    // remove_all. The error_code overloads keep the destructor from throwing.
    std::filesystem::permissions(path_ / "temp", std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
}

std::vector<uint8_t> ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A missing or unreadable file gives an empty vector, not an error.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream is checked after the write, so a failed open and a short write both throw.
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

void WriteText(const std::filesystem::path& file, const std::string& text) {
    WriteAll(file, std::vector<uint8_t>(text.begin(), text.end()));
}
