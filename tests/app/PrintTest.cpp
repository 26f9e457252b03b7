// Page setup, pagination, page painting, preview, printing and PDF export.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/print/PageEngine.h"
#include "app/print/PageSetupDialog.h"
#include "app/print/PdfExport.h"
#include "app/print/PreviewForm.h"
#include "app/Startup.h"
#include "app/XlsExchange.h"
#include "document/model/DocItem.h"
#include "document/model/ControlItems.h"
#include "document/model/ItemKinds.h"
#include "document/model/ListMarker.h"
#include "document/model/PictureItems.h"
#include "document/settings/PageSetup.h"
#include "document/settings/SizeNames.h"
#include "document/styles/StyleSheet.h"
#include "editor/control/PageWeaver.h"
#include "editor/exchange/Converter.h"
#include "editor/exchange/DocString.h"
#include "editor/value/DocValue.h"
#include "platform/controls/ComCtrls.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Services.h"
#include "platform/controls/StdCtrls.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/GraphicClasses.h"
#include "platform/graphics/RecordingCanvas.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/PdfWriter.h"
#include "platform/graphics/Picture.h"
#include "platform/qt/Platform.h"
#include "platform/qt/QtGraphicsBackend.h"
#include "platform/graphics/Printer.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "support/Office.h"
#include "support/TempDir.h"
#include "tables/InForm.h"

namespace kx {
namespace {

// Runs a shell command line: its exit status and its standard output.
std::pair<int, std::string> RunCommand(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  char buf[512];
  while (p && fgets(buf, sizeof buf, p)) out += buf;
  const int rc = p ? pclose(p) : -1;
  return std::make_pair(rc, out);
}

// The texts a canvas was given to draw (text-out calls of every kind), each with how often.
std::map<std::string, Integer> DrawnTexts(const std::vector<TRecordedCall>& calls) {
  std::map<std::string, Integer> texts;
  for (const TRecordedCall& c : calls) {
    if (c.Name() != "TextOut" && c.Name() != "ExtTextOut" && c.Name() != "TextRect") continue;
    const size_t open = c.Text.find(",\""), close = c.Text.rfind("\")");
    if (open == std::string::npos || close == std::string::npos || close < open + 2) continue;
    const std::string text = c.Text.substr(open + 2, close - open - 2);
    if (text.find_first_not_of(' ') != std::string::npos) ++texts[text];
  }
  return texts;
}

class PrintTest : public ::testing::Test {
 protected:
  // The editor's page mark (the silver rule left of the text) of a page beginning at document
  // pixel TOP stands on that row and not two rows above; the editor is scrolled to show it.
  void ExpectPageMarkAt(Integer top) {
    TMemorySurface target(900, 700, 0xFFFFFFFFu);
    TCanvas canvas(&target);
    editor->ScrollToPixel(top - 100);
    const Integer y = top - editor->GetVScrollPos() * editor->GetVScrollUnit();
    editor->PaintTo(canvas, 0, 0);
    ASSERT_GT(y, 2);
    const uint32_t silver = 0xC0C0C0;
    EXPECT_EQ(target.ScanLine(y)[editor->LeftMargin - 10] & 0xFFFFFF, silver) << "mark at " << top;
    EXPECT_NE(target.ScanLine(y - 2)[editor->LeftMargin - 10] & 0xFFFFFF, silver) << "mark at " << top;
  }
  void SetUp() override {
    InitApplication();
    SetFixedMetricsFonts(true);
    RegisterStandardGraphicClasses();
    InstallStyleSectionHooks();
    RegisterDocItemKinds();
    RegisterTableClasses();
    InstallPrintForms();
    InitPageSetupDefaults();
    services = &InstallRecordingServices();
    printers = std::make_shared<TRecordingPrintBackend>();
    SetPrintBackend(printers);
    Printer().Settings = TPrintSettings();
    InstallRecordingPdf();
    opened.clear();
    RecordOpenedFiles();
    sheet = std::make_unique<TFormat>(nullptr);
    sheet->kxTextFormats.GetItem(0)->Unicode = false;
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(0, 0, 900, 700);
    editor = new TCusPageWeaver(form.get());
    editor->SetParent(form.get());
    editor->SetBounds(0, 0, 880, 680);
    editor->SetStyle(sheet.get());
    form->Show();
    // The shown form gave the editor the keyboard, and the editor its empty document the
    // paragraph that holds the caret; the tests build their documents from nothing.
    editor->ClearDocument();
  }
  void TearDown() override {
    form.reset();
    sheet.reset();
    SetPrintBackend(nullptr);
    SetPdfBackendFactory(nullptr);
    SetFileOpener(nullptr);
    SharedSettings().Printing = false;
    InitPageSetupDefaults();
    FreeSharedHintWindow();
    SetFixedMetricsFonts(false);
    DoneApplication();
  }
  // A file the program would show is recorded in Opened, never shown.
  void RecordOpenedFiles() {
    SetFileOpener([this](const std::string& path) {
      opened.push_back(path);
      return true;
    });
  }
  // Every PDF writer records its pages; the last one is Pdf.
  void InstallRecordingPdf() {
    pdf = nullptr;
    SetPdfBackendFactory([this] {
      auto b = std::make_unique<TRecordingPdfBackend>();
      pdf = b.get();
      pdfKeep.push_back(std::move(b));
      return std::unique_ptr<TPdfBackend>(new TForward(pdfKeep.back().get()));
    });
  }
  // Hands the recording backend's calls through, so the test keeps the backend after the writer
  // has dropped its own.
  struct TForward : TPdfBackend {
    explicit TForward(TPdfBackend* b) : B(b) {}
    TPdfBackend* B;
    bool Begin(const TPdfPageSize& s, TStream& out, std::string& e) override { return B->Begin(s, out, e); }
    void DrawImage(const TPdfImage& i, double x, double y, double w, double h) override {
      B->DrawImage(i, x, y, w, h);
    }
    void NewPage() override { B->NewPage(); }
    bool End(std::string& e) override { return B->End(e); }
  };

