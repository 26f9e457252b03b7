#include "app/print/PdfExport.h"

#include <algorithm>

#include "document/settings/PageSetup.h"
#include "platform/graphics/Printer.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

std::string TFPDF::PaperNameFor(const std::string& driverName) {
  static const std::string kFullWidthComma = "\xEF\xBC\x8C";  // "，"
  const size_t cut = driverName.find(kFullWidthComma);
  if (cut == std::string::npos) return driverName;
  return Trim(driverName.substr(0, cut));
}

TFPDF::TFPDF(TCusPageWeaver* editor) : TPageEngine(editor) {
  MarginMarks = false;
  // Without an installed printer the built-in paper list names the paper.
  Papers = Printer().Papers();
  const TPageSetupRec& rec = PageSetupRec();
  Writer.Unit = puPoints;
  for (const TDriverPaper& p : Papers)
    if (p.Code == rec.PaperCode && !p.Name.empty()) Writer.PaperSizeName = PaperNameFor(p.Name);
  // The page takes the record's paper size itself, so that a custom paper keeps its size.
  Writer.PaperWidth = rec.PaperWidth;
  Writer.PaperHeight = rec.PaperHeight;
  ResolutionX = ResolutionY = 96;
}

void TFPDF::TargetPageImage() {
  const TSize size = PageImageSize();
  if (Image2.GetWidth() != size.cx || Image2.GetHeight() != size.cy)
    Image2.SetSize(std::max(1, size.cx), std::max(1, size.cy));
  Target = Image2.Canvas();
}

void TFPDF::BtnPrintClick() {
  // The page bitmap has the paper's size: at 0.75 point a pixel it covers the PDF page.
  const TRect r{0, 0, RoundToInt(Image2.GetWidth() * 0.75), RoundToInt(Image2.GetHeight() * 0.75)};
  Writer.BeginDoc();
  try {
    const Integer pages = std::max<Integer>(1, PageCount);
    for (Integer i = 0; i < pages; ++i) {
      PaintPage(i, true);
      Writer.StretchDraw(r, Image2.Surface());
      if (i < pages - 1) Writer.NewPage();
    }
  } catch (...) {
    Writer.Abort();
    throw;
  }
  Writer.EndDoc();
}

void RunExportToPdf(TCusPageWeaver* editor, const std::string& fileName, bool showAfter) {
  TFPDF form(editor);
  form.Writer.WantShow = showAfter;
  form.Writer.FileName = fileName;
  form.Prepare();
  form.TargetPageImage();
  form.PaintPage(0, true);
  form.Writer.Orientation = PageSetupRec().Orientation == 1 ? poPortrait : poLandscape;
  form.ResolutionX = form.ResolutionY = 96;
  form.BtnPrintClick();
}

}  // namespace kx
