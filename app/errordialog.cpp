#include "app/errordialog.h"

#include "app/debuglog.h"
#include "app/exception.h"

#include <string>
#include <windows.h>

errorDialogFields errorDialogContents()
{
    const auto& record = qev_d3d::errorRecord;
    return {record.file, std::to_string(record.line), record.message};
}

namespace {

INT_PTR CALLBACK errorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    EnableWindow(dialog, TRUE);
    EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
    switch (message) {
    case WM_INITDIALOG: {
        const errorDialogFields fields = errorDialogContents();
        SetDlgItemTextA(dialog, fileField, fields.file.c_str());
        SetDlgItemTextA(dialog, lineField, fields.line.c_str());
        SetDlgItemTextA(dialog, messageField, fields.message.c_str());
        return TRUE;
    }
    case WM_COMMAND:
        if (HIWORD(wParam) == 0 &&
            (wParam == static_cast<WPARAM>(IDOK) || wParam == static_cast<WPARAM>(IDCANCEL))) {
            EndDialog(dialog, 1);
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
    case WM_DESTROY:
    case WM_QUIT: EndDialog(dialog, 1); return TRUE;
    default: return FALSE;
    }
}

} // namespace

void showDialog()
{
    // The procedure ends a shown dialog with 1; DialogBoxParamA gives -1 when it cannot make the
    // dialog (0 when the owner is no window), on Windows as in the stand-in.
    if (DialogBoxParamA(nullptr, MAKEINTRESOURCEA(errorDialogResource), nullptr, errorDialogProc,
                        0) > 0)
        return;
    logLastError("From showDialog");
    // Nobody saw the dialog: leave what it would have shown in the trace.
    const auto& record = qev_d3d::errorRecord;
    debugLog("File: %s", record.file);
    debugLog("Line: %d", record.line);
    debugLog("Message: %s", record.message);
}
