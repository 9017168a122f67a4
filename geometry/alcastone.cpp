#include "geometry/alcastone.h"

#include <cmath>

alcastoneSize alcastoneSizeFor(int polygons)
{
    alcastoneSize size;
    // The product is a float (1/12 as the nearest float); the root is taken in double.
    const float twelfth = float(polygons) * 0.083333336f;
    size.n = int(std::floor(std::sqrt(double(twelfth))));
    size.vertices = (6 * size.n + 2) * (size.n + 1);
    size.indices = 36 * size.n * size.n;
    return size;
}

namespace {

void put(unsigned char*& out, int stride, float x, float y, float z)
{
    float* p = reinterpret_cast<float*>(out);
    p[0] = x;
    p[1] = y;
    p[2] = z;
    out += stride;
}

} // namespace

void writeCubePositions(int n, unsigned char* out, int stride)
{
    auto s = [n](int k) { return 2.0f * float(k) / float(n); };
    // Band 1: one row per step of x; the later faces start at their second vertex so a row runs
    // on around the three faces.
    for (int r = 0; r <= n; ++r) {
        const float x = 1.0f - s(r);
        for (int k = 0; k <= n; ++k)
            put(out, stride, x, -1.0f + s(k), 1.0f);
        for (int k = 1; k <= n; ++k)
            put(out, stride, x, 1.0f, 1.0f - s(k));
        for (int k = 1; k <= n; ++k)
            put(out, stride, x, 1.0f - s(k), -1.0f);
    }
    // Band 2: one row per step of z.
    for (int r = 0; r <= n; ++r) {
        const float z = 1.0f - s(r);
        for (int k = 0; k <= n; ++k)
            put(out, stride, 1.0f, 1.0f - s(k), z);
        for (int k = 1; k <= n; ++k)
            put(out, stride, 1.0f - s(k), -1.0f, z);
        for (int k = 1; k <= n; ++k)
            put(out, stride, -1.0f, -1.0f + s(k), z);
    }
}

int findCoincidentPosition(int v, const unsigned char* reference, const unsigned char* working,
                           int stride)
{
    const float* p = reinterpret_cast<const float*>(reference + std::size_t(v) * stride);
    for (int j = 0; j < v; ++j) {
        const float* q = reinterpret_cast<const float*>(working + std::size_t(j) * stride);
        const float dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
        if (dx * dx + dy * dy + dz * dz < 0.0001f)
            return j;
    }
    return v;
}
