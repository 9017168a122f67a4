// The objects a device makes: surfaces, 2D and volume textures, vertex and index buffers and
// vertex declarations, each the one implementation of its API interface.
//
// Lockable resources keep a system-memory copy (what Lock hands out) and send the locked part to
// GL on Unlock. A 2D texture's level keeps its copy only while locked, unless it is dynamic (locked
// again and again) or may take a finer raster (pixelscale.h): a later Lock reads the level back
// from GL, so the images a program loads once are held by GL alone. Rows are stored top row
// first both in the copy and in GL (row 0 = GL row 0), so an image drawn into a target and
// sampled later keeps its orientation with no flip anywhere.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/formats.h"
#include "platform/d3d9/globject.h"
#include "platform/d3d9/glstate.h"
#include "platform/d3d9/ref.h"
#include "platform/d3d9/vertexlayout.h"

#include "platform/d3d9/glapi.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace qev_d3d9 {

class device;
struct memoryUse;

// Holds GL names made in a device's context. When the device goes first, it deletes the names
// and cuts the link; every later call on the object fails with D3DERR_INVALIDCALL.
class deviceChild {
public:
    explicit deviceChild(device* owner);
    virtual ~deviceChild();
    deviceChild(const deviceChild&) = delete;
    deviceChild& operator=(const deviceChild&) = delete;

    // Deletes the GL names (the owner's context is current).
    virtual void releaseGl() = 0;
    // Adds the bytes this object holds, in system memory and in GL storage (inspect.h).
    virtual void account(memoryUse& use) const = 0;
    // From the destructors: deletes the GL names, if still linked, with the owner's context
    // current.
    void dropGl();
    void orphan();

    device* owner;
};

class texture2d;

// What a stage has bound, as the fixed-function key needs it.
enum textureType : std::uint8_t { textureNone = 0, texture2D = 1, texture3D = 2 };

// What the stand-in needs of any texture, found by the resource type it was made as (the stand-in
// makes 2D and volume textures; a render target is a 2D texture's level): its type for the key,
// its GL target and name, its levels and its device. All zero for null.
struct textureFacts {
    textureType type = textureNone;
    GLenum target = 0;
    GLuint name = 0;
    UINT levels = 0;
    device* owner = nullptr;
};
textureFacts describeTexture(IDirect3DBaseTexture9* texture);

class surface final : public IDirect3DSurface9, public deviceChild {
public:
    enum class kind { textureLevel, backBuffer, depthStencil, systemMemory };

    surface(device* owner, kind k, const D3DSURFACE_DESC& desc);
    ~surface() override;
    void releaseGl() override;
    void account(memoryUse& use) const override;
    HRESULT allocate(); // storage of a back buffer, depth-stencil or system-memory surface
    // The GL storage of a depth-stencil surface, or of a render-target level's texture, made at
    // its first use if not yet made.
    HRESULT ensureStorage();
    HRESULT lock(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT unlock();

    kind what;
    D3DSURFACE_DESC desc;
    const formatInfo* info;
    GLuint texture = 0;          // colour storage: `storage` or the container's
    glTexture storage;           // the back buffer's colour storage
    glRenderbuffer renderbuffer; // depth-stencil storage
    bool hasStorage = false;     // the renderbuffer has its storage
    int level = 0;
    ref<texture2d> container;       // a texture level's texture, kept while this surface lives
    std::vector<std::uint8_t> bits; // a system-memory surface's pixels, rows top first
    bool locked = false;
};

class texture2d final : public IDirect3DTexture9, public deviceChild {
public:
    texture2d(device* owner, const D3DSURFACE_DESC& first, UINT levels);
    ~texture2d() override;
    void releaseGl() override;
    void account(memoryUse& use) const override;

    // The GL name; the storage too, except for a render target, whose storage waits for its
    // first use (ensureStorage): a target made and never drawn into or sampled costs nothing.
    HRESULT allocate();
    HRESULT ensureStorage();
    UINT levelWidth(UINT level) const;
    UINT levelHeight(UINT level) const;
    D3DSURFACE_DESC levelDesc(UINT level) const;
    bool lockable() const;
    HRESULT lock(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT unlock(UINT level);
    void upload(UINT level, const RECT& written); // sends the written part of the level's copy
    bool uploadFiner(const RECT& written);
    // Whether a level's copy is kept after Unlock (see resources.cpp).
    bool keepsCopy() const;

    D3DSURFACE_DESC level0;
    UINT levels;
    int storageScale = 1; // GL holds level 0 this many times larger than its size
    const formatInfo* info;
    glTexture name;
    bool hasStorage = false;                       // GL has its storage
    std::vector<std::vector<std::uint8_t>> shadow; // per level, while locked (or kept, keepsCopy)
    std::vector<bool> filled;                      // per level: something was sent to GL
    std::vector<RECT> lockedRects;                 // per level; right == 0 when not locked
    std::vector<bool> readOnly;                    // per level: its lock sends nothing back
    std::vector<surface*> surfaces;                // level surfaces handed out, not referenced
};

class volumeTexture final : public IDirect3DVolumeTexture9, public deviceChild {
public:
    volumeTexture(device* owner, const D3DVOLUME_DESC& first, UINT levels);
    ~volumeTexture() override;
    void releaseGl() override;
    void account(memoryUse& use) const override;

