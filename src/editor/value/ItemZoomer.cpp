/*
 * Turns mouse positions into a new box size for one selected item and draws the handles and
 * outline that show it. The box is read from the draw line on each use, so that line must outlive
 * the frame. BeginDrag picks a handle and notes where it was grabbed, DragTo recomputes the New
 * edges from the untouched box, and EndDrag turns those edges into Width and Height. Mouse
 * positions come in window coordinates and are matched to the box by adding the scroll offset,
 * while drawing subtracts it.
 */
#include "editor/value/ItemZoomer.h"

#include <cstdlib>

#include "document/layout/DrawLine.h"
#include "document/model/DocItem.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/Arithmetic.h"

namespace kx {

namespace {

constexpr TColor kHandleGreen = 0x00FF00;

// A corner lies on two sides and a middle handle on one, so handle 0 is both left and top. The
// same four tests decide how a handle is displaced and which edges a drag moves.
bool IsLeftSide(Integer h) { return h == 0 || h == 3 || h == 7; }
bool IsRightSide(Integer h) { return h == 1 || h == 2 || h == 5; }
bool IsTopSide(Integer h) { return h == 0 || h == 1 || h == 4; }
bool IsBottomSide(Integer h) { return h == 2 || h == 3 || h == 6; }

}  // namespace

TKxItemZoomer::TKxItemZoomer(TCanvasLine* drawItem, Integer drawItemNo, TCusDocElement* item)
    : Width(drawItem->Width),
      Height(drawItem->Height),
      DrawItem(drawItem),
      DrawItemNo(drawItemNo),
      ItemNo(drawItem->ItemNo),
      Item(item) {}

Integer TKxItemZoomer::BoxLeft() const { return DrawItem->Left; }
Integer TKxItemZoomer::BoxTop() const { return DrawItem->Top; }
Integer TKxItemZoomer::BoxWidth() const { return DrawItem->Width; }
Integer TKxItemZoomer::BoxHeight() const { return DrawItem->Height; }

void TKxItemZoomer::HandlePos(Integer handle, Integer& x, Integer& y) const {
  const Integer w = BoxWidth(), h = BoxHeight();
  switch (handle) {
    case 0: x = 0, y = 0; break;
    case 1: x = w, y = 0; break;
    case 2: x = w, y = h; break;
    case 3: x = 0, y = h; break;
    case 4: x = w / 2, y = 0; break;
    case 5: x = w, y = h / 2; break;
    case 6: x = w / 2, y = h; break;
    default: x = 0, y = h / 2; break;
  }
}

void TKxItemZoomer::DisplayedHandlePos(Integer handle, Integer& x, Integer& y) const {
  HandlePos(handle, x, y);
  Byte placement = OutsideHandles;
  if (BoxWidth() < 12 || BoxHeight() < 12) placement = 1;
  // On a 100 by 50 box handle 2 shows at (97, 47) inside or (103, 53) outside. A placement other
  // than 0 or 1 leaves it on the edge.
  const Integer d = placement == 0 ? 3 : placement == 1 ? -3 : 0;
  if (IsLeftSide(handle)) x += d;
  if (IsRightSide(handle)) x -= d;
  if (IsTopSide(handle)) y += d;
  if (IsBottomSide(handle)) y -= d;
}

void TKxItemZoomer::DrawHandles(TCanvas& canvas, Integer scrollX, Integer scrollY) const {
  canvas.Pen()->SetWidth(1);
  canvas.Pen()->SetColor(clBlack);
  canvas.Pen()->SetStyle(psSolid);
  // With a clear brush the nested rectangles draw only their borders: a black ring around two
  // green ones.
  canvas.Brush()->SetStyle(bsClear);
  for (Integer h = 0; h < 8; ++h) {
    Integer x = 0, y = 0;
    DisplayedHandlePos(h, x, y);
    x += BoxLeft() - scrollX;
    y += BoxTop() - scrollY;
    canvas.Pen()->SetMode(pmCopy);
    canvas.Pen()->SetColor(clBlack);
    canvas.Rectangle(x - 3, y - 3, x + 3, y + 3);
    canvas.Pen()->SetColor(kHandleGreen);
    canvas.Rectangle(x - 2, y - 2, x + 2, y + 2);
    canvas.Rectangle(x - 1, y - 1, x + 1, y + 1);
  }
  canvas.Pen()->SetMode(pmCopy);
}

bool TKxItemZoomer::HitTest(Integer x, Integer y, Integer scrollX, Integer scrollY,
                            Integer& handle) const {
  const Integer px = x + scrollX - BoxLeft(), py = y + scrollY - BoxTop();
  for (Integer h = 0; h < 8; ++h) {
    Integer hx = 0, hy = 0;
    DisplayedHandlePos(h, hx, hy);
    // Where handles of a tiny box overlap, the lowest number wins.
    if (std::abs(hx - px) <= 3 && std::abs(hy - py) <= 3) {
      handle = h;
      return true;
    }
  }
  return false;
}

TCursor TKxItemZoomer::GetHandleCursor(Integer handle) {
  switch (handle) {
    case 0:
    case 2: return crSizeNWSE;
    case 1:
    case 3: return crSizeNESW;
    case 4:
    case 6: return crSizeNS;
    default: return crSizeWE;
  }
}

bool TKxItemZoomer::BeginDrag(Integer x, Integer y, Integer scrollX, Integer scrollY) {
  Integer h = 0;
  if (!HitTest(x, y, scrollX, scrollY, h)) return false;
  Dragging = true;
  Handle = Byte(h);
  Integer hx = 0, hy = 0;
  HandlePos(h, hx, hy);
  // The grab offset is taken from the undisplaced handle, so the box does not jump on the first
  // move. Handle 2 of a 100 by 50 box, pressed at its inside place (97, 47), gives -3 and -3, and
  // DragTo gets back to (100, 50).
  GrabX = x + scrollX - BoxLeft() - hx;
  GrabY = y + scrollY - BoxTop() - hy;
  // Starting from the present box means a click without a move ends with the same size.
  NewLeft = NewTop = 0;
  NewRight = BoxWidth();
  NewBottom = BoxHeight();
  Cancelled = false;
  return true;
}

void TKxItemZoomer::DragTo(TShiftState shift, Integer x, Integer y, Integer scrollX,
                           Integer scrollY) {
  const Integer w0 = BoxWidth(), h0 = BoxHeight();
  // Each move starts again from the original box, so rounding does not add up and a released Ctrl
  // or Shift takes effect at the next move.
  Integer left = 0, top = 0, right = w0, bottom = h0;
  const Integer px = x + scrollX - GrabX - BoxLeft();
  const Integer py = y + scrollY - GrabY - BoxTop();
  const Integer h = Handle;
  const bool movesLeft = IsLeftSide(h), movesRight = IsRightSide(h);
  const bool movesTop = IsTopSide(h), movesBottom = IsBottomSide(h);
  if (movesLeft) left = px;
  if (movesRight) right = px;
  if (movesTop) top = py;
  if (movesBottom) bottom = py;
  // Never thinner than 2 pixels.
  if (left >= right - 1) {
    if (movesLeft)
      left = right - 2;
    else if (movesRight)
      right = left + 2;
  }
  if (top >= bottom - 1) {
    if (movesTop)
      top = bottom - 2;
    else if (movesBottom)
      bottom = top + 2;
  }
  const bool ctrl = (shift & ssCtrl) != 0;
  if (ctrl) {
    // About the centre: the opposite side mirrors the moved one.
    if (movesLeft) right = w0 - left;
    if (movesTop) bottom = h0 - top;
    // A right edge dragged from 100 to 110 puts the left edge at -10, a width of 120.
    if (movesRight) left = w0 - right;
    if (movesBottom) top = h0 - bottom;
  }
  if ((shift & ssShift) || h < 4) {
    Integer w1 = w0, h1 = h0;
    if (auto* square = dynamic_cast<TSquareEle*>(Item)) {
      w1 -= 2 * square->Spacing;
      h1 -= 2 * square->Spacing;
    }
    // Spacing can use up a tiny box; this keeps the divisors below positive, and otherwise the
    // edges stay as dragged.
    if (w1 >= 1 && h1 >= 1) {
      // The other axis follows the one that grew more: about the centre with Ctrl, else from
      // the side that was not moved.
      auto follow = [ctrl](double ratio, Integer base, Integer& lo, Integer& hi, bool movesLo) {
        const Integer n = RoundToInt(ratio * base);
        // The growth this axis still needs. A 100 by 50 box without spacing, dragged by handle 0
        // to left -50 and top -10, has ratios 1.5 and 1.2; n is 75, t is 15 and top becomes -25.
        // With Ctrl, t is halved and truncated, so an odd t loses a pixel.
        Integer t = n + lo - hi;
        if (ctrl) {
          t = t / 2;
          lo -= t;
          hi += t;
        } else if (movesLo) {
          lo -= t;
        } else {
          hi = lo + n;
        }
      };
      const double rx = double(right - left) / w1, ry = double(bottom - top) / h1;
      if (rx > ry)
        follow(rx, h1, top, bottom, movesTop);
      else
        follow(ry, w1, left, right, movesLeft);
    }
  }
  NewLeft = left;
  NewTop = top;
  NewRight = right;
  NewBottom = bottom;
}

void TKxItemZoomer::DrawOutline(TCanvas& canvas, Integer scrollX, Integer scrollY) const {
  canvas.Pen()->SetMode(pmNot);
  canvas.Pen()->SetWidth(1);
  canvas.Pen()->SetStyle(psDot);
  canvas.Brush()->SetStyle(bsClear);
  const Integer ox = BoxLeft() - scrollX, oy = BoxTop() - scrollY;
  canvas.Rectangle(ox + NewLeft, oy + NewTop, ox + NewRight, oy + NewBottom);
  // Puts back the pen mode alone; the dotted style and the clear brush stay set on the canvas.
  canvas.Pen()->SetMode(pmCopy);
}

// Needs an earlier BeginDrag, since the New edges start as zeros. After a cancel, Width and Height
// keep their former values.
void TKxItemZoomer::EndDrag() {
  if (!Cancelled) {
    Width = NewRight - NewLeft;
    Height = NewBottom - NewTop;
  }
  Dragging = false;
  Cancelled = false;
}

void TKxItemZoomer::CancelDrag() {
  Dragging = false;
  Cancelled = true;
}

}  // namespace kx
