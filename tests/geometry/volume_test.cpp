// The density volume and the generated mesh on the Direct3D stand-in: building, the vertex
// buffer contents, the traces and failures, and the surfaces drawn and read back.
#include "geometry/genmesh.h"
#include "geometry/metamecklo.h"

#include "gpu_fixture.h"
#include "isosurface_checks.h"
#include "tests/support/democloud.h"

#include <cstring>
#include <memory>

namespace {

// Builds an n x n x n volume over a 5 x 5 x 5 box, so the default 25 samples are 0.2 apart.
// Constructing one sets the shared iso level to 1, so a test that wants another level sets it
// after this call. GoogleTest allows one stderr capture at a time, so this must not be called
// while another capture is open.
std::unique_ptr<densityvolume> volume(int n = 25, bool dynamic = true)
{
    testing::internal::CaptureStderr();
    auto v = std::make_unique<densityvolume>(testDevice(), n, n, n, 5.0f, 5.0f, 5.0f, dynamic);
    testing::internal::GetCapturedStderr();
    return v;
}

// Compares exactly: a tiny leftover counts as not zero, and so does a NaN, while a grid without
// cells counts as zero.
bool allZero(const grid& g)
{
    for (float c : g.cells)
        if (c != 0.0f)
            return false;
    return true;
}

// The surface in the volume's vertex buffer, as triangle records.
std::vector<isoTriangle> surfaceOf(densityvolume& v)
{
    // Three consecutive vertices make a triangle: vertex 7 goes to triangle 2, corner 1. The count
    // must be a multiple of 3. The 12 bytes copied below are three floats from the buffer's
    // working copy.
    std::vector<isoTriangle> tris(std::size_t(v.vertexCount / 3));
    for (int i = 0; i < v.vertexCount; ++i) {
        isoVertex& out = tris[std::size_t(i / 3)].vertex[i % 3];
        std::memcpy(out.position, v.vertexBuffer->position(i, false), 12);
        std::memcpy(out.normal, v.vertexBuffer->normal(i, false), 12);
    }
    return tris;
}

// The demo's cloud build.
int buildCloud(densityvolume& v)
{
    fillDemoCloud(v);
    return v.polygonise();
}

// [SECTION] Density volume

TEST(densityvolume, constructionSetsTheIsoLevelToOneAndTheSizes)
{
    // A level other than 1 beforehand, so that the 1 read back must come from the constructor.
    setIsoLevel(0.25f);
    auto v = volume();
    EXPECT_EQ(isolevel(), 1.0f);
    EXPECT_EQ(v->maxVertices, 150000);
    EXPECT_EQ(v->vertexBuffer->vertexCount, 150000);
    EXPECT_EQ(v->vertexBuffer->chunkCount, 3) << "a dynamic volume has its GPU buffers at once";
    EXPECT_TRUE(v->vertexBuffer->dynamic);
    EXPECT_EQ(v->triangles.size(), 50000u);
    EXPECT_EQ(v->gridA.cells.size(), 25u * 25 * 25);
    auto still = volume(25, false);
    EXPECT_EQ(still->maxVertices, 500000);
    EXPECT_EQ(still->vertexBuffer->chunkCount, 0);
    setIsoLevel(0.5f);
}

// The newest values alternate between the two grids: reset makes B the newest, the first step
// writes A from B, the second writes B from A. latestInA names the grid to read, so a change to
// step must keep the flag and the written grid together.
TEST(densityvolume, resetClearsAndStepsPingPongEndingInGridB)
{
    auto v = volume();
    v->reset();
    EXPECT_TRUE(allZero(v->gridA));
    EXPECT_TRUE(allZero(v->gridB));
    EXPECT_FALSE(v->latestInA);
    v->splat(0.05f, 10.0f, {0.5f, 0.5f, 0.5f});
    EXPECT_TRUE(allZero(v->gridA)) << "splats go into grid B";
    const float splatted = v->gridB.at(12, 12, 12);
    v->step();
    EXPECT_TRUE(v->latestInA);
    EXPECT_GT(v->gridA.at(12, 12, 12), 0.0f);
    EXPECT_LT(v->gridA.at(12, 12, 12), splatted);
    const float once = v->gridA.at(12, 12, 12);
    v->step();
    EXPECT_FALSE(v->latestInA);
    EXPECT_LT(v->gridB.at(12, 12, 12), once);
    EXPECT_EQ(v->gridA.at(0, 12, 12), 0.0f) << "grid A's outer layer stays zero";
    v->reset();
    EXPECT_TRUE(allZero(v->gridA));
    EXPECT_TRUE(allZero(v->gridB));

    // With 2 samples a side there is no interior sample to compute. Grid B keeps the splat and
    // grid A stays zero, although the flag now names A.
    auto thin = volume(2);
    thin->splat(0.5f, 10.0f, {0.5f, 0.5f, 0.5f});
    const std::vector<float> before = thin->gridB.cells;
    thin->step();
    EXPECT_TRUE(thin->latestInA) << "a grid below 3 cells only flips the flag";
    EXPECT_TRUE(allZero(thin->gridA));
    EXPECT_EQ(thin->gridB.cells, before);
}

// Every extracted triangle is kept: one raised sample gives 8 triangles and 24 vertices.
TEST(densityvolume, polygoniseKeepsEveryTriangleAndResetsTheGrids)
{
    auto v = volume();
    v->reset();
    // Set after the volume is built, since the constructor puts the level at 1. A sample of 1
    // among zeros is then crossed halfway along its grid edges, 0.1 away from it.
    setIsoLevel(0.5f);
    v->gridB.at(12, 12, 12) = 1.0f;
    // The raised sample is a corner of eight cells, and each cell cuts that corner off with one
    // triangle, which together make a closed octahedron.
    EXPECT_EQ(v->polygonise(), 8);
    EXPECT_EQ(v->vertexCount, 24);
    EXPECT_TRUE(allZero(v->gridA));
    EXPECT_TRUE(allZero(v->gridB));
    const auto tris = surfaceOf(*v);
    EXPECT_EQ(openEdges(tris), 0) << "no triangle missing";
    // Sample 12 lies at (12 - 12.5) * 0.2 = -0.1 on each axis, the inside point that the triangles
    // must face away from.
    expectOutwardFacing(tris, {-0.1f, -0.1f, -0.1f});
    for (int i = 0; i < 24; ++i) {
        const float* n = v->vertexBuffer->normal(i, false);
        const float* t = v->vertexBuffer->texcoord(0, i, false);
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const float raw = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
        EXPECT_NEAR(length, 1.0f, 1e-6f);
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(n[a] * raw, t[a], 1e-6f)
                << "texture set 0 holds the same direction, unnormalised";
    }

    // From the grid A when it holds the newest values.
    v->gridA.at(5, 5, 5) = 1.0f;
    // The sample was put into grid A by hand, so the flag is set by hand too; with the flag false,
    // polygonise would take grid B, which its last call cleared.
    v->latestInA = true;
    EXPECT_EQ(v->polygonise(), 8);
    EXPECT_FALSE(v->latestInA);
    // Sample 5 lies at -1.5 and the surface reaches 0.1 from it along an axis; 0.11 leaves room
    // for rounding.
    EXPECT_NEAR(v->vertexBuffer->position(0, false)[0], (5 - 12.5f) * 0.2f, 0.11f);

    // An empty grid leaves nothing to draw.
    EXPECT_EQ(v->polygonise(), 0);
    EXPECT_EQ(v->vertexCount, 0);
    // The armed failure shows that draw makes no DrawPrimitive call for zero vertices. As nothing
    // uses the fault up, the reset below keeps it from hitting a later draw.
    faultseam::failNext(fault::DrawPrimitive, E_FAIL);
    EXPECT_NO_THROW(v->draw());
    faultseam::reset();
}

TEST(densityvolume, theDemosCloudIsTheClosedSurfaceOf656Triangles)
{
    auto v = volume();
    EXPECT_EQ(buildCloud(*v), 656);
    EXPECT_EQ(v->vertexCount, 3 * 656);
    EXPECT_EQ(openEdges(surfaceOf(*v)), 0);
}

// A volume that is not dynamic gets its GPU buffers, sized to the surface, when it is filled.
TEST(densityvolume, aStaticVolumeCanBeDrawnOnceFilled)
{
    auto v = volume(25, false);
    v->reset();
    setIsoLevel(0.5f);
    v->gridB.at(12, 12, 12) = 1.0f;
    // The capture starts after volume() has returned, because that helper captures stderr itself.
    // The trace has to match in full, both spaces included.
    testing::internal::CaptureStderr();
    EXPECT_EQ(v->polygonise(), 8);
    const std::string trace = testing::internal::GetCapturedStderr();
    EXPECT_EQ(trace, "SET NR VERTICES =  24\n");
    EXPECT_EQ(v->vertexBuffer->chunkCount, 1);
    EXPECT_EQ(v->vertexBuffer->chunkVertexCounts[0], 24);
    EXPECT_FALSE(v->vertexBuffer->dynamic);
    EXPECT_NO_THROW(v->draw());
}

// [SECTION] Generated mesh

std::unique_ptr<mesh> alcastone(int polygons, std::string* trace = nullptr)
{
    // The generator lives only inside this helper while the mesh outlives it and belongs to the
    // caller. The printed stages are dropped unless a string is passed.
    meshgenerator gen(testDevice());
    std::unique_ptr<mesh> m;
    const std::string t =
        traceOf([&] { m.reset(gen.generateAlcastone(polygons, 1.0f, true, 1, false)); });
    if (trace)
        *trace = t;
    return m;
}

TEST(meshgenerator, tracesEveryStage)
{
    std::string trace;
    auto m = alcastone(12, &trace);
    const char* stages[] = {
        "generating alcastone\nnew mesh\nnew vb\n",
        "identity\nmesh created\njox satanas\njoxat satanas\n",
        "spherifys alcastone\nresettar bob\ncalcar normals\ncalcar texcoords\nupdates\nreturns\n"};
    std::size_t at = 0;
    for (const char* s : stages) {
        // Each search starts where the previous stage was found, so the stages must come in this
        // order. A stage that is not found leaves `at` as it was, and the remaining ones are still
        // looked for.
        const std::size_t found = trace.find(s, at);
        EXPECT_NE(found, std::string::npos) << s;
        at = found == std::string::npos ? at : found;
    }
    EXPECT_EQ(trace.substr(trace.size() - std::strlen(stages[2])), stages[2]);
}

TEST(meshgenerator, refusesBudgetsItCannotBuild)
{
    // The sizes tested in this file follow 12 * n * n triangles. A budget of 22187 still gives n =
    // 42, which is 36 * 42 * 42 = 63504 indices, and 22188 = 12 * 43 * 43 would be the first
    // budget for n = 43.
    meshgenerator gen(testDevice());
    expectFailure([&] { delete gen.generateAlcastone(11, 1.0f, true, 1, false); },
                  "keffo biatch, add more pollys, cheap bastard", ".\\genmesh");
    expectFailure([&] { delete gen.generateAlcastone(22188, 1.0f, true, 1, false); },
                  "auto throw(logic)", ".\\genmesh");
    std::unique_ptr<mesh> largest;
    testing::internal::CaptureStderr();
    largest.reset(gen.generateAlcastone(22187, 1.0f, true, 1, false));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(largest->indexBuffer->indexCount, 63504);
}

TEST(meshgenerator, alcastonesAreUnitSpheresWithOutwardNormals)
{
    struct stoneCase {
        int polygons, vertices, indices;
    };
    for (const stoneCase& c :
         {stoneCase{12, 16, 36}, stoneCase{4000, 2090, 11664}, stoneCase{6000, 3082, 17424}}) {
        auto m = alcastone(c.polygons);
        vertexbuffer& vb = *m->vertexBuffer;
        ASSERT_EQ(vb.vertexCount, c.vertices) << c.polygons;
        ASSERT_EQ(m->indexBuffer->indexCount, c.indices) << c.polygons;
        EXPECT_EQ(m->indexBuffer->chunkCount, 1);
        // Gets n back from 36 * n * n indices: 17424 / 36 = 484, so n = 22. The vertices form two
        // bands of n + 1 rows by w = 3n + 1 columns; for n = 22 each has 23 * 67 = 1541, and the
        // second starts at index 1541.
        const int n = int(std::lround(std::sqrt(c.indices / 36.0)));
        const int w = 3 * n + 1, band2 = w * (n + 1);
        std::vector<bool> used(std::size_t(c.vertices), false);
        for (int i = 0; i < c.indices; ++i) {
            const int v = *m->indexBuffer->indexAt(i);
            used[std::size_t(v)] = true;
            if (v >= band2) {
                const int r = (v - band2) / w, col = (v - band2) % w;
                EXPECT_TRUE(r > 0 && r < n && col > 0 && col < 3 * n)
                    << "a border vertex of band 2 is used: " << v;
            }
        }
        int unused = 0;
        for (int v = 0; v < c.vertices; ++v) {
            const float* p = vb.position(v, false);
            const float* nrm = vb.normal(v, false);
            const float* ref = vb.position(v, true);
            EXPECT_EQ(std::memcmp(p, ref, 24), 0)
                << "positions and normals agree in both copies, vertex " << v;
            if (!used[std::size_t(v)]) {
                ++unused;
                EXPECT_EQ(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2], 0.0f);
                continue;
            }
            const float r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            EXPECT_NEAR(r, 1.0f, 1e-6f) << c.polygons << " vertex " << v;
            // With 12 triangles the stone has only a cube's 8 corners, whose normals blend flat
            // faces at right angles, hence the looser bound of 0.75.
            EXPECT_GT(nrm[0] * p[0] + nrm[1] * p[1] + nrm[2] * p[2],
                      c.polygons == 12 ? 0.75f : 0.99f)
                << "normal close to the position, vertex " << v;
        }
        // The border of band 2 has 2 * (3n + 1) + 2 * (n - 1) = 8n vertices, and these are the
        // ones no index names. For n = 1 the border is the whole band, 8 of 16 vertices.
        EXPECT_EQ(unused, 8 * n) << c.polygons;
        // Working copy: mode-0 coordinates, scaled (1 + raw) * 2; reference: the cube's box
        // projection (1 + raw) * 1.
        const float* tw = vb.texcoord(0, 0, false);
        const float* tr = vb.texcoord(0, 0, true);
        EXPECT_GE(tw[0], 2.0f);
        EXPECT_LE(tw[0], 4.0f);
        EXPECT_FLOAT_EQ(tr[0], 1.0f + 0.1f)
            << "vertex 0 sits at (1, -1, 1) on the cube: x dominant, u = z / 10";
    }
}

