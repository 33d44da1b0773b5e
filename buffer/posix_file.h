#pragma once
// A file descriptor with checked whole reads and writes at 64-bit offsets, for the chunk files and the
// loader's streams (large pieces, no per-byte calls).
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

class PosixFile {
public:
    // Update, for the program's own files, creates a missing file and never follows a symbolic link.
    enum class Mode { Read, Update };
    PosixFile() = default;
    ~PosixFile();
    PosixFile(PosixFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    PosixFile& operator=(PosixFile&& other) noexcept;
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    // errno is kept for Missing().
    bool Open(const std::filesystem::path& path, Mode mode);
    bool IsOpen() const { return fd_ >= 0; }
    bool Missing() const { return missing_; }  // the last Open failed because the file does not exist
    // Bytes read (short only at the file's end), or -1.
    int64_t ReadAt(uint64_t offset, std::span<uint8_t> dest) const;
    bool WriteAt(uint64_t offset, std::span<const uint8_t> data) const;
    int64_t Size() const;
    // Allocates disk space for [offset, offset + bytes) without changing the size; true also where the
    // file system cannot (the writes then find a full disk themselves).
    bool Reserve(uint64_t offset, uint64_t bytes) const;
    bool Close();  // false when the close reported a failed write
    int Descriptor() const { return fd_; }

private:
    int fd_ = -1;
    bool missing_ = false;
};

// "<what> <path> : <reason> !" for the last failed call.
std::string FileErrorText(const char* what, const std::filesystem::path& path);
// A file that ended before the bytes it had when its load began (it is being changed meanwhile).
std::string ShrunkFileText(const std::filesystem::path& path);
