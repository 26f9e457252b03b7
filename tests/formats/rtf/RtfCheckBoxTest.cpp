// Check boxes in RTF: the box of a check-box cell (one character of "Wingdings 2": $A3 empty,
// "R" ticked) and the 8-bit characters of symbol fonts that other programs write, read as the
// characters of their font; our RTF of a check-box cell read back by our reader and by
// LibreOffice.
#include <gtest/gtest.h>

#include <string>

#include "RtfTestSupport.h"
#include "platform/graphics/Graphics.h"
#include "support/Office.h"
#include "support/TempDir.h"

namespace kx::test {
namespace {

// The characters a text item shows: its text in its style's font, symbol fonts mapped.
std::u16string Shown(TkxCustomValue& doc, Integer item) {
  const TFontEx* style = doc.GetStyle()->kxTextFormats.GetItem(doc.GetItem(item)->StyleNo);
  const AnsiString& raw = doc.GetItemText(item);
  std::u16string text;
  if (doc.GetItem(item)->IsUnicode())
    text = RawToWideString(raw);
  else
    for (char c : raw) text.push_back(char16_t(Byte(c)));
  return MapSymbolText(SymbolFontOf(style->FontName, Byte(style->Charset)), text);
}

// The 8-bit characters of a symbol font (by its name or the symbol charset) are the font's own:
// they show what their "\u" forms show, not what code page 936 makes of their bytes.
TEST(RtfCheckBoxes, SymbolFontBytesShowTheFontsCharacters) {
  const std::string fonts =
      "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 SimSun;}{\\f1\\fcharset2 Wingdings;}"
      "{\\f2\\fcharset134 Wingdings 2;}{\\f3\\fnil\\fcharset2 Symbol;}}";
  const struct {
    const char* Bytes;
    const char* Uni;
    std::u16string Shows;
  } cases[] = {
      {"\\f1 \\'a8\\'fe\\'fd", "\\f1\\u-3928?\\u-3842?\\u-3843?", u"\u25FB\u2611\u2612"},
      {"\\f2 \\'a3R", "\\f2\\u-3933?\\u-4014?", u"\u25A1\u2611"},
      {"\\f3 \\'b7a", "\\f3\\u-3913?\\u-3999?", u"\u2022\u03B1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bytes);
    TRtfDoc bytes, uni;
    bytes.EditorModes();
    uni.EditorModes();
    ASSERT_EQ(bytes.Read(fonts + c.Bytes + "\\f0 \\'d6\\'d0\\par}"), 0);
    ASSERT_EQ(uni.Read(fonts + c.Uni + "\\f0 \\'d6\\'d0\\par}"), 0);
    ASSERT_EQ(bytes.ItemCount(), 2) << Dump(bytes);
    EXPECT_EQ(Shown(bytes, 0), c.Shows);
    EXPECT_EQ(Shown(uni, 0), c.Shows);
    EXPECT_EQ(ItemUtf8(bytes, 1), "\xE4\xB8\xAD") << "the text after it is still GBK";
  }
}

// A table of check-box cells as the editor makes them, the box in a "Wingdings 2" style taken
// from the base style (charset 134): 8-bit and Unicode boxes, empty and ticked, each before its
// caption.
void AddCheckBoxes(TRtfWriterDoc& doc) {
  TFormat& sheet = doc.Sheet;
  auto boxStyle = [&](bool unicode) {
    TFontEx* f = sheet.kxTextFormats.Add();
    f->Assign(sheet.kxTextFormats.GetItem(0));
    f->FontName = "Wingdings 2";
    f->Charset = GB2312_CHARSET;
    f->Unicode = unicode;
    f->Standard = false;
    return sheet.kxTextFormats.GetCount() - 1;
  };
  const Integer ansiBox = boxStyle(false), wideBox = boxStyle(true);
  TInForm* t = doc.AddTable(2, 2);
  for (Integer i = 0; i < 4; ++i) {
    TInFormCell* cell = t->GetCell(i / 2, i % 2);
    cell->Clear();
    AddAscii(*cell, i % 2 ? "R" : "\xA3", i < 2 ? ansiBox : wideBox);
    TCusDocElement* caption = CreateDocItem(0, cell);
    caption->ParaNo = -1;
    caption->ItemOptions = kxioSameAsPrev;
    cell->AddItem("OK" + std::to_string(i), caption);
    cell->CellType = ctCheckBox;
  }
}

// Our RTF gives the box font the symbol charset and the box its byte: our reader reads the same
// boxes back, LibreOffice the characters of "Wingdings 2" (not U+FFFD).
TEST(RtfCheckBoxes, ACheckBoxCellReadsBackAsItsBox) {
  TRtfWriterDoc doc;
  AddCheckBoxes(doc);
  const std::string rtf = doc.Rtf();
  EXPECT_NE(rtf.find("\\fcharset2 Wingdings 2;"), std::string::npos) << rtf.substr(0, 400);
  EXPECT_EQ(rtf.find("\\fcharset134 Wingdings 2;"), std::string::npos);
  {
    TRtfDoc back;
    back.EditorModes();
    TMemoryStream s(rtf);
    ASSERT_EQ(back.LoadRTFFromStream(s), 0);
    TInForm* t = dynamic_cast<TInForm*>(back.GetItem(0));
    ASSERT_TRUE(t) << Dump(back);
    const std::u16string shown[] = {u"\u25A1", u"\u2611", u"\u25A1", u"\u2611"};
    for (Integer i = 0; i < 4; ++i) {
      TInFormCell* cell = t->GetCell(i / 2, i % 2);
      ASSERT_EQ(cell->ItemCount(), 2) << Dump(*cell);
      EXPECT_EQ(Shown(*cell, 0), shown[i]) << i;
      EXPECT_EQ(ItemUtf8(*cell, 1), "OK" + std::to_string(i));
    }
  }
  if (!SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  TempDir dir;
  WriteAll(dir / "boxes.rtf", rtf);
  ASSERT_TRUE(Soffice(dir, "--convert-to 'txt:Text (encoded):UTF8' boxes.rtf"));
  const std::string text = ReadAll(dir / "boxes.txt");
  const std::string empty = "\xEF\x82\xA3", ticked = "\xEF\x81\x92";  // U+F0A3, U+F052
  EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos) << text;
  for (const std::string& expected : {empty + "OK0", ticked + "OK1", empty + "OK2", ticked + "OK3"})
    EXPECT_NE(text.find(expected), std::string::npos) << text;
}

}  // namespace
}  // namespace kx::test
