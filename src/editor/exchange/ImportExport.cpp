// The editor's import and export commands: RTF, foreign documents through the text converters,
// plain text and XLS in; HTML, text, RTF, a BMP picture and XLS out. An import never works on
// the open document: it reads into a document of its own, brings that into the shape of a
// contract (a nested table's text as paragraphs of its cell, no special items, plain tables named "form" + N with a number row,
// no paragraph borders, no page breaks) and then replaces the open document or is inserted at
// the caret.
#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "core/TextRoutines.h"
#include "document/model/DocItem.h"
#include "document/model/ListMarker.h"
#include "document/output/HtmlOutput.h"
#include "document/output/RtfOutput.h"
#include "document/settings/SizeNames.h"
#include "document/styles/StyleSheet.h"
#include "editor/exchange/Converter.h"
#include "editor/exchange/DragDrop.h"
#include "editor/exchange/EditedCell.h"
#include "editor/exchange/FileKind.h"
#include "formats/rtf/RtfBuilder.h"
#include "formats/rtf/RtfReader.h"
#include "formats/text/PlainText.h"
#include "editor/value/DocValue.h"
#include "editor/undo/UndoStack.h"
#include "document/stream/NativeStream.h"
#include "editor/control/PageWeaver.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/controls/Services.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "tables/InForm.h"

