/*
 * Asks fontconfig for the installed font closest to a face name and weight and hands back its file
 * and face index. The match is a nearest fit, so an unknown face name normally yields a substitute
 * rather than a failure.
 */
#include "platform/gdi/fontmatch.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>

namespace qev_platform {

namespace {

// The font configuration, loaded on first use and released at exit (so that the process ends
// with nothing of it left allocated).
FcConfig* fontConfig()
{
    struct configHolder {
        FcConfig* config = FcInitLoadConfigAndFonts();
        ~configHolder()
        {
            if (config)
                FcConfigDestroy(config);
        }
    };
    // Loaded only once: if that fails, the null stays and later calls fail too.
    static configHolder holder;
    return holder.config;
}

} // namespace

bool matchFont(const char* face, int weight, std::string& file, int& index)
{
    FcConfig* config = fontConfig();
    if (!config)
        return false;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    if (face && *face)
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face));
    // Converts the weight to fontconfig's own scale, where 400 becomes 80.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::clamp(weight, 1, 1000)));
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // FcFontMatch expects both substitutions to have been applied to the pattern first.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return false;
    FcChar8* path = nullptr;
    int faceIndex = 0;
    const bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
    if (found) {
        // The path belongs to the match, so it is copied before the match is destroyed.
        file = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex) != FcResultMatch)
            faceIndex = 0;
        index = faceIndex;
    }
    FcPatternDestroy(match);
    return found;
}

} // namespace qev_platform
