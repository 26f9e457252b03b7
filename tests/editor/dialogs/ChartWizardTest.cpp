// The chart wizard driven as a person does (its controls, keys and buttons, the modal answer
// scripted), and the editor's chart commands: insert (OK one undo step, Cancel nothing), edit from
// the picture's name, resize, and a named picture that is no chart.
#include <memory>
#include <string>

#include "../EditingFixture.h"
#include "support/ScriptedInput.h"
#include "document/layout/DrawLine.h"
#include "document/model/PictureItems.h"
#include "editor/dialogs/ChartWizard.h"
#include "editor/undo/UndoStack.h"

namespace kx::test {
namespace {

std::string Gbk(const char* utf8) { return Utf8ToAnsi(utf8); }

class ChartWizardTest : public EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    dialogs = dynamic_cast<TRecordingDialogService*>(Services().Dialogs);
    ASSERT_NE(dialogs, nullptr);
  }
  std::unique_ptr<TFChart> NewWizard(bool isNew) {
    std::unique_ptr<TFChart> w(CreateForm<TFChart>(nullptr));
    w->IsNew = isNew;
    return w;
  }
  // Fills the wizard as a person would: rows, title, size, kind; then Apply.
  static void Fill(TFChart& w, const char* title, const char* w1, const char* h2, Integer kind) {
    w.ValueList1->Strings().SetText("10=甲\r\n30=乙\r\n");
    w.EdTitle->SetText(title);
    w.EditW1->SetText(w1);
    w.EditH2->SetText(h2);
    w.ComboChartType->Choose(kind);
    w.BtnApply->SetEnabled(true);
    w.BtnApply->Click();
  }
  TKxPictureEle* Picture(Integer i) { return dynamic_cast<TKxPictureEle*>(V()->GetItem(i)); }
  static bool HasColor(TGraphic* g, TColor c) {
    auto* b = dynamic_cast<TBitmap*>(g);
    if (!b) return false;
    for (Integer y = 0; y < b->GetHeight(); y += 2)
      for (Integer x = 0; x < b->GetWidth(); x += 2)
        if (b->Canvas()->GetPixel(x, y) == c) return true;
    return false;
  }
  TRecordingDialogService* dialogs = nullptr;
};

TEST_F(ChartWizardTest, ANewWizardOpensOnThePieAtItsDefaultSizeWithOkDisabled) {
  auto w = NewWizard(true);
  w->ComboChartType->SetItemIndex(1);
  w->Show();
  EXPECT_EQ(w->ComboChartType->GetItemIndex(), 0);
  EXPECT_EQ(w->EditW1->GetText(), "543");
  EXPECT_EQ(w->EditH2->GetText(), "184");
  EXPECT_FALSE(w->BtnOK->GetEnabled());
  EXPECT_FALSE(w->BtnApply->GetEnabled());
  EXPECT_FALSE(w->BtnDelete->GetEnabled());
  EXPECT_TRUE(w->Chart1->Series(0)->IsPie());
  EXPECT_EQ(w->Chart1->GetWidth(), 539);
  EXPECT_EQ(w->Chart1->GetHeight(), 180);
  // Deleting with no rows does nothing; Add appends a row and enables Apply and Delete.
  w->BtnDelete->Click();
  EXPECT_EQ(w->ValueList1->Strings().Count(), 0);
  w->BtnAdd->Click();
  EXPECT_EQ(w->ValueList1->Strings().Count(), 1);
  EXPECT_TRUE(w->BtnApply->GetEnabled());
  EXPECT_TRUE(w->BtnDelete->GetEnabled());
}

