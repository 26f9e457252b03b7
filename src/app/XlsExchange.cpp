#include "app/XlsExchange.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

#include "core/ExportRoutines.h"
#include "core/TextRoutines.h"
#include "document/model/DocItem.h"
#include "document/styles/StyleSheet.h"
#include "editor/control/PageWeaver.h"
#include "editor/value/FlatText.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "tables/InForm.h"
#include "workbook/ExcelRW.h"
#include "workbook/FormulaBook.h"
#include "workbook/NumberFormats.h"
#include "workbook/XlsWriter.h"

namespace kx {

namespace {

constexpr Integer kMaxSheetCols = 256;
constexpr Integer kMaxSheetRows = 65536;
constexpr size_t kMaxSheetNameChars = 31;

// The characters of a code page 936 text.
std::vector<std::string> SplitChars(const AnsiString& text) {
  std::vector<std::string> chars;
  for (size_t i = 0; i < text.size();) {
    const size_t n = std::max<size_t>(size_t(AnsiCharLength(text, i)), 1);
    chars.push_back(text.substr(i, n));
    i += n;
  }
  return chars;
}

std::string FoldCase(const AnsiString& text) {
  std::string s = text;
  for (char& c : s)
    if (Byte(c) < 0x80) c = char(std::tolower(Byte(c)));
  return s;
}

AnsiString JoinChars(const std::vector<std::string>& chars, size_t count) {
  AnsiString s;
  for (size_t i = 0; i < count && i < chars.size(); ++i) s += chars[i];
  return s;
}

// The style found equal in the collection, else a new copy of it.
template <class Collection, class Style, class Mask>
Integer FindOrAdd(Collection& collection, Integer preferred, const Style& style, Mask mask) {
  Integer found = collection.FindEqualStyle(preferred, &style, mask);
  if (found >= 0) return found;
  auto* added = collection.Add();
  added->Assign(&style);
  added->Standard = false;
  return collection.Count() - 1;
}

// The face of a text item's style.
const AnsiString& ItemFace(TInFormCell& cell, TFormat& styles, Integer item) {
  return styles.kxTextFormats.GetItem(cell.GetItemStyle(item))->FontName;
}

// The cell's text (UTF-8, as the workbook holds it): its text items, lines (paragraphs and line
// breaks) joined by LF, as a sheet's cells hold a line break. A Unicode item gives its letters as they are, an ANSI item its code
// page 936 bytes as the document shows them, whatever the text style's charset; a picture font's
// bytes (a check-box cell's box) are written as the character they show. A table in the cell
// gives its cells' texts, a tab between two cells and a line a row, as the text export has them.
// A tab item is a tab, as the cell's text on the clipboard has it (the sheet's reading makes it a
// tab item again); the other items without letters (pictures, check boxes, controls) are left out.
UTF8String CellPlainText(TInFormCell& cell, TFormat& styles) {
  UTF8String text;
  for (Integer i = 0; i < cell.ItemCount(); ++i) {
    if (i > 0 && cell.ItemStartsLine(i)) text += "\n";
    if (auto* nested = dynamic_cast<TInForm*>(cell.GetItem(i))) {
      for (Integer r = nested->FirstWrittenRow(); r < nested->RowCount(); ++r) {
        TInFormRows* row = nested->Rows->GetRow(r);
        if (r > nested->FirstWrittenRow()) text += "\n";
        for (Integer c = 0; c < row->Count(); ++c) {
          if (c > 0) text += "\t";
          if (TInFormCell* inner = row->GetCell(c)) text += CellPlainText(*inner, styles);
        }
      }
      continue;
    }
    if (cell.GetItemStyle(i) == kxsTab) {
      WideString tab;
      RetrieveItemTextW(cell, i, tab);
      text += WideToUtf8(tab);
      continue;
    }
    if (!cell.IsTextItem(i)) continue;
    const AnsiString& face = ItemFace(cell, styles, i);
    const bool unicode = cell.GetItem(i)->IsUnicode();
    if (IsPictureFont(face))
      text += WideToUtf8(PictureFontToWide(face, cell.GetItemText(i), unicode));
    else
      text += unicode ? WideToUtf8(cell.GetItemTextW(i)) : AnsiToUtf8(cell.GetItemText(i), 936);
  }
  return text;
}

// Adds one line of a sheet cell's text (no line break in it) in Style, opening paragraph Para:
// its tabs become tab items where the document makes them so (TabsAsItems), else Add takes the
// line whole (and expands its tabs, as any text added to a document). Add(text, para) adds a
// text item.
template <class S, class Add>
void AddCellLine(TInFormCell& cell, const S& line, Integer style, Integer para, Add add) {
  bool lineHasItem = false;
  TkxCustomValue::ForEachTabRun(
      std::basic_string_view<typename S::value_type>(line), cell.TabsAsItems(),
      [&](size_t from, size_t to, bool last) {
        if (to > from || (last && !lineHasItem)) {
          add(line.substr(from, to - from), para);
          para = -1;
          lineHasItem = true;
        }
      },
      [&] {
        cell.AddItem(AnsiString(), cell.NewTabItem(style, para));
        para = -1;
        lineHasItem = true;
      });
}

bool IsBlank(const UTF8String& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return Byte(c) <= ' '; });
}

// Text (UTF-8) as code page 936 bytes, when that code page holds every letter of it.
bool GbkText(const UTF8String& text, AnsiString& gbk) {
  if (std::all_of(text.begin(), text.end(), [](char c) { return Byte(c) < 0x80; })) {
    gbk = text;
    return true;
  }
  const WideString wide = Utf8ToWide(text);
  gbk = WideToAnsi(wide, 936);
  return AnsiToWide(gbk, 936) == wide;
}

// The first text item of a cell, where the caret stands when the cell is entered.
Integer FirstTextItem(TInFormCell& cell) {
  for (Integer i = 0; i < cell.ItemCount(); ++i)
    if (cell.IsTextItem(i)) return i;
  return -1;
}

// The facade's messages, collected: a non-empty list after a call means that call failed.
struct TFacade {
  TFacade() : Rw(std::make_unique<TExcelRW>()) {
    Rw->OnMessage = [this](const std::string& m) { Messages.push_back(m); };
  }
  std::string TakeMessages() {
    std::string all;
    for (const std::string& m : Messages) all += (all.empty() ? "" : "; ") + m;
    Messages.clear();
    return all;
  }
  std::unique_ptr<TExcelRW> Rw;
  std::vector<std::string> Messages;
};

// What a sheet's column width and row height hold beyond the content of the cells the import
// makes of them.
constexpr Integer kImportColMargin = 8;
constexpr Integer kImportRowMargin = 2;
// TExcelRW::GetColWidth reads a column's width and 10 more.
constexpr Integer kFacadeColExtra = 10;
// The cell borders of the import's plain look.
constexpr Integer kImportCellBorder = 1;
// The width of a cell of its own in a sheet column of no width: the narrowest a cell holds (no
// width at all would leave the column's width to the cell's content).
constexpr Integer kOwnCellMinWidth = 1;

// The plain look of a new table: no colour, no outline, thin cell borders, no spacing.
void InsertTableLook(TInForm& t) {
  t.Color = clNone;
  t.BorderColor = clNone;
  t.BorderStyle = baColorBest;
  t.BorderWidth = t.BorderVSpacing = t.BorderHSpacing = 0;
  t.CellBorderStyle = baColorBest;
  t.CellBorderWidth = kImportCellBorder;
  t.SetCellPadding(0);
  t.CellVSpacing = t.CellHSpacing = 0;
}

