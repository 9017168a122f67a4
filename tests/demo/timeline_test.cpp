// The timeline's pure functions: scene selection, tunnel points, zoom layers, captions, faces,
// pictures and the noise fill, checked against the rules they follow.
#include "demo/captions.h"
#include "demo/noise.h"
#include "demo/timeline.h"
#include "texgen/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Next float after t towards 1e9, the smallest step up, so a table can tell "at the boundary" from
// "just past it".
float above(float t)
{
    return std::nextafter(t, 1e9f);
}
float below(float t)
{
    return std::nextafter(t, -1e9f);
}

// A tunnel window includes its end points: 20, 50 and 64 still give the tunnel, and one float step
// past 20 or 64, or before 50, gives the cloud. After 64 the cloud stays.
TEST(timeline, scenesSwitchAtTheirBoundaries)
{
    struct {
        float t;
        scene expected;
    } cases[] = {
        {0.0f, scene::tunnel},        {19.5f, scene::tunnel}, {20.0f, scene::tunnel},
        {above(20.0f), scene::cloud}, {35.0f, scene::cloud},  {below(50.0f), scene::cloud},
        {50.0f, scene::tunnel},       {57.0f, scene::tunnel}, {64.0f, scene::tunnel},
        {above(64.0f), scene::cloud}, {100.0f, scene::cloud}, {5000.0f, scene::cloud},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sceneAt(c.t), c.expected) << "t = " << c.t;
}

// [SECTION] Tunnel

TEST(tunnel, pointsFollowTheRingFormula)
{
    // t * t is 6.25, still below the wrap at 10, so z0 can be compared with it directly.
    const float t = 2.5f;
    const tunnelShape shape(t);
    const double c = std::cos(2.5) * std::cos(2.5);
    EXPECT_NEAR(shape.c, c, 1e-6);
    EXPECT_FLOAT_EQ(shape.z0, 6.25f);
    for (int j : {0, 1, 17, 51}) {
        for (int i : {0, 1, 25, 51}) {
            // Consecutive i are about 33.1 radians apart, so they are not neighbours on the
            // circle. At i = j = 51 the angle is near 1739, where floats lie about 0.00012 apart,
            // so the 2e-6 tolerance leaves no room for an angle rounded to float.
            const double a = i * (104.0 / M_PI) + j;
            const vec3 p = shape.point(j, i);
            EXPECT_NEAR(p.x, std::cos(a) + std::sin(0.1 * j + 2.5), 2e-6) << j << "," << i;
            EXPECT_NEAR(p.y, std::sin(a) + c, 2e-6) << j << "," << i;
            EXPECT_FLOAT_EQ(p.z, float(j) - 6.25f);
        }
    }
}

// The centre moves with j and t in x, but in y it is the same for each ring of one shape, so a
// distance of 1 from it checks the points without repeating the angle rule.
TEST(tunnel, everyRingIsAUnitCircleAroundItsSwingingCentre)
{
    const tunnelShape shape(7.3f);
    for (int j = 0; j < tunnelRings; ++j) {
        const double cx = std::sin(0.1 * j + 7.3), cy = shape.c;
        for (int i = 0; i < tunnelRingPoints; ++i) {
            const vec3 p = shape.point(j, i);
            EXPECT_NEAR(std::hypot(p.x - cx, p.y - cy), 1.0, 1e-5);
        }
    }
}

TEST(tunnel, ringsJumpBackTenUnitsWhenTSquaredPassesTen)
{
    const tunnelShape before(3.16f), after(3.17f); // t*t = 9.9856 and 10.0489
    EXPECT_NEAR(before.z0, 9.9856f, 1e-4f);
    EXPECT_NEAR(after.z0, 0.0489f, 1e-4f);
    // z is j - z0, so a drop of z0 from 9.9856 to 0.0489 moves the same point forward by 9.9367,
    // which is 10 - 0.0633.
    EXPECT_NEAR(after.point(5, 3).z - before.point(5, 3).z, 10.0f - 0.0633f, 1e-3f);
    // Just below and above sqrt(10) itself.
    const tunnelShape edgeBelow(3.1622f), edgeAbove(3.1623f);
    // 3.1622 squared is about 9.9995 and 3.1623 squared about 10.0001, so the wrap has to fall
    // between these two inputs.
    EXPECT_GT(edgeBelow.z0, 9.999f);
    EXPECT_LT(edgeAbove.z0, 0.001f);
}

