// The compound file around a workbook: what the writer lays out, what the reader takes back, what
// an independent reader (python3-olefile) makes of both, and how damaged containers are refused.
#include "workbook/CompoundFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include "platform/rtl/FileUtils.h"
#include "support/TempDir.h"
#include "support/FuzzMutate.h"

extern "C" int CompoundFileFuzzOneInput(const uint8_t* data, size_t size);

namespace kx::test {
namespace {

void Put32(std::string& s, size_t at, Cardinal v) {
  for (int i = 0; i < 4; ++i) s[at + i] = char(Byte(v >> (8 * i)));
}
void Put16(std::string& s, size_t at, Word v) {
  s[at] = char(Byte(v));
  s[at + 1] = char(Byte(v >> 8));
}
Cardinal Get32(const std::string& s, size_t at) {
  Cardinal v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | Byte(s[at + i]);
  return v;
}

// Stream content that shows a misplaced or repeated sector.
std::string Pattern(size_t n, unsigned seed = 7) {
  std::string s(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    s[i] = char(x >> 16);
  }
  return s;
}

// Head, stream and the zero padding to a whole sector, as the XLS writer lays out a file.
void WriteContainer(TStream& out, const std::string& data) {
  TKxWorkBookWriter writer;
  writer.WriteHead(Integer(data.size()), &out);
  out.WriteBuffer(data.data(), Integer(data.size()));
  std::string pad((512 - data.size() % 512) % 512, '\0');
  if (!pad.empty()) out.WriteBuffer(pad.data(), Integer(pad.size()));
}

std::string Container(const std::string& data) {
  TMemoryStream m;
  WriteContainer(m, data);
  return m.Bytes();
}

struct TReadResult {
  bool ok = false;
  std::string data;
  std::string error;
};

TReadResult ReadContainer(const std::string& bytes) {
  TMemoryStream in(bytes);
  TKxWorkBookReader reader(in);
  TReadResult r;
  r.ok = reader.Data() != nullptr;
  r.error = reader.ErrorMessage();
  if (r.ok) r.data.assign(reinterpret_cast<const char*>(reader.Data()), size_t(reader.StreamSize()));
  return r;
}

// python3-olefile, run as an independent reader. Empty when it is not installed.
bool OlefileAvailable() {
  static int available = -1;
  if (available < 0)
    available = ::access("/usr/bin/python3", X_OK) == 0 &&
                std::system("/usr/bin/python3 -c 'import olefile' >/dev/null 2>&1") == 0;
  return available == 1;
}

// Has olefile (refusing files with incorrect structures) read the Workbook stream of File and
// compare it with the bytes of Expected. Returns "ok" or what went wrong.
std::string OlefileCheck(const TempDir& dir, const std::string& file, const std::string& expected) {
  std::string script = dir / "check.py", reference = dir / "expected.bin";
  WriteFileAtomic(script,
                  "import sys, olefile\n"
                  "ole = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)\n"
                  "data = ole.openstream('Workbook').read()\n"
                  "ref = open(sys.argv[2], 'rb').read()\n"
                  "print('ok' if data == ref else 'differs: %d bytes, %d expected' % (len(data), len(ref)))\n");
  WriteFileAtomic(reference, expected);
  std::string command = "/usr/bin/python3 '" + script + "' '" + file + "' '" + reference + "' 2>&1";
  std::string output;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, n);
    ::pclose(p);
  }
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  return output;
}

// ---------------------------------------------------------------------------------------------
// Round trips

struct TLayoutCase {
  Integer length;
  bool mini;
  Integer headLength;  // header, tables and directory before the stream
  Cardinal fatSectors;
  Cardinal difatSectors;
  Cardinal firstDifat;
};

constexpr Integer kSectorsWith109Fat = 109 * 127 - 3;  // the most sectors 109 FAT sectors cover

