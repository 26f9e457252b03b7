#pragma once
// What the drawing editor and its dialogs ask of the figure kinds, which live in a higher layer:
// their dialogs (layer chooser, fill, font, make-block, array, multi-figure properties), the
// combined figure, the point figure's property form and the fonts of the text kinds. The figure
// kinds fill FigureKindServices() when they register; an entry left empty makes the command that
// needs it do nothing (a dialog that is not there answers Cancel).
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "drawing/DrawObjects.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/StringList.h"

namespace kx {

class TCustomFigure;
class TCustomFigureSet;
class TDocView;
class TFigPoint;
class TTxBlock;

// The layer chooser "选择图层": shows CurrentLayerName, preselects Index among Layers ("name=state"
// lines); on OK Index and ChosenName are the picked layer's.
struct TLayerChoice {
  const TStrings* Layers = nullptr;
  std::string CurrentLayerName;
  Integer Index = 0;
  std::string ChosenName;
};

// The fill dialog "定义填充": in, the style, colour and (optional, owned) fill block to show and
// whether the library page is hidden; out on OK, the chosen style, colour and block (none for a
// system fill).
struct TFillChoice {
  TBrushStyle Style = bsClear;
  TColor Color = clWhite;
  std::unique_ptr<TTxBlock> Block;
  bool HideLibrary = false;
  TFillChoice();
  ~TFillChoice();
};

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

// The multi-figure form "定义图形集属性": which properties are enabled and their values.
struct TMultiFigureChoice {
  bool ColorOn = false, LayerOn = false, StyleOn = false, WidthOn = false, FillOn = false, FontOn = false;
  TPen Pen;
  TBrush Brush;
  Integer LayerIndex = 0;
  std::unique_ptr<TTxBlock> FillBlock;  // the custom fill, when one was chosen
  bool HasFillBlock = false;
  TMyFont Font;
  TMultiFigureChoice();
  ~TMultiFigureChoice();
};

struct TFigureKindServices {
  std::function<bool(TLayerChoice&)> SelectLayer;
  std::function<bool(TFillChoice&)> ChooseFill;
  // Loads Font into the font form, runs it and stores the choice back on OK.
  std::function<bool(TMyFont& font)> ChooseFont;
  std::function<bool(TMakeBlockChoice&)> MakeBlock;
  std::function<bool(TArrayChoice&)> ArrayFigures;
  // Layers: the page's layer lines.
  std::function<bool(const TStrings& layers, TMultiFigureChoice&)> MultiFigure;
  // A new combined figure without owner with its combine mode (1 intersection, 2 union, 4
  // difference); nullptr when the kind is not there.
  std::function<TCustomFigureSet*(Byte mode)> NewComboFigure;
  // The point figure's property form, run and applied.
  std::function<void(TFigPoint* point, TDocView* view)> PointProperties;
  // The text font of a text kind (nullptr for other figures) and its setter (which divides the
  // height by the figure's scale).
  std::function<TMyFont*(TCustomFigure* figure)> TextFont;
  std::function<void(TCustomFigure* figure, const TMyFont& font)> SetTextFont;
  // The second pen of a double line (its parallel line); nullptr for other figures.
  std::function<TPen*(TCustomFigure* figure)> SecondPen;
};

TFigureKindServices& FigureKindServices();

// True when Object's class or one of its ancestors has one of the names (a class of a higher
// layer tested without including it).
bool IsKindOf(const TPersistent* object, std::initializer_list<const char*> classNames);

}  // namespace kx
