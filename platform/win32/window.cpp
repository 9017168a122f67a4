// Windows, the message queue, the cursor and icon resources, over SDL2.
#include "platform/win32/win32.h"

#include "platform/core/debugout.h"
#include "platform/win32/windowgone.h"

#include <SDL.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct iconResource {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

// The cursor handles are tokens: SDL's default cursor is already the arrow.
struct cursorResource {
    int id;
};

namespace {

// [SECTION] Registries

struct windowClass {
    WNDPROC procedure = nullptr;
    HICON icon = nullptr;
};

struct frameSize {
    int top = 0, left = 0, bottom = 0, right = 0;
};

struct windowRecord {
    WNDPROC procedure = nullptr;
    DWORD style = 0;     // as GWL_STYLE last set it (WS_VISIBLE aside)
    bool framed = true;  // as SWP_FRAMECHANGED last drew it
    frameSize lastFrame; // the window manager's frame when it was last seen framed
};

bool hasFrame(DWORD style)
{
    return (style & (WS_CAPTION | WS_THICKFRAME)) != 0;
}

// The frame the window manager draws around the client area. A window being framed again may not
// have its frame reported yet (the manager answers later): the last one seen stands for it.
frameSize frameOf(HWND window, windowRecord& record)
{
    if (!record.framed)
        return {};
    frameSize f;
    if (SDL_GetWindowBordersSize(window, &f.top, &f.left, &f.bottom, &f.right) != 0)
        return record.lastFrame;
    if (f.top || f.left || f.bottom || f.right)
        record.lastFrame = f;
    return f;
}

std::map<std::string, windowClass>& classes()
{
    static std::map<std::string, windowClass> registered;
    return registered;
}

std::map<HWND, windowRecord>& windows()
{
    static std::map<HWND, windowRecord> created;
    return created;
}

std::map<int, std::unique_ptr<iconResource>>& icons()
{
    static std::map<int, std::unique_ptr<iconResource>> registered;
    return registered;
}

std::deque<MSG>& postedMessages()
{
    static std::deque<MSG> queue;
    return queue;
}

// GetDesktopWindow's handle: a distinct address that never reaches SDL.
char desktopTag;

windowRecord* findWindow(HWND window)
{
    const auto found = windows().find(window);
    return found == windows().end() ? nullptr : &found->second;
}

bool isIntResource(LPCSTR name)
{
    return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0;
}

bool startVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    // Ctrl-C and termination signals end the process as usual instead of becoming quit events
    // that the program would never read.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // GL through EGL on X11 too: Mesa's GLX software path reads the geometry of a window that
    // another client destroyed from uninitialised memory (its XGetGeometry fails) and draws out
    // of bounds; its EGL path asks with a checked request and sees an empty window. The picture
    // is drawn off-screen and blitted, so the window's configuration changes no pixel.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        setLastErrorText(SDL_GetError());
        reportRefused("no window", SDL_GetError());
        return false;
    }
    // Without a display SDL falls back to a driver that shows nothing; a window there would run
    // unseen with no way to close it. Such drivers serve only when asked for by name (tests).
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") &&
        !(requested && driver == requested)) {
        setLastErrorText("no display (SDL found only its " + driver + " driver)");
        reportRefused("no window", lastErrorText());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        setLastErrorText("no display to open a window on");
        return false;
    }
    // No text input: a key press gives one message, not a key and a text event.
    SDL_EventState(SDL_TEXTINPUT, SDL_DISABLE);
    SDL_EventState(SDL_TEXTEDITING, SDL_DISABLE);
    return true;
}

