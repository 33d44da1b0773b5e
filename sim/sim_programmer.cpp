/*
 * Simulates the programmer behind the backend calls open, descriptor, close, control, bulkRead and
 * bulkWrite, keeping flat memory, a paged SRAM data window and a sparse download image, all under
 * one mutex. A control request acts at once or announces a bulk transfer in pending_, which the
 * next bulk call must match in direction and length. Each transfer is checked against injected
 * faults, recorded when recording is on, and checked against the operations' request set in strict
 * mode. After the locked work each call sleeps out its paced cost, then hands the transfer to the
 * observer with the lock released.
 */
#include "sim/sim_programmer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "link/programmer_requests.h"

namespace {

constexpr std::uint16_t kVendorId = 0x0D7A;  // any vendor: only the product id is examined
// Flat memory of 0x8000 = 32768 bytes; the 16-bit addresses in requests reach past it, so each
// handler checks its range against this.
constexpr std::uint32_t kFlatBytes = 0x8000;
// The whole SRAM, kSramPages pages of kSramPage bytes; the window pointer never passes its end.
constexpr std::uint32_t kSramBytes = SimProgrammer::kSramPage * SimProgrammer::kSramPages;
constexpr std::uint16_t kDataPages = 14;  // pages 14 and 15 hold the FPGA image

// Slot number plus one in the low byte, generation from bit 8 up, so 0 is never a valid handle.
// Example: slot 0 at generation 1 gives 0x101; SlotOf takes 0x01 - 1 = 0, and Live compares 0x101
// >> 8 = 1 with the slot's generation.
DeviceHandle Encode(int slot, std::uint32_t generation) {
    return static_cast<DeviceHandle>(slot + 1) | (static_cast<DeviceHandle>(generation) << 8);
}

// Copies the text without its terminating zero, starting at `at`; characters that would pass the
// array's end are dropped, and bytes after the text keep what they held.
template <std::size_t N>
void CopyText(std::array<std::uint8_t, N>& to, std::size_t at, const char* text) {
    for (std::size_t i = 0; text[i] != 0 && at + i < N; ++i) to[at + i] = static_cast<std::uint8_t>(text[i]);
}

}  // namespace

// Control requests show as request (value, index) in hex with [length] when there is a data stage,
// bulk transfers as +N written or -N read, and " fail" is appended to a failed transfer.
std::string SimTransfer::Text() const {
    char text[48];
    switch (kind) {
    case Kind::In: std::snprintf(text, sizeof text, "%02X (%04X, %04X) [%u]", request, value, index, length); break;
    case Kind::Out:  // a data stage shows its length, as an IN request's does
        if (length == 0) std::snprintf(text, sizeof text, "%02X (%04X, %04X)", request, value, index);
        else std::snprintf(text, sizeof text, "%02X (%04X, %04X) [%u]", request, value, index, length);
        break;
    case Kind::BulkWrite: std::snprintf(text, sizeof text, "+%u", bulkLength); break;
    case Kind::BulkRead: std::snprintf(text, sizeof text, "-%u", bulkLength); break;
    }
    return std::string(text) + (ok ? "" : " fail");
}

// Copies one unit at a time; a unit never written reads as 0xFF. Example: with units of U bytes,
// offset U - 2 and length 4 take 2 bytes from the end of unit 0 and 2 from the start of unit 1.
void SimProgrammer::SparseBytes::Read(std::uint64_t offset, std::uint8_t* out, std::uint64_t length) const {
    while (length > 0) {
        std::uint64_t piece = offset / kUnitBytes, at = offset % kUnitBytes;
        std::uint64_t n = std::min<std::uint64_t>(length, kUnitBytes - at);
        auto it = pieces_.find(piece);
        if (it == pieces_.end()) std::memset(out, 0xFF, n);
        else std::memcpy(out, it->second.data() + at, n);
        out += n;
        offset += n;
        length -= n;
    }
}

// A unit is created on first touch, filled with 0xFF, so the image holds only what was written.
// With clearBitsOnly each byte is ANDed in and can only turn 1 bits to 0: 0xF0 over 0x3C leaves
// 0x30; otherwise the bytes are copied.
void SimProgrammer::SparseBytes::Write(std::uint64_t offset, const std::uint8_t* data, std::uint64_t length,
                                       bool clearBitsOnly) {
    while (length > 0) {
        std::uint64_t piece = offset / kUnitBytes, at = offset % kUnitBytes;
        std::uint64_t n = std::min<std::uint64_t>(length, kUnitBytes - at);
        auto [it, fresh] = pieces_.try_emplace(piece);
        if (fresh) it->second.assign(kUnitBytes, 0xFF);
        std::uint8_t* to = it->second.data() + at;
        if (clearBitsOnly)
            for (std::uint64_t i = 0; i < n; ++i) to[i] &= data[i];
        else
            std::memcpy(to, data, n);
        data += n;
        offset += n;
        length -= n;
    }
}

