// The Direct3D 9 subset the program calls, drawn with OpenGL 3.3 core through SDL2 and libepoxy.
//
// Usage: Direct3DCreate9(D3D_SDK_VERSION), then CreateDevice(0, D3DDEVTYPE_HAL, window, flags,
// &pp, &device) with `window` an SDL_Window* made with SDL_WINDOW_OPENGL. Everything else is
// called as on the real platform: names, numeric values, structure layouts and parameter order
// are the API's own.
//
// Conventions kept by the stand-in, each converted in one place:
// - Row 0 of every surface and texture is the top of the picture; screen y grows downward. GL
//   stores the rows top first too (resources.h); the vertex shader mirrors clip-space y
//   (fixedfunction.cpp).
// - Pre-transformed (XYZRHW) vertices have pixel centres on integer coordinates (pixelscale.h).
// - Clip-space depth runs from 0 to 1 (the vertex shader again); culling modes name the winding as
//   seen on the screen (glCullFace, translate.cpp).
// - Failures come back as HRESULTs; nothing throws and nothing is written to the program's trace.
//
// Render scale: a tool may call qev_platform::setRenderScale(K) (platform/core/renderscale.h)
// before the device is created; that device then draws every pixel as K × K in GL, while the
// sizes, viewports and caps the program sees stay its own. The mapping lives in pixelscale.h.
//
// Not here: shaders (only null may be set), cube textures, swap chains beyond the implicit one,
// lost devices, fog, stencil testing (stencil is cleared only), clip planes, vertex blending.
//
// Index: [SECTION] Results and constants, [SECTION] Enumerations, [SECTION] Structures,
//        [SECTION] Interfaces, [SECTION] Entry point.
#pragma once

#include "platform/core/wintypes.h"

#include <atomic>
#include <cstdint>

struct RGNDATA;

// [SECTION] Results and constants

using D3DCOLOR = DWORD;

constexpr HRESULT D3D_OK = S_OK;
// Bit 31 marks a failure, so these values are negative in a signed HRESULT, and the unsigned
// literals need the cast. Facility 0x876 follows and the low 16 bits hold the code: 0x8876086C is
// code 0x086C, which is 2156.
constexpr HRESULT D3DERR_NOTFOUND = static_cast<HRESULT>(0x88760866u);
constexpr HRESULT D3DERR_DEVICELOST = static_cast<HRESULT>(0x88760868u);
constexpr HRESULT D3DERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876086Au);
constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876017Cu);
constexpr HRESULT D3DERR_WASSTILLDRAWING = static_cast<HRESULT>(0x8876021Cu);
constexpr HRESULT D3DERR_DRIVERINTERNALERROR = static_cast<HRESULT>(0x88760827u);

constexpr UINT D3D_SDK_VERSION = 32;
constexpr UINT D3DADAPTER_DEFAULT = 0;

constexpr DWORD D3DCREATE_FPU_PRESERVE = 0x00000002;
constexpr DWORD D3DCREATE_MULTITHREADED = 0x00000004;
constexpr DWORD D3DCREATE_PUREDEVICE = 0x00000010;
// The API wants one of the three VERTEXPROCESSING bits in the behaviour flags of CreateDevice;
// they exclude each other, while FPU_PRESERVE and MULTITHREADED can be added to whichever is
// chosen.
constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x00000020;
constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x00000040;
constexpr DWORD D3DCREATE_MIXED_VERTEXPROCESSING = 0x00000080;

// These are bits, not counts: THREE is 4 and FOUR is 8, so a capability word can or several
// together. DEFAULT is 0 and cannot be tested for with an and.
constexpr UINT D3DPRESENT_INTERVAL_DEFAULT = 0x00000000;
constexpr UINT D3DPRESENT_INTERVAL_ONE = 0x00000001;
constexpr UINT D3DPRESENT_INTERVAL_TWO = 0x00000002;
constexpr UINT D3DPRESENT_INTERVAL_THREE = 0x00000004;
constexpr UINT D3DPRESENT_INTERVAL_FOUR = 0x00000008;
constexpr UINT D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000;

constexpr DWORD D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x00010000;

constexpr DWORD D3DUSAGE_RENDERTARGET = 0x00000001;
constexpr DWORD D3DUSAGE_DEPTHSTENCIL = 0x00000002;
constexpr DWORD D3DUSAGE_WRITEONLY = 0x00000008;
constexpr DWORD D3DUSAGE_POINTS = 0x00000040;
constexpr DWORD D3DUSAGE_DYNAMIC = 0x00000200;

constexpr DWORD D3DLOCK_READONLY = 0x00000010;
constexpr DWORD D3DLOCK_NOSYSLOCK = 0x00000800;
// NOOVERWRITE is a promise by the caller to leave alone the data that earlier draws may still
// read. DISCARD instead gives up the old contents, so nothing read from the locked memory may be
// relied on.
constexpr DWORD D3DLOCK_NOOVERWRITE = 0x00001000;
constexpr DWORD D3DLOCK_DISCARD = 0x00002000;

constexpr DWORD D3DCLEAR_TARGET = 0x00000001;
constexpr DWORD D3DCLEAR_ZBUFFER = 0x00000002;
constexpr DWORD D3DCLEAR_STENCIL = 0x00000004;

// Red is the lowest bit here, whereas blue is the lowest byte of a D3DCOLOR, so the two orders
// must not be mixed up. Writing all four channels is 1 + 2 + 4 + 8 = 0xF.
constexpr DWORD D3DCOLORWRITEENABLE_RED = 0x00000001;
constexpr DWORD D3DCOLORWRITEENABLE_GREEN = 0x00000002;
constexpr DWORD D3DCOLORWRITEENABLE_BLUE = 0x00000004;
constexpr DWORD D3DCOLORWRITEENABLE_ALPHA = 0x00000008;

