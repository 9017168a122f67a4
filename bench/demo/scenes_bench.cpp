// Render cost of each scene at 640 x 480 on this machine's GL driver: whole frames drawn with the
// demo's frame function at 60 steps per second through 10 seconds of each scene, each one read
// back so that the driver has finished it. Frames per second are the items per second.
//
// The rendering runs on the GL driver's own threads, so the benchmark's per-thread CPU time says
// little: frames per second are in real time, and cpu_ms is the CPU time of the whole process
// (every thread) per frame, which does not depend on how busy the machine is.
//
// Start-up (the content as the demo builds it, from the images in the working directory) is
// measured once, as the time from process start to the first finished frame.
#include "demo/content.h"
#include "platform/d3d9/inspect.h"
#include "tests/support/gpu.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const auto processStart = std::chrono::steady_clock::now();
content* demo = nullptr;
std::vector<std::uint32_t> frame;

void finishedFrame(float t)
{
    drawFrame(*demo, t);
    qev_d3d9::readBack(demo->dev->targetSurfaces[0], frame);
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

void scene(benchmark::State& state, double from)
{
    long k = 0;
    const double cpuStart = processCpuSeconds();
    for (auto _ : state) {
        finishedFrame(float(from + double(k % 600) / 60.0));
        ++k;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["cpu_ms"] = 1000.0 * (processCpuSeconds() - cpuStart) / double(k);
}

void tunnel(benchmark::State& state)
{
    scene(state, 0.0);
}
void cloud(benchmark::State& state)
{
    scene(state, 20.0);
}
void cloudWithPictures(benchmark::State& state)
{
    scene(state, 100.0);
}

// 600 frames: the 10 seconds of each range at 60 steps per second.
BENCHMARK(tunnel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(600);
BENCHMARK(cloud)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(600);
BENCHMARK(cloudWithPictures)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(600);

} // namespace

int main(int argc, char** argv)
{
    qevtest::useOffscreenDriver();
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    demo = new content;
    finishedFrame(0.0f);
    const double firstFrame =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - processStart).count();
    std::printf("process start to first finished frame: %.3f s\n", firstFrame);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