// [SECTION] Zoom layers

TEST(zoomLayers, fastMemberAtZero)
{
    // At time 0 the first layer is at phase 0 and the second half a cycle ahead: size 0.7 * 2^0.5
    // and alpha 0.6 * sin(1.57), nearly the full strength.
    zoomLayer l[2];
    zoomLayersAt(fastZoomRate, fastZoomWobble, 0.0f, 0.6f, l);
    EXPECT_FLOAT_EQ(l[0].halfSize, 0.7f);
    EXPECT_FLOAT_EQ(l[0].alpha, 0.0f);
    EXPECT_NEAR(l[1].halfSize, 0.7f * std::sqrt(2.0f), 1e-6f);
    EXPECT_NEAR(l[1].alpha, 0.6f * std::sin(1.57f), 1e-6f);
    EXPECT_FLOAT_EQ(l[0].ox, 0.0f);
    EXPECT_FLOAT_EQ(l[0].oy, 0.2f);
}

TEST(zoomLayers, strengthIsClampedToOneAndZeroHidesBoth)
{
    zoomLayer strong[2], one[2], none[2];
    zoomLayersAt(slowZoomRate, slowZoomWobble, 3.3f, 7.0f, strong);
    zoomLayersAt(slowZoomRate, slowZoomWobble, 3.3f, 1.0f, one);
    zoomLayersAt(slowZoomRate, slowZoomWobble, 3.3f, 0.0f, none);
    for (int i = 0; i < 2; ++i) {
        // Exact equality is intended: strength 7 must be cut to 1 before it is used, not merely
        // give a similar result. Strength may change the alpha only, so the sizes agree even for
        // hidden layers.
        EXPECT_EQ(strong[i].alpha, one[i].alpha);
        EXPECT_EQ(none[i].alpha, 0.0f);
        EXPECT_EQ(none[i].halfSize, one[i].halfSize);
    }
}

TEST(zoomLayers, layersGrowFromPointSevenToOnePointFourOverACycle)
{
    zoomLayer l[2];
    // The size is 0.7 * 2^f for phase f, so equal steps in time scale the layer by equal factors.
    // The offsets at 10.75 use 2.5 * t = 26.875 and 3.5 * t = 37.625.
    zoomLayersAt(slowZoomRate, slowZoomWobble, 10.75f, 1.0f, l); // f1 = 0.75, f2 = 0.25
    EXPECT_NEAR(l[0].halfSize, 0.7f * std::pow(2.0f, 0.75f), 1e-6f);
    EXPECT_NEAR(l[1].halfSize, 0.7f * std::pow(2.0f, 0.25f), 1e-6f);
    EXPECT_NEAR(l[0].ox, 0.1f * std::sin(26.875f), 1e-6f);
    EXPECT_NEAR(l[0].oy, 0.1f * std::cos(37.625f), 1e-6f);
}

// [SECTION] Captions

std::string textOf(int line)
{
    return captionLines[line].text;
}

int leadingBreaks(const std::string& s)
{
    int n = 0;
    // The size test comes first, so an empty text gives 0 and a text of nothing but breaks ends
    // the loop at its length.
    while (n < int(s.size()) && s[n] == '\n')
        ++n;
    return n;
}

TEST(captions, linesHaveTheirLengthsAndLineBreaks)
{
    struct {
        int length, leading;
        bool trailing;
    } shape[captionLineCount] = {
        {42, 0, true},  {27, 1, false}, {42, 2, false}, {36, 3, true}, {42, 0, true},
        {34, 1, false}, {54, 2, false}, {33, 3, true},  {21, 0, true}, {19, 1, false},
        {34, 2, false}, {11, 0, false}, {25, 1, false},
    };
    for (int i = 0; i < captionLineCount; ++i) {
        const std::string s = textOf(i);
        SCOPED_TRACE("line " + std::to_string(i));
        EXPECT_EQ(int(s.size()), shape[i].length);
        EXPECT_EQ(leadingBreaks(s), shape[i].leading);
        EXPECT_EQ(s.back() == '\n', shape[i].trailing);
        // No other line breaks: each text is one row of the block.
        const std::string body =
            s.substr(shape[i].leading, s.size() - shape[i].leading - (shape[i].trailing ? 1 : 0));
        EXPECT_EQ(body.find('\n'), std::string::npos);
        EXPECT_FALSE(body.empty());
        EXPECT_NE(body.front(), ' ');
        EXPECT_NE(body.back(), ' ');
    }
}

