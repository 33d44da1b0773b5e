/*
 * Tests the strict hex validators, the free-layout decoders that write an image into a
 * ChunkSeries, and HexImageWriter, using records from hex_builders.h. Validity cases start from
 * good records and change one thing. Decode cases compare the series' bytes with an expected image
 * made of fill plus the placed data. The file-level checks run under ScopedMessages to record
 * which message boxes each mode shows. Series live in temporary folders and are emptied or made
 * anew before each case.
 */
#include "buffer/hex_formats.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>

#include "buffer/hex_image.h"
#include "hex_builders.h"
#include "platform/message_box.h"
#include "temp_dir.h"

namespace {

// Views the string's bytes without copying, so the span is only usable while the string lives
// unchanged.
std::span<const uint8_t> Bytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// Uses the strict layout, where the cases below show that blank lines between records and leading
// blanks are refused.
bool Valid(HexFormat format, const std::string& text) {
    return ParseHexText(format, Bytes(text), HexLayout::Strict, nullptr).status == HexStatus::Ok;
}

struct ValidityCase {
    const char* what;
    std::string text;
    bool valid;
};

// A hundred valid 16-byte records at ascending addresses, so the broken record comes only after
// the parser has gone far into the text.
std::string HundredGoodRecords() {
    std::vector<std::string> records;
    for (uint16_t i = 0; i < 100; ++i) records.push_back(IntelRecord(0, static_cast<uint16_t>(i * 16), std::vector<uint8_t>(16, uint8_t(i))));
    return Lines(records);
}

TEST(HexValidators, IntelFiles) {
    const std::string data = IntelRecord(0, 0, {1, 2, 3});
    const std::string end = IntelRecord(1, 0, {});
    std::string badSum = data;
    // Flipping the last digit between 0 and 1 keeps it a hex digit but makes the checksum wrong.
    badSum.back() = badSum.back() == '0' ? '1' : '0';
    std::string typeA = IntelRecord(0x0A, 0, {1});  // a hex type no Intel file has
    // Strict Intel rules shown here: CR LF or LF line ends but not CR alone. The end record is
    // optional, yet a file of only the end record is refused. Anything after the end record is
    // ignored. Data records with no data and extended linear address records of 4 bytes are
    // refused.
    const ValidityCase cases[] = {
        {"data and end, CR LF", Lines({data, end}), true},
        {"data and end, LF", Lines({data, end}, "\n"), true},
        {"CR only", Lines({data, end}, "\r"), false},
        {"no end record, ends after a line end", Lines({data, data}), true},
        {"no end record, no final line end", data, true},
        {"wrong checksum after 100 good records", HundredGoodRecords() + Lines({badSum}), false},
        {"only the end record", Lines({end}), false},
        {"type 0A", Lines({typeA, end}), false},
        {"type 06", Lines({IntelRecord(6, 0, {1}), end}), false},
        {"blank line after the end record", Lines({data, end}) + "\r\n", true},
        {"garbage after the end record", Lines({data, end}) + "junk", true},
        {"blank line between records", Lines({data}) + "\r\n" + Lines({end}), false},
        {"leading space", " " + Lines({data, end}), false},
        {"two records on one line", data + data + "\r\n", false},
        {"data record without data", Lines({IntelRecord(0, 0, {}), end}), false},
        {"extended linear address of 4 bytes", Lines({IntelRecord(4, 0, {0, 1, 0, 0}), data}), false},
        {"start linear address of 4 bytes", Lines({IntelRecord(5, 0, {0, 0, 1, 0}), data}), true},
        {"cut-off record", Lines({data}) + data.substr(0, 9), false},
        {"end record with a wrong checksum", Lines({data, ":00000001FE"}), false},
        {"non-hex digit in the data", Lines({":01000000G0EF"}), false},
    };
    for (const auto& c : cases) EXPECT_EQ(Valid(HexFormat::Intel, c.text), c.valid) << c.what;
}

TEST(HexValidators, MotorolaFiles) {
    const std::string s0 = SRecord(0, 0, 2, {'h', 'i'});
    const std::string s1 = SRecord(1, 0x1234, 2, {1, 2, 3});
    const std::string s9 = SRecord(9, 0, 2, {});
    std::string badS5 = SRecord(5, 1, 2, {});
    badS5.back() = badS5.back() == '0' ? '1' : '0';
    // Unlike Intel's end record, S9 does not end the checks: a broken S5 after it, or a blank line
    // at the end, still refuses the file.
    const ValidityCase cases[] = {
        {"S0 S1 S9", Lines({s0, s1, s9}), true},
        {"LF line ends", Lines({s0, s1, s9}, "\n"), true},
        {"lower-case marks", Lines({"s" + s1.substr(1), s9}), true},
        {"S5 with a wrong checksum after S9", Lines({s0, s1, s9, badS5}), false},
        {"S6 is a count record", Lines({s1, SRecord(6, 1, 3, {}), s9}), true},
        {"S4", Lines({s1, SRecord(4, 0, 2, {}), s9}), false},
        {"S2 and S3 with their address lengths", Lines({SRecord(2, 0x123456, 3, {9}), SRecord(3, 0x12345678, 4, {9})}), true},
        {"S3 record too short for its address", Lines({SRecord(3, 0x1234, 2, {})}), false},
        {"S9 carrying data", Lines({s1, SRecord(9, 0, 2, {1})}), false},
        {"blank line at the end", Lines({s1, s9}) + "\r\n", false},
        {"S2 with a wrong checksum", Lines({s1, SRecord(2, 0x10000, 3, {1}).substr(0, 12) + "00"}), false},
    };
    for (const auto& c : cases) EXPECT_EQ(Valid(HexFormat::Motorola, c.text), c.valid) << c.what;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The record with its header checksum off by one; its data checksum still holds.
std::string TekBadHeader(std::string record) {
    // Index 8 is the second checksum digit, after the slash, four address digits, two count digits
    // and the first checksum digit.
    record[8] = record[8] == '0' ? '1' : '0';
    return record;
}

TEST(HexValidators, TektronixFiles) {
    const std::string rec = TekRecord(0x0100, {0x12, 0x34});
    ASSERT_EQ(rec.substr(0, 9), "/01000203");  // 0 + 1 + 0 + 0 + 0 + 2
    const std::string end = TekRecord(0, {});
    const std::string ext = TekExtRecord(6, 0x100, 4, {1, 2, 3});
    const std::string extEnd = TekExtRecord(8, 0, 1, {});
    std::string badData = rec;
    badData.back() = badData.back() == '0' ? '1' : '0';
    const std::string badHeader = TekBadHeader(rec);
    // Standard and extended records may not share a file. Extended address lengths run from 1 to 8
    // digits. Each of the two standard checksums is checked on its own.
    const ValidityCase cases[] = {
        {"standard record and end", Lines({rec, end}), true},
        {"extended records", Lines({ext, extEnd}), true},
        {"extended address lengths 1 and 8", Lines({TekExtRecord(6, 7, 1, {1}), TekExtRecord(6, 0xFFFFFF00, 8, {1})}), true},
        {"extended address length 9", Lines({TekExtRecord(6, 0, 9, {1})}), false},
        {"standard and extended mixed", Lines({rec, ext, extEnd}), false},
        {"wrong data checksum", Lines({badData, end}), false},
        {"wrong header checksum, right data checksum", Lines({badHeader, end}), false},
        {"blank line after the end record", Lines({rec, end}) + "\r\n", true},
        {"symbol record counted by the published character values", Lines({"%123FB5.data110312C", ext, extEnd}), true},
        {"lower-case extended records", Lower(Lines({ext, extEnd})), true},
        {"lower-case hex digits of a symbol record count by their value", Lines({"%1230a5.data1103bb8", ext, extEnd}), true},
        {"symbol names still count by their character values", Lines({"%1230a5.DATA1103bb8", ext, extEnd}), false},
    };
    for (const auto& c : cases) EXPECT_EQ(Valid(HexFormat::Tektronix, c.text), c.valid) << c.what;
}

TEST(HexValidators, FileChecksShowTheirMessagesByMode) {
    TempDir dir;
    const auto intel = dir / "a.hex";
    WriteText(intel, Lines({IntelRecord(0, 0, {1}), IntelRecord(1, 0, {})}));
    const auto missing = (dir / "none.hex").string();
    struct Case {
        int mode;
        std::string file;
        int (*check)(int, const std::string&, uint64_t);
        int result;
        std::string text, caption;  // empty: no message
    };
    // Each row gives the mode, the expected return and the single message expected, if any. Mode 0
    // shows nothing, and mode 1 shows an error only when the file is not that format. Mode 2 only
    // announces a match. A missing file returns 0.
    const Case cases[] = {
        {0, intel.string(), IsMotorolaHexFile, 0, "", ""},
        {1, intel.string(), IsMotorolaHexFile, 0, "File is not Motorola Hex format !", "ERROR !"},
        {2, intel.string(), IsIntelHexFile, 1, "This is Intel Hex format !", "Auto detect"},
        {1, intel.string(), IsIntelHexFile, 1, "", ""},
        {2, intel.string(), IsTektronixHexFile, 0, "", ""},
        {0, missing, IsIntelHexFile, 0, "", ""},
    };
    for (const auto& c : cases) {
        ScopedMessages messages;
        EXPECT_EQ(c.check(c.mode, c.file, 1000), c.result) << c.text;
        if (c.text.empty()) {
            // The streamed text is evaluated only when the expectation fails, that is, when a
            // message was shown, so front() has an element.
            EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
        } else {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].text, c.text);
            EXPECT_EQ(messages.shown[0].caption, c.caption);
        }
    }
    // Only the examined length counts: the end record lies beyond it here.
    EXPECT_EQ(IsIntelHexFile(0, intel.string(), 5), 0);
}

