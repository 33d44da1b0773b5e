/*
 * Fixture and recorders shared by the engine tests. SetUp gives each test its own scratch folder
 * and routes the temp folder and device backend to it and to the strict simulator. TearDown undoes
 * both and fails the test on any strict-mode violation. A test picks a chip with UseNand or
 * UseLinear, which keep the chip record, parameter block, chip file and simulator model in
 * agreement. It may plant image bytes with FillImage, then calls Engines(), which builds a new
 * DeviceEngines over the shared link, image store, chip, state, controls and recorders.
 */
#pragma once
// A whole programmer set-up for the engine tests: the simulated QX-37 in strict mode behind the real
// transport, a chip record and chip file in a scratch folder, the chunk-file image, and recorders for
// the window, the message boxes and the sounds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "buffer/chunk_series.h"
#include "chiplib/chip_record.h"
#include "chiplib/main_window_state.h"
#include "link/operation_feedback.h"
#include "link/usb_transport.h"
#include "operations/chunk_image.h"
#include "operations/device_engines.h"
#include "operations/programmer_link.h"
#include "platform/message_box.h"
#include "sim/sim_programmer.h"

// Pictures by name, bars, the fail tails and pass sounds, in the order the operator would see them.
class RecordingEngineView : public EngineView {
public:
    explicit RecordingEngineView(MainWindowState& state) : state_(state) {}
    // The transparent comparator lets IsVisible look up a string_view without building a string.
    std::map<std::string, bool, std::less<>> visible;
    std::map<std::string, bool, std::less<>> enabled;
    std::vector<std::string> events;
    int failTails = 0, passSounds = 0, repaints = 0;
    int barMax = 100, barPosition = 0;
    std::string sum = "None";
    bool sumRed = false;

    void SetVisible(std::string_view p, bool v) override { visible.insert_or_assign(std::string(p), v); }
    // A picture never set counts as hidden, except "Pass", which counts as shown.
    bool IsVisible(std::string_view p) const override {
        auto it = visible.find(p);
        return it != visible.end() ? it->second : p == "Pass";
    }
    void SetEnabled(std::string_view p, bool e) override { enabled.insert_or_assign(std::string(p), e); }
    void ShowBar(Bar, bool) override {}
    // Only the main bar is tracked. Filling it sets its position to the current maximum.
    void SetBarMax(Bar b, int m) override { if (b == Bar::Main) barMax = m; }
    void SetBarPosition(Bar b, int p) override { if (b == Bar::Main) barPosition = p; }
    void FillBar(Bar b) override { if (b == Bar::Main) barPosition = barMax; }
    void EmptyBar(Bar b) override { if (b == Bar::Main) barPosition = 0; }
    void Repaint() override { ++repaints; }
    // The recorded tail hides the Pass and Wait pictures before the real tail runs on the shared
    // state.
    void OperationFailed() override {
        ++failTails;
        events.push_back("tail");
        visible["Pass"] = false;
        visible["Wait"] = false;
        ::OperationFailed(state_);  // the real tail: its fail sound reaches the sound recorder
    }
    void PlayPassSound() override {
        ++passSounds;
        events.push_back("pass sound");
    }
    std::string SumText() const override { return sum; }
    void SetSumText(const std::string& t, bool red) override {
        sum = t;
        sumRed = red;
    }
    // The picture the operator sees on top of a step's stack.
    std::string Top(const std::string& step) const {
        for (const char* s : {"n", "h", "w", "p", "f"})
            if (IsVisibleOr(step + "_" + s, std::string(s) == "n")) return s;
        return "o";
    }

private:
    bool IsVisibleOr(const std::string& p, bool fallback) const {
        auto it = visible.find(p);
        return it != visible.end() ? it->second : fallback;
    }
    MainWindowState& state_;
};

// The chunk-file image with a seam where a test plants what another process does to the files while a
// new image is written: run before each write (with the writes done so far) and before the commit.
class SeamedImageStore : public ChunkImageStore {
public:
    std::function<void(int writesDone)> beforeWrite;
    std::function<void()> beforeCommit;