// Starts as at power-up: flat memory zeroed, SRAM at 0xFF, and only slot 0 filled, with the
// programmer at generation 1, so its first handle is 0x101; the identity and version records get
// fixed texts.
SimProgrammer::SimProgrammer() : flat_(kFlatBytes, 0), sram_(kSramBytes, 0xFF) {
    slots_[0] = {SlotKind::Programmer, ProgrammerProductIdValue(), false, 1};
    identity_ = {0x00, 0x37, 0x05, 0x0A, 0x1B, 0x2C};
    CopyText(identity_, 6, "V1.0");
    CopyText(identity_, 10, "QX-37");
    CopyText(version_, 0, "QX37-SIM");
    CopyText(version_, 10, "1.00");
    CopyText(version_, 14, "OK");
    version_[16] = 2;  // two components
}

std::uint16_t SimProgrammer::ProgrammerProductIdValue() { return 0x0AE9; }

// ---- configuration ----

void SimProgrammer::SetSlot(int n, SlotKind kind, std::uint16_t productId) {
    std::lock_guard lock(mutex_);
    // at() throws std::out_of_range for a slot number outside the array.
    Slot& s = slots_.at(static_cast<std::size_t>(n));
    s.kind = kind;
    // A programmer slot always gets the programmer's own product id; the given one is kept only
    // for other kinds.
    s.productId = kind == SlotKind::Programmer ? ProgrammerProductIdValue() : productId;
    s.open = false;
    // Bumping the generation makes every handle opened on this slot before a stale one that Live
    // rejects, even after the slot is opened again.
    ++s.generation;
}

bool SimProgrammer::SlotOpen(int n) const {
    std::lock_guard lock(mutex_);
    return slots_.at(static_cast<std::size_t>(n)).open;
}

void SimProgrammer::SetSocketContacts(const std::array<std::uint8_t, 48>& contacts) {
    std::lock_guard lock(mutex_);
    contacts_ = contacts;
}
void SimProgrammer::SetSocketEmpty(bool empty) {
    std::lock_guard lock(mutex_);
    socketEmpty_ = empty;
}
void SimProgrammer::SetOpenPins(const std::vector<int>& pins) {
    std::lock_guard lock(mutex_);
    openPins_ = pins;
}
void SimProgrammer::SetSocketReversed(bool reversed) {
    std::lock_guard lock(mutex_);
    socketReversed_ = reversed;
}
void SimProgrammer::SetContactStatusBytes(std::uint8_t byte8, std::uint8_t byte9) {
    std::lock_guard lock(mutex_);
    contactByte8_ = byte8;
    contactByte9_ = byte9;
}
void SimProgrammer::ScriptSocket(std::vector<SocketState> states, bool repeat) {
    std::lock_guard lock(mutex_);
    socketScript_ = std::move(states);
    // The script restarts at its first state.
    scriptAt_ = 0;
    scriptRepeats_ = repeat;
}
void SimProgrammer::CycleSocket(std::chrono::milliseconds seated, std::chrono::milliseconds empty) {
    std::lock_guard lock(mutex_);
    cycleSeated_ = seated;
    cycleEmpty_ = empty;
    // The cycle is timed from this call.
    cycleStart_ = std::chrono::steady_clock::now();
}
std::uint64_t SimProgrammer::PinScans() const {
    std::lock_guard lock(mutex_);
    return pinScans_;
}
void SimProgrammer::SetIdentity(const std::array<std::uint8_t, 22>& identity) {
    std::lock_guard lock(mutex_);
    identity_ = identity;
}
void SimProgrammer::SetVersion(const std::array<std::uint8_t, 18>& version) {
    std::lock_guard lock(mutex_);
    version_ = version;
}
void SimProgrammer::SetSelfTestFailure(int record, const std::array<std::uint8_t, 6>& result) {
    std::lock_guard lock(mutex_);
    // A record number outside the arrays throws std::out_of_range.
    selfTestFailed_.at(static_cast<std::size_t>(record)) = true;
    selfTestFailures_.at(static_cast<std::size_t>(record)) = result;
}

