/*
 * Turns the command line into settings, or into a request for help, the version or a refusal, and
 * builds the help text. Each argument is split into name and value, looked up in the option table,
 * checked for the presence of a value, and only then interpreted. The first problem ends the parse
 * with its reason. The table decides which names exist and which take a value, but their effects
 * are in parseOptions, so a new option needs both a row and a branch.
 */
#include "player/options.h"

#include "demo/clock.h"
#include "player/keys.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <platformextras.h>

const optionInfo optionTable[8] = {
    {"--fullscreen", nullptr, "full screen on the display, at the largest scale that fits it"},
    {"--scale", "K",
     "a window of K times 640 x 480 (K = 1 to 4), drawn at that size where the platform can"},
    {"--start", "T", "start at scene time T seconds, the music from the same place"},
    {"--volume", "V", "the music at V % (0 to 100) of its loudness"},
    {"--loop", nullptr, "from the start again 10 s after the end picture has come in"},
    {"--no-osd", nullptr, "no on-screen display"},
    {"--help", nullptr, "this text"},
    {"--version", nullptr, "the program's version"},
};

namespace {

// Accepts text only if strtod consumes all of it: "12x" stops at the x and gives none. "inf",
// "nan" and overflowing values are dropped by isfinite, so callers can compare the result with
// their ranges directly.
std::optional<double> number(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (*end != 0 || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Starts from a fresh result, so settings read before the error are not passed on.
parsed refuse(const std::string& reason)
{
    parsed p;
    p.outcome = parsed::refused;
    p.reason = reason;
    return p;
}

} // namespace

// Reads from left to right, starting after the program name; when an option is repeated, the last
// value stands.
parsed parseOptions(int argc, const char* const* argv)
{
    parsed p;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        std::optional<std::string> value;
        // Only the first '=' splits: "--scale=2" becomes "--scale" and "2". An empty value, as in
        // "--scale=", still counts as given and is refused later by number().
        if (const std::size_t equals = name.find('=');
            name.rfind("--", 0) == 0 && equals != name.npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        const optionInfo* info = nullptr;
        for (const optionInfo& o : optionTable)
            if (name == o.name)
                info = &o;
        if (!info)
            return refuse("unknown option " + name + " (qev --help lists them)");
        if (info->value && !value) {
            if (i + 1 >= argc)
                return refuse(name + " needs a value " + info->value);
            // The next argument is taken whatever it looks like, so "--volume --loop" tries
            // "--loop" as the volume and is refused.
            value = argv[++i];
        } else if (!info->value && value) {
            return refuse(name + " takes no value");
        }

        if (name == "--help" || name == "--version") {
            // The first of them answers; nothing else is checked.
            p.outcome = name == "--help" ? parsed::help : parsed::version;
            return p;
        }
        if (name == "--fullscreen") {
            p.options.fullscreen = true;
        } else if (name == "--scale") {
            const std::optional<double> k = number(*value);
            // The floor comparison refuses fractions such as 2.5, and the range check comes before
            // the cast, so the conversion to int is exact.
            if (!k || *k != std::floor(*k) || *k < 1 || *k > qev_platform::maxRenderScale)
                return refuse("--scale takes a whole number from 1 to " +
                              std::to_string(qev_platform::maxRenderScale) + ", not " + *value);
            p.options.scale = int(*k);
        } else if (name == "--volume") {
            const std::optional<double> v = number(*value);
            if (!v || *v != std::floor(*v) || *v < 0 || *v > 100)
                return refuse("--volume takes a whole number from 0 to 100, not " + *value);
            p.options.volume = int(*v);
        } else if (name == "--loop") {
            p.options.loop = true;
        } else if (name == "--no-osd") {
            p.options.osd = false;
        } else if (name == "--start") {
            const std::optional<double> t = number(*value);
            // Unlike scale and volume, fractions are allowed here: 12.5 is a valid start.
            if (!t || *t < 0 || *t > latestSceneTime)
                return refuse("--start takes a time in seconds from 0 to " +
                              std::to_string(int(latestSceneTime)) + ", not " + *value);
            p.options.start = *t;
        }
    }
    return p;
}

std::string usageText()
{
    // One row: the name in a column wide enough for the longest.
    const auto row = [](std::string left, const char* help) {
        // Pads to column 20, or leaves two spaces after a longer name: "  --loop" has 8 characters
        // and gets 12 spaces, while a name of 19 would end at 21.
        left.resize(std::max<std::size_t>(left.size() + 2, 20), ' ');
        return left + help + "\n";
    };
    std::string text = "usage: qev [OPTION]...\n"
                       "Plays the demo from the images and music in the working directory.\n"
                       "\nOptions:\n";
    for (const optionInfo& o : optionTable)
        text +=
            row(std::string("  ") + o.name + (o.value ? std::string(" ") + o.value : ""), o.help);
    text += "\nKeys:\n";
    for (const keyBinding& k : keyBindings)
        text += row(std::string("  ") + k.name, k.help);
    // The demo's own key, which the player leaves to it.
    text += row("  Escape", "quit (as the close box does)");
    text += "\nMouse:\n";
    text += row("  click", "pause or play; on the bar: to that time (drag to scrub)");
    text += row("  double-click", "full screen or window");
    text += row("  wheel", "5 s back or forward");
    return text;
}
