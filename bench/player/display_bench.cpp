// What the player's on-screen display costs a frame: a cloud frame of the demo drawn and read back
// (so that the driver has finished it), with and without the display drawn over it. The
// difference of the two is the display's cost; frames per second are the items per second.
#include "demo/content.h"
#include "platform/d3d9/inspect.h"
#include "player/osd.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

content* demo = nullptr;
osd* shownDisplay = nullptr;
std::vector<std::uint32_t> frame;

void frames(benchmark::State& state, bool shown)
{
    osdView view;
    view.time = 37.0;
    view.end = 110.0;
    view.chapter = "cloud";
    view.showVolume = true;
    long k = 0;
    for (auto _ : state) {
        const float t = 37.0f + float(k++ % 600) / 60.0f;
        drawFrame(*demo, t);
        if (shown) {
            view.time = t;
            shownDisplay->draw(view, demo->dev->targetSurfaces[0]);
        }
        qev_d3d9::readBack(demo->dev->targetSurfaces[0], frame);
    }
    state.SetItemsProcessed(state.iterations());
}

void withoutDisplay(benchmark::State& state)
{
    frames(state, false);
}
void withDisplay(benchmark::State& state)
{
    frames(state, true);
}
BENCHMARK(withoutDisplay)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(withDisplay)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    demo = new content;
    shownDisplay = new osd(demo->dev->d3ddev);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
