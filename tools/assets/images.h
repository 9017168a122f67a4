// The demo's images: one painter per file, and the table of files with their formats.
//
// Painters are deterministic functions of their code. Those with lettering throw
// std::runtime_error when no font can be opened.
#pragma once

#include "tools/assets/canvas.h"

#include <vector>

namespace qev_assets {

enum class imageFormat { png, pngWithAlpha, jpeg };

struct imageAsset {
    const char* name; // path relative to the demo's working directory
    imageFormat format;
    canvas (*paint)();
};

// The images the demo draws are painted at `detail` times the size at which they first filled
// their place on a 640 x 480 screen, so that they stay sharp when the demo is rendered at twice its
// resolution; at its own resolution the loader's smaller levels show them, antialiased.
constexpr int detail = 2;

// Every image the demo loads, in its loading order.
const std::vector<imageAsset>& imageAssets();

// Particles and small pieces (particles.cpp).
canvas paintSprite(); // the tunnel's point sprite: warm glow with a soft cross
canvas paintSpriteBlue();
canvas paintSpriteGreen();
canvas paintSpriteRing();
canvas paintSpriteStar();
canvas paintBush();
canvas paintBushAutumn();
canvas paintCloud();
canvas paintPot();

// Full-frame backdrops (backdrops.cpp).
canvas paintStars();
canvas paintMandala();
canvas paintPlasma();
canvas paintPlanet();
canvas paintSpiral();

// Lettered images (lettered.cpp).
canvas paintLogo();
canvas paintGreets();
canvas paintEndPicture();

// The two cut-out figures (figures.cpp).
canvas paintHead();
canvas paintCook();

} // namespace qev_assets
