// The window and message stand-ins over SDL's offscreen driver: events pushed into SDL's queue
// come out as messages, one per PeekMessageA, and reach the window procedure.
#include "platform/win32/win32.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Holds the four arguments of one call to recordingProcedure. The field order matters, because the
// entry is pushed as a brace list in the order of the procedure's parameters.
struct received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Shared by every test here, so it has to be cleared between them. SetUp clears it before the
// window is made, and the tests that count entries therefore also rely on creation sending nothing
// to the procedure.
std::vector<received> log;

// A type of its own, so that EXPECT_THROW matches the exception from throwingProcedure and no
// other.
struct escapeThrown {};

LRESULT recordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Logged before the default handling, which can call this procedure again: the default answer
    // to WM_CLOSE destroys the window and sends WM_DESTROY from inside the call. Logging
    // afterwards would put the two in reverse order.
    log.push_back({window, message, wParam, lParam});
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT throwingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only Escape throws. Creation and destruction of the window must still get the default
    // handling, or the test could not clean up.
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE)
        throw escapeThrown{};
    return DefWindowProcA(window, message, wParam, lParam);
}

// The result of the registration is not looked at. SetUp registers the same two names again before
// each test, so a repeated name has to leave a usable class behind.
void registerClass(const char* name, WNDPROC procedure, HICON icon = nullptr)
{
    WNDCLASSEXA windowClass{};
    // Win32 structures of this kind carry their own size, and the call expects it to be filled in.
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_CLASSDC;
    windowClass.lpfnWndProc = procedure;
    windowClass.hIcon = icon;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = name;
    RegisterClassExA(&windowClass);
}

// Gives each test a fresh hidden window of the "recording" class and an empty queue. The helpers
// and hwnd are public because the tables in the tests call them through a plain const window&,
// where protected members would be out of reach.
class window : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerClass("recording", recordingProcedure);
        registerClass("throwing", throwingProcedure);
        log.clear();
        hwnd = CreateWindowExA(0, "recording", "QEV", WS_OVERLAPPEDWINDOW, 50, 50, 640, 480,
                               GetDesktopWindow(), nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        // Creating a window can queue events of its own. They are thrown away here so that the
        // first pumpOne of a test meets the event which that test pushed.
        drainQueue();
    }
    void TearDown() override
    {
        // Some tests destroy the window themselves, and then there is nothing left to destroy
        // here.
        if (IsWindow(hwnd))
            DestroyWindow(hwnd);
        // SDL has one event queue for the whole process, so what is left in it would turn up in
        // the next test.
        drainQueue();
    }

public:
    // Takes messages until none is left, without dispatching them, so the window procedure is not
    // run for them. The null window means messages for any window.
    static void drainQueue()
    {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    void pushKey(SDL_Keycode key, Uint32 type = SDL_KEYDOWN, Uint16 mod = KMOD_NONE) const
    {
        SDL_Event event{};
        event.type = type;
        // SDL events name their window by number, not by pointer. The HWND is passed to SDL
        // directly as its window to get that number.
        event.key.windowID = SDL_GetWindowID(hwnd);
        event.key.keysym.sym = key;
        event.key.keysym.mod = mod;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a
        // negative number on error. A failed ASSERT leaves only this helper; the test that called
        // it goes on.
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    // SDL gives all window events the one type SDL_WINDOWEVENT and tells them apart by a second
    // field, which is what the argument fills.
    void pushWindowEvent(Uint8 what) const
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(hwnd);
        event.window.event = what;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    // Only x is set. The event starts zeroed, so y is 0.
    void pushMotion(int x) const
    {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = SDL_GetWindowID(hwnd);
        event.motion.x = x;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    // One pump step as the device does it.
    static bool pumpOne()
    {
        MSG message;
        // False means that the queue was empty, which lets a test also assert that nothing is left
        // over.
        if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            return false;
        TranslateMessage(&message);
        // The procedure runs inside this call, so its log entries are there as soon as pumpOne
        // returns, and an exception from it leaves through here.
        DispatchMessageA(&message);
        return true;
    }
    HWND hwnd = nullptr;
};

TEST_F(window, isMadeHiddenForOpenGLResizableWithItsTitleAndShownOnRequest)
{
    const Uint32 flags = SDL_GetWindowFlags(hwnd);
    EXPECT_TRUE(flags & SDL_WINDOW_OPENGL);
    EXPECT_TRUE(flags & SDL_WINDOW_RESIZABLE);
    EXPECT_TRUE(flags & SDL_WINDOW_HIDDEN);
    EXPECT_STREQ(SDL_GetWindowTitle(hwnd), "QEV");

    // ShowWindow returns whether the window was visible before, not whether the call worked. The
    // first call therefore gives FALSE and the same call repeated gives TRUE.
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOWNORMAL)); // was hidden
    EXPECT_TRUE(SDL_GetWindowFlags(hwnd) & SDL_WINDOW_SHOWN);
    EXPECT_TRUE(ShowWindow(hwnd, SW_SHOWNORMAL));
}

