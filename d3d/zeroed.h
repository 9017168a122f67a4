// Buffers sized for the worst case that read as zeros without being written: the memory comes
// from calloc, whose large blocks are fresh zero pages, and elements are default-initialised, so
// nothing touches a page before the program writes it. A volume's buffers, sized for 150,000
// vertices, then cost resident memory only for the vertices a surface has.
//
//   zeroedVector<unsigned char> bytes;
//   resizeZeroed(bytes, n);   // as std::vector's resize: the prefix kept, the rest zeros
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

template <class T>
struct zeroedAllocator {
    static_assert(std::is_trivially_default_constructible_v<T>, "default-init must not write");
    using value_type = T;

    zeroedAllocator() = default;
    template <class U>
    zeroedAllocator(const zeroedAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        void* p = std::calloc(n, sizeof(T));
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }

    // Default-initialisation leaves calloc's zeros as they are.
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <class U>
    bool operator==(const zeroedAllocator<U>&) const noexcept
    {
        return true;
    }
};

template <class T>
using zeroedVector = std::vector<T, zeroedAllocator<T>>;

// std::vector's resize for a zeroedVector: elements past the old size are zeros. Fresh storage is
// zero already; storage the vector keeps may hold what an earlier, longer size left there.
template <class T>
void resizeZeroed(zeroedVector<T>& v, std::size_t n)
{
    const std::size_t old = v.size();
    const bool fresh = n > v.capacity();
    v.resize(n);
    if (!fresh && n > old)
        std::fill(v.begin() + std::ptrdiff_t(old), v.end(), T{});
}
