/*
 * Implements panels, shapes, images, radio groups, splitters, scroll boxes and the button and
 * spin-edit variants on top of the base control classes. Constructors write default sizes straight
 * into the inherited fields, and most state changes end in Invalidate, with Paint drawing from the
 * current fields later. The splitter and the speed button have no link to their partners: they
 * search the parent's control list each time. The scroll box scrolls by moving its children, so
 * their Top and Left are relative to the visible area, and its position changes go through
 * SetScrollPosition.
 */
#include "platform/controls/ExtCtrls.h"

#include <algorithm>
#include <cstdlib>

#include "platform/controls/Forms.h"
#include "platform/rtl/CodePage.h"

namespace kx {

TPanel::TPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  width_ = 185;
  height_ = 41;
}

// Shrinks the inherited rectangle by the border and by one BevelWidth for each bevel in use:
// BorderWidth 2 and two bevels of width 1 take 4 pixels off each side. Right and Bottom are held
// at Left and Top or beyond, so a panel smaller than its frame gets an empty rectangle, not an
// inverted one.
TRect TPanel::GetClientRect() const {
  TRect r = TCustomControl::GetClientRect();
  Integer inset = BorderWidth + (BevelOuter != bvNone ? BevelWidth : 0) + (BevelInner != bvNone ? BevelWidth : 0);
  r.Left += inset;
  r.Top += inset;
  r.Right = std::max(r.Left, r.Right - inset);
  r.Bottom = std::max(r.Top, r.Bottom - inset);
  return r;
}

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
  width_ = 50;
  height_ = 50;
}

TShape::TShape(TComponent* AOwner) : TGraphicControl(AOwner) {
  width_ = 65;
  height_ = 65;
  // Changing a property of the pen or brush in place does not pass through the shape, so these
  // hooks are what makes it repaint.
  Pen.OnChange = [this](TGraphicsObject*) { Invalidate(); };
  Brush.OnChange = [this](TGraphicsObject*) { Invalidate(); };
}

void TShape::Paint() {
  TCanvas* c = GetCanvas();
  c->Pen()->Assign(Pen);
  c->Brush()->Assign(Brush);
  const Integer pw = Pen.GetWidth() / 2;
  Integer w = width_ - pw, h = height_ - pw;
  // Square kinds use the shorter side and stay at the top left: a 65 by 40 control with a 1-pixel
  // pen draws a 40 by 40 square.
  if (Shape == stSquare || Shape == stRoundSquare || Shape == stCircle) w = h = std::min(w, h);
  const Integer x = pw, y = pw;
  switch (Shape) {
    case stRoundRect:
    case stRoundSquare:
      c->RoundRect(x, y, x + w, y + h, std::min(w, h) / 4, std::min(w, h) / 4);
      break;
    case stEllipse:
    case stCircle:
      c->Ellipse(x, y, x + w, y + h);
      break;
    default:
      c->Rectangle(x, y, x + w, y + h);
      break;
  }
}

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) {
  width_ = 105;
  height_ = 105;
}

void TPaintBox::Paint() {
  if (OnPaint) OnPaint(this);
}

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner) {
  width_ = 105;
  height_ = 105;
}

// Takes ownership of the graphic; null clears the image. With AutoSize the control takes the
// picture's size, but an empty graphic leaves the bounds alone.
void TImage::SetGraphic(std::unique_ptr<TGraphic> graphic) {
  graphic_ = std::move(graphic);
  if (AutoSize && graphic_ && !graphic_->Empty()) SetBounds(left_, top_, graphic_->GetWidth(), graphic_->GetHeight());
  Invalidate();
}

