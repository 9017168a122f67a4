// The Windows build's dialog resource 101, compiled from errordialog.rc by the resource compiler,
// holds the same dialog as the Linux build's table: read back from the compiled .res file.
#include "resources/errordialog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Style bits of the compiled template, by their values in the resource format.
constexpr std::uint32_t popup = 0x80000000, caption = 0x00C00000, systemMenu = 0x00080000,
                        modalFrame = 0x80, centred = 0x800, tabStop = 0x10000;
// Bits of the extended style, to be tested against exStyle only: 0x80 there is the tool window,
// while in the plain style it is the modal frame.
constexpr std::uint32_t toolWindow = 0x80, clientEdge = 0x200;
constexpr std::uint32_t defaultPushButton = 0x1, flat = 0x8000;
// Meanings for edit fields. The low bits of a style belong to the control's class, so 0x800 is
// read-only here but centred on a dialog.
constexpr std::uint32_t readOnly = 0x800, autoHorizontalScroll = 0x80, multiLine = 0x4;
// The kind of a static control is a number in the low five bits, not a set of flags, so it is
// compared after masking.
constexpr std::uint32_t staticKindMask = 0x1F, staticLeft = 0x0, staticIcon = 0x3;

// A little-endian reader over the .res bytes; strings and ordinals as the format stores them.
struct reader {
    // Only a reference, so the byte vector has to outlive the reader.
    const std::vector<unsigned char>& bytes;
    std::size_t at = 0;

    std::uint32_t read(int size)
    {
        // Checked before any byte is touched, so a file that is cut short ends the test with an
        // exception instead of a read past the end.
        if (at + size > bytes.size())
            throw std::runtime_error("truncated resource file");
        std::uint32_t value = 0;
        // The lowest byte comes first: 65 00 in hexadecimal gives 0x0065, which is 101.
        for (int i = 0; i < size; ++i)
            value |= std::uint32_t(bytes[at + i]) << (8 * i);
        at += size;
        return value;
    }
    std::uint16_t word() { return std::uint16_t(read(2)); }
    std::uint32_t dword() { return read(4); }
    // Rounds up to a multiple of 4, counted from the start of the file: 5 becomes 8, and 8 stays
    // 8.
    void align() { at = (at + 3) & ~std::size_t(3); }
    // A zero-ended UTF-16 string of ASCII characters, or "#n" for an ordinal.
    std::string nameOrOrdinal()
    {
        // The first word tells the forms apart: 0xFFFF announces an ordinal in the next word, 0 is
        // an empty string, and anything else is already the first character, so it is put back in
        // front of the rest.
        if (std::uint16_t first = word(); first == 0xFFFF)
            return "#" + std::to_string(word());
        else
            return first == 0 ? "" : char(first) + text();
    }
    std::string text()
    {
        std::string out;
        // The zero word ends the loop and is consumed too, which leaves the reader on the field
        // behind the string.
        while (std::uint16_t c = word())
            out += char(c);
        return out;
    }
};

struct compiledItem {
    std::uint32_t style, exStyle;
    int x, y, width, height;
    int id;
    // Either text or "#n", as nameOrOrdinal returns them.
    std::string windowClass, title;
};

struct compiledDialog {
    std::uint32_t style, exStyle;
    int width, height;
    std::string title, face;
    int points;
    std::vector<compiledItem> items;
};

// Finds dialog `id` among the .res entries and decodes its extended template.
compiledDialog readDialog(const std::vector<unsigned char>& bytes, int id)
{
    reader r{bytes};
    while (r.at < bytes.size()) {
        const std::size_t start = r.at;
        // The two sizes are read in the order written, data first, as each declarator is finished
        // before the next one starts.
        const std::uint32_t dataSize = r.dword(), headerSize = r.dword();
        const std::string type = r.nameOrOrdinal(), name = r.nameOrOrdinal();
        // Jumps by the stated header size, counted from the start of the entry, which passes over
        // the header fields that are not read here.
        r.at = start + headerSize;
        // Ordinal 5 is the resource type of dialogs. Other entries are skipped by their data size
        // and the padding up to the next multiple of 4.
        if (type != "#5" || name != "#" + std::to_string(id)) {
            r.at += dataSize;
            r.align();
            continue;
        }
        compiledDialog d{};
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value and this
        // function returns a dialog.
        EXPECT_EQ(r.word(), 1);      // version of the extended template
        EXPECT_EQ(r.word(), 0xFFFF); // its signature
        r.dword();                   // help id
        d.exStyle = r.dword();
        d.style = r.dword();
        const int count = r.word();
        r.word(), r.word(); // x, y: the dialog is centred
        d.width = r.word();
        d.height = r.word();
        EXPECT_EQ(r.nameOrOrdinal(), ""); // no menu
        EXPECT_EQ(r.nameOrOrdinal(), ""); // the standard dialog class
        d.title = r.text();
        d.points = r.word();
        r.word(), r.read(1), r.read(1); // weight, italic, character set
        d.face = r.text();
        for (int i = 0; i < count; ++i) {
            // Items begin on a multiple of 4, but the strings and creation data before them can
            // end in between.
            r.align();
            compiledItem item{};
            r.dword(); // help id
            item.exStyle = r.dword();
            item.style = r.dword();
            // Positions are signed 16-bit numbers: 0xFFFF has to become -1, not 65535.
            item.x = std::int16_t(r.word());
            item.y = std::int16_t(r.word());
            item.width = std::int16_t(r.word());
            item.height = std::int16_t(r.word());
            item.id = std::int32_t(r.dword());
            item.windowClass = r.nameOrOrdinal();
            item.title = r.nameOrOrdinal();
            // The right side of += is evaluated first, so the size word is already passed when its
            // value is added to the position.
            r.at += r.word(); // creation data
            d.items.push_back(item);
        }
        return d;
    }
    // Marks the test as failed without ending it; the caller then compares an empty dialog.
    ADD_FAILURE() << "no dialog " << id << " in the resource file";
    return {};
}

