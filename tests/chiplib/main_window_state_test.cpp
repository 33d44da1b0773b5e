/*
 * Checks that a default-constructed MainWindowState starts with the application directory text,
 * its spare, verify and hot-key settings, the demo-mode message, zeroed AutoRun and worker flags,
 * an empty FPGA image and an all-zero security block.
 */
#include "chiplib/main_window_state.h"

#include <gtest/gtest.h>

#include "platform/paths.h"

namespace {
TEST(MainWindowState, AFreshWindowStartsWithItsStartValues) {
    const MainWindowState s;
    EXPECT_EQ(s.AppDir, AppDirText());
    EXPECT_EQ(s.SpareSetupMode, 1);
    EXPECT_EQ(s.SpareFillValue, 0xFFu);
    EXPECT_EQ(s.VerifySizeHi, 0u);
    EXPECT_EQ(s.VerifySizeLow, 0x3FFFu);
    EXPECT_EQ(s.HotKeyActive, 1);
    EXPECT_EQ(s.DemoMessage,
              " Hardware not connected! \n\n Please Check USB cable connect,Power,Power Switch..\n\n"
              " The System is in DEMO mode Now !!");
    // Every flag of the AutoRun chain and the worker's memory start at 0.
    for (uint32_t flag : {uint32_t{s.AutoRunArmed}, uint32_t{s.AutoRunContinue}, uint32_t{s.AutoRunFailed},
                          s.AutoRunActive, s.ChipWasPresent, s.ThreadStartedRun, s.PinScanSuppressed,
                          uint32_t{s.StopRequested}, uint32_t{s.ImagesLoaded}, s.BytesPerWord})
        EXPECT_EQ(flag, 0u);
    EXPECT_TRUE(s.FpgaImage.empty());
    EXPECT_EQ(s.SecurityBlock, (std::array<uint8_t, 256>{}));
    // These two step counters are not members of s, so this also checks that the shared counters
    // start at zero.
    EXPECT_EQ(ProgramStepBusy, 0u);
    EXPECT_EQ(ConfirmStepBusy, 0u);
}
}  // namespace
