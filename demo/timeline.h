// The demo's timeline as pure functions of the scene time t.
//
// Everything a frame draws follows from t alone: which scene runs, where the tunnel's points lie,
// which caption lines are drawn with which sizes and fades, where the faces stand and which
// picture zooms. The scenes (tunnel.cpp, cloud.cpp) turn these values into draws; keeping the
// numbers here lets them be checked exactly without a display.
//
// Precision: t is a 32-bit float and so is the arithmetic, except the tunnel's ring angle, which
// is a double.
#pragma once

#include "d3d/math.h"

// [SECTION] Chapters

enum class scene { tunnel, cloud };

// Where each scene starts and where each picture begins to zoom: the one table of the timeline's
// times, which scene selection, the pictures and a player's chapter list all read.
struct chapter {
    enum kind { tunnel, cloud, picture } what;
    float start;
    const char* name;
};
constexpr chapter chapters[] = {
    {chapter::tunnel, 0.0f, "tunnel"},         {chapter::cloud, 20.0f, "cloud"},
    {chapter::tunnel, 50.0f, "tunnel again"},  {chapter::picture, 60.0f, "picture 1"},
    {chapter::cloud, 64.0f, "cloud again"},    {chapter::picture, 70.0f, "picture 2"},
    {chapter::picture, 80.0f, "picture 3"},    {chapter::picture, 90.0f, "picture 4"},
    {chapter::picture, 100.0f, "end picture"},
};

// [SECTION] Scene selection

// The scene of the last scene chapter begun, where a tunnel keeps the instants at both its ends:
// tunnel when t <= 20 or 50 <= t <= 64, cloud otherwise (tunnel 0-20 s, cloud 20-50 s,
// tunnel 50-64 s, cloud from 64 s on).
scene sceneAt(float t);

// [SECTION] Tunnel

// 52 rings of 52 points: the first 2704 vertices of the point mesh.
constexpr int tunnelRings = 52;
constexpr int tunnelRingPoints = 52;
constexpr int tunnelPoints = tunnelRings * tunnelRingPoints;

// The tunnel at one moment. Ring j is a circle of radius 1 at depth j - z0 whose centre swings
// sideways with sin(0.1 j + t) and bobs with cos(t)^2; z0 runs through 0..10 as t*t does, so the
// rings slide towards the viewer ever faster and jump back 10 units whenever t*t passes a
// multiple of 10.
class tunnelShape {
public:
    explicit tunnelShape(float t);

    // Point i of ring j; vertex number 52 j + i of the point mesh.
    vec3 point(int ring, int index) const;

    float t;
    float c;  // cos(t)^2
    float z0; // fmod(t * t, 10)
};

// [SECTION] Zoom layers

// One of the two crossfading layers of the zoom effect: a square of half-size `halfSize` around
// (ox, oy) at depth 1, added to the picture with weight `alpha`.
struct zoomLayer {
    float ox, oy, halfSize, alpha;
};

// The two layers for rate R and wobble W at time argument u with the given strength (clamped to
// 1). Layer 2 runs half a cycle behind layer 1.
void zoomLayersAt(float rate, float wobble, float u, float strength, zoomLayer out[2]);

constexpr float fastZoomRate = 3.0f, fastZoomWobble = 0.2f; // star field of the tunnel
constexpr float slowZoomRate = 1.0f, slowZoomWobble = 0.1f; // pictures of the cloud scene

// [SECTION] Captions

// One drawText call of a caption line.
struct captionDraw {
    const char* text;
    float posY, sizeX, sizeY, fadeSpread, fadeOffset;
};

// The caption lines drawn at t, in drawing order (blocks 1 to 4, lines in order); returns how many
// were written to out (at most 13).
int captionDrawsAt(float t, captionDraw out[13]);

// Block 1 (with the faces) is drawn up to t = 50; its u and p drive the faces too.
bool firstBlockDrawnAt(float t);

// [SECTION] Faces

// The two bobbing faces of block 1: the head in place, the cook bouncing with b.
struct faceLayout {
    float turnX, turnY; // world rotation angles about x and y
    float k;            // fade, block 1's progress clamped to 0..1
    float b;            // bounce, between -0.1 k and 0
    float x0, x1, y;    // world-quad corners of the head: (x0, x0) to (x1, y)
};

faceLayout faceLayoutAt(float t);

// [SECTION] Pictures

// The picture that zooms at t: 0 to 3 for pictures 1 to 4, 4 for the end picture, -1 for none;
// `into` receives the time into that picture. A picture begins just after its chapter's start.
int pictureAt(float t, float& into);
