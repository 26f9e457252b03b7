#pragma once
// The trip check: a generated document (tests/support/TripDocuments.h) is read as the program
// reads an RTF file, then sent through every pair of our writers and readers, and what each pair
// must keep is compared:
//   1. the first trip keeps what the format carries (letters, tables with their rows, columns,
//      boundaries, merged cells, cells' borders and shading, pictures' shown sizes, list numbers,
//      number rows, sheets with their column widths and row heights); the first reading gives
//      the cells the borders and shading the generated file gave them;
//   2. the second trip writes what the first wrote (list identifiers, drawn at random, set aside),
//      and the document settles at the first trip: what the pair reads back is stored as the
//      document it wrote;
//   3. a trip does not make the file, nor the stored document, larger;
//   4. the chained pair, RTF to sheets and back over three rounds, keeps the tables' letters and
//      shapes and does not grow.
// Each fault names its pair and property. The list of known faults (shape, pair, property, reason)
// holds the documents that do not settle by design and the faults another branch mends; a fault
// of a document that holds such a shape is reported as known and does not fail.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "support/CodePoints.h"
#include "support/TempDir.h"
#include "support/TripDocuments.h"
#include "app/Startup.h"
#include "app/XlsExchange.h"
#include "core/ExportRoutines.h"
#include "core/Similarity.h"
#include "core/TextRoutines.h"
#include "document/model/ControlItems.h"
#include "document/model/ListMarker.h"
#include "document/model/PictureItems.h"
#include "document/output/RtfOutput.h"
#include "document/settings/PageSetup.h"
#include "document/styles/StyleSheet.h"
#include "editor/control/PageWeaver.h"
#include "formats/rtf/RtfBuilder.h"
#include "formats/rtf/RtfReader.h"
#include "editor/value/DocValue.h"
#include "drawing/view/KxCAD.h"
#include "figures/Rect.h"
#include "platform/controls/EmbeddedDrawing.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Services.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Metafile.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "tables/InForm.h"
#include "workbook/ExcelRW.h"

namespace kx::test {

struct TTripFault {
  std::string Pair, Property, Message;
  bool Known = false;  // on the list of known-open faults
  bool Beyond = false;  // left after the changes the known faults name were made: never known
};

class TTripEditor;
// The change a known fault's reason names, made to copies of the stored document before a trip
// (Was) and after it (Is): where nothing else changed, the two then store the same. True where
// Was is then to be compared as the pair reads it back (the change took out a thing whose place
// gave the reading its order of styles).
using TTripChange = bool (*)(TTripEditor& was, TTripEditor& is);

// Faults known to be open, each (shape, pair, property) with its reason, reported and not
// failed; a pair or property of "*" stands for every one.
struct TKnownOpenFault {
  const char* Shape;
  const char* Pair;
  const char* Property;
  const char* Reason;
  TTripChange Change = nullptr;  // none: every change of that pair and property is excused
};
namespace trip_change {
bool NumberRows(TTripEditor& was, TTripEditor& is);
bool ReadOnlyCells(TTripEditor& was, TTripEditor& is);
bool CellControls(TTripEditor& was, TTripEditor& is);
bool SitePlans(TTripEditor& was, TTripEditor& is);
bool DrawingsAsWindowsMetafiles(TTripEditor& was, TTripEditor& is);
}  // namespace trip_change
// The documents that do not settle at the first trip of a pair are named here too, by the shape
// they hold, with the reason ("first trip").
inline const std::vector<TKnownOpenFault>& KnownOpenTripFaults() {
  static const std::vector<TKnownOpenFault> known = {
      {"table without a number row", "*", "first trip",
       "every reading gives a table in the body its number row, as each way into the editor does: the "
       "document held without it is not the one read back",
       trip_change::NumberRows},
      {"*", "XLS", "first row heights",
       "the sheet holds one font a cell and a table in a cell as lines of text: a cell of runs of several "
       "sizes or holding a table comes back at the height its text needs in that font (higher or lower), "
       "and a cell of paragraphs with tab stops, which a sheet holds none of, at the height its text takes "
       "without them; "
       "the check names this property only where every row that changed rests on such a cell"},
      {"*", "XLS", "wrapped row heights",
       "a sheet holds a column's width, nothing of the room its table gives beside a column's content: its "
       "reading gives every column the plain look's two borders (2 px), where a table whose cells share a "
       "border gives 1 px and one of borders without a width none less a pixel; several such columns side by "
       "side whose text fills them to the pixel cannot all come back a pixel (or three) wider and keep their "
       "edges within the pixel; a text that comes back narrower wraps into more lines, and its row grows; "
       "the check names this property only where a cell of the row whose text filled it came back narrower "
       "by no more than that room (or a pixel), or short of its text by no more than every placement of the "
       "grid lines within the edges' allowance forces, and grew as high as its row did"},
      {"read-only cells", "*", "first trip",
       "RTF carries no read-only mark: a read-only cell comes back a plain cell shaded with the face "
       "colour it showed",
       trip_change::ReadOnlyCells},
      {"cell controls", "*", "first trip",
       "RTF carries no cell control: a control's cell comes back a text cell showing its value",
       trip_change::CellControls},
      {"site plan", "*", "first trip",
       "RTF carries a site plan as the picture it shows (a PNG): the document read back holds that picture",
       trip_change::SitePlans},
      {"site plan", "*", "no growth",
       "the picture the first trip gives in place of a site plan may take more bytes than its figures did",
       trip_change::SitePlans},
      {"drawing", "*", "first trip",
       "our RTF writes an enhanced metafile as a Windows metafile (the option the program writes RTF with; "
       "one whose drawing its world transform turns stays an EMF): the document read back holds the "
       "Windows metafile",
       trip_change::DrawingsAsWindowsMetafiles},
  };
  return known;
}

// Whether D holds what a known fault names: one of its shapes, or one of these kinds of block:
// "metafile" a metafile picture; "drawing" an EMF that a Windows metafile holds; "*" every document; "read-only cells" and "cell controls" also
// a cell of that kind that another shape made.
inline bool TripDocumentHas(const TTripDocument& d, const std::string& what) {
  if (what == "*" || d.Has(what)) return true;
  if (what == "read-only cells" || what == "cell controls")
    for (const TTripBlock& b : d.Blocks)
      for (const TTripRow& row : b.Rows)
        for (const TTripCell& c : row.Cells)
          if (what == "read-only cells" ? c.ReadOnly : c.Control != 0) return true;
  if (what == "metafile")
    for (const TTripBlock& b : d.Blocks)
      if (b.Kind == TTripBlock::bkPicture && b.Picture.Kind == tpWmf) return true;
  if (what == "drawing")
    for (const TTripBlock& b : d.Blocks)
      if (b.Kind == TTripBlock::bkPicture && b.Picture.Kind == tpEmf && !b.Picture.Turned) return true;
  return false;
}

// An editor on a form that is never shown, with its own style sheet, as docconv and the window
// hold a document.
class TTripEditor {
 public:
  TTripEditor() : sheet_(std::make_unique<TFormat>(nullptr)), form_(std::make_unique<TForm>(nullptr)) {
    sheet_->kxTextFormats.GetItem(0)->Charset = 134;
    form_->SetBounds(0, 0, 900, 700);
    editor_ = new TPageWeave(form_.get());
    editor_->SetParent(form_.get());
    editor_->SetBounds(0, 0, 880, 680);
    editor_->SetStyle(sheet_.get());
    editor_->GetValue()->Clear();
  }
  ~TTripEditor() {
    form_.reset();
    sheet_.reset();
  }
  TPageWeave& E() { return *editor_; }
  // The pictures the reading of the generated file left out, and its words for them.
  int UnreadPictures = 0;
  std::string UnreadNotice;
  TkxCustomValue& V() { return *editor_->GetValue(); }
  std::string Native() {
    V().SetStateFlags(Word(V().GetStateFlags() | 0x400));  // the stream carries the styles
    TMemoryStream s;
    editor_->SaveNativeStream(s);
    return s.Bytes();
  }