struct DecodeCase {
    const char* what;
    HexFormat format;
    std::string text;
    uint8_t fill;
    std::vector<std::pair<uint64_t, std::vector<uint8_t>>> pieces;  // expected data; the rest is fill
    uint64_t size;
};

// Later pieces overwrite earlier ones, so a case can list a wide run and then the bytes written
// over it.
std::vector<uint8_t> Image(const DecodeCase& c) {
    std::vector<uint8_t> image(c.size, c.fill);
    for (const auto& [at, bytes] : c.pieces) std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<long>(at));
    return image;
}

TEST(HexDecoders, PlaceRecordsByAbsoluteAddress) {
    const std::vector<uint8_t> sixteen(16, 0xA5);
    const std::vector<uint8_t> four = {1, 2, 3, 4};
    const std::vector<uint8_t> big(0x20000, 0x11);
    std::vector<std::string> upTo20000;
    // Builds 0x20000 bytes of 0x11 in 0x20-byte records, with an extended linear address record at
    // each 64 KB boundary so each record's 16-bit address stays in range.
    for (uint32_t a = 0; a < 0x20000; a += 0x100) {
        if (a % 0x10000 == 0) upTo20000.push_back(IntelRecord(4, 0, {0, static_cast<uint8_t>(a >> 16)}));
        for (uint32_t b = a; b < a + 0x100; b += 0x20) upTo20000.push_back(IntelRecord(0, static_cast<uint16_t>(b), std::vector<uint8_t>(0x20, 0x11)));
    }
    // Then moves the base back to 0x10000 and writes four bytes there; the image keeps its size of
    // 0x20000 and only those four bytes change.
    const std::string moveBack = Lines(upTo20000) + Lines({IntelRecord(4, 0, {0, 1}), IntelRecord(0, 0, four)});
    // Traces: a segment record holding 0x1000 gives base 0x1000 x 16 = 0x10000, so offset 4 lands
    // at 0x10004. Four bytes at 0xFFFE run on past 0xFFFF with no base or a linear base. Under a
    // segment base, bytes 3 and 4 wrap to the segment's start. Out of order, {9} at 4 replaces the
    // 3 that the record at 2 wrote.
    const DecodeCase cases[] = {
        {"Intel gap between records", HexFormat::Intel,
         Lines({IntelRecord(0, 0, sixteen), IntelRecord(0, 0x20, four), IntelRecord(1, 0, {})}), 0xFF,
         {{0, sixteen}, {0x20, four}}, 0x24},
        {"Intel extended linear address", HexFormat::Intel, Lines({IntelRecord(4, 0, {0, 1}), IntelRecord(0, 0, four)}),
         0xFF, {{0x10000, four}}, 0x10004},
        {"Intel extended segment address", HexFormat::Intel, Lines({IntelRecord(2, 0, {0x10, 0}), IntelRecord(0, 4, four)}),
         0x00, {{0x10004, four}}, 0x10008},
        {"Intel data after going back overwrites only its bytes", HexFormat::Intel, moveBack, 0xFF,
         {{0, big}, {0x10000, four}}, 0x20000},
        {"Intel record crossing 64 KB runs on", HexFormat::Intel, Lines({IntelRecord(0, 0xFFFE, four)}), 0x00,
         {{0xFFFE, four}}, 0x10002},
        {"Intel record under a linear base runs on", HexFormat::Intel,
         Lines({IntelRecord(4, 0, {0, 1}), IntelRecord(0, 0xFFFE, four)}), 0x00, {{0x1FFFE, four}}, 0x20002},
        {"Intel record under a segment base wraps inside its segment", HexFormat::Intel,
         Lines({IntelRecord(2, 0, {0x10, 0}), IntelRecord(0, 0xFFFE, four)}), 0x00,
         {{0x1FFFE, {1, 2}}, {0x10000, {3, 4}}}, 0x20000},
        {"Intel records out of order, gap filled only where empty", HexFormat::Intel,
         Lines({IntelRecord(0, 0x10, four), IntelRecord(0, 0x2, four), IntelRecord(0, 0x4, {9})}), 0x00,
         {{0x10, four}, {0x2, {1, 2, 9, 4}}}, 0x14},
        {"Motorola S2 after a gap", HexFormat::Motorola,
         Lines({SRecord(0, 0, 2, {'x'}), SRecord(2, 0x10000, 3, four), SRecord(5, 1, 2, {}), SRecord(9, 0, 2, {})}), 0xFF,
         {{0x10000, four}}, 0x10004},
        {"Motorola runs past S9", HexFormat::Motorola, Lines({SRecord(9, 0, 2, {}), SRecord(1, 8, 2, four)}), 0x00,
         {{8, four}}, 12},
        {"Tektronix first record at 0100", HexFormat::Tektronix, Lines({TekRecord(0x100, four), TekRecord(0, {})}), 0xFF,
         {{0x100, four}}, 0x104},
        {"extended Tektronix address lengths", HexFormat::Tektronix,
         Lines({TekExtRecord(6, 0x2, 1, four), TekExtRecord(6, 0x12345, 5, four), TekExtRecord(8, 0, 1, {})}), 0x00,
         {{2, four}, {0x12345, four}}, 0x12349},
        {"blank lines and spaces between records", HexFormat::Intel,
         "\r\n  " + IntelRecord(0, 0, four) + " \n\n" + IntelRecord(0, 8, four) + "\r\n\r\n", 0x00,
         {{0, four}, {8, four}}, 12},
    };
    for (const auto& c : cases) {
        TempDir dir;
        // 0x1000 x 4 x 64 gives a 1 MiB limit, above the largest expected size of 0x20002.
        ChunkSeries series(dir.Path(), "Hex", ChunkLayout{0x1000, 4, 64});
        // Free layout accepts the blank lines and spaces of the last case and data after
        // Motorola's S9.
        const HexDecodeRun run = DecodeHexText(c.format, HexLayout::Free, Bytes(c.text), c.fill, series, 0, NoProgress());
        ASSERT_EQ(run.status, HexStatus::Ok) << c.what;
        EXPECT_EQ(run.size, c.size) << c.what;
        std::vector<uint8_t> got(c.size);
        ASSERT_TRUE(series.Read(0, got));
        EXPECT_TRUE(got == Image(c)) << c.what;
    }
}

