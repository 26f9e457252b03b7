/*
 * Implements string lists in two layers. TStrings builds its text, name=value, delimited and
 * stream operations from a few virtual calls such as Get, Add, Insert and Delete, while
 * TStringList keeps text and object pairs in a vector and overrides those calls. Edits made of
 * several steps run between BeginUpdate and EndUpdate, whose nesting counter lets listeners see
 * one change instead of many. A sorted list finds its lines by binary search, so the vector's
 * order has to agree with CompareStrings.
 */
#include "platform/rtl/StringList.h"

#include <algorithm>
#include <numeric>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

// --- TStrings ----------------------------------------------------------------------------------

void TStrings::IndexError(Integer index) {
  throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

void TStrings::Put(Integer index, const std::string& s) {
  BeginUpdate();
  try {
    // Read before Delete, after which the index no longer refers to this line.
    TObject* object = GetObject(index);
    Delete(index);
    InsertObject(index, s, object);
  } catch (...) {
    // The counter has to come down on failure too; otherwise the list would count as updating from
    // then on and its notifications would stay off.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

TObject* TStrings::GetObject(Integer) const { return nullptr; }

// A list without object storage accepts the pointer and forgets it, so AddObject and Exchange work
// on such a list as well.
void TStrings::PutObject(Integer, TObject*) {}

Integer TStrings::Add(const std::string& s) {
  Integer index = GetCount();
  Insert(index, s);
  return index;
}

Integer TStrings::AddObject(const std::string& s, TObject* object) {
  Integer index = Add(s);
  PutObject(index, object);
  return index;
}

void TStrings::InsertObject(Integer index, const std::string& s, TObject* object) {
  Insert(index, s);
  PutObject(index, object);
}

void TStrings::Exchange(Integer index1, Integer index2) {
  BeginUpdate();
  try {
    // The first line's text and object are saved before they are overwritten, then written to the
    // second place.
    std::string s = Get(index1);
    TObject* o = GetObject(index1);
    Put(index1, Get(index2));
    PutObject(index1, GetObject(index2));
    Put(index2, s);
    PutObject(index2, o);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::AddStrings(const TStrings& strings) {
  BeginUpdate();
  try {
    // The count is read once, so adding a list to itself ends after the lines it had at the start.
    for (Integer i = 0, n = strings.GetCount(); i < n; ++i)
      AddObject(strings.Get(i), strings.GetObject(i));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::Assign(const TStrings& source) {
  // Clear would empty the source before it could be copied.
  if (&source == this) return;
  BeginUpdate();
  try {
    Clear();
    AddStrings(source);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

Integer TStrings::CompareStrings(std::string_view a, std::string_view b) const {
  return CompareText(a, b);
}

Integer TStrings::IndexOf(const std::string& s) const {
  for (Integer i = 0, n = GetCount(); i < n; ++i)
    if (CompareStrings(Get(i), s) == 0) return i;
  return -1;
}

Integer TStrings::IndexOfName(const std::string& name) const {
  for (Integer i = 0, n = GetCount(); i < n; ++i) {
    std::string s = Get(i);
    size_t p = s.find(nameValueSeparator_);
    // Only the text before the first separator is compared, so "a=b=c" has the name "a". A line
    // without a separator never matches, not even an empty name.
    if (p != std::string::npos && CompareStrings(std::string_view(s).substr(0, p), name) == 0)
      return i;
  }
  return -1;
}

Integer TStrings::IndexOfObject(const TObject* object) const {
  for (Integer i = 0, n = GetCount(); i < n; ++i)
    if (GetObject(i) == object) return i;
  return -1;
}

std::string TStrings::Names(Integer index) const {
  std::string s = Get(index);
  size_t p = s.find(nameValueSeparator_);
  return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStrings::ValueFromIndex(Integer index) const {
  // Lets GetValue pass on the -1 of IndexOfName: a missing name reads as an empty value, and
  // callers cannot tell the two apart.
  if (index < 0) return std::string();
  std::string s = Get(index);
  size_t p = s.find(nameValueSeparator_);
  return p == std::string::npos ? std::string() : s.substr(p + 1);
}

void TStrings::SetValueFromIndex(Integer index, const std::string& value) {
  if (value.empty()) {
    if (index >= 0) Delete(index);
    return;
  }
  if (index < 0) {
    // With no line to change, a line with an empty name is added: the value "x" gives "=x".
    Add(nameValueSeparator_ + value);
    return;
  }
  ReplaceLine(index, Names(index) + nameValueSeparator_ + value);
}

std::string TStrings::GetValue(const std::string& name) const {
  return ValueFromIndex(IndexOfName(name));
}

void TStrings::SetValue(const std::string& name, const std::string& value) {
  // Only the first line with this name is changed or deleted; later ones with the same name stay.
  Integer index = IndexOfName(name);
  if (value.empty()) {
    if (index >= 0) Delete(index);
    return;
  }
  // The line is rebuilt with the caller's spelling of the name: where case is ignored, setting
  // "size" to "2" turns "Size=1" into "size=2".
  std::string line = name + nameValueSeparator_ + value;
  if (index < 0) {
    Add(line);
  } else {
    ReplaceLine(index, line);
  }
}

void TStrings::ReplaceLine(Integer index, const std::string& line) {
  // Put keeps the line at its index, which a sorted TStringList refuses, hence the two routes.
  if (!GetSorted()) {
    Put(index, line);
    return;
  }
  // A sorted list takes no line at a given place: the new line goes where it sorts.
  BeginUpdate();
  try {
    TObject* object = GetObject(index);
    Delete(index);
    AddObject(line, object);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

std::string TStrings::GetText() const {
  std::string out;
  for (Integer i = 0, n = GetCount(); i < n; ++i) {
    out += Get(i);
    // The last line gets its break too, so a list of one empty line gives a bare CR LF and differs
    // from an empty list, which gives nothing.
    out += "\r\n";
  }
  return out;
}

void TStrings::SetText(std::string_view text) {
  BeginUpdate();
  try {
    Clear();
    size_t i = 0;
    while (i < text.size()) {
      size_t j = text.find_first_of("\r\n", i);
      if (j == std::string_view::npos) j = text.size();
      Add(std::string(text.substr(i, j - i)));
      // CR is tested before LF so that CR LF counts as one break, while LF CR counts as two.
      // "a\r\n\r\nb" gives "a", an empty line and "b".
      if (j < text.size() && text[j] == '\r') ++j;
      if (j < text.size() && text[j] == '\n') ++j;
      i = j;
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

std::string TStrings::Delimited(char delimiter, char quote) const {
  Integer n = GetCount();
  // Without this case the result would be empty, the same as for a list with no lines. Two empty
  // lines need no such help: they give a lone delimiter, which reads back as two.
  if (n == 1 && Get(0).empty()) return std::string(2, quote);
  std::string out;
  for (Integer i = 0; i < n; ++i) {
    std::string s = Get(i);
    // The cast matters where char is signed: bytes from 0x80 up would be negative and count as
    // blanks.
    bool needsQuotes = std::any_of(s.begin(), s.end(), [&](char c) {
      return static_cast<unsigned char>(c) <= ' ' || c == quote || c == delimiter;
    });
    if (needsQuotes) {
      // The line a "b" becomes "a ""b""", the form SetDelimited undoes.
      std::string q(1, quote);
      for (char c : s) {
        q += c;
        if (c == quote) q += c;
      }
      q += quote;
      s = std::move(q);
    }
    if (i > 0) out += delimiter;
    out += s;
  }
  return out;
}

void TStrings::SetDelimited(std::string_view text, char delimiter, char quote) {
  // NUL is left out because it is not skipped in runs like the blanks; it has its own branch at
  // the end of the loop.
  auto isBlank = [](char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; };
  BeginUpdate();
  try {
    Clear();
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && isBlank(text[i])) ++i;
    // Each round starts on a non-blank character, adds one item and moves past at least one
    // character. The text a, "b c", gives "a", "b c" and an empty last item.
    while (i < n) {
      std::string s;
      if (text[i] == quote) {
        // A quoted item: doubled quote characters stand for one; an unclosed quote takes the
        // rest of the text.
        ++i;
        while (i < n) {
          if (text[i] == quote) {
            // Looks one character ahead: a pair is a literal quote and the item goes on, a single
            // one closes it.
            if (i + 1 < n && text[i + 1] == quote) {
              s += quote;
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          s += text[i++];
        }
      } else {
        // The run may be empty, when the round starts on a delimiter; that is how "a,,b" gets its
        // empty middle item.
        size_t start = i;
        while (i < n && static_cast<unsigned char>(text[i]) > ' ' && text[i] != delimiter) ++i;
        s.assign(text.substr(start, i - start));
      }
      Add(s);
      while (i < n && isBlank(text[i])) ++i;
      // A delimiter is not required after an item: text that directly follows a closing quote
      // becomes the next item.
      if (i < n && text[i] == delimiter) {
        if (i + 1 == n) Add(std::string());  // a final delimiter ends with an empty item
        do {
          ++i;
        } while (i < n && isBlank(text[i]));
      } else if (i < n && text[i] == '\0') {
        ++i;  // a NUL byte separates like a blank
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

std::string TStrings::GetDelimitedText() const { return Delimited(delimiter_, quoteChar_); }

void TStrings::SetDelimitedText(std::string_view text) { SetDelimited(text, delimiter_, quoteChar_); }

std::string TStrings::GetCommaText() const { return Delimited(',', '"'); }

void TStrings::SetCommaText(std::string_view text) { SetDelimited(text, ',', '"'); }

void TStrings::LoadFromFile(const std::string& fileName) { SetText(ReadFileBytes(fileName)); }

void TStrings::SaveToFile(const std::string& fileName) const {
  WriteFileAtomic(fileName, GetText());
}

void TStrings::LoadFromStream(TStream& stream) {
  Int64 size = stream.GetSize() - stream.GetPosition();
  // A position past the end leaves nothing to read, and the list becomes empty.
  if (size < 0) size = 0;
  // ReadBuffer takes an Integer count, so a larger rest is refused before the conversion.
  if (size > Int64(0x7FFFFFFF)) throw EReadError("Stream read error");
  std::string bytes(size_t(size), '\0');
  // Everything is read before SetText clears the list, so a failed read leaves the old lines in
  // place.
  stream.ReadBuffer(bytes.data(), Integer(size));
  SetText(bytes);
}

void TStrings::SaveToStream(TStream& stream) const {
  std::string text = GetText();
  stream.WriteBuffer(text.data(), Integer(text.size()));
}

void TStrings::BeginUpdate() {
  // The counter is raised before the call, so SetUpdateState(true) already runs with a count of 1.
  if (updateCount_++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
  // A surplus call is ignored, so the counter never goes negative.
  if (updateCount_ > 0 && --updateCount_ == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

// --- TStringList -------------------------------------------------------------------------------

TStringList::~TStringList() {
  // The handlers are dropped first, so nothing that runs while the objects are freed can notify a
  // listener about a list being torn down.
  OnChange = nullptr;
  OnChanging = nullptr;
  if (ownsObjects_)
    for (auto& item : items_) delete item.object;
}

void TStringList::Changed() {
  // Silent during an update; SetUpdateState reports for the whole of it.
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::SetUpdateState(bool updating) {
  // The whole update counts as one change: OnChanging when it starts, OnChange when it ends.
  if (updating) {
    // Called directly, because the update count is already 1 here and Changing() would stay
    // silent.
    if (OnChanging) OnChanging(this);
  } else {
    if (OnChange) OnChange(this);
  }
}

void TStringList::CheckIndex(Integer index) const {
  if (index < 0 || index >= GetCount()) IndexError(index);
}

std::string TStringList::Get(Integer index) const {
  CheckIndex(index);
  return items_[size_t(index)].text;
}

void TStringList::Put(Integer index, const std::string& s) {
  // A new text could belong elsewhere in the order, so a sorted list does not take one at a fixed
  // index.
  if (sorted_) throw EStringListError("Operation not allowed on sorted list");
  CheckIndex(index);
  // Comes after the checks, so a refused call notifies nobody.
  Changing();
  items_[size_t(index)].text = s;
  Changed();
}

TObject* TStringList::GetObject(Integer index) const {
  CheckIndex(index);
  return items_[size_t(index)].object;
}

void TStringList::PutObject(Integer index, TObject* object) {
  CheckIndex(index);
  Changing();
  // The old pointer is replaced, not freed, even when the list owns its objects. Sorted lists
  // allow this because objects play no part in the order.
  items_[size_t(index)].object = object;
  Changed();
}

Integer TStringList::Add(const std::string& s) { return AddObject(s, nullptr); }

Integer TStringList::AddObject(const std::string& s, TObject* object) {
  Integer index = GetCount();
  // Find sets the index even when it returns false, so a new line gets its sorted place: adding
  // "b" to "a", "c" gives index 1. An accepted duplicate goes in front of its equals.
  if (sorted_ && Find(s, index)) {
    switch (duplicates_) {
      // The object passed in is not stored in this case; it stays with the caller.
      case dupIgnore: return index;
      case dupError: throw EStringListError("String list does not allow duplicates");
      case dupAccept: break;
    }
  }
  InsertItem(index, s, object);
  return index;
}

void TStringList::Insert(Integer index, const std::string& s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(Integer index, const std::string& s, TObject* object) {
  if (sorted_) throw EStringListError("Operation not allowed on sorted list");
  // An index equal to the count is allowed and appends.
  if (index < 0 || index > GetCount()) IndexError(index);
  InsertItem(index, s, object);
}

void TStringList::InsertItem(Integer index, const std::string& s, TObject* object) {
  // The index was worked out before this notification, so an OnChanging handler must not add or
  // remove lines. The index is not checked again here.
  Changing();
  items_.insert(items_.begin() + index, Item{s, object});
  Changed();
}

void TStringList::Delete(Integer index) {
  CheckIndex(index);
  Changing();
  // Taken before the erase and freed after it, so the line has already left the list when the
  // object's destructor runs.
  TObject* object = items_[size_t(index)].object;
  items_.erase(items_.begin() + index);
  if (ownsObjects_) delete object;
  Changed();
}

void TStringList::Clear() {
  // Clearing an empty list is no change and notifies nobody.
  if (items_.empty()) return;
  Changing();
  std::vector<Item> old;
  // The lines are moved out first, so the list is already empty while the objects are freed.
  old.swap(items_);
  if (ownsObjects_)
    for (auto& item : old) delete item.object;
  Changed();
}

void TStringList::Exchange(Integer index1, Integer index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  Changing();
  // Text and object move together in one step, where the base version makes four separate writes.
  std::swap(items_[size_t(index1)], items_[size_t(index2)]);
  Changed();
}

Integer TStringList::CompareStrings(std::string_view a, std::string_view b) const {
  return caseSensitive_ ? CompareStr(a, b) : CompareText(a, b);
}

bool TStringList::Find(const std::string& s, Integer& index) const {
  Integer lo = 0, hi = GetCount();
  while (lo < hi) {
    Integer mid = lo + (hi - lo) / 2;
    // Halves the range down to the first line not less than S. In "a", "b", "b", "d" a search for
    // "b" probes places 2, 1 and 0 and ends at 1; one for "c" ends at 3, its place for insertion,
    // and returns false.
    if (CompareStrings(items_[size_t(mid)].text, s) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  index = lo;
  return lo < GetCount() && CompareStrings(items_[size_t(lo)].text, s) == 0;
}

Integer TStringList::IndexOf(const std::string& s) const {
  if (!sorted_) return TStrings::IndexOf(s);
  // Find sets this on every path, so it needs no starting value.
  Integer index;
  return Find(s, index) ? index : -1;
}

void TStringList::CustomSort(const TStringListSortCompare& compare) {
  if (items_.size() < 2) return;
  // The comparison reads the list by index, so the order is worked out on the unchanged list
  // and applied afterwards. The merge sort is stable and stays inside the list even when
  // Compare is inconsistent.
  std::vector<Integer> order(items_.size());
  std::iota(order.begin(), order.end(), 0);
  std::vector<Integer> merged(order.size());
  // Merges runs of 1, 2, 4 and so on. Five lines take three passes: runs of two, then of four,
  // then the whole, with the odd fifth line carried along until the last.
  for (size_t width = 1; width < order.size(); width *= 2) {
    for (size_t lo = 0; lo < order.size(); lo += 2 * width) {
      // Both bounds stop at the end of the list, so a short or missing right-hand run is simply
      // copied through.
      size_t mid = std::min(lo + width, order.size()), hi = std::min(lo + 2 * width, order.size());
      size_t a = lo, b = mid, out = lo;
      // The right-hand line is taken only when it compares less; on a tie the left one goes first,
      // which keeps equal lines in their old order.
      while (a < mid && b < hi)
        merged[out++] = compare(this, order[b], order[a]) < 0 ? order[b++] : order[a++];
      while (a < mid) merged[out++] = order[a++];
      while (b < hi) merged[out++] = order[b++];
    }
    // The output of this pass is the input of the next; the other vector is overwritten in full.
    order.swap(merged);
  }
  // The comparisons are over by now, so one that throws leaves the list as it was, without a
  // notification.
  Changing();
  std::vector<Item> sorted;
  sorted.reserve(items_.size());
  // Order holds old indexes, each exactly once, so no line is moved from twice. For "c", "a", "b"
  // it is 1, 2, 0.
  for (Integer i : order) sorted.push_back(std::move(items_[size_t(i)]));
  items_.swap(sorted);
  Changed();
}

void TStringList::Sort() {
  // Uses the same comparison as Find, so the search agrees with the order produced here.
  CustomSort([](TStringList* list, Integer a, Integer b) {
    return list->CompareStrings(list->items_[size_t(a)].text, list->items_[size_t(b)].text);
  });
}

void TStringList::SetSorted(bool value) {
  if (value == sorted_) return;
  // Sorted before the flag is set, since Find relies on the order once it is. Equal lines already
  // present stay, whatever the duplicates setting; switching the flag off leaves the order as it
  // is.
  if (value) Sort();
  sorted_ = value;
}

void TStringList::SetCaseSensitive(bool value) {
  if (value == caseSensitive_) return;
  // Set before sorting, because CompareStrings reads it. A list left in the order of the old
  // comparison could make Find miss lines that are there.
  caseSensitive_ = value;
  if (sorted_) Sort();
}

}  // namespace kx