 private:
  std::unique_ptr<TFormat> sheet_;
  std::unique_ptr<TForm> form_;
  TPageWeave* editor_;  // owned by the form
};

// --- What a document holds, as the properties compare it

struct TTripTableFacts {
  int Level = 0;  // 1 in the body, 2 in a cell, ...
  bool NumberRow = false;
  int Rows = 0, Cols = 0;                 // as printed: without the number row
  std::vector<std::string> RowShapes;     // each printed row: its cells' right edges (px), "^" a cell
                                          // that goes on from the row above
  std::vector<std::string> Texts;         // each printed cell's letters
  std::vector<std::string> DeepTexts;     // the same with the letters of tables in the cell
  std::vector<std::string> Sides;         // each printed cell's bordered sides ("LTRB") and shading
  std::vector<std::string> Looks;         // each printed cell's look (trip_check::CellLook)
  std::vector<TColor> LookColours;        // and the colour of its texts
  std::string Borders;                    // the table's border and cell border width and style
  std::vector<int> RowHeights;            // each printed row's height as laid out (px)
  std::vector<std::vector<int>> CellWidths;  // each printed row: its cells' laid-out widths (px)
  // Each printed row, as CellWidths: a cell's content width, where its furthest-reaching line
  // ends in that content were each line placed at its paragraph's left start (as the sheet's
  // column widths measure it) and the height of its content (px), and its first and last grid
  // column.
  struct TCellFill {
    int Content = 0, Reach = 0, Height = 0;
    int First = 0, Last = 0;
    bool GoesOn = false;  // a cell merged down from the row above
  };
  std::vector<std::vector<TCellFill>> CellFills;
  std::vector<bool> LooseHeights;         // each printed row: whether its height rests on a cell of
                                          // runs of several sizes or holding a table, which a sheet
                                          // holds in one font, or of paragraphs with tab stops, which
                                          // it holds none of (a cell merged down over it passes it on)
  std::string Align;                      // "left", "centre" or "right"
  // Every grid column, those every printed row spans too: where its content ends (px, as the
  // right edges of RowShapes), whether a printed cell of its own lies in it, whether a printed
  // cell ends at it (an edge RowShapes shows).
  struct TGridCol {
    int Edge = 0;
    bool Own = false, Ends = false;
  };
  std::vector<TGridCol> Grid;
  int Gap = 0;                            // what the layout gives a column beside its content (px)
};

struct TTripFacts {
  std::u32string Letters;                 // every character but blanks, cells included, in order
  std::u32string BodyLetters;             // the same outside tables nested in cells
  std::vector<TTripTableFacts> Tables;    // in document order, nested ones after their table
  std::vector<std::pair<int, int>> Pictures;  // shown sizes, pixels
  std::vector<std::string> PictureLooks;  // each picture's: what a metafile shows (MetafileLook), else ""
  std::vector<std::string> Numbers;       // the list markers' texts
  std::u32string Shown;                   // every letter as a text shows it: list numbers and
                                          // bullets before their paragraphs, cells in place
  int TopTables = 0;
  int PageBreaks = 0;                     // the body's items that begin a page
  std::vector<std::string> Breaks;        // and each of them: "table N" (N of the body's tables) or
                                          // "paragraph \"its letters\""
  std::vector<std::string> Links;         // the body's link targets (trip_check::ModelLinks)
  std::vector<std::string> Tabs;          // each body paragraph with tab stops: its letters and stops
  // The same of the table cells' paragraphs, and their link targets (a target that goes on in the
  // paragraph's next link item once), in document order with a table in a cell where it stands,
  // each with its table's level (1 a table of the body).
  std::vector<std::pair<int, std::string>> CellTabs, CellLinks;
  std::vector<std::string> CellBreaks;    // the cells' paragraphs and tables that begin a page
  int BorderedParagraphs = 0;             // the body's paragraphs with a border
  int TextStyles = 0, ParagraphStyles = 0, ListStyles = 0;  // of the style sheet
};

namespace trip_check {

inline bool Blank(char32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0x3000 || c == 0xA0; }

inline std::u32string Letters(const std::string& utf8) {
  std::u32string out;
  for (char32_t c : CodePoints(utf8))
    if (!Blank(c)) out.push_back(c);
  return out;
}

inline std::string Utf8(const std::u32string& s) { return CodePointsUtf8(s); }

// What a metafile shows, coarsely: drawn at 40 x 30 pixels on white, each block of 8 x 6 pixels
// as the colour it is nearest to ("w" white, "k" black, "r", "g", "b", "y" yellow, "m"
// magenta, "c" cyan), "." where its pixels mix colours. A drawing that lost its shapes, or drew
// them elsewhere, shows otherwise.
inline std::string MetafileLook(TGraphic& g) {
  TMemorySurface s(40, 30);
  TCanvas c(&s);
  c.Brush()->SetColor(clWhite);
  c.FillRect(TRect{0, 0, 40, 30});
  c.StretchDraw(TRect{0, 0, 40, 30}, &g);
  static const std::pair<char, uint32_t> kColours[] = {{'w', 0xFFFFFF}, {'k', 0x000000}, {'r', 0xFF0000}, {'g', 0x00FF00},
                                                       {'b', 0x0000FF}, {'y', 0xFFFF00}, {'m', 0xFF00FF}, {'c', 0x00FFFF}};
  std::string look;
  for (int by = 0; by < 5; ++by)
    for (int bx = 0; bx < 5; ++bx) {
      char block = 0;
      for (int y = by * 6; y < by * 6 + 6 && block != '.'; ++y)
        for (int x = bx * 8; x < bx * 8 + 8 && block != '.'; ++x) {
          const uint32_t p = s.ScanLine(y)[x] & 0xFFFFFF;
          char nearest = '.';
          for (const auto& [name, rgb] : kColours) {
            int far = 0;
            for (int shift : {0, 8, 16}) far += std::abs(int((p >> shift) & 0xFF) - int((rgb >> shift) & 0xFF));
            if (far < 96) nearest = name;
          }
          block = block == 0 || block == nearest ? nearest : '.';
        }
      look += block;
    }
  return look;
}

// Whether two looks are alike: every block shown in one colour by both shows that colour.
inline bool LooksAlike(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (a[k] != b[k] && a[k] != '.' && b[k] != '.') return false;
  return true;
}

// The letters of text item I as the exports give them: a picture font's bytes (the box of a
// check box) as the characters they show.
inline std::u32string ItemLetters(TkxCustomValue& v, Integer i) {
  const TFontEx* f = v.GetStyle()->kxTextFormats.GetItem(v.GetItemStyle(i));
  if (f && IsPictureFont(f->FontName))
    return Letters(WideToUtf8(PictureFontToWide(f->FontName, v.GetItemText(i), v.GetItem(i)->IsUnicode())));
  return Letters(WideToUtf8(v.GetItemTextW(i)));
}

// Every letter of a cell's content, those of tables in it included, in order.
inline std::u32string DeepLetters(TkxCustomValue& v) {
  std::u32string out;
  for (Integer i = 0; i < v.ItemCount(); ++i) {
    if (v.GetItem(i)->StyleNo >= 0) {
      out += ItemLetters(v, i);
    } else if (auto* t = dynamic_cast<TInForm*>(v.GetItem(i))) {
      for (Integer r = t->FirstWrittenRow(); r < t->RowCount(); ++r)
        for (Integer c = 0; c < t->Rows->GetRow(r)->Count(); ++c)
          if (TInFormCell* cell = t->GetCell(r, c)) out += DeepLetters(*cell);
    }
  }
  return out;
}

// What a list marker shows (UTF-8): its number, or its bullet's sign as the exports have it
// (a symbol font's byte as the character it draws), without the blank after it.
inline std::string MarkerShown(TFlager& marker, TkxCustomValue& doc) {
  AnsiString raw;
  marker.SaveText(raw, 0, &doc, std::string(), true, 0);
  std::string shown = WideToUtf8(RawToWideString(raw));
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  return shown;
}

// Every letter as the text export shows it, in order: list markers in their paragraphs, each
// table's cells (tables in them included) where the table stands. With NumbersAlone, the markers
// of V itself (not those of its cells) only where they show a number, as the window's import
// keeps them.
inline std::u32string ShownLetters(TkxCustomValue& v, bool numbersAlone = false) {
  std::u32string out;
  for (Integer i = 0; i < v.ItemCount(); ++i) {
    TCusDocElement* item = v.GetItem(i);
    if (item->StyleNo >= 0) {
      out += ItemLetters(v, i);
    } else if (auto* marker = dynamic_cast<TFlager*>(item)) {
      const TNodeLevel* level = marker->GetLevelInfo(v.GetStyle());
      if (!numbersAlone || (level && level->IsNumberText() && !marker->MarkerText.empty()))
        out += Letters(MarkerShown(*marker, v));
    } else if (auto* t = dynamic_cast<TInForm*>(item)) {
      for (Integer r = t->FirstWrittenRow(); r < t->RowCount(); ++r)
        for (Integer c = 0; c < t->Rows->GetRow(r)->Count(); ++c)
          if (TInFormCell* cell = t->GetCell(r, c)) out += ShownLetters(*cell);
    }
  }
  return out;
}

// A colour as the generated documents name theirs ("" none).
inline std::string ColourName(TColor c) {
  if (c == clNone) return std::string();
  if (c == TColor(0x0000FF)) return "red";
  if (c == TColor(0xFF0000)) return "blue";
  if (c == TColor(0xC8E6C8)) return "green";
  static const char* digits = "0123456789ABCDEF";
  std::string hex = "#";
  for (int shift = 20; shift >= 0; shift -= 4) hex += digits[(uint32_t(c) >> shift) & 15];
  return hex;
}

// A cell's bordered sides and its shading: "LTRB red".
inline std::string CellSides(TInFormCell& cell) {
  const TBoderVisible& v = *cell.VisibleBorders();
  std::string sides = std::string(v.Left ? "L" : "") + (v.Top ? "T" : "") + (v.Right ? "R" : "") + (v.Bottom ? "B" : "");
  // A system colour (a read-only cell's face) by the colour it shows, as the exports write it.
  const std::string shade = ColourName(cell.Color == clNone ? clNone : ColorToRGB(cell.Color));
  return (sides.empty() ? "-" : sides) + (shade.empty() ? "" : " " + shade);
}

// What a cell shows of its text as a sheet holds it: the font of its texts (face, size, bold,
// italic, underline, struck, and apart its colour as RGB), its paragraphs' alignment and its
// vertical alignment; "mixed" where its texts (blank ones too) have more than one such look or the
// cell holds a table or another item, "" where it has no letters.
inline std::string CellLook(TInFormCell& cell, TColor& colour) {
  TFormat* sheet = cell.GetStyle();
  std::string look;
  bool letters = false;
  colour = clNone;
  for (Integer k = 0; k < cell.ItemCount(); ++k) {
    if (cell.GetItem(k)->StyleNo < 0) {
      if (cell.GetItem(k)->StyleNo != kxsTab) return "mixed";  // a tab goes to the sheet as text
      continue;
    }
    letters = letters || !ItemLetters(cell, k).empty();
    const TFontEx* f = sheet->kxTextFormats.GetItem(cell.GetItemStyle(k));
    const TParagra* p = sheet->kxSegFormats.GetItem(cell.GetItemParaNo(k));
    if (IsPictureFont(f->FontName)) return "mixed";
    const std::string one =
        f->FaceUtf8() + " " + std::to_string(f->Size) + "pt" + (f->DocuFormat & fsBold ? " bold" : "") +
        (f->DocuFormat & fsItalic ? " italic" : "") + (f->DocuFormat & fsUnderline ? " underline" : "") +
        (f->DocuFormat & fsStrikeOut ? " struck" : "") + " " +
        (p->Alignment == phaCenter ? "centre" : p->Alignment == phaRight ? "right" : "left");
    const TColor rgb = ColorToRGB(f->Color);
    if (!look.empty() && (look != one || rgb != colour)) return "mixed";
    look = one;
    colour = rgb;
  }
  if (!letters) return std::string();
  const TInFormTextVA va = cell.GetEffectiveVAlign();
  return look + (va == vaTop ? " top" : va == vaBottom ? " bottom" : " middle");
}

// The letters of the paragraph that item I begins.
inline std::u32string ParagraphLetters(TkxCustomValue& v, Integer i) {
  std::u32string out;
  for (Integer k = i; k < v.ItemCount() && (k == i || !v.GetItem(k)->StartsParagraph()); ++k)
    if (v.GetItem(k)->StyleNo >= 0) out += ItemLetters(v, k);
  return out;
}

inline bool IsSitePlan(TCusDocElement* item) {
  auto* control = dynamic_cast<TKxVisiObjectElement*>(item);
  return control && dynamic_cast<TEmbeddedDrawingControl*>(control->GetControl());
}

inline std::string TableAlign(int alignment) {
  return alignment == phaCenter ? "centre" : alignment == phaRight ? "right" : "left";
}

inline void Collect(TkxCustomValue& doc, int level, TTripFacts& f) {
  TFormat* sheet = doc.GetStyle();
  for (Integer i = 0; i < doc.ItemCount(); ++i) {
    TCusDocElement* item = doc.GetItem(i);
    if (level == 0 && item->GetPageBreakBefore()) {
      ++f.PageBreaks;
      f.Breaks.push_back(dynamic_cast<TInForm*>(item) ? "table " + std::to_string(f.TopTables + 1)
                                                     : "paragraph \"" + Utf8(ParagraphLetters(doc, i)) + "\"");
    }
    if (level == 0 && item->StartsParagraph() && item->StyleNo != kxsTable) {
      const TKxCharEights& tabs = *sheet->kxSegFormats.GetItem(doc.GetItemParaNo(i))->Tabs();
      if (tabs.Count() > 0) {
        std::string stops;
        for (Integer t = 0; t < tabs.Count(); ++t)
          stops += std::string(" ") + (tabs.Tab(t)->Align == csaNoneL ? "r" : tabs.Tab(t)->Align == csaOrigin ? "c" : "") +
                   std::to_string(tabs.Tab(t)->GetPosition());
        f.Tabs.push_back("\"" + Utf8(ParagraphLetters(doc, i)) + "\"" + stops);
      }
    }
    if (level == 0 && item->StartsParagraph() && item->StyleNo >= 0 &&
        sheet->kxSegFormats.GetItem(doc.GetItemParaNo(i))->GetBorder()->DocuFormat != tbZero)
      ++f.BorderedParagraphs;
    if (item->StyleNo >= 0) {
      const std::u32string l = ItemLetters(doc, i);
      f.Letters += l;
      if (level == 0) f.BodyLetters += l;
    } else if (auto* marker = dynamic_cast<TFlager*>(item)) {
      f.Numbers.push_back(MarkerShown(*marker, doc));
    } else if (item->StyleNo == kxsPicture || IsSitePlan(item)) {
      // A site plan goes to RTF as the picture it shows.
      f.Pictures.push_back({item->GetWidth(sheet), item->GetHeight(sheet)});
      auto* picture = dynamic_cast<TKxPictureEle*>(item);
      f.PictureLooks.push_back(picture && dynamic_cast<TMetafile*>(picture->Graphic.get()) ? MetafileLook(*picture->Graphic)
                                                                                         : std::string());
    } else if (auto* t = dynamic_cast<TInForm*>(item)) {
      TTripTableFacts tf;
      tf.Level = level + 1;
      tf.Align = TableAlign(sheet->kxSegFormats.GetItem(doc.GetItemParaNo(i))->Alignment);
      tf.NumberRow = t->HasNumberRow();
      if (level == 0) ++f.TopTables;
      const TInFormFormatDoing& st = *t->LayoutState;
      const Integer first = t->FirstWrittenRow();
      tf.Rows = std::max<Integer>(0, t->RowCount() - first);
      const size_t at = f.Tables.size();
      f.Tables.push_back(tf);
      // The columns as a person sees them: the boundaries the cells end at (a grid column that
      // every row spans is none).
      std::set<Integer> edges;
      std::vector<TkxCustomValue*> cells;
      f.Tables[at].LooseHeights.assign(size_t(tf.Rows), false);
      auto loose = [&](Integer r0, Integer span) {
        for (Integer k = std::max(r0, first); k < r0 + span && k < t->RowCount(); ++k)
          f.Tables[at].LooseHeights[size_t(k - first)] = true;
      };
      auto& grid = f.Tables[at].Grid;
      for (Integer c = 0; c < t->ColCount(); ++c)
        grid.push_back({c < Integer(st.ColLefts.size()) && c < Integer(st.ColWidths.size())
                            ? int(st.ColLefts[size_t(c)] + st.ColWidths[size_t(c)])
                            : -1});
      f.Tables[at].Gap =
          int(t->ScaleX(2 * (t->GetCellPadding() + t->CellBorderWidth) + t->CellHSpacing));
      for (Integer r = first; r < t->RowCount(); ++r) {
        std::string shape;
        f.Tables[at].CellWidths.emplace_back();
        f.Tables[at].CellFills.emplace_back();
        for (Integer c = 0; c < t->ColCount(); ++c) {
          Integer c0 = -1, r0 = -1;
          TInFormCell* x = t->Rows->GetCoveringCell(r, c, c0, r0);
          if (!x || c0 != c) continue;
          const Integer last = c0 + x->ColSpan - 1;
          const Integer right = last < Integer(st.ColLefts.size()) && last < Integer(st.ColWidths.size())
                                    ? st.ColLefts[size_t(last)] + st.ColWidths[size_t(last)]
                                    : -1;
          shape += (r0 < r ? "^" : "") + std::to_string(right) + " ";
          f.Tables[at].CellWidths.back().push_back(int(x->Width));
          TTripTableFacts::TCellFill fill;
          fill.Content = int(x->Width - t->ScaleX(2 * t->GetCellPadding()));
          fill.Reach = int(x->LinesReachFromStart(t->DeviceScale ? *t->DeviceScale : TDeviceScale()));
          fill.Height = int(x->DocHeight);
          fill.First = int(c0);
          fill.Last = int(last);
          fill.GoesOn = r0 < r;
          f.Tables[at].CellFills.back().push_back(fill);
          edges.insert(right);
          if (last < Integer(grid.size())) grid[size_t(last)].Ends = true;
          if (x->ColSpan == 1) grid[size_t(c)].Own = true;
          if (r0 == r) {
            // The cell's own letters; those of a table in it are that table's.
            std::u32string own;
            for (Integer k = 0; k < x->ItemCount(); ++k)
              if (x->GetItem(k)->StyleNo >= 0) own += ItemLetters(*x, k);
            f.Tables[at].Texts.push_back(Utf8(own));
            f.Tables[at].DeepTexts.push_back(Utf8(DeepLetters(*x)));
            f.Tables[at].Sides.push_back(CellSides(*x));
            TColor colour = clNone;
            f.Tables[at].Looks.push_back(CellLook(*x, colour));
            f.Tables[at].LookColours.push_back(colour);
            cells.push_back(x);
            std::set<Integer> sizes;
            bool table = false, tabbed = false;
            for (Integer k = 0; k < x->ItemCount(); ++k) {
              if (x->GetItem(k)->StyleNo >= 0)
                sizes.insert(sheet->kxTextFormats.GetItem(x->GetItemStyle(k))->Size);
              else
                table = table || dynamic_cast<TInForm*>(x->GetItem(k)) != nullptr;
              tabbed = tabbed || sheet->kxSegFormats.GetItem(x->GetItemParaNo(k))->Tabs()->Count() > 0;
            }
            if (table || tabbed || sizes.size() > 1) loose(r, x->RowSpan);
          }
        }
        f.Tables[at].RowShapes.push_back(shape);
        f.Tables[at].RowHeights.push_back(r < Integer(st.RowHeights.size()) ? int(st.RowHeights[size_t(r)]) : -1);
      }
      f.Tables[at].Borders = "border " + std::to_string(t->BorderWidth) + " cell border " +
                             std::to_string(t->CellBorderWidth) + " style " + std::to_string(int(t->CellBorderStyle)) +
                             (t->BorderColor == clNone ? "" : " colour " + ColourName(t->BorderColor));
      f.Tables[at].Cols = Integer(edges.size());
      // A cell merged down shares its rows' heights: one of them loose makes them all so.
      for (bool grew = true; grew;) {
        grew = false;
        for (Integer r = first; r < t->RowCount(); ++r)
          for (Integer c = 0; c < t->Rows->GetRow(r)->Count(); ++c) {
            TInFormCell* x = t->GetCell(r, c);
            if (!x || x->RowSpan <= 1) continue;
            const Integer end = std::min(r + x->RowSpan, t->RowCount());
            bool any = false, all = true;
            for (Integer k = r; k < end; ++k) {
              any = any || f.Tables[at].LooseHeights[size_t(k - first)];
              all = all && f.Tables[at].LooseHeights[size_t(k - first)];
            }
            if (any && !all) loose(r, x->RowSpan), grew = true;
          }
      }
      // The cells' own content, in order, nested tables after their table.
      TTripFacts inner;
      for (TkxCustomValue* cell : cells) Collect(*cell, level + 1, inner);
      f.Letters += inner.Letters;
      if (level == 0) {
        // The body's letters hold the cells' own letters, not those of tables nested in them.
        for (TkxCustomValue* cell : cells)
          for (Integer k = 0; k < cell->ItemCount(); ++k)
            if (cell->GetItem(k)->StyleNo >= 0) f.BodyLetters += ItemLetters(*cell, k);
      }
      for (auto& p : inner.Pictures) f.Pictures.push_back(p);
      for (auto& l : inner.PictureLooks) f.PictureLooks.push_back(l);
      for (auto& n : inner.Numbers) f.Numbers.push_back(n);
      for (auto& nt : inner.Tables) f.Tables.push_back(nt);
    }
  }
}

// A paragraph's tab stops as the facts give them: " r120 c200 300" (px; "r" right, "c" centre).
inline std::string TabStopsText(const TParagra& p) {
  const TKxCharEights& tabs = *const_cast<TParagra&>(p).Tabs();
  std::string stops;
  for (Integer t = 0; t < tabs.Count(); ++t)
    stops += std::string(" ") + (tabs.Tab(t)->Align == csaNoneL ? "r" : tabs.Tab(t)->Align == csaOrigin ? "c" : "") +
             std::to_string(tabs.Tab(t)->GetPosition());
  return stops;
}

// The tab stops, link targets and page breaks of the paragraphs in the cells of V's tables
// (TTripFacts::CellTabs, CellLinks, CellBreaks); Level is V's own (0 the body).
inline void CollectCells(TkxCustomValue& v, int level, TTripFacts& f) {
  std::string link;  // the paragraph's last link target
  for (Integer i = 0; i < v.ItemCount(); ++i) {
    TCusDocElement* item = v.GetItem(i);
    if (item->StartsParagraph()) link.clear();
    if (level > 0 && item->GetPageBreakBefore())
      f.CellBreaks.push_back(dynamic_cast<TInForm*>(item) ? std::string("a table")
                                                          : "\"" + Utf8(ParagraphLetters(v, i)) + "\"");
    if (level > 0 && item->StartsParagraph() && item->StyleNo != kxsTable) {
      const std::string stops = TabStopsText(*v.GetStyle()->kxSegFormats.GetItem(v.GetItemParaNo(i)));
      if (!stops.empty()) f.CellTabs.push_back({level, "\"" + Utf8(ParagraphLetters(v, i)) + "\"" + stops});
    }
    if (level > 0 && item->StyleNo >= 0 && item->QueryFlagEx(1, v.GetStyle())) {
      const std::string target = WideToUtf8(ItemLinkTarget(*item));
      if (target != link) f.CellLinks.push_back({level, target});
      link = target;
    }
    if (auto* t = dynamic_cast<TInForm*>(item))
      for (Integer r = t->FirstWrittenRow(); r < t->RowCount(); ++r)
        for (Integer c = 0; c < t->Rows->GetRow(r)->Count(); ++c)
          if (TInFormCell* cell = t->GetCell(r, c)) CollectCells(*cell, level + 1, f);
  }
}

// Links: the targets of the body's link items in order, a target that goes on in the next link
// item once (as TripLinks gives the generated ones).
inline std::vector<std::string> ModelLinks(TTripEditor& e) {
  std::vector<std::string> out;
  TkxCustomValue& v = e.V();
  for (Integer i = 0; i < v.ItemCount(); ++i) {
    TCusDocElement* item = v.GetItem(i);
    if (item->StyleNo < 0 || !item->QueryFlagEx(1, v.GetStyle())) continue;
    const std::string target = WideToUtf8(ItemLinkTarget(*item));
    if (out.empty() || out.back() != target) out.push_back(target);
  }
  return out;
}

inline TTripFacts Facts(TTripEditor& e) {
  e.E().Reformat();
  TTripFacts f;
  Collect(e.V(), 0, f);
  f.Shown = ShownLetters(e.V());
  f.Links = ModelLinks(e);
  CollectCells(e.V(), 0, f);
  const TFormat& sheet = *e.E().GetStyle();
  f.TextStyles = sheet.kxTextFormats.GetCount();
  f.ParagraphStyles = sheet.kxSegFormats.GetCount();
  f.ListStyles = sheet.kxListFormats.GetCount();
  return f;
}

// A list identifier is drawn at random when a list style is made; it is blanked so that the
// streams of two reads compare.
inline std::string WithoutListIds(std::string native) {
  const std::string key = "\x05LstID\x04";
  for (size_t at = native.find(key); at != std::string::npos; at = native.find(key, at + 1))
    if (at + key.size() + 4 <= native.size()) native.replace(at + key.size(), 4, 4, '\0');
  return native;
}

// A paste names the tables it brings anew: the stream's table names (the line after a table
// item's header, in whatever paragraph style the table stands, and its "hint=" line) blanked, so
// that a pasted document compares.
inline std::string WithoutTableNames(std::string native) {
  // The header: "-60 4 ", the paragraph style, the item's flags (2: it begins a page), " 2 0 ".
  const std::string head = "-60 4 ", tail = " 2 0 \r\n";
  for (size_t at = native.find(head); at != std::string::npos; at = native.find(head, at + 1)) {
    size_t para = at + head.size();
    while (para < native.size() && std::isdigit(static_cast<unsigned char>(native[para]))) ++para;
    if (para == at + head.size() || para + 2 > native.size() || native[para] != ' ' ||
        !std::isdigit(static_cast<unsigned char>(native[para + 1])))
      continue;
    para += 2;
    if (native.compare(para, tail.size(), tail) != 0) continue;
    const size_t name = para + tail.size(), nameEnd = native.find("\r\n", name);
    if (nameEnd == std::string::npos || native.compare(nameEnd + 2, 5, "hint=") != 0) continue;
    const size_t hintEnd = native.find("\r\n", nameEnd + 2);
    if (hintEnd == std::string::npos) continue;
    native.replace(name, hintEnd - name, "\r\nhint=");
  }
  return native;
}

// The list identifiers of an RTF ("\listid", "\listtemplateid") blanked.
inline std::string RtfWithoutListIds(std::string rtf) {
  for (const char* key : {"\\listid", "\\listtemplateid"}) {
    const size_t n = std::strlen(key);
    for (size_t at = rtf.find(key); at != std::string::npos; at = rtf.find(key, at + n)) {
      size_t end = at + n;
      while (end < rtf.size() && (std::isdigit(static_cast<unsigned char>(rtf[end])) || rtf[end] == '-')) ++end;
      rtf.replace(at + n, end - at - n, "#");
    }
  }
  return rtf;
}

// Bytes as a message shows them: control bytes (a NUL of a sheet's or a stream's bytes among
// them, which would end a message printed as a C string) as "\xNN".
inline std::string Printable(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c < 0x20 || c == 0x7F) {
      static const char* digits = "0123456789ABCDEF";
      out += std::string("\\x") + digits[c >> 4] + digits[c & 15];
    } else {
      out += char(c);
    }
  }
  return out;
}

