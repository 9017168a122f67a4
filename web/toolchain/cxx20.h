// What emscripten 3.1.6's C++ library lacks of C++20 and the program uses, as later versions of
// that library define it: std::bit_cast (<bit>, through the compiler's builtin) and
// std::make_unique_for_overwrite (<memory>). Force-included in every file of the web build.
#pragma once

#include <bit>
#include <cstddef>
#include <memory>
#include <type_traits>

// The formatter of this toolchain lays requires-clauses out badly.
// clang-format off
namespace std {

#if !defined(__cpp_lib_bit_cast)
template <class To, class From>
    requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
             is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept
{
    return __builtin_bit_cast(To, from);
}
#endif

#if !defined(__cpp_lib_smart_ptr_for_overwrite)
template <class T>
    requires(!is_array_v<T>)
unique_ptr<T> make_unique_for_overwrite()
{
    return unique_ptr<T>(new T);
}
template <class T>
    requires is_unbounded_array_v<T>
unique_ptr<T> make_unique_for_overwrite(size_t count)
{
    return unique_ptr<T>(new remove_extent_t<T>[count]);
}
#endif

} // namespace std
// clang-format on