// Gives a canvas to draw on, which needs a bitmap. Any other graphic, or none, is replaced by a
// new bitmap of the control's size, with the old picture drawn into it unscaled from the top left,
// so what lies beyond the control's size is lost. The canvas belongs to the bitmap and must not be
// kept across SetGraphic.
TCanvas* TImage::GetCanvas() {
  auto* bitmap = dynamic_cast<TBitmap*>(graphic_.get());
  if (!bitmap) {
    auto fresh = std::make_unique<TBitmap>();
    // At least 1 by 1, so that a control with no area still gets a bitmap that can be drawn on.
    fresh->SetSize(std::max(width_, 1), std::max(height_, 1));
    if (graphic_ && !graphic_->Empty()) {
      TRect r = Rect(0, 0, graphic_->GetWidth(), graphic_->GetHeight());
      graphic_->Draw(*fresh->Canvas(), r);
    }
    bitmap = fresh.get();
    graphic_ = std::move(fresh);
  }
  return bitmap->Canvas();
}

// Works out where the picture goes in client coordinates. Proportional without Stretch only
// shrinks a picture that is too large; with Stretch it also enlarges. Center is applied last, to
// the scaled size, and gives negative offsets when an unscaled picture is larger than the control.
TRect TImage::DestRect() const {
  if (!graphic_ || graphic_->Empty()) return TRect();
  Integer w = graphic_->GetWidth(), h = graphic_->GetHeight();
  Integer cw = ClientWidth(), ch = ClientHeight();
  if (Stretch || (Proportional && (w > cw || h > ch))) {
    if (Proportional && w > 0 && h > 0) {
      // Compares the two aspect ratios by cross-multiplying in 64 bits, which avoids both rounding
      // and overflow. A 200 by 100 picture in a 100 by 100 area compares 10000 with 20000, so the
      // width limits it and the result is 100 by 50.
      if (Int64(cw) * h > Int64(ch) * w) {
        w = Integer(Int64(w) * ch / h);
        h = ch;
      } else {
        h = Integer(Int64(h) * cw / w);
        w = cw;
      }
    } else {
      w = cw;
      h = ch;
    }
  }
  Integer x = Center ? (cw - w) / 2 : 0;
  Integer y = Center ? (ch - h) / 2 : 0;
  return Rect(x, y, x + w, y + h);
}

void TImage::Paint() {
  if (graphic_ && !graphic_->Empty()) graphic_->Draw(canvas_, DestRect());
}

TRadioGroup::TRadioGroup(TComponent* AOwner) : TCustomControl(AOwner) {
  width_ = 185;
  height_ = 105;
  items_.OnListChange = [this] {
    // A shorter list can leave the index past the end; the selection is then dropped without a
    // Click.
    if (itemIndex_ >= items_.Count()) itemIndex_ = -1;
    if (Widget()) Widget()->ContentChanged();
    Invalidate();
  };
}

// An index out of range means no selection. A real change also calls Click, so setting the index
// from code acts like a choice by the user; setting the same index again does nothing.
void TRadioGroup::SetItemIndex(Integer v) {
  if (v < -1 || v >= items_.Count()) v = -1;
  if (itemIndex_ == v) return;
  itemIndex_ = v;
  ContentChanged();
  Click();
}

// ---------------------------------------------------------------------------------------------
// Splitter

TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner) {
  width_ = 3;
  height_ = 100;
  align_ = alLeft;
  cursor_ = crHSplit;
}

// The control that the splitter resizes is the nearest visible one before it in the parent's list
// with the same alignment. The order of creation or insertion therefore matters: controls after
// the splitter are not considered.
TControl* TSplitter::FindControl() const {
  if (!parent_) return nullptr;
  TControl* found = nullptr;
  for (Integer i = 0; i < parent_->ControlCount(); ++i) {
    TControl* c = parent_->Controls(i);
    if (c == this) break;
    if (c->GetAlign() == align_ && c->GetVisible()) found = c;
  }
  return found;
}

