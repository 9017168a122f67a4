// What a dialog looks like: its template laid out in pixels, its controls' state, and the
// painting of frame, caption and controls into a 32-bit bitmap through the text stand-in. No
// window and no input here: dialog.cpp feeds the view and shows its pixels.
#pragma once

#include "platform/dialog/dialogtemplate.h"
#include "platform/gdi/gdi.h"

#include <cstdint>
#include <string>
#include <vector>

struct dialogControl {
    const dialogItem* item = nullptr;
    RECT rect{}; // pixels, in the window
    std::string text;
    bool enabled = true;
    bool pressed = false; // a button held down by the pointer
    int caret = 0;        // fields: caret before this character
    int scroll = 0;       // fields: pixels of text scrolled out on the left
};

class dialogView {
public:
    dialogView() = default;
    dialogView(const dialogView&) = delete;
    dialogView& operator=(const dialogView&) = delete;
    ~dialogView();

    // Opens the template's font, lays the dialog out and makes its bitmap. False without a font.
    bool create(const dialogTemplate& source);
    void paint();

    dialogControl* focused();
    dialogControl* defaultButton();
    dialogControl* controlAt(int x, int y); // a button or field under the point, else null
    bool inCaption(int x, int y) const;

    void focusOn(dialogControl& control);
    // Moves the focus `step` tab stops on (negative: back), wrapping; from none, to the first.
    void moveFocus(int step);
    void setText(dialogControl& control, const std::string& text);
    // Places a field's caret (clamped to its text) and scrolls it into view.
    void moveCaret(dialogControl& field, int caret);
    // Scrolls a field's text, clamped so that no more than the caret's room shows past its end.
    void scrollTo(dialogControl& field, int scroll);
    // The caret position nearest to the window's x inside a field.
    int caretAt(const dialogControl& field, int x);

    // Dialog base units of the font (baseY is its cell height), and a rectangle in dialog units
    // mapped to client pixels.
    int baseX = 0;
    int baseY = 0;
    RECT mapDialogRect(int x, int y, int width, int height) const;

    std::vector<dialogControl> controls;
    bool enabled = true;
    int width = 0; // the whole window
    int height = 0;
    RECT caption{};
    RECT client{};
    std::uint32_t* pixels = nullptr; // width × height, 0x00RRGGBB, rows top down

private:
    int textWidth(const std::string& text, std::size_t count);
    RECT textBox(const dialogControl& field) const; // where a field's text may show
    RECT insideWindow(const RECT& r) const;         // clipped to the window
    void fill(RECT r, std::uint32_t pixel);
    void edge(RECT r, std::uint32_t topLeft, std::uint32_t bottomRight);
    void text(RECT clip, int x, int y, const std::string& s, COLORREF ink, COLORREF back,
              bool transparent = false);
    void paintLabel(const dialogControl& label);
    void paintField(const dialogControl& field);
    void paintButton(const dialogControl& button);
    void paintErrorIcon(int left, int top);

    const dialogTemplate* source = nullptr;
    HDC dc = nullptr;
    HFONT font = nullptr;
    HBITMAP bitmap = nullptr;
    int focus = -1;
};