namespace kx {

TEditorXlsHooks& EditorXlsHooks() {
  static TEditorXlsHooks hooks;
  return hooks;
}

namespace {

std::vector<TInForm*> TablesOf(TkxCustomValue& doc) {
  std::vector<TInForm*> tables;
  for (Integer i = 0; i < doc.ItemCount(); ++i) {
    // Tables are told by their kind first (a failing cast costs name comparisons).
    TCusDocElement* item = doc.GetItem(i);
    auto* t = item->StyleNo == kxsTable ? dynamic_cast<TInForm*>(item) : nullptr;
    if (!t) continue;
    // The table's own index cache is checked on use; filled here it spares each table of a
    // long document a search through all items when its rows change.
    t->ItemIndexCache = i;
    tables.push_back(t);
  }
  return tables;
}

template <class F>
void ForEachCell(TInForm& table, F f) {
  for (Integer r = 0; r < table.RowCount(); ++r)
    for (Integer c = 0; c < table.Rows->GetRow(r)->Count(); ++c)
      if (TInFormCell* cell = table.GetCell(r, c)) f(cell, r, c);
}

// Deletes one item; when it started a paragraph, the item after it that continued its line
// starts the paragraph instead (with its paragraph style and its page or line break).
void DeleteItemKeepingParagraph(TkxCustomValue& doc, Integer itemNo) {
  TCusDocElement* item = doc.GetItem(itemNo);
  if (itemNo + 1 < doc.ItemCount() && !(item->ItemOptions & kxioSameAsPrev)) {
    TCusDocElement* next = doc.GetItem(itemNo + 1);
    if (next->ItemOptions & kxioSameAsPrev) {
      next->ItemOptions = Byte((next->ItemOptions & ~(kxioSameAsPrev | kxioPageBreakBefore | kxioBR)) |
                               (item->ItemOptions & (kxioPageBreakBefore | kxioBR)));
      next->ParaNo = item->ParaNo;
    }
  }
  doc.DeleteItems(itemNo, 1);
}

// The tables inside a cell become their text: each table in its place is replaced by the
// paragraphs of its cells, row by row and left to right (a table inside one of those first); an
// empty cell adds none. The answer is the number of tables so replaced.
Integer NestedTablesToParagraphs(TkxCustomValue& holder) {
  Integer replaced = 0;
  for (Integer i = holder.ItemCount() - 1; i >= 0; --i) {
    auto* table = holder.GetItemStyle(i) == kxsTable ? dynamic_cast<TInForm*>(holder.GetItem(i)) : nullptr;
    if (!table) continue;
    Integer at = i + 1;
    ForEachCell(*table, [&](TInFormCell* cell, Integer, Integer) {
      replaced += NestedTablesToParagraphs(*cell);
      if (cell->ItemCount() == 1 && cell->IsTextItem(0) && cell->GetItemText(0).empty()) return;
      for (bool first = true; cell->ItemCount() > 0; first = false) {
        AnsiString text = cell->GetItemText(0);
        TCusDocElement* item = cell->TakeItem(0);
        if (first) {
          // The cell's first item begins a paragraph of the holder; a page break stays out.
          item->ItemOptions &= Byte(~(kxioSameAsPrev | kxioBR | kxioPageBreakBefore));
          if (item->ParaNo < 0) item->ParaNo = 0;
        }
        holder.InsertItemAt(at, text, item);
        ++at;
      }
    });
    DeleteItemKeepingParagraph(holder, i);
    ++replaced;
  }
  return replaced;
}

// Tables inside table cells are turned into paragraphs of their cells' text (a cell left without
// items gets its empty one); the answer is how many were.
Integer NestedTablesToParagraphsInCells(TkxCustomValue& doc) {
  Integer replaced = 0;
  for (TInForm* table : TablesOf(doc))
    ForEachCell(*table, [&](TInFormCell* cell, Integer, Integer) {
      replaced += NestedTablesToParagraphs(*cell);
      if (cell->ItemCount() == 0) cell->AddEmptyItem();
    });
  return replaced;
}

// The number a list marker shows, as the text export writes it ("第1条 ", in UTF-16); empty for a
// marker that shows no number (a bullet, a picture).
AnsiString MarkerNumberText(TkxCustomValue& doc, Integer itemNo) {
  auto* marker = dynamic_cast<TFlager*>(doc.GetItem(itemNo));
  const TNodeLevel* level = marker ? marker->GetLevelInfo(doc.GetStyle()) : nullptr;
  if (!level || !level->IsNumberText() || marker->MarkerText.empty()) return AnsiString();
  AnsiString raw;
  marker->SaveText(raw, 0, &doc, std::string(), true, itemNo);
  return raw;
}

// A numbered paragraph's marker becomes its number as text at the paragraph's start, in the
// style of the paragraph's text (its Unicode form, which holds any number).
void MarkerToText(TkxCustomValue& doc, Integer itemNo, AnsiString rawNumber) {
  TFormat& sheet = *doc.GetStyle();
  Integer style = 0;
  for (Integer i = itemNo + 1; i < doc.ItemCount(); ++i)
    if (doc.IsTextItem(i)) {
      style = doc.GetItemStyle(i);
      break;
    }
  if (!sheet.kxTextFormats.GetItem(style)->Unicode) {
    TFontEx unicode(nullptr);
    unicode.Assign(sheet.kxTextFormats.GetItem(style));
    unicode.Unicode = true;
    style = sheet.kxTextFormats.FindOrAdd(style, unicode);
  }
  TCusDocElement* marker = doc.GetItem(itemNo);
  TCusDocElement* item = CreateDocItem(style, &doc);
  item->ParaNo = marker->ParaNo;
  item->ItemOptions = Byte(marker->ItemOptions | kxioUnicode);
  doc.DeleteItems(itemNo, 1);
  Integer at = itemNo;
  doc.InsertItemAt(at, rawNumber, item);
}

// Every item of a kind below 0 other than tables and pictures goes: rules, hotspots, controls,
// bullets, hot pictures, list markers, tabs. A list marker's number is the person's content: it
// stays as text at the start of its paragraph (the numbers are taken from the last paragraph to
// the first, each before the markers ahead of it go).
void DropSpecialItems(TkxCustomValue& doc) {
  for (Integer i = doc.ItemCount() - 1; i >= 0; --i) {
    const Integer kind = doc.GetItemStyle(i);
    if (kind >= 0 || kind == kxsTable || kind == kxsPicture) continue;
    const AnsiString number = kind == kxsListMarker ? MarkerNumberText(doc, i) : AnsiString();
    if (!number.empty())
      MarkerToText(doc, i, number);
    else
      DeleteItemKeepingParagraph(doc, i);
  }
}

// The four sides of the paragraph border off for every paragraph of the document (its cells keep
// theirs): each paragraph style in use is replaced by its copy without sides, found or added.
void ParagraphBordersOff(TkxCustomValue& doc, TFormat& sheet) {
  std::vector<Integer> map(size_t(sheet.kxSegFormats.Count()), -1);
  for (Integer i = 0; i < doc.ItemCount(); ++i) {
    TCusDocElement* item = doc.GetItem(i);
    const Integer old = item->ParaNo;
    if (old < 0 || old >= Integer(map.size())) continue;
    if (map[size_t(old)] < 0) {
      TParagra* style = sheet.kxSegFormats.GetItem(old);
      TBoderVisible* sides = style->GetBorder()->VisibleBorders();
      if (!sides->Top && !sides->Left && !sides->Right && !sides->Bottom) {
        map[size_t(old)] = old;
      } else {
        TParagra copy(nullptr);
        copy.Assign(style);
        // A border of no side is none, with nothing left of the border that was (its spacing, its
        // widths, its colour): the paragraph reads back so from any file it is written to.
        const TBorder none;
        copy.GetBorder()->Assign(&none);
        TBoderVisible* s = copy.GetBorder()->VisibleBorders();
        s->Top = s->Left = s->Right = s->Bottom = false;
        map[size_t(old)] = sheet.kxSegFormats.FindOrAdd(old, copy);
      }
    }
    item->ParaNo = map[size_t(old)];
  }
  // The caret's paragraph style goes with its paragraph: the bordered style it named stays in use
  // otherwise, and the import brings it along though no paragraph has it.
  if (auto* value = dynamic_cast<TDocValue*>(&doc);
      value && value->CurParaStyle >= 0 && value->CurParaStyle < Integer(map.size()) && map[size_t(value->CurParaStyle)] >= 0)
    value->CurParaStyle = map[size_t(value->CurParaStyle)];
}

// Neighbouring texts of one look in one line become one item, as a reading of the same text
// gives them: a list number or a tab made text is one with the text beside it.
// Each text item takes the first style of its look: the reading makes a style of its own for every
// run in capitals, which the host then holds as one, so that texts side by side in one look would
// stay apart there and join only at the next reading.
void OneStyleForEachLook(TkxCustomValue& doc) {
  TFormat* sheet = doc.GetStyle();
  if (!sheet) return;
  TFontExs& styles = sheet->kxTextFormats;
  std::vector<Integer> first(size_t(styles.Count()), -1);
  for (Integer i = 0; i < doc.ItemCount(); ++i) {
    TCusDocElement* item = doc.GetItem(i);
    if (!doc.IsTextItem(i) || item->StyleNo < 0 || item->StyleNo >= styles.Count()) continue;
    Integer& to = first[size_t(item->StyleNo)];
    if (to < 0) to = styles.FindEqualStyle(0, styles.GetItem(item->StyleNo), kAllTextInfos);
    if (to >= 0 && to < item->StyleNo) item->StyleNo = to;
  }
}

void JoinNeighbourTexts(TkxCustomValue& doc) {
  auto* value = dynamic_cast<TDocValue*>(&doc);
  if (!value) return;
  for (Integer i = value->ItemCount() - 1; i > 0; --i)
    if (value->CanJoinItems(i - 1, value->GetItem(i - 1), false, value->GetItem(i))) value->JoinWithNext(i - 1);
}

void PageBreaksOff(TkxCustomValue& doc) {
  for (Integer i = 0; i < doc.ItemCount(); ++i)
    doc.GetItem(i)->ItemOptions &= Byte(~kxioPageBreakBefore);
}

// A document of its own for an import: a hidden editor with a copy of the host's styles, page
// geometry, options, reading options and host hooks, so that what it reads and lays out is what
// the host would read and lay out.
class TImportDocument {
 public:
  explicit TImportDocument(TCusPageWeaver& host) : sheet_(std::make_unique<TFormat>(nullptr)) {
    if (TFormat* s = host.GetStyle()) {
      sheet_->SetTextStyles(&s->kxTextFormats);
      sheet_->SetParaStyles(&s->kxSegFormats);
      sheet_->SetListStyles(&s->kxListFormats);
      // The copies are the host's list styles, identifiers and all: what the import takes of them
      // goes back to the same list styles, not to new ones beside them.
      for (Integer i = 0; i < s->kxListFormats.Count() && i < sheet_->kxListFormats.Count(); ++i)
        sheet_->kxListFormats.GetItem(i)->SetListId(s->kxListFormats.GetItem(i)->GetListId());
    }
    editor_ = std::make_unique<TCusPageWeaver>(nullptr);
    TCusPageWeaver& e = *editor_;
    e.SetBounds(0, 0, std::max<Integer>(host.GetWidth(), 100), std::max<Integer>(host.GetHeight(), 100));
    e.Options = host.Options;
    e.NativeOptions = host.NativeOptions;
    e.RtfOptions = host.RtfOptions;
    e.StyleModeA = host.StyleModeA;
    e.StyleModeB = host.StyleModeB;
    e.LeftMargin = host.LeftMargin;
    e.RightMargin = host.RightMargin;
    e.TopMargin = host.TopMargin;
    e.BottomMargin = host.BottomMargin;
    e.MinTextWidth = host.MinTextWidth;
    e.MaxTextWidth = host.MaxTextWidth;
    e.SetColor(host.GetColor());
    e.TCusPageWeaverPare::AssignEvents(host);
    e.SetRtfReadOptions(host.GetRtfReadOptions());
    e.SetStyle(sheet_.get());
    e.SetUndoLimit(0);
  }
  ~TImportDocument() {
    editor_.reset();
    sheet_.reset();
  }
  TCusPageWeaver& Editor() { return *editor_; }

