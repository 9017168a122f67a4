// The one registry of the fault seam: what the tests armed, as the seamed stand-ins consult it.
// Linked only into the test builds (see faults.h).
#include "platform/core/faults.h"

#include <iterator>
#include <map>
#include <mutex>
#include <set>

namespace faultseam {
namespace {

struct pending {
    int skip;
    HRESULT result;
};

struct registry {
    std::map<fault, pending> armed;
    std::set<DWORD> withdrawnFormats;
    capsOverride caps;
};

registry& state()
{
    static registry r;
    return r;
}

// Guards `armed`: a device's worker takes its points while the test arms others.
std::mutex& armedLock()
{
    static std::mutex m;
    return m;
}

#define QEV_FAULT_POINT_NAME(point) #point,
constexpr const char* names[] = {QEV_FAULT_POINTS(QEV_FAULT_POINT_NAME)};
#undef QEV_FAULT_POINT_NAME
static_assert(std::size(names) == std::size_t(fault::count));

} // namespace

void failCall(fault point, int skip, HRESULT result)
{
    std::lock_guard<std::mutex> g(armedLock());
    state().armed[point] = {skip < 0 ? 0 : skip, result};
}

void failNext(fault point, HRESULT result)
{
    failCall(point, 0, result);
}

void setDevCaps(DWORD devCaps)
{
    state().caps.devCapsSet = true;
    state().caps.devCaps = devCaps;
}

void setMaxSimultaneousTextures(DWORD count)
{
    // The stand-in's own limit of eight stages bounds it where the caps are read.
    state().caps.maxSimultaneousTextures = count < 1 ? 1 : count;
}

void setFormatSupported(DWORD format, bool supported)
{
    if (supported)
        state().withdrawnFormats.erase(format);
    else
        state().withdrawnFormats.insert(format);
}

void reset()
{
    std::lock_guard<std::mutex> g(armedLock());
    state() = registry();
}

const char* name(fault point)
{
    const auto i = std::size_t(point);
    return i < std::size(names) ? names[i] : "?";
}

bool armed(fault point)
{
    std::lock_guard<std::mutex> g(armedLock());
    return state().armed.count(point) != 0;
}

HRESULT take(fault point)
{
    std::lock_guard<std::mutex> g(armedLock());
    auto it = state().armed.find(point);
    if (it == state().armed.end())
        return S_OK;
    if (it->second.skip > 0) {
        --it->second.skip;
        return S_OK;
    }
    const HRESULT result = it->second.result;
    state().armed.erase(it);
    return result;
}

bool withdrawn(DWORD format)
{
    return state().withdrawnFormats.count(format) != 0;
}

const capsOverride& caps()
{
    return state().caps;
}

} // namespace faultseam
