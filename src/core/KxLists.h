#pragma once
// The two small list classes of the document code: TKxList, a list that owns its objects, and
// TkxIntList, a list of 32-bit integers (with TMyRGBs, the colour table of the RTF writer).
#include <algorithm>
#include <functional>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Types.h"

namespace kx {

// Raises EListError "List index out of bounds (%d)" like the framework's list.
[[noreturn]] void RaiseListIndexError(Integer index);

// A list of objects that it owns: Clear and FreeAndDelete free them, Detach hands one out.
template <class T>
class TKxList {
 public:
  TKxList() = default;
  TKxList(const TKxList&) = delete;
  TKxList& operator=(const TKxList&) = delete;
  virtual ~TKxList() { Clear(); }

  Integer GetCount() const { return Integer(items_.size()); }
  Integer Count() const { return GetCount(); }
  Integer GetCapacity() const { return Integer(items_.capacity()); }
  void SetCapacity(Integer n) { items_.reserve(size_t(std::max(n, 0))); }

  T* GetItem(Integer index) const {
    Check(index);
    return items_[size_t(index)];
  }
  T* operator[](Integer index) const { return GetItem(index); }
  // Replaces the slot without freeing what it held (the framework's Items[] := ).
  void SetItem(Integer index, T* item) {
    Check(index);
    items_[size_t(index)] = item;
  }

  Integer Add(T* item) {
    items_.push_back(item);
    return Integer(items_.size()) - 1;
  }
  void Insert(Integer index, T* item) {
    if (index < 0 || index > GetCount()) RaiseListIndexError(index);
    items_.insert(items_.begin() + index, item);
  }
  // Removes the slot; the object is not freed (the framework's Delete).
  void Delete(Integer index) {
    Check(index);
    items_.erase(items_.begin() + index);
  }
  Integer IndexOf(const T* item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : Integer(it - items_.begin());
  }
  void Exchange(Integer a, Integer b) {
    Check(a);
    Check(b);
    std::swap(items_[size_t(a)], items_[size_t(b)]);
  }
  void Move(Integer from, Integer to) {
    T* item = GetItem(from);
    Delete(from);
    Insert(to, item);
  }
  // Compare answers <0, 0, >0 like the framework's list sort.
  void Sort(const std::function<Integer(T*, T*)>& compare) {
    std::stable_sort(items_.begin(), items_.end(),
                     [&](T* a, T* b) { return compare(a, b) < 0; });
  }

  // Frees every object, from index 0 upwards, then empties the list.
  virtual void Clear() {
    for (size_t i = 0; i < items_.size(); ++i) {
      T* p = items_[i];
      items_[i] = nullptr;
      delete p;
    }
    items_.clear();
  }
  // Frees the object at Index and removes its slot.
  void FreeAndDelete(Integer index) {
    T* p = GetItem(index);
    items_.erase(items_.begin() + index);
    delete p;
  }
  // Removes the slot without freeing its object; the caller becomes its owner.
  T* Detach(Integer index) {
    T* p = GetItem(index);
    items_.erase(items_.begin() + index);
    return p;
  }

  typename std::vector<T*>::const_iterator begin() const { return items_.begin(); }
  typename std::vector<T*>::const_iterator end() const { return items_.end(); }

 private:
  void Check(Integer index) const {
    if (index < 0 || index >= GetCount()) RaiseListIndexError(index);
  }
  std::vector<T*> items_;
};

// A list of signed 32-bit integers.
class TkxIntList {
 public:
  TkxIntList() = default;
  virtual ~TkxIntList() = default;
  // Count copies of Value.
  static TkxIntList CreateFilled(Integer count, Integer value);
  // A copy of Other.
  static TkxIntList CreateCopy(const TkxIntList& other);

  Integer GetCount() const { return Integer(items_.size()); }
  Integer Count() const { return GetCount(); }
  Integer GetCapacity() const { return Integer(items_.capacity()); }
  void SetCapacity(Integer n) { items_.reserve(size_t(std::max(n, 0))); }

  Integer Add(Integer value);
  void Insert(Integer index, Integer value);
  void Delete(Integer index);
  Integer GetItem(Integer index) const;
  void SetItem(Integer index, Integer value);
  Integer operator[](Integer index) const { return GetItem(index); }
  Integer IndexOf(Integer value) const;
  void Clear() { items_.clear(); }

  // Clears, reserves Other's count and appends Other's values in order.
  void AssignFrom(const TkxIntList& other);
  // Clears, reserves Count and appends Count copies of Value.
  void Fill(Integer value, Integer count);
  // Index of the first value equal to Value; appended (and its new index answered) when absent.
  Integer AddUnique(Integer value);
  // Ascending, comparing by the difference of two values (exact for the small values held).
  void SortAscending();

  const std::vector<Integer>& Values() const { return items_; }

 protected:
  std::vector<Integer> items_;
};

// The colour table of the RTF writer: its entries are TColor values.
class TMyRGBs : public TkxIntList {
 public:
  // The entry a colour is written as: its own, or the one AddColor gave it; -1 when none.
  Integer IndexOf(Integer value) const;
  // The colour's entry, appended unless it has one: a colour whose red, green and blue an entry
  // after the automatic colour (entry 0) already writes is that entry (a system colour and the
  // plain colour it shows are one entry of the file). Nothing for clNone.
  Integer AddColor(Integer value);
  void Clear() {
    TkxIntList::Clear();
    same_.clear();
  }

 private:
  std::vector<std::pair<Integer, Integer>> same_;  // a colour given another's entry, that entry
};

}  // namespace kx