// [SECTION] Drawn surfaces

// Pixels whose centre lies in the projection of any triangle, with world * view * projection.
std::vector<bool> coverageOf(const std::vector<isoTriangle>& tris, const matrix& transform)
{
    std::vector<bool> covered(std::size_t(screenSize * screenSize), false);
    for (const auto& t : tris) {
        float sx[3], sy[3];
        for (int k = 0; k < 3; ++k) {
            const float* p = t.vertex[k].position;
            float c[4];
            for (int col = 0; col < 4; ++col)
                c[col] = p[0] * transform.at(0, col) + p[1] * transform.at(1, col) +
                         p[2] * transform.at(2, col) + transform.at(3, col);
            // After the division by w, x = -1 is the left edge and y = 1 the top one, because
            // picture rows run downwards. Nothing is clipped, so the vertices have to lie in front
            // of the camera.
            sx[k] = (c[0] / c[3] + 1.0f) * 0.5f * screenSize;
            sy[k] = (1.0f - c[1] / c[3]) * 0.5f * screenSize;
        }
        // Twice the signed area. Dividing the edge values by it makes them positive inside for
        // either winding, so back faces count as covered too; a triangle of zero area is skipped
        // because of that division.
        const float area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
        if (area == 0.0f)
            continue;
        const int x0 = std::max(0, int(std::min({sx[0], sx[1], sx[2]}))),
                  x1 = std::min(screenSize - 1, int(std::max({sx[0], sx[1], sx[2]})));
        const int y0 = std::max(0, int(std::min({sy[0], sy[1], sy[2]}))),
                  y1 = std::min(screenSize - 1, int(std::max({sy[0], sy[1], sy[2]})));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const float px = x + 0.5f, py = y + 0.5f;
                float e[3];
                for (int k = 0; k < 3; ++k) {
                    const int j = (k + 1) % 3;
                    e[k] = ((sx[j] - sx[k]) * (py - sy[k]) - (sy[j] - sy[k]) * (px - sx[k])) / area;
                }
                if (e[0] >= 0 && e[1] >= 0 && e[2] >= 0)
                    covered[std::size_t(y * screenSize + x)] = true;
            }
    }
    return covered;
}

