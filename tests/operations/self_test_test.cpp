// The self-test report's records as their labels show them, and the report's signature.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "operations/self_test.h"

namespace {

SelfTestReport Report(const std::string& header) {
    // The first 16 bytes hold the header, cut at 16; every other byte stays zero.
    SelfTestReport report{};
    std::memcpy(report.data(), header.data(), std::min<std::size_t>(header.size(), 16));
    return report;
}

void PutRecord(SelfTestReport& report, int k, const std::string& bytes) {
    // Record k occupies bytes 16k to 16k + 15.
    std::memcpy(report.data() + 16 * k, bytes.data(), std::min<std::size_t>(bytes.size(), 16));
}

TEST(SelfTestReport, LabelsOfPassedAndFailedRecords) {
    struct Case {
        const char* name;
        std::string record;
        std::string label;
    } cases[] = {
        {"passed", "Pull-High:-Pass-", "Pull-High:-Pass-"},
        {"codes of every size", std::string("Pull-High:\x00\x05\x0C\x3F\x80\xFF", 16), "Pull-High:00 05 C 3F 80 FF "},
        {"other codes", std::string("GND ON   :\x01\x0A\x10\x09\x0F\x20", 16), "GND ON   :01 A 10 09 F 20 "},
        {"-Fail- is a failure cut to 17", "Vcc C    :-Fail-", "Vcc C    :2D 46 61 69 6C 2D"},
        {"no colon reads as passed", "Selftest Ver 1.0", "Selftest Ver 1.0"},
        {"text stops at a zero byte", std::string("Logic IN:-Pass-\0", 16), "Logic IN:-Pass-"},
        {"an early colon shows fewer name characters", std::string("Vpp:\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C", 16),
         "Vpp:\x01\x02\x03\x04\x05\x06" "01 02 03 04 05 06"},
    };
    for (const Case& c : cases) {
        SelfTestReport report = Report("Selftest Ver 1.0");
        PutRecord(report, 3, c.record);
        // The first ten bytes always show as they are. When a colon is present and the text after
        // it is not "-Pass-", the six bytes after the colon follow in hex, each with a trailing
        // space, cut to 17 characters. "2D 46 61 69 6C 2D " is 18 long and loses its last space,
        // while "00 05 C 3F 80 FF " is 17 and stays whole.
        EXPECT_EQ(SelfTestLabel(report, 3), c.label) << c.name;
    }
}

TEST(SelfTestReport, TwoFailedRecordsShowTheirOwnCodes) {
    SelfTestReport report = Report("Selftest Ver 1.0");
    PutRecord(report, 1, std::string("Pull-High:\x01\x01\x01\x01\x01\x01", 16));
    PutRecord(report, 2, std::string("Pull-Down:\xAA\xAA\xAA\xAA\xAA\xAA", 16));
    EXPECT_EQ(SelfTestLabel(report, 1), "Pull-High:01 01 01 01 01 01");  // 18 characters cut to 17
    EXPECT_EQ(SelfTestLabel(report, 2), "Pull-Down:AA AA AA AA AA AA");
    EXPECT_EQ(SelfTestLabel(report, 0), "Selftest Ver 1.0");
}

TEST(SelfTestReport, SignatureIsExact) {
    // The signature must match exactly, letter case included.
    EXPECT_TRUE(HasSelfTestSignature(Report("Selftest Ver 1.0")));
    EXPECT_FALSE(HasSelfTestSignature(Report("SelfTest Ver 1.0")));  // capital T
    EXPECT_FALSE(HasSelfTestSignature(Report("")));
}

}  // namespace
