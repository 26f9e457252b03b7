// The formatted document's in-place item, its background update and the report of the
// checkpoint that scrolling brings into view.
#include "document/layout/RichValue.h"
#include "document/model/DocItem.h"
#include "document/model/ValueStateScope.h"

namespace kx {

void TkxCusRichValue::SetActiveItem(TCusDocElement* item) {
  if (item == ActiveItem) return;
  // Runs while ActiveItem still holds the previous item; the change is announced only once the new
  // one is stored.
  Deselect(item, true);
  ActiveItem = item;
  DoSelectionChanged();
}

void TkxCusRichValue::UpdateBackground(TBackground* background) {
  if (!background) return;
  TValueStateScope done(*this, kxdsPreparingBackground);
  background->UpdateImageCache(GetPaletteMode(), GetPalette());
}

// Mode 2 picks the first checkpoint inside the window; mode 1 falls back on the last one above it.
// With a window from 100 to 300 and checkpoints at 40 and 350, mode 1 picks the one at 40 and mode
// 2 none.
void TkxCusRichValue::CheckVisibleCheckpoints() {
  const Byte mode = GetHostByteSetting();
  if (!HasItemNotifyHandler() || (mode != 1 && mode != 2)) return;
  const Integer top = GetVScrollPos();
  const Integer bottom = top + GetClientHeight();
  auto lineTop = [this](const TkxExamFlag* cp, Integer& y) {
    const Integer item = cp->Item ? IndexOfItemNear(cp->Item, cp->ItemNo) : -1;
    if (item < 0) return false;
    const Integer line = ItemFirstLine(item);
    if (line < 0 || line >= Lines.Count() || !Lines[line]) return false;
    y = Lines[line]->Top;
    return true;
  };
  const bool endInView = DocHeight >= top && DocHeight < bottom;
  TkxExamFlag* found = nullptr;
  TkxExamFlag* lastAbove = nullptr;
  bool stopped = false;
  for (TkxExamFlag* cp = FirstCheckpoint; cp && !found; cp = cp->Next) {
    if (!cp->RaiseEvent) continue;
    Integer y = 0;
    if (!lineTop(cp, y)) {
      // A checkpoint without a formatted line ends the search, and stopped then also rules out the
      // fallbacks below.
      stopped = true;
      break;
    }
    if (mode == 2) {
      if (y >= top && y < bottom) found = cp;
    } else if (y >= top) {
      found = y < bottom ? cp : lastAbove;
      if (!found) break;
    } else {
      lastAbove = cp;
    }
  }
  if (!found && !stopped) {
    // With the end of the document in view, this checkpoint goes before the last one above.
    if (endInView && NotAddedCheckpoint && NotAddedCheckpoint->RaiseEvent) found = NotAddedCheckpoint;
    else if (mode == 1) found = lastAbove;
  }
  // Only a change is reported, including a change to none, when found is null.
  if (found == VisibleCheckpoint) return;
  VisibleCheckpoint = found;
  DoItemNotify(found);
}

}  // namespace kx
