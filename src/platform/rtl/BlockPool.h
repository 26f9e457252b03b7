#pragma once
// A pool of small blocks for the objects a document holds by the hundred thousand (its items and
// item-list entries). A long document read in one go makes three heap blocks per item; from the
// general heap each costs a header, a search of its bins, and, for memory new to the process, a
// page fault every 4 KiB. The pool carves blocks of one size class out of 64 KiB slabs in the
// order they are asked for, so a document's items lie together without headers, and a freed
// block is reused by the next block of its class from the same slab. A slab left empty is handed
// out afresh, to any class. Slabs are cut from 2 MiB chunks asked of the system as transparent
// huge pages where the system offers them (one fault per 2 MiB).
//
// Blocks of up to kMaxPooledBlock bytes come from the pool, larger ones from the general heap.
// Memory of freed blocks stays with the pool for later blocks; the chunks go back to the system
// when the pool is destroyed.
#include <atomic>
#include <cstddef>
#include <vector>

namespace kx {

class TBlockPool {
 public:
  static constexpr std::size_t kGranule = 16;
  static constexpr std::size_t kMaxPooledBlock = 512;
  static constexpr std::size_t kSlabSize = std::size_t(64) << 10;
  static constexpr std::size_t kChunkSize = std::size_t(2) << 20;

  TBlockPool() = default;
  TBlockPool(const TBlockPool&) = delete;
  TBlockPool& operator=(const TBlockPool&) = delete;
  ~TBlockPool();

  // A block of at least Size bytes, aligned to 16. Throws std::bad_alloc when no memory is left.
  void* Allocate(std::size_t size);
  // Gives back a block of Allocate; Size is the size it was asked with.
  void Free(void* block, std::size_t size) noexcept;

  // Hands back to the system every chunk none of whose slabs holds a block.
  void Trim() noexcept;

  // Memory taken from the system for pooled blocks, and the part of it in slabs that hold at
  // least one block, in bytes.
  std::size_t ChunkBytes() const { return chunks_.size() * kChunkSize; }
  std::size_t SlabBytesInUse() const { return slabsInUse_ * kSlabSize; }

 private:
  struct TFreeBlock {
    TFreeBlock* Next;
  };
  // The head of a slab: a run of kSlabSize bytes aligned to its size that holds blocks of one
  // size class. A slab whose last block is freed goes back to the empty slabs, so that a closed
  // document's memory is handed out again in address order instead of as a scattered free list.
  struct TSlab {
    TSlab* Prev = nullptr;  // in its class's list of slabs with room
    TSlab* Next = nullptr;
    TFreeBlock* FreeList = nullptr;
    char* Bump = nullptr;   // the never-used rest of the slab
    char* End = nullptr;
    std::size_t Live = 0;
    std::size_t BlockSize = 0;
    bool Listed = false;    // in its class's list of slabs with room
  };
  static constexpr std::size_t kClasses = kMaxPooledBlock / kGranule;
  static constexpr std::size_t kSlabHead = (sizeof(TSlab) + kGranule - 1) / kGranule * kGranule;

  struct TSizeClass {
    TSlab* Current = nullptr;  // where blocks are taken from
    TSlab* Room = nullptr;     // other slabs with free blocks
  };

  void Lock() noexcept;
  void Unlock() noexcept { lock_.clear(std::memory_order_release); }
  TSlab* NewSlab(std::size_t blockSize);
  static void Unlist(TSizeClass& cls, TSlab* slab) noexcept;

  std::atomic_flag lock_ = ATOMIC_FLAG_INIT;
  TSizeClass classes_[kClasses];
  TSlab* empty_ = nullptr;  // slabs holding no block, linked through Next
  char* chunkNext_ = nullptr;  // the never-sliced rest of the newest chunk
  char* chunkEnd_ = nullptr;
  std::size_t slabsInUse_ = 0;
  std::vector<void*> chunks_;
};

// The process's pool of document items and entries and of workbook cell records. Under
// AddressSanitizer blocks come from the general heap, so that a freed item used again is still
// reported.
void* AllocateItemBlock(std::size_t size);
void FreeItemBlock(void* block, std::size_t size) noexcept;
// Hands the item pool's unused chunks back to the system.
void TrimItemBlocks() noexcept;

}  // namespace kx
