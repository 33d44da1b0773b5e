#pragma once
// The operator-facing texts of the device operations, exactly as the program has always shown them.
namespace text {
inline constexpr const char* kSelectPageFail = "Error 43! Change 0x0000 Page Fail !!";
inline constexpr const char* kWriteWindowFail = "Error 4c! Read Command Fail";
inline constexpr const char* kReadDataFail = " Read Data Fail";
inline constexpr const char* kWriteDataFail = " Write Data Fail";
inline constexpr const char* kProgramCommandFail = "Error 49! USB Program Command Fail !";
inline constexpr const char* kCommand49Fail = "Command 0x49 Fail!";
inline constexpr const char* kReadWindowFail = "Error 4b! Read Command Fail";
inline constexpr const char* kProtected = "IC has already Protected !!";
inline constexpr const char* kProtectedCantRead = "IC has already protected, Can't read!";
inline constexpr const char* kIcErrorBang = "IC Error!!, Can't read!";
inline constexpr const char* kIcError = "IC Error, Can't read!";
inline constexpr const char* kProtectCommandFail = "USB Protect Command Fail !";
inline constexpr const char* kSecurityBufferFail = "Error! Data -> QX-37 256 Buffer Fail";
inline constexpr const char* kScanFirst = "Please Use \"Scan Device\" First !";
inline constexpr const char* kScanFirstCaption = "Error !";
inline constexpr const char* kIdReadFail = "Error 49! Read Fail";
inline constexpr const char* kFpgaInitialFail = "Error 4A! FPGA Initial Fail";
inline constexpr const char* kIdCodeError = "ID Code Error !";
inline constexpr const char* kDeviceCodeError = "Device_Code  Error !  ";
inline constexpr const char* kFpgaRunFail = "Error 49! FPGA Run Fail";
inline constexpr const char* kCheckFail = "Error 42! Check Fail";
inline constexpr const char* kCheckStateFail = "Error ! Check 42 State Fail";
// Refusals of chip values and ranges the operations cannot work with: the step fails and names what is
// wrong, instead of sending the programmer wrong addresses or reporting a pass for work it did not do.
inline constexpr const char* kUnknownDataWidth = "Data_Width is neither 8-bit (0x00FF) nor 16-bit (0xFFFF): operation refused";
inline constexpr const char* kBadBlockGeometry = "page_size and PageOfBlock of this chip give no whole 16 KB piece: operation refused";
inline constexpr const char* kAddressTooLarge = "Byte addresses of this chip go beyond 4 GiB: operation refused";
inline constexpr const char* kNoBlockCount = "BlockCount of this chip is missing or 0: erase refused";
inline constexpr const char* kPastChipEnd = "The block range runs past the chip's last block";
inline constexpr const char* kSizeWraps =
    "The size of this chip does not fit the 64 KB-unit engine's 32-bit size (4 GiB or more): operation refused";
inline constexpr const char* kStartPastEnd = "start_address_Hi of this chip lies past its last 64 KB unit: operation refused";
inline constexpr const char* kNothingToRead = "Process Blocks is 0: nothing to read, the image is kept";
}  // namespace text
