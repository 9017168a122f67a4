// The dialog's view without a window: the statics' word wrap, the tab order, and the read-only
// fields that scroll to keep their caret in sight.
#include "platform/core/debugout.h"
#include "platform/dialog/dialog.h"
#include "platform/dialog/dialogview.h"
#include "platform/dialog/textwrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every character one unit wide, so that the cases read as column counts.
TEST(wordWrap, breaksAtTheLastSpaceThatFitsAndCutsWordsWiderThanTheLine)
{
    const struct {
        const char* text;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"", 10, {}},
        {"abcd", 4, {"abcd"}},
        {"aaa bbb ccc", 7, {"aaa bbb", "ccc"}},
        {"aaa bbb", 4, {"aaa", "bbb"}},
        {"aaa   bbb", 4, {"aaa", "bbb"}}, // the spaces at a break, on both sides of it
        {"abcd efg", 4, {"abcd", "efg"}}, // the space just past the width
        {"abcdefgh", 3, {"abc", "def", "gh"}},
        {"ab cdefghij", 4, {"ab", "cdef", "ghij"}},
        {"ab", 0, {"a", "b"}}, // narrower than a character: one each, and it ends
    };
    const auto columns = [](const std::string& s) { return static_cast<int>(s.size()); };
    for (const auto& c : cases)
        EXPECT_EQ(wrapLines(c.text, c.width, columns), c.lines)
            << '"' << c.text << "\" in " << c.width;
}

// A small dialog of each kind that takes part: a label, two fields and the default button.
constexpr int longLabel = 0, shortLabel = 1, firstField = 2, secondField = 3, button = 4;
constexpr dialogItem items[] = {
    {-1, dialogItemKind::label, "wrapping words of the long label", 0, 4, 4, 60, 24},
    {-1, dialogItemKind::label, "short", 0, 4, 30, 60, 24},
    {10, dialogItemKind::field, nullptr, 0, 4, 56, 60, 12},
    {11, dialogItemKind::field, nullptr, 0, 4, 72, 60, 12},
    {1, dialogItemKind::defaultButton, "OK", 0, 70, 72, 40, 14},
};
constexpr dialogTemplate sample{120, 90, "sample", "Tahoma", 10, items};

class view : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dialog.create(sample)) << "no font for the dialog"; }
    dialogView dialog;
};

// Does any pixel of the band [top, bottom) of the control's rectangle differ from its top-left?
bool inkIn(const dialogView& d, const dialogControl& c, int top, int bottom)
{
    const std::uint32_t back = d.pixels[c.rect.top * d.width + c.rect.left];
    for (int y = top; y < bottom; ++y)
        for (int x = c.rect.left; x < c.rect.right; ++x)
            if (d.pixels[y * d.width + x] != back)
                return true;
    return false;
}

TEST_F(view, aLabelWiderThanItsRectangleGoesOnOnTheNextLine)
{
    dialog.paint();
    for (const int at : {longLabel, shortLabel}) {
        const dialogControl& label = dialog.controls[at];
        const int line = dialog.baseY, top = label.rect.top;
        EXPECT_TRUE(inkIn(dialog, label, top, top + line)) << label.text;
        EXPECT_EQ(inkIn(dialog, label, top + line, top + 2 * line), at == longLabel) << label.text;
    }
}

TEST_F(view, tabGoesRoundTheEnabledFieldsAndButtonsOnly)
{
    EXPECT_EQ(dialog.focused(), nullptr);
    std::vector<int> order;
    for (int i = 0; i < 4; ++i) {
        dialog.moveFocus(1);
        order.push_back(static_cast<int>(dialog.focused() - dialog.controls.data()));
    }
    EXPECT_EQ(order, (std::vector{firstField, secondField, button, firstField}));
    dialog.moveFocus(-1);
    EXPECT_EQ(dialog.focused(), &dialog.controls[button]);

    dialog.controls[secondField].enabled = false;
    dialog.focusOn(dialog.controls[firstField]);
    dialog.moveFocus(1);
    EXPECT_EQ(dialog.focused(), &dialog.controls[button]);
    EXPECT_EQ(dialog.defaultButton(), &dialog.controls[button]);
}

// A text far wider than its field: the caret at the end shows the end at the field's right and
// the start scrolled out; back at the start, nothing is scrolled. The pointer finds the same
// positions.
TEST_F(view, aFieldScrollsToKeepItsCaretInSight)
{
    dialogControl& field = dialog.controls[firstField];
    const std::string text(300, 'w');
    dialog.setText(field, text);
    EXPECT_EQ(field.scroll, 0);

    dialog.moveCaret(field, 1000);
    EXPECT_EQ(field.caret, 300);
    EXPECT_GT(field.scroll, 0);
    EXPECT_EQ(dialog.caretAt(field, field.rect.right), 300);
    const int firstShown = dialog.caretAt(field, field.rect.left);
    EXPECT_GT(firstShown, 250) << "only the last characters fit in a 60-unit field";
    EXPECT_LT(firstShown, 300);

    const int most = field.scroll;
    dialog.scrollTo(field, 1 << 20);
    EXPECT_EQ(field.scroll, most) << "no scrolling past the end";
    dialog.scrollTo(field, -50);
    EXPECT_EQ(field.scroll, 0);

    dialog.moveCaret(field, 300);
    dialog.moveCaret(field, -5);
    EXPECT_EQ(field.caret, 0);
    EXPECT_EQ(field.scroll, 0);
    EXPECT_EQ(dialog.caretAt(field, field.rect.left), 0);

    dialog.setText(field, "ab");
    dialog.moveCaret(field, 2);
    EXPECT_EQ(field.scroll, 0) << "a text that fits never scrolls";
}

// A dialog that cannot be made returns -1, as Win32's does, so that a caller can tell it from one
// the procedure ended with 0; the reason is left for GetLastError's text.
TEST(dialogBox, thatCannotBeMadeReturnsMinusOne)
{
    const DLGPROC procedure = [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; };
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(9999), nullptr, procedure, 0), -1);
    EXPECT_NE(lastErrorText().find("resource"), std::string::npos) << lastErrorText();
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(9999), nullptr, nullptr, 0), -1);
}

} // namespace
