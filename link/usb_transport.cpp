/*
 * Keeps the single open handle and the backend it came from in two globals guarded by LinkMutex,
 * and routes the six link calls to that backend. A transfer on a closed link first opens it
 * lazily. It reports 1 only when the backend call succeeds and, for bulk transfers, the full
 * length was moved.
 */
#include "link/usb_transport.h"

namespace {

DeviceBackend* g_backend = nullptr;
DeviceHandle g_handle = 0;

// A transfer on a closed link first searches for the fallback product id.
bool LazyOpen() {
    // A failed search leaves g_handle 0, so every transfer on a closed link searches again.
    if (g_handle == 0) UsbOpenDevice(FallbackProductId);
    return g_handle != 0 && g_backend != nullptr;
}

std::uint32_t VendorRequest(std::uint8_t type, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                            std::uint16_t length, void* buffer) {
    // Held across both the lazy open and the transfer, so no other thread can close or switch the
    // link between them.
    LinkTransaction hold;
    if (!LazyOpen()) return 0;
    return g_backend->control(g_handle, type, request, value, index, length, buffer) ? 1 : 0;
}

// Only the full length counts: the bytes of a short transfer stay where they went, but it failed.
template <typename Move>
std::uint32_t BulkTransfer(std::uint32_t length, Move move) {
    LinkTransaction hold;
    if (!LazyOpen()) return 0;
    std::uint32_t done = 0;
    if (!move(done)) return 0;
    // A 16384-byte write that moved 8192 returns 0 even though the backend call succeeded.
    return done >= length ? 1 : 0;
}

}  // namespace

std::recursive_mutex& LinkMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

void SetDeviceBackend(DeviceBackend* backend) {
    LinkTransaction hold;
    // The old handle is closed by the backend that opened it before the new backend replaces it.
    UsbCloseDevice();
    g_backend = backend;
}

DeviceBackend* CurrentDeviceBackend() { return g_backend; }

DeviceHandle ProgrammerHandle() {
    LinkTransaction hold;
    return g_handle;
}

std::uint32_t UsbOpenDevice(std::uint16_t productId) {
    LinkTransaction hold;
    if (g_handle != 0) return 1;  // whatever device it is: callers that open without closing rely on this
    if (g_backend == nullptr) return 0;
    // Each object whose descriptor lacks productId is closed before the next is tried; the first
    // match stays open as the link.
    for (int n = 0; n < kDeviceObjectCount; ++n) {
        DeviceHandle h = g_backend->open(n);
        if (h == 0) continue;
        DeviceDescriptor d{};
        if (g_backend->descriptor(h, d) && DescriptorProductId(d) == productId) {
            g_handle = h;
            return 1;
        }
        g_backend->close(h);
    }
    g_handle = 0;
    return 0;
}

std::uint32_t UsbCloseDevice() {
    LinkTransaction hold;
    if (g_handle != 0) {
        if (g_backend != nullptr) g_backend->close(g_handle);
        g_handle = 0;
    }
    // Returns 1 also when nothing was open.
    return 1;
}

std::uint32_t UsbVendorRequestIn(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                                 std::uint16_t length, void* buffer) {
    return VendorRequest(kRequestTypeIn, request, value, index, length, buffer);
}

std::uint32_t UsbVendorRequestOut(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                                  std::uint16_t length, void* buffer) {
    return VendorRequest(kRequestTypeOut, request, value, index, length, buffer);
}

std::uint32_t UsbBulkRead(std::uint32_t length, void* buffer) {
    return BulkTransfer(length, [&](std::uint32_t& done) { return g_backend->bulkRead(g_handle, buffer, length, done); });
}

std::uint32_t UsbBulkWrite(std::uint32_t length, const void* buffer) {
    return BulkTransfer(length, [&](std::uint32_t& done) { return g_backend->bulkWrite(g_handle, buffer, length, done); });
}