TEST(captions, bytesAreWindows1252TheFontCanDraw)
{
    // The six bytes are å, ä, ö, Å, Ä and Ö, one byte each in Windows-1252. A text saved as UTF-8
    // would fail here, since its å is the pair C3 A5 and C3 is not in the list.
    const std::string swedish = "\xE5\xE4\xF6\xC5\xC4\xD6";
    std::string seen;
    for (const captionLine& line : captionLines) {
        for (const char* p = line.text; *p; ++p) {
            // Where char is signed, these bytes would be negative and the failure message would
            // print -27 for E5 instead of 229.
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == '\n' || (c >= 32 && c < 127))
                continue;
            ASSERT_NE(swedish.find(char(c)), std::string::npos) << "byte " << int(c);
            seen += char(c);
        }
    }
    // Real Swedish: all three lower-case letters occur.
    for (char c : std::string("\xE5\xE4\xF6"))
        EXPECT_NE(seen.find(c), std::string::npos);
}

TEST(captions, versesAreQuotedAndTheLastBlockIsSigned)
{
    // Strips the breaks that only place the row, so front() and back() see the first and last
    // visible characters.
    auto body = [](int i) {
        std::string s = textOf(i);
        s.erase(0, leadingBreaks(s));
        if (!s.empty() && s.back() == '\n')
            s.pop_back();
        return s;
    };
    for (int first : {0, 4, 8})
        EXPECT_EQ(body(first).front(), '"') << first;
    for (int last : {3, 7})
        EXPECT_EQ(body(last).back(), '"') << last;
    for (int i = 0; i < captionLineCount; ++i) {
        if (i != 0 && i != 4 && i != 8 && i != 3 && i != 7) {
            EXPECT_EQ(body(i).find('"'), std::string::npos) << i;
        }
    }
    const std::string signature = body(11);
    EXPECT_EQ(signature.find(' '), std::string::npos);
    EXPECT_NE(body(12).find(' '), std::string::npos);
    const int blocks[captionLineCount] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 4, 4};
    for (int i = 0; i < captionLineCount; ++i)
        EXPECT_EQ(captionLines[i].block, blocks[i]);
}

TEST(captions, blocksAreDrawnInTheirTimeWindows)
{
    // The counts add up whole blocks: 3 at t = 89.5 is block 3 alone, and 5 at 102.5 is block 3
    // with the two lines of block 4 after it.
    struct {
        float t;
        int lines;
    } cases[] = {
        {21.0f, 4}, {50.0f, 4}, {above(50.0f), 4}, {64.0f, 4},  {88.9f, 4},
        {89.0f, 0}, {89.5f, 3}, {102.0f, 3},       {102.5f, 5}, {500.0f, 5},
    };
    captionDraw d[13];
    for (const auto& c : cases)
        EXPECT_EQ(captionDrawsAt(c.t, d), c.lines) << "t = " << c.t;
    // Before 50 the four lines are block 1's (posY 0.1), after it block 2's (posY 0.4).
    captionDrawsAt(50.0f, d);
    EXPECT_EQ(d[0].text, captionLines[0].text);
    EXPECT_FLOAT_EQ(d[0].posY, 0.1f);
    captionDrawsAt(above(50.0f), d);
    EXPECT_EQ(d[0].text, captionLines[4].text);
    EXPECT_FLOAT_EQ(d[0].posY, 0.4f);
}

