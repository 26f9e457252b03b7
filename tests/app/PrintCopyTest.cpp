// The print copy of a document: layout for a printer canvas of a given resolution, the page list,
// tables cut between rows with their cell print documents, and pages painted on an image canvas.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/printcopy/PrintCopy.h"
#include "core/KxErrors.h"
#include "editor/EditorOnForm.h"
#include "platform/graphics/Bitmap.h"

namespace kx {
namespace {

constexpr Integer kDpi = 192;  // the printer: twice the screen's resolution
// The page in page pixels: margins and body.
constexpr Integer kLeft = 40, kTop = 30, kBodyWidth = 400, kBodyHeight = 600;

class PrintCopyTest : public test::EditorOnFormTest {
 protected:
  void SetUp() override {
    SetUpForm(880, 600);
    RegisterPrintCopyClasses();
    printer.SetSize(2 * (2 * kLeft + kBodyWidth), 2 * (2 * kTop + kBodyHeight), 0xFFFFFFFFu);
    printer.SetDevice(kDpi, kDpi, true);
    canvas = std::make_unique<TCanvas>(&printer);
  }
  void TearDown() override {
    canvas.reset();
    TableEditorHooks().MakeCellPrintDocument = nullptr;
    EditorOnFormTest::TearDown();
  }

  TkxCustomValue* Doc() { return editor->GetValue(); }
  void AddText(TkxCustomValue* doc, const std::string& text) {
    TCusDocElement* item = CreateDocItem(0, doc);
    item->ParaNo = 0;
    doc->AppendItem(text, item);
  }
  // Rows 1 .. Rows - 1 are 100 pixels high, each row in its own colour, every cell empty.
  TInForm* AddTable(Integer rows, Integer cols) {
    TInForm* t = TInForm::CreateSized(rows, cols, Doc(), "form1");
    Doc()->AppendItem("form1", t);
    for (Integer r = 0; r < rows; ++r)
      for (Integer c = 0; c < cols; ++c) {
        TInFormCell* cell = t->GetCell(r, c);
        cell->Clear();
        if (r > 0) cell->InnerHeight = 100;
        cell->Color = Colour(r);
      }
    t->Color = clNone;
    return t;
  }
  static TColor Colour(Integer row) {
    static const TColor colours[] = {clWhite, clRed, clLime, clBlue, clYellow, clAqua,
                                     clFuchsia, clMaroon, clNavy, clOlive, clTeal, clPurple};
    return colours[row % 12];
  }
  // A print copy of the editor's document, laid out and paginated for the printer.
  std::unique_ptr<TPrintRichEditValueChild> Copy() {
    editor->FormatTail();
    auto copy = std::make_unique<TPrintRichEditValueChild>(editor);
    copy->PrepareForCanvas(*canvas, kLeft, kTop, kBodyWidth, kBodyHeight);
    copy->FormatPages();
    return copy;
  }
  TInFormOutDevi* Slicer(TPrintRichEditValueChild& copy) {
    for (Integer i = 0; i < copy.Lines.Count(); ++i)
      if (auto* out = dynamic_cast<TInFormOutDevi*>(copy.Lines[i])) return out;
    return nullptr;
  }
  void Paint(TPrintRichEditValueChild& copy, Integer page) {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clWhite);
    canvas->FillRect(TRect{0, 0, printer.Width(), printer.Height()});
    copy.DrawPage(page, *canvas, false, true);
  }
  TColor At(Integer x, Integer y) { return canvas->GetPixel(x, y); }

