#pragma once
// Where a laid-out document breaks into pages. The editor's page marks and caret page, the
// preview, printing and the PDF export all cut the same draw lines with this one routine, so the
// page the status bar names is the page that prints.
#include <vector>

#include "platform/rtl/Types.h"

namespace kx {

class TkxCusRichValue;
class TInForm;

// One block of the pagination: a draw line, or one row of a table's draw line.
struct TLineBlock {
  Integer Line = 0;
  Integer Top = 0;
  Integer Height = 0;
  Integer Extra = 0;  // the space the layout adds below the line
  Integer Row = -1;   // table row, -1 for a draw line that is not a table
  Integer Lift = 0;   // how much higher the block stands on the printed page than in the layout
};

// One page: from (FirstLine, FirstRow) to (LastLine, LastRow); rows -1 outside tables. Top is
// where the page's first block stands in the document (the start height of the page). A visual
// line or a table row taller than the body is cut: the pages after the one it begins on begin at
// it again, each Into the body's height further down it.
struct TPageSpan {
  Integer FirstLine = 0;
  Integer FirstRow = -1;
  Integer LastLine = -1;
  Integer LastRow = -1;
  Integer Top = 0;
  // How far below the top of its first visual line or row the page begins: 0, or on a page that
  // goes on with a line or row taller than the body, what the pages before it showed of it.
  Integer Into = 0;
  // The height that the top of the page's body shows: the top of its first visual line or row
  // (the highest of the line's draw lines: a picture beside its label stands above the text),
  // plus Into.
  Integer Origin = 0;
};

// The height of table row Row as the pagination counts it.
Integer PageTableRowHeight(TInForm* table, Integer row);

// How far below the top of the body the printed page places the top of the first cell of a
// table row that the page begins with.
constexpr Integer kRowContentTop = 3;

// The height of a table's number row (row 0) that printing leaves out: the row's own height in
// the layout, which is 0 in a layout for print; 0 for a table without a number row, whose row 0
// is printed.
Integer NumberRowHeight(TInForm* table);

// The blocks of a document's draw lines in order, as the printed page places them: a table gives
// one block a row. Printing leaves the number row of each table out, so in a layout for the
// screen each number row counts without its own height and every block after it stands that much
// higher (its Lift); in a layout for print the blocks are where the layout put them.
std::vector<TLineBlock> BuildPageBlocks(TkxCusRichValue* doc);

// Where a height on the printed pages (a page's top, the end of its body) stands in the layout the
// blocks were built from.
Integer LaidOutHeight(const std::vector<TLineBlock>& blocks, Integer printed);

// Cuts the blocks into pages greedily, a visual line (the draw lines from one that starts a new
// line to the next, a table's number row with the line that holds the table) or a table row at a
// time: a page takes them while they fit in BodyHeight from the page's start height (TopMargin
// for the first page), and breaks between table rows or before a visual line, never inside one,
// and before a line or row whose item or row asks for a page break. A line or row taller than
// the space left starts the next page whole; one taller than the body takes the pages it needs,
// so that nothing of it is left out: a table row cut between the text lines of its cells (each
// page shows down to the cut, which the next page begins with), any other line at the body's
// height. No blocks: no pages.
std::vector<TPageSpan> PaginateBlocks(TkxCusRichValue* doc, const std::vector<TLineBlock>& blocks,
                                      Integer topMargin, Integer bodyHeight);

// The 0-based page of a document position (draw line, table row or -1) in Pages, cut from
// Blocks: the last page that begins at or before it, and of the pages of a line or row taller
// than the body the one that shows the position's own draw line (or the row's top). 0 when
// there are no pages.
Integer PageOfPosition(const std::vector<TPageSpan>& pages, const std::vector<TLineBlock>& blocks,
                       Integer line, Integer row);

}  // namespace kx
