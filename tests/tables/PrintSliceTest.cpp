#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TableHost.h"
#include "platform/graphics/Bitmap.h"

namespace kx {
namespace {

using test::TTableDoc;

// While a print is in progress row 0 has no height.
struct TPrinting {
  TPrinting() { TableEditorHooks().PrintInProgress = [](TkxCustomValue*) { return true; }; }
  ~TPrinting() { TableEditorHooks().PrintInProgress = nullptr; }
};

// Twelve rows of two columns: row 0 (the column numbers) has no height while printing, rows 1 to
// 11 are 100 pixels high. With the default spacing every row takes 104 pixels, row r >= 1
// starts at 6 + 104 (r - 1), the table is 1150 high and 4 lie below the last row.
TInForm* Tall(TTableDoc& doc) {
  TInForm* t = doc.AddTable(12, 2);
  for (Integer r = 1; r < 12; ++r)
    for (Integer c = 0; c < 2; ++c) t->GetCell(r, c)->InnerHeight = 100;
  return t;
}

// The slicer the print layout makes for the table at a device of the screen's resolution.
std::unique_ptr<TInFormOutDevi> Slicer(TTableDoc& doc, TInForm* t) {
  TDeviceScale scale;
  std::unique_ptr<TCanvasLine> line(t->CreateDrawItem(&scale));
  auto* out = dynamic_cast<TInFormOutDevi*>(line.get());
  EXPECT_NE(out, nullptr);
  line.release();
  Integer x = 0, d = 0, h = 0;
  t->CalcSize(300, out, false, doc.GetCanvas(), &doc, &scale, x, d, h);
  return std::unique_ptr<TInFormOutDevi>(out);
}

// Pagination as the print copy runs it: the first slice, then cuts at the page height until the
// last slice fits. "first+count:height" per slice, or "whole" when the table is never cut.
std::string Paginate(TInFormOutDevi& out, Integer available) {
  if (!out.StartSlices()) return "whole";
  for (Integer guard = 0; guard < 50 && out.SplitAt(available); ++guard) {
  }
  std::string s;
  for (Integer i = 0; i < out.Slices.Count(); ++i) {
    TInFormOutNoAll* slice = out.GetSlice(i);
    if (i > 0) s += ' ';
    s += std::to_string(slice->FirstRow) + "+" + std::to_string(slice->RowCount) + ":" +
         std::to_string(slice->Height);
  }
  return s;
}

struct TSliceCase {
  const char* name;
  std::function<void(TInForm&)> setup;
  Integer available;
  const char* slices;
};

TEST(TablePrint, PageSlicesThroughATallTable) {
  TPrinting printing;
  auto breakAt = [](TInForm& t, Integer r) { t.Rows->GetRow(r)->RowPageBreakBefore = true; };
  const std::vector<TSliceCase> cases = {
      {"plain", [](TInForm&) {}, 500, "0+5:422 5+4:418 9+3:314"},
      // Rows 0 and 1 repeat on every page: each slice's height counts them.
      {"two heading rows", [](TInForm& t) { t.HeadingRowCount = 2; }, 500,
       "2+3:422 5+3:422 8+3:422 11+1:214"},
      // A cell of row 1 reaches into row 2: the heading rows are not repeated.
      {"heading rows not closed",
       [](TInForm& t) {
         t.HeadingRowCount = 2;
         ASSERT_TRUE(t.Rows->MergeCellBlock(1, 0, 2, 1, true, true));
       },
       500, "0+5:422 5+4:418 9+3:314"},
      // The cut moves up to the nearest clean row boundary.
      {"span over the cut",
       [](TInForm& t) { ASSERT_TRUE(t.Rows->MergeCellBlock(4, 0, 2, 1, true, true)); }, 500,
       "0+4:318 4+4:418 8+4:418"},
      // None above: the smallest group that stands alone, even when it does not fit.
      {"span with no clean row above",
       [](TInForm& t) { ASSERT_TRUE(t.Rows->MergeCellBlock(1, 0, 6, 1, true, true)); }, 500,
       "0+1:6 1+6:626 7+4:418 11+1:106"},
      {"no horizontal break", [](TInForm& t) { t.PrintOptions = fppBit(fppNotAllEdge); }, 500,
       "whole"},
      {"page break before a row",
       [&](TInForm& t) {
         t.PrintOptions = 0;
         breakAt(t, 6);
       },
       2000, "0+6:526 6+6:626"},
      {"page break where a span ends",
       [&](TInForm& t) {
         breakAt(t, 6);
         ASSERT_TRUE(t.Rows->MergeCellBlock(5, 0, 2, 1, true, true));
       },
       2000, "0+5:422 5+7:730"},
      {"page break where a span starts",
       [&](TInForm& t) {
         breakAt(t, 6);
         ASSERT_TRUE(t.Rows->MergeCellBlock(6, 0, 2, 1, true, true));
       },
       2000, "0+6:526 6+6:626"},
      // A break inside a span cannot be kept: the table goes on (no internal error).
      {"page break inside a span",
       [&](TInForm& t) {
         breakAt(t, 6);
         ASSERT_TRUE(t.Rows->MergeCellBlock(5, 0, 3, 1, true, true));
       },
       2000, "0+12:1150"},
  };
  for (const TSliceCase& k : cases) {
    SCOPED_TRACE(k.name);
    TTableDoc doc;
    TInForm* t = Tall(doc);
    k.setup(*t);
    std::unique_ptr<TInFormOutDevi> out = Slicer(doc, t);
    EXPECT_EQ(out->Layout.TableHeight, 1150);
    EXPECT_EQ(out->Height, 1150);
    EXPECT_EQ(Paginate(*out, k.available), k.slices);
  }
}

TEST(TablePrint, WhereATableMayStartAndWhatItCannotCut) {
  TPrinting printing;
  TTableDoc doc;
  TInForm* t = Tall(doc);
  std::unique_ptr<TInFormOutDevi> out = Slicer(doc, t);
  // The first body row (row 0, bottom 2) and the 4 pixels below the table must fit.
  EXPECT_TRUE(out->CanSplitAt(7));
  EXPECT_FALSE(out->CanSplitAt(6));
  t->HeadingRowCount = 2;
  out = Slicer(doc, t);
  EXPECT_TRUE(out->CanSplitAt(215));  // rows 0 to 2 end at 210
  EXPECT_FALSE(out->CanSplitAt(214));
  // Cutting before any slice exists is an internal error; a one-row slice is never cut.
  EXPECT_THROW(out->SplitAt(100), EmyRichEditError);
  t->HeadingRowCount = 11;
  out = Slicer(doc, t);
  ASSERT_TRUE(out->StartSlices());
  EXPECT_EQ(out->GetSlice(0)->RowCount, 1);
  EXPECT_FALSE(out->SplitAt(10));
  // Only heading rows: nothing to cut.
  t->HeadingRowCount = 12;
  out = Slicer(doc, t);
  EXPECT_FALSE(out->StartSlices());
}

TEST(TablePrint, ASlicePrintsTheHeadingRowsAboveItsRows) {
  TPrinting printing;
  TTableDoc doc;
  TInForm* t = Tall(doc);
  t->HeadingRowCount = 2;
  const TColor colors[12] = {clWhite, clRed, clLime, clBlue, clYellow, clAqua,
                             clFuchsia, clMaroon, clNavy, clOlive, clTeal, clPurple};
  for (Integer r = 0; r < 12; ++r)
    for (Integer c = 0; c < 2; ++c) t->GetCell(r, c)->Color = colors[r];
  t->Color = clNone;
  std::unique_ptr<TInFormOutDevi> out = Slicer(doc, t);
  EXPECT_EQ(Paginate(*out, 500), "2+3:422 5+3:422 8+3:422 11+1:214");

  TBitmap page(400, 1200);
  TCanvas& canvas = *page.Canvas();
  canvas.Brush()->SetColor(clWhite);
  canvas.FillRect(TRect{0, 0, 400, 1200});
  const Integer y = 100;
  t->PrintSlice(canvas, 10, y, 1, *out, 0);
  auto at = [&](Integer dy) { return page.Canvas()->GetPixel(30, y + dy); };
  EXPECT_EQ(at(50), clRed);      // heading row 1 (rows start at 6)
  EXPECT_EQ(at(110 + 50), clAqua);  // the slice's first row, row 5, right below the headings
  EXPECT_EQ(at(214 + 50), clFuchsia);
  EXPECT_EQ(at(318 + 50), clMaroon);
  EXPECT_EQ(at(422 + 20), clWhite);  // nothing below the slice
  EXPECT_EQ(page.Canvas()->GetPixel(30, y - 20), clWhite);

  // Slice 0 prints the table's top as it is.
  canvas.FillRect(TRect{0, 0, 400, 1200});
  t->PrintSlice(canvas, 10, y, 0, *out, 0);
  EXPECT_EQ(at(50), clRed);
  EXPECT_EQ(at(110 + 50), clLime);
  EXPECT_EQ(at(318 + 50), clYellow);
  EXPECT_EQ(at(422 + 20), clWhite);

  // Printing the item prints the whole table.
  canvas.FillRect(TRect{0, 0, 400, 1200});
  t->Print(&canvas, 10, y, 0, false, false, nullptr, &doc, out.get(), 0);
  EXPECT_EQ(at(110 + 50), clLime);
  EXPECT_EQ(at(1046 + 50), clPurple);  // row 11
}

TEST(TablePrint, TheTableBackgroundForOutput) {
  struct TCase {
    const char* name;
    Integer mode;
    TColor color;
    TInFormPrintParas options;
    Integer colorMode;
    TColor expected;
  } cases[] = {
      {"mode 0 paints nothing", 0, clRed, 0, 0, clBlue},
      {"the table's colour", 1, clRed, 0, 0, clRed},
      {"transparent prints white", 1, clRed, fppBit(fppTransparent), 0, clWhite},
      {"no colour of its own", 1, clNone, 0, 0, clBlue},
      {"black and white mode fills white", 1, clRed, 0, 3, clWhite},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTableDoc doc;
    TInForm* t = doc.AddTable(2, 2);
    t->Color = c.color;
    t->PrintOptions = c.options;
    TBitmap page(50, 50);
    page.Canvas()->Brush()->SetColor(clBlue);
    page.Canvas()->FillRect(TRect{0, 0, 50, 50});
    t->PaintItemBackground(*page.Canvas(), TRect{10, 10, 40, 40}, c.mode, c.colorMode,
                           TRect{0, 0, 50, 50});
    EXPECT_EQ(page.Canvas()->GetPixel(20, 20), c.expected);
    EXPECT_EQ(page.Canvas()->GetPixel(5, 5), clBlue);
  }
}

TEST(TablePrint, SlicesCoverEveryRowOnceAndNeverCutASpan) {
  TPrinting printing;
  uint32_t seed = 777;
  auto next = [&](Integer n) {
    seed = seed * 1103515245u + 12345u;
    return Integer((seed >> 8) % uint32_t(n));
  };
  Integer cutTables = 0;
  for (Integer round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    TTableDoc doc;
    TInForm* t = doc.AddTable(20, 3);
    for (Integer r = 1; r < 20; ++r)
      for (Integer c = 0; c < 3; ++c) t->GetCell(r, c)->InnerHeight = 20 + next(120);
    for (Integer k = 0; k < 4; ++k)
      t->Rows->MergeCellBlock(1 + next(18), next(3), 2 + next(4), 1, true, true);
    t->HeadingRowCount = next(3);
    if (next(3) == 0) t->Rows->GetRow(1 + next(19))->RowPageBreakBefore = true;
    TDeviceScale scale;
    scale.DevicePpiX = scale.DevicePpiY = round % 2 ? 192 : 96;
    std::unique_ptr<TCanvasLine> line(t->CreateDrawItem(&scale));
    auto* out = dynamic_cast<TInFormOutDevi*>(line.get());
    ASSERT_NE(out, nullptr);
    Integer x = 0, d = 0, h = 0;
    t->CalcSize(300, out, false, doc.GetCanvas(), &doc, &scale, x, d, h);
    const Integer available = 300 + next(700);
    if (!out->StartSlices()) continue;
    for (Integer guard = 0; guard < 100 && out->SplitAt(available); ++guard) {
    }
    Integer expectFirst = out->FirstBodyRow();
    for (Integer i = 0; i < out->Slices.Count(); ++i) {
      TInFormOutNoAll* s = out->GetSlice(i);
      EXPECT_EQ(s->FirstRow, expectFirst);
      EXPECT_GE(s->RowCount, 1);
      // A cut falls only where no span crosses.
      EXPECT_EQ(t->PrevCleanRowStart(s->FirstRow), s->FirstRow);
      // A slice that does not fit is a group that cannot be cut.
      if (s->Height > available) {
        EXPECT_EQ(t->NextCleanRowEnd(s->FirstRow), s->FirstRow + s->RowCount - 1);
      }
      expectFirst = s->FirstRow + s->RowCount;
    }
    EXPECT_EQ(expectFirst, 20);
    if (out->Slices.Count() > 1) ++cutTables;
  }
  EXPECT_GE(cutTables, 12);
}

}  // namespace
}  // namespace kx
