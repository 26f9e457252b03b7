#pragma once
// TMyCustomControl: the windowed base of every document editor control. It keeps its own scroll
// state and shows it in the window's standard scroll bars: a vertical position counted in vertical
// scroll units (a unit is a number of pixels, 10 in every editor) and a horizontal position in
// pixels. It scrolls by scroll-bar messages, by the keyboard (the editors switch that off: their
// keys move the caret) and by the mouse wheel; its child controls keep their document top in their
// Tag, so that scrolling can move them; and it holds the slot of the sub-document edited in place
// (a table cell) with the item that owns it.
//
// The vertical thumb position of a window scroll bar is 16 bits wide in the messages, so the
// editors keep the vertical range at most 32000 units by choosing the unit (TRichEditValue).
#include <functional>
#include <memory>
#include <vector>

#include "document/model/ControlItems.h"  // ControlTagTop, PlaceControlByTag
#include "document/styles/StyleSheet.h"
#include "platform/controls/Controls.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/Types.h"

namespace kx {

class TDataObject;

class TkxCustomValue;
class TCusDocElement;

enum TBorderStyle : Byte { bsNoBorder = 0, bsSingleBorder = 1 };

// The largest vertical range in units that the 16-bit thumb position can address.
constexpr Integer kMaxVScrollUnits = 32000;
// Vertical scroll unit of the editors, in pixels.
constexpr Integer kDefaultVScrollUnit = 10;

// A 216-colour logical palette: a 6 x 6 x 6 colour cube.
struct TPaletteEntry {
  Byte Red = 0, Green = 0, Blue = 0, Flags = 0;
};
struct TLogPalette {
  Word Version = 0x300;
  Word NumEntries = 216;
  std::vector<TPaletteEntry> Entries;
};


class TMyCustomControl : public TCustomControl {
 public:
  explicit TMyCustomControl(TComponent* AOwner);
  ~TMyCustomControl() override;

  // Stores the ranges (document width in pixels, height in units), clamps the positions and
  // updates both scroll bars; fires OnResize. Ignored without a window and while an update runs.
  void UpdateScrollBars(Integer hRange, Integer vRange, bool setHorizontal, bool disableNoScroll);
  virtual void SetVScrollPos(Integer pos, bool redraw);
  void VScrollTo(Integer pos) { SetVScrollPos(pos, true); }
  void SetVScrollPixel(Integer y) { SetVScrollPos(Div(y), false); }
  void ScrollToPixel(Integer y) { SetVScrollPos(Div(y), true); }
  virtual void SetHScrollPos(Integer pos);
  Integer GetVScrollPos() const { return vScrollPos_; }
  Integer GetHScrollPos() const { return hScrollPos_; }
  Integer GetVScrollMax() const { return vScrollMax_; }
  Integer GetVScrollPage() const { return vScrollPage_; }
  Integer GetHScrollMax() const { return hScrollMax_; }
  Integer GetHScrollPage() const { return hScrollPage_; }
  void SetVScrollBarVisible(bool value);
  void SetHScrollBarVisible(bool value);
  bool GetVScrollBarVisible() const { return vScrollVisible_; }
  bool GetHScrollBarVisible() const { return hScrollVisible_; }
  Integer GetHRange() const { return hRange_; }
  Integer GetVRange() const { return vRange_; }
  Integer GetVScrollUnit() const { return vScrollUnit_; }
  virtual void SetVScrollUnit(Integer unit);
  // Moves the child controls after a scroll: Tag and Top by DY, Left by DX.
  void ShiftChildControls(Integer dx, Integer dy);

  TBorderStyle GetBorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle value);
  TKxBiDiMode GetBiDiMode() const { return biDiMode_; }
  virtual void SetBiDiMode(TKxBiDiMode value);
  bool GetTracking() const { return tracking_; }
  void SetTracking(bool v) { tracking_ = v; }
  bool GetFixedBackground() const { return fixedBackground_; }
  void SetFixedBackground(bool v) { fixedBackground_ = v; }
  bool GetKeyboardScroll() const { return keyboardScroll_; }
  void SetKeyboardScroll(bool v) { keyboardScroll_ = v; }
  bool GetDisableNoScroll() const { return disableNoScroll_; }
  Integer SmallStep = 1;  // units per line step
  Integer WheelStep = 2;  // units per wheel notch at the system's 3 lines
  Byte PaletteMode = 2;   // 0: never use a palette
  bool UseThemes = true;

