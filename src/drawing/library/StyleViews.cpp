/*
 * Draws a grid of labelled samples and lets a click choose one. The base class handles geometry,
 * painting and clicks and asks the derived class for each sample and name. Paint and MouseDown
 * both take fresh geometry from Measure, so that a click meets the cell that was drawn. The choice
 * is kept as a cell number alone, which the derived classes turn into a style through the tables.
 */
#include "drawing/library/StyleViews.h"

#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"

namespace kx {

namespace {

// A cell number indexes the style table and its name table alike, so both must keep the same order
// and the length passed to the constructor in the header.
const TBrushStyle kBrushStyles[8] = {bsSolid,     bsCross,      bsClear,     bsDiagCross,
                                     bsBDiagonal, bsHorizontal, bsFDiagonal, bsVertical};
const char* const kBrushNames[8] = {"实线", "垂直交叉线", "空白", "斜交叉线", "左斜纹线", "水平线", " 右斜纹线", "垂直线"};
const TPenStyle kPenStyles[7] = {psSolid, psDash, psDot, psClear, psDashDotDot, psDashDot, psInsideFrame};
const char* const kPenNames[7] = {"实线", "破折线", "点线", "空白", "破折双点线", "破折单点线", "内框架线"};

// Answers -1 for a value not in the table, which Choose takes as no choice.
template <class T, size_t N>
Integer IndexIn(const T (&table)[N], Integer value) {
  for (size_t i = 0; i < N; ++i)
    if (Integer(table[i]) == value) return Integer(i);
  return -1;
}

}  // namespace

// ---- TStyleView ----

TStyleView::TStyleView(TComponent* owner, Integer cells) : TPaintBox(owner), cells_(cells) {}

void TStyleView::SetNumPerRow(Integer n) {
  // Zero must not get in: the row count and cell positions divide by this number.
  if (n < 1 || n > cells_ || n == numPerRow_) return;
  numPerRow_ = n;
  Invalidate();
}

TStyleView::Geometry TStyleView::Measure() {
  // Rounded up: 3 per row give 2 + 1 = 3 rows.
  const Integer rows = 8 / numPerRow_ + (8 % numPerRow_ ? 1 : 0);
  Geometry g;
  g.CellW = RoundToInt(double(ClientWidth()) / numPerRow_);
  g.CellH = RoundToInt(double(ClientHeight()) / rows);
  g.MarginX = RoundToInt(g.CellW / 8.0);
  g.MarginY = RoundToInt(g.CellH / 10.0);
  g.LabelH = GetCanvas()->TextHeight(AnsiString("W")) + 2;
  return g;
}

TRect TStyleView::SampleBox(const Geometry& g, Integer cell) const {
  // Example with 2 per row, cells 80 x 40, margins 10 and 4, label 15: cell 3 is row 1, column 1,
  // and its box runs from (90, 44) to (150, 61).
  const Integer row = cell / numPerRow_, col = cell % numPerRow_;
  return Rect(col * g.CellW + g.MarginX, row * g.CellH + g.MarginY, (col + 1) * g.CellW - g.MarginX,
              (row + 1) * g.CellH - g.MarginY - g.LabelH);
}

TRect TStyleView::CellRect(const Geometry& g, Integer cell) const {
  const Integer row = cell / numPerRow_, col = cell % numPerRow_;
  return Rect(col * g.CellW, row * g.CellH, (col + 1) * g.CellW, (row + 1) * g.CellH);
}

void TStyleView::Paint() {
  TCanvas& c = *GetCanvas();
  const Geometry g = Measure();
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(clWhite);
  c.Rectangle(0, 0, ClientWidth(), ClientHeight());
  for (Integer k = 0; k < cells_; ++k) {
    const TRect box = SampleBox(g, k);
    DrawSample(c, k, box);
    // Set for each label, since DrawSample changes the brush and a filled one would paint behind
    // the text.
    c.Brush()->SetStyle(bsClear);
    const AnsiString name = Utf8ToAnsi(CellName(k));
    const Integer x = box.Left + (box.Width() - c.TextWidth(name)) / 2;
    c.TextOut(x, (k / numPerRow_ + 1) * g.CellH - g.MarginY - g.LabelH + 2, name);
  }
  if (chosen_ < 0) return;
  // The chosen sample is shaded with the button-face colour.
  const TRect box = SampleBox(g, chosen_);
  const Integer w = g.CellW - 2 * g.MarginX, h = g.CellH - 2 * g.MarginY - g.LabelH;
  // In a very small control no room is left for a sample, and no surface is made.
  if (w <= 0 || h <= 0) return;
  TMemorySurface work(w, h);
  TCanvas shade(&work);
  shade.Brush()->SetStyle(bsSolid);
  shade.Brush()->SetColor(clBtnFace);
  if (FramedShade())
    shade.Rectangle(0, 0, w, h);
  else
    shade.FillRect(Rect(0, 0, w, h));
  // AND turns white into the face colour and leaves black lines black, so the sample stays
  // readable.
  c.BitBlt(box.Left, box.Top, w, h, &shade, 0, 0, SRCAND);
}

void TStyleView::InvalidateCell(const Geometry& g, Integer cell) {
  if (cell < 0 || !GetParent()) return;
  TRect r = CellRect(g, cell);
  // The redraw is asked of the parent, so the cell is moved into the parent's coordinates.
  r = Rect(r.Left + GetLeft(), r.Top + GetTop(), r.Right + GetLeft(), r.Bottom + GetTop());
  GetParent()->InvalidateRect(r);
}

void TStyleView::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  const Geometry g = Measure();
  if (g.CellW > 0 && g.CellH > 0) {
    const Integer old = chosen_;
    // A click on the empty eighth place of the pen view gives 7, which Choose turns into -1.
    Choose((y / g.CellH) * numPerRow_ + x / g.CellW);
    // Both cells are redrawn: the old one loses its shade, the new one gains it.
    InvalidateCell(g, old);
    InvalidateCell(g, chosen_);
  }
  // Called last, so that a mouse handler already finds the new choice.
  TPaintBox::MouseDown(button, shift, x, y);
}

