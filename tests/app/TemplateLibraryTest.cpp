#include "app/TemplateLibrary.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app/Startup.h"
#include "document/settings/PageSetup.h"
#include "document/styles/StyleSheet.h"
#include "editor/control/PageWeaver.h"
#include "editor/exchange/DocString.h"
#include "formats/DocumentWriters.h"
#include "platform/controls/Forms.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "tables/InForm.h"
#include "support/FuzzMutate.h"
#include "support/TempDir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace kx::test {
namespace {

const std::string Fixture = std::string(KX_TEST_DATA) + "/app/ZeDodo.zlk";

std::string A(const std::string& utf8) { return Utf8ToAnsi(utf8); }

// A record as the program writes it, caption and information given in UTF-8.
std::string Rec(const std::string& caption, const std::string& level, const std::string& kind,
                const std::string& content = "", const std::string& info = "") {
  return "nqxV3" + A(caption) + "nolev" + level + ";" + kind + "noinf" + A(info) + "ntext" +
         content + "nsetu";
}
std::string Line(const std::string& caption, const std::string& level, const std::string& kind,
                 const std::string& content = "") {
  return Rec(caption, level, kind, content) + "\r\n";
}

// A contract's document string as the editor stores one: a native stream with one paragraph of
// Text under the page-setup text of the page settings' defaults.
std::string Doc(const std::string& text = "page") {
  TFormat sheet(nullptr);
  TCusPageWeaver editor(nullptr);
  editor.SetStyle(&sheet);
  editor.InsertText(text);
  return editor.SaveToString();
}

// The template library's backups read every contract as the editor does: the program's classes
// are registered and an application runs.
class TemplateLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    InitApplication();
    RegisterSystemClasses();
    InitPageSetupDefaults();
  }
  void TearDown() override {
    InitPageSetupDefaults();
    DoneApplication();
  }
};

// A library whose contracts all decode, as the program writes them.
std::string GoodLibrary() {
  return Line("合同", "0", "0") + Line("甲", "1", "1", Doc("a")) + Line("乙", "1", "1") +
         Line("丙", "1", "1", Doc("c"));
}

// The tree as text: one "level parent F|C caption" entry per node.
std::string TreeText(const TTemplateLibrary& lib) {
  std::string out;
  for (const auto& n : lib.Nodes())
    out += std::to_string(n.Level) + " " + std::to_string(n.Parent) + " " +
           (n.IsContract ? "C " : "F ") + AnsiToUtf8(n.Caption) + "|";
  return out;
}

size_t FileCount(const std::string& dir) {
  return size_t(std::distance(std::filesystem::directory_iterator(dir),
                              std::filesystem::directory_iterator()));
}

