/*
 * Runs one modal dialog on an SDL window whose picture is painted in memory and copied to the
 * window's surface. DialogBoxParamA builds the state on its own stack, publishes it through
 * `running`, and loops until that state is marked ended. SDL events become focus, caret and scroll
 * changes in the view, or messages sent straight to the dialog procedure. The procedure works back
 * on the dialog through the public calls, which find it through `running`, so they have an effect
 * only between WM_INITDIALOG and WM_DESTROY. Control handles are the addresses of the view's
 * control elements, so that array must not move while the dialog runs.
 */
#include "platform/dialog/dialog.h"

#include "platform/core/debugout.h"
#include "platform/dialog/dialogresources.h"
#include "platform/dialog/dialogview.h"

#include <SDL.h>

#include <cstring>
#include <string>

namespace {

// [SECTION] the running dialog

// The window, its view and the procedure; one at a time.
struct runningDialog {
    dialogView view;
    DLGPROC procedure = nullptr;
    SDL_Window* window = nullptr;
    // Set by EndDialog from inside a message. The event loop tests it once the handler has
    // returned, so the window outlives the call that ends it.
    bool ended = false;
    INT_PTR result = 0;
    // -1 when no field is dragged.
    int dragging = -1; // index of the field being dragged
    // The pointer's x and the field's scroll at the press. Each move is measured from these two,
    // so rounding or clamping on the way does not add up.
    int dragX = 0;
    int dragScroll = 0;
    bool buttonHeld = false; // the pointer went down on the default button and is still down
};

runningDialog* running = nullptr;

// The handle is compared with known addresses and not dereferenced, so a stale or foreign one
// gives null.
dialogControl* controlOf(HWND handle)
{
    if (!running)
        return nullptr;
    for (dialogControl& control : running->view.controls)
        if (reinterpret_cast<HWND>(&control) == handle)
            return &control;
    return nullptr;
}

// With duplicate ids the first control in the view's order is found.
dialogControl* controlById(HWND dialog, int id)
{
    if (!running || dialog != running->window)
        return nullptr;
    for (dialogControl& control : running->view.controls)
        if (control.item->id == id)
            return &control;
    return nullptr;
}

// [SECTION] messages to the procedure

INT_PTR send(runningDialog& d, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The call is synchronous: the procedure may change texts, enabled flags or `ended` before it
    // returns, so callers must not rely on values read earlier.
    return d.procedure(d.window, message, wParam, lParam);
}

// The id is cut to 16 bits, which keeps the high word 0: IDCANCEL gives wParam 0x00000002. A null
// `from` gives lParam 0, for commands that come from no control.
void sendCommand(runningDialog& d, int id, dialogControl* from)
{
    // The high word is the notification: 0, a click (or the key that stands for one).
    send(d, WM_COMMAND, static_cast<WPARAM>(static_cast<WORD>(id)), reinterpret_cast<LPARAM>(from));
}

void clickDefaultButton(runningDialog& d)
{
    if (dialogControl* button = d.view.defaultButton(); button && button->enabled)
        sendCommand(d, button->item->id, button);
}

// A close request the procedure leaves unhandled becomes Escape's IDCANCEL.
void sendClose(runningDialog& d)
{
    // A procedure that ends the dialog on WM_CLOSE must return nonzero. After a zero return
    // IDCANCEL follows, and a second EndDialog would replace the first result.
    if (!send(d, WM_CLOSE, 0, 0))
        sendCommand(d, IDCANCEL, nullptr);
}

// [SECTION] input

void keyDown(runningDialog& d, const SDL_Keysym& key)
{
    dialogView& view = d.view;
    dialogControl* focus = view.focused();
    // True only with a focused control, so the branches below may dereference `focus` once this
    // holds.
    const bool onField = focus && focus->item->kind == dialogItemKind::field;
    switch (key.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: clickDefaultButton(d); break;
    case SDLK_ESCAPE: sendCommand(d, IDCANCEL, nullptr); break;
    case SDLK_TAB: view.moveFocus((key.mod & KMOD_SHIFT) ? -1 : 1); break;
    case SDLK_SPACE:
        if (focus && focus->item->kind == dialogItemKind::defaultButton && focus->enabled)
            sendCommand(d, focus->item->id, focus);
        break;
    case SDLK_LEFT:
    case SDLK_RIGHT:
    case SDLK_UP:
    case SDLK_DOWN:
        // Without a focused field, Right and Down go forward and Left and Up go back. In a field
        // Left and Right move the caret, and Up and Down do nothing.
        if (!onField)
            view.moveFocus(key.sym == SDLK_RIGHT || key.sym == SDLK_DOWN ? 1 : -1);
        else if (key.sym == SDLK_LEFT || key.sym == SDLK_RIGHT)
            view.moveCaret(*focus, focus->caret + (key.sym == SDLK_RIGHT ? 1 : -1));
        break;
    case SDLK_HOME:
    case SDLK_END:
        if (onField)
            view.moveCaret(*focus, key.sym == SDLK_HOME ? 0 : static_cast<int>(focus->text.size()));
        break;
    default: break;
    }
}

void mouseDown(runningDialog& d, int x, int y)
{
    dialogControl* hit = d.view.controlAt(x, y);
    if (!hit || !hit->enabled)
        return;
    d.view.focusOn(*hit);
    if (hit->item->kind == dialogItemKind::defaultButton) {
        d.buttonHeld = true;
        hit->pressed = true;
    } else {
        // The caret is placed before the scroll is recorded, because moving it can scroll the
        // text. A drag then starts from what the viewer sees.
        d.view.moveCaret(*hit, d.view.caretAt(*hit, x));
        d.dragging = static_cast<int>(hit - d.view.controls.data());
        d.dragX = x;
        d.dragScroll = hit->scroll;
    }
}

void mouseMoved(runningDialog& d, int x, int y)
{
    if (d.dragging >= 0) {
        dialogControl& field = d.view.controls[d.dragging];
        // The text follows the pointer: pressed at x 100 with scroll 30, a move to x 90 gives 30 -
        // (90 - 100) = 40.
        d.view.scrollTo(field, d.dragScroll - (x - d.dragX));
    }
    // The button looks pressed only while the pointer is over it; sliding off raises it and
    // sliding back lowers it again, with no command sent until release.
    if (d.buttonHeld)
        if (dialogControl* button = d.view.defaultButton())
            button->pressed = d.view.controlAt(x, y) == button;
}

void mouseUp(runningDialog& d, int x, int y)
{
    d.dragging = -1;
    if (!d.buttonHeld)
        return;
    // Cleared before the command goes out, so the press is already over when the procedure runs.
    // Releasing outside the button cancels the click.
    d.buttonHeld = false;
    dialogControl* button = d.view.defaultButton();
    button->pressed = false;
    if (d.view.controlAt(x, y) == button && button->enabled)
        sendCommand(d, button->item->id, button);
}

// Handles one event; events of other windows (the demo's) are not the dialog's business.
void handle(runningDialog& d, const SDL_Event& event)
{
    // Input is matched by window id, since SDL has one queue for all windows. SDL_QUIT carries no
    // id and is taken as a close request.
    const Uint32 id = SDL_GetWindowID(d.window);
    switch (event.type) {
    case SDL_QUIT: sendClose(d); break;
    case SDL_WINDOWEVENT:
        if (event.window.windowID == id && event.window.event == SDL_WINDOWEVENT_CLOSE)
            sendClose(d);
        break;
    case SDL_KEYDOWN:
        if (event.key.windowID == id && d.view.enabled)
            keyDown(d, event.key.keysym);
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.windowID == id && event.button.button == SDL_BUTTON_LEFT && d.view.enabled)
            mouseDown(d, event.button.x, event.button.y);
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.windowID == id)
            mouseMoved(d, event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.windowID == id && event.button.button == SDL_BUTTON_LEFT)
            mouseUp(d, event.button.x, event.button.y);
        break;
    default: break;
    }
}

