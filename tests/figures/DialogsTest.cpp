// The colour picker, the font dialog and the fill dialog with its libraries, driven as a person
// would through the recording services.
#include <memory>

#include "FigureFixture.h"
#include "drawing/library/ImageLibrary.h"
#include "drawing/library/ImagePanel.h"
#include "figures/Rect.h"
#include "figures/dialogs/FillDialog.h"
#include "figures/dialogs/MyFontDialog.h"
#include "platform/classes/Filer.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Registry.h"
#include "support/FillLibraryFixture.h"
#include "support/TempDir.h"

namespace kx::test {
namespace {

using Dialogs = FigureFixture;

// A settings store of the test's own, dropped afterwards.
struct Settings {
  TempDir dir;
  Settings() { TRegistry::SetStorePath(dir / "registry.ini"); }
  ~Settings() { TRegistry::SetStorePath(""); }
};

TEST_F(Dialogs, PickerPressesPaletteCustomOrDefaultButtons) {
  TColorPicker picker(nullptr);
  picker.SetColor(0xFFFFFF);
  EXPECT_TRUE(picker.PaletteButtons[49]->GetDown());  // row 7, column 2
  EXPECT_EQ(picker.GetColor(), 0xFFFFFF);
  picker.SetColor(0x123456);
  EXPECT_FALSE(picker.PaletteButtons[49]->GetDown());
  EXPECT_TRUE(picker.CustomButton->GetDown());
  EXPECT_EQ(picker.CustomButton->ButtonColor, 0x123456);
  picker.DefaultMode = true;
  picker.SetColor(0x0000FF);
  EXPECT_TRUE(picker.DefaultButton->GetDown());
  EXPECT_FALSE(picker.PaletteButtons[26]->GetDown());
  EXPECT_EQ(picker.GetColor(), 0x0000FF);
  // A pressed palette button leaves default mode and confirms the shown form (Enter).
  services->Dialogs.ModalScripts.push_back([](TForm& f) {
    auto& d = dynamic_cast<TBrushStyleDialog&>(f);
    d.ColorPicker1->DefaultButton->Click();
    EXPECT_TRUE(d.ColorPicker1->DefaultMode);
    d.ColorPicker1->PaletteButtons[2]->Click();
    EXPECT_FALSE(d.ColorPicker1->DefaultMode);
    return Integer(mrNone);
  });
  TFillChoice choice;
  ASSERT_TRUE(RunFillDialog(choice));
  EXPECT_EQ(choice.Color, 0x000040);
}

TEST_F(Dialogs, MoreColoursKeepCustomColoursInTheSettings) {
  Settings settings;
  TColorPicker picker(nullptr);
  // No key yet: nothing is loaded; the dialog's choice is saved under a new key.
  services->Dialogs.DialogScripts.push_back([](TCommonDialog& d) {
    auto& c = dynamic_cast<TColorDialog&>(d);
    EXPECT_TRUE(c.CustomColors.empty());
    c.Color = 0x00AA00;
    c.CustomColors.assign(16, "FFFFFF");
    c.CustomColors[3] = "00AA00";
    return true;
  });
  picker.MoreColorsClick();
  EXPECT_EQ(picker.CustomButton->ButtonColor, 0x00AA00);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("SoftWare", false));
  EXPECT_EQ(reg.ReadString("3"), "00AA00");
  EXPECT_EQ(reg.ReadString("15"), "FFFFFF");
  // The next picker loads them, in order; a cancelled dialog changes nothing.
  TColorPicker next(nullptr);
  services->Dialogs.DialogScripts.push_back([](TCommonDialog& d) {
    auto& c = dynamic_cast<TColorDialog&>(d);
    EXPECT_EQ(c.CustomColors.size(), 16u);
    EXPECT_EQ(c.CustomColors[3], "00AA00");
    EXPECT_EQ(c.Color, 0u);  // the custom button's colour: black at start
    return false;
  });
  next.MoreColorsClick();
  EXPECT_EQ(next.CustomButton->ButtonColor, clBlack);
}

TEST_F(Dialogs, FontDialogRunsTheFontDialogWithAWholeHeight) {
  TMyFont font;
  font.Name = Utf8ToAnsi("黑体");
  font.Height = 12.5;
  font.Color = clRed;
  font.Style = 1 | 8;
  services->Dialogs.DialogScripts.push_back([](TCommonDialog& d) {
    auto& f = dynamic_cast<TFontDialog&>(d);
    EXPECT_EQ(f.Font.Size, 12);  // halves to even
    EXPECT_EQ(f.Font.Name, "黑体");
    EXPECT_EQ(f.Font.Style, 9);
    f.Font.Style = 2;
    f.Font.Size = 20;
    return true;
  });
  ASSERT_TRUE(RunFontDialog(font));
  EXPECT_EQ(font.Height, 20);
  EXPECT_EQ(font.Style, 2);
  EXPECT_EQ(font.Color, clRed);
  EXPECT_EQ(AnsiToUtf8(font.Name), "黑体");
  TMyFont kept;
  EXPECT_FALSE(RunFontDialog(kept));  // cancelled
  EXPECT_EQ(kept.Height, 12);
  TMyFontDialog form(nullptr);
  kept.Height = 13.25;
  form.LoadFont(kept);
  EXPECT_EQ(form.E_Height->GetText(), "13.250");
}

// A fill library file of one document with blocks titled by Titles, pen colours blue, the k-th
// block 10 + k wide.
void WriteLibrary(const std::string& path, std::initializer_list<const char*> titles) {
  TImageProject project(nullptr);
  project.GetTxSpaces()->ItemClass = TImageDocument::StaticClass();
  project.GetTxSpaces()->AddNew();
  for (const char* t : titles) {
    auto* b = new TTxBlock(nullptr);
    b->SetFrameSize(10 + project.Document(0)->Figures->GetCount(), 10);
    b->Title = t;
    b->Pen.SetColor(clBlue);
    b->Origin = {3, 4};
    b->Angle = 30;
    project.Document(0)->AddBlock(b);
  }
  TFileStream f(path, fmCreate);
  WriteComponentRes(f, "TImageProject", &project);
}

TEST_F(Dialogs, FillLibrariesFromTheSettingsAndChoosingFills) {
  Settings settings;
  WriteLibrary(settings.dir / "a.ysk", {"a1"});
  WriteLibrary(settings.dir / "b.ysk", {"b1", "b2"});
  {
    TRegistry reg;
    reg.OpenKey("\\Sitora\\填充库", true);
    reg.WriteString("甲", settings.dir / "a.ysk");
    reg.WriteString("乙", settings.dir / "b.ysk");
  }
  TBrushStyleDialog d(nullptr);
  ASSERT_EQ(d.ComboBox1->Items().Count(), 2);
  EXPECT_EQ(d.ComboBox1->Items().Get(1), "乙");
  EXPECT_EQ(d.ImagePanel1->GetItemCount(), 1);
  d.ComboBox1->Choose(1);
  ASSERT_EQ(d.ImagePanel1->GetItemCount(), 2);
  // Picking a library item: solid white, its clone shown at the origin without rotation.
  d.ImagePanel1->SelectItem(1);
  d.LibraryItemPicked();
  ASSERT_NE(d.ChosenBlock, nullptr);
  EXPECT_EQ(d.ChosenBlock->GetWidth(), 11);  // a clone of "b2"
  EXPECT_EQ(d.ChosenBlock->Origin.X, 0);
  EXPECT_EQ(d.ChosenBlock->Angle, 0);
  EXPECT_EQ(d.BrushStyleView1->GetBrushStyle(), bsSolid);
  EXPECT_EQ(d.ColorPicker1->GetColor(), clWhite);
  EXPECT_EQ(d.ColorComboBox1->GetSelectedColor(), clBlue);
  d.ColorComboBox1->SetSelectedColor(clRed);
  d.ForegroundChange();
  EXPECT_EQ(d.ChosenBlock->Pen.GetColor(), clRed);
  d.ColorComboBox2->SetSelectedColor(clYellow);
  d.BackgroundChange();
  EXPECT_EQ(d.ChosenBlock->Brush.GetColor(), clYellow);
  std::unique_ptr<TTxBlock> taken(d.TakeChosenBlock());
  EXPECT_EQ(taken->GetWidth(), 11);
  EXPECT_EQ(d.PreviewDocument->Figures->GetCount(), 0);
  // A system style afterwards leaves no block; colour changes then do nothing.
  d.ImagePanel1->SelectItem(0);
  d.LibraryItemPicked();
  d.SystemStylePicked();
  EXPECT_EQ(d.ChosenBlock, nullptr);
  EXPECT_EQ(d.ImagePanel1->GetSelectedBlock(), nullptr);
  d.ForegroundChange();
  EXPECT_EQ(d.TakeChosenBlock(), nullptr);
}

// A library tile shows its figures in the gallery: a red square on the tile's white ground.
TEST_F(Dialogs, AGalleryTileShowsItsFigures) {
  TempDir dir;
  test::WriteRedSquareFillLibrary(dir / "t.ysk");
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 300);
  auto* panel = new TImagePanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(0, 0, 200, 200);
  panel->SetItemType(itFill);
  panel->SetBkdColor(clWhite);
  TImageProject library(nullptr);
  LoadFillLibrary(dir / "t.ysk", &library);
  panel->SetDocument(library.Document(0));
  TMemorySurface image(300, 300, 0xFF000000u);
  TCanvas c(&image);
  form.PaintTo(c, 0, 0);
  const TRect box = panel->ItemBox(0);
  Integer red = 0, white = 0, black = 0;
  for (Integer y = box.Top + 3; y < box.Bottom - 3; ++y)
    for (Integer x = box.Left + 3; x < box.Right - 3; ++x) {
      const uint32_t p = image.ScanLine(y)[x] & 0xFFFFFF;
      red += p == 0xFF0000, white += p == 0xFFFFFF, black += p == 0;
    }
  EXPECT_GT(red, 0);
  EXPECT_GT(white, 0);
  EXPECT_EQ(black, 0);
}

