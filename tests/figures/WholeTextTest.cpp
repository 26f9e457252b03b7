// Texts of the text figures with letters GBK lacks: each is stored whole (a UTF-8 value where
// the GBK form would lose a letter, the GBK form otherwise, as before), read back whole, painted
// whole and taken whole from the forms and the in-place editors; the drawing stream carries them
// whole, and the font names too.
#include "FigureFixture.h"
#include "TextCatcher.h"
#include "drawing/view/KxCAD.h"
#include "figures/ArrowLine.h"
#include "figures/Dimension.h"
#include "figures/Tadiao.h"
#include "figures/TextLine.h"
#include "figures/TxLabel.h"
#include "figures/XLabel.h"
#include "figures/forms/ArrowLineForm.h"
#include "figures/forms/DimensionForm.h"
#include "figures/forms/TadiaoForm.h"
#include "figures/forms/TextBoxForms.h"
#include "figures/forms/TextLineForm.h"
#include "platform/rtl/CodePage.h"
#include "support/FuzzMutate.h"

extern "C" int FigureStreamFuzzOneInput(const uint8_t* data, size_t size);

namespace kx::test {
namespace {

// Letters beyond GBK: a CJK extension B character, an emoji, a Czech letter, a Korean syllable.
const char* const kBeyond = "界址𠀀 😀 Článek 한";

// A text kind: how a figure of it is made with a text, and what text it holds.
struct TTextKind {
  const char* Name;
  std::function<std::unique_ptr<TCustomFigure>(const std::string&)> Make;
  std::function<std::string(TCustomFigure&)> Text;
};

template <class T>
T& As(TCustomFigure& f) {
  return dynamic_cast<T&>(f);
}

const std::vector<TTextKind>& TextKinds() {
  static const std::vector<TTextKind> kinds = {
      {"edit box",
       [](const std::string& s) {
         auto f = std::make_unique<TmyEdit>(nullptr);
         f->SetTypedText(s);
         return std::unique_ptr<TCustomFigure>(std::move(f));
       },
       [](TCustomFigure& f) { return As<TmyEdit>(f).TypedText(); }},
      {"text box",
       [](const std::string& s) {
         auto f = std::make_unique<TmyMemo>(nullptr);
         f->SetTypedLines({"第一行", s, "x"});
         return std::unique_ptr<TCustomFigure>(std::move(f));
       },
       [](TCustomFigure& f) {
         auto& m = As<TmyMemo>(f);
         return m.Lines.Count() == 3 && m.TypedLine(0) == "第一行" && m.TypedLine(2) == "x" ? m.TypedLine(1)
                                                                                         : std::string("?");
       }},
      {"label",
       [](const std::string& s) {
         auto f = std::make_unique<TmyLabel>(nullptr);
         SetWholeTextUtf8(f->Text, f->TextW, s);
         return std::unique_ptr<TCustomFigure>(std::move(f));
       },
       [](TCustomFigure& f) { return WholeTextUtf8(As<TmyLabel>(f).Text, As<TmyLabel>(f).TextW); }},
      {"text line",
       [](const std::string& s) {
         auto f = std::make_unique<TTextedLine>(nullptr);
         f->AddVertex({0, 50});
         f->AddVertex({100, 50});
         f->SetTypedText(s);
         return std::unique_ptr<TCustomFigure>(std::move(f));
       },
       [](TCustomFigure& f) { return As<TTextedLine>(f).TypedText(); }},
      {"leader",
       [](const std::string& s) {
         auto f = std::make_unique<TDimension>(nullptr);
         f->Points = {{10, 10}, {50, 50}, {90, 50}};
         SetWholeTextUtf8(f->Text, f->TextW, s);
         return std::unique_ptr<TCustomFigure>(std::move(f));
       },
       [](TCustomFigure& f) { return WholeTextUtf8(As<TDimension>(f).Text, As<TDimension>(f).TextW); }},
      {"tower crane",
       [](const std::string& s) {
         auto f = std::make_unique<TmyTadiao>(nullptr);
         f->AutoCaption = false;
         SetWholeTextUtf8(f->Caption, f->CaptionW, s);
         return std::unique_ptr<TCustomFigure>(std::move(f));
       },
       [](TCustomFigure& f) { return WholeTextUtf8(As<TmyTadiao>(f).Caption, As<TmyTadiao>(f).CaptionW); }},
      {"dimension line",
       [](const std::string& s) {
         auto f = std::make_unique<TArrowLine>(nullptr);
         f->SetStartPoint({0, 0});
         f->SetEndPoint({100, 0});
         f->Segments.assign(1, f->InitSegment());
         f->Segments[0].AutoText = false;
         SetWholeTextUtf8(f->Segments[0].Text, f->Segments[0].TextW, s);
         return std::unique_ptr<TCustomFigure>(std::move(f));
       },
       [](TCustomFigure& f) {
         auto& a = As<TArrowLine>(f);
         return a.Segments.size() == 1 ? WholeTextUtf8(a.Segments[0].Text, a.Segments[0].TextW) : std::string("?");
       }},
  };
  return kinds;
}

// A String value as the records hold it: tag 6 (short) and the bytes, or tag 20 and UTF-8.
std::string ShortStringValue(const std::string& bytes) { return std::string{'\x06', char(bytes.size())} + bytes; }
std::string Utf8StringValue(const std::string& utf8) {
  const uint32_t n = uint32_t(utf8.size());
  return std::string{'\x14', char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char(n >> 24)} + utf8;
}

class TextsBeyondGbk : public FigureFixture {
 protected:
  TextsBeyondGbk() : fixed_(GetFixedMetricsFonts()) { SetFixedMetricsFonts(true); }
  ~TextsBeyondGbk() override { SetFixedMetricsFonts(fixed_); }

