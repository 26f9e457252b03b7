#pragma once
// One hot-link rectangle: a draw line of a hot-link item (jump text, hot picture, hotspot) or a
// hot area that an item adds for its inside, in root-document coordinates after layout.
#include "platform/rtl/Types.h"

namespace kx {

class TkxCusRichValue;

class TKxHttpC {
 public:
  TkxCusRichValue* Owner = nullptr;
  Integer Left = 0;
  Integer Top = 0;
  Integer Width = 0;
  Integer Height = 0;
  Integer LinkId = 0;
  Integer LineIndex = 0;
  Word Cursor = 0;

  bool Contains(Integer x, Integer y) const {
    return x >= Left && x < Left + Width && y >= Top && y < Top + Height;
  }
};

}  // namespace kx
