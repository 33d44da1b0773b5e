// The simulated programmer driven through the link the way the engines drive it: block pieces with
// their spare, 64 KB units, erase, scan, the socket, identity and self test, and the strict mode.
#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <thread>

#include "link/programmer_setup.h"
#include "link/usb_transport.h"
#include "tests/sim/sim_fixture.h"

namespace {

// A block is moved in pieces of at most this many bytes (128 KB). For example, a 4096 x 64 block
// of 262144 bytes takes two pieces, and a 512 x 32 block of 16384 bytes takes one.
constexpr uint32_t kPiece = 131072;

// Helpers that drive the link in the same order of requests the engines use. The strict mode set
// up by the fixture reports any other order as a failure.
class SimTest : public SimLinkTest {
public:
    // Fixes a NAND chip and tells the host side the same geometry, then sets up.
    void UseNand(const SimNandChip& model) {
        // The simulator's chip is fixed first and the host's parameter block is then given the
        // same geometry, so the set-up and the addresses that follow agree. An ASSERT failing
        // inside this void helper returns only from the helper; the gtest failure still marks the
        // test.
        sim.SetNandChip(model);
        SetParam16(chip.DeviceParamBlock, param::page_size, model.pageBytes);
        SetParam16(chip.DeviceParamBlock, param::PageOfBlock, model.pagesPerBlock);
        SetParam16(chip.DeviceParamBlock, param::BlockCount, model.blockCount);
        ASSERT_EQ(PrepareProgrammer(chip, state), 1u);
    }
    // The 32-bit address is split across BlockAddressHi and BlockAddressLow. The test position and
    // value are fixed at 0 and 0xFF. A testFlag of 1 makes the routines check factory-bad marks,
    // as the invalid-block cases show. A blockCount of 0 leaves the stored count alone.
    void Patch(uint32_t address, uint16_t testFlag = 0, uint16_t blockCount = 0) {
        SetParam16(chip.DeviceParamBlock, param::BlockAddressHi, address >> 16);
        SetParam16(chip.DeviceParamBlock, param::BlockAddressLow, address);
        SetParam16(chip.DeviceParamBlock, param::BlockTestPos, 0);
        SetParam16(chip.DeviceParamBlock, param::BlockTestFlag, testFlag);
        SetParam16(chip.DeviceParamBlock, param::BlockTestValue, 0xFF);
        if (blockCount) SetParam16(chip.DeviceParamBlock, param::BlockCount, blockCount);
        ASSERT_EQ(SendChipParameters(chip, state), 1u);
    }
    uint8_t ResultByte() {
        // This is preset to 0xEE, so a bulk read that fails leaves a value that none of the
        // expected results (0, 1 or 7) match.
        uint8_t result = 0xEE;
        EXPECT_EQ(RequestBulkRead(ReqReadWindow, BlockStatusAddress, 1, &result), BulkResult::Done);
        return result;
    }
    // One piece of a block program: its 16 KB pages, its spare, the routine and the result byte.
    uint8_t ProgramPiece(uint32_t address, const uint8_t* data, uint32_t bytes, const uint8_t* spare,
                         uint32_t spareBytes, uint16_t testFlag = 0) {
        Patch(address, testFlag);
        // Each 16 KB page of the data window is chosen with ReqSelectPage before it is filled. A
        // 131072-byte piece takes m = 0..7, and a 16384-byte piece takes m = 0 only.
        for (uint32_t m = 0; m * 16384 < bytes; ++m) {
            EXPECT_EQ(UsbVendorRequestOut(ReqSelectPage, 0, static_cast<uint16_t>(m), 0, nullptr), 1u);
            EXPECT_EQ(RequestBulkWrite(ReqWriteWindow, DataWindow, 16384, data + m * 16384), BulkResult::Done);
        }
        // Passing a spareBytes of 0 sends no spare at all, so the spare window keeps whatever it
        // last held.
        if (spareBytes) {
            EXPECT_EQ(RequestBulkWrite(ReqWriteWindow, SpareWindow, static_cast<uint16_t>(spareBytes), spare),
                      BulkResult::Done);
        }
        // The routine runs only after both windows are filled, because it programs from their
        // contents.
        EXPECT_EQ(RunRoutine(OpProgram), 1u);
        return ResultByte();
    }
    // One piece of a block read; verify reads the piece's spare at its offset in the window.
    uint8_t ReadPiece(uint32_t address, uint32_t piece, uint8_t* data, uint32_t bytes, uint8_t* spare,
                      uint32_t spareBytes, bool verify, uint16_t testFlag = 0) {
        // Reading goes the other way round from programming: the routine fills the windows first,
        // then its status is read, and only then are the pages and the spare pulled out.
        Patch(address, testFlag);
        EXPECT_EQ(RunRoutine(OpRead), 1u);
        ProgrammerStatus status;
        EXPECT_EQ(ReadStatus(status), 1u);
        for (uint32_t m = 0; m * 16384 < bytes; ++m) {
            EXPECT_EQ(UsbVendorRequestOut(ReqSelectPage, 0, static_cast<uint16_t>(m), 0, nullptr), 1u);
            EXPECT_EQ(RequestBulkRead(ReqReadWindow, DataWindow, 16384, data + m * 16384), BulkResult::Done);
        }
        // In verify mode the spare of every piece sits side by side in the window, so piece j is
        // read at j * spareBytes. A plain read finds its piece's spare at the start of the window.
        const uint16_t window = static_cast<uint16_t>(SpareWindow + (verify ? piece * spareBytes : 0));
        EXPECT_EQ(RequestBulkRead(ReqReadWindow, window, static_cast<uint16_t>(spareBytes), spare), BulkResult::Done);
        return ResultByte();
    }
    // Runs a routine and returns the status it leaves. Tests use this whenever the status codes or
    // the returned bytes matter.
    ProgrammerStatus Routine(uint16_t routine) {
        EXPECT_EQ(RunRoutine(routine), 1u);
        ProgrammerStatus status;
        EXPECT_EQ(ReadStatus(status), 1u);
        return status;
    }
};

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    // The i >> 9 term shifts the sequence by one every 512 bytes, so runs that would otherwise
    // repeat every 256 bytes differ. With seed 3, byte 0 is 3, while byte 512 is (3584 + 3 + 1) &
    // 0xFF = 4, so a misplaced page shows up.
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + seed + (i >> 9));
    return v;
}