const TLayoutCase kLayouts[] = {
    {1, true, 2048, 1, 0, cfbEndOfChain},
    {63, true, 2048, 1, 0, cfbEndOfChain},
    {64, true, 2048, 1, 0, cfbEndOfChain},
    {65, true, 2048, 1, 0, cfbEndOfChain},
    {4095, true, 2048, 1, 0, cfbEndOfChain},
    {4096, false, 1536, 1, 0, cfbEndOfChain},
    {4097, false, 1536, 1, 0, cfbEndOfChain},
    {124 * 512, false, 1536, 1, 0, cfbEndOfChain},
    {125 * 512, false, 2048, 2, 0, cfbEndOfChain},
    {kSectorsWith109Fat * 512, false, 111 * 512, 109, 0, cfbEndOfChain},
    {(kSectorsWith109Fat + 1) * 512 - 5, false, 113 * 512, 110, 1, 111},
    // 3 DIFAT sectors: counting the FAT from the stream alone would leave the last sector of the
    // file without a FAT entry.
    {46225 * 512, false, 370 * 512, 365, 3, 111},
};

TEST(CompoundFile, RoundTripsAtTheLayoutBoundaries) {
  for (const TLayoutCase& c : kLayouts) {
    SCOPED_TRACE("length " + std::to_string(c.length));
    std::string data = Pattern(size_t(c.length), unsigned(c.length));
    TMemoryStream out;
    TKxWorkBookWriter writer;
    writer.WriteHead(c.length, &out);
    EXPECT_EQ(writer.Mini(), c.mini);
    EXPECT_EQ(writer.HeadLength(), c.headLength);
    EXPECT_EQ(out.GetSize(), c.headLength + Int64(writer.StreamSectors()) * 512);  // sized beforehand
    EXPECT_EQ(out.GetPosition(), c.headLength);
    out.WriteBuffer(data.data(), c.length);
    std::string bytes = out.Bytes();
    ASSERT_EQ(bytes.size() % 512, 0u);
    EXPECT_EQ(Get32(bytes, 44), c.fatSectors);
    EXPECT_EQ(Get32(bytes, 72), c.difatSectors);
    EXPECT_EQ(Get32(bytes, 68), c.firstDifat);
    // The directory's Workbook entry and, in the mini layout, the root's mini stream size.
    EXPECT_EQ(Get32(bytes, 1024 + 128 + 120), Cardinal(c.length));
    if (c.mini) {
      EXPECT_EQ(Get32(bytes, 1024 + 120), Cardinal(writer.StreamSectors() * 512));
    } else {
      EXPECT_EQ((Get32(bytes, 1024 + 128 + 116) + 1) * 512, Cardinal(c.headLength));
    }

    TReadResult r = ReadContainer(bytes);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.data == data);
  }
}

TEST(CompoundFile, OlefileReadsWhatTheWriterWrites) {
  if (!OlefileAvailable()) GTEST_SKIP() << "/usr/bin/python3 with olefile is not installed";
  TempDir dir;
  for (const TLayoutCase& c : kLayouts) {
    SCOPED_TRACE("length " + std::to_string(c.length));
    std::string data = Pattern(size_t(c.length), unsigned(c.length));
    std::string file = dir / "book.xls";
    WriteFileAtomic(file, [&](TStream& s) { WriteContainer(s, data); });
    EXPECT_EQ(OlefileCheck(dir, file, data), "ok");
    TFileStream in(file, fmOpenRead);
    TKxWorkBookReader reader(in);
    ASSERT_NE(reader.Data(), nullptr) << reader.ErrorMessage();
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(reader.Data()), size_t(reader.StreamSize())) == data);
  }
}

