// The Win32 user-interface and kernel calls the program makes, over SDL2.
//
// Usage: register a window class with a window procedure, create the window from it (hidden; an
// SDL window made for OpenGL and resizable, which the Direct3D stand-in draws into), show and
// place it, then call PeekMessageA / TranslateMessage / DispatchMessageA once per frame.
//
// Messages: PeekMessageA takes at most one pending SDL event per call and turns it into a message
// for the window it belongs to: Escape and other keys become WM_KEYDOWN / WM_KEYUP with the
// virtual-key code, the close request (the close box, a window manager's delete request) becomes
// WM_CLOSE, and every other event WM_NULL, which the window procedure normally hands to
// DefWindowProcA. DefWindowProcA answers WM_CLOSE by destroying the window, and DestroyWindow
// calls the window procedure with WM_DESTROY, so an unhandled close ends in the destruction
// message as on the real platform. The window procedure is called directly by DispatchMessageA
// and DestroyWindow, so a C++ exception it throws passes to their caller.
//
// A key pressed while Alt is held comes as WM_SYSKEYDOWN / WM_SYSKEYUP with bit 29 of lParam set
// (Alt+Enter is the platform's full-screen key). SetWindowLongPtrA with GWLP_WNDPROC replaces a
// window's procedure and returns the one before, which the new one passes on to through
// CallWindowProcA.
//
// The mouse: motion becomes WM_MOUSEMOVE, the left button WM_LBUTTONDOWN / WM_LBUTTONUP (with the
// position in the client area in lParam and MK_LBUTTON in wParam while it is down), the wheel
// WM_MOUSEWHEEL (WHEEL_DELTA a notch in wParam's high word, the position on the screen in
// lParam). A window class without CS_DBLCLKS, as on the platform, gets no double-click messages:
// a second click is another WM_LBUTTONDOWN.
//
// Not here: child windows, menus, painting, WM_CHAR (TranslateMessage posts nothing), message
// filtering by window or range (PeekMessageA takes any message of the thread), the other mouse
// buttons.
#pragma once

#include "platform/core/wintypes.h"

#include <cstdint>

// [SECTION] Handles and structures

struct iconResource;
using HICON = iconResource*;
struct cursorResource;
using HCURSOR = cursorResource*;
struct brushResource;
using HBRUSH = brushResource*;
struct menuResource;
using HMENU = menuResource*;
struct monitorResource;
using HMONITOR = monitorResource*;
using ATOM = WORD;
using LPSTR = char*;
using LONG_PTR = std::intptr_t;

struct POINT {
    LONG x;
    LONG y;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct MONITORINFO {
    DWORD cbSize; // the caller sets it: sizeof(MONITORINFO)
    RECT rcMonitor;
    RECT rcWork; // less what the desktop's panels take
    DWORD dwFlags;
};

struct WNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
};

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    std::int64_t QuadPart;
};

// [SECTION] Values

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_MOUSEWHEEL = 0x020A;

// wParam of a mouse message: the left button is down.
constexpr WPARAM MK_LBUTTON = 0x0001;
// One notch of the wheel, in the high word of WM_MOUSEWHEEL's wParam (positive: away from the
// user).
constexpr int WHEEL_DELTA = 120;

inline int GET_X_LPARAM(LPARAM lParam)
{
    return int(static_cast<short>(lParam & 0xFFFF));
}
inline int GET_Y_LPARAM(LPARAM lParam)
{
    return int(static_cast<short>((lParam >> 16) & 0xFFFF));
}
inline short GET_WHEEL_DELTA_WPARAM(WPARAM wParam)
{
    return static_cast<short>((wParam >> 16) & 0xFFFF);
}

constexpr WPARAM VK_RETURN = 0x0D;
constexpr WPARAM VK_ESCAPE = 0x1B;
constexpr WPARAM VK_SPACE = 0x20;
constexpr WPARAM VK_PRIOR = 0x21; // Page Up
constexpr WPARAM VK_NEXT = 0x22;  // Page Down
constexpr WPARAM VK_END = 0x23;
constexpr WPARAM VK_HOME = 0x24;
constexpr WPARAM VK_LEFT = 0x25;
constexpr WPARAM VK_UP = 0x26;
constexpr WPARAM VK_RIGHT = 0x27;
constexpr WPARAM VK_DOWN = 0x28;
constexpr WPARAM VK_F1 = 0x70; // F2 to F12 follow
constexpr WPARAM VK_F11 = 0x7A;
constexpr WPARAM VK_OEM_COMMA = 0xBC;
constexpr WPARAM VK_OEM_PERIOD = 0xBE;

