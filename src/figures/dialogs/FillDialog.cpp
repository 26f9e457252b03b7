/*
 * Lets a person pick either a brush style with a colour or a pattern block from a library, and
 * runs two small text dialogs for the galleries. The two kinds of fill exclude each other: picking
 * a library item resets the style grid and the colour, and picking a style drops the chosen block.
 * ChosenBlock is the shared state: SetFillBlock puts a block into the preview document, the colour
 * handlers recolour it there, and TakeChosenBlock hands it to the caller. RunFillDialog ties these
 * together on a clone, so a cancelled run leaves the caller's choice unchanged.
 */
#include "figures/dialogs/FillDialog.h"

#include "drawing/Block.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"

namespace kx {

TBrushStyleDialog::TBrushStyleDialog(TComponent* owner)
    : TDrawDialog(owner, "定义填充", 420, 380),
      LibraryProject(std::make_unique<TImageProject>(nullptr)),
      PreviewDocument(std::make_unique<TImageDocument>(nullptr)) {
  PageControl1 = Place<TPageControl>(this, 8, 8, 404, 320);
  TabSheet1 = new TTabSheet(this);
  TabSheet1->SetCaption("系统填充");
  TabSheet1->SetPageControl(PageControl1);
  TabSheet2 = new TTabSheet(this);
  TabSheet2->SetCaption("自定义填充");
  TabSheet2->SetPageControl(PageControl1);
  PageControl1->SetActivePage(TabSheet1);

  Place<TLabel>(TabSheet1, 8, 8, 120, 16, "请选择填充样式:");
  BrushStyleView1 = Place<TBrushStyleView>(TabSheet1, 8, 28, 200, 200);
  BrushStyleView1->SetNumPerRow(4);
  Place<TLabel>(TabSheet1, 220, 8, 60, 16, "颜色：");
  ColorPicker1 = Place<TColorPicker>(TabSheet1, 220, 28, 170, 200);
  ColorPicker1->DefaultButton->SetCaption("缺省颜色");
  ColorPicker1->MoreButton->SetCaption("其它颜色...");

  Place<TLabel>(TabSheet2, 8, 8, 60, 16, "填充库：");
  ComboBox1 = Place<TComboBox>(TabSheet2, 70, 4, 230, 20);
  ComboBox1->Style = csDropDownList;
  Button4 = Place<TButton>(TabSheet2, 310, 4, 75, 22, "浏览...");
  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->Filter = "填充库文件(*.ysk)|*.ysk";
  ImagePanel1 = Place<TImagePanel>(TabSheet2, 8, 32, 230, 250);
  ImagePanel2 = Place<TImagePanel>(TabSheet2, 250, 32, 140, 140);
  for (TImagePanel* p : {ImagePanel1, ImagePanel2}) {
    p->HorzGap = p->VertGap = 10;
    p->DisplayMode = dmVert;
    p->SetItemType(itFill);
    p->SetBkdColor(clWhite);
  }
  // The library gallery shows many small items, the preview a single block: 115 plus a gap of 10
  // on each side makes 135, within the panel's 140.
  ImagePanel1->FigureItemWidth = ImagePanel1->FigureItemHeight = 50;
  ImagePanel2->FigureItemWidth = ImagePanel2->FigureItemHeight = 115;
  ImagePanel1->SetMenuMode(1);  // only the gap and scale command remains
  ImagePanel2->SetMenuMode(2);  // rename, gap and scale
  ImagePanel2->OnRenameQuery = RunRenameDialog;
  ImagePanel1->OnScaleQuery = ImagePanel2->OnScaleQuery = RunFillItemDialog;
  Place<TLabel>(TabSheet2, 250, 185, 60, 16, "前景色：");
  ColorComboBox1 = Place<TColorComboBox>(TabSheet2, 250, 203, 140, 20);
  Place<TLabel>(TabSheet2, 250, 233, 60, 16, "背景色：");
  ColorComboBox2 = Place<TColorComboBox>(TabSheet2, 250, 251, 140, 20);
  ColorComboBox2->SetSelectedColor(clWhite);
  BtnOk = OkButton(240, 340);
  BtnCancel = CancelButton(330, 340);

  ComboBox1->OnChange = [this](TObject*) { ComboBox1Change(); };
  Button4->OnClick = [this](TObject*) { BrowseClick(); };
  // A click that leaves nothing selected is ignored here, because LibraryItemPicked uses the
  // selected block without testing it.
  ImagePanel1->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, Integer, Integer) {
    if (ImagePanel1->GetSelectedBlock()) LibraryItemPicked();
  };
  BrushStyleView1->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, Integer, Integer) {
    SystemStylePicked();
  };
  for (TControl* c : {static_cast<TControl*>(BrushStyleView1), static_cast<TControl*>(ImagePanel1)})
    c->OnDblClick = [this](TObject*) { ModalResult = mrOk; };
  ColorComboBox1->OnChange = [this](TObject*) { ForegroundChange(); };
  ColorComboBox2->OnChange = [this](TObject*) { BackgroundChange(); };

  // Names and paths are added in step, so line i of the box belongs to LibraryPaths[i].
  for (const TFillLibraryEntry& e : FillLibraryList()) {
    ComboBox1->Items().Add(e.Name);
    LibraryPaths.push_back(e.Path);
  }
  if (!LibraryPaths.empty()) {
    ComboBox1->SetItemIndex(0);
    ComboBox1Change();
  }
  ImagePanel2->SetDocument(PreviewDocument.get());
}

