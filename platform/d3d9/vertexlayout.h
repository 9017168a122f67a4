// Where each vertex component sits, from a flexible vertex format or a vertex declaration.
//
// D3DCOLOR components are the bytes B, G, R, A; GL reads them as they are with the BGRA size
// (glapi::colourSize; where there is none, the shader swizzles them).
// Only stream 0 is fed: the program draws from one stream.
#pragma once

#include "platform/d3d9/caps.h"
#include "platform/d3d9/d3d9.h"

#include "platform/d3d9/glapi.h"

namespace qev_d3d9 {

struct vertexElement {
    bool present = false;
    int offset = 0;
    GLint size = 0; // component count, or glapi::colourSize for a D3DCOLOR
    GLenum type = GL_FLOAT;
    bool normalized = false;
};

struct vertexLayout {
    bool pretransformed = false; // XYZRHW / POSITIONT: screen pixels, no transform or lighting
    vertexElement position, normal, psize, diffuse, specular;
    vertexElement texcoord[caps::TextureCoordinateSets];
    // Bytes of a vertex the draw reads: a flexible format's whole vertex, a declaration's up to
    // the end of the last element fed (what a draw's range check needs of the last vertex).
    int size = 0;
};

// Attribute locations in every generated program.
enum attributeLocation : int {
    attrPosition = 0,
    attrNormal = 1,
    attrDiffuse = 2,
    attrSpecular = 3,
    attrPsize = 4,
    attrTexcoord0 = 5, // one location per texture-coordinate set
};

// False for a format the stand-in cannot feed (no position, blend weights with XYZRHW, ...).
bool layoutFromFvf(DWORD fvf, vertexLayout& out);
// Reads elements up to D3DDECL_END(); false for types or usages the stand-in cannot feed.
bool layoutFromElements(const D3DVERTEXELEMENT9* elements, vertexLayout& out);

} // namespace qev_d3d9
