// What the fault seam armed, as the stand-in's calls consult it.
#pragma once

#include "platform/d3d9/d3d9.h"

#include <map>
#include <set>
#include <string>

namespace qev_d3d9 {

class faultRegistry {
public:
    // The result to fail this call of `function` with, or S_OK to go on. Cheap when nothing is
    // armed, so every API entry can ask.
    HRESULT take(const char* function) { return armed.empty() ? S_OK : takeSlow(function); }
    bool withdrawn(D3DFORMAT format) const { return withdrawnFormats.count(format) != 0; }

    struct pending {
        int skip;
        HRESULT result;
    };
    std::map<std::string, pending> armed;
    std::set<D3DFORMAT> withdrawnFormats;
    bool devCapsSet = false;
    DWORD devCaps = 0;
    DWORD maxSimultaneousTextures = 0; // 0: the true value

private:
    HRESULT takeSlow(const char* function);
};

faultRegistry& faultState();

} // namespace qev_d3d9
