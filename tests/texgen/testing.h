// Helpers shared by the texture generator tests: evaluate one node or a whole program.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "texgen/evaluator.h"
#include "texgen/texgen.h"

namespace qev::texgen::testing {

using bytes = std::vector<unsigned char>;

// Evaluates the single node at the start of program; end receives the offset after it.
inline std::unique_ptr<channel> evalOne(const bytes& program, std::size_t* end = nullptr)
{
    auto out = std::make_unique<channel>();
    evaluator eval(program.data());
    const std::size_t next = eval.evalNode(0, *out);
    if (end)
        *end = next;
    return out;
}

// Builds a program into 256 x 256 pixels at pitch 1024.
inline std::vector<std::uint32_t> build(const unsigned char* program)
{
    std::vector<std::uint32_t> pixels(256 * 256);
    buildTexture(program, pixels.data(), 1024);
    return pixels;
}

// 64-bit FNV-1a of a byte range.
inline std::uint64_t fnv1a(const void* data, std::size_t size)
{
    std::uint64_t h = 14695981039346656037ull;
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Concatenation of byte strings, for building programs from named pieces.
inline bytes cat(std::initializer_list<bytes> parts)
{
    bytes out;
    for (const bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

} // namespace qev::texgen::testing
