#include "editor/control/PageBreaks.h"

#include <algorithm>
#include <iterator>

#include "document/layout/RichValue.h"
#include "tables/InForm.h"

namespace kx {

namespace {

constexpr Integer kTableKind = -60;

// End position (line, row) lies before the page's first position: the page would be empty.
bool EndsBefore(Integer endLine, Integer endRow, Integer firstLine, Integer firstRow) {
  if (endLine != firstLine) return endLine < firstLine;
  return endRow >= 0 && firstRow >= 0 && endRow < firstRow;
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
    auto* table = doc->GetItemStyle(line->ItemNo) == kTableKind
                      ? dynamic_cast<TInForm*>(doc->GetItem(line->ItemNo))
                      : nullptr;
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
  auto isTable = [&](Integer line) {
    const TCanvasLine* l = doc->Lines[line];
    return l && doc->GetItemStyle(l->ItemNo) == kTableKind;
  };
  auto lastRowOf = [&](Integer line) {
    auto* t = dynamic_cast<TInForm*>(doc->GetItem(doc->Lines[line]->ItemNo));
    return t ? t->RowCount() - 1 : -1;
  };
  // The position after a page's end (line L, row R).
  auto after = [&](Integer l, Integer r, Integer& nl, Integer& nr) {
    if (r == -1 || r >= lastRowOf(l)) {
      nl = l + 1;
      while (nl < doc->Lines.Count() && !doc->Lines[nl]) ++nl;
      nr = nl < doc->Lines.Count() && isTable(nl) ? 0 : -1;
    } else {
      nl = l;
      nr = r + 1;
    }
  };
  // The top of the block at a position (the start height of a page beginning there): the first
  // block of the line, or of its row. A line's blocks stand together, its rows in order, so the
  // line's first block is found once for all and a row is usually where its number puts it.
  std::vector<Integer> firstBlock(size_t(doc->Lines.Count()), -1);
  for (size_t k = blocks.size(); k-- > 0;) {
    const Integer l = blocks[k].Line;
    if (l >= 0 && l < doc->Lines.Count()) firstBlock[size_t(l)] = Integer(k);
  }
  auto topAt = [&](Integer l, Integer r) {
    if (l < 0 || l >= Integer(firstBlock.size()) || firstBlock[size_t(l)] < 0) return topMargin;
    const size_t first = size_t(firstBlock[size_t(l)]);
    if (r < 0) return blocks[first].Top;
    if (first + size_t(r) < blocks.size() && blocks[first + size_t(r)].Line == l &&
        blocks[first + size_t(r)].Row == r)
      return blocks[first + size_t(r)].Top;
    for (size_t k = first; k < blocks.size() && blocks[k].Line == l; ++k)
      if (blocks[k].Row == r) return blocks[k].Top;
    return topMargin;
  };

  TPageSpan page;
  page.FirstLine = blocks.front().Line;
  page.FirstRow = blocks.front().Row >= 0 ? 0 : -1;
  page.Top = topMargin;
  Integer start = topMargin;
  bool pageHasBlock = false;
  auto closePage = [&](Integer lastLine, Integer lastRow) {
    page.LastLine = lastLine;
    page.LastRow = lastRow;
    pages.push_back(page);
    Integer nl, nr;
    after(lastLine, lastRow, nl, nr);
    start = topAt(nl, nr);
    page = TPageSpan{nl, nr, -1, -1, start};
    pageHasBlock = false;
  };
  // The end of a page that stops before block B: between table rows, else before B's visual
  // line (a visual line is never split).
  auto endBefore = [&](const TLineBlock& b, Integer& el, Integer& er) {
    if (b.Row >= 1) {
      el = b.Line;
      er = b.Row - 1;
      return;
    }
    Integer l = b.Line;
    while (l > 0 && !(doc->Lines[l] && doc->Lines[l]->FromNewLine)) --l;
    el = l - 1;
    while (el > 0 && !doc->Lines[el]) --el;
    er = el >= 0 && isTable(el) ? lastRowOf(el) : -1;
  };
  for (const TLineBlock& b : blocks) {
    // A page break asked for before an item (its first draw line) or a table row.
    bool breakBefore = false;
    if (pageHasBlock) {
      const TCanvasLine* l = doc->Lines[b.Line];
      if (b.Row < 0 && l->FromNewLine && l->Offset <= 1 && doc->GetItem(l->ItemNo)->GetPageBreakBefore())
        breakBefore = true;
      if (b.Row == 0 && doc->GetItem(l->ItemNo)->GetPageBreakBefore()) breakBefore = true;
      if (b.Row >= 1) {
        auto* t = dynamic_cast<TInForm*>(doc->GetItem(l->ItemNo));
        if (t && t->Rows->GetRow(b.Row)->RowPageBreakBefore && t->PrevCleanRowStart(b.Row) == b.Row)
          breakBefore = true;
      }
    }
    const bool fits = b.Top + b.Height - b.Extra - start <= bodyHeight;
    if (fits && !breakBefore) {
      pageHasBlock = true;
      continue;
    }
    Integer el, er;
    endBefore(b, el, er);
    // Every page takes at least one block: a block taller than the body stays on the page that
    // it begins, and painting clips it to the body.
    if (EndsBefore(el, er, page.FirstLine, page.FirstRow)) {
      pageHasBlock = true;
      continue;
    }
    closePage(el, er);
    pageHasBlock = true;
  }
  page.LastLine = blocks.back().Line;
  page.LastRow = blocks.back().Row >= 0 ? blocks.back().Row : -1;
  pages.push_back(page);
  return pages;
}

Integer PageOfPosition(const std::vector<TPageSpan>& pages, Integer line, Integer row) {
  // Pages are in document order: find the last whose first position is not after (line, row).
  auto startsAfter = [&](const TPageSpan& p) {
    if (p.FirstLine != line) return p.FirstLine > line;
    return p.FirstRow >= 0 && p.FirstRow > std::max<Integer>(row, 0);
  };
  auto it = std::partition_point(pages.begin(), pages.end(),
                                 [&](const TPageSpan& p) { return !startsAfter(p); });
  return it == pages.begin() ? 0 : Integer(it - pages.begin()) - 1;
}

}  // namespace kx