std::vector<std::uint8_t> SimProgrammer::Memory(std::uint16_t address, std::uint16_t length) const {
    std::lock_guard lock(mutex_);
    // Clamped to flat memory, the sum taken in 32 bits: address 0x7FF0 with length 0x40 gives end
    // 0x8000 and 16 bytes; an address at or past the end gives an empty vector.
    std::uint32_t end = std::min<std::uint32_t>(kFlatBytes, std::uint32_t{address} + length);
    return {flat_.begin() + std::min<std::uint32_t>(address, end), flat_.begin() + end};
}

std::vector<std::uint8_t> SimProgrammer::Sram(std::uint32_t offset, std::uint32_t length) const {
    std::lock_guard lock(mutex_);
    // Clamped to the SRAM in the same way as Memory.
    std::uint32_t end = std::min<std::uint32_t>(kSramBytes, offset + length);
    return {sram_.begin() + std::min(offset, end), sram_.begin() + end};
}

SimProgrammer::FpgaState SimProgrammer::Fpga() const {
    std::lock_guard lock(mutex_);
    return fpga_;
}
bool SimProgrammer::DriverLoaded() const {
    std::lock_guard lock(mutex_);
    return driver_ != Driver::None;
}

// ---- faults ----

void SimProgrammer::Unplug() {
    std::lock_guard lock(mutex_);
    UnplugLocked();
}

// Only programmer slots vanish, and any announced bulk transfer is dropped; the memories keep
// their contents until Replug runs PowerUp.
void SimProgrammer::UnplugLocked() {
    unplugged_ = true;
    for (Slot& s : slots_) {
        if (s.kind != SlotKind::Programmer) continue;
        s.open = false;
        ++s.generation;  // handles of the vanished programmer stay stale after a replug
    }
    pending_ = {};
}

void SimProgrammer::Replug() {
    std::lock_guard lock(mutex_);
    unplugged_ = false;
    // Comes back as from power-off, while handles from before the unplug stay stale.
    PowerUp();
}

// Runs under Replug's lock; unlike ReqReset it also clears flat memory, SRAM and the window
// pointer.
void SimProgrammer::PowerUp() {
    std::fill(flat_.begin(), flat_.end(), 0);
    std::fill(sram_.begin(), sram_.end(), 0xFF);
    pointer_ = 0;
    status_ = {};
    fpga_ = FpgaState::None;
    fpgaStartFailed_ = false;
    driver_ = Driver::None;
    pending_ = {};
    ResetRoutineTracking();
}

void SimProgrammer::UnplugAtStep(int k) {
    std::lock_guard lock(mutex_);
    // Counted down by StepFault: k of 1 or less unplugs at the next transfer, k of 3 at the third
    // control or bulk transfer to a live programmer handle.
    unplugAtStep_ = k;
}
void SimProgrammer::UnplugAtRequest(std::uint8_t request, std::optional<std::uint16_t> value,
                                    std::optional<std::uint16_t> index) {
    std::lock_guard lock(mutex_);
    unplugAtRequest_ = RequestMatch{request, value, index};
}
void SimProgrammer::FailRequest(std::uint8_t request, bool sticky) {
    std::lock_guard lock(mutex_);
    // A sticky entry fails every request with this number; a non-sticky one fails only the next
    // and is then removed.
    failRequests_.emplace_back(request, sticky);
}
void SimProgrammer::ShortBulk(int nth) {
    std::lock_guard lock(mutex_);
    shortBulkAt_ = nth;
}
void SimProgrammer::OverrideStatus(std::uint16_t routine, const std::array<std::uint8_t, 16>& status, bool sticky,
                                   int afterRuns) {
    std::lock_guard lock(mutex_);
    // Replaces any earlier override for the same routine.
    statusOverrides_[routine] = {status, sticky, afterRuns};
}
void SimProgrammer::OverrideBlockResult(std::uint32_t block, std::uint8_t value) {
    std::lock_guard lock(mutex_);
    blockResults_[block] = value;
}
void SimProgrammer::FailPiece(std::uint32_t block, std::uint32_t piece) {
    std::lock_guard lock(mutex_);
    failedPieces_.emplace(block, piece);
}
void SimProgrammer::FlipBit(std::uint32_t block, std::uint32_t offset, std::uint8_t mask, bool sticky) {
    std::lock_guard lock(mutex_);
    flips_[block].push_back({offset, mask, sticky});
}
void SimProgrammer::OverrideIdCodes(std::uint8_t maker, std::uint8_t device) {
    std::lock_guard lock(mutex_);
    idOverride_ = std::pair{maker, device};
}
void SimProgrammer::FailFpgaStart(bool fail) {
    std::lock_guard lock(mutex_);
    failFpgaStart_ = fail;
}
void SimProgrammer::SetOverCurrent(bool on) {
    std::lock_guard lock(mutex_);
    overCurrent_ = on;
}
void SimProgrammer::SetRequestDelay(std::chrono::microseconds delay) {
    std::lock_guard lock(mutex_);
    delay_ = delay;
}
void SimProgrammer::ClearFaults() {
    // Clears injected faults only: slots, socket settings, self-test failures, transfer rate,
    // transcript and strict mode stay as they were set.
    std::lock_guard lock(mutex_);
    unplugAtStep_.reset();
    unplugAtRequest_.reset();
    failRequests_.clear();
    shortBulkAt_.reset();
    statusOverrides_.clear();
    blockResults_.clear();
    failedPieces_.clear();
    flips_.clear();
    idOverride_.reset();
    failFpgaStart_ = false;
    overCurrent_ = false;
    delay_ = {};
}

