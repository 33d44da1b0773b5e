// format_bench loads a chip file as the program does, so the command line and the window accept and
// refuse the same data files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct BenchRun {
    int status = -1;
    std::string output;  // both streams
};

BenchRun Bench(const std::string& arguments, const fs::path& temp) {
    BenchRun run;
    const std::string command = "FORMAT_BENCH_TEMP=" + temp.string() + " " + FORMAT_BENCH + " " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), int(buffer.size()), pipe) != nullptr) run.output += buffer.data();
    run.status = ::pclose(pipe);
    return run;
}

class FormatBenchTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tolvaren_format_bench_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::copy(TOLVAREN_DATA_DIR, dir, fs::copy_options::recursive);
        fs::create_directories(dir / "temp");
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Data(const char* name, std::size_t bytes) const {
        const fs::path file = dir / name;
        std::ofstream(file, std::ios::binary) << std::string(bytes, '\x21');
        return file.string();
    }
    std::string Chip(const char* maker, const char* type) const {
        return (dir / "INI" / maker / (std::string(type) + ".INI")).string();
    }
    fs::path dir;
};

TEST_F(FormatBenchTest, LoadsTheChipAsTheProgramDoes) {
    // A broken copy of a shipped chip file: the chip library refuses it with its message.
    {
        std::ifstream in(Chip("SAMSUNG", "K9F1G08U0E"), std::ios::binary);
        std::ofstream out(Chip("SAMSUNG", "BROKEN"), std::ios::binary);
        for (std::string line; std::getline(in, line);) out << (line.rfind("IniVersion=", 0) == 0 ? "IniVersion=one\r" : line) << "\n";
    }
    const std::string small = Data("small.bin", 60 * 1024), large = Data("large.bin", 600 * 1024);
    struct Case {
        const char* what;
        std::string file, chip;
        bool loads;
        std::string said;     // in the output
        uint64_t imageBytes;  // temp0.bin when it loads: whole blocks of the chip's geometry
    };
    const Case cases[] = {
        {"a 16-bit chip's blocks count its bus width", small, Chip("SAMSUNG", "K9F1G16U0E"), true, "", 131072},
        {"a chip file the chip library refuses", small, Chip("SAMSUNG", "BROKEN"), false,
         "'one' is not a valid integer value", 0},
        {"a file larger than the chip", large, Chip("AMD", "AM29F040B"), false,
         "Data at address 0x0000080000 lies beyond the chip (0x0000080000 bytes) !", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "temp");
        fs::create_directories(dir / "temp");
        const BenchRun load = Bench("load " + c.file + " " + c.chip, dir / "temp");
        EXPECT_EQ(load.status == 0, c.loads) << load.output;
        EXPECT_NE(load.output.find(c.said), std::string::npos) << load.output;
        if (!c.loads) {
            EXPECT_FALSE(fs::exists(dir / "temp" / "temp0.bin"));
            continue;
        }
        EXPECT_EQ(fs::file_size(dir / "temp" / "temp0.bin"), c.imageBytes);
        // The whole image's sum: the file's bytes, then the fill (0xFF) to the block's end.
        const uint64_t fileBytes = fs::file_size(c.file);
        char whole[16];
        std::snprintf(whole, sizeof whole, "%08X\n", unsigned(fileBytes * 0x21 + (c.imageBytes - fileBytes) * 0xFF));
        EXPECT_EQ(Bench("sum " + c.chip, dir / "temp").output, whole);
    }
}

}  // namespace
