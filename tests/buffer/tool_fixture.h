#pragma once
// What the buffer tools' tests share: an image over small chunk files with holes and short files, its flat
// model, and a snapshot of every file to show that a refused tool wrote nothing.
#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "buffer/chunk_series.h"
#include "temp_dir.h"

// Every file of a folder with its bytes.
inline std::map<std::string, std::vector<uint8_t>> Snapshot(const std::filesystem::path& folder) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = ReadAll(entry.path());
    return files;
}

// An image whose files hold random bytes, some files missing and some cut short, and its flat model
// (what Read gives for every address up to the layout's limit).
struct ModelImage {
    ModelImage(const std::filesystem::path& folder, const ChunkLayout& layout, std::mt19937& rng)
        : series(folder, kImagePrefix, layout), bytes(layout.ImageLimit(), kErasedByte) {
        for (uint64_t file = 0; file < layout.maxFiles; ++file) {
            const unsigned kind = rng() % 4;
            if (kind == 0) continue;  // missing
            const uint64_t size = kind == 1 ? rng() % layout.FileBytes() : layout.FileBytes();
            std::vector<uint8_t> data(size);
            for (auto& b : data) b = static_cast<uint8_t>(rng());
            WriteAll(series.FilePath(file), data);
            std::copy(data.begin(), data.end(), bytes.begin() + static_cast<long>(file * layout.FileBytes()));
        }
    }
    std::vector<uint8_t> Read() const {
        std::vector<uint8_t> all(bytes.size());
        if (!series.Read(0, all)) all.clear();
        return all;
    }

    ChunkSeries series;
    std::vector<uint8_t> bytes;
};
