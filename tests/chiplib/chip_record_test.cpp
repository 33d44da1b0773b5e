/*
 * Tests LoadChipIni by writing a chip file made from the base keys with a few keys changed or
 * removed, loading it, and checking the record, the window state and the messages shown.
 * Table-driven cases cover values that load, failures that must show one message and keep the
 * previous chip, each key's boundary, which file is read, line ends, image paths, and each key's
 * number rule. Image names are also checked in Big5 and for escaping the program folder.
 * ScopedMessages collects what would be shown, so tests can count and compare messages.
 * DecodeAllPinDef and the code helpers get their own tables at the end.
 */
#include "chiplib/chip_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "chip_fixture.h"
#include "platform/message_box.h"

namespace {
// Compared by value in LoadWith and the failure test, so a change carrying this string removes its
// key instead of setting it.
const std::string kRemove = "\x7F";  // as a change: the key is left out of the file

// Loads the base chip with the changes applied and asserts that it loaded with no message.
// IcSizeBytes is set to previousSize (0xDEAD by default) first, so a case can see whether the load
// left the size as it was.
void LoadWith(ChipFolder& f, const ChipKeys& changes, uint32_t previousSize = 0xDEAD) {
    ChipKeys keys = BaseChipKeys();
    for (const auto& [k, v] : changes) {
        // Both paths go through the fixture helpers. A set key keeps its base position, and a new
        // key goes last.
        if (v == kRemove) RemoveKey(keys, k);
        else SetKey(keys, k, v);
    }
    f.WriteChip(keys);
    f.chip.IcSizeBytes = previousSize;
    ScopedMessages messages;
    // An ASSERT in a helper returns only from the helper, so the caller's checks still run after a
    // failed load.
    ASSERT_EQ(LoadChipIni(f.chip, f.state), 1);
    EXPECT_TRUE(messages.shown.empty());
}

// Reads a 16-bit field through GetParam16 at a byte offset into DeviceParamBlock. The tables below
// name offsets by number in this form.
uint16_t Word(const ChipRecord& c, std::size_t offset) { return GetParam16(c.DeviceParamBlock, offset); }

// Message texts in the order shown, so a test can compare the whole list at once; an empty list
// means no message.
std::vector<std::string> Texts(const RecordingMessages& m) {
    std::vector<std::string> out;
    for (const auto& r : m.shown) out.push_back(r.text);
    return out;
}

// One load of the base chip changed by a few keys; the check looks at what the load produced.
struct LoadCase {
    const char* name;
    ChipKeys changes;
    // Receives the loaded record and state. Each case checks only the fields its keys affect.
    std::function<void(const ChipRecord&, const MainWindowState&)> check;
};

// Each case gets a fresh ChipFolder, so no case sees another's files, state or previous size.
TEST(LoadChipIni, ChipFileRulesGiveTheRecordAndStateValues) {
    const LoadCase cases[] = {
        {"missing ManCode gives 0x0E and keeps the ID check on", {{"ManCode", kRemove}},
         [](auto&, auto& s) { EXPECT_EQ(s.ManCode, 0x0E); }},
        {"NONE gives 0", {{"ManCode", "NONE"}}, [](auto&, auto& s) { EXPECT_EQ(s.ManCode, 0); }},
        {"00EC gives 0xEC", {{"DevCode", "00EC"}}, [](auto&, auto& s) { EXPECT_EQ(s.DevCode, 0xEC); }},
        {"EC gives 0xEC", {{"DevCode", "EC"}}, [](auto&, auto& s) { EXPECT_EQ(s.DevCode, 0xEC); }},
        {"A gives 0xA0", {{"DevCode", "A"}}, [](auto&, auto& s) { EXPECT_EQ(s.DevCode, 0xA0); }},
        {"16-bit chip below 64K words",
         {{"Data_Width", "0xFFFF"}, {"max_address_Mid", "0"}, {"max_address_Low", "0x7FFF"}},
         [](auto& c, auto& s) {
             // A low address of 0x7FFF gives 0x8000 words. At two bytes a word the size is 0x10000
             // bytes.
             EXPECT_EQ(Word(c, 0x14), 0x8000);
             EXPECT_EQ(c.IcSizeBytes, 0x10000u);
             EXPECT_EQ(s.BytesPerWord, 2u);
         }},
        {"16-bit chip of 4M words",
         {{"Data_Width", "0xFFFF"}, {"max_address_Mid", "0x3F"}, {"max_address_Low", "0xFFFF"}},
         [](auto& c, auto&) {
             // Mid 0x3F and Low 0xFFFF end at word 0x3FFFFF, so there are 0x400000 words, which is
             // 0x800000 bytes at two bytes a word.
             EXPECT_EQ(Word(c, 0x14), 0);
             EXPECT_EQ(c.IcSizeBytes, 0x800000u);
         }},
        {"extra area words count in the size",
         {{"max_address_Mid", "0"}, {"max_address_Low", "0x0FFF"}, {"ext_address_Low", "0x100"}},
         [](auto& c, auto& s) {
             // 0x1000 main words plus 0x100 extra words give 0x1100. At one byte a word, from the
             // base width 0x00FF, the size in bytes is the same number.
             EXPECT_EQ(Word(c, 0x14), 0x1100);
             EXPECT_EQ(c.IcSizeBytes, 0x1100u);
             EXPECT_EQ(s.BytesPerWord, 1u);
         }},
        {"mixed-case width on a small chip keeps the previous size",
         {{"Data_Width", "0xffFF"}, {"max_address_Mid", "0"}, {"max_address_Low", "0x7FFF"}},
         [](auto& c, auto& s) {
             // The same small chip as the 16-bit case above, but with 0xffFF. The width still
             // gives two bytes a word, yet the size stays at the 0xDEAD that LoadWith set.
             EXPECT_EQ(c.IcSizeBytes, 0xDEADu);
             EXPECT_EQ(s.BytesPerWord, 2u);
         }},
        {"mixed-case width on a large chip counts as 16-bit",
         {{"Data_Width", "0xffFF"}, {"max_address_Mid", "1"}, {"max_address_Low", "0xFFFF"}},
         [](auto& c, auto&) { EXPECT_EQ(c.IcSizeBytes, 0x40000u); }},
        {"width 0xFF gives one byte but no size", {{"Data_Width", "0xFF"}},
         [](auto& c, auto& s) {
             // 0xFF gives one byte a word like the base 0x00FF, but unlike it leaves the size at
             // 0xDEAD.
             EXPECT_EQ(s.BytesPerWord, 1u);
             EXPECT_EQ(c.IcSizeBytes, 0xDEADu);
         }},
        {"other width numbers are kept", {{"Data_Width", "8"}},
         [](auto&, auto& s) { EXPECT_EQ(s.BytesPerWord, 8u); }},
        {"PIN 48 maps ground pins unchanged", {{"PIN", "48"}, {"Gnd_pin1", "13"}, {"Gnd_pin2", "36"}},
         [](auto& c, auto&) { EXPECT_EQ(Word(c, 0x2C), 0x240D); }},
        {"PIN 32 centres the package", {{"PIN", "32"}, {"Vcc_pin1", "32"}},
         [](auto& c, auto& s) {
             // In a 32-pin package, pin 32 becomes 40 (0x28), eight pins on, in the low byte of
             // the word at 0x2E. VccPin2Raw is 0 because the base keys have no Vcc_pin2.
             EXPECT_EQ(Word(c, 0x2E), 0x0028);
             EXPECT_EQ(s.VccPin2Raw, 0u);
         }},
        {"no second supply pin: kept for the pin check, no pin sent", {{"PIN", "32"}, {"Vcc_pin2", "0xFF"}},
         [](auto& c, auto& s) {
             // The raw value is kept in the state even though the word sent carries no pin for it.
             EXPECT_EQ(s.VccPin2Raw, 0xFFu);
             EXPECT_EQ(Word(c, 0x2E) >> 8, 0);  // not 0xFF + 8 wrapped to socket pin 7
         }},
        {"an odd package reaches the last socket pin", {{"PIN", "47"}, {"Vcc_pin2", "47"}, {"Gnd_pin1", "1"}},
         [](auto& c, auto& s) {
             // Pin 47 lands on socket pin 48 and pin 1 on socket pin 2, so the 47-pin package is
             // shifted by one.
             EXPECT_EQ(Word(c, 0x2E) >> 8, 48);
             EXPECT_EQ(Word(c, 0x2C) & 0xFF, 2);
             EXPECT_EQ(s.VccPin2Raw, 47u);
         }},
        {"a chip file without PIN or pins puts nothing in the socket",
         {{"PIN", kRemove}, {"Vcc_pin2", "0xFF"}},
         [](auto& c, auto& s) {
             // Without PIN there is no package to place pins in. Both pin words are 0 even though
             // Vcc_pin2 is given, and its raw value is still kept.
             EXPECT_EQ(Word(c, 0x2C), 0);
             EXPECT_EQ(Word(c, 0x2E), 0);
             EXPECT_EQ(s.VccPin2Raw, 0xFFu);
         }},
        {"the largest block a chunk file holds, as many as the image holds",
         {{"page_size", "0x8000"}, {"PageOfBlock", "0x8000"}, {"BlockCount", "1024"}},
         [](auto& c, auto&) { EXPECT_EQ(Word(c, 0xA2), 0x8000); }},
        {"a block count past the 16-bit field is the program's to split", {{"BlockCount", "0x10001"}},
         [](auto& c, auto&) { EXPECT_EQ(Word(c, 0xA0), 1); }},
        {"a 4 GiB chip less one byte", {{"max_address_Mid", "0xFFFF"}, {"max_address_Low", "0xFFFE"}},
         [](auto& c, auto&) {
             // Mid 0xFFFF and Low 0xFFFE end at 0xFFFFFFFE, so the size is 0xFFFFFFFF bytes, the
             // largest the 32-bit size holds without wrapping.
             EXPECT_EQ(c.IcSizeBytes, 0xFFFFFFFFu);
             EXPECT_FALSE(IcSizeWraps(c));
             EXPECT_EQ(Word(c, 0x14), 0);
         }},
        // From 4 GiB on the size is counted in 32 bits and wraps; the uncut size goes with it.
        {"a 32 Gbit chip", {{"max_address_Mid", "0xFFFF"}, {"max_address_Low", "0xFFFF"}, {"BlockCount", "32768"}},
         [](auto& c, auto&) {
             // 0xFFFF:0xFFFF ends at 0xFFFFFFFF, so the chip is 2^32 bytes. The 32-bit size wraps
             // to 0 while IcSizeFullBytes keeps 0x100000000, and IcSizeWraps reports the wrap.
             EXPECT_EQ(c.IcSizeBytes, 0u);
             EXPECT_EQ(c.IcSizeFullBytes, 0x100000000u);
             EXPECT_TRUE(IcSizeWraps(c));
             EXPECT_EQ(Word(c, 0x14), 0);
             // 32768 blocks of 2048 x 64 bytes make the same 4 GiB. 32768 is 0x8000, which still
             // fits the 16-bit field.
             EXPECT_EQ(Word(c, 0xA0), 0x8000);
         }},
        {"a 16-bit chip of 2G words",
         {{"Data_Width", "0xFFFF"}, {"max_address_Mid", "0x7FFF"}, {"max_address_Low", "0xFFFF"}},
         [](auto& c, auto&) {
             // 0x80000000 words at two bytes a word are 2^32 bytes, so the 32-bit size wraps to 0
             // here too.
             EXPECT_EQ(c.IcSizeBytes, 0u);
             EXPECT_EQ(c.IcSizeFullBytes, 0x100000000u);
         }},
        {"4 GiB and 2 KiB with the extra area",
         {{"max_address_Mid", "0xFFFF"}, {"max_address_Low", "0xFFFF"}, {"ext_address_Low", "0x800"}},
         [](auto& c, auto&) {
             // The 2^32 main bytes wrap to 0, so the 32-bit size is just the 0x800 extra bytes.
             // The full size adds them to 0x100000000.
             EXPECT_EQ(c.IcSizeBytes, 0x800u);
             EXPECT_EQ(c.IcSizeFullBytes, 0x100000800u);
             EXPECT_EQ(Word(c, 0x14), 0x800);  // the unit count of the words counted in 32 bits
         }},
        {"a 16-bit chip of 8 GiB and its extra area",
         {{"Data_Width", "0xFFFF"}, {"max_address_Mid", "0xFFFF"}, {"max_address_Low", "0xFFFF"},
          {"ext_address_Hi", "0xFFFF"}, {"ext_address_Low", "0xFFFF"}},
         [](auto& c, auto&) {
             // 2^32 main words plus 0xFFFFFFFF extra words are 0x1FFFFFFFF words, which is
             // 0x3FFFFFFFE bytes at two bytes a word. The low 32 bits of that are 0xFFFFFFFE.
             EXPECT_EQ(c.IcSizeBytes, 0xFFFFFFFEu);
             EXPECT_EQ(c.IcSizeFullBytes, 0x3FFFFFFFEu);
             EXPECT_EQ(Word(c, 0x14), 0);
         }},
        // The loader reads no BadBlockUpBound; the block engines take a negative one as it stands.
        {"a negative BadBlockUpBound", {{"BadBlockUpBound", "-1"}}, [](auto&, auto&) {}},
        {"negative fuse dimensions count as set", {{"fuse_row", "-1"}, {"fuse_col", "-8"}},
         [](auto&, auto& s) { EXPECT_EQ(s.HasFuseMap, 1); }},
        {"a negative fuse row with no columns", {{"fuse_row", "-1"}, {"fuse_col", "0"}},
         [](auto&, auto& s) { EXPECT_EQ(s.HasFuseMap, 0); }},
        {"start address from the low text", {{"start_address_Hi", "0"}, {"start_address_Low", "0x10"}},
         [](auto& c, auto&) { EXPECT_EQ(c.StartAddress, 0x10u); }},
        {"start address zero", {{"start_address_Hi", "0"}, {"start_address_Low", "0"}},
         [](auto& c, auto&) { EXPECT_EQ(c.StartAddress, 0u); }},
        {"start address texts other than 0", {{"start_address_Hi", "0x0"}, {"start_address_Low", "0"}},
         [](auto& c, auto&) {
             // "0x0" is 0 as a number, but the high half's text is kept as written.
             EXPECT_EQ(c.StartAddress, 0u);
             EXPECT_EQ(c.StartAddressHiText, "0x0");
         }},
        {"start address both halves", {{"start_address_Hi", "2"}, {"start_address_Low", "0x30"}},
         [](auto& c, auto&) { EXPECT_EQ(c.StartAddress, 0x20030u); }},
        {"fuse type 0x01", {{"Option_Fuse_Type", "0x01"}}, [](auto& c, auto&) { EXPECT_EQ(c.Option_Fuse_Type, 1); }},
        {"fuse type 01", {{"Option_Fuse_Type", "01"}}, [](auto& c, auto&) { EXPECT_EQ(c.Option_Fuse_Type, 1); }},
        {"fuse type 1", {{"Option_Fuse_Type", "1"}},
         [](auto& c, auto&) {
             // "1" leaves the record field at 0 while the parameter word at 0x64 gets 1. Only
             // "0x01" and "01" give 1 in the field; "0X01", with a capital X, does not.
             EXPECT_EQ(c.Option_Fuse_Type, 0);
             EXPECT_EQ(Word(c, 0x64), 1);
         }},
        {"fuse type 0X01", {{"Option_Fuse_Type", "0X01"}}, [](auto& c, auto&) { EXPECT_EQ(c.Option_Fuse_Type, 0); }},
        {"fuse map needs both dimensions", {{"fuse_row", "4"}, {"fuse_col", "0"}},
         [](auto&, auto& s) { EXPECT_EQ(s.HasFuseMap, 0); }},
        {"fuse map", {{"fuse_row", "4"}, {"fuse_col", "8"}}, [](auto&, auto& s) { EXPECT_EQ(s.HasFuseMap, 1); }},
        {"note without lines", {{"IC_Information1", "None"}, {"IC_Information2", "more"}},
         [](auto& c, auto&) { EXPECT_EQ(c.NoteText, "IC Information : \n"); }},
        {"note stops at the first None",
         {{"IC_Information1", "one"}, {"IC_Information2", "two"}, {"IC_Information3", "None"},
          {"IC_Information4", "four"}},
         [](auto& c, auto&) { EXPECT_EQ(c.NoteText, "IC Information : \none\ntwo\n"); }},
        {"fifth note line has no line break",
         {{"IC_Information1", "1"}, {"IC_Information2", "2"}, {"IC_Information3", "3"},
          {"IC_Information4", "4"}, {"IC_Information5", "5"}},
         [](auto& c, auto&) {
             // The heading is also kept alone in NoteHeading, without the newline that follows it
             // in NoteText.
             EXPECT_EQ(c.NoteText, "IC Information : \n1\n2\n3\n4\n5");
             EXPECT_EQ(c.NoteHeading, "IC Information : ");
         }},
        {"don't-care text keeps twelve characters", {{"Data_DoNotCare", "0123456789ABCDEF"}},
         [](auto& c, auto&) { EXPECT_EQ(c.Data_DoNotCare, "0123456789AB"); }},
        {"lenient keys give 0 on bad text", {{"BlockCount", "many"}, {"NFLASH", "yes"}},
         [](auto& c, auto&) {
             // Lenient keys whose text is no number leave 0 in their fields instead of stopping
             // the load, and the chip still counts as loaded.
             EXPECT_EQ(Word(c, 0xA0), 0);
             EXPECT_EQ(c.NFLASH, 0u);
         }},
        {"texts as written", {{"BRAND", "CMOS45"}, {"Type", "PLD"}, {"PINSCAN_STATUS", "0x0"}},
         [](auto& c, auto&) {
             // Text keys are stored as written, with no number conversion. Data_Width keeps its
             // base text, while BytesPerWord holds its number.
             EXPECT_EQ(c.BRAND, "CMOS45");
             EXPECT_EQ(c.Type, "PLD");
             EXPECT_EQ(c.PINSCAN_STATUS, "0x0");
             EXPECT_EQ(c.Data_Width, "0x00FF");
         }},
        {"pin code from the fifth character", {{"AllPinDef", "xxxx20000000000000"}},
         [](auto& c, auto&) {
             // The code is taken from the fifth character on, so "xxxx" is skipped, and a leading
             // 2 sets socket pin 1 alone, as in the DecodeAllPinDef table below.
             EXPECT_EQ(c.AllPinFlags[0], 1);
             EXPECT_EQ(std::count(c.AllPinFlags.begin(), c.AllPinFlags.end(), 1), 1);
         }},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ChipFolder f;
        LoadWith(f, c.changes);
        c.check(f.chip, f.state);
        // Every case here loads fully, so none may leave a missing-file count.
        EXPECT_EQ(f.chip.MissingFileCount, 0);
    }
}

// The set argument picks which vcc key goes into the active word, in the order read, program,
// erase, protect, id, test for sets 0 to 5. Sets 6 and -1 give 0.
TEST(LoadChipIni, TheVoltageSetChoosesTheActiveTriplet) {
    const struct {
        int set;
        uint16_t vcc;
    } cases[] = {{0, 31}, {1, 32}, {2, 33}, {3, 34}, {4, 35}, {5, 36}, {6, 0}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        ChipFolder f;
        ChipKeys keys = BaseChipKeys();
        // The six vcc keys get distinct values, so the active word shows which one was chosen.
        for (const auto& [k, v] : ChipKeys{{"read_vcc", "31"}, {"program_vcc", "32"}, {"erase_vcc", "33"},
                                           {"protect_vcc", "34"}, {"id_vcc", "35"}, {"test_vcc", "36"}})
            SetKey(keys, k, v);
        f.WriteChip(keys);
        ScopedMessages messages;
        ASSERT_EQ(LoadChipIni(f.chip, f.state, c.set), 1);
        EXPECT_EQ(GetParam16(f.chip.DeviceParamBlock, param::ActiveVcc), c.vcc);
        // The per-operation fields are filled whatever the set.
        EXPECT_EQ(f.chip.read_vcc, 31);
        EXPECT_EQ(f.chip.id_vcc, 35);
    }
}

// A load that stops must leave the previous chip whole and mark the chip not ready.
// 16 384 times ".\\": a name that stays in the image folder and names it.
const std::string kStaySteps = [] {
    std::string steps;
    // Each step is two bytes, so the name comes to 32 768 bytes.
    for (int i = 0; i < 16384; ++i) steps += ".\\";
    return steps;
}();

// A load that must fail: its key changes, the images to delete first, and the single message
// expected.
struct FailureCase {
    const char* name;
    ChipKeys changes;
    std::vector<std::string> missingImages;
    std::string message;
};

// Each case loads a good chip, then a changed file that fails. The record, note, ManCode and FPGA
// image must stay as they were, and the chip must be marked not ready.
TEST(LoadChipIni, AFailedLoadShowsOneMessageAndKeepsThePreviousChip) {
    const FailureCase cases[] = {
        {"no pulse units",
         {{"program_pulse_unit", kRemove}, {"erase_pulse_unit", kRemove}, {"protect_pulse_unit", kRemove},
          {"unprotect_pulse_unit", kRemove}},
         {},
         "INI:Program_pulse_unit Error !"},
        {"unit names are exact", {{"erase_pulse_unit", "ms"}}, {}, "INI:Erase_pulse_unit Error !"},
        {"protect unit", {{"protect_pulse_unit", "uSec"}}, {}, "INI:Protect_pulse_unit Error !"},
        {"unprotect unit", {{"unprotect_pulse_unit", "0"}}, {}, "INI:Unprotect_pulse_unit Error !"},
        // Values that cannot be right stop the load at their key, as the pulse units do.
        {"page geometry past its 16-bit fields",
         {{"Data_Width", "16"}, {"page_size", "0x40000000"}, {"PageOfBlock", "0x40000000"}}, {}, "INI:PageOfBlock Error !"},
        {"a page larger than a chunk file", {{"Data_Width", "0x10000"}, {"page_size", "0xFFFF"}}, {},
         "INI:Page_size Error !"},
        {"a chip of two billion blocks", {{"BlockCount", "2147483647"}}, {}, "INI:BlockCount Error !"},
        {"a block larger than a chunk file", {{"page_size", "0x8000"}, {"PageOfBlock", "0x8001"}}, {},
         "INI:PageOfBlock Error !"},
        {"a package larger than the socket", {{"PIN", "200"}}, {}, "INI:PIN Error !"},
        {"a supply pin outside the socket", {{"Vcc_pin1", "90"}}, {}, "INI:Vcc_pin1 Error !"},
        {"a pin past the socket's end on a small package", {{"PIN", "32"}, {"Gnd_pin1", "41"}}, {},
         "INI:Gnd_pin1 Error !"},
        {"a negative pin", {{"Gnd_pin2", "-1"}}, {}, "INI:Gnd_pin2 Error !"},
        {"a second supply pin outside the socket", {{"Vcc_pin2", "0x1FF"}}, {}, "INI:Vcc_pin2 Error !"},
        {"a supply pin that would wrap in 32 bits", {{"PIN", "8"}, {"Vcc_pin1", "2147483647"}}, {},
         "INI:Vcc_pin1 Error !"},
        {"a pin named without PIN", {{"PIN", kRemove}, {"Gnd_pin1", "13"}}, {}, "INI:PIN Error !"},
        {"an image name that is absolute", {{"PinScanDRV", "/etc/hostname"}}, {}, "No found /etc/hostname"},
        {"ignored strict key must still convert", {{"IniVersion", "v1"}}, {}, "'v1' is not a valid integer value"},
        {"present but empty strict key", {{"PIN", ""}}, {}, "'' is not a valid integer value"},
        {"the first bad key in file order is reported",
         {{"program_pulse_unit", "ns"}, {"program_times", "once"}}, {}, "INI:Program_pulse_unit Error !"},
        {"driver reported before the FPGA file", {}, {"USER.DRV", "MAIN.FPG"}, "No found USER.DRV"},
        {"FPGA file", {}, {"MAIN.FPG", "PS.FPG"}, "No found MAIN.FPG"},
        {"pin-scan driver before pin-scan FPGA", {}, {"PS.FPG", "PS.DRV"}, "No found PS.DRV"},
        {"pin-scan FPGA", {}, {"PS.FPG"}, "No found PS.FPG"},
        {"missing image key", {{"UserWav", kRemove}}, {}, "No found None"},
        {"empty image key names the folder", {{"PinScanFPGA", ""}}, {}, "No found "},
        // A name from the chip file shows whole, as the file writes it.
        {"an image name in two kinds of separator", {{"PinScanDRV", "sub\\dir/x.drv"}}, {}, "No found sub\\dir/x.drv"},
        {"a name as long as the field", {{"UserWav", "W\\" + std::string(125, 'W')}}, {},
         "No found W\\" + std::string(125, 'W')},
        {"a very long image name", {{"UserWav", std::string(200, 'W') + ".DRV"}}, {},
         "No found " + std::string(200, 'W') + ".DRV"},
        // A 32 KB line naming the image folder itself, in parts that cost as much as long names.
        {"an image name of 16 384 steps that stay", {{"UserWav", kStaySteps}}, {}, "No found " + kStaySteps},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        ChipFolder f;
        // The first good load gives the chip that the failed load must leave whole.
        LoadWith(f, {});  // the previous chip
        // A copy taken now, to compare the parameter block and note against after the failure.
        const ChipRecord before = f.chip;
        const std::vector<uint8_t> fpgaBefore = f.state.FpgaImage;
        // 0x55 differs from the 0xAD the new file gives, so a ManCode set before the failure would
        // show.
        f.state.ManCode = 0x55;

        ChipKeys keys = BaseChipKeys();
        // The new file differs from the previous chip in ManCode, block count and note, so any
        // field taken from it would show against before.
        SetKey(keys, "ManCode", "00AD");
        SetKey(keys, "BlockCount", "7");
        SetKey(keys, "IC_Information1", "new chip");
        for (const auto& [k, v] : c.changes) {
            if (v == kRemove) RemoveKey(keys, k);
            else SetKey(keys, k, v);
        }
        f.WriteChip(keys);
        // The driver file changes too, so the new chip's images are not the previous ones.
        f.WriteImage("USER.DRV", "another driver");
        for (const std::string& image : c.missingImages) f.RemoveImage(image);
        // Set so the test can see that a failed load clears it.
        f.state.ChipRestored = 1;

        ScopedMessages messages;
        EXPECT_EQ(LoadChipIni(f.chip, f.state), 0);
        // Exactly one message, even where several keys are wrong: the first bad key in file order
        // stops the load.
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, c.message);
        // A failed load sets MissingFileCount to 1, while the parameter block keeps the previous
        // chip.
        EXPECT_EQ(f.chip.MissingFileCount, 1);
        EXPECT_EQ(f.chip.DeviceParamBlock, before.DeviceParamBlock);
        EXPECT_EQ(f.chip.NoteText, before.NoteText);
        EXPECT_EQ(f.state.ManCode, 0x55);
        // The previous FPGA image must stay byte for byte, so no bytes of the new images may
        // remain after the failure.
        EXPECT_EQ(f.state.FpgaImage, fpgaBefore);
        EXPECT_EQ(f.state.ChipRestored, 0);
    }
}

