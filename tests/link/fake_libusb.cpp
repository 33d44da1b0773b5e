/*
 * Stands in for the libusb calls the backend makes, working over the list that FakeUsbDevices
 * returns. Device and handle objects hold only an index into that list, and Of looks the
 * description up on each call. That is also where opens and detaches are tallied.
 * libusb_get_device_list makes fresh objects ending in a null, and libusb_free_device_list walks
 * to that null to delete them. Every config descriptor has one vendor-class-settable interface
 * with bulk endpoints 0x81 and 0x02. Claiming the interface mimics a bound kernel driver, and
 * transfers always report every byte moved.
 */
#include "tests/link/fake_libusb.h"

#include <libusb.h>

#include <algorithm>
#include <cstddef>

struct libusb_context {};
struct libusb_device {
    std::size_t index;
};
struct libusb_device_handle {
    std::size_t index;
    bool autoDetach = false;
};

std::vector<FakeUsbDevice>& FakeUsbDevices() {
    static std::vector<FakeUsbDevice> devices;
    return devices;
}

namespace {
// at() throws std::out_of_range if the list was cleared or shrunk while a device or handle object
// still points past its end.
FakeUsbDevice& Of(const libusb_device* dev) { return FakeUsbDevices().at(dev->index); }
FakeUsbDevice& Of(const libusb_device_handle* h) { return FakeUsbDevices().at(h->index); }
}  // namespace

int libusb_init(libusb_context** ctx) {
    *ctx = new libusb_context;
    return 0;
}

void libusb_exit(libusb_context* ctx) { delete ctx; }

// The list holds n entries and one null after them, which is all libusb_free_device_list relies
// on.
ssize_t libusb_get_device_list(libusb_context*, libusb_device*** list) {
    const std::size_t n = FakeUsbDevices().size();
    *list = new libusb_device*[n + 1];
    for (std::size_t i = 0; i < n; ++i) (*list)[i] = new libusb_device{i};
    (*list)[n] = nullptr;
    return static_cast<ssize_t>(n);
}

// The unreference flag is ignored, and every device object in the list is deleted.
void libusb_free_device_list(libusb_device** list, int) {
    for (libusb_device** d = list; *d != nullptr; ++d) delete *d;
    delete[] list;
}

int libusb_get_device_descriptor(libusb_device* dev, libusb_device_descriptor* desc) {
    *desc = {};
    desc->bLength = LIBUSB_DT_DEVICE_SIZE;
    desc->bDescriptorType = LIBUSB_DT_DEVICE;
    desc->idVendor = Of(dev).vendorId;
    desc->idProduct = Of(dev).productId;
    desc->bNumConfigurations = 1;
    return 0;
}

// Each call allocates a new nested descriptor, which libusb_free_config_descriptor deletes
// innermost first. The interface class comes from the device, so a test can present a non-vendor
// interface.
int libusb_get_active_config_descriptor(libusb_device* dev, libusb_config_descriptor** config) {
    auto* endpoints = new libusb_endpoint_descriptor[2]{};
    endpoints[0].bEndpointAddress = 0x81;
    endpoints[0].bmAttributes = LIBUSB_TRANSFER_TYPE_BULK;
    endpoints[1].bEndpointAddress = 0x02;
    endpoints[1].bmAttributes = LIBUSB_TRANSFER_TYPE_BULK;
    auto* alt = new libusb_interface_descriptor{};
    alt->bInterfaceClass = Of(dev).interfaceClass;
    alt->bNumEndpoints = 2;
    alt->endpoint = endpoints;
    auto* iface = new libusb_interface{};
    iface->altsetting = alt;
    iface->num_altsetting = 1;
    auto* c = new libusb_config_descriptor{};
    c->bNumInterfaces = 1;
    c->interface = iface;
    *config = c;
    return 0;
}

void libusb_free_config_descriptor(libusb_config_descriptor* config) {
    if (config == nullptr) return;
    delete[] config->interface->altsetting->endpoint;
    delete config->interface->altsetting;
    delete config->interface;
    delete config;
}

uint8_t libusb_get_bus_number(libusb_device* dev) { return Of(dev).bus; }

int libusb_get_port_numbers(libusb_device* dev, uint8_t* port_numbers, int port_numbers_len) {
    const auto& ports = Of(dev).ports;
    // As in libusb, a buffer shorter than the port path is an overflow and nothing is copied.
    if (static_cast<int>(ports.size()) > port_numbers_len) return LIBUSB_ERROR_OVERFLOW;
    std::copy(ports.begin(), ports.end(), port_numbers);
    return static_cast<int>(ports.size());
}

int libusb_open(libusb_device* dev, libusb_device_handle** handle) {
    // The count grows on every open, even if the handle is closed at once, so tests can tell which
    // devices the search touched.
    ++Of(dev).opens;
    *handle = new libusb_device_handle{dev->index};
    return 0;
}

void libusb_close(libusb_device_handle* handle) { delete handle; }

int libusb_set_auto_detach_kernel_driver(libusb_device_handle* handle, int enable) {
    handle->autoDetach = enable != 0;
    return 0;
}

int libusb_detach_kernel_driver(libusb_device_handle* handle, int) {
    FakeUsbDevice& d = Of(handle);
    // A device with no bound driver answers NOT_FOUND and leaves the detach count unchanged.
    if (!d.kernelDriver) return LIBUSB_ERROR_NOT_FOUND;
    d.kernelDriver = false;
    ++d.detaches;
    return 0;
}

// With no driver bound the claim succeeds at once. With a driver bound it is BUSY unless
// auto-detach was enabled on this handle, in which case the driver is detached and counted.
int libusb_claim_interface(libusb_device_handle* handle, int interface_number) {
    if (!Of(handle).kernelDriver) return 0;
    if (!handle->autoDetach) return LIBUSB_ERROR_BUSY;
    return libusb_detach_kernel_driver(handle, interface_number);
}

int libusb_release_interface(libusb_device_handle*, int) { return 0; }

int libusb_control_transfer(libusb_device_handle*, uint8_t, uint8_t, uint16_t, uint16_t, unsigned char* data,
                            uint16_t wLength, unsigned int) {
    // An IN buffer is zero-filled. A null buffer is never written, yet the full wLength is still
    // returned.
    std::fill(data, data + (data ? wLength : 0), 0);
    return wLength;
}

// Every bulk transfer reports the whole requested length as moved.
int libusb_bulk_transfer(libusb_device_handle*, unsigned char, unsigned char*, int length, int* actual_length,
                         unsigned int) {
    *actual_length = length;
    return 0;
}
