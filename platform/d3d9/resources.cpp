// Surfaces, textures and buffers: GL storage, locks and uploads.
//
// Index: [SECTION] deviceChild, [SECTION] surface, [SECTION] texture2d,
//        [SECTION] volumeTexture, [SECTION] buffers.
#include "platform/d3d9/resources.h"

#include "platform/core/faults.h"

#include "platform/d3d9/device.h"
#include "platform/d3d9/inspect.h"

#include <algorithm>
#include <cstring>

namespace qev_d3d9 {

// [SECTION] deviceChild

deviceChild::deviceChild(device* o) : owner(o)
{
    if (owner)
        owner->adopt(this);
}

deviceChild::~deviceChild()
{
    if (owner)
        owner->disown(this);
}

void deviceChild::dropGl()
{
    if (!owner)
        return;
    owner->activate();
    owner->run([this] { releaseGl(); });
}

void deviceChild::orphan()
{
    releaseGl();
    owner = nullptr;
}

namespace {

// Result of the allocations since the last check: GL reports running out of memory this way.
HRESULT allocationResult()
{
    GLenum error = QEV_GL(glGetError());
    GLenum last = error;
    while (last != GL_NO_ERROR)
        last = QEV_GL(glGetError());
    if (error == GL_OUT_OF_MEMORY)
        return D3DERR_OUTOFVIDEOMEMORY;
    return error == GL_NO_ERROR ? D3D_OK : D3DERR_INVALIDCALL;
}

// Drops the errors earlier calls left, so that the allocation that follows is judged alone: a
// storage made at a first use comes amid a frame's calls.
void clearErrors()
{
    while (QEV_GL(glGetError()) != GL_NO_ERROR) {
    }
}

void applySwizzle(GLenum target, const formatInfo* info)
{
    static const GLint identity[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    if (!glapi::textureSwizzle || std::equal(info->swizzle, info->swizzle + 4, identity))
        return;
    QEV_GL(glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, info->swizzle));
}

// `bytes` bytes of a format's texels as GL takes them (see glapi.h).
const void* uploadable(const formatInfo* info, const void* texels, size_t bytes)
{
    return glapi::uploadable(texels, bytes, info->bytesPerPixel, info->swizzle[3] == GL_ONE);
}

} // namespace

textureFacts describeTexture(IDirect3DBaseTexture9* texture)
{
    if (!texture)
        return {};
    switch (texture->GetType()) {
    case D3DRTYPE_TEXTURE: {
        auto* t = static_cast<texture2d*>(texture);
        return {texture2D, GL_TEXTURE_2D, t->name.get(), t->levels, t->owner};
    }
    case D3DRTYPE_VOLUMETEXTURE: {
        auto* v = static_cast<volumeTexture*>(texture);
        return {texture3D, GL_TEXTURE_3D, v->name.get(), v->levels, v->owner};
    }
    default: return {}; // no other texture type is made
    }
}

// [SECTION] surface

surface::surface(device* o, kind k, const D3DSURFACE_DESC& d)
    : deviceChild(o), what(k), desc(d), info(findFormat(d.Format))
{
}

surface::~surface()
{
    dropGl();
    // The texture may already hand out a new surface for the level, if this one waited to be
    // destroyed (laterDeletes).
    if (container && container->surfaces[size_t(level)] == this)
        container->surfaces[size_t(level)] = nullptr;
}

void surface::releaseGl()
{
    owner->glCache().release(storage);
    owner->glCache().release(renderbuffer);
    texture = 0;
}

HRESULT surface::allocate()
{
    if (what == kind::depthStencil) {
        renderbuffer = glRenderbuffer::make();
        return D3D_OK; // the storage waits for the first draw or clear (ensureStorage)
    } else if (what == kind::systemMemory) {
        try {
            bits.assign(size_t(desc.Width) * desc.Height * size_t(info->bytesPerPixel), 0);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return D3D_OK;
    } else if (what == kind::backBuffer) {
        storage = glTexture::make();
        texture = storage.get();
        owner->glCache().bindTextureForUpload(GL_TEXTURE_2D, texture);
        QEV_GL(glTexImage2D(GL_TEXTURE_2D, 0, GLint(info->internalFormat),
                            owner->scale().gl(desc.Width), owner->scale().gl(desc.Height), 0,
                            info->uploadFormat, info->uploadType, nullptr));
        QEV_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0));
    }
    return allocationResult();
}