 private:
  bool fixed_;
};

TEST_F(TextsBeyondGbk, EveryTextFigureStoresItsTextWholeAndAGbkTextAsBefore) {
  for (const TTextKind& kind : TextKinds()) {
    SCOPED_TRACE(kind.Name);
    // A text GBK holds is stored in GBK, byte for byte as before.
    auto plain = kind.Make("甲方 Abc");
    const std::string plainBytes = RecordBytes(*plain);
    EXPECT_NE(plainBytes.find(ShortStringValue(Utf8ToAnsi("甲方 Abc"))), std::string::npos);
    EXPECT_EQ(plainBytes.find('\x14'), std::string::npos);

    auto f = kind.Make(kBeyond);
    EXPECT_EQ(kind.Text(*f), kBeyond);
    const std::string bytes = RecordBytes(*f);
    EXPECT_NE(bytes.find(Utf8StringValue(kBeyond)), std::string::npos);
    auto back = kind.Make("");
    ReadRecord(*back, bytes);
    EXPECT_EQ(kind.Text(*back), kBeyond);
    EXPECT_EQ(RecordBytes(*back), bytes);

    // A reader that takes every String value as GBK gets the GBK form, a "#" for each lost
    // letter, in the value's place: the values after it read as they were written.
    TMemoryStream value(Utf8StringValue(kBeyond));
    TReader reader(value);
    EXPECT_EQ(reader.ReadString(), Utf8ToAnsi(kBeyond));

    // A copy keeps the whole text; a GBK form set on its own makes the whole one stale.
    auto copy = kind.Make("");
    copy->Assign(f.get());
    EXPECT_EQ(kind.Text(*copy), kBeyond);
  }
  TmyLabel label(nullptr);
  SetWholeTextUtf8(label.Text, label.TextW, kBeyond);
  label.Text = "new";
  EXPECT_EQ(WholeTextUtf8(label.Text, label.TextW), "new");
  EXPECT_EQ(RecordBytes(label).find('\x14'), std::string::npos);
}

TEST_F(TextsBeyondGbk, FontNamesAreStoredWhole) {
  TmyLabel label(nullptr);
  SetWholeTextUtf8(label.Font.Name, label.Font.NameW, "Noto Sans 한글");
  const std::string bytes = RecordBytes(label);
  EXPECT_NE(bytes.find(Utf8StringValue("Noto Sans 한글")), std::string::npos);
  TmyLabel back(nullptr);
  ReadRecord(back, bytes);
  EXPECT_EQ(WholeTextUtf8(back.Font.Name, back.Font.NameW), "Noto Sans 한글");
  TmyLabel copy(nullptr);
  copy.Assign(&back);
  EXPECT_EQ(WholeTextUtf8(copy.Font.Name, copy.Font.NameW), "Noto Sans 한글");
  // A GBK name is stored as before.
  TmyLabel plain(nullptr);
  EXPECT_NE(RecordBytes(plain).find(ShortStringValue(Utf8ToAnsi("宋体"))), std::string::npos);
}

// Notes the texts DrawText writes too (the edit and text boxes draw through it).
struct TBoxTextCatcher : TTextCatcher {
  std::vector<std::string> Drawn;
  Integer DrawText(const WideString& text, TRect& rect, Cardinal format) override {
    Drawn.push_back(WideToUtf8(text));
    return TTextCatcher::DrawText(text, rect, format);
  }
  bool Wrote(const std::string& s) const {
    for (const Call& c : Calls)
      if (c.Text.find(s) != std::string::npos) return true;
    for (const std::string& d : Drawn)
      if (d.find(s) != std::string::npos) return true;
    return false;
  }
};

TEST_F(TextsBeyondGbk, EveryTextFigurePaintsItsTextWhole) {
  for (const TTextKind& kind : TextKinds()) {
    SCOPED_TRACE(kind.Name);
    auto f = kind.Make("𠀀😀");
    if (auto* label = dynamic_cast<TCustomXLabel*>(f.get())) label->AutoSize = true;
    TBoxTextCatcher canvas;
    TDrawContext ctx;
    ctx.Canvas = &canvas;
    f->Paint(ctx);
    EXPECT_TRUE(canvas.Wrote("𠀀😀"));
    EXPECT_FALSE(canvas.Wrote("#"));
  }
  // A label cut into lines never splits a letter beyond the BMP, and counts it as a character of
  // two bytes.
  const WideString text = Utf8ToWide("a𠀀b😀");
  const std::vector<WideString> lines = CutTextLines(text, 2, 9);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], Utf8ToWide("𠀀"));
  EXPECT_EQ(CutTextLength(text), 6);
  EXPECT_EQ(CutTextLines(text, 1, 9), std::vector<WideString>{Utf8ToWide("a")});
}

