#include <algorithm>
#include <memory>
#include <string>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "workbook/CompoundFile.h"
#include "workbook/XlsReader.h"
#include "workbook/XlsWriter.h"

namespace kx {

namespace {

// A reason to follow a colon: "The file is not ..." as "the file is not ...".
std::string LowerFirst(std::string text) {
  if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' && text[1] >= 'a' && text[1] <= 'z')
    text[0] = char(text[0] - 'A' + 'a');
  return text;
}

}  // namespace

namespace {

// The compound file that holds the workbook stream Runs.
void WriteCompoundFile(const TByteRuns& runs, TStream& stream) {
  const size_t size = RunsSize(runs);
  TKxWorkBookWriter writer;
  writer.WriteHead(Integer(size), &stream);
  for (const std::vector<Byte>& r : runs)
    if (!r.empty()) stream.WriteBuffer(r.data(), Integer(r.size()));
  const size_t padding = (512 - size % 512) % 512;
  if (padding) {
    std::vector<Byte> zeros(padding, 0);
    stream.WriteBuffer(zeros.data(), Integer(padding));
  }
}

}  // namespace

void SaveBookToStream(TKxCustomBook& book, TStream& stream, std::vector<std::string>* cutCells) {
  WriteCompoundFile(BuildWorkbookRuns(book, cutCells), stream);
  book.SetModified(false);
}

void SaveBookToFile(TKxCustomBook& book, const std::string& fileName,
                    const std::function<void(const std::string&)>& message, TXlsSaveReport* report) {
  auto show = [&](const std::string& text) {
    if (message) message(text);
  };
  if (book.PageCount() == 0) {
    if (report) report->Failure = "The workbook has no sheet to save.";
    show("The workbook has no sheet to save.");
    throw EAbort("");
  }
  std::vector<std::string> cutCells;
  try {
    // The workbook stream is built first, and the file is written whole or not at all: a book
    // that cannot be written leaves the file untouched. The stream goes to the file as it
    // stands, not through a copy of the whole file in memory.
    const TByteRuns runs = BuildWorkbookRuns(book, &cutCells);
    WriteFileAtomic(fileName, [&runs](TStream& out) { WriteCompoundFile(runs, out); });
    book.SetModified(false);
  } catch (const Exception& e) {
    if (report) report->Failure = e.what();
    // The system's reason (read-only, a folder, a full disk, no permission) follows on a line
    // of its own.
    show("Cannot creat file " + fileName + ", please close it first.\n" + e.what());
    throw EAbort("");
  }
  if (report) report->CutCells = std::move(cutCells);
}

void LoadBookFromStream(TKxCustomBook& book, TStream& stream,
                        const std::function<void(const std::string&)>& message, std::string* reason) {
  std::string head(8, '\0');
  stream.SetPosition(0);
  head.resize(size_t(std::max<Integer>(0, stream.Read(head.data(), 8))));
  stream.SetPosition(0);
  TKxWorkBookReader container(stream);
  if (container.Error() || !container.Data() || container.StreamSize() <= 0) {
    book.SetReadOnly(false);
    book.SetR1C1(false);
    book.ReadLosses = TBookReadLosses();
    if (reason)
      *reason = IsOldExcelWorksheet(head) ? "It is an Excel 2.x to 4.0 worksheet (BIFF2 to BIFF4), which is not read"
                : container.Error() && !container.ErrorMessage().empty() ? container.ErrorMessage()
                                                                          : "The Workbook stream is empty";
    if (message) message("invalid file");
    return;
  }
  LoadWorkbookStream(book, container.Data(), size_t(container.StreamSize()));
}

void LoadBookFromFile(TKxCustomBook& book, const std::string& fileName,
                      const std::function<void(const std::string&)>& message, std::string* reason) {
  std::unique_ptr<TFileStream> file;
  try {
    file = std::make_unique<TFileStream>(fileName, fmOpenRead | fmShareDenyNone);
  } catch (const EFOpenError& e) {
    // Missing, a folder, or not to be read: the system's reason names the file.
    if (reason) *reason = e.what();
    if (message) message("invalid file");
    return;
  }
  std::string why;
  LoadBookFromStream(book, *file, message, &why);
  if (reason && !why.empty()) *reason = "\"" + fileName + "\" is not an XLS workbook: " + LowerFirst(why);
}

}  // namespace kx
