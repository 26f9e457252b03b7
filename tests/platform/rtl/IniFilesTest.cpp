/*
 * Checks reading and writing of INI files on real files in a temporary folder: how sections and
 * keys are matched, what a save leaves untouched, and which bytes reach the disk. TIniFile puts
 * each change on the disk at once, while TMemIniFile holds changes until UpdateFile. Text is UTF-8
 * in memory and GBK in the file unless the file is opened with ieRaw, so expected file contents go
 * through Utf8ToAnsi.
 */
#include <gtest/gtest.h>

#include "support/Strings.h"
#include "support/TempDir.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/IniFiles.h"

using namespace kx;
using kx::test::ReadAll;
using kx::test::TempDir;
using kx::test::WriteAll;

namespace {

using test::Lines;

using V = std::vector<std::string>;

// A translation file as the program ships it: GBK bytes, CR LF lines.
const std::string kTranslation = Utf8ToAnsi(
    "; editor texts\r\n"
    "stray=before any section\r\n"
    "[Translations]\r\n"
    "BtnOK.caption=确定\r\n"
    "ListCellType.items =文本;复选框\r\n"
    "  BtnCancel.caption  =  取消  \r\n"
    "Expr=a=b\r\n"
    "; a comment=not a key\r\n"
    "Dup =first\r\n"
    "Dup=second\r\n"
    "\r\n"
    "[Numbers]\r\n"
    "dec=42\r\n"
    "hex=0x1F\r\n"
    "neg=-7\r\n"
    "big=99999999999\r\n"
    "word=abc\r\n"
    "quoted=\"  spaced  \"\r\n");

}  // namespace

// Section and key names match without regard to case. A key is first sought exactly as asked,
// blanks included, and then trimmed, which is why "Dup " and "Dup" find different lines.
TEST(IniFiles, KeysAsTheWindowsFunctionsFindThem) {
  TempDir dir;
  WriteAll(dir / "Chinese.ini", kTranslation);
  TIniFile ini(dir / "Chinese.ini");
  struct {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"Translations", "BtnOK.caption", "确定"},
      {"TRANSLATIONS", "btnok.CAPTION", "确定"},
      {"Translations", "BtnOK.caption ", "确定"},        // asked with a blank, written without
      {"Translations", "ListCellType.items ", "文本;复选框"},  // written with a blank
      {"Translations", "ListCellType.items", "文本;复选框"},
      {"Translations", "BtnCancel.caption", "取消"},
      {"Translations", "Expr", "a=b"},
      {"Translations", "Dup ", "first"},  // the exact key wins over the trimmed one
      {"Translations", "Dup", "second"},
      {"Translations", "; a comment", "<none>"},
      {"Translations", "stray", "<none>"},
      {"Missing", "BtnOK.caption", "<none>"},
      {"Numbers", "quoted", "  spaced  "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ini.ReadString(c.section, c.key, "<none>"), c.value) << c.section << "/" << c.key;

  EXPECT_EQ(ini.ReadInteger("Numbers", "dec", 0), 42);
  EXPECT_EQ(ini.ReadInteger("Numbers", "hex", 0), 31);
  EXPECT_EQ(ini.ReadInteger("Numbers", "neg", 0), -7);
  // 99999999999 does not fit an Integer, so the default comes back, as it does for a word or a
  // missing key.
  EXPECT_EQ(ini.ReadInteger("Numbers", "big", 5), 5);
  EXPECT_EQ(ini.ReadInteger("Numbers", "word", 5), 5);
  EXPECT_EQ(ini.ReadInteger("Numbers", "none", 5), 5);
  EXPECT_TRUE(ini.ReadBool("Numbers", "dec", false));
  EXPECT_FALSE(ini.ReadBool("Numbers", "word", false));

  TStringList list;
  ini.ReadSections(list);
  // The line ahead of the first header belongs to no section and creates none.
  EXPECT_EQ(Lines(list), (V{"Translations", "Numbers"}));
  ini.ReadSection("translations", list);
  // Names are listed trimmed and in file order; a repeated key appears once per line, and the
  // comment line is left out.
  EXPECT_EQ(Lines(list), (V{"BtnOK.caption", "ListCellType.items", "BtnCancel.caption", "Expr",
                            "Dup", "Dup"}));
  ini.ReadSectionValues("Numbers", list);
  EXPECT_EQ(list[0], "dec=42");
  EXPECT_TRUE(ini.SectionExists("numbers"));
  EXPECT_TRUE(ini.ValueExists("Numbers", "HEX"));
  EXPECT_FALSE(ini.ValueExists("Numbers", "nothing"));
}

