// Files made by srec_cat and objcopy from random images with gaps decode to the same bytes.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <random>

#include "buffer/hex_image.h"
#include "hex_builders.h"
#include "temp_dir.h"

namespace {

// A run of random bytes placed at address in the reference image and written to its own binary
// input file.
struct Piece {
    uint64_t address;
    size_t length;
};

struct ReferenceCase {
    const char* what;
    const char* tool;       // "srec_cat" or "objcopy"
    // Every occurrence of each placeholder is replaced with Replace before the command runs.
    std::string options;    // output options; {in} {out} {offset} are replaced
    HexFormat format;
    std::vector<Piece> pieces;
};

// Runs the shell's command -v with all output discarded, and reports whether it exited with 0.
bool HaveTool(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

std::string Replace(std::string s, const std::string& key, const std::string& value) {
    // Searches again from the start after each replacement until the key no longer occurs.
    for (size_t at; (at = s.find(key)) != std::string::npos;) s.replace(at, key.size(), value);
    return s;
}

TEST(HexReference, ToolFilesDecodeToTheReferenceImage) {
    if (!HaveTool("srec_cat") || !HaveTool("objcopy")) GTEST_SKIP() << "srec_cat or objcopy missing";
    // Each piece is passed to srec_cat as a binary file moved to the piece's address.
    const std::string srecIn = "{in} -binary -offset {offset}";
    // gaps crosses 64 KB (0xFF80 + 0x100 ends at 0x10080) and reaches 0x247DE. small ends at
    // 0xFFFF, so it fits the 16-bit address formats it is paired with.
    const std::vector<Piece> gaps = {{0x10, 700}, {0x1F00, 300}, {0xFF80, 0x100}, {0x23456, 5000}};
    const std::vector<Piece> small = {{0, 100}, {0x300, 2000}, {0xFF00, 0xFF}};
    const ReferenceCase cases[] = {
        {"Intel I32HEX, 16-byte records", "srec_cat", "-o {out} -intel -obs=16", HexFormat::Intel, gaps},
        {"Intel I32HEX, 32-byte records", "srec_cat", "-o {out} -intel -obs=32", HexFormat::Intel, gaps},
        {"Intel I16HEX", "srec_cat", "-o {out} -intel -address-length=3", HexFormat::Intel, gaps},
        {"Intel I8HEX", "srec_cat", "-o {out} -intel -address-length=2", HexFormat::Intel, small},
        {"Intel 255-byte records crossing 64 KB", "srec_cat", "-o {out} -intel -obs=255", HexFormat::Intel,
         {{0xFF00, 0x300}, {0x2FFF0, 1000}}},
        {"Motorola S1 with S0 S5 S9", "srec_cat", "-o {out} -motorola -address-length=2 -enable=data-count",
         HexFormat::Motorola, small},
        {"Motorola S2 without header or count", "srec_cat",
         "-o {out} -motorola -address-length=3 -disable=header -disable=data-count", HexFormat::Motorola, gaps},
        {"Motorola S3 with S7", "srec_cat", "-o {out} -motorola -address-length=4 -enable=data-count",
         HexFormat::Motorola, gaps},
        {"Motorola S3 without termination", "srec_cat",
         "-o {out} -motorola -address-length=4 -disable=exec-start-address", HexFormat::Motorola, gaps},
        {"Tektronix", "srec_cat", "-o {out} -tektronix", HexFormat::Tektronix, small},
        {"extended Tektronix", "srec_cat", "-o {out} -tektronix-extended", HexFormat::Tektronix, gaps},
        {"objcopy Intel above 1 MiB", "objcopy", "-I binary -O ihex --change-addresses {offset} {in} {out}",
         HexFormat::Intel, {{0x10FFF0, 70000}}},
        {"objcopy S-record", "objcopy", "-I binary -O srec --change-addresses {offset} {in} {out}", HexFormat::Motorola,
         {{0x1234, 3000}}},
        {"objcopy extended Tektronix with symbols", "objcopy", "-I binary -O tekhex --change-addresses {offset} {in} {out}",
         HexFormat::Tektronix, {{0x20010, 3000}}},
    };
    std::mt19937 rng(77);
    for (const auto& c : cases) {
        TempDir dir;
        // The reference image: random pieces, zero between them (the decode's fill below).
        uint64_t size = 0;
        // size is the highest piece end, e.g. 0x23456 + 5000 = 0x247DE for gaps.
        for (const auto& p : c.pieces) size = std::max<uint64_t>(size, p.address + p.length);
        // Gaps stay zero because the decode below is given fill 0.
        std::vector<uint8_t> reference(size, 0);
        std::string inputs;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            std::vector<uint8_t> bytes(c.pieces[i].length);
            for (auto& b : bytes) b = static_cast<uint8_t>(rng());
            std::copy(bytes.begin(), bytes.end(), reference.begin() + static_cast<long>(c.pieces[i].address));
            const auto in = dir / ("piece" + std::to_string(i) + ".bin");
            WriteAll(in, bytes);
            // Addresses are written in decimal, and srec_cat merges all the inputs into one
            // output.
            inputs += " " + Replace(Replace(srecIn, "{in}", in.string()), "{offset}", std::to_string(c.pieces[i].address));
        }
        const auto out = dir / "out.hex";
        std::string command;
        if (std::string(c.tool) == "srec_cat") {
            command = "srec_cat" + inputs + " " + Replace(c.options, "{out}", out.string());
        } else {
            // objcopy takes a single input, so its cases have exactly one piece and move it with
            // --change-addresses.
            ASSERT_EQ(c.pieces.size(), 1u);
            command = "objcopy " + Replace(Replace(Replace(c.options, "{in}", (dir / "piece0.bin").string()), "{out}",
                                                   out.string()),
                                           "{offset}", std::to_string(c.pieces[0].address));
        }
        // stderr is discarded; a nonzero exit fails the case and prints the command.
        ASSERT_EQ(std::system((command + " 2>/dev/null").c_str()), 0) << command;

        const std::vector<uint8_t> text = ReadAll(out);
        // The tool's file must pass the strict parse before the free-layout decode builds the
        // image.
        EXPECT_EQ(ParseHexText(c.format, text, HexLayout::Strict, nullptr).status, HexStatus::Ok) << c.what;
        ChunkSeries series(dir.Path(), "Hex", ChunkLayout{0x10000, 64, 64});
        const HexDecodeRun run = DecodeHexText(c.format, HexLayout::Free, text, 0, series, 0, NoProgress());
        ASSERT_EQ(run.status, HexStatus::Ok) << c.what;
        // objcopy pads its last extended Tektronix record with zeros to a 32-byte boundary.
        ASSERT_GE(run.size, size) << c.what;
        // Allows up to 31 bytes of padding past the last piece; the reference is then padded with
        // zeros to the same length.
        ASSERT_LT(run.size, size + 32) << c.what;
        reference.resize(run.size, 0);
        std::vector<uint8_t> got(run.size);
        ASSERT_TRUE(series.Read(0, got));
        EXPECT_TRUE(got == reference) << c.what;
    }
}

}  // namespace

