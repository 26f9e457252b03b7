/*
 * Runs a modal page-setup dialog on a working copy of the page record and keeps the current
 * printer's device mode in step with that copy. ExecutePageSetup selects the record's printer,
 * shows the form and takes the copy back only on OK; on cancel it puts the printer back to the
 * untouched record. On showing, the driver's paper and source lists are read first, the controls
 * are filled from them, and the page pictures are then drawn from the size boxes. Changes to
 * paper, source and orientation go into Work, then to the device mode, then back to the controls.
 */
#include "app/print/PageSetupDialog.h"

#include <algorithm>
#include <utility>

#include "core/TextRoutines.h"
#include "document/settings/SizeNames.h"
#include "platform/controls/ComCtrls.h"
#include "platform/controls/Services.h"
#include "platform/controls/StdCtrls.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

const char* const kPageRangeError = "页码范围格式错误";
const char* const kNoPrinterWarning = "没有安装打印机";
const char* const kHeaderLetterError =
    "%s中的“%s”不能存入合同：合同的页眉和页脚只能存国标码 (GBK) 中的字。请删去或换用别的字。";

// Checks the form only, not whether the pages exist. "1-3,5" and ",,7" pass; "1-" fails for want
// of a second number, and "5," fails because the comma starts another round that finds no digits.
bool IsValidPageRange(std::string_view text) {
  // (","* (N "-" N | N))+ : each item may follow any number of commas; at least one item.
  size_t i = 0;
  const size_t n = text.size();
  auto digits = [&]() {
    const size_t start = i;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i;
    return i > start;
  };
  bool any = false;
  while (i < n) {
    while (i < n && text[i] == ',') ++i;
    if (!digits()) return false;
    if (i < n && text[i] == '-') {
      ++i;
      if (!digits()) return false;
    }
    any = true;
  }
  // Still false for an empty text, which never enters the loop.
  return any;
}

// ---------------------------------------------------------------------------------------------
// The printer and its device mode.

void ResetPrinterDevMode() { Printer().ResetDevMode(); }

// An empty name leaves printer and record as they are. Otherwise either a printer is found and the
// record stays unchanged, or the record loses its name and falls back.
void SelectPrinterByName(TPageSetupRec& rec) {
  const std::string name = rec.PrinterName;
  if (name.empty()) return;
  TPrinter& printer = Printer();
  const std::vector<std::string> list = printer.Printers();
  for (size_t i = 0; i < list.size(); ++i) {
    // Compares only the beginning, because the dialog stores names cut to 32 or 60 bytes and a cut
    // name must still find its printer.
    if (list[i].compare(0, name.size(), name) != 0) continue;
    // The device mode is reset only on a real change, so selecting the printer that is already
    // current keeps the settings made for it.
    if (printer.GetPrinterIndex() != Integer(i) || printer.Settings.PrinterName != list[i]) {
      printer.SetPrinterIndex(Integer(i));
      ResetPrinterDevMode();
    }
    return;
  }
  rec.PrinterName.clear();
  // The record's width and height are kept, and with code 256 they become the size in force.
  rec.PaperCode = 256;
  rec.PaperSource = 7;
}

// Width and height go out as the record holds them, for upright paper; turning the sheet is left
// to the orientation field.
void ApplyPageSetupToDevMode(const TPageSetupRec& rec) {
  TPrinter& printer = Printer();
  TPrintSettings& s = printer.Settings;
  s.Orientation = rec.Orientation == 2 ? poLandscape : poPortrait;
  s.PaperCode = rec.PaperCode;
  s.PaperWidth = rec.PaperWidth;
  s.PaperHeight = rec.PaperHeight;
  s.PaperSource = rec.PaperSource;
}

// ---------------------------------------------------------------------------------------------
// The page picture.

TmyPageImage::TmyPageImage(TComponent* AOwner) : TShape(AOwner) { SetColor(clBtnFace); }

