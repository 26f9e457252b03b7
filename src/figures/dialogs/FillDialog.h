#pragma once
// The fill dialog "定义填充": a system fill (a brush style from the eight-cell grid and a colour
// from the colour picker) or a custom fill (a pattern block from a fill library "*.ysk", shown
// in the preview gallery with its foreground and background colours). The libraries are the
// values of "\Sitora\填充库" (current user); the dialog never writes them or a library file.
//
// Callers: create; optionally SetFillBlock(a clone of the figure's block, page-scaled) and
// activate TabSheet2; preset the grid's style and the picker's colour; ShowModal; on OK read
// TakeChosenBlock (nil for a system fill), the picker's colour and the grid's style; free.
//
// Also here: the two dialogs of the library galleries, the fill-item properties "填充块属性" and
// the rename dialog "重命名图元".
#include <memory>
#include <string>
#include <vector>

#include "drawing/FigureDialogHooks.h"
#include "drawing/dialogs/DrawDialogs.h"
#include "drawing/library/ImagePanel.h"
#include "figures/dialogs/ColorPicker.h"
#include "platform/controls/ComCtrls.h"

namespace kx {

class TBrushStyleDialog : public TDrawDialog {
 public:
  explicit TBrushStyleDialog(TComponent* owner);
  ~TBrushStyleDialog() override;

  TPageControl* PageControl1;
  TTabSheet* TabSheet1;  // "系统填充"
  TTabSheet* TabSheet2;  // "自定义填充"
  TBrushStyleView* BrushStyleView1;
  TColorPicker* ColorPicker1;
  TComboBox* ComboBox1;  // library names
  TButton* Button4;      // "浏览..."
  TOpenDialog* OpenDialog1;
  TImagePanel* ImagePanel1;  // the loaded library
  TImagePanel* ImagePanel2;  // the chosen block
  TColorComboBox* ColorComboBox1;  // foreground (pen) colour of the chosen block
  TColorComboBox* ColorComboBox2;  // background (brush) colour
  TButton* BtnOk;
  TButton* BtnCancel;

  std::unique_ptr<TImageProject> LibraryProject;
  std::vector<std::string> LibraryPaths;
  TTxBlock* ChosenBlock = nullptr;  // lives in PreviewDocument
  std::unique_ptr<TImageDocument> PreviewDocument;

  // The chosen block (owned by the preview document from now on), or nil.
  void SetFillBlock(TTxBlock* block);
  // Takes the chosen block out of the preview document for the caller; nil for a system fill.
  TTxBlock* TakeChosenBlock();

  // Handlers: a library line chosen (Quiet: a read error is not shown), "浏览...", a library
  // item or a system style picked, the two block colours changed.
  void ComboBox1Change(bool quiet = false);
  void BrowseClick();
  void LibraryItemPicked();
  void SystemStylePicked();
  void ForegroundChange();
  void BackgroundChange();
};

// The fill-item properties "填充块属性": the gaps between the tiles of a fill pattern (in metres)
// and its scale, as texts.
class TFillItemGapScale : public TDrawDialog {
 public:
  explicit TFillItemGapScale(TComponent* owner);
  TGroupBox* GroupBox1;  // "填充块间距："
  TEdit* Edit1;          // horizontal gap
  TEdit* Edit2;          // vertical gap
  TEdit* Edit3;          // scale
  TButton* BtnOk;
  TButton* BtnCancel;
};

class TFitemRename : public TDrawDialog {
 public:
  explicit TFitemRename(TComponent* owner);
  TEdit* Edit1;
  TButton* BtnOk;
  TButton* BtnCancel;
};

// The fill dialog for a caller outside the figure forms (the drawing editor's fill command).
bool RunFillDialog(TFillChoice& choice);

// Runs the fill-item dialog with the three texts; on OK they are the typed texts and the answer
// is true.
bool RunFillItemDialog(std::string& horzGap, std::string& vertGap, std::string& scale);

// Runs the rename dialog with Text (UTF-8); on OK Text becomes the typed name and the answer is
// true.
bool RunRenameDialog(std::string& text);

}  // namespace kx
