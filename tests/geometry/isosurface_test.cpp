/*
 * Checks extractIsoSurface, which turns a density grid into triangles where the values cross the
 * iso level. Most tests raise a few samples in a zero grid, so the expected triangles, positions
 * and normals can be worked out by hand; the last one uses random fields and checks only that the
 * surface is large enough and closed. The level is shared state set by setIsoLevel rather than an
 * argument, so it must be set before each extraction. Positions are (index - size / 2) * scale.
 */
#include "geometry/isosurface.h"

#include "isosurface_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

class isoSurface : public testing::Test {
protected:
    // The level outlives a test, so it is set back to 0.5 on both sides; otherwise a test that
    // changes it would alter the results of later ones.
    void SetUp() override { setIsoLevel(0.5f); }
    void TearDown() override { setIsoLevel(0.5f); }

    std::vector<isoTriangle> extract(const grid& g, float scale, int capacity = 50000)
    {
        // The extra element keeps the buffer non-empty even for capacity 0. The returned count
        // then trims it to the triangles actually written.
        std::vector<isoTriangle> store(std::size_t(capacity) + 1);
        const int n = extractIsoSurface(g, store.data(), capacity, scale);
        store.resize(std::size_t(n));
        return store;
    }
};

TEST_F(isoSurface, anEmptyOrFullGridHasNoSurface)
{
    // A new grid holds zeros, which lie below 0.5. The other two lie wholly on the not-below side,
    // so no cell edge crosses the level in any of the three.
    grid below(6, 6, 6), above(6, 6, 6), atLevel(6, 6, 6);
    for (float& c : above.cells)
        c = 2.0f;
    for (float& c : atLevel.cells)
        c = 0.5f;
    EXPECT_TRUE(extract(below, 1.0f).empty());
    EXPECT_TRUE(extract(above, 1.0f).empty());
    EXPECT_TRUE(extract(atLevel, 1.0f).empty());
}

TEST_F(isoSurface, oneRaisedSampleGivesOneTriangleInEachOfItsEightCells)
{
    grid g(25, 25, 25);
    g.at(12, 12, 12) = 1.0f;
    const float scale = 1.0f / (25.0f / 5.0f);
    const auto tris = extract(g, scale);
    ASSERT_EQ(tris.size(), 8u);
    // Every vertex lies half-way along an edge from the sample, so one coordinate is 0.0 (12.5
    // cells) or -0.2 (11.5) and the other two are the sample's own -0.1.
    const float centre = (12.0f - 12.5f) * scale;
    EXPECT_FLOAT_EQ(centre, -0.1f);
    int found = 0;
    for (const auto& t : tris)
        for (const auto& v : t.vertex) {
            // Counts the coordinates that differ from the sample's. Exactly one may, because a
            // vertex slides along a single grid axis.
            int off = 0;
            for (float p : v.position)
                off += p != centre;
            EXPECT_EQ(off, 1);
            found += v.position[0] == 0.0f && v.position[1] == centre && v.position[2] == centre;
        }
    // The surface is an octahedron: 8 triangles have 24 corners, spread over 6 distinct points, so
    // each point appears 4 times.
    EXPECT_EQ(found, 4) << "the vertex at (0.0, -0.1, -0.1) is shared by four cells";
    expectOutwardFacing(tris, {centre, centre, centre});
    EXPECT_EQ(openEdges(tris), 0);
}

TEST_F(isoSurface, aValueEqualToTheIsoLevelCountsAsNotBelowIt)
{
    grid g(7, 7, 7);
    g.at(3, 3, 3) = 0.5f;
    const auto tris = extract(g, 1.0f);
    // The interpolation factor is (0.5 - 0.5) / (0 - 0.5) = 0, which puts each vertex on the
    // sample. The triangles have no area but are still emitted and counted.
    ASSERT_EQ(tris.size(), 8u);
    // The surface passes through the sample itself: every vertex sits on it.
    for (const auto& t : tris)
        for (const auto& v : t.vertex)
            for (float p : v.position)
                EXPECT_EQ(p, 3.0f - 3.5f);
}

TEST_F(isoSurface, aNaNSampleIsNeverBelowTheLevel)
{
    grid g(7, 7, 7);
    g.at(3, 3, 3) = std::numeric_limits<float>::quiet_NaN();
    // Comparisons with NaN are false, so a "less than level" test leaves the sample on the
    // not-below side, giving the same eight triangles as a raised one.
    EXPECT_EQ(extract(g, 1.0f).size(), 8u);
}

