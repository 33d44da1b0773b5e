/*
 * Encodes the programmer's requests over the USB transport and decodes its fixed-size replies into
 * operator text. Record accessors slice byte arrays into hex or character fields. Bulk helpers
 * pair an announcing OUT request with its transfer inside one LinkTransaction.
 * CheckProgrammerStatus reads the status and hands it to ExplainProgrammerStatus, which shows
 * messages. ShowHardwareInfo reopens the device and fills the options labels from the identity
 * record.
 */
#include "link/programmer_requests.h"

#include <cstdio>

#include "link/operation_feedback.h"
#include "link/usb_transport.h"
#include "platform/message_box.h"

namespace {

// One table row per failure byte value, pairing its status-code text with its system-code text.
struct CodeText {
    std::uint8_t value;
    const char* status;
    const char* system;
};

// "Reverse" three times, as the firmware's table has it.
constexpr CodeText kCodeTexts[] = {
    {1, "Reverse", "Run Fail"},      {2, "Read Fail", "Reverse"},       {4, "Erase Fail", "Reverse"},
    {8, "Blank Fail", "Over Current Fail"}, {16, "Prog Fail", "I2C_FAIL"}, {32, "Verify Fail", "CPLD_FAIL"},
    {64, "Prot Fail", "SRAM Fail"},  {128, "Test Fail", "FPGA Fail"},
};

constexpr const char* kRunFail = "Run Fail";

template <std::size_t N>
std::string Characters(const std::array<std::uint8_t, N>& bytes, std::size_t from, std::size_t count) {
    std::string text;
    for (std::size_t i = from; i < from + count && bytes[i] != 0; ++i) text.push_back(static_cast<char>(bytes[i]));
    return text;
}

std::string Hex(const char* format, unsigned value) {
    // Each value is a single byte, so two hex digits and the terminator always fit.
    char text[8];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

std::string StatusCodeText(std::uint8_t value) {
    for (const CodeText& c : kCodeTexts)
        if (c.value == value) return c.status;
    return {};
}

std::string SystemCodeText(std::uint8_t value) {
    for (const CodeText& c : kCodeTexts)
        if (c.value == value) return c.system;
    return {};
}

std::string IdentityRecord::MachineType() const { return Hex("%02X", bytes[0]) + Hex("%02X", bytes[1]); }

std::string IdentityRecord::SerialNumber() const {
    // Bytes 2 to 5 of 0x05, 0x0A, 0x00, 0xFF give "2K50A00FF"; only byte 2 drops its leading zero.
    return "2K" + Hex("%X", bytes[2]) + Hex("%02X", bytes[3]) + Hex("%02X", bytes[4]) + Hex("%02X", bytes[5]);
}

std::string IdentityRecord::FirmwareVersion() const { return Characters(bytes, 6, 4); }
std::string IdentityRecord::MachineName() const { return Characters(bytes, 10, 10); }
// Any non-zero byte in 20 or 21 reads as "Fail".
std::string IdentityRecord::IdentityStatus() const { return bytes[20] == 0 && bytes[21] == 0 ? "OK" : "Fail"; }

std::string VersionRecord::VersionName() const { return Characters(bytes, 0, 10); }
std::string VersionRecord::VersionNumber() const { return Characters(bytes, 10, 4); }
std::string VersionRecord::SystemStatus() const { return Characters(bytes, 14, 2); }
int VersionRecord::ComponentCount() const {
    // Both bytes are read as signed: 0x04 and 0x01 give 4 + 16 = 20, while 0xFF in byte 16 counts
    // as -1.
    return static_cast<std::int8_t>(bytes[16]) + 16 * static_cast<std::int8_t>(bytes[17]);
}

std::uint32_t ReadStatus(ProgrammerStatus& status) {
    return UsbVendorRequestIn(ReqStatus, 0, 0, ProgrammerStatus::kSize, status.bytes.data());
}

std::uint32_t ReadIdentity(IdentityRecord& identity) {
    return UsbVendorRequestIn(ReqIdentity, 0, 0, IdentityRecord::kSize, identity.bytes.data());
}

std::uint32_t RunRoutine(std::uint16_t routine) {
    return UsbVendorRequestOut(ReqRunRoutine, DriverAddress, routine, 0, nullptr);
}

BulkResult RequestBulkWrite(std::uint8_t request, std::uint16_t address, std::uint16_t count, const void* data) {
    // Holds the link for both steps. A failed request skips the transfer, and the result tells the
    // caller which step failed.
    LinkTransaction hold;
    if (!UsbVendorRequestOut(request, address, count, 0, nullptr)) return BulkResult::RequestFailed;
    return UsbBulkWrite(count, data) ? BulkResult::Done : BulkResult::TransferFailed;
}

BulkResult RequestBulkRead(std::uint8_t request, std::uint16_t address, std::uint16_t count, void* data) {
    LinkTransaction hold;
    if (!UsbVendorRequestOut(request, address, count, 0, nullptr)) return BulkResult::RequestFailed;
    return UsbBulkRead(count, data) ? BulkResult::Done : BulkResult::TransferFailed;
}

std::uint32_t CheckProgrammerStatus(const MainWindowState& state) {
    ProgrammerStatus status;
    // A failed read returns 0 with no message and no fail tail.
    if (!ReadStatus(status)) return 0;
    return ExplainProgrammerStatus(status, state);
}

std::uint32_t ExplainProgrammerStatus(const ProgrammerStatus& status, const MainWindowState& state) {
    const std::string texts[] = {StatusCodeText(status.StatusCode()), SystemCodeText(status.SystemCode())};
    for (const std::string& text : texts) {
        // Each recognised code runs the fail tail and then shows its text, so two recognised codes
        // run the tail twice. Unlisted codes show nothing here.
        if (text.empty()) continue;
        OperationFailed(state);
        ShowMessage(text);
    }
    // Any non-zero code that reaches this point shows "Run Fail", even after the specific texts,
    // and returns 0.
    if (status.Passed()) return 1;
    ShowMessage(kRunFail);
    return 0;
}

IdentityRead ReopenAndReadIdentity(IdentityRecord& identity) {
    // Closing, reopening and reading happen under one hold, so no other link user sees the device
    // between close and open.
    LinkTransaction hold;
    UsbCloseDevice();
    if (!UsbOpenDevice(ProgrammerProductId)) return IdentityRead::NoProgrammer;
    return ReadIdentity(identity) ? IdentityRead::Read : IdentityRead::NoAnswer;
}

void ShowHardwareInfo(HardwareInfoView& view) {
    IdentityRecord identity;
    switch (ReopenAndReadIdentity(identity)) {
    // With no programmer, all five labels read "Not Available".
    case IdentityRead::NoProgrammer:
        for (HardwareLabel label : {HardwareLabel::hard_name, HardwareLabel::hard_type, HardwareLabel::hard_sn,
                                    HardwareLabel::hard_version, HardwareLabel::hard_state})
            view.SetLabel(label, kNotAvailable);
        return;
    // An open programmer that does not answer leaves the labels as they were.
    case IdentityRead::NoAnswer: return;
    case IdentityRead::Read: break;
    }
    view.SetLabel(HardwareLabel::hard_name, identity.MachineName());
    view.SetLabel(HardwareLabel::hard_type, identity.MachineType());
    view.SetLabel(HardwareLabel::hard_sn, identity.SerialNumber());
    view.SetLabel(HardwareLabel::hard_version, identity.FirmwareVersion());
    view.SetLabel(HardwareLabel::hard_state, identity.IdentityStatus());
}
