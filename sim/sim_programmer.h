#pragma once
// The simulated QX-37: a device-object backend with fifteen slots, the programmer's memory and data
// window, its routines over a NAND or linear chip in the socket, fault injection, a transcript of every
// transfer and a strict mode that reports traffic the real firmware would not accept.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "link/device_backend.h"

enum class SlotKind { Empty, Programmer, Foreign, Busy };

// What one pin scan finds when the socket is scripted: no chip, the chip as it should sit, the chip with
// one of its pins open, or the chip turned round.
enum class SocketState { Empty, Seated, BadPins, Reversed };

struct SimNandChip {
    std::uint8_t makerCode = 0xAD;
    std::uint8_t deviceCode = 0xF1;
    std::uint32_t pageBytes = 2048;  // data bytes of one page, bus width included
    std::uint32_t pagesPerBlock = 64;
    std::uint32_t blockCount = 1024;
    std::uint32_t busBytes = 1;
    std::set<std::uint32_t> factoryBad;  // marked 0x00 in the spare of pages 0 and 1, never erased
    std::set<std::uint32_t> failProgram, failErase, failRead;

    std::uint64_t BlockBytes() const { return std::uint64_t{pageBytes} * pagesPerBlock; }
    std::uint32_t PageSpareBytes() const { return pageBytes / 512 * 16; }
    std::uint32_t BlockSpareBytes() const { return PageSpareBytes() * pagesPerBlock; }
    std::uint64_t DataBytes() const { return BlockBytes() * blockCount; }
};

struct SimLinearChip {
    std::uint8_t makerCode = 0x01;
    std::uint8_t deviceCode = 0xA4;
    std::uint64_t mainBytes = 512 * 1024;
    std::uint64_t extraBytes = 0;
    std::uint32_t busBytes = 1;
    bool isProtected = false;
};

// What the host application knows about the chip it loaded; lets the socket follow the chip file.
struct SimChipHint {
    std::uint8_t makerCode = 0;
    std::uint8_t deviceCode = 0;
    std::uint32_t busBytes = 1;
    std::uint32_t blockCount = 0;  // 0: take the parameter block's
    std::uint64_t mainBytes = 0;   // linear chips; 0: from the parameter block's max address
    std::optional<std::array<std::uint8_t, 48>> pins;  // the contacts the chip should make
};

// One transfer as the programmer saw it. Text(): "43 (0000, 000E)", "42 (0000, 0000) [16]" (a data stage
// in either direction shows its length),
// "+32768" for a bulk write, "-16384" for a bulk read.
struct SimTransfer {
    enum class Kind { In, Out, BulkWrite, BulkRead };
    Kind kind = Kind::Out;
    std::uint8_t request = 0;
    std::uint16_t value = 0, index = 0, length = 0;
    std::uint32_t bulkLength = 0;
    bool ok = true;
    std::string Text() const;
};

class SimProgrammer : public DeviceBackend {
public:
    static constexpr std::uint32_t kSramPage = 16384;
    static constexpr int kSramPages = 16;
    static constexpr std::uint32_t kPieceBytes = 131072;
    static constexpr std::uint32_t kUnitBytes = 65536;

    // Slot 0 holds a QX-37, the others are empty; no chip is configured, so the socket follows the host.
    SimProgrammer();

    // ---- slots ----
    void SetSlot(int n, SlotKind kind, std::uint16_t productId = 0x0AE9);
    bool SlotOpen(int n) const;

    // ---- the chip in the socket ----
    void SetNandChip(const SimNandChip& chip);      // fixes the chip; contents start erased
    void SetLinearChip(const SimLinearChip& chip);  // fixes the chip; contents start 0xFF
    void SetChipSource(std::function<std::optional<SimChipHint>()> source);  // consulted at each set-up
    std::optional<SimNandChip> NandChip() const;
    std::optional<SimLinearChip> LinearChip() const;
    void SetSocketContacts(const std::array<std::uint8_t, 48>& contacts);
    void SetSocketEmpty(bool empty);
    void SetOpenPins(const std::vector<int>& pins);  // socket pins 1..48 that make no contact
    void SetSocketReversed(bool reversed);           // the chip sits turned round: pin p reads as 49 - p
    void SetContactStatusBytes(std::uint8_t byte8, std::uint8_t byte9);
    // Each pin scan takes the next state of the script; once it runs out the last state stays, or with
    // `repeat` the script starts over. An empty script ends the scripting. Pin scans only: the routines
    // still see the chip.
    void ScriptSocket(std::vector<SocketState> states, bool repeat = false);
    // An operator who swaps chips by the clock: the chip is in for `seated`, then out for `empty`, over
    // and over. Out, the socket is empty for every request, as SetSocketEmpty's. Zero durations end it.
    void CycleSocket(std::chrono::milliseconds seated, std::chrono::milliseconds empty);
    std::uint64_t PinScans() const;  // pin scans answered so far

