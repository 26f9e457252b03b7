#pragma once
// The document/view/tool base of the drawing subsystem.
//
// TDocument is the root of one drawing: the views showing it, one drawing tool per figure class,
// the modified flag and a few stored settings, and as virtual operations everything a view asks
// of a document; the figures document implements them on its page. TDocItem is the base of
// everything placed on a drawing (bounds, grip handles, in-place editing, clone, moving).
// TDrawTool is the base of the mouse tools of a view. TDocView is the drawing view as the
// document, its items and the tools see it.
//
// Stored record of TDocument ("P"): Float DisplayScale, Integer Setting0, Setting1, Setting2,
// Setting4, Setting3, Setting5 (the fifth before the fourth), Float AltScale, Boolean Option.
#include <memory>
#include <vector>

#include "drawing/DrawObjects.h"
#include "drawing/Geometry.h"
#include "drawing/view/ScaleScrollBox.h"
#include "platform/controls/Controls.h"

namespace kx {

class TDocument;
class TDocItem;
class TDrawTool;
class TCustomNodeList;
class TTxBlock;

// Messages sent to every view when a figure joins or leaves the document (lParam: the item).
enum : Cardinal { WM_FIGUREADDED = 3025, WM_FIGUREREMOVED = 3026 };

// The union of the bounds of the list's items (logical, normalised); false for no item.
bool UnionOfBounds(const TMyList& list, TRect& u);

// Hints of TDocument::UpdateAllViews.
enum : Integer {
  uhRepaintAll = 0,       // repaint the whole view
  uhInvalidateItem = 1,   // invalidate one item's box
  uhInvalidateList = 2,   // invalidate the items of a TMyList (or the view's selection)
  uhRemoveFromList = 3,   // invalidate the items of a list and drop them from the selection
  uhPageChanged = 4,      // the page size or scale changed
};

// The drawing view: the document link, the logical mapping (one logical unit per pixel, y up),
// double-buffered painting, the selection, the current tool, the edit mode with its cursor,
// mouse and key dispatch to the tool, the clipboard and undo entry points, the zoom history and
// the reaction to the document's update hints. The embedded drawing editor derives from it and
// fills the hooks left empty here (crosshair, snap tracking and marker, zoom and scroll to a
// rectangle).
//
// Edit modes and their cursors (cursors 1 to 6 are the editor's own, 0 the default arrow):
//   0 pick only (0), 1 select and move (3), 2 draw (4), 3 rotate (3), 4 pan (1), 5 real-time
//   zoom (2), 6 zoom window (4), 7 add vertex (5), 8 delete vertex (6), 9 copy with base point
//   (4), 10 move with base point (3), any other (3). Modes 4, 5 and 6 skip the snap tracking.
class TDocView : public TScaleScrollBox {
 public:
  struct TZoomEntry {
    double Scale = 1;
    Integer HorzPos = 0, VertPos = 0;
  };
  static constexpr Integer kZoomHistorySize = 20;

  explicit TDocView(TComponent* owner);
  ~TDocView() override;

  bool Active = false;  // mouse input reaches the tools only when set
  TPoint LastMouseUp;   // logical point of the last release (paste position)
  TClass ToolClass = nullptr;
  Byte Mode = 0;
  TDrawTool* Tool = nullptr;  // owned by the document
  TTxBlock* PendingBlock = nullptr;  // owned
  TZoomEntry ZoomHistory[kZoomHistorySize];
  Integer ZoomCount = 0;
  bool CrosshairShown = false;
  Byte SnapKind = 0;  // 0 none, 1 end point, 2 midpoint, 3 centre, 4 tangent, 5 nearest
  TFloatPoint SnapPoint;
  bool DrawingInProgress = false;
  TPoint LastFixedPoint;
  TMyList MirrorSources{nullptr};  // not owned
  Byte ScaleMode = 0;

  TDocument* GetDocument() const { return document_; }
  TMyList* GetSelection() { return &selection_; }
  Integer GetMode() const { return Mode; }

