#pragma once
// The shape of a text document as LibreOffice holds it after reading a file: its tables with
// their depth, rows and cells, the link addresses, the page breaks and the pictures, taken from the
// OpenDocument text it makes of the file (content.xml of an .odt, or a flat .fodt whole), before
// any export of its own changes them. A test fills the same shape from our document to compare.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Office.h"
#include "OfficeCorpus.h"

namespace kx::test {

struct TOdtTable {
  int Depth = 0, Rows = 0, Cells = 0;
  int RowsWithoutCells = 0;  // rows whose every cell goes on from a cell above or before
  bool operator==(const TOdtTable& o) const { return Depth == o.Depth && Rows == o.Rows && Cells == o.Cells; }
};

struct TOdtShape {
  std::vector<TOdtTable> Tables;  // in the order they begin, nested ones inside their table
  std::vector<std::string> Links;
  int PageBreaks = 0;
  // Each picture's (a site plan's too) size shown, in pixels at 96 an inch, in order; a frame
  // without a picture in it counts as none.
  std::vector<std::pair<double, double>> Pictures;
  // A table begins a cell merged across that the RTF writer writes in pieces.
  bool TableBeginsCellInPieces = false;
};

// The shape of the OpenDocument text LibreOffice makes of a file (its content.xml, or a flat
// document): what it read, before any export of its own (its HTML export drops a table whose first
// cell begins with a table, and writes no page break).
inline TOdtShape OdtShape(const std::string& xml) {
  TOdtShape shape;
  // The styles that begin a page.
  std::set<std::string> breaking;
  for (size_t at = xml.find("<style:style "); at != std::string::npos; at = xml.find("<style:style ", at + 1)) {
    const size_t tagEnd = xml.find('>', at);
    if (tagEnd == std::string::npos || xml[tagEnd - 1] == '/') continue;  // a style without properties
    const size_t end = xml.find("</style:style>", at);
    const size_t name = xml.find("style:name=\"", at);
    if (end == std::string::npos || name == std::string::npos || name > tagEnd) continue;
    if (xml.substr(at, end - at).find("fo:break-before=\"page\"") != std::string::npos)
      breaking.insert(xml.substr(name + 12, xml.find('"', name + 12) - name - 12));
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
      if (open.empty() && !first && breaking.count(attribute(at, "table:style-name"))) ++shape.PageBreaks;
      if (open.empty()) first = false;
      open.push_back(shape.Tables.size());
      shape.Tables.push_back({int(open.size()), 0, 0});
    } else if (tag("/table:table")) {
      if (!open.empty()) open.pop_back();
    } else if (tag("table:table-row") && !open.empty()) {
      ++shape.Tables[open.back()].Rows;
    } else if (tag("table:table-cell") && !open.empty()) {
      ++shape.Tables[open.back()].Cells;
    } else if (paragraph) {
      if (open.empty() && !first && breaking.count(attribute(at, "text:style-name"))) ++shape.PageBreaks;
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
