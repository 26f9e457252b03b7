/*
 * Base of a scrolling window control that can host an editor in place. Scroll bar messages, keys
 * and the mouse wheel are turned into target positions, vertical ones counted in units of
 * vScrollUnit_ pixels and horizontal ones in pixels. The position setters bring the target into
 * range, move the picture and the child controls by the difference, then raise the scrolled event.
 * UpdateScrollBars takes new ranges and needs a window handle, so the first ranges are set during
 * window creation. A separate slot holds the value being edited in place; its editor receives the
 * focus given to this control.
 */
#include "editor/control/ScrollControl.h"

#include <algorithm>

#include "document/model/CustomValue.h"
#include "document/model/DocItem.h"
#include "platform/controls/Forms.h"
#include "platform/rtl/Arithmetic.h"

namespace kx {

TMyCustomControl::TMyCustomControl(TComponent* AOwner) : TCustomControl(AOwner) {
  SetTabStop(true);
  BorderWidth = 0;
  ControlStyle |= csReplicatable;
  HandleMessage(WM_VSCROLL, [this](TMessage& m) { WMVScroll(m); });
  HandleMessage(WM_HSCROLL, [this](TMessage& m) { WMHScroll(m); });
  // Asks for the arrow keys, which a dialog would otherwise use to move the focus; KeyDown scrolls
  // with them.
  HandleMessage(WM_GETDLGCODE, [](TMessage& m) { m.Result = DLGC_WANTARROWS; });
  HandleMessage(WM_SETFOCUS, [this, inherited = InheritedHandler(WM_SETFOCUS)](TMessage& m) {
    inherited(m);
    // Pass the focus on to the in-place editor, unless this control or an enclosing editor
    // control is being destroyed.
    for (TControl* c = this; c; c = c->GetParent())
      if (dynamic_cast<TMyCustomControl*>(c) && c->HasState(csDestroying)) return;
    if (TWinControl* editor = GetInplaceEditor()) editor->SetFocus();
  });
  auto repaintAfter = [this](Cardinal msg) {
    // The previous handler is captured before the new one is installed, so the lambda calls the
    // old handler and not itself.
    HandleMessage(msg, [this, inherited = InheritedHandler(msg)](TMessage& m) {
      inherited(m);
      Invalidate();
    });
  };
  repaintAfter(WM_QUERYNEWPALETTE);
  repaintAfter(WM_PALETTECHANGED);
  HandleMessage(WM_THEMECHANGED, [this, inherited = InheritedHandler(WM_THEMECHANGED)](TMessage& m) {
    inherited(m);
    FreeThemeHandle();
    CreateThemeHandle();
    Invalidate();
    m.Result = 1;
  });
}

TMyCustomControl::~TMyCustomControl() {
  // The window goes here, while the members that its message handlers use still exist.
  DestroyHandle();
  palette_ = nullptr;
  logPalette_.reset();
}

// Window ---------------------------------------------------------------------------------------

void TMyCustomControl::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // The platform's controls are always drawn in the three-dimensional style: a single border is
  // a sunken client edge.
  if (borderStyle_ == bsSingleBorder) Params.ExStyle |= WS_EX_CLIENTEDGE;
  if (biDiMode_ == kxbdRToL) Params.ExStyle |= WS_EX_LEFTSCROLLBAR;
  // Both bars belong to the window style even when one is switched off; HideBar makes a bar vanish
  // through its range instead.
  Params.Style |= WS_VSCROLL | WS_HSCROLL | WS_CLIPCHILDREN;
  // While this is false, the disableNoScroll argument of UpdateScrollBars has no effect.
  disableNoScroll_ = false;
}

void TMyCustomControl::CreateWnd() {
  TCustomControl::CreateWnd();
  // The unit comes before the ranges because InitScrollRanges divides the client height by it.
  vScrollUnit_ = GetDefaultVScrollUnit();
  ResetScrollPositions();
  CreateThemeHandle();
  InitScrollRanges();
}

void TMyCustomControl::DestroyWnd() {
  TCustomControl::DestroyWnd();
  FreeThemeHandle();
}

void TMyCustomControl::ResetScrollPositions() {
  hScrollPos_ = 0;
  vScrollPos_ = 0;
}

