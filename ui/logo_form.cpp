#include "ui/logo_form.h"

#include <QLabel>
#include <QScreen>
#include <QGuiApplication>
#include <QTimer>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/message_box.h"
#include "ui/skin_pictures.h"

namespace {
constexpr std::size_t kBmpHeaderBytes = 54;  // file header and information header
constexpr int kBuiltInInterval = 4000;
constexpr int kWidth = 447;
constexpr int kHeight = 319;
}  // namespace

bool RestoreCueBitmap(const std::filesystem::path& folder, const std::string& cue, const std::string& bitmap) {
    std::ifstream in(folder / cue, std::ios::binary);
    if (!in) {
        ShowMessage("Can't Open File");
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        ShowMessage("Can't Open File");
        return false;
    }
    // A file shorter than its header holds no picture; nothing is written for it.
    if (bytes.size() < kBmpHeaderBytes) {
        ShowMessage("Can't open file_buffer !!");
        return false;
    }
    const std::filesystem::path out_path = folder / bitmap;
    std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
    if (!out) {
        ShowMessage("Can't Write File");
        return false;
    }
    const std::size_t body = bytes.size() - kBmpHeaderBytes;
    out.write(bytes.data() + body, kBmpHeaderBytes);
    out.write(bytes.data(), static_cast<std::streamsize>(body));
    out.close();
    if (!out) {
        std::error_code ignored;
        std::filesystem::remove(out_path, ignored);
        ShowMessage("Can't Write File");
        return false;
    }
    return true;
}