    // Contents, for tests: main data (NAND without spare), a NAND block's data + spare, preloading.
    std::vector<std::uint8_t> ReadChip(std::uint64_t offset, std::uint32_t length) const;
    std::vector<std::uint8_t> ReadExtra(std::uint64_t offset, std::uint32_t length) const;
    std::vector<std::uint8_t> NandBlock(std::uint32_t block) const;  // data then spare; 0xFF when erased
    bool NandBlockErased(std::uint32_t block) const;
    void WriteNandBlock(std::uint32_t block, const std::vector<std::uint8_t>& dataAndSpare);
    void WriteChip(std::uint64_t offset, const std::vector<std::uint8_t>& data);
    std::vector<std::uint8_t> Memory(std::uint16_t address, std::uint16_t length) const;  // below 0x8000
    std::vector<std::uint8_t> Sram(std::uint32_t offset, std::uint32_t length) const;
    enum class FpgaState { None, Main, PinScan };
    FpgaState Fpga() const;
    bool DriverLoaded() const;
    bool Protected() const;

    // ---- identity and self test ----
    void SetIdentity(const std::array<std::uint8_t, 22>& identity);
    void SetVersion(const std::array<std::uint8_t, 18>& version);  // bytes 16-17: the component count
    void SetSelfTestFailure(int record, const std::array<std::uint8_t, 6>& result);  // record 1..17

    // ---- faults ----
    void Unplug();
    void Replug();  // a fresh power-up: memory, FPGA and driver are gone, the chip keeps its contents
    void UnplugAtStep(int k);  // the k-th request or bulk transfer from now finds the programmer gone
    void UnplugAtRequest(std::uint8_t request, std::optional<std::uint16_t> value = {},
                         std::optional<std::uint16_t> index = {});
    void FailRequest(std::uint8_t request, bool sticky = false);  // the next matching request fails
    void ShortBulk(int nth = 1);  // the nth bulk transfer from now moves one byte less and fails
    // The status record a routine answers with. The first `afterRuns` runs of the routine from now
    // answer as usual, so a fault can hit the second unit, half or piece of an operation.
    void OverrideStatus(std::uint16_t routine, const std::array<std::uint8_t, 16>& status, bool sticky = true,
                        int afterRuns = 0);
    void OverrideBlockResult(std::uint32_t block, std::uint8_t value);
    // One 128 KB piece of a block fails to program and to read (its result byte is non-zero); the
    // block's other pieces work.
    void FailPiece(std::uint32_t block, std::uint32_t piece);
    void FlipBit(std::uint32_t block, std::uint32_t offset, std::uint8_t mask, bool sticky);
    void OverrideIdCodes(std::uint8_t maker, std::uint8_t device);
    void FailFpgaStart(bool fail);  // as a bad FPGA image: the start leaves SystemCode 0x80
    void SetOverCurrent(bool on);   // every routine answers SystemCode 8
    void SetRequestDelay(std::chrono::microseconds delay);
    // A programmer on a real bus: every request and bulk transfer costs `latency`, a bulk transfer its
    // bytes at `bytesPerSecond` as well. 0 bytes per second ends it.
    void SetTransferRate(double bytesPerSecond, std::chrono::microseconds latency);
    std::chrono::nanoseconds SimulatedTransferTime() const;  // the time the transfers so far were given
    // How much later than their deadlines the paced transfers' sleeps woke, in all: time the machine's
    // scheduler added, which a measurement of the host's own cost leaves out.
    std::chrono::nanoseconds OversleptTime() const;
    void ClearFaults();

    // ---- transcript and strict mode ----
    const std::vector<SimTransfer>& Transcript() const { return transcript_; }
    std::vector<std::string> TranscriptText() const;
    void ClearTranscript();
    void SetRecording(bool on);  // off for long benchmarks
    void SetStrict(bool strict, std::function<void(const std::string&)> onViolation = {});
    // Told of every transfer once it is done, on the thread that made it, outside the programmer's lock.
    void SetTransferObserver(std::function<void(const SimTransfer&)> observer);
    const std::vector<std::string>& Violations() const { return violations_; }

