// The simulated programmer's firmware side: the routines, the chip in the socket and how the socket
// follows the chip the host prepares the programmer for.
#include <algorithm>
#include <cstring>

#include "link/programmer_requests.h"
#include "sim/sim_programmer.h"

namespace {

// Parameter-block offsets the routines read (the firmware's view of the block).
constexpr std::size_t kUnitOffset = 0x10, kUnitIndex = 0x12, kMaxAddressMid = 0x16, kMaxAddressLow = 0x18;
// Each offset is a byte position inside the parameter block at ParamAddress in flat_. Param reads
// every field as a little-endian 16-bit word, and 32-bit quantities are split into a high and a
// low word that BlockAddress and FollowHost join again.
constexpr std::size_t kExtAddressHi = 0x1A, kExtAddressLow = 0x1C, kPageSize = 0x62;
constexpr std::size_t kBlockAddressHi = 0x82, kBlockAddressLow = 0x84, kBlockCount = 0xA0, kPageOfBlock = 0xA2;
constexpr std::size_t kBlockTestPos = 0xBA, kBlockTestFlag = 0xBC, kBlockTestValue = 0xBE;

// UnitBase adds the extra 64 KB only when UnitOffset equals this value exactly; any other
// UnitOffset counts as the first half.
constexpr std::uint16_t kSecondHalf = 0x8000;  // UnitOffset of the second 64 KB of a 16-bit unit
// SetNandChip writes this into the spare of pages 0 and 1 of each factory-bad block, and NandScan
// reports it for blocks past the chip's end.
constexpr std::uint8_t kFactoryBadMark = 0x00;
// SelfTestReport zeroes this much SRAM before filling it: the header at 0 and 17 records of 16
// bytes at 16..287 all fit inside.
constexpr std::uint32_t kSelfTestReportBytes = 512;
// The FPGA image tag is looked for at this offset inside the 16 KB SRAM page that the start
// request's index names.
constexpr std::uint32_t kFpgaRegionOffset = 0x2000;

// Status codes the simulated firmware answers with.
constexpr std::uint8_t kEraseFail = 4, kVerifyFail = 32;
// These values go into status byte 1 through SetStatus(0, code), while kEraseFail and kVerifyFail
// go into byte 0, so the shared value 4 is told apart by its byte.
constexpr std::uint8_t kRunFail = 1, kProtectedRead = 4, kOverCurrent = 8, kFpgaFail = 0x80;

constexpr const char* kSelfTestHeader = "Selftest Ver 1.0";
// The name list runs from record 1 to record 17, matching the indices of selfTestFailed_ and
// selfTestFailures_; index 0 of those arrays is never read here.
constexpr const char* kSelfTestNames[] = {"Pull-High", "Pull-Down", "Logic IN", "Logic OUT", "GND ON",   "GND OFF",
                                          "GND PIN",   "Vpp ON",    "Vpp OFF",  "Vpp PIN",   "Vhh ON",   "Vhh OFF",
                                          "Vhh PIN",   "Vcc ON",    "Vcc OFF",  "Vcc PIN",   "Vcc C"};

// Only strlen(tag) bytes are compared and the terminating zero is not, so a region passes when it
// merely starts with the tag; the caller must have that many bytes readable at region.
bool Tagged(const std::uint8_t* region, const char* tag) {
    return std::memcmp(region, tag, std::strlen(tag)) == 0;
}

}  // namespace

// ---- the chip ----

void SimProgrammer::SetNandChip(const SimNandChip& chip) {
    std::lock_guard lock(mutex_);
    // With explicitChip_ set, FollowHost still refreshes hint_ but no longer reshapes the chip or
    // resets its contents.
    explicitChip_ = true;
    linear_.reset();
    nand_ = chip;
    ForgetContents();
    // Each factory-bad block gets a real store, so NandBlockErased is false for it from the start.
    // Spares follow the whole data area, page after page: with the defaults, 2048 / 512 * 16 = 64
    // spare bytes a page, so 128 bytes from offset 131072 become 0x00.
    for (std::uint32_t b : chip.factoryBad) {
        std::vector<std::uint8_t>& store = BlockStore(b);
        std::fill_n(store.begin() + static_cast<std::ptrdiff_t>(chip.BlockBytes()), 2 * chip.PageSpareBytes(),
                    kFactoryBadMark);
    }
}

void SimProgrammer::SetLinearChip(const SimLinearChip& chip) {
    std::lock_guard lock(mutex_);
    explicitChip_ = true;
    nand_.reset();
    linear_ = chip;
    ForgetContents();
}

// Every store that is cleared here reads back as 0xFF afterwards, the download buffer included. It
// is called with mutex_ already held.
void SimProgrammer::ForgetContents() {
    nandBlocks_.clear();
    linearMain_.Clear();
    linearExtra_.Clear();
    download_.Clear();
}

