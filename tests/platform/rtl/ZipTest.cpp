// Zip archives read as outside data: an entry is read only up to the size its record declares and
// checked against its CRC-32; a record over another entry's bytes, a local header that is not
// where the record says and bytes past the entries are told apart. The writer's archives read
// back whole, and so do the packages LibreOffice and Word write (data descriptors, zip64).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TempDir.h"
#include "support/ZipFile.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/ZLib.h"
#include "platform/rtl/Zip.h"

namespace kx {
namespace {

using test::TZipEntry;

const char* FaultName(TZipFault fault) {
  switch (fault) {
    case TZipFault::None: return "None";
    case TZipFault::NoDirectory: return "NoDirectory";
    case TZipFault::Damaged: return "Damaged";
    case TZipFault::Overlap: return "Overlap";
    case TZipFault::Unsupported: return "Unsupported";
    case TZipFault::SizeMismatch: return "SizeMismatch";
    case TZipFault::BadCrc: return "BadCrc";
    case TZipFault::TooLarge: return "TooLarge";
  }
  return "?";
}

// What reading each entry of an archive gives ("name:fault"), and the layout.
struct TArchiveRead {
  std::string Layout;
  std::vector<std::string> Entries;
  UInt64 MostHandedOn = 0;  // the most bytes an entry handed on
};

TArchiveRead ReadArchive(const std::string& bytes) {
  TMemoryView stream(bytes);
  TZipReader zip(stream);
  TArchiveRead read;
  if (!zip.ReadDirectory()) {
    read.Layout = "NoDirectory";
    return read;
  }
  read.Layout = FaultName(zip.CheckLayout());
  for (const TZipEntryInfo& e : zip.Entries()) {
    UInt64 handed = 0;
    const TZipFault fault = zip.Inflate(e, [&handed](const char*, size_t size) { handed += size; });
    read.MostHandedOn = std::max(read.MostHandedOn, handed);
    read.Entries.push_back(e.Name + ":" + FaultName(fault));
  }
  return read;
}

// The archive with the 32-bit field at Offset of the directory record of entry Index set to Value.
std::string WithRecordField(std::string zip, size_t index, size_t offset, uint32_t value) {
  size_t at = zip.find("PK\x01\x02");
  for (size_t i = 0; i < index; ++i) at = zip.find("PK\x01\x02", at + 4);
  for (int i = 0; i < 4; ++i) zip[at + offset + size_t(i)] = char(value >> (8 * i));
  return zip;
}

TEST(Zip, EntriesAreReadOnlyAsFarAsTheyDeclareAndCheckedAgainstTheirCrc) {
  const std::string text = "<w:document>" + std::string(5000, 'x') + "</w:document>";
  // 8 MB of zeros behind a record that declares 300,000 bytes: the bytes of a crafted photo.
  const std::string zeros(8u << 20, '\0');
  TZipEntry liar = test::DeflatedEntry("word/media/image1.jpeg", zeros);
  liar.Size = 300000;
  TZipEntry shorter = test::DeflatedEntry("short.xml", text);
  shorter.Size = text.size() + 10;
  TZipEntry badCrc = test::DeflatedEntry("crc.xml", text);
  badCrc.Crc ^= 1;
  TZipEntry storedLiar{"stored.xml", text, test::Crc32(text), text.size() - 1};
  TZipEntry trailing = test::DeflatedEntry("trailing.xml", text);
  trailing.Bytes += "junk";
  TZipEntry cut = test::DeflatedEntry("cut.xml", text);
  cut.Bytes.resize(cut.Bytes.size() / 2);
  const std::string sound = test::ZipOf({{"a.txt", "stored", test::Crc32("stored"), 6}, test::DeflatedEntry("b.xml", text)});
  struct TCase {
    std::string Name, Zip, Layout;
    std::vector<std::string> Entries;
  };
  const std::vector<TCase> cases = {
      {"sound", sound, "None", {"a.txt:None", "b.xml:None"}},
      {"inflates past its size", test::ZipOf({liar}), "None", {"word/media/image1.jpeg:SizeMismatch"}},
      {"inflates to less", test::ZipOf({shorter}), "None", {"short.xml:SizeMismatch"}},
      {"wrong crc", test::ZipOf({badCrc}), "None", {"crc.xml:BadCrc"}},
      {"stored sizes differ", test::ZipOf({storedLiar}), "None", {"stored.xml:SizeMismatch"}},
      {"bytes after the stream", test::ZipOf({trailing}), "None", {"trailing.xml:Damaged"}},
      {"stream cut short", test::ZipOf({cut}), "None", {"cut.xml:Damaged"}},
      // A second record over the first entry's bytes.
      {"overlapping records", test::ZipOf({{"a.txt", "stored", test::Crc32("stored"), 6}, {"b.txt", "", test::Crc32("stored"), 6, false, 0}}),
       "Overlap", {"a.txt:None", "b.txt:None"}},
      // The second entry's local header moved (offset 42 of a record), into the first's bytes,
      // and out of the archive; a stored size that reaches into the directory (offset 20).
      {"header elsewhere", WithRecordField(sound, 1, 42, 40), "Damaged", {"a.txt:None", "b.xml:Damaged"}},
      {"header outside", WithRecordField(sound, 1, 42, 0x7FFFFFF0), "Damaged", {"a.txt:None", "b.xml:Damaged"}},
      {"bytes into the directory", WithRecordField(sound, 0, 20, 400), "Damaged", {"a.txt:Damaged", "b.xml:None"}},
      // Encrypted (flag bit 0, offset 8 of a record, with the method) and an unknown method.
      {"encrypted", WithRecordField(sound, 0, 8, 1), "None", {"a.txt:Unsupported", "b.xml:None"}},
      {"method 12", WithRecordField(sound, 0, 8, 12u << 16), "None", {"a.txt:Unsupported", "b.xml:None"}},
      {"no directory", sound.substr(0, sound.size() - 10), "NoDirectory", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TArchiveRead read = ReadArchive(c.Zip);
    EXPECT_EQ(read.Layout, c.Layout);
    EXPECT_EQ(read.Entries, c.Entries);
  }
  // What is read stays within what the records declare: the 8 MB stream is not inflated past
  // the 300,000 bytes its record declares.
  EXPECT_EQ(ReadArchive(test::ZipOf({liar})).MostHandedOn, 300000u);

  // Read takes an entry whole only within the size asked for, and nothing of one that breaks.
  TMemoryView stream(sound);
  TZipReader zip(stream);
  ASSERT_TRUE(zip.ReadDirectory());
  std::string bytes = "left";
  EXPECT_EQ(zip.Read(*zip.Find("b.xml"), text.size() - 1, bytes), TZipFault::TooLarge);
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(zip.Read(*zip.Find("b.xml"), text.size(), bytes), TZipFault::None);
  EXPECT_EQ(bytes, text);
  const std::string wrong = test::ZipOf({badCrc});
  TMemoryView wrongStream(wrong);
  TZipReader wrongZip(wrongStream);
  ASSERT_TRUE(wrongZip.ReadDirectory());
  EXPECT_EQ(wrongZip.Read(wrongZip.Entries()[0], 1u << 20, bytes), TZipFault::BadCrc);
  EXPECT_EQ(bytes, "");
}

// The writer's archives read back entry by entry with their names, flags and bytes as stored;
// one that a classic archive cannot hold is not begun.
TEST(Zip, TheWritersArchivesReadBackWhole) {
  const std::string text(70000, 'q');
  const TZipEntry deflated = test::DeflatedEntry("word/document.xml", text);
  TMemoryStream out;
  out.Write("lead", 4);  // offsets count from where the archive begins
  TZipWriter writer(out);
  TZipEntryInfo a;
  a.Name = "mimetype";
  a.Crc = test::Crc32("application/vnd.oasis.opendocument.text");
  a.Size = 39;
  ASSERT_TRUE(writer.Add(a, "application/vnd.oasis.opendocument.text"));
  TZipEntryInfo b;
  b.Name = "word/document.xml";
  b.Flags = 0x0808;  // a UTF-8 name, and sizes after the bytes, which the writer does not write
  b.Method = 8;
  b.Crc = deflated.Crc;
  b.Size = text.size();
  ASSERT_TRUE(writer.Add(b, deflated.Bytes));
  TZipEntryInfo huge = a;
  huge.Size = 0xFFFFFFFF;  // zip64
  EXPECT_FALSE(writer.BeginEntry(huge));
  ASSERT_TRUE(writer.Finish());
  const std::string archive = out.Bytes().substr(4);
  TMemoryView stream(archive);
  TZipReader zip(stream);
  ASSERT_TRUE(zip.ReadDirectory());
  ASSERT_EQ(zip.Entries().size(), 2u);
  EXPECT_EQ(zip.CheckLayout(), TZipFault::None);
  EXPECT_EQ(zip.Entries()[1].Flags, 0x0800u);
  EXPECT_EQ(zip.DeclaredSize(), 39u + text.size());
  std::string bytes;
  EXPECT_EQ(zip.Read(zip.Entries()[0], 100, bytes), TZipFault::None);
  EXPECT_EQ(bytes, "application/vnd.oasis.opendocument.text");
  EXPECT_EQ(zip.Read(zip.Entries()[1], text.size(), bytes), TZipFault::None);
  EXPECT_EQ(bytes, text);
  std::string stored;
  EXPECT_EQ(zip.CopyStored(zip.Entries()[1], [&stored](const char* d, size_t n) { stored.append(d, n); }), TZipFault::None);
  EXPECT_EQ(stored, deflated.Bytes);
}

// Packages LibreOffice and Word wrote (most with their sizes after each entry's bytes), one with
// a comment and a zip64 one: every entry reads whole and sound, and no two overlap.
TEST(Zip, PackagesOfOtherProgramsReadWhole) {
  const std::string data = KX_TEST_DATA;
  for (const std::string name : {"/app/Attachment.docx", "/app/ChineseListNumbers.docx", "/app/TextBoxes.docx",
                                 "/app/WesternFontLease.docx", "/app/WordImport.docx", "/fuzz/file_kind/word.docx",
                                 "/fuzz/file_kind/commented.docx", "/fuzz/file_kind/zip64.docx",
                                 "/fuzz/file_kind/locked.odt", "/fuzz/zip_reader/zip64.odt"}) {
    SCOPED_TRACE(name);
    const std::string bytes = test::ReadAll(data + name);
    ASSERT_FALSE(bytes.empty());
    const TArchiveRead read = ReadArchive(bytes);
    EXPECT_EQ(read.Layout, "None");
    ASSERT_FALSE(read.Entries.empty());
    for (const std::string& e : read.Entries) EXPECT_NE(e.find(":None"), std::string::npos) << e;
  }
}

// An archive with every number in its zip64 form (python's zipfile with its zip64 limits at 0, the
// end record's count, size and offset then set to all ones): the reader follows the locator to the
// zip64 end record and takes each record's sizes and header offset from its extra field. What
// those records claim is checked as the plain ones are.
TEST(Zip, Zip64RecordsAreFollowedAndChecked) {
  const std::string zip64 = test::ReadAll(std::string(KX_TEST_DATA) + "/fuzz/zip_reader/zip64.odt");
  ASSERT_FALSE(zip64.empty());
  {
    TMemoryView stream(zip64);
    TZipReader zip(stream);
    ASSERT_TRUE(zip.ReadDirectory());
    ASSERT_EQ(zip.Entries().size(), 2u);
    const TZipEntryInfo& content = zip.Entries()[1];
    EXPECT_EQ(content.Name, "content.xml");
    EXPECT_EQ(content.Size, 189u);
    EXPECT_EQ(content.HeaderAt, 97u);  // from the extra field: the record's own field is all ones
    std::string text;
    EXPECT_EQ(zip.Read(content, 1000, text), TZipFault::None);
    EXPECT_EQ(text.find("<office:document-content>合同 zip64"), 0u);
  }
  const size_t locator = zip64.find("PK\x06\x07"), record = zip64.find("PK\x06\x06");
  ASSERT_NE(locator, std::string::npos);
  ASSERT_NE(record, std::string::npos);
  auto with = [&zip64](size_t at, std::string_view bytes) {
    std::string out = zip64;
    out.replace(at, bytes.size(), bytes);
    return out;
  };
  const struct {
    const char* Name;
    std::string Bytes;
    const char* Layout;
  } cases[] = {
      {"the locator points past the end record", with(locator + 8, std::string("\xff\xff\0\0\0\0\0\0", 8)), "NoDirectory"},
      {"no zip64 end record where the locator points", with(record, "PK\x06\x05"), "NoDirectory"},
      {"no locator before the end record", with(locator, "PK\x05\x07"), "NoDirectory"},
      {"more records than the directory holds", with(record + 32, std::string("\xff\xff\xff\0\0\0\0\0", 8)), "NoDirectory"},
      {"a directory offset past the end record", with(record + 48, std::string("\0\0\0\0\1\0\0\0", 8)), "NoDirectory"},
      // The extra field's length cut to the sizes: the header offset stays all ones.
      {"a zip64 extra field without the header offset", with(zip64.find("content.xml", zip64.find("PK\x01\x02")) + 13, std::string("\x10\0", 2)), "Damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ReadArchive(c.Bytes).Layout, c.Layout);
  }
}

}  // namespace
}  // namespace kx
