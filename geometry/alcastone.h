// The alcastone's shape before it is blown up: a cube whose six faces carry n x n quads, laid out
// as two bands of three faces. Pure CPU code; genmesh.h builds the mesh from it.
//
// Band 1 runs over the faces z = +1, y = +1, z = -1 (rows along x), band 2 over x = +1, y = -1,
// x = -1 (rows along z). Each band has n + 1 rows of 3n + 1 vertices; band 2 follows band 1.
// Every vertex on band 2's border lies on a band-1 vertex; the quads that touch that border are
// welded to the band-1 vertices so the surface is closed.
#pragma once

#include <cstdint>

struct alcastoneSize {
    int n = 0;        // quads along each edge of each face
    int vertices = 0; // (6n + 2)(n + 1)
    int indices = 0;  // 36 n^2
};

// The sizes for a polygon budget: n = floor(sqrt(P * 1/12)), so 12 n^2 triangles never exceed P.
alcastoneSize alcastoneSizeFor(int polygons);

// Writes the (6n + 2)(n + 1) cube positions, 3 floats each, the first at `out` and each next one
// `stride` bytes further.
void writeCubePositions(int n, unsigned char* out, int stride);

// The lowest-numbered vertex j < v whose position (in `working`) lies within squared distance
// 0.0001 of vertex v's position (in `reference`); v itself when there is none. Positions are
// 3 floats at the start of each `stride`-byte vertex.
int findCoincidentPosition(int v, const unsigned char* reference, const unsigned char* working,
                           int stride);

// Writes the 36 n^2 indices of the two bands: per quad with corner vertex a and row width
// W = 3n + 1, the triangles (a, a+1, a+W) and (a+1, a+W+1, a+W). The quads on band 2's border
// pass each index through weld(v).
template <class Weld>
void writeCubeIndices(int n, std::uint16_t* out, Weld&& weld)
{
    const int w = 3 * n + 1;
    for (int band = 0; band < 2; ++band) {
        const int bandStart = band * w * (n + 1);
        for (int q = 0; q < n; ++q)
            for (int c = 0; c < 3 * n; ++c) {
                const int a = bandStart + q * w + c;
                int quad[6] = {a, a + 1, a + w, a + 1, a + w + 1, a + w};
                if (band == 1 && (q == 0 || q == n - 1 || c == 0 || c == 3 * n - 1))
                    for (int& v : quad)
                        v = weld(v);
                for (int v : quad)
                    *out++ = std::uint16_t(v);
            }
    }
}
