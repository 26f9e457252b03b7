#include "document/layout/DrawLine.h"

#include "core/KxErrors.h"
#include "core/KxLists.h"
#include "core/TextRoutines.h"
#include "document/model/CustomValue.h"

namespace kx {

void TCanvasLines::Check(Integer index) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
}

TCanvasLine* TCanvasLines::GetLine(Integer index) const {
  Check(index);
  return lines_[size_t(index)];
}

void TCanvasLines::PutLine(Integer index, TCanvasLine* line) {
  Check(index);
  lines_[size_t(index)] = line;
}

void TCanvasLines::Clear() {
  for (TCanvasLine*& line : lines_) {
    delete line;
    line = nullptr;
  }
  lines_.clear();
  GapStart = -1;
  GapCount = 0;
}

void TCanvasLines::FreeRange(Integer first, Integer last) {
  if (last >= first) {
    Check(first);
    Check(last);
  } else if (first < 0 || first > Count()) {
    RaiseListIndexError(first);
  }
  for (Integer i = first; i <= last; ++i) {
    delete lines_[size_t(i)];
    lines_[size_t(i)] = nullptr;
  }
  GapStart = first;
  GapCount = last - first + 1;
  if (GapCount < 0) GapCount = 0;
}

void TCanvasLines::InsertLine(Integer index, TCanvasLine* line) {
  if (GapCount <= 0) {
    if (index < 0 || index > Count()) RaiseListIndexError(index);
    lines_.insert(lines_.begin() + index, line);
    return;
  }
  // The gap fills front to back; any other index would overwrite a live line.
  if (index != GapStart) RaiseInnerError();
  lines_[size_t(index)] = line;
  ++GapStart;
  --GapCount;
}

void TCanvasLines::DeleteLine(Integer index) {
  Check(index);
  if (GapCount <= 0) {
    delete lines_[size_t(index)];
    lines_.erase(lines_.begin() + index);
    return;
  }
  if (index != GapStart - 1) RaiseInnerError();
  delete lines_[size_t(index)];
  lines_[size_t(index)] = nullptr;
  --GapStart;
  ++GapCount;
}

void TCanvasLines::CloseGap() {
  if (GapCount <= 0) return;
  lines_.erase(lines_.begin() + GapStart, lines_.begin() + GapStart + GapCount);
  GapCount = 0;
}

void TCanvasLines::GetLineText(Integer index, const TkxItemList& items, AnsiString& text) const {
  const TCanvasLine* line = GetLine(index);
  text.clear();
  if (line->Length <= 0) return;
  const TkxItemEntry& e = items[line->ItemNo];
  text = RawTextCopy(e.Text, line->Offset, line->Length, e.Item->IsUnicode() ? kxRawUnicodeFlag : 0);
}

void TCanvasLines::GetLineTextPart(Integer index, const TkxItemList& items, AnsiString& text,
                                   Integer count, Integer from) const {
  const TCanvasLine* line = GetLine(index);
  text.clear();
  Integer n = std::min(count, line->Length - from + 1);
  if (n <= 0 || from < 1) return;
  const TkxItemEntry& e = items[line->ItemNo];
  text = RawTextCopy(e.Text, line->Offset + from - 1, n,
                     e.Item->IsUnicode() ? kxRawUnicodeFlag : 0);
}

}  // namespace kx
