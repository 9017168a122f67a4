// Cost of an empty frame: the four clears of the main loop, one pumped message, the frame's
// close and the present, without the loop's sleeps (3 ms before, 10 ms after a windowed present).
#include "d3d/dxbase.h"
#include "d3d/dxdevice.h"
#include "tests/support/gpu.h"
#include "tests/support/trace.h"

#include <benchmark/benchmark.h>

namespace {

device* dev = nullptr;
int targets[4] = {0, 0, 0, 0};

void makeDevice()
{
    // Start-up writes its trace; keep it out of the benchmark's report.
    qevtest::quietly([] {
        static display screen;
        dev = screen.createDevice(displayconfig{1, 640, 480, 75, D3DFMT_X8R8G8B8, 1});
        for (int i = 1; i < 4; ++i)
            targets[i] = dev->createTarget(dev->width(), dev->height(), D3DFMT_A8R8G8B8, 0);
    });
    // The wrapper's copy decides the pause after a present; the device stays windowed.
    dev->presentParameters.Windowed = FALSE;
}

void emptyFrame(benchmark::State& state)
{
    for (auto _ : state) {
        for (const int target : targets) {
            dev->begin(target, 0, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
            dev->end();
        }
        dev->pump();
        dev->setAlphaBlend(false);
        dev->end();
        dev->present();
    }
}
BENCHMARK(emptyFrame)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

void pumpWithNothingPending(benchmark::State& state)
{
    for (auto _ : state)
        dev->pump();
}
BENCHMARK(pumpWithNothingPending)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qevtest::useOffscreenDriver();
    makeDevice();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