  // The in-place slot: the sub-document edited in place and the item that owns it.
  TWinControl* SetInplaceItem(TkxCustomValue* value, TCusDocElement* ownerItem);
  void SetActiveInplaceValue(TkxCustomValue* value);
  void ReleaseInplaceItem(TkxCustomValue* value);
  void FreeInplaceEditor();
  TWinControl* GetInplaceEditor();
  TkxCustomValue* GetInplaceValue() const { return inplaceValue_; }
  TCusDocElement* GetInplaceOwnerItem() const { return inplaceOwner_; }
  // This control, or an editor reached by following GetInplaceEditor, has the focus.
  bool IsEditorChainFocused();

  virtual void FocusAndActivate();
  static void CallFocusAndActivate(TControl* control);

  // The palette (nil: none on this screen) and the logical palette it was made from.
  void* GetPalette() const { return palette_; }
  const TLogPalette* GetLogPalette() const { return logPalette_.get(); }
  uintptr_t GetThemeHandle() const { return themeHandle_; }

  TNotifyEvent OnVScrolled;
  TNotifyEvent OnHScrolled;

  // Drag-and-drop hooks that the editing control overrides; here they take nothing.
  virtual bool AcceptsFormat(Word /*format*/) { return false; }
  virtual void DragEnterNotify(const TDataObject& /*data*/, Cardinal /*keyState*/,
                               Integer& /*effect*/, Integer /*allowedEffects*/, TPoint /*pt*/) {}
  virtual bool DragEnterAt(Integer /*x*/, Integer /*y*/) { return false; }
  virtual bool DragOverAt(Integer /*x*/, Integer /*y*/) { return false; }
  virtual void DragOverNotify(Cardinal /*keyState*/, TPoint /*pt*/, Integer& /*effect*/,
                              Integer /*allowedEffects*/) {}
  virtual void DragLeaveNotify() {}
  virtual Integer DropData(const TDataObject& /*data*/, bool /*move*/, Integer /*allowedEffects*/,
                           TPoint /*pt*/, Cardinal /*keyState*/) {
    return 0;
  }
  virtual void ReleaseDropTarget() {}

 protected:
  virtual void CreateThemeHandle();
  virtual void FreeThemeHandle();
  virtual void DoVScrolled();
  virtual void DoHScrolled();
  virtual void ResetScrollPositions();
  virtual void InitScrollRanges();
  virtual Integer GetDefaultVScrollUnit() { return kDefaultVScrollUnit; }
  virtual std::unique_ptr<TLogPalette> CreateLogPalette();
  virtual void UpdatePalette();
  // The in-place value's cell editor (a table cell's editing control); none in this class.
  virtual TWinControl* GetCellEditorOf(TkxCustomValue* /*value*/) { return nullptr; }
  // Deselects the value whose in-place editing ends (the formatted document does it).
  virtual void DeselectInplaceValue(TkxCustomValue* /*value*/) {}

  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;

  // The wheel step in units for one notch.
  Integer WheelScrollUnits();
  bool disableNoScroll_ = false;
  Integer vScrollUnit_ = 1;

 private:
  Integer Div(Integer y) const { return kx::Div(y, vScrollUnit_); }
  void SetBarInfo(Integer bar, Integer maximum, Integer page, Integer pos, bool disableNoScroll);
  void HideBar(Integer bar);
  void WMVScroll(TMessage& m);
  void WMHScroll(TMessage& m);
  Integer ThumbPos(Integer bar, const TMessage& m);

  TBorderStyle borderStyle_ = bsNoBorder;
  bool tracking_ = true;
  bool fixedBackground_ = false;
  bool vScrollVisible_ = true;
  bool hScrollVisible_ = true;
  bool updatingScroll_ = false;
  Integer vScrollMax_ = 0;
  Integer vScrollPage_ = 0;
  Integer hScrollMax_ = 0;
  Integer hScrollPage_ = 0;
  TKxBiDiMode biDiMode_ = kxbdNoEffect;
  Integer hScrollPos_ = 0;
  Integer vScrollPos_ = 0;
  Integer hRange_ = 0;
  Integer vRange_ = 0;
  bool keyboardScroll_ = true;
  TCusDocElement* inplaceOwner_ = nullptr;
  TkxCustomValue* inplaceValue_ = nullptr;
  uintptr_t themeHandle_ = 0;
  void* palette_ = nullptr;
  std::unique_ptr<TLogPalette> logPalette_;
};

}  // namespace kx
