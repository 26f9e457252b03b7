#pragma once
// What each cell of a workbook is, as our reader and as LibreOffice read it: its kind (a number,
// a text, a truth value, an error), its value and the text it shows; and the differences between
// two workbooks' cells, the first taken through something (a contract) into the second.
//
// Our reading: the facade's book (TExcelRW), a formula cell by its result. LibreOffice's: the
// flat OpenDocument spreadsheet (.fods) it converts the workbook to, a cell by its value type and
// value and the text of its paragraphs. A cell neither shows nor holds anything is left out.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "workbook/ExcelRW.h"
#include "workbook/FormulaEngine.h"
#include "workbook/NumberFormats.h"

namespace kx::test {

struct TCellFacts {
  std::string Kind;   // "number", "text", "truth", "error" (LibreOffice: its value type)
  std::string Value;  // a number's shortest decimal form, a truth value's or an error's text, a text
  std::string Shown;  // the text the cell shows
  bool Formula = false;
};

// The cells of a workbook's sheets by (row, column), with each sheet's name, in the book's order.
using TSheetFacts = std::map<std::pair<int, int>, TCellFacts>;
using TBookFacts = std::vector<std::pair<std::string, TSheetFacts>>;

inline std::string ShortestNumber(double v) {
  char text[40];
  const auto put = std::to_chars(text, text + sizeof text, v);
  return std::string(text, put.ptr);
}

// Our reader's facts of the workbook File: each sheet's cells that hold or show something.
inline TBookFacts OurBookFacts(const std::string& file) {
  TBookFacts facts;
  TExcelRW rw;
  std::string failure;
  rw.OnMessage = [&](const std::string& m) { failure = m; };
  rw.OpenFile(file);
  if (!failure.empty()) return facts;
  TBook& book = rw.Book();
  for (Integer s = 0; s < book.PageCount(); ++s) {
    TKxBook* page = book.GetPage(s);
    const TDataSave& st = page->Storage();
    facts.emplace_back(page->Name(), TSheetFacts());
    auto& cells = facts.back().second;
    for (Integer c = 0; c < std::min<Integer>(st.UsedColumns(), 256); ++c)
      for (Integer r = 0; r < st.ColUsedRows(c); ++r) {
        const TCellRec& rec = st.CellAt(c, r);
        TCellFacts f;
        Integer colour = -1;
        bool number = false;
        f.Shown = page->ShownText(c, r, colour, number);
        const Word format = rec.Style ? rec.Style->FormatId : fmtGeneral;
        switch (rec.Kind) {
          case ckNumber: f.Kind = "number"; f.Value = ShortestNumber(rec.Value.AsNumber()); break;
          case ckString: f.Kind = "text"; f.Value = rec.Text; break;
          case ckError: f.Kind = "error"; f.Value = rec.Text; break;
          case ckFormula: {
            f.Formula = true;
            const TFormulaRec* formula = rec.Value.AsFormula();
            const TFormulaValue v = formula && formula->HasResult ? formula->Result : TFormulaValue();
            switch (v.Kind) {
              case TFormulaValue::fvNumber: f.Kind = "number"; f.Value = ShortestNumber(v.Number); break;
              case TFormulaValue::fvBool: f.Kind = "truth"; f.Value = v.Bool ? "TRUE" : "FALSE"; break;
              case TFormulaValue::fvError: f.Kind = "error"; f.Value = FormulaErrorText(v.Error); break;
              case TFormulaValue::fvString: f.Kind = "text"; f.Value = v.Text; break;
              default: f.Kind = "text"; break;
            }
            break;
          }
          case ckText: {
            if (rec.Text.empty()) break;
            TTextNumber typed;
            switch (TypedCellKind(rec.Text, format, book.Settings(), typed)) {
              case TTypedKind::Number: f.Kind = "number"; f.Value = ShortestNumber(typed.Value); break;
              case TTypedKind::Truth: f.Kind = "truth"; f.Value = rec.Text; break;
              case TTypedKind::Error: f.Kind = "error"; f.Value = rec.Text; break;
              default: f.Kind = "text"; f.Value = rec.Text; break;
            }
            break;
          }
          default: break;
        }
        if (f.Kind.empty() && f.Shown.empty()) continue;
        cells[{r, c}] = f;
      }
  }
  return facts;
}

namespace facts_detail {

// The value of attribute Name in the tag Tag ("" when it has none), its entities resolved.
inline std::string Unescaped(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    const size_t end = s.find(';', i);
    if (end == std::string_view::npos) {
      out += s[i];
      continue;
    }
    const std::string_view name = s.substr(i + 1, end - i - 1);
    if (name == "amp") out += '&';
    else if (name == "lt") out += '<';
    else if (name == "gt") out += '>';
    else if (name == "quot") out += '"';
    else if (name == "apos") out += '\'';
    else if (!name.empty() && name[0] == '#') {
      const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
      const unsigned long cp = std::strtoul(std::string(name.substr(hex ? 2 : 1)).c_str(), nullptr, hex ? 16 : 10);
      std::u32string one(1, char32_t(cp));
      std::string utf8;
      for (char32_t c : one) {
        if (c < 0x80) utf8 += char(c);
        else if (c < 0x800) utf8 += char(0xC0 | (c >> 6)), utf8 += char(0x80 | (c & 0x3F));
        else if (c < 0x10000) utf8 += char(0xE0 | (c >> 12)), utf8 += char(0x80 | ((c >> 6) & 0x3F)), utf8 += char(0x80 | (c & 0x3F));
        else utf8 += char(0xF0 | (c >> 18)), utf8 += char(0x80 | ((c >> 12) & 0x3F)), utf8 += char(0x80 | ((c >> 6) & 0x3F)), utf8 += char(0x80 | (c & 0x3F));
      }
      out += utf8;
    } else {
      out += std::string(s.substr(i, end - i + 1));
    }
    i = end;
  }
  return out;
}

inline std::string Attribute(std::string_view tag, std::string_view name) {
  const std::string key = " " + std::string(name) + "=\"";
  const size_t at = tag.find(key);
  if (at == std::string_view::npos) return std::string();
  const size_t from = at + key.size();
  const size_t end = tag.find('"', from);
  return Unescaped(tag.substr(from, end - from));
}

inline int Repeat(std::string_view tag, std::string_view name) {
  const std::string n = Attribute(tag, name);
  return n.empty() ? 1 : std::atoi(n.c_str());
}

// The text of a cell's content: its paragraphs, a line each; spaces, tabs and line breaks as
// their elements say. (The flat file's indentation between elements is no text.)
inline std::string CellText(std::string_view xml) {
  std::string out;
  bool firstParagraph = true;
  int depth = 0;  // inside a paragraph
  for (size_t i = 0; i < xml.size();) {
    if (xml[i] != '<') {
      const size_t end = xml.find('<', i);
      if (depth > 0) out += Unescaped(xml.substr(i, end - i));
      i = end == std::string_view::npos ? xml.size() : end;
      continue;
    }
    const size_t end = xml.find('>', i);
    if (end == std::string_view::npos) break;
    const std::string_view tag = xml.substr(i, end - i + 1);
    if (tag == "<text:p>" || tag == "<text:p/>" || tag.rfind("<text:p ", 0) == 0) {
      if (!firstParagraph) out += '\n';
      firstParagraph = false;
      if (tag[tag.size() - 2] != '/') ++depth;
    } else if (tag == "</text:p>") {
      --depth;
    } else if (tag.rfind("<text:s", 0) == 0 && tag.rfind("<text:span", 0) != 0) {
      out += std::string(size_t(Repeat(tag, "text:c")), ' ');
    } else if (tag.rfind("<text:tab", 0) == 0) {
      out += '\t';
    } else if (tag.rfind("<text:line-break", 0) == 0) {
      out += '\n';
    }
    i = end + 1;
  }
  return out;
}

}  // namespace facts_detail

