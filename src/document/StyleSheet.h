#pragma once
// The style sheet of a document: text styles, paragraph styles and list styles addressed by
// index, with the settings that item and document code read. Text and paragraph style indices out
// of range answer the collection's fallback style; list style indices have no fallback.
//
// This holds the members the document model reads; the style classes grow their full property
// sets, streaming, comparison and drawing on top of these names.
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Types.h"

namespace kx {

class TCusData {
 public:
  virtual ~TCusData() = default;
  Integer BaseStyleNo = -1;
  std::string StyleName;
  bool Standard = true;
  Integer StyleTemplateId = -1;
};

enum TKxBiDiMode : Byte { kxbdNoEffect = 0, kxbdLToR = 1, kxbdRToL = 2 };

class TFontEx : public TCusData {
 public:
  TKxBiDiMode BiDiMode = kxbdNoEffect;
  bool Jump = false;
  Word JumpCursor = 101;
  AnsiString FontName = "\xcb\xce\xcc\xe5";  // "宋体" in GBK
  Integer FontHeight = -13;
  Integer Size = 10;
  Byte Charset = 1;  // DEFAULT_CHARSET
  bool Unicode = true;
  Integer NextStyleNo = -1;
  Integer Color = 0;                 // TColor
  Integer BackColor = 0x1FFFFFFF;    // clNone
  Integer HoverColor = 0x1FFFFFFF;   // clNone: the sheet's HoverColor
  Integer HoverBackColor = 0x1FFFFFFF;
  Byte DocuFormat = 0;               // bold, italic, underline, strike-out (bits 0 to 3)
  Integer VShift = 0;                // percent of the font height; above 0 raises the run
};

class TParagra : public TCusData {
 public:
  TKxBiDiMode BiDiMode = kxbdNoEffect;
  Integer DefStyleNo = -1;
  Integer LineSpacing = 120;
};

class TCusDataList : public TCusData {};

// A collection of styles; GetItem answers the fallback style for an index out of range when the
// collection has one.
template <class T, bool HasFallback>
class TStyleCollection {
 public:
  Integer GetCount() const { return Integer(items_.size()); }
  T* Add() {
    items_.push_back(std::make_unique<T>());
    return items_.back().get();
  }
  T* GetItem(Integer index) const {
    if (index >= 0 && index < GetCount()) return items_[size_t(index)].get();
    if (!HasFallback) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    if (!fallback_) fallback_ = std::make_unique<T>();
    return fallback_.get();
  }
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<T>> items_;
  mutable std::unique_ptr<T> fallback_;
};

using TFontExs = TStyleCollection<TFontEx, true>;
using TParagras = TStyleCollection<TParagra, true>;
using TCusDataLists = TStyleCollection<TCusDataList, false>;

class TFormat {
 public:
  virtual ~TFormat() = default;
  TFontExs kxTextFormats;
  TParagras kxSegFormats;
  TCusDataLists kxListFormats;
  Word JumpCursor = 101;
  Integer HoverColor = 0x1FFFFFFF;
  Integer SpacesInTab = 0;
  Integer DefTabWidth = 48;
  Integer DefUnicodeStyle = -1;
  Integer DoOriginIndex = 0;  // code page for DEFAULT_CHARSET styles; 0 the system's ANSI page
  bool UseSound = true;

  // Whether a text style changes when hovered: its effective hover text colour is not clNone, or
  // its hover background differs from its background.
  virtual bool IsStyleHoverSensitive(Integer styleNo) {
    const TFontEx* s = kxTextFormats.GetItem(styleNo);
    Integer hover = s->HoverColor == 0x1FFFFFFF ? HoverColor : s->HoverColor;
    return hover != 0x1FFFFFFF || s->HoverBackColor != s->BackColor;
  }
};

}  // namespace kx
