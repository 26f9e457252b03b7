#pragma once
// A read-only stream of pieces, each repeated a number of times, made as it is read: a file of
// hundreds of megabytes (an RTF picture past the reader's bound) costs the test no memory of its
// own, so what the reader holds is what it keeps.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/Streams.h"

namespace kx::test {

class TGeneratedStream : public TStream {
 public:
  // Piece Text, Times times over.
  TGeneratedStream& Add(std::string text, Int64 times = 1) {
    if (!text.empty() && times > 0) {
      pieces_.push_back({std::move(text), times});
      size_ += Int64(pieces_.back().Text.size()) * times;
    }
    return *this;
  }
  Integer Read(void* buffer, Integer count) override {
    char* out = static_cast<char*>(buffer);
    Integer done = 0;
    while (done < count && piece_ < pieces_.size()) {
      const TPiece& p = pieces_[piece_];
      const Int64 length = Int64(p.Text.size()) * p.Times;
      if (offset_ >= length) {
        ++piece_;
        offset_ = 0;
        continue;
      }
      const size_t at = size_t(offset_ % Int64(p.Text.size()));
      const Integer n = Integer(std::min<Int64>({Int64(count - done), Int64(p.Text.size() - at), length - offset_}));
      std::memcpy(out + done, p.Text.data() + at, size_t(n));
      done += n;
      offset_ += n;
      position_ += n;
    }
    return done;
  }
  Integer Write(const void*, Integer) override { return 0; }
  Int64 Seek(Int64 offset, TSeekOrigin origin) override {
    Int64 target = origin == soBeginning ? offset : origin == soCurrent ? position_ + offset : size_ + offset;
    target = std::clamp<Int64>(target, 0, size_);
    position_ = target;
    piece_ = 0;
    offset_ = target;
    while (piece_ < pieces_.size() && offset_ >= Int64(pieces_[piece_].Text.size()) * pieces_[piece_].Times) {
      offset_ -= Int64(pieces_[piece_].Text.size()) * pieces_[piece_].Times;
      ++piece_;
    }
    return position_;
  }
  Int64 GetSize() override { return size_; }

 private:
  struct TPiece {
    std::string Text;
    Int64 Times;
  };
  std::vector<TPiece> pieces_;
  Int64 size_ = 0, position_ = 0, offset_ = 0;
  size_t piece_ = 0;
};

}  // namespace kx::test
