#pragma once
// The OLE compound file around an XLS workbook: TKxWorkBookReader extracts the "Workbook" stream
// of a compound file into memory, TKxWorkBookWriter writes the head (header, allocation tables,
// directory) of a compound file holding one "Workbook" stream of a known length.
//
// The writer produces version 3 files (512-byte sectors) with a single "Root Entry" and a single
// "Workbook" stream, below 4096 bytes in 64-byte mini sectors, else in ordinary sectors. The
// reader accepts any well-formed compound file with 512- or 4096-byte sectors whose root storage
// holds a "Workbook" stream: it follows the directory, the allocation tables and the root entry's
// mini stream through their chains, and refuses a damaged container (broken or looping chains,
// sector or entry numbers out of range, sizes the file cannot hold) with a message instead of
// reading past the data.
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Types.h"

namespace kx {

// Raised by the writer when it is given no target stream or a stream length not above 0.
KX_DECLARE_EXCEPTION(ExlsDataW, Exception)

// Special sector numbers of the allocation tables.
constexpr Cardinal cfbFreeSect = 0xFFFFFFFF;    // -1 free
constexpr Cardinal cfbEndOfChain = 0xFFFFFFFE;  // -2 end of chain
constexpr Cardinal cfbFatSect = 0xFFFFFFFD;     // -3 FAT sector
constexpr Cardinal cfbDifSect = 0xFFFFFFFC;     // -4 DIFAT sector
constexpr Cardinal cfbNoStream = 0xFFFFFFFF;    // no directory entry
constexpr Integer cfbMiniStreamCutoff = 4096;

class TKxWorkBookReader {
 public:
  // Reads the container at once; afterwards Data is the Workbook stream (nil when the container
  // was refused) and StreamSize its length.
  explicit TKxWorkBookReader(TStream& source);
  TKxWorkBookReader(const TKxWorkBookReader&) = delete;
  TKxWorkBookReader& operator=(const TKxWorkBookReader&) = delete;

  const Byte* Data() const { return error_ ? nullptr : data_.data(); }
  Integer StreamSize() const { return error_ ? 0 : streamSize_; }
  // True when the container was refused; ErrorMessage says why.
  bool Error() const { return error_; }
  const std::string& ErrorMessage() const { return errorMessage_; }
  Integer SectorSize() const { return sectorSize_; }

  // Reads Count bytes at Offset (at the current position when Offset is negative). An offset at
  // or beyond the end of the source sets the error flag and reads nothing (false); bytes missing
  // at the end of the source are set to 0.
  bool ReadAt(void* buffer, Integer count, Int64 offset);
  // Reads sector S (one sector of the file's sector size).
  bool ReadSector(Cardinal s, void* buffer);

 private:
  class ERefused : public Exception {
   public:
    using Exception::Exception;
  };
  [[noreturn]] void Refuse(const std::string& why);

  void Open();
  void ReadHeader();
  void ReadDifat();
  void ReadDirectoryChain();
  Cardinal FindWorkbookEntry();
  // The FAT entry of sector S (through the one cached FAT sector).
  Cardinal NextSector(Cardinal s);
  // Follows the chain from First through the FAT and returns its first Count sectors (all of
  // it up to the end of chain when Count is negative). What names the chain goes into messages.
  std::vector<Cardinal> Chain(Cardinal first, Int64 count, const char* what);
  // Directory entry Index (128 bytes) into Entry.
  void ReadEntry(Cardinal index, Byte* entry);
  Int64 EntrySize(const Byte* entry) const;
  void ReadLargeStream(Cardinal first);
  void ReadMiniStream(Cardinal first);

  TStream& source_;
  Int64 sourceSize_ = 0;
  Byte header_[512] = {};
  Integer sectorShift_ = 9;
  Integer sectorSize_ = 512;
  Cardinal entriesPerSector_ = 128;  // 32-bit table entries per sector
  Cardinal fileSectors_ = 0;         // sectors that start before the end of the source
  std::vector<Cardinal> fatSectors_;
  std::vector<Cardinal> directorySectors_;
  std::vector<Byte> fatCache_;
  Cardinal fatCached_ = cfbFreeSect;  // index into fatSectors_ of the cached FAT sector
  Cardinal workbookEntry_ = cfbNoStream;
  bool mini_ = false;
  Int64 expectedSectors_ = 0;
  std::vector<Cardinal> positions_;  // sectors (or mini sectors) of the stream in order
  std::vector<Byte> data_;
  Integer streamSize_ = 0;
  bool error_ = false;
  std::string errorMessage_;
};

class TKxWorkBookWriter {
 public:
  // Writes the head for a Workbook stream of Length bytes; the caller then writes exactly Length
  // bytes of stream data and pads the file with zero bytes to a multiple of 512. Raises ExlsDataW
  // when Length is not above 0 or Stream is nil.
  void WriteHead(Integer length, TStream* stream);

  Integer HeadLength() const { return headLength_; }
  // Number of 512-byte sectors the stream data takes (the zero padding included).
  Integer StreamSectors() const { return sectors_; }
  bool Mini() const { return mini_; }
  Integer StreamLength() const { return streamLength_; }

 private:
  void BuildMiniHead();
  void BuildLargeHead();

  std::vector<Byte> head_;
  Integer headLength_ = 0;
  Integer sectors_ = 0;
  bool mini_ = false;
  Integer streamLength_ = 0;
};

}  // namespace kx
