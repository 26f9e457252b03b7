// The RTF table builder. Cell content is collected row by row in the rows of a scratch table; at each
// row end the row's cells are placed in the table's grid by their edges in twips, and the union
// of all edges seen so far gives the columns. A cell whose edges enclose several columns spans
// them, so a column that a later row adds inside an earlier cell widens that cell; a position no
// cell covers becomes a filler cell without borders. The table item is built when the table ends.
#include <algorithm>

#include "core/KxErrors.h"
#include "document/model/CustomValue.h"
#include "document/styles/StyleSheet.h"
#include "formats/rtf/RtfBuild.h"
#include "platform/rtl/Arithmetic.h"
#include "tables/InForm.h"

namespace kx {

TRTFTable::~TRTFTable() = default;

namespace {

constexpr Integer kMaxPixels = 32767;

Integer Scale(double f, double v) { return std::clamp(RoundToInt(f * v), -kMaxPixels, kMaxPixels); }

// The rows a table of Cols columns read from RTF keeps (0: as many columns as a table may have):
// every reading gives its tables a number row, which must fit too (TableSize.h).
Integer RowsAReadingKeeps(Integer cols) { return std::max(MaxTableRowsOf(cols) - 1, 0); }

// A table in a cell shows the cell's shading where its own cells have none, and our writer
// shades each of them with the colour it shows: that colour is the holder's, not theirs.
void LeaveShadingToHolder(TInFormCell& holder) {
  for (Integer i = 0; i < holder.ItemCount(); ++i)
    if (auto* nested = dynamic_cast<TInForm*>(holder.GetItem(i)))
      for (Integer r = 0; r < nested->RowCount(); ++r)
        for (Integer c = 0; c < nested->Rows->GetRow(r)->Count(); ++c)
          if (TInFormCell* cell = nested->GetCell(r, c); cell && cell->Color == holder.Color) cell->Color = clNone;
}

}  // namespace

void TRtfBuild::OnTable(TkxDocFormHandler what) {
  switch (what) {
    case dfhFormZero: TableStart(); break;
    case dfhEleEof: if (!tables_.empty()) CellEnd(); break;
    case dfhRowB: if (!tables_.empty()) RowEnd(); break;
    case dfhFormNine: if (!tables_.empty()) TableEnd(); break;
  }
}

TInFormCell* TRtfBuild::ScratchCell(TRTFTable& t, Integer index) {
  TInFormRows* row = t.ScratchRow;
  // A new cell starts without items: what it receives is all it holds.
  while (row->Count() <= index) row->AddCell(true);
  return row->GetCell(index);
}

void TRtfBuild::TableStart() {
  auto t = std::make_unique<TRTFTable>();
  t->Parent = receiving_;
  t->Table.reset(TInForm::CreateSized(0, 0, receiving_, "123"));
  TInForm* table = t->Table.get();
  if (pageBreakPending_ && pageBreakDoc_ == receiving_) {
    table->SetPageBreakBefore(true);
    pageBreakPending_ = false;
  }
  table->BeforeLoading(2);
  table->Color = clNone;
  table->BorderStyle = baColor4;
  table->CellBorderStyle = baColor5;
  table->CellBorderColor = table->BorderColor = table->BorderLightColor = table->CellBorderLightColor =
      clWindowText;
  t->Scratch.reset(TInForm::CreateSized(1, 1, receiving_, "123", true));
  t->Scratch->BeforeLoading(2);
  t->ScratchRow = t->Scratch->Rows->GetRow(0);
  t->SavedRow = rowIndex_;
  t->SavedCell = cellIndex_;
  t->RowCommitted = true;
  rowIndex_ = cellIndex_ = 0;
  receiving_ = ScratchCell(*t, 0);
  tables_.push_back(std::move(t));
}

void TRtfBuild::FillFiller(TInFormCell* cell) {
  Integer style = opts_.TextStyleMode == daOld ? opts_.kxStringFormatIndex : 0;
  TCusDocElement* item = CreateDocItem(style, cell);
  item->ParaNo = TableParaStyle(0);
  if (sheet_->kxTextFormats.GetItem(style)->Unicode) item->ItemOptions |= kxioUnicode;
  cell->AppendItem(AnsiString(), item);
}

void TRtfBuild::CellEnd() {
  TRTFTable& t = *tables_.back();
  TInFormCell* cell = ScratchCell(t, cellIndex_);
  if (cell->ItemCount() == 0) {
    Integer style = opts_.TextStyleMode == daOld ? opts_.kxStringFormatIndex : 0;
    TCusDocElement* item = CreateDocItem(style, cell);
    item->ParaNo = 0;
    t.EmptyCells.push_back({cell, reader_.State().Para, reader_.RunCharFormat()});
    if (sheet_->kxTextFormats.GetItem(style)->Unicode) item->ItemOptions |= kxioUnicode;
    cell->AppendItem(AnsiString(), item);
    RefreshMarker();
  }
  const Integer previous = cellIndex_;
  if (cellIndex_ < kMaxRtfRowCells - 1) ++cellIndex_;
  TInFormCell* next = ScratchCell(t, cellIndex_);
  // A row of more cells than a table may have: its last cell takes the text of every further
  // cell after its own, and the read says so.
  if (cellIndex_ == previous) rowOverflow_ = true;
  receiving_ = next;
}

// The paragraph style of an empty cell's paragraph, when the cell stays a cell of its own.
// Its text, empty, takes the look its paragraph mark has, as an empty paragraph outside a table
// does: the text style of the character formatting in force at the cell's end.
void TRtfBuild::StyleEmptyCell(TRTFTable& t, TInFormCell* cell) {
  for (TRTFTable::TEmptyCell& empty : t.EmptyCells)
    if (empty.Cell == cell && cell->ItemCount() == 1) {
      TCusDocElement* item = cell->GetItem(0);
      item->ParaNo = ParaStyle(empty.Para);
      if (cell->IsTextItem(0)) {
        item->StyleNo = TextStyle(empty.Char, opts_.UnicodeMode == lcOtherL);
        if (sheet_->kxTextFormats.GetItem(item->StyleNo)->Unicode)
          item->ItemOptions |= kxioUnicode;
        else
          item->ItemOptions &= ~kxioUnicode;
      }
      empty.Cell = nullptr;
    }
}

void TRtfBuild::RowEnd() {
  TRTFTable& t = *tables_.back();
  // A row end with no cell ended and nothing read since the row end before it ends no row.
  if (t.RowCommitted && cellIndex_ == 0) return;
  if (rowOverflow_) ++RowsOfTooManyCells;
  rowOverflow_ = false;
  committingRow_ = true;
  try {
    CommitRow(t);
  } catch (...) {
    committingRow_ = false;
    throw;
  }
  committingRow_ = false;
  t.EmptyCells.clear();
  t.RowCommitted = true;
  ++rowIndex_;
  cellIndex_ = 0;
  t.ScratchRow = t.Scratch->Rows->AddRow(1, true);
  receiving_ = ScratchCell(t, 0);
}

Integer TRtfBuild::SnapBoundary(TRTFTable& t, Integer x) {
  auto& b = t.Boundaries;
  // The boundary a twip either side is the same one; a file's boundary may stand at the ends of
  // the number range, so the neighbour is counted wide.
  auto it = std::lower_bound(b.begin(), b.end(), Int64(x) - 1,
                             [](Integer boundary, Int64 v) { return Int64(boundary) < v; });
  if (it != b.end() && *it <= Int64(x) + 1) return *it;
  if (Integer(b.size()) > kMaxTableCols) throw ERtfReadError(rtfTableTooLarge);
  b.insert(it, x);
  return x;
}

void TRtfBuild::SetCellFormat(TRTFTable& t, const TWordCellC& x, const TWordLines& row, Integer left,
                              Integer right, TRtfCellFormat& out) {
  ++t.CellCount;
  out.Color = x.BackColor;
  out.InnerHeight = row.Height > 0 ? Scale(factor_, row.Height) : 0;
  const auto& sides = x.Borders.Sides;
  for (int i = 0; i < 4; ++i) {
    out.Visible[i] = sides[size_t(i)].Kind != 0;
    if (out.Visible[i]) {
      ++t.CellBorderCount;
      t.CellBorderSum += sides[size_t(i)].Width;
    }
  }
  out.BorderColor = sides[0].Color != clNone ? sides[0].Color : sides[1].Color;
  out.BorderLightColor = sides[2].Color != clNone ? sides[2].Color : sides[3].Color;
  // A cell that colours the sides of one pair only (bordered on the right alone) shows that colour
  // on every side it draws: a cell of one colour draws all four in its dark one.
  if (out.BorderColor == clNone) out.BorderColor = out.BorderLightColor;
  if (out.BorderLightColor == clNone) out.BorderLightColor = out.BorderColor;
  if (out.BorderColor != clNone && out.BorderLightColor != clNone && out.BorderColor != out.BorderLightColor)
    t.SingleBorderColors = false;
  if (x.Width != 0 || x.WidthPercent) t.ExplicitCellWidths = true;
  out.WidthFromEdges = !t.ExplicitCellWidths;
  if (t.ExplicitCellWidths)
    out.InnerWidth = x.Width > 0 ? Scale(factor_, x.Width) : x.Width / 50;
  else
    out.InnerWidth = Scale(factor_, double(right) - left);
  out.VAlign = x.VAlign;
}

void TRtfBuild::CommitRow(TRTFTable& t) {
  const TWordLines& row = reader_.RowProps();
  Integer r = t.Rows;
  if (r >= RowsAReadingKeeps(0)) {
    // A row past what a table holds is left out (its content stays in the scratch table, which
    // the table's end frees), and the read says so.
    // The marker of its last paragraph goes with it.
    ++RowsLeftOut;
    lastMarker_ = nullptr;
    lastMarkerPending_ = false;
    return;
  }
  TInForm* table = t.Table.get();
  std::vector<TWordCellC> cells = row.Cells;
  if (Integer(cells.size()) > kMaxRtfRowCells) cells.resize(size_t(kMaxRtfRowCells));
  // Cells that have content but no definition (no "\cellx" for them) still keep it: they get a
  // column of an inch each after the defined ones. Empty cells past the definitions are dropped.
  TInFormRows* scratchRow = t.ScratchRow;
  auto hasContent = [](TInFormCell* cell) {
    Integer n = cell->ItemCount();
    return n > 1 || (n == 1 && !(cell->IsTextItem(0) && cell->GetItemTextLength(0) == 0));
  };
  Integer contentCells = 0;
  for (Integer i = 0; i < scratchRow->Count(); ++i)
    if (hasContent(scratchRow->GetCell(i))) contentCells = i + 1;
  while (Integer(cells.size()) < contentCells) {
    TWordCellC c;
    c.Right = Integer(std::min<Int64>(Int64(cells.empty() ? row.Left : cells.back().Right) + 1440, INT32_MAX / 2));
    cells.push_back(c);
  }
  if (row.Heading) table->HeadingRowCount = r + 1;
  // Spacing and padding.
  Integer sp[4];
  for (int i = 0; i < 4; ++i) sp[i] = row.SpacingTwips[size_t(i)] && row.Spacing[size_t(i)] >= 0 ? row.Spacing[size_t(i)] : 0;
  const auto& rb = row.Borders.Sides;
  if (r > 0) {
    t.VSpacingSum += sp[1] + t.PrevBottomSpacing;
  } else {
    t.TopSpacing = sp[1];
    table->VisibleBorders()->Top = rb[1].Kind != 0;
    table->VisibleBorders()->Left = rb[0].Kind != 0;
    table->VisibleBorders()->Right = rb[2].Kind != 0;
  }
  table->VisibleBorders()->Bottom = rb[3].Kind != 0;
  // A spacing given in twips is used, also one of 0 (cells side by side, each with its own
  // borders, as our writer gives a table of no spacing); none given, or a negative one, lets
  // neighbouring cells share their borders.
  auto given = [&row](int i) { return row.SpacingTwips[size_t(i)] && row.Spacing[size_t(i)] >= 0; };
  t.HSpacingUsed = t.HSpacingUsed || given(0) || given(2);
  t.VSpacingUsed = t.VSpacingUsed || given(1) || given(3);
  t.PrevBottomSpacing = sp[3];
  if (row.SpacingTwips[3]) t.BottomSpacing = sp[3];
  for (int i : {0, 2}) {
    Integer v = row.SpacingTwips[size_t(i)] ? sp[i]
                : row.PaddingTwips[size_t(i)] ? row.Gap - row.Padding[size_t(i)]
                                              : row.Gap;
    t.HSpacingSum = Integer(std::clamp<Int64>(Int64(t.HSpacingSum) + v, INT32_MIN / 2, INT32_MAX / 2));
  }
  if (row.SpacingTwips[0] && row.SpacingTwips[2] && row.PaddingTwips[0] && row.PaddingTwips[2]) {
    t.BorderRoomSum += 2 * Int64(row.Gap) - row.Padding[0] - row.Padding[2] - row.Spacing[0] - row.Spacing[2];
    ++t.BorderRoomCount;
  }
  for (int i = 0; i < 4; ++i) {
    if (rb[size_t(i)].Kind) {
      t.RowBorderSum += rb[size_t(i)].Width;
      ++t.RowBorderCount;
    }
    if (row.PaddingTwips[size_t(i)]) {
      t.PaddingSum += row.Padding[size_t(i)];
      ++t.PaddingCount;
    }
  }
  if (row.Width > t.Width || (row.Width < 0 && t.Width <= 0 && row.Width < t.Width)) t.Width = row.Width;
  t.RowHeights.push_back(row.Height > 0 ? Scale(factor_, row.Height) : 0);
  if (row.AlignmentGiven) t.Alignment = row.Alignment;
  t.TextLeft = std::min<Int64>(t.TextLeft, row.Left);
  TColor light = rb[0].Color != clNone ? rb[0].Color : rb[1].Color;
  TColor dark = rb[2].Color != clNone ? rb[2].Color : rb[3].Color;
  if (light != clNone) table->BorderLightColor = light;
  if (dark != clNone) table->BorderColor = dark;
  // Placement by edges.
  if (t.Boundaries.empty()) {
    t.Boundaries.push_back(row.Left);
    Integer edge = row.Left;
    for (const auto& c : cells) {
      edge = std::max(c.Right, SaturatingAdd(edge, 2));
      SnapBoundary(t, edge);
    }
  }
  Integer left = SnapBoundary(t, row.Left);
  Integer prevIndex = -1;
  // A cell merged across joins the cell before it. Where that is a cell merged down from above, it
  // joins that cell if the cell reaches over it (a cell merged down and across), and is a cell of
  // its own otherwise: it cannot join the cell above without taking places of the rows between.
  bool prevDown = false;
  for (size_t i = 0; i < cells.size(); ++i) {
    const TWordCellC& x = cells[i];
    Integer e = SnapBoundary(t, std::max(x.Right, SaturatingAdd(left, 2)));
    TInFormCell* content = Integer(i) < scratchRow->Count() ? scratchRow->GetCell(Integer(i)) : nullptr;
    TRtfPlacedCell* target = nullptr;
    Integer targetIndex = -1;
    bool down = false;  // the target is a cell merged down from above
    if (x.HMerge == 2 && prevIndex >= 0 && (!prevDown || t.Cells[size_t(prevIndex)].RightX >= e)) {
      targetIndex = prevIndex;
      target = &t.Cells[size_t(prevIndex)];
      target->RightX = std::max(target->RightX, e);
    } else if (x.VMerge == 2 && r > 0) {
      for (size_t k = 0; k < t.Cells.size(); ++k) {
        const TRtfPlacedCell& c = t.Cells[k];
        if (c.Row + c.RowSpan == r && c.LeftX <= left && left < c.RightX) targetIndex = Integer(k);
      }
      if (targetIndex >= 0) {
        target = &t.Cells[size_t(targetIndex)];
        ++target->RowSpan;
        down = true;
      }
    }
    if (target) {
      // The content of a merged cell (normally empty) joins the cell it is merged into.
      if (content && hasContent(content)) {
        if (!target->Content) {
          target->Content = content;
        } else {
          target->Content->MoveItemsFrom(*content);
        }
      }
      prevDown = prevDown || down;
      prevIndex = targetIndex;
    } else {
      TRtfPlacedCell placed;
      placed.Row = r;
      placed.LeftX = left;
      placed.RightX = e;
      placed.Content = content;
      if (content) StyleEmptyCell(t, content);
      SetCellFormat(t, x, row, left, e, placed.Format);
      t.Cells.push_back(placed);
      prevIndex = Integer(t.Cells.size()) - 1;
      prevDown = false;
    }
    left = e;
  }
  ++t.Rows;
  t.LastRow = r;
}

void TRtfBuild::FinishTable(TRTFTable& t) {
  TInForm* table = t.Table.get();
  Integer cols = Integer(t.Boundaries.size()) - 1, rows = t.Rows;
  if (cols <= 0 || rows <= 0) return;
  // A table is as wide as its rows reach: one whose rows reach past the width it asks for (Word's
  // rows moved apart) is sized by its columns, which its boundaries give, not squeezed into that
  // width.
  if (t.Width > 0 && Int64(t.Boundaries.back()) - t.Boundaries.front() > Int64(t.Width) + 15) t.Width = 0;
  // The rows past the places a table holds are left out; their cells stay in the scratch table.
  if (const Integer fit = RowsAReadingKeeps(cols); rows > fit) {
    RowsLeftOut += rows - fit;
    rows = fit;
    lastMarker_ = nullptr;
    lastMarkerPending_ = false;
  }
  auto colOf = [&](Integer x) {
    return Integer(std::lower_bound(t.Boundaries.begin(), t.Boundaries.end(), x) - t.Boundaries.begin());
  };
  std::vector<Integer> owner(size_t(rows) * size_t(cols), -1);
  auto slot = [&](Integer r, Integer c) -> Integer& { return owner[size_t(r) * size_t(cols) + size_t(c)]; };
  std::vector<std::pair<Integer, Integer>> origin(t.Cells.size(), {-1, -1});
  std::vector<std::pair<Integer, Integer>> columns(t.Cells.size(), {0, 0});
  std::vector<Integer> spans(t.Cells.size(), 1);
  // The grid positions of the cells whose width is the distance of their boundaries.
  std::vector<bool> sizedByEdges(size_t(rows) * size_t(cols), false);
  auto EdgeWidth = [&](Integer a, Integer b) {
    return Scale(factor_, double(t.Boundaries[size_t(b)]) - t.Boundaries[size_t(a)]);
  };
  // Every cell takes its own row's place first; only then do cells merged down reach into the
  // rows below, as far as those places are free. A cell merged down over a row whose boundaries
  // differ would otherwise take a place of a cell of that row, and that cell's content with it.
  for (size_t k = 0; k < t.Cells.size(); ++k) {
    TRtfPlacedCell& pc = t.Cells[k];
    Integer a = colOf(pc.LeftX), b = std::min(colOf(pc.RightX), cols);
    if (b <= a || pc.Row >= rows) continue;
    Integer first = pc.Row;
    Integer taker = -1;
    for (Integer c = a; c < b && taker < 0; ++c)
      if (slot(first, c) >= 0) taker = slot(first, c);
    if (taker >= 0) {
      // The place is taken (damaged merges): the content joins the cell that took it.
      TRtfPlacedCell& other = t.Cells[size_t(taker)];
      if (pc.Content && pc.Content->ItemCount() > 0) {
        if (!other.Content)
          other.Content = pc.Content;
        else if (other.Content != pc.Content)
          other.Content->MoveItemsFrom(*pc.Content);
      }
      continue;
    }
    for (Integer c = a; c < b; ++c) slot(first, c) = Integer(k);
    origin[k] = {first, a};
    columns[k] = {a, b};
  }
  for (size_t k = 0; k < t.Cells.size(); ++k) {
    if (origin[k].first < 0) continue;
    const Integer first = origin[k].first, a = columns[k].first, b = columns[k].second;
    Integer span = 1;
    while (span < t.Cells[k].RowSpan && first + span < rows) {
      bool rowFree = true;
      for (Integer c = a; c < b; ++c)
        if (slot(first + span, c) >= 0) rowFree = false;
      if (!rowFree) break;
      for (Integer c = a; c < b; ++c) slot(first + span, c) = Integer(k);
      ++span;
    }
    spans[k] = span;
  }
  // The grid: a cell where a placed cell starts (spanning its block) or where no cell lies (a
  // filler), nil over the rest of a block. Only the cells that stay are made: rows whose
  // boundaries differ make many columns, most of whose positions lie inside merged blocks.
  table->Rows->Clear();
  for (Integer r = 0; r < rows; ++r) {
    TInFormRows* row = table->Rows->AddRow(0, true);
    row->SetCapacity(cols);
    for (Integer c = 0; c < cols; ++c) {
      const Integer k = slot(r, c);
      if (k >= 0 && (origin[size_t(k)].first != r || origin[size_t(k)].second != c)) {
        row->Add(nullptr);
        continue;
      }
      TInFormCell* cell = row->AddCell(true);
      if (k >= 0) {
        cell->RowSpan = spans[size_t(k)];
        cell->ColSpan = columns[size_t(k)].second - columns[size_t(k)].first;
      }
    }
  }
  for (size_t k = 0; k < t.Cells.size(); ++k) {
    if (origin[k].first < 0) continue;
    TInFormCell* cell = table->GetCell(origin[k].first, origin[k].second);
    if (!cell) continue;
    const TRtfCellFormat& f = t.Cells[k].Format;
    cell->Color = f.Color;
    cell->InnerHeight = f.InnerHeight;
    cell->VisibleBorders()->Left = f.Visible[0];
    cell->VisibleBorders()->Top = f.Visible[1];
    cell->VisibleBorders()->Right = f.Visible[2];
    cell->VisibleBorders()->Bottom = f.Visible[3];
    // A border colour that is the table's own stays the table's (clNone), as in a cell that names
    // none: our writer names the colour each cell shows, which reads back as it was.
    cell->BorderColor = f.BorderColor == table->CellBorderColor ? clNone : f.BorderColor;
    cell->BorderLightColor = f.BorderLightColor == table->CellBorderLightColor ? clNone : f.BorderLightColor;
    cell->InnerWidth = f.InnerWidth;
    if (f.WidthFromEdges) {
      // A cell merged across takes the width between its outer boundaries, not its first part's.
      cell->InnerWidth = EdgeWidth(columns[k].first, columns[k].second);
      sizedByEdges[size_t(origin[k].first) * size_t(cols) + size_t(origin[k].second)] = true;
    }
    cell->VAlign = f.VAlign == 1 ? vaBottom : f.VAlign == 2 ? vaCenter : vaTop;
    if (t.Cells[k].Content) cell->MoveItemsFrom(*t.Cells[k].Content);
    if (cell->Color != clNone) LeaveShadingToHolder(*cell);
  }
  for (Integer r = 0; r < rows; ++r)
    for (Integer c = 0; c < cols; ++c) {
      TInFormCell* cell = table->GetCell(r, c);
      if (slot(r, c) >= 0 || !cell) continue;
      cell->VisibleBorders()->Left = cell->VisibleBorders()->Top = false;
      cell->VisibleBorders()->Right = cell->VisibleBorders()->Bottom = false;
      // Aligned at the top, as a cell of the file that names no alignment: a filler written out
      // reads back as such a cell.
      cell->VAlign = vaTop;
      FillFiller(cell);
      // A filler keeps the place its boundaries give it, as any cell sized by them.
      if (!t.ExplicitCellWidths) {
        cell->InnerWidth = EdgeWidth(c, c + 1);
        sizedByEdges[size_t(r) * size_t(cols) + size_t(c)] = true;
      }
    }
  // The table's own properties.
  if (t.SingleBorderColors) table->CellBorderStyle = baColorBest;
  if (table->BorderColor == table->BorderLightColor) table->BorderStyle = baColorBest;
  Integer padding = t.PaddingCount ? Scale(factor_, double(t.PaddingSum) / t.PaddingCount) : 0;
  table->SetCellPadding(std::max(0, padding));
  if (t.VSpacingUsed) {
    // A table of one row says nothing of the spacing between rows: none.
    table->CellVSpacing = rows > 1 ? Scale(factor_, double(t.VSpacingSum) / (rows - 1)) : 0;
    table->BorderVSpacing = Scale(factor_, double(t.TopSpacing) + t.BottomSpacing);
  } else {
    table->CellVSpacing = table->BorderVSpacing = -1;
  }
  table->CellHSpacing = t.HSpacingUsed ? Scale(factor_, double(t.HSpacingSum) / rows) : -1;
  table->BorderHSpacing = table->CellHSpacing;
  if (t.Width > 0)
    table->InnerWidth = t.RowBorderCount ? Scale(factor_, t.Width - double(t.RowBorderSum) / t.RowBorderCount)
                                         : Scale(factor_, t.Width);
  else if (t.Width < 0)
    table->InnerWidth = std::max(-100, t.Width / 50);
  if (t.CellBorderCount) {
    double avg = double(t.CellBorderSum) / t.CellBorderCount;
    table->CellBorderWidth = std::max(0, Scale(factor_, avg));
    if (table->CellBorderWidth == 0 && RoundToInt(avg) > 4) table->CellBorderWidth = 1;
  } else if (t.BorderRoomCount) {
    // No cell shows a border: the borders' room is what the gap leaves (our writer gives the gap
    // as the padding, the cell borders and the spacing), so that the cells keep their widths.
    table->CellBorderWidth = std::max(0, Scale(factor_, double(t.BorderRoomSum) / t.BorderRoomCount / 2));
  }
  if (t.RowBorderCount) {
    double avg = double(t.RowBorderSum) / t.RowBorderCount;
    table->BorderWidth = std::max(0, Scale(factor_, avg));
    if (table->BorderWidth == 0 && RoundToInt(avg) > 4) table->BorderWidth = 1;
  }
  // Row borders that are the cells' own borders, without spacing, are those borders: the table
  // reads as one without row borders (its outer spacing as the cells', none), so that what it
  // writes reads back the same.
  if (!t.HSpacingUsed && !t.VSpacingUsed && table->BorderWidth == table->CellBorderWidth) {
    table->BorderWidth = 0;
    TBoderVisible* outline = table->VisibleBorders();
    outline->Left = outline->Top = outline->Right = outline->Bottom = false;
  }
  // A table of a fixed width whose columns take their widths from its boundaries is as wide as
  // those boundaries and the room the layout gives around the columns beyond their strides (the
  // table's border and outer spacing, less the spacing of one gap) at least: in a narrower one the
  // layout would take the room from the columns that only cells merged across cover, and the
  // boundaries only they name would move at the first writing.
  if (t.Width > 0 && !t.ExplicitCellWidths) {
    const Int64 room = 2 * (Int64(table->BorderWidth) + table->BorderHSpacing) - table->CellHSpacing;
    const Int64 need = Int64(EdgeWidth(0, cols)) + room;
    // A table whose width is a pixel off the boundaries' takes theirs, with cell borders or
    // without: the layout would give that pixel to the last column, or take it from it, and its
    // boundary would move.
    if (need > table->InnerWidth || std::abs(need - table->InnerWidth) <= 1)
      table->InnerWidth = Integer(std::clamp<Int64>(need, 0, kMaxPixels));
  }
  // Content widths. Two neighbouring boundaries lie a column's content width plus its padding,
  // its two cell borders and the spacing between cells apart (the stride of the table's layout):
  // a width taken from the boundaries loses all of that, so that the columns keep the places the
  // boundaries give them and a table written with those boundaries reads back as it was. A width
  // given as such ("clwWidth") loses its padding.
  const Integer pad = table->GetCellPadding();
  // A cell merged down is as high as its rows and the room between them (their padding, cell
  // borders and spacing), as the layout measures it: a row that only merged cells cover keeps its
  // height.
  const Integer room = table->CellVSpacing + 2 * pad + 2 * table->CellBorderWidth;
  for (Integer r = 0; r < rows; ++r)
    for (Integer c = 0; c < cols; ++c) {
      TInFormCell* cell = table->GetCell(r, c);
      if (!cell || cell->RowSpan <= 1 || slot(r, c) < 0) continue;
      Int64 height = 0;
      bool given = false;
      for (Integer k = r; k < std::min(rows, r + cell->RowSpan); ++k) {
        height += t.RowHeights[size_t(k)];
        given = given || t.RowHeights[size_t(k)] > 0;
      }
      if (given) cell->InnerHeight = Integer(std::clamp<Int64>(height + Int64(cell->RowSpan - 1) * room, 0, kMaxPixels));
    }
  const Integer stride = 2 * pad + 2 * table->CellBorderWidth + table->CellHSpacing;
  for (Integer r = 0; r < rows; ++r)
    for (Integer c = 0; c < cols; ++c) {
      TInFormCell* cell = table->GetCell(r, c);
      if (!cell) continue;
      const bool byEdges = sizedByEdges[size_t(r) * size_t(cols) + size_t(c)];
      // A table of a fixed width takes its widths from its boundaries less the stride as well (a
      // width given as such is its own): its layout gives each column its stride again, so that
      // the columns stand at the boundaries, padding or not.
      const Integer overhead = byEdges ? stride : 2 * pad;
      if ((t.Width == 0 || byEdges) && cell->InnerWidth > 0 && overhead < cell->InnerWidth)
        cell->InnerWidth -= overhead;
      if (cell->ItemCount() == 0) FillFiller(cell);
    }
  // The indent: the first cell's text starts at the leftmost row's left edge ("\\trleft"), as
  // other readers place a table whatever its gap or padding, and our writer writes it; the table
  // stands its cells' padding left of that. A table reaching into the margin (Word's stand a gap's
  // width left of it, so that their text lines up with the text around them) stands at the margin.
  t.Indent = std::clamp(RoundToInt(factor_ * double(t.TextLeft)) - pad, 0, kMaxPixels);
  if (opts_.AutoHideTableGridLines) table->TableOptions |= fpBit(fpLostCBorder);
}

void TRtfBuild::TableEnd() {
  std::unique_ptr<TRTFTable> t = std::move(tables_.back());
  tables_.pop_back();
  receiving_ = t->Parent;
  try {
    FinishTable(*t);
  } catch (...) {
    // The read ends here; nothing may point into the table any more.
    lastMarker_ = nullptr;
    throw;
  }
  rowIndex_ = t->SavedRow;
  cellIndex_ = t->SavedCell;
  Integer paraStyle = TableParaStyle(t->Alignment, t->Indent);
  if (t->Table->RowCount() > 0 && t->Table->ColCount() > 0) {
    TInForm* table = t->Table.release();
    table->ParaNo = paraStyle;
    AddDocItem(table, AnsiString(), opNewSegment);
  }
  if (!t->RowCommitted && t->ScratchRow) {
    // Content after the last row end comes out after the table as ordinary items, every cell of
    // the unended row in turn (a cell's content starts a paragraph): a row the input never ends
    // loses none of its cells' text.
    // A table among them (a nested table that ended there) moves as it is: a copy of a table
    // goes through its stored form, which costs as much as reading it again. The others are
    // copied (a list marker stays registered with the cell it was added to).
    TInFormRows* row = t->ScratchRow;
    for (Integer c = 0; row && c < row->Count(); ++c) StyleEmptyCell(*t, row->GetCell(c));
    for (Integer c = 0; row && c < row->Count(); ++c) {
      TInFormCell* cell = row->GetCell(c);
      bool firstOfCell = c > 0;
      for (Integer i = 0; cell && i < cell->ItemCount(); ++i) {
        TCusDocElement* src = cell->GetItem(i);
        TRTFIndex position = firstOfCell               ? opNewSegment
                             : src->GetContinuesPrev() ? JoinSegment
                             : src->GetLineBreakBefore() ? opTextReturn
                                                         : opNewSegment;
        AnsiString text = cell->GetItemText(i);
        TCusDocElement* copy;
        if (src->StyleNo < 0 && dynamic_cast<TInForm*>(src)) {
          copy = cell->TakeItem(i--);
        } else {
          copy = CloneDocItem(*src, receiving_, false);
        }
        copy->ItemOptions = src->ItemOptions & kxioUnicode;
        bool marker = copy->StyleNo == kxsListMarker;
        committingRow_ = marker;
        AddDocItem(copy, std::move(text), position);
        committingRow_ = false;
        firstOfCell = false;
      }
    }
  }
}

}  // namespace kx
