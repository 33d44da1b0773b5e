// The text cut into pieces parsed at once decodes and validates exactly as it does in one pass.
#include "buffer/hex_pass.h"

#include <gtest/gtest.h>

#include <random>

#include "buffer/hex_image.h"
#include "hex_builders.h"
#include "temp_dir.h"

namespace {

// Draws every byte from the shared generator, so each call moves the seeded sequence on and shifts
// all later random choices in the round.
std::vector<uint8_t> RandomData(std::mt19937& rng, size_t n) {
    std::vector<uint8_t> data(n);
    for (auto& b : data) b = static_cast<uint8_t>(rng());
    return data;
}

// Records of one format in a random order, with what makes pieces disagree with each other: address
// records, overlaps, records wrapping or crossing 64 KB, end records, stray text and broken records.
std::string RandomText(HexFormat format, std::mt19937& rng, int records, bool untidy) {
    std::string text;
    // The line ending is chosen once per text, so only the untidy blank lines add extra endings.
    const std::string eol = rng() % 2 == 0 ? "\r\n" : "\n";
    // The first data record starts somewhere in the first 64 KB.
    uint32_t next = rng() % 0x10000;
    for (int i = 0; i < records; ++i) {
        // pick runs 0 to 99: below 60 the data continues at next, otherwise it lands at a random
        // 20-bit address up to 0xFFFFF.
        const unsigned pick = rng() % 100;
        const uint32_t address = pick < 60 ? next : static_cast<uint32_t>(rng() & 0xFFFFF);
        const auto data = RandomData(rng, 1 + rng() % 40);
        // next follows the drawn data even when the line becomes an address or end record, so the
        // next continuing record can leave a gap.
        next = address + static_cast<uint32_t>(data.size());
        std::string line;
        switch (format) {
        case HexFormat::Intel:
            // pick 0-7 gives a type 4 record with an upper value of 0 to 15, 8-11 a type 2
            // segment, and 12 a type 5 record. 13-15 give data at 0xFFF0, which passes 0xFFFF once
            // the data is longer than 16 bytes. Other data is written at the address cut to 16
            // bits, e.g. 0x12345 becomes 0x2345.
            if (pick < 8) line = IntelRecord(4, 0, {0, static_cast<uint8_t>(rng() % 16)});
            else if (pick < 12) line = IntelRecord(2, 0, {static_cast<uint8_t>(rng() % 16), static_cast<uint8_t>(rng())});
            else if (pick < 13) line = IntelRecord(5, 0, {1, 2, 3, 4});
            else line = IntelRecord(0, static_cast<uint16_t>(pick < 16 ? 0xFFF0 : address), data);
            break;
        case HexFormat::Motorola: {
            // type 1 to 3 is written with an address field of type + 1 bytes, and the address is
            // masked to fit; pick below 5 writes an S9 record instead.
            const int type = 1 + static_cast<int>(rng() % 3);
            line = pick < 5 ? SRecord(9, 0, 2, {}) : SRecord(type, address & (type == 1 ? 0xFFFF : type == 2 ? 0xFFFFFF : 0xFFFFFFFF),
                                                            static_cast<size_t>(type + 1), data);
            break;
        }
        case HexFormat::Tektronix:
            // Half the records are extended Tektronix with an 8-digit address; the rest are plain
            // records whose address is cut to 16 bits.
            line = pick < 50 ? TekExtRecord(6, address, 8, data) : TekRecord(static_cast<uint16_t>(address), data);
            break;
        }
        // A rare end record; Motorola text gets a Tektronix line here, which acts as stray text.
        if (untidy && rng() % 400 == 0) line = format == HexFormat::Intel ? IntelRecord(1, 0, {}) : TekRecord(0, {});
        if (untidy && rng() % 300 == 0) line = "  junk " + line;
        // Changes the last digit of the line, e.g. '7' becomes '0' and '0' becomes '1', which
        // breaks the record.
        if (untidy && rng() % 600 == 0) line.back() = line.back() == '0' ? '1' : '0';
        text += line + eol;
        if (untidy && rng() % 200 == 0) text += eol;
    }
    return text;
}

struct Decoded {
    HexStatus status;
    uint64_t size;
    std::vector<uint8_t> image;
};

Decoded Decode(const TempDir& dir, HexFormat format, HexLayout layout, const std::string& text, uint8_t fill,
               HexPassOptions pass) {
    ChunkSeries series(dir.Path(), "Hex", ChunkLayout{0x1000, 16, 4096});
    HexDecodeOptions options;
    options.pass = pass;
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    const HexDecodeRun run = DecodeHexText(format, layout, bytes, fill, series, 0, NoProgress(), options);
    // The image is sized only on Ok, so for a failed decode only status and size are compared, and
    // Read gets an empty buffer.
    Decoded d{run.status, run.size, std::vector<uint8_t>(run.status == HexStatus::Ok ? run.size : 0)};
    EXPECT_TRUE(series.Read(0, d.image));
    // Removes the series files so the second decode of the round starts from nothing.
    series.RemoveFiles();
    return d;
}

TEST(HexPass, PiecesDecodeAndValidateAsOnePass) {
    std::mt19937 rng(2024);
    TempDir dir;
    int tested = 0, decoded = 0;
    for (int round = 0; round < 90; ++round) {
        // Formats cycle every three rounds and layouts every six, so each format meets both
        // layouts.
        const auto format = static_cast<HexFormat>(round % 3);
        const HexLayout layout = round % 6 < 3 ? HexLayout::Free : HexLayout::Strict;
        const bool untidy = round % 4 == 0;
        const std::string text = RandomText(format, rng, 50 + static_cast<int>(rng() % 400), untidy);
        const uint8_t fill = round % 2 == 0 ? 0x00 : 0xFF;
        SCOPED_TRACE("round " + std::to_string(round));
        // The reference uses options {1, 1<<30}. The second run draws 2 to 8 and 64 to 575, so the
        // text is split differently in each round.
        const Decoded one = Decode(dir, format, layout, text, fill, {1, 1u << 30});
        const Decoded many = Decode(dir, format, layout, text, fill, {static_cast<unsigned>(2 + rng() % 7), 64 + rng() % 512});
        ASSERT_EQ(one.status, many.status);
        ASSERT_EQ(one.size, many.size);
        ASSERT_TRUE(one.image == many.image);
        // RunHexPass runs on the text in memory with a null output, and only the two statuses are
        // compared.
        const HexText memory(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
        EXPECT_EQ(RunHexPass(format, layout, memory, nullptr, NoProgress(), {5, 100}).status,
                  RunHexPass(format, layout, memory, nullptr, NoProgress(), {1, 1u << 30}).status);
        ++tested;
        decoded += one.status == HexStatus::Ok;
    }
    // If most texts failed, the two runs would agree on the error alone and prove little.
    EXPECT_GT(decoded, tested / 3) << "the texts must mostly decode for the comparison to mean something";
}

}  // namespace
