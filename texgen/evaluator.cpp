// The evaluator, buildTexture and its checked entry.
#include "texgen/evaluator.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "texgen/texgen.h"

namespace qev::texgen {

namespace {

std::unique_ptr<channel> newChannel()
{
    // The bytes start out indeterminate, which is fine only because evalNode writes the whole
    // channel before anything reads it.
    return std::make_unique_for_overwrite<channel>();
}

} // namespace

evaluator::~evaluator()
{
    // Stored channels go from the highest slot down.
    for (int i = cacheSlots - 1; i >= 0; --i)
        cache.slots[i].reset();
}

std::size_t evaluator::evalNode(std::size_t pos, channel& dst)
{
    nodeHeader node;
    readNodeHeader(program, SIZE_MAX, pos, node);
    if (node.reference) {
        if (const channel* stored = cache.slots[node.slot].get())
            dst = *stored;
        else
            std::memset(dst.v, 0, sizeof dst.v);
        // A reference has no input subtrees, so its encoding ends where inputs would begin.
        return node.inputsAt;
    }

    // A storing node takes its slot on entry, before its inputs are read.
    int slotIndex = -1;
    std::vector<std::size_t>& registry = cache.registry;
    // Reserving the slot before the recursion numbers outer nodes first: a storing node with a
    // storing input takes slot 0 and the input slot 1. Until the outer node finishes, a reference
    // to slot 0 reads zeros.
    if (node.store && std::find(registry.begin(), registry.end(), pos) == registry.end() &&
        registry.size() < cacheSlots) {
        slotIndex = static_cast<int>(registry.size());
        registry.push_back(pos);
    }

    std::unique_ptr<channel> owned[maxInputs];
    // Absent optional inputs stay nullptr at their fixed position, and next moves only past
    // subtrees that are present.
    channel* inputs[maxInputs] = {};
    std::size_t next = node.inputsAt;
    for (int i = 0; i < node.positions; ++i) {
        if (!node.present[i])
            continue;
        owned[i] = newChannel();
        next = evalNode(next, *owned[i]);
        inputs[i] = owned[i].get();
    }

    if (node.row->function)
        node.row->function(dst, node.params, inputs);
    else
        std::memset(dst.v, 0, sizeof dst.v);

    // Inputs are freed before the cache copy is allocated, which keeps peak memory lower.
    for (auto& input : owned)
        input.reset();
    // The slot needs its own copy because dst belongs to the caller, whose operator may overwrite
    // it as scratch.
    if (slotIndex >= 0)
        cache.slots[slotIndex] = std::make_unique<channel>(dst);
    return next;
}

} // namespace qev::texgen

int buildTexture(const unsigned char* program, std::uint32_t* pixels, int pitch)
{
    using namespace qev::texgen;
    static constexpr int byteOfTree[4] = {2, 1, 0, 3}; // little-endian A8R8G8B8: B, G, R, A
    auto work = std::make_unique_for_overwrite<channel>();
    // One evaluator serves all four trees, so a later tree can reference a channel stored by an
    // earlier one.
    evaluator eval(program);
    std::size_t pos = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(pixels);
    for (int tree = 0; tree < 4; ++tree) {
        // The trees lie back to back: each starts at the offset where the previous one ended.
        pos = eval.evalNode(pos, *work);
        for (int r = 0; r < channelSize; ++r) {
            // pitch counts bytes, so any padding after a row's 1024 pixel bytes is left untouched.
            unsigned char* row = bytes + static_cast<std::ptrdiff_t>(r) * pitch + byteOfTree[tree];
            const std::uint8_t* values = work->v + r * channelSize;
            for (int c = 0; c < channelSize; ++c)
                row[c * 4] = values[c];
        }
    }
    return 1;
}

// The first failed check sets error and returns false before any pixel is written; on success
// error is empty. The pitch minimum is 256 pixels of 4 bytes.
bool buildTextureChecked(const unsigned char* program, std::size_t length, std::uint32_t* pixels,
                         int pitch, std::string& error)
{
    error = checkTextureProgram(program, length);
    if (error.empty() && !pixels)
        error = "no pixels";
    if (error.empty() && pitch < 1024)
        error = "pitch " + std::to_string(pitch) + " is below 1024 bytes";
    if (!error.empty())
        return false;
    buildTexture(program, pixels, pitch);
    return true;
}
