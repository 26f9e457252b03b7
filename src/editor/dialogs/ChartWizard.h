#pragma once
// The chart wizard "FChart": a list of rows (number=label), a title, a size in pixels and a chart
// kind (pie or bar). Apply draws the rows into the chart; OK is enabled once Apply has run, and
// applies the inputs once more, so that the picture shows what its name keeps. The editor's chart commands preset it, show it (or, to resize, only run the kind change) and take
// the chart drawn onto Image1 as a picture.
#include <string>

#include "editor/dialogs/DialogForm.h"
#include "platform/controls/Chart.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/Grids.h"

namespace kx {

class TFChart : public TDialogForm {
 public:
  explicit TFChart(TComponent* owner);

  TValueListEditor* ValueList1;
  TButton* BtnAdd;
  TButton* BtnDelete;
  TScrollBox* ScrollBox1;
  TChart* Chart1;
  TLabel* chartTitle;
  TEdit* EdTitle;
  TLabel* ChartWidth;
  TEdit* EditW1;
  TLabel* ChartHeight;
  TEdit* EditH2;
  TLabel* ChartType;
  TComboBox* ComboChartType;
  TButton* BtnApply;
  TButton* BtnOK;
  TButton* BtnCancel;
  TImage* Image1;

  bool IsNew = false;
  Integer CurrentRow = 1;
  Integer CurrentCol = 0;

  void FormShow(TObject* sender);
  void ValueList1SelectCell(TObject* sender, Integer col, Integer row, bool& canSelect);
  // In the value column only digits, ",", ".", Backspace and Enter get through.
  void ValueList1KeyPress(TObject* sender, char& key);
  void BtnAddClick(TObject* sender);
  void BtnDeleteClick(TObject* sender);
  // Puts the rows into the chart at the size of the size fields; a size that is not a whole
  // number is reported (the conversion error) and leaves the chart as it was.
  void BtnApplyClick(TObject* sender);
  // What Apply does; false when a size field is not a whole number (reported, chart unchanged).
  bool ApplyInputs();
  // The chart kind of the list (0 pie, 1 bar) replaces the series; the rows go in again when
  // Apply is enabled.
  void ComboChartTypeClick(TObject* sender);

  // The chart drawn into Image1 at the chart's size, as a new picture of the image's class.
  std::unique_ptr<TGraphic> TakeChartPicture();
};

}  // namespace kx
