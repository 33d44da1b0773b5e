// Writes our beep samples as WAV files and a resource list for the windows: the samples are compiled into
// the program and played from there, so a run writes none of them to disk, and a killed program leaves
// none behind.
// Usage: sound_gen <output folder>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sound_samples.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sound_gen <output folder>\n");
        return 2;
    }
    const std::string out = argv[1];
    std::string qrc = "<RCC>\n  <qresource prefix=\"/sounds\">\n";
    for (Beep beep : kBeeps) {
        const std::string file = SampleFileName(beep);
        const std::vector<std::uint8_t> wav = BeepSample(beep);
        std::ofstream sample(out + "/" + file, std::ios::binary | std::ios::trunc);
        sample.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
        if (!sample.flush()) {
            std::fprintf(stderr, "sound_gen: cannot write %s/%s\n", out.c_str(), file.c_str());
            return 1;
        }
        qrc += "    <file>" + file + "</file>\n";
    }
    qrc += "  </qresource>\n</RCC>\n";
    std::ofstream list(out + "/sounds.qrc", std::ios::trunc);
    if (!(list << qrc).flush()) {
        std::fprintf(stderr, "sound_gen: cannot write %s/sounds.qrc\n", out.c_str());
        return 1;
    }
    return 0;
}
