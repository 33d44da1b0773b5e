// The dump editor over a sparse image of GIB gibibytes (512 KiB blocks with their spare bytes, the chunk
// files made once in DIR): opening it, jumping to the last block, then 10 000 scroll steps, each drawn.
//   editor_bench GIB DIR
// Prints, in milliseconds: open, jump, one pread of a block from the same file for comparison, the
// scrolling; then how often the chunk files were opened or read during the jump and during the scrolling
// (inotify on the image's folder) and the peak resident memory in KiB.
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "buffer/chunk_series.h"
#include "buffer/data_buffer.h"
#include "ui/dump_edit.h"

namespace {

constexpr uint64_t kDataBlock = 0x80000;                        // 4096-byte pages, 128 a block
constexpr ChunkLayout kLayout{kDataBlock + 0x4000, 2048, 1024};  // with 16 spare bytes per 512
const int kScrollSteps = std::getenv("EDITOR_BENCH_STEPS") ? std::atoi(std::getenv("EDITOR_BENCH_STEPS")) : 10000;

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

// Opens and reads of the files in a folder, as inotify reports them.
class FileAccessCounter {
public:
    explicit FileAccessCounter(const std::filesystem::path& dir) : fd_(inotify_init1(IN_NONBLOCK)) {
        if (fd_ >= 0) inotify_add_watch(fd_, dir.c_str(), IN_OPEN | IN_ACCESS);
    }
    ~FileAccessCounter() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Events since the last call.
    int Take() {
        alignas(inotify_event) char events[4096];
        int count = 0;
        for (ssize_t n; (n = ::read(fd_, events, sizeof events)) > 0;) {
            for (char* at = events; at < events + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                ++count;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    }

private:
    int fd_;
};

bool MakeSparseImage(const std::filesystem::path& dir, uint64_t files) {
    std::filesystem::create_directories(dir);
    const ChunkSeries series(dir, kImagePrefix, kLayout);
    for (uint64_t k = 0; k < files; ++k) {
        const auto path = series.FilePath(k);
        std::error_code ec;
        if (std::filesystem::file_size(path, ec) == kLayout.FileBytes()) continue;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(kLayout.FileBytes())) != 0) return false;
        ::close(fd);
    }
    return true;
}

double PreadBlockMs(const std::filesystem::path& file, uint64_t offset) {
    std::vector<uint8_t> block(kLayout.blockBytes);
    const auto start = Clock::now();
    const int fd = ::open(file.c_str(), O_RDONLY);
    const ssize_t got = ::pread(fd, block.data(), block.size(), static_cast<off_t>(offset));
    ::close(fd);
    const double ms = Ms(start);
    return got == static_cast<ssize_t>(block.size()) ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: editor_bench GIB DIR\n");
        return 2;
    }
    const uint64_t gib = std::strtoull(argv[1], nullptr, 10);
    const std::filesystem::path dir = argv[2];
    if (gib == 0 || !MakeSparseImage(dir, gib)) {
        std::fprintf(stderr, "cannot make the image in %s\n", dir.c_str());
        return 1;
    }
    SetTempFolder(dir);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const uint64_t blocks = gib * kLayout.blocksPerFile;

    auto start = Clock::now();
    DataBufferStore buffer;
    TMainEdit editor(buffer, dir / "History_1.ini");
    editor.Model.CurrentLayout = [] { return kLayout; };
    editor.ProcessBlocks = [blocks] { return blocks; };
    editor.show();
    editor.PaintDC();
    editor.repaint();
    const double openMs = Ms(start);

    FileAccessCounter access(dir);
    start = Clock::now();
    editor.BlockNumberEdit->setText(QString::number(blocks - 1));
    editor.repaint();
    const double jumpMs = Ms(start);
    if (editor.Model.HeldBlock() != blocks - 1) return 1;
    const ChunkSeries series(dir, kImagePrefix, kLayout);
    const ChunkPlace last = series.Locate((blocks - 1) * kLayout.blockBytes);
    const int jumpAccesses = access.Take();
    const double preadMs = PreadBlockMs(series.FilePath(last.file), last.offset);
    access.Take();

    start = Clock::now();
    const int max = editor.Edit8BitScrollBar->maximum();
    for (int step = 1; step <= kScrollSteps; ++step) {
        editor.Edit8BitScrollBar->setValue(step % (max + 1));
        QApplication::processEvents();  // the grids draw what the step moved in
    }
    const double scrollMs = Ms(start);
    const int scrollAccesses = access.Take();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("open %.2f ms, jump %.2f ms, pread of a block %.2f ms, %d scroll steps %.0f ms, "
                "chunk-file accesses: jump %d, scrolling %d, peak %ld KiB\n",
                openMs, jumpMs, preadMs, kScrollSteps, scrollMs, jumpAccesses, scrollAccesses, usage.ru_maxrss);
    return 0;
}
