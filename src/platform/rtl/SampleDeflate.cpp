#include "platform/rtl/SampleDeflate.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/rtl/ZLib.h"

namespace kx {

namespace {

constexpr size_t kWindow = 32768;  // the farthest a match may reach back
constexpr size_t kMinMatch = 3, kMaxMatch = 258;
constexpr int kHashBits = 14;
// Positions from here on are not hashed (a table entry holds a position plus one in 32 bits).
constexpr size_t kHashedSize = 0xFFFFFFF0u;
// Symbols a block: the codes are made again for each block.
constexpr size_t kBlockSymbols = 1 << 15;

constexpr int kLitLenCodes = 286, kDistCodes = 30, kLengthCodes = 19;
constexpr uint32_t kMatchFlag = 0x80000000u;

// The deflate order of the code-length code's lengths in a block header.
constexpr int kLengthOrder[kLengthCodes] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Length codes: for a match length minus 3, its code's offset from 257 and extra bits' count.
struct TLengthCodes {
  Byte Code[256];
  Byte Extra[29];
  uint16_t Base[29];
  constexpr TLengthCodes() : Code(), Extra(), Base() {
    int length = 0;
    for (int code = 0; code < 28; ++code) {
      Extra[code] = Byte(code < 8 ? 0 : (code - 4) / 4);
      Base[code] = uint16_t(length);
      for (int n = 0; n < (1 << Extra[code]); ++n) Code[length++] = Byte(code);
    }
    // Length 258 has a code of its own (285), with no extra bits.
    Code[255] = 28;
    Extra[28] = 0;
    Base[28] = 255;
  }
};
constexpr TLengthCodes kLengths;

// A distance's code, from the distance minus 1: 0-3 stand for themselves, then two codes for
// each power of two.
inline int DistCode(uint32_t d) {
  if (d < 4) return int(d);
  const int top = 31 - __builtin_clz(d);  // 2 or more
  return 2 * top + int((d >> (top - 1)) & 1);
}
inline int DistExtra(int code) { return code < 4 ? 0 : code / 2 - 1; }
inline uint32_t DistBase(int code) {
  return code < 4 ? uint32_t(code) : (uint32_t(2 | (code & 1)) << (code / 2 - 1));
}

inline uint32_t Load32(const Byte* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// How many of the bytes at A equal those at B, at most Max (B before A; they may overlap, as a
// match does).
inline size_t MatchLength(const Byte* a, const Byte* b, size_t max) {
  size_t n = 0;
#ifdef __SSE2__
  while (n + 16 <= max) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + n));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + n));
    const unsigned differ = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) ^ 0xFFFFu;
    if (differ) return n + size_t(__builtin_ctz(differ));
    n += 16;
  }
#endif
  while (n + 8 <= max) {
    uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) return n + size_t(__builtin_ctzll(x ^ y) >> 3);
    n += 8;
  }
  while (n < max && a[n] == b[n]) ++n;
  return n;
}

// Huffman code lengths for the counts, none longer than MaxBits; a symbol of count 0 gets none.
// At least two symbols must be counted, N at most kLitLenCodes.
void BuildLengths(const uint32_t* counts, int n, int maxBits, Byte* lengths) {
  uint32_t scaled[kLitLenCodes];
  std::copy(counts, counts + n, scaled);
  // The tree's nodes: leaves first (by weight), then the inner nodes in the order made.
  uint64_t leaves[kLitLenCodes];  // weight above, symbol in the low 16 bits
  uint64_t weight[2 * kLitLenCodes];
  int parent[2 * kLitLenCodes];
  for (;;) {
    int count = 0;
    for (int s = 0; s < n; ++s)
      if (scaled[s] > 0) leaves[count++] = uint64_t(scaled[s]) << 16 | uint64_t(s);
    std::sort(leaves, leaves + count);
    for (int i = 0; i < count; ++i) weight[i] = leaves[i] >> 16;
    // Two queues: the leaves by weight, and the inner nodes in the order made (their weights
    // grow); each step joins the two lightest.
    int leaf = 0, inner = count, made = count;
    auto take = [&] {
      const bool fromLeaves = leaf < count && (inner >= made || weight[leaf] <= weight[inner]);
      return fromLeaves ? leaf++ : inner++;
    };
    while ((count - leaf) + (made - inner) > 1) {
      const int x = take();
      const int y = take();
      weight[made] = weight[x] + weight[y];
      parent[x] = parent[y] = made;
      ++made;
    }
    // Depths from the root (the last node made) down; weight[] now holds them.
    int longest = 0;
    weight[made - 1] = 0;
    for (int i = made - 2; i >= 0; --i) {
      weight[i] = weight[parent[i]] + 1;
      if (i < count) longest = std::max(longest, int(weight[i]));
    }
    if (longest <= maxBits) {
      std::fill(lengths, lengths + n, Byte(0));
      for (int i = 0; i < count; ++i) lengths[leaves[i] & 0xFFFF] = Byte(weight[i]);
      return;
    }
    // Too deep: flatter counts, until the tree fits.
    for (int s = 0; s < n; ++s)
      if (scaled[s] > 0) scaled[s] = (scaled[s] + 1) / 2;
  }
}

