// What colour pixels get: lighting, texture stages, coordinate generation, samplers, formats,
// point sprites, vertex input and the program cache.
#include "tests/platform/d3d9/fixture.h"

#include <algorithm>
#include <cmath>

namespace d3d9test {
namespace {

// Each test sets fixed-function state on the device, draws a small shape, and compares a few
// pixels with values worked out by hand from Direct3D's formulas. Pixels are checked through at(),
// which reads the frame fetched by the last grab(), so a draw shows up in the checks only after a
// new grab(). Drawing accumulates in the back buffer, which lets several draws share one grab();
// tests that redraw the same area to compare results clear it in between where leftovers could
// pass for a new draw. Most scenes use either a quad spanning clip space, which goes through the
// vertex pipeline, or pre-transformed vertices given in pixels, which skip it. The parameterised
// fixtures run one scene over a table of states and expected colours or sizes.
D3DMATRIX identity()
{
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Left-handed perspective with a 90° field of view: w is the eye-space z.
D3DMATRIX perspective(float nearZ, float farZ)
{
    D3DMATRIX m{};
    m._11 = 1.0f;
    m._22 = 1.0f;
    // With row vectors, depth comes out as z · _33 + _43 and is then divided by w = z. At nearZ
    // the two terms cancel to 0; at farZ they leave farZ, which divides to 1. For 0.1 and 100, _33
    // is about 1.001 and _43 about -0.1001. The two distances must differ, or the divisor is zero.
    m._33 = farZ / (farZ - nearZ);
    // Copies z into w. It needs _44 to be zero as well, which the initialiser already made it; a 1
    // there would add a constant to w.
    m._34 = 1.0f;
    m._43 = -nearZ * farZ / (farZ - nearZ);
    return m;
}

// Builds the expected pixel from channel values where 1.0 is full intensity. Alpha is fixed at
// 0xFF, and each channel is rounded to nearest, so 0.5 gives 127.5 and becomes 128 (0x80).
std::uint32_t argbOf(float r, float g, float b)
{
    auto c = [](float v) {
        // Saturates as the pipeline does for a sum of lights above one. Without the clamp, 1.2
        // would become 306, which needs nine bits and would spill into the neighbouring channel
        // after the shift.
        v = v < 0 ? 0 : (v > 1 ? 1 : v);
        return std::uint32_t(std::lround(v * 255.0f));
    };
    return 0xFF000000u | (c(r) << 16) | (c(g) << 8) | c(b);
}

// Adds the lit quad that the lighting and coordinate generation tests share. Its corners lie at ±1
// in x and y, so it covers the target only while the world, view and projection transforms
// together leave them at the edges of clip space.
class shading : public gpuTest {
protected:
    // A screen-filling quad at depth z facing the camera (normal toward -z), scaled by `s`.
    void drawFacingQuad(float z = 0.5f)
    {
        // The corners run clockwise on screen, which is the front-facing order under Direct3D's
        // default culling. All four normals are equal, so a directional light gives every vertex
        // the same colour.
        const litVertex quad[4] = {
            {-1, 1, z, 0, 0, -1}, {1, 1, z, 0, 0, -1}, {1, -1, z, 0, 0, -1}, {-1, -1, z, 0, 0, -1}};
        dev->SetFVF(litFvf);
        dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(litVertex));
    }
};

// [SECTION] Lighting

TEST_F(shading, PointLightFollowsTheLightingFormula)
{
    D3DMATERIAL9 m{};
    // The three diffuse channels differ so that a mixed-up channel or a dropped term shows as a
    // wrong colour and not just as a wrong brightness. Specular stays zero here, which the last
    // part of the test changes.
    m.Diffuse = {1.0f, 0.5f, 0.25f, 0.6f};
    m.Ambient = {0.2f, 0.2f, 0.2f, 1.0f};
    m.Emissive = {0.05f, 0.0f, 0.0f, 0.0f};
    dev->SetMaterial(&m);
    dev->SetRenderState(D3DRS_AMBIENT, 0x00202020);
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_POINT;
    l.Diffuse = {0.8f, 0.8f, 0.8f, 1.0f};
    l.Ambient = {0.5f, 0.5f, 0.5f, 1.0f};
    l.Specular = {0.0f, 1.0f, 0.0f, 1.0f};
    l.Position = {0.0f, 0.0f, -1.5f};
    l.Range = 100.0f;
    // The constant and linear terms are both non-zero and the quadratic one stays zero, so the
    // divisor is 0.5 + 0.25 d. At the corners' distance of 2.449 that is about 1.112.
    l.Attenuation0 = 0.5f;
    l.Attenuation1 = 0.25f;
    ASSERT_EQ(dev->SetLight(0, &l), D3D_OK);
    ASSERT_EQ(dev->LightEnable(0, TRUE), D3D_OK);
    drawFacingQuad();
    grab();
    // Every corner (±1, ±1, 0.5) sees the light at distance √6 and N·L = 2 / √6.
    const float d = std::sqrt(6.0f), nDotL = 2.0f / d;
    // About 0.899. It scales the light's own ambient and diffuse parts but not the global ambient
    // or the emissive colour.
    const float att = 1.0f / (0.5f + 0.25f * d);
    const float global = float(0x20) / 255.0f;
    // The light's ambient part is attenuated but does not depend on the angle, while the diffuse
    // part depends on both. For red this is 0.05 + 0.2 · (0.1255 + 0.4495) + 0.8 · 0.8165 · 0.899,
    // about 0.752, or 192 of 255.
    auto channel = [&](float md, float ma, float me) {
        return me + ma * (global + 0.5f * att) + md * 0.8f * nDotL * att;
    };
    const std::uint32_t expected =
        argbOf(channel(1.0f, 0.2f, 0.05f), channel(0.5f, 0.2f, 0.0f), channel(0.25f, 0.2f, 0.0f));
    // Lighting is worked out per vertex and interpolated, so four equal corners give the same
    // colour at the centre and near the edge. Lighting each pixel would make the centre brighter:
    // there the light is only 2 away and straight ahead.
    EXPECT_TRUE(near(at(320, 240), expected, 2));
    EXPECT_TRUE(near(at(10, 10), expected, 2));
    // No specular while SPECULARENABLE is off, although the light has green specular.
    dev->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    // The material's specular colour was zero until now, so switching the render state on would
    // not be enough to show a highlight. The low power makes the highlight broad enough to reach
    // the corners, where the vertices are lit.
    m.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
    m.Power = 1.0f;
    dev->SetMaterial(&m);
    drawFacingQuad();
    grab();
    // The light's specular colour is green alone, so the highlight must raise that channel. Only a
    // clear rise above the earlier value of about 104 is required, not an exact amount.
    EXPECT_GT(green(at(320, 240)), green(expected) + 20);
}

// Beyond its range a light must drop out altogether, its ambient part included. The light's
// ambient and the material's are both white and attenuation is 1, so a light that still counted
// would turn the whole quad white instead of leaving the two dim terms.
TEST_F(shading, LightsOutOfRangeGiveNothingButGlobalAmbientAndEmissive)
{
    D3DMATERIAL9 m{};
    m.Diffuse = {1, 1, 1, 1};
    m.Ambient = {1, 1, 1, 1};
    m.Emissive = {0.0f, 0.0f, 0.2f, 0.0f};
    dev->SetMaterial(&m);
    dev->SetRenderState(D3DRS_AMBIENT, 0x00400000);
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_POINT;
    l.Diffuse = {1, 1, 1, 1};
    l.Ambient = {1, 1, 1, 1};
    l.Position = {0.0f, 0.0f, -1.5f};
    l.Range = 2.0f; // the corners are √6 away
    l.Attenuation0 = 1.0f;
    // Slot 3 is used while slots 0 to 2 are left alone, so enabled lights need not start at index
    // 0 or follow each other.
    dev->SetLight(3, &l);
    dev->LightEnable(3, TRUE);
    drawFacingQuad();
    grab();
    // Red is the global ambient times the white material, 0x40; blue is the emissive 0.2, or 51.
    // Neither comes from the light.
    EXPECT_TRUE(near(at(320, 240), argbOf(float(0x40) / 255.0f, 0.0f, 0.2f), 1));
}

// Checks two separate uses of length: a light direction must be normalised before the dot product,
// whereas a normal keeps whatever length the world transform leaves it unless the render state
// asks for unit length.
TEST_F(shading, DirectionalLightUsesTheAngleAndNormalizeNormalsRescales)
{
    D3DMATERIAL9 m{};
    m.Diffuse = {1, 1, 1, 1};
    dev->SetMaterial(&m);
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {1, 1, 1, 1};
    // The vector has length √2, so it only gives cos 45° = 0.7071 once normalised. Used as it
    // stands, its dot product with the normal would be 1 and the quad would be white.
    l.Direction = {1.0f, 0.0f, 1.0f}; // 45° from the normal
    dev->SetLight(0, &l);
    dev->LightEnable(0, TRUE);
    drawFacingQuad();
    grab();
    EXPECT_TRUE(near(at(320, 240), argbOf(0.7071f, 0.7071f, 0.7071f), 2));

    // Scaling the world by 2 shortens transformed normals to half (they go through the inverse
    // transpose); NORMALIZENORMALS restores unit length.
    l.Direction = {0.0f, 0.0f, 1.0f};
    // The device sees the new direction only through another SetLight; changing the local
    // structure alone does nothing to the light that is already enabled.
    dev->SetLight(0, &l);
    D3DMATRIX world = identity();
    world._11 = world._22 = world._33 = 2.0f;
    dev->SetTransform(D3DTS_WORLD, &world);
    // Half-size corners at depth 0.25 undo the doubling in the world matrix: they land at ±1 and
    // depth 0.5 and fill the screen like the shared quad.
    const litVertex quad[4] = {{-0.5f, 0.5f, 0.25f, 0, 0, -1},
                               {0.5f, 0.5f, 0.25f, 0, 0, -1},
                               {0.5f, -0.5f, 0.25f, 0, 0, -1},
                               {-0.5f, -0.5f, 0.25f, 0, 0, -1}};
    dev->SetFVF(litFvf);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(litVertex));
    grab();
    // The normal now has length 0.5 and the light shines straight along it, so N·L is 0.5 and
    // white becomes 128.
    EXPECT_TRUE(near(at(320, 240), argbOf(0.5f, 0.5f, 0.5f), 2));
    dev->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(litVertex));
    grab();
    // With the normal back at unit length the same light gives N·L = 1, full white.
    EXPECT_TRUE(near(at(320, 240), 0xFFFFFFFF, 1));
}

