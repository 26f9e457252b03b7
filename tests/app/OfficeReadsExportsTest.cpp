// LibreOffice reads what our HTML and XLS exports write of generated documents
// (tests/support/TripDocuments.h): the text it makes of each HTML page holds, line by line, the
// letters of the contract's paragraphs as shown (list numbers and bullets, cells in place), and the csv it makes of each sheet
// holds the cells' letters of the table the sheet was written from. A difference is either
// explained by a named reason (a thing the format or LibreOffice shows otherwise on purpose) or
// fails. KX_OFFICE_DOCUMENTS sets the number of documents (40); KX_OFFICE_LIST prints every
// difference with its document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/Office.h"
#include "support/OfficeCorpus.h"
#include "support/SheetCorpus.h"
#include "TripCheck.h"

namespace kx::test {
namespace {

// A difference between our letters and LibreOffice's reading: what ours held there and what
// LibreOffice gave instead.
struct TReadingGap {
  std::u32string Ours, Theirs;
};

// The gaps between A (ours) and B (theirs): the common start and end set aside, the rest by the
// longest common subsequence when it is small enough, else as one gap.
std::vector<TReadingGap> ReadingGaps(const std::u32string& a, const std::u32string& b) {
  size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
  const std::u32string x = a.substr(head, a.size() - head - tail), y = b.substr(head, b.size() - head - tail);
  if (x.empty() && y.empty()) return {};
  if (x.size() * y.size() > 20'000'000) return {{x, y}};
  const size_t n = x.size(), m = y.size();
  std::vector<std::vector<uint16_t>> l(n + 1, std::vector<uint16_t>(m + 1, 0));
  for (size_t i = n; i-- > 0;)
    for (size_t j = m; j-- > 0;)
      l[i][j] = x[i] == y[j] ? uint16_t(l[i + 1][j + 1] + 1) : std::max(l[i + 1][j], l[i][j + 1]);
  std::vector<TReadingGap> gaps;
  TReadingGap open;
  size_t i = 0, j = 0;
  auto flush = [&] {
    if (!open.Ours.empty() || !open.Theirs.empty()) gaps.push_back(open);
    open = TReadingGap();
  };
  while (i < n || j < m) {
    if (i < n && j < m && x[i] == y[j]) {
      flush();
      ++i, ++j;
    } else if (j < m && (i == n || l[i][j + 1] >= l[i + 1][j])) {
      open.Theirs += y[j++];
    } else {
      open.Ours += x[i++];
    }
  }
  flush();
  return gaps;
}

// The reason a gap is there on purpose, or empty when none explains it.
using TGapReason = std::function<bool(const TReadingGap&)>;
struct TNamedReason {
  const char* Name;
  TGapReason Explains;
};

bool AllBeyondBmp(const std::u32string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char32_t c) { return c > 0xFFFF; });
}

const std::vector<TNamedReason>& HtmlReasons() {
  static const std::vector<TNamedReason> reasons = {
      {"a letter beyond the BMP is a reference to its code point, which browsers read and LibreOffice reads as "
       "\"?\" (the import gives the converter the references to its surrogates)",
       [](const TReadingGap& g) {
         return AllBeyondBmp(g.Ours) && g.Theirs == std::u32string(g.Ours.size(), U'?');
       }},
      {"a list's bullet is the reader's own sign for the list's level (disc, circle, square): an HTML list "
       "cannot name its sign",
       [](const TReadingGap& g) {
         const bool sign = g.Theirs == U"\u2022" || g.Theirs == U"\u25E6" || g.Theirs == U"\u25AA";
         return sign && !g.Ours.empty() && g.Ours.size() <= 2 &&
                std::none_of(g.Ours.begin(), g.Ours.end(), [](char32_t c) { return c < 0x80 && std::isalnum(int(c)); });
       }},
  };
  return reasons;
}

const std::vector<TNamedReason>& SheetReasons() {
  static const std::vector<TNamedReason> reasons = {};
  return reasons;
}

std::string Reason(const std::vector<TNamedReason>& reasons, const TReadingGap& g) {
  for (const TNamedReason& r : reasons)
    if (r.Explains(g)) return r.Name;
  return std::string();
}

// Our letters as lines ("|" between): each paragraph, and each line a line break starts in it,
// its letters as shown (list numbers and bullets too), the paragraphs of a table's cells where
// the table stands; lines without letters left out.
void AddShownLines(TkxCustomValue& v, std::u32string& out) {
  for (Integer i = 0; i < v.ItemCount(); ++i) {
    TCusDocElement* item = v.GetItem(i);
    if (!(item->ItemOptions & kxioSameAsPrev)) out += U'|';
    if (item->StyleNo >= 0) {
      out += trip_check::ItemLetters(v, i);
    } else if (auto* marker = dynamic_cast<TFlager*>(item)) {
      out += trip_check::Letters(trip_check::MarkerShown(*marker, v));
    } else if (auto* t = dynamic_cast<TInForm*>(item)) {
      for (Integer r = t->FirstWrittenRow(); r < t->RowCount(); ++r)
        for (Integer c = 0; c < t->Rows->GetRow(r)->Count(); ++c)
          if (TInFormCell* cell = t->GetCell(r, c)) {
            out += U'|';
            AddShownLines(*cell, out);
          }
      out += U'|';
    }
  }
}