// The picture covers what the triangles cover; a pixel may differ only on the outline (a
// neighbour of it differs in expected coverage). Returns the number of covered pixels.
int expectCoverage(const std::vector<std::uint32_t>& pixels, const std::vector<bool>& expected)
{
    int covered = 0, outline = 0;
    for (int y = 0; y < screenSize; ++y)
        for (int x = 0; x < screenSize; ++x) {
            const bool want = expected[std::size_t(y * screenSize + x)];
            covered += want;
            if (lit(pixels, x, y) == want)
                continue;
            // The rasteriser may decide a pixel on the outline either way, but one whose
            // neighbours all have the same expected value must agree. Places off the screen are
            // left out of the search.
            bool edge = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < screenSize && ny < screenSize)
                        edge = edge || expected[std::size_t(ny * screenSize + nx)] != want;
                }
            ++outline;
            EXPECT_TRUE(edge) << "pixel " << x << " " << y
                              << (want ? " should be covered" : " should be clear");
        }
    EXPECT_LT(outline, covered / 10 + 8);
    return covered;
}

// The camera: 3 units back along z, looking down +z, field of view 1 radian.
void camera(matrix& view, matrix& projection)
{
    // The same matrices go to the device and back to the caller, so the picture and coverageOf
    // work from one camera. Row 3 holds the translation, as points are row vectors.
    view.identity();
    view.at(3, 2) = 3.0f;
    projection.perspective(1.0f);
    device* dev = testDevice();
    dev->setView(view);
    dev->setProjection(projection);
}