TEST_F(shading, LightingUsesCameraSpace)
{
    // The light is given in world space; the view moves the camera but not the lit result of a
    // surface whose normal and light turn together: a light behind a turned camera still lights
    // the quad that faces it.
    D3DMATERIAL9 m{};
    m.Diffuse = {1, 1, 1, 1};
    dev->SetMaterial(&m);
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_POINT;
    l.Diffuse = {1, 1, 1, 1};
    l.Position = {0.0f, 0.0f, -100.0f};
    // The quad is about 99.5 away from the light, so the range must be well above that or the
    // light would be cut off.
    l.Range = 1000.0f;
    l.Attenuation0 = 1.0f;
    dev->SetLight(0, &l);
    dev->LightEnable(0, TRUE);
    // View: translate the world by +1 in z (camera moved back); the quad stays facing the light.
    D3DMATRIX view = identity();
    view._43 = 1.0f;
    dev->SetTransform(D3DTS_VIEW, &view);
    // The quad sits at -0.5 because the view adds 1, which brings it to depth 0.5. Without the
    // view transform it would be in front of the near plane and be clipped away.
    drawFacingQuad(-0.5f);
    grab();
    // The light is so far away that even at the corners N·L is about 0.9999, and with attenuation
    // 1 the result is close to white.
    EXPECT_GT(red(at(320, 240)), 240);
    // A light on the far side of the quad gives nothing but ambient (zero here).
    l.Position = {0.0f, 0.0f, 100.0f};
    dev->SetLight(0, &l);
    drawFacingQuad(-0.5f);
    grab();
    // N·L is negative for a light behind the surface and must be clamped to zero, not taken as an
    // absolute value. The material has no ambient or emissive colour, so nothing else can light
    // the pixel.
    EXPECT_EQ(at(320, 240) & 0xFFFFFF, 0u);
}

TEST_F(shading, LitVertexColourIsTheDiffuseMaterialByDefault)
{
    // COLORVERTEX is on and the diffuse material source is colour 1: a vertex's own colour
    // replaces the material's diffuse colour; ambient and emissive stay the material's.
    D3DMATERIAL9 m{};
    m.Diffuse = {1, 1, 1, 1};
    m.Emissive = {0.0f, 0.0f, 0.25f, 0.0f};
    dev->SetMaterial(&m);
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {1, 1, 1, 1};
    l.Direction = {0.0f, 0.0f, 1.0f};
    dev->SetLight(0, &l);
    dev->LightEnable(0, TRUE);
    // The members follow the order a flexible vertex format prescribes, position, normal, then
    // diffuse colour, with no padding between them. Changing one means changing the SetFVF flags
    // below as well.
    struct litColour {
        float x, y, z, nx, ny, nz;
        DWORD colour;
    };
    const litColour quad[4] = {{-1, 1, 0.5f, 0, 0, -1, 0xFF804000},
                               {1, 1, 0.5f, 0, 0, -1, 0xFF804000},
                               {1, -1, 0.5f, 0, 0, -1, 0xFF804000},
                               {-1, -1, 0.5f, 0, 0, -1, 0xFF804000}};
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(litColour));
    grab();
    // The light is white and head-on, so the diffuse part is the vertex colour itself, 804000. The
    // material's emissive blue, 0.25 or 0x40, is added on top, which shows that this term did not
    // come from the vertex.
    EXPECT_TRUE(near(at(320, 240), 0xFF804040, 1));
    dev->SetRenderState(D3DRS_COLORVERTEX, FALSE);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(litColour));
    grab();
    // With vertex colours ignored, the white material diffuse takes over. Blue adds up to 1.25 and
    // saturates.
    EXPECT_TRUE(near(at(320, 240), 0xFFFFFFFF, 1));
}

TEST_F(shading, SpecularWithoutALocalViewerLooksAlongTheViewDirection)
{
    // The light shines down +z and tilted 45° toward −y; the quad faces the camera. Without a
    // local viewer the viewer lies along −z from every vertex, H = normalise(L + (0, 0, −1)), and
    // N·H = cos 22.5°. Taken as (0, 0, +1), H would point away from N and give no specular.
    D3DMATERIAL9 m{};
    m.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
    m.Power = 4.0f;
    dev->SetMaterial(&m);
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
    l.Direction = {0.0f, -1.0f, 1.0f};
    ASSERT_EQ(dev->SetLight(0, &l), D3D_OK);
    ASSERT_EQ(dev->LightEnable(0, TRUE), D3D_OK);
    dev->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    dev->SetRenderState(D3DRS_LOCALVIEWER, FALSE);
    drawFacingQuad();
    grab();
    const float s = std::pow(std::cos(3.14159265f / 8.0f), 4.0f);
    EXPECT_TRUE(near(at(320, 240), argbOf(s, s, s), 2));
    EXPECT_TRUE(near(at(10, 470), argbOf(s, s, s), 2));
}

// A vertex format without a diffuse colour must behave as if every vertex held opaque white. An
// attribute left at zero would draw black instead.
TEST_F(shading, UnlitVertexWithoutColourIsWhite)
{
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    const float quad[4][3] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {1, -1, 0.5f}, {-1, -1, 0.5f}};
    dev->SetFVF(D3DFVF_XYZ);
    // The stride is one row of the array, three floats or 12 bytes, with nothing after the
    // position.
    dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(quad[0]));
    grab();
    EXPECT_EQ(at(320, 240), 0xFFFFFFFFu);
}

// [SECTION] Texture stages

struct stageCase {
    const char* name;
    // The colour operation for stage 1 only; stage 0 is the same in every case, so `expected`
    // depends on this operation and, for the blend, on the alpha of `factor`.
    DWORD op1;
    DWORD factor;
    std::uint32_t expected;
};

// Parameters come through WithParamInterface because the base already derives from the test class;
// TestWithParam would bring in a second copy of it.
class twoStages : public shading, public ::testing::WithParamInterface<stageCase> {};

