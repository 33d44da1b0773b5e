#pragma once
// A fake libusb for tests: the functions the libusb backend calls, over a list of devices the test
// describes, remembering which devices were opened and whose kernel driver was detached.
#include <cstdint>
#include <vector>

struct FakeUsbDevice {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint8_t bus = 1;
    std::vector<std::uint8_t> ports;
    std::uint8_t interfaceClass = 0xFF;  // vendor-specific, with one bulk IN and one bulk OUT endpoint
    bool kernelDriver = false;           // a driver is bound to the interface (a USB-serial adapter's)
    // What the backend did to it.
    int opens = 0;
    int detaches = 0;
};

// The devices the fake bus reports, in the order libusb lists them.
std::vector<FakeUsbDevice>& FakeUsbDevices();
