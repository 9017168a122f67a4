// One hidden window and one device for a whole GPU test executable, restored to the API's
// defaults before every test, and small helpers to draw and read pixels back.
//
// Set QEV_D3D9_PNG to a folder to have `saveFrame` write what a test drew as PNG files.
//
// Only the API's own calls: the suites built on it also run on Windows, against another
// implementation of Direct3D 9 (windows/tests.cmake).
#pragma once

#include "tests/support/gpu.h"
#include "tests/support/pixels.h"

#include <d3d9.h>
#include <gtest/gtest.h>

// The system's <windows.h> defines near and far as empty words of 16-bit pointers.
#undef near
#undef far

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace d3d9test {

constexpr int width = 640;
constexpr int height = 480;

inline DWORD bits(float f)
{
    return std::bit_cast<DWORD>(f);
}

inline int red(std::uint32_t p)
{
    return int((p >> 16) & 0xFF);
}
inline int green(std::uint32_t p)
{
    return int((p >> 8) & 0xFF);
}
inline int blue(std::uint32_t p)
{
    return int(p & 0xFF);
}
inline int alpha(std::uint32_t p)
{
    return int(p >> 24);
}

// Colour channels within `tolerance` of each other (alpha ignored).
::testing::AssertionResult near(std::uint32_t actual, std::uint32_t expected, int tolerance);

// The suite's device: double-buffered, presenting immediately.
qevtest::gpuOptions options(int w = width, int h = height);
D3DPRESENT_PARAMETERS windowedParameters(HWND window, int w = width, int h = height);

// The render states the program uses, at the values a new device has.
struct renderStateValue {
    D3DRENDERSTATETYPE state;
    DWORD value;
};
const std::vector<renderStateValue>& defaultRenderStates();

// The window, the Direct3D object and the device of the whole executable.
qevtest::gpu& shared();

// Puts every state the program uses back to the value a new device has, binds the back buffer
// and its depth buffer, and clears them to black, depth 1 and stencil 0.
void restoreDefaults(const qevtest::gpu& s);

struct rhwVertex {
    float x, y, z, rhw;
    DWORD colour;
    float u, v;
};
constexpr DWORD rhwFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct xyzColour {
    float x, y, z;
    DWORD colour;
};

struct litVertex {
    float x, y, z;
    float nx, ny, nz;
};
constexpr DWORD litFvf = D3DFVF_XYZ | D3DFVF_NORMAL;

// A pre-transformed rectangle from (x0, y0) to (x1, y1) in pixels, as a triangle fan.
void drawRect(IDirect3DDevice9* dev, float x0, float y0, float x1, float y1, DWORD colour,
              float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1, float z = 0.5f);

using qevtest::makeTexture;

void saveFrame(const std::vector<std::uint32_t>& argb, int w, int h, const std::string& name);

class gpuTest : public ::testing::Test {
protected:
    void SetUp() override;

    // Reads the surface (the back buffer by default) into `frame`.
    void grab(IDirect3DSurface9* surface = nullptr);
    std::uint32_t at(int x, int y) const
    {
        return frame[size_t(y) * size_t(frameWidth) + size_t(x)];
    }

    IDirect3DDevice9* dev = nullptr;
    std::vector<std::uint32_t> frame;
    int frameWidth = width;
};

} // namespace d3d9test