TEST(HexDecoders, RefuseBadRecordsAndImagesBeyondTheLimit) {
    TempDir dir;
    ChunkSeries series(dir.Path(), "Hex", ChunkLayout{0x100, 4, 2});  // 2 KB at most
    struct Case {
        const char* what;
        HexFormat format;
        std::string text;
        HexStatus status;
    };
    std::string badSum = IntelRecord(0, 0, {1, 2});
    badSum.back() = badSum.back() == '0' ? '1' : '0';
    // The last case needs bytes 0x7FF and 0x800, one past the 0x800-byte limit. It comes back as
    // an I/O failure, not a record error.
    const Case cases[] = {
        {"bad checksum", HexFormat::Intel, Lines({IntelRecord(0, 0, {1}), badSum}), HexStatus::BadRecord},
        {"S4 record", HexFormat::Motorola, Lines({SRecord(4, 0, 2, {})}), HexStatus::BadRecord},
        {"Tektronix header checksum", HexFormat::Tektronix,
         Lines({TekBadHeader(TekRecord(0x10, {1, 2})), TekRecord(0, {})}), HexStatus::BadRecord},
        {"beyond the last chunk file", HexFormat::Intel, Lines({IntelRecord(0, 0x7FF, {1, 2})}), HexStatus::IoFailed},
    };
    for (const auto& c : cases) {
        // The series is shared across cases. The check below shows that a refused decode leaves it
        // empty, even when its first record was good.
        ASSERT_TRUE(series.RemoveFiles());
        const HexDecodeRun run = DecodeHexText(c.format, HexLayout::Free, Bytes(c.text), 0xFF, series, 0, NoProgress());
        EXPECT_EQ(run.status, c.status) << c.what;
        EXPECT_EQ(series.ImageEnd(), 0u) << c.what << ": nothing written for a refused image";
    }
}

