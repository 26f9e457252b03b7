/*
 * Selects a figure's font into a canvas for the lifetime of a scope object and puts the old font
 * and background mode back afterwards. The canvas must outlive the scope, and nested scopes must
 * end in reverse order. The rest are small helpers for figure records.
 */
#include "figures/TextFont.h"

#include <cmath>

#include "drawing/Environment.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"

namespace kx {

bool ReversesTextOnPrinter(TCanvas* canvas) {
  return canvas->GetDeviceCaps(TECHNOLOGY) == DT_RASPRINTER && Environment().PrinterAngleMode == 0;
}

TFigureFontScope::TFigureFontScope(TCanvas* canvas, const TMyFont& font, double height, double direction,
                                   TPrinterTextTurn onPrinter)
    : canvas_(canvas), savedBkMode_(canvas->GetBkMode()) {
  saved_.Assign(*canvas->Font());
  canvas->SetBkMode(TRANSPARENT);
  TFont* f = canvas->Font();
  f->SetName(WholeTextUtf8(font.Name, font.NameW));
  // The limit keeps the conversion to Integer in range; a NaN fails the comparison and also
  // becomes 1e9.
  const double h = std::fabs(height) < 1e9 ? height : 1e9;
  Integer ih = Integer(Round(h));
  if (ih == 0) ih = 1;
  f->SetHeight(ih);
  TFontStyles style = 0;
  if (font.Style & 1) style |= fsBold;
  if (font.Style & 2) style |= fsItalic;
  if (font.Style & 4) style |= fsUnderline;
  if (font.Style & 8) style |= fsStrikeOut;
  f->SetStyle(style);
  f->SetColor(font.Color);
  const TSize we = canvas->GetWindowExt(), ve = canvas->GetViewportExt();
  // Extents of opposite sign mean that the mapping turns the y axis up. The 64-bit product cannot
  // overflow.
  const bool yUp = (Int64(we.cy) * ve.cy) < 0;
  const double d = std::fmod(direction, 360.0);
  // Orientation is in tenths of a degree: 450 is reduced to 90 and gives 900 with y up, or -900
  // otherwise. The printer reversal below negates that result once more.
  Integer tenths = Integer(Round(d * 10));
  if (!yUp) tenths = -tenths;
  if (onPrinter == TPrinterTextTurn::ReversedUnlessKept && ReversesTextOnPrinter(canvas)) tenths = -tenths;
  f->SetOrientation(tenths);
}

TFigureFontScope::~TFigureFontScope() {
  canvas_->Font()->Assign(saved_);
  canvas_->SetBkMode(savedBkMode_);
}

void MakeFontHeightPositive(TMyFont& font) {
  if (font.Height < 0) font.Height = -font.Height;
}

bool ReadingVersion1() { return ReadingFileVersion == 1.0; }

Byte ReadRawByte(TReader& reader) {
  Byte b = 0;
  reader.Read(&b, 1);
  return b;
}

void WriteLabelTail(TWriter& writer, double x, double y, double width, double height, const TMyFont& font,
                    bool autoSize, const AnsiString& text, const WideString& wholeText) {
  writer.WriteFloat(x);
  writer.WriteFloat(y);
  writer.WriteFloat(width);
  writer.WriteFloat(height);
  WriteFontGroup(writer, font);
  writer.WriteBoolean(autoSize);
  WriteWholeText(writer, text, wholeText);
}

}  // namespace kx