// The width of a cell merged across columns First .. Last, or the height of one merged down
// rows First .. Last: the sizes Size gives the columns or rows, and the room between them (their
// cell borders, padding and Spacing), as the layout measures a cell over several of them.
template <class Size>
Integer SpanSize(Integer spacing, const TInForm& t, Integer first, Integer last, Size size) {
  Integer sum = (last - first) * std::max<Integer>(spacing + 2 * t.GetCellPadding() + 2 * t.CellBorderWidth, 0);
  for (Integer k = first; k <= last; ++k) sum += size(k);
  return sum;
}

// The name of the table a sheet becomes: the sheet's, so that the sheets written from the tables
// have the names the formulas refer to; a name code page 936 cannot hold whole is "Form" and the
// sheet's index.
AnsiString TableNameOfSheet(TExcelRW& rw, Integer sheet) {
  const UTF8String sheetName = rw.Book().GetPage(sheet)->Name();
  AnsiString name;
  if (!GbkText(sheetName, name) || name.empty()) name = "Form" + AnsiString(std::to_string(sheet));
  return name;
}

// The columns and rows of a sheet's table: those its cells use (their text, fill or borders),
// and further those of the sheet's print area where the file holds cells. A table's sheet prints
// the whole table: rows and columns at its end whose cells show nothing are its too. (The reader
// takes a print area only from a book of this program's own; other books' tables are their used
// cells.)
std::pair<Integer, Integer> SheetTableSize(TExcelRW& rw, Integer sheet) {
  Integer cols = rw.GetColCount(sheet), rows = rw.GetRowCount(sheet);
  const TKxBook* page = rw.Book().GetPage(sheet);
  if (page && page->PrintArea.Left >= 0) {
    cols = std::max(cols, std::min(page->PrintArea.Right + 1, page->Storage().UsedColumns()));
    rows = std::max(rows, std::min(page->PrintArea.Bottom + 1, page->Storage().UsedRows()));
  }
  // A merged range that begins among those cells is the table's whole, also where it reaches
  // past them (a title merged over empty cells).
  if (page && cols > 0 && rows > 0) {
    TRects merged;
    page->Storage().Merged().GetRangesInclusive(merged);
    const Integer usedCols = cols, usedRows = rows;
    for (const TRect& m : merged)
      if (m.Left < usedCols && m.Top < usedRows) {
        cols = std::max(cols, m.Right + 1);
        rows = std::max(rows, m.Bottom + 1);
      }
  }
  return {std::min(cols, kMaxSheetCols), rows};
}

// A formula comes into a table as its text only when the workbook the tables export to computes
// it: that book's sheets are the tables (named as the export names them), without the workbook's
// defined names, and it takes the text for a formula (TDataSave::IsFormulaText: one holding a "#"
// is a text to it). Any other formula comes as the value its cell shows.
class TFormulaCheck {
 public:
  explicit TFormulaCheck(TExcelRW& rw) : book_(TBook::Create(rw.Book().Settings())) {
    TBookFormulas::Install(*book_);
    book_->ClearPages();
    // Nothing is computed: only whether each formula compiles counts.
    book_->BeginUpdate();
    std::vector<AnsiString> tables;
    for (Integer s = 0; s < rw.GetSheetCount(); ++s) {
      const auto [cols, rows] = SheetTableSize(rw, s);
      const bool table = rows > 0 && cols > 0;
      pages_.push_back(table ? Integer(tables.size()) : -1);
      if (table) tables.push_back(TableNameOfSheet(rw, s));
    }
    for (const AnsiString& name : MakeSheetNames(tables)) book_->AddPage(AnsiToUtf8(name, 936));
  }
  // Text, or the cell's shown value when Text is a formula the tables' workbook does not compute.
  UTF8String Text(TExcelRW& rw, Integer sheet, Integer col, Integer row, UTF8String text) {
    TKxBook* source = rw.Book().GetPage(sheet);
    if (text.empty() || text[0] != '=' || source->Storage().CellAt(col, row).Kind != ckFormula) return text;
    TKxBook* page = book_->GetPage(pages_[size_t(sheet)]);
    TDataSave& st = page->Storage();
    st.SetCellText(col, row, false, true, text);
    const TCellRec& rec = st.CellAt(col, row);
    if (rec.Kind == ckFormula && rec.Value.AsFormula() && TDataSave::IsFormulaText(text)) return text;
    Integer colour = -1;
    bool number = false;
    return source->ShownText(col, row, colour, number);
  }

 private:
  std::unique_ptr<TBook> book_;
  std::vector<Integer> pages_;  // the check book's page of each sheet
};

// The shortest decimal text that reads back as Value.
std::string ShortestDecimal(double value) {
  char text[32];
  const auto put = std::to_chars(text, text + sizeof text, value);
  return std::string(text, put.ptr);
}

// What a table cell keeps of its sheet cell beside the text it shows (TInFormCell::SheetFormat
// and SheetValue): the number format of a formula or a number, and the number where the text
// does not give it back (a number under the text format always, which the export takes for a
// text without it); of a sheet's text (a formula's text result shown as its value too), the code
// that shows it its own way ('@" 先生"', '_(@_)'), or the text format where the text typed would
// be a number, a truth value, an error or a formula ("=..."), or is empty or of blanks, so that
// the export writes it as the text it is; of a text or truth value the code does not show back
// as it is, the code and the value as typed.
void KeepSheetCell(TInFormCell& cell, TCellObject& sc, const UTF8String& text, const TRegionalSettings& rs) {
  double value = 0;
  const bool number = sc.GetNumber(value);
  const TCellKind kind = sc.GetKind();
  const bool formula = kind == ckFormula && !text.empty() && text[0] == '=';
  const std::string code = sc.GetFormatCode();
  const Word id = FormatIdOfCode(code);
  if (!number && !formula) {
    // A text or a truth value whose text the code does not show back as it is (";;;" shows
    // nothing), and a text beginning with "=" under a code other than the text format (which the
    // export would take for a formula): the value as typed, with its code.
    if (const UTF8String value = sc.GetTypedValue(); !value.empty() && id != fmtGeneral && id != fmtText) {
      const bool isText = value[0] == '\'';
      std::string held;
      if (!ShownTextOfFormat(text, id, held) || held != value.substr(isText ? 1 : 0) || (isText && held.rfind('=', 0) == 0)) {
        cell.SheetFormat = WholeTextFromUtf8(code);
        cell.SheetValue = WholeTextFromUtf8(value);
        return;
      }
    }
    TTextNumber typed;
    if (kind != ckString && kind != ckFormula) return;
    if (id != fmtText && (IsTextFormat(id) || HasTextSection(id)))
      cell.SheetFormat = WholeTextFromUtf8(code);
    else if (IsBlank(text) || text[0] == '=' || TypedCellKind(text, fmtText, rs, typed) != TTypedKind::Text)
      cell.SheetFormat = "@";
    return;
  }
  // A formula under the text format keeps General: the export writes a text beginning with "="
  // under the text format as the text it is.
  if (!(formula && id == fmtText)) cell.SheetFormat = WholeTextFromUtf8(code);
  if (formula) return;
  // The number the export would make of the text without it: under the format, one the format
  // shows so; under General, the typed text's (a digit code of 11 digits is a text).
  double shown = 0;
  TTextNumber typed;
  const bool read = code.empty() ? TypedCellNumber(text, fmtText, rs, typed) && (shown = typed.Value, true)
                                 : ShownNumber(text, id, nullptr, rs, shown);
  if (!read || shown != value || IsTextFormat(id)) cell.SheetValue = ShortestDecimal(value);
}

