// qev-texgen: builds a texture program and writes the 256 x 256 result as a PNG.
//
//   qev-texgen [--alpha | --channel N] PROGRAM OUT.png
//
// PROGRAM is a stored program's name (marble, rings) or the program as hexadecimal bytes, with
// or without spaces ("1E004B58..." or "1E 00 4B 58 ..."). By default the PNG is RGB from trees
// 1 to 3; --alpha writes tree 4 as grey; --channel N (1..4) writes tree N as grey. A refusal is
// one line on standard error with exit status 2.
#include <SDL.h>
#include <SDL_image.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "texgen/texgen.h"

namespace {

constexpr int side = 256;

// Returns the exit status, so main can report and leave in one statement.
int fail(const std::string& message)
{
    std::fprintf(stderr, "qev-texgen: %s\n", message.c_str());
    return 2;
}

// Appends the decoded bytes only after the whole text has passed the checks, so a refusal leaves
// bytes as it was. White space is skipped anywhere, even inside a pair: "1 E00" reads as "1E00".
bool parseHex(const std::string& text, std::vector<unsigned char>& bytes, std::string& error)
{
    std::string digits;
    for (char ch : text) {
        // The cast is required: the character functions are undefined for negative values, which a
        // plain char can hold.
        if (std::isspace(static_cast<unsigned char>(ch)))
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(ch))) {
            error = std::string("not a hexadecimal digit: '") + ch + "'";
            return false;
        }
        digits += ch;
    }
    if (digits.empty() || digits.size() % 2 != 0) {
        error = "the program needs an even, non-zero number of hexadecimal digits";
        return false;
    }
    for (std::size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return true;
}

} // namespace

constexpr const char* help =
    "usage: qev-texgen [--alpha | --channel N] PROGRAM OUT.png\n"
    "Builds a texture program and writes its 256 x 256 result as a PNG.\n"
    "\n"
    "PROGRAM is a stored program's name (marble, rings) or the program as hexadecimal bytes,\n"
    "with or without spaces (\"1E004B58...\" or \"1E 00 4B 58 ...\").\n"
    "\n"
    "Options:\n"
    "  --alpha       tree 4 as grey (the default is RGB from trees 1 to 3)\n"
    "  --channel N   tree N (1 to 4) as grey\n"
    "  --help        this text\n"
    "  --version     the program's version\n";

// Options are handled in order, so --help or --version ends the run at once, and of several
// --alpha and --channel options the last one counts.
int main(int argc, char** argv)
{
    int channel = 0; // 0: RGB; 1..4: one tree as grey
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(help, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("qev-texgen %s\n", QEV_VERSION);
            return 0;
        } else if (arg == "--alpha") {
            channel = 4;
        } else if (arg == "--channel") {
            if (i + 1 >= argc)
                return fail("--channel needs a tree number 1..4");
            const std::string n = argv[++i];
            // Exactly one character is accepted, so "12" or "+1" is refused and the subtraction
            // below gives 1 to 4.
            if (n.size() != 1 || n[0] < '1' || n[0] > '4')
                return fail("--channel needs a tree number 1..4, not '" + n + "'");
            channel = n[0] - '0';
        } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
            return fail("unknown option " + arg + " (qev-texgen --help lists them)");
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2)
        return fail(
            "usage: qev-texgen [--alpha | --channel N] PROGRAM OUT.png (qev-texgen --help)");

    std::vector<unsigned char> program;
    if (positional[0] == "marble") {
        // sizeof serves as the length, which holds only while the stored programs are arrays of
        // single bytes and not pointers.
        program.assign(marbleProgram, marbleProgram + sizeof marbleProgram);
    } else if (positional[0] == "rings") {
        program.assign(ringsProgram, ringsProgram + sizeof ringsProgram);
    } else {
        std::string error;
        if (!parseHex(positional[0], program, error))
            return fail("'" + positional[0] + "' is no stored program (marble, rings) and no " +
                        "hexadecimal bytes: " + error);
    }

    std::vector<std::uint32_t> pixels(side * side);
    std::string error;
    // The pitch is in bytes: 256 pixels of 4 bytes make 1024.
    if (!buildTextureChecked(program.data(), program.size(), pixels.data(), side * 4, error))
        return fail("rejected program: " + error);

    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, side, side, 24, SDL_PIXELFORMAT_RGB24);
    if (!surface)
        return fail(std::string("cannot create the image: ") + SDL_GetError());
    // Tree k's byte within a little-endian A8R8G8B8 pixel: red 2, green 1, blue 0, alpha 3.
    static constexpr int byteOfTree[5] = {0, 2, 1, 0, 3};
    // Reads each pixel as its bytes in memory, through the table above, whose entry 0 is unused
    // because trees count from 1.
    const auto* bytes = reinterpret_cast<const unsigned char*>(pixels.data());
    for (int y = 0; y < side; ++y) {
        // Rows are found by the surface's pitch, since SDL may pad a row beyond its 768 bytes of
        // pixels.
        auto* row = static_cast<unsigned char*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < side; ++x) {
            const unsigned char* px = bytes + (y * side + x) * 4;
            // For the pixel 0x80112233, stored as 33 22 11 80, the default writes 11 22 33, while
            // --alpha writes 80 three times, which is grey.
            for (int k = 0; k < 3; ++k)
                row[x * 3 + k] = channel ? px[byteOfTree[channel]] : px[byteOfTree[k + 1]];
        }
    }
    // The result is kept so that the surface is freed once, before either outcome is handled.
    const int saved = IMG_SavePNG(surface, positional[1].c_str());
    SDL_FreeSurface(surface);
    if (saved != 0)
        return fail("cannot write " + positional[1] + ": " + IMG_GetError());
    std::printf("qev-texgen: wrote %s\n", positional[1].c_str());
    return 0;
}
