#pragma once
// The paragraphs of a document as a list, for comparing whole documents in tests: each
// paragraph's alignment ("L:", "R:", "C:") followed by its items' text (UTF-8).
#include <string>
#include <vector>

#include "document/model/CustomValue.h"
#include "document/styles/StyleSheet.h"
#include "platform/rtl/CodePage.h"

namespace kx::test {

inline std::vector<std::string> AlignedParagraphs(TkxCustomValue& doc, TFormat& sheet) {
  std::vector<std::string> paragraphs;
  for (Integer i = 0; i < doc.ItemCount(); ++i) {
    TCusDocElement* item = doc.GetItem(i);
    if (paragraphs.empty() || item->StartsParagraph()) {
      const TPHAlignment a = sheet.kxSegFormats.GetItem(item->ParaNo)->Alignment;
      paragraphs.push_back(a == phaRight ? "R:" : a == phaCenter ? "C:" : "L:");
    }
    if (doc.IsTextItem(i)) paragraphs.back() += WideToUtf8(doc.GetItemTextW(i));
  }
  return paragraphs;
}

}  // namespace kx::test
