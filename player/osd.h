// The player's on-screen display: play or pause, the scene time and the chapter, a bar across the
// bottom with the chapters marked and the position on it, the volume when it changes and a line
// of news (where a screenshot went). It is drawn over the finished frame, just before it is
// presented, through the Direct3D 9 API with a small font of its own made by the platform's text
// renderer, and leaves the device's state as it found it (a state block), so the demo's next
// frame is the same whether the display was shown or not.
//
//     osd display(dev->d3ddev);                  // the font's atlas; without it nothing is drawn
//     display.draw(view, dev->targetSurfaces[0]); // over the back buffer
//     display.timeAt(x, y, end);                 // where a click on the bar seeks to
//
// Positions are the back buffer's pixels (640 × 480), whatever the window's size.
#pragma once

#include <d3d9.h>
#include <optional>
#include <string>
#include <vector>

struct osdView {
    bool paused = false;
    double time = 0.0;        // the scene time shown
    double end = 0.0;         // the bar's end, seconds
    const char* chapter = ""; // the chapter's name
    int volume = 100;         // percent; shown while showVolume
    bool muted = false;
    bool showVolume = false;
    std::string news;     // one line above the bar, when not empty
    float opacity = 1.0f; // 0 to 1, for the fade
};

// A pre-transformed, coloured, textured vertex of the display's shapes and text.
struct osdVertex {
    float x, y, z, rhw;
    DWORD colour;
    float u, v;
};

class osd {
public:
    explicit osd(IDirect3DDevice9* device);
    ~osd();
    osd(const osd&) = delete;
    osd& operator=(const osd&) = delete;

    // Draws the view over the target (the back buffer); nothing at opacity 0 or without a font.
    void draw(const osdView& view, IDirect3DSurface9* target);

    // The time on a bar that ends at `end` under the back buffer's point (x, y), or none off
    // the bar; `dragging` takes any height, so a drag may leave the bar's strip.
    static std::optional<double> timeAt(float x, float y, double end, bool dragging = false);

private:
    struct glyph {
        float u0, v0, u1, v1; // in the atlas
        int width;            // advance, pixels
    };

    bool buildFont();
    float textWidth(const std::string& text) const;

    IDirect3DDevice9* device;
    IDirect3DTexture9* atlas = nullptr;
    IDirect3DStateBlock9* saved = nullptr;
    glyph glyphs[128] = {};
    int cellHeight = 0;
    std::vector<osdVertex> solid, text; // this draw's shapes and text, kept for the next one
};