TEST(IniFiles, WritingKeepsTheRestOfTheFileAndItsCodePage) {
  TempDir dir;
  std::string file = dir / "Chinese.ini";
  WriteAll(file, kTranslation);
  {
    TMemIniFile ini(file);
    ini.WriteString("Translations", "BtnOK.caption", "好");
    // The lower-case name must find the existing [Translations] and not start a second section.
    ini.WriteString("translations", "New key", "新");
    ini.WriteInteger("Added", "n", -3);
    ini.WriteBool("Added", "b", true);
    ini.DeleteKey("Numbers", "word");
    EXPECT_EQ(ReadAll(file), kTranslation);  // nothing on the disk before UpdateFile
    ini.UpdateFile();
  }
  std::string bytes = ReadAll(file);
  EXPECT_NE(bytes.find(Utf8ToAnsi("BtnOK.caption=好\r\n")), std::string::npos);
  // A new key goes right after the section's last key, ahead of the blank line that parts it from
  // the next header.
  EXPECT_NE(bytes.find(Utf8ToAnsi("Dup=second\r\nNew key=新\r\n\r\n[Numbers]")), std::string::npos);
  EXPECT_EQ(bytes.find("word="), std::string::npos);
  // The first 40 bytes are the comment line, 16 with its line end, and the 24 of the stray line.
  EXPECT_EQ(bytes.substr(0, 40), "; editor texts\r\nstray=before any section");
  EXPECT_NE(bytes.find("; a comment=not a key\r\n"), std::string::npos);
  // A new section is added at the end after a blank line, and true is stored as 1.
  const std::string tail = "spaced  \"\r\n\r\n[Added]\r\nn=-3\r\nb=1\r\n";
  EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);

  TIniFile again(file);
  EXPECT_EQ(again.ReadString("Translations", "BtnOK.caption", ""), "好");
  EXPECT_EQ(again.ReadString("Translations", "New key", ""), "新");
  EXPECT_EQ(again.ReadInteger("Added", "n", 0), -3);
  // TIniFile writes through at once.
  again.EraseSection("numbers");
  again.WriteString("Translations", "ListCellType.items ", "甲;乙");
  // Opened after the writes, so it sees what is on the disk and not what the earlier object holds.
  TMemIniFile third(file);
  EXPECT_FALSE(third.SectionExists("Numbers"));
  EXPECT_EQ(third.ReadString("Translations", "ListCellType.items ", ""), "甲;乙");
  EXPECT_NE(ReadAll(file).find(Utf8ToAnsi("ListCellType.items =甲;乙\r\n")), std::string::npos);
}

TEST(IniFiles, BytesThatDoNotConvertSurviveASave) {
  TempDir dir;
  std::string file = dir / "odd.ini";
  // 0xFF starts no GBK character, and the last 0xD6 is a lead byte whose second byte is missing;
  // D6 D0 before it is 中.
  const std::string odd = "[s]\r\nodd=\xFF\xD6\r\ncut=\xD6\xD0\xD6\r\n";
  WriteAll(file, odd);
  TIniFile ini(file);
  EXPECT_EQ(ini.ReadString("s", "cut", ""), "中#");
  ini.WriteString("s", "k", "v");
  // The # stands in just for the value read; saving another key must write the untouched lines
  // back byte for byte.
  EXPECT_EQ(ReadAll(file), "[s]\r\nodd=\xFF\xD6\r\ncut=\xD6\xD0\xD6\r\nk=v\r\n");
}

TEST(IniFiles, NewFileAndRawBytes) {
  TempDir dir;
  std::string file = dir / "new.ini";
  TIniFile ini(file, ieRaw);
  EXPECT_EQ(ini.ReadString("s", "k", "def"), "def");
  ini.WriteString("s", "k", "v 值");
  // The literal is compared without Utf8ToAnsi because ieRaw stores the UTF-8 bytes as given.
  EXPECT_EQ(ReadAll(file), "[s]\r\nk=v 值\r\n");
}
