// The drop caret of a drag over the editor: a dotted two-pixel bar at the position where a drop
// would insert, drawn by XOR so that drawing it again erases it. The record lives with the root
// document; the position may lie in a nested document (a table cell), which then gives the
// caret's place in its own coordinates.
#include "core/TextMeasure.h"
#include "core/TextRoutines.h"
#include "document/layout/RichValue.h"
#include "document/styles/StyleSheet.h"
#include "document/view/RichRoot.h"

namespace kx {

TkxCusRichValue* RichRootOf(TkxCusRichValue* doc) {
  auto* root = dynamic_cast<TkxCusRichValue*>(doc->GetRootValue());
  return root ? root : doc;
}

namespace {

// The offset that takes the target's document coordinates to the root's client coordinates.
TPoint ClientOffset(TkxCusRichValue* target) {
  TkxCusRichValue* root = RichRootOf(target);
  Integer ox = 0, oy = 0;
  target->GetOriginInRoot(ox, oy);
  return TPoint{ox - root->GetHScrollPos(), oy - target->GetVAlignOffset() - root->GetVScrollPos()};
}

TRect CaretClientRect(const TKxDDropMousePos& info) {
  const TPoint o = ClientOffset(info.Target);
  return TRect{info.X + o.X, info.Top + o.Y, info.X + o.X + 2, info.Top + info.Height + o.Y + 1};
}

}  // namespace

TKxDDropMousePos* TkxCusRichValue::GetDropCaretInfo() {
  TkxCusRichValue* root = RichRootOf(this);
  return root != this ? root->GetDropCaretInfo() : nullptr;
}

void TkxCusRichValue::SetDropCaretPos(Integer itemNo, Integer offset) {
  TKxDDropMousePos* info = GetDropCaretInfo();
  if (!info) return;
  info->Target = this;
  info->Item = itemNo;
  info->Offset = offset;
  info->X = info->Top = info->Height = 0;
  Integer lineOffset = 0, line = -1;
  if (itemNo >= 0 && itemNo < ItemCount()) ItemToLinePos(itemNo, offset, lineOffset, line);
  if (line < 0 || line >= Lines.Count()) return;
  const TCanvasLine* l = Lines[line];
  info->Top = l->Top;
  info->Height = l->Height;
  info->X = l->Left;
  if (!IsTextItem(itemNo)) {
    if (offset >= 1) info->X = l->Left + l->Width;
    return;
  }
  TCanvas* canvas = GetCanvas();
  if (l->Length == 0 || lineOffset <= 1 || !canvas || !GetStyle()) return;
  const Integer style = GetItemStyle(itemNo);
  const Integer flags = GetItemOptions(itemNo) & kxRawUnicodeFlag;
  GetStyle()->ApplyStyle(*canvas, style, Byte(GetParaBiDiMode(GetItemParaNo(itemNo))), false);
  if (GetItemBiDiMode(itemNo) != kxbdNoEffect && flags != 0) {
    AnsiString run;
    Lines.GetLineText(line, *items_, run);
    std::vector<Integer> positions;
    if (GetTextCaretPositions(*canvas, TransformStyledText(run, style), positions,
                              l->Width - l->JustifyExtra, flags) &&
        Integer(positions.size()) > l->Length) {
      info->X = l->Left + l->JustifyExtra + positions[size_t(lineOffset - 1)];
      return;
    }
  }
  AnsiString before;
  Lines.GetLineTextPart(line, *items_, before, lineOffset - 1, 1);
  info->X = l->Left + l->JustifyExtra + RawTextWidth(TransformStyledText(before, style), *canvas, flags);
}

void TkxCusRichValue::DrawDropCaretPixels(TCanvas& canvas) {
  TKxDDropMousePos* info = GetDropCaretInfo();
  if (!info || !info->Drawn || !info->Target) return;
  const TPoint o = ClientOffset(info->Target);
  TPen* pen = canvas.Pen();
  pen->SetMode(pmNot);
  pen->SetWidth(1);
  pen->SetStyle(psDot);
  canvas.Brush()->SetStyle(bsClear);
  for (Integer y = info->Top; y <= info->Top + info->Height; ++y) {
    if (y & 1) continue;
    canvas.MoveTo(info->X + o.X, y + o.Y);
    canvas.LineTo(info->X + 2 + o.X, y + o.Y);
  }
  pen->SetStyle(psSolid);
  pen->SetMode(pmCopy);
}

void TkxCusRichValue::ToggleDropCaret() {
  TKxDDropMousePos* info = GetDropCaretInfo();
  if (!info || !info->Target) return;
  TkxCusRichValue* root = RichRootOf(this);
  TCanvas* canvas = root->GetCanvas();
  if (canvas && canvas->GetSurface()) {
    // A canvas that keeps its pixels: the XOR drawing erases or draws at once.
    info->Drawn = true;
    root->DrawDropCaretPixels(*canvas);
    info->Drawn = false;
  }
  info->Drawn = !info->Drawn;
  if (!canvas || !canvas->GetSurface()) root->InvalidateHostRect(CaretClientRect(*info));
}

bool TkxCusRichValue::HideDropCaret() {
  TKxDDropMousePos* info = GetDropCaretInfo();
  if (!info || !info->Drawn) return false;
  ToggleDropCaret();
  return true;
}

void TkxCusRichValue::MoveDropCaret(Integer x, Integer y) {
  TKxDDropMousePos* info = GetDropCaretInfo();
  if (!info) return;
  HideDropCaret();
  const Integer px = x + GetHScrollPos(), py = y + GetVScrollPos();
  bool itemAnswer = false;
  Integer offset = -1, item = -1;
  TkxCusRichValue* doc = this;
  GetItemAtPoint(px, py, itemAnswer, false, offset, item, doc);
  if (item >= 0 && doc) doc->SetDropCaretPos(item, offset);
  if (!info->Target) return;
  ToggleDropCaret();
  if (item >= 0 && doc && FindLineAtPoint(px, py) >= 0)
    doc->ScrollIntoView(info->X, info->Top, info->Height, 2);
}

}  // namespace kx