// Where two texts first differ, with a little of each around it.
inline std::string FirstDifference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  const size_t from = i > 60 ? i - 60 : 0;
  return "at byte " + std::to_string(i) + " of " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
         ":\n  first:  ..." + Printable(a.substr(from, 160)) + "\n  second: ..." + Printable(b.substr(from, 160));
}

inline std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += (s.empty() ? "" : " | ") + x;
  return s;
}

// Whether a text file's letters are Shown: a box or mark its code page lacks (a check box's ☑)
// may stand as the nearest one it has (■), as the text export writes it into a code-page file.
inline bool SameInText(const std::u32string& shown, const std::u32string& read) {
  if (shown.size() != read.size()) return false;
  for (size_t i = 0; i < shown.size(); ++i)
    if (shown[i] != read[i] && (shown[i] > 0xFFFF || NearestPictureChar(char16_t(shown[i])) != read[i])) return false;
  return true;
}

inline bool IsSubsequence(const std::u32string& part, const std::u32string& whole) {
  size_t k = 0;
  for (char32_t c : whole)
    if (k < part.size() && part[k] == c) ++k;
  return k == part.size();
}

// The look of a run as the generator gives it ("" where it gives none: the default colour and
// size, a list paragraph's alignment and indent, which its level gives, a justified paragraph,
// which the model shows at the left) and as the model holds it, for each letter of the body's
// paragraphs.
inline std::string RunLook(const std::string& font, int halfPoints, bool bold, bool italic, bool underline,
                           const std::string& color, const std::string& paragraph) {
  return font + (halfPoints ? " " + std::to_string(halfPoints / 2) + "pt" : std::string()) + (bold ? " bold" : "") +
         (italic ? " italic" : "") + (underline ? " underline" : "") + (color.empty() ? "" : " " + color) +
         (paragraph.empty() ? "" : ", " + paragraph);
}

// A paragraph's first-line and right indents and its spacing before and after (pixels), as a look
// shows them when the generator states them.
inline std::string SpacingLook(int first, int right, int before, int after) {
  return " first " + std::to_string(first) + " right " + std::to_string(right) + " before " + std::to_string(before) +
         " after " + std::to_string(after);
}

// A run's other looks: struck, lowered or raised, capitals, its background ("back *" a highlight,
// whose colour the reading's palette gives).
inline std::string MoreLook(bool strike, int position, bool caps, const std::string& back) {
  return std::string(strike ? " struck" : "") + (position == 1 ? " lowered" : position == 2 ? " raised" : "") +
         (caps ? " caps" : "") + (back.empty() ? "" : " back " + back);
}

inline std::vector<std::pair<char32_t, std::string>> GeneratedLooks(const TTripDocument& d) {
  static const char* const colors[] = {"", "red", "blue", "green"};
  static const char* const aligns[] = {"left", "centre", "right", ""};
  std::vector<std::pair<char32_t, std::string>> out;
  for (const TTripBlock& b : d.Blocks) {
    if (b.Kind != TTripBlock::bkParagraph && b.Kind != TTripBlock::bkList) continue;
    std::string paragraph;
    if (b.Kind == TTripBlock::bkParagraph && b.Align != 3)
      paragraph = std::string(aligns[b.RightToLeft ? 2 - b.Align : b.Align]) + " indent " + std::to_string(b.LeftIndent / 15);
    if (!paragraph.empty() && !trip_detail::SpacingText(b).empty())
      paragraph += SpacingLook(b.FirstIndent / 15, b.RightIndent / 15, b.SpaceBefore / 15, b.SpaceAfter / 15);
    for (const TTripRun& r : b.Runs)
      for (char32_t c : Letters(r.Hidden ? std::string() : r.Text))
        // A lowered or raised run is held at about half its size, which is left out here.
        out.push_back({c, RunLook(TripFonts()[size_t(r.Font)].Name, r.Position ? 0 : r.HalfPoints, r.Bold, r.Italic,
                                  r.Underline, colors[r.Color & 3],
                                  paragraph) + MoreLook(r.Strike, r.Position, r.Caps,
                                                        r.HighlightBack ? "*" : colors[r.Back & 3])});
  }
  return out;
}

// The same of the model, with the generated looks' blanks filled as the generated look leaves
// them: Given tells which parts the generator states.
inline std::vector<std::pair<char32_t, std::string>> ModelLooks(TTripEditor& e,
                                                               const std::vector<std::pair<char32_t, std::string>>& given) {
  std::vector<std::pair<char32_t, std::string>> out;
  TkxCustomValue& v = e.V();
  TFormat* sheet = v.GetStyle();
  for (Integer i = 0; i < v.ItemCount(); ++i) {
    if (v.GetItem(i)->StyleNo < 0) continue;
    const TFontEx* f = sheet->kxTextFormats.GetItem(v.GetItemStyle(i));
    const TParagra* p = sheet->kxSegFormats.GetItem(v.GetItemParaNo(i));
    std::string color;
    if (f->Color == TColor(0x0000FF)) color = "red";
    if (f->Color == TColor(0xFF0000)) color = "blue";
    if (f->Color == TColor(0xC8E6C8)) color = "green";
    const char* align = p->Alignment == phaCenter ? "centre" : p->Alignment == phaRight ? "right" : "left";
    for (char32_t c : Letters(WideToUtf8(v.GetItemTextW(i)))) {
      const size_t k = out.size();
      const std::string& g = k < given.size() ? given[k].second : std::string();
      // The parts the generator leaves to the reader are taken as the generated look has them.
      const bool sized = g.find("pt") != std::string::npos;
      const bool coloured = g.find(" red") != std::string::npos || g.find(" blue") != std::string::npos ||
                            g.find(" green") != std::string::npos;
      const bool aligned = g.find(", ") != std::string::npos;
      const std::string spaced = g.find(" first ") != std::string::npos
                                     ? SpacingLook(p->FirstIndent, p->RightIndent, p->kxGapBefore, p->SpaceAfter)
                                     : std::string();
      const bool highlighted = g.find(" back *") != std::string::npos;
      const std::string back = f->BackColor == clNone ? std::string() : highlighted ? "*" : ColourName(f->BackColor);
      out.push_back({c, RunLook(f->FaceUtf8(), sized ? f->Size * 2 : 0, f->DocuFormat & fsBold, f->DocuFormat & fsItalic,
                                f->DocuFormat & fsUnderline, coloured ? color : std::string(),
                                aligned ? std::string(align) + " indent " + std::to_string(p->LeftIndent) + spaced : "") +
                            MoreLook(f->DocuFormat & fsStrikeOut, f->VShift < 0 ? 1 : f->VShift > 0 ? 2 : 0,
                                     f->StyleEx & fseUpper, back)});
    }
  }
  return out;
}

// The letters of each right-to-left paragraph, the tables' cells (nested too) included, in order,
// with the side it is held at ("left", "right", "centre", "justified"): a paragraph a line.
inline const char* HeldSide(int alignment) {
  static const char* const sides[] = {"left", "right", "centre", "justified"};
  return sides[std::clamp(alignment, 0, 3)];
}
inline void GeneratedDirections(const std::vector<TTripBlock>& blocks, std::string& out) {
  for (const TTripBlock& b : blocks) {
    if (b.Kind == TTripBlock::bkTable)
      for (const TTripRow& row : b.Rows)
        for (const TTripCell& c : row.Cells) GeneratedDirections(c.Blocks, out);
    if (!b.RightToLeft) continue;
    std::u32string letters;
    for (const TTripRun& r : b.Runs) letters += Letters(r.Hidden ? std::string() : r.Text);
    // No "\\q" (0) is the paragraph's start, at the right; "\\qr" (2) its end, at the left.
    static const int held[] = {phaRight, phaCenter, phaLeft, 3};
    if (!letters.empty()) out += Utf8(letters) + " " + HeldSide(held[b.Align & 3]) + "\n";
  }
}
inline std::string GeneratedDirections(const TTripDocument& d) {
  std::string out;
  GeneratedDirections(d.Blocks, out);
  return out;
}
inline void ModelDirections(TkxCustomValue& v, std::string& out) {
  std::u32string letters;
  const TParagra* para = nullptr;
  auto end = [&] {
    if (para && para->BiDiMode == kxbdRToL && !letters.empty()) out += Utf8(letters) + " " + HeldSide(para->Alignment) + "\n";
    letters.clear();
    para = nullptr;
  };
  for (Integer i = 0; i < v.ItemCount(); ++i) {
    TCusDocElement* item = v.GetItem(i);
    if (item->StartsParagraph()) {
      end();
      para = v.GetStyle()->kxSegFormats.GetItem(v.GetItemParaNo(i));
    }
    if (item->StyleNo >= 0) letters += ItemLetters(v, i);
    if (auto* t = dynamic_cast<TInForm*>(item)) {
      end();
      for (Integer r = 0; r < t->RowCount(); ++r)
        for (Integer c = 0; c < t->Rows->GetRow(r)->Count(); ++c)
          if (TInFormCell* cell = t->GetCell(r, c)) ModelDirections(*cell, out);
    }
  }
  end();
}
inline std::string ModelDirections(TkxCustomValue& v) {
  std::string out;
  ModelDirections(v, out);
  return out;
}

