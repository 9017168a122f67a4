// Reads a screenshot of the error dialog against its template: the dialog is centred and about
// the template's size in the font's dialog units; its three fields lie exactly where the template
// puts them, relative to one client origin; the file, line and message are legible inside their
// fields; the title, the statics, the icon and the button's text are inside the dialog.
//
// Usage: qev-dialog-check SHOT.png X Y WIDTH HEIGHT FILE LINE MESSAGE [end]
//   X Y WIDTH HEIGHT: the dialog window on the screen. With "end", the message field is expected
//   scrolled to its end: the record keeps the message's first 1023 characters, and the last of
//   them must show at the field's right.
// Prints the button's centre on the screen ("button X Y") when every check passes.
#include "platform/gdi/gdi.h"
#include "resources/errordialog.h"
#include "tests/support/pixels.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int failures = 0;

void check(bool ok, const std::string& what)
{
    if (!ok) {
        std::printf("FAIL: %s\n", what.c_str());
        ++failures;
    }
}

using screenshot = qevtest::image;

int channel(std::uint32_t p, int shift)
{
    return int((p >> shift) & 0xFF);
}

// Text as the dialog's font draws it: coverage 0..255 per pixel of its cells.
struct inkMask {
    int width = 0, height = 0;
    std::vector<int> coverage;
};

struct font {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT handle = nullptr;

    explicit font(const dialogTemplate& dialog)
    {
        handle = CreateFontA(-MulDiv(dialog.points, GetDeviceCaps(dc, LOGPIXELSY), 72), FW_NORMAL,
                             dialog.face);
        SelectObject(dc, handle);
    }
    ~font()
    {
        DeleteObject(handle);
        DeleteDC(dc);
    }
    SIZE extent(const std::string& text) const
    {
        SIZE size{};
        GetTextExtentPoint32A(dc, text.data(), int(text.size()), &size);
        return size;
    }
    inkMask mask(const std::string& text) const
    {
        const SIZE size = extent(text);
        inkMask m{int(size.cx), int(size.cy), {}};
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(dc, m.width, -m.height, &bits);
        HBITMAP previous = SelectObject(dc, bitmap);
        SetTextColor(dc, 0x000000);
        SetBkColor(dc, 0xFFFFFF);
        ExtTextOutA(dc, 0, 0, text.data(), UINT(text.size()));
        SelectObject(dc, previous);
        const auto* px = static_cast<const std::uint32_t*>(bits);
        for (int i = 0; i < m.width * m.height; ++i)
            m.coverage.push_back(255 - channel(px[i], 16));
        DeleteObject(bitmap);
        return m;
    }
};

