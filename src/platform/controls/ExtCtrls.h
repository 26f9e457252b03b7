#pragma once
// Panels, bevels, shapes, images, paint boxes, radio groups, splitters, scroll boxes, bit and
// speed buttons, spin edits.
#include <string>
#include <vector>

#include "platform/controls/Controls.h"
#include "platform/controls/StdCtrls.h"
#include "platform/graphics/Bitmap.h"

namespace kx {

enum TBevelCut : Byte { bvNone, bvLowered, bvRaised, bvSpace };

class TPanel : public TCustomControl {
 public:
  explicit TPanel(TComponent* AOwner);
  TBevelCut BevelInner = bvNone;
  TBevelCut BevelOuter = bvRaised;
  Integer BevelWidth = 1;
  Integer BorderWidth = 0;
  TAlignment Alignment = taCenter;
  // The client area inside the bevels and border.
  TRect GetClientRect() const override;
};

enum TBevelShape : Byte {
  bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer
};
enum TBevelStyle : Byte { bsLowered, bsRaised };
class TBevel : public TGraphicControl {
 public:
  explicit TBevel(TComponent* AOwner);
  TBevelShape Shape = bsBox;
  TBevelStyle Style = bsLowered;
};

enum TShapeType : Byte {
  stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle
};
// A rectangle, rounded rectangle or ellipse drawn with its pen and brush (a change of either
// repaints it); dialogs also use it as a swatch that carries a pen and a brush.
class TShape : public TGraphicControl {
 public:
  explicit TShape(TComponent* AOwner);
  TShapeType Shape = stRectangle;
  TPen Pen;
  TBrush Brush;
  void Paint() override;
};

class TPaintBox : public TGraphicControl {
 public:
  explicit TPaintBox(TComponent* AOwner);
  TNotifyEvent OnPaint;
  void Paint() override;
};

class TImage : public TGraphicControl {
 public:
  explicit TImage(TComponent* AOwner);
  bool Stretch = false;
  bool Center = false;
  bool Proportional = false;
  bool Transparent = false;
  bool AutoSize = false;
  // The picture shown (nullptr: none). AutoSize takes the picture's size.
  TGraphic* GetGraphic() const { return graphic_.get(); }
  void SetGraphic(std::unique_ptr<TGraphic> graphic);
  // A canvas to draw the picture on: the picture becomes a bitmap of the control's size first
  // when it is not one already (as the framework's image does).
  TCanvas* GetCanvas();
  // Where the picture is drawn in the client area.
  TRect DestRect() const;
  void Paint() override;

 private:
  std::unique_ptr<TGraphic> graphic_;
};

class TRadioGroup : public TCustomControl {
 public:
  explicit TRadioGroup(TComponent* AOwner);
  TControlStrings& Items() { return items_; }
  Integer GetItemIndex() const { return itemIndex_; }
  // Selects a button; a change runs OnClick.
  void SetItemIndex(Integer v);
  Integer Columns = 1;

 private:
  TControlStrings items_;
  Integer itemIndex_ = -1;
};

enum TResizeStyle : Byte { rsNone, rsLine, rsUpdate, rsPattern };
class TSplitter : public TGraphicControl {
 public:
  explicit TSplitter(TComponent* AOwner);
  Integer MinSize = 30;
  TResizeStyle ResizeStyle = rsPattern;
  bool AutoSnap = true;
  // The control the splitter sizes: the aligned sibling just before it on its side.
  TControl* FindControl() const;
  // Moves the splitter by Delta pixels, resizing that control within MinSize; OnMoved runs.
  void MoveBy(Integer delta);
  std::function<void(TObject* Sender, Integer& NewSize, bool& Accept)> OnCanResize;
  TNotifyEvent OnMoved;

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

 private:
  bool dragging_ = false;
  TPoint downAt_;
};

// A scrolling container: its children live in a virtual area of Range pixels.
class TControlScrollBar {
 public:
  Integer Range = 0;
  Integer Position = 0;
  Integer Increment = 8;
  Integer Margin = 0;  // the room kept beside a control scrolled into view
  bool Visible = true;
  bool Tracking = false;
};
class TScrollBox : public TCustomControl {
 public:
  explicit TScrollBox(TComponent* AOwner);
  TControlScrollBar HorzScrollBar;
  TControlScrollBar VertScrollBar;
  // Applies the ranges and positions to the window's scroll bars and moves the children.
  void UpdateScrollBars();
  void ScrollInView(TControl* control);
  void SetScrollPosition(Integer bar, Integer pos);
  TBevelCut BorderStyle = bvLowered;
};

enum TBitBtnKind : Byte {
  bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll
};
class TBitBtn : public TButton {
 public:
  explicit TBitBtn(TComponent* AOwner) : TButton(AOwner) {}
  TBitBtnKind GetKind() const { return kind_; }
  // Sets the modal result (and Default or Cancel) of the kind.
  void SetKind(TBitBtnKind v);
  Integer Spacing = 4;
  Integer Margin = -1;
  void* Glyph = nullptr;  // the glyph bitmap (set when graphics provide one)
  Integer NumGlyphs = 1;
  // bkClose closes the form; the others act as a button with their modal result.
  void Click() override;

 private:
  TBitBtnKind kind_ = bkCustom;
};

class TSpeedButton : public TGraphicControl {
 public:
  explicit TSpeedButton(TComponent* AOwner);
  Integer GroupIndex = 0;
  bool AllowAllUp = false;
  bool Flat = false;
  bool GetDown() const { return down_; }
  // Pressing a button of a group releases the others of the group in the same parent.
  void SetDown(bool v);
  void* Glyph = nullptr;
  Integer NumGlyphs = 1;
  void Click() override;
  // The caption centred (grey when disabled); a raised frame, or a sunken one while down; a flat
  // button shows only its caption until it is down.
  void Paint() override;

 private:
  bool down_ = false;
};

class TSpinEdit : public TCustomEdit {
 public:
  explicit TSpinEdit(TComponent* AOwner);
  Integer MinValue = 0;
  Integer MaxValue = 0;  // both 0: no limits
  Integer Increment = 1;
  Integer GetValue() const;
  void SetValue(Integer v);
  // The arrow buttons.
  void Up() { SetValue(GetValue() + Increment); }
  void Down() { SetValue(GetValue() - Increment); }

 private:
  Integer CheckValue(Integer v) const;
};

}  // namespace kx
