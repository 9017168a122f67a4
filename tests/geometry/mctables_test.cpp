#include "geometry/mctables.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

using segment = std::pair<int, int>; // directed, from edge point to edge point

std::vector<std::array<int, 3>> trianglesOf(int cubeIndex)
{
    std::vector<std::array<int, 3>> out;
    const std::int8_t* row = marchingCubesTriangleTable[cubeIndex];
    for (int t = 0; t < 16 && row[t] != -1; t += 3)
        out.push_back({row[t], row[t + 1], row[t + 2]});
    return out;
}

bool inside(int cubeIndex, int corner)
{
    return (cubeIndex >> corner) & 1;
}

// Twice the edge's midpoint, in whole numbers.
std::array<int, 3> midpoint2(int edge)
{
    std::array<int, 3> p{};
    for (int c : marchingCubesEdgeCorners[edge])
        for (int a = 0; a < 3; ++a)
            p[a] += marchingCubesCornerOffsets[c][a];
    return p;
}

// The face (axis, side) holding both edge points of a segment, or axis -1.
std::pair<int, int> faceOf(int e0, int e1)
{
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            bool all = true;
            for (int e : {e0, e1})
                for (int c : marchingCubesEdgeCorners[e])
                    all = all && marchingCubesCornerOffsets[c][axis] == side;
            if (all)
                return {axis, side};
        }
    return {-1, 0};
}

TEST(marchingCubesTables, edgeMaskMarksExactlyTheEdgesWhoseCornersDiffer)
{
    EXPECT_EQ(marchingCubesEdgeTable[0], 0x0);
    EXPECT_EQ(marchingCubesEdgeTable[1], 0x109);
    EXPECT_EQ(marchingCubesEdgeTable[2], 0x203);
    EXPECT_EQ(marchingCubesEdgeTable[3], 0x30a);
    for (int i = 0; i < 256; ++i)
        for (int e = 0; e < 12; ++e) {
            const bool crossed = inside(i, marchingCubesEdgeCorners[e][0]) !=
                                 inside(i, marchingCubesEdgeCorners[e][1]);
            EXPECT_EQ(bool(marchingCubesEdgeTable[i] & (1 << e)), crossed)
                << "cube " << i << " edge " << e;
        }
}

TEST(marchingCubesTables, edgesRunFromLowerToUpperCornerAlongOneAxis)
{
    const int axisOfEdge[12] = {0, 1, 0, 1, 0, 1, 0, 1, 2, 2, 2, 2};
    for (int e = 0; e < 12; ++e) {
        const std::uint8_t* a = marchingCubesCornerOffsets[marchingCubesEdgeCorners[e][0]];
        const std::uint8_t* b = marchingCubesCornerOffsets[marchingCubesEdgeCorners[e][1]];
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(b[axis] - a[axis], axis == axisOfEdge[e] ? 1 : 0) << "edge " << e;
    }
}

TEST(marchingCubesTables, triangleRowsUseExactlyTheCrossedEdges)
{
    using row = std::vector<std::array<int, 3>>;
    EXPECT_EQ(trianglesOf(0), row{});
    EXPECT_EQ(trianglesOf(1), (row{{0, 8, 3}}));
    EXPECT_EQ(trianglesOf(3), (row{{1, 8, 3}, {9, 8, 1}}));
    EXPECT_EQ(trianglesOf(255), row{});
    for (int i = 0; i < 256; ++i) {
        unsigned used = 0;
        int entries = 0;
        while (entries < 16 && marchingCubesTriangleTable[i][entries] != -1)
            used |= 1u << marchingCubesTriangleTable[i][entries++];
        EXPECT_EQ(entries % 3, 0) << "cube " << i;
        EXPECT_LE(entries, 15) << "cube " << i;
        EXPECT_EQ(used, marchingCubesEdgeTable[i]) << "cube " << i;
        for (int k = entries; k < 16; ++k)
            EXPECT_EQ(marchingCubesTriangleTable[i][k], -1) << "cube " << i;
    }
}

// Within one cell the triangles form an oriented surface: a segment inside the cell is walked
// once each way, and a segment walked only once lies on a face of the cell.
TEST(marchingCubesTables, eachRowIsAnOrientedPatchBoundedByTheCellFaces)
{
    for (int i = 0; i < 256; ++i) {
        std::map<segment, int> walked;
        for (const auto& t : trianglesOf(i))
            for (int k = 0; k < 3; ++k)
                ++walked[{t[k], t[(k + 1) % 3]}];
        for (const auto& [s, count] : walked) {
            EXPECT_EQ(count, 1) << "cube " << i << " walks " << s.first << "-" << s.second
                                << " twice";
            if (!walked.count({s.second, s.first})) {
                EXPECT_NE(faceOf(s.first, s.second).first, -1)
                    << "cube " << i << " leaves " << s.first << "-" << s.second
                    << " open inside the cell";
            }
        }
    }
}