template <class F>
void CompareLinks(const std::vector<std::string>& was, const std::vector<std::string>& is, F fault) {
  if (was != is) fault("links", "link targets [" + Join(was) + "] came back as [" + Join(is) + "]");
}

// --- The generated document's own account, which each reading is held to

// What the generated document shows of list markers, links, tab stops, page breaks and pictures,
// as the facts of a reading hold them (TTripFacts).
struct TTripShown {
  bool NumbersTold = false;  // the markers are told (TTripDocument::ExpectedNumbers)
  std::vector<std::string> Numbers, Links, Breaks, Tabs;
  std::vector<std::pair<int, std::string>> CellTabs, CellLinks;  // as TTripFacts has them
  // Shown sizes (px); (-1, -1) a site plan, sized by its drawing, (-2, -2) a picture beyond the
  // reader's bound, which its reading shows as the style sheet's mark of a picture it could not read.
  std::vector<std::pair<int, int>> Pictures;
  // What each picture shows where the generator knows it (a drawing of Word's: its shapes drawn
  // where its world transforms put them, MetafileLook), else "".
  std::vector<std::string> PictureLooks;
};

inline TTripShown GeneratedShown(const TTripDocument& d) {
  TTripShown g;
  g.NumbersTold = d.ExpectedNumbers(g.Numbers);
  g.Links = TripLinks(d);
  int tables = 0;
  for (size_t k = 0; k < d.Blocks.size(); ++k) {
    const TTripBlock& b = d.Blocks[k];
    std::u32string letters;
    for (const TTripRun& r : b.Runs)
      if (!r.Hidden) letters += Letters(r.Text);
    tables += b.Kind == TTripBlock::bkTable;
    // The first block's break is no break: nothing stands before it.
    if (k > 0 && b.PageBreak)
      g.Breaks.push_back(b.Kind == TTripBlock::bkTable ? "table " + std::to_string(tables)
                                                       : "paragraph \"" + Utf8(letters) + "\"");
    if (!b.Tabs.empty() && b.Kind != TTripBlock::bkTable) {
      std::string stops;
      for (const auto& [at, kind] : b.Tabs)
        stops += std::string(" ") + (kind == 1 ? "r" : kind == 2 ? "c" : "") + std::to_string(int(std::lround(at / 15.0)));
      g.Tabs.push_back("\"" + Utf8(letters) + "\"" + stops);
    }
  }
  // Pictures in the document's order, those of table cells in place.
  std::function<void(const std::vector<TTripBlock>&)> pictures = [&](const std::vector<TTripBlock>& blocks) {
    for (const TTripBlock& b : blocks) {
      if (b.Kind == TTripBlock::bkSitePlan) g.Pictures.push_back({-1, -1}), g.PictureLooks.emplace_back();
      if (b.Kind == TTripBlock::bkTable)
        for (const TTripRow& row : b.Rows)
          for (const TTripCell& c : row.Cells) pictures(c.Blocks);
      if (b.Kind != TTripBlock::bkPicture) continue;
      if (b.Picture.BeyondBound) {
        g.Pictures.push_back({-2, -2});
        g.PictureLooks.emplace_back();
        continue;
      }
      const TTripPicture& p = b.Picture;
      // The goal size in twips, 15 a pixel, or the file's size scaled by whole per cent.
      auto shown = [&p](int size) {
        if (p.ByScale) return int(std::lround(size * std::max(1, (p.Permille + 5) / 10) / 100.0));
        return int(std::lround(std::max(1L, std::lround(size * 15.0 * p.Permille / 1000.0)) / 15.0));
      };
      g.Pictures.push_back({shown(p.Width), shown(p.Height)});
      if (p.Kind == tpEmf) {
        TMetafile drawn;
        drawn.LoadFromBytes(trip_detail::TripEmf(p, true));
        g.PictureLooks.push_back(MetafileLook(drawn));
      } else {
        g.PictureLooks.emplace_back();
      }
    }
  };
  pictures(d.Blocks);
  // The cells' paragraphs: their tab stops and link targets, a table in a cell where it stands.
  std::function<void(const std::vector<TTripBlock>&, int)> cells = [&](const std::vector<TTripBlock>& blocks, int level) {
    for (const TTripBlock& b : blocks) {
      if (b.Kind == TTripBlock::bkTable) {
        for (const TTripRow& row : b.Rows)
          for (const TTripCell& c : row.Cells) cells(c.Blocks, level + 1);
        continue;
      }
      if (level == 0 || (b.Kind != TTripBlock::bkParagraph && b.Kind != TTripBlock::bkList)) continue;
      std::u32string letters;
      std::string link;
      for (const TTripRun& r : b.Runs) {
        if (r.Hidden) continue;
        letters += Letters(r.Text);
        if (!r.Link.empty() && r.Link != link) g.CellLinks.push_back({level, r.Link});
        link = r.Link;
      }
      if (!b.Tabs.empty()) {
        std::string stops;
        for (const auto& [at, kind] : b.Tabs)
          stops += std::string(" ") + (kind == 1 ? "r" : kind == 2 ? "c" : "") + std::to_string(int(std::lround(at / 15.0)));
        g.CellTabs.push_back({level, "\"" + Utf8(letters) + "\"" + stops});
      }
    }
  };
  cells(d.Blocks, 0);
  return g;
}

// Whether a marker's text is the one told: "#" stands for a number of one or more characters.
inline bool MarkerMatches(const std::string& told, const std::string& shown) {
  const size_t hash = told.find('#');
  if (hash == std::string::npos) return told == shown;
  if (shown.compare(0, hash, told, 0, hash) != 0) return false;
  for (size_t end = hash + 1; end <= shown.size(); ++end)
    if (MarkerMatches(told.substr(hash + 1), shown.substr(end))) return true;
  return false;
}

// The properties CompareWithGenerated holds a reading to.
enum : unsigned {
  tsNumbers = 1,   // "list numbers as shown"
  tsLinks = 2,     // "link addresses"
  tsTabs = 4,      // "tab stops"
  tsBreaks = 8,    // "page break places"
  tsPictures = 16, // "picture sizes"
  tsCellLinks = 64, // "links in cells"
  tsCellTabs = 128, // "tab stops in cells"
  tsCellBreaks = 512, // "page breaks in cells": a cell has no page of its own, the file's are none
  tsAll = 31 | 64 | 128 | 512,
  // The tab stops by the paragraphs' order alone, not their letters: the reading gives a
  // paragraph letters of its own (the window's import makes a list marker its paragraph's text).
  tsTabsInOrder = 32,
  // The cells' entries without their tables' levels: the reading makes a table in a cell that
  // cell's text, in its place.
  tsCellLevelsAside = 256
};

// The entries of a cell list (TTripShown::CellTabs, CellLinks) as a report shows them: each of a
// table in a cell with its table's level, unless LevelsAside.
inline std::vector<std::string> CellEntries(const std::vector<std::pair<int, std::string>>& v, bool levelsAside) {
  std::vector<std::string> out;
  for (const auto& [level, text] : v)
    out.push_back(level == 1 || levelsAside ? text : "(level " + std::to_string(level) + ") " + text);
  return out;
}

// Each paragraph's tab stops of Tabs without its letters.
inline std::vector<std::string> StopsAlone(std::vector<std::string> tabs) {
  for (std::string& t : tabs) t = t.substr(t.rfind('"') + 1);
  return tabs;
}

// A reading (its facts F) shows what the generated document shows, of the properties What: its
// list markers' texts, its body's link targets, its body paragraphs' tab stops (positions in
// pixels, their kinds), the tab stops and link targets of its cells' paragraphs, which of its
// body's items begin a page (tables among them), each picture's shown size (within 1 % or a
// pixel). Which says what was read ("its reading", "after the trip").
template <class F>
void CompareWithGenerated(const TTripShown& g, const TTripFacts& f, unsigned what, const std::string& which, F fault) {
  const std::string was = "the file shows [", is = "], " + which + " [";
  if (what & tsNumbers && g.NumbersTold) {
    bool same = g.Numbers.size() == f.Numbers.size();
    for (size_t k = 0; same && k < g.Numbers.size(); ++k) same = MarkerMatches(g.Numbers[k], f.Numbers[k]);
    if (!same) fault("list numbers as shown", was + Join(g.Numbers) + is + Join(f.Numbers) + "]");
  }
  if (what & tsLinks && g.Links != f.Links) fault("link addresses", was + Join(g.Links) + is + Join(f.Links) + "]");
  if (what & tsTabs && (what & tsTabsInOrder ? StopsAlone(g.Tabs) != StopsAlone(f.Tabs) : g.Tabs != f.Tabs))
    fault("tab stops", was + Join(g.Tabs) + is + Join(f.Tabs) + "]");
  for (const auto& [bit, property, given, read] :
       {std::make_tuple(tsCellLinks, "links in cells", &g.CellLinks, &f.CellLinks),
        std::make_tuple(tsCellTabs, "tab stops in cells", &g.CellTabs, &f.CellTabs)}) {
    if (!(what & bit)) continue;
    const std::vector<std::string> a = CellEntries(*given, what & tsCellLevelsAside),
                                   b = CellEntries(*read, what & tsCellLevelsAside);
    if (a != b) fault(property, was + Join(a) + is + Join(b) + "]");
  }
  if (what & tsCellBreaks && !f.CellBreaks.empty())
    fault("page breaks in cells", "a cell has no page of its own, " + which + " [" + Join(f.CellBreaks) + "]");
  if (what & tsBreaks && g.Breaks != f.Breaks)
    fault("page break places", was + Join(g.Breaks) + is + Join(f.Breaks) + "]");
  if (what & tsPictures) {
    bool same = g.Pictures.size() == f.Pictures.size();
    auto near = [](int a, int b) { return a < 0 || std::abs(a - b) <= std::max(1, std::max(a, b) / 100); };
    for (size_t k = 0; same && k < g.Pictures.size(); ++k)
      same = near(g.Pictures[k].first, f.Pictures[k].first) && near(g.Pictures[k].second, f.Pictures[k].second);
    if (!same) {
      auto sizes = [](const std::vector<std::pair<int, int>>& v) {
        std::vector<std::string> out;
        for (const auto& [w, h] : v)
          out.push_back(w == -1 ? std::string("plan") : w == -2 ? std::string("unread") : std::to_string(w) + "x" + std::to_string(h));
        return Join(out);
      };
      fault("picture sizes", was + sizes(g.Pictures) + is + sizes(f.Pictures) + "]");
    }
    for (size_t k = 0; same && k < g.PictureLooks.size() && k < f.PictureLooks.size(); ++k)
      if (!g.PictureLooks[k].empty() && !f.PictureLooks[k].empty() && !LooksAlike(g.PictureLooks[k], f.PictureLooks[k]))
        fault("picture looks", "picture " + std::to_string(k + 1) + " drawn " + g.PictureLooks[k] + " " + which +
                                   " shows " + f.PictureLooks[k]);
  }
}

// The least drift a reading that gives every grid column at least Gap px beside its content (and
// a pixel of content where a cell of its own lies) can keep the shown edges of Grid within: the
// greatest distance of a shown edge from its place, at the best placement. Edges closer together
// than such columns can be (grid columns of a pixel side by side, which only cells merged across
// cover) cannot all stay within the pixel. The first grid line may lie anywhere.
inline int LeastEdgeDrift(const std::vector<TTripTableFacts::TGridCol>& grid, int gap) {
  for (int drift = 0;; ++drift) {
    // Each grid line as far left as the columns before it and the drift allow: the placement
    // that leaves the most room to the lines after it.
    bool fits = true, placed = false;
    long long line = 0;
    for (size_t c = 0; c < grid.size() && fits; ++c) {
      if (placed) line += gap + (grid[c].Own ? 1 : 0);
      if (!grid[c].Ends) continue;
      line = placed ? std::max<long long>(line, grid[c].Edge - drift) : grid[c].Edge - drift;
      placed = true;
      fits = line <= grid[c].Edge + drift;
    }
    if (fits) return drift;
  }
}

// How many pixels short of its furthest line some cell of table Was must come back, at the least,
// in a reading that gives every grid column at least Gap px beside its content (and a pixel of
// content where a cell of its own lies) and keeps every shown edge within Drift px of its place:
// 0 where one placement gives every cell of text the content its lines need. A cell's content
// moves with the drifts of its two grid lines, and loses what Gap adds to the room Was gave
// beside it; the table's left edge stays. Where cells of text that fill them lie side by side,
// the pixel each needs beyond the room moves the grid lines further than the edges may go.
inline int LeastForcedShortfall(const TTripTableFacts& was, int gap, int drift) {
  const auto& grid = was.Grid;
  constexpr long long kFree = -(1LL << 40);
  for (int shortfall = 0; shortfall <= 4096; ++shortfall) {
    // Each grid line's drift as far left as the columns, the cells ending at it and the drift
    // allow (every bound is one from the left): the least placement, which leaves the most room
    // to the lines after it.
    std::vector<long long> at(grid.size(), kFree);
    auto before = [&](int c) { return c <= 0 ? 0LL : at[size_t(c - 1)]; };
    bool fits = true, bound = false;
    for (size_t c = 0; c < grid.size() && fits; ++c) {
      long long line = grid[c].Ends ? -drift : kFree;
      if (c > 0) line = std::max(line, at[c - 1] + gap + (grid[c].Own ? 1 : 0) - (grid[c].Edge - grid[c - 1].Edge));
      for (const auto& row : was.CellFills)
        for (const auto& cell : row)
          if (cell.Reach > 0 && size_t(cell.Last) == c && cell.First <= cell.Last) {
            // A line that ran over its cell needs no more than the cell had.
            bound = true;
            line = std::max(line, before(cell.First) + std::min(cell.Reach, cell.Content) - shortfall -
                                      cell.Content + gap - was.Gap);
          }
      at[c] = line;
      fits = !grid[c].Ends || line <= drift;
    }
    if (fits || !bound) return fits ? shortfall : 0;
  }
  return 0;
}