  TMemorySurface printer;
  std::unique_ptr<TCanvas> canvas;
};

TEST_F(PrintCopyTest, ATallTableIsCutBetweenRowsWithTheHeadingRowsRepeated) {
  AddText(Doc(), "Contract");
  TInForm* t = AddTable(12, 2);
  t->HeadingRowCount = 2;
  AddText(Doc(), "after");
  auto copy = Copy();
  TInFormOutDevi* out = Slicer(*copy);
  ASSERT_NE(out, nullptr);
  // Laid out at the printer's resolution: a 100-pixel row is 200 device pixels.
  EXPECT_EQ(out->Layout.RowHeights[5], 200);
  // The slicer keeps the whole scale record of the copy: both resolutions, both margins.
  const TPrintScale& ps = out->Scale;
  EXPECT_EQ(std::make_tuple(ps.Scale.ScreenPpiX, ps.Scale.ScreenPpiY, ps.Scale.DevicePpiX,
                            ps.Scale.DevicePpiY, ps.LeftMargin, ps.TopMargin),
            std::make_tuple(96, 96, kDpi, kDpi, 2 * kLeft, 2 * kTop));
  ASSERT_GT(out->Slices.Count(), 2);
  EXPECT_EQ(copy->PageCount(), out->Slices.Count());
  const Integer body = 2 * kBodyHeight, ox = 2 * kLeft, oy = 2 * kTop;
  for (Integer i = 0; i < out->Slices.Count(); ++i) {
    TInFormOutNoAll* slice = out->GetSlice(i);
    SCOPED_TRACE(i);
    // Every slice fits the body (none is a single group too tall to cut here).
    EXPECT_LE(slice->Height, body);
    if (i > 0) {
      EXPECT_EQ(slice->FirstRow, out->GetSlice(i - 1)->FirstRow + out->GetSlice(i - 1)->RowCount);
    }
  }
  // Page 2 begins inside the table: the heading rows at the top of the body, then the slice's
  // first row right below them.
  TInFormOutNoAll* second = out->GetSlice(1);
  Paint(*copy, 2);
  const auto& st = out->Layout;
  const Integer x = ox + st.ColLefts[0] + 20;
  EXPECT_EQ(At(x, oy + st.RowTops[1] + 20), Colour(1));
  const Integer bodyTop = st.RowTops[2];
  EXPECT_EQ(At(x, oy + bodyTop + 20), Colour(second->FirstRow));
  EXPECT_EQ(At(x, oy + bodyTop + st.RowHeights[size_t(second->FirstRow)] + 40),
            Colour(second->FirstRow + 1));
  // Nothing of the table above the margin.
  EXPECT_EQ(At(x, oy - 10), clWhite);
  // The last page holds the table's last rows and the text after it.
  Paint(*copy, copy->PageCount());
  TInFormOutNoAll* last = out->GetSlice(out->Slices.Count() - 1);
  EXPECT_EQ(At(x, oy + bodyTop + 20), Colour(last->FirstRow));
  Integer lastLine = 0, part = 0, first = 0;
  copy->GetPageLineRange(copy->PageCount(), first, part, lastLine);
  EXPECT_EQ(part, out->Slices.Count() - 1);
  EXPECT_EQ(lastLine, copy->Lines.Count() - 1);
}

TEST_F(PrintCopyTest, CellsPrintThroughTheirOwnPrintDocuments) {
  TInForm* t = AddTable(4, 3);
  t->PrintOptions = 0;  // never cut
  AddText(t->GetCell(1, 0), "MMMMMMMM");
  t->GetCell(1, 0)->Color = clWhite;
  ASSERT_TRUE(t->Rows->MergeCellBlock(2, 1, 2, 2, true, true));  // an empty merged cell
  editor->FormatTail();
  const Integer screenWidth = t->GetCell(1, 0)->Width;
  auto copy = Copy();
  TInFormOutDevi* out = Slicer(*copy);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->Slices.Count(), 0);
  const auto& st = out->Layout;
  const Integer C = t->ColCount();
  EXPECT_NE(st.GetPrintCell(1, 0, C), nullptr);   // has text
  EXPECT_EQ(st.GetPrintCell(1, 1, C), nullptr);   // an empty single cell
  EXPECT_NE(st.GetPrintCell(2, 1, C), nullptr);   // merged cells always get one
  EXPECT_EQ(st.GetPrintCell(3, 2, C), nullptr);   // covered by the merged cell
  // The cell's text, laid out at the device width, is painted inside its content box.
  TInFormPrintCell* doc = st.GetPrintCell(1, 0, C);
  EXPECT_GT(doc->GetContentHeight(), 0);
  Paint(*copy, 1);
  const Integer ox = 2 * kLeft, oy = 2 * kTop;
  const Integer tableTop = copy->Lines[0]->Top + oy;
  Integer ink = 0;
  for (Integer y = doc->Top; y < doc->Top + doc->Height; ++y)
    for (Integer x = doc->Left; x < doc->Left + doc->Width; ++x)
      if (At(ox + x, tableTop + y) == clBlack) ++ink;
  EXPECT_GT(ink, 50);
  // The screen layout of the cell was not touched by the print layout.
  EXPECT_EQ(t->GetCell(1, 0)->Width, screenWidth);
  EXPECT_EQ(t->GetDocument(), Doc());
}