    // A null from the base store passes through as null. Otherwise every write and the commit go
    // through the seams.
    std::unique_ptr<ImageWriter> BeginReplace() override {
        std::unique_ptr<ImageWriter> inner = ChunkImageStore::BeginReplace();
        if (!inner) return nullptr;
        return std::make_unique<Writer>(std::move(inner), *this);
    }

private:
    class Writer : public ImageWriter {
    public:
        Writer(std::unique_ptr<ImageWriter> inner, SeamedImageStore& store) : inner_(std::move(inner)), store_(store) {}
        IoResult Write(uint64_t address, const uint8_t* data, size_t length) override {
            // The seam gets the number of writes already done, 0 before the first, and runs before
            // this write reaches the files.
            if (store_.beforeWrite) store_.beforeWrite(writes_);
            ++writes_;
            return inner_->Write(address, data, length);
        }
        IoResult Commit() override {
            // Runs before the inner commit, so a test can change the files the commit will meet.
            if (store_.beforeCommit) store_.beforeCommit();
            return inner_->Commit();
        }

    private:
        std::unique_ptr<ImageWriter> inner_;
        SeamedImageStore& store_;
        int writes_ = 0;
    };
};

// Recorded message boxes as texts.
inline std::vector<std::string> Texts(const RecordingMessages& m) {
    std::vector<std::string> out;
    for (const auto& r : m.shown) out.push_back(r.text);
    return out;
}

