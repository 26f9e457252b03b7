#pragma once
// OLE compound files (structured storage): TCompoundFileReader opens a container and reads the
// streams of its root storage into memory; TCompoundFileWriter writes the head (header, allocation
// tables, directory) of a compound file holding one named stream of a known length.
//
// The writer produces version 3 files (512-byte sectors) with a single "Root Entry" and a single
// stream, below 4096 bytes in 64-byte mini sectors, else in ordinary sectors. The reader accepts
// any well-formed compound file with 512- or 4096-byte sectors: it follows the directory, the
// allocation tables and the root entry's mini stream through their chains, and refuses a damaged
// container (broken or looping chains, sector or entry numbers out of range, sizes the file cannot
// hold) with a message instead of reading past the data. Stream names compare exactly.
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Types.h"

namespace kx {

// Special sector numbers of the allocation tables.
constexpr Cardinal cfbFreeSect = 0xFFFFFFFF;    // -1 free
constexpr Cardinal cfbEndOfChain = 0xFFFFFFFE;  // -2 end of chain
constexpr Cardinal cfbFatSect = 0xFFFFFFFD;     // -3 FAT sector
constexpr Cardinal cfbDifSect = 0xFFFFFFFC;     // -4 DIFAT sector
constexpr Cardinal cfbNoStream = 0xFFFFFFFF;    // no directory entry
constexpr Integer cfbMiniStreamCutoff = 4096;

class TCompoundFileReader {
 public:
  // Opens the container and reads the root storage's stream StreamName at once; afterwards Data
  // is that stream (nil when the container or the stream was refused) and StreamSize its length.
  TCompoundFileReader(TStream& source, const std::u16string& streamName);
  // Opens the container only; streams are then read with ReadStream.
  explicit TCompoundFileReader(TStream& source);
  TCompoundFileReader(const TCompoundFileReader&) = delete;
  TCompoundFileReader& operator=(const TCompoundFileReader&) = delete;
  virtual ~TCompoundFileReader() = default;

  // Whether two entry names are the same to the container, which compares them without the
  // case of their ASCII letters ("WORKBOOK" names the stream "Workbook").
  static bool SameEntryName(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    for (size_t i = 0; i < a.size(); ++i)
      if (lower(a[i]) != lower(b[i])) return false;
    return true;
  }

  // The names of the streams directly inside the root storage, in the directory's order (empty
  // when the container was refused).
  std::vector<std::u16string> StreamNames();
  // Reads the root storage's stream Name into Data; false when it is missing or damaged (then
  // Error is set and ErrorMessage says why).
  bool ReadStream(const std::u16string& name);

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
  void Fail(const std::string& message);

  void OpenContainer();
  void ReadHeader();
  void ReadDifat();
  void ReadDirectoryChain();
  // Visits the root's children (the tree of sibling links) until Visit returns true; returns the
  // entry it stopped at, or cfbNoStream.
  template <class F>
  Cardinal WalkRoot(F visit);
  Cardinal FindStreamEntry(const std::u16string& name);
  // The FAT entry of sector S (through the one cached FAT sector).
  Cardinal NextSector(Cardinal s);
  // Follows the chain from First through the FAT and returns its first Count sectors (all of
  // it up to the end of chain when Count is negative). What names the chain goes into messages.
  std::vector<Cardinal> Chain(Cardinal first, Int64 count, const std::string& what);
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
  std::string streamName_;            // the stream being read, for messages
  bool mini_ = false;
  Int64 expectedSectors_ = 0;
  std::vector<Cardinal> positions_;  // sectors (or mini sectors) of the stream in order
  std::vector<Byte> data_;
  Integer streamSize_ = 0;
  bool error_ = false;
  std::string errorMessage_;
};

class TCompoundFileWriter {
 public:
  // StreamName: the one stream's name (ASCII).
  explicit TCompoundFileWriter(std::string streamName) : streamName_(std::move(streamName)) {}

  // Writes the head for a stream of Length (above 0) bytes; the caller then writes exactly Length
  // bytes of stream data and pads the file with zero bytes to a multiple of 512.
  void WriteHead(Integer length, TStream& stream);

  Integer HeadLength() const { return headLength_; }
  // Number of 512-byte sectors the stream data takes (the zero padding included).
  Integer StreamSectors() const { return sectors_; }
  bool Mini() const { return mini_; }
  Integer StreamLength() const { return streamLength_; }

  // A whole compound file holding Data as its one stream Name.
  static std::string Build(const std::string& name, const std::string& data);

 private:
  void BuildMiniHead();
  void BuildLargeHead();

  std::string streamName_;
  std::vector<Byte> head_;
  Integer headLength_ = 0;
  Integer sectors_ = 0;
  bool mini_ = false;
  Integer streamLength_ = 0;
};

// Whether Head (a file's first bytes) opens with the BOF record of an Excel 2.x to 4.0 worksheet
// or workbook (BIFF2 to BIFF4), which stands bare in its file, outside any compound file.
inline bool IsOldExcelWorksheet(std::string_view head) {
  if (head.size() < 8) return false;
  const unsigned id = Byte(head[0]) | Byte(head[1]) << 8, length = Byte(head[2]) | Byte(head[3]) << 8;
  return (id == 0x0009 || id == 0x0209 || id == 0x0409) && length >= 4 && length <= 16;
}

}  // namespace kx