// The text or truth value a table cell keeps of its sheet cell as typed (SheetValue,
// TCellObject::GetTypedValue) while the cell's text is Shown, what the cell's code shows of it;
// empty when it keeps none or the cell shows something else now.
UTF8String KeptTypedValue(const TInFormCell& cell, const UTF8String& shown) {
  const UTF8String value = WholeTextToUtf8(cell.SheetValue);
  const bool text = !value.empty() && value[0] == '\'';
  if (!text && value != "TRUE" && value != "FALSE") return UTF8String();
  const Word id = FormatIdOfCode(WholeTextToUtf8(cell.SheetFormat));
  return TextUnderFormat(id, value.substr(text ? 1 : 0)) == shown ? value : UTF8String();
}

// The number a table cell keeps of its sheet cell (SheetValue); false when it keeps none.
bool KeptSheetValue(const TInFormCell& cell, double& value) {
  const AnsiString& text = cell.SheetValue;
  if (text.empty()) return false;
  const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
  return read.ec == std::errc() && read.ptr == text.data() + text.size() && std::isfinite(value);
}

// One sheet as a table of Target's document.
void ImportSheet(TExcelRW& rw, Integer sheet, TCusPageWeaver& target, TFormulaCheck& formulas) {
  rw.SetActiveSheet(sheet);
  const auto [cols, rows] = SheetTableSize(rw, sheet);
  if (cols <= 0 || rows <= 0) return;
  TkxCustomValue* doc = target.GetValue();
  TFormat& styles = *target.GetStyle();
  const AnsiString name = TableNameOfSheet(rw, sheet);
  // Cells without items: each position still a cell after the merges gets its text below.
  std::unique_ptr<TInForm> table(TInForm::CreateSized(rows, cols, doc, name, true));
  InsertTableLook(*table);
  // A column is as wide as the sheet's and kImportColMargin more; a sheet column of no width is
  // one without width (the cells merged across it take it as the narrowest there is, its two
  // borders apart), below, unless it has cells of its own (ImportedColPitch).
  std::vector<Integer> colWidths(size_t(cols), 0);
  for (Integer c = 0; c < cols; ++c)
    if (rw.GetColWidth(c) > kFacadeColExtra)
      colWidths[size_t(c)] = std::max<Integer>(rw.GetColWidth(c) - kImportColMargin, 0);
  for (Integer r = 0; r < rows; ++r)
    for (Integer c = 0; c < cols; ++c)
      if (TInFormCell* cell = table->GetCell(r, c)) {
        cell->InnerWidth = std::max<Integer>(colWidths[size_t(c)], kOwnCellMinWidth);
        cell->InnerHeight = std::max<Integer>(rw.GetRowHeight(r) - kImportRowMargin, 0);
      }

  const Integer caretText = target.GetCurTextStyle();
  const Integer caretPara = target.GetCurParaStyle();
  // Most positions of a sheet share a look (every empty one the sheet's default): the styles a
  // look maps to are found once for a run of positions of the same look.
  TCellLook last;
  bool haveLast = false;
  Integer paraNo = 0, textNo = 0;
  // The Unicode style that looks as textNo does, found when a text needs it (-1 before).
  Integer unicodeNo = -1;
  auto unicodeStyle = [&]() {
    if (unicodeNo < 0) {
      const TFontEx* font = styles.kxTextFormats.GetItem(textNo);
      if (font->Unicode) {
        unicodeNo = textNo;
      } else {
        TFontEx like(nullptr);
        like.Assign(font);
        like.Unicode = true;
        unicodeNo = styles.kxTextFormats.FindOrAdd(textNo, like);
      }
    }
    return unicodeNo;
  };
  for (Integer r = 0; r < rows; ++r)
    for (Integer c = 0; c < cols; ++c) {
      TInFormCell* cell = table->GetCell(r, c);
      if (!cell) continue;
      TCellObject& sc = rw.GetCell(c, r);
      const TCellLook look = sc.GetLook(haveLast ? &last : nullptr);
      const Byte left = look.LeftBorderStyle;
      // The line between two cells is one line of the sheet. The cell to the left shows it with
      // its right edge, which keeps its default (shown): this cell shows it too, as the import
      // of the table's next sheet (which holds that right edge) gives it.
      if ((left == 0 || left == 14) && c == 0) {
        cell->VisibleBorders()->Left = false;
      } else {
        cell->VisibleBorders()->Left = true;
        const bool thick = left == 2 || left == 5 || left == 8 || left == 10 || left == 12;
        SetCellEdgeLineWeight(cell, 0, thick ? 2 : 1);
      }
      switch (look.VertAlign) {
        case 1: cell->VAlign = vaCenter; break;
        case 2: cell->VAlign = vaBottom; break;
        default: cell->VAlign = vaTop; break;
      }
      if (!haveLast || look.HorzAlign != last.HorzAlign || look.FontName != last.FontName ||
          look.FontSize != last.FontSize || look.Charset != last.Charset ||
          look.FontColor != last.FontColor || look.FontStyle != last.FontStyle) {
        TParagra para(nullptr);
        para.Assign(styles.kxSegFormats.GetItem(caretPara));
        para.kxDocOptions &= ~TSegmentActions(saOneL);
        // A sheet lays its cells' lines out one under the other, without line spacing or room
        // between paragraphs, and its row height is that of its lines: the cells take that
        // vertical look, so that they are as high as the sheet's rows (the caret paragraph's
        // spacing made every row higher than the sheet holds, and the table changed at its
        // first trip).
        para.LineSpacingType = vsmIndirec;
        para.LineSpacing = 100;
        para.kxGapBefore = para.SpaceAfter = 0;
        switch (look.HorzAlign) {
          case 2: para.Alignment = phaCenter; break;
          case 3: para.Alignment = phaRight; break;
          default: para.Alignment = phaLeft; break;
        }
        paraNo = FindOrAdd(styles.kxSegFormats, caretPara, para, kAllSectionInfos);
        TFontEx font(nullptr);
        font.Assign(styles.kxTextFormats.GetItem(caretText));
        font.Charset = look.Charset;
        font.SetFaceUtf8(look.FontName);
        font.Color = look.FontColor;
        font.Size = look.FontSize;
        // The canvas draws with FontHeight: a cell font of another size than the caret's style
        // takes that size's height (points at the 96 pixels per inch of document lengths).
        if (font.Size != styles.kxTextFormats.GetItem(caretText)->Size)
          font.FontHeight = -MulDiv(font.Size, 96, 72);
        if (look.FontStyle & fsBold) font.DocuFormat |= fsBold;
        if (look.FontStyle & fsItalic) font.DocuFormat |= fsItalic;
        if (look.FontStyle & fsUnderline) font.DocuFormat |= fsUnderline;
        if (look.FontStyle & fsStrikeOut) font.DocuFormat |= fsStrikeOut;
        textNo = FindOrAdd(styles.kxTextFormats, caretText, font, kAllTextInfos);
        unicodeNo = -1;
      }
      last = look;
      haveLast = true;
      // The merged range that starts here, clipped to the imported columns and rows.
      const Integer lastCol = std::min(sc.GetMergeLastCol(), cols - 1);
      const Integer lastRow = std::min(sc.GetMergeLastRow(), rows - 1);
      // A cell's text as a document holds it: no control but tab and the line ends.
      UTF8String text = formulas.Text(rw, sheet, c, r, look.Text);
      DropNonDocumentUtf8(text);
      if (lastCol > c || lastRow > r) {
        table->MergeCellRange(r, c, lastRow - r + 1, lastCol - c + 1, true);
        // The same down the rows: a cell merged over several rows is as high as its rows and
        // the room between them, so that a row that only merged cells cover keeps the sheet's
        // height (the layout gives such a row what the merged cells need beyond the other rows).
        if (TInFormCell* merged = table->GetCell(r, c); merged && merged->RowSpan > 1)
          merged->InnerHeight =
              SpanSize(table->CellVSpacing, *table, r, std::min(r + merged->RowSpan, rows) - 1,
                       [&](Integer rr) { return std::max<Integer>(rw.GetRowHeight(rr) - kImportRowMargin, 0); });
      }
      if (TInFormCell* kept = table->GetCell(r, c)) {
        kept->Clear();
        KeepSheetCell(*kept, sc, text, rw.Book().Settings());
        // The document's ANSI items hold code page 936, whatever the font's charset says: a text
        // that code page holds whole goes into the look's style so, any other into the Unicode
        // style that looks the same. Each line is a paragraph of its own: a text item never holds
        // a line break.
        AnsiString gbk;
        if (!styles.kxTextFormats.GetItem(textNo)->Unicode && GbkText(text, gbk)) {
          auto add = [&](const AnsiString& t, Integer para) { kept->AddText(t, textNo, para); };
          if (!HasLineBreakChars(gbk, false))
            AddCellLine(*kept, gbk, textNo, paraNo, add);  // one line (every empty position): nothing to cut
          else
            for (const TTextPiece<AnsiString>& line : SplitAtLineBreaks(std::string_view(gbk)))
              AddCellLine(*kept, line.Text, textNo, paraNo, add);
        } else {
          const Integer style = unicodeStyle();
          auto add = [&](const WideString& t, Integer para) { kept->AddTextW(t, style, TkxTag(), para); };
          const WideString wide = Utf8ToWide(text);
          if (!HasLineBreakChars(wide))
            AddCellLine(*kept, wide, style, paraNo, add);
          else
            for (const TTextPiece<WideString>& line : SplitAtLineBreaks(std::u16string_view(wide)))
              AddCellLine(*kept, line.Text, style, paraNo, add);
        }
      }
    }
  // A cell merged across is as wide as its columns and the room between them (their cell
  // borders, padding and spacing), as the layout measures a cell over several columns: without
  // the room a column that only merged cells cover comes in narrower than the sheet's. A column
  // of no width counts as wide as its own cells are, none when it has none.
  std::vector<bool> own(size_t(cols), false);
  for (Integer r = 0; r < rows; ++r)
    for (Integer c = 0; c < cols; ++c)
      if (TInFormCell* cell = table->GetCell(r, c); cell && cell->ColSpan == 1) own[size_t(c)] = true;
  auto width = [&](Integer c) {
    return colWidths[size_t(c)] > 0 ? colWidths[size_t(c)] : own[size_t(c)] ? kOwnCellMinWidth : 0;
  };
  for (Integer r = 0; r < rows; ++r)
    for (Integer c = 0; c < cols; ++c)
      if (TInFormCell* cell = table->GetCell(r, c); cell && cell->ColSpan > 1)
        cell->InnerWidth = SpanSize(table->CellHSpacing, *table, c, std::min(c + cell->ColSpan, cols) - 1, width);
  doc->AppendItem(name, table.release());
}