// Resizes the neighbour by delta pixels, positive to the right or down. A neighbour aligned left
// or top grows with it, one aligned right or bottom shrinks: at alRight, size 100 and delta 10
// give 90. MinSize is applied before OnCanResize, which can refuse the change through accept.
void TSplitter::MoveBy(Integer delta) {
  TControl* c = FindControl();
  if (!c || delta == 0) return;
  bool horizontal = align_ == alLeft || align_ == alRight;
  Integer size = horizontal ? c->GetWidth() : c->GetHeight();
  bool grows = align_ == alLeft || align_ == alTop;
  Integer newSize = std::max(MinSize, size + (grows ? delta : -delta));
  bool accept = true;
  if (OnCanResize) OnCanResize(this, newSize, accept);
  if (!accept || newSize == size) return;
  if (horizontal)
    c->SetWidth(newSize);
  else
    c->SetHeight(newSize);
  if (parent_) parent_->AlignControls();
  if (OnMoved) OnMoved(this);
}

void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  dragging_ = true;
  // Kept in screen coordinates because the splitter itself moves during the drag, which would
  // shift its local coordinates under a still pointer.
  downAt_ = ClientToScreen(Point(X, Y));
}

void TSplitter::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  if (!dragging_) return;
  TPoint p = ClientToScreen(Point(X, Y));
  bool horizontal = align_ == alLeft || align_ == alRight;
  Integer delta = horizontal ? p.X - downAt_.X : p.Y - downAt_.Y;
  if (delta == 0) return;
  MoveBy(delta);
  // Each move is measured from the previous one, since the neighbour already has its new size: a
  // pointer going from 100 to 110 to 115 yields deltas of 10 and 5.
  downAt_ = p;
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // Ends the drag before the inherited handling, so code run from there already sees it finished.
  // Release of any button ends it.
  dragging_ = false;
  TGraphicControl::MouseUp(Button, Shift, X, Y);
}

// ---------------------------------------------------------------------------------------------
// Scroll box

TScrollBox::TScrollBox(TComponent* AOwner) : TCustomControl(AOwner) {
  width_ = 185;
  height_ = 41;
  HandleMessage(WM_VSCROLL, [this](TMessage& m) {
    Integer code = LoWord(m.WParam);
    TScrollInfo si;
    // The thumb position is asked for here because the scroll message itself carries only 16 bits
    // of it.
    si.fMask = SIF_TRACKPOS;
    GetScrollInfo(SB_VERT, si);
    Integer pos = VertScrollBar.Position;
    switch (code) {
      case SB_LINEUP: pos -= VertScrollBar.Increment; break;
      case SB_LINEDOWN: pos += VertScrollBar.Increment; break;
      case SB_PAGEUP: pos -= ClientHeight(); break;
      case SB_PAGEDOWN: pos += ClientHeight(); break;
      // With Tracking off the content stays still during the drag and jumps once, at
      // SB_THUMBPOSITION.
      case SB_THUMBTRACK: if (!VertScrollBar.Tracking) return; pos = si.nTrackPos; break;
      case SB_THUMBPOSITION: pos = si.nTrackPos; break;
      case SB_TOP: pos = 0; break;
      // Range lies past the last valid position; SetScrollPosition brings it back to Range less
      // the page.
      case SB_BOTTOM: pos = VertScrollBar.Range; break;
      default: return;
    }
    SetScrollPosition(SB_VERT, pos);
  });
  HandleMessage(WM_HSCROLL, [this](TMessage& m) {
    Integer code = LoWord(m.WParam);
    TScrollInfo si;
    si.fMask = SIF_TRACKPOS;
    GetScrollInfo(SB_HORZ, si);
    Integer pos = HorzScrollBar.Position;
    switch (code) {
      case SB_LINELEFT: pos -= HorzScrollBar.Increment; break;
      case SB_LINERIGHT: pos += HorzScrollBar.Increment; break;
      case SB_PAGELEFT: pos -= ClientWidth(); break;
      case SB_PAGERIGHT: pos += ClientWidth(); break;
      case SB_THUMBTRACK: if (!HorzScrollBar.Tracking) return; pos = si.nTrackPos; break;
      case SB_THUMBPOSITION: pos = si.nTrackPos; break;
      case SB_LEFT: pos = 0; break;
      case SB_RIGHT: pos = HorzScrollBar.Range; break;
      default: return;
    }
    SetScrollPosition(SB_HORZ, pos);
  });
}

