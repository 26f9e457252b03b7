/*
 * Draw lines sit in consecutive blocks, and a slot index is resolved to its block by a search on
 * the block starts. Before a line is handed out or changed, the block's pending move is applied to
 * it. Insertions and removals change the lines in a block, then renumber the block starts after
 * it. A partial layout first frees a range, which becomes the gap, then refills the gap from its
 * front and finally closes what remains. Slots in the gap hold null, so loops over lines skip null
 * entries.
 */
#include "document/layout/DrawLine.h"

#include <algorithm>
#include <limits>

#include "core/KxErrors.h"
#include "core/KxLists.h"
#include "core/TextRoutines.h"
#include "document/model/CustomValue.h"

namespace kx {

void TCanvasLines::Check(Integer index) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
}

// The block found last is tried first; it may be out of date after an edit, so both its number and
// its range are tested. Otherwise the search takes the block before the first one starting past
// the index: with starts 0, 256 and 400, index 300 gives block 1. The index must be below the
// count.
size_t TCanvasLines::Find(Integer index) const {
  size_t k = last_.load(std::memory_order_relaxed);
  if (k >= blocks_.size() || index < blocks_[k].Start ||
      index >= blocks_[k].Start + Integer(blocks_[k].Lines.size())) {
    k = size_t(std::partition_point(blocks_.begin(), blocks_.end(),
                                    [index](const TBlock& b) { return b.Start <= index; }) -
               blocks_.begin()) -
        1;
    last_.store(k, std::memory_order_relaxed);
  }
  return k;
}

size_t TCanvasLines::Locate(Integer index) const {
  const size_t k = Find(index);
  Settle(k);
  return k;
}

void TCanvasLines::Settle(size_t block) const {
  TBlock& b = blocks_[block];
  if (!b.Moved) return;
  std::lock_guard<std::mutex> lock(settling_);
  // Tested again under the lock: another reader may have applied the move while this one waited,
  // and adding it twice would misplace the lines.
  if (!b.Moved) return;
  for (TCanvasLine* l : b.Lines) {
    if (!l) continue;
    l->Top += b.DTop;
    l->ItemNo += b.DItem;
  }
  b.DTop = b.DItem = 0;
  // Cleared last, so a reader that sees no pending move also sees the finished lines.
  b.Moved = false;
}

void TCanvasLines::Summarize(size_t block) const {
  Settle(block);
  TBlock& b = blocks_[block];
  // The lowest value lets a block with nothing but gap slots lose against any real bottom.
  b.MaxBottom = std::numeric_limits<Integer>::min();
  b.Marked = false;
  for (const TCanvasLine* l : b.Lines) {
    if (!l) continue;
    b.MaxBottom = std::max(b.MaxBottom, l->Top + l->Height);
    if (MarkTest && !b.Marked) b.Marked = MarkTest(*l);
  }
  b.Summed = true;
}

// Each start is derived from the block before it, so the blocks ahead of the given one must
// already be right.
void TCanvasLines::Restart(size_t block) {
  for (size_t k = block; k < blocks_.size(); ++k)
    blocks_[k].Start = k == 0 ? 0 : blocks_[k - 1].Start + Integer(blocks_[k - 1].Lines.size());
}

TCanvasLine* TCanvasLines::GetLine(Integer index) const {
  Check(index);
  const size_t k = Locate(index);
  TBlock& b = blocks_[k];
  // Tested before it is written, so that readers sharing a block do not keep storing to the same
  // flag.
  if (b.Summed) b.Summed = false;
  return b.Lines[size_t(index - b.Start)];
}

// Overwrites the slot without freeing what it held.
void TCanvasLines::PutLine(Integer index, TCanvasLine* line) {
  Check(index);
  const size_t k = Locate(index);
  blocks_[k].Summed = false;
  blocks_[k].Lines[size_t(index - blocks_[k].Start)] = line;
}

