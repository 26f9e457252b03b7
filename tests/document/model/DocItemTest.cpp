/*
 * Checks the rules that document items keep: which option bits exclude one another, how the style
 * number MaxInt is resolved through the paragraph style, and what creating, cloning, style
 * renumbering and property lines do with good and bad input. The tests build items directly or
 * through CreateDocItem, drive them and compare fields; TTestValue plays the document and records
 * insert notifications. The item class registry is shared by the whole process, so what one test
 * registers can be seen by a later one.
 */
#include <gtest/gtest.h>

#include <memory>

#include "../TestValue.h"
#include "document/model/DocItem.h"
#include "document/model/TextItem.h"
#include "document/styles/StyleSheet.h"
#include "platform/rtl/Streams.h"

namespace kx {
namespace {

using test::TTestBox;
using test::TTestValue;
using test::TTestWholeLine;

enum Op { Cont, Page, Line, NoCont, NoPage, NoLine };

struct OptionCase {
  const char* Name;
  bool WholeLine;
  Byte Start;
  std::vector<Op> Ops;
  Byte Expected;
};

TEST(ItemOptions, BreakBitsStayExclusive) {
  // Bit 1 is continue, 2 page break, 4 line break and 8 unicode. Setting page clears line, but
  // setting line leaves page alone, so the order matters: page then line goes 0, 2, 6, while line
  // then page goes 0, 4, 2. Starting from 8, the sequence continue, page, line goes 9, 0x0A, 0x0E.
  const OptionCase cases[] = {
      {"page then line keeps both", false, 0, {Page, Line}, 0x06},
      {"line then page keeps page only", false, 0, {Line, Page}, 0x02},
      {"continue clears page and line", false, 0x06, {Cont}, 0x01},
      {"line clears continue", false, 0x01, {Line}, 0x04},
      {"page clears continue", false, 0x01, {Page}, 0x02},
      {"unicode bit survives everything", false, 0x08, {Cont, Page, Line}, 0x0E},
      {"line on a whole-line item stays clear", true, 0, {Line}, 0x00},
      {"line on a whole-line item clears a set bit", true, 0x04, {Line}, 0x00},
      {"false clears only its bit", false, 0x0F, {NoPage}, 0x0D},
      {"no line", false, 0x0C, {NoLine}, 0x08},
      {"no continue", false, 0x09, {NoCont}, 0x08},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TCusDocElement> item;
    // A whole-line item takes no line break: asking for one clears bit 4 even when it was already
    // set, so these rows need the other class.
    if (c.WholeLine)
      item.reset(new TTestWholeLine());
    else
      item.reset(new TDocStringEle());
    item->ItemOptions = c.Start;
    for (Op op : c.Ops) {
      switch (op) {
        case Cont: item->SetContinuesPrev(true); break;
        case Page: item->SetPageBreakBefore(true); break;
        case Line: item->SetLineBreakBefore(true); break;
        case NoCont: item->SetContinuesPrev(false); break;
        case NoPage: item->SetPageBreakBefore(false); break;
        case NoLine: item->SetLineBreakBefore(false); break;
      }
    }
    EXPECT_EQ(item->ItemOptions, c.Expected) << c.Name;
  }
}

TEST(ItemOptions, StartsParagraph) {
  TDocStringEle item;
  // Bits 1 and 4 stop an item from starting a paragraph. A page break (2) still starts one, and
  // the unicode bit (8) has no say.
  const std::pair<Byte, bool> cases[] = {{0, true}, {2, true}, {8, true}, {1, false}, {4, false}};
  for (auto [bits, starts] : cases) {
    item.ItemOptions = bits;
    EXPECT_EQ(item.StartsParagraph(), starts) << int(bits);
  }
}

TEST(ItemStyle, EffectiveStyleResolvesMaxInt) {
  TFormat sheet;  // emptied: the cases below build their own styles
  sheet.kxTextFormats.Clear();
  sheet.kxSegFormats.Clear();
  sheet.kxSegFormats.Add()->DefStyleNo = -1;
  sheet.kxSegFormats.Add()->DefStyleNo = 3;
  TDocStringEle item;
  // MaxInt means the default style of the item's paragraph, so ParaNo decides the result.
  // Paragraph style 0 has DefStyleNo -1, which falls back to text style 0; paragraph style 1 gives
  // 3.
  item.StyleNo = MaxInt;
  item.ParaNo = 0;
  EXPECT_EQ(item.GetEffectiveStyleNo(&sheet), 0);
  item.ParaNo = 1;
  EXPECT_EQ(item.GetEffectiveStyleNo(&sheet), 3);
  item.StyleNo = 5;
  EXPECT_EQ(item.GetEffectiveStyleNo(&sheet), 5);
}

TEST(ItemTraits, BaseAndWholeLineAnswers) {
  TTestBox box;
  TTestWholeLine rule;
  for (Integer t = 0; t <= 15; ++t) {
    bool base = t == 1 || t == 2 || t >= 13;
    EXPECT_EQ(box.QueryFlag(t), base) << t;
    EXPECT_EQ(rule.QueryFlag(t), t == 0 || base) << t;
  }
  for (Integer t = 0; t <= 5; ++t) EXPECT_EQ(box.QueryFlagEx(t, nullptr), t == 0) << t;
}

TEST(ItemTraits, TextItemAnswersJumpOfEffectiveStyle) {
  TFormat sheet;  // emptied: the cases below build their own styles
  sheet.kxTextFormats.Clear();
  sheet.kxSegFormats.Clear();
  sheet.kxTextFormats.Add();                  // 0 plain
  sheet.kxTextFormats.Add()->Jump = true;     // 1 link, not hover-sensitive
  // The link is reached in two steps: MaxInt leads to paragraph style 0, whose DefStyleNo 1 names
  // the text style with Jump set.
  sheet.kxSegFormats.Add()->DefStyleNo = 1;
  TDocStringEle item;
  item.StyleNo = MaxInt;  // the paragraph's default: style 1
  EXPECT_TRUE(item.QueryFlagEx(1, &sheet));
  EXPECT_TRUE(item.QueryFlagEx(2, &sheet));
  EXPECT_TRUE(item.QueryFlagEx(4, &sheet));
  // Question 3 depends on the colours too: a link whose look does not change under the mouse
  // answers false, until HoverColor is set below.
  EXPECT_FALSE(item.QueryFlagEx(3, &sheet));
  EXPECT_TRUE(item.QueryFlagEx(0, &sheet));
  sheet.HoverColor = 0xFF;  // now hovering changes the colour
  EXPECT_TRUE(item.QueryFlagEx(3, &sheet));
  item.StyleNo = 0;
  for (Integer t = 1; t <= 5; ++t) EXPECT_FALSE(item.QueryFlagEx(t, &sheet)) << t;
}

TEST(ItemFactory, CreatesTextItemsAndRefusesUnknownKinds) {
  TTestValue doc;
  // CreateDocItem hands over a raw pointer that the caller must delete, hence the unique_ptr. A
  // style number such as 7 makes a text item.
  std::unique_ptr<TCusDocElement> text(CreateDocItem(7, &doc));
  ASSERT_NE(text, nullptr);
  EXPECT_NE(dynamic_cast<TDocStringEle*>(text.get()), nullptr);
  EXPECT_EQ(text->StyleNo, 7);
  EXPECT_EQ(text->FirstLine, -1);
  std::unique_ptr<TCusDocElement> maxItem(CreateDocItem(MaxInt, &doc));
  EXPECT_EQ(maxItem->StyleNo, MaxInt);
  for (Integer kind : {-2, -7, -8, -9, -99})
    EXPECT_EQ(CreateDocItem(kind, &doc), nullptr) << kind;
}

TEST(ItemFactory, RegistryRules) {
  // InitDocItemClasses pairs with FreeDocItemClasses at the end, which drops kind -61 again so
  // that it does not leak into other tests.
  InitDocItemClasses();
  auto wholeLine = DocItemClassOf<TTestWholeLine>("TTestWholeLine");
  auto box = DocItemClassOf<TTestBox>("TTestBox");
  RegisterDocItemClass(-61, wholeLine);
  EXPECT_NO_THROW(RegisterDocItemClass(-61, wholeLine));  // same class again: nothing
  struct Bad {
    Integer StyleNo;
    TDocItemClass Class;
  };
  // -61 is refused because another class holds it, the other four because of the number itself. 0
  // and 5 would clash with text style numbers.
  const Bad bad[] = {{-61, box}, {-9, box}, {-1, box}, {0, box}, {5, box}};
  for (const auto& b : bad) {
    try {
      RegisterDocItemClass(b.StyleNo, b.Class);
      ADD_FAILURE() << "no error for " << b.StyleNo;
    } catch (const EmyRichEditError& e) {
      EXPECT_EQ(e.Message, "Inner Error");
    }
  }
  TTestValue doc;
  std::unique_ptr<TCusDocElement> item(CreateDocItem(-61, &doc));
  ASSERT_NE(item, nullptr);
  EXPECT_NE(dynamic_cast<TTestWholeLine*>(item.get()), nullptr);
  EXPECT_EQ(item->StyleNo, -61);
  FreeDocItemClasses();
  EXPECT_EQ(CreateDocItem(-61, &doc), nullptr);
}

TEST(ItemFactory, BuiltinKindsComeFromTheirUnits) {
  TTestValue doc;
  SetBuiltinDocItemClass(kxsPicture, DocItemClassOf<TTestBox>("TTestBox"));
  std::unique_ptr<TCusDocElement> item(CreateDocItem(kxsPicture, &doc));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->StyleNo, kxsPicture);
  EXPECT_EQ(static_cast<TSquareEle*>(item.get())->Spacing, 1);
  // Built-in kinds form a fixed set: -2 is not one of them and throws here, while CreateDocItem
  // just returns null for it.
  EXPECT_THROW(SetBuiltinDocItemClass(-2, DocItemClassOf<TTestBox>("TTestBox")), EmyRichEditError);
}

TEST(ItemClone, CopiesFieldsCheckpointAndTag) {
  for (bool stringTags : {false, true}) {
    for (bool withCheckpoint : {false, true}) {
      SCOPED_TRACE(testing::Message() << "string tags " << stringTags << ", checkpoint "
                                      << withCheckpoint);
      // Option 0x80 tells the document that tags are strings; it must agree with how src.Tag and
      // cp.Tag are filled below.
      TTestValue doc(nullptr, stringTags ? 0x80 : 0);
      TTestBox src;
      src.StyleNo = kxsPicture;
      src.ParaNo = 4;
      src.ItemOptions = 0x0C;
      src.Hint = "hint";
      src.Extra = 42;
      src.Spacing = 5;
      src.Unremovable = 1;
      src.JumpIndex = 9;
      src.Tag = stringTags ? TkxTag::FromString("tag text") : TkxTag(77);
      TkxExamFlag cp;
      cp.Name = "cp";
      cp.RaiseEvent = 1;
      cp.Persist = 1;
      cp.Tag = stringTags ? TkxTag::FromString("cp tag") : TkxTag(5);
      cp.Item = &src;
      cp.Next = &cp;  // links are never copied
      src.Checkpoint = &cp;

      std::unique_ptr<TCusDocElement> clone(CloneDocItem(src, &doc, withCheckpoint));
      auto* c = dynamic_cast<TTestBox*>(clone.get());
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->StyleNo, kxsPicture);
      EXPECT_EQ(c->ParaNo, 4);
      EXPECT_EQ(c->ItemOptions, 0x0C);
      EXPECT_EQ(c->Hint, "hint");
      EXPECT_EQ(c->Extra, 42);
      EXPECT_EQ(c->Spacing, 5);
      EXPECT_EQ(c->Unremovable, 1);
      if (stringTags) {
        EXPECT_EQ(c->Tag.AsString(), "tag text");
        // Equal text at a different address: source and copy must not share one string buffer.
        EXPECT_NE(c->Tag.StringPtr(), src.Tag.StringPtr());
      } else {
        EXPECT_EQ(c->Tag.AsInteger(), 77);
        EXPECT_FALSE(c->Tag.HasString());
      }
      if (withCheckpoint) {
        ASSERT_NE(c->Checkpoint, nullptr);
        EXPECT_NE(c->Checkpoint, &cp);
        EXPECT_EQ(c->Checkpoint->Name, "cp");
        EXPECT_EQ(c->Checkpoint->RaiseEvent, 1);
        EXPECT_EQ(c->Checkpoint->Persist, 1);
        EXPECT_EQ(c->Checkpoint->Next, nullptr);
        EXPECT_EQ(c->Checkpoint->Item, c);
        if (stringTags) {
          EXPECT_EQ(c->Checkpoint->Tag.AsString(), "cp tag");
          EXPECT_NE(c->Checkpoint->Tag.StringPtr(), cp.Tag.StringPtr());
        } else {
          EXPECT_EQ(c->Checkpoint->Tag.AsInteger(), 5);
        }
        // An item does not free its checkpoint, which is why src may point to one on the stack and
        // why the clone's own copy is deleted by hand.
        delete c->Checkpoint;
      } else {
        EXPECT_EQ(c->Checkpoint, nullptr);
      }
    }
  }
}

