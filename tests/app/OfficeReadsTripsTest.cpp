// LibreOffice as the other reader of every file we write of the trip documents
// (tests/support/TripDocuments.h): each generated document is written by our RTF writer, our HTML
// export and our XLS export (one sheet per table), LibreOffice reads each format in one run per
// batch (text and an OpenDocument text of the RTF and of the page, a csv of every sheet), and its reading is
// compared with the document as the program holds it:
// - the lines: every letter and blank in order, paragraph ends, list numbers and bullets as shown,
//   each cell's paragraphs where the table stands;
// - the shape (from the OpenDocument text LibreOffice makes of the file): the tables in order with their depth, rows and cells,
//   the link addresses, which paragraph or table begins each page, the body paragraphs' tab
//   stops, the pictures;
// - each sheet: its rows and the cells' letters.
// A difference either has a reason on the short list below (a thing LibreOffice shows otherwise
// by design) or fails. A few documents run when soffice is installed; by hand,
// KX_LO_TRIPS_FIRST / KX_LO_TRIPS_DOCUMENTS choose the seeds, KX_LO_TRIPS_LIST prints every
// difference with its document, KX_LO_TRIPS_SEEDS="3,17" runs those seeds alone, and KX_LO_TRIPS_KEEP names a folder that keeps the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/Office.h"
#include "support/OfficeCorpus.h"
#include "support/OdtShape.h"
#include "support/SheetCorpus.h"
#include "TripCheck.h"

