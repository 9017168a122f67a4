/*
 * Checks the global error record that the construction of a qev_d3d::exception fills, and what
 * reads it or leads to it: the dialog fields, the throw macros, the file tag and winMain's
 * handling of a foreign exception. The record is shared between tests, so a test that reads it
 * first causes a fresh construction. A last test looks at the dialog template itself and needs no
 * record.
 */
#include "app/dxmain.h"
#include "app/errordialog.h"
#include "app/exception.h"
#include "resources/errordialog.h"
#include "tests/support/source.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

using qev_d3d::errorRecord;

TEST(errorRecord, absentTextsGetTheirDefaults)
{
    // Nothing is thrown here: constructing the temporary is enough to write the record, and null
    // is accepted for both texts.
    qev_d3d::exception(nullptr, nullptr, 0);
    EXPECT_STREQ(errorRecord.message, "unknown error");
    EXPECT_STREQ(errorRecord.file, "unknown file");
    EXPECT_EQ(errorRecord.line, 0);
    EXPECT_EQ(errorDialogContents().line, "0");
}

TEST(errorRecord, longTextsAreCutTo1023Characters)
{
    // Both lengths exceed the limit. Turning the record back into a std::string reads up to the
    // terminator, so equality also shows that it sits at index 1023.
    const std::string message(2000, 'm'), file(1500, 'f');
    qev_d3d::exception(message.c_str(), file.c_str(), 7);
    EXPECT_EQ(std::string(errorRecord.message), message.substr(0, 1023));
    EXPECT_EQ(std::string(errorRecord.file), file.substr(0, 1023));
}

TEST(errorRecord, theLatestConstructionReplacesEveryField)
{
    qev_d3d::exception("first", ".\\one", 11);
    qev_d3d::exception("second", ".\\two", 22);
    EXPECT_STREQ(errorRecord.message, "second");
    EXPECT_STREQ(errorRecord.file, ".\\two");
    EXPECT_EQ(errorRecord.line, 22);
    const errorDialogFields fields = errorDialogContents();
    EXPECT_EQ(fields.file, ".\\two");
    EXPECT_EQ(fields.line, "22");
    EXPECT_EQ(fields.message, "second");
}

TEST(errorRecord, throwMacrosRecordTheirOwnSite)
{
    int line = 0;
    try {
        // The throw must stay directly below this line, or the expected number is wrong.
        line = __LINE__ + 1; // the throw on the next line
        QEV_THROW_D3D();
    } catch (const qev_d3d::exception&) {
    }
    EXPECT_STREQ(errorRecord.message, "auto throw(d3d)");
    EXPECT_STREQ(errorRecord.file, ".\\errorrecord_test");
    EXPECT_EQ(errorRecord.line, line);

    // The cast makes the value negative, which is how a failing HRESULT looks; the zero below must
    // pass without a throw.
    EXPECT_THROW(QEV_CHECK_D3D(static_cast<int>(0x8876086C)), qev_d3d::exception);
    EXPECT_STREQ(errorRecord.message, "auto throw(d3d)");
    EXPECT_NO_THROW(QEV_CHECK_D3D(0));
    EXPECT_THROW(QEV_THROW_LOGIC(), qev_d3d::exception);
    EXPECT_STREQ(errorRecord.message, "auto throw(logic)");
}

TEST(errorRecord, fileTagIsTheBareNameBehindADotAndBackslash)
{
    // Covers both kinds of path separator, a name without a directory and a name without an
    // extension.
    const struct {
        const char* path;
        const char* tag;
    } cases[] = {
        {"/src/qev/d3d/dxdevice.cpp", ".\\dxdevice"},
        {"dxbase.cpp", ".\\dxbase"},
        {"C:\\src\\main.cpp", ".\\main"},
        {"metamecklo", ".\\metamecklo"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qev_d3d::fileTag(c.path), c.tag) << c.path;
}

void throwForeign()
{
    throw std::runtime_error("foreign");
}

TEST(entryHandlers, foreignExceptionIsRecordedAsTheEntrysOwnFailure)
{
    // No display: the dialog cannot open, so the handler returns at once.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    testing::internal::CaptureStderr();
    // The handler replaces the foreign exception by one of its own, so the record names the entry
    // and the text "foreign" is not kept.
    const int status = winMain(nullptr, throwForeign);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_STREQ(errorRecord.message, "Couldve been anything..");
    EXPECT_STREQ(errorRecord.file, ".\\dxmain");
    // The expected line is looked up from the source text, so edits above that throw do not break
    // the test.
    EXPECT_EQ(errorRecord.line,
              qevtest::throwLine("app/dxmain.cpp", "QEV_THROW(\"Couldve been anything..\")"));
}

TEST(errorDialog, carriesEveryTextOfItsTemplate)
{
    const dialogTemplate& dialog = qev_resources::errorDialog;
    EXPECT_STREQ(dialog.title, "delete []your->hardware;");
    std::vector<std::string> labels;
    std::string button;
    for (const dialogItem& item : dialog.items) {
        if (item.kind == dialogItemKind::label)
            labels.push_back(item.text);
        if (item.kind == dialogItemKind::defaultButton)
            button = item.text;
    }
    for (const char* text :
         {"youre  a lamer :-)", "-yours truly, orvik.", "File:", "Line:", "Message:"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), text), labels.end()) << text;
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const std::string& label) {
        return label.ends_with("i doubt you could even run glimmerquake with this card >P");
    }));
    // ".example" has 8 characters. With a shorter text the unsigned subtraction below would wrap
    // and substr would throw, so the test stops here first.
    ASSERT_GE(button.size(), 8u);
    EXPECT_EQ(button.substr(button.size() - 8), ".example");
}

} // namespace
