/*
 * Checks that cells with equal formatting share one cached style record whose count matches the
 * cells pointing at it. A test edits through an accessor from At, then reads the cell's record
 * back with RecOf and compares pointers, fields or counts. StyleCountsHold walks the whole book
 * after many of the edits, so a missed or doubled release shows up near the step that caused it.
 * The last test needs no book and maps colours to palette indices.
 */
#include "workbook/StyleCache.h"

#include <gtest/gtest.h>

#include "WorkbookTestSupport.h"
#include "workbook/Book.h"

namespace kx {
namespace {

using testing::StyleCountsHold;

class StyleCacheTest : public ::testing::Test {
 protected:
  // Must stay the first member: st and cache are references obtained through it, and members are
  // initialised in declaration order.
  std::unique_ptr<TBook> book = TBook::Create(TRegionalSettings::Chinese());
  TDataSave& st = book->ActivePage()->Storage();
  TMODECache& cache = book->Cache();

  std::unique_ptr<TKxCellStyle> At(Integer c, Integer r) { return st.CreateCellStyle(c, r); }
  // The pointer adds no count of its own, so it is good only while some cell still holds the
  // record or it is the default one.
  const TStyleRec* RecOf(Integer c, Integer r) {
    TCellRec rec;
    st.GetCell(c, r, rec);
    return rec.Style;
  }
};

TEST_F(StyleCacheTest, DefaultRecord) {
  const TStyleRec* d = cache.DefaultRecord();
  EXPECT_EQ(d->FormatId, 0);
  EXPECT_EQ(d->VertAlign, vaCENTER);
  EXPECT_EQ(d->FillBack, ciNone);
  EXPECT_EQ(d->FillFore, ciNone);
  for (const TKxEdge& e : d->Edges) {
    EXPECT_EQ(e.Style, yDefault);
    EXPECT_EQ(e.Color, ciAutomatic);
  }
  EXPECT_EQ(d->Font->Size, 8);
  EXPECT_EQ(d->Font->Charset, 1);
  EXPECT_GT(d->Font->TextHeight, 0);
  EXPECT_THROW(cache.GetRecord(cache.RecordCount()), EStyleError);
}

TEST_F(StyleCacheTest, FormatPropertyMapsToIds) {
  struct Case {
    Integer value;
    Word id;
    // Values 23 to 34 and 37 up are stored 15 higher (23 gives 38, 51 gives 66), while 35 and 36
    // go to 164 and 165. The out-of-range 60 and -1 fall back to 0, which is why readBack can
    // differ from value.
    Integer readBack;
  } cases[] = {{34, 49, 34}, {35, 164, 35}, {36, 165, 36}, {60, 0, 0},  {22, 22, 22},
               {23, 38, 23}, {37, 52, 37},  {51, 66, 51},  {-1, 0, 0}, {8, 8, 8}};
  for (const Case& c : cases) {
    auto s = At(0, 0);
    s->SetFormat(c.value);
    EXPECT_EQ(s->FormatId(), c.id) << c.value;
    EXPECT_EQ(s->GetFormat(), c.readBack) << c.value;
    EXPECT_TRUE(StyleCountsHold(*book));
  }
  TStyleRec r = *cache.DefaultRecord();
  // Id 37 lies just below 38, the id of value 23, and reads back as 22, so reading does not
  // exactly invert SetFormat.
  r.FormatId = 37;
  auto s = At(1, 1);
  s->ApplyRecord(r, false);
  EXPECT_EQ(s->GetFormat(), 22);
  EXPECT_TRUE(StyleCountsHold(*book));
}

TEST_F(StyleCacheTest, EqualStylesShareOneCountedRecord) {
  At(0, 0)->SetWordBreak(true);
  EXPECT_TRUE(StyleCountsHold(*book));
  At(1, 0)->SetWordBreak(true);
  EXPECT_TRUE(StyleCountsHold(*book));
  ASSERT_EQ(RecOf(0, 0), RecOf(1, 0));
  EXPECT_EQ(RecOf(0, 0)->RefCount, 2);
  const TStyleRec* shared = RecOf(0, 0);
  At(1, 0)->SetHorzTextAlign(haRIGHT);
  EXPECT_TRUE(StyleCountsHold(*book));
  EXPECT_EQ(shared->RefCount, 1);
  EXPECT_NE(RecOf(1, 0), shared);
  // Back to the plain style: the record goes and the cell points at the default record again.
  Integer before = cache.RecordCount();
  // Three records exist here: the default, the word-break one and its right-aligned variant. Only
  // (1, 0) holds the variant, so leaving it removes that record, and the cell rejoins the existing
  // equal one instead of adding a duplicate.
  At(1, 0)->SetHorzTextAlign(haGENERAL);
  EXPECT_EQ(RecOf(1, 0), shared);
  EXPECT_EQ(cache.RecordCount(), before - 1);
  At(0, 0)->SetWordBreak(false);
  At(1, 0)->SetWordBreak(false);
  EXPECT_EQ(RecOf(0, 0), cache.DefaultRecord());
  EXPECT_EQ(cache.RecordCount(), 1);
  EXPECT_TRUE(StyleCountsHold(*book));
}

TEST_F(StyleCacheTest, EdgesPropagateToTheNeighbour) {
  At(3, 5)->Borders().Left().SetEdge(yThin, 2);
  EXPECT_TRUE(StyleCountsHold(*book));
  // Index 2 is the right edge and index 1 below is the top edge, each seen from the neighbour's
  // side.
  EXPECT_EQ(RecOf(2, 5)->Edges[2].Style, yThin);
  EXPECT_EQ(RecOf(2, 5)->Edges[2].Color, 2);
  At(3, 5)->Borders().Bottom().SetEdge(yDouble, 4);
  EXPECT_EQ(RecOf(3, 6)->Edges[1].Style, yDouble);
  Integer records = cache.RecordCount();
  At(0, 2)->Borders().Left().SetEdge(yThin, 2);  // column 0 has no left neighbour
  EXPECT_EQ(RecOf(0, 2)->Edges[0].Style, yThin);
  // Just one record is added because no neighbour changes. The cell cannot share the record of (3,
  // 5), which has a bottom edge too.
  EXPECT_EQ(cache.RecordCount(), records + 1);
  EXPECT_TRUE(StyleCountsHold(*book));
}

TEST_F(StyleCacheTest, AccessorOutlivingAChangeOfItsCellKeepsCountsRight) {
  At(2, 5)->SetHorzTextAlign(haRIGHT);
  At(7, 7)->SetHorzTextAlign(haRIGHT);  // a second holder of the same record
  {
    auto stale = At(2, 5);
    // Setting the left edge of (3, 5) copies it into the right edge of (2, 5) behind the open
    // accessor, which releases the record the accessor still names.
    At(3, 5)->Borders().Left().SetEdge(yThin, 2);
    EXPECT_TRUE(StyleCountsHold(*book));
    // Writing through the stale accessor must not release the old record again: (7, 7) is now its
    // sole holder and would be left pointing at a removed record.
    stale->SetWordBreak(true);
    EXPECT_TRUE(StyleCountsHold(*book));
  }
  EXPECT_TRUE(StyleCountsHold(*book));
  {
    // This accessor is never written to, so the check after the block covers what closing it alone
    // does to the counts.
    auto stale = At(4, 4);
    At(5, 4)->Borders().Left().SetEdge(yThin, 2);
  }
  EXPECT_TRUE(StyleCountsHold(*book));
  EXPECT_EQ(RecOf(7, 7)->HorzAlign, haRIGHT);
}

TEST_F(StyleCacheTest, EdgeReadingHonoursMergesAndFills) {
  book->ActivePage()->MergeCells(Rect(1, 1, 2, 2), true);
  for (Integer c = 0; c < 4; ++c) At(1, 1)->Borders().Edge(c).SetStyle(yThin);
  auto s = At(1, 1);
  EXPECT_EQ(s->Borders().Left().GetStyle(), yThin);
  // All four edges were set on (1, 1), but its right and bottom sides lie inside the merged range,
  // so they read as none.
  EXPECT_EQ(s->Borders().Right().GetStyle(), yNone);
  EXPECT_EQ(s->Borders().Bottom().GetStyle(), yNone);
  EXPECT_EQ(s->Borders().Top().GetStyle(), yThin);
  auto filled = At(5, 5);
  filled->Brush().SetBC(3);
  // With a fill, an edge left at yDefault reads as yNone; the unfilled (6, 6) still reports
  // yDefault.
  EXPECT_EQ(filled->Borders().Left().GetStyle(), yNone);
  EXPECT_EQ(filled->Borders().Left().GetColor(), ciAutomatic);
  EXPECT_EQ(At(6, 6)->Borders().Left().GetStyle(), yDefault);
  EXPECT_TRUE(StyleCountsHold(*book));
}

TEST_F(StyleCacheTest, DefaultStyleEdgesAndFonts) {
  TDefaultStyle& d = cache.DefaultStyle();
  d.Borders().Left().SetEdge(yThin, 3);
  EXPECT_EQ(cache.DefaultRecord()->Edges[2].Style, yThin);
  EXPECT_EQ(cache.DefaultRecord()->Edges[2].Color, 3);
  int changed = 0;
  // Installed after the first edge change, so the count covers the VerticalBorders call alone.
  book->Events.OnDefaultStyleChanged = [&](const TStyleRec&, const TStyleRec&) { ++changed; };
  d.VerticalBorders().SetStyle(yMedium);
  EXPECT_EQ(changed, 1);
  // Changing the default style edits record 0 in place rather than adding a record beside it.
  EXPECT_EQ(cache.RecordCount(), 1);

  auto s = At(0, 0);
  s->Font().SetName("default");
  EXPECT_EQ(s->Font().GetName(), "default");
  // The name "default" is kept for the reader, while the font spec resolves it to a real face.
  EXPECT_EQ(cache.FontSpec(*s->Working().Font).Name, "Tahoma");
  s->Font().SetFontColor(60);
  EXPECT_EQ(s->Font().GetFontColor(), ciAutomatic);
  s->Font().SetSize(12);
  s->Font().SetStyle(fsBold | fsItalic);
  // 12 points at 96 pixels per inch is 12 * 96 / 72 = 16; the minus sign follows the Windows
  // convention for character height.
  EXPECT_EQ(cache.FontSpec(*s->Working().Font).Height, -16);
  EXPECT_TRUE(cache.FontSpec(*s->Working().Font).Bold);
  s->Brush().SetForegroundColor(99);
  EXPECT_EQ(s->Brush().GetForegroundColor(), ciAutomatic);
  s.reset();
  EXPECT_TRUE(StyleCountsHold(*book));
}

TEST_F(StyleCacheTest, ReadOnlyStylesIgnoreChanges) {
  auto s = At(0, 0);
  s->SetReadOnly(true);
  s->SetWordBreak(true);
  s->Font().SetSize(20);
  EXPECT_FALSE(s->GetWordBreak());
  EXPECT_EQ(s->Font().GetSize(), 8);
  s->SetReadOnly(false);
  s->SetWordBreak(true);
  EXPECT_TRUE(s->GetWordBreak());
  s.reset();
  book->SetReadOnly(true);
  At(1, 1)->SetWordBreak(true);
  // The book's flag also blocks an accessor opened afterwards, so the cell never leaves the
  // default record.
  EXPECT_EQ(RecOf(1, 1), cache.DefaultRecord());
  EXPECT_TRUE(StyleCountsHold(*book));
}

TEST_F(StyleCacheTest, ImportAndReset) {
  auto other = TBook::Create();
  auto s = other->ActivePage()->Storage().CreateCellStyle(0, 0);
  s->Font().SetName("Arial");
  s->SetHorzTextAlign(haCENTER);
  TStyleRec* imported = cache.ImportRecord(*s->Current());
  EXPECT_EQ(imported->Font->Name, "Arial");
  // Fonts belong to their own cache, so the import makes a counterpart instead of pointing into
  // the other book.
  EXPECT_NE(imported->Font, s->Current()->Font);
  EXPECT_EQ(imported->RefCount, 1);
  // The import's single count belongs to the caller, as no cell holds the record; without this
  // release it would stay in the cache.
  cache.Release(imported);
  EXPECT_EQ(cache.RecordCount(), 1);
  At(0, 0)->Font().SetName("Arial");
  EXPECT_EQ(cache.FontCount(), 2);
  book->ClearPages();
  EXPECT_EQ(cache.RecordCount(), 1);
  EXPECT_EQ(cache.FontCount(), 1);
  EXPECT_EQ(cache.DefaultRecord()->Font, cache.GetFont(0));
}

TEST(Palette, ColorToIndex) {
  const TKxPalette& p = DefaultPalette();
  EXPECT_EQ(p[0], 0x000000u);
  EXPECT_EQ(p[2], 0x0000FFu);  // red as $00BBGGRR
  EXPECT_EQ(ColorToIndex(kxClWindow, p, 0), ciAutomatic);
  EXPECT_EQ(ColorToIndex(0x0000FF, p, 0), 2);
  EXPECT_EQ(ColorToIndex(0xFF0000, p, 0), 4);
  // A colour absent from the palette yields the fallback argument, not the nearest entry.
  EXPECT_EQ(ColorToIndex(0x123456, p, 7), 7);
  EXPECT_EQ(ColorToIndex(0xFF000008, p, 57), 57);  // a system colour with no resolver
  // The resolver turns the system colour into black, which is then looked up and found at index 0,
  // so the fallback 57 is not used.
  EXPECT_EQ(ColorToIndex(0xFF000008, p, 57, [](TKxColor) { return TKxColor(0); }), 0);
}

}  // namespace
}  // namespace kx
