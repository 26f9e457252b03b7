// Printing to a real print system, tried in the real program on a virtual display: a print system
// of the test's own (CUPS with a PDF printer) is the machine's, and the person prints from the
// tool bar through the toolkit's print dialog. The pages listed in the dialog ("1,3"), in reverse
// order, print on the contract's paper (A5) under the contract's name; the paper turned to
// landscape in the dialog's "属性" takes the whole page, scaled onto it; two-sided copies each
// begin a sheet of their own, as the job handed to the print system shows; a stopped and a rejecting
// printer are said with the reason their administrator gave (the print system's own words, asked
// of it directly in PrintSystemQueue), and nothing prints.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "../support/PrintSystem.h"
#include "../support/Session.h"
#include "StoredContract.h"
#include "app/print/PageEngine.h"
#include "document/model/DocItem.h"
#include "editor/value/DocValue.h"
#include "document/model/PictureItems.h"
#include "document/settings/PageSetup.h"
#include "platform/graphics/Bitmap.h"
#include "platform/controls/Services.h"
#include "platform/graphics/Printer.h"
#include "platform/qt/QtGraphicsBackend.h"
#include "tables/InForm.h"

namespace kx {
namespace {

using test::TFrame;
using test::TPrintSystem;

// The pixels near magenta (the photo on the contract's first page, through the print system's
// conversions).
int MagentaPixels(const TFrame& f) {
  int n = 0;
  for (uint32_t p : f.Pixels) n += (p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) < 60 && (p & 0xFF) > 200;
  return n;
}

class PrintSystemSession : public test::TProgramSession {
 protected:
  void SetUp() override {
    const std::string why = TPrintSystem::Unavailable();
    if (!why.empty()) GTEST_SKIP() << "no print system of the test's own: " << why;
    test::TProgramSession::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    printSystem = std::make_unique<TPrintSystem>();
    ASSERT_TRUE(printSystem->Error().empty()) << printSystem->Error();
  }
  void TearDown() override {
    test::TProgramSession::TearDown();
    printSystem.reset();
  }

  // The print dialog from the tool bar's "打印", its options shown; its window id and place.
  std::string OpenPrintDialog(int& x, int& y) {
    ClickControl("BtnPrint");
    if (!FocusWindow("打印")) return "";
    const std::string id = ShownWindow("打印");
    Keys({"alt+o"});  // "选项(O) >>": the pages, the page set, the order
    PlaceOf(id, x, y);
    return id;
  }
  // Where a top-level window shows on the screen.
  void PlaceOf(const std::string& id, int& x, int& y) {
    const std::string place = Run({"xdotool", "getwindowgeometry", "--shell", id});
    x = std::atoi(place.substr(place.find("X=") + 2).c_str());
    y = std::atoi(place.substr(place.find("Y=") + 2).c_str());
  }

  // The one PDF file the PDF printer wrote, and what pdfinfo says of it (empty when poppler's
  // tools are not installed).
  void PrintedPdf(std::string& pdf, std::string& info) {
    std::vector<std::string> outputs;
    ASSERT_TRUE(test::WaitFor(StepLimit, [&] { return !(outputs = printSystem->Outputs()).empty(); }))
        << "the PDF printer wrote nothing into " << TPrintSystem::OutputDir();
    ASSERT_EQ(outputs.size(), 1u);
    pdf = outputs[0];
    info.clear();
    if (test::FindProgram("pdfinfo").empty() || test::FindProgram("pdftoppm").empty()) return;
    ASSERT_EQ(std::system(("pdfinfo '" + pdf + "' > '" + std::string(dir / "info.txt") + "'").c_str()), 0);
    info = test::ReadAll(dir / "info.txt");
  }

