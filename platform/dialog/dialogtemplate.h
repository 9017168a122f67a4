// A dialog template as the program's module carries it: the dialog's size in dialog units, its
// font and title, and its controls in tab order. Only the kinds of control the program's dialogs
// use exist; each kind has the one look and behaviour that the dialog stand-in gives it.
#pragma once

#include <span>

enum class dialogItemKind {
    defaultButton, // default push button, flat, tab stop; its id is the command it sends
    label,         // static text, left-aligned, wrapping at word boundaries inside its rectangle
    field,         // edit, single line, read-only, scrolls horizontally, tab stop
    icon,          // static icon showing the system icon `icon` at its natural size
};

struct dialogItem {
    int id; // -1 for statics nobody addresses
    dialogItemKind kind;
    const char* text;        // null for fields and icons
    int icon;                // system icon id of an icon, else 0
    int x, y, width, height; // dialog units
};

struct dialogTemplate {
    int width, height; // dialog units
    const char* title;
    const char* face;
    int points;
    std::span<const dialogItem> items;
};
