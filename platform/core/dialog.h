// A modal message dialog: the stand-in for running a dialog template.
//
// Shown with the windowing library's message box, which needs no window of ours, works before and
// after the demo's window exists, and takes Enter and Escape on its one button.
#pragma once

#include <string>

// Shows the dialog and returns when the viewer closes it: 1, or 0 when no dialog could be shown
// (the reason is left in lastErrorText()).
int showMessageDialog(const std::string& title, const std::string& text, const std::string& button);
