/*
 * Lays a dialog template out in pixels and paints it in software into a 32-bit bitmap. A
 * successful create has to come first: it opens the font, derives the base units from it and sets
 * the rectangles that measuring, hit testing and painting work with. The state calls change only
 * focus, text, caret and scroll; nothing shows until paint redraws the whole window from that
 * state. Shapes are written straight into the pixels, while text goes through the GDI calls into a
 * temporary bitmap and is copied from there.
 */
#include "platform/dialog/dialogview.h"

#include "platform/dialog/textwrap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// [SECTION] look

// Pixels are 0x00RRGGBB; text colours go to the text stand-in as COLORREF (0x00BBGGRR).
constexpr std::uint32_t face = 0xF0F0F0, frameLine = 0x505050, captionBar = 0x2B579A,
                        captionInk = 0xFFFFFF, shadow = 0xA0A0A0, darkShadow = 0x696969,
                        light = 0xE3E3E3, highlight = 0xFFFFFF, fieldBack = 0xFFFFFF,
                        fieldLine = 0x7A7A7A, focusLine = 0x0078D7, ink = 0x000000,
                        greyInk = 0x6D6D6D, buttonFace = 0xE1E1E1, buttonDown = 0xCCE4F7,
                        buttonLine = 0x333333;
constexpr int frameWidth = 3;    // modal frame: a line and two pixels of face
constexpr int edgeWidth = 2;     // sunken client edge
constexpr int fieldMargin = 2;   // between a field's border and its text
constexpr int iconSize = 32;     // icons show at their natural size
constexpr int errorIcon = 32513; // the system's error (hand) icon, the one icon drawn here

// Swaps red and blue and keeps green: 0x2B579A becomes 0x9A572B. Applied twice it gives the value
// back, so text() also uses it to turn a COLORREF into a pixel.
COLORREF colourRef(std::uint32_t pixel)
{
    return ((pixel & 0xFF) << 16) | (pixel & 0xFF00) | ((pixel >> 16) & 0xFF);
}

std::uint32_t blend(std::uint32_t under, std::uint32_t over, float alpha)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const float a = float((under >> shift) & 0xFF), b = float((over >> shift) & 0xFF);
        // Alpha has to lie within 0 to 1, or a channel could leave its 8 bits and spill into its
        // neighbours. Halfway from 0xF0 to 0x10 gives 0x80.
        out |= std::uint32_t(std::lround(a + (b - a) * alpha)) << shift;
    }
    return out;
}

RECT inset(RECT r, int by)
{
    return {r.left + by, r.top + by, r.right - by, r.bottom - by};
}

// Right and bottom are exclusive, so two rectangles that touch never both contain a point.
bool inside(const RECT& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

float clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

float segmentDistance(float px, float py, float ax, float ay, float bx, float by)
{
    const float dx = bx - ax, dy = by - ay;
    // The point's projection onto the segment as a fraction of its length. Clamping it measures
    // points beyond an end to that end, which rounds the stroke's tips. The ends must differ,
    // since the squared length is the divisor.
    const float t = clamp01(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy));
    return std::hypot(px - ax - dx * t, py - ay - dy * t);
}

} // namespace

// [SECTION] layout

dialogView::~dialogView()
{
    // All three calls accept null, so a view whose create failed or never ran can still be
    // destroyed.
    DeleteObject(bitmap);
    DeleteObject(font);
    DeleteDC(dc);
}

