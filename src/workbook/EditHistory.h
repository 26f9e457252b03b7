#pragma once
// The book's edit history: a tree of actions recorded where cells change, undone and redone as
// whole top-level steps.
//
// Every recorded thing is an action node. The undo list's children are the top-level steps, the
// most recent first, at most Limit of them; groups (TActionAC) nest below, and the insertion
// point descends into an open group and returns to its parent when the group ends. Undone steps
// move to the front of the redo list; a new change (any action that is not a group) empties it.
// Cell actions keep the cells of their rectangle as saved cells (text, kind, number and the whole
// style with its font), and swapping exchanges the saved cells with the sheet's, so one operation
// serves undo and redo. Actions point at their sheet: when sheets are released the history is
// cleared, so that no step ever replays on a sheet that is gone.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "workbook/Book.h"

namespace kx {

class TOrigin;

class TActionA {
 public:
  virtual ~TActionA();
  TActionA(const TActionA&) = delete;
  TActionA& operator=(const TActionA&) = delete;

  virtual void ClearChildren();
  virtual std::string Caption() const { return ClassName(); }
  virtual const char* ClassName() const { return "TActionA"; }
  virtual bool IsGroup() const { return false; }
  // Undo walks the children newest first, redo oldest first.
  virtual void Undo();
  virtual void Redo();
  // The node leaves where it was and becomes the last (append) or first (prepend) child.
  virtual void AppendChild(std::unique_ptr<TActionA> child);
  virtual void PrependChild(std::unique_ptr<TActionA> child);

  // Detaches the node from its parent and hands over its ownership (nil without a parent).
  std::unique_ptr<TActionA> Unlink();
  Integer ChildCount() const { return Integer(children_.size()); }
  TActionA* FirstChild() const { return children_.empty() ? nullptr : children_.front().get(); }
  TActionA* LastChild() const { return children_.empty() ? nullptr : children_.back().get(); }
  TActionA* Child(Integer index) const;
  TActionA* Parent() const { return parent_; }
  TOrigin* Owner() const { return owner_; }
  void SetOwner(TOrigin* owner) { owner_ = owner; }

 protected:
  TActionA() = default;
  friend class TOrigin;

 private:
  std::deque<std::unique_ptr<TActionA>> children_;  // front: the first (most recent) child
  TActionA* parent_ = nullptr;
  TOrigin* owner_ = nullptr;
};

class TselfActionList : public TActionA {
 public:
  const char* ClassName() const override { return "TselfActionList"; }
};

// A group with a caption.
class TActionAC : public TActionA {
 public:
  const char* ClassName() const override { return "TActionAC"; }
  bool IsGroup() const override { return true; }
  std::string Caption() const override { return caption_; }
  void SetCaption(const std::string& caption) { caption_ = caption; }

 private:
  std::string caption_;
};

// One cell as an action keeps it.
struct TSavedCell {
  std::string Text;  // the stored text; the edit text ("=" and the formula) for a formula
  TCellKind Kind = ckText;
  double Number = 0;
  TStyleRec Style;  // Font is not used: the font travels by value
  TFR Font;
};

// An action on the cells of a rectangle of one sheet.
class TActionAB : public TActionA {
 public:
  const char* ClassName() const override { return "TActionAB"; }
  void Undo() override { Swap(); }
  void Redo() override { Swap(); }
  void Init(TKxBook* sheet, const TRect& rect, bool capture);
  // Exchanges the saved cells with the sheet's.
  virtual void Swap();
  virtual void Capture();
  TKxBook* Sheet() const { return sheet_; }
  const TRect& Area() const { return rect_; }
  const TSavedCell& Saved(Integer col, Integer row) const;

 protected:
  TKxBook* sheet_ = nullptr;
  TRect rect_;
  std::vector<std::vector<TSavedCell>> cells_;  // [column][row] of the rectangle
};

class TActionABCH : public TActionAB {
 public:
  const char* ClassName() const override { return "TActionABCH"; }
};

// A single-cell change.
class TActionABCHSJ : public TActionABCH {
 public:
  const char* ClassName() const override { return "TActionABCHSJ"; }
  std::string Caption() const override { return std::string(); }
};

// Deleting or inserting cells: the sheet's merged ranges as they were and the shift kind.
class TActionABD : public TActionAB {
 public:
  const char* ClassName() const override { return "TActionABD"; }
  void InitShift(TKxBook* sheet, const TRect& rect, TShiftKind kind, bool capture);