  std::unique_ptr<TPrintSystem> printSystem;
};

// Node 1's contract (商品买卖合同) on A5, long enough for three pages and more, with a magenta
// photo at its head: "1,3" and "反向打印" in the print dialog print two pages, the third page
// first and the first (with the photo) after it, on A5, and the queue names the job after the
// contract.
TEST_F(PrintSystemSession, ThePagesListedInTheDialogPrintOnTheContractsPaperUnderItsName) {
  std::string name;
  test::OpenStoredContract(dir / "ZeDodo.zlk", [&](TCusPageWeaver&, TFormat&, TTemplateLibrary& lib) {
    name = AnsiToUtf8(lib.GetNode(1).Caption, 936);
  });
  test::ChangeStoredContract(dir / "ZeDodo.zlk", 1, [&](TCusPageWeaver& e) {
    TRichEditValue* v = e.GetValue();
    for (Integer i = 0; i < 160; ++i) {
      TCusDocElement* item = CreateDocItem(0, v);
      item->ParaNo = 0;
      v->AppendItem(Utf8ToAnsi("附加条款 " + std::to_string(i), 936), item);
    }
    auto bmp = std::make_unique<TBitmap>(200, 150);
    bmp->Canvas()->Brush()->SetColor(TColor(0xFF00FF));
    bmp->Canvas()->FillRect(TRect{0, 0, 200, 150});
    Integer first = 0;
    AnsiString photo = "photo";
    v->InsertItemAt(first, photo, TKxPictureEle::New(0, std::move(bmp), v));
    PageSetupRec().PaperCode = 11;  // A5: the page-setup text the contract stores
    PageSetupRec().PaperWidth = 1480;
    PageSetupRec().PaperHeight = 2100;
  });
  ASSERT_NO_FATAL_FAILURE(StartProgram(printSystem->Env()));
  int x = 0, y = 0;
  ASSERT_FALSE(OpenPrintDialog(x, y).empty()) << "no print dialog";
  // "页数" and its box, then "反向打印" (places in the dialog of the toolkit).
  ClickAt(x + 38, y + 274);
  ClickAt(x + 140, y + 274);
  Type("1,3");
  ClickAt(x + 231, y + 281);
  Shot("print-dialog");
  Keys({"Return"});
  ASSERT_TRUE(FocusWindow("合同模板"));
  ASSERT_TRUE(printSystem->WaitIdle()) << "the job did not finish";
  ASSERT_NO_FATAL_FAILURE(CloseProgram());

  const std::vector<std::string> titles = printSystem->CompletedTitles();
  ASSERT_EQ(titles.size(), 1u) << "jobs";
  EXPECT_EQ(titles[0], name);
  std::string pdf, info;
  ASSERT_NO_FATAL_FAILURE(PrintedPdf(pdf, info));
  if (info.empty()) GTEST_SKIP() << "poppler-utils are not installed";
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  EXPECT_NE(info.find("(A5)"), std::string::npos) << info;
  ASSERT_EQ(std::system(("pdftoppm -r 30 '" + pdf + "' '" + std::string(dir / "printed") + "'").c_str()), 0);
  const TFrame first = test::PpmFrame(dir / "printed-1.ppm"), second = test::PpmFrame(dir / "printed-2.ppm");
  ASSERT_FALSE(first.Empty());
  ASSERT_FALSE(second.Empty());
  Keep("printed-1", first);
  Keep("printed-2", second);
  EXPECT_EQ(MagentaPixels(first), 0) << "the first page prints first";
  EXPECT_GT(MagentaPixels(second), 100) << "the first page does not print last";
}

// The pixels near a colour in a frame: their box and count.
struct TSpot {
  int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1, Count = 0;
};
TSpot SpotOf(const TFrame& f, uint32_t rgb) {
  TSpot s;
  for (int y = 0; y < f.Height; ++y)
    for (int x = 0; x < f.Width; ++x) {
      const uint32_t p = f.At(x, y);
      const int d = std::abs(int(p >> 16 & 0xFF) - int(rgb >> 16 & 0xFF)) +
                    std::abs(int(p >> 8 & 0xFF) - int(rgb >> 8 & 0xFF)) + std::abs(int(p & 0xFF) - int(rgb & 0xFF));
      if (d > 90) continue;
      ++s.Count;
      s.Left = std::min(s.Left, x), s.Top = std::min(s.Top, y);
      s.Right = std::max(s.Right, x), s.Bottom = std::max(s.Bottom, y);
    }
  return s;
}

// A frame turned a quarter clockwise: its left column becomes the top row.
TFrame TurnedClockwise(const TFrame& f) {
  TFrame t;
  t.Width = f.Height, t.Height = f.Width;
  t.Pixels.resize(f.Pixels.size());
  for (int y = 0; y < t.Height; ++y)
    for (int x = 0; x < t.Width; ++x) t.Pixels[size_t(y) * size_t(t.Width) + size_t(x)] = f.At(y, f.Height - 1 - x);
  return t;
}

// Node 1's contract with a magenta photo at its head and, below it, a table whose cell holds a
// table with a yellow cell: printed through the print dialog to the print system, the page shows
// the photo where the preview does (the contract's margins from the paper's edge, no band of the
// toolkit's default margins) and the yellow cell of the table inside the cell.
TEST_F(PrintSystemSession, ATableInACellAndThePageEdgePrintAsThePreviewShowsThem) {
  Integer left = 0, top = 0;  // the contract's margins, tenths of a millimetre
  test::ChangeStoredContract(dir / "ZeDodo.zlk", 1, [&](TCusPageWeaver& e) {
    TRichEditValue* v = e.GetValue();
    auto bmp = std::make_unique<TBitmap>(160, 100);
    bmp->Canvas()->Brush()->SetColor(TColor(0xFF00FF));
    bmp->Canvas()->FillRect(TRect{0, 0, 160, 100});
    e.GetDocValue()->SetCaretAtItem(0, v->IsTextItem(0) ? 1 : 0, false);
    e.InsertTable(TRowCount(3), TColCount(2), TRowHeight(30), TColWidth(200), "outer");
    e.FreeInplaceEditor();
    auto* outer = dynamic_cast<TInForm*>(e.GetItem(0));
    ASSERT_NE(outer, nullptr);
    TInFormCell* holder = outer->GetCell(1, 1);
    holder->Clear();
    TInForm* nested = TInForm::CreateSized(3, 2, holder, "inner");
    nested->ParaNo = 0;
    holder->AppendItem("inner", nested);
    for (Integer r = 0; r < 3; ++r)
      for (Integer c = 0; c < 2; ++c) {
        TInFormCell* cell = nested->GetCell(r, c);
        cell->Clear();
        TCusDocElement* item = CreateDocItem(0, cell);
        item->ParaNo = 0;
        cell->AppendItem("in", item);
      }
    nested->GetCell(2, 1)->Color = TColor(0x00FFFF);  // yellow
    Integer first = 0;
    AnsiString photo = "photo";
    v->InsertItemAt(first, photo, TKxPictureEle::New(0, std::move(bmp), v));
    left = PageSetupRec().LeftMargin;
    top = PageSetupRec().TopMargin;
  });
  ASSERT_GT(left, 0);
  ASSERT_NO_FATAL_FAILURE(StartProgram(printSystem->Env()));
  int x = 0, y = 0;
  ASSERT_FALSE(OpenPrintDialog(x, y).empty()) << "no print dialog";
  Keys({"Return"});
  ASSERT_TRUE(FocusWindow("合同模板"));
  ASSERT_TRUE(printSystem->WaitIdle()) << "the job did not finish";
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  std::vector<std::string> outputs;
  ASSERT_TRUE(test::WaitFor(StepLimit, [&] { return !(outputs = printSystem->Outputs()).empty(); }))
      << "the PDF printer wrote nothing into " << TPrintSystem::OutputDir();
  if (test::FindProgram("pdftoppm").empty()) GTEST_SKIP() << "poppler-utils are not installed";
  ASSERT_EQ(std::system(("pdftoppm -r 96 -f 1 -l 1 -singlefile '" + outputs[0] + "' '" + std::string(dir / "page") + "'").c_str()), 0);
  const TFrame page = test::PpmFrame(dir / "page.ppm");
  ASSERT_FALSE(page.Empty());
  Keep("printed-page", page);
  const TSpot photo = SpotOf(page, 0xFF00FF), yellow = SpotOf(page, 0xFFFF00);
  ASSERT_GT(photo.Count, 100) << "no photo printed";
  // Whole millimetres of the margins at 96 pixels an inch, as the preview places the page.
  EXPECT_NEAR(photo.Left, std::lround(left / 10 * 96 / 25.4), 3);
  EXPECT_NEAR(photo.Top, std::lround(top / 10 * 96 / 25.4), 3);
  EXPECT_GT(yellow.Count, 200) << "the table inside the cell is not printed";
  EXPECT_GT(yellow.Top, photo.Bottom);
}

// An A5 contract (a magenta photo at its head, clauses, a cyan photo as its last clause low on the
// page, a footer) printed on the paper turned to landscape in the print dialog's "属性": the
// printed sheet is landscape A5 and holds the whole page scaled onto it, centred, the last clause
// and the footer included, though they stand lower than a landscape A5 sheet is high.
TEST_F(PrintSystemSession, APageTurnedToLandscapeInThePropertiesPrintsWhole) {
  TPageGeometry page;
  test::ChangeStoredContract(dir / "ZeDodo.zlk", 1, [&](TCusPageWeaver& e) {
    TRichEditValue* v = e.GetValue();
    v->Clear();
    auto photo = [&](Integer w, Integer h, TColor colour) {
      auto bmp = std::make_unique<TBitmap>(w, h);
      bmp->Canvas()->Brush()->SetColor(colour);
      bmp->Canvas()->FillRect(TRect{0, 0, w, h});
      v->AppendItem("", TKxPictureEle::New(0, std::move(bmp), v));
    };
    auto clause = [&](const std::string& text) {
      TCusDocElement* item = CreateDocItem(0, v);
      item->ParaNo = 0;
      v->AppendItem(Utf8ToAnsi(text, 936), item);
    };
    photo(100, 60, TColor(0xFF00FF));
    clause("第一条 甲方向乙方购买下列货物。");
    photo(100, 400, clWhite);
    clause("第九条 本合同一式两份，双方各执一份。");
    photo(100, 40, TColor(0xFFFF00));  // cyan on the paper
    PageHeaderText() = "";
    PageFooterText() = Utf8ToAnsi("第&p页 共&s页", 936);
    PageSetupRec().PaperCode = 11;  // A5
    PageSetupRec().PaperWidth = 1480;
    PageSetupRec().PaperHeight = 2100;
    PageSetupRec().Orientation = 1;
    page = PageGeometryOf(PageSetupRec());
  });
  ASSERT_NO_FATAL_FAILURE(StartProgram(printSystem->Env()));
  int x = 0, y = 0;
  const std::string id = OpenPrintDialog(x, y);
  ASSERT_FALSE(id.empty()) << "no print dialog";
  Shot("print-dialog");
  ClickAt(x + 382, y + 51);  // "属性"
  ASSERT_TRUE(FocusWindow("打印机属性")) << "no printer properties";
  int px = 0, py = 0;
  PlaceOf(ShownWindow("打印机属性"), px, py);
  ClickAt(px + 60, py + 238);  // "横向"
  Shot("landscape-chosen");
  Keys({"Return"});  // "确定"
  ASSERT_TRUE(FocusWindow("打印"));
  // "属性" keeps the keyboard: Return would open it again.
  Keys({"alt+p"});  // "打印(P)"
  ASSERT_TRUE(WaitForWindow("FHTMB")) << ActiveWindow();
  ASSERT_TRUE(test::WaitFor(StepLimit, [&] { return !printSystem->CompletedTitles().empty(); }))
      << "no job printed";
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  std::string pdf, info;
  ASSERT_NO_FATAL_FAILURE(PrintedPdf(pdf, info));
  if (info.empty()) GTEST_SKIP() << "poppler-utils are not installed";
  EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
  EXPECT_NE(info.find("(A5)"), std::string::npos) << info;
  ASSERT_EQ(std::system(("pdftoppm -r 96 -singlefile '" + pdf + "' '" + std::string(dir / "sheet") + "'").c_str()), 0);
  TFrame sheet = test::PpmFrame(dir / "sheet.ppm");
  ASSERT_FALSE(sheet.Empty());
  Keep("printed-sheet", sheet);
  // The print system lays a landscape sheet on the paper as it is fed, the sheet's top to the
  // paper's left: turned a quarter clockwise it reads upright.
  if (sheet.Height > sheet.Width) sheet = TurnedClockwise(sheet);
  ASSERT_NEAR(sheet.Width, 794, 4) << "not a landscape A5 sheet";
  ASSERT_NEAR(sheet.Height, 559, 4);
  const double fit = std::min(double(sheet.Width) / page.PaperWidth, double(sheet.Height) / page.PaperHeight);
  const TSpot head = SpotOf(sheet, 0xFF00FF), last = SpotOf(sheet, 0x00FFFF);
  ASSERT_GT(head.Count, 100) << "the photo at the head is lost";
  ASSERT_GT(last.Count, 100) << "the last clause is lost";
  EXPECT_GT(last.Top, head.Bottom) << "the sheet is not upright";
  EXPECT_GT(last.Bottom / fit, sheet.Height) << "the last clause stands where the sheet would not cut it";
  // The whole page scaled to the sheet's height, centred across it.
  EXPECT_NEAR(head.Right - head.Left + 1, 100 * fit, 3);
  EXPECT_NEAR(last.Bottom - last.Top + 1, 40 * fit, 3);
  const double pageLeft = (sheet.Width - page.PaperWidth * fit) / 2;
  EXPECT_NEAR(head.Left, pageLeft + page.Left * fit, 3);
  EXPECT_NEAR(head.Top, page.Top * fit, 3);
  // The last clause's text above its photo, the footer below it.
  auto ink = [&](int top, int bottom) {
    int n = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, sheet.Height); ++y)
      for (int x = int(pageLeft); x < int(sheet.Width - pageLeft); ++x) {
        const uint32_t p = sheet.At(x, y);
        n += (p >> 16 & 0xFF) < 100 && (p >> 8 & 0xFF) < 100 && (p & 0xFF) < 100;
      }
    return n;
  };
  EXPECT_GT(ink(last.Top - int(25 * fit), last.Top), 30) << "the last clause's text is lost";
  const int footer = int((page.PaperHeight - page.Bottom) * fit);
  EXPECT_GT(ink(footer, sheet.Height), 30) << "the footer is lost";
}

