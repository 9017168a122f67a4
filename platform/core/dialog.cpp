/*
 * Shows an SDL error box with a single button and records the reason when it cannot be shown.
 */
#include "platform/core/dialog.h"

#include "platform/core/debugout.h"

#include <SDL.h>

int showMessageDialog(const std::string& title, const std::string& text, const std::string& button)
{
    SDL_MessageBoxButtonData ok{};
    ok.flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    ok.buttonid = 1;
    ok.text = button.c_str();

    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_ERROR;
    box.title = title.c_str();
    box.message = text.c_str();
    box.numbuttons = 1;
    box.buttons = &ok;

    int pressed = 0;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        const char* reason = SDL_GetError();
        // An empty record would make lastErrorText fall back to errno, so a fixed text replaces an
        // empty reason.
        setLastErrorText(reason && *reason ? reason : "no message box can be shown here");
        return 0;
    }
    return 1;
}