void SimProgrammer::SetChipSource(std::function<std::optional<SimChipHint>()> source) {
    std::lock_guard lock(mutex_);
    chipSource_ = std::move(source);
}

std::optional<SimNandChip> SimProgrammer::NandChip() const {
    std::lock_guard lock(mutex_);
    return nand_;
}

std::optional<SimLinearChip> SimProgrammer::LinearChip() const {
    std::lock_guard lock(mutex_);
    return linear_;
}

bool SimProgrammer::Protected() const {
    std::lock_guard lock(mutex_);
    return linear_ && linear_->isProtected;
}

// For NAND this returns main data only, with the spare skipped. It goes through ReadMain, so
// erased blocks come back as 0xFF without any store being created.
std::vector<std::uint8_t> SimProgrammer::ReadChip(std::uint64_t offset, std::uint32_t length) const {
    std::lock_guard lock(mutex_);
    std::vector<std::uint8_t> out(length);
    ReadMain(offset, out.data(), length);
    return out;
}

// This reads the extra store directly and is not bounded by extraBytes; bytes that were never
// written come back as 0xFF.
std::vector<std::uint8_t> SimProgrammer::ReadExtra(std::uint64_t offset, std::uint32_t length) const {
    std::lock_guard lock(mutex_);
    std::vector<std::uint8_t> out(length);
    linearExtra_.Read(offset, out.data(), length);
    return out;
}

// An erased block is built here as a fresh 0xFF vector rather than through BlockStore, so reading
// it leaves NandBlockErased true.
std::vector<std::uint8_t> SimProgrammer::NandBlock(std::uint32_t block) const {
    std::lock_guard lock(mutex_);
    if (!nand_) return {};
    auto it = nandBlocks_.find(block);
    if (it != nandBlocks_.end()) return it->second;
    return std::vector<std::uint8_t>(nand_->BlockBytes() + nand_->BlockSpareBytes(), 0xFF);
}

// Erased means no store exists for the block. A block whose store holds only 0xFF, for example
// after WriteNandBlock, still reports false. The answer is true for any block when no NAND chip is
// set.
bool SimProgrammer::NandBlockErased(std::uint32_t block) const {
    std::lock_guard lock(mutex_);
    return nandBlocks_.find(block) == nandBlocks_.end();
}

void SimProgrammer::WriteNandBlock(std::uint32_t block, const std::vector<std::uint8_t>& dataAndSpare) {
    std::lock_guard lock(mutex_);
    if (!nand_) return;
    std::vector<std::uint8_t>& store = BlockStore(block);
    // This is a plain copy rather than an AND, so preloading can set bits. Shorter input leaves
    // the rest of the block as it was, and longer input is cut at data plus spare.
    std::copy_n(dataAndSpare.begin(), std::min(dataAndSpare.size(), store.size()), store.begin());
}

void SimProgrammer::WriteChip(std::uint64_t offset, const std::vector<std::uint8_t>& data) {
    std::lock_guard lock(mutex_);
    if (linear_) {
        linearMain_.Write(offset, data.data(), data.size(), false);
        return;
    }
    if (!nand_) return;
    const std::uint64_t b = nand_->BlockBytes();
    // Bytes are placed by main-data address, so the spare is never touched. With 131072-byte
    // blocks, offset 131075 lands in block 1 at byte 3.
    for (std::uint64_t i = 0; i < data.size(); ++i) {
        std::uint64_t at = offset + i;
        BlockStore(static_cast<std::uint32_t>(at / b))[at % b] = data[i];
    }
}

// A store is created on first use at data plus spare size, filled with 0xFF. nand_ must be set,
// because it is dereferenced.
std::vector<std::uint8_t>& SimProgrammer::BlockStore(std::uint32_t block) {
    auto [it, fresh] = nandBlocks_.try_emplace(block);
    if (fresh) it->second.assign(nand_->BlockBytes() + nand_->BlockSpareBytes(), 0xFF);
    return it->second;
}

void SimProgrammer::ReadMain(std::uint64_t offset, std::uint8_t* out, std::uint64_t length) const {
    // A linear chip, or no chip at all, reads the linear main store.
    if (linear_ || !nand_) {
        linearMain_.Read(offset, out, length);
        return;
    }
    const std::uint64_t b = nand_->BlockBytes();
    while (length > 0) {
        // A read may cross block boundaries and is handled one block at a time. With b = 131072,
        // offset 131000 and length 200 read 72 bytes from block 0, then 128 bytes from block 1.
        std::uint64_t at = offset % b, n = std::min(length, b - at);
        auto it = nandBlocks_.find(static_cast<std::uint32_t>(offset / b));
        if (it == nandBlocks_.end()) std::memset(out, 0xFF, n);
        else std::memcpy(out, it->second.data() + at, n);
        out += n;
        offset += n;
        length -= n;
    }
}

