#pragma once
// The shape of a text document as LibreOffice holds it after reading a file: its tables with
// their depth, rows and cells, the link addresses, the page breaks and where they stand, the body
// paragraphs' tab stops and the pictures, taken from the
// OpenDocument text it makes of the file (content.xml of an .odt, or a flat .fodt whole), before
// any export of its own changes them. A test fills the same shape from our document to compare.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CodePoints.h"
#include "Office.h"
#include "OfficeCorpus.h"

namespace kx::test {

struct TOdtTable {
  int Depth = 0, Rows = 0, Cells = 0;
  int RowsWithoutCells = 0;  // rows whose every cell goes on from a cell above or before
  bool operator==(const TOdtTable& o) const { return Depth == o.Depth && Rows == o.Rows && Cells == o.Cells; }
};

// What begins a page: the body's Table-th table (from 1), or with Table 0 the paragraph of Text.
struct TOdtBreak {
  int Table = 0;
  std::u32string Text;
};

// A body paragraph's tab stops: its text, whether it is an item of a list, and each stop's kind
// ('l', 'r', 'c' or 'd' for a decimal stop) and position in pixels at 96 an inch, measured as the
// file measures it.
struct TOdtStops {
  std::u32string Text;
  bool ListItem = false;
  std::vector<std::pair<char, double>> Stops;
};

struct TOdtShape {
  std::vector<TOdtTable> Tables;  // in the order they begin, nested ones inside their table
  std::vector<std::string> Links;
  int PageBreaks = 0;
  std::vector<TOdtBreak> Breaks;  // each page break's place, in order
  std::vector<TOdtStops> Tabs;    // each body paragraph with tab stops, in order
  // Each picture's (a site plan's too) size shown, in pixels at 96 an inch, in order; a frame
  // without a picture in it counts as none.
  std::vector<std::pair<double, double>> Pictures;
  // A table begins a cell merged across that the RTF writer writes in pieces.
  bool TableBeginsCellInPieces = false;
};

// The shape of the OpenDocument text LibreOffice makes of a file (its content.xml, or a flat
// document): what it read, before any export of its own (its HTML export drops a table whose first
// cell begins with a table, and writes no page break).
// The characters of an element's text from AT (its start tag) to its end tag NAME: the tags left
// out, the five entities and character references read.
inline std::u32string OdtElementText(const std::string& xml, size_t at, const std::string& name) {
  const size_t open = xml.find('>', at);
  if (open == std::string::npos || xml[open - 1] == '/') return std::u32string();
  const size_t end = std::min(xml.find("</" + name + ">", open), xml.size());
  std::string text;
  for (size_t k = open + 1; k < end; ++k) {
    if (xml[k] == '<') {
      k = std::min(xml.find('>', k), end);
    } else if (xml[k] == '&') {
      const size_t semi = xml.find(';', k);
      if (semi == std::string::npos || semi > end) break;
      const std::string entity = xml.substr(k + 1, semi - k - 1);
      static const std::pair<const char*, const char*> named[] = {
          {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
      for (const auto& [n, c] : named)
        if (entity == n) text += c;
      if (entity.size() > 1 && entity[0] == '#' && entity != "#x")
        text += CodePointsUtf8(std::u32string(1, char32_t(std::stoul(entity.substr(entity[1] == 'x' ? 2 : 1), nullptr, entity[1] == 'x' ? 16 : 10))));
      k = semi;
    } else {
      text += xml[k];
    }
  }
  return CodePoints(text);
}

// A length of an OpenDocument attribute ("0.5in", "1.27cm", "36pt", "12.7mm") in pixels at 96 an inch.
inline double OdtPixels(const std::string& length) {
  size_t unit = 0;
  const double n = length.empty() ? 0 : std::stod(length, &unit);
  const std::string u = length.substr(unit);
  return n * (u == "in" ? 96 : u == "cm" ? 96 / 2.54 : u == "mm" ? 96 / 25.4 : u == "pt" ? 96 / 72.0 : 1);
}

inline TOdtShape OdtShape(const std::string& xml) {
  TOdtShape shape;
  // The styles that begin a page, and the tab stops of each style that has them.
  std::set<std::string> breaking;
  std::map<std::string, std::vector<std::pair<char, double>>> stops;
  for (size_t at = xml.find("<style:style "); at != std::string::npos; at = xml.find("<style:style ", at + 1)) {
    const size_t tagEnd = xml.find('>', at);
    if (tagEnd == std::string::npos || xml[tagEnd - 1] == '/') continue;  // a style without properties
    const size_t end = xml.find("</style:style>", at);
    const size_t name = xml.find("style:name=\"", at);
    if (end == std::string::npos || name == std::string::npos || name > tagEnd) continue;
    const std::string styleName = xml.substr(name + 12, xml.find('"', name + 12) - name - 12);
    if (xml.substr(at, end - at).find("fo:break-before=\"page\"") != std::string::npos) breaking.insert(styleName);
    const size_t tabsEnd = xml.find("</style:tab-stops>", at);
    for (size_t t = xml.find("<style:tab-stop ", at); t < end && t < tabsEnd; t = xml.find("<style:tab-stop ", t + 1)) {
      const size_t tagClose = xml.find('>', t);
      const std::string tag = xml.substr(t, tagClose - t);
      auto value = [&tag](const std::string& key) {
        const size_t a = tag.find(" " + key + "=\"");
        return a == std::string::npos ? std::string() : tag.substr(a + key.size() + 3, tag.find('"', a + key.size() + 3) - a - key.size() - 3);
      };
      const std::string type = value("style:type");
      stops[styleName].push_back({type == "right" ? 'r' : type == "center" ? 'c' : type == "char" ? 'd' : 'l',
                                  OdtPixels(value("style:position"))});
    }
  }
  auto attribute = [&xml](size_t at, const char* name) {
    const size_t end = xml.find('>', at);
    const std::string key = std::string(" ") + name + "=\"";
    const size_t a = xml.find(key, at);
    if (a == std::string::npos || a > end) return std::string();
    return xml.substr(a + key.size(), xml.find('"', a + key.size()) - a - key.size());
  };
  const size_t body = xml.find("<office:text");
  bool first = true;  // the body's first paragraph or table: a break before it is no break
  int bodyTables = 0, lists = 0;
  std::vector<size_t> open;
  for (size_t at = body == std::string::npos ? body : xml.find('<', body); at != std::string::npos;
       at = xml.find('<', at + 1)) {
    auto tag = [&](const char* name) {
      const size_t n = std::char_traits<char>::length(name);
      if (xml.compare(at + 1, n, name) != 0) return false;
      const char next = at + 1 + n < xml.size() ? xml[at + 1 + n] : '>';
      return next == '>' || next == ' ' || next == '/';
    };
    const bool paragraph = tag("text:p") || tag("text:h");
    if (tag("table:table")) {
      if (open.empty()) ++bodyTables;
      if (open.empty() && !first && breaking.count(attribute(at, "table:style-name"))) {
        ++shape.PageBreaks;
        shape.Breaks.push_back({bodyTables, {}});
      }
      if (open.empty()) first = false;
      open.push_back(shape.Tables.size());
      shape.Tables.push_back({int(open.size()), 0, 0});
    } else if (tag("/table:table")) {
      if (!open.empty()) open.pop_back();
    } else if (tag("table:table-row") && !open.empty()) {
      ++shape.Tables[open.back()].Rows;
    } else if (tag("table:table-cell") && !open.empty()) {
      ++shape.Tables[open.back()].Cells;
    } else if (tag("text:list")) {
      lists += open.empty();
    } else if (tag("/text:list")) {
      lists -= open.empty() && lists > 0;
    } else if (paragraph) {
      const std::string style = attribute(at, "text:style-name");
      if (open.empty() && !first && breaking.count(style)) {
        ++shape.PageBreaks;
        shape.Breaks.push_back({0, OdtElementText(xml, at, tag("text:p") ? "text:p" : "text:h")});
      }
      if (open.empty() && stops.count(style))
        shape.Tabs.push_back({OdtElementText(xml, at, tag("text:p") ? "text:p" : "text:h"), lists > 0, stops[style]});
      if (open.empty()) first = false;
    } else if (tag("draw:frame")) {
      const size_t end = xml.find("</draw:frame>", at);
      if (end != std::string::npos && xml.substr(at, end - at).find("<draw:image ") != std::string::npos) {
        const std::vector<std::pair<double, double>> size = FrameSizes(xml.substr(at, end - at));
        shape.Pictures.push_back(size.empty() ? std::make_pair(0.0, 0.0) : size[0]);
      }
    } else if (tag("text:a")) {
      const std::string target = UnescapedAddress(attribute(at, "xlink:href"));
      if (shape.Links.empty() || shape.Links.back() != target) shape.Links.push_back(target);
    }
  }
  return shape;
}

}  // namespace kx::test