// Fits a page of the given proportions into the control, centres it, and draws it into Bitmap for
// Paint to copy. The texts come straight from the edit boxes, hence the number check; a height of
// 0 is refused because it is a divisor below.
void TmyPageImage::Redraw(const std::string& widthText, const std::string& heightText, Integer top,
                          Integer bottom, Integer left, Integer right) {
  Integer w = 0, h = 0;
  if (!TryStrToInt(Trim(widthText), w) || !TryStrToInt(Trim(heightText), h) || h == 0) return;
  const Integer pw = GetWidth(), ph = GetHeight();
  if (pw <= 0 || ph <= 0) return;
  Integer pageH = ph;
  Integer pageW = RoundToInt(double(pageH) * w / h);
  // Starts at full height and shrinks in steps of 20 until the width fits. In a 110 x 140 control,
  // 2100 x 2970 gives 99 x 140 at once, while 2970 x 2100 goes from 198 x 140 down to 85 x 60. The
  // limit of 20 ends the loop for extremely wide pages.
  while (pageW >= pw && pageH > 20) {
    pageH -= 20;
    pageW = RoundToInt(double(pageH) * w / h);
  }
  Bitmap.SetSize(pw, ph);
  TCanvas& c = *Bitmap.Canvas();
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(clBtnFace);
  c.FillRect(TRect{0, 0, pw, ph});
  const Integer x0 = (pw - pageW) / 2, y0 = (ph - pageH) / 2;
  c.Brush()->SetColor(TColor(0x808080));
  // The grey shadow starts 5 pixels in and the white page drawn over it ends 5 pixels short, which
  // leaves a grey band along the right and bottom edges.
  c.FillRect(TRect{x0 + 5, y0 + 5, x0 + pageW, y0 + pageH});
  c.Brush()->SetColor(clWindow);
  c.FillRect(TRect{x0, y0, x0 + pageW - 5, y0 + pageH - 5});
  // Tenths of a millimetre to picture pixels: a top margin of 200 on a page 2970 high, drawn 140
  // pixels high, gives 9.
  const Integer mt = TruncToInt(double(top) * pageH / h), mb = TruncToInt(double(bottom) * pageH / h);
  const Integer ml = TruncToInt(double(left) * pageW / w), mr = TruncToInt(double(right) * pageW / w);
  c.Pen()->SetColor(clBlack);
  c.Pen()->SetStyle(psDot);
  // The clear brush makes Rectangle draw only the dotted outline; with the solid one it would fill
  // the inside as well.
  c.Brush()->SetStyle(bsClear);
  c.Rectangle(x0 + ml + 1, y0 + mt + 1, x0 + pageW - mr - 6, y0 + pageH - mb - 6);
  c.Pen()->SetStyle(psSolid);
  Invalidate();
}

// Until the first successful Redraw there is no bitmap, so the control shows just its background
// colour.
void TmyPageImage::Paint() {
  TCanvas& c = *GetCanvas();
  if (Bitmap.Empty()) {
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(GetColor());
    c.FillRect(TRect{0, 0, GetWidth(), GetHeight()});
    return;
  }
  c.Draw(0, 0, &Bitmap);
}

// ---------------------------------------------------------------------------------------------
// The dialog.

namespace {

// The form is passed as the owner, while parent is the container the control sits in, so x and y
// count from that container's corner.
template <class T>
T* Make(TFPageSetup* form, TWinControl* parent, const char* name, Integer x, Integer y, Integer w,
        Integer h) {
  auto* c = new T(form);
  c->SetName(name);
  c->SetParent(parent);
  c->SetBounds(x, y, w, h);
  return c;
}

TLabel* MakeLabel(TFPageSetup* form, TWinControl* parent, const char* caption, Integer x, Integer y) {
  auto* l = new TLabel(form);
  l->SetParent(parent);
  l->SetCaption(caption);
  l->SetBounds(x, y, 80, 16);
  return l;
}

TTabSheet* MakePage(TFPageSetup* form, TPageControl* pc, const char* name, const char* caption) {
  auto* t = new TTabSheet(form);
  t->SetName(name);
  t->SetCaption(caption);
  t->SetPageControl(pc);
  return t;
}

// Counts bytes, not letters; a text within the limit comes back whole.
std::string Clip(const std::string& s, size_t n) { return s.substr(0, std::min(s.size(), n)); }

}  // namespace