// Canonical codes for the lengths, bit-reversed (deflate sends a code's first bit first).
void BuildCodes(const Byte* lengths, int n, uint16_t* codes) {
  int count[16] = {};
  for (int s = 0; s < n; ++s) ++count[lengths[s]];
  count[0] = 0;
  int next[16] = {};
  int code = 0;
  for (int bits = 1; bits < 16; ++bits) {
    code = (code + count[bits - 1]) << 1;
    next[bits] = code;
  }
  for (int s = 0; s < n; ++s) {
    const int len = lengths[s];
    if (len == 0) continue;
    uint32_t c = uint32_t(next[len]++);
    // The code's bits reversed: halves, quarters, pairs and bits swapped in 16 bits.
    c = (c & 0x00FFu) << 8 | (c & 0xFF00u) >> 8;
    c = (c & 0x0F0Fu) << 4 | (c & 0xF0F0u) >> 4;
    c = (c & 0x3333u) << 2 | (c & 0xCCCCu) >> 2;
    c = (c & 0x5555u) << 1 | (c & 0xAAAAu) >> 1;
    codes[s] = uint16_t(c >> (16 - len));
  }
}

// The fixed codes' lengths and codes, made once.
struct TFixedCodes {
  Byte LitLen[288], DistLen[kDistCodes];
  uint16_t Lit[288], Dist[kDistCodes];
  TFixedCodes() {
    for (int s = 0; s < 288; ++s) LitLen[s] = Byte(s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8);
    std::fill(DistLen, DistLen + kDistCodes, Byte(5));
    BuildCodes(LitLen, 288, Lit);
    BuildCodes(DistLen, kDistCodes, Dist);
  }
};
const TFixedCodes& FixedCodes() {
  static const TFixedCodes codes;
  return codes;
}

}  // namespace

TSampleDeflater::TSampleDeflater() : head_(size_t(1) << kHashBits, 0) {
  static_assert(sizeof(litCounts_) == kLitLenCodes * sizeof(uint32_t) &&
                    sizeof(distCounts_) == kDistCodes * sizeof(uint32_t),
                "a count for each code");
  symbols_.reserve(kBlockSymbols);
}

void TSampleDeflater::Deflate(const Byte* data, size_t size, size_t rowBytes, size_t pixelBytes,
                              std::string& out) {
  bits_ = 0;
  bitCount_ = 0;
  symbols_.clear();
  std::fill_n(litCounts_, kLitLenCodes, 0u);
  std::fill_n(distCounts_, kDistCodes, 0u);
  pixelBytes = std::max<size_t>(pixelBytes, 1);
  if (rowBytes > kWindow) rowBytes = 0;
  // The hash table: as large as the samples need, at most kHashBits; cleared for each stream so
  // that a stream's bytes depend on its samples alone.
  int hashBits = 8;
  while (hashBits < kHashBits && (size_t(1) << hashBits) < size) ++hashBits;
  std::fill_n(head_.begin(), size_t(1) << hashBits, 0u);
  const int hashShift = 32 - hashBits;
  // Marked as a fast level's stream, as the library's level 2 marks it. The stream is made in
  // a buffer kept from stream to stream (not zeroed as a string's room would be), then appended.
  Byte header[2];
  ZStreamHeader(2, 0, header);
  if (buffer_.size() < 64) buffer_.resize(64);
  buffer_[0] = char(header[0]);
  buffer_[1] = char(header[1]);
  used_ = 2;

  size_t i = 0;
  while (i < size) {
    const size_t left = size - i;
    const size_t max = std::min(left, kMaxMatch);
    size_t best = 0, dist = 0;
    // A candidate is compared in full only when its first bytes match (three for the pixel
    // before and the row above, four for the hashed one); the last three bytes go as literals.
    if (left >= 4) {
      const uint32_t here = Load32(data + i);
      if (i >= pixelBytes && ((here ^ Load32(data + i - pixelBytes)) & 0x00FFFFFFu) == 0) {
        best = MatchLength(data + i, data + i - pixelBytes, max);
        dist = pixelBytes;
      }
      if (rowBytes && i >= rowBytes && best < max &&
          ((here ^ Load32(data + i - rowBytes)) & 0x00FFFFFFu) == 0) {
        const size_t n = MatchLength(data + i, data + i - rowBytes, max);
        if (n > best) best = n, dist = rowBytes;
      }
      if (i < kHashedSize) {
        uint32_t& slot = head_[(here * 2654435761u) >> hashShift];
        const size_t seen = slot;  // a position plus one, 0 none
        slot = uint32_t(i + 1);
        const size_t d = i + 1 - seen;
        if (seen && best < max && d <= kWindow && d != dist && Load32(data + i - d) == here) {
          const size_t n = MatchLength(data + i, data + i - d, max);
          if (n > best) best = n, dist = d;
        }
      }
    }
    // Each symbol is counted as it is made.
    if (best >= kMinMatch) {
      const int code = DistCode(uint32_t(dist - 1));
      symbols_.push_back(kMatchFlag | uint32_t(code) << 24 | uint32_t(best - kMinMatch) << 16 |
                         uint32_t(dist - 1));
      ++litCounts_[257 + kLengths.Code[best - kMinMatch]];
      ++distCounts_[code];
      i += best;
    } else {
      symbols_.push_back(data[i]);
      ++litCounts_[data[i]];
      ++i;
    }
    if (symbols_.size() == kBlockSymbols) WriteBlock(false);
  }
  WriteBlock(true);
  // The last bits to a whole byte, then the Adler-32, highest byte first.
  for (; bitCount_ > 0; bitCount_ -= 8, bits_ >>= 8) buffer_[used_++] = char(bits_ & 0xFF);
  bits_ = 0;
  bitCount_ = 0;
  const uint32_t sum = ZAdler32(1, data, size);
  const char trailer[4] = {char(sum >> 24), char(sum >> 16), char(sum >> 8), char(sum)};
  out.reserve(out.size() + used_ + 4);
  out.append(buffer_.data(), used_);
  out.append(trailer, 4);
}