  TkxCustomValue* Doc() { return editor->GetValue(); }
  void AddText(TkxCustomValue* doc, const std::string& text, bool newPara = true) {
    TCusDocElement* item = CreateDocItem(0, doc);
    item->ParaNo = 0;
    if (!newPara) item->ItemOptions = kxioSameAsPrev;
    doc->AppendItem(text, item);
  }
  void AddUnicodeText(TkxCustomValue* doc, const std::u16string& text) {
    TCusDocElement* item = CreateDocItem(0, doc);
    item->ParaNo = 0;
    item->ItemOptions = kxioUnicode;
    AnsiString raw(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    doc->AppendItem(raw, item);
  }
  // A table as the insert-table command makes it: its column numbers in its number row.
  TInForm* AddTable(Integer rows, Integer cols, const std::string& name) {
    TInForm* t = TInForm::CreateSized(rows, cols, Doc(), name);
    t->NumberRow = true;
    Doc()->AppendItem(name, t);
    for (Integer r = 0; r < rows; ++r)
      for (Integer c = 0; c < cols; ++c) {
        TInFormCell* cell = t->GetCell(r, c);
        cell->Clear();
        AddText(cell, r == 0 ? std::to_string(c) : "r" + std::to_string(r));
      }
    return t;
  }
  // Lays the document out as printing does and paginates it.
  // The screen: the editor laid out on its page. Every row of every table stands there as high
  // as its text needs, a number row 12 pixels; what it shows is every text of the document and
  // of the cells of its tables at any depth, the number rows' digits aside. The document on one
  // page, printed and in the PDF's look, paints exactly those texts; they are given back.
  std::map<std::string, Integer> ExpectPrintedAsShown() {
    editor->UpdatePageGeometry(true);
    editor->Reformat();
    std::map<std::string, Integer> shown;
    std::function<void(TkxCustomValue&)> walk = [&](TkxCustomValue& v) {
      for (Integer i = 0; i < v.ItemCount(); ++i) {
        if (v.IsTextItem(i) && !v.GetItemText(i).empty()) ++shown[WideToUtf8(v.GetItemTextW(i))];
        auto* t = dynamic_cast<TInForm*>(v.GetItem(i));
        if (!t) continue;
        ASSERT_TRUE(t->LayoutState);
        for (Integer r = 0; r < t->RowCount(); ++r) {
          const Integer h = t->LayoutState->RowHeights[size_t(r)];
          if (r == 0 && t->HasNumberRow()) {
            EXPECT_EQ(h, 12);
            continue;
          }
          EXPECT_GT(h, 12) << v.GetItemText(i) << " row " << r;
          for (Integer c = 0; c < t->Rows->GetRow(r)->Count(); ++c)
            if (TInFormCell* cell = t->GetCell(r, c)) walk(*cell);
        }
      }
    };
    walk(*Doc());
    auto e = Paginate();
    EXPECT_EQ(e->PageCount, 1);
    for (bool pdfLook : {false, true}) {
      SCOPED_TRACE(pdfLook ? "pdf" : "print");
      e->PdfLook = pdfLook;
      TRecordingCanvas page(e->PaperWidth, e->PaperHeight);
      e->Target = &page;
      e->PaintPage(0, true);
      EXPECT_EQ(DrawnTexts(page.Calls), shown);
      e->Target = nullptr;
    }
    return shown;
  }
  std::unique_ptr<TPageEngine> Paginate() {
    editor->UpdatePageGeometry(true);
    editor->SetPrintingFlag(true);
    editor->Reformat();
    auto e = std::make_unique<TPageEngine>(editor);
    e->Prepare();
    return e;
  }
  // Every page holds its blocks within the body, unless it holds a single oversized block.
  void ExpectPagesFit(const TPageEngine& e) {
    ASSERT_FALSE(e.Pages.empty());
    for (size_t p = 0; p < e.Pages.size(); ++p) {
      const TPageSpan& s = e.Pages[p];
      Integer top = -1, bottom = 0, count = 0;
      for (const TLineBlock& b : e.Blocks) {
        const bool after = b.Line > s.FirstLine || (b.Line == s.FirstLine && (s.FirstRow < 0 || b.Row >= s.FirstRow));
        const bool before = b.Line < s.LastLine || (b.Line == s.LastLine && (s.LastRow < 0 || b.Row <= s.LastRow));
        if (!after || !before) continue;
        if (top < 0) top = b.Top;
        bottom = std::max(bottom, b.Top + b.Height - b.Extra);
        ++count;
      }
      EXPECT_GT(count, 0) << "page " << p << " is empty";
      if (count > 1) { EXPECT_LE(bottom - top, e.BodyHeight) << "page " << p; }
    }
  }
  static Integer InkIn(TBitmap& bmp, const TRect& r) {
    Integer ink = 0;
    for (Integer y = std::max(0, r.Top); y < std::min(bmp.GetHeight(), r.Bottom); ++y)
      for (Integer x = std::max(0, r.Left); x < std::min(bmp.GetWidth(), r.Right); ++x)
        ink += (bmp.ScanLine(y)[x] & 0xFFFFFF) != 0xFFFFFF;
    return ink;
  }

  TRecordingServices* services = nullptr;
  std::shared_ptr<TRecordingPrintBackend> printers;
  TRecordingPdfBackend* pdf = nullptr;
  std::vector<std::unique_ptr<TRecordingPdfBackend>> pdfKeep;
  std::vector<std::string> opened;
  std::unique_ptr<TFormat> sheet;
  std::unique_ptr<TForm> form;
  TCusPageWeaver* editor = nullptr;
};

TEST_F(PrintTest, GeometryOfPaperAndMargins) {
  struct Case {
    Word code;
    Integer w, h;
    Byte orientation;
    Integer left;
    Integer paperW, paperH, marginL, bodyW, bodyH;
  };
  const Case cases[] = {
      {9, 2100, 2970, 1, 250, 794, 1123, 94, 643, 971},   // A4, the default margins
      {9, 2100, 2970, 1, 255, 794, 1123, 96, 641, 971},   // margins to the tenth: 25.5 mm
      {9, 2100, 2970, 1, 318, 794, 1123, 120, 617, 971},  // 31.8 mm, not 31 mm's 117 pixels
      {8, 2970, 4200, 1, 250, 1123, 1587, 94, 972, 1435},  // A3
      {9, 2100, 2970, 2, 250, 1123, 794, 94, 972, 642},   // A4 landscape
  };
  for (const Case& c : cases) {
    TPageSetupRec& rec = PageSetupRec();
    rec.PaperCode = c.code;
    rec.PaperWidth = c.w;
    rec.PaperHeight = c.h;
    rec.Orientation = c.orientation;
    rec.LeftMargin = c.left;
    TPageEngine e(editor);
    e.CalcPaperSize();
    e.CalcMargins();
    e.CalcBodySize();
    EXPECT_EQ(e.PaperWidth, c.paperW);
    EXPECT_EQ(e.PaperHeight, c.paperH);
    EXPECT_EQ(e.LeftMargin, c.marginL);
    EXPECT_EQ(e.TopMargin, 76);
    EXPECT_EQ(e.RightMargin, 57);
    EXPECT_EQ(e.BodyWidth, c.bodyW);
    EXPECT_EQ(e.BodyHeight, c.bodyH);
  }
}

TEST_F(PrintTest, HeaderAndFooterCodes) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"\xB5\xDA&P\xD2\xB3 \xD7\xDC\xD2\xB3\xCA\xFD&S", "\xB5\xDA" "2\xD2\xB3 \xD7\xDC\xD2\xB3\xCA\xFD" "5"},
      {"&T &p/&s", "&T 2/5"},
      {"a&&b", "a&b"},
      {"x", "x"},
      {"&px", "2x"},
      {"&d!", "D!"},
      {"end&", "end&"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandHeaderFooterText(c.text, 2, 5, "D"), c.expected) << c.text;
}

TEST_F(PrintTest, TextPagesBreakBetweenVisualLinesAndHonourPageBreaks) {
  for (Integer i = 0; i < 200; ++i) AddText(Doc(), "line " + std::to_string(i));
  Doc()->GetItem(150)->ItemOptions |= kxioPageBreakBefore;
  auto e = Paginate();
  EXPECT_GT(e->PageCount, 2);
  ExpectPagesFit(*e);
  // Consecutive pages join without gap or overlap.
  for (size_t p = 1; p < e->Pages.size(); ++p) EXPECT_EQ(e->Pages[p].FirstLine, e->Pages[p - 1].LastLine + 1);
  bool breakStartsPage = false;
  for (const TPageSpan& s : e->Pages)
    breakStartsPage |= Doc()->GetItem(editor->GetValue()->Lines[s.FirstLine]->ItemNo) == Doc()->GetItem(150);
  EXPECT_TRUE(breakStartsPage);
  EXPECT_EQ(e->Pages.back().LastLine, editor->GetValue()->Lines.Count() - 1);
}

TEST_F(PrintTest, TablesBreakBetweenRowsAndRowZeroHasNoHeightWhilePrinting) {
  AddText(Doc(), "before");
  TInForm* t = AddTable(120, 3, "form1");
  AddText(Doc(), "after");
  auto e = Paginate();
  ASSERT_GT(e->PageCount, 1);
  ExpectPagesFit(*e);
  // The second page continues the table at the row after the first page's last row.
  const TPageSpan& p0 = e->Pages[0];
  const TPageSpan& p1 = e->Pages[1];
  EXPECT_GE(p0.LastRow, 1);
  EXPECT_EQ(p1.FirstLine, p0.LastLine);
  EXPECT_EQ(p1.FirstRow, p0.LastRow + 1);
  EXPECT_EQ(t->LayoutState->RowHeights[0], 0);
  editor->SetPrintingFlag(false);
  editor->Reformat();
  EXPECT_EQ(t->LayoutState->RowHeights[0], 12);
}

TEST_F(PrintTest, TheEditorsPagesAreThePrintedPages) {
  // Text, tables that break between rows and asked-for page breaks: pages that end short of the
  // body, so that dividing the height by the body would drift from the printed pages.
  for (Integer i = 0; i < 240; ++i) {
    AddText(Doc(), "clause " + std::to_string(i));
    if (i % 40 == 20) AddTable(9, 3, "T" + std::to_string(i));
  }
  for (Integer item : {30, 75, 100, 150}) Doc()->GetItem(item)->ItemOptions |= kxioPageBreakBefore;
  auto e = Paginate();
  ASSERT_GT(e->PageCount, 4);
  TMemorySurface target(900, 700, 0xFFFFFFFFu);
  TCanvas canvas(&target);
  editor->PaintTo(canvas, 0, 0);
  EXPECT_EQ(editor->GetPageCount(), e->PageCount);
  // The caret on a page's first line names that page, and on the line before it the page before.
  auto* v = dynamic_cast<TDocValue*>(editor->GetValue());
  ASSERT_NE(v, nullptr);
  for (size_t p = 1; p < e->Pages.size(); ++p) {
    const TPageSpan& s = e->Pages[p];
    if (s.FirstRow >= 0) continue;  // a page that begins inside a table
    const TCanvasLine* first = v->Lines[s.FirstLine];
    v->SetCaretAtItem(first->ItemNo, first->Offset, false);
    EXPECT_EQ(editor->GetCaretPage(), Integer(p) + 1) << "line " << s.FirstLine;
    const TCanvasLine* before = v->Lines[s.FirstLine - 1];
    if (e->Pages[p - 1].LastRow >= 0 || !before) continue;
    v->SetCaretAtItem(before->ItemNo, before->Offset, false);
    EXPECT_EQ(editor->GetCaretPage(), Integer(p)) << "line " << s.FirstLine - 1;
  }
}

// A long contract with tables (each with its number row), a table row and items that ask for a
// page break, and paragraphs that wrap, at margins in tenths of a millimetre: the editor on
// screen (its page count, the caret's page and the margin marks), the preview, the printer and
// the PDF begin every page at the same place, and the printed pages leave the number rows out.
TEST_F(PrintTest, EveryViewBeginsThePagesAtTheSamePlace) {
  const std::string wrapping = Utf8ToAnsi(std::string(60, 'x') + "甲方应当按期支付租金并保证车辆完好，乙方应当按约定交付车辆。", 936);
  std::vector<TInForm*> tables;
  for (Integer i = 0; i < 150; ++i) {
    AddText(Doc(), i % 7 == 3 ? wrapping : "clause " + std::to_string(i));
    if (i % 25 == 10) tables.push_back(AddTable(14, 3, "T" + std::to_string(i)));
  }
  for (Integer item : {40, 121}) Doc()->GetItem(item)->ItemOptions |= kxioPageBreakBefore;
  tables[2]->Rows->GetRow(6)->RowPageBreakBefore = true;
  PageHeaderText().clear();
  // Each view's pages, taken inside the command, where the view paginates.
  struct TViewPages {
    std::vector<std::pair<Integer, Integer>> Starts;
    Integer Count = -1;
    Integer Top = -1, Body = -1;  // the top margin and the body height the view cut with
  };
  auto startsOf = [](const std::vector<TPageSpan>& pages) {
    std::vector<std::pair<Integer, Integer>> starts;
    for (const TPageSpan& p : pages) starts.emplace_back(p.FirstLine, p.FirstRow);
    return starts;
  };
  TViewPages preview, printed, exported;
  const TEditorPrintHooks saved = EditorPrintHooks();
  EditorPrintHooks().Print = [&](TCusPageWeaver* e, bool dialog) {
    TPageEngine engine(e);
    engine.Prepare();
    printed.Starts = startsOf(engine.Pages);
    std::tie(printed.Top, printed.Body) = std::make_pair(engine.TopMargin, engine.BodyHeight);
    saved.Print(e, dialog);
  };
  EditorPrintHooks().ExportToPdf = [&](TCusPageWeaver* e, const std::string& file, bool show) {
    TFPDF engine(e);
    engine.Prepare();
    exported.Starts = startsOf(engine.Pages);
    std::tie(exported.Top, exported.Body) = std::make_pair(engine.TopMargin, engine.BodyHeight);
    saved.ExportToPdf(e, file, show);
  };
  test::TempDir dir;
  auto* v = dynamic_cast<TDocValue*>(editor->GetValue());
  ASSERT_NE(v, nullptr);
  for (Integer margin : {200, 254, 318}) {
    SCOPED_TRACE("margins " + std::to_string(margin));
    TPageSetupRec& rec = PageSetupRec();
    rec.LeftMargin = rec.TopMargin = rec.RightMargin = rec.BottomMargin = margin;
    editor->UpdatePageGeometry(true);
    EXPECT_EQ(editor->TopMargin, PageTenthsToPixels(margin));  // 31.8 mm is 120 pixels, not 31 mm's 117
    // The screen's blocks stand where the print layout puts them, number rows left out.
    const std::vector<TLineBlock> screen = BuildPageBlocks(v);
    TMemorySurface target(900, 700, 0xFFFFFFFFu);
    TCanvas canvas(&target);
    editor->PaintTo(canvas, 0, 0);
    const Integer screenCount = editor->GetPageCount();
    const Integer screenBody = PageGlobals().BodyHeight;
    EXPECT_EQ(screenBody, 1123 - 2 * PageTenthsToPixels(margin));  // A4 less margins to the tenth

    services->Dialogs.ModalScripts.push_back([&](TForm& f) -> Integer {
      auto& p = static_cast<TFPreviewNew&>(f);
      preview.Starts = startsOf(p.Pages);
      preview.Count = p.PageCount;
      std::tie(preview.Top, preview.Body) = std::make_pair(p.TopMargin, p.BodyHeight);
      EXPECT_EQ(p.Label1->GetCaption(), "/" + std::to_string(screenCount));
      const std::vector<TLineBlock> print = BuildPageBlocks(v);
      EXPECT_EQ(print.size(), screen.size());
      for (size_t b = 0; b < std::min(print.size(), screen.size()); ++b) {
        const auto printedAt = std::make_tuple(print[b].Line, print[b].Row, print[b].Top, print[b].Height);
        const auto screenAt = std::make_tuple(screen[b].Line, screen[b].Row, screen[b].Top, screen[b].Height);
        EXPECT_EQ(printedAt, screenAt) << "block " << b;
        EXPECT_EQ(print[b].Lift, 0) << "block " << b;
        if (printedAt != screenAt) break;
      }
      return mrCancel;
    });
    editor->PrintPreview();
    printers->Pages.clear();
    editor->Print(false);
    printed.Count = Integer(printers->Pages.size());
    editor->ExportToPdf(dir / "out.pdf", false);
    ASSERT_NE(pdf, nullptr);
    exported.Count = Integer(pdf->Pages.size());

    EXPECT_GE(screenCount, 6);
    for (const TViewPages* view : {&preview, &printed, &exported}) {
      EXPECT_EQ(view->Count, screenCount);
      EXPECT_EQ(view->Starts, preview.Starts);
      EXPECT_EQ(std::make_pair(view->Top, view->Body), std::make_pair(editor->TopMargin, screenBody));
    }
    // The caret on a page's first line names that page, on the line before it the page before.
    Integer firstTable = 0;
    while (v->GetItem(v->Lines[firstTable]->ItemNo) != tables[0]) ++firstTable;
    Integer afterTable = 0;  // the first page that begins on a line after a table
    for (size_t p = 1; p < preview.Starts.size(); ++p) {
      const auto [line, row] = preview.Starts[p];
      if (row >= 0) continue;  // a page that begins inside a table
      if (afterTable == 0 && line > firstTable) afterTable = Integer(p);
      const TCanvasLine* first = v->Lines[line];
      v->SetCaretAtItem(first->ItemNo, first->Offset, false);
      EXPECT_EQ(editor->GetCaretPage(), Integer(p) + 1) << "line " << line;
      const TCanvasLine* before = v->Lines[line - 1];
      if (v->GetItemStyle(before->ItemNo) == -60) continue;
      v->SetCaretAtItem(before->ItemNo, before->Offset, false);
      EXPECT_EQ(editor->GetCaretPage(), Integer(p)) << "line " << line - 1;
    }
    EXPECT_EQ(PageGlobals().BodyHeight, screenBody);  // as the caret's page left it
    // The margin mark of a page that begins after tables stands on its first line's top.
    ASSERT_GT(afterTable, 0);
    const Integer top = v->Lines[preview.Starts[size_t(afterTable)].first]->Top;
    ExpectPageMarkAt(top);
    editor->ScrollToPixel(0);
  }
  EditorPrintHooks() = saved;
}

// A contract stored by a program that rounded its margins of 31.8 mm to whole millimetres (117
// pixels, text 552 wide) is laid out on its page when it is opened; one stored without margins
// stays without them.
TEST_F(PrintTest, AContractStoredWithMarginsRoundedToMillimetresIsLaidOutOnItsPage) {
  for (Integer i = 0; i < 20; ++i) AddText(Doc(), "line " + std::to_string(i));
  TPageSetupRec& rec = PageSetupRec();
  rec.LeftMargin = rec.TopMargin = rec.RightMargin = rec.BottomMargin = 318;
  editor->UpdatePageGeometry(true);
  const TPageGeometry g = PageGeometryOf(rec);
  ASSERT_EQ(std::make_tuple(g.Left, g.Top, g.TextWidth), std::make_tuple(120, 120, 553));
  editor->LeftMargin = editor->TopMargin = editor->RightMargin = editor->BottomMargin = 117;
  editor->MinTextWidth = editor->MaxTextWidth = 552;
  const std::string rounded = editor->SaveToString();
  editor->LeftMargin = editor->TopMargin = editor->RightMargin = editor->BottomMargin = 0;
  const std::string bare = editor->SaveToString();
  editor->LoadFromString(rounded);
  EXPECT_EQ(std::make_tuple(editor->LeftMargin, editor->TopMargin, editor->RightMargin,
                            editor->BottomMargin, editor->MaxTextWidth),
            std::make_tuple(120, 120, 120, 120, 553));
  EXPECT_EQ(editor->GetValue()->Lines[0]->Top, 120);
  editor->LoadFromString(bare);
  EXPECT_EQ(editor->TopMargin, 0);
}

// A picture taller than the body takes a page of its own and goes on on the next page, where
// the next paragraph follows it; painted, it stops at the body's bottom: the footer margin stays
// clear.
TEST_F(PrintTest, ABlockTallerThanTheBodyIsCutAtTheBody) {
  auto bmp = std::make_unique<TBitmap>(100, 1400);
  TKxPictureEle* pic = TKxPictureEle::New(0, std::move(bmp), Doc());
  Doc()->AppendItem("", pic);
  AddText(Doc(), "next");
  auto e = Paginate();
  ASSERT_EQ(e->PageCount, 2);
  EXPECT_EQ(e->Pages[0].FirstLine, 0);
  EXPECT_EQ(e->Pages[0].LastLine, 0);
  EXPECT_EQ(e->Pages[1].FirstLine, 0);
  EXPECT_EQ(e->Pages[1].Into, e->BodyHeight);
  EXPECT_EQ(e->Pages[1].LastLine, 1);
  TBitmap page(e->PaperWidth, e->PaperHeight);
  e->Target = page.Canvas();
  e->MarginMarks = false;
  PageFooterText().clear();
  PageHeaderText().clear();
  e->PaintPage(0, true);
  const Integer bodyBottom = e->TopMargin + e->BodyHeight;
  EXPECT_EQ(InkIn(page, TRect{0, bodyBottom, e->PaperWidth, e->PaperHeight}), 0);
}

// A photo on one line with its label ("现场照片3：" and the picture, a contract's 附图), a photo
// alone, one taller than a page, and photos in table rows, after text that leaves less room on
// the page than the photo needs: the printer, the preview and the PDF print a photo that fits a
// page whole on the next page, and one taller than a page from the top of a new page on, cut at
// the body, every row of it printed once. The status bar names the page a photo begins on (and
// that of the label beside it, printed on the photo's last page), and the editor's page marks
// stand on the photo's top.
TEST_F(PrintTest, APhotoThatDoesNotFitThePagePrintsWholeOnTheNext) {
  PageHeaderText().clear();
  PageFooterText().clear();
  const TColor colours[] = {clRed, clLime};
  struct TCase {
    const char* Name;
    bool Label;         // the label beside the photo
    Integer Heights[2];  // the photos' heights (0: none), in the text or in rows 1 and 2 of a table
    bool InTable;
  };
  const TCase cases[] = {
      {"beside its label", true, {600, 0}, false},
      {"alone", false, {600, 0}, false},
      {"taller than a page", true, {2300, 0}, false},
      {"in table rows", false, {600, 1500}, true},
  };
  const Integer width = 200;
  auto photo = [&](TkxCustomValue* doc, Integer height, TColor colour) {
    auto bmp = std::make_unique<TBitmap>(width, height);
    bmp->Canvas()->Brush()->SetColor(colour);
    bmp->Canvas()->FillRect(TRect{0, 0, width, height});
    return TKxPictureEle::New(0, std::move(bmp), doc);
  };
  // The pixels of a colour on each page.
  auto count = [](const TPixelSurface& s, TColor colour) {
    const uint32_t want = ColorToPixel(colour) & 0xFFFFFF;
    Integer n = 0;
    for (Integer y = 0; y < s.Height(); ++y)
      for (Integer x = 0; x < s.Width(); ++x) n += (s.ScanLine(y)[x] & 0xFFFFFF) == want;
    return n;
  };
  test::TempDir dir;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    editor->ClearDocument();
    editor->SetPrintingFlag(false);
    for (Integer i = 0; i < 40; ++i) AddText(Doc(), "clause " + std::to_string(i));
    Integer photoItems[2] = {-1, -1};
    TInForm* table = nullptr;
    if (c.InTable) {
      table = AddTable(3, 2, "form1");
      for (Integer k = 0; k < 2; ++k) {
        TInFormCell* cell = table->GetCell(k + 1, 1);
        cell->Clear();
        cell->AppendItem("", photo(cell, c.Heights[k], colours[k]));
      }
    } else {
      if (c.Label) AddText(Doc(), Utf8ToAnsi("现场照片3：", 936));
      TKxPictureEle* pic = photo(Doc(), c.Heights[0], colours[0]);
      if (c.Label) pic->ItemOptions = kxioSameAsPrev;
      photoItems[0] = Doc()->ItemCount();
      Doc()->AppendItem("", pic);
    }
    AddText(Doc(), "after");
    auto e = Paginate();
    ASSERT_GE(e->PageCount, 2);
    // Each photo's draw line as laid out for print (a picture's line is its size and a pixel
    // about it, the photo printed inside it at its own size, as on the screen).
    TSize drawn[2];
    for (Integer k = 0; k < 2; ++k) {
      if (c.Heights[k] == 0) continue;
      auto* value = table ? dynamic_cast<TkxCusRichValue*>(table->GetCell(k + 1, 1)->GetEditingValue())
                          : editor->GetValue();
      ASSERT_NE(value, nullptr);
      const Integer item = table ? 0 : photoItems[k];
      for (Integer i = 0; i < value->Lines.Count(); ++i)
        if (value->Lines[i]->ItemNo == item) drawn[k] = TSize{value->Lines[i]->Width, value->Lines[i]->Height};
      ASSERT_GE(drawn[k].cy, c.Heights[k]);
    }

    // Each view's pages as pixels: the printer's, the preview's and the PDF's.
    std::vector<std::pair<std::string, std::vector<std::unique_ptr<TMemorySurface>>>> views;
    printers->Pages.clear();
    editor->Print(false);
    views.emplace_back("printer", std::move(printers->Pages));
    printers->Pages.clear();
    std::vector<std::unique_ptr<TMemorySurface>> previewed;
    services->Dialogs.ModalScripts.push_back([&](TForm& f) -> Integer {
      auto& p = static_cast<TFPreviewNew&>(f);
      EXPECT_EQ(p.PageCount, e->PageCount);
      p.BtnFirstClick(nullptr);
      for (Integer i = 0; i < p.PageCount; ++i, p.BtnNextClick(nullptr)) {
        EXPECT_EQ(p.PageIndex, i);
        auto copy = std::make_unique<TMemorySurface>(p.Image2.GetWidth(), p.Image2.GetHeight());
        for (Integer y = 0; y < copy->Height(); ++y)
          std::memcpy(copy->ScanLine(y), p.Image2.Surface().ScanLine(y), size_t(copy->Width()) * 4);
        previewed.push_back(std::move(copy));
      }
      return mrCancel;
    });
    editor->PrintPreview();
    views.emplace_back("preview", std::move(previewed));
    editor->ExportToPdf(dir / "photo.pdf", false);
    ASSERT_NE(pdf, nullptr);
    std::vector<std::unique_ptr<TMemorySurface>> exported;
    for (auto& page : pdf->Pages) {
      ASSERT_EQ(page.Images.size(), 1u);
      exported.push_back(std::move(page.Images[0].Pixels));
    }
    views.emplace_back("pdf", std::move(exported));

    Integer firstPage[2] = {-1, -1};  // the page each photo begins on, in the printer's pages
    for (auto& [view, pages] : views) {
      SCOPED_TRACE(view);
      ASSERT_EQ(Integer(pages.size()), e->PageCount);
      for (Integer k = 0; k < 2; ++k) {
        if (c.Heights[k] == 0) continue;
        const Integer w = drawn[k].cx - 2, h = drawn[k].cy - 2;
        std::vector<Integer> perPage;
        for (auto& page : pages) perPage.push_back(count(*page, colours[k]));
        const auto first = std::find_if(perPage.begin(), perPage.end(), [](Integer n) { return n > 0; });
        ASSERT_NE(first, perPage.end()) << "photo " << k << " is not printed";
        Integer sum = 0;
        for (Integer n : perPage) sum += n;
        EXPECT_EQ(sum, w * h) << "photo " << k << ": every row printed once";
        EXPECT_GT(first - perPage.begin(), 0) << "photo " << k << " begins on the first page";
        if (h <= e->BodyHeight) {
          EXPECT_EQ(*first, w * h) << "photo " << k << " is cut";
        } else {
          // From the top of a page on (the photo a pixel below its line's top), a body's height a
          // page.
          if (!c.InTable) {
            EXPECT_EQ(*first, w * (e->BodyHeight - 1)) << "photo " << k;
          }
          for (Integer n : perPage) EXPECT_LE(n, w * e->BodyHeight);
        }
        if (view == "printer") firstPage[k] = Integer(first - perPage.begin());
        EXPECT_EQ(firstPage[k], Integer(first - perPage.begin())) << "photo " << k;
      }
    }

    // The status bar: the caret on the photo names the page it begins on; on the text after it,
    // the last page. The pages are cut from the editor's own layout.
    editor->SetPrintingFlag(false);
    editor->Reformat();
    auto* v = dynamic_cast<TDocValue*>(editor->GetValue());
    ASSERT_NE(v, nullptr);
    if (table) {
      v->SetCaretAtItem(40, 0, false);
      for (Integer k = 0; k < 2; ++k) {
        table->FocusRow = k + 1;
        EXPECT_EQ(editor->GetCaretPage(), firstPage[k] + 1) << "row " << k + 1;
      }
      table->FocusRow = -1;
    } else {
      v->SetCaretAtItem(photoItems[0], 1, false);
      EXPECT_EQ(editor->GetCaretPage(), firstPage[0] + 1);
      if (c.Label) {
        v->SetCaretAtItem(photoItems[0] - 1, 1, false);
        EXPECT_EQ(editor->GetCaretPage(), c.Heights[0] > e->BodyHeight ? e->PageCount : firstPage[0] + 1)
            << "the label";
      }
    }
    v->SetCaretAtItem(v->ItemCount() - 1, 1, false);
    EXPECT_EQ(editor->GetCaretPage(), e->PageCount) << "the text after the photo";

    // The page marks of the screen: the page after the text begins on the photo's top, and a
    // photo taller than the body is cut a body's height below it.
    if (!table) {
      const TCanvasLine* line = nullptr;
      for (Integer i = 0; i < v->Lines.Count(); ++i)
        if (v->Lines[i]->ItemNo == photoItems[0]) line = v->Lines[i];
      ASSERT_NE(line, nullptr);
      std::vector<Integer> marks{line->Top};
      if (c.Heights[0] > e->BodyHeight) marks.push_back(line->Top + e->BodyHeight);
      for (Integer top : marks) ExpectPageMarkAt(top);
      editor->ScrollToPixel(0);
    }
  }
}