// The two document members are destroyed right after this body and before the base class part, so
// a gallery still attached would point at a deleted document.
TBrushStyleDialog::~TBrushStyleDialog() {
  // The galleries let go of the documents before these go.
  ImagePanel1->SetDocument(nullptr);
  ImagePanel2->SetDocument(nullptr);
}

// Replaces the previewed block; null empties the preview. The old contents are cleared before the
// new block is added, so the block passed in must not be the one already on show.
void TBrushStyleDialog::SetFillBlock(TTxBlock* block) {
  ChosenBlock = block;
  ImagePanel2->DeselectAll();
  PreviewDocument->Figures->Clear();
  if (block) {
    block->OwnerSet = nullptr;
    PreviewDocument->AddBlock(block);
    ColorComboBox1->SetSelectedColor(block->Pen.GetColor());
    ColorComboBox2->SetSelectedColor(block->Brush.GetColor());
  }
  ImagePanel2->Relayout();
  ImagePanel2->Invalidate();
}

// Ownership passes to the caller. The selection is dropped first and ChosenBlock is cleared, so
// neither the gallery nor the colour handlers keep hold of the block, and a second call returns
// null.
TTxBlock* TBrushStyleDialog::TakeChosenBlock() {
  TTxBlock* block = ChosenBlock;
  if (!block) return nullptr;
  ImagePanel2->DeselectAll();
  PreviewDocument->Figures->Remove(block);
  block->Owner = nullptr;  // it outlives the dialog and its preview document
  ChosenBlock = nullptr;
  ImagePanel2->Relayout();
  return block;
}

void TBrushStyleDialog::ComboBox1Change(bool quiet) {
  const Integer i = ComboBox1->GetItemIndex();
  if (i < 0) return;
  const std::string path = size_t(i) < LibraryPaths.size() ? LibraryPaths[size_t(i)] : ComboBox1->Items().Get(i);
  if (FileExists(path)) {
    // The gallery lets go first, since loading may replace the very document it shows.
    ImagePanel1->SetDocument(nullptr);
    try {
      LoadFillLibrary(path, LibraryProject.get());
    } catch (const Exception& e) {
      if (!quiet) ShowMessage(e.Message);
    }
  }
  // Document(0) needs at least one entry. ItemClass is set beforehand so that the entry AddNew
  // makes for an empty project is a TImageDocument.
  TTxCollectTxSpace* spaces = LibraryProject->GetTxSpaces();
  spaces->ItemClass = TImageDocument::StaticClass();
  if (spaces->GetCount() == 0) spaces->AddNew();
  ImagePanel1->SetDocument(LibraryProject->Document(0));
}

void TBrushStyleDialog::BrowseClick() {
  try {
    if (!OpenDialog1->Execute()) return;
    ComboBox1->Items().Add(ExpandFileName(OpenDialog1->FileName));
    ComboBox1->SetItemIndex(ComboBox1->Items().Count() - 1);
    ComboBox1Change(true);
  } catch (const std::exception&) {
    // A library that cannot be opened leaves the dialog as it was.
  }
}

// Needs a selected item in the library gallery. A clone goes to the preview, so recolouring it
// never alters the loaded library.
void TBrushStyleDialog::LibraryItemPicked() {
  BrushStyleView1->SetBrushStyle(bsSolid);
  ColorPicker1->SetColor(clWhite);
  std::unique_ptr<TDocItem> clone(ImagePanel1->GetSelectedBlock()->Clone());
  // The clone stays with the unique_ptr until it is known to be a block; anything else is deleted
  // on return and the previous preview stays.
  auto* block = dynamic_cast<TTxBlock*>(clone.get());
  if (!block) return;
  clone.release();
  SetFillBlock(block);
}

