// The beep samples: valid WAV files that an operator tells apart by ear (pitch and length).
#include "platform/sound_samples.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct Heard {
    double seconds;
    double hertz;  // from the zero crossings of the sounding part
};

Heard Listen(const std::vector<std::uint8_t>& wav) {
    EXPECT_GE(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
    std::uint32_t bytes = 0;
    std::memcpy(&bytes, wav.data() + 40, 4);
    EXPECT_EQ(bytes + 44, wav.size());
    const auto* pcm = reinterpret_cast<const std::int16_t*>(wav.data() + 44);
    const std::size_t count = bytes / 2;
    std::size_t crossings = 0, sounding = 0;
    for (std::size_t i = 1; i < count; ++i) {
        if (pcm[i] != 0) ++sounding;
        if ((pcm[i - 1] < 0) != (pcm[i] < 0)) ++crossings;
    }
    return {static_cast<double>(count) / kSampleRate, crossings / 2.0 / (static_cast<double>(sounding) / kSampleRate)};
}

TEST(BeepSamples, EachKindSoundsDifferent) {
    const Heard pass = Listen(BeepSample(Beep::Pass));
    const Heard plain = Listen(BeepSample(Beep::Default));
    const Heard error = Listen(BeepSample(Beep::Error));
    EXPECT_GT(pass.hertz, 1200);                           // a high chime
    EXPECT_GT(plain.hertz, 400);                           // a mid beep
    EXPECT_LT(plain.hertz, 1000);
    EXPECT_LT(error.hertz, 400);                           // a low buzz
    EXPECT_LT(plain.seconds, 0.05);                        // Easy mode's beeps, 50 ms apart, stay apart
    for (const Heard& h : {pass, plain, error}) EXPECT_LT(h.seconds, 0.5);  // short: never holds up a pass
}

}  // namespace
