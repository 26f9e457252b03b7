#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../TestValue.h"
#include "core/TextRoutines.h"
#include "document/layout/DrawLine.h"
#include "document/model/ItemKinds.h"
#include "document/model/ListMarker.h"
#include "document/model/TextItem.h"
#include "document/styles/StyleSheet.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/RecordingCanvas.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Streams.h"

namespace kx {
namespace {

using test::TTestValue;

struct LevelSpec {
  TRowType Type;
  const char* Pattern;
  TListOptions Options = loFixed | loReBegin;
  Integer StartFrom = 1;
};

TCusDataList* AddList(TFormat& sheet, const std::vector<LevelSpec>& levels) {
  TCusDataList* list = sheet.kxListFormats.Add();
  for (const LevelSpec& l : levels) {
    TNodeLevel* level = list->Levels()->Add();
    level->ListType = l.Type;
    level->FormatString = l.Pattern;
    level->kxDocOptions = l.Options;
    level->StartFrom = l.StartFrom;
  }
  return list;
}

class ListMarkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterDocItemKinds();
    sheet.kxTextFormats.Add();
    sheet.kxSegFormats.Add();
  }

  // Appends a list paragraph: a marker and its text.
  TFlager* AddMarker(TTestValue& v, Integer listNo, Integer level, bool useStart = false,
                     Integer startFrom = 0) {
    auto* m = static_cast<TFlager*>(CreateDocItem(kxsListMarker, &v));
    m->Init(&v, useStart, startFrom, level, listNo);
    Integer at = v.ItemCount();
    AnsiString empty;
    v.InsertItemAt(at, empty, m);
    TCusDocElement* text = CreateDocItem(0, &v);
    text->SetContinuesPrev(true);
    at = v.ItemCount();
    AnsiString t = "x";
    v.InsertItemAt(at, t, text);
    return m;
  }

  std::vector<AnsiString> Texts(TTestValue& v) {
    std::vector<AnsiString> out;
    for (Integer i = 0; i < v.ItemCount(); ++i)
      if (auto* m = dynamic_cast<TFlager*>(v.GetItem(i))) out.push_back(m->MarkerText);
    return out;
  }

  TFormat sheet;
};