// ---- transcript and strict mode ----

std::vector<std::string> SimProgrammer::TranscriptText() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> lines;
    for (const SimTransfer& t : transcript_) lines.push_back(t.Text());
    return lines;
}
void SimProgrammer::ClearTranscript() {
    std::lock_guard lock(mutex_);
    transcript_.clear();
}
void SimProgrammer::SetRecording(bool on) {
    std::lock_guard lock(mutex_);
    recording_ = on;
}
void SimProgrammer::SetStrict(bool strict, std::function<void(const std::string&)> onViolation) {
    std::lock_guard lock(mutex_);
    strict_ = strict;
    onViolation_ = std::move(onViolation);
}
// Runs with the lock held, so onViolation_ runs under it too; outside strict mode a violation is
// neither kept nor reported.
void SimProgrammer::Violation(const std::string& what) {
    if (!strict_) return;
    violations_.push_back(what);
    if (onViolation_) onViolation_(what);
}
void SimProgrammer::Record(const SimTransfer& t) {
    if (recording_) transcript_.push_back(t);
}

// ---- device objects ----

int SimProgrammer::SlotOf(DeviceHandle h) const {
    // Only the low byte names the slot: handle 0, or a low byte past kDeviceObjectCount, gives -1.
    int slot = static_cast<int>(h & 0xFF) - 1;
    return slot >= 0 && slot < kDeviceObjectCount ? slot : -1;
}

bool SimProgrammer::Live(DeviceHandle h) const {
    int n = SlotOf(h);
    if (n < 0) return false;
    const Slot& s = slots_[static_cast<std::size_t>(n)];
    // The slot must still be open, the handle's generation current, and the kind one that can be
    // talked to; Empty and Busy slots never are.
    return s.open && s.generation == (h >> 8) && (s.kind == SlotKind::Programmer || s.kind == SlotKind::Foreign);
}

bool SimProgrammer::IsProgrammer(DeviceHandle h) const {
    // Indexes without a range check, so callers call it only after Live has accepted the handle.
    return slots_[static_cast<std::size_t>(SlotOf(h))].kind == SlotKind::Programmer;
}

DeviceHandle SimProgrammer::open(int n) {
    std::lock_guard lock(mutex_);
    if (n < 0 || n >= kDeviceObjectCount) return 0;
    Slot& s = slots_[static_cast<std::size_t>(n)];
    // A slot opens once at a time: a second open before close returns 0, which no handle encodes.
    if (s.kind == SlotKind::Empty || s.kind == SlotKind::Busy || s.open) return 0;
    // An unplugged programmer cannot be opened until Replug.
    if (s.kind == SlotKind::Programmer && unplugged_) return 0;
    s.open = true;
    return Encode(n, s.generation);
}

bool SimProgrammer::descriptor(DeviceHandle h, DeviceDescriptor& out) {
    std::lock_guard lock(mutex_);
    if (!Live(h)) return false;
    std::uint16_t product = slots_[static_cast<std::size_t>(SlotOf(h))].productId;
    // An 18-byte USB device descriptor with the vendor and product ids split into low and high
    // bytes; only the product id differs between slots.
    out = {18, 1, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 64,
           kVendorId & 0xFF, kVendorId >> 8, static_cast<std::uint8_t>(product & 0xFF),
           static_cast<std::uint8_t>(product >> 8), 0x00, 0x01, 1, 2, 3, 1};
    return true;
}