std::u32string Lines(const std::u32string& withSeparators) {
  std::u32string out;
  for (char32_t c : withSeparators)
    if (c != U'|' || (!out.empty() && out.back() != U'|')) out += c;
  if (!out.empty() && out.back() == U'|') out.pop_back();
  return out;
}

std::u32string ShownLines(TkxCustomValue& v) {
  std::u32string out;
  AddShownLines(v, out);
  return Lines(out);
}

std::u32string LineLetters(const std::vector<std::string>& lines) {
  std::u32string out;
  for (const std::string& line : lines) out += trip_check::Letters(line) + U'|';
  return Lines(out);
}

// The cells' letters of each table in the body, in the order of its printed cells, empty cells
// left out; a table in a cell is among its cell's letters, as the sheet holds it as text.
std::vector<std::u32string> SheetCellLetters(const TTripTableFacts& t) {
  std::vector<std::u32string> cells;
  for (const std::string& s : t.DeepTexts)
    if (!s.empty()) cells.push_back(trip_check::Letters(s));
  return cells;
}

std::u32string JoinCells(const std::vector<std::u32string>& cells) {
  std::u32string out;
  for (const std::u32string& c : cells) out += c + U'|';
  return out;
}

struct TDocumentFiles {
  int Seed = 0;
  std::string Html, Xls;
  std::u32string Shown;
  std::vector<std::vector<std::u32string>> Sheets;  // each table in the body: its cells' letters
  std::vector<std::string> SheetNames;              // UTF-8
  std::string Describe;
};

int DocumentCount() {
  const char* n = std::getenv("KX_OFFICE_DOCUMENTS");
  return n && std::atoi(n) > 0 ? std::atoi(n) : 40;
}

