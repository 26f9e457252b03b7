#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "../LayoutHost.h"
#include "platform/rtl/CodePage.h"

namespace kx::test {
namespace {

// left, top, width, height, item, offset, length, new line
using L = std::tuple<Integer, Integer, Integer, Integer, Integer, Integer, Integer, Integer>;

std::vector<L> Dump(TLayoutDoc& d) {
  std::vector<L> out;
  for (Integer i = 0; i < d.Lines.Count(); ++i) {
    TCanvasLine* l = d.Lines[i];
    out.emplace_back(l->Left, l->Top, l->Width, l->Height, l->ItemNo, l->Offset, l->Length,
                     l->FromNewLine);
  }
  return out;
}

std::vector<Integer> FirstLines(TLayoutDoc& d) {
  std::vector<Integer> out;
  for (Integer i = 0; i < d.ItemCount(); ++i) out.push_back(d.GetItem(i)->FirstLine);
  return out;
}

// A paragraph: its text and whether it starts a new paragraph (False: continues the line).
using Para = std::pair<std::string, bool>;

void Fill(TLayoutDoc& d, const std::vector<Para>& paras) {
  d.Sheet.kxTextFormats.GetItem(0)->Unicode = false;
  d.Sheet.kxSegFormats.GetItem(0)->SpaceAfter = 3;
  d.Sheet.kxSegFormats.GetItem(0)->kxGapBefore = 2;
  for (const Para& p : paras) d.Add(p.first, 0, 0, p.second);
}

struct Edit {
  const char* Name;
  std::vector<Para> Before;
  std::vector<Para> After;
  // Applies the edit to the items; returns the first and last old draw line it touched.
  std::function<std::pair<Integer, Integer>(TLayoutDoc&)> Apply;
  Integer ItemDelta;
};

std::pair<Integer, Integer> LinesOf(TLayoutDoc& d, Integer item) {
  Integer first = d.GetItem(item)->FirstLine, last = first;
  while (last + 1 < d.Lines.Count() && d.Lines[last + 1]->ItemNo == item) ++last;
  return {first, last};
}

std::function<std::pair<Integer, Integer>(TLayoutDoc&)> SetText(Integer item, const char* text) {
  return [=](TLayoutDoc& d) {
    auto r = LinesOf(d, item);
    d.SetItemText(item, Utf8ToAnsi(text));
    return r;
  };
}

TEST(PartialLayoutTest, AfterEachEditTheLinesEqualAFullLayout) {
  const std::vector<Para> three = {{"aaaa bbbb cccc", true}, {"dddd eeee", true},
                                   {"ffff gggg hhhh iiii", true}};
  const std::vector<Edit> edits = {
      {"a character typed in the middle paragraph", three,
       {{"aaaa bbbb cccc", true}, {"dddd eeeex", true}, {"ffff gggg hhhh iiii", true}},
       SetText(1, "dddd eeeex"), 0},
      {"the middle paragraph grows by a line", three,
       {{"aaaa bbbb cccc", true}, {"dddd eeee jjjj kkkk llll", true},
        {"ffff gggg hhhh iiii", true}},
       SetText(1, "dddd eeee jjjj kkkk llll"), 0},
      {"the first paragraph shrinks by a line", three,
       {{"aaaa", true}, {"dddd eeee", true}, {"ffff gggg hhhh iiii", true}},
       SetText(0, "aaaa"), 0},
      {"the last paragraph changes", three,
       {{"aaaa bbbb cccc", true}, {"dddd eeee", true}, {"ffff", true}}, SetText(2, "ffff"), 0},
      {"Enter splits the middle paragraph (one item more)", three,
       {{"aaaa bbbb cccc", true}, {"dddd", true}, {"eeee", true}, {"ffff gggg hhhh iiii", true}},
       [](TLayoutDoc& d) {
         auto r = LinesOf(d, 1);
         d.SetItemText(1, "dddd");
         auto* item = new TDocStringEle();
         item->Create(&d);
         item->ParaNo = 0;
         AnsiString text = "eeee";
         Integer at = 2;
         d.InsertItemAt(at, text, item);
         return r;
       },
       1},
      {"the last item is deleted", three,
       {{"aaaa bbbb cccc", true}, {"dddd eeee", true}},
       [](TLayoutDoc& d) {
         auto r = LinesOf(d, 2);
         d.DeleteItems(2, 1);
         r.first = d.GetItem(1)->FirstLine;
         return r;
       },
       -1},
      {"an item inside a line is deleted", {{"aaaa", true}, {"bb", false}, {"cc", false}, {"dddd", true}},
       {{"aaaa", true}, {"cc", false}, {"dddd", true}},
       [](TLayoutDoc& d) {
         auto r = LinesOf(d, 1);
         d.DeleteItems(1, 1);
         return r;
       },
       -1},
      {"a continued item grows and wraps", {{"aaaa", true}, {"bb", false}, {"dddd", true}},
       {{"aaaa", true}, {"bb bbbb bbbb bbbb", false}, {"dddd", true}},
       SetText(1, "bb bbbb bbbb bbbb"), 0},
  };
  for (const Edit& e : edits) {
    TLayoutDoc partial(80, 400);
    Fill(partial, e.Before);
    partial.Layout();
    auto [first, last] = e.Apply(partial);
    partial.ReformatParagraphs(first, last, e.ItemDelta);

    TLayoutDoc full(80, 400);
    Fill(full, e.After);
    full.Layout();
    EXPECT_EQ(Dump(partial), Dump(full)) << e.Name;
    EXPECT_EQ(FirstLines(partial), FirstLines(full)) << e.Name;
    EXPECT_EQ(partial.DocHeight, full.DocHeight) << e.Name;
    EXPECT_EQ(partial.Lines.GapCount, 0) << e.Name;
  }
}

TEST(PartialLayoutTest, LinesBelowKeepTheirObjects) {
  TLayoutDoc d(80, 400);
  Fill(d, {{"aaaa", true}, {"bbbb", true}, {"cccc", true}, {"dddd", true}});
  d.Layout();
  TCanvasLine* below = d.Lines[3];
  const Integer top = below->Top;
  d.SetItemText(1, "bbbbx");
  d.ReformatParagraphs(1, 1, 0);
  EXPECT_EQ(d.Lines[3], below);
  EXPECT_EQ(below->Top, top);
}

TEST(PartialLayoutTest, ParaLineRangeWidensToNeighbourParagraphs) {
  TLayoutDoc d(80, 400);
  Fill(d, {{"aaaa bbbb cccc", true}, {"dddd", true}, {"ee", false}, {"ffff", true},
           {"gggg", true}});
  d.Layout();
  // Lines: 0-1 para 0, 2-3 para 1 (dddd, ee), 4 para 2, 5 para 3.
  ASSERT_EQ(d.Lines.Count(), 6);
  Integer first = -1, last = -1;
  d.GetParaLineRange(3, 3, last, first);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 4);
}

}  // namespace
}  // namespace kx::test
