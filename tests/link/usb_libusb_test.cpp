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

}  // namespace
