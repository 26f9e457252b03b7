#include "platform/rtl/BlockPool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <thread>
#include <utility>

namespace kx {

namespace {

// The start of the Size-aligned run of memory that holds P (Size a power of two).
std::uintptr_t AlignDown(std::uintptr_t p, std::size_t size) {
  return p & ~std::uintptr_t(size - 1);
}
void* RunOf(const void* p, std::size_t size) {
  return reinterpret_cast<void*>(AlignDown(reinterpret_cast<std::uintptr_t>(p), size));
}

// A chunk aligned to its size, so that the system can back it with huge pages.
void* MapChunk(std::size_t size) {
  const std::size_t span = size * 2;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = AlignDown(start + size - 1, size);
  if (aligned > start) munmap(raw, aligned - start);
  const std::uintptr_t tail = aligned + size;
  if (start + span > tail) munmap(reinterpret_cast<void*>(tail), start + span - tail);
  void* chunk = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  madvise(chunk, size, MADV_HUGEPAGE);  // advice only: without huge pages the chunk still works
#endif
  return chunk;
}

constexpr std::size_t RoundUp(std::size_t size, std::size_t granule) {
  return (size + granule - 1) / granule * granule;
}

}  // namespace

TBlockPool::~TBlockPool() {
  for (void* chunk : chunks_) munmap(chunk, kChunkSize);
}

void TBlockPool::Lock() noexcept {
  while (lock_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
}

TBlockPool::TSlab* TBlockPool::NewSlab(std::size_t blockSize) {
  void* place = empty_;
  if (empty_) {
    empty_ = empty_->Next;
  } else {
    if (chunkNext_ == chunkEnd_) {
      chunks_.reserve(chunks_.size() + 1);  // so that push_back below cannot throw after mapping
      chunkNext_ = static_cast<char*>(MapChunk(kChunkSize));
      chunkEnd_ = chunkNext_ + kChunkSize;
      chunks_.push_back(chunkNext_);
    }
    place = chunkNext_;
    chunkNext_ += kSlabSize;
  }
  auto* slab = new (place) TSlab();
  slab->Bump = static_cast<char*>(place) + kSlabHead;
  slab->End = static_cast<char*>(place) + kSlabSize;
  slab->BlockSize = blockSize;
  ++slabsInUse_;
  return slab;
}

void TBlockPool::Unlist(TSizeClass& cls, TSlab* slab) noexcept {
  if (slab->Prev) slab->Prev->Next = slab->Next;
  else cls.Room = slab->Next;
  if (slab->Next) slab->Next->Prev = slab->Prev;
  slab->Prev = slab->Next = nullptr;
  slab->Listed = false;
}

void* TBlockPool::Allocate(std::size_t size) {
  if (size > kMaxPooledBlock) return ::operator new(size);
  const std::size_t blockSize = RoundUp(size == 0 ? 1 : size, kGranule);
  TSizeClass& cls = classes_[blockSize / kGranule - 1];
  Lock();
  TSlab* slab = cls.Current;
  if (!slab || (!slab->FreeList && std::size_t(slab->End - slab->Bump) < blockSize)) {
    // The current slab is full (it is listed again when one of its blocks is freed): go on in a
    // slab with room, else in a fresh one.
    if (cls.Room) {
      slab = cls.Room;
      Unlist(cls, slab);
    } else {
      try {
        slab = NewSlab(blockSize);
      } catch (...) {
        Unlock();
        throw;
      }
    }
    cls.Current = slab;
  }
  void* block;
  if (slab->FreeList) {
    block = slab->FreeList;
    slab->FreeList = slab->FreeList->Next;
  } else {
    block = slab->Bump;
    slab->Bump += blockSize;
  }
  ++slab->Live;
  Unlock();
  return block;
}

void TBlockPool::Free(void* block, std::size_t size) noexcept {
  if (!block) return;
  if (size > kMaxPooledBlock) {
    ::operator delete(block);
    return;
  }
  auto* slab = static_cast<TSlab*>(RunOf(block, kSlabSize));
  Lock();
  TSizeClass& cls = classes_[slab->BlockSize / kGranule - 1];
  --slab->Live;
  if (slab->Live == 0) {
    // Emptied: its memory is handed out again from the start, in address order.
    if (slab == cls.Current) {
      slab->FreeList = nullptr;
      slab->Bump = reinterpret_cast<char*>(slab) + kSlabHead;
    } else {
      if (slab->Listed) Unlist(cls, slab);
      slab->Next = empty_;
      empty_ = slab;
      --slabsInUse_;
    }
  } else {
    auto* freed = static_cast<TFreeBlock*>(block);
    freed->Next = slab->FreeList;
    slab->FreeList = freed;
    if (!slab->Listed && slab != cls.Current) {
      slab->Prev = nullptr;
      slab->Next = cls.Room;
      if (cls.Room) cls.Room->Prev = slab;
      cls.Room = slab;
      slab->Listed = true;
    }
  }
  Unlock();
}

void TBlockPool::Trim() noexcept {
  Lock();
  // Empty slabs per chunk; the never-sliced rest of the newest chunk counts as empty.
  const std::size_t slabsPerChunk = kChunkSize / kSlabSize;
  auto chunkOf = [](const void* p) { return RunOf(p, kChunkSize); };
  std::vector<std::pair<void*, std::size_t>> counts;
  try {
    counts.reserve(chunks_.size());
    for (void* chunk : chunks_) counts.emplace_back(chunk, 0);
  } catch (...) {
    Unlock();
    return;  // nothing handed back: trimming is only an offer
  }
  // A class's current slab that holds nothing is given up too.
  for (TSizeClass& cls : classes_) {
    if (cls.Current && cls.Current->Live == 0) {
      cls.Current->Next = empty_;
      empty_ = cls.Current;
      cls.Current = nullptr;
      --slabsInUse_;
    }
  }
  std::sort(counts.begin(), counts.end());
  auto countOf = [&](void* chunk) -> std::size_t& {
    const auto at = std::make_pair(chunk, std::size_t(0));
    return std::lower_bound(counts.begin(), counts.end(), at)->second;
  };
  for (TSlab* slab = empty_; slab; slab = slab->Next) ++countOf(chunkOf(slab));
  if (chunkNext_ != chunkEnd_)
    countOf(chunkOf(chunkNext_)) += std::size_t(chunkEnd_ - chunkNext_) / kSlabSize;
  auto unused = [&](const void* p) { return countOf(chunkOf(p)) == slabsPerChunk; };
  TSlab** link = &empty_;
  while (*link) {
    if (unused(*link)) *link = (*link)->Next;
    else link = &(*link)->Next;
  }
  if (chunkNext_ != chunkEnd_ && unused(chunkNext_)) chunkNext_ = chunkEnd_ = nullptr;
  std::size_t kept = 0;
  for (void* chunk : chunks_) {
    if (countOf(chunk) == slabsPerChunk) munmap(chunk, kChunkSize);
    else chunks_[kept++] = chunk;
  }
  chunks_.resize(kept);
  Unlock();
}

#if defined(__SANITIZE_ADDRESS__)
#define KX_POOL_THROUGH_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_POOL_THROUGH_HEAP 1
#endif
#endif

#ifdef KX_POOL_THROUGH_HEAP
void* AllocateItemBlock(std::size_t size) { return ::operator new(size); }
void FreeItemBlock(void* block, std::size_t) noexcept { ::operator delete(block); }
void TrimItemBlocks() noexcept {}
#else
namespace {
// Made once and never destroyed: items of static documents may be freed after the end of main.
TBlockPool& ItemPool() {
  static TBlockPool* pool = new TBlockPool();
  return *pool;
}
}  // namespace

void* AllocateItemBlock(std::size_t size) { return ItemPool().Allocate(size); }
void FreeItemBlock(void* block, std::size_t size) noexcept { ItemPool().Free(block, size); }
void TrimItemBlocks() noexcept { ItemPool().Trim(); }
#endif

}  // namespace kx
