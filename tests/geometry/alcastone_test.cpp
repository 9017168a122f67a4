/*
 * Checks the tessellated cube that the alcastone code builds from a polygon budget, without a
 * device. The first test pins the budget arithmetic; the others fill a local cube through the same
 * three calls, positions first and then indices welded by findCoincidentPosition, and inspect the
 * arrays. The vertices come in two bands of (n + 1) rows by (3n + 1) columns, each covering three
 * faces, and welding redirects the border of band 2 to vertices of band 1.
 */
#include "geometry/alcastone.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace {

TEST(alcastoneSizeFor, followsTheBudget)
{
    // The expected numbers follow from n: 2 * (3n + 1) * (n + 1) vertices and 36 * n * n indices.
    // For 4000 polygons, 12 * 18 * 18 = 3888 fits but 12 * 19 * 19 = 4332 does not, so n is 18,
    // with 2 * 55 * 19 = 2090 vertices. The pairs 47/48 and 22187/22188 sit on either side of a
    // step in n.
    struct sizeCase {
        int polygons, n, vertices, indices;
    };
    for (const sizeCase& c :
         {sizeCase{12, 1, 16, 36}, sizeCase{47, 1, 16, 36}, sizeCase{48, 2, 42, 144},
          sizeCase{4000, 18, 2090, 11664}, sizeCase{6000, 22, 3082, 17424},
          sizeCase{22187, 42, 10922, 63504}, sizeCase{22188, 43, 11440, 66564}}) {
        const alcastoneSize s = alcastoneSizeFor(c.polygons);
        EXPECT_EQ(s.n, c.n) << c.polygons;
        EXPECT_EQ(s.vertices, c.vertices) << c.polygons;
        EXPECT_EQ(s.indices, c.indices) << c.polygons;
        EXPECT_LE(12 * s.n * s.n, c.polygons);
    }
}

// A cube with n by n squares on each face. The budget 12 * n * n is the smallest that yields this
// n, so the vertex count from alcastoneSizeFor matches what writeCubePositions is asked to fill.
struct cube {
    int n;
    std::vector<std::array<float, 3>> positions;
    std::vector<std::uint16_t> indices;

    explicit cube(int n)
        : n(n), positions(std::size_t(alcastoneSizeFor(12 * n * n).vertices)),
          indices(std::size_t(36 * n * n))
    {
        auto* base = reinterpret_cast<unsigned char*>(positions.data());
        writeCubePositions(n, base, sizeof positions[0]);
        // The callback reads positions, so they must be written before this call. It maps each
        // vertex to the lowest one at the same place, which makes triangles on both sides of a
        // seam share vertex numbers.
        writeCubeIndices(n, indices.data(), [&](int v) {
            return findCoincidentPosition(v, base, base, sizeof positions[0]);
        });
    }
};

TEST(alcastoneCube, startsWithTheFirstFacesFirstTriangle)
{
    const cube c(4);
    using p3 = std::array<float, 3>;
    // Grid steps are 2 / 4 = 0.5, so the triangle is (1, -1, 1), (1, -0.5, 1), (0.5, -1, 1). Its
    // right-hand normal is +z, outward on the face z = +1.
    EXPECT_EQ(c.positions[c.indices[0]], (p3{1, -1, 1}));
    EXPECT_EQ(c.positions[c.indices[1]], (p3{1, -1 + 2.0f / 4, 1}));
    EXPECT_EQ(c.positions[c.indices[2]], (p3{1 - 2.0f / 4, -1, 1}));
    // Band 2 starts on the face x = +1 at its top row.
    const int band2 = (3 * 4 + 1) * 5;
    EXPECT_EQ(c.positions[std::size_t(band2)], (p3{1, 1, 1}));
}

TEST(alcastoneCube, everyPositionLiesOnTheCubeSurface)
{
    const cube c(5);
    for (const auto& p : c.positions) {
        const float m = std::max({std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])});
        // Exact on purpose: a step of 2 / 5 has no exact float, yet the outermost coordinate must
        // come out as exactly 1, with no vertex beyond it.
        EXPECT_EQ(m, 1.0f);
    }
}