TEST(ListNumberText, Table) {
  struct Case {
    Integer Value;
    Integer Type;
    const char* Text;
  } cases[] = {
      {7, rtOne, "7"},      {-3, rtOne, "-3"},     {12, rtA6, "12"},     {1, rtA2, "a"},
      {26, rtA2, "z"},      {27, rtA2, "aa"},      {28, rtA3, "AB"},     {702, rtA3, "ZZ"},
      {703, rtA3, "AAA"},   {0, rtA2, ""},         {-5, rtA3, ""},       {1994, rtA4, "mcmxciv"},
      {3999, rtA5, "MMMCMXCIX"}, {4, rtA5, "IV"},  {0, rtA4, "?"},       {-1, rtA5, "?"},
      {4000, rtA5, "4000"}, {2000000000, rtA4, "2000000000"},
      {5, rtTwo, ""},       {5, rtA7, ""},         {5, rtA0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ListNumberText(c.Value, c.Type), c.Text) << c.Value << " type " << c.Type;
}

// A list level's pattern comes from documents (RTF input among them): whatever it holds, the
// marker text is built without raising, and what is not a string specifier shows as text.
TEST(FormatListPattern, StrayPercentIsText) {
  std::vector<AnsiString> texts(256);
  texts[0] = "3";
  texts[1] = "1";
  struct Case {
    const char* Pattern;
    const char* Text;
  } cases[] = {
      {"%0:s.%1:s", "3.1"},
      {"%s-%s", "3-1"},
      {"(%1:s)", "(1)"},
      {"%-3s|", "3  |"},
      {"100%", "100%"},
      {"%", "%"},
      {"50%%", "50%"},
      {"%d.", "%d."},
      {"%0:d", "%0:d"},
      {"%300:s", "%300:s"},
      {"%*s", "%*s"},
      {"%99999999s", "%99999999s"},
      {"%0:s%", "3%"},
      {"%x%0:s", "%x3"},
      {"%.2s", "3"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatListPattern(c.Pattern, texts), c.Text) << c.Pattern;
}

TEST_F(ListMarkerTest, NumberingTables) {
  // List 0: level 0 decimal, level 1 decimal without restart, level 2 letters.
  AddList(sheet, {{rtOne, "%0:s."}, {rtOne, "%0:s.%1:s", loFixed}, {rtA2, "%2:s)"}});
  // List 1: level 0 upper Roman, level 1 with restart and loValue under letters.
  AddList(sheet, {{rtA5, "%0:s"}, {rtA3, "%0:s-%1:s", loFixed | loReBegin | loValue}});
  // List 2: a bullet, and Chinese text around a number ("第%0:s条").
  AddList(sheet, {{rtTwo, "\xb7"}, {rtOne, "\xb5\xda%1:s\xcc\xf5"}});

  struct Step {
    Integer List, Level;
    bool UseStart;
    Integer StartFrom;
    const char* Text;
  };
  struct Case {
    const char* Name;
    std::vector<Step> Steps;
  } cases[] = {
      {"levels 0 1 1 0 without restart", {{0, 0, false, 0, "1."}, {0, 1, false, 0, "1.1"},
                                          {0, 1, false, 0, "1.2"}, {0, 0, false, 0, "2."},
                                          {0, 1, false, 0, "2.3"}}},
      {"restart on level 1", {{1, 0, false, 0, "I"}, {1, 1, false, 0, "1-A"},
                              {1, 1, false, 0, "1-B"}, {1, 0, false, 0, "II"},
                              {1, 1, false, 0, "2-A"}}},
      {"first marker on level 1", {{0, 1, false, 0, "1.1"}, {0, 0, false, 0, "2."}}},
      {"nested three levels", {{0, 0, false, 0, "1."}, {0, 1, false, 0, "1.1"},
                               {0, 2, false, 0, "a)"}, {0, 2, false, 0, "b)"},
                               {0, 0, false, 0, "2."}}},
      {"use start", {{0, 0, false, 0, "1."}, {0, 0, true, 5, "5."}, {0, 0, false, 0, "6."}}},
      {"lists interleaved", {{0, 0, false, 0, "1."}, {2, 0, false, 0, "\xb7"},
                             {0, 0, false, 0, "2."}, {2, 1, false, 0, "\xb5\xda" "1\xcc\xf5"},
                             {2, 1, false, 0, "\xb5\xda" "2\xcc\xf5"}}},
      {"level beyond the list's levels", {{0, 0, false, 0, "1."}, {0, 9, false, 0, "a)"}}},
  };
  for (const Case& c : cases) {
    TTestValue v(&sheet);
    for (const Step& s : c.Steps) AddMarker(v, s.List, s.Level, s.UseStart, s.StartFrom);
    std::vector<AnsiString> texts = Texts(v);
    ASSERT_EQ(texts.size(), c.Steps.size()) << c.Name;
    for (size_t i = 0; i < texts.size(); ++i)
      EXPECT_EQ(texts[i], c.Steps[i].Text) << c.Name << " marker " << i;
  }
}

// A damaged document's list may start at the top of the number range, in Roman numerals too:
// the counters stay there instead of overflowing, and the texts stay short.
TEST_F(ListMarkerTest, CountersFromTheTopOfTheRangeStayThere) {
  AddList(sheet, {{rtOne, "%0:s."}, {rtA5, "%0:s.%1:s", loFixed | loReBegin, 2000000000}});
  TTestValue v(&sheet);
  AddMarker(v, 0, 0, true, MaxInt);
  AddMarker(v, 0, 0);
  AddMarker(v, 0, 1);
  AddMarker(v, 0, 1);
  EXPECT_EQ(Texts(v), (std::vector<AnsiString>{"2147483647.", "2147483647.",
                                               "2147483647.2000000000", "2147483647.2000000001"}));
}

TEST_F(ListMarkerTest, RestartsAcrossTheDocument) {
  AddList(sheet, {{rtOne, "%0:s."}});
  TTestValue v(&sheet);
  AddMarker(v, 0, 0);
  TFlager* second = AddMarker(v, 0, 0);
  AddMarker(v, 0, 0);
  EXPECT_EQ(Texts(v), (std::vector<AnsiString>{"1.", "2.", "3."}));

  // A marker that restarts numbering in the middle renumbers the ones after it.
  second->UseStart = 1;
  second->StartFrom = 10;
  v.RenumberMarkersFrom(v.IndexOfItem(second), false);
  EXPECT_EQ(Texts(v), (std::vector<AnsiString>{"1.", "10.", "11."}));

  // Deleting it renumbers the rest; deleting every marker frees the list.
  v.DeleteItems(v.IndexOfItem(second), 2);
  EXPECT_EQ(Texts(v), (std::vector<AnsiString>{"1.", "2."}));
  ASSERT_NE(v.GetMarkerList(false), nullptr);
  v.DeleteItems(0, v.ItemCount());
  EXPECT_EQ(v.GetMarkerList(false), nullptr);
  AddMarker(v, 0, 0);
  EXPECT_EQ(Texts(v), (std::vector<AnsiString>{"1."}));

  // A marker inserted before the others is numbered first and pushes them on.
  auto* first = static_cast<TFlager*>(CreateDocItem(kxsListMarker, &v));
  first->Init(&v, false, 0, 0, 0);
  Integer at = 0;
  AnsiString empty;
  v.InsertItemAt(at, empty, first);
  EXPECT_EQ(Texts(v), (std::vector<AnsiString>{"1.", "2."}));
}

// A list style without levels gives no level record: the marker has no text, measures nothing
// and paints nothing, and numbering does not fail.
TEST_F(ListMarkerTest, ListWithoutLevelsShowsNoMarker) {
  sheet.kxListFormats.Add();
  TTestValue v(&sheet);
  TFlager* m = nullptr;
  ASSERT_NO_THROW(m = AddMarker(v, 0, 0));
  ASSERT_NO_THROW(AddMarker(v, 0, 3));
  EXPECT_EQ(m->GetLevelInfo(&sheet), nullptr);
  EXPECT_EQ(m->MarkerText, "");
  TBitmap bmp(50, 20);
  Integer xOffset = -1, descent = -1, height = -1;
  m->CalcSize(100, nullptr, false, bmp.Canvas(), &v, nullptr, xOffset, descent, height);
  EXPECT_EQ(m->GetBoxWidth(), 0);
  EXPECT_EQ(m->GetBoxHeight(), 0);
  EXPECT_EQ(m->GetMinWidth(nullptr, &v), 0);
  TRecordingCanvas rec;
  m->Paint(0, 0, nullptr, &sheet, 0, &rec, &v);
  EXPECT_TRUE(rec.Calls.empty());
  AnsiString text = "?";
  m->SaveText(text, 0, &v, "", false, 0);
  EXPECT_EQ(text, "");
  // A list number past the sheet's list styles and a negative level are no list either.
  TFlager other;
  other.ListNo = 5;
  EXPECT_EQ(other.GetLevelInfo(&sheet), nullptr);
  other.ListNo = 0;
  other.Level = -1;
  EXPECT_EQ(other.GetLevelInfo(&sheet), nullptr);
}

TEST_F(ListMarkerTest, HeaderAndPropertyLines) {
  AddList(sheet, {{rtOne, "%0:s."}});
  TTestValue v(&sheet);
  TFlager m;
  m.Create(&v);
  m.Init(&v, true, 4, 2, 0);
  AnsiString param;
  m.GetHeaderParam(&v, param);
  EXPECT_EQ(param, "0 2 4 1");
  TFlager r;
  size_t c = 0;
  EXPECT_TRUE(r.ReadHeaderParam("3 1 7 0", c, &v));
  EXPECT_EQ(r.ListNo, 3);
  EXPECT_EQ(r.Level, 1);
  EXPECT_EQ(r.StartFrom, 7);
  EXPECT_EQ(r.UseStart, 0);
  c = 0;
  EXPECT_FALSE(r.ReadHeaderParam("3 1 7", c, &v));  // all four are required
  m.NoHtmlSize = 1;
  EXPECT_EQ(m.GetPropLineCount(), 1);
}

TEST_F(ListMarkerTest, MarkerListRecord) {
  TTestValue v(&sheet);
  TFlagers list;
  auto* a = new TFlager();
  a->Init(&v, true, 3, 1, 2);
  a->Counter = 9;
  auto* b = new TFlager();
  b->Init(&v, false, 0, 0, -1);
  list.Items = {a, b};
  TMemoryStream ms;
  WriteMarkerList(list, ms, true);
  const std::string bytes = ms.Bytes();
  ASSERT_EQ(bytes.size(), 4u + 8 + 2 * 17);
  Integer size = 0;
  std::memcpy(&size, bytes.data(), 4);
  EXPECT_EQ(size, 42);
  EXPECT_EQ(bytes.substr(4, 8), std::string("\0\0\0\0\2\0\0\0", 8));
  EXPECT_EQ(bytes.substr(12, 17), std::string("\2\0\0\0\1\0\0\0\1\3\0\0\0\x09\0\0\0", 17));

  TFlagers back;
  ms.SetPosition(0);
  ASSERT_TRUE(ReadMarkerList(back, ms, &v, true));
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.Get(0)->ListNo, 2);
  EXPECT_EQ(back.Get(0)->Level, 1);
  EXPECT_EQ(back.Get(0)->UseStart, 1);
  EXPECT_EQ(back.Get(0)->StartFrom, 3);
  EXPECT_EQ(back.Get(0)->Counter, 9);
  EXPECT_EQ(back.Get(1)->ListNo, -1);
  EXPECT_EQ(WriteMarkerListHex(back), WriteMarkerListHex(list));
  ASSERT_TRUE(ReadMarkerListHex(back, WriteMarkerListHex(list), &v));
  EXPECT_EQ(back.Count(), 2);

  // A count past the data and a short record are refused.
  EXPECT_FALSE(ReadMarkerListBytes(back, std::string("\0\0\0\0\x10\0\0\0", 8) + "abc", &v));
  EXPECT_FALSE(ReadMarkerListBytes(back, bytes.substr(4, 20), &v));
  EXPECT_FALSE(ReadMarkerListHex(back, "0", &v));
  EXPECT_EQ(back.Count(), 0);
  back.FreeAll();
  list.FreeAll();
}

TEST_F(ListMarkerTest, PlainText) {
  AddList(sheet, {{rtOne, "%0:s."}});
  TCusDataList* symbol = AddList(sheet, {{rtTwo, "\xb7\xde"}});
  symbol->Levels()->Level(0)->GetFont()->SetName("Symbol");
  TCusDataList* wide = AddList(sheet, {{rtA7, ""}});
  wide->Levels()->Level(0)->FormatStringW = u"\u2022?";
  AddList(sheet, {{rtA1, ""}});
  TTestValue v(&sheet);
  TFlager* num = AddMarker(v, 0, 0);
  TFlager* sym = AddMarker(v, 1, 0);
  TFlager* w = AddMarker(v, 2, 0);
  TFlager* img = AddMarker(v, 3, 0);
  AnsiString t;
  num->SaveText(t, 0, &v, "", false, 0);
  EXPECT_EQ(t, "1. ");
  num->SaveText(t, 0, &v, "", true, 0);
  EXPECT_EQ(t, std::string("1\0.\0 \0", 6));
  sym->SaveText(t, 0, &v, "", false, 0);
  EXPECT_EQ(t, "*=> ");
  w->SaveText(t, 0, &v, "", false, 0);
  EXPECT_EQ(t, "*? ");  // a bullet the code page lacks shows as "*"; a real "?" stays
  img->SaveText(t, 0, &v, "", false, 0);
  EXPECT_EQ(t, "* ");
}

// The bullets of Word and LibreOffice documents in picture fonts (Symbol's $B7, Wingdings'
// square and arrow, in their byte or their private-use form) are written as the characters they
// are drawn as, a picture that no character shows as "•"; in 8-bit text a character the code page
// lacks is "*".
TEST_F(ListMarkerTest, PictureFontBulletsAreTheCharactersTheyShow) {
  const struct {
    const char* Font;
    TRowType Kind;
    const char* Bytes;
    std::u16string Wide;
    std::u16string Unicode;
    const char* Ansi;
  } cases[] = {
      {"Symbol", rtA7, "", u"\uF0B7", u"\u2022 ", "* "},
      {"Symbol", rtTwo, "\xb7\xde", u"", u"\u2022\u21D2 ", "*=> "},
      {"Wingdings", rtA7, "", u"\uF0A7", u"\u25AA ", "* "},
      {"Wingdings", rtA7, "", u"\uF0D8", u"\u27A2 ", "* "},
      {"wingdings", rtTwo, "l", u"", u"\u25CF ", "\xa1\xf1 "},  // a filled circle, which GBK has
      {"Wingdings 2", rtA7, "", u"\uF0A3", u"\u25A1 ", "\xa1\xf5 "},
      {"Monotype Sorts", rtA7, "", u"\uF048", u"\u2605 ", "\xa1\xef "},  // the dingbats' star
      {"Arial", rtA7, "", u"\u25E6", u"\u25E6 ", "* "},  // a bullet of a font of text stays
      // A picture no character shows: a code the font's table does not name, a private-use
      // character of another picture font.
      {"Symbol", rtA7, "", u"\uF081", u"\u2022 ", "* "},
      {"Wingdings", rtTwo, "\x9e", u"", u"\u2022 ", "* "},
      {"Webdings", rtA7, "", u"\uF048", u"\u2022 ", "* "},
      {"Arial", rtA7, "", u"\U00020BB7", u"\U00020BB7 ", "* "},  // one "*" for a pair
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Font) + " " + WideToUtf8(c.Unicode));
    TFormat styles(nullptr);
    TCusDataList* list = AddList(styles, {{c.Kind, c.Bytes}});
    list->Levels()->Level(0)->GetFont()->SetName(c.Font);
    list->Levels()->Level(0)->FormatStringW = c.Wide;
    TTestValue v(&styles);
    TFlager* marker = AddMarker(v, 0, 0);
    AnsiString t;
    marker->SaveText(t, 0, &v, "", true, 0);
    EXPECT_EQ(RawToWideString(t), c.Unicode);
    marker->SaveText(t, 0, &v, "", false, 0);
    EXPECT_EQ(t, c.Ansi);
  }
}

