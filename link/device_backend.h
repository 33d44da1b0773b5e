#pragma once
// The device objects below the transport: the driver's view of up to fifteen USB devices. Two backends
// implement it, libusb for real hardware and the simulated programmer; the transport is written once over it.
#include <array>
#include <cstdint>

using DeviceHandle = std::uintptr_t;  // 0 = no device
using DeviceDescriptor = std::array<std::uint8_t, 18>;

inline constexpr int kDeviceObjectCount = 15;
inline constexpr std::uint8_t kRequestTypeIn = 0xC0;   // vendor, device, programmer to host
inline constexpr std::uint8_t kRequestTypeOut = 0x40;  // vendor, device, host to programmer

class DeviceBackend {
public:
    virtual ~DeviceBackend() = default;
    // Opens device object n (0..14) exclusively; 0 when it is absent or held by someone else.
    virtual DeviceHandle open(int n) = 0;
    // The standard 18-byte device descriptor.
    virtual bool descriptor(DeviceHandle h, DeviceDescriptor& out) = 0;
    // One vendor control transfer on endpoint 0; an IN request's data stage lands in buffer.
    virtual bool control(DeviceHandle h, std::uint8_t type, std::uint8_t request, std::uint16_t value,
                         std::uint16_t index, std::uint16_t length, void* buffer) = 0;
    // Bulk transfers; done receives the bytes that moved even when the call fails.
    virtual bool bulkRead(DeviceHandle h, void* buffer, std::uint32_t length, std::uint32_t& done) = 0;
    virtual bool bulkWrite(DeviceHandle h, const void* buffer, std::uint32_t length, std::uint32_t& done) = 0;
    virtual void close(DeviceHandle h) = 0;
};

// The backend in use (nullptr = none: every open fails). Installing another one drops the open handle
// of the previous backend first. The caller keeps ownership.
void SetDeviceBackend(DeviceBackend* backend);
DeviceBackend* CurrentDeviceBackend();

inline std::uint16_t DescriptorProductId(const DeviceDescriptor& d) {
    return static_cast<std::uint16_t>(d[10] | (d[11] << 8));
}
