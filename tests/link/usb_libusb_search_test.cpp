// The programmer search over a fake USB bus: devices that are not the programmer are looked at through
// their descriptors only, never opened, and keep their kernel drivers through any number of set-ups.
#include <gtest/gtest.h>

#include "link/programmer_requests.h"
#include "link/usb_libusb.h"
#include "link/usb_transport.h"
#include "tests/link/fake_libusb.h"

namespace {

constexpr std::uint16_t kSerialAdapter = 0x6001;

class LibusbSearch : public ::testing::Test {
protected:
    void SetUp() override {
        FakeUsbDevices() = {
            // A USB-serial adapter with a vendor-class bulk interface, bound to its kernel driver.
            {0x0403, kSerialAdapter, 1, {1}, 0xFF, true},
            // A device with the product id that a transfer on a closed link searches for.
            {0x1234, FallbackProductId, 1, {2}, 0xFF, true},
            {0x5A5A, ProgrammerProductId, 1, {3}},
        };
        SetDeviceBackend(&backend_);
    }
    void TearDown() override {
        UsbCloseDevice();
        SetDeviceBackend(nullptr);
        FakeUsbDevices().clear();
    }
    const FakeUsbDevice& Device(std::size_t i) const { return FakeUsbDevices()[i]; }

    LibusbBackend backend_{std::chrono::milliseconds(50)};
};

TEST_F(LibusbSearch, OpensOnlyTheProgrammerAndNeverDetachesAnotherDriver) {
    ASSERT_EQ(backend_.DeviceObjectCount(), 3);
    for (int setup = 0; setup < 3; ++setup) {  // every operation closes and searches again
        UsbCloseDevice();
        ASSERT_EQ(UsbOpenDevice(ProgrammerProductId), 1u);
        ProgrammerStatus status;
        EXPECT_EQ(ReadStatus(status), 1u);
    }
    EXPECT_EQ(Device(2).opens, 3);
    for (std::size_t other : {0u, 1u}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(Device(other).opens, 0);
        EXPECT_EQ(Device(other).detaches, 0);
        EXPECT_TRUE(Device(other).kernelDriver);
    }
}

TEST_F(LibusbSearch, ATransferOnAClosedLinkOpensNoOtherDevice) {
    // The lazy open asks for the fallback product id; the device that carries it is not the programmer.
    ProgrammerStatus status;
    EXPECT_EQ(ReadStatus(status), 0u);
    EXPECT_EQ(ProgrammerHandle(), 0u);
    EXPECT_EQ(UsbOpenDevice(kSerialAdapter), 0u);
    for (std::size_t other : {0u, 1u}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(Device(other).opens, 0);
        EXPECT_TRUE(Device(other).kernelDriver);
    }
}

}  // namespace