// Builds every control in code and connects the handlers. It loads no data: Work is assigned after
// construction and reaches the controls in FormShow.
TFPageSetup::TFPageSetup(TComponent* AOwner) : TForm(AOwner) {
  SetName("FPageSetup");
  SetCaption("页面设置");
  SetBorderStyle(bsDialog);
  Position = poScreenCenter;
  KeyPreview = true;
  SetClientSize(489, 284);

  PageControl1 = Make<TPageControl>(this, this, "PageControl1", 4, 4, 481, 238);
  TabSheetPrinter = MakePage(this, PageControl1, "TabSheetPriner", "打印机");
  TabSheetPageMargin = MakePage(this, PageControl1, "TabSheetPageMargin", "页边距");
  TabSheetHeaderFooter = MakePage(this, PageControl1, "TabSheetHeaderFooter", "Header&&Footer");
  TabSheetContent = MakePage(this, PageControl1, "TabSheetContent", "打印内容");
  TabSheetSixPart = MakePage(this, PageControl1, "TabSheetSixPart", "页眉/页脚");
  // The two hidden pages stay part of the form. The range and scale controls on TabSheetContent
  // are still filled by LoadControls and read back when the dialog closes.
  TabSheetContent->SetTabVisible(false);
  TabSheetSixPart->SetTabVisible(false);

  // Printer page.
  GroupBoxPrinter = Make<TGroupBox>(this, TabSheetPrinter, "GroupBoxPrinter", 4, 2, 464, 44);
  GroupBoxPrinter->SetCaption("打印机");
  LabelPrinterName = MakeLabel(this, GroupBoxPrinter, "名称：", 8, 18);
  printerName = Make<TComboBox>(this, GroupBoxPrinter, "printerName", 56, 15, 290, 22);
  printerName->Style = csDropDownList;
  printerName->DropDownCount = 20;
  Btn_PrinterPro = Make<TButton>(this, GroupBoxPrinter, "Btn_PrinterPro", 354, 14, 100, 24);
  Btn_PrinterPro->SetCaption("打印机属性");
  GroupBoxPaper = Make<TGroupBox>(this, TabSheetPrinter, "GroupBoxPaper", 4, 48, 230, 82);
  GroupBoxPaper->SetCaption("纸张");
  MakeLabel(this, GroupBoxPaper, "纸张大小：", 8, 18);
  PaperSize = Make<TComboBox>(this, GroupBoxPaper, "PaperSize", 80, 15, 142, 22);
  PaperSize->Style = csDropDownList;
  MakeLabel(this, GroupBoxPaper, "宽(0.1mm)：", 8, 48);
  Edit71 = Make<TEdit>(this, GroupBoxPaper, "Edit71", 80, 45, 44, 22);
  MakeLabel(this, GroupBoxPaper, "高(0.1mm)：", 124, 48);
  Edit81 = Make<TEdit>(this, GroupBoxPaper, "Edit81", 178, 45, 44, 22);
  GroupBoxOrientation = Make<TGroupBox>(this, TabSheetPrinter, "GroupBoxOrientation", 4, 132, 230, 44);
  GroupBoxOrientation->SetCaption("方向");
  orientationV = Make<TRadioButton>(this, GroupBoxOrientation, "orientationV", 8, 18, 90, 20);
  orientationV->SetCaption("纵向");
  orientationH = Make<TRadioButton>(this, GroupBoxOrientation, "orientationH", 110, 18, 90, 20);
  orientationH->SetCaption("横向");
  GroupBoxSource = Make<TGroupBox>(this, TabSheetPrinter, "GroupBoxSource", 4, 178, 230, 30);
  GroupBoxSource->SetCaption("纸张来源：");
  PaperSource = Make<TComboBox>(this, GroupBoxSource, "PaperSource", 80, 6, 142, 22);
  PaperSource->Style = csDropDownList;
  GroupBoxPreView1 = Make<TGroupBox>(this, TabSheetPrinter, "GroupBoxPreView1", 238, 48, 230, 160);
  GroupBoxPreView1->SetCaption("预览");
  PrinterPage1 = Make<TmyPageImage>(this, GroupBoxPreView1, "PrinterPage1", 4, 16, 110, 140);
  PrinterPage2 = Make<TmyPageImage>(this, GroupBoxPreView1, "PrinterPage2", 116, 16, 110, 140);

  // Margin page.
  GroupBoxMargin = Make<TGroupBox>(this, TabSheetPageMargin, "GroupBoxMargin", 4, 2, 230, 206);
  GroupBoxMargin->SetCaption("页边距(0.1mm)");
  const char* captions[4] = {"上(T):", "下(B):", "左(L):", "右(R):"};
  TSpinEdit** boxes[4] = {&SpinEdit2, &SpinEdit3, &SpinEdit4, &SpinEdit5};
  const char* names[4] = {"SpinEdit2", "SpinEdit3", "SpinEdit4", "SpinEdit5"};
  const Integer initial[4] = {200, 200, 250, 150};
  // Each box gets its value before its OnChange. The handler reads all four boxes and both margin
  // pictures, and these do not all exist while the loop runs.
  for (Integer i = 0; i < 4; ++i) {
    MakeLabel(this, GroupBoxMargin, captions[i], 16, 28 + i * 40);
    *boxes[i] = Make<TSpinEdit>(this, GroupBoxMargin, names[i], 80, 25 + i * 40, 80, 22);
    (*boxes[i])->MinValue = 50;
    (*boxes[i])->MaxValue = 1000;
    (*boxes[i])->SetValue(initial[i]);
    (*boxes[i])->OnChange = [this](TObject* s) { SpinEdit5Change(s); };
  }
  GroupBoxPreView2 = Make<TGroupBox>(this, TabSheetPageMargin, "GroupBoxPreView2", 238, 2, 230, 206);
  GroupBoxPreView2->SetCaption("预览");
  MarginPage1 = Make<TmyPageImage>(this, GroupBoxPreView2, "MarginPage1", 4, 16, 110, 186);
  MarginPage2 = Make<TmyPageImage>(this, GroupBoxPreView2, "MarginPage2", 116, 16, 110, 186);

  // Header and footer page.
  MakeLabel(this, TabSheetHeaderFooter, "页眉", 8, 12);
  EdtHeader = Make<TEdit>(this, TabSheetHeaderFooter, "EdtHeader", 8, 30, 456, 22);
  MakeLabel(this, TabSheetHeaderFooter, "页脚", 8, 62);
  EdtFooter = Make<TEdit>(this, TabSheetHeaderFooter, "EdtFooter", 8, 80, 456, 22);

  // The hidden content page: print range and scale.
  RangeCurrent = Make<TRadioButton>(this, TabSheetContent, "RangeCurrent", 8, 8, 100, 20);
  RangeAll = Make<TRadioButton>(this, TabSheetContent, "RangeAll", 8, 30, 100, 20);
  RangePages = Make<TRadioButton>(this, TabSheetContent, "RangePages", 8, 52, 100, 20);
  EdtRange = Make<TEdit>(this, TabSheetContent, "EdtRange", 110, 52, 120, 22);
  SpinScale = Make<TSpinEdit>(this, TabSheetContent, "SpinScale", 110, 80, 60, 22);

  BtnOK = Make<TButton>(this, this, "BtnOK", 300, 250, 80, 26);
  BtnOK->SetCaption("确 定");
  BtnOK->ModalResult = mrOk;
  BtnOK->Default = true;
  BtnCancel = Make<TButton>(this, this, "BtnCancel", 396, 250, 80, 26);
  BtnCancel->SetCaption("取 消");
  BtnCancel->ModalResult = mrCancel;
  BtnCancel->Cancel = true;

  PageControl1->SetActivePage(TabSheetPrinter);
  // Connected last, so that nothing done while building the form, such as choosing the active
  // page, can run these handlers on a half-built dialog.
  OnShow = [this](TObject* s) { FormShow(s); };
  OnKeyPress = [this](TObject* s, char& k) { FormKeyPress(s, k); };
  OnCloseQuery = [this](TObject* s, bool& can) { FormCloseQuery(s, can); };
  PageControl1->OnChange = [this](TObject* s) { PageControl1Change(s); };
  printerName->OnChange = [this](TObject* s) { printerNameChange(s); };
  Btn_PrinterPro->OnClick = [this](TObject* s) { Btn_PrinterProClick(s); };
  PaperSize->OnChange = [this](TObject* s) { PaperSizeChange(s); };
  PaperSource->OnChange = [this](TObject* s) { PaperSourceChange(s); };
  orientationV->OnClick = [this](TObject* s) { orientationVClick(s); };
  // Both radio buttons share one handler, which looks at orientationV to tell which one is set.
  orientationH->OnClick = [this](TObject* s) { orientationVClick(s); };
}

