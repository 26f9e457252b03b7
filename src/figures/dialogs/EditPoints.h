#pragma once
// The vertex list editor "定义端点": the vertices of a figure as lines of two coordinates, shown
// absolute, relative to the first vertex or relative to the previous one; add, delete, edit,
// move up and down. The editor works on its own copy of the list; the caller takes it after OK.
// The entry form "端点" asks for one coordinate pair.
#include <memory>

#include "drawing/FigurePoint.h"
#include "drawing/dialogs/DrawDialogs.h"
#include "platform/controls/Menus.h"

namespace kx {

class TDef_Point : public TDrawDialog {
 public:
  explicit TDef_Point(TComponent* owner);
  TEdit* E_x;
  TEdit* E_y;
  TButton* B_ok;
  TButton* B_cancel;
};

class TEditPoints : public TDrawDialog {
 public:
  TEditPoints(TComponent* owner, const TTxCollectBxdy* points, TCustomFigure* figure);
  std::unique_ptr<TTxCollectBxdy> Points;  // the editor's own copy
  TCustomFigure* Figure;                   // display conversions only
  TListBox* ListBox1;
  TRadioGroup* RG_Lx;  // 绝对坐标, 相对第一点, 相对前一点
  TPopupMenu* PopupMenu1;
  TButton* B_ok;
  TButton* B_cancel;

  // The display values of vertex I in the current mode.
  TFloatPoint DisplayOf(Integer i) const;
  void Rebuild();
  void InsertClick();
  void DeleteClick();
  void EditClick();
  void UpClick();
  void DownClick();

 private:
  Integer Mode() const { return RG_Lx->GetItemIndex(); }
  std::string LineOf(const TFloatPoint& p) const;
  // The local point of typed display values for the mode, relative to vertex Base.
  TFloatPoint FromDisplay(double x, double y, Integer base) const;
  // Runs the entry form with two texts; false on Cancel or when a text is not a number.
  bool AskPoint(const std::string& x0, const std::string& y0, double& x, double& y);
  void ExchangeWithNext(Integer i);
};

// Runs the editor on Points for Figure; true on OK with the edited list in Points.
bool RunVertexEditor(TTxCollectBxdy& points, TCustomFigure* figure);

}  // namespace kx
