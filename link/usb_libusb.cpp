/*
 * Finds and opens the programmer through libusb. Each count or open builds a fresh DeviceObjects
 * enumeration. It lists every attached device that has a vendor-specific interface whose first
 * alternate setting has exactly one bulk IN and one bulk OUT endpoint, sorts them by bus and port
 * path and cuts the list to kDeviceObjectCount. open(n) opens and claims entry n only when its
 * product id is the programmer's, and returns a heap OpenDevice as the DeviceHandle. Transfers use
 * that device's endpoints and the constructor's time-out, and close releases, closes and deletes
 * it.
 */
#include "link/usb_libusb.h"

#include <libusb.h>

#include <algorithm>
#include <array>
#include <memory>

#include "link/usb_transport.h"

namespace {

constexpr std::uint8_t kVendorSpecificClass = 0xFF;
constexpr int kMaxPortDepth = 7;

// A device that qualifies as a device object, with what is needed to open and talk to it.
struct Candidate {
    libusb_device* device = nullptr;
    int interface = 0;
    std::uint8_t epIn = 0;
    std::uint8_t epOut = 0;
    std::vector<std::uint8_t> order;  // bus, then port path
};

struct OpenDevice {
    libusb_device_handle* handle = nullptr;
    int interface = 0;
    std::uint8_t epIn = 0;
    std::uint8_t epOut = 0;
    DeviceDescriptor descriptor{};
};

// Only alternate setting 0 is checked, and the scan stops at the first qualifying interface.
// Interrupt and isochronous endpoints are ignored, but a second bulk IN or OUT disqualifies the
// interface.
bool FindBulkInterface(libusb_device* dev, Candidate& out) {
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(dev, &config) != 0 || config == nullptr) return false;
    bool found = false;
    for (int i = 0; i < config->bNumInterfaces && !found; ++i) {
        const libusb_interface& iface = config->interface[i];
        if (iface.num_altsetting < 1) continue;
        const libusb_interface_descriptor& alt = iface.altsetting[0];
        if (alt.bInterfaceClass != kVendorSpecificClass) continue;
        int ins = 0, outs = 0;
        std::uint8_t epIn = 0, epOut = 0;
        for (int e = 0; e < alt.bNumEndpoints; ++e) {
            const libusb_endpoint_descriptor& ep = alt.endpoint[e];
            if ((ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK) continue;
            if (ep.bEndpointAddress & LIBUSB_ENDPOINT_IN) {
                ++ins;
                epIn = ep.bEndpointAddress;
            } else {
                ++outs;
                epOut = ep.bEndpointAddress;
            }
        }
        if (ins == 1 && outs == 1) {
            out.interface = alt.bInterfaceNumber;
            out.epIn = epIn;
            out.epOut = epOut;
            found = true;
        }
    }
    libusb_free_config_descriptor(config);
    return found;
}

// The device objects in bus/port order; the list holds a reference to each device until freed.
class DeviceObjects {
public:
    explicit DeviceObjects(libusb_context* ctx) {
        if (ctx == nullptr) return;
        ssize_t n = libusb_get_device_list(ctx, &list_);
        for (ssize_t i = 0; i < n; ++i) {
            Candidate c;
            c.device = list_[i];
            if (!FindBulkInterface(c.device, c)) continue;
            std::array<std::uint8_t, kMaxPortDepth> ports{};
            // A negative result, an error or a path deeper than kMaxPortDepth, adds no ports, so
            // the bus number alone is the key.
            int depth = libusb_get_port_numbers(c.device, ports.data(), static_cast<int>(ports.size()));
            c.order.push_back(libusb_get_bus_number(c.device));
            c.order.insert(c.order.end(), ports.begin(), ports.begin() + std::max(depth, 0));
            objects_.push_back(std::move(c));
        }
        // Vectors compare element by element, bus first: {1,2} sorts before {1,2,3}, which sorts
        // before {2,1}. Equal keys keep their enumeration order.
        std::stable_sort(objects_.begin(), objects_.end(),
                         [](const Candidate& a, const Candidate& b) { return a.order < b.order; });
        // Object numbers stay below kDeviceObjectCount, the bound UsbOpenDevice loops to.
        if (objects_.size() > static_cast<size_t>(kDeviceObjectCount)) objects_.resize(kDeviceObjectCount);
    }
    ~DeviceObjects() {
        // Drops the list's reference to each device; a device opened from it keeps the reference
        // libusb_open took.
        if (list_ != nullptr) libusb_free_device_list(list_, 1);
    }
    DeviceObjects(const DeviceObjects&) = delete;
    DeviceObjects& operator=(const DeviceObjects&) = delete;

    const std::vector<Candidate>& objects() const { return objects_; }

private:
    libusb_device** list_ = nullptr;
    std::vector<Candidate> objects_;
};

// A DeviceHandle is the address of the OpenDevice that open released from its unique_ptr; close
// takes ownership back.
OpenDevice* AsOpen(DeviceHandle h) { return reinterpret_cast<OpenDevice*>(h); }

}  // namespace

LibusbBackend::LibusbBackend(std::chrono::milliseconds timeout)
    : timeoutMs_(static_cast<unsigned>(timeout.count())) {
    // A null context makes DeviceObjects empty, so the count is 0 and every open fails.
    if (libusb_init(&ctx_) != 0) ctx_ = nullptr;
}