void SimProgrammer::ProgramMain(std::uint64_t offset, const std::uint8_t* data, std::uint64_t length) {
    // The length is clipped to the chip's main size, so an offset at or past the end, or a socket
    // with no chip (ChipBytes 0), writes nothing.
    length = std::min(length, ChipBytes() > offset ? ChipBytes() - offset : 0);
    if (linear_ || !nand_) {
        linearMain_.Write(offset, data, length, true);
        return;
    }
    const std::uint64_t b = nand_->BlockBytes();
    while (length > 0) {
        std::uint64_t at = offset % b, n = std::min(length, b - at);
        std::uint8_t* to = BlockStore(static_cast<std::uint32_t>(offset / b)).data() + at;
        // Programming ANDs the data in, so it can only clear bits, just as the linear store's
        // Write does with clearBitsOnly.
        for (std::uint64_t i = 0; i < n; ++i) to[i] &= data[i];
        data += n;
        offset += n;
        length -= n;
    }
}

// This is the main size without spare. It bounds ProgramMain, DownloadVerify and DownloadChecksum.
std::uint64_t SimProgrammer::ChipBytes() const {
    if (linear_) return linear_->mainBytes;
    return nand_ ? nand_->DataBytes() : 0;
}

// ---- following the host ----

void SimProgrammer::DriverWritten() {
    // The driver kind comes from the tag at DriverAddress in flat_. Any other image becomes
    // Unknown, and every main routine then answers kRunFail.
    const std::uint8_t* image = flat_.data() + DriverAddress;
    if (Tagged(image, "SIMDRV:N")) driver_ = Driver::Nand;
    else if (Tagged(image, "SIMDRV:L")) driver_ = Driver::Linear;
    else if (Tagged(image, "SIMDRV:T")) driver_ = Driver::SelfTest;
    else driver_ = Driver::Unknown;
}

// With no chip fixed by the test, the socket holds the chip the host has just prepared the programmer
// for: the geometry from the parameter block and the driver tag, the rest from the host's chip hint.
// The contents survive as long as the geometry stays the same.
void SimProgrammer::FollowHost() {
    // The hint is fetched at each main FPGA start even when the chip is fixed, so PinScan's
    // fallback pins follow the host either way.
    if (chipSource_) hint_ = chipSource_();
    if (explicitChip_) return;
    const std::uint32_t bus = hint_ && hint_->busBytes ? hint_->busBytes : 1;
    if (driver_ == Driver::Nand) {
        SimNandChip c;
        // The parameter block gives the page size in bus words; with a 2-byte bus, 1024 becomes
        // 2048 data bytes.
        c.pageBytes = Param(kPageSize) * bus;
        c.pagesPerBlock = Param(kPageOfBlock);
        // A zero page size or zero pages per block leaves the current chip and its contents
        // untouched.
        if (c.pageBytes == 0 || c.pagesPerBlock == 0) return;
        c.busBytes = bus;
        const std::uint32_t hinted = hint_ ? hint_->blockCount : 0;
        // A hinted block count wins over the parameter block's, and a count of 0 from both becomes
        // 1.
        c.blockCount = hinted ? hinted : Param(kBlockCount);
        if (c.blockCount == 0) c.blockCount = 1;
        // Contents survive only while the geometry matches. Without a hinted count the block count
        // is not compared, so the existing chip keeps its old count.
        const bool same = nand_ && nand_->pageBytes == c.pageBytes && nand_->pagesPerBlock == c.pagesPerBlock &&
                          nand_->busBytes == bus && (!hinted || nand_->blockCount == hinted);
        if (!same) {
            nand_ = c;
            linear_.reset();
            ForgetContents();
        }
        // The ID codes follow the hint at every start, even when the geometry and contents are
        // kept.
        if (hint_) {
            nand_->makerCode = hint_->makerCode;
            nand_->deviceCode = hint_->deviceCode;
        }
    } else if (driver_ == Driver::Linear) {
        SimLinearChip c;
        c.busBytes = bus;
        // The maximum address is the last word, hence the +1. For example, mid 0x0007 and low
        // 0xFFFF give 0x80000 words, which is 512 KB on a 1-byte bus.
        const std::uint64_t words = (std::uint64_t{Param(kMaxAddressMid)} << 16 | Param(kMaxAddressLow)) + 1;
        c.mainBytes = hint_ && hint_->mainBytes ? hint_->mainBytes : words * bus;
        const std::uint64_t extWords = std::uint64_t{Param(kExtAddressHi)} << 16 | Param(kExtAddressLow);
        // An extended address of 0 means there is no extra area; any other value is the last word,
        // so 0x3FF gives 1024 words times the bus width.
        c.extraBytes = extWords ? (extWords + 1) * bus : 0;
        const bool same = linear_ && linear_->mainBytes == c.mainBytes && linear_->extraBytes == c.extraBytes &&
                          linear_->busBytes == bus;
        if (!same) {
            linear_ = c;
            nand_.reset();
            ForgetContents();
        }
        if (hint_) {
            linear_->makerCode = hint_->makerCode;
            linear_->deviceCode = hint_->deviceCode;
        }
    }
}