TEST_F(PrintTest, PagePaintsHeaderUnicodeTextAndNoRowZero) {
  AddText(Doc(), "hello");
  AddUnicodeText(Doc(), u"\uD55C\uAE00");  // Hangul, outside the GBK code page
  AddTable(3, 2, "form1");
  auto e = Paginate();
  TBitmap page(e->PaperWidth, e->PaperHeight);
  e->Target = page.Canvas();
  e->PaintPage(0, true);
  const TCanvasLine* hangul = editor->GetValue()->Lines[1];
  const Integer y = e->TopMargin + hangul->Top - editor->GetValue()->Lines[0]->Top;
  EXPECT_GT(InkIn(page, TRect{hangul->Left, y, hangul->Left + hangul->Width, y + hangul->Height}), 0);
  // The header "&p/&s &d" in the top margin.
  EXPECT_GT(InkIn(page, TRect{e->LeftMargin, 0, e->LeftMargin + e->BodyWidth, e->TopMargin - 2}), 0);
  // The page image is the paper's size, A3 included.
  PageSetupRec().PaperCode = 8;
  PageSetupRec().PaperWidth = 2970;
  PageSetupRec().PaperHeight = 4200;
  TFPreviewNew preview(nullptr, editor);
  preview.Prepare();
  preview.TargetPageImage();
  EXPECT_EQ(preview.Image2.GetHeight(), 1587);
  EXPECT_EQ(preview.Image2.GetWidth(), 1123);
}

// Text in a symbol font prints as the font's own characters: a check-box cell's empty box is the
// byte $A3 in "Wingdings 2", not half a GBK character.
TEST_F(PrintTest, SymbolFontTextPrintsItsOwnCharacters) {
  TFontEx* box = editor->GetStyle()->kxTextFormats.Add();
  box->Assign(editor->GetStyle()->kxTextFormats.GetItem(0));
  box->FontName = "Wingdings 2";
  box->Charset = SYMBOL_CHARSET;
  box->Standard = false;
  AddText(Doc(), "\xA3");
  Doc()->GetItem(0)->StyleNo = editor->GetStyle()->kxTextFormats.Count() - 1;
  auto e = Paginate();
  TRecordingCanvas page(e->PaperWidth, e->PaperHeight);
  e->Target = &page;
  e->PaintPage(0, true);
  bool printed = false;
  for (const TRecordedCall& c : page.CallsNamed("TextOut"))
    printed = printed || c.Text.find("\"\uF0A3\"") != std::string::npos;
  EXPECT_TRUE(printed);
}

// A check box prints its caption whole, also letters GBK lacks (its name keeps them beside the
// GBK form), and a caption GBK holds as ever.
TEST_F(PrintTest, ACheckBoxPrintsItsCaptionWhole) {
  editor->InsertCheckBox(WideString(u"同意😀𠀀"));
  editor->InsertCheckBox(Utf8ToAnsi("押金"));
  auto e = Paginate();
  TRecordingCanvas page(e->PaperWidth, e->PaperHeight);
  e->Target = &page;
  e->PaintPage(0, true);
  std::string printed;
  for (const TRecordedCall& c : page.CallsNamed("TextOut")) printed += c.Text + "\n";
  EXPECT_NE(printed.find("\"同意😀𠀀\""), std::string::npos) << printed;
  EXPECT_NE(printed.find("\"押金\""), std::string::npos) << printed;
  EXPECT_EQ(printed.find("#"), std::string::npos) << printed;
}

