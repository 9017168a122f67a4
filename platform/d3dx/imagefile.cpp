#include "platform/d3dx/imagefile.h"

#include "platform/d3dx/d3dx9.h"
#include "platform/d3dx/imageheader.h"

#include <algorithm>
#include <bit>
#include <filesystem>
#include <fstream>

namespace {

// What is read before deciding whether the rest is worth reading: the signature and, for all
// but a JPEG with long metadata first, the header with the image's size.
constexpr std::size_t headBytes = 64 * 1024;

// The bytes of a file that can be an image the loader takes: a regular file (not a device or a
// pipe, which could go on for ever) that starts with a PNG or JPEG signature, no longer than the
// largest accepted image can need (imageheader.h), and, when its header is among the first bytes,
// no larger than maxSide on a side and no longer than its own size can need. What fails
// is refused after reading its first bytes at most.
bool readImageFile(const char* path, int maxSide, std::vector<unsigned char>& bytes)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return false;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error || size > imageFileBound(d3dxMaxImageSide, d3dxMaxImageSide))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.resize(std::size_t(std::min<std::uintmax_t>(size, headBytes)));
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    if (in.gcount() != std::streamsize(bytes.size()) ||
        imageKindOf(bytes.data(), bytes.size()) == imageKind::unknown)
        return false;
    const imageHeader header = readImageHeader(bytes.data(), bytes.size());
    if (header.kind != imageKind::unknown && (header.width > maxSide || header.height > maxSide ||
                                              size > imageFileBound(header.width, header.height)))
        return false;
    const std::size_t head = bytes.size();
    bytes.resize(std::size_t(size));
    in.read(reinterpret_cast<char*>(bytes.data() + head), std::streamsize(size - head));
    return in.gcount() == std::streamsize(size - head);
}

} // namespace

preparedImage prepareImageFile(const char* path, int maxSide)
{
    decodedImage decoded;
    {
        // The file's bytes are freed before the smaller levels are made.
        std::vector<unsigned char> bytes;
        maxSide = std::min(maxSide, d3dxMaxImageSide);
        if (!readImageFile(path, maxSide, bytes) ||
            !decodeImage(bytes.data(), bytes.size(), maxSide, decoded))
            return {};
    }
    preparedImage prepared;
    prepared.alpha = decoded.alpha;
    const unsigned largest = unsigned(std::max(decoded.top.width, decoded.top.height));
    prepared.levels.reserve(std::bit_width(largest));
    prepared.levels.push_back(std::move(decoded.top));
    while (prepared.levels.back().width > 1 || prepared.levels.back().height > 1)
        prepared.levels.push_back(halveLevel(prepared.levels.back()));
    return prepared;
}
