/*
 * Checks the two operations on a density grid: splatGrid, which adds a round blob of density, and
 * blurGrid, which writes the 3 x 3 x 3 average of one grid into another. Splat results are
 * compared with the falloff formula, its cut-off distance and its symmetry in the sign of the
 * strength. Blur results are compared with a directly computed average, using a marker value in
 * the destination to show which cells are left alone.
 */
#include "geometry/densityfield.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Distance of a cell from a centre, in normalised volume coordinates.
double distance(const grid& g, int x, int y, int z, const vec3& c)
{
    // Cell 0 maps to 0 and the last cell to 1, hence the division by n - 1: in a grid of 25, cell
    // 12 is at 12 / 24 = 0.5. An axis of one cell would divide by zero.
    const double u = double(x) / (g.nx - 1) - c.x, v = double(y) / (g.ny - 1) - c.y,
                 w = double(z) / (g.nz - 1) - c.z;
    return std::sqrt(u * u + v * v + w * w);
}

TEST(splatGrid, raisesTheCentreByTenEleventhsOfTheStrength)
{
    grid g(25, 25, 25);
    splatGrid(g, 0.05f, 10.0f, {0.5f, 0.5f, 0.5f});
    EXPECT_FLOAT_EQ(g.at(12, 12, 12), float(10.0 - 10.0 / 11.0));
    // One cell away (1/24 in normalised units) the falloff is 10 / (1 + d^2/r^2) - 10/11.
    const double d2 = (1.0 / 24) * (1.0 / 24) / (double(0.05f) * double(0.05f));
    // With d^2/r^2 about 0.694 this is 5.902 - 0.909, or about 4.99. The radius goes through 0.05f
    // because the splat receives the float, not the decimal 0.05.
    EXPECT_FLOAT_EQ(g.at(13, 12, 12), float(10.0 / (1.0 + d2) - 10.0 / 11.0));
}

TEST(splatGrid, reachesExactlyTheCellsWithinRadiusTimesRootTen)
{
    struct splatCase {
        const char* what;
        vec3 centre;
        float radius;
    };
    for (const splatCase& c :
         {splatCase{"centred", {0.5f, 0.5f, 0.5f}, 0.05f},
          splatCase{"off centre, wide", {0.2f, 0.7f, 0.45f}, 0.1f},
          splatCase{"centre outside the volume", {-0.05f, 0.5f, 1.08f}, 0.05f}}) {
        grid g(25, 25, 25);
        splatGrid(g, c.radius, 10.0f, c.centre);
        // The falloff s / (1 + d^2/r^2) - s/11 reaches zero at d^2 = 10 * r^2. For r = 0.05 that
        // is about 0.158, or 3.8 cells of a 25-cell axis.
        const double reach = double(c.radius) * std::sqrt(10.0);
        int raised = 0;
        for (int z = 0; z < 25; ++z)
            for (int y = 0; y < 25; ++y)
                for (int x = 0; x < 25; ++x) {
                    const double d = distance(g, x, y, z, c.centre);
                    // Beyond the reach the cell must be exactly zero, not slightly negative as the
                    // bare formula would give. The thin shell from 0.99 of the reach up to it is
                    // left unchecked, since rounding may decide either way there.
                    if (d > reach) {
                        EXPECT_EQ(g.at(x, y, z), 0.0f)
                            << c.what << " at " << x << " " << y << " " << z;
                    } else if (d < reach * 0.99) {
                        EXPECT_GT(g.at(x, y, z), 0.0f)
                            << c.what << " at " << x << " " << y << " " << z;
                    }
                    raised += g.at(x, y, z) > 0.0f;
                }
        // Also holds for the centre outside the volume: cell (0, 12, 24) is about 0.094 from it,
        // within the reach of 0.158.
        EXPECT_GT(raised, 0) << c.what;
    }
}

TEST(splatGrid, negativeStrengthDigsTheMirrorImageAndZeroDoesNothing)
{
    grid up(25, 25, 25), down(25, 25, 25), none(25, 25, 25);
    splatGrid(up, 0.07f, 4.0f, {0.4f, 0.55f, 0.5f});
    splatGrid(down, 0.07f, -4.0f, {0.4f, 0.55f, 0.5f});
    splatGrid(none, 0.07f, 0.0f, {0.4f, 0.55f, 0.5f});
    for (std::size_t i = 0; i < up.cells.size(); ++i) {
        ASSERT_EQ(down.cells[i], -up.cells[i]) << i;
        ASSERT_EQ(none.cells[i], 0.0f) << i;
    }
    // Without this, a splat that did nothing would pass the mirror comparison as zeros.
    EXPECT_GT(up.at(10, 13, 12), 0.0f);
}

TEST(splatGrid, addsToWhatIsThere)
{
    grid once(25, 25, 25), twice(25, 25, 25);
    splatGrid(once, 0.05f, 10.0f, {0.5f, 0.5f, 0.5f});
    splatGrid(twice, 0.05f, 10.0f, {0.5f, 0.5f, 0.5f});
    splatGrid(twice, 0.05f, 10.0f, {0.5f, 0.5f, 0.5f});
    EXPECT_FLOAT_EQ(twice.at(12, 12, 12), 2.0f * once.at(12, 12, 12));
}

TEST(blurGrid, averagesTheTwentySevenNeighboursOfInteriorCellsOnly)
{
    // Three different sizes make swapped axes show up, and the uneven source values make a wrong
    // neighbour change the average.
    grid source(5, 4, 6), destination(5, 4, 6);
    for (std::size_t i = 0; i < source.cells.size(); ++i)
        source.cells[i] = float(i % 7) * 0.25f + float(i) * 0.001f;
    for (float& c : destination.cells)
        c = -3.0f;
    blurGrid(destination, source);
    for (int z = 0; z < 6; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                const bool border = x == 0 || y == 0 || z == 0 || x == 4 || y == 3 || z == 5;
                if (border) {
                    EXPECT_EQ(destination.at(x, y, z), -3.0f) << x << " " << y << " " << z;
                    continue;
                }
                double sum = 0;
                for (int k = -1; k <= 1; ++k)
                    for (int j = -1; j <= 1; ++j)
                        for (int i = -1; i <= 1; ++i)
                            sum += source.at(x + i, y + j, z + k);
                // The factor is 1/27. Summing these 27 floats in double loses nothing, so the
                // order of adding does not matter and the result can be compared exactly.
                EXPECT_EQ(destination.at(x, y, z), float(sum * 0.037037037037037035))
                    << x << " " << y << " " << z;
            }
}

TEST(blurGrid, leavesAGridThinnerThanThreeCellsAlone)
{
    // Each axis is thin in one case. With fewer than three cells along it, no cell has neighbours
    // on both sides, so nothing may be written; a written average would be 1, not 7.
    for (auto [nx, ny, nz] : {std::array{2, 5, 5}, std::array{5, 1, 5}, std::array{5, 5, 2}}) {
        grid source(nx, ny, nz), destination(nx, ny, nz);
        for (float& c : source.cells)
            c = 1.0f;
        for (float& c : destination.cells)
            c = 7.0f;
        blurGrid(destination, source);
        for (float c : destination.cells)
            ASSERT_EQ(c, 7.0f);
    }
}

} // namespace