void applyIcon(SDL_Window* window, const iconResource& icon)
{
    // The pixels stay owned by the icon; SDL copies them into the window's icon.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(icon.argb.data()), icon.width, icon.height, 32, icon.width * 4,
        SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

// [SECTION] Events to messages

WPARAM virtualKey(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return VK_F1 + (key - SDLK_F1);
    switch (key) {
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_RETURN: return VK_RETURN;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    default: return 0;
    }
}

// A position as a mouse message's lParam: x in the low word, y in the high one, each signed.
LPARAM pointParam(int x, int y)
{
    return LPARAM(std::uint16_t(x)) | (LPARAM(std::uint16_t(y)) << 16);
}

HWND eventWindow(Uint32 windowId)
{
    return windowId ? SDL_GetWindowFromID(windowId) : nullptr;
}

MSG toMessage(const SDL_Event& event)
{
    MSG message{};
    message.time = event.common.timestamp;
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        message.hwnd = eventWindow(event.key.windowID);
        // With Alt held a key is a system key, as the platform has it (Alt+Enter, Alt+F4).
        const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
        const bool down = event.type == SDL_KEYDOWN;
        message.message =
            alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
        message.wParam = virtualKey(event.key.keysym.sym);
        // Repeat count 1; bit 29: Alt held; bit 30: the key was already down; bits 30 and 31 set
        // on release.
        message.lParam = 1 | (alt ? LPARAM(KF_ALTDOWN) << 16 : 0) |
                         (event.key.repeat ? 1L << 30 : 0) | (down ? 0 : 3L << 30);
        break;
    }
    case SDL_WINDOWEVENT:
        message.hwnd = eventWindow(event.window.windowID);
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            message.message = WM_CLOSE;
        } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            message.message = WM_SIZE;
            message.lParam = (event.window.data1 & 0xFFFF) | ((event.window.data2 & 0xFFFF) << 16);
        }
        break;
    case SDL_QUIT: message.message = WM_QUIT; break;
    case SDL_MOUSEMOTION:
        message.hwnd = eventWindow(event.motion.windowID);
        message.message = WM_MOUSEMOVE;
        message.wParam = (event.motion.state & SDL_BUTTON_LMASK) ? MK_LBUTTON : 0;
        message.lParam = pointParam(event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        message.hwnd = eventWindow(event.button.windowID);
        if (event.button.button == SDL_BUTTON_LEFT) {
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            message.message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            message.wParam = down ? MK_LBUTTON : 0;
            message.lParam = pointParam(event.button.x, event.button.y);
        }
        break;
    case SDL_MOUSEWHEEL: {
        message.hwnd = eventWindow(event.wheel.windowID);
        message.message = WM_MOUSEWHEEL;
        const int notches =
            event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        message.wParam = WPARAM(std::uint16_t(notches * WHEEL_DELTA)) << 16;
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        message.lParam = pointParam(x, y);
        break;
    }
    default: break;
    }
    // Events of windows that are not ours (or already destroyed) belong to no window.
    if (message.hwnd && !findWindow(message.hwnd))
        message.hwnd = nullptr;
    return message;
}

} // namespace

// [SECTION] Windows

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass)
{
    if (!windowClass || !windowClass->lpszClassName || isIntResource(windowClass->lpszClassName) ||
        !windowClass->lpfnWndProc)
        return 0;
    auto [entry, added] = classes().try_emplace(windowClass->lpszClassName);
    if (!added)
        return 0; // the class exists already, as the platform answers
    entry->second.procedure = windowClass->lpfnWndProc;
    entry->second.icon = windowClass->hIcon;
    return static_cast<ATOM>(0xC000 + classes().size());
}

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND, HMENU, HINSTANCE, void*)
{
    if (!className || isIntResource(className))
        return nullptr;
    const auto found = classes().find(className);
    if (found == classes().end()) {
        setLastErrorText("window class not registered");
        return nullptr;
    }
    if (!startVideo())
        return nullptr;
    const int left = x == CW_USEDEFAULT ? SDL_WINDOWPOS_UNDEFINED : x;
    const int top = y == CW_USEDEFAULT ? SDL_WINDOWPOS_UNDEFINED : y;
    const int w = width == CW_USEDEFAULT || width < 1 ? 640 : width;
    const int h = height == CW_USEDEFAULT || height < 1 ? 480 : height;
    SDL_Window* window =
        SDL_CreateWindow(windowName ? windowName : "", left, top, w, h,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!window) {
        setLastErrorText(SDL_GetError());
        reportRefused("no window", SDL_GetError());
        return nullptr;
    }
    windowRecord& record = windows()[window];
    record.procedure = found->second.procedure;
    record.style = style & ~WS_VISIBLE;
    record.framed = hasFrame(style);
    if (!record.framed)
        SDL_SetWindowBordered(window, SDL_FALSE);
    if (found->second.icon)
        applyIcon(window, *found->second.icon);
    qev_platform::watchWindow(window);
    if (style & WS_VISIBLE)
        SDL_ShowWindow(window);
    return window;
}