namespace kx::test {
namespace {
namespace lo_trips {

namespace fs = std::filesystem;

// Seeds whose files LibreOffice once read otherwise than the document, run with the first ones.
// 55: a table that begins a cell; 460: a row without a cell of its own; 534, 1818: a table that
// begins a cell merged across; 1609: a list level shown before a higher one; 1648: a level without
// a sign in HTML; 2467: a row without a cell of its own under cells merged down, in HTML; 9352: two
// links of one address on either side of a link to a host beyond ASCII, in HTML.
const int kPinnedSeeds[] = {55, 460, 534, 1609, 1648, 1818, 2467, 9352};

// --- Our side

struct TLine {
  std::u32string Marker;  // the list marker as shown, empty without one
  std::u32string Text;    // the letters and blanks
  bool Numbered = false;  // the marker shows a number
  bool BoxFont = false;   // it holds a check box's picture-font character
};

// The tables, links, page breaks and pictures of a document (TOdtShape), on either side.
using TTable = TOdtTable;
using TShape = TOdtShape;

bool IsBlank(char32_t c) { return trip_check::Blank(c); }

std::u32string Trimmed(const std::u32string& s) {
  size_t a = 0, b = s.size();
  while (a < b && IsBlank(s[a])) ++a;
  while (b > a && IsBlank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

std::u32string NoBlanks(const std::u32string& s) {
  std::u32string out;
  for (char32_t c : s)
    if (!IsBlank(c)) out += c;
  return out;
}

std::u32string ItemText(TkxCustomValue& v, Integer i) {
  const TFontEx* f = v.GetStyle()->kxTextFormats.GetItem(v.GetItemStyle(i));
  if (f && IsPictureFont(f->FontName))
    return CodePoints(WideToUtf8(PictureFontToWide(f->FontName, v.GetItemText(i), v.GetItem(i)->IsUnicode())));
  return CodePoints(WideToUtf8(v.GetItemTextW(i)));
}

// Whether each column boundary inside the cell at (R, C) over SPAN columns is the right edge of a
// cell of another row: then the grid has it without the cell's pieces.
bool BoundariesKeptElsewhere(TInForm& t, Integer r, Integer c, Integer span) {
  for (Integer edge = c; edge < std::min(c + span, t.ColCount()) - 1; ++edge) {
    bool kept = false;
    for (Integer other = t.FirstWrittenRow(); other < t.RowCount() && !kept; ++other) {
      Integer c0 = -1, r0 = -1;
      TInFormCell* x = other == r ? nullptr : t.Rows->GetCoveringCell(other, edge, c0, r0);
      kept = x && c0 + x->ColSpan - 1 == edge;
    }
    if (!kept) return false;
  }
  return true;
}

// The body's paragraphs with tab stops, as TOdtStops holds them, and the tab stop each list
// paragraph's marker is followed to (its text's place), which RTF writes among the paragraph's stops.
void BodyTabs(TkxCustomValue& v, TShape& shape, std::set<int>& listTabs) {
  for (Integer i = 0; i < v.ItemCount(); ++i) {
    if (!v.GetItem(i)->StartsParagraph() || v.GetItem(i)->StyleNo == kxsTable) continue;
    TOdtStops p;
    for (Integer k = i; k < v.ItemCount() && (k == i || !v.GetItem(k)->StartsParagraph()); ++k) {
      if (v.GetItem(k)->StyleNo >= 0) p.Text += ItemText(v, k);
      auto* marker = dynamic_cast<TFlager*>(v.GetItem(k));
      if (const TNodeLevel* level = marker ? marker->GetLevelInfo(v.GetStyle()) : nullptr) {
        p.ListItem = true;
        listTabs.insert(level->LeftIndent + level->FirstIndent);
      }
    }
    const TKxCharEights& tabs = *v.GetStyle()->kxSegFormats.GetItem(v.GetItemParaNo(i))->Tabs();
    for (Integer t = 0; t < tabs.Count(); ++t)
      p.Stops.push_back({tabs.Tab(t)->Align == csaNoneL ? 'r' : tabs.Tab(t)->Align == csaOrigin ? 'c' : 'l',
                         double(tabs.Tab(t)->GetPosition())});
    if (!p.Stops.empty()) shape.Tabs.push_back(p);
  }
}

void Walk(TkxCustomValue& v, int depth, std::vector<TLine>& lines, TShape& shape) {
  bool open = false;
  int tables = 0;
  for (Integer i = 0; i < v.ItemCount(); ++i) {
    TCusDocElement* item = v.GetItem(i);
    tables += depth == 0 && dynamic_cast<TInForm*>(item);
    if (depth == 0 && i > 0 && item->GetPageBreakBefore()) {
      ++shape.PageBreaks;
      if (dynamic_cast<TInForm*>(item))
        shape.Breaks.push_back({tables, {}});
      else
        shape.Breaks.push_back({0, trip_check::ParagraphLetters(v, i)});
    }
    if (!open || (item->ItemOptions & kxioSameAsPrev) == 0) {
      lines.push_back(TLine());
      open = true;
    }
    if (item->StyleNo == kxsTab) {
      lines.back().Text += U'\t';
    } else if (item->StyleNo >= 0) {
      lines.back().Text += ItemText(v, i);
      const TFontEx* f = v.GetStyle()->kxTextFormats.GetItem(v.GetItemStyle(i));
      if (f && IsPictureFont(f->FontName)) lines.back().BoxFont = true;
      if (item->QueryFlagEx(1, v.GetStyle())) {
        const std::string target = UnescapedAddress(WideToUtf8(ItemLinkTarget(*item)));
        if (shape.Links.empty() || shape.Links.back() != target) shape.Links.push_back(target);
      }
    } else if (auto* marker = dynamic_cast<TFlager*>(item)) {
      lines.back().Marker += CodePoints(trip_check::MarkerShown(*marker, v));
      const TNodeLevel* level = marker->GetLevelInfo(v.GetStyle());
      if (level && level->HasCounter()) lines.back().Numbered = true;
    } else if (item->StyleNo == kxsPicture || trip_check::IsSitePlan(item)) {
      shape.Pictures.push_back({double(item->GetWidth(v.GetStyle())), double(item->GetHeight(v.GetStyle()))});
    } else if (auto* t = dynamic_cast<TInForm*>(item)) {
      const size_t at = shape.Tables.size();
      shape.Tables.push_back({depth + 1, 0, 0});
      for (Integer r = t->FirstWrittenRow(); r < t->RowCount(); ++r) {
        ++shape.Tables[at].Rows;
        bool own = false;
        for (Integer c = 0; c < t->ColCount(); ++c) {
          Integer c0 = -1, r0 = -1;
          TInFormCell* x = t->Rows->GetCoveringCell(r, c, c0, r0);
          if (!x || c0 != c || r0 != r) continue;
          ++shape.Tables[at].Cells;
          own = true;
          if (x->ColSpan > 1 && c + 1 < t->ColCount() && x->ItemCount() > 0 && dynamic_cast<TInForm*>(x->GetItem(0)))
            shape.TableBeginsCellInPieces = shape.TableBeginsCellInPieces || !BoundariesKeptElsewhere(*t, r, c, x->ColSpan);
          Walk(*x, depth + 1, lines, shape);
        }
        shape.Tables[at].RowsWithoutCells += !own;
      }
      open = false;
    }
  }
}

// --- LibreOffice's side

// --- What LibreOffice shows otherwise by design

struct TKnown {
  const char* Name;
  const char* Reason;
};
const std::vector<TKnown>& KnownDifferences() {
  static const std::vector<TKnown> known = {
      {"bullet by level",
       "LibreOffice's text shows a bullet by its level (\u2022 \u25E6 \u25AA), whatever sign the list gives; an "
       "HTML list cannot name its sign at all"},
      {"blank after the marker", "LibreOffice writes a tab after a list number where we show a blank"},
      {"blanks in HTML",
       "HTML folds blanks: our page writes a run's first and last blank and every second one of a run of blanks "
       "as a no-break space, and a tab as blanks"},
      {"relative address",
       "LibreOffice keeps a link to a file (a relative or absolute path) relative to the folder of the file it makes"},
      {"link to a host beyond ASCII in HTML",
       "LibreOffice's HTML import drops a link whose host is not ASCII (its RTF import keeps it; browsers read it)"},
      {"no page breaks in HTML",
       "the HTML export (font elements, no style sheet) writes no page break: the printed pages and the PDF hold them"},
      {"no tab stops in HTML", "HTML has no tab stops: the HTML export writes a tab as blanks"},
      {"level without a sign in HTML",
       "LibreOffice's HTML import shows its own bullet for every item of a list, whatever the list's style says: "
       "a list level that shows no sign (read from a level without a number) gets one"},
      {"check box", "a check box's box is a picture font's character, which LibreOffice shows as that font's byte"},
      {"beyond the BMP in HTML",
       "LibreOffice's HTML import reads a reference to a letter beyond the BMP as \"?\" (browsers read it)"},
      {"level of the last paragraph",
       "LibreOffice reads the last paragraph of an RTF document at the first level of its list"},
      {"level counted after a deeper one",
       "a level shown after a deeper one of its list: readers count it on differently (the file says nothing)"},
      {"table in a merged cell",
       "a table that begins a cell merged across, which our RTF writes in pieces where no other row keeps the "
       "column boundaries the cell covers: LibreOffice gives the nested table the outer row's merge and undoes "
       "that merge; its letters are all read"},
      {"row without a cell of its own",
       "a row whose every cell goes on from a cell above or before it holds nothing of its own: LibreOffice "
       "folds it into the row above (HTML: it drops the empty row, and a cell merged down over it then pushes the "
       "next row's cells right)"},
  };
  return known;
}

// --- The comparison of lines

struct TDifference {
  std::string Kind;
  std::string Message;
};

bool IsLevelBullet(char32_t c) { return c == 0x2022 || c == 0x25E6 || c == 0x25AA; }

std::u32string WithoutBoxChars(const std::u32string& s) {
  std::u32string out;
  for (char32_t c : s)
    if (!(c >= 0x2610 && c <= 0x2612) && !(c >= 0xF000 && c <= 0xF0FF) && c != 0x25A0 && c != 0x25A1 && c != 0xFFFD)
      out.push_back(c);
  return out;
}

// How LibreOffice's line T stands for ours: "" the same, a known difference's name, or nullptr.
const char* LineReading(const TLine& o, const std::u32string& t, bool html, bool levelSkipped) {
  const std::u32string text = Trimmed(o.Text);
  if (o.Marker.empty()) {
    if (t == text) return "";
  } else {
    if (t == Trimmed(o.Marker + o.Text)) return "";
    if (t.compare(0, o.Marker.size(), o.Marker) == 0 && Trimmed(t.substr(o.Marker.size())) == text)
      return "blank after the marker";
    if (!o.Numbered && !t.empty() && IsLevelBullet(t[0]) &&
        (Trimmed(t.substr(1)) == text || (html && NoBlanks(t.substr(1)) == NoBlanks(text))))
      return "bullet by level";
  }
  if (html) {
    auto fold = [](const std::u32string& x) {
      std::u32string out;
      for (char32_t c : Trimmed(x)) {
        const bool blank = c == U' ' || c == U'\t' || c == 0xA0;
        if (!blank) out += c;
        else if (out.empty() || out.back() != U' ') out += U' ';
      }
      return out;
    };
    if (fold(t) == fold(o.Marker.empty() ? o.Text : o.Marker + U" " + o.Text)) return "blanks in HTML";
  }
  if (levelSkipped && o.Numbered) {
    const std::u32string a = NoBlanks(o.Marker + o.Text), b = NoBlanks(t), text = NoBlanks(o.Text);
    if (b.size() > text.size() && a[0] == b[0] && b.compare(b.size() - text.size(), text.size(), text) == 0)
      return "level counted after a deeper one";
  }
  if (html && o.Marker.empty() && !t.empty() && IsLevelBullet(t[0]) && NoBlanks(t.substr(1)) == NoBlanks(o.Text))
    return "level without a sign in HTML";
  if (o.BoxFont && NoBlanks(WithoutBoxChars(t)) == NoBlanks(WithoutBoxChars(o.Marker + o.Text))) return "check box";
  if (html && NoBlanks(t).size() == NoBlanks(o.Marker + o.Text).size()) {
    // Every difference a letter beyond the BMP read as "?".
    const std::u32string a = NoBlanks(o.Marker + o.Text), b = NoBlanks(t);
    bool beyond = true, any = false;
    for (size_t k = 0; k < a.size() && beyond; ++k)
      if (a[k] != b[k]) beyond = a[k] > 0xFFFF && b[k] == U'?', any = true;
    if (beyond && any) return "beyond the BMP in HTML";
  }
  return nullptr;
}

std::string Show(const TLine& o) {
  return trip_check::Utf8(o.Marker) + (o.Marker.empty() ? "" : " ") + trip_check::Utf8(o.Text);
}

// The kind of a pair of lines that differ.
std::string PairKind(const TLine& o, const std::u32string& t, bool lastLine, bool levelSkipped) {
  const std::u32string ours = NoBlanks(o.Marker + o.Text), theirs = NoBlanks(t);
  if (ours == theirs) return "blanks";
  const std::u32string text = NoBlanks(o.Text);
  if (!o.Marker.empty() && theirs.size() >= text.size() && theirs.compare(theirs.size() - text.size(), text.size(), text) == 0) {
    if (lastLine && o.Numbered) return "level of the last paragraph";
    if (levelSkipped && o.Numbered) return "level counted after a deeper one";
    return o.Numbered ? "list number" : "bullet";
  }
  if (o.Marker.empty() && theirs.size() > text.size() &&
      theirs.compare(theirs.size() - text.size(), text.size(), text) == 0)
    return "a marker more";
  if (theirs.size() < ours.size() && ours.compare(0, theirs.size(), theirs) == 0) return "letters lost at the end";
  if (theirs.size() > ours.size() && theirs.compare(0, ours.size(), ours) == 0) return "lines run together";
  return "another text";
}

// Our lines (those without letters left out) against LibreOffice's non-empty lines, by the
// longest common run of lines that read alike; the lines between are paired in order.
void CompareLines(const std::vector<TLine>& all, const std::vector<std::string>& theirLines, bool html,
                  bool levelSkipped, const std::string& format, std::vector<TDifference>& out,
                  std::map<std::string, int>& knownSeen) {
  std::vector<TLine> ours;
  for (const TLine& l : all)
    if (!NoBlanks(l.Marker + l.Text).empty()) ours.push_back(l);
  std::vector<std::u32string> theirs;
  for (const std::string& l : theirLines) {
    // LibreOffice's text export writes a run of blanks with six-per-em spaces among them.
    std::u32string t = CodePoints(l);
    t.erase(std::remove(t.begin(), t.end(), U'\u2006'), t.end());
    if (!NoBlanks(t).empty()) theirs.push_back(Trimmed(t));
  }
  const size_t n = ours.size(), m = theirs.size();
  if (n * m > 30'000'000) {
    out.push_back({format + ": too many lines to compare", std::to_string(n) + " x " + std::to_string(m)});
    return;
  }
  std::vector<std::vector<uint16_t>> l(n + 1, std::vector<uint16_t>(m + 1, 0));
  for (size_t i = n; i-- > 0;)
    for (size_t j = m; j-- > 0;)
      l[i][j] = LineReading(ours[i], theirs[j], html, levelSkipped) ? uint16_t(l[i + 1][j + 1] + 1) : std::max(l[i + 1][j], l[i][j + 1]);
  size_t i = 0, j = 0;
  std::vector<size_t> gapOurs, gapTheirs;
  auto flush = [&] {
    const size_t pairs = std::min(gapOurs.size(), gapTheirs.size());
    for (size_t k = 0; k < pairs; ++k) {
      const TLine& o = ours[gapOurs[k]];
      const std::u32string& t = theirs[gapTheirs[k]];
      const std::string kind = PairKind(o, t, gapOurs[k] + 1 == n, levelSkipped);
      const std::string msg = "ours \"" + Show(o) + "\", LibreOffice's \"" + trip_check::Utf8(t) + "\"";
      bool known = false;
      for (const TKnown& kd : KnownDifferences()) known = known || kind == kd.Name;
      if (known)
        ++knownSeen[format + ": " + kind];
      else
        out.push_back({format + ": " + kind, msg});
    }
    for (size_t k = pairs; k < gapOurs.size(); ++k)
      out.push_back({format + ": line lost", "\"" + Show(ours[gapOurs[k]]) + "\" is not in LibreOffice's reading"});
    for (size_t k = pairs; k < gapTheirs.size(); ++k)
      out.push_back({format + ": line more", "LibreOffice reads \"" + trip_check::Utf8(theirs[gapTheirs[k]]) + "\""});
    gapOurs.clear();
    gapTheirs.clear();
  };
  while (i < n || j < m) {
    if (i < n && j < m && LineReading(ours[i], theirs[j], html, levelSkipped)) {
      flush();
      if (const char* how = LineReading(ours[i], theirs[j], html, levelSkipped); *how) ++knownSeen[format + ": " + how];
      ++i, ++j;
    } else if (j < m && (i == n || l[i][j + 1] >= l[i + 1][j])) {
      gapTheirs.push_back(j++);
    } else {
      gapOurs.push_back(i++);
    }
  }
  flush();
}

// LibreOffice writes a relative address relative to the folder of the file it makes, and its
// HTML import reads a letter beyond the BMP of an address as "?", as it does in text.
bool LinksReadAlike(const std::vector<std::string>& all, const std::vector<std::string>& theirs, bool html,
                    std::map<std::string, int>& knownSeen, const std::string& format) {
  std::set<std::string> how;
  // LibreOffice's HTML import takes no link whose host is not ASCII (its RTF import does).
  auto foreignHost = [](const std::string& address) {
    const size_t scheme = address.find("://");
    if (scheme == std::string::npos) return false;
    const std::string host = address.substr(scheme + 3, address.find('/', scheme + 3) - scheme - 3);
    return std::any_of(host.begin(), host.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  };
  // Links on either side of a dropped one with the same address are one link, as they are on ours
  // where they stand side by side.
  std::vector<std::string> ours;
  for (const std::string& a : all)
    if (html && foreignHost(a))
      how.insert("link to a host beyond ASCII in HTML");
    else if (ours.empty() || ours.back() != a)
      ours.push_back(a);
  if (ours.size() != theirs.size()) return false;
  for (size_t k = 0; k < ours.size(); ++k) {
    if (ours[k] == theirs[k]) continue;
    // An absolute path written relative to the file LibreOffice makes: "../../srv/x" for "/srv/x".
    if (!ours[k].empty() && ours[k][0] == '/' && theirs[k].size() > ours[k].size() &&
        theirs[k].compare(theirs[k].size() - ours[k].size(), ours[k].size(), ours[k]) == 0 &&
        theirs[k].compare(0, 3, "../") == 0) {
      how.insert("relative address");
      continue;
    }
    const std::string relative = "/in/" + ours[k];
    if (theirs[k].size() > relative.size() &&
        theirs[k].compare(theirs[k].size() - relative.size(), relative.size(), relative) == 0) {
      how.insert("relative address");
      continue;
    }
    const std::u32string a = CodePoints(ours[k]), b = CodePoints(theirs[k]);
    bool beyond = html && a.size() == b.size();
    for (size_t i = 0; i < a.size() && beyond; ++i) beyond = a[i] == b[i] || (a[i] > 0xFFFF && b[i] == U'?');
    if (!beyond) return false;
    how.insert("beyond the BMP in HTML");
  }
  for (const std::string& h : how) ++knownSeen[format + ": " + h];
  return true;
}

std::string TablesText(const std::vector<TTable>& tables) {
  std::string s;
  for (const TTable& t : tables)
    s += (s.empty() ? "" : ", ") + std::string(size_t(t.Depth - 1), '>') + std::to_string(t.Rows) + "r" +
         std::to_string(t.Cells) + "c";
  return "[" + s + "]";
}

void CompareShape(const TShape& ours, const TShape& theirs, const std::string& format, bool tableInMergedCell,
                  const std::set<int>& listTabs, std::vector<TDifference>& out, std::map<std::string, int>& knownSeen) {
  if (ours.Tables != theirs.Tables) {
    const bool oneFewer = theirs.Tables.size() + 1 == ours.Tables.size();
    if (tableInMergedCell && oneFewer)
      ++knownSeen[format + ": table in a merged cell"];
    else if (ours.Tables.size() != theirs.Tables.size())
      out.push_back({format + ": table count", "ours " + TablesText(ours.Tables) + ", LibreOffice's " +
                                                   TablesText(theirs.Tables)});
    else
      for (size_t k = 0; k < ours.Tables.size(); ++k)
        if (!(ours.Tables[k] == theirs.Tables[k])) {
          const TTable& o = ours.Tables[k];
          const TTable& t = theirs.Tables[k];
          // LibreOffice's HTML import drops such a row without shortening a cell merged down over
          // it: that cell then covers the next row too, and the cells of that row move right
          // into columns of their own (more cells, the same letters).
          if (o.Depth == t.Depth && o.RowsWithoutCells > 0 && t.Rows == o.Rows - o.RowsWithoutCells &&
              (o.Cells == t.Cells || (format == "HTML" && t.Cells > o.Cells))) {
            ++knownSeen[format + ": row without a cell of its own"];
            continue;
          }
          if (tableInMergedCell && o.Depth == t.Depth && o.Rows == t.Rows) {
            ++knownSeen[format + ": table in a merged cell"];
            continue;
          }
          const char* what = ours.Tables[k].Depth != theirs.Tables[k].Depth ? "table depth"
                             : ours.Tables[k].Rows != theirs.Tables[k].Rows ? "table rows"
                                                                            : "table cells";
          out.push_back({format + ": " + what, "table " + std::to_string(k + 1) + ": ours " + TablesText(ours.Tables) +
                                                   ", LibreOffice's " + TablesText(theirs.Tables)});
          break;
        }
  }
  if (ours.Links != theirs.Links && !LinksReadAlike(ours.Links, theirs.Links, format == "HTML", knownSeen, format))
    out.push_back({format + ": link addresses",
                   "ours [" + trip_check::Join(ours.Links) + "], LibreOffice's [" + trip_check::Join(theirs.Links) + "]"});
  // Which paragraph (by its letters) or body table begins each page.
  auto letters = [](const std::u32string& text) { return NoBlanks(WithoutBoxChars(text)); };
  auto places = [](const std::vector<TOdtBreak>& breaks) {
    std::vector<std::string> out;
    for (const TOdtBreak& b : breaks)
      out.push_back(b.Table ? "table " + std::to_string(b.Table) : "\"" + trip_check::Utf8(NoBlanks(b.Text)) + "\"");
    return "[" + trip_check::Join(out) + "]";
  };
  bool sameBreaks = ours.Breaks.size() == theirs.Breaks.size();
  for (size_t k = 0; k < ours.Breaks.size() && sameBreaks; ++k)
    sameBreaks = ours.Breaks[k].Table == theirs.Breaks[k].Table &&
                 letters(ours.Breaks[k].Text) == letters(theirs.Breaks[k].Text);
  if (format == "HTML" && theirs.Breaks.empty() && !ours.Breaks.empty())
    ++knownSeen[format + ": no page breaks in HTML"];
  else if (!sameBreaks)
    out.push_back({format + (ours.Breaks.size() == theirs.Breaks.size() ? ": page break places" : ": page breaks"),
                   "ours " + places(ours.Breaks) + ", LibreOffice's " + places(theirs.Breaks)});
  // The body paragraphs' tab stops, the stop RTF gives a list paragraph for its marker's text left out.
  std::vector<TOdtStops> read;
  for (TOdtStops p : theirs.Tabs) {
    if (p.ListItem)
      p.Stops.erase(std::remove_if(p.Stops.begin(), p.Stops.end(),
                                   [&](const std::pair<char, double>& s) {
                                     return s.first == 'l' && std::any_of(listTabs.begin(), listTabs.end(), [&](int at) {
                                              return std::abs(s.second - at) <= 0.5;
                                            });
                                   }),
                    p.Stops.end());
    if (!p.Stops.empty()) read.push_back(p);
  }
  auto stops = [](const std::vector<TOdtStops>& tabs) {
    std::vector<std::string> out;
    for (const TOdtStops& p : tabs) {
      std::string s = "\"" + trip_check::Utf8(NoBlanks(p.Text)) + "\"";
      for (const auto& [kind, at] : p.Stops)
        s += std::string(" ") + (kind == 'l' ? "" : std::string(1, kind)) + std::to_string(int(std::lround(at)));
      out.push_back(s);
    }
    return "[" + trip_check::Join(out) + "]";
  };
  bool sameTabs = ours.Tabs.size() == read.size();
  for (size_t k = 0; k < ours.Tabs.size() && sameTabs; ++k) {
    sameTabs = letters(ours.Tabs[k].Text) == letters(read[k].Text) && ours.Tabs[k].Stops.size() == read[k].Stops.size();
    for (size_t t = 0; t < ours.Tabs[k].Stops.size() && sameTabs; ++t)
      sameTabs = ours.Tabs[k].Stops[t].first == read[k].Stops[t].first &&
                 std::abs(ours.Tabs[k].Stops[t].second - read[k].Stops[t].second) <= 0.5;
  }
  if (format == "HTML" && read.empty() && !ours.Tabs.empty())
    ++knownSeen[format + ": no tab stops in HTML"];
  else if (!sameTabs)
    out.push_back({format + ": tab stops", "ours " + stops(ours.Tabs) + ", LibreOffice's " + stops(read)});
  auto sizes = [](const std::vector<std::pair<double, double>>& pictures) {
    std::string s;
    for (const auto& [w, h] : pictures) s += (s.empty() ? "" : " ") + std::to_string(int(w + 0.5)) + "x" + std::to_string(int(h + 0.5));
    return "[" + s + "]";
  };
  bool samePictures = ours.Pictures.size() == theirs.Pictures.size();
  for (size_t k = 0; k < ours.Pictures.size() && samePictures; ++k)
    samePictures = std::abs(ours.Pictures[k].first - theirs.Pictures[k].first) <= 1.5 &&
                   std::abs(ours.Pictures[k].second - theirs.Pictures[k].second) <= 1.5;
  if (!samePictures)
    out.push_back({format + (ours.Pictures.size() == theirs.Pictures.size() ? ": picture sizes" : ": pictures"),
                   "ours " + sizes(ours.Pictures) + ", LibreOffice's " + sizes(theirs.Pictures)});
}


// A list level of the body shown before a higher level of its list.
bool LevelSkipped(const TTripDocument& d) {
  std::map<int, int> highest;
  for (const TTripBlock& b : d.Blocks) {
    if (b.Kind != TTripBlock::bkList) continue;
    auto [at, first] = highest.emplace(b.List, b.Level);
    if (first ? b.Level > 0 : b.Level > at->second + 1) return true;
    at->second = std::min(at->second, b.Level);
  }
  return false;
}

// --- One document's files

struct TSheet {
  std::string Name;  // UTF-8, as the csv file is named
  int Rows = 0;
  int RowsWithText = 0;  // the rows up to the last one where a cell with letters begins
  std::vector<std::u32string> Cells;  // each printed cell's letters, tables in it included
};

struct TDocument {
  int Seed = 0;
  std::string Describe;
  bool TableInMergedCell = false, LevelSkipped = false;
  std::vector<TLine> Lines;
  TShape Shape;
  std::set<int> ListTabs;  // the text places list markers are followed to (px)
  std::vector<TSheet> Sheets;
  std::string Rtf, Html, Xls;  // the files written
};

// What a shell command writes to its standard output.
std::string Captured(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

// The differences of one document's files as LibreOffice read them.
std::vector<TDifference> Compare(const TempDir& dir, const TDocument& doc, std::map<std::string, int>& knownSeen) {
  std::vector<TDifference> out;
  const std::string s = std::to_string(doc.Seed);
  struct TPage {
    const char* Format;
    std::string Stem;
    bool Html;
  };
  for (const TPage& page : {TPage{"RTF", "d" + s, false}, TPage{"HTML", "h" + s, true}}) {
    const fs::path text = fs::path(dir.Path()) / (std::string(page.Format) + "-txt") / (page.Stem + ".txt");
    const fs::path odt = fs::path(dir.Path()) / (std::string(page.Format) + "-odt") / (page.Stem + ".odt");
    const std::string xml =
        fs::exists(odt) ? Captured("unzip -p '" + odt.string() + "' content.xml") : std::string();
    if (!fs::exists(text) || xml.empty()) {
      out.push_back({std::string(page.Format) + ": not read", "LibreOffice made no text or document of it"});
      continue;
    }
    CompareLines(doc.Lines, TextLines(ReadAll(text.string())), page.Html, doc.LevelSkipped && !page.Html,
                 page.Format, out, knownSeen);
    CompareShape(doc.Shape, OdtShape(xml), page.Format, doc.TableInMergedCell && !page.Html, doc.ListTabs, out,
                 knownSeen);
  }
  for (size_t k = 0; k < doc.Sheets.size(); ++k) {
    const TSheet& sheet = doc.Sheets[k];
    const std::string where = "sheet " + std::to_string(k + 1) + " ";
    const fs::path csv = fs::path(dir.Path()) / "XLS-csv" / ("x" + s + "-" + sheet.Name + ".csv");
    if (!fs::exists(csv)) {
      out.push_back({"XLS: sheet not read", where + "\"" + sheet.Name + "\""});
      continue;
    }
    std::string bytes = ReadAll(csv.string());
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
    const auto rows = ParseCsv(bytes);
    std::vector<std::u32string> cells;
    for (const auto& row : rows)
      for (const std::string& field : row)
        if (!trip_check::Letters(field).empty()) cells.push_back(trip_check::Letters(field));
    std::vector<std::u32string> ours;
    for (const std::u32string& c : sheet.Cells)
      if (!c.empty()) ours.push_back(c);
    if (ours != cells) {
      size_t k2 = 0;
      while (k2 < ours.size() && k2 < cells.size() && ours[k2] == cells[k2]) ++k2;
      const std::string o = k2 < ours.size() ? trip_check::Utf8(ours[k2]) : "(none)";
      const std::string t = k2 < cells.size() ? trip_check::Utf8(cells[k2]) : "(none)";
      out.push_back({"XLS: cell texts", where + "cell " + std::to_string(k2 + 1) + ": ours \"" + o.substr(0, 200) +
                                            "\", LibreOffice's \"" + t.substr(0, 200) + "\""});
    }
    // A csv ends at its last row with text; the sheet's further rows are empty or merged.
    if (int(rows.size()) < sheet.RowsWithText || int(rows.size()) > sheet.Rows)
      out.push_back({"XLS: rows", where + "ours " + std::to_string(sheet.Rows) + ", LibreOffice's " +
                                      std::to_string(rows.size())});
  }
  return out;
}

int EnvNumber(const char* name, int otherwise) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : otherwise;
}

TEST(OfficeReadsTrips, LibreOfficeReadsOurRtfHtmlAndSheetsAsTheDocument) {
  if (!CanAskLibreOffice()) GTEST_SKIP() << "soffice is not installed";
  const int first = EnvNumber("KX_LO_TRIPS_FIRST", 0);
  const int count = EnvNumber("KX_LO_TRIPS_DOCUMENTS", 6);
  const bool listAll = std::getenv("KX_LO_TRIPS_LIST") != nullptr;
  std::vector<int> seeds;
  for (int n = first; n < first + count; ++n) seeds.push_back(n);
  // KX_LO_TRIPS_SEEDS="3,17" runs those seeds alone.
  if (const char* only = std::getenv("KX_LO_TRIPS_SEEDS")) {
    seeds.clear();
    for (const char* p = only; *p; ++p)
      if (std::isdigit(static_cast<unsigned char>(*p)) && (p == only || !std::isdigit(static_cast<unsigned char>(p[-1]))))
        seeds.push_back(std::atoi(p));
  }
  if (!std::getenv("KX_LO_TRIPS_FIRST") && !std::getenv("KX_LO_TRIPS_DOCUMENTS") && !std::getenv("KX_LO_TRIPS_SEEDS"))
    for (int n : kPinnedSeeds)
      if (n >= first + count) seeds.push_back(n);
  TTripCheck& check = TripChecker();
  std::map<std::string, std::vector<int>> kinds;  // kind -> documents
  std::map<std::string, int> knownSeen;           // known difference -> lines or tables
  int equal = 0, failing = 0, run = 0;
  // LibreOffice stops converting after some hundreds of files in one run: batches of 100.
  for (size_t from = 0; from < seeds.size(); from += 100) {
    TempDir dir;
    fs::create_directories(dir / "in");
    std::vector<TDocument> docs;
    std::vector<std::string> rtfs, htmls, xlss;
    for (size_t k = from; k < seeds.size() && k < from + 100; ++k) {
      const int n = seeds[k];
      const TTripDocument d = MakeTripDocument(uint64_t(n));
      std::unique_ptr<TTripEditor> e = check.Model(d);
      ASSERT_TRUE(e) << d.Describe();
      TDocument doc;
      doc.Seed = n;
      doc.Describe = d.Describe();
      doc.LevelSkipped = LevelSkipped(d);
      Walk(e->V(), 0, doc.Lines, doc.Shape);
      BodyTabs(e->V(), doc.Shape, doc.ListTabs);
      doc.TableInMergedCell = doc.Shape.TableBeginsCellInPieces;
      const std::string s = std::to_string(n);
      doc.Rtf = dir / ("in/d" + s + ".rtf");
      ASSERT_TRUE(e->V().SaveRTFToFile(doc.Rtf, false, clWindow, nullptr)) << doc.Describe;
      doc.Html = dir / ("in/h" + s + ".html");
      ASSERT_TRUE(e->E().ExportToHtml(doc.Html, "t")) << doc.Describe;
      rtfs.push_back(doc.Rtf);
      htmls.push_back(doc.Html);
      std::vector<AnsiString> tableNames;
      std::vector<TInForm*> tables;
      TkxCustomValue& v = e->V();
      for (Integer i = 0; i < v.ItemCount(); ++i)
        if (auto* t = dynamic_cast<TInForm*>(v.GetItem(i))) {
          tableNames.push_back(v.GetItemText(i));
          tables.push_back(t);
        }
      if (!tables.empty()) {
        const std::vector<AnsiString> names = MakeSheetNames(tableNames);
        for (size_t k = 0; k < tables.size(); ++k) {
          TInForm* t = tables[k];
          TSheet sh;
          sh.Name = k < names.size() ? AnsiToUtf8(names[k], 936) : std::string();
          for (Integer r = t->FirstWrittenRow(); r < t->RowCount(); ++r) {
            ++sh.Rows;
            for (Integer c = 0; c < t->ColCount(); ++c) {
              Integer c0 = -1, r0 = -1;
              TInFormCell* x = t->Rows->GetCoveringCell(r, c, c0, r0);
              if (!x || c0 != c || r0 != r) continue;
              sh.Cells.push_back(trip_check::DeepLetters(*x));
              if (!sh.Cells.back().empty()) sh.RowsWithText = sh.Rows;
            }
          }
          doc.Sheets.push_back(sh);
        }
        doc.Xls = dir / ("in/x" + s + ".xls");
        ASSERT_TRUE(e->E().ExportToXls(doc.Xls)) << doc.Describe;
        xlss.push_back(doc.Xls);
      }
      docs.push_back(std::move(doc));
    }
    const std::string text = "--convert-to 'txt:Text (encoded):UTF8'";
    const std::string fromHtml = "--infilter='HTML (StarWriter)' ";
    ConvertInRounds(dir, text, rtfs, "RTF-txt", ".txt");
    ConvertInRounds(dir, "--convert-to odt", rtfs, "RTF-odt", ".odt");
    ConvertInRounds(dir, fromHtml + text, htmls, "HTML-txt", ".txt");
    ConvertInRounds(dir, fromHtml + "--convert-to 'odt:writer8'", htmls, "HTML-odt", ".odt");
    // The csv holds each cell as LibreOffice shows it (its ninth option): a time or a percent that
    // goes out as a number under its format is compared as the sheet shows it, not as the csv
    // filter's own default form of the value ("06:30:00 PM" for 18:30).
    ConvertInRounds(dir, "--convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1'", xlss,
            "XLS-csv", "-");
    if (const char* keep = std::getenv("KX_LO_TRIPS_KEEP"))
      fs::copy(dir.Path(), keep, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    for (const TDocument& doc : docs) {
      ++run;
      const std::vector<TDifference> diffs = Compare(dir, doc, knownSeen);
      if (diffs.empty()) {
        ++equal;
        continue;
      }
      std::set<std::string> seen;
      std::string report;
      for (const TDifference& f : diffs) {
        if (seen.insert(f.Kind).second) kinds[f.Kind].push_back(doc.Seed);
        report += "  [" + f.Kind + "] " + f.Message.substr(0, 400) + "\n";
      }
      if (listAll) std::printf("document %d\n%s", doc.Seed, report.c_str());
      if (++failing <= 3) ADD_FAILURE() << doc.Describe << report;
    }
    std::fflush(stdout);
  }
  std::printf("%d documents, %d read as the document by LibreOffice in every format\n", run, equal);
  for (const auto& [kind, docs] : kinds) {
    std::string some;
    for (size_t k = 0; k < docs.size() && k < 10; ++k) some += " " + std::to_string(docs[k]);
    std::printf("%s: %zu documents (%s )\n", kind.c_str(), docs.size(), some.c_str());
  }
  for (const TKnown& k : KnownDifferences()) {
    int seen = 0;
    for (const auto& [what, n] : knownSeen)
      if (what.size() > std::string(k.Name).size() && what.compare(what.size() - std::string(k.Name).size(),
                                                                   std::string::npos, k.Name) == 0)
        seen += n;
    std::printf("known \"%s\": %d (%s)\n", k.Name, seen, k.Reason);
  }
  EXPECT_EQ(failing, 0);
}

}  // namespace lo_trips
}  // namespace
}  // namespace kx::test
