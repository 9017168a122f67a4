// The viewer's keys: one table, key to command, from which both the window procedure and the help
// text read, so that what --help says and what the keys do cannot drift apart.
#pragma once

#include <optional>
#include <windows.h>

enum class command {
    togglePause, // the picture and the music stop or go on together
    seekBack,    // 5 s back (not before 0)
    seekForward, // 5 s on
    seekStart,   // to t = 0
    stepFrame,   // while paused: one frame of 1/60 s on
    toggleFullscreen,
};

struct keyBinding {
    WPARAM key;
    bool alt;     // a system key: pressed with Alt held
    bool repeats; // held down, the key acts again with each repeat
    command what;
    const char* name;
    const char* help;
};

extern const keyBinding keyBindings[7];

// The command of a key message (WM_KEYDOWN, or WM_SYSKEYDOWN with Alt), or none: other messages,
// other keys and the repeats of keys that act once per press go to the demo's window procedure.
std::optional<command> commandFor(UINT message, WPARAM key, LPARAM lParam);
