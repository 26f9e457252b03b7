/*
 * Runs a modal wizard that turns typed rows, a title and a size into a pie or bar chart and hands
 * the result over as a picture. Input reaches the chart through ApplyInputs, which the Apply
 * button, a change of chart kind and closing with OK share, and which checks the size before it
 * touches the chart. TakeChartPicture then reads the chart as it stands, so it belongs after a
 * successful ApplyInputs. Series 0 is the one the rows go into, and changing the kind replaces it.
 */
#include "editor/dialogs/ChartWizard.h"

#include <memory>

#include "core/LostLetters.h"
#include "document/settings/SizeNames.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Services.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Picture.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

// Used for the first chart and for each switch back to pie, so both get the same marks, arrow
// length and label for the other slice.
std::unique_ptr<TChartSeries> NewPieSeries() {
  auto s = std::make_unique<TPieSeries>();
  s->MarksVisible = true;
  s->ArrowLength = 8;
  s->SeriesColor = clRed;
  s->OtherSliceLabel = "Other";
  return s;
}

}  // namespace

TFChart::TFChart(TComponent* owner) : TDialogForm(owner, "Chart Wizard", 560, 420) {
  ValueList1 = Place<TValueListEditor>(this, 8, 8, 452, 120);
  ValueList1->SetTitleCaptions({"Value", "Label"});
  ValueList1->Strings().Clear();
  ValueList1->SetColWidth(0, 150);
  ValueList1->SetColWidth(1, 294);
  BtnAdd = AddButton("Add", 472, 8, mrNone);
  BtnDelete = AddButton("Delete", 472, 40, mrNone);

  ScrollBox1 = Place<TScrollBox>(this, 8, 136, 545, 186);
  Chart1 = Place<TChart>(ScrollBox1, 0, 0, 539, 180);
  Chart1->LegendBoxWidth = 5;
  Chart1->MarginBottom = 5;
  Chart1->MarginLeft = 0;
  Chart1->MarginTop = 0;
  Chart1->BackColor = clWhite;
  Chart1->AddSeries(NewPieSeries());

  chartTitle = AddLabel("ChartTitle", 8, 334);
  EdTitle = AddEdit(std::string(), 80, 330, 150);
  ChartWidth = AddLabel("ChartWidth", 240, 334);
  EditW1 = AddEdit("543", 310, 330, 60);
  ChartHeight = AddLabel("ChartHeight", 380, 334);
  EditH2 = AddEdit("184", 455, 330, 60);
  ChartType = AddLabel("Chart Type", 8, 364);
  ComboChartType = Place<TComboBox>(this, 80, 360, 150, 21);
  ComboChartType->Style = csDropDownList;
  ComboChartType->Items().Add("饼状图");
  ComboChartType->Items().Add("柱状图");
  ComboChartType->SetItemIndex(0);
  BtnApply = AddButton("Apply", 250, 388, mrNone);
  BtnOK = AddButton("Ok", 340, 388, mrOk);
  // ApplyInputs enables it once rows have gone into the chart, so there is something drawn before
  // the wizard can be accepted.
  BtnOK->SetEnabled(false);
  BtnCancel = AddButton("Cancel", 430, 388, mrNo);
  BtnCancel->Cancel = true;
  Image1 = Place<TImage>(this, 0, 0, 543, 184);
  Image1->SetVisible(false);
  // The title and the values are stored in GBK (in the chart picture's name): a letter GBK cannot
  // hold is said, and the wizard stays open.
  OnCloseQuery = [this](TObject*, bool& canClose) {
    // The checks concern OK alone: Cancel closes with mrNo whatever the fields hold.
    if (ModalResult != mrOk) return;
    if (!LettersFitCodePage("图表的标题", EdTitle->GetText()) ||
        !LettersFitCodePage("图表的数据", ValueList1->Strings().GetText())) {
      canClose = false;
      return;
    }
    // The picture is taken from the chart and its name from the fields: rows, title or size
    // changed after the last Apply go into the chart first, or the picture would show other
    // values than the wizard shows when the chart is edited again.
    if (!ApplyInputs()) canClose = false;
  };

  ValueList1->OnSelectCell = [this](TObject* s, Integer c, Integer r, bool& can) {
    ValueList1SelectCell(s, c, r, can);
  };
  ValueList1->OnKeyPress = [this](TObject* s, char& k) { ValueList1KeyPress(s, k); };
  BtnAdd->OnClick = [this](TObject* s) { BtnAddClick(s); };
  BtnDelete->OnClick = [this](TObject* s) { BtnDeleteClick(s); };
  BtnApply->OnClick = [this](TObject* s) { BtnApplyClick(s); };
  ComboChartType->OnClick = [this](TObject* s) { ComboChartTypeClick(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
}

void TFChart::FormShow(TObject*) {
  // Rows preset before the form is shown leave both buttons enabled; an empty list has nothing to
  // delete or draw.
  if (ValueList1->Strings().Count() == 0) {
    BtnDelete->SetEnabled(false);
    BtnApply->SetEnabled(false);
  }
  if (SharedSettings().TranslationsLoaded) {
    const TDialogTexts& t = DialogTexts();
    SetCaption(TranslatedCaption(t.FChart, ""));
    TStringList titles;
    AssignTranslatedItems(t.ValueListTitles, titles);
    std::vector<std::string> captions;
    for (Integer i = 0; i < titles.Count(); ++i) captions.push_back(titles[i]);
    ValueList1->SetTitleCaptions(std::move(captions));
    BtnAdd->SetCaption(TranslatedCaption(t.BtnAdd, ""));
    BtnDelete->SetCaption(TranslatedCaption(t.BtnDelete, ""));
    BtnApply->SetCaption(TranslatedCaption(t.BtnApply, ""));
    BtnOK->SetCaption(TranslatedCaption(t.BtnOK, ""));
    BtnCancel->SetCaption(TranslatedCaption(t.BtnCancel, ""));
    chartTitle->SetCaption(TranslatedCaption(t.ChartTitle, ""));
    ChartWidth->SetCaption(TranslatedCaption(t.ChartWidth, ""));
    ChartHeight->SetCaption(TranslatedCaption(t.ChartHeight, ""));
    ChartType->SetCaption(TranslatedCaption(t.ChartType, ""));
    // The entries are replaced by the translated ones, which can lose the selection, so the index
    // is kept and set again. The code goes by the index, 0 or 1, and not by the entry's text.
    const Integer chosen = ComboChartType->GetItemIndex();
    AssignTranslatedItems(t.ComboChartTypeItems, ComboChartType->Items());
    ComboChartType->SetItemIndex(chosen);
  }
  if (IsNew) ComboChartType->SetItemIndex(0);
}

// Remembers the cell for the two handlers that need it: BtnDeleteClick takes the row,
// ValueList1KeyPress the column.
void TFChart::ValueList1SelectCell(TObject*, Integer col, Integer row, bool&) {
  CurrentRow = row;
  CurrentCol = col;
}

void TFChart::ValueList1KeyPress(TObject*, char& key) {
  // Column 0 holds the numbers; labels in column 1 take any character.
  if (CurrentCol == 0) FilterNumberKey(key, ",.");
}

void TFChart::BtnAddClick(TObject*) {
  // The last argument appends the empty row at the end of the list instead of inserting it at the
  // current one.
  ValueList1->InsertRow(std::string(), std::string(), true);
  const bool rows = ValueList1->Strings().Count() > 0;
  BtnDelete->SetEnabled(rows);
  BtnApply->SetEnabled(rows);
}

void TFChart::BtnDeleteClick(TObject*) {
  if (ValueList1->Strings().Count() == 0) return;
  try {
    ValueList1->DeleteRow(CurrentRow);
  } catch (const Exception&) {
  }
}

void TFChart::BtnApplyClick(TObject*) { ApplyInputs(); }

// Works in two stages: reading and checking the size, which can fail and return false, then
// changing the chart. Keep every check ahead of series->Clear(), or a refused size would cost the
// person the chart already drawn.
bool TFChart::ApplyInputs() {
  TChartSeries* series = Chart1->SeriesCount() > 0 ? Chart1->Series(0) : nullptr;
  const TStrings& rows = ValueList1->Strings();
  Integer w = 0, h = 0;
  // With no rows the size fields aren't read, so a bad size there is not reported and w and h stay
  // 0.
  if (rows.Count() > 0) {
    // The conversion error is the person's message; the chart stays as it was.
    try {
      w = StrToInt(EditW1->GetText());
      h = StrToInt(EditH2->GetText());
    } catch (const EConvertError& e) {
      if (Application) Application->ShowException(e);
      return false;
    }
  }
  // The chart becomes a picture of that size: none at all below a pixel, and no picture the
  // program can hold beyond its bound. Said here, while the wizard keeps what was typed.
  if (rows.Count() > 0 && (w < 1 || h < 1 || w > MaxGraphicDimension || h > MaxGraphicDimension ||
                           Int64(w) * h > MaxGraphicPixels)) {
    // Reached for a side below 1 or above the bound, or for too many pixels in all. The product is
    // taken in Int64 because two sides that each pass could overflow an Integer when multiplied.
    Services().Dialogs->MessageBox("图表的宽度和高度须在 1 到 " + IntToStr(MaxGraphicDimension) +
                                       " 像素之间，且图表不能超过 " + IntToStr(Integer(MaxGraphicPixels)) +
                                       " 个像素。",
                                   "信息", MB_OK | MB_ICONWARNING);
    return false;
  }
  if (series) series->Clear();
  // An empty list counts as success: the series is emptied, while the chart's size and title and
  // the state of OK stay as they were.
  if (rows.Count() == 0) return true;
  Chart1->SetBounds(Chart1->GetLeft(), Chart1->GetTop(), w, h);
  Image1->SetBounds(Image1->GetLeft(), Image1->GetTop(), w, h);
  for (Integer i = 0; i < rows.Count(); ++i) {
    const std::string& line = rows[i];
    // A row is split at its first "=", so a label may contain more of them: "12.5=East=West" gives
    // the number "12.5" and the label "East=West". A row without "=" is all number and has an
    // empty label.
    const size_t eq = line.find('=');
    const std::string number = eq == std::string::npos ? line : line.substr(0, eq);
    const std::string label = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    // A number that cannot be read, an empty one included, goes in as 0, so one bad row does not
    // stop the others.
    if (series) series->Add(StrToFloatDef(number, 0), label);
  }
  Chart1->Title = {EdTitle->GetText()};
  Chart1->Invalidate();
  BtnOK->SetEnabled(true);
  return true;
}

// The old series goes first so that the new one becomes series 0, the one ApplyInputs fills. With
// neither entry chosen the chart is left without a series, which ApplyInputs allows for.
void TFChart::ComboChartTypeClick(TObject*) {
  Chart1->RemoveSeries(0);
  if (ComboChartType->GetItemIndex() == 1)
    Chart1->AddSeries(std::make_unique<TBarSeries>());
  else if (ComboChartType->GetItemIndex() == 0)
    Chart1->AddSeries(NewPieSeries());
  // The new series starts empty, so the rows are put in again. While Apply is disabled this is
  // skipped.
  if (BtnApply->GetEnabled()) BtnApplyClick(BtnApply);
}

// The caller owns the picture returned; it is nullptr when the chart has no area or the image
// holds no graphic.
std::unique_ptr<TGraphic> TFChart::TakeChartPicture() {
  const Integer w = Chart1->GetWidth(), h = Chart1->GetHeight();
  if (Image1->GetWidth() != w || Image1->GetHeight() != h)
    Image1->SetBounds(Image1->GetLeft(), Image1->GetTop(), w, h);
  if (w <= 0 || h <= 0) return nullptr;
  TCanvas* canvas = Image1->GetCanvas();
  // A bitmap left from an earlier drawing keeps its old size when the control is resized. If it is
  // 543 by 184 and the chart is now 300 by 200, it is resized here, and its canvas is fetched
  // afterwards for drawing.
  if (auto* bitmap = dynamic_cast<TBitmap*>(Image1->GetGraphic());
      bitmap && (bitmap->GetWidth() != w || bitmap->GetHeight() != h)) {
    bitmap->SetSize(w, h);
    canvas = bitmap->Canvas();
  }
  Chart1->Draw(*canvas, Rect(0, 0, w, h));
  TGraphic* drawn = Image1->GetGraphic();
  if (!drawn) return nullptr;
  // Image1 keeps its own graphic, so the caller gets a separate copy that can outlive the wizard.
  std::unique_ptr<TGraphic> copy = drawn->NewOfSameClass();
  copy->Assign(drawn);
  return copy;
}

}  // namespace kx
