// The transport's search, lazy open, exclusive handles and short transfers, against simulator slots.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "link/programmer_requests.h"
#include "link/usb_transport.h"
#include "sim/sim_programmer.h"

namespace {

// Product id given to a foreign slot that the programmer search must step over, as in the "foreign
// device first" case.
constexpr uint16_t kForeign = 0x1234;

// One simulator slot to set. The productId default of 0 is passed straight to SetSlot for the
// kinds whose cases give no id.
struct SlotSetting {
    int n;
    SlotKind kind;
    uint16_t productId = 0;
};

class TransportTest : public ::testing::Test {
protected:
    // Every slot is emptied before the simulator becomes the backend, so each test starts with
    // nothing attached. The destructor detaches the backend so later tests never reach this
    // fixture's destroyed simulator.
    TransportTest() {
        Empty();
        SetDeviceBackend(&sim);
    }
    ~TransportTest() override { SetDeviceBackend(nullptr); }
    void Empty() {
        for (int n = 0; n < kDeviceObjectCount; ++n) sim.SetSlot(n, SlotKind::Empty);
    }
    // Only the listed slots change and the others keep their kind, which is why the search loop
    // calls Empty first.
    void Use(const std::vector<SlotSetting>& slots) {
        for (const SlotSetting& s : slots) sim.SetSlot(s.n, s.kind, s.productId);
    }
    // Lists open device objects in ascending slot order. Comparing this list with SearchCase::open
    // checks both the device kept and that every other one was closed.
    std::vector<int> OpenSlots() const {
        std::vector<int> open;
        for (int n = 0; n < kDeviceObjectCount; ++n)
            if (sim.SlotOpen(n)) open.push_back(n);
        return open;
    }
    SimProgrammer sim;
};

struct SearchCase {
    const char* name;
    std::vector<SlotSetting> slots;
    uint16_t asked;
    uint32_t result;
    std::vector<int> open;  // the only device objects left open
};

TEST_F(TransportTest, SearchKeepsTheFirstMatchAndClosesEveryOtherDevice) {
    const SearchCase cases[] = {
        {"nothing attached", {}, ProgrammerProductId, 0, {}},
        {"foreign device first", {{0, SlotKind::Foreign, kForeign}, {1, SlotKind::Programmer}}, ProgrammerProductId, 1, {1}},
        {"device held elsewhere", {{0, SlotKind::Busy}, {1, SlotKind::Programmer}}, ProgrammerProductId, 1, {1}},
        {"last name", {{14, SlotKind::Programmer}}, ProgrammerProductId, 1, {14}},
        {"first of two", {{5, SlotKind::Programmer}, {3, SlotKind::Programmer}}, ProgrammerProductId, 1, {3}},
        {"fallback id", {{0, SlotKind::Programmer}, {2, SlotKind::Foreign, FallbackProductId}}, FallbackProductId, 1, {2}},
        {"fallback never matches a QX-37", {{0, SlotKind::Programmer}}, FallbackProductId, 0, {}},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Closing first matters because an open link answers any later open with 1 without
        // searching. Without it, each case would reuse the previous case's device.
        UsbCloseDevice();
        Empty();
        Use(c.slots);
        // In "first of two", slots 5 and 3 both hold programmers, and the search keeps slot 3, the
        // lower one, leaving only {3} open.
        EXPECT_EQ(UsbOpenDevice(c.asked), c.result);
        // A handle exists exactly when the open returned 1.
        EXPECT_EQ(ProgrammerHandle() != 0, c.result == 1);
        EXPECT_EQ(OpenSlots(), c.open);
    }
}

TEST_F(TransportTest, NoBackendFindsNothing) {
    SetDeviceBackend(nullptr);
    // With no backend, both the explicit open and the lazy open inside ReadStatus return 0 and
    // leave no handle.
    EXPECT_EQ(UsbOpenDevice(ProgrammerProductId), 0u);
    ProgrammerStatus status;
    EXPECT_EQ(ReadStatus(status), 0u);
    EXPECT_EQ(ProgrammerHandle(), 0u);
}

TEST_F(TransportTest, AnOpenLinkCountsAsOpenWhateverDeviceItIs) {
    Use({{0, SlotKind::Foreign, FallbackProductId}, {1, SlotKind::Programmer}});
    ASSERT_EQ(UsbOpenDevice(FallbackProductId), 1u);
    const DeviceHandle held = ProgrammerHandle();
    // The ProgrammerProductId open returns 1 without a new search. The fallback device in slot 0
    // stays the handle, and slot 1 is never opened.
    EXPECT_EQ(UsbOpenDevice(ProgrammerProductId), 1u);
    EXPECT_EQ(ProgrammerHandle(), held);
    EXPECT_EQ(OpenSlots(), std::vector<int>{0});
}

TEST_F(TransportTest, ATransferOnAClosedLinkSearchesForTheFallbackId) {
    // Only a QX-37: the lazy open asks for 0x0648, finds nothing and the request fails untouched.
    Use({{0, SlotKind::Programmer}});
    ProgrammerStatus status;
    EXPECT_EQ(ReadStatus(status), 0u);
    EXPECT_EQ(ProgrammerHandle(), 0u);
    std::array<uint8_t, 4> data{};
    EXPECT_EQ(UsbBulkWrite(4, data.data()), 0u);
    EXPECT_EQ(UsbBulkRead(4, data.data()), 0u);
    EXPECT_TRUE(sim.Transcript().empty());

    // A 0x0648 device is found and kept open, even though it does not answer.
    Use({{3, SlotKind::Foreign, FallbackProductId}});
    // Slot 0 still holds the programmer because Use changes only slot 3. The lazy open keeps the
    // fallback device even though its status read fails.
    EXPECT_EQ(ReadStatus(status), 0u);
    EXPECT_EQ(OpenSlots(), std::vector<int>{3});
}

TEST_F(TransportTest, AShortBulkTransferFails) {
    Use({{0, SlotKind::Programmer}});
    ASSERT_EQ(UsbOpenDevice(ProgrammerProductId), 1u);
    std::vector<uint8_t> buffer(32768, 0x5A);
    for (bool read : {true, false}) {
        SCOPED_TRACE(read ? "read" : "write");
        const uint8_t request = read ? ReqReadWindow : ReqWriteWindow;
        auto transfer = [&] { return read ? UsbBulkRead(32768, buffer.data()) : UsbBulkWrite(32768, buffer.data()); };
        ASSERT_EQ(UsbVendorRequestOut(request, DataWindow, 0x8000, 0, nullptr), 1u);
        // The next bulk transfer moves one byte fewer than asked, in both the read and the write
        // pass.
        sim.ShortBulk(1);
        EXPECT_EQ(transfer(), 0u);  // 32767 of 32768 bytes
        // Before the retry the page is selected and the window request is sent again. The full
        // 32768-byte transfer then succeeds.
        ASSERT_EQ(UsbVendorRequestOut(ReqSelectPage, 0, 0, 0, nullptr), 1u);
        ASSERT_EQ(UsbVendorRequestOut(request, DataWindow, 0x8000, 0, nullptr), 1u);
        EXPECT_EQ(transfer(), 1u);
    }
}

TEST_F(TransportTest, CloseReleasesTheDeviceAndIsHarmlessWhenClosed) {
    Use({{0, SlotKind::Programmer}});
    // Close returns 1 with nothing open: before any open here and again after a close below.
    EXPECT_EQ(UsbCloseDevice(), 1u);
    EXPECT_EQ(ProgrammerHandle(), 0u);
    ASSERT_EQ(UsbOpenDevice(ProgrammerProductId), 1u);
    EXPECT_EQ(UsbCloseDevice(), 1u);
    EXPECT_EQ(ProgrammerHandle(), 0u);
    EXPECT_TRUE(OpenSlots().empty());
    EXPECT_EQ(UsbCloseDevice(), 1u);
}

TEST_F(TransportTest, AReplugNeedsAFreshOpen) {
    Use({{0, SlotKind::Programmer}});
    ASSERT_EQ(UsbOpenDevice(ProgrammerProductId), 1u);
    sim.Unplug();
    sim.Replug();
    ProgrammerStatus status;
    // The link still counts as open after the replug, so no fresh search happens and the status
    // read fails. Only an explicit close and open bring it back.
    EXPECT_EQ(ReadStatus(status), 0u);  // the handle belongs to the vanished device
    UsbCloseDevice();
    ASSERT_EQ(UsbOpenDevice(ProgrammerProductId), 1u);
    EXPECT_EQ(ReadStatus(status), 1u);
}

}  // namespace
