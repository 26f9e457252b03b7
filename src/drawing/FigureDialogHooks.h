#pragma once
// The figure dialogs that the drawing editor's commands run. The figure kinds install them at
// start-up (they live above the drawing layer); an empty hook means the command does nothing.
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "drawing/DrawDocument.h"
#include "platform/rtl/StringList.h"

namespace kx {

class TCustomFigure;
class TCustomFigureSet;
class TMyFont;
class TTxBlock;

// What the fill dialog answers: the brush style and colour, and the custom fill block (owned by
// the caller; nil for a system fill).
struct TFillChoice {
  TBrushStyle Style = bsSolid;
  TColor Color = clWhite;
  TTxBlock* Block = nullptr;
  // The block properties' fill button shows the dialog without its library page.
  bool HideLibrary = false;
};

// The layer chooser "选择图层": shows CurrentLayerName, preselects Index among Layers (the names the
// layers show, UTF-8, every letter whole); on OK Index and ChosenName are the picked layer's.
struct TLayerChoice {
  std::vector<std::string> Layers;
  std::string CurrentLayerName;
  Integer Index = 0;
  std::string ChosenName;
};
// The index of the first layer showing Name among Layers; -1 when none does.
Integer LayerIndexOfName(const std::vector<std::string>& layers, const std::string& name);

// The make-block dialog "生成图块": the scale text (default "1") and "保留原图形".
struct TMakeBlockChoice {
  std::string ScaleText = "1";
  bool KeepSources = false;
};

// The array dialog "阵列": Kind 0 rectangular (row and column counts and distances as texts), 1
// circular (Count copies about the centre texts, the angle text in integer degrees, Rotate: the
// copies turn with the circle).
struct TArrayChoice {
  Integer Kind = 0;
  std::string Rows, Cols, RowDistance, ColDistance;
  Integer Count = 0;
  std::string CentreX, CentreY, AngleText;
  bool Rotate = false;
};

struct TFigureDialogHooks {
  // Edits the properties of every selected figure of View at once (several are selected).
  std::function<void(TDocView* view)> EditMultiFigureProperties;
  // Runs the fill dialog preset with Choice (its block, when given, is copied); true on OK with
  // the answer in Choice.
  std::function<bool(TFillChoice& choice)> RunFillDialog;
  // Runs the font dialog on Font; true on OK with the chosen font in Font.
  std::function<bool(TMyFont& font)> RunFontDialog;
  std::function<bool(TLayerChoice& choice)> SelectLayer;
  std::function<bool(TMakeBlockChoice& choice)> MakeBlock;
  std::function<bool(TArrayChoice& choice)> ArrayFigures;
  // A new combined figure without owner with its combine mode (1 intersection, 2 union, 4
  // difference).
  std::function<TCustomFigureSet*(Byte mode)> NewComboFigure;
  // The text font of a text kind (nil for other figures) and its setter, which divides the
  // height by the figure's scale.
  std::function<TMyFont*(TCustomFigure* figure)> TextFont;
  std::function<void(TCustomFigure* figure, const TMyFont& font)> SetTextFont;
};

TFigureDialogHooks& FigureDialogHooks();

// True when Object's class or one of its ancestors has one of the names (a class of a higher
// layer tested without including it).
bool IsKindOf(const TPersistent* object, std::initializer_list<const char*> classNames);

}  // namespace kx