namespace {

// Casts to unsigned char first, since std::tolower takes EOF or an unsigned char value.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Files no tool writes but tools read: decoded as srec_cat reads them.
TEST(HexReference, HandMadeFilesDecodeAsSrecCatReadsThem) {
    if (!HaveTool("srec_cat")) GTEST_SKIP() << "srec_cat missing";
    std::mt19937 rng(5);
    std::vector<uint8_t> data(600);
    for (auto& b : data) b = static_cast<uint8_t>(rng());
    // head holds bytes 0-39 and tail bytes 40-79 of the random data.
    const std::vector<uint8_t> head(data.begin(), data.begin() + 40), tail(data.begin() + 40, data.begin() + 80);
    TempDir dir;
    // The lower-case extended Tektronix file: srec_cat's own output in lower case.
    WriteAll(dir / "data.bin", data);
    // srec_cat writes all 600 bytes at 0x1234 as extended Tektronix; the third case lowercases
    // that file.
    ASSERT_EQ(std::system(("srec_cat " + (dir / "data.bin").string() + " -binary -offset 0x1234 -o " +
                           (dir / "upper.tek").string() + " -tektronix-extended 2>/dev/null").c_str()),
              0);
    const auto upper = ReadAll(dir / "upper.tek");
    struct Case {
        const char* what;
        HexFormat format;
        const char* srecFormat;
        std::string text;
    };
    // Segment 0x1000 gives base 0x10000, and 40 bytes at offset 0xFFF0 run past 0xFFFF. Segment
    // 0xF000 gives base 0xF0000, and 40 bytes at 0xFFE8 run past the offset limit near the top of
    // the megabyte.
    const Case cases[] = {
        {"Intel record wrapping inside its segment", HexFormat::Intel, "-intel",
         Lines({IntelRecord(2, 0, {0x10, 0x00}), IntelRecord(0, 0xFFF0, head), IntelRecord(1, 0, {})})},
        {"Intel segment at the top of the megabyte", HexFormat::Intel, "-intel",
         Lines({IntelRecord(2, 0, {0xF0, 0x00}), IntelRecord(0, 0xFFE8, tail), IntelRecord(1, 0, {})})},
        {"lower-case extended Tektronix", HexFormat::Tektronix, "-tektronix-extended",
         Lower(std::string(upper.begin(), upper.end()))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(dir / "in.hex", c.text);
        const auto out = dir / "out.bin";
        // The binary that srec_cat writes from the same text is the reference, whatever it does
        // with the wrap.
        ASSERT_EQ(std::system(("srec_cat " + (dir / "in.hex").string() + " " + c.srecFormat + " -o " + out.string() +
                               " -binary 2>/dev/null").c_str()),
                  0);
        const auto reference = ReadAll(out);
        const auto text = std::vector<uint8_t>(c.text.begin(), c.text.end());
        ASSERT_EQ(ParseHexText(c.format, text, HexLayout::Strict, nullptr).status, HexStatus::Ok);
        ChunkSeries series(dir.Path(), "Hex", ChunkLayout{0x10000, 64, 64});
        const HexDecodeRun run = DecodeHexText(c.format, HexLayout::Free, text, 0, series, 0, NoProgress());
        ASSERT_EQ(run.status, HexStatus::Ok);
        // The length must match exactly, unlike the tool-file test, which allows padding.
        ASSERT_EQ(run.size, reference.size());
        std::vector<uint8_t> got(run.size);
        ASSERT_TRUE(series.Read(0, got));
        EXPECT_TRUE(got == reference);
        // Removes the series files so the next case does not read this case's chunks.
        series.RemoveFiles();
    }
}

}  // namespace