    // ---- device-object interface ----
    DeviceHandle open(int n) override;
    bool descriptor(DeviceHandle h, DeviceDescriptor& out) override;
    bool control(DeviceHandle h, std::uint8_t type, std::uint8_t request, std::uint16_t value,
                 std::uint16_t index, std::uint16_t length, void* buffer) override;
    bool bulkRead(DeviceHandle h, void* buffer, std::uint32_t length, std::uint32_t& done) override;
    bool bulkWrite(DeviceHandle h, const void* buffer, std::uint32_t length, std::uint32_t& done) override;
    void close(DeviceHandle h) override;

private:
    // 64 KB pieces allocated on first write; a missing piece reads 0xFF.
    class SparseBytes {
    public:
        void Read(std::uint64_t offset, std::uint8_t* out, std::uint64_t length) const;
        void Write(std::uint64_t offset, const std::uint8_t* data, std::uint64_t length, bool clearBitsOnly);
        void Clear() { pieces_.clear(); }
    private:
        std::unordered_map<std::uint64_t, std::vector<std::uint8_t>> pieces_;
    };
    struct Slot {
        SlotKind kind = SlotKind::Empty;
        std::uint16_t productId = 0;
        bool open = false;
        std::uint32_t generation = 1;
    };
    enum class Driver { None, Nand, Linear, SelfTest, Unknown };
    struct Pending {
        bool active = false;
        bool read = false;
        std::uint8_t request = 0;
        std::uint16_t address = 0;
        std::uint32_t length = 0;
        std::thread::id thread;
    };
    struct Flip {
        std::uint32_t offset;
        std::uint8_t mask;
        bool sticky;
        bool used = false;
    };
    struct RequestMatch {
        std::uint8_t request;
        std::optional<std::uint16_t> value, index;
    };

    static std::uint16_t ProgrammerProductIdValue();
    int SlotOf(DeviceHandle h) const;
    bool Live(DeviceHandle h) const;
    bool IsProgrammer(DeviceHandle h) const;
    bool StepFault();
    void UnplugLocked();
    void Violation(const std::string& what);
    void Record(const SimTransfer& t);
    void PowerUp();
    void ResetRoutineTracking();
    void CheckRequestShape(std::uint8_t type, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                           std::uint16_t length);
    bool HandleOut(std::uint8_t request, std::uint16_t value, std::uint16_t index, std::uint16_t length);
    bool HandleIn(std::uint8_t request, std::uint16_t length, std::uint8_t* buffer);
    bool Announce(bool read, std::uint8_t request, std::uint16_t address, std::uint32_t length);
    bool Bulk(DeviceHandle h, bool read, std::uint8_t* data, std::uint32_t length, std::uint32_t& done);
    bool ControlLocked(DeviceHandle h, std::uint8_t type, std::uint8_t request, std::uint16_t value,
                       std::uint16_t index, std::uint16_t length, void* buffer, SimTransfer& t);
    bool BulkLocked(DeviceHandle h, bool read, std::uint8_t* data, std::uint32_t length, std::uint32_t& done,
                    SimTransfer& t);
    // The pace of a transfer: when it is done by the bus clock (now when no rate is set).
    std::chrono::steady_clock::time_point PaceLocked(std::uint32_t bulkBytes);
    void Finish(std::chrono::steady_clock::time_point doneAt, const SimTransfer& t);
    std::optional<SocketState> NextSocketState();  // none: the socket as configured
    bool ChipOut() const;  // no chip in the socket now: emptied, or the swap by the clock in its out phase
    void MoveBulk(const Pending& p, std::uint8_t* data, std::uint32_t length);
    void WindowWrite(const std::uint8_t* data, std::uint32_t length);
    void WindowRead(std::uint8_t* data, std::uint32_t length);
    void DriverWritten();
    void StartFpga(std::uint16_t index);
    void RunRoutine(std::uint16_t address, std::uint16_t routine);
    void FollowHost();