// Stage 0 produces a known colour from texture a and the vertex, and stage 1 then combines it with
// texture b by the operation under test. Argument 1 is the texture and argument 2 the running
// colour, an order that matters for the blend and for selecting an argument.
TEST_P(twoStages, CombineTextureAndCurrent)
{
    const stageCase& c = GetParam();
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    IDirect3DTexture9* a = makeTexture(dev, 1, 1, {0xFFC06020});
    IDirect3DTexture9* b = makeTexture(dev, 1, 1, {0xFF2080F0});
    dev->SetTexture(0, a);
    dev->SetTexture(1, b);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, c.op1);
    dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    dev->SetRenderState(D3DRS_TEXTUREFACTOR, c.factor);
    struct twoSet {
        float x, y, z, rhw;
        DWORD colour;
        float u0, v0, u1, v1;
    };
    const DWORD grey = 0xFF808080;
    // Both textures have a single texel, so the coordinates cannot affect the colour. They are
    // there because the vertex format declares two sets.
    const twoSet quad[4] = {{0, 0, 0.5f, 1, grey, 0, 0, 0, 0},
                            {64, 0, 0.5f, 1, grey, 1, 0, 1, 0},
                            {64, 64, 0.5f, 1, grey, 1, 1, 1, 1},
                            {0, 64, 0.5f, 1, grey, 0, 1, 0, 1}};
    dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(twoSet));
    grab();
    // For addSaturates the channels are 20 + 60 = 80, 80 + 30 = B0 and F0 + 10 = 100, held at FF.
    // For modulate, red is 32 · 96 / 255, about 12 (0C). The tolerance covers rounding in each of
    // the two stages.
    EXPECT_TRUE(near(at(32, 32), c.expected, 2));
    a->Release();
    b->Release();
}

// Stage 0: texture (C0, 60, 20) × diffuse 128/255 → (60, 30, 10).
INSTANTIATE_TEST_SUITE_P(
    ops, twoStages,
    ::testing::Values(
        // factor alpha f = 128/255: (20, 80, F0) f + (60, 30, 10)(1 − f)
        stageCase{"blendFactorAlpha", D3DTOP_BLENDFACTORALPHA, 0x80FFFFFF, 0xFF405880},
        stageCase{"blendFactorAlphaOpaqueFactorIsArg1", D3DTOP_BLENDFACTORALPHA, 0xFF000000,
                  0xFF2080F0},
        stageCase{"addSaturates", D3DTOP_ADD, 0xFFFFFFFF, 0xFF80B0FF},
        stageCase{"selectArg2IsCurrent", D3DTOP_SELECTARG2, 0xFFFFFFFF, 0xFF603010},
        stageCase{"modulate", D3DTOP_MODULATE, 0xFFFFFFFF, 0xFF0C180F}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(shading, EightStagesRunInOrder)
{
    // Every stage adds the factor (0x10 per channel); a disabled stage ends the chain.
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF101010);
    for (DWORD i = 0; i < 8; ++i) {
        // Stage 0 loads the diffuse colour and the other stages add to it. No argument names a
        // texture, so the stages can run with none bound.
        dev->SetTextureStageState(i, D3DTSS_COLOROP, i == 0 ? D3DTOP_SELECTARG1 : D3DTOP_ADD);
        dev->SetTextureStageState(i, D3DTSS_COLORARG1, i == 0 ? D3DTA_DIFFUSE : D3DTA_TFACTOR);
        dev->SetTextureStageState(i, D3DTSS_COLORARG2, D3DTA_CURRENT);
    }
    drawRect(dev, 0, 0, 16, 16, 0xFF000000);
    // Stages 6 and 7 keep their add operations, so a second square of 0x60 would mean that only
    // stage 5 was skipped and not the stages after it.
    dev->SetTextureStageState(5, D3DTSS_COLOROP, D3DTOP_DISABLE);
    drawRect(dev, 16, 0, 32, 16, 0xFF000000);
    grab();
    EXPECT_EQ(at(8, 8) & 0xFFFFFF, 0x707070u);  // seven additions after the diffuse
    EXPECT_EQ(at(24, 8) & 0xFFFFFF, 0x404040u); // stages 1 to 4 only
}

// A stage that reads a texture while none is bound must end the chain, even though stage 1 has a
// texture and a valid operation. Colour and alpha then both come from the vertex, and alpha is
// made visible by blending over black.
TEST_F(shading, MissingTextureDisablesItsStageAndTheRestLeavingTheVertexColour)
{
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    IDirect3DTexture9* b = makeTexture(dev, 1, 1, {0xFF00FF00});
    dev->SetTexture(0, nullptr);
    dev->SetTexture(1, b); // would replace the colour if stage 1 ran
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    drawRect(dev, 0, 0, 64, 64, 0x80C04020); // alpha from the diffuse colour: half
    grab();
    // With alpha 128/255 over black, C0, 40 and 20 are halved to 60, 20 and 10. Green here would
    // mean stage 1 ran; C04020 at full strength would mean the vertex's alpha was lost.
    EXPECT_TRUE(near(at(32, 32), 0xFF602010, 2));
    // With the texture back, stage 0 modulates and stage 1 replaces with green.
    IDirect3DTexture9* a = makeTexture(dev, 1, 1, {0xFFFFFFFF});
    dev->SetTexture(0, a);
    // Blending goes off so that the second draw replaces the first and its colour is read
    // directly.
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    drawRect(dev, 0, 0, 64, 64, 0x80C04020);
    grab();
    EXPECT_EQ(at(32, 32) & 0xFFFFFF, 0x00FF00u);
    a->Release();
    b->Release();
}

TEST_F(shading, AlphaReadingAMissingTextureReadsTheDiffuseColour)
{
    // Stage 0 leaves alpha 64/255 from the factor; stage 1 has no texture, so its alpha argument
    // D3DTA_TEXTURE is D3DTA_DIFFUSE: the vertex's alpha, 128/255, blends the colour over black.
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_TEXTUREFACTOR, 0x40FFFFFF);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    drawRect(dev, 0, 0, 64, 64, 0x80FFFFFF);
    grab();
    EXPECT_TRUE(near(at(32, 32), 0xFF808080, 1));
}

TEST_F(shading, SpecularArgumentOfAVertexWithoutOneIsWhite)
{
    // D3DTA_SPECULAR of an unlit vertex without a specular colour reads 0xFFFFFFFF; the specular
    // sum that SPECULARENABLE adds stays the vertex's default specular colour, 0.
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_SPECULAR);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    drawRect(dev, 0, 0, 64, 64, 0xFF4080C0);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    drawRect(dev, 64, 0, 128, 64, 0xFF4080C0);
    grab();
    EXPECT_EQ(at(32, 32) & 0xFFFFFF, 0x4080C0u);
    EXPECT_EQ(at(96, 32) & 0xFFFFFF, 0x4080C0u);
}

// The colour and alpha chains end independently: stage 1 replaces the colour while its alpha
// operation is disabled. Blending turns the alpha that reaches the end into a grey level that can
// be checked.
TEST_F(shading, DisabledAlphaOperationKeepsThePreviousAlpha)
{
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    dev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    dev->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // The vertex is black, so any white must come from the factor in stage 1. The factor's own
    // alpha is 255; if it were used, the square would be fully white.
    drawRect(dev, 0, 0, 64, 64, 0x40000000); // alpha 64/255 from stage 0
    grab();
    // White at alpha 0x40 over black gives 0x40 in each channel.
    EXPECT_TRUE(near(at(32, 32), 0xFF404040, 1));
}

TEST_F(shading, TexCoordIndexPicksTheVertexSet)
{
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    IDirect3DTexture9* t = makeTexture(dev, 2, 1, {0xFFFF0000, 0xFF0000FF});
    dev->SetTexture(0, t);
    // Stage 0 would read set 0 by default; this points it at the second pair of coordinates in the
    // vertex.
    dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
    struct twoSet {
        float x, y, z, rhw;
        DWORD colour;
        float u0, v0, u1, v1;
    };
    // Set 0 reads the left texel everywhere, set 1 the right one.
    const twoSet quad[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0.1f, 0, 0.9f, 0},
                            {64, 0, 0.5f, 1, 0xFFFFFFFF, 0.1f, 0, 0.9f, 0},
                            {64, 64, 0.5f, 1, 0xFFFFFFFF, 0.1f, 1, 0.9f, 1},
                            {0, 64, 0.5f, 1, 0xFFFFFFFF, 0.1f, 1, 0.9f, 1}};
    dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(twoSet));
    grab();
    // u is constant over the square, 0.9 in set 1, so the right, blue texel covers it. Red would
    // mean set 0, with u = 0.1, was still in use.
    EXPECT_EQ(at(32, 32) & 0xFFFFFF, 0x0000FFu);
    t->Release();
}

// [SECTION] Coordinate generation and volume textures

