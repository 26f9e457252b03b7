#pragma once
// The print preview window TFPreviewNew: one page at a time at paper size, paging, page setup and
// printing. The same form, never shown, prints for the editor's print command. Its page engine
// paints into the page image, a bitmap of the paper's size at 96 pixels per inch, or onto the
// printer's pages.
#include <memory>
#include <vector>

#include "app/print/PageEngine.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/Bitmap.h"

namespace kx {

class TPanel;
class TButton;
class TEdit;
class TLabel;
class TScrollBox;
class TShape;
class TImage;
class TPrintDialog;

class TFPreviewNew : public TForm, public TPageEngine {
 public:
  TFPreviewNew(TComponent* AOwner, TCusPageWeaver* editor);
  ~TFPreviewNew() override;

  TPanel* ToolBar1;
  TButton *BtnPageSetup, *BtnPrint, *BtnFirst, *BtnPrior, *BtnNext, *BtnLast, *BtnExit;
  TEdit* Edit2;
  TLabel* Label1;
  TScrollBox* ScrollBox1;
  TPanel* Panel2;
  TShape* Shape1;
  TImage* Image1;
  // The page image the engine paints into (never shown itself; Image1 shows a copy).
  TBitmap Image2;
  TPrintDialog* PrintDialog1;
  // Show the print dialog before printing.
  bool AskFlag = true;

  // The page image becomes the target, sized to the paper.
  void TargetPageImage();
  // Image1 shows the page image.
  void ShowPage();
  void ApplyZoom(Integer mode);
  void UpdatePageBox();

  void FormShow(TObject* Sender);
  void BtnFirstClick(TObject* Sender);
  void BtnPriorClick(TObject* Sender);
  void BtnNextClick(TObject* Sender);
  void BtnLastClick(TObject* Sender);
  void Edit2KeyPress(TObject* Sender, char& Key);
  void BtnPageSetupClick(TObject* Sender);
  void BtnPrintClick(TObject* Sender);
  void BtnExitClick(TObject* Sender);

  // The pages (1-based, in printing order) that a confirmed print dialog asks for of a document
  // of PageCount pages: all of them, or the ranges listed (each cut to the document), of those the
  // odd or the even ones, last first when asked.
  static std::vector<Integer> PagesToPrint(const TPrintDialog& dialog, Integer pageCount);

 private:
  void GoToPage(Integer index);
};

// The editor's preview and print commands (installed as its print hooks).
void RunPrintPreview(TCusPageWeaver* editor);
void RunPrint(TCusPageWeaver* editor, bool showDialog);

}  // namespace kx