// Moves the content to pos, clamped so that the last page ends at Range: Range 500 and a page of
// 200 allow 0 to 300. Children shift by the opposite of the change, so going from 100 to 150 moves
// each one by -50. An unchanged position returns early, without touching children or bar.
void TScrollBox::SetScrollPosition(Integer bar, Integer pos) {
  TControlScrollBar& sb = bar == SB_VERT ? VertScrollBar : HorzScrollBar;
  Integer page = bar == SB_VERT ? ClientHeight() : ClientWidth();
  pos = std::max(0, std::min(pos, std::max(0, sb.Range - page)));
  Integer delta = sb.Position - pos;
  if (delta == 0) return;
  sb.Position = pos;
  for (Integer i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (bar == SB_VERT)
      c->SetTop(c->GetTop() + delta);
    else
      c->SetLeft(c->GetLeft() + delta);
  }
  SetScrollPos(bar, pos, true);
  Invalidate();
}

void TScrollBox::UpdateScrollBars() {
  for (Integer bar : {SB_HORZ, SB_VERT}) {
    TControlScrollBar& sb = bar == SB_VERT ? VertScrollBar : HorzScrollBar;
    TScrollInfo si;
    si.fMask = SIF_ALL;
    si.nMin = 0;
    // The bar's maximum is inclusive, hence Range - 1. A bar that is not Visible gets an empty
    // range.
    si.nMax = sb.Visible ? std::max(0, sb.Range - 1) : 0;
    si.nPage = Cardinal(bar == SB_VERT ? ClientHeight() : ClientWidth());
    si.nPos = sb.Position;
    SetScrollInfo(bar, si, true);
    // A larger client area can make the old position too high. With Range 500, a page grown from
    // 200 to 300 pulls position 300 back to 200, and the children move down by 100.
    SetScrollPosition(bar, sb.Position);
  }
}

// Scrolls just far enough to show a direct child; others are ignored. Its coordinates already
// include the scrolling, so they are added to the current position: top 250, height 30 and a
// client height of 200 at position 0 scroll to 80. A child that starts above or left of the view
// is aligned by that edge first.
void TScrollBox::ScrollInView(TControl* control) {
  if (!control || control->GetParent() != this) return;
  if (control->GetTop() < 0)
    SetScrollPosition(SB_VERT, VertScrollBar.Position + control->GetTop());
  else if (control->GetTop() + control->GetHeight() > ClientHeight())
    SetScrollPosition(SB_VERT, VertScrollBar.Position + control->GetTop() + control->GetHeight() - ClientHeight());
  if (control->GetLeft() < 0)
    SetScrollPosition(SB_HORZ, HorzScrollBar.Position + control->GetLeft());
  else if (control->GetLeft() + control->GetWidth() > ClientWidth())
    SetScrollPosition(SB_HORZ, HorzScrollBar.Position + control->GetLeft() + control->GetWidth() - ClientWidth());
}

// ---------------------------------------------------------------------------------------------
// Buttons

void TBitBtn::SetKind(TBitBtnKind v) {
  kind_ = v;
  // Indexed by the kind's numeric value, so the entries must stay in the order of TBitBtnKind and
  // grow with it.
  static const TModalResult results[] = {mrNone, mrOk,     mrCancel, mrNone, mrYes, mrNo,
                                         mrNone, mrAbort,  mrRetry,  mrIgnore, mrAll};
  ModalResult = results[v];
  if (v == bkOK || v == bkYes) Default = true;
  if (v == bkCancel || v == bkNo) Cancel = true;
}

