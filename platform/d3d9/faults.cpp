/*
 * Keeps one process-wide registry of armed failures and overridden capabilities. The d3d9faults
 * setters write to it, and a call that asks for its fault by name uses up the armed entry once its
 * skips have run out.
 */
#include "platform/d3d9/faults.h"

#include "platform/d3d9/caps.h"
#include "platform/d3d9/faultstate.h"

#include <algorithm>

namespace qev_d3d9 {

faultRegistry& faultState()
{
    static faultRegistry registry;
    return registry;
}

HRESULT faultRegistry::takeSlow(const char* function)
{
    auto it = armed.find(function);
    if (it == armed.end())
        return S_OK;
    // With skip 2, two calls count it down to 0 and pass; the third finds 0 and fails.
    if (it->second.skip > 0) {
        --it->second.skip;
        return S_OK;
    }
    HRESULT result = it->second.result;
    armed.erase(it);
    return result;
}

} // namespace qev_d3d9

namespace d3d9faults {

using qev_d3d9::faultState;

void failNext(const char* function, HRESULT result)
{
    failCall(function, 0, result);
}

void failCall(const char* function, int skip, HRESULT result)
{
    // A negative skip counts as 0, so the next call fails.
    faultState().armed[function] = {skip < 0 ? 0 : skip, result};
}

void setDevCaps(DWORD devCaps)
{
    faultState().devCapsSet = true;
    faultState().devCaps = devCaps;
}

void setMaxSimultaneousTextures(DWORD count)
{
    faultState().maxSimultaneousTextures =
        std::clamp<DWORD>(count, 1, qev_d3d9::caps::MaxTextureStages);
}

void setFormatSupported(D3DFORMAT format, bool supported)
{
    if (supported)
        faultState().withdrawnFormats.erase(format);
    else
        faultState().withdrawnFormats.insert(format);
}

void reset()
{
    faultState() = qev_d3d9::faultRegistry();
}

} // namespace d3d9faults