  // ---- virtual operations ----
  void RefreshView() override;
  void PrepareDC(TCanvas& dc) override;
  virtual void SetDocument(TDocument* document);
  virtual void GetPageSize(TPoint& s);
  virtual void GetPagePixelSize(TPoint& s);
  virtual void SetZoom(double scale);
  virtual void FitToWindow() {}
  virtual void ZoomToFit();
  virtual void TrackSnap(const TPoint& /*p*/) {}
  virtual void UpdateScrollRanges();
  virtual void Update(TObject* sender, Integer hint, TPersistent* item);
  using TScaleScrollBox::Update;  // the control's own repaint stays callable
  virtual void Select(TDocItem* item, bool add);
  // R in device pixels.
  virtual void SelectInRect(const TRect& r);
  virtual void ScrollToSelection();
  virtual void DrawCrosshair(const TPoint& /*p*/) {}
  virtual void DrawSnapMarker() {}
  virtual void ScrollToRect(const TRect& /*r*/) {}
  virtual void SpareHook74() {}
  virtual void ZoomToRect(const TRect& /*r*/) {}
  // True for the embedded drawing editor (scroll positions and zoom restored on attach, grid
  // painted); False for other views.
  virtual bool IsDrawingEditor() const { return false; }
  // True while the editor renders its page into a bitmap (no grid then).
  virtual bool RenderingToBitmap() const { return false; }
  // True for a view that may not change its figures (the drawing of a read-only document): a
  // press picks the figure under the pointer, the tools take no input, and a key or a double
  // click that would change a figure beeps.
  virtual bool IsReadOnlyView() const { return false; }

  // ---- non-virtual operations ----
  virtual void SetTool(TClass figureClass);
  void SetMode(Byte mode);
  virtual bool IsSelected(const TDocItem* item) const;
  virtual void Deselect(TDocItem* item);
  virtual void InvalidateItem(TDocItem* item);
  void SelectAll();
  // Records the selection as an undo step of Kind with the document.
  virtual void SaveUndo(Byte kind);
  void Undo();
  void DeleteSelection();
  void CopySelection();
  void CutSelection();
  void PasteFromClipboard();
  void DuplicateSelection();
  void RecordZoom(double scale);
  // A new block (the caller owns it) holding placed clones of the selected figures, in the frame
  // of U, the union of their bounds: scaled like the first figure's chain, each clone moved from
  // the first figure's chain origin to U's corner; with ScaleFillBlocks the clones' fill blocks
  // take the chain scale into their own. nullptr when no figure is selected.
  TTxBlock* NewBlockOfSelection(TRect& u, bool scaleFillBlocks);
  void SetPendingBlock(TTxBlock* block);
  void SetPendingBlockClone(TTxBlock* block);
  // The logical mapping of PrepareDC without the scroll mapping (a page rendered into a bitmap).
  void PrepareDCNoScroll(TCanvas& dc);
  // The cursor of an edit mode.
  static TCursor ModeCursor(Byte mode);

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void KeyDown(Word& key, TShiftState shift) override;
  void Resize() override;

 private:
  void LogicalMapping(TCanvas& dc);
  // Steps 2 to 6 of deleting: the other views drop the items, they are taken off the page and
  // recorded as deleted, the selection is emptied.
  void RemoveSelection();
  // A read-only view's press: the figure under the device point is selected (Shift adds it or
  // takes it away), none clears the selection.
  void PickAt(const TPoint& device, TShiftState shift);
  // Whether the tool takes the mouse: a document, the view active, a tool, and not read-only.
  bool ToolTakesMouse() const { return document_ && Active && Tool && !IsReadOnlyView(); }
  void InvalidateDeviceRect(TRect r);
  TDocument* document_ = nullptr;
  TMyList selection_{nullptr};
};

class TDocument : public TMyPersistent {
  KX_CLASS(TDocument)

 public:
  explicit TDocument(TMyPersistent* owner);
  ~TDocument() override;

  std::vector<TDocView*> Views;                 // not owned
  std::vector<std::unique_ptr<TDrawTool>> Tools;  // owned
  Integer Setting0 = 0;
  bool Modified = false;
  double DisplayScale = 1.0;
  Integer Setting1 = 3, Setting2 = 25, Setting3 = 12, Setting4 = 10, Setting5 = 10;
  double AltScale = 1.0;
  bool Option = false;
  Integer SavedScrollX = 0, SavedScrollY = 0;

  virtual void SetModified(bool value) { Modified = value; }
  virtual Integer GetUndoCount() { return 0; }
  virtual void GetPageSize(TPoint& size) { size = Point(500, 500); }
  virtual void GetPageBounds(TRect& r) { r = Rect(0, 0, 500, 500); }
  virtual void GetOriginOffset(TPoint& p) { p = Point(0, 0); }
  virtual TDocItem* FindItemAt(const TPoint& /*p*/, TClass /*itemClass*/, double /*unitsPerPixel*/) { return nullptr; }
  virtual void PaintTo(TCanvas* /*dc*/, TDocView* /*view*/, const TRect& /*r*/) {}
  virtual void InsertItem(TDocItem* /*item*/, const TPoint& /*p*/, TDocView* /*view*/) {}
  virtual void SpareHook21(TDocItem* /*item*/) {}
  virtual void SelectInViews(TDocItem* item);
  virtual void CollectItems(TMyList* /*list*/) {}
  virtual void CollectItemsInRect(const TRect& /*r*/, TMyList* /*list*/) {}
  virtual void DeleteItem(TDocItem* item);
  virtual void SendToBack(TDocItem* /*item*/) { Modified = true; }
  virtual void BringToFront(TDocItem* /*item*/) { Modified = true; }
  virtual TCustomNodeList* BuildNavigatorTree() { return nullptr; }
  virtual Integer SpareQuery29() { return 0; }
  virtual Integer SpareQuery30() { return 0; }
  virtual Integer SpareQuery31() { return 0; }
  // Records an undo step: 0 deleted, 1 added, 2 changed, 3 grouped, 4 ungrouped.
  virtual void SaveUndo(TMyList* /*selection*/, Byte /*kind*/) {}
  virtual void Undo(TDocView* /*view*/) {}