// The attributes of a job as the print system reports them, each as text, by name.
std::map<std::string, std::string> JobAttributes(const TPrintSystem& system, int job) {
  std::map<std::string, std::string> attributes;
  cupsSetServer(system.Env().at("CUPS_SERVER").c_str());
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", job);
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
  if (ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/")) {
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
      if (!ippGetName(a)) continue;
      char value[1024];
      ippAttributeString(a, value, sizeof value);
      attributes[ippGetName(a)] = value;
    }
    ippDelete(response);
  }
  cupsSetServer(nullptr);
  return attributes;
}

// Two copies of a one-page contract, two-sided (long edge), collated and not, chosen in the print
// dialog of a queue that prints on both sides: each copy begins a sheet of its own. Collated, the
// print system makes the copies (the job carries the copies, the collation and the sides, its
// document holds the page once); not collated, the print system would print the page twice over,
// front and back of one sheet, so the program makes the copies, a blank back after the first.
TEST_F(PrintSystemSession, TwoSidedCopiesEachBeginASheet) {
  printSystem.reset();  // one print system at a time
  printSystem = std::make_unique<TPrintSystem>(true);
  ASSERT_TRUE(printSystem->Error().empty()) << printSystem->Error();
  test::ChangeStoredContract(dir / "ZeDodo.zlk", 1, [&](TCusPageWeaver& e) {
    TRichEditValue* v = e.GetValue();
    v->Clear();
    for (const char* text : {"第一条 甲方向乙方购买下列货物。", "第二条 本合同一式两份，双方各执一份。"}) {
      TCusDocElement* item = CreateDocItem(0, v);
      item->ParaNo = 0;
      v->AppendItem(Utf8ToAnsi(text, 936), item);
    }
  });
  ASSERT_NO_FATAL_FAILURE(StartProgram(printSystem->Env()));
  for (bool collate : {true, false}) {
    SCOPED_TRACE(collate ? "collated" : "not collated");
    const size_t before = printSystem->CompletedJobs().size();
    int x = 0, y = 0;
    ASSERT_FALSE(OpenPrintDialog(x, y).empty()) << "no print dialog";
    ClickAt(x + 91, y + 164);  // the tab "选项"
    ClickAt(x + 80, y + 252);  // "长边装订"
    Shot(std::string("two-sided-") + (collate ? "collated" : "uncollated"));
    ClickAt(x + 34, y + 164);   // the tab "份数"
    ClickAt(x + 282, y + 226);  // "份数"
    Keys({"ctrl+a"});
    Type("2");
    if (!collate) ClickAt(x + 230, y + 254);  // "逐份打印", checked at first
    Shot(std::string("copies-") + (collate ? "collated" : "uncollated"));
    Keys({"alt+p"});  // "打印(P)"
    ASSERT_TRUE(WaitForWindow("FHTMB")) << ActiveWindow();
    ASSERT_TRUE(test::WaitFor(StepLimit, [&] { return printSystem->CompletedJobs().size() > before; }))
        << "no job printed";
  }
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  std::vector<int> jobs = printSystem->CompletedJobs();
  ASSERT_EQ(jobs.size(), 2u);
  std::sort(jobs.begin(), jobs.end());
  if (test::FindProgram("pdfinfo").empty() || test::FindProgram("pdftoppm").empty())
    GTEST_SKIP() << "poppler-utils are not installed";
  // The pages of a job's document, each as the share of its pixels that carry ink.
  auto documentPages = [&](int job) {
    const std::string stem = dir / ("job" + std::to_string(job));
    EXPECT_EQ(std::system(("pdftoppm -r 20 '" + printSystem->JobDocument(job) + "' '" + stem + "'").c_str()), 0);
    std::vector<double> inked;
    for (int page = 1;; ++page) {
      const TFrame f = test::PpmFrame(stem + "-" + std::to_string(page) + ".ppm");
      if (f.Empty()) break;
      Keep("job" + std::to_string(job) + "-page" + std::to_string(page), f);
      int n = 0;
      for (uint32_t px : f.Pixels) n += (px & 0xFF) < 200;
      inked.push_back(double(n) / double(f.Pixels.size()));
    }
    return inked;
  };
  // Collated: the print system makes both copies from the page printed once.
  std::map<std::string, std::string> a = JobAttributes(*printSystem, jobs[0]);
  EXPECT_EQ(a["copies"], "2");
  EXPECT_EQ(a["Collate"], "true");
  EXPECT_EQ(a["sides"], "two-sided-long-edge");
  EXPECT_EQ(documentPages(jobs[0]).size(), 1u);
  // The print system leaves the back of the first copy blank.
  EXPECT_EQ(a["job-impressions-completed"], "4");
  EXPECT_EQ(a["job-media-sheets-completed"], "2") << "the copies share a sheet";
  // Not collated: one copy of the program's pages, the back of the first copy left blank.
  a = JobAttributes(*printSystem, jobs[1]);
  EXPECT_TRUE(a["copies"] == "" || a["copies"] == "1") << a["copies"];
  EXPECT_EQ(a["sides"], "two-sided-long-edge");
  const std::vector<double> pages = documentPages(jobs[1]);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_GT(pages[0], 0.001);
  EXPECT_EQ(pages[1], 0.0) << "the back of the first copy is not blank";
  EXPECT_GT(pages[2], 0.001);
  EXPECT_EQ(a["job-impressions-completed"], "3");
}

