// The property forms: the rectangle's and the point's forms with the direct protocol, the layer
// picker and the multi-figure form, run through scripted modal answers.
#include <functional>

#include "FigureFixture.h"
#include "drawing/Block.h"
#include "drawing/dialogs/PropertyForms.h"
#include "figures/MltLine.h"
#include "figures/dialogs/FillDialog.h"
#include "figures/forms/MultiFigureForm.h"
#include "figures/forms/PointForm.h"
#include "figures/forms/RectForm.h"
#include "platform/rtl/CodePage.h"

namespace kx::test {
namespace {

// A rectangle with a text font, standing in for the text kinds.
class TFontBox : public TmyRectangle, public TFontFigure {
 public:
  using TmyRectangle::TmyRectangle;
  // Held by value, and GetFigureFont hands out its address, so the pointer the text font hook
  // returns lives exactly as long as the figure.
  TMyFont Font;
  TMyFont* GetFigureFont() override { return &Font; }
};

// Each test starts with a second layer in place and drives a form by queuing a script: the script
// plays the person, checks and fills the fields, and its result closes the form.
class Forms : public FigureFixture {
 protected:
  // The line is converted with Utf8ToAnsi before it goes into the layer list, while the forms are
  // later expected to show the name in UTF-8 and without the "=1" tail. The new layer gets index
  // 1, which the tests use as the target of a layer change.
  Forms() {
    doc->Page->Layers.AddObject(Utf8ToAnsi("乙=1"), new TTxCollectFigure(doc->Page));
  }
  // Selecting with false replaces the selection, so the newest rectangle is the only one selected.
  // A test that makes two must select the first again before it opens that one's form.
  TmyRectangle* Rectangle(double w = 10, double h = 5) {
    auto* r = new TmyRectangle(nullptr);
    r->X = 1, r->Y = 2, r->Width = w, r->Height = h;
    r->Pen.SetWidth(2);
    Add(r);
    view->Select(r, false);
    return r;
  }
  // Runs the figure's form with Script as the person's answer.
  template <class Form>
  void Run(TCustomFigure* f, std::function<Integer(Form&)> script) {
    // The script has to be queued before ShowProperties, which runs the form to its end before it
    // returns. The cast is to a reference, so a form of another type throws std::bad_cast instead
    // of running the script on the wrong fields.
    services->Dialogs.ModalScripts.push_back([script](TForm& form) { return script(dynamic_cast<Form&>(form)); });
    f->ShowProperties(view.get());
  }
};

TEST_F(Forms, RectangleFormShowsAndAppliesItsFields) {
  TmyRectangle* r = Rectangle();
  // With scale 2 the 10 x 5 rectangle is shown as 20 x 10, hence a perimeter of 2 * (20 + 10) = 60
  // and an area of 20 * 10 = 200. The angle is shown as a whole number: 45.5 lies between 45 and
  // 46 and goes to the even one, 46.
  r->Angle = 45.5;
  r->Scale = 2;
  r->Pen.SetColor(clRed);
  Run<TP_Rect>(r, [](TP_Rect& f) {
    EXPECT_EQ(f.GetCaption(), "定义矩形属性");
    EXPECT_EQ(f.Shape2->Brush.GetColor(), clRed);  // the swatch shows the pen colour
    EXPECT_EQ(f.E_ydx->GetText(), "1.000");
    EXPECT_EQ(f.E_Width->GetText(), "20.000");  // the scaled length
    EXPECT_EQ(f.E_Xzjd->GetText(), "46");
    EXPECT_EQ(f.E_LineWidth->GetText(), "2");
    EXPECT_EQ(f.L_Zc->GetCaption(), "60.000");
    EXPECT_EQ(f.L_Mj->GetCaption(), "200.000");
    EXPECT_EQ(f.L_Layer->GetCaption(), "图层1");
    f.E_Height->SetText("x");  // the results keep their text
    EXPECT_EQ(f.L_Mj->GetCaption(), "200.000");
    // The area follows the typed text at once, before OK: 20 * 30 = 600. On OK the typed height is
    // divided by the scale, so the figure gets 30 / 2 = 15.
    f.E_Height->SetText("30");
    EXPECT_EQ(f.L_Mj->GetCaption(), "600.000");
    f.E_ydx->SetText("5");
    // The field shows whole degrees but takes decimals when they are typed, so 30.5 reaches the
    // figure unrounded.
    f.E_Xzjd->SetText("30.5");
    f.E_LineWidth->SetText("3");
    return Integer(mrOk);
  });
  EXPECT_EQ(r->X, 5);
  EXPECT_EQ(r->Width, 10);  // 20 / scale 2
  EXPECT_EQ(r->Height, 15);
  EXPECT_EQ(r->Angle, 30.5);
  EXPECT_EQ(r->Pen.GetWidth(), 3);
  // One OK makes one undo step, however many fields it changed.
  EXPECT_EQ(doc->GetUndoCount(), 1);
  r->Angle = 46.5;
  Run<TP_Rect>(r, [](TP_Rect& f) {
    EXPECT_EQ(f.E_Xzjd->GetText(), "46");  // halves to even
    return Integer(mrOk);
  });
  EXPECT_EQ(r->Width, 10);  // unchanged up to the decimals shown
  EXPECT_EQ(doc->GetUndoCount(), 2);  // also an OK without changes
}

// The three runs pin the order of applying: pen colour and styles come before the line width, the
// kind's own fields after it, and the layer last. What was applied before the bad value stays
// applied, and nothing after it is.
TEST_F(Forms, TheFirstValueThatIsNotANumberEndsTheApplying) {
  TmyRectangle* r = Rectangle();
  Run<TP_Rect>(r, [](TP_Rect& f) {
    f.SetPenColor(clRed);
    f.ShapePen.SetStyle(psDot);
    f.ShapeBrush.SetStyle(bsSolid);
    f.E_LineWidth->SetText("abc");
    f.E_ydx->SetText("7");
    f.ChosenLayer = 1;
    return Integer(mrOk);
  });
  EXPECT_EQ(r->Pen.GetColor(), clRed);
  EXPECT_EQ(r->Pen.GetStyle(), psDot);
  EXPECT_EQ(r->Brush.GetStyle(), bsSolid);
  EXPECT_EQ(r->Pen.GetWidth(), 2);
  EXPECT_EQ(r->X, 1);
  EXPECT_EQ(r->GetLayerIndex(), 0);
  // Here the width of 8 is already stored when the angle "ten" stops the applying, so only the
  // later layer change is lost.
  Run<TP_Rect>(r, [](TP_Rect& f) {
    f.E_Width->SetText("8");
    f.E_Xzjd->SetText("ten");  // the last kind field
    f.ChosenLayer = 1;
    return Integer(mrOk);
  });
  EXPECT_EQ(r->Width, 8);
  EXPECT_EQ(r->GetLayerIndex(), 0);
  Run<TP_Rect>(r, [](TP_Rect& f) {
    f.ChosenLayer = 1;
    return Integer(mrOk);
  });
  EXPECT_EQ(r->GetLayerIndex(), 1);
  // Both broken-off runs count as well: each OK leaves an undo step even if the applying ended
  // early.
  EXPECT_EQ(doc->GetUndoCount(), 3);
}

TEST_F(Forms, CancelChangesNothingAndTheSameLayerKeepsTheOrder) {
  TmyRectangle* first = Rectangle();
  TmyRectangle* r = Rectangle();
  // A newly added figure goes to index 0, so the older rectangle now stands at 1. That makes the
  // order check at the end meaningful: taking the figure out and adding it again would bring it to
  // the front.
  ASSERT_EQ(doc->Page->CurrentList->IndexOf(r), 0);
  Run<TP_Rect>(r, [](TP_Rect& f) {
    f.E_Width->SetText("99");
    f.SetPenColor(clRed);
    return Integer(mrCancel);
  });
  EXPECT_EQ(r->Width, 10);
  EXPECT_EQ(r->Pen.GetColor(), clBlack);
  EXPECT_EQ(doc->GetUndoCount(), 0);
  view->Select(first, false);
  Run<TP_Rect>(first, [](TP_Rect& f) {
    EXPECT_EQ(f.ChosenLayer, 0);
    return Integer(mrOk);
  });
  EXPECT_EQ(doc->Page->CurrentList->IndexOf(first), 1);
}

TEST_F(Forms, LayerPickerListsNamesAndFindsTheFirstOfAName) {
  // The name "A" occurs twice on purpose: a search by name can only give 0, whereas a choice by
  // index can tell the first from the third.
  const std::vector<std::string> layers = {"A", "B", "A"};
  TSelectLayer picker(nullptr, layers);
  ASSERT_EQ(picker.ListBox1->Count(), 3);
  EXPECT_EQ(picker.ListBox1->Items().Get(1), "B");
  picker.SetLayerIndex(0);
  picker.ListBox1->SetItemIndex(1);
  picker.ListBox1Click();
  EXPECT_EQ(picker.ChosenIndex, 1);
  EXPECT_EQ(picker.L_CurFigureLayer->GetCaption(), "B");
  EXPECT_EQ(LayerIndexOfName(layers, "A"), 0);
  // Through the drawing layer's hook.
  services->Dialogs.ModalScripts.push_back([](TForm& p) {
    auto& pick = dynamic_cast<TSelectLayer&>(p);
    EXPECT_EQ(pick.L_curLayer->GetCaption(), "A");
    // The preselected line comes from the index 2 in the choice, not from a search for "A", which
    // would give 0.
    EXPECT_EQ(pick.ListBox1->GetItemIndex(), 2);
    pick.ListBox1->SetItemIndex(1);
    pick.ListBox1Click();
    return Integer(mrOk);
  });
  TLayerChoice choice;
  choice.Layers = layers;
  choice.CurrentLayerName = "A";
  choice.Index = 2;
  ASSERT_TRUE(FigureDialogHooks().SelectLayer(choice));
  EXPECT_EQ(choice.Index, 1);
  EXPECT_EQ(choice.ChosenName, "B");
  // Through a form's layer button.
  TmyRectangle* r = Rectangle();
  Run<TP_Rect>(r, [this](TP_Rect& f) {
    // This script is queued while the outer form is already running its own, so the picker that
    // LayerClick opens is the one to take it.
    services->Dialogs.ModalScripts.push_back([](TForm& p) {
      auto& pick = dynamic_cast<TSelectLayer&>(p);
      EXPECT_EQ(pick.L_curLayer->GetCaption(), "图层1");
      EXPECT_EQ(pick.ListBox1->GetItemIndex(), 0);
      pick.ListBox1->SetItemIndex(1);
      pick.ListBox1Click();
      return Integer(mrOk);
    });
    f.LayerClick();
    EXPECT_EQ(f.L_Layer->GetCaption(), "乙");
    return Integer(mrOk);
  });
  EXPECT_EQ(r->GetLayerIndex(), 1);
}

TEST_F(Forms, LayerNamesGbkLacksAreShownAndPickedWhole) {
  // Two names that both narrow to "###" in GBK: each is shown and found as it is.
  doc->Page->SetLayerLine(1, u"레이어=1");
  // The empty line only makes room for index 2; SetLayerLine then fills it from UTF-16 text, since
  // these names cannot pass through GBK.
  doc->Page->Layers.AddObject("", new TTxCollectFigure(doc->Page));
  doc->Page->SetLayerLine(2, u"가나다=1");
  doc->Page->SetLayerLine(0, u"図層😀=2");
  TmyRectangle* r = Rectangle();
  // The figure sits on layer 2 while the current layer is 0. The picker must keep the two apart:
  // its label names the current layer, and its list starts at the figure's own.
  doc->Page->MoveFigureToLayer(r, 0, 2);
  Run<TP_Rect>(r, [this](TP_Rect& f) {
    EXPECT_EQ(f.L_Layer->GetCaption(), "가나다");
    EXPECT_EQ(f.ChosenLayer, 2);
    services->Dialogs.ModalScripts.push_back([](TForm& p) {
      auto& pick = dynamic_cast<TSelectLayer&>(p);
      EXPECT_EQ(pick.L_curLayer->GetCaption(), "図層😀");
      EXPECT_EQ(pick.ListBox1->GetItemIndex(), 2);
      EXPECT_EQ(pick.ListBox1->Items().Get(0), "図層😀");
      EXPECT_EQ(pick.ListBox1->Items().Get(1), "레이어");
      pick.ListBox1->SetItemIndex(1);
      pick.ListBox1Click();
      return Integer(mrOk);
    });
    f.LayerClick();
    EXPECT_EQ(f.L_Layer->GetCaption(), "레이어");
    return Integer(mrOk);
  });
  EXPECT_EQ(r->GetLayerIndex(), 1);
  // The drawing layer's hook gets the same names.
  auto* set = new TChildFigureSet(nullptr);
  Add(set);
  doc->Page->MoveFigureToLayer(set, 0, 1);
  services->Dialogs.ModalScripts.push_back([](TForm& p) {
    auto& d = dynamic_cast<TP_Item&>(p);
    EXPECT_EQ(d.L_Layer->GetCaption(), "레이어");
    // The list is compared whole, so the names must come in layer order and without their "=1" or
    // "=2" tails.
    EXPECT_EQ(d.LayerList, (std::vector<std::string>{"図層😀", "레이어", "가나다"}));
    EXPECT_EQ(d.LayerIndex, 1);
    EXPECT_EQ(d.CurrentLayerName, "図層😀");
    return Integer(mrCancel);
  });
  set->ShowProperties(view.get());
}

TEST_F(Forms, ASystemFillRemovesTheCustomFillBlock) {
  TmyRectangle* r = Rectangle();
  TTxBlock block(nullptr);
  block.SetFrameSize(4, 4);
  r->SetFillBlock(&block);
  ASSERT_NE(r->FillBlock, nullptr);
  Run<TP_Rect>(r, [this](TP_Rect& f) {
    EXPECT_NE(f.FillBlock, nullptr);
    services->Dialogs.ModalScripts.push_back([](TForm& d) {
      auto& fill = dynamic_cast<TBrushStyleDialog&>(d);
      // A figure with a fill block opens the fill dialog on the second page with that block as the
      // choice. Picking a system style has to drop the block, or the figure would end with both a
      // block and the bsCross brush.
      EXPECT_EQ(fill.PageControl1->GetActivePage(), fill.TabSheet2);
      EXPECT_NE(fill.ChosenBlock, nullptr);
      fill.BrushStyleView1->SetBrushStyle(bsCross);
      fill.SystemStylePicked();
      return Integer(mrOk);
    });
    f.FillClick();
    return Integer(mrOk);
  });
  EXPECT_EQ(r->FillBlock, nullptr);
  EXPECT_EQ(r->Brush.GetStyle(), bsCross);
}

TEST_F(Forms, PointForm) {
  auto* p = new TFigPoint(nullptr);
  p->X = 10, p->Y = 20;
  Add(p);
  view->Select(p, false);
  Run<TP_Point>(p, [](TP_Point& f) {
    EXPECT_EQ(f.GetCaption(), "定义点属性");
    EXPECT_EQ(f.E_ydy->GetText(), "20.000");
    // This form has no line width field and leaves the pointer null, so code that works on several
    // property forms must test it before use.
    EXPECT_EQ(f.E_LineWidth, nullptr);
    f.SetPenColor(clGreen);
    f.RG_Xz->SetItemIndex(3);
    f.E_ydx->SetText("15");
    f.E_Bj->SetText("6");
    return Integer(mrOk);
  });
  EXPECT_EQ(p->X, 15);
  EXPECT_EQ(p->PointType, 3);
  // The colour was set as the pen colour, yet the point's brush takes it too.
  EXPECT_EQ(p->Brush.GetColor(), clGreen);
  EXPECT_EQ(p->Size, 6);
}

TEST_F(Forms, MultiFigureFormAppliesTheTickedProperties) {
  TmyRectangle* r = Rectangle();
  auto* line = new TMulLine(nullptr);
  line->AddVertex({0, 0});
  line->AddVertex({10, 0});
  Add(line);
  view->Select(r, false);
  view->Select(line, true);
  services->Dialogs.ModalScripts.push_back([](TForm& form) {
    auto& f = dynamic_cast<TP_MultiFigure&>(form);
    EXPECT_EQ(f.GetCaption(), "定义图形集属性");
    EXPECT_FALSE(f.E_LineWidth->GetEnabled());
    // A tick decides whether a property is applied and also enables its control. The script calls
    // the click handler itself after toggling, with the same item number.
    f.CheckListBox1->ToggleCheck(3);  // line width
    f.CheckListBox1ClickCheck(3);
    EXPECT_TRUE(f.E_LineWidth->GetEnabled());
    f.E_LineWidth->SetText("4");
    // Unlike the rectangle's form, which keeps a bad width until OK and then stops there, this
    // field rejects it while typing.
    f.E_LineWidth->SetText("4x");  // back to the last valid width
    EXPECT_EQ(f.E_LineWidth->GetText(), "4");
    f.CheckListBox1->ToggleCheck(5);  // fill
    f.CheckListBox1ClickCheck(5);
    f.ShapeBrush.SetStyle(bsDiagCross);
    return Integer(mrOk);
  });
  EditMultiFigureProperties(view.get());
  EXPECT_EQ(r->Pen.GetWidth(), 4);
  EXPECT_EQ(line->Pen.GetWidth(), 4);
  EXPECT_EQ(r->Brush.GetStyle(), bsDiagCross);
  EXPECT_EQ(line->Brush.GetStyle(), bsClear);  // a polyline takes no fill
  // Two figures and two properties still make a single undo step.
  EXPECT_EQ(doc->GetUndoCount(), 1);
  // Only the font ticked and its button never pressed: nothing but the undo step.
  services->Dialogs.ModalScripts.push_back([](TForm& form) {
    auto& f = dynamic_cast<TP_MultiFigure&>(form);
    f.CheckListBox1->ToggleCheck(4);
    f.CheckListBox1ClickCheck(4);
    EXPECT_TRUE(f.Button7->GetEnabled());
    return Integer(mrOk);
  });
  EditMultiFigureProperties(view.get());
  EXPECT_EQ(r->Pen.GetWidth(), 4);
  EXPECT_EQ(doc->GetUndoCount(), 2);
  // No script is queued for this call. A cancel of the rectangle's form leaves the undo count
  // alone, but here it goes from 2 to 3.
  EditMultiFigureProperties(view.get());  // cancelled: the undo step stays
  EXPECT_EQ(doc->GetUndoCount(), 3);
}

TEST_F(Forms, MultiFigureFontGoesToTextKindsDividedByTheirScale) {
  auto* text = new TFontBox(nullptr);
  text->Scale = 2;
  Add(text);
  TmyRectangle* r = Rectangle();
  // Rectangle() has just selected itself alone, so the selection is built anew. It mixes a figure
  // that has a font with one that has none, and the second must simply be passed over.
  view->Select(text, false);
  view->Select(r, true);
  services->Dialogs.ModalScripts.push_back([this](TForm& form) {
    auto& f = dynamic_cast<TP_MultiFigure&>(form);
    f.CheckListBox1->ToggleCheck(4);
    f.CheckListBox1ClickCheck(4);
    services->Dialogs.DialogScripts.push_back([](TCommonDialog& d) {
      auto& fd = dynamic_cast<TFontDialog&>(d);
      EXPECT_EQ(fd.Font.Size, 14);  // nothing loaded: the dialog's own default
      fd.Font.Size = 30;
      fd.Font.Style = 1;
      return true;
    });
    f.FontClick();
    return Integer(mrOk);
  });
  EditMultiFigureProperties(view.get());
  // The size picked is divided by the figure's scale: 30 / 2 = 15. The style is taken over as it
  // is.
  EXPECT_EQ(text->Font.Height, 15);
  EXPECT_EQ(text->Font.Style, 1);
  EXPECT_EQ(FigureDialogHooks().TextFont(r), nullptr);
  EXPECT_EQ(FigureDialogHooks().TextFont(text), &text->Font);
}

}  // namespace
}  // namespace kx::test
