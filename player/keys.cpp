/*
 * Matches a key message against one table: the message kind first, then key, Alt state and whether
 * the press is a repeat.
 */
#include "player/keys.h"

const keyBinding keyBindings[7] = {
    {VK_SPACE, false, false, command::togglePause, "Space", "pause or play (picture and music)"},
    {VK_LEFT, false, true, command::seekBack, "Left", "5 s back"},
    {VK_RIGHT, false, true, command::seekForward, "Right", "5 s forward"},
    {VK_HOME, false, false, command::seekStart, "Home", "back to the start"},
    {VK_OEM_PERIOD, false, true, command::stepFrame, ".", "while paused: one frame (1/60 s) on"},
    {VK_F11, false, false, command::toggleFullscreen, "F11", "full screen or window"},
    {VK_RETURN, true, false, command::toggleFullscreen, "Alt+Enter", "full screen or window"},
};

std::optional<command> commandFor(UINT message, WPARAM key, LPARAM lParam)
{
    if (message != WM_KEYDOWN && message != WM_SYSKEYDOWN)
        return std::nullopt;
    // KF_ALTDOWN is a flag of the high word, hence the shift. Enter without Alt matches no row,
    // nor does Space with it.
    const bool alt = ((lParam >> 16) & KF_ALTDOWN) != 0;
    const bool repeat = (lParam & (1L << 30)) != 0; // the key was already down
    // Holding Space toggles once, as its repeats fail the last test; holding Left seeks with each
    // repeat.
    for (const keyBinding& b : keyBindings)
        if (b.key == key && b.alt == alt && (b.repeats || !repeat))
            return b.what;
    return std::nullopt;
}