TEST(drawnSurfaces, theAlcastoneCoversItsProjectedDisc)
{
    auto m = alcastone(6000);
    m->worldMatrix.rotation(0.3f, 0.5f, 0.0f);
    matrix view, projection, transform;
    camera(view, projection);
    m->worldMatrix.multiply(transform, view);
    transform.multiply(transform, projection);
    // Back faces culled as the demo's default state does: the front half must cover the disc.
    const auto pixels = drawAndRead([&] { m->draw(); }, true);
    savePng(pixels, "alcastone.png");
    std::vector<isoTriangle> tris(std::size_t(m->indexBuffer->indexCount / 3));
    for (int i = 0; i < m->indexBuffer->indexCount; ++i)
        std::memcpy(tris[std::size_t(i / 3)].vertex[i % 3].position,
                    m->vertexBuffer->position(*m->indexBuffer->indexAt(i), false), 12);
    const int covered = expectCoverage(pixels, coverageOf(tris, transform));
    // A unit sphere at distance 3: radius tan(asin(1/3)) * cot(0.5) of the half screen.
    const float radius = std::tan(std::asin(1.0f / 3.0f)) / std::tan(0.5f) * screenSize / 2;
    // The radius is 0.354 / 0.546 = 0.647 of the half screen. This does not depend on the mesh, so
    // a stone of the wrong size fails here even though it matches its own triangles.
    EXPECT_NEAR(covered, 3.14159f * radius * radius, 0.04f * 3.14159f * radius * radius);
}