TEST(OfficeReadsExports, HtmlPagesAndSheetsOfGeneratedDocuments) {
  if (!CanAskLibreOffice()) GTEST_SKIP() << "LibreOffice is not installed";
  namespace fs = std::filesystem;
  TTripCheck& check = TripChecker();
  TempDir dir;
  fs::create_directories(dir / "in");
  std::vector<TDocumentFiles> docs;
  std::vector<std::string> htmls, xlss;
  const int count = DocumentCount();
  for (int n = 0; n < count; ++n) {
    const TTripDocument d = MakeTripDocument(uint64_t(n));
    std::unique_ptr<TTripEditor> e = check.Model(d);
    ASSERT_TRUE(e) << d.Describe();
    TDocumentFiles f;
    f.Seed = n;
    f.Describe = d.Describe();
    const TTripFacts facts = trip_check::Facts(*e);
    f.Shown = ShownLines(e->V());
    f.Html = dir / ("in/h" + std::to_string(n) + ".html");
    ASSERT_TRUE(e->E().ExportToHtml(f.Html, "t")) << f.Describe;
    htmls.push_back(f.Html);
    if (facts.TopTables > 0) {
      for (const TTripTableFacts& t : facts.Tables)
        if (t.Level == 1) f.Sheets.push_back(SheetCellLetters(t));
      std::vector<AnsiString> tableNames;
      TkxCustomValue& v = e->V();
      for (Integer i = 0; i < v.ItemCount(); ++i)
        if (dynamic_cast<TInForm*>(v.GetItem(i))) tableNames.push_back(v.GetItemText(i));
      for (const AnsiString& name : MakeSheetNames(tableNames)) f.SheetNames.push_back(AnsiToUtf8(name, 936));
      f.Xls = dir / ("in/x" + std::to_string(n) + ".xls");
      ASSERT_TRUE(e->E().ExportToXls(f.Xls)) << f.Describe;
      xlss.push_back(f.Xls);
    }
    docs.push_back(std::move(f));
  }
  // One run of LibreOffice for the pages, one for the books (every sheet a csv of its own). A run
  // that stops early (it has, after a few hundred pages) leaves the rest to another run.

  fs::create_directories(dir / "html");
  fs::create_directories(dir / "csv");
  ConvertInRounds(dir, "--infilter='HTML (StarWriter)' --convert-to 'txt:Text (encoded):UTF8'", htmls, "html", ".txt");
  ConvertInRounds(dir, "--convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1'", xlss, "csv",
          "-");
  const bool list = std::getenv("KX_OFFICE_LIST") != nullptr;
  std::map<std::string, std::vector<int>> classes;  // "HTML: reason" -> documents
  int unexplained = 0;
  auto note = [&](const TDocumentFiles& f, const char* format, const std::string& where, const TReadingGap& g,
                  const std::string& reason) {
    const std::string key = std::string(format) + ": " + (reason.empty() ? "UNEXPLAINED" : reason);
    auto& seeds = classes[key];
    if (seeds.empty() || seeds.back() != f.Seed) seeds.push_back(f.Seed);
    const std::string what = std::string(format) + " of document " + std::to_string(f.Seed) + where + ": ours \"" +
                             trip_check::Utf8(g.Ours).substr(0, 300) + "\", LibreOffice's \"" +
                             trip_check::Utf8(g.Theirs).substr(0, 300) + "\"";
    if (list) std::printf("%s [%s]\n", what.c_str(), reason.c_str());
    if (reason.empty() && ++unexplained <= 5) ADD_FAILURE() << what << "\n" << f.Describe;
  };
  int pagesRead = 0, sheetsRead = 0;
  for (const TDocumentFiles& f : docs) {
    const fs::path text = fs::path(dir.Path()) / "html" / ("h" + std::to_string(f.Seed) + ".txt");
    if (!fs::exists(text)) {
      note(f, "HTML", "", {f.Shown, U"(not read)"}, std::string());
      continue;
    }
    ++pagesRead;
    for (const TReadingGap& g : ReadingGaps(f.Shown, LineLetters(TextLines(ReadAll(text.string())))))
      note(f, "HTML", "", g, Reason(HtmlReasons(), g));
    for (size_t s = 0; s < f.Sheets.size(); ++s) {
      const fs::path csv = fs::path(dir.Path()) / "csv" / ("x" + std::to_string(f.Seed) + "-" + f.SheetNames[s] + ".csv");
      const std::string where = " sheet " + std::to_string(s + 1);
      if (!fs::exists(csv)) {
        note(f, "XLS", where, {JoinCells(f.Sheets[s]), U"(not read)"}, std::string());
        continue;
      }
      ++sheetsRead;
      std::vector<std::u32string> theirs;
      std::string bytes = ReadAll(csv.string());
      if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
      for (const auto& row : ParseCsv(bytes))
        for (const std::string& field : row)
          if (!trip_check::Letters(field).empty()) theirs.push_back(trip_check::Letters(field));
      for (const TReadingGap& g : ReadingGaps(JoinCells(f.Sheets[s]), JoinCells(theirs)))
        note(f, "XLS", where, g, Reason(SheetReasons(), g));
    }
  }
  // For a look by hand: KX_OFFICE_KEEP names a folder that takes our files and LibreOffice's readings.
  if (const char* keep = std::getenv("KX_OFFICE_KEEP"))
    for (const char* sub : {"in", "html", "csv"})
      if (fs::exists(dir / sub))
        fs::copy(dir / sub, fs::path(keep) / sub, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  for (const auto& [what, seeds] : classes) {
    std::string some;
    for (size_t k = 0; k < seeds.size() && k < 8; ++k) some += " " + std::to_string(seeds[k]);
    std::printf("%s: %zu documents (%s )\n", what.c_str(), seeds.size(), some.c_str());
  }
  std::printf("LibreOffice read %d of %zu pages and %d sheets of %zu books\n", pagesRead, htmls.size(), sheetsRead,
              xlss.size());
  EXPECT_EQ(unexplained, 0);
}

// The Latin letters and signs of U+00A1 to U+00FF, which the page (in GBK) writes as references,
// read as themselves, with a letter beyond them and a Chinese one around; so does the page's
// title.
TEST(OfficeReadsExports, LatinLettersOfAGbkPageReadAsThemselves) {
  if (!CanAskLibreOffice()) GTEST_SKIP() << "LibreOffice is not installed";
  std::string rtf = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fcharset134 SimSun;}}\\pard\\f0 \\u21512?";
  std::u32string letters = U"\u5408";
  for (char32_t c = 0xA1; c <= 0x101; ++c) {
    if (c == 0xAD) continue;  // the soft hyphen shows nothing
    rtf += "\\u" + std::to_string(int(c)) + "?";
    letters += c;
  }
  rtf += "\\u21516?\\par}";
  letters += U"\u540C";
  TripChecker();  // the application and its services
  TTripEditor e;
  TMemoryStream in(rtf);
  in.SetPosition(0);
  ASSERT_TRUE(e.E().LoadRTFFromStream(in));
  ASSERT_EQ(ShownLines(e.V()), letters);
  TempDir dir;
  const std::string page = dir / "latin.html";
  ASSERT_TRUE(e.E().ExportToHtml(page, "caf\xC3\xBF"));
  const std::string html = ReadAll(page);
  EXPECT_NE(html.find("charset=GBK"), std::string::npos);
  EXPECT_NE(html.find("<title>caf&yuml;</title>"), std::string::npos) << html.substr(0, 300);
  EXPECT_NE(html.find("&#257;"), std::string::npos);
  ASSERT_TRUE(Soffice(dir, "--infilter='HTML (StarWriter)' --convert-to 'txt:Text (encoded):UTF8' --outdir html latin.html"));
  EXPECT_EQ(trip_check::Utf8(LineLetters(TextLines(ReadAll(dir / "html/latin.txt")))), trip_check::Utf8(letters));
}

}  // namespace
}  // namespace kx::test
