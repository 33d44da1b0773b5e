/*
 * Declares the owner of the per-test folder, plus free helpers that read and write whole files. It
 * is not copyable, so only one object ever removes the folder.
 */
#pragma once
// A fresh folder per test, removed afterwards, installed as the program's temp folder.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    // Joins a name onto the folder, so tests can write dir / "temp" or dir / "data.bin".
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::vector<uint8_t> ReadAll(const std::filesystem::path& file);
void WriteAll(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);
void WriteText(const std::filesystem::path& file, const std::string& text);