// Flexible vertex format bits.
constexpr DWORD D3DFVF_XYZ = 0x002;
constexpr DWORD D3DFVF_XYZRHW = 0x004;
// XYZW contains the XYZ bit (0x4002 & 0x002 is not zero), so a position kind has to be found by
// masking with D3DFVF_POSITION_MASK and comparing the whole result, not by testing one bit.
constexpr DWORD D3DFVF_XYZW = 0x4002;
constexpr DWORD D3DFVF_POSITION_MASK = 0x400E;
constexpr DWORD D3DFVF_NORMAL = 0x010;
constexpr DWORD D3DFVF_PSIZE = 0x020;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_SPECULAR = 0x080;
// The number of texture coordinate sets is a 4-bit number, not a set of flags. XYZ | NORMAL | TEX2
// is 0x212; masked with 0xF00 and shifted right by 8 it gives 2. The field could hold 15, but the
// named values end at 8.
constexpr DWORD D3DFVF_TEXCOUNT_MASK = 0xF00;
constexpr DWORD D3DFVF_TEXCOUNT_SHIFT = 8;
constexpr DWORD D3DFVF_TEX0 = 0x000;
constexpr DWORD D3DFVF_TEX1 = 0x100;
constexpr DWORD D3DFVF_TEX2 = 0x200;
constexpr DWORD D3DFVF_TEX3 = 0x300;
constexpr DWORD D3DFVF_TEX4 = 0x400;
constexpr DWORD D3DFVF_TEX5 = 0x500;
constexpr DWORD D3DFVF_TEX6 = 0x600;
constexpr DWORD D3DFVF_TEX7 = 0x700;
constexpr DWORD D3DFVF_TEX8 = 0x800;
// The 2-bit codes do not follow the number of floats: two floats, the usual case, is code 0, so a
// format that names no sizes means two floats for its sets.
constexpr DWORD D3DFVF_TEXTUREFORMAT1 = 3;
constexpr DWORD D3DFVF_TEXTUREFORMAT2 = 0;
constexpr DWORD D3DFVF_TEXTUREFORMAT3 = 1;
constexpr DWORD D3DFVF_TEXTUREFORMAT4 = 2;
// Set n has its size code at bits 16 + 2n and 17 + 2n. Set 0 gives 3 << 16 = 0x30000 and set 1
// gives 3 << 18 = 0xC0000. Set 7 uses the top two bits of the DWORD, so the argument must stay
// within 0 to 7; 8 would shift by the full width.
constexpr DWORD D3DFVF_TEXCOORDSIZE1(int set)
{
    return D3DFVF_TEXTUREFORMAT1 << (set * 2 + 16);
}
// Gives 0 for sets 0 to 7, since the code itself is 0. Or'ing it in changes nothing and merely
// spells out the size; it cannot undo another size already or'ed in for the same set.
constexpr DWORD D3DFVF_TEXCOORDSIZE2(int set)
{
    return D3DFVF_TEXTUREFORMAT2 << (set * 2 + 16);
}
// For set 1 this is 1 << 18 = 0x40000.
constexpr DWORD D3DFVF_TEXCOORDSIZE3(int set)
{
    return D3DFVF_TEXTUREFORMAT3 << (set * 2 + 16);
}
// For set 2 this is 2 << 20 = 0x200000.
constexpr DWORD D3DFVF_TEXCOORDSIZE4(int set)
{
    return D3DFVF_TEXTUREFORMAT4 << (set * 2 + 16);
}

// Texture-stage argument selectors and modifiers.
constexpr DWORD D3DTA_SELECTMASK = 0x0000000F;
// The sources are numbers in the low four bits, not flags: TFACTOR (3) has the same bits as
// CURRENT | TEXTURE. Mask with D3DTA_SELECTMASK first, then compare.
constexpr DWORD D3DTA_DIFFUSE = 0x00000000;
constexpr DWORD D3DTA_CURRENT = 0x00000001;
constexpr DWORD D3DTA_TEXTURE = 0x00000002;
constexpr DWORD D3DTA_TFACTOR = 0x00000003;
constexpr DWORD D3DTA_SPECULAR = 0x00000004;
constexpr DWORD D3DTA_TEMP = 0x00000005;
constexpr DWORD D3DTA_CONSTANT = 0x00000006;
// The modifiers are real flags above the selector and combine with it. TEXTURE | COMPLEMENT |
// ALPHAREPLICATE is 0x32: the texture's alpha is spread to the colour channels and inverted, so an
// alpha of 0.25 reads as 0.75. Masking 0x32 with 0x0F still gives TEXTURE.
constexpr DWORD D3DTA_COMPLEMENT = 0x00000010;
constexpr DWORD D3DTA_ALPHAREPLICATE = 0x00000020;

// Texture-coordinate generation, or'ed into D3DTSS_TEXCOORDINDEX.
constexpr DWORD D3DTSS_TCI_PASSTHRU = 0x00000000;
// The generation mode sits in the upper 16 bits and the coordinate set number in the lower 16, so
// 0x00020001 is camera-space position with index 1. The modes are numbers: 0x30000 contains the
// bits of both 0x10000 and 0x20000, so compare the whole upper half.
constexpr DWORD D3DTSS_TCI_CAMERASPACENORMAL = 0x00010000;
constexpr DWORD D3DTSS_TCI_CAMERASPACEPOSITION = 0x00020000;
constexpr DWORD D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR = 0x00030000;
constexpr DWORD D3DTSS_TCI_SPHEREMAP = 0x00040000;

// Colour helpers.
constexpr D3DCOLOR D3DCOLOR_ARGB(DWORD a, DWORD r, DWORD g, DWORD b)
{
    // The masks keep an oversized channel from spilling into its neighbour, but they wrap instead
    // of clamping: 256 becomes 0. ARGB(0x80, 0xFF, 0x40, 0) gives 0x80FF4000.
    return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}
// Fills the top byte with 0xFF, so the colour counts as opaque wherever its alpha is read:
// XRGB(255, 0, 0) is 0xFFFF0000.
constexpr D3DCOLOR D3DCOLOR_XRGB(DWORD r, DWORD g, DWORD b)
{
    return D3DCOLOR_ARGB(0xFF, r, g, b);
}

// [SECTION] Enumerations

constexpr DWORD d3dFourCC(char a, char b, char c, char d)
{
    // The first character lands in the lowest byte, so on a little-endian machine the code reads
    // in order in memory: 'D', 'X', 'T', '1' gives 0x31545844. The cast to BYTE comes before the
    // widening because a signed char above 0x7F would otherwise set the higher bytes too.
    return DWORD(BYTE(a)) | (DWORD(BYTE(b)) << 8) | (DWORD(BYTE(c)) << 16) | (DWORD(BYTE(d)) << 24);
}