void surface::account(memoryUse& use) const
{
    use.surfaceCopies += bits.size();
    if (what == kind::backBuffer || (what == kind::depthStencil && hasStorage)) {
        const pixelScale scale = owner ? owner->scale() : pixelScale{};
        use.glTargets += std::size_t(scale.gl(desc.Width)) * std::size_t(scale.gl(desc.Height)) *
                         std::size_t(info->bytesPerPixel);
    }
}

HRESULT surface::ensureStorage()
{
    if (container)
        return container->ensureStorage();
    if (what != kind::depthStencil || hasStorage)
        return D3D_OK;
    if (const HRESULT refused = QEV_FAULT_RESULT(TargetStorage); FAILED(refused))
        return refused;
    clearErrors();
    owner->glCache().bindRenderbuffer(renderbuffer.get());
    QEV_GL(glRenderbufferStorage(GL_RENDERBUFFER, info->internalFormat,
                                 owner->scale().gl(desc.Width), owner->scale().gl(desc.Height)));
    const HRESULT result = allocationResult();
    hasStorage = result == D3D_OK; // a failure is tried again at the next use
    return result;
}

HRESULT surface::lock(D3DLOCKED_RECT* out, const RECT* rect, DWORD flags)
{
    (void)flags; // nothing goes back to GL, so a read-only lock is like any other
    const LONG w = LONG(desc.Width), h = LONG(desc.Height);
    const RECT r = rect ? *rect : RECT{0, 0, w, h};
    if (!out || what != kind::systemMemory || locked || r.left < 0 || r.top < 0 || r.right > w ||
        r.bottom > h || r.left >= r.right || r.top >= r.bottom)
        return D3DERR_INVALIDCALL;
    const size_t pitch = size_t(w) * size_t(info->bytesPerPixel);
    out->Pitch = INT(pitch);
    out->pBits = bits.data() + size_t(r.top) * pitch + size_t(r.left) * size_t(info->bytesPerPixel);
    locked = true;
    return D3D_OK;
}

HRESULT surface::unlock()
{
    if (!locked)
        return D3DERR_INVALIDCALL;
    locked = false;
    return D3D_OK;
}

// [SECTION] texture2d

texture2d::texture2d(device* o, const D3DSURFACE_DESC& first, UINT count)
    : deviceChild(o), level0(first), levels(count), info(findFormat(first.Format)), shadow(count),
      filled(count, false), lockedRects(count, RECT{0, 0, 0, 0}), readOnly(count, false),
      surfaces(count, nullptr)
{
}

texture2d::~texture2d()
{
    dropGl();
}

void texture2d::releaseGl()
{
    owner->glCache().release(name);
}

void texture2d::account(memoryUse& use) const
{
    const pixelScale scale = owner ? owner->scaleFor(level0.Usage) : pixelScale{};
    std::size_t gl = 0;
    for (UINT l = 0; l < levels; ++l) {
        use.textureCopies += shadow[l].size();
        const std::size_t k = std::size_t(l == 0 ? scale.k * storageScale : scale.k);
        if (hasStorage)
            gl += levelWidth(l) * k * levelHeight(l) * k * std::size_t(info->bytesPerPixel);
    }
    ((level0.Usage & D3DUSAGE_RENDERTARGET) ? use.glTargets : use.glTextures) += gl;
}

UINT texture2d::levelWidth(UINT level) const
{
    return std::max(1u, level0.Width >> level);
}
UINT texture2d::levelHeight(UINT level) const
{
    return std::max(1u, level0.Height >> level);
}

bool texture2d::lockable() const
{
    if (level0.Usage & D3DUSAGE_RENDERTARGET)
        return false;
    return level0.Pool != D3DPOOL_DEFAULT || (level0.Usage & D3DUSAGE_DYNAMIC);
}

HRESULT texture2d::allocate()
{
    name = glTexture::make();
    return (level0.Usage & D3DUSAGE_RENDERTARGET) ? D3D_OK : ensureStorage();
}

