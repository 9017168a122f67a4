// The player's command line, parsed in one place. The help text is written from the option table
// and the key table (player/keys.h), so it lists exactly what exists.
//
//     const parsed p = parseOptions(argc, argv);
//     switch (p.outcome) { case parsed::play: ...; case parsed::help: std::fputs(usageText()...
#pragma once

#include <string>

struct playerOptions {
    bool fullscreen = false;
    int scale = 0;      // render scale asked for; 0: not given (1 in a window, the largest that
                        // fits the display in full screen)
    double start = 0.0; // scene time to start at, seconds
    int volume = 100;   // percent of the music's own loudness
    bool loop = false;  // from the start again after the end picture
    bool osd = true;    // the on-screen display on player actions
};

struct optionInfo {
    const char* name;
    const char* value; // the value's placeholder, or null for a flag
    const char* help;
};
extern const optionInfo optionTable[8];

struct parsed {
    enum kind { play, help, version, refused } outcome = play;
    playerOptions options;
    std::string reason; // why the command line was refused: one line, no newline
};

// Options as "--name value" or "--name=value". Nothing is read from anywhere else.
parsed parseOptions(int argc, const char* const* argv);

// Usage, options and keys, ending in a newline.
std::string usageText();