// A level text beyond the code page is the level's in UTF-16, kept beside its narrowed ANSI form
// (which readers that know only that form show): the marker shows, paints and writes it whole. A
// UTF-16 text that the ANSI form is not the narrowing of is not the level's text: a level stored
// before reads as it did.
TEST_F(ListMarkerTest, LevelTextsBeyondTheCodePage) {
  AddList(sheet, {{rtOne, ""}})->Levels()->Level(0)->SetText(u"\u010Cl\u00E1nek %0:s");
  AddList(sheet, {{rtTwo, ""}})->Levels()->Level(0)->SetText(u"\U0001F539");
  AddList(sheet, {{rtOne, ""}})->Levels()->Level(0)->SetText(u"\U00020000%0:s.");
  AddList(sheet, {{rtOne, ""}})->Levels()->Level(0)->SetText(u"\u7B2C%0:s\u6761");  // 第N条
  AddList(sheet, {{rtOne, "%0:s."}})->Levels()->Level(0)->FormatStringW = u"\U0001F539";  // stale
  const TNodeLevel* czech = sheet.kxListFormats.GetItem(0)->Levels()->Level(0);
  EXPECT_EQ(czech->FormatString, "#" + Utf8ToAnsi("lánek %0:s"));
  EXPECT_EQ(czech->FormatStringW, u"\u010Cl\u00E1nek %0:s");
  EXPECT_EQ(sheet.kxListFormats.GetItem(1)->Levels()->Level(0)->FormatString, "#");
  EXPECT_EQ(sheet.kxListFormats.GetItem(3)->Levels()->Level(0)->FormatStringW, u"") << "GBK holds it";
  EXPECT_EQ(sheet.kxListFormats.GetItem(4)->Levels()->Level(0)->UnicodeText(), nullptr);

  TTestValue v(&sheet);
  std::vector<TFlager*> markers;
  for (Integer list = 0; list < 5; ++list) markers.push_back(AddMarker(v, list, 0));
  const std::vector<std::string> shown = {"Článek 1", "🔹", "\xF0\xA0\x80\x80" "1.", "第1条", "1."};
  for (size_t i = 0; i < markers.size(); ++i) {
    SCOPED_TRACE(shown[i]);
    EXPECT_EQ(WideToUtf8(markers[i]->MarkerTextWide(&sheet)), shown[i]);
    AnsiString t;
    markers[i]->SaveText(t, 0, &v, "", true, 0);
    EXPECT_EQ(WideToUtf8(RawToWideString(t)), shown[i] + " ");
    TRecordingCanvas rec;
    markers[i]->Paint(7, 3, nullptr, &sheet, 0, &rec, &v);
    const auto texts = rec.CallsNamed("TextOut");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].Text.find(shown[i]), std::string::npos) << texts[0].Text;
  }
  EXPECT_EQ(markers[0]->MarkerText, "#" + Utf8ToAnsi("lánek 1")) << "the ANSI form stays";
}

