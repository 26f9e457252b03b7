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
using TLineRow = std::tuple<Integer, Integer, Integer, Integer, Integer, Integer, Integer, Integer>;

std::vector<TLineRow> DumpLines(TLayoutDoc& d) {
  std::vector<TLineRow> out;
  for (Integer i = 0; i < d.Lines.Count(); ++i) {
    TCanvasLine* l = d.Lines[i];
    out.emplace_back(l->Left, l->Top, l->Width, l->Height, l->ItemNo, l->Offset, l->Length,
                     l->FromNewLine);
  }
  return out;
}

std::vector<Integer> FirstLines(TLayoutDoc& d) {
  std::vector<Integer> out;
  for (Integer i = 0; i < d.ItemCount(); ++i) out.push_back(d.ItemFirstLine(i));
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
  Integer first = d.ItemFirstLine(item), last = first;
  while (last + 1 < d.Lines.Count() && d.Lines[last + 1]->ItemNo == item) ++last;
  return {first, last};
}

// Enter inside Item: it keeps Head, a new paragraph after it holds Tail. Returns the item's old
// first and last draw lines.
std::pair<Integer, Integer> Split(TLayoutDoc& d, Integer item, const char* head, const char* tail) {
  auto r = LinesOf(d, item);
  d.SetItemText(item, head);
  auto* next = new TDocStringEle();
  next->Create(&d);
  next->ParaNo = 0;
  AnsiString text = tail;
  Integer at = item + 1;
  d.InsertItemAt(at, text, next);
  return r;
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
       [](TLayoutDoc& d) { return Split(d, 1, "dddd", "eeee"); },
       1},
      {"the last item is deleted", three,
       {{"aaaa bbbb cccc", true}, {"dddd eeee", true}},
       [](TLayoutDoc& d) {
         auto r = LinesOf(d, 2);
         d.DeleteItems(2, 1);
         r.first = d.ItemFirstLine(1);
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
    EXPECT_EQ(DumpLines(partial), DumpLines(full)) << e.Name;
    EXPECT_EQ(FirstLines(partial), FirstLines(full)) << e.Name;
    EXPECT_EQ(partial.DocHeight, full.DocHeight) << e.Name;
    EXPECT_EQ(partial.Lines.GapCount, 0) << e.Name;
  }
}

// A document of many blocks of lines: after each edit (a paragraph made in the middle, one taken
// away near the end, the first paragraph joined to the next) the lines, the items' first lines
// and the height equal those of a full layout of the same items.
TEST(PartialLayoutTest, InALongDocumentTheLinesBelowAnEditMatchAFullLayout) {
  TLayoutDoc d(80, 400);
  std::vector<Para> paras;
  for (Integer i = 0; i < 700; ++i)
    paras.push_back({i % 3 ? "aaaa bbbb cccc" : "dd", true});
  Fill(d, paras);
  d.Layout();
  ASSERT_GT(d.Lines.Count(), 1000);
  // The edited document is compared with a fresh one laid out whole from the same paragraphs.
  auto check = [&](const char* name) {
    TLayoutDoc full(80, 400);
    Fill(full, paras);
    full.Layout();
    EXPECT_EQ(DumpLines(d), DumpLines(full)) << name;
    EXPECT_EQ(FirstLines(d), FirstLines(full)) << name;
    EXPECT_EQ(d.DocHeight, full.DocHeight) << name;
  };
  struct Step {
    const char* Name;
    std::function<void()> Run;
  };
  // Each edit re-lays out the paragraphs around it, as the editor does.
  auto reformat = [&](std::pair<Integer, Integer> r, Integer itemDelta) {
    Integer first = -1, last = -1;
    d.GetParaLineRange(r.first, r.second, last, first);
    d.ReformatParagraphs(first, last, itemDelta);
  };
  const std::vector<Step> steps = {
      {"Enter in the middle",
       [&] {
         reformat(Split(d, 350, "aaaa", "bbbb cccc"), 1);
         paras[350].first = "aaaa";
         paras.insert(paras.begin() + 351, {"bbbb cccc", true});
       }},
      {"a paragraph near the end deleted",
       [&] {
         auto r = LinesOf(d, 690);
         d.DeleteItems(690, 1);
         reformat(r, -1);
         paras.erase(paras.begin() + 690);
       }},
      {"the first paragraph joined to the next",
       [&] {
         auto r = LinesOf(d, 0);
         r.second = LinesOf(d, 1).second;
         d.SetItemText(0, "dd aaaa bbbb cccc");
         d.DeleteItems(1, 1);
         reformat(r, -1);
         paras[0].first = "dd aaaa bbbb cccc";
         paras.erase(paras.begin() + 1);
       }},
  };
  for (const Step& s : steps) {
    // A read in a block below the edits leaves it settled while the others keep moves pending.
    (void)d.Lines[d.Lines.Count() * 3 / 4]->Top;
    s.Run();
    check(s.Name);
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