  void AddView(TDocView* view);
  void RemoveView(TDocView* view);
  // The first tool whose FigureClass is the argument (nil finds the mirror tool), or nullptr.
  TDrawTool* FindTool(TClass figureClass) const;
  void UpdateAllViews(TObject* sender, Integer hint, TPersistent* item);
  void NotifyFigureAdded(TDocItem* figure);
  void NotifyFigureRemoved(TDocItem* figure);

  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;
  void Refresh() override;

 protected:
  void AssignTo(TPersistent* dest) const override;

 private:
  void SendToViews(Cardinal msg, TDocItem* figure);
};

class TDocItem : public TMyPersistent {
  KX_CLASS(TDocItem)

 public:
  using TMyPersistent::TMyPersistent;

  AnsiString KindName;  // display name of the item's kind; not stored
  TDocument* Document = nullptr;
  Byte ItemKind = 0;

  virtual void SetDocument(TDocument* doc) { Document = doc; }
  virtual void GetBounds(TRect& r) { r = TRect{}; }
  virtual void InvalidateIn(TDocView* view);
  // Modes 1 and 2: an inverted 6 x 6 square around every handle, in the DC's units.
  virtual void DrawHandles(TCanvas* dc, Byte mode, TDocView* view, bool single);
  // The handle's square of 6 device pixels, in logical units; untouched without a view.
  virtual void GetHandleRect(Integer index, TDocView* view, TRect& r);
  virtual Integer GetHandleCount() { return 8; }
  virtual void GetHandle(Integer /*index*/, TPoint& /*p*/) {}
  virtual void MoveHandle(Integer /*index*/, const TPoint& /*p*/, TDocView* /*view*/) {}
  virtual void RotateByHandle(Integer /*index*/, const TPoint& /*p*/, TDocView* /*view*/) {}
  virtual bool IntersectsRect(const TRect& r);
  virtual void BeginEdit(TDocView* /*view*/) {}
  virtual void EndEdit(TDocView* /*view*/) {}
  // A new instance of the same class assigned from this one (the caller owns it); nullptr here.
  virtual TDocItem* Clone() { return nullptr; }
  virtual void ShowProperties(TDocView* /*view*/) {}
  virtual void MoveBy(TDocView* /*view*/, double /*dx*/, double /*dy*/) {}
  virtual void MoveTo(TDocView* /*view*/, double /*x*/, double /*y*/) {}

  // Every view invalidates the item's box (nothing without a document).
  void Invalidate() override;
  void SetDocModified();

 protected:
  // Clone through the class registry: a new object of this class, assigned from this one.
  TDocItem* CloneByClass();
};

class TDrawTool : public TObject {
 public:
  explicit TDrawTool(TClass figureClass) : FigureClass(figureClass) {}
  ~TDrawTool() override;

  TClass FigureClass;  // the select tool has TDocItem, the mirror tool nil
  TPoint StartPoint;
  TPoint CurrentPoint;
  TPoint LastPoint;
  Byte State = 0;  // 0 idle
  Integer HandleIndex = 0;

  virtual void PlaceFigure(TDocView* /*view*/, const TFloatPoint& /*p1*/, const TFloatPoint& /*p2*/) {}
  virtual void MouseDown(TDocView* view, TShiftState shift, const TPoint& p);
  virtual void RightClick(TDocView* view, TShiftState shift, const TPoint& p);
  virtual void DblClick(TDocView* /*view*/, TShiftState /*shift*/, const TPoint& /*p*/) {}
  virtual void MouseUp(TDocView* view, TShiftState shift, const TPoint& p);
  virtual void MouseMove(TDocView* view, TShiftState shift, const TPoint& p);
  virtual void SpareHook7() {}
  virtual void Reset() { State = 0; }
  virtual void Cancel(TDocView* /*view*/) {}
  virtual void Finish(TDocView* /*view*/) {}
};

}  // namespace kx
