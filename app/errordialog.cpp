#include "app/errordialog.h"

#include "app/debuglog.h"
#include "app/exception.h"
#include "platform/core/dialog.h"

const char* const errorDialogTitle = "delete []your->hardware;";
// The OK button carries a shop's web address.
const char* const errorDialogButton = "www.hardwarebutiken.example";

std::string errorDialogText()
{
    const auto& record = qev_d3d::errorRecord;
    std::string text;
    text += "youre  a lamer :-)\n\n";
    text += "it seems that your computer is a very crappy, cheap and disgusting machine, and thereof "
            "we will no longer play with you , so if you want to play with us again, please buy some "
            "new hw, i doubt you could even run glimmerquake with this card >P\n";
    text += "-yours truly, orvik.\n\n";
    text += "File: " + std::string(record.file) + "\n";
    text += "Line: " + std::to_string(record.line) + "\n";
    text += "Message:\n" + std::string(record.message);
    return text;
}

void showDialog()
{
    if (showMessageDialog(errorDialogTitle, errorDialogText(), errorDialogButton) != 0)
        return;
    logLastError("From showDialog");
    // Nobody saw the dialog: leave what it would have shown in the trace.
    const auto& record = qev_d3d::errorRecord;
    debugLog("File: %s", record.file);
    debugLog("Line: %d", record.line);
    debugLog("Message: %s", record.message);
}
