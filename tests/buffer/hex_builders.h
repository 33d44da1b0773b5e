/*
 * Builds well-formed Intel, Motorola S and Tektronix record lines as uppercase hex text, each with
 * its checksums computed. Tests can then take a good record and damage a single part of it.
 */
#pragma once
// Records of the three hex formats with correct checksums, for tests that then break one thing.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline std::string HexBytes(const std::vector<uint8_t>& bytes) {
    std::string s;
    char two[3];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02X", b);
        s += two;
    }
    return s;
}

// The layout is count, address high byte, address low byte, type, data, then the two's complement
// of the byte sum, so all bytes add up to 0 modulo 256. For example, IntelRecord(1, 0, {}) gives
// :00000001FF.
inline std::string IntelRecord(uint8_t type, uint16_t address, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(data.size()), static_cast<uint8_t>(address >> 8),
                                  static_cast<uint8_t>(address), type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    uint8_t sum = 0;
    for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
    bytes.push_back(static_cast<uint8_t>(-sum));
    return ":" + HexBytes(bytes);
}

// type 0-9; address in addressBytes bytes.
inline std::string SRecord(int type, uint32_t address, size_t addressBytes, const std::vector<uint8_t>& data) {
    // The count covers the address, the data and the checksum byte. The checksum is the one's
    // complement of the byte sum: SRecord(9, 0, 2, {}) sums 03 00 00 to 3 and ends in FC.
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(addressBytes + data.size() + 1)};
    // Writes addressBytes bytes of the address, most significant first.
    for (size_t i = addressBytes; i-- > 0;) bytes.push_back(static_cast<uint8_t>(address >> (8 * i)));
    bytes.insert(bytes.end(), data.begin(), data.end());
    uint8_t sum = 0;
    for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
    bytes.push_back(static_cast<uint8_t>(~sum));
    return "S" + std::to_string(type) + HexBytes(bytes);
}

// Adds the values of hex digits, not of bytes, and expects only digits and uppercase A to F.
inline unsigned DigitSum(const std::string& hex) {
    unsigned sum = 0;
    for (char c : hex) sum += static_cast<unsigned>(c <= '9' ? c - '0' : c - 'A' + 10);
    return sum & 0xFF;
}

inline std::string TekRecord(uint16_t address, const std::vector<uint8_t>& data) {
    char head[8];
    std::snprintf(head, sizeof head, "%04X%02X", address, static_cast<unsigned>(data.size()));
    // The header checksum sums the four address digits and the two count digits. A data checksum
    // over the data digits follows only when there is data, so an end record is a header alone.
    std::string r = std::string("/") + head + HexBytes({static_cast<uint8_t>(DigitSum(head))});
    if (!data.empty()) r += HexBytes(data) + HexBytes({static_cast<uint8_t>(DigitSum(HexBytes(data)))});
    return r;
}

// Extended record of type 6 (data) or 8 (end) with `digits` address digits.
inline std::string TekExtRecord(int type, uint32_t address, int digits, const std::vector<uint8_t>& data) {
    char addr[16];
    std::snprintf(addr, sizeof addr, "%0*X", digits, address);
    // The body is one digit for the address length, then the address, then the data.
    const std::string body = std::string(1, static_cast<char>('0' + digits)) + addr + HexBytes(data);
    char nn[3];
    // The length counts every character after the percent sign: two for itself, one type digit,
    // two checksum digits and the body.
    std::snprintf(nn, sizeof nn, "%02X", static_cast<unsigned>(body.size() + 5));
    const std::string t(1, static_cast<char>('0' + type));
    const unsigned sum = DigitSum(std::string(nn) + t + body);
    return "%" + std::string(nn) + t + HexBytes({static_cast<uint8_t>(sum)}) + body;
}

// Every record, the last one included, is followed by the line end.
inline std::string Lines(const std::vector<std::string>& records, const std::string& end = "\r\n") {
    std::string s;
    for (const auto& r : records) s += r + end;
    return s;
}