bool dialogView::create(const dialogTemplate& dialog)
{
    source = &dialog;
    dc = CreateCompatibleDC(nullptr);
    // A negative height asks for the em size rather than the cell height. At 96 dots per inch, 8
    // points become 8 * 96 / 72 = 10.67, rounded to 11.
    font = CreateFontA(-MulDiv(dialog.points, GetDeviceCaps(dc, LOGPIXELSY), 72), FW_NORMAL,
                       dialog.face);
    if (!font)
        return false;
    SelectObject(dc, font);
    // The platform's base units: the mean width of the Latin letters, rounded, and the cell height.
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE extent{};
    GetTextExtentPoint32A(dc, letters, 52, &extent);
    // The 52 letters' width over 26 is twice their mean; adding 1 before halving rounds it. A
    // width of 340 gives 13, then 14 / 2 = 7. Both base units must be set before mapDialogRect is
    // called below.
    baseX = (extent.cx / 26 + 1) / 2;
    baseY = extent.cy;

    const RECT area = mapDialogRect(0, 0, dialog.width, dialog.height);
    const int captionHeight = baseY + 6;
    // The area starts at 0, 0, so its right and bottom are the client's size. Frame and sunken
    // edge add 3 + 2 pixels on each side, 10 in all.
    width = area.right + 2 * (frameWidth + edgeWidth);
    height = area.bottom + 2 * (frameWidth + edgeWidth) + captionHeight;
    caption = {frameWidth, frameWidth, width - frameWidth, frameWidth + captionHeight};
    client = {frameWidth + edgeWidth, caption.bottom + edgeWidth,
              frameWidth + edgeWidth + area.right, caption.bottom + edgeWidth + area.bottom};

    controls.reserve(dialog.items.size());
    for (const dialogItem& item : dialog.items) {
        dialogControl control;
        // Each control points into the template's items, so the template must outlive the view.
        // The order is kept as well: an index here is also the place in the tab order.
        control.item = &item;
        const RECT r = mapDialogRect(item.x, item.y, item.width, item.height);
        // Moved from client to window coordinates, the space that hit testing and painting use.
        control.rect = {client.left + r.left, client.top + r.top, client.left + r.right,
                        client.top + r.bottom};
        control.text = item.text ? item.text : "";
        controls.push_back(control);
    }

    void* bits = nullptr;
    // The negative height asks for rows from the top down, so that row y starts at pixels + y *
    // width, as the painting code assumes. The bitmap owns these pixels.
    bitmap = CreateDIBSection(dc, width, -height, &bits);
    pixels = static_cast<std::uint32_t*>(bits);
    return bitmap != nullptr;
}

RECT dialogView::mapDialogRect(int x, int y, int w, int h) const
{
    // The edges are scaled, not the sizes, so controls that touch in dialog units also touch in
    // pixels. With baseX 7, x 3 and width 3 map to 5 and 11, a width of 6, though 3 units alone
    // would round to 5.
    return {MulDiv(x, baseX, 4), MulDiv(y, baseY, 8), MulDiv(x + w, baseX, 4),
            MulDiv(y + h, baseY, 8)};
}

// [SECTION] state

dialogControl* dialogView::focused()
{
    return focus >= 0 ? &controls[focus] : nullptr;
}

dialogControl* dialogView::defaultButton()
{
    for (dialogControl& control : controls)
        if (control.item->kind == dialogItemKind::defaultButton)
            return &control;
    return nullptr;
}

dialogControl* dialogView::controlAt(int x, int y)
{
    // Where controls overlap, the first in template order wins. A disabled control is returned
    // too.
    for (dialogControl& control : controls) {
        const dialogItemKind kind = control.item->kind;
        if ((kind == dialogItemKind::defaultButton || kind == dialogItemKind::field) &&
            inside(control.rect, x, y))
            return &control;
    }
    return nullptr;
}

bool dialogView::inCaption(int x, int y) const
{
    return inside(caption, x, y);
}

void dialogView::focusOn(dialogControl& control)
{
    // The index comes from the address, so the control must be an element of controls, not a copy.
    focus = static_cast<int>(&control - controls.data());
}