// The printer stopped, then taking no jobs: the print command says so in a message and nothing
// prints; working again, the next print command prints.
TEST_F(PrintSystemSession, AStoppedOrRejectingPrinterIsSaidAndNothingPrints) {
  ASSERT_NO_FATAL_FAILURE(StartProgram(printSystem->Env()));
  struct Case {
    const char* Step;
    std::vector<std::string> Stop, Resume;
  };
  const Case cases[] = {
      {"stopped", {"cupsdisable", "-r", "换硒鼓，下午三点再用", TPrintSystem::Queue}, {"cupsenable", TPrintSystem::Queue}},
      {"rejecting", {"cupsreject", "-r", "搬到三楼", TPrintSystem::Queue}, {"cupsaccept", TPrintSystem::Queue}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Step);
    ASSERT_EQ(printSystem->Command(c.Stop), 0);
    int x = 0, y = 0;
    ASSERT_FALSE(OpenPrintDialog(x, y).empty()) << "no print dialog";
    Keys({"Return"});
    ASSERT_TRUE(FocusWindow("信息")) << "nothing said\n" << test::ReadAll(dir / "program.log");
    Shot(std::string("said-") + c.Step);
    Keys({"Return"});
    ASSERT_TRUE(FocusWindow("合同模板"));
    ASSERT_EQ(printSystem->Command(c.Resume), 0);
  }
  EXPECT_TRUE(printSystem->CompletedTitles().empty());
  std::string jobs;
  printSystem->Command({"lpstat", "-o", TPrintSystem::Queue}, &jobs);
  EXPECT_EQ(jobs, "") << "a job waits in the queue";
  // Working again.
  int x = 0, y = 0;
  ASSERT_FALSE(OpenPrintDialog(x, y).empty());
  Keys({"Return"});
  ASSERT_TRUE(FocusWindow("合同模板"));
  ASSERT_TRUE(printSystem->WaitIdle());
  EXPECT_EQ(printSystem->CompletedTitles().size(), 1u);
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

// The print system's own words, asked of a private print system: a stopped queue and one that
// takes no jobs are told with the reason their administrator gave, not with a state keyword.
TEST(PrintSystemQueue, AQueueThatTakesNoJobIsToldWithItsAdministratorsReason) {
  const std::string why = TPrintSystem::Unavailable();
  if (!why.empty()) GTEST_SKIP() << "no print system of the test's own: " << why;
  TPrintSystem system;
  ASSERT_TRUE(system.Error().empty()) << system.Error();
  cupsSetServer(system.Env().at("CUPS_SERVER").c_str());
  InstallQtPrintBackend();
  struct Case {
    std::vector<std::string> Stop, Resume;
    TPrintRefusal Refusal;
    std::string Reason;
  };
  const Case cases[] = {
      {{"cupsdisable", "-r", "换硒鼓，下午三点再用", TPrintSystem::Queue}, {"cupsenable", TPrintSystem::Queue},
       prfStopped, "换硒鼓，下午三点再用"},
      {{"cupsreject", "-r", "搬到三楼", TPrintSystem::Queue}, {"cupsaccept", TPrintSystem::Queue}, prfRejecting,
       "搬到三楼"},
  };
  TPrintSettings settings;
  settings.PrinterName = TPrintSystem::Queue;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Reason);
    ASSERT_EQ(system.Command(c.Stop), 0);
    std::string printer, detail;
    EXPECT_EQ(GetPrintBackend()->QueueRefusal(settings, printer, detail), c.Refusal);
    EXPECT_EQ(printer, TPrintSystem::Queue);
    EXPECT_EQ(detail, c.Reason);
    ASSERT_EQ(system.Command(c.Resume), 0);
  }
  std::string printer, detail;
  EXPECT_EQ(GetPrintBackend()->QueueRefusal(settings, printer, detail), prfNone);
  SetPrintBackend(nullptr);
  cupsSetServer(nullptr);
}

