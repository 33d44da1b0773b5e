#pragma once
// The state the main window shares with every subsystem: program folder, sound settings, the current
// chip's derived values, the AutoRun flags, the socket watcher's memory and the spare-area policy.
// Plain data: readers and writers use the fields directly.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/paths.h"

struct MainWindowState {
    std::string AppDir = AppDirText();  // no trailing separator; appended names start with "\\"
    std::string DemoMessage =
        " Hardware not connected! \n\n Please Check USB cable connect,Power,Power Switch..\n\n"
        " The System is in DEMO mode Now !!";
    uint8_t SoundOn = 0;
    uint8_t SoundMode = 0;
    uint8_t HotKeyActive = 1;
    uint8_t Busy = 0;
    uint8_t StopRequested = 0;
    std::string LastIcFileName;
    uint8_t ChipRestored = 0;  // the restore loads the chip: LoadChipIni keeps IcFileName

    // Placed by the chip load.
    uint32_t BytesPerWord = 0;
    uint8_t ManCode = 0;  // 0: not compared
    uint8_t DevCode = 0;
    uint32_t VccPin2Raw = 0;
    uint8_t HasFuseMap = 0;

    // The programmer images built from the chip's four image files.
    std::vector<uint8_t> FpgaImage;       // 32 KB once loaded
    std::vector<uint8_t> DriverImage;     // 24 KB once loaded
    uint8_t ImagesLoaded = 0;

    std::array<uint8_t, 256> SecurityBlock{};
    std::array<uint8_t, 256> SecurityReadBack{};
    std::string SettingsIniPath;
    uint32_t ProgrammerBufferLoaded = 0;
    uint8_t PinScanStatusFlag = 0;
    uint8_t BugListEnabled = 0;
    uint32_t PinScanSuppressed = 0;

    // AutoRun and the socket watcher.
    uint32_t AutoRunActive = 0;
    uint8_t AutoRunArmed = 0;
    uint8_t AutoRunContinue = 0;
    uint8_t AutoRunFailed = 0;
    uint32_t ChipWasPresent = 0;
    uint32_t ThreadStartedRun = 0;
    uint32_t SelfTestChipLoaded = 0;
    uint8_t SkipExtraCompare = 0;
    uint32_t VerifySizeHi = 0;
    uint32_t VerifySizeLow = 0x3FFF;

    // Spare-area policy (0 ignore, 1 default, 2 check) and its values.
    uint8_t SpareSetupMode = 1;
    uint32_t SpareCheckValue = 0;
    uint32_t SpareCheckPos = 0;
    uint32_t SpareEccPos = 0;
    uint32_t SpareFillValue = 0xFF;
    uint8_t FillBlockPending = 0;

    // The operations' shared fail tail, installed by the window; the chip library lies below the
    // feedback code and reaches it only through this. Empty: nothing to show.
    std::function<void()> FailTail;
    // What a refused chip load shows before its message while a step reloads its chip file (the step's
    // fail picture and FAIL: the step never begins). Set only for that reload; empty: nothing.
    std::function<void()> ChipLoadRefused;
};

// Process-wide: 1 while the Program or Confirm step handler refreshes the step buttons.
extern uint32_t ProgramStepBusy;
extern uint32_t ConfirmStepBusy;
