// The drag of the selection: the top document's editor data gives the data and the allowed
// effects, the desktop runs the drag, a move lets the source delete the selection, and a press
// released where it was made puts the caret at the mouse.
#include <cstdlib>

#include "document/layout/RichValue.h"
#include "platform/controls/Services.h"

namespace kx {

namespace {
TkxCusRichValue* TopOf(TkxCusRichValue* doc) {
  auto* top = dynamic_cast<TkxCusRichValue*>(doc->GetTopValue());
  return top && top != doc ? top : nullptr;
}
// How far the mouse may move between press and release and still count as a click.
constexpr Integer kDragThreshold = 4;
}  // namespace

bool TkxCusRichValue::IsDragSource() {
  TkxCusRichValue* top = TopOf(this);
  return top && top->IsDragSource();
}

const TDataObject* TkxCusRichValue::GetDragSource(Integer& effects) {
  effects = DROPEFFECT_NONE;
  TkxCusRichValue* top = TopOf(this);
  return top ? top->GetDragSource(effects) : nullptr;
}

void TkxCusRichValue::ReleaseDragSource(bool moved) {
  if (TkxCusRichValue* top = TopOf(this)) top->ReleaseDragSource(moved);
}

void TkxCusRichValue::BeginOleDrag() {
  State &= ~Cardinal(kxdsDragPending);
  State |= kxdsDragMayDelete | kxdsNothingDropped;
  struct ClearFlags {
    TkxCusRichValue* doc;
    ~ClearFlags() { doc->State &= ~Cardinal(kxdsDragMayDelete | kxdsNothingDropped); }
  } clear{this};
  Integer effects = DROPEFFECT_NONE;
  const TDataObject* data = GetDragSource(effects);
  if (!data) return;
  const TPoint start = GetMouseClientPos();
  const Integer effect = DoDragDrop(*data, effects);
  const TPoint end = GetMouseClientPos();
  // The desktop's drag runs the button's whole press: a mouse that travelled was a drag that
  // ended nowhere, not a click.
  if (std::abs(end.X - start.X) > kDragThreshold || std::abs(end.Y - start.Y) > kDragThreshold)
    State &= ~Cardinal(kxdsNothingDropped);
  ReleaseDragSource(effect == DROPEFFECT_MOVE && (State & kxdsDragMayDelete));
  if (effect != DROPEFFECT_NONE || !(State & kxdsNothingDropped)) return;
  // Released where it was pressed: the caret goes to the mouse.
  bool itemAnswer = false;
  Integer offset = -1, item = -1;
  TkxCusRichValue* doc = this;
  GetItemAtPoint(end.X + GetHScrollPos(), end.Y + GetVScrollPos(), itemAnswer, false, offset,
                 item, doc);
  if (item < 0 || !doc) return;
  doc->SetSelectionBounds(item, offset, item, offset);
  doc->RefreshHost();
  RefreshHost();
}

}  // namespace kx