// Copies: made by the print system from the pages printed once, when it can; else printed by the
// program, each copy beginning a new sheet (a blank back after a copy that ends on the front of
// a two-sided sheet; not collated, each sheet's pages as many times as copies).
TEST_F(PrintTest, PrintingCopiesCollatedAndNotAndWithoutDialog) {
  for (Integer i = 0; i < 150; ++i) AddText(Doc(), "line " + std::to_string(i));
  editor->UpdatePageGeometry(true);
  // The job carries the document's name.
  editor->DocumentTitle = "甲方租赁合同";
  struct Case {
    bool collate, copying, twoSided;
    Integer from, to;
    std::vector<Integer> order;  // the source pages of the printed sheets, 0 a blank one
  };
  const Case cases[] = {{true, false, false, 2, 3, {2, 3, 2, 3}},  {false, false, false, 2, 3, {2, 2, 3, 3}},
                        {true, true, false, 2, 3, {2, 3}},         {false, true, true, 2, 3, {2, 3}},
                        {true, false, true, 2, 2, {2, 0, 2}},      {true, false, true, 2, 3, {2, 3, 2, 3}},
                        {false, false, true, 1, 3, {1, 2, 1, 2, 3, 0, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.collate << c.copying << c.twoSided << " " << c.from << "-" << c.to);
    printers->Pages.clear();
    printers->Copying = c.copying;
    printers->TwoSided = c.twoSided;
    services->Dialogs.DialogScripts.push_back([&](TCommonDialog& d) {
      auto& p = static_cast<TPrintDialog&>(d);
      EXPECT_EQ(p.MaxPage, 3);
      p.Copies = 2;
      p.Collate = c.collate;
      p.PrintRange = prPageNums;
      p.FromPage = c.from;
      p.ToPage = c.to;
      return true;
    });
    editor->Print(true);
    ASSERT_EQ(printers->Pages.size(), c.order.size());
    EXPECT_EQ(printers->JobSettings.Copies, 2);
    EXPECT_EQ(printers->JobSettings.Collate, c.collate);
    auto same = [&](size_t a, size_t b) {
      const TMemorySurface& x = *printers->Pages[a];
      const TMemorySurface& y = *printers->Pages[b];
      for (Integer row = 0; row < x.Height(); ++row)
        if (!std::equal(x.ScanLine(row), x.ScanLine(row) + x.Width(), y.ScanLine(row))) return false;
      return true;
    };
    auto blank = [&](size_t a) {
      const TMemorySurface& x = *printers->Pages[a];
      for (Integer row = 0; row < x.Height(); ++row)
        for (Integer col = 0; col < x.Width(); ++col)
          if ((x.ScanLine(row)[col] & 0xFFFFFF) != 0xFFFFFF) return false;
      return true;
    };
    for (size_t a = 0; a < c.order.size(); ++a) {
      EXPECT_EQ(blank(a), c.order[a] == 0) << a;
      for (size_t b = a + 1; b < c.order.size(); ++b)
        EXPECT_EQ(same(a, b), c.order[a] == c.order[b]) << a << " " << b;
    }
    EXPECT_EQ(printers->Jobs.back(), "甲方租赁合同");
  }
  printers->Copying = printers->TwoSided = false;
  // A job shows the busy pointer while its pages are made, and the pointer of each control after.
  struct TBusyRecording : TRecordingPrintBackend {
    std::vector<TCursor> Seen;
    void PrintPage(const TPixelSurface& page) override {
      Seen.push_back(Screen().GetCursor());
      TRecordingPrintBackend::PrintPage(page);
    }
  };
  auto busy = std::make_shared<TBusyRecording>();
  SetPrintBackend(busy);
  editor->Print(false);
  EXPECT_EQ(busy->Seen, std::vector<TCursor>(3, crHourGlass));
  EXPECT_EQ(Screen().GetCursor(), crDefault);
  SetPrintBackend(printers);
  // A cancelled dialog prints nothing; no dialog prints every page once.
  printers->Pages.clear();
  editor->Print(true);
  EXPECT_TRUE(printers->Pages.empty());
  editor->Print(false);
  EXPECT_EQ(printers->Pages.size(), 3u);
  EXPECT_FALSE(SharedSettings().Printing);
}

// The pages go where the print dialog says: to the printer chosen there, or into the file chosen
// with "print to file" (a PDF of the pages, written by the toolkit's printer).
TEST_F(PrintTest, ThePrinterOrFileChosenInThePrintDialogTakesThePages) {
  for (Integer i = 0; i < 150; ++i) AddText(Doc(), "line " + std::to_string(i));
  editor->UpdatePageGeometry(true);
  printers->PrinterNames = {"Recording Printer", "Office Laser"};
  services->Dialogs.DialogScripts.push_back([](TCommonDialog& d) {
    static_cast<TPrintDialog&>(d).PrinterName = "Office Laser";
    return true;
  });
  editor->Print(true);
  EXPECT_EQ(printers->Pages.size(), 3u);
  EXPECT_EQ(printers->JobSettings.PrinterName, "Office Laser");
  EXPECT_EQ(printers->JobSettings.OutputFile, "");

  // The toolkit's printer writes the file: installed here, whichever test started the toolkit.
  InitQtGraphicsBackend();
  InstallQtPrintBackend();
  RecordOpenedFiles();
  test::TempDir dir;
  const std::string file = dir / "print.pdf";
  services->Dialogs.DialogScripts.push_back([&](TCommonDialog& d) {
    auto& p = static_cast<TPrintDialog&>(d);
    p.PrintToFile = true;
    p.FileName = file;
    return true;
  });
  editor->Print(true);
  std::ifstream in(file, std::ios::binary);
  const std::string pdfFile((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(pdfFile.substr(0, 5), "%PDF-");
  EXPECT_NE(pdfFile.find("/Count 3"), std::string::npos);
  EXPECT_EQ(Printer().Settings.OutputFile, "");  // the next job goes to the printer again
}

// An A5 contract printed through the toolkit's printer (into a PDF file, read back with
// pdftoppm): on its own paper the page stands where the preview shows it, from the paper's edge
// (no band of the toolkit's default margins), and on the same paper turned to landscape in the
// print dialog ("属性") it is scaled whole onto the sheet: the photo at the foot of its body
// prints too.
TEST_F(PrintTest, ThePageGoesOnTheSheetWholeWhereThePreviewShowsIt) {
  if (std::system("command -v pdftoppm >/dev/null") != 0) GTEST_SKIP() << "poppler-utils missing";
  PageHeaderText().clear();
  PageSetupRec().PaperCode = 11;
  PageSetupRec().PaperWidth = 1480;
  PageSetupRec().PaperHeight = 2100;
  auto photo = [&](Integer w, Integer h, TColor colour) {
    auto bmp = std::make_unique<TBitmap>(w, h);
    bmp->Canvas()->Brush()->SetColor(colour);
    bmp->Canvas()->FillRect(TRect{0, 0, w, h});
    Doc()->AppendItem("", TKxPictureEle::New(0, std::move(bmp), Doc()));
  };
  photo(100, 60, TColor(0xFF00FF));
  photo(100, 460, clWhite);
  photo(100, 40, TColor(0xFFFF00));  // cyan, near the foot of the body
  editor->UpdatePageGeometry(true);
  auto e = Paginate();
  ASSERT_EQ(e->PageCount, 1);
  const TCanvasLine* foot = editor->GetValue()->Lines[editor->GetValue()->Lines.Count() - 1];
  ASSERT_NE(foot, nullptr);
  const Integer footTop = e->TopMargin + foot->Top - editor->GetValue()->Lines[0]->Top;
  ASSERT_GT(footTop, 560) << "the cyan photo stands where a landscape A5 sheet would cut it";
  editor->SetPrintingFlag(false);
  InitQtGraphicsBackend();
  InstallQtPrintBackend();
  RecordOpenedFiles();
  test::TempDir dir;
  // The pixels of the page at 96 per inch, and the box of a colour on it.
  struct TSheet {
    Integer Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;
    TRect Box(uint32_t rgb) const {
      TRect r{Width, Height, -1, -1};
      for (Integer y = 0; y < Height; ++y)
        for (Integer x = 0; x < Width; ++x) {
          const uint32_t p = Pixels[size_t(y * Width + x)];
          const int dr = int(p >> 16 & 0xFF) - int(rgb >> 16 & 0xFF), dg = int(p >> 8 & 0xFF) - int(rgb >> 8 & 0xFF),
                    db = int(p & 0xFF) - int(rgb & 0xFF);
          if (std::abs(dr) + std::abs(dg) + std::abs(db) > 60) continue;
          r.Left = std::min(r.Left, x), r.Top = std::min(r.Top, y);
          r.Right = std::max(r.Right, x + 1), r.Bottom = std::max(r.Bottom, y + 1);
        }
      return r;
    }
  };
  auto print = [&](TPrinterOrientation sheet, const std::string& name) {
    const std::string file = dir / (name + ".pdf");
    services->Dialogs.DialogScripts.push_back([&, file, sheet](TCommonDialog& d) {
      auto& p = static_cast<TPrintDialog&>(d);
      p.PrintToFile = true;
      p.FileName = file;
      Printer().Settings.Orientation = sheet;  // the paper turned in "属性"
      return true;
    });
    editor->Print(true);
    TSheet out;
    const std::string ppm = dir / name;
    if (std::system(("pdftoppm -r 96 -singlefile '" + file + "' '" + ppm + "'").c_str()) != 0) return out;
    std::ifstream in(ppm + ".ppm", std::ios::binary);
    std::string magic;
    int max = 0;
    in >> magic >> out.Width >> out.Height >> max;
    in.get();
    std::string bytes(size_t(out.Width * out.Height * 3), '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    for (size_t i = 0; i < bytes.size(); i += 3)
      out.Pixels.push_back(uint32_t(Byte(bytes[i])) << 16 | uint32_t(Byte(bytes[i + 1])) << 8 | Byte(bytes[i + 2]));
    return out;
  };
  const TSheet portrait = print(poPortrait, "portrait");
  ASSERT_NEAR(portrait.Width, e->PaperWidth, 2);
  ASSERT_NEAR(portrait.Height, e->PaperHeight, 2);
  const TRect magenta = portrait.Box(0xFF00FF), cyan = portrait.Box(0x00FFFF);
  EXPECT_NEAR(magenta.Left, e->LeftMargin, 2);
  EXPECT_NEAR(magenta.Top, e->TopMargin, 2);
  EXPECT_NEAR(cyan.Top, footTop, 2);
  EXPECT_NEAR(cyan.Bottom - cyan.Top, 40, 2);

  const TSheet landscape = print(poLandscape, "landscape");
  ASSERT_NEAR(landscape.Width, e->PaperHeight, 2);
  ASSERT_NEAR(landscape.Height, e->PaperWidth, 2);
  const double fit = double(e->PaperWidth) / e->PaperHeight;
  const TRect small = landscape.Box(0x00FFFF);
  ASSERT_LT(small.Left, small.Right) << "the foot of the page is cut off";
  EXPECT_NEAR(small.Bottom - small.Top, 40 * fit, 3);
  EXPECT_LE(small.Bottom, landscape.Height);
  const TRect top = landscape.Box(0xFF00FF);
  EXPECT_NEAR(top.Right - top.Left, 100 * fit, 3);
  // In the middle of the sheet.
  EXPECT_NEAR(top.Left - e->LeftMargin * fit, (landscape.Width - e->PaperWidth * fit) / 2, 3);
}

TEST_F(PrintTest, PreviewPagesThroughAndKeepsItsPageAfterPrinting) {
  for (Integer i = 0; i < 150; ++i) AddText(Doc(), "line " + std::to_string(i));
  editor->UpdatePageGeometry(true);
  bool flagDuring = false;
  services->Dialogs.ModalScripts.push_back([&](TForm& f) {
    auto& p = static_cast<TFPreviewNew&>(f);
    flagDuring = SharedSettings().Printing;
    EXPECT_EQ(p.Label1->GetCaption(), "/3");
    p.BtnNextClick(nullptr);
    EXPECT_EQ(p.Edit2->GetText(), "2");
    p.BtnLastClick(nullptr);
    EXPECT_EQ(p.PageIndex, 2);
    p.BtnNextClick(nullptr);
    EXPECT_EQ(p.PageIndex, 2);
    // 0, a number beyond the pages and a letter change nothing.
    for (const char* text : {"0", "9"}) {
      p.Edit2->SetText(text);
      char key = '\r';
      p.Edit2KeyPress(nullptr, key);
      EXPECT_EQ(p.PageIndex, 2);
    }
    char letter = 'a';
    p.Edit2KeyPress(nullptr, letter);
    EXPECT_EQ(letter, 0);
    p.Edit2->SetText("1");
    char enter = '\r';
    p.Edit2KeyPress(nullptr, enter);
    EXPECT_EQ(p.PageIndex, 0);
    // Printing from the preview, then the next page still shows in the window.
    services->Dialogs.DialogScripts.push_back([](TCommonDialog&) { return true; });
    p.BtnPrintClick(nullptr);
    EXPECT_EQ(printers->Pages.size(), 3u);
    EXPECT_FALSE(p.Target->GetSurface()->IsPrinter());
    EXPECT_EQ(p.ResolutionX, 96);
    p.BtnNextClick(nullptr);
    EXPECT_EQ(p.PageIndex, 1);
    return mrCancel;
  });
  editor->PrintPreview();
  EXPECT_TRUE(flagDuring);
  EXPECT_FALSE(SharedSettings().Printing);
}

// Closing the preview gives the editor back its own layout and the place it was scrolled to,
// with margins shown or not, at the top, in the middle and at the very end of the document, also
// after the preview laid the document out for another page meanwhile.
TEST_F(PrintTest, ThePreviewLeavesTheEditorScrolledWhereItWas) {
  for (Integer i = 0; i < 150; ++i) AddText(Doc(), "line " + std::to_string(i));
  AddTable(3, 2, "form1");
  for (Integer i = 0; i < 5; ++i) AddText(Doc(), "end " + std::to_string(i));
  for (bool showMargin : {true, false}) {
    editor->UpdatePageGeometry(showMargin);
    for (Integer pos : {0, 100, MaxInt}) {
      SCOPED_TRACE(std::to_string(showMargin) + " " + std::to_string(pos));
      editor->VScrollTo(std::min(pos, editor->GetVScrollMax()));
      const Integer before = editor->GetVScrollPos();
      const Integer height = editor->GetValue()->DocHeight;
      const Integer lines = editor->GetValue()->Lines.Count();
      // A landscape page set up from the preview lays the document out wider and shorter
      // meanwhile, which takes the view up to the end of that shorter document.
      services->Dialogs.ModalScripts.push_back([this](TForm&) {
        PageSetupRec().Orientation = 2;
        editor->UpdatePageGeometry(true);
        PageSetupRec().Orientation = 1;
        return mrCancel;
      });
      editor->PrintPreview();
      EXPECT_EQ(editor->GetVScrollPos(), before);
      EXPECT_EQ(editor->GetValue()->DocHeight, height);
      EXPECT_EQ(editor->GetValue()->Lines.Count(), lines);
    }
  }
}

// Margins of 50 mm set up from the preview are the page from then on: after the preview the
// editor wraps its text at the new width, and the PDF export places it at the new margins, as
// the preview did.
TEST_F(PrintTest, MarginsSetUpInThePreviewHoldForTheEditorAndThePdf) {
  for (Integer i = 0; i < 150; ++i) AddText(Doc(), "line " + std::to_string(i));
  editor->UpdatePageGeometry(true);
  ASSERT_EQ(editor->LeftMargin, 94);
  auto firstTextLeft = [](TPageEngine& e) {
    TRecordingCanvas canvas(e.PaperWidth, e.PaperHeight);
    e.Target = &canvas;
    e.PaintPage(0, true);
    e.Target = nullptr;
    for (const TRecordedCall& c : canvas.Calls)
      if (c.Text.find(",\"line 0\")") != std::string::npos) return std::atoi(c.Text.c_str() + c.Text.find('(') + 1);
    return -1;
  };
  Integer previewLeft = -1, previewBody = -1;
  services->Dialogs.ModalScripts.push_back([&](TForm& f) {
    auto& preview = static_cast<TFPreviewNew&>(f);
    preview.BtnPageSetupClick(nullptr);
    previewBody = preview.BodyWidth;
    previewLeft = firstTextLeft(preview);
    return mrCancel;
  });
  services->Dialogs.ModalScripts.push_back([](TForm& f) {
    auto& d = static_cast<TFPageSetup&>(f);
    d.SpinEdit4->SetValue(500);  // left
    d.SpinEdit5->SetValue(500);  // right
    d.ModalResult = mrOk;
    EXPECT_TRUE(d.CloseQuery());
    return mrOk;
  });
  editor->PrintPreview();
  EXPECT_EQ(previewBody, 416);
  EXPECT_EQ(previewLeft, 189);
  EXPECT_EQ(editor->LeftMargin, 189);
  EXPECT_EQ(editor->RightMargin, 189);
  EXPECT_EQ(editor->MaxTextWidth, previewBody);
  test::TempDir dir;
  editor->ExportToPdf(dir / "out.pdf", false);
  TFPDF look(editor);
  look.Prepare();
  EXPECT_EQ(look.BodyWidth, 416);
  EXPECT_EQ(firstTextLeft(look), 189);
}

TEST_F(PrintTest, PdfExportPagesAtPaperSizeAndOrientation) {
  for (Integer i = 0; i < 150; ++i) AddText(Doc(), "line " + std::to_string(i));
  AddTable(3, 2, "form1");
  editor->UpdatePageGeometry(true);
  // Without any installed printer the built-in paper list serves.
  printers->PrinterNames.clear();
  test::TempDir dir;
  const std::string file = dir.Path() + "/out.pdf";
  editor->ExportToPdf(file, true);
  ASSERT_NE(pdf, nullptr);
  ASSERT_TRUE(pdf->Ended);
  ASSERT_EQ(pdf->Pages.size(), 3u);
  for (const auto& page : pdf->Pages) {
    ASSERT_EQ(page.Images.size(), 1u);
    EXPECT_EQ(page.Images[0].PixelWidth, 794);
    EXPECT_EQ(page.Images[0].PixelHeight, 1123);
    EXPECT_NEAR(page.Images[0].W, 595.5, 0.6);
  }
  EXPECT_NEAR(pdf->Size.Width, 595.3, 0.2);
  EXPECT_NEAR(pdf->Size.Height, 841.9, 0.2);
  EXPECT_TRUE(FileExists(file));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], file);
  EXPECT_FALSE(SharedSettings().Printing);
  // Landscape turns the writer's page.
  PageSetupRec().Orientation = 2;
  editor->UpdatePageGeometry(true);
  editor->ExportToPdf(file, false);
  EXPECT_GT(pdf->Size.Width, pdf->Size.Height);
  EXPECT_EQ(pdf->Pages[0].Images[0].PixelWidth, 1123);
  EXPECT_EQ(opened.size(), 1u);
  // A failing driver query stops the export before the file.
  printers->PrinterNames = {"Recording Printer"};
  printers->DriverFails = true;
  EXPECT_THROW(editor->ExportToPdf(dir / "failed.pdf", false), EDevCapError);
  EXPECT_FALSE(FileExists(dir / "failed.pdf"));
}

// The PDF export paints the editor's own layout (the printing flag stays off: row 0 of a table
// keeps its height and its numbers) in the PDF look, and each page of the file is one image,
// the page that look paints. Against the print look on the same layout: no margin marks, header
// and footer in "Arial" 10, row 0 painted with its borders, cell lines 2 pixels higher, each cell
// its own border box, no cell background pictures and no centre marks. Both keep what the
// layout measured: text in the pixel height it was laid out with (a font from the style's point
// size would paint a 五号 run into the run after it), characters outside the code page painted
// as themselves (not "#"), and an empty cell (no lines) keeps its border box.
TEST_F(PrintTest, PdfExportPaintsThePrintLayoutInThePdfLook) {
  // 五号 as the font size command sets it: 14 pixels, 10.5 points kept as 11.
  TFontEx* wuhao = sheet->kxTextFormats.Add();
  wuhao->Assign(sheet->kxTextFormats.GetItem(0));
  Integer height = 0, points = 0;
  FontSizeNameToHeight(Utf8ToAnsi("五号", 936), height, points);
  ASSERT_EQ(std::make_pair(height, points), std::make_pair(-14, 11));
  wuhao->Size = points;
  wuhao->FontHeight = height;
  wuhao->Standard = false;
  AddText(Doc(), "Contract");
  AddText(Doc(), Utf8ToAnsi("甲方乙方甲方乙方", 936));
  Doc()->GetItem(1)->StyleNo = sheet->kxTextFormats.Count() - 1;
  AddText(Doc(), "after", false);
  AddUnicodeText(Doc(), u"\uD55C\uAE00");  // Hangul, outside the GBK code page
  TInForm* table = AddTable(3, 2, "form1");
  table->GetCell(2, 1)->Clear();
  TBitmap red(16, 8);
  red.Canvas()->Brush()->SetColor(clRed);
  red.Canvas()->FillRect(TRect{0, 0, 16, 8});
  table->GetCell(1, 0)->SetBackgroundImage(&red);
  table->GetCell(1, 0)->SetBackgroundStyle(csStretched);
  table->SetCellBorders(0, 1, 1, true, true, true, true, false, false, false, true, true);
  for (Integer i = 0; i < 139; ++i) AddText(Doc(), "line " + std::to_string(i));
  PageHeaderText() = "&p/&s";
  editor->UpdatePageGeometry(true);
  const Integer docHeight = editor->GetValue()->DocHeight;
  ASSERT_GE(table->GetCell(0, 0)->Height, 12);  // row 0 on screen
  test::TempDir dir;
  editor->ExportToPdf(dir / "out.pdf", false);
  EXPECT_FALSE(SharedSettings().Printing);
  EXPECT_EQ(editor->GetValue()->DocHeight, docHeight);
  ASSERT_NE(pdf, nullptr);
  ASSERT_EQ(pdf->Pages.size(), 3u);

  // Each page of the file is one image: the page the PDF look paints from the print layout.
  Paginate();
  TFPDF look(editor);
  look.Prepare();
  look.TargetPageImage();
  ASSERT_EQ(look.PageCount, 3);
  for (Integer p = 0; p < 3; ++p) {
    const auto& images = pdf->Pages[size_t(p)].Images;
    ASSERT_EQ(images.size(), 1u) << p;
    look.PaintPage(p, true);
    ASSERT_EQ(images[0].PixelWidth, look.Image2.GetWidth());
    ASSERT_EQ(images[0].PixelHeight, look.Image2.GetHeight());
    Integer differ = 0;
    for (Integer y = 0; y < images[0].PixelHeight; ++y)
      for (Integer x = 0; x < images[0].PixelWidth; ++x)
        differ += (images[0].Pixels->ScanLine(y)[x] & 0xFFFFFF) != (look.Image2.ScanLine(y)[x] & 0xFFFFFF);
    EXPECT_EQ(differ, 0) << "page " << p;
  }

  // Page 1 in the two looks, call by call.
  // The calls, and whether the cell's red picture shows.
  bool pictured[2] = {false, false};
  auto paint = [&](TPageEngine& e) {
    TRecordingCanvas canvas(e.PaperWidth, e.PaperHeight);
    e.Target = &canvas;
    e.PaintPage(0, true);
    e.Target = nullptr;
    bool red = false;
    for (Integer y = 0; y < canvas.Surface().Height() && !red; ++y)
      for (Integer x = 0; x < canvas.Surface().Width() && !red; ++x)
        red = (canvas.Surface().ScanLine(y)[x] & 0xFFFFFF) == 0xFF0000;
    pictured[e.PdfLook ? 1 : 0] = red;
    return canvas.Calls;
  };
  TPageEngine printLook(editor);
  printLook.Prepare();
  const std::vector<TRecordedCall> pdfCalls = paint(look), printCalls = paint(printLook);
  auto find = [](const std::vector<TRecordedCall>& calls, const std::string& text) -> const TRecordedCall* {
    for (const TRecordedCall& c : calls)
      if (c.Text.find(text) != std::string::npos) return &c;
    return nullptr;
  };
  auto any = [](const std::vector<TRecordedCall>& calls, auto pred) {
    return std::any_of(calls.begin(), calls.end(), pred);
  };
  const auto blue = [](const TRecordedCall& c) { return c.PenColor == clBlue && c.Name() == "Polyline"; };
  EXPECT_TRUE(any(printCalls, blue));
  EXPECT_FALSE(any(pdfCalls, blue));
  for (auto* calls : {&pdfCalls, &printCalls}) {
    const bool isPdf = calls == &pdfCalls;
    SCOPED_TRACE(isPdf ? "pdf" : "print");
    const TRecordedCall* header = find(*calls, ",\"1/3\")");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->FontName, "Arial");
    EXPECT_EQ(header->FontHeight, isPdf ? -13 : -12);
    const TRecordedCall* run = find(*calls, ",\"甲方乙方甲方乙方\")");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->FontHeight, -14);
    EXPECT_NE(find(*calls, "\"\uD55C\uAE00\""), nullptr);  // not "##"
    EXPECT_EQ(find(*calls, ",\"0\")"), nullptr);  // row 0's numbers are not printed
    EXPECT_EQ(pictured[isPdf ? 1 : 0], !isPdf);  // the cell's picture
    // The centre marks: a circle and a triangle.
    EXPECT_EQ(find(*calls, "Ellipse(") != nullptr, !isPdf);
    EXPECT_EQ(find(*calls, "Polygon(") != nullptr, !isPdf);
  }
  // The 五号 run and the run after it, as the layout placed them on one line: the run fits in
  // its 14 pixels, but at its style's 11 points it would reach into the next run.
  const TCanvasLine *runLine = nullptr, *afterLine = nullptr;
  for (Integer i = 0; i < editor->GetValue()->Lines.Count(); ++i) {
    const TCanvasLine* l = editor->GetValue()->Lines[i];
    if (l->ItemNo == 1) runLine = l;
    if (l->ItemNo == 2) afterLine = l;
  }
  ASSERT_TRUE(runLine && afterLine);
  ASSERT_FALSE(afterLine->FromNewLine);  // on the same line
  auto runWidth = [&](Integer fontHeight) {
    TBitmap m(1, 1);
    m.Canvas()->Font()->SetName(wuhao->FontName);
    m.Canvas()->Font()->SetHeight(fontHeight);
    return m.Canvas()->TextWidth(Utf8ToWide("甲方乙方甲方乙方"));
  };
  EXPECT_LE(runWidth(-14), afterLine->Left - runLine->Left);
  EXPECT_GT(runWidth(-RoundToInt(points * 96 / 72.0)), afterLine->Left - runLine->Left);
  // The cell's lines 2 pixels higher.
  auto textTop = [&](const std::vector<TRecordedCall>& calls) {
    const TRecordedCall* c = find(calls, ",\"r1\")");
    return c ? std::atoi(c->Text.c_str() + c->Text.find(',') + 1) : -1;
  };
  EXPECT_EQ(textTop(pdfCalls), textTop(printCalls) - 2);
  // Cells (1, 1) and the empty (2, 1) are edged where the screen edges them: down the left of
  // each, the border width left of its box (not one pixel left of its text, which the padding
  // stands apart from the rule), whether the cell holds lines or not.
  const TCanvasLine* tableLine = nullptr;
  for (Integer i = 0; i < editor->GetValue()->Lines.Count(); ++i)
    if (editor->GetValue()->GetItem(editor->GetValue()->Lines[i]->ItemNo) == table) tableLine = editor->GetValue()->Lines[i];
  ASSERT_NE(tableLine, nullptr);
  const Integer shift = look.TopMargin - editor->GetValue()->Lines[0]->Top;
  auto* empty = dynamic_cast<TkxCusRichValue*>(table->GetCell(2, 1)->GetEditingValue());
  ASSERT_NE(empty, nullptr);
  ASSERT_EQ(empty->Lines.Count(), 0);
  look.TargetPageImage();
  look.PaintPage(0, true);
  for (Integer row : {1, 2}) {
    const TInFormCell* cell = table->GetCell(row, 1);
    const Integer left = tableLine->Left + cell->Left, y = tableLine->Top + cell->Top + shift;
    auto edged = [&](Integer x) {
      for (Integer v = y; v < y + cell->Height; ++v)
        if ((look.Image2.ScanLine(v)[x] & 0xFFFFFF) != 0) return false;
      return true;
    };
    Integer edge = -1;
    for (Integer x = left - 3; x <= left + table->GetCellPadding() && edge < 0; ++x)
      if (edged(x)) edge = x;
    EXPECT_GE(edge, left - 3) << "row " << row;
    EXPECT_LT(edge, left) << "row " << row;
  }
}

