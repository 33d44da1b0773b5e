#include "platform/sound_samples.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

namespace {

// One note: a frequency held for a time, with the overtones that give it its colour.
struct Note {
    double hertz;
    double seconds;
    double third = 0;  // share of the third harmonic: 0 a pure tone, towards 1/3 a hollow buzz
    double fifth = 0;  // share of the fifth harmonic
    double decay = 0;  // per second; 0 holds the level, larger rings out like a bell
};

constexpr double kLevel = 0.45;         // of full scale, so the harmonics never clip
constexpr double kEdgeSeconds = 0.004;  // fade in and out: no click at either end

void Render(const Note& note, std::vector<std::int16_t>& pcm) {
    const int count = static_cast<int>(note.seconds * kSampleRate);
    const int edge = static_cast<int>(kEdgeSeconds * kSampleRate);
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double w = 2 * std::numbers::pi * note.hertz * t;
        double v = std::sin(w) + note.third * std::sin(3 * w) + note.fifth * std::sin(5 * w);
        v /= 1 + note.third + note.fifth;
        v *= std::exp(-note.decay * t);
        v *= std::min({1.0, static_cast<double>(i) / edge, static_cast<double>(count - i) / edge});
        pcm.push_back(static_cast<std::int16_t>(std::lround(v * kLevel * 32767)));
    }
}

std::vector<Note> Score(Beep beep) {
    switch (beep) {
    case Beep::Pass: return {{1318.5, 0.09, 0, 0, 6}, {1760.0, 0.22, 0, 0, 9}};  // E6 then A6
    case Beep::Error: return {{185.0, 0.16, 1.0 / 3, 1.0 / 5}, {0, 0.04}, {185.0, 0.2, 1.0 / 3, 1.0 / 5}};
    case Beep::Default: break;
    }
    return {{660.0, 0.045, 0.15, 0}};  // short, so Easy mode's beeps 50 ms apart stay apart
}

void Put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void Put(std::vector<std::uint8_t>& out, std::string_view tag) { out.insert(out.end(), tag.begin(), tag.end()); }

}  // namespace

const char* SampleFileName(Beep beep) {
    switch (beep) {
    case Beep::Error: return "error.wav";
    case Beep::Pass: return "pass.wav";
    case Beep::Default: break;
    }
    return "default.wav";
}

std::vector<std::uint8_t> BeepSample(Beep beep) {
    std::vector<std::int16_t> pcm;
    for (const Note& note : Score(beep)) Render(note, pcm);
    const auto dataBytes = static_cast<std::uint32_t>(pcm.size() * sizeof(std::int16_t));
    constexpr std::uint32_t kFormatBytes = 16, kChannels = 1, kBits = 16;
    std::vector<std::uint8_t> wav;
    wav.reserve(44 + dataBytes);
    Put(wav, "RIFF");
    Put(wav, 36 + dataBytes, 4);
    Put(wav, "WAVE");
    Put(wav, "fmt ");
    Put(wav, kFormatBytes, 4);
    Put(wav, 1, 2);  // PCM
    Put(wav, kChannels, 2);
    Put(wav, kSampleRate, 4);
    Put(wav, kSampleRate * kChannels * kBits / 8, 4);
    Put(wav, kChannels * kBits / 8, 2);
    Put(wav, kBits, 2);
    Put(wav, "data");
    Put(wav, dataBytes, 4);
    for (std::int16_t s : pcm) Put(wav, static_cast<std::uint16_t>(s), 2);
    return wav;
}
