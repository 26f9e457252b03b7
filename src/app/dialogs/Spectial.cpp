/*
 * Numbers the grid cells row by row from 0 and uses that one index both to draw a cell's preview
 * and to name its picture file, so the ranges in the naming and the drawing must stay equal.
 * Selecting a cell stores its name in a string shared by the whole process; the insert button and
 * a double click both turn that name into a path and hand it to the editor.
 */
#include "app/dialogs/Spectial.h"

#include <memory>

#include "app/MainForm.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

std::string& SpecialPictureName() {
  static std::string name;
  return name;
}

// The offsets restart the number in each range: 89 gives s_100, 90 gives c1, 116 gives 2_0, 168
// gives z_1 and 184 gives a1. A negative index gives an empty name too.
std::string SpecialPictureNameOf(Integer k) {
  if (k < 0) return std::string();
  if (k <= 89) return "s_" + IntToStr(k + 11);
  if (k <= 115) return "c" + IntToStr(k - 89);
  if (k <= 167) return "2_" + IntToStr(k - 116);
  if (k <= 183) return "z_" + IntToStr(k - 167);
  if (k <= 209) return "a" + IntToStr(k - 183);
  return std::string();
}

std::string SpecialPictureFolder() { return AppPath() + "特殊字符图片/"; }

std::string SpecialPictureFile(const std::string& name) {
  return SpecialPictureFolder() + name + ".bmp";
}

namespace {

void Line(TCanvas& c, Integer x1, Integer y1, Integer x2, Integer y2) {
  c.MoveTo(x1, y1);
  c.LineTo(x2, y2);
}

// The font stays set on the canvas: the letter of cells 116 to 167 is drawn right after its digit
// and takes the 8-point size from here.
void TextIn(TCanvas& c, Integer x, Integer y, const std::string& text, Integer size) {
  c.Font()->SetName("宋体");
  c.Font()->SetSize(size);
  c.TextOut(x, y, AnsiString(text));
}

// The steel-bar grade symbols of cells 168 to 183 in the cell shrunk by 4 and 5 pixels.
void DrawSteelBar(TCanvas& c, Integer k, const TRect& cell) {
  const Integer L = cell.Left + 4, T = cell.Top + 5, R = cell.Right - 4, B = cell.Bottom - 5;
  const Integer m = L + (R - L) / 2, t1 = L + (R - L) / 3, t2 = L + ((R - L) / 3) * 2;
  // Drawn before the pen turns black, so the ellipse keeps the pen colour the canvas came with.
  if (k <= 181) c.Ellipse(L, T, R, B);
  c.Pen()->SetColor(clBlack);
  auto stem = [&](Integer x) { Line(c, x, T - 3, x, B + 3); };
  auto foot = [&](Integer x) { Line(c, x - 5, B + 3, x + 5, B + 3); };
  auto head = [&](Integer x) { Line(c, x - 5, T - 3, x + 5, T - 3); };
  // 168-170 and 172-174: one stem with a foot, two stems with a foot, and with a head too.
  const Integer shape = k <= 170 ? k - 168 : (k >= 172 && k <= 174) ? k - 172 : -1;
  switch (shape) {
    case 0: stem(m); foot(m); break;
    case 1: stem(t1); stem(t2); foot(m); break;
    case 2: stem(t1); stem(t2); head(m); foot(m); break;
    default:
      // Cells 171 and 175 to 181 get one stem without a foot; 182 and 183 hold only text.
      if (k <= 181) stem(m);
      break;
  }
  static const char* const letters = "llllzcbSKJR";  // cells 171 to 181
  if (k >= 171 && k <= 181) {
    const char letter = letters[k - 171];
    TextIn(c, R - 2, letter == 'l' ? T - 3 : T - 5, std::string(1, letter), 10);
  }
  if (k == 182 || k == 183) {
    TextIn(c, m - 5, T, "m", 10);
    TextIn(c, m + 3, T - 2, k == 182 ? "2" : "3", 10);
  }
  c.Pen()->SetColor(TColor(0xC0C0C0));
}

}  // namespace