// The laid-out width of a column's first single-column cell. A column that only cells merged
// over several columns cover (a table without its number row) has the width the layout gave
// it, as a cell of its own would have it; 0 for a table never laid out.
Integer TableColWidth(TInForm& t, Integer col) {
  for (Integer r = 0; r < t.RowCount(); ++r)
    if (col < t.Rows->GetRow(r)->Count())
      if (TInFormCell* cell = t.GetCell(r, col))
        if (cell->ColSpan == 1) return cell->Width;
  if (!t.LayoutState || col >= Integer(t.LayoutState->ColWidths.size())) return 0;
  return t.LayoutState->ColWidths[size_t(col)] + t.ScaleX(2 * t.GetCellPadding());
}

// The laid-out height + 2 of a row's first single-row cell. A row that only cells merged over
// several rows cover has the height the layout gave it, as a cell of its own would have it; 0
// for a table never laid out.
Integer TableRowHeight(TInForm& t, Integer row) {
  TInFormRows* r = t.Rows->GetRow(row);
  for (Integer c = 0; c < r->Count(); ++c)
    if (TInFormCell* cell = r->GetCell(c))
      if (cell->RowSpan == 1) return cell->Height + 2;
  if (!t.LayoutState || row >= Integer(t.LayoutState->RowHeights.size())) return 0;
  return t.LayoutState->RowHeights[size_t(row)] + t.ScaleY(2 * t.GetCellPadding()) + 2;
}

// Every cell of a table just laid out holds, as its height, the one the import of the table's
// next sheet gives it: a cell one row high the height of its row as laid out (the row of the
// sheet, or higher where its text needs more room in the sheet's one font, or where a cell
// merged down needs more than the sheet's rows give), a cell merged down that of its rows and
// the room between them. So the layout, the sheet and the import have one fixed point: a table
// read from its own sheet is stored as it was (a cell merged down kept the sum of the first
// sheet's rows while a row it covers came out higher, and the next trip stored another height).
// The number row's height is the layout's own: its cells ask none.
void KeepLaidOutHeights(TInForm& t) {
  if (!t.LayoutState) return;
  const Integer first = t.FirstWrittenRow();
  std::vector<Integer> rows(size_t(t.RowCount()), 0);
  for (Integer r = first; r < t.RowCount(); ++r) rows[size_t(r)] = std::max<Integer>(TableRowHeight(t, r) - 2, 0);
  for (Integer r = 0; r < t.RowCount(); ++r) {
    TInFormRows* row = t.Rows->GetRow(r);
    for (Integer c = 0; c < row->Count(); ++c) {
      TInFormCell* cell = row->GetCell(c);
      if (!cell) continue;
      if (r < first)
        cell->InnerHeight = 0;
      else if (cell->RowSpan <= 1)
        cell->InnerHeight = rows[size_t(r)];
      else
        cell->InnerHeight = SpanSize(t.CellVSpacing, t, r, std::min(r + cell->RowSpan, t.RowCount()) - 1,
                                     [&](Integer rr) { return rows[size_t(rr)]; });
    }
  }
}

Word ClampSize(Integer size) { return Word(std::clamp<Integer>(size, 0, 0xFFFF)); }

// The distance between the grid lines that the import makes of a sheet column Size px wide: the
// width of the column's cells and their two borders. A column of no width has the width of its
// own cells' narrowest, none when only cells merged across cover it (Own false).
Integer ImportedColPitch(Integer size, bool own) {
  return (size > 0 ? size + kFacadeColExtra - kImportColMargin : own ? kOwnCellMinWidth : 0) + 2 * kImportCellBorder;
}

