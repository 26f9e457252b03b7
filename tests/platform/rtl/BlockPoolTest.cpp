#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/rtl/BlockPool.h"

namespace kx {
namespace {

struct TBlock {
  unsigned char* Data;
  std::size_t Size;
  unsigned char Mark;
};

// Fills each block with its own mark; a block handed out twice or overlapping another shows as
// a mark overwritten.
void Mark(const TBlock& b) { std::memset(b.Data, b.Mark, b.Size); }
bool Intact(const TBlock& b) {
  return std::all_of(b.Data, b.Data + b.Size, [&](unsigned char c) { return c == b.Mark; });
}

TEST(BlockPool, BlocksOfEverySizeAreAlignedSeparateAndReused) {
  TBlockPool pool;
  std::vector<TBlock> blocks;
  for (int round = 0; round < 3; ++round) {
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(15), std::size_t(16),
                             std::size_t(17), std::size_t(40), std::size_t(96), std::size_t(500),
                             std::size_t(512), std::size_t(513), std::size_t(4000)}) {
      for (int i = 0; i < 700; ++i) {  // several slabs of the small classes
        auto* p = static_cast<unsigned char*>(pool.Allocate(size));
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u) << size;
        blocks.push_back({p, size, static_cast<unsigned char>(blocks.size() * 7 + 1)});
        Mark(blocks.back());
      }
    }
    for (const TBlock& b : blocks) ASSERT_TRUE(Intact(b)) << b.Size;
    // Free every other block, then all of them: the freed blocks are handed out again.
    for (std::size_t i = 0; i < blocks.size(); i += 2) pool.Free(blocks[i].Data, blocks[i].Size);
    for (std::size_t i = 1; i < blocks.size(); i += 2) ASSERT_TRUE(Intact(blocks[i]));
    for (std::size_t i = 1; i < blocks.size(); i += 2) pool.Free(blocks[i].Data, blocks[i].Size);
    blocks.clear();
    // Large blocks never come from chunks; the small ones of every round fit in the same chunk.
    EXPECT_EQ(pool.ChunkBytes(), TBlockPool::kChunkSize);
    EXPECT_LE(pool.SlabBytesInUse(), 11 * TBlockPool::kSlabSize);
  }
  pool.Free(nullptr, 40);
}

// A document freed whole leaves its slabs empty, and the next document's blocks are handed out
// in address order again, not in the order the last one was freed.
TEST(BlockPool, AnEmptiedSlabIsHandedOutAgainInAddressOrder) {
  TBlockPool pool;
  std::vector<void*> blocks;
  for (int i = 0; i < 5000; ++i) blocks.push_back(pool.Allocate(96));
  std::reverse(blocks.begin(), blocks.end());
  for (std::size_t i = 0; i < blocks.size(); i += 3) pool.Free(blocks[i], 96);
  for (std::size_t i = 0; i < blocks.size(); ++i)
    if (i % 3) pool.Free(blocks[i], 96);
  EXPECT_EQ(pool.SlabBytesInUse(), TBlockPool::kSlabSize);  // the current slab stays, emptied
  std::vector<void*> again;
  for (int i = 0; i < 600; ++i) again.push_back(pool.Allocate(96));
  EXPECT_TRUE(std::is_sorted(again.begin(), again.end()));
  for (void* p : again) pool.Free(p, 96);
}

TEST(BlockPool, TrimHandsBackChunksWithoutBlocks) {
  TBlockPool pool;
  std::vector<void*> blocks;
  const std::size_t perChunk = TBlockPool::kChunkSize / 256;
  for (std::size_t i = 0; i < perChunk * 3; ++i) blocks.push_back(pool.Allocate(256));
  ASSERT_GE(pool.ChunkBytes(), 3 * TBlockPool::kChunkSize);
  void* kept = pool.Allocate(48);
  std::memset(kept, 0x5A, 48);
  for (void* p : blocks) pool.Free(p, 256);
  pool.Trim();
  EXPECT_EQ(pool.ChunkBytes(), TBlockPool::kChunkSize);  // the chunk of the live block stays
  EXPECT_EQ(static_cast<unsigned char*>(kept)[47], 0x5A);
  // The pool goes on after a trim, from the kept chunk and from new ones.
  blocks.clear();
  for (std::size_t i = 0; i < perChunk * 2; ++i) blocks.push_back(pool.Allocate(256));
  for (void* p : blocks) pool.Free(p, 256);
  pool.Free(kept, 48);
  pool.Trim();
  EXPECT_EQ(pool.ChunkBytes(), 0u);
  void* after = pool.Allocate(48);
  EXPECT_NE(after, nullptr);
  pool.Free(after, 48);
}

// Threads allocating and freeing at once, some blocks freed by another thread than the one that
// made them.
TEST(BlockPool, ThreadsShareThePool) {
  TBlockPool pool;
  constexpr int kThreads = 4;
  std::vector<std::vector<TBlock>> made(kThreads);
  std::vector<std::thread> threads;
  std::vector<bool> ok(kThreads, true);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20000; ++i) {
        std::size_t size = 16 + std::size_t((i * 37 + t * 11) % 200);
        TBlock b{static_cast<unsigned char*>(pool.Allocate(size)), size,
                 static_cast<unsigned char>(t * 50 + i % 50 + 1)};
        Mark(b);
        made[t].push_back(b);
        if (i % 3 == 0) {
          TBlock old = made[t][made[t].size() / 2];
          made[t].erase(made[t].begin() + long(made[t].size() / 2));
          if (!Intact(old)) ok[t] = false;
          pool.Free(old.Data, old.Size);
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  threads.clear();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_TRUE(ok[t]);
    threads.emplace_back([&, t] {  // each thread frees what the next one made
      for (const TBlock& b : made[(t + 1) % kThreads]) {
        if (!Intact(b)) ok[t] = false;
        pool.Free(b.Data, b.Size);
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(ok[t]);
  pool.Trim();
  EXPECT_EQ(pool.ChunkBytes(), 0u);
}

}  // namespace
}  // namespace kx
