/*
 * Keeps the stored entries in a vector that grows only as far as the highest index written, and
 * answers for any index outside it with the default entry. Changes work on a copy from GetEntry,
 * which PutEntry then writes back. SetSize and AutoSize tell the hub before the write and again
 * after it, while SetVisible tells it only after; the other changes here send nothing. The pixel
 * methods add up GetSize, so a hidden entry counts as 0 wide.
 */
#include "workbook/Header.h"

#include "platform/rtl/Arithmetic.h"
#include "workbook/Book.h"
#include "workbook/CellStorage.h"

namespace kx {

TKxHeader::TKxHeader(TDataSave* storage, Word defaultSize, Byte kind)
    : kind_(kind), storage_(storage) {
  default_.Flags = hfDefault;
  // AutoSize compares its numerator with this, so an index that still reads as the default entry
  // never matches a numerator of 0 or more.
  default_.Basis = -1;
  default_.Size = defaultSize;
}

TKxHeader::~TKxHeader() { TKxHeader::Clear(); }

TKxBook* TKxHeader::Sheet() const { return storage_ ? storage_->Sheet() : nullptr; }

TKxGCZ* TKxHeader::Hub() const {
  TKxBook* sheet = Sheet();
  return sheet && sheet->Book() ? &sheet->Book()->Hub() : nullptr;
}

void TKxHeader::EntryChanged(Integer index) {
  TKxGCZ* hub = Hub();
  // A locked hub misses only this notice; the size-changing and visibility calls do not ask for
  // the lock.
  if (hub && !hub->IsLocked()) hub->HeaderEntryChanged(Sheet(), kind_, index);
}

void TKxHeader::Clear() { entries_.clear(); }

void TKxHeader::Delete(Integer index) {
  if (index < 0 || index >= Count()) return;
  entries_.erase(entries_.begin() + index);
}

THeaderEntry TKxHeader::GetEntry(Integer index) const {
  if (index < 0 || index >= Count()) return default_;
  return entries_[size_t(index)];
}

Word TKxHeader::GetSize(Integer index) const {
  THeaderEntry e = GetEntry(index);
  return (e.Flags & hfHidden) ? 0 : e.Size;
}

bool TKxHeader::IsVisible(Integer index) const { return !(GetEntry(index).Flags & hfHidden); }

void TKxHeader::PutEntry(Integer index, const THeaderEntry& entry) {
  if (index < 0) return;
  if (index < Count()) {
    entries_[size_t(index)] = entry;
    return;
  }
  // The gap is filled with default entries, whose hfDefault lets SetDefaultSize still reach them:
  // writing index 5 with two stored adds copies at 2 to 4.
  entries_.resize(size_t(index) + 1, default_);
  entries_[size_t(index)] = entry;
}

void TKxHeader::SetSize(Integer index, Word size) {
  THeaderEntry e = GetEntry(index);
  if (e.Size == size || (e.Flags & hfFixed)) return;
  if (TKxGCZ* hub = Hub()) hub->HeaderSizeChanging(Sheet(), kind_, size, index);
  if (e.Size == size) return;
  // Without hfDefault the entry keeps its own size when the default changes later.
  e.Flags &= ~(hfDefault | hfAutoSized);
  e.Size = size;
  PutEntry(index, e);
  EntryChanged(index);
}

void TKxHeader::SetVisible(Integer index, bool visible) {
  THeaderEntry e = GetEntry(index);
  if (!(e.Flags & hfHidden) == visible) return;
  if (visible)
    e.Flags &= ~hfHidden;
  else
    e.Flags |= hfHidden;
  PutEntry(index, e);
  if (TKxGCZ* hub = Hub()) hub->HeaderVisibilityChanged(Sheet(), kind_, visible, index);
}

void TKxHeader::SetDefaultSize(Word size) {
  // A default of 0 would give NextVisible no entry to stop at beyond the stored ones.
  if (size == default_.Size || size == 0) return;
  for (THeaderEntry& e : entries_)
    if (e.Flags & hfDefault) e.Size = size;
  default_.Size = size;
}

void TKxHeader::Insert(Integer index, Word size, bool isDefault, bool visible, bool fixed) {
  if (index < 0) return;
  THeaderEntry e;
  e.Flags = (fixed ? hfFixed : 0) | (visible ? 0 : hfHidden) | (isDefault ? hfDefault : 0);
  e.Basis = 0;
  e.Size = size;
  if (index < Count()) {
    entries_.insert(entries_.begin() + index, e);
    return;
  }
  // Beyond the stored entries the index already reads as the default.
  if (isDefault) return;
  PutEntry(index, e);
}

void TKxHeader::AutoSize(Integer index, Integer denominator, Integer numerator) {
  if (denominator == 0) return;
  THeaderEntry e = GetEntry(index);
  if (numerator == e.Basis) return;
  Integer fresh = MulDiv(e.Size, numerator, denominator);
  if (fresh < 0) fresh = 0;
  if (fresh > 0xFFFF) fresh = 0xFFFF;
  Word size = Word(fresh);
  // A size set by hand only grows: 64 scaled by 150/100 becomes 96, but by 75/100 it stays 64. A
  // default entry may also shrink, though not to 0, and an auto-sized one follows either way.
  if (e.Size >= size && !(e.Flags & hfAutoSized) &&
      (!(e.Flags & hfDefault) || size == e.Size || size == 0))
    return;
  if (TKxGCZ* hub = Hub()) hub->HeaderSizeChanging(Sheet(), kind_, size, index);
  if (e.Size == size) return;
  if (size == 0) {
    e.Size = default_.Size;
    e.Flags = (e.Flags | hfDefault) & ~hfAutoSized;
  } else {
    e.Size = size;
    e.Flags = (e.Flags | hfAutoSized) & ~hfDefault;
  }
  e.Basis = numerator;
  PutEntry(index, e);
  EntryChanged(index);
}

Integer TKxHeader::Distance(Integer from, Integer to) const {
  Integer sum = 0;
  if (from < to) {
    for (Integer i = from; i < to; ++i) sum += GetSize(i);
    return sum;
  }
  for (Integer i = to; i < from; ++i) sum += GetSize(i);
  return -sum;
}

Integer TKxHeader::NextVisible(Integer index, bool forward) const {
  if (forward) {
    Integer i = index + 1;
    while (GetSize(i) == 0) ++i;
    return i;
  }
  // Searches down to index 0 and, if that has no size either, turns back up; with 0 and 1 hidden,
  // going back from 2 gives 2 again.
  Integer i = index - 1;
  if (i < 0) i = 0;
  while (i > 0 && GetSize(i) == 0) --i;
  while (GetSize(i) == 0) ++i;
  return i;
}

Integer TKxHeader::IndexReach(Integer start, Integer pixels, bool forward) const {
  Integer total = GetSize(start);
  Integer n = start;
  if (forward) {
    // Strictly less: with entries of 20 and 60 pixels from index 0, the third would just fill the
    // space, so the result is 1.
    while (total + GetSize(n + 1) < pixels) {
      total += GetSize(n + 1);
      ++n;
    }
  } else {
    while (n > 0 && total + GetSize(n - 1) < pixels) {
      total += GetSize(n - 1);
      --n;
    }
  }
  return n;
}

Integer TKxHeader::CountForPixels(Integer start, Integer pixels, bool forward) const {
  const Integer step = forward ? 1 : -1;
  Integer count = 0, total = 0;
  while (start + count >= 0 && total < pixels) {
    total += GetSize(start + count);
    count += step;
    // An entry that overshoots is taken back: entries of 20 give 2 for 50 pixels and 3 for 60, or
    // -2 and -3 backward if index 0 is not reached first.
    if (total > pixels) {
      count -= step;
      break;
    }
  }
  if (forward)
    while (!IsVisible(start + count)) ++count;
  return count;
}

void TKxHeader::Assign(const TKxHeader* source) {
  if (!source) return;
  default_ = source->default_;
  entries_ = source->entries_;
}

}  // namespace kx