TEST(CompoundFile, WriterRefusesAnEmptyStreamOrNoTarget) {
  TMemoryStream m;
  TKxWorkBookWriter writer;
  EXPECT_THROW(writer.WriteHead(0, &m), ExlsDataW);
  EXPECT_THROW(writer.WriteHead(-1, &m), ExlsDataW);
  EXPECT_THROW(writer.WriteHead(100, nullptr), ExlsDataW);
  EXPECT_EQ(m.GetSize(), 0);

  // A save that fails leaves the file that was there before.
  TempDir dir;
  std::string file = dir / "book.xls";
  std::string good = Container(Pattern(700));
  WriteFileAtomic(file, good);
  EXPECT_THROW(WriteFileAtomic(file, [&](TStream& s) { writer.WriteHead(0, &s); }), ExlsDataW);
  EXPECT_TRUE(ReadFileBytes(file) == good);
}

// ---------------------------------------------------------------------------------------------
// Containers laid out by hand: what other writers produce

// A compound file put together sector by sector, with its one FAT sector at sector 0.
class TCfbImage {
 public:
  TCfbImage(int shift, Cardinal sectors)
      : shift_(shift), size_(size_t(1) << shift), bytes_((sectors + 1) * size_, '\0'), fat_(size_ / 4, cfbFreeSect) {
    fat_[0] = cfbFatSect;
  }
  // Links the sectors of Chain through the FAT and writes Data into them.
  void PutChain(const std::vector<Cardinal>& chain, const std::string& data = std::string()) {
    for (size_t i = 0; i < chain.size(); ++i) {
      fat_[chain[i]] = i + 1 < chain.size() ? chain[i + 1] : cfbEndOfChain;
      if (i * size_ < data.size()) Put(chain[i], 0, data.substr(i * size_, size_));
    }
  }
  void Put(Cardinal sector, size_t offset, const std::string& bytes) {
    bytes_.replace((sector + 1) * size_ + offset, bytes.size(), bytes);
  }
  // Directory entry Slot of directory sector Sector.
  void Entry(Cardinal sector, size_t slot, const std::string& name, Byte type, Cardinal left, Cardinal right,
             Cardinal child, Cardinal first, UInt64 size) {
    std::string e(128, '\0');
    for (size_t i = 0; i < name.size(); ++i) Put16(e, 2 * i, Byte(name[i]));
    Put16(e, 64, Word(name.empty() ? 0 : (name.size() + 1) * 2));
    e[66] = char(type);
    e[67] = 1;
    Put32(e, 68, left);
    Put32(e, 72, right);
    Put32(e, 76, child);
    Put32(e, 116, first);
    Put32(e, 120, Cardinal(size));
    Put32(e, 124, Cardinal(size >> 32));
    Put(sector, slot * 128, e);
  }
  std::string Bytes(Cardinal firstDirectory, Cardinal directorySectors, Cardinal firstMiniFat,
                    Cardinal miniFatSectors) {
    std::string h(512, '\xFF');
    h.replace(0, 76, 76, '\0');
    h.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    Put16(h, 24, 0x3E);
    Put16(h, 26, shift_ == 12 ? 4 : 3);
    Put16(h, 28, 0xFFFE);
    Put16(h, 30, Word(shift_));
    Put16(h, 32, 6);
    Put32(h, 40, shift_ == 12 ? directorySectors : 0);
    Put32(h, 44, 1);
    Put32(h, 48, firstDirectory);
    Put32(h, 56, 4096);
    Put32(h, 60, firstMiniFat);
    Put32(h, 64, miniFatSectors);
    Put32(h, 68, cfbEndOfChain);
    Put32(h, 72, 0);
    Put32(h, 76, 0);
    std::string out = bytes_;
    out.replace(0, 512, h);
    std::string fat(size_, '\0');
    for (size_t i = 0; i < fat_.size(); ++i) Put32(fat, 4 * i, fat_[i]);
    out.replace(size_, size_, fat);
    return out;
  }
  std::vector<Cardinal>& Fat() { return fat_; }

 private:
  int shift_;
  size_t size_;
  std::string bytes_;
  std::vector<Cardinal> fat_;
};

constexpr Cardinal kNone = cfbNoStream;

