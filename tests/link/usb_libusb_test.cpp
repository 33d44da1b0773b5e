// The real USB backend on a machine without a programmer: nothing is found and nothing breaks.
#include <gtest/gtest.h>

#include "link/programmer_requests.h"
#include "link/usb_libusb.h"
#include "link/usb_transport.h"

namespace {

TEST(LibusbBackend, EnumeratesWithoutFindingAProgrammer) {
    LibusbBackend backend(std::chrono::milliseconds(200));
    EXPECT_LE(backend.DeviceObjectCount(), kDeviceObjectCount);
    EXPECT_EQ(backend.open(-1), 0u);
    EXPECT_EQ(backend.open(kDeviceObjectCount), 0u);
    SetDeviceBackend(&backend);
    EXPECT_EQ(UsbOpenDevice(ProgrammerProductId), 0u);
    EXPECT_EQ(ProgrammerHandle(), 0u);
    ProgrammerStatus status;
    EXPECT_EQ(ReadStatus(status), 0u);
    EXPECT_EQ(UsbCloseDevice(), 1u);
    SetDeviceBackend(nullptr);
}

TEST(LibusbBackend, AControlTransferCountsOnlyWhenItMovedEveryByte) {
    const struct {
        int result;
        std::uint16_t length;
        bool complete;
    } cases[] = {
        {0, 0, true},     // no data stage
        {16, 16, true},   // a whole status answer
        {4, 16, false},   // a short answer leaves the status record partly unset
        {0, 16, false},   // an empty answer
        {-7, 16, false},  // time-out
        {-4, 0, false},   // device gone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.result) + " of " + std::to_string(c.length));
        EXPECT_EQ(ControlTransferComplete(c.result, c.length), c.complete);
    }
}

}  // namespace
