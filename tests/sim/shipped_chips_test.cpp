// With TOLVAREN_PROGRAMMER=sim every shipped chip file prepares the programmer with the golden set-up,
// and the simulated socket then holds that chip: its geometry, its ID codes and its pin contacts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "link/programmer_setup.h"
#include "link/usb_transport.h"
#include "platform/int_text.h"
#include "platform/profile.h"
#include "sim/sim_environment.h"
#include "tests/sim/sim_fixture.h"

namespace {

// Every regular file under the INI tree of the data folder, sorted so the chips run and are traced
// in the same order on each run, whatever order the directory walk yields.
std::vector<std::filesystem::path> ShippedChipFiles() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(TOLVAREN_DATA_DIR) + "/INI"))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// A key missing from the chip section reads as "0", so the comparison expects 0.
uint32_t FileNumber(const std::filesystem::path& file, const char* key) {
    return static_cast<uint32_t>(LenientInt(ReadProfileString(file, kChipSection, key, "0")));
}

TEST(ShippedChips, EachPreparesTheProgrammerAndSitsInTheSocket) {
    ScopedMessages messages;
    ScopedSounds sounds;
    ScopedOperationView view;
    ChipRecord chip;
    MainWindowState state;
    state.AppDir = TOLVAREN_DATA_DIR;
    ::setenv(kProgrammerVariable, "sim", 1);
    // The variable is set only around this call and unset right after it, so no later test sees
    // it.
    std::unique_ptr<InstalledBackend> installed = InstallBackendFromEnvironment(chip, state);
    ::unsetenv(kProgrammerVariable);
    SimProgrammer* sim = installed->Sim();
    ASSERT_NE(sim, nullptr);
    // With strictness on, the callback turns each refusal the simulator hands it into a test
    // failure that names the refused value.
    sim->SetStrict(true, [](const std::string& v) { ADD_FAILURE() << "programmer refused: " << v; });

    const std::vector<std::filesystem::path> files = ShippedChipFiles();
    // At least two files, so the loop covers more than a single chip.
    ASSERT_GE(files.size(), 2u);
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string relative = std::filesystem::relative(file, TOLVAREN_DATA_DIR).string();
        // The chip path is rebuilt in the program's backslash form: the replace starts after
        // AppDir, so only the relative part changes, e.g. AppDir "/d" and "INI/X/a.ini" give
        // "/d\INI\X\a.ini".
        chip.SelectedIcFile = state.AppDir + "\\" + relative;
        std::replace(chip.SelectedIcFile.begin() + static_cast<std::ptrdiff_t>(state.AppDir.size()),
                     chip.SelectedIcFile.end(), '/', '\\');
        ASSERT_EQ(LoadChipIni(chip, state), 1);
        // Cleared per file, so the golden comparison sees only this chip's set-up.
        sim->ClearTranscript();
        ASSERT_EQ(PrepareProgrammer(chip, state), 1u);
        EXPECT_EQ(sim->TranscriptText(), GoldenSetup(chip.NFLASH));
        EXPECT_TRUE(messages.shown.empty());

        if (chip.NFLASH == 1) {
            ASSERT_TRUE(sim->NandChip());
            // The file gives page_size in words; multiplied by BytesPerWord it is the simulated
            // page size in bytes.
            EXPECT_EQ(sim->NandChip()->pageBytes, FileNumber(file, "page_size") * state.BytesPerWord);
            EXPECT_EQ(sim->NandChip()->pagesPerBlock, FileNumber(file, "PageOfBlock"));
            EXPECT_EQ(sim->NandChip()->blockCount, FileNumber(file, "BlockCount"));
        } else if (sim->LinearChip()) {
            EXPECT_EQ(sim->LinearChip()->mainBytes, chip.IcSizeBytes);
        }
        // A chip with no manufacturer code skips the ID check.
        if (state.ManCode != 0) {
            ASSERT_EQ(RunRoutine(OpReadId), 1u);
            ProgrammerStatus status;
            ASSERT_EQ(ReadStatus(status), 1u);
            EXPECT_EQ(status.bytes[2], state.ManCode);
            EXPECT_EQ(status.bytes[4], state.DevCode);
        }
        ProgrammerStatus pins;
        // The pin-scan FPGA image is started, then its routine is run, each step followed by a
        // status read.
        ASSERT_EQ(UsbVendorRequestOut(ReqStartFpga, FpgaStartAddress, kPinScanFpgaIndex, 0, nullptr), 1u);
        ASSERT_EQ(ReadStatus(pins), 1u);
        EXPECT_TRUE(pins.Passed());
        ASSERT_EQ(UsbVendorRequestOut(ReqRunRoutine, DataWindow, PinScanRoutine, 0, nullptr), 1u);
        ASSERT_EQ(ReadStatus(pins), 1u);
        // The 48 pin flags are packed one bit each from byte 2: pin index 10 is bit 2 of byte 3,
        // and the message counts pins from 1.
        for (int p = 0; p < 48; ++p)
            EXPECT_EQ(pins.bytes[2 + p / 8] >> (p % 8) & 1, chip.AllPinFlags[p]) << "pin " << p + 1;
    }
}

}  // namespace