// [SECTION] window

void present(runningDialog& d)
{
    d.view.paint();
    SDL_Surface* target = SDL_GetWindowSurface(d.window);
    if (!target)
        return;
    // The surface borrows the view's pixels without copying them, at 4 bytes a pixel and width * 4
    // bytes a row. Freeing it leaves the pixels alone, and the blit converts them to the window's
    // format.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        d.view.pixels, d.view.width, d.view.height, 32, d.view.width * 4, SDL_PIXELFORMAT_RGB888);
    if (source) {
        SDL_BlitSurface(source, nullptr, target, nullptr);
        SDL_FreeSurface(source);
    }
    SDL_UpdateWindowSurface(d.window);
}

// SDL asks this for a point in the window and moves the window itself where the answer is
// draggable. `data` is the view, which must stay in place as long as the window.
SDL_HitTestResult hitTest(SDL_Window*, const SDL_Point* point, void* data)
{
    const auto& view = *static_cast<const dialogView*>(data);
    return view.inCaption(point->x, point->y) ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
}

// The video subsystem for the dialog's time, started here when nobody had started it. A driver
// that draws where nobody looks cannot show a dialog.
struct videoSession {
    bool ownsVideo = false;
    bool ready = false;

    videoSession()
    {
        if (!SDL_WasInit(SDL_INIT_VIDEO)) {
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
                setLastErrorText(SDL_GetError());
                return;
            }
            // Recorded before the driver check, so that the destructor also stops a subsystem
            // started here whose driver is then refused.
            ownsVideo = true;
        }
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
            setLastErrorText(std::string("no display to show a dialog on (video driver ") +
                             (driver ? driver : "none") + ")");
            return;
        }
        ready = true;
    }
    ~videoSession()
    {
        if (ownsVideo)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

} // namespace

