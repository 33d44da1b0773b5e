#pragma once
// The engines' programmer seam over the real link (the transport with its libusb or simulated backend):
// set-up pieces, requests and bulk transfers. One link transaction spans each operation call.
#include "operations/engine_port.h"

struct ChipRecord;
struct MainWindowState;

// The transport alone, for the socket watcher's thread: it shows nothing and reads no window state.
class TransportLink : public RequestLink {
public:
    bool Request(uint8_t request, uint16_t value, uint16_t index) override;
    bool ReadStatus(ProgrammerStatus& status) override;
};

class ProgrammerLink : public EngineLink {
public:
    ProgrammerLink(ChipRecord& chip, MainWindowState& state) : chip_(chip), state_(state) {}
    bool PrepareProgrammer(std::string_view step) override;
    bool SendDriverImage(std::string_view step) override;
    bool SendChipParameters(std::string_view step) override;
    bool CheckProgrammerStatus() override;
    void WaitStep() override;
    bool Request(uint8_t request, uint16_t value, uint16_t index) override;
    bool ReadStatus(ProgrammerStatus& status) override;
    bool BulkWrite(const uint8_t* data, uint32_t length) override;
    bool BulkRead(uint8_t* data, uint32_t length) override;

private:
    ChipRecord& chip_;
    MainWindowState& state_;
};