// A document shown without its margins is exported at the page's margins all the same, and is
// shown without them afterwards.
TEST_F(PrintTest, PdfOfADocumentShownWithoutMarginsKeepsThePageMargins) {
  for (Integer i = 0; i < 70; ++i) AddText(Doc(), "line " + std::to_string(i));
  AddTable(4, 3, "form1");
  test::TempDir dir;
  editor->UpdatePageGeometry(true);
  editor->ExportToPdf(dir / "a.pdf", false);
  TRecordingPdfBackend* shown = pdf;
  editor->UpdatePageGeometry(false);
  editor->ExportToPdf(dir / "b.pdf", false);
  EXPECT_FALSE(editor->GetShowPageMargin());  // still shown without margins
  EXPECT_EQ(editor->LeftMargin, 0);
  ASSERT_NE(pdf, shown);
  ASSERT_EQ(pdf->Pages.size(), shown->Pages.size());
  ASSERT_EQ(pdf->Pages.size(), 2u);
  for (size_t p = 0; p < pdf->Pages.size(); ++p) {
    const auto& a = *shown->Pages[p].Images.at(0).Pixels;
    const auto& b = *pdf->Pages[p].Images.at(0).Pixels;
    for (Integer y = 0; y < a.Height(); ++y)
      ASSERT_EQ(0, std::memcmp(a.ScanLine(y), b.ScanLine(y), size_t(a.Width()) * 4)) << "page " << p << " row " << y;
  }
}

// Pages painted ahead on worker threads are the pages that one thread paints, bit for bit, with
// the toolkit's fonts (their glyph caches shared by the threads), and a page with a control is
// painted on the writer's thread.
TEST_F(PrintTest, PdfPagesPaintedOnWorkerThreadsMatchThoseOfOneThread) {
  InitQtGraphicsBackend();
  SetFixedMetricsFonts(false);
  InstallRecordingPdf();
  sheet->kxTextFormats.GetItem(0)->Color = clRed;
  for (Integer i = 0; i < 300; ++i) {
    AddText(Doc(), "clause " + std::to_string(i) + " of the contract");
    if (i % 40 == 20) AddUnicodeText(Doc(), u"\u5408\u540C \uD55C \u2713");
    if (i % 50 == 25) AddTable(12, 3, "form" + std::to_string(i));
  }
  auto* edit = new TEdit(editor);
  edit->SetText("boxed");
  Doc()->AppendItem("edit", TKxVisiObjectElement::New(0, edit, Doc()));
  editor->UpdatePageGeometry(true);
  test::TempDir dir;
  auto pages = [&](Integer threads) {
    TFPDF form(editor);
    form.PaintThreads = threads;
    form.Writer.FileName = dir / "out.pdf";
    form.Prepare();
    form.TargetPageImage();
    form.BtnPrintClick();
    return pdf;
  };
  TRecordingPdfBackend* one = pages(0);
  ASSERT_NE(one, nullptr);
  ASSERT_GE(one->Pages.size(), 5u);
  for (Integer threads : {1, 3, 6}) {
    SCOPED_TRACE(threads);
    TRecordingPdfBackend* many = pages(threads);
    ASSERT_NE(many, one);
    ASSERT_EQ(many->Pages.size(), one->Pages.size());
    for (size_t p = 0; p < one->Pages.size(); ++p) {
      ASSERT_EQ(many->Pages[p].Images.size(), one->Pages[p].Images.size()) << p;
      for (size_t i = 0; i < one->Pages[p].Images.size(); ++i) {
        const auto& a = one->Pages[p].Images[i];
        const auto& b = many->Pages[p].Images[i];
        ASSERT_EQ(std::make_tuple(a.PixelWidth, a.PixelHeight, a.X, a.Y, a.W, a.H),
                  std::make_tuple(b.PixelWidth, b.PixelHeight, b.X, b.Y, b.W, b.H)) << p;
        for (Integer y = 0; y < a.PixelHeight; ++y)
          ASSERT_EQ(0, std::memcmp(a.Pixels->ScanLine(y), b.Pixels->ScanLine(y),
                                   size_t(a.PixelWidth) * 4)) << "page " << p << " row " << y;
      }
    }
  }
}

// Characters beyond U+FFFF print in the system's fonts: a line of an emoji and a rare character
// of a name (U+1F600, U+2000B) between two letters has the ink of the letters and of each of them,
// on the page the preview shows and the PDF holds.
TEST_F(PrintTest, CharactersBeyondTheBmpPrint) {
  InitQtGraphicsBackend();
  SetFixedMetricsFonts(false);
  AddUnicodeText(Doc(), u"ab");
  AddUnicodeText(Doc(), u"a\U0001F600b");
  AddUnicodeText(Doc(), u"a\U0002000Bb");
  auto e = Paginate();
  TBitmap page(e->PaperWidth, e->PaperHeight);
  e->Target = page.Canvas();
  e->PaintPage(0, true);
  Integer ink[3] = {0, 0, 0};
  for (Integer i = 0; i < 3; ++i) {
    const TCanvasLine* l = editor->GetValue()->Lines[i];
    const Integer y = e->TopMargin + l->Top - editor->GetValue()->Lines[0]->Top;
    ink[i] = InkIn(page, TRect{e->LeftMargin, y, e->LeftMargin + e->BodyWidth, y + l->Height});
  }
  EXPECT_GT(ink[0], 10);
  EXPECT_GT(ink[1], ink[0] + 15) << "the emoji does not print";
  EXPECT_GT(ink[2], ink[0] + 15) << "the rare character does not print";
}

