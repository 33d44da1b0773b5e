#pragma once
// The one process-wide connection to the QX-37 and the six operations everything above speaks through.
// Results are 1 for success and 0 for failure; the transport shows nothing.
#include <cstdint>
#include <mutex>

#include "link/device_backend.h"

inline constexpr std::uint16_t ProgrammerProductId = 0x0AE9;
inline constexpr std::uint16_t FallbackProductId = 0x0648;  // what a transfer on a closed link searches for
inline constexpr std::uint32_t kMaxBulkTransfer = 32768;

std::uint32_t UsbOpenDevice(std::uint16_t productId);
std::uint32_t UsbCloseDevice();
std::uint32_t UsbVendorRequestIn(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                                 std::uint16_t length, void* buffer);
std::uint32_t UsbVendorRequestOut(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                                  std::uint16_t length, void* buffer);
std::uint32_t UsbBulkRead(std::uint32_t length, void* buffer);
std::uint32_t UsbBulkWrite(std::uint32_t length, const void* buffer);

// The handle of the open device, 0 when closed.
DeviceHandle ProgrammerHandle();

// Serialises the link: every transport call holds it, and a caller holds a LinkTransaction for a whole
// request-plus-bulk exchange or a whole operation so the socket watcher never cuts in. Recursive, so
// nested transactions on one thread are fine.
std::recursive_mutex& LinkMutex();
class LinkTransaction {
public:
    LinkTransaction() : lock_(LinkMutex()) {}
private:
    std::lock_guard<std::recursive_mutex> lock_;
};