TEST(StyleUsage, PrepareOnceMarksStandardAndDefaultUnicode) {
  TFormat sheet;  // emptied: the cases below build their own styles
  sheet.kxTextFormats.Clear();
  sheet.kxSegFormats.Clear();
  // Four text styles, with 2 made standard and 3 named as DefUnicodeStyle. Both are marked at
  // once, giving 0, 0, 1, 1, so they count as used even when no item refers to them.
  for (int i = 0; i < 4; ++i) sheet.kxTextFormats.Add()->Standard = false;
  sheet.kxTextFormats.GetItem(2)->Standard = true;
  sheet.kxSegFormats.Add();
  sheet.kxSegFormats.Add()->Standard = false;
  sheet.DefUnicodeStyle = 3;
  TStyleUsageLists usage;
  usage.ConvertTextStyles = true;
  usage.ConvertParaStyles = true;
  PrepareStyleUsage(usage, &sheet);
  EXPECT_EQ(usage.TextStyles.Values(), (std::vector<Integer>{0, 0, 1, 1}));
  EXPECT_EQ(usage.ParaStyles.Values(), (std::vector<Integer>{1, 0}));
  EXPECT_EQ(usage.ListStyles.GetCount(), 0);
  // A value that differs from the prepared one: if the second call rebuilt the list, 0 would be
  // back here.
  usage.TextStyles.SetItem(0, 7);
  PrepareStyleUsage(usage, &sheet);  // prepared: nothing is rebuilt
  EXPECT_EQ(usage.TextStyles.GetItem(0), 7);

  // A fresh object is needed because usage is already prepared and would be skipped. With four
  // text styles, 9 is out of range, and the call corrects the sheet itself to -1.
  TStyleUsageLists bad;
  bad.ConvertTextStyles = true;
  sheet.DefUnicodeStyle = 9;
  PrepareStyleUsage(bad, &sheet);
  EXPECT_EQ(sheet.DefUnicodeStyle, -1);
}

