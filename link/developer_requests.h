#pragma once
// The developer panel's raw requests: typed values, the read length it takes from the version record,
// the status text it shows, and requests that announce a data stage actually sending one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "link/programmer_requests.h"

// The receive buffer of the panel's "0x4B" read: its read length never exceeds it.
inline constexpr std::uint16_t kPanelReceiveBytes = 1076;
// The bytes of the programmer's control area that "0x44" reads and "0x45" writes word by word.
inline constexpr std::uint16_t kControlAreaBytes = 512;
inline constexpr std::uint16_t kControlWrites = 513;  // word 512 too, as the panel always sent it

// A typed value: the whole text, blanks around it aside, is one hexadecimal number (an optional 0x), kept
// to its low 16 bits. Nothing for any other text: a typo, or the description the box was filled in with
// ("Buffer起始位址" must not go out as 0xB), never becomes a value.
std::optional<std::uint16_t> ParseTypedValue(std::string_view text);

// The "0x4B" read length: 20 bytes per component of the version record, from 0 up to the receive buffer.
std::uint16_t PanelReadLength(const VersionRecord& version);

// The "0x42" box: four lines, each label followed by two status bytes as raw characters; the first
// zero byte ends the whole text, as it ended the text the panel always showed.
std::string StatusBytesText(const ProgrammerStatus& status);

// An OUT request with typed arguments. A non-zero wLength announces a data stage, so one is sent:
// wLength zero bytes. 1/0 as the transport.
std::uint32_t SendTypedRequest(std::uint8_t request, std::uint16_t value, std::uint16_t index, std::uint16_t length);
