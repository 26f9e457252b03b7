/*
 * Holds a chart's series and paints the first of them: background, title lines, legend, then a pie
 * or bars. Paint passes the control's canvas and client area to Draw, which works on whatever
 * canvas and rectangle it is given. Draw cuts the plot rectangle down as it goes, so the title and
 * legend must be laid out before the pie or bar geometry is computed.
 */
#include "platform/controls/Chart.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

const TColor kPalette[] = {clRed,    clGreen,  clYellow, clBlue,   clFuchsia, clTeal,  clNavy,
                           clMaroon, clLime,   clOlive,  clPurple, clSilver,  clAqua,  clGray};
constexpr double kPi = 3.14159265358979323846;

// A point on the circle round C of radius R at Angle degrees clockwise from the top.
TPoint OnCircle(TPoint c, double r, double angle) {
  // Angle 0 points up and Y grows downwards, hence sine for X and a subtracted cosine for Y:
  // radius 10 at 90 degrees gives (c.X + 10, c.Y).
  const double a = angle * kPi / 180;
  return Point(c.X + Integer(std::lround(r * std::sin(a))), c.Y - Integer(std::lround(r * std::cos(a))));
}

void TextAt(TCanvas& canvas, Integer x, Integer y, const std::string& utf8) {
  canvas.TextOut(x, y, Utf8ToWide(utf8));
}

Integer TextW(TCanvas& canvas, const std::string& utf8) { return canvas.TextWidth(Utf8ToWide(utf8)); }

}  // namespace

TColor ChartPaletteColor(Integer index) {
  const Integer n = Integer(sizeof(kPalette) / sizeof(kPalette[0]));
  // The second modulo brings negative indexes into range: with 14 colours, -1 becomes 13, and 14
  // wraps to 0.
  return kPalette[((index % n) + n) % n];
}

void TChartSeries::Add(double value, const std::string& label, TColor color) {
  values_.push_back(TValue{value, label, color});
}

TColor TChartSeries::ValueColor(Integer i) const {
  const TColor c = Value(i).Color;
  // clTeeColor marks a value without a colour of its own; it takes the palette colour of its
  // position, so legend and drawing match.
  return c == clTeeColor ? ChartPaletteColor(i) : c;
}

TChart::TChart(TComponent* AOwner) : TGraphicControl(AOwner) {}
TChart::~TChart() = default;

// Takes ownership. The returned pointer stays valid while other series are added, and dies when
// this series is removed.
TChartSeries* TChart::AddSeries(std::unique_ptr<TChartSeries> series) {
  series_.push_back(std::move(series));
  Invalidate();
  return series_.back().get();
}

void TChart::RemoveSeries(Integer i) {
  if (i < 0 || i >= SeriesCount()) return;
  series_.erase(series_.begin() + i);
  Invalidate();
}

void TChart::Paint() { Draw(*GetCanvas(), GetClientRect()); }

