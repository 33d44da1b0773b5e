#pragma once
// A programmer link to a strict simulated QX-37 with recorded messages, sounds and pictures, and a NAND
// chip record whose images carry the simulator's tags, ready for a set-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chiplib/chip_record.h"
#include "link/device_backend.h"
#include "link/operation_feedback.h"
#include "link/programmer_requests.h"
#include "platform/message_box.h"
#include "sim/sim_programmer.h"

// Builds the two images the way the chip loader lays them out, each region starting with its tag.
inline void MakeTaggedImages(MainWindowState& state, const std::string& driverTag,
                             const std::string& mainFpgaTag = "SIMFPGA:M") {
    state.FpgaImage.assign(kFpgaImageSize, 0xFF);
    state.DriverImage.assign(kDriverImageSize, 0xFF);
    auto put = [](std::vector<uint8_t>& image, std::size_t at, const std::string& tag) {
        std::copy(tag.begin(), tag.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
    };
    put(state.FpgaImage, kFpgaFileOffset, mainFpgaTag);
    put(state.FpgaImage, kPinScanDrvOffset, "SIMPSDRV");
    put(state.FpgaImage, kPinScanFpgaOffset, "SIMFPGA:P");
    put(state.DriverImage, 0, driverTag);
    state.ImagesLoaded = 1;
}

// The golden set-up, as the simulator's transcript writes it.
inline std::vector<std::string> GoldenSetup(uint32_t nflash) {
    std::vector<std::string> lines = {"43 (0000, 000E)", "4C (8000, 8000)", "+32768", "47 (0D00, 0100)", "+256",
                                      "47 (1000, 3000)", "+12288",          "47 (4000, 4000)", "+16384"};
    if (nflash == 1) lines.insert(lines.end(), {"47 (0E00, 0100)", "+256"});
    lines.push_back("4A (A000, 000E)");
    return lines;
}

class SimLinkTest : public ::testing::Test {
public:
    SimLinkTest() {
        sim.SetStrict(true, [](const std::string& v) { ADD_FAILURE() << "programmer refused: " << v; });
        SetDeviceBackend(&sim);
        MakeTaggedImages(state, "SIMDRV:N");
        SetParam16(chip.DeviceParamBlock, param::page_size, 2048);
        SetParam16(chip.DeviceParamBlock, param::PageOfBlock, 64);
        SetParam16(chip.DeviceParamBlock, param::BlockCount, 1024);
        chip.NFLASH = 1;
        state.BytesPerWord = 1;
    }
    ~SimLinkTest() override { SetDeviceBackend(nullptr); }

    // How many times the fail tail ran: it is the only thing that fills ProgressBar2.
    int FailTails() const {
        int n = 0;
        for (const std::string& e : view.events) n += e == "ProgressBar2 100";
        return n;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const RecordedMessage& m : messages.shown) texts.push_back(m.text);
        return texts;
    }

    SimProgrammer sim;
    ScopedMessages messages;
    ScopedSounds sounds;
    ScopedOperationView view;
    ChipRecord chip;
    MainWindowState state;
};
