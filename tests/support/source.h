// Lines of the source tree, so that expected trace lines follow the code they name.
#pragma once

#include <string>

namespace qevtest {

// The 1-based number of the one line of the source file (relative to the source tree) that holds
// `needle`; 0, with a test failure, when no line or more than one line holds it.
int sourceLine(const std::string& file, const std::string& needle);

// The line of the throw site that guards the code on the line holding `needle`: the first line
// from there on that names a throw macro (QEV_THROW..., QEV_CHECK...), where `__LINE__` is taken.
int throwLine(const std::string& file, const std::string& needle);

} // namespace qevtest
