// The editor control base with its editor-bound document value, headless: the document string
// (round trip, page setup, damaged strings), the scroll arithmetic of a laid-out document (the
// 32000-unit rule, page view heights, alignment), and the page view's page-break marks by pixels.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "support/TempDir.h"
#include "document/settings/PageSetup.h"
#include "document/settings/SizeNames.h"
#include "document/stream/NativeStream.h"
#include "document/styles/StyleSheet.h"
#include "editor/exchange/DocString.h"
#include "editor/value/DocValue.h"
#include "editor/control/FontCacheTemp.h"
#include "editor/control/PageBreaks.h"
#include "editor/control/PageWeaver.h"
#include "platform/classes/TypInfo.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Menus.h"
#include "platform/graphics/GraphicClasses.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/ZLib.h"
#include "tables/InForm.h"

namespace kx {
namespace {

uint32_t Rgb(TColor c) {
  TColor v = ColorToRGB(c);
  return 0xFF000000u | (uint32_t(v & 0xFF) << 16) | (uint32_t(v) & 0xFF00) | (uint32_t(v >> 16) & 0xFF);
}

class PageWeaverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitApplication();
    SetFixedMetricsFonts(true);
    RegisterStandardGraphicClasses();
    InstallStyleSectionHooks();
    InitPageSetupDefaults();
    SharedSettings().TableBorders = true;
    PageGlobals() = TPageGlobals();
    sheet = std::make_unique<TFormat>(nullptr);
    sheet->kxTextFormats.GetItem(0)->Unicode = false;
    editor = NewEditor();
  }
  void TearDown() override {
    editor.reset();
    sheet.reset();
    InitPageSetupDefaults();
    PageGlobals() = TPageGlobals();
    SetFixedMetricsFonts(false);
    DoneApplication();
  }
  std::unique_ptr<TCusPageWeaver> NewEditor() {
    auto e = std::make_unique<TCusPageWeaver>(nullptr);
    e->SetBorderStyle(bsNoBorder);
    e->SetBounds(0, 0, 300, 200);
    e->SetStyle(sheet.get());
    e->HandleNeeded();
    return e;
  }
  void AddText(TCusPageWeaverPare& e, const std::string& text, bool newPara = true) {
    TCusDocElement* item = CreateDocItem(0, e.GetValue());
    item->ParaNo = newPara ? 0 : -1;
    if (!newPara) item->ItemOptions = kxioSameAsPrev;
    e.GetValue()->AppendItem(text, item);
  }
  std::string DocText(TCusPageWeaverPare& e) {
    std::string s;
    for (Integer i = 0; i < e.GetItemCount(); ++i) s += e.GetValue()->GetItemText(i) + "|";
    return s;
  }
  std::unique_ptr<TFormat> sheet;
  std::unique_ptr<TCusPageWeaver> editor;
};

TEST_F(PageWeaverTest, TheValueComesFromTheControlsClassAndAnswersFromIt) {
  TRichEditValue* v = editor->GetValue();
  EXPECT_EQ(v->GetEditor(), editor.get());
  EXPECT_EQ(v->GetOptions(), 0x6EC75);
  EXPECT_EQ(v->GetNativeOptions(), 0xFF43);
  EXPECT_EQ(v->GetRtfOptions(), 0x1C);
  // The editing control changes the base's state word 0x3404: bit 0x200 on, bit 4 off.
  EXPECT_EQ(v->GetStateFlags(), 0x3600);
  EXPECT_EQ(v->GetStyle(), sheet.get());
  EXPECT_EQ(v->GetDocBiDiMode(), 1);
  EXPECT_EQ(editor->GetCursor(), crIBeam);
  editor->LeftMargin = 7;
  EXPECT_EQ(v->GetLeftMargin(), 7);
  v->SetOptions(0x40000);
  EXPECT_EQ(editor->Options, 0x40000);
  // The background colour: the control's, or the style sheet's when it is clNone.
  sheet->Color = clYellow;
  EXPECT_EQ(v->GetBackgroundColor(), clYellow);
  editor->SetColor(clRed);
  EXPECT_EQ(v->GetBackgroundColor(), clRed);
  EXPECT_EQ(editor->GetEffectiveColor(), clRed);
}