HRESULT texture2d::ensureStorage()
{
    if (hasStorage)
        return D3D_OK;
    // The fault seam can refuse a render target's storage at its first use.
    if (level0.Usage & D3DUSAGE_RENDERTARGET)
        if (const HRESULT refused = QEV_FAULT_RESULT(TargetStorage); FAILED(refused))
            return refused;
    clearErrors();
    owner->glCache().bindTextureForUpload(GL_TEXTURE_2D, name.get());
    const pixelScale scale = owner->scaleFor(level0.Usage);
    if (levels > 1 && glapi::allocatesWholeChains()) {
        QEV_GL(glTexStorage2D(GL_TEXTURE_2D, GLsizei(levels), info->internalFormat,
                              scale.gl(levelWidth(0)), scale.gl(levelHeight(0))));
    } else {
        for (UINT l = 0; l < levels; ++l) {
            QEV_GL(glTexImage2D(GL_TEXTURE_2D, GLint(l), GLint(info->internalFormat),
                                scale.gl(levelWidth(l)), scale.gl(levelHeight(l)), 0,
                                info->uploadFormat, info->uploadType, nullptr));
        }
    }
    QEV_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(levels - 1)));
    applySwizzle(GL_TEXTURE_2D, info);
    const HRESULT result = allocationResult();
    hasStorage = result == D3D_OK; // a failure is tried again at the next use
    return result;
}

HRESULT texture2d::lock(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    (void)flags;
    if (!owner || !locked || level >= levels || !lockable() || lockedRects[level].right != 0)
        return D3DERR_INVALIDCALL;
    LONG w = LONG(levelWidth(level)), h = LONG(levelHeight(level));
    RECT r = rect ? *rect : RECT{0, 0, w, h};
    if (r.left < 0 || r.top < 0 || r.right > w || r.bottom > h || r.left >= r.right ||
        r.top >= r.bottom)
        return D3DERR_INVALIDCALL;
    std::vector<std::uint8_t>& bits = shadow[level];
    const size_t pitch = size_t(w) * size_t(info->bytesPerPixel);
    if (bits.empty()) {
        // A level never sent to GL reads as zeros; one sent reads back as GL holds it.
        bits.assign(pitch * size_t(h), 0);
        if (filled[level]) {
            owner->glCache().bindTextureForUpload(GL_TEXTURE_2D, name.get());
            QEV_GL(glGetTexImage(GL_TEXTURE_2D, GLint(level), info->uploadFormat, info->uploadType,
                                 bits.data()));
        }
    }
    lockedRects[level] = r;
    readOnly[level] = (flags & D3DLOCK_READONLY) != 0;
    locked->Pitch = INT(pitch);
    locked->pBits =
        bits.data() + size_t(r.top) * pitch + size_t(r.left) * size_t(info->bytesPerPixel);
    return D3D_OK;
}

HRESULT texture2d::unlock(UINT level)
{
    if (!owner || level >= levels || lockedRects[level].right == 0)
        return D3DERR_INVALIDCALL;
    RECT r = lockedRects[level];
    lockedRects[level] = RECT{0, 0, 0, 0};
    if (!readOnly[level])
        upload(level, r);
    if (!keepsCopy())
        std::vector<std::uint8_t>().swap(shadow[level]);
    return D3D_OK;
}

void texture2d::upload(UINT level, const RECT& r)
{
    filled[level] = true;
    const size_t bpp = size_t(info->bytesPerPixel);
    const size_t w = levelWidth(level);
    owner->glCache().bindTextureForUpload(GL_TEXTURE_2D, name.get());
    if (levels == 1 && uploadFiner(r))
        return;
    owner->glCache().unpackLayout(GLint(w), 0);
    const std::uint8_t* first =
        shadow[level].data() + size_t(r.top) * w * bpp + size_t(r.left) * bpp;
    const size_t span = (size_t(r.bottom - r.top - 1) * w + size_t(r.right - r.left)) * bpp;
    QEV_GL(glTexSubImage2D(GL_TEXTURE_2D, GLint(level), r.left, r.top, r.right - r.left,
                           r.bottom - r.top, info->uploadFormat, info->uploadType,
                           uploadable(info, first, span)));
}

// Dynamic textures are locked again and again: reading them back each time would wait for GL.
// A single-level texture at a render scale above 1 may hold a finer raster than its texels
// (uploadFiner), which a read-back would not give as the program wrote it.
bool texture2d::keepsCopy() const
{
    return !glapi::readsTextureLevels || (level0.Usage & D3DUSAGE_DYNAMIC) ||
           (levels == 1 && owner->scale().k > 1);
}