// A job that the print system never took (its queue taken away while the pages were made) is
// said as not sent, with what the print system answered, not with a failure of the machine's
// own ("No such file or directory"); a job it took is not.
TEST(PrintSystemQueue, AJobThePrintSystemNeverTookIsSaidAsNotSent) {
  const std::string why = TPrintSystem::Unavailable();
  if (!why.empty()) GTEST_SKIP() << "no print system of the test's own: " << why;
  TPrintSystem system;
  ASSERT_TRUE(system.Error().empty()) << system.Error();
  InitApplication();
  InitQtGraphicsBackend();
  cupsSetServer(system.Env().at("CUPS_SERVER").c_str());
  InstallQtPrintBackend();
  TPrinter& printer = Printer();
  printer.Settings = TPrintSettings();
  printer.Settings.PrinterName = TPrintSystem::Queue;
  printer.Settings.Title = "sent";
  printer.BeginDoc();
  printer.Canvas()->TextOut(100, 100, u"甲方");
  EXPECT_NO_THROW(printer.EndDoc());
  ASSERT_TRUE(system.WaitIdle());
  printer.Settings.Title = "never sent";
  printer.BeginDoc();
  printer.Canvas()->TextOut(100, 100, u"乙方");
  ASSERT_EQ(system.Command({"lpadmin", "-x", TPrintSystem::Queue}), 0);
  try {
    printer.EndDoc();
    ADD_FAILURE() << "the job is said to be printed";
  } catch (const EPrintRefused& e) {
    EXPECT_EQ(e.Kind, prfNotSent);
    EXPECT_EQ(e.PrinterName, TPrintSystem::Queue);
    EXPECT_EQ(e.Detail.find("No such file"), std::string::npos) << e.Detail;
  }
  printer.Settings = TPrintSettings();
  SetPrintBackend(nullptr);
  cupsSetServer(nullptr);
  DoneApplication();
}


