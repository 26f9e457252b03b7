#pragma once
// Page setup: the dialog TFPageSetup ("页面设置") that edits the page record, the page header
// and footer, and ties them to the printer's device mode; and the routines that select the
// record's printer and write the record into the printer's device mode. Without an installed
// printer the built-in paper list serves, so the dialog can still be confirmed.
#include <memory>
#include <string>
#include <vector>

#include "core/LostLetters.h"
#include "document/settings/PageSetup.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Printer.h"

namespace kx {

class TPageControl;
class TTabSheet;
class TComboBox;
class TEdit;
class TButton;
class TRadioButton;
class TGroupBox;
class TLabel;
class TSpinEdit;

// A page range list such as "1-3,5": numbers or number-number, separated by commas (commas may
// repeat or lead). Checked in one pass.
bool IsValidPageRange(std::string_view text);

// The warning of a page range that is not valid, and of a printer page without a printer.
extern const char* const kPageRangeError;
extern const char* const kNoPrinterWarning;
// The warning of a header or footer letter that the contract cannot keep (the box's name and the
// letters).
extern const char* const kHeaderLetterError;

// Runs the dialog; True when the person confirmed it (the record, header and footer are then
// updated).
bool ExecutePageSetup();
// The first installed printer whose name begins with the record's printer name becomes the
// current one (its default device mode when it changes); an unknown name is cleared and the
// record falls back to a paper of user-defined size and automatic paper source.
void SelectPrinterByName(TPageSetupRec& rec);
void ResetPrinterDevMode();
// Writes paper code, size, source and orientation of the record into the printer's device mode.
void ApplyPageSetupToDevMode(const TPageSetupRec& rec);

// The page picture: a bitmap of the control's size showing the page and its margins.
class TmyPageImage : public TShape {
 public:
  explicit TmyPageImage(TComponent* AOwner);
  TBitmap Bitmap;
  // Draws the page from the width and height texts and the margins (tenths of a millimetre);
  // a text that is not a number leaves the picture as it was.
  void Redraw(const std::string& widthText, const std::string& heightText, Integer top,
              Integer bottom, Integer left, Integer right);
  void Paint() override;
};

class TFPageSetup : public TForm {
 public:
  explicit TFPageSetup(TComponent* AOwner);
  ~TFPageSetup() override;

  TPageSetupRec Work;  // the working copy
  // The driver lists of the current printer.
  std::vector<std::string> PaperNames;
  std::vector<Integer> PaperCodes;
  std::vector<std::pair<Integer, Integer>> PaperSizes;
  std::vector<std::string> SourceNames;
  std::vector<Integer> SourceCodes;

  TPageControl* PageControl1;
  TTabSheet *TabSheetPrinter, *TabSheetPageMargin, *TabSheetHeaderFooter, *TabSheetContent,
      *TabSheetSixPart;
  TGroupBox *GroupBoxPrinter, *GroupBoxPaper, *GroupBoxOrientation, *GroupBoxSource,
      *GroupBoxPreView1, *GroupBoxMargin, *GroupBoxPreView2;
  TComboBox* printerName;
  TButton* Btn_PrinterPro;
  TComboBox* PaperSize;
  TEdit *Edit71, *Edit81;
  TRadioButton *orientationV, *orientationH;
  TComboBox* PaperSource;
  TSpinEdit *SpinEdit2, *SpinEdit3, *SpinEdit4, *SpinEdit5;  // top, bottom, left, right
  TEdit *EdtHeader, *EdtFooter;
  // The hidden pages' controls: print range and scale, and the centring boxes.
  TRadioButton *RangeCurrent, *RangeAll, *RangePages;
  TEdit* EdtRange;
  TSpinEdit* SpinScale;
  TButton *BtnOK, *BtnCancel;
  TmyPageImage *PrinterPage1, *PrinterPage2, *MarginPage1, *MarginPage2;
  TLabel* LabelPrinterName;

  void FormShow(TObject* Sender);
  void PageControl1Change(TObject* Sender);
  void printerNameChange(TObject* Sender);
  void Btn_PrinterProClick(TObject* Sender);
  void PaperSizeChange(TObject* Sender);
  void PaperSourceChange(TObject* Sender);
  void orientationVClick(TObject* Sender);
  void SpinEdit5Change(TObject* Sender);
  void FormKeyPress(TObject* Sender, char& Key);
  void FormCloseQuery(TObject* Sender, bool& CanClose);

  // The stored header and footer (code page bytes) into the two boxes, and what the boxes hold
  // back as stored bytes.
  void LoadHeaderFooter(const AnsiString& header, const AnsiString& footer);
  AnsiString TypedHeader() const;
  AnsiString TypedFooter() const;

  // Reads the printer's device mode back into the record.
  void ReadPrinterSettings(TPageSetupRec& rec);
  // Rebuilds the driver lists of the current printer (EDevCapError when the driver fails).
  void ReadDriverLists();
  void ShowPaperSettings();
  void RedrawMarginPages();
  void RedrawPrinterPages();

 private:
  void CommonRefresh(bool pictures);
  void LoadControls();
  void ApplyTranslation();
  Integer shownPage_ = 0;
  bool loading_ = false;
  AnsiString headerStored_, footerStored_;
  std::string headerShown_, footerShown_;
};

// The editor's page-setup command (installed as its print hook).
bool RunPageSetup();

}  // namespace kx
