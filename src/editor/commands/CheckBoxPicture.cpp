#include "editor/commands/CheckBoxPicture.h"

#include "platform/graphics/Canvas.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"

namespace kx {

std::unique_ptr<TBitmap> DrawCheckBoxPicture(const AnsiString& caption, bool checked) {
  return DrawCheckBoxPicture(AnsiToWide(caption), checked);
}

namespace {

constexpr Integer kCheckBoxPoints = 10;

// The width of the tick and the height of the caption, which place the box and the caption.
void MeasureCheckBox(const WideString& caption, Integer& tickWidth, Integer& height) {
  TBitmap measure(1, 1);
  TCanvas& mc = *measure.Canvas();
  mc.Font()->SetSize(kCheckBoxPoints);
  tickWidth = mc.TextWidth(WideString(u"√"));
  height = mc.TextHeight(caption.empty() ? WideString(u" ") : caption);
}

}  // namespace

void PaintCheckBox(TCanvas& c, Integer x, Integer y, const WideString& caption, bool checked) {
  Integer tickWidth = 0, h = 0;
  MeasureCheckBox(caption, tickWidth, h);
  c.Font()->Assign(TFont());
  c.Font()->SetHeight(-MulDiv(kCheckBoxPoints, 96, 72));
  c.Brush()->SetStyle(bsClear);
  // The caption stands after the room of the tick, whether the box holds it or not.
  c.TextOut(x + tickWidth + 7, y + 2, caption);
  c.Pen()->Assign(TPen());
  c.Pen()->SetColor(clBlack);
  c.Rectangle(x + 1, y + 2, x + h + 1, y + h + 2);
  c.Font()->SetStyle(fsBold);
  c.TextOut(x + 1, y + 2, checked ? WideString(u"√") : WideString(u" "));
  c.Font()->SetStyle(0);
}

std::unique_ptr<TBitmap> DrawCheckBoxPicture(const WideString& caption, bool checked) {
  TBitmap measure(1, 1);
  TCanvas& mc = *measure.Canvas();
  mc.Font()->SetSize(kCheckBoxPoints);
  Integer tickWidth = 0, h = 0;
  MeasureCheckBox(caption, tickWidth, h);
  auto bitmap = std::make_unique<TBitmap>(tickWidth + mc.TextWidth(caption) + 7, h + 4);
  TCanvas& c = *bitmap->Canvas();
  c.Brush()->SetColor(clWhite);
  c.FillRect(TRect{0, 0, bitmap->GetWidth(), bitmap->GetHeight()});
  PaintCheckBox(c, 0, 0, caption, checked);
  return bitmap;
}

}  // namespace kx
