#pragma once
// The workbook as a control: a window that shows the active sheet of its book, takes keyboard,
// mouse, wheel and scroll-bar input, and carries the page-caption bar along its bottom.
//
// TKxBookControl is the window (a custom control of the platform). It owns a TKxViewBook, the
// book as shown: its sheets are TKxViewSheets, each with a view (TPAGEv) that lays out what shows,
// and the book holds what the sheets share for painting (the canvas painter, the cell painter,
// the header bands and colours). Input reaches the book and then the active sheet; the sheet
// commands clear, copy, cut and paste cells through the platform's clipboard, and every change
// goes through cell objects, so that the book's edit history undoes it.
//
// The sheet's state byte: 1 a header border is being dragged (with 2 for a column border, 4 for a
// row border), 8 an in-place edit is open, 16 a selection is being extended.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/Controls.h"
#include "platform/controls/StdCtrls.h"
#include "workbook/Book.h"
#include "workbook/view/CanvasPainter.h"
#include "workbook/view/CellPainter.h"
#include "workbook/view/SheetView.h"

namespace kx {

class TKxViewBook;
class TKxBookControl;
class TSOrigin;

enum : Byte { ksResizing = 1, ksColBorder = 2, ksRowBorder = 4, ksEditing = 8, ksExtending = 16 };

// The page-caption bar. Nothing adds tab records, so it holds no tabs and paints nothing; while
// shown it reserves its strip at the bottom of the book.
class TKxYMC {
 public:
  struct TTabRecord {
    bool Selected = false;
    Integer Right = 0;
  };
  static constexpr Integer StripHeight = 18;

  explicit TKxYMC(TKxViewBook* book);
  virtual ~TKxYMC() = default;
  virtual void DblClick() {}
  virtual void KeyDown(Word&, TShiftState) {}
  virtual void KeyPress(char&) {}
  virtual void KeyUp(Word&, TShiftState) {}
  virtual void MouseDown(TMouseButton, TShiftState, Integer, Integer) {}
  virtual void MouseMove(TShiftState, Integer, Integer) {}
  virtual void MouseUp(TMouseButton, TShiftState, Integer, Integer) {}
  virtual void Paint() {}
  virtual void Relayout() {}
  virtual void MakeActiveVisible();
  virtual void BoundsChanged();
  virtual void ShownChanged();
  virtual void SetTabSelected(Integer index, bool value);

  Integer FirstVisible() const { return firstVisible_; }
  void SetFirstVisible(Integer index);
  const TRect& Bounds() const { return bounds_; }
  void SetBounds(const TRect& bounds);
  bool Shown() const { return shown_; }
  void SetShown(bool shown);
  void Invalidate();
  Tmzh& Painter() { return *painter_; }
  std::vector<TTabRecord>& Tabs() { return tabs_; }

 private:
  TKxViewBook* book_;
  std::unique_ptr<Tmzh> painter_;
  TRect lastLayout_;
  Integer firstVisible_ = 0;
  std::vector<TTabRecord> tabs_;
  TRect bounds_;
  bool shown_ = true;
};

// A sheet as shown: its area of the book, its view and its input state.
class TKxViewSheet : public TKxBook {
 public:
  explicit TKxViewSheet(TKxViewBook* book);
  ~TKxViewSheet() override;

  TKxViewBook* ViewBook() const { return viewBook_; }
  TPAGEv& View() { return *view_; }
  // The view laid out for the current state.
  TPAGEv& LaidOutView();

  // The area: bounds in the book's client pixels.
  const TRect& Bounds() const { return bounds_; }
  void SetBounds(const TRect& bounds);
  TRect ClientRect() const { return Rect(0, 0, bounds_.Right - bounds_.Left, bounds_.Bottom - bounds_.Top); }
  // Invalidates a rectangle given in area coordinates (nothing while hidden or locked).
  void InvalidateRect(const TRect& r);
  void Invalidate();

  // The view follows the storage.
  void RefreshView() override;
  void ViewCellChanged(Integer col, Integer row) override;
  void ViewSelectionChanged() override;
  void ViewHeaderChanged(Byte kind, Integer index) override;

