#pragma once
// The tag of an item, a checkpoint or a cell: an integer, or, when the document's tags are
// strings (general option $80), an owned NUL-free text that may be absent. Copying a tag copies
// its text, so every holder owns its own.
#include <memory>
#include <string>

#include "platform/rtl/Types.h"

namespace kx {

class TkxTag {
 public:
  TkxTag() = default;
  TkxTag(Integer value) : int_(value) {}  // NOLINT: an integer tag reads as the integer
  static TkxTag FromString(const AnsiString& text) {
    TkxTag t;
    t.str_ = std::make_unique<AnsiString>(text);
    return t;
  }
  TkxTag(const TkxTag& o) : int_(o.int_), str_(o.str_ ? std::make_unique<AnsiString>(*o.str_) : nullptr) {}
  TkxTag& operator=(const TkxTag& o) {
    if (this != &o) {
      int_ = o.int_;
      str_ = o.str_ ? std::make_unique<AnsiString>(*o.str_) : nullptr;
    }
    return *this;
  }
  TkxTag(TkxTag&&) = default;
  TkxTag& operator=(TkxTag&&) = default;

  Integer AsInteger() const { return int_; }
  bool HasString() const { return bool(str_); }
  // The text of a string tag; empty when there is none.
  const AnsiString& AsString() const {
    static const AnsiString empty;
    return str_ ? *str_ : empty;
  }
  // The address of the held text, for telling copies apart; nullptr without a text.
  const AnsiString* StringPtr() const { return str_.get(); }

 private:
  Integer int_ = 0;
  std::unique_ptr<AnsiString> str_;
};

// A copy of the tag: the text is duplicated when Copy (string tags), else only the integer.
inline TkxTag StrDupIf(const TkxTag& tag, bool copy) {
  return copy ? tag : TkxTag(tag.AsInteger());
}

// Integer tags compare as values; string tags are equal when both lack a text or the texts match.
inline bool TagsEqual(const TkxTag& a, const TkxTag& b, bool stringTags) {
  if (!stringTags) return a.AsInteger() == b.AsInteger();
  if (!a.HasString() || !b.HasString()) return a.HasString() == b.HasString();
  return a.AsString() == b.AsString();
}

}  // namespace kx