struct texgenCase {
    const char* name;
    // The amounts the texture matrix adds to the generated coordinate. The normal's z is -1, so
    // the z read from the volume is tz - 1.
    float tx, ty, tz;
    std::uint32_t expected;
};

class cameraNormalTexgen : public shading, public ::testing::WithParamInterface<texgenCase> {};

// The vertices carry no texture coordinates; the stage makes them from the camera-space normal,
// and the texture matrix then moves them to the middle of one voxel. Each voxel has its own
// colour, so the colour drawn tells which one was read on each axis.
TEST_P(cameraNormalTexgen, ReadsTheVolumeAtTheMovedNormal)
{
    const texgenCase& c = GetParam();
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    // A 2 × 2 × 2 volume, one colour per voxel: x picks red, y green, z blue.
    IDirect3DVolumeTexture9* v = nullptr;
    ASSERT_EQ(
        dev->CreateVolumeTexture(2, 2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &v, nullptr),
        D3D_OK);
    D3DLOCKED_BOX box{};
    ASSERT_EQ(v->LockBox(0, &box, nullptr, 0), D3D_OK);
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) {
                // Both pitches are in bytes and may exceed the tightly packed size, so the slice
                // and row are found with byte arithmetic. Only then is the pointer treated as
                // 32-bit texels and advanced by x.
                auto* p = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(box.pBits) +
                                                           z * box.SlicePitch + y * box.RowPitch) +
                          x;
                *p = 0xFF000000u | (x ? 0xFF0000u : 0x400000u) | (y ? 0xFF00u : 0x4000u) |
                     (z ? 0xFFu : 0x40u);
            }
    ASSERT_EQ(v->UnlockBox(0), D3D_OK);
    dev->SetTexture(0, v);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
    // A volume needs three coordinates, so the matrix result must keep its third component; this
    // flag asks for that.
    dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
    D3DMATRIX t = identity();
    t._41 = c.tx; // the row (x, y, z, 1) picks up the fourth row as a translation
    t._42 = c.ty;
    t._43 = c.tz;
    dev->SetTransform(D3DTS_TEXTURE0, &t);
    drawFacingQuad(); // camera-space normal (0, 0, -1)
    grab();
    EXPECT_EQ(at(320, 240), c.expected);
    // The normal is the same at every vertex, so a pixel far from the centre must read the same
    // voxel. A coordinate taken from position would vary across the screen.
    EXPECT_EQ(at(5, 470), c.expected);
    v->Release();
}

// Adding (0, 0, -1) turns "origin" into (0.25, 0.25, 0.25), the first voxel on each axis.
// "wrapsBelowZero" gives z = 0.75 - 1 = -0.25, which wraps to 0.75 and so reads the second slice;
// clamping would read the first.
INSTANTIATE_TEST_SUITE_P(translations, cameraNormalTexgen,
                         ::testing::Values(texgenCase{"origin", 0.25f, 0.25f, 1.25f, 0xFF404040},
                                           texgenCase{"alongX", 0.75f, 0.25f, 1.25f, 0xFFFF4040},
                                           texgenCase{"alongY", 0.25f, 0.75f, 1.25f, 0xFF40FF40},
                                           texgenCase{"alongZ", 0.25f, 0.25f, 1.75f, 0xFF4040FF},
                                           texgenCase{"wrapsBelowZero", 0.25f, 0.25f, 0.75f,
                                                      0xFF4040FF}),
                         [](const auto& info) { return std::string(info.param.name); });

// Pre-transformed vertices skip the vertex pipeline: a generation flag in the coordinate index
// is ignored, its low word still picks the vertex's set, and texture matrices do not apply.
struct pretransformedIndexCase {
    const char* name;
    DWORD index; // with a generation flag
    DWORD flags;
    DWORD set; // the plain index it must draw like
};

class pretransformedIndex : public shading,
                            public ::testing::WithParamInterface<pretransformedIndexCase> {};

// Draws the same quad twice, first with the plain set index and then with the generation flag,
// transform flags and a texture matrix added, and requires the two frames to match pixel for
// pixel.
TEST_P(pretransformedIndex, ReadsTheVertexSetLikeThePlainIndex)
{
    const pretransformedIndexCase& c = GetParam();
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    IDirect3DTexture9* t = makeTexture(dev, 2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    ASSERT_NE(t, nullptr);
    dev->SetTexture(0, t);
    struct twoSet {
        float x, y, z, rhw;
        DWORD colour;
        float u0, v0, u1, v1;
    };
    // Set 0 shows the texture as locked, set 1 turned half a turn.
    const float w = float(width), h = float(height);
    const twoSet quad[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 1, 1},
                            {w, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0, 0, 1},
                            {w, h, 0.5f, 1, 0xFFFFFFFF, 1, 1, 0, 0},
                            {0, h, 0.5f, 1, 0xFFFFFFFF, 0, 1, 1, 0}};
    auto draw = [&] {
        // Clearing before each draw matters because the second frame is expected to equal the
        // first: a draw that did nothing would otherwise leave the old image and pass.
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2);
        dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(twoSet));
        grab();
    };

    dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, c.set);
    draw();
    // Keeps a copy, because the second draw's grab() replaces the frame.
    const std::vector<std::uint32_t> plain = frame;
    const std::uint32_t topLeft = c.set == 0 ? 0xFFFF0000 : 0xFFFFFFFF;
    const std::uint32_t bottomRight = c.set == 0 ? 0xFFFFFFFF : 0xFFFF0000;
    // These checks pin the reference frame to known colours first, so the comparison below cannot
    // succeed with two equally wrong images.
    EXPECT_EQ(at(5, 5), topLeft);
    // At the top-right corner set 0 is (1, 0), the green texel, and set 1 is (0, 1), the blue one.
    EXPECT_EQ(at(width - 5, 5) & 0xFFFFFF, c.set == 0 ? 0x00FF00u : 0x0000FFu);
    EXPECT_EQ(at(width - 5, height - 5), bottomRight);

    // A texture matrix that would move every quadrant, were it applied.
    D3DMATRIX m = identity();
    // The third row is where a two-component coordinate gets its translation. Half a texture in
    // both u and v would swap each quadrant with the one diagonally opposite.
    m._31 = 0.5f;
    m._32 = 0.5f;
    dev->SetTransform(D3DTS_TEXTURE0, &m);
    dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, c.index);
    dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, c.flags);
    draw();
    // Mismatches are counted and checked once, so a failure reports one number and not a message
    // for every pixel.
    int wrong = 0;
    for (size_t i = 0; i < frame.size(); ++i)
        wrong += frame[i] != plain[i];
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(at(5, 5), topLeft);
    EXPECT_EQ(at(width - 5, height - 5), bottomRight);
    t->Release();
}

INSTANTIATE_TEST_SUITE_P(
    generationFlags, pretransformedIndex,
    ::testing::Values(pretransformedIndexCase{"cameraNormal", D3DTSS_TCI_CAMERASPACENORMAL,
                                              D3DTTFF_COUNT3, 0},
                      pretransformedIndexCase{"cameraNormalSet1", D3DTSS_TCI_CAMERASPACENORMAL | 1,
                                              D3DTTFF_COUNT3, 1},
                      pretransformedIndexCase{"cameraPosition", D3DTSS_TCI_CAMERASPACEPOSITION,
                                              D3DTTFF_COUNT2, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The projective divide belongs to the pixel pipeline: pre-transformed vertices skip the texture
// matrix but are divided by the last coordinate they give.
TEST_F(shading, ProjectedPreTransformedCoordinatesAreDividedByTheirLastComponent)
{
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    IDirect3DTexture9* tex = makeTexture(dev, 2, 1, {0xFFFF0000, 0xFF0000FF});
    ASSERT_NE(tex, nullptr);
    dev->SetTexture(0, tex);
    // A matrix that would move u by half the texture, were it applied.
    D3DMATRIX m = identity();
    // The third row is multiplied by the third coordinate, which is 2 here. Were it applied with
    // three components, u would be (1.4 + 1) / 2 = 1.2, wrapping to 0.2 and the left texel, not
    // the right one expected.
    m._31 = 0.5f;
    dev->SetTransform(D3DTS_TEXTURE0, &m);
    // Three texture components follow the position, and there is no colour. The format must say so
    // with D3DFVF_TEXCOORDSIZE3, since a coordinate set has two components by default and the
    // third is the divisor.
    struct rhwUvq {
        float x, y, z, rhw;
        float u, v, q;
    };
    // (1.4, 0.5) / 2 = (0.7, 0.25): the right texel; undivided, u wraps to 0.4: the left one.
    const float w = float(width), h = float(height);
    const rhwUvq quad[4] = {{0, 0, 0.5f, 1, 1.4f, 0.5f, 2},
                            {w, 0, 0.5f, 1, 1.4f, 0.5f, 2},
                            {w, h, 0.5f, 1, 1.4f, 0.5f, 2},
                            {0, h, 0.5f, 1, 1.4f, 0.5f, 2}};
    const struct {
        DWORD flags;
        std::uint32_t expected;
    } cases[] = {
        {D3DTTFF_DISABLE, 0xFF0000u},
        {D3DTTFF_PROJECTED, 0x0000FFu},
        {D3DTTFF_COUNT2 | D3DTTFF_PROJECTED, 0x0000FFu}, // the count is the matrix's: skipped
    };
    for (const auto& c : cases) {
        // Two cases in a row expect blue, so without a clear a failed draw could pass on the
        // colour left by the previous one.
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, c.flags);
        dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0));
        EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(rhwUvq)), D3D_OK);
        grab();
        EXPECT_EQ(at(320, 240) & 0xFFFFFF, c.expected) << "flags " << c.flags;
        EXPECT_EQ(at(5, height - 5) & 0xFFFFFF, c.expected) << "flags " << c.flags;
    }
    tex->Release();
}

