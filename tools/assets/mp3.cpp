/*
 * Encodes stereo float samples to MP3 in memory with LAME. Settings are fixed first, then samples
 * go through in chunks, the encoder is flushed, and last the info frame at the start is
 * overwritten. That order matters, because the frame's contents are known only after the flush.
 */
#include "tools/assets/mp3.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace qev_assets {

namespace {

// Lets unique_ptr close the encoder on every return path, including the early ones.
struct lameDeleter {
    void operator()(lame_global_flags* flags) const { lame_close(flags); }
};

// Clamping first keeps loud samples from overflowing a short. 0.5 gives 16383.5, rounded to 16384;
// -1 gives -32767.
short toPcm16(float value)
{
    float clamped = std::clamp(value, -1.0f, 1.0f);
    return static_cast<short>(std::lround(clamped * 32767.0f));
}

} // namespace

std::vector<std::uint8_t> encodeMp3(const std::vector<float>& interleaved, int rate)
{
    std::unique_ptr<lame_global_flags, lameDeleter> flags(lame_init());
    if (!flags)
        return {};
    lame_set_in_samplerate(flags.get(), rate);
    lame_set_out_samplerate(flags.get(), rate);
    lame_set_num_channels(flags.get(), 2);
    lame_set_mode(flags.get(), JOINT_STEREO);
    lame_set_VBR(flags.get(), vbr_off);
    lame_set_brate(flags.get(), 192);
    lame_set_quality(flags.get(), 5);
    lame_set_bWriteVbrTag(flags.get(), 1);
    // With no automatic ID3 tag, the output begins with the info frame, which the final copy to
    // out.begin() relies on.
    lame_set_write_id3tag_automatic(flags.get(), 0);
    if (lame_init_params(flags.get()) < 0)
        return {};

    std::vector<std::uint8_t> out;
    const int framesPerChunk = 8192;
    std::vector<short> pcm(2 * framesPerChunk);
    // Worst case the encoder documents: 1.25 * samples + 7200 bytes per call.
    std::vector<std::uint8_t> chunk(framesPerChunk * 5 / 4 + 7200);
    // A frame here is one left and one right sample, so 20000 frames are sent as 8192, 8192 and
    // 3616.
    const std::size_t frames = interleaved.size() / 2;
    for (std::size_t first = 0; first < frames; first += framesPerChunk) {
        int count = static_cast<int>(std::min<std::size_t>(framesPerChunk, frames - first));
        for (int i = 0; i < 2 * count; ++i)
            pcm[i] = toPcm16(interleaved[2 * first + i]);
        int written = lame_encode_buffer_interleaved(flags.get(), pcm.data(), count, chunk.data(),
                                                     static_cast<int>(chunk.size()));
        // Zero is a normal result, as the encoder may hold samples back; only negative values are
        // errors.
        if (written < 0)
            return {};
        out.insert(out.end(), chunk.begin(), chunk.begin() + written);
    }
    int written = lame_encode_flush(flags.get(), chunk.data(), static_cast<int>(chunk.size()));
    if (written < 0)
        return {};
    out.insert(out.end(), chunk.begin(), chunk.begin() + written);

    // The first frame was written as a placeholder; now that the length is known, fill it in.
    std::vector<std::uint8_t> tag(4096);
    std::size_t tagSize = lame_get_lametag_frame(flags.get(), tag.data(), tag.size());
    // A returned size larger than the buffer means the tag did not fit, so nothing is copied then.
    if (tagSize > 0 && tagSize <= tag.size() && tagSize <= out.size())
        std::copy(tag.begin(), tag.begin() + tagSize, out.begin());
    return out;
}

} // namespace qev_assets