// The flat file without its drawings (a chart's own document holds tables of its own) and notes.
inline std::string WithoutDrawings(const std::string& fods) {
  std::string out;
  size_t from = 0;
  for (size_t at = fods.find('<'); at != std::string::npos; at = fods.find('<', at + 1)) {
    const bool drawing = fods.compare(at, 6, "<draw:") == 0, note = fods.compare(at, 18, "<office:annotation") == 0;
    if (!drawing && !note) continue;
    const size_t tagEnd = fods.find('>', at);
    if (tagEnd == std::string::npos) break;
    out.append(fods, from, at - from);
    const std::string name = fods.substr(at + 1, fods.find_first_of(" />", at) - at - 1);
    size_t close = tagEnd + 1;
    if (fods[tagEnd - 1] != '/')
      for (int open = 1; open > 0 && close != std::string::npos;) {
        const size_t next = fods.find("<" + name, close), shut = fods.find("</" + name + ">", close);
        if (shut == std::string::npos) close = std::string::npos;
        else if (next != std::string::npos && next < shut) ++open, close = next + 1;
        else --open, close = shut + name.size() + 3;
      }
    if (close == std::string::npos) return out;
    from = close;
    at = close - 1;
  }
  out.append(fods, from, std::string::npos);
  return out;
}

