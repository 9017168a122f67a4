/*
 * Blurs a rendered picture by repeated zooming and draws textured quads over the scene. The blur
 * bounces between two render targets, halving zoom and angle after each pass, then draws the
 * result into the destination. Quads need worldQuadStates first; worldQuad then sends one
 * rectangle with whatever texture the caller has bound. The zoom layers get their places and
 * alphas from zoomLayersAt and take the same two steps.
 */
#include "demo/postfx.h"

#include "demo/timeline.h"

#include <d3d9.h>
#include <utility>

// [SECTION] Zoom blur

zoomblur::zoomblur(device* dev, screenquad* quads) : dev(dev), quads(quads) {}

// Splits the zoom in proportion to the centre: amount 0.2 and cx 0.25 give 0.05 and 0.15. A centre
// outside 0 to 1 makes one share negative, as cy -1.5 gives -0.3 and 0.5.
void zoomblur::drawPass(int target, unsigned colour, float cx, float cy, float amount, float angle)
{
    quads->drawTwoStageQuad(colour, amount * cx, amount * (1.0f - cx), amount * cy,
                            amount * (1.0f - cy), angle, cx, cy, dev->targetSizes[target][0],
                            dev->targetSizes[target][1]);
}

// The source is also working space: from the second pass on it is drawn over. The destination must
// not be the target read last, which is still being sampled when the destination is cleared.
void zoomblur::apply(int source, int destination, int partner, float cx, float cy, int passes,
                     float amount, float addThreshold, float angle)
{
    IDirect3DDevice9* d = dev->d3ddev;
    dev->setDepthTest(false);
    // Stage 0: the picture at the vertex colour's brightness. Stage 1: the same picture, zoomed,
    // mixed in by the texture factor's alpha (0x80: half and half) or added.
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_BLENDFACTORALPHA);
    d->SetRenderState(D3DRS_TEXTUREFACTOR, 0x80808080);
    // Zoomed coordinates can leave the picture; wrapping would bring in the opposite edge.
    for (DWORD s = 0; s < 2; ++s) {
        d->SetSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        d->SetSamplerState(s, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    }
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

    int read = source, write = partner;
    float a = amount, r = angle;
    for (int k = passes - 1; k >= 0; --k) {
        // k counts down, so the adding passes come last: a threshold of 0.9 makes only k = 0 add.
        // The draw into the destination keeps the last operation set here. On a flat area mixing
        // leaves about 0.75 of the brightness, adding gives about 1.5.
        d->SetTextureStageState(1, D3DTSS_COLOROP,
                                float(k) < addThreshold ? D3DTOP_ADD : D3DTOP_BLENDFACTORALPHA);
        dev->begin(write, 0, 0);
        dev->setTexture(0, dev->targetTextures[read]);
        dev->setTexture(1, dev->targetTextures[read]);
        drawPass(write, 0xFF7F7F7F, cx, cy, a, r);
        dev->end();
        a /= 2.0f;
        r /= 2.0f;
        std::swap(read, write);
    }

    dev->begin(destination, 0, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
    dev->setTexture(0, dev->targetTextures[read]);
    dev->setTexture(1, dev->targetTextures[read]);
    drawPass(destination, 0x7F7F7F7F, cx, cy, a, r);
    dev->end();

    // Unbound so that a later pass can render into these targets without their still being set as
    // textures.
    dev->setTexture(0, nullptr);
    dev->setTexture(1, nullptr);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    for (DWORD s = 0; s < 2; ++s) {
        d->SetSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        d->SetSamplerState(s, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    }
    dev->setDepthTest(true);
}

// [SECTION] World quad

void worldQuadStates(device* dev, const matrix& world)
{
    IDirect3DDevice9* d = dev->d3ddev;
    dev->resetStages();
    dev->setDepthTest(false);
    dev->setZWrite(false);
    dev->setZFunc(false);
    dev->setWorld(world);
    dev->setView(matrix());
    dev->setLighting(false);
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
}

namespace {

struct worldVertex {
    float x, y, z;
    DWORD colour;
    float u, v;
};
static_assert(sizeof(worldVertex) == 24);

} // namespace

void worldQuad(device* dev, float x0, float y0, float x1, float y1, const colorf& colour)
{
    const DWORD c = colour.pack();
    // Corners run around the rectangle, as the triangle fan needs. Layout y grows downwards, hence
    // the minus signs.
    const worldVertex v[4] = {
        {x0, -y0, 1.0f, c, 0.0f, 0.0f},
        {x1, -y0, 1.0f, c, 1.0f, 0.0f},
        {x1, -y1, 1.0f, c, 1.0f, 1.0f},
        {x0, -y1, 1.0f, c, 0.0f, 1.0f},
    };
    dev->d3ddev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    dev->d3ddev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(worldVertex));
}

// [SECTION] Zoom layers

namespace {

void zoomLayers(device* dev, float rate, float wobble, float u, float strength)
{
    IDirect3DDevice9* d = dev->d3ddev;
    worldQuadStates(dev, matrix());
    // Each layer is added, weighted by its vertex alpha.
    dev->setAlphaBlend(true);
    // Alpha comes from the vertex colour alone, so an image's own alpha has no effect here.
    // Blending stays on afterwards; drawFrame turns it off.
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);

    zoomLayer layers[2];
    zoomLayersAt(rate, wobble, u, strength, layers);
    for (const zoomLayer& l : layers)
        worldQuad(dev, l.ox - l.halfSize, l.oy - l.halfSize, l.ox + l.halfSize, l.oy + l.halfSize,
                  colorf(l.alpha, 1.0f, 1.0f, 1.0f));
}

} // namespace

void zoomLayersFast(device* dev, float u, float strength)
{
    zoomLayers(dev, fastZoomRate, fastZoomWobble, u, strength);
}

void zoomLayersSlow(device* dev, float u, float strength)
{
    zoomLayers(dev, slowZoomRate, slowZoomWobble, u, strength);
}