// Each number the host uses itself, at the last value a chip file may give it and the first it may not.
// Past the end the load stops at the key: the host must never work from a number the programmer gets cut
// to a 16-bit field, a negative count or size, a chip larger than its image can hold, or a pin that the
// chip's package does not have. The base chip is 2048 x 64 bytes a block, 8-bit, in a 48-pin package.
TEST(LoadChipIni, EachNumberTheHostUsesIsRefusedPastItsLastValue) {
    // Each row gives a key, the last value that loads, the first that is refused, keys it depends
    // on set first, and the refusal's message.
    struct Boundary {
        std::string key, allowed, refused;
        ChipKeys with;  // keys the boundary depends on
        std::string message;
    };
    // Not const, because a pair of rows per voltage key is appended below.
    std::vector<Boundary> cases = {
        {"BlockCount", "0", "-1", {}, "INI:BlockCount Error !"},
        // 1024 chunk files of 8192 blocks of 128 KiB; without page geometry the image's blocks are 64 KiB.
        {"BlockCount", "8388608", "8388609", {}, "INI:BlockCount Error !"},
        {"BlockCount", "16777216", "16777217", {{"page_size", "0"}}, "INI:BlockCount Error !"},
        {"PageOfBlock", "0", "-1", {}, "INI:PageOfBlock Error !"},
        {"PageOfBlock", "0xFFFF", "0x10000", {{"page_size", "512"}}, "INI:PageOfBlock Error !"},
        {"page_size", "0", "-1", {}, "INI:Page_size Error !"},
        {"page_size", "0xFFFF", "0x10000", {}, "INI:Page_size Error !"},
        {"BlockTestPos", "0", "-1", {}, "INI:BlockTestPos Error !"},
        {"BlockTestPos", "0xFFFF", "0x10000", {}, "INI:BlockTestPos Error !"},
        {"BlockTestValue", "0", "-1", {}, "INI:BlockTestValue Error !"},
        {"BlockTestValue", "0xFFFF", "0x10000", {}, "INI:BlockTestValue Error !"},
        {"start_address_Hi", "0", "-1", {}, "INI:Start_address_Hi Error !"},
        {"start_address_Hi", "0xFFFF", "0x10000", {}, "INI:Start_address_Hi Error !"},
        {"start_address_Low", "0", "-1", {}, "INI:Start_address_Low Error !"},
        {"start_address_Low", "0xFFFF", "0x10000", {}, "INI:Start_address_Low Error !"},
        {"max_address_Mid", "0", "-1", {}, "INI:Max_address_Mid Error !"},
        {"max_address_Mid", "0xFFFF", "0x10000", {{"max_address_Low", "0xFFFE"}}, "INI:Max_address_Mid Error !"},
        {"max_address_Low", "0", "-1", {}, "INI:Max_address_Low Error !"},
        {"max_address_Low", "0xFFFF", "0x10000", {}, "INI:Max_address_Low Error !"},
        {"ext_address_Hi", "0", "-1", {}, "INI:Ext_address_Hi Error !"},
        {"ext_address_Hi", "0xFFFF", "0x10000", {{"max_address_Mid", "0"}, {"max_address_Low", "0"}},
         "INI:Ext_address_Hi Error !"},
        {"ext_address_Low", "0", "-1", {}, "INI:Ext_address_Low Error !"},
        {"ext_address_Low", "0xFFFF", "0x10000", {}, "INI:Ext_address_Low Error !"},
        // A chip file without PIN may name no pin; a pin lies within its package, which fits the socket.
        {"PIN", "0", "-1", {}, "INI:PIN Error !"},
        {"PIN", "1", "0", {{"Vcc_pin1", "1"}}, "INI:PIN Error !"},
        {"PIN", "48", "49", {}, "INI:PIN Error !"},
        {"Gnd_pin2", "0", "-1", {}, "INI:Gnd_pin2 Error !"},
        {"Gnd_pin2", "47", "48", {{"PIN", "47"}}, "INI:Gnd_pin2 Error !"},
        {"Gnd_pin1", "0", "-1", {}, "INI:Gnd_pin1 Error !"},
        {"Gnd_pin1", "32", "33", {{"PIN", "32"}}, "INI:Gnd_pin1 Error !"},
        {"Vcc_pin2", "0", "-1", {}, "INI:Vcc_pin2 Error !"},
        {"Vcc_pin2", "48", "49", {}, "INI:Vcc_pin2 Error !"},
        {"Vcc_pin1", "0", "-1", {}, "INI:Vcc_pin1 Error !"},
        {"Vcc_pin1", "8", "9", {{"PIN", "8"}}, "INI:Vcc_pin1 Error !"},
    };
    // The record's supply voltages, in tenths of a volt, in their 16-bit fields.
    const std::pair<const char*, const char*> voltages[] = {
        {"id_vcc", "Id_vcc"},           {"id_vpp", "Id_vpp"},           {"id_vhh", "Id_vhh"},
        {"read_vcc", "Read_vcc"},       {"read_vpp", "Read_vpp"},       {"read_vhh", "Read_vhh"},
        {"erase_vcc", "Erase_vcc"},     {"erase_vpp", "Erase_vpp"},     {"erase_vhh", "Erase_vhh"},
        {"program_vcc", "Program_vcc"}, {"program_vpp", "Program_vpp"}, {"program_vhh", "Program_vhh"},
        {"protect_vcc", "Protect_vcc"}, {"protect_vpp", "Protect_vpp"}, {"protect_vhh", "Protect_vhh"}};
    // Each voltage key gets the same two rows, 0 against -1 and 0xFFFF against 0x10000, with the
    // key shown capitalised in its message.
    for (const auto& [key, shown] : voltages) {
        const std::string message = std::string("INI:") + shown + " Error !";
        cases.push_back({key, "0", "-1", {}, message});
        cases.push_back({key, "0xFFFF", "0x10000", {}, message});
    }
    for (const Boundary& c : cases) {
        SCOPED_TRACE(c.key + " " + c.allowed + ", not " + c.refused);
        ChipFolder f;
        ChipKeys keys = BaseChipKeys();
        // Dependencies go in first, so the boundary key's value is the only difference between the
        // two loads.
        for (const auto& [k, v] : c.with) SetKey(keys, k, v);
        SetKey(keys, c.key, c.allowed);
        f.WriteChip(keys);
        ScopedMessages messages;
        // The allowed value must load with no message at all.
        EXPECT_EQ(LoadChipIni(f.chip, f.state), 1);
        EXPECT_EQ(Texts(messages), std::vector<std::string>{});
        // The refused load reuses the same folder and message scope. Since the first load showed
        // nothing, the message list holds the refusal alone.
        SetKey(keys, c.key, c.refused);
        f.WriteChip(keys);
        EXPECT_EQ(LoadChipIni(f.chip, f.state), 0);
        EXPECT_EQ(Texts(messages), std::vector<std::string>{c.message});
        // The refusal also marks the chip not ready.
        EXPECT_EQ(f.chip.MissingFileCount, 1);
    }
}

