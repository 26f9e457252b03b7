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
#include "platform/controls/Controls.h"

namespace kx {

class TDocument;
class TDocItem;
class TDrawTool;
class TCustomNodeList;

// Messages sent to every view when a figure joins or leaves the document (lParam: the item).
enum : Cardinal { WM_FIGUREADDED = 3025, WM_FIGUREREMOVED = 3026 };

// Hints of TDocument::UpdateAllViews.
enum : Integer {
  uhRepaintAll = 0,       // repaint the whole view
  uhInvalidateItem = 1,   // invalidate one item's box
  uhInvalidateList = 2,   // invalidate the items of a TMyList (or the view's selection)
  uhRemoveFromList = 3,   // invalidate the items of a list and drop them from the selection
  uhPageChanged = 4,      // the page size or scale changed
};

// The drawing view as the model sees it; the scrolling, zooming view builds on it.
class TDocView : public TCustomControl {
 public:
  explicit TDocView(TComponent* owner) : TCustomControl(owner) {}
  ~TDocView() override;

  TDocument* GetDocument() const { return document_; }
  // Detaches from the old document and attaches to the new one (AddView / RemoveView).
  virtual void SetDocument(TDocument* document);
  virtual void Update(TObject* sender, Integer hint, TMyPersistent* item);
  using TCustomControl::Update;  // the control's own repaint stays callable
  // The selection: Select replaces it unless Add (nil empties it); Deselect also ends the
  // item's in-place editing.
  virtual void Select(TDocItem* item, bool add);
  virtual bool IsSelected(const TDocItem* item) const;
  virtual void Deselect(TDocItem* item);
  TMyList* GetSelection() { return &selection_; }
  // Records the selection as an undo step of Kind with the document.
  virtual void SaveUndo(Byte kind);
  virtual void InvalidateItem(TDocItem* item);
  // Makes the tool of a figure class current (TDocItem: the select tool).
  virtual void SetTool(TClass figureClass);
  // The view's edit mode (7 add vertex, 8 delete vertex).
  virtual Integer GetMode() const { return 0; }
  // Logical (world, y up) to client pixels and back, in place.
  virtual void LogicalToDevice(TPoint& p) const;
  virtual void DeviceToLogical(TPoint& p) const;
  void LogicalToDevice(TRect& r) const;
  void DeviceToLogical(TRect& r) const;

 private:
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
  void UpdateAllViews(TObject* sender, Integer hint, TMyPersistent* item);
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