// How much narrower than Content a laid-out cell's lines may become and keep their breaks: what
// the line reaching furthest right leaves were each placed at its paragraph's left start (none
// where a line fills it or runs over); a right-aligned or centred short text leaves room.
Integer LineSlack(const TInForm& t, TInFormCell& cell, Integer content) {
  return std::max<Integer>(content - cell.LinesReachFromStart(t.DeviceScale ? *t.DeviceScale : TDeviceScale()), 0);
}

// A grid column of a table, as the sheet's column widths are fitted to it.
struct TSheetCol {
  Integer Pitch = 0;   // the distance between its grid lines
  Integer Offset = 0;  // how far the import's cells would end from the table's, at its grid line
  bool Own = false;    // whether it has a cell of its own
  Integer Content = 0;  // the width of its own cells' content
  // For each of its own cells, in rising order: how many pixels narrower its content may come
  // back and keep its lines, the room its widest line leaves (none where a text fills its cell
  // to the pixel).
  std::vector<Integer> Slacks;
  // The cells merged across that end in it: the first column of each and the content it needs
  // to keep its lines (where its furthest-reaching line ends).
  std::vector<std::pair<size_t, Integer>> Spans;
};

// The sheet's column widths for a table's grid columns. A column of 5 px and more is written as
// wide as the import makes it again; the sheet cannot hold one narrower (a sheet column of 0 px
// comes in 2 px, or 3 with a cell of its own, one of 1 px 5 px), nor two of 1 px side by side.
// The widths are chosen so that no cell the import makes ends more than a pixel from where the
// table's cell ends (what a narrow column gains or loses is given back by its neighbours), and
// of those, with the grid lines the nearest to the table's: a table that the sheet holds as it
// is is written so (a grid column 1 px wide came back 4 px, and every boundary after it moved
// 3 px). Before the nearest grid lines comes the content: a column whose own cells' text would
// wrap anew in the import's narrower content (the import's cells keep two borders between their
// contents, a table of shared borders one) gets the pixel its text needs where the grid lines
// allow it, so that its rows keep their lines. Where the grid lines cannot give every cell its
// text, the fewest cells go without (a cell a pixel short wraps anew as one three pixels short
// does, and its row grows as high), then the fewest pixels.
std::vector<Integer> SheetColWidths(const std::vector<TSheetCol>& grid) {
  // By column, for each drift of the import's grid line from the table's (-kDrift .. kDrift)
  // and the drifts of the grid lines where cells merged across that end further on begin (a
  // cell's content rests on both its lines, so paths that meet at one drift may still differ
  // for it): the least cost of the columns so far (TCost), the state before the column and its
  // width.
  constexpr Integer kDrift = 8;
  constexpr size_t kMaxStates = 64;  // past it a column keeps the cheapest paths
  // (pixels beyond the one a cell may end off, cells short of their text, pixels they lack, drift)
  using TCost = std::tuple<Integer, Integer, Integer, Integer>;
  using TKey = std::vector<Integer>;  // the drift of the column's grid line, then those of open[c]
  struct TStep {
    TCost Cost;
    TKey From;
    Integer Width = 0;
  };
  // The grid lines (by the column they end) where a cell ending after column C begins, whose
  // drifts the states after column C carry; a cell beginning at the table's left edge needs none.
  std::vector<std::vector<size_t>> open(grid.size());
  for (size_t last = 0; last < grid.size(); ++last)
    for (const auto& span : grid[last].Spans)
      for (size_t c = span.first; span.first > 0 && c < last; ++c) open[c].push_back(span.first - 1);
  for (auto& o : open) {
    std::sort(o.begin(), o.end());
    o.erase(std::unique(o.begin(), o.end()), o.end());
  }
  auto driftAt = [&](const TKey& key, size_t c, size_t line) {
    if (line == c) return key[0];
    return key[1 + size_t(std::lower_bound(open[c].begin(), open[c].end(), line) - open[c].begin())];
  };
  std::vector<std::map<TKey, TStep>> steps(grid.size());
  const std::map<TKey, TStep> start{{TKey{0}, TStep{TCost{0, 0, 0, 0}, {}, 0}}};
  for (size_t c = 0; c < grid.size(); ++c) {
    const std::map<TKey, TStep>& before = c == 0 ? start : steps[c - 1];
    for (const auto& [fromKey, was] : before) {
      const Integer from = fromKey[0];
      // The width that keeps the grid line, those about it, and the two narrowest.
      const Integer exact = grid[c].Pitch - from - ImportedColPitch(1, grid[c].Own) + 1;
      for (Integer width : {exact, exact - 2, exact - 1, exact + 1, exact + 2, Integer(0), Integer(1)}) {
        if (width < 0) continue;
        const Integer drift = from + ImportedColPitch(width, grid[c].Own) - grid[c].Pitch;
        if (drift < -kDrift || drift > kDrift) continue;
        // The import's content is its grid column less its two cell borders.
        const Integer taken = grid[c].Content - (ImportedColPitch(width, grid[c].Own) - 2 * kImportCellBorder);
        Integer shortCells = 0, shortfall = 0;
        for (Integer slack : grid[c].Slacks) {
          if (slack >= taken) break;
          ++shortCells;
          shortfall += taken - slack;
        }
        // A cell merged across gets its grid columns' pitches and the drifts of its two grid
        // lines.
        for (const auto& [first, need] : grid[c].Spans) {
          const Integer begin = first == 0 ? 0 : c == 0 ? 0 : driftAt(fromKey, c - 1, first - 1);
          Integer pitches = 0;
          for (size_t j = first; j <= c; ++j) pitches += grid[j].Pitch;
          const Integer lacks = need - (pitches + drift - begin - 2 * kImportCellBorder);
          if (lacks > 0) ++shortCells, shortfall += lacks;
        }
        const TCost cost{std::get<0>(was.Cost) + std::max<Integer>(std::abs(drift + grid[c].Offset) - 1, 0),
                         std::get<1>(was.Cost) + shortCells, std::get<2>(was.Cost) + shortfall,
                         std::get<3>(was.Cost) + std::abs(drift)};
        TKey key{drift};
        for (size_t line : open[c]) key.push_back(line == c ? drift : driftAt(fromKey, c - 1, line));
        auto [it, added] = steps[c].try_emplace(std::move(key), TStep{cost, fromKey, width});
        if (!added && cost < it->second.Cost) it->second = {cost, fromKey, width};
      }
    }
    // Too many states: the cheapest of each drift and the cheapest others stay.
    if (steps[c].size() > kMaxStates) {
      std::vector<std::pair<TCost, TKey>> order;
      std::map<Integer, TCost> best;
      for (const auto& [key, step] : steps[c]) {
        order.push_back({step.Cost, key});
        auto [it, added] = best.try_emplace(key[0], step.Cost);
        if (!added) it->second = std::min(it->second, step.Cost);
      }
      std::stable_sort(order.begin(), order.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
      size_t kept = 0;
      for (const auto& [cost, key] : order)
        if (kept < kMaxStates || cost == best[key[0]]) ++kept;
        else steps[c].erase(key);
    }
  }
  std::vector<Integer> widths(grid.size(), 0);
  if (grid.empty()) return widths;
  // Columns of no width side by side beyond what the drifts reach (a table of negative spacing
  // between cells of no width): each column is written for itself.
  if (steps.back().empty()) {
    for (size_t c = 0; c < grid.size(); ++c)
      widths[c] = std::max<Integer>(grid[c].Pitch - ImportedColPitch(1, grid[c].Own) + 1, 0);
    return widths;
  }
  const TKey* at = nullptr;
  for (const auto& [key, step] : steps.back())
    if (!at || step.Cost < steps.back().at(*at).Cost) at = &key;
  for (size_t c = grid.size(); c-- > 0;) {
    const TStep& step = steps[c].at(*at);
    widths[c] = std::max<Integer>(step.Width, 0);
    at = &step.From;
  }
  return widths;
}

// The sheet's column widths and row heights are those the import turns back into the cells\'
// widths and heights (it takes kImportColMargin and kImportRowMargin off what the facade reads,
// which gives a column kFacadeColExtra more than it was set to), so that a table taken in from
// its own sheet has the columns and rows it had.
void ExportTable(TExcelRW& rw, TInForm& t, TFormat& styles) {
  const Integer cols = std::min(t.ColCount(), kMaxSheetCols);
  const Integer end = std::min(t.RowCount(), t.FirstWrittenRow() + kMaxSheetRows);
  // A sheet's column is the distance between two grid lines: a column is written the distance
  // between its table's grid lines (a cell's width and the room its table gives it beside the
  // cell: its borders and the spacing between cells), so that a table of another look than the
  // import's keeps its columns' widths; SheetColWidths fits what the sheet cannot hold as it is.
  const TInFormFormatDoing* st = t.LayoutState.get();
  const bool laidOut = st && Integer(st->ColLefts.size()) >= cols && Integer(st->ColWidths.size()) >= cols;
  const Integer room = t.ScaleX(2 * t.CellBorderWidth + t.CellHSpacing);
  std::vector<TSheetCol> grid(static_cast<size_t>(cols));
  Integer line = 0;  // the table's grid line after column C, from the first
  for (Integer c = 0; c < cols; ++c) {
    TSheetCol& col = grid[size_t(c)];
    col.Pitch = TableColWidth(t, c) + room;
    line += col.Pitch;
    // Where the cells of the column end, from the table's left edge: the import's end where its
    // grid line is, less its right cell border.
    const Integer right = laidOut ? st->ColLefts[size_t(c)] + st->ColWidths[size_t(c)] +
                                        t.ScaleX(2 * t.GetCellPadding())
                                  : line - kImportCellBorder;
    col.Offset = line - kImportCellBorder - right;
    // The content of a cell of the column: its grid column less the room the table gives
    // beside it and its padding.
    col.Content = col.Pitch - room - t.ScaleX(2 * t.GetCellPadding());
    for (Integer r = t.FirstWrittenRow(); r < end; ++r)
      if (c < t.Rows->GetRow(r)->Count())
        if (TInFormCell* cell = t.GetCell(r, c); cell && cell->ColSpan == 1) {
          col.Own = true;
          if (laidOut) col.Slacks.push_back(LineSlack(t, *cell, col.Content));
        }
    std::sort(col.Slacks.begin(), col.Slacks.end());
  }
  // The cells merged across, by the column they end in: the content they need, as the slack of
  // a column's own cells (a cell's content is its grid columns' pitches less the room beside it).
  for (Integer r = t.FirstWrittenRow(); laidOut && r < end; ++r)
    for (Integer c = 0; c < std::min(t.Rows->GetRow(r)->Count(), cols); ++c)
      if (TInFormCell* cell = t.GetCell(r, c); cell && cell->ColSpan > 1) {
        const Integer last = std::min(c + cell->ColSpan, cols) - 1;
        Integer content = -room - t.ScaleX(2 * t.GetCellPadding());
        for (Integer j = c; j <= last; ++j) content += grid[size_t(j)].Pitch;
        grid[size_t(last)].Spans.push_back({size_t(c), content - LineSlack(t, *cell, content)});
      }
  // The sheet prints the whole table: its last rows and columns too when their cells show
  // nothing, which the import then still takes for the table's.
  rw.SetPrintArea(TRect{0, 0, cols - 1, end - t.FirstWrittenRow() - 1});
  const std::vector<Integer> widths = SheetColWidths(grid);
  for (Integer c = 0; c < cols; ++c) rw.SetColWidths(c, c, ClampSize(widths[size_t(c)]));
  // The sheet holds the rows as printed, without the number row: table row R is sheet row
  // R - first.
  const Integer first = t.FirstWrittenRow();
  for (Integer r = first; r < end; ++r) {
    const Integer sr = r - first;
    rw.SetRowHeights(sr, sr, ClampSize(TableRowHeight(t, r) - 2 + kImportRowMargin));
  }
  for (Integer r = first; r < end; ++r)
    for (Integer c = 0; c < std::min(t.Rows->GetRow(r)->Count(), cols); ++c) {
      TInFormCell* cell = t.GetCell(r, c);
      if (!cell) continue;
      const Integer sr = r - first;
      // A range past the sheet's last column is clipped to it.
      const Integer lastCol = std::min(c + cell->ColSpan - 1, cols - 1);
      const Integer lastRow = std::min(sr + cell->RowSpan, end - first) - 1;
      TCellObject& sc = rw.GetCell(c, sr);
      if (lastCol != c || lastRow != sr) sc.MergeTo(lastCol, lastRow);
      const UTF8String text = CellPlainText(*cell, styles);
      // A cell an import made of a sheet's formula, number or text is written as what the sheet's
      // cell was while its text is what that cell showed (TInFormCell::SheetFormat). Any other
      // cell of blanks alone stays an empty sheet cell: a sheet's cell of spaces shows nothing yet
      // is not empty to its formulas, sorting and searches for blank cells. Its font goes with it,
      // so it comes back as high as it was.
      double kept = 0;
      const bool hasKept = KeptSheetValue(*cell, kept);
      if (const UTF8String typed = KeptTypedValue(*cell, text); !typed.empty())
        rw.GetCell(c, sr).SetTypedValue(typed, WholeTextToUtf8(cell->SheetFormat));
      else if (!cell->SheetFormat.empty() || hasKept)
        rw.GetCell(c, sr).SetShownText(text, WholeTextToUtf8(cell->SheetFormat), hasKept ? &kept : nullptr);
      else if (!IsBlank(text))
        rw.GetCell(c, sr).SetText(text);
      rw.GetCell(c, sr).SetFillColor(cell->Color == clNone ? TColor(0xFFFFFF) : cell->Color);
      rw.GetCell(c, sr).SetWordBreak(true);
      TBoderVisible* visible = cell->VisibleBorders();
      const bool edges[4] = {visible->Left, visible->Top, visible->Right, visible->Bottom};
      for (Integer e = 0; e < 4; ++e) {
        if (!edges[e]) continue;
        const Byte style = Byte(GetCellEdgeLineWeight(cell, e));
        for (Integer rr = sr; rr <= lastRow; ++rr)
          for (Integer cc = c; cc <= lastCol; ++cc) {
            TCellObject& edge = rw.GetCell(cc, rr);
            switch (e) {
              case 0: edge.SetLeftBorderStyle(style); break;
              case 1: edge.SetTopBorderStyle(style); break;
              case 2: edge.SetRightBorderStyle(style); break;
              default: edge.SetBottomBorderStyle(style); break;
            }
          }
      }
      TCellObject& out = rw.GetCell(c, sr);
      // The sheet cell's font is that of its text: a check-box cell's caption, not the picture
      // font of its box, which the cell's text shows as a character of its own.
      Integer item = FirstTextItem(*cell);
      while (item >= 0 && item + 1 < cell->ItemCount() &&
             IsPictureFont(ItemFace(*cell, styles, item)) && cell->IsTextItem(item + 1))
        ++item;
      if (item >= 0) {
        const TFontEx* font = styles.kxTextFormats.GetItem(cell->GetItemStyle(item));
        TKxCellFont& f = out.Font();
        f.SetCharset(Byte(font->Charset));
        f.SetName(font->FaceUtf8());
        f.SetSize(font->Size);
        f.SetColor(font->Color);
        f.SetBold(font->DocuFormat & fsBold);
        f.SetItalic(font->DocuFormat & fsItalic);
        f.SetUnderline(font->DocuFormat & fsUnderline);
        f.SetStrikeOut(font->DocuFormat & fsStrikeOut);
      }
      const TParagra* para = styles.kxSegFormats.GetItem(cell->ItemCount() > 0 ? cell->GetItem(0)->ParaNo : 0);
      out.SetHorzAlign(para->Alignment == phaRight ? 3 : para->Alignment == phaCenter ? 2 : 1);
      out.SetVertAlign(cell->VAlign == vaCenter ? 1 : cell->VAlign == vaBottom ? 2 : 0);
    }
}

// What of the table a sheet cannot hold (ExportTable leaves it out), in words (Name names the
// table: "表格“form0”", "第 2 个表格"): its columns past the sheet's last and its rows past the
// sheet's last, with the cells that begin there; empty when the sheet holds it whole.
std::string PastTheSheet(TInForm& t, const std::string& name) {
  const Integer first = t.FirstWrittenRow();
  const Integer rows = t.RowCount() - first, cols = t.ColCount();
  if (rows <= kMaxSheetRows && cols <= kMaxSheetCols) return std::string();
  Int64 cells = 0;
  for (Integer r = first; r < t.RowCount(); ++r)
    for (Integer c = 0; c < t.Rows->GetRow(r)->Count(); ++c)
      if (t.GetCell(r, c) && (c >= kMaxSheetCols || r - first >= kMaxSheetRows)) ++cells;
  std::string size, past;
  if (cols > kMaxSheetCols) {
    size = std::to_string(cols) + " 列";
    past = "第 " + std::to_string(kMaxSheetCols + 1) + " 到 " + std::to_string(cols) + " 列";
  }
  if (rows > kMaxSheetRows) {
    size += (size.empty() ? "" : "、") + std::to_string(rows) + " 行";
    past += (past.empty() ? "" : "和") + std::string("第 ") + std::to_string(kMaxSheetRows + 1) + " 到 " +
            std::to_string(rows) + " 行";
  }
  return name + "有 " + size + ", XLS 工作表最多 " + std::to_string(kMaxSheetCols) + " 列、" +
         std::to_string(kMaxSheetRows) + " 行: " + past + "的 " + std::to_string(cells) + " 个单元格没有导出";
}

// A table's name longer than a sheet's name may be, in words (empty when it is not): the sheet
// holds its first characters.
std::string NameCutForTheSheet(const AnsiString& table, const AnsiString& sheet) {
  const size_t chars = SplitChars(table).size();
  if (chars <= kMaxSheetNameChars) return std::string();
  return "表格“" + AnsiToUtf8(table, 936) + "”的名字有 " + std::to_string(chars) + " 个字符, XLS 工作表名最多 " +
         std::to_string(kMaxSheetNameChars) + " 个字符: 工作表名是“" + AnsiToUtf8(sheet, 936) + "”";
}

}  // namespace