  // Input (points in area coordinates).
  virtual void KeyDown(Word& key, TShiftState shift);
  virtual void KeyPress(char& key);
  virtual void KeyUp(Word& key, TShiftState shift);
  // Text typed as a whole (an input method's result, UTF-8): starts the cell's new text.
  void TypeText(const std::string& text);
  virtual void DblClick();
  virtual void FocusChanged(bool focused);
  virtual void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y);
  virtual void MouseMove(TShiftState shift, Integer x, Integer y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y);
  virtual bool MouseWheel(TShiftState shift, Integer delta, TPoint point);
  virtual bool BeginEdit();
  virtual void EndEdit();
  // Drops an open edit without storing its text.
  void CancelEdit();
  // The in-place editor while an edit is open (nil otherwise).
  TEdit* Editor() const { return editor_.get(); }
  virtual void UpdateScrollBars();
  // Kind 0 horizontal, 1 vertical; Code a scroll-bar code.
  virtual void Scroll(Byte kind, Integer code, bool apply, Integer& position);
  virtual void Paint(TCanvas& canvas);

  // Sheet commands.
  void ClearCells(const TRect& rect, bool withFormats) { Clear(rect, withFormats); }
  // The text of a rectangle: stored texts, tabs within a row, CR LF between rows.
  std::string CopyText(const TRect& rect) const;
  // Puts the rectangle on the clipboard; with Cut clears its values, only once the copy is there.
  bool Copy(const TRect& rect, bool cut);
  void Paste(const TRect& rect);
  // Pastes a text at the rectangle's first cell; answers the rectangle written.
  TRect PasteText(const TRect& rect, const std::string& text);
  // Auto-scroll while a selection is extended with the pointer beyond the cells.
  void AutoScrollTick();

  Byte State() const { return state_; }
  TPoint CursorCell() const { return cursor_; }
  TPoint Anchor() const { return anchor_; }
  TPoint EditCell() const { return editCell_; }
  bool ApplyingEdit() const { return applying_; }
  const TRect& EditorRect() const { return editorRect_; }
  Integer ResizeIndex() const { return resizeIndex_; }

 private:
  void MoveByArrow(Word key, bool extending);
  void ScrollIntoView(TPoint cell);
  void PageBy(bool down);
  void RequestContextMenu(TPoint p, const THitInfo& hit);
  // Shows the in-place editor over the edit cell with Text (UTF-8); Typed: the text was typed and
  // replaces the cell's.
  void ShowEditor(const std::string& text, bool typed);
  void CloseEditor();
  TPoint CellAt(TPoint p) const;

  Word resizeStartSize_ = 0;
  TPoint cursor_{0, 0};
  TPoint dragAnchor_{0, 0};
  TPoint editCell_{0, 0};
  bool applying_ = false;
  TPoint mouseDown_{0, 0};
  TPoint lastMouse_{0, 0};
  Byte resizeKind_ = 0;
  std::unique_ptr<TPAGEv> view_;
  Byte state_ = 0;
  Integer resizeIndex_ = -1;
  TPoint anchor_{0, 0};
  TRect bounds_;
  TRect editorRect_;
  std::unique_ptr<TEdit> editor_;
  std::unique_ptr<TEdit> closedEditor_;  // freed later: it may be running its own key handler
  bool typedEdit_ = false;
  TKxViewBook* viewBook_;
};

// The book as shown.
class TKxViewBook : public TBook {
 public:
  // A shown book with one sheet "Sheet1" and its edit history.
  static std::unique_ptr<TKxViewBook> Create(TKxBookControl* control,
                                             const TRegionalSettings& settings,
                                             const ITextMeasurer* measurer);
  ~TKxViewBook() override;

  std::unique_ptr<TKxBook> CreateSheet() override;
  void Changed() override;
  void PageActivated(TKxBook* sheet) override;
  virtual void Layout();
  virtual void FontChanged();
  virtual void TimerTick();
  // The cell block form on the clipboard: PasteBlock answers False when there is none.
  virtual bool CopyBlock(TKxViewSheet& sheet, const TRect& rect, std::string& block);
  // FacesUtf8: a block of the earlier form, whose faces are UTF-8 (LegacyCellBlockFormat).
  virtual bool PasteBlock(TKxViewSheet& sheet, const TRect& rect, const std::string& block,
                          TRect& written, bool facesUtf8 = false);
  // The cell painter's class by paint style: flat headers for style 1.
  virtual std::unique_ptr<Tyh> CreateCellPainter();

