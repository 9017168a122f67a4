// The player's loop and commands.
//
// Index: [SECTION] The player, [SECTION] Loop, [SECTION] Commands, [SECTION] Mouse,
//        [SECTION] Display and picture, [SECTION] Entry.
#include "player/player.h"

#include "app/dxmain.h"
#include "demo/content.h"
#include "demo/playmusic.h"
#include "demo/timeline.h"
#include "player/keys.h"
#include "player/osd.h"
#include "player/playerclock.h"
#include "player/screenshot.h"
#include "texgen/random.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <platformextras.h>
#include <string>
#include <vector>
#include <windows.h>

namespace {

constexpr double seekStep = 5.0;
constexpr double frameStep = 1.0 / 60.0;
// Paused, the held picture is shown again about 20 times a second (for a window resized or
// uncovered meanwhile) and keys are read as often: no need to spend a frame's time on it.
constexpr DWORD pausedWait = 40;
// The display stays this long after the last action, then fades out over fadeTime; the cursor
// hides in full screen after the same time without motion.
constexpr double displayTime = 1.5, fadeTime = 0.25;
constexpr double newsTime = 4.0;
// The end picture comes in at the last chapter; a loop starts again this long after.
constexpr double loopAfter = 10.0;
constexpr double endTime = double(chapters[std::size(chapters) - 1].start);
constexpr double loopTime = endTime + loopAfter;
constexpr int volumeStep = 10;

// A surface reference of the player's own.
struct surfaceRelease {
    void operator()(IDirect3DSurface9* s) const { s->Release(); }
};
using surfacePtr = std::unique_ptr<IDirect3DSurface9, surfaceRelease>;

struct audioRelease {
    void operator()(IBasicAudio* a) const { a->Release(); }
};

// Seconds of the performance counter, for the display's and the mouse's timing.
double wallClock()
{
    static const double frequency = [] {
        LARGE_INTEGER f{};
        QueryPerformanceFrequency(&f);
        return double(f.QuadPart);
    }();
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return double(now.QuadPart) / frequency;
}

// [SECTION] The player

class player {
public:
    player(content& c, const playerOptions& options, int renderScale);
    ~player();
    [[noreturn]] void run();

    void queue(command what) { pending.push_back(what); }
    void mouse(UINT message, WPARAM wParam, LPARAM lParam);

private:
    // What the held picture needs after the commands of one pass.
    enum class redraw { none, step, seek };

    void applyPending();
    void apply(command what);
    void moveTo(double seconds);
    void seekTo(double seconds);
    void showTitle();
    void setFullscreen(bool on);
    void setVolume();
    void chapterStep(int direction);
    void saveScreenshot();
    void loopIfDue();

    void present();
    bool asked(command what) const;
    void hold();
    void presentHeld();
    void wake() { lastAction = wallClock(); }
    float displayOpacity() const;
    void drawDisplay();
    void hideIdleCursor();
    // Where the picture goes in the client area: its own shape, between bars.
    RECT pictureRect() const;
    // A client-area point in the back buffer's pixels.
    void toPicture(LPARAM lParam, float& x, float& y) const;

    content& c;
    HWND window;
    playerclock clock;
    int renderScale;
    std::uint32_t randomAfterStartUp;
    std::vector<command> pending;
    std::optional<double> pendingSeek; // where a click or a drag on the bar asked to go
    redraw redrawDue = redraw::none;
    bool fullscreen = false;
    LONG_PTR windowedStyle = 0; // the window's style and frame before it went full screen
    RECT windowedFrame{};
    surfacePtr heldPicture; // a copy of the paused picture, made when first needed
    std::unique_ptr<IBasicAudio, audioRelease> audio;
    int volume;
    bool muted = false;
    bool loop;
    std::unique_ptr<osd> display; // made at the first action, if shown at all
    bool displayWanted;
    double lastAction = -1e9; // when a key, a click or the mouse last moved the display
    double lastVolumeChange = -1e9;
    double lastMotion = 0;
    std::string news;
    double newsAt = -1e9;
    bool cursorHidden = false;
    double lastClick = -1e9;
    POINT lastClickAt{};
    bool dragging = false;
};

player* active = nullptr;
WNDPROC demoProcedure = nullptr;

LRESULT playerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (active) {
        if (const std::optional<command> what = commandFor(message, wParam, lParam)) {
            active->queue(*what);
            return 0;
        }
        if (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP ||
            message == WM_MOUSEWHEEL) {
            active->mouse(message, wParam, lParam);
            return 0;
        }
    }
    return CallWindowProcA(demoProcedure, window, message, wParam, lParam);
}

