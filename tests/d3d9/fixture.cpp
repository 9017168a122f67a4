/*
 * Gives the drawing tests one Direct3D 9 device on a hidden window, and the helpers to draw with
 * it and check the pixels. The device is made on first use and shared by all cases, so
 * gpuTest::SetUp puts its state back before each one. A case then draws, for example with drawRect
 * and makeTexture, and calls grab to read a surface into frame, whose pixels near compares with a
 * tolerance. When an environment variable names a folder, grab also saves the picture there.
 */
#include "tests/d3d9/fixture.h"

#include <SDL_image.h>

#include <cstdlib>

namespace d3d9test {

::testing::AssertionResult near(std::uint32_t actual, std::uint32_t expected, int tolerance)
{
    // Alpha is left out of the comparison. The differences are signed and the tolerance is
    // inclusive: 00102030 against 00122030 differs by -2 in red, which passes with tolerance 2 and
    // fails with 1.
    const int d[3] = {red(actual) - red(expected), green(actual) - green(expected),
                      blue(actual) - blue(expected)};
    for (int v : d) {
        if (v > tolerance || v < -tolerance) {
            char text[96];
            std::snprintf(text, sizeof(text), "%08X is not within %d of %08X", actual, tolerance,
                          expected);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

D3DPRESENT_PARAMETERS windowedParameters(SDL_Window* window, int w, int h)
{
    // Zeroed first, so the fields not set below hold 0; Direct3D requires that of the full-screen
    // refresh rate when windowed.
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = UINT(w);
    pp.BackBufferHeight = UINT(h);
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 2;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    // The format must have stencil bits, because restoreDefaults clears the stencil together with
    // depth.
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return pp;
}

sharedDevice& shared()
{
    // Runs once, at the first call. Each early return leaves dev null, which SetUp reports as a
    // failure; the attempt is not repeated for later cases.
    static sharedDevice s = [] {
        sharedDevice d;
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
            return d;
        d.window = SDL_CreateWindow("d3d9", 0, 0, width, height,
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        d.d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp = windowedParameters(d.window);
        if (!d.window || !d.d3d ||
            d.d3d->CreateDevice(0, D3DDEVTYPE_HAL, d.window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                &pp, &d.dev) != D3D_OK)
            return d;
        // Both surfaces are kept so that restoreDefaults can bind them again after a case has
        // drawn to its own targets.
        d.dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &d.backBuffer);
        d.dev->GetDepthStencilSurface(&d.depth);
        return d;
    }();
    return s;
}

const std::vector<renderStateValue>& defaultRenderStates()
{
    // A render state that a case changes must be listed here, or its value stays on the shared
    // device for the cases that follow. Float states travel as their bit pattern, since
    // SetRenderState takes a DWORD.
    static const std::vector<renderStateValue> states = {
        {D3DRS_ZENABLE, D3DZB_TRUE},           {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},       {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_LIGHTING, TRUE},                {D3DRS_AMBIENT, 0},
        {D3DRS_SPECULARENABLE, FALSE},         {D3DRS_ALPHABLENDENABLE, FALSE},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},        {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_BLENDOP, D3DBLENDOP_ADD},       {D3DRS_NORMALIZENORMALS, FALSE},
        {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},     {D3DRS_FOGENABLE, FALSE},
        {D3DRS_POINTSIZE, bits(1.0f)},         {D3DRS_POINTSIZE_MIN, bits(1.0f)},
        {D3DRS_POINTSIZE_MAX, bits(64.0f)},    {D3DRS_POINTSCALE_A, bits(1.0f)},
        {D3DRS_POINTSCALE_B, bits(0.0f)},      {D3DRS_POINTSCALE_C, bits(0.0f)},
        {D3DRS_POINTSPRITEENABLE, FALSE},      {D3DRS_POINTSCALEENABLE, FALSE},
        {D3DRS_MULTISAMPLEANTIALIAS, TRUE},    {D3DRS_ANTIALIASEDLINEENABLE, FALSE},
        {D3DRS_COLORVERTEX, TRUE},
    };
    return states;
}

void restoreDefaults(const sharedDevice& s)
{
    IDirect3DDevice9* dev = s.dev;
    for (const renderStateValue& rs : defaultRenderStates())
        dev->SetRenderState(rs.state, rs.value);
    for (DWORD i = 0; i < 8; ++i) {
        dev->SetTexture(i, nullptr);
        // Only stage 0 is active: it multiplies the texture by the current colour, which at the
        // first stage is the diffuse colour. Alpha comes from the texture alone.
        dev->SetTextureStageState(i, D3DTSS_COLOROP, i == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE);
        dev->SetTextureStageState(i, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        dev->SetTextureStageState(i, D3DTSS_COLORARG2, D3DTA_CURRENT);
        dev->SetTextureStageState(i, D3DTSS_ALPHAOP, i == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE);
        dev->SetTextureStageState(i, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        dev->SetTextureStageState(i, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
        dev->SetTextureStageState(i, D3DTSS_TEXCOORDINDEX, i);
        dev->SetTextureStageState(i, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        dev->SetSamplerState(i, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        dev->SetSamplerState(i, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
        dev->SetSamplerState(i, D3DSAMP_ADDRESSW, D3DTADDRESS_WRAP);
        dev->SetSamplerState(i, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        dev->SetSamplerState(i, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        dev->SetSamplerState(i, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        D3DMATRIX identity{};
        identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
        dev->SetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + i), &identity);
        // These three exist once, not per stage, so they are set on the first pass, where the
        // identity matrix is at hand.
        if (i == 0) {
            dev->SetTransform(D3DTS_WORLD, &identity);
            dev->SetTransform(D3DTS_VIEW, &identity);
            dev->SetTransform(D3DTS_PROJECTION, &identity);
        }
        dev->LightEnable(i, FALSE);
    }
    D3DMATERIAL9 material{};
    dev->SetMaterial(&material);
    // The targets are bound before the clear, which would otherwise wipe whatever surfaces the
    // last case left bound. Depth 1.0 is the farthest value, so with LESSEQUAL the first drawing
    // passes.
    dev->SetRenderTarget(0, s.backBuffer);
    dev->SetDepthStencilSurface(s.depth);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
}

void drawRect(IDirect3DDevice9* dev, float x0, float y0, float x1, float y1, DWORD colour,
              float u0, float v0, float u1, float v1, float z)
{
    // Already in screen coordinates, with rhw 1, so the transforms do not apply. The corners run
    // clockwise on screen when x0 < x1 and y0 < y1, which the default counter-clockwise culling
    // keeps; swapping one pair turns the winding round and nothing is drawn.
    const rhwVertex quad[4] = {{x0, y0, z, 1, colour, u0, v0},
                               {x1, y0, z, 1, colour, u1, v0},
                               {x1, y1, z, 1, colour, u1, v1},
                               {x0, y1, z, 1, colour, u0, v1}};
    dev->SetFVF(rhwFvf);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(rhwVertex));
}

IDirect3DTexture9* makeTexture(IDirect3DDevice9* dev, UINT w, UINT h,
                               const std::vector<std::uint32_t>& argb, D3DFORMAT format)
{
    IDirect3DTexture9* t = nullptr;
    // The copy below moves four bytes per texel, so format must be a 32-bit one and argb must hold
    // w * h values. The caller gets the texture's reference, or null when creation fails.
    if (dev->CreateTexture(w, h, 1, 0, format, D3DPOOL_MANAGED, &t, nullptr) != D3D_OK)
        return nullptr;
    D3DLOCKED_RECT locked;
    t->LockRect(0, &locked, nullptr, 0);
    for (UINT y = 0; y < h; ++y) {
        // Rows start Pitch bytes apart, which can be more than w * 4, so the texels are copied row
        // by row.
        auto* row = static_cast<std::uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
        std::memcpy(row, &argb[size_t(y) * w], size_t(w) * 4);
    }
    t->UnlockRect(0);
    return t;
}

void saveFrame(const std::vector<std::uint32_t>& argb, int w, int h, const std::string& name)
{
    const char* folder = std::getenv("QEV_D3D9_PNG");
    if (!folder)
        return;
    // SDL wants a writable pointer and the surface uses these pixels in place, so the copy must
    // outlive it.
    std::vector<std::uint32_t> copy(argb);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(copy.data(), w, h, 32, w * 4,
                                                        SDL_PIXELFORMAT_ARGB8888);
    if (s) {
        IMG_SavePNG(s, (std::string(folder) + "/" + name + ".png").c_str());
        SDL_FreeSurface(s);
    }
}

void gpuTest::SetUp()
{
    const sharedDevice& s = shared();
    // A fatal failure in SetUp makes gtest skip the case body, so no case runs with a null dev.
    ASSERT_NE(s.dev, nullptr) << "no Direct3D device: " << SDL_GetError();
    dev = s.dev;
    restoreDefaults(s);
}

void gpuTest::grab(IDirect3DSurface9* surface)
{
    // Null stands for the shared back buffer.
    IDirect3DSurface9* target = surface ? surface : shared().backBuffer;
    D3DSURFACE_DESC desc;
    target->GetDesc(&desc);
    frameWidth = int(desc.Width);
    ASSERT_EQ(qev_d3d9::readBack(target, frame), D3D_OK);
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    saveFrame(frame, int(desc.Width), int(desc.Height),
              std::string(info->test_suite_name()) + "." + info->name());
}

} // namespace d3d9test
