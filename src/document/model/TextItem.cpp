/*
 * Behaviour of a text run as a document item: reading its optional hint, answering questions about
 * hot links, and taking part in the clean-up of styles. ExecuteJump relies on QueryFlagEx to
 * decide whether the run is a link at all. RemapStyles reads the same usage lists that
 * MarkUsedStyles filled, so marking has to come first.
 */
#include "document/model/TextItem.h"

#include "document/layout/RichValue.h"
#include "document/styles/StyleSheet.h"

namespace kx {

bool ReadQuotedToken(const AnsiString& line, size_t& cursor, AnsiString& token) {
  size_t i = cursor;
  while (i < line.size() && line[i] == ' ') ++i;
  if (i >= line.size() || line[i] != '"') return false;
  ++i;
  token.clear();
  while (i < line.size()) {
    if (line[i] == '"') {
      // A doubled quote is tested before a closing one: "a""b" yields a"b, while a lone quote ends
      // the token.
      if (i + 1 < line.size() && line[i + 1] == '"') {
        token += '"';
        i += 2;
        continue;
      }
      ++i;
      cursor = i;
      return true;
    }
    token += line[i++];
  }
  // An unterminated token takes the rest of the line.
  cursor = i;
  return true;
}

bool TDocStringEle::ReadHeaderParam(const AnsiString& line, size_t& cursor, TkxCustomValue*) {
  AnsiString hint;
  // The hint is optional, so without one Hint and the cursor stay as they were and the header
  // still counts as read.
  if (ReadQuotedToken(line, cursor, hint)) Hint = hint;
  return true;
}

bool TDocStringEle::QueryFlagEx(Integer trait, TFormat* styleSheet) const {
  switch (trait) {
    case 1:
    case 2:
    case 4:
    case 3: {
      if (!styleSheet) return false;
      Integer style = GetEffectiveStyleNo(styleSheet);
      bool jump = styleSheet->kxTextFormats.GetItem(style)->Jump;
      if (trait != 3) return jump;
      // Trait 3 needs a jump style that is also hover sensitive; 1, 2 and 4 need only the jump.
      return jump && styleSheet->IsStyleHoverSensitive(style);
    }
    default:
      return TCusDocElement::QueryFlagEx(trait, styleSheet);
  }
}

void TDocStringEle::ExecuteJump(TkxCustomValue* document) {
  auto* doc = dynamic_cast<TkxCusRichValue*>(document);
  if (doc && QueryFlagEx(1, doc->GetStyle())) doc->DoJump(doc->FirstJumpNo + JumpIndex);
}

void TDocStringEle::MarkUsedStyles(TStyleUsageLists& usage) {
  TCusDocElement::MarkUsedStyles(usage);
  // MaxInt is no index into the text styles, so it is neither marked here nor renumbered in
  // RemapStyles.
  if (StyleNo != MaxInt) MarkStyleUsed(usage.TextStyles, StyleNo);
}

void TDocStringEle::RemapStyles(const TStyleUsageLists& usage) {
  TCusDocElement::RemapStyles(usage);
  if (StyleNo != MaxInt) StyleNo = RemapStyleNo(usage.TextStyles, StyleNo);
}

}  // namespace kx
