// What each operation sends in the parameter block: the simulated programmer's copy at 0x0D00 after the
// operation's last command, against the block as the chip load left it plus the fields that operation
// writes (voltages, modes, block address and size, unit index and count, the invalid-block policy).
#include "tests/operations/engine_fixture.h"

namespace {

// Triplets with distinct values, so a triplet in the wrong words or one left from another operation shows.
// The invalid-block policy: mark at spare byte 3, check mode 2, the erased mark so no block reads invalid.
constexpr uint16_t kCheckPos = 3, kSetupMode = 2, kCheckValue = 0xFF;
constexpr Voltages kRead{31, 32, 33}, kProgram{41, 42, 43}, kErase{51, 52, 53}, kProtect{61, 62, 63}, kId{71, 72, 73};

class SentBlock : public EngineFixture {
protected:
    // The voltages, the invalid-block policy and a block as a load leaves it: the read triplet active,
    // and a value of its own in every word an operation might write.
    void Prepare() {
        for (auto [field, v] : {std::pair{&chip.read_vcc, kRead}, {&chip.program_vcc, kProgram},
                                {&chip.erase_vcc, kErase}, {&chip.protect_vcc, kProtect}, {&chip.id_vcc, kId}}) {
            field[0] = v.vcc;
            field[1] = v.vpp;
            field[2] = v.vhh;
        }
        state.SpareCheckPos = kCheckPos;
        state.SpareSetupMode = kSetupMode;
        state.SpareCheckValue = kCheckValue;
        DeviceParamBlock& b = chip.DeviceParamBlock;
        const std::pair<std::size_t, uint16_t> words[] = {
            {param::UnitOffset, 0x0111}, {param::UnitIndex, 0x0112}, {param::UnitCount, 0x0113},
            {param::ActiveVcc, kRead.vcc}, {param::ActiveVpp, kRead.vpp}, {param::ActiveVhh, kRead.vhh},
            {param::vc2, 0x0126},        {param::vp2, 0x0128},       {param::vh2, 0x012A},
            {param::read_mode, 1},       {param::erase_mode, 1},     {param::prog_mode, 1},
            {param::BlockAddressHi, 0x0182}, {param::BlockAddressLow, 0x0184},
            {param::BlockSizeHiBound, 0x01B0}, {param::BlockSizeLowBound, 0x01B2},
            {param::BlockTestPos, 0x01BA}, {param::BlockTestFlag, 0x01BC}, {param::BlockTestValue, 0x01BE}};
        for (auto [offset, value] : words) SetParam16(b, offset, value);
        loaded = b;
    }

    static void Triplet(DeviceParamBlock& b, const Voltages& v) {
        SetParam16(b, 0x20, v.vcc);
        SetParam16(b, 0x22, v.vpp);
        SetParam16(b, 0x26, v.vhh);  // the operation's VHH goes to vc2; 0x24 keeps the load's
    }
    static void Policy(DeviceParamBlock& b) {
        SetParam16(b, 0xBA, kCheckPos);
        SetParam16(b, 0xBC, kSetupMode);
        SetParam16(b, 0xBE, kCheckValue);
    }
    static void Address(DeviceParamBlock& b, uint32_t address) {
        SetParam16(b, 0x82, address >> 16);
        SetParam16(b, 0x84, address & 0xFFFF);
    }
    static void Unit(DeviceParamBlock& b, uint16_t offset, uint16_t index, uint16_t count) {
        SetParam16(b, 0x10, offset);
        SetParam16(b, 0x12, index);
        SetParam16(b, 0x14, count);
    }
    std::vector<uint8_t> Sent() const { return sim.Memory(0x0D00, 256); }

    DeviceParamBlock loaded{};
};

TEST_F(SentBlock, EveryOperationSendsItsOwnFields) {
    constexpr uint32_t kBlock = 2048 * 64;  // one 128 KB piece per block
    struct Case {
        const char* name;
        bool nand;
        bool wide;
        std::function<uint8_t()> run;
        std::function<void(DeviceParamBlock&)> fields;
    } cases[] = {
        // The ID check runs on a programmer an operation has prepared.
        {"ID check", true, false,
         [this] {
             if (!Engines().erase_1Click(0)) return uint8_t{0};
             chip.DeviceParamBlock = loaded;
             return Engines().CheckChipId(1);
         },
         [](DeviceParamBlock& b) { Triplet(b, kId); }},
        {"erase", true, false, [this] { return Engines().erase_1Click(0); },
         [](DeviceParamBlock& b) {
             Triplet(b, kErase);
             SetParam16(b, 0x32, 0x0101);
             SetParam16(b, 0xA0, 0x100);
             Address(b, 0);
             Policy(b);
         }},
        {"program blocks", true, false, [this] { return Engines().ProgramBlocks(); },
         [](DeviceParamBlock& b) {
             Triplet(b, kProgram);
             Address(b, 2 * kBlock);  // the last of data blocks 0 and 1 goes to chip block 2
             SetParam16(b, 0xB0, kBlock >> 16);
             SetParam16(b, 0xB2, kBlock & 0xFFFF);
             Policy(b);
         }},
        {"read blocks", true, false, [this] { return Engines().ReadBlocks(); },
         [](DeviceParamBlock& b) {
             Triplet(b, kRead);
             Address(b, 2 * kBlock);
             SetParam16(b, 0xB2, kBlock & 0xFFFF);  // the high half at 0xB0 is not written
             Policy(b);
         }},
        {"verify blocks", true, false, [this] { return Engines().verify_1Click(0); },
         [](DeviceParamBlock& b) {
             Triplet(b, kRead);
             Address(b, 2 * kBlock);
             SetParam16(b, 0xB2, kBlock & 0xFFFF);
             Policy(b);
         }},
        {"program in 8-bit units", false, false, [this] { return Engines().program_1Click(2); },
         [](DeviceParamBlock& b) {
             Triplet(b, kProgram);
             Unit(b, 0, 2, 0);
         }},
        {"program in 16-bit units", false, true, [this] { return Engines().program_1Click(2); },
         [](DeviceParamBlock& b) {
             Triplet(b, kProgram);
             Unit(b, 0x8000, 2, 0);
         }},
        {"confirm in units", false, false, [this] { return Engines().ConfirmMainArray(0); },
         [](DeviceParamBlock& b) {
             Triplet(b, kRead);
             Unit(b, 0, 2, 0);
         }},
        {"protect", false, false, [this] { return Engines().ProtectDevice(0); },
         [](DeviceParamBlock& b) { Triplet(b, kProtect); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.nand) {
            UseNand({2048, 64, 8});
            controls.StartBlockEdit = "1";
            controls.ProcessBlockEdit = "2";
        } else {
            UseLinear(c.wide, 0x2FFFF);  // three units
        }
        Prepare();
        ASSERT_EQ(c.run(), 1);
        DeviceParamBlock want = loaded;
        c.fields(want);
        EXPECT_EQ(Sent(), std::vector<uint8_t>(want.begin(), want.end()));
    }
}

}  // namespace