TEST_F(TextsBeyondGbk, FormsAndInPlaceEditorsTakeTextsWhole) {
  auto* e = Add(new TmyEdit(nullptr));
  view->Select(e, false);
  RunForm<TP_Edit>(e, [](TP_Edit& f) {
    f.E_Text->SetText(kBeyond);
    return Integer(mrOk);
  });
  EXPECT_EQ(e->TypedText(), kBeyond);
  RunForm<TP_Edit>(e, [](TP_Edit& f) {
    EXPECT_EQ(f.E_Text->GetText(), kBeyond);
    return Integer(mrCancel);
  });
  e->BeginEdit(view.get());
  ASSERT_NE(e->Editor(), nullptr);
  EXPECT_EQ(e->Editor()->GetText(), kBeyond);
  e->Editor()->SetText("乙𠀀");
  e->EndEdit(view.get());
  EXPECT_EQ(e->TypedText(), "乙𠀀");

  auto* m = Add(new TmyMemo(nullptr));
  view->Select(m, false);
  RunForm<TP_Memo>(m, [](TP_Memo& f) {
    f.M_Text->SetText(std::string("甲\n") + kBeyond);
    return Integer(mrOk);
  });
  ASSERT_EQ(m->Lines.Count(), 2);
  EXPECT_EQ(m->TypedLine(1), kBeyond);
  m->BeginEdit(view.get());
  ASSERT_NE(m->Editor(), nullptr);
  EXPECT_EQ(m->Editor()->GetText(), std::string("甲\n") + kBeyond);
  m->Editor()->SetText("😀\nb");
  m->EndEdit(view.get());
  EXPECT_EQ(m->TypedLine(0), "😀");

  auto* l = Add(new TmyLabel(nullptr));
  view->Select(l, false);
  RunForm<TP_XLabel>(l, [](TP_XLabel& f) {
    f.E_Text->SetText(kBeyond);
    return Integer(mrOk);
  });
  EXPECT_EQ(WholeTextUtf8(l->Text, l->TextW), kBeyond);

  auto* d = Add(new TDimension(nullptr));
  d->Points = {{10, 10}, {50, 50}, {90, 50}};
  view->Select(d, false);
  RunForm<TP_Dimension>(d, [](TP_Dimension& f) {
    f.E_Text->SetText(kBeyond);
    return Integer(mrOk);
  });
  EXPECT_EQ(WholeTextUtf8(d->Text, d->TextW), kBeyond);

  auto* t = Add(new TmyTadiao(nullptr));
  view->Select(t, false);
  RunForm<TP_Tadiao>(t, [](TP_Tadiao& f) {
    f.E_Text->SetText(kBeyond);
    return Integer(mrOk);
  });
  EXPECT_FALSE(t->AutoCaption);
  EXPECT_EQ(WholeTextUtf8(t->Caption, t->CaptionW), kBeyond);
  RunForm<TP_Tadiao>(t, [](TP_Tadiao& f) {
    EXPECT_EQ(f.E_Text->GetText(), kBeyond);
    return Integer(mrCancel);
  });

  auto* tl = new TTextedLine(nullptr);
  tl->AddVertex({0, 50});
  tl->AddVertex({100, 50});
  Add(tl);
  view->Select(tl, false);
  RunForm<TP_TextLine>(tl, [](TP_TextLine& f) {
    f.E_Text->SetText(kBeyond);
    return Integer(mrOk);
  });
  EXPECT_EQ(tl->TypedText(), kBeyond);

  auto* a = new TArrowLine(nullptr);
  a->SetStartPoint({0, 0});
  a->SetEndPoint({100, 0});
  a->Segments.assign(1, a->InitSegment());
  Add(a);
  view->Select(a, false);
  RunForm<TP_Arrowbz>(a, [](TP_Arrowbz& f) {
    f.E_Text->SetText(kBeyond);
    return Integer(mrOk);
  });
  ASSERT_EQ(a->Segments.size(), 1u);
  EXPECT_FALSE(a->Segments[0].AutoText);
  EXPECT_EQ(WholeTextUtf8(a->Segments[0].Text, a->Segments[0].TextW), kBeyond);
}

