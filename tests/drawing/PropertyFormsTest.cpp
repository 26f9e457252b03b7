// The property forms of blocks, child sets and the page: their own reactions (paper sizes, the
// percent, the custom size, the grid spacings) and what the figures take back on OK, with the
// forms answered by scripts.
#include "ViewFixture.h"
#include "drawing/Block.h"
#include "drawing/FigureDialogHooks.h"
#include "drawing/dialogs/PropertyForms.h"
#include "platform/controls/Dialogs.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace kx::test {
namespace {

// Answers the page form by script. PaperSizeTable is global and the form writes to it, for
// instance its LastIndex, so each test saves the table on construction and puts it back on
// destruction; otherwise a custom size chosen here would carry over into later tests.
class PageForm : public ::testing::Test {
 protected:
  PageForm() {
    services = &InstallRecordingServices();
    savedTable = PaperSizeTable;
  }
  ~PageForm() override { PaperSizeTable = savedTable; }
  void Choose(TP_TxFigureSet& form, Integer type) { form.CB_Type->Choose(type); }
  TRecordingServices* services;
  TPaperSizeTable savedTable;
};

TEST_F(PageForm, PaperTypesPercentAndTheCustomSize) {
  TP_TxFigureSet form(nullptr);
  EXPECT_EQ(form.PageControl1->GetActivePage(), form.PaperPage);
  EXPECT_FALSE(form.HiddenPage->GetTabVisible());
  form.RB_Horizontal->SetChecked(true);
  Choose(form, 2);
  EXPECT_EQ(form.LB_DisplayWidth->GetCaption(), "21");
  EXPECT_EQ(form.LB_DisplayHeight->GetCaption(), "29.7");
  // The percent applies to both sides: 200 turns 21 into 42 and 29.7 into 59.4. L_Zc then shows
  // the perimeter, 2 * (42 + 59.4) = 202.8, and L_Mj the area, 42 * 59.4 = 2494.8.
  form.SE_Percent->SetText("200");
  EXPECT_EQ(form.Lb_FactWidth->GetCaption(), "42");
  EXPECT_EQ(form.Lb_FactHeight->GetCaption(), "59.4");
  EXPECT_EQ(form.L_Zc->GetCaption(), "202.8");
  EXPECT_EQ(form.L_Mj->GetCaption(), "2494.8");
  form.SE_Percent->SetText("20.5");  // no decimals: back to the last accepted text
  EXPECT_EQ(form.SE_Percent->GetText(), "200");
  form.RB_Vertical->SetChecked(true);  // the sides change places
  EXPECT_EQ(form.LB_DisplayWidth->GetCaption(), "29.7");
  EXPECT_EQ(form.Lb_FactWidth->GetCaption(), "59.4");

  form.RB_Horizontal->SetChecked(true);
  // The script has to be queued before type 4 is chosen, because that choice opens the size form
  // modally and returns only after it has been answered. The 30 and 50 entered here appear with
  // the sides exchanged, as 50 by 30, while the horizontal button is checked.
  services->Dialogs.ModalScripts.push_back([](TForm& f) {
    auto& d = dynamic_cast<TF_InputSize&>(f);
    d.Edit_Width->SetText("30");
    d.Edit_Height->SetText("50");
    return Integer(mrOk);
  });
  Choose(form, 4);
  EXPECT_EQ(form.LB_DisplayWidth->GetCaption(), "50");
  EXPECT_EQ(form.LB_DisplayHeight->GetCaption(), "30");
  EXPECT_EQ(PaperSizeTable.LastIndex, 4);
  // Type 1 is chosen in between so that the cancelled choice has a different type to return to.
  // The one queued script is used up by now, so nothing answers the size form with OK this time.
  Choose(form, 1);
  Choose(form, 4);  // cancelled: the previous type comes back
  EXPECT_EQ(form.CB_Type->GetItemIndex(), 1);
  EXPECT_EQ(PaperSizeTable.Sizes[4][0], 0);
}

TEST_F(PageForm, GridSpacingsAndTheHiddenGrid) {
  TP_TxFigureSet form(nullptr);
  form.GridWidth = 2.5;
  form.GridHeight = 3;
  form.CK_ShowGrid->SetChecked(true);
  EXPECT_EQ(form.E_GridWidth->GetText(), "2.5");
  EXPECT_EQ(form.E_GridHeight->GetText(), "3");
  // One decimal is the limit: 2.55 is refused and the text returns to 2.5, while 4.5 is accepted
  // and reaches GridWidth at once. The later 4.x therefore falls back to 4.5, the newest accepted
  // text, and not to 2.5.
  form.E_GridWidth->SetText("2.55");
  EXPECT_EQ(form.E_GridWidth->GetText(), "2.5");
  form.E_GridWidth->SetText("4.5");
  EXPECT_EQ(form.GridWidth, 4.5);
  form.E_GridWidth->SetText("4.x");
  EXPECT_EQ(form.E_GridWidth->GetText(), "4.5");
  form.CK_ShowGrid->SetChecked(false);
  EXPECT_EQ(form.E_GridWidth->GetText(), "");
  EXPECT_FALSE(form.E_GridHeight->GetEnabled());
  EXPECT_FALSE(form.B_GridPenColor->GetEnabled());
  // The page's own sides feed the same two labels: 2 * (10 + 5) = 30 and 10 * 5 = 50.
  form.E_Width->SetText("10");
  form.E_Height->SetText("5");
  EXPECT_EQ(form.L_Zc->GetCaption(), "30");
  EXPECT_EQ(form.L_Mj->GetCaption(), "50");
}

using PageProperties = ViewFixture;

// Neither typed scale is stored as it stands: 20 becomes 10 on the large page and 1 becomes 2 on
// the small one. The scaled sides come to 1000 * 10 = 10000 and 50 * 2 = 100.
TEST_F(PageProperties, TheZoomStaysWithinItsLimits) {
  struct Case {
    double side;
    const char* scale;
    double stored;
  };
  for (const Case& c : {Case{1000, "20", 10}, Case{50, "1", 2}}) {
    TTxFigureSet* page = doc->Page;
    page->Width = page->Height = c.side;
    page->ScaleDenominator = 100;
    page->GridVisible = false;
    services->Dialogs.ModalScripts.push_back([&](TForm& f) {
      auto& d = dynamic_cast<TP_TxFigureSet&>(f);
      EXPECT_EQ(d.E_GridWidth->GetText(), "");  // the grid is hidden: no spacings shown
      d.E_Scale->SetText(c.scale);
      return Integer(mrOk);
    });
    page->ShowProperties(view.get());
    EXPECT_DOUBLE_EQ(page->Scale, c.stored) << c.side;
  }
}

// Runs the form three times on the same page: cancelled, accepted with a bad number, and accepted
// with good values. The order matters, since each run starts from what the one before left on the
// page.
TEST_F(PageProperties, OkTakesTheValuesBackAndCancelNothing) {
  TTxFigureSet* page = doc->Page;
  page->ScaleDenominator = 100;
  page->GridVisible = true;
  page->GridX = 30;
  services->Dialogs.ModalScripts.push_back([](TForm& f) {
    auto& d = dynamic_cast<TP_TxFigureSet&>(f);
    EXPECT_EQ(d.Lb_FactWidth->GetCaption(), "200");
    EXPECT_EQ(d.E_GridWidth->GetText(), "30");
    d.Shape1->Brush.SetColor(clAqua);
    d.RB_Vertical->SetChecked(true);
    d.E_GridWidth->SetText("20");
    return Integer(mrCancel);
  });
  page->ShowProperties(view.get());
  EXPECT_EQ(page->PageColor, clWhite);
  services->Dialogs.ModalScripts.push_back([](TForm& f) {
    auto& d = dynamic_cast<TP_TxFigureSet&>(f);
    d.Shape1->Brush.SetColor(clAqua);
    d.RB_Vertical->SetChecked(true);
    d.E_GridWidth->SetText("20");
    d.E_ydx->SetText("x");  // ends the taking back after the page colour
    return Integer(mrOk);
  });
  page->ShowProperties(view.get());
  // Values are taken back one after another without a rollback: the colour, read before the bad
  // number, stays aqua, while the spacing, which comes later, keeps its 30.
  EXPECT_EQ(page->PageColor, clAqua);
  EXPECT_EQ(page->GridX, 30);
  services->Dialogs.ModalScripts.push_back([](TForm& f) {
    auto& d = dynamic_cast<TP_TxFigureSet&>(f);
    d.RB_Vertical->SetChecked(true);
    d.E_GridWidth->SetText("20");
    return Integer(mrOk);
  });
  page->ShowProperties(view.get());
  EXPECT_FALSE(page->Landscape);
  EXPECT_EQ(page->GridX, 20);
}

using BlockProperties = ViewFixture;

TEST_F(BlockProperties, TheFormTakesItsValuesBackWithOneUndoStep) {
  auto* block = new TTxBlock(nullptr);
  block->SetFrameSize(100, 50);
  block->Pen.SetColor(clRed);
  doc->InsertItem(block, Point(0, 0), view.get());
  block->MoveTo(view.get(), 10, 20);
  view->Select(block, false);
  // This answer waits in a queue of its own until the form's script clicks Button1, so both queues
  // must be filled before ShowProperties runs.
  services->Dialogs.DialogScripts.push_back([](TCommonDialog& d) {
    dynamic_cast<TColorDialog&>(d).Color = Cardinal(clBlue);
    return true;
  });
  services->Dialogs.ModalScripts.push_back([](TForm& f) {
    auto& d = dynamic_cast<TP_Item&>(f);
    EXPECT_EQ(d.E_ydx->GetText(), "10.000");
    EXPECT_EQ(d.E_Width->GetText(), "100.000");
    EXPECT_EQ(d.E_Height->GetText(), "50.000");
    EXPECT_EQ(d.L_PenColor->GetCaption(), IntToStr(Integer(clRed)));
    EXPECT_EQ(d.L_Handle->GetCaption().substr(0, 1), "$");
    d.Button1->Click();  // the colour dialog answers blue
    EXPECT_EQ(d.L_PenColor->GetCaption(), IntToStr(Integer(clBlue)));
    d.E_ydx->SetText("30");
    d.E_Height->SetText("100");  // the height decides the scale
    d.E_Xzjd->SetText("45");
    d.E_LineWidth->SetText("x");  // a width that is not a number is 1
    return Integer(mrOk);
  });
  // Counted after the setup, so that steps recorded by inserting or moving the block do not blur
  // the check for exactly one new step.
  const size_t undo = doc->Page->UndoList.size();
  block->ShowProperties(view.get());
  EXPECT_EQ(doc->Page->UndoList.size(), undo + 1);
  EXPECT_EQ(block->Pen.GetColor(), clBlue);
  EXPECT_EQ(block->Origin.X, 30);
  // The new height 100 over the frame height 50 gives 2. The width text still reads 100, which
  // would have given 1.
  EXPECT_DOUBLE_EQ(block->Scale, 2);
  EXPECT_EQ(block->Angle, 45);
  EXPECT_EQ(block->Pen.GetWidth(), 1);

  // The fields are taken in the order origin, width, angle. The bad width stops the sequence, so
  // the origin becomes 50 but the angle keeps 45 instead of going to 0.
  services->Dialogs.ModalScripts.push_back([](TForm& f) {
    auto& d = dynamic_cast<TP_Item&>(f);
    d.E_ydx->SetText("50");
    d.E_Width->SetText("wide");  // ends the taking back: the origin stays changed
    d.E_Xzjd->SetText("0");
    return Integer(mrOk);
  });
  block->ShowProperties(view.get());
  EXPECT_EQ(block->Origin.X, 50);
  EXPECT_EQ(block->Angle, 45);
  // The broken-off run still recorded its undo step, so a single Undo returns the origin from 50
  // to 30. The block is fetched from the page again instead of relying on the earlier pointer.
  view->Undo();
  EXPECT_EQ(dynamic_cast<TTxBlock*>(Figure(0))->Origin.X, 30);
}

TEST_F(BlockProperties, ChildSetFormHidesTheStyleAndFillAndPicksALayer) {
  auto* set = new TChildFigureSet(nullptr);
  set->Width = set->Height = 40;
  doc->InsertItem(set, Point(0, 0), view.get());
  doc->Page->Layers.AddObject("second=1", new TTxCollectFigure(doc->Page));
  doc->Page->Layers.Put(0, Utf8ToAnsi("底图=2"));  // layer lines are GBK text
  // A copy of the shared hooks, put back after the form closes so that the layer answer below does
  // not reach other tests.
  TFigureDialogHooks saved = FigureDialogHooks();
  FigureDialogHooks().SelectLayer = [](TLayerChoice& c) {
    EXPECT_EQ(c.Index, 0);
    c.Index = 1;
    c.ChosenName = "second";
    return true;
  };
  services->Dialogs.ModalScripts.push_back([](TForm& f) {
    auto& d = dynamic_cast<TP_Item&>(f);
    EXPECT_EQ(d.GetCaption(), "定义子图形属性");
    EXPECT_FALSE(d.Button4->GetVisible());
    EXPECT_FALSE(d.Button3->GetVisible());
    EXPECT_EQ(d.L_Layer->GetCaption(), "底图");  // shown as UTF-8 from the first display on
    // The click runs the SelectLayer hook, which moves the choice from layer 0 to layer 1. The
    // label takes the chosen name straight away, and after OK the set itself reports layer 1.
    d.Button2->Click();
    EXPECT_EQ(d.L_Layer->GetCaption(), "second");
    return Integer(mrOk);
  });
  set->ShowProperties(view.get());
  FigureDialogHooks() = saved;
  EXPECT_EQ(set->GetLayerIndex(), 1);
}

}  // namespace
}  // namespace kx::test