TEST_F(ChartWizardTest, RowsBecomeSlicesInOrderAndBarsAfterTheKindChanges) {
  auto w = NewWizard(true);
  w->ValueList1->Strings().SetText("10=甲\r\n30=乙\r\n60=丙\r\nx=丁\r\n25\r\n");
  w->Show();
  w->EditW1->SetText("300");
  w->EditH2->SetText("200");
  w->EdTitle->SetText("T");
  w->BtnApply->Click();
  EXPECT_TRUE(w->BtnOK->GetEnabled());
  TChartSeries* s = w->Chart1->Series(0);
  ASSERT_TRUE(s->IsPie());
  ASSERT_EQ(s->Count(), 5);
  EXPECT_EQ(s->Value(0).Label, "甲");
  EXPECT_EQ(s->Value(1).Label, "乙");
  EXPECT_EQ(s->Value(2).Label, "丙");
  EXPECT_EQ(s->Value(2).Value, 60);
  // A value that is no number counts as 0; a row without "=" is all number.
  EXPECT_EQ(s->Value(3).Value, 0);
  EXPECT_EQ(s->Value(4).Value, 25);
  EXPECT_EQ(s->Value(4).Label, "");
  EXPECT_EQ(w->Chart1->Title, std::vector<std::string>{"T"});
  EXPECT_EQ(w->Chart1->GetWidth(), 300);
  EXPECT_EQ(w->Image1->GetHeight(), 200);

  w->ComboChartType->Choose(1);
  ASSERT_EQ(w->Chart1->SeriesCount(), 1);
  EXPECT_FALSE(w->Chart1->Series(0)->IsPie());
  EXPECT_EQ(w->Chart1->Series(0)->Count(), 5);
  std::unique_ptr<TGraphic> picture = w->TakeChartPicture();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetWidth(), 300);
  EXPECT_EQ(picture->GetHeight(), 200);
  EXPECT_TRUE(HasColor(picture.get(), ChartPaletteColor(2)));
}

TEST_F(ChartWizardTest, TheValueColumnTakesOnlyNumberKeys) {
  auto w = NewWizard(true);
  w->Show();
  w->BtnAdd->Click();
  w->ValueList1->SetCurrent(0, 1);
  EXPECT_EQ(w->CurrentCol, 0);
  for (char c : std::string("1a2.,b")) TypeChar(*w->ValueList1, c);
  EXPECT_EQ(w->ValueList1->Strings()[0], "12.,=");
  w->ValueList1->SetCurrent(1, 1);
  for (char c : std::string("ab1")) TypeChar(*w->ValueList1, c);
  EXPECT_EQ(w->ValueList1->Strings()[0], "12.,=ab1");
  TypeChar(*w->ValueList1, 8);
  EXPECT_EQ(w->ValueList1->Strings()[0], "12.,=ab");
  // Letters an input method gives: the label takes them whole, the value column refuses them
  // (its digits still go in).
  w->ValueList1->ImeComposition(WideString(), u"一月😀");
  EXPECT_EQ(w->ValueList1->Strings()[0], "12.,=ab一月😀");
  w->ValueList1->SetCurrent(0, 1);
  w->ValueList1->ImeComposition(WideString(), u"五3");
  EXPECT_EQ(w->ValueList1->Strings()[0], "12.,3=ab一月😀");
}

TEST_F(ChartWizardTest, ASizeThatIsNoWholeNumberIsReportedAndLeavesTheChart) {
  auto w = NewWizard(true);
  w->Show();
  Fill(*w, "T", "200", "100", 0);
  ASSERT_EQ(w->Chart1->Series(0)->Count(), 2);
  w->ValueList1->Strings().Add("5=丙");
  w->EditW1->SetText("2x0");
  dialogs->Calls.clear();
  w->BtnApply->Click();
  ASSERT_EQ(dialogs->Calls.size(), 1u);
  EXPECT_EQ(dialogs->Calls[0].Kind, "MessageBox");
  EXPECT_NE(dialogs->Calls[0].Text.find("2x0"), std::string::npos);
  EXPECT_EQ(w->Chart1->Series(0)->Count(), 2);
  EXPECT_EQ(w->Chart1->GetWidth(), 200);
}

