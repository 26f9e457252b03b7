#pragma once
// The special-character picture picker "专用字符": a grid of drawn previews of the symbols of
// building contracts that no font holds (circled numbers and letters, fraction-like marks, steel
// bar grades); choosing a cell inserts the ready-made picture of that symbol from the folder
// "特殊字符图片" beside the program, lowered to sit on the text line. The dialog stays open, so
// several symbols can be inserted in a row.
#include <string>

#include "editor/dialogs/DialogForm.h"
#include "platform/controls/Grids.h"

namespace kx {

// The editor operations the picker inserts through (the editor control's, of the same names).
class TSpecialPictureEditor {
 public:
  virtual ~TSpecialPictureEditor() = default;
  // False, after the editor's own message, when the file cannot be read as a picture.
  virtual bool InsertPictureFile(const std::string& fileName) = 0;
  virtual void SetCurrentItemVShift(Integer value) = 0;
};

constexpr Integer kSpecialCols = 15;
constexpr Integer kSpecialRows = 22;
constexpr Integer kSpecialNamedCells = 210;  // cells 210 to 329 have no symbol
constexpr Integer kSpecialCellWidth = 30;
constexpr Integer kSpecialCellHeight = 24;

// The picture name of the cell chosen last; kept between openings for the whole run.
std::string& SpecialPictureName();
// The picture name of cell K (column + 15 × row): s_11 … s_100, c1 … c26, 2_0 … 2_51, z_1 … z_16,
// a1 … a26; empty from 210 on.
std::string SpecialPictureNameOf(Integer k);
// The folder of the pictures and the file of a name.
std::string SpecialPictureFolder();
std::string SpecialPictureFile(const std::string& name);
// Draws the preview of cell K into a rectangle; the generator of the picture files draws them
// with it too.
void DrawSpecialCharPreview(TCanvas& canvas, Integer k, const TRect& cell);

class TFSpectial : public TDialogForm {
 public:
  explicit TFSpectial(TComponent* owner);
  TStringGrid* StringGrid1;
  TButton* BtnOk;
  TButton* BtnCancel;
  TSpecialPictureEditor* Editor = nullptr;
  void StringGrid1SelectCell(TObject* sender, Integer col, Integer row, bool& canSelect);
  void StringGrid1DrawCell(TObject* sender, Integer col, Integer row, TRect rect);
  void StringGrid1DblClick(TObject* sender);
  void BtnOkClick(TObject* sender);
};

// The command "建筑专用符号": the picker on an editor, run modally and freed.
void ShowSpecialCharPicker(TSpecialPictureEditor& editor);

}  // namespace kx