TEST_F(PageWeaverTest, EachControlClassMakesItsOwnValueClass) {
  TCusPageWeaverPare base(nullptr);
  EXPECT_EQ(dynamic_cast<TDocValue*>(base.GetValue()), nullptr);
  EXPECT_NE(dynamic_cast<TDocValue*>(editor->GetValue()), nullptr);
  EXPECT_EQ(editor->GetValue()->GetHostControl(), editor.get());

  // The main window's editor made through its class: published properties and their defaults.
  std::unique_ptr<TPersistent> made(TPageWeave::StaticClass()->Create(nullptr));
  auto* weave = dynamic_cast<TPageWeave*>(made.get());
  ASSERT_NE(weave, nullptr);
  EXPECT_NE(dynamic_cast<TDocValue*>(weave->GetValue()), nullptr);
  EXPECT_EQ(weave->ClassName(), "TPageWeave");
  const TPropInfo* cursor = GetPropInfo(*weave, "Cursor");
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(cursor->Default, crIBeam);
  EXPECT_EQ(GetOrdProp(*weave, "Cursor"), crIBeam);
  EXPECT_EQ(GetOrdProp(*weave, "BorderStyle"), bsSingleBorder);
  EXPECT_EQ(GetPropInfo(*weave, "ScrollBars")->Default, ssBoth);
  SetOrdProp(*weave, "ScrollBars", ssVertical);
  EXPECT_FALSE(weave->GetHScrollBarVisible());
  EXPECT_TRUE(weave->GetVScrollBarVisible());
  SetOrdProp(*weave, "ScrollBars", ssNone);
  EXPECT_FALSE(weave->GetVScrollBarVisible());
  SetOrdProp(*weave, "BiDiMode", kxbdRToL);
  EXPECT_EQ(weave->GetBiDiMode(), kxbdRToL);
  TPopupMenu menu(nullptr);
  GetPropInfo(*weave, "CADPopupMenu")->SetObj(*weave, &menu);
  EXPECT_EQ(weave->CADPopupMenu, &menu);
  EXPECT_TRUE(IsPublishedProp(*weave, "PopupMenu"));
}

TEST_F(PageWeaverTest, HostEventDefaults) {
  TRichEditValue* v = editor->GetValue();
  AnsiString text;
  EXPECT_FALSE(v->DoSaveItemText("", v, text, false, 0, 0));
  editor->OnSaveItemText = [](TObject*, const std::string&, TkxCustomValue*, AnsiString& t, bool,
                              Integer, Integer, bool& doDefault) {
    t = "host";
    doDefault = false;
  };
  EXPECT_TRUE(v->DoSaveItemText("", v, text, false, 0, 0));
  EXPECT_EQ(text, "host");
  AddText(*editor, "a");
  // The item's own hint, without the link-hint hook that the editing control installs.
  editor->OnItemHint = nullptr;
  EXPECT_EQ(v->GetItemHint(0, "default"), "default");
  v->GetItem(0)->Hint = "own";
  EXPECT_EQ(v->GetItemHint(0, "default"), "own");
  EXPECT_EQ(v->QueryHostText(nullptr, 0), "");

  // Pictures, controls and image lists that the stream does not hold come from the host.
  TkxTag tag;
  EXPECT_EQ(v->DoPictureNeeded("pic", tag), nullptr);
  EXPECT_EQ(v->DoControlNeeded("ctl", tag), nullptr);
  EXPECT_EQ(v->DoGetImageList(3), nullptr);
  AnsiString asked;
  editor->OnPictureNeeded = [&](TObject*, const AnsiString& name, const TkxTag&,
                                std::unique_ptr<TGraphic>& graphic) {
    asked = name;
    graphic = std::make_unique<TBitmap>();
  };
  TCustomImageList* list = reinterpret_cast<TCustomImageList*>(&asked);
  editor->OnGetImageList = [&](TObject*, Integer t, TCustomImageList*& out) {
    if (t == 3) out = list;
  };
  EXPECT_NE(v->DoPictureNeeded("pic", tag), nullptr);
  EXPECT_EQ(asked, "pic");
  EXPECT_EQ(v->DoGetImageList(3), list);
  EXPECT_EQ(v->DoGetImageList(4), nullptr);
}

