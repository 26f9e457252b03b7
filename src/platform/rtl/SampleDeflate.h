#pragma once
// A deflate encoder of our own for picture samples: rows of bytes of one length, pixels of one
// size. It looks only for the matches pictures are made of, taken greedily at each position: a
// run of one pixel (the previous pixel again), the same bytes in the row above, and a string
// seen a short while before (one candidate a position, found by a hash of its first four bytes).
// Each block's symbols are coded with Huffman codes made for the block (or the fixed codes when
// those come out shorter). The result is an ordinary zlib stream (a two-byte header, deflate
// data, the Adler-32 of the samples) that any conforming inflater reads. On pages of text it
// takes a fraction of the library's fast levels' time for about the same size.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/Types.h"

namespace kx {

class TSampleDeflater {
 public:
  TSampleDeflater();
  // Appends to Out the zlib stream of Size bytes at Data: rows of RowBytes bytes (0 or more than
  // the deflate window: no row above), pixels of PixelBytes bytes (at least 1).
  void Deflate(const Byte* data, size_t size, size_t rowBytes, size_t pixelBytes, std::string& out);

 private:
  void WriteBlock(bool last);

  std::vector<uint32_t> head_;  // by hash of four bytes: the last position there plus one, 0 none
  // The block's literals and matches: a match has the top bit, its distance code in bits 24-28,
  // its length less 3 in bits 16-23 and its distance less 1 in the low 16 bits.
  std::vector<uint32_t> symbols_;
  // Their counts: literals and lengths (286 codes), distances (30 codes).
  uint32_t litCounts_[286] = {};
  uint32_t distCounts_[30] = {};
  std::vector<char> buffer_;  // the stream being made
  size_t used_ = 0;           // bytes of it written
  uint64_t bits_ = 0;
  int bitCount_ = 0;
};

}  // namespace kx