// ---- FPGA and routines ----

void SimProgrammer::SetStatus(std::uint8_t statusCode, std::uint8_t systemCode) {
    // Clearing all 16 bytes drops whatever an earlier routine left in bytes 2 and up. Routines
    // write their extra bytes after this call.
    status_ = {};
    status_[0] = statusCode;
    status_[1] = systemCode;
}

// This clears what the host wrote to SRAM pages and the spare window since the last routine.
// NandProgram uses that record to decide what to program.
void SimProgrammer::ResetRoutineTracking() {
    pagesWritten_ = 0;
    spareWritten_ = false;
    unitWrites_ = false;
    unitReadPending_ = false;
    pageSelectedSinceRoutine_ = false;
}

void SimProgrammer::StartFpga(std::uint16_t index) {
    // The index names the SRAM page that holds the image. Only kPinScanFpgaIndex selects the
    // pin-scan FPGA; any other index expects the main image.
    const bool pinScan = index == kPinScanFpgaIndex;
    const std::uint8_t* region = sram_.data() + std::size_t{index} * kSramPage + kFpgaRegionOffset;
    SetStatus(0, 0);
    // A failed start leaves no FPGA running and sets fpgaStartFailed_. Later routines then answer
    // kFpgaFail, and strict mode records no violation for them.
    if (failFpgaStart_ || !Tagged(region, pinScan ? "SIMFPGA:P" : "SIMFPGA:M")) {
        fpga_ = FpgaState::None;
        fpgaStartFailed_ = true;
        SetStatus(0, kFpgaFail);
        return;
    }
    fpga_ = pinScan ? FpgaState::PinScan : FpgaState::Main;
    fpgaStartFailed_ = false;
    // Over-current is reported, but the FPGA still counts as started.
    if (overCurrent_) SetStatus(0, kOverCurrent);
    // Only a main start reshapes the socket, so the parameter block and the driver must already be
    // written when the main FPGA is started.
    if (!pinScan) FollowHost();
}

void SimProgrammer::RunRoutine(std::uint16_t address, std::uint16_t routine) {
    pointer_ = 0;  // a routine's output starts at SRAM[0]
    // The pin-scan routine is the one started at DataWindow. Every other address runs a main
    // routine and needs the main FPGA and a loaded driver.
    const bool pinScan = address == DataWindow;
    const bool ready = pinScan ? fpga_ == FpgaState::PinScan : fpga_ == FpgaState::Main && driver_ != Driver::None;
    if (!ready) {
        // A failed FPGA start already told the host; anything else is traffic the firmware would refuse.
        if (!fpgaStartFailed_)
            Violation(pinScan ? "pin-scan routine without the pin-scan FPGA"
                              : "routine without the driver loaded or the main FPGA running");
        SetStatus(0, fpgaStartFailed_ ? kFpgaFail : kRunFail);
    } else if (overCurrent_) {
        SetStatus(0, kOverCurrent);
    } else if (pinScan) {
        PinScan();
    } else if (driver_ == Driver::Unknown) {
        SetStatus(0, kRunFail);
    } else if (ChipOut() && driver_ != Driver::SelfTest && routine != OpReadId && routine != OpProgramEnd &&
               routine != OpChecksum) {
        // Nothing in the socket to work on; the ID read answers open bus lines, the rest needs no chip.
        unitReadPending_ = false;
        SetStatus(0, kRunFail);
        // The block result byte is also set, so code that reads per-block status sees a failure
        // when the socket is empty.
        flat_[BlockStatusAddress] = 1;
    } else {
        unitReadPending_ = false;
        SetStatus(0, 0);
        // The NAND routines need both the NAND driver and a NAND chip. Otherwise reads and
        // programs take the 64 KB unit path over the linear stores.
        const bool nand = driver_ == Driver::Nand && nand_;
        switch (routine) {
        case OpRead:
            if (driver_ == Driver::SelfTest) SelfTestReport();
            else if (nand) NandRead();
            else UnitRead(false);
            break;
        case OpErase:
            if (nand) NandErase();
            else {
                // A linear erase empties both stores, so every byte reads 0xFF again; the protect
                // flag does not stop it.
                linearMain_.Clear();
                linearExtra_.Clear();
            }
            break;
        case OpBlockScan: NandScan(); break;
        case OpProgram:
            // When the unit path has been written to since the last routine, a program goes
            // through that path even with a NAND chip.
            if (nand && !unitWrites_) NandProgram();
            else UnitProgram(false);
            break;
        case OpVerify: DownloadVerify(); break;
        case OpProtect:
            // Protection exists only for linear chips. Afterwards UnitRead still fills SRAM but
            // answers kProtectedRead.
            if (linear_) linear_->isProtected = true;
            break;
        case OpReadId: ReadId(); break;
        case OpProgramEnd: break;
        case OpChecksum: DownloadChecksum(); break;
        case OpReadExtra: UnitRead(true); break;
        case OpProgramExtra: UnitProgram(true); break;
        default:
            Violation("unknown routine " + std::to_string(routine));
            SetStatus(0, kRunFail);
        }
    }
    // Overrides are keyed by routine number, with pin scans under PinScanRoutine. runsLeft counts
    // down first and then the whole record is replaced: with afterRuns 1, the first run answers
    // normally and the second is overridden. A non-sticky override is removed after one use.
    auto over = statusOverrides_.find(pinScan ? PinScanRoutine : routine);
    if (over != statusOverrides_.end()) {
        if (over->second.runsLeft > 0) {
            --over->second.runsLeft;
        } else {
            status_ = over->second.status;
            if (!over->second.sticky) statusOverrides_.erase(over);
        }
    }
    // ResetRoutineTracking would clear the pending unit read. It is saved and restored so that a
    // NAND read's flag outlives its own routine until the next routine clears it.
    const bool keepUnitRead = unitReadPending_;
    ResetRoutineTracking();
    unitReadPending_ = keepUnitRead;
}

