// The demo's content: everything start-up builds, held for the whole run, and the frame drawn
// from it at a scene time t.
//
//   content c;               // the start-up sequence: window, device, images, textures, volumes,
//                            // targets, font, music, clock, point mesh, in that order
//   float t = c.clock.advance();
//   drawFrame(c, t);         // clears, the scene that the timeline selects, closes the frame
//   c.dev->present();
//
// The demo's loop and the capture tool draw with the same drawFrame; the tool reads the back
// buffer instead of presenting it. Only the two volumes and the two generated textures are held
// by value (engaged in start-up order) and destroyed when the content goes, in reverse: second
// volume, cloud volume, rings texture, marble texture. The device, the images, the font, the
// meshes and the music live until the process ends, as the demo's do.
#pragma once

#include "d3d/dxbase.h"
#include "d3d/dxdevice.h"
#include "d3d/dxtexture.h"
#include "d3d/math.h"
#include "d3d/mesh.h"
#include "d3d/screenquad.h"
#include "demo/clock.h"
#include "demo/datafiles.h"
#include "demo/postfx.h"
#include "font/font.h"
#include "geometry/genmesh.h"
#include "geometry/metamecklo.h"

#include <d3d9.h>

#include <functional>
#include <optional>

class musicplayer;

// Every surface a frame starts on is cleared whole: colour, depth and stencil.
constexpr DWORD clearAll = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;

// Where the scenes' images stand in that order; the five pictures (1 to 4, then the end picture)
// follow one another.
enum imageSlot : int {
    spriteImage = 4,
    greetsImage = 5,
    logoImage = 6,
    starImage = 10,
    firstPictureImage = 12,
    headImage = 17,
    cookImage = 18,
};

// The display the demo opens: hardware vertex processing asked for, 640 × 480, 75 Hz when full
// screen, X8R8G8B8, windowed.
constexpr displayconfig demoDisplay{1, 640, 480, 75, D3DFMT_X8R8G8B8, 1};

// Told the name of each start-up step as it ends, for a caller that measures start-up (the
// capture tool's --startup); the image steps are named by their files.
using startupObserver = std::function<void(const char* step)>;

class content {
public:
    // The start-up sequence on a display of this configuration (the player passes the full-screen
    // variant of the demo's), telling the observer, if any, of each step.
    explicit content(const displayconfig& display = demoDisplay,
                     const startupObserver& observe = {});

    device* dev = nullptr;
    meshgenerator* generator = nullptr;
    mesh* firstMesh = nullptr; // built, never drawn

    // The images, in load order (imageFiles); null when a file is missing or cannot be decoded,
    // and every draw that would use one then runs untextured. Eight of them no scene draws.
    IDirect3DTexture9* images[imageFileCount] = {};

    std::optional<texture> marble; // generated; drawn by no scene
    std::optional<texture> rings;
    matrix projection;
    IDirect3DVolumeTexture9* noiseVolume = nullptr;
    std::optional<densityvolume> cloudVolume;
    std::optional<densityvolume> secondVolume; // built like the cloud, never used

    democlock clock;
    screenquad* quads = nullptr;
    zoomblur* blur = nullptr;
    int sceneTarget = 0, glowTarget = 0, scratchTarget = 0;
    font* text = nullptr;
    musicplayer* music = nullptr;
    mesh* pointMesh = nullptr; // its first 2704 vertices are the tunnel's points
};

// One frame at scene time t without presenting it: clears the back buffer and the three
// targets, runs the scene of the timeline, then turns blending off and ends the scene.
void drawFrame(content& c, float t);

// A frame drawn on its own (a capture, a seek) is preceded by an unsaved one this many seconds
// earlier, one step of 30 frames per second: effects that feed on the previous frame, and the
// device state the frame inherits, then look as they would in the running demo.
constexpr double warmUpStep = 1.0 / 30.0;

// The unsaved frame `step` before scene time t: draw it, then the frame at t.
void drawWarmUpFrame(content& c, double t, double step = warmUpStep);

// Advances the program's random sequence by what drawing a frame at t takes from it (the
// tunnel's flicker draws once a frame), without drawing: a capture that starts a range part-way
// gives its first frame the sequence the continuous run would have.
void skipRandomDrawsOf(float t);

// The two scenes (tunnel.cpp, cloud.cpp).
void tunnelScene(content& c, float t);
void cloudScene(content& c, float t);
