// Format names, logFormat (formatnames.h) and the format decisions that need no device (dxbase.h).
#include "d3d/dxbase.h"
#include "d3d/formatnames.h"

#include "app/exception.h"
#include "tests/support/source.h"
#include "tests/support/trace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

using qevtest::lastTrace;
using qevtest::sourceLine;
using qevtest::traceOf;

TEST(formatNames, holdTheSixtyFormatsInDeclarationOrderWithTheirValues)
{
    // The order and the values of the API's own declaration.
    const struct {
        // The numbers do not rise steadily through the list, as 81 follows 83. The large ones are
        // four characters packed low byte first: 0x31545844 holds 44, 58, 54, 31, which reads D,
        // X, T, 1.
        DWORD value;
        const char* name;
    } expected[60] = {
        {0, "D3DFMT_UNKNOWN"},
        {20, "D3DFMT_R8G8B8"},
        {21, "D3DFMT_A8R8G8B8"},
        {22, "D3DFMT_X8R8G8B8"},
        {23, "D3DFMT_R5G6B5"},
        {24, "D3DFMT_X1R5G5B5"},
        {25, "D3DFMT_A1R5G5B5"},
        {26, "D3DFMT_A4R4G4B4"},
        {27, "D3DFMT_R3G3B2"},
        {28, "D3DFMT_A8"},
        {29, "D3DFMT_A8R3G3B2"},
        {30, "D3DFMT_X4R4G4B4"},
        {31, "D3DFMT_A2B10G10R10"},
        {32, "D3DFMT_A8B8G8R8"},
        {33, "D3DFMT_X8B8G8R8"},
        {34, "D3DFMT_G16R16"},
        {35, "D3DFMT_A2R10G10B10"},
        {36, "D3DFMT_A16B16G16R16"},
        {40, "D3DFMT_A8P8"},
        {41, "D3DFMT_P8"},
        {50, "D3DFMT_L8"},
        {51, "D3DFMT_A8L8"},
        {52, "D3DFMT_A4L4"},
        {60, "D3DFMT_V8U8"},
        {61, "D3DFMT_L6V5U5"},
        {62, "D3DFMT_X8L8V8U8"},
        {63, "D3DFMT_Q8W8V8U8"},
        {64, "D3DFMT_V16U16"},
        {67, "D3DFMT_A2W10V10U10"},
        {0x59565955, "D3DFMT_UYVY"},
        {0x47424752, "D3DFMT_R8G8_B8G8"},
        {0x32595559, "D3DFMT_YUY2"},
        {0x42475247, "D3DFMT_G8R8_G8B8"},
        {0x31545844, "D3DFMT_DXT1"},
        {0x32545844, "D3DFMT_DXT2"},
        {0x33545844, "D3DFMT_DXT3"},
        {0x34545844, "D3DFMT_DXT4"},
        {0x35545844, "D3DFMT_DXT5"},
        {70, "D3DFMT_D16_LOCKABLE"},
        {71, "D3DFMT_D32"},
        {73, "D3DFMT_D15S1"},
        {75, "D3DFMT_D24S8"},
        {77, "D3DFMT_D24X8"},
        {79, "D3DFMT_D24X4S4"},
        {80, "D3DFMT_D16"},
        {82, "D3DFMT_D32F_LOCKABLE"},
        {83, "D3DFMT_D24FS8"},
        {81, "D3DFMT_L16"},
        {100, "D3DFMT_VERTEXDATA"},
        {101, "D3DFMT_INDEX16"},
        {102, "D3DFMT_INDEX32"},
        {110, "D3DFMT_Q16W16V16U16"},
        {0x3154454D, "D3DFMT_MULTI2_ARGB8"},
        {111, "D3DFMT_R16F"},
        {112, "D3DFMT_G16R16F"},
        {113, "D3DFMT_A16B16G16R16F"},
        {114, "D3DFMT_R32F"},
        {115, "D3DFMT_G32R32F"},
        {116, "D3DFMT_A32B32G32R32F"},
        {117, "D3DFMT_CxV8U8"},
    };
    // Fatal on purpose: the loop below indexes formatNames up to 59 and must not run on a shorter
    // table.
    ASSERT_EQ(std::size(formatNames), 60u);
    std::set<DWORD> values;
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(formatNames[i].format, expected[i].value);
        EXPECT_STREQ(formatNames[i].name, expected[i].name);
        values.insert(formatNames[i].format);
    }
    // A set drops duplicates, so 60 values left over means that no two names share a number and a
    // lookup by value has one answer.
    EXPECT_EQ(values.size(), 60u) << "every number once";
}

TEST(logFormat, writesTheLabelThenTheName)
{
    // Label and name are written independently, each with its own newline. A null label drops the
    // first line, an unlisted format drops the second, and 1 with a null label drops both and
    // leaves an empty trace.
    const struct {
        DWORD format;
        const char* label;
        const char* trace;
    } cases[] = {
        {22, "Backbuffer format:", "Backbuffer format:\nD3DFMT_X8R8G8B8\n"},
        {0x7FFFFFFF, "x", "x\n"},           // not in the table: the label only
        {21, nullptr, "D3DFMT_A8R8G8B8\n"}, // no label: the name only
        {0, "first entry", "first entry\nD3DFMT_UNKNOWN\n"},
        {117, nullptr, "D3DFMT_CxV8U8\n"},      // last entry
        {0x31545844, nullptr, "D3DFMT_DXT1\n"}, // a four-character code
        {1, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trace);
        EXPECT_EQ(traceOf([&] { logFormat(c.format, c.label); }), c.trace);
    }
}

