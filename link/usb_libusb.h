#pragma once
// Real hardware through libusb: device objects 0..14 are the attached devices that have a vendor-specific
// interface with one bulk IN and one bulk OUT endpoint, in bus/port order. Only a device with the
// programmer's product id is ever opened; the others are looked at through their descriptors alone. Every
// transfer has a time-out, so a hung programmer fails the operation instead of freezing the program.
#include <chrono>
#include <cstdint>
#include <vector>

#include "link/device_backend.h"

struct libusb_context;

// Whether a control transfer that returned result (bytes moved, or a negative error) moved all length
// bytes: a short status or identity answer would leave the rest of the caller's record unset.
inline bool ControlTransferComplete(int result, std::uint16_t length) { return result == length; }

class LibusbBackend : public DeviceBackend {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{30000};

    explicit LibusbBackend(std::chrono::milliseconds timeout = kDefaultTimeout);
    ~LibusbBackend() override;
    LibusbBackend(const LibusbBackend&) = delete;
    LibusbBackend& operator=(const LibusbBackend&) = delete;

    // Whether libusb could start at all (no USB subsystem: every open fails).
    bool Available() const { return ctx_ != nullptr; }
    // How many device objects are attached now (at most 15).
    int DeviceObjectCount();

    // 0 also for a device object that is not the programmer (it is never opened).
    DeviceHandle open(int n) override;
    bool descriptor(DeviceHandle h, DeviceDescriptor& out) override;
    bool control(DeviceHandle h, std::uint8_t type, std::uint8_t request, std::uint16_t value,
                 std::uint16_t index, std::uint16_t length, void* buffer) override;
    bool bulkRead(DeviceHandle h, void* buffer, std::uint32_t length, std::uint32_t& done) override;
    bool bulkWrite(DeviceHandle h, const void* buffer, std::uint32_t length, std::uint32_t& done) override;
    void close(DeviceHandle h) override;

private:
    libusb_context* ctx_ = nullptr;
    unsigned timeoutMs_;
};