void TCanvasLines::InsertAt(Integer index, TCanvasLine* line) {
  size_t k;
  if (index == count_) {
    // Appending: a full last block starts a new one.
    if (blocks_.empty() || blocks_.back().Lines.size() >= kBlockLines) {
      blocks_.emplace_back();
      blocks_.back().Start = count_;
      // Room for a few lines at once: most documents (table cells) hold only a few.
      blocks_.back().Lines.reserve(kFirstLines);
    }
    k = blocks_.size() - 1;
    // The new line already carries its current position; a move left pending here would later be
    // added to it as well.
    Settle(k);
  } else {
    k = Locate(index);
  }
  TBlock& b = blocks_[k];
  b.Lines.insert(b.Lines.begin() + (index - b.Start), line);
  b.Summed = false;
  ++count_;
  // At 513 lines the block keeps 256 and the new one takes 257. The block was settled above, so
  // the second half starts with no pending move, and its start is set by the renumbering below.
  if (b.Lines.size() > 2 * kBlockLines) {
    TBlock second;
    second.Lines.assign(b.Lines.begin() + kBlockLines, b.Lines.end());
    b.Lines.resize(kBlockLines);
    blocks_.insert(blocks_.begin() + ptrdiff_t(k) + 1, std::move(second));
  }
  Restart(k + 1);
}

void TCanvasLines::Add(TCanvasLine* line) { InsertAt(count_, line); }

void TCanvasLines::Clear() {
  for (TBlock& b : blocks_)
    for (TCanvasLine*& line : b.Lines) {
      delete line;
      line = nullptr;
    }
  // The first block stays, emptied, with its room: a cell's lines are dropped and made again at
  // every layout of its table.
  if (!blocks_.empty()) {
    blocks_.resize(1);
    TBlock& first = blocks_.front();
    first.Lines.clear();
    first.DTop = first.DItem = 0;
    first.Moved = false;
    first.Summed = false;
    first.Marked = false;
    first.MaxBottom = 0;
    first.Start = 0;
  }
  count_ = 0;
  last_ = 0;
  GapStart = -1;
  GapCount = 0;
}

// The slots stay in place and the count does not change: freeing 10..14 leaves a gap of 5 at 10,
// while 10..9 frees nothing and leaves a count of 0. Both ends are checked before any line is
// freed.
void TCanvasLines::FreeRange(Integer first, Integer last) {
  if (last >= first) {
    Check(first);
    Check(last);
  } else if (first < 0 || first > Count()) {
    RaiseListIndexError(first);
  }
  for (Integer i = first; i <= last; ++i) {
    const size_t k = Locate(i);
    TCanvasLine*& slot = blocks_[k].Lines[size_t(i - blocks_[k].Start)];
    delete slot;
    slot = nullptr;
    blocks_[k].Summed = false;
  }
  GapStart = first;
  GapCount = last - first + 1;
  if (GapCount < 0) GapCount = 0;
}

void TCanvasLines::InsertLine(Integer index, TCanvasLine* line) {
  if (GapCount <= 0) {
    if (index < 0 || index > Count()) RaiseListIndexError(index);
    InsertAt(index, line);
    return;
  }
  // The gap fills front to back; any other index would overwrite a live line.
  if (index != GapStart) RaiseInnerError();
  PutLine(index, line);
  ++GapStart;
  --GapCount;
}

void TCanvasLines::DeleteLine(Integer index) {
  Check(index);
  const size_t k = Locate(index);
  TBlock& b = blocks_[k];
  const size_t at = size_t(index - b.Start);
  if (GapCount <= 0) {
    delete b.Lines[at];
    b.Lines.erase(b.Lines.begin() + ptrdiff_t(at));
    b.Summed = false;
    --count_;
    if (b.Lines.empty()) {
      blocks_.erase(blocks_.begin() + ptrdiff_t(k));
    }
    // Starts at k itself, because after an emptied block is erased another block may have taken
    // its place.
    Restart(k);
    return;
  }
  if (index != GapStart - 1) RaiseInnerError();
  delete b.Lines[at];
  b.Lines[at] = nullptr;
  b.Summed = false;
  --GapStart;
  ++GapCount;
}

