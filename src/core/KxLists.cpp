/*
 * Implements the integer list and the colour table built on it. Every access by index is checked
 * and raises EListError when out of range, while searches answer -1. The colour table adds a
 * second lookup, same_, which maps colours without an entry of their own to the entry that shows
 * the same red, green and blue.
 */
#include "core/KxLists.h"

#include "platform/graphics/Graphics.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

void RaiseListIndexError(Integer index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

TkxIntList TkxIntList::CreateFilled(Integer count, Integer value) {
  TkxIntList list;
  list.Fill(value, count);
  return list;
}

TkxIntList TkxIntList::CreateCopy(const TkxIntList& other) {
  TkxIntList list;
  list.AssignFrom(other);
  return list;
}

Integer TkxIntList::Add(Integer value) {
  items_.push_back(value);
  return Integer(items_.size()) - 1;
}

void TkxIntList::Insert(Integer index, Integer value) {
  // An index equal to the count is allowed and appends.
  if (index < 0 || index > GetCount()) RaiseListIndexError(index);
  items_.insert(items_.begin() + index, value);
}

void TkxIntList::Delete(Integer index) {
  if (index < 0 || index >= GetCount()) RaiseListIndexError(index);
  items_.erase(items_.begin() + index);
}

Integer TkxIntList::GetItem(Integer index) const {
  if (index < 0 || index >= GetCount()) RaiseListIndexError(index);
  return items_[size_t(index)];
}

void TkxIntList::SetItem(Integer index, Integer value) {
  if (index < 0 || index >= GetCount()) RaiseListIndexError(index);
  items_[size_t(index)] = value;
}

Integer TkxIntList::IndexOf(Integer value) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i] == value) return Integer(i);
  return -1;
}

void TkxIntList::AssignFrom(const TkxIntList& other) {
  // Clearing first would empty the source when a list is assigned to itself.
  if (&other == this) return;
  items_.clear();
  items_.reserve(other.items_.size());
  items_.insert(items_.end(), other.items_.begin(), other.items_.end());
}

void TkxIntList::Fill(Integer value, Integer count) {
  items_.clear();
  if (count <= 0) return;
  items_.assign(size_t(count), value);
}

// IndexOf is not virtual, so on a TMyRGBs this searches the listed values only, not same_.
Integer TkxIntList::AddUnique(Integer value) {
  Integer i = IndexOf(value);
  return i >= 0 ? i : Add(value);
}

void TkxIntList::SortAscending() {
  // The comparison is the 32-bit difference of the two values, as callers expect.
  std::stable_sort(items_.begin(), items_.end(), [](Integer a, Integer b) {
    // Unsigned subtraction wraps instead of overflowing: 3 and 5 give -2, so 3 goes first. The
    // order holds while values differ by less than 2^31.
    return Integer(Cardinal(a) - Cardinal(b)) < 0;
  });
}

Integer TMyRGBs::IndexOf(Integer value) const {
  const Integer own = TkxIntList::IndexOf(value);
  if (own >= 0) return own;
  for (const auto& [colour, entry] : same_)
    if (colour == value) return entry;
  return -1;
}

Integer TMyRGBs::AddColor(Integer value) {
  if (value == clNone) return -1;
  if (const Integer i = IndexOf(value); i >= 0) return i;
  const TColor rgb = ColorToRGB(TColor(value));
  for (Integer i = 1; i < Count(); ++i)
    if (GetItem(i) != clNone && ColorToRGB(TColor(GetItem(i))) == rgb) {
      // Remembered so that IndexOf finds this colour from now on. The pair holds an index, so
      // entries must keep their places once a colour shares one.
      same_.emplace_back(value, i);
      return i;
    }
  return Add(value);
}

}  // namespace kx
