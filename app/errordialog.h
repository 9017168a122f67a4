// The error dialog: shows the error record's file, line and message modally.
#pragma once

#include <string>

// The dialog's template (dialog resource 101) and its three fields.
constexpr int errorDialogResource = 101;
constexpr int messageField = 1001;
constexpr int fileField = 1002;
constexpr int lineField = 1003;

// What the three fields show, from the error record: the line as a decimal number.
struct errorDialogFields {
    std::string file;
    std::string line;
    std::string message;
};
errorDialogFields errorDialogContents();

// Shows the dialog and returns when the viewer closes it (OK, Enter or Escape). When no dialog
// can be shown, writes "From showDialog", the platform's error text and the dialog's file, line
// and message to the trace instead.
void showDialog();