TFPageSetup::~TFPageSetup() = default;

// Copies Work into the controls that do not depend on the driver lists. While loading_ is true the
// printer, paper, source and orientation handlers return at once, so filling a control is not
// taken for a choice by the user.
void TFPageSetup::LoadControls() {
  loading_ = true;
  SpinEdit2->SetValue(Work.TopMargin);
  SpinEdit3->SetValue(Work.BottomMargin);
  SpinEdit4->SetValue(Work.LeftMargin);
  SpinEdit5->SetValue(Work.RightMargin);
  RangeCurrent->SetChecked(Work.PrintRange == "0");
  RangeAll->SetChecked(Work.PrintRange == "-1");
  // PrintRange is "0" for the current page, "-1" for all pages, and otherwise the page list
  // itself: "2-4" checks RangePages and fills EdtRange.
  RangePages->SetChecked(Work.PrintRange != "0" && Work.PrintRange != "-1");
  EdtRange->SetText(RangePages->GetChecked() ? Work.PrintRange : "");
  SpinScale->SetValue(Work.Scale);
  orientationV->SetChecked(Work.Orientation == 1);
  orientationH->SetChecked(Work.Orientation != 1);
  loading_ = false;
}

// An empty list from the driver leaves the matching vectors as they were. The parallel vectors
// must keep the same length and order, since one combo box index is used for all of them.
void TFPageSetup::ReadDriverLists() {
  TPrinter& printer = Printer();
  // Both lists are fetched before any vector is cleared, so if either call throws, the old lists
  // remain whole.
  const std::vector<TDriverPaper> papers = printer.Papers();
  const std::vector<TDriverBin> bins = printer.Bins();
  if (!papers.empty()) {
    PaperCodes.clear();
    PaperNames.clear();
    PaperSizes.clear();
    for (const TDriverPaper& p : papers) {
      PaperCodes.push_back(p.Code);
      PaperNames.push_back(p.Name);
      PaperSizes.push_back({p.Width, p.Height});
    }
    // A driver entry of user-defined size at the end is replaced by the record's own.
    if (PaperCodes.back() == 256) {
      PaperCodes.pop_back();
      PaperNames.pop_back();
      PaperSizes.pop_back();
    }
    // The user-defined entry must stay last: ShowPaperSettings falls back to the last entry for
    // code 256 and lets the size boxes be edited only there.
    PaperCodes.push_back(256);
    PaperNames.push_back("自定义");
    PaperSizes.push_back({Work.PaperWidth, Work.PaperHeight});
  }
  if (!bins.empty()) {
    SourceNames.clear();
    SourceCodes.clear();
    for (const TDriverBin& b : bins) {
      SourceNames.push_back(b.Name);
      SourceCodes.push_back(b.Code);
    }
  }
}

