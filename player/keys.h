// The viewer's keys: one table, key to command, from which both the window procedure and the help
// text read, so that what --help says and what the keys do cannot drift apart.
#pragma once

#include <optional>
#include <windows.h>

enum class command {
    togglePause,     // the picture and the music stop or go on together
    seekBack,        // 5 s back (not before 0)
    seekForward,     // 5 s on
    seekStart,       // to t = 0
    seekEnd,         // to the end picture
    previousChapter, // to the start of this chapter, or of the one before within its first second
    nextChapter,     // to the start of the next chapter
    stepFrame,       // while paused: one frame of 1/60 s on
    stepBack,        // while paused: one frame of 1/60 s back
    toggleFullscreen,
    toggleMute,
    volumeDown, // 10 % less
    volumeUp,   // 10 % more
    screenshot, // the current frame as a PNG file, without the display
    toggleLoop, // from the start again 10 s after the end picture has come in
    quit,       // as Escape: the demo's own ending
};

struct keyBinding {
    WPARAM key;
    bool alt;     // a system key: pressed with Alt held
    bool repeats; // held down, the key acts again with each repeat
    command what;
    const char* name;
    const char* help;
};

extern const keyBinding keyBindings[20];

// The command of a key message (WM_KEYDOWN, or WM_SYSKEYDOWN with Alt), or none: other messages,
// other keys and the repeats of keys that act once per press go to the demo's window procedure.
std::optional<command> commandFor(UINT message, WPARAM key, LPARAM lParam);
