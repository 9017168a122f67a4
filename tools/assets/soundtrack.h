// The demo's soundtrack, composed and synthesised here: drums, bass, pad, arpeggio and lead.
//
// 120 beats per minute in 4/4, so one bar lasts 2 s and the scene changes at 20, 50 and 64 s
// fall on the downbeats of bars 10, 25 and 32. Sections:
//   bars  0..9   intro (tunnel): pad, then bass, drums and the theme build up
//   bars 10..24  calm half-time section (cloud)
//   bars 25..31  tunnel reprise, full drums with arpeggio
//   bars 32..49  final section, the theme at full strength
//   bars 50..59  outro over the end picture, fading to silence at 120 s
#pragma once

#include <vector>

namespace qev_assets {

constexpr double beatSeconds = 0.5;
constexpr double barSeconds = 4 * beatSeconds;
constexpr int soundtrackBars = 60;
constexpr double soundtrackSeconds = soundtrackBars * barSeconds;

// Interleaved stereo samples (left, right, ...) at `sampleRate`, soundtrackSeconds long, peaking
// a little under full scale.
std::vector<float> renderSoundtrack();

} // namespace qev_assets