TEST_F(SimTest, BlocksGoInAndComeBackPieceByPieceWithTheirSpare) {
    struct Shape {
        uint32_t pageBytes, pagesPerBlock;
    };
    // 2048 x 64 is exactly one piece, 4096 x 64 is two pieces, and 512 x 32 is smaller than a
    // piece.
    for (Shape s : {Shape{2048, 64}, Shape{4096, 64}, Shape{512, 32}}) {
        SCOPED_TRACE(testing::Message() << s.pageBytes << "x" << s.pagesPerBlock);
        SimNandChip model;
        model.pageBytes = s.pageBytes;
        model.pagesPerBlock = s.pagesPerBlock;
        model.blockCount = 16;
        UseNand(model);
        // For 512 x 32, b / kPiece is 0, and std::max raises it to one piece holding the whole
        // 16384-byte block.
        const uint32_t b = model.pageBytes * model.pagesPerBlock, pieces = std::max(1u, b / kPiece);
        const uint32_t spare = model.BlockSpareBytes(), pieceBytes = b / pieces, pieceSpare = spare / pieces;
        const std::vector<uint8_t> data = Pattern(b, 3), spareData = Pattern(spare, 90);
        const uint32_t block = 3;
        // Piece j starts j * kPiece into the block, and it takes its share of both the data and
        // the spare.
        for (uint32_t j = 0; j < pieces; ++j)
            EXPECT_EQ(ProgramPiece(block * b + j * kPiece, data.data() + j * pieceBytes, pieceBytes,
                                   spareData.data() + j * pieceSpare, pieceSpare),
                      0);
        // The simulator keeps a block as its data followed by its spare, so the expected bytes are
        // built the same way.
        std::vector<uint8_t> stored = data;
        stored.insert(stored.end(), spareData.begin(), spareData.end());
        EXPECT_EQ(sim.NandBlock(block), stored);
        // Both read paths must return the same bytes; they differ only in where the spare is taken
        // from in the window.
        for (bool verify : {false, true}) {
            std::vector<uint8_t> back(b, 0), backSpare(spare, 0);
            for (uint32_t j = 0; j < pieces; ++j)
                EXPECT_EQ(ReadPiece(block * b + j * kPiece, j, back.data() + j * pieceBytes, pieceBytes,
                                    backSpare.data() + j * pieceSpare, pieceSpare, verify),
                          0);
            EXPECT_EQ(back, data);
            EXPECT_EQ(backSpare, spareData);
        }
        // Writing block 3 must not reach its neighbour.
        EXPECT_TRUE(sim.NandBlockErased(block + 1));
    }
}

TEST_F(SimTest, ProgrammingOnlyClearsBits) {
    SimNandChip model;
    model.blockCount = 4;
    UseNand(model);
    // The spare buffer is never sent, because both calls pass 0 spare bytes.
    const std::vector<uint8_t> low(kPiece, 0x0F), high(kPiece, 0xF0), spare(64 * 64, 0xFF);
    EXPECT_EQ(ProgramPiece(kPiece, low.data(), kPiece, spare.data(), 0), 0);
    EXPECT_EQ(ProgramPiece(kPiece, high.data(), kPiece, spare.data(), 0), 0);
    // The second write can only clear bits, so 0x0F followed by 0xF0 leaves 0x0F & 0xF0 = 0x00.
    EXPECT_EQ(sim.ReadChip(kPiece, 4), std::vector<uint8_t>(4, 0x00));
}