TEST_F(PrintCopyTest, PageBreaksAndTablesThatAreNeverCut) {
  struct TCase {
    const char* name;
    bool horBreak;
    Integer breakRow;   // a row with RowPageBreakBefore, or -1
    Integer slices;     // -1: more than one
  } cases[] = {
      {"cut where it does not fit", true, -1, -1},
      {"never cut: printed whole, overflowing its page", false, -1, 0},
      // Once cut, the table is also cut where it does not fit.
      {"a forced break cuts even without horizontal breaks", false, 3, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Doc()->Clear();
    editor->ClearDocument();
    TInForm* t = AddTable(12, 2);
    t->PrintOptions = c.horBreak ? fppBit(fppHorBreak) : 0;
    if (c.breakRow >= 0) t->Rows->GetRow(c.breakRow)->RowPageBreakBefore = true;
    auto copy = Copy();
    TInFormOutDevi* out = Slicer(*copy);
    ASSERT_NE(out, nullptr);
    if (c.slices < 0)
      EXPECT_GT(out->Slices.Count(), 1);
    else
      EXPECT_EQ(out->Slices.Count(), c.slices);
    EXPECT_EQ(copy->PageCount(), std::max<Integer>(1, out->Slices.Count()));
    if (c.breakRow >= 0) { EXPECT_EQ(out->GetSlice(1)->FirstRow, c.breakRow); }
  }
}

TEST_F(PrintCopyTest, TheCopyLeavesTheEditorsDocumentAlone) {
  for (Integer i = 0; i < 80; ++i) AddText(Doc(), "clause " + std::to_string(i));
  TInForm* t = AddTable(3, 2);
  editor->FormatTail();
  const Integer items = Doc()->ItemCount();
  const Integer lines = editor->GetValue()->Lines.Count();
  {
    auto copy = Copy();
    EXPECT_GT(copy->PageCount(), 1);
    EXPECT_EQ(copy->ItemCount(), items);
    // Pages are numbered from 1.
    EXPECT_THROW(copy->CheckPageNo(0), EmyRichEditError);
    EXPECT_THROW(copy->CheckPageNo(copy->PageCount() + 1), EmyRichEditError);
    Paint(*copy, copy->PageCount() + 1);  // paints nothing
    EXPECT_EQ(At(2 * kLeft + 1, 2 * kTop + 1), clWhite);
    // A text page: the first clause in the body's top-left corner.
    Paint(*copy, 1);
    Integer ink = 0;
    for (Integer y = 2 * kTop; y < 2 * kTop + 40; ++y)
      for (Integer x = 2 * kLeft; x < 2 * kLeft + 200; ++x) ink += At(x, y) == clBlack;
    EXPECT_GT(ink, 50);
  }
  EXPECT_EQ(Doc()->ItemCount(), items);
  EXPECT_EQ(t->GetDocument(), Doc());
  EXPECT_EQ(editor->GetValue()->Lines.Count(), lines);
}

// The copy lays the shared items out at the page's width: each item's first line is found among
// the copy's own lines, and the editor's answers stay its own.
TEST_F(PrintCopyTest, ItemsFindTheirFirstLinesAmongTheCopysOwnLines) {
  for (Integer i = 0; i < 60; ++i) {
    std::string text = "clause " + std::to_string(i);
    for (Integer w = 0; w < 3 + i % 17; ++w) text += " words";
    AddText(Doc(), text);
  }
  auto copy = Copy();
  TkxCusRichValue* own = editor->GetValue();
  auto firstLineOf = [](TkxCusRichValue& v, Integer item) {
    for (Integer j = 0; j < v.Lines.Count(); ++j)
      if (v.Lines[j]->ItemNo == item) return j;
    return Integer(-1);
  };
  bool differ = false;
  for (Integer k = 0; k < Doc()->ItemCount(); ++k) {
    EXPECT_EQ(copy->ItemFirstLine(k), firstLineOf(*copy, k)) << k;
    EXPECT_EQ(own->ItemFirstLine(k), firstLineOf(*own, k)) << k;
    differ |= firstLineOf(*copy, k) != firstLineOf(*own, k);
  }
  EXPECT_TRUE(differ) << "the page is narrower than the editor: the lines fall apart";
}

TEST_F(PrintCopyTest, ParagraphMarksPrintOnlyWhileTheEditorShowsThem) {
  AddText(Doc(), "first paragraph");
  AddText(Doc(), "second");
  // The ink right of each line's end, in its band.
  auto inkAfterLines = [&](bool shown) {
    editor->SetShowParaMarks(shown);
    auto copy = Copy();
    Paint(*copy, 1);
    std::vector<Integer> ink;
    for (Integer j = 0; j < copy->Lines.Count(); ++j) {
      const TCanvasLine* l = copy->Lines[j];
      const Integer ox = copy->GetPrintOriginX(), oy = copy->GetPrintOriginY();
      Integer n = 0;
      for (Integer y = oy + l->Top; y < oy + l->Top + l->Height; ++y)
        for (Integer x = ox + l->Left + l->Width; x < ox + l->Left + l->Width + 20; ++x)
          n += At(x, y) != clWhite;
      ink.push_back(n);
    }
    return ink;
  };
  const std::vector<Integer> without = inkAfterLines(false), with = inkAfterLines(true);
  ASSERT_EQ(with.size(), 2u);
  // One mark after each paragraph, in the marks' grey; nothing there without them.
  for (size_t j = 0; j < with.size(); ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(without[j], 0);
    EXPECT_GT(with[j], 3);
  }
}

}  // namespace
}  // namespace kx