TEST(vertexProcessing, hardwareOnlyWhenRequestedAndTheCapsHaveTransformAndLighting)
{
    // The second row sets every caps bit except the transform and lighting one, so a test for
    // nonzero caps instead of that bit would fail here. The last column is the request after the
    // call: it falls to 0 when hardware was asked for but is not there.
    const struct {
        std::uint8_t requested;
        DWORD devCaps;
        DWORD flag;
        std::uint8_t writtenBack;
    } cases[] = {
        {1, D3DDEVCAPS_HWTRANSFORMANDLIGHT, D3DCREATE_HARDWARE_VERTEXPROCESSING, 1},
        {1, 0xFFFFFFFFu & ~D3DDEVCAPS_HWTRANSFORMANDLIGHT, D3DCREATE_SOFTWARE_VERTEXPROCESSING, 0},
        {0, D3DDEVCAPS_HWTRANSFORMANDLIGHT, D3DCREATE_SOFTWARE_VERTEXPROCESSING, 0},
        {0, 0, D3DCREATE_SOFTWARE_VERTEXPROCESSING, 0},
    };
    for (const auto& c : cases) {
        // Built anew for each row, because chooseVertexProcessing changes the configuration it is
        // given.
        displayconfig config{c.requested, 640, 480, 75, D3DFMT_X8R8G8B8, 1};
        D3DCAPS9 caps{};
        caps.DevCaps = c.devCaps;
        EXPECT_EQ(chooseVertexProcessing(config, caps), c.flag);
        EXPECT_EQ(config.hardwareVertexProcessing, c.writtenBack);
    }
}

TEST(depthStencilChoice, takesTheFirstUsableCandidateInOrderOfPreference)
{
    // The rows link up into one order: D24X4S4, D24FS8, D32, D24X8, D16, D15S1, with D24S8 checked
    // against D16. Each row offers a candidate together with a less preferred one, except the
    // last, where D15S1 is alone. To change the preference order, change the rows that pair the
    // formats concerned.
    const struct {
        std::set<D3DFORMAT> usable;
        D3DFORMAT chosen;
        const char* name;
    } cases[] = {
        {{D3DFMT_D24S8, D3DFMT_D16}, D3DFMT_D24S8, "D3DFMT_D24S8"},
        // Without D24S8 and D24X4S4, D24FS8 wins over D32 although both work.
        {{D3DFMT_D24FS8, D3DFMT_D32, D3DFMT_D16}, D3DFMT_D24FS8, "D3DFMT_D24FS8"},
        {{D3DFMT_D24X4S4, D3DFMT_D24FS8}, D3DFMT_D24X4S4, "D3DFMT_D24X4S4"},
        {{D3DFMT_D32, D3DFMT_D24X8}, D3DFMT_D32, "D3DFMT_D32"},
        {{D3DFMT_D16, D3DFMT_D24X8}, D3DFMT_D24X8, "D3DFMT_D24X8"},
        {{D3DFMT_D15S1, D3DFMT_D16}, D3DFMT_D16, "D3DFMT_D16"},
        {{D3DFMT_D15S1}, D3DFMT_D15S1, "D3DFMT_D15S1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        D3DFORMAT chosen = D3DFMT_UNKNOWN;
        const std::string trace = traceOf([&] {
            // The predicate takes the place of the device query, so no device is needed. It only
            // asks whether f is in the set; the set's own sorting by number has no influence on
            // the choice.
            chosen = chooseDepthStencilFormat([&](D3DFORMAT f) { return c.usable.count(f) != 0; });
        });
        EXPECT_EQ(chosen, c.chosen);
        // The whole trace is compared, so candidates that were tried and turned down must not be
        // logged.
        EXPECT_EQ(trace, std::string("Usable depthstencilformat:\n") + c.name + "\n");
    }
}

TEST(depthStencilChoice, noUsableCandidateThrowsItsOwnMessage)
{
    EXPECT_THROW(traceOf([] {
                     // The predicate accepts just D32F_LOCKABLE, which is not among the
                     // candidates. The throw therefore shows that a usable format outside the list
                     // is not picked up.
                     chooseDepthStencilFormat(
                         [](D3DFORMAT f) { return f == D3DFMT_D32F_LOCKABLE; });
                 }),
                 qev_d3d::exception);
    // traceOf was left by the exception and returned nothing, so the text captured up to then is
    // read through lastTrace.
    EXPECT_EQ(lastTrace(), "") << "nothing chosen, nothing logged";
    EXPECT_STREQ(qev_d3d::errorRecord.message,
                 "Lack of supporting depthstencil for this backbuffer format..");
    EXPECT_STREQ(qev_d3d::errorRecord.file, ".\\dxbase");
    // The expected line is looked up in the source by its text, so it moves along when dxbase.cpp
    // is edited above the throw.
    EXPECT_EQ(qev_d3d::errorRecord.line,
              sourceLine("d3d/dxbase.cpp", "QEV_THROW(\"Lack of supporting depthstencil"));
}

} // namespace
