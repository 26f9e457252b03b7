#include "app/print/PreviewForm.h"

#include <algorithm>

#include "app/print/PageSetupDialog.h"
#include "editor/control/PageWeaver.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Services.h"
#include "platform/controls/StdCtrls.h"
#include "platform/graphics/Printer.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

TButton* MakeButton(TForm* form, TWinControl* parent, const char* name, const char* caption,
                    Integer& x, Integer width) {
  auto* b = new TButton(form);
  b->SetName(name);
  b->SetCaption(caption);
  b->SetParent(parent);
  b->SetBounds(x, 2, width, 24);
  x += width + 2;
  return b;
}

}  // namespace

TFPreviewNew::TFPreviewNew(TComponent* AOwner, TCusPageWeaver* editor)
    : TForm(AOwner), TPageEngine(editor) {
  SetName("FPreviewNew");
  SetCaption("预览");
  SetBounds(0, 0, 1000, 760);
  SetWindowState(wsMaximized);

  ToolBar1 = new TPanel(this);
  ToolBar1->SetName("ToolBar1");
  ToolBar1->SetParent(this);
  ToolBar1->SetAlign(alTop);
  ToolBar1->SetHeight(28);
  ToolBar1->SetCaption("");
  Integer x = 2;
  BtnPageSetup = MakeButton(this, ToolBar1, "BtnPageSetup", "页面设置", x, 72);
  BtnPrint = MakeButton(this, ToolBar1, "BtnPrint", "打印", x, 48);
  BtnFirst = MakeButton(this, ToolBar1, "BtnFirst", "第一页", x, 60);
  BtnPrior = MakeButton(this, ToolBar1, "BtnPrior", "前一页", x, 60);
  Edit2 = new TEdit(this);
  Edit2->SetName("Edit2");
  Edit2->SetParent(ToolBar1);
  Edit2->SetBounds(x, 3, 30, 22);
  Edit2->GetFont()->SetName("宋体");
  Edit2->GetFont()->SetHeight(-14);
  x += 32;
  Label1 = new TLabel(this);
  Label1->SetName("Label1");
  Label1->SetParent(ToolBar1);
  Label1->SetBounds(x, 6, 40, 18);
  Label1->SetCaption("/");
  x += 42;
  BtnNext = MakeButton(this, ToolBar1, "BtnNext", "下一页", x, 60);
  BtnLast = MakeButton(this, ToolBar1, "BtnLast", "最后一页", x, 72);
  BtnExit = MakeButton(this, ToolBar1, "BtnExit", "结束预览", x, 72);
  // Escape ends the preview, as it closes every other window of the program.
  BtnExit->Cancel = true;
  BtnPageSetup->SetHint("页面设置");
  BtnPrint->SetHint("打印");
  BtnFirst->SetHint("预览第一页");
  BtnPrior->SetHint("预览前一页");
  BtnNext->SetHint("预览下一页");
  BtnLast->SetHint("预览最后一页");
  BtnExit->SetHint("结束预览");

  ScrollBox1 = new TScrollBox(this);
  ScrollBox1->SetName("ScrollBox1");
  ScrollBox1->SetParent(this);
  ScrollBox1->SetAlign(alClient);
  ScrollBox1->SetColor(clGray);
  Panel2 = new TPanel(this);
  Panel2->SetName("Panel2");
  Panel2->SetParent(ScrollBox1);
  Panel2->SetColor(clGray);
  Panel2->SetCaption("");
  Panel2->BevelOuter = bvNone;
  Shape1 = new TShape(this);
  Shape1->SetName("Shape1");
  Shape1->SetParent(Panel2);
  Shape1->SetColor(clWhite);
  Image1 = new TImage(this);
  Image1->SetName("Image1");
  Image1->SetParent(Panel2);
  PrintDialog1 = new TPrintDialog(this);
  PrintDialog1->Copies = 1;
  PrintDialog1->Options = 0x2;  // page numbers, no selection

  OnShow = [this](TObject* s) { FormShow(s); };
  BtnFirst->OnClick = [this](TObject* s) { BtnFirstClick(s); };
  BtnPrior->OnClick = [this](TObject* s) { BtnPriorClick(s); };
  BtnNext->OnClick = [this](TObject* s) { BtnNextClick(s); };
  BtnLast->OnClick = [this](TObject* s) { BtnLastClick(s); };
  BtnPageSetup->OnClick = [this](TObject* s) { BtnPageSetupClick(s); };
  BtnPrint->OnClick = [this](TObject* s) { BtnPrintClick(s); };
  BtnExit->OnClick = [this](TObject* s) { BtnExitClick(s); };
  Edit2->OnKeyPress = [this](TObject* s, char& k) { Edit2KeyPress(s, k); };
  auto wheel = [this](Integer delta) {
    ScrollBox1->SetScrollPosition(SB_VERT, ScrollBox1->VertScrollBar.Position + delta);
  };
  OnMouseWheelDown = [wheel](TObject*, TShiftState, TPoint, bool& handled) {
    wheel(18);
    handled = true;
  };
  OnMouseWheelUp = [wheel](TObject*, TShiftState, TPoint, bool& handled) {
    wheel(-18);
    handled = true;
  };
}