TEST_F(SimTest, InvalidBlocksAnswerWithTheirResultByte) {
    enum class Op { Program, Read };
    struct Case {
        const char* name;
        std::function<void(SimNandChip&, SimProgrammer&)> arrange;
        uint16_t testFlag;
        Op op;
        uint8_t result;
    };
    // Every fault is placed on block 1, which is the block that address kPiece reaches in these
    // cases. A factory-bad mark gives result 1 only when testFlag is 1, and an override makes the
    // result byte 7.
    const Case cases[] = {
        {"factory bad, marks checked", [](SimNandChip& c, SimProgrammer&) { c.factoryBad = {1}; }, 1, Op::Program, 1},
        {"factory bad, marks checked, read", [](SimNandChip& c, SimProgrammer&) { c.factoryBad = {1}; }, 1, Op::Read, 1},
        {"factory bad, marks ignored", [](SimNandChip& c, SimProgrammer&) { c.factoryBad = {1}; }, 0, Op::Program, 0},
        {"fails to program", [](SimNandChip& c, SimProgrammer&) { c.failProgram = {1}; }, 0, Op::Program, 1},
        {"fails to read", [](SimNandChip& c, SimProgrammer&) { c.failRead = {1}; }, 0, Op::Read, 1},
        {"result override", [](SimNandChip&, SimProgrammer& s) { s.OverrideBlockResult(1, 7); }, 0, Op::Read, 7},
        {"good block", [](SimNandChip&, SimProgrammer&) {}, 1, Op::Program, 0},
    };
    const std::vector<uint8_t> data(kPiece, 0x00);
    std::vector<uint8_t> back(kPiece), spare(4096);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults and overrides are cleared before each case, so that a result override from an
        // earlier case cannot answer a later one.
        sim.ClearFaults();
        SimNandChip model;
        model.blockCount = 4;
        // The model is arranged before UseNand, because the chip is fixed from the model when it
        // is handed over.
        c.arrange(model, sim);
        UseNand(model);
        const uint8_t result = c.op == Op::Program
                                   ? ProgramPiece(kPiece, data.data(), kPiece, spare.data(), 0, c.testFlag)
                                   : ReadPiece(kPiece, 0, back.data(), kPiece, spare.data(), 4096, false, c.testFlag);
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(SimTest, EraseSparesBadBlocksStopsAtTheEndAndScanReadsTheMarks) {
    SimNandChip model;
    model.blockCount = 8;
    model.factoryBad = {2};
    model.failErase = {5};
    UseNand(model);
    const uint32_t b = kPiece;
    const std::vector<uint8_t> zeros(b, 0);
    // Blocks 1, 3 and 5 are zeroed first, so that the erase that follows can be seen.
    for (uint32_t block : {1u, 3u, 5u}) ASSERT_EQ(ProgramPiece(block * b, zeros.data(), b, zeros.data(), 0), 0);

    // The erase walks from block 0 and stops after block 7. It skips block 2, which is
    // factory-bad, and block 5 fails to erase.
    Patch(0, 1, 0x100);  // a whole group of 256 blocks on an 8-block chip
    ProgrammerStatus status = Routine(OpErase);
    EXPECT_EQ(status.StatusCode(), 4) << "a block that failed to erase";
    EXPECT_TRUE(sim.NandBlockErased(1));
    EXPECT_TRUE(sim.NandBlockErased(3));
    EXPECT_FALSE(sim.NandBlockErased(2)) << "factory-bad blocks keep their marks";
    EXPECT_FALSE(sim.NandBlockErased(5));

    // The scan leaves one mark byte per block in the data window. The expected bytes show 0xFF for
    // the four requested blocks, including the two past the end, and 0 for the four bytes after
    // them.
    Patch(6 * b, 1, 4);  // blocks 6, 7 and two past the end
    ASSERT_EQ(RunRoutine(OpBlockScan), 1u);
    std::vector<uint8_t> marks(8);
    ASSERT_EQ(RequestBulkRead(ReqReadWindow, DataWindow, 8, marks.data()), BulkResult::Done);
    EXPECT_EQ(marks, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
    // Block 2's factory-bad mark reads back as 0x00.
    Patch(2 * b, 1, 1);
    ASSERT_EQ(RunRoutine(OpBlockScan), 1u);
    ASSERT_EQ(RequestBulkRead(ReqReadWindow, DataWindow, 2, marks.data()), BulkResult::Done);
    EXPECT_EQ(marks[0], 0x00);
    EXPECT_EQ(marks[1], 0x00);
}

TEST_F(SimTest, BitFlipsAreStickyOrOneOff) {
    SimNandChip model;
    model.blockCount = 4;
    UseNand(model);
    // Byte 10 is flipped with a sticky mask of 0x01, and byte 20 is flipped once with a mask of
    // 0x80. On an erased block this gives 0xFE on every read, and 0x7F on the first read only.
    sim.FlipBit(0, 10, 0x01, true);
    sim.FlipBit(0, 20, 0x80, false);
    std::vector<uint8_t> back(kPiece), spare(4096);
    for (int read = 0; read < 2; ++read) {
        SCOPED_TRACE(read);
        ReadPiece(0, 0, back.data(), kPiece, spare.data(), 4096, false);
        EXPECT_EQ(back[10], 0xFE);
        EXPECT_EQ(back[20], read == 0 ? 0x7F : 0xFF);
    }
    EXPECT_TRUE(sim.NandBlockErased(0)) << "flips happen on the way out, not in the chip";
}

// An override may leave a routine's first runs alone, so a fault can hit the second unit or piece; the
// runs of other routines do not count.
TEST_F(SimTest, AStatusOverrideCanSpareARoutinesFirstRuns) {
    SimNandChip model;
    model.blockCount = 4;
    UseNand(model);
    // This override spares the first two ReadId runs and is used up after it fires once.
    sim.OverrideStatus(OpReadId, {0x10}, false, 2);
    EXPECT_EQ(Routine(OpReadId).StatusCode(), 0);
    // A run of another routine does not count towards the two spared runs.
    EXPECT_EQ(Routine(OpProgramEnd).StatusCode(), 0);
    EXPECT_EQ(Routine(OpReadId).StatusCode(), 0);
    EXPECT_EQ(Routine(OpReadId).StatusCode(), 0x10);
    EXPECT_EQ(Routine(OpReadId).StatusCode(), 0) << "a one-off override is used up";
    // This override is sticky and spares only one run, so every run after the first answers 0x10.
    sim.OverrideStatus(OpReadId, {0x10}, true, 1);
    EXPECT_EQ(Routine(OpReadId).StatusCode(), 0);
    for (int run = 0; run < 2; ++run) EXPECT_EQ(Routine(OpReadId).StatusCode(), 0x10) << "sticky, run " << run;
}

// Runs the same link against a linear chip, which is moved in 64 KB units chosen by index and
// offset rather than by block address.
class LinearTest : public SimTest {
public:
    void UseLinear(const SimLinearChip& model) {
        sim.SetLinearChip(model);
        // NFLASH is cleared and the images are retagged with the linear driver tag before the
        // set-up, so that the set-up loads for a linear chip.
        chip.NFLASH = 0;
        MakeTaggedImages(state, "SIMDRV:L");
        ASSERT_EQ(PrepareProgrammer(chip, state), 1u);
    }
    // Only the unit index and the unit offset are changed before the parameters are sent again.
    void Unit(uint16_t index, uint16_t offset) {
        SetParam16(chip.DeviceParamBlock, param::UnitIndex, index);
        SetParam16(chip.DeviceParamBlock, param::UnitOffset, offset);
        ASSERT_EQ(SendChipParameters(chip, state), 1u);
    }
    // Window page 0 is selected once, and two 32 KB bulk writes then fill the whole 64 KB unit
    // before the routine runs.
    ProgrammerStatus ProgramUnit(uint16_t index, uint16_t offset, const std::vector<uint8_t>& data, uint16_t routine) {
        Unit(index, offset);
        EXPECT_EQ(UsbVendorRequestOut(ReqSelectPage, 0, 0, 0, nullptr), 1u);
        for (int half = 0; half < 2; ++half)
            EXPECT_EQ(RequestBulkWrite(ReqWriteWindow, DataWindow, 32768, data.data() + half * 32768), BulkResult::Done);
        return Routine(routine);
    }
    // The routine runs first and the two 32 KB halves are read afterwards, the same order used for
    // NAND pieces.
    std::pair<ProgrammerStatus, std::vector<uint8_t>> ReadUnit(uint16_t index, uint16_t offset, uint16_t routine) {
        Unit(index, offset);
        ProgrammerStatus status = Routine(routine);
        std::vector<uint8_t> data(65536);
        for (int half = 0; half < 2; ++half)
            EXPECT_EQ(RequestBulkRead(ReqReadWindow, DataWindow, 32768, data.data() + half * 32768), BulkResult::Done);
        return {status, data};
    }
};

TEST_F(LinearTest, UnitsOfBothAreasGoInAndComeBack) {
    SimLinearChip model;
    model.mainBytes = 512 * 1024;
    model.extraBytes = 65536;
    // With a 2-byte bus, a unit spans 131072 bytes. Unit 1 therefore starts at 131072, and offset
    // 0x8000 x 2 bytes places the second write at 196608.
    model.busBytes = 2;
    UseLinear(model);
    const std::vector<uint8_t> first = Pattern(65536, 1), second = Pattern(65536, 2), extra = Pattern(65536, 3);
    EXPECT_TRUE(ProgramUnit(1, 0, first, OpProgram).Passed());
    EXPECT_TRUE(ProgramUnit(1, 0x8000, second, OpProgram).Passed());
    EXPECT_TRUE(ProgramUnit(0, 0, extra, OpProgramExtra).Passed());
    // A 16-bit unit is 128 KB: its second half lies 64 KB on.
    EXPECT_EQ(sim.ReadChip(131072, 65536), first);
    EXPECT_EQ(sim.ReadChip(196608, 65536), second);
    EXPECT_EQ(sim.ReadExtra(0, 65536), extra);
    EXPECT_EQ(ReadUnit(1, 0x8000, OpRead).second, second);
    EXPECT_EQ(ReadUnit(0, 0, OpReadExtra).second, extra);
    // Unit 0 of the main area was never written, so it reads back blank as 0xFF.
    EXPECT_EQ(ReadUnit(0, 0, OpRead).second, std::vector<uint8_t>(65536, 0xFF));
}

TEST_F(LinearTest, TheProgrammerChecksAndSumsTheDownloadedImage) {
    SimLinearChip model;
    model.mainBytes = 131072;
    UseLinear(model);
    const std::vector<uint8_t> unit0 = Pattern(65536, 5), unit1 = Pattern(65536, 6);
    // Download only: the units reach the download image, not the chip.
    for (uint16_t u : {0, 1}) {
        Unit(u, 0);
        ASSERT_EQ(UsbVendorRequestOut(ReqSelectPage, 0, 0, 0, nullptr), 1u);
        for (int half = 0; half < 2; ++half)
            ASSERT_EQ(RequestBulkWrite(ReqWriteWindow, DataWindow, 32768, (u ? unit1 : unit0).data() + half * 32768),
                      BulkResult::Done);
    }
    // The unsigned sum of both units is at most 131072 x 255, which fits in 32 bits. Only its low
    // 16 bits are compared.
    const uint32_t sum = std::accumulate(unit0.begin(), unit0.end(), 0u) + std::accumulate(unit1.begin(), unit1.end(), 0u);
    ProgrammerStatus status = Routine(OpChecksum);
    // The checksum comes back little-endian, with the low byte in byte 2 and the high byte in byte
    // 3.
    EXPECT_EQ(status.bytes[2] | status.bytes[3] << 8, static_cast<int>(sum & 0xFFFF));
    EXPECT_EQ(Routine(OpVerify).StatusCode(), 32) << "the blank chip differs from the download";
    // The chip is written directly in the simulator, so the next verify compares a matching chip
    // against the download.
    sim.WriteChip(0, unit0);
    sim.WriteChip(65536, unit1);
    EXPECT_TRUE(Routine(OpVerify).Passed());

    EXPECT_TRUE(Routine(OpProtect).Passed());
    EXPECT_TRUE(sim.Protected());
    // After protection, a read still passes its status code, but the system code reports 4.
    ProgrammerStatus after = ReadUnit(0, 0, OpRead).first;
    EXPECT_EQ(after.StatusCode(), 0);
    EXPECT_EQ(after.SystemCode(), 4);
}

TEST_F(SimTest, SixtyFourKUnitsReachANandChipToo) {
    SimNandChip model;
    model.blockCount = 8;
    UseNand(model);
    const std::vector<uint8_t> data = Pattern(65536, 9);
    // No block address is patched here: only the unit index chooses where the 64 KB lands, and
    // unit 3 lands at 3 x 65536.
    SetParam16(chip.DeviceParamBlock, param::UnitIndex, 3);
    ASSERT_EQ(SendChipParameters(chip, state), 1u);
    ASSERT_EQ(UsbVendorRequestOut(ReqSelectPage, 0, 0, 0, nullptr), 1u);
    for (int half = 0; half < 2; ++half)
        ASSERT_EQ(RequestBulkWrite(ReqWriteWindow, DataWindow, 32768, data.data() + half * 32768), BulkResult::Done);
    EXPECT_TRUE(Routine(OpProgram).Passed());
    EXPECT_EQ(sim.ReadChip(3 * 65536, 65536), data);
    EXPECT_TRUE(Routine(OpRead).Passed());
    std::vector<uint8_t> back(65536);
    for (int half = 0; half < 2; ++half)
        ASSERT_EQ(RequestBulkRead(ReqReadWindow, DataWindow, 32768, back.data() + half * 32768), BulkResult::Done);
    EXPECT_EQ(back, data);
}

// The pin check's sequence: the pin-scan FPGA, its status, the scan routine, its status.
ProgrammerStatus PinScan() {
    // The pin-scan FPGA is started and its status read before the scan routine runs. The status
    // after the scan holds one contact bit per pin in bytes 2 to 7, and a further value in byte 8.
    ProgrammerStatus status;
    EXPECT_EQ(UsbVendorRequestOut(ReqStartFpga, FpgaStartAddress, kPinScanFpgaIndex, 0, nullptr), 1u);
    EXPECT_EQ(ReadStatus(status), 1u);
    EXPECT_EQ(UsbVendorRequestOut(ReqRunRoutine, DataWindow, PinScanRoutine, 0, nullptr), 1u);
    EXPECT_EQ(ReadStatus(status), 1u);
    return status;
}

TEST_F(SimTest, PinScanReportsTheContactsBitByBit) {
    std::array<uint8_t, 48> some{};
    // Pin p is bit (p - 1) % 8 of contact byte (p - 1) / 8. Pins 9 and 12 give 0x01 | 0x08 = 0x09
    // in byte 1, and pin 48 gives 0x80 in byte 5.
    for (int p : {1, 9, 12, 24, 25, 48}) some[p - 1] = 1;
    std::array<uint8_t, 48> all;
    all.fill(1);
    struct Case {
        const char* name;
        std::function<void(SimProgrammer&)> arrange;
        std::array<uint8_t, 6> bits;
        uint8_t byte8;
    };
    // When the chip is turned round, pin p reads as pin 49 - p. Pins 9 and 12 become 40 and 37,
    // giving 0x80 | 0x10 = 0x90 in byte 4. Open pins 2 and 48 clear bit 1 of byte 0 (0xFD) and bit
    // 7 of byte 5 (0x7F).
    const Case cases[] = {
        {"seated", [&](SimProgrammer& s) { s.SetSocketContacts(some); }, {0x01, 0x09, 0x80, 0x01, 0x00, 0x80}, 0},
        {"turned round", [&](SimProgrammer& s) { s.SetSocketContacts(some); s.SetSocketReversed(true); },
         {0x01, 0x00, 0x80, 0x01, 0x90, 0x80}, 0},
        {"open pins", [&](SimProgrammer& s) { s.SetSocketContacts(all); s.SetOpenPins({2, 48}); },
         {0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 0},
        {"empty", [&](SimProgrammer& s) { s.SetSocketContacts(all); s.SetSocketEmpty(true); }, {}, 0},
        {"bytes 8 and 9", [&](SimProgrammer& s) { s.SetSocketContacts(some); s.SetContactStatusBytes(3, 0); },
         {0x01, 0x09, 0x80, 0x01, 0x00, 0x80}, 3},
    };
    ASSERT_EQ(PrepareProgrammer(chip, state), 1u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The socket settings are reset before each case, so a reversal, an empty socket or open
        // pins from an earlier case cannot carry into the next one.
        sim.SetSocketReversed(false);
        sim.SetSocketEmpty(false);
        sim.SetOpenPins({});
        sim.SetContactStatusBytes(0, 0);
        c.arrange(sim);
        ProgrammerStatus status = PinScan();
        EXPECT_TRUE(status.Passed());
        EXPECT_EQ(std::vector<uint8_t>(status.bytes.begin() + 2, status.bytes.begin() + 8),
                  std::vector<uint8_t>(c.bits.begin(), c.bits.end()));
        EXPECT_EQ(status.bytes[8], c.byte8);
    }
}

TEST_F(SimTest, AScriptedSocketGivesEachPinScanTheNextState) {
    std::array<uint8_t, 48> some{};
    for (int p : {1, 9, 12, 24, 25, 48}) some[p - 1] = 1;
    const std::vector<uint8_t> seated = {0x01, 0x09, 0x80, 0x01, 0x00, 0x80};
    const std::vector<uint8_t> firstPinOpen = {0x00, 0x09, 0x80, 0x01, 0x00, 0x80};
    const std::vector<uint8_t> turned = {0x01, 0x00, 0x80, 0x01, 0x90, 0x80};
    const std::vector<uint8_t> none(6, 0);
    ASSERT_EQ(PrepareProgrammer(chip, state), 1u);
    sim.SetSocketContacts(some);
    auto bits = [&] {
        const ProgrammerStatus status = PinScan();
        EXPECT_TRUE(status.Passed());
        return std::vector<uint8_t>(status.bytes.begin() + 2, status.bytes.begin() + 8);
    };
    // Each pin scan takes the next state in the script. BadPins opens pin 1, and once the script
    // runs out its last state keeps answering.
    sim.ScriptSocket({SocketState::Empty, SocketState::Seated, SocketState::BadPins, SocketState::Reversed});
    EXPECT_EQ(bits(), none);
    EXPECT_EQ(bits(), seated);
    EXPECT_EQ(bits(), firstPinOpen);
    EXPECT_EQ(bits(), turned);
    EXPECT_EQ(bits(), turned);  // the last state stays
    // With true, the script starts over after its last state, so Seated follows Empty.
    sim.ScriptSocket({SocketState::Seated, SocketState::Empty}, true);
    EXPECT_EQ(bits(), seated);
    EXPECT_EQ(bits(), none);
    EXPECT_EQ(bits(), seated);
    // The routines still see the chip: the script only answers pin scans.
    ASSERT_EQ(UsbVendorRequestOut(ReqStartFpga, FpgaStartAddress, kFpgaPage, 0, nullptr), 1u);
    EXPECT_NE(Routine(OpReadId).bytes[2], 0xFF);
    sim.ScriptSocket({});
    sim.SetSocketEmpty(true);
    EXPECT_EQ(bits(), none);  // unscripted again: the socket as configured
    // Nine pin scans were counted: five from the first script, three from the looping one and one
    // unscripted. The ReadId routine is not counted.
    EXPECT_EQ(sim.PinScans(), 9u);
}

TEST_F(SimTest, ASocketOnACycleIsSeatedThenEmptyByTheClock) {
    std::array<uint8_t, 48> all;
    all.fill(1);
    ASSERT_EQ(PrepareProgrammer(chip, state), 1u);
    sim.SetSocketContacts(all);
    // The socket is seated for 300 ms and then empty for 300 ms, over and over. The sleeps put the
    // second scan near 400 ms, in the empty phase, and the third near 700 ms, back in the seated
    // phase. The test depends on the timing.
    sim.CycleSocket(std::chrono::milliseconds(300), std::chrono::milliseconds(300));
    EXPECT_EQ(PinScan().bytes[2], 0xFF);  // seated first
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(PinScan().bytes[2], 0x00);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(PinScan().bytes[2], 0xFF);
}

// However the chip leaves the socket, taken out or by the clock's swap in its out phase, every request finds
// it gone: the pin scan sees no contacts, the ID read answers open bus lines, and the routines on the chip
// fail and leave it as it was. Seated again, the same chip answers.
TEST_F(SimTest, AChipOutOfTheSocketIsGoneForEveryRequest) {
    struct Way {
        const char* name;
        // Each way has one action that takes the chip out and one that puts it back. The swap is
        // stopped by cycling with zero durations, after which the chip answers again.
        std::function<void(SimProgrammer&)> out, in;
    } ways[] = {
        {"taken out", [](SimProgrammer& s) { s.SetSocketEmpty(true); },
         [](SimProgrammer& s) { s.SetSocketEmpty(false); }},
        {"the swap's out phase",
         [](SimProgrammer& s) {
             s.CycleSocket(std::chrono::milliseconds(1), std::chrono::hours(1));
             // The clock, not another thread, turns the phase: an hour out from a millisecond on.
             std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(1));
         },
         [](SimProgrammer& s) { s.CycleSocket({}, {}); }},
    };
    SimNandChip model;
    model.makerCode = 0xEC;
    model.blockCount = 8;
    UseNand(model);
    std::array<uint8_t, 48> all;
    all.fill(1);
    sim.SetSocketContacts(all);
    const uint32_t b = model.pageBytes * model.pagesPerBlock, spare = model.BlockSpareBytes();
    const std::vector<uint8_t> data = Pattern(b, 5), spareData = Pattern(spare, 60);
    // Block 1 is programmed with its data and spare and then copied, so that any change made while
    // the socket is empty would show.
    ASSERT_EQ(ProgramPiece(b, data.data(), b, spareData.data(), spare), 0);
    const std::vector<uint8_t> block1 = sim.NandBlock(1);
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        way.out(sim);
        const ProgrammerStatus scan = PinScan();
        EXPECT_EQ(std::vector<uint8_t>(scan.bytes.begin() + 2, scan.bytes.begin() + 8), std::vector<uint8_t>(6, 0));
        ASSERT_EQ(UsbVendorRequestOut(ReqStartFpga, FpgaStartAddress, kFpgaPage, 0, nullptr), 1u);
        ProgrammerStatus id = Routine(OpReadId);
        // With no chip present, both ID bytes read as 0xFF.
        EXPECT_EQ(id.bytes[2], 0xFF);
        EXPECT_EQ(id.bytes[4], 0xFF);
        // This erases the single block 1, which must fail and leave the copied block as it was.
        Patch(b, 0, 1);
        EXPECT_FALSE(Routine(OpErase).Passed());
        std::vector<uint8_t> back(b), backSpare(spare);
        EXPECT_NE(ReadPiece(b, 0, back.data(), b, backSpare.data(), spare, false), 0);
        // Programming block 2 must fail, and block 2 must stay erased.
        EXPECT_NE(ProgramPiece(2 * b, data.data(), b, spareData.data(), spare), 0);
        EXPECT_EQ(sim.NandBlock(1), block1);
        EXPECT_TRUE(sim.NandBlockErased(2));

        way.in(sim);
        EXPECT_EQ(Routine(OpReadId).bytes[2], 0xEC);
        EXPECT_EQ(ReadPiece(b, 0, back.data(), b, backSpare.data(), spare, false), 0);
        EXPECT_EQ(back, data);
    }
}

TEST_F(SimTest, ATransferRateCostsLatencyPerRequestAndBytesAtTheRate) {
    std::vector<std::string> observed;
    std::thread::id observerThread;
    sim.SetTransferObserver([&](const SimTransfer& t) {
        observed.push_back(t.Text());
        observerThread = std::this_thread::get_id();
    });
    // Each request costs 200 us, and each bulk byte costs 1 / 40e6 s, which is 25 ns.
    sim.SetTransferRate(40e6, std::chrono::microseconds(200));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(PrepareProgrammer(chip, state), 1u);
    const auto took = std::chrono::steady_clock::now() - start;
    long long bulkBytes = 0;
    for (const SimTransfer& t : sim.Transcript()) bulkBytes += t.bulkLength;
    // The set-up carries the images, so it moves well over 60000 bulk bytes. Those bytes alone
    // come to more than 1.5 ms at this rate.
    ASSERT_GT(bulkBytes, 60000);
    const auto modelled = std::chrono::microseconds(200) * sim.Transcript().size() +
                          std::chrono::nanoseconds(bulkBytes * 25);  // 40 MB/s: 25 ns a byte
    // The simulated time is compared in whole microseconds, so fractions below a microsecond on
    // either side cannot make the test fail.
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::microseconds>(sim.SimulatedTransferTime()),
              std::chrono::duration_cast<std::chrono::microseconds>(modelled));
    // Every transfer takes its whole cost, and a late wake-up is counted on top, never borrowed from the next.
    EXPECT_GE(took, modelled + sim.OversleptTime());
    EXPECT_EQ(observed, sim.TranscriptText());
    // The observer is called on the thread that made the request.
    EXPECT_EQ(observerThread, std::this_thread::get_id());
}