void TMyCustomControl::InitScrollRanges() {
  // The starting range is exactly one page, so there is nothing to scroll: a client width of 600
  // gives positions 0 to 599 with a page of 600.
  UpdateScrollBars(ClientWidth(), ClientHeight() / std::max(1, vScrollUnit_), true, true);
}

// This platform has no visual-style library: the border is the framework's.
void TMyCustomControl::CreateThemeHandle() { themeHandle_ = 0; }
void TMyCustomControl::FreeThemeHandle() { themeHandle_ = 0; }

void TMyCustomControl::SetBorderStyle(TBorderStyle value) {
  if (value == borderStyle_) return;
  borderStyle_ = value;
  // The border is read in CreateParams, so an existing window must be built anew. CreateWnd then
  // puts both scroll positions back to 0.
  if (HandleAllocated()) RecreateWnd();
}

void TMyCustomControl::SetBiDiMode(TKxBiDiMode value) {
  if (value == biDiMode_) return;
  biDiMode_ = value;
  if (HandleAllocated()) RecreateWnd();
}

// Scroll bars ----------------------------------------------------------------------------------

void TMyCustomControl::SetBarInfo(Integer bar, Integer maximum, Integer page, Integer pos,
                                  bool disableNoScroll) {
  TScrollInfo si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
  if (disableNoScroll) si.fMask |= SIF_DISABLENOSCROLL;
  si.nMin = 0;
  // The maximum is inclusive, which is why callers pass their range less 1.
  si.nMax = maximum;
  si.nPage = Cardinal(std::max(0, page));
  si.nPos = pos;
  SetScrollInfo(bar, si, true);
}

void TMyCustomControl::HideBar(Integer bar) {
  TScrollInfo si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  GetScrollInfo(bar, si);
  // A bar already in the hidden state is left alone, which saves a needless update of the window
  // frame.
  if (si.nMin == 0 && si.nMax == 1 && si.nPage == 2 && si.nPos == 0) return;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = 1;
  si.nPage = 2;
  si.nPos = 0;
  SetScrollInfo(bar, si, true);  // a page larger than the range hides the bar
}

void TMyCustomControl::UpdateScrollBars(Integer hRange, Integer vRange, bool setHorizontal,
                                        bool disableNoScroll) {
  // Showing or hiding a bar changes the client size and can lead back here; the nested call is
  // ignored. Without a handle the ranges are dropped, not stored.
  if (updatingScroll_ || !HandleAllocated()) return;
  updatingScroll_ = true;
  struct Guard {
    bool& flag;
    // Clears the flag on every way out, an exception included; otherwise later updates would be
    // ignored.
    ~Guard() { flag = false; }
  } guard{updatingScroll_};
  if (setHorizontal) {
    hRange_ = hRange;
    hScrollPage_ = ClientWidth();
    hScrollMax_ = hRange - 1;
    if (hScrollVisible_) {
      // Keeps the last page filled: with a range of 1000, a client width of 400 and a position of
      // 700, the position becomes 600.
      hScrollPos_ = std::max(0, std::min(hScrollPos_, hRange - ClientWidth()));
      SetBarInfo(SB_HORZ, hRange - 1, ClientWidth(), hScrollPos_, false);
    } else {
      HideBar(SB_HORZ);
    }
  }
  vRange_ = vRange;
  // The page is counted in scroll units: a height of 400 with a unit of 10 gives 40. With a range
  // of 100 the last position is then 60.
  vScrollPage_ = ClientHeight() / std::max(1, vScrollUnit_);
  vScrollMax_ = vRange - 1;
  vScrollPos_ = std::max(0, std::min(vScrollPos_, vRange - vScrollPage_));
  if (vScrollVisible_) {
    SetBarInfo(SB_VERT, vRange - 1, vScrollPage_, vScrollPos_, disableNoScroll && disableNoScroll_);
  } else {
    HideBar(SB_VERT);
  }
  // The update flag is still set here, so a handler that calls UpdateScrollBars changes nothing.
  if (OnResize) OnResize(this);
}

