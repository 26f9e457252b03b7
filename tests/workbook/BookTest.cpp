#include "workbook/Book.h"

#include <gtest/gtest.h>

#include "WorkbookTestSupport.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace kx {
namespace {

using testing::StyleCountsHold;

// Collects the names in page order, so a single comparison checks count, order and naming
// together.
std::vector<std::string> Names(const TKxCustomBook& book) {
  std::vector<std::string> names;
  for (Integer i = 0; i < book.PageCount(); ++i) names.push_back(book.GetPage(i)->Name());
  return names;
}

TEST(Book, PagesAreAddedNamedAndActivated) {
  auto book = TBook::Create();
  EXPECT_EQ(book->PageCount(), 1);
  EXPECT_EQ(book->ActivePage()->Name(), "Sheet1");
  EXPECT_EQ(book->ActivePage()->ColHeader().GetSize(0), 85);
  EXPECT_EQ(book->ActivePage()->RowHeader().GetSize(0), 20);
  book->AddPage("Data");
  // An empty name is replaced by one built from the new page's position: the third page becomes
  // "Sheet3" although "Sheet2" was never used. Adding pages leaves page 0 active.
  book->AddPage("");
  EXPECT_EQ(Names(*book), (std::vector<std::string>{"Sheet1", "Data", "Sheet3"}));
  EXPECT_EQ(book->ActivePageIndex(), 0);
  EXPECT_TRUE(book->GetPage(0)->Shown());
  EXPECT_FALSE(book->GetPage(1)->Shown());
  EXPECT_EQ(book->GetPage(3), nullptr);
  EXPECT_EQ(book->GetPage(-1), nullptr);

  int changing = 0;
  book->Events.OnPageChanging = [&](TKxCustomBook*, Integer, bool&) { ++changing; };
  // Page 0 is already active, and -1 and 3 lie outside the three pages, so none of these calls may
  // reach the event.
  for (Integer bad : {0, -1, 3}) book->SetActivePage(bad);
  EXPECT_EQ(changing, 0);
  book->SetActivePage(2);
  EXPECT_EQ(changing, 1);
  EXPECT_EQ(book->ActivePageIndex(), 2);
  EXPECT_TRUE(book->GetPage(2)->Shown());
  EXPECT_FALSE(book->GetPage(0)->Shown());
  // Clearing the flag in the handler vetoes the switch, and page 2 stays active.
  book->Events.OnPageChanging = [&](TKxCustomBook*, Integer, bool& allow) { allow = false; };
  book->SetActivePage(1);
  EXPECT_EQ(book->ActivePageIndex(), 2);

  // The handler gets the name by reference before it is stored, so its change ends up in the
  // page's name.
  book->Events.OnSheetRenaming = [](TKxBook*, std::string& name) { name += "!"; };
  book->GetPage(1)->SetName("Renamed");
  EXPECT_EQ(book->GetPage(1)->Name(), "Renamed!");
}

TEST(Book, DeletingPages) {
  auto book = TBook::Create();
  book->DeletePage(0);  // the only sheet stays
  EXPECT_EQ(book->PageCount(), 1);
  // Growing from one page fills in the names by position. The deletions below then leave Sheet1 to
  // Sheet3, next Sheet1 and Sheet3, and finally Sheet3 alone, whose index drops from 1 to 0 while
  // it stays active.
  book->SetPageCount(4);
  EXPECT_EQ(Names(*book), (std::vector<std::string>{"Sheet1", "Sheet2", "Sheet3", "Sheet4"}));
  book->SetActivePage(3);
  book->DeletePage(3);  // the active last sheet: the one before becomes active
  EXPECT_EQ(book->ActivePageIndex(), 2);
  EXPECT_EQ(book->ActivePage()->Name(), "Sheet3");
  book->SetActivePage(1);
  book->DeletePage(1);  // the active middle sheet: the following one, at the same index
  EXPECT_EQ(book->ActivePageIndex(), 1);
  EXPECT_EQ(book->ActivePage()->Name(), "Sheet3");
  EXPECT_TRUE(book->ActivePage()->Shown());
  book->DeletePage(0);  // before the active sheet
  EXPECT_EQ(book->ActivePageIndex(), 0);
  EXPECT_EQ(book->ActivePage()->Name(), "Sheet3");
  book->DeletePage(5);
  EXPECT_EQ(book->PageCount(), 1);
}

TEST(Book, PageCountAndClearPages) {
  auto book = TBook::Create();
  book->SetPageCount(3);
  book->SetActivePage(2);
  book->GetPage(2)->Storage().SetCellTextParsed(0, 0, "x");
  // This removes the active page 2 along with page 1, so activation has to fall back to the
  // remaining page 0.
  book->SetPageCount(1);
  EXPECT_EQ(Names(*book), (std::vector<std::string>{"Sheet1"}));
  EXPECT_EQ(book->ActivePageIndex(), 0);
  EXPECT_TRUE(book->ActivePage()->Shown());
  book->SetPageCount(3);
  EXPECT_EQ(Names(*book), (std::vector<std::string>{"Sheet1", "Sheet2", "Sheet3"}));
  // Unlike DeletePage, which keeps the last sheet, this leaves the book without pages and
  // ActivePage null. The next page added becomes active by itself and numbering restarts at 1.
  book->ClearPages();
  EXPECT_EQ(book->PageCount(), 0);
  EXPECT_EQ(book->ActivePage(), nullptr);
  book->AddPage("");
  EXPECT_EQ(book->ActivePage()->Name(), "Sheet1");
}

TEST(Book, UpdateLockDefersRecalculation) {
  auto book = TBook::Create();
  auto engine = std::make_unique<testing::TRecordingFormulaEngine>();
  // Ownership moves to the book on the next line; this pointer serves only to read the counters
  // while the book holds the engine.
  auto* e = engine.get();
  book->SetFormulaEngine(std::move(engine));
  book->BeginUpdate();
  book->BeginUpdate();
  // Both requests arrive under two nested locks. They are merged into a single recalculation that
  // runs when the outermost EndUpdate brings the count to zero; the inner EndUpdate must not
  // trigger it.
  book->Update();
  book->Recalculate();
  EXPECT_EQ(e->Recalculations, 0);
  EXPECT_EQ(e->Suspended, 2);
  book->EndUpdate();
  EXPECT_EQ(e->Recalculations, 0);
  book->EndUpdate();
  EXPECT_EQ(e->Recalculations, 1);
  EXPECT_EQ(e->Suspended, 0);
  EXPECT_EQ(book->Hub().LockCount(), 0);
}

// Value recognition through the cell object, under two profiles.
struct Recognition {
  std::string typed;     // UTF-8
  // The text held in the record, not the displayed one: "10:30" is stored as "0.4375" under the
  // Chinese profile.
  std::string stored;    // UTF-8
  TCellKind kind;
  // The format id on the cell's style after typing; 0 where recognition assigns none.
  Word format;
};

// Types each case into a row of its own, so a format set by one value cannot influence how the
// next is recognised. The inner block ends the cell object before the record is read from storage.
void CheckRecognition(const TRegionalSettings& rs, const std::vector<Recognition>& cases) {
  auto book = TBook::Create(rs);
  TKxBook& sheet = *book->ActivePage();
  Integer row = 0;
  for (const Recognition& c : cases) {
    {
      auto cell = sheet.GetCellObject(0, row);
      cell->SetText(c.typed);
    }
    TCellRec rec;
    sheet.Storage().GetCell(0, row, rec);
    EXPECT_EQ(rec.Text, c.stored) << c.typed;
    EXPECT_EQ(rec.Kind, c.kind) << c.typed;
    EXPECT_EQ(rec.Style->FormatId, c.format) << c.typed;
    ++row;
  }
  EXPECT_TRUE(StyleCountsHold(*book));
}

TEST(CellObject, RecognisesValuesUnderTheChineseProfile) {
  // Dates are stored as day numbers and times as fractions of a day: noon adds .5, and 10:30 is
  // 10.5 / 24 = 0.4375. The 1900 system counts a 29 February 1900, hence 1 March is 31 + 29 + 1 =
  // 61.
  const std::string day = "45356";  // 2024-3-5
  CheckRecognition(TRegionalSettings::Chinese(), {
      {"42", "42", ckText, 0},
      {"-3.25", "-3.25", ckText, 0},
      {"007", "007", ckText, 0},
      {"12345678901234567890", "12345678901234567890", ckText, 0},
      {"2024-3-5", day, ckNumber, 14},
      {"10:30", "0.4375", ckNumber, 21},
      {"2024-3-5 12:00", day + ".5", ckNumber, 22},
      {"1900-1-1", "1", ckNumber, 14},  // the 1900 date system's days, as in a formula
      {"1900-3-1", "61", ckNumber, 14},
      {"5-Mar-2024", day, ckNumber, 14},  // a month's name, English or the settings'
      {"Mar 5, 2024 12:00", day + ".5", ckNumber, 22},
      {"5-三月-2024", day, ckNumber, 14},
      {"￥1,234.50", "1234.5", ckText, 8},
      {"1,234", "1234", ckText, 8},
      {"50%", "50%", ckText, 0},
      {"=A1", "=A1", ckFormula, 0},
      {"hello", "hello", ckText, 0},
      {"TRUE", "TRUE", ckText, 0},
  });
}

TEST(CellObject, RecognisesValuesUnderTheGermanProfile) {
  // The separators swap roles here: "1.234" is 1234 with a thousands separator, and stored
  // fractions use the decimal comma, as in "45356,5".
  CheckRecognition(TRegionalSettings::German(), {
      {"42", "42", ckText, 0},
      {"1.234", "1234", ckText, 8},
      {"007", "007", ckText, 0},
      {"05.03.2024", "45356", ckNumber, 14},
      {"05.03.2024 12:00", "45356,5", ckNumber, 22},
      {"10:30", "0,4375", ckNumber, 21},
      {"1.234,50 €", "1234,5", ckText, 8},
      {"1.234", "1234", ckText, 8},
  });
}

TEST(CellObject, FormatsDecideWhatIsRecognised) {
  auto book = TBook::Create(TRegionalSettings::Chinese());
  TKxBook& sheet = *book->ActivePage();
  auto cell = sheet.GetCellObject(0, 0);
  cell->Style().SetFormat(34);  // text
  // An unformatted cell would store "1234.5" for this; the text format keeps what was typed and
  // likewise stops "=A1" from becoming a formula.
  cell->SetText("￥1,234.50");
  EXPECT_EQ(cell->GetText(), "￥1,234.50");
  cell->SetText("=A1");
  TCellRec rec;
  sheet.Storage().GetCell(0, 0, rec);
  EXPECT_EQ(rec.Kind, ckText);
  cell->SetText("2024-3-5");
  EXPECT_EQ(cell->GetText(), "2024-3-5");

  auto pct = sheet.GetCellObject(1, 0);
  // With the percent format already set, "25%" is stored as the fraction 0.25. In the unformatted
  // cells above, "50%" stays as typed.
  pct->Style().SetFormat(9);
  pct->SetText("25%");
  sheet.Storage().GetCell(1, 0, rec);
  EXPECT_EQ(rec.Text, "0.25");
  EXPECT_EQ(pct->GetText(), "25%");

  auto date = sheet.GetCellObject(2, 0);
  date->Style().SetFormat(14);
  date->SetText("2024-3-5 10:30");
  EXPECT_EQ(date->GetText(), "2024-3-5");  // a date format shows the date alone
  EXPECT_EQ(date->Style().FormatId(), 14);

  auto cur = sheet.GetCellObject(3, 0);
  // A format already chosen is kept: recognising the currency sign strips it but does not move the
  // cell to format 8.
  cur->Style().SetFormat(7);
  cur->SetText("￥12");
  EXPECT_EQ(cur->GetText(), "12");
  EXPECT_EQ(cur->Style().FormatId(), 7);

  book->SetReadOnly(true);
  auto ro = sheet.GetCellObject(4, 0);
  ro->SetText("ignored");
  EXPECT_EQ(ro->GetText(), "");
}

TEST(CellObject, WrappedTextFitsTheRow) {
  auto book = TBook::Create();
  TKxBook& sheet = *book->ActivePage();
  TKxHeader& rows = sheet.RowHeader();
  auto cell = sheet.GetCellObject(0, 0);
  cell->Style().SetWordBreak(true);
  const Integer line = cell->Style().Working().Font->TextHeight;
  ASSERT_GT(line, 0);
  // Column width 85 leaves 79 pixels for text; the fixed metrics advance 5 pixels a letter.
  const std::string three = "aaaaaaaaaaaaaa bbbbbbbbbbbbbb cccccccccccccc";
  // A word of 14 letters is 70 pixels wide and fits in 79; two words and a blank take 29 * 5 = 145
  // and do not. That gives three lines. Setting the same text again must not change the height,
  // and short text brings back the default 20.
  cell->SetText(three);
  EXPECT_EQ(rows.GetSize(0), 3 * line);
  cell->SetText(three);
  EXPECT_EQ(rows.GetSize(0), 3 * line);
  cell->SetText("short");
  EXPECT_EQ(rows.GetSize(0), 20);
  // A row already taller than its text needs is not shrunk to fit.
  rows.SetSize(1, 200);
  auto tall = sheet.GetCellObject(0, 1);
  tall->Style().SetWordBreak(true);
  tall->SetText(three);
  EXPECT_EQ(rows.GetSize(1), 200);
  auto plain = sheet.GetCellObject(0, 2);
  plain->SetText(three);
  EXPECT_EQ(rows.GetSize(2), 20);
  // The final line break ends the second line and does not open a third.
  EXPECT_EQ(CountWrappedLines(book->Measurer(), book->Cache().FontSpec(*cell->Style().Working().Font),
                              "a\nb\n", 85),
            2);
}

// A wrapped cell breaks its lines at blanks and beside Chinese characters, never inside a Latin
// word that fits a line (a word wider than the line is cut where it fills it).
TEST(CellObject, WrappedTextKeepsLatinWordsWhole) {
  // Ten pixels a character, five characters a line.
  auto widthOf = [](std::string_view run) { return Integer(Utf8ToWide(std::string(run)).size()) * 10; };
  // "中文abcd" needs 60 pixels, so the Latin word moves down whole. The eight letters of "abcdefgh"
  // exceed a full line, so the word starts on its own line and is cut after five. Blanks at a
  // break belong to neither line.
  const struct {
    const char* Text;
    std::vector<std::string> Lines;
  } cases[] = {
      {"中文abcd", {"中文", "abcd"}},
      {"ab中文中文", {"ab中文中", "文"}},
      {"中 word 文字", {"中", "word", "文字"}},
      {"中abcdefgh", {"中", "abcde", "fgh"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    const std::string text = c.Text;
    std::vector<std::string> lines;
    // Start and Length count bytes of the UTF-8 text, which is why substr can use them directly,
    // while widthOf counts wide characters.
    for (const TTextLine& l : BreakTextLines(text, 55, widthOf)) lines.push_back(text.substr(l.Start, l.Length));
    EXPECT_EQ(lines, c.Lines);
  }
}

TEST(CellObject, AssignCopiesTextAndStyle) {
  auto book = TBook::Create();
  TKxBook& sheet = *book->ActivePage();
  auto src = sheet.GetCellObject(0, 0);
  src->SetText("x");
  src->Style().SetHorzTextAlign(haCENTER);
  src->Style().Font().SetStyle(fsBold);
  auto dst = sheet.GetCellObject(1, 1);
  // The target's own read-only flag does not stop Assign, and it is replaced with the rest of the
  // style: both cells end up on the same style record.
  dst->Style().SetReadOnly(true);
  dst->Assign(*src);
  EXPECT_EQ(dst->GetText(), "x");
  EXPECT_EQ(dst->Style().GetHorzTextAlign(), haCENTER);
  src.reset();
  dst.reset();
  EXPECT_TRUE(StyleCountsHold(*book));
  TCellRec a, b;
  sheet.Storage().GetCell(0, 0, a);
  sheet.Storage().GetCell(1, 1, b);
  EXPECT_EQ(a.Style, b.Style);
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

// Records what the storage and the cell objects tell the edit history.
class TRecordingHistory : public IEditHistory {
 public:
  // The Record methods below log without looking at the lock, so a change reported while recording
  // is off would show up as an extra entry in the log.
  bool IsRecording() const override { return locks == 0; }
  void RecordCellChange(TDataSave&, Integer col, Integer row) override {
    log.push_back("cell " + std::to_string(col) + "," + std::to_string(row));
  }
  void RecordDelete(TDataSave&, const TRect&, TShiftKind kind) override {
    log.push_back("delete " + std::to_string(kind));
  }
  void RecordInsert(TDataSave&, const TRect&, TShiftKind kind) override {
    log.push_back("insert " + std::to_string(kind));
  }
  void RecordMerge(TDataSave&, const TRect& r, bool merge) override {
    log.push_back(std::string(merge ? "merge " : "unmerge ") + std::to_string(r.Right));
  }
  // A refused group logs nothing and returns false. EndGroup logs unconditionally, so the caller
  // must end only groups that were opened.
  bool BeginGroup(const std::string&) override {
    if (locks) return false;
    log.push_back("(");
    return true;
  }
  void EndGroup() override { log.push_back(")"); }
  void Lock() override { ++locks; }
  void Unlock() override { --locks; }
  void SheetsReleased() override { log.push_back("released"); }
  std::vector<std::string> log;
  int locks = 0;
};

TEST(Book, ChangesReachTheEditHistoryAndTheFormulaEngine) {
  auto book = TBook::Create();
  auto history = std::make_unique<TRecordingHistory>();
  auto* h = history.get();
  book->SetHistory(std::move(history));
  auto engine = std::make_unique<testing::TRecordingFormulaEngine>();
  auto* e = engine.get();
  book->SetFormulaEngine(std::move(engine));
  TKxBook& sheet = *book->ActivePage();
  {
    auto cell = sheet.GetCellObject(1, 2);
    cell->SetText("x");
    cell->SetText("x");  // unchanged: nothing recorded
  }
  // One changed text arrives as one group holding one cell entry.
  EXPECT_EQ(h->log, (std::vector<std::string>{"(", "cell 1,2", ")"}));
  h->log.clear();
  sheet.MergeCells(Rect(0, 0, 1, 1), true);
  EXPECT_EQ(h->log, (std::vector<std::string>{"merge 1"}));  // the marks record nothing more
  h->log.clear();
  sheet.DeleteCells(Rect(3, 0, 3, 0), skColumns);
  EXPECT_EQ(h->log, (std::vector<std::string>{"delete 2"}));
  EXPECT_EQ(h->locks, 0);
  // Deleting whole columns has the engine adjust its formulas once; the partial insert further
  // down leaves this count at 1.
  EXPECT_EQ(e->Adjusted, 1);
  h->log.clear();
  sheet.InsertCells(Rect(3, 5, 3, 5), skUpDown);
  EXPECT_EQ(h->log, (std::vector<std::string>{"insert 1"}));
  EXPECT_EQ(e->Adjusted, 1);
  h->log.clear();
  book->AddPage("");
  book->DeletePage(1);
  // Adding the page logged nothing; deleting it reports the release once.
  EXPECT_EQ(h->log, (std::vector<std::string>{"released"}));
}

}  // namespace
}  // namespace kx