TFPreviewNew::~TFPreviewNew() = default;

void TFPreviewNew::TargetPageImage() {
  // The page image has the paper's size at 96 pixels per inch, whatever the paper.
  const TSize size = PageImageSize();
  if (Image2.GetWidth() != size.cx || Image2.GetHeight() != size.cy)
    Image2.SetSize(std::max(1, size.cx), std::max(1, size.cy));
  Target = Image2.Canvas();
}

void TFPreviewNew::ShowPage() {
  auto copy = std::make_unique<TBitmap>();
  copy->Assign(&Image2);
  Image1->SetGraphic(std::move(copy));
  Image1->Invalidate();
}

void TFPreviewNew::UpdatePageBox() {
  Edit2->SetText(IntToStr(PageIndex + 1));
  Label1->SetCaption("/" + IntToStr(PageCount));
}

void TFPreviewNew::ApplyZoom(Integer mode) {
  if (mode != 2) return;
  ScrollBox1->SetScrollPosition(SB_HORZ, 0);
  ScrollBox1->SetScrollPosition(SB_VERT, 0);
  Image1->SetBounds(15, 15, PaperWidth, PaperHeight);
  ShowPage();
  Integer panelW = PaperWidth + 30, panelH = PaperHeight + 30;
  Integer pageX = 15, pageY = 15;
  const Integer boxW = ScrollBox1->ClientWidth(), boxH = ScrollBox1->ClientHeight();
  if (boxW - 20 >= panelW) {
    panelW = boxW - 24;
    pageX = (panelW - PaperWidth) / 2;
  }
  if (panelH < boxH - 20) {
    panelH = boxH - 20;
    pageY = (panelH - PaperHeight) / 2;
  }
  Panel2->SetBounds(0, 0, panelW, panelH);
  Image1->SetBounds(pageX, pageY, PaperWidth, PaperHeight);
  Shape1->SetBounds(pageX, pageY, PaperWidth, PaperHeight);
  ScrollBox1->HorzScrollBar.Range = panelW;
  ScrollBox1->VertScrollBar.Range = panelH;
  ScrollBox1->UpdateScrollBars();
}

void TFPreviewNew::FormShow(TObject*) {
  ApplyZoom(2);
  UpdatePageBox();
  BtnPrint->SetEnabled(true);
}

void TFPreviewNew::GoToPage(Integer index) {
  PaintPage(index, true);
  ShowPage();
  UpdatePageBox();
}

void TFPreviewNew::BtnFirstClick(TObject*) {
  if (PageIndex != 0) GoToPage(0);
}
void TFPreviewNew::BtnPriorClick(TObject*) {
  if (PageIndex > 0) GoToPage(PageIndex - 1);
}
void TFPreviewNew::BtnNextClick(TObject*) {
  if (PageIndex < PageCount - 1) GoToPage(PageIndex + 1);
}
void TFPreviewNew::BtnLastClick(TObject*) {
  if (PageIndex < PageCount - 1) GoToPage(PageCount - 1);
}