// ---- TBrushStyleView ----

TBrushStyle TBrushStyleView::GetBrushStyle() const { return GetChosen() >= 0 ? kBrushStyles[GetChosen()] : bsSolid; }

void TBrushStyleView::SetBrushStyle(Integer style) { Choose(IndexIn(kBrushStyles, style)); }

void TBrushStyleView::DrawSample(TCanvas& c, Integer cell, const TRect& box) {
  c.Pen()->SetColor(clBlack);
  c.Pen()->SetStyle(psSolid);
  c.Brush()->SetColor(clBlack);
  c.Brush()->SetStyle(kBrushStyles[cell]);
  c.Rectangle(box);
}

std::string TBrushStyleView::CellName(Integer cell) const { return kBrushNames[cell]; }

// ---- TPenStyleView ----

TPenStyle TPenStyleView::GetPenStyle() const { return GetChosen() >= 0 ? kPenStyles[GetChosen()] : psSolid; }

void TPenStyleView::SetPenStyle(Integer style) { Choose(IndexIn(kPenStyles, style)); }

// Without a choice this is the name of cell 0, matching the psSolid that GetPenStyle answers.
std::string TPenStyleView::GetPenStyleName() const { return kPenNames[GetChosen() >= 0 ? GetChosen() : 0]; }

void TPenStyleView::DrawSample(TCanvas& c, Integer cell, const TRect& box) {
  c.Pen()->SetColor(clBlack);
  c.Pen()->SetStyle(kPenStyles[cell]);
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(clWhite);
  c.Rectangle(box);
  // Back to solid, because Paint draws its background frame without setting a pen style.
  c.Pen()->SetStyle(psSolid);
}

std::string TPenStyleView::CellName(Integer cell) const { return kPenNames[cell]; }

}  // namespace kx