TEST_F(shading, TwoComponentCoordinatesTakeTheTranslationFromTheThirdRow)
{
    // (u, v) is widened to (u, v, 1, 0): a COUNT2 transform moves it by the third row.
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    IDirect3DTexture9* tex = makeTexture(dev, 2, 1, {0xFFFF0000, 0xFF0000FF});
    dev->SetTexture(0, tex);
    dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    D3DMATRIX t = identity();
    t._31 = 0.5f;
    t._41 = 0.25f; // ignored: the fourth component is 0
    dev->SetTransform(D3DTS_TEXTURE0, &t);
    struct xyzUv {
        float x, y, z;
        float u, v;
    };
    const xyzUv quad[4] = {{-1, 1, 0.5f, 0.1f, 0},
                           {1, 1, 0.5f, 0.1f, 0},
                           {1, -1, 0.5f, 0.1f, 1},
                           {-1, -1, 0.5f, 0.1f, 1}};
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(xyzUv));
    grab();
    // The third row moves u from 0.1 to 0.6. Using the fourth row in its place would give 0.35,
    // still the left texel, and the check would see red.
    EXPECT_EQ(at(320, 240) & 0xFFFFFF, 0x0000FFu); // u = 0.6: the right texel
    tex->Release();
}

// [SECTION] Samplers and formats

TEST_F(shading, AddressModesWrapAndClamp)
{
    // Each texel covers 100 pixels, since 400 pixels span two repeats of a two-texel texture.
    // Pixel 50 is at u = 0.25 and pixel 250 at 1.25, so wrapping brings both to the same texel.
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    IDirect3DTexture9* t = makeTexture(dev, 2, 1, {0xFFFF0000, 0xFF00FF00});
    dev->SetTexture(0, t);
    drawRect(dev, 0, 0, 400, 10, 0xFFFFFFFF, 0, 0, 2, 1); // u 0..2
    grab();
    EXPECT_EQ(at(50, 5) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(at(250, 5) & 0xFFFFFF, 0xFF0000u); // wrapped back to texel 0
    dev->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    drawRect(dev, 0, 0, 400, 10, 0xFFFFFFFF, 0, 0, 2, 1);
    grab();
    EXPECT_EQ(at(250, 5) & 0xFFFFFF, 0x00FF00u); // clamped to the last texel
    EXPECT_EQ(at(399, 5) & 0xFFFFFF, 0x00FF00u);
    t->Release();
}

TEST_F(shading, LinearMagnificationBlendsNeighbours)
{
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    IDirect3DTexture9* t = makeTexture(dev, 2, 1, {0xFF000000, 0xFFFFFFFF});
    dev->SetTexture(0, t);
    // Without clamping, the linear filter at u = 0 would blend the first texel with the last one
    // across the edge and give mid-grey, and the check of pixel 0 below would fail.
    dev->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    drawRect(dev, 0, 0, 640, 10, 0xFFFFFFFF);
    grab();
    // Pixel 320 lies at u = 0.5, right on the boundary between the two texels, which point
    // sampling gives to the right one.
    EXPECT_EQ(at(320, 5) & 0xFFFFFF, 0xFFFFFFu); // point: the right texel
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    drawRect(dev, 0, 0, 640, 10, 0xFFFFFFFF);
    grab();
    EXPECT_NEAR(red(at(320, 5)), 128, 2); // halfway between the texel centres
    EXPECT_EQ(at(0, 5) & 0xFFFFFF, 0u);
    t->Release();
}

// An 8 × 8 texture with a full chain, level n filled with chainColours[n].
const std::uint32_t chainColours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};

// Asking for zero levels makes a full chain, here 8, 4, 2 and 1 texels wide, which matches the
// four colours. The caller owns the returned texture and must release it; null means that creation
// or a lock failed.
IDirect3DTexture9* makeChain(IDirect3DDevice9* dev)
{
    IDirect3DTexture9* t = nullptr;
    if (dev->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr) != D3D_OK)
        return nullptr;
    for (UINT level = 0; level < 4; ++level) {
        D3DLOCKED_RECT r{};
        // The texture is released before giving up, so a failed lock leaks nothing and the caller
        // only has to check for null.
        if (t->LockRect(level, &r, nullptr, 0) != D3D_OK) {
            t->Release();
            return nullptr;
        }
        // Each level is half as wide as the one before: 8, 4, 2, 1. Rows are found through the
        // pitch in bytes, which need not equal side · 4.
        const UINT side = 8u >> level;
        for (UINT y = 0; y < side; ++y)
            for (UINT x = 0; x < side; ++x)
                reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(r.pBits) +
                                                 y * UINT(r.Pitch))[x] = chainColours[level];
        t->UnlockRect(level);
    }
    return t;
}

TEST_F(shading, MipLevelsAreSampledAsLocked)
{
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    IDirect3DTexture9* t = makeChain(dev);
    ASSERT_NE(t, nullptr);
    dev->SetTexture(0, t);
    drawRect(dev, 0, 0, 4, 4, 0xFFFFFFFF); // 8 texels on 4 pixels: level 1
    grab();
    EXPECT_EQ(at(1, 1) & 0xFFFFFF, 0xFF0000u); // no mip filter: level 0
    dev->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    drawRect(dev, 0, 0, 4, 4, 0xFFFFFFFF);
    // Eight texels on two pixels is a reduction of four, which picks level 2, the blue one.
    drawRect(dev, 10, 0, 12, 2, 0xFFFFFFFF); // level 2
    grab();
    EXPECT_EQ(at(1, 1) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(at(11, 1) & 0xFFFFFF, 0x0000FFu);
    t->Release();
}

// A mip filter is a sampler state in Direct3D, and a texture with one level must still show that
// level. In OpenGL ES, a mipmap filter on a texture whose chain is incomplete samples as black.
// The second draw checks that handling this case does not switch mipmaps off for the next texture
// under the same states.
TEST_F(shading, MipFilterOnAOneLevelTargetReadsItsLevelAndLeavesMipmapsToOtherTextures)
{
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    // A 64 × 64 target of one level, four quadrants cleared to four colours.
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(dev->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                 &target, nullptr),
              D3D_OK);
    IDirect3DSurface9* s = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &s), D3D_OK);
    dev->SetRenderTarget(0, s);
    // Only colour is cleared here, so no depth surface is needed. It stays detached for the rest
    // of the test, and the rectangles below are drawn without depth testing.
    dev->SetDepthStencilSurface(nullptr);
    const std::uint32_t quadrants[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    for (int q = 0; q < 4; ++q) {
        // q counts across and then down: 0 is the top-left, 1 the top-right, 2 the bottom-left and
        // 3 the bottom-right quadrant, each 32 texels wide.
        const LONG x = (q % 2) * 32, y = (q / 2) * 32;
        const D3DRECT r{x, y, x + 32, y + 32};
        dev->Clear(1, &r, D3DCLEAR_TARGET, quadrants[q], 1.0f, 0);
    }
    // The target has to be unbound before it is used as a texture, since reading from a surface
    // that is also being drawn to gives undefined results.
    dev->SetRenderTarget(0, shared().backBuffer);

    IDirect3DTexture9* chain = makeChain(dev);
    ASSERT_NE(chain, nullptr);

    dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    dev->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    // The target minified four times: each quadrant keeps its colour away from the seams.
    dev->SetTexture(0, target);
    drawRect(dev, 0, 0, 16, 16, 0xFFFFFFFF);
    // Then, under the same sampler states, the chain minified twice reads its level 1.
    dev->SetTexture(0, chain);
    drawRect(dev, 20, 0, 24, 4, 0xFFFFFFFF);
    grab();
    // The seams fall at pixel 8 of the 16 drawn. Pixels 3 and 12 map to about texels 12 and 48,
    // far enough from the seam at 32 that the linear filter sees one colour only.
    EXPECT_EQ(at(3, 3), quadrants[0]);
    EXPECT_EQ(at(12, 3), quadrants[1]);
    EXPECT_EQ(at(3, 12), quadrants[2]);
    EXPECT_EQ(at(12, 12), quadrants[3]);
    // The tolerance leaves room for a small share of a neighbouring level, because linear mip
    // filtering blends two levels when the computed level is not quite whole.
    EXPECT_TRUE(near(at(21, 1), chainColours[1], 8));
    EXPECT_TRUE(near(at(22, 2), chainColours[1], 8));
    s->Release();
    target->Release();
    chain->Release();
}

