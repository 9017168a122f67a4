// MP3 encoding of the soundtrack with fixed encoder settings, so equal samples give equal bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace qev_assets {

// Encodes interleaved stereo samples in -1..1 at `rate` Hz as constant-bit-rate MP3 (192 kbit/s,
// joint stereo) with a leading info frame that records the exact length and the encoder delay.
// No ID3 tag. Returns the file's bytes; empty on an encoder failure.
std::vector<std::uint8_t> encodeMp3(const std::vector<float>& interleaved, int rate);

} // namespace qev_assets
