// Where the viewer's pictures go (a player's screenshot), beyond the platform's own names.
#pragma once

#include <filesystem>

namespace qev_platform {

// The user's pictures folder, else the home folder; empty when there is neither.
std::filesystem::path picturesFolder();
// A picture the program has just written there: the page offers it as a download; elsewhere the
// file is where the viewer looks for it, and nothing more is done.
void offerPicture(const std::filesystem::path& file);

} // namespace qev_platform