// The box of the pixels that are not white (the ink of a page), and the boxes of two colours.
struct TPageInk {
  TSpot Ink, Magenta, Cyan;
};
TPageInk InkOf(const TFrame& f) {
  TPageInk r;
  for (int y = 0; y < f.Height; ++y)
    for (int x = 0; x < f.Width; ++x) {
      const uint32_t p = f.At(x, y);
      if ((p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) > 200 && (p & 0xFF) > 200) continue;
      ++r.Ink.Count;
      r.Ink.Left = std::min(r.Ink.Left, x), r.Ink.Top = std::min(r.Ink.Top, y);
      r.Ink.Right = std::max(r.Ink.Right, x), r.Ink.Bottom = std::max(r.Ink.Bottom, y);
    }
  r.Magenta = SpotOf(f, 0xFF00FF);
  r.Cyan = SpotOf(f, 0x00FFFF);
  return r;
}
std::string Described(const TSpot& s) {
  return s.Count == 0 ? "none"
                      : std::to_string(s.Left) + "," + std::to_string(s.Top) + " - " + std::to_string(s.Right) + "," +
                            std::to_string(s.Bottom);
}
// A PDF's pages at 96 dots an inch, as pdftoppm draws them into Stem-N.ppm.
std::vector<TFrame> PdfPagesAt96(const std::string& pdf, const std::string& stem) {
  std::vector<TFrame> pages;
  if (std::system(("pdftoppm -r 96 '" + pdf + "' '" + stem + "'").c_str()) != 0) return pages;
  const std::string dir = std::filesystem::path(stem).parent_path().string();
  const std::string prefix = std::filesystem::path(stem).filename().string() + "-";
  size_t count = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().rfind(prefix, 0) == 0) ++count;
  for (size_t p = 1; p <= count; ++p) {
    std::string number = std::to_string(p);
    while (number.size() < std::to_string(count).size()) number = "0" + number;
    pages.push_back(test::PpmFrame(stem + "-" + number + ".ppm"));
  }
  return pages;
}

// A magenta photo at the head of the editor's contract and a cyan one at its end.
void AddHeadAndEndPhotos(TCusPageWeaver& editor) {
  TRichEditValue* v = editor.GetValue();
  auto photo = [&](Integer at, TColor colour) {
    auto bmp = std::make_unique<TBitmap>(60, 30);
    bmp->Canvas()->Brush()->SetColor(colour);
    bmp->Canvas()->FillRect(TRect{0, 0, 60, 30});
    AnsiString name = "photo";
    v->InsertItemAt(at, name, TKxPictureEle::New(0, std::move(bmp), v));
  };
  photo(0, TColor(0xFF00FF));
  photo(v->ItemCount(), TColor(0xFFFF00));  // cyan on the paper
}

// The ink of each page the preview shows (without its margin marks, which never print), and the
// paper's size in its pixels.
std::vector<TPageInk> PreviewPages(TCusPageWeaver& editor, TSize& paper) {
  editor.UpdatePageGeometry(true);
  editor.SetPrintingFlag(true);
  editor.Reformat();
  TPageEngine engine(&editor);
  engine.MarginMarks = false;
  engine.Prepare();
  std::vector<TPageInk> shown;
  for (Integer p = 0; p < Integer(engine.Pages.size()); ++p) {
    TBitmap page(engine.PaperWidth, engine.PaperHeight);
    engine.Target = page.Canvas();
    engine.PaintPage(p, true);
    engine.Target = nullptr;
    TFrame f;
    f.Width = page.GetWidth(), f.Height = page.GetHeight();
    for (Integer y = 0; y < f.Height; ++y)
      for (Integer x = 0; x < f.Width; ++x) f.Pixels.push_back(page.ScanLine(y)[x] & 0xFFFFFF);
    shown.push_back(InkOf(f));
  }
  paper = TSize{engine.PaperWidth, engine.PaperHeight};
  editor.SetPrintingFlag(false);
  editor.Reformat();
  return shown;
}