std::vector<AnsiString> MakeSheetNames(const std::vector<AnsiString>& tableNames) {
  std::vector<AnsiString> names;
  std::vector<std::string> folded;
  for (size_t i = 0; i < tableNames.size(); ++i) {
    std::vector<std::string> chars = SplitChars(tableNames[i]);
    for (std::string& ch : chars)
      if (ch.size() == 1 && (std::string(":\\/?*[]").find(ch[0]) != std::string::npos ||
                             Byte(ch[0]) < ' '))
        ch = "_";
    while (!chars.empty() && (chars.back() == " " || chars.back() == "'")) chars.pop_back();
    while (!chars.empty() && (chars.front() == " " || chars.front() == "'")) chars.erase(chars.begin());
    if (chars.empty()) chars = SplitChars("Sheet" + AnsiString(std::to_string(i + 1)));
    AnsiString name = JoinChars(chars, kMaxSheetNameChars);
    for (Integer n = 2; std::find(folded.begin(), folded.end(), FoldCase(name)) != folded.end(); ++n) {
      const std::string suffix = " (" + std::to_string(n) + ")";
      name = JoinChars(chars, kMaxSheetNameChars - suffix.size()) + suffix;
    }
    names.push_back(name);
    folded.push_back(FoldCase(name));
  }
  return names;
}

