// The tunnel scene: point sprites on 52 rings, a zoom-blur glow, subtracted from a grey
// background over a zooming star field, with a scrolling logo and greets band.
#include "demo/content.h"
#include "demo/timeline.h"
#include "texgen/random.h"

#include <bit>
#include <cmath>

namespace {

// Moves the point mesh's first 2704 vertices onto the rings of t and uploads the mesh.
void placePoints(mesh& points, float t)
{
    const tunnelShape shape(t);
    vertexbuffer& vb = *points.vertexBuffer;
    for (int j = 0; j < tunnelRings; ++j) {
        for (int i = 0; i < tunnelRingPoints; ++i) {
            const vec3 p = shape.point(j, i);
            float* position = vb.position(tunnelRingPoints * j + i, false);
            position[0] = p.x;
            position[1] = p.y;
            position[2] = p.z;
        }
    }
    points.computeNormals(false);
    vb.upload();
}

} // namespace

void tunnelScene(content& c, float t)
{
    device& dev = *c.dev;
    IDirect3DDevice9* d = dev.d3ddev;
    dev.pump();

    // The sprites, into the scene target.
    dev.begin(c.sceneTarget, 0, clearAll);
    placePoints(*c.pointMesh, t);
    dev.setDepthTest(false);
    d->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    d->SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
    d->SetRenderState(D3DRS_POINTSIZE, std::bit_cast<DWORD>(std::sin(t) + 1.5f));
    d->SetRenderState(D3DRS_POINTSCALE_A, std::bit_cast<DWORD>(1.5f));
    d->SetRenderState(D3DRS_POINTSCALE_B, std::bit_cast<DWORD>(100.1f));
    d->SetRenderState(D3DRS_POINTSCALE_C, std::bit_cast<DWORD>(1.1f));
    dev.setZWrite(false);
    dev.setTexture(0, c.images[spriteImage]);
    c.pointMesh->vertexBuffer->drawPoints(tunnelPoints);
    dev.end();

    // The glow, into the glow target.
    c.blur->apply(c.sceneTarget, c.glowTarget, c.scratchTarget, 0.5f, 0.5f, 5, 0.005f, 0.5f,
                  0.002f);

    // The picture: grey, plus stars, minus logo, glow and greets.
    dev.begin(0, 0x00555555, clearAll);
    dev.setAlphaBlend(true);
    dev.setTexture(0, c.images[starImage]);
    zoomLayersFast(&dev, 0.3f * t, 0.1f * t);

    const float w = float(dev.width()), h = float(dev.height());
    const float s = std::sin(t);
    dev.setAlphaBlend(true);
    dev.blendSubtract();
    dev.setTexture(0, c.images[logoImage]);
    c.quads->drawQuad(0.0f, 0.0f, w, h, t, 0.0f, t + 1.0f, 1.0f, colorf(s, 1.0f, 1.0f, 1.0f));

    dev.setAlphaBlend(true);
    dev.blendSubtract();
    dev.setTexture(0, dev.targetTextures[c.glowTarget]);
    const float s3 = std::sin(3.0f * t);
    const int flicker = qev::rand() & 1;
    c.quads->drawQuad(-10.0f, -10.0f, w + 10.0f, h + 10.0f, 0.0f, 0.0f, 1.0f, 1.0f,
                      colorf(s, 1.0f, 0.7f + 0.15f * float(flicker) * s3 * s3, 1.0f));

    dev.setTexture(0, c.images[greetsImage]);
    c.quads->drawQuad(0.0f, 30.0f, w, 157.0f, 0.1f * t, 0.0f, 0.1f * t + 0.2f, 1.0f,
                      colorf(s, 1.0f, 1.0f, 1.0f));
    dev.blendAdd();
}
