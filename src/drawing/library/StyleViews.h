#pragma once
// The style pickers of the drawing dialogs: paint boxes of labelled samples, eight fill styles
// (TBrushStyleView) or seven line styles (TPenStyleView), NumPerRow cells to a row, one of which
// the user chooses with a click.
//
// Geometry (recomputed by every paint and click): rows = 8 div NumPerRow, plus 1 when NumPerRow
// does not divide 8 (also for the seven-cell pen view); cell width and height are the client
// size over columns and rows, rounded; the margins an eighth of the width and a tenth of the
// height, rounded; under each sample box a label band of the height of "W" plus 2.
#include <string>

#include "platform/controls/ExtCtrls.h"

namespace kx {

class TStyleView : public TPaintBox {
 public:
  Integer GetNumPerRow() const { return numPerRow_; }
  // Accepts 1 to the cell count; other values are ignored.
  void SetNumPerRow(Integer n);
  // The chosen cell, -1 for none.
  Integer GetChosen() const { return chosen_; }
  void Paint() override;

 protected:
  TStyleView(TComponent* owner, Integer cells);
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  // The sample of one cell in its box and the cell's name.
  virtual void DrawSample(TCanvas& c, Integer cell, const TRect& box) = 0;
  virtual std::string CellName(Integer cell) const = 0;
  // The chosen sample is shaded: a box of the button-face colour combined by AND.
  virtual bool FramedShade() const = 0;
  void Choose(Integer cell) { chosen_ = cell >= 0 && cell < cells_ ? cell : -1; }

 private:
  struct Geometry {
    Integer CellW, CellH, MarginX, MarginY, LabelH;
  };
  Geometry Measure();
  TRect SampleBox(const Geometry& g, Integer cell) const;
  TRect CellRect(const Geometry& g, Integer cell) const;
  void InvalidateCell(const Geometry& g, Integer cell);

  Integer cells_;
  Integer numPerRow_ = 2;
  Integer chosen_ = -1;
};

class TBrushStyleView : public TStyleView {
 public:
  explicit TBrushStyleView(TComponent* owner) : TStyleView(owner, 8) {}
  // The chosen cell's style; bsSolid without a choice.
  TBrushStyle GetBrushStyle() const;
  // Chooses the cell of Style; another value clears the choice.
  void SetBrushStyle(Integer style);

 protected:
  void DrawSample(TCanvas& c, Integer cell, const TRect& box) override;
  std::string CellName(Integer cell) const override;
  bool FramedShade() const override { return true; }
};

class TPenStyleView : public TStyleView {
 public:
  explicit TPenStyleView(TComponent* owner) : TStyleView(owner, 7) {}
  TPenStyle GetPenStyle() const;
  void SetPenStyle(Integer style);
  // The chosen cell's name; "实线" without a choice.
  std::string GetPenStyleName() const;

 protected:
  void DrawSample(TCanvas& c, Integer cell, const TRect& box) override;
  std::string CellName(Integer cell) const override;
  bool FramedShade() const override { return false; }
};

}  // namespace kx