// LibreOffice's facts of a workbook from the .fods it converted the workbook to.
inline TBookFacts LibreOfficeBookFacts(const std::string& flat) {
  using namespace facts_detail;
  const std::string fods = WithoutDrawings(flat);
  TBookFacts facts;
  size_t at = 0;
  while ((at = fods.find("<table:table ", at)) != std::string::npos) {
    const size_t tagEnd = fods.find('>', at);
    const std::string name = Attribute(std::string_view(fods).substr(at, tagEnd - at + 1), "table:name");
    const size_t tableEnd = fods.find("</table:table>", tagEnd);
    facts.emplace_back(name, TSheetFacts());
    auto& cells = facts.back().second;
    int row = 0;
    size_t p = tagEnd;
    while (true) {
      const size_t rowAt = fods.find("<table:table-row", p);
      if (rowAt == std::string::npos || rowAt > tableEnd) break;
      const size_t rowTagEnd = fods.find('>', rowAt);
      const std::string_view rowTag = std::string_view(fods).substr(rowAt, rowTagEnd - rowAt + 1);
      const int rows = Repeat(rowTag, "table:number-rows-repeated");
      const bool emptyRow = rowTag.back() == '>' && rowTag[rowTag.size() - 2] == '/';
      const size_t rowEnd = emptyRow ? rowTagEnd : fods.find("</table:table-row>", rowTagEnd);
      int col = 0;
      size_t q = rowTagEnd + 1;
      while (!emptyRow && q < rowEnd) {
        const size_t cellAt = fods.find('<', q);
        if (cellAt >= rowEnd) break;
        const size_t cellTagEnd = fods.find('>', cellAt);
        const std::string_view tag = std::string_view(fods).substr(cellAt, cellTagEnd - cellAt + 1);
        const bool covered = tag.rfind("<table:covered-table-cell", 0) == 0;
        if (!covered && tag.rfind("<table:table-cell", 0) != 0) {
          q = cellTagEnd + 1;
          continue;
        }
        const bool closed = tag[tag.size() - 2] == '/';
        const std::string closing = covered ? "</table:covered-table-cell>" : "</table:table-cell>";
        const size_t cellEnd = closed ? cellTagEnd + 1 : fods.find(closing, cellTagEnd) + closing.size();
        const int cols = Repeat(tag, "table:number-columns-repeated");
        TCellFacts f;
        std::string type = Attribute(tag, "calcext:value-type");
        if (type.empty()) type = Attribute(tag, "office:value-type");
        f.Kind = type;
        f.Formula = !Attribute(tag, "table:formula").empty();
        if (type == "float" || type == "percentage" || type == "currency") f.Value = Attribute(tag, "office:value");
        else if (type == "date") f.Value = Attribute(tag, "office:date-value");
        else if (type == "time") f.Value = Attribute(tag, "office:time-value");
        else if (type == "boolean") f.Value = Attribute(tag, "office:boolean-value");
        if (!closed) f.Shown = CellText(std::string_view(fods).substr(cellTagEnd + 1, cellEnd - closing.size() - cellTagEnd - 1));
        if (type == "string" || type == "error") f.Value = f.Shown;
        if (!f.Kind.empty() || !f.Shown.empty())
          for (int k = 0; k < cols && k < 1024; ++k)
            for (int r = 0; r < rows && r < 1024; ++r) cells[{row + r, col + k}] = f;
        col += cols;
        q = cellEnd;
      }
      row += rows;
      p = rowEnd;
    }
    at = tableEnd;
  }
  return facts;
}

// One difference between a cell of the first book and the same cell of the second.
struct TCellDifference {
  std::string Sheet;
  int Row = 0, Col = 0;
  std::string What;  // "kind", "value", "shown", "missing", "more", "formula"
  TCellFacts Was, Is;
  std::string Describe() const {
    return Sheet + "!" + TYYs::ColumnName(Col, false) + std::to_string(Row + 1) + " " + What + ": [" + Was.Kind +
           (Was.Formula ? " formula" : "") + " \"" + Was.Value + "\" shown \"" + Was.Shown + "\"] became [" + Is.Kind +
           (Is.Formula ? " formula" : "") + " \"" + Is.Value + "\" shown \"" + Is.Shown + "\"]";
  }
};

// The differences of each cell of Was against Is, sheet by sheet: a sheet of Was stands against
// Is's sheet of its name, else the next sheet of Is with cells that no sheet of Was stood against
// (a trip names a sheet anew where a contract's table name cannot hold its letters, and leaves
// out sheets without cells). A sheet of Was with cells that nothing stands against is one
// difference.
inline std::vector<TCellDifference> BookDifferences(const TBookFacts& was, const TBookFacts& is) {
  std::vector<TCellDifference> out;
  std::vector<bool> taken(is.size(), false);
  for (const auto& [sheet, cells] : was) {
    if (cells.empty()) continue;
    size_t k = 0;
    while (k < is.size() && (taken[k] || is[k].first != sheet)) ++k;
    if (k == is.size()) {
      k = 0;
      while (k < is.size() && (taken[k] || is[k].second.empty() ||
                               std::any_of(was.begin(), was.end(), [&](const auto& w) { return w.first == is[k].first; })))
        ++k;
    }
    if (k == is.size()) {
      out.push_back({sheet, 0, 0, "missing sheet", {}, {}});
      continue;
    }
    taken[k] = true;
    const TSheetFacts& other = is[k].second;
    for (const auto& [at, f] : cells) {
      auto it = other.find(at);
      const TCellFacts g = it == other.end() ? TCellFacts() : it->second;
      const char* what = f.Kind != g.Kind ? "kind" : f.Value != g.Value ? "value" : f.Shown != g.Shown ? "shown"
                         : f.Formula != g.Formula ? "formula" : nullptr;
      if (what) out.push_back({sheet, at.first, at.second, what, f, g});
    }
    for (const auto& [at, g] : other)
      if (!cells.count(at)) out.push_back({sheet, at.first, at.second, "more", TCellFacts(), g});
  }
  return out;
}

}  // namespace kx::test