void dialogView::moveFocus(int step)
{
    const int count = static_cast<int>(controls.size());
    // With no focus yet, the start is chosen so that the first step lands on index 0 going forward
    // and on the last control going back.
    int at = focus < 0 ? (step > 0 ? -1 : 0) : focus;
    // At most one full round, ending on the starting control. If no enabled tab stop turns up, the
    // focus stays as it was; with no controls the remainder by zero is never reached.
    for (int tried = 0; tried < count; ++tried) {
        // Adding count before the second remainder keeps the index from going negative: back from
        // 0 among 5 controls, -1 becomes 4.
        at = ((at + (step > 0 ? 1 : -1)) % count + count) % count;
        const dialogControl& c = controls[at];
        const bool tabStop =
            c.item->kind == dialogItemKind::defaultButton || c.item->kind == dialogItemKind::field;
        if (tabStop && c.enabled) {
            focus = at;
            return;
        }
    }
}

void dialogView::setText(dialogControl& control, const std::string& s)
{
    control.text = s;
    // Caret and scroll referred to the old text and may lie beyond the end of the new one.
    control.caret = 0;
    control.scroll = 0;
}

int dialogView::textWidth(const std::string& s, std::size_t count)
{
    SIZE extent{};
    GetTextExtentPoint32A(dc, s.data(), static_cast<int>(std::min(count, s.size())), &extent);
    return extent.cx;
}

RECT dialogView::textBox(const dialogControl& field) const
{
    // The one pixel taken off all round is the border that paintField draws; the margin applies
    // only left and right.
    const RECT inner = inset(field.rect, 1);
    return {inner.left + fieldMargin, inner.top, inner.right - fieldMargin, inner.bottom};
}

void dialogView::moveCaret(dialogControl& field, int caret)
{
    field.caret = std::clamp(caret, 0, static_cast<int>(field.text.size()));
    const int at = textWidth(field.text, field.caret);
    const RECT box = textBox(field);
    const int visible = box.right - box.left;
    int scroll = field.scroll;
    if (at < scroll)
        scroll = at;
    // The caret takes one pixel column, hence the + 1. With 100 pixels visible and the caret at
    // 130, scroll becomes 31 and the caret shows in column 99, the last one.
    if (at >= scroll + visible)
        scroll = at - visible + 1;
    scrollTo(field, scroll);
}

void dialogView::scrollTo(dialogControl& field, int scroll)
{
    const RECT box = textBox(field);
    // The extra pixel is the caret's column after the last character: a text 150 wide in a box of
    // 100 scrolls by at most 51. A text that fits always gets 0.
    const int most =
        std::max(0, textWidth(field.text, field.text.size()) + 1 - (box.right - box.left));
    field.scroll = std::clamp(scroll, 0, most);
}

int dialogView::caretAt(const dialogControl& field, int x)
{
    // The x as a distance from the start of the text, with the scrolled-out part counted in.
    const int target = x - (textBox(field).left - field.scroll);
    int best = 0, bestDistance = std::abs(target), at = 0;
    for (std::size_t i = 0; i < field.text.size(); ++i) {
        SIZE extent{};
        GetTextExtentPoint32A(dc, &field.text[i], 1, &extent);
        at += extent.cx;
        // Compares the edge after each character. On a tie the earlier position stays: with
        // characters 6 and 8 wide the edges are 0, 6 and 14, and a target of 10 gives position 1.
        if (std::abs(target - at) < bestDistance) {
            bestDistance = std::abs(target - at);
            best = static_cast<int>(i) + 1;
        }
    }
    return best;
}

// [SECTION] painting

RECT dialogView::insideWindow(const RECT& r) const
{
    // A rectangle wholly outside comes back with its edges crossed, so callers must treat a
    // negative size as empty.
    return {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, width),
            std::min(r.bottom, height)};
}

void dialogView::fill(RECT r, std::uint32_t pixel)
{
    r = insideWindow(r);
    for (int y = r.top; y < r.bottom; ++y)
        std::fill(pixels + y * width + r.left, pixels + y * width + std::max(r.right, r.left),
                  pixel);
}

