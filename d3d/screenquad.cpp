/*
 * Draws screen-space rectangles as two-triangle fans straight from vertices on the stack, with no
 * vertex buffer. Both methods set their own vertex format and take textures and blending from the
 * caller; only drawQuad also touches depth, culling and lighting.
 */
#include "d3d/screenquad.h"

#include "d3d/dxdevice.h"

#include <cmath>

namespace {

// D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2
struct twoStageVertex {
    float x, y, z, rhw;
    DWORD diffuse;
    float u0, v0, u1, v1;
};
// The member order and size must match the vertex format, since Direct3D steps through the array
// by this size.
static_assert(sizeof(twoStageVertex) == 36);
constexpr DWORD twoStageFvf = 0x244;

// The inset that a margin gives: 0.0035 at margin 0, toward 1.0035 as the margin grows.
float inset(float margin)
{
    // Margin 1 gives 0.5035; a margin of -1 would divide by zero.
    return 1.0f - 1.0f / (margin + 1.0f) + 0.0035f;
}

} // namespace

screenquad::screenquad(device* dev) : dev(dev) {}

void screenquad::drawQuad(float xa, float ya, float xb, float yb, float ua, float va, float ub,
                          float vb, const colorf& colour)
{
    const DWORD c = colour.pack();
    const screenVertex vertices[4] = {
        {xa, ya, 1.0f, 1.0f, c, ua, va},
        {xb, ya, 1.0f, 1.0f, c, ub, va},
        {xb, yb, 1.0f, 1.0f, c, ub, vb},
        {xa, yb, 1.0f, 1.0f, c, ua, vb},
    };
    dev->setDepthTest(false);
    // Swapped corners mirror the image and reverse the winding, which culling would otherwise
    // drop.
    dev->cullNone();
    dev->setLighting(false);
    dev->d3ddev->SetFVF(screenVertexFvf);
    dev->d3ddev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, vertices, sizeof(screenVertex));
    dev->setDepthTest(true);
    dev->cullCCW();
}

void screenquad::drawTwoStageQuad(DWORD colour, float marginLeft, float marginRight,
                                  float marginTop, float marginBottom, float angle, float cu,
                                  float cv, float w, float h)
{
    const float left = inset(marginLeft);
    // With margin 0 on both sides the range is 0.0035 to 0.9965; with 1 on both it is 0.5035 to
    // 0.4965, which mirrors the image.
    const float right = 1.0f - inset(marginRight);
    const float top = inset(marginTop);
    const float bottom = 1.0f - inset(marginBottom);
    const float cosA = std::cos(angle);
    const float sinA = std::sin(angle);
    struct uv {
        float u, v;
    };
    // Rotates about (cu, cv): a quarter turn about (0.5, 0.5) takes (1, 0.5) to (0.5, 1).
    auto turn = [&](float u, float v) {
        const float du = u - cu;
        const float dv = v - cv;
        return uv{du * cosA - dv * sinA + cu, du * sinA + dv * cosA + cv};
    };
    const uv lt = turn(left, top), rt = turn(right, top), rb = turn(right, bottom),
             lb = turn(left, bottom);
    const twoStageVertex vertices[4] = {
        {0.0f, 0.0f, 0.0f, 1.0f, colour, 0.0f, 0.0f, lt.u, lt.v},
        {w, 0.0f, 0.0f, 1.0f, colour, 1.0f, 0.0f, rt.u, rt.v},
        {w, h, 0.0f, 1.0f, colour, 1.0f, 1.0f, rb.u, rb.v},
        {0.0f, h, 0.0f, 1.0f, colour, 0.0f, 1.0f, lb.u, lb.v},
    };
    dev->d3ddev->SetFVF(twoStageFvf);
    dev->d3ddev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, vertices, sizeof(twoStageVertex));
}
