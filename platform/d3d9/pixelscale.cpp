#include "platform/d3d9/pixelscale.h"

#include "platform/core/renderscale.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace qev_d3d9 {

// The API puts pixel centres on integer coordinates, GL half a pixel further on, so vertices move
// by (almost) half a GL pixel. Slightly less than half: a pixel centre that lies exactly on an
// edge, which the API's top-left rule gives to the primitive right of or below the edge, then
// falls just inside that primitive, and a vertex on a pixel centre interpolates to a value just
// past its own rather than just before it (a texture coordinate of exactly 0 or 0.5 must not
// round down into the texel before it).
std::string pixelScale::glslConstants() const
{
    return "const float pixelScale = " + std::to_string(k) +
           ".0;\nconst float pixelShift = 63.0 / 128.0 / pixelScale;\n";
}

namespace {

// One axis of pointGuardBand: the widened origin and length, the scale and the offset.
void guardAxis(GLint origin, GLsizei length, float largestPoint, GLint maxLength, GLint& outOrigin,
               GLsizei& outLength, float& scale, float& offset)
{
    GLsizei factor = 1;
    while (length > 0 && float(factor - 1) * float(length) < largestPoint &&
           GLint(factor) * 2 * length <= maxLength)
        factor *= 2;
    const GLsizei extra = (factor - 1) * length;
    const GLsizei before = extra / 2;
    outOrigin = origin - before;
    outLength = factor * length;
    scale = 1.0f / float(factor);
    // Window x = (F·L / 2)·(ndc' + 1) + origin − before equals (L / 2)·(ndc + 1) + origin when
    // ndc' = (ndc + offset) / F with offset = (2·before − extra) / L.
    offset = float(2 * before - extra) / float(length > 0 ? length : 1);
}

} // namespace

guardBand pointGuardBand(GLint x, GLint y, GLsizei w, GLsizei h, float largestPoint,
                         const GLint maxViewport[2])
{
    guardBand g;
    guardAxis(x, w, largestPoint, maxViewport[0], g.x, g.width, g.scale[0], g.offset[0]);
    guardAxis(y, h, largestPoint, maxViewport[1], g.y, g.height, g.scale[1], g.offset[1]);
    return g;
}

namespace {

// Sum of the channel differences of two 0x00RRGGBB pixels.
int distance(std::uint32_t a, std::uint32_t b)
{
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8)
        d += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
    return d;
}

} // namespace

std::vector<std::uint8_t> finerTexels(int k, const std::uint8_t* texels, int width, int height,
                                      int bytesPerTexel)
{
    const qev_platform::fineRaster* raster = qev_platform::findFineRaster(width, height);
    if (k == 1 || !raster || raster->k != k || bytesPerTexel > 8)
        return {};
    // Learn the conversion: every pixel value must give one texel value wherever it occurs.
    std::unordered_map<std::uint32_t, std::uint64_t> conversion;
    const std::size_t count = std::size_t(width) * std::size_t(height);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t texel = 0;
        std::memcpy(&texel, texels + i * std::size_t(bytesPerTexel), std::size_t(bytesPerTexel));
        const auto [at, added] = conversion.emplace(raster->coarse[i] & 0xFFFFFF, texel);
        if (!added && at->second != texel)
            return {};
    }
    // A finer pixel value that the bitmap lacks converts as its nearest value that it has.
    const auto convert = [&](std::uint32_t pixel) {
        auto found = conversion.find(pixel);
        if (found != conversion.end())
            return found->second;
        auto nearest = conversion.begin();
        for (auto it = conversion.begin(); it != conversion.end(); ++it) {
            if (distance(it->first, pixel) < distance(nearest->first, pixel))
                nearest = it;
        }
        const std::uint64_t texel = nearest->second;
        conversion.emplace(pixel, texel);
        return texel;
    };
    const std::size_t fineCount = count * std::size_t(k) * std::size_t(k);
    std::vector<std::uint8_t> fine(fineCount * std::size_t(bytesPerTexel));
    for (std::size_t i = 0; i < fineCount; ++i) {
        const std::uint64_t texel = convert(raster->fine[i] & 0xFFFFFF);
        std::memcpy(fine.data() + i * std::size_t(bytesPerTexel), &texel,
                    std::size_t(bytesPerTexel));
    }
    return fine;
}

windowRect presentRect(const RECT* dest, int windowW, int windowH, int drawableW, int drawableH)
{
    if (windowW <= 0 || windowH <= 0)
        return {};
    RECT r = dest ? *dest : RECT{0, 0, windowW, windowH};
    r.left = std::clamp<LONG>(r.left, 0, windowW);
    r.right = std::clamp<LONG>(r.right, 0, windowW);
    r.top = std::clamp<LONG>(r.top, 0, windowH);
    r.bottom = std::clamp<LONG>(r.bottom, 0, windowH);
    if (r.right <= r.left || r.bottom <= r.top)
        return {};
    // Window pixels to drawable pixels, each edge rounded down, in 64-bit arithmetic.
    const auto across = [&](LONG v) { return GLint(std::int64_t(v) * drawableW / windowW); };
    const auto down = [&](LONG v) { return GLint(std::int64_t(v) * drawableH / windowH); };
    windowRect to;
    to.x = across(r.left);
    to.width = across(r.right) - to.x;
    to.y = drawableH - down(r.bottom);
    to.height = drawableH - down(r.top) - to.y;
    return to;
}

} // namespace qev_d3d9