void TBrushStyleDialog::SystemStylePicked() {
  ImagePanel1->DeselectAll();
  SetFillBlock(nullptr);
}

// The foreground is written to the block's own pen and to the pen of each figure directly in its
// CurrentList; items of another type are skipped. The background handler needs only the block's
// brush.
void TBrushStyleDialog::ForegroundChange() {
  if (!ChosenBlock) return;
  const TColor c = ColorComboBox1->GetSelectedColor();
  ChosenBlock->Pen.SetColor(c);
  for (Integer i = 0; i < ChosenBlock->CurrentList->GetCount(); ++i)
    if (auto* f = dynamic_cast<TCustomFigure*>(ChosenBlock->CurrentList->GetItem(i))) f->Pen.SetColor(c);
  ImagePanel2->Invalidate();
}

void TBrushStyleDialog::BackgroundChange() {
  if (!ChosenBlock) return;
  ChosenBlock->Brush.SetColor(ColorComboBox2->GetSelectedColor());
  ImagePanel2->Invalidate();
}

// Choice is written only on OK. The block it then holds belongs to the caller, and the block it
// held before is not deleted here, so a caller that owns that one must keep its own pointer to it.
bool RunFillDialog(TFillChoice& choice) {
  TBrushStyleDialog dialog(nullptr);
  if (choice.Block) {
    std::unique_ptr<TDocItem> clone(choice.Block->Clone());
    if (auto* copy = dynamic_cast<TTxBlock*>(clone.get())) {
      clone.release();
      dialog.SetFillBlock(copy);
      dialog.PageControl1->SetActivePage(dialog.TabSheet2);
    }
  }
  if (choice.HideLibrary) dialog.TabSheet2->SetTabVisible(false);
  dialog.BrushStyleView1->SetBrushStyle(choice.Style);
  dialog.ColorPicker1->SetColor(choice.Color);
  if (dialog.ShowModal() != mrOk) return false;
  // Null here means a system fill. After a library pick, the colour and style read next are the
  // white and solid that LibraryItemPicked set; a preset block left alone comes back with the
  // preset colour and style.
  choice.Block = dialog.TakeChosenBlock();
  choice.Color = dialog.ColorPicker1->GetColor();
  choice.Style = dialog.BrushStyleView1->GetBrushStyle();
  return true;
}

// ---- fill item ----

TFillItemGapScale::TFillItemGapScale(TComponent* owner) : TDrawDialog(owner, "填充块属性", 260, 190) {
  GroupBox1 = Place<TGroupBox>(this, 10, 8, 235, 80, "填充块间距：");
  Place<TLabel>(GroupBox1, 10, 22, 70, 16, "水平方向：");
  Edit1 = Place<TEdit>(GroupBox1, 85, 20, 110, 20);
  Place<TLabel>(GroupBox1, 200, 22, 25, 16, "米");
  Place<TLabel>(GroupBox1, 10, 50, 70, 16, "垂直方向：");
  Edit2 = Place<TEdit>(GroupBox1, 85, 48, 110, 20);
  Place<TLabel>(GroupBox1, 200, 50, 25, 16, "米");
  Place<TLabel>(this, 20, 102, 70, 16, "缩放系数:");
  Edit3 = Place<TEdit>(this, 95, 100, 110, 20);
  BtnOk = OkButton(80, 140);
  BtnCancel = CancelButton(170, 140);
}

// The texts go back exactly as typed, with no check that they are numbers; parsing is up to the
// caller. Cancel leaves all three unchanged.
bool RunFillItemDialog(std::string& horzGap, std::string& vertGap, std::string& scale) {
  TFillItemGapScale form(nullptr);
  form.Edit1->SetText(horzGap);
  form.Edit2->SetText(vertGap);
  form.Edit3->SetText(scale);
  if (form.ShowModal() != mrOk) return false;
  horzGap = form.Edit1->GetText();
  vertGap = form.Edit2->GetText();
  scale = form.Edit3->GetText();
  return true;
}

// ---- rename ----

TFitemRename::TFitemRename(TComponent* owner) : TDrawDialog(owner, "重命名图元", 260, 120) {
  Place<TLabel>(this, 10, 12, 100, 16, "图元新名称");
  Edit1 = Place<TEdit>(this, 10, 32, 235, 20);
  BtnOk = OkButton(80, 70);
  BtnCancel = CancelButton(170, 70);
}

bool RunRenameDialog(std::string& text) {
  TFitemRename form(nullptr);
  form.Edit1->SetText(text);
  if (form.ShowModal() != mrOk) return false;
  text = form.Edit1->GetText();
  return true;
}

}  // namespace kx
