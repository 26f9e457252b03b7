/*
 * Opens a compound file and loads one of its root-level streams whole into memory, and writes new
 * files holding a single stream. Opening takes the header, then the list of FAT sectors, then the
 * directory chain, since each step uses what the one before stored; a stream is then found by
 * walking the directory and read through either the mini FAT or the FAT. Refusals thrown along the
 * way end as a stored error state, not as exceptions to the caller. The writer emits only what
 * precedes the stream bytes, so its caller must append those bytes and pad them to whole sectors.
 */
#include "platform/rtl/CompoundFile.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kx {

namespace {

constexpr Byte cfbSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// Sector numbers from here on are special values, never sectors.
constexpr Cardinal cfbMaxRegSect = 0xFFFFFFFA;
// These entries run from offset 76 to the header's end: 76 + 109 * 4 = 512.
constexpr Integer cfbHeaderDifat = 109;  // DIFAT entries held in the header
constexpr Integer cfbEntrySize = 128;    // directory entry
constexpr Integer cfbMiniSectorSize = 64;
constexpr Byte cfbTypeStream = 2;
constexpr Byte cfbTypeRoot = 5;

// Assembled byte by byte, so neither the host's byte order nor the alignment of p matters. Each
// byte is widened before the shift so that the top one cannot land in a signed int's sign bit.
Cardinal GetU32(const Byte* p) {
  return Cardinal(p[0]) | Cardinal(p[1]) << 8 | Cardinal(p[2]) << 16 | Cardinal(p[3]) << 24;
}
Word GetU16(const Byte* p) { return Word(p[0] | p[1] << 8); }
void PutU32(Byte* p, Cardinal v) {
  p[0] = Byte(v);
  p[1] = Byte(v >> 8);
  p[2] = Byte(v >> 16);
  p[3] = Byte(v >> 24);
}
void PutU16(Byte* p, Word v) {
  p[0] = Byte(v);
  p[1] = Byte(v >> 8);
}

std::string SectorText(Cardinal s) { return std::to_string(s); }

// The entry's name (UTF-16, its stated length without the terminating zero, at most 31 units).
std::u16string EntryName(const Byte* entry) {
  // The stated length counts the terminating zero: "Root Entry" states 22 bytes and gives 22 / 2 -
  // 1 = 10 units. A length outside 2 to 64 gives an empty name instead of reading into the fields
  // after the name.
  Word bytes = GetU16(entry + 64);
  size_t units = bytes >= 2 && bytes <= 64 ? bytes / 2 - 1 : 0;
  std::u16string name;
  for (size_t i = 0; i < units; ++i) name += char16_t(GetU16(entry + 2 * i));
  return name;
}

// A stream name for messages: ASCII as it is, other units as \xNN or \uNNNN.
std::string NameText(const std::u16string& name) {
  std::string out;
  static const char hex[] = "0123456789ABCDEF";
  for (char16_t c : name) {
    if (c >= 0x20 && c < 0x7F) {
      out += char(c);
    } else if (c < 0x100) {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += "\\u";
      for (int k = 12; k >= 0; k -= 4) out += hex[(c >> k) & 15];
    }
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reader

TCompoundFileReader::TCompoundFileReader(TStream& source) : source_(source) { OpenContainer(); }

TCompoundFileReader::TCompoundFileReader(TStream& source, const std::u16string& streamName) : source_(source) {
  OpenContainer();
  if (!error_) ReadStream(streamName);
  std::vector<Byte>().swap(fatCache_);
}

// Ends a parsing step at once; the catch blocks in OpenContainer, ReadStream and StreamNames hand
// the message to Fail.
void TCompoundFileReader::Refuse(const std::string& why) { throw ERefused(why); }

// Drops partly read data so that a failed read leaves no half-filled stream. An empty message
// means that ReadAt raised the flag without throwing, and gets the general text.
void TCompoundFileReader::Fail(const std::string& message) {
  error_ = true;
  errorMessage_ = message.empty() ? "The compound file names data beyond its end" : message;
  std::vector<Byte>().swap(data_);
  streamSize_ = 0;
}

// A negative offset reads on from the current position without seeking. Only the start is checked
// against the source's size: starting at or past the end sets error_ and leaves the buffer
// untouched, while a read that runs over the end succeeds with zeros for the rest. With a source
// of 1000 bytes, 512 bytes at offset 512 give 488 real bytes and 24 zeros, so a last sector cut
// short is accepted.
bool TCompoundFileReader::ReadAt(void* buffer, Integer count, Int64 offset) {
  if (count <= 0) return true;
  if (offset >= 0) {
    if (offset >= sourceSize_) {
      error_ = true;
      return false;
    }
    source_.Seek(offset, soBeginning);
  }
  Byte* out = static_cast<Byte*>(buffer);
  Integer got = 0;
  // A stream may return fewer bytes than asked for, so reading goes on until the count is met or
  // nothing more comes.
  while (got < count) {
    Integer n = source_.Read(out + got, count - got);
    if (n <= 0) break;
    got += n;
  }
  if (got < count) std::memset(out + got, 0, size_t(count - got));
  return true;
}

// The header takes the place of one sector, hence the + 1; it is added in 64 bits so that a high
// sector number does not wrap. Callers may ignore the result because a failure also stays in
// error_, which OpenContainer and ReadStream test at their end.
bool TCompoundFileReader::ReadSector(Cardinal s, void* buffer) {
  return ReadAt(buffer, sectorSize_, (Int64(s) + 1) << sectorShift_);
}

void TCompoundFileReader::OpenContainer() {
  try {
    sourceSize_ = source_.GetSize();
    ReadHeader();
    ReadDifat();
    ReadDirectoryChain();
  } catch (const Exception& e) {
    Fail(e.Message);
  }
  // Catches a failure that only set the flag, and gives it a message; after a caught exception
  // this repeats Fail with the same text.
  if (error_) Fail(errorMessage_);
}

// Needs a container that opened. Nothing here clears error_, so one failed call, even for a name
// that is not there, makes later calls return false.
bool TCompoundFileReader::ReadStream(const std::u16string& name) {
  if (error_) return false;
  streamName_ = NameText(name);
  positions_.clear();
  try {
    Cardinal id = FindStreamEntry(name);
    Byte entry[cfbEntrySize];
    ReadEntry(id, entry);
    Int64 size = EntrySize(entry);
    // streamSize_ is an Integer, so the size is tested before it is narrowed. This also catches
    // the huge value EntrySize gives for a size with a nonzero upper half.
    if (size > std::numeric_limits<Integer>::max())
      Refuse("The " + streamName_ + " stream is too large (" + std::to_string(size) + " bytes)");
    streamSize_ = Integer(size);
    // The size alone decides how the entry's first sector number is read: as a mini sector below
    // the cutoff, as an ordinary sector from it on.
    mini_ = streamSize_ < cfbMiniStreamCutoff;
    if (mini_)
      ReadMiniStream(GetU32(entry + 116));
    else
      ReadLargeStream(GetU32(entry + 116));
  } catch (const Exception& e) {
    Fail(e.Message);
  }
  if (error_) Fail(errorMessage_);
  return !error_;
}

std::vector<std::u16string> TCompoundFileReader::StreamNames() {
  std::vector<std::u16string> names;
  if (error_) return names;
  try {
    // Returning false for every entry makes WalkRoot visit the whole tree. Entries of other types
    // are skipped, and streams inside them are not listed because the walk stays at root level.
    WalkRoot([&](Cardinal, const Byte* entry) {
      if (entry[66] == cfbTypeStream) names.push_back(EntryName(entry));
      return false;
    });
  } catch (const Exception& e) {
    Fail(e.Message);
    names.clear();
  }
  return names;
}

void TCompoundFileReader::ReadHeader() {
  if (sourceSize_ < 512) Refuse("The file is too short to be a compound file");
  if (!ReadAt(header_, 512, 0)) Refuse("The compound file header cannot be read");
  if (std::memcmp(header_, cfbSignature, 8) != 0) Refuse("The file is not a compound file");
  // The size is stored as a power of two: 9 gives 512 bytes, 12 gives 4096.
  Word shift = GetU16(header_ + 30);
  if (shift != 9 && shift != 12)
    Refuse("Unsupported compound file sector size (shift " + std::to_string(shift) + ")");
  if (GetU16(header_ + 32) != 6) Refuse("Unsupported compound file mini sector size");
  sectorShift_ = shift;
  sectorSize_ = 1 << shift;
  entriesPerSector_ = Cardinal(sectorSize_ / 4);
  // Sectors whose first byte lies inside the source; sector s starts at (s + 1) * sector size.
  Int64 sectors = (sourceSize_ + sectorSize_ - 1) / sectorSize_ - 1;
  // Capped below the special values, so the single test s >= fileSectors_ elsewhere rejects both
  // sectors outside the file and end or free marks. A 2048-byte file with 512-byte sectors has 3
  // sectors, 0 to 2.
  fileSectors_ = Cardinal(std::min<Int64>(std::max<Int64>(sectors, 0), cfbMaxRegSect));
  // Only a plausibility check; the directory's real length comes from following its chain.
  if (GetU32(header_ + 40) > fileSectors_)
    Refuse("The directory sector count exceeds the file");
}

// Gathers the FAT's own sector numbers in order, so that fatSectors_[k] holds the links of the
// sectors from k * entriesPerSector_ on. NextSector depends on that order. The count is checked
// against the file before it sizes the reservation.
void TCompoundFileReader::ReadDifat() {
  Cardinal fatCount = GetU32(header_ + 44);
  if (fatCount > fileSectors_) Refuse("The FAT sector count exceeds the file");
  fatSectors_.reserve(fatCount);
  auto take = [&](Cardinal s) {
    if (s >= fileSectors_) Refuse("FAT sector number " + SectorText(s) + " is out of range");
    fatSectors_.push_back(s);
  };
  for (Cardinal k = 0; k < fatCount && k < Cardinal(cfbHeaderDifat); ++k) take(GetU32(header_ + 76 + 4 * k));

  std::vector<Byte> buffer(static_cast<size_t>(sectorSize_));
  std::vector<bool> seen(fileSectors_);
  Cardinal d = GetU32(header_ + 68);
  while (fatSectors_.size() < fatCount) {
    if (d >= fileSectors_)
      Refuse(d >= cfbMaxRegSect ? "The DIFAT chain ends before listing every FAT sector"
                                : "DIFAT sector number " + SectorText(d) + " is out of range");
    // A sector met twice would list the same FAT sectors again under wrong indices.
    if (seen[d]) Refuse("The DIFAT chain loops");
    seen[d] = true;
    ReadSector(d, buffer.data());
    for (Cardinal i = 0; i + 1 < entriesPerSector_ && fatSectors_.size() < fatCount; ++i)
      take(GetU32(buffer.data() + 4 * i));
    // The last entry of a DIFAT sector is the link to the next one, so a 512-byte sector lists 127
    // FAT sectors and not 128.
    d = GetU32(buffer.data() + 4 * (entriesPerSector_ - 1));
  }
}

// Looks up the link that follows s. With 512-byte sectors, sector 300 is entry 300 % 128 = 44 of
// FAT sector 300 / 128 = 2. One FAT sector is kept, so a chain of rising sectors reads each FAT
// sector once.
Cardinal TCompoundFileReader::NextSector(Cardinal s) {
  Cardinal k = s / entriesPerSector_;
  if (k >= fatSectors_.size()) Refuse("Sector " + SectorText(s) + " lies beyond the FAT");
  if (k != fatCached_) {
    fatCache_.resize(size_t(sectorSize_));
    ReadSector(fatSectors_[k], fatCache_.data());
    fatCached_ = k;
  }
  return GetU32(fatCache_.data() + 4 * (s % entriesPerSector_));
}

// With a count of 0 or more, takes exactly that many sectors and ignores where the chain goes
// afterwards; a count of 0 does not even look at first. With a negative count, follows the links
// to the end mark. The seen flags stop a looping chain, which would otherwise never end in the
// second case.
std::vector<Cardinal> TCompoundFileReader::Chain(Cardinal first, Int64 count, const std::string& what) {
  std::vector<Cardinal> chain;
  std::vector<bool> seen(fileSectors_);
  Cardinal s = first;
  while (count < 0 || Int64(chain.size()) < count) {
    if (count < 0 && s == cfbEndOfChain) break;
    if (s >= fileSectors_)
      Refuse(what + (s >= cfbMaxRegSect ? " ends too early"
                                                     : " names sector " + SectorText(s) + ", out of range"));
    if (seen[s]) Refuse(what + " loops");
    seen[s] = true;
    chain.push_back(s);
    // Leaves before looking up the link of the last sector, which is not needed and could be
    // refused for no reason.
    if (Int64(chain.size()) == count) break;
    s = NextSector(s);
  }
  return chain;
}

void TCompoundFileReader::ReadDirectoryChain() {
  directorySectors_ = Chain(GetU32(header_ + 48), -1, "The directory chain");
  if (directorySectors_.empty()) Refuse("The compound file has no directory");
}

// Entries are numbered across the whole directory chain, whose sectors may lie anywhere. With
// 512-byte sectors, entry 5 is in the chain's second sector (5 / 4 = 1) at byte 1 * 128.
void TCompoundFileReader::ReadEntry(Cardinal index, Byte* entry) {
  Cardinal perSector = Cardinal(sectorSize_ / cfbEntrySize);
  if (index / perSector >= directorySectors_.size())
    Refuse("Directory entry number " + SectorText(index) + " is out of range");
  Cardinal sector = directorySectors_[index / perSector];
  Int64 offset = ((Int64(sector) + 1) << sectorShift_) + Int64(index % perSector) * cfbEntrySize;
  if (!ReadAt(entry, cfbEntrySize, offset)) Refuse("A directory entry lies beyond the end of the file");
}

Int64 TCompoundFileReader::EntrySize(const Byte* entry) const {
  // Files with 512-byte sectors keep a 32-bit size (the upper half may hold anything); files with
  // 4096-byte sectors a 64-bit one.
  Int64 size = GetU32(entry + 120);
  if (sectorShift_ != 9) {
    Cardinal high = GetU32(entry + 124);
    // No such size fits this reader. The largest value makes the callers' limit checks refuse it
    // without any further arithmetic on it.
    if (high != 0) return std::numeric_limits<Int64>::max();
  }
  return size;
}

// Calls visit with the number and bytes of each entry directly under the root until it returns
// true, and returns that entry's number, or cfbNoStream if none was chosen. The entry buffer is
// reused, so visit must copy what it keeps. The child links of entries below the root are not
// followed.
template <class F>
Cardinal TCompoundFileReader::WalkRoot(F visit) {
  Byte entry[cfbEntrySize];
  ReadEntry(0, entry);
  if (entry[66] != cfbTypeRoot) Refuse("The compound file has no root entry");
  // The root's children form a tree through the left and right sibling links.
  Cardinal perSector = Cardinal(sectorSize_ / cfbEntrySize);
  Int64 entryCount = Int64(directorySectors_.size()) * perSector;
  std::vector<bool> seen(static_cast<size_t>(entryCount));
  // The root counts as visited, so a link back to entry 0 is refused as a loop.
  seen[0] = true;
  std::vector<Cardinal> pending;
  if (GetU32(entry + 76) != cfbNoStream) pending.push_back(GetU32(entry + 76));
  while (!pending.empty()) {
    Cardinal id = pending.back();
    pending.pop_back();
    // Must come before the lookup in seen, which has only entryCount elements.
    if (id >= entryCount) Refuse("Directory entry number " + SectorText(id) + " is out of range");
    if (seen[id]) Refuse("The directory tree loops");
    seen[id] = true;
    ReadEntry(id, entry);
    if (visit(id, static_cast<const Byte*>(entry))) return id;
    // The left link is pushed last and so visited first.
    for (Cardinal link : {GetU32(entry + 72), GetU32(entry + 68)})
      if (link != cfbNoStream) pending.push_back(link);
  }
  return cfbNoStream;
}

// Compares names exactly, case included, and does not rely on the tree being sorted. The stated
// length is tested too, because EntryName turns an invalid length into an empty name.
Cardinal TCompoundFileReader::FindStreamEntry(const std::u16string& name) {
  Cardinal id = WalkRoot([&](Cardinal, const Byte* entry) {
    return entry[66] == cfbTypeStream && GetU16(entry + 64) == Word((name.size() + 1) * 2) && EntryName(entry) == name;
  });
  if (id == cfbNoStream) Refuse("The compound file holds no " + streamName_ + " stream");
  return id;
}

void TCompoundFileReader::ReadLargeStream(Cardinal first) {
  // Rounded up to whole sectors: 5000 bytes take 10 sectors of 512. The check against the file's
  // size comes before the chain is followed and the buffer allocated.
  expectedSectors_ = (Int64(streamSize_) + sectorSize_ - 1) >> sectorShift_;
  if (expectedSectors_ > fileSectors_) Refuse("The " + streamName_ + " stream is larger than the file");
  positions_ = Chain(first, expectedSectors_, "The " + streamName_ + " stream's chain");
  data_.assign(size_t(streamSize_), 0);
  // Runs of consecutive sectors are read in one piece.
  size_t i = 0;
  // For sectors 4, 5, 6, 9 the first pass reads 1536 bytes at offset (4 + 1) * 512 = 2560, and the
  // second reads sector 9. The place in data_ follows from the index i, not from the sector
  // number.
  while (i < positions_.size()) {
    size_t j = i;
    while (j + 1 < positions_.size() && positions_[j + 1] == positions_[j] + 1) ++j;
    Int64 start = Int64(i) << sectorShift_;
    // The last sector is usually only partly used; without this limit the read would run past the
    // end of data_.
    Int64 count = std::min<Int64>(Int64(j - i + 1) << sectorShift_, streamSize_ - start);
    if (!ReadAt(data_.data() + start, Integer(count), (Int64(positions_[i]) + 1) << sectorShift_))
      Refuse("The " + streamName_ + " stream lies beyond the end of the file");
    i = j + 1;
  }
}

void TCompoundFileReader::ReadMiniStream(Cardinal first) {
  expectedSectors_ = (streamSize_ + cfbMiniSectorSize - 1) / cfbMiniSectorSize;
  // An empty stream still gets a buffer of one byte, while streamSize_ stays 0.
  data_.assign(size_t(std::max(streamSize_, 1)), 0);
  if (expectedSectors_ == 0) return;

  // The mini stream is the root entry's stream, found through its chain.
  Byte root[cfbEntrySize];
  ReadEntry(0, root);
  Int64 rootSize = EntrySize(root);
  // Bounds the root's size before it is rounded up and used to size the chain and the seen flags.
  if (rootSize > Int64(fileSectors_) << sectorShift_) Refuse("The mini stream is larger than the file");
  std::vector<Cardinal> rootChain = Chain(GetU32(root + 116), (rootSize + sectorSize_ - 1) >> sectorShift_,
                                          "The mini stream's chain");
  std::vector<Cardinal> miniFat = Chain(GetU32(header_ + 60), -1, "The mini FAT chain");
  Int64 miniSectors = (rootSize + cfbMiniSectorSize - 1) / cfbMiniSectorSize;

  std::vector<Byte> cache(static_cast<size_t>(sectorSize_));
  // Stands for no sector loaded yet; an index that passed the mini FAT check does not equal it.
  Cardinal cached = cfbFreeSect;
  std::vector<bool> seen(static_cast<size_t>(miniSectors));
  Cardinal m = first;
  // First collects the mini sector numbers through the mini FAT; the data is read afterwards. The
  // last link is not looked up, as in Chain.
  for (Int64 j = 0; j < expectedSectors_; ++j) {
    if (m >= miniSectors)
      Refuse(m >= cfbMaxRegSect ? "The " + streamName_ + " stream's mini chain ends too early"
                                : "Mini sector number " + SectorText(m) + " is out of range");
    if (seen[m]) Refuse("The " + streamName_ + " stream's mini chain loops");
    seen[m] = true;
    positions_.push_back(m);
    if (j + 1 == expectedSectors_) break;
    Cardinal k = m / entriesPerSector_;
    if (k >= miniFat.size()) Refuse("Mini sector " + SectorText(m) + " lies beyond the mini FAT");
    if (k != cached) {
      ReadSector(miniFat[k], cache.data());
      cached = k;
    }
    m = GetU32(cache.data() + 4 * (m % entriesPerSector_));
  }

  for (size_t j = 0; j < positions_.size(); ++j) {
    // Mini sectors are counted within the mini stream, which is itself scattered over rootChain.
    // With 512-byte sectors, mini sector 10 starts at byte 640: the chain's second sector (640 >>
    // 9 = 1), 128 bytes in. As m was below miniSectors, the index stays inside rootChain, and a
    // mini sector does not cross a sector border because 64 divides the sector size.
    Int64 at = Int64(positions_[j]) * cfbMiniSectorSize;
    Cardinal sector = rootChain[size_t(at >> sectorShift_)];
    Int64 offset = ((Int64(sector) + 1) << sectorShift_) + (at & (sectorSize_ - 1));
    Integer count = std::min<Integer>(cfbMiniSectorSize, streamSize_ - Integer(j) * cfbMiniSectorSize);
    if (!ReadAt(data_.data() + j * cfbMiniSectorSize, count, offset))
      Refuse("The " + streamName_ + " stream lies beyond the end of the file");
  }
}

// ---------------------------------------------------------------------------------------------
// Writer

namespace {

// The first 512 bytes of every written file: the header with one FAT sector, the directory at
// sector 1, no mini FAT and no DIFAT sectors, and all DIFAT entries free.
void PutHeaderTemplate(Byte* h) {
  std::memcpy(h, cfbSignature, 8);
  // Clears the fields up to the DIFAT, so the counts of mini FAT and DIFAT sectors start at 0; the
  // two builders overwrite what differs for their layout.
  std::memset(h + 8, 0, 68);
  PutU16(h + 24, 0x3E);
  PutU16(h + 26, 3);
  PutU16(h + 28, 0xFFFE);
  PutU16(h + 30, 9);
  PutU16(h + 32, 6);
  PutU32(h + 44, 1);
  PutU32(h + 48, 1);
  PutU32(h + 56, Cardinal(cfbMiniStreamCutoff));
  PutU32(h + 60, cfbEndOfChain);
  PutU32(h + 68, cfbEndOfChain);
  std::memset(h + 76, 0xFF, 512 - 76);
}

// The name must have at most 31 characters, since its length field follows at offset 64. Each byte
// becomes one 16-bit unit. Both sibling links are empty because the files written here have one
// entry under the root.
void PutEntry(Byte* e, const char* name, Byte type, Byte colour, Cardinal child, Cardinal first,
              Cardinal size) {
  std::memset(e, 0, cfbEntrySize);
  size_t n = std::strlen(name);
  for (size_t i = 0; i < n; ++i) PutU16(e + 2 * i, Word(Byte(name[i])));
  PutU16(e + 64, Word((n + 1) * 2));
  e[66] = type;
  e[67] = colour;
  PutU32(e + 68, cfbNoStream);
  PutU32(e + 72, cfbNoStream);
  PutU32(e + 76, child);
  PutU32(e + 116, first);
  PutU32(e + 120, size);
}

}  // namespace

// Length must be the exact number of stream bytes that will follow, because the chains and the
// directory entry are fixed here. After this call the caller writes those bytes and pads them to
// StreamSectors() * 512.
void TCompoundFileWriter::WriteHead(Integer length, TStream& target) {
  TStream* stream = &target;
  streamLength_ = length;
  // Computed in 64 bits, as adding 511 to a length near the Integer limit would overflow.
  sectors_ = Integer((Int64(length) + 511) / 512);
  mini_ = length < cfbMiniStreamCutoff;
  try {
    if (mini_)
      BuildMiniHead();
    else
      BuildLargeHead();
    // Grows a memory stream once to its final size, counted from the current position, so that the
    // stream bytes need no further growth. It does not shrink a larger stream, and the position is
    // put back after the resize.
    if (auto* memory = dynamic_cast<TMemoryStream*>(stream)) {
      Int64 size = memory->GetPosition() + headLength_ + Int64(sectors_) * 512;
      if (size > memory->GetSize()) {
        Int64 position = memory->GetPosition();
        memory->SetSize(size);
        memory->SetPosition(position);
      }
    }
    stream->WriteBuffer(head_.data(), headLength_);
  } catch (...) {
    std::vector<Byte>().swap(head_);
    throw;
  }
  std::vector<Byte>().swap(head_);
}

// The fixed layout relies on the cutoff: one mini FAT sector has 128 entries of 64 bytes each,
// enough for 8192 bytes of stream. A higher limit would need more mini FAT sectors.
void TCompoundFileWriter::BuildMiniHead() {
  // Header, FAT (sector 0), directory (sector 1), mini FAT (sector 2); the stream bytes that follow
  // from sector 3 on are the mini stream.
  headLength_ = 2048;
  head_.assign(size_t(headLength_), 0);
  Byte* h = head_.data();
  PutHeaderTemplate(h);
  PutU32(h + 60, 2);
  PutU32(h + 64, 1);
  PutU32(h + 76, 0);

  Byte* fat = h + 512;
  std::memset(fat, 0xFF, 512);
  PutU32(fat, cfbFatSect);
  PutU32(fat + 4, cfbEndOfChain);
  PutU32(fat + 8, cfbEndOfChain);
  // Entries 0 to 2 describe the three head sectors, so the mini stream's chain starts at 3. A
  // length of 1000 gives two sectors: entry 3 points to 4, and entry 4 ends the chain.
  for (Integer i = 0; i < sectors_; ++i)
    PutU32(fat + 4 * (3 + i), i + 1 < sectors_ ? Cardinal(4 + i) : cfbEndOfChain);

  Byte* dir = h + 1024;
  // The root's size covers the padding (1024 for a length of 1000), while the stream's entry keeps
  // the true length. The child number 1 is the index of the stream's entry.
  PutEntry(dir, "Root Entry", cfbTypeRoot, 0, 1, 3, Cardinal(sectors_) * 512);
  PutEntry(dir + cfbEntrySize, streamName_.c_str(), cfbTypeStream, 1, cfbNoStream, 0, Cardinal(streamLength_));

  Byte* miniFat = h + 1536;
  std::memset(miniFat, 0xFF, 512);
  // A length of 1000 takes 16 mini sectors, linked 0 to 15 in order.
  Integer miniSectors = (streamLength_ + cfbMiniSectorSize - 1) / cfbMiniSectorSize;
  for (Integer i = 0; i < miniSectors; ++i)
    PutU32(miniFat + 4 * i, i + 1 < miniSectors ? Cardinal(i + 1) : cfbEndOfChain);
}

void TCompoundFileWriter::BuildLargeHead() {
  // F FAT sectors must hold an entry for every sector of the file: the stream's C sectors, the
  // directory, the D DIFAT sectors and the FAT sectors themselves. Start from the classic estimate
  // and grow it until it covers them all.
  Int64 c = sectors_;
  // Up to 109 FAT sectors fit in the header, and each DIFAT sector lists 127 more: 110 to 236 need
  // one, 237 needs two.
  auto difatFor = [](Int64 f) -> Int64 { return f > cfbHeaderDifat ? (f - cfbHeaderDifat + 126) / 127 : 0; };
  Int64 f = (c + 3 + 126) / 127;
  while (f * 128 < c + 1 + f + difatFor(f)) ++f;
  Int64 d = difatFor(f);

  // Sectors 0 to F + D: FAT sectors, the directory at 1 and DIFAT sectors at 111, 239, 367 ...
  std::vector<Cardinal> fatList, difatList;
  for (Int64 s = 0; s <= f + d; ++s) {
    if (s == 1)
      continue;
    // Each DIFAT sector is followed by up to 127 FAT sectors. With f = 110 and d = 1 the loop ends
    // at sector 111, the DIFAT sector, and fatList holds 0 and 2 to 110, which is exactly f
    // sectors.
    if (s >= 111 && (s - 111) % 128 == 0 && Int64(difatList.size()) < d)
      difatList.push_back(Cardinal(s));
    else
      fatList.push_back(Cardinal(s));
  }

  // The header, the directory and the f + d table sectors; the stream's first sector comes right
  // after them.
  headLength_ = Integer((f + d + 2) * 512);
  head_.assign(size_t(headLength_), 0);
  Byte* h = head_.data();
  auto sectorAt = [&](Cardinal s) { return h + (size_t(s) + 1) * 512; };

  PutHeaderTemplate(h);
  PutU32(h + 44, Cardinal(f));
  PutU32(h + 72, Cardinal(d));
  if (d > 0) PutU32(h + 68, difatList[0]);
  for (size_t i = 0; i < fatList.size() && i < size_t(cfbHeaderDifat); ++i) PutU32(h + 76 + 4 * i, fatList[i]);

  for (size_t j = 0; j < difatList.size(); ++j) {
    Byte* sector = sectorAt(difatList[j]);
    std::memset(sector, 0xFF, 512);
    for (size_t i = 0; i < 127; ++i) {
      // Continues where the header's 109 entries and the earlier DIFAT sectors stopped: the second
      // one starts at fatList[236]. Slots past the list stay free, and the last slot is the link.
      size_t k = cfbHeaderDifat + 127 * j + i;
      if (k < fatList.size()) PutU32(sector + 4 * i, fatList[k]);
    }
    PutU32(sector + 508, j + 1 < difatList.size() ? difatList[j + 1] : cfbEndOfChain);
  }

  // The whole table is built in one piece and then cut into sectors. The growth loop above
  // guarantees an entry for every sector of the file; entries left over stay free.
  std::vector<Cardinal> fat(size_t(f) * 128, cfbFreeSect);
  for (Cardinal s : fatList) fat[s] = cfbFatSect;
  for (Cardinal s : difatList) fat[s] = cfbDifSect;
  fat[1] = cfbEndOfChain;
  Cardinal start = Cardinal(f + d + 1);
  // The stream lies in one run: with f = 1, d = 0 and c = 10 it takes sectors 2 to 11, and entry
  // 11 ends the chain.
  for (Int64 j = 0; j < c; ++j) fat[size_t(start + j)] = j + 1 < c ? Cardinal(start + j + 1) : cfbEndOfChain;
  for (size_t k = 0; k < fatList.size(); ++k) {
    Byte* sector = sectorAt(fatList[k]);
    // The k-th FAT sector must hold entries k * 128 onwards, in the same order in which the DIFAT
    // lists fatList; otherwise readers would follow wrong links.
    for (size_t i = 0; i < 128; ++i) PutU32(sector + 4 * i, fat[k * 128 + i]);
  }

  Byte* dir = sectorAt(1);
  // There is no mini stream in this layout, so the root has no sectors and size 0.
  PutEntry(dir, "Root Entry", cfbTypeRoot, 0, 1, cfbEndOfChain, 0);
  PutEntry(dir + cfbEntrySize, streamName_.c_str(), cfbTypeStream, 1, cfbNoStream, start, Cardinal(streamLength_));
}

}  // namespace kx

namespace kx {

// Shows the full order of a write: head, data, zero padding. The data's size must fit an Integer.
std::string TCompoundFileWriter::Build(const std::string& name, const std::string& data) {
  TMemoryStream out;
  TCompoundFileWriter writer(name);
  writer.WriteHead(Integer(data.size()), out);
  out.WriteBuffer(data.data(), Integer(data.size()));
  // Fills the last sector that the FAT already counts: 1000 bytes take 2 * 512 - 1000 = 24 zeros,
  // and a multiple of 512 takes none.
  const std::string pad(size_t(Int64(writer.StreamSectors()) * 512 - Int64(data.size())), '\0');
  if (!pad.empty()) out.WriteBuffer(pad.data(), Integer(pad.size()));
  return out.Bytes();
}

}  // namespace kx
