#pragma once
// Our own short sound samples, one per kind of beep, synthesised as 16-bit mono WAV files: a rising
// two-note chime for a pass, a plain mid beep, a low buzz for an error.
#include <cstdint>
#include <vector>

#include "platform/message_box.h"

inline constexpr int kSampleRate = 44100;

// Every kind of beep, each with a sample of its own.
inline constexpr Beep kBeeps[] = {Beep::Default, Beep::Error, Beep::Pass};

// The name the kind's sample goes by among the program's resources.
const char* SampleFileName(Beep beep);

// The complete WAV file (RIFF header and PCM data) of the kind's sample.
std::vector<std::uint8_t> BeepSample(Beep beep);
