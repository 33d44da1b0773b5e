#pragma once
// The engines' image over the chunk files of the temp folder. A read from the chip goes to the scratch
// series first and takes the image's place only when the whole read succeeded and every file it wrote is
// still the one under its name.
#include "operations/engine_port.h"

class ChunkImageStore : public ImageStore {
public:
    void UseLayout(uint64_t blockBytes, uint64_t blocksPerFile) override;
    IoResult Read(uint64_t address, uint8_t* data, size_t length) override;
    bool ChunkFileExistsAt(uint64_t address) const override;
    std::unique_ptr<ImageWriter> BeginReplace() override;

private:
    uint64_t blockBytes_ = 0x10000;
    uint64_t blocksPerFile_ = 0x4000;
};
