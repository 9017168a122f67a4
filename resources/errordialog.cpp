/*
 * Builds the error dialog's template from one definition, included twice under different macros.
 * The first pass turns the controls into an array; the second turns the dialog's own line into an
 * id and a template that refers to that array, so the order matters.
 */
#include "resources/errordialog.h"

namespace qev_resources {

namespace {

// Empty in this pass, since the dialog's line has no place inside the array's braces.
#define QEV_DIALOG(id, width, height, title, face, points)
#define QEV_BUTTON(id, text, x, y, width, height)                                                  \
    {id, dialogItemKind::defaultButton, text, 0, x, y, width, height},
// Labels and icons get the id -1; buttons and fields carry their own from the definition.
#define QEV_LABEL(text, x, y, width, height)                                                       \
    {-1, dialogItemKind::label, text, 0, x, y, width, height},
#define QEV_FIELD(id, x, y, width, height)                                                         \
    {id, dialogItemKind::field, nullptr, 0, x, y, width, height},
#define QEV_ICON(systemIcon, x, y, width, height)                                                  \
    {-1, dialogItemKind::icon, nullptr, systemIcon, x, y, width, height},
#define QEV_DIALOG_END
constexpr dialogItem items[] = {
#include "resources/errordialog.def"
};
#undef QEV_DIALOG
#undef QEV_BUTTON
#undef QEV_LABEL
#undef QEV_FIELD
#undef QEV_ICON

// The dialog's own line of the definition, with the controls' lines expanding to nothing.
#define QEV_DIALOG(id, width, height, title, face, points)                                         \
    constexpr int dialogId = id;                                                                   \
    constexpr dialogTemplate dialog{width, height, title, face, points, items};
#define QEV_BUTTON(...)
#define QEV_LABEL(...)
#define QEV_FIELD(...)
#define QEV_ICON(...)
#include "resources/errordialog.def"

} // namespace

// The header's extern declarations give these two external linkage; a namespace-scope const is
// otherwise local to its file.
const int errorDialogId = dialogId;
const dialogTemplate errorDialog = dialog;

} // namespace qev_resources
