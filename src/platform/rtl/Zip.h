#pragma once
// Zip archives, the packages in which Word (.docx) and OpenDocument (.odt) documents keep their
// parts: read in place from a stream, and written to one.
//
// An archive is a row of entries, each a local header (30 bytes, then the entry's name and an
// extra field) followed by the entry's bytes, stored or deflated; after them the central
// directory, one record an entry (name, flags, way of storing, CRC-32, stored and inflated sizes,
// where the local header stands), and the end record, which a comment of up to 65,535 bytes may
// follow. An archive of more than 65,535 entries or 4 GB (zip64) keeps the larger numbers in a
// zip64 end record and in each record's zip64 extra field. A writer that does not know an entry's
// sizes before its bytes (flag bit 3) leaves them out of the local header and writes them after
// the bytes; the directory always holds them, and this reader takes them from there.
//
// Reading treats the archive as outside data, and every reader of a package reads it here, so
// that what the directory claims is checked once, before it is trusted:
// - the directory lies within the archive, each record within the directory, and the directory
//   is at most 64 MB (a document's parts are far fewer);
// - an entry is read only up to the sizes its record declares: inflating stops at the declared
//   size, and an entry that inflates to more or to less, or whose bytes do not give the declared
//   CRC-32, is refused, as is one whose local header is not where its record says or whose bytes
//   reach past the archive's entries;
// - CheckLayout: no two entries share a byte (directory records over the same bytes are how a
//   package of a few kilobytes makes a reader inflate gigabytes).
// What is read is handed on in pieces (TZipSink), so that no entry is held whole unless its
// reader asks for it with a bound (Read).
//
// Writing makes archives without zip64 and without data descriptors: an entry's local header
// holds its CRC-32 and sizes, and its bytes are written as they are stored.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Streams.h"
#include "platform/rtl/Types.h"

namespace kx {

// An entry as the central directory gives it: its name, flags (bit 0 encrypted, bit 3 sizes after
// the bytes, bit 11 the name in UTF-8), how its bytes are stored (Method 0 stored, 8 deflated),
// their CRC-32, stored and inflated sizes, and where its local header stands (zip64 values taken
// from the record's extra field).
struct TZipEntryInfo {
  std::string Name;
  UInt64 Flags = 0, Method = 0, Crc = 0, PackedSize = 0, Size = 0, HeaderAt = 0;
};

// Why an entry (or the archive) was not read.
enum class TZipFault {
  None,
  NoDirectory,   // no end record, or a directory that does not read
  Damaged,       // a local header that is not where the record says, bytes past the entries,
                 // deflate data that does not read
  Overlap,       // two entries share bytes
  Unsupported,   // encrypted, or stored in a way other than stored or deflated
  SizeMismatch,  // the bytes give more or fewer than the declared size
  BadCrc,        // the bytes do not give the declared CRC-32
  TooLarge,      // the declared size is more than the reader asked for
};

// Takes the pieces of an entry's bytes as they are read, each of at most 64 KB.
using TZipSink = std::function<void(const char* data, size_t size)>;

class TZipReader {
 public:
  // The archive is the whole of Stream, which must stay while the reader is used.
  explicit TZipReader(TStream& archive);

  // Reads the central directory: False when the archive has none that reads (no end record, a
  // directory that reaches past the data or breaks off).
  bool ReadDirectory();
  const std::vector<TZipEntryInfo>& Entries() const { return entries_; }
  // The entry of that name (the first, when the directory names it twice); nullptr when none.
  const TZipEntryInfo* Find(std::string_view name) const;
  // What the entries declare they inflate to, together (as far as 64 bits count).
  UInt64 DeclaredSize() const { return declared_; }

  // The layout of the whole archive: each entry's local header where its record says, its bytes
  // within the archive before the directory, and no byte of one entry in another.
  TZipFault CheckLayout();

  // The entry's bytes, inflated (or as stored), handed to Sink piece by piece; at most the
  // declared size reaches Sink, and the answer says whether they were whole and sound. A fault
  // found at the end (a CRC, a size) comes after Sink has had the bytes.
  TZipFault Inflate(const TZipEntryInfo& entry, const TZipSink& sink);
  // The same into Out (emptied first), for an entry that declares at most MaxSize bytes
  // (TooLarge, and nothing read, otherwise); Out is empty after a fault.
  TZipFault Read(const TZipEntryInfo& entry, size_t maxSize, std::string& out);
  // The entry's bytes as they are stored (PackedSize of them), for a copy of the entry.
  TZipFault CopyStored(const TZipEntryInfo& entry, const TZipSink& sink);

 private:
  // Where the entry's bytes begin, after its local header.
  TZipFault Locate(const TZipEntryInfo& entry, UInt64& dataAt);
  // Hands Count bytes from Offset to Sink.
  void Copy(UInt64 offset, UInt64 count, const TZipSink& sink);
  bool ReadAt(UInt64 offset, size_t count, std::string& out);

  TStream& archive_;
  UInt64 size_ = 0;
  UInt64 directoryAt_ = 0;  // where the entries end (the archive's size before the directory is read)
  UInt64 declared_ = 0;
  std::vector<TZipEntryInfo> entries_;
};

class TZipWriter {
 public:
  // The archive is written to Stream from its position on; local header offsets count from there.
  explicit TZipWriter(TStream& archive);

  // Whether an archive without zip64 can hold the entry (sizes and offsets below 4 GB, a name of at
  // most 65,535 bytes).
  static bool Fits(const TZipEntryInfo& entry);
  // Writes the local header of Entry (its flags but bit 3, method, CRC and sizes as given) at the
  // stream's position and adds its directory record; the caller then writes its PackedSize bytes.
  // False, and nothing written, when the archive cannot hold it (Fits, or the 65,535th entry).
  bool BeginEntry(const TZipEntryInfo& entry);
  // An entry with its bytes as stored (PackedSize is their count).
  bool Add(TZipEntryInfo entry, std::string_view stored);
  // A directory record alone, for bytes another record names already (archives made to try readers).
  void AddRecord(const TZipEntryInfo& entry);
  // Writes the central directory and the end record. False, and nothing written, when the
  // directory would begin or end past 4 GB.
  bool Finish();

 private:
  TStream& archive_;
  Int64 start_ = 0;
  std::string directory_;
  UInt64 count_ = 0;
};

}  // namespace kx
