// The window and message stand-ins over SDL's offscreen driver: events pushed into SDL's queue
// come out as messages, one per PeekMessageA, and reach the window procedure.
#include "platform/win32/win32.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct received {
    HWND window;
    UINT message;
    WPARAM wParam;
};
std::vector<received> log;

struct escapeThrown {};

LRESULT recordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    log.push_back({window, message, wParam});
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT throwingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE)
        throw escapeThrown{};
    return DefWindowProcA(window, message, wParam, lParam);
}

void registerClass(const char* name, WNDPROC procedure, HICON icon = nullptr)
{
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_CLASSDC;
    windowClass.lpfnWndProc = procedure;
    windowClass.hIcon = icon;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = name;
    RegisterClassExA(&windowClass);
}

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
        drainQueue();
    }
    void TearDown() override
    {
        if (IsWindow(hwnd))
            DestroyWindow(hwnd);
        drainQueue();
    }

public:
    static void drainQueue()
    {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    void pushKey(SDL_Keycode key, Uint32 type = SDL_KEYDOWN) const
    {
        SDL_Event event{};
        event.type = type;
        event.key.windowID = SDL_GetWindowID(hwnd);
        event.key.keysym.sym = key;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    void pushWindowEvent(Uint8 what) const
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(hwnd);
        event.window.event = what;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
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
        if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            return false;
        TranslateMessage(&message);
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

    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOWNORMAL)); // was hidden
    EXPECT_TRUE(SDL_GetWindowFlags(hwnd) & SDL_WINDOW_SHOWN);
    EXPECT_TRUE(ShowWindow(hwnd, SW_SHOWNORMAL));
}

TEST_F(window, setWindowPosGivesTheSizeAndPosition)
{
    ASSERT_TRUE(SetWindowPos(hwnd, nullptr, 0, 0, 320, 200, 0));
    int w = 0, h = 0, x = -1, y = -1;
    SDL_GetWindowSize(hwnd, &w, &h);
    SDL_GetWindowPosition(hwnd, &x, &y);
    // The offscreen driver has no frame, so the client area is the whole size.
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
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
    };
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
    }
    EXPECT_FALSE(pumpOne());
}

TEST_F(window, theCloseRequestBecomesCloseAndTheDefaultAnswerDestroysTheWindow)
{
    pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    ASSERT_TRUE(pumpOne());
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
    drainQueue();
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = SDL_GetWindowID(other);
    event.key.keysym.sym = SDLK_ESCAPE;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    EXPECT_THROW(pumpOne(), escapeThrown);
    DestroyWindow(other);
}

TEST_F(window, pointerMotionIsCoalescedSoEscapeIsNotStuckBehindIt)
{
    for (int x = 0; x < 50; ++x)
        pushMotion(x);
    pushKey(SDLK_ESCAPE);
    ASSERT_TRUE(pumpOne());
    EXPECT_EQ(log.back().message, WM_NULL);
    ASSERT_TRUE(pumpOne());
    EXPECT_EQ(log.back().message, WM_KEYDOWN);
    EXPECT_EQ(log.back().wParam, VK_ESCAPE);
}

TEST_F(window, postedMessagesComeFirstAndPeekWithoutRemoveLeavesThem)
{
    pushKey(SDLK_ESCAPE);
    ASSERT_TRUE(PostMessageA(hwnd, WM_CLOSE, 0, 0));
    MSG message{};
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
    EXPECT_FALSE(DestroyWindow(hwnd));
    EXPECT_EQ(log.size(), 1u);
}

TEST(cursor, theDisplayCounterHidesBelowZero)
{
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
}

TEST(icons, aRegisteredIconIsFoundByItsNumberAndReplacedByALaterOne)
{
    const std::uint32_t red[4] = {0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u};
    const std::uint32_t blue[1] = {0xFF0000FFu};
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(4242)), nullptr);
    registerIconResource(4242, red, 2, 2);
    HICON icon = LoadIconA(nullptr, MAKEINTRESOURCEA(4242));
    ASSERT_NE(icon, nullptr);
    registerIconResource(4242, blue, 1, 1);
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(4242)), icon) << "same handle, new pixels";
    EXPECT_EQ(LoadIconA(nullptr, "by name"), nullptr);

    // A window of a class with the icon is made with it (the window shows it; see the e2e test).
    registerClass("with icon", recordingProcedure, icon);
    HWND w = CreateWindowExA(0, "with icon", "icon", 0, 0, 0, 32, 32, nullptr, nullptr, nullptr,
                             nullptr);
    EXPECT_NE(w, nullptr);
    DestroyWindow(w);
}

} // namespace