TEST_F(SimTest, BadImagesFailTheirFpgaStartWithFpgaFail) {
    struct Case {
        const char* name;
        std::function<void(MainWindowState&)> spoil;
        bool setupStatusFails;
    };
    const Case cases[] = {
        {"main configuration", [](MainWindowState& s) { MakeTaggedImages(s, "SIMDRV:N", "garbage"); }, true},
        {"pin-scan driver", [](MainWindowState& s) { s.FpgaImage[kPinScanDrvOffset] = 0xFF; }, false},
        {"pin-scan configuration", [](MainWindowState& s) { s.FpgaImage[kPinScanFpgaOffset] = 0xFF; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The images are rebuilt for each case, because every spoil changes the state it is given.
        MakeTaggedImages(state, "SIMDRV:N");
        c.spoil(state);
        ASSERT_EQ(PrepareProgrammer(chip, state), 1u) << "the set-up does not read the status";
        ProgrammerStatus status;
        ASSERT_EQ(ReadStatus(status), 1u);
        // A bad main configuration shows up in the status right after set-up. Bad pin-scan images
        // only show up once a pin scan starts them.
        EXPECT_EQ(status.SystemCode(), c.setupStatusFails ? 0x80 : 0);
        if (!c.setupStatusFails) EXPECT_EQ(PinScan().SystemCode(), 0x80);
        else EXPECT_EQ(Routine(OpReadId).SystemCode(), 0x80);
    }
}

TEST_F(SimTest, IdRoutineAnswersTheCodesInBytesTwoAndFour) {
    SimNandChip model;
    model.makerCode = 0xEC;
    model.deviceCode = 0xDA;
    UseNand(model);
    ProgrammerStatus status = Routine(OpReadId);
    EXPECT_EQ(status.bytes[2], 0xEC);
    EXPECT_EQ(status.bytes[4], 0xDA);
    // The override replaces the model's ID codes, and ClearFaults removes it again.
    sim.OverrideIdCodes(0x98, 0xD1);
    status = Routine(OpReadId);
    EXPECT_EQ(status.bytes[2], 0x98);
    EXPECT_EQ(status.bytes[4], 0xD1);
    sim.ClearFaults();
    sim.SetSocketEmpty(true);
    status = Routine(OpReadId);
    EXPECT_EQ(status.bytes[2], 0xFF);
    // With over-current set, the system code is 8, while the socket is still empty from the step
    // before.
    sim.SetOverCurrent(true);
    EXPECT_EQ(Routine(OpReadId).SystemCode(), 8);
}

TEST_F(SimTest, ARequestDelaySlowsEveryRequest) {
    sim.SetRequestDelay(std::chrono::milliseconds(20));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(PrepareProgrammer(chip, state), 1u);  // seven requests
    // Seven requests at 20 ms each take at least 140 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140));
}

TEST_F(SimTest, SelfTestDriverReportsEveryRecord) {
    // The driver tag selects the self-test driver, which answers OpRead with a 512-byte report
    // made of 32 records of 16 bytes each.
    MakeTaggedImages(state, "SIMDRV:T");
    sim.SetSelfTestFailure(5, {0x00, 0x0A, 0x10, 0xFF, 0x01, 0x02});
    ASSERT_EQ(PrepareProgrammer(chip, state), 1u);
    ASSERT_EQ(RunRoutine(OpRead), 1u);
    std::array<uint8_t, 512> report{};
    ASSERT_EQ(RequestBulkRead(ReqReadWindow, DataWindow, 512, report.data()), BulkResult::Done);
    auto record = [&](int k) { return std::string(report.begin() + 16 * k, report.begin() + 16 * k + 16); };
    EXPECT_EQ(record(0), "Selftest Ver 1.0");
    EXPECT_EQ(record(1), "Pull-High:-Pass-");
    EXPECT_EQ(record(17), "Vcc C    :-Pass-");
    // Record 5 keeps its 10-character label, and the six failure bytes fill the rest of its 16
    // bytes.
    EXPECT_EQ(record(5), std::string("GND ON   :") + std::string("\x00\x0A\x10\xFF\x01\x02", 6));
}

TEST_F(SimTest, StrictModeNamesTrafficTheFirmwareWouldRefuse) {
    std::vector<std::string> seen;
    // The fixture's callback is replaced, so refusals are collected here instead of failing the
    // test.
    sim.SetStrict(true, [&](const std::string& v) { seen.push_back(v); });
    uint8_t byte = 0;
    std::vector<uint8_t> buffer(32768);
    struct Case {
        const char* name;
        std::function<void()> act;
        const char* says;
    };
    const Case cases[] = {
        {"unannounced bulk", [&] { UsbBulkRead(1, &byte); }, "without its announcing request"},
        {"other length",
         [&] {
             // This announces a read of 0x4000 bytes, then asks for 32768, so the lengths
             // disagree.
             UsbVendorRequestOut(ReqReadWindow, DataWindow, 0x4000, 0, nullptr);
             UsbBulkRead(32768, buffer.data());
         },
         "another length"},
        {"request while pending",
         [&] {
             // The announced bulk is never taken, and another request follows while it is still
             // pending.
             UsbVendorRequestOut(ReqReadWindow, DataWindow, 0x4000, 0, nullptr);
             ProgrammerStatus status;
             ReadStatus(status);
         },
         "pending"},
        {"unknown request", [&] { UsbVendorRequestOut(0x60, 0, 0, 0, nullptr); }, "outside the set"},
        {"routine before set-up", [&] { RunRoutine(OpRead); }, "without the driver"},
        {"pin scan without its FPGA",
         [&] { UsbVendorRequestOut(ReqRunRoutine, DataWindow, PinScanRoutine, 0, nullptr); }, "pin-scan FPGA"},
        {"two threads",
         [&] {
             // The read is announced on this thread, and its bulk transfer arrives from another
             // one.
             UsbVendorRequestOut(ReqReadWindow, BlockStatusAddress, 1, 0, nullptr);
             std::thread([&] { UsbBulkRead(1, &byte); }).join();
         },
         "two threads"},
    };
    // The device is opened without any set-up, so the routine case finds no driver loaded.
    ASSERT_EQ(UsbOpenDevice(ProgrammerProductId), 1u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        c.act();
        ASSERT_FALSE(seen.empty());
        // Only the first message of each case is checked, and it must contain the case's phrase.
        EXPECT_NE(seen.front().find(c.says), std::string::npos) << seen.front();
    }
}

// Without a fixed chip the socket takes the geometry the host prepares for, keeps the contents while it
// stays the same, and starts blank when it changes.
TEST_F(SimTest, TheSocketFollowsTheChipTheHostPreparesFor) {
    SimChipHint hint;
    hint.makerCode = 0xAD;
    hint.deviceCode = 0x79;
    hint.blockCount = 8192;
    // Because no chip is fixed, the simulator builds its chip from this hint, together with the
    // geometry the host sends at set-up.
    sim.SetChipSource([&] { return std::optional<SimChipHint>(hint); });
    SetParam16(chip.DeviceParamBlock, param::page_size, 512);
    SetParam16(chip.DeviceParamBlock, param::PageOfBlock, 32);
    ASSERT_EQ(PrepareProgrammer(chip, state), 1u);
    ASSERT_TRUE(sim.NandChip());
    EXPECT_EQ(sim.NandChip()->pageBytes, 512u);
    EXPECT_EQ(sim.NandChip()->pagesPerBlock, 32u);
    EXPECT_EQ(sim.NandChip()->blockCount, 8192u);
    EXPECT_EQ(Routine(OpReadId).bytes[4], 0x79);
    const std::vector<uint8_t> zeros(16384, 0);
    // At 512 x 32, each block is 16384 bytes, so this zeroes block 1.
    ASSERT_EQ(ProgramPiece(16384, zeros.data(), 16384, zeros.data(), 0), 0);

    // With the geometry unchanged, the simulator keeps the hint's 8192 blocks and the chip's
    // contents, even though the host's block count has changed.
    SetParam16(chip.DeviceParamBlock, param::BlockCount, 0x100);  // as an erase leaves it
    ASSERT_EQ(PrepareProgrammer(chip, state), 1u);
    EXPECT_FALSE(sim.NandBlockErased(1)) << "same chip, same contents";
    EXPECT_EQ(sim.NandChip()->blockCount, 8192u);

    // A new page size and block size make a new chip, and the new chip starts erased.
    SetParam16(chip.DeviceParamBlock, param::page_size, 2048);
    SetParam16(chip.DeviceParamBlock, param::PageOfBlock, 64);
    ASSERT_EQ(PrepareProgrammer(chip, state), 1u);
    EXPECT_EQ(sim.NandChip()->pageBytes, 2048u);
    EXPECT_TRUE(sim.NandBlockErased(0));
}

}  // namespace