TEST_F(window, setWindowPosGivesTheSizeAndPosition)
{
    ASSERT_TRUE(SetWindowPos(hwnd, nullptr, 0, 0, 320, 200, 0));
    // The starting values differ from the expected ones, so a query that wrote nothing would fail
    // the test.
    int w = 0, h = 0, x = -1, y = -1;
    SDL_GetWindowSize(hwnd, &w, &h);
    SDL_GetWindowPosition(hwnd, &x, &y);
    // The offscreen driver has no frame, so the client area is the whole size.
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // The desktop's handle is not a window that can be moved or sized, so the call is refused.
    EXPECT_FALSE(SetWindowPos(GetDesktopWindow(), nullptr, 0, 0, 1, 1, 0));
}

TEST_F(window, anUnregisteredClassGivesNoWindow)
{
    EXPECT_EQ(CreateWindowExA(0, "no such class", "x", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                              nullptr),
              nullptr);
}

TEST_F(window, eachPeekTakesOneEventAndTheProcedureGetsItAsAMessage)
{
    // One row per event. The push is a plain function pointer, which works because the lambdas
    // capture nothing and get the fixture as an argument. The "exposed" row shows that an event
    // without a matching message still uses up one pump and arrives as WM_NULL.
    struct event {
        const char* name;
        void (*push)(const window&);
        UINT message;
        WPARAM wParam;
    };
    const event events[] = {
        {"escape", [](const window& w) { w.pushKey(SDLK_ESCAPE); }, WM_KEYDOWN, VK_ESCAPE},
        {"letter", [](const window& w) { w.pushKey(SDLK_q); }, WM_KEYDOWN, 'Q'},
        {"release", [](const window& w) { w.pushKey(SDLK_ESCAPE, SDL_KEYUP); }, WM_KEYUP,
         VK_ESCAPE},
        {"exposed", [](const window& w) { w.pushWindowEvent(SDL_WINDOWEVENT_EXPOSED); }, WM_NULL,
         0},
        {"F11", [](const window& w) { w.pushKey(SDLK_F11); }, WM_KEYDOWN, VK_F11},
        {"home", [](const window& w) { w.pushKey(SDLK_HOME); }, WM_KEYDOWN, VK_HOME},
        {"period", [](const window& w) { w.pushKey(SDLK_PERIOD); }, WM_KEYDOWN, VK_OEM_PERIOD},
        {"alt+enter", [](const window& w) { w.pushKey(SDLK_RETURN, SDL_KEYDOWN, KMOD_LALT); },
         WM_SYSKEYDOWN, VK_RETURN},
        {"alt released", [](const window& w) { w.pushKey(SDLK_RETURN, SDL_KEYUP, KMOD_RALT); },
         WM_SYSKEYUP, VK_RETURN},
    };
    // All nine events are queued before the first pump. The second loop thus checks their order as
    // well, and that no peek swallows or merges a neighbour.
    for (const auto& e : events)
        e.push(*this);
    for (const auto& e : events) {
        SCOPED_TRACE(e.name);
        log.clear();
        ASSERT_TRUE(pumpOne());
        ASSERT_EQ(log.size(), 1u) << "one message per pump";
        EXPECT_EQ(log[0].window, hwnd);
        EXPECT_EQ(log[0].message, e.message);
        EXPECT_EQ(log[0].wParam, e.wParam);
        // Bit 29 says Alt was held: set exactly on the system keys.
        const bool system = e.message == WM_SYSKEYDOWN || e.message == WM_SYSKEYUP;
        // KF_ALTDOWN is a flag for the high word of lParam, 0x2000 or bit 13 there. Shifting down
        // by 16 first makes it test bit 29 of the whole value.
        EXPECT_EQ(((log[0].lParam >> 16) & KF_ALTDOWN) != 0, system);
    }
    EXPECT_FALSE(pumpOne());
}

