// The page's entry (web/index.html starts it): the demo as on Linux, or with the page's test
// options one frame of it as the capture tool draws it.
//
//   (no arguments)   the demo with the player's keys, from the working directory /, where the
//                    page packs its data
//   --time T         scene time T as `qev-capture --time T` renders it (the same frame a step
//                    earlier first), presented once; the page then reads the canvas
//
// Either way winMain runs it, so an ending or a failure reaches the page as it reaches a window.
// Full screen is the page's own (F, F11, Alt+Enter and its button; web/page.js keeps those keys).
#include "app/dxmain.h"
#include "d3d/dxbase.h"
#include "demo/content.h"
#include "player/player.h"
#include "resources/errordialog.h"
#include "resources/icon.h"

#include <SDL.h>
#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double sceneTime = 0.0;

void captureMain()
{
    content c;
    drawWarmUpFrame(c, sceneTime);
    drawFrame(c, float(sceneTime));
    // The device's own present: the demo wrapper's would sleep, and so give the canvas to the
    // browser before the page has read it.
    c.dev->d3ddev->Present(nullptr, nullptr, nullptr, nullptr);
    EM_ASM({ qevFrameReady(); });
}

} // namespace

int main(int argc, char** argv)
{
    // Only the program's sleeps hand control back to the browser, not each buffer swap as well.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0");
    registerDialogResource(qev_resources::errorDialogId, qev_resources::errorDialog);
    const std::vector<std::uint32_t> argb = qev_resources::programIcon();
    registerIconResource(programIconId, argb.data(), qev_resources::programIconSize,
                         qev_resources::programIconSize);
    bool capture = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--time") {
            capture = true;
            sceneTime = std::strtod(argv[i + 1], nullptr);
        }
    }
    // Once the program has slept, main's return goes to no caller: the status leaves by exit.
    std::exit(capture ? winMain(nullptr, captureMain) : playDemo(nullptr, playerOptions{}));
}