void TMyCustomControl::SetVScrollPos(Integer pos, bool redraw) {
  if (!HandleAllocated()) return;
  Integer old = vScrollPos_;
  vScrollPos_ = pos;
  if (vScrollVisible_) {
    SetScrollPos(SB_VERT, vScrollPos_, true);
    // The system limits the position to the bar's range, so the value is read back.
    vScrollPos_ = GetScrollPos(SB_VERT);
  } else {
    // A hidden bar holds a dummy range and cannot limit the position, so it is done here: maximum
    // 99 and page 40 allow 0 to 60.
    vScrollPos_ = std::max(0, std::min(vScrollPos_, vScrollMax_ - vScrollPage_ + 1));
  }
  TRect r = GetClientRect();
  if (old == vScrollPos_) return;
  // Scrolling forward gives a negative distance: from 10 to 13 with a unit of 10 is -30, so the
  // content moves up 30 pixels.
  Integer delta = (old - vScrollPos_) * vScrollUnit_;
  // With redrawing off the window is painted whole when it is turned on again.
  if (redraw && GetRedraw()) {
    // A fixed background must not travel with the text, so the pixels cannot be shifted and the
    // whole window is repainted.
    if (fixedBackground_) {
      ShiftChildControls(0, delta);
      Invalidate();
    } else {
      ScrollWindow(0, delta, &r);
      ShiftChildControls(0, delta);
      // Paints the uncovered strip at once, so that fast scrolling does not leave it blank.
      Update();
    }
  } else {
    ShiftChildControls(0, delta);
  }
  // Reached only after a real change of position; a request that is limited back to the old
  // position raises no event.
  DoVScrolled();
}

void TMyCustomControl::SetHScrollPos(Integer pos) {
  if (!HandleAllocated()) return;
  Integer old = hScrollPos_;
  hScrollPos_ = pos;
  if (hScrollVisible_) {
    SetScrollPos(SB_HORZ, hScrollPos_, true);
    hScrollPos_ = GetScrollPos(SB_HORZ);
  } else {
    hScrollPos_ = std::max(0, std::min(hScrollPos_, hScrollMax_ - hScrollPage_ + 1));
  }
  TRect r = GetClientRect();
  if (old == hScrollPos_) return;
  // Horizontal positions are already pixels, so no unit is applied.
  Integer delta = old - hScrollPos_;
  if (fixedBackground_ || !GetRedraw()) {
    ShiftChildControls(delta, 0);
    Invalidate();
  } else {
    ScrollWindow(delta, 0, &r);
    ShiftChildControls(delta, 0);
    Update();
  }
  DoHScrolled();
}

void TMyCustomControl::SetVScrollBarVisible(bool value) {
  if (value == vScrollVisible_) return;
  vScrollVisible_ = value;
  if (!HandleAllocated()) return;
  if (HasState(csLoading)) {
    UpdateScrollBars(hRange_, vRange_, true, true);
    return;
  }
  UpdateScrollBars(hRange_, vRange_, true, false);
  // The second pass lets the bar stay visible but disabled when everything fits.
  if (value && disableNoScroll_) {
    UpdateScrollBars(hRange_, vRange_, true, true);
    ShowScrollBar(SB_VERT, true);
  }
}

void TMyCustomControl::SetHScrollBarVisible(bool value) {
  if (value == hScrollVisible_) return;
  hScrollVisible_ = value;
  // Without a window this call does nothing, and the stored flag takes effect at the next update.
  UpdateScrollBars(hRange_, vRange_, true, true);
}

void TMyCustomControl::SetVScrollUnit(Integer unit) { vScrollUnit_ = unit; }

void TMyCustomControl::ShiftChildControls(Integer dx, Integer dy) {
  if (dx == 0 && dy == 0) return;
  for (Integer i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (dy != 0) {
      // The tag carries the child's vertical position and Top is derived from it, so the tag must
      // be set when a child is placed, as SetInplaceItem does.
      c->SetTag(c->GetTag() + dy);
      c->SetTop(ControlTagTop(c));
    }
    if (dx != 0) c->SetLeft(c->GetLeft() + dx);
  }
}

void TMyCustomControl::DoVScrolled() {
  if (OnVScrolled) OnVScrolled(this);
}

void TMyCustomControl::DoHScrolled() {
  if (OnHScrolled) OnHScrolled(this);
}