namespace {

// The import's bound on what a workbook costs: each position of a sheet's used range becomes a
// table cell of a few KB (one cell at IV65536 makes a used range of 65536 rows), and the import
// adds a row of column numbers to every table. Each sheet's table, its number row included, must
// be one a table may be (TableSize.h), and the positions of all of them together stay within
// MaxPositions. Asked while the book is read (its ReadSizeCheck: the reach of the cells read so
// far, so that a book past the bound is refused before it is read whole), and of the tables the
// sheets give once it is.
class TSheetSizes {
 public:
  TSheetSizes(const std::string& name, Integer maxPositions) : name_(name), maxPositions_(maxPositions) {}
  // False, with Refusal saying why, when the sheet's table of Rows × Cols is past the bound.
  bool Fits(Integer sheet, Integer rows, Integer cols) {
    cols = std::min(cols, kMaxSheetCols);
    const Int64 positions = rows > 0 && cols > 0 ? Int64(rows + 1) * cols : 0;
    positions_[sheet] = positions;
    Int64 total = 0;
    for (const auto& [s, p] : positions_) total += p;
    const std::string limits = "导入的工作表最多 " + std::to_string(kMaxTableRows - 1) +
                               " 行, 全部工作表合计最多 " + std::to_string(maxPositions_) +
                               " 个单元格 (连同导入时每个表格加上的编号行)";
    if (positions > 0 && (!TableSizeFits(Int64(rows) + 1, cols) || positions > maxPositions_)) {
      Refusal = "Excel 文件 " + name_ + " 的第 " + std::to_string(sheet + 1) + " 个工作表太大 (" +
                std::to_string(rows) + " 行, " + std::to_string(cols) + " 列), 不能导入: " + limits;
      return false;
    }
    if (total > maxPositions_) {
      Refusal = "Excel 文件 " + name_ + " 的工作表合计太大 (到第 " + std::to_string(sheet + 1) +
                " 个工作表已有 " + std::to_string(total) + " 个单元格), 不能导入: " + limits;
      return false;
    }
    return true;
  }
  std::string Refusal;

