#pragma once
// The print copy of a document: a second document value over the items of an editor's document
// (it owns none of them) that lays them out again for a printer canvas, keeps a list of pages and
// paints one page at a time, items that may be cut across pages (tables, tall pictures) through
// their print slicers.
//
// The layout is the document layout of the editor in its print form: the copy's state word has
// the print-layout bit, so each non-text item makes its draw line through CreateDrawItem (a
// print slicer for tables and tall pictures), and every length is in device pixels of the copy's
// device scale. Lengths of the page (margins, body) are given in page pixels (96 an inch) and
// converted with that scale.
//
// Pages are found here (nothing else fills the page list): visual lines go on a page while they
// fit into the body height; a line with a forced page break starts a new page; an item with a
// print slicer that does not fit is cut into slices, each further slice starting a page of its
// own; any other line that does not fit starts the next page, and a line taller than the body
// stands alone on its page, clipped by the page.
//
// The cell print documents of tables (TCellPtblValue) derive from the same value, so a cell's
// content is laid out and painted by the same code, at the cell's place.
#include <memory>
#include <vector>

#include "editor/value/RichEditValue.h"
#include "tables/InForm.h"

namespace kx {

class TBitmap;
class TmItemsPaint;

// The document value of a print: paints pages of its draw lines onto a device canvas.
class TPrintRichEditValue : public TRichEditValue {
 public:
  explicit TPrintRichEditValue(TCusPageWeaverPare* editor);
  ~TPrintRichEditValue() override;

  // The background of the page being painted (when a background picture is printed), the draw
  // line being painted, its vertical place on the page and the page's number.
  std::unique_ptr<TBitmap> PageBackground;
  TCanvasLine* PaintedLine = nullptr;
  Integer LineOffsetY = 0;
  Integer PaintedPage = 0;

  // The items are the source document's.
  bool IsSharedItems() override { return true; }

  // The print operations, with the behaviour of a value without pages.
  virtual TBackground* GetPrintBackground() { return nullptr; }
  // The document heights that the page's top and bottom show at the print origin's top.
  virtual Integer GetPageTopY(Integer /*page*/) { return 0; }
  virtual Integer GetPageBottomY(Integer /*page*/) { return 0; }
  virtual Integer GetPrintOriginY() { return 0; }
  virtual void BeforePagePaint() {}
  virtual void AfterPagePaint(TCanvas& /*canvas*/, Integer /*page*/, bool /*preview*/) {}
  // The draw lines of a page: first line, the slice it begins with (-1 whole) and last line.
  virtual void GetPageLineRange(Integer page, Integer& firstLine, Integer& firstPart,
                                Integer& lastLine);
  virtual void CheckPageNo(Integer /*page*/) {}
  virtual bool GetPrintFlag() { return true; }
  virtual void PrintItemHook(Integer /*page*/, Integer /*itemNo*/, const TRect& /*rect*/) {}
  virtual void PrintParaHook(Integer /*page*/, Integer /*itemNo*/, Integer /*y*/,
                             Integer /*x*/) {}
  virtual Integer GetPrintOriginX() { return 0; }
  // Paints a page; ColorFlag False paints in grey.
  virtual void DrawPage(Integer page, TCanvas& canvas, bool preview, bool colorFlag);
  // Fills Bitmap with what lies under an item whose bitmap's top-left corner is at (X, Y) on the
  // canvas: the page background picture there, else the background colour.
  virtual void DrawItemAt(Integer x, Integer y, Integer itemNo, Integer page,
                          const TDeviceScale& scale, TBitmap& bitmap);
  virtual TCanvas* GetTargetCanvas() { return nullptr; }
  virtual void PrintHook101() {}
  virtual TkxCustomValue* GetSourceValue() { return nullptr; }

