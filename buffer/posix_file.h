#pragma once
// A file descriptor with checked whole reads and writes at 64-bit offsets, for the chunk files and the
// loader's streams (large pieces, no per-byte calls).
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "buffer/progress.h"

class PosixFile {
public:
    enum class Mode { Read, Update, Create };  // Create empties an existing file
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
    // Allocates disk space for the first bytes without changing the size; true also where the file
    // system cannot (the writes then find a full disk themselves).
    bool Reserve(uint64_t bytes) const;
    bool Close();  // false when the close reported a failed write
    int Descriptor() const { return fd_; }

private:
    int fd_ = -1;
    bool missing_ = false;
};

// "<what> <path> : <reason> !" for the last failed call.
std::string FileErrorText(const char* what, const std::filesystem::path& path);

// A whole file mapped read-only for one sequential pass (hex text is parsed in place, never copied).
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    bool Open(const std::filesystem::path& path);  // an empty file maps to no bytes
    std::span<const uint8_t> Bytes() const { return {data_, size_}; }
    // Lets the pages before offset go: a pass that has parsed them needs them no more.
    void DropBefore(size_t offset) const;

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// The progress of one pass over a mapped hex file: forwards the percent steps and lets the pages already
// parsed go, so a large file never stays resident as a whole.
class MappedPassProgress : public Progress {
public:
    MappedPassProgress(Progress& inner, const MappedFile& file, uint64_t length)
        : inner_(inner), file_(file), tick_(length / 100 > 0 ? length / 100 : 1) {}
    void SetCaption(const std::string& caption) override { inner_.SetCaption(caption); }
    void SetMax(uint64_t max) override { inner_.SetMax(max); }
    void SetPosition(uint64_t position) override { inner_.SetPosition(position); }
    void Step() override;
    void Finish() override { inner_.Finish(); }
    void Show() override { inner_.Show(); }
    void Close() override { inner_.Close(); }

private:
    Progress& inner_;
    const MappedFile& file_;
    uint64_t tick_;
    uint64_t steps_ = 0;
};