TEST(drawnSurfaces, theCloudSurfaceCoversItsProjection)
{
    auto v = volume();
    ASSERT_EQ(buildCloud(*v), 656);
    v->worldMatrix.rotation(0.4f, -0.6f, 0.2f);
    matrix view, projection, transform;
    camera(view, projection);
    v->worldMatrix.multiply(transform, view);
    transform.multiply(transform, projection);
    const auto pixels = drawAndRead([&] { v->draw(); }, true);
    savePng(pixels, "cloud.png");
    const int covered = expectCoverage(pixels, coverageOf(surfaceOf(*v), transform));
    // An empty surface and an empty picture would agree with each other, so the cloud also has to
    // cover a real area.
    EXPECT_GT(covered, 500);
}

// Drawn lit by a white light shining along the view direction, back faces culled: surfaces
// whose winding and normals face the camera come out bright, back faces would be dark.
template <typename F>
std::vector<std::uint32_t> drawLit(F&& draw)
{
    device* dev = testDevice();
    return drawAndRead(
        [&] {
            // With ambient at 0 and specular off only the diffuse term is left, so brightness
            // follows the cosine between normal and light.
            D3DLIGHT9 light{};
            light.Type = D3DLIGHT_DIRECTIONAL;
            light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
            light.Direction = {0.0f, 0.0f, 1.0f};
            dev->d3ddev->SetLight(0, &light);
            dev->d3ddev->LightEnable(0, TRUE);
            dev->setDefaultMaterial();
            dev->d3ddev->SetRenderState(D3DRS_AMBIENT, 0);
            dev->d3ddev->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
            dev->setLighting(true);
            draw();
            dev->setLighting(false);
        },
        true);
}

