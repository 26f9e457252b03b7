#include "app/print/PdfExport.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "document/settings/PageSetup.h"
#include "editor/control/PageWeaver.h"
#include "platform/graphics/Printer.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Process.h"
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
  PdfLook = true;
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

Integer TFPDF::WorkerCount() const {
  if (PaintThreads >= 0) return PaintThreads;
  // Painting and encoding a page is the work; the writer only appends finished pages to the
  // file and waits for the next meanwhile. A worker for every core this process may use.
  const Integer cores = UsableProcessorCount();
  return PageCount > 1 ? std::clamp<Integer>(cores, 1, std::min<Integer>(PageCount, 8)) : 0;
}

TRect TFPDF::PageRect(const TSize& image) {
  // The page bitmap has the paper's size: at 0.75 point a pixel it covers the PDF page.
  return TRect{0, 0, RoundToInt(image.cx * 0.75), RoundToInt(image.cy * 0.75)};
}

void TFPDF::BtnPrintClick() {
  const Integer pages = std::max<Integer>(1, PageCount);
  const Integer workers = pages > 1 ? WorkerCount() : 0;
  const TSize size{Image2.GetWidth(), Image2.GetHeight()};
  const TRect rect = PageRect(size);
  Writer.BeginDoc();
  // The pages painted ahead, encoded: a ring of slots, each with the page it holds. A worker
  // paints into its own page bitmap and encodes into the slot of its page, so that a page waits
  // for the writer compressed.
  struct TSlot {
    TPdfImage Image;
    Integer Page = -1;  // the page it holds, -1 free
    bool Ready = false;
    bool OnWriter = false;  // the page shows controls: the writer paints it
    std::exception_ptr Error;
  };
  // Sixteen a worker (a page waits in about 65 KB): on a busy machine a worker held up on one
  // page does not soon stop the others.
  const Integer ahead = std::max<Integer>(16, 16 * workers);
  std::vector<TSlot> slots(size_t(workers > 0 ? ahead : 0));
  std::mutex mutex;
  std::condition_variable changed;
  Integer next = 0;     // the next page a worker takes
  Integer written = 0;  // the pages the writer has taken
  bool stop = false;
  std::vector<std::thread> threads;
  auto finish = [&] {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    changed.notify_all();
    for (std::thread& t : threads) t.join();
    threads.clear();
  };
  // Each worker paints with a copy of this engine (geometry and page list). Painting needs no
  // pagination blocks (one a line or table row): they stay here, uncopied.
  std::vector<TLineBlock> blocks = std::move(Blocks);
  Blocks.clear();
  std::vector<TPageEngine> engines(size_t(workers), static_cast<const TPageEngine&>(*this));
  Blocks = std::move(blocks);
  const uint32_t paper = ColorToPixel(clWhite);
  auto work = [&](TPageEngine& engine) {
    std::unique_ptr<TBitmap> image;
    std::unique_ptr<TPdfImageEncoder> encoder;
    // The encoder leaves the page image white for the next page.
    bool white = false;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      // The next page that is a worker's, once its slot is free.
      changed.wait(lock, [&] { return stop || next >= pages || next < written + ahead; });
      if (stop || next >= pages) return;
      const Integer page = next++;
      TSlot& slot = slots[size_t(page % ahead)];
      lock.unlock();
      std::exception_ptr error;
      // Pages with controls are painted on the writer's thread, where controls live; which
      // pages those are is found here too, page by page.
      bool onWriter = false;
      try {
        onWriter = engine.PageShowsControls(page);
        if (!onWriter) {
          if (!image) image = std::make_unique<TBitmap>(size.cx, size.cy);
          if (!encoder) encoder = std::make_unique<TPdfImageEncoder>();
          engine.Target = image->Canvas();
          engine.TargetIsClear = white;
          white = false;
          engine.PaintPage(page, true);
          encoder->EncodeAndFill(image->Surface(), slot.Image, paper);
          white = true;
        }
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      slot.Page = page;
      slot.Ready = true;
      slot.OnWriter = onWriter;
      slot.Error = error;
      changed.notify_all();
    }
  };
  try {
    for (TPageEngine& engine : engines) threads.emplace_back(work, std::ref(engine));
    for (Integer i = 0; i < pages; ++i) {
      if (workers == 0) {
        PaintPage(i, true);
        Writer.StretchDraw(rect, Image2.Surface());
      } else {
        TSlot& slot = slots[size_t(i % ahead)];
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return slot.Ready && slot.Page == i; });
        if (slot.Error) std::rethrow_exception(slot.Error);
        lock.unlock();
        if (slot.OnWriter) {
          PaintPage(i, true);
          Writer.StretchDraw(rect, Image2.Surface());
        } else {
          Writer.StretchDraw(rect, slot.Image);
        }
        lock.lock();
        slot.Ready = false;
        slot.OnWriter = false;
        slot.Page = -1;
      }
      {
        std::lock_guard<std::mutex> lock(mutex);
        written = i + 1;
      }
      changed.notify_all();
      if (i < pages - 1) Writer.NewPage();
    }
  } catch (...) {
    finish();
    Writer.Abort();
    throw;
  }
  finish();
  Writer.EndDoc();
}

void RunExportToPdf(TCusPageWeaver* editor, const std::string& fileName, bool showAfter) {
  RunExportToPdfWith(editor, fileName, showAfter, -1);
}

void RunExportToPdfWith(TCusPageWeaver* editor, const std::string& fileName, bool showAfter,
                        Integer paintThreads) {
  TFPDF form(editor);
  form.PaintThreads = paintThreads;
  form.Writer.WantShow = showAfter;
  form.Writer.FileName = fileName;
  // The document's title is the contract's name, as the print job's; without one, the file's.
  form.Writer.Title = editor && !editor->DocumentTitle.empty() ? editor->DocumentTitle
                                                             : ChangeFileExt(ExtractFileName(fileName), "");
  form.Prepare();
  form.TargetPageImage();
  form.PaintPage(0, true);
  form.Writer.Orientation = PageSetupRec().Orientation == 1 ? poPortrait : poLandscape;
  form.ResolutionX = form.ResolutionY = 96;
  form.BtnPrintClick();
}

}  // namespace kx