void DrawSpecialCharPreview(TCanvas& c, Integer k, const TRect& cell) {
  const Integer L = cell.Left, T = cell.Top, R = cell.Right, B = cell.Bottom;
  c.Brush()->SetStyle(bsClear);
  if (k >= 0 && k <= 167) c.Ellipse(L + 4, T + 2, R - 4, B - 2);
  if (k < 0) return;
  if (k <= 89) {
    c.TextOut(L + 7, T + 4, AnsiString(IntToStr(k + 11)));
  } else if (k <= 115) {
    // Cell 90 gives code 65, "A", and cell 115 gives 90, "Z".
    c.TextOut(L + 9, T + 4, AnsiString(1, char(k - 25)));
  } else if (k <= 167) {
    // Both halves run from A to Z: 116 - 51 and 142 - 77 are each 65.
    const bool first = k <= 141;
    TextIn(c, L + 9, T, first ? "1" : "2", 8);
    c.TextOut(L + 13, T + 8, AnsiString(1, char(first ? k - 51 : k - 77)));
    Line(c, L, B, R, T);
  } else if (k <= 183) {
    DrawSteelBar(c, k, cell);
  } else if (k <= 209) {
    c.Ellipse(L, T, R, B);
    c.TextOut(L + 9, T + 4, AnsiString(1, char(k - 87)));
  }
}

TFSpectial::TFSpectial(TComponent* owner) : TDialogForm(owner, "专用字符", 480, 620) {
  StringGrid1 = new TStringGrid(this);
  StringGrid1->SetName("StringGrid1");
  StringGrid1->SetParent(this);
  StringGrid1->SetColCount(kSpecialCols);
  StringGrid1->SetRowCount(kSpecialRows);
  StringGrid1->SetFixedCols(0);
  StringGrid1->SetFixedRows(0);
  StringGrid1->SetDefaultColWidth(kSpecialCellWidth);
  StringGrid1->SetDefaultRowHeight(kSpecialCellHeight);
  StringGrid1->Options = goVertLine | goHorzLine | goRangeSelect;
  StringGrid1->SetBounds(8, 8, 464, 560);
  StringGrid1->OnSelectCell = [this](TObject* s, Integer c, Integer r, bool& can) {
    StringGrid1SelectCell(s, c, r, can);
  };
  StringGrid1->OnDrawCell = [this](TObject* s, Integer c, Integer r, TRect rect, TGridDrawState) {
    StringGrid1DrawCell(s, c, r, rect);
  };
  StringGrid1->OnDblClick = [this](TObject* s) { StringGrid1DblClick(s); };
  BtnOk = AddButton("插入", 300, 580, mrNone);
  BtnCancel = AddButton("取消", 390, 580, mrCancel);
  BtnCancel->Cancel = true;
  BtnOk->OnClick = [this](TObject* s) { BtnOkClick(s); };
}

// The flag stays as the grid passed it. Column 0 of row 6 is index 90 and stores c1; a cell from
// 210 on stores an empty name.
void TFSpectial::StringGrid1SelectCell(TObject*, Integer col, Integer row, bool&) {
  SpecialPictureName() = SpecialPictureNameOf(col + kSpecialCols * row);
}

void TFSpectial::StringGrid1DrawCell(TObject*, Integer col, Integer row, TRect rect) {
  DrawSpecialCharPreview(*StringGrid1->GetCanvas(), col + kSpecialCols * row, rect);
}

void TFSpectial::StringGrid1DblClick(TObject* sender) { BtnOkClick(sender); }

void TFSpectial::BtnOkClick(TObject*) {
  if (!Editor) return;
  // Only a picture that went in is lowered: after a failed insert the item at the caret is
  // someone else's.
  if (Editor->InsertPictureFile(SpecialPictureFile(SpecialPictureName()))) Editor->SetCurrentItemVShift(-15);
}

// The form has no owner, so the unique_ptr alone frees it. Editor must be set before the modal
// run, because BtnOkClick does nothing while it is null.
void ShowSpecialCharPicker(TSpecialPictureEditor& editor) {
  std::unique_ptr<TFSpectial> dialog(CreateForm<TFSpectial>(nullptr));
  dialog->Editor = &editor;
  dialog->ShowModal();
}

}  // namespace kx