TEST_F(isoSurface, theIsoLevelDecidesWhereTheSurfaceCuts)
{
    grid g(7, 7, 7);
    g.at(3, 3, 3) = 1.0f;
    setIsoLevel(0.25f);
    EXPECT_FLOAT_EQ(isolevel(), 0.25f);
    // mu = 0.75 of the way from the sample toward its neighbour.
    bool seen = false;
    for (const auto& t : extract(g, 1.0f))
        for (const auto& v : t.vertex)
            seen = seen || (v.position[0] == 3.75f - 3.5f && v.position[1] == -0.5f &&
                            v.position[2] == -0.5f);
    EXPECT_TRUE(seen);
    // Now even the raised sample is below the level, so the surface vanishes.
    setIsoLevel(1.5f);
    EXPECT_TRUE(extract(g, 1.0f).empty());
}

TEST_F(isoSurface, normalsAreTheNegatedInterpolatedGradient)
{
    grid g(7, 7, 7);
    g.at(3, 3, 3) = 1.0f;
    g.at(4, 3, 3) = 0.2f;
    g.at(5, 3, 3) = 0.1f;
    // Along +x from the sample: mu = (0.5 - 1) / (0.2 - 1) = 0.625. Gradient at (3,3,3):
    // (0.2 - 0, 0, 0); at (4,3,3): (0.1 - 1, 0, 0). Interpolated x: 0.2 + 0.625 * (-0.9 - 0.2).
    const float mu = (0.5f - 1.0f) / (0.2f - 1.0f);
    // gx is 0.2 + 0.625 * (-1.1) = -0.4875, so the normal's x is +0.4875, pointing toward lower
    // density. The gradient is the plain difference of the two neighbours, not halved.
    const float gx = 0.2f + mu * ((0.1f - 1.0f) - 0.2f);
    bool seen = false;
    for (const auto& t : extract(g, 1.0f))
        for (const auto& v : t.vertex)
            if (v.position[1] == -0.5f && v.position[2] == -0.5f && v.position[0] > -0.5f) {
                seen = true;
                EXPECT_FLOAT_EQ(v.position[0], 3.0f + mu - 3.5f);
                EXPECT_FLOAT_EQ(v.normal[0], -gx);
                EXPECT_FLOAT_EQ(v.normal[1], 0.0f);
                EXPECT_FLOAT_EQ(v.normal[2], 0.0f);
            }
    EXPECT_TRUE(seen);
}

TEST_F(isoSurface, theGradientOnTheOuterLayerIsClampedToTheBorder)
{
    grid g(4, 4, 4);
    // A corner sample belongs to one cell, hence one triangle, and has no neighbour at index -1
    // for the gradient to read. The surface is open at the border, so closedness is not checked.
    g.at(0, 0, 0) = 1.0f;
    const auto tris = extract(g, 1.0f);
    ASSERT_EQ(tris.size(), 1u);
    for (const auto& v : tris[0].vertex)
        for (float c : v.normal)
            EXPECT_TRUE(std::isfinite(c));
    expectOutwardFacing(tris, {-2.0f, -2.0f, -2.0f});
}

TEST_F(isoSurface, neverWritesPastTheCapacity)
{
    grid g(25, 25, 25);
    g.at(12, 12, 12) = 1.0f;
    std::vector<isoTriangle> store(8);
    // 42 serves as a marker: at scale 0.2 no position in this grid goes beyond 2.5 in size, so a
    // written triangle cannot leave it there.
    for (auto& t : store)
        t.vertex[0].position[0] = 42.0f;
    // The surface needs 8 triangles but only 5 fit. The result is the number written, not the
    // number needed.
    EXPECT_EQ(extractIsoSurface(g, store.data(), 5, 0.2f), 5);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(store[std::size_t(i)].vertex[0].position[0] == 42.0f, i >= 5) << i;
    EXPECT_EQ(extractIsoSurface(g, store.data(), 0, 0.2f), 0);
}

// A field of random interior values exercises every cube configuration the table has,
// ambiguous faces included; the surface must still close and face outward consistently.
TEST_F(isoSurface, randomFieldsGiveClosedOrientedSurfaces)
{
    std::uint32_t state = 12345;
    for (int trial = 0; trial < 4; ++trial) {
        grid g(14, 14, 14);
        // The outer layer stays at zero, below the level, so the surface closes inside the grid
        // instead of being cut at the border.
        for (int z = 1; z < 13; ++z)
            for (int y = 1; y < 13; ++y)
                for (int x = 1; x < 13; ++x) {
                    // The generator has a fixed start and wraps at 32 bits, so runs repeat; it
                    // carries on between trials, so the fields differ. The top 24 bits divided by
                    // 2^24 give values from 0 up to but not including 1.
                    state = state * 1664525u + 1013904223u;
                    g.at(x, y, z) = float(state >> 8) / float(1 << 24);
                }
        // The capacity must not cut the surface short, as that would leave open edges. 13 * 13 *
        // 13 cells with at most 5 triangles each make 10985, well below it.
        const auto tris = extract(g, 1.0f, 100000);
        // An empty surface has no open edges, so the size is checked as well.
        EXPECT_GT(tris.size(), 1000u);
        EXPECT_EQ(openEdges(tris), 0) << "trial " << trial;
    }
}

} // namespace
