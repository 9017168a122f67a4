#include "platform/gdi/fontmatch.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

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

// The installed font that fontconfig matches best.
bool matchInstalledFont(const char* face, int weight, std::string& file, int& index)
{
    FcConfig* config = fontConfig();
    if (!config)
        return false;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    if (face && *face)
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::clamp(weight, 1, 1000)));
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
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
        file = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex) != FcResultMatch)
            faceIndex = 0;
        index = faceIndex;
    }
    FcPatternDestroy(match);
    return found;
}

// A face shipped in fonts/ of the working directory: the one named, or with `any` the first by
// name.
bool shippedFont(const char* face, bool any, std::string& file)
{
    namespace fs = std::filesystem;
    std::error_code e;
    if (face && *face && fs::is_regular_file(fs::path("fonts") / face, e)) {
        file = (fs::path("fonts") / face).string();
        return true;
    }
    if (!any)
        return false;
    std::string first;
    for (fs::directory_iterator it("fonts", e), end; !e && it != end; it.increment(e))
        if (it->is_regular_file(e) && (first.empty() || it->path().string() < first))
            first = it->path().string();
    file = first;
    return !first.empty();
}

} // namespace

bool matchFont(const char* face, int weight, std::string& file, int& index)
{
    index = 0;
    return shippedFont(face, false, file) || matchInstalledFont(face, weight, file, index) ||
           shippedFont(face, true, file);
}

} // namespace qev_platform
