// qev-icons FOLDER: writes the program's icon as FOLDER/NxN/apps/qev.png at the sizes desktops
// look for, the layout of an icon theme. The largest size is written last.
#include "resources/icon.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // A leading dash is refused so that a mistaken option such as --help does not become a folder
    // name.
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: qev-icons OUTPUT_FOLDER\n");
        return 2;
    }
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string side = std::to_string(size);
        const std::filesystem::path folder =
            std::filesystem::path(argv[1]) / (side + "x" + side) / "apps";
        // With an error code the call does not throw; a failure is reported below like a failed
        // write.
        std::error_code made;
        std::filesystem::create_directories(folder, made);
        std::vector<std::uint32_t> argb = qev_resources::programIcon(size);
        // The surface points into argb, which therefore has to live until SDL_FreeSurface.
        SDL_Surface* image = SDL_CreateRGBSurfaceWithFormatFrom(argb.data(), size, size, 32,
                                                                size * 4, SDL_PIXELFORMAT_ARGB8888);
        const std::string path = (folder / "qev.png").string();
        const bool ok = !made && image && IMG_SavePNG(image, path.c_str()) == 0;
        SDL_FreeSurface(image);
        if (!ok) {
            // A folder error is named first, because SDL's message would not describe it. The run
            // stops here, and smaller sizes already written stay on disk.
            std::fprintf(stderr, "qev-icons: cannot write %s: %s\n", path.c_str(),
                         made ? made.message().c_str() : SDL_GetError());
            return 1;
        }
    }
    return 0;
}