// Rebuilds the paper, source and orientation controls from the lists and Work. It can also change
// Work: a paper or source code that the current lists lack is replaced.
void TFPageSetup::ShowPaperSettings() {
  loading_ = true;
  PaperSize->Items().Clear();
  for (const std::string& n : PaperNames) PaperSize->Items().Add(n);
  PaperSource->Items().Clear();
  for (const std::string& n : SourceNames) PaperSource->Items().Add(n);
  // Papers without a Windows paper number all have the code 256: of those the one of the
  // record's size (B5 (ISO) for 176 x 250 mm), else the user-defined size at the end.
  auto findCode = [&](Integer code) {
    for (size_t i = 0; i < PaperCodes.size(); ++i)
      if (PaperCodes[i] == code &&
          (code != 256 || i + 1 == PaperCodes.size() ||
           PaperSizes[i] == std::make_pair(Work.PaperWidth, Work.PaperHeight)))
        return Integer(i);
    return Integer(-1);
  };
  Integer index = findCode(Work.PaperCode);
  // The current lists do not have the record's paper, as can happen after a change of printer.
  // Code 9 is tried next, then simply the first entry.
  if (index < 0) {
    Work.PaperCode = 9;
    index = findCode(9);
  }
  if (index < 0 && !PaperCodes.empty()) index = 0;
  if (index >= 0) {
    PaperSize->SetItemIndex(index);
    // The user-defined paper shows the record's size; a listed paper its own.
    const Integer w = PaperCodes[size_t(index)] == 256 ? Work.PaperWidth : PaperSizes[size_t(index)].first;
    const Integer h = PaperCodes[size_t(index)] == 256 ? Work.PaperHeight : PaperSizes[size_t(index)].second;
    // Work holds the upright size and the boxes show the sheet as it lies: 2100 x 2970 in
    // landscape appears as 2970 wide and 2100 high.
    Edit71->SetText(IntToStr(Work.Orientation == 2 ? h : w));
    Edit81->SetText(IntToStr(Work.Orientation == 2 ? w : h));
  }
  // Tests the position, not the code: a listed paper that also has code 256 but stands earlier
  // keeps its fixed size and locked boxes.
  const bool custom = index >= 0 && index == Integer(PaperCodes.size()) - 1;
  Edit71->SetEnabled(custom);
  Edit81->SetEnabled(custom);
  Integer source = -1;
  for (size_t i = 0; i < SourceCodes.size(); ++i)
    if (SourceCodes[i] == Work.PaperSource) source = Integer(i);
  if (source < 0) {
    Work.PaperSource = 7;
    for (size_t i = 0; i < SourceCodes.size(); ++i)
      if (SourceCodes[i] == 7) source = Integer(i);
  }
  if (source < 0 && !SourceCodes.empty()) source = 0;
  PaperSource->SetItemIndex(source);
  orientationV->SetChecked(Work.Orientation == 1);
  orientationH->SetChecked(Work.Orientation != 1);
  loading_ = false;
}

