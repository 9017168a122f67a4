// A counted reference the stand-in holds on one of its objects (a bound texture, the render
// target, a stream's buffer): it adds a reference when it takes an object and drops it when it
// lets go or takes another, so no path forgets a Release or releases twice. An internal one (the
// worker's state, see device.h) holds the object without showing in the program's counts.
#pragma once

#include <utility>

namespace qev_d3d9 {

template <class T>
class ref {
public:
    ref() = default;
    ~ref() { reset(); }
    ref(const ref&) = delete;
    ref& operator=(const ref&) = delete;

    // Holds `object` with a reference of its own, dropping the one held before. The new
    // reference is taken first, so holding the same object again keeps it alive.
    void reset(T* object = nullptr)
    {
        if (object)
            internal ? object->hold() : void(object->AddRef());
        if (T* old = std::exchange(held, object))
            internal ? old->unhold() : void(old->Release());
    }
    // From now on the references this holds are holds (refCounted::hold).
    void holdInternally()
    {
        T* object = held;
        reset();
        internal = true;
        reset(object);
    }
    // Takes over the reference the caller has (a freshly created object), dropping the old one.
    void adopt(T* object)
    {
        if (T* old = std::exchange(held, object))
            internal ? old->unhold() : void(old->Release());
    }
    // Another reference for the caller, as the API's Get* calls hand out; null stays null.
    T* share() const
    {
        if (held)
            held->AddRef();
        return held;
    }

    T* get() const { return held; }
    T* operator->() const { return held; }
    explicit operator bool() const { return held != nullptr; }

private:
    T* held = nullptr;
    bool internal = false;
};

} // namespace qev_d3d9
