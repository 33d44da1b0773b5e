#include "link/programmer_setup.h"

#include <array>
#include <thread>

#include "chiplib/chip_record.h"
#include "link/operation_feedback.h"
#include "link/programmer_requests.h"
#include "link/usb_transport.h"
#include "platform/message_box.h"
#include "platform/paths.h"

namespace {

constexpr const char* kFirstSetup = "First Setup";
constexpr const char* kSecurityRequestFail = "Error 47! Write Command Fail";
constexpr const char* kSecurityDataFail = "Error! Data -> QX-37 0x300 Buffer Fail";
constexpr int kWaitPasses = 100;

struct EventPump {
    std::function<void()> pump;
    std::thread::id owner;
};
EventPump g_pump;

// One piece of the set-up: its request and bulk write.
bool PieceSent(std::uint8_t request, std::uint16_t address, std::uint16_t count, const void* data) {
    return RequestBulkWrite(request, address, count, data) == BulkResult::Done;
}

// What the operator sees of a set-up that has ended, while its message is up: never the PASS (or the
// step working) left from before, behind a message about work that never began.
void ShowEnded(std::optional<StepButton> step) {
    OperationView& view = Feedback();
    view.SetPictureVisible(StatusPicture::Pass, false);
    view.SetPictureVisible(StatusPicture::Wait, false);
    view.SetPictureVisible(StatusPicture::Fail, true);
    if (step) view.SetStepPicture(*step, StepPicture::Fail);
}

// Images that were never built (or were released) are not sent: that is a failed send, not a read
// past the end of a buffer.
bool Holds(const std::vector<std::uint8_t>& image, std::size_t bytes) { return image.size() >= bytes; }

bool FpgaSent(const MainWindowState& state) {
    LinkTransaction hold;
    return Holds(state.FpgaImage, kFpgaImageSize) && UsbVendorRequestOut(ReqSelectPage, 0, kFpgaPage, 0, nullptr) &&
           PieceSent(ReqWriteWindow, DataWindow, kFpgaImageSize, state.FpgaImage.data());
}

bool ParametersSent(const ChipRecord& chip) {
    return PieceSent(ReqWriteMemory, ParamAddress, kParamBlockSize, chip.DeviceParamBlock.data());
}

bool TableCleared() {
    std::vector<std::uint8_t> blank(kSpareWindowSize, 0xFF);
    return PieceSent(ReqWriteMemory, SpareWindow, kSpareWindowSize, blank.data());
}

bool DriverSent(const MainWindowState& state) {
    LinkTransaction hold;
    return Holds(state.DriverImage, kDriverSendSize) &&
           PieceSent(ReqWriteMemory, DriverAddress, kDriverSendSize, state.DriverImage.data()) && TableCleared();
}

// A piece sent on its own: a failure runs the fail tail, after the end of the step that sent it.
std::uint32_t Tailed(bool sent, const MainWindowState& state, std::optional<StepButton> step = std::nullopt) {
    if (sent) return 1;
    if (step) ShowEnded(step);
    OperationFailed(state);
    return 0;
}

}  // namespace

std::uint32_t SendFpgaImage(ChipRecord&, MainWindowState& state) { return Tailed(FpgaSent(state), state); }

std::uint32_t SendChipParameters(ChipRecord& chip, MainWindowState& state, std::optional<StepButton> step) {
    return Tailed(ParametersSent(chip), state, step);
}

std::uint32_t SendDriverImage(ChipRecord&, MainWindowState& state, std::optional<StepButton> step) {
    return Tailed(DriverSent(state), state, step);
}

std::uint32_t ClearProgrammerTable(ChipRecord&, MainWindowState& state) { return Tailed(TableCleared(), state); }

std::uint32_t PrepareProgrammer(ChipRecord& chip, MainWindowState& state, std::optional<StepButton> step) {
    if (chip.MissingFileCount != 0) return 0;  // the chip load has already named the missing file
    if (OwnFolderGone()) {  // the images it would program or compare are gone with it
        ShowEnded(step);
        OperationFailed(state);
        ShowMessage(kOwnFolderGoneText);
        return 0;
    }
    LinkTransaction hold;
    UsbCloseDevice();
    if (!UsbOpenDevice(ProgrammerProductId)) {
        ShowEnded(step);
        ShowMessage(state.DemoMessage);
        return 0;
    }
    if (Feedback().SelectedTypeFirstLine() == kFirstSetup) {
        PlayFailSound(state.SoundMode);  // whatever the sound option says
        return 0;
    }
    // The end shows before the fail tail, whose sound may put up a message of its own.
    auto ended = [&](const char* message) -> std::uint32_t {
        ShowEnded(step);
        OperationFailed(state);
        if (message) ShowMessage(message);
        return 0;
    };
    if (!FpgaSent(state) || !ParametersSent(chip) || !DriverSent(state)) return ended(nullptr);
    if (chip.NFLASH == 1) {
        switch (RequestBulkWrite(ReqWriteMemory, SecurityAddress, kSecurityBlockSize, state.SecurityBlock.data())) {
        case BulkResult::Done: break;
        case BulkResult::RequestFailed: return ended(kSecurityRequestFail);
        case BulkResult::TransferFailed: return ended(kSecurityDataFail);
        }
    }
    if (!UsbVendorRequestOut(ReqStartFpga, FpgaStartAddress, kFpgaPage, 0, nullptr)) return ended(nullptr);
    return 1;
}

void ReloadDevice(ChipRecord& chip, MainWindowState& state) {
    if (state.LastIcFileName.empty()) return;
    chip.SelectedIcFile = state.LastIcFileName;
    LoadChipIni(chip, state);
    LinkTransaction hold;
    if (SendFpgaImage(chip, state) && SendChipParameters(chip, state)) SendDriverImage(chip, state);
}

void SetEventPump(std::function<void()> pump) {
    g_pump.pump = std::move(pump);
    g_pump.owner = std::this_thread::get_id();
}

void PumpEvents() {
    if (g_pump.pump && std::this_thread::get_id() == g_pump.owner) g_pump.pump();
}

void WaitStep(const MainWindowState& state) {
    OperationView& view = Feedback();
    view.SetPictureVisible(StatusPicture::Pass, false);
    for (int pass = 0; pass < kWaitPasses; ++pass) {
        if (state.StopRequested) return;  // Pass stays hidden
        std::this_thread::yield();
        PumpEvents();
    }
    view.SetPictureVisible(StatusPicture::Pass, true);
}
