// Each of the demo's big images, as start-up loads it, in three measures: decoding the file's bytes
// (decode), making the smaller levels from the decoded one (mips), and the whole call the demo
// makes, D3DXCreateTextureFromFileA, reading, decoding, making the levels and uploading them
// (load). Upload is then load minus the other two, less the file read. Run from build/data:
//   cd build/data && ../bench/d3dx/bench_d3dx
#include "platform/d3dx/d3dx9.h"
#include "platform/d3dx/imagedecode.h"
#include "tests/support/gpu.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

// The demo's images of 512 pixels and more, in the order start-up loads them.
const char* const files[] = {
    "greets.png",   "qev.png",      "star.jpg",          "data/im1.png",     "data/im2.png",
    "data/im3.png", "data/im4.png", "data/endimage.png", "data/zefhead.png", "data/zefkuk.png"};

std::vector<unsigned char> bytesOf(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

IDirect3DDevice9* device()
{
    static IDirect3DDevice9* dev =
        qevtest::readyGpu({.width = 64, .height = 48, .title = "bench"}).dev;
    return dev;
}

void decode(benchmark::State& state)
{
    const std::vector<unsigned char> bytes = bytesOf(files[state.range(0)]);
    state.SetLabel(files[state.range(0)]);
    for (auto _ : state) {
        decodedImage image;
        if (!decodeImage(bytes.data(), bytes.size(), d3dxMaxImageSide, image))
            state.SkipWithError("not decoded: is the working directory build/data?");
        benchmark::DoNotOptimize(image.top.argb.data());
    }
}

void mips(benchmark::State& state)
{
    const std::vector<unsigned char> bytes = bytesOf(files[state.range(0)]);
    decodedImage image;
    if (!decodeImage(bytes.data(), bytes.size(), d3dxMaxImageSide, image))
        state.SkipWithError("not decoded: is the working directory build/data?");
    state.SetLabel(files[state.range(0)]);
    for (auto _ : state) {
        imageLevel level = image.top;
        while (level.width > 1 || level.height > 1)
            level = halveLevel(level);
        benchmark::DoNotOptimize(level.argb.data());
    }
}

void load(benchmark::State& state)
{
    state.SetLabel(files[state.range(0)]);
    for (auto _ : state) {
        IDirect3DTexture9* texture = nullptr;
        if (D3DXCreateTextureFromFileA(device(), files[state.range(0)], &texture) != D3D_OK)
            state.SkipWithError("not loaded: is the working directory build/data?");
        if (texture)
            texture->Release();
    }
}

constexpr int count = int(std::size(files));
BENCHMARK(decode)->DenseRange(0, count - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(mips)->DenseRange(0, count - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(load)->DenseRange(0, count - 1)->Unit(benchmark::kMillisecond);

} // namespace
