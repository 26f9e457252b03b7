// The drag of the selection: the top document's editor data gives the data and the allowed
// effects, the desktop runs the drag, a move lets the source delete the selection, and a press
// released where it was made puts the caret at the mouse.
#include <cstdlib>
#include <optional>

#include "document/layout/RichValue.h"
#include "platform/controls/Controls.h"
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

bool TkxCusRichValue::BeginOleDrag() {
  State &= ~Cardinal(kxdsDragPending);
  State |= kxdsDragMayDelete | kxdsNothingDropped;
  // The drag's loop delivers the drop and whatever else waits: a drop that ends the editing of
  // the cell this document is (the caret put into the body) frees the cell's editor, and this
  // document with it. Nothing of it is touched then.
  std::optional<TControlGuard> hostAlive;
  if (TWinControl* host = GetHostControl()) hostAlive.emplace(*host);
  auto gone = [&hostAlive] { return hostAlive && !hostAlive->Alive(); };
  struct ClearFlags {
    TkxCusRichValue* doc;
    const std::optional<TControlGuard>& hostAlive;
    ~ClearFlags() {
      if (!hostAlive || hostAlive->Alive())
        doc->State &= ~Cardinal(kxdsDragMayDelete | kxdsNothingDropped);
    }
  } clear{this, hostAlive};
  Integer effects = DROPEFFECT_NONE;
  const TDataObject* data = GetDragSource(effects);
  if (!data) return true;
  const TPoint start = GetMouseClientPos();
  const Integer effect = DoDragDrop(*data, effects);
  if (gone()) return false;
  const TPoint end = GetMouseClientPos();
  // The desktop's drag runs the button's whole press: a mouse that travelled was a drag that
  // ended nowhere, not a click.
  if (std::abs(end.X - start.X) > kDragThreshold || std::abs(end.Y - start.Y) > kDragThreshold)
    State &= ~Cardinal(kxdsNothingDropped);
  ReleaseDragSource(effect == DROPEFFECT_MOVE && (State & kxdsDragMayDelete));
  if (effect != DROPEFFECT_NONE || !(State & kxdsNothingDropped)) return true;
  // Released where it was pressed: the caret goes to the mouse.
  bool itemAnswer = false;
  Integer offset = -1, item = -1;
  TkxCusRichValue* doc = this;
  GetItemAtPoint(end.X + GetHScrollPos(), end.Y + GetVScrollPos(), itemAnswer, false, offset,
                 item, doc);
  if (item < 0 || !doc) return true;
  doc->SetSelectionBounds(item, offset, item, offset);
  doc->RefreshHost();
  RefreshHost();
  return true;
}

}  // namespace kx