// On a printer page (300 pixels per inch) text is drawn in its style's face as the editor
// selects it ("宋体", which the style keeps in GBK) and a clause number in its list level's font
// (bold, 11 points) at the printer's resolution, as on screen.
TEST_F(PrintTest, APrintedPageKeepsTheFacesAndTheListNumbersFont) {
  sheet->kxListFormats.Clear();
  TNodeLevel* level = sheet->kxListFormats.Add()->Levels()->Add();
  level->ListType = rtOne;
  level->FormatString = "%0:s. ";
  level->GetFont()->SetStyle(fsBold);
  level->GetFont()->SetSize(11);
  ASSERT_EQ(sheet->kxTextFormats.GetItem(0)->FontName, "\xcb\xce\xcc\xe5");  // 宋体
  auto* marker = static_cast<TFlager*>(CreateDocItem(kxsListMarker, Doc()));
  marker->Init(Doc(), false, 1, 0, 0);
  marker->ParaNo = 0;
  Doc()->AddItem(AnsiString(), marker);
  Doc()->AddMarkerToList(0);
  AddText(Doc(), "clause", false);
  auto e = Paginate();
  ASSERT_EQ(marker->MarkerText, "1. ");
  TRecordingCanvas canvas(e->PaperWidth * 300 / 96, e->PaperHeight * 300 / 96);
  e->Target = &canvas;
  e->ResolutionX = e->ResolutionY = 300;
  e->PaintPage(0, true);
  const TRecordedCall *number = nullptr, *text = nullptr;
  for (const TRecordedCall& c : canvas.Calls) {
    if (c.Text.find(",\"1. \")") != std::string::npos) number = &c;
    if (c.Text.find(",\"clause\")") != std::string::npos) text = &c;
  }
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->FontName, "宋体");
  EXPECT_EQ(text->DeviceFontHeight, RoundToInt(-13 * 300 / 96.0));
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->FontStyle, TFontStyles(fsBold));
  EXPECT_EQ(number->DeviceFontHeight, RoundToInt(-MulDiv(11, 96, 72) * 300 / 96.0));
}

TEST_F(PrintTest, PdfPaperNameCutAtFullWidthComma) {
  EXPECT_EQ(TFPDF::PaperNameFor("A4\xEF\xBC\x8C" "210 x 297 mm"), "A4");
  EXPECT_EQ(TFPDF::PaperNameFor("Letter"), "Letter");
  printers->DriverPapers = {{9, " A4 \xEF\xBC\x8C" "210", 2100, 2970}};
  TFPDF f(editor);
  EXPECT_EQ(f.Writer.PaperSizeName, "A4");
}

TEST_F(PrintTest, PageRangeParserIsLinear) {
  const struct {
    const char* text;
    bool ok;
  } cases[] = {{"1-3,5", true}, {"1-3;5", false}, {",,2", true}, {"", false}, {"1-", false},
               {"-1", false}, {"1,", false}, {"12-30,4,5-6", true}, {"1 2", false}};
  for (const auto& c : cases) EXPECT_EQ(IsValidPageRange(c.text), c.ok) << c.text;
  std::string longText = "1";
  for (int i = 0; i < 200000; ++i) longText += ",1";
  EXPECT_TRUE(IsValidPageRange(longText));
  EXPECT_FALSE(IsValidPageRange(longText + "x"));
}

TEST_F(PrintTest, SelectPrinterByNamePrefixAndUnknownName) {
  printers->PrinterNames = {"Office Jet", "Office Laser 4 on LPT1:", "Office Laser 5"};
  TPageSetupRec rec;
  rec.PrinterName = "Office Laser";
  SelectPrinterByName(rec);
  EXPECT_EQ(Printer().Settings.PrinterName, "Office Laser 4 on LPT1:");
  rec.PrinterName = "Gone";
  rec.PaperSource = 3;
  SelectPrinterByName(rec);
  EXPECT_EQ(rec.PrinterName, "");
  EXPECT_EQ(rec.PaperCode, 256);
  EXPECT_EQ(rec.PaperSource, 7);
}

TEST_F(PrintTest, PageSetupDialogConfirmsWithoutPrinterAndRefusesBadInput) {
  printers->PrinterNames.clear();
  PageSetupRec().Orientation = 2;
  // Landscape A4: the boxes show the paper turned; OK stores the margins and texts.
  services->Dialogs.ModalScripts.push_back([](TForm& f) {
    auto& d = static_cast<TFPageSetup&>(f);
    EXPECT_EQ(d.Edit71->GetText(), "2970");
    EXPECT_EQ(d.Edit81->GetText(), "2100");
    EXPECT_FALSE(d.Edit71->GetEnabled());
    d.SpinEdit2->SetValue(300);
    d.EdtFooter->SetText("foot");
    // The printer page cannot be entered without a printer: a warning with a real message.
    d.PageControl1->SetActivePageIndex(1);
    d.PageControl1Change(nullptr);
    d.PageControl1->SetActivePageIndex(0);
    d.PageControl1Change(nullptr);
    EXPECT_EQ(d.PageControl1->GetActivePageIndex(), 1);
    // A bad hidden page range keeps the dialog open.
    d.RangePages->SetChecked(true);
    d.EdtRange->SetText("1-3;5");
    d.ModalResult = mrOk;
    EXPECT_FALSE(d.CloseQuery());
    d.EdtRange->SetText("1-3,5");
    EXPECT_TRUE(d.CloseQuery());
    return mrOk;
  });
  EXPECT_TRUE(ExecutePageSetup());
  EXPECT_EQ(PageSetupRec().TopMargin, 300);
  EXPECT_EQ(PageSetupRec().PrintRange, "1-3,5");
  EXPECT_EQ(PageFooterText(), "foot");
  EXPECT_EQ(PageSetupRec().PaperWidth, 2100);
  bool warned = false;
  for (const auto& call : services->Dialogs.Calls)
    if (call.Kind == "MessageBox" && call.Text == kNoPrinterWarning) warned = true;
  EXPECT_TRUE(warned);
  // Cancel leaves the record as it was.
  services->Dialogs.ModalScripts.push_back([](TForm& f) {
    static_cast<TFPageSetup&>(f).SpinEdit2->SetValue(500);
    return mrCancel;
  });
  EXPECT_FALSE(ExecutePageSetup());
  EXPECT_EQ(PageSetupRec().TopMargin, 300);
}

TEST_F(PrintTest, PageSetupDriverListsAndCustomPaper) {
  printers->DriverPapers = {{9, "A4", 2100, 2970}, {1, "Letter", 2159, 2794}, {256, "User", 1000, 1000}};
  PageSetupRec().PaperCode = 256;
  PageSetupRec().PaperWidth = 1500;
  PageSetupRec().PaperHeight = 2000;
  services->Dialogs.ModalScripts.push_back([](TForm& f) {
    auto& d = static_cast<TFPageSetup&>(f);
    EXPECT_EQ(d.PaperCodes, (std::vector<Integer>{9, 1, 256}));
    EXPECT_EQ(d.PaperSizes.back(), (std::pair<Integer, Integer>{1500, 2000}));
    EXPECT_TRUE(d.Edit71->GetEnabled());
    d.Edit71->SetText("1600");
    d.ModalResult = mrOk;
    EXPECT_TRUE(d.CloseQuery());
    return mrOk;
  });
  EXPECT_TRUE(ExecutePageSetup());
  EXPECT_EQ(PageSetupRec().PaperCode, 256);
  EXPECT_EQ(PageSetupRec().PaperWidth, 1600);
  // A failing driver query raises "DevCap Error" while the dialog is shown.
  printers->DriverFails = true;
  EXPECT_THROW(ExecutePageSetup(), EDevCapError);
}

// A contract on B5 (ISO), a paper the print system lists without a Windows paper number (as
// several others, "11x14" first): after another contract was open, and after a restart, it
// prints on B5 and the page setup names B5.
TEST_F(PrintTest, APaperWithoutAWindowsNumberStaysWithItsContract) {
  printers->DriverPapers = {{9, "A4", 2100, 2970}, {256, "11x14", 2794, 3556}, {256, "B5", 1760, 2500},
                            {11, "A5", 1480, 2100}};
  AddText(Doc(), "on B5");
  PageSetupRec().PaperCode = 256;
  PageSetupRec().PaperWidth = 1760;
  PageSetupRec().PaperHeight = 2500;
  const std::string b5 = editor->SaveToString();
  editor->ClearDocument();  // another contract on A4, or a restart
  InitPageSetupDefaults();
  editor->LoadFromString(b5);
  EXPECT_EQ(PageSetupRec().PaperCode, 256);
  EXPECT_EQ(PageSetupRec().PaperWidth, 1760);
  EXPECT_EQ(PageSetupRec().PaperHeight, 2500);
  auto e = Paginate();
  EXPECT_EQ(e->PaperWidth, PageTenthsToPixels(1760));
  EXPECT_EQ(e->PaperHeight, PageTenthsToPixels(2500));
  editor->SetPrintingFlag(false);
  services->Dialogs.ModalScripts.push_back([](TForm& f) {
    auto& d = static_cast<TFPageSetup&>(f);
    const Integer shown = d.PaperSize->GetItemIndex();
    EXPECT_EQ(shown >= 0 ? d.PaperSize->Items()[shown] : std::string(), "B5");
    EXPECT_EQ(d.Edit71->GetText(), "1760");
    EXPECT_EQ(d.Edit81->GetText(), "2500");
    d.ModalResult = mrOk;
    EXPECT_TRUE(d.CloseQuery());
    return mrOk;
  });
  EXPECT_TRUE(ExecutePageSetup());
  EXPECT_EQ(PageSetupRec().PaperWidth, 1760);
  EXPECT_EQ(PageSetupRec().PaperHeight, 2500);
}

TEST_F(PrintTest, ReloadedPaperCodeBringsItsSize) {
  ApplyPageSetupText("8;250;200;150;200;1;-1;h;f");
  EXPECT_EQ(PageSetupRec().PaperWidth, 2970);
  EXPECT_EQ(PageSetupRec().PaperHeight, 4200);
  PageSetupRec().PaperWidth = 1234;
  PageSetupRec().PaperHeight = 2345;
  ApplyPageSetupText("256;250;200;150;200;1;-1;h;f");
  EXPECT_EQ(PageSetupRec().PaperWidth, 1234);
  EXPECT_EQ(PageSetupRec().PaperHeight, 2345);
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

// Our PDF file: one that qpdf accepts, with the pages and paper size pdfinfo reports, and a first
// page whose rendering matches the page image that the PDF export paints.
TEST_F(PrintTest, PdfFileChecksWithOutsideTools) {
  if (std::system("command -v qpdf >/dev/null && command -v pdfinfo >/dev/null && command -v pdftoppm >/dev/null") != 0)
    GTEST_SKIP() << "qpdf or poppler-utils missing";
  SetPdfBackendFactory(nullptr);
  SetFileOpener(nullptr);
  AddText(Doc(), "Contract");
  AddUnicodeText(Doc(), u"\u5408\u540C \uD55C");
  AddTable(40, 3, "form1");
  for (Integer i = 0; i < 60; ++i) AddText(Doc(), "clause " + std::to_string(i));
  editor->UpdatePageGeometry(true);
  // The contract's name is the document's title, every letter of it; a document without a name
  // takes the file's.
  editor->DocumentTitle = "\xE5\x90\x88\xE5\x90\x8C (\xED\x95\x9C) \xF0\x9F\x93\x84";  // 合同 (한) and a letter beyond the BMP
  test::TempDir dir;
  const std::string file = dir / "out.pdf";
  editor->ExportToPdf(file, false);
  EXPECT_EQ(RunCommand("qpdf --check '" + file + "' 2>&1").first, 0);
  const std::string info = RunCommand("pdfinfo '" + file + "'").second;
  EXPECT_NE(info.find("Title:           " + editor->DocumentTitle + "\n"), std::string::npos) << info;
  editor->DocumentTitle.clear();
  editor->ExportToPdf(dir / "\xE6\x9D\xA1\xE6\xAC\xBE.pdf", false);  // 条款.pdf
  EXPECT_NE(RunCommand("pdfinfo '" + (dir / "\xE6\x9D\xA1\xE6\xAC\xBE.pdf") + "'").second.find("Title:           \xE6\x9D\xA1\xE6\xAC\xBE\n"),
            std::string::npos);
  // The export's own engine, on the print layout, tells the page count and paints page 1.
  Paginate();
  TFPDF preview(editor);
  preview.Prepare();
  preview.TargetPageImage();
  preview.PaintPage(0, true);
  const size_t pages = info.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << info;
  EXPECT_EQ(std::atoi(info.c_str() + pages + 6), preview.PageCount) << info;
  EXPECT_GT(preview.PageCount, 1);
  EXPECT_NE(info.find("Page size:       595.276 x 841.89 pts (A4)"), std::string::npos) << info;
  ASSERT_EQ(RunCommand("pdftoppm -r 96 -f 1 -l 1 -png '" + file + "' '" + (dir / "p") + "'").first, 0);
  TPicture png;
  std::string name = dir / "p-1.png";
  if (!FileExists(name)) name = dir / "p-01.png";
  png.LoadFromFile(name);
  const TMemorySurface* px = png.GetGraphic() ? png.GetGraphic()->Pixels() : nullptr;
  ASSERT_NE(px, nullptr);
  TBitmap& page = preview.Image2;
  ASSERT_NEAR(px->Width(), page.GetWidth(), 1);
  ASSERT_NEAR(px->Height(), page.GetHeight(), 1);
  // Each ink pixel of the page image finds its colour in the rendered page within one pixel
  // (the renderer may place the image half a pixel off).
  auto close = [](uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8)
      if (std::abs(Integer((a >> shift) & 0xFF) - Integer((b >> shift) & 0xFF)) > 64) return false;
    return true;
  };
  Integer differ = 0, ink = 0;
  const Integer w = std::min(px->Width(), page.GetWidth()), h = std::min(px->Height(), page.GetHeight());
  for (Integer y = 0; y < h; ++y)
    for (Integer x = 0; x < w; ++x) {
      const uint32_t b = page.ScanLine(y)[x];
      if ((b & 0xFFFFFF) == 0xFFFFFF) continue;
      ++ink;
      bool found = false;
      for (Integer dy = -1; dy <= 1 && !found; ++dy)
        for (Integer dx = -1; dx <= 1 && !found; ++dx) {
          const Integer yy = y + dy, xx = x + dx;
          if (yy >= 0 && yy < h && xx >= 0 && xx < w) found = close(px->ScanLine(yy)[xx], b);
        }
      differ += !found;
    }
  EXPECT_GT(ink, 1000);
  EXPECT_LT(differ, ink / 20) << differ << " of " << ink;
}


