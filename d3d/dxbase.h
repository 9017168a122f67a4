// The display: configuration record, the format decisions, the window and the Direct3D device.
//
// Usage (start-up): `display screen;` creates the window and the Direct3D object, then
// `device* dev = screen.createDevice(config);` checks the formats, creates the device, shows the
// window and registers the back buffer as render target 0. The window procedure turns Escape,
// the close request and the window's destruction into qev_d3d::quitException(1); it is thrown
// while device::pump dispatches the message and reaches the program entry.
//
// The window, the Direct3D object and the device are made once and live as long as the process.
#pragma once

#include <cstdint>
#include <d3d9.h>
#include <functional>
#include <windows.h>

class device;

// The display configuration, fields in their fixed order.
struct displayconfig {
    std::uint8_t hardwareVertexProcessing; // written back: cleared without hardware T&L
    std::int32_t width;
    std::int32_t height;
    std::int32_t refreshRate; // full screen only
    D3DFORMAT format;         // back buffer and display
    std::uint8_t windowed;
};

// [SECTION] Format decisions (adapter 0, hardware device)

// Logs "Backbuffer format:" and the format's name; throws unless the format works as a render
// target with itself as the display format.
void checkBackbufferFormat(IDirect3D9* direct3d, D3DFORMAT format);
// Keeps hardware vertex processing only when the caps have hardware transform and lighting,
// writes the outcome back to the configuration, and returns the matching behaviour flag.
DWORD chooseVertexProcessing(displayconfig& config, const D3DCAPS9& caps);
// The first depth-stencil format that the adapter takes with this back-buffer format (logged
// under "Usable depthstencilformat:"); throws when there is none.
D3DFORMAT chooseDepthStencilFormat(IDirect3D9* direct3d, D3DFORMAT backbufferFormat);
// The same choice over any answer to "is this candidate usable".
D3DFORMAT chooseDepthStencilFormat(const std::function<bool(D3DFORMAT)>& usable);

// The candidates in order of preference.
extern const D3DFORMAT depthStencilCandidates[7];

// [SECTION] Window and device

// The process-wide display state that display and createDevice fill.
extern HWND displayWindow;
extern IDirect3D9* direct3d;
extern displayconfig displayConfiguration;
extern D3DDISPLAYMODE displayMode;

// The icon resource of the window class.
constexpr int programIconId = 107;

LRESULT windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

class display {
public:
    // Registers the window class, creates the window (hidden) and the Direct3D object.
    display();
    // The new device, never null: every failure throws.
    device* createDevice(const displayconfig& config);
};