// A procedure put in front of the window's own, as a player wraps the demo's.
WNDPROC wrapped = nullptr;
// Filled by wrappingProcedure alone. Comparing it with log shows which messages were passed on and
// which were kept.
std::vector<UINT> seenFirst;
LRESULT wrappingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    seenFirst.push_back(message);
    if (message == WM_KEYDOWN && wParam == VK_SPACE)
        return 0; // kept: the window's own procedure never sees it
    // Needs wrapped to hold the earlier procedure, so the test stores it before it pumps any
    // message.
    return CallWindowProcA(wrapped, window, message, wParam, lParam);
}

TEST_F(window, aReplacedProcedureSeesMessagesFirstAndPassesThemOn)
{
    // Index 0 is refused with 0 and must leave the procedure alone. Had it been replaced here, the
    // next call would return wrappingProcedure as the old one, and it would then call itself
    // without end.
    EXPECT_EQ(SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(wrappingProcedure)), 0)
        << "only GWLP_WNDPROC";
    // The return value is the procedure that was in place until now, and it is the only link back
    // to it.
    wrapped = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wrappingProcedure)));
    EXPECT_EQ(wrapped, recordingProcedure);
    seenFirst.clear();
    pushKey(SDLK_SPACE);
    pushKey(SDLK_q);
    ASSERT_TRUE(pumpOne());
    ASSERT_TRUE(pumpOne());
    EXPECT_EQ(seenFirst, (std::vector<UINT>{WM_KEYDOWN, WM_KEYDOWN}));
    // Two keys were seen by the wrapper but only one reached the log: Space was kept and Q was
    // passed on.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].wParam, WPARAM('Q'));
    // Destruction goes through the new procedure too, and on to the old one.
    ASSERT_TRUE(DestroyWindow(hwnd));
    // DestroyWindow calls the procedure directly, so WM_DESTROY is there without another pump.
    EXPECT_EQ(seenFirst.back(), WM_DESTROY);
    EXPECT_EQ(log.back().message, WM_DESTROY);
}

TEST_F(window, titleClientAreaAndDisplaySize)
{
    ASSERT_TRUE(SetWindowTextA(hwnd, "QEV - paused at 37.20 s"));
    EXPECT_STREQ(SDL_GetWindowTitle(hwnd), "QEV - paused at 37.20 s");
    EXPECT_FALSE(SetWindowTextA(GetDesktopWindow(), "x"));

    ASSERT_TRUE(SetWindowPos(hwnd, nullptr, 10, 20, 320, 200, 0));
    RECT client{}, outer{};
    ASSERT_TRUE(GetClientRect(hwnd, &client));
    ASSERT_TRUE(GetWindowRect(hwnd, &outer));
    // The client rectangle starts at 0,0 although the window stands at 10,20, so right and bottom
    // are simply its width and height.
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 200);
    EXPECT_EQ(outer.right - outer.left, 320); // no frame on this driver
    EXPECT_EQ(outer.bottom - outer.top, 200);

    SDL_Rect display{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), display.w);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), display.h);
    EXPECT_EQ(GetSystemMetrics(42), 0);
}

