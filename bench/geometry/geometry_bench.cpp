// The geometry's costs: the cloud surface build (and its parts, to see what dominates), the
// generated mesh, and the tunnel's per-frame work on the point mesh.
#include "geometry/genmesh.h"
#include "geometry/metamecklo.h"

#include "tests/support/democloud.h"
#include "tests/support/device.h"
#include "tests/support/trace.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

device* benchDevice()
{
    return qevtest::sharedDevice({.width = 64, .height = 64, .title = "geometry"});
}

using qevtest::quietly;

std::unique_ptr<densityvolume> cloudVolume()
{
    std::unique_ptr<densityvolume> v;
    quietly([&] {
        v = std::make_unique<densityvolume>(benchDevice(), 25, 25, 25, 5.0f, 5.0f, 5.0f, true);
    });
    return v;
}

// The whole build as start-up does it: reset, two splats, two steps, polygonise.
void cloudBuild(benchmark::State& state)
{
    auto v = cloudVolume();
    int triangles = 0;
    for (auto _ : state) {
        // polygonise ends by resetting the volume, so the field has to be filled again for each
        // build.
        fillDemoCloud(*v);
        triangles = v->polygonise();
    }
    state.counters["triangles"] = triangles;
}
BENCHMARK(cloudBuild)->Unit(benchmark::kMillisecond);

// Its parts: the field work, the extraction alone, and polygonise (extraction, vertex writes,
// upload, reset).
void cloudField(benchmark::State& state)
{
    auto v = cloudVolume();
    for (auto _ : state) {
        fillDemoCloud(*v);
        benchmark::DoNotOptimize(v->gridB.cells.data());
    }
}
BENCHMARK(cloudField)->Unit(benchmark::kMillisecond);

void cloudExtract(benchmark::State& state)
{
    auto v = cloudVolume();
    // Filled once: only the extraction runs in the loop, without polygonise's reset.
    fillDemoCloud(*v);
    for (auto _ : state)
        benchmark::DoNotOptimize(extractIsoSurface(v->gridB, v->triangles.data(), 50000, 0.2f));
}
BENCHMARK(cloudExtract)->Unit(benchmark::kMillisecond);

void cloudPolygonise(benchmark::State& state)
{
    auto v = cloudVolume();
    for (auto _ : state) {
        // The refill that the reset makes necessary is kept out of the time; cloudField measures
        // it.
        state.PauseTiming();
        fillDemoCloud(*v);
        state.ResumeTiming();
        benchmark::DoNotOptimize(v->polygonise());
    }
}
BENCHMARK(cloudPolygonise)->Unit(benchmark::kMillisecond);

void cloudUpload(benchmark::State& state)
{
    // No fill or polygonise here: the buffer goes up as the constructor left it.
    auto v = cloudVolume();
    for (auto _ : state)
        v->vertexBuffer->upload();
}
BENCHMARK(cloudUpload)->Unit(benchmark::kMillisecond);

void alcastone6000(benchmark::State& state)
{
    meshgenerator gen(benchDevice());
    for (auto _ : state) {
        mesh* m = nullptr;
        quietly([&] { m = gen.generateAlcastone(6000, 1.0f, true, 1, false); });
        // Deleted in the loop, so the time includes freeing the mesh as well as building it.
        delete m;
    }
}
BENCHMARK(alcastone6000)->Unit(benchmark::kMillisecond);

// One tunnel frame's mesh work: 52 rings of 52 points rewritten from t, normals, upload.
void tunnelFrame(benchmark::State& state)
{
    meshgenerator gen(benchDevice());
    std::unique_ptr<mesh> points;
    // The loop below writes points 0 to 52 * 51 + 51 = 2703, so the generated mesh must hold at
    // least 2704.
    quietly([&] { points.reset(gen.generateAlcastone(6000, 1.0f, true, 1, false)); });
    float t = 1.0f;
    for (auto _ : state) {
        const float c = std::cos(t) * std::cos(t);
        const float z0 = std::fmod(t * t, 10.0f);
        for (int j = 0; j < 52; ++j)
            for (int i = 0; i < 52; ++i) {
                // Each ring lies on a unit circle around (sin(0.1j + t), c), turned one radian
                // further than the ring before it. For t = 1 and j = 10 the centre is (0.91, 0.29)
                // and, with z0 = 1, the depth is 9.
                const double a = i * 33.10422816311423 + j;
                float* p = points->vertexBuffer->position(52 * j + i, false);
                p[0] = float(std::cos(a) + std::sin(0.1 * j + t));
                p[1] = float(std::sin(a) + c);
                p[2] = float(j) - z0;
            }
        // The normals are computed from the positions just written, and the upload sends the
        // result, so it comes last.
        points->computeNormals(false);
        points->vertexBuffer->upload();
        // Moving t on gives the next iteration new positions, as successive frames would.
        t += 0.016f;
    }
}
BENCHMARK(tunnelFrame)->Unit(benchmark::kMicrosecond);

void tunnelNormals(benchmark::State& state)
{
    meshgenerator gen(benchDevice());
    std::unique_ptr<mesh> points;
    // These positions stay the same between passes; set against tunnelFrame, the figure shows the
    // normals' share of a frame.
    quietly([&] { points.reset(gen.generateAlcastone(6000, 1.0f, true, 1, false)); });
    for (auto _ : state)
        points->computeNormals(false);
}
BENCHMARK(tunnelNormals)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