std::uint16_t SimProgrammer::Param(std::size_t offset) const {
    // The low byte comes first: bytes 0x34, 0x12 give 0x1234.
    return static_cast<std::uint16_t>(flat_[ParamAddress + offset] | flat_[ParamAddress + offset + 1] << 8);
}

// This is a byte address on the chip's main data; Piece and NandErase divide it by the block size.
std::uint32_t SimProgrammer::BlockAddress() const {
    return std::uint32_t{Param(kBlockAddressHi)} << 16 | Param(kBlockAddressLow);
}

std::uint32_t SimProgrammer::BusBytes() const {
    if (linear_) return linear_->busBytes;
    return nand_ ? nand_->busBytes : 1;
}

// The unit index counts 64 KB units times the bus width. With index 3, a 2-byte bus and UnitOffset
// 0x8000, the base is 3 * 65536 * 2 + 65536 = 458752. The extra flag plays no part.
std::uint64_t SimProgrammer::UnitBase(bool) const {
    return std::uint64_t{Param(kUnitIndex)} * kUnitBytes * BusBytes() + (Param(kUnitOffset) == kSecondHalf ? kUnitBytes : 0);
}

// Bad by the host's rule: the mark at BlockTestPos of page 0's spare differs from BlockTestValue.
bool SimProgrammer::MarkedBad(std::uint32_t block) const {
    if (Param(kBlockTestFlag) == 0) return false;
    const std::uint32_t pos = Param(kBlockTestPos);
    const std::uint8_t expected = static_cast<std::uint8_t>(Param(kBlockTestValue));
    auto it = nandBlocks_.find(block);
    // Only page 0's spare is checked, and a zero test flag disables the check. An erased block, or
    // a position beyond one page's spare, reads as 0xFF, so it counts as bad only when the
    // expected value is not 0xFF.
    if (it == nandBlocks_.end() || pos >= nand_->PageSpareBytes()) return expected != 0xFF;
    return it->second[nand_->BlockBytes() + pos] != expected;
}

// The block and piece the parameter block's byte address names; a piece is at most 128 KB.
SimProgrammer::PieceAt SimProgrammer::Piece() const {
    const std::uint64_t b = nand_->BlockBytes();
    PieceAt at;
    at.block = static_cast<std::uint32_t>(BlockAddress() / b);
    // A block of 2048 * 64 = 131072 bytes is 1 piece. A block of 4096 * 128 = 524288 bytes is 4
    // pieces of 131072, each with a quarter of the spare, and an in-block offset of 0x60000 names
    // piece 3. A block smaller than 128 KB is 1 piece of its own size.
    at.pieces = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(b / kPieceBytes));
    at.piece = static_cast<std::uint32_t>((BlockAddress() % b) / kPieceBytes);
    at.bytes = static_cast<std::uint32_t>(b / at.pieces);
    at.spareBytes = nand_->BlockSpareBytes() / at.pieces;
    return at;
}