void TFPreviewNew::Edit2KeyPress(TObject*, char& Key) {
  const bool digit = Key >= '0' && Key <= '9';
  if (!digit && Key != ',' && Key != '\b' && Key != '\r') {
    Key = 0;
    return;
  }
  if (Key != '\r') return;
  // A text that is not a whole number ends here with the conversion error.
  const Integer n = StrToInt(Trim(Edit2->GetText()));
  if (n < 1 || n > PageCount) return;
  PaintPage(n - 1, true);
  ApplyZoom(2);
  UpdatePageBox();
  if (ScrollBox1->CanFocus()) ScrollBox1->SetFocus();
}

void TFPreviewNew::BtnPageSetupClick(TObject*) {
  if (!Editor || !Editor->ExecutePageSetup()) return;
  Editor->UpdatePageGeometry(true);
  Prepare();
  TargetPageImage();
  PaintPage(0, true);
  ApplyZoom(2);
  UpdatePageBox();
}

namespace {

// The program's name for a job whose document has none.
constexpr const char* kUntitledJob = "合同模板";

// What the person is told of a job that did not print.
std::string RefusalText(const EPrintRefused& e) {
  const std::string printer = e.PrinterName.empty() ? std::string("打印机") : "打印机“" + e.PrinterName + "”";
  const std::string said = e.Detail.empty() ? std::string() : "（打印系统：" + e.Detail + "）";
  switch (e.Kind) {
    case prfStopped:
      return printer + "已停止" + said + "，没有打印。请在打印系统中让这台打印机继续工作后再打印，或选择别的打印机。";
    case prfRejecting:
      return printer + "不接受打印作业" + said + "，没有打印。请在打印系统中让它接受作业后再打印，或选择别的打印机。";
    case prfNotStarted:
      return printer + "不能开始打印作业" + said + "，没有打印。";
    default:
      return "打印作业没有送到" + printer + said + "，没有打印。";
  }
}

}  // namespace

std::vector<Integer> TFPreviewNew::PagesToPrint(const TPrintDialog& dialog, Integer pageCount) {
  std::vector<Integer> pages;
  auto add = [&](Integer from, Integer to) {
    for (Integer p = std::max(1, from); p <= std::min(pageCount, to); ++p) pages.push_back(p);
  };
  if (dialog.PrintRange != prPageNums) {
    add(1, pageCount);
  } else if (dialog.PageRanges.empty()) {
    add(dialog.FromPage, dialog.ToPage);
  } else {
    for (const auto& r : dialog.PageRanges) add(r.first, r.second);
  }
  if (dialog.PageSet != TPrintDialog::psAllPages) {
    const Integer keep = dialog.PageSet == TPrintDialog::psOddPages ? 1 : 0;
    pages.erase(std::remove_if(pages.begin(), pages.end(), [&](Integer p) { return p % 2 != keep; }),
                pages.end());
  }
  if (dialog.Reverse) std::reverse(pages.begin(), pages.end());
  return pages;
}