// Small numbers and four-character codes share this enum, so its values cannot index a table: DXT1
// alone is above 0x31000000. The channel names run from the highest bits to the lowest, so
// A8R8G8B8 lies in little-endian memory as blue, green, red, alpha.
enum D3DFORMAT : DWORD {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_R3G3B2 = 27,
    D3DFMT_A8 = 28,
    D3DFMT_A8R3G3B2 = 29,
    D3DFMT_X4R4G4B4 = 30,
    D3DFMT_A2B10G10R10 = 31,
    // Red is in the lowest byte here, so the memory order is red, green, blue, alpha. Taking this
    // for A8R8G8B8 swaps red and blue.
    D3DFMT_A8B8G8R8 = 32,
    D3DFMT_X8B8G8R8 = 33,
    D3DFMT_G16R16 = 34,
    D3DFMT_A2R10G10B10 = 35,
    D3DFMT_A16B16G16R16 = 36,
    D3DFMT_A8P8 = 40,
    D3DFMT_P8 = 41,
    D3DFMT_L8 = 50,
    D3DFMT_A8L8 = 51,
    D3DFMT_A4L4 = 52,
    D3DFMT_V8U8 = 60,
    D3DFMT_L6V5U5 = 61,
    D3DFMT_X8L8V8U8 = 62,
    D3DFMT_Q8W8V8U8 = 63,
    D3DFMT_V16U16 = 64,
    D3DFMT_A2W10V10U10 = 67,
    D3DFMT_UYVY = d3dFourCC('U', 'Y', 'V', 'Y'),
    D3DFMT_R8G8_B8G8 = d3dFourCC('R', 'G', 'B', 'G'),
    D3DFMT_YUY2 = d3dFourCC('Y', 'U', 'Y', '2'),
    D3DFMT_G8R8_G8B8 = d3dFourCC('G', 'R', 'G', 'B'),
    D3DFMT_DXT1 = d3dFourCC('D', 'X', 'T', '1'),
    // DXT2 and DXT4 have the block layouts of DXT3 and DXT5; they differ in that the colour is
    // already multiplied by alpha, which matters for the blend factors and not for decoding.
    D3DFMT_DXT2 = d3dFourCC('D', 'X', 'T', '2'),
    D3DFMT_DXT3 = d3dFourCC('D', 'X', 'T', '3'),
    D3DFMT_DXT4 = d3dFourCC('D', 'X', 'T', '4'),
    D3DFMT_DXT5 = d3dFourCC('D', 'X', 'T', '5'),
    D3DFMT_D16_LOCKABLE = 70,
    D3DFMT_D32 = 71,
    D3DFMT_D15S1 = 73,
    // S counts stencil bits and X counts unused ones, so D24S8 and D24X8 both take 32 bits a
    // pixel, but just the first has a stencil part to clear.
    D3DFMT_D24S8 = 75,
    D3DFMT_D24X8 = 77,
    D3DFMT_D24X4S4 = 79,
    D3DFMT_D16 = 80,
    D3DFMT_L16 = 81,
    D3DFMT_D32F_LOCKABLE = 82,
    D3DFMT_D24FS8 = 83,
    D3DFMT_VERTEXDATA = 100,
    D3DFMT_INDEX16 = 101,
    D3DFMT_INDEX32 = 102,
    D3DFMT_Q16W16V16U16 = 110,
    D3DFMT_MULTI2_ARGB8 = d3dFourCC('M', 'E', 'T', '1'),
    D3DFMT_R16F = 111,
    D3DFMT_G16R16F = 112,
    D3DFMT_A16B16G16R16F = 113,
    D3DFMT_R32F = 114,
    D3DFMT_G32R32F = 115,
    D3DFMT_A32B32G32R32F = 116,
    D3DFMT_CxV8U8 = 117,
    // The underlying type already fixes the enum at the size of a DWORD, so this entry sets no
    // size here; it keeps the API's name. That fixed type also means a DWORD outside the list can
    // be cast to the enum with its value kept. The same goes for the other FORCE_DWORD entries
    // below.
    D3DFMT_FORCE_DWORD = 0x7FFFFFFF
};

enum D3DDEVTYPE : DWORD {
    D3DDEVTYPE_HAL = 1,
    D3DDEVTYPE_REF = 2,
    D3DDEVTYPE_SW = 3,
    D3DDEVTYPE_NULLREF = 4,
    D3DDEVTYPE_FORCE_DWORD = 0x7FFFFFFF
};

enum D3DRESOURCETYPE : DWORD {
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_VOLUME = 2,
    D3DRTYPE_TEXTURE = 3,
    D3DRTYPE_VOLUMETEXTURE = 4,
    D3DRTYPE_CUBETEXTURE = 5,
    D3DRTYPE_VERTEXBUFFER = 6,
    D3DRTYPE_INDEXBUFFER = 7,
    D3DRTYPE_FORCE_DWORD = 0x7FFFFFFF
};

// DEFAULT is 0, so a zero-filled description names the device's own pool, not system memory. The
// pool decides where a resource lives and which calls accept it: GetRenderTargetData, for one,
// writes to a system-memory surface.
enum D3DPOOL : DWORD {
    D3DPOOL_DEFAULT = 0,
    D3DPOOL_MANAGED = 1,
    D3DPOOL_SYSTEMMEM = 2,
    D3DPOOL_SCRATCH = 3,
    D3DPOOL_FORCE_DWORD = 0x7FFFFFFF
};

// From 2 upwards the value is the sample count, but 1 is not one sample: it is the non-maskable
// kind, whose strength is chosen through the separate quality number. One sample a pixel is NONE,
// 0.
enum D3DMULTISAMPLE_TYPE : DWORD {
    D3DMULTISAMPLE_NONE = 0,
    D3DMULTISAMPLE_NONMASKABLE = 1,
    D3DMULTISAMPLE_2_SAMPLES = 2,
    D3DMULTISAMPLE_4_SAMPLES = 4,
    D3DMULTISAMPLE_8_SAMPLES = 8,
    D3DMULTISAMPLE_16_SAMPLES = 16,
    D3DMULTISAMPLE_FORCE_DWORD = 0x7FFFFFFF
};

enum D3DSWAPEFFECT : DWORD {
    D3DSWAPEFFECT_DISCARD = 1,
    D3DSWAPEFFECT_FLIP = 2,
    D3DSWAPEFFECT_COPY = 3,
    D3DSWAPEFFECT_FORCE_DWORD = 0x7FFFFFFF
};

enum D3DBACKBUFFER_TYPE : DWORD {
    D3DBACKBUFFER_TYPE_MONO = 0,
    D3DBACKBUFFER_TYPE_LEFT = 1,
    D3DBACKBUFFER_TYPE_RIGHT = 2,
    D3DBACKBUFFER_TYPE_FORCE_DWORD = 0x7FFFFFFF
};