// What the cells of table Was lose of their text in a reading: how many come back short of their
// furthest line (each wraps anew), and by how many pixels in all.
using TTripShortfall = std::pair<int, int>;

// The least a reading that gives every grid column at least Gap px beside its content (and a
// pixel of content where a cell of its own lies) and keeps every shown edge within Drift px of
// its place must take of the cells' text: the fewest cells short of their furthest line, then
// the fewest pixels they lack in all, at the best placement of the grid lines
// (LeastForcedShortfall bounds the most one cell must lack instead). Where no placement gives
// every cell its text, which cells go without is the writer's choice: one cell may lack two
// pixels where two others would lack one each. Worked out line by line, each state the drifts of
// the grid lines where cells still open began; {-1, -1} where the states grow past what a check
// can try.
inline TTripShortfall LeastShortfall(const TTripTableFacts& was, int gap, int drift) {
  const auto& grid = was.Grid;
  const size_t n = grid.size();
  constexpr long long kFree = -(1LL << 40);
  constexpr size_t kMaxStates = 200000;
  // The cells of text by the grid column they end in (a cell merged down once), and the grid
  // lines where cells that end after column C begin (-1 the table's left edge, which stays).
  std::vector<std::vector<const TTripTableFacts::TCellFill*>> ending(n);
  for (const auto& row : was.CellFills)
    for (const auto& cell : row)
      if (cell.Reach > 0 && !cell.GoesOn && cell.First <= cell.Last && cell.Last >= 0 && size_t(cell.Last) < n)
        ending[size_t(cell.Last)].push_back(&cell);
  std::vector<std::vector<int>> open(n);  // sorted
  for (size_t last = 0; last < n; ++last)
    for (const auto* cell : ending[last])
      for (size_t c = size_t(std::max(cell->First - 1, 0)); cell->First > 0 && c < last; ++c)
        open[c].push_back(cell->First - 1);
  for (auto& o : open) {
    std::sort(o.begin(), o.end());
    o.erase(std::unique(o.begin(), o.end()), o.end());
  }
  // A state: the drift of line C, then those of open[C]; its value the least lost so far.
  using TKey = std::vector<long long>;
  std::map<TKey, TTripShortfall> states{{TKey{0}, {0, 0}}};  // before column 0: the left edge
  std::vector<int> lines{-1};                                 // the lines a state's drifts belong to
  for (size_t c = 0; c < n; ++c) {
    std::map<TKey, TTripShortfall> next;
    for (const auto& state : states) {
      const TKey& key = state.first;
      auto driftOf = [&](int line) -> long long {
        for (size_t k = 0; line >= 0 && k < lines.size(); ++k)
          if (lines[k] == line) return key[k];
        return 0;  // the table's left edge
      };
      // The columns' narrowest: line C at least its column's room past line C - 1.
      const long long least =
          c == 0 ? kFree : key[0] + gap + (grid[c].Own ? 1 : 0) - (grid[c].Edge - grid[c - 1].Edge);
      std::vector<long long> choices;
      if (!grid[c].Ends)
        choices.push_back(least);  // an edge nothing shows: as far left as it goes
      else
        for (long long d = std::max<long long>(-drift, least); d <= drift; ++d) choices.push_back(d);
      for (long long d : choices) {
        TTripShortfall total = state.second;
        for (const auto* cell : ending[c]) {
          const long long content = cell->Content + d - driftOf(cell->First - 1) - (gap - was.Gap);
          const long long lacks = std::min(cell->Reach, cell->Content) - content;
          if (lacks > 0) ++total.first, total.second += int(lacks);
        }
        TKey to{d};
        for (int j : open[c]) to.push_back(j == int(c) ? d : driftOf(j));
        auto [it, added] = next.try_emplace(std::move(to), total);
        if (!added) it->second = std::min(it->second, total);
      }
    }
    if (next.size() > kMaxStates) return {-1, -1};
    states = std::move(next);
    lines.assign(1, int(c));
    lines.insert(lines.end(), open[c].begin(), open[c].end());
  }
  TTripShortfall best{-1, -1};
  for (const auto& [key, lost] : states)
    if (best.first < 0 || lost < best) best = lost;
  return best;
}

// What the cells of table Was lost of their text in its reading Is (the same rows and cells): the
// cells that came back short of their furthest line, and the pixels they lack in all.
inline TTripShortfall ReadingShortfall(const TTripTableFacts& was, const TTripTableFacts& is) {
  TTripShortfall lost{0, 0};
  for (size_t r = 0; r < was.CellFills.size() && r < is.CellFills.size(); ++r)
    for (size_t k = 0; k < was.CellFills[r].size() && k < is.CellFills[r].size(); ++k) {
      const auto &a = was.CellFills[r][k], &b = is.CellFills[r][k];
      const int lacks = std::min(a.Reach, a.Content) - b.Content;
      if (a.Reach > 0 && !a.GoesOn && lacks > 0) ++lost.first, lost.second += lacks;
    }
  return lost;
}

// Whether row R of table Was came back higher in a sheet's reading Is (a table of the same rows
// and cells) through the room the sheet cannot carry: the reading gives a column Is.Gap px beside
// its content, where Was gave Was.Gap (1 px a table whose cells share a border, -1 px one of
// borders without a width), so a cell of the row came back narrower by at most that difference
// (a pixel where the grid lines were shifted), or short of its furthest line by no more than
// every placement of the grid lines within the edges' allowance forces (LeastForcedShortfall),
// its furthest line no longer fits the narrower content (its text filled the cell), its content
// grew higher and the row grew no more than it. Where no placement gives every cell its text, the
// sheet's column widths leave the fewest cells without it, and one cell may then lack more than
// LeastForcedShortfall: such a cell is excused where the whole reading took no more than the best
// placement must (LeastShortfall: the cells short of their text, then the pixels they lack).
inline bool RowWrappedAnew(const TTripTableFacts& was, const TTripTableFacts& is, size_t r) {
  if (r >= was.RowHeights.size() || r >= is.RowHeights.size() || r >= was.CellFills.size() ||
      r >= is.CellFills.size())
    return false;
  const int grew = is.RowHeights[r] - was.RowHeights[r];
  if (grew <= 0) return false;
  const int room = std::max(1, is.Gap - was.Gap);
  int forced = -1;  // worked out where a cell is narrower than the room explains
  int least = -1;   // and whether the reading took no more than every placement must (-1 not known)
  const auto &a = was.CellFills[r], &b = is.CellFills[r];
  for (size_t c = 0; c < a.size() && c < b.size(); ++c) {
    const int narrower = a[c].Content - b[c].Content;
    if (narrower >= 1 && a[c].Reach > b[c].Content && b[c].Height > a[c].Height &&
        grew <= b[c].Height - a[c].Height + 1) {
      if (narrower <= room) return true;
      const int drift = std::max(1, LeastEdgeDrift(was.Grid, is.Gap));
      if (forced < 0) forced = LeastForcedShortfall(was, is.Gap, drift);
      if (a[c].Reach - b[c].Content <= forced) return true;
      if (forced > 0 && least < 0) {
        const TTripShortfall must = LeastShortfall(was, is.Gap, drift);
        least = must.first >= 0 && ReadingShortfall(was, is) <= must ? 1 : 0;
      }
      if (least == 1) return true;
    }
  }
  return false;
}

}  // namespace trip_check

// The cells' controls and read-only marks of the generated document, which RTF does not carry,
// given to the model's cells after reading: the tables of the body in order, a cell by its row
// and place in the row.
inline void GiveCellKinds(const TTripDocument& d, TTripEditor& e) {
  std::vector<TInForm*> tables;
  for (Integer i = 0; i < e.V().ItemCount(); ++i)
    if (auto* t = dynamic_cast<TInForm*>(e.V().GetItem(i))) tables.push_back(t);
  size_t k = 0;
  for (const TTripBlock& b : d.Blocks) {
    if (b.Kind != TTripBlock::bkTable) continue;
    TInForm* t = k < tables.size() ? tables[k] : nullptr;
    ++k;
    for (size_t r = 0; t && r < b.Rows.size(); ++r)
      for (size_t c = 0; c < b.Rows[r].Cells.size(); ++c) {
        const TTripCell& given = b.Rows[r].Cells[c];
        TInFormCell* cell = given.Control || given.ReadOnly
                                ? t->GetCell(t->FirstWrittenRow() + Integer(r), Integer(c))
                                : nullptr;
        if (!cell) continue;
        cell->CellType = TCellType(given.Control);
        cell->Param = WholeTextFromUtf8(given.Param);
        if (given.ReadOnly) cell->SetReadOnly(true);
      }
  }
}

// The site plans of the generated document, which RTF cannot carry: each empty paragraph that
// stands for one (its spacing before is its mark) becomes an embedded drawing of the plan's
// figures (boxes, each below and beside the one before).
inline bool GiveSitePlans(const TTripDocument& d, TTripEditor& e) {
  std::vector<int> figures;
  for (const TTripBlock& b : d.Blocks)
    if (b.Kind == TTripBlock::bkSitePlan) figures.push_back(b.SitePlanFigures);
  if (figures.empty()) return false;
  e.E().Reformat();
  TFormat* sheet = e.V().GetStyle();
  size_t k = 0;
  for (Integer i = 0; i < e.V().ItemCount() && k < figures.size(); ++i) {
    if (!e.V().IsTextItem(i) || !e.V().GetItemText(i).empty() ||
        sheet->kxSegFormats.GetItem(e.V().GetItemParaNo(i))->kxGapBefore != TripSitePlanSpacing() / 15)
      continue;
    e.E().SetSelectionBounds(i, 1, i, 1);
    if (!e.E().InsertCADDrawing()) break;
    auto* item = dynamic_cast<TKxVisiObjectElement*>(e.E().GetCurItem());
    auto* cad = item ? dynamic_cast<TkxCAD*>(item->GetControl()) : nullptr;
    if (!cad) break;
    for (int n = 0; n < figures[k]; ++n) {
      auto* f = new TmyRectangle(nullptr);
      f->X = 10 + 25 * n, f->Y = 10 + 15 * n, f->Width = 30, f->Height = 20;
      cad->GetFiguresDoc()->InsertItem(f, Point(0, 0), cad);
    }
    e.E().StoreOpenDrawing();
    ++k;
  }
  // The caret leaves the drawings, where a copy would take figures and not the document.
  e.E().SetSelectionBounds(0, 0, 0, 0);
  return k > 0;
}

namespace trip_change {

// Each cell of every table of V, those in cells included.
inline void EachCell(TkxCustomValue& v, const std::function<void(TInFormCell&)>& f) {
  for (Integer i = 0; i < v.ItemCount(); ++i)
    if (auto* t = dynamic_cast<TInForm*>(v.GetItem(i)))
      for (Integer r = 0; r < t->RowCount(); ++r)
        for (Integer c = 0; c < t->Rows->GetRow(r)->Count(); ++c)
          if (TInFormCell* cell = t->GetCell(r, c)) {
            f(*cell);
            EachCell(*cell, f);
          }
}

// The reading gives each table in the body its number row.
inline bool NumberRows(TTripEditor& was, TTripEditor&) {
  was.E().AddTableNumberRows();
  return false;
}

// A read-only cell becomes a plain one shaded with the face colour.
inline bool ReadOnlyCells(TTripEditor& was, TTripEditor&) {
  EachCell(was.V(), [](TInFormCell& cell) {
    if (!cell.GetReadOnly()) return;
    cell.SetReadOnly(false);
    cell.Color = TColor(ColorToRGB(clBtnFace));
  });
  return false;
}

// A control's cell becomes a text cell, its text as it was.
inline bool CellControls(TTripEditor& was, TTripEditor&) {
  EachCell(was.V(), [](TInFormCell& cell) {
    cell.CellType = ctText;
    cell.Param.clear();
  });
  return false;
}

// A site plan becomes a picture: each goes, and the picture in its place. The reading numbers
// the text styles in the order the text first uses them, and a plan's paragraph may have been the
// first to use one: the document without its plans is compared as the pair reads it back, which
// the document with them must then equal but for the pictures.
inline bool SitePlans(TTripEditor& was, TTripEditor& is) {
  for (Integer i = was.V().ItemCount() - 1; i >= 0; --i) {
    auto* plan = dynamic_cast<TKxVisiObjectElement*>(was.V().GetItem(i));
    if (!plan || !dynamic_cast<TkxCAD*>(plan->GetControl())) continue;
    was.V().DeleteItems(i, 1);
    if (i < is.V().ItemCount() && dynamic_cast<TKxPictureEle*>(is.V().GetItem(i))) is.V().DeleteItems(i, 1);
  }
  // The styles only a plan used go with it.
  TStyleUsageLists usage;
  usage.ConvertTextStyles = usage.ConvertParaStyles = usage.ConvertListStyles = true;
  was.E().GetDocValue()->RemoveUnusedStyles(usage);
  is.E().GetDocValue()->RemoveUnusedStyles(usage);
  return true;
}

// An enhanced metafile becomes the Windows metafile our RTF writes of it, as the reading of that
// RTF holds it.
inline bool DrawingsAsWindowsMetafiles(TTripEditor& was, TTripEditor&) {
  std::function<void(TkxCustomValue&)> each = [&](TkxCustomValue& v) {
    for (Integer i = 0; i < v.ItemCount(); ++i) {
      auto* picture = dynamic_cast<TKxPictureEle*>(v.GetItem(i));
      auto* emf = picture ? dynamic_cast<TMetafile*>(picture->Graphic.get()) : nullptr;
      if (!emf || !emf->GetEnhanced()) continue;
      TMemoryStream rtf;
      rtf.WriteBuffer("{\\rtf1 ", 7);
      WriteRtfPicture(rtf, emf, 0, v.GetRtfOptions(), 0, 15);
      rtf.WriteBuffer("}", 1);
      rtf.SetPosition(0);
      TTripEditor reading;
      if (!reading.E().LoadRTFFromStream(rtf)) continue;
      for (Integer k = 0; k < reading.V().ItemCount(); ++k)
        if (auto* read = dynamic_cast<TKxPictureEle*>(reading.V().GetItem(k)); read && read->Graphic) {
          picture->Graphic->Assign(read->Graphic.get());
          break;
        }
    }
  };
  each(was.V());
  EachCell(was.V(), [&](TInFormCell& cell) { each(cell); });
  return false;
}

}  // namespace trip_change

