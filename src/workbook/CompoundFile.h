#pragma once
// The OLE compound file around an XLS workbook: TKxWorkBookReader extracts the "Workbook" stream
// (or an older workbook's "Book" stream) of a compound file into memory, TKxWorkBookWriter writes the head (header, allocation tables,
// directory) of a compound file holding one "Workbook" stream of a known length. Both are the
// platform's compound-file reader and writer for that one stream.
#include "platform/rtl/CompoundFile.h"
#include "platform/rtl/Exceptions.h"

namespace kx {

// Raised by the writer when it is given no target stream or a stream length not above 0.
KX_DECLARE_EXCEPTION(ExlsDataW, Exception)

class TKxWorkBookReader : public TCompoundFileReader {
 public:
  // Reads the container at once; afterwards Data is the Workbook stream (nil when the container
  // was refused) and StreamSize its length. A file without a Workbook stream but with a Book
  // stream (the name of the older workbooks) gives that one.
  explicit TKxWorkBookReader(TStream& source) : TCompoundFileReader(source) {
    // Names in a compound file are compared without case ("WORKBOOK", "BOOK"): the stream is
    // read under the name the file spells.
    std::u16string workbook, book;
    for (const std::u16string& name : StreamNames()) {
      if (workbook.empty() && SameEntryName(name, u"Workbook")) workbook = name;
      if (book.empty() && SameEntryName(name, u"Book")) book = name;
    }
    ReadStream(!book.empty() && workbook.empty() ? book : workbook.empty() ? u"Workbook" : workbook);
  }
};

class TKxWorkBookWriter : public TCompoundFileWriter {
 public:
  TKxWorkBookWriter() : TCompoundFileWriter("Workbook") {}
  // Writes the head for a Workbook stream of Length bytes; the caller then writes exactly Length
  // bytes of stream data and pads the file with zero bytes to a multiple of 512. Raises ExlsDataW
  // when Length is not above 0 or Stream is nil.
  void WriteHead(Integer length, TStream* stream) {
    if (!stream) throw ExlsDataW("No stream to write the workbook into");
    if (length <= 0) throw ExlsDataW("The workbook stream to write is empty");
    TCompoundFileWriter::WriteHead(length, *stream);
  }
};

}  // namespace kx
