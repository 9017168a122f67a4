#include "player/player.h"

#include "app/dxmain.h"
#include "demo/content.h"
#include "demo/playmusic.h"
#include "platform/core/renderscale.h"
#include "player/keys.h"
#include "player/playerclock.h"
#include "texgen/random.h"

#include <cstdio>
#include <vector>
#include <windows.h>

namespace {

// The step of the frame that is drawn unseen before the one shown after a seek, as the capture
// tool draws it before its first frame: the device's state and what the scenes carry from one
// frame to the next are then the same as there.
constexpr double warmUpStep = 1.0 / 30.0;
constexpr double seekStep = 5.0;
constexpr double frameStep = 1.0 / 60.0;

class player {
public:
    player(content& c, const playerOptions& options);
    ~player();
    [[noreturn]] void run();

    void queue(command what) { pending.push_back(what); }

private:
    void apply(command what);
    void seekTo(double seconds, bool warmUp);
    void showTitle();

    content& c;
    HWND window;
    playerclock clock;
    std::uint32_t randomAfterStartUp;
    std::vector<command> pending;
};

player* active = nullptr;
WNDPROC demoProcedure = nullptr;

LRESULT playerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (active)
        if (const std::optional<command> what = commandFor(message, wParam, lParam)) {
            active->queue(*what);
            return 0;
        }
    return CallWindowProcA(demoProcedure, window, message, wParam, lParam);
}

player::player(content& c, const playerOptions& options)
    : c(c), window(c.dev->window), clock(c.clock), randomAfterStartUp(qev::randState())
{
    pending.reserve(16);
    demoProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(playerProcedure)));
    active = this;
    if (options.scale > 1 && !options.fullscreen) {
        // The client area at the render scale: the frame around it stays what it is.
        RECT outer{}, client{};
        GetWindowRect(window, &outer);
        GetClientRect(window, &client);
        SetWindowPos(window, nullptr, 0, 0,
                     640 * options.scale + (outer.right - outer.left) - client.right,
                     480 * options.scale + (outer.bottom - outer.top) - client.bottom, SWP_NOMOVE);
    }
    if (options.start > 0)
        seekTo(options.start, false);
}

player::~player()
{
    active = nullptr;
}

void player::run()
{
    for (;;) {
        Sleep(3);
        for (std::size_t i = 0; i < pending.size(); ++i) // apply may draw, and a draw queue more
            apply(pending[i]);
        pending.clear();
        if (clock.paused()) {
            c.dev->pump();
        } else {
            const float t = c.clock.advance();
            drawFrame(c, t);
        }
        c.dev->present();
    }
}

void player::apply(command what)
{
    IMediaControl* music = c.music->control;
    switch (what) {
    case command::togglePause:
        if (clock.paused()) {
            clock.resume();
            music->Run();
        } else {
            clock.pause();
            music->Pause();
        }
        showTitle();
        break;
    case command::seekBack: seekTo(clock.time() - seekStep, true); break;
    case command::seekForward: seekTo(clock.time() + seekStep, true); break;
    case command::seekStart: seekTo(0.0, true); break;
    case command::stepFrame:
        if (clock.paused()) {
            seekTo(clock.time() + frameStep, false);
        }
        break;
    case command::toggleFullscreen: setWindowFullscreen(window, !isWindowFullscreen(window)); break;
    }
}

// The clock and the music jump to the time. While paused, the frame at that time is drawn at once:
// after a seek as the capture tool draws a first frame (the random sequence from where start-up
// left it, one frame a step earlier unseen), after a frame step as the next frame of a run.
void player::seekTo(double seconds, bool warmUp)
{
    clock.seekTo(seconds);
    LONGLONG position = LONGLONG(clock.time() * 1e7);
    c.music->seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr,
                                   AM_SEEKING_NoPositioning);
    if (warmUp)
        qev::srand(randomAfterStartUp);
    if (!clock.paused())
        return;
    if (warmUp)
        drawFrame(c, float(clock.time() - warmUpStep));
    drawFrame(c, c.clock.t);
    showTitle();
}

void player::showTitle()
{
    char title[64];
    if (clock.paused())
        std::snprintf(title, sizeof title, "QEV - paused at %.2f s", double(c.clock.t));
    else
        std::snprintf(title, sizeof title, "QEV");
    SetWindowTextA(window, title);
}

playerOptions chosen;

void playerMain()
{
    displayconfig display = demoDisplay;
    if (chosen.fullscreen)
        display.windowed = 0;
    content c(display);
    player p(c, chosen);
    p.run();
}

} // namespace

int renderScaleFor(const playerOptions& options, int displayWidth, int displayHeight)
{
    if (options.scale > 0)
        return options.scale;
    int k = 1;
    if (options.fullscreen)
        while (k < qev_platform::maxRenderScale && 640 * (k + 1) <= displayWidth &&
               480 * (k + 1) <= displayHeight)
            ++k;
    return k;
}

int playDemo(const playerOptions& options)
{
    chosen = options;
    const bool askDisplay = options.fullscreen && options.scale == 0;
    qev_platform::setRenderScale(renderScaleFor(options,
                                                askDisplay ? GetSystemMetrics(SM_CXSCREEN) : 0,
                                                askDisplay ? GetSystemMetrics(SM_CYSCREEN) : 0));
    qev_platform::setKeepAspect(true);
    return winMain(nullptr, playerMain);
}