// The folder the trips' files go to: one in memory where the system has one. The writers sync
// every file they commit to the disk, which is most of a trip's time on a busy disk; the files
// and their bytes are the same.
inline const std::string& TripFilesBase() {
  static const std::string base = [] {
    std::error_code ec;
    const std::string memory = "/dev/shm";
    if (std::filesystem::is_directory(memory, ec) && ::access(memory.c_str(), W_OK) == 0) return memory;
    return std::filesystem::temp_directory_path().string();
  }();
  return base;
}

// The pairs of writer and reader, and the check of a document through each of them.
class TTripCheck {
 public:
  TTripCheck() {
    if (!Application) InitApplication();
    RegisterSystemClasses();
    SetFixedMetricsFonts(true);
    InitPageSetupDefaults();
    services_ = &InstallRecordingServices();
  }

  // The document as the program holds it after reading the RTF of D (as docconv and the paste
  // read it): the paragraph that stands for "nothing between two tables" taken out, every table in
  // the body with its number row but one made without.
  std::unique_ptr<TTripEditor> Model(const TTripDocument& d) {
    auto e = std::make_unique<TTripEditor>();
    TMemoryStream in(d.Rtf());
    in.SetPosition(0);
    if (!e->E().LoadRTFFromStream(in)) return nullptr;
    e->UnreadPictures = e->E().GetRtfReadOptions()->UnreadPictureCount;
    e->UnreadNotice = RtfUnreadPicturesNotice(e->E().GetRtfReadOptions()->UnreadPictures, e->UnreadPictures);
    const bool joined = RemoveJoinMarks(e->V());
    if (GiveSitePlans(d, *e) || joined) {
      // The document is the one read from the file without the marks: the styles that only
      // the marks used go with them, as a reading makes no style that nothing uses.
      TStyleUsageLists usage;
      usage.ConvertTextStyles = usage.ConvertParaStyles = usage.ConvertListStyles = true;
      e->E().GetDocValue()->RemoveUnusedStyles(usage);
    }
    std::vector<TInForm*> numbered = e->E().TablesWithoutNumberRow();
    size_t table = 0;
    std::vector<TInForm*> give;
    for (const TTripBlock& b : d.Blocks)
      if (b.Kind == TTripBlock::bkTable) {
        if (table < numbered.size() && !b.WithoutNumberRow) give.push_back(numbered[table]);
        ++table;
      }
    e->E().AddNumberRows(give);
    GiveCellKinds(d, *e);
    e->E().GetDocValue()->EnsureFirstItem();
    e->E().Reformat();
    return e;
  }

  struct TPair {
    const char* Name;
    bool CarriesAll;     // native: everything the model holds
    bool Rtf;            // the RTF pairs: letters, tables, pictures, lists
    bool NestedTables;   // the reader keeps tables in cells
    // The reader brings what it reads into a shape of its own (the window's import: no tabs, no
    // nested tables, list numbers as text, the plain table look; the sheet import: the plain look
    // and the names "Form" + number): the trips are counted from the document of its first
    // reading.
    bool Normalises;
    std::function<std::string(TTripEditor&, const TempDir&)> Write;
    std::function<bool(TTripEditor&, const std::string&, const TempDir&)> Read;
  };

  // A writer that is one of the window's exports, and a reader that is one of its imports (the
  // whole document replaced), through a file of the trip's folder.
  static auto ExportedTo(const char* name, bool (TCusPageWeaver::*exportTo)(const std::string&)) {
    return [name, exportTo](TTripEditor& e, const TempDir& dir) {
      const std::string file = dir / name;
      return (e.E().*exportTo)(file) ? ReadAll(file) : std::string();
    };
  }
  static auto ImportedFrom(const char* name, bool (TCusPageWeaver::*import)(const std::string&, bool)) {
    return [name, import](TTripEditor& e, const std::string& bytes, const TempDir& dir) {
      const std::string file = dir / name;
      WriteAll(file, bytes);
      return (e.E().*import)(file, false);
    };
  }

  const std::vector<TPair>& Pairs() {
    if (!pairs_.empty()) return pairs_;
    pairs_ = {
        {"native", true, false, true, false,
         [](TTripEditor& e, const TempDir&) { return e.E().SaveToString(); },
         [](TTripEditor& e, const std::string& bytes, const TempDir&) {
           e.E().LoadFromString(bytes);
           return true;
         }},
        {"RTF", false, true, true, false,
         [](TTripEditor& e, const TempDir& dir) {
           const std::string file = dir / "doc.rtf";
           return e.V().SaveRTFToFile(file, false, clWindow, nullptr) ? ReadAll(file) : std::string();
         },
         [](TTripEditor& e, const std::string& bytes, const TempDir&) {
           // As docconv reads it: every table gets its number row.
           TMemoryStream in(bytes);
           in.SetPosition(0);
           if (!e.E().LoadRTFFromStream(in)) return false;
           e.E().AddTableNumberRows();
           e.E().GetDocValue()->EnsureFirstItem();
           return true;
         }},
        {"window RTF", false, true, false, true, ExportedTo("export.rtf", &TCusPageWeaver::ExportToRtf),
         ImportedFrom("import.rtf", &TCusPageWeaver::OpenFile)},
        {"clipboard RTF", false, true, true, false,
         [this](TTripEditor& e, const TempDir&) {
           services_->Clipboard.Content.clear();
           e.E().Options = (e.E().Options & ~(kxoCopyText | kxoCopyUnicode | kxoCopyRaf)) | kxoCopyRtf;
           e.E().SelectAll();
           e.E().CopyDef();
           auto it = services_->Clipboard.Content.find(CF_RTF);
           return it == services_->Clipboard.Content.end() ? std::string() : it->second;
         },
         [this](TTripEditor& e, const std::string& bytes, const TempDir&) {
           services_->Clipboard.Content = {{CF_RTF, bytes}};
           e.E().Paste();
           return true;
         }},
        {"XLS", false, false, false, true, ExportedTo("tables.xls", &TCusPageWeaver::ExportToXls),
         ImportedFrom("tables-in.xls", &TCusPageWeaver::ImportXls)},
        {"text", false, false, false, false, ExportedTo("doc.txt", &TCusPageWeaver::ExportToText),
         ImportedFrom("doc-in.txt", &TCusPageWeaver::LoadTextFile)},
    };
    return pairs_;
  }

  // The pair of that name (one of Pairs()).
  const TPair& PairNamed(const std::string& name) {
    for (const TPair& p : Pairs())
      if (name == p.Name) return p;
    throw std::runtime_error("no trip pair " + name);
  }

  // The pairs left out (the fuzz program runs the pairs that stay in the process's own reading
  // and writing: the window's import and export stay with the test run).
  std::set<std::string> Skipped;

  // The faults of D through every pair (or the one named).
  std::vector<TTripFault> Check(const TTripDocument& d, const std::string& only = std::string()) {
    std::unique_ptr<TTripEditor> model = Model(d);
    if (!model) return {{"source", "reads", "the generated RTF does not read"}};
    return CheckModel(d, *model, only);
  }

  // The same for the document the program holds for D.
  std::vector<TTripFault> CheckModel(const TTripDocument& d, TTripEditor& model,
                                     const std::string& only = std::string()) {
    std::vector<TTripFault> faults;
    const TTripFacts before = trip_check::Facts(model);
    const std::string native0 = model.Native();
    // The reading of the file shows the list markers, links, tab stops, page breaks and pictures'
    // sizes the file shows.
    const trip_check::TTripShown generated = trip_check::GeneratedShown(d);
    if (only.empty() || only == "RTF")
      trip_check::CompareWithGenerated(generated, before, trip_check::tsAll, "its reading",
                                       [&](const char* property, const std::string& m) {
                                         faults.push_back({"RTF", property, m});
                                       });
    // A picture beyond the reader's bound is left out and named, and the rest is read.
    if ((only.empty() || only == "RTF") && (model.UnreadPictures != d.PicturesBeyondBound() ||
                                            (model.UnreadPictures > 0 && model.UnreadNotice.empty())))
      faults.push_back({"RTF", "pictures left out",
                        std::to_string(d.PicturesBeyondBound()) + " pictures beyond the bound, the reading left out " +
                            std::to_string(model.UnreadPictures) + " (\"" + model.UnreadNotice + "\")"});
    // The reading gives each letter of the body's paragraphs the look the file gave its run.
    if (only.empty() || only == "RTF") {
      const auto given = trip_check::GeneratedLooks(d);
      const auto read = trip_check::ModelLooks(model, given);
      std::u32string a, b;
      for (const auto& g : given) a += g.first;
      for (const auto& r : read) b += r.first;
      if (a != b)
        faults.push_back({"RTF", "letters", "the paragraphs' \"" + trip_check::Utf8(a) + "\" were read as \"" +
                                                trip_check::Utf8(b) + "\""});
      for (size_t k = 0; k < given.size() && k < read.size(); ++k)
        if (given[k] != read[k]) {
          faults.push_back({"RTF", "look", "letter " + std::to_string(k + 1) + " \"" +
                                               trip_check::Utf8(std::u32string(1, given[k].first)) + "\" (" +
                                               given[k].second + ") was read as \"" +
                                               trip_check::Utf8(std::u32string(1, read[k].first)) + "\" (" +
                                               read[k].second + ")"});
          break;
        }
    }
    // The reading keeps each paragraph's direction and the side it is shown at.
    const std::string directions = trip_check::GeneratedDirections(d);
    if ((only.empty() || only == "RTF") && trip_check::ModelDirections(model.V()) != directions)
      faults.push_back({"RTF", "direction", "the right-to-left paragraphs [" + directions + "] were read as [" +
                                                trip_check::ModelDirections(model.V()) + "]"});
    // The reading keeps the paragraphs' borders.
    if (only.empty() || only == "RTF") {
      int bordered = 0;
      for (const TTripBlock& b : d.Blocks) bordered += b.Border;
      if (bordered != before.BorderedParagraphs)
        faults.push_back({"RTF", "borders", "the file's " + std::to_string(bordered) + " bordered paragraphs were read as " +
                                                std::to_string(before.BorderedParagraphs)});
    }
    // The reading gives each cell of a table in the body the borders and the shading the file gave
    // it (every generated cell is bordered on its four sides; the cells the reading adds where a
    // row ends before the table's grid does are neither bordered nor shaded, and are passed over).
    if (only.empty() || only == "RTF") {
      static const char* const shades[] = {"", " red", " blue", " green"};
      std::vector<const TTripTableFacts*> read;
      for (const auto& t : before.Tables)
        if (t.Level == 1) read.push_back(&t);
      size_t k = 0;
      for (const TTripBlock& b : d.Blocks) {
        if (b.Kind != TTripBlock::bkTable) continue;
        // A table of merged cells is compared through its trips only: the cells a merge leaves are
        // the reading's to shape.
        std::vector<std::string> given;
        bool merged = false;
        for (const TTripRow& row : b.Rows)
          for (const TTripCell& c : row.Cells) {
            merged = merged || c.MergeAcross || c.MergeDown || c.MergeDownFirst;
            // A read-only cell (made so after the reading) shows the face colour instead of its own.
            std::string sides;
            for (int side = 0; side < 4; ++side)
              if (!c.Sides || (c.Sides & (1 << side))) sides += "LTRB"[side];
            given.push_back(c.ReadOnly ? sides + " " + trip_check::ColourName(ColorToRGB(clBtnFace))
                                       : sides + shades[c.Shade & 3]);
          }
        std::vector<std::string> sides;
        if (k < read.size() && !merged)
          for (const std::string& cell : read[k]->Sides)
            if (cell != "-") sides.push_back(cell);
        if (k < read.size() && !merged && sides != given)
          faults.push_back({"RTF", "borders", "table " + std::to_string(k + 1) + ": the file's cells [" +
                                                  trip_check::Join(given) + "] were read as [" +
                                                  trip_check::Join(read[k]->Sides) + "]"});
        // Its alignment, which its rows give.
        const std::string align = trip_check::TableAlign(b.Align == 1 ? phaCenter : b.Align == 2 ? phaRight : phaLeft);
        if (k < read.size() && read[k]->Align != align)
          faults.push_back({"RTF", "alignment", "table " + std::to_string(k + 1) + ": the file's " + align +
                                                    " table was read " + read[k]->Align});
        ++k;
      }
    }
    if (d.PicturesBeyondBound() > 0) {
      std::u32string paragraphs;
      for (const TTripBlock& b : d.Blocks)
        if (b.Kind == TTripBlock::bkParagraph || b.Kind == TTripBlock::bkList)
          for (const TTripRun& r : b.Runs) paragraphs += trip_check::Letters(r.Hidden ? std::string() : r.Text);
      if (!trip_check::IsSubsequence(paragraphs, before.BodyLetters))
        faults.push_back({"RTF", "letters", "the paragraphs around a picture left out read \"" +
                                                trip_check::Utf8(before.BodyLetters) + "\""});
    }
    for (const TPair& pair : Pairs())
      if ((only.empty() || only == pair.Name) && !Skipped.count(pair.Name))
        CheckPair(d, pair, model, before, native0, generated, faults);
    if ((only.empty() || only == "chained") && !Skipped.count("chained")) CheckChain(d, model, before, faults);
    MarkKnownFaults(d, faults);
    return faults;
  }

  // Marks the faults of D that a known fault without a change of its own excuses. A known fault
  // that names its change excuses only what KnownChanges found that change to make, and that
  // fault is marked where it is found.
  static void MarkKnownFaults(const TTripDocument& d, std::vector<TTripFault>& faults) {
    for (TTripFault& f : faults)
      for (const TKnownOpenFault& k : KnownOpenTripFaults())
        if (!k.Change && !f.Beyond && TripDocumentHas(d, k.Shape) && (std::string(k.Pair) == "*" || f.Pair == k.Pair) &&
            (std::string(k.Property) == "*" || f.Property == k.Property))
          f.Known = true;
  }

 private:
  // The paragraphs that stand for "nothing between two tables", in the body and in cells.
  static bool RemoveJoinMarks(TkxCustomValue& v) {
    bool removed = false;
    for (Integer i = v.ItemCount() - 1; i >= 0; --i) {
      if (v.IsTextItem(i) && WideToUtf8(v.GetItemTextW(i)) == TripJoinMark()) {
        v.DeleteItems(i, 1);
        removed = true;
      } else if (auto* t = dynamic_cast<TInForm*>(v.GetItem(i))) {
        for (Integer r = 0; r < t->RowCount(); ++r)
          for (Integer c = 0; c < t->Rows->GetRow(r)->Count(); ++c)
            if (TInFormCell* cell = t->GetCell(r, c)) removed = RemoveJoinMarks(*cell) || removed;
      }
    }
    return removed;
  }

