// The editing control's state that the main window reads and sets: the modified and read-only
// flags, the caret placed by line and column, and the page geometry taken from the page record.
#include <cmath>

#include "core/GraphicRoutines.h"
#include "document/settings/PageSetup.h"
#include "editor/DocValue.h"
#include "editor/PageWeaver.h"
#include "platform/rtl/Arithmetic.h"

namespace kx {

// Read-only: hot links become clickable without Ctrl; editable again: they go. The innermost
// editor's caret follows (shown read-only only with editor option $40).
void TCusPageWeaver::SetReadOnly(bool value) {
  readOnly_ = value;
  TDocValue* v = GetDocValue();
  if (value) v->EnableHotLinks(true);
  else v->DisableHotLinks();
  if (GetStyle()) GetInnermostEditor()->GetDocValue()->UpdateCaret(false, true, false);
  Invalidate();
}

void TCusPageWeaver::ChangeReadOnly(bool value) {
  SetReadOnly(value);
  Reformat();
  Invalidate();
}

// Line counts the display lines that begin a new line, from 0; Column the characters from the
// start of that line on (an empty display line counts as one). A line or column beyond the
// document puts the caret at the start of the first display line.
void TCusPageWeaver::SetCaretLineColumn(Integer line, Integer column) {
  TRichEditValue* value = GetValue();
  const Integer count = value->Lines.Count();
  if (count == 0) return;
  Integer start = 0;
  Integer seen = -1;
  for (Integer i = 0; i < count; ++i) {
    if (!value->Lines[i]) continue;
    if (value->IsParaStartLine(i)) ++seen;
    if (seen == line) {
      start = i;
      break;
    }
  }
  Integer target = -1;
  Integer offset = 0;
  Integer sum = 0;
  for (Integer i = start; i < count; ++i) {
    const TCanvasLine* l = value->Lines[i];
    if (!l) continue;
    const Integer chars = l->Length == 0 ? 1 : l->Length;
    if (sum + chars >= column) {
      target = i;
      offset = column - sum;
      break;
    }
    sum += chars;
  }
  if (target < 0) {
    target = 0;
    offset = 0;
  }
  const TCanvasLine* l = value->Lines[target];
  if (!l) return;
  const Integer pos = l->Offset + offset;
  value->SetSelectionBounds(l->ItemNo, pos, l->ItemNo, pos);
  Invalidate();
}

void TCusPageWeaver::UpdatePageGeometry(bool showMargin) {
  showPageMargin_ = showMargin;
  const TPageSetupRec& rec = PageSetupRec();
  const double perMm = GetScreenPpiY() / 25.4;
  auto px = [perMm](Integer tenths) { return Integer(Round(perMm * (tenths / 10))); };
  const Integer left = px(rec.LeftMargin), top = px(rec.TopMargin);
  const Integer right = px(rec.RightMargin), bottom = px(rec.BottomMargin);
  const Integer paperAcross = rec.Orientation == 2 ? rec.PaperHeight : rec.PaperWidth;
  const Integer textMm = (paperAcross - rec.LeftMargin - rec.RightMargin) / 10;
  MinTextWidth = MaxTextWidth = Integer(Round(perMm * textMm));
  TPageGlobals& page = PageGlobals();
  page.PageHeight = PageTenthsToPixels(PaperLengthTenths(rec));
  page.TopMargin = top;
  page.BottomMargin = bottom;
  page.BodyHeight = page.PageHeight - top - bottom;
  if (showMargin) {
    LeftMargin = left;
    TopMargin = top;
    RightMargin = right;
    BottomMargin = bottom;
  } else {
    LeftMargin = TopMargin = RightMargin = BottomMargin = 0;
  }
  Reformat();
}

}  // namespace kx
