#pragma once
// The property forms of a block or child set ("定义图块属性" / "定义子图形属性") and of the drawing
// page ("定义图形属性"), with their own reactions, and how the block, child set and page fill
// them, show them and take the values back.
#include <string>

#include "drawing/dialogs/DrawDialogs.h"
#include "platform/controls/ComCtrls.h"

namespace kx {

class TFramedFigureSet;
class TTxFigureSet;

class TP_Item : public TDrawDialog {
 public:
  explicit TP_Item(TComponent* owner);

  TButton* Button2;  // 图层
  TLabel* L_Layer;
  TEdit* E_ydx;
  TEdit* E_ydy;
  TEdit* E_Width;
  TEdit* E_Height;
  TEdit* E_Xzjd;
  TButton* Button1;  // 颜色
  TShape* Shape2;    // the pen colour as its brush colour
  TLabel* L_PenColor;
  TButton* Button3;  // 线型
  TLabel* L_PenStyle;
  TEdit* E_LineWidth;
  TButton* Button4;  // 定义填充
  TShape* Shape1;    // hidden: the pen style and the brush
  TLabel* L_Handle;  // hidden, with its label
  TLabel* L_HandleLabel;
  TButton* B_ok;
  TButton* B_cancel;

  std::vector<std::string> LayerList;  // the names the owner set's layers show (UTF-8)
  std::string CurrentLayerName;        // likewise
  Integer LayerIndex = 0;

  void ColorClick();
  void PenStyleClick();
  void FillClick();
  void LayerClick();
};

// The last chosen paper type and the two sizes (centimetres, the first the smaller for the
// presets) of A2, A3, A4, B5 and the custom size.
struct TPaperSizeTable {
  Integer LastIndex = 2;
  float Sizes[5][2] = {{42, 59.4f}, {29.7f, 42}, {21, 29.7f}, {18.2f, 25.7f}, {0, 0}};
};
extern TPaperSizeTable PaperSizeTable;
// The last accepted text of the scale percent ("100" at start).
extern std::string LastPercentText;

class TP_TxFigureSet : public TDrawDialog {
 public:
  explicit TP_TxFigureSet(TComponent* owner);

  TPageControl* PageControl1;
  TTabSheet* PaperPage;  // 图纸设置
  TTabSheet* GridPage;   // 网格设置
  TTabSheet* HiddenPage; // 背景色, hidden
  // paper
  TShape* Shape1;  // the page colour as its brush colour
  TButton* Button1;
  TComboBox* CB_Type;
  TRadioButton* RB_Horizontal;
  TRadioButton* RB_Vertical;
  TLabel* LB_DisplayWidth;
  TLabel* LB_DisplayHeight;
  TLabel* Lb_FactWidth;
  TLabel* Lb_FactHeight;
  TLabel* L_Zc;
  TLabel* L_Mj;
  TSpinEdit* SE_Percent;
  TEdit* E_Scale;
  // grid
  TCheckBox* CK_ShowGrid;
  TButton* B_GridPenStyle;
  TLabel* L_PenStyle;
  TButton* B_GridPenColor;
  TShape* Shape2;  // the grid pen: colour as its brush colour, and its pen style
  TLabel* L_PenColor;
  TSpinEdit* E_GridWidth;
  TSpinEdit* E_GridHeight;
  // hidden
  TEdit* E_Width;
  TEdit* E_Height;
  TGroupBox* BaseGroup;
  TEdit* E_ydx;
  TEdit* E_ydy;
  TButton* B_ok;
  TButton* B_cancel;

  double GridWidth = 0, GridHeight = 0;  // the last accepted grid spacings
  double ScaleValue = 1.0;

  void ShowGridClick();
  void GridSpacingChange(TSpinEdit* edit, double& stored);
  void SizeChange();
  void ScaleChange();
  void PercentChange();
  void OrientationClick();
  void PaperTypeChange();
  void GridPenColorClick();
  void GridPenStyleClick();
  void PageColorClick();

 private:
  // The actual size from the paper size and the percent; with Totals also perimeter and area.
  void UpdateFactSize(bool totals);
};

// The block's ("定义图块属性") or child set's ("定义子图形属性") form, filled from the set, shown
// and applied on OK with an undo step of the view.
void ShowFramedSetProperties(TFramedFigureSet* set, TDocView* view, bool childSet);
// The page's form, filled, shown and applied on OK.
void ShowPageProperties(TTxFigureSet* page);

}  // namespace kx