  // The host answers of a value that has no window of its own.
  Word GetStateFlags() override;
  void SetStateFlags(Word value) override { stateFlags_ = value; }
  std::vector<AnsiString>* GetDocProperties() override { return nullptr; }
  TkxCustomValue* GetActiveSubValue() override { return nullptr; }
  Integer GetVAlignOffset() override { return 0; }
  void GetOriginInRoot(Integer& x, Integer& y) override { x = y = 0; }
  Integer GetLeftMargin() override { return 0; }
  Integer GetRightMargin() override { return 0; }
  Integer GetTopMargin() override { return 0; }
  Integer GetBottomMargin() override { return 0; }
  Integer GetMinTextWidth() override { return 0; }
  Integer GetMaxTextWidth() override { return 0; }
  Integer GetAreaWidth() override { return GetClientWidth(); }
  Integer GetAreaHeight() override { return GetClientHeight(); }
  void UpdateScrollRange(Integer, Integer, bool) override {}
  void AdjustScrollStep() override {}
  Integer GetHScrollPos() override { return 0; }
  Integer GetVScrollPos() override { return 0; }
  void SetVScrollPos(Integer, bool) override {}
  void SetHScrollPos(Integer) override {}
  Integer GetVScrollUnit() override { return 1; }
  bool HasFocus() override { return false; }
  void ResetHostState() override {}
  void FocusHost() override {}
  void DoSelectionChanged() override {}
  void RefreshHost() override {}
  void InvalidateHostRect(const TRect&) override {}
  void UpdateHost() override {}
  void PostHostMessage(Cardinal) override {}
  TCanvas* GetCanvas() override { return GetTargetCanvas(); }

 protected:
  // Takes the items of Source.
  void ShareItems(TkxCustomValue& source);
  // Whether DrawPage fills the page with the background colour (a cell's is the table's).
  virtual bool FillsPageBackground() { return true; }
  // The part being printed of a sliced line, its device height, and what it prints through.
  void PrintNonText(TCanvas& canvas, Integer page, Integer line, Integer part, Integer y,
                    bool preview, Integer colorMode, const TDeviceScale& scale);

 private:
  void PaintPageBackground(TCanvas& canvas, const TDeviceScale& scale, Integer colorMode);
  Word stateFlags_ = 0;
};

// One page of a print copy: the document height shown at the page's top, the first draw line,
// the slice of that line the page begins with (its number + 1; 1 or less: the whole line) and
// the document height at the page's bottom.
class TKxSheet {
 public:
  Integer TopY = 0;
  Integer FirstLine = 0;
  Integer Part = 0;
  Integer BottomY = 0;
  // Copies the top height and the first draw line.
  void Assign(const TKxSheet& source) {
    TopY = source.TopY;
    FirstLine = source.FirstLine;
  }
};

// The pages in page order.
class TmSegSet {
 public:
  Integer Count() const { return Integer(sheets_.size()); }
  TKxSheet& Add() { return sheets_.emplace_back(); }
  // Index is 0-based.
  TKxSheet& GetItem(Integer index) { return sheets_.at(size_t(index)); }
  void Clear() { sheets_.clear(); }

 private:
  std::vector<TKxSheet> sheets_;
};

// The page printer of one editor's document.
class TPrintRichEditValueChild : public TPrintRichEditValue {
 public:
  explicit TPrintRichEditValueChild(TCusPageWeaverPare* editor);
  ~TPrintRichEditValueChild() override;

  TmSegSet Pages;
  // The left and top margins in device pixels.
  Integer LeftMarginDev = 0, TopMarginDev = 0;
  TDeviceScale Scale;
  bool PrintFlag = true;
  // The selection carried into the copy (-1, -1: none).
  Integer CarriedSelStart = -1, CarriedSelEnd = -1;
  // Subtracted from page 1's top (space above the document that is not printed).
  Integer FirstPageTopOffset = 0;
  // The screen resolution the scale is made with (0: the record's default of 96).
  Integer ScreenResolution = 0;

  // Fills the scale from Canvas and sets the page: margins and body size in page pixels.
  void PrepareForCanvas(TCanvas& canvas, Integer leftMargin, Integer topMargin, Integer bodyWidth,
                        Integer bodyHeight);
  // Lays the document out on the prepared canvas and fills the page list.
  void FormatPages();
  // The page list for the laid-out document (see the header comment).
  void Paginate();
  Integer PageCount() const { return Pages.Count(); }

  TBackground* GetPrintBackground() override;
  Integer GetPageTopY(Integer page) override;
  Integer GetPageBottomY(Integer page) override;
  Integer GetPrintOriginY() override { return TopMarginDev; }
  Integer GetPrintOriginX() override { return LeftMarginDev; }
  void GetPageLineRange(Integer page, Integer& firstLine, Integer& firstPart,
                        Integer& lastLine) override;
  void CheckPageNo(Integer page) override;
  bool GetPrintFlag() override { return PrintFlag; }
  void DrawPage(Integer page, TCanvas& canvas, bool preview, bool colorFlag) override;
  TCanvas* GetTargetCanvas() override { return target_; }
  TkxCustomValue* GetSourceValue() override;

