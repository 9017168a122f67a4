// Checks on extracted surfaces shared by the CPU and GPU suites.
#pragma once

#include "geometry/isosurface.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

using positionKey = std::array<std::uint32_t, 3>;

inline positionKey keyOf(const float p[3])
{
    positionKey k;
    std::memcpy(k.data(), p, sizeof k);
    return k;
}

// Edges, compared by position, that are not walked exactly once in each direction by the
// triangles: 0 for a closed surface whose triangles all wind the same way. Each failing edge is
// reported with its end points.
inline int openEdges(const std::vector<isoTriangle>& tris)
{
    std::map<std::pair<positionKey, positionKey>, int> walked;
    for (const auto& t : tris)
        for (int k = 0; k < 3; ++k)
            ++walked[{keyOf(t.vertex[k].position), keyOf(t.vertex[(k + 1) % 3].position)}];
    int open = 0;
    for (const auto& [edge, count] : walked) {
        const auto back = walked.find({edge.second, edge.first});
        if (count == 1 && back != walked.end() && back->second == 1)
            continue;
        ++open;
        if (open <= 5) {
            float a[3], b[3];
            std::memcpy(a, edge.first.data(), sizeof a);
            std::memcpy(b, edge.second.data(), sizeof b);
            ADD_FAILURE() << "edge (" << a[0] << ", " << a[1] << ", " << a[2] << ") -> (" << b[0]
                          << ", " << b[1] << ", " << b[2] << ") walked " << count << " times, back "
                          << (back == walked.end() ? 0 : back->second);
        }
    }
    return open;
}

// The right-hand-rule normal of a triangle, not normalised.
inline std::array<float, 3> windingNormal(const isoTriangle& t)
{
    const float* p0 = t.vertex[0].position;
    const float* p1 = t.vertex[1].position;
    const float* p2 = t.vertex[2].position;
    const float u[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const float v[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

// Both the winding (right-hand rule) and the stored normals point away from `centre`.
inline void expectOutwardFacing(const std::vector<isoTriangle>& tris,
                                const std::array<float, 3>& centre)
{
    for (const auto& t : tris) {
        const float* p0 = t.vertex[0].position;
        const float* p1 = t.vertex[1].position;
        const float* p2 = t.vertex[2].position;
        const auto n = windingNormal(t);
        float out[3];
        for (int a = 0; a < 3; ++a)
            out[a] = (p0[a] + p1[a] + p2[a]) / 3.0f - centre[a];
        EXPECT_GT(n[0] * out[0] + n[1] * out[1] + n[2] * out[2], 0.0f) << "winding faces inward";
        for (const auto& vx : t.vertex) {
            float away[3];
            for (int a = 0; a < 3; ++a)
                away[a] = vx.position[a] - centre[a];
            EXPECT_GT(vx.normal[0] * away[0] + vx.normal[1] * away[1] + vx.normal[2] * away[2],
                      0.0f)
                << "normal faces inward";
        }
    }
}
