#pragma once
// Whether a document's text items hold only letters a document holds (IsDocumentTextChar: no
// control but tab and the line ends, no non-character, no NUL, no half of a surrogate pair
// alone): what a reader of outside text may put in.
#include "core/TextRoutines.h"
#include "document/model/CustomValue.h"

namespace kx::test {

// The first code point of Doc's text items that no document holds; -1 when there is none.
inline int64_t ForeignLetterIn(TkxCustomValue& doc) {
  for (Integer i = 0; i < doc.ItemCount(); ++i) {
    if (doc.GetItemStyle(i) < 0) continue;
    const WideString text = doc.GetItemTextW(i);
    for (size_t k = 0; k < text.size(); ++k) {
      Cardinal code = text[k];
      if (code >= 0xD800 && code < 0xDC00 && k + 1 < text.size() && text[k + 1] >= 0xDC00 && text[k + 1] < 0xE000)
        code = 0x10000 + ((code - 0xD800) << 10) + (text[++k] - 0xDC00);
      if (code == 0 || !IsDocumentTextChar(code) || (code >= 0xD800 && code < 0xE000)) return code;
    }
  }
  return -1;
}

}  // namespace kx::test