LibusbBackend::~LibusbBackend() {
    if (ctx_ != nullptr) libusb_exit(ctx_);
}

// Enumerates anew on each call, so the count follows devices plugged in or out since the previous
// call.
int LibusbBackend::DeviceObjectCount() { return static_cast<int>(DeviceObjects(ctx_).objects().size()); }

// n indexes a fresh enumeration, so devices attached or removed between calls can shift which
// device a number names. The result is 0 for an out-of-range n, a failed descriptor read, a
// foreign product id, or a failed open or claim.
DeviceHandle LibusbBackend::open(int n) {
    DeviceObjects objects(ctx_);
    if (n < 0 || n >= static_cast<int>(objects.objects().size())) return 0;
    const Candidate& c = objects.objects()[static_cast<size_t>(n)];
    auto dev = std::make_unique<OpenDevice>();
    // The descriptor is read without opening the device. Only the programmer is opened and claimed:
    // any other device keeps its kernel driver and whoever holds it.
    libusb_device_descriptor d{};
    if (libusb_get_device_descriptor(c.device, &d) != 0) return 0;
    if (d.idProduct != ProgrammerProductId) return 0;
    if (libusb_open(c.device, &dev->handle) != 0) return 0;
    // Lets the claim detach a kernel driver bound to the interface and reattach it on release.
    libusb_set_auto_detach_kernel_driver(dev->handle, 1);
    // Claiming makes the open exclusive: a programmer held by another process is skipped.
    if (libusb_claim_interface(dev->handle, c.interface) != 0) {
        libusb_close(dev->handle);
        return 0;
    }
    dev->interface = c.interface;
    dev->epIn = c.epIn;
    dev->epOut = c.epOut;
    DeviceDescriptor& raw = dev->descriptor;
    // Multi-byte fields are stored low byte first, as on the wire: bcdUSB 0x0200 becomes 0x00 then
    // 0x02.
    raw = {d.bLength,
           d.bDescriptorType,
           static_cast<std::uint8_t>(d.bcdUSB & 0xFF),
           static_cast<std::uint8_t>(d.bcdUSB >> 8),
           d.bDeviceClass,
           d.bDeviceSubClass,
           d.bDeviceProtocol,
           d.bMaxPacketSize0,
           static_cast<std::uint8_t>(d.idVendor & 0xFF),
           static_cast<std::uint8_t>(d.idVendor >> 8),
           static_cast<std::uint8_t>(d.idProduct & 0xFF),
           static_cast<std::uint8_t>(d.idProduct >> 8),
           static_cast<std::uint8_t>(d.bcdDevice & 0xFF),
           static_cast<std::uint8_t>(d.bcdDevice >> 8),
           d.iManufacturer,
           d.iProduct,
           d.iSerialNumber,
           d.bNumConfigurations};
    // Every earlier return lets the unique_ptr free the OpenDevice; from here the handle owns it.
    return reinterpret_cast<DeviceHandle>(dev.release());
}

bool LibusbBackend::descriptor(DeviceHandle h, DeviceDescriptor& out) {
    if (h == 0) return false;
    out = AsOpen(h)->descriptor;
    return true;
}

bool LibusbBackend::control(DeviceHandle h, std::uint8_t type, std::uint8_t request, std::uint16_t value,
                            std::uint16_t index, std::uint16_t length, void* buffer) {
    if (h == 0) return false;
    // A data stage needs a buffer; a zero-length request may pass null.
    if (length != 0 && buffer == nullptr) return false;
    int r = libusb_control_transfer(AsOpen(h)->handle, type, request, value, index,
                                    static_cast<unsigned char*>(buffer), length, timeoutMs_);
    // libusb returns bytes moved or a negative error, so a short answer fails just as an error
    // does.
    return ControlTransferComplete(r, length);
}

bool LibusbBackend::bulkRead(DeviceHandle h, void* buffer, std::uint32_t length, std::uint32_t& done) {
    done = 0;
    if (h == 0) return false;
    int moved = 0;
    int r = libusb_bulk_transfer(AsOpen(h)->handle, AsOpen(h)->epIn, static_cast<unsigned char*>(buffer),
                                 static_cast<int>(length), &moved, timeoutMs_);
    // done counts the bytes moved even when r is an error such as a time-out; the full-length
    // check is left to the caller.
    done = static_cast<std::uint32_t>(std::max(moved, 0));
    return r == 0;
}

bool LibusbBackend::bulkWrite(DeviceHandle h, const void* buffer, std::uint32_t length, std::uint32_t& done) {
    done = 0;
    if (h == 0) return false;
    int moved = 0;
    // libusb takes a non-const pointer for both directions; an OUT transfer only reads it.
    int r = libusb_bulk_transfer(AsOpen(h)->handle, AsOpen(h)->epOut,
                                 const_cast<unsigned char*>(static_cast<const unsigned char*>(buffer)),
                                 static_cast<int>(length), &moved, timeoutMs_);
    done = static_cast<std::uint32_t>(std::max(moved, 0));
    return r == 0;
}

void LibusbBackend::close(DeviceHandle h) {
    if (h == 0) return;
    std::unique_ptr<OpenDevice> dev(AsOpen(h));
    // The interface is released before the handle is closed; the unique_ptr deletes the OpenDevice
    // on return.
    libusb_release_interface(dev->handle, dev->interface);
    libusb_close(dev->handle);
}
