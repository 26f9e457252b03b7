#pragma once
// What the text figure kinds share when they paint: the figure font selected into the canvas for
// a direction, and the measures taken with it.
//
// The font is made from the canvas's current font (the face "宋体" in GB2312 that Draw selects)
// with the figure font's face, style bits and height (in logical units; a height that rounds to 0
// is drawn 1 high). Direction is the text's direction in the drawing (degrees, counter-clockwise
// with the y axis up). The canvas measures escapement counter-clockwise on the device, so a
// mapping that turns the y axis up takes the drawing's direction as it is and a plain mapping
// takes it negated: text at 90 degrees always runs up the drawing.
//
// Captions of the kinds that ask for it (the leader, the tower crane) turn the other way on a
// raster printer, for printers that mirror the turn of rotated text, unless the drawing
// environment's PrinterAngleMode is set (not 0): then they turn on paper as on the screen.
#include "drawing/DrawObjects.h"
#include "platform/graphics/Canvas.h"

namespace kx {

enum class TPrinterTextTurn { AsOnScreen, ReversedUnlessKept };

// True when Canvas is a raster printer and rotated captions that ask for it turn the other way
// there (PrinterAngleMode 0).
bool ReversesTextOnPrinter(TCanvas* canvas);

class TFigureFontScope {
 public:
  TFigureFontScope(TCanvas* canvas, const TMyFont& font, double height, double direction,
                   TPrinterTextTurn onPrinter = TPrinterTextTurn::AsOnScreen);
  ~TFigureFontScope();
  TFigureFontScope(const TFigureFontScope&) = delete;
  TFigureFontScope& operator=(const TFigureFontScope&) = delete;

 private:
  TCanvas* canvas_;
  TFont saved_;
  Integer savedBkMode_;
};

// A font height of the point-size conversion is negative; text figures make it positive, for
// good, the first time they paint text.
void MakeFontHeightPositive(TMyFont& font);

// True while a file of version 1.0 is being read (records with extra legacy values).
bool ReadingVersion1();
// One raw byte of a record.
Byte ReadRawByte(TReader& reader);
// The tail of a label record, after the figure's own values: box, font, auto-size flag, text.
void WriteLabelTail(TWriter& writer, double x, double y, double width, double height, const TMyFont& font,
                    bool autoSize, const AnsiString& text, const WideString& wholeText);

}  // namespace kx