void TBitBtn::Click() {
  // A close button closes its parent form first and then calls OnClick itself, bypassing
  // TButton::Click. Without a parent form it acts as an ordinary button.
  if (kind_ == bkClose) {
    if (TForm* form = GetParentForm()) {
      form->Close();
      if (OnClick) OnClick(this);
      return;
    }
  }
  TButton::Click();
}

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner) {
  width_ = 23;
  height_ = 22;
}

void TSpeedButton::SetDown(bool v) {
  // A button outside any group cannot stay down.
  if (GroupIndex == 0) v = false;
  if (down_ == v) return;
  if (!v && !AllowAllUp) {
    // The last button of a group stays down unless the group allows all up.
    bool other = false;
    if (parent_)
      for (Integer i = 0; i < parent_->ControlCount(); ++i)
        if (auto* b = dynamic_cast<TSpeedButton*>(parent_->Controls(i)); b && b != this && b->GroupIndex == GroupIndex && b->down_) other = true;
    if (!other) return;
  }
  down_ = v;
  if (v && parent_) {
    for (Integer i = 0; i < parent_->ControlCount(); ++i) {
      auto* b = dynamic_cast<TSpeedButton*>(parent_->Controls(i));
      // Only siblings under the same parent with the same GroupIndex are released. Their field is
      // set directly, so no Click runs for them.
      if (b && b != this && b->GroupIndex == GroupIndex && b->down_) {
        b->down_ = false;
        b->Invalidate();
      }
    }
  }
  Invalidate();
}

void TSpeedButton::Paint() {
  TCanvas* c = GetCanvas();
  TRect r = Rect(0, 0, width_, height_);
  // A flat button that is up draws no face or edges, leaving what is behind it visible. Swapping
  // the two edge colours makes the button look pressed.
  if (!Flat || down_) {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(r);
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetColor(down_ ? clBtnShadow : clBtnHighlight);
    c->MoveTo(0, height_ - 1);
    c->LineTo(0, 0);
    c->LineTo(width_ - 1, 0);
    c->Pen()->SetColor(down_ ? clBtnHighlight : clBtnShadow);
    c->LineTo(width_ - 1, height_ - 1);
    // LineTo leaves out its end point, so going to -1 paints the corner pixel at 0.
    c->LineTo(-1, height_ - 1);
  }
  // The caption shifts by one pixel right and down while the button is pressed.
  if (down_) r = Rect(1, 1, width_ + 1, height_ + 1);
  c->Brush()->SetStyle(bsClear);
  c->Font()->SetColor(GetEnabled() ? clBtnText : clGrayText);
  c->DrawText(Utf8ToWide(GetCaption()), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// The down state changes before the inherited Click, so a click handler reads the new state.
// Clicking the button that is down releases it only with AllowAllUp.
void TSpeedButton::Click() {
  if (GroupIndex != 0) {
    if (!down_)
      SetDown(true);
    else if (AllowAllUp)
      SetDown(false);
  }
  TGraphicControl::Click();
}

TSpinEdit::TSpinEdit(TComponent* AOwner) : TCustomEdit(AOwner) { text_ = "0"; }

Integer TSpinEdit::CheckValue(Integer v) const {
  // Equal limits, such as both 0, mean that there is no limit.
  if (MaxValue != MinValue) v = std::max(MinValue, std::min(MaxValue, v));
  return v;
}

// Reads the leading number of the text, so "12abc" gives 12, and text without one gives MinValue.
// The result is clamped to 32 bits before the cast, as long can be wider, and then to the limits.
// The text itself stays as typed, so it can differ from the value returned.
Integer TSpinEdit::GetValue() const {
  char* end = nullptr;
  long v = std::strtol(text_.c_str(), &end, 10);
  if (end == text_.c_str()) return CheckValue(MinValue);
  if (v > 0x7FFFFFFFL) v = 0x7FFFFFFFL;
  if (v < -0x7FFFFFFFL - 1) v = -0x7FFFFFFFL - 1;
  return CheckValue(Integer(v));
}

void TSpinEdit::SetValue(Integer v) { SetText(std::to_string(CheckValue(v))); }

}  // namespace kx
