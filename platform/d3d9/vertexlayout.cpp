/*
 * Builds a vertexLayout from either of Direct3D's two vertex descriptions. A flexible format
 * implies its offsets, so they are summed component by component; a declaration states them, so
 * they are copied and only the end is computed. Both routes describe components through the same
 * small helpers, and both clear the output first, so whatever the input does not name stays
 * absent. On a false return the output may be partly filled and should not be used.
 */
#include "platform/d3d9/vertexlayout.h"

#include <algorithm>

namespace qev_d3d9 {

namespace {

vertexElement floats(int offset, int count)
{
    return {true, offset, count, GL_FLOAT, false};
}
// Normalized, so a byte of 255 reaches the shader as 1.0.
vertexElement colour(int offset)
{
    return {true, offset, glapi::colourSize, GL_UNSIGNED_BYTE, true};
}

} // namespace

bool layoutFromFvf(DWORD fvf, vertexLayout& out)
{
    out = vertexLayout();
    int offset = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ:
        out.position = floats(0, 3);
        offset = 12;
        break;
    case D3DFVF_XYZRHW:
        out.position = floats(0, 4);
        out.pretransformed = true;
        offset = 16;
        break;
    case D3DFVF_XYZW:
        out.position = floats(0, 4);
        offset = 16;
        break;
    default: return false; // no position, or blend weights the stand-in does not apply
    }
    // The tests follow the fixed order of components in a flexible vertex, since each offset is
    // the sum of what came before. XYZ with normal, diffuse and one 2D texture set gives 12, 24
    // and 28, and a size of 36.
    if (fvf & D3DFVF_NORMAL) {
        out.normal = floats(offset, 3);
        offset += 12;
    }
    if (fvf & D3DFVF_PSIZE) {
        out.psize = floats(offset, 1);
        offset += 4;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        out.diffuse = colour(offset);
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        out.specular = colour(offset);
        offset += 4;
    }
    // Checked before the loop because the count indexes the fixed texcoord array.
    int sets = int((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    if (sets > caps::TextureCoordinateSets)
        return false;
    for (int i = 0; i < sets; ++i) {
        int count = 2;
        // Each set has a two-bit code starting at bit 16. The codes do not run in order of size: 0
        // means two floats and 3 means one.
        switch ((fvf >> (16 + 2 * i)) & 3) {
        case D3DFVF_TEXTUREFORMAT1: count = 1; break;
        case D3DFVF_TEXTUREFORMAT2: count = 2; break;
        case D3DFVF_TEXTUREFORMAT3: count = 3; break;
        case D3DFVF_TEXTUREFORMAT4: count = 4; break;
        }
        out.texcoord[i] = floats(offset, count);
        offset += 4 * count;
    }
    out.size = offset;
    return true;
}

namespace {

bool elementFormat(BYTE type, int offset, vertexElement& e)
{
    switch (type) {
    case D3DDECLTYPE_FLOAT1: e = floats(offset, 1); return true;
    case D3DDECLTYPE_FLOAT2: e = floats(offset, 2); return true;
    case D3DDECLTYPE_FLOAT3: e = floats(offset, 3); return true;
    case D3DDECLTYPE_FLOAT4: e = floats(offset, 4); return true;
    case D3DDECLTYPE_D3DCOLOR: e = colour(offset); return true;
    // Not normalized, so the shader sees 0 to 255, as suits indices; UBYTE4N below gives 0 to 1.
    case D3DDECLTYPE_UBYTE4: e = {true, offset, 4, GL_UNSIGNED_BYTE, false}; return true;
    case D3DDECLTYPE_UBYTE4N: e = {true, offset, 4, GL_UNSIGNED_BYTE, true}; return true;
    case D3DDECLTYPE_SHORT2: e = {true, offset, 2, GL_SHORT, false}; return true;
    case D3DDECLTYPE_SHORT4: e = {true, offset, 4, GL_SHORT, false}; return true;
    default: return false;
    }
}

// Bytes one element takes in a vertex.
int elementBytes(const vertexElement& e)
{
    // size then holds the GL_BGRA enum, not a count, and must not be multiplied.
    if (e.size == GL_BGRA)
        return 4;
    const int component = e.type == GL_FLOAT ? 4 : e.type == GL_SHORT ? 2 : 1;
    return int(e.size) * component;
}

} // namespace

bool layoutFromElements(const D3DVERTEXELEMENT9* elements, vertexLayout& out)
{
    out = vertexLayout();
    if (!elements)
        return false;
    // The end marker is the only stop, so the array must contain one.
    for (const D3DVERTEXELEMENT9* e = elements; e->Stream != 0xFF; ++e) {
        // Tested before the usage, so an unsupported stream, method or type rejects the
        // declaration even on an element that would otherwise be skipped.
        if (e->Stream != 0 || e->Method != D3DDECLMETHOD_DEFAULT)
            return false;
        vertexElement v;
        if (!elementFormat(e->Type, e->Offset, v))
            return false;
        switch (e->Usage) {
        case D3DDECLUSAGE_POSITION:
            if (e->UsageIndex != 0)
                return false;
            out.position = v;
            break;
        case D3DDECLUSAGE_POSITIONT:
            out.position = v;
            out.pretransformed = true;
            break;
        case D3DDECLUSAGE_NORMAL:
            if (e->UsageIndex == 0)
                out.normal = v;
            break;
        case D3DDECLUSAGE_PSIZE: out.psize = v; break;
        case D3DDECLUSAGE_COLOR:
            if (e->UsageIndex == 0)
                out.diffuse = v;
            else if (e->UsageIndex == 1)
                out.specular = v;
            break;
        case D3DDECLUSAGE_TEXCOORD:
            if (e->UsageIndex >= caps::TextureCoordinateSets)
                return false;
            out.texcoord[e->UsageIndex] = v;
            break;
        // Bypasses the size update below, so these elements do not lengthen the range a draw must
        // supply.
        default: continue; // components fixed function does not read
        }
        // Elements may be listed in any offset order, hence the maximum: FLOAT3 at 0 and D3DCOLOR
        // at 12 give 16.
        out.size = std::max(out.size, int(e->Offset) + elementBytes(v));
    }
    return out.position.present;
}

} // namespace qev_d3d9
