// The player's screenshot: a picture of the device's, read back at the size it is drawn at and
// written as a PNG file into the viewer's pictures folder, whole or not at all.
#pragma once

#include <d3d9.h>
#include <string>

// "qev-37.20s.png" for the scene time 37.2 s.
std::string screenshotName(double seconds);

// Reads the render-target surface (the program's size times `scale`, the drawn pixels) and
// writes it as `name` into the pictures folder (platformextras.h), under a temporary name first,
// renamed once whole. Returns one line for the viewer: where it went, or why it did not.
std::string saveScreenshot(IDirect3DDevice9* device, IDirect3DSurface9* picture, int scale,
                           const std::string& name);