    // Routines.
    struct PieceAt {
        std::uint32_t block = 0, pieces = 1, piece = 0, bytes = 0, spareBytes = 0;
    };
    PieceAt Piece() const;
    void ForgetContents();
    std::uint16_t Param(std::size_t offset) const;
    std::uint32_t BlockAddress() const;
    std::uint64_t UnitBase(bool extra) const;
    std::uint32_t BusBytes() const;
    bool MarkedBad(std::uint32_t block) const;
    std::vector<std::uint8_t>& BlockStore(std::uint32_t block);
    std::vector<std::uint8_t> NandBlockLocked(std::uint32_t block) const;
    void NandRead();
    void NandProgram();
    void NandErase();
    void NandScan();
    void UnitRead(bool extra);
    void UnitProgram(bool extra);
    void ReadMain(std::uint64_t offset, std::uint8_t* out, std::uint64_t length) const;
    void ProgramMain(std::uint64_t offset, const std::uint8_t* data, std::uint64_t length);
    std::uint64_t ChipBytes() const;
    void DownloadVerify();
    void DownloadChecksum();
    void SelfTestReport();
    void PinScan();
    void ReadId();
    void SetStatus(std::uint8_t statusCode, std::uint8_t systemCode);

    mutable std::mutex mutex_;
    std::array<Slot, kDeviceObjectCount> slots_{};
    bool unplugged_ = false;

    // Programmer state.
    std::vector<std::uint8_t> flat_;
    std::vector<std::uint8_t> sram_;
    std::uint32_t pointer_ = 0;
    std::array<std::uint8_t, 16> status_{};
    FpgaState fpga_ = FpgaState::None;
    bool fpgaStartFailed_ = false;
    Driver driver_ = Driver::None;
    Pending pending_;
    std::uint32_t pagesWritten_ = 0;  // bit m: 16 KB page m written since the last routine
    bool spareWritten_ = false;
    bool unitWrites_ = false;
    bool unitReadPending_ = false;
    bool pageSelectedSinceRoutine_ = false;
    std::array<std::uint8_t, 22> identity_{};
    std::array<std::uint8_t, 18> version_{};
    std::array<std::array<std::uint8_t, 6>, 18> selfTestFailures_{};
    std::array<bool, 18> selfTestFailed_{};

    // The chip.
    bool explicitChip_ = false;
    std::optional<SimNandChip> nand_;
    std::optional<SimLinearChip> linear_;
    std::unordered_map<std::uint32_t, std::vector<std::uint8_t>> nandBlocks_;
    SparseBytes linearMain_, linearExtra_, download_;
    std::function<std::optional<SimChipHint>()> chipSource_;
    std::optional<SimChipHint> hint_;
    std::optional<std::array<std::uint8_t, 48>> contacts_;
    bool socketEmpty_ = false;
    bool socketReversed_ = false;
    std::vector<int> openPins_;
    std::uint8_t contactByte8_ = 0, contactByte9_ = 0;

    // Faults.
    std::optional<int> unplugAtStep_;
    std::optional<RequestMatch> unplugAtRequest_;
    std::vector<std::pair<std::uint8_t, bool>> failRequests_;
    std::optional<int> shortBulkAt_;
    struct StatusOverride {
        std::array<std::uint8_t, 16> status;
        bool sticky;
        int runsLeft;  // runs still answered as usual
    };
    std::unordered_map<std::uint16_t, StatusOverride> statusOverrides_;
    std::unordered_map<std::uint32_t, std::uint8_t> blockResults_;
    std::set<std::pair<std::uint32_t, std::uint32_t>> failedPieces_;  // (block, piece)
    std::unordered_map<std::uint32_t, std::vector<Flip>> flips_;
    std::optional<std::pair<std::uint8_t, std::uint8_t>> idOverride_;
    bool failFpgaStart_ = false;
    bool overCurrent_ = false;
    std::chrono::microseconds delay_{0};
    double bytesPerSecond_ = 0;
    std::chrono::microseconds latency_{0};
    std::chrono::nanoseconds simulatedTime_{0};
    std::chrono::nanoseconds overslept_{0};

    // The scripted socket.
    std::vector<SocketState> socketScript_;
    std::size_t scriptAt_ = 0;
    bool scriptRepeats_ = false;
    std::chrono::milliseconds cycleSeated_{0}, cycleEmpty_{0};
    std::chrono::steady_clock::time_point cycleStart_{};
    std::uint64_t pinScans_ = 0;

    // Transcript and strict mode.
    bool recording_ = true;
    std::vector<SimTransfer> transcript_;
    bool strict_ = false;
    std::function<void(const std::string&)> onViolation_;
    std::function<void(const SimTransfer&)> observer_;
    std::vector<std::string> violations_;
    int callsInside_ = 0;
};