TEST(HexDecoders, FileDecoderReportsFormatErrorsOnlyWhenAsked) {
    TempDir dir;
    const auto file = dir / "bad.s19";
    // SRecord(1, 0, 2, {1}) is twelve characters with checksum FA; keeping ten and adding 00 puts
    // in a wrong one.
    WriteText(file, Lines({SRecord(1, 0, 2, {1}).substr(0, 10) + "00"}));
    ChunkSeries series(dir.Path(), "Hex", ChunkLayout{0x100, 4, 4});
    for (int report : {0, 1}) {
        ScopedMessages messages;
        DecodeResult result;
        // The decoder returns 0 either way; only the report flag decides whether FORMAT ERROR ! is
        // shown, so the message count equals the flag.
        EXPECT_EQ(DecodeMotorolaS(0xFF, 1000, file.string(), report, series, 0, result), 0);
        ASSERT_EQ(messages.shown.size(), static_cast<size_t>(report));
        if (report == 1) {
            EXPECT_EQ(messages.shown[0].text, "FORMAT ERROR !");
        }
    }
}

}  // namespace

namespace {

TEST(HexImageWriter, RandomRecordsMatchAFlatModel) {
    // The fixed seed makes every run draw the same records.
    std::mt19937 rng(99);
    for (int round = 0; round < 20; ++round) {
        TempDir dir;
        ChunkSeries series(dir.Path(), "Hex", ChunkLayout{0x40, 3, 64});  // 192-byte files
        const uint8_t fill = round % 2 == 0 ? 0x00 : 0xFF;
        // A base of 0 to 49 shifts every write in the series, so the read below starts at the base
        // too.
        const uint64_t base = rng() % 50;
        HexImageWriter writer(series, base);
        // Addresses reach at most 2500 + 255 = 2755, inside the 3000-entry model.
        std::vector<int> model(3000, -1);  // -1: never written
        uint64_t end = 0;
        for (int r = 0; r < 40; ++r) {
            // Mostly ascending runs, sometimes a jump back onto written data.
            const uint64_t at = rng() % 4 == 0 ? rng() % 2500 : std::min<uint64_t>(end + rng() % 40, 2500);
            std::vector<uint8_t> data(1 + rng() % 255);
            for (auto& b : data) b = static_cast<uint8_t>(rng());
            ASSERT_TRUE(writer.Data(at, data));
            for (size_t i = 0; i < data.size(); ++i) model[at + i] = data[i];
            end = std::max<uint64_t>(end, at + data.size());
        }
        // Finish puts the fill value in every byte never written. Size is then the highest end of
        // any record.
        ASSERT_TRUE(writer.Finish(fill));
        ASSERT_EQ(writer.Size(), end);
        std::vector<uint8_t> got(end);
        ASSERT_TRUE(series.Read(base, got));
        for (uint64_t i = 0; i < end; ++i) {
            const uint8_t expected = model[i] < 0 ? fill : static_cast<uint8_t>(model[i]);
            ASSERT_EQ(got[i], expected) << "round " << round << " address " << i;
        }
    }
}

}  // namespace