TEST_F(PageWeaverTest, TheVerticalUnitKeepsTheRangeWithin32000Units) {
  TRichEditValue* v = editor->GetValue();
  ASSERT_TRUE(editor->GetVScrollBarVisible());
  struct Case {
    Integer Height, StartUnit, Expected;
  } cases[] = {
      {1000000, 1, 32},  // 1,000,000 div 31 = 32,258 is still above 32000
      {300000, 20, 10},  // back to 10 when 10 keeps the range small enough
      {320000, 10, 10},  // exactly 32000 units
      {320010, 10, 11},
      {5000, 10, 10},
  };
  for (const Case& k : cases) {
    v->DocHeight = 0;
    editor->SetVScrollUnit(k.StartUnit);
    ASSERT_EQ(editor->GetVScrollUnit(), k.StartUnit);
    v->DocHeight = k.Height;
    v->AdjustScrollStep();
    EXPECT_EQ(editor->GetVScrollUnit(), k.Expected) << k.Height;
    v->UpdateScrollRange(300, k.Height, true);
    EXPECT_LE(editor->GetVRange(), 32000) << k.Height;
  }
  // The unit setter refuses a unit that would need more than 32000 units.
  v->DocHeight = 0;
  editor->SetVScrollUnit(32);
  v->DocHeight = 1000000;
  editor->SetVScrollUnit(10);
  EXPECT_EQ(editor->GetVScrollUnit(), 32);
  editor->SetVScrollUnit(0);
  EXPECT_EQ(editor->GetVScrollUnit(), 32);
  // Hidden, the bar no longer limits the unit.
  editor->SetVScrollBarVisible(false);
  editor->SetVScrollUnit(10);
  EXPECT_EQ(editor->GetVScrollUnit(), 10);
}

TEST_F(PageWeaverTest, AVeryTallDocumentScrollsInPixelsThroughTheValue) {
  TRichEditValue* v = editor->GetValue();
  editor->SetVScrollUnit(10);
  v->DocHeight = 1000000;
  v->AdjustScrollStep();
  v->UpdateScrollRange(300, v->DocHeight, true);
  EXPECT_EQ(editor->GetVRange(), 31250);  // ceiling(1,000,000 / 32)
  editor->Perform(WM_VSCROLL, SB_BOTTOM, 0);
  Integer bottom = 31250 - editor->GetVScrollPage();
  EXPECT_EQ(editor->GetVScrollPos(), bottom);
  EXPECT_EQ(v->GetVScrollPos(), bottom * 32);
  v->SetVScrollPos(64000, false);
  EXPECT_EQ(editor->GetVScrollPos(), 2000);
  // One wheel notch is the wheel step in units (2 x 32 pixels here).
  editor->DeliverMessage(WM_MOUSEWHEEL, WPARAM(Word(SmallInt(-120))) << 16, 0);
  EXPECT_EQ(v->GetVScrollPos(), 2002 * 32);
  // While scrolling is locked the value's setters do nothing.
  v->State |= kxdsScrollLocked;
  v->SetVScrollPos(0, false);
  v->SetHScrollPos(5);
  EXPECT_EQ(editor->GetVScrollPos(), 2002);
  v->State &= ~Cardinal(kxdsScrollLocked);
}

TEST_F(PageWeaverTest, PageViewScrollHeightIsAWholeNumberOfPages) {
  TRichEditValue* v = editor->GetValue();
  editor->SetVScrollUnit(10);
  TPageGlobals& page = PageGlobals();
  page.BodyHeight = 1000;
  page.TopMargin = 100;
  page.BottomMargin = 100;
  page.PageHeight = 1200;
  v->UpdateScrollRange(300, 2250, true);  // ceiling(2050 / 1000) = 3 pages
  EXPECT_EQ(editor->GetVRange(), 360);
  v->UpdateScrollRange(300, 2200, true);  // exactly 2 pages
  EXPECT_EQ(editor->GetVRange(), 240);
  page.BodyHeight = 0;  // page view off: the height itself
  v->UpdateScrollRange(300, 2205, true);
  EXPECT_EQ(editor->GetVRange(), 221);
}

