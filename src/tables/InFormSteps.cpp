/*
 * Builds fresh cells, copies plain cell format, tells which table properties take the undo route,
 * and turns a cell's border lines into bits and back. One property table decides both whether a
 * published setter is routed through undo and whether a change made by name leads to a reformat.
 * The bit form lets an undo record hold all nine lines in a single integer.
 */
#include "tables/InFormSteps.h"

namespace kx {

namespace {

struct TPropFlags {
  const char* Name;
  Byte AffectsWidth, AffectsLayout;
};
constexpr TPropFlags kTablePropFlags[] = {
    {"InnerWidth", 1, 1},       {"BorderWidth", 1, 1},          {"BorderHSpacing", 1, 1},
    {"CellBorderWidth", 1, 1},  {"CellHSpacing", 1, 1},         {"CellPadding", 1, 1},
    {"BorderVSpacing", 0, 1},   {"CellVSpacing", 0, 1},         {"Color", 0, 0},
    {"BorderColor", 0, 0},      {"BorderLightColor", 0, 0},     {"BorderStyle", 0, 0},
    {"CellBorderColor", 0, 0},  {"CellBorderLightColor", 0, 0}, {"CellBorderStyle", 0, 0},
    {"HeadingRowCount", 0, 0},  {"HRuleColor", 0, 0},           {"HRuleWidth", 0, 0},
    {"VRuleColor", 0, 0},       {"VRuleWidth", 0, 0},           {"HOutermostRule", 0, 0},
    {"VOutermostRule", 0, 0},   {"BackgroundStyle", 0, 0},
};

Cardinal BorderBits(const TBoderVisible& v) {
  // The order fixes each line's bit and must match the order of the arguments in
  // SetCellBorderBits. Left is bit 0 and bottom bit 3, so these two alone give 1 + 8 = 9.
  const bool flags[9] = {v.Left, v.Top, v.Right, v.Bottom, v.TopToBottomBias,
                         v.TopToBottomTwoBias, v.BottomToTopBias, v.zhg1, v.zhg2};
  Cardinal bits = 0;
  for (Integer i = 0; i < 9; ++i)
    if (flags[i]) bits |= Cardinal(1) << i;
  return bits;
}

}  // namespace

TInFormCell* NewCell(TInFormRows* row) {
  auto* cell = new TInFormCell(row);
  cell->AddEmptyItem();
  return cell;
}

void CopyCellOrdFormat(TInFormCell& cell, const TInFormCell& source, bool withSizes) {
  cell.Color = source.Color;
  cell.BorderColor = source.BorderColor;
  cell.BorderLightColor = source.BorderLightColor;
  cell.VAlign = source.VAlign;
  cell.SetBackgroundStyle(source.GetBackgroundStyle());
  if (withSizes) {
    cell.InnerWidth = source.InnerWidth;
    cell.InnerHeight = source.InnerHeight;
  }
}

bool UndoableTablePropFlags(const std::string& name, Byte& affectsWidth, Byte& affectsLayout) {
  for (const TPropFlags& f : kTablePropFlags)
    if (name == f.Name) {
      affectsWidth = f.AffectsWidth;
      affectsLayout = f.AffectsLayout;
      return true;
    }
  // For an unknown name the two outputs stay as the caller set them, so callers start them at 0.
  return false;
}

void SetCellBorderBits(TInFormCell* cell, Cardinal bits) {
  auto b = [bits](Integer i) { return (bits & (Cardinal(1) << i)) != 0; };
  cell->VisibleBorders()->SetLines(b(0), b(1), b(2), b(3), b(4), b(5), b(6), b(7), b(8));
}

Cardinal GetCellBorderBits(const TInFormCell* cell) { return BorderBits(*cell->VisibleBorders()); }

}  // namespace kx
