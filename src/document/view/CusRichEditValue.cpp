/*
 * Keeps two positions in step: FocusedItem, the index in this document, and the pair FocusedValue
 * and FocusedItemNo, which may point into a nested document and says where the focus rectangles
 * go. FocusNextControl moves both, first inside the document and then out to the form. Changes of
 * the pair are bracketed by two calls of ToggleFocusRects, one for the old place and one for the
 * new; on a canvas with a surface an unpaired call would leave a stray frame. PaintBuffered
 * brackets its repaint the same way.
 */
#include "document/view/CusRichEditValue.h"

#include "document/styles/StyleSheet.h"
#include "platform/controls/Forms.h"
#include "platform/rtl/Exceptions.h"
#include "document/model/ValueStateScope.h"

namespace kx {

namespace {

// The next control of Container's tab order after Host (before it when moving backward) that
// lies outside Host, can take the focus and is a tab stop; nil when the walk comes back round.
TWinControl* NextTabControl(TWinControl* container, TWinControl* host, bool forward) {
  std::vector<TWinControl*> list;
  container->GetTabOrderList(list);
  if (list.empty()) return nullptr;
  const Integer n = Integer(list.size());
  Integer start = -1;
  for (Integer i = 0; i < n && start < 0; ++i)
    if (list[size_t(i)] == host) start = i;
  // A host missing from the list still gives a full order: forward starts at n - 1 so that the
  // first step lands on 0, backward starts at 0 and first lands on n - 1.
  if (start < 0) start = forward ? n - 1 : 0;
  Integer i = start;
  for (;;) {
    i = forward ? (i + 1) % n : (i + n - 1) % n;
    if (i == start) return nullptr;
    TWinControl* w = list[size_t(i)];
    bool inside = false;
    // Walking up the parents also excludes controls embedded in the host, which the tab order may
    // list next to it.
    for (TControl* c = w; c && !inside; c = c->GetParent()) inside = c == host;
    if (!inside && w->CanFocus() && w->GetTabStop()) return w;
  }
}

}  // namespace

// The focus pair is dropped before the base clears the lines, so it does not outlive the content
// it refers to.
void TkxCusRichEditValue::ClearLines() {
  if (Lines.Count() > 0) {
    FocusedItemNo = -1;
    FocusedValue = nullptr;
  }
  TkxCusRichValue::ClearLines();
}

void TkxCusRichEditValue::SetFocusedItem(Integer index, TkxCusRichValue* value, Integer itemNo) {
  if (FocusedItemNo >= 0 && FocusedValue && FocusedItemNo < FocusedValue->ItemCount())
    FocusedValue->GetItem(FocusedItemNo)->MouseLeave();
  TkxCusRichValue::SetFocusedItem(index, value, itemNo);
  FocusedItemNo = itemNo;
  FocusedValue = value;
}

void TkxCusRichEditValue::Deselect(TCusDocElement* keepItem, bool notify) {
  // Leaving the focused item can lead back into Deselect; the state bit makes such a nested call
  // skip this block and go straight to the base.
  if (!(State & kxdsDeselecting)) {
    TValueStateScope guard(*this, kxdsDeselecting);
    LeaveFocusedItem();
    if (FocusedItemNo != -1) RefreshHost();
    FocusedItemNo = -1;
    FocusedValue = nullptr;
  }
  TkxCusRichValue::Deselect(keepItem, notify);
}

// The click may move the focus: the first toggle works on the old item's rectangles, the second on
// those of whatever item is focused afterwards.
void TkxCusRichEditValue::MouseUp(Integer button, Integer shift, Integer x, Integer y) {
  ToggleFocusRects();
  TkxCusRichValue::MouseUp(button, shift, x, y);
  ToggleFocusRects();
}

std::vector<TRect> TkxCusRichEditValue::FocusRects() {
  std::vector<TRect> rects;
  TkxCusRichValue* value = FocusedValue;
  if (FocusedItemNo < 0 || !value || FocusedItemNo >= value->ItemCount()) return rects;
  if (!value->GetItem(FocusedItemNo)->QueryFlagEx(4, GetStyle())) return rects;
  Integer vx = 0, vy = 0, ox = 0, oy = 0;
  value->GetOriginInParent(vx, vy);
  GetOriginInParent(ox, oy);
  Integer line = -1;
  value->GetItemFirstLine(FocusedItemNo, line);
  if (line < 0) return rects;
  // A wrapped item has several consecutive draw lines, and each gets its own rectangle.
  for (; line < value->Lines.Count() && value->Lines[line]->ItemNo == FocusedItemNo; ++line) {
    const TCanvasLine* l = value->Lines[line];
    // One pixel is added on every side. With vx 50, Left 10, scroll 20 and ox 0 the line starts at
    // 40 and the frame at 39; a width of 30 becomes 32.
    const Integer left = vx + l->Left - GetHScrollPos() - ox - 1;
    const Integer top = vy + l->Top - GetVScrollPos() - oy - 1;
    rects.push_back(Bounds(left, top, l->Width + 2, l->Height + 2));
  }
  return rects;
}

void TkxCusRichEditValue::DrawFocusRects(TCanvas& canvas) {
  const std::vector<TRect> rects = FocusRects();
  if (rects.empty()) return;
  canvas.Font()->SetColor(clBlack);
  canvas.Brush()->SetStyle(bsSolid);
  for (const TRect& r : rects) canvas.DrawFocusRect(r);
}

void TkxCusRichEditValue::ToggleFocusRects() {
  TCanvas* canvas = GetCanvas();
  if (canvas && canvas->GetSurface()) {
    DrawFocusRects(*canvas);
    return;
  }
  for (const TRect& r : FocusRects()) InvalidateHostRect(r);
}

void TkxCusRichEditValue::FocusNextControl(bool backward, TWinControl* control) {
  // The bit works once: the skipped move clears it, and the next call moves the focus normally.
  if (State & kxdsSkipFocusMove) {
    State &= ~Cardinal(kxdsSkipFocusMove);
    return;
  }
  TWinControl* host = GetHostControl();
  if (control) {
    try {
      if (control->GetParentForm() != (host ? host->GetParentForm() : nullptr)) return;
    } catch (const Exception&) {
      // A control whose form cannot be determined counts as no control, so an item that already
      // has the focus keeps it.
      control = nullptr;
    }
  }
  const Integer focusedBefore = FocusedItem;
  if (focusedBefore != -1 && !control) return;
  if (control) {
    Integer c = -1;
    // The current item is asked before the whole document is searched. Finding the owner makes it
    // the current item, so the search below continues from the embedded control.
    if (focusedBefore >= 0 && focusedBefore < ItemCount() &&
        GetItem(focusedBefore)->OwnsControl(control))
      c = focusedBefore;
    else
      c = FindControlItem(control);
    if (c != -1) {
      ToggleFocusRects();
      if (FocusedValue) FocusedValue->LeaveFocusedItem();
      FocusedItem = c;
      TCusDocElement* item = GetItem(c);
      item->GetControlPlace(control, FocusedValue, FocusedItemNo);
      if (item->QueryFlag(7)) {
        FocusedItemNo = c;
        FocusedValue = this;
      }
      ToggleFocusRects();
    }
  }

  ToggleFocusRects();
  if (FocusedValue) FocusedValue->LeaveFocusedItem();
  // Read after the block above, which may have just set FocusedItem, and before the search result
  // replaces it.
  const bool controlItemFocused = FocusedItem != -1;
  // The search writes the new place into FocusedValue and FocusedItemNo but leaves them alone when
  // it finds nothing, hence the reset on -1. From -1 it starts at the first item, or at the last
  // when moving backward.
  const Integer found = FindNextFocusItem(FocusedItem, !backward, FocusedValue, FocusedItemNo);
  if (found == -1) {
    FocusedItemNo = -1;
    FocusedValue = nullptr;
  }
  // The focus came from elsewhere and no item can take it, so the editor itself does. A Tab
  // pressed in the editor has control equal to host and goes on to the form instead.
  if (control != host && found == -1 && !controlItemFocused) {
    if (host && host->CanFocus()) host->SetFocus();
    return;
  }
  FocusedItem = found;
  if (FocusedItemNo != -1 && FocusedValue) FocusedValue->GetItem(FocusedItemNo)->FocusControl();
  ToggleFocusRects();

  if (found != -1) {
    Integer line = -1;
    if (FocusedValue) FocusedValue->GetItemFirstLine(FocusedItemNo, line);
    if (line >= 0) {
      // Only the item's first draw line is scrolled into view.
      const TCanvasLine* l = FocusedValue->Lines[line];
      FocusedValue->ScrollIntoView(l->Left, l->Top, l->Height, l->Width);
    }
    return;
  }
  if (!host) return;
  if (KeepsKeyboard) {
    if (!host->Focused() && host->CanFocus()) host->SetFocus();
    return;
  }
  TWinControl* container = host->GetParentForm();
  if (!container) container = host->GetParent();
  TWinControl* next = container ? NextTabControl(container, host, !backward) : nullptr;
  if (next)
    next->SetFocus();
  else if (focusedBefore != -1)
    FocusNextControl(backward, host);
}

void TkxCusRichEditValue::ActivateFocusedItem() {
  if (FocusedItemNo < 0 || !FocusedValue || FocusedItemNo >= FocusedValue->ItemCount()) return;
  // The item's jump number counts in the document that holds it.
  FocusedValue->GetItem(FocusedItemNo)->ExecuteJump(FocusedValue);
}

void TkxCusRichEditValue::PaintBuffered() {
  TCanvas* canvas = GetCanvas();
  if (!canvas || !canvas->GetSurface()) return;
  const TRect clip = canvas->GetClipRect();
  // The focus frame and the drop caret are XOR drawings: erased before, drawn again after.
  DrawFocusRects(*canvas);
  DrawDropCaretPixels(*canvas);
  // With an empty clip nothing is copied, and the two pairs of XOR drawings simply cancel out.
  if (clip.Width() > 0 && clip.Height() > 0) {
    TMemorySurface bitmap(clip.Width(), clip.Height());
    const TPixelSurface* device = canvas->GetSurface();
    // The bitmap takes the device's resolution, so that text is measured as on the target canvas.
    bitmap.SetDevice(device->DpiX(), device->DpiY(), false);
    bool failed = false;
    {
      TCanvas memory(&bitmap);
      BeforePaint(memory);
      PaintBackground(memory, clip);
      AfterPaintBackground(memory);
      try {
        PaintLines(memory, clip);
      } catch (const Exception&) {
        // A failure while painting lines does not end the paint: AfterPaintLines still runs, and
        // whatever reached the bitmap is copied.
        failed = true;
      }
      AfterPaintLines(memory);
      canvas->BitBlt(clip.Left, clip.Top, clip.Width(), clip.Height(), &memory, 0, 0, SRCCOPY);
    }
    if (failed) {
      TFont* font = canvas->Font();
      font->SetName("Arial");
      font->SetSize(10);
      font->SetColor(clBlack);
      font->SetStyle(TFontStyles());
      canvas->Brush()->SetColor(clWhite);
    }
  }
  // These must follow the copy, which would otherwise overwrite them.
  DrawDropCaretPixels(*canvas);
  DrawFocusRects(*canvas);
}

}  // namespace kx
