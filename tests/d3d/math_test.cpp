#include "d3d/math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>

namespace {

constexpr float pi = std::numbers::pi_v<float>;

void expectRows(const matrix& m, const float (&rows)[4][4], float tolerance = 1e-6f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(m.at(r, c), rows[r][c], tolerance) << "element (" << r << ", " << c << ")";
}

// The row vector (x, y, z, 1) times m.
vec3 transform(const matrix& m, float x, float y, float z)
{
    const float v[4] = {x, y, z, 1};
    float o[4] = {};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k)
            o[c] += v[k] * m.at(k, c);
    return {o[0], o[1], o[2]};
}

TEST(matrix, newMatrixIsTheIdentityInRowMajorLayout)
{
    matrix m;
    m.at(3, 0) = 5;
    EXPECT_EQ(m.m[12], 5); // element (3, 0) is float number 12: the translation row
    EXPECT_EQ(sizeof(matrix), 16 * sizeof(float));
}

TEST(matrix, perspectiveHasTheExactProjectionConstants)
{
    matrix m;
    m.at(0, 1) = 9; // every element is rewritten
    m.perspective(pi / 2);
    EXPECT_NEAR(m.at(0, 0), 1.0f, 1e-6f);
    EXPECT_NEAR(m.at(1, 1), 1.0f, 1e-6f);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(m.at(2, 2)), 0x3F800347u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(m.at(3, 2)), 0xBDCCD20Bu);
    EXPECT_EQ(m.at(2, 3), 1.0f);
    EXPECT_EQ(m.at(3, 3), 0.0f);
    EXPECT_EQ(m.at(0, 1), 0.0f);

    // The demo's 70 "degrees" are radians: cot(35).
    m.perspective(70.0f);
    EXPECT_NEAR(m.at(0, 0), 1.0f / std::tan(35.0f), 1e-4f);
    EXPECT_NEAR(m.at(0, 0), 2.1105f, 1e-3f);
}

TEST(matrix, rotationTurnsAboutZThenYThenX)
{
    matrix m;
    m.rotation(0, 0, 0);
    expectRows(m, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});

    m.rotation(0, 0, pi / 2);
    vec3 p = transform(m, 1, 0, 0);
    EXPECT_NEAR(p.x, 0, 1e-6f);
    EXPECT_NEAR(p.y, 1, 1e-6f);

    // z first, then x: (1,0,0) -z90-> (0,1,0) -x90-> (0,0,1). The other order would give (0,1,0).
    m.rotation(pi / 2, 0, pi / 2);
    p = transform(m, 1, 0, 0);
    EXPECT_NEAR(p.x, 0, 1e-6f);
    EXPECT_NEAR(p.y, 0, 1e-6f);
    EXPECT_NEAR(p.z, 1, 1e-6f);
}

TEST(matrix, multiplyInPlaceEqualsSeparateOutput)
{
    matrix a, b;
    a.rotation(0.3f, 0.7f, -1.1f);
    a.at(3, 0) = 2;
    b.rotation(-0.5f, 0.2f, 0.9f);
    b.scale(2, 3, 4);
    matrix separate;
    a.multiply(separate, b);
    matrix intoThis = a;
    intoThis.multiply(intoThis, b);
    matrix intoOther = b;
    a.multiply(intoOther, intoOther);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(intoThis.m[i], separate.m[i]);
        EXPECT_EQ(intoOther.m[i], separate.m[i]);
    }
    // Row 3 of a (the translation) times b.
    EXPECT_NEAR(separate.at(3, 0), 2 * b.at(0, 0) + b.at(3, 0), 1e-6f);
}

TEST(matrix, scaleTouchesOnlyTheUpperThreeByThree)
{
    matrix m;
    m.at(3, 0) = 7;
    m.at(0, 3) = 5;
    m.scale(2, 1, 1);
    expectRows(m, {{2, 0, 0, 5}, {0, 1, 0, 0}, {0, 0, 1, 0}, {7, 0, 0, 1}});
}

TEST(matrix, lookAtBuildsTheViewMatrix)
{
    matrix m;
    m.lookAt(vec3(0, 0, 0), vec3(0, 0, -5), vec3(0, 1, 0));
    expectRows(m, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 5, 1}});
    matrix y;
    y.lookAtYUp(vec3(0, 0, 0), vec3(0, 0, -5));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(y.m[i], m.m[i]);
}

TEST(matrix, lookAtFallsBackWhenUpIsParallelToTheView)
{
    // Up parallel to the view (along z): (0, 1, 0) is used.
    matrix m;
    m.lookAt(vec3(0, 0, 1), vec3(0, 0, 0), vec3(0, 0, 5));
    expectRows(m, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});

    // Looking along y with up along y: (0, 1, 0) fails too, (0, 0, 1) is used.
    m.lookAt(vec3(0, 3, 0), vec3(0, 0, 0), vec3(0, 1, 0));
    // u = (0, 0, 1) in column 1, view = (0, 1, 0) in column 2, right = u x view = (-1, 0, 0).
    expectRows(m, {{-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}});
}

TEST(vec3, normalisedKeepsZeroAndScalesToUnitLength)
{
    vec3 out;
    vec3(0, 0, 0).normalised(out);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 0);
    EXPECT_EQ(out.z, 0);
    vec3(3, 0, 4).normalised(out);
    EXPECT_NEAR(out.x, 0.6f, 1e-7f);
    EXPECT_NEAR(out.z, 0.8f, 1e-7f);

    vec3 v(3, 0, 4), o;
    v.normalise(o);
    EXPECT_NEAR(v.x, 0.6f, 1e-7f);
    EXPECT_EQ(o.x, v.x);
    EXPECT_EQ(o.z, v.z);
}

TEST(colorf, packTruncatesAndWraps)
{
    EXPECT_EQ(colorf(1, 1, 0, 0).pack(), 0xFFFF0000u);
    EXPECT_EQ(colorf(0.5f, 0.5f, 0.5f, 0.5f).pack(), 0x7F7F7F7Fu);
    EXPECT_EQ(colorf(0.999f, 0, 0, 0).pack(), 0xFE000000u);
    EXPECT_EQ(colorf(0, 1.5f, 0, 0).pack(), 0x007E0000u); // 382 wraps to 126
    // A negative alpha (sin t below zero in the scenes) wraps as well: -0.5 * 255 = -127 -> 0x81.
    EXPECT_EQ(colorf(-0.5f, 0, 0, 0).pack(), 0x81000000u);

    float v[4];
    colorf(0.1f, 0.2f, 0.3f, 0.4f).toColorValue(v);
    EXPECT_EQ(v[0], 0.2f);
    EXPECT_EQ(v[1], 0.3f);
    EXPECT_EQ(v[2], 0.4f);
    EXPECT_EQ(v[3], 0.1f);
}

} // namespace
