#pragma once
// The painters of a shown book: the cell painter that draws a sheet from its layout (raised or,
// in the flat descendant, flat header cells), and the tab painter of the page-caption bar.
#include <string>
#include <vector>

#include "platform/rtl/Types.h"
#include "workbook/view/CanvasPainter.h"
#include "workbook/view/SheetView.h"

namespace kx {

class Tyh {
 public:
  virtual ~Tyh() = default;
  virtual void PaintCells();
  virtual void PaintHeaderCell(TtextInfo& cell, bool corner);
  virtual void PaintSelectionFrame();
  virtual void Paint(TCanvasSelf& painter, const TVvalue& layout);

  // No selection highlight and no selection frame (a picture of the sheet).
  bool Plain = false;

 protected:
  void DrawCaption(const TtextInfo& cell);
  TVvalue v_;
  TCanvasSelf* painter_ = nullptr;
};

// Flat header cells.
class Txyh : public Tyh {
 public:
  void PaintHeaderCell(TtextInfo& cell, bool corner) override;
};

// One tab of the page-caption bar: flags 1 selected, 2 hidden.
struct Ttitle {
  Byte Flags = 0;
  UTF8String Caption;
  TRect Rect;
};

struct TtitleInfo {
  TRect Bar;
  TColor BarColor = clBtnFace;
  TKxFontSpec Font;
  Integer Value = 0;
  SmallInt FirstVisible = 0;
  std::vector<Ttitle> Tabs;
};

class Tmzh {
 public:
  virtual ~Tmzh() = default;
  virtual void PaintTabs();
  virtual void Reserved() {}
  virtual void Paint(TCanvasSelf& painter, const TtitleInfo& layout);

 private:
  void PaintTab(const Ttitle& tab);
  TCanvasSelf* painter_ = nullptr;
  TtitleInfo t_;
};

}  // namespace kx