void SimProgrammer::NandRead() {
    const PieceAt at = Piece();
    const std::uint64_t b = nand_->BlockBytes();
    const std::uint32_t block = at.block, pieces = at.pieces, piece = at.piece;
    const std::uint32_t pieceBytes = at.bytes, spareBytes = at.spareBytes;
    // This is set before the range check, so even an out-of-range read leaves a unit read pending.
    unitReadPending_ = true;
    if (block >= nand_->blockCount || piece >= pieces) {
        flat_[BlockStatusAddress] = 1;
        return;
    }
    // Bit flips go into a copy, so the stored contents stay intact. A non-sticky flip is marked
    // used after the first read that covers it.
    std::vector<std::uint8_t> copy = NandBlockLocked(block);
    auto flips = flips_.find(block);
    if (flips != flips_.end()) {
        for (Flip& f : flips->second) {
            if (f.used || f.offset >= copy.size()) continue;
            copy[f.offset] ^= f.mask;
            f.used = !f.sticky;
        }
    }
    // At most 14 SRAM pages (229376 bytes) of the piece reach SRAM.
    std::memcpy(sram_.data(), copy.data() + std::uint64_t{piece} * pieceBytes,
                std::min<std::uint32_t>(pieceBytes, 14 * kSramPage));
    // Read takes the piece's spare from the window start, Verify from the window at the piece's offset.
    const std::uint8_t* spare = copy.data() + b + std::uint64_t{piece} * spareBytes;
    const std::uint32_t n = std::min<std::uint32_t>(spareBytes, kSpareWindowSize);
    std::memcpy(flat_.data() + SpareWindow, spare, n);
    // The second copy is skipped when the piece's slot would run past the end of the spare window.
    if (std::uint64_t{piece} * spareBytes + n <= kSpareWindowSize)
        std::memcpy(flat_.data() + SpareWindow + std::size_t{piece} * spareBytes, spare, n);
    auto result = blockResults_.find(block);
    const bool failed = MarkedBad(block) || nand_->failRead.count(block) || failedPieces_.count({block, piece});
    // A block-result override comes first, then any bad mark or injected read failure (1), and
    // otherwise 0.
    flat_[BlockStatusAddress] = result != blockResults_.end() ? result->second : failed ? 1 : 0;
}

std::vector<std::uint8_t> SimProgrammer::NandBlockLocked(std::uint32_t block) const {
    auto it = nandBlocks_.find(block);
    if (it != nandBlocks_.end()) return it->second;
    return std::vector<std::uint8_t>(nand_->BlockBytes() + nand_->BlockSpareBytes(), 0xFF);
}

void SimProgrammer::NandProgram() {
    const PieceAt at = Piece();
    const std::uint64_t b = nand_->BlockBytes();
    const std::uint32_t block = at.block, pieces = at.pieces, piece = at.piece;
    const std::uint32_t pieceBytes = at.bytes, spareBytes = at.spareBytes;
    auto result = blockResults_.find(block);
    if (block >= nand_->blockCount || piece >= pieces || MarkedBad(block) || nand_->failProgram.count(block) ||
        failedPieces_.count({block, piece})) {
        // A non-zero override replaces the failure value 1; an override of 0 cannot hide the
        // failure.
        flat_[BlockStatusAddress] = result != blockResults_.end() && result->second ? result->second : 1;
        return;
    }
    std::uint8_t* to = BlockStore(block).data();
    // Only the 16 KB pages the host wrote since the last routine (bit m of pagesWritten_) are
    // programmed; the chip stays as it was under unwritten pages. A 131072-byte piece spans pages
    // 0 to 7.
    for (std::uint32_t m = 0; m < kSramPages && m * kSramPage < pieceBytes; ++m) {
        if (!(pagesWritten_ & (1u << m))) continue;
        const std::uint32_t n = std::min(kSramPage, pieceBytes - m * kSramPage);
        std::uint8_t* dst = to + std::uint64_t{piece} * pieceBytes + std::size_t{m} * kSramPage;
        const std::uint8_t* src = sram_.data() + std::size_t{m} * kSramPage;
        for (std::uint32_t i = 0; i < n; ++i) dst[i] &= src[i];  // programming only clears bits
    }
    // The spare is ANDed in only when the spare window was written since the last routine.
    if (spareWritten_) {
        std::uint8_t* dst = to + b + std::uint64_t{piece} * spareBytes;
        const std::uint8_t* src = flat_.data() + SpareWindow;
        for (std::uint32_t i = 0; i < std::min<std::uint32_t>(spareBytes, kSpareWindowSize); ++i) dst[i] &= src[i];
    }
    flat_[BlockStatusAddress] = result != blockResults_.end() ? result->second : 0;
}

