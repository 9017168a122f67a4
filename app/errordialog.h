// The error dialog: shows the error record's file, line and message modally.
#pragma once

#include <string>

// The dialog's texts, as the viewer reads them, filled from the error record.
std::string errorDialogText();
extern const char* const errorDialogTitle;
extern const char* const errorDialogButton;

// Shows the dialog and returns when the viewer closes it (OK, Enter or Escape). When no dialog
// can be shown, writes "From showDialog", the platform's error text and the dialog's file, line
// and message to the trace instead.
void showDialog();