TEST_F(PageWeaverTest, VerticalAlignmentOffset) {
  TRichEditValue* v = editor->GetValue();
  Integer ch = editor->ClientHeight();
  v->DocHeight = ch - 40;
  editor->VAlign = 1;
  EXPECT_EQ(v->GetVAlignOffset(), 20);
  editor->VAlign = 2;
  EXPECT_EQ(v->GetVAlignOffset(), 40);
  Integer x = -1, y = -1;
  v->GetOriginInRoot(x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 40);
  editor->VAlign = 0;
  EXPECT_EQ(v->GetVAlignOffset(), 0);
  editor->VAlign = 1;
  v->DocHeight = ch + 500;  // taller than the client: never negative
  EXPECT_EQ(v->GetVAlignOffset(), 0);
}

TEST_F(PageWeaverTest, TheFontCacheKindFollowsTheOption) {
  TRichEditValue* v = editor->GetValue();
  editor->Options = 0;
  v->CreateFontCache(editor->GetCanvas());
  EXPECT_NE(dynamic_cast<TkxFontAssist*>(v->GetOwnFontCache()), nullptr);
  editor->Options = kxoOwnFontDCs;
  v->CreateFontCache(editor->GetCanvas());
  auto* temp = dynamic_cast<TKxFontTemp*>(v->GetOwnFontCache());
  ASSERT_NE(temp, nullptr);
  TFontMemMap* cache = temp;
  v->ReleaseFontCache(cache);
  EXPECT_EQ(cache, nullptr);
  EXPECT_EQ(v->GetOwnFontCache(), nullptr);
}

// Round trip ------------------------------------------------------------------------------------

TEST_F(PageWeaverTest, DocumentStringRoundTripGivesTheSameBlock) {
  AddText(*editor, "Hello contract");
  AddText(*editor, " tail", false);
  AddText(*editor, "\xD6\xD0\xCE\xC4");  // GBK text
  editor->LeftMargin = 76;
  editor->RightMargin = 57;
  editor->TopMargin = 76;
  editor->BottomMargin = 76;
  editor->MaxTextWidth = 600;
  editor->SetColor(clYellow);
  PageSetupRec().LeftMargin = 300;
  PageHeaderText() = "a;b";
  PageFooterText() = "foot;er";
  SharedSettings().TableBorders = false;
  std::string first = editor->SaveToString();
  std::string block = InflateDocString(first);
  TDocStringBlock parts = SplitDocStringBlock(block);
  EXPECT_EQ(parts.NativeStream.substr(0, 8), "-8 1 1\r\n");

  InitPageSetupDefaults();
  SharedSettings().TableBorders = true;
  auto other = NewEditor();
  other->LoadFromString(first);
  EXPECT_EQ(DocText(*other), DocText(*editor));
  EXPECT_EQ(other->LeftMargin, 76);
  EXPECT_EQ(other->MaxTextWidth, 600);
  EXPECT_EQ(other->GetColor(), clYellow);
  EXPECT_EQ(PageSetupRec().LeftMargin, 300);
  EXPECT_EQ(PageHeaderText(), "a;b");
  EXPECT_EQ(PageFooterText(), "foot;er");
  EXPECT_FALSE(SharedSettings().TableBorders);
  EXPECT_GT(other->GetValue()->Lines.Count(), 0);  // laid out
  EXPECT_EQ(InflateDocString(other->SaveToString()), block);

  // The file form holds the same bytes.
  test::TempDir dir;
  std::string file = dir.Path() + "/doc.kxd";
  other->SaveToFile(file);
  TMemoryStream f;
  f.LoadFromFile(file);
  EXPECT_EQ(InflateDocString(f.Bytes()), block);
  auto third = NewEditor();
  third->LoadFromFile(file);
  EXPECT_EQ(DocText(*third), DocText(*editor));
}