// The numbering has gaps and its largest real value is 176, so an array indexed directly by state
// needs at least 177 slots. The setter takes a plain DWORD for each state, and the state decides
// whether that is a switch, an enum value, a colour or the bits of a float.
enum D3DRENDERSTATETYPE : DWORD {
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_SHADEMODE = 9,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_LASTPIXEL = 16,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    D3DRS_ALPHAREF = 24,
    D3DRS_ALPHAFUNC = 25,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_FOGENABLE = 28,
    D3DRS_SPECULARENABLE = 29,
    D3DRS_FOGCOLOR = 34,
    D3DRS_FOGTABLEMODE = 35,
    D3DRS_FOGSTART = 36,
    D3DRS_FOGEND = 37,
    D3DRS_FOGDENSITY = 38,
    D3DRS_RANGEFOGENABLE = 48,
    D3DRS_STENCILENABLE = 52,
    D3DRS_STENCILFAIL = 53,
    D3DRS_STENCILZFAIL = 54,
    D3DRS_STENCILPASS = 55,
    D3DRS_STENCILFUNC = 56,
    D3DRS_STENCILREF = 57,
    D3DRS_STENCILMASK = 58,
    D3DRS_STENCILWRITEMASK = 59,
    // A D3DCOLOR shared by the texture stages: whichever stage selects D3DTA_TFACTOR as an
    // argument reads this one value.
    D3DRS_TEXTUREFACTOR = 60,
    D3DRS_CLIPPING = 136,
    D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139,
    D3DRS_FOGVERTEXMODE = 140,
    D3DRS_COLORVERTEX = 141,
    D3DRS_LOCALVIEWER = 142,
    D3DRS_NORMALIZENORMALS = 143,
    D3DRS_DIFFUSEMATERIALSOURCE = 145,
    D3DRS_SPECULARMATERIALSOURCE = 146,
    D3DRS_AMBIENTMATERIALSOURCE = 147,
    D3DRS_EMISSIVEMATERIALSOURCE = 148,
    // Point sizes, their limits and the A, B and C scale factors are floats handed over as their
    // bit pattern: 1.0f goes in as 0x3F800000. Passing the integer 1 would mean a tiny denormal
    // float instead.
    D3DRS_POINTSIZE = 154,
    D3DRS_POINTSIZE_MIN = 155,
    D3DRS_POINTSPRITEENABLE = 156,
    D3DRS_POINTSCALEENABLE = 157,
    D3DRS_POINTSCALE_A = 158,
    D3DRS_POINTSCALE_B = 159,
    D3DRS_POINTSCALE_C = 160,
    D3DRS_MULTISAMPLEANTIALIAS = 161,
    D3DRS_MULTISAMPLEMASK = 162,
    D3DRS_POINTSIZE_MAX = 166,
    D3DRS_COLORWRITEENABLE = 168,
    D3DRS_BLENDOP = 171,
    D3DRS_ANTIALIASEDLINEENABLE = 176,
    D3DRS_FORCE_DWORD = 0x7FFFFFFF
};

enum D3DFILLMODE : DWORD {
    D3DFILL_POINT = 1,
    D3DFILL_WIREFRAME = 2,
    D3DFILL_SOLID = 3,
    D3DFILL_FORCE_DWORD = 0x7FFFFFFF
};

enum D3DFOGMODE : DWORD {
    D3DFOG_NONE = 0,
    D3DFOG_EXP = 1,
    D3DFOG_EXP2 = 2,
    D3DFOG_LINEAR = 3,
    D3DFOG_FORCE_DWORD = 0x7FFFFFFF
};

enum D3DSTENCILOP : DWORD {
    D3DSTENCILOP_KEEP = 1,
    D3DSTENCILOP_ZERO = 2,
    D3DSTENCILOP_REPLACE = 3,
    D3DSTENCILOP_FORCE_DWORD = 0x7FFFFFFF
};

enum D3DSHADEMODE : DWORD {
    D3DSHADE_FLAT = 1,
    D3DSHADE_GOURAUD = 2,
    D3DSHADE_PHONG = 3,
    D3DSHADE_FORCE_DWORD = 0x7FFFFFFF
};

enum D3DZBUFFERTYPE : DWORD {
    D3DZB_FALSE = 0,
    D3DZB_TRUE = 1,
    D3DZB_USEW = 2,
    D3DZB_FORCE_DWORD = 0x7FFFFFFF
};

// The incoming value is on the left: with LESS, a new depth of 0.4 passes against a stored 0.5.
// The order is that of GL's compare constants, which start at GL_NEVER = 0x200, so LESSEQUAL (4)
// corresponds to 0x200 + 3, GL_LEQUAL. Zero is not a valid function.
enum D3DCMPFUNC : DWORD {
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
    D3DCMP_FORCE_DWORD = 0x7FFFFFFF
};

// The name is the winding that is thrown away, not the one that counts as front: with CCW the
// clockwise triangles stay visible.
enum D3DCULL : DWORD {
    D3DCULL_NONE = 1,
    D3DCULL_CW = 2,
    D3DCULL_CCW = 3,
    D3DCULL_FORCE_DWORD = 0x7FFFFFFF
};

// A factor multiplies the source or the destination colour before the blend operation joins them.
// With SRCALPHA for the source, INVSRCALPHA for the destination and a source alpha of 0.25, the
// result is 0.25 of the new colour plus 0.75 of the old.
enum D3DBLEND : DWORD {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
    D3DBLEND_FORCE_DWORD = 0x7FFFFFFF
};

enum D3DBLENDOP : DWORD {
    D3DBLENDOP_ADD = 1,
    // SUBTRACT takes the destination away from the source and REVSUBTRACT the source away from the
    // destination; swapping them turns darkening into something quite different.
    D3DBLENDOP_SUBTRACT = 2,
    D3DBLENDOP_REVSUBTRACT = 3,
    D3DBLENDOP_MIN = 4,
    D3DBLENDOP_MAX = 5,
    D3DBLENDOP_FORCE_DWORD = 0x7FFFFFFF
};

// Chooses where lighting takes a material colour from: the material itself, or the vertex's
// diffuse (COLOR1) or specular (COLOR2) colour.
enum D3DMATERIALCOLORSOURCE : DWORD {
    D3DMCS_MATERIAL = 0,
    D3DMCS_COLOR1 = 1,
    D3DMCS_COLOR2 = 2,
    D3DMCS_FORCE_DWORD = 0x7FFFFFFF
};

enum D3DTEXTURESTAGESTATETYPE : DWORD {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_TEXCOORDINDEX = 11,
    D3DTSS_TEXTURETRANSFORMFLAGS = 24,
    // The third operand, numbered apart from the first two; MULTIPLYADD and LERP are the
    // operations in this list that read it.
    D3DTSS_COLORARG0 = 26,
    D3DTSS_ALPHAARG0 = 27,
    D3DTSS_RESULTARG = 28,
    D3DTSS_FORCE_DWORD = 0x7FFFFFFF
};

