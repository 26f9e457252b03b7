// The style sheet: new sheets and styles, equality, similarity, fallback styles, find-or-add,
// merging with index maps, the next tab stop, and style names beyond GBK.
#include <gtest/gtest.h>

#include "document/styles/StyleSheet.h"
#include "platform/classes/WholeText.h"
#include "platform/controls/Forms.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/StringList.h"

namespace kx {
namespace {

TEST(StyleSheet, NewSheetAndStylesHaveTheirConstructorValues) {
  TFormat sheet;
  ASSERT_EQ(sheet.kxTextFormats.Count(), 1);
  ASSERT_EQ(sheet.kxSegFormats.Count(), 2);
  EXPECT_EQ(sheet.kxListFormats.Count(), 0);
  EXPECT_EQ(sheet.kxSegFormats.GetItem(0)->Alignment, phaLeft);
  EXPECT_EQ(sheet.kxSegFormats.GetItem(1)->Alignment, phaCenter);
  EXPECT_EQ(sheet.SelColor, clBlack);
  EXPECT_EQ(sheet.InactiveSelColor, clBlack);

  const TFontEx* t = sheet.kxTextFormats.GetItem(0);
  EXPECT_EQ(t->FontName, "\xcb\xce\xcc\xe5");
  EXPECT_EQ(t->Size, 10);
  EXPECT_EQ(t->FontHeight, -13);
  EXPECT_TRUE(t->Unicode);
  EXPECT_EQ(t->BiDiMode, kxbdLToR);

  const TParagra* p = sheet.kxSegFormats.GetItem(0);
  EXPECT_EQ(p->LineSpacing, 120);
  EXPECT_EQ(p->LineSpacingType, vsmIndirec);
  EXPECT_TRUE(p->IsLineSpacingSet());

  // The sheet's cursors are registered with the screen: 101 the system's hand, 106 the arrow
  // that points right, its hot spot at the tip.
  EXPECT_EQ(sheet.JumpCursor, 101);
  EXPECT_EQ(sheet.LineSelectCursor, 106);
  const TCursorImage* hand = Screen().CursorImage(101);
  ASSERT_NE(hand, nullptr);
  EXPECT_EQ(hand->System, crHandPoint);
  const TCursorImage* arrow = Screen().CursorImage(106);
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(arrow->System, crDefault);
  ASSERT_EQ(arrow->Pixels.size(), size_t(32 * 32));
  EXPECT_EQ(arrow->HotSpot.X, 15);
  EXPECT_EQ(arrow->HotSpot.Y, 1);
  EXPECT_EQ(arrow->Pixels[1 * 32 + 15] >> 24, 0xFFu);  // the tip is drawn
  EXPECT_EQ(arrow->Pixels[1 * 32 + 5] >> 24, 0u);      // left of it is clear
}

TEST(TextStyle, Equality) {
  TFontEx a(nullptr), b(nullptr);
  b.HoverColor = clRed;
  b.FontHeight = -40;  // never compared
  b.StyleName = "x";
  EXPECT_TRUE(a.IsEqual(&b, false, false));
  a.Jump = b.Jump = true;
  EXPECT_FALSE(a.IsEqual(&b, false, false));  // hover colours count for links
  b.HoverColor = clNone;
  b.NextStyleNo = 3;
  EXPECT_FALSE(a.IsEqual(&b, false, false));
  EXPECT_TRUE(a.IsEqual(&b, true, false));
  b.Unicode = false;
  EXPECT_FALSE(a.IsEqual(&b, true, false));
}

TEST(TextStyle, MaskedCopyAndComparison) {
  TFontEx a(nullptr), b(nullptr);
  b.Size = 20;
  b.FontHeight = -99;
  b.DocuFormat = fsBold | fsItalic;
  a.AssignMasked(&b, tiA1 | tiA4);
  EXPECT_EQ(a.Size, 20);
  EXPECT_EQ(a.FontHeight, -13);  // never copied by a mask
  EXPECT_EQ(a.DocuFormat, fsBold);
  EXPECT_FALSE(a.IsEqualIgnoring(&b, tiA5));
  EXPECT_TRUE(a.IsEqualIgnoring(&b, tiA5 | tiAC10));
}

TEST(TextStyle, Similarity) {
  TFontEx a(nullptr), b(nullptr);
  a.Unicode = b.Unicode = false;
  a.Charset = b.Charset = GB2312_CHARSET;
  Integer same = a.Similarity(&b);
  b.Charset = DEFAULT_CHARSET;
  EXPECT_EQ(a.Similarity(&b), same - 50000 + 12500);
  b.Charset = ANSI_CHARSET;
  EXPECT_EQ(a.Similarity(&b), same - 50000);
  b.Charset = GB2312_CHARSET;
  b.Protection = doForm;
  EXPECT_EQ(a.Similarity(&b), same - 100000);
  // Identical styles: each weighted value is met in full.
  EXPECT_EQ(same, 10000 + 1000 + 300 + 1000 + 3000 + (50000 + 3 * 10000) + 10000 + 10000 + 4 * 50000 +
                      6 * 50000 + 50000 + 2 * 50000 + 50000);
}

TEST(ParaStyle, EqualityIgnoresDiagonalsButNotSides) {
  TParagra a(nullptr), b(nullptr);
  b.GetBorder()->VisibleBorders()->TopToBottomBias = true;
  b.GetBorder()->VisibleBorders()->zhg1 = true;
  EXPECT_TRUE(a.IsEqual(&b, false, false));
  b.GetBorder()->VisibleBorders()->Left = false;
  EXPECT_FALSE(a.IsEqual(&b, false, false));
}

// A copy of a paragraph style keeps its border, sides included: a document read from its stream,
// styles merged from a pasted document and every paragraph command work on copies, and a copy
// without the border's sides would drop the frames of the paragraphs (NativeStream.
// AFramedParagraphReadsBackFramed, Merge.ParagraphBordersSurviveTheMerge).
TEST(ParaStyle, AssignCopiesTheWholeBorder) {
  TParagra src(nullptr), dst(nullptr);
  TBorder& b = *src.GetBorder();
  b.DocuFormat = tbC3;
  b.Color = clRed;
  b.Width = 2;
  b.InternalWidth = 3;
  b.BorderOffsets()->SetAll(5);
  b.VisibleBorders()->Bottom = false;
  b.VisibleBorders()->zhg1 = true;
  dst.Assign(&src);
  EXPECT_TRUE(dst.IsEqual(&src, false, false));
  EXPECT_EQ(dst.GetBorder()->DocuFormat, tbC3);
  EXPECT_TRUE(dst.GetBorder()->VisibleBorders()->Top);
  EXPECT_FALSE(dst.GetBorder()->VisibleBorders()->Bottom);
  EXPECT_TRUE(dst.GetBorder()->VisibleBorders()->zhg1);
}

TEST(ParaStyle, TabsStaySortedByPosition) {
  TParagra p(nullptr);
  for (Integer pos : {100, 40, 70}) p.Tabs()->Add()->SetPosition(pos);
  ASSERT_EQ(p.Tabs()->Count(), 3);
  EXPECT_EQ(p.Tabs()->Tab(0)->GetPosition(), 40);
  EXPECT_EQ(p.Tabs()->Tab(1)->GetPosition(), 70);
  EXPECT_EQ(p.Tabs()->Tab(2)->GetPosition(), 100);
  p.Tabs()->Tab(0)->SetPosition(200);
  EXPECT_EQ(p.Tabs()->Tab(2)->GetPosition(), 200);
}

TEST(ParaStyle, BorderTotalWidth) {
  TBorder b;
  b.Width = 2;
  b.InternalWidth = 3;
  const std::pair<TTextBorder, Integer> cases[] = {{tbZero, 0}, {tbA1, 2}, {tbB2, 7}, {tbC3, 12},
                                                   {tbD4, 0},   {tbIA0, 9}, {tbOA0, 9}};
  for (auto [style, width] : cases) {
    b.DocuFormat = style;
    EXPECT_EQ(b.GetTotalWidth(), width) << int(style);
  }
}

TEST(ParaStyle, Similarity) {
  TParagra a(nullptr), b(nullptr);
  Integer same = a.Similarity(&b);
  b.kxDocOptions = saNoE;
  EXPECT_EQ(a.Similarity(&b), same - 100000);
  b.kxDocOptions = 0;
  b.LineSpacingType = vsmBiggest;  // a set spacing against none
  EXPECT_EQ(a.Similarity(&b), same - 5000 - 20000);
  b.LineSpacingType = vsmIndirec;
  b.Tabs()->Add()->SetPosition(10);
  EXPECT_EQ(a.Similarity(&b), same - 400);
  a.Tabs()->Add()->SetPosition(10);
  EXPECT_EQ(a.Similarity(&b), same + 200 + 100 + 50);
}

TEST(Fallback, TextStyleIsOneWhiteOnRedObject) {
  TFormat sheet;
  TFontEx* zero = sheet.kxTextFormats.GetItem(0);
  zero->Size = 22;
  TFontEx* f = sheet.kxTextFormats.GetItem(-1);
  EXPECT_EQ(f, sheet.kxTextFormats.GetItem(sheet.kxTextFormats.Count()));
  EXPECT_EQ(f->Color, clWhite);
  EXPECT_EQ(f->BackColor, clRed);
  EXPECT_EQ(f->Size, 22);
  EXPECT_EQ(sheet.kxTextFormats.Count(), 1);
}

// The paragraph fallback is a copy of style 0 with indents and spaces of 1 and a red frame,
// whose four sides are off: the frame shows only on a sheet without paragraph styles.
TEST(Fallback, ParagraphStyleShowsItsRedFrameOnlyOnAnEmptySheet) {
  for (bool empty : {false, true}) {
    SCOPED_TRACE(empty);
    TFormat sheet;
    if (empty)
      sheet.kxSegFormats.Clear();
    else
      sheet.kxSegFormats.GetItem(0)->Alignment = phaRight;
    TParagra* f = sheet.kxSegFormats.GetItem(99);
    EXPECT_EQ(f, sheet.kxSegFormats.GetItem(-1));
    EXPECT_EQ(f->Alignment, empty ? phaLeft : phaRight);
    EXPECT_EQ(f->LeftIndent, 1);
    EXPECT_EQ(f->RightIndent, 1);
    EXPECT_EQ(f->kxGapBefore, 1);
    EXPECT_EQ(f->SpaceAfter, 1);
    EXPECT_EQ(f->GetBorder()->DocuFormat, tbA1);
    EXPECT_EQ(f->GetBorder()->Color, clRed);
    EXPECT_EQ(f->GetBorder()->Width, 2);
    EXPECT_TRUE(f->GetBorder()->VisibleBorders()->AllSidesEqual(empty));
  }
}

TEST(Fallback, ListStylesHaveNone) {
  TFormat sheet;
  EXPECT_THROW(sheet.kxListFormats.GetItem(0), EListError);
}

TEST(FindStyle, EqualStyleAndPreferredIndex) {
  TFormat sheet;
  TFontEx* bold = sheet.kxTextFormats.Add();
  bold->DocuFormat = fsBold;
  TFontEx probe(nullptr);
  probe.Assign(bold);
  probe.Size = 30;
  EXPECT_EQ(sheet.kxTextFormats.FindEqualStyle(0, &probe, kAllTextInfos), -1);
  EXPECT_EQ(sheet.kxTextFormats.FindEqualStyle(0, &probe, kAllTextInfos & ~tiA1), 1);
  // A preferred index out of range compares against the fallback style.
  TFontEx fallbackLike(nullptr);
  fallbackLike.Assign(sheet.kxTextFormats.GetItem(-1));
  Integer count = sheet.kxTextFormats.Count();
  EXPECT_EQ(sheet.kxTextFormats.FindEqualStyle(count, &fallbackLike, kAllTextInfos), count);

  TParagra para(nullptr);
  para.Alignment = phaCenter;
  EXPECT_EQ(sheet.kxSegFormats.FindEqualStyle(0, &para, kAllSectionInfos), 1);
}

TEST(FindStyle, WithCharset) {
  TFormat sheet;
  TFontExs& t = sheet.kxTextFormats;
  t.GetItem(0)->Unicode = false;
  TFontEx* gb = t.Add();
  gb->Unicode = false;
  gb->Charset = GB2312_CHARSET;
  TFontEx* gbBold = t.Add();
  gbBold->Unicode = false;
  gbBold->Charset = GB2312_CHARSET;
  gbBold->DocuFormat = fsBold;
  EXPECT_EQ(t.FindStyleWithCharset(0, GB2312_CHARSET), 1);
  EXPECT_EQ(t.FindStyleWithCharset(2, GB2312_CHARSET), 2);
  EXPECT_EQ(t.FindStyleWithCharset(0, SHIFTJIS_CHARSET), -1);
}

// A list style with one level of the given kind.
TCusDataList* AddList(TCusDataLists& lists, TRowType kind, Integer id) {
  TCusDataList* l = lists.Add();
  l->Levels()->Add()->ListType = kind;
  l->SetListId(id);
  return l;
}

TEST(Merge, NumberedListsNeverShareATarget) {
  const std::pair<TRowType, Integer> cases[] = {{rtOne, 2}, {rtTwo, 1}};
  for (auto [kind, appended] : cases) {
    TCusDataLists source(nullptr, TCusDataList::StaticClass());
    AddList(source, kind, 7);
    AddList(source, kind, 7);
    TFormat sheet;
    TkxIntList map;
    MergeStyles(&sheet.kxListFormats, &source, 0, nullptr, map);
    EXPECT_EQ(sheet.kxListFormats.Count(), appended) << int(kind);
    ASSERT_EQ(map.GetCount(), 2);
    EXPECT_EQ(map[0], 0);
    EXPECT_EQ(map[1], appended - 1);
    EXPECT_EQ(sheet.kxListFormats.GetItem(0)->GetListId(), 7);  // the copy keeps the list ID
    EXPECT_FALSE(sheet.kxListFormats.GetItem(0)->Standard);
  }
}

TEST(Merge, ListIdentifiersCountForMergeButNotForFindOrAdd) {
  TFormat sheet;
  AddList(sheet.kxListFormats, rtOne, 1);
  TCusDataLists source(nullptr, TCusDataList::StaticClass());
  TCusDataList* other = AddList(source, rtOne, 2);
  EXPECT_EQ(sheet.kxListFormats.FindOrAddList(other, false), 0);
  TkxIntList map;
  MergeStyles(&sheet.kxListFormats, &source, 0, nullptr, map);
  EXPECT_EQ(map[0], 1);

  // Added by find-or-add: a copy without the list ID, not standard.
  other->Levels()->Level(0)->StartFrom = 5;
  Integer added = sheet.kxListFormats.FindOrAddList(other, true);
  EXPECT_EQ(added, 2);
  EXPECT_FALSE(sheet.kxListFormats.GetItem(added)->Standard);
  EXPECT_EQ(sheet.kxListFormats.GetItem(added)->ListIdIfAny(), 0);
  EXPECT_NE(sheet.kxListFormats.GetItem(added)->GetListId(), 0);
  EXPECT_EQ(sheet.kxListFormats.FindOrAddList(AddList(source, rtA7, 3), false), -1);
  TCusDataList empty(nullptr);
  EXPECT_FALSE(empty.HasCounters());
}

TEST(Merge, TextStylesThroughTheGrowingMap) {
  // Target: 0 plain, 1 bold followed by 0.
  TFormat sheet;
  TFontExs& target = sheet.kxTextFormats;
  TFontEx* bold = target.Add();
  bold->DocuFormat = fsBold;
  bold->NextStyleNo = 0;

  {  // Incoming 0 plain and 1 bold followed by 0: both match.
    TFontExs source(nullptr, TFontEx::StaticClass());
    source.Add();
    TFontEx* s1 = source.Add();
    s1->DocuFormat = fsBold;
    s1->NextStyleNo = 0;
    TkxIntList map;
    MergeStyles(&target, &source, 0, nullptr, map);
    EXPECT_EQ(target.Count(), 2);
    EXPECT_EQ(map.Values(), (std::vector<Integer>{0, 1}));
  }
  {  // Incoming 0 italic (new) and 1 bold followed by 0: the map sends 0 elsewhere, so 1 is new too.
    TFontExs source(nullptr, TFontEx::StaticClass());
    source.Add()->DocuFormat = fsItalic;
    TFontEx* s1 = source.Add();
    s1->DocuFormat = fsBold;
    s1->NextStyleNo = 0;
    s1->BaseStyleNo = 0;
    TkxIntList map;
    MergeStyles(&target, &source, 0, nullptr, map);
    EXPECT_EQ(map.Values(), (std::vector<Integer>{2, 3}));
    ASSERT_EQ(target.Count(), 4);
    EXPECT_FALSE(target.GetItem(2)->Standard);
    EXPECT_FALSE(target.GetItem(3)->Standard);
    EXPECT_EQ(target.GetItem(3)->NextStyleNo, 2);
    EXPECT_EQ(target.GetItem(3)->BaseStyleNo, 2);
    EXPECT_TRUE(target.GetItem(1)->Standard);
  }
}

TEST(Merge, MostSimilarAndAppendAll) {
  TFormat sheet;
  TFontExs& target = sheet.kxTextFormats;
  target.GetItem(0)->Unicode = false;
  TFontEx* big = target.Add();
  big->Size = 20;  // Unicode
  TFontExs source(nullptr, TFontEx::StaticClass());
  source.Add();  // Unicode, 10 points: only style 1 is Unicode and not a link
  TFontEx* link = source.Add();
  link->Jump = true;  // no link in the target: the Unicode styles compete, and only style 1 is one
  TkxIntList map;
  MergeStyles(&target, &source, 1, nullptr, map);
  EXPECT_EQ(map.Values(), (std::vector<Integer>{1, 1}));
  EXPECT_EQ(target.Count(), 2);

  TFontExs empty(nullptr, TFontEx::StaticClass());
  MergeStyles(&empty, &source, 1, nullptr, map);
  EXPECT_EQ(map.Values(), (std::vector<Integer>{-1, -1}));

  TParagras paras(nullptr, TParagra::StaticClass());
  paras.Add();
  TParagras incoming(nullptr, TParagra::StaticClass());
  incoming.Add()->DefStyleNo = 1;
  incoming.Add()->NextParaNo = 0;
  TkxIntList textMap;
  textMap.Add(5);
  textMap.Add(6);
  MergeStyles(&paras, &incoming, 2, &textMap, map);
  EXPECT_EQ(map.Values(), (std::vector<Integer>{1, 2}));
  EXPECT_EQ(paras.GetItem(1)->DefStyleNo, 6);
  EXPECT_EQ(paras.GetItem(2)->NextParaNo, 1);
}

TEST(Merge, ParagraphBordersSurviveTheMerge) {
  TFormat sheet;
  TParagras incoming(nullptr, TParagra::StaticClass());
  TParagra* framed = incoming.Add();
  framed->GetBorder()->DocuFormat = tbA1;
  TkxIntList map;
  MergeStyles(&sheet.kxSegFormats, &incoming, 0, nullptr, map);
  ASSERT_EQ(map[0], 2);
  EXPECT_TRUE(sheet.kxSegFormats.GetItem(2)->GetBorder()->IsEqual(*framed->GetBorder()));
}

TEST(TabStop, NextStop) {
  struct Case {
    Integer defTab, leftIndent, tabPos, x, margin, devicePpi;
    Integer pos;
    Byte align;
    const char* leader;
  };
  const Case cases[] = {
      {48, 0, -1, 48, 0, 96, 96, 0, ""},
      {48, 0, -1, 47, 0, 96, 48, 0, ""},
      {48, 0, -1, 0, 0, 96, 48, 0, ""},
      {0, 0, -1, 5, 0, 96, 6, 0, ""},     // a step of one pixel
      {48, 0, -1, 58, 10, 96, 106, 0, ""},  // the left margin moves every stop
      {48, 100, 150, 20, 0, 96, 100, 0, ""},  // the indent comes first
      {48, 100, 150, 120, 0, 96, 150, 1, "."},
      {48, 0, 150, 150, 0, 96, 192, 0, ""},   // past the last tab: default stops
      {48, 0, 150, 20, 0, 192, 300, 1, "."},  // device pixels
      {48, 0, -1, 100, 0, 192, 192, 0, ""},
  };
  for (const Case& c : cases) {
    TFormat sheet;
    sheet.DefTabWidth = c.defTab;
    if (c.tabPos >= 0) {
      TKxCharEight* tab = sheet.kxSegFormats.GetItem(0)->Tabs()->Add();
      tab->SetPosition(c.tabPos);
      tab->Leader = ".";
      tab->Align = csaNoneL;
    }
    TDeviceScale scale;
    scale.DevicePpiX = c.devicePpi;
    Integer pos = -1;
    AnsiString leader = "?";
    Byte align = 9;
    sheet.GetNextTabStop(0, c.x, scale, c.margin, pos, leader, align, 0, c.leftIndent, 0);
    EXPECT_EQ(pos, c.pos) << "x " << c.x;
    EXPECT_EQ(align, c.align) << "x " << c.x;
    EXPECT_EQ(leader, c.leader) << "x " << c.x;
  }
}

TEST(StyleSheet, CollectionSettersCopyAndHoverColours) {
  TFormat a, b;
  b.kxTextFormats.Add()->Jump = true;
  a.SetTextStyles(&b.kxTextFormats);
  EXPECT_EQ(a.kxTextFormats.Count(), 2);
  a.SetTextStyles(&a.kxTextFormats);
  EXPECT_EQ(a.kxTextFormats.Count(), 2);

  EXPECT_FALSE(a.IsStyleHoverSensitive(1));
  a.HoverColor = clBlue;
  EXPECT_TRUE(a.IsStyleHoverSensitive(1));
  EXPECT_EQ(a.GetHoverColor(1), clBlue);
  a.OnStyleHoverSensitive = [](TFormat*, Integer, bool& feeling) { feeling = false; };
  EXPECT_FALSE(a.IsStyleHoverSensitive(1));
}

// 레이어 and 레이저 both narrow to "###" in GBK, as a name that is "###" itself does: every way a
// style is shown, listed or found by name keeps the three apart. A name GBK holds is listed in
// its GBK bytes, as it always was.
TEST(StyleNames, NamesThatNarrowAlikeAreShownListedAndFoundApart) {
  const char* names[] = {"正文", "레이어", "레이저", "###", "😀 Článek"};
  TFormat sheet;
  sheet.kxSegFormats.Clear();
  for (const char* name : names) sheet.kxSegFormats.Add()->SetStyleName(Utf8ToWide(name));
  ASSERT_EQ(sheet.kxSegFormats.GetItem(1)->StyleName, sheet.kxSegFormats.GetItem(2)->StyleName);
  ASSERT_EQ(sheet.kxSegFormats.GetItem(1)->StyleName, "###");

  TStringList list;
  sheet.kxSegFormats.AssignTo(list);
  ASSERT_EQ(list.Count(), 5);
  EXPECT_EQ(list[0], Utf8ToAnsi("正文")) << "a name GBK holds: its GBK bytes";
  EXPECT_EQ(list[3], "###");
  TFormat copy;
  copy.kxSegFormats.Clear();
  for (Integer i = 0; i < 5; ++i) {
    EXPECT_EQ(sheet.kxSegFormats.GetItem(i)->GetDisplayName(), names[i]);
    EXPECT_EQ(WholeTextToUtf8(list[i]), names[i]) << "the listed name shown";
    TParagra* back = copy.kxSegFormats.Add();
    SetWholeTextField(back->StyleName, back->StyleNameW, list[i]);
    EXPECT_EQ(back->StyleNameUtf8(), names[i]) << "the listed name taken back";
  }
  EXPECT_EQ(copy.kxSegFormats.GetItem(2)->StyleName, "###") << "the GBK form beside the whole one";
  for (Integer i = 0; i < 5; ++i) {
    EXPECT_EQ(sheet.kxSegFormats.IndexOfStyleName(Utf8ToWide(names[i])), i) << names[i];
    EXPECT_EQ(copy.kxSegFormats.IndexOfStyleName(Utf8ToWide(names[i])), i) << names[i];
  }
  EXPECT_EQ(sheet.kxSegFormats.IndexOfStyleName(u"레이더"), -1);
  EXPECT_EQ(sheet.kxSegFormats.IndexOfStyleName(u"##"), -1);
}

}  // namespace
}  // namespace kx