TEST_F(ChartWizardTest, InsertingAChartIsOneUndoStepAndCancelInsertsNothing) {
  Build("ab");
  Caret(0, 3);
  dialogs->ModalScripts.push_back([](TForm& f) {
    auto& w = dynamic_cast<TFChart&>(f);
    EXPECT_TRUE(w.IsNew);
    Fill(w, "T", "400", "300", 1);
    return Integer(mrNo);
  });
  editor->InsertChart();
  EXPECT_EQ(V()->ItemCount(), 1);
  EXPECT_FALSE(editor->UndoEnabled());

  dialogs->ModalScripts.push_back([](TForm& f) {
    Fill(dynamic_cast<TFChart&>(f), "T", "400", "300", 1);
    return Integer(mrOk);
  });
  editor->InsertChart();
  ASSERT_EQ(V()->ItemCount(), 2);
  TKxPictureEle* chart = Picture(1);
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(V()->GetItemText(1), "T%%**;10=" + Gbk("甲") + "//30=" + Gbk("乙") + "//%%**;400%%**;300%%**;1");
  EXPECT_EQ(chart->GetPicture()->GetWidth(), 400);
  EXPECT_EQ(chart->GetPicture()->GetHeight(), 300);
  EXPECT_EQ(chart->VAlign, 0);
  Caret(1, 1);
  EXPECT_EQ(editor->GetCurrentObjectKind(), 3);  // a chart
  EXPECT_EQ(editor->GetUndoKind(), kxukInsert);
  editor->Undo();
  EXPECT_EQ(V()->ItemCount(), 1);
  EXPECT_FALSE(editor->UndoEnabled());
}

// A chart wider than the text is shown within the room at the caret, its proportions kept, as a
// picture file is; its name and picture keep the size it was drawn at.
TEST_F(ChartWizardTest, AWideChartIsShownWithinTheRoomAtTheCaret) {
  Build("ab");
  Caret(0, 3);
  dialogs->ModalScripts.push_back([](TForm& f) {
    Fill(dynamic_cast<TFChart&>(f), "T", "3000", "300", 1);
    return Integer(mrOk);
  });
  editor->InsertChart();
  ASSERT_EQ(V()->ItemCount(), 2);
  TKxPictureEle* chart = Picture(1);
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->GetPicture()->GetWidth(), 3000);
  const TSize room = editor->PictureRoom();
  EXPECT_GT(chart->WidthOverride, 0);
  EXPECT_LE(chart->GetWidth() + 2 * chart->Spacing, room.cx);
  EXPECT_NEAR(chart->GetHeight() * 10, chart->GetWidth(), 10);
  EXPECT_NE(V()->GetItemText(1).find("%%**;3000%%**;300%%**;"), AnsiString::npos);
  editor->Reformat();
  Integer widest = 0;
  for (Integer i = 0; i < V()->Lines.Count(); ++i) widest = std::max(widest, V()->Lines[i]->Width);
  EXPECT_LE(widest, room.cx);
}

// The chart's title and values are stored in GBK in the picture's name: OK with a letter GBK lacks
// names it and the wizard stays open; the chart goes in once they are GBK's.
TEST_F(ChartWizardTest, TitlesAndValuesWithLettersGbkLacksAreRefused) {
  Build("ab");
  Caret(0, 3);
  dialogs->ModalScripts.push_back([](TForm& f) {
    auto& w = dynamic_cast<TFChart&>(f);
    Fill(w, "𠀀", "400", "300", 1);
    w.ModalResult = mrOk;
    EXPECT_FALSE(w.CloseQuery());
    w.EdTitle->SetText("T");
    w.ValueList1->Strings().SetText("10=한\r\n");
    EXPECT_FALSE(w.CloseQuery());
    w.ValueList1->Strings().SetText("10=甲\r\n");
    EXPECT_TRUE(w.CloseQuery());
    return Integer(mrOk);
  });
  editor->InsertChart();
  ASSERT_EQ(V()->ItemCount(), 2);
  EXPECT_EQ(V()->GetItemText(1), "T%%**;10=" + Gbk("甲") + "//%%**;400%%**;300%%**;1");
  std::vector<std::string> messages;
  for (const auto& call : dialogs->Calls)
    if (call.Kind == "MessageBox") messages.push_back(call.Text);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[0].find("图表的标题中的“𠀀(U+20000)”"), std::string::npos);
  EXPECT_NE(messages[1].find("图表的数据中的“한(U+D55C)”"), std::string::npos);
}