// The page setup's header and footer are kept as code-page bytes and shown and typed as letters:
// a dialog confirmed with nothing typed keeps the bytes as they were (also bytes the code page
// does not read), typed letters are kept in the code page, and a letter it cannot hold is said
// while the dialog stays open.
TEST_F(PrintTest, PageSetupHeaderAndFooterGoThroughTheCodePage) {
  printers->PrinterNames.clear();
  const AnsiString header = Utf8ToAnsi("甲方 Copy;第&p页", 936);
  const AnsiString footer = Utf8ToAnsi("共&s页", 936) + "\x81";  // a lead byte without its trail
  PageHeaderText() = header;
  PageFooterText() = footer;
  services->Dialogs.ModalScripts.push_back([](TForm& f) {
    auto& d = static_cast<TFPageSetup&>(f);
    EXPECT_EQ(d.EdtHeader->GetText(), "甲方 Copy;第&p页");
    EXPECT_EQ(d.EdtFooter->GetText().rfind("共&s页", 0), 0u);
    return mrOk;
  });
  ASSERT_TRUE(ExecutePageSetup());
  EXPECT_EQ(PageHeaderText(), header);
  EXPECT_EQ(PageFooterText(), footer);
  // The document string keeps them as they are.
  const TPageSetupText stored = ParsePageSetupText(ReadDocString(editor->SaveToString()).PageSetupText);
  EXPECT_EQ(stored.Header, header);
  EXPECT_EQ(stored.Footer, footer);

  services->Dialogs.ModalScripts.push_back([](TForm& f) {
    auto& d = static_cast<TFPageSetup&>(f);
    d.ModalResult = mrOk;
    // Letters outside the code page (beyond the BMP, Hangul) keep the dialog open and are named.
    d.EdtHeader->SetText("乙方 \xF0\xA0\x80\x80 한 \xF0\xA0\x80\x80");
    EXPECT_FALSE(d.CloseQuery());
    d.EdtHeader->SetText("乙方 Copy");
    d.EdtFooter->SetText("页脚 한");
    EXPECT_FALSE(d.CloseQuery());
    d.EdtFooter->SetText("第&p页");
    EXPECT_TRUE(d.CloseQuery());
    return mrOk;
  });
  ASSERT_TRUE(ExecutePageSetup());
  EXPECT_EQ(PageHeaderText(), Utf8ToAnsi("乙方 Copy", 936));
  EXPECT_EQ(PageFooterText(), Utf8ToAnsi("第&p页", 936));
  std::vector<std::string> said;
  for (const auto& call : services->Dialogs.Calls)
    if (call.Kind == "MessageBox") said.push_back(call.Text);
  ASSERT_EQ(said.size(), 2u);
  EXPECT_NE(said[0].find("页眉中的“\xF0\xA0\x80\x80(U+20000)、한(U+D55C)”"), std::string::npos) << said[0];
  EXPECT_NE(said[1].find("页脚中的“한(U+D55C)”"), std::string::npos) << said[1];
}

// A letter that would turn the message around (a right-to-left override or mark), a zero-width
// one or a combining mark is named by its code alone; the others with their code; each once.
TEST(PageSetupLetters, FormatControlsAndCombiningMarksAreNamedByTheirCodeAlone) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\u202Eb\u200Fc", "U+202E、U+200F"},
      {"e\u0301 \u0301\u20DD", "U+0301、U+20DD"},
      {"\u200B\u2066x\u2069\uFEFF\uFE0F", "U+200B、U+2066、U+2069、U+FEFF、U+FE0F"},
      {"\u202E한\u202E한", "U+202E、한(U+D55C)"},
      {"\xF0\x9F\x98\x80\u200D\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80(U+1F600)、U+200D"},
      {"合同 abc", ""},
  };
  for (const auto& [text, named] : cases) EXPECT_EQ(LettersOutsideCodePage(text), named) << text;
}

// The colour given to a cell prints (preview and printer pages, the PDF's look) and shows in the
// document's picture; the grey that marks a read-only cell on the screen does neither.
TEST_F(PrintTest, ACellsOwnColourPrintsAndTheReadOnlyGreyDoesNot) {
  PageHeaderText().clear();
  TInForm* table = AddTable(3, 2, "form1");
  table->GetCell(1, 0)->Color = clYellow;
  table->GetCell(1, 1)->SetReadOnly(true);
  table->GetCell(1, 1)->Color = clBtnFace;
  table->GetCell(2, 1)->Color = clWhite;
  const uint32_t yellow = ColorToPixel(clYellow) & 0xFFFFFF, grey = ColorToPixel(clBtnFace) & 0xFFFFFF;
  auto count = [](const TPixelSurface& s, uint32_t want) {
    Integer n = 0;
    for (Integer y = 0; y < s.Height(); ++y)
      for (Integer x = 0; x < s.Width(); ++x) n += (s.ScanLine(y)[x] & 0xFFFFFF) == want;
    return n;
  };
  for (bool pdfLook : {false, true}) {
    SCOPED_TRACE(pdfLook ? "pdf" : "print");
    auto e = Paginate();
    e->PdfLook = pdfLook;
    TBitmap page(e->PaperWidth, e->PaperHeight);
    e->Target = page.Canvas();
    e->PaintPage(0, true);
    const TInFormCell* cell = table->GetCell(1, 0);
    // The colour fills the cell and leaves its text on it.
    EXPECT_GT(count(*page.Canvas()->GetSurface(), yellow), (cell->Width - 4) * (cell->Height - 4));
    EXPECT_EQ(count(*page.Canvas()->GetSurface(), grey), 0);
    EXPECT_GT(InkIn(page, TRect{0, 0, e->PaperWidth, e->PaperHeight}), 0);
  }
  editor->SetPrintingFlag(false);
  test::TempDir dir;
  ASSERT_TRUE(editor->ExportToBmp(dir / "doc.bmp")) << editor->LastFileError;
  TBitmap picture;
  picture.LoadFromFile(dir / "doc.bmp");
  EXPECT_GT(count(*picture.Canvas()->GetSurface(), yellow), 100);
  EXPECT_EQ(count(*picture.Canvas()->GetSurface(), grey), 0);
}

// A table row taller than the body goes on over pages cut between the text lines of its cells:
// each line of either cell prints whole on one page, and each page shows as much of the row as
// its body holds whole. The row begins where the page has room, as a text line does: at the top
// of the table, or below the clauses before it, and no page before it is left blank.
TEST_F(PrintTest, ATableRowTallerThanThePageIsCutBetweenItsTextLines) {
  TFontEx* big = editor->GetStyle()->kxTextFormats.Add();
  big->Assign(editor->GetStyle()->kxTextFormats.GetItem(0));
  big->Size = 19;
  big->FontHeight = -25;
  big->Standard = false;
  const Integer bigStyle = editor->GetStyle()->kxTextFormats.Count() - 1;
  PageHeaderText().clear();
  for (Integer clauses : {0, 12}) {
    SCOPED_TRACE(std::to_string(clauses) + " clauses before the table");
    editor->SetPrintingFlag(false);
    editor->ClearDocument();
    for (Integer i = 0; i < clauses; ++i) AddText(Doc(), "clause " + std::to_string(i));
    TInForm* table = AddTable(3, 2, "form1");
    TInFormCell* a = table->GetCell(1, 0);
    TInFormCell* b = table->GetCell(1, 1);
    a->Clear();
    b->Clear();
    for (Integer i = 0; i < 200; ++i) AddText(a, "line " + std::to_string(i));
    for (Integer i = 0; i < 80; ++i) {
      AddText(b, "big " + std::to_string(i));
      b->GetItem(b->ItemCount() - 1)->StyleNo = bigStyle;
    }
    AddText(Doc(), "after");
    auto e = Paginate();
    // The row begins on the first page, below the clauses.
    ASSERT_GE(e->Pages.size(), 3u);
    EXPECT_EQ(e->Pages[0].FirstLine, 0);
    EXPECT_EQ(e->Pages[0].LastRow, 1);
    // The pages that show row 1.
    std::vector<const TPageSpan*> row;
    for (size_t p = 0; p < e->Pages.size(); ++p)
      if (e->Pages[p].FirstRow == 1 || e->Pages[p].Into > 0 || (e->Pages[p].LastRow == 1 && p + 1 < e->Pages.size()))
        row.push_back(&e->Pages[p]);
    ASSERT_GE(row.size(), 3u);
    ASSERT_EQ(row[0], &e->Pages[0]);
    // What each page shows of the row, as the page places the cells' lines: from Into less the
    // row's top offset (on the first, from above the row) to the next page's.
    auto shownFrom = [&](size_t k) {
      return k == 0 ? std::numeric_limits<Integer>::min() : row[k]->Into - kRowContentTop;
    };
    auto shownTo = [&](size_t k) {
      return k + 1 < row.size() ? row[k + 1]->Into - kRowContentTop : std::numeric_limits<Integer>::max();
    };
    for (TInFormCell* cell : {a, b}) {
      auto* value = dynamic_cast<TkxCusRichValue*>(cell->GetEditingValue());
      ASSERT_NE(value, nullptr);
      const Integer top = cell->Top - a->Top + cell->GetVAlignOffset();
      for (Integer i = 0; i < value->Lines.Count(); ++i) {
        const TCanvasLine* l = value->Lines[i];
        Integer pages = 0;
        for (size_t k = 0; k < row.size(); ++k) {
          const Integer from = shownFrom(k), to = shownTo(k);
          const bool inside = top + l->Top >= from && top + l->Top + l->Height <= to;
          const bool crosses = top + l->Top < to && top + l->Top + l->Height > from;
          EXPECT_TRUE(inside || !crosses) << "line " << i << " is cut by page " << k;
          pages += inside;
        }
        EXPECT_EQ(pages, 1) << "line " << i;
      }
    }
    // The first page holds the clauses and the row's lines down to its body's end, not a line's
    // height short of it; each page after it a body's height of the row.
    const Integer firstShown = e->Pages[1].Origin - e->Pages[0].Origin;
    EXPECT_LE(firstShown, e->BodyHeight);
    EXPECT_GT(firstShown, e->BodyHeight - 26);
    for (size_t k = 1; k + 1 < row.size(); ++k) {
      EXPECT_LE(row[k + 1]->Into - row[k]->Into, e->BodyHeight);
      EXPECT_GT(row[k + 1]->Into - row[k]->Into, e->BodyHeight - 26);
    }
    // Every page paints down to its cut and nothing below it (the first page cuts the row between
    // its lines as it places them, which printing lowers by up to 2 pixels).
    TBitmap page(e->PaperWidth, e->PaperHeight);
    e->Target = page.Canvas();
    e->MarginMarks = false;
    for (size_t k = 0; k + 1 < row.size(); ++k) {
      const size_t p = size_t(row[k] - e->Pages.data());
      e->PaintPage(Integer(p), true);
      const Integer cut = e->TopMargin + row[k + 1]->Origin - row[k]->Origin;
      EXPECT_EQ(InkIn(page, TRect{e->LeftMargin + 2, cut + 2, e->PaperWidth - e->RightMargin - 2, e->PaperHeight}), 0) << k;
      EXPECT_GT(InkIn(page, TRect{e->LeftMargin + 2, cut - 30, e->PaperWidth - e->RightMargin - 2, cut}), 0) << k;
      EXPECT_GT(InkIn(page, TRect{e->LeftMargin + 2, e->TopMargin, e->PaperWidth - e->RightMargin - 2, e->TopMargin + 30}), 0) << k;
    }
    e->Target = nullptr;
    // The caret on the row's first line names page 1.
    EXPECT_EQ(PageOfPosition(e->Pages, e->Blocks, e->Pages[0].LastLine, 1), 0);
  }
}

// A table in a table cell, and one in a cell of that, print where the screen shows them: every
// text of their cells (after the number rows), an edit box in the deepest cell included, is
// painted on the page at the place the editor paints it, moved as the page moves the document,
// and their cells' lines are drawn. A page with a control in a nested cell is one the PDF paints
// on the thread the control lives on.
TEST_F(PrintTest, TablesInTableCellsPrintAtEveryDepth) {
  PageHeaderText().clear();
  AddText(Doc(), "before");
  TInForm* outer = AddTable(3, 2, "outer");
  auto nest = [this](TInFormCell* holder, Integer rows, Integer cols, const std::string& name) {
    holder->Clear();
    AddText(holder, "holder " + name);
    TInForm* t = TInForm::CreateSized(rows, cols, holder, name);
    t->ParaNo = 0;
    t->NumberRow = true;
    holder->AppendItem(name, t);
    for (Integer r = 0; r < rows; ++r)
      for (Integer c = 0; c < cols; ++c) {
        TInFormCell* cell = t->GetCell(r, c);
        cell->Clear();
        AddText(cell, r == 0 ? std::to_string(c) : name + std::to_string(r) + std::to_string(c));
      }
    return t;
  };
  TInForm* inner = nest(outer->GetCell(1, 0), 3, 2, "in");
  TInForm* deepest = nest(inner->GetCell(2, 1), 2, 2, "deep");
  AddText(Doc(), "after");
  auto pageShowsControls = [&] {
    auto e = Paginate();
    const bool shows = e->PageShowsControls(0);
    editor->SetPrintingFlag(false);
    return shows;
  };
  EXPECT_FALSE(pageShowsControls());
  auto* edit = new TEdit(editor);
  edit->SetParent(editor);
  edit->SetBounds(0, 0, 60, 20);
  edit->SetText("boxed");
  TKxVisiObjectElement* box = TKxVisiObjectElement::New(0, edit, deepest->GetCell(1, 0));
  box->ItemOptions = kxioSameAsPrev;
  deepest->GetCell(1, 0)->AppendItem("", box);
  EXPECT_TRUE(pageShowsControls());
  // What the page was given: each text and where.
  auto texts = [](const std::vector<TRecordedCall>& calls) {
    std::map<std::string, TPoint> at;
    for (const TRecordedCall& c : calls) {
      if (c.Name() != "TextOut") continue;
      Integer x = 0, y = 0;
      char text[128] = {};
      if (std::sscanf(c.Text.c_str(), "TextOut(%d,%d,\"%127[^\"]", &x, &y, text) == 3) at[text] = TPoint{x, y};
    }
    return at;
  };
  auto e = Paginate();
  const std::vector<std::string> nested{"in10", "in11", "in20", "holder deep", "deep10", "deep11"};
  for (bool pdfLook : {false, true}) {
    SCOPED_TRACE(pdfLook ? "pdf" : "print");
    e->PdfLook = pdfLook;
    TRecordingCanvas page(e->PaperWidth, e->PaperHeight);
    e->Target = &page;
    e->PaintPage(0, true);
    const auto printed = texts(page.Calls);
    for (const std::string& t : nested) ASSERT_EQ(printed.count(t), 1u) << t << " on the page";
    for (const char* t : {"holder in", "r1", "r2", "after"}) ASSERT_EQ(printed.count(t), 1u) << t;
    // Each in its place: the tables inside the first column's cell of row 1 (left of "r1" in the
    // second column, between row 1's top and row 2), rows below rows, columns right of columns.
    const auto at = [&](const char* t) { return printed.at(t); };
    for (const std::string& t : nested) {
      EXPECT_LT(printed.at(t).X, at("r1").X) << t;
      EXPECT_GT(printed.at(t).Y, at("holder in").Y) << t;
      EXPECT_LT(printed.at(t).Y, at("r2").Y) << t;
    }
    EXPECT_EQ(at("in10").Y, at("in11").Y);
    EXPECT_GT(at("in11").X, at("in10").X);
    EXPECT_GT(at("in20").Y, at("in10").Y);
    EXPECT_GT(at("holder deep").X, at("in20").X);
    EXPECT_GT(at("holder deep").Y, at("in11").Y);
    EXPECT_GT(at("deep10").Y, at("holder deep").Y);
    EXPECT_NEAR(at("deep10").Y, at("deep11").Y, 14);  // the edit box beside "deep10" lowers it
    EXPECT_GT(at("deep11").X, at("deep10").X);
    EXPECT_GT(at("after").Y, at("r2").Y);
    EXPECT_EQ(printed.count("0"), 0u) << "no number row prints";
    EXPECT_EQ(printed.count("boxed"), 1u) << "the edit box in the deepest cell";
    // The deepest table's cells are framed: lines drawn around its text.
    const TPoint deep = printed.at("deep11");
    Integer framing = 0;
    for (const TRecordedCall& c : page.CallsNamed("LineTo")) {
      Integer x = 0, y = 0;
      if (std::sscanf(c.Text.c_str(), "LineTo(%d,%d", &x, &y) == 2 && c.PenStyle != psClear &&
          std::abs(x - deep.X) < 60 && std::abs(y - deep.Y) < 30)
        ++framing;
    }
    EXPECT_GE(framing, 2);
    e->Target = nullptr;
  }
}

