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

constexpr double seekStep = 5.0;
constexpr double frameStep = 1.0 / 60.0;
// Paused, the held picture is shown again about 20 times a second (for a window resized or
// uncovered meanwhile) and keys are read as often: no need to spend a frame's time on it.
constexpr DWORD pausedWait = 40;

class player {
public:
    player(content& c, const playerOptions& options);
    ~player();
    [[noreturn]] void run();

    void queue(command what) { pending.push_back(what); }

private:
    // What the held picture needs after the commands of one pass.
    enum class redraw { none, step, seek };

    void applyPending();
    void apply(command what);
    void moveTo(double seconds);
    void seekTo(double seconds);
    void showTitle();

    content& c;
    HWND window;
    playerclock clock;
    std::uint32_t randomAfterStartUp;
    std::vector<command> pending;
    redraw held = redraw::none;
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
    pending.reserve(64);
    demoProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(playerProcedure)));
    active = this;
    if (options.scale > 1 && !options.fullscreen) {
        // The client area at the render scale: the frame around it stays what it is.
        RECT outer{}, client{};
        GetWindowRect(window, &outer);
        GetClientRect(window, &client);
        SetWindowPos(window, nullptr, 0, 0,
                     demoDisplay.width * options.scale + (outer.right - outer.left) - client.right,
                     demoDisplay.height * options.scale + (outer.bottom - outer.top) -
                         client.bottom,
                     SWP_NOMOVE);
    }
    if (options.start > 0)
        seekTo(options.start);
}

player::~player()
{
    active = nullptr;
}

// Playing, each pass is the demo's own frame: its scene pumps one message. Paused, no frame is
// drawn: every waiting message is taken, and the held picture is drawn again once if the commands
// moved the clock, so that a key held down does not queue a frame per repeat.
void player::run()
{
    for (;;) {
        Sleep(clock.paused() ? pausedWait : 3);
        if (clock.paused()) {
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE))
                c.dev->pump();
        }
        applyPending();
        if (!clock.paused()) {
            held = redraw::none;
            const float t = c.clock.advance();
            drawFrame(c, t);
        } else if (held != redraw::none) {
            if (held == redraw::seek)
                // As the capture tool draws a first frame: the random sequence from where start-up
                // left it (see seekTo), and one frame a step earlier unseen.
                drawWarmUpFrame(c, clock.time());
            drawFrame(c, c.clock.t);
            showTitle();
            held = redraw::none;
        }
        c.dev->present();
    }
}

void player::applyPending()
{
    for (const command what : pending)
        apply(what);
    pending.clear();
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
    case command::seekBack: seekTo(clock.time() - seekStep); break;
    case command::seekForward: seekTo(clock.time() + seekStep); break;
    case command::seekStart: seekTo(0.0); break;
    case command::stepFrame:
        if (clock.paused()) {
            moveTo(clock.time() + frameStep);
            if (held == redraw::none)
                held = redraw::step;
        }
        break;
    case command::toggleFullscreen: setWindowFullscreen(window, !isWindowFullscreen(window)); break;
    }
}

// The clock and the music to the time (the music silent past its end, or without a file).
void player::moveTo(double seconds)
{
    clock.seekTo(seconds);
    LONGLONG position = LONGLONG(clock.time() * 1e7);
    c.music->seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr,
                                   AM_SEEKING_NoPositioning);
}

// A jump: as for a run started there, the random sequence goes back to where start-up left it.
void player::seekTo(double seconds)
{
    moveTo(seconds);
    qev::srand(randomAfterStartUp);
    held = redraw::seek;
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
        while (k < qev_platform::maxRenderScale && demoDisplay.width * (k + 1) <= displayWidth &&
               demoDisplay.height * (k + 1) <= displayHeight)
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