// Two ways to have nothing to load. A named file that does not exist shows one message and marks
// the chip not ready; an empty name returns 0 silently and changes nothing.
TEST(LoadChipIni, NoChipFileAndNoFileName) {
    ChipFolder f;
    LoadWith(f, {});
    const ChipRecord before = f.chip;
    {
        ScopedMessages messages;
        f.chip.SelectedIcFile = f.state.AppDir + "\\INI\\TEST\\GONE.INI";
        EXPECT_EQ(LoadChipIni(f.chip, f.state), 0);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "IFile is not existence !!");
        EXPECT_EQ(f.chip.MissingFileCount, 1);
        EXPECT_EQ(f.chip.DeviceParamBlock, before.DeviceParamBlock);
    }
    {
        ScopedMessages messages;
        f.chip.SelectedIcFile.clear();
        // Reset first, so the empty-name load is seen to leave it as it is.
        f.chip.MissingFileCount = 0;
        EXPECT_EQ(LoadChipIni(f.chip, f.state), 0);
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_EQ(f.chip.MissingFileCount, 0);  // nothing altered
        EXPECT_EQ(f.chip.DeviceParamBlock, before.DeviceParamBlock);
    }
}

// Only a fresh selection (not restored, no keep flag) reads SelectedIcFile. That file does not
// exist here, so the load fails, but it becomes IcFileName. In the other cases the lower-case
// IcFileName is read and the load succeeds.
TEST(LoadChipIni, WhichFileIsRead) {
    const struct {
        const char* name;
        uint8_t restored;
        uint32_t keep;
        bool readsSelected;
    } cases[] = {
        {"a selection copies the chosen file", 0, 0, true},
        {"the restore keeps its file", 1, 0, false},
        {"a caller's file stays", 0, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChipFolder f;
        f.WriteChip(BaseChipKeys());
        const std::string written = f.state.AppDir + "\\ini\\test\\chip.ini";  // found without case
        f.chip.IcFileName = written;
        f.chip.SelectedIcFile = f.state.AppDir + "\\INI\\TEST\\OTHER.INI";
        f.chip.KeepIcFileName = c.keep;
        f.state.ChipRestored = c.restored;
        ScopedMessages messages;
        // 0 where the missing OTHER.INI was read, 1 where the lower-case name found the written
        // file.
        EXPECT_EQ(LoadChipIni(f.chip, f.state), c.readsSelected ? 0 : 1);
        EXPECT_EQ(f.chip.IcFileName, c.readsSelected ? f.chip.SelectedIcFile : written);
        // ChipRestored is cleared whichever file was read.
        EXPECT_EQ(f.state.ChipRestored, 0);
    }
}

// A chip file saved with CR-only line ends loads like its CR LF twin, instead of reading as one line
// whose first unit key is refused.
TEST(LoadChipIni, ACrOnlyChipFileLoadsLikeItsCrLfTwin) {
    ChipFolder f;
    f.WriteChip(BaseChipKeys());
    std::string text = TempDir::Read(f.dir / "INI/TEST/CHIP.INI");
    // Dropping every LF from the CR LF file leaves CR-only line ends.
    std::erase(text, '\n');
    f.dir.Write("INI/TEST/CHIP.INI", text);
    ScopedMessages messages;
    ASSERT_EQ(LoadChipIni(f.chip, f.state), 1);
    EXPECT_TRUE(messages.shown.empty());
    // Both values come after the first pulse-unit key in the base list, so they show the whole
    // file was read line by line.
    EXPECT_EQ(GetParam16(f.chip.DeviceParamBlock, param::BlockCount), 1024);
    EXPECT_EQ(GetParam16(f.chip.DeviceParamBlock, param::PageOfBlock), 64);
    EXPECT_EQ(f.chip.MissingFileCount, 0);
}

TEST(LoadChipIni, ImagePathsAndReadiness) {
    ChipFolder f;
    // Set beforehand, so the test can see a good load clear it.
    f.chip.MissingFileCount = 1;
    LoadWith(f, {});
    // Each image name is joined onto AppDir under FPGA with backslashes.
    EXPECT_EQ(f.chip.FPGAFile, f.state.AppDir + "\\FPGA\\MAIN.FPG");
    EXPECT_EQ(f.chip.UserWav, f.state.AppDir + "\\FPGA\\USER.DRV");
    EXPECT_EQ(f.chip.PinScanDRV, f.state.AppDir + "\\FPGA\\PS.DRV");
    EXPECT_EQ(f.chip.PinScanFPGA, f.state.AppDir + "\\FPGA\\PS.FPG");
    EXPECT_EQ(f.chip.MissingFileCount, 0);
    // A load whose four images were found marks them loaded.
    EXPECT_EQ(f.state.ImagesLoaded, 1);
}

// A chip file and image files named with 功 (A5 5C), 許 (B3 5C) and 也 (A4 5D) are found as written: the
// second byte of each is no separator, so 功.FPG is one file, not the file .FPG in a folder A5, which is
// there to be taken by mistake. An ASCII separator still names a folder.
TEST(LoadChipIni, ChipAndImageFilesNamedInBig5AreFoundAsWritten) {
    ChipFolder f;
    // The chip file's path on disk, with slash separators as the fixture's Write takes.
    const std::string chipFile = "INI/BIGFIVE/\xA5\x5C-C.INI";
    // The selected name uses backslash separators, and its last part holds the lead byte followed
    // by the 0x5C byte of the character.
    f.chip.SelectedIcFile = f.state.AppDir + "\\INI\\BIGFIVE\\\xA5\x5C-C.INI";
    ChipKeys keys = BaseChipKeys();
    SetKey(keys, "FPGAFile", "\xA5\x5C.FPG");
    SetKey(keys, "UserWav", "\xB3\x5C\\USER.DRV");
    SetKey(keys, "PinScanFPGA", "sub\\PS.FPG");
    SetKey(keys, "PinScanDRV", "\xA4\x5D.DRV");
    f.WriteChip(keys);
    std::filesystem::create_directories(f.dir / "INI/BIGFIVE");
    // WriteChip always writes INI/TEST/CHIP.INI, so the file is moved to its Big5 name.
    std::filesystem::rename(f.dir / "INI/TEST/CHIP.INI", f.dir / chipFile);
    // Each image holds distinct text, so the bytes found in the loaded images show which file was
    // read.
    f.WriteImage("\xA5\x5C.FPG", "gong");
    // A real folder named by the lead byte alone, holding .FPG: the file a split at the 0x5C byte
    // would reach instead of gong.
    f.WriteImage("\xA5/.FPG", "the byte A5 alone");
    // Written with a slash after the two-byte name, so this driver sits in a folder named by the
    // character. The chip file's ASCII backslash after it still separates.
    f.WriteImage("\xB3\x5C/USER.DRV", "xu");
    f.WriteImage("sub/PS.FPG", "sub");
    f.WriteImage("\xA4\x5D.DRV", "ye");
    ScopedMessages messages;
    ASSERT_EQ(LoadChipIni(f.chip, f.state), 1) << (messages.shown.empty() ? "" : messages.shown[0].text);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(f.chip.IcFileName, f.chip.SelectedIcFile);
    // Copies bytes of FpgaImage at an offset. The FPGA and pin-scan images each go into that one
    // buffer at their fixed offsets.
    const auto region = [&](std::size_t offset, std::size_t bytes) {
        return std::string(f.state.FpgaImage.begin() + std::ptrdiff_t(offset), f.state.FpgaImage.begin() + std::ptrdiff_t(offset + bytes));
    };
    EXPECT_EQ(region(kFpgaFileOffset, 4), "gong");
    EXPECT_EQ(region(kPinScanFpgaOffset, 3), "sub");
    EXPECT_EQ(region(kPinScanDrvOffset, 2), "ye");
    // The driver named by UserWav goes into DriverImage instead.
    EXPECT_EQ(std::string(f.state.DriverImage.begin(), f.state.DriverImage.begin() + 2), "xu");
}

// An image name that climbs out of the program folder, or a link in the image folder that leads out, names
// a file that is there and is still reported as missing: the chip file cannot make the program read and
// send another file. A sibling folder whose name begins like the image folder's is outside it too.
TEST(LoadChipIni, ImageNamesStayInsideTheProgramFolder) {
    ChipFolder f;
    // The outside folder sits beside the test folder, and its name begins with the test folder's
    // name plus "-outside".
    const std::filesystem::path outside = f.dir.path().parent_path() / (f.dir.path().filename().string() + "-outside");
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "X.FPG", std::ios::binary) << "outside";
    // Two steps up from the FPGA folder reach the test folder's parent, where the outside folder
    // is.
    const std::string climb = "..\\..\\" + outside.filename().string() + "\\X.FPG";
    std::filesystem::create_symlink(outside / "X.FPG", f.dir / "FPGA/LINKED.FPG");
    // FPGA2 and FPGA.old begin with FPGA, so links into them check that sharing a name's start is
    // not taken as being inside.
    for (const char* sibling : {"FPGA2", "FPGA.old"}) {
        f.dir.Write(std::string(sibling) + "/X.FPG", "beside");
        std::filesystem::create_symlink(f.dir / sibling / "X.FPG", f.dir / "FPGA" / (std::string(sibling) + ".LNK"));
    }
    // Each escaping name is tried under each of the four image keys. Each try expects the one
    // missing-file message with the name as written.
    for (const std::string& name : {climb, std::string("LINKED.FPG"), std::string("FPGA2.LNK"), std::string("FPGA.old.LNK")}) {
        for (const char* key : {"FPGAFile", "UserWav", "PinScanFPGA", "PinScanDRV"}) {
            SCOPED_TRACE(name + " as " + key);
            ChipKeys keys = BaseChipKeys();
            SetKey(keys, key, name);
            f.WriteChip(keys);
            ScopedMessages messages;
            EXPECT_EQ(LoadChipIni(f.chip, f.state), 0);
            EXPECT_EQ(Texts(messages), std::vector<std::string>{"No found " + name});
            EXPECT_EQ(f.chip.MissingFileCount, 1);
        }
    }
    // Removed here because it lies outside the TempDir that removes everything else.
    std::filesystem::remove_all(outside);
}