void TChart::Draw(TCanvas& canvas, const TRect& rect) {
  if (rect.Width() <= 0 || rect.Height() <= 0) return;
  canvas.Font()->Assign(*GetFont());
  canvas.SetBkMode(TRANSPARENT);
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(BackColor);
  canvas.FillRect(rect);
  const Integer lineH = std::max<Integer>(canvas.TextHeight(WideString(u"Ag")), 1);

  // The title lines, centred.
  Integer top = rect.Top + MarginTop;
  canvas.Font()->SetColor(clBlack);
  for (const std::string& line : Title) {
    if (!line.empty()) TextAt(canvas, rect.Left + (rect.Width() - TextW(canvas, line)) / 2, top, line);
    // An empty title line still takes up a row.
    top += lineH;
  }
  TRect plot = Rect(rect.Left + MarginLeft, top + 2, rect.Right - MarginRight, rect.Bottom - MarginBottom);
  TChartSeries* s = SeriesCount() > 0 ? Series(0) : nullptr;
  if (!s || s->Count() == 0) return;

  // The legend at the right: a colour box and the label of each value.
  if (LegendVisible) {
    Integer widest = 0;
    for (Integer i = 0; i < s->Count(); ++i) widest = std::max(widest, TextW(canvas, s->Value(i).Label));
    const Integer legendW = LegendBoxWidth + 4 + widest + 6;
    // A legend that needs half the plot width or more is left out: in a plot 200 wide, 99 is shown
    // and 100 is not.
    if (legendW < plot.Width() / 2) {
      Integer x = plot.Right - legendW + 3, y = plot.Top;
      // Only rows that fit whole are drawn: a plot 50 high with lines of 16 shows three.
      for (Integer i = 0; i < s->Count() && y + lineH <= plot.Bottom; ++i, y += lineH) {
        canvas.Brush()->SetColor(s->ValueColor(i));
        canvas.FillRect(Rect(x, y + 2, x + LegendBoxWidth, y + lineH - 2));
        canvas.Brush()->SetStyle(bsClear);
        TextAt(canvas, x + LegendBoxWidth + 4, y, s->Value(i).Label);
        canvas.Brush()->SetStyle(bsSolid);
      }
      plot.Right -= legendW;
    }
  }
  if (plot.Width() <= 2 || plot.Height() <= 2) return;
  canvas.Pen()->SetStyle(psSolid);
  canvas.Pen()->SetWidth(1);
  canvas.Pen()->SetColor(clBlack);

  if (s->IsPie()) {
    double total = 0;
    // Negative values count as zero here and in the slice loop, so the sweeps add up to 360
    // degrees.
    for (Integer i = 0; i < s->Count(); ++i) total += std::max(0.0, s->Value(i).Value);
    if (total <= 0) return;
    const Integer room = s->MarksVisible ? s->ArrowLength + lineH : 0;
    // Leaves room for the arrow and a label line: a 200 by 100 plot with arrow 20 and line height
    // 16 gives radius 50 - 36 - 1 = 13.
    const double r = std::max(1.0, std::min(plot.Width(), plot.Height()) / 2.0 - room - 1);
    const TPoint c = Point((plot.Left + plot.Right) / 2, (plot.Top + plot.Bottom) / 2);
    double angle = 0;
    for (Integer i = 0; i < s->Count(); ++i) {
      const double v = std::max(0.0, s->Value(i).Value);
      if (v <= 0) continue;
      const double sweep = v / total * 360;
      std::vector<TPoint> pts{c};
      // At least one segment per 3 degrees, so 90 degrees takes 31. The last point falls on angle
      // + sweep, where the next slice starts.
      const Integer steps = std::max(2, Integer(sweep / 3) + 1);
      for (Integer k = 0; k <= steps; ++k) pts.push_back(OnCircle(c, r, angle + sweep * k / steps));
      canvas.Brush()->SetColor(s->ValueColor(i));
      canvas.Polygon(pts);
      if (s->MarksVisible) {
        const double mid = angle + sweep / 2;
        const TPoint a = OnCircle(c, r, mid), b = OnCircle(c, r + s->ArrowLength, mid);
        canvas.MoveTo(a.X, a.Y);
        canvas.LineTo(b.X, b.Y);
        const std::string& label = s->Value(i).Label;
        const Integer w = TextW(canvas, label);
        // Labels on the right half start after the arrow's tip; those on the left half end before
        // it, clear of the pie.
        const Integer x = std::sin(mid * kPi / 180) >= 0 ? b.X + 2 : b.X - 2 - w;
        canvas.Brush()->SetStyle(bsClear);
        TextAt(canvas, x, b.Y - lineH / 2, label);
        canvas.Brush()->SetStyle(bsSolid);
      }
      angle += sweep;
    }
    return;
  }

  // Bars: one slot per value, the label under it, the value above it; heights from 0 to the
  // largest value.
  double top_value = 0;
  // Starting from 0 means all-negative data leaves top_value at 0, which the height formula tests
  // before dividing.
  for (Integer i = 0; i < s->Count(); ++i) top_value = std::max(top_value, s->Value(i).Value);
  const Integer base = plot.Bottom - lineH;
  const Integer highest = plot.Top + (s->MarksVisible ? lineH : 0);
  if (base <= highest) return;
  const double slot = double(plot.Width()) / s->Count();
  for (Integer i = 0; i < s->Count(); ++i) {
    // Each bar leaves 15% of its slot free on both sides: with slots of 40, the first bar runs
    // from 6 to 34.
    const Integer x1 = plot.Left + Integer(std::lround(slot * i + slot * 0.15));
    const Integer x2 = plot.Left + Integer(std::lround(slot * (i + 1) - slot * 0.15));
    const double v = s->Value(i).Value;
    // Zero and negative values get height 0: no bar, but still their label and mark. With 100
    // pixels available, 5 out of a largest 20 gives 25.
    const Integer h = top_value > 0 && v > 0 ? Integer(std::lround((base - highest) * v / top_value)) : 0;
    if (h > 0 && x2 > x1) {
      canvas.Brush()->SetColor(s->ValueColor(i));
      canvas.Rectangle(x1, base - h, x2 + 1, base + 1);
    }
    canvas.Brush()->SetStyle(bsClear);
    const std::string& label = s->Value(i).Label;
    TextAt(canvas, (x1 + x2 - TextW(canvas, label)) / 2, base + 1, label);
    if (s->MarksVisible) {
      std::string text = FloatToStr(v);
      // The tallest bar reaches highest, so its mark starts exactly at plot.Top, in the line kept
      // free above.
      TextAt(canvas, (x1 + x2 - TextW(canvas, text)) / 2, base - h - lineH, text);
    }
    canvas.Brush()->SetStyle(bsSolid);
  }
}

}  // namespace kx