enum D3DTEXTUREOP : DWORD {
    // Ends the chain: this stage and those after it add nothing, and the result of the stage
    // before goes on.
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
    D3DTOP_MODULATE2X = 5,
    D3DTOP_MODULATE4X = 6,
    D3DTOP_ADD = 7,
    // Treats the second argument as an offset around one half: a + b - 0.5, so 0.75 and 0.5 give
    // 0.75. ADDSIGNED2X doubles that before clamping.
    D3DTOP_ADDSIGNED = 8,
    D3DTOP_ADDSIGNED2X = 9,
    D3DTOP_SUBTRACT = 10,
    // Computes a + b - a * b, which approaches 1 without passing it: 0.5 and 0.5 give 0.75.
    D3DTOP_ADDSMOOTH = 11,
    // The BLEND operations mix arg1 * alpha + arg2 * (1 - alpha) and differ in whose alpha they
    // use: the vertex's, the texture's, the texture factor's or the previous stage's.
    D3DTOP_BLENDDIFFUSEALPHA = 12,
    D3DTOP_BLENDTEXTUREALPHA = 13,
    D3DTOP_BLENDFACTORALPHA = 14,
    D3DTOP_BLENDCURRENTALPHA = 16,
    D3DTOP_DOTPRODUCT3 = 24,
    // Argument 0 is the addend, arg0 + arg1 * arg2. In LERP it is the weight instead, arg0 * arg1
    // + (1 - arg0) * arg2, so the roles do not carry over between the two.
    D3DTOP_MULTIPLYADD = 25,
    D3DTOP_LERP = 26,
    D3DTOP_FORCE_DWORD = 0x7FFFFFFF
};

enum D3DTEXTURETRANSFORMFLAGS : DWORD {
    D3DTTFF_DISABLE = 0,
    D3DTTFF_COUNT1 = 1,
    D3DTTFF_COUNT2 = 2,
    D3DTTFF_COUNT3 = 3,
    D3DTTFF_COUNT4 = 4,
    // A flag on top of the count: COUNT3 | PROJECTED is 259, where the low byte still says 3. The
    // last counted coordinate, here the third, then divides the ones before it.
    D3DTTFF_PROJECTED = 256,
    D3DTTFF_FORCE_DWORD = 0x7FFFFFFF
};

enum D3DSAMPLERSTATETYPE : DWORD {
    D3DSAMP_ADDRESSU = 1,
    D3DSAMP_ADDRESSV = 2,
    D3DSAMP_ADDRESSW = 3,
    D3DSAMP_BORDERCOLOR = 4,
    D3DSAMP_MAGFILTER = 5,
    D3DSAMP_MINFILTER = 6,
    D3DSAMP_MIPFILTER = 7,
    D3DSAMP_MAXANISOTROPY = 10,
    D3DSAMP_FORCE_DWORD = 0x7FFFFFFF
};

enum D3DTEXTUREADDRESS : DWORD {
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_MIRROR = 2,
    D3DTADDRESS_CLAMP = 3,
    D3DTADDRESS_BORDER = 4,
    D3DTADDRESS_FORCE_DWORD = 0x7FFFFFFF
};

enum D3DTEXTUREFILTERTYPE : DWORD {
    // Meant for the mip filter, where it turns mipmapping off and leaves the top level as the one
    // sampled.
    D3DTEXF_NONE = 0,
    D3DTEXF_POINT = 1,
    D3DTEXF_LINEAR = 2,
    D3DTEXF_ANISOTROPIC = 3,
    D3DTEXF_FORCE_DWORD = 0x7FFFFFFF
};

enum D3DTRANSFORMSTATETYPE : DWORD {
    D3DTS_VIEW = 2,
    D3DTS_PROJECTION = 3,
    D3DTS_TEXTURE0 = 16,
    D3DTS_TEXTURE1 = 17,
    D3DTS_TEXTURE2 = 18,
    D3DTS_TEXTURE3 = 19,
    D3DTS_TEXTURE4 = 20,
    D3DTS_TEXTURE5 = 21,
    D3DTS_TEXTURE6 = 22,
    D3DTS_TEXTURE7 = 23,
    D3DTS_FORCE_DWORD = 0x7FFFFFFF
};
constexpr D3DTRANSFORMSTATETYPE D3DTS_WORLDMATRIX(int index)
{
    // The world matrices start at 256, clear of the view, projection and texture entries; index 3
    // gives 259. The index must not be negative, or it can run into those entries: -254 would give
    // 2, D3DTS_VIEW.
    return static_cast<D3DTRANSFORMSTATETYPE>(index + 256);
}
constexpr D3DTRANSFORMSTATETYPE D3DTS_WORLD = D3DTS_WORLDMATRIX(0);

// Draw calls count primitives, and the type gives the number of vertices. Ten triangles need 30
// vertices as a list but 12 as a strip or fan (n + 2); ten lines need 20 as a list and 11 as a
// strip (n + 1).
enum D3DPRIMITIVETYPE : DWORD {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
    D3DPT_FORCE_DWORD = 0x7FFFFFFF
};

enum D3DLIGHTTYPE : DWORD {
    D3DLIGHT_POINT = 1,
    D3DLIGHT_SPOT = 2,
    D3DLIGHT_DIRECTIONAL = 3,
    D3DLIGHT_FORCE_DWORD = 0x7FFFFFFF
};

// One byte wide, like the Type field of D3DVERTEXELEMENT9 that holds it. D3DCOLOR and UBYTE4N both
// turn four bytes into values from 0 to 1, but D3DCOLOR has blue first in memory, so its red and
// blue change places on reading.
enum D3DDECLTYPE : BYTE {
    D3DDECLTYPE_FLOAT1 = 0,
    D3DDECLTYPE_FLOAT2 = 1,
    D3DDECLTYPE_FLOAT3 = 2,
    D3DDECLTYPE_FLOAT4 = 3,
    D3DDECLTYPE_D3DCOLOR = 4,
    D3DDECLTYPE_UBYTE4 = 5,
    D3DDECLTYPE_SHORT2 = 6,
    D3DDECLTYPE_SHORT4 = 7,
    D3DDECLTYPE_UBYTE4N = 8,
    D3DDECLTYPE_UNUSED = 17
};

enum D3DDECLMETHOD : BYTE { D3DDECLMETHOD_DEFAULT = 0 };

