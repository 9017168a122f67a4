// The cloud scene: seven turning, additively blended shells of the volume's iso-surface
// textured with 3D noise, zoom-blurred into the picture, with captions, faces and pictures.
#include "demo/content.h"
#include "demo/timeline.h"

#include <cfloat>
#include <cmath>

namespace {

// A point light high above, yellow diffuse, red ambient.
D3DLIGHT9 cloudLight()
{
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_POINT;
    light.Diffuse = {0.8f, 0.8f, 0.0f, 0.0f};
    light.Specular = {0.0f, 1.0f, 0.0f, 1.0f};
    light.Ambient = {1.0f, 0.0f, 0.0f, 0.0f};
    light.Position = {0.0f, 100.0f, 0.0f};
    light.Range = std::sqrt(FLT_MAX);
    light.Falloff = 0.0f;
    light.Attenuation0 = 1.0f;
    light.Attenuation1 = 0.0f;
    light.Attenuation2 = 0.0f;
    return light;
}

void drawShells(content& c, float t)
{
    device& dev = *c.dev;
    IDirect3DDevice9* d = dev.d3ddev;
    dev.setLighting(true);
    const D3DLIGHT9 light = cloudLight();
    dev.setDefaultMaterial();
    d->SetLight(0, &light);
    d->LightEnable(0, TRUE);
    // The camera-space normal, moved by the stage's texture transform, addresses the noise.
    d->SetTexture(0, c.noiseVolume);
    dev.resetStages();
    d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
    dev.pump();

    dev.begin(c.sceneTarget, 0, clearAll);
    dev.setAlphaBlend(true);
    dev.blendAdd();
    matrix view;
    view.lookAtYUp(vec3(0.0f, 0.0f, 0.0f), vec3(0.0f, 0.0f, -1.0f));
    dev.setView(view);
    dev.setDepthTest(false);

    const float a = 0.1f * t;
    const float yaw = float(0.1 * double(t));
    densityvolume& cloud = *c.cloudVolume;
    for (float L = 7.0f; L < 9.0f; L += 0.3f) {
        matrix shift;
        shift.at(3, 0) = a + L;
        shift.at(3, 2) = (L + t) * 0.01f;
        dev.setTextureTransform(0, shift);
        cloud.worldMatrix.rotation(0.0f, yaw, 0.0f);
        cloud.worldMatrix.scale(0.1f * L, 0.1f * L, 0.1f * L);
        // Both windings: the far side of the shell and the near side.
        dev.cullCW();
        cloud.draw();
        dev.cullCCW();
        cloud.draw();
    }
    dev.end();
}

void drawCaption(content& c, const captionDraw& line)
{
    c.text->drawText(0.5f, line.posY, 0.0f, line.sizeX, line.sizeY, 0.0f, 0xFFFFFFFF, line.text,
                     true, line.fadeSpread, line.fadeOffset, 1.0f);
}

// The head and the bouncing cook, cut out by their alpha with the captions' blending.
void drawFaces(content& c, float t)
{
    device& dev = *c.dev;
    const faceLayout f = faceLayoutAt(t);
    matrix turn;
    turn.rotation(f.turnX, f.turnY, 0.0f);
    worldQuadStates(&dev, turn);
    const colorf fade(f.k, f.k, f.k, f.k);
    dev.setTexture(0, c.images[headImage]);
    worldQuad(&dev, f.x0, f.x0, f.x1, f.y, fade);
    dev.setTexture(0, c.images[cookImage]);
    worldQuad(&dev, f.x0, f.x0 - f.b, f.x1, f.y - f.b, fade);
    dev.setAlphaBlend(false);
}

} // namespace

void cloudScene(content& c, float t)
{
    device& dev = *c.dev;
    drawShells(c, t);
    dev.resetStages();
    dev.setAlphaBlend(false);
    dev.setLighting(false);
    c.blur->apply(c.sceneTarget, 0, c.glowTarget, 1.0f + std::sin(0.3f * t), -1.5f, 5, 0.2f, 0.9f,
                  0.0f);

    dev.begin(0, 0, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL); // the blurred picture stays
    dev.setAlphaBlend(false);
    dev.blendAdd();

    captionDraw lines[13];
    const int count = captionDrawsAt(t, lines);
    // Block 1's four lines come first when it is drawn; the faces follow them.
    const int firstBlock = firstBlockDrawnAt(t) ? 4 : 0;
    for (int i = 0; i < firstBlock; ++i)
        drawCaption(c, lines[i]);
    if (firstBlock)
        drawFaces(c, t);
    for (int i = firstBlock; i < count; ++i)
        drawCaption(c, lines[i]);

    float into = 0.0f;
    const int picture = pictureAt(t, into);
    if (picture >= 0) {
        dev.setTexture(0, c.images[firstPictureImage + picture]);
        zoomLayersSlow(&dev, into, 0.7f);
    }
}
