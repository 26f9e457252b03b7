#pragma once
// The toolkit's printer of one job: made from the print settings, shown in the print dialog, and
// the printer the job then runs on, so that what the person chose in the dialog (the printer, its
// paper, pages per sheet, two-sided printing) is what prints.
#include <QPrinter>

#include <memory>

#include "platform/graphics/Printer.h"

namespace kx {

class TQtPrintSetup : public TPrintJobSetup {
 public:
  std::shared_ptr<QPrinter> Printer;
};

// A printer of the toolkit set up with the settings: the printer or the output file, the paper,
// its orientation and source, the copies and the job's title.
std::unique_ptr<QPrinter> MakeConfiguredPrinter(const TPrintSettings& s);
// The page layout (paper and orientation) the settings ask for.
QPageLayout PageLayoutOf(const TPrintSettings& s);

}  // namespace kx
