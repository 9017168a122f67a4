// The pure translations of the stand-in: enumerations to GL, vertex layouts, format support, the
// fixed-function key made from the API state and the key's generated programs. No display needed.
#include "platform/core/faults.h"
#include "platform/d3d9/apistate.h"
#include "platform/d3d9/ffkey.h"
#include "platform/d3d9/fixedfunction.h"
#include "platform/d3d9/formats.h"
#include "platform/d3d9/pixelscale.h"
#include "platform/d3d9/translate.h"
#include "platform/d3d9/vertexlayout.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace qev_d3d9 {
namespace {

// One row of the table below: a translation function, the value given to it and the GL value
// wanted. The value is a plain DWORD, so that numbers outside an API enumeration fit beside its
// enumerators. A translation that takes two values, as glMinFilter does, cannot be a row here and
// has its own test.
struct enumCase {
    GLenum (*translate)(DWORD);
    DWORD value;
    GLenum expected;
};

// A 64 x 48 back buffer of no device, for an apiState to hold as its render target; the caller
// releases it.
surface* detachedBackBuffer()
{
    // The fields are set by position: format, resource type, usage, pool, multisample type and
    // quality, then width and height.
    D3DSURFACE_DESC desc{D3DFMT_X8R8G8B8,
                         D3DRTYPE_SURFACE,
                         D3DUSAGE_RENDERTARGET,
                         D3DPOOL_DEFAULT,
                         D3DMULTISAMPLE_NONE,
                         0,
                         64,
                         48};
    // The new surface carries one reference, which passes to the caller. The tests end with a
    // Release that must return 0, so they also notice a state that kept a reference of its own.
    return new surface(nullptr, surface::kind::backBuffer, desc);
}

// An unknown value gives 0, but 0 is also the number behind GL_ZERO, GL_NONE and GL_POINTS. For
// blend factors, culling and primitives a result of 0 therefore does not tell an unknown value
// from a valid one.
TEST(translations, EveryApiValueHasItsGlCounterpartAndOthersNone)
{
    // Several rows probe just outside an enumeration: comparisons run from 1 to 8, so 0 and 9 are
    // both tried; blend operations end at 5, so 6 is tried; culling modes end at 3, so 4 is tried.
    const enumCase cases[] = {
        {glCompareFunc, D3DCMP_NEVER, GL_NEVER},
        {glCompareFunc, D3DCMP_LESS, GL_LESS},
        {glCompareFunc, D3DCMP_EQUAL, GL_EQUAL},
        {glCompareFunc, D3DCMP_LESSEQUAL, GL_LEQUAL},
        {glCompareFunc, D3DCMP_GREATER, GL_GREATER},
        {glCompareFunc, D3DCMP_NOTEQUAL, GL_NOTEQUAL},
        {glCompareFunc, D3DCMP_GREATEREQUAL, GL_GEQUAL},
        {glCompareFunc, D3DCMP_ALWAYS, GL_ALWAYS},
        {glCompareFunc, 0, 0},
        {glCompareFunc, 9, 0},
        {glBlendFactor, D3DBLEND_ZERO, GL_ZERO},
        {glBlendFactor, D3DBLEND_ONE, GL_ONE},
        {glBlendFactor, D3DBLEND_SRCCOLOR, GL_SRC_COLOR},
        {glBlendFactor, D3DBLEND_INVSRCCOLOR, GL_ONE_MINUS_SRC_COLOR},
        {glBlendFactor, D3DBLEND_SRCALPHA, GL_SRC_ALPHA},
        {glBlendFactor, D3DBLEND_INVSRCALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {glBlendFactor, D3DBLEND_DESTALPHA, GL_DST_ALPHA},
        {glBlendFactor, D3DBLEND_INVDESTALPHA, GL_ONE_MINUS_DST_ALPHA},
        {glBlendFactor, D3DBLEND_DESTCOLOR, GL_DST_COLOR},
        {glBlendFactor, D3DBLEND_INVDESTCOLOR, GL_ONE_MINUS_DST_COLOR},
        {glBlendFactor, 0, 0},
        {glBlendEquation, D3DBLENDOP_ADD, GL_FUNC_ADD},
        {glBlendEquation, D3DBLENDOP_SUBTRACT, GL_FUNC_SUBTRACT},
        {glBlendEquation, D3DBLENDOP_REVSUBTRACT, GL_FUNC_REVERSE_SUBTRACT},
        {glBlendEquation, D3DBLENDOP_MIN, GL_MIN},
        {glBlendEquation, D3DBLENDOP_MAX, GL_MAX},
        {glBlendEquation, 6, 0},
        // Top row stored first: screen-CCW faces are GL's back faces.
        {glCullFace, D3DCULL_NONE, GL_NONE},
        {glCullFace, D3DCULL_CW, GL_FRONT},
        {glCullFace, D3DCULL_CCW, GL_BACK},
        {glCullFace, 4, 0},
        {glAddressMode, D3DTADDRESS_WRAP, GL_REPEAT},
        {glAddressMode, D3DTADDRESS_MIRROR, GL_MIRRORED_REPEAT},
        {glAddressMode, D3DTADDRESS_CLAMP, GL_CLAMP_TO_EDGE},
        {glAddressMode, D3DTADDRESS_BORDER, GL_CLAMP_TO_BORDER},
        {glAddressMode, 0, 0},
        {glMagFilter, D3DTEXF_POINT, GL_NEAREST},
        {glMagFilter, D3DTEXF_LINEAR, GL_LINEAR},
        {glMagFilter, 7, 0},
        {glPrimitive, D3DPT_POINTLIST, GL_POINTS},
        {glPrimitive, D3DPT_LINELIST, GL_LINES},
        {glPrimitive, D3DPT_LINESTRIP, GL_LINE_STRIP},
        {glPrimitive, D3DPT_TRIANGLELIST, GL_TRIANGLES},
        {glPrimitive, D3DPT_TRIANGLESTRIP, GL_TRIANGLE_STRIP},
        {glPrimitive, D3DPT_TRIANGLEFAN, GL_TRIANGLE_FAN},
        {glPrimitive, 0, 0},
    };
    // A wrong row does not stop the loop, so one run reports them all. The message gives only the
    // value, and the same value occurs under several functions, so the expected GL value is needed
    // to find the row.
    for (const enumCase& c : cases)
        EXPECT_EQ(c.translate(c.value), c.expected) << "value " << c.value;
}

// GL keeps the filter within a level and the filter between levels in one enumerant, where the API
// has two states. A mip filter of D3DTEXF_NONE must give a plain filter, since the mipmap ones
// would read further levels.
TEST(translations, MinifyingCombinesTheMipFilter)
{
    // The last two rows make one of the two values unknown in turn: either alone is enough to give
    // 0.
    const struct {
        DWORD min, mip;
        GLenum expected;
    } cases[] = {
        {D3DTEXF_POINT, D3DTEXF_NONE, GL_NEAREST},
        {D3DTEXF_LINEAR, D3DTEXF_NONE, GL_LINEAR},
        {D3DTEXF_POINT, D3DTEXF_POINT, GL_NEAREST_MIPMAP_NEAREST},
        {D3DTEXF_LINEAR, D3DTEXF_POINT, GL_LINEAR_MIPMAP_NEAREST},
        {D3DTEXF_POINT, D3DTEXF_LINEAR, GL_NEAREST_MIPMAP_LINEAR},
        {D3DTEXF_LINEAR, D3DTEXF_LINEAR, GL_LINEAR_MIPMAP_LINEAR},
        {9, D3DTEXF_NONE, 0},
        {D3DTEXF_LINEAR, 9, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(glMinFilter(c.min, c.mip), c.expected) << c.min << "/" << c.mip;
}

// Lists use 1, 2 or 3 vertices for each primitive. Strips and fans share vertices, so they need
// only 1 (lines) or 2 (triangles) beyond the primitive count.
TEST(translations, PrimitiveCountsBecomeVertexCounts)
{
    EXPECT_EQ(vertexCount(D3DPT_POINTLIST, 5), 5u);
    EXPECT_EQ(vertexCount(D3DPT_LINELIST, 5), 10u);
    EXPECT_EQ(vertexCount(D3DPT_LINESTRIP, 5), 6u);
    // Five separate triangles take 5 * 3 = 15 vertices, while the strip below draws five with 5 +
    // 2 = 7.
    EXPECT_EQ(vertexCount(D3DPT_TRIANGLELIST, 5), 15u);
    EXPECT_EQ(vertexCount(D3DPT_TRIANGLESTRIP, 5), 7u);
    // Two triangles in a fan make a quad from 4 vertices.
    EXPECT_EQ(vertexCount(D3DPT_TRIANGLEFAN, 2), 4u);
    // An unknown primitive type counts no vertices, whatever the primitive count.
    EXPECT_EQ(vertexCount(0, 2), 0u);
}

// [SECTION] Vertex layouts

// Where Present puts the picture: the destination rectangle (client coordinates, rows from the top)
// clipped to the client area, as GL pixels of the drawable (rows from the bottom, scaled on a
// high-density display); the whole client area without one.
TEST(presentRect, DestinationClippedToTheClientAreaAsDrawablePixels)
{
    // When given is false the test passes a null pointer, and dest stays zeroed and serves only
    // the trace message.
    struct row {
        bool given;
        RECT dest;
        int windowW, windowH, drawableW, drawableH;
        qev_d3d9::windowRect expected;
    };
    // Worked through for the third row: a rectangle whose bottom is at 700 in a client area 1000
    // high starts 1000 - 700 = 300 rows above GL's origin. In the dense row the bottom at 20 of
    // 100 leaves 80 rows, which become y = 160 once doubled, and the 10 x 10 square becomes 20 x
    // 20. Clipping comes before the flip: the fifth row's bottom of 700 is cut to 480, so its y is
    // 0.
    const row rows[] = {
        {false, {}, 1000, 500, 1000, 500, {0, 0, 1000, 500}}, // stretched, as the API does
        {true, {240, 0, 1680, 1080}, 1920, 1080, 1920, 1080, {240, 0, 1440, 1080}},
        {true, {0, 100, 800, 700}, 800, 1000, 800, 1000, {0, 300, 800, 600}}, // rows flipped
        {true, {-50, -10, 300, 200}, 640, 480, 640, 480, {0, 280, 300, 200}}, // clipped
        {true, {600, 400, 900, 700}, 640, 480, 640, 480, {600, 0, 40, 80}},
        {true, {10, 10, 20, 20}, 100, 100, 200, 200, {20, 160, 20, 20}}, // twice as dense
        {true, {700, 0, 800, 480}, 640, 480, 640, 480, {}},              // wholly outside
        {true, {20, 20, 10, 30}, 640, 480, 640, 480, {}},                // empty
        {true, {0, 0, 640, 480}, 0, 0, 0, 0, {}},                        // no client area
    };
    for (const row& r : rows) {
        // A null destination is a different request from an empty rectangle: the first fills the
        // client area, the second presents nothing.
        const qev_d3d9::windowRect got = qev_d3d9::presentRect(
            r.given ? &r.dest : nullptr, r.windowW, r.windowH, r.drawableW, r.drawableH);
        // The four comparisons below share this trace, so a failure of any of them shows which
        // rectangle and window it came from.
        SCOPED_TRACE(::testing::Message()
                     << r.dest.left << "," << r.dest.top << "-" << r.dest.right << ","
                     << r.dest.bottom << " in " << r.windowW << "x" << r.windowH);
        EXPECT_EQ(got.x, r.expected.x);
        EXPECT_EQ(got.y, r.expected.y);
        EXPECT_EQ(got.width, r.expected.width);
        EXPECT_EQ(got.height, r.expected.height);
    }
}

// One layout object is filled again and again, so each successful call has to overwrite what the
// one before it left, such as the pretransformed flag and the position size.
TEST(vertexLayouts, FlexibleFormatsOfTheProgram)
{
    vertexLayout l;
    // Offsets add up in the fixed order of the format: four floats of position end at 16, the
    // four-byte colour at 20, and two floats of coordinates at 28, which is the vertex size.
    ASSERT_TRUE(layoutFromFvf(0x144, l)); // XYZRHW | DIFFUSE | TEX1
    EXPECT_TRUE(l.pretransformed);
    EXPECT_EQ(l.position.size, 4);
    EXPECT_EQ(l.diffuse.offset, 16);
    // GL accepts GL_BGRA in place of a component count. A D3DCOLOR lies in memory as blue, green,
    // red, alpha, and this makes GL hand it to the shader as RGBA without rewriting the vertices.
    EXPECT_EQ(l.diffuse.size, GL_BGRA);
    EXPECT_EQ(l.texcoord[0].offset, 20);
    EXPECT_FALSE(l.texcoord[1].present);
    EXPECT_EQ(l.size, 28);

    // The second set follows the first and adds two more floats: 28 + 8 = 36.
    ASSERT_TRUE(layoutFromFvf(0x244, l)); // two texture sets
    EXPECT_EQ(l.texcoord[1].offset, 28);
    EXPECT_EQ(l.size, 36);

    // Without the fourth position component everything after it moves down by 4 bytes: colour at
    // 12, coordinates at 16, end at 24.
    ASSERT_TRUE(layoutFromFvf(0x142, l)); // XYZ | DIFFUSE | TEX1
    EXPECT_FALSE(l.pretransformed);
    EXPECT_EQ(l.position.size, 3);
    EXPECT_EQ(l.diffuse.offset, 12);
    EXPECT_EQ(l.size, 24);

    // A coordinate set has two floats unless the size bits of the format say otherwise. With
    // three, the vertex is 12 + 12 + 12 = 36 bytes.
    ASSERT_TRUE(
        layoutFromFvf(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0), l));
    EXPECT_EQ(l.normal.offset, 12);
    EXPECT_EQ(l.texcoord[0].size, 3);
    EXPECT_EQ(l.size, 36);

    EXPECT_FALSE(layoutFromFvf(D3DFVF_DIFFUSE, l)); // no position
}

// A declaration states each offset itself, so the layout takes them from the elements and does not
// add them up as it does for a flexible format.
TEST(vertexLayouts, DeclarationsOfPositionNormalColourAndCoordinates)
{
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {0, 28, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        {0, 40, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
        D3DDECL_END()};
    vertexLayout l;
    ASSERT_TRUE(layoutFromElements(elements, l));
    EXPECT_FALSE(l.pretransformed);
    EXPECT_EQ(l.normal.offset, 12);
    EXPECT_EQ(l.diffuse.offset, 24);
    // The colour's bytes must reach the shader as 0 to 1, not as 0 to 255.
    EXPECT_TRUE(l.diffuse.normalized);
    EXPECT_EQ(l.texcoord[1].offset, 40);
    EXPECT_EQ(l.texcoord[1].size, 3);

    // The element is a valid position in all but its stream number: vertex data is accepted from
    // stream 0 and this one names stream 1.
    const D3DVERTEXELEMENT9 otherStream[] = {
        {1, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    EXPECT_FALSE(layoutFromElements(otherStream, l));
    const D3DVERTEXELEMENT9 noPosition[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0}, D3DDECL_END()};
    EXPECT_FALSE(layoutFromElements(noPosition, l));
}

// [SECTION] Formats

TEST(formatTable, UsagesMatchWhatTheStandInCreates)
{
    faultseam::reset();
    // The answer depends on format, usage and resource type together, so the same format appears
    // below with both outcomes.
    EXPECT_TRUE(formatUsable(D3DFMT_A8R8G8B8, 0, D3DRTYPE_TEXTURE));
    EXPECT_TRUE(formatUsable(D3DFMT_A8R8G8B8, D3DUSAGE_DYNAMIC, D3DRTYPE_TEXTURE));
    EXPECT_TRUE(formatUsable(D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE));
    // This format is refused as a render target, which says nothing of its use as a plain texture.
    EXPECT_FALSE(formatUsable(D3DFMT_A4R4G4B4, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE));
    EXPECT_TRUE(formatUsable(D3DFMT_G16R16, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE));
    EXPECT_TRUE(formatUsable(D3DFMT_D24S8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE));
    // A depth format needs the depth-stencil usage, and the next line shows the reverse: a colour
    // format is refused with it.
    EXPECT_FALSE(formatUsable(D3DFMT_D24S8, 0, D3DRTYPE_TEXTURE));
    EXPECT_FALSE(formatUsable(D3DFMT_A8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE));
    EXPECT_FALSE(formatUsable(D3DFMT_R5G6B5, 0, D3DRTYPE_TEXTURE));
    // The swizzles give the API's reading of channels a format does not store.
    EXPECT_EQ(findFormat(D3DFMT_X8R8G8B8)->swizzle[3], GL_ONE);
    // G16R16 stores no blue. GL would read a missing blue as 0 where the API reads 1, so the
    // swizzle has to supply the one.
    EXPECT_EQ(findFormat(D3DFMT_G16R16)->swizzle[2], GL_ONE);
    // A stored channel passes through unchanged. Only the X8 variant of this layout replaces alpha
    // by one.
    EXPECT_EQ(findFormat(D3DFMT_A8R8G8B8)->swizzle[3], GL_ALPHA);
}

// [SECTION] Generated programs

// A case of the key function: the state a draw is made in, and the key the rules give for it.
struct keyCase {
    // Printed when the row fails; it is the only thing that identifies the row.
    const char* rule;
    DWORD fvf;
    D3DPRIMITIVETYPE primitive;
    // Both members are plain function pointers, so the lambdas in the table cannot capture
    // anything and work only through their argument.
    void (*setUp)(apiState&);
    void (*expect)(ffKey&); // from a zeroed key
};

constexpr DWORD rhwFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
// It carries no texture coordinates; cases that need a set add D3DFVF_TEX1 to it.
constexpr DWORD litFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;

// Stage 0 as a new device has it, sampling `texture` from set 0.
ffStageKey firstStageDefault(std::uint8_t texture)
{
    // The order is the colour operation and its two arguments, the alpha operation and its two
    // arguments, the texture type, the coordinate source, and three further fields left at 0. The
    // second alpha argument is 0 although a new device has D3DTA_CURRENT there: D3DTOP_SELECTARG1
    // ignores it, and the key must not differ by what is ignored.
    return {D3DTOP_MODULATE,
            D3DTA_TEXTURE,
            D3DTA_CURRENT,
            D3DTOP_SELECTARG1,
            D3DTA_TEXTURE,
            0,
            texture,
            coordSet0,
            0,
            0,
            0};
}

void stage0(apiState& s, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    s.setTextureStageState(0, type, value);
}

// Each row compares the whole key, so a field that the rule does not mention but the key function
// sets fails the row too.
TEST(fixedFunctionKey, IsMadeFromTheStateTheLayoutAndThePrimitiveByTheRules)
{
    const keyCase cases[] = {
        {"a colour operation reading a missing texture ends the stages", rhwFvf, D3DPT_TRIANGLELIST,
         [](apiState&) {}, [](ffKey& k) { k.pretransformed = k.hasDiffuse = 1; }},
        {"a bound texture is sampled with the vertex's set", rhwFvf, D3DPT_TRIANGLELIST,
         [](apiState& s) { s.textureTypes[0] = texture2D; },
         [](ffKey& k) {
             // The coordinate size enters the key only because a stage reads the set. The row
             // above has the same vertex format but no stage, and its size stays 0.
             k.pretransformed = k.hasDiffuse = 1;
             k.texcoordSizes[0] = 2;
             k.stageCount = 1;
             k.stages[0] = firstStageDefault(texture2D);
         }},
        {"an alpha operation reading a missing texture reads the diffuse colour", rhwFvf,
         D3DPT_TRIANGLELIST,
         [](apiState& s) {
             // The colour operation must avoid the texture, because a colour operation that reads
             // a missing one would end the stages before alpha is looked at.
             stage0(s, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
             stage0(s, D3DTSS_COLORARG1, D3DTA_TFACTOR);
             stage0(s, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
         },
         [](ffKey& k) {
             k.pretransformed = k.hasDiffuse = 1;
             k.stageCount = 1;
             // D3DTA_TEXTURE stays in the alpha argument although no texture is there. The final 1
             // marks that the reading is to be replaced; the keys of stages with a bound texture
             // have 0 in that place.
             k.stages[0] = {D3DTOP_SELECTARG1,
                            D3DTA_TFACTOR,
                            0,
                            D3DTOP_MODULATE,
                            D3DTA_TEXTURE,
                            D3DTA_CURRENT,
                            textureNone,
                            0,
                            0,
                            0,
                            1};
         }},
        {"blending by the texture's alpha reads the texture", rhwFvf, D3DPT_TRIANGLELIST,
         [](apiState& s) {
             stage0(s, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
             stage0(s, D3DTSS_COLORARG1, D3DTA_TFACTOR);
             // Neither alpha argument names the texture here: one is the factor, the other is the
             // current colour. The operation itself takes its blend weight from the texture, so
             // looking at the arguments alone would miss it.
             stage0(s, D3DTSS_ALPHAOP, D3DTOP_BLENDTEXTUREALPHA);
             stage0(s, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
         },
         [](ffKey& k) {
             k.pretransformed = k.hasDiffuse = 1;
             k.stageCount = 1;
             k.stages[0] = {D3DTOP_SELECTARG1,
                            D3DTA_TFACTOR,
                            0,
                            D3DTOP_BLENDTEXTUREALPHA,
                            D3DTA_TFACTOR,
                            D3DTA_CURRENT,
                            textureNone,
                            0,
                            0,
                            0,
                            1};
         }},
        {"ignored arguments are zeroed, stages after a disabled one dropped", rhwFvf,
         D3DPT_TRIANGLELIST,
         [](apiState& s) {
             // The first colour argument still has its default, the missing texture. The stage
             // survives because D3DTOP_SELECTARG2 does not read that argument.
             stage0(s, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
             stage0(s, D3DTSS_COLORARG2, D3DTA_TFACTOR);
             stage0(s, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
             // Stage 1 is disabled on a new device, so the chain ends there and this operation at
             // stage 2 never counts.
             s.setTextureStageState(2, D3DTSS_COLOROP, D3DTOP_ADD);
         },
         [](ffKey& k) {
             k.pretransformed = k.hasDiffuse = 1;
             k.stageCount = 1;
             // The disabled alpha operation is stored as 0, not as D3DTOP_DISABLE, which is 1. Its
             // default arguments are zeroed with it.
             k.stages[0] = {D3DTOP_SELECTARG2, 0, D3DTA_TFACTOR, 0, 0, 0, 0, 0, 0, 0, 0};
         }},
        {"pre-transformed vertices skip generation and texture matrices, not the divide",
         D3DFVF_XYZRHW | D3DFVF_TEX2, D3DPT_TRIANGLELIST,
         [](apiState& s) {
             s.textureTypes[0] = texture2D;
             // The value holds a generation mode in its high bits and a set number in its low
             // bits. For pre-transformed vertices the mode is dropped and the number, 1, still
             // selects the set.
             stage0(s, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL | 1);
             stage0(s, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2 | D3DTTFF_PROJECTED);
         },
         [](ffKey& k) {
             k.pretransformed = 1;
             // The vertices carry two sets, but only set 1 is read, so the size of set 0 stays 0.
             k.texcoordSizes[1] = 2;
             k.stageCount = 1;
             k.stages[0] = firstStageDefault(texture2D);
             k.stages[0].coordSource = 1;
             // The transform flags ask for two components, and the second is the divisor. The
             // transformed field stays 0, since no matrix is applied.
             k.stages[0].divideBy = 2;
         }},
        {"a projected matrix divides by the last component it gives", litFvf | D3DFVF_TEX1,
         D3DPT_TRIANGLELIST,
         [](apiState& s) {
             // Lighting is on in a new device and would add its own fields to the key, so cases
             // about something else turn it off.
             s.setRenderState(D3DRS_LIGHTING, FALSE);
             s.textureTypes[0] = texture2D;
             stage0(s, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
         },
         [](ffKey& k) {
             k.hasNormal = k.hasDiffuse = 1;
             k.texcoordSizes[0] = 2;
             k.stageCount = 1;
             k.stages[0] = firstStageDefault(texture2D);
             k.stages[0].transformed = 1;
             // The divisor follows the count of the flags, 3, and not the two components the
             // vertices supply.
             k.stages[0].divideBy = 3;
         }},
        {"a projected single component, or projected sprites, divide by nothing", rhwFvf,
         D3DPT_POINTLIST,
         [](apiState& s) {
             s.setRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
             s.textureTypes[0] = texture2D;
             // No count goes with the flag, so there is no component to divide by and divideBy
             // stays 0.
             stage0(s, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_PROJECTED);
         },
         [](ffKey& k) {
             k.pretransformed = k.hasDiffuse = k.points = k.pointSprite = 1;
             k.texcoordSizes[0] = 2;
             k.stageCount = 1;
             k.stages[0] = firstStageDefault(texture2D);
         }},
        {"matrices of any count make one program", litFvf | D3DFVF_TEX1, D3DPT_TRIANGLELIST,
         [](apiState& s) {
             s.setRenderState(D3DRS_LIGHTING, FALSE);
             s.textureTypes[0] = texture2D;
             stage0(s, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT1);
         },
         [](ffKey& k) {
             k.hasNormal = k.hasDiffuse = 1;
             k.texcoordSizes[0] = 2;
             k.stageCount = 1;
             k.stages[0] = firstStageDefault(texture2D);
             // The count of 1 leaves no trace: the transformed field is 1 here just as it is for a
             // count of 3 above. Changing the count alone therefore does not cost another program.
             k.stages[0].transformed = 1;
         }},
        {"a set beyond the last reads set 0", rhwFvf, D3DPT_TRIANGLELIST,
         [](apiState& s) {
             s.textureTypes[0] = texture2D;
             // The key comes out the same as for a bound texture with default coordinates, so both
             // share one program.
             stage0(s, D3DTSS_TEXCOORDINDEX, caps::TextureCoordinateSets + 1);
         },
         [](ffKey& k) {
             k.pretransformed = k.hasDiffuse = 1;
             k.texcoordSizes[0] = 2;
             k.stageCount = 1;
             k.stages[0] = firstStageDefault(texture2D);
         }},
        {"camera-space normals through a texture matrix into a volume, normalised",
         D3DFVF_XYZ | D3DFVF_NORMAL, D3DPT_TRIANGLELIST,
         [](apiState& s) {
             s.setRenderState(D3DRS_LIGHTING, FALSE);
             s.setRenderState(D3DRS_NORMALIZENORMALS, TRUE);
             s.textureTypes[0] = texture3D;
             stage0(s, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
             stage0(s, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
         },
         [](ffKey& k) {
             k.hasNormal = k.normalize = 1;
             // No coordinate size is set, because the coordinates come from the normal and no set
             // of the vertices is read. The normalize field is kept although lighting is off,
             // since the generated coordinates use the normal.
             k.stageCount = 1;
             k.stages[0] = firstStageDefault(texture3D);
             k.stages[0].coordSource = coordCameraNormal;
             k.stages[0].transformed = 1;
         }},
        {"lighting counts the lights on; colours follow their sources", litFvf, D3DPT_TRIANGLELIST,
         [](apiState& s) {
             s.setRenderState(D3DRS_SPECULARENABLE, TRUE);
             // Lights 0 and 3 give a count of 2. Which lights are on is not part of the key, so
             // lights 1 and 2 would give the same program; switching off light 5, which was never
             // on, changes nothing.
             s.lightEnable(0, true);
             s.lightEnable(3, true);
             s.lightEnable(5, false);
         },
         [](ffKey& k) {
             k.hasNormal = k.hasDiffuse = 1;
             // The local viewer is on in a new device, but the next case, also lit, has no such
             // field in its key. It enters only together with specular, the part of lighting that
             // depends on where the viewer is.
             k.lighting = k.specularEnable = k.localViewer = 1;
             k.lightCount = 2;
             k.diffuseSource = fromDiffuse;   // COLOR1, which the vertices carry
             k.specularSource = fromMaterial; // COLOR2, which they do not
         }},
        {"without vertex colours every colour is the material's", litFvf, D3DPT_TRIANGLELIST,
         [](apiState& s) {
             s.setRenderState(D3DRS_COLORVERTEX, FALSE);
             // The vertices do carry COLOR1, and this source alone would select it. Turning off
             // D3DRS_COLORVERTEX overrides it, so no source field is set.
             s.setRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);
             s.setRenderState(D3DRS_NORMALIZENORMALS, TRUE);
         },
         [](ffKey& k) {
             k.hasNormal = k.hasDiffuse = 1;
             // Lighting with no light on is still lighting: the flag is set and the light count
             // stays 0.
             k.lighting = k.normalize = 1;
         }},
        {"transformed points take their size from the vertex, sprites and scaling",
         D3DFVF_XYZ | D3DFVF_PSIZE, D3DPT_POINTLIST,
         [](apiState& s) {
             s.setRenderState(D3DRS_LIGHTING, FALSE);
             s.setRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
             s.setRenderState(D3DRS_POINTSCALEENABLE, TRUE);
         },
         [](ffKey& k) { k.points = k.hasPsize = k.pointSprite = k.pointScale = 1; }},
        {"pre-transformed points are not scaled", rhwFvf, D3DPT_POINTLIST,
         [](apiState& s) { s.setRenderState(D3DRS_POINTSCALEENABLE, TRUE); },
         [](ffKey& k) { k.pretransformed = k.hasDiffuse = k.points = 1; }},
        {"point states mean nothing to triangles", D3DFVF_XYZ | D3DFVF_PSIZE, D3DPT_TRIANGLELIST,
         [](apiState& s) {
             s.setRenderState(D3DRS_LIGHTING, FALSE);
             // The expected key is all zero. Even the point size that the vertices carry is left
             // out, so triangles drawn from point vertices share a program with those that have
             // none.
             s.setRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
         },
         [](ffKey&) {}},
    };
    // One surface serves all the rows. Each row makes a new state on it, so that nothing set for
    // one rule reaches the next.
    surface* backBuffer = detachedBackBuffer();
    for (const keyCase& c : cases) {
        apiState state;
        state.reset(backBuffer, nullptr);
        c.setUp(state);
        vertexLayout layout;
        // A failed layout ends the test here, because the key would otherwise be made from a
        // layout that was not filled.
        ASSERT_TRUE(layoutFromFvf(c.fvf, layout)) << c.rule;
        ffKey expected;
        c.expect(expected);
        const ffKey key = fixedFunctionKey(state, layout, c.primitive);
        EXPECT_TRUE(key == expected) << c.rule;
    }
    // The states of the loop are gone by now, so the reference from the creation must be the last
    // one.
    EXPECT_EQ(backBuffer->Release(), 0u);
}

// The members the program cache checks against GL's layout, from the one list of the block.
TEST(uniformBlock, MembersCarryTheStructsOffsetsAndArrayStrides)
{
    const std::vector<uniformMember> members = uniformMembers();
    // The pointer leads into the vector above, so it holds only while that vector is neither
    // changed nor destroyed.
    const auto find = [&](const std::string& name) -> const uniformMember* {
        for (const uniformMember& m : members)
            if (m.name == name)
                return &m;
        return nullptr;
    };
    // The stride is 0 for anything that is not an array of plain values. A matrix takes 64 bytes,
    // which is why projection follows worldView at 64 and textureMatrix has a stride of 64. Light
    // fields have no stride, since each record is listed under its own index: the second one's
    // spotCos lies one whole ffLight further on.
    const struct {
        std::string name;
        std::size_t offset, stride;
    } cases[] = {
        {"worldView", 0, 0},
        {"projection", 64, 0},
        {"textureMatrix[0]", offsetof(ffUniforms, textureMatrix), 64},
        {"materialPower", offsetof(ffUniforms, materialPower), 0},
        {"lights[0].diffuse", offsetof(ffUniforms, lights), 0},
        {"lights[1].spotCos",
         offsetof(ffUniforms, lights) + sizeof(ffLight) + offsetof(ffLight, spotCos), 0},
    };
    for (const auto& c : cases) {
        // The pointer is read on the next lines, so a missing member has to end the test instead
        // of merely being reported.
        const uniformMember* m = find(c.name);
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_EQ(m->offset, c.offset) << c.name;
        EXPECT_EQ(m->stride, c.stride) << c.name;
    }
    EXPECT_EQ(find("lights[0]"), nullptr) << "a record array has only its fields";
    // Every value of the block and of two light records: none left out, none twice.
    std::set<std::string> names;
    for (const uniformMember& m : members)
        EXPECT_TRUE(names.insert(m.name).second) << m.name;
    // This is 15 members of the block itself and 11 for each light record, 37 in all. A field
    // added to the light record would make it 15 + 2 * 12 = 39.
    EXPECT_EQ(members.size(), 15u + 2u * 11u);
}

// [SECTION] The state table

// Every state the table knows: what a change marks, and which values are named as not drawn.
TEST(stateTable, GivesEachStateItsDirtyGroupAndWhatIsNotDrawn)
{
    surface* backBuffer = detachedBackBuffer();
    // Runs one case on a new state and joins what it names into a single string, so that one
    // comparison checks names, values, order and the absence of extras. Render states have a
    // negative stage and get no prefix; stage states are written as the stage, a colon and the
    // name. Each entry ends with a space, and so must the expected text.
    const auto undrawn = [&](void (*setUp)(apiState&), int stages, bool pretransformed) {
        apiState state;
        state.reset(backBuffer, nullptr);
        setUp(state);
        std::vector<undrawnState> found;
        state.undrawnStates(stages, pretransformed, found);
        std::string names;
        for (const undrawnState& u : found)
            names += (u.stage >= 0 ? std::to_string(u.stage) + ":" : "") + u.name + "=" +
                     std::to_string(u.value) + " ";
        return names;
    };
    // All eight stages are asked about here, so no default of any stage may be named either.
    EXPECT_EQ(undrawn([](apiState&) {}, 8, false), "") << "a new device draws what it has";
    const struct {
        const char* rule;
        void (*setUp)(apiState&);
        int stages;
        bool pretransformed;
        std::string expected;
    } cases[] = {
        {"alpha test, fog, stencil, fill mode, colour mask and line smoothing",
         [](apiState& s) {
             // The order of these calls is not the order expected below. The names come out by
             // rising state number, with the fill mode first.
             s.setRenderState(D3DRS_ALPHATESTENABLE, TRUE);
             s.setRenderState(D3DRS_FOGENABLE, TRUE);
             s.setRenderState(D3DRS_STENCILENABLE, TRUE);
             s.setRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
             s.setRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED);
             s.setRenderState(D3DRS_ANTIALIASEDLINEENABLE, TRUE);
         },
         1, false,
         "D3DRS_FILLMODE=2 D3DRS_ALPHATESTENABLE=1 D3DRS_FOGENABLE=1 D3DRS_STENCILENABLE=1 "
         "D3DRS_COLORWRITEENABLE=1 D3DRS_ANTIALIASEDLINEENABLE=1 "},
        {"drawn states at other values are not named",
         [](apiState& s) {
             // None of these is a default value. A state is named for having no effect on the
             // picture, not for having been changed.
             s.setRenderState(D3DRS_ZENABLE, FALSE);
             s.setRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
             s.setRenderState(D3DRS_TEXTUREFACTOR, 0);
             stage0(s, D3DTSS_COLOROP, D3DTOP_BLENDCURRENTALPHA);
             // A modifier such as the complement is combined with the argument in one value, so
             // the check has to accept the combination and not just the bare argument.
             stage0(s, D3DTSS_COLORARG1, D3DTA_TFACTOR | D3DTA_COMPLEMENT);
         },
         1, false, ""},
        {"operations without a formula, temporary registers, sphere maps",
         [](apiState& s) {
             // Operation 26, register 5 and 262144 (0x40000, the sphere map mode) appear as plain
             // numbers in the expected text, again by rising state number: the coordinate index
             // comes before the result argument, although it is set after it.
             stage0(s, D3DTSS_COLOROP, D3DTOP_LERP);
             stage0(s, D3DTSS_ALPHAARG2, D3DTA_TEMP);
             stage0(s, D3DTSS_RESULTARG, D3DTA_TEMP);
             stage0(s, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_SPHEREMAP);
         },
         1, false,
         "0:D3DTSS_COLOROP=26 0:D3DTSS_ALPHAARG2=5 0:D3DTSS_TEXCOORDINDEX=262144 "
         "0:D3DTSS_RESULTARG=5 "},
        {"pre-transformed vertices skip generation, and stages not drawn are not met",
         [](apiState& s) {
             stage0(s, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_SPHEREMAP);
             // Only one stage is asked about, so an operation at stage 1 that would be named if it
             // were drawn is passed over.
             s.setTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3);
         },
         1, true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(undrawn(c.setUp, c.stages, c.pretransformed), c.expected) << c.rule;

    // The groups a change marks; a second set of the same value marks nothing.
    apiState state;
    // The checks below run on this one state in sequence, and each first change has to differ from
    // the default or from the value set before it, or it would mark nothing.
    state.reset(backBuffer, nullptr);
    EXPECT_EQ(state.setRenderState(D3DRS_ZFUNC, D3DCMP_LESS), unsigned(dirtyDepth));
    EXPECT_EQ(state.setRenderState(D3DRS_ZFUNC, D3DCMP_LESS), 0u);
    EXPECT_EQ(state.setRenderState(D3DRS_BLENDOP, D3DBLENDOP_REVSUBTRACT), unsigned(dirtyBlend));
    // Lighting decides which code is generated, so it marks the program. A number that the same
    // program merely reads, such as the point size below, marks only the uniforms.
    EXPECT_EQ(state.setRenderState(D3DRS_LIGHTING, FALSE), unsigned(dirtyProgram));
    EXPECT_EQ(state.setRenderState(D3DRS_POINTSIZE, 0x40000000), unsigned(dirtyUniforms));
    EXPECT_EQ(state.setRenderState(D3DRS_FOGENABLE, TRUE), unsigned(dirtyUndrawn));
    // This is a change from the default, yet it marks no group. A result of 0 therefore does not
    // prove that the value was already set.
    EXPECT_EQ(state.setRenderState(D3DRS_CLIPPING, FALSE), 0u);
    EXPECT_EQ(state.setTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD), unsigned(dirtyProgram));
    // Values a new device has, from the same rows.
    EXPECT_EQ(defaultRenderState(D3DRS_STENCILMASK), 0xFFFFFFFFu);
    // Float states are kept as the bits of the float; this is 1.0.
    EXPECT_EQ(defaultRenderState(D3DRS_FOGEND), 0x3F800000u);
    EXPECT_EQ(state.renderStates[D3DRS_STENCILFUNC], DWORD(D3DCMP_ALWAYS));
    // The state is still alive here, unlike those in the lambda, so it has to let go of the
    // surface before the count is checked.
    state.releaseObjects();
    EXPECT_EQ(backBuffer->Release(), 0u);
}

TEST(fixedFunctionKey, KeysCompareByContentAndHashAlike)
{
    ffKey a, b;
    EXPECT_TRUE(a == b);
    EXPECT_EQ(ffKeyHash()(a), ffKeyHash()(b));
    // The stage count is 0 in both keys, and still a difference in stage 3 counts. Whoever makes a
    // key must leave unused stages zeroed, or equal states would get separate programs.
    b.stages[3].colorOp = D3DTOP_ADD;
    EXPECT_FALSE(a == b);
}

TEST(fixedFunctionKey, SourcesCarryTheRulesOfTheKey)
{
    // This key is written by hand to bring several rules into one pair of sources. The key
    // function would not make it, since it drops generated coordinates for pre-transformed
    // vertices.
    ffKey k;
    k.pretransformed = 1;
    k.stageCount = 2;
    k.texcoordSizes[0] = 2;
    k.stages[0] = {D3DTOP_MODULATE,
                   D3DTA_TEXTURE,
                   D3DTA_DIFFUSE,
                   D3DTOP_SELECTARG1,
                   D3DTA_TEXTURE,
                   0,
                   texture2D,
                   coordSet0,
                   0,
                   0,
                   0};
    // The alpha operation is 0, so this stage changes only the colour. Its coordinates come from
    // the camera-space normal through the stage's own matrix.
    k.stages[1] = {D3DTOP_BLENDFACTORALPHA,
                   D3DTA_TEXTURE,
                   D3DTA_CURRENT,
                   0,
                   0,
                   0,
                   texture3D,
                   coordCameraNormal,
                   3,
                   0,
                   0};
    // The sources are only text and are never compiled here, which is why no GL context is needed.
    // The checks look for exact fragments, so even a change of spacing in the generator fails
    // them.
    const std::string vs = vertexShaderSource(k, pixelScale{}), fs = fragmentShaderSource(k);
    EXPECT_NE(vs.find("pixelShift"), std::string::npos);
    EXPECT_NE(vs.find("vec4(inTex0.xy, 1.0, 0.0)"), std::string::npos); // (u, v, 1, 0)
    EXPECT_NE(vs.find("textureMatrix[1] * vec4(normalView, 1.0)"), std::string::npos);
    EXPECT_NE(fs.find("sampler3D sampler1"), std::string::npos);
    // The API weights the first argument by the factor's alpha and the second by the rest. The mix
    // function gives its weight to its second operand, so the order is reversed: with an alpha of
    // 0.25 the result is a quarter texture and three quarters current colour.
    EXPECT_NE(fs.find("mix(current.rgb, tex1.rgb, textureFactor.a)"), std::string::npos);
    EXPECT_NE(fs.find("float a = current.a"), std::string::npos); // alpha kept at stage 1
    EXPECT_EQ(vs.find("lights[i].diffuse"), std::string::npos);   // no lighting in the key
}

} // namespace
} // namespace qev_d3d9
