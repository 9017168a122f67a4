// The cloud's 3D noise: 32 x 32 x 32 grey texels, every slice with a brightness of its own.
//
// The fill reseeds the program's generator with 0 and draws from it in a fixed order, so the noise
// is the same on every run and the generator continues from a known state afterwards.
#pragma once

constexpr int noiseSize = 32;

// Writes the noise as A8R8G8B8 texels (alpha 255, red = green = blue) into locked volume memory:
// texel (x, y, z) at bits + z * slicePitch + y * rowPitch + 4 * x.
void fillNoise(unsigned char* bits, int rowPitch, int slicePitch);
