#pragma once
// The chart component: a control that draws a titled pie chart or bar chart of labelled values,
// with a legend of colour boxes, onto its own canvas or onto any canvas in a rectangle. A chart
// holds series; the first one is drawn (a pie series as a pie, a bar series as bars). Texts are
// UTF-8, as the controls hold them.
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/Controls.h"

namespace kx {

// The colour a value takes when it is added with no colour of its own: the series' turn through
// the palette.
constexpr TColor clTeeColor = TColor(0x20000000);

class TChartSeries {
 public:
  virtual ~TChartSeries() = default;
  struct TValue {
    double Value = 0;
    std::string Label;
    TColor Color = clTeeColor;
  };
  // The colour of the series itself (the outline of pie slices and bars when marks are drawn).
  TColor SeriesColor = clRed;
  // Value marks: the label and value drawn beside each slice or bar, joined by a line.
  bool MarksVisible = true;
  Integer ArrowLength = 8;
  // The name of the slice that gathers small values (kept for the component's settings).
  std::string OtherSliceLabel = "Other";

  void Clear() { values_.clear(); }
  Integer Count() const { return Integer(values_.size()); }
  const TValue& Value(Integer i) const { return values_.at(size_t(i)); }
  // Adds a value; clTeeColor takes the next palette colour.
  void Add(double value, const std::string& label, TColor color = clTeeColor);
  // The colour value I is drawn in.
  TColor ValueColor(Integer i) const;
  virtual bool IsPie() const = 0;

 private:
  std::vector<TValue> values_;
};

class TPieSeries : public TChartSeries {
 public:
  bool IsPie() const override { return true; }
};

class TBarSeries : public TChartSeries {
 public:
  bool IsPie() const override { return false; }
};

// The automatic colours, in turn.
TColor ChartPaletteColor(Integer index);

class TChart : public TGraphicControl {
 public:
  explicit TChart(TComponent* AOwner);
  ~TChart() override;

  // The title, one text per line, drawn centred above the plot.
  std::vector<std::string> Title;
  TColor BackColor = clWhite;
  Integer MarginLeft = 0, MarginTop = 0, MarginRight = 3, MarginBottom = 5;
  // The width of a legend colour box.
  Integer LegendBoxWidth = 5;
  bool LegendVisible = true;

  Integer SeriesCount() const { return Integer(series_.size()); }
  TChartSeries* Series(Integer i) const { return series_.at(size_t(i)).get(); }
  // The chart takes the series over.
  TChartSeries* AddSeries(std::unique_ptr<TChartSeries> series);
  // Takes a series out of the chart (freed); nothing for a bad index.
  void RemoveSeries(Integer i);

  // Draws the chart into Rect of Canvas: background, title, the first series and the legend.
  void Draw(TCanvas& canvas, const TRect& rect);
  void Paint() override;

 private:
  std::vector<std::unique_ptr<TChartSeries>> series_;
};

}  // namespace kx
