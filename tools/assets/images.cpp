/*
 * Pairs each image file name with the function that paints it and the format to save it in, by
 * position alone, and hands the result out as one table. The first call to imageAssets builds that
 * table and later calls return the same vector. Nothing is painted here: a picture comes into
 * being when a caller invokes an entry's paint pointer.
 */
#include "tools/assets/images.h"

#include "demo/datafiles.h"

#include <iterator>

namespace qev_assets {

namespace {

struct painter {
    imageFormat format;
    canvas (*paint)();
};

// One painter for each of the demo's image files, in the order of imageFiles.
constexpr painter painters[] = {
    {imageFormat::pngWithAlpha, paintSpriteBlue},
    {imageFormat::pngWithAlpha, paintSpriteGreen},
    {imageFormat::pngWithAlpha, paintSpriteRing},
    {imageFormat::pngWithAlpha, paintSpriteStar},
    {imageFormat::pngWithAlpha, paintSprite},
    {imageFormat::png, paintGreets},
    {imageFormat::png, paintLogo},
    {imageFormat::pngWithAlpha, paintBush},
    {imageFormat::pngWithAlpha, paintBushAutumn},
    {imageFormat::jpeg, paintCloud},
    {imageFormat::jpeg, paintStars},
    {imageFormat::jpeg, paintPot},
    {imageFormat::png, paintMandala},
    {imageFormat::png, paintPlasma},
    {imageFormat::png, paintPlanet},
    {imageFormat::png, paintSpiral},
    {imageFormat::png, paintEndPicture},
    {imageFormat::pngWithAlpha, paintHead},
    {imageFormat::pngWithAlpha, paintCook},
};
// A missing or surplus painter stops the build, but two swapped ones do not: each picture would be
// saved under the other's name.
static_assert(std::size(painters) == imageFileCount, "one painter for each image file");

} // namespace

const std::vector<imageAsset>& imageAssets()
{
    static const std::vector<imageAsset> table = [] {
        std::vector<imageAsset> assets;
        for (int i = 0; i < imageFileCount; ++i)
            assets.push_back({imageFiles[i], painters[i].format, painters[i].paint});
        return assets;
    }();
    return table;
}

} // namespace qev_assets
