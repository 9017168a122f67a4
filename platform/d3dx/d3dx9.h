// The image loader of the Direct3D helper library: PNG and JPEG files as textures.
//
// D3DXCreateTextureFromFileA decodes the file (imagecodecs.h) and makes a managed texture of the
// image's own size with a full mip chain (each level the 2 × 2 box average of the one above):
// D3DFMT_A8R8G8B8 when the file carries alpha (an alpha channel or a transparent colour),
// D3DFMT_X8R8G8B8 otherwise. Row 0 is the top of the image; an orientation
// tag in a JPEG is not applied.
//
// A missing, unreadable or undecodable file, a directory, a format other than PNG or JPEG, a
// CMYK or YCCK JPEG, or an image larger than 8192 on a side (read from the file's header, before
// decoding) returns D3DXERR_INVALIDDATA and no texture; a failing device call returns its own
// result. Nothing is written to the trace.
//
// The files the program lists ahead (imagehint.h) are read and decoded on a worker thread while it
// does other work (imageprefetch.h); each load gives the same either way.
#pragma once

// Over whichever Direct3D 9 the build has: the stand-in, or the real one on Windows.
#include <d3d9.h>

constexpr HRESULT D3DXERR_INVALIDDATA = static_cast<HRESULT>(0x88760B59u);

// The largest side the loader accepts.
constexpr int d3dxMaxImageSide = 8192;

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, const char* path,
                                   IDirect3DTexture9** texture);