// Full screen as a Win32 program makes it: the style to a popup, the window over its monitor's
// rectangle, and back.
TEST_F(window, aPopupOverTheMonitorsRectangleAndBack)
{
    // Shown first, because the style read below is expected to include WS_VISIBLE, which was not
    // among the styles given at creation.
    ShowWindow(hwnd, SW_SHOWNORMAL);
    ASSERT_TRUE(SetWindowPos(hwnd, nullptr, 30, 40, 400, 300, 0));
    SDL_Rect display{};
    ASSERT_EQ(SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(hwnd), &display), 0);

    const LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
    EXPECT_EQ(style, LONG_PTR(WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    const HMONITOR monitor = MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info{};
    // With cbSize still 0 the call must fail, as the caller has not said which structure it
    // passes.
    EXPECT_FALSE(GetMonitorInfoA(monitor, &info)); // cbSize not set
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetMonitorInfoA(monitor, &info));
    EXPECT_EQ(info.rcMonitor.left, display.x);
    EXPECT_EQ(info.rcMonitor.right - info.rcMonitor.left, display.w);
    EXPECT_EQ(info.rcMonitor.bottom - info.rcMonitor.top, display.h);
    EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
    EXPECT_FALSE(GetMonitorInfoA(nullptr, &info));

    EXPECT_EQ(SetWindowLongPtrA(hwnd, GWL_STYLE, LONG_PTR(WS_POPUP)), style);
    // WS_POPUP was written without WS_VISIBLE, yet the bit is still there when read back: writing
    // the style does not hide a window that is shown.
    EXPECT_EQ(GetWindowLongPtrA(hwnd, GWL_STYLE), LONG_PTR(WS_POPUP | WS_VISIBLE));
    const RECT& r = info.rcMonitor;
    // The monitor's rectangle holds edges while SetWindowPos takes a width and a height, hence the
    // subtractions. A changed frame style takes effect with SWP_FRAMECHANGED.
    ASSERT_TRUE(SetWindowPos(hwnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                             SWP_FRAMECHANGED));
    // (The frame goes too; this driver keeps no frame to take away: the X test shows it.)
    RECT outer{};
    ASSERT_TRUE(GetWindowRect(hwnd, &outer));
    EXPECT_EQ(outer.left, r.left);
    EXPECT_EQ(outer.top, r.top);
    EXPECT_EQ(outer.right, r.right);
    EXPECT_EQ(outer.bottom, r.bottom);

    SetWindowLongPtrA(hwnd, GWL_STYLE, style);
    // The same place and size as before going full screen, so the checks below prove the whole way
    // back.
    ASSERT_TRUE(SetWindowPos(hwnd, nullptr, 30, 40, 400, 300, SWP_FRAMECHANGED | SWP_NOZORDER));
    int x = -1, y = -1, w = 0, h = 0;
    SDL_GetWindowPosition(hwnd, &x, &y);
    SDL_GetWindowSize(hwnd, &w, &h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(GetWindowLongPtrA(GetDesktopWindow(), GWL_STYLE), 0);
    EXPECT_EQ(SetWindowLongPtrA(GetDesktopWindow(), GWL_STYLE, LONG_PTR(WS_POPUP)), 0);
}

TEST_F(window, theCloseRequestBecomesCloseAndTheDefaultAnswerDestroysTheWindow)
{
    pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    ASSERT_TRUE(pumpOne());
    // One pump gives two entries. WM_CLOSE is dispatched and logged, its default handling destroys
    // the window, and that calls the procedure again with WM_DESTROY before the first call has
    // returned.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].message, WM_CLOSE);
    EXPECT_EQ(log[1].message, WM_DESTROY) << "closing by default destroys the window";
    EXPECT_EQ(log[1].window, hwnd);
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(window, anExceptionFromTheProcedurePassesThroughDispatch)
{
    HWND other = CreateWindowExA(0, "throwing", "other", 0, 0, 0, 64, 64, nullptr, nullptr, nullptr,
                                 nullptr);
    ASSERT_NE(other, nullptr);
    // Clears what making the second window queued, so that the pump below meets the key press
    // first.
    drainQueue();
    // Built by hand because pushKey always aims at the fixture's window, whose procedure does not
    // throw.
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = SDL_GetWindowID(other);
    event.key.keysym.sym = SDLK_ESCAPE;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    EXPECT_THROW(pumpOne(), escapeThrown);
    // The fixture only knows its own window, so this one is destroyed here, which also shows that
    // the exception left it usable.
    DestroyWindow(other);
}

TEST_F(window, pointerMotionIsCoalescedSoEscapeIsNotStuckBehindIt)
{
    // Fifty moves with x from 0 to 49 become a single WM_MOUSEMOVE that carries the last, 49. The
    // second pump already reaches Escape; without the merging it would take fifty-one.
    for (int x = 0; x < 50; ++x)
        pushMotion(x);
    pushKey(SDLK_ESCAPE);
    ASSERT_TRUE(pumpOne());
    EXPECT_EQ(log.back().message, WM_MOUSEMOVE);
    EXPECT_EQ(GET_X_LPARAM(log.back().lParam), 49) << "where the pointer is now";
    ASSERT_TRUE(pumpOne());
    EXPECT_EQ(log.back().message, WM_KEYDOWN);
    EXPECT_EQ(log.back().wParam, VK_ESCAPE);
}

// The left button and the wheel as the platform's mouse messages; the other buttons are none.
TEST_F(window, buttonsAndTheWheelBecomeMouseMessages)
{
    struct row {
        Uint32 type;
        Uint8 button;
        int x, y, wheel;
        Uint32 direction;
        UINT message;
        WPARAM wParam;
    };
    // The wheel's distance is a signed 16-bit number in the high word of wParam: two notches are 2
    // * 120 = 240. A flipped notch is -120, which is cut to 16 bits (0xFF88) before the shift, or
    // its sign would fill the bits above the word too.
    const row rows[] = {
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20, 0, 0, WM_LBUTTONDOWN, MK_LBUTTON},
        {SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 11, 21, 0, 0, WM_LBUTTONUP, 0},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 5, 5, 0, 0, WM_NULL, 0},
        {SDL_MOUSEWHEEL, 0, 0, 0, 2, SDL_MOUSEWHEEL_NORMAL, WM_MOUSEWHEEL,
         WPARAM(2 * WHEEL_DELTA) << 16},
        {SDL_MOUSEWHEEL, 0, 0, 0, 1, SDL_MOUSEWHEEL_FLIPPED, WM_MOUSEWHEEL,
         WPARAM(std::uint16_t(-WHEEL_DELTA)) << 16},
    };
    for (const row& r : rows) {
        SDL_Event event{};
        event.type = r.type;
        // SDL_Event is a union, and the wheel and button members lay out their fields differently.
        // Only the member that belongs to the type may be filled.
        if (r.type == SDL_MOUSEWHEEL) {
            event.wheel.windowID = SDL_GetWindowID(hwnd);
            event.wheel.y = r.wheel;
            event.wheel.direction = r.direction;
        } else {
            event.button.windowID = SDL_GetWindowID(hwnd);
            event.button.button = r.button;
            event.button.x = r.x;
            event.button.y = r.y;
        }
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        ASSERT_TRUE(pumpOne());
        SCOPED_TRACE(::testing::Message() << "event " << r.type << " button " << int(r.button));
        EXPECT_EQ(log.back().message, r.message);
        EXPECT_EQ(log.back().wParam, r.wParam);
        if (r.message == WM_LBUTTONDOWN || r.message == WM_LBUTTONUP) {
            EXPECT_EQ(GET_X_LPARAM(log.back().lParam), r.x);
            EXPECT_EQ(GET_Y_LPARAM(log.back().lParam), r.y);
        }
        if (r.message == WM_MOUSEWHEEL) {
            // SDL_MOUSEWHEEL_NORMAL is 0 and SDL_MOUSEWHEEL_FLIPPED is 1, so any direction but 0
            // turns the sign: 1 * 120 * -1 = -120.
            EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(log.back().wParam),
                      r.wheel * WHEEL_DELTA * (r.direction ? -1 : 1));
        }
    }
}

