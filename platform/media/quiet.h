// Keeps the audio libraries' own reports off standard error, the program's trace: on Linux ALSA's
// (a missing sound card) and the MP3 decoder's (damaged frames); a page's libraries report nothing
// there (quiet_web.cpp).
#pragma once

namespace qev_platform {

void quietenAudioLibraries();

} // namespace qev_platform