TEST(StyleUsage, TextItemMarksAndRenumbers) {
  TStyleUsageLists usage;
  usage.TextStyles.Fill(0, 6);
  usage.ParaStyles.Fill(0, 3);
  TDocStringEle a, b;
  a.StyleNo = 4;
  a.ParaNo = 2;
  b.StyleNo = MaxInt;
  b.ParaNo = 0;
  a.MarkUsedStyles(usage);
  b.MarkUsedStyles(usage);
  EXPECT_EQ(usage.TextStyles.Values(), (std::vector<Integer>{0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(usage.ParaStyles.Values(), (std::vector<Integer>{1, 0, 1}));
  // Two deleted text styles below 4, one paragraph style below 2.
  usage.TextStyles.Fill(1, 6);
  // For renumbering, an entry holds 1 plus the number of deleted styles below it, and the new
  // number is old - entry + 1: 4 - 3 + 1 = 2 for the text style and 2 - 2 + 1 = 1 for the
  // paragraph style.
  usage.TextStyles.SetItem(4, 3);
  usage.ParaStyles.Fill(1, 3);
  usage.ParaStyles.SetItem(2, 2);
  a.RemapStyles(usage);
  b.RemapStyles(usage);
  EXPECT_EQ(a.StyleNo, 2);
  EXPECT_EQ(a.ParaNo, 1);
  EXPECT_EQ(b.StyleNo, MaxInt);
}

TEST(TextItem, ReadsOptionalQuotedHint) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""}, {"   ", ""}, {" \"a hint\"", "a hint"}, {" \"say \"\"hi\"\"\"", "say \"hi\""}};
  for (auto [rest, hint] : cases) {
    TDocStringEle item;
    size_t cursor = 0;
    EXPECT_TRUE(item.ReadHeaderParam(rest, cursor, nullptr));
    EXPECT_EQ(item.Hint, hint) << rest;
  }
}