  void GetDeviceResolution(TCanvas& canvas, TDeviceScale& scale) override;
  // The device scale with the left and top margins in device pixels.
  TPrintScale GetPrintScale(const TDeviceScale&) override {
    return TPrintScale{Scale, LeftMarginDev, TopMarginDev};
  }
  Integer GetClientWidth() override { return bodyWidthDev_; }
  Integer GetClientHeight() override { return bodyHeightDev_; }
  void Clear() override;
  TKxList<TCusDocElement>* GetCarriedMarkerList() override;
  void GetOutputRange(Integer kind, Integer& first, Integer& last, Integer& firstOffset,
                      Integer& lastOffset, TkxCustomValue*& firstInner,
                      TkxCustomValue*& lastInner) override;

 private:
  TCanvas* target_ = nullptr;
  Integer bodyWidthDev_ = 0, bodyHeightDev_ = 0;
  std::unique_ptr<TKxList<TCusDocElement>> markers_;
};

// The print value of one table cell: the cell's items laid out at the cell's content width and
// painted at the cell's place, for the root page printer's device.
class TSquarePForm : public TPrintRichEditValue {
 public:
  TSquarePForm(TCusPageWeaverPare* editor, TPrintRichEditValue* parent, TkxCustomValue* source);
  ~TSquarePForm() override;

  TkxCustomValue* SourceValue;
  TPrintRichEditValue* ParentPrintValue;
  // The place of the content on the canvas: two horizontal and two vertical offsets, added.
  Integer HOffset1 = 0, HOffset2 = 0, VOffset1 = 0, VOffset2 = 0;
  Integer ClientWidth = 0, ClientHeight = 0;
  TColor BackgroundColor = clNone;
  // Paint the parent's background under transparent items of the cell.
  bool PaintParentBackground = true;

  Integer GetPrintOriginX() override { return HOffset1 + HOffset2; }
  Integer GetPrintOriginY() override { return VOffset1 + VOffset2; }
  Integer GetPageTopY(Integer) override { return -(VOffset1 + VOffset2); }
  Integer GetClientWidth() override { return ClientWidth; }
  Integer GetClientHeight() override { return ClientHeight; }
  TColor GetBackgroundColor() override { return BackgroundColor; }
  TCanvas* GetTargetCanvas() override { return Root()->GetTargetCanvas(); }
  void GetDeviceResolution(TCanvas& canvas, TDeviceScale& scale) override {
    Root()->GetDeviceResolution(canvas, scale);
  }
  TPrintScale GetPrintScale(const TDeviceScale& scale) override {
    return Root()->GetPrintScale(scale);
  }
  Word GetStateFlags() override { return Root()->GetStateFlags(); }
  bool GetPrintFlag() override { return Root()->GetPrintFlag(); }
  void PrintItemHook(Integer page, Integer itemNo, const TRect& rect) override {
    ParentPrintValue->PrintItemHook(page, itemNo, rect);
  }
  void PrintParaHook(Integer page, Integer itemNo, Integer y, Integer x) override {
    ParentPrintValue->PrintParaHook(page, itemNo, y, x);
  }
  TkxCustomValue* GetParentValue() override { return ParentPrintValue; }
  TkxCustomValue* GetRootValue() override { return ParentPrintValue->GetRootValue(); }
  TkxCustomValue* GetSourceValue() override { return SourceValue; }
  void DrawItemAt(Integer x, Integer y, Integer itemNo, Integer page, const TDeviceScale& scale,
                  TBitmap& bitmap) override;

 protected:
  bool FillsPageBackground() override { return false; }
  // The page printer at the root of the print values.
  TPrintRichEditValue* Root();
};

// The print document of one table cell in a table's print layout.
class TCellPtblValue : public TSquarePForm, public TInFormPrintCell {
 public:
  TCellPtblValue(TCusPageWeaverPare* editor, TPrintRichEditValue* parent, TInForm* table,
                 TInFormCell* cell);
  TInForm* Table;
  // The table document's style sheet.
  TFormat* GetStyle() override;
  void LayoutAt(Integer width, TCanvas& canvas) override;
  Integer GetContentHeight() override { return DocHeight; }
  void PaintAt(TCanvas& canvas, Integer x, Integer y, Integer colorMode) override;
};

// Makes tables print their cells through cell print documents (the table's hook).
void RegisterPrintCopyClasses();

}  // namespace kx