// In the high word of a key message's lParam: the key was pressed with Alt held.
constexpr WORD KF_ALTDOWN = 0x2000;

constexpr int GWLP_WNDPROC = -4;
constexpr int GWL_STYLE = -16;

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

constexpr UINT CS_CLASSDC = 0x0040;

constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
inline const HWND HWND_TOP = nullptr;

constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
constexpr DWORD MONITORINFOF_PRIMARY = 1;

// Resource names that are numbers.
inline LPCSTR MAKEINTRESOURCEA(int id)
{
    return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(id)));
}
inline const LPCSTR IDC_ARROW = MAKEINTRESOURCEA(32512);

// [SECTION] Windows and messages

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass);
// Creates a hidden SDL window (OpenGL, resizable) of the given outer size; a WS_VISIBLE style
// shows it at once. Returns null when the class is unknown or no window can be made (no display);
// the reason is left in lastErrorText().
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* param);
// Calls the window procedure with WM_DESTROY, then destroys the window. When the procedure throws,
// the exception passes and the window stays (the program is ending; its OpenGL context still lives
// on the window).
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);

BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageA(const MSG* message);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Puts a message at the end of the queue, for PeekMessageA to take.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Places the window's outer frame: the client area is the size less the frame that the window
// manager reports (none under a bare X server, none for a window without a frame). With HWND_TOP
// and without SWP_NOZORDER the window is raised. A frame that GWL_STYLE changed is drawn or taken
// away only with SWP_FRAMECHANGED, as on the platform, before the window is sized.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL ShowWindow(HWND window, int command);
HWND GetDesktopWindow();
BOOL SetWindowTextA(HWND window, LPCSTR text);
// The client area from (0, 0), and the outer frame on the screen.
BOOL GetClientRect(HWND window, RECT* rect);
BOOL GetWindowRect(HWND window, RECT* rect);
// GWLP_WNDPROC sets the window procedure and returns the previous one; GWL_STYLE sets the style
// (a frame with WS_CAPTION or WS_THICKFRAME, resizable with WS_THICKFRAME; see SetWindowPos) and
// returns the previous one. 0 on failure.
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
// GWLP_WNDPROC or GWL_STYLE (WS_VISIBLE as the window is); 0 on failure.
LONG_PTR GetWindowLongPtrA(HWND window, int index);
LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// SM_CXSCREEN, SM_CYSCREEN: the primary display's size in pixels (0 without a display).
int GetSystemMetrics(int index);

// The display the window is on; with MONITOR_DEFAULTTONULL none when it is on none, else the
// primary one. GetMonitorInfoA fills the display's bounds (and its work area) on the virtual
// screen; FALSE for an unknown monitor or a cbSize other than sizeof(MONITORINFO).
HMONITOR MonitorFromWindow(HWND window, DWORD flags);
BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info);

// [SECTION] Cursor and icons

// Keeps the platform's display counter: the cursor shows while the counter is 0 or more. Returns
// the new counter.
int ShowCursor(BOOL show);
// The longest time between the two clicks of a double-click, in milliseconds.
UINT GetDoubleClickTime();
// Mouse messages go to the window while a button is held, also from outside it (SDL does so by
// itself while a button is down): the previous capture, and TRUE.
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
// Moves the pointer to a position on the screen.
BOOL SetCursorPos(int x, int y);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
// Finds an icon that registerIconResource gave the program's module; null when there is none.
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
// Registers icon resource `id` of the program's module: w × h pixels, 32-bit ARGB, rows top down.
// A later registration of the same id replaces the pixels.
void registerIconResource(int id, const std::uint32_t* argb, int width, int height);

// [SECTION] Kernel

// A monotonic counter of nanoseconds; the frequency is 1e9 ticks per second.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
void Sleep(DWORD milliseconds);
// Copies the working directory with its zero byte and returns its length; when the buffer is too
// small, returns the size needed including the zero byte and copies nothing. 0 on failure.
DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);

constexpr UINT CP_ACP = 0;
// Widens text of the code page (only CP_ACP, which here is Latin-1: each byte becomes the
// character of its value, so file names come back out of the wide form as the same bytes).
// length -1 takes the text up to and including its zero byte. Returns the characters written, or
// with wideLength 0 the characters needed; 0 when the buffer is too small.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR wide,
                        int wideLength);