void TSampleDeflater::WriteBlock(bool last) {
  uint32_t* litCounts = litCounts_;
  const uint32_t* distCounts = distCounts_;
  litCounts[256] = 1;
  // The extra bits cost the same with either codes.
  const TFixedCodes& fixed = FixedCodes();
  uint64_t fixedBits = 3;
  for (int s = 0; s < kLitLenCodes; ++s) fixedBits += uint64_t(litCounts[s]) * fixed.LitLen[s];
  for (int s = 0; s < kDistCodes; ++s) fixedBits += uint64_t(distCounts[s]) * 5;

  // The block's own codes. Every code needs two symbols at least (an inflater takes a code of
  // one symbol only in some cases): an unused one gets a count.
  auto atLeastTwo = [](uint32_t* counts, int n) {
    int used = 0;
    for (int s = 0; s < n; ++s) used += counts[s] > 0;
    for (int s = 0; s < n && used < 2; ++s)
      if (counts[s] == 0) counts[s] = 1, ++used;
  };
  uint32_t litDyn[kLitLenCodes], distDyn[kDistCodes];
  std::copy(litCounts, litCounts + kLitLenCodes, litDyn);
  std::copy(distCounts, distCounts + kDistCodes, distDyn);
  atLeastTwo(litDyn, kLitLenCodes);
  atLeastTwo(distDyn, kDistCodes);
  Byte litLen[kLitLenCodes], distLen[kDistCodes];
  BuildLengths(litDyn, kLitLenCodes, 15, litLen);
  BuildLengths(distDyn, kDistCodes, 15, distLen);
  int litUsed = kLitLenCodes, distUsed = kDistCodes;
  while (litUsed > 257 && litLen[litUsed - 1] == 0) --litUsed;
  while (distUsed > 1 && distLen[distUsed - 1] == 0) --distUsed;
  // Both code lengths' lists in one, in runs: 16 repeats the last length 3-6 times, 17 and 18
  // give 3-10 and 11-138 zeros.
  Byte all[kLitLenCodes + kDistCodes];
  std::copy(litLen, litLen + litUsed, all);
  std::copy(distLen, distLen + distUsed, all + litUsed);
  const int total = litUsed + distUsed;
  struct TRun {
    Byte Symbol, Extra;
  };
  TRun runs[kLitLenCodes + kDistCodes];
  int runCount = 0;
  uint32_t lenCounts[kLengthCodes] = {};
  for (int i = 0; i < total;) {
    const Byte v = all[i];
    int n = 1;
    while (i + n < total && all[i + n] == v) ++n;
    i += n;
    if (v == 0) {
      while (n >= 11) {
        const int k = std::min(n, 138);
        runs[runCount++] = {18, Byte(k - 11)};
        n -= k;
      }
      if (n >= 3) {
        runs[runCount++] = {17, Byte(n - 3)};
        n = 0;
      }
    } else {
      runs[runCount++] = {v, 0};
      --n;
      while (n >= 3) {
        const int k = std::min(n, 6);
        runs[runCount++] = {16, Byte(k - 3)};
        n -= k;
      }
    }
    while (n-- > 0) runs[runCount++] = {v, 0};
  }
  for (int r = 0; r < runCount; ++r) ++lenCounts[runs[r].Symbol];
  uint32_t lenDyn[kLengthCodes];
  std::copy(lenCounts, lenCounts + kLengthCodes, lenDyn);
  atLeastTwo(lenDyn, kLengthCodes);
  Byte lenLen[kLengthCodes];
  BuildLengths(lenDyn, kLengthCodes, 7, lenLen);
  int lenUsed = kLengthCodes;
  while (lenUsed > 4 && lenLen[kLengthOrder[lenUsed - 1]] == 0) --lenUsed;
  uint64_t dynBits = 3 + 5 + 5 + 4 + 3 * uint64_t(lenUsed);
  for (int r = 0; r < runCount; ++r) {
    const Byte s = runs[r].Symbol;
    dynBits += lenLen[s] + (s == 16 ? 2 : s == 17 ? 3 : s == 18 ? 7 : 0);
  }
  for (int s = 0; s < kLitLenCodes; ++s) dynBits += uint64_t(litCounts[s]) * litLen[s];
  for (int s = 0; s < kDistCodes; ++s) dynBits += uint64_t(distCounts[s]) * distLen[s];

  // Room for the block: at most 48 bits a symbol and its header.
  const size_t room = used_ + symbols_.size() * 6 + 512;
  if (buffer_.size() < room) buffer_.resize(std::max(room, buffer_.size() * 2));
  char* bytes = buffer_.data();
  // Up to 32 bits at a time, the first bit lowest; kept in locals while the block is written
  // (the bytes written could otherwise be the members, for all the compiler knows).
  uint64_t bits = bits_;
  int bitCount = bitCount_;
  size_t used = used_;
  auto put = [&](uint32_t value, int count) {
    bits |= uint64_t(value) << bitCount;
    bitCount += count;
    if (bitCount >= 32) {
      const uint32_t word = uint32_t(bits);
      bytes[used] = char(word);
      bytes[used + 1] = char(word >> 8);
      bytes[used + 2] = char(word >> 16);
      bytes[used + 3] = char(word >> 24);
      used += 4;
      bits >>= 32;
      bitCount -= 32;
    }
  };

  uint16_t litCode[kLitLenCodes], distCode[kDistCodes];
  const Byte* lit;
  const Byte* dist;
  const uint16_t* litCodes;
  const uint16_t* distCodes;
  put(last ? 1 : 0, 1);
  if (fixedBits <= dynBits) {
    put(1, 2);
    lit = fixed.LitLen;
    dist = fixed.DistLen;
    litCodes = fixed.Lit;
    distCodes = fixed.Dist;
  } else {
    put(2, 2);
    put(uint32_t(litUsed - 257), 5);
    put(uint32_t(distUsed - 1), 5);
    put(uint32_t(lenUsed - 4), 4);
    for (int i = 0; i < lenUsed; ++i) put(lenLen[kLengthOrder[i]], 3);
    uint16_t lenCode[kLengthCodes];
    BuildCodes(lenLen, kLengthCodes, lenCode);
    for (int r = 0; r < runCount; ++r) {
      const Byte s = runs[r].Symbol;
      put(lenCode[s], lenLen[s]);
      if (s >= 16) put(runs[r].Extra, s == 16 ? 2 : s == 17 ? 3 : 7);
    }
    BuildCodes(litLen, kLitLenCodes, litCode);
    BuildCodes(distLen, kDistCodes, distCode);
    lit = litLen;
    dist = distLen;
    litCodes = litCode;
    distCodes = distCode;
  }
  // A match: its length's code and extra bits in one, then its distance's.
  for (uint32_t s : symbols_) {
    if (s & kMatchFlag) {
      const uint32_t length = (s >> 16) & 0xFF;
      const int lc = kLengths.Code[length];
      const int lb = lit[257 + lc];
      put(litCodes[257 + lc] | (length - kLengths.Base[lc]) << lb, lb + kLengths.Extra[lc]);
      const int dc = int((s >> 24) & 0x1F);
      const int db = dist[dc];
      put(distCodes[dc] | ((s & 0xFFFF) - DistBase(dc)) << db, db + DistExtra(dc));
    } else {
      put(litCodes[s], lit[s]);
    }
  }
  put(litCodes[256], lit[256]);
  bits_ = bits;
  bitCount_ = bitCount;
  used_ = used;
  symbols_.clear();
  std::fill_n(litCounts_, kLitLenCodes, 0u);
  std::fill_n(distCounts_, kDistCodes, 0u);
}

}  // namespace kx
