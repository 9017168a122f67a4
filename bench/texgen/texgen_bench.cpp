// Speed of the texture generator: the two stored programs, and the heavy operators alone.
// Target: both stored programs together under 15 ms on one core.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "texgen/operators.h"
#include "texgen/texgen.h"

namespace {

using namespace qev::texgen;

void buildProgram(benchmark::State& state, const unsigned char* program)
{
    std::vector<std::uint32_t> pixels(256 * 256);
    for (auto _ : state) {
        buildTexture(program, pixels.data(), 1024);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void marble(benchmark::State& state)
{
    buildProgram(state, marbleProgram);
}
void rings(benchmark::State& state)
{
    buildProgram(state, ringsProgram);
}

void bothStoredPrograms(benchmark::State& state)
{
    std::vector<std::uint32_t> pixels(256 * 256);
    for (auto _ : state) {
        buildTexture(marbleProgram, pixels.data(), 1024);
        buildTexture(ringsProgram, pixels.data(), 1024);
        benchmark::DoNotOptimize(pixels.data());
    }
}

// A varied source channel for the filters.
channel plasmaChannel()
{
    channel c;
    const int p[2] = {42, 3};
    opPlasma(c, p, nullptr);
    return c;
}

// Runs op on a fresh copy of the source each time (the blur uses its input as scratch).
void runFilter(benchmark::State& state, opFunction op, std::vector<int> params,
               std::vector<const channel*> sources)
{
    channel dst;
    std::vector<channel> inputs(sources.size());
    channel* args[maxInputs] = {};
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < sources.size(); ++i) {
            inputs[i] = *sources[i];
            args[i] = sources[i] ? &inputs[i] : nullptr;
        }
        state.ResumeTiming();
        op(dst, params.data(), args);
        benchmark::DoNotOptimize(dst.v);
    }
}

void blur8(benchmark::State& state)
{
    const channel src = plasmaChannel();
    runFilter(state, opBlur, {8}, {&src});
}

void motionBlur(benchmark::State& state)
{
    const channel src = plasmaChannel();
    runFilter(state, opMotionBlur, {static_cast<int>(state.range(0)), 37}, {&src});
}

void cells64(benchmark::State& state)
{
    runFilter(state, opCells, {7, 0, 64}, {});
}

void fractalNoise(benchmark::State& state)
{
    runFilter(state, opFractalNoise, {7, 0x22, 0}, {});
}

} // namespace

BENCHMARK(marble)->Unit(benchmark::kMillisecond);
BENCHMARK(rings)->Unit(benchmark::kMillisecond);
BENCHMARK(bothStoredPrograms)->Unit(benchmark::kMillisecond);
BENCHMARK(blur8)->Unit(benchmark::kMillisecond);
BENCHMARK(motionBlur)->Arg(6)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(cells64)->Unit(benchmark::kMillisecond);
BENCHMARK(fractalNoise)->Unit(benchmark::kMillisecond);