Integer TMyCustomControl::ThumbPos(Integer bar, const TMessage& m) {
  // The message carries the low 16 bits of the thumb position; the bar knows all of it.
  TScrollInfo si;
  si.fMask = SIF_TRACKPOS;
  // The full position is used if its low word matches the message: 70000 has the low word 4464, so
  // a message with 4464 yields 70000. Otherwise the message's own value counts.
  if (GetScrollInfo(bar, si) && LoWord(Cardinal(si.nTrackPos)) == HiWord(m.WParam))
    return si.nTrackPos;
  return HiWord(m.WParam);
}

void TMyCustomControl::WMVScroll(TMessage& m) {
  Integer pos = vScrollPos_;
  switch (Integer(LoWord(m.WParam))) {
    case SB_LINEUP: pos -= SmallStep; break;
    case SB_LINEDOWN: pos += SmallStep; break;
    case SB_PAGEUP: pos -= ClientHeight() / std::max(1, vScrollUnit_); break;
    case SB_PAGEDOWN: pos += ClientHeight() / std::max(1, vScrollUnit_); break;
    case SB_THUMBTRACK:
      // With tracking off the content stays put during the drag and moves when the thumb is
      // released.
      if (!tracking_) return;
      pos = ThumbPos(SB_VERT, m);
      break;
    case SB_THUMBPOSITION: pos = ThumbPos(SB_VERT, m); break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = vRange_; break;
    default: return;
  }
  VScrollTo(pos);
}

void TMyCustomControl::WMHScroll(TMessage& m) {
  Integer pos = hScrollPos_;
  switch (Integer(LoWord(m.WParam))) {
    // The line step is the same pixel distance as a vertical one, SmallStep units.
    case SB_LINELEFT: pos -= vScrollUnit_ * SmallStep; break;
    case SB_LINERIGHT: pos += vScrollUnit_ * SmallStep; break;
    case SB_PAGELEFT: pos -= ClientWidth(); break;
    case SB_PAGERIGHT: pos += ClientWidth(); break;
    case SB_THUMBTRACK:
      if (!tracking_) return;
      pos = ThumbPos(SB_HORZ, m);
      break;
    case SB_THUMBPOSITION: pos = ThumbPos(SB_HORZ, m); break;
    case SB_LEFT: pos = 0; break;
    // This lies past the last valid position; SetHScrollPos limits it, for example from 1000 to
    // 600 with a page of 400.
    case SB_RIGHT: pos = hRange_; break;
    default: return;
  }
  SetHScrollPos(pos);
}

void TMyCustomControl::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  // Keys are sent on as scroll messages, so they follow the same path as the bars. Key is read
  // after the inherited call, so a key set to 0 there scrolls nothing.
  if (!keyboardScroll_) return;
  switch (Key) {
    case VK_PRIOR: Perform(WM_VSCROLL, SB_PAGEUP, 0); break;
    case VK_NEXT: Perform(WM_VSCROLL, SB_PAGEDOWN, 0); break;
    case VK_END: Perform(WM_VSCROLL, SB_BOTTOM, 0); break;
    case VK_HOME: Perform(WM_VSCROLL, SB_TOP, 0); break;
    case VK_UP: Perform(WM_VSCROLL, SB_LINEUP, 0); break;
    case VK_DOWN: Perform(WM_VSCROLL, SB_LINEDOWN, 0); break;
    case VK_LEFT: Perform(WM_HSCROLL, SB_LINELEFT, 0); break;
    case VK_RIGHT: Perform(WM_HSCROLL, SB_LINERIGHT, 0); break;
    default: break;
  }
}

Integer TMyCustomControl::WheelScrollUnits() {
  Integer lines = GetWheelScrollLines();
  // A negative setting means a page per notch, whatever WheelStep is. Otherwise 3 lines give
  // exactly WheelStep units, and 5 lines with a WheelStep of 2 give 10 / 3, rounded to 3.
  if (lines < 0) return ClientHeight() / std::max(1, vScrollUnit_);
  return Integer(Round(double(WheelStep) * lines / 3.0));
}

bool TMyCustomControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  TCustomControl::DoMouseWheelDown(Shift, MousePos);
  VScrollTo(vScrollPos_ + WheelScrollUnits());
  return WheelStep != 0;
}