  // Input from the control.
  void KeyDown(Word& key, TShiftState shift);
  void KeyPress(char& key);
  void KeyUp(Word& key, TShiftState shift);
  void TypeText(const std::string& text);
  void DblClick();
  bool MouseWheel(TShiftState shift, Integer delta, TPoint point);
  void FocusChanged(bool focused);
  void ScrollBarAction(Byte kind, Integer code, Integer position);
  void Paint(TCanvas& canvas);
  void Undo();
  void Redo();

  TKxViewSheet* ActiveSheet() const { return static_cast<TKxViewSheet*>(ActivePage()); }
  TKxBookControl* Control() const { return control_; }
  TCanvasSelf& CanvasPainter() { return *canvasPainter_; }
  Tyh& CellPainter() { return *cellPainter_; }
  TKxYMC& TabBar() { return *tabBar_; }
  TSOrigin* EditHistory() const { return history_; }

  Integer ColHeaderBand() const { return colHeaderBand_; }
  Integer RowHeaderBand() const { return rowHeaderBand_; }
  TColor GridLineColor() const { return gridLine_; }
  void SetGridLineColor(TColor c);
  TColor HeaderColor() const { return header_; }
  TColor SelectionColor() const { return selection_; }
  void SetSelectionColor(TColor c);
  TColor BC() const { return bc_; }
  void SetBC(TColor c);
  Byte PaintStyle() const { return paintStyle_; }
  void SetPaintStyle(Byte style);
  // The font of header captions (the book font).
  TKxFontSpec HeaderFont() const;

  // Context menus that the control's own handling left open (nothing assigns them here).
  std::function<void(TKxViewSheet*, TPoint cell, TPoint point)> OnCellContextMenu;
  std::function<void(TKxViewSheet*, TPoint point)> OnHeaderContextMenu;
  bool ContextHandled = false;
  // The cell painter of paint style 2 (the raised one when unset or nil).
  std::function<std::unique_ptr<Tyh>()> OnCreateCellPainter;

 protected:
  TKxViewBook(TKxBookControl* control, const TRegionalSettings& settings,
              const ITextMeasurer* measurer);

 private:
  TKxBookControl* control_;
  std::unique_ptr<TCanvasSelf> canvasPainter_;
  std::unique_ptr<TKxYMC> tabBar_;
  std::unique_ptr<Tyh> cellPainter_;
  TSOrigin* history_ = nullptr;
  Integer colHeaderBand_ = 20;
  Integer rowHeaderBand_ = 85;
  TColor gridLine_ = clBtnFace;
  TColor header_ = clBtnFace;
  TColor selection_ = clHighlight;
  TColor bc_ = clWindow;
  Byte paintStyle_ = 0;
};

// The window.
class TKxBookControl : public TCustomControl {
 public:
  explicit TKxBookControl(TComponent* owner,
                          const TRegionalSettings& settings = DefaultRegionalSettings());
  ~TKxBookControl() override;

  TKxViewBook& Book() { return *book_; }
  // The cell format of the clipboard's cell blocks.
  static Word CellBlockFormat();
  // The format of the earlier builds' blocks (faces in UTF-8, no file text or error kinds): read,
  // no longer written.
  static Word LegacyCellBlockFormat();
  // Starts or stops the book's 10 ms timer.
  void SetTimerEnabled(bool on);
  bool TimerEnabled() const { return timerOn_; }

 protected:
  void Paint() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void KeyUp(Word& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  bool DoMouseWheel(TShiftState shift, Integer delta, TPoint mousePos) override;
  void DblClick() override;
  void DoEnter() override;
  void DoExit() override;
  void BoundsChanged(const TRect& oldBounds) override;

 private:
  TCanvasTextMeasurer measurer_;
  std::unique_ptr<TKxViewBook> book_;
  bool timerOn_ = false;
};

}  // namespace kx
