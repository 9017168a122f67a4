/*
 * Fills the volume slice by slice, scaling random greys by a factor drawn once per slice.
 */
#include "demo/noise.h"

#include "texgen/random.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

void fillNoise(unsigned char* bits, int rowPitch, int slicePitch)
{
    qev::srand(0);
    for (int z = 0; z < noiseSize; ++z) {
        const float f = float(qev::rand() & 255) * (1.0f / 255.0f);
        const float m = std::max(f, 0.5f);
        for (int y = 0; y < noiseSize; ++y) {
            qev::rand(); // one draw per row is discarded
            unsigned char* row = bits + z * slicePitch + y * rowPitch;
            for (int x = 0; x < noiseSize; ++x) {
                const int r = qev::rand() & 255;
                // The grey is scaled twice and truncated each time, the second factor being at
                // least 0.5: f = 0.4 and r = 201 give 80, then 40.
                const std::uint32_t v = std::uint32_t(int(float(int(float(r) * f)) * m));
                const std::uint32_t texel = 0xFF000000u | v << 16 | v << 8 | v;
                std::memcpy(row + 4 * x, &texel, 4);
            }
        }
    }
}