TEST(ItemBase, PropertiesAndNotifications) {
  TTestValue doc;
  TTestBox box;
  AnsiString v;
  EXPECT_EQ(box.GetPropLineCount(), 0);
  EXPECT_TRUE(box.SetStrProp(1, "h"));
  EXPECT_FALSE(box.SetStrProp(2, "x"));
  EXPECT_TRUE(box.GetStrProp(1, v));
  EXPECT_EQ(v, "h");
  EXPECT_EQ(box.GetPropLineCount(), 1);
  Integer iv = 0;
  // String and integer properties are looked up separately: number 1 exists as a string but not as
  // an integer.
  EXPECT_FALSE(box.GetIntProp(1, iv));
  EXPECT_EQ(box.GetBreakPosition(17), 17);
  TDeviceScale printer{96, 96, 600, 600};
  EXPECT_EQ(box.GetMinWidth(nullptr, nullptr), 20);
  // Widths scale from screen to printer resolution: 20 * 600 / 96 = 125.
  EXPECT_EQ(box.GetMinWidth(&printer, nullptr), 125);
  Integer x = 5, d = 5, h = 0;
  box.CalcSize(100, nullptr, false, nullptr, nullptr, nullptr, x, d, h);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(d, 1);
  AnsiString text = "t";
  box.BeforeInsert(&doc, text);
  box.AfterInsert(&doc, 0);
  box.BeforeInsert(nullptr, text);  // no document: nothing
  ASSERT_EQ(doc.Actions.size(), 2u);
  EXPECT_EQ(doc.Actions[0].Kind, kxiaBeforeInsert);
  EXPECT_EQ(doc.Actions[0].Text, "t");
  EXPECT_EQ(doc.Actions[1].Kind, kxiaAfterInsert);
  EXPECT_EQ(doc.Actions[1].Text, "");
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

TEST(PropertyLines, WriteCountAndReadBack) {
  test::TTestBox box;
  box.Create(nullptr);
  EXPECT_EQ(box.GetPropLineCount(), 0);
  // The value itself has an = sign, so reading back must split the line at the first one only.
  box.Hint = "h=1";
  box.Unremovable = 1;
  box.VShift = -20;
  box.VShiftAbs = 1;
  box.Spacing = 4;
  TStringStream out;
  box.WritePropLines(out, nullptr);
  // The order of the lines is fixed and each ends in CR LF. Properties still at their initial
  // value are left out, which is why the count was 0 before and is 5 after.
  EXPECT_EQ(out.DataString(),
            "hint=h=1\r\nunremovable=1\r\nvshift=-20\r\nvshiftabs=1\r\nspacing=4\r\n");
  EXPECT_EQ(box.GetPropLineCount(), 5);

  test::TTestBox back;
  back.Create(nullptr);
  for (const char* line : {"hint=h=1", "unremovable=1", "vshift=-20", "vshiftabs=1",
                           "spacing=4", "width=5", "nosuchkey=3", "=7"}) {
    TItemRecordRead read;
    EXPECT_TRUE(back.ReadData(line, nullptr, read));
  }
  EXPECT_EQ(back.Hint, "h=1");
  EXPECT_EQ(back.Unremovable, 1);
  EXPECT_EQ(back.VShift, -20);
  EXPECT_EQ(back.VShiftAbs, 1);
  EXPECT_EQ(back.Spacing, 4);
  ReadPropLine(back, "spacing=-3");  // a negative spacing is kept as 0
  EXPECT_EQ(back.Spacing, 0);
  ReadPropLine(back, "vshift=abc");  // not a number: 0
  EXPECT_EQ(back.VShift, 0);
  ReadPropLine(back, "spacing=6");
  ReadPropLine(back, "spacing");  // no "=": not a property line, nothing changes
  EXPECT_EQ(back.Spacing, 6);
}

}  // namespace
}  // namespace kx