// The chosen fill outlives the dialog: a figure takes a copy of it after the dialog is gone.
TEST_F(Dialogs, TheChosenFillOutlivesTheDialog) {
  Settings settings;
  WriteLibrary(settings.dir / "a.ysk", {"a1"});
  {
    TRegistry reg;
    reg.OpenKey("\\Sitora\\填充库", true);
    reg.WriteString("甲", settings.dir / "a.ysk");
  }
  std::unique_ptr<TTxBlock> taken;
  {
    TBrushStyleDialog d(nullptr);
    d.ImagePanel1->SelectItem(0);
    d.LibraryItemPicked();
    taken.reset(d.TakeChosenBlock());
  }
  ASSERT_NE(taken, nullptr);
  TmyRectangle r(nullptr);
  r.SetFillBlock(taken.get());
  ASSERT_NE(r.FillBlock, nullptr);
  EXPECT_EQ(dynamic_cast<TTxBlock*>(r.FillBlock)->GetWidth(), 10);
}

// The galleries' gap and scale command runs "填充块属性" with the focused block's values; the
// typed values are taken in order until one is not a number.
TEST_F(Dialogs, TheFillItemDialogSetsTheGapsAndTheScaleOfTheFocusedBlock) {
  Settings settings;
  WriteLibrary(settings.dir / "a.ysk", {"a1", "a2"});
  {
    TRegistry reg;
    reg.OpenKey("\\Sitora\\填充库", true);
    reg.WriteString("甲", settings.dir / "a.ysk");
  }
  TBrushStyleDialog d(nullptr);
  TImagePanel* gallery = d.ImagePanel1;
  ASSERT_EQ(gallery->GetItemCount(), 2);
  TTxBlock* block = gallery->Document->Block(1);
  block->SetScale(2);
  block->HorzFillGap = 1.5;
  block->VertFillGap = 0.25;
  auto runScale = [&] {
    gallery->SelectItem(1);
    gallery->MenuPopup();
    for (Integer i = 0; i < gallery->Menu->Items()->Count(); ++i)
      if (gallery->Menu->Items()->Items(i)->GetName() == "pi_Scale") {
        EXPECT_FALSE(gallery->Menu->Items()->Items(i)->GetVisible());  // the popup never offers it
        gallery->Menu->Items()->Items(i)->Click();
      }
  };
  struct TTyped {
    const char* Horz;
    const char* Vert;
    const char* Scale;
    double WantScale, WantHorz, WantVert;
  };
  const TTyped cases[] = {
      {"4", "1", "4", 4, 1, 0.25},        // each gap is taken at the new scale
      {"8", "x", "2", 2, 4, 0.25},        // the vertical gap is no number: it stays
      {"9", "9", "wide", 2, 4, 0.25},     // no scale: nothing changes
      {"9", "9", "0", 2, 4, 0.25},        // a scale of 0 is no scale either
  };
  bool first = true;
  for (const TTyped& c : cases) {
    SCOPED_TRACE(c.Scale);
    gallery->Document->Modified = false;
    services->Dialogs.ModalScripts.push_back([&](TForm& f) {
      auto& form = dynamic_cast<TFillItemGapScale&>(f);
      EXPECT_EQ(form.GetCaption(), "填充块属性");
      EXPECT_EQ(form.GroupBox1->GetCaption(), "填充块间距：");
      if (first) {  // scale x gap, and the scale, as the forms show values
        EXPECT_EQ(form.Edit1->GetText(), "3.000");
        EXPECT_EQ(form.Edit2->GetText(), "0.500");
        EXPECT_EQ(form.Edit3->GetText(), "2.000");
        first = false;
      }
      form.Edit1->SetText(c.Horz);
      form.Edit2->SetText(c.Vert);
      form.Edit3->SetText(c.Scale);
      return Integer(mrOk);
    });
    runScale();
    EXPECT_DOUBLE_EQ(block->GetScale(), c.WantScale);
    EXPECT_DOUBLE_EQ(block->HorzFillGap, c.WantHorz);
    EXPECT_DOUBLE_EQ(block->VertFillGap, c.WantVert);
    EXPECT_TRUE(gallery->Document->Modified);
  }
  // Cancel changes nothing; a copy of the block keeps its gaps.
  services->Dialogs.ModalScripts.push_back([](TForm& f) {
    dynamic_cast<TFillItemGapScale&>(f).Edit3->SetText("7");
    return Integer(mrCancel);
  });
  runScale();
  EXPECT_DOUBLE_EQ(block->GetScale(), 2);
  std::unique_ptr<TTxBlock> copy(dynamic_cast<TTxBlock*>(block->Clone()));
  EXPECT_DOUBLE_EQ(copy->HorzFillGap, 4);
}