TEST_F(shading, FormatsReadBackTheirChannels)
{
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Blending by source alpha makes the alpha a texture returns visible as brightness. A square
    // drawn with alpha 0 would not appear at all.
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // X8R8G8B8 with a zero in the unused byte still reads alpha 1.
    IDirect3DTexture9* x = makeTexture(dev, 1, 1, {0x00C08040}, D3DFMT_X8R8G8B8);
    dev->SetTexture(0, x);
    drawRect(dev, 0, 0, 16, 16, 0xFFFFFFFF);
    // A4R4G4B4: the word 0x8F0F is alpha 8/15, red 15, green 0, blue 15.
    IDirect3DTexture9* a4 = nullptr;
    ASSERT_EQ(dev->CreateTexture(1, 1, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &a4, nullptr),
              D3D_OK);
    D3DLOCKED_RECT r{};
    ASSERT_EQ(a4->LockRect(0, &r, nullptr, 0), D3D_OK);
    *static_cast<std::uint16_t*>(r.pBits) = 0x8F0F;
    a4->UnlockRect(0);
    dev->SetTexture(0, a4);
    drawRect(dev, 16, 0, 32, 16, 0xFFFFFFFF);
    grab();
    EXPECT_EQ(at(8, 8) & 0xFFFFFF, 0xC08040u);
    // Red and blue are full in the texel and are scaled by alpha 8/15 when blended over black,
    // giving about 136. Green is zero.
    EXPECT_TRUE(near(at(24, 8), argbOf(8.0f / 15.0f, 0.0f, 8.0f / 15.0f), 2));
    x->Release();
    a4->Release();
}

// The format stores only red and green. The missing blue must read as 1, so the blue given to the
// clear, zero, must not come back.
TEST_F(shading, G16R16TargetSamplesAsRedGreenWithBlueOne)
{
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_G16R16, D3DPOOL_DEFAULT,
                                 &t, nullptr),
              D3D_OK);
    IDirect3DSurface9* s = nullptr;
    ASSERT_EQ(t->GetSurfaceLevel(0, &s), D3D_OK);
    dev->SetRenderTarget(0, s);
    dev->SetDepthStencilSurface(nullptr);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF804000, 1.0f, 0);
    dev->SetRenderTarget(0, shared().backBuffer);
    dev->SetTexture(0, t);
    drawRect(dev, 0, 0, 16, 16, 0xFFFFFFFF);
    grab();
    // Red 0x80 and green 0x40 survive the trip through 16-bit channels, and blue is FF because the
    // format has none.
    EXPECT_TRUE(near(at(8, 8), 0xFF8040FF, 1));
    s->Release();
    t->Release();
}

// [SECTION] Point sprites

class sprites : public shading {
protected:
    // The base SetUp runs first so that nothing it does can undo the two render states set after
    // it.
    void SetUp() override
    {
        shading::SetUp();
        dev->SetRenderState(D3DRS_LIGHTING, FALSE);
        dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    }
    // Width in pixels of the lit run through row y.
    int runWidth(int y)
    {
        // Counts every pixel in the row that is not black, whether or not they touch, so it gives
        // a width only when a single sprite crosses the row. Alpha is masked out because a black
        // pixel may be opaque.
        int n = 0;
        for (int x = 0; x < width; ++x)
            n += (at(x, y) & 0xFFFFFF) != 0;
        return n;
    }
};

struct spriteCase {
    const char* name;
    // a, b and c go to the three point scale factors; size is a fraction of the viewport height,
    // not pixels, because scaling is enabled. minimum is in pixels.
    float size, a, b, c, distance, minimum;
    float expected;
};

class spriteSize : public sprites, public ::testing::WithParamInterface<spriteCase> {};

// The point lies on the view axis, so its eye distance equals its z and it lands at the centre of
// the screen, on row 240. The maximum size is not set here, so the state already in force applies.
TEST_P(spriteSize, ScalesWithEyeDistanceAndClamps)
{
    const spriteCase& c = GetParam();
    D3DMATRIX p = perspective(0.1f, 100.0f);
    dev->SetTransform(D3DTS_PROJECTION, &p);
    dev->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    dev->SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
    dev->SetRenderState(D3DRS_POINTSIZE, bits(c.size));
    dev->SetRenderState(D3DRS_POINTSIZE_MIN, bits(c.minimum));
    dev->SetRenderState(D3DRS_POINTSCALE_A, bits(c.a));
    dev->SetRenderState(D3DRS_POINTSCALE_B, bits(c.b));
    dev->SetRenderState(D3DRS_POINTSCALE_C, bits(c.c));
    const xyzColour point = {0, 0, c.distance, 0xFFFFFFFF};
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    dev->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &point, sizeof(point));
    grab();
    // For "quadratic" the formula gives 480 · 0.1 / √(1 + 4), about 21.5 pixels.
    // "clampedToMinimum" computes about 2.1 and is raised to 9, and "clampedToMaximum" computes
    // 480 and is cut to 64. One pixel of slack covers edges that fall between pixel centres.
    EXPECT_NEAR(runWidth(240), c.expected, 1.0);
}