bool TMyCustomControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  TCustomControl::DoMouseWheelUp(Shift, MousePos);
  VScrollTo(vScrollPos_ - WheelScrollUnits());
  return WheelStep != 0;
}

// Palette --------------------------------------------------------------------------------------

std::unique_ptr<TLogPalette> TMyCustomControl::CreateLogPalette() {
  auto p = std::make_unique<TLogPalette>();
  p->Entries.resize(216);
  size_t i = 0;
  for (Integer b = 0; b < 6; ++b)
    for (Integer g = 0; g < 6; ++g)
      for (Integer r = 0; r < 6; ++r) {
        // Red runs fastest, so an entry's index is r + 6g + 36b: r 1, g 2, b 3 is entry 121 with
        // the levels 51, 102, 153.
        TPaletteEntry& e = p->Entries[i++];
        e.Red = Byte(r * 51);
        e.Green = Byte(g * 51);
        e.Blue = Byte(b * 51);
      }
  return p;
}

// The platform's screens are true-colour: no palette is ever realised, and the palette and its
// block are dropped.
void TMyCustomControl::UpdatePalette() {
  palette_ = nullptr;
  logPalette_.reset();
}

// In-place slot -------------------------------------------------------------------------------

TWinControl* TMyCustomControl::GetInplaceEditor() {
  // The editor is looked up from the value on each call and not stored, so no pointer to a freed
  // editor is kept here.
  return inplaceValue_ ? GetCellEditorOf(inplaceValue_) : nullptr;
}

TWinControl* TMyCustomControl::SetInplaceItem(TkxCustomValue* value, TCusDocElement* ownerItem) {
  if (value != inplaceValue_) {
    // The old editor is freed before its value is released, and the new value enters the slot
    // last, so releasing the old one cannot clear it.
    FreeInplaceEditor();
    ReleaseInplaceItem(inplaceValue_);
    inplaceValue_ = value;
    inplaceOwner_ = ownerItem;
  }
  TWinControl* editor = GetInplaceEditor();
  if (editor) editor->SetTag(editor->GetTop());
  return editor;
}

void TMyCustomControl::ReleaseInplaceItem(TkxCustomValue* value) {
  if (!inplaceValue_ || !value) return;
  // Read before the slot is emptied, since the deselection below needs it. A caller may name
  // either the slot's value or the one being edited inside it; others are ignored.
  TkxCustomValue* editing = inplaceValue_->GetEditingValue();
  if (value != inplaceValue_ && value != editing) return;
  // The slot is emptied first: deselecting a cell stops its in-place editing, which comes back
  // here and must find nothing left to release.
  TCusDocElement* owner = inplaceOwner_;
  inplaceValue_ = nullptr;
  inplaceOwner_ = nullptr;
  if (!HasState(csDestroying)) DeselectInplaceValue(editing);
  if (owner) owner->ResetChildState();
}

void TMyCustomControl::SetActiveInplaceValue(TkxCustomValue* value) {
  // Replaces the value without releasing the former one; a non-null value keeps the current owner
  // item.
  inplaceValue_ = value;
  if (!value) inplaceOwner_ = nullptr;
}

// Deleting null does nothing, so this may be called with no editor open.
void TMyCustomControl::FreeInplaceEditor() { delete GetInplaceEditor(); }

bool TMyCustomControl::IsEditorChainFocused() {
  TWinControl* c = this;
  while (c) {
    if (c->Focused()) return true;
    // Follows nested editors inward until one has the focus. An editor of another class is still
    // tested, but the chain ends with it.
    auto* editor = dynamic_cast<TMyCustomControl*>(c);
    if (!editor) return false;
    c = editor->GetInplaceEditor();
  }
  return false;
}

void TMyCustomControl::FocusAndActivate() {
  if (!CanFocus()) return;
  SetFocus();
  if (TForm* form = GetParentForm()) form->SetActiveControl(this);
}

void TMyCustomControl::CallFocusAndActivate(TControl* control) {
  if (auto* c = dynamic_cast<TMyCustomControl*>(control)) c->FocusAndActivate();
}

}  // namespace kx
