#pragma once
// The page engine of printing, preview and PDF export. It does not lay the document out again:
// it takes the editor's own layout (draw lines in page pixels, 96 per inch, laid out to the body
// width of the page setup while the printing flag is on), cuts it into pages and paints one page
// at a time onto a target canvas, item by item, at the target's resolution, with a header and a
// footer. The preview form, the print command and the PDF export each drive one engine.
#include <string>
#include <vector>

#include "editor/control/PageBreaks.h"
#include "platform/graphics/Canvas.h"

namespace kx {

class TCusPageWeaver;
class TkxCusRichValue;
class TCanvasLine;
class TInForm;
class TInFormCell;
class TFontEx;
class TFormat;

// "&&" "&", "&D"/"&d" the date, "&P"/"&p" the page number, "&S"/"&s" the page count; any other
// "&x" stays as it is.
AnsiString ExpandHeaderFooterText(const AnsiString& text, Integer page, Integer pageCount,
                                  const AnsiString& date);

class TPageEngine {
 public:
  explicit TPageEngine(TCusPageWeaver* editor);
  virtual ~TPageEngine();

  TCusPageWeaver* Editor;

  // Geometry in page pixels.
  Integer PaperWidth = 0, PaperHeight = 0;
  Integer LeftMargin = 0, TopMargin = 0, RightMargin = 0, BottomMargin = 0;
  Integer BodyWidth = 0, BodyHeight = 0;
  // The target: its resolution and the pixels cut off at its left and top edge.
  Integer ResolutionX = 96, ResolutionY = 96;
  Integer OffsetX = 0, OffsetY = 0;
  Integer PageCount = 0;
  Integer PageIndex = 0;
  TCanvas* Target = nullptr;
  // Draw the blue margin marks on targets that are not a printer (the PDF export does not).
  bool MarginMarks = true;
  // The PDF export's look of a page, which paints the screen layout (row 0 of tables included):
  // header and footer in 10 points instead of 9, every table row painted alike with the cell's
  // lines at its content origin (not 2 pixels lower), no cell background pictures, and each
  // cell's border box drawn on its own instead of sharing the edges of its neighbours, diagonals
  // 1 pixel wide and no centre marks.
  bool PdfLook = false;
  // The target is paper-white already (the PDF export's page image, left white by its encoder):
  // clearing it for a page writes no pixels.
  bool TargetIsClear = false;

  std::vector<TLineBlock> Blocks;
  std::vector<TPageSpan> Pages;

  void CalcPaperSize();
  void CalcMargins();
  void CalcBodySize();
  // The first estimate of the page count (shown before pagination).
  void CalcPageCount();
  // Resolution and offsets of the target: 96 and 0, or the printer's.
  virtual void InitResolution();
  void BuildLineBlocks();
  void Paginate();
  virtual void AfterPaginate() {}
  virtual void BeforeFirstPaint() {}
  // Every step from the paper size to BeforeFirstPaint, in order.
  void Prepare();
  // Paints one page (0-based) on the target; Clear fills the target white first.
  void PaintPage(Integer pageIndex, bool clear);
  // Page pixels to target pixels.
  TRect ScaleRect(const TRect& r) const;
  Integer ScaleX(Integer x) const;
  Integer ScaleY(Integer y) const;
  bool TargetIsPrinter() const;
  // The page image size in page pixels: the paper.
  TSize PageImageSize() const { return TSize{PaperWidth, PaperHeight}; }
  // Whether the page shows a control (a drawing, an edit box), in its lines or its table cells:
  // controls are painted on the thread they live on.
  bool PageShowsControls(Integer pageIndex) const;

 protected:
  TkxCusRichValue* Document() const;
  // The height of table row Row as the pagination counts it.
  static Integer TableRowHeight(TInForm* table, Integer row);
  // The rows of the table at draw line LineIndex that the page of Span shows.
  static void TableRowsOnPage(const TInForm& table, const TPageSpan& span, Integer lineIndex,
                              Integer& firstRow, Integer& lastRow);

 private:
  struct TCellPlace;
  void PaintHeaderFooter();
  void PaintHeaderText(const AnsiString& text, bool header);
  void PaintMarginMarks();
  void PaintDrawLine(TkxCusRichValue* value, Integer lineIndex, const TCellPlace* cell);
  // Where a draw line goes, in page pixels (the first line placed on a page fixes its shift).
  TPoint LineOrigin(const TCanvasLine& line, const TCellPlace* cell);
  TRect PlaceDrawLine(const TCanvasLine& line, const TCellPlace* cell);
  void SelectTextFont(const TFontEx& style);
  void PaintTextLine(TkxCusRichValue* value, Integer lineIndex, const TCellPlace* cell,
                     const TFontEx& style);
  void PaintEditBox(const TCanvasLine& line, const TCellPlace* cell, const std::string& text);
  void PaintCheckBox(const TCanvasLine& line, const TCellPlace* cell, const AnsiString& text);
  // The right edges of a table's columns and the bottom edges of its rows as its cells' borders
  // draw them (pairs: edge, index), which the cells after them share.
  struct TTableEdges {
    std::vector<std::pair<Integer, Integer>> ColRights, RowBottoms;
  };
  // Rows FirstRow to LastRow of a table drawn by Line: of the document, or, with Outer, of a
  // table cell's document (a table nested in a cell, placed where the cell's lines go).
  void PaintTable(TInForm& table, const TCanvasLine& line, Integer firstRow, Integer lastRow,
                  const TCellPlace* outer);
  void PaintCellBorders(TTableEdges& edges, TInFormCell* cell, Integer row, Integer col, Integer x,
                        Integer y);
  void SetFontSize(Integer points);

  // Painting state of the page being painted.
  Integer pageShift_ = 0;
  bool shiftPending_ = true;
  Integer firstLine_ = 0, firstRow_ = -1, lastLine_ = -1, lastRow_ = -1;
  Integer into_ = 0, origin_ = 0;  // the page span's Into and Origin
};

}  // namespace kx
