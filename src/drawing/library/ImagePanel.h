#pragma once
// TImagePanel: a scrolling gallery of the blocks of one library document, each block scaled into
// a box (itBlock) or tiled as a fill sample (itFill), with its second text as a label under it;
// single, Ctrl and Shift selection; a popup menu of cut, copy, paste, new, edit, delete and
// rename; the selected blocks as a figure carrier.
//
// Cells are FigureItemWidth + HorzGap wide and FigureItemHeight + VertGap + the text height
// high. dmVert fills rows of as many columns as fit (at least one), dmHorz columns of as many
// rows as fit; when the items do not fit the other way, the scroll bar's thickness is taken off
// before counting again. Item i's box starts at (c x cell width + round(HorzGap / 2),
// r x cell height + VertGap - round(VertGap / 2)) from the scrolled origin.
#include <functional>
#include <string>

#include "drawing/library/ImageLibrary.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/Menus.h"

namespace kx {

enum TDisplayMode : Byte { dmVert, dmHorz, dmNone };
enum TItemType : Byte { itBlock, itFill };

class TImagePanel : public TScrollBox {
 public:
  explicit TImagePanel(TComponent* owner);
  ~TImagePanel() override;

  Integer FigureItemWidth = 100;
  Integer FigureItemHeight = 86;
  Integer HorzGap = 12;
  Integer VertGap = 6;
  TDisplayMode DisplayMode = dmVert;
  TImageDocument* Document = nullptr;  // not owned
  Integer FocusIndex = -1;
  TStringList Selection;        // selected indexes as decimal text, in the order selected
  TMyList Carrier{nullptr};     // the selected figures (the document's)
  TPopupMenu* Menu;             // owned
  TNotifyEvent OnNewItem;
  TNotifyEvent OnEditItem;
  // The rename dialog: answers whether a new text was given (the figure kinds' "重命名图元").
  std::function<bool(std::string& text)> OnRenameQuery;
  // The fill-item dialog of the gap and scale command: the focused block's horizontal and
  // vertical gaps and its scale as texts in and, on OK (true), as typed.
  std::function<bool(std::string& horzGap, std::string& vertGap, std::string& scale)> OnScaleQuery;

  TItemType GetItemType() const { return itemType_; }
  void SetItemType(TItemType t);
  TColor GetBkdColor() const { return bkdColor_; }
  void SetBkdColor(TColor c);
  void SetDocument(TImageDocument* doc);
  // 0 shows the first nine menu items, 1 hides them, 2 hides the first eight.
  void SetMenuMode(Integer mode);
  void SelectItem(Integer index);
  // No item selected (the carrier emptied too).
  void DeselectAll();
  TTxBlock* GetSelectedBlock() const;
  Integer GetItemCount() const;
  void Relayout();
  // The box of item I in pixels from the scrolled origin.
  TRect ItemBox(Integer index) const;
  // The item at a client point, -1 for none.
  Integer ItemAt(Integer x, Integer y) const;
  void InvalidateItem(Integer index);
  // The popup's enabled and visible items for the current selection.
  void MenuPopup();
  void CopySelection();
  void CutSelection();
  void PasteItems();
  void DeleteSelection();
  // Text as typed (UTF-8): every letter is kept.
  void RenameFocused(const std::string& text);
  // The gap and scale command on the focused block: the dialog shows scale x each gap and the
  // scale ("%1.3f"); on OK the scale, then each gap (the typed value / scale) are set in that
  // order until a text is not a number (or the scale not above 0); the item is redrawn and the
  // library document marked modified.
  void ScaleFocused();
  // The item menus' click handler, dispatching by the item's name.
  void MenuClick(TObject* sender);

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void Resize() override;

 private:
  TMenuItem* Item(const char* name) const;
  void PaintItems(TCanvas& c, const TRect& clip);
  void ClearSelection();
  void AddToSelection(Integer index);
  void RebuildCarrier();
  Integer SelectedIndex(Integer entry) const;
  void MeasureText();

  TItemType itemType_ = itBlock;
  TColor bkdColor_ = clWhite;
  Integer textHeight_ = 0;
  Integer columns_ = 1;
  Integer rowsPerColumn_ = 1;
  Integer barW_, barH_;  // scroll-bar thicknesses
  TControl* marker_;     // moves with the contents: the scroll offset
};

}  // namespace kx