TEST(alcastoneCube, theSmallestCubeWeldsBand2OntoTheEightCorners)
{
    // With n = 1 a band is 4 columns by 2 rows, so band 1 holds vertices 0 to 7, one per corner,
    // and band 2 holds 8 to 15.
    const cube c(1);
    ASSERT_EQ(c.positions.size(), 16u);
    for (std::uint16_t i : c.indices)
        EXPECT_LT(i, 8) << "band 2 of a 1 x 1 cube is all border";
}

TEST(findCoincidentPosition, returnsTheLowestVertexWithinTheToleranceElseItself)
{
    // Vertices 1 and 3 are identical, 2 and 5 lie just beside them, and 0 and 4 stand alone.
    // Vertex 5 shows that the search is not transitive: it yields 2, although 2 itself yields 1.
    const std::vector<std::array<float, 3>> p = {{0, 0, 0}, {1, 1, 1}, {1.005f, 1, 1},
                                                 {1, 1, 1}, {2, 0, 0}, {1.0102f, 1, 1}};
    const auto* base = reinterpret_cast<const unsigned char*>(p.data());
    const int stride = sizeof p[0];
    EXPECT_EQ(findCoincidentPosition(3, base, base, stride), 1);
    EXPECT_EQ(findCoincidentPosition(2, base, base, stride), 1); // 0.005^2 is below 0.0001
    EXPECT_EQ(findCoincidentPosition(5, base, base, stride),
              2); // 0.0102 from vertex 1 is too far; vertex 2 is near
    EXPECT_EQ(findCoincidentPosition(4, base, base, stride), 4);
    EXPECT_EQ(findCoincidentPosition(1, base, base, stride), 1);
    EXPECT_EQ(findCoincidentPosition(0, base, base, stride), 0);
}

// The welded cube is closed: every edge, by vertex number, is walked once each way; band 2's
// border vertices are used by no index; and every triangle winds outward.
TEST(alcastoneCube, isClosedWeldedAndOutwardFacing)
{
    // n = 1 has no interior vertex in band 2; n = 2 is the smallest size that has some.
    for (int n : {1, 2, 5, 22}) {
        const cube c(n);
        const int w = 3 * n + 1, band2 = w * (n + 1);
        std::map<std::pair<int, int>, int> walked;
        for (std::size_t t = 0; t < c.indices.size(); t += 3) {
            const int v[3] = {c.indices[t], c.indices[t + 1], c.indices[t + 2]};
            for (int k = 0; k < 3; ++k) {
                ++walked[{v[k], v[(k + 1) % 3]}];
                if (v[k] >= band2) {
                    // For n = 2, w is 7 and band2 is 21, so vertex 29 is row 1, column 1, an
                    // interior vertex that may be used.
                    const int r = (v[k] - band2) / w, col = (v[k] - band2) % w;
                    EXPECT_TRUE(r > 0 && r < n && col > 0 && col < 3 * n)
                        << "n " << n << " uses border vertex " << v[k];
                }
            }
            const auto &p0 = c.positions[std::size_t(v[0])], &p1 = c.positions[std::size_t(v[1])],
                       &p2 = c.positions[std::size_t(v[2])];
            const float a[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
            const float b[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
            const float nrm[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                                  a[0] * b[1] - a[1] * b[0]};
            const float centroid[3] = {p0[0] + p1[0] + p2[0], p0[1] + p1[1] + p2[1],
                                       p0[2] + p1[2] + p2[2]};
            // The cube is centred on the origin, so the sum of the corners points outward, and
            // only the sign matters. A triangle collapsed by welding has a zero normal and fails
            // too.
            EXPECT_GT(nrm[0] * centroid[0] + nrm[1] * centroid[1] + nrm[2] * centroid[2], 0.0f)
                << "n " << n << " triangle " << t / 3;
        }
        int open = 0;
        for (const auto& [e, count] : walked) {
            const auto back = walked.find({e.second, e.first});
            open += !(count == 1 && back != walked.end() && back->second == 1);
        }
        EXPECT_EQ(open, 0) << "n " << n;
    }
}

} // namespace
