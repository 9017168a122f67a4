// QEV_GL wraps every GL call the stand-in makes and counts it, so the count of GL calls is
// complete (the state cache in glstate.h issues its own through it as well).
#pragma once

#include <cstdint>

namespace qev_d3d9 {

extern std::uint64_t glCalls;
#define QEV_GL(call) (++::qev_d3d9::glCalls, call)

} // namespace qev_d3d9
