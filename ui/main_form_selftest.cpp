// One step of the programmer's self test: connect with the self-test definition, run its report routine,
// read the report and show its records on the options dialog's labels.
#include "link/programmer_requests.h"
#include "link/programmer_setup.h"
#include "link/usb_transport.h"
#include "operations/self_test.h"
#include "ui/insert_test.h"
#include "ui/main_form.h"
#include "ui/main_form_copy.h"

uint8_t TMainForm::ConnectForSelfTest() {
    if (!copy_ || Chip.MissingFileCount != 0) return 0;
    const LinkTransaction hold;
    UsbCloseDevice();
    if (!UsbOpenDevice(ProgrammerProductId)) return 0;
    if (!SendFpgaImage(Chip, State) || !SendChipParameters(Chip, State) || !SendDriverImage(Chip, State)) return 0;
    const TPin_Scan_Message* insertTest = InsertTest();
    const int mode = State.PinScanStatusFlag == 1 && insertTest && insertTest->IgnoreChosen == 0 ? 1 : 0;
    DeviceEngines& engines = copy_->engines;
    switch (static_cast<PinContactCode>(engines.CheckPinContact(mode))) {
    case PinContactCode::Contact: break;
    case PinContactCode::BadContact:
    case PinContactCode::NoChip: engines.CheckPinContact(mode); return 0;
    case PinContactCode::LinkFailure: return 0;
    }
    if (!UsbVendorRequestOut(ReqStartFpga, FpgaStartAddress, kFpgaPage, 0, nullptr)) {
        copy_->view.OperationFailed();
        return 0;
    }
    engines.CheckChipId(0);
    return 1;
}

uint32_t TMainForm::RunSelfTest(const std::function<void(int, const std::string&)>& label) {
    TPin_Scan_Message* insertTest = InsertTest();
    if (insertTest) insertTest->IgnoreChosen = 1;  // the connect skips the pin-contact scan
    const LinkTransaction hold;
    if (!ConnectForSelfTest()) {
        UsbCloseDevice();
        UsbOpenDevice(ProgrammerProductId);
        UsbVendorRequestOut(ReqReset, 0, 0, 0, nullptr);  // results not tested: the next attempt tells
        return kSelfTestNotConnected;
    }
    if (insertTest) insertTest->IgnoreChosen = 0;
    if (!UsbVendorRequestOut(ReqRunRoutine, DriverAddress, OpRead, 0, nullptr)) return kSelfTestNotConnected;
    // A routine that failed leaves whatever the window held: that is no report to show as completed.
    ProgrammerStatus status;
    if (!ReadStatus(status)) return kSelfTestNotConnected;
    if (!status.Passed()) return kSelfTestFailed;
    SelfTestReport report{};
    if (RequestBulkRead(ReqReadWindow, DataWindow, kSelfTestReportBytes, report.data()) != BulkResult::Done)
        return kSelfTestNotConnected;
    if (!HasSelfTestSignature(report)) return kSelfTestFailed;  // the labels keep what they showed
    if (label)
        for (int k = 0; k < kSelfTestRecords; ++k) label(k, SelfTestLabel(report, k));
    return kSelfTestShown;
}
