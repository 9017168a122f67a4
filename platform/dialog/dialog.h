// Modal dialogs from the program's dialog templates: the Win32 dialog calls the program makes,
// over a software-rendered SDL window (no OpenGL, so a dialog works before any Direct3D device
// exists and after its creation failed).
//
//     registerDialogResource(101, someTemplate);           // once, as the module's resource
//     INT_PTR result = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(101), nullptr, procedure, 0);
//
// The dialog procedure receives WM_INITDIALOG (fill the controls with SetDlgItemTextA; TRUE puts
// the focus on the first tab stop), WM_COMMAND (the low word of wParam is the control id, the
// high word the notification, 0 for a click), WM_CLOSE and, once the dialog has ended,
// WM_DESTROY. It ends the dialog with EndDialog; DialogBoxParamA returns that result.
//
// What the viewer meets:
// - A window without the window manager's frame: the dialog draws its own modal frame, a caption
//   bar with the title (dragging it moves the window) and no close box, and a sunken client
//   edge. It is centred on the screen's usable area.
// - Dialog units become pixels through the dialog font's base units, as the platform computes
//   them: the average width of the 52 Latin letters, (width / 26 + 1) / 2, and the font's cell
//   height. The font is the template's face at its point size on a 96-dots-per-inch screen, as
//   the text stand-in (fontconfig) matches it.
// - Enter clicks the default button, Escape sends IDCANCEL, a window manager's close request
//   sends WM_CLOSE (which becomes IDCANCEL when the procedure leaves it unhandled). Tab and
//   Shift+Tab move the focus between tab stops; on the button, arrow keys do the same.
// - A field shows one line; the field with the focus shows a caret that Left, Right, Home and
//   End move, scrolling the text so the caret stays in view. Dragging inside a field scrolls its
//   text with the pointer.
//
// Where no dialog can be shown (no display, or a video driver nobody can see, such as
// "offscreen" or "dummy"; no such resource; no font), DialogBoxParamA returns -1, as Win32 does,
// and leaves the reason in lastErrorText(). One dialog runs at a time; the calls below act on the
// running one. A control's handle from GetDlgItem is only for these calls: it is no SDL window.
#pragma once

#include "platform/core/wintypes.h"
#include "platform/dialog/dialogtemplate.h"
#include "platform/win32/win32.h"

#include <cstdint>

#ifndef CALLBACK
#define CALLBACK
#endif

using INT_PTR = std::intptr_t;
using DLGPROC = INT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

constexpr WORD HIWORD(std::uintptr_t value)
{
    return static_cast<WORD>((value >> 16) & 0xFFFF);
}

// Makes `dialog` the program module's dialog resource `id`; the template is kept by reference.
void registerDialogResource(int id, const dialogTemplate& dialog);

// Runs the dialog modally and returns what the procedure gave EndDialog; -1 when no dialog could
// be shown. instance names the module (null: the program's own), owner is ignored.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure,
                        LPARAM initParam);
BOOL EndDialog(HWND dialog, INT_PTR result);
HWND GetDlgItem(HWND dialog, int id);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
// Enables or disables the dialog or one of its controls (a disabled control ignores the viewer);
// returns whether it was disabled before.
BOOL EnableWindow(HWND window, BOOL enable);
