#include "editor/control/PageBreaks.h"

#include <algorithm>
#include <iterator>

#include "document/layout/RichValue.h"
#include "tables/InForm.h"

namespace kx {

namespace {

constexpr Integer kTableKind = -60;

// The table a draw line shows, or nullptr.
TInForm* PagedTableOfLine(TkxCusRichValue& value, const TCanvasLine& line) {
  return value.GetItemStyle(line.ItemNo) == kTableKind ? dynamic_cast<TInForm*>(value.GetItem(line.ItemNo))
                                                        : nullptr;
}

// The spans (top, bottom) that a cut of table row Row must not pass through: each draw line of
// its cells (a nested table's rows one by one), measured as the printed page places them, from
// the top of the row's first cell, which stands kRowContentTop below the body's top on a page
// that begins with the row.
std::vector<std::pair<Integer, Integer>> RowLineSpans(TInForm& table, Integer row) {
  std::vector<std::pair<Integer, Integer>> spans;
  if (row < 0 || row >= table.RowCount()) return spans;
  TInFormRows* r = table.Rows->GetRow(row);
  const TInFormCell* first = nullptr;
  for (Integer c = 0; c < r->Count(); ++c) {
    TInFormCell* cell = r->GetCell(c);
    if (!cell) continue;
    if (!first) first = cell;
    auto* value = dynamic_cast<TkxCusRichValue*>(cell->GetEditingValue());
    if (!value) continue;
    const Integer top = cell->Top - first->Top + cell->GetVAlignOffset();
    for (Integer i = 0; i < value->Lines.Count(); ++i) {
      const TCanvasLine* l = value->Lines[i];
      if (!l) continue;
      TInForm* nested = PagedTableOfLine(*value, *l);
      if (!nested) {
        spans.emplace_back(top + l->Top, top + l->Top + l->Height);
        continue;
      }
      Integer y = top + l->Top;
      for (Integer n = 0; n < nested->RowCount(); ++n) {
        const Integer h = PageTableRowHeight(nested, n);
        spans.emplace_back(y, y + h);
        y += h;
      }
    }
  }
  return spans;
}

// Where the next page goes on with a table row taller than the body, given how far into the row
// this page begins (less than 0 on a page that begins above the row): between two text lines of
// its cells, at the lowest such place that the body still shows whole; at the body's end when no
// line of the row fits whole above such a place (a line of a cell taller than the body), and
// then Fits is false.
Integer NextRowCut(TInForm& table, Integer row, Integer into, Integer bodyHeight, bool& fits) {
  const auto spans = RowLineSpans(table, row);
  const Integer shownFrom = into - kRowContentTop;
  Integer cut = shownFrom + bodyHeight;
  for (bool moved = true; moved;) {
    moved = false;
    for (const auto& s : spans)
      if (s.first < cut && cut < s.second) {
        cut = s.first;
        moved = true;
      }
  }
  // A cut above which the page shows no whole line (a picture taller than the body beside the
  // text) gains nothing: the body's end it is.
  fits = std::any_of(spans.begin(), spans.end(), [&](const auto& s) {
    return s.first >= shownFrom && s.first < s.second && s.second <= cut;
  });
  return fits ? cut + kRowContentTop : into + bodyHeight;
}

}  // namespace

// CellHeight + 2 of the row's first cell that spans one row; a row without such a cell (every
// cell of it spans further rows) takes its height from the table's layout.
Integer PageTableRowHeight(TInForm* table, Integer row) {
  if (row < 0 || row >= table->RowCount()) return 0;
  TInFormRows* r = table->Rows->GetRow(row);
  for (Integer c = 0; c < r->Count(); ++c)
    if (TInFormCell* cell = r->GetCell(c))
      if (cell->RowSpan == 1) return cell->Height + 2;
  const TInFormFormatDoing* st = table->LayoutState.get();
  if (!st || row >= Integer(st->RowTops.size())) return 0;
  const Integer next = row + 1 < Integer(st->RowTops.size()) ? st->RowTops[size_t(row) + 1]
                                                              : st->TableHeight;
  return std::max(0, next - st->RowTops[size_t(row)]);
}

Integer NumberRowHeight(TInForm* table) {
  if (!table->HasNumberRow()) return 0;
  const TInFormFormatDoing* st = table->LayoutState.get();
  return st && !st->RowHeights.empty() ? std::max<Integer>(0, st->RowHeights.front()) : 0;
}

std::vector<TLineBlock> BuildPageBlocks(TkxCusRichValue* doc) {
  std::vector<TLineBlock> blocks;
  if (!doc) return blocks;
  blocks.reserve(size_t(std::max<Integer>(0, doc->Lines.Count())));  // a block a line at least
  Integer lift = 0;
  for (Integer i = 0; i < doc->Lines.Count(); ++i) {
    const TCanvasLine* line = doc->Lines[i];
    if (!line) continue;
    TInForm* table = PagedTableOfLine(*doc, *line);
    if (table) {
      const Integer numberRow = table->RowCount() > 0 ? NumberRowHeight(table) : 0;
      Integer top = line->Top - lift;
      for (Integer r = 0; r < table->RowCount(); ++r) {
        Integer h = PageTableRowHeight(table, r);
        if (r == 0) h = std::max<Integer>(0, h - numberRow);
        blocks.push_back(TLineBlock{i, top, h, 0, r, r == 0 ? lift : lift + numberRow});
        top += h;
      }
      lift += numberRow;
      continue;
    }
    blocks.push_back(TLineBlock{i, line->Top - lift, line->Height, line->ExtraSpacing, -1, lift});
  }
  return blocks;
}

Integer LaidOutHeight(const std::vector<TLineBlock>& blocks, Integer printed) {
  auto it = std::partition_point(blocks.begin(), blocks.end(),
                                 [&](const TLineBlock& b) { return b.Top <= printed; });
  return it == blocks.begin() ? printed : printed + std::prev(it)->Lift;
}

std::vector<TPageSpan> PaginateBlocks(TkxCusRichValue* doc, const std::vector<TLineBlock>& blocks,
                                      Integer topMargin, Integer bodyHeight) {
  std::vector<TPageSpan> pages;
  if (!doc || blocks.empty()) return pages;
  // The units that a page takes whole: a visual line, or a table row after the number row. A
  // line's draw lines stand at tops of their own (a label's text on the baseline of the picture
  // beside it, near the picture's bottom): the unit's top is the highest of them.
  struct TUnit {
    size_t First = 0, Last = 0;
    Integer Top = 0, Bottom = 0;
    bool BreakBefore = false;
  };
  std::vector<TUnit> units;
  units.reserve(blocks.size());
  for (size_t k = 0; k < blocks.size(); ++k) {
    const TLineBlock& b = blocks[k];
    const TCanvasLine* l = doc->Lines[b.Line];
    TCusDocElement* item = doc->GetItem(l->ItemNo);
    if (units.empty() || b.Row >= 1 || (b.Row <= 0 && l->FromNewLine)) {
      TUnit u;
      u.First = k;
      u.Top = b.Top;
      u.Bottom = b.Top + b.Height - b.Extra;
      units.push_back(u);
    }
    TUnit& u = units.back();
    u.Last = k;
    u.Top = std::min(u.Top, b.Top);
    u.Bottom = std::max(u.Bottom, b.Top + b.Height - b.Extra);
    // A page break asked for before an item (its first draw line) or a table row.
    if (b.Row < 0 && l->FromNewLine && l->Offset <= 1 && item->GetPageBreakBefore()) u.BreakBefore = true;
    if (b.Row == 0 && item->GetPageBreakBefore()) u.BreakBefore = true;
    if (b.Row >= 1) {
      auto* t = dynamic_cast<TInForm*>(item);
      if (t && t->Rows->GetRow(b.Row)->RowPageBreakBefore && t->PrevCleanRowStart(b.Row) == b.Row)
        u.BreakBefore = true;
    }
  }

  auto rowOf = [](const TLineBlock& b) { return b.Row >= 0 ? b.Row : -1; };
  TPageSpan page;
  page.FirstLine = blocks.front().Line;
  page.FirstRow = rowOf(blocks.front());
  page.Top = topMargin;
  page.Origin = units.front().Top;
  Integer start = topMargin;
  // The page being filled ends at block Last; the next one begins at unit U, Into it.
  auto turnPage = [&](size_t last, const TUnit& u, Integer into) {
    page.LastLine = blocks[last].Line;
    page.LastRow = rowOf(blocks[last]);
    pages.push_back(page);
    start = u.Top + into;
    page = TPageSpan{blocks[u.First].Line, rowOf(blocks[u.First]), -1, -1, start, into, start};
  };
  for (size_t n = 0; n < units.size(); ++n) {
    const TUnit& u = units[n];
    // A table row is cut between the text lines of its cells, as the body's lines are; any other
    // line (a picture, a drawing) at the body's end.
    const TLineBlock& b = blocks[u.First];
    auto* table = b.Row >= 1 && u.First == u.Last
                      ? dynamic_cast<TInForm*>(doc->GetItem(doc->Lines[b.Line]->ItemNo))
                      : nullptr;
    bool fits = false;
    if (n > 0) {
      if (!u.BreakBefore && u.Bottom - start <= bodyHeight) continue;
      // A row taller than the body begins where the page has room, as a text line does: the page
      // shows its lines down to the first cut, when one of them fits there.
      Integer cut = 0;
      if (!u.BreakBefore && table && bodyHeight > 0 && u.Bottom - u.Top > bodyHeight)
        cut = NextRowCut(*table, b.Row, start - u.Top, bodyHeight, fits);
      if (fits && cut > 0)
        turnPage(u.Last, u, cut);
      else
        turnPage(units[n - 1].Last, u, 0);
    }
    // Taller than the body: the pages after this one show the rest of it, each from where the
    // page before it ended.
    if (bodyHeight <= 0) continue;
    while (u.Bottom - start > bodyHeight) {
      const Integer into = page.Origin - u.Top;
      turnPage(u.Last, u, table ? NextRowCut(*table, b.Row, into, bodyHeight, fits) : into + bodyHeight);
    }
  }
  page.LastLine = blocks.back().Line;
  page.LastRow = rowOf(blocks.back());
  pages.push_back(page);
  return pages;
}

Integer PageOfPosition(const std::vector<TPageSpan>& pages, const std::vector<TLineBlock>& blocks,
                       Integer line, Integer row) {
  // Pages are in document order: find the last whose first position is not after (line, row).
  auto startsAfter = [&](const TPageSpan& p) {
    if (p.FirstLine != line) return p.FirstLine > line;
    return p.FirstRow >= 0 && p.FirstRow > std::max<Integer>(row, 0);
  };
  auto it = std::partition_point(pages.begin(), pages.end(),
                                 [&](const TPageSpan& p) { return !startsAfter(p); });
  Integer page = it == pages.begin() ? 0 : Integer(it - pages.begin()) - 1;
  // On the pages that go on with a line or row taller than the body, the position's own block
  // (blocks stand in draw-line and row order) is on the page whose body reaches down to it.
  if (page > 0 && pages[size_t(page)].Into > 0) {
    auto b = std::partition_point(blocks.begin(), blocks.end(), [&](const TLineBlock& x) {
      return x.Line < line || (x.Line == line && x.Row < row);
    });
    if (b != blocks.end() && b->Line == line)
      while (page > 0 && pages[size_t(page)].Into > 0 && pages[size_t(page)].Origin > b->Top) --page;
  }
  return page;
}

}  // namespace kx
