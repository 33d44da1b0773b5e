// AutoRun on the whole program against the simulated programmer at a realistic pace (40 MB/s and a
// per-request latency by default): the time from the scan that first sees a seated chip to the pass's
// first request, the host's share of a pass over the simulated transfer time, the window thread's
// longest stalls during a pass, and the CPU taken while AutoRun waits with nothing to do.
//   autorun_bench [--rate MB/s] [--latency microseconds] [--passes N] [--blocks N]
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QTimer>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "link/device_backend.h"
#include "link/programmer_setup.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "sim/sim_environment.h"
#include "sim/sim_programmer.h"
#include "ui/insert_test.h"
#include "ui/load_dialog.h"
#include "ui/main_form.h"
#include "ui/modal.h"
#include "ui/select_ic_dialog.h"
#include "ui/startup.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kBlockBytes = 131072;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

// Runs the event loop, sleeping between events as the program does, until `done`.
void PumpUntil(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done()) loop.quit();
    });
    check.start(2);
    if (!done()) loop.exec();
}

// How late this machine wakes a thread from a 1 ms sleep: the floor under every stall and wait measured
// here, since the simulated bus sleeps the window thread for its transfers.
std::vector<double> SleepLateness(std::chrono::milliseconds span) {
    std::vector<double> late;
    const auto end = Clock::now() + span;
    while (Clock::now() < end) {
        const auto due = Clock::now() + std::chrono::milliseconds(1);
        std::this_thread::sleep_until(due);
        late.push_back(Ms(Clock::now() - due));
    }
    return late;
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A program folder with the shipped library and a NAND chip of `blocks` blocks as SAMSUNG BENCH.
std::filesystem::path MakeProgramFolder(int blocks) {
    const auto dir = std::filesystem::temp_directory_path() / ("tolvaren_autorun_bench_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::copy(TOLVAREN_DATA_DIR, dir, std::filesystem::copy_options::recursive);
    std::ifstream in(dir / "INI" / "SAMSUNG" / "K9F1G08U0E.INI", std::ios::binary);
    std::ofstream out(dir / "INI" / "SAMSUNG" / "BENCH.INI", std::ios::binary);
    for (std::string line; std::getline(in, line);)
        out << (line.rfind("BlockCount=", 0) == 0 ? "BlockCount=" + std::to_string(blocks) + "\r" : line) << "\n";
    const auto index = dir / "Select.ini";
    WriteProfileString(index, "SAMSUNG", "0004", "BENCH");
    WriteProfileString(index, "SAMSUNG", "BENCH", "SAMSUNG\\BENCH.INI");
    WriteProfileString(index, "SAMSUNG", "Value", "4");
    return dir;
}

}  // namespace

int main(int argc, char** argv) {
    double rate = 40, latencyUs = 125;
    int passes = 10, blocks = 64;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--rate") rate = std::atof(argv[i + 1]);
        else if (option == "--latency") latencyUs = std::atof(argv[i + 1]);
        else if (option == "--passes") passes = std::atoi(argv[i + 1]);
        else if (option == "--blocks") blocks = std::atoi(argv[i + 1]);
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    const auto dir = MakeProgramFolder(blocks);
    std::filesystem::current_path(dir);
    SetAppDir(dir);
    setenv(kProgrammerVariable, "sim", 1);
    RecordingMessages messages;
    SetMessageService(&messages);
    SetEventPump([] { QCoreApplication::processEvents(); });

    int status = 0;
    {
        Application application;
        application.Show();
        TMainForm& form = application.MainForm();
        TPin_Scan_Message& insert = application.InsertTest();
        auto* sim = dynamic_cast<SimProgrammer*>(CurrentDeviceBackend());
        const auto image = dir / "image.bin";
        {
            std::vector<char> data(std::size_t(blocks) * kBlockBytes);
            std::mt19937 random(3);
            for (char& c : data) c = char(random());
            std::ofstream(image, std::ios::binary).write(data.data(), std::streamsize(data.size()));
        }
        SetModalRunner([&](QDialog& dialog) {
            dialog.show();
            if (&dialog == &application.SelectDialog()) {
                application.SelectDialog().ManuEdit->setText("SAMSUNG");
                application.SelectDialog().IcTypeEdit->setText("BENCH");
                application.SelectDialog().OKBtn->click();
            } else if (&dialog == &application.LoadDialog()) {
                application.LoadDialog().NameEdit->setCurrentText(QString::fromStdString(image.string()));
                application.LoadDialog().SetFormatIndex(int(FileFormat::Binary));
                application.LoadDialog().BitBtn2->click();
            }
            dialog.hide();
            return dialog.result();
        });
        form.type_hClick();
        form.load_hClick();
        form.SetStepBoxStates({true, false, true, true, false, false});
        sim->SetRecording(false);
        sim->SetTransferRate(rate * 1e6, std::chrono::microseconds(int64_t(latencyUs)));
        std::printf("simulated programmer: %.0f MB/s, %.0f us a request; chip of %d blocks (%.1f MiB), %d passes\n",
                    rate, latencyUs, blocks, blocks * kBlockBytes / 1048576.0, passes);

        // Stalls: a 1 ms timer on the window thread; a gap between its ticks is time the thread was busy.
        // The host's own share of a gap leaves out how late the simulated bus's sleeps woke.
        std::vector<double> gaps, hostGaps;
        bool measuring = false;
        Clock::time_point lastTick = Clock::now();
        auto lastOverslept = sim->OversleptTime();
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const auto now = Clock::now();
            const auto overslept = sim->OversleptTime();
            if (measuring) {
                gaps.push_back(Ms(now - lastTick));
                hostGaps.push_back(Ms(now - lastTick) - Ms(overslept - lastOverslept));
            }
            lastTick = now;
            lastOverslept = overslept;
        });
        ticker.start();

        // Passes started by the AutoRun button's pass itself, straight: host time over transfer time.
        std::vector<double> overheads, hostOverheads;
        for (int p = 0; p < passes; ++p) {
            form.DisarmAutoRun();
            const auto simBefore = sim->SimulatedTransferTime();
            const auto oversleptBefore = sim->OversleptTime();
            const auto start = Clock::now();
            lastTick = start;
            lastOverslept = oversleptBefore;
            measuring = true;
            const auto outcome = form.RunSelectedSteps();
            measuring = false;
            const double wall = Ms(Clock::now() - start);
            const double wire = Ms(sim->SimulatedTransferTime() - simBefore);
            if (outcome != TMainForm::PassOutcome::Passed) {
                std::printf("pass %d did not pass\n", p);
                status = 1;
                break;
            }
            overheads.push_back((wall - wire) / wire);
            hostOverheads.push_back((wall - wire - Ms(sim->OversleptTime() - oversleptBefore)) / wire);
        }
        form.DisarmAutoRun();

        // From the scan that sees a seated chip to the pass's first request, at the real 100 ms period.
        insert.WatchPeriod = std::chrono::milliseconds(100);
        std::vector<double> starts;
        std::mutex m;
        Clock::time_point seatedSeen{}, firstRequest{};
        uint64_t seatedScan = 0;
        bool inScan = false;
        sim->SetTransferObserver([&](const SimTransfer& t) {
            const std::string text = t.Text();
            const std::lock_guard lock(m);
            if (text == "49 (8000, 000F)") inScan = true;
            else if (inScan && text.rfind("42 ", 0) == 0) {
                inScan = false;
                if (seatedScan != 0 && sim->PinScans() >= seatedScan && seatedSeen == Clock::time_point{})
                    seatedSeen = Clock::now();
            } else if (seatedSeen != Clock::time_point{} && firstRequest == Clock::time_point{} &&
                       text == "43 (0000, 000E)") {
                firstRequest = Clock::now();
            }
        });
        for (int p = 0; p < std::max(3, passes / 2); ++p) {
            sim->ScriptSocket({SocketState::Empty});
            form.State.AutoRunActive = 1;
            form.State.ThreadStartedRun = 1;
            form.State.ChipWasPresent = 1;
            insert.ShowWaiting();
            const auto settle = Clock::now() + std::chrono::milliseconds(250);  // the empty socket is seen
            PumpUntil([&] { return Clock::now() > settle; });
            const int count = form.CountLabel->text().toInt();
            {
                // A scan under way has been counted already and reads the empty socket; the next one
                // reads the chip.
                const std::lock_guard lock(m);
                seatedSeen = firstRequest = {};
                sim->ScriptSocket({SocketState::Seated});
                seatedScan = sim->PinScans() + 1;
            }
            PumpUntil([&] { return form.CountLabel->text().toInt() > count; });
            {
                const std::lock_guard lock(m);
                starts.push_back(Ms(firstRequest - seatedSeen));
            }
            form.DisarmAutoRun();  // joins the watcher, which may be waiting for `m` in the observer
        }
        sim->SetTransferObserver({});

        // Armed and idle: the chip stays seated, the watcher scans every 100 ms and nothing starts.
        sim->ScriptSocket({SocketState::Seated});
        form.State.AutoRunActive = 1;
        form.State.ThreadStartedRun = 1;
        form.State.ChipWasPresent = 1;
        ticker.stop();
        insert.ShowWaiting();
        // CPU in half-second slices: the median slice is the program's own; this machine's scheduler now
        // and then charges a sleeping process tens of milliseconds at once, which only the mean shows.
        std::vector<double> slices;
        const double cpuBefore = CpuSeconds();
        const auto idleStart = Clock::now();
        double sliceCpu = cpuBefore;
        auto sliceStart = idleStart;
        QEventLoop idle;
        QTimer slice;
        QObject::connect(&slice, &QTimer::timeout, [&] {
            const double cpu = CpuSeconds();
            const auto now = Clock::now();
            slices.push_back((cpu - sliceCpu) / (Ms(now - sliceStart) / 1000.0));
            sliceCpu = cpu;
            sliceStart = now;
            if (slices.size() == 10) idle.quit();
        });
        slice.start(500);
        idle.exec();
        const double idleCpu = (CpuSeconds() - cpuBefore) / (Ms(Clock::now() - idleStart) / 1000.0);
        form.DisarmAutoRun();

        const std::vector<double> late = SleepLateness(std::chrono::seconds(3));
        std::printf("this machine wakes a 1 ms sleep late by: median %.2f ms, 99th percentile %.1f ms, max %.1f ms\n",
                    Percentile(late, 0.5), Percentile(late, 0.99), Percentile(late, 1.0));
        std::printf("seated chip seen -> pass's first request: median %.1f ms, max %.1f ms (goal <= 110 ms)\n",
                    Percentile(starts, 0.5), Percentile(starts, 1.0));
        std::printf("host time over simulated transfer time per pass: median %.3f, max %.3f (goal <= 0.10); "
                    "as measured, with the bus's late wake-ups: median %.3f, max %.3f\n",
                    Percentile(hostOverheads, 0.5), Percentile(hostOverheads, 1.0), Percentile(overheads, 0.5),
                    Percentile(overheads, 1.0));
        std::printf("window thread stalls during passes: longest %.1f ms, 99th percentile %.1f ms "
                    "(goal < 100 ms, p99 < 50 ms); as measured, with the bus's late wake-ups: longest %.1f ms, "
                    "99th percentile %.1f ms\n",
                    Percentile(hostGaps, 1.0), Percentile(hostGaps, 0.99), Percentile(gaps, 1.0),
                    Percentile(gaps, 0.99));
        std::printf("CPU while armed and idle: median half second %.2f %% of one core (goal < 1 %%); mean %.2f %%\n",
                    Percentile(slices, 0.5) * 100, idleCpu * 100);
        SetModalRunner({});
    }
    SetEventPump({});
    SetMessageService(nullptr);
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    return status;
}