TEST(captions, firstLineFadesInAndOutWithBlockProgress)
{
    captionDraw d[13];
    // From t = 30 to 40 the offset climbs from -3 to 0, or 0.3 a second, so it passes 1 shortly
    // after 43.33; hence the sample at 43.34 below.
    captionDrawsAt(30.0f, d);
    EXPECT_FLOAT_EQ(d[0].fadeSpread, 0.0f);
    EXPECT_FLOAT_EQ(d[0].fadeOffset, -3.0f);
    EXPECT_FLOAT_EQ(d[3].fadeSpread, -4.0f);
    EXPECT_FLOAT_EQ(d[3].fadeOffset, -7.0f);
    captionDrawsAt(40.0f, d);
    EXPECT_NEAR(d[0].fadeOffset, 0.0f, 1e-5f);
    captionDrawsAt(43.34f, d);
    EXPECT_GT(d[0].fadeOffset, 1.0f); // faded out as a whole
    // Sizes wobble with u = t - 20: line 1.1 with sin, line 1.2 with cos.
    captionDrawsAt(25.0f, d);
    EXPECT_NEAR(d[0].sizeX, 0.05f + 0.001f * std::sin(5.0f), 1e-7f);
    EXPECT_NEAR(d[1].sizeX, 0.05f + 0.001f * std::cos(5.0f), 1e-7f);
    EXPECT_NEAR(d[0].sizeY, 0.08f + 0.001f * std::cos(5.0f), 1e-7f);
}