// Rows, title or size changed after the last Apply: OK puts them into the chart first, so that the
// picture shows what its name keeps; a size that is no whole number or that no picture can have is
// said and the wizard stays open with what was typed.
TEST_F(ChartWizardTest, OkDrawsWhatWasChangedAfterTheLastApply) {
  Build("ab");
  Caret(0, 3);
  dialogs->ModalScripts.push_back([this](TForm& f) {
    auto& w = dynamic_cast<TFChart&>(f);
    Fill(w, "T", "400", "300", 1);
    w.ValueList1->Strings().SetText("10=甲\r\n30=乙\r\n60=丙\r\n");
    w.EdTitle->SetText("U");
    w.EditW1->SetText("2x0");
    w.ModalResult = mrOk;
    dialogs->Calls.clear();
    EXPECT_FALSE(w.CloseQuery());
    EXPECT_EQ(dialogs->Calls.size(), 1u);
    EXPECT_EQ(w.Chart1->Series(0)->Count(), 2);
    // A size no picture can have (none, or beyond the pictures the program holds) is said too.
    for (const char* size : {"0", "-5", "40000"}) {
      w.EditW1->SetText(size);
      dialogs->Calls.clear();
      EXPECT_FALSE(w.CloseQuery()) << size;
      EXPECT_EQ(dialogs->Calls.size(), 1u) << size;
      if (!dialogs->Calls.empty()) {
        EXPECT_NE(dialogs->Calls[0].Text.find("图表的宽度和高度"), std::string::npos);
      }
      EXPECT_EQ(w.Chart1->Series(0)->Count(), 2);
      EXPECT_EQ(w.Chart1->GetWidth(), 400);
    }
    w.EditW1->SetText("20000");
    w.EditH2->SetText("4000");
    EXPECT_FALSE(w.CloseQuery());
    w.EditH2->SetText("300");
    w.EditW1->SetText("200");
    EXPECT_TRUE(w.CloseQuery());
    EXPECT_EQ(w.Chart1->Series(0)->Count(), 3);
    EXPECT_EQ(w.Chart1->Title, std::vector<std::string>{"U"});
    return Integer(mrOk);
  });
  editor->InsertChart();
  ASSERT_EQ(V()->ItemCount(), 2);
  EXPECT_EQ(V()->GetItemText(1),
            "U%%**;10=" + Gbk("甲") + "//30=" + Gbk("乙") + "//60=" + Gbk("丙") + "//%%**;200%%**;300%%**;1");
  EXPECT_EQ(Picture(1)->GetPicture()->GetWidth(), 200);
  EXPECT_EQ(Picture(1)->GetPicture()->GetHeight(), 300);
  EXPECT_TRUE(HasColor(Picture(1)->GetPicture(), ChartPaletteColor(2)));
}

TEST_F(ChartWizardTest, EditingAndResizingRebuildTheChartFromItsName) {
  Build("ab");
  Caret(0, 3);
  dialogs->ModalScripts.push_back([](TForm& f) {
    Fill(dynamic_cast<TFChart&>(f), "T", "400", "300", 1);
    return Integer(mrOk);
  });
  editor->InsertChart();
  ASSERT_EQ(V()->ItemCount(), 2);
  Caret(1, 1);

  dialogs->ModalScripts.push_back([](TForm& f) {
    auto& w = dynamic_cast<TFChart&>(f);
    EXPECT_FALSE(w.IsNew);
    EXPECT_EQ(w.EdTitle->GetText(), "T");
    EXPECT_EQ(w.ValueList1->Strings().GetText(), "10=甲\r\n30=乙\r\n");
    EXPECT_EQ(w.EditW1->GetText(), "400");
    EXPECT_EQ(w.EditH2->GetText(), "300");
    EXPECT_EQ(w.ComboChartType->GetItemIndex(), 1);
    EXPECT_FALSE(w.BtnOK->GetEnabled());
    w.EdTitle->SetText("U");
    w.ComboChartType->Choose(0);
    return Integer(mrOk);
  });
  editor->EditChart();
  EXPECT_EQ(V()->GetItemText(1), "U%%**;10=" + Gbk("甲") + "//30=" + Gbk("乙") + "//%%**;400%%**;300%%**;0");
  EXPECT_EQ(editor->GetUndoKind(), kxukItemProps);
  EXPECT_TRUE(HasColor(Picture(1)->GetPicture(), ChartPaletteColor(1)));

  Caret(1, 1);
  editor->ResizeChart(editor, 500, 200);
  EXPECT_EQ(V()->GetItemText(1), "U%%**;10=" + Gbk("甲") + "//30=" + Gbk("乙") + "//%%**;500%%**;200%%**;0");
  EXPECT_EQ(Picture(1)->GetPicture()->GetWidth(), 500);
  EXPECT_EQ(Picture(1)->GetPicture()->GetHeight(), 200);
}

