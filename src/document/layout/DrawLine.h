#pragma once
// The draw line: one rectangle on the document surface that shows one piece of one item (a run of
// characters of a text item, or a whole non-text item). The layout keeps one for every run of text
// and every non-text item; items create theirs through CreateDrawItem so that print slicers can
// add their own fields. TCanvasLines is the ordered list of a document's draw lines; it can hold a
// gap of free slots that a partial re-layout fills before it inserts.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/rtl/BlockPool.h"
#include "platform/rtl/Types.h"

namespace kx {

class TkxItemList;

class TCanvasLine {
 public:
  TCanvasLine() = default;
  TCanvasLine(const TCanvasLine&) = delete;
  TCanvasLine& operator=(const TCanvasLine&) = delete;
  virtual ~TCanvasLine() = default;
  // A document has a line for each line of text, by the hundred thousand: from the item pool.
  static void* operator new(std::size_t size) { return AllocateItemBlock(size); }
  static void operator delete(void* block, std::size_t size) noexcept { FreeItemBlock(block, size); }
  // Positions and sizes the line through the virtual setters, so descendants see the values.
  // Call Init after construction (a C++ constructor does not reach overrides).
  void Init(Integer left, Integer top, bool fromNewLine, Integer itemNo, Integer width,
            Integer height) {
    SetPosition(left, top, fromNewLine ? 255 : 0, itemNo);
    SetSize(width, height);
  }
  virtual void SetPosition(Integer left, Integer top, Byte fromNewLine, Integer itemNo) {
    Left = left;
    Top = top;
    FromNewLine = fromNewLine;
    ItemNo = itemNo;
  }
  virtual void SetSize(Integer width, Integer height) {
    Width = width;
    Height = height;
  }
  // Pagination: the base line is never split across pages.
  virtual bool StartSlices() { return false; }
  virtual bool CanSplitAt(Integer /*height*/) { return false; }
  virtual bool SplitAt(Integer /*height*/) { return false; }

  Integer JustifyExtra = 0;
  Integer ExtraSpacing = 0;
  Integer Left = 0;
  Integer Top = 0;
  Integer Width = 0;
  Integer Height = 0;
  Integer ItemNo = 0;
  Integer Offset = 0;
  Integer Length = 0;
  Byte FromNewLine = 0;
};

// The draw lines of one document, owned. While GapCount > 0 the slots GapStart ..
// GapStart + GapCount - 1 hold no line; every other slot holds a live line in document order.
// Count includes the gap.
//
// The lines are kept in blocks of a few hundred. An edit that adds or removes lines moves every
// line below it (their tops and item numbers); ShiftFrom moves the lines of the edited block at
// once and records the move on the later blocks, which take it the first time one of their lines
// is handed out. So a line read through GetLine always carries its current values, and an edit
// costs one block plus one entry per block, whatever the length of the document. Each block also
// keeps a summary (its lowest bottom, whether it holds a marked line) that queries over the lines
// below an edit use in place of reading every line; a block's summary is dropped whenever one of
// its lines is handed out, since the caller may change it.
// Several threads may read the lines at once (the PDF pages are painted on worker threads over
// the laid-out document) as long as none changes the list meanwhile: what a read changes (the
// block found last, a dropped summary, a pending move applied) is kept safe for that.
class TCanvasLines {
 public:
  TCanvasLines() = default;
  TCanvasLines(const TCanvasLines&) = delete;
  TCanvasLines& operator=(const TCanvasLines&) = delete;
  ~TCanvasLines() { Clear(); }

  Integer GapStart = -1;
  Integer GapCount = 0;
  // Which lines NextMarked finds (the owner sets it once; it must answer the same for a line as
  // long as the line and its item stay as they are). Unset, no line is marked.
  std::function<bool(const TCanvasLine&)> MarkTest;

  Integer Count() const { return count_; }
  TCanvasLine* GetLine(Integer index) const;
  TCanvasLine* operator[](Integer index) const { return GetLine(index); }
  void PutLine(Integer index, TCanvasLine* line);
  // Appends a line (taking ownership).
  void Add(TCanvasLine* line);
  // Frees every line and empties the list; the gap is gone.
  void Clear();
  // Frees the lines of the slots First..Last and makes them the gap (Last = First - 1 opens an
  // empty gap at First).
  void FreeRange(Integer first, Integer last);
  // Without a gap a real insertion; with a gap the line fills the slot at GapStart (Index must be
  // GapStart).
  void InsertLine(Integer index, TCanvasLine* line);
  // Frees the line at Index. Without a gap the slot goes; with a gap the slot (which must be the
  // one just before the gap) joins it.
  void DeleteLine(Integer index);
  // Moves the lines after the gap down over it; Count shrinks by GapCount.
  void CloseGap();
  // Moves every line from Index to the end by DTop pixels down and DItem item numbers on.
  void ShiftFrom(Integer index, Integer dTop, Integer dItem);
  // The lowest bottom (Top + Height) among the lines from Index to the end; Floor if it is lower
  // or there are none.
  Integer MaxBottomFrom(Integer index, Integer floor) const;
  // The first line in From..End - 1 that MarkTest marks, or End.
  Integer NextMarked(Integer from, Integer end) const;
  // The characters the line shows (raw storage form; two bytes a character for UTF-16 items).
  void GetLineText(Integer index, const TkxItemList& items, AnsiString& text) const;
  // At most Count characters of the line from the 1-based position From inside it.
  void GetLineTextPart(Integer index, const TkxItemList& items, AnsiString& text, Integer count,
                       Integer from) const;

 private:
  // A flag of a block that concurrent readers set and test; copied with its block.
  struct TSharedFlag {
    std::atomic<bool> Value{false};
    TSharedFlag() = default;
    TSharedFlag(const TSharedFlag& other) : Value(bool(other)) {}
    TSharedFlag& operator=(const TSharedFlag& other) { return *this = bool(other); }
    TSharedFlag& operator=(bool on) {
      Value.store(on, std::memory_order_release);
      return *this;
    }
    operator bool() const { return Value.load(std::memory_order_acquire); }
  };
  // A block of consecutive slots. DTop and DItem are a move not yet applied to its lines (Moved
  // says there is one).
  struct TBlock {
    std::vector<TCanvasLine*> Lines;
    Integer Start = 0;  // the index of the block's first slot
    Integer DTop = 0;
    Integer DItem = 0;
    TSharedFlag Moved;
    TSharedFlag Summed;  // MaxBottom and Marked describe the lines (moves included)
    bool Marked = false;
    Integer MaxBottom = 0;
  };
  static constexpr size_t kBlockLines = 256;  // a block is split when it grows past twice this
  static constexpr size_t kFirstLines = 4;     // the room a new block starts with

  void Check(Integer index) const;
  // The block holding slot Index (Index < Count); Locate also applies its pending move.
  size_t Find(Integer index) const;
  size_t Locate(Integer index) const;
  void Settle(size_t block) const;
  void Summarize(size_t block) const;
  // Block starts from Block on, after a block changed size.
  void Restart(size_t block);
  // A real insertion of Line at Index (0..Count).
  void InsertAt(Integer index, TCanvasLine* line);

  mutable std::vector<TBlock> blocks_;
  Integer count_ = 0;
  mutable std::atomic<size_t> last_{0};  // the block found last
  mutable std::mutex settling_;  // a pending move is applied by one reader
};

}  // namespace kx
