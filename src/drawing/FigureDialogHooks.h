#pragma once
// The figure dialogs that the drawing editor's commands run. The figure kinds install them at
// start-up (they live above the drawing layer); an empty hook means the command does nothing.
#include <functional>

#include "drawing/DrawDocument.h"

namespace kx {

class TMyFont;
class TTxBlock;

// What the fill dialog answers: the brush style and colour, and the custom fill block (owned by
// the caller; nil for a system fill).
struct TFillChoice {
  TBrushStyle Style = bsSolid;
  TColor Color = clWhite;
  TTxBlock* Block = nullptr;
};

struct TFigureDialogHooks {
  // Edits the properties of every selected figure of View at once (several are selected).
  std::function<void(TDocView* view)> EditMultiFigureProperties;
  // Runs the fill dialog preset with Choice (its block, when given, is copied); true on OK with
  // the answer in Choice.
  std::function<bool(TFillChoice& choice)> RunFillDialog;
  // Runs the font dialog on Font; true on OK with the chosen font in Font.
  std::function<bool(TMyFont& font)> RunFontDialog;
};

TFigureDialogHooks& FigureDialogHooks();

}  // namespace kx