// Defaults: 2048-byte pages, 64 pages per block, 64 blocks.
struct NandShape {
    uint32_t pageBytes = 2048;
    uint32_t pages = 64;
    uint32_t blocks = 64;
};

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and a per-process counter keep apart the folders of parallel test
        // processes and of successive tests. remove_all clears a folder left by an earlier run
        // that had the same id.
        dir_ = std::filesystem::temp_directory_path() /
               ("tolvaren-engines-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "temp");
        SetTempFolder(dir_ / "temp");
        sim.SetStrict(true, [this](const std::string& v) { violations.push_back(v); });
        SetDeviceBackend(&sim);
        state.SoundOn = 1;
    }
    void TearDown() override {
        // The streamed message is only built when the expectation fails, so front() always reads a
        // non-empty vector.
        EXPECT_TRUE(violations.empty()) << "strict mode: " << violations.front();
        SetDeviceBackend(nullptr);
        SetTempFolder({});
        std::filesystem::remove_all(dir_);
    }

    // Programmer images whose tags tell the simulator what they configure.
    void Images(const char* driverTag) {
        // Both images are filled with 0xFF and tagged at fixed offsets, so each image must reach
        // past its last tag. The driver tag starts the driver image.
        state.FpgaImage.assign(kFpgaImageSize, 0xFF);
        auto tag = [&](size_t at, const std::string& t) { std::copy(t.begin(), t.end(), state.FpgaImage.begin() + at); };
        tag(0x2000, "SIMFPGA:M");
        tag(0x4000, "SIMPSDRV");
        tag(0x6000, "SIMFPGA:P");
        state.DriverImage.assign(kDriverImageSize, 0xFF);
        const std::string d = driverTag;
        std::copy(d.begin(), d.end(), state.DriverImage.begin());
        state.ImagesLoaded = 1;
    }

    void WriteChipFile(const std::map<std::string, std::string>& keys) {
        // Rewrites chip.INI with one section and CRLF lines, keys in the map's sorted order. Both
        // file names in the chip record point at it.
        const auto path = dir_ / "chip.INI";
        std::ofstream f(path, std::ios::binary);
        f << "[QX_37ExternValue]\r\n";
        for (const auto& [k, v] : keys) f << k << "=" << v << "\r\n";
        chip.IcFileName = chip.SelectedIcFile = path.string();
    }

    // The same geometry goes into the parameter block, the chip file, the simulator model and the
    // block edits, which start at block 0 and cover all blocks. The maker and device codes agree
    // across state, file and model, so the ID check passes.
    void UseNand(const NandShape& shape, int64_t badBlockUpBound = 4, SimNandChip model = {}) {
        Images("SIMDRV:N");
        chip.NFLASH = 1;
        chip.Data_Width = "0x00FF";
        state.BytesPerWord = 1;
        state.ManCode = 0xAD;
        state.DevCode = 0xF1;
        state.SpareCheckPos = 0;
        state.SpareEccPos = 8;
        state.SpareCheckValue = 0xFF;
        SetParam16(chip.DeviceParamBlock, param::page_size, shape.pageBytes);
        SetParam16(chip.DeviceParamBlock, param::PageOfBlock, shape.pages);
        SetParam16(chip.DeviceParamBlock, param::BlockCount, shape.blocks);
        WriteChipFile({{"page_size", std::to_string(shape.pageBytes)},
                       {"PageOfBlock", std::to_string(shape.pages)},
                       {"BlockCount", std::to_string(shape.blocks)},
                       {"BadBlockUpBound", std::to_string(badBlockUpBound)},
                       {"ManCode", "00AD"},
                       {"DevCode", "00F1"}});
        model.pageBytes = shape.pageBytes;
        model.pagesPerBlock = shape.pages;
        model.blockCount = shape.blocks;
        model.makerCode = 0xAD;
        model.deviceCode = 0xF1;
        sim.SetNandChip(model);
        controls.ValidBlockEdit = std::to_string(shape.blocks);
        controls.StartBlockEdit = "0";
        controls.ProcessBlockEdit = std::to_string(shape.blocks);
    }

    // A linear chip of the 64K-unit engine: A is the main array's last word address, ext the extra area's.
    void UseLinear(bool wide, uint32_t A, uint32_t ext = 0, bool hasExtra = false) {
        Images("SIMDRV:L");
        chip.NFLASH = 0;
        chip.Data_Width = wide ? "0xFFFF" : "0x00FF";
        state.BytesPerWord = wide ? 2 : 1;
        // The last address is split into its high and low 16 bits. The extra-area words are zero
        // for a chip without one.
        SetParam16(chip.DeviceParamBlock, param::max_address_Mid, A >> 16);
        SetParam16(chip.DeviceParamBlock, param::max_address_Low, A & 0xFFFF);
        SetParam16(chip.DeviceParamBlock, param::ext_address_Hi, hasExtra ? ext >> 16 : 0);
        SetParam16(chip.DeviceParamBlock, param::ext_address_Low, hasExtra ? ext & 0xFFFF : 0);
        const uint64_t word = wide ? 2 : 1;
        const uint64_t main = word * (uint64_t{A} + 1);
        const uint64_t extra = hasExtra ? word * (uint64_t{ext} + 1) : 0;
        chip.IcSizeFullBytes = main + extra;
        chip.IcSizeBytes = static_cast<uint32_t>(chip.IcSizeFullBytes);  // wraps from 4 GiB on, as the load has it
        WriteChipFile({{"ManCode", "0001"}, {"DevCode", "00A4"}});
        SimLinearChip model;
        model.mainBytes = main;
        model.extraBytes = extra;
        model.busBytes = static_cast<uint32_t>(word);
        sim.SetLinearChip(model);
    }

    // Random image bytes written into the chunk files.
    std::vector<uint8_t> FillImage(uint64_t bytes, uint32_t seed = 1, uint64_t blockBytes = 0x10000) {
        std::vector<uint8_t> data(bytes);
        // The seeded generator gives the same bytes for the same seed, and the bytes are returned
        // so a test can compare them with what was read or written.
        std::mt19937 rng(seed);
        for (auto& b : data) b = static_cast<uint8_t>(rng());
        ChunkSeries image(kImagePrefix, ChunkLayout{blockBytes, ChipGeometry::kChunkDataBytes / blockBytes, 1024});
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(image.Write(0, data).ok);
        return data;
    }

    // Every chunk file's bytes, to prove an operation left the image alone.
    std::map<std::string, std::vector<char>> ImageFiles() const {
        std::map<std::string, std::vector<char>> files;
        for (const auto& e : std::filesystem::directory_iterator(dir_ / "temp")) {
            auto& bytes = files[e.path().filename().string()];
            // Such an entry still gets its name with no bytes, so its presence shows in a
            // comparison.
            if (!e.is_regular_file()) continue;  // a folder left under a chunk file's name holds no bytes
            std::ifstream f(e.path(), std::ios::binary);
            bytes = {std::istreambuf_iterator<char>(f), {}};
        }
        return files;
    }

    SeamedImageStore& ImageSeam() { return image_; }

    // Each call replaces the previous engines, so a reference from an earlier call must not be
    // used after the next one. Controls and insertTest are read anew at each call.
    DeviceEngines& Engines() {
        engines_ = std::make_unique<DeviceEngines>(link_, view, image_, chip, state, insertTest);
        engines_->SetControls(controls);
        return *engines_;
    }

    std::filesystem::path dir_;
    SimProgrammer sim;
    std::vector<std::string> violations;
    ChipRecord chip;
    MainWindowState state;
    EngineControls controls;
    RecordingEngineView view{state};
    ScopedMessages messages;
    ScopedSounds sounds;
    ScopedOperationView feedback;
    // Null unless a fixture sets it before calling Engines().
    InsertTestView* insertTest = nullptr;

private:
    // link_ is declared after chip and state, so both are built before it takes them.
    ProgrammerLink link_{chip, state};
    SeamedImageStore image_;
    std::unique_ptr<DeviceEngines> engines_;
    // Shared by every fixture in the process, so no two tests reuse a folder name.
    static inline int counter_ = 0;
};