// 4096-byte sectors, the Workbook stream in three sectors out of order.
std::string LargeV4(const std::string& data) {
  TCfbImage f(12, 8);
  f.PutChain({1});
  f.Entry(1, 0, "Root Entry", 5, kNone, kNone, 1, cfbEndOfChain, 0);
  f.Entry(1, 1, "Workbook", 2, kNone, kNone, kNone, 6, data.size());
  f.Put(5, 0, std::string(4096, 'x'));
  f.PutChain({6, 4, 7}, data);
  return f.Bytes(1, 1, cfbEndOfChain, 0);
}

// 4096-byte sectors, the Workbook stream in mini sectors 100 down to 54 of a mini stream that lies
// in sectors 5 and then 3.
std::string MiniV4(const std::string& data) {
  TCfbImage f(12, 6);
  f.PutChain({1});
  std::string mini(8192, 'm'), miniFat(4096, '\xFF');
  Cardinal m = 100;
  for (size_t j = 0; j * 64 < data.size(); ++j, --m) {
    std::string piece = data.substr(j * 64, 64);
    mini.replace(m * 64, piece.size(), piece);
    Put32(miniFat, 4 * m, (j + 1) * 64 < data.size() ? m - 1 : cfbEndOfChain);
  }
  f.PutChain({2}, miniFat);
  f.PutChain({5, 3}, mini);
  f.Put(4, 0, std::string(4096, 'x'));
  f.Entry(1, 0, "Root Entry", 5, kNone, kNone, 1, 5, mini.size());
  f.Entry(1, 1, "Workbook", 2, kNone, kNone, kNone, 100, data.size());
  return f.Bytes(1, 1, 2, 1);
}

// 512-byte sectors, a directory of two sectors chained 2 then 1, and the Workbook stream as the
// sixth entry of a tree of siblings under the root.
std::string TreeV3(const std::string& data, const std::string& name = "Workbook") {
  TCfbImage f(9, 13);
  f.PutChain({2, 1});
  f.Entry(2, 0, "Root Entry", 5, kNone, kNone, 2, cfbEndOfChain, 0);
  f.Entry(2, 2, "Ctls", 2, 3, 4, kNone, cfbEndOfChain, 0);
  f.Entry(2, 3, "Alpha", 2, kNone, kNone, kNone, cfbEndOfChain, 0);
  f.Entry(1, 0, "Zeta", 1, kNone, 5, kNone, 0, 0);
  f.Entry(1, 1, name, 2, kNone, kNone, kNone, data.empty() ? cfbEndOfChain : 3, data.size());
  std::vector<Cardinal> chain;
  for (size_t i = 0; i * 512 < data.size(); ++i) chain.push_back(Cardinal(3 + i));
  f.PutChain(chain, data);
  return f.Bytes(2, 2, cfbEndOfChain, 0);
}

struct THandBuilt {
  const char* name;
  std::function<std::string(const std::string&)> build;
  size_t length;
};

const THandBuilt kHandBuilt[] = {
    {"4096-byte sectors", [](const std::string& d) { return LargeV4(d); }, 10000},
    {"4096-byte sectors, mini stream", [](const std::string& d) { return MiniV4(d); }, 3000},
    {"Workbook deep in the directory", [](const std::string& d) { return TreeV3(d); }, 5000},
    {"empty Workbook stream", [](const std::string& d) { return TreeV3(d); }, 0},
};

TEST(CompoundFile, ReaderFollowsTheChainsOfOtherLayouts) {
  TempDir dir;
  for (const THandBuilt& c : kHandBuilt) {
    SCOPED_TRACE(c.name);
    std::string data = Pattern(c.length, 3);
    std::string bytes = c.build(data);
    TReadResult r = ReadContainer(bytes);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.data == data);
    // The hand-made layouts are sound compound files: the independent reader agrees.
    if (OlefileAvailable()) {
      WriteFileAtomic(dir / "hand.cfb", bytes);
      EXPECT_EQ(OlefileCheck(dir, dir / "hand.cfb", data), "ok");
    }
  }
}