// A one-pixel rectangle outline, lit from the top left.
void dialogView::edge(RECT r, std::uint32_t topLeft, std::uint32_t bottomRight)
{
    fill({r.left, r.top, r.right, r.top + 1}, topLeft);
    fill({r.left, r.top, r.left + 1, r.bottom}, topLeft);
    // Drawn after the lit sides, so the top right and bottom left corners take this colour.
    fill({r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    fill({r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

// Text from (x, y), the top left of its first cell, clipped to `clip`: drawn into a bitmap of
// the clip's size, then copied whole, or only its inked pixels when `transparent` (statics, whose
// rectangles may overlap, leave what lies under them).
void dialogView::text(RECT clip, int x, int y, const std::string& s, COLORREF inkColour,
                      COLORREF back, bool transparent)
{
    // Clipping to the window first lets the copy at the end run without bounds checks.
    clip = insideWindow(clip);
    const int w = clip.right - clip.left, h = clip.bottom - clip.top;
    if (w <= 0 || h <= 0 || s.empty())
        return;
    void* bits = nullptr;
    HBITMAP piece = CreateDIBSection(dc, w, -h, &bits);
    if (!piece)
        return;
    auto* out = static_cast<std::uint32_t*>(bits);
    const std::uint32_t backPixel = colourRef(back); // the swap back to a pixel
    // ExtTextOutA paints the background only behind the text's own cells; without this the rest of
    // the clip would be copied as zero pixels.
    std::fill(out, out + w * h, backPixel);
    HBITMAP previous = SelectObject(dc, piece);
    SetTextColor(dc, inkColour);
    SetBkColor(dc, back);
    // The start may be negative: a field scrolled by 31 starts its text 31 pixels left of the
    // piece, and that part is cut off.
    ExtTextOutA(dc, x - clip.left, y - clip.top, s.data(), static_cast<UINT>(s.size()));
    // Takes the piece out of the context before it is deleted, so that no dangling bitmap stays
    // selected.
    SelectObject(dc, previous);
    // Glyph edges are already blended with the background colour, so a transparent caller should
    // pass the colour that really lies beneath.
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            if (const std::uint32_t p = out[row * w + col]; !transparent || p != backPixel)
                pixels[(clip.top + row) * width + clip.left + col] = p;
    DeleteObject(piece);
}

void dialogView::paintLabel(const dialogControl& label)
{
    const RECT& r = label.rect;
    // Wrapping measures with the font that also draws, so the breaks fit the painted widths.
    const auto lines = wrapLines(label.text, r.right - r.left,
                                 [this](const std::string& s) { return textWidth(s, s.size()); });
    int y = r.top;
    for (const std::string& line : lines) {
        // Lines starting at or below the bottom are dropped; one that only reaches past it is cut
        // by the clip.
        if (y >= r.bottom)
            break;
        text(r, r.left, y, line, colourRef(label.enabled ? ink : greyInk), colourRef(face), true);
        y += baseY;
    }
}

void dialogView::paintField(const dialogControl& field)
{
    const bool hasFocus = focused() == &field;
    fill(field.rect, fieldBack);
    edge(field.rect, hasFocus ? focusLine : fieldLine, hasFocus ? focusLine : fieldLine);
    const RECT box = textBox(field);
    const int x = box.left - field.scroll, y = box.top + 1;
    text(box, x, y, field.text, colourRef(field.enabled ? ink : greyInk), colourRef(fieldBack));
    if (hasFocus) {
        const int caretX = x + textWidth(field.text, field.caret);
        // fill clips to the window but not to the field, so a caret scrolled out of the box has to
        // be skipped here.
        if (caretX >= box.left && caretX < box.right)
            fill({caretX, y, caretX + 1, std::min(y + baseY, int(box.bottom))}, ink);
    }
}

void dialogView::paintButton(const dialogControl& button)
{
    const bool hasFocus = focused() == &button;
    const RECT& r = button.rect;
    fill(r, button.pressed ? buttonDown : buttonFace);
    // Flat: plain lines; the default button's border is two lines thick.
    edge(r, buttonLine, buttonLine);
    edge(inset(r, 1), buttonLine, buttonLine);
    const int w = textWidth(button.text, button.text.size());
    const int x = (r.left + r.right - w) / 2, y = (r.top + r.bottom - baseY) / 2;
    text(inset(r, 2), x, y, button.text, colourRef(button.enabled ? ink : greyInk),
         colourRef(button.pressed ? buttonDown : buttonFace), true);
    if (hasFocus) {
        const RECT f = inset(r, 3);
        // Every second pixel is drawn, which makes the focus rectangle dotted. It comes last, so
        // it lies over the button's text.
        for (int dot = f.left; dot < f.right; dot += 2) {
            fill({dot, f.top, dot + 1, f.top + 1}, buttonLine);
            fill({dot, f.bottom - 1, dot + 1, f.bottom}, buttonLine);
        }
        for (int dot = f.top; dot < f.bottom; dot += 2) {
            fill({f.left, dot, f.left + 1, dot + 1}, buttonLine);
            fill({f.right - 1, dot, f.right, dot + 1}, buttonLine);
        }
    }
}

// Our error sign: a red disc with a darker rim and a white cross, antialiased over the face.
void dialogView::paintErrorIcon(int left, int top)
{
    const float centre = iconSize / 2.0f, radius = centre - 1.0f, arm = 6.0f, stroke = 1.8f;
    for (int y = 0; y < iconSize; ++y)
        for (int x = 0; x < iconSize; ++x) {
            const int px = left + x, py = top + y;
            // These pixels are written directly, without fill's clipping.
            if (px < 0 || py < 0 || px >= width || py >= height)
                continue;
            const float u = x + 0.5f, v = y + 0.5f;
            const float fromCentre = std::hypot(u - centre, v - centre);
            // Coverage fades over one pixel around the radius of 15: full up to 14.5, 0.3 at 15.2
            // and none from 15.5.
            const float disc = clamp01(radius + 0.5f - fromCentre);
            if (disc <= 0.0f)
                continue;
            const float rim = clamp01(fromCentre - (radius - 1.5f));
            // Darkens the red from top to bottom, from 0xE8 to about three quarters of it.
            const float shade = 1.0f - 0.25f * v / iconSize;
            const std::uint32_t red =
                blend(std::uint32_t(std::lround(0xE8 * shade)) << 16 | 0x2020, 0x9A1010, rim);
            // The nearer of the two diagonals counts, which joins both strokes into one cross. It
            // is fully white up to 1.3 pixels from a diagonal and gone at 2.3.
            const float cross = std::min(
                segmentDistance(u, v, centre - arm, centre - arm, centre + arm, centre + arm),
                segmentDistance(u, v, centre - arm, centre + arm, centre + arm, centre - arm));
            const std::uint32_t sign = blend(red, 0xFFFFFF, clamp01(stroke + 0.5f - cross));
            std::uint32_t& out = pixels[py * width + px];
            out = blend(out, sign, disc);
        }
}

void dialogView::paint()
{
    // Each step paints over the one before, so the background comes first and later controls cover
    // earlier ones.
    fill({0, 0, width, height}, face);
    edge({0, 0, width, height}, frameLine, frameLine);
    fill(caption, captionBar);
    text(caption, caption.left + 4, (caption.top + caption.bottom - baseY) / 2, source->title,
         colourRef(captionInk), colourRef(captionBar));
    const RECT outer = {client.left - edgeWidth, client.top - edgeWidth, client.right + edgeWidth,
                        client.bottom + edgeWidth};
    edge(outer, shadow, highlight);
    edge(inset(outer, 1), darkShadow, light);
    for (const dialogControl& control : controls) {
        switch (control.item->kind) {
        case dialogItemKind::label: paintLabel(control); break;
        case dialogItemKind::field: paintField(control); break;
        case dialogItemKind::defaultButton: paintButton(control); break;
        case dialogItemKind::icon:
            // An icon with another id leaves its place blank.
            if (control.item->icon == errorIcon)
                paintErrorIcon(control.rect.left, control.rect.top);
            break;
        }
    }
}