void SimProgrammer::NandErase() {
    const std::uint32_t first = static_cast<std::uint32_t>(BlockAddress() / nand_->BlockBytes());
    // The range starts at the addressed block, spans the parameter block's count and is clipped to
    // the chip's blockCount; a count of 0 erases nothing.
    const std::uint32_t end = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(nand_->blockCount, std::uint64_t{first} + Param(kBlockCount)));
    for (std::uint32_t b = first; b < end; ++b) {
        if (nand_->factoryBad.count(b) || MarkedBad(b)) continue;  // bad blocks keep their marks
        // An injected erase failure sets status 4 but does not stop the loop, so later blocks in
        // the range are still erased.
        if (nand_->failErase.count(b)) {
            SetStatus(kEraseFail, 0);
            continue;
        }
        nandBlocks_.erase(b);
    }
}

void SimProgrammer::NandScan() {
    if (!nand_) return;
    const std::uint32_t first = static_cast<std::uint32_t>(BlockAddress() / nand_->BlockBytes());
    // Two mark bytes per block must fit in 14 SRAM pages, which caps the scan at 114688 blocks.
    const std::uint32_t count = std::min<std::uint32_t>(Param(kBlockCount), 14 * kSramPage / 2);
    const std::uint32_t pos = Param(kBlockTestPos);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t b = first + i;
        for (std::uint32_t page = 0; page < 2; ++page) {
            std::uint8_t mark = 0xFF;
            // The marks of pages 0 and 1 land at SRAM bytes 2i and 2i+1. A block past the end
            // reports 0x00, and an erased block, or a test position outside one page's spare,
            // reports 0xFF.
            if (b >= nand_->blockCount) mark = kFactoryBadMark;
            else if (auto it = nandBlocks_.find(b); it != nandBlocks_.end() && pos < nand_->PageSpareBytes())
                mark = it->second[nand_->BlockBytes() + std::uint64_t{page} * nand_->PageSpareBytes() + pos];
            sram_[2 * i + page] = mark;
        }
    }
}

void SimProgrammer::UnitRead(bool extra) {
    const std::uint64_t base = UnitBase(extra);
    if (extra) linearExtra_.Read(base, sram_.data(), kUnitBytes);
    else ReadMain(base, sram_.data(), kUnitBytes);
    // A protected chip still has its data copied to SRAM; only the system code tells the host the
    // read was refused.
    if (linear_ && linear_->isProtected) SetStatus(0, kProtectedRead);
}

void SimProgrammer::UnitProgram(bool extra) {
    const std::uint64_t base = UnitBase(extra);
    if (!extra) {
        ProgramMain(base, sram_.data(), kUnitBytes);
        return;
    }
    // Extra-area programs are bounded by extraBytes, so with a NAND chip or no chip (size 0)
    // nothing is written. A unit that straddles the end is cut short.
    const std::uint64_t size = linear_ ? linear_->extraBytes : 0;
    if (base < size) linearExtra_.Write(base, sram_.data(), std::min<std::uint64_t>(kUnitBytes, size - base), true);
}

void SimProgrammer::DownloadVerify() {
    std::vector<std::uint8_t> want(kUnitBytes), have(kUnitBytes);
    // The download buffer is compared with the chip's main data one 64 KB unit at a time, and the
    // first mismatch sets status 32 and stops. A chip size of 0 always passes.
    for (std::uint64_t at = 0; at < ChipBytes(); at += kUnitBytes) {
        const std::uint64_t n = std::min<std::uint64_t>(kUnitBytes, ChipBytes() - at);
        download_.Read(at, want.data(), n);
        ReadMain(at, have.data(), n);
        if (std::memcmp(want.data(), have.data(), n) != 0) {
            SetStatus(kVerifyFail, 0);
            return;
        }
    }
}

void SimProgrammer::DownloadChecksum() {
    std::vector<std::uint8_t> piece(kUnitBytes);
    std::uint32_t sum = 0;
    for (std::uint64_t at = 0; at < ChipBytes(); at += kUnitBytes) {
        const std::uint64_t n = std::min<std::uint64_t>(kUnitBytes, ChipBytes() - at);
        download_.Read(at, piece.data(), n);
        for (std::uint64_t i = 0; i < n; ++i) sum += piece[i];
    }
    // Only the low 16 bits of the byte sum are reported, low byte first. Unwritten download bytes
    // count as 0xFF: 512 KB of them sum to 0x7F80000, which reports 0x0000.
    status_[2] = static_cast<std::uint8_t>(sum);
    status_[3] = static_cast<std::uint8_t>(sum >> 8);
}

