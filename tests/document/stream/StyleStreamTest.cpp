// Style collections in the component stream: golden bytes built by hand from the property tables,
// and write / read / write round trips of every collection.
#include <gtest/gtest.h>

#include "support/ComponentBytes.h"
#include "document/stream/NativeStream.h"
#include "document/styles/StyleSheet.h"
#include "platform/classes/Filer.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringList.h"

namespace kx {
namespace {

// Component-stream pieces: a short string, a property, values.
using namespace test::component_bytes;

// Returns the stream's bytes as a string, so a test can compare a whole collection with hand-built
// bytes or search it for a single property.
std::string Write(const TCollection& c) {
  TMemoryStream m;
  WriteCollection(m, &c);
  return m.Bytes();
}

// Loads the bytes into a collection that already exists. The caller must pass the same kind of
// collection as the one written. An exception from the reader passes straight through, which the
// truncation test relies on.
void Read(const std::string& bytes, TCollection& c) {
  TMemoryStream m(bytes);
  ReadCollection(m, &c);
}

// The diagonal flags of a border have no declared default: always written.
std::string Diagonals() {
  std::string s;
  // The order of the names matters: the expected bytes are compared as one string, so these flags
  // must stand in the order in which the writer emits them.
  for (const char* n : {"TopToBottomBias", "TopToBottomTwoBias", "BottomToTopBias", "zhg1", "zhg2"})
    s += P(std::string("Border.VisibleBorders.") + n, kFalse);
  return s;
}

// Checks the exact layout of a text style collection with one nearly untouched style and one that
// changes many properties. The properties stand in the writer's order in the expected bytes, not
// in the order of the assignments below.
TEST(StyleStream, TextStylesMatchHandBuiltBytes) {
  TFormat sheet;
  // A new sheet already holds one text style at index 0, so the style added next gets index 1.
  sheet.kxTextFormats.GetItem(0)->StyleName = "Body";
  TFontEx* s = sheet.kxTextFormats.Add();
  s->Charset = GB2312_CHARSET;
  s->DocuFormat = fsBold | fsUnderline;
  s->Color = clRed;
  s->Unicode = false;
  s->Jump = true;
  s->VShift = -33;
  s->StyleEx = fseCircle;

  // Spelled as raw GBK bytes, two for each character, because the stream holds the name in that
  // encoding and this source file is UTF-8.
  const std::string songTi = "\xcb\xce\xcc\xe5";
  // 0x0E opens a collection and 0x01 opens an item. kEnd closes the property list of an item, and
  // one more kEnd after the last item closes the collection.
  std::string expected = "\x0e";
  // A new style: only its height, name and Unicode flag differ from the declared defaults.
  expected += "\x01" + P("StyleName", Str("Body")) + P("FontHeight", Int8(-13)) +
              P("FontName", Str(songTi)) + P("Unicode", kTrue) + kEnd;
  // A set value starts with 0x0B, then lists the names of its members and ends with kEnd. Unicode
  // is written here as false and above as true, so neither value is left out of the stream.
  expected += "\x01" + P("Charset", Ident("GB2312_CHARSET")) + P("FontHeight", Int8(-13)) +
              P("FontName", Str(songTi)) + P("DocuFormat", "\x0b" + S("fsBold") + S("fsUnderline") + kEnd) +
              P("VShift", Int8(-33)) + P("Color", Ident("clRed")) +
              P("StyleEx", "\x0b" + S("fseCircle") + kEnd) + P("Jump", kTrue) + P("Unicode", kFalse) + kEnd;
  // Ends the collection itself; the kEnd before it belonged to the last item.
  expected += kEnd;
  EXPECT_EQ(Write(sheet.kxTextFormats), expected);
}

// A font name GBK cannot hold is stored whole as a UTF-8 String in the GBK name's place, which a
// reader that takes every String as GBK reads as the GBK form; a name GBK holds is stored as ever,
// also one set after a whole name (no stale whole form), and a long whole name is cut as faces are.
TEST(StyleStream, AFontNameGbkLacksIsStoredAsUtf8InItsPlace) {
  const std::string korean = "맑은 고딕";
  // Builds the UTF-8 string value: the tag 0x14, the length in bytes as four bytes with the lowest
  // first, then the text. The Korean name has four syllables of three bytes and a space, 13 bytes
  // in all, so it starts 14 0D 00 00 00.
  auto utf8 = [](const std::string& s) {
    const uint32_t n = uint32_t(s.size());
    return std::string("\x14") + char(n & 0xFF) + char(n >> 8 & 0xFF) + char(n >> 16 & 0xFF) + char(n >> 24) + s;
  };
  TFormat sheet;
  sheet.kxTextFormats.GetItem(0)->SetFaceUtf8(korean);
  TFontEx* later = sheet.kxTextFormats.Add();
  // The whole name is set first and then replaced through FontName. If the whole form outlived
  // that assignment, the stream would still carry the Korean name for this style.
  later->SetFaceUtf8(korean);
  later->FontName = "Arial";
  const std::string bytes = Write(sheet.kxTextFormats);
  const std::string value = utf8(korean);
  ASSERT_NE(bytes.find(P("FontName", value)), std::string::npos);
  EXPECT_NE(bytes.find(P("FontName", Str("Arial"))), std::string::npos);
  // Reads the value alone, without its property name, through the plain string call. That call
  // gives the GBK form, in which the Korean letters are lost.
  TMemoryStream old(value);
  EXPECT_EQ(TReader(old).ReadString(), Utf8ToAnsi(korean)) << "what a reader of GBK names reads";

  TFormat back;
  Read(bytes, back.kxTextFormats);
  ASSERT_EQ(back.kxTextFormats.GetCount(), 2);
  // Both forms must come back from the one stored value: the whole name as it was set, and
  // FontName as its GBK conversion.
  EXPECT_EQ(back.kxTextFormats.GetItem(0)->FaceUtf8(), korean);
  EXPECT_EQ(back.kxTextFormats.GetItem(0)->FontName, Utf8ToAnsi(korean));
  EXPECT_EQ(back.kxTextFormats.GetItem(1)->FaceUtf8(), "Arial");
  EXPECT_EQ(Write(back.kxTextFormats), bytes);
  // Two names of one GBK form are two faces.
  TFontEx other(nullptr);
  // The copy must take the whole name along with FontName, otherwise the comparison on the next
  // line would already find a difference.
  other.Assign(back.kxTextFormats.GetItem(0));
  EXPECT_TRUE(other.IsEqual(back.kxTextFormats.GetItem(0), false, false));
  // This name has the same shape as the first, two syllables, a space and two syllables, and GBK
  // lacks them too. Both therefore convert to the same FontName, and IsEqual can tell the styles
  // apart only if it looks at the whole names.
  other.SetFaceUtf8("맑은 바탕");
  EXPECT_EQ(other.FontName, back.kxTextFormats.GetItem(0)->FontName);
  EXPECT_FALSE(other.IsEqual(back.kxTextFormats.GetItem(0), false, false));

  // 40 letters: cut to the 31 UTF-16 units of a face name, a surrogate pair kept whole.
  std::string longName;
  // Each of these syllables is one UTF-16 unit but three bytes of UTF-8, so the loop fills 30 of
  // the 31 units a face name may have.
  for (int i = 0; i < 30; ++i) longName += "한";
  longName += "😀😀😀😀😀😀😀😀😀😀";
  TFontEx* cut = back.kxTextFormats.Add();
  cut->SetFaceUtf8(longName);
  // The first emoji needs two units, and 30 + 2 = 32 is over the limit of 31. Taking one unit
  // would leave half a surrogate pair, so the cut falls before it and 30 * 3 = 90 bytes remain.
  EXPECT_EQ(cut->FaceUtf8(), longName.substr(0, 30 * 3));
}

// A style name GBK lacks is stored whole as a UTF-8 value in StyleName's place (an older reader
// reads its GBK form); a GBK name stays the GBK String it always was, in every kind of style.
TEST(StyleStream, AStyleNameGbkLacksIsStoredAsUtf8InItsPlace) {
  // Same layout as a whole face name: tag 0x14, a four-byte length with the lowest byte first,
  // then the text. "Článek" has six letters, two of which take two bytes, so its length is 8 and
  // the value starts 14 08 00 00 00.
  auto utf8 = [](const std::string& s) {
    const uint32_t n = uint32_t(s.size());
    return std::string("\x14") + char(n & 0xFF) + char(n >> 8 & 0xFF) + char(n >> 16 & 0xFF) + char(n >> 24) + s;
  };
  TFormat sheet;
  // The first three names each contain a character GBK lacks; the last one fits GBK and must keep
  // the older form of storage.
  const char* names[] = {"Článek", "제목 1", "🔹列表", "正文"};
  for (const char* name : names) {
    sheet.kxTextFormats.Add()->SetStyleName(Utf8ToWide(name));
    sheet.kxSegFormats.Add()->SetStyleName(Utf8ToWide(name));
  }
  // Index 0 is the style a new sheet starts with, so the four names sit at 1 to 4 and the last
  // one, which GBK holds, is at 4.
  EXPECT_EQ(sheet.kxTextFormats.GetItem(4)->StyleName, Utf8ToAnsi("正文"));
  EXPECT_TRUE(sheet.kxTextFormats.GetItem(4)->StyleNameW.empty()) << "GBK holds it: no whole form";
  EXPECT_EQ(sheet.kxTextFormats.GetItem(3)->StyleName, Utf8ToAnsi("🔹列表")) << "the GBK form beside";
  // Text and paragraph styles go through the same checks by way of their common base, since the
  // style name is handled alike in both.
  for (TCusDatas* styles : std::initializer_list<TCusDatas*>{&sheet.kxTextFormats, &sheet.kxSegFormats}) {
    const std::string bytes = Write(*styles);
    for (const char* name : {"Článek", "제목 1", "🔹列表"}) {
      const std::string value = utf8(name);
      EXPECT_NE(bytes.find(P("StyleName", value)), std::string::npos) << name;
      TMemoryStream old(value);
      EXPECT_EQ(TReader(old).ReadString(), Utf8ToAnsi(name)) << "what a reader of GBK names reads";
    }
    EXPECT_NE(bytes.find(P("StyleName", Str(Utf8ToAnsi("正文")))), std::string::npos) << "byte for byte as before";
    TFormat back;
    // Picks the collection of the fresh sheet that matches the one written, as the bytes of text
    // styles belong in text styles and those of paragraph styles in paragraph styles.
    TCusDatas& backStyles = styles == &sheet.kxTextFormats ? static_cast<TCusDatas&>(back.kxTextFormats)
                                                           : static_cast<TCusDatas&>(back.kxSegFormats);
    Read(bytes, backStyles);
    ASSERT_EQ(backStyles.GetCount(), styles->GetCount());
    // Counts from the end because the sheets start with different numbers of styles: the names
    // begin at 5 - 4 = 1 among the text styles and at 6 - 4 = 2 among the paragraph styles.
    for (Integer i = 0; i < 4; ++i) EXPECT_EQ(backStyles.Data(styles->GetCount() - 4 + i)->StyleNameUtf8(), names[i]);
    EXPECT_EQ(Write(backStyles), bytes);
  }
  // A copy keeps the whole name; setting the GBK form alone leaves no stale whole form.
  TFontEx copy(nullptr);
  copy.Assign(sheet.kxTextFormats.GetItem(1));
  EXPECT_EQ(copy.StyleNameUtf8(), "Článek");
  // StyleNameUtf8 must follow this assignment. A whole form left over from the copied style would
  // still give "Článek" here.
  copy.StyleName = "Heading";
  EXPECT_EQ(copy.StyleNameUtf8(), "Heading");
}

TEST(StyleStream, ParagraphStylesMatchHandBuiltBytes) {
  TFormat sheet;  // two paragraph styles, the second centred
  // Holds what both paragraph styles share. The line spacing of 120 and the border flags are
  // written although the test sets none of them, and an empty tab collection still appears as its
  // opening 0x0E and closing kEnd.
  std::string item = P("LineSpacing", Int8(120)) + Diagonals() + P("Tabs", "\x0e" + kEnd) + kEnd;
  std::string expected = "\x0e";
  expected += "\x01" + item;
  // Alignment goes before the shared part because the writer puts it ahead of the line spacing.
  // The first style has no Alignment entry, so its value counts as the default.
  expected += "\x01" + P("Alignment", Ident("phaCenter")) + item;
  expected += kEnd;
  EXPECT_EQ(Write(sheet.kxSegFormats), expected);
}

TEST(StyleStream, ListStylesMatchHandBuiltBytes) {
  TFormat sheet;
  TCusDataList* list = sheet.kxListFormats.Add();
  // Fixes the identifier, which is part of the stream, so that the expected bytes can be written
  // down in advance.
  list->SetListId(0x12345678);
  list->Levels()->Add();  // a new level: every property at its default, the marker 183
  TNodeLevel* second = list->Levels()->Add();
  second->ListType = rtOne;
  second->FormatString = "%d.";
  second->FormatStringW = WideString(1, u'\u2022');
  second->StartFrom = 3;

  std::string levels = "\x0e";
  levels += "\x01" + kEnd;
  // Marker texts are stored as hexadecimal digits. "%d." has the bytes 25, 64 and 2E and becomes
  // "25642E", two digits a byte; the bullet U+2022 becomes "2022", four digits a unit. The wide
  // text comes before the narrow one.
  levels += "\x01" + P("ListType", Ident("rtOne")) + P("StartFrom", Int8(3)) +
            P("FormatStringWCode", Str("2022")) + P("FormatStringCode", Str("25642E")) + kEnd;
  levels += kEnd;
  // The identifier follows the tag 0x04 as four bytes with the lowest first, so 0x12345678 appears
  // as 78 56 34 12. The last two kEnd marks close the list style and the collection.
  std::string expected = "\x0e\x01" + P("Levels", levels) + P("LstID", std::string("\x04\x78\x56\x34\x12", 5)) +
                         kEnd + kEnd;
  EXPECT_EQ(Write(sheet.kxListFormats), expected);
}

// Fills a sheet with styles that use most properties.
void FillSheetWithMostProperties(TFormat& sheet) {
  // The tests that use this sheet address the new styles by index: this text style is 1, the
  // paragraph style below is 2 because a sheet starts with two, and the list style is 0 because a
  // sheet starts with none.
  TFontEx* t = sheet.kxTextFormats.Add();
  t->StyleName = "Link";
  t->Jump = true;
  t->HoverColor = clBlue;
  t->HoverBackColor = 0x123456;
  t->JumpCursor = -21;
  t->Unicode = false;
  t->NextStyleNo = 0;
  t->BaseStyleNo = 0;
  t->Standard = false;
  t->Protection = doForm | doInsTail;
  t->kxDocOptions = sdtRTF | sdtXML;
  t->ModifiedProperties = tiA1 | tiAC10;
  t->CharScale = 80;
  t->CharSpacing = 2;
  t->BiDiMode = kxbdRToL;
  t->FontName = "Arial";
  t->Size = 300;
  // Like the size of 300 above, -400 does not fit a signed byte, so the round trip also covers
  // integers stored in a wider form than Int8.
  t->FontHeight = -400;

  TParagra* p = sheet.kxSegFormats.Add();
  p->LineSpacing = 100;
  p->LineSpacingType = vsmDirec;
  p->FirstIndent = -20;
  p->LeftIndent = 1000;
  p->kxDocOptions = saNoE | saSegmentBreak;
  p->BiDiMode = kxbdNoEffect;
  p->NextParaNo = 1;
  // Refers to the text style added above at index 1. The merge test checks that this number is
  // carried through the text style map.
  p->DefStyleNo = 1;
  p->ModifiedProperties1 = 1u << 26;
  p->ModifiedProperties2 = TSectionCharInfosC2(1u << 10);
  TBorder& b = *p->GetBorder();
  b.DocuFormat = tbC3;
  b.Color = 0x00ABCDEF;
  b.Width = 3;
  b.VisibleBorders()->Left = false;
  b.VisibleBorders()->zhg2 = true;
  b.BorderOffsets()->Top = 4;
  p->dbBackground()->Color = clYellow;
  p->dbBackground()->BorderOffsets()->Right = 6;
  // The positions are given out of order. After the round trip the tab at 40 is expected at index
  // 0, so the order in the collection goes by position and not by the order of adding.
  for (Integer pos : {100, 40, 70}) {
    TKxCharEight* tab = p->Tabs()->Add();
    tab->SetPosition(pos);
    tab->Leader = pos == 40 ? "." : "";
    tab->Align = pos == 70 ? csaOrigin : csaL;
  }

  TCusDataList* l = sheet.kxListFormats.Add();
  l->OneLevelPreview = true;
  l->StyleName = "Numbers";
  TNodeLevel* lev = l->Levels()->Add();
  lev->ListType = rtA4;
  lev->LeftIndent = 24;
  lev->MarkerIndent = 6;
  lev->MarkerAlignment = fpsAB;
  lev->kxDocOptions = loValue;
  lev->ImageIndex = 2;
  lev->GetFont()->SetName("Symbol");
  lev->GetFont()->SetSize(12);
  lev->GetFont()->SetStyle(fsItalic);
  lev->GetFont()->SetColor(clRed);
  lev->FormatStringW = u"\u00e9x";
  // An empty marker differs from the marker 183 of a new level. It must therefore be stored, or
  // reading would bring the default marker back.
  l->Levels()->Add()->FormatString = "";
}

TEST(StyleStream, EveryCollectionReadsBackToTheSameBytes) {
  TFormat sheet;
  FillSheetWithMostProperties(sheet);
  TFormat copy;
  const TCollection* collections[3] = {&sheet.kxTextFormats, &sheet.kxSegFormats, &sheet.kxListFormats};
  // Entry i must be the same kind of collection as entry i above, since the loop writes one and
  // reads the bytes into the other.
  TCollection* targets[3] = {&copy.kxTextFormats, &copy.kxSegFormats, &copy.kxListFormats};
  for (int i = 0; i < 3; ++i) {
    std::string bytes = Write(*collections[i]);
    Read(bytes, *targets[i]);
    // The target sheet had its own starting styles before the read. Equal bytes show that reading
    // replaces them instead of adding to them.
    EXPECT_EQ(Write(*targets[i]), bytes) << "collection " << i;
  }
  // Values whose declared default differs from the value a new style has come back unchanged.
  EXPECT_FALSE(copy.kxTextFormats.GetItem(1)->Unicode);
  EXPECT_EQ(copy.kxSegFormats.GetItem(2)->LineSpacing, 100);
  // Values the stream does not name keep the constructor's.
  EXPECT_TRUE(copy.kxTextFormats.GetItem(0)->Unicode);
  EXPECT_EQ(copy.kxSegFormats.GetItem(0)->LineSpacing, 120);

  const TParagra* p = copy.kxSegFormats.GetItem(2);
  EXPECT_TRUE(p->IsEqual(sheet.kxSegFormats.GetItem(2), false, false));
  ASSERT_EQ(p->Tabs()->Count(), 3);
  EXPECT_EQ(p->Tabs()->Tab(0)->GetPosition(), 40);
  EXPECT_EQ(p->Tabs()->Tab(0)->Leader, ".");
  EXPECT_EQ(p->GetBorder()->DocuFormat, tbC3);
  EXPECT_FALSE(p->GetBorder()->VisibleBorders()->Left);
  EXPECT_TRUE(p->GetBorder()->VisibleBorders()->zhg2);

  TCusDataList* l = copy.kxListFormats.GetItem(0);
  // The identifier is compared as well as the bytes: it must be the stored one, not a new one
  // given to the list style on reading.
  EXPECT_EQ(l->ListIdIfAny(), sheet.kxListFormats.GetItem(0)->ListIdIfAny());
  EXPECT_TRUE(l->IsEqual(sheet.kxListFormats.GetItem(0), false, false));
  EXPECT_EQ(l->Levels()->Level(0)->FormatStringW, u"\u00e9x");
  EXPECT_EQ(l->Levels()->Level(1)->FormatString, "");
  // Stops the test here if the font is missing, because the lines below use the pointer.
  ASSERT_NE(l->Levels()->Level(0)->FontIfAny(), nullptr);
  EXPECT_EQ(l->Levels()->Level(0)->FontIfAny()->GetName(), "Symbol");
  EXPECT_EQ(l->Levels()->Level(0)->FontIfAny()->GetSize(), 12);
}

// A face name longer than a font takes is cut to 31 characters when a stream is read: no longer
// name reaches the fonts, whatever the stream holds.
TEST(StyleStream, LongFaceNamesAreCutWhenRead) {
  TFormat sheet;
  FillSheetWithMostProperties(sheet);
  // Far longer than a face name may be, and set on the source sheet. What counts is the name the
  // reader puts into the copy.
  sheet.kxTextFormats.GetItem(1)->FontName = std::string(500000, 'F');
  sheet.kxListFormats.GetItem(0)->Levels()->Level(0)->GetFont()->SetName(std::string(1000, 'L'));
  TFormat copy;
  Read(Write(sheet.kxTextFormats), copy.kxTextFormats);
  Read(Write(sheet.kxListFormats), copy.kxListFormats);
  // 31 is the room in a Windows face name: 32 characters including the closing zero.
  EXPECT_EQ(copy.kxTextFormats.GetItem(1)->FontName, std::string(31, 'F'));
  // A name within the limit passes through the same reading unchanged.
  EXPECT_EQ(copy.kxTextFormats.GetItem(0)->FontName, sheet.kxTextFormats.GetItem(0)->FontName);
  EXPECT_EQ(copy.kxListFormats.GetItem(0)->Levels()->Level(0)->FontIfAny()->GetName(), std::string(31, 'L'));
}

TEST(StyleStream, NewListLevelWritesNoMarkerCodes) {
  TCusDataLists lists(nullptr, TCusDataList::StaticClass());
  TNodeLevel* level = lists.Add()->Levels()->Add();
  EXPECT_EQ(level->FirstIndent, 10);
  EXPECT_EQ(level->StartFrom, 1);
  // This is the byte 183. The marker equals its default, which is why neither code property may
  // appear in the bytes below.
  EXPECT_EQ(level->FormatString, "\xb7");
  std::string bytes = Write(lists);
  EXPECT_EQ(bytes.find("FormatStringCode"), std::string::npos);
  EXPECT_EQ(bytes.find("FormatStringWCode"), std::string::npos);
  // No identifier was set in this test, yet one must be in the stream, so the list style gets one
  // without the caller's help.
  EXPECT_NE(bytes.find("LstID"), std::string::npos);
}

TEST(StyleStream, DefaultLevelFontIsWrittenWithoutNameAndHeight) {
  TCusDataLists lists(nullptr, TCusDataList::StaticClass());
  TNodeLevel* level = lists.Add()->Levels()->Add();
  // Asking for the font is enough to give the level one. Its name and height are still at their
  // defaults, so both stay out of the stream.
  level->GetFont();  // Arial 8
  std::string bytes = Write(lists);
  EXPECT_EQ(bytes.find("Font.Name"), std::string::npos);
  EXPECT_EQ(bytes.find("Font.Height"), std::string::npos);
  level->GetFont()->SetSize(10);
  level->GetFont()->SetName("Tahoma");
  bytes = Write(lists);
  // The height is the size in pixels at 96 per inch with a minus sign: 10 * 96 / 72 = 13.3, which
  // gives -13.
  EXPECT_NE(bytes.find(P("Font.Height", Int8(-13))), std::string::npos);
  EXPECT_NE(bytes.find(P("Font.Name", Str("Tahoma"))), std::string::npos);
}

TEST(StyleStream, ImageListIsWrittenAsTagWhileADocumentIsAttached) {
  TCusDataLists lists(nullptr, TCusDataList::StaticClass());
  TComponent images(nullptr);
  images.SetName("Images");
  images.SetTag(7);
  TNodeLevel* level = lists.Add()->Levels()->Add();
  level->kxImages = &images;
  lists.Document = reinterpret_cast<TkxCusRichValue*>(&lists);  // any document: only its presence counts
  // Turns a stored tag back into a component. A tag other than 7 gives null.
  lists.ImageListOfTag = [&images](Integer tag) { return tag == 7 ? &images : nullptr; };
  std::string bytes = Write(lists);
  EXPECT_NE(bytes.find(P("ILTag", Int8(7))), std::string::npos);
  EXPECT_EQ(bytes.find("kxImages"), std::string::npos);

  TCusDataLists copy(nullptr, TCusDataList::StaticClass());
  // The stream holds just the number 7, so the copy gets its document and its lookup function
  // before the read, which needs them to find the image list again.
  copy.Document = lists.Document;
  copy.ImageListOfTag = lists.ImageListOfTag;
  Read(bytes, copy);
  EXPECT_EQ(copy.GetItem(0)->Levels()->Level(0)->kxImages, &images);
}

TEST(StyleStream, DamagedStreamsFailCleanly) {
  TFormat sheet;
  FillSheetWithMostProperties(sheet);
  const TCollection* collections[3] = {&sheet.kxTextFormats, &sheet.kxSegFormats, &sheet.kxListFormats};
  for (const TCollection* c : collections) {
    const std::string bytes = Write(*c);
    // Every truncation is refused with an error.
    for (size_t n = 1; n < bytes.size(); ++n) {
      // A fresh sheet for each length, so that whatever a failed read leaves behind cannot
      // influence the next attempt.
      TFormat target;
      // Chooses the collection of the new sheet that has the same kind as the one written; the
      // comparison is by address within the array above.
      TCollection* same = c == collections[0]   ? static_cast<TCollection*>(&target.kxTextFormats)
                          : c == collections[1] ? static_cast<TCollection*>(&target.kxSegFormats)
                                                : static_cast<TCollection*>(&target.kxListFormats);
      EXPECT_THROW(Read(bytes.substr(0, n), *same), Exception) << n;
    }
  }
  // Marker codes that are not hexadecimal keep what was decoded before the bad digit.
  TCusDataLists lists(nullptr, TCusDataList::StaticClass());
  // "41zz42" gives the byte 41, "A", and stops at the first z, so the valid 42 after it is
  // dropped. "00e9004" gives one unit of four digits, U+00E9, and the three digits left over do
  // not make another.
  std::string bad = "\x0e\x01" + P("Levels", "\x0e\x01" + P("FormatStringCode", Str("41zz42")) +
                                                 P("FormatStringWCode", Str("00e9004")) + kEnd + kEnd) +
                    kEnd + kEnd;
  Read(bad, lists);
  EXPECT_EQ(lists.GetItem(0)->Levels()->Level(0)->FormatString, "A");
  EXPECT_EQ(lists.GetItem(0)->Levels()->Level(0)->FormatStringW, u"\u00e9");
}

TEST(StyleStream, StyleNamesGoToStrings) {
  TFormat sheet;
  sheet.kxSegFormats.GetItem(0)->StyleName = "Normal";
  sheet.kxSegFormats.GetItem(1)->StyleName = "Centre";
  TStringList names;
  names.Add("old");
  // The list is replaced, not extended: the entry "old" must be gone and only the names of the two
  // paragraph styles a new sheet holds remain.
  sheet.kxSegFormats.AssignTo(names);
  ASSERT_EQ(names.Count(), 2);
  EXPECT_EQ(names[0], "Normal");
  EXPECT_EQ(names[1], "Centre");
}

TEST(StyleStream, LevelPictureIsWrittenAsData) {
  TCusDataLists lists(nullptr, TCusDataList::StaticClass());
  TNodeLevel* level = lists.Add()->Levels()->Add();
  level->ListType = rtA0;
  TBitmap bmp(2, 2);
  TPicture picture;
  picture.SetGraphic(&bmp);
  level->SetPicture(&picture);
  ASSERT_NE(level->PictureIfAny(), nullptr);
  // The bitmap was not marked transparent here, so it is SetPicture that turns this on for the
  // level's graphic.
  EXPECT_TRUE(level->PictureIfAny()->GetGraphic()->GetTransparent());

  TMemoryStream data;
  level->PictureIfAny()->WriteData(data);
  const Cardinal size = Cardinal(data.Bytes().size());
  // Binary data starts with 0x0A and a four-byte length. The length is copied from memory, so the
  // expected bytes hold on a machine that stores the lowest byte first.
  std::string binary = "\x0a" + std::string(reinterpret_cast<const char*>(&size), 4) + data.Bytes();
  const std::string bytes = Write(lists);
  EXPECT_NE(bytes.find(P("ListType", Ident("rtA0")) + P("Picture.Data", binary)), std::string::npos);

  TCusDataLists copy(nullptr, TCusDataList::StaticClass());
  Read(bytes, copy);
  EXPECT_EQ(Write(copy), bytes);
  TNodeLevel* read = copy.GetItem(0)->Levels()->Level(0);
  // The two levels have pictures in separate objects, so equality has to come from the contents
  // and not from the pointers.
  EXPECT_TRUE(read->IsEqual(*level));

  // One pixel wider than the first bitmap, which is enough to make the levels differ.
  TBitmap wider(3, 2);
  picture.SetGraphic(&wider);
  read->SetPicture(&picture);
  EXPECT_FALSE(read->IsEqual(*level));
  TPicture empty;
  read->SetPicture(&empty);  // no graphic: the level's picture goes
  EXPECT_EQ(read->PictureIfAny(), nullptr);
  // Given the same list type as the level whose picture was removed, so that a leftover of the
  // picture would be the difference IsEqual reports.
  TNodeLevel* plain = copy.GetItem(0)->Levels()->Add();
  plain->ListType = rtA0;
  EXPECT_TRUE(read->IsEqual(*plain));
  EXPECT_EQ(Write(copy).find("Picture.Data"), std::string::npos);
}

// Installs the style-section hooks for one test and restores the previous ones.
class SectionHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hooks are shared by the whole program, so the current ones are copied before the install
    // call overwrites them. In the other order TearDown would restore the wrong set.
    saved_ = StyleSectionHooks();
    InstallStyleSectionHooks();
  }
  void TearDown() override { StyleSectionHooks() = saved_; }
  TStyleSectionHooks saved_;
};

