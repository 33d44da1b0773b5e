// The chip ID check and the pin-contact check of the socket.
#include <optional>

#include "operations/device_engines.h"
#include "operations/engine_texts.h"
#include "platform/message_box.h"

namespace {
constexpr int kMakerByte = 2;
constexpr int kDeviceByte = 4;

// A chip file's code text ("00AD", also "0xAD") as a number; anything else is no code.
std::optional<uint32_t> DecodeCode(const std::string& text) {
    std::string_view digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits.remove_prefix(2);
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    uint32_t value = 0;
    for (char c : digits) {
        int v = -1;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        if (v < 0) return std::nullopt;
        value = value * 16 + static_cast<uint32_t>(v);
    }
    return value;
}
}  // namespace

uint8_t DeviceEngines::CheckChipId(uint8_t mode) {
    if (mode == 0) return 1;
    const Voltages before{GetWord(params_, pb::ActiveVcc), GetWord(params_, pb::ActiveVpp), GetWord(params_, pb::vc2)};
    StoreVoltages(params_, chip_.id);
    if (!link_.SendChipParameters(params_)) return 0;
    auto fail = [&](const char* message) -> uint8_t {
        view_.OperationFailed();
        ShowMessage(message);
        return 0;
    };
    if (!link_.Request(req::RunRoutine, addr::DriverAddress, op::ReadId)) return fail(text::kIdReadFail);
    ProgrammerStatus status{};
    if (!link_.ReadStatus(status)) return fail(text::kFpgaInitialFail);
    if (status[0] != 0 || status[1] != 0) return fail(text::kCheckStateFail);  // the ID routine itself failed
    if (state_.ManCode != 0 && DecodeCode(chip_.ManCodeText) != uint32_t{status[kMakerByte]})
        return fail(text::kIdCodeError);
    if (state_.DevCode != 0 && DecodeCode(chip_.DevCodeText) != uint32_t{status[kDeviceByte]})
        return fail(text::kDeviceCodeError);
    StoreVoltages(params_, before);
    return 1;
}

int DeviceEngines::CheckPinContact(int mode) {
    if (state_.PinScanSuppressed == 1) mode = 0;
    if (mode != 1) return static_cast<int>(PinContactCode::Contact);
    auto fail = [&](const char* message) {
        view_.OperationFailed();
        ShowMessage(message);
        return static_cast<int>(PinContactCode::LinkFailure);
    };
    if (!link_.Request(req::StartFpga, addr::FpgaStartAddress, addr::PinScanFpga)) return fail(text::kFpgaInitialFail);
    if (!link_.CheckProgrammerStatus()) return static_cast<int>(PinContactCode::LinkFailure);
    if (!link_.Request(req::RunRoutine, addr::DataWindow, op::PinScan)) return fail(text::kFpgaRunFail);
    ProgrammerStatus status{};
    if (!link_.ReadStatus(status)) return fail(text::kCheckFail);
    if (status[0] + status[1] != 0) return fail(text::kCheckStateFail);

    const PinDecodeResult decoded = DecodePinContact(status, chip_.Data_DoNotCare, chip_.AllPinFlags, state_.VccPin2Raw);
    if (insertTest_) insertTest_->HidePinMarks();
    if (decoded.code == PinContactCode::NoChip) {
        if (insertTest_) {
            insertTest_->ShowInsertStatus(static_cast<int>(InsertStatus::Insert));
            insertTest_->ShowModal();
        }
        return static_cast<int>(PinContactCode::NoChip);
    }
    if (insertTest_) {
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