// At a render scale above 1, a single-level texture filled whole from a text bitmap takes the
// bitmap's finer texels (see pixelscale.h); one filled otherwise returns to its own size. The
// texture is bound for upload.
bool texture2d::uploadFiner(const RECT& written)
{
    const int k = owner->scale().k;
    if (k == 1)
        return false;
    const LONG w = LONG(level0.Width), h = LONG(level0.Height);
    const bool whole =
        written.left == 0 && written.top == 0 && written.right == w && written.bottom == h;
    const std::vector<std::uint8_t> fine =
        whole ? finerTexels(k, shadow[0].data(), int(w), int(h), info->bytesPerPixel)
              : std::vector<std::uint8_t>{};
    const int scale = fine.empty() ? 1 : k;
    if (scale == 1 && storageScale == 1)
        return false;
    owner->glCache().unpackLayout(GLint(w) * scale, 0);
    const std::uint8_t* texels = fine.empty() ? shadow[0].data() : fine.data();
    QEV_GL(glTexImage2D(
        GL_TEXTURE_2D, 0, GLint(info->internalFormat), GLsizei(w) * scale, GLsizei(h) * scale, 0,
        info->uploadFormat, info->uploadType,
        uploadable(info, texels,
                   size_t(w * scale) * size_t(h * scale) * size_t(info->bytesPerPixel))));
    storageScale = scale;
    return true;
}

D3DSURFACE_DESC texture2d::levelDesc(UINT level) const
{
    D3DSURFACE_DESC d = level0;
    d.Width = levelWidth(level);
    d.Height = levelHeight(level);
    return d;
}

// [SECTION] volumeTexture

volumeTexture::volumeTexture(device* o, const D3DVOLUME_DESC& first, UINT count)
    : deviceChild(o), level0(first), levels(count), info(findFormat(first.Format)), shadow(count),
      lockedBoxes(count, D3DBOX{0, 0, 0, 0, 0, 0}), readOnly(count, false)
{
}

volumeTexture::~volumeTexture()
{
    dropGl();
}

void volumeTexture::releaseGl()
{
    owner->glCache().release(name);
}

void volumeTexture::account(memoryUse& use) const
{
    for (UINT l = 0; l < levels; ++l) {
        use.volumeCopies += shadow[l].size();
        const D3DVOLUME_DESC d = levelDesc(l);
        use.glTextures +=
            std::size_t(d.Width) * d.Height * d.Depth * std::size_t(info->bytesPerPixel);
    }
}

UINT volumeTexture::levelExtent(UINT level, UINT extent) const
{
    return std::max(1u, extent >> level);
}

D3DVOLUME_DESC volumeTexture::levelDesc(UINT level) const
{
    D3DVOLUME_DESC d = level0;
    d.Width = levelExtent(level, level0.Width);
    d.Height = levelExtent(level, level0.Height);
    d.Depth = levelExtent(level, level0.Depth);
    return d;
}

HRESULT volumeTexture::allocate()
{
    name = glTexture::make();
    owner->glCache().bindTextureForUpload(GL_TEXTURE_3D, name.get());
    for (UINT l = 0; l < levels; ++l) {
        D3DVOLUME_DESC d = levelDesc(l);
        QEV_GL(glTexImage3D(GL_TEXTURE_3D, GLint(l), GLint(info->internalFormat), GLsizei(d.Width),
                            GLsizei(d.Height), GLsizei(d.Depth), 0, info->uploadFormat,
                            info->uploadType, nullptr));
    }
    QEV_GL(glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, GLint(levels - 1)));
    applySwizzle(GL_TEXTURE_3D, info);
    return allocationResult();
}

HRESULT volumeTexture::lock(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags)
{
    if (!owner || !locked || level >= levels || level0.Pool == D3DPOOL_DEFAULT ||
        lockedBoxes[level].Right != 0)
        return D3DERR_INVALIDCALL;
    D3DVOLUME_DESC d = levelDesc(level);
    D3DBOX b = box ? *box : D3DBOX{0, 0, d.Width, d.Height, 0, d.Depth};
    if (b.Right > d.Width || b.Bottom > d.Height || b.Back > d.Depth || b.Left >= b.Right ||
        b.Top >= b.Bottom || b.Front >= b.Back)
        return D3DERR_INVALIDCALL;
    const size_t bpp = size_t(info->bytesPerPixel);
    const size_t row = d.Width * bpp, slice = row * d.Height;
    std::vector<std::uint8_t>& bits = shadow[level];
    if (bits.empty())
        bits.assign(slice * d.Depth, 0);
    lockedBoxes[level] = b;
    readOnly[level] = (flags & D3DLOCK_READONLY) != 0;
    locked->RowPitch = INT(row);
    locked->SlicePitch = INT(slice);
    locked->pBits = bits.data() + b.Front * slice + b.Top * row + b.Left * bpp;
    return D3D_OK;
}