// Documents written while the column highlight was a cell colour: a row-0 cell in the button face
// that is not read-only got it from the highlight and loads white; every other colour stays, in
// tables inside cells too.
TEST_F(PageWeaverTest, AColumnHighlightStoredInRowZeroIsTakenOutOnLoading) {
  RegisterTableClasses();
  AddText(*editor, "before");
  TInForm* table = TInForm::CreateSized(3, 3, editor->GetValue(), "t");
  table->ParaNo = 0;
  table->NumberRow = true;
  editor->GetValue()->AddItem("t", table);
  TInFormCell* holder = table->GetCell(2, 0);
  TInForm* nested = TInForm::CreateSized(2, 2, holder, "n");
  nested->ParaNo = 0;
  holder->AddItem("n", nested);
  table->GetCell(0, 0)->Color = clYellow;
  table->GetCell(0, 1)->Color = clBtnFace;
  table->GetCell(0, 2)->SetReadOnly(true);
  table->GetCell(1, 1)->Color = clBtnFace;
  nested->GetCell(0, 1)->Color = clBtnFace;
  editor->FormatTail();
  const std::string stored = editor->SaveToString();

  auto other = NewEditor();
  other->LoadFromString(stored);
  TInForm* t = nullptr;
  for (Integer i = 0; i < other->GetItemCount() && !t; ++i) t = dynamic_cast<TInForm*>(other->GetItem(i));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetCell(0, 0)->Color, clYellow);
  EXPECT_EQ(t->GetCell(0, 1)->Color, clWhite);
  EXPECT_EQ(t->GetCell(0, 2)->Color, clBtnFace) << "a read-only cell keeps its colour";
  EXPECT_EQ(t->GetCell(1, 1)->Color, clBtnFace);
  TInFormCell* cell = t->GetCell(2, 0);
  TInForm* n = nullptr;
  for (Integer i = 0; i < cell->ItemCount() && !n; ++i) n = dynamic_cast<TInForm*>(cell->GetItem(i));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->GetCell(0, 1)->Color, clWhite);
  EXPECT_FALSE(other->GetModified());
}

// Another reading direction lays the lines out again: the selection made on the old lines goes.
TEST_F(PageWeaverTest, AnotherReadingDirectionDropsTheSelection) {
  AddText(*editor, "Hello contract");
  AddText(*editor, "second");
  editor->FormatTail();
  editor->GetValue()->SetSelectionBounds(0, 3, 1, 4);
  ASSERT_TRUE(editor->SelectionExists());
  editor->SetBiDiMode(kxbdRToL);
  EXPECT_FALSE(editor->SelectionExists());
  EXPECT_GT(editor->GetValue()->Lines.Count(), 0);
}

TEST_F(PageWeaverTest, ThePageSetupExampleLoadsIntoThePageRecord) {
  AddText(*editor, "x");
  TMemoryStream native;
  editor->SaveNativeStream(native);
  PageSetupRec().TopMargin = 1;
  PageHeaderText() = "";
  SharedSettings().TableBorders = false;
  auto other = NewEditor();
  other->LoadFromString(MakeDocString("9;250;200;150;200;1;-1;&p/&s &d;", native.Bytes()));
  const TPageSetupRec& r = PageSetupRec();
  EXPECT_EQ(r.PaperCode, 9);
  EXPECT_EQ(r.LeftMargin, 250);
  EXPECT_EQ(r.TopMargin, 200);
  EXPECT_EQ(r.RightMargin, 150);
  EXPECT_EQ(r.BottomMargin, 200);
  EXPECT_EQ(r.Orientation, 1);
  EXPECT_TRUE(SharedSettings().TableBorders);
  EXPECT_EQ(PageHeaderText(), "&p/&s &d");
  EXPECT_EQ(PageFooterText(), "");
  EXPECT_EQ(DocText(*other), "x|");
}