TEST_F(TextsBeyondGbk, TheDrawingStreamCarriesTextsWhole) {
  RegisterDrawingEditorClasses();
  std::unique_ptr<TPersistent> made(GetClass("TkxCAD")->Create(nullptr));
  std::unique_ptr<TkxCAD> cad(dynamic_cast<TkxCAD*>(made.release()));
  cad->SetBounds(0, 0, 200, 200);
  cad->NewDrawing();
  for (const TTextKind& kind : TextKinds())
    cad->GetFiguresDoc()->InsertItem(kind.Make(kBeyond).release(), Point(0, 0), cad.get());
  TMemoryStream stream;
  cad->SaveToStream(stream);
  TkxCAD other(nullptr);
  other.SetBounds(0, 0, 200, 200);
  TMemoryStream copy(stream.Bytes());
  LoadDrawingFromStream(&other, copy);
  TTxCollectFigure* list = other.GetFiguresDoc()->Page->CurrentList;
  ASSERT_EQ(list->GetCount(), Integer(TextKinds().size()));
  // The page's last figure is the first inserted.
  for (size_t k = 0; k < TextKinds().size(); ++k) {
    auto* f = dynamic_cast<TCustomFigure*>(list->GetItem(Integer(TextKinds().size() - 1 - k)));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(TextKinds()[k].Text(*f), kBeyond) << TextKinds()[k].Name;
  }
}

