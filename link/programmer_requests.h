#pragma once
// The words the host and the QX-37 share: vendor requests, routine numbers, programmer addresses, and the
// status, identity and version records with the texts that explain them to the operator.
#include <array>
#include <cstdint>
#include <string>

struct MainWindowState;

// Vendor requests.
inline constexpr std::uint8_t ReqIdentity = 0x41;
inline constexpr std::uint8_t ReqStatus = 0x42;
inline constexpr std::uint8_t ReqSelectPage = 0x43;
inline constexpr std::uint8_t ReqReadControl = 0x44;
inline constexpr std::uint8_t ReqWriteWord = 0x45;
inline constexpr std::uint8_t ReqReadMemory = 0x46;
inline constexpr std::uint8_t ReqWriteMemory = 0x47;
inline constexpr std::uint8_t ReqCopyToSram = 0x48;
inline constexpr std::uint8_t ReqRunRoutine = 0x49;
inline constexpr std::uint8_t ReqStartFpga = 0x4A;
inline constexpr std::uint8_t ReqReadWindow = 0x4B;
inline constexpr std::uint8_t ReqWriteWindow = 0x4C;
inline constexpr std::uint8_t ReqVersion = 0x4D;
inline constexpr std::uint8_t ReqReset = 0x52;

// Routines of the driver image (ReqRunRoutine at DriverAddress, the number in wIndex).
inline constexpr std::uint16_t OpRead = 0x100;
inline constexpr std::uint16_t OpErase = 0x200;
inline constexpr std::uint16_t OpBlockScan = 0x400;
inline constexpr std::uint16_t OpProgram = 0x500;
inline constexpr std::uint16_t OpVerify = 0x600;
inline constexpr std::uint16_t OpProtect = 0x700;
inline constexpr std::uint16_t OpReadId = 0x900;
inline constexpr std::uint16_t OpProgramEnd = 0xA00;
inline constexpr std::uint16_t OpChecksum = 0xB00;
inline constexpr std::uint16_t OpReadExtra = 0xD00;
inline constexpr std::uint16_t OpProgramExtra = 0xE00;
inline constexpr std::uint16_t PinScanRoutine = 15;  // run at DataWindow, after ReqStartFpga index 15

// Programmer addresses.
inline constexpr std::uint16_t ControlAddress = 0x0800;
inline constexpr std::uint16_t ParamAddress = 0x0D00;
inline constexpr std::uint16_t BlockStatusAddress = 0x0DA8;
inline constexpr std::uint16_t SecurityAddress = 0x0E00;
inline constexpr std::uint16_t DriverAddress = 0x1000;
inline constexpr std::uint16_t SpareWindow = 0x4000;
inline constexpr std::uint16_t DataWindow = 0x8000;
inline constexpr std::uint16_t FpgaStartAddress = 0xA000;

inline constexpr std::uint16_t kFpgaPage = 14;         // the FPGA image's data page and main start index
inline constexpr std::uint16_t kPinScanFpgaIndex = 15;  // start index of the pin-scan configuration
inline constexpr std::uint16_t kParamBlockSize = 256;
inline constexpr std::uint16_t kSecurityBlockSize = 256;
inline constexpr std::uint16_t kSpareWindowSize = 16384;

// The 16-byte answer of ReqStatus.
struct ProgrammerStatus {
    static constexpr std::uint16_t kSize = 16;
    std::array<std::uint8_t, kSize> bytes{};

    std::uint8_t StatusCode() const { return bytes[0]; }
    std::uint8_t SystemCode() const { return bytes[1]; }
    bool Passed() const { return bytes[0] == 0 && bytes[1] == 0; }
};

// Texts of the failure values (whole byte values, not bits); empty for an unlisted value.
std::string StatusCodeText(std::uint8_t value);
std::string SystemCodeText(std::uint8_t value);

// The 22-byte answer of ReqIdentity, with the texts the options dialog and the about box show.
struct IdentityRecord {
    static constexpr std::uint16_t kSize = 22;
    std::array<std::uint8_t, kSize> bytes{};

    std::string MachineType() const;      // 4 upper-case hex digits, byte 0 first
    std::string SerialNumber() const;     // "2K", byte 2 without leading zero, bytes 3-5 two digits each
    std::string FirmwareVersion() const;  // 4 characters
    std::string MachineName() const;      // 10 characters
    std::string IdentityStatus() const;   // "OK" or "Fail"
};

// The answer of ReqVersion (developer panel). The panel asks for the whole record, component count
// included; a programmer that answers fewer bytes fails the request.
struct VersionRecord {
    static constexpr std::uint16_t kSize = 18;
    std::array<std::uint8_t, kSize> bytes{};

    std::string VersionName() const;    // bytes 0-9
    std::string VersionNumber() const;  // bytes 10-13
    std::string SystemStatus() const;   // bytes 14-15
    int ComponentCount() const;         // bytes 16-17 as signed 8-bit numbers: byte 16 + 16 x byte 17
};

// Request helpers: one request and, where it has one, its bulk transfer. 1/0 as the transport.
std::uint32_t ReadStatus(ProgrammerStatus& status);
std::uint32_t ReadIdentity(IdentityRecord& identity);
// Closes and reopens the programmer and reads its identity, all in one link transaction so the socket
// watcher never finds the link half reopened.
enum class IdentityRead { NoProgrammer, NoAnswer, Read };
IdentityRead ReopenAndReadIdentity(IdentityRecord& identity);
std::uint32_t RunRoutine(std::uint16_t routine);  // ReqRunRoutine at DriverAddress

// A request that announces a bulk transfer (address in wValue, count in wIndex, wLength 0) followed by
// that transfer, under one link transaction. Callers show their own text for each failing step.
enum class BulkResult { Done, RequestFailed, TransferFailed };
BulkResult RequestBulkWrite(std::uint8_t request, std::uint16_t address, std::uint16_t count, const void* data);
BulkResult RequestBulkRead(std::uint8_t request, std::uint16_t address, std::uint16_t count, void* data);

// Asks for the status and explains a failure in message boxes (status text, system text, "Run Fail").
std::uint32_t CheckProgrammerStatus(const MainWindowState& state);
// The explaining half on a status already read: 1 when it passed.
std::uint32_t ExplainProgrammerStatus(const ProgrammerStatus& status, const MainWindowState& state);

// The options dialog's hardware information labels.
enum class HardwareLabel { hard_name, hard_type, hard_sn, hard_version, hard_state };
class HardwareInfoView {
public:
    virtual ~HardwareInfoView() = default;
    virtual void SetLabel(HardwareLabel label, const std::string& text) = 0;
};
inline constexpr const char* kNotAvailable = "Not Available";

// Reopens the programmer and fills the labels from its identity ("Not Available" when none answers).
void ShowHardwareInfo(HardwareInfoView& view);
