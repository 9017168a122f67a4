/*
 * Defines quietenAudioLibraries as a call that does nothing.
 */
#include "platform/media/quiet.h"

namespace qev_platform {

void quietenAudioLibraries() {}

} // namespace qev_platform