HRESULT volumeTexture::unlock(UINT level)
{
    if (!owner || level >= levels || lockedBoxes[level].Right == 0)
        return D3DERR_INVALIDCALL;
    D3DBOX b = lockedBoxes[level];
    lockedBoxes[level] = D3DBOX{0, 0, 0, 0, 0, 0};
    if (readOnly[level])
        return D3D_OK;
    D3DVOLUME_DESC d = levelDesc(level);
    const size_t bpp = size_t(info->bytesPerPixel);
    const size_t row = d.Width * bpp, slice = row * d.Height;
    owner->glCache().bindTextureForUpload(GL_TEXTURE_3D, name.get());
    owner->glCache().unpackLayout(GLint(d.Width), GLint(d.Height));
    const size_t span =
        (b.Back - b.Front - 1) * slice + (b.Bottom - b.Top - 1) * row + (b.Right - b.Left) * bpp;
    QEV_GL(glTexSubImage3D(
        GL_TEXTURE_3D, GLint(level), GLint(b.Left), GLint(b.Top), GLint(b.Front),
        GLsizei(b.Right - b.Left), GLsizei(b.Bottom - b.Top), GLsizei(b.Back - b.Front),
        info->uploadFormat, info->uploadType,
        uploadable(info, shadow[level].data() + b.Front * slice + b.Top * row + b.Left * bpp,
                   span)));
    return D3D_OK;
}

// [SECTION] buffers

HRESULT bufferStore::create(UINT length, DWORD u, D3DPOOL p, bool keepCopy)
{
    usage = u;
    pool = p;
    if (keepCopy) {
        shadow.reset(static_cast<std::uint8_t*>(std::calloc(length, 1)));
        if (!shadow)
            return E_OUTOFMEMORY;
    }
    this->length = length;
    // The GL storage waits for the first lock or contents, or the first draw (ensureStorage).
    name = glBuffer::make();
    return D3D_OK;
}

GLenum bufferStore::usageHint() const
{
    return (usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
}

void bufferStore::ensureStorage(glState& gl)
{
    if (hasStorage)
        return;
    gl.bindCopyWriteBuffer(name.get());
    QEV_GL(glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(length), shadow.get(), usageHint()));
    hasStorage = true;
}

// Maps the whole GL storage for a first lock of a buffer without a copy; nested locks hand out
// parts of the same mapping. A discarding lock of a dynamic buffer takes new storage, so draws
// that read the old contents keep them. A lock that may read maps for reading too. A no-overwrite
// lock of a part is not synchronised with pending draws, as the caller promised; one of the whole
// buffer waits for them, since rewriting everything is what a draw in flight could still read.
// Everything else keeps what the lock does not write.
HRESULT bufferStore::mapWhole(glState& gl, UINT offset, UINT size, DWORD flags)
{
    if constexpr (!glapi::mapsBuffers) {
        return D3DERR_INVALIDCALL; // every buffer keeps its copy (create)
    } else {
        ensureStorage(gl);
        GLbitfield access = GL_MAP_WRITE_BIT;
        if ((flags & D3DLOCK_DISCARD) && (usage & D3DUSAGE_DYNAMIC))
            access |= GL_MAP_INVALIDATE_BUFFER_BIT;
        else if (!(usage & D3DUSAGE_WRITEONLY) || (flags & D3DLOCK_READONLY))
            access |= GL_MAP_READ_BIT;
        else if ((flags & D3DLOCK_NOOVERWRITE) && !(offset == 0 && size == length))
            access |= GL_MAP_UNSYNCHRONIZED_BIT;
        gl.bindCopyWriteBuffer(name.get());
        mapped = static_cast<std::uint8_t*>(
            QEV_GL(glMapBufferRange(GL_COPY_WRITE_BUFFER, 0, GLsizeiptr(length), access)));
        return mapped ? D3D_OK : E_OUTOFMEMORY;
    }
}