player::player(content& c, const playerOptions& options, int renderScale)
    : c(c), window(c.dev->window), clock(c.clock), renderScale(renderScale),
      randomAfterStartUp(qev::randState()), volume(options.volume), loop(options.loop),
      displayWanted(options.osd)
{
    pending.reserve(64);
    demoProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(playerProcedure)));
    active = this;
    IBasicAudio* basicAudio = nullptr;
    if (c.music->graph->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&basicAudio)) ==
        S_OK)
        audio.reset(basicAudio);
    if (volume != 100)
        setVolume();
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

// [SECTION] Loop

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
        hideIdleCursor();
        if (!clock.paused()) {
            redrawDue = redraw::none;
            loopIfDue();
            const float t = c.clock.advance();
            drawFrame(c, t);
            // The frame's own message may have paused it or asked for a screenshot: this is the
            // picture to hold, before the display goes over it.
            if (asked(command::togglePause) || asked(command::screenshot))
                hold();
            drawDisplay();
            present();
        } else if (redrawDue != redraw::none) {
            if (redrawDue == redraw::seek)
                // As the capture tool draws a first frame: the random sequence from where start-up
                // left it (see seekTo), and one frame a step earlier unseen.
                drawWarmUpFrame(c, clock.time());
            drawFrame(c, c.clock.t);
            showTitle();
            redrawDue = redraw::none;
            hold();
            drawDisplay();
            present();
        } else {
            presentHeld();
        }
    }
}

bool player::asked(command what) const
{
    return std::find(pending.begin(), pending.end(), what) != pending.end();
}

// Looping, the demo starts again from 0, the music with it, once the end picture has stood.
void player::loopIfDue()
{
    if (loop && clock.time() >= loopTime) {
        seekTo(0.0);
        c.music->control->Run();
    }
}

// [SECTION] Commands

void player::applyPending()
{
    if (pendingSeek) {
        seekTo(*pendingSeek);
        pendingSeek.reset();
    }
    for (const command what : pending) {
        wake();
        apply(what);
    }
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
    case command::seekEnd: seekTo(endTime); break;
    case command::previousChapter: chapterStep(-1); break;
    case command::nextChapter: chapterStep(1); break;
    case command::stepFrame:
        if (clock.paused()) {
            moveTo(clock.time() + frameStep);
            if (redrawDue == redraw::none)
                redrawDue = redraw::step;
        }
        break;
    case command::stepBack:
        // A frame cannot be drawn backwards: the one before is drawn as a seek there draws it.
        if (clock.paused())
            seekTo(clock.time() - frameStep);
        break;
    case command::toggleFullscreen: setFullscreen(!fullscreen); break;
    case command::toggleMute:
        muted = !muted;
        setVolume();
        break;
    case command::volumeDown:
        volume = std::max(0, volume - volumeStep);
        muted = false;
        setVolume();
        break;
    case command::volumeUp:
        volume = std::min(100, volume + volumeStep);
        muted = false;
        setVolume();
        break;
    case command::screenshot: saveScreenshot(); break;
    case command::toggleLoop:
        loop = !loop;
        news = loop ? "loop on" : "loop off";
        newsAt = wallClock();
        break;
    case command::quit:
        // The demo's own ending, as its Escape is.
        CallWindowProcA(demoProcedure, window, WM_KEYDOWN, VK_ESCAPE, 1);
        break;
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
    redrawDue = redraw::seek;
}

// The next chapter's start; back, the start of this one, or of the one before within the first
// second of this one.
void player::chapterStep(int direction)
{
    const double t = clock.time();
    if (direction > 0) {
        for (const chapter& ch : chapters)
            if (double(ch.start) > t + 1e-3) {
                seekTo(ch.start);
                return;
            }
        return;
    }
    double target = 0.0;
    for (const chapter& ch : chapters)
        if (double(ch.start) <= t - 1.0)
            target = ch.start;
    seekTo(target);
}

// The media graph's volume in hundredths of a decibel: silence at 0 % or muted.
void player::setVolume()
{
    lastVolumeChange = wallClock();
    if (!audio)
        return;
    const long level = muted || volume <= 0
                           ? -10000
                           : long(std::lround(2000.0 * std::log10(double(volume) / 100.0)));
    audio->put_Volume(std::max(level, -10000L));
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
// monitor (the display's mode left alone); back to the style and the place it had. The cursor
// hides there once the mouse rests.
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
        lastMotion = wallClock();
    } else {
        SetWindowLongPtrA(window, GWL_STYLE, windowedStyle);
        const RECT& r = windowedFrame;
        SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_FRAMECHANGED | SWP_NOZORDER);
        if (cursorHidden) {
            ShowCursor(TRUE);
            cursorHidden = false;
        }
    }
    fullscreen = on;
}

void player::hideIdleCursor()
{
    if (fullscreen && !cursorHidden && wallClock() - lastMotion > displayTime) {
        ShowCursor(FALSE);
        cursorHidden = true;
    }
}

// [SECTION] Mouse

RECT player::pictureRect() const
{
    RECT client{};
    GetClientRect(window, &client);
    return letterbox(client, demoDisplay.width, demoDisplay.height);
}

