// QEV_GL wraps every GL call the stand-in makes and counts it, so the count of GL calls is
// complete (the state cache in glstate.h issues its own through it as well).
#pragma once

#include <atomic>
#include <cstdint>

namespace qev_d3d9 {

// Atomic: each device makes its calls on a thread of its own.
extern std::atomic<std::uint64_t> glCalls;
#define QEV_GL(call) (::qev_d3d9::glCalls.fetch_add(1, std::memory_order_relaxed), call)

} // namespace qev_d3d9
