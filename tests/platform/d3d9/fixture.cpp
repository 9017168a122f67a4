/*
 * Keeps the tests in a known starting state on one shared device and gives them the means to check
 * what they drew. SetUp fetches that device and resets it through restoreDefaults, so a test need
 * not undo its own changes. A test then draws, often with drawRect, and calls grab, which copies a
 * surface into memory where at and near can compare pixels. Those pixels are a snapshot: drawing
 * after a grab shows up in them after the next grab.
 */
#include "tests/platform/d3d9/fixture.h"

#include <cstdlib>

namespace d3d9test {

::testing::AssertionResult near(std::uint32_t actual, std::uint32_t expected, int tolerance)
{
    // The channel helpers return int, so a difference can go below zero without wrapping.
    const int d[3] = {red(actual) - red(expected), green(actual) - green(expected),
                      blue(actual) - blue(expected)};
    for (int v : d) {
        // The limit is inclusive: with tolerance 1, 0x80 against 0x7F passes and 0x80 against 0x7E
        // fails. The first channel outside it ends the check.
        if (v > tolerance || v < -tolerance) {
            char text[96];
            std::snprintf(text, sizeof(text), "%08X is not within %d of %08X", actual, tolerance,
                          expected);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

qevtest::gpuOptions options(int w, int h)
{
    return {.width = w,
            .height = h,
            .backBufferCount = 2,
            .presentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE,
            .title = "d3d9"};
}

D3DPRESENT_PARAMETERS windowedParameters(HWND window, int w, int h)
{
    // Goes through options so that the buffer count and presentation interval match those of the
    // shared device.
    return qevtest::windowedParameters(window, options(w, h));
}

qevtest::gpu& shared()
{
    return qevtest::sharedGpu(options());
}

const std::vector<renderStateValue>& defaultRenderStates()
{
    // Built on the first call and kept. SetRenderState takes a DWORD, so float states are stored
    // as their bit pattern: 1.0f becomes 0x3F800000, not 1.
    static const std::vector<renderStateValue> states = {
        {D3DRS_ZENABLE, D3DZB_TRUE},
        {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_LIGHTING, TRUE},
        {D3DRS_AMBIENT, 0},
        {D3DRS_SPECULARENABLE, FALSE},
        {D3DRS_ALPHABLENDENABLE, FALSE},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_BLENDOP, D3DBLENDOP_ADD},
        {D3DRS_NORMALIZENORMALS, FALSE},
        {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
        {D3DRS_FOGENABLE, FALSE},
        {D3DRS_POINTSIZE, bits(1.0f)},
        {D3DRS_POINTSIZE_MIN, bits(1.0f)},
        {D3DRS_POINTSIZE_MAX, bits(64.0f)},
        {D3DRS_POINTSCALE_A, bits(1.0f)},
        {D3DRS_POINTSCALE_B, bits(0.0f)},
        {D3DRS_POINTSCALE_C, bits(0.0f)},
        {D3DRS_POINTSPRITEENABLE, FALSE},
        {D3DRS_POINTSCALEENABLE, FALSE},
        {D3DRS_MULTISAMPLEANTIALIAS, TRUE},
        {D3DRS_ANTIALIASEDLINEENABLE, FALSE},
        {D3DRS_COLORVERTEX, TRUE},
    };
    return states;
}

void restoreDefaults(const qevtest::gpu& s)
{
    IDirect3DDevice9* dev = s.dev;
    for (const renderStateValue& rs : defaultRenderStates())
        dev->SetRenderState(rs.state, rs.value);
    for (DWORD i = 0; i < 8; ++i) {
        dev->SetTexture(i, nullptr);
        // Stage 0 multiplies the texture by the current colour, which at the first stage is the
        // vertex's diffuse colour. The later stages are off.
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
        // The texture transform states have consecutive values, so adding the stage number selects
        // its matrix.
        dev->SetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + i), &identity);
        // These three matrices belong to no stage, so one pass of the loop sets them.
        if (i == 0) {
            dev->SetTransform(D3DTS_WORLD, &identity);
            dev->SetTransform(D3DTS_VIEW, &identity);
            dev->SetTransform(D3DTS_PROJECTION, &identity);
        }
        dev->LightEnable(i, FALSE);
    }
    D3DMATERIAL9 material{};
    dev->SetMaterial(&material);
    // Must come before the clear, which acts on the bound surfaces. Binding target 0 also resets
    // the viewport to the whole surface, so the clear is not confined to a smaller viewport set
    // earlier.
    dev->SetRenderTarget(0, s.backBuffer);
    dev->SetDepthStencilSurface(s.depth);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
}

void drawRect(IDirect3DDevice9* dev, float x0, float y0, float x1, float y1, DWORD colour, float u0,
              float v0, float u1, float v1, float z)
{
    // The corners run clockwise on screen when x0 < x1 and y0 < y1, so the default D3DCULL_CCW
    // keeps both triangles. Swapped coordinates on one axis would turn the winding round.
    const rhwVertex quad[4] = {{x0, y0, z, 1, colour, u0, v0},
                               {x1, y0, z, 1, colour, u1, v0},
                               {x1, y1, z, 1, colour, u1, v1},
                               {x0, y1, z, 1, colour, u0, v1}};
    dev->SetFVF(rhwFvf);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(rhwVertex));
}

void saveFrame(const std::vector<std::uint32_t>& argb, int w, int h, const std::string& name)
{
    const char* folder = std::getenv("QEV_D3D9_PNG");
    // Without the variable nothing is written, so ordinary runs leave no images behind.
    if (!folder)
        return;
    qevtest::saveImage(argb, w, h, std::string(folder) + "/" + name + ".png");
}

void gpuTest::SetUp()
{
    const qevtest::gpu& s = shared();
    ASSERT_NE(s.dev, nullptr) << "no Direct3D device: " << s.failure();
    dev = s.dev;
    restoreDefaults(s);
}

void gpuTest::grab(IDirect3DSurface9* surface)
{
    IDirect3DSurface9* target = surface ? surface : shared().backBuffer;
    D3DSURFACE_DESC desc;
    target->GetDesc(&desc);
    // at multiplies y by this width, so it has to follow the surface just read, not the size of
    // the back buffer.
    frameWidth = int(desc.Width);
    frame = qevtest::readSurface(target);
    ASSERT_FALSE(frame.empty());
    // The name comes from the running test, so two grabs in one test use the same file name.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    saveFrame(frame, int(desc.Width), int(desc.Height),
              std::string(info->test_suite_name()) + "." + info->name());
}

} // namespace d3d9test
