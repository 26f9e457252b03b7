#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "TableHost.h"

namespace kx {
namespace {

using test::TTableDoc;

// Text items report no real minimum width; a nested table of a pixel width stands for content
// that cannot be narrower than Width.
void PutWideContent(TInFormCell* cell, Integer width) {
  cell->Clear();
  TInForm* inner = TInForm::CreateSized(1, 1, cell, "");
  inner->InnerWidth = width;
  inner->ParaNo = 0;
  cell->AddItem("", inner);
}

struct Widths {
  std::vector<Integer> Cols;
  Integer Table;
};

// Lays out a document of LineWidth holding one 2-row table made by Setup; the column widths and
// the table's box width.
Widths LayOut(Integer lineWidth, Integer cols, const std::function<void(TInForm*)>& setup) {
  TTableDoc doc(lineWidth, 300);
  TInForm* t = doc.AddTable(2, cols);
  setup(t);
  doc.Layout();
  return {t->LayoutState->ColWidths, t->GetBoxWidth()};
}

TEST(TableLayout, ColumnWidthCases) {
  struct Case {
    const char* Name;
    Integer LineWidth, Cols;
    std::function<void(TInForm*)> Setup;
    std::vector<Integer> Cols_;
    Integer Table;
  } cases[] = {
      // No widths: the table fills the line, the free columns share the spare evenly, the
      // remainder of the division going to the later columns.
      {"automatic", 400, 2, [](TInForm*) {}, {195, 195}, 400},
      {"automatic, remainder", 402, 3, [](TInForm*) {}, {129, 129, 130}, 402},
      // Every column has a pixel width: a fixed table as wide as its columns.
      {"fixed",
       400, 2,
       [](TInForm* t) {
         for (Integer r = 0; r < 2; ++r) {
           t->GetCell(r, 0)->InnerWidth = 50;
           t->GetCell(r, 1)->InnerWidth = 80;
         }
       },
       {50, 80}, 6 + 4 + 130},
      // A table of half the line, whatever its contents.
      {"table percent", 600, 2, [](TInForm* t) { t->InnerWidth = -50; }, {145, 145}, 300},
      // A percent column gets its share of the available width; the free columns the rest.
      {"percent column", 400, 3, [](TInForm* t) { t->GetCell(1, 0)->InnerWidth = -25; },
       {96, 145, 145}, 400},
      // Percent columns that want more than there is are scaled down in proportion.
      {"percent columns over", 400, 2,
       [](TInForm* t) {
         t->GetCell(1, 0)->InnerWidth = -75;
         t->GetCell(1, 1)->InnerWidth = -75;
       },
       {195, 195}, 400},
      // A pixel column in a table that fills the line.
      {"pixel column", 400, 2, [](TInForm* t) { t->GetCell(1, 0)->InnerWidth = 60; }, {60, 330},
       400},
      // A merged cell wider than its columns widens them evenly.
      {"span", 400, 3,
       [](TInForm* t) {
         for (Integer c = 0; c < 3; ++c) t->GetCell(0, c)->InnerWidth = 30;
         ASSERT_TRUE(t->Rows->MergeCellBlock(1, 0, 1, 2, true, false));
         PutWideContent(t->GetCell(1, 0), 98);
       },
       {47, 47, 30}, 8 + 6 + 124},
      // A merged cell of a pixel width over a column of no width of its own (no padding): the
      // column takes what the cell lacks, not a pixel more.
      {"span over an empty column", 400, 2,
       [](TInForm* t) {
         t->SetCellPadding(0);
         t->GetCell(0, 0)->InnerWidth = 50;
         ASSERT_TRUE(t->Rows->MergeCellBlock(1, 0, 1, 2, true, false));
         t->GetCell(1, 0)->InnerWidth = 100;
       },
       {50, 48}, 6 + 98},
      // Merged cells of pixel widths that together give each column its width (100, 20, 50,
      // 40): the cell over one free column sizes it first, whatever the order of the rows.
      {"spans that give the columns", 400, 4,
       [](TInForm* t) {
         t->SetCellPadding(0);
         t->GetCell(0, 0)->InnerWidth = 100;
         ASSERT_TRUE(t->Rows->MergeCellBlock(0, 1, 1, 2, true, false));
         t->GetCell(0, 1)->InnerWidth = 20 + 50 + 2;
         t->GetCell(0, 3)->InnerWidth = 40;
         ASSERT_TRUE(t->Rows->MergeCellBlock(1, 0, 1, 2, true, false));
         t->GetCell(1, 0)->InnerWidth = 100 + 20 + 2;
         ASSERT_TRUE(t->Rows->MergeCellBlock(1, 2, 1, 2, true, false));
         t->GetCell(1, 2)->InnerWidth = 50 + 40 + 2;
       },
       {100, 20, 50, 40}, 10 + 210},
      // A column covered only by merged cells (each row merges it with its left neighbour): the
      // table is as wide as its cells say, the merged cells' width shared by their columns, not
      // stretched to the line.
      {"column only under merged cells", 400, 3,
       [](TInForm* t) {
         t->SetCellPadding(0);
         for (Integer r = 0; r < 2; ++r) {
           ASSERT_TRUE(t->Rows->MergeCellBlock(r, 0, 1, 2, true, false));
           t->GetCell(r, 0)->InnerWidth = 100;
           t->GetCell(r, 2)->InnerWidth = 50;
         }
       },
       {49, 49, 50}, 8 + 148},
      // Contents wider than the line: no column shrinks below its minimum.
      {"too wide", 60, 2,
       [](TInForm* t) {
         PutWideContent(t->GetCell(1, 0), 70);
         PutWideContent(t->GetCell(1, 1), 70);
       },
       {70, 70}, 6 + 4 + 140},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Widths w = LayOut(c.LineWidth, c.Cols, c.Setup);
    EXPECT_EQ(w.Cols, c.Cols_);
    EXPECT_EQ(w.Table, c.Table);
  }
}

TEST(TableLayout, CellBoxesAndRowHeights) {
  TTableDoc doc(400, 300);
  TInForm* t = doc.AddTable(3, 2);
  test::SetCellText(t->GetCell(0, 0), "header text is ignored");
  t->GetCell(2, 1)->InnerHeight = 40;
  doc.Layout();
  const TInFormFormatDoing& st = *t->LayoutState;
  // The number row is 12 pixels high whatever it holds; an empty row takes its line; InnerHeight
  // wins.
  EXPECT_EQ(st.RowHeights, (std::vector<Integer>{12, 13, 40}));
  EXPECT_EQ(st.RowTops, (std::vector<Integer>{2, 18, 35}));
  // The number row's text asks no width: the columns share the room.
  EXPECT_EQ(st.ColWidths, (std::vector<Integer>{195, 195}));
  EXPECT_EQ(st.ColLefts, (std::vector<Integer>{2, 201}));
  TInFormCell* cell = t->GetCell(1, 1);
  EXPECT_EQ(cell->Left, 201);
  EXPECT_EQ(cell->Top, 18);
  EXPECT_EQ(cell->Width, 197);
  EXPECT_EQ(cell->Height, 15);
  EXPECT_EQ(t->GetBoxHeight(), 2 * (3 + 2) + 2 * 2 + 12 + 13 + 40);
  EXPECT_EQ(t->GetBreakPosition(1), 18);
  EXPECT_EQ(t->GetBreakPosition(3), t->GetBoxHeight());
}

TEST(TableLayout, RowZeroHasNoHeightWhilePrinting) {
  TTableDoc doc(400, 300);
  TInForm* t = doc.AddTable(2, 1);
  TableEditorHooks().PrintInProgress = [&](TkxCustomValue* root) { return root == &doc; };
  doc.Layout();
  TableEditorHooks().PrintInProgress = nullptr;
  EXPECT_EQ(t->LayoutState->RowHeights, (std::vector<Integer>{0, 13}));
  t->MarkChanged();
  doc.Layout();
  EXPECT_EQ(t->LayoutState->RowHeights, (std::vector<Integer>{12, 13}));
}

TEST(TableLayout, RowSpanGrowsTheRowsItCovers) {
  TTableDoc doc(400, 300);
  TInForm* t = doc.AddTable(3, 2);
  ASSERT_TRUE(t->Rows->MergeCellBlock(1, 0, 2, 1, true, false));
  t->GetCell(1, 0)->InnerHeight = 100;
  doc.Layout();
  const TInFormFormatDoing& st = *t->LayoutState;
  // Need 102, have -2 + (13 + 4) * 2 = 32: the 70 pixels go to both rows by their heights.
  EXPECT_EQ(st.RowHeights, (std::vector<Integer>{12, 48, 48}));
  EXPECT_EQ(t->GetCell(1, 0)->Height, 2 + 48 + 48 + 4);
}

// Cells merged down take their height from their rows, those over the fewest rows first: a row
// that only merged cells cover gets what the shorter of them needs beyond its other row, and the
// cell over all three rows then has enough; the rows that cells of their own size keep their
// height (taken in row order, the cell over three rows would spread its need over all of them
// and the sheet's row heights would grow at every trip).
TEST(TableLayout, CellsMergedDownOverFewerRowsTakeTheirHeightFirst) {
  TTableDoc doc(400, 300);
  TInForm* t = doc.AddTable(4, 3);
  ASSERT_TRUE(t->Rows->MergeCellBlock(1, 0, 3, 1, true, false));
  ASSERT_TRUE(t->Rows->MergeCellBlock(1, 1, 2, 1, true, false));
  ASSERT_TRUE(t->Rows->MergeCellBlock(2, 2, 2, 1, true, false));
  const Integer room = t->CellVSpacing + 2 * t->GetCellPadding() + 2 * t->CellBorderWidth;
  t->GetCell(1, 2)->InnerHeight = t->GetCell(3, 1)->InnerHeight = 30;
  t->GetCell(1, 1)->InnerHeight = t->GetCell(2, 2)->InnerHeight = 30 + 20 + room;
  t->GetCell(1, 0)->InnerHeight = 30 + 20 + 30 + 2 * room;
  doc.Layout();
  EXPECT_EQ(t->LayoutState->RowHeights, (std::vector<Integer>{12, 30, 20, 30}));
}

TEST(TableLayout, EmptyTableHasOnlyItsBorderBox) {
  TTableDoc doc(400, 300);
  TInForm* t = doc.AddTable(0, 0);
  t->BorderWidth = 3;
  t->MarkChanged();
  doc.Layout();
  EXPECT_EQ(t->GetBoxWidth(), 2 * (3 + 2));
  EXPECT_EQ(t->GetBoxHeight(), 2 * (3 + 2));
  EXPECT_EQ(t->GetMinWidth(nullptr, &doc), 2 * (3 + 2));
}

TEST(TableLayout, SameWidthWithoutForceDoesNoWork) {
  TTableDoc doc(400, 300);
  TInForm* t = doc.AddTable(2, 2);
  doc.Layout();
  const std::vector<Integer> before = t->LayoutState->ColWidths;
  PutWideContent(t->GetCell(1, 0), 280);
  doc.Layout();
  EXPECT_EQ(t->LayoutState->ColWidths, before);
  t->MarkChanged();
  doc.Layout();
  EXPECT_NE(t->LayoutState->ColWidths, before);
}

// A box that counts how often its minimum width is asked for.
class TCountingBox : public test::TLayoutBox {
 public:
  explicit TCountingBox(Integer* asked) : Asked(asked) {}
  Integer* Asked;
  Integer MinWidth = -1;  // the answer when set
  Integer GetMinWidth(const TDeviceScale* scale, TkxCustomValue* document) override {
    ++*Asked;
    return MinWidth >= 0 ? MinWidth : test::TLayoutBox::GetMinWidth(scale, document);
  }
};

// A 3 x 4 table whose middle row merges two cells, each cell holding one counting box; the
// boxes, row by row.
std::vector<TCountingBox*> TableOfCountingBoxes(TTableDoc& doc, Integer* asked) {
  TInForm* t = doc.AddTable(3, 4, AnsiString(), false);
  EXPECT_TRUE(t->Rows->MergeCellBlock(1, 1, 1, 2, true, false));
  std::vector<TCountingBox*> boxes;
  for (Integer r = 0; r < t->RowCount(); ++r)
    for (Integer c = 0; c < t->ColCount(); ++c)
      if (TInFormCell* cell = t->GetCell(r, c)) {
        cell->Clear();
        auto* box = new TCountingBox(asked);
        box->Create(cell);
        box->ParaNo = 0;
        box->W = 10 + c;
        cell->AddItem("", box);
        boxes.push_back(box);
      }
  return boxes;
}

// A layout pass measures each cell's content once: the table's minimum width, the columns' and
// the cells spanning columns all take the same measurements.
TEST(TableLayout, APassMeasuresEachCellOnce) {
  TTableDoc doc(400, 300);
  Integer asked = 0;
  const Integer cells = Integer(TableOfCountingBoxes(doc, &asked).size());
  ASSERT_EQ(cells, 11);
  TInForm* t = doc.Table(0);
  // The columns' places without the cells' own layout (which measures each cell once more).
  t->Flags |= ifWidthsOnly;
  t->LayoutTable(400, *t->LayoutState, false, true, *doc.GetCanvas());
  EXPECT_EQ(asked, cells);
  EXPECT_EQ(t->LayoutState->TableWidth, 400);
}

// A layout pass of the whole document measures each cell's content once too: the document's
// least width (the table's among it), the table's columns and each cell's own layout take the
// same measurement. The next pass measures again: what changed in between counts.
TEST(TableLayout, ADocumentPassMeasuresEachCellOnce) {
  TTableDoc doc(400, 300);
  Integer asked = 0;
  const std::vector<TCountingBox*> boxes = TableOfCountingBoxes(doc, &asked);
  const Integer cells = Integer(boxes.size());
  ASSERT_EQ(cells, 11);
  TInForm* t = doc.Table(0);
  doc.Layout();
  EXPECT_EQ(asked, cells);
  boxes[0]->MinWidth = 300;
  t->MarkChanged();
  asked = 0;
  doc.Layout();
  EXPECT_EQ(asked, cells);
  ASSERT_EQ(t->LayoutState->ColWidths.size(), 4u);
  EXPECT_GE(t->LayoutState->ColWidths[0], 300);
}

TEST(TableLayout, MinimumWidth) {
  TTableDoc doc(400, 300);
  TInForm* t = doc.AddTable(2, 2);
  PutWideContent(t->GetCell(1, 0), 35);
  t->GetCell(1, 1)->InnerWidth = 40;
  // Overhead 6, padding 4, 35 for the content, 40 for the pixel column.
  EXPECT_EQ(t->GetMinWidth(nullptr, &doc), 6 + 4 + 35 + 40);
  t->InnerWidth = 200;
  EXPECT_EQ(t->GetMinWidth(nullptr, &doc), 200);
}

// A table whose columns all have pixel widths takes one width only, whatever the line: its
// minimum is that width, also where cells merged across overlap (sharing their widths evenly
// would come to more, and a cell holding the table would grow by the difference).
TEST(TableLayout, AFixedTableIsAsNarrowAsItIsLaidOut) {
  TTableDoc doc(400, 300);
  TInForm* t = doc.AddTable(3, 4);
  t->CellHSpacing = -1;
  t->CellBorderWidth = 0;
  t->BorderWidth = t->BorderHSpacing = 0;
  t->SetCellPadding(0);
  ASSERT_TRUE(t->Rows->MergeCellBlock(1, 0, 1, 3, true, true));
  ASSERT_TRUE(t->Rows->MergeCellBlock(2, 2, 1, 2, true, true));
  const Integer widths[][4] = {{11, 78, 17, 98}, {104, 0, 0, 98}, {11, 78, 114, 0}};
  for (Integer r = 0; r < 3; ++r)
    for (Integer c = 0; c < 4; ++c)
      if (TInFormCell* cell = t->GetCell(r, c)) cell->InnerWidth = widths[r][c];
  t->GetCell(0, 2)->InnerWidth = 0;  // the third column has no width of its own
  doc.Layout();
  EXPECT_EQ(t->LayoutState->ColWidths, (std::vector<Integer>{11, 78, 17, 98}));
  EXPECT_EQ(t->GetBoxWidth(), 11 + 78 + 17 + 98 - 3);
  EXPECT_EQ(t->GetMinWidth(nullptr, &doc), t->GetBoxWidth());
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

TEST(TableLayout, MinimumWidthScalesToTheDevice) {
  test::TTableDoc doc(400, 300);
  TInForm* t = doc.AddTable(2, 2);
  for (Integer r = 0; r < 2; ++r) {
    t->GetCell(r, 0)->InnerWidth = 50;
    t->GetCell(r, 1)->InnerWidth = 80;
  }
  TDeviceScale screen;
  TDeviceScale printer;
  printer.DevicePpiX = printer.DevicePpiY = 192;
  EXPECT_EQ(t->GetMinWidth(&screen, &doc), 4 + 6 + 130);
  EXPECT_EQ(t->GetMinWidth(&printer, &doc), 8 + 12 + 260);
  // The scale holds only for the call.
  EXPECT_EQ(t->DeviceScale, nullptr);
  EXPECT_EQ(t->ScaleX(10), 10);
}

}  // namespace
}  // namespace kx