// Vh = 480: size = 480 · size · √(1 / (A + B·De + C·De²)).
INSTANTIATE_TEST_SUITE_P(
    cases, spriteSize,
    ::testing::Values(spriteCase{"quadratic", 0.1f, 1.0f, 0.0f, 1.0f, 2.0f, 1.0f, 21.466f},
                      spriteCase{"linear", 0.05f, 0.0f, 1.0f, 0.0f, 4.0f, 1.0f, 12.0f},
                      spriteCase{"demoConstants", 1.5f, 1.5f, 100.1f, 1.1f, 5.0f, 1.0f, 30.11f},
                      spriteCase{"clampedToMinimum", 0.01f, 1.0f, 0.0f, 1.0f, 2.0f, 9.0f, 9.0f},
                      spriteCase{"clampedToMaximum", 1.0f, 1.0f, 0.0f, 0.0f, 2.0f, 1.0f, 64.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(sprites, CoordinatesRunFromTheTopLeftCorner)
{
    IDirect3DTexture9* t = makeTexture(dev, 2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    dev->SetTexture(0, t);
    dev->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    dev->SetRenderState(D3DRS_POINTSIZE, bits(32.0f));
    // The vertex's own coordinates point at the white texel. As a sprite the point must ignore
    // them and generate its own across the square, so the four quadrants differ.
    const rhwVertex point = {320, 240, 0.5f, 1, 0xFFFFFFFF, 0.9f, 0.9f};
    dev->SetFVF(rhwFvf);
    dev->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &point, sizeof(point));
    grab();
    EXPECT_EQ(runWidth(240), 32);
    // The sprite is 32 pixels wide around (320, 240), from 304 to 336. The four probes sit 14
    // pixels from the centre on each axis, one in each quadrant.
    EXPECT_EQ(at(306, 226) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(at(334, 226) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(at(306, 254) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(at(334, 254) & 0xFFFFFF, 0xFFFFFFu);
    // Without sprites the whole point reads the vertex's coordinates (the white texel).
    dev->SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
    // Removes the sprite first, so a point that failed to draw would leave black and not the
    // earlier picture.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    dev->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &point, sizeof(point));
    grab();
    // This pixel was red as a sprite; now it shows the texel at (0.9, 0.9), like the rest of the
    // point.
    EXPECT_EQ(at(306, 226) & 0xFFFFFF, 0xFFFFFFu);
    t->Release();
}

// A sprite's square reaches pixels whatever its centre: the API draws the part inside the
// viewport. Pixel centres lie on integer coordinates, so a square of size s centred on c covers
// the pixels x with c − s/2 ≤ x < c + s/2, cut to the viewport.
struct edgeSprite {
    const char* name;
    D3DVIEWPORT9 viewport;
    float x, y; // the centre in pixels, or with `scaled` the eye-space x and y at depth 4
    float size;
    bool scaled;
};

class spriteAtEdges : public sprites, public ::testing::WithParamInterface<edgeSprite> {};

// The pixels [first, last] that a square from c − s/2 to c + s/2 covers within [lo, hi).
std::pair<int, int> litSpan(float c, float s, int lo, int hi)
{
    return {std::max(lo, int(std::ceil(c - s / 2))), std::min(hi, int(std::ceil(c + s / 2))) - 1};
}

TEST_P(spriteAtEdges, DrawTheirSquareCutToTheViewport)
{
    const edgeSprite& c = GetParam();
    const D3DVIEWPORT9& v = c.viewport;
    dev->SetViewport(&v);
    dev->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    dev->SetRenderState(D3DRS_POINTSIZE, bits(c.size));
    dev->SetRenderState(D3DRS_POINTSIZE_MAX, bits(64.0f));
    float cx = c.x, cy = c.y, size = c.size;
    if (c.scaled) {
        // 90° field of view: the centre lies at x / z of the half-width from the viewport's
        // middle, and with A = B = 0, C = 1 the size is Vh · size / De.
        const float z = 4.0f;
        D3DMATRIX p = perspective(0.1f, 100.0f);
        dev->SetTransform(D3DTS_PROJECTION, &p);
        dev->SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
        dev->SetRenderState(D3DRS_POINTSCALE_A, bits(0.0f));
        dev->SetRenderState(D3DRS_POINTSCALE_C, bits(1.0f));
        const xyzColour point = {c.x, c.y, z, 0xFFFFFFFF};
        dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        dev->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &point, sizeof(point));
        cx = float(v.X) + (1.0f + c.x / z) * float(v.Width) / 2;
        cy = float(v.Y) + (1.0f - c.y / z) * float(v.Height) / 2;
        size = float(v.Height) * c.size / std::sqrt(c.x * c.x + c.y * c.y + z * z);
    } else {
        const rhwVertex point = {c.x, c.y, 0.5f, 1, 0xFFFFFFFF, 0, 0};
        dev->SetFVF(rhwFvf);
        dev->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &point, sizeof(point));
    }
    grab();
    const auto [x0, x1] = litSpan(cx, size, int(v.X), int(v.X + v.Width));
    const auto [y0, y1] = litSpan(cy, size, int(v.Y), int(v.Y + v.Height));
    int lit = 0, left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if ((at(x, y) & 0xFFFFFF) == 0)
                continue;
            ++lit;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    const int expected = std::max(0, x1 - x0 + 1) * std::max(0, y1 - y0 + 1);
    ASSERT_EQ(lit, expected);
    if (expected > 0) {
        EXPECT_EQ(left, x0);
        EXPECT_EQ(right, x1);
        EXPECT_EQ(top, y0);
        EXPECT_EQ(bottom, y1);
    }
}

constexpr D3DVIEWPORT9 whole = {0, 0, width, height, 0.0f, 1.0f};
// Odd sides: the guard band's margins differ by a pixel.
constexpr D3DVIEWPORT9 inset = {100, 80, 201, 151, 0.0f, 1.0f};

// Centres a little off the half pixel so that no edge meets a pixel centre.
INSTANTIATE_TEST_SUITE_P(
    cases, spriteAtEdges,
    ::testing::Values(edgeSprite{"inside", whole, 320.3f, 240.3f, 32, false},
                      edgeSprite{"left", whole, -5.3f, 240.3f, 32, false},
                      edgeSprite{"right", whole, 645.3f, 240.3f, 32, false},
                      edgeSprite{"above", whole, 320.3f, -5.3f, 32, false},
                      edgeSprite{"below", whole, 320.3f, 485.3f, 32, false},
                      edgeSprite{"corner", whole, -5.3f, 485.3f, 32, false},
                      edgeSprite{"beyondItsRadius", whole, -16.7f, 240.3f, 32, false},
                      edgeSprite{"leftOfAnInsetViewport", inset, 95.3f, 150.3f, 32, false},
                      edgeSprite{"belowAnInsetViewport", inset, 200.3f, 236.3f, 32, false},
                      // centre 6.4 px past the right edge, 33.6 px across
                      edgeSprite{"distanceScaled", whole, 4.08f, 0.0f, 0.4f, true}),
    [](const auto& info) { return std::string(info.param.name); });

// [SECTION] Vertex input

TEST_F(shading, DeclarationDrawsIndexedTrianglesFromBuffers)
{
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    struct vertex {
        float x, y, z, nx, ny, nz;
        DWORD colour;
        float u, v, w;
    };
    // The offsets follow the structure above: 12 bytes of position, 12 of normal, 4 of colour,
    // then three floats, 40 bytes in all. The list has to end with D3DDECL_END, and a change to
    // the structure must be repeated here.
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {0, 28, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END()};
    IDirect3DVertexDeclaration9* decl = nullptr;
    ASSERT_EQ(dev->CreateVertexDeclaration(elements, &decl), D3D_OK);
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(8 * sizeof(vertex), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED,
                                      &vb, nullptr),
              D3D_OK);
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(dev->CreateIndexBuffer(12 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                     &ib, nullptr),
              D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
    auto* v = static_cast<vertex*>(data);
    // Left half red (vertices 0-3), right half blue (4-7).
    const float xs[2][2] = {{-1, 0}, {0, 1}};
    const DWORD colours[2] = {0xFFFF0000, 0xFF0000FF};
    for (int h = 0; h < 2; ++h) {
        // Each half has its own four vertices, even along the shared edge at x = 0, because the
        // two halves differ in colour and a shared vertex would blend them.
        v[4 * h + 0] = {xs[h][0], 1, 0.5f, 0, 0, -1, colours[h], 0, 0, 0};
        v[4 * h + 1] = {xs[h][1], 1, 0.5f, 0, 0, -1, colours[h], 0, 0, 0};
        v[4 * h + 2] = {xs[h][1], -1, 0.5f, 0, 0, -1, colours[h], 0, 0, 0};
        v[4 * h + 3] = {xs[h][0], -1, 0.5f, 0, 0, -1, colours[h], 0, 0, 0};
    }
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
    // The first six indices make the left half and the last six the right half, each as two
    // triangles with the same winding.
    const std::uint16_t indices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    std::memcpy(data, indices, sizeof(indices));
    ASSERT_EQ(ib->Unlock(), D3D_OK);
    dev->SetVertexDeclaration(decl);
    dev->SetStreamSource(0, vb, 0, sizeof(vertex));
    dev->SetIndices(ib);
    // The second triangle pair only, from index 6: the right half.
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 6, 2), D3D_OK);
    grab();
    // The left half must still be empty: the draw began at index 6. Red here would mean the start
    // index was ignored.
    EXPECT_EQ(at(100, 240) & 0xFFFFFF, 0u);
    EXPECT_EQ(at(500, 240) & 0xFFFFFF, 0x0000FFu);
    // All of it, with the colour lit away: lighting on with no light gives black.
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 0, 4), D3D_OK);
    grab();
    EXPECT_EQ(at(100, 240) & 0xFFFFFF, 0xFF0000u);
    dev->SetRenderState(D3DRS_LIGHTING, TRUE);
    // Draws vertices 4 to 7 directly, without the index buffer, as a fan over the right half. The
    // blue already there must turn black, so the check also proves that this draw took place.
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLEFAN, 4, 2), D3D_OK);
    grab();
    EXPECT_EQ(at(500, 240) & 0xFFFFFF, 0u);
    // Unbinds the objects before releasing them, so later draws on this shared device do not pick
    // them up.
    dev->SetVertexDeclaration(nullptr);
    dev->SetStreamSource(0, nullptr, 0, 0);
    dev->SetIndices(nullptr);
    decl->Release();
    vb->Release();
    ib->Release();
}