// Shows the page both ways round. The second picture swaps width and height but keeps each margin
// on its own side.
void TFPageSetup::RedrawMarginPages() {
  const std::string w = Edit71->GetText(), h = Edit81->GetText();
  try {
    const Integer t = SpinEdit2->GetValue(), b = SpinEdit3->GetValue();
    const Integer l = SpinEdit4->GetValue(), r = SpinEdit5->GetValue();
    MarginPage1->Redraw(w, h, t, b, l, r);
    MarginPage2->Redraw(h, w, t, b, l, r);
  } catch (const std::exception&) {
    // A box that is not a number leaves the pictures as they were.
  }
}

void TFPageSetup::RedrawPrinterPages() {
  const std::string w = Edit71->GetText(), h = Edit81->GetText();
  PrinterPage1->Redraw(w, h, 0, 0, 0, 0);
  PrinterPage2->Redraw(h, w, 0, 0, 0, 0);
}

// An empty translation leaves the built-in caption, so a partly translated set still gives a fully
// labelled dialog.
void TFPageSetup::ApplyTranslation() {
  if (!SharedSettings().TranslationsLoaded) return;
  const TDialogTexts& t = DialogTexts();
  auto set = [](auto* control, const std::string& text) {
    if (!text.empty()) control->SetCaption(text);
  };
  set(this, t.FPageSetup);
  set(TabSheetPrinter, t.TabSheetPrinter);
  set(TabSheetPageMargin, t.TabSheetPageMargin);
  set(TabSheetHeaderFooter, t.TabSheetHeaderFooter);
  set(GroupBoxPrinter, t.GroupBoxPrinter);
  set(LabelPrinterName, t.LabelPrinterName);
  set(Btn_PrinterPro, t.BtnPrinterPro);
  set(GroupBoxPaper, t.GroupBoxPaper);
  set(GroupBoxOrientation, t.GroupBoxOrientation);
  set(orientationV, t.OrientationV);
  set(orientationH, t.OrientationH);
  set(GroupBoxPreView1, t.GroupBoxPreView);
  set(GroupBoxPreView2, t.GroupBoxPreView);
  set(GroupBoxSource, t.GroupBoxPaperSource);
  set(BtnOK, t.BtnOK);
  set(BtnCancel, t.BtnCancel);
}

// The order matters: the lists must be read before ShowPaperSettings looks up the record's codes,
// and that call fills the size boxes from which both Redraw steps take their page.
void TFPageSetup::FormShow(TObject*) {
  LoadControls();
  TPrinter& printer = Printer();
  // Without a printer the built-in papers still give the paper controls, so that the dialog
  // can be confirmed.
  if (printer.HasDevMode()) {
    loading_ = true;
    printerName->Items().Clear();
    for (const std::string& n : printer.Printers()) printerName->Items().Add(n);
    printerName->SetItemIndex(printer.GetPrinterIndex());
    loading_ = false;
    ApplyPageSetupToDevMode(Work);
  }
  ReadDriverLists();
  ShowPaperSettings();
  ApplyTranslation();
  RedrawMarginPages();
  RedrawPrinterPages();
}

// Without a device mode the printer page cannot be returned to. shownPage_ holds the last accepted
// page: after moving to the margin page, a click on the printer tab warns and goes back to the
// margins.
void TFPageSetup::PageControl1Change(TObject*) {
  if (PageControl1->GetActivePage() == TabSheetPrinter && !Printer().HasDevMode()) {
    Services().Dialogs->MessageBox(kNoPrinterWarning, "信息", MB_OK | MB_ICONWARNING);
    PageControl1->SetActivePageIndex(shownPage_);
    return;
  }
  shownPage_ = PageControl1->GetActivePageIndex();
}

void TFPageSetup::printerNameChange(TObject*) {
  if (loading_) return;
  TPrinter& printer = Printer();
  const Integer index = printerName->GetItemIndex();
  // Choosing the current printer again must not reset its device mode.
  if (index < 0 || index == printer.GetPrinterIndex()) return;
  printer.SetPrinterIndex(index);
  Work.PrinterName = Clip(printer.Settings.PrinterName, 60);
  ResetPrinterDevMode();
  try {
    ReadDriverLists();
  } catch (const std::exception& e) {
    Services().Dialogs->MessageBox(e.what(), "Error", MB_OK | MB_ICONERROR);
    // The controls keep showing the old lists, which ReadDriverLists left in place.
    return;
  }
  ShowPaperSettings();
}