void SimProgrammer::close(DeviceHandle h) {
    std::lock_guard lock(mutex_);
    // Closing a stale or unknown handle does nothing.
    if (Live(h)) slots_[static_cast<std::size_t>(SlotOf(h))].open = false;
}

// Runs inside each control and bulk transfer that passed the handle checks; when the countdown set
// by UnplugAtStep reaches zero it unplugs and fails that very transfer.
bool SimProgrammer::StepFault() {
    if (unplugAtStep_ && --*unplugAtStep_ <= 0) {
        unplugAtStep_.reset();
        UnplugLocked();
        return true;
    }
    return false;
}

bool SimProgrammer::control(DeviceHandle h, std::uint8_t type, std::uint8_t request, std::uint16_t value,
                            std::uint16_t index, std::uint16_t length, void* buffer) {
    // The injected delay is read under the lock but slept without it, so other threads keep
    // working meanwhile.
    std::chrono::microseconds delay;
    {
        std::lock_guard lock(mutex_);
        delay = delay_;
    }
    if (delay.count() > 0) std::this_thread::sleep_for(delay);

    SimTransfer t{type == kRequestTypeIn ? SimTransfer::Kind::In : SimTransfer::Kind::Out, request, value, index,
                  length};
    std::chrono::steady_clock::time_point doneAt;
    bool ok = false;
    {
        std::lock_guard lock(mutex_);
        // A stale, closed or non-programmer handle fails before anything is counted, recorded or
        // paced.
        if (!Live(h) || !IsProgrammer(h)) return false;
        ok = ControlLocked(h, type, request, value, index, length, buffer, t);
        doneAt = PaceLocked(0);
    }
    // Pacing and the observer run after the lock is released, so the observer sees each transfer
    // only once its paced time has passed.
    Finish(doneAt, t);
    return ok;
}

bool SimProgrammer::ControlLocked(DeviceHandle, std::uint8_t type, std::uint8_t request, std::uint16_t value,
                                  std::uint16_t index, std::uint16_t length, void* buffer, SimTransfer& t) {
    auto fail = [&] {
        t.ok = false;
        Record(t);
        return false;
    };
    // Faults are tried in this order: step count, unplug at a matching request, forced failure;
    // the first that hits fails the request and records it as failed.
    if (StepFault()) return fail();
    // A value or index left empty in the match stands for any.
    if (unplugAtRequest_ && unplugAtRequest_->request == request &&
        (!unplugAtRequest_->value || *unplugAtRequest_->value == value) &&
        (!unplugAtRequest_->index || *unplugAtRequest_->index == index)) {
        unplugAtRequest_.reset();
        UnplugLocked();
        return fail();
    }
    auto failing = std::find_if(failRequests_.begin(), failRequests_.end(),
                                [&](const auto& f) { return f.first == request; });
    if (failing != failRequests_.end()) {
        if (!failing->second) failRequests_.erase(failing);
        return fail();
    }
    // A control request between an announcement and its bulk transfer drops the earlier
    // announcement, strict mode or not.
    if (pending_.active) {
        Violation("request " + t.Text() + " while a bulk transfer is pending");
        pending_ = {};
    }
    // The driver sends an OUT data stage from the buffer: announcing one without data is a fault.
    if (type == kRequestTypeOut && length > 0 && buffer == nullptr) {
        Violation(t.Text() + ": data stage announced without data");
        return fail();
    }
    // Shape checks only report violations; they never fail the request.
    CheckRequestShape(type, request, value, index, length);
    bool ok = type == kRequestTypeIn ? HandleIn(request, length, static_cast<std::uint8_t*>(buffer))
                                     : HandleOut(request, value, index, length);
    t.ok = ok;
    Record(t);
    return ok;
}

std::chrono::steady_clock::time_point SimProgrammer::PaceLocked(std::uint32_t bulkBytes) {
    const auto now = std::chrono::steady_clock::now();
    // With no rate set a transfer completes at once and adds nothing to the simulated time.
    if (bytesPerSecond_ <= 0) return now;
    // Example: 65536 bulk bytes at 1e6 bytes per second cost 65536 * 1e9 / 1e6 = 65,536,000 ns,
    // about 65.5 ms, before the latency is added.
    const auto bytes = std::chrono::nanoseconds(static_cast<std::int64_t>(bulkBytes * 1e9 / bytesPerSecond_));
    const std::chrono::nanoseconds cost = latency_ + bytes;
    simulatedTime_ += cost;
    // Each transfer takes its cost from its own start, so a sleep that wakes late is counted as exactly
    // that (OversleptTime) and never shortens the transfers after it.
    return now + cost;
}

