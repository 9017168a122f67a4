// A hidden SDL window with an OpenGL context and the Direct3D stand-in's device on it, for GPU
// tests and benchmarks (on Windows, a window with the system's device: tests/windows/host.cpp).
// Platform only: the display layer's `device` wrapper is in device.h.
#pragma once

#include <d3d9.h>
#include <windows.h>

#include <string>

namespace qevtest {

// How the device is made. The defaults are a windowed 640 x 480 device like the demo's.
struct gpuOptions {
    int width = 640;
    int height = 480;
    D3DFORMAT backBufferFormat = D3DFMT_X8R8G8B8;
    UINT backBufferCount = 1;
    D3DFORMAT depthFormat = D3DFMT_D24S8;
    UINT presentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    // useOffscreenDriver() first (Mesa, no display).
    bool offscreen = true;
    const char* title = "qev test";
};

// Asks for SDL's offscreen driver unless SDL_VIDEODRIVER names another; with it, hides any X or
// Wayland display so that an error dialog cannot wait for a viewer. For tests that open the
// display layer themselves.
void useOffscreenDriver();

// Windowed present parameters for `window` with the options' sizes and formats.
D3DPRESENT_PARAMETERS windowedParameters(HWND window, const gpuOptions& options);

// Owns what it opened. When something cannot be made, ready() is false and failure() says why;
// the pointers made before stay valid.
class gpu {
public:
    explicit gpu(const gpuOptions& options = {});
    ~gpu();
    gpu(const gpu&) = delete;
    gpu& operator=(const gpu&) = delete;

    bool ready() const { return dev != nullptr; }
    const std::string& failure() const { return why; }

    HWND window = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* dev = nullptr;
    IDirect3DSurface9* backBuffer = nullptr;
    IDirect3DSurface9* depth = nullptr;
    // What the device was made with.
    D3DPRESENT_PARAMETERS parameters{};

private:
    // The Direct3D object and device on the window, or why not (gpudevice.cpp); and their release.
    // The window is each platform's own (gpu.cpp, tests/windows/host.cpp).
    void makeDevice(const gpuOptions& options);
    void releaseDevice();

    std::string why;
};

// The process's one gpu, made on the first call with that call's options and kept to the end
// (later options are ignored). It may not be ready().
gpu& sharedGpu(const gpuOptions& options = {});

// The shared gpu, ready; ends the process with a message when no device can be made.
gpu& readyGpu(const gpuOptions& options = {});

} // namespace qevtest
