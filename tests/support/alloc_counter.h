#pragma once
// Counts the program's heap allocations by replacing the global operator new. Include it in
// exactly one file of a test binary or benchmark program: the replacements are whole-program.
// Tests read alloc_counter::allocations before and after the work they check; `counting` can
// switch the count off around set-up.

// The replacements pair malloc with free; GCC sees through the inlined operators and would
// flag every new/delete pair in the program as a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <atomic>
#include <cstdlib>
#include <new>

namespace alloc_counter {
inline std::atomic<bool> counting{true};
inline std::atomic<long> allocations{0};
inline void note() {
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace alloc_counter

__attribute__((noinline)) void* operator new(std::size_t n) {
    alloc_counter::note();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    alloc_counter::note();
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept {
    return operator new(n, t);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
