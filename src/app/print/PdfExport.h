#pragma once
// PDF export TFPDF: every page is painted by the same page engine as printing, in the PDF look
// and from the editor's own (screen) layout, at 96 pixels per inch, into a page bitmap of the
// paper's size, and each bitmap is placed on one page of the PDF through the platform's PDF
// writer. The PDF holds page images only.
//
// The pages are painted and encoded for the file on worker threads, each worker with an engine,
// a page image and an encoder of its own; the writer appends the encoded pages to the file in
// page order. Pages that show controls (drawings, edit boxes) are painted on the writer's thread,
// where controls live.
#include <string>
#include <vector>

#include "app/print/PageEngine.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/PdfWriter.h"

namespace kx {

class TFPDF : public TPageEngine {
 public:
  // FormCreate: the writer in points with the paper of the page record, named from the paper
  // list of the current printer (the built-in papers without one).
  explicit TFPDF(TCusPageWeaver* editor);

  TBitmap Image2;  // the page image, the paper's size
  TPdfBox Writer;
  std::vector<TDriverPaper> Papers;
  // Threads that paint pages ahead of the writer: -1 one for each processor this process may
  // use (at most 8), 0 every page on the writer's thread.
  Integer PaintThreads = -1;

  // The writer's paper name for a driver paper name: the part before a full-width comma, with
  // surrounding spaces removed.
  static std::string PaperNameFor(const std::string& driverName);

  void TargetPageImage();
  // Writes every page into the file (the writer's errors pass to the caller).
  void BtnPrintClick();

 private:
  Integer WorkerCount() const;
  // Where a page bitmap of that size goes on the PDF page, in points.
  static TRect PageRect(const TSize& image);
};

// The editor's PDF export (installed as its print hook).
void RunExportToPdf(TCusPageWeaver* editor, const std::string& fileName, bool showAfter);
// The same with PaintThreads as TFPDF's.
void RunExportToPdfWith(TCusPageWeaver* editor, const std::string& fileName, bool showAfter,
                        Integer paintThreads);

}  // namespace kx