// Every kind of table prints the rows the screen shows, but for a number row: one the program
// made (its column numbers), a table without one (as docconv reads a table from RTF), a table
// inside a cell without one, a one-row table inside a cell, and the tables of an RTF with a table
// three deep as docconv reads it (the top one gets its number row, the nested ones have none).
// The screen paints each first row of a table without a number row as high as its text; the
// printer, the preview and the PDF paint the texts the screen paints, number rows aside.
TEST_F(PrintTest, EveryKindOfTablePrintsTheRowsTheScreenShows) {
  PageHeaderText().clear();
  auto fill = [this](TInForm* t, const std::string& prefix, bool numbers) {
    for (Integer r = 0; r < t->RowCount(); ++r)
      for (Integer c = 0; c < t->ColCount(); ++c) {
        TInFormCell* cell = t->GetCell(r, c);
        cell->Clear();
        AddText(cell, r == 0 && numbers ? std::to_string(c) : prefix + std::to_string(r) + std::to_string(c));
      }
    t->NumberRow = numbers;
  };
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard first\\par"
      "\\pard\\intbl outerA\\par\\pard\\intbl\\itap2 midA\\par"
      "\\pard\\intbl\\itap3 deepA\\nestcell deepB\\nestcell{\\*\\nesttableprops\\trowd\\cellx700\\cellx1400\\nestrow}"
      "{\\nonesttables\\par}\\pard\\intbl\\itap2 midB\\nestcell midC\\nestcell"
      "{\\*\\nesttableprops\\trowd\\cellx2000\\cellx3000\\nestrow}{\\nonesttables\\par}"
      "\\pard\\intbl outerZ\\cell outerB\\cell\\trowd\\cellx4000\\cellx6000\\row\\pard last\\par}";
  TMemoryStream in(rtf);
  in.SetPosition(0);
  ASSERT_TRUE(editor->LoadRTFFromStream(in));
  // As docconv reads it: the top table gets its number row.
  editor->AddTableNumberRows();
  AddText(Doc(), "made");
  fill(AddTable(3, 2, "made"), "M", true);
  TInForm* plain = TInForm::CreateSized(2, 2, Doc(), "plain");
  Doc()->AppendItem("plain", plain);
  fill(plain, "P", false);
  TInForm* holder = AddTable(3, 2, "holder");
  fill(holder, "H", true);
  for (const auto& [r, rows, prefix] : {std::tuple<Integer, Integer, std::string>{1, 2, "I"}, {2, 1, "J"}}) {
    TInFormCell* cell = holder->GetCell(r, 0);
    cell->Clear();
    TInForm* inner = TInForm::CreateSized(rows, 2, cell, prefix);
    inner->ParaNo = 0;
    cell->AppendItem(prefix, inner);
    fill(inner, prefix, false);
  }
  AddText(Doc(), "end");
  const std::map<std::string, Integer> shown = ExpectPrintedAsShown();
  for (const char* t : {"P00", "P01", "I00", "I01", "I10", "J00", "J01", "deepA", "deepB", "midB", "midC", "outerA", "M10"})
    EXPECT_EQ(shown.count(t), 1u) << t << " on the screen";
  EXPECT_EQ(shown.count("M00"), 0u);
  EXPECT_GT(plain->LayoutState->RowHeights[0], 0);
  EXPECT_EQ(holder->LayoutState->RowHeights[0], 0);
}

// Tables that come in from a web page (through LibreOffice) and from a workbook print every row
// the screen shows, their first rows of text too.
TEST_F(PrintTest, TablesReadFromPagesAndWorkbooksPrintTheRowsTheScreenShows) {
  PageHeaderText().clear();
  InstallXlsHooks();
  test::TempDir dir;
  // A workbook of the program's own: a table of two rows written as a sheet.
  TInForm* sheet = AddTable(3, 2, "sheet");
  for (Integer r = 1; r < 3; ++r)
    for (Integer c = 0; c < 2; ++c) {
      sheet->GetCell(r, c)->Clear();
      AddText(sheet->GetCell(r, c), "S" + std::to_string(r) + std::to_string(c));
    }
  editor->Reformat();
  ASSERT_TRUE(editor->ExportToXls(dir / "book.xls")) << editor->LastFileError;
  Doc()->Clear();
  AddText(Doc(), "first");
  editor->Reformat();
  editor->SetSelectionBounds(0, 0, 0, 0);
  ASSERT_TRUE(editor->ImportXls(dir / "book.xls", true)) << editor->LastFileError;
  std::vector<std::string> expected = {"S10", "S11", "S20", "S21"};
  if (test::SofficeAvailable()) {
    SetOfficeConverterProgram("/usr/bin/soffice");
    test::WriteAll(dir / "page.html",
             "<html><head><meta charset=\"utf-8\"></head><body><p>page</p><table border=\"1\">"
             "<tr><td>H00</td><td>H01</td></tr><tr><td>H10</td><td>H11</td></tr></table><p>after</p></body></html>");
    editor->SetSelectionBounds(0, 0, 0, 0);
    ASSERT_TRUE(editor->ImportForeignFile(dir / "page.html", true)) << editor->LastFileError;
    for (const char* t : {"H00", "H01", "H10", "H11"}) expected.push_back(t);
  }
  Integer tables = 0;
  for (Integer i = 0; i < Doc()->ItemCount(); ++i) tables += dynamic_cast<TInForm*>(Doc()->GetItem(i)) != nullptr;
  EXPECT_EQ(tables, test::SofficeAvailable() ? 2 : 1);
  const std::map<std::string, Integer> shown = ExpectPrintedAsShown();
  for (const std::string& t : expected) EXPECT_EQ(shown.count(t), 1u) << t << " on the screen";
}

// An index box's text prints within its box: centred when it fits, from the box's left edge when
// it is wider (centred, it began left of the box and ran over the box before it).
TEST_F(PrintTest, AnIndexBoxsTextPrintsWithinItsBox) {
  PageHeaderText().clear();
  AddText(Doc(), "No.");
  for (const char* text : {"7", "20261216"}) {
    auto* edit = new TEdit(editor);
    edit->SetParent(editor);
    edit->SetBounds(0, 0, 20, 21);
    edit->SetText(text);
    TKxVisiObjectElement* box = TKxVisiObjectElement::New(0, edit, Doc());
    box->ItemOptions = kxioSameAsPrev;
    Doc()->AppendItem("", box);
  }
  auto e = Paginate();
  for (bool pdfLook : {false, true}) {
    SCOPED_TRACE(pdfLook ? "pdf" : "print");
    e->PdfLook = pdfLook;
    TRecordingCanvas page(e->PaperWidth, e->PaperHeight);
    e->Target = &page;
    e->PaintPage(0, true);
    std::map<std::string, Integer> at;
    for (const TRecordedCall& c : page.CallsNamed("TextOut")) {
      Integer x = 0, y = 0;
      char t[64] = {};
      if (std::sscanf(c.Text.c_str(), "TextOut(%d,%d,\"%63[^\"]", &x, &y, t) == 3) at[t] = x;
    }
    ASSERT_EQ(at.count("No."), 1u);
    ASSERT_EQ(at.count("7"), 1u);
    ASSERT_EQ(at.count("20261216"), 1u);
    // The boxes stand after "No.", the second 20 pixels after the first.
    EXPECT_GT(at["7"], at["No."]);
    EXPECT_GE(at["20261216"], at["7"] + 20 - 10);
    e->Target = nullptr;
  }
}

// The pages a confirmed print dialog asks for: the ranges as listed (cut to the document), of
// those the odd or the even page numbers, last first when asked; all pages without a range.
TEST_F(PrintTest, ThePagesThePrintDialogListsArePrinted) {
  struct Case {
    const char* Name;
    std::vector<std::pair<Integer, Integer>> Ranges;  // empty: from 2 to 3
    bool Pages;                                       // a page range, not all pages
    TPrintDialog::TPageSet Set;
    bool Reverse;
    std::vector<Integer> Want;
  };
  const Case cases[] = {
      {"1,3", {{1, 1}, {3, 3}}, true, TPrintDialog::psAllPages, false, {1, 3}},
      {"from 2 to 3", {}, true, TPrintDialog::psAllPages, false, {2, 3}},
      {"3,1-2", {{3, 3}, {1, 2}}, true, TPrintDialog::psAllPages, false, {3, 1, 2}},
      {"odd of all", {}, false, TPrintDialog::psOddPages, false, {1, 3, 5}},
      {"even of 2-5", {{2, 5}}, true, TPrintDialog::psEvenPages, false, {2, 4}},
      {"odd of 2-3 reversed", {{2, 3}}, true, TPrintDialog::psOddPages, true, {3}},
      {"all reversed", {}, false, TPrintDialog::psAllPages, true, {5, 4, 3, 2, 1}},
      {"beyond the document", {{4, 9}, {7, 8}}, true, TPrintDialog::psAllPages, false, {4, 5}},
      {"none of it", {{6, 9}}, true, TPrintDialog::psAllPages, false, {}},
  };
  for (const Case& c : cases) {
    TPrintDialog d(nullptr);
    d.PrintRange = c.Pages ? prPageNums : prAllPages;
    d.FromPage = 2;
    d.ToPage = 3;
    d.PageRanges = c.Ranges;
    d.PageSet = c.Set;
    d.Reverse = c.Reverse;
    EXPECT_EQ(TFPreviewNew::PagesToPrint(d, 5), c.Want) << c.Name;
  }

  // Through the print command: "1,3" prints the first and the third page, and a list of pages
  // the document does not have prints nothing and says so.
  for (Integer i = 0; i < 150; ++i) AddText(Doc(), "line " + std::to_string(i));
  editor->UpdatePageGeometry(true);
  editor->Print(false);
  ASSERT_EQ(printers->Pages.size(), 3u);
  std::vector<std::unique_ptr<TMemorySurface>> all = std::move(printers->Pages);
  printers->Pages.clear();
  services->Dialogs.DialogScripts.push_back([](TCommonDialog& d) {
    auto& p = static_cast<TPrintDialog&>(d);
    p.PrintRange = prPageNums;
    p.PageRanges = {{1, 1}, {3, 3}};
    return true;
  });
  editor->Print(true);
  auto same = [](const TMemorySurface& x, const TMemorySurface& y) {
    for (Integer row = 0; row < x.Height(); ++row)
      if (!std::equal(x.ScanLine(row), x.ScanLine(row) + x.Width(), y.ScanLine(row))) return false;
    return true;
  };
  ASSERT_EQ(printers->Pages.size(), 2u);
  EXPECT_TRUE(same(*printers->Pages[0], *all[0]));
  EXPECT_TRUE(same(*printers->Pages[1], *all[2]));
  printers->Pages.clear();
  services->Dialogs.DialogScripts.push_back([](TCommonDialog& d) {
    auto& p = static_cast<TPrintDialog&>(d);
    p.PrintRange = prPageNums;
    p.PageRanges = {{7, 9}};
    return true;
  });
  const size_t jobs = printers->Jobs.size();
  editor->Print(true);
  EXPECT_TRUE(printers->Pages.empty());
  EXPECT_EQ(printers->Jobs.size(), jobs);
  ASSERT_FALSE(services->Dialogs.Calls.empty());
  EXPECT_NE(services->Dialogs.Calls.back().Text.find("合同共 3 页"), std::string::npos);
}

// A queue that takes no job (stopped or rejecting) is said before anything prints, and a job the
// print system did not take is said after it: in Chinese, that nothing printed.
TEST_F(PrintTest, AJobThePrinterRefusesIsSaid) {
  AddText(Doc(), "one page");
  editor->UpdatePageGeometry(true);
  struct Case {
    TPrintRefusal Before, After;
    const char* Said;
  };
  const Case cases[] = {
      {prfStopped, prfNone, "已停止"},
      {prfRejecting, prfNone, "不接受打印作业"},
      {prfNone, prfNotSent, "打印作业没有送到"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Said);
    printers->Refusal = c.Before;
    printers->SendRefusal = c.After;
    services->Dialogs.Calls.clear();
    const size_t jobs = printers->Jobs.size();
    editor->Print(false);
    if (c.Before != prfNone) {
      EXPECT_EQ(printers->Jobs.size(), jobs);
    }
    ASSERT_EQ(services->Dialogs.Calls.size(), 1u);
    const std::string& said = services->Dialogs.Calls[0].Text;
    EXPECT_NE(said.find(c.Said), std::string::npos) << said;
    EXPECT_NE(said.find("打印机“Recording Printer”"), std::string::npos) << said;
    EXPECT_NE(said.find("没有打印"), std::string::npos) << said;
    EXPECT_FALSE(Printer().Printing());
  }
  // The queue working again, the next job prints and says nothing.
  printers->Refusal = printers->SendRefusal = prfNone;
  services->Dialogs.Calls.clear();
  printers->Pages.clear();
  editor->Print(false);
  EXPECT_EQ(printers->Pages.size(), 1u);
  EXPECT_TRUE(services->Dialogs.Calls.empty());
}

}  // namespace
}  // namespace kx