// Every numeric key of the chip file with a text no number rule accepts: a strict key stops the load
// with the conversion error and keeps the previous chip; a lenient key loads with its field at 0.
TEST(LoadChipIni, EveryNumericKeyFollowsItsNumberRule) {
    // "3.3" is not an integer, so each of these keys must stop the load with the conversion
    // message and keep the previous chip.
    const std::vector<std::string> strict = {
        "IniVersion", "start_address_Hi", "start_address_Low", "max_address_Mid", "max_address_Low",
        "ext_address_Hi", "ext_address_Low", "fuse_row", "fuse_col", "id_address", "id1_address", "id2_address",
        "id3_address", "Option_Fuse_Type", "id_vcc", "id_vpp", "id_vhh", "read_vcc", "read_vpp", "read_vhh",
        "erase_vcc", "erase_vpp", "erase_vhh", "program_vcc", "program_vpp", "program_vhh", "protect_vcc",
        "protect_vpp", "protect_vhh", "vc2", "vp2", "vh2", "Gnd_pin2", "Gnd_pin1", "PIN", "Vcc_pin2", "Vcc_pin1",
        "read_mode", "erase_mode", "blank_mode", "prog_mode", "verify_mode", "prot_mode", "test_mode", "id_mode",
        "program_pulse", "erase_pulse", "protect_pulse", "unprotect_pulse", "program_times", "erase_times",
        "protect_times", "unprotect_times", "program_retry", "erase_retry", "protect_retry", "unprotect_retry",
        "prot_address", "Current_Limit", "para1", "para2", "unprotect_mode", "page_size",
        // read only as the active triplet of voltage set 5
        "test_vcc", "test_vpp", "test_vhh"};
    for (const std::string& key : strict) {
        SCOPED_TRACE(key);
        // The test_ keys are read only under voltage set VoltageTest, so they load with that set
        // and the rest with VoltageRead.
        const int voltageSet = key.rfind("test_", 0) == 0 ? VoltageTest : VoltageRead;
        ChipFolder f;
        f.WriteChip(BaseChipKeys());
        ScopedMessages messages;
        // A good load first, so the refused load has a previous chip to keep.
        ASSERT_EQ(LoadChipIni(f.chip, f.state, voltageSet), 1);
        const ChipRecord before = f.chip;
        ChipKeys keys = BaseChipKeys();
        SetKey(keys, key, "3.3");
        f.WriteChip(keys);
        EXPECT_EQ(LoadChipIni(f.chip, f.state, voltageSet), 0);
        EXPECT_EQ(Texts(messages), std::vector<std::string>{"'3.3' is not a valid integer value"});
        EXPECT_EQ(f.chip.DeviceParamBlock, before.DeviceParamBlock);
        EXPECT_EQ(f.chip.MissingFileCount, 1);
    }

    // Each lenient key with a getter for the field it fills. The getter is read after a load with
    // 7, then after one with 3.3 in the same folder.
    const std::pair<std::string, std::function<uint32_t(const ChipRecord&, const MainWindowState&)>> lenient[] = {
        {"NFLASH", [](auto& c, auto&) { return c.NFLASH; }},
        {"BlockCount", [](auto& c, auto&) { return Word(c, 0xA0); }},
        {"PageOfBlock", [](auto& c, auto&) { return Word(c, 0xA2); }},
        {"ColumnHiUpperBound", [](auto& c, auto&) { return Word(c, 0x90); }},
        {"ColumnLowUpperBound", [](auto& c, auto&) { return Word(c, 0x92); }},
        {"PageHiUpperBound", [](auto& c, auto&) { return Word(c, 0x98); }},
        {"PageMidUpperBound", [](auto& c, auto&) { return Word(c, 0x9A); }},
        {"PageLowUpperBound", [](auto& c, auto&) { return Word(c, 0x9C); }},
        {"BlockSizeHiBound", [](auto& c, auto&) { return Word(c, 0xB0); }},
        {"BlockSizeLowBound", [](auto& c, auto&) { return Word(c, 0xB2); }},
        {"Data_Width", [](auto&, auto& s) { return s.BytesPerWord; }},
        {"PageSpareSize", [](auto& c, auto&) { return Word(c, 0xB8); }},
        {"BlockTestPos", [](auto& c, auto&) { return Word(c, 0xBA); }},
        {"BlockTestFlag", [](auto& c, auto&) { return Word(c, 0xBC); }},
        {"BlockTestValue", [](auto& c, auto&) { return Word(c, 0xBE); }},
        {"ReadCmdWait", [](auto& c, auto&) { return Word(c, 0xC0); }},
        {"ReadAddrWait", [](auto& c, auto&) { return Word(c, 0xC2); }},
        {"EraseCmdWait", [](auto& c, auto&) { return Word(c, 0xC4); }},
        {"EraseAddrWait", [](auto& c, auto&) { return Word(c, 0xC6); }},
        {"ProgCmdWait", [](auto& c, auto&) { return Word(c, 0xC8); }},
        {"ProgAddrWait", [](auto& c, auto&) { return Word(c, 0xCA); }},
        {"MarkCmdWait", [](auto& c, auto&) { return Word(c, 0xCC); }},
        {"MarkAddrWait", [](auto& c, auto&) { return Word(c, 0xCE); }},
        {"Intact", [](auto&, auto&) { return 0u; }},  // read and ignored
    };
    for (const auto& [key, field] : lenient) {
        SCOPED_TRACE(key);
        ChipFolder f;
        LoadWith(f, {{key, "7"}});
        const uint32_t previous = field(f.chip, f.state);
        // Intact is read but stored nowhere, so its getter gives 0 both times.
        EXPECT_TRUE(previous == 7 || key == "Intact");
        LoadWith(f, {{key, "3.3"}});
        // After 7, a 0 shows that the bad text reset the field rather than leaving it as it was.
        EXPECT_EQ(field(f.chip, f.state), 0u);
        EXPECT_EQ(f.chip.MissingFileCount, 0);
    }
}

