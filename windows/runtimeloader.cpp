// The image loader of the D3DX runtime (d3dx9_43.dll), linked into a second build of the capture
// tool in place of our own, so that a test can hold the frames of one against the other. Defined
// here, these two take the place of the loader's archive members at link time. Not shipped.
#include <d3dx9.h>
#include <platformextras.h>
#include <windows.h>

namespace {

using loadFunction = HRESULT(WINAPI*)(IDirect3DDevice9*, const char*, IDirect3DTexture9**);

loadFunction runtimeLoader()
{
    HMODULE library = LoadLibraryA("d3dx9_43.dll");
    return library ? reinterpret_cast<loadFunction>(reinterpret_cast<void*>(
                         GetProcAddress(library, "D3DXCreateTextureFromFileA")))
                   : nullptr;
}

} // namespace

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, const char* path,
                                   IDirect3DTexture9** texture)
{
    static const loadFunction load = runtimeLoader();
    if (!load) {
        *texture = nullptr;
        return D3DERR_NOTAVAILABLE;
    }
    return load(device, path, texture);
}

// The runtime reads each file when it is asked to.
void prefetchImageFiles(std::span<const char* const>) {}