void TFPreviewNew::BtnPrintClick(TObject*) {
  if (PageCount <= 0) return;
  PrintDialog1->MinPage = 1;
  PrintDialog1->MaxPage = PageCount;
  PrintDialog1->FromPage = 1;
  PrintDialog1->ToPage = PageCount;
  std::vector<Integer> pages;
  Integer copies = 1;
  bool collate = false;
  TPrinter& printer = Printer();
  // The job's page and title are on the printer before the dialog shows them.
  ApplyPageSetupToDevMode(PageSetupRec());
  printer.Settings.Title = Editor && !Editor->DocumentTitle.empty() ? Editor->DocumentTitle : kUntitledJob;
  printer.Settings.Copies = 1;
  printer.Settings.OutputFile.clear();
  printer.Settings.DialogSetup.reset();
  // The next job is set up by its own dialog, also when this one fails.
  struct ForgetDialog {
    ~ForgetDialog() {
      Printer().Settings.DialogSetup.reset();
      Printer().Settings.OutputFile.clear();
    }
  } forget;
  if (AskFlag) {
    PrintDialog1->PrinterName.clear();
    PrintDialog1->PrintToFile = false;
    PrintDialog1->FileName.clear();
    PrintDialog1->PageRanges.clear();
    PrintDialog1->PageSet = TPrintDialog::psAllPages;
    PrintDialog1->Reverse = false;
    PrintDialog1->PrintRange = prAllPages;
    if (!Services().Dialogs->Execute(*PrintDialog1)) return;
    // The printer chosen in the dialog prints, or the file chosen there takes the pages.
    if (PrintDialog1->PrintToFile) printer.Settings.OutputFile = PrintDialog1->FileName;
    else if (!PrintDialog1->PrinterName.empty()) printer.Settings.PrinterName = PrintDialog1->PrinterName;
    copies = std::max(1, PrintDialog1->Copies);
    collate = PrintDialog1->Collate;
    pages = PagesToPrint(*PrintDialog1, PageCount);
    if (pages.empty()) {
      Services().Dialogs->MessageBox(
          Format("选择的页不在合同中（合同共 %d 页），没有打印。", {PageCount}), "信息",
          MB_OK | MB_ICONWARNING);
      return;
    }
  } else {
    for (Integer p = 1; p <= PageCount; ++p) pages.push_back(p);
  }
  printer.Settings.Copies = copies;
  printer.Settings.Collate = collate;
  // The target is the page image again after the job, also when it fails, and the page the
  // window shows stays the current one, so paging goes on from it.
  struct Restore {
    TFPreviewNew* f;
    Integer shown;
    ~Restore() {
      f->TargetPageImage();
      f->InitResolution();
      f->PageIndex = shown;
    }
  } restore{this, PageIndex};
  // A long job shows the busy pointer and keeps the windows painted between its pages.
  struct Busy {
    Busy() {
      Screen().SetCursor(crHourGlass);
      if (Application) Application->KeepWindowsPainted();
    }
    ~Busy() { Screen().SetCursor(crDefault); }
  } busy;
  try {
    printer.BeginDoc();
    try {
      // The runs of pages that each begin a new sheet: the print system makes the copies of the
      // pages printed once, or each copy (collated: the pages in turn; not collated: each sheet's
      // pages, one or two, as many times as copies) is printed by the program on sheets of its
      // own, a blank back left after a copy that ends on a front side of a two-sided job.
      const bool twoSided = printer.BothSides();
      std::vector<std::vector<Integer>> runs;
      if (copies == 1 || printer.MakesCopies()) {
        runs.push_back(pages);
      } else if (collate) {
        runs.assign(size_t(copies), pages);
      } else {
        const size_t sheet = twoSided ? 2 : 1;
        for (size_t i = 0; i < pages.size(); i += sheet)
          for (Integer c = 0; c < copies; ++c)
            runs.emplace_back(pages.begin() + std::ptrdiff_t(i),
                              pages.begin() + std::ptrdiff_t(std::min(pages.size(), i + sheet)));
      }
      Integer printed = 0;
      auto next = [&] {
        if (printed++ > 0) printer.NewPage();
        Target = printer.Canvas();
        InitResolution();
        if (Application) Application->KeepWindowsPainted();
      };
      for (const std::vector<Integer>& run : runs) {
        if (twoSided && printed % 2 == 1) next();  // the back of the last sheet stays blank
        for (Integer p : run) {
          next();
          PaintPage(p - 1, true);
        }
      }
    } catch (...) {
      printer.Abort();
      throw;
    }
    printer.EndDoc();
  } catch (const EPrintRefused& e) {
    Services().Dialogs->MessageBox(RefusalText(e), "信息", MB_OK | MB_ICONWARNING);
  }
}

void TFPreviewNew::BtnExitClick(TObject*) { Close(); }

void RunPrintPreview(TCusPageWeaver* editor) {
  std::unique_ptr<TFPreviewNew> form(new TFPreviewNew(nullptr, editor));
  form->Prepare();
  form->TargetPageImage();
  form->PaintPage(0, true);
  form->AskFlag = true;
  form->ShowModal();
}

void RunPrint(TCusPageWeaver* editor, bool showDialog) {
  std::unique_ptr<TFPreviewNew> form(new TFPreviewNew(nullptr, editor));
  form->Prepare();
  form->TargetPageImage();
  form->PaintPage(0, true);
  form->AskFlag = showDialog;
  form->BtnPrintClick(form.get());
}

}  // namespace kx