namespace {

TEST(HexDecoders, ErasedGapsWriteNoFilesOfTheirOwn) {
    // With 1 KiB files, data lands only in file 0 and file 10, since 0x2810 = 10256 lies in 10240
    // to 11263.
    const std::string text = Lines({SRecord(3, 0x10, 4, {1, 2}), SRecord(3, 0x2810, 4, {3, 4})});
    for (uint8_t fill : {uint8_t{0xFF}, uint8_t{0x00}}) {
        TempDir dir;
        ChunkSeries series(dir.Path(), "Hex", ChunkLayout{0x100, 4, 64});  // 1 KiB files
        const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        ASSERT_EQ(DecodeHexText(HexFormat::Motorola, HexLayout::Free, bytes, fill, series, 0, NoProgress()).status,
                  HexStatus::Ok);
        std::vector<uint8_t> image(0x2812);
        // The gap still reads as fill, so with 0xFF the absent files 1 to 9 read as 0xFF.
        ASSERT_TRUE(series.Read(0, image));
        std::vector<uint8_t> expected(0x2812, fill);
        expected[0x10] = 1, expected[0x11] = 2, expected[0x2810] = 3, expected[0x2811] = 4;
        EXPECT_TRUE(image == expected) << int(fill);
        // Files 1 to 9 hold nothing but the gap: with 0xFF they need not exist.
        EXPECT_EQ(std::filesystem::exists(series.FilePath(5)), fill != 0xFF);
    }
}

}  // namespace