void SimProgrammer::Finish(std::chrono::steady_clock::time_point doneAt, const SimTransfer& t) {
    std::chrono::nanoseconds late{0};
    if (doneAt > std::chrono::steady_clock::now()) {
        std::this_thread::sleep_until(doneAt);
        // How far the sleep overshot its deadline, summed into OversleptTime.
        late = std::chrono::steady_clock::now() - doneAt;
    }
    std::function<void(const SimTransfer&)> observer;
    {
        std::lock_guard lock(mutex_);
        overslept_ += late;
        // The observer is copied under the lock and called after it, so it runs with the lock
        // released.
        observer = observer_;
    }
    if (observer) observer(t);
}

void SimProgrammer::SetTransferRate(double bytesPerSecond, std::chrono::microseconds latency) {
    std::lock_guard lock(mutex_);
    bytesPerSecond_ = bytesPerSecond;
    latency_ = latency;
    // Both time counters restart with each new rate.
    simulatedTime_ = {};
    overslept_ = {};
}

std::chrono::nanoseconds SimProgrammer::SimulatedTransferTime() const {
    std::lock_guard lock(mutex_);
    return simulatedTime_;
}

std::chrono::nanoseconds SimProgrammer::OversleptTime() const {
    std::lock_guard lock(mutex_);
    return overslept_;
}