void player::toPicture(LPARAM lParam, float& x, float& y) const
{
    const RECT picture = pictureRect();
    const float w = float(std::max<LONG>(picture.right - picture.left, 1));
    const float h = float(std::max<LONG>(picture.bottom - picture.top, 1));
    x = float(GET_X_LPARAM(lParam) - picture.left) * float(demoDisplay.width) / w;
    y = float(GET_Y_LPARAM(lParam) - picture.top) * float(demoDisplay.height) / h;
}

// A click pauses or plays, or on the bar seeks there (a drag goes on seeking); a second click
// soon after at the same place toggles full screen too; the wheel seeks 5 s a notch. Like the
// keys, what they ask is done between frames (a message may come in the middle of one).
void player::mouse(UINT message, WPARAM wParam, LPARAM lParam)
{
    const double now = wallClock();
    lastMotion = now;
    if (cursorHidden) {
        ShowCursor(TRUE);
        cursorHidden = false;
    }
    wake();
    float x = 0, y = 0;
    switch (message) {
    case WM_MOUSEMOVE:
        if (dragging && (wParam & MK_LBUTTON)) {
            toPicture(lParam, x, y);
            pendingSeek = osd::timeAt(x, y, loopTime, true);
        }
        break;
    case WM_LBUTTONDOWN: {
        toPicture(lParam, x, y);
        const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (const std::optional<double> t =
                displayWanted ? osd::timeAt(x, y, loopTime) : std::nullopt) {
            pendingSeek = t;
            dragging = true;
            SetCapture(window);
            break;
        }
        queue(command::togglePause);
        const bool again = now - lastClick <= GetDoubleClickTime() / 1000.0 &&
                           std::abs(at.x - lastClickAt.x) <= 4 &&
                           std::abs(at.y - lastClickAt.y) <= 4;
        if (again) {
            queue(command::toggleFullscreen);
            lastClick = -1e9;
        } else {
            lastClick = now;
            lastClickAt = at;
        }
        break;
    }
    case WM_LBUTTONUP:
        if (dragging) {
            dragging = false;
            ReleaseCapture();
        }
        break;
    case WM_MOUSEWHEEL: {
        const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        for (int i = 0; i < std::abs(notches); ++i)
            queue(notches > 0 ? command::seekForward : command::seekBack);
        break;
    }
    default: break;
    }
}

// [SECTION] Display and picture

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
    drawDisplay();
    present();
}

// The demo's present (the back buffer bound again, its pause in a window), with the picture at
// its own shape in the middle of the client area, between black bars.
void player::present()
{
    const RECT picture = pictureRect();
    c.dev->present(&picture);
}

// Shown after an action and while paused; fully there for displayTime, then fading out.
float player::displayOpacity() const
{
    if (!displayWanted)
        return 0.0f;
    if (clock.paused())
        return 1.0f;
    const double since = wallClock() - lastAction;
    if (since <= displayTime)
        return 1.0f;
    return float(std::clamp(1.0 - (since - displayTime) / fadeTime, 0.0, 1.0));
}

void player::drawDisplay()
{
    const float opacity = displayOpacity();
    if (opacity <= 0.0f)
        return;
    if (!display)
        display = std::make_unique<osd>(c.dev->d3ddev);
    osdView view;
    view.paused = clock.paused();
    view.time = clock.time();
    view.end = loopTime;
    for (const chapter& ch : chapters)
        if (double(ch.start) <= view.time)
            view.chapter = ch.name;
    view.volume = volume;
    view.muted = muted;
    const double now = wallClock();
    view.showVolume = now - lastVolumeChange <= displayTime + fadeTime;
    if (now - newsAt <= newsTime)
        view.news = news;
    view.opacity = opacity;
    display->draw(view, c.dev->targetSurfaces[0]);
}

// The held picture (the frame without the display) at the render scale, as a PNG file in the
// pictures folder; the display says where, or why not.
void player::saveScreenshot()
{
    if (!heldPicture) {
        news = "no picture to save";
    } else {
        const std::string name = screenshotName(clock.time());
        news = ::saveScreenshot(c.dev->d3ddev, heldPicture.get(), renderScale, name);
    }
    newsAt = wallClock();
}

playerOptions chosen;
int chosenScale = 1;

void playerMain()
{
    content c(demoDisplay);
    player p(c, chosen, chosenScale);
    p.run();
}

} // namespace

// [SECTION] Entry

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
    const LONG left = LONG(client.left + (clientW - w) / 2),
               top = LONG(client.top + (clientH - h) / 2);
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
    const int k = renderScaleFor(options, askDisplay ? GetSystemMetrics(SM_CXSCREEN) : 0,
                                 askDisplay ? GetSystemMetrics(SM_CYSCREEN) : 0);
    chosenScale = qev_platform::setRenderScale(k) ? k : 1;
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
