/*
 * Picks the device backend from the environment and keeps it installed for the life of an
 * InstalledBackend. With the simulator chosen, the chip in its socket is worked out by
 * HintFromChip each time the simulator asks, from the record and state passed in by reference.
 */
#include "sim/sim_environment.h"

#include <cstdlib>
#include <string_view>

#include "chiplib/chip_record.h"
#include "link/usb_libusb.h"
#include "platform/int_text.h"
#include "platform/paths.h"
#include "platform/profile.h"

InstalledBackend::InstalledBackend(std::unique_ptr<DeviceBackend> backend, SimProgrammer* sim)
    : backend_(std::move(backend)), sim_(sim) {
    // The backend is installed as soon as it is owned, and set back to nullptr when this object
    // ends.
    SetDeviceBackend(backend_.get());
}

InstalledBackend::~InstalledBackend() { SetDeviceBackend(nullptr); }

SimChipHint HintFromChip(const ChipRecord& chip, const MainWindowState& state) {
    SimChipHint hint;
    hint.makerCode = state.ManCode;
    hint.deviceCode = state.DevCode;
    // A bus width of 0 counts as 1 byte.
    hint.busBytes = state.BytesPerWord ? state.BytesPerWord : 1;
    hint.mainBytes = chip.IcSizeFullBytes;  // uncut: a chip of 4 GiB or more is not a small one
    if (!chip.IcFileName.empty()) {
        // A chip file without BlockCount reads as "0", giving 0 blocks.
        const std::string count = ReadProfileString(HostPath(chip.IcFileName), kChipSection, "BlockCount", "0");
        hint.blockCount = static_cast<std::uint32_t>(LenientInt(count));
    }
    hint.pins = chip.AllPinFlags;
    return hint;
}

std::unique_ptr<InstalledBackend> InstallBackendFromEnvironment(const ChipRecord& chip, const MainWindowState& state) {
    const char* choice = std::getenv(kProgrammerVariable);
    if (choice != nullptr && std::string_view(choice) == "sim") {
        auto sim = std::make_unique<SimProgrammer>();
        SimProgrammer* raw = sim.get();
        // The lambda holds the record and state by reference, so both must outlive the simulator.
        raw->SetChipSource([&chip, &state]() -> std::optional<SimChipHint> { return HintFromChip(chip, state); });
        if (const char* swap = std::getenv(kSocketSwapVariable)) {
            const int32_t seconds = LenientInt(swap, 0);
            // Values outside 1 to 3600 seconds leave the socket cycle unset; the empty phase is
            // always one second.
            if (seconds >= 1 && seconds <= 3600)
                raw->CycleSocket(std::chrono::seconds(seconds), std::chrono::seconds(1));
        }
        return std::make_unique<InstalledBackend>(std::move(sim), raw);
    }
    return std::make_unique<InstalledBackend>(std::make_unique<LibusbBackend>());
}
