#include "player/player.h"

#include "app/dxmain.h"
#include "demo/content.h"
#include "demo/playmusic.h"
#include "player/keys.h"
#include "player/playerclock.h"
#include "texgen/random.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <platformextras.h>
#include <vector>
#include <windows.h>

namespace {

constexpr double seekStep = 5.0;
constexpr double frameStep = 1.0 / 60.0;
// Paused, the held picture is shown again about 20 times a second (for a window resized or
// uncovered meanwhile) and keys are read as often: no need to spend a frame's time on it.
constexpr DWORD pausedWait = 40;

// A surface reference of the player's own.
struct surfaceRelease {
    void operator()(IDirect3DSurface9* s) const { s->Release(); }
};
using surfacePtr = std::unique_ptr<IDirect3DSurface9, surfaceRelease>;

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
    void setFullscreen(bool on);
    void present();
    bool pausing() const;
    void hold();
    void presentHeld();

    content& c;
    HWND window;
    playerclock clock;
    std::uint32_t randomAfterStartUp;
    std::vector<command> pending;
    redraw held = redraw::none;
    bool fullscreen = false;
    LONG_PTR windowedStyle = 0; // the window's style and frame before it went full screen
    RECT windowedFrame{};
    surfacePtr heldPicture; // a copy of the paused picture, made when first needed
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
    if (options.fullscreen)
        setFullscreen(true);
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
            // The frame's own message may have paused it: this is the picture to hold.
            if (pausing())
                hold();
            present();
        } else if (held != redraw::none) {
            if (held == redraw::seek)
                // As the capture tool draws a first frame: the random sequence from where start-up
                // left it (see seekTo), and one frame a step earlier unseen.
                drawWarmUpFrame(c, clock.time());
            drawFrame(c, c.clock.t);
            showTitle();
            held = redraw::none;
            hold();
            present();
        } else {
            presentHeld();
        }
    }
}

bool player::pausing() const
{
    return std::find(pending.begin(), pending.end(), command::togglePause) != pending.end();
}

// A presented back buffer keeps nothing (its swap effect discards it), so the held picture is
// copied before it is presented, and copied back for every present while paused.
void player::hold()
{
    IDirect3DDevice9* d = c.dev->d3ddev;
    if (!heldPicture) {
        IDirect3DTexture9* texture = nullptr;
        if (d->CreateTexture(UINT(demoDisplay.width), UINT(demoDisplay.height), 1,
                             D3DUSAGE_RENDERTARGET, c.dev->presentParameters.BackBufferFormat,
                             D3DPOOL_DEFAULT, &texture, nullptr) != D3D_OK)
            return;
        IDirect3DSurface9* level = nullptr;
        texture->GetSurfaceLevel(0, &level);
        texture->Release(); // the level keeps its texture
        heldPicture.reset(level);
        if (!level)
            return;
    }
    d->StretchRect(c.dev->targetSurfaces[0], nullptr, heldPicture.get(), nullptr, D3DTEXF_NONE);
}

void player::presentHeld()
{
    if (heldPicture)
        c.dev->d3ddev->StretchRect(heldPicture.get(), nullptr, c.dev->targetSurfaces[0], nullptr,
                                   D3DTEXF_NONE);
    present();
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
    case command::toggleFullscreen: setFullscreen(!fullscreen); break;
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

// Full screen as a program of this platform makes it: the window without a frame over its
// monitor (the display's mode left alone), the cursor hidden; back to the style and the place it
// had.
void player::setFullscreen(bool on)
{
    if (on == fullscreen)
        return;
    if (on) {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        if (!GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor) ||
            !GetWindowRect(window, &windowedFrame))
            return;
        windowedStyle = GetWindowLongPtrA(window, GWL_STYLE);
        SetWindowLongPtrA(window, GWL_STYLE,
                          (windowedStyle & ~LONG_PTR(WS_OVERLAPPEDWINDOW)) | LONG_PTR(WS_POPUP));
        const RECT& r = monitor.rcMonitor;
        SetWindowPos(window, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_FRAMECHANGED);
        ShowCursor(FALSE);
    } else {
        SetWindowLongPtrA(window, GWL_STYLE, windowedStyle);
        const RECT& r = windowedFrame;
        SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_FRAMECHANGED | SWP_NOZORDER);
        ShowCursor(TRUE);
    }
    fullscreen = on;
}

// The demo's present (the back buffer bound again, its pause in a window), with the picture at
// its own shape in the middle of the client area, between black bars.
void player::present()
{
    RECT client{};
    GetClientRect(window, &client);
    const RECT picture = letterbox(client, demoDisplay.width, demoDisplay.height);
    c.dev->present(&picture);
}

playerOptions chosen;

void playerMain()
{
    content c(demoDisplay);
    player p(c, chosen);
    p.run();
}

} // namespace

RECT letterbox(const RECT& client, int width, int height)
{
    const std::int64_t clientW = client.right - client.left, clientH = client.bottom - client.top;
    if (width <= 0 || height <= 0 || clientW <= 0 || clientH <= 0)
        return client;
    // The side that limits the fit takes the client's whole length; the other is rounded to the
    // nearest pixel.
    std::int64_t w = clientW, h = clientH;
    if (clientH * width <= clientW * height)
        w = (2 * clientH * width + height) / (2 * std::int64_t(height));
    else
        h = (2 * clientW * height + width) / (2 * std::int64_t(width));
    const LONG left = LONG(client.left + (clientW - w) / 2), top = LONG(client.top + (clientH - h) / 2);
    return RECT{left, top, LONG(left + w), LONG(top + h)};
}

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

int playDemo(HINSTANCE instance, const playerOptions& options)
{
    chosen = options;
    const bool askDisplay = options.fullscreen && options.scale == 0;
    qev_platform::setRenderScale(renderScaleFor(options,
                                                askDisplay ? GetSystemMetrics(SM_CXSCREEN) : 0,
                                                askDisplay ? GetSystemMetrics(SM_CYSCREEN) : 0));
    return winMain(instance, playerMain);
}

int qevMain(HINSTANCE instance, int argc, const char* const* argv)
{
    const parsed p = parseOptions(argc, argv);
    switch (p.outcome) {
    case parsed::help: std::fputs(usageText().c_str(), stdout); return 0;
    case parsed::version: std::puts("qev " QEV_VERSION); return 0;
    case parsed::refused: std::fprintf(stderr, "qev: %s\n", p.reason.c_str()); return 2;
    case parsed::play: break;
    }
    return playDemo(instance, p.options);
}