 private:
  std::unique_ptr<TFormat> sheet_;
  std::unique_ptr<TCusPageWeaver> editor_;
};

// The table names of a document.
std::vector<AnsiString> TableNames(TkxCustomValue& doc) {
  std::vector<AnsiString> names;
  for (Integer i = 0; i < doc.ItemCount(); ++i)
    if (doc.GetItemStyle(i) == kxsTable) names.push_back(doc.GetItemText(i));
  return names;
}

// Tables get a temporary look for an export and their own back afterwards, also when the export
// fails.
class TTableLookRestore {
 public:
  explicit TTableLookRestore(TCusPageWeaver& editor) : editor_(editor) {
    for (TInForm* t : TablesOf(*editor.GetValue())) {
      TSaved s;
      s.Table = t;
      s.BorderWidth = t->BorderWidth;
      s.CellBorderWidth = t->CellBorderWidth;
      s.BorderVSpacing = t->BorderVSpacing;
      s.BorderHSpacing = t->BorderHSpacing;
      s.CellVSpacing = t->CellVSpacing;
      s.CellHSpacing = t->CellHSpacing;
      ForEachCell(*t, [&s](TInFormCell* cell, Integer, Integer) {
        s.InnerWidths.push_back(cell->InnerWidth);
      });
      saved_.push_back(std::move(s));
    }
  }
  ~TTableLookRestore() {
    if (saved_.empty()) return;
    for (TSaved& s : saved_) {
      TInForm* t = s.Table;
      t->BorderWidth = s.BorderWidth;
      t->CellBorderWidth = s.CellBorderWidth;
      t->BorderVSpacing = s.BorderVSpacing;
      t->BorderHSpacing = s.BorderHSpacing;
      t->CellVSpacing = s.CellVSpacing;
      t->CellHSpacing = s.CellHSpacing;
      size_t k = 0;
      ForEachCell(*t, [&](TInFormCell* cell, Integer, Integer) { cell->InnerWidth = s.InnerWidths[k++]; });
      t->MarkChanged();
    }
    if (changed_) {
      try {
        editor_.Reformat();
      } catch (...) {
      }
    }
  }
  bool HasTables() const { return !saved_.empty(); }
  template <class F>
  void Apply(F f) {
    for (TSaved& s : saved_) {
      f(*s.Table);
      s.Table->MarkChanged();
    }
    changed_ = true;
  }