TEST(captions, laterBlocksUseTheirOwnProgress)
{
    captionDraw d[13];
    // The count is asserted first because d is reused and only the entries within the count belong
    // to this call.
    ASSERT_EQ(captionDrawsAt(64.0f, d), 4);
    EXPECT_NEAR(d[0].fadeSpread, -3.2f, 1e-5f); // block 2 is already running
    EXPECT_NEAR(d[3].fadeSpread, -8.2f, 1e-5f);
    // An index into d is a place in the drawn list, not a caption number: after the three lines of
    // block 3, d[3] is caption 11 and d[4] is caption 12.
    ASSERT_EQ(captionDrawsAt(110.0f, d), 5);
    EXPECT_FLOAT_EQ(d[0].fadeOffset, 7.0f); // block 3, p = 10
    EXPECT_FLOAT_EQ(d[3].fadeSpread, 3.0f); // signature
    EXPECT_FLOAT_EQ(d[3].fadeOffset, 0.0f);
    EXPECT_FLOAT_EQ(d[4].fadeOffset, -2.0f); // closing remark
    EXPECT_NEAR(d[4].sizeX, 0.05f + 0.001f * std::cos(25.0f), 1e-7f);
    ASSERT_EQ(captionDrawsAt(116.0f, d), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_GE(d[i].fadeOffset, 1.0f) << i; // every caption has faded out
}

// [SECTION] Faces

TEST(faces, fadeInWithTheFirstLineAndBounceBelowTheHead)
{
    EXPECT_TRUE(firstBlockDrawnAt(50.0f));
    EXPECT_FALSE(firstBlockDrawnAt(above(50.0f)));
    // The fade k rises by 0.3 a second from 0 at t = 30 (0.6 at t = 32) and is held at 1, as the
    // value at 45 shows.
    EXPECT_FLOAT_EQ(faceLayoutAt(30.0f).k, 0.0f);
    EXPECT_FLOAT_EQ(faceLayoutAt(30.0f).b, 0.0f);
    EXPECT_FLOAT_EQ(faceLayoutAt(45.0f).k, 1.0f);
    // b is k * (0.1 * w * w - 0.1) with w a sine, so it stays between -0.1 * k and 0. The 1e-7
    // allows for float rounding.
    for (float t = 33.5f; t < 50.0f; t += 0.37f) {
        const faceLayout f = faceLayoutAt(t);
        EXPECT_LE(f.b, 0.0f);
        EXPECT_GE(f.b, -0.1f * f.k - 1e-7f);
    }
    // t = 32: u = 12, p = 0.6.
    const faceLayout f = faceLayoutAt(32.0f);
    // Here w is about 0.581, so b is about -0.040 and e about 0.360. The corners (-0.2, b) and
    // (0.2, e) are then turned by the angle q, about -0.054: x0 comes from the first, x1 and y
    // from the second.
    const double u = 12.0, k = 0.6, w = std::sin(10 * u), b = k * (0.1 * w * w - 0.1), e = b + 0.4;
    const double q = 0.1 * std::sin(u);
    EXPECT_NEAR(f.k, k, 1e-6);
    EXPECT_NEAR(f.b, b, 1e-6);
    EXPECT_NEAR(f.x0, -0.2 * std::cos(q) - b * std::sin(q), 1e-6);
    EXPECT_NEAR(f.x1, 0.2 * std::cos(q) - e * std::sin(q), 1e-6);
    EXPECT_NEAR(f.y, e * std::cos(q) + 0.2 * std::sin(q), 1e-6);
    EXPECT_NEAR(f.turnX, 0.1 * std::sin(u), 1e-6);
    EXPECT_NEAR(f.turnY, 0.1 * std::cos(u), 1e-6);
}

// [SECTION] Pictures

TEST(pictures, eachZoomsForTenSecondsAndTheEndPictureStays)
{
    // Each window excludes its start and includes its end: 70 is still picture 0, ten seconds in,
    // and 70.5 is picture 1. Picture 4 has no end, so at 250 it is 150 seconds in.
    struct {
        float t;
        int picture;
        float into;
    } cases[] = {
        {60.0f, -1, 0},     {60.5f, 0, 0.5f},    {64.0f, 0, 4.0f},   {70.0f, 0, 10.0f},
        {70.5f, 1, 0.5f},   {85.0f, 2, 5.0f},    {100.0f, 3, 10.0f}, {100.5f, 4, 0.5f},
        {110.0f, 4, 10.0f}, {250.0f, 4, 150.0f},
    };
    for (const auto& c : cases) {
        float into = -1.0f;
        EXPECT_EQ(pictureAt(c.t, into), c.picture) << "t = " << c.t;
        if (c.picture >= 0) {
            EXPECT_NEAR(into, c.into, 1e-4f) << "t = " << c.t;
        }
    }
}

// [SECTION] Noise

// The generator's rule, written out independently of texgen/random.
struct lcg {
    // Must be unsigned 32-bit, because the rule relies on the product wrapping. From state 0 the
    // first step gives 2531011, and its bits from 16 up are 38, the first number drawn.
    std::uint32_t state;
    int next()
    {
        state = state * 214013u + 2531011u;
        return int((state >> 16) & 0x7FFF);
    }
};

TEST(noise, fillFollowsTheDrawOrderFromSeedZero)
{
    // Both pitches are larger than the packed sizes, so a fill that ignores either of them writes
    // texels to the wrong place.
    const int rowPitch = 4 * noiseSize + 16, slicePitch = rowPitch * noiseSize + 64;
    std::vector<unsigned char> bits(slicePitch * noiseSize, 0xAB);
    fillNoise(bits.data(), rowPitch, slicePitch);

    // Nothing here seeds qev::rand, so the comparison holds only if fillNoise itself starts from
    // seed 0.
    lcg g{0};
    int brightSlices = 0;
    for (int z = 0; z < noiseSize; ++z) {
        // One draw per slice sets its brightness. The first is 38, so slice 0 has f of about 0.149
        // and m is raised to 0.5.
        const float f = float(g.next() & 255) * (1.0f / 255.0f);
        const float m = f > 0.5f ? f : 0.5f;
        brightSlices += f >= 0.5f;
        for (int y = 0; y < noiseSize; ++y) {
            // One draw per row is thrown away; without it each later texel would be compared with
            // the wrong number.
            g.next();
            const unsigned char* row = bits.data() + z * slicePitch + y * rowPitch;
            for (int x = 0; x < noiseSize; ++x) {
                const int r = g.next() & 255;
                // The two truncations must stay separate. With f = m = 0.8 and r = 2, 1.6 is cut
                // to 1 and 0.8 to 0, while a single product of 1.28 would give 1.
                const int v = int(float(int(float(r) * f)) * m);
                std::uint32_t texel;
                std::memcpy(&texel, row + 4 * x, 4);
                ASSERT_EQ(texel, 0xFF000000u | std::uint32_t(v) * 0x010101u)
                    << x << "," << y << "," << z;
            }
            // Padding between rows is left alone.
            EXPECT_EQ(row[4 * noiseSize], 0xAB);
        }
    }
    // Both kinds of slice must occur, or one side of the choice of m would go untested.
    EXPECT_GT(brightSlices, 0);
    EXPECT_LT(brightSlices, noiseSize);
    // The generator continues right after the fill's last draw.
    EXPECT_EQ(qev::rand(), g.next());
}

} // namespace
