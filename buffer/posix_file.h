#pragma once
// A file descriptor with checked whole reads and writes at 64-bit offsets, for the chunk files and the
// loader's streams (large pieces, no per-byte calls).
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/regular_file.h"

class PosixFile {
public:
    // Read: a data file the operator names. ReadOwn and Update: chunk and staging files (see FileOpenMode).
    using Mode = FileOpenMode;
    PosixFile() = default;
    ~PosixFile();
    PosixFile(PosixFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    PosixFile& operator=(PosixFile&& other) noexcept;
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    // Never waits, and opens nothing but a regular file: a FIFO, device or folder in the file's place is
    // refused at once, by its name, as is a symbolic link in place of one of the program's own files.
    // OpenErrorText says which.
    bool Open(const std::filesystem::path& path, Mode mode);
    bool IsOpen() const { return fd_ >= 0; }
    bool Missing() const { return failure_ == Failure::Missing; }  // the last Open found no file at all
    // "Cannot open file <path> : <reason> !" for the last failed Open.
    std::string OpenErrorText(const std::filesystem::path& path) const;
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
    using Failure = RegularFileOpen::Failure;
    int fd_ = -1;
    Failure failure_ = Failure::None;
    int error_ = 0;    // errno of an Other failure
    mode_t kind_ = 0;  // what a NotRegular failure found
};

// "<what> <path> : <reason> !" for the last failed call.
std::string FileErrorText(const char* what, const std::filesystem::path& path);
// A file that ended before the bytes it had when its load began (it is being changed meanwhile).
std::string ShrunkFileText(const std::filesystem::path& path);
