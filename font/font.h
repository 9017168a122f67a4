// The bitmap font of the captions: the characters 32 to 251 of a system font rendered once into
// a 1024 x 1024 atlas with the coverage in its alpha, drawn as one screen-space quad per
// character.
//
//     font captions(dev);
//     captions.build();   // the atlas, the glyph table, the vertex buffer; reports by its result
//     captions.drawText(0.5f, 0.4f, 0, 0.05f, 0.08f, 0, 0xFFFFFFFF, "\nTack!", true, p, p - 3, 1);
//
// Text is Windows-1252 bytes; a newline starts the next line, other codes below 32 and the codes
// 252 to 255 (not in the atlas) draw nothing and take no room. drawText leaves its blending,
// culling, depth, fog and stage-0 states set. After a failed build it draws nothing.
#pragma once

#include "d3d/dxdevice.h"

class font {
public:
    static constexpr int atlasSize = 1024;
    static constexpr int firstCode = 32;
    static constexpr int lastCode = 251;
    static constexpr int glyphsPerBatch = 50;

    explicit font(device* dev);
    ~font();
    font(const font&) = delete;
    font& operator=(const font&) = delete;

    // 0, the failing result of creating (or filling) the atlas or creating the vertex buffer, or
    // E_FAIL when no font can be made.
    HRESULT build();

    // Positions and sizes are fractions of the back buffer (see the usage above); returns 0.
    int drawText(float posX, float posY, float z, float sizeX, float sizeY, float spacing,
                 DWORD colour, const char* text, bool centred, float fadeSpread, float fadeOffset,
                 float alpha);

    IDirect3DTexture9* texture;           // owned: the atlas, A4R4G4B4, managed
    IDirect3DVertexBuffer9* vertexBuffer; // owned: room for one batch, dynamic, write-only
    float scale;                          // multiplier of the point size
    float glyphs[256][4];                 // left, top, right, bottom in texture coordinates;
                                          // entry k is code k + 32
    device* dev;                          // not owned

private:
    HRESULT renderAtlas();
};