void SimProgrammer::SetTransferObserver(std::function<void(const SimTransfer&)> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

void SimProgrammer::CheckRequestShape(std::uint8_t type, std::uint8_t request, std::uint16_t value,
                                      std::uint16_t index, std::uint16_t length) {
    auto bad = [&](const char* why) {
        char text[96];
        std::snprintf(text, sizeof text, "%02X (%04X, %04X): %s", request, value, index, why);
        Violation(text);
    };
    const bool in = type == kRequestTypeIn;
    // IN requests are exactly these four; any other known request must be OUT, and a direction
    // that does not match counts as outside the set.
    const bool inRequest = request == ReqIdentity || request == ReqStatus || request == ReqReadControl ||
                           request == ReqVersion;
    // Known requests are the range from ReqIdentity to ReqVersion plus ReqReset.
    const bool known = (request >= ReqIdentity && request <= ReqVersion) || request == ReqReset;
    if (!known || in != inRequest) {
        if (in && request == ReqReadWindow) return;  // the developer panel's raw read
        bad("request outside the set the operations use");
        return;
    }
    switch (request) {
    case ReqSelectPage:
        if (index >= kSramPages) bad("no such data page");
        break;
    case ReqWriteMemory:
        // Each memory write the operations make pairs a fixed address with its block size; any
        // other pair is reported.
        if (!((value == ParamAddress && index == kParamBlockSize) || (value == DriverAddress && index == 12288) ||
              (value == SpareWindow && index == kSpareWindowSize) ||
              (value == SecurityAddress && index == kSecurityBlockSize)))
            bad("write to an address the operations never write");
        break;
    case ReqRunRoutine:
        if (value != DriverAddress && !(value == DataWindow && index == PinScanRoutine)) bad("routine address");
        break;
    case ReqStartFpga:
        if (value != FpgaStartAddress || (index != kFpgaPage && index != kPinScanFpgaIndex)) bad("FPGA start");
        break;
    case ReqReadWindow:
    case ReqWriteWindow:
        // Window transfer lengths run from 1 to 32768 bytes.
        if (index == 0 || index > 32768) bad("window transfer length");
        break;
    default: break;
    }
    if ((request == ReqStatus && length != ProgrammerStatus::kSize) ||
        (request == ReqIdentity && length != IdentityRecord::kSize))
        bad("record length");
}

bool SimProgrammer::HandleIn(std::uint8_t request, std::uint16_t length, std::uint8_t* buffer) {
    if (length > 0 && buffer == nullptr) return false;
    // Copies no more than the request's length or the record's size; a longer buffer keeps its
    // bytes past the record.
    auto give = [&](const std::uint8_t* from, std::size_t size) {
        std::memcpy(buffer, from, std::min<std::size_t>(length, size));
        return true;
    };
    switch (request) {
    case ReqIdentity: return give(identity_.data(), identity_.size());
    case ReqStatus: return give(status_.data(), status_.size());
    case ReqVersion: return give(version_.data(), version_.size());
    // Gives 512 bytes of flat memory from ControlAddress, or fewer when the request asks for
    // fewer.
    case ReqReadControl: return give(flat_.data() + ControlAddress, 512);
    case ReqReadWindow:  // the developer panel's raw read: the data window from its pointer
        // Reads from pointer_ to the SRAM's end, capped at length; unlike a bulk window read, this
        // leaves the pointer where it was.
        return give(sram_.data() + pointer_, kSramBytes - pointer_);
    default: return false;
    }
}

bool SimProgrammer::HandleOut(std::uint8_t request, std::uint16_t value, std::uint16_t index, std::uint16_t length) {
    switch (request) {
    case ReqSelectPage:
        if (index >= kSramPages) return false;
        // The pointer moves to the page's first byte, and the flag tells WindowRead that a page
        // was chosen since the last routine.
        pointer_ = std::uint32_t{index} * kSramPage;
        pageSelectedSinceRoutine_ = true;
        return true;
    case ReqWriteWord:
        // A word needs both bytes in range: value 0x7FFE stores at 0x7FFE and 0x7FFF, while 0x7FFF
        // is refused because 0x7FFF + 1 reaches 0x8000.
        if (std::uint32_t{value} + 1 >= kFlatBytes) return false;
        // Low byte first: index 0x1234 puts 0x34 at value and 0x12 after it.
        flat_[value] = static_cast<std::uint8_t>(index);
        flat_[value + 1u] = static_cast<std::uint8_t>(index >> 8);
        return true;
    case ReqReadMemory:
    case ReqWriteMemory:
        // The range is checked here, once, against the announced length; the bulk transfer that
        // follows must move exactly that many bytes.
        if (std::uint32_t{value} + index > kFlatBytes) return false;
        return Announce(request == ReqReadMemory, request, value, index);
    case ReqReadWindow:
    case ReqWriteWindow:
        // A transfer at DataWindow goes through the SRAM pointer, so only other addresses are
        // checked against flat memory.
        if (value != DataWindow && std::uint32_t{value} + index > kFlatBytes) return false;
        return Announce(request == ReqReadWindow, request, value, index);
    case ReqCopyToSram:
        // The copy's size is the request's length field, from flat address value to SRAM offset
        // index; both ends must fit.
        if (std::uint32_t{value} + length > kFlatBytes || std::uint32_t{index} + length > kSramBytes) return false;
        std::memcpy(sram_.data() + index, flat_.data() + value, length);
        return true;
    case ReqRunRoutine: RunRoutine(value, index); return true;
    case ReqStartFpga: StartFpga(index); return true;
    case ReqReset:
        // Clears status, FPGA and driver state but, unlike PowerUp, keeps the memories and the
        // window pointer.
        status_ = {};
        fpga_ = FpgaState::None;
        fpgaStartFailed_ = false;
        driver_ = Driver::None;
        return true;
    default: return false;
    }
}

bool SimProgrammer::Announce(bool read, std::uint8_t request, std::uint16_t address, std::uint32_t length) {
    // A zero length leaves nothing pending, so no bulk transfer follows; the announcing thread is
    // kept so a bulk call from another thread can be reported.
    if (length == 0) return true;
    pending_ = {true, read, request, address, length, std::this_thread::get_id()};
    return true;
}

bool SimProgrammer::bulkRead(DeviceHandle h, void* buffer, std::uint32_t length, std::uint32_t& done) {
    return Bulk(h, true, static_cast<std::uint8_t*>(buffer), length, done);
}

bool SimProgrammer::bulkWrite(DeviceHandle h, const void* buffer, std::uint32_t length, std::uint32_t& done) {
    // The write path never writes through the pointer.
    return Bulk(h, false, const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(buffer)), length, done);
}

bool SimProgrammer::Bulk(DeviceHandle h, bool read, std::uint8_t* data, std::uint32_t length, std::uint32_t& done) {
    SimTransfer t{read ? SimTransfer::Kind::BulkRead : SimTransfer::Kind::BulkWrite};
    t.bulkLength = length;
    std::chrono::steady_clock::time_point doneAt;
    bool ok = false;
    {
        std::lock_guard lock(mutex_);
        // done starts at 0, so a rejected handle reports no bytes moved.
        done = 0;
        if (!Live(h) || !IsProgrammer(h)) return false;
        ok = BulkLocked(h, read, data, length, done, t);
        // Pacing charges only the bytes that actually moved.
        doneAt = PaceLocked(done);
    }
    Finish(doneAt, t);
    return ok;
}