// A person drags the corner of a selected chart: the chart is drawn again at the new size and the
// editor paints its resize frame around the new picture.
TEST_F(ChartWizardTest, AChartResizedWithTheMouseIsRedrawnAndFramed) {
  Build("ab");
  Caret(0, 3);
  dialogs->ModalScripts.push_back([](TForm& f) {
    Fill(dynamic_cast<TFChart&>(f), "T", "200", "100", 1);
    return Integer(mrOk);
  });
  editor->InsertChart();
  ASSERT_EQ(V()->ItemCount(), 2);
  auto line = [this]() -> const TCanvasLine* {
    for (Integer i = 0; i < V()->Lines.Count(); ++i)
      if (V()->Lines[i]->ItemNo == 1) return V()->Lines[i];
    return nullptr;
  };
  auto mouse = [this](Cardinal message, Integer x, Integer y) {
    const Integer sx = x - V()->GetHScrollPos(), sy = y - V()->GetVScrollPos();
    editor->DeliverMessage(message, message != WM_LBUTTONUP ? int(MK_LBUTTON) : 0, MakeLParam(Word(sx), Word(sy)));
  };
  const TCanvasLine* l = line();
  ASSERT_TRUE(l);
  mouse(WM_LBUTTONDOWN, l->Left + l->Width / 2, l->Top + l->Height / 2);
  mouse(WM_LBUTTONUP, l->Left + l->Width / 2, l->Top + l->Height / 2);
  Application->ProcessMessages();
  ASSERT_TRUE(V()->ItemZoomer);
  // The right-middle handle, 3 pixels inside the box, dragged 40 pixels left.
  const Integer hx = l->Left + l->Width - 3, hy = l->Top + l->Height / 2;
  mouse(WM_LBUTTONDOWN, hx, hy);
  mouse(WM_MOUSEMOVE, hx - 20, hy);
  mouse(WM_MOUSEMOVE, hx - 40, hy);
  mouse(WM_LBUTTONUP, hx - 40, hy);
  Application->ProcessMessages();
  EXPECT_EQ(Picture(1)->GetPicture()->GetWidth(), 160);
  EXPECT_EQ(V()->GetItemText(1).substr(V()->GetItemText(1).find("%%**;160")), "%%**;160%%**;100%%**;1");
  TMemorySurface target(600, 400, 0xFFFFFFFFu);
  TCanvas canvas(&target);
  editor->PaintTo(canvas, 0, 0);
  ASSERT_TRUE(V()->ItemZoomer);
  EXPECT_EQ(V()->ItemZoomer->DrawItem, line());
}

TEST_F(ChartWizardTest, ANamedPictureThatIsNoChartIsLeftAlone) {
  Build("[pic]");
  V()->SetItemTextRecorded(0, "boxtickmkT");
  Caret(0, 1);
  dialogs->Calls.clear();
  editor->EditChart();
  editor->ResizeChart(editor, 50, 50);
  EXPECT_TRUE(dialogs->Calls.empty());
  EXPECT_EQ(V()->GetItemText(0), "boxtickmkT");
  EXPECT_EQ(Picture(0)->GetPicture()->GetWidth(), 20);
}

}  // namespace
}  // namespace kx::test
