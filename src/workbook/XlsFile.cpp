#include <string>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "workbook/CompoundFile.h"
#include "workbook/XlsReader.h"
#include "workbook/XlsWriter.h"

namespace kx {

void SaveBookToStream(TKxCustomBook& book, TStream& stream) {
  std::vector<Byte> bytes = BuildWorkbookStream(book);
  TKxWorkBookWriter writer;
  writer.WriteHead(Integer(bytes.size()), &stream);
  stream.WriteBuffer(bytes.data(), Integer(bytes.size()));
  const size_t padding = (512 - bytes.size() % 512) % 512;
  if (padding) {
    std::vector<Byte> zeros(padding, 0);
    stream.WriteBuffer(zeros.data(), Integer(padding));
  }
  book.SetModified(false);
}

void SaveBookToFile(TKxCustomBook& book, const std::string& fileName,
                    const std::function<void(const std::string&)>& message) {
  auto show = [&](const std::string& text) {
    if (message) message(text);
  };
  if (book.PageCount() == 0) {
    show("The workbook has no sheet to save.");
    throw EAbort("");
  }
  try {
    // Built in memory first: a book that cannot be written leaves the file untouched.
    TMemoryStream data;
    SaveBookToStream(book, data);
    WriteFileAtomic(fileName, std::string_view(data.Bytes()));
  } catch (const Exception& e) {
    // The system's reason (a full disk, no permission) follows on a line of its own.
    show("Cannot creat file " + fileName + ", please close it first.\n" + e.what());
    throw EAbort("");
  }
}

void LoadBookFromStream(TKxCustomBook& book, TStream& stream,
                        const std::function<void(const std::string&)>& message) {
  TKxWorkBookReader container(stream);
  if (container.Error() || !container.Data() || container.StreamSize() <= 0) {
    book.SetReadOnly(false);
    book.SetR1C1(false);
    if (message) message("invalid file");
    return;
  }
  LoadWorkbookStream(book, container.Data(), size_t(container.StreamSize()));
}

void LoadBookFromFile(TKxCustomBook& book, const std::string& fileName,
                      const std::function<void(const std::string&)>& message) {
  if (!FileExists(fileName)) {
    if (message) message("invalid file");
    return;
  }
  TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
  LoadBookFromStream(book, file, message);
}

}  // namespace kx