BOOL DestroyWindow(HWND window)
{
    const windowRecord* record = findWindow(window);
    if (!record)
        return FALSE;
    record->procedure(window, WM_DESTROY, 0, 0);
    windows().erase(window);
    qev_platform::forgetWindow(window);
    SDL_DestroyWindow(window);
    return TRUE;
}

BOOL IsWindow(HWND window)
{
    return findWindow(window) ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    windowRecord* record = findWindow(window);
    if (!record)
        return FALSE;
    if ((flags & SWP_FRAMECHANGED) && hasFrame(record->style) != record->framed) {
        record->framed = hasFrame(record->style);
        SDL_SetWindowBordered(window, record->framed ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowResizable(window, (record->style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
    }
    if (!(flags & SWP_NOSIZE)) {
        // The size is the outer frame's: take off what the window manager draws around the
        // client area (SDL reports nothing before the window is shown, or without a manager).
        const frameSize f = frameOf(window, *record);
        const int w = width - f.left - f.right;
        const int h = height - f.top - f.bottom;
        SDL_SetWindowSize(window, w < 1 ? 1 : w, h < 1 ? 1 : h);
    }
    if (!(flags & SWP_NOMOVE))
        SDL_SetWindowPosition(window, x, y);
    if (insertAfter == HWND_TOP && !(flags & SWP_NOZORDER))
        SDL_RaiseWindow(window);
    return TRUE;
}

BOOL ShowWindow(HWND window, int command)
{
    if (!findWindow(window))
        return FALSE;
    const BOOL wasVisible = (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) ? TRUE : FALSE;
    if (command == SW_HIDE) {
        SDL_HideWindow(window);
    } else {
        SDL_ShowWindow(window);
        if (command == SW_SHOWNORMAL &&
            (SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)))
            SDL_RestoreWindow(window);
        SDL_RaiseWindow(window);
    }
    return wasVisible;
}

HWND GetDesktopWindow()
{
    return reinterpret_cast<HWND>(&desktopTag);
}

BOOL SetWindowTextA(HWND window, LPCSTR text)
{
    if (!findWindow(window))
        return FALSE;
    SDL_SetWindowTitle(window, text ? text : "");
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect)
{
    if (!findWindow(window) || !rect)
        return FALSE;
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    *rect = RECT{0, 0, w, h};
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect)
{
    if (!findWindow(window) || !rect)
        return FALSE;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &w, &h);
    const frameSize f = frameOf(window, *findWindow(window));
    *rect = RECT{x - f.left, y - f.top, x + w + f.right, y + h + f.bottom};
    return TRUE;
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value)
{
    windowRecord* record = findWindow(window);
    if (!record)
        return 0;
    if (index == GWL_STYLE) {
        const LONG_PTR previous = GetWindowLongPtrA(window, GWL_STYLE);
        record->style = DWORD(value) & ~WS_VISIBLE;
        return previous;
    }
    if (index != GWLP_WNDPROC || value == 0)
        return 0;
    const WNDPROC previous = record->procedure;
    record->procedure = reinterpret_cast<WNDPROC>(value);
    return reinterpret_cast<LONG_PTR>(previous);
}

LONG_PTR GetWindowLongPtrA(HWND window, int index)
{
    const windowRecord* record = findWindow(window);
    if (!record)
        return 0;
    if (index == GWLP_WNDPROC)
        return reinterpret_cast<LONG_PTR>(record->procedure);
    if (index != GWL_STYLE)
        return 0;
    const bool shown = (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) != 0;
    return LONG_PTR(record->style | (shown ? WS_VISIBLE : 0));
}

LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

int GetSystemMetrics(int index)
{
    if (index != SM_CXSCREEN && index != SM_CYSCREEN)
        return 0;
    if (!startVideo())
        return 0;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return 0;
    return index == SM_CXSCREEN ? mode.w : mode.h;
}

// A monitor is its SDL display index plus one, so that no monitor is null.
HMONITOR MonitorFromWindow(HWND window, DWORD flags)
{
    const int index = findWindow(window) ? SDL_GetWindowDisplayIndex(window) : -1;
    if (index >= 0)
        return reinterpret_cast<HMONITOR>(std::intptr_t(index) + 1);
    if (flags == MONITOR_DEFAULTTONULL || !startVideo() || SDL_GetNumVideoDisplays() < 1)
        return nullptr;
    return reinterpret_cast<HMONITOR>(std::intptr_t(1));
}

BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info)
{
    if (!monitor || !info || info->cbSize != sizeof(MONITORINFO))
        return FALSE;
    const int index = int(reinterpret_cast<std::intptr_t>(monitor) - 1);
    SDL_Rect bounds, usable;
    if (SDL_GetDisplayBounds(index, &bounds) != 0)
        return FALSE;
    if (SDL_GetDisplayUsableBounds(index, &usable) != 0)
        usable = bounds;
    info->rcMonitor = RECT{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
    info->rcWork = RECT{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
    info->dwFlags = index == 0 ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}

// [SECTION] Messages

BOOL PeekMessageA(MSG* message, HWND, UINT, UINT, UINT removeFlags)
{
    if (!message)
        return FALSE;
    const bool remove = (removeFlags & PM_REMOVE) != 0;
    auto& posted = postedMessages();
    // A window destroyed from outside ends as it would on the platform: its procedure is told.
    if (SDL_Window* gone = qev_platform::takeDestroyedWindow(); gone && findWindow(gone))
        posted.push_back(MSG{gone, WM_DESTROY, 0, 0, SDL_GetTicks(), {0, 0}});
    if (!posted.empty()) {
        *message = posted.front();
        if (remove)
            posted.pop_front();
        return TRUE;
    }
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        return FALSE;
    SDL_PumpEvents();
    SDL_Event event;
    if (SDL_PeepEvents(&event, 1, remove ? SDL_GETEVENT : SDL_PEEKEVENT, SDL_FIRSTEVENT,
                       SDL_LASTEVENT) != 1)
        return FALSE;
    // Pointer motion is one pending message however far the pointer went, as the platform
    // coalesces it: a moving mouse cannot fill the queue ahead of Escape. It tells where the
    // pointer is now.
    if (remove && event.type == SDL_MOUSEMOTION) {
        SDL_Event later;
        while (SDL_PeepEvents(&later, 1, SDL_GETEVENT, SDL_MOUSEMOTION, SDL_MOUSEMOTION) == 1)
            event = later;
    }
    *message = toMessage(event);
    return TRUE;
}

BOOL TranslateMessage(const MSG* message)
{
    return message && (message->message == WM_KEYDOWN || message->message == WM_KEYUP) ? TRUE
                                                                                       : FALSE;
}

LRESULT DispatchMessageA(const MSG* message)
{
    if (!message)
        return 0;
    const windowRecord* record = findWindow(message->hwnd);
    if (!record)
        return 0;
    return record->procedure(message->hwnd, message->message, message->wParam, message->lParam);
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM, LPARAM)
{
    if (message == WM_CLOSE)
        DestroyWindow(window);
    return 0;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window && !findWindow(window))
        return FALSE;
    postedMessages().push_back(MSG{window, message, wParam, lParam, SDL_GetTicks(), {0, 0}});
    return TRUE;
}

// [SECTION] Cursor and icons

namespace {
int cursorCounter = 0;
cursorResource arrowCursor{32512};
} // namespace

int ShowCursor(BOOL show)
{
    cursorCounter += show ? 1 : -1;
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_ShowCursor(cursorCounter >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return cursorCounter;
}

UINT GetDoubleClickTime()
{
    return 500; // the platform's default
}

HWND SetCapture(HWND window)
{
    static HWND captured = nullptr;
    const HWND previous = captured;
    captured = window;
    return previous;
}

BOOL ReleaseCapture()
{
    SetCapture(nullptr);
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return FALSE;
    return SDL_WarpMouseGlobal(x, y) == 0 ? TRUE : FALSE;
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name)
{
    return name == IDC_ARROW ? &arrowCursor : nullptr;
}

HICON LoadIconA(HINSTANCE, LPCSTR name)
{
    if (!isIntResource(name))
        return nullptr;
    const auto found = icons().find(static_cast<int>(reinterpret_cast<std::uintptr_t>(name)));
    return found == icons().end() ? nullptr : found->second.get();
}

void registerIconResource(int id, const std::uint32_t* argb, int width, int height)
{
    if (!argb || width < 1 || height < 1)
        return;
    auto& icon = icons()[id];
    if (!icon)
        icon = std::make_unique<iconResource>();
    icon->width = width;
    icon->height = height;
    icon->argb.assign(argb, argb + static_cast<std::size_t>(width) * height);
}