// The editor's contract printed to the print system's queue (through the print dialog, its
// scripts given, when Dialog): the PDF its printer wrote.
void PrintThroughQueue(TPrintSystem& system, TCusPageWeaver& editor, bool dialog, std::string& printed) {
  const size_t before = system.Outputs().size();
  Printer().Settings.PrinterName = TPrintSystem::Queue;
  editor.Print(dialog);
  ASSERT_TRUE(system.WaitIdle()) << "the job did not finish";
  std::vector<std::string> outputs;
  ASSERT_TRUE(test::WaitFor(60, [&] { return (outputs = system.Outputs()).size() > before; }))
      << "the PDF printer wrote nothing";
  printed.clear();
  for (const std::string& f : outputs)
    if (printed.empty() || std::filesystem::last_write_time(f) > std::filesystem::last_write_time(printed))
      printed = f;
}

// The shipped library's first contract (its tables, numbered clauses and footer), a magenta photo
// at its head and a cyan one at its end, on each paper the program knows (and B5 (ISO), which has
// no Windows paper number, and a size of one's own), upright and turned, printed through the print
// system on its own paper: the printer's PDF holds as many pages as the preview and the PDF
// export, each of the paper's size, and every page's ink, the photos and the footer stand where
// the preview shows them, nothing cut at the paper's edges.
TEST(PrintSystemQueue, EveryPaperPrintsItsPagesWhereThePreviewShowsThem) {
  const std::string why = TPrintSystem::Unavailable();
  if (!why.empty()) GTEST_SKIP() << "no print system of the test's own: " << why;
  if (test::FindProgram("pdftoppm").empty() || test::FindProgram("pdfinfo").empty())
    GTEST_SKIP() << "poppler-utils are not installed";
  TPrintSystem system;
  ASSERT_TRUE(system.Error().empty()) << system.Error();
  test::TempDir dir;
  std::vector<TDriverPaper> papers = BuiltInDriverPapers();
  papers.push_back(TDriverPaper{256, "B5 (ISO)", 1760, 2500});
  papers.push_back(TDriverPaper{256, "own", 1900, 2400});
  test::OpenStoredContract(std::string(KX_SOURCE_DIR) + "/data/ZeDodo.zlk", [&](TCusPageWeaver& editor, TFormat&,
                                                                                 TTemplateLibrary&) {
    InitQtGraphicsBackend();
    cupsSetServer(system.Env().at("CUPS_SERVER").c_str());
    InstallQtPrintBackend();
    AddHeadAndEndPhotos(editor);
    int job = 0;
    for (const TDriverPaper& paper : papers)
      for (Byte orientation : {Byte(1), Byte(2)}) {
        SCOPED_TRACE(paper.Name + (orientation == 2 ? " landscape" : " portrait"));
        PageSetupRec().PaperCode = paper.Code;
        PageSetupRec().PaperWidth = paper.Width;
        PageSetupRec().PaperHeight = paper.Height;
        PageSetupRec().Orientation = orientation;
        editor.UpdatePageGeometry(true);
        TSize paperShown;
        const std::vector<TPageInk> shown = PreviewPages(editor, paperShown);
        // Printed through the print system, and exported.
        std::string printed;
        ASSERT_NO_FATAL_FAILURE(PrintThroughQueue(system, editor, false, printed));
        const std::string exported = dir / ("export-" + std::to_string(++job) + ".pdf");
        editor.ExportToPdf(exported, false);
        std::vector<TFrame> sheets = PdfPagesAt96(printed, dir / ("printed-" + std::to_string(job)));
        // The print system lays a landscape page on the paper as it is fed, the page's top to the
        // paper's left: turned a quarter clockwise it reads upright.
        for (TFrame& sheet : sheets)
          if (orientation == 2 && sheet.Height > sheet.Width) sheet = TurnedClockwise(sheet);
        const std::vector<TFrame> pdfPages = PdfPagesAt96(exported, dir / ("exported-" + std::to_string(job)));
        std::filesystem::remove(printed);
        EXPECT_EQ(sheets.size(), shown.size()) << "printed pages against the preview's";
        EXPECT_EQ(pdfPages.size(), shown.size()) << "the PDF's pages against the preview's";
        for (size_t p = 0; p < std::min(sheets.size(), shown.size()); ++p) {
          SCOPED_TRACE("page " + std::to_string(p + 1));
          // The print system's own size of a paper may differ from it by up to a millimetre (its
          // B4 (JIS) is 363 mm high, its A5 148.5 mm wide): the page then goes onto it scaled.
          EXPECT_NEAR(sheets[p].Width, paperShown.cx, 4);
          EXPECT_NEAR(sheets[p].Height, paperShown.cy, 4);
          const TPageInk on = InkOf(sheets[p]), want = shown[p];
          for (const auto& [what, a, b] : {std::tuple{"ink", on.Ink, want.Ink}, std::tuple{"magenta", on.Magenta, want.Magenta},
                                           std::tuple{"cyan", on.Cyan, want.Cyan}}) {
            EXPECT_EQ(a.Count > 0, b.Count > 0) << what;
            if (a.Count == 0 || b.Count == 0) continue;
            // A line of text drawn at the printer's resolution ends a few pixels from where the
            // preview's type of 96 dots an inch ends it.
            const int right = what == std::string("ink") ? 5 : 3;
            EXPECT_TRUE(std::abs(a.Left - b.Left) <= 3 && std::abs(a.Top - b.Top) <= 3 &&
                        std::abs(a.Right - b.Right) <= right && std::abs(a.Bottom - b.Bottom) <= 3)
                << what << " printed at " << Described(a) << ", shown at " << Described(b);
          }
        }
      }
    cupsSetServer(nullptr);
    SetPrintBackend(nullptr);
  });
}


