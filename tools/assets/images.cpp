/*
 * Ties each output file name to its save format and to the function that paints it. Painters are
 * kept as plain function pointers, so reading the table costs no painting: the caller walks the
 * rows, calls the painter and saves the canvas as the row's format asks.
 */
#include "tools/assets/images.h"

namespace qev_assets {

const std::vector<imageAsset>& imageAssets()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Rows whose names start with data/ need that subfolder to exist before they are saved.
    static const std::vector<imageAsset> table = {
        {"intehakkors.png", imageFormat::pngWithAlpha, paintSpriteBlue},
        {"intehakkors2.png", imageFormat::pngWithAlpha, paintSpriteGreen},
        {"intehakkors3.png", imageFormat::pngWithAlpha, paintSpriteRing},
        {"intehakkors4.png", imageFormat::pngWithAlpha, paintSpriteStar},
        {"intehakkors5.png", imageFormat::pngWithAlpha, paintSprite},
        {"greets.png", imageFormat::png, paintGreets},
        {"qev.png", imageFormat::png, paintLogo},
        {"bush.png", imageFormat::pngWithAlpha, paintBush},
        {"bush2.png", imageFormat::pngWithAlpha, paintBushAutumn},
        {"cloud.jpg", imageFormat::jpeg, paintCloud},
        {"star.jpg", imageFormat::jpeg, paintStars},
        {"paskkruka.jpg", imageFormat::jpeg, paintPot},
        {"data/im1.png", imageFormat::png, paintMandala},
        {"data/im2.png", imageFormat::png, paintPlasma},
        {"data/im3.png", imageFormat::png, paintPlanet},
        {"data/im4.png", imageFormat::png, paintSpiral},
        {"data/endimage.png", imageFormat::png, paintEndPicture},
        {"data/zefhead.png", imageFormat::pngWithAlpha, paintHead},
        {"data/zefkuk.png", imageFormat::pngWithAlpha, paintCook},
    };
    return table;
}

} // namespace qev_assets
