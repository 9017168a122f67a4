// The demo's main function and its content: start-up in its fixed order, the frame as a function
// of the scene time, and the loop that runs frames until a quit request or a failure leaves it as
// an exception.
//
// Index: [SECTION] Images, [SECTION] Noise volume, [SECTION] Start-up,
//        [SECTION] Frame, [SECTION] Loop.
#include "demo/main.h"

#include "app/exception.h"
#include "d3d/dxbase.h"
#include "demo/content.h"
#include "demo/noise.h"
#include "demo/playmusic.h"
#include "demo/timeline.h"
#include "platformextras.h"
#include "texgen/random.h"
#include "texgen/texgen.h"

#include <cstdint>
#include <d3dx9.h>
#include <vector>

namespace {

// [SECTION] Images

// An image file relative to the working directory, or null: a missing or undecodable file is an
// absent image, and whatever would be drawn with it is drawn untextured.
IDirect3DTexture9* loadImage(device* dev, const char* name)
{
    IDirect3DTexture9* image = nullptr;
    if (D3DXCreateTextureFromFileA(dev->d3ddev, name, &image) != D3D_OK)
        return nullptr;
    return image;
}

// [SECTION] Noise volume

IDirect3DVolumeTexture9* createNoiseVolume(device* dev)
{
    IDirect3DVolumeTexture9* volume = nullptr;
    const HRESULT created = dev->d3ddev->CreateVolumeTexture(
        noiseSize, noiseSize, noiseSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr);
    if (created != D3D_OK)
        QEV_THROW_D3D();
    D3DLOCKED_BOX box;
    if (volume->LockBox(0, &box, nullptr, 0) != D3D_OK)
        QEV_THROW_D3D();
    fillNoise(static_cast<unsigned char*>(box.pBits), box.RowPitch, box.SlicePitch);
    volume->UnlockBox(0);
    return volume;
}

} // namespace

// [SECTION] Start-up

content::content(const displayconfig& config, const startupObserver& observe)
{
    const auto done = [&](const char* step) {
        if (observe)
            observe(step);
    };
    // Where the platform can, it reads and decodes the images while the device is made.
    prefetchImageFiles(imageFiles);
    display screen;
    dev = screen.createDevice(config);
    done("window and device");
    generator = new meshgenerator(dev);
    firstMesh = generator->generateAlcastone(4000, 1.0f, true, 1, false);
    done("first mesh");

    for (int i = 0; i < 9; ++i) {
        images[i] = loadImage(dev, imageFiles[i]);
        done(imageFiles[i]);
    }

    // One 256 x 256 buffer serves both generated textures.
    std::vector<std::uint32_t> pixels(256 * 256);
    buildTexture(marbleProgram, pixels.data(), 1024);
    marble.emplace(dev, pixels.data(), 256, 256, -1);
    buildTexture(ringsProgram, pixels.data(), 1024);
    rings.emplace(dev, pixels.data(), 256, 256, -1);
    done("generated textures");

    // 70 radians, as the projection takes it: cot(35), a vertical view of about 50.7 degrees.
    projection.perspective(70.0f);
    dev->setProjection(projection);
    dev->resetStages();

    for (int i = 9; i < imageFileCount; ++i) {
        images[i] = loadImage(dev, imageFiles[i]);
        done(imageFiles[i]);
    }

    noiseVolume = createNoiseVolume(dev);
    done("noise volume");

    cloudVolume.emplace(dev, 25, 25, 25, 5.0f, 5.0f, 5.0f, true);
    cloudVolume->reset();
    setIsoLevel(0.5f);
    cloudVolume->splat(0.05f, 10.0f, vec3(0.5f, 0.5f, 0.5f));
    cloudVolume->splat(0.05f, 10.0f, vec3(0.6f, 0.65f, 0.6f));
    cloudVolume->step();
    cloudVolume->step();
    cloudVolume->polygonise();
    done("cloud volume");
    secondVolume.emplace(dev, 25, 25, 25, 5.0f, 5.0f, 5.0f, true);
    done("second volume");

    clock.startFirstHalf();
    quads = new screenquad(dev);
    blur = new zoomblur(dev, quads);
    sceneTarget = dev->createTarget(dev->width(), dev->height(), D3DFMT_A8R8G8B8, 0);
    glowTarget = dev->createTarget(dev->width(), dev->height(), D3DFMT_A8R8G8B8, 0);
    scratchTarget = dev->createTarget(dev->width(), dev->height(), D3DFMT_A8R8G8B8, 0);
    done("screen quads, blur and targets");
    text = new font(dev);
    text->build();
    done("font");
    music = new musicplayer;
    music->initOrThrow();
    music->play(soundtrackFile);
    clock.startSecondHalf();
    done("music");

    pointMesh = generator->generateAlcastone(6000, 1.0f, true, 1, false);
    done("point mesh");
}

// [SECTION] Frame

void drawFrame(content& c, float t)
{
    device& dev = *c.dev;
    for (const int target : {0, c.sceneTarget, c.glowTarget, c.scratchTarget}) {
        dev.begin(target, 0, clearAll);
        dev.end();
    }
    if (sceneAt(t) == scene::tunnel)
        tunnelScene(c, t);
    else
        cloudScene(c, t);
    dev.setAlphaBlend(false);
    dev.end();
}

void drawWarmUpFrame(content& c, double t, double step)
{
    drawFrame(c, float(t - step));
}

void skipRandomDrawsOf(float t)
{
    if (sceneAt(t) == scene::tunnel)
        qev::rand(); // the flicker's draw
}

// [SECTION] Loop

void demoMain()
{
    content c;
    for (;;) {
        Sleep(3);
        const float t = c.clock.advance();
        drawFrame(c, t);
        c.dev->present();
    }
}
