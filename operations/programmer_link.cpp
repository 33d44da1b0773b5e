/*
 * These adapters map the engine seams onto the link's free functions, which report success as 1;
 * each override turns that result into a bool. ProgrammerLink hands its chip record and window
 * state to the set-up pieces and maps the step's stack name through StepOfStack. Its requests and
 * status reads go through a temporary TransportLink, so the socket watcher and the engines share
 * one path.
 */
#include "operations/programmer_link.h"

#include "chiplib/chip_record.h"
#include "link/programmer_setup.h"
#include "link/usb_transport.h"

bool ProgrammerLink::PrepareProgrammer(std::string_view step) {
    return ::PrepareProgrammer(chip_, state_, StepOfStack(step)) == 1;
}
bool ProgrammerLink::SendDriverImage(std::string_view step) {
    return ::SendDriverImage(chip_, state_, StepOfStack(step)) == 1;
}
bool ProgrammerLink::SendChipParameters(std::string_view step) {
    return ::SendChipParameters(chip_, state_, StepOfStack(step)) == 1;
}
bool ProgrammerLink::CheckProgrammerStatus() { return ::CheckProgrammerStatus(state_) == 1; }
void ProgrammerLink::WaitStep() { ::WaitStep(state_); }

bool TransportLink::Request(uint8_t request, uint16_t value, uint16_t index) {
    // The request is sent with a zero-length data stage and no buffer.
    return UsbVendorRequestOut(request, value, index, 0, nullptr) == 1;
}
bool TransportLink::ReadStatus(ProgrammerStatus& status) { return ::ReadStatus(status) == 1; }

bool ProgrammerLink::Request(uint8_t request, uint16_t value, uint16_t index) {
    return TransportLink().Request(request, value, index);
}
bool ProgrammerLink::ReadStatus(ProgrammerStatus& status) { return TransportLink().ReadStatus(status); }
// The transport takes the length first and the data second, the reverse of this seam.
bool ProgrammerLink::BulkWrite(const uint8_t* data, uint32_t length) { return UsbBulkWrite(length, data) == 1; }
bool ProgrammerLink::BulkRead(uint8_t* data, uint32_t length) { return UsbBulkRead(length, data) == 1; }
