// Image sizes read from PNG and JPEG headers, before any decoding.
#include "platform/d3dx/imageheader.h"
#include "tests/support/imagefiles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds PNG and JPEG headers byte by byte in memory and checks what readImageHeader and
// holdsDeclaredImage make of them, without decoding a pixel. The builders nest: png joins a
// signature and a header chunk, while a JPEG is soi followed by segments, one of which wraps the
// body made by frame. The first test checks kind, size and component count, and expects zeros with
// the unknown kind. The second hands the header it has read to holdsDeclaredImage, which weighs
// the declared size against the bytes present.
imageHeader read(const std::string& bytes)
{
    return readImageHeader(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

const std::string pngSignature("\x89PNG\r\n\x1A\n", 8);

std::string png(const std::string& width, const std::string& height)
{
    // The explicit lengths keep the zero bytes, at which a bare literal would end. Width lands at
    // bytes 16 to 19 and height at 20 to 23, most significant byte first; the chunk's checksum is
    // left out.
    return pngSignature + std::string("\0\0\0\x0D", 4) + "IHDR" + width + height +
           std::string("\x08\x06\0\0\0", 5);
}

std::string segment(unsigned char marker, const std::string& body)
{
    // A JPEG segment's length counts its own two bytes but not the marker: the 9-byte body made by
    // frame gives 11, written 00 0B.
    const std::size_t length = body.size() + 2;
    return std::string("\xFF", 1) + static_cast<char>(marker) + static_cast<char>(length >> 8) +
           static_cast<char>(length & 0xFF) + body;
}

// A start-of-frame body: precision 8, height, width, then the components (the first one's
// sampling and table given, enough for the header).
std::string frame(int width, int height, int components = 3)
{
    return std::string("\x08", 1) + static_cast<char>(height >> 8) +
           static_cast<char>(height & 0xFF) + static_cast<char>(width >> 8) +
           static_cast<char>(width & 0xFF) + static_cast<char>(components) +
           std::string("\x01\x22\0", 3);
}

const std::string soi("\xFF\xD8", 2);

TEST(imageHeader, readsTheKindAndSize)
{
    // The row with a zero after FF catches a wrong skip: taken as a length, 00 0F is 15, its own 2
    // bytes plus the 13 of the first frame segment, so a reader that skipped it would land on the
    // second frame and report 1 × 1. The cut PNG stops at byte 22, before its height is complete
    // at 24.
    const struct {
        const char* name;
        std::string bytes;
        imageKind kind;
        int width, height;
        // The PNG and unknown rows leave this out and so expect 0.
        int components = 0;
    } cases[] = {
        {"png", png(std::string("\0\0\x01\x40", 4), std::string("\0\0\0\xF0", 4)), imageKind::png,
         320, 240},
        {"png beyond the limit", png(std::string("\0\0\x20\x01", 4), std::string("\0\0\0\x01", 4)),
         imageKind::png, 8193, 1},
        {"png of zero width", png(std::string("\0\0\0\0", 4), std::string("\0\0\0\x01", 4)),
         imageKind::unknown, 0, 0},
        {"png cut in its header", png(std::string("\0\0\x01\x40", 4), "").substr(0, 22),
         imageKind::unknown, 0, 0},
        {"baseline jpeg after an app segment",
         soi + segment(0xE0, "JFIF\0\x01\x01") + segment(0xDB, std::string(65, '\x01')) +
             segment(0xC0, frame(640, 480)),
         imageKind::jpeg, 640, 480, 3},
        {"progressive jpeg", soi + segment(0xC2, frame(9000, 10)), imageKind::jpeg, 9000, 10, 3},
        {"grey jpeg", soi + segment(0xC0, frame(8, 8, 1)), imageKind::jpeg, 8, 8, 1},
        {"cmyk jpeg", soi + segment(0xC0, frame(8, 8, 4)), imageKind::jpeg, 8, 8, 4},
        {"huffman tables are no frame",
         soi + segment(0xC4, frame(1, 1)) + segment(0xC1, frame(33, 44)), imageKind::jpeg, 33, 44,
         3},
        {"fill bytes before a marker",
         soi + std::string("\xFF\xFF", 2) + segment(0xC0, frame(7, 5)), imageKind::jpeg, 7, 5, 3},
        {"a zero after FF is no segment to skip",
         soi + std::string("\xFF\x00\x00\x0F", 4) + segment(0xC0, frame(640, 480)) +
             segment(0xC0, frame(1, 1)),
         imageKind::unknown, 0, 0},
        {"jpeg without a frame", soi + segment(0xE0, "JFIF") + std::string("\xFF\xD9", 2),
         imageKind::unknown, 0, 0},
        {"jpeg cut in its frame", (soi + segment(0xC0, frame(7, 5))).substr(0, 8),
         imageKind::unknown, 0, 0},
        {"a segment longer than the file", soi + std::string("\xFF\xE0\xFF\xFF", 4),
         imageKind::unknown, 0, 0},
        {"bitmap", "BM\x36\0\0\0", imageKind::unknown, 0, 0},
        {"nothing", "", imageKind::unknown, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const imageHeader header = read(c.bytes);
        EXPECT_EQ(header.kind, c.kind);
        EXPECT_EQ(header.width, c.width);
        EXPECT_EQ(header.height, c.height);
        EXPECT_EQ(header.components, c.components);
    }
    // A null pointer is refused even with a length of 100 beside it.
    EXPECT_EQ(readImageHeader(nullptr, 100).kind, imageKind::unknown);
}

// Every file that loads holds what it declares, the most compressed one included; every file that
// declares more than it holds is caught here, before a decoder allocates for it.
TEST(imageHeader, aFileMustHoldWhatItDeclares)
{
    // Counted so that the loop can't pass by meeting no such file.
    int hostile = 0;
    for (const qevtest::imageFile& file : qevtest::imageVariants()) {
        SCOPED_TRACE(file.name);
        const auto* data = reinterpret_cast<const unsigned char*>(file.bytes.data());
        const imageHeader header = readImageHeader(data, file.bytes.size());
        const bool claims = file.name.find("claims") != std::string::npos;
        hostile += claims;
        // A variant that neither loads nor claims too much is not checked here.
        if (file.loads || claims) {
            EXPECT_EQ(holdsDeclaredImage(data, file.bytes.size(), header), !claims);
        }
    }
    EXPECT_EQ(hostile, 6);
    // Arithmetic coding compresses a block below a bit, so its frames are not bounded; a chunk
    // that runs past the file's end is refused whatever its kind.
    const std::string arithmetic = soi + segment(0xC9, frame(8192, 8192));
    // These 15 bytes declare 8192 × 8192 and still pass.
    EXPECT_TRUE(holdsDeclaredImage(reinterpret_cast<const unsigned char*>(arithmetic.data()),
                                   arithmetic.size(), read(arithmetic)));
    // The IDAT chunk declares 0x100, or 256, bytes but only 100 follow. The image is 1 × 1, so its
    // size alone gives no reason to refuse it.
    const std::string idatPastTheEnd =
        png(std::string("\0\0\0\x01", 4), std::string("\0\0\0\x01", 4)) + "CRC!" +
        std::string("\0\0\x01\0", 4) + "IDAT" + std::string(100, 'x');
    EXPECT_FALSE(holdsDeclaredImage(reinterpret_cast<const unsigned char*>(idatPastTheEnd.data()),
                                    idatPastTheEnd.size(), read(idatPastTheEnd)));
}

} // namespace