 private:
  struct TSaved {
    TInForm* Table = nullptr;
    Integer BorderWidth = 0, CellBorderWidth = 0, BorderVSpacing = 0, BorderHSpacing = 0,
            CellVSpacing = 0, CellHSpacing = 0;
    std::vector<Integer> InnerWidths;
  };
  TCusPageWeaver& editor_;
  std::vector<TSaved> saved_;
  bool changed_ = false;
};

}  // namespace

// Normalisation -----------------------------------------------------------------------------------

void TCusPageWeaver::NormalizeTableLook() {
  for (TInForm* t : TablesOf(*GetValue())) {
    // The columns keep their widths in the new look: a cell over several columns holds the gaps
    // between them (padding, cell borders, spacing), which the plain look gives another width.
    const Integer gap = 2 * (t->GetCellPadding() + t->CellBorderWidth) + t->CellHSpacing;
    const Integer plainGap = 2;
    ForEachCell(*t, [&](TInFormCell* cell, Integer, Integer) {
      if (cell->ColSpan > 1 && cell->InnerWidth > 0)
        cell->InnerWidth = std::max<Integer>(cell->InnerWidth + (cell->ColSpan - 1) * (plainGap - gap), 0);
      // A cell shaded in the plain look's white shows the table's colour: it holds none of its
      // own, as a cell of the plain look that was never shaded (whose white an export writes).
      if (cell->Color == TColor(0xFFFFFF)) cell->Color = clNone;
    });
    t->Color = TColor(0xFFFFFF);
    t->BorderColor = clNone;
    t->BorderStyle = baColorUse;
    t->BorderWidth = t->BorderVSpacing = t->BorderHSpacing = 0;
    t->CellBorderStyle = baColorBest;
    t->CellBorderWidth = 1;
    t->SetCellPadding(0);
    t->CellVSpacing = t->CellHSpacing = 0;
    t->MarkChanged();
  }
}

void TCusPageWeaver::NumberImportedTables(const std::vector<AnsiString>& taken) {
  TkxCustomValue& doc = *GetValue();
  Integer n = 0;
  for (Integer i = 0; i < doc.ItemCount(); ++i) {
    if (doc.GetItemStyle(i) != kxsTable) continue;
    AnsiString name;
    do name = "form" + AnsiString(std::to_string(n++));
    while (std::find(taken.begin(), taken.end(), name) != taken.end());
    doc.SetItemText(i, name);
  }
}

std::vector<TInForm*> TCusPageWeaver::TablesWithoutNumberRow() {
  std::vector<TInForm*> tables;
  for (TInForm* t : TablesOf(*GetValue()))
    if (!t->NumberRow && !t->IsEmpty() && t->GetCell(0, 0)) tables.push_back(t);
  return tables;
}

bool TCusPageWeaver::AddTableNumberRows(Integer* leftWithout) {
  return AddNumberRows(TablesWithoutNumberRow(), leftWithout);
}

bool TCusPageWeaver::AddNumberRows(const std::vector<TInForm*>& candidates, Integer* leftWithout) {
  std::vector<TInForm*> tables;
  for (TInForm* t : candidates)
    if (TableSizeFits(Int64(t->RowCount()) + 1, t->ColCount())) tables.push_back(t);
  if (leftWithout) *leftWithout = Integer(candidates.size() - tables.size());
  TFormat* sheet = GetStyle();
  if (!sheet || tables.empty()) return false;
  TkxCustomValue& doc = *GetValue();
  const Integer caretStyle = GetCurTextStyle();
  TFontEx number(nullptr);
  number.Assign(sheet->kxTextFormats.GetItem(caretStyle));
  number.Charset = 134;
  number.FontHeight = -14;
  number.StyleEx = 0;
  number.FontName = SongTiFace();
  number.Size = 11;
  number.Color = clBlack;
  // The numbers look the same wherever the caret stood: plain, without the caret text's
  // emphasis, background, shift or spacing, and no link (a paste ends with the caret after its
  // last text, which may be a link).
  number.Jump = false;
  number.JumpCursor = crKxJump;
  number.HoverColor = number.HoverBackColor = clNone;
  number.DocuFormat = 0;
  number.BackColor = clNone;
  number.VShift = 0;
  number.CharScale = 100;
  number.CharSpacing = 0;
  const Integer numberStyle = sheet->kxTextFormats.FindOrAdd(caretStyle, number);

  // The tables are laid out as far as their columns and cells' widths, which do not depend on
  // the cells' lines: those come with the layout at the end. A table's layout depends only on the
  // text width, so when the page fixes that the tables are laid out alone, otherwise the whole
  // document once more.
  auto layOutWidths = [&] {
    // The flag goes when the layout ends, also when it raises.
    struct TWidthsOnly {
      const std::vector<TInForm*>& Tables;
      explicit TWidthsOnly(const std::vector<TInForm*>& t) : Tables(t) {
        for (TInForm* table : Tables) table->Flags |= ifWidthsOnly;
      }
      ~TWidthsOnly() {
        for (TInForm* table : Tables) table->Flags &= Word(~ifWidthsOnly);
      }
    } widthsOnly(tables);
    const bool alone = GetValue()->LayOutItemsAlone([&doc](Integer i) {
      auto* t = dynamic_cast<TInForm*>(doc.GetItem(i));
      return t && (t->Flags & ifWidthsOnly);
    });
    if (!alone) Reformat();
  };
  // The columns as the tables have them: the number row's cells take their widths, so that the
  // row moves no boundary of the table's own rows (the halves of a cell it was split from would
  // widen a narrow column under a wide cell).
  layOutWidths();
  // A cell narrower than its content shows wider: it and the cells merged across over its column
  // take the widths shown (a cell merged across its columns and the room between them), and the
  // tables are laid out again. Columns that only cells merged across cover share their room out
  // by those cells' widths, and the next reading of the table, whose cells have the widths shown,
  // would share it otherwise.
  bool refit = false;
  for (TInForm* t : tables) {
    const TInFormFormatDoing& st = *t->LayoutState;
    const Integer stride = 2 * (t->GetCellPadding() + t->CellBorderWidth) + t->CellHSpacing;
    ForEachCell(*t, [&](TInFormCell* cell, Integer, Integer c) {
      if (cell->Width <= 0 || cell->InnerWidth <= 0 || c + cell->ColSpan > Integer(st.ColWidths.size())) return;
      Integer shown = (cell->ColSpan - 1) * stride;
      for (Integer j = c; j < c + cell->ColSpan; ++j) shown += st.ColWidths[size_t(j)];
      if (shown <= cell->InnerWidth) return;
      cell->InnerWidth = shown;
      refit = true;
    });
  }
  if (refit) layOutWidths();
  std::vector<std::vector<Integer>> columns;
  for (TInForm* t : tables) columns.push_back(t->LayoutState->ColWidths);
  for (size_t k = 0; k < tables.size(); ++k) {
    TInForm* t = tables[k];
    // The row comes with the table, not as an edit of its own: an undo of the insertion that
    // brought the table in takes the table out whole.
    TTableDetached detached(*t);
    t->InsertRowsAt(0, 1, false, 0);
    // The heading rows count the table's rows: the number row above them is one of them, so that
    // the rows a file gave as heading rows stay so (and are written so again).
    if (t->HeadingRowCount > 0) ++t->HeadingRowCount;
    // The new row copied the spans of the row below it: one cell per column.
    for (Integer c = t->ColCount() - 1; c >= 0; --c)
      if (TInFormCell* cell = t->GetCell(0, c))
        if (cell->ColSpan > 1) t->SplitCellIntoCols(0, c, cell->ColSpan);
    if (Integer(columns[k].size()) == t->ColCount())
      for (Integer c = 0; c < t->ColCount(); ++c)
        if (TInFormCell* cell = t->GetCell(0, c)) cell->InnerWidth = columns[k][size_t(c)];
    t->MarkChanged();
  }
  layOutWidths();
  for (TInForm* t : tables) {
    // Every cell keeps the width the layout gave it: its columns' widths, less the overlap of
    // borders that collapse between them (the spacing between cells below nothing).
    const TInFormFormatDoing& st = *t->LayoutState;
    const Integer stride = 2 * (t->GetCellPadding() + t->CellBorderWidth) + t->CellHSpacing;
    ForEachCell(*t, [&](TInFormCell* cell, Integer, Integer c) {
      if (cell->Width <= 0 || c + cell->ColSpan > Integer(st.ColWidths.size())) return;
      Integer width = (cell->ColSpan - 1) * std::min<Integer>(stride, 0);
      for (Integer j = c; j < c + cell->ColSpan; ++j) width += st.ColWidths[size_t(j)];
      cell->InnerWidth = std::max<Integer>(width, 0);
    });
    for (Integer c = 0; c < t->Rows->GetRow(0)->Count(); ++c) {
      TInFormCell* cell = t->GetCell(0, c);
      if (!cell) continue;
      cell->Clear();
      cell->AddAnsiText(AnsiString(std::to_string(c)), numberStyle, TkxTag(), 1);
      cell->VAlign = vaCenter;
    }
    t->NumberRow = true;
    t->MarkChanged();
  }
  Reformat();
  return true;
}

// Imports ----------------------------------------------------------------------------------------

namespace {

enum TNormalise { kxnNone, kxnForeign, kxnRtf };

// The shape of a contract for an imported document (the import's own, so all of it). The notice
// gets what was changed that a person would miss.
void NormaliseImport(TCusPageWeaver& doc, TNormalise how, const std::vector<AnsiString>& taken,
                     std::string& notice) {
  if (how == kxnNone) return;
  TkxCustomValue& value = *doc.GetValue();
  if (how == kxnRtf)
    if (const Integer nested = NestedTablesToParagraphsInCells(value); nested > 0)
      notice += (notice.empty() ? "" : "; ") + std::to_string(nested) +
                " 个单元格中的表格的文字作为段落导入 (合同的单元格中不能有表格)";
  DropSpecialItems(value);
  OneStyleForEachLook(value);
  JoinNeighbourTexts(value);
  doc.NormalizeTableLook();
  if (value.ItemCount() == 0) static_cast<TDocValue&>(value).EnsureFirstItem();
  doc.Reformat();
  ParagraphBordersOff(value, *doc.GetStyle());
  doc.NumberImportedTables(taken);
  PageBreaksOff(value);
  Integer withoutNumberRow = 0;
  doc.AddTableNumberRows(&withoutNumberRow);
  if (const std::string said = TablesWithoutNumberRowNotice(withoutNumberRow); !said.empty())
    notice += (notice.empty() ? "" : "; ") + said;
}

// The styles that nothing of the imported document uses stay behind: the copies of the host's
// styles it was read with, and those that the read made for what the import turned into
// something else (a list whose numbers became text, a bordered paragraph made plain). The
// document brings only the styles it uses to the host, so an import, and an import of what the
// program exported, adds no style that nothing uses.
void DropUnusedStyles(TCusPageWeaver& doc) {
  auto* value = dynamic_cast<TDocValue*>(doc.GetValue());
  if (!value) return;
  TStyleUsageLists usage;
  usage.ConvertTextStyles = usage.ConvertParaStyles = usage.ConvertListStyles = true;
  value->RemoveUnusedStyles(usage);
}

// Whether a document holds anything to import: a table, a picture or other item, or text
// other than blanks.
bool HasContent(TkxCustomValue& doc) {
  for (Integer i = 0; i < doc.ItemCount(); ++i) {
    if (!doc.IsTextItem(i)) {
      if (doc.GetItemStyle(i) != kxsTab) return true;
      continue;
    }
    for (char16_t c : doc.GetItemTextW(i))
      if (c != u' ' && c != u'\t' && c != u'\x3000' && c != u'\xA0') return true;
  }
  return false;
}

}  // namespace

// The open document replaced by a native stream as one undo step: its items go out into the
// step and the stream's come in, their styles merged into the sheet, so that Undo brings the
// whole document back and Redo the stream's. A stream the reader refuses leaves the document as
// it was, without a step.
static bool ReplaceDocument(TCusPageWeaver& host, TStream& stream) {
  TDocValue& v = *host.GetDocValue();
  // A drawing being edited keeps its edits in its item, which the step holds.
  host.StoreOpenDrawing();
  // Without undo (or should the step not open) the old document waits in a stream instead.
  const bool recorded = v.BeginUndoStep(kxukInsert, true);
  TMemoryStream backup;
  if (!recorded) host.SaveNativeStream(backup);
  v.NestUndoGroup(true);
  bool ok = false;
  try {
    v.Deselect(nullptr, false);
    bool needFull = false;
    if (v.ItemCount() > 0) v.DeleteItemRange(0, v.ItemCount() - 1, needFull);
    // The draw lines name the items that went: the new ones are laid out from scratch.
    v.ClearLines();
    TColor color = host.GetColor();
    TStreamInsert params;
    params.BackgroundColor = &color;
    Integer index = 0;
    ok = InsertFromStream(v, stream, index, params) && v.ItemCount() > 0;
    // What came in is recorded, also when the reading stopped early: the step takes it out.
    if (const Integer count = v.ItemCount(); count > 0)
      v.FinishInsertedItems(0, count, needFull, v.RecordItemsInserted(0, count));
    if (ok) host.SetColor(color);
  } catch (const std::exception&) {
    ok = false;
  }
  v.NestUndoGroup(false);
  if (!ok) {
    if (recorded) {
      // The step puts the document back; its redo goes with it.
      v.UndoStep();
      if (v.RedoList->Count() > 0) v.RedoList->Steps.pop_back();
    } else {
      backup.SetPosition(0);
      host.LoadNativeStream(backup);
    }
    host.Reformat();
    return false;
  }
  host.Reformat();
  v.SetCaretAtItem(0, v.IsTextItem(0) ? 1 : 0, true);
  host.Changed();
  return true;
}

// Reads into an import document, normalises it there and hands it over. An import that reads
// nothing (no text, table or picture) changes nothing either. A document with paragraph formats
// of its own is inserted as paragraphs of its own (TCusPageWeaver::InsertParagraphsStream).
static bool RunImport(TCusPageWeaver& host, const std::string& fileName, bool append, TNormalise how,
                      const std::function<bool(TCusPageWeaver& doc, std::string& error)>& read) {
  host.LastFileError.clear();
  host.LastImportNotice.clear();
  if (host.GetReadOnly()) {
    host.LastFileError = "文档是只读的, 不能导入";
    return false;
  }
  TMemoryStream stream;
  std::string notice;
  try {
    TImportDocument import(host);
    TCusPageWeaver& doc = import.Editor();
    std::string error;
    if (!read(doc, error)) {
      host.LastFileError = error.empty() ? "不能读取文件" : error;
      return false;
    }
    if (how != kxnNone) notice = RtfReadNotice(*doc.GetRtfReadOptions());
    if (!HasContent(*doc.GetValue())) {
      host.LastFileError = "文件 " + ExtractFileName(fileName) +
                           " 中没有可以导入的内容 (文字、表格或图片), 合同没有改变";
      return false;
    }
    if (append && host.TablesRefusedAtCaret(*doc.GetValue())) {
      host.LastFileError = "文件 " + ExtractFileName(fileName) +
                           " 中有表格, 表格不能插入到单元格中, 合同没有改变; 请把光标移到表格外面再插入";
      return false;
    }
    NormaliseImport(doc, how, append ? TableNames(*host.GetValue()) : std::vector<AnsiString>(), notice);
    DropUnusedStyles(doc);
    doc.SaveNativeStream(stream);
  } catch (const std::exception& e) {
    host.LastFileError = std::string("导入失败: ") + e.what();
    return false;
  }
  stream.SetPosition(0);
  if (append) {
    const bool inserted =
        how == kxnNone ? host.InsertNativeStream(stream) : host.InsertParagraphsStream(stream);
    if (!inserted) {
      host.LastFileError = "不能在这里插入文件";
      return false;
    }
    host.LastImportNotice = notice;
    return true;
  }
  if (!ReplaceDocument(host, stream)) {
    host.LastFileError = "导入的文档不能读入";
    return false;
  }
  host.LastImportNotice = notice;
  return true;
}

bool TCusPageWeaver::InTableCell() { return GetInnermostEditor()->IsCellEditor(); }

bool TCusPageWeaver::TablesRefusedAtCaret(TkxCustomValue& content) {
  return InTableCell() && !TablesOf(content).empty();
}

bool TCusPageWeaver::TablesRefusedAtCaret(const std::string& bytes, bool rtf) {
  return InTableCell() && DataHoldsTables(*this, bytes, rtf);
}

bool DataHoldsTables(TCusPageWeaver& editor, const std::string& bytes, bool rtf) {
  try {
    // Read as the insertion would read it, but into a document of its own; no file that the
    // data names is read for the look.
    TImportDocument scratch(editor);
    TCusPageWeaver& doc = scratch.Editor();
    doc.GetRtfReadOptions()->ReadLinkedPictures = false;
    TMemoryStream data(bytes);
    if (rtf) {
      doc.LoadRTFFromStream(data);
    } else {
      doc.GetDocValue()->EnsureFirstItem();
      doc.InsertStream(data);
    }
    return !TablesOf(*doc.GetValue()).empty();
  } catch (const std::exception&) {
    // Data that cannot be read is the insertion's to refuse.
    return false;
  }
}

namespace {

// A file of no bytes is no document (the converters would make an empty one of it), and a file
// whose bytes are not of the kind its name says is not read as that kind.
bool RefuseWrongKind(const std::string& fileName, std::string& error) {
  error = FileKindMismatch(fileName);
  return !error.empty();
}

}  // namespace

// What the converter said of the file it read (an undeclared HTML page's encoding in doubt) goes
// before what the import says of the document.
static bool WithConversionNotice(TCusPageWeaver& host, bool ok, const std::string& notice) {
  if (ok && !notice.empty())
    host.LastImportNotice = host.LastImportNotice.empty() ? notice : notice + "; " + host.LastImportNotice;
  return ok;
}

bool TCusPageWeaver::OpenFile(const std::string& fileName, bool append) {
  bool rtf = false;
  std::string conversionNotice;
  const bool ok = RunImport(*this, fileName, append, kxnRtf, [&](TCusPageWeaver& doc, std::string& error) {
    if (!FileExists(fileName)) {
      error = "找不到文件 " + fileName;
      return false;
    }
    if (RefuseWrongKind(fileName, error)) return false;
    // RTF first (whatever the extension); what is not RTF goes to the converter of its kind.
    std::string head(5, '\0');
    {
      std::ifstream in(fileName, std::ios::binary);
      if (!in) {
        error = "不能读取文件 " + fileName;
        return false;
      }
      in.read(head.data(), 5);
      head.resize(size_t(in.gcount()));
    }
    std::string rtfReason;
    if (head == "{\\rtf") {
      rtf = true;
      if (doc.LoadRTFFromFile(fileName)) return true;
      rtfReason = doc.GetRtfReadOptions()->ErrorMessage;
      doc.ClearDocument();
    }
    TFileToFile converter(nullptr);
    converter.TimeoutMs = ConverterTimeoutMs;
    ReportConversion(converter);
    if (converter.ConvertByExtension(fileName, &doc)) {
      conversionNotice = converter.LastNotice;
      return true;
    }
    // The reader's reason (nested too deeply, a table too large, ...) goes with the message.
    error = rtf && converter.LastResult == kxcvNoConverter
                ? "文件 " + ExtractFileName(fileName) + " 不是可读的 RTF 文件" +
                      (rtfReason.empty() ? std::string() : ": " + rtfReason)
                : converter.LastError;
    return false;
  });
  return WithConversionNotice(*this, ok, conversionNotice);
}

void TCusPageWeaver::ReportConversion(TFileToFile& converter) {
  if (!OnConvertProgress) return;
  converter.DoMak = [this](TObject*, Integer percent) {
    if (OnConvertProgress) OnConvertProgress(this, percent);
  };
}

bool TCusPageWeaver::ImportForeignFile(const std::string& fileName, bool append) {
  std::string conversionNotice;
  const bool ok = RunImport(*this, fileName, append, kxnForeign, [&](TCusPageWeaver& doc, std::string& error) {
    if (RefuseWrongKind(fileName, error)) return false;
    TFileToFile converter(nullptr);
    converter.TimeoutMs = ConverterTimeoutMs;
    ReportConversion(converter);
    if (converter.ConvertByExtension(fileName, &doc)) {
      conversionNotice = converter.LastNotice;
      return true;
    }
    error = converter.LastError;
    return false;
  });
  return WithConversionNotice(*this, ok, conversionNotice);
}

bool TCusPageWeaver::LoadTextFile(const std::string& fileName, bool append) {
  const Integer textStyle = GetCurTextStyle(), paraStyle = GetCurParaStyle();
  std::string notice;
  const bool ok = RunImport(*this, fileName, append, kxnNone, [&](TCusPageWeaver& doc, std::string& error) {
    std::string bytes;
    try {
      bytes = ReadFileBytes(fileName);
    } catch (const std::exception&) {
      error = "不能读取文件 " + fileName;
      return false;
    }
    if (!LoadTextBytes(*doc.GetValue(), bytes, textStyle, paraStyle, false)) {
      error = "不能读取文件 " + fileName;
      return false;
    }
    notice = TextReadingNotice(TextBytesReading(bytes));
    return true;
  });
  // A text the reading could not take whole is said, with the code page it was read in.
  if (ok) LastImportNotice = notice;
  return ok;
}

void TCusPageWeaver::ShowImportNotice(const std::string& fileName) const {
  if (LastImportNotice.empty()) return;
  Services().Dialogs->MessageBox("导入 " + ExtractFileName(fileName) + ": " + LastImportNotice, "信息",
                                 MB_OK | MB_ICONINFORMATION);
}

bool TCusPageWeaver::ImportXls(const std::string& fileName, bool append) {
  TEditorXlsHooks& hooks = EditorXlsHooks();
  if (!hooks.Import) {
    LastFileError = "不能导入 Excel 文件";
    return false;
  }
  // What the workbook's damage left out is said after the import.
  std::string notice;
  const bool ok = RunImport(*this, fileName, append, kxnNone, [&](TCusPageWeaver& doc, std::string& error) {
    if (RefuseWrongKind(fileName, error)) return false;
    if (!hooks.Import(doc, fileName, error, notice)) return false;
    // The sheets' tables keep their sheets' names unless the contract they join
    // has a table of that name already.
    if (append) {
      std::vector<AnsiString> taken = TableNames(*GetValue());
      TkxCustomValue& imported = *doc.GetValue();
      for (Integer i = 0; i < imported.ItemCount(); ++i) {
        if (imported.GetItemStyle(i) != kxsTable) continue;
        AnsiString name = imported.GetItemText(i);
        for (Integer n = 0; std::find(taken.begin(), taken.end(), name) != taken.end(); ++n)
          name = "Form" + AnsiString(std::to_string(n));
        imported.SetItemText(i, name);
        taken.push_back(name);
      }
    }
    // The number row lays the tables out (their widths, then the whole document once).
    doc.AddTableNumberRows();
    return true;
  });
  if (ok) LastImportNotice = notice;
  return ok;
}

// Exports ----------------------------------------------------------------------------------------

namespace {

// Runs one export: its error (raised or answered False) goes to the editor's LastFileError.
bool RunExport(TCusPageWeaver& editor, const std::string& fileName, const std::function<bool()>& write) {
  editor.LastFileError.clear();
  bool ok = false;
  try {
    ok = write();
  } catch (const std::exception& e) {
    editor.LastFileError = e.what();
  }
  if (!ok && editor.LastFileError.empty()) editor.LastFileError = "不能写入文件 " + fileName;
  return ok;
}

}  // namespace

bool TCusPageWeaver::ExportToHtml(const std::string& fileName, const AnsiString& title) {
  TTableLookRestore restore(*this);
  if (restore.HasTables())
    restore.Apply([](TInForm& t) {
      t.BorderWidth = 1;
      t.CellBorderWidth = 0;
    });
  LastExportNotice.clear();
  // A picture that cannot be drawn is written as its alternative text, and said.
  THtmlExportFiles run;
  const bool ok = RunExport(
      *this, fileName, [&] { return SaveHTMLToFile(fileName, title, "image", 0, &LastFileError); });
  if (!ok) return false;
  run.Keep();
  if (!run.LeftOut().empty())
    LastExportNotice = std::to_string(run.LeftOut().size()) +
                       " 个图片不能画出, 写成了它的替代文字 (" + run.LeftOut().front() + ")";
  return true;
}

bool TCusPageWeaver::ExportToText(const std::string& fileName) {
  return RunExport(*this, fileName, [&] { return SaveTextToFile(fileName, 100, false, &LastFileError); });
}

bool TCusPageWeaver::ExportToRtf(const std::string& fileName) {
  LastExportNotice.clear();
  TakeRtfPicturesFitted();
  const bool ok = RunExport(*this, fileName, [&] {
    TTableLookRestore restore(*this);
    if (restore.HasTables()) {
      // The cells keep their widths: the boundaries written are the columns' own, which the
      // import (of this program or another) reads back as they are.
      restore.Apply([](TInForm& t) {
        t.CellBorderWidth = 1;
        t.BorderVSpacing = t.BorderHSpacing = t.CellVSpacing = t.CellHSpacing = -1;
      });
      Reformat();
    }
    return GetValue()->SaveRTFToFile(fileName, false, GetEffectiveColor(), &LastFileError);
  });
  // A picture whose data passes what an RTF reader takes went from its pixels: said.
  const std::string fitted = RtfPicturesFittedNotice(TakeRtfPicturesFitted());
  if (ok) LastExportNotice = fitted;
  return ok;
}

bool TCusPageWeaver::ExportToBmp(const std::string& fileName) {
  TRichEditValue* v = GetValue();
  const Integer oldV = GetVScrollPos(), oldH = GetHScrollPos();
  const bool ok = RunExport(*this, fileName, [&] {
    // The picture shows the contract as it stands, the edited cell's text included, laid out
    // and painted as printed: without the tables' number rows, the selection and the marks
    // only the screen shows. The screen's layout comes back afterwards.
    TEditedCellClosed closed(*this);
    struct TAsPrinted {
      TCusPageWeaver& Editor;
      TRichEditValue& Value;
      TAsPrinted(TCusPageWeaver& e, TRichEditValue& v) : Editor(e), Value(v) {
        Value.State |= kxdsPaintAsPrinted;
        Editor.SetPrintingFlag(true);
      }
      ~TAsPrinted() {
        Value.State &= ~Cardinal(kxdsPaintAsPrinted);
        Editor.SetPrintingFlag(false);
        try {
          Editor.Reformat();
        } catch (...) {
        }
      }
    } asPrinted(*this, *v);
    SetHScrollPos(0);
    SetVScrollPos(0, false);
    Reformat();
    const Integer width = std::max<Integer>(v->DocWidth, 0) + LeftMargin + RightMargin;
    const Integer height = v->DocHeight;
    constexpr Int64 kMaxPixels = Int64(200) * 1000 * 1000;
    if (width <= 0 || height <= 0) throw Exception("文档是空的");
    if (Int64(width) * height > kMaxPixels) throw Exception("文档太大, 不能保存为一张图片");
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(width, height);
    TCanvas* canvas = bitmap.Canvas();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clWindow);
    canvas->FillRect(TRect{0, 0, width, height});
    v->PaintLines(*canvas, TRect{0, 0, width, height});
    bitmap.SaveToFile(fileName);
    return true;
  });
  SetHScrollPos(oldH);
  SetVScrollPos(oldV, false);
  Invalidate();
  return ok;
}

bool TCusPageWeaver::ExportToXls(const std::string& fileName) {
  LastExportNotice.clear();
  if (GetItemCount() == 0) {
    LastFileError = SharedMessages().DocumentEmpty;
    return false;
  }
  return RunExport(*this, fileName, [&] {
    // The edited cell's text is in its cell for the export.
    TEditedCellClosed closed(*this);
    TEditorXlsHooks& hooks = EditorXlsHooks();
    if (!hooks.Export) throw Exception("不能导出 Excel 文件");
    // Column widths and row heights are taken from the layout.
    Reformat();
    std::string error, notice;
    if (!hooks.Export(*this, fileName, error, notice))
      throw Exception(error.empty() ? "不能写入文件 " + fileName : error);
    LastExportNotice = notice;
    return true;
  });
}

}  // namespace kx
