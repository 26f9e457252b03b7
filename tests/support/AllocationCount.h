#pragma once
// Counting heap blocks: a test that a unit's work stays bounded counts the blocks it allocates
// instead of timing it. The count goes through the address sanitizer's allocator; without it
// KX_COUNTS_ALLOCATIONS is not defined and such a test skips.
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
namespace allocation_count {
inline std::atomic<bool> counting{false};
inline std::atomic<long> blocks{0};
inline void Count(const volatile void*, size_t) {
  if (counting.load(std::memory_order_relaxed)) blocks.fetch_add(1, std::memory_order_relaxed);
}
inline void IgnoreFree(const volatile void*) {}
}  // namespace allocation_count

// Heap blocks allocated while a TAllocationCount lives (the sanitizer's allocator reports each
// one; its hook cannot be taken back, so it counts only while asked to).
struct TAllocationCount {
  TAllocationCount() {
    static const int installed = __sanitizer_install_malloc_and_free_hooks(
        allocation_count::Count, allocation_count::IgnoreFree);
    EXPECT_NE(installed, 0);
    allocation_count::blocks = 0;
    allocation_count::counting = true;
  }
  ~TAllocationCount() { allocation_count::counting = false; }
  long Count() const { return allocation_count::blocks.load(); }
};
#endif

}  // namespace kx::test
