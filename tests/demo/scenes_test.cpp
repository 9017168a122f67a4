// One frame of each scene on the real content (built here, without image files): what the frame
// leaves on the device and in the point mesh, and how many random numbers it draws.
#include "demo/content.h"
#include "demo/timeline.h"
#include "platform/d3d9/inspect.h"
#include "texgen/random.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

DWORD floatBits(float f)
{
    return std::bit_cast<DWORD>(f);
}

class scenes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { demo = new content; }

    static DWORD renderState(D3DRENDERSTATETYPE state)
    {
        DWORD v = 0xDEADBEEF;
        demo->dev->d3ddev->GetRenderState(state, &v);
        return v;
    }

    static void expectMatrix(const float* actual, const matrix& expected, float tolerance)
    {
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(actual[i], expected.m[i], tolerance) << "element " << i;
    }

    static inline content* demo = nullptr;
};

TEST_F(scenes, tunnelFrameMovesThePointsAndLeavesItsStates)
{
    const float t = 5.0f;
    drawFrame(*demo, t);
    const tunnelShape shape(t);
    vertexbuffer& vb = *demo->pointMesh->vertexBuffer;
    for (int j = 0; j < tunnelRings; j += 7) {
        for (int i = 0; i < tunnelRingPoints; i += 5) {
            const float* p = vb.position(tunnelRingPoints * j + i, false);
            const vec3 q = shape.point(j, i);
            ASSERT_EQ(p[0], q.x);
            ASSERT_EQ(p[1], q.y);
            ASSERT_EQ(p[2], q.z);
            const float* n = vb.normal(tunnelRingPoints * j + i, false);
            EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0f, 1e-4f);
        }
    }
    // Point sprites stay on; blending is off with the additive preset; zoom layers left identity
    // world and view.
    EXPECT_EQ(renderState(D3DRS_POINTSPRITEENABLE), DWORD(TRUE));
    EXPECT_EQ(renderState(D3DRS_POINTSCALEENABLE), DWORD(TRUE));
    EXPECT_EQ(renderState(D3DRS_POINTSIZE), floatBits(std::sin(t) + 1.5f));
    EXPECT_EQ(renderState(D3DRS_POINTSCALE_B), floatBits(100.1f));
    EXPECT_EQ(renderState(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
    EXPECT_EQ(renderState(D3DRS_BLENDOP), DWORD(D3DBLENDOP_ADD));
    EXPECT_EQ(renderState(D3DRS_ZENABLE), DWORD(TRUE)); // the last screen quad turned it on
    D3DMATRIX m;
    demo->dev->d3ddev->GetTransform(D3DTS_WORLD, &m);
    expectMatrix(reinterpret_cast<const float*>(&m), matrix(), 0.0f);
    demo->dev->d3ddev->GetTransform(D3DTS_VIEW, &m);
    expectMatrix(reinterpret_cast<const float*>(&m), matrix(), 0.0f);
}

// The generator's rule, written out independently.
int lcgNext(std::uint32_t& state)
{
    state = state * 214013u + 2531011u;
    return int((state >> 16) & 0x7FFF);
}

TEST_F(scenes, aTunnelFrameDrawsOneRandomNumberAndACloudFrameNone)
{
    struct {
        float t;
        int draws;
    } cases[] = {{3.0f, 1}, {55.0f, 1}, {30.0f, 0}, {100.0f, 0}};
    for (const auto& c : cases) {
        qev::srand(1234);
        drawFrame(*demo, c.t);
        std::uint32_t state = 1234;
        for (int i = 0; i < c.draws; ++i)
            lcgNext(state);
        EXPECT_EQ(qev::rand(), lcgNext(state)) << "t = " << c.t;
    }
}

TEST_F(scenes, cloudFrameSetsItsLightAndLeavesTheLastShellOnTheVolume)
{
    const float t = 30.0f;
    drawFrame(*demo, t);
    D3DLIGHT9 light{};
    ASSERT_EQ(demo->dev->d3ddev->GetLight(0, &light), D3D_OK);
    EXPECT_EQ(light.Type, D3DLIGHT_POINT);
    EXPECT_FLOAT_EQ(light.Diffuse.r, 0.8f);
    EXPECT_FLOAT_EQ(light.Diffuse.b, 0.0f);
    EXPECT_FLOAT_EQ(light.Ambient.r, 1.0f);
    EXPECT_FLOAT_EQ(light.Position.y, 100.0f);
    EXPECT_FLOAT_EQ(light.Range, std::sqrt(FLT_MAX));
    EXPECT_FLOAT_EQ(light.Attenuation0, 1.0f);
    BOOL enabled = FALSE;
    demo->dev->d3ddev->GetLightEnable(0, &enabled);
    EXPECT_TRUE(enabled);
    // Seven shells: the last one scales by 0.1 * 8.8 and turns by 0.1 t about y.
    float L = 7.0f;
    int shells = 0;
    for (; L < 9.0f; L += 0.3f)
        ++shells;
    EXPECT_EQ(shells, 7);
    matrix last;
    last.rotation(0.0f, float(0.1 * double(t)), 0.0f);
    last.scale(0.1f * (L - 0.3f), 0.1f * (L - 0.3f), 0.1f * (L - 0.3f));
    expectMatrix(demo->cloudVolume->worldMatrix.m, last, 1e-6f);
    EXPECT_NEAR(demo->cloudVolume->worldMatrix.at(0, 0), 0.88f * std::cos(3.0f), 1e-5f);
    // The frame ends with blending off, the faces having been drawn last of the block.
    EXPECT_EQ(renderState(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
    EXPECT_EQ(renderState(D3DRS_LIGHTING), DWORD(FALSE));
}

// Every fixed-function program a whole run asks for builds: each state combination the demo
// meets from its first second to its last (one frame a second meets all that ten frames a second
// meet) compiles and links. The device is the suite's, so its programs may have been built by
// earlier tests; what counts is that none of them failed, whoever asked first.
TEST_F(scenes, everyProgramOfAWholeRunBuilds)
{
    for (int second = 0; second <= 130; ++second)
        drawFrame(*demo, float(second));
    EXPECT_EQ(qev_d3d9::failedProgramCount(), 0);
}

} // namespace
