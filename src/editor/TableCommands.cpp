// Editor services of the table commands that the cell controls use: replacing the text of an item
// of the innermost editor's document as one undo step.
#include "core/TextRoutines.h"
#include "editor/DocValue.h"
#include "editor/PageWeaver.h"

namespace kx {

bool TCusPageWeaver::CellSetItemRaw(Integer itemNo, const AnsiString& raw) {
  TCusPageWeaver* e = GetInnermostEditor();
  if (e != this) return e->CellSetItemRaw(itemNo, raw);
  TDocValue* v = GetDocValue();
  if (itemNo < 0 || itemNo >= v->ItemCount() || !v->IsTextItem(itemNo)) return false;
  if (v->GetItemText(itemNo) == raw) return true;
  if (!CanChange(true)) return false;
  TUndoStepScope step(*v, kxukItemProps);
  v->SetItemTextRecorded(itemNo, raw);
  v->ReformatRange(itemNo, itemNo, 0, true);
  v->NotifyChange(true);
  return true;
}

bool TCusPageWeaver::CellSetItemText(Integer itemNo, const WideString& text) {
  TCusPageWeaver* e = GetInnermostEditor();
  if (e != this) return e->CellSetItemText(itemNo, text);
  TDocValue* v = GetDocValue();
  if (itemNo < 0 || itemNo >= v->ItemCount()) return false;
  const AnsiString raw = WideToRawString(text);
  return CellSetItemRaw(itemNo, (v->GetItemOptions(itemNo) & kxioUnicode)
                                    ? raw
                                    : RawUnicodeToAnsi(936, raw));
}

}  // namespace kx