// The right-hand rule over a triangle points toward the inside (below-iso) corners of its edges.
TEST(marchingCubesTables, trianglesFaceTheCornersBelowTheIsoLevel)
{
    for (int i = 1; i < 255; ++i)
        for (const auto& t : trianglesOf(i)) {
            const auto p0 = midpoint2(t[0]), p1 = midpoint2(t[1]), p2 = midpoint2(t[2]);
            const int u[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
            const int v[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
            const int n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                              u[0] * v[1] - u[1] * v[0]};
            int toward = 0;
            for (int e : t) {
                int a = marchingCubesEdgeCorners[e][0], b = marchingCubesEdgeCorners[e][1];
                if (!inside(i, a))
                    std::swap(a, b);
                for (int axis = 0; axis < 3; ++axis)
                    toward += (marchingCubesCornerOffsets[a][axis] -
                               marchingCubesCornerOffsets[b][axis]) *
                              n[axis];
            }
            EXPECT_GT(toward, 0) << "cube " << i << " triangle " << t[0] << " " << t[1] << " "
                                 << t[2];
        }
}

// Two cells that share a face must cut it the same way, or the surface tears along the face.
// For each face pattern (which of its four corners are inside), gather the segments that every
// row with that pattern draws on the face, seen from the lower side (a segment seen from the
// upper cell is walked the other way). A face whose inside corners sit on a diagonal is
// ambiguous; the table must still settle it the same way in every row that has it.
struct faceCuts {
    std::set<std::set<segment>> variants;
};

std::map<std::pair<int, int>, faceCuts> faceCutsByPattern()
{
    std::map<std::pair<int, int>, faceCuts> out; // key (axis, 4-bit pattern)
    for (int i = 0; i < 256; ++i)
        for (int axis = 0; axis < 3; ++axis)
            for (int side = 0; side < 2; ++side) {
                // Corners and edges of this face, named by their counterparts on the lower face.
                auto lower = [&](int corner) {
                    for (int c = 0; c < 8; ++c) {
                        bool same = true;
                        for (int a = 0; a < 3; ++a)
                            same = same && (a == axis ? marchingCubesCornerOffsets[c][a] == 0
                                                      : marchingCubesCornerOffsets[c][a] ==
                                                            marchingCubesCornerOffsets[corner][a]);
                        if (same)
                            return c;
                    }
                    return -1;
                };
                auto lowerEdge = [&](int e) {
                    const int a = lower(marchingCubesEdgeCorners[e][0]),
                              b = lower(marchingCubesEdgeCorners[e][1]);
                    for (int f = 0; f < 12; ++f)
                        if (marchingCubesEdgeCorners[f][0] == a &&
                            marchingCubesEdgeCorners[f][1] == b)
                            return f;
                    return -1;
                };
                int pattern = 0;
                for (int c = 0; c < 8; ++c)
                    if (marchingCubesCornerOffsets[c][axis] == side && inside(i, c))
                        pattern |= 1 << lower(c);
                std::set<segment> cuts;
                for (const auto& t : trianglesOf(i))
                    for (int k = 0; k < 3; ++k) {
                        const int e0 = t[k], e1 = t[(k + 1) % 3];
                        if (faceOf(e0, e1) != std::pair{axis, side})
                            continue;
                        cuts.insert(side == 0 ? segment{lowerEdge(e0), lowerEdge(e1)}
                                              : segment{lowerEdge(e1), lowerEdge(e0)});
                    }
                out[{axis, pattern}].variants.insert(cuts);
            }
    return out;
}

bool diagonal(int axis, int pattern)
{
    // The lower face's corners in order around it; a diagonal pair is two apart.
    static const int ring[3][4] = {{0, 3, 7, 4}, {0, 1, 5, 4}, {0, 1, 2, 3}};
    int bits[4];
    for (int k = 0; k < 4; ++k)
        bits[k] = (pattern >> ring[axis][k]) & 1;
    return bits[0] == bits[2] && bits[1] == bits[3] && bits[0] != bits[1];
}

TEST(marchingCubesTables, neighbouringCellsCutEveryFaceAlike)
{
    const auto cuts = faceCutsByPattern();
    ASSERT_EQ(cuts.size(), 3u * 16u);
    for (const auto& [key, found] : cuts) {
        ASSERT_EQ(found.variants.size(), 1u) << "axis " << key.first << " pattern " << key.second;
        // One segment separates a single corner or a side; a diagonal pattern needs two; an
        // empty or full face none.
        const int insideCorners = __builtin_popcount(unsigned(key.second));
        const std::size_t expected = insideCorners == 0 || insideCorners == 4 ? 0
                                     : diagonal(key.first, key.second)        ? 2
                                                                              : 1;
        EXPECT_EQ(found.variants.begin()->size(), expected)
            << "axis " << key.first << " pattern " << key.second;
    }
}

} // namespace