  static void PageFor(const TTripDocument& d) {
    InitPageSetupDefaults();
    if (!d.Page.Given) return;
    TPageSetupRec& r = PageSetupRec();
    r.PaperWidth = d.Page.Width;
    r.PaperHeight = d.Page.Height;
    r.PaperCode = Word(d.Page.PaperCode);
    r.LeftMargin = d.Page.Left;
    r.TopMargin = d.Page.Top;
    r.RightMargin = d.Page.Right;
    r.BottomMargin = d.Page.Bottom;
    r.Orientation = d.Page.Landscape ? 2 : 1;
  }

  // Where every known fault of D for that pair and property names its change (Change), that
  // change made to copies of the document before the trip (Model) and after it (Back): Was and
  // Is become their stored streams (list identifiers and, for a paste, table names set aside).
  // False, and Was and Is untouched, where no known fault applies or one names no change.
  bool KnownChanges(const TTripDocument& d, const TPair& pair, const char* property, TTripEditor& model,
                    TTripEditor& back, std::string& was, std::string& is) {
    std::vector<TTripChange> changes;
    for (const TKnownOpenFault& k : KnownOpenTripFaults())
      if (TripDocumentHas(d, k.Shape) && (std::string(k.Pair) == "*" || pair.Name == std::string(k.Pair)) &&
          (std::string(k.Property) == "*" || std::string(k.Property) == property)) {
        if (!k.Change) return false;
        changes.push_back(k.Change);
      }
    // The text pair compares its first reading with its second, which hold no table, cell or plan
    // of the document given: no change of these stands between them.
    if (changes.empty() || std::string(pair.Name) == "text") return false;
    TTripEditor before, after;
    before.E().LoadFromString(model.E().SaveToString());
    after.E().LoadFromString(back.E().SaveToString());
    bool readBack = false;
    for (TTripChange change : changes) readBack = change(before, after) || readBack;
    TTripEditor reading;
    if (readBack) {
      before.E().GetDocValue()->EnsureFirstItem();
      before.E().Reformat();
      TempDir dir(TripFilesBase());
      PageFor(d);
      const std::string written = pair.Write(before, dir);
      InitPageSetupDefaults();
      if (written.empty() || !pair.Read(reading, written, dir)) return false;
    }
    was = trip_check::WithoutListIds((readBack ? reading : before).Native());
    is = trip_check::WithoutListIds(after.Native());
    if (std::string(pair.Name) == "clipboard RTF") {
      was = trip_check::WithoutTableNames(was);
      is = trip_check::WithoutTableNames(is);
    }
    return true;
  }

  // What a pair's format carries of the generated document's own account (trip_check::TTripShown):
  // RTF and our stream all of it. The window's import takes list markers and page breaks out of
  // what it reads, as it takes out every item but tables and pictures and every page break (a
  // marker of the body comes in as its paragraph's text); a table in a cell comes in as that
  // cell's paragraphs. A sheet holds the tables' cells alone, as text. A text holds the markers as letters, which its
  // comparison of letters with the document's shown letters holds to them; it has no links, tab
  // stops, pages or pictures.
  static unsigned GeneratedCarried(const TPair& pair) {
    using namespace trip_check;
    if (std::string(pair.Name) == "window RTF")
      return tsLinks | tsTabs | tsTabsInOrder | tsPictures | tsCellLinks | tsCellTabs | tsCellBreaks | tsCellLevelsAside;
    return pair.CarriesAll || pair.Rtf ? unsigned(tsAll) : 0u;
  }

  void CheckPair(const TTripDocument& d, const TPair& pair, TTripEditor& given, const TTripFacts& givenFacts,
                 const std::string& givenNative, const trip_check::TTripShown& generated,
                 std::vector<TTripFault>& faults) {
    using namespace trip_check;
    auto fault = [&](const char* property, const std::string& message) {
      faults.push_back({pair.Name, property, message});
    };
    // Sheets hold tables only: a document without tables writes an empty workbook, which no
    // import takes. A document of no letters writes an empty text, which the text import refuses
    // as it refuses any file without content, as the window's import does; an empty selection
    // copies nothing.
    const std::string name = pair.Name;
    const bool nothing = givenFacts.Letters.empty() && givenFacts.TopTables == 0 && givenFacts.Pictures.empty();
    if ((name == "XLS" && givenFacts.TopTables == 0) || (name == "text" && givenFacts.Letters.empty()) ||
        ((name == "window RTF" || name == "clipboard RTF") && nothing))
      return;
    TempDir dir(TripFilesBase());
    TTripEditor* start = &given;
    TTripFacts before = givenFacts;
    std::string native0 = givenNative;
    std::unique_ptr<TTripEditor> normalised;
    // The editor's load gives every table in the body its number row, as each way into the
    // editor does: the native trip of a document holding one without is counted from that load.
    const bool numbersOnLoad = pair.CarriesAll && !given.E().TablesWithoutNumberRow().empty();
    if (pair.Normalises || numbersOnLoad) {
      PageFor(d);
      const std::string w0 = pair.Write(given, dir);
      normalised = std::make_unique<TTripEditor>();
      InitPageSetupDefaults();
      if (w0.empty() || !pair.Read(*normalised, w0, dir)) {
        fault("reads", "the first reading failed");
        return;
      }
      start = normalised.get();
      before = Facts(*start);
      native0 = start->Native();
      // The first reading keeps every letter, whatever shape it gives the document: the window's
      // import may add list numbers as text, the sheets hold the tables.
      if (numbersOnLoad) {
        CompareTables(givenFacts, before, true, fault);
        if (givenFacts.Letters != before.Letters)
          fault("letters", "\"" + Utf8(givenFacts.Letters) + "\" came back as \"" + Utf8(before.Letters) + "\"");
      } else if (name == "XLS") {
        if (before.TopTables != givenFacts.TopTables) {
          fault("sheets", std::to_string(givenFacts.TopTables) + " tables came back as " +
                              std::to_string(before.TopTables));
        } else {
          // The first reading holds the tables' column widths and row heights, as the later ones do.
          CompareTables(givenFacts, before, false, fault, true);
          CompareCellLooks(givenFacts, before, [&](const char* property, const std::string& m) {
            fault(property, "first reading, " + m);
          });
          CompareSheetGeometry(givenFacts, before, [&](const char* property, const std::string& m) {
            fault(property, "first reading, " + m);
          }, true);
        }
      } else if (!IsSubsequence(givenFacts.BodyLetters, before.Letters)) {
        fault("letters", "\"" + Utf8(givenFacts.BodyLetters) + "\" came back as \"" + Utf8(before.Letters) + "\"");
      } else if (name == "window RTF" && !generated.Numbers.empty()) {
        // The window's import makes the number of a marker of the body its paragraph's text (a
        // bullet or a level's text without a number goes): the document shows the letters it
        // showed, those numbers included.
        const std::u32string shown = ShownLetters(given.V(), true);
        if (shown != before.Shown)
          fault("list numbers as shown", "\"" + Utf8(shown) + "\" came back as \"" + Utf8(before.Shown) + "\"");
      }
    }
    TTripEditor& model = *start;
    PageFor(d);
    const std::string w1 = pair.Write(model, dir);
    if (w1.empty()) {
      fault("writes", "the writer wrote nothing");
      return;
    }
    TTripEditor back;
    InitPageSetupDefaults();
    if (!pair.Read(back, w1, dir)) {
      fault("reads", "what the writer wrote does not read back");
      return;
    }
    const TTripFacts after = Facts(back);
    // A right-to-left paragraph keeps its direction and its side in every pair but the sheet and the
    // text, which hold neither.
    if (name != "XLS" && name != "text") {
      const std::string was = GeneratedDirections(d), is = ModelDirections((pair.Normalises ? *start : back).V());
      if (was != is) fault("direction", "the right-to-left paragraphs [" + was + "] came back as [" + is + "]");
    }
    // What the pair carries of the generated document's markers, links, tab stops, page breaks and
    // pictures is what the file showed: the reading that shapes the document its own way is held
    // to it at its first reading.
    if (const unsigned carried = GeneratedCarried(pair))
      CompareWithGenerated(generated, pair.Normalises ? before : after, carried,
                           pair.Normalises ? "its first reading" : "after the trip", fault);
    // Every document settles at the first trip: what the pair reads back is stored as the
    // document it wrote (the text pair, whose reading makes a plain document, from its first
    // reading on). The native pair keeps everything, below.
    if (!pair.CarriesAll) {
      std::string was = native0, is = back.Native();
      if (name == "text") {
        PageFor(d);
        const std::string again = pair.Write(back, dir);
        TTripEditor second;
        InitPageSetupDefaults();
        was = is;
        is = !again.empty() && pair.Read(second, again, dir) ? second.Native() : std::string();
      }
      was = WithoutListIds(was);
      is = WithoutListIds(is);
      if (name == "clipboard RTF") {
        was = WithoutTableNames(was);
        is = WithoutTableNames(is);
      }
      if (was != is && KnownChanges(d, pair, "first trip", model, back, was, is)) {
        if (was == is)
          faults.push_back({pair.Name, "first trip", "the stored stream changed as the known faults of its shapes say",
                            true});
        else
          faults.push_back({pair.Name, "first trip",
                            "beyond what its known faults change, the stored stream changed " + FirstDifference(was, is),
                            false, true});
      } else if (was != is) {
        fault("first trip", "the stored stream changed " + FirstDifference(was, is));
      }
      // For a run by hand: KX_TRIP_DUMP names a folder that takes both streams and the document.
      if (was != is) {
        if (const char* folder = std::getenv("KX_TRIP_DUMP")) {
          const std::string base = std::string(folder) + "/" + std::to_string(d.Seed) + "-" + name;
          WriteAll(base + "-first", was);
          WriteAll(base + "-second", is);
          WriteAll(std::string(folder) + "/" + std::to_string(d.Seed) + ".txt", d.Describe());
          WriteAll(std::string(folder) + "/" + std::to_string(d.Seed) + ".rtf", d.Rtf());
          WriteAll(base + "-written", w1);
        }
      }
    }
    if (pair.CarriesAll) {
      const std::string native1 = back.Native();
      if (WithoutListIds(native1) != WithoutListIds(native0))
        fault("keeps", "the stored stream changed " + FirstDifference(native0, native1));
      if (d.Page.Given) {
        const TPageSetupRec& r = PageSetupRec();
        // The document string names the paper: a paper of its own size keeps the size the page
        // record has.
        const bool sized = d.Page.PaperCode != 256;
        if (r.PaperCode != d.Page.PaperCode || (sized && (r.PaperWidth != d.Page.Width || r.PaperHeight != d.Page.Height)) ||
            r.LeftMargin != d.Page.Left ||
            r.TopMargin != d.Page.Top || r.RightMargin != d.Page.Right || r.BottomMargin != d.Page.Bottom ||
            r.Orientation != (d.Page.Landscape ? 2 : 1))
          fault("page setup", "the page setup did not come back");
      }
    }
    if (pair.Rtf) {
      const std::u32string& was = pair.NestedTables ? before.Letters : before.BodyLetters;
      const std::u32string& is = pair.NestedTables ? after.Letters : after.BodyLetters;
      if (was != is) fault("letters", "\"" + Utf8(was) + "\" came back as \"" + Utf8(is) + "\"");
      CompareTables(before, after, pair.NestedTables, fault);
      if (!pair.Normalises && before.PageBreaks != after.PageBreaks)
        fault("page breaks", std::to_string(before.PageBreaks) + " page breaks came back as " +
                                 std::to_string(after.PageBreaks));
      if (!pair.Normalises && before.BorderedParagraphs != after.BorderedParagraphs)
        fault("borders", std::to_string(before.BorderedParagraphs) + " bordered paragraphs came back as " +
                             std::to_string(after.BorderedParagraphs));
      CompareLinks(ModelLinks(model), ModelLinks(back), fault);
      if (before.Numbers != after.Numbers)
        fault("list numbers", "[" + Join(before.Numbers) + "] came back as [" + Join(after.Numbers) + "]");
      if (before.Pictures.size() != after.Pictures.size()) {
        fault("pictures", std::to_string(before.Pictures.size()) + " pictures came back as " +
                              std::to_string(after.Pictures.size()));
      } else {
        // A metafile shows what it showed (an EMF's drawing made a Windows metafile).
        for (size_t i = 0; i < before.PictureLooks.size() && i < after.PictureLooks.size(); ++i)
          if (!before.PictureLooks[i].empty() && !after.PictureLooks[i].empty() &&
              !LooksAlike(before.PictureLooks[i], after.PictureLooks[i]))
            fault("picture looks", "picture " + std::to_string(i + 1) + " showed " + before.PictureLooks[i] +
                                       ", came back showing " + after.PictureLooks[i]);
        for (size_t i = 0; i < before.Pictures.size(); ++i) {
          auto off = [](int a, int b) { return a != b && std::abs(a - b) * 100 > std::max(a, b); };
          const auto& [w0, h0] = before.Pictures[i];
          const auto& [w1p, h1p] = after.Pictures[i];
          if (off(w0, w1p) || off(h0, h1p))
            fault("shown size", "picture " + std::to_string(i + 1) + " shown at " + std::to_string(w0) + " x " +
                                    std::to_string(h0) + " px came back at " + std::to_string(w1p) + " x " +
                                    std::to_string(h1p));
        }
      }
    }
    if (std::string(pair.Name) == "XLS") {
      const int sheets = before.TopTables;
      if (after.TopTables != sheets) {
        fault("sheets", std::to_string(sheets) + " tables came back as " + std::to_string(after.TopTables));
      } else {
        CompareTables(before, after, false, fault, true);
        CompareSheetGeometry(before, after, fault);
      }
    }
    // The text holds every letter as the document shows it, and nothing else.
    if (std::string(pair.Name) == "text" && !SameInText(before.Shown, after.Letters))
      fault("letters", "\"" + Utf8(before.Shown) + "\" came back as \"" + Utf8(after.Letters) + "\"");
    // No style comes that nothing uses, and the stored document does not grow (a paste names the
    // tables it brings anew; a table that had no number row gets one, and its style).
    bool numbered = true;
    for (const auto& t : before.Tables) numbered = numbered && (t.Level > 1 || t.NumberRow);
    if (pair.Rtf && numbered) {
      const auto grew = [&](const char* what, int was, int is) {
        if (is > was)
          fault("no growth", std::string("the ") + what + " styles grew from " + std::to_string(was) + " to " +
                                 std::to_string(is));
      };
      grew("text", before.TextStyles, after.TextStyles);
      grew("paragraph", before.ParagraphStyles, after.ParagraphStyles);
      grew("list", before.ListStyles, after.ListStyles);
    }
    if (name == "RTF" && numbered) {
      std::string was = native0, native1 = back.Native();
      if (native1.size() > native0.size() && KnownChanges(d, pair, "no growth", model, back, was, native1)) {
        if (native1.size() > was.size())
          faults.push_back({pair.Name, "no growth",
                            "beyond what its known faults change, the stored document grew from " +
                                std::to_string(was.size()) + " to " + std::to_string(native1.size()) + " bytes",
                            false, true});
      } else if (native1.size() > native0.size())
        fault("no growth", "the stored document grew from " + std::to_string(native0.size()) + " to " +
                               std::to_string(native1.size()) + " bytes");
    }
    // The second trip writes what the first wrote.
    PageFor(d);
    const std::string w2 = pair.Write(back, dir);
    const bool rtf = w1.rfind("{\\rtf", 0) == 0;
    const std::string a = rtf ? RtfWithoutListIds(w1) : w1, b = rtf ? RtfWithoutListIds(w2) : w2;
    if (a != b) fault("settles", "the second trip wrote otherwise " + FirstDifference(a, b));
    // A list identifier's digits are drawn anew at every writing: the sizes are compared without them.
    if (b.size() > a.size())
      fault("no growth", "the file grew from " + std::to_string(a.size()) + " to " + std::to_string(b.size()) +
                             " bytes");
    InitPageSetupDefaults();
  }

