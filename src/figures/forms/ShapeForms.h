#pragma once
// The direct-protocol forms of the circle "定义圆属性", the ellipse "定义椭圆属性" and the rounded
// rectangle "定义圆角矩形属性": the centre in display coordinates, the lengths in metres (scaled
// by the figure), the rotation in whole degrees, and the perimeter and area of the typed values
// (kept while one of them is not a number).
#include "figures/Circle.h"
#include "figures/Ellipse.h"
#include "figures/RoundRect.h"
#include "figures/forms/FigureForm.h"

namespace kx {

// The form's kind controls are laid out from the top right; MeasureEdits feed L_Zc and L_Mj.
class TShapeForm : public TFigureForm {
 public:
  TShapeForm(TComponent* owner, const std::string& caption, const std::string& centreCaption);
  TEdit* CentreX;
  TEdit* CentreY;
  TLabel* L_Zc;
  TLabel* L_Mj;
  // Perimeter and area from the measure edits (nothing while one is not a number).
  void MeasuresChange();

 protected:
  TEdit* Row(const std::string& caption, const std::string& unit);
  void Measures(std::initializer_list<TEdit*> edits, double (*perimeter)(const double*),
                double (*area)(const double*));

 private:
  Integer rowTop_ = 68;
  std::vector<TEdit*> measureEdits_;
  double (*perimeter_)(const double*) = nullptr;
  double (*area_)(const double*) = nullptr;
};

class TP_Circle : public TShapeForm {
 public:
  explicit TP_Circle(TComponent* owner);
  TEdit*& E_Yxx = CentreX;
  TEdit*& E_Yxy = CentreY;
  TEdit* E_Bj;
};

class TP_Ellipse : public TShapeForm {
 public:
  explicit TP_Ellipse(TComponent* owner);
  TEdit*& E_yxx = CentreX;
  TEdit*& E_yxy = CentreY;
  TEdit* E_Hzbj;
  TEdit* E_Vzbj;
  TEdit* E_Xzjd;
};

class TP_RoundRect : public TShapeForm {
 public:
  explicit TP_RoundRect(TComponent* owner);
  TEdit*& E_ydx = CentreX;
  TEdit*& E_ydy = CentreY;
  TEdit* E_Width;
  TEdit* E_Height;
  TEdit* E_Hzbj;
  TEdit* E_Vzbj;
  TEdit* E_Xzjd;
};

void ShowCircleProperties(TCustomCircle* figure, TDocView* view);
void ShowEllipseProperties(TCustomEllipse* figure, TDocView* view);
void ShowRoundRectProperties(TCustomRoundRect* figure, TDocView* view);

}  // namespace kx
