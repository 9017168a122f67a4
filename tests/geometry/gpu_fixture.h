// The GPU suites' one device (a square back buffer) and the helpers they share: traces,
// failures, drawing and reading back, PNGs.
#pragma once

#include "app/exception.h"
#include "d3d/dxdevice.h"
#include "platform/core/faults.h"
#include "tests/support/device.h"
#include "tests/support/pixels.h"
#include "tests/support/trace.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

constexpr int screenSize = 128;
constexpr DWORD clearColour = 0x00203040;

inline device* testDevice()
{
    return qevtest::sharedDevice({.width = screenSize, .height = screenSize, .title = "geometry"});
}

using qevtest::traceOf;

// fn throws qev_d3d::exception with this message from this file.
template <typename F>
void expectFailure(F&& fn, const char* message, const char* file)
{
    bool thrown = false;
    testing::internal::CaptureStderr();
    try {
        fn();
    } catch (const qev_d3d::exception&) {
        thrown = true;
    }
    testing::internal::GetCapturedStderr();
    faultseam::reset();
    ASSERT_TRUE(thrown) << message << " from " << file;
    EXPECT_STREQ(qev_d3d::errorRecord.message, message);
    EXPECT_STREQ(qev_d3d::errorRecord.file, file);
}

// Clears the back buffer, sets plain states (no lighting, no culling, depth test on, stage 0
// passing the diffuse colour, white without a vertex colour), runs draw, and reads back.
template <typename F>
std::vector<std::uint32_t> drawAndRead(F&& draw, bool cull = false)
{
    device* dev = testDevice();
    dev->begin(0, clearColour, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
    dev->setLighting(false);
    if (cull)
        dev->cullCCW();
    else
        dev->cullNone();
    dev->setDepthTest(true);
    dev->setZWrite(true);
    dev->setAlphaBlend(false);
    dev->setTexture(0, nullptr);
    dev->d3ddev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->d3ddev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    dev->d3ddev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev->d3ddev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    dev->d3ddev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    draw();
    dev->end();
    std::vector<std::uint32_t> pixels = qevtest::readTarget(dev, 0);
    EXPECT_EQ(pixels.size(), std::size_t(screenSize * screenSize));
    pixels.resize(std::size_t(screenSize * screenSize));
    return pixels;
}

inline bool lit(const std::vector<std::uint32_t>& pixels, int x, int y)
{
    return (pixels[std::size_t(y * screenSize + x)] & 0xFFFFFF) == 0xFFFFFF;
}

// Pixel holding a point given in clip coordinates (x, y from -1 to 1, y up).
inline bool litAt(const std::vector<std::uint32_t>& pixels, float x, float y)
{
    return lit(pixels, int((x + 1.0f) * 0.5f * screenSize), int((1.0f - y) * 0.5f * screenSize));
}

// Writes the picture next to the test binary, to look at.
inline void savePng(const std::vector<std::uint32_t>& pixels, const char* name)
{
    qevtest::saveImage(pixels, screenSize, screenSize, name);
}