TEST_F(TemplateLibrary, FixtureLoadsIntoTheTreeAndWritesBackByteIdentical) {
  TempDir dir;
  const std::string original = ReadAll(Fixture);
  WriteAll(dir / "ZeDodo.zlk", original);

  // The fixture's contracts hold stand-in bytes, no document strings: the load names them and
  // shows the whole tree.
  TTemplateLibrary lib;
  try {
    lib.LoadLibraryFile(dir / "ZeDodo.zlk");
    ADD_FAILURE() << "the contracts that do not decode were not told";
  } catch (const ELibraryError& e) {
    EXPECT_NE(std::string(e.what()).find("合同“劳动合同”（第 2 条记录）、“施工合同”（第 5 条记录）、"
                                         "“租赁合同”（第 7 条记录）已损坏，无法打开"),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(lib.GetState(), TLibraryState::Loaded);
  EXPECT_EQ(lib.DamagedContracts(), (std::vector<Integer>{1, 4, 6}));
  EXPECT_EQ(TreeText(lib),
            "0 -1 F 合同范本|1 0 C 劳动合同|1 0 C 买卖合同|1 0 F 建设工程|2 3 C 施工合同|"
            "0 -1 F 其他|1 5 C 租赁合同|");
  ASSERT_EQ(lib.RecordCount(), 7);
  EXPECT_EQ(GetRecordContent(lib.GetRecord(1)), std::string("x\x9c\0\x01\r\n\xb2\xe2\xca\xd4\xff\r\n", 13));
  EXPECT_EQ(GetRecordContent(lib.GetRecord(4)).substr(10), "nsetnolevntextnoinf");
  EXPECT_EQ(GetRecordContent(lib.GetRecord(2)), "");
  Integer kind = 0;
  EXPECT_EQ(GetRecordLevelKind(lib.GetRecord(6), kind), 1);
  EXPECT_EQ(kind, 2);  // any non-zero kind is a contract
  for (const auto& r : lib.Records()) EXPECT_EQ(r.substr(r.size() - 5), "nsetu");

  lib.SaveLibraryFile();
  EXPECT_EQ(ReadAll(dir / "ZeDodo.zlk"), original);
  // The contracts that do not decode stay in the library as they are, and the backup (there was
  // none to set aside) follows it.
  EXPECT_EQ(ReadAll(dir / "ZeDodo.mbb"), original);
  EXPECT_EQ(lib.GetBackupNote(), "");
  EXPECT_EQ(FileCount(dir.Path()), 2u);  // no temporary file left, no second library
}

// A recording editor for store-back.
struct TFakeEditor {
  bool readOnly = false;
  bool modified = true;
  std::string document = "DOC";
  int saves = 0;
  TStoreBackEditor Editor() {
    return TStoreBackEditor{[this] { return readOnly; }, [this] { return modified; },
                            [this] {
                              ++saves;
                              return document;
                            },
                            [this](bool m) { modified = m; }};
  }
};

struct TLoadCase {
  const char* name;
  std::string bytes;
  TLibraryState state;
  std::string tree;
  Integer records;
  std::string written;  // after a save, for libraries that are written
  const char* error = "";
};

std::vector<TLoadCase> LoadCases() {
  const std::string folder = Line("合同", "0", "0");
  auto same = [](const char* name, const std::string& bytes, const std::string& tree,
                 Integer records, const char* error) {
    return TLoadCase{name, bytes, TLibraryState::Damaged, tree, records, bytes, error};
  };
  std::vector<TLoadCase> cases = {
      {"one folder", folder, TLibraryState::Loaded, "0 -1 F 合同|", 1, folder},
      {"nested levels",
       folder + Line("甲", "1", "1") + Line("乙", "1", "0") + Line("丙", "2", "1") +
           Line("丁", "1", "1") + Line("戊", "0", "1"),
       TLibraryState::Loaded, "0 -1 F 合同|1 0 C 甲|1 0 F 乙|2 2 C 丙|1 0 C 丁|0 -1 C 戊|", 6,
       folder + Line("甲", "1", "1") + Line("乙", "1", "0") + Line("丙", "2", "1") +
           Line("丁", "1", "1") + Line("戊", "0", "1")},
      {"several CR LF after a record",
       Rec("合同", "0", "0") + "\r\n\r\n\n" + Rec("甲", "1", "1", Doc("\r\nab\r\n")) + "\r\n\r\n",
       TLibraryState::Loaded, "0 -1 F 合同|1 0 C 甲|", 2, folder + Line("甲", "1", "1", Doc("\r\nab\r\n"))},
      // Cut: the file ends after a whole record without its CR LF. Every record is shown and
      // written back, and the backup stays.
      {"cut after the last record's end marker", folder + Rec("甲", "1", "1", Doc()), TLibraryState::Cut,
       "0 -1 F 合同|1 0 C 甲|", 2, folder + Line("甲", "1", "1", Doc()), "截断"},
      {"cut after the CR of the last record", folder + Rec("甲", "1", "1") + "\r", TLibraryState::Cut,
       "0 -1 F 合同|1 0 C 甲|", 2, folder + Line("甲", "1", "1"), "第 2 条记录（“甲”）之后"},
      {"cut after the first record", Rec("合同", "0", "0"), TLibraryState::Cut, "0 -1 F 合同|", 1, folder,
       "截断"},
      // A level with no parent (more than one deeper than the record before it, below 0, or a
      // first record not at the top) is a damaged record: the program's writer never makes one.
      same("a record three levels deeper", folder + Line("甲", "1", "1") + Line("乙", "4", "1"),
           "0 -1 F 合同|1 0 C 甲|", 3, "第 3 条记录（“乙”）已损坏：层级 4 不能跟在层级为 1 的记录之后"),
      same("level jump after a stale deeper level",
           folder + Line("甲", "1", "0") + Line("乙", "2", "1") + Line("丙", "0", "0") +
               Line("丁", "2", "1"),
           "0 -1 F 合同|1 0 F 甲|2 1 C 乙|0 -1 F 丙|", 5, "层级 2 不能跟在层级为 0 的记录之后"),
      same("negative level", folder + Line("乙", "-1", "1"), "0 -1 F 合同|", 2,
           "层级 -1 不能跟在层级为 0 的记录之后"),
      same("first record deeper than the top", Line("甲", "1", "0") + folder, "", 2,
           "第一条记录的层级是 1，不是 0"),
      {"markers are case-sensitive", Line("NQXV3 Nolev nsetU", "0", "1"), TLibraryState::Loaded,
       "0 -1 C NQXV3 Nolev nsetU|", 1, Line("NQXV3 Nolev nsetU", "0", "1")},
      // Damaged: the nodes before the record stay; every record is held and written back as it
      // was read, the damaged ones byte for byte.
      same("level not a number", folder + Line("甲", "x", "1") + Line("乙", "1", "1"),
           "0 -1 F 合同|", 3, "'x' is not a valid integer value"),
      same("no separator", folder + A("nqxV3甲nolev1noinfntextnsetu\r\n"), "0 -1 F 合同|", 2,
           "'' is not a valid integer value"),
      same("no level field", A("nqxV3甲noinfntextnsetu\r\n"), "", 1, "\"nolev\""),
      same("no content field", A("nqxV3甲nolev0;0noinfnsetu\r\n"), "", 1, "\"ntext\""),
      same("bytes after the end marker", folder + A("nqxV3甲nolev1;1noinfntextnsetuXY\r\n"),
           "0 -1 F 合同|", 2, "\"nsetu\""),
      same("bytes after the end marker, then a record",
           folder + A("nqxV3甲nolev1;1noinfntextnsetuXY\n") + Line("乙", "1", "1"), "0 -1 F 合同|",
           3, "\"nsetu\""),
      same("end marker in the information", A("nqxV3甲nolev0;1noinfnsetuntextabnsetu\r\n"), "", 1,
           "\"nsetu\""),
      same("truncated", folder + A("nqxV3甲nolev1;1noinfntextxy"), "0 -1 F 合同|", 2, "\"nsetu\""),
      same("truncated after a CR", folder + A("nqxV3甲nolev1;1noinfntextxy\r"), "0 -1 F 合同|", 2,
           "\"nsetu\""),
      same("marker alone", "nqxV3", "", 1, "\"nolev\""),
      same("caption holding a field marker", folder + Line("甲ntext乙", "1", "1"), "0 -1 F 合同|",
           2, "标题含有标记\"ntext\""),
      same("caption holding the level marker", Line("甲nolev", "0", "1"), "", 1,
           "not a valid integer value"),
      same("caption holding the record marker", folder + Line("甲nqxV3乙", "1", "1"),
           "0 -1 F 合同|", 3, "\"nolev\""),
      // Bytes before the first record: the records after them are read and go to a new file.
      {"does not begin with a record", "\r\n" + folder, TLibraryState::Salvaged, "0 -1 F 合同|", 1,
       folder, "不以记录开始"},
      {"a damaged head and a damaged record", "garbage" + folder + Line("甲", "x", "1"),
       TLibraryState::Salvaged, "0 -1 F 合同|", 2, folder + Line("甲", "x", "1"),
       "第 2 条记录"},
      // Nothing to read: refused, and never written.
      {"empty file", "", TLibraryState::Unreadable, "", 0, "", "空文件"},
      {"text file", "hello world", TLibraryState::Unreadable, "", 0, "", "不是合同模板库"},
  };
  return cases;
}

TEST_F(TemplateLibrary, LibraryFilesReadAsExpectedAndNeverLoseAByte) {
  for (auto& c : LoadCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string file = dir / "ZeDodo.zlk";
    WriteAll(file, c.bytes);
    WriteAll(dir / "ZeDodo.mbb", "the last good backup");
    TTemplateLibrary lib;
    if (c.state == TLibraryState::Loaded) {
      ASSERT_NO_THROW(lib.LoadLibraryFile(file));
    } else {
      try {
        lib.LoadLibraryFile(file);
        ADD_FAILURE() << "no error";
      } catch (const ELibraryError& e) {
        EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        EXPECT_EQ(lib.GetLoadError(), e.what());
        // The message says when a library that can be written is written: while the program
        // runs, not at the close alone.
        const bool says = std::string(e.what()).find("在离开修改过的合同时、最后一次修改约一分钟后和关闭"
                                                      "程序时") != std::string::npos;
        EXPECT_EQ(says, lib.CanSave()) << e.what();
        EXPECT_EQ(std::string(e.what()).find("。关闭程序时"), std::string::npos) << e.what();
      }
    }
    EXPECT_EQ(lib.GetState(), c.state);
    EXPECT_EQ(TreeText(lib), c.tree);
    EXPECT_EQ(lib.RecordCount(), c.records);
    EXPECT_EQ(lib.CanSave(), c.state != TLibraryState::Unreadable);
    if (!lib.CanSave()) {
      EXPECT_THROW(lib.SaveLibraryFile(), ELibraryError);
      EXPECT_EQ(ReadAll(file), c.bytes);
      EXPECT_EQ(ReadAll(dir / "ZeDodo.mbb"), "the last good backup");
      EXPECT_EQ(FileCount(dir.Path()), 2u);
      continue;
    }
    lib.SaveLibraryFile();
    const std::string target = lib.GetSaveFileName();
    EXPECT_EQ(ReadAll(target), c.written);
    // Only a library read completely replaces the backup, with the file it read.
    EXPECT_EQ(ReadAll(dir / "ZeDodo.mbb"),
              c.state == TLibraryState::Loaded ? c.bytes : "the last good backup");
    if (c.state == TLibraryState::Salvaged) {
      // Beside the damaged file, which stays as it was; the message at load named it.
      EXPECT_EQ(target, dir / "ZeDodo(恢复).zlk");
      EXPECT_NE(lib.GetLoadError().find(target), std::string::npos) << lib.GetLoadError();
      EXPECT_EQ(ReadAll(file), c.bytes);
    }
    // Reading the written file gives the same records again.
    TTemplateLibrary again;
    try {
      again.LoadLibraryFile(target);
    } catch (const ELibraryError&) {
    }
    EXPECT_EQ(again.Records(), lib.Records());
  }
}

// The damaged session: a contract before a damaged record is edited; the close keeps the edit
// and every byte of the damaged record and of the records after it.
TEST_F(TemplateLibrary, EditsInADamagedLibraryAreKeptWithTheDamagedRecords) {
  TempDir dir;
  const std::string file = dir / "ZeDodo.zlk";
  const std::string damaged = A("nqxV3坏nolev1;1noinfntext") + std::string("\x78\x9c\0\r\n", 5);
  const std::string after = Line("乙", "1", "1", "doc B");
  WriteAll(file, Line("合同", "0", "0") + Line("甲", "1", "1", "doc A") + damaged + after);
  WriteAll(dir / "ZeDodo.mbb", "the last good backup");

  TTemplateLibrary lib;
  EXPECT_THROW(lib.LoadLibraryFile(file), ELibraryError);
  ASSERT_EQ(lib.GetState(), TLibraryState::Damaged);
  EXPECT_EQ(TreeText(lib), "0 -1 F 合同|1 0 C 甲|");
  TFakeEditor ed;
  ed.document = "edited A";
  ASSERT_TRUE(lib.StoreCurrentContract(1, lib.GetRecordId(1), ed.Editor()));
  lib.SaveLibraryFile();
  EXPECT_EQ(ReadAll(file), Line("合同", "0", "0") + Line("甲", "1", "1", "edited A") + damaged + after);
  EXPECT_EQ(ReadAll(dir / "ZeDodo.mbb"), "the last good backup");

  TTemplateLibrary reopened;
  EXPECT_THROW(reopened.LoadLibraryFile(file), ELibraryError);
  EXPECT_EQ(GetRecordContent(reopened.GetRecord(1)), "edited A");
  EXPECT_EQ(reopened.GetRecord(2), damaged);
  EXPECT_EQ(reopened.GetRecord(3) + "\r\n", after);
}

// A salvaged library goes to the first free name beside the damaged file, and a second save of
// the same session goes to the same file.
TEST_F(TemplateLibrary, ASalvagedLibraryGoesToAFreeNameBesideTheFile) {
  TempDir dir;
  const std::string file = dir / "ZeDodo.zlk";
  const std::string bytes = "xx" + Line("合同", "0", "0") + Line("甲", "1", "1", "doc A");
  WriteAll(file, bytes);
  WriteAll(dir / "ZeDodo(恢复).zlk", "an earlier salvage");
  TTemplateLibrary lib;
  EXPECT_THROW(lib.LoadLibraryFile(file), ELibraryError);
  EXPECT_EQ(lib.GetSaveFileName(), dir / "ZeDodo(恢复2).zlk");
  // The announced name is taken meanwhile: the next free one.
  WriteAll(dir / "ZeDodo(恢复2).zlk", "someone else's");
  lib.ReplaceRecordContent(1, "edited A");
  lib.SaveLibraryFile();
  EXPECT_EQ(lib.GetSaveFileName(), dir / "ZeDodo(恢复3).zlk");
  lib.ReplaceRecordContent(1, "edited again");
  lib.SaveLibraryFile();
  EXPECT_EQ(lib.GetSaveFileName(), dir / "ZeDodo(恢复3).zlk");
  EXPECT_EQ(ReadAll(dir / "ZeDodo(恢复3).zlk"),
            Line("合同", "0", "0") + Line("甲", "1", "1", "edited again"));
  EXPECT_EQ(ReadAll(file), bytes);
  EXPECT_EQ(ReadAll(dir / "ZeDodo(恢复).zlk"), "an earlier salvage");
  EXPECT_EQ(ReadAll(dir / "ZeDodo(恢复2).zlk"), "someone else's");
  EXPECT_FALSE(FileExists(dir / "ZeDodo.mbb"));
}

// The backup keeps the last good library: a library file that became empty or damaged on disk
// after the load is not copied over it.
TEST_F(TemplateLibrary, TheBackupIsNeverReplacedByAnEmptyOrDamagedFile) {
  TempDir dir;
  const std::string file = dir / "ZeDodo.zlk";
  const std::string good = GoodLibrary();
  for (const std::string& onDisk : {std::string(), std::string("nqxV3a"), std::string("junk")}) {
    SCOPED_TRACE(onDisk);
    WriteAll(file, good);
    WriteAll(dir / "ZeDodo.mbb", "the last good backup");
    TTemplateLibrary lib;
    lib.LoadLibraryFile(file);
    WriteAll(file, onDisk);
    lib.SaveLibraryFile();
    EXPECT_EQ(ReadAll(dir / "ZeDodo.mbb"), "the last good backup");
    EXPECT_EQ(ReadAll(file), good);
    EXPECT_EQ(FileCount(dir.Path()), 2u);
  }
  // The zero-length library of the fixtures is refused and leaves file and backup alone.
  WriteAll(file, ReadAll(std::string(KX_TEST_DATA) + "/app/ZeDodo-empty.zlk"));
  TTemplateLibrary empty;
  EXPECT_THROW(empty.LoadLibraryFile(file), ELibraryError);
  EXPECT_EQ(empty.GetState(), TLibraryState::Unreadable);
  EXPECT_THROW(empty.SaveLibraryFile(), ELibraryError);
  EXPECT_EQ(ReadAll(file), "");
  EXPECT_EQ(ReadAll(dir / "ZeDodo.mbb"), "the last good backup");
}

// A file whose records all parse but whose content is damaged is no backup either: every
// contract's document string must decode (a contract that no longer opens, one cut short before
// its "nsetu"), else the last good backup stays. A library of decodable contracts is backed up.
TEST_F(TemplateLibrary, TheBackupIsOnlyTakenOfAFileWhoseContractsAllDecode) {
  TempDir dir;
  const std::string file = dir / "ZeDodo.zlk";
  const std::string doc = Doc();
  auto library = [&](const std::string& content) {
    return Line("合同", "0", "0") + Line("甲", "1", "1", doc) + Line("乙", "1", "1", content) +
           Line("丙", "1", "1");
  };
  std::string cut = doc.substr(0, doc.size() - 3);
  std::string damaged = doc;
  damaged[doc.size() / 2] = char(damaged[doc.size() / 2] ^ 0x01);  // one bit flipped
  // Whole zlib streams around a page-setup text and a native stream that the reader refuses,
  // and around a page-setup text that opening the contract refuses.
  const TDocStringBlock block = ReadDocString(doc);
  const std::string notADocument = MakeDocString(block.PageSetupText, "hello\r\n");
  const std::string cutStream =
      MakeDocString(block.PageSetupText, block.NativeStream.substr(0, block.NativeStream.size() / 2));
  const std::string badPage = MakeDocString("9;250;x;150;200;1;-1;;", block.NativeStream);
  for (const std::string& content :
       {cut, damaged, std::string("x\x9c\0\x01"), notADocument, cutStream, badPage}) {
    // Changed on disk after the load: read again at the first save.
    WriteAll(file, library(doc));
    WriteAll(dir / "ZeDodo.mbb", "the last good backup");
    TTemplateLibrary lib;
    lib.LoadLibraryFile(file);
    WriteAll(file, library(content));
    lib.SaveLibraryFile();
    EXPECT_EQ(ReadAll(dir / "ZeDodo.mbb"), "the last good backup");
    EXPECT_EQ(ReadAll(file), library(doc));
    EXPECT_NE(lib.GetBackupNote().find("合同“乙”（第 3 条记录）已损坏"), std::string::npos)
        << lib.GetBackupNote();
    EXPECT_NE(lib.GetBackupNote().find("保持原样，没有被替换"), std::string::npos) << lib.GetBackupNote();
    // Damaged when read: the load names the contract in the person's language, the tree is
    // whole (what the first save then does with the backup: the next test).
    WriteAll(file, library(content));
    TTemplateLibrary read;
    try {
      read.LoadLibraryFile(file);
      ADD_FAILURE() << "the damaged contract was not told";
    } catch (const ELibraryError& e) {
      EXPECT_NE(std::string(e.what()).find("合同“乙”（第 3 条记录）已损坏，无法打开"), std::string::npos)
          << e.what();
      EXPECT_EQ(std::string(e.what()).find("Damaged"), std::string::npos) << e.what();
    }
    EXPECT_EQ(read.GetState(), TLibraryState::Loaded);
    EXPECT_EQ(read.NodeCount(), 4);
  }
  WriteAll(file, library(doc));
  TTemplateLibrary lib;
  lib.LoadLibraryFile(file);
  lib.SaveLibraryFile();
  EXPECT_EQ(ReadAll(dir / "ZeDodo.mbb"), library(doc));
  EXPECT_EQ(lib.GetBackupNote(), "");

  // A read-only backup is not replaced silently: the first save of the next load fails, naming
  // it, and the library file stays as it was.
  TTemplateLibrary next;
  next.LoadLibraryFile(file);
  next.ReplaceRecordContent(3, doc);
  ::chmod((dir / "ZeDodo.mbb").c_str(), 0444);
  try {
    next.SaveLibraryFile();
    ADD_FAILURE() << "saved over a read-only backup";
  } catch (const EFCreateError& e) {
    EXPECT_NE(std::string(e.what()).find("ZeDodo.mbb"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("read-only"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadAll(file), library(doc));
  ::chmod((dir / "ZeDodo.mbb").c_str(), 0644);
}

// A contract that no longer decodes stays in the library byte for byte, and the program cannot
// delete it: the backup may not stay frozen for ever. The load says when the library is written
// and that the backup, which does not hold the damaged record, is set aside; the first save sets
// it aside once under a name that says what it is, says so, and the backup follows the library
// from then on: a later load backs up as usual and says nothing more. A contract damaged anew
// sets the backup of that time aside again, under the next free name.
TEST_F(TemplateLibrary, AContractThatNoLongerDecodesSetsTheLastGoodBackupAsideOnce) {
  TempDir dir;
  const std::string file = dir / "ZeDodo.zlk";
  const std::string doc = Doc();
  std::string broken = doc;
  broken[doc.size() / 2] = char(broken[doc.size() / 2] ^ 0x01);
  auto library = [&](const std::string& b, const std::string& c) {
    return Line("合同", "0", "0") + Line("甲", "1", "1", doc) + Line("乙", "1", "1", b) +
           Line("丙", "1", "1", c);
  };
  const std::string good = library(doc, doc);
  const std::string damaged = library(broken, doc);
  WriteAll(dir / "ZeDodo.mbb", good);
  WriteAll(file, damaged);
  auto load = [&](TTemplateLibrary& lib) {
    try {
      lib.LoadLibraryFile(file);
      ADD_FAILURE() << "the damaged contract was not told";
      return std::string();
    } catch (const ELibraryError& e) {
      return std::string(e.what());
    }
  };
  const std::string setAside = dir / "ZeDodo(合同损坏前的备份).mbb";
  {
    TTemplateLibrary lib;
    const std::string message = load(lib);
    EXPECT_NE(message.find("离开修改过的合同时、最后一次修改约一分钟后和关闭程序时"), std::string::npos) << message;
    EXPECT_EQ(message.find("。关闭程序时"), std::string::npos) << message;
    EXPECT_NE(message.find("备份文件“" + (dir / "ZeDodo.mbb") + "”另存为新文件，不会被删除"), std::string::npos)
        << message;
    lib.ReplaceRecordContent(1, Doc("edited"));
    lib.SaveLibraryFile();
    EXPECT_EQ(lib.GetSetAsideBackupName(), setAside);
    EXPECT_EQ(ReadAll(setAside), good);
    EXPECT_EQ(ReadAll(dir / "ZeDodo.mbb"), damaged);
    const std::string note = lib.GetBackupNote();
    EXPECT_NE(note.find("合同“乙”（第 3 条记录）已损坏，无法打开，按原样保留"), std::string::npos) << note;
    EXPECT_NE(note.find("另存为“" + setAside + "”，不会被删除"), std::string::npos) << note;
    const std::string written = ReadAll(file);
    EXPECT_NE(written.find(Rec("乙", "1", "1", broken) + "\r\n"), std::string::npos);
    lib.SaveLibraryFile();
    EXPECT_EQ(ReadAll(dir / "ZeDodo.mbb"), damaged);
    EXPECT_EQ(FileCount(dir.Path()), 3u);
  }
  const std::string edited = ReadAll(file);
  {
    TTemplateLibrary next;
    const std::string message = load(next);
    EXPECT_EQ(message.find("另存为"), std::string::npos) << message;
    next.SaveLibraryFile();
    EXPECT_EQ(next.GetBackupNote(), "");
    EXPECT_EQ(next.GetSetAsideBackupName(), "");
    EXPECT_EQ(ReadAll(dir / "ZeDodo.mbb"), edited);
    EXPECT_EQ(ReadAll(setAside), good);
    EXPECT_EQ(FileCount(dir.Path()), 3u);
  }
  // 丙 damaged as well: the backup holds 乙 as it is, not 丙.
  const std::string both = library(broken, broken);
  WriteAll(file, both);
  TTemplateLibrary again;
  load(again);
  again.SaveLibraryFile();
  EXPECT_EQ(again.GetSetAsideBackupName(), dir / "ZeDodo(合同损坏前的备份2).mbb");
  EXPECT_EQ(ReadAll(dir / "ZeDodo(合同损坏前的备份2).mbb"), edited);
  EXPECT_EQ(ReadAll(dir / "ZeDodo.mbb"), both);
  EXPECT_EQ(ReadAll(setAside), good);
}

// A library file cut just after a record's CR LF reads as a sound library with fewer contracts
// (1 or 6 of 14). Its first save sets the backup that holds all of them aside under a name of its
// own, never replaced, says so once, and the file read becomes the backup: the next load's save
// backs up as usual. A file with no fewer contracts than the backup replaces it as usual.
TEST_F(TemplateLibrary, ALibraryThatLostContractsSetsTheOldBackupAsideOnce) {
  TempDir dir;
  const std::string file = dir / "ZeDodo.zlk";
  std::vector<std::string> lines = {Line("合同", "0", "0")};
  for (int i = 1; i <= 14; ++i) lines.push_back(Line("合同" + std::to_string(i), "1", "1", Doc(std::to_string(i))));
  auto firstOf = [&](size_t n) {
    std::string bytes;
    for (size_t i = 0; i <= n; ++i) bytes += lines[i];
    return bytes;
  };
  const std::string full = firstOf(14);
  const std::string setAside = dir / "ZeDodo(丢失合同前的备份).mbb";
  for (const size_t left : {1u, 6u}) {
    SCOPED_TRACE(left);
    std::filesystem::remove(setAside);
    WriteAll(dir / "ZeDodo.mbb", full);
    WriteAll(file, firstOf(left));
    TTemplateLibrary lib;
    lib.LoadLibraryFile(file);
    ASSERT_EQ(lib.GetState(), TLibraryState::Loaded);
    lib.ReplaceRecordContent(1, Doc("edited"));
    lib.SaveLibraryFile();
    EXPECT_EQ(lib.GetSetAsideBackupName(), setAside);
    EXPECT_EQ(ReadAll(setAside), full);
    EXPECT_EQ(ReadAll(dir / "ZeDodo.mbb"), firstOf(left));
    const std::string note = lib.GetBackupNote();
    EXPECT_NE(note.find("只有 " + std::to_string(left) + " 份合同，备份文件“" + (dir / "ZeDodo.mbb") +
                        "”中有 14 份"),
              std::string::npos)
        << note;
    EXPECT_NE(note.find("另存为“" + setAside + "”"), std::string::npos) << note;
    EXPECT_EQ(note.find("本次没有删除"), std::string::npos) << note;
    EXPECT_EQ(GetRecordContent(ReadAll(file).substr(lines[0].size())), Doc("edited"));

    // The next load: the backup follows the library again, nothing more is said.
    const std::string written = ReadAll(file);
    TTemplateLibrary next;
    next.LoadLibraryFile(file);
    next.SaveLibraryFile();
    EXPECT_EQ(next.GetBackupNote(), "");
    EXPECT_EQ(ReadAll(dir / "ZeDodo.mbb"), written);
    EXPECT_EQ(ReadAll(setAside), full);
  }
  // A backup that cannot be written: every save of the load fails naming it, and nothing is set
  // aside until the backup step can be completed; then once.
  {
    WriteAll(dir / "ZeDodo.mbb", full);
    WriteAll(file, firstOf(3));
    std::filesystem::remove(setAside);
    TTemplateLibrary lib;
    lib.LoadLibraryFile(file);
    lib.ReplaceRecordContent(1, Doc("edited"));
    ::chmod((dir / "ZeDodo.mbb").c_str(), 0444);
    for (int attempt = 0; attempt < 3; ++attempt) {
      try {
        lib.SaveLibraryFile();
        ADD_FAILURE() << "saved over a read-only backup";
      } catch (const EFCreateError& e) {
        EXPECT_NE(std::string(e.what()).find("ZeDodo.mbb"), std::string::npos) << e.what();
      }
      EXPECT_EQ(FileCount(dir.Path()), 2u);
      EXPECT_EQ(ReadAll(file), firstOf(3));
    }
    ::chmod((dir / "ZeDodo.mbb").c_str(), 0644);
    lib.SaveLibraryFile();
    lib.SaveLibraryFile();
    EXPECT_EQ(ReadAll(setAside), full);
    EXPECT_EQ(ReadAll(dir / "ZeDodo.mbb"), firstOf(3));
    EXPECT_EQ(FileCount(dir.Path()), 3u);
  }
  // A name already taken is never replaced: the next free one.
  WriteAll(dir / "ZeDodo.mbb", full);
  WriteAll(file, firstOf(3));
  TTemplateLibrary again;
  again.LoadLibraryFile(file);
  again.SaveLibraryFile();
  EXPECT_EQ(again.GetSetAsideBackupName(), dir / "ZeDodo(丢失合同前的备份2).mbb");
  EXPECT_EQ(ReadAll(dir / "ZeDodo(丢失合同前的备份2).mbb"), full);
  EXPECT_EQ(ReadAll(setAside), full);

  // As many contracts as the backup, or more: the file read is backed up.
  for (const std::string& backup : {full, firstOf(6)}) {
    WriteAll(dir / "ZeDodo.mbb", backup);
    WriteAll(file, full);
    TTemplateLibrary lib;
    lib.LoadLibraryFile(file);
    lib.SaveLibraryFile();
    EXPECT_EQ(ReadAll(dir / "ZeDodo.mbb"), full);
    EXPECT_EQ(lib.GetBackupNote(), "");
    EXPECT_EQ(lib.GetSetAsideBackupName(), "");
  }
}

// The contract check registers the document classes it reads with: a caller that registered
// nothing (a process of its own, as a tool that forgot the registration would be) still finds
// the sample library's contracts sound, and its first save takes the backup.
// A contract imported from RTF keeps every link's address, also one beyond GBK, through the
// library file: stored, the library written and read again, the contract opened and exported.
// A document Fill makes in a new editor, stored as the second record of a library file, as read
// back from the file written.
std::string ThroughLibraryFile(const std::function<void(TCusPageWeaver&)>& fill) {
  TempDir dir;
  const std::string file = dir / "ZeDodo.zlk";
  WriteAll(file, GoodLibrary());
  {
    TFormat sheet(nullptr);
    TCusPageWeaver editor(nullptr);
    editor.SetStyle(&sheet);
    fill(editor);
    TTemplateLibrary lib;
    lib.LoadLibraryFile(file);
    lib.ReplaceRecordContent(1, editor.SaveToString());
    lib.SaveLibraryFile();
  }
  TTemplateLibrary lib;
  lib.LoadLibraryFile(file);
  return GetRecordContent(lib.GetRecord(1));
}

TEST_F(TemplateLibrary, LinkTargetsStayThroughTheLibraryFile) {
  InstallDocumentWriterHooks();
  const std::string rtf =
      "{\\rtf1\\ansi\\ansicpg936\\uc1{\\fonttbl{\\f0 Arial;}}\\f0 see {\\field{\\*\\fldinst{HYPERLINK "
      "\"http://example.com/a?b=1\"}}{\\fldrslt{\\ul one}}} and {\\field{\\*\\fldinst{HYPERLINK "
      "\"mailto:\\u-10176?\\u-9216?@example.com\" \\\\o \"tip\"}}{\\fldrslt{\\ul two}}}\\par}";
  auto rtfOf = [](TCusPageWeaver& editor) {
    TMemoryStream out;
    EXPECT_TRUE(editor.GetValue()->SaveRTFToStream(out, "", false, 0, clWindow, nullptr, 0));
    return out.Bytes();
  };
  const std::string stored = ThroughLibraryFile([&](TCusPageWeaver& editor) {
    TMemoryStream in(rtf);
    ASSERT_EQ(editor.GetValue()->LoadRTFFromStream(in), 0);
  });
  TFormat sheet(nullptr);
  TCusPageWeaver editor(nullptr);
  editor.SetStyle(&sheet);
  editor.LoadFromString(stored);
  const std::string out = rtfOf(editor);
  EXPECT_NE(out.find("HYPERLINK \"http://example.com/a?b=1\"}"), std::string::npos) << out;
  EXPECT_NE(out.find("HYPERLINK \"mailto:\\u-10176?\\u-9216?@example.com\" \\\\o \"tip\"}"), std::string::npos)
      << out;
}

// A check box's caption and a drop-down cell's list with letters GBK lacks stay whole through the
// library file; a GBK list stays GBK.
TEST_F(TemplateLibrary, CellParametersBeyondGbkStayThroughTheLibraryFile) {
  const std::string caption = "同意 😀", list = "𠀀公司\r\nČesko\r\n한국";
  const std::string stored = ThroughLibraryFile([&](TCusPageWeaver& editor) {
    TkxCustomValue* v = editor.GetValue();
    TInForm* table = TInForm::CreateSized(2, 3, v, "t");
    table->ParaNo = 0;
    table->NumberRow = true;  // row 0 holds the column numbers, as a contract's table does
    v->AddItem("t", table);
    table->GetCell(1, 0)->CellType = ctCheckBox;
    table->GetCell(1, 0)->Param = WholeTextFromUtf8(caption);
    table->GetCell(1, 1)->CellType = ctCombo;
    table->GetCell(1, 1)->Param = WholeTextFromUtf8(list);
    table->GetCell(1, 2)->CellType = ctCombo;
    table->GetCell(1, 2)->Param = A("甲\r\n乙");
  });
  TFormat sheet(nullptr);
  TCusPageWeaver editor(nullptr);
  editor.SetStyle(&sheet);
  editor.LoadFromString(stored);
  TInForm* table = nullptr;
  for (Integer i = 0; i < editor.GetValue()->ItemCount() && !table; ++i)
    table = dynamic_cast<TInForm*>(editor.GetValue()->GetItem(i));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(WholeTextToUtf8(table->GetCell(1, 0)->Param), caption);
  EXPECT_EQ(WholeTextToUtf8(table->GetCell(1, 1)->Param), list);
  EXPECT_EQ(table->GetCell(1, 2)->Param, A("甲\r\n乙"));
}

TEST(TemplateLibraryAlone, TheBackupCheckNeedsNoRegistrationByTheCaller) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string sample = ReadAll(std::string(KX_SOURCE_DIR) + "/data/ZeDodo.zlk");
  EXPECT_EXIT(
      {
        int status = 0;
        {
          TempDir dir;
          WriteAll(dir / "ZeDodo.zlk", sample);
          TTemplateLibrary lib;
          try {
            lib.LoadLibraryFile(dir / "ZeDodo.zlk");
            lib.SaveLibraryFile();
          } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            status |= 1;
          }
          if (lib.GetState() != TLibraryState::Loaded || !lib.DamagedContracts().empty()) status |= 2;
          if (!FileExists(dir / "ZeDodo.mbb") || ReadAll(dir / "ZeDodo.mbb") != sample) status |= 4;
        }
        std::fflush(stderr);
        std::_Exit(status);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(TemplateLibrary, MissingFileIsUnreadableAndNeverCreated) {
  TempDir dir;
  TTemplateLibrary lib;
  EXPECT_THROW(lib.LoadLibraryFile(dir / "ZeDodo.zlk"), EFOpenError);
  EXPECT_EQ(lib.GetState(), TLibraryState::Unreadable);
  EXPECT_NE(lib.GetLoadError().find("Cannot open file"), std::string::npos);
  EXPECT_EQ(lib.NodeCount(), 0);
  EXPECT_THROW(lib.SaveLibraryFile(), ELibraryError);
  EXPECT_EQ(FileCount(dir.Path()), 0u);

  TTemplateLibrary never;
  EXPECT_EQ(never.GetState(), TLibraryState::NotLoaded);
  EXPECT_THROW(never.SaveLibraryFile(), ELibraryError);
}

TEST_F(TemplateLibrary, WritesTheFileThatWasReadKeepingTheOldOneAsBackup) {
  TempDir dir;
  const std::string original = GoodLibrary();
  WriteAll(dir / "ZeDodo.ZLK", original);
  WriteAll(dir / "ZeDodo.mbb", "older backup");

  TTemplateLibrary lib;
  lib.LoadLibraryFile(dir / "ZeDodo.zlk");  // the name differs only in letter case
  EXPECT_EQ(lib.GetFileName(), dir / "ZeDodo.ZLK");
  lib.ReplaceRecordContent(2, Doc("new document"));
  lib.SaveLibraryFile();
  EXPECT_EQ(FileCount(dir.Path()), 2u);
  EXPECT_EQ(ReadAll(dir / "ZeDodo.mbb"), original);
  std::string saved = ReadAll(dir / "ZeDodo.ZLK");
  EXPECT_NE(saved, original);

  // Later saves of the same load leave the backup as the library was when it was read.
  lib.ReplaceRecordContent(2, "");
  lib.SaveLibraryFile();
  EXPECT_EQ(ReadAll(dir / "ZeDodo.mbb"), original);
  EXPECT_EQ(ReadAll(dir / "ZeDodo.ZLK"), original);
  lib.ReplaceRecordContent(1, Doc("third"));
  lib.SaveLibraryFile();
  EXPECT_EQ(ReadAll(dir / "ZeDodo.mbb"), original);
  saved = ReadAll(dir / "ZeDodo.ZLK");

  // The next load backs up the file as it is then.
  TTemplateLibrary next;
  next.LoadLibraryFile(dir / "ZeDodo.zlk");
  next.SaveLibraryFile();
  EXPECT_EQ(ReadAll(dir / "ZeDodo.mbb"), saved);
}

TEST_F(TemplateLibrary, FailedSaveReportsWhyLeavesTheFileAndCanBeRetried) {
  TempDir dir;
  const std::string original = GoodLibrary();
  std::string file = dir / "ZeDodo.zlk";
  WriteAll(file, original);
  TTemplateLibrary lib;
  lib.LoadLibraryFile(file);
  EXPECT_FALSE(lib.HasUnwrittenChanges());
  lib.ReplaceRecordContent(1, Doc("edited"));
  EXPECT_TRUE(lib.HasUnwrittenChanges());

  // A read-only library file is not replaced; the person reads why in Chinese.
  ::chmod(file.c_str(), 0444);
  try {
    lib.SaveLibraryFile();
    ADD_FAILURE() << "saved over a read-only file";
  } catch (const EFCreateError& e) {
    EXPECT_NE(std::string(e.what()).find("read-only"), std::string::npos) << e.what();
    EXPECT_EQ(lib.WriteProblem(e), "合同模板库“" + file + "”无法写入：它是只读文件。");
  }
  EXPECT_EQ(ReadAll(file), original);
  ::chmod(file.c_str(), 0644);

  // The backup cannot be written (a folder stands in its way): the library stays as it was.
  std::filesystem::create_directory(dir / "ZeDodo.mbb");
  try {
    lib.SaveLibraryFile();
    ADD_FAILURE() << "saved without a backup";
  } catch (const EStreamError& e) {
    EXPECT_NE(std::string(e.what()).find("ZeDodo.mbb"), std::string::npos) << e.what();
    EXPECT_EQ(lib.WriteProblem(e).find("合同模板库“" + file + "”无法写入：备份文件“" + (dir / "ZeDodo.mbb") +
                                       "”无法写入，这个名称被一个文件夹占用了。"),
              0u)
        << lib.WriteProblem(e);
  }
  EXPECT_EQ(ReadAll(file), original);
  std::filesystem::remove(dir / "ZeDodo.mbb");

  // The folder is gone: the platform's error with its reason; a retry after it is back works.
  std::filesystem::remove_all(dir.Path());
  try {
    lib.SaveLibraryFile();
    ADD_FAILURE() << "saved into a missing folder";
  } catch (const EFCreateError& e) {
    EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
    EXPECT_EQ(lib.WriteProblem(e), "合同模板库“" + file + "”无法写入：文件夹“" + dir.Path() + "”不存在。");
  }
  EXPECT_TRUE(lib.CanSave());
  EXPECT_TRUE(lib.HasUnwrittenChanges());
  std::filesystem::create_directories(dir.Path());
  lib.SaveLibraryFile();
  EXPECT_FALSE(lib.HasUnwrittenChanges());
  TTemplateLibrary back;
  back.LoadLibraryFile(file);
  EXPECT_EQ(back.Records(), lib.Records());
  EXPECT_EQ(GetRecordContent(back.GetRecord(1)), Doc("edited"));
}

TEST_F(TemplateLibrary, StoreBackRules) {
  TTemplateLibrary lib;
  EXPECT_THROW(lib.LoadFromBytes(ReadAll(Fixture), "unused"), ELibraryError);  // stand-in contents
  const std::vector<AnsiString> before = lib.Records();
  const TLibraryRecordId contract = lib.GetRecordId(4);

  struct {
    const char* name;
    Integer index;
    TLibraryRecordId shown;
    bool readOnly, modified;
  } refused[] = {
      {"no node shown", -1, contract, false, true},
      {"read-only document", 4, contract, true, true},
      {"document not modified", 4, contract, false, false},
      {"folder", 3, lib.GetRecordId(3), false, true},
      {"past the last node", 7, lib.GetRecordId(7), false, true},
      // The selected contract failed to load: the editor still holds contract 1's document.
      {"editor holds another record", 4, lib.GetRecordId(1), false, true},
      {"no record loaded into the editor", 4, TLibraryRecordId(), false, true},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    TFakeEditor ed;
    ed.readOnly = c.readOnly;
    ed.modified = c.modified;
    EXPECT_FALSE(lib.StoreCurrentContract(c.index, c.shown, ed.Editor()));
    EXPECT_EQ(ed.saves, 0);
    EXPECT_EQ(ed.modified, c.modified);
    EXPECT_EQ(lib.Records(), before);
  }

  TFakeEditor ed;
  ed.document = std::string("\x78\x9c\0nolevntext\r\n", 15);
  EXPECT_TRUE(lib.StoreCurrentContract(4, contract, ed.Editor()));
  EXPECT_FALSE(ed.modified);
  EXPECT_EQ(GetRecordContent(lib.GetRecord(4)), ed.document);
  EXPECT_EQ(lib.GetRecord(4), (Rec("施工合同", "2", "1", ed.document)));
  // Caption, level, kind and information stay; other records are untouched.
  lib.ReplaceRecordContent(6, "z");
  EXPECT_EQ(lib.GetRecord(6), (Rec("租赁合同", "1", "2", "z", "备注")));
  for (Integer i : {0, 1, 2, 3, 5}) EXPECT_EQ(lib.GetRecord(i), before[size_t(i)]);

  // A document string the format cannot hold is refused; record and modified flag stay.
  for (const std::string bad : {"abnsetucd", "nqxV3", "xnqxV3nolev0;0noinfntextnsetu"}) {
    TFakeEditor marker;
    marker.document = bad;
    AnsiString kept = lib.GetRecord(1);
    EXPECT_THROW(lib.StoreCurrentContract(1, lib.GetRecordId(1), marker.Editor()), ELibraryError);
    EXPECT_TRUE(marker.modified);
    EXPECT_EQ(lib.GetRecord(1), kept);
  }

  // An id does not survive a reload.
  EXPECT_THROW(lib.LoadFromBytes(ReadAll(Fixture), "unused"), ELibraryError);
  TFakeEditor stale;
  EXPECT_FALSE(lib.StoreCurrentContract(4, contract, stale.Editor()));
  EXPECT_TRUE(lib.StoreCurrentContract(4, lib.GetRecordId(4), stale.Editor()));
}

TEST_F(TemplateLibrary, StoreBackInADamagedLibraryReachesOnlyBuiltNodes) {
  TTemplateLibrary lib;
  std::string bytes = Line("甲", "0", "1") + Line("乙", "x", "1");
  EXPECT_THROW(lib.LoadFromBytes(bytes, "unused"), ELibraryError);
  TFakeEditor ed;
  EXPECT_FALSE(lib.StoreCurrentContract(1, lib.GetRecordId(1), ed.Editor()));
  EXPECT_THROW(lib.ReplaceRecordContent(1, "x"), ELibraryError);
  EXPECT_TRUE(lib.StoreCurrentContract(0, lib.GetRecordId(0), ed.Editor()));
  EXPECT_THROW(lib.AppendRecord("x", 0, 1, ""), ELibraryError);  // node i stays record i
}

TEST_F(TemplateLibrary, NewLibraryIsBuiltRecordByRecord) {
  TempDir dir;
  TTemplateLibrary lib;
  lib.NewLibrary(dir / "ZeDodo.zlk");
  lib.AppendRecord(Utf8ToAnsi("合同"), 0, 0, "");
  lib.AppendRecord(Utf8ToAnsi("甲"), 1, 1, std::string("\0\r\n", 3));
  EXPECT_THROW(lib.AppendRecord("x", 3, 1, ""), ELibraryError);      // no parent level
  EXPECT_THROW(lib.AppendRecord("x", -1, 1, ""), ELibraryError);
  EXPECT_THROW(lib.AppendRecord("anoinf", 1, 1, ""), ELibraryError);  // caption with a marker
  EXPECT_THROW(lib.AppendRecord("a", 1, 1, "nsetu"), ELibraryError);
  lib.AppendRecord(Utf8ToAnsi("乙"), 2, 1, "doc");
  EXPECT_EQ(TreeText(lib), "0 -1 F 合同|1 0 C 甲|2 1 C 乙|");
  lib.SaveLibraryFile();
  EXPECT_EQ(ReadAll(dir / "ZeDodo.zlk"),
            Line("合同", "0", "0") + Line("甲", "1", "1", std::string("\0\r\n", 3)) +
                Line("乙", "2", "1", "doc"));
  EXPECT_FALSE(FileExists(dir / "ZeDodo.mbb"));  // nothing was there to back up

  for (const char* caption : {"nqxV3", "a nolev", "noinf", "ntext b", "nsetu"})
    EXPECT_THROW(MakeLibraryRecord(caption, 0, 0, ""), ELibraryError) << caption;
  EXPECT_EQ(MakeLibraryRecord("a", 0, 1, "ntextnolev"), "nqxV3anolev0;1noinfntextntextnolevnsetu");
}

TEST_F(TemplateLibrary, FieldAccessorsOfLooseRecords) {
  Integer kind = 0;
  EXPECT_EQ(GetRecordCaption("nqxV3abc"), "");
  EXPECT_EQ(GetRecordContent("nqxV3abcntextxyz"), "");
  EXPECT_EQ(GetRecordLevelKind("nqxV3anolev 3;-1noinf", kind), 3);
  EXPECT_EQ(kind, -1);
  EXPECT_THROW(GetRecordLevelKind("nqxV3anolev3;noinf", kind), EConvertError);
  EXPECT_THROW(GetRecordLevelKind("nqxV3anoinfnolev1;1", kind), EConvertError);
}

TEST_F(TemplateLibrary, FuzzedLibrariesNeverCrashAndKeepTreeOrder) {
  std::vector<std::string> seeds = {ReadAll(Fixture)};
  seeds.push_back(seeds[0].substr(0, 200));
  RunFuzzMutations(seeds, 3000, FuzzTarget(&LLVMFuzzerTestOneInput));
  RunFuzzCorpus("template_library", FuzzTarget(&LLVMFuzzerTestOneInput));
}

}  // namespace
}  // namespace kx::test