// For class names, whose case does not matter to Windows. The cast keeps a negative char away from
// toupper, which is not defined for it.
std::string upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

TEST(errorDialogResource, compiledTemplateMatchesTheTable)
{
    // The path comes from the environment, so the test has to be started with this variable set.
    const char* path = std::getenv("QEV_ERRORDIALOG_RES");
    ASSERT_NE(path, nullptr);
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, which the next check catches.
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file), {}};
    ASSERT_FALSE(bytes.empty()) << path;

    const dialogTemplate& table = qev_resources::errorDialog;
    const compiledDialog d = readDialog(bytes, qev_resources::errorDialogId);
    EXPECT_EQ(qev_resources::errorDialogId, 101);
    EXPECT_EQ(d.width, table.width);
    EXPECT_EQ(d.height, table.height);
    EXPECT_EQ(d.title, table.title);
    EXPECT_EQ(d.face, table.face);
    EXPECT_EQ(d.points, table.points);
    // Only the named bits are compared; others may be set without failing the test.
    EXPECT_EQ(d.style & (popup | caption | modalFrame | centred),
              popup | caption | modalFrame | centred);
    EXPECT_EQ(d.style & systemMenu, 0u) << "a system menu gives the dialog a close box";
    EXPECT_EQ(d.exStyle & (toolWindow | clientEdge), toolWindow | clientEdge);

    // Has to stop on a mismatch, because the loop uses one index for both lists. The order of the
    // controls is therefore compared too.
    ASSERT_EQ(d.items.size(), table.items.size());
    for (std::size_t i = 0; i < d.items.size(); ++i) {
        const compiledItem& c = d.items[i];
        const dialogItem& t = table.items[i];
        SCOPED_TRACE("control " + std::to_string(i));
        EXPECT_EQ(c.id, t.id);
        EXPECT_EQ(c.x, t.x);
        EXPECT_EQ(c.y, t.y);
        EXPECT_EQ(c.width, t.width);
        EXPECT_EQ(c.height, t.height);
        switch (t.kind) {
        case dialogItemKind::defaultButton:
            // Predefined classes are stored as ordinals: 128 is a button, 129 an edit field and
            // 130 a static control.
            EXPECT_EQ(c.windowClass, "#128");
            EXPECT_EQ(c.title, t.text);
            // The type of a button is a number in the low four bits, hence the mask before
            // comparing.
            EXPECT_EQ(c.style & 0xF, defaultPushButton);
            EXPECT_EQ(c.style & (flat | tabStop), flat | tabStop);
            break;
        case dialogItemKind::field:
            EXPECT_EQ(c.windowClass, "#129");
            EXPECT_EQ(c.title, "");
            EXPECT_EQ(c.style & (readOnly | autoHorizontalScroll | tabStop),
                      readOnly | autoHorizontalScroll | tabStop);
            EXPECT_EQ(c.style & multiLine, 0u);
            break;
        case dialogItemKind::label:
            // Both forms are accepted, the ordinal and the class name in any case, since both
            // denote the same static class.
            EXPECT_TRUE(c.windowClass == "#130" || upper(c.windowClass) == "STATIC")
                << c.windowClass;
            EXPECT_EQ(c.title, t.text);
            EXPECT_EQ(c.style & staticKindMask, staticLeft);
            break;
        case dialogItemKind::icon:
            EXPECT_TRUE(c.windowClass == "#130" || upper(c.windowClass) == "STATIC")
                << c.windowClass;
            // The title of an icon control is the ordinal of the icon resource, not text to show.
            EXPECT_EQ(c.title, "#" + std::to_string(t.icon));
            EXPECT_EQ(c.style & staticKindMask, staticIcon);
            break;
        }
    }
}

} // namespace
