// The error dialog's template, as the Linux build's module carries it (the Windows build compiles
// the same definition into dialog resource 101 through errordialog.rc).
#pragma once

#include "platform/dialog/dialogtemplate.h"

namespace qev_resources {

extern const int errorDialogId;
extern const dialogTemplate errorDialog;

} // namespace qev_resources
