#pragma once
// Heap blocks allocated while a TAllocationCount lives, counted through the address sanitizer's
// allocator (its hook cannot be taken back, so it counts only while asked to). Without the
// sanitizer KX_COUNTS_ALLOCATIONS is not defined, and the tests that count skip.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's allocator hooks (its runtime's interface).
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*malloc_hook)(const volatile void*, size_t), void (*free_hook)(const volatile void*));
#define KX_COUNTS_ALLOCATIONS 1
#endif

namespace kx::test {

#ifdef KX_COUNTS_ALLOCATIONS
inline std::atomic<bool> countingAllocations{false};
inline std::atomic<long> allocations{0};
inline void CountAllocation(const volatile void*, size_t) {
  if (countingAllocations.load(std::memory_order_relaxed))
    allocations.fetch_add(1, std::memory_order_relaxed);
}
inline void IgnoreFree(const volatile void*) {}
struct TAllocationCount {
  TAllocationCount() {
    static const int installed =
        __sanitizer_install_malloc_and_free_hooks(CountAllocation, IgnoreFree);
    EXPECT_NE(installed, 0);
    allocations = 0;
    countingAllocations = true;
  }
  ~TAllocationCount() { countingAllocations = false; }
  long Count() const { return allocations.load(); }
};
#endif

}  // namespace kx::test
