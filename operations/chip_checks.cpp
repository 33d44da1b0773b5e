// The chip ID check and the pin-contact check of the socket.
#include "link/usb_transport.h"
#include "operations/device_engines.h"
#include "operations/engine_texts.h"
#include "operations/socket_watch.h"
#include "platform/message_box.h"

namespace {
// These are the indexes, in the ID routine's status bytes, of the maker code and the device code
// compared below.
constexpr int kMakerByte = 2;
constexpr int kDeviceByte = 4;

}  // namespace

// CheckChipId passes at once for mode 0. Otherwise it sets the ID voltages, sends the chip
// parameters and runs the ID routine. It then compares the returned maker and device bytes with
// the chip file's codes, and a zero code in the window state skips that comparison.
uint8_t DeviceEngines::CheckChipId(uint8_t mode, const char* step) {
    LinkTransaction hold;  // the socket watcher never cuts into an operation
    Refresh();
    if (mode == 0) return 1;
    // The voltages in force are saved first; only a pass puts them back.
    const Voltages before{GetParam16(params_, param::ActiveVcc), GetParam16(params_, param::ActiveVpp), GetParam16(params_, param::vc2)};
    StoreVoltages(params_, chip_.id);
    // A null step is sent as an empty name.
    if (!link_.SendChipParameters(step ? step : "")) return 0;
    auto fail = [&](const char* message) -> uint8_t {
        // The guarded step ends here: its fail picture is up before the tail and the message, never its
        // working picture.
        if (step) Failed(step);
        view_.OperationFailed();
        ShowMessage(message);
        return 0;
    };
    if (!link_.Request(ReqRunRoutine, DriverAddress, OpReadId)) return fail(text::kIdReadFail);
    ProgrammerStatus status;
    if (!link_.ReadStatus(status)) return fail(text::kFpgaInitialFail);
    if (!status.Passed()) return fail(text::kCheckStateFail);  // the ID routine itself failed
    if (state_.ManCode != 0 && DecodeChipCode(chip_.ManCodeText) != status.bytes[kMakerByte])
        return fail(text::kIdCodeError);
    if (state_.DevCode != 0 && DecodeChipCode(chip_.DevCodeText) != status.bytes[kDeviceByte])
        return fail(text::kDeviceCodeError);
    StoreVoltages(params_, before);
    return 1;
}

int DeviceEngines::CheckPinContact(int mode, const char* step) {
    LinkTransaction hold;  // the socket watcher never cuts into an operation
    // PinScanSuppressed 1 forces mode 0, and any mode other than 1 reports Contact without
    // scanning the socket.
    if (state_.PinScanSuppressed == 1) mode = 0;
    if (mode != 1) return static_cast<int>(PinContactCode::Contact);
    return ReportPinContact(ReadSocket(link_), step);
}

// ReportPinContact turns a failed request into LinkFailure. Most failures show a message,
// FpgaStatusRead shows none, and FpgaStatus leaves the explanation to ExplainProgrammerStatus. A
// good scan is decoded into a code and pin marks for the insert-test window, when one is attached.
int DeviceEngines::ReportPinContact(const SocketReading& reading, const char* step) {
    Refresh();
    // The gated step never begins: its fail picture is up before any message of the failed request.
    if (reading.failure != SocketReading::Failure::None && step) Failed(step);
    auto fail = [&](const char* message) {
        view_.OperationFailed();
        ShowMessage(message);
        return static_cast<int>(PinContactCode::LinkFailure);
    };
    using Failure = SocketReading::Failure;
    switch (reading.failure) {
    case Failure::None: break;
    case Failure::FpgaStart: return fail(text::kFpgaInitialFail);
    case Failure::FpgaStatusRead: return static_cast<int>(PinContactCode::LinkFailure);
    case Failure::FpgaStatus:
        ExplainProgrammerStatus(reading.status, state_);
        return static_cast<int>(PinContactCode::LinkFailure);
    case Failure::ScanRun: return fail(text::kFpgaRunFail);
    case Failure::ScanStatusRead: return fail(text::kCheckFail);
    case Failure::ScanStatus: return fail(text::kCheckStateFail);
    }

    const PinDecodeResult decoded =
        DecodePinContact(reading.status.bytes, chip_.Data_DoNotCare, chip_.AllPinFlags, state_.VccPin2Raw);
    // Earlier marks are hidden first, so NoChip shows no marks and BadContact shows only this
    // scan's marks.
    if (insertTest_) insertTest_->HidePinMarks();
    if (decoded.code == PinContactCode::NoChip) {
        if (insertTest_) {
            insertTest_->ShowInsertStatus(static_cast<int>(InsertStatus::Insert));
            insertTest_->ShowModal();
        }
        return static_cast<int>(PinContactCode::NoChip);
    }
    if (insertTest_) {
        // Pins are numbered from 1 and marks from 0, so pin p's mark is marks[p - 1].
        for (int p = 1; p <= kSocketPins; ++p)
            if (decoded.marks[p - 1]) insertTest_->ShowPinMark(p);
    }
    if (decoded.code == PinContactCode::BadContact) {
        if (insertTest_) {
            insertTest_->ShowInsertStatus(static_cast<int>(InsertStatus::CheckIc));
            insertTest_->ShowModal();
        }
        return static_cast<int>(PinContactCode::BadContact);
    }
    return static_cast<int>(PinContactCode::Contact);
}