// Bits map to socket pins from the top of the code. In the first digit, 2 is pin 1 and 1 is pin 2.
// Each of the next eleven digits gives four pins, 8 first. In the thirteenth digit, 8 and 4 are
// pins 47 and 48.
TEST(DecodeAllPinDef, CodeDigitsGiveTheSocketPins) {
    const struct {
        const char* code;
        std::vector<int> pins;  // socket pins expected to make contact
    } cases[] = {
        {"20000000000000", {1}},
        {"10000000000000", {2}},
        {"00000000000040", {48}},
        {"00000000000080", {47}},
        {"00000000000020", {}},          // below pin 48
        {"0000000000000F", {}},          // the last digit is not used
        {"000000000000C0", {47, 48}},
        {"000000000000c0", {47, 48}},    // lower case alike
        {"00000000000000", {}},
        {"", {}},                        // characters past the end count as 0
        {"2", {1}},
        {"40000000000000", {}},          // the top bits lie before pin 1
        {"01000000000000", {6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ChipRecord chip;
        // Filled with 7, so a flag the decoder leaves unwritten fails the at-most-1 check.
        chip.AllPinFlags.fill(7);
        DecodeAllPinDef(chip, c.code);
        std::vector<int> pins;
        for (int k = 1; k <= 48; ++k) {
            EXPECT_LE(chip.AllPinFlags[k - 1], 1);
            if (chip.AllPinFlags[k - 1]) pins.push_back(k);
        }
        EXPECT_EQ(pins, c.pins);
    }
    ChipRecord all;
    // Bits 2 and 1 of the first digit, eleven full digits, then 8 and 4 of the thirteenth: 2 + 44
    // + 2 = 48 pins.
    DecodeAllPinDef(all, "3FFFFFFFFFFFC0");
    EXPECT_EQ(std::count(all.AllPinFlags.begin(), all.AllPinFlags.end(), 1), 48);
}

TEST(ChipCodes, DigitsAndIdCodes) {
    // Hex digits in either case give their value; any other character, the NUL included, gives 0.
    const std::pair<char, int> digits[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'F', 15}, {'a', 10},
                                           {'f', 15}, {'G', 0}, {'x', 0},  {'\0', 0}, {' ', 0}};
    for (const auto& [c, v] : digits) EXPECT_EQ(HexDigitValue(c), v) << c;
    // Only upper-case NONE gives 0; None and none give 0x0E, the value a missing ManCode takes in
    // the load table. An empty text gives 0 like NONE.
    const std::pair<const char*, int> codes[] = {{"NONE", 0},  {"None", 0x0E}, {"00AD", 0xAD}, {"AD", 0xAD},
                                                 {"A", 0xA0},  {"", 0},        {"0AD", 0xD0},  {"12EC99", 0xEC},
                                                 {"none", 0x0E}};
    for (const auto& [text, v] : codes) EXPECT_EQ(DecodeChipCode(text), v) << text;
}
}  // namespace
