// Lines of the source tree, so that expected trace lines follow the code they name.
#pragma once

#include <string>

namespace qevtest {

// The 1-based number of the one line of the source file (relative to the source tree) that holds
// `needle`; 0, with a test failure, when no line or more than one line holds it.
int sourceLine(const std::string& file, const std::string& needle);

} // namespace qevtest
