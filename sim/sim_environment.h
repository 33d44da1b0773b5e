#pragma once
// Chooses the programmer backend at start-up: the simulated QX-37 with TOLVAREN_PROGRAMMER=sim, real USB
// devices otherwise. The simulated socket then follows the chip the application has loaded.
#include <memory>

#include "link/device_backend.h"
#include "sim/sim_programmer.h"

struct ChipRecord;
struct MainWindowState;

inline constexpr const char* kProgrammerVariable = "TOLVAREN_PROGRAMMER";
// With the simulated programmer: N (whole seconds, 1 to 3600) leaves the chip in the socket for N seconds,
// takes it out for one and seats it again, over and over, so armed AutoRun can be watched counting passes.
inline constexpr const char* kSocketSwapVariable = "TOLVAREN_SIM_SWAP_SECONDS";

// Keeps the installed backend alive and uninstalls it when it ends.
class InstalledBackend {
public:
    explicit InstalledBackend(std::unique_ptr<DeviceBackend> backend, SimProgrammer* sim = nullptr);
    ~InstalledBackend();
    InstalledBackend(const InstalledBackend&) = delete;
    InstalledBackend& operator=(const InstalledBackend&) = delete;

    DeviceBackend& Backend() { return *backend_; }
    SimProgrammer* Sim() { return sim_; }  // nullptr for real USB

private:
    std::unique_ptr<DeviceBackend> backend_;
    SimProgrammer* sim_;
};

// The record and state are the application's own, alive for the whole run; the simulator reads them at
// each set-up to know which chip sits in its socket.
std::unique_ptr<InstalledBackend> InstallBackendFromEnvironment(const ChipRecord& chip, const MainWindowState& state);

// What the loaded chip says about itself: ID codes, bus width, block count (from the chip file, as the
// parameter block's is patched by erase and scan), size and expected pin contacts.
SimChipHint HintFromChip(const ChipRecord& chip, const MainWindowState& state);