int red(const std::vector<std::uint32_t>& pixels, int x, int y)
{
    // Pixels are 0xAARRGGBB: 0xFFC08040 gives 0xC0 = 192.
    return int((pixels[std::size_t(y * screenSize + x)] >> 16) & 0xFF);
}

TEST(drawnSurfaces, litSurfacesFaceTheCamera)
{
    matrix view, projection;
    camera(view, projection);
    auto stone = alcastone(6000);
    const auto sphere = drawLit([&] { stone->draw(); });
    savePng(sphere, "alcastone_lit.png");
    // Facing the light at the centre. 36 pixels right of it the view ray meets the sphere at
    // about (0.704, 0, -0.710): diffuse 0.71 of 255.
    EXPECT_GE(red(sphere, 64, 64), 250);
    EXPECT_NEAR(red(sphere, 64 + 36, 64), 181, 8);

    auto v = volume();
    buildCloud(*v);
    const auto cloud = drawLit([&] { v->draw(); });
    savePng(cloud, "cloud_lit.png");
    int covered = 0, bright = 0;
    for (int y = 0; y < screenSize; ++y)
        for (int x = 0; x < screenSize; ++x)
            if ((cloud[std::size_t(y * screenSize + x)] & 0xFFFFFF) != (clearColour & 0xFFFFFF)) {
                ++covered;
                bright += red(cloud, x, y) > 128;
            }
    EXPECT_GT(covered, 500);
    EXPECT_GT(bright, covered / 2) << "most of what the camera sees faces it";
}

} // namespace