enum D3DDECLUSAGE : BYTE {
    D3DDECLUSAGE_POSITION = 0,
    D3DDECLUSAGE_BLENDWEIGHT = 1,
    D3DDECLUSAGE_BLENDINDICES = 2,
    D3DDECLUSAGE_NORMAL = 3,
    D3DDECLUSAGE_PSIZE = 4,
    D3DDECLUSAGE_TEXCOORD = 5,
    D3DDECLUSAGE_TANGENT = 6,
    D3DDECLUSAGE_BINORMAL = 7,
    D3DDECLUSAGE_TESSFACTOR = 8,
    // A position already in screen space, the declaration counterpart of D3DFVF_XYZRHW; the
    // transforms do not apply to it.
    D3DDECLUSAGE_POSITIONT = 9,
    D3DDECLUSAGE_COLOR = 10,
    D3DDECLUSAGE_FOG = 11,
    D3DDECLUSAGE_DEPTH = 12,
    D3DDECLUSAGE_SAMPLE = 13
};

// [SECTION] Structures

struct D3DVECTOR {
    float x;
    float y;
    float z;
};

struct D3DCOLORVALUE {
    float r;
    float g;
    float b;
    float a;
};

// Both views name the same 16 floats, with the names counting from 1 and the array from 0: _41 is
// m[3][0]. Vectors are rows multiplied from the left, so a translation sits in _41, _42 and _43,
// the last row.
struct D3DMATRIX {
    union {
        struct {
            float _11, _12, _13, _14;
            float _21, _22, _23, _24;
            float _31, _32, _33, _34;
            float _41, _42, _43, _44;
        };
        float m[4][4];
    };
};

// Two corners, not a corner and a size; the second lies outside the area. The corners (8, 8) and
// (72, 40) cover 64 by 32 pixels.
struct D3DRECT {
    LONG x1;
    LONG y1;
    LONG x2;
    LONG y2;
};

// The ends are exclusive, so Back - Front is the number of slices. The fields are unsigned: an end
// below its start makes the difference wrap to a huge number instead of going negative.
struct D3DBOX {
    UINT Left;
    UINT Top;
    UINT Right;
    UINT Bottom;
    UINT Front;
    UINT Back;
};

struct D3DLOCKED_RECT {
    // Bytes from one row to the next, which can be more than the row's own pixels take. With a
    // pitch of 256, row 3 starts 768 bytes after pBits. For the DXT formats a step is one row of 4
    // by 4 blocks, not one pixel row.
    INT Pitch;
    void* pBits;
};

struct D3DLOCKED_BOX {
    INT RowPitch;
    // Bytes from one slice to the next. With a row pitch of 256 and a slice pitch of 4096, row 3
    // of slice 2 starts at 2 * 4096 + 3 * 256 = 8960.
    INT SlicePitch;
    void* pBits;
};

struct D3DSURFACE_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    UINT Width;
    UINT Height;
};

struct D3DVOLUME_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Width;
    UINT Height;
    UINT Depth;
};

struct D3DVIEWPORT9 {
    DWORD X;
    DWORD Y;
    DWORD Width;
    DWORD Height;
    // Depth is mapped to MinZ + z * (MaxZ - MinZ): with a range from 0 to 0.5, a depth of 0.5 is
    // stored as 0.25. A zero-filled viewport therefore flattens the depth to 0.
    float MinZ;
    float MaxZ;
};

struct D3DMATERIAL9 {
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Ambient;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Emissive;
    float Power;
};

struct D3DLIGHT9 {
    D3DLIGHTTYPE Type;
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Ambient;
    D3DVECTOR Position;
    D3DVECTOR Direction;
    float Range;
    float Falloff;
    // Brightness at distance d is divided by A0 + A1 * d + A2 * d * d. With 1, 0 and 0.25, a
    // vertex 2 units away gets 1 / (1 + 1), half the light. The three must not all be 0. A
    // directional light has no distance and does not use them.
    float Attenuation0;
    float Attenuation1;
    float Attenuation2;
    // Both cone angles are full angles in radians: inside Theta the spot is at full strength, and
    // between Theta and Phi it fades to nothing, so Theta must not exceed Phi.
    float Theta;
    float Phi;
};

// Offset is in bytes within one vertex of the stream: after a FLOAT3 position at 0, a FLOAT3
// normal goes at 12 and the texture coordinates at 24. A Stream of 0xFF marks the end of a list,
// so it cannot name a real stream.
struct D3DVERTEXELEMENT9 {
    WORD Stream;
    WORD Offset;
    BYTE Type;
    BYTE Method;
    BYTE Usage;
    BYTE UsageIndex;
};
// The terminator of a vertex declaration's element list.
#define D3DDECL_END()                                                                              \
    {                                                                                              \
        0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0                                                       \
    }

struct D3DDISPLAYMODE {
    UINT Width;
    UINT Height;
    UINT RefreshRate;
    D3DFORMAT Format;
};

struct D3DPRESENT_PARAMETERS {
    UINT BackBufferWidth;
    UINT BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    D3DSWAPEFFECT SwapEffect;
    HWND hDeviceWindow;
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    UINT FullScreen_RefreshRateInHz;
    UINT PresentationInterval;
};

struct D3DVSHADERCAPS2_0 {
    DWORD Caps;
    INT DynamicFlowControlDepth;
    INT NumTemps;
    INT StaticFlowControlDepth;
};

struct D3DPSHADERCAPS2_0 {
    DWORD Caps;
    INT DynamicFlowControlDepth;
    INT NumTemps;
    INT StaticFlowControlDepth;
    INT NumInstructionSlots;
};