// [SECTION] calls

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND, DLGPROC procedure,
                        LPARAM initParam)
{
    const dialogTemplate* source = dialogToRun(instance, templateName, procedure, running);
    if (!source)
        return -1;
    // Declared before the dialog state, so it is destroyed after it, and video stays up until the
    // window and view are gone.
    videoSession video;
    if (!video.ready)
        return -1;
    runningDialog d;
    if (!d.view.create(*source)) {
        setLastErrorText(std::string("no font for the dialog: ") + source->face);
        return -1;
    }
    // The window's pixels in plain memory: a framebuffer through an accelerated renderer would
    // need OpenGL, and getting it would recreate the window under a new X window.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Rect screen{};
    if (SDL_GetDisplayUsableBounds(0, &screen) != 0)
        SDL_GetDisplayBounds(0, &screen);
    // Hidden at first, so the viewer does not see the controls before WM_INITDIALOG has filled
    // them.
    d.window =
        SDL_CreateWindow(source->title, screen.x + (screen.w - d.view.width) / 2,
                         screen.y + (screen.h - d.view.height) / 2, d.view.width, d.view.height,
                         SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR);
    if (!d.window) {
        setLastErrorText(SDL_GetError());
        return -1;
    }
    SDL_SetWindowHitTest(d.window, hitTest, &d.view);
    // Tried once before the procedure hears anything, so a window that cannot be drawn on ends in
    // -1 without any message sent.
    if (!SDL_GetWindowSurface(d.window)) {
        setLastErrorText(SDL_GetError());
        SDL_DestroyWindow(d.window);
        return -1;
    }
    d.procedure = procedure;
    // Must precede WM_INITDIALOG: the procedure's calls to fill the controls find the dialog
    // through this pointer.
    running = &d;
    if (send(d, WM_INITDIALOG, 0, initParam))
        d.view.moveFocus(1);
    SDL_ShowWindow(d.window);
    SDL_RaiseWindow(d.window);
    present(d);
    SDL_Event event;
    // Every pending event is handled before the next picture, so a burst of keys costs one paint.
    // Polled, not waited for: the windowing library's waiting call may later send its wake-up
    // message to the dialog's window after that window is gone, which X answers with a fatal
    // error.
    while (!d.ended) {
        bool handled = false;
        // `ended` is tested before each poll, so events queued behind the one that ended the
        // dialog stay in the queue for the program.
        while (!d.ended && SDL_PollEvent(&event)) {
            handle(d, event);
            handled = true;
        }
        if (d.ended)
            break;
        if (handled)
            present(d);
        else
            SDL_Delay(10);
    }
    // Sent while `running` and the window still stand, so the procedure can read its controls one
    // last time. Clearing `running` next makes later calls fail instead of reaching a destroyed
    // window.
    send(d, WM_DESTROY, 0, 0);
    running = nullptr;
    SDL_DestroyWindow(d.window);
    return d.result;
}

// Only marks the dialog. If it is called again before the loop stops, the last result counts.
BOOL EndDialog(HWND dialog, INT_PTR result)
{
    if (!running || dialog != running->window)
        return FALSE;
    running->ended = true;
    running->result = result;
    return TRUE;
}

HWND GetDlgItem(HWND dialog, int id)
{
    return reinterpret_cast<HWND>(controlById(dialog, id));
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text)
{
    dialogControl* control = controlById(dialog, id);
    if (!control)
        return FALSE;
    running->view.setText(*control, text ? text : "");
    return TRUE;
}

BOOL EnableWindow(HWND window, BOOL enable)
{
    // Points at the flag of the dialog or of one control, so both share the code below; it stays
    // null for an unknown handle.
    bool* enabled = nullptr;
    if (running && window == running->window)
        enabled = &running->view.enabled;
    else if (dialogControl* control = controlOf(window))
        enabled = &control->enabled;
    if (!enabled)
        return FALSE;
    // Read before the write: disabling an enabled control returns FALSE, and enabling it again
    // returns TRUE.
    const bool wasDisabled = !*enabled;
    *enabled = enable != FALSE;
    return wasDisabled ? TRUE : FALSE;
}