// Runs the hooks in the order a document load uses them: text styles first, then paragraph styles,
// whose default style numbers are translated with the map the text styles produced.
TEST_F(SectionHooks, WriteReplaceAndMerge) {
  TFormat source;
  FillSheetWithMostProperties(source);
  TStyleSectionHooks& h = StyleSectionHooks();
  TMemoryStream text, paras;
  h.WriteCollection(&source, kxscTextStyles, text);
  h.WriteCollection(&source, kxscParaStyles, paras);
  EXPECT_EQ(text.Bytes(), Write(source.kxTextFormats));

  TFormat sheet;
  TkxIntList map;
  Word warnings = 0;
  // With true the stored collection replaces the one in the sheet. The style numbers stay as they
  // were, so no map is needed and it comes back empty.
  ASSERT_TRUE(h.ReadCollection(&sheet, kxscTextStyles, text.Bytes(), true, 2, map, nullptr, warnings, nullptr));
  EXPECT_EQ(Write(sheet.kxTextFormats), text.Bytes());
  EXPECT_EQ(map.GetCount(), 0);

  // Style mode 2: equal styles reused, the others appended, DefStyleNo through the text map.
  TFormat other;
  TkxIntList textMap;
  ASSERT_TRUE(h.ReadCollection(&other, kxscTextStyles, text.Bytes(), false, 2, textMap, nullptr, warnings, nullptr));
  // Entry i is the number stored style i has in the target sheet. Style 0 equals the style already
  // there and is reused; style 1 is new and is appended as 1.
  EXPECT_EQ(textMap.Values(), (std::vector<Integer>{0, 1}));
  TkxIntList paraMap;
  ASSERT_TRUE(h.ReadCollection(&other, kxscParaStyles, paras.Bytes(), false, 2, paraMap, &textMap, warnings, nullptr));
  // The two starting styles match those of the target and keep 0 and 1; the third is appended as
  // 2.
  EXPECT_EQ(paraMap.Values(), (std::vector<Integer>{0, 1, 2}));
  EXPECT_EQ(other.kxSegFormats.GetItem(2)->DefStyleNo, 1);
  // Style mode 1: nothing appended.
  TFormat similar;
  ASSERT_TRUE(h.ReadCollection(&similar, kxscParaStyles, paras.Bytes(), false, 1, paraMap, nullptr, warnings, nullptr));
  EXPECT_EQ(similar.kxSegFormats.Count(), 2);
  // Three stored styles still get three entries although the sheet keeps two styles, so the third
  // maps to an existing one. The map held three entries from the call before, so a call starts it
  // afresh.
  EXPECT_EQ(paraMap.GetCount(), 3);
  EXPECT_EQ(warnings, 0);

  // The first byte must open a collection. Bad data is reported by a false result here, whereas
  // the plain reading in the other tests throws.
  EXPECT_FALSE(h.ReadCollection(&sheet, kxscTextStyles, "\x01", true, 2, map, nullptr, warnings, nullptr));
  EXPECT_FALSE(h.ReadCollection(&sheet, kxscTextStyles, text.Bytes().substr(0, 20), true, 2, map, nullptr, warnings, nullptr));
  // An unknown property is skipped with its value and recorded as 0x80 in the warnings, and
  // reading goes on: the Size after it must still arrive.
  std::string unknown = "\x0e\x01" + P("Nonsense", Int8(1)) + P("Size", Int8(30)) + kEnd + kEnd;
  ASSERT_TRUE(h.ReadCollection(&sheet, kxscTextStyles, unknown, true, 2, map, nullptr, warnings, nullptr));
  EXPECT_EQ(warnings, 0x80);
  EXPECT_EQ(sheet.kxTextFormats.GetItem(0)->Size, 30);

  // A whole document's list styles keep the identifiers they were stored with.
  TFormat listSource;
  listSource.kxListFormats.Add()->SetListId(0x2468);
  TMemoryStream lists;
  h.WriteCollection(&listSource, kxscListStyles, lists);
  ASSERT_TRUE(h.ReadCollection(&sheet, kxscListStyles, lists.Bytes(), true, 2, map, nullptr, warnings, nullptr));
  ASSERT_EQ(sheet.kxListFormats.Count(), 1);
  EXPECT_EQ(sheet.kxListFormats.GetItem(0)->ListIdIfAny(), 0x2468);

  sheet.SetName("Sheet1");
  EXPECT_EQ(h.SheetName(&sheet), "Sheet1");
  // Set on style 0 of this sheet alone, so the same question about the other sheet must get the
  // opposite answer.
  sheet.kxTextFormats.GetItem(0)->Protection = doInsText;
  EXPECT_TRUE(h.RefusesInsert(&sheet, 0));
  EXPECT_FALSE(h.RefusesInsert(&other, 0));
}

}  // namespace
}  // namespace kx