// The page setup is stored in the document string: a confirmed page setup that changes what the
// string holds is a change of the document (modified, its change reported, so that the owner
// stores it as an edit); one confirmed as it was, a cancelled one and one of a read-only document
// are not.
TEST_F(PageWeaverTest, APageSetupThatChangesTheStoredPageIsAChangeOfTheDocument) {
  const TEditorPrintHooks saved = EditorPrintHooks();
  struct Case {
    const char* what;
    std::function<bool()> dialog;
    bool readOnly;
    bool changed;
  };
  const Case cases[] = {
      {"a margin", [] { PageSetupRec().LeftMargin += 10; return true; }, false, true},
      {"the orientation", [] { PageSetupRec().Orientation = 2; return true; }, false, true},
      {"the footer", [] { PageFooterText() = "f"; return true; }, false, true},
      {"the print range, which is not stored", [] { PageSetupRec().PrintRange = "-1"; return true; }, false, false},
      {"confirmed as it was", [] { return true; }, false, false},
      {"cancelled", [] { return false; }, false, false},
      {"a read-only document", [] { PageSetupRec().LeftMargin += 10; return true; }, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InitPageSetupDefaults();
    editor->SetReadOnly(c.readOnly);
    editor->SetModified(false);
    Integer reports = 0;
    editor->OnChange = [&](TObject*) { ++reports; };
    EditorPrintHooks().PageSetup = [&](TCusPageWeaver*) { return c.dialog(); };
    EXPECT_EQ(editor->ExecutePageSetup(), c.what != std::string("cancelled"));
    EXPECT_EQ(editor->GetModified(), c.changed);
    EXPECT_EQ(reports, c.changed ? 1 : 0);
  }
  EditorPrintHooks() = saved;
}

TEST_F(PageWeaverTest, ADamagedStringFailsAndLeavesTheDocumentAndPageAlone) {
  AddText(*editor, "kept");
  editor->FormatTail();
  TMemoryStream native;
  editor->SaveNativeStream(native);
  std::string good = editor->SaveToString();
  auto withLength = [&](Integer n, const std::string& rest) {
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i) b[size_t(i)] = char((Cardinal(n) >> (8 * i)) & 0xFF);
    return ZCompress(b + rest);
  };
  struct Case {
    const char* Name;
    std::string Data;
  } cases[] = {
      {"empty", ""},
      {"not zlib", "9;250;200;150;200;1;-1;;" + native.Bytes()},
      {"truncated", good.substr(0, good.size() - 6)},
      {"length past the end", withLength(1 << 20, "9;1;2;3;4;1;-1;;")},
      {"negative length", withLength(-1, "9;1;2;3;4;1;-1;;")},
      {"N = 0", withLength(0, native.Bytes())},
      {"bad number field", MakeDocString("9;250;x;150;200;1;-1;;", native.Bytes())},
      {"bad flag field", MakeDocString("9;1;2;3;4;1;yes;;", native.Bytes())},
      {"damaged native stream",
       MakeDocString("9;1;2;3;4;1;-1;;", native.Bytes().substr(0, native.Bytes().size() - 9))},
      {"not a native stream", MakeDocString("9;1;2;3;4;1;-1;;", "hello\r\n")},
  };
  PageSetupRec().LeftMargin = 123;
  PageFooterText() = "mine";
  editor->SetColor(clAqua);
  for (const Case& k : cases) {
    EXPECT_ANY_THROW(editor->LoadFromString(k.Data)) << k.Name;
    EXPECT_EQ(DocText(*editor), "kept|") << k.Name;
    EXPECT_GT(editor->GetValue()->Lines.Count(), 0) << k.Name;
    EXPECT_EQ(PageSetupRec().LeftMargin, 123) << k.Name;
    EXPECT_EQ(PageFooterText(), "mine") << k.Name;
    EXPECT_EQ(editor->GetColor(), clAqua) << k.Name;
    // The check that a stored contract opens refuses what opening it refuses.
    EXPECT_ANY_THROW(CheckDocString(k.Data)) << k.Name;
  }
  // A string that opens passes the check, which leaves the page settings and documents alone.
  EXPECT_NO_THROW(CheckDocString(good));
  EXPECT_NO_THROW(CheckDocString(MakeDocString("9;250;200;150;200;1;-1;&p/&s &d;", native.Bytes())));
  EXPECT_EQ(PageSetupRec().LeftMargin, 123);
  EXPECT_EQ(PageFooterText(), "mine");
  EXPECT_EQ(DocText(*editor), "kept|");
}

// Painting ---------------------------------------------------------------------------------------