TEST_F(Dialogs, BadAndMissingLibraries) {
  Settings settings;
  WriteLibrary(settings.dir / "a.ysk", {"a1"});
  std::ofstream(settings.dir / "bad.ysk") << "junk";
  {
    TRegistry reg;
    reg.OpenKey("\\Sitora\\填充库", true);
    reg.WriteString("a", settings.dir / "a.ysk");
    reg.WriteString("missing", settings.dir / "none.ysk");
    reg.WriteString("bad", settings.dir / "bad.ysk");
  }
  TBrushStyleDialog d(nullptr);
  d.ComboBox1->Choose(1);  // no such file: the shown library stays
  EXPECT_EQ(d.ImagePanel1->GetItemCount(), 1);
  d.ComboBox1->Choose(2);  // unreadable: the error, and an empty library
  ASSERT_FALSE(services->Dialogs.Calls.empty());
  EXPECT_NE(services->Dialogs.Calls.back().Text.find("Error Format"), std::string::npos);
  EXPECT_EQ(d.ImagePanel1->GetItemCount(), 0);
  // Browsing to an unreadable file: no message.
  const size_t calls = services->Dialogs.Calls.size();
  services->Dialogs.DialogScripts.push_back([&](TCommonDialog& dlg) {
    dynamic_cast<TOpenDialog&>(dlg).FileName = settings.dir / "bad.ysk";
    return true;
  });
  d.BrowseClick();
  EXPECT_EQ(services->Dialogs.Calls.size(), calls + 1);  // the open dialog only
  EXPECT_EQ(d.ComboBox1->Items().Count(), 4);
  EXPECT_EQ(d.ImagePanel1->GetItemCount(), 0);
  // No settings key at all: an empty list, and the system page works.
  TRegistry().DeleteKey("\\Sitora");
  TBrushStyleDialog empty(nullptr);
  EXPECT_EQ(empty.ComboBox1->Items().Count(), 0);
  TFillChoice choice;
  choice.Style = bsCross;
  choice.Color = clRed;
  choice.HideLibrary = true;
  services->Dialogs.ModalScripts.push_back([](TForm& f) {
    auto& dlg = dynamic_cast<TBrushStyleDialog&>(f);
    EXPECT_FALSE(dlg.TabSheet2->GetTabVisible());
    EXPECT_EQ(dlg.BrushStyleView1->GetBrushStyle(), bsCross);
    EXPECT_EQ(dlg.ColorPicker1->GetColor(), clRed);
    dlg.BrushStyleView1->SetBrushStyle(bsVertical);
    return Integer(mrOk);
  });
  ASSERT_TRUE(RunFillDialog(choice));
  EXPECT_EQ(choice.Style, bsVertical);
  EXPECT_EQ(choice.Block, nullptr);
}

}  // namespace
}  // namespace kx::test