// The texts a drawing file carries that no form edits: the project's caption and text, a
// figure's name and a layer's name. Each is stored whole in its GBK form's place, which a reader
// of GBK values reads as the GBK form; GBK texts are stored as before.
TEST_F(TextsBeyondGbk, TheProjectCaptionFigureNamesAndLayerNamesAreStoredWhole) {
  const std::string layer = std::string(kBeyond) + "=2";
  auto write = [&](bool beyond) {
    TTxProjectFile file(nullptr);
    TTxCustomProject* project = file.GetTxProject();
    project->GetTxSpaces()->AddNew();
    TFiguresDoc* doc = project->GetTxSpaces()->Document(0);
    auto figure = TextKinds()[0].Make("x");
    if (beyond) {
      SetWholeTextUtf8(project->Caption, project->CaptionW, kBeyond);
      SetWholeTextUtf8(project->Text, project->TextW, "Článek");
      SetWholeTextUtf8(figure->Name, figure->NameW, kBeyond);
      doc->Page->SetLayerLine(0, Utf8ToWide(layer));
    }
    doc->InsertItem(figure.release(), Point(0, 0), nullptr);
    TMemoryStream m;
    WriteProjectStream(m, &file);
    return m.Bytes();
  };
  const std::string plain = write(false);
  EXPECT_NE(plain.find(ShortStringValue(Utf8ToAnsi("编号"))), std::string::npos);
  EXPECT_NE(plain.find(ShortStringValue(Utf8ToAnsi("图层1=2"))), std::string::npos);

  const std::string bytes = write(true);
  for (const std::string& v : {std::string(kBeyond), std::string("Článek"), layer})
    EXPECT_NE(bytes.find(Utf8StringValue(v)), std::string::npos) << v;
  TMemoryStream value(Utf8StringValue(layer));
  EXPECT_EQ(TReader(value).ReadString(), Utf8ToAnsi(layer)) << "what a reader of GBK values reads";

  TTxProjectFile back(nullptr);
  TMemoryStream in(bytes);
  ReadProjectStream(in, &back);
  TTxCustomProject* project = back.GetTxProject();
  EXPECT_EQ(WholeTextUtf8(project->Caption, project->CaptionW), kBeyond);
  EXPECT_EQ(WholeTextUtf8(project->Text, project->TextW), "Článek");
  ASSERT_EQ(project->GetTxSpaces()->GetCount(), 1);
  TTxFigureSet* page = project->GetTxSpaces()->Document(0)->Page;
  EXPECT_EQ(WideToUtf8(page->WholeLayerLine(0)), layer);
  EXPECT_EQ(page->Layers.Get(0), Utf8ToAnsi(layer));
  ASSERT_EQ(page->CurrentList->GetCount(), 1);
  auto* figure = dynamic_cast<TCustomFigure*>(page->CurrentList->GetItem(0));
  ASSERT_NE(figure, nullptr);
  EXPECT_EQ(WholeTextUtf8(figure->Name, figure->NameW), kBeyond);
  TMemoryStream again;
  WriteProjectStream(again, &back);
  EXPECT_EQ(again.Bytes(), bytes);
  // A copied page keeps its layers' whole names.
  TTxFigureSet copy(nullptr);
  copy.Assign(page);
  EXPECT_EQ(WideToUtf8(copy.WholeLayerLine(0)), layer);
}

TEST_F(TextsBeyondGbk, MutatedDrawingsWithTextFiguresAreReadSafely) {
  // A drawing of every text kind, once with GBK texts and once with texts beyond it.
  auto drawing = [](const char* text) {
    TTxProjectFile file(nullptr);
    file.GetTxProject()->GetTxSpaces()->AddNew();
    TFiguresDoc* doc = file.GetTxProject()->GetTxSpaces()->Document(0);
    SetWholeTextUtf8(file.GetTxProject()->Caption, file.GetTxProject()->CaptionW, text);
    doc->Page->SetLayerLine(0, Utf8ToWide(std::string(text) + "=2"));
    for (const TTextKind& kind : TextKinds()) {
      auto figure = kind.Make(text);
      SetWholeTextUtf8(figure->Name, figure->NameW, text);
      doc->InsertItem(figure.release(), Point(0, 0), nullptr);
    }
    TMemoryStream m;
    WriteProjectStream(m, &file);
    return EscapeDrawingStream(m.Bytes());
  };
  RunFuzzMutations({drawing("甲方"), drawing(kBeyond)}, 3000, FuzzTarget(FigureStreamFuzzOneInput));
  RunFuzzCorpus("figure_stream", FuzzTarget(FigureStreamFuzzOneInput));
}

}  // namespace
}  // namespace kx::test