TEST_F(PageWeaverTest, PageViewShowsPageBreakMarks) {
  sheet->Color = clWhite;
  for (int i = 0; i < 3; ++i) AddText(*editor, "line");
  editor->LeftMargin = 40;
  editor->RightMargin = 40;
  editor->TopMargin = 30;
  editor->BottomMargin = 20;
  editor->MaxTextWidth = 150;
  editor->FormatTail();
  PageGlobals().PageHeight = 150;
  TMemorySurface target(300, 200, 0xFF000000u);
  TCanvas canvas(&target);
  editor->PaintTo(canvas, 0, 0);
  auto px = [&](Integer x, Integer y) { return target.ScanLine(y)[x]; };
  const uint32_t silver = Rgb(clSilver), white = Rgb(clWhite);
  EXPECT_EQ(editor->GetPageCount(), 1);
  EXPECT_EQ(PageGlobals().PageCount, 1);
  // Page 1's corner marks at (L, T) and (R, T).
  EXPECT_EQ(px(30, 30), silver);  // the horizontal stroke left of L
  EXPECT_EQ(px(40, 15), silver);  // the vertical stroke above T
  EXPECT_EQ(px(200, 30), silver);  // right of R = 40 + 150
  EXPECT_EQ(px(190, 30), silver);
  EXPECT_EQ(px(190, 15), silver);
  EXPECT_EQ(px(195, 15), white);
  // The page body comes from the page setup: below the last page its end is marked.
  EXPECT_EQ(PageGlobals().BodyHeight, 1123 - 76 - 76);
  EXPECT_EQ(PageGlobals().TopMargin, 76);

  // A body of 151 pixels (paper 400 tenths of a millimetre long, no margins in the page setup)
  // and enough lines for several pages: the marks stand where the printed pages begin, on the
  // top of a whole line, and are as many as the pages.
  TPageSetupRec& rec = PageSetupRec();
  const TPageSetupRec saved = rec;
  rec.Orientation = 1;
  rec.PaperHeight = 400;
  rec.TopMargin = rec.BottomMargin = 0;
  for (int i = 0; i < 30; ++i) AddText(*editor, "line " + std::to_string(i));
  editor->FormatTail();
  target.SetSize(300, 200, 0xFF000000u);
  editor->PaintTo(canvas, 0, 0);
  TRichEditValue* v = editor->GetValue();
  const Integer body = PageGlobals().BodyHeight;
  ASSERT_EQ(body, 151);
  const std::vector<TPageSpan> pages = PaginateBlocks(v, BuildPageBlocks(v), 30, body);
  ASSERT_GE(pages.size(), 3u);
  EXPECT_EQ(editor->GetPageCount(), Integer(pages.size()));
  EXPECT_EQ(PageGlobals().PageCount, Integer(pages.size()));
  const Integer second = pages[1].Top;
  EXPECT_EQ(second, v->Lines[pages[1].FirstLine]->Top) << "a mark never cuts a line";
  EXPECT_LE(second, 30 + body);
  ASSERT_LT(second, 190);
  EXPECT_EQ(px(25, second), silver);
  EXPECT_EQ(px(40, second + 10), silver);
  EXPECT_EQ(px(40, second - 10), white);
  EXPECT_EQ(px(205, second), silver);
  // The page number "2" under the mark (the fixed font draws text as blocks).
  bool label = false;
  for (Integer y = second + 2; y < second + 16 && !label; ++y)
    for (Integer x = 20; x < 28; ++x) label = label || px(x, y) == silver;
  EXPECT_TRUE(label);
  // Scrolled by 5 units (50 pixels) the marks move up with the document.
  v->UpdateScrollRange(300, 5000, true);
  editor->VScrollTo(5);
  ASSERT_EQ(editor->GetVScrollPos(), 5);
  ASSERT_EQ(editor->GetVScrollUnit(), 10);
  target.SetSize(300, 200, 0xFF000000u);
  editor->PaintTo(canvas, 0, 0);
  EXPECT_EQ(px(25, second - 50), silver);
  rec = saved;

  // Without all four margins there are no marks.
  editor->VScrollTo(0);
  editor->TopMargin = 0;
  editor->FormatTail();
  target.SetSize(300, 200, 0xFF000000u);
  editor->PaintTo(canvas, 0, 0);
  for (Integer x = 20; x < 40; ++x) EXPECT_NE(px(x, 130), silver) << x;
}

