// What every API entry with an output shares: the output cleared before anything can fail, and a
// new object handed over only once it has its storage.
#pragma once

#include "platform/d3d9/d3d9.h"

namespace qev_d3d9 {

// Clears a caller's output before anything can fail, so a failed call never leaves a stale
// pointer behind; false when there is no output to clear.
template <class T>
bool clearOut(T** out)
{
    if (!out)
        return false;
    *out = nullptr;
    return true;
}

// Hands a new object to the caller once `make` has given it its storage; when that fails, the
// object goes and the failure is the call's result.
template <class T, class Out, class Make>
HRESULT create(T* object, Out** out, Make make)
{
    if (HRESULT hr = make(*object); FAILED(hr)) {
        object->Release();
        return hr;
    }
    *out = object;
    return D3D_OK;
}

template <class T, class Out>
HRESULT create(T* object, Out** out)
{
    return create(object, out, [](T& t) { return t.allocate(); });
}

} // namespace qev_d3d9