TEST(CompoundFile, ZeroLengthStreamIsDataOfSizeZero) {
  TMemoryStream in(TreeV3(""));
  TKxWorkBookReader reader(in);
  EXPECT_NE(reader.Data(), nullptr) << reader.ErrorMessage();
  EXPECT_EQ(reader.StreamSize(), 0);
}

// ---------------------------------------------------------------------------------------------
// Damaged containers

// Our own layouts: the mini one (300 bytes: FAT at 512, directory at 1024, mini FAT at 1536, mini
// stream from 2048) and the large one (5000 bytes: FAT at 512, directory at 1024, the stream in
// sectors 2 to 11).
const std::string& MiniFixture() {
  static const std::string bytes = Container(Pattern(300));
  return bytes;
}
const std::string& LargeFixture() {
  static const std::string bytes = Container(Pattern(5000));
  return bytes;
}

constexpr size_t kRoot = 1024, kBook = 1024 + 128, kFat = 512, kMiniFat = 1536;

struct TMalformedCase {
  const char* name;
  std::function<std::string()> make;
  const char* error;  // part of the message
};

std::string Changed(const std::string& base, std::initializer_list<std::pair<size_t, Cardinal>> values) {
  std::string s = base;
  for (auto [at, v] : values) Put32(s, at, v);
  return s;
}

// More than 109 FAT sectors named, and the DIFAT sector that lists the rest names itself next.
std::string LoopingDifat() {
  std::string s = LargeFixture();
  s.resize(240 * 512, '\0');
  Put32(s, 44, 109 + 127 + 1);
  for (Cardinal k = 0; k < 109; ++k) Put32(s, 76 + 4 * k, k == 0 ? 0 : k + 1);
  Put32(s, 68, 112);
  Put32(s, 72, 1);
  for (Cardinal i = 0; i < 127; ++i) Put32(s, (112 + 1) * 512 + 4 * i, 110);
  Put32(s, (112 + 1) * 512 + 508, 112);
  return s;
}

const TMalformedCase kMalformed[] = {
    {"empty file", [] { return std::string(); }, "too short"},
    {"truncated header", [] { return LargeFixture().substr(0, 300); }, "too short"},
    {"wrong signature", [] { return Changed(LargeFixture(), {{0, 0x12345678}}); }, "not a compound file"},
    {"odd sector size", [] { std::string s = LargeFixture(); Put16(s, 30, 10); return s; }, "sector size"},
    {"huge directory count", [] { return Changed(LargeFixture(), {{40, 0xFFFFFFF0}}); }, "directory sector count"},
    {"huge FAT count", [] { return Changed(LargeFixture(), {{44, 0x7FFFFFFF}}); }, "FAT sector count"},
    {"FAT sector out of range", [] { return Changed(LargeFixture(), {{76, 5000}}); }, "out of range"},
    {"DIFAT chain loops", LoopingDifat, "DIFAT chain loops"},
    {"directory chain loops", [] { return Changed(LargeFixture(), {{kFat + 4, 1}}); }, "directory chain loops"},
    {"directory out of range", [] { return Changed(LargeFixture(), {{48, 4000}}); }, "out of range"},
    {"no root entry", [] { std::string s = LargeFixture(); s[kRoot + 66] = 1; return s; }, "no root entry"},
    {"entry number out of range", [] { return Changed(LargeFixture(), {{kRoot + 76, 77}}); }, "out of range"},
    {"directory tree loops",
     [] { std::string s = Changed(LargeFixture(), {{kBook + 68, 1}}); s[kBook] = 'X'; return s; }, "tree loops"},
    // Names are compared without case ("WORKBOOK" is the stream): another name is none.
    {"another name", [] { std::string s = LargeFixture(); s[kBook] = 'X'; return s; }, "no Workbook"},
    {"stream chain loops", [] { return Changed(LargeFixture(), {{kFat + 4 * 6, 3}}); }, "chain loops"},
    {"stream chain ends early", [] { return Changed(LargeFixture(), {{kFat + 4 * 6, cfbEndOfChain}}); }, "too early"},
    {"stream sector out of range", [] { return Changed(LargeFixture(), {{kBook + 116, 100000}}); }, "out of range"},
    {"sector beyond the FAT", [] { return Changed(LargeFixture(), {{kFat + 4 * 6, 130}}); }, "out of range"},
    {"stream larger than the file", [] { return Changed(LargeFixture(), {{kBook + 120, 0x7FFF0000}}); }, "larger than the file"},
    {"stream too large", [] { return Changed(LargeFixture(), {{kBook + 120, 0x80000000}}); }, "too large"},
    {"truncated stream", [] { return LargeFixture().substr(0, 6 * 512); }, "larger than the file"},
    {"last stream sector cut off", [] { return LargeFixture().substr(0, 12 * 512); }, "out of range"},
    {"mini chain loops", [] { return Changed(MiniFixture(), {{kMiniFat + 4, 0}}); }, "mini chain loops"},
    {"mini chain ends early", [] { return Changed(MiniFixture(), {{kMiniFat + 4, cfbEndOfChain}}); }, "too early"},
    {"mini sector out of range", [] { return Changed(MiniFixture(), {{kBook + 116, 500}}); }, "out of range"},
    {"mini stream larger than the file", [] { return Changed(MiniFixture(), {{kRoot + 120, 0xFFFFFFF0}}); }, "larger than the file"},
    {"mini stream chain out of range", [] { return Changed(MiniFixture(), {{kRoot + 116, 9999}}); }, "out of range"},
    {"mini FAT chain loops", [] { return Changed(MiniFixture(), {{kFat + 8, 2}}); }, "mini FAT chain loops"},
    {"mini FAT missing", [] { return Changed(MiniFixture(), {{60, cfbEndOfChain}}); }, "beyond the mini FAT"},
};

