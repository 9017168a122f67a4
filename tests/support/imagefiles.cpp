#include "tests/support/imagefiles.h"

#include <cstdio> // before jpeglib.h, which uses FILE

#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace qevtest {

namespace {

// Samples of one pixel, in the file's channel order, at the file's bit depth.
using samplesAt = std::function<std::vector<unsigned>(int x, int y)>;
using argbAt = std::function<std::uint32_t(int x, int y)>;

std::uint32_t argb(unsigned a, unsigned r, unsigned g, unsigned b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

std::uint32_t grey(unsigned v)
{
    return argb(0xFF, v, v, v);
}

struct pngLayout {
    int width = 8, height = 2;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha; // tRNS for palette entries
    // Borrowed: it must stay alive until writePng returns.
    const png_color_16* transparentColor = nullptr;
};

// Writes the file with libpng; a writer fault ends the process with libpng's message.
std::string writePng(const pngLayout& layout, const samplesAt& samples)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::string file;
    png_set_write_fn(
        png, &file,
        [](png_structp p, png_bytep data, png_size_t length) {
            static_cast<std::string*>(png_get_io_ptr(p))
                ->append(reinterpret_cast<char*>(data), length);
        },
        nullptr);
    png_set_IHDR(png, info, layout.width, layout.height, layout.bitDepth, layout.colorType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!layout.palette.empty())
        png_set_PLTE(png, info, layout.palette.data(), static_cast<int>(layout.palette.size()));
    if (!layout.paletteAlpha.empty())
        png_set_tRNS(png, info, layout.paletteAlpha.data(),
                     static_cast<int>(layout.paletteAlpha.size()), nullptr);
    if (layout.transparentColor)
        png_set_tRNS(png, info, nullptr, 0, layout.transparentColor);

    // Rows packed as the file stores them: samples below 8 bits from the high bit down, 16-bit
    // samples high byte first.
    std::vector<std::vector<png_byte>> rows(layout.height);
    for (int y = 0; y < layout.height; ++y) {
        unsigned bits = 0, count = 0;
        for (int x = 0; x < layout.width; ++x) {
            for (unsigned s : samples(x, y)) {
                if (layout.bitDepth == 16) {
                    rows[y].push_back(static_cast<png_byte>(s >> 8));
                    rows[y].push_back(static_cast<png_byte>(s));
                    continue;
                }
                // Earlier samples move up as later ones come in: at depth 4, samples 2 and 3 make
                // 0x23. Depths 1, 2, 4 and 8 divide 8, so the count lands on 8 exactly and no
                // sample straddles two bytes.
                bits = (bits << layout.bitDepth) | s;
                count += layout.bitDepth;
                if (count == 8) {
                    rows[y].push_back(static_cast<png_byte>(bits));
                    bits = count = 0;
                }
            }
        }
        // Pads a last partial byte with zeros on the right: a 9-pixel row of one 4-bit sample each
        // would end with count 4, so its last sample would shift into the high half.
        if (count > 0)
            rows[y].push_back(static_cast<png_byte>(bits << (8 - count)));
    }
    // Taken only after all rows are filled, since growing a row could move its data. libpng keeps
    // these pointers, so `rows` and `pointers` must outlive png_write_png.
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());
    png_set_rows(png, info, pointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return file;
}

imageFile expectPixels(std::string name, std::string bytes, int width, int height, bool alpha,
                       const argbAt& expected, int tolerance = 0)
{
    // Positional, so it depends on the order of imageFile's fields; the empty braces are argb,
    // which the loops fill row by row from the top.
    imageFile f{std::move(name), std::move(bytes), true, alpha, width, height, {}, tolerance};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            f.argb.push_back(expected(x, y));
    return f;
}

// Spreads the levels of a low depth over 0 to 255. At depth 2, `top` is 3, so level 2 must load as
// 2 * 255 / 3 = 170. The division is exact for depths 1, 2, 4 and 8, because 1, 3, 15 and 255 all
// divide 255.
imageFile pngGrey(int depth)
{
    const unsigned top = (1u << depth) - 1;
    const auto level = [top](int x, int y) { return unsigned(x * 5 + y * 3) % (top + 1); };
    pngLayout layout;
    layout.colorType = PNG_COLOR_TYPE_GRAY;
    layout.bitDepth = depth;
    return expectPixels(
        "grey" + std::to_string(depth) + ".png",
        writePng(layout, [&](int x, int y) { return std::vector<unsigned>{level(x, y)}; }), 8, 2,
        false, [&](int x, int y) { return grey(level(x, y) * 255 / top); });
}

// Palette entries: six colours, of which the first four get the alphas below when transparent.
const std::vector<png_color> palette = {{0xFF, 0x00, 0x00}, {0x00, 0xC0, 0x00}, {0x10, 0x20, 0xF0},
                                        {0x80, 0x80, 0x80}, {0xFF, 0xFF, 0x40}, {0x05, 0x06, 0x07}};
const std::vector<png_byte> paletteAlpha = {0x00, 0x40, 0xC0, 0xFF};

imageFile pngPalette(bool transparent)
{
    // Row 0 runs 0 1 2 3 4 5 0 1, so each palette entry is used, and row 1 starts at 3.
    const auto index = [](int x, int y) { return unsigned(x + 3 * y) % 6; };
    pngLayout layout;
    layout.colorType = PNG_COLOR_TYPE_PALETTE;
    layout.bitDepth = 4;
    layout.palette = palette;
    if (transparent)
        layout.paletteAlpha = paletteAlpha;
    return expectPixels(
        transparent ? "palette-alpha.png" : "palette.png",
        writePng(layout, [&](int x, int y) { return std::vector<unsigned>{index(x, y)}; }), 8, 2,
        transparent, [&](int x, int y) {
            const png_color c = palette[index(x, y)];
            // Entries 4 and 5 lie past the end of the alpha list; PNG treats such entries as
            // opaque.
            const unsigned a =
                transparent && index(x, y) < paletteAlpha.size() ? paletteAlpha[index(x, y)] : 0xFF;
            return argb(a, c.red, c.green, c.blue);
        });
}

// 16-bit samples whose low byte differs from the high one; the texel gets the high byte, give or
// take one for rounding.
imageFile png16(bool withAlpha)
{
    const auto high = [](int x, int y, int channel) {
        return unsigned(x * 29 + y * 70 + channel * 50) & 0xFF;
    };
    // Needs no mask: the largest value, at (7, 1), is 96 + 140 + 9 = 245.
    const auto alphaHigh = [](int x, int y) { return 0x60u + unsigned(x * 20 + y * 9); };
    pngLayout layout;
    layout.colorType = withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    layout.bitDepth = 16;
    return expectPixels(
        withAlpha ? "rgba16.png" : "rgb16.png",
        writePng(layout,
                 [&](int x, int y) {
                     std::vector<unsigned> s;
                     // With the low byte 0x11, a high byte of 203 gives the sample 51985; scaling
                     // it by 1 / 257 and rounding yields 202, one below the high byte, which is
                     // why the tolerance is 1.
                     for (int c = 0; c < 3; ++c)
                         s.push_back(high(x, y, c) << 8 | 0x11u);
                     if (withAlpha)
                         s.push_back(alphaHigh(x, y) << 8 | 0x11u);
                     return s;
                 }),
        8, 2, withAlpha,
        [&](int x, int y) {
            return argb(withAlpha ? alphaHigh(x, y) : 0xFF, high(x, y, 0), high(x, y, 1),
                        high(x, y, 2));
        },
        1);
}

struct jpegLayout {
    int width = 16, height = 16;
    J_COLOR_SPACE input = JCS_RGB; // JCS_RGB, JCS_GRAYSCALE or JCS_CMYK
    // When left unknown, jpeg_set_defaults picks the space, which for RGB input is YCbCr.
    J_COLOR_SPACE stored =
        JCS_UNKNOWN; // the file's colour space when not the default for the input
    bool progressive = false;
    std::string app1{}; // an APP1 segment's body, when not empty
};

// Quality 95 with no chroma subsampling; a writer fault ends the process with libjpeg's message.
std::string writeJpeg(const jpegLayout& layout, const samplesAt& samples)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    // Null and zero make jpeg_mem_dest allocate the buffer itself and enlarge it as needed;
    // freeing it is then up to this function.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = static_cast<JDIMENSION>(layout.width);
    c.image_height = static_cast<JDIMENSION>(layout.height);
    c.in_color_space = layout.input;
    c.input_components = layout.input == JCS_GRAYSCALE ? 1 : layout.input == JCS_CMYK ? 4 : 3;
    // Reads in_color_space, so that has to be set first, and resets the other parameters, so the
    // choices below have to follow it.
    jpeg_set_defaults(&c);
    if (layout.stored != JCS_UNKNOWN)
        jpeg_set_colorspace(&c, layout.stored);
    jpeg_set_quality(&c, 95, TRUE);
    // Choosing a colour space also sets the sampling factors, so they are overridden after it.
    // Factors of 1 keep chroma at full resolution, so colours do not mix across neighbouring
    // blocks.
    for (int i = 0; i < c.num_components; ++i)
        c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    if (layout.progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    // libjpeg takes extra markers only between jpeg_start_compress and the first scanline.
    if (!layout.app1.empty())
        jpeg_write_marker(&c, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(layout.app1.data()),
                          static_cast<unsigned>(layout.app1.size()));
    std::vector<JSAMPLE> row;
    while (c.next_scanline < c.image_height) {
        row.clear();
        for (int x = 0; x < layout.width; ++x)
            for (unsigned s : samples(x, static_cast<int>(c.next_scanline)))
                row.push_back(static_cast<JSAMPLE>(s));
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // Copied only after jpeg_finish_compress, which flushes the last bytes and settles the final
    // buffer and size.
    std::string file(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return file;
}

// Solid 8 × 8 blocks line up with the coder's blocks, so each decodes close to its colour.
const std::uint32_t blockColours[4] = {0xFFC03020u, 0xFF30B040u, 0xFF2040C0u, 0xFF808080u};

// In a 16 x 16 image the blocks take colours 0 and 1 above 2 and 3; an image 8 high shows only the
// first two.
std::uint32_t blockColour(int x, int y)
{
    return blockColours[(x / 8 + 2 * (y / 8)) % 4];
}

std::vector<unsigned> rgbOf(std::uint32_t c)
{
    return {(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF};
}

imageFile jpegColour(const std::string& name, jpegLayout layout)
{
    return expectPixels(name,
                        writeJpeg(layout, [](int x, int y) { return rgbOf(blockColour(x, y)); }),
                        layout.width, layout.height, false, blockColour, 8);
}

// Size and texels keep their empty defaults, so a caller has to look at `loads` before comparing
// pixels.
imageFile refused(std::string name, std::string bytes)
{
    imageFile f;
    f.name = std::move(name);
    f.bytes = std::move(bytes);
    f.loads = false;
    return f;
}

// A chunk's CRC over its type and data, the CRC-32 that PNG files carry.
std::uint32_t pngCrc(const std::string& typeAndData)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : typeAndData) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

// An Exif APP1 body whose one tag, orientation, says the picture is to be turned a quarter
// clockwise (value 6).
std::string exifRotatedQuarter()
{
    // Lengths are given because the literals hold zero bytes, at which a plain C string would end.
    // The parts add up to 6 + 8 + 2 + 12 + 4 = 32 bytes.
    return std::string("Exif\0\0", 6) + std::string("MM\0\x2A\0\0\0\x08", 8) + // big-endian TIFF
           std::string("\0\x01", 2) +                                          // one entry
           std::string("\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 12) +             // orientation 6
           std::string(4, '\0');                                               // no next IFD
}

} // namespace

std::vector<imageFile> imageVariants()
{
    std::vector<imageFile> files;
    for (int depth : {1, 2, 4, 8})
        files.push_back(pngGrey(depth));

    pngLayout greyAlpha;
    greyAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    const auto g = [](int x, int y) { return unsigned(x * 30 + y * 7); };
    const auto a = [](int x, int y) { return unsigned(x * 36 + y * 5); };
    files.push_back(expectPixels(
        "grey-alpha.png",
        writePng(greyAlpha,
                 [&](int x, int y) {
                     return std::vector<unsigned>{g(x, y), a(x, y)};
                 }),
        8, 2, true, [&](int x, int y) { return argb(a(x, y), g(x, y), g(x, y), g(x, y)); }));

    files.push_back(pngPalette(false));
    files.push_back(pngPalette(true));

    pngLayout keyed; // RGB with one colour marked transparent
    static const png_color_16 key{0, 0x12, 0x34, 0x56, 0};
    keyed.transparentColor = &key;
    const auto keyedPixel = [](int x, int y) {
        return (x + y) % 3 == 0 ? 0x00123456u : argb(0, unsigned(x * 20), unsigned(y * 90), 0x56);
    };
    files.push_back(expectPixels(
        "rgb-key.png", writePng(keyed, [&](int x, int y) { return rgbOf(keyedPixel(x, y)); }), 8, 2,
        true, [&](int x, int y) { return keyedPixel(x, y) | ((x + y) % 3 ? 0xFF000000u : 0); }));

    files.push_back(png16(false));
    files.push_back(png16(true));

    pngLayout interlaced; // 9 × 9 so that each of the seven passes holds pixels
    interlaced.width = interlaced.height = 9;
    interlaced.interlaced = true;
    const auto woven = [](int x, int y) {
        return argb(0xFF, unsigned(x * 28), unsigned(y * 28), unsigned(x * y * 3));
    };
    files.push_back(expectPixels(
        "interlaced.png", writePng(interlaced, [&](int x, int y) { return rgbOf(woven(x, y)); }), 9,
        9, false, woven));

    files.push_back(jpegColour("baseline.jpg", {}));
    files.push_back(jpegColour("progressive.jpg", {.progressive = true}));

    jpegLayout greyJpeg;
    greyJpeg.input = JCS_GRAYSCALE;
    const auto greyBlock = [](int x, int y) {
        return 0x20u + 0x40u * unsigned((x / 8 + 2 * (y / 8)) % 4);
    };
    files.push_back(expectPixels(
        "grey.jpg",
        writeJpeg(greyJpeg, [&](int x, int y) { return std::vector<unsigned>{greyBlock(x, y)}; }),
        16, 16, false, [&](int x, int y) { return grey(greyBlock(x, y)); }, 8));

    // Four-component files hold ink values; any solid ink will do.
    const samplesAt ink = [](int x, int y) {
        return std::vector<unsigned>{unsigned(x * 16), 0x40, unsigned(y * 16), 0x20};
    };
    files.push_back(refused("cmyk.jpg", writeJpeg({.input = JCS_CMYK}, ink)));
    files.push_back(refused("ycck.jpg", writeJpeg({.input = JCS_CMYK, .stored = JCS_YCCK}, ink)));

    // Stored 16 × 8, tagged to be shown 8 × 16: the loader keeps the stored orientation.
    files.push_back(
        jpegColour("exif-rotated.jpg", {.width = 16, .height = 8, .app1 = exifRotatedQuarter()}));

    // The most a deflate stream compresses: one colour over 2048 × 2048 at one bit a pixel.
    pngLayout solid;
    solid.width = solid.height = 2048;
    solid.colorType = PNG_COLOR_TYPE_GRAY;
    solid.bitDepth = 1;
    files.push_back(expectPixels("solid-2048.png",
                                 writePng(solid, [](int, int) { return std::vector<unsigned>{1}; }),
                                 2048, 2048, false, [](int, int) { return grey(255); }));

    // [SECTION] Files that declare more than they hold, refused before anything is allocated
    // for what they declare.
    pngLayout one;
    one.width = one.height = 1;
    const std::string ihdr1x1 = writePng(one, [](int, int) {
                                    return std::vector<unsigned>{1, 2, 3};
                                }).substr(0, 33);
    for (const char* chunk : {"tEXt", "zTXt", "iTXt", "sPLT"})
        files.push_back(refused(std::string(chunk) + "-claims-2gib.png",
                                ihdr1x1 + std::string("\x7F\xFF\xFF\xFF", 4) + chunk + "ab"));
    // 8192 × 8192 RGBA from a 1 × 1 file's few dozen bytes of IDAT: deflate cannot make 256 MiB
    // of rows from them.
    one.colorType = PNG_COLOR_TYPE_RGBA;
    std::string claims8192 = writePng(one, [](int, int) {
        return std::vector<unsigned>{1, 2, 3, 4};
    });
    claims8192.replace(16, 8, std::string("\0\0\x20\0\0\0\x20\0", 8));
    const std::uint32_t crc = pngCrc(claims8192.substr(12, 17));
    for (int i = 0; i < 4; ++i)
        claims8192[std::size_t(29 + i)] = static_cast<char>(crc >> (24 - 8 * i));
    files.push_back(refused("claims-8192.png", claims8192));
    // A 16 × 16 baseline file whose frame says 8192 × 8192: a million blocks in a few hundred
    // bytes of Huffman code, at least a bit each.
    std::string jpegClaims = writeJpeg({}, [](int x, int y) { return rgbOf(blockColour(x, y)); });
    const std::size_t frame = jpegClaims.find("\xFF\xC0");
    jpegClaims.replace(frame + 5, 4, std::string("\x20\0\x20\0", 4));
    files.push_back(refused("claims-8192.jpg", jpegClaims));
    return files;
}

} // namespace qevtest
