#pragma once
// The page engine of printing, preview and PDF export. It does not lay the document out again:
// it takes the editor's own layout (draw lines in page pixels, 96 per inch, laid out to the body
// width of the page setup while the printing flag is on), cuts it into pages and paints one page
// at a time onto a target canvas, with a header and a footer. It paints in page pixels, which the
// canvas maps to the target's resolution, and it places the page's lines, paragraphs and table
// rows, but draws them with the document's own painters as they paint the screen as printed
// (TkxCusRichValue::PaintLineAsPrinted and PaintParaBackground, TInForm::PaintPageRows): a
// decoration the screen shows is on the page. The preview form, the print command and the PDF
// export each drive one engine.
#include <string>
#include <vector>

#include "editor/control/PageBreaks.h"
#include "platform/graphics/Canvas.h"

namespace kx {

class TCusPageWeaver;
class TkxCusRichValue;
class TCanvasLine;
class TInForm;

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
  // The PDF export's look of a page: header and footer in 10 points instead of 9, a table cell's
  // lines at its content origin (not 2 pixels lower), no pictures behind the cells and no centre
  // marks.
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
  // How much lower the page last painted shows the document's lines than the document's layout
  // holds them (page pixels).
  Integer PageShift() const { return pageShift_; }

 protected:
  TkxCusRichValue* Document() const;
  // The height of table row Row as the pagination counts it.
  static Integer TableRowHeight(TInForm* table, Integer row);
  // The rows of the table at draw line LineIndex that the page of Span shows.
  static void TableRowsOnPage(const TInForm& table, const TPageSpan& span, Integer lineIndex,
                              Integer& firstRow, Integer& lastRow);

 private:
  struct TCellPlace;
  // How much lower than the screen printing places a table cell's lines (the PDF look does not).
  static constexpr Integer kLineLowering = 2;
  void PaintHeaderFooter();
  void PaintHeaderText(const AnsiString& text, bool header);
  void PaintMarginMarks();
  // The target's canvas maps page pixels to its own (at 96 pixels an inch, from the paper's
  // corner less the printer's offsets).
  void MapPagePixels();
  void PaintBody(const TPageSpan& span);
  // The page's shift, fixed by the first draw line or table cell the page shows.
  void FixPageShift(TkxCusRichValue* doc);
  void FixShiftAtRows(TInForm& table, Integer tableTop, Integer firstRow, Integer lastRow);
  // The table at draw line I of this page and the rows of it the page shows; null when the line
  // holds no table or an empty one.
  TInForm* TableRowsAtLine(TkxCusRichValue* doc, Integer i, Integer& firstRow, Integer& lastRow) const;
  // Where this page cuts the table row the Next page goes on with (page pixels): between the text
  // lines of its cells, as this page places them. False when Next goes on with no table row.
  bool RowCutOnPage(TkxCusRichValue* doc, const TPageSpan& next, Integer& y) const;
  // The backgrounds and borders of the paragraphs of the page's draw lines.
  void PaintParagraphs(TkxCusRichValue* doc, bool cutAbove, bool cutBelow, Integer bodyTop,
                       Integer bodyBottom);
  void PaintDrawLine(TkxCusRichValue* value, Integer lineIndex, const TCellPlace* cell);
  // Where a draw line goes, in page pixels (the first line placed on a page fixes its shift).
  TPoint LineOrigin(const TCanvasLine& line, const TCellPlace* cell);
  // A cell's paragraphs and draw lines at Place.
  void PaintCellContent(TkxCusRichValue& value, const TCellPlace& place);
  // Rows FirstRow to LastRow of a table drawn by Line: of the document, or, with Outer, of a
  // table cell's document (a table nested in a cell, placed where the cell's lines go).
  void PaintTable(TInForm& table, const TCanvasLine& line, Integer firstRow, Integer lastRow,
                  const TCellPlace* outer);
  // Sets the font height of a size in points, in page pixels.
  void SetFontSize(Integer points);

  // Painting state of the page being painted.
  Integer pageShift_ = 0;
  bool shiftPending_ = true;
  Integer firstLine_ = 0, firstRow_ = -1, lastLine_ = -1, lastRow_ = -1;
  Integer into_ = 0, origin_ = 0;  // the page span's Into and Origin
};

}  // namespace kx
