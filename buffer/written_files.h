#pragma once
// The part files one step writes, each known by the file it was when the step first wrote it (device and
// inode). A name that no longer leads to that file (deleted, or another file put in its place, as a folder
// deleted under the program leaves it) means a hole in what the step wrote: the step fails, never passes.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>

#include "buffer/io_result.h"
#include "platform/unique_fd.h"

// Safe to share between the threads of one step.
class WrittenFiles {
public:
    using NameOf = std::function<std::filesystem::path(uint64_t index)>;

    // Before file index is opened again: a file this step wrote must still be the one under path, or a
    // writer would make an empty file in a deleted one's place. A file the step has not written passes.
    IoResult StillThere(uint64_t index, const std::filesystem::path& path) const;
    // After a writer opened file index as fd: records the file, the first time.
    IoResult Opened(uint64_t index, int fd, const std::filesystem::path& path);
    // The step's end: every file written is still under its name, at(index) (a rename changes it). The
    // message names each file that went by shown(index), the name it was written under (at when empty).
    IoResult Check(const NameOf& at, const NameOf& shown = {}) const;
    // The step cleared the files itself: what it wrote before is no longer looked for.
    void Forget();

private:
    struct Written {
        dev_t device = 0;
        ino_t inode = 0;
        // Open while the step runs, so the inode number cannot go to a file made after a deletion.
        UniqueFd held;
    };
    static IoResult Compare(const Written& file, const std::filesystem::path& path,
                            const std::filesystem::path& shown);

    mutable std::mutex mutex_;
    std::map<uint64_t, Written> files_;
};