bool inside(const RECT& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Whether the mask shows, legibly, with its top left at (x, y): every pixel is the background
// blended towards the ink by the mask's coverage, and ink and background differ strongly. Pixels
// inside `covered` (other controls that the template lets overlap this one) are not compared.
bool showsAt(const screenshot& shot, const inkMask& m, int x, int y,
             const std::vector<RECT>& covered = {})
{
    auto seen = [&](int i) {
        return std::none_of(covered.begin(), covered.end(), [&](const RECT& r) {
            return inside(r, x + i % m.width, y + i / m.width);
        });
    };
    std::uint32_t back = 0, ink = 0;
    int inkCoverage = -1;
    bool haveBack = false;
    for (int i = 0; i < m.width * m.height; ++i) {
        if (!seen(i))
            continue;
        const std::uint32_t p = shot.at(x + i % m.width, y + i / m.width);
        if (m.coverage[i] == 0 && !haveBack)
            back = p, haveBack = true;
        if (m.coverage[i] > inkCoverage)
            ink = p, inkCoverage = m.coverage[i];
    }
    if (!haveBack || inkCoverage < 250)
        return false;
    int contrast = 0;
    for (int shift = 0; shift < 24; shift += 8)
        contrast += std::abs(channel(ink, shift) - channel(back, shift));
    if (contrast < 300)
        return false;
    for (int i = 0; i < m.width * m.height; ++i) {
        if (!seen(i))
            continue;
        const std::uint32_t p = shot.at(x + i % m.width, y + i / m.width);
        for (int shift = 0; shift < 24; shift += 8) {
            const int b = channel(back, shift), k = channel(ink, shift);
            const int expected = b + (k - b) * m.coverage[i] / 255;
            if (std::abs(channel(p, shift) - expected) > 4)
                return false;
        }
    }
    return true;
}

// Whether the text shows whole somewhere inside the rectangle; when `alone`, with nothing but
// background after it up to `rightMargin` pixels before the rectangle's right edge.
bool showsInside(const screenshot& shot, const font& f, const std::string& text, RECT r,
                 bool alone = false, int rightMargin = 0)
{
    const inkMask m = f.mask(text);
    auto nothingAfter = [&](int x, int y) {
        const std::uint32_t back = shot.at(x + m.width, y);
        for (int row = y; row < y + m.height; ++row)
            for (int col = x + m.width; col < r.right - rightMargin; ++col)
                if (shot.at(col, row) != back)
                    return false;
        return true;
    };
    for (int y = std::max(0, int(r.top)); y + m.height <= std::min(int(r.bottom), shot.height); ++y)
        for (int x = std::max(0, int(r.left)); x + m.width <= std::min(int(r.right), shot.width);
             ++x)
            if (showsAt(shot, m, x, y) && (!alone || nothingAfter(x, y)))
                return true;
    return false;
}

bool uniformOutline(const screenshot& shot, RECT r, std::uint32_t& colour)
{
    if (r.left < 0 || r.top < 0 || r.right > shot.width || r.bottom > shot.height ||
        r.right - r.left < 3 || r.bottom - r.top < 3)
        return false;
    colour = shot.at(r.left, r.top);
    for (int x = r.left; x < r.right; ++x)
        if (shot.at(x, r.top) != colour || shot.at(x, r.bottom - 1) != colour)
            return false;
    for (int y = r.top; y < r.bottom; ++y)
        if (shot.at(r.left, y) != colour || shot.at(r.right - 1, y) != colour)
            return false;
    return true;
}

// A field is drawn as its rectangle's outline in one colour around an inner ring of another.
bool fieldAt(const screenshot& shot, RECT r)
{
    std::uint32_t border = 0, inner = 0;
    return uniformOutline(shot, r, border) &&
           uniformOutline(shot, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, inner) &&
           inner != border;
}

RECT offset(RECT r, int x, int y)
{
    return {r.left + x, r.top + y, r.right + x, r.bottom + y};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 9) {
        std::fprintf(stderr, "usage: %s SHOT X Y WIDTH HEIGHT FILE LINE MESSAGE [end]\n", argv[0]);
        return 2;
    }
    const screenshot shot = qevtest::loadImage(argv[1]);
    if (shot.argb.empty()) {
        std::printf("FAIL: cannot read %s\n", argv[1]);
        return 1;
    }
    const int winX = std::atoi(argv[2]), winY = std::atoi(argv[3]);
    const int winW = std::atoi(argv[4]), winH = std::atoi(argv[5]);
    const std::string file = argv[6], line = argv[7];
    const std::string message = std::string(argv[8]).substr(0, 1023);
    const bool scrolledToEnd = argc > 9 && std::string(argv[9]) == "end";

    const dialogTemplate& dialog = qev_resources::errorDialog;
    const font f(dialog);
    check(f.handle != nullptr, "no font for the dialog");
    if (failures)
        return 1;

    // Dialog units to pixels: the letters' mean width, rounded, and the cell height.
    const SIZE letters = f.extent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int baseX = (letters.cx / 26 + 1) / 2, baseY = letters.cy;
    auto pixels = [&](int x, int y, int w, int h) {
        return RECT{MulDiv(x, baseX, 4), MulDiv(y, baseY, 8), MulDiv(x + w, baseX, 4),
                    MulDiv(y + h, baseY, 8)};
    };
    const RECT client = pixels(0, 0, dialog.width, dialog.height);
    std::printf("dialog base units %d x %d, client %d x %d, window %d x %d at %d, %d\n", baseX,
                baseY, int(client.right), int(client.bottom), winW, winH, winX, winY);

    // Centred on the screen, and the client area plus no more than a frame and a caption.
    check(std::abs(winX - (shot.width - winW) / 2) <= 1 &&
              std::abs(winY - (shot.height - winH) / 2) <= 1,
          "the dialog is not centred on the screen");
    check(winW >= client.right && winW <= client.right + 24, "window width off the template's");
    check(winH >= client.bottom && winH <= client.bottom + 60, "window height off the template's");

    // The client origin at which all three fields stand where the template puts them.
    std::vector<const dialogItem*> fields;
    for (const dialogItem& item : dialog.items)
        if (item.kind == dialogItemKind::field)
            fields.push_back(&item);
    check(fields.size() == 3, "the template does not have three fields");
    int originX = -1, originY = -1;
    for (int y = winY; y < winY + winH - client.bottom + 1 && originX < 0; ++y)
        for (int x = winX; x < winX + winW - client.right + 1 && originX < 0; ++x)
            if (std::all_of(fields.begin(), fields.end(), [&](const dialogItem* field) {
                    return fieldAt(
                        shot,
                        offset(pixels(field->x, field->y, field->width, field->height), x, y));
                }))
                originX = x, originY = y;
    check(originX >= 0, "no client origin puts the three fields at their template rectangles");
    if (failures)
        return 1;

    auto screenRect = [&](const dialogItem& item) {
        return offset(pixels(item.x, item.y, item.width, item.height), originX, originY);
    };
    RECT button{};
    for (const dialogItem& item : dialog.items) {
        const RECT r = screenRect(item);
        switch (item.kind) {
        case dialogItemKind::field: {
            const std::string shown = item.id == 1001 ? message : item.id == 1002 ? file : line;
            std::string visible = shown;
            if (item.id == 1001 && scrolledToEnd) // the longest tail that fits the field
                while (!visible.empty() && f.extent(visible).cx > r.right - r.left - 8)
                    visible.erase(0, 1);
            // Whole texts stand alone: nothing follows them before the field's border.
            const bool whole = visible == shown;
            check(!visible.empty() && showsInside(shot, f, visible, r, whole, 1),
                  "field " + std::to_string(item.id) + " does not show \"" + visible + "\"");
            break;
        }
        case dialogItemKind::label: {
            // Left-aligned: the first words stand at the rectangle's top left.
            std::string first = item.text;
            while (f.extent(first).cx > r.right - r.left && first.find(' ') != std::string::npos)
                first.erase(first.find_last_of(' '));
            std::vector<RECT> covered;
            for (const dialogItem& other : dialog.items)
                if (&other != &item)
                    covered.push_back(screenRect(other));
            check(showsAt(shot, f.mask(first), r.left, r.top, covered),
                  "static \"" + first + "\" is not at its place");
            break;
        }
        case dialogItemKind::defaultButton:
            button = r;
            check(showsInside(shot, f, item.text, r),
                  "the button does not show \"" + std::string(item.text) + "\"");
            break;
        case dialogItemKind::icon: {
            int red = 0;
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    red += channel(shot.at(x, y), 16) > 180 && channel(shot.at(x, y), 8) < 90;
            check(red > 200, "no error sign in the icon's rectangle");
            break;
        }
        }
    }
    // The title, in the caption above the client area.
    check(showsInside(shot, f, dialog.title, {winX, winY, winX + winW, originY}),
          "no title above the client area");
    if (failures)
        return 1;
    std::printf("button %d %d\n", int(button.left + button.right) / 2,
                int(button.top + button.bottom) / 2);
    return 0;
}