// Three draws use one buffer that is rewritten between them, and the frame is read only at the
// end. Each draw must show the vertices as they were when it was issued, even after a later
// discard replaces the contents.
TEST_F(shading, DynamicBuffersTakeDiscardAndNoOverwriteUpdates)
{
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(8 * sizeof(rhwVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                      rhwFvf, D3DPOOL_DEFAULT, &vb, nullptr),
              D3D_OK);
    // Writes four corners of a 32-pixel square at the start of the range it is given, so the same
    // code serves the first four vertices or the last four, depending on the locked offset.
    auto fill = [](rhwVertex* v, float x0, DWORD colour) {
        v[0] = {x0, 0, 0.5f, 1, colour, 0, 0};
        v[1] = {x0 + 32, 0, 0.5f, 1, colour, 0, 0};
        v[2] = {x0 + 32, 32, 0.5f, 1, colour, 0, 0};
        v[3] = {x0, 32, 0.5f, 1, colour, 0, 0};
    };
    dev->SetFVF(rhwFvf);
    dev->SetStreamSource(0, vb, 0, sizeof(rhwVertex));
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
    fill(static_cast<rhwVertex*>(data), 0, 0xFFFF0000);
    vb->Unlock();
    dev->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2);
    // The pointer returned is for the locked offset, so the square lands in vertices 4 to 7. This
    // flag promises not to touch data that earlier draws use, which holds because the first draw
    // read vertices 0 to 3 only.
    ASSERT_EQ(vb->Lock(4 * sizeof(rhwVertex), 4 * sizeof(rhwVertex), &data, D3DLOCK_NOOVERWRITE),
              D3D_OK);
    fill(static_cast<rhwVertex*>(data), 40, 0xFF00FF00);
    vb->Unlock();
    dev->DrawPrimitive(D3DPT_TRIANGLEFAN, 4, 2);
    // Discarding gives the program fresh contents to write. Vertices 0 to 3 are then filled again,
    // although the red square was drawn from that same range.
    ASSERT_EQ(vb->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
    fill(static_cast<rhwVertex*>(data), 80, 0xFF0000FF);
    vb->Unlock();
    dev->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2);
    grab();
    EXPECT_EQ(at(16, 16) & 0xFFFFFF, 0xFF0000u); // drawn before the discard
    EXPECT_EQ(at(56, 16) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(at(96, 16) & 0xFFFFFF, 0x0000FFu);
    dev->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
}

// A read-only lock held at the same time as a writing one must not keep the writes from the GPU:
// nested buffer locks, and locks of two levels of one texture.
TEST_F(shading, AReadOnlyLockBesideAWritingOneStillSendsTheWrites)
{
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(
        dev->CreateVertexBuffer(4 * sizeof(rhwVertex), 0, rhwFvf, D3DPOOL_MANAGED, &vb, nullptr),
        D3D_OK);
    void* peek = nullptr;
    void* data = nullptr;
    // The read-only lock is taken first and is still open when the writing one begins. A buffer
    // that judged by the first lock's flags alone would miss the writes.
    ASSERT_EQ(vb->Lock(0, 0, &peek, D3DLOCK_READONLY), D3D_OK);
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
    auto* v = static_cast<rhwVertex*>(data);
    v[0] = {0, 0, 0.5f, 1, 0xFFFF0000, 0, 0};
    v[1] = {32, 0, 0.5f, 1, 0xFFFF0000, 0, 0};
    v[2] = {32, 32, 0.5f, 1, 0xFFFF0000, 0, 0};
    v[3] = {0, 32, 0.5f, 1, 0xFFFF0000, 0, 0};
    // Each Lock needs its own Unlock. The buffer is still locked after the first one, so the fact
    // that something was written has to last until the second.
    vb->Unlock();
    vb->Unlock();
    dev->SetFVF(rhwFvf);
    dev->SetStreamSource(0, vb, 0, sizeof(rhwVertex));
    dev->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2);
    dev->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();

    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(8, 8, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr),
              D3D_OK);
    D3DLOCKED_RECT top{}, below{};
    ASSERT_EQ(t->LockRect(0, &top, nullptr, 0), D3D_OK);
    // Here the locks are on different levels, and the read-only one is released last. Its end must
    // not cancel the upload owed to level 0.
    ASSERT_EQ(t->LockRect(1, &below, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (int y = 0; y < 8; ++y) {
        auto* row =
            reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(top.pBits) + y * top.Pitch);
        std::fill(row, row + 8, 0xFF00FF00u);
    }
    t->UnlockRect(0);
    t->UnlockRect(1);
    dev->SetTexture(0, t);
    // Eight texels stretched over 32 pixels sample level 0, the one that was written; the contents
    // of level 1 were never set and are not looked at.
    drawRect(dev, 40, 0, 72, 32, 0xFFFFFFFF);
    dev->SetTexture(0, nullptr);
    t->Release();

    grab();
    EXPECT_EQ(at(16, 16) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(at(56, 16) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(shading, WorldQuadFormatAndPointListsFromUserMemory)
{
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    IDirect3DTexture9* t = makeTexture(dev, 1, 1, {0xFF808080});
    dev->SetTexture(0, t);
    struct worldVertex {
        float x, y, z;
        DWORD colour;
        float u, v;
    };
    // The quad covers the top-left quarter of the screen, since x runs from -1 to 0 and y from 1
    // to 0. That leaves the points drawn later on an untouched background.
    const worldVertex quad[4] = {{-1, 1, 0.5f, 0xFFFFFF00, 0, 0},
                                 {0, 1, 0.5f, 0xFFFFFF00, 1, 0},
                                 {0, 0, 0.5f, 0xFFFFFF00, 1, 1},
                                 {-1, 0, 0.5f, 0xFFFFFF00, 0, 1}};
    dev->SetFVF(0x142);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(worldVertex));
    // Without this the points would be darkened by the grey texture and would not show their plain
    // vertex colours.
    dev->SetTexture(0, nullptr);
    const rhwVertex points[3] = {{400.0f, 300.0f, 0.5f, 1, 0xFFFF0000, 0, 0},
                                 {402.0f, 300.0f, 0.5f, 1, 0xFF00FF00, 0, 0},
                                 {404.0f, 302.0f, 0.5f, 1, 0xFF0000FF, 0, 0}};
    dev->SetFVF(0x144);
    dev->DrawPrimitiveUP(D3DPT_POINTLIST, 3, points, sizeof(rhwVertex));
    grab();
    EXPECT_TRUE(near(at(100, 100), 0xFF808000, 1)); // texture × yellow
    EXPECT_EQ(at(400, 300) & 0xFFFFFF, 0xFF0000u);  // one-pixel points on their pixels
    EXPECT_EQ(at(402, 300) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(at(404, 302) & 0xFFFFFF, 0x0000FFu);
    // The gap between two points that are two pixels apart must stay black, which shows that each
    // covers a single pixel.
    EXPECT_EQ(at(401, 300) & 0xFFFFFF, 0u);
    t->Release();
}

TEST_F(shading, DrawsFromUserMemoryLargerThanTheStreamingBuffer)
{
    // 200 000 one-pixel points, 5.6 MB of vertices in one call.
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    // The vertices are built in one vector and passed in a single call, so splitting them up, if
    // needed, is left to the device, and the order of the points must survive it.
    std::vector<rhwVertex> points;
    for (int i = 0; i < 200000; ++i) {
        // The points fill a 400 × 400 block row by row and then begin again at the top: 160 000
        // fill it once and the remaining 40 000 repeat rows 0 to 99. The last, number 199 999,
        // falls at x = 399, y = 499 - 400 = 99.
        const float x = float(i % 400), y = float((i / 400) % 400);
        points.push_back({x, y, 0.5f, 1, i >= 199999 ? 0xFFFF0000 : 0xFF00FF00, 0, 0});
    }
    dev->SetFVF(rhwFvf);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_POINTLIST, UINT(points.size()), points.data(),
                                   sizeof(rhwVertex)),
              D3D_OK);
    grab();
    EXPECT_EQ(at(10, 10) & 0xFFFFFF, 0x00FF00u);
    // Point 39 999 drew this pixel green much earlier, so red proves both that the end of the data
    // arrived and that it was drawn after the beginning.
    EXPECT_EQ(at(399, 99) & 0xFFFFFF, 0xFF0000u); // the last point
}

} // namespace
} // namespace d3d9test
