// Generates a chip library of 20 000 chips over 200 makers and times, offscreen: one parse of Select.ini
// by the profile layer, opening the selection dialog, and one keystroke of the maker search. Each of the
// last two should cost at most twice the parse (the index is not read again per key).
#include <QApplication>
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "ui/main_form.h"
#include "ui/select_ic_dialog.h"

namespace fs = std::filesystem;

namespace {

// Together these give 200 × 100 = 20 000 chip files, and every type also gets an entry in
// Select.ini. With 15 runs, Median returns the eighth-fastest time (sorted index 7).
constexpr int kMakers = 200;
constexpr int kTypesPerMaker = 100;
constexpr int kRuns = 15;

// Formats the key as four upper-case hex digits, the form the index uses for its counts and item
// keys. For example, 200 gives "00C8" and 100 gives "0064".
std::string Hex4(int i) {
    char key[8];
    std::snprintf(key, sizeof key, "%04X", i);
    return key;
}

// Makers 1 to 200 are named "MAKER1001" to "MAKER1200", so every name is nine characters long and
// they all share the prefix "MAKER1".
std::string MakerName(int m) { return "MAKER" + std::to_string(1000 + m); }

// Builds the whole index in memory. The [ITEM] section holds a hex count and the maker list, and
// each maker's section holds a hex count, its type list and one "type=maker\type.INI" line per
// type. The chip files themselves are written as the loop goes.
void GenerateLibrary(const fs::path& dir) {
    std::string index = "[ITEM]\r\nValue=" + Hex4(kMakers) + "\r\n";
    for (int m = 1; m <= kMakers; ++m) index += Hex4(m) + "=" + MakerName(m) + "\r\n";
    for (int m = 1; m <= kMakers; ++m) {
        const std::string maker = MakerName(m);
        fs::create_directories(dir / "INI" / maker);
        index += "[" + maker + "]\r\nValue=" + Hex4(kTypesPerMaker) + "\r\n";
        // Type names take the form "MAKER1001-T1" through "MAKER1001-T100"; the same string is
        // built again below for the path entry and the file name.
        for (int t = 1; t <= kTypesPerMaker; ++t) index += Hex4(t) + "=" + maker + "-T" + std::to_string(t) + "\r\n";
        for (int t = 1; t <= kTypesPerMaker; ++t) {
            const std::string type = maker + "-T" + std::to_string(t);
            // The path is relative, uses a backslash, and names the file written on the next
            // lines, for example "MAKER1001\MAKER1001-T1.INI".
            index += type + "=" + maker + "\\" + type + ".INI\r\n";
            std::ofstream(dir / "INI" / maker / (type + ".INI"))
                << "[QX_37ExternValue]\r\nTYPE=Memory\r\nPIN=48\r\nICSIZE=1G\r\nManCode=AD\r\nDevCode=79\r\n"
                   "read_vcc=33\r\nprogram_vcc=33\r\nprogram_vpp=0\r\nNote=generated\r\n";
        }
    }
    // The index is written once, in binary mode, so the "\r\n" line ends reach the file exactly as
    // built.
    std::ofstream(dir / "Select.ini", std::ios::binary) << index;
}

// Median wall time of `work` in microseconds; `prepare` runs untimed before each run.
double Median(const std::function<void()>& prepare, const std::function<void()>& work) {
    // The prepare step runs outside the timed span. The result is the middle element of the sorted
    // times.
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // The variable must be set before the QApplication is constructed, because the platform plugin
    // is chosen there; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Messages raised while loading go to this recorder instead of a dialog, so nothing waits for
    // a click during timing.
    RecordingMessages quiet;
    SetMessageService(&quiet);

    const fs::path dir = fs::temp_directory_path() / ("tolvaren_select_bench_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    GenerateLibrary(dir);
    // The app folder points at the generated library before the main form and the dialog are
    // built.
    SetAppDir(dir);
    auto form = std::make_unique<TMainForm>();

    // This is the baseline: one ProfileFile built over Select.ini, with nothing to prepare.
    const double parse = Median([] {}, [&] { ProfileFile index(dir / "Select.ini"); });
    std::unique_ptr<TSelectICDialog> dialog;
    // The prepare step destroys the previous dialog, so each timed run builds a fresh one. The
    // dialog built by the last run stays alive for the keystroke runs and the parse count.
    const double open = Median([&] { dialog.reset(); }, [&] { dialog = std::make_unique<TSelectICDialog>(*form); });
    int key = 0;
    // The untimed prepare step resets the text to "MAKER1", so each timed setText is one new
    // eight-character prefix. For example, key 0 gives MakerName(100) = "MAKER1100", cut to
    // "MAKER110".
    const double keystroke = Median(
        [&] { dialog->ManuEdit->setText("MAKER1"); },
        [&] { dialog->ManuEdit->setText(QString::fromStdString(MakerName(100 + (key++ % 90)).substr(0, 8))); });

    std::printf("chip library: %d chips over %d makers\n", kMakers * kTypesPerMaker, kMakers);
    std::printf("parse of Select.ini      %10.0f us\n", parse);
    std::printf("open selection dialog    %10.0f us  (%.2f x parse)\n", open, open / parse);
    std::printf("one search keystroke     %10.0f us  (%.2f x parse)\n", keystroke, keystroke / parse);
    // This prints how often the dialog's index was parsed, after one open and fifteen keystrokes.
    std::printf("index parses by the dialog: %d\n", dialog->Index().Parses());

    dialog.reset();
    form.reset();
    SetMessageService(nullptr);
    fs::remove_all(dir);
    // The run passes only if opening the dialog and one keystroke each stay within twice the parse
    // time.
    return open <= 2 * parse && keystroke <= 2 * parse ? 0 : 1;
}