TEST_F(window, postedMessagesComeFirstAndPeekWithoutRemoveLeavesThem)
{
    // The key is queued before the close is posted, so the close coming out first is due to its
    // being posted, not to its age.
    pushKey(SDLK_ESCAPE);
    ASSERT_TRUE(PostMessageA(hwnd, WM_CLOSE, 0, 0));
    MSG message{};
    // PM_NOREMOVE only looks, so the next call must return the same WM_CLOSE again. None of these
    // messages is dispatched, and the window therefore stays open.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_CLOSE);
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_CLOSE);
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_KEYDOWN);
}

TEST_F(window, destroyingCallsTheProcedureOnceAndForgetsTheWindow)
{
    ASSERT_TRUE(DestroyWindow(hwnd));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message, WM_DESTROY);
    // The handle is no longer known after the first call, so the second fails and must not reach
    // the procedure again.
    EXPECT_FALSE(DestroyWindow(hwnd));
    EXPECT_EQ(log.size(), 1u);
}

TEST(cursor, theDisplayCounterHidesBelowZero)
{
    // ShowCursor returns the new count, starting from 0. The two hides and two shows balance,
    // which leaves the count as it was found.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
}

TEST(icons, aRegisteredIconIsFoundByItsNumberAndReplacedByALaterOne)
{
    const std::uint32_t red[4] = {0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u};
    const std::uint32_t blue[1] = {0xFF0000FFu};
    // Asked before anything is registered under the number, so there is no icon to give.
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(4242)), nullptr);
    registerIconResource(4242, red, 2, 2);
    HICON icon = LoadIconA(nullptr, MAKEINTRESOURCEA(4242));
    ASSERT_NE(icon, nullptr);
    registerIconResource(4242, blue, 1, 1);
    // Whoever took the handle earlier, such as a window class, can keep using it after the icon is
    // replaced.
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(4242)), icon) << "same handle, new pixels";
    // MAKEINTRESOURCEA packs a number into the pointer. A real string is a different kind of name,
    // and none is found by it.
    EXPECT_EQ(LoadIconA(nullptr, "by name"), nullptr);

    // A window of a class with the icon is made with it (the window shows it; see the e2e test).
    registerClass("with icon", recordingProcedure, icon);
    HWND w = CreateWindowExA(0, "with icon", "icon", 0, 0, 0, 32, 32, nullptr, nullptr, nullptr,
                             nullptr);
    EXPECT_NE(w, nullptr);
    DestroyWindow(w);
}

} // namespace