// The shipped library's first contract on A4, upright, printed on another paper or orientation
// chosen in the print dialog's "属性": each page goes whole onto the sheet, scaled down to fit a
// smaller or turned sheet and set in its middle, or as it is on a sheet as large or larger (at
// its top left corner); as many sheets as the preview's pages, the photos where the scaled
// preview puts them, nothing of the page's ink beyond the sheet.
TEST(PrintSystemQueue, APageOnAnotherPaperOfTheDialogPrintsWholeOnIt) {
  const std::string why = TPrintSystem::Unavailable();
  if (!why.empty()) GTEST_SKIP() << "no print system of the test's own: " << why;
  if (test::FindProgram("pdftoppm").empty()) GTEST_SKIP() << "poppler-utils are not installed";
  TPrintSystem system;
  ASSERT_TRUE(system.Error().empty()) << system.Error();
  test::TempDir dir;
  test::OpenStoredContract(std::string(KX_SOURCE_DIR) + "/data/ZeDodo.zlk", [&](TCusPageWeaver& editor, TFormat&,
                                                                                 TTemplateLibrary&) {
    InitQtGraphicsBackend();
    cupsSetServer(system.Env().at("CUPS_SERVER").c_str());
    InstallQtPrintBackend();
    TRecordingServices& services = InstallRecordingServices();
    AddHeadAndEndPhotos(editor);
    PageSetupRec().PaperCode = 9;  // A4
    PageSetupRec().PaperWidth = 2100;
    PageSetupRec().PaperHeight = 2970;
    PageSetupRec().Orientation = 1;
    TSize page;
    const std::vector<TPageInk> shown = PreviewPages(editor, page);
    const struct {
      Integer Code, Width, Height;  // the dialog's paper, tenths of a millimetre
      TPrinterOrientation Orientation;
    } sheetsChosen[] = {{9, 2100, 2970, poLandscape}, {11, 1480, 2100, poPortrait}, {11, 1480, 2100, poLandscape},
                        {1, 2159, 2794, poPortrait},  {13, 1820, 2570, poLandscape}, {8, 2970, 4200, poPortrait},
                        {27, 1100, 2200, poPortrait}};  // the last narrower than the page is high
    int job = 0;
    for (const auto& chosen : sheetsChosen) {
      SCOPED_TRACE(std::to_string(chosen.Code) + (chosen.Orientation == poLandscape ? " landscape" : " portrait"));
      services.Dialogs.DialogScripts.push_back([&](TCommonDialog&) {
        Printer().Settings.PaperCode = chosen.Code;  // the paper chosen in "属性"
        Printer().Settings.PaperWidth = chosen.Width;
        Printer().Settings.PaperHeight = chosen.Height;
        Printer().Settings.Orientation = chosen.Orientation;
        return true;
      });
      std::string printed;
      ASSERT_NO_FATAL_FAILURE(PrintThroughQueue(system, editor, true, printed));
      std::vector<TFrame> sheets = PdfPagesAt96(printed, dir / ("sheet-" + std::to_string(++job)));
      std::filesystem::remove(printed);
      ASSERT_EQ(sheets.size(), shown.size());
      double width = chosen.Width * 96 / 254.0, height = chosen.Height * 96 / 254.0;
      if (chosen.Orientation == poLandscape) std::swap(width, height);
      const double fit = width + 2 >= page.cx && height + 2 >= page.cy
                             ? 1.0
                             : std::min({1.0, width / page.cx, height / page.cy});
      const double left = fit < 1 ? (width - page.cx * fit) / 2 : 0, top = fit < 1 ? (height - page.cy * fit) / 2 : 0;
      for (size_t p = 0; p < sheets.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        TFrame& sheet = sheets[p];
        if (chosen.Orientation == poLandscape && sheet.Height > sheet.Width) sheet = TurnedClockwise(sheet);
        EXPECT_NEAR(sheet.Width, width, 4);
        EXPECT_NEAR(sheet.Height, height, 4);
        const TPageInk on = InkOf(sheet), want = shown[p];
        ASSERT_GT(on.Ink.Count, 0);
        // Every line of the page is on the sheet: its last at the scaled place of the preview's.
        EXPECT_NEAR(on.Ink.Bottom, top + want.Ink.Bottom * fit, 4);
        EXPECT_LT(on.Ink.Right, sheet.Width - 1);
        for (const auto& [what, a, b] :
             {std::tuple{"magenta", on.Magenta, want.Magenta}, std::tuple{"cyan", on.Cyan, want.Cyan}}) {
          EXPECT_EQ(a.Count > 0, b.Count > 0) << what;
          if (a.Count == 0 || b.Count == 0) continue;
          EXPECT_NEAR(a.Left, left + b.Left * fit, 3) << what;
          EXPECT_NEAR(a.Top, top + b.Top * fit, 3) << what;
          EXPECT_NEAR(a.Right - a.Left, (b.Right - b.Left) * fit, 3) << what;
        }
      }
    }
    cupsSetServer(nullptr);
    SetPrintBackend(nullptr);
  });
}

}  // namespace
}  // namespace kx