// Takes over what the driver's own dialog set. A record with code 256 keeps its code and size; for
// other papers the size is worked out from the printer's geometry.
void TFPageSetup::ReadPrinterSettings(TPageSetupRec& rec) {
  TPrinter& printer = Printer();
  if (!printer.HasDevMode()) return;
  const TPrintSettings& s = printer.Settings;
  rec.PrinterName = Clip(s.PrinterName, 32);
  rec.Orientation = s.Orientation == poLandscape ? 2 : 1;
  if (rec.PaperCode != 256) rec.PaperCode = Word(s.PaperCode);
  rec.PaperSource = Word(s.PaperSource);
  if (rec.PaperCode == 256) return;
  Integer dpi = 0;
  TSize physical;
  TRect printable;
  printer.GetGeometry(dpi, physical, printable);
  if (dpi <= 0) return;
  // Device pixels to tenths of a millimetre, 254 to the inch: 4960 pixels at 600 dpi give 2099.7,
  // rounded to 2100.
  Integer w = RoundToInt(double(physical.cx) / dpi * 254), h = RoundToInt(double(physical.cy) / dpi * 254);
  // In landscape the sheet is measured as turned, so the sides are swapped back to the upright
  // size the record keeps.
  if (rec.Orientation == 2) std::swap(w, h);
  rec.PaperWidth = w;
  rec.PaperHeight = h;
}

void TFPageSetup::Btn_PrinterProClick(TObject*) {
  TPrinter& printer = Printer();
  if (!printer.HasDevMode()) return;
  if (!printer.PropertiesDialog()) return;
  ReadPrinterSettings(Work);
  ShowPaperSettings();
}

// The pictures come last because they read the size boxes that ShowPaperSettings has just filled.
void TFPageSetup::CommonRefresh(bool pictures) {
  ApplyPageSetupToDevMode(Work);
  ShowPaperSettings();
  if (pictures) RedrawPrinterPages();
}

void TFPageSetup::PaperSizeChange(TObject*) {
  if (loading_) return;
  const Integer i = PaperSize->GetItemIndex();
  if (i < 0 || i >= Integer(PaperCodes.size())) return;
  Work.PaperCode = Word(PaperCodes[size_t(i)]);
  Work.PaperWidth = PaperSizes[size_t(i)].first;
  // For the user-defined entry this is the size Work had when the lists were last read.
  Work.PaperHeight = PaperSizes[size_t(i)].second;
  CommonRefresh(true);
}

void TFPageSetup::PaperSourceChange(TObject*) {
  if (loading_) return;
  const Integer i = PaperSource->GetItemIndex();
  if (i < 0 || i >= Integer(SourceCodes.size())) return;
  Work.PaperSource = Word(SourceCodes[size_t(i)]);
  CommonRefresh(false);
}

void TFPageSetup::orientationVClick(TObject*) {
  if (loading_) return;
  Work.Orientation = orientationV->GetChecked() ? 1 : 2;
  const Integer i = PaperSize->GetItemIndex();
  // A listed paper takes its own size again; a user-defined one keeps the size in Work. Neither is
  // swapped, since orientation is stored apart from the upright size.
  if (i >= 0 && i < Integer(PaperSizes.size()) && PaperCodes[size_t(i)] != 256) {
    Work.PaperWidth = PaperSizes[size_t(i)].first;
    Work.PaperHeight = PaperSizes[size_t(i)].second;
  }
  CommonRefresh(true);
  RedrawMarginPages();
}

void TFPageSetup::SpinEdit5Change(TObject*) { RedrawMarginPages(); }

// Enter and Escape act as OK and Cancel whichever control has the focus. Clearing Key keeps that
// control from handling the key as well, and Enter still has to pass FormCloseQuery.
void TFPageSetup::FormKeyPress(TObject*, char& Key) {
  if (Key == '\r') {
    Key = 0;
    ModalResult = mrOk;
  } else if (Key == 27) {
    Key = 0;
    ModalResult = mrCancel;
  }
}