TEST_F(ListMarkerTest, MeasureAndPaintText) {
  SetFixedMetricsFonts(true);
  TCusDataList* list = AddList(sheet, {{rtOne, "%0:s."}});
  TNodeLevel* level = list->Levels()->Level(0);
  level->FirstIndent = 10;
  level->LeftIndent = 20;
  level->MarkerIndent = 5;
  TTestValue v(&sheet);
  TFlager* m = AddMarker(v, 0, 0);
  TBitmap bmp(100, 40);
  TCanvas& c = *bmp.Canvas();
  Integer xOffset = 0, descent = 0, height = 0;
  TCanvasLine line;
  m->CalcSize(200, &line, false, &c, &v, nullptr, xOffset, descent, height);
  c.Font()->Assign(*level->GetFont());
  TSize ext = c.TextExtent(AnsiString("1."));
  // Left-aligned: the marker's right part is at least first + left - marker indent (25).
  EXPECT_EQ(line.Width, std::max(ext.cx, 25));
  EXPECT_EQ(line.Height, ext.cy);
  EXPECT_EQ(xOffset, 0);
  EXPECT_EQ(m->GetMinWidth(nullptr, &v), std::max(ext.cx, 25));
  level->MarkerAlignment = fpsB;  // right-aligned: the text stands left of the indent
  m->CalcSize(200, &line, false, &c, &v, nullptr, xOffset, descent, height);
  EXPECT_EQ(xOffset, -ext.cx);
  EXPECT_EQ(m->GetMarkerOffset(), -ext.cx);
  EXPECT_EQ(line.Width, ext.cx + 25);

  TRecordingCanvas rec;
  m->Paint(7, 3, &line, &sheet, 0, &rec, &v);
  ASSERT_FALSE(rec.Calls.empty());
  SetFixedMetricsFonts(false);
}

}  // namespace
}  // namespace kx
