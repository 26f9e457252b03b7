#include "editor/commands/CheckBoxPicture.h"

#include "platform/graphics/Canvas.h"
#include "platform/rtl/CodePage.h"

namespace kx {

AnsiString CheckBoxCaption(const AnsiString& name) {
  size_t at = name.find(kCheckBoxTicked);
  if (at == AnsiString::npos) at = name.find(kCheckBoxUnticked);
  return at == AnsiString::npos ? AnsiString() : name.substr(0, at);
}

bool CheckBoxChecked(const AnsiString& name) {
  return name.find(kCheckBoxTicked) != AnsiString::npos;
}

bool IsCheckBoxName(const AnsiString& name) {
  return CheckBoxChecked(name) || name.find(kCheckBoxUnticked) != AnsiString::npos;
}

std::unique_ptr<TBitmap> DrawCheckBoxPicture(const AnsiString& caption, bool checked) {
  TBitmap measure(1, 1);
  TCanvas& mc = *measure.Canvas();
  mc.Font()->SetSize(10);
  const AnsiString tick = Utf8ToAnsi("√", 936);
  const Integer tickWidth = mc.TextWidth(tick);
  const Integer h = mc.TextHeight(caption.empty() ? AnsiString(" ") : caption);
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
  c.TextOut(1, 2, checked ? tick : AnsiString(" "));
  return bitmap;
}

}  // namespace kx
