// qev-fuzz-seeds TARGET DIR: writes real files for a fuzz target to start from, made by our own
// writers: every PNG and JPEG variant for the image targets, the soundtrack encoder's MP3s (with
// a tag, junk in front, cut short) for the frame scanner, the demo's programs for the texture
// generator.
#include "tests/support/imagefiles.h"
#include "texgen/texgen.h"
#include "tools/assets/mp3.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<std::uint8_t>;

void write(const std::filesystem::path& path, const void* data, std::size_t size)
{
    std::ofstream(path, std::ios::binary)
        .write(static_cast<const char*>(data), std::streamsize(size));
}

// A tenth of a second of a stereo sine, as the soundtrack encoder writes it at `rate` Hz.
bytes toneMp3(int rate)
{
    std::vector<float> samples;
    for (int i = 0; i < rate / 10; ++i) {
        const float v = 0.5f * std::sin(float(i) * 0.07f);
        samples.insert(samples.end(), {v, -v});
    }
    return qev_assets::encodeMp3(samples, rate);
}

void writeMp3s(const std::filesystem::path& dir)
{
    const bytes plain = toneMp3(44100);
    bytes tagged = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 20};
    tagged.resize(30, 0);
    tagged.insert(tagged.end(), plain.begin(), plain.end());
    bytes junk(300, 0xFF);
    junk.insert(junk.end(), plain.begin(), plain.end());
    const struct {
        const char* name;
        bytes file;
    } files[] = {
        {"tone-44100.mp3", plain},
        {"tone-22050.mp3", toneMp3(22050)},
        {"tone-11025.mp3", toneMp3(11025)},
        {"tagged.mp3", tagged},
        {"junk-first.mp3", junk},
        {"cut.mp3", bytes(plain.begin(), plain.begin() + long(plain.size() * 2 / 3))},
    };
    for (const auto& f : files)
        if (!f.file.empty())
            write(dir / f.name, f.file.data(), f.file.size());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: qev-fuzz-seeds texgen|imageheader|imageload|mpegframes DIR\n");
        return 2;
    }
    const std::string target = argv[1];
    const std::filesystem::path dir = argv[2];
    std::filesystem::create_directories(dir);
    if (target == "imageheader" || target == "imageload") {
        for (const qevtest::imageFile& f : qevtest::imageVariants())
            write(dir / f.name, f.bytes.data(), f.bytes.size());
    } else if (target == "mpegframes") {
        writeMp3s(dir);
    } else if (target == "texgen") {
        write(dir / "marble", marbleProgram, sizeof marbleProgram);
        write(dir / "rings", ringsProgram, sizeof ringsProgram);
    } else {
        std::fprintf(stderr, "qev-fuzz-seeds: no target %s\n", target.c_str());
        return 2;
    }
    return 0;
}