// Callers read this by field, so the order and widths must match the API's. It mixes words of flag
// bits with plain limits, and a new field cannot be slipped in without moving those behind it.
struct D3DCAPS9 {
    D3DDEVTYPE DeviceType;
    UINT AdapterOrdinal;
    DWORD Caps;
    DWORD Caps2;
    DWORD Caps3;
    DWORD PresentationIntervals;
    DWORD CursorCaps;
    DWORD DevCaps;
    DWORD PrimitiveMiscCaps;
    DWORD RasterCaps;
    DWORD ZCmpCaps;
    DWORD SrcBlendCaps;
    DWORD DestBlendCaps;
    DWORD AlphaCmpCaps;
    DWORD ShadeCaps;
    DWORD TextureCaps;
    DWORD TextureFilterCaps;
    DWORD CubeTextureFilterCaps;
    DWORD VolumeTextureFilterCaps;
    DWORD TextureAddressCaps;
    DWORD VolumeTextureAddressCaps;
    DWORD LineCaps;
    DWORD MaxTextureWidth;
    DWORD MaxTextureHeight;
    DWORD MaxVolumeExtent;
    DWORD MaxTextureRepeat;
    DWORD MaxTextureAspectRatio;
    DWORD MaxAnisotropy;
    float MaxVertexW;
    float GuardBandLeft;
    float GuardBandTop;
    float GuardBandRight;
    float GuardBandBottom;
    float ExtentsAdjust;
    DWORD StencilCaps;
    DWORD FVFCaps;
    DWORD TextureOpCaps;
    DWORD MaxTextureBlendStages;
    DWORD MaxSimultaneousTextures;
    DWORD VertexProcessingCaps;
    DWORD MaxActiveLights;
    DWORD MaxUserClipPlanes;
    DWORD MaxVertexBlendMatrices;
    DWORD MaxVertexBlendMatrixIndex;
    float MaxPointSize;
    DWORD MaxPrimitiveCount;
    DWORD MaxVertexIndex;
    DWORD MaxStreams;
    DWORD MaxStreamStride;
    DWORD VertexShaderVersion;
    DWORD MaxVertexShaderConst;
    DWORD PixelShaderVersion;
    float PixelShader1xMaxValue;
    DWORD DevCaps2;
    float MaxNpatchTessellationLevel;
    DWORD Reserved5;
    UINT MasterAdapterOrdinal;
    UINT AdapterOrdinalInGroup;
    UINT NumberOfAdaptersInGroup;
    DWORD DeclTypes;
    DWORD NumSimultaneousRTs;
    DWORD StretchRectFilterCaps;
    D3DVSHADERCAPS2_0 VS20Caps;
    D3DPSHADERCAPS2_0 PS20Caps;
    DWORD VertexTextureFilterCaps;
    DWORD MaxVShaderInstructionsExecuted;
    DWORD MaxPShaderInstructionsExecuted;
    DWORD MaxVertexShader30InstructionSlots;
    DWORD MaxPixelShader30InstructionSlots;
};

// [SECTION] Interfaces
//
// Reference counting as the platform's: creation hands out one reference, AddRef adds one,
// Release drops one and destroys the object at zero, returning the count left. The methods are
// plain members; each interface has exactly one implementation inside the stand-in.

namespace qev_d3d9 {
// Deletion has one path: the destructor is protected, so outside code cannot delete an object and
// has to let go of its references. The destructor is virtual because destroy deletes through this
// base and the derived parts must be torn down too.
class refCounted {
public:
    ULONG AddRef();
    ULONG Release();
    // A reference for the stand-in's own lookups (a texture's level surfaces), which hold none:
    // false when the program's references have all gone.
    bool addRefIfAlive();
    // The device's worker's own references (the state its commands bind): they keep the object
    // alive but are not in the counts AddRef and Release return, which stay the program's.
    void hold();
    // Has to match an earlier hold one for one; a hold left over keeps the upper half above zero
    // and the object alive after the program has released it.
    void unhold();
    // Deletes without looking at the counts, so the caller must know that both references and
    // holds are gone. This is how laterDeletes::deleteAll destroys its objects.
    static void destroy(refCounted* object) { delete object; }

protected:
    refCounted() = default;
    virtual ~refCounted();
    refCounted(const refCounted&) = delete;
    refCounted& operator=(const refCounted&) = delete;

private:
    void destroyIfUnused(std::uint64_t left);
    // References in the low half, holds in the high half, in one atomic word: the object goes
    // when both are gone, whichever thread lets go last.
    static constexpr std::uint64_t oneHold = std::uint64_t(1) << 32;
    // Starts as one reference and no hold. Two references and one hold read 0x0000000100000002;
    // after both references go, 0x0000000100000000 is left, which is not zero, so the object lives
    // until the hold is dropped.
    std::atomic<std::uint64_t> counts = 1;
};
} // namespace qev_d3d9

class IDirect3DDevice9;

// Every resource knows what it was made as: the stand-in's code reaches the object behind an
// interface by this type, never by probing casts.
class IDirect3DResource9 : public qev_d3d9::refCounted {
public:
    D3DRESOURCETYPE GetType();

protected:
    explicit IDirect3DResource9(D3DRESOURCETYPE type) : resourceType(type) {}

private:
    // Set by the constructors of the interfaces below and constant afterwards, so the object's
    // kind cannot change under a pointer that was converted by it.
    const D3DRESOURCETYPE resourceType;
};

class IDirect3DSurface9 : public IDirect3DResource9 {
public:
    HRESULT GetDesc(D3DSURFACE_DESC* desc);
    // System-memory surfaces only (CreateOffscreenPlainSurface); other surfaces refuse.
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT UnlockRect();

protected:
    IDirect3DSurface9() : IDirect3DResource9(D3DRTYPE_SURFACE) {}
};

// The common base lets a stage take a flat or a volume texture through the same SetTexture call;
// the resource type tells them apart again.
class IDirect3DBaseTexture9 : public IDirect3DResource9 {
public:
    DWORD GetLevelCount();

protected:
    explicit IDirect3DBaseTexture9(D3DRESOURCETYPE type) : IDirect3DResource9(type) {}
};

class IDirect3DTexture9 : public IDirect3DBaseTexture9 {
public:
    // Level 0 is the largest, and each further level halves both sides but stops at 1: level 5 of
    // a 64 by 16 texture is 2 by 1.
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc);
    // As with the API's other calls that hand out an interface, the surface comes with a reference
    // that the caller has to release.
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface);
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT UnlockRect(UINT level);

protected:
    IDirect3DTexture9() : IDirect3DBaseTexture9(D3DRTYPE_TEXTURE) {}
};

class IDirect3DVolumeTexture9 : public IDirect3DBaseTexture9 {
public:
    HRESULT GetLevelDesc(UINT level, D3DVOLUME_DESC* desc);
    HRESULT LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags);
    HRESULT UnlockBox(UINT level);

protected:
    IDirect3DVolumeTexture9() : IDirect3DBaseTexture9(D3DRTYPE_VOLUMETEXTURE) {}
};

class IDirect3DVertexBuffer9 : public IDirect3DResource9 {
public:
    // Offset and size are in bytes, and in the API a size of 0 with an offset of 0 means the whole
    // buffer.
    HRESULT Lock(UINT offsetToLock, UINT sizeToLock, void** data, DWORD flags);
    HRESULT Unlock();

protected:
    IDirect3DVertexBuffer9() : IDirect3DResource9(D3DRTYPE_VERTEXBUFFER) {}
};