TEST_F(PageWeaverTest, AutoScrollStepsFollowTheMouseBeyondTheEdges) {
  // The press lays the empty document out with its first item; then a tall document is faked.
  editor->DeliverMessage(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(10, 10));
  EXPECT_TRUE(editor->AutoScrollRunning());
  editor->GetValue()->DocHeight = 5000;
  editor->GetValue()->UpdateScrollRange(600, 5000, true);
  editor->VScrollTo(100);
  struct Case {
    Integer Y, Step;
  } cases[] = {{-25, -10}, {-5, -1}, {50, 0}};
  for (const Case& k : cases) {
    editor->DeliverMessage(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(10, Word(SmallInt(k.Y))));
    EXPECT_EQ(editor->GetAutoScrollStepV(), k.Step) << k.Y;
    Integer before = editor->GetVScrollPos();
    editor->DeliverMessage(WM_TIMER, kAutoScrollTimer, 0);
    EXPECT_EQ(editor->GetVScrollPos(), before + k.Step) << k.Y;
  }
  editor->DeliverMessage(WM_MOUSEMOVE, MK_LBUTTON,
                         MakeLParam(Word(editor->ClientWidth() + 30), Word(editor->ClientHeight() + 5)));
  EXPECT_EQ(editor->GetAutoScrollStepV(), 1);
  EXPECT_EQ(editor->GetAutoScrollStepH(), 10);
  editor->DeliverMessage(WM_LBUTTONUP, 0, MakeLParam(10, 10));
  EXPECT_FALSE(editor->AutoScrollRunning());
}

// Mouse ------------------------------------------------------------------------------------------

TEST_F(PageWeaverTest, AClickPlacesThePositionThatHitTestingGives) {
  editor->SetBounds(0, 0, 300, 100);
  for (int i = 0; i < 20; ++i) AddText(*editor, "line " + std::to_string(i) + " of the contract");
  editor->FormatTail();
  TRichEditValue* v = editor->GetValue();
  ASSERT_GT(v->DocHeight, editor->ClientHeight());
  editor->VScrollTo(4);  // the document is scrolled: client and document points differ
  ASSERT_EQ(v->GetVScrollPos(), 40);
  auto itemAt = [&](Integer x, Integer y, Integer& item, Integer& offset) {
    bool answer = false;
    TkxCusRichValue* doc = nullptr;
    v->GetItemAtPoint(x + v->GetHScrollPos(), y + v->GetVScrollPos(), answer, false, offset, item,
                      doc);
    EXPECT_EQ(doc, v);
  };
  Integer item = -1, offset = -1;
  itemAt(30, 25, item, offset);
  ASSERT_GE(item, 0);
  editor->DeliverMessage(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(30, 25));
  editor->DeliverMessage(WM_LBUTTONUP, 0, MakeLParam(30, 25));
  Integer si = -1, so = -1, ei = -1, eo = -1;
  v->GetSelectionBounds(si, so, ei, eo, true);
  EXPECT_EQ(si, item);
  EXPECT_EQ(so, offset);
  EXPECT_EQ(ei, item);
  EXPECT_EQ(eo, offset);

  // A drag selects from the press to the release, as hit testing places both ends.
  Integer item2 = -1, offset2 = -1;
  itemAt(60, 70, item2, offset2);
  ASSERT_GT(item2, item);
  editor->DeliverMessage(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(30, 25));
  editor->DeliverMessage(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(60, 70));
  editor->DeliverMessage(WM_LBUTTONUP, 0, MakeLParam(60, 70));
  editor->GetSelectionBounds(si, so, ei, eo, true);
  EXPECT_EQ(si, item);
  EXPECT_EQ(so, offset);
  EXPECT_EQ(ei, item2);
  EXPECT_EQ(eo, offset2);
  EXPECT_TRUE(editor->SelectionExists());

  editor->SelectAll();
  editor->GetSelectionBounds(si, so, ei, eo, true);
  EXPECT_EQ(si, 0);
  EXPECT_EQ(ei, editor->GetItemCount() - 1);
  editor->SetSelectionBounds(2, 1, 2, 1);
  EXPECT_FALSE(editor->SelectionExists());
}

}  // namespace
}  // namespace kx
