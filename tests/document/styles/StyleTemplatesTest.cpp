/*
 * Exercises style templates from naming to streaming. A template holds text and paragraph values
 * plus masks of the properties it really sets; applying it fills a style from the template, then
 * its parents, then the template named "Usually", and last the sheet's style 0. Properties flagged
 * on the style as changed by hand are held back unless a reset is asked for. Parents are linked by
 * ID, so the stream tests check that the IDs survive and that the links are rebuilt from them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "core/KxErrors.h"
#include "document/styles/StyleSheet.h"
#include "document/styles/StyleTemplates.h"
#include "platform/classes/Filer.h"
#include "platform/rtl/Streams.h"

namespace kx {
namespace {

using namespace std::string_literals;

// Both class registrations run before each test because the stream tests read and write these
// classes. Style 0 gets values unlike those in the templates, so a test can tell when a property
// fell through to the sheet.
class StyleTemplates : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterStyleSheetClasses();
    RegisterStyleTemplateClasses();
    sheet.kxTextFormats.GetItem(0)->Size = 10;
    sheet.kxTextFormats.GetItem(0)->FontName = "Sheet";
    sheet.kxTextFormats.GetItem(0)->Color = clGreen;
  }
  // Declared before the set, so the sheet is destroyed after the set that points to it.
  TFormat sheet;
  TFormatMobanSet set{&sheet};
};

// The default follows the name at every rename, and deleting the template clears it, so GetDefault
// leaves no dangling pointer behind.
TEST_F(StyleTemplates, UsuallyIsTheDefault) {
  TFormatMoBAN* t = set.Add();
  t->SetName("Usually");
  EXPECT_EQ(set.GetDefault(), t);
  t->SetName("Other");
  EXPECT_EQ(set.GetDefault(), nullptr);
  t->SetName("Usually");
  delete t;
  EXPECT_EQ(set.GetDefault(), nullptr);
}

TEST_F(StyleTemplates, NamesFromThePatternSkipTakenOnes) {
  set.DefStyleName = "Style %d";
  TFormatMoBAN* a = set.Add();
  EXPECT_EQ(a->GetName(), "Style 1");
  TFormatMoBAN* b = set.Add();
  EXPECT_EQ(b->GetName(), "Style 2");
  // This frees "Style 2", but the next name is still "Style 4": numbering goes on from where it
  // stood and does not fill gaps.
  b->SetName("Style 3");
  EXPECT_EQ(set.Add()->GetName(), "Style 4");  // 3 is taken
  EXPECT_EQ(set.Add()->GetName(), "Style 5");
}

// A pattern without a placeholder (or an empty one) gives one text for every number: the search
// ends and a number is added.
TEST_F(StyleTemplates, PatternWithoutPlaceholderEndsWithANumber) {
  for (const char* pattern : {"Style", "", "%s bad"}) {
    SCOPED_TRACE(pattern);
    TFormatMobanSet s(&sheet);
    s.DefStyleName = pattern;
    std::set<std::string> names;
    for (int i = 0; i < 5; ++i) names.insert(s.Add()->GetName());
    // Five different names show that each search ended and that none repeated an earlier name.
    EXPECT_EQ(names.size(), 5u);
  }
}

TEST_F(StyleTemplates, ApplyKeepsHandMadeChangesUnlessReset) {
  TFormatMoBAN* t = set.Add();
  t->TextStyle()->Size = 20;
  t->ValidTextProperties = tiA1;  // Size only
  TFontEx* style = sheet.kxTextFormats.Add();
  style->Size = 14;
  style->FontName = "Mine";
  style->Color = clRed;
  style->ModifiedProperties = tiA1 | tiA0;  // size and face changed by hand

  // Without a reset both flagged properties stay: Size remains 14 although the template sets 20.
  // Color is not flagged, and with no "Usually" template in the set it comes from style 0.
  t->ApplyToTextStyle(style, nullptr, false);
  EXPECT_EQ(style->Size, 14);
  EXPECT_EQ(style->FontName, "Mine");
  EXPECT_EQ(style->Color, clGreen);  // the rest from the sheet's style 0

  // A reset overrides only what the template sets. Size becomes 20 and loses its flag; the face is
  // outside the template's mask, so "Mine" and its flag tiA0 remain.
  t->ApplyToTextStyle(style, nullptr, true);
  EXPECT_EQ(style->Size, 20);
  EXPECT_EQ(style->ModifiedProperties, TTextInfosC(tiA0));
  EXPECT_EQ(style->StyleTemplateId, t->GetId());
  EXPECT_EQ(style->FontName, "Mine");
}

// Each property comes from the nearest template whose mask holds it: Size 30 from the child, the
// face from the parent although the default sets one too, and the colour from the default, as
// neither of the others sets it.
TEST_F(StyleTemplates, ParentsAndDefaultSupplyTheRest) {
  TFormatMoBAN* def = set.Add();
  def->SetName("Usually");
  def->TextStyle()->Color = clBlue;
  def->TextStyle()->FontName = "Default";
  def->ValidTextProperties = tiAB5 | tiA0;
  TFormatMoBAN* parent = set.Add();
  parent->TextStyle()->FontName = "Parent";
  parent->ValidTextProperties = tiA0;
  TFormatMoBAN* child = set.Add();
  child->SetParentId(parent->GetId());
  child->TextStyle()->Size = 30;
  child->ValidTextProperties = tiA1;
  EXPECT_EQ(child->GetParent(), parent);

  TFontEx* style = sheet.kxTextFormats.Add();
  child->ApplyToTextStyle(style, nullptr, true);
  EXPECT_EQ(style->Size, 30);
  EXPECT_EQ(style->FontName, "Parent");
  EXPECT_EQ(style->Color, clBlue);

  // A cycle is refused.
  EXPECT_THROW(parent->SetParentId(child->GetId()), EmyRichEditError);
  // The refused call changes nothing: the ID is still -1, which means no parent.
  EXPECT_EQ(parent->GetParentId(), -1);
  // A freed parent leaves its children without one.
  delete parent;
  EXPECT_EQ(child->GetParentId(), -1);
  EXPECT_EQ(child->GetParent(), nullptr);
}

TEST_F(StyleTemplates, ParagraphKeepsItsHandMadeBiDiMode) {
  TFormatMoBAN* def = set.Add();
  def->SetName("Usually");
  def->ParaStyle()->BiDiMode = kxbdRToL;
  def->ParaStyle()->LineSpacing = 200;
  // Paragraph properties are spread over two masks: item 8, the line spacing, belongs to the first
  // and item 34, the BiDi mode, to the second. Both must be filled for the default to supply both
  // values.
  def->ValidParaProperties1 = SectionInfos1(sci(8));
  def->ValidParaProperties2 = SectionInfos2(sci(34));
  TFormatMoBAN* t = set.Add();
  t->ParaStyle()->FirstIndent = 5;
  t->ValidParaProperties1 = SectionInfos1(sci(0));
  TParagra* p = sheet.kxSegFormats.Add();
  p->BiDiMode = kxbdLToR;
  p->ModifiedProperties2 = SectionInfos2(sci(34));
  // The template itself sets only the first indent. The line spacing of 200 arrives from the
  // default, while the default's BiDi mode is stopped by the flag on the paragraph style.
  t->ApplyToParaStyle(p, false);
  EXPECT_EQ(p->FirstIndent, 5);
  EXPECT_EQ(p->LineSpacing, 200);
  EXPECT_EQ(int(p->BiDiMode), int(kxbdLToR));
  // The default applied on its own resets: the hand-made change goes.
  set.ApplyDefaultToParaStyle(p);
  EXPECT_EQ(int(p->BiDiMode), int(kxbdRToL));
  EXPECT_EQ(p->ModifiedProperties2, 0);
}

TEST_F(StyleTemplates, StreamCarriesIdsAndRefusesSheetProperties) {
  TFormatMoBAN* a = set.Add();
  a->SetName("A");
  a->TextStyle()->Size = 22;
  a->ValidTextProperties = tiA1;
  TFormatMoBAN* b = set.Add();
  b->SetName("B");
  b->SetParentId(a->GetId());
  TMemoryStream ms;
  WriteCollection(ms, &set);
  EXPECT_EQ(ms.Bytes().find("StyleName"), std::string::npos);

  TFormatMobanSet back(&sheet);
  // Writing left the position at the end, so the stream is rewound before it is read.
  ms.SetPosition(0);
  ReadCollection(ms, &back);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.GetItem(0)->GetId(), a->GetId());
  EXPECT_EQ(back.GetItem(0)->TextStyle()->Size, 22);
  EXPECT_EQ(back.GetItem(1)->GetParentId(), a->GetId());

  // A stream that sets a template style's StyleName does not load.
  std::string bad = "\x0e\x01\x13TextStyle.StyleName\x06\x01x\x00\x00"s;
  TMemoryStream badStream(bad);
  TFormatMobanSet refused(&sheet);
  EXPECT_ANY_THROW(ReadCollection(badStream, &refused));
}

// The sheet owns its templates; reading a sheet makes no names and links the parents afterwards.
TEST_F(StyleTemplates, SheetStreamLinksParentsWhenLoaded) {
  TFormat source;
  source.SetName("Sheet1");
  TFormatMoBAN* a = source.StyleTemplates()->Add();
  a->SetName("A");
  TFormatMoBAN* b = source.StyleTemplates()->Add();
  b->SetName("B");
  b->SetParentId(a->GetId());
  ASSERT_EQ(b->GetParent(), a);
  TMemoryStream ms;
  WriteComponent(ms, &source);

  TFormat back;
  ms.SetPosition(0);
  ReadComponent(ms, &back);
  TFormatMobanSet* set2 = back.StyleTemplates();
  ASSERT_EQ(set2->Count(), 2);
  EXPECT_EQ(set2->GetItem(0)->GetName(), "A");
  EXPECT_EQ(set2->GetItem(1)->GetName(), "B");
  // The link must lead to the template inside the newly read sheet, found again through the stored
  // parent ID.
  EXPECT_EQ(set2->GetItem(1)->GetParent(), set2->GetItem(0));
  ASSERT_NE(set2->GetItem(0)->Children(), nullptr);
  EXPECT_EQ(set2->GetItem(0)->Children()->size(), 1u);
}

}  // namespace
}  // namespace kx
