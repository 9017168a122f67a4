// Modal dialogs in a web page: the procedure fills the template's controls as in a window, and
// the page shows the title and the texts in reading order (web/page.js, qevShowDialog). The page
// cannot wait for a button, so the dialog ends as soon as it is shown, as if OK had been pressed.
#include "platform/dialog/dialog.h"

#include "platform/dialog/dialogresources.h"

#include <emscripten.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// The one running dialog: its window handle, its texts by control id, and its result.
struct runningDialog {
    const dialogTemplate* source = nullptr;
    std::map<int, std::string> texts;
    bool ended = false;
    INT_PTR result = 0;
};

runningDialog* running = nullptr;

HWND handleOf(runningDialog& d)
{
    return reinterpret_cast<HWND>(&d);
}

} // namespace

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND, DLGPROC procedure,
                        LPARAM initParam)
{
    const dialogTemplate* source = dialogToRun(instance, templateName, procedure, running);
    if (!source)
        return -1; // as Win32 answers a dialog it cannot make
    runningDialog d;
    d.source = source;
    running = &d;
    procedure(handleOf(d), WM_INITDIALOG, 0, initParam);
    // The statics and fields in reading order: rows top down, and on one row left to right.
    std::vector<const dialogItem*> shown;
    for (const dialogItem& item : source->items)
        if (item.kind == dialogItemKind::label || item.kind == dialogItemKind::field)
            shown.push_back(&item);
    std::sort(shown.begin(), shown.end(), [](const dialogItem* a, const dialogItem* b) {
        return std::pair(a->y, a->x) < std::pair(b->y, b->x);
    });
    std::string lines;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto text = d.texts.find(shown[i]->id);
        lines += text != d.texts.end() ? text->second : shown[i]->text ? shown[i]->text : "";
        lines += i + 1 < shown.size() && shown[i + 1]->y == shown[i]->y ? " " : "\n";
    }
    EM_ASM({ qevShowDialog(UTF8ToString($0), UTF8ToString($1)); }, source->title, lines.c_str());
    if (!d.ended)
        procedure(handleOf(d), WM_COMMAND, static_cast<WPARAM>(IDOK), 0);
    procedure(handleOf(d), WM_DESTROY, 0, 0);
    running = nullptr;
    return d.result;
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    if (!running || dialog != handleOf(*running))
        return FALSE;
    running->ended = true;
    running->result = result;
    return TRUE;
}

HWND GetDlgItem(HWND dialog, int id)
{
    if (!running || dialog != handleOf(*running))
        return nullptr;
    for (const dialogItem& item : running->source->items)
        if (item.id == id)
            return reinterpret_cast<HWND>(const_cast<dialogItem*>(&item));
    return nullptr;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text)
{
    if (!GetDlgItem(dialog, id))
        return FALSE;
    running->texts[id] = text ? text : "";
    return TRUE;
}

// Nothing in the page is greyed out: every window answers as one that was enabled.
BOOL EnableWindow(HWND, BOOL)
{
    return FALSE;
}
