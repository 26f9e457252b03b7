#include "editor/commands/CheckBoxPicture.h"

#include "platform/graphics/Canvas.h"
#include "platform/rtl/CodePage.h"

namespace kx {

std::unique_ptr<TBitmap> DrawCheckBoxPicture(const AnsiString& caption, bool checked) {
  return DrawCheckBoxPicture(AnsiToWide(caption), checked);
}

std::unique_ptr<TBitmap> DrawCheckBoxPicture(const WideString& caption, bool checked) {
  TBitmap measure(1, 1);
  TCanvas& mc = *measure.Canvas();
  mc.Font()->SetSize(10);
  const WideString tick = u"√";
  const Integer tickWidth = mc.TextWidth(tick);
  const Integer h = mc.TextHeight(caption.empty() ? WideString(u" ") : caption);
  auto bitmap = std::make_unique<TBitmap>(tickWidth + mc.TextWidth(caption) + 7, h + 4);
  TCanvas& c = *bitmap->Canvas();
  c.Brush()->SetColor(clWhite);
  c.FillRect(TRect{0, 0, bitmap->GetWidth(), bitmap->GetHeight()});
  c.Font()->SetSize(10);
  c.Brush()->SetStyle(bsClear);
  c.TextOut(tickWidth + 7, 2, caption);
  c.Pen()->SetColor(clBlack);
  c.Rectangle(1, 2, h + 1, h + 2);
  c.Font()->SetStyle(fsBold);
  c.TextOut(1, 2, checked ? tick : WideString(u" "));
  return bitmap;
}

}  // namespace kx
