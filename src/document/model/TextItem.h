#pragma once
// The text item: a run of text in one text style inside a paragraph. The text itself is held by
// the document's item list beside the item; the item adds no fields.
#include "document/model/DocItem.h"

namespace kx {

class TDocStringEle : public TCusDocElement {
 public:
  TDocItemClass GetItemClass() const override { return DocStringEleClass; }
  // Reads an optional double-quoted hint (inner quotes doubled) from the rest of the header.
  bool ReadHeaderParam(const AnsiString& line, size_t& cursor, TkxCustomValue* document) override;
  bool QueryFlagEx(Integer trait, TFormat* styleSheet) const override;
  void MarkUsedStyles(TStyleUsageLists& usage) override;
  void RemapStyles(const TStyleUsageLists& usage) override;
  // A hot-link run of a formatted document raises the document's jump.
  void ExecuteJump(TkxCustomValue* document) override;
};

// Reads a double-quoted token at Cursor (after blanks), with doubled quotes standing for one;
// Cursor moves past it. False when no quoted token starts there.
bool ReadQuotedToken(const AnsiString& line, size_t& cursor, AnsiString& token);

}  // namespace kx