    HRESULT allocate();
    UINT levelExtent(UINT level, UINT extent) const;
    D3DVOLUME_DESC levelDesc(UINT level) const;
    HRESULT lock(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags);
    HRESULT unlock(UINT level);

    D3DVOLUME_DESC level0;
    UINT levels;
    const formatInfo* info;
    glTexture name;
    std::vector<std::vector<std::uint8_t>> shadow;
    std::vector<D3DBOX> lockedBoxes; // Right == 0 when not locked
    std::vector<bool> readOnly;      // per level: its lock sends nothing back
};

// The storage shared by vertex and index buffers. Where GL maps buffers, a vertex buffer keeps
// no copy of its own: Lock hands out the GL storage itself, mapped until the last Unlock. An index
// buffer keeps its copy, which the draws' range checks read; without mapping (the web), every
// buffer keeps one and Unlock sends what the locks covered.
class bufferStore {
public:
    HRESULT create(UINT length, DWORD usage, D3DPOOL pool, bool keepCopy);
    HRESULT lock(glState& gl, UINT offset, UINT size, void** data, DWORD flags);
    // What the last Unlock sends to GL: the copy's bytes [begin, end), or the end of a mapping.
    struct upload {
        UINT begin = 0, end = 0;
        bool discard = false; // the rest of the contents may go
        bool unmap = false;
    };
    // Unlock in two parts: the lock's end, on the program's thread, then the GL part with the
    // bytes from `begin` (the copy's, or a copy of them).
    HRESULT endLock(upload& out);
    HRESULT send(glState& gl, const upload& u, const std::uint8_t* bytes);
    void release(device* owner);
    // Gives the GL buffer its storage, with the copy's contents if there is one, if it has none
    // yet: a buffer sized for the worst case and never filled costs the driver nothing.
    void ensureStorage(glState& gl);
    bool locked() const { return lockCount > 0; }
    void account(memoryUse& use) const;

    glBuffer name;
    DWORD usage = 0;
    D3DPOOL pool = D3DPOOL_DEFAULT;
    // The copy Lock hands out when the buffer keeps one, zeros until written. It comes from
    // calloc, so the pages of a buffer sized for the worst case stay unmapped until written.
    struct freeBytes {
        void operator()(std::uint8_t* p) const noexcept { std::free(p); }
    };
    std::unique_ptr<std::uint8_t[], freeBytes> shadow;
    // While the last Unlock's command sends the copy (`sending`), the command owns it; it leaves
    // it in `returned` for the next lock, or frees it if that lock took a copy of it meanwhile.
    std::mutex handback; // guards `sending` and `returned` between the program and the worker
    std::uint8_t* sending = nullptr;
    std::unique_ptr<std::uint8_t[], freeBytes> returned;
    bool checked = false;           // an index buffer: the draws' range checks read the copy
    std::uint8_t* mapped = nullptr; // the GL storage while a copyless buffer is locked
    UINT length = 0;
    bool hasStorage = false; // the GL buffer has its storage
    int lockCount = 0;       // nested locks send their union on the last Unlock
    UINT lockBegin = 0, lockEnd = 0;
    DWORD lockFlags = 0;

private:
    HRESULT mapWhole(glState& gl, UINT offset, UINT size, DWORD flags);
    GLenum usageHint() const;
};

class vertexBuffer final : public IDirect3DVertexBuffer9, public deviceChild {
public:
    explicit vertexBuffer(device* owner);
    ~vertexBuffer() override;
    void releaseGl() override;
    void account(memoryUse& use) const override;

    DWORD fvf = 0;
    bufferStore store;
};

class indexBuffer final : public IDirect3DIndexBuffer9, public deviceChild {
public:
    explicit indexBuffer(device* owner);
    ~indexBuffer() override;
    void releaseGl() override;
    void account(memoryUse& use) const override;

    D3DFORMAT format = D3DFMT_INDEX16;
    bufferStore store;
};

// Holds no GL name, but belongs to its device as the buffers do.
class vertexDeclaration final : public IDirect3DVertexDeclaration9, public deviceChild {
public:
    explicit vertexDeclaration(device* owner) : deviceChild(owner) {}
    void releaseGl() override {}
    void account(memoryUse&) const override {}

    std::vector<D3DVERTEXELEMENT9> elements;
    vertexLayout layout;
};

} // namespace qev_d3d9
