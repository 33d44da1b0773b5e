// Protect: the security block to the programmer, then its protect routine, judged by the status.
#include <array>

#include "link/usb_transport.h"
#include "operations/device_engines.h"
#include "operations/engine_texts.h"
#include "platform/message_box.h"

namespace {
constexpr uint32_t kSecurityBytes = 256;
}

uint8_t DeviceEngines::ProtectDevice(int /*mode: every mode runs the set-up*/) {
    LinkTransaction hold;  // the socket watcher never cuts into an operation
    Refresh();
    view_.ShowBar(Bar::Small, true);
    view_.ShowBar(Bar::Main, false);
    view_.SetBarPosition(Bar::Small, 10);
    StoreVoltages(params_, chip_.protect);
    auto finish = [&] {
        view_.FillBar(Bar::Small);
        view_.ShowBar(Bar::Small, false);
        view_.ShowBar(Bar::Main, true);
    };
    if (ProgramStepBusy) {
        finish();
        return 0;  // refused because another start runs: not a pass
    }
    Show("secur", "n", false);
    Show("secur", "h", false);
    if (!link_.PrepareProgrammer("secur")) {
        SetUpFailed("secur");
        return 0;
    }
    link_.WaitStep();
    // The working picture stays up until the status judges the chip: under it lie the OFF picture and
    // an earlier run's PASS or FAIL, none of which this run has earned.
    Show("secur", "w", true);
    view_.SetBarPosition(Bar::Small, 40);
    link_.Request(ReqSelectPage, 0, 0);  // the memory write below does not go through a page
    // Nothing in the program writes the security block: 256 zero bytes are what it has always sent.
    static constexpr std::array<uint8_t, kSecurityBytes> kSecurityBlock{};
    // A failure shows the fail picture and FAIL before its tail and message: never the working picture
    // nor what lay beneath it.
    if (!link_.Request(ReqWriteMemory, SecurityAddress, kSecurityBytes)) {
        Failed("secur");
        view_.OperationFailed();
        return 0;
    }
    if (!link_.BulkWrite(kSecurityBlock.data(), kSecurityBytes)) {
        Failed("secur");
        view_.OperationFailed();
        if (chip_.Option_Fuse_Type == 1) ShowMessage(text::kSecurityBufferFail);
        return 0;
    }
    view_.SetVisible("Pass", false);
    view_.SetVisible("Wait", true);
    view_.SetBarPosition(Bar::Small, 85);
    view_.Repaint();
    if (!link_.Request(ReqRunRoutine, DriverAddress, OpProtect)) {
        FailedWith("secur", text::kProtectCommandFail);
        view_.OperationFailed();
        return 0;
    }
    ProgrammerStatus status;
    if (!link_.ReadStatus(status) || !status.Passed()) {
        Failed("secur");
        view_.OperationFailed();
        return 0;
    }
    Show("secur", "w", false);
    Show("secur", "p", true);
    if (state_.AutoRunActive != 1) view_.SetVisible("Pass", true);
    if (state_.SoundOn == 1 && view_.IsVisible("Pass") && state_.AutoRunContinue == 0) view_.PlayPassSound();
    finish();
    return 1;
}