 protected:
  TRects merged_;  // stored form
  TShiftKind kind_ = skLeftRight;
  TRect shiftRect_;  // the rectangle deleted or inserted (the captured one may be wider)
};

class TActionABDI : public TActionABD {
 public:
  const char* ClassName() const override { return "TActionABDI"; }
  std::string Caption() const override { return std::string(); }
  void Undo() override;
  void Redo() override;
};

class TActionABDD : public TActionABD {
 public:
  const char* ClassName() const override { return "TActionABDD"; }
  std::string Caption() const override { return std::string(); }
  void Undo() override;
  void Redo() override;
};

// Merging or unmerging: the sheet's merged ranges as they were.
class TActionABM : public TActionAB {
 public:
  const char* ClassName() const override { return "TActionABM"; }
  void InitMerge(TKxBook* sheet, const TRect& rect);
  void Undo() override { SwapWithRanges(); }
  void Redo() override { SwapWithRanges(); }

 private:
  void SwapWithRanges();
  TRects merged_;  // stored form
};

class TActionABMM : public TActionABM {
 public:
  const char* ClassName() const override { return "TActionABMM"; }
  std::string Caption() const override { return std::string(); }
};

class TActionABMS : public TActionABM {
 public:
  const char* ClassName() const override { return "TActionABMS"; }
  std::string Caption() const override { return std::string(); }
};

// The history, and what the storage and the cell objects ask of it.
class TOrigin : public IEditHistory {
 public:
  explicit TOrigin(TKxCustomBook* book);
  ~TOrigin() override;

  virtual void Changed();
  // False before undo or redo changes cells, True afterwards.
  virtual void SetUpdating(bool) {}
  virtual void Clear();
  virtual void Redo(Integer count) override;
  virtual void Undo(Integer count) override;

  // A new action of type T under the insertion point; nil while recording is off.
  template <class T>
  T* AddAction() {
    auto fresh = std::make_unique<T>();
    T* raw = fresh.get();
    if (!Insert(std::move(fresh))) return nullptr;
    Changed();
    return raw;
  }
  TActionAC* BeginGroup(std::unique_ptr<TActionAC> group, const std::string& caption);
  bool BeginCaptionGroup(const std::string& caption);
  void EndGroup() override;
  Integer LockCount() const { return lock_; }
  bool IsLocked() const { return lock_ > 0; }

  TselfActionList& UndoList() { return undo_; }
  TselfActionList& RedoList() { return redo_; }
  TActionA* InsertionPoint() const { return insertion_; }
  Integer Limit() const { return limit_; }
  TKxCustomBook* Book() const { return book_; }
  std::function<void()> OnChange;

  // IEditHistory
  bool IsRecording() const override { return !IsLocked(); }
  void RecordCellChange(TDataSave& storage, Integer col, Integer row) override;
  void RecordDelete(TDataSave& storage, const TRect& rect, TShiftKind kind) override;
  void RecordInsert(TDataSave& storage, const TRect& rect, TShiftKind kind) override;
  void RecordMerge(TDataSave& storage, const TRect& rect, bool merge) override;
  bool BeginGroup(const std::string& caption) override { return BeginCaptionGroup(caption); }
  void Lock() override { ++lock_; }
  void Unlock() override {
    if (lock_ > 0) --lock_;
  }
  void SheetsReleased() override { Clear(); }

 private:
  // Makes Action the first child of the insertion point (trimming the oldest top-level step and
  // emptying the redo list for a change); false while recording is off.
  bool Insert(std::unique_ptr<TActionA> action);
  void Replay(bool undo, Integer count);
  // Undo or redo inside the book's update lock with recording off.
  void Run(bool undo, Integer count);

  TActionA* insertion_;
  Integer limit_ = 15;
  TKxCustomBook* book_;
  TselfActionList redo_;
  TselfActionList undo_;
  Integer lock_ = 0;
  bool clearing_ = false;
};

// The history a book owns: undo and redo run inside the book's update lock.
class TSOrigin : public TOrigin {
 public:
  using TOrigin::TOrigin;
  void SetUpdating(bool updating) override;
  // Creates the history, wires its changes to the book's hub and hands it to the book.
  static TSOrigin* Install(TKxCustomBook& book);
};

// Reads one cell as a saved cell, and writes a saved cell back into the storage.
TSavedCell SaveCell(const TDataSave& storage, Integer col, Integer row);
void RestoreCell(TDataSave& storage, Integer col, Integer row, const TSavedCell& saved);

}  // namespace kx
