// The bitmap font: building the atlas (the target is under 50 ms) and drawing the demo's longest
// caption line. Runs on Mesa through SDL's offscreen driver.
#include "font/font.h"

#include "demo/captions.h"
#include "tests/support/device.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// The longest caption line, drawn as the cloud scene draws it.
const char* longestCaption()
{
    const char* longest = captionLines[0].text;
    for (const captionLine& line : captionLines)
        if (std::strlen(line.text) > std::strlen(longest))
            longest = line.text;
    return longest;
}

// The whole build: the atlas texture, the glyphs rendered and converted, the vertex buffer.
void atlasBuild(benchmark::State& state)
{
    device* dev = qevtest::sharedDevice();
    for (auto _ : state) {
        font f(dev);
        benchmark::DoNotOptimize(f.build());
    }
}
BENCHMARK(atlasBuild)->Unit(benchmark::kMillisecond);

// One caption line: states, two locked batches, two draws (CPU side of the calls).
void captionLine(benchmark::State& state)
{
    device* dev = qevtest::sharedDevice();
    font f(dev);
    f.build();
    const char* text = longestCaption();
    state.SetLabel(std::to_string(std::strlen(text)) + " characters");
    dev->begin(0, 0, D3DCLEAR_TARGET);
    for (auto _ : state)
        f.drawText(0.5f, 0.4f, 0, 0.05f, 0.08f, 0, 0xFFFFFFFF, text, true, 0.6f, 0.1f, 1);
    dev->end();
}
BENCHMARK(captionLine)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
