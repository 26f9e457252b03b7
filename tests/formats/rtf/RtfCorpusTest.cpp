// The standing RTF corpus (tests/data/corpus/rtf): files written from the RTF grammar, a rule a
// file, each beside LibreOffice's reading of it (make.sh, reading.bas). Each file is read as the
// editor reads an imported file and what we read is put in the same lines as LibreOffice's
// reading: paragraphs with their page breaks, runs with their look and link, tables with their
// rows, cells and widths, pictures, and the text of text boxes. A file that reads otherwise is listed below
// with the reason the difference is kept; the list holds no file that reads the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "../../support/OfficeCorpus.h"
#include "RtfTestSupport.h"
#include "document/model/LinkHint.h"
#include "document/styles/StyleSheet.h"

namespace kx::test {
namespace {

// The differences kept, by file, with their reason.
const std::map<std::string, std::string> kKeptDifferences = {
    {"backslash-trail-bytes.rtf",
     "a double-byte character whose trail byte is written as \\\\ is one character: LibreOffice reads the lead byte "
     "alone"},
    {"cocoa-table-and-list.rtf",
     "a cell's width given as such (\\clwWidth, in twips) is its width, also where its boundary (\\cellx) lies "
     "elsewhere: LibreOffice takes the boundaries"},
    {"fallback-of-a-whole-character.rtf",
     "a \\u's fallback of a whole double-byte character where \\uc1 counts one byte is skipped whole: "
     "LibreOffice shows its trail byte as a letter of its own"},
    {"hidden-text.rtf", "hidden text is left out of the document; the read says how many passages"},
    {"link-targets-as-given.rtf",
     "a link's target is kept as the file gives it (a file's name stays a name, a relative one relative, and "
     "resolved only where the link is opened): LibreOffice makes it a file URL, a relative one under the RTF's folder"},
    {"listtext-with-ls.rtf",
     "text after \\dbch is double-byte text in its associated font (\\af of a GBK font): LibreOffice reads it in "
     "the run's Western font"},
    {"page-break-between-tables.rtf",
     "a page break at the start of an empty paragraph (\\page followed by \\par) begins the page with that "
     "paragraph, between two tables as between paragraphs of text: LibreOffice begins it after the empty paragraph"},
    {"page-in-table-row.rtf",
     "a page break in a table cell, where no page can begin, keeps the text on its two sides apart as a line "
     "break: LibreOffice drops it and joins the words"},
    {"nested-fields.rtf",
     "a field inside another field's instruction is part of the instruction: LibreOffice shows the inner field's "
     "value as text before the outer field's result"},
    {"table-of-contents.rtf",
     "a link to a place in the document (HYPERLINK \\l, a table of contents' entries) keeps its text without a "
     "link: the contract keeps no bookmarks to jump to"},
    {"text-after-row-without-pard.rtf",
     "text after a table's last row that no \\pard takes out of the table is a paragraph after the table: "
     "LibreOffice drops it"},
    {"text-box-shape.rtf",
     "the text of a text box anchored in a paragraph comes in as paragraphs where the box stands, so the text "
     "after the box goes on in a paragraph of its own"},
    {"text-box-first-in-cell.rtf",
     "the text of a text box standing in a table cell comes in as paragraphs of that cell, where the box stands: "
     "LibreOffice keeps the box apart"},
    {"typographic-spaces.rtf",
     "an en, em or quarter-em space (\\enspace, \\emspace, \\qmspace) is that space: LibreOffice drops it and "
     "joins the words"},
    {"unicode-skip-counts.rtf",
     "the Unicode form of a \\upr pair is read in place of its ANSI form: LibreOffice shows both forms"},
};

std::string Hex6(TColor c, bool background) {
  if (c == clNone || (c & 0xFF000000)) return "-";
  const unsigned rgb = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  if (rgb == (background ? 0xFFFFFFu : 0u)) return "-";
  char buf[8];
  std::snprintf(buf, sizeof buf, "%06X", rgb);
  return buf;
}

std::string LookOf(const TFontEx& s, const std::string& link) {
  std::string marks;
  if (s.DocuFormat & fsBold) marks += "b";
  if (s.DocuFormat & fsItalic) marks += "i";
  if (s.DocuFormat & fsUnderline) marks += "u";
  if (s.DocuFormat & fsStrikeOut) marks += "s";
  if (s.StyleEx & fseUpper) marks += "c";
  if (s.VShift > 0) marks += "+";
  if (s.VShift < 0) marks += "-";
  if (marks.empty()) marks = "=";
  // A raised or lowered run keeps the size it is drawn at, half the size the file gives it.
  return marks + "," + std::to_string(s.VShift != 0 ? 2 * s.Size : s.Size) + "," + Hex6(s.Color, false) + "," + Hex6(s.BackColor, true) + "," +
         (link.empty() ? "-" : link);
}

std::string CellFlat(TkxCustomValue& cell);

// Lines in the form of reading.bas for the items of Doc.
void ReadingLines(TkxCustomValue& doc, std::vector<std::string>& out, bool inCell, std::string* flat) {
  TFormat* sheet = doc.GetStyle();
  for (Integer i = 0; i < doc.ItemCount(); ++i) {
    TCusDocElement* item = doc.GetItem(i);
    if (auto* t = dynamic_cast<TInForm*>(item)) {
      if (flat) {
        if (!flat->empty()) *flat += "/";
        for (Integer r = 0; r < t->RowCount(); ++r)
          for (Integer c = 0; c < t->ColCount(); ++c)
            if (TInFormCell* cell = t->GetCell(r, c)) *flat += CellFlat(*cell) + "/";
        continue;
      }
      const Integer pad = 2 * t->GetCellPadding() + 2 * t->CellBorderWidth + t->CellHSpacing;
      out.push_back(std::string("T") + (item->GetPageBreakBefore() && i > 0 ? "^" : "") + " " +
                    std::to_string(t->RowCount()) + " 0 " +
                    std::to_string(sheet->kxSegFormats.GetItem(item->ParaNo)->LeftIndent * 15));
      for (Integer r = 0; r < t->RowCount(); ++r) {
        std::string line;
        for (Integer c = 0; c < t->ColCount(); ++c) {
          TInFormCell* cell = t->GetCell(r, c);
          if (!cell) continue;
          if (!line.empty()) line += " | ";
          line += std::to_string((cell->InnerWidth + pad) * 15) + "=" + CellFlat(*cell);
        }
        // A row without a cell of its own (covered by a merge from above) shows none, as in
        // LibreOffice's reading.
        if (!line.empty()) out.push_back("W " + line);
      }
      out.push_back("E");
      continue;
    }
    const bool starts = i == 0 || item->StartsParagraph();
    // A list marker begins its paragraph; its number is not the paragraph's text.
    if (item->StyleNo == kxsListMarker) {
      if (starts && !flat) out.push_back(std::string("P") + (item->GetPageBreakBefore() && i > 0 ? "^" : ""));
      if (starts && flat && i > 0) *flat += "/";
      continue;
    }
    std::string text;
    if (item->GetLineBreakBefore() && !starts) text += "/";
    Integer style = -1;
    if (item->StyleNo >= 0) {
      text += ItemUtf8(doc, i);
      style = item->StyleNo;
    } else if (item->StyleNo == kxsTab) {
      text += "\t";
      style = item->GetTextStyleNo();
    }
    if (flat) {
      if (starts && i > 0) *flat += "/";
      *flat += text;
      continue;
    }
    if (starts) out.push_back(std::string("P") + (item->GetPageBreakBefore() && i > 0 ? "^" : ""));
    if (item->StyleNo == kxsPicture || item->StyleNo == kxsHotPicture) out.push_back("G");
    if (style >= 0 && !text.empty())
      out.push_back("R " + LookOf(*sheet->kxTextFormats.GetItem(style), WideToUtf8(ItemLinkTarget(*item))) + " " + text);
  }
  (void)inCell;
}

std::string CellFlat(TkxCustomValue& cell) {
  std::vector<std::string> unused;
  std::string flat;
  ReadingLines(cell, unused, true, &flat);
  return flat;
}

// A character of a symbol font LibreOffice reads into the private area (U+F0A8 of "\\'a8" in
// Wingdings): ours keeps its code, U+00A8.
std::string SymbolCodes(std::string line) {
  for (size_t at = 0; (at = line.find('\xEF', at)) != std::string::npos && at + 2 < line.size(); ++at) {
    const Byte second = Byte(line[at + 1]), third = Byte(line[at + 2]);
    if (second != 0x82 && second != 0x83) continue;  // U+F080..U+F0FF
    const unsigned code = (second == 0x83 ? 0xC0 : 0x80) | (third & 0x3F);
    line.replace(at, 3, std::string{char(0xC0 | (code >> 6)), char(0x80 | (code & 0x3F))});
  }
  return line;
}

// A reading in a comparable form: runs of one paragraph with the same look joined, empty runs
// left out, sizes in whole points (a half point to the even one, as the reader rounds "fs21").
std::vector<std::string> Normalised(const std::vector<std::string>& raw) {
  std::vector<std::string> out, lines;
  for (const std::string& line : raw) lines.push_back(SymbolCodes(line));
  for (const std::string& line : lines) {
    if (line.rfind("R ", 0) != 0) {
      out.push_back(line);
      continue;
    }
    const size_t space = line.find(' ', 2);
    std::string look = line.substr(2, space == std::string::npos ? std::string::npos : space - 2);
    const std::string text = space == std::string::npos ? std::string() : line.substr(space + 1);
    // The size as a whole number of points; black text and white background as automatic.
    std::vector<std::string> parts;
    std::stringstream ls(look);
    for (std::string p; std::getline(ls, p, ',');) parts.push_back(p);
    if (parts.size() >= 5) {
      parts[1] = std::to_string(long(std::nearbyint(std::atof(parts[1].c_str()))));
      if (parts[2] == "000000") parts[2] = "-";
      if (parts[3] == "FFFFFF") parts[3] = "-";
      look.clear();
      for (size_t k = 0; k < parts.size(); ++k) look += (k ? "," : "") + parts[k];
    }
    if (text.empty()) continue;
    if (!out.empty() && out.back().rfind("R " + look + " ", 0) == 0) {
      out.back() += text;
      continue;
    }
    out.push_back("R " + look + " " + text);
  }
  return out;
}

// Why our reading differs from LibreOffice's; empty when it does not. Cell widths may differ by
// a pixel and a half (ours are whole pixels); the text of a text box is ours as a paragraph, and
// a picture anchored outside the text is ours in the text where it stands.
std::string Difference(const std::vector<std::string>& theirs, const std::vector<std::string>& ours) {
  std::vector<std::string> body, boxes;
  size_t floating = 0;
  for (const std::string& l : theirs) {
    if (l == "GF")
      ++floating;
    else
      (l.rfind("F ", 0) == 0 ? boxes : body).push_back(l);
  }
  const std::vector<std::string> a = Normalised(body);
  std::vector<std::string> b = Normalised(ours);
  // Each floating picture is the first picture of ours where LibreOffice's text has none.
  for (; floating > 0; --floating) {
    size_t k = 0;
    while (k < b.size() && !(b[k] == "G" && (k >= a.size() || a[k] != "G"))) ++k;
    if (k == b.size()) return "a picture outside the text is not in ours";
    b.erase(b.begin() + std::ptrdiff_t(k));
    // The runs on both sides of it join.
    b = Normalised(b);
  }
  // A text box's text is a paragraph of ours where the box stands.
  for (const std::string& box : boxes) {
    bool found = false;
    for (size_t k = 0; !found && k + 1 < b.size(); ++k) {
      const std::string& r = b[k + 1];
      if (b[k].rfind("P", 0) != 0 || r.rfind("R ", 0) != 0 || r.substr(r.find(' ', 2) + 1) != box.substr(2)) continue;
      b.erase(b.begin() + std::ptrdiff_t(k), b.begin() + std::ptrdiff_t(k + 2));
      found = true;
    }
    if (!found) return "the text box \"" + box.substr(2) + "\" is not in ours";
  }
  for (size_t k = 0; k < std::max(a.size(), b.size()); ++k) {
    const std::string x = k < a.size() ? a[k] : "(nothing)", y = k < b.size() ? b[k] : "(nothing)";
    if (x == y) continue;
    bool same = false;
    if (x.rfind("T", 0) == 0 && y.rfind("T", 0) == 0) {
      // Rows, page break and indent (LibreOffice's is the row's left edge less the gap between
      // cells, ours the left edge); the width is in the cells' widths.
      std::stringstream xs(x), ys(y);
      std::string xt, yt, xr, yr;
      long xw = 0, yw = 0, xl = 0, yl = 0;
      xs >> xt >> xr >> xw >> xl;
      ys >> yt >> yr >> yw >> yl;
      // A table reaching into the margin stands at the margin in ours.
      same = xt == yt && xr == yr && (std::labs(xl - yl) <= 120 || (xl < 0 && yl == 0));
    } else if (x.rfind("W ", 0) == 0 && y.rfind("W ", 0) == 0) {
      auto cells = [](const std::string& w) {
        std::vector<std::pair<long, std::string>> c;
        std::string rest = w.substr(2);
        for (size_t at = 0; at <= rest.size();) {
          size_t bar = rest.find(" | ", at);
          std::string cell = rest.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
          const size_t eq = cell.find('=');
          c.emplace_back(std::atol(cell.substr(0, eq).c_str()), eq == std::string::npos ? "" : cell.substr(eq + 1));
          if (bar == std::string::npos) break;
          at = bar + 3;
        }
        return c;
      };
      const auto cx = cells(x), cy = cells(y);
      same = cx.size() == cy.size();
      for (size_t c = 0; same && c < cx.size(); ++c)
        same = cx[c].second == cy[c].second && std::labs(cx[c].first - cy[c].first) <= 23;
    }
    if (!same) return "line " + std::to_string(k + 1) + ": LibreOffice \"" + x + "\", ours \"" + y + "\"";
  }
  return std::string();
}

TEST(RtfCorpus, EachFileReadsAsLibreOfficeReadsItOrItsDifferenceIsKept) {
  const std::vector<TCorpusFile> files = CorpusFiles("rtf");
  ASSERT_GE(files.size(), 20u);
  Integer same = 0;
  std::string summary;
  for (const TCorpusFile& f : files) {
    TRtfDoc doc;
    doc.EditorModes();
    doc.Sheet.kxTextFormats.GetItem(0)->Unicode = true;
    ASSERT_EQ(doc.Read(ReadFile(f.Path)), 0) << f.Name;
    std::vector<std::string> ours;
    ReadingLines(doc, ours, false, nullptr);
    const std::string diff = Difference(f.LibreOfficeLines, ours);
    if (diff.empty()) ++same;
    summary += f.Name + ": " + (diff.empty() ? "as LibreOffice" : diff) + "\n";
    const auto kept = kKeptDifferences.find(f.Name);
    if (kept == kKeptDifferences.end())
      EXPECT_EQ(diff, "") << f.Name;
    else
      EXPECT_NE(diff, "") << f.Name << " reads as LibreOffice reads it now: its kept difference (" << kept->second
                          << ") goes";
  }
  std::cout << same << " of " << files.size() << " files read as LibreOffice reads them\n" << summary;
}

// What our writer writes of each file's reading reads as that reading: the text, looks, links,
// tables and pictures the editor got go out whole.
TEST(RtfCorpus, EachFileWrittenBackReadsAsItWasRead) {
  const char* keep = std::getenv("KX_RTF_WRITTEN_BACK");  // a folder to keep the written files in
  for (const TCorpusFile& f : CorpusFiles("rtf")) {
    TRtfWriterDoc doc;
    doc.EditorModes();
    doc.Sheet.kxTextFormats.GetItem(0)->Unicode = true;
    ASSERT_EQ(doc.Read(ReadFile(f.Path)), 0) << f.Name;
    std::vector<std::string> first;
    ReadingLines(doc, first, false, nullptr);
    const std::string written = doc.Rtf();
    if (keep) std::ofstream(std::string(keep) + "/" + f.Name, std::ios::binary) << written;
    TRtfDoc again;
    again.EditorModes();
    again.Sheet.kxTextFormats.GetItem(0)->Unicode = true;
    ASSERT_EQ(again.Read(written), 0) << f.Name;
    std::vector<std::string> second;
    ReadingLines(again, second, false, nullptr);
    EXPECT_EQ(Difference(first, second), "") << f.Name;
  }
}

}  // namespace
}  // namespace kx::test