HRESULT bufferStore::lock(glState& gl, UINT offset, UINT size, void** data, DWORD flags)
{
    if (!data || !name)
        return D3DERR_INVALIDCALL;

    if (size == 0)
        size = offset <= length ? length - offset : 0;
    if (offset > length || size > length - offset) {
        *data = nullptr;
        return D3DERR_INVALIDCALL;
    }
    if (!shadow) {
        if (lockCount == 0)
            if (const HRESULT hr = mapWhole(gl, offset, size, flags); FAILED(hr)) {
                *data = nullptr;
                return hr;
            }
        ++lockCount;
        *data = mapped + offset;
        return D3D_OK;
    }
    if (lockCount == 0) {
        lockBegin = offset;
        lockEnd = offset + size;
        lockFlags = flags;
    } else {
        lockBegin = std::min(lockBegin, offset);
        lockEnd = std::max(lockEnd, offset + size);
        // The union is read-only, or spares what draws read, only when every lock said so; one
        // discarding lock discards the whole buffer.
        const DWORD everyLock = D3DLOCK_READONLY | D3DLOCK_NOOVERWRITE;
        lockFlags = (lockFlags & flags & everyLock) | ((lockFlags | flags) & ~everyLock);
    }
    ++lockCount;
    *data = shadow.get() + offset;
    return D3D_OK;
}

HRESULT bufferStore::endLock(upload& out)
{
    out = upload{};
    if (lockCount == 0 || !name)
        return D3DERR_INVALIDCALL;
    if (--lockCount > 0)
        return D3D_OK;
    if (!shadow) {
        out.unmap = true;
        return D3D_OK;
    }
    if ((lockFlags & D3DLOCK_READONLY) || lockEnd == lockBegin)
        return D3D_OK;
    out.begin = lockBegin;
    out.end = lockEnd;
    out.discard = (lockFlags & D3DLOCK_DISCARD) && (usage & D3DUSAGE_DYNAMIC);
    return D3D_OK;
}

HRESULT bufferStore::send(glState& gl, const upload& u, const std::uint8_t* bytes)
{
    if (u.unmap) {
        if constexpr (glapi::mapsBuffers) {
            mapped = nullptr;
            gl.bindCopyWriteBuffer(name.get());
            // False when the storage was lost while mapped (the contents are then undefined).
            return QEV_GL(glUnmapBuffer(GL_COPY_WRITE_BUFFER)) ? D3D_OK
                                                               : D3DERR_DRIVERINTERNALERROR;
        }
    }
    if (u.end == u.begin)
        return D3D_OK;
    if (!hasStorage) {
        // The first contents: the whole copy, zeros where nothing was written.
        ensureStorage(gl);
        return D3D_OK;
    }
    gl.bindCopyWriteBuffer(name.get());
    const GLsizeiptr whole = GLsizeiptr(length);
    if (u.begin == 0 && GLsizeiptr(u.end) == whole) {
        // The whole buffer is rewritten: new storage with the new contents, so draws that still
        // read the old contents keep them and nothing waits. This also keeps a whole-buffer
        // NOOVERWRITE lock (rewriting what earlier draws may still read) safe.
        QEV_GL(glBufferData(GL_COPY_WRITE_BUFFER, whole, bytes, usageHint()));
        return D3D_OK;
    }
    if (u.discard)
        QEV_GL(glBufferData(GL_COPY_WRITE_BUFFER, whole, nullptr, usageHint()));
    QEV_GL(glBufferSubData(GL_COPY_WRITE_BUFFER, GLintptr(u.begin), GLsizeiptr(u.end - u.begin),
                           bytes));
    return D3D_OK;
}

void bufferStore::account(memoryUse& use) const
{
    if (shadow || returned)
        use.bufferCopies += length;
    if (hasStorage)
        use.glBuffers += length;
}

void bufferStore::release(device* owner)
{
    owner->glCache().release(name);
}

vertexBuffer::vertexBuffer(device* o) : deviceChild(o) {}
vertexBuffer::~vertexBuffer()
{
    dropGl();
}
void vertexBuffer::releaseGl()
{
    store.release(owner);
}
void vertexBuffer::account(memoryUse& use) const
{
    store.account(use);
}

indexBuffer::indexBuffer(device* o) : deviceChild(o) {}
indexBuffer::~indexBuffer()
{
    dropGl();
}
void indexBuffer::releaseGl()
{
    store.release(owner);
}
void indexBuffer::account(memoryUse& use) const
{
    store.account(use);
}

} // namespace qev_d3d9
