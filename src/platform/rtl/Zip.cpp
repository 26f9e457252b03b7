/*
 * Finds an archive's entries through its central directory, checks where their bytes lie, and
 * hands those bytes on in pieces; the writing half lays down the same structures. The reader must
 * have ReadDirectory succeed first: it fills the entry list and sets the boundary against which
 * Locate tests each entry's position. Inflate, CopyStored and CheckLayout go through Locate, and
 * the archive's bytes come through ReadAt, which moves the shared stream's position. The writer
 * puts out local headers and data as it goes, gathers directory records in memory, and appends
 * them with the end record in Finish.
 */
#include "platform/rtl/Zip.h"

#include <algorithm>
#include <memory>

#include "platform/rtl/ByteFields.h"
#include "platform/rtl/ZLib.h"

namespace kx {

namespace {

// Little-endian numbers at an offset the caller has checked.
UInt64 Le(std::string_view bytes, size_t at, size_t width) { return LittleEndianAt(bytes, at, width); }

// Only the low Width bytes are kept, lowest first: 0x1234 with width 2 gives 34 12, and 0x12345
// would give 45 23. Values must therefore be checked against their field before they come here, as
// BeginEntry does with Fits.
void PutLe(std::string& out, UInt64 v, int width) {
  for (int i = 0; i < width; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

// The end record of the central directory: 22 bytes and a comment of up to 65,535 bytes.
constexpr UInt64 kEndRecord = 22;
constexpr UInt64 kMaxComment = 65535;
// A central directory larger than this is not read (a document's parts are far fewer).
constexpr UInt64 kMaxDirectory = 64u << 20;
// In a 32-bit size or offset this value says that the real number stands in a zip64 field. The
// reader looks there when it meets it, and the writer refuses to store it as a number.
constexpr UInt64 kAllOnes = 0xFFFFFFFF;
constexpr size_t kPiece = 64 * 1024;

// The values of a directory record whose 32-bit field is all ones, from its zip64 extra field
// (id 1), which holds them in this order, each only when its field is all ones.
void TakeZip64Values(std::string_view extra, TZipEntryInfo& e) {
  // At never passes the end of Extra, since a field is stepped over only after its length was
  // checked, so the unsigned subtraction cannot wrap.
  for (size_t at = 0; extra.size() - at >= 4;) {
    const size_t id = size_t(Le(extra, at, 2)), length = size_t(Le(extra, at + 2, 2));
    if (extra.size() - at - 4 < length) return;
    if (id == 1) {
      size_t q = at + 4;
      // A value that is not all ones takes no room in the field. With Size and HeaderAt all ones
      // but PackedSize 100, Size is read at the field's start and HeaderAt 8 bytes on.
      for (UInt64* field : {&e.Size, &e.PackedSize, &e.HeaderAt}) {
        if (*field != kAllOnes) continue;
        if (at + 4 + length - q < 8) return;
        *field = Le(extra, q, 8);
        q += 8;
      }
      return;
    }
    at += 4 + length;
  }
}

}  // namespace

// Reading -------------------------------------------------------------------------------------------

TZipReader::TZipReader(TStream& archive) : archive_(archive) {
  const Int64 size = archive_.GetSize();
  size_ = directoryAt_ = size > 0 ? UInt64(size) : 0;
}

// Gives all Count bytes or False with Out empty. Offset is tested first so that size_ - offset
// cannot wrap, and the range is checked before Out is resized, so a false count from the archive
// allocates nothing.
bool TZipReader::ReadAt(UInt64 offset, size_t count, std::string& out) {
  out.clear();
  if (offset > size_ || count > size_ - offset) return false;
  out.resize(count);
  archive_.SetPosition(Int64(offset));
  // One Read may give fewer bytes than asked, so the loop goes on until Count is reached; no
  // progress is a failure. Steps of at most 1 GB keep the count within Integer.
  for (size_t done = 0; done < count;) {
    const Integer step = Integer(std::min<size_t>(count - done, 1u << 30));
    const Integer got = archive_.Read(out.data() + done, step);
    if (got <= 0) {
      out.clear();
      return false;
    }
    done += size_t(got);
  }
  return true;
}

bool TZipReader::ReadDirectory() {
  // Everything an earlier call found is dropped first, so a failed call leaves no entries and the
  // whole archive as the boundary.
  entries_.clear();
  declared_ = 0;
  directoryAt_ = size_;
  if (size_ < kEndRecord) return false;
  const UInt64 tailStart = size_ - std::min(size_, kEndRecord + kMaxComment);
  std::string tail;
  if (!ReadAt(tailStart, size_t(size_ - tailStart), tail)) return false;
  // The last end record whose comment ends with the data.
  size_t end = std::string::npos;
  // The search goes backwards from the last place where 22 bytes still fit, down to 0; for a tail
  // of 22 bytes only p = 0 is tried. The comment length must fit the tail, which passes over a
  // signature that merely occurs within other bytes.
  for (size_t p = tail.size() - size_t(kEndRecord) + 1; p-- > 0;)
    if (tail.compare(p, 4, "PK\x05\x06") == 0 && p + kEndRecord + Le(tail, p + 20, 2) <= tail.size()) {
      end = p;
      break;
    }
  if (end == std::string::npos) return false;
  UInt64 count = Le(tail, end + 10, 2), dirSize = Le(tail, end + 12, 4), dirOffset = Le(tail, end + 16, 4);
  const UInt64 endAt = tailStart + end;
  if (count == 0xFFFF || dirSize == kAllOnes || dirOffset == kAllOnes) {
    // Zip64: a locator right before the end record names the zip64 end record.
    std::string locator, record;
    if (endAt < 20 || !ReadAt(endAt - 20, 20, locator) || locator.compare(0, 4, "PK\x06\x07") != 0) return false;
    const UInt64 at = Le(locator, 8, 8);
    // The record must begin no later than the ordinary end record; its 64-bit numbers then replace
    // all three values, including those that were not all ones.
    if (at > endAt || !ReadAt(at, 56, record) || record.compare(0, 4, "PK\x06\x06") != 0) return false;
    count = Le(record, 32, 8);
    dirSize = Le(record, 40, 8);
    dirOffset = Le(record, 48, 8);
  }
  // The directory must end at or before the end record. Testing dirOffset first keeps endAt -
  // dirOffset from wrapping. An archive with no entries also answers False here.
  if (count == 0 || dirSize > kMaxDirectory || dirOffset > endAt || dirSize > endAt - dirOffset) return false;
  std::string dir;
  if (!ReadAt(dirOffset, size_t(dirSize), dir)) return false;
  // Each record takes 46 bytes at least: a count beyond what the directory holds breaks off.
  if (count > dirSize / 46) return false;
  // Count is now at most 64 MB / 46, about 1.46 million, so a false count cannot make this reserve
  // huge.
  entries_.reserve(size_t(count));
  size_t q = 0;
  for (UInt64 n = 0; n < count; ++n) {
    if (dir.size() - q < 46 || dir.compare(q, 4, "PK\x01\x02") != 0) {
      entries_.clear();
      declared_ = 0;
      return false;
    }
    const size_t nameLength = size_t(Le(dir, q + 28, 2)), extraLength = size_t(Le(dir, q + 30, 2));
    const size_t rest = nameLength + extraLength + size_t(Le(dir, q + 32, 2));
    if (dir.size() - q - 46 < rest) {
      entries_.clear();
      declared_ = 0;
      return false;
    }
    TZipEntryInfo e;
    e.Name = dir.substr(q + 46, nameLength);
    e.Flags = Le(dir, q + 8, 2);
    e.Method = Le(dir, q + 10, 2);
    e.Crc = Le(dir, q + 16, 4);
    e.PackedSize = Le(dir, q + 20, 4);
    e.Size = Le(dir, q + 24, 4);
    e.HeaderAt = Le(dir, q + 42, 4);
    // Must follow the reading of the three 32-bit fields, because their all-ones values decide
    // what is taken from the extra field.
    TakeZip64Values(std::string_view(dir).substr(q + 46 + nameLength, extraLength), e);
    // The sum stops at the largest 64-bit value instead of wrapping, so a huge total cannot appear
    // small.
    declared_ = e.Size > ~UInt64(0) - declared_ ? ~UInt64(0) : declared_ + e.Size;
    entries_.push_back(std::move(e));
    q += 46 + rest;
  }
  // Set only once every record has been read; from here on, entries must end before the directory.
  directoryAt_ = dirOffset;
  return true;
}

// The pointer leads into the entry list, so the next ReadDirectory makes it invalid.
const TZipEntryInfo* TZipReader::Find(std::string_view name) const {
  const auto e = std::find_if(entries_.begin(), entries_.end(), [&](const TZipEntryInfo& d) { return d.Name == name; });
  return e == entries_.end() ? nullptr : &*e;
}

TZipFault TZipReader::Locate(const TZipEntryInfo& e, UInt64& dataAt) {
  std::string header;
  if (e.HeaderAt > directoryAt_ || directoryAt_ - e.HeaderAt < 30 || !ReadAt(e.HeaderAt, 30, header) ||
      header.compare(0, 4, "PK\x03\x04") != 0)
    return TZipFault::Damaged;
  // The name and extra lengths come from the local header, since its extra field may differ in
  // length from the directory's. A header at 100 with an 8-byte name and no extra field puts the
  // data at 138.
  dataAt = e.HeaderAt + 30 + Le(header, 26, 2) + Le(header, 28, 2);
  if (dataAt > directoryAt_ || e.PackedSize > directoryAt_ - dataAt) return TZipFault::Damaged;
  return TZipFault::None;
}

TZipFault TZipReader::CheckLayout() {
  // Each entry's bytes from its local header to its data's end, in the order they stand.
  std::vector<std::pair<UInt64, UInt64>> spans;
  spans.reserve(entries_.size());
  for (const TZipEntryInfo& e : entries_) {
    UInt64 dataAt = 0;
    if (const TZipFault fault = Locate(e, dataAt); fault != TZipFault::None) return fault;
    spans.push_back({e.HeaderAt, dataAt + e.PackedSize});
  }
  std::sort(spans.begin(), spans.end());
  // Once sorted by start, comparing neighbours is enough. Spans 0 to 100 and 100 to 150 pass, as
  // the end is exclusive; a second start of 99 is an overlap.
  for (size_t i = 1; i < spans.size(); ++i)
    if (spans[i].first < spans[i - 1].second) return TZipFault::Overlap;
  return TZipFault::None;
}

// A count of 150,000 reaches Sink as 65,536, 65,536 and 18,928 bytes. A failed read throws, after
// Sink may have had earlier pieces; CopyStored and Inflate turn that into Damaged.
void TZipReader::Copy(UInt64 offset, UInt64 count, const TZipSink& sink) {
  std::string piece;
  for (UInt64 done = 0; done < count;) {
    const size_t step = size_t(std::min<UInt64>(count - done, kPiece));
    if (!ReadAt(offset + done, step, piece)) throw EReadError("Stream read error");
    sink(piece.data(), piece.size());
    done += step;
  }
}

// Method, flags and CRC are not looked at, so entries that Inflate calls Unsupported can still be
// copied.
TZipFault TZipReader::CopyStored(const TZipEntryInfo& e, const TZipSink& sink) {
  UInt64 dataAt = 0;
  if (const TZipFault fault = Locate(e, dataAt); fault != TZipFault::None) return fault;
  try {
    Copy(dataAt, e.PackedSize, sink);
  } catch (const EReadError&) {
    return TZipFault::Damaged;
  }
  return TZipFault::None;
}

TZipFault TZipReader::Inflate(const TZipEntryInfo& e, const TZipSink& sink) {
  if ((e.Flags & 1) != 0 || (e.Method != 0 && e.Method != 8)) return TZipFault::Unsupported;
  UInt64 dataAt = 0;
  if (const TZipFault fault = Locate(e, dataAt); fault != TZipFault::None) return fault;
  // Stored bytes are their own size: a record whose two sizes differ lies about one of them.
  if (e.Method == 0 && e.PackedSize != e.Size) return TZipFault::SizeMismatch;
  uint32_t crc = 0;
  UInt64 count = 0;
  // Both ways of reading pass through this wrapper, so the count and CRC cover exactly what Sink
  // was given.
  const TZipSink checked = [&](const char* data, size_t size) {
    crc = ZCrc32(crc, data, size);
    count += size;
    sink(data, size);
  };
  try {
    if (e.Method == 0) {
      Copy(dataAt, e.PackedSize, checked);
    } else {
      UInt64 at = dataAt;
      const UInt64 end = dataAt + e.PackedSize;
      std::string piece;
      ZInflateRawPieces(
          [&](char* buffer, size_t room) -> size_t {
            const size_t step = size_t(std::min<UInt64>(room, end - at));
            if (step == 0) return 0;
            // Throws rather than answering 0, which the inflater would take for the regular end of
            // the data.
            if (!ReadAt(at, step, piece)) throw EReadError("Stream read error");
            std::copy(piece.begin(), piece.end(), buffer);
            at += step;
            return step;
          },
          checked, e.Size);
    }
  } catch (const EDecompressionTooLarge&) {
    // This handler has to stand before the one for EDecompressionError, its base class, which
    // would otherwise report Damaged.
    return TZipFault::SizeMismatch;  // the data goes on past the declared size
  } catch (const EDecompressionError&) {
    return TZipFault::Damaged;
  } catch (const EReadError&) {
    return TZipFault::Damaged;
  }
  // The size is compared before the CRC, so data that ends early is reported as SizeMismatch and
  // not as BadCrc.
  if (count != e.Size) return TZipFault::SizeMismatch;
  if (crc != e.Crc) return TZipFault::BadCrc;
  return TZipFault::None;
}

TZipFault TZipReader::Read(const TZipEntryInfo& e, size_t maxSize, std::string& out) {
  out.clear();
  if (e.Size > maxSize) return TZipFault::TooLarge;
  // Reserves only after the declared size has passed the caller's bound.
  out.reserve(size_t(e.Size));
  const TZipFault fault = Inflate(e, [&out](const char* data, size_t size) { out.append(data, size); });
  if (fault != TZipFault::None) out.clear();
  return fault;
}

// Writing -------------------------------------------------------------------------------------------

TZipWriter::TZipWriter(TStream& archive) : archive_(archive), start_(archive.GetPosition()) {}

bool TZipWriter::Fits(const TZipEntryInfo& e) {
  // Sizes and the offset must stay below all ones, which would mean zip64, while a CRC may take
  // any 32-bit value.
  return e.Crc <= kAllOnes && e.PackedSize < kAllOnes && e.Size < kAllOnes && e.HeaderAt < kAllOnes &&
         e.Name.size() <= 0xFFFF && e.Flags <= 0xFFFF && e.Method <= 0xFFFF;
}

namespace {

// A local header (Central false) or a directory record of Entry.
std::string HeaderOf(const TZipEntryInfo& e, bool central) {
  std::string out = central ? "PK\x01\x02" : "PK\x03\x04";
  if (central) PutLe(out, 20, 2);  // made by
  PutLe(out, 20, 2);               // needed
  PutLe(out, e.Flags, 2);
  PutLe(out, e.Method, 2);
  PutLe(out, 0, 4);  // time and date
  PutLe(out, e.Crc, 4);
  PutLe(out, e.PackedSize, 4);
  PutLe(out, e.Size, 4);
  PutLe(out, e.Name.size(), 2);
  PutLe(out, 0, 2);  // extra
  if (central) {
    PutLe(out, 0, 2);  // comment
    PutLe(out, 0, 2);  // disk
    PutLe(out, 0, 2);  // internal attributes
    PutLe(out, 0, 4);  // external attributes
    PutLe(out, e.HeaderAt, 4);
  }
  // The name follows the fixed part, 30 bytes in a local header and 46 in a directory record, the
  // same sizes the reader steps over.
  return out + e.Name;
}

}  // namespace

bool TZipWriter::BeginEntry(const TZipEntryInfo& entry) {
  TZipEntryInfo e = entry;
  e.Flags &= ~UInt64(8);  // the sizes stand in the local header
  // Taken before the header is written, and relative to start_, so an archive may begin in the
  // middle of a stream.
  e.HeaderAt = UInt64(archive_.GetPosition() - start_);
  // 65,535 entries in the end record would mean zip64 to a reader.
  if (!Fits(e) || count_ + 1 >= 0xFFFF) return false;
  const std::string header = HeaderOf(e, false);
  archive_.WriteBuffer(header.data(), Integer(header.size()));
  // Recorded after the write, so an exception from the stream leaves no directory record for a
  // header that was not written.
  AddRecord(e);
  return true;
}

namespace {

void WriteAll(TStream& out, std::string_view bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const size_t step = std::min<size_t>(bytes.size() - done, 1u << 30);
    out.WriteBuffer(bytes.data() + done, Integer(step));
    done += step;
  }
}

}  // namespace

bool TZipWriter::Add(TZipEntryInfo entry, std::string_view stored) {
  // Only PackedSize is derived here; the method, CRC and inflated size must already describe the
  // stored bytes.
  entry.PackedSize = stored.size();
  if (!BeginEntry(entry)) return false;
  WriteAll(archive_, stored);
  return true;
}

void TZipWriter::AddRecord(const TZipEntryInfo& entry) {
  directory_ += HeaderOf(entry, true);
  ++count_;
}

bool TZipWriter::Finish() {
  const UInt64 at = UInt64(archive_.GetPosition() - start_);
  // All limits are checked before anything is written. As at is below all ones, the subtraction
  // cannot wrap.
  if (at >= kAllOnes || directory_.size() >= kAllOnes - at || count_ >= 0xFFFF) return false;
  std::string end = "PK\x05\x06";
  PutLe(end, 0, 4);  // disks
  PutLe(end, count_, 2);
  PutLe(end, count_, 2);
  PutLe(end, directory_.size(), 4);
  PutLe(end, at, 4);
  PutLe(end, 0, 2);  // comment
  WriteAll(archive_, directory_);
  WriteAll(archive_, end);
  return true;
}

}  // namespace kx