// Only OK is checked; any other result closes freely. Work is written after the last check has
// passed, so a refused close leaves it unchanged.
void TFPageSetup::FormCloseQuery(TObject*, bool& CanClose) {
  if (ModalResult != mrOk) return;
  const std::string range = Trim(EdtRange->GetText());
  // The range text counts only when RangePages is chosen; leftover text in the box cannot block
  // the other two choices.
  if (RangePages->GetChecked() && !IsValidPageRange(range)) {
    Services().Dialogs->MessageBox(kPageRangeError, "信息", MB_OK | MB_ICONWARNING);
    CanClose = false;
    return;
  }
  // The header and footer are kept in the contract in the code page: a letter it cannot hold is
  // said, and the dialog stays open with the box that holds it.
  for (TEdit* box : {EdtHeader, EdtFooter}) {
    const std::string lost = LettersOutsideCodePage(box->GetText());
    if (lost.empty()) continue;
    Services().Dialogs->MessageBox(
        Format(kHeaderLetterError, {box == EdtHeader ? "页眉" : "页脚", lost}), "信息",
        MB_OK | MB_ICONWARNING);
    CanClose = false;
    // The page must be brought to the front first, because a box on a page that is not showing
    // cannot take the focus.
    if (TabSheetHeaderFooter->GetTabVisible()) PageControl1->SetActivePage(TabSheetHeaderFooter);
    if (box->CanFocus()) box->SetFocus();
    return;
  }
  for (TEdit* box : {Edit71, Edit81}) {
    if (Trim(box->GetText()).empty()) {
      CanClose = false;
      if (box->CanFocus()) box->SetFocus();
      return;
    }
  }
  // Only a user-defined size is read from the boxes; for a listed paper Work already has it.
  if (Work.PaperCode == 256) {
    Integer w = 0, h = 0;
    if (!TryStrToInt(Trim(Edit71->GetText()), w) || !TryStrToInt(Trim(Edit81->GetText()), h) ||
        w <= 0 || h <= 0) {
      CanClose = false;
      if (Edit71->CanFocus()) Edit71->SetFocus();
      return;
    }
    // Back from the sheet as it lies to the upright size: 3000 x 1000 typed in landscape is stored
    // as 1000 x 3000.
    if (Work.Orientation == 2) std::swap(w, h);
    Work.PaperWidth = w;
    Work.PaperHeight = h;
  }
  ApplyPageSetupToDevMode(Work);
  // With no printer selected in the list, the record keeps the name it had.
  if (printerName->GetItemIndex() >= 0)
    Work.PrinterName = Clip(printerName->Items()[printerName->GetItemIndex()], 60);
  Work.PrintRange = RangeCurrent->GetChecked() ? "0" : RangeAll->GetChecked() ? "-1" : Clip(range, 50);
  Work.Scale = SpinScale->GetValue();
  Work.TopMargin = SpinEdit2->GetValue();
  Work.BottomMargin = SpinEdit3->GetValue();
  Work.LeftMargin = SpinEdit4->GetValue();
  Work.RightMargin = SpinEdit5->GetValue();
}

bool ExecutePageSetup() {
  TPrinter& printer = Printer();
  // The printer list is renewed first, because SelectPrinterByName searches it.
  printer.Refresh();
  std::unique_ptr<TFPageSetup> form(new TFPageSetup(nullptr));
  TPageSetupRec& rec = PageSetupRec();
  SelectPrinterByName(rec);
  form->Work = rec;
  form->LoadHeaderFooter(PageHeaderText(), PageFooterText());
  if (form->ShowModal() == mrOk) {
    rec = form->Work;
    PageHeaderText() = form->TypedHeader();
    PageFooterText() = form->TypedFooter();
    return true;
  }
  // The dialog may have switched the printer or changed its device mode, and neither is undone by
  // dropping Work. The record still has its values from before the dialog, so both are set again
  // from it.
  SelectPrinterByName(rec);
  ApplyPageSetupToDevMode(rec);
  return false;
}

// The boxes show the texts in the code page's letters; a box left as it was shown gives back the
// stored bytes themselves, so that a confirmed dialog with nothing typed changes nothing, also in a
// text the code page does not read cleanly.
void TFPageSetup::LoadHeaderFooter(const AnsiString& header, const AnsiString& footer) {
  headerStored_ = header;
  footerStored_ = footer;
  EdtHeader->SetText(AnsiToUtf8(header, CP_GBK));
  EdtFooter->SetText(AnsiToUtf8(footer, CP_GBK));
  // Read back from the box rather than kept from the conversion, so that the later comparison is
  // with what the box really holds, even if it altered the text.
  headerShown_ = EdtHeader->GetText();
  footerShown_ = EdtFooter->GetText();
}

// Compares texts rather than tracking edits: a header changed and then typed back as it was also
// returns the stored bytes. ExecutePageSetup calls this only after OK, when FormCloseQuery has
// made sure that the code page can hold every letter.
AnsiString TFPageSetup::TypedHeader() const {
  const std::string typed = EdtHeader->GetText();
  return typed == headerShown_ ? headerStored_ : Utf8ToAnsi(typed, CP_GBK);
}

AnsiString TFPageSetup::TypedFooter() const {
  const std::string typed = EdtFooter->GetText();
  return typed == footerShown_ ? footerStored_ : Utf8ToAnsi(typed, CP_GBK);
}

bool RunPageSetup() { return ExecutePageSetup(); }

}  // namespace kx