  // A sheet's column widths and row heights are whole pixels of the layout, each boundary and
  // height within the pixel the sheet's units round to.
  // The chained pair: RTF, its reading, the sheets of that, their reading, three rounds. Each
  // round keeps the tables' letters and shapes of the document given, and the rounds do not
  // grow: the third writes the RTF and the sheets the second wrote, its sheets' columns and rows
  // as wide and high as the first round's.
  void CheckChain(const TTripDocument& d, TTripEditor& given, const TTripFacts& givenFacts,
                  std::vector<TTripFault>& faults) {
    if (givenFacts.TopTables == 0) return;
    const TPair *rtf = &PairNamed("RTF"), *xls = &PairNamed("XLS");
    auto fault = [&](const char* property, const std::string& message) {
      faults.push_back({"chained", property, message});
    };
    TempDir dir(TripFilesBase());
    TTripEditor* from = &given;
    std::unique_ptr<TTripEditor> held[2];
    std::vector<std::string> rtfs, sheets;
    std::vector<TTripFacts> rounds;
    for (int round = 1; round <= 3; ++round) {
      PageFor(d);
      const std::string written = rtf->Write(*from, dir);
      auto read = std::make_unique<TTripEditor>();
      InitPageSetupDefaults();
      if (written.empty() || !rtf->Read(*read, written, dir)) {
        fault("reads", "round " + std::to_string(round) + ": the RTF does not read back");
        return;
      }
      read->E().Reformat();
      const std::string book = xls->Write(*read, dir);
      auto back = std::make_unique<TTripEditor>();
      if (book.empty() || !xls->Read(*back, book, dir)) {
        fault("reads", "round " + std::to_string(round) + ": the sheets do not read back");
        return;
      }
      rtfs.push_back(trip_check::RtfWithoutListIds(written));
      sheets.push_back(book);
      rounds.push_back(trip_check::Facts(*back));
      const std::string which = "round " + std::to_string(round) + ": ";
      if (rounds.back().TopTables != givenFacts.TopTables)
        fault("sheets", which + std::to_string(givenFacts.TopTables) + " tables came back as " +
                            std::to_string(rounds.back().TopTables));
      else
        CompareTables(givenFacts, rounds.back(), false,
                      [&](const char* property, const std::string& m) { fault(property, which + m); }, true);
      held[round % 2] = std::move(back);
      from = held[round % 2].get();
    }
    if (rtfs[2] != rtfs[1]) fault("no growth", "the third round wrote another RTF " + trip_check::FirstDifference(rtfs[1], rtfs[2]));
    if (sheets[2] != sheets[1]) fault("no growth", "the third round wrote other sheets (" + std::to_string(sheets[1].size()) +
                                                      " and " + std::to_string(sheets[2].size()) + " bytes)");
    if (rounds[0].TopTables == rounds[2].TopTables)
      CompareSheetGeometry(rounds[0], rounds[2], [&](const char* property, const std::string& m) {
        fault(property, "from the first round to the third, " + m);
      });
    InitPageSetupDefaults();
  }

  template <class F>
  static void CompareSheetGeometry(const TTripFacts& before, const TTripFacts& after, F fault,
                                   bool looseApart = false) {
    auto edges = [](const std::string& shape) {
      std::vector<std::pair<bool, int>> out;  // (goes on from the row above, right edge)
      size_t at = 0;
      while (at < shape.size()) {
        const size_t end = shape.find(' ', at);
        std::string token = shape.substr(at, end - at);
        at = end == std::string::npos ? shape.size() : end + 1;
        if (token.empty()) continue;
        const bool on = token[0] == '^';
        out.push_back({on, std::atoi(token.c_str() + (on ? 1 : 0))});
      }
      return out;
    };
    auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
    auto within = [](int a, int b, int drift) { return std::abs(a - b) <= std::max(drift, 1); };
    const std::vector<const TTripTableFacts*> was = BodyTables(before), is = BodyTables(after);
    for (size_t k = 0; k < was.size() && k < is.size(); ++k) {
      const TTripTableFacts &x = *was[k], &y = *is[k];
      const std::string which = "sheet " + std::to_string(k + 1);
      // An edge is held to within the pixel, or to within what the reading's narrowest columns
      // allow at best where edges lie closer together than those.
      const int drift = trip_check::LeastEdgeDrift(x.Grid, y.Gap);
      bool same = x.RowShapes.size() == y.RowShapes.size();
      for (size_t r = 0; same && r < x.RowShapes.size(); ++r) {
        const auto a = edges(x.RowShapes[r]), b = edges(y.RowShapes[r]);
        same = a.size() == b.size();
        for (size_t c = 0; same && c < a.size(); ++c)
          same = a[c].first == b[c].first && within(a[c].second, b[c].second, drift);
      }
      if (!same)
        fault("column widths", which + ": rows [" + trip_check::Join(x.RowShapes) + "] came back as [" +
                                   trip_check::Join(y.RowShapes) + "]");
      // With LooseApart, a row whose height rests on a cell the sheet holds in one font (LooseHeights)
      // is a fault of its own kind ("first row heights").
      // Apart too: a higher row of a cell whose text filled it and wraps anew in the content the
      // reading gives it, narrower by the room beside it that the sheet does not hold ("wrapped
      // row heights").
      bool firm = x.RowHeights.size() == y.RowHeights.size(), loose = true, wrapped = true;
      std::string cells;  // the cells of the first row that breaks firm, as the wrapping is judged
      for (size_t r = 0; firm && r < x.RowHeights.size(); ++r)
        if (!near(x.RowHeights[r], y.RowHeights[r])) {
          if (looseApart && r < x.LooseHeights.size() && x.LooseHeights[r]) {
            loose = false;
          } else if (looseApart && trip_check::RowWrappedAnew(x, y, r)) {
            wrapped = false;
          } else {
            firm = false;
            auto fills = [r](const TTripTableFacts& t) {
              std::vector<std::string> out;
              if (r < t.CellFills.size())
                for (const auto& f : t.CellFills[r])
                  out.push_back(std::to_string(f.Content) + "/" + std::to_string(f.Reach) + "/" + std::to_string(f.Height));
              return "[" + trip_check::Join(out) + "] gap " + std::to_string(t.Gap);
            };
            cells = "; row " + std::to_string(r + 1) + " cells (content/reach/height) " + fills(x) +
                    " came back as " + fills(y);
          }
        }
      if (firm && !wrapped) {
        std::vector<std::string> a, b;
        for (size_t r = 0; r < x.RowHeights.size(); ++r) a.push_back(std::to_string(x.RowHeights[r]));
        for (int h : y.RowHeights) b.push_back(std::to_string(h));
        fault("wrapped row heights", which + ": [" + trip_check::Join(a) + "] px came back as [" +
                                         trip_check::Join(b) + "] in a narrower cell");
      }
      if (!firm || !loose) {
        std::vector<std::string> a, b;
        for (size_t r = 0; r < x.RowHeights.size(); ++r)
          a.push_back(std::to_string(x.RowHeights[r]) +
                      (looseApart && r < x.LooseHeights.size() && x.LooseHeights[r] ? "~" : ""));
        for (int h : y.RowHeights) b.push_back(std::to_string(h));
        fault(firm ? "first row heights" : "row heights",
              which + ": [" + trip_check::Join(a) + "] px came back as [" + trip_check::Join(b) + "]" +
                  (looseApart ? " (~ a row of a cell of runs of several sizes, holding a table or tab stops)" : "") + cells);
      }
    }
  }

  template <class F>
  static void CompareTables(const TTripFacts& before, const TTripFacts& after, bool nested, F fault,
                            bool textsOnly = false) {
    std::vector<const TTripTableFacts*> was, is;
    for (const auto& t : before.Tables)
      if (nested || t.Level == 1) was.push_back(&t);
    for (const auto& t : after.Tables)
      if (nested || t.Level == 1) is.push_back(&t);
    if (was.size() != is.size()) {
      fault("tables", std::to_string(was.size()) + " tables came back as " + std::to_string(is.size()));
      return;
    }
    for (size_t k = 0; k < was.size(); ++k) {
      const TTripTableFacts &x = *was[k], &y = *is[k];
      const std::string which = "table " + std::to_string(k + 1) + " (level " + std::to_string(x.Level) + ")";
      if (x.Rows != y.Rows || x.Cols != y.Cols) {
        fault("tables", which + ": " + std::to_string(x.Rows) + " x " + std::to_string(x.Cols) + " came back " +
                            std::to_string(y.Rows) + " x " + std::to_string(y.Cols));
        continue;
      }
      // RTF leaves the number row out and its reader gives every table in the body one: a table
      // keeps its number row, and one in a cell gets none.
      if (!textsOnly && x.NumberRow && !y.NumberRow) fault("number row", which + " lost its number row");
      if (!textsOnly && !x.NumberRow && y.NumberRow && x.Level > 1) fault("number row", which + " got a number row");
      if (!textsOnly && x.RowShapes != y.RowShapes)
        fault("boundaries", which + ": rows [" + trip_check::Join(x.RowShapes) + "] came back as [" +
                                trip_check::Join(y.RowShapes) + "]");
      if (!textsOnly && x.Sides != y.Sides)
        fault("borders", which + ": cells [" + trip_check::Join(x.Sides) + "] came back as [" +
                             trip_check::Join(y.Sides) + "]");
      if (!textsOnly && x.Borders != y.Borders) fault("borders", which + ": " + x.Borders + " came back as " + y.Borders);
      if (!textsOnly && x.Align != y.Align) fault("alignment", which + ": " + x.Align + " came back as " + y.Align);
      // A sheet holds a table in a cell as that cell's text.
      const auto& a = textsOnly ? x.DeepTexts : x.Texts;
      const auto& b = textsOnly ? y.DeepTexts : y.Texts;
      if (a != b)
        fault("letters", which + ": cells [" + trip_check::Join(a) + "] came back as [" + trip_check::Join(b) + "]");
    }
  }

  // The tables of the body (level 1), in order.
  static std::vector<const TTripTableFacts*> BodyTables(const TTripFacts& f) {
    std::vector<const TTripTableFacts*> out;
    for (const auto& t : f.Tables)
      if (t.Level == 1) out.push_back(&t);
    return out;
  }

  // Each cell of the body's tables whose texts have one look keeps that look (a sheet holds a
  // font, an alignment and a vertical alignment a cell), its colour the palette entry nearest to it
  // (a sheet holds 56 colours).
  template <class F>
  static void CompareCellLooks(const TTripFacts& before, const TTripFacts& after, F fault) {
    static TExcelRW sheets;
    auto held = [](TColor c) { return sheets.PaletteIndexToColor(sheets.ColorToPaletteIndex(c)); };
    const std::vector<const TTripTableFacts*> was = BodyTables(before), is = BodyTables(after);
    for (size_t k = 0; k < was.size() && k < is.size(); ++k) {
      const auto &a = was[k]->Looks, &b = is[k]->Looks;
      if (a.size() != b.size()) continue;  // the tables' shapes are compared apart
      int changed = 0;
      std::string first;
      const auto &ac = was[k]->LookColours, &bc = is[k]->LookColours;
      for (size_t c = 0; c < a.size(); ++c) {
        if (a[c].empty() || a[c] == "mixed") continue;
        const std::string x = a[c] + " " + trip_check::ColourName(held(ac[c])),
                          y = b[c] + " " + trip_check::ColourName(bc[c]);
        if (x != y && changed++ == 0) first = "cell " + std::to_string(c + 1) + " (" + x + ") came back as (" + y + ")";
      }
      if (changed)
        fault("cell looks", "table " + std::to_string(k + 1) + ": " + std::to_string(changed) + " cells changed, " + first);
    }
  }

  TRecordingServices* services_ = nullptr;
  std::vector<TPair> pairs_;
};

// The faults of D that are not known to be open, and a short document that still shows the first
// of them: the document shrunk while that pair still finds that property broken.
// The one trip check of the test program: its services stand while every test uses them.
inline TTripCheck& TripChecker() {
  static TTripCheck* check = new TTripCheck;
  return *check;
}

inline std::string TripReport(TTripCheck& check, const TTripDocument& d, const std::vector<TTripFault>& faults) {
  std::string report;
  const TTripFault* first = nullptr;
  for (const TTripFault& f : faults) {
    report += "  [" + f.Pair + "] " + f.Property + (f.Known ? " (known open)" : "") + ": " + f.Message + "\n";
    if (!f.Known && !first) first = &f;
  }
  if (!first) return report;
  const std::string pair = first->Pair, property = first->Property;
  const TTripDocument small = ShrinkTripDocument(
      d,
      [&](const TTripDocument& candidate) {
        for (const TTripFault& f : check.Check(candidate, pair))
          if (f.Property == property) return true;
        return false;
      },
      60);
  return report + "A document that shows [" + pair + "] " + property + ":\n" + small.Describe() + "Its RTF:\n" +
         (small.Rtf().size() < 4000 ? small.Rtf() : small.Rtf().substr(0, 4000) + "...") + "\n";
}

}  // namespace kx::test
