// The demo's cloud: two splats, two diffusion steps, one extraction at iso level 0.5, done here
// on the bare grids (the volume class in the GPU suite must give the same surface).
#include "geometry/isosurface.h"

#include "isosurface_checks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Number of connected pieces, triangles joined where they share a vertex position.
int pieces(const std::vector<isoTriangle>& tris)
{
    std::vector<int> parent(tris.size());
    for (std::size_t i = 0; i < parent.size(); ++i)
        parent[i] = int(i);
    auto root = [&](int i) {
        while (parent[std::size_t(i)] != i)
            i = parent[std::size_t(i)] = parent[std::size_t(parent[std::size_t(i)])];
        return i;
    };
    std::map<positionKey, int> owner;
    for (std::size_t t = 0; t < tris.size(); ++t)
        for (const auto& v : tris[t].vertex) {
            const auto [it, fresh] = owner.emplace(keyOf(v.position), int(t));
            if (!fresh)
                parent[std::size_t(root(int(t)))] = root(it->second);
        }
    int count = 0;
    for (std::size_t i = 0; i < parent.size(); ++i)
        count += root(int(i)) == int(i);
    return count;
}

std::vector<isoTriangle> cloudSurface()
{
    grid a(25, 25, 25), b(25, 25, 25);
    setIsoLevel(0.5f);
    splatGrid(b, 0.05f, 10.0f, {0.5f, 0.5f, 0.5f});
    splatGrid(b, 0.05f, 10.0f, {0.6f, 0.65f, 0.6f});
    blurGrid(a, b);
    blurGrid(b, a);
    std::vector<isoTriangle> store(50000);
    const float scale = 1.0f / (25.0f / 5.0f);
    store.resize(std::size_t(extractIsoSurface(b, store.data(), 50000, scale)));
    return store;
}

TEST(cloudSurface, isAClosedOutwardFacingSurfaceOf656Triangles)
{
    const auto tris = cloudSurface();
    EXPECT_EQ(tris.size(), 656u);
    EXPECT_EQ(pieces(tris), 1) << "the two blobs have merged";
    EXPECT_EQ(openEdges(tris), 0);
    // The winding and the gradient normals agree on which side is out.
    for (const auto& t : tris) {
        const auto n = windingNormal(t);
        float sum[3] = {0, 0, 0};
        for (const auto& vx : t.vertex)
            for (int a = 0; a < 3; ++a)
                sum[a] += vx.normal[a];
        EXPECT_GT(n[0] * sum[0] + n[1] * sum[1] + n[2] * sum[2], 0.0f);
    }
    setIsoLevel(0.5f);
}

} // namespace
