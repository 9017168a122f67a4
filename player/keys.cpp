/*
 * Maps key messages to player commands through one fixed table. A lookup decodes the Alt and
 * repeat bits of the message, then takes the first row that agrees with the key and both bits. It
 * keeps no state, so a held key is recognised from the message alone.
 */
#include "player/keys.h"

// Letters and digits are virtual-key codes, so 'F' is the F key with or without Shift. Alt must
// match exactly: Enter acts only with Alt, and F11 only without it.
const keyBinding keyBindings[20] = {
    {VK_SPACE, false, false, command::togglePause, "Space", "pause or play (picture and music)"},
    {VK_LEFT, false, true, command::seekBack, "Left", "5 s back"},
    {VK_RIGHT, false, true, command::seekForward, "Right", "5 s forward"},
    {VK_HOME, false, false, command::seekStart, "Home", "back to the start"},
    {VK_END, false, false, command::seekEnd, "End", "to the end picture"},
    {VK_PRIOR, false, false, command::previousChapter, "PgUp", "previous chapter"},
    {VK_NEXT, false, false, command::nextChapter, "PgDn", "next chapter"},
    {VK_OEM_PERIOD, false, true, command::stepFrame, ".", "while paused: one frame (1/60 s) on"},
    {VK_OEM_COMMA, false, true, command::stepBack, ",", "while paused: one frame back"},
    {'F', false, false, command::toggleFullscreen, "f", "full screen or window"},
    {VK_F11, false, false, command::toggleFullscreen, "F11", "full screen or window"},
    {VK_RETURN, true, false, command::toggleFullscreen, "Alt+Enter", "full screen or window"},
    {'M', false, false, command::toggleMute, "m", "mute or unmute"},
    {'9', false, true, command::volumeDown, "9", "volume down 10 %"},
    {'0', false, true, command::volumeUp, "0", "volume up 10 %"},
    {VK_DOWN, false, true, command::volumeDown, "Down", "volume down 10 %"},
    {VK_UP, false, true, command::volumeUp, "Up", "volume up 10 %"},
    {'S', false, false, command::screenshot, "s",
     "save the frame as a PNG picture (into the pictures folder)"},
    {'L', false, false, command::toggleLoop, "l", "loop: from the start 10 s after the end"},
    {'Q', false, false, command::quit, "q", "quit (as Escape does)"},
};

std::optional<command> commandFor(UINT message, WPARAM key, LPARAM lParam)
{
    if (message != WM_KEYDOWN && message != WM_SYSKEYDOWN)
        return std::nullopt;
    // KF_ALTDOWN is defined for the high word of lParam, hence the shift; the repeat flag below is
    // tested in the full value, at bit 30.
    const bool alt = ((lParam >> 16) & KF_ALTDOWN) != 0;
    const bool repeat = (lParam & (1L << 30)) != 0; // the key was already down
    // Holding Left seeks again with each repeat, while holding Space toggles once and its repeats
    // yield no command.
    for (const keyBinding& b : keyBindings)
        if (b.key == key && b.alt == alt && (b.repeats || !repeat))
            return b.what;
    return std::nullopt;
}