bool SimProgrammer::BulkLocked(DeviceHandle, bool read, std::uint8_t* data, std::uint32_t length,
                               std::uint32_t& done, SimTransfer& t) {
    auto fail = [&] {
        t.ok = false;
        Record(t);
        return false;
    };
    if (StepFault()) return fail();
    if (!pending_.active) {
        Violation("bulk transfer " + t.Text() + " without its announcing request");
        return fail();
    }
    Pending p = pending_;
    // The announcement is consumed before it is compared, so a mismatched transfer also drops it
    // and needs a new announcing request.
    pending_ = {};
    if (p.read != read || p.length != length) {
        Violation("bulk transfer " + t.Text() + " with another length or direction than announced");
        return fail();
    }
    // A different thread is only reported; the transfer still goes ahead.
    if (p.thread != std::this_thread::get_id()) Violation("two threads inside one transaction");
    if (shortBulkAt_ && --*shortBulkAt_ <= 0) {
        shortBulkAt_.reset();
        // length is at least 1 here, as Announce never leaves a zero length pending and the
        // lengths matched. A short read fills its bytes with 0xFF and a short write moves nothing
        // into memory; the call still returns true, recorded as failed.
        done = length - 1;  // the bytes that moved stay, the transfer counts as short
        if (read) std::memset(data, 0xFF, done);
        t.ok = false;
        Record(t);
        return true;
    }
    MoveBulk(p, data, length);
    done = length;
    Record(t);
    return true;
}

void SimProgrammer::MoveBulk(const Pending& p, std::uint8_t* data, std::uint32_t length) {
    // Window requests at DataWindow go to SRAM through pointer_; everything else moves flat memory
    // at the announced address, its range already checked by HandleOut.
    if (p.address == DataWindow && (p.request == ReqReadWindow || p.request == ReqWriteWindow)) {
        if (p.read) WindowRead(data, length);
        else WindowWrite(data, length);
        return;
    }
    std::uint8_t* memory = flat_.data() + p.address;
    if (p.read) {
        std::memcpy(data, memory, length);
        return;
    }
    std::memcpy(memory, data, length);
    // A write that covers the block status byte leaves it 0 after the copy.
    if (p.address <= BlockStatusAddress && BlockStatusAddress < p.address + length) flat_[BlockStatusAddress] = 0;
    // Only a write starting exactly at DriverAddress counts as loading the driver.
    if (p.address == DriverAddress) DriverWritten();
    // Window writes at addresses from SpareWindow up to just below DataWindow mark the spare area
    // written.
    if (p.request == ReqWriteWindow && p.address >= SpareWindow && p.address < DataWindow) spareWritten_ = true;
}

void SimProgrammer::WindowWrite(const std::uint8_t* data, std::uint32_t length) {
    // Clamped to the SRAM left after pointer_; bytes past its end are dropped.
    std::uint32_t n = std::min(length, kSramBytes - pointer_);
    const std::uint32_t page = pointer_ / kSramPage;
    // Only writes starting in the data pages are tracked; pages from kDataPages up go to SRAM
    // alone.
    if (page < kDataPages) {
        if (length == 2 * kSramPage) {
            // A half of a 64 KB unit: it also lands in the download image the programmer-side routines use.
            unitWrites_ = true;
            download_.Write(UnitBase(false) + pointer_, data, n, false);
        } else {
            // Marks every page the write touches: starting at page 3 and running one and a half
            // pages sets bits 3 and 4.
            for (std::uint32_t m = page; m * kSramPage < pointer_ + n; ++m) pagesWritten_ |= 1u << m;
        }
    }
    std::memcpy(sram_.data() + pointer_, data, n);
    // The pointer advances, so consecutive writes fill SRAM in order.
    pointer_ += n;
}

void SimProgrammer::WindowRead(std::uint8_t* data, std::uint32_t length) {
    // A pending unit read is served only by a two-page read with no page selected since the
    // routine ran; any other read, or a page select first, reads SRAM as it stands.
    if (unitReadPending_ && !pageSelectedSinceRoutine_ && length == 2 * kSramPage) {
        unitReadPending_ = false;
        UnitRead(false);  // the 64 KB engine's read of a NAND chip: the unit, not the block piece
    }
    std::uint32_t n = std::min(length, kSramBytes - pointer_);
    std::memcpy(data, sram_.data() + pointer_, n);
    // The part past the SRAM's end is filled with 0xFF, so the caller always gets length bytes.
    std::memset(data + n, 0xFF, length - n);
    pointer_ += n;
}