class IDirect3DIndexBuffer9 : public IDirect3DResource9 {
public:
    // Bytes here too, not indices: index 10 of an INDEX16 buffer is at offset 20, and of an
    // INDEX32 buffer at 40.
    HRESULT Lock(UINT offsetToLock, UINT sizeToLock, void** data, DWORD flags);
    HRESULT Unlock();

protected:
    IDirect3DIndexBuffer9() : IDirect3DResource9(D3DRTYPE_INDEXBUFFER) {}
};

class IDirect3DVertexDeclaration9 : public qev_d3d9::refCounted {
protected:
    IDirect3DVertexDeclaration9() = default;
};

enum D3DSTATEBLOCKTYPE : DWORD {
    D3DSBT_ALL = 1,
    D3DSBT_PIXELSTATE = 2,
    D3DSBT_VERTEXSTATE = 3,
    D3DSBT_FORCE_DWORD = 0x7FFFFFFF
};

// A saved copy of the device's state: every render, texture-stage and sampler state, the
// transforms, lights and material, the bound textures, vertex format or declaration, stream 0,
// indices and viewport; not the render target or depth-stencil surface (as the API has it).
class IDirect3DStateBlock9 : public qev_d3d9::refCounted {
public:
    HRESULT Capture(); // the device's state now, into the block
    HRESULT Apply();   // the block's state, onto the device
protected:
    IDirect3DStateBlock9() = default;
};

// Programmable shaders are not supported: only a null shader is ever set.
class IDirect3DVertexShader9 : public qev_d3d9::refCounted {
protected:
    IDirect3DVertexShader9() = default;
};
class IDirect3DPixelShader9 : public qev_d3d9::refCounted {
protected:
    IDirect3DPixelShader9() = default;
};

// Drawing works from stored state: the setters choose targets, textures, transforms and vertex
// sources, and a later draw call uses what is set at that moment. A getter that returns an
// interface gives the caller a reference to release, while a setter does not take over the
// caller's own.
class IDirect3DDevice9 : public qev_d3d9::refCounted {
public:
    HRESULT GetDeviceCaps(D3DCAPS9* caps);
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                    const RGNDATA* dirtyRegion);
    HRESULT GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface9** surface);
    // A copy between colour render targets (the back buffer, a render-target texture's level) of
    // one format, stretched from the source rectangle to the destination one (whole surfaces
    // without them) with point or linear filtering.
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                        const RECT* destRect, D3DTEXTUREFILTERTYPE filter);

    // In the API, 0 levels asks for the full chain down to 1 by 1: a 256 by 64 texture gets 9
    // levels, as the longer side decides.
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* sharedHandle);
    HRESULT CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                                D3DFORMAT format, D3DPOOL pool, IDirect3DVolumeTexture9** texture,
                                HANDLE* sharedHandle);
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** buffer, HANDLE* sharedHandle);
    // The length is in bytes: 300 indices need 600 in INDEX16 and 1200 in INDEX32.
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer, HANDLE* sharedHandle);
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                      D3DMULTISAMPLE_TYPE multiSample, DWORD multisampleQuality,
                                      BOOL discard, IDirect3DSurface9** surface,
                                      HANDLE* sharedHandle);

    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, HANDLE* sharedHandle);
    // Copies a render target into a system-memory surface of its format and size; at a render
    // scale K the destination may also be K times the size, for every pixel drawn.
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destSurface);

    // Set the target before the viewport: the API resets the viewport to the whole new target
    // here, so one set earlier would be lost.
    HRESULT SetRenderTarget(DWORD renderTargetIndex, IDirect3DSurface9* renderTarget);
    HRESULT GetRenderTarget(DWORD renderTargetIndex, IDirect3DSurface9** renderTarget);
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* newZStencil);
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** zStencilSurface);

    HRESULT BeginScene();
    HRESULT EndScene();
    // The flags decide which of color, z and stencil are used; the others are ignored. A count of
    // 0 with null rects clears the whole viewport.
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil);

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix);
    HRESULT SetViewport(const D3DVIEWPORT9* viewport);
    HRESULT GetViewport(D3DVIEWPORT9* viewport);
    HRESULT SetMaterial(const D3DMATERIAL9* material);
    HRESULT GetMaterial(D3DMATERIAL9* material);
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light);
    HRESULT GetLight(DWORD index, D3DLIGHT9* light);
    // Separate from SetLight: describing a light does not switch it on, and switching it off keeps
    // its description for later.
    HRESULT LightEnable(DWORD index, BOOL enable);
    HRESULT GetLightEnable(DWORD index, BOOL* enable);

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value);
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture);
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture);
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value);
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value);
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);

    HRESULT DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex, UINT primitiveCount);
    // The vertex read is baseVertexIndex plus the stored index, while startIndex counts entries in
    // the index buffer. With a base of 100 and a start of 6, the first triangle of a list reads
    // entries 6, 7 and 8, and an entry of 4 there means vertex 104.
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, INT baseVertexIndex,
                                 UINT minVertexIndex, UINT numVertices, UINT startIndex,
                                 UINT primitiveCount);
    // Vertices come straight from the caller's memory, which must hold enough for the primitive
    // count: two listed triangles with a stride of 24 read 6 * 24 = 144 bytes.
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount,
                            const void* vertexData, UINT vertexStride);

    // D3DSBT_ALL only: a block holding the device's state at creation.
    HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** block);
    // No count is passed, so the list must finish with D3DDECL_END; without it a reader has no way
    // to tell where the elements stop.
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** declaration);
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration);
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration);
    // An alternative to SetVertexDeclaration: both describe the vertex layout, and the one set
    // last is in force.
    HRESULT SetFVF(DWORD fvf);
    HRESULT GetFVF(DWORD* fvf);
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader);
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader);
    // Vertex i starts at offsetInBytes + i * stride: with an offset of 96 and a stride of 32,
    // vertex 10 is at byte 416. The stride has to match the layout set through the format or
    // declaration.
    HRESULT SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9* streamData,
                            UINT offsetInBytes, UINT stride);
    HRESULT SetIndices(IDirect3DIndexBuffer9* indexData);

protected:
    IDirect3DDevice9() = default;
};

class IDirect3D9 : public qev_d3d9::refCounted {
public:
    // Asks whether a format works for a given usage and resource type, so one format can be
    // accepted as a texture and refused as a render target; ask again for each combination.
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                              DWORD usage, D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat);
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps);
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* presentationParameters,
                         IDirect3DDevice9** returnedDeviceInterface);

protected:
    IDirect3D9() = default;
};

// [SECTION] Entry point

// The Direct3D object, or null when sdkVersion is not D3D_SDK_VERSION.
IDirect3D9* Direct3DCreate9(UINT sdkVersion);