TEST(CompoundFile, DamagedContainersAreRefusedWithAReason) {
  ASSERT_TRUE(ReadContainer(MiniFixture()).ok);
  ASSERT_TRUE(ReadContainer(LargeFixture()).ok);
  for (const TMalformedCase& c : kMalformed) {
    SCOPED_TRACE(c.name);
    std::string bytes = c.make();
    TMemoryStream in(bytes);
    TKxWorkBookReader reader(in);
    EXPECT_EQ(reader.Data(), nullptr);
    EXPECT_EQ(reader.StreamSize(), 0);
    EXPECT_TRUE(reader.Error());
    EXPECT_NE(reader.ErrorMessage().find(c.error), std::string::npos) << reader.ErrorMessage();
  }
}

TEST(CompoundFile, ReadAtBeyondTheEndSetsTheErrorFlag) {
  TMemoryStream in(LargeFixture());
  TKxWorkBookReader reader(in);
  ASSERT_FALSE(reader.Error());
  Byte buffer[600];
  std::memset(buffer, 0x55, sizeof buffer);
  // The last sector read in part: the missing bytes become 0.
  EXPECT_TRUE(reader.ReadAt(buffer, 600, Int64(LargeFixture().size()) - 100));
  EXPECT_EQ(buffer[99], Byte(LargeFixture().back()));
  EXPECT_EQ(buffer[100], 0);
  EXPECT_EQ(buffer[599], 0);
  EXPECT_FALSE(reader.ReadAt(buffer, 1, Int64(LargeFixture().size())));
  EXPECT_TRUE(reader.Error());
}

TEST(CompoundFile, MutatedContainersNeverCrashTheReader) {
  RunFuzzMutations({MiniFixture(), LargeFixture(), Container(Pattern(4095)), TreeV3(Pattern(700)),
                    MiniV4(Pattern(3000)), LargeV4(Pattern(10000))},
                   8000, FuzzTarget(&CompoundFileFuzzOneInput));
  RunFuzzCorpus("compound_file", FuzzTarget(&CompoundFileFuzzOneInput));
}

}  // namespace
}  // namespace kx::test