void TCanvasLines::CloseGap() {
  if (GapCount <= 0) return;
  const Integer end = GapStart + GapCount;
  size_t k = Locate(GapStart);
  const size_t first = k;
  // Take the gap's slots out of each block it spans; blocks left empty go.
  while (k < blocks_.size() && blocks_[k].Start < end) {
    TBlock& b = blocks_[k];
    const Integer from = std::max(GapStart, blocks_[k].Start) - blocks_[k].Start;
    const Integer to = std::min(end, blocks_[k].Start + Integer(b.Lines.size())) - blocks_[k].Start;
    b.Lines.erase(b.Lines.begin() + from, b.Lines.begin() + to);
    b.Summed = false;
    if (b.Lines.empty()) {
      blocks_.erase(blocks_.begin() + ptrdiff_t(k));
    } else {
      ++k;
    }
  }
  // A block left small joins the next, so edits do not wear the list into tiny blocks.
  if (first < blocks_.size() && first + 1 < blocks_.size() &&
      blocks_[first].Lines.size() + blocks_[first + 1].Lines.size() <= kBlockLines) {
    // The two blocks may have different moves pending, and the joined block can record only one.
    Settle(first);
    Settle(first + 1);
    TBlock& b = blocks_[first];
    b.Lines.insert(b.Lines.end(), blocks_[first + 1].Lines.begin(),
                   blocks_[first + 1].Lines.end());
    b.Summed = false;
    blocks_.erase(blocks_.begin() + ptrdiff_t(first) + 1);
  }
  count_ -= GapCount;
  GapCount = 0;
  Restart(first);
}

void TCanvasLines::ShiftFrom(Integer index, Integer dTop, Integer dItem) {
  if ((dTop == 0 && dItem == 0) || index < 0 || index >= count_) return;
  const size_t k = Locate(index);
  TBlock& b = blocks_[k];
  for (size_t i = size_t(index - blocks_[k].Start); i < b.Lines.size(); ++i) {
    if (!b.Lines[i]) continue;
    b.Lines[i]->Top += dTop;
    b.Lines[i]->ItemNo += dItem;
  }
  b.Summed = false;
  for (size_t j = k + 1; j < blocks_.size(); ++j) {
    TBlock& later = blocks_[j];
    later.DTop += dTop;
    later.DItem += dItem;
    // Opposite moves cancel out: 20 down and then 20 up leaves nothing to apply.
    later.Moved = later.DTop != 0 || later.DItem != 0;
    // The summary follows the move, so it stays usable without touching the block's lines.
    if (later.Summed) later.MaxBottom += dTop;
  }
}

// The first block is read line by line, since its summary would also cover lines before the index;
// later blocks answer from their summaries, made here if dropped.
Integer TCanvasLines::MaxBottomFrom(Integer index, Integer floor) const {
  Integer bottom = floor;
  if (index < 0 || index >= count_) return bottom;
  const size_t k = Locate(index);
  for (size_t i = size_t(index - blocks_[k].Start); i < blocks_[k].Lines.size(); ++i)
    if (const TCanvasLine* l = blocks_[k].Lines[i]) bottom = std::max(bottom, l->Top + l->Height);
  for (size_t j = k + 1; j < blocks_.size(); ++j) {
    if (!blocks_[j].Summed) Summarize(j);
    bottom = std::max(bottom, blocks_[j].MaxBottom);
  }
  return bottom;
}

Integer TCanvasLines::NextMarked(Integer from, Integer end) const {
  end = std::min(end, count_);
  from = std::max<Integer>(from, 0);
  if (!MarkTest || from >= end) return end;
  // A block known to hold no marked line is passed over whole, its pending move left pending.
  for (size_t k = Find(from); k < blocks_.size() && blocks_[k].Start < end; ++k) {
    TBlock& b = blocks_[k];
    if (!b.Summed) Summarize(k);
    if (!b.Marked) continue;
    // The mark test may read a line's item number, so the move must be applied first.
    Settle(k);
    const Integer stop = std::min(end, blocks_[k].Start + Integer(b.Lines.size()));
    for (Integer i = std::max(from, blocks_[k].Start); i < stop; ++i)
      if (const TCanvasLine* l = b.Lines[size_t(i - blocks_[k].Start)]; l && MarkTest(*l)) return i;
  }
  return end;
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
  // With 10 characters in the line and From 8, at most 3 remain; a start past the end gives empty
  // text.
  Integer n = std::min(count, line->Length - from + 1);
  if (n <= 0 || from < 1) return;
  const TkxItemEntry& e = items[line->ItemNo];
  text = RawTextCopy(e.Text, line->Offset + from - 1, n,
                     e.Item->IsUnicode() ? kxRawUnicodeFlag : 0);
}

}  // namespace kx
