#pragma once
// Row and column headers of a sheet: the size in pixels and the visibility of every column or
// row. Only entries that differ from the default are stored; every other index reads as the
// default entry.
#include <vector>

#include "platform/rtl/Types.h"

namespace kx {

class TDataSave;
class TKxBook;
class TKxGCZ;

constexpr Cardinal hfHidden = 1;
constexpr Cardinal hfFixed = 2;
constexpr Cardinal hfDefault = 4;
constexpr Cardinal hfAutoSized = 8;

struct THeaderEntry {
  Cardinal Flags = 0;
  Integer Basis = 0;
  Word Size = 0;
};

class TKxHeader {
 public:
  // Kind 0 columns, 1 rows. Storage may be nil (a header on its own fires no notification).
  TKxHeader(TDataSave* storage, Word defaultSize, Byte kind);
  virtual ~TKxHeader();
  TKxHeader(const TKxHeader&) = delete;
  TKxHeader& operator=(const TKxHeader&) = delete;

  virtual void Clear();
  virtual void Delete(Integer index);
  virtual Integer IndexReach(Integer start, Integer pixels, bool forward) const;
  virtual Integer CountForPixels(Integer start, Integer pixels, bool forward) const;
  virtual Integer Distance(Integer from, Integer to) const;
  virtual Integer NextVisible(Integer index, bool forward) const;
  virtual void Insert(Integer index, Word size, bool isDefault, bool visible, bool fixed);
  virtual void AutoSize(Integer index, Integer denominator, Integer numerator);
  virtual void Assign(const TKxHeader* source);

  THeaderEntry GetEntry(Integer index) const;
  Word GetSize(Integer index) const;
  bool IsVisible(Integer index) const;
  Word DefaultSize() const { return default_.Size; }
  void PutEntry(Integer index, const THeaderEntry& entry);
  void SetSize(Integer index, Word size);
  void SetVisible(Integer index, bool visible);
  void SetDefaultSize(Word size);
  Integer Count() const { return Integer(entries_.size()); }
  Byte Kind() const { return kind_; }
  TKxBook* Sheet() const;

 private:
  TKxGCZ* Hub() const;
  void EntryChanged(Integer index);

  THeaderEntry default_;
  std::vector<THeaderEntry> entries_;
  Byte kind_;
  TDataSave* storage_;
};

}  // namespace kx