void SimProgrammer::SelfTestReport() {
    // Record k sits at byte 16k: its name is padded with spaces to 9 bytes, a colon follows at
    // byte 9, and the 6-byte result fills bytes 10 to 15.
    std::fill_n(sram_.begin(), kSelfTestReportBytes, 0);
    std::memcpy(sram_.data(), kSelfTestHeader, std::strlen(kSelfTestHeader));
    constexpr std::size_t kRecordBytes = 16, kColon = 9;
    for (std::size_t k = 1; k <= std::size(kSelfTestNames); ++k) {
        std::uint8_t* record = sram_.data() + k * kRecordBytes;
        std::memset(record, ' ', kColon);
        std::memcpy(record, kSelfTestNames[k - 1], std::strlen(kSelfTestNames[k - 1]));
        record[kColon] = ':';
        // The result is the bytes set by SetSelfTestFailure for that record, or "-Pass-".
        if (selfTestFailed_[k]) std::memcpy(record + kColon + 1, selfTestFailures_[k].data(), 6);
        else std::memcpy(record + kColon + 1, "-Pass-", 6);
    }
}

void SimProgrammer::PinScan() {
    // The pin-scan driver must sit at the start of the pin-scan FPGA's SRAM page; without it the
    // scan is not counted and answers kFpgaFail.
    if (!Tagged(sram_.data() + std::size_t{kPinScanFpgaIndex} * kSramPage, "SIMPSDRV")) {
        SetStatus(0, kFpgaFail);
        return;
    }
    ++pinScans_;
    std::array<std::uint8_t, 48> pins{};
    if (contacts_) pins = *contacts_;
    else if (hint_ && hint_->pins) pins = *hint_->pins;
    const std::array<std::uint8_t, 48> chip = pins;
    // chip keeps the configured pins from before the empty socket and reversal are applied,
    // because the scripted states below rebuild from it.
    if (ChipOut()) pins = {};
    if (socketReversed_) std::reverse(pins.begin(), pins.end());
    const std::optional<SocketState> scripted = NextSocketState();
    // Without a script the configured result stands. A scripted state replaces it, ignoring
    // ChipOut and SetSocketReversed.
    switch (scripted.value_or(SocketState::Seated)) {
    case SocketState::Empty: pins = {}; break;
    case SocketState::Seated:
        if (scripted) pins = chip;  // unscripted, the socket stays as configured
        break;
    case SocketState::BadPins: {
        // One pin the chip needs makes no contact (or, for a chip without pins, one it does not need does).
        pins = chip;
        // The first pin marked 1 is opened; if no pin is marked 1, pin 1 is made to conduct
        // instead.
        auto needed = std::find(pins.begin(), pins.end(), std::uint8_t{1});
        if (needed != pins.end()) *needed = 0;
        else pins[0] = 1;
        break;
    }
    case SocketState::Reversed:
        pins = chip;
        std::reverse(pins.begin(), pins.end());
        break;
    }
    // Open pins apply last, whatever the script or the empty-socket state produced.
    for (int p : openPins_)
        if (p >= 1 && p <= 48) pins[static_cast<std::size_t>(p - 1)] = 0;
    // Bytes 2 to 7 hold one bit per pin, 48 bits in all: pin 1 is bit 0 of byte 2, and pin 48 is
    // bit 7 of byte 7.
    for (std::size_t p = 0; p < pins.size(); ++p)
        if (pins[p]) status_[2 + p / 8] |= static_cast<std::uint8_t>(1u << (p % 8));
    status_[8] = contactByte8_;
    status_[9] = contactByte9_;
}

std::optional<SocketState> SimProgrammer::NextSocketState() {
    if (!socketScript_.empty()) {
        const SocketState state = socketScript_[scriptAt_];
        // The script stays on its last state unless it repeats, in which case it wraps to the
        // first.
        if (scriptAt_ + 1 < socketScript_.size()) ++scriptAt_;
        else if (scriptRepeats_) scriptAt_ = 0;
        return state;
    }
    return std::nullopt;
}

bool SimProgrammer::ChipOut() const {
    if (socketEmpty_) return true;
    if (cycleSeated_.count() <= 0 || cycleEmpty_.count() <= 0) return false;
    // With 300 ms in and 200 ms out, 650 ms after the start the phase is 150 ms, so the chip is
    // in; at 420 ms it is out.
    const auto phase = (std::chrono::steady_clock::now() - cycleStart_) % (cycleSeated_ + cycleEmpty_);
    return phase >= cycleSeated_;
}

void SimProgrammer::ReadId() {
    std::uint8_t maker = 0xFF, device = 0xFF;  // an empty socket answers like open bus lines
    // An ID override wins even when the socket is empty.
    if (idOverride_) std::tie(maker, device) = *idOverride_;
    else if (ChipOut()) {
    } else if (nand_) {
        maker = nand_->makerCode;
        device = nand_->deviceCode;
    } else if (linear_) {
        maker = linear_->makerCode;
        device = linear_->deviceCode;
    }
    // The maker goes in byte 2 and the device in byte 4; byte 3 keeps the 0 that SetStatus left in
    // it.
    status_[2] = maker;
    status_[4] = device;
}
