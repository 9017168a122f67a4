// The demo's main function: opens the display, makes the render targets, starts the clock and
// runs the frame loop until a quit request or a failure leaves it as an exception.
#include "demo/main.h"

#include "d3d/dxbase.h"
#include "d3d/dxdevice.h"
#include "d3d/screenquad.h"
#include "demo/clock.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The window's icon: an amber ring with a tail, the letter of the demo's name, on transparency.
void registerProgramIcon()
{
    constexpr int size = 32;
    std::vector<std::uint32_t> argb(size * size, 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = x + 0.5f - 15.0f, dy = y + 0.5f - 15.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            const bool ring = r > 9.0f && r < 14.0f;
            const bool tail = x >= 18 && x <= 29 && std::abs((x - y)) <= 2 && y >= 18;
            if (ring || tail) {
                const auto shade = static_cast<std::uint32_t>(160 + 3 * y);
                argb[y * size + x] = 0xFF000000u | (0xFFu << 16) | (shade << 8) | 0x20u;
            }
        }
    }
    registerIconResource(programIconId, argb.data(), size, size);
}

// What a frame draws between the clears and the present, as a function of the scene time. Every
// scene pumps one window message before it draws; for now that is all a frame does.
void drawScene(device& dev, float /*t*/)
{
    dev.pump();
}

} // namespace

void demoMain()
{
    registerProgramIcon();
    display screen;
    const displayconfig config{1, 640, 480, 75, D3DFMT_X8R8G8B8, 1};
    device* dev = screen.createDevice(config);

    democlock clock;
    clock.startFirstHalf();
    screenquad quad(dev);
    const int sceneTarget = dev->createTarget(dev->width(), dev->height(), D3DFMT_A8R8G8B8, 0);
    const int glowTarget = dev->createTarget(dev->width(), dev->height(), D3DFMT_A8R8G8B8, 0);
    const int scratchTarget = dev->createTarget(dev->width(), dev->height(), D3DFMT_A8R8G8B8, 0);
    clock.startSecondHalf();

    const int cleared[4] = {0, sceneTarget, glowTarget, scratchTarget};
    for (;;) {
        Sleep(3);
        const float t = clock.advance();
        for (const int target : cleared) {
            dev->begin(target, 0, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
            dev->end();
        }
        drawScene(*dev, t);
        dev->setAlphaBlend(false);
        dev->end();
        dev->present();
    }
}