 private:
  std::string name_;
  Integer maxPositions_;
  std::map<Integer, Int64> positions_;  // by sheet
};

// The tables of the workbook the facade opened (Name names it in messages); Sizes watched its
// reading.
bool ImportWorkbook(TFacade& facade, TSheetSizes& sizes, TCusPageWeaver& target, const std::string& name,
                    std::string& error, std::string* notice) {
  TExcelRW& rw = *facade.Rw;
  if (!sizes.Refusal.empty()) {
    error = sizes.Refusal;
    return false;
  }
  if (notice) *notice = XlsReadLossesNotice(rw.ReadLosses());
  if (!facade.Messages.empty() || rw.GetSheetCount() == 0) {
    error = "不能读取 Excel 文件 " + name;
    const std::string why = facade.TakeMessages();
    if (!why.empty()) error += " (" + why + ")";
    return false;
  }
  // The tables the sheets give (their used ranges, and this program's print areas) are bounded
  // again before any of them is built.
  for (Integer s = 0; s < rw.GetSheetCount(); ++s) {
    const auto [cols, rows] = SheetTableSize(rw, s);
    if (!sizes.Fits(s, rows, cols)) {
      error = sizes.Refusal;
      return false;
    }
  }
  const Integer before = target.GetItemCount();
  TFormulaCheck formulas(rw);
  for (Integer s = 0; s < rw.GetSheetCount(); ++s) ImportSheet(rw, s, target, formulas);
  if (target.GetItemCount() == before) {
    error = "Excel 文件 " + name + " 中没有数据";
    return false;
  }
  // A cell whose text needs more room in the sheet's font than the sheet's row gives (the sheet
  // holds one font a cell) makes its row higher than the sheet says: the tables hold the heights
  // they are laid out at, as their next sheet writes them, so that what was read is what the
  // document keeps. They are laid out with their number row, as the editor shows them (the
  // layout gives a table's first row the number row's height).
  target.AddTableNumberRows();
  TkxCustomValue& doc = *target.GetValue();
  for (Integer i = before; i < doc.ItemCount(); ++i)
    if (auto* t = dynamic_cast<TInForm*>(doc.GetItem(i))) KeepLaidOutHeights(*t);
  return true;
}

}  // namespace

namespace {

// Opens the workbook with Open (from a file or a stream), its reading watched by the import's
// bound, and imports its tables.
bool ImportBook(TCusPageWeaver& target, const std::string& name, Integer maxPositions, std::string& error,
                std::string* notice, const std::function<void(TExcelRW& rw)>& open) {
  TFacade facade;
  TSheetSizes sizes(name, maxPositions);
  facade.Rw->Book().ReadSizeCheck = [&sizes](Integer sheet, Integer rows, Integer cols) {
    return sizes.Fits(sheet, rows, cols);
  };
  open(*facade.Rw);
  facade.Rw->Book().ReadSizeCheck = nullptr;
  return ImportWorkbook(facade, sizes, target, name, error, notice);
}

}  // namespace

bool ImportXlsTables(TCusPageWeaver& target, const std::string& fileName, std::string& error,
                     std::string* notice) {
  return ImportBook(target, fileName, kMaxImportPositions, error, notice,
                    [&](TExcelRW& rw) { rw.OpenFile(fileName); });
}

bool ImportXlsTables(TCusPageWeaver& target, TStream& stream, const std::string& name,
                     std::string& error, Integer maxPositions, std::string* notice) {
  return ImportBook(target, name, maxPositions, error, notice, [&](TExcelRW& rw) { rw.OpenStream(stream); });
}

bool ExportXlsTables(TCusPageWeaver& editor, const std::string& fileName, TXlsExportReport& report) {
  report = TXlsExportReport();
  TFacade facade;
  TExcelRW& rw = *facade.Rw;
  TkxCustomValue* doc = editor.GetValue();
  std::vector<TInForm*> tables;
  std::vector<AnsiString> tableNames;
  for (Integer i = 0; i < doc->ItemCount(); ++i)
    if (auto* t = dynamic_cast<TInForm*>(doc->GetItem(i))) {
      tables.push_back(t);
      tableNames.push_back(doc->GetItemText(i));
    }
  const std::vector<AnsiString> sheetNames = MakeSheetNames(tableNames);
  // Every sheet stands before any cell is written: a formula refers to the sheets after its own.
  for (size_t k = 0; k < tables.size(); ++k)
    if (!rw.AddSheet(AnsiToUtf8(sheetNames[k], 936))) {
      report.Error = facade.TakeMessages();
      return false;
    }
  for (size_t k = 0; k < tables.size(); ++k) {
    rw.SetActiveSheet(Integer(k));
    if (tables[k]->IsEmpty()) continue;
    ExportTable(rw, *tables[k], *editor.GetStyle());
    const std::string name = tableNames[k].empty() ? "第 " + std::to_string(k + 1) + " 个表格"
                                                   : "表格“" + AnsiToUtf8(tableNames[k], 936) + "”";
    if (std::string past = PastTheSheet(*tables[k], name); !past.empty()) report.LeftOut.push_back(std::move(past));
  }
  for (size_t k = 0; k < tables.size(); ++k)
    if (std::string cut = NameCutForTheSheet(tableNames[k], sheetNames[k]); !cut.empty())
      report.LeftOut.push_back(std::move(cut));
  // A document without tables still gives a workbook: one empty sheet.
  if (tables.empty()) rw.AddSheet("Sheet1");
  try {
    rw.SaveToFile(fileName);
  } catch (const Exception&) {
  }
  if (!facade.Messages.empty()) {
    report.Error = "不能写入文件 " + fileName + " (" + facade.TakeMessages() + ")";
    report.Failure = rw.LastError();
    return false;
  }
  report.CutCells = rw.CutCells();
  return true;
}

std::string XlsCutCellsNotice(const std::vector<std::string>& cells) {
  if (cells.empty()) return std::string();
  return std::to_string(cells.size()) + " 个单元格的文字超过 XLS 单元格最多能存的 " +
         std::to_string(XlsMaxCellChars) + " 个字符, 文件中只有前 " + std::to_string(XlsMaxCellChars) +
         " 个字符: " + XlsCellList(cells);
}

std::string XlsLeftOutNotice(const std::vector<std::string>& leftOut) {
  std::string notice;
  for (const std::string& line : leftOut) notice += (notice.empty() ? "" : "; ") + line;
  return notice;
}

std::string XlsReadLossesNotice(const TBookReadLosses& losses) {
  std::string notice;
  if (losses.DamagedRecords > 0)
    notice = "工作表中有 " + std::to_string(losses.DamagedRecords) + " 个损坏的记录没有读入: " +
             XlsCellList(losses.DamagedPlaces);
  if (losses.MissingStrings > 0)
    notice += (notice.empty() ? "" : "; ") + std::to_string(losses.MissingStrings) +
              " 个单元格的文字不在文件的字符串表中, 没有读入: " + XlsCellList(losses.MissingStringCells);
  return notice;
}

void InstallXlsHooks() {
  TEditorXlsHooks& hooks = EditorXlsHooks();
  hooks.Import = [](TCusPageWeaver& target, const std::string& fileName, std::string& error,
                    std::string& notice) {
    return ImportXlsTables(target, fileName, error, &notice);
  };
  hooks.Export = [](TCusPageWeaver& editor, const std::string& fileName, std::string& error,
                    std::string& notice) {
    TXlsExportReport report;
    const bool ok = ExportXlsTables(editor, fileName, report);
    error = report.Error;
    notice = XlsCutCellsNotice(report.CutCells);
    if (const std::string left = XlsLeftOutNotice(report.LeftOut); !left.empty())
      notice += (notice.empty() ? "" : "; ") + left;
    return ok;
  };
}

}  // namespace kx
