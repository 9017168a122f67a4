// The program's hint to the image loader, beyond the platform's own names: the image files it is
// about to load with D3DXCreateTextureFromFileA, in that order. The loader may read and decode
// them ahead, on a thread of its own (imageprefetch.h); what each load gives is the same either
// way. Given before the device is made, the decoding overlaps that. A new hint replaces the last.
#pragma once

#include <span>

void prefetchImageFiles(std::span<const char* const> paths);
