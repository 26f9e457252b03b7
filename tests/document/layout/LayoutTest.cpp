/*
 * Checks how a document is broken into positioned lines, the list that holds those lines, and the
 * font cache used for measuring. The layout tests set styles on a TLayoutDoc, add items, call
 * Layout() and compare the lines with exact pixels, which the fixed-metrics fonts make
 * predictable. Styles come before the items, because Add() picks the text encoding from the style
 * as it stands at that moment. The list tests build their lines by hand, without a document, and
 * check the list's indexes and answers after edits. The font cache tests share the document's
 * canvas and style sheet.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <tuple>
#include <vector>

#include "../../support/AllocationCount.h"
#include "../LayoutHost.h"
#include "core/TextRoutines.h"

namespace kx::test {
namespace {

// left, top, width, height, item, offset, length
using L = std::tuple<Integer, Integer, Integer, Integer, Integer, Integer, Integer>;

// Flattens the lines into tuples, so that a failed comparison prints the whole layout. Offset
// counts from 1 in units of the item's own encoding: "中文" has length 2 as UTF-16 but 4 as GBK
// bytes. A box, tab or rule has offset 0 and length 0. ExtraSpacing and JustifyExtra are not part
// of the tuple, so tests that need them read the lines directly.
std::vector<L> Dump(TLayoutDoc& doc) {
  std::vector<L> out;
  for (Integer i = 0; i < doc.Lines.Count(); ++i) {
    TCanvasLine* l = doc.Lines[i];
    out.emplace_back(l->Left, l->Top, l->Width, l->Height, l->ItemNo, l->Offset, l->Length);
  }
  return out;
}

TEST(CanvasLinesTest, GapIsFilledThenClosed) {
  TCanvasLines lines;
  for (Integer i = 0; i < 8; ++i) {
    auto* l = new TCanvasLine();
    l->Init(0, i, true, i, 1, 1);
    lines.Add(l);
  }
  // Both ends are included: slots 2 to 5 become a gap of four that stays in the list until it is
  // refilled or closed.
  lines.FreeRange(2, 5);
  EXPECT_EQ(lines.GapStart, 2);
  EXPECT_EQ(lines.GapCount, 4);
  // Inserting at the start of the gap uses up a freed slot instead of moving the lines behind it,
  // so two inserts leave two free slots.
  for (Integer k = 0; k < 2; ++k) {
    auto* l = new TCanvasLine();
    l->Init(0, 100 + k, true, 100 + k, 1, 1);
    lines.InsertLine(2 + k, l);
  }
  EXPECT_EQ(lines.GapCount, 2);
  lines.DeleteLine(3);  // the last inserted line goes back to the gap
  EXPECT_EQ(lines.GapStart, 3);
  EXPECT_EQ(lines.GapCount, 3);
  // Closing removes the slots nobody refilled: 8 lines less 4 freed plus 1 kept insert gives 5.
  // Indexes behind the gap count again without holes only from here on.
  lines.CloseGap();
  ASSERT_EQ(lines.Count(), 5);
  std::vector<Integer> items;
  for (Integer i = 0; i < lines.Count(); ++i) items.push_back(lines[i]->ItemNo);
  EXPECT_EQ(items, (std::vector<Integer>{0, 1, 100, 6, 7}));

  // More new lines than freed slots: the gap fills, then real inserts follow.
  lines.FreeRange(1, 1);
  // One slot was freed, so the first insert fills it and the other two lengthen the list: 5 - 1 +
  // 3 = 7 lines.
  for (Integer k = 0; k < 3; ++k) {
    auto* l = new TCanvasLine();
    l->Init(0, 0, true, 200 + k, 1, 1);
    lines.InsertLine(1 + k, l);
  }
  lines.CloseGap();
  items.clear();
  for (Integer i = 0; i < lines.Count(); ++i) items.push_back(lines[i]->ItemNo);
  EXPECT_EQ(items, (std::vector<Integer>{0, 200, 201, 202, 100, 6, 7}));

  // An empty gap: inserts are real inserts.
  lines.FreeRange(7, 6);
  EXPECT_EQ(lines.GapCount, 0);
  // A last index below the first one frees nothing, and 7 is the end of the list, so this insert
  // appends.
  auto* l = new TCanvasLine();
  lines.InsertLine(7, l);
  EXPECT_EQ(lines.Count(), 8);
}

// The line list against a plain vector of (top, item, height, marked) through the edits a
// re-layout makes, on a list long enough for many blocks: lines freed and refilled, gaps closed,
// real inserts and deletes, and the lines below moved, with reads between the steps.
TEST(CanvasLinesTest, ManyBlocksFollowAPlainListThroughEdits) {
  // The plain copy of what a line should hold. Each edit below is made both to the list and to a
  // vector of these, and the two must stay equal.
  struct R {
    Integer Top, Item, Height;
    bool Marked;
    bool operator==(const R& o) const {
      return Top == o.Top && Item == o.Item && Height == o.Height && Marked == o.Marked;
    }
  };
  TCanvasLines lines;
  // The mark is a property the list asks for through this callback. Here an Offset of 0 stands for
  // marked, which is why make() writes 0 or 1 into it.
  lines.MarkTest = [](const TCanvasLine& l) { return l.Offset == 0; };
  std::vector<R> model;
  auto make = [](const R& r) {
    auto* l = new TCanvasLine();
    l->Init(0, r.Top, true, r.Item, 1, r.Height);
    l->Offset = r.Marked ? 0 : 1;
    return l;
  };
  auto add = [&](const R& r) {
    lines.Add(make(r));
    model.push_back(r);
  };
  // Heights run from 1 to 7, so the lowest bottom is not simply a matter of equal steps. Every
  // 301st line is marked, 0, 301, 602 and so on up to 1806, which leaves long stretches without a
  // mark to skip.
  for (Integer i = 0; i < 2000; ++i) add({10 * i, i, 1 + i % 7, i % 301 == 0});
  auto dump = [&]() {
    std::vector<R> out;
    for (Integer i = 0; i < lines.Count(); ++i) {
      TCanvasLine* l = lines[i];
      out.push_back({l->Top, l->ItemNo, l->Height, l->Offset == 0});
    }
    return out;
  };
  // Starts from -1, the same floor that is passed to MaxBottomFrom(), so both agree where the
  // lines lie above it.
  auto maxBottom = [&](Integer from) {
    Integer m = -1;
    for (size_t i = size_t(from); i < model.size(); ++i)
      m = std::max(m, model[i].Top + model[i].Height);
    return m;
  };
  // Gives the end index when no line in the range is marked, which is also the answer expected of
  // NextMarked().
  auto nextMarked = [&](Integer from, Integer end) {
    for (Integer i = from; i < end; ++i)
      if (model[size_t(i)].Marked) return i;
    return end;
  };
  // Moves line "from" and those behind it by dy pixels and di item numbers. An index equal to the
  // count moves nothing, which happens when the last lines are laid out again.
  auto shift = [&](Integer from, Integer dy, Integer di) {
    lines.ShiftFrom(from, dy, di);
    for (size_t i = size_t(from); i < model.size(); ++i) {
      model[i].Top += dy;
      model[i].Item += di;
    }
  };
  // A re-layout of slots First..Last into Made new lines, then the lines below moved.
  auto relayout = [&](Integer first, Integer last, Integer made, Integer dy, Integer di) {
    // The order matters: free the old slots, fill them from the front, close the gap, and only
    // then shift. The first line below the new ones is at first + made only once the gap is
    // closed.
    lines.FreeRange(first, last);
    model.erase(model.begin() + first, model.begin() + last + 1);
    for (Integer k = 0; k < made; ++k) {
      // New lines get negative tops, so they differ from the original ones. With k = 0 the bottom
      // is -5 + 3 = -2, under the floor of -1. The second new line, if there is one, is marked.
      const R r{-5 - k, -1, 3, k == 1};
      lines.InsertLine(first + k, make(r));
      model.insert(model.begin() + first + k, r);
    }
    lines.CloseGap();
    shift(first + made, dy, di);
  };
  struct Step {
    const char* Name;
    std::function<void()> Run;
  };
  // The steps build on each other, so their order fixes the sizes: 2000 lines become 2001, 2000,
  // 2899, 1699, 1701, 1702 and again 1702.
  const std::vector<Step> steps = {
      {"a line more in the middle", [&] { relayout(1000, 1001, 3, 7, 1); }},
      {"a line fewer near the start", [&] { relayout(3, 5, 2, -4, -1); }},
      {"many lines made, blocks split", [&] { relayout(700, 700, 900, 50, 2); }},
      {"many lines freed across blocks", [&] { relayout(200, 1400, 1, -90, -3); }},
      {"the last lines", [&] { relayout(lines.Count() - 2, lines.Count() - 1, 4, 0, 0); }},
      {"the first line", [&] { relayout(0, 0, 2, 3, 0); }},
      {"real inserts and deletes",
       [&] {
         // No gap is open here, so the insert and the delete change the list at once and index 400
         // already counts the line inserted at 17.
         lines.InsertLine(17, make({1, 2, 3, true}));
         model.insert(model.begin() + 17, R{1, 2, 3, true});
         lines.DeleteLine(400);
         model.erase(model.begin() + 400);
         shift(401, 2, 1);
       }},
  };
  for (const Step& s : steps) {
    // Reads between the steps leave some blocks settled and others with moves pending.
    (void)lines[lines.Count() / 3];
    s.Run();
    ASSERT_EQ(lines.Count(), Integer(model.size())) << s.Name;
    // The summary questions come before dump(): they have to be right while moves are still
    // pending, and dump() reads each line and so applies those moves.
    for (Integer from : {Integer(0), lines.Count() / 2, lines.Count() - 1})
      EXPECT_EQ(lines.MaxBottomFrom(from, -1), maxBottom(from)) << s.Name << " from " << from;
    for (Integer from : {Integer(0), Integer(250), lines.Count() / 2})
      EXPECT_EQ(lines.NextMarked(from, lines.Count()), nextMarked(from, lines.Count()))
          << s.Name << " from " << from;
    EXPECT_EQ(dump(), model) << s.Name;
  }
}

// Readers on several threads at once (the PDF painters) each find a line's block, drop summaries
// and apply the moves left pending by an edit: every line reads as moved, once. Under
// ThreadSanitizer (ctest -L threads) the reads must show no race.
TEST(CanvasLinesConcurrency, ThreadsReadTheLinesAtOnceAfterAnEdit) {
  TCanvasLines lines;
  // The mark depends on the item number, which ShiftFrom() changes, so a mark has to be judged on
  // the moved number and not on the one the line was added with.
  lines.MarkTest = [](const TCanvasLine& l) { return l.ItemNo % 97 == 0; };
  const Integer count = 3000;
  for (Integer i = 0; i < count; ++i) {
    auto* l = new TCanvasLine();
    l->Init(0, 10 * i, true, i, 1, 10);
    lines.Add(l);
  }
  // Summaries made, then a move recorded on every block after the first.
  ASSERT_EQ(lines.MaxBottomFrom(0, 0), 10 * count);
  lines.ShiftFrom(5, 7, 1);
  std::vector<std::thread> readers;
  // Sized before the threads start, so the vector is not reallocated under them, and each thread
  // counts in an element of its own.
  std::vector<int> wrong(4, 0);
  for (size_t t = 0; t < wrong.size(); ++t)
    readers.emplace_back([&, t] {
      // Even threads walk forwards and odd ones backwards, so they reach the pending blocks from
      // both ends. The later rounds would show a move that was applied twice.
      for (Integer round = 0; round < 3; ++round)
        for (Integer i = t % 2 ? count - 1 : 0; t % 2 ? i >= 0 : i < count; i += t % 2 ? -1 : 1) {
          const TCanvasLine* l = lines[i];
          const Integer shift = i >= 5 ? 1 : 0;
          if (l->Top != 10 * i + 7 * shift || l->ItemNo != i + shift) ++wrong[t];
        }
    });
  // The counters and the list are looked at again only after all readers have ended.
  for (std::thread& r : readers) r.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
  EXPECT_EQ(lines.MaxBottomFrom(0, 0), 10 * count + 7);
  // Item numbers from 5 on were raised by one, so the line with number 97 is now at index 96.
  EXPECT_EQ(lines.NextMarked(1, count), 97 - 1);
}

TEST(CanvasLinesTest, LineTextOfRunsAndOfNonTextLines) {
  TLayoutDoc doc(60);
  doc.Sheet.kxTextFormats.GetItem(0)->Unicode = false;  // ANSI text wraps at its space
  doc.Add("abc defgh");
  doc.AddItemAt(new TLayoutBox(), 0, true);
  doc.Layout();
  ASSERT_EQ(doc.Lines.Count(), 3);
  AnsiString text;
  doc.Lines.GetLineText(1, doc.Items(), text);
  EXPECT_EQ(text, "defgh");
  doc.Lines.GetLineTextPart(1, doc.Items(), text, 10, 3);
  EXPECT_EQ(text, "fgh");
  // The string still holds "fgh" from the call before, so an empty result shows that a line
  // without text clears it.
  doc.Lines.GetLineText(2, doc.Items(), text);
  EXPECT_TRUE(text.empty());
}

// One row of the layout table. Build gets a new document of the given width and sets styles, flags
// and items; the loop does the layout itself afterwards.
struct LayoutCase {
  const char* Name;
  Integer Width;
  std::function<void(TLayoutDoc&)> Build;
  std::vector<L> Expected;
};

// Has to run before Add(), which converts to GBK or UTF-16 according to this flag and does not
// look at it again for items already added.
void Ansi(TLayoutDoc& d) { d.Sheet.kxTextFormats.GetItem(0)->Unicode = false; }

// The widths follow from 7 pixels a Latin and 13 a Chinese character. In the first case 14
// characters take 98 of 100 pixels, and the space at the break hangs over the edge as the 15th,
// which gives 105.
TEST(LayoutTest, DrawLinesOfCases) {
  const std::vector<LayoutCase> cases = {
      {"UTF-16 text wraps at a space, the space kept at the end of the upper run", 100,
       [](TLayoutDoc& d) { d.Add("aaaa bbbb cccc dddd"); },
       {{0, 0, 105, 13, 0, 1, 15}, {0, 13, 28, 13, 0, 16, 4}}},
      {"wrap at a space, space consumed (editor state $8)", 100,
       [](TLayoutDoc& d) {
         // With this flag the space at offset 15 belongs to no line: the upper run ends at 14 and
         // the lower one starts at 16.
         d.StateFlags = kxesWrapSpaces;
         d.Add("aaaa bbbb cccc dddd");
       },
       {{0, 0, 98, 13, 0, 1, 14}, {0, 13, 28, 13, 0, 16, 4}}},
      {"ANSI text wraps at a space, the space kept at the end of the upper run", 100,
       [](TLayoutDoc& d) {
         Ansi(d);
         d.Add("aaaa bbbb cccc dddd");
       },
       {{0, 0, 105, 13, 0, 1, 15}, {0, 13, 28, 13, 0, 16, 4}}},
      {"a word or number of UTF-16 text is never cut where it fits a line", 100,
       [](TLayoutDoc& d) { d.Add("hello world 12345"); },
       {{0, 0, 84, 13, 0, 1, 12}, {0, 13, 35, 13, 0, 13, 5}}},

      {"UTF-16 word wider than the line is cut at the fitted count", 100,
       [](TLayoutDoc& d) { d.Add("abcdefghijklmnopqrstuvwxyz"); },
       {{0, 0, 98, 13, 0, 1, 14}, {0, 13, 84, 13, 0, 15, 12}}},
      {"UTF-16 Chinese wraps at the last character that fits", 60,
       [](TLayoutDoc& d) { d.Add("中文中文中文中文"); },
       {{0, 0, 52, 13, 0, 1, 4}, {0, 13, 52, 13, 0, 5, 4}}},
      {"a Latin word after Chinese wraps whole", 60,
       [](TLayoutDoc& d) { d.Add("中文abcdef"); },
       {{0, 0, 26, 13, 0, 1, 2}, {0, 13, 42, 13, 0, 3, 6}}},
      {"a Latin word after Chinese wraps whole in GBK", 60,
       [](TLayoutDoc& d) {
         Ansi(d);
         d.Add("中文abcdef");
       },
       {{0, 0, 26, 13, 0, 1, 4}, {0, 13, 42, 13, 0, 5, 6}}},
      {"Chinese after a Latin word wraps at its characters", 60,
       [](TLayoutDoc& d) { d.Add("ab中文中文"); },
       {{0, 0, 53, 13, 0, 1, 5}, {0, 13, 13, 13, 0, 6, 1}}},
      {"a word of a run after the space of the run before begins the next line", 100,
       [](TLayoutDoc& d) {
         // The first run takes 70 pixels and leaves 30, too few for the 42 of the next word, so
         // the break falls exactly between the two items.
         d.Add("aaaa bbbb ");
         d.Add("cccccc", 0, 0, false);
       },
       {{0, 0, 70, 13, 0, 1, 10}, {0, 13, 42, 13, 1, 1, 6}}},
      {"a word that goes on in the next run moves to the next line whole", 100,
       [](TLayoutDoc& d) {
         // Both runs together need 16 * 7 = 112 pixels. The break therefore goes back into the
         // first item, before "cc", and the second item follows it at left 14.
         d.Add("aaaa bbbb cc");
         d.Add("cccc", 0, 0, false);
       },
       {{0, 0, 70, 13, 0, 1, 10}, {0, 13, 14, 13, 0, 11, 2}, {14, 13, 28, 13, 1, 1, 4}}},

      {"GBK text never splits a double-byte character", 64,
       [](TLayoutDoc& d) {
         // Four characters take 52 pixels and a fifth would need 65 of the 64. The break at byte 9
         // falls between two characters.
         Ansi(d);
         d.Add("中文中文中文中文");
       },
       {{0, 0, 52, 13, 0, 1, 8}, {0, 13, 52, 13, 0, 9, 8}}},
      {"a GBK character wider than the line is placed whole", 10,
       [](TLayoutDoc& d) {
         // Even where nothing fits, a line takes one whole character of two bytes, so the layout
         // moves on through the text.
         Ansi(d);
         d.Add("中文");
       },
       {{0, 0, 13, 13, 0, 1, 2}, {0, 13, 13, 13, 0, 3, 2}}},
      {"indents: first line, wrapped lines, right indent", 100,
       [](TLayoutDoc& d) {
         Ansi(d);
         d.Left = 3;
         // The first line starts at 3 + 10 + 15 = 28 and the wrapped ones at 3 + 10 = 13. With the
         // right indent, 67 pixels are left on the first line, enough for the 63 of "aaaa bbbb";
         // its trailing space hangs over.
         TParagra* p = d.Sheet.kxSegFormats.GetItem(0);
         p->LeftIndent = 10;
         p->FirstIndent = 15;
         p->RightIndent = 5;
         d.Add("aaaa bbbb cccc dddd eeee");
       },
       {{28, 0, 70, 13, 0, 1, 10}, {13, 13, 70, 13, 0, 11, 10}, {13, 26, 28, 13, 0, 21, 4}}},
      {"right alignment", 100,
       [](TLayoutDoc& d) {
         d.Sheet.kxSegFormats.GetItem(0)->Alignment = phaRight;
         d.Add("abc");
       },
       {{79, 0, 21, 13, 0, 1, 3}}},
      {"centre alignment", 100,
       [](TLayoutDoc& d) {
         // The free 79 pixels are halved in whole numbers, which gives 39.
         d.Sheet.kxSegFormats.GetItem(0)->Alignment = phaCenter;
         d.Add("abc");
       },
       {{39, 0, 21, 13, 0, 1, 3}}},
      {"a justified paragraph that reads left to right (the default) is laid out left", 100,
       [](TLayoutDoc& d) {
         // This alignment lays the text out in a piece for each word, and each space goes to the
         // piece that follows it. No piece is widened here: 28 + 35 + 35 = 98, short of the edge.
         d.Sheet.kxSegFormats.GetItem(0)->Alignment = phaDefault;
         d.Add("aaaa bbbb cccc dddd");
       },
       {{0, 0, 28, 13, 0, 1, 4},
        {28, 0, 35, 13, 0, 5, 5},
        {63, 0, 35, 13, 0, 10, 5},
        {0, 13, 35, 13, 0, 15, 5}}},
      {"line spacing 150 percent adds half a line below", 100,
       [](TLayoutDoc& d) {
         // The part above 100 percent is added below the line: 13 * 50 / 100 is 6 in whole pixels,
         // so the next line is at 19.
         d.Sheet.kxSegFormats.GetItem(0)->LineSpacing = 150;
         Ansi(d);
         d.Add("aaaa bbbb cccc dddd");
       },
       {{0, 0, 105, 13, 0, 1, 15}, {0, 19, 28, 13, 0, 16, 4}}},
      {"line spacing 49 percent adds nothing", 100,
       [](TLayoutDoc& d) {
         // A percentage below 100 does not pull the lines together; the second one stays at 13.
         d.Sheet.kxSegFormats.GetItem(0)->LineSpacing = 49;
         Ansi(d);
         d.Add("aaaa bbbb cccc dddd");
       },
       {{0, 0, 105, 13, 0, 1, 15}, {0, 13, 28, 13, 0, 16, 4}}},
      {"direct line spacing adds its pixels", 100,
       [](TLayoutDoc& d) {
         d.Sheet.kxSegFormats.GetItem(0)->LineSpacingType = vsmDirec;
         d.Sheet.kxSegFormats.GetItem(0)->LineSpacing = 4;
         Ansi(d);
         d.Add("aaaa bbbb cccc dddd");
       },
       {{0, 0, 105, 13, 0, 1, 15}, {0, 17, 28, 13, 0, 16, 4}}},
      {"paragraph gaps: space after, then gap before", 100,
       [](TLayoutDoc& d) {
         // Both gaps count between the paragraphs: 13 + 6 + 4 = 23.
         d.Sheet.kxSegFormats.GetItem(0)->SpaceAfter = 6;
         d.Sheet.kxSegFormats.GetItem(1)->kxGapBefore = 4;
         d.Add("abc");
         d.Add("de", 0, 1);
       },
       {{0, 0, 21, 13, 0, 1, 3}, {0, 23, 14, 13, 1, 1, 2}}},
      {"a page break starts a new line", 100,
       [](TLayoutDoc& d) {
         d.Add("abc");
         d.Add("de");
         d.GetItem(1)->SetPageBreakBefore(true);
       },
       {{0, 0, 21, 13, 0, 1, 3}, {0, 13, 14, 13, 1, 1, 2}}},
      {"an empty paragraph has the height of the hyphen", 100,
       [](TLayoutDoc& d) {
         d.Add("abc");
         d.Add("");
         d.Add("de");
       },
       {{0, 0, 21, 13, 0, 1, 3}, {0, 13, 0, 13, 1, 1, 0}, {0, 26, 14, 13, 2, 1, 2}}},
      {"a horizontal rule is 11 pixels high over the document width", 100,
       [](TLayoutDoc& d) {
         d.Add("abc");
         d.AddItemAt(new TLayoutRule(), 0, true);
         d.Add("de");
       },
       {{0, 0, 21, 13, 0, 1, 3}, {0, 13, 100, 11, 1, 0, 0}, {0, 24, 14, 13, 2, 1, 2}}},
      {"a box inside a line sits on the baseline", 100,
       [](TLayoutDoc& d) {
         // The text's ascent is 10 and the box is 10 high, so its bottom meets the baseline with
         // its top at 0.
         d.Add("ab");
         d.AddItemAt(new TLayoutBox(), 0, false);
       },
       {{0, 0, 14, 13, 0, 1, 2}, {14, 0, 20, 10, 1, 0, 0}}},
      {"a box that does not fit starts the next line", 30,
       [](TLayoutDoc& d) {
         // 14 + 20 = 34 pixels do not fit into 30, and a box cannot be divided.
         d.Add("ab");
         d.AddItemAt(new TLayoutBox(), 0, false);
       },
       {{0, 0, 14, 13, 0, 1, 2}, {0, 13, 20, 10, 1, 0, 0}}},
      {"a left tab goes to the next default stop", 100,
       [](TLayoutDoc& d) {
         // The tab fills the space from 7 up to the stop at 48, so its width is 41.
         d.Add("a");
         d.AddItemAt(new TLayoutTab(), 0, false);
         d.Add("b", 0, 0, false);
       },
       {{0, 0, 7, 13, 0, 1, 1}, {7, 11, 41, 0, 1, 0, 0}, {48, 0, 7, 13, 2, 1, 1}}},
      {"a right tab puts the end of the text at the stop", 100,
       [](TLayoutDoc& d) {
         // A tab like this gets its width only from the text after it: 21 pixels that end at 80
         // start at 59, which leaves 59 - 7 = 52 for the tab.
         TKxCharEight* t = d.Sheet.kxSegFormats.GetItem(0)->Tabs()->Add();
         t->SetPosition(80);
         t->Align = csaNoneL;
         d.Add("a");
         d.AddItemAt(new TLayoutTab(), 0, false);
         d.Add("abc", 0, 0, false);
       },
       {{0, 0, 7, 13, 0, 1, 1}, {7, 11, 52, 0, 1, 0, 0}, {59, 0, 21, 13, 2, 1, 3}}},
      {"a centre tab centres the text on the stop", 100,
       [](TLayoutDoc& d) {
         // Of the 21 pixels of text 11 go before the stop and 10 after it, so the text starts at
         // 69 and the tab is 62 wide.
         TKxCharEight* t = d.Sheet.kxSegFormats.GetItem(0)->Tabs()->Add();
         t->SetPosition(80);
         t->Align = csaOrigin;
         d.Add("a");
         d.AddItemAt(new TLayoutTab(), 0, false);
         d.Add("abc", 0, 0, false);
       },
       {{0, 0, 7, 13, 0, 1, 1}, {7, 11, 62, 0, 1, 0, 0}, {69, 0, 21, 13, 2, 1, 3}}},
      {"a no-wrap paragraph widens the document", 100,
       [](TLayoutDoc& d) {
         // The text stays on one line of 21 * 7 = 147 pixels, although there is a space to break
         // at and only 100 are available.
         d.Sheet.kxSegFormats.GetItem(0)->kxDocOptions = saOneL;
         d.Add("aaaaaaaaaa aaaaaaaaaa");
       },
       {{0, 0, 147, 13, 0, 1, 21}}},
  };
  for (const LayoutCase& c : cases) {
    // A new document for each case, so that style and margin changes do not reach the next one.
    TLayoutDoc doc(c.Width);
    c.Build(doc);
    doc.Layout();
    EXPECT_EQ(Dump(doc), c.Expected) << c.Name;
  }
}

// Only a paragraph without a reading order (mode 0, in a document without one) is justified: its
// inner lines end flush right, its last line stays left.
TEST(LayoutTest, JustifiedWithoutReadingOrder) {
  struct TNoOrderDoc : TLayoutDoc {
    using TLayoutDoc::TLayoutDoc;
    // Destroy() is called while this class's overrides still answer virtual calls; in the base
    // destructors they no longer do.
    ~TNoOrderDoc() override { Destroy(); }
    Integer GetDocBiDiMode() override { return kxbdNoEffect; }
  };
  for (bool wrapSpaces : {false, true}) {
    TNoOrderDoc doc(100);
    doc.Sheet.kxSegFormats.GetItem(0)->Alignment = phaDefault;
    doc.Sheet.kxSegFormats.GetItem(0)->BiDiMode = kxbdNoEffect;
    if (wrapSpaces) doc.StateFlags = kxesWrapSpaces;
    // The pieces of the first line take 98 pixels, and the 2 left over are shared by the two
    // pieces that begin with a space: 35 becomes 36 twice, and the line ends at 100.
    doc.Add("aaaa bbbb cccc dddd");
    doc.Layout();
    // With spaces consumed at wraps the lower line starts with its word.
    EXPECT_EQ(Dump(doc), (std::vector<L>{{0, 0, 28, 13, 0, 1, 4},
                                         {28, 0, 36, 13, 0, 5, 5},
                                         {64, 0, 36, 13, 0, 10, 5},
                                         wrapSpaces ? L{0, 13, 28, 13, 0, 16, 4}
                                                    : L{0, 13, 35, 13, 0, 15, 5}}));
  }
}

TEST(LayoutTest, RightToLeftJustifiedParagraphIsNotSpread) {
  TLayoutDoc doc(100);
  // Same text and alignment as in the test above, but the reading order keeps the pieces at their
  // natural widths: the second one is 35 and not 36.
  doc.Sheet.kxSegFormats.GetItem(0)->Alignment = phaDefault;
  doc.Sheet.kxSegFormats.GetItem(0)->BiDiMode = kxbdRToL;
  doc.Add("aaaa bbbb cccc dddd");
  doc.Layout();
  ASSERT_EQ(doc.Lines.Count(), 4);
  for (Integer i = 0; i < 4; ++i) EXPECT_EQ(doc.Lines[i]->JustifyExtra, 0);
  EXPECT_EQ(doc.Lines[1]->Width, 35);
}

TEST(LayoutTest, DocumentSizesAndFirstLines) {
  TLayoutDoc doc(100);
  doc.Top = 4;
  doc.Bottom = 6;
  doc.Sheet.kxSegFormats.GetItem(0)->LineSpacing = 150;
  doc.Add("aaaa bbbb cccc dddd");
  doc.Add("xy");
  doc.Layout();
  // Two lines of 13 + 6, one of 13 + 6, the margins.
  EXPECT_EQ(doc.DocHeight, 4 + 19 + 19 + 19 + 6);
  EXPECT_EQ(doc.ScrollHeight, doc.DocHeight);
  EXPECT_EQ(doc.ItemFirstLine(0), 0);
  EXPECT_EQ(doc.ItemFirstLine(1), 2);
  EXPECT_EQ(doc.Lines[0]->ExtraSpacing, 6);
  EXPECT_EQ(doc.LastFormattedItem, 1);

  // Dropping the lines leaves just the two margins as the document's height, 4 + 6 = 10.
  doc.ClearLines();
  EXPECT_EQ(doc.Lines.Count(), 0);
  EXPECT_EQ(doc.DocHeight, 10);
}

// A damaged style's huge line spacing, as a percentage or in pixels, spaces the lines by a
// bounded amount: the lines' places stay in range.
TEST(LayoutTest, AHugeLineSpacingIsBounded) {
  for (TVSapceMode mode : {vsmIndirec, vsmDirec}) {
    SCOPED_TRACE(int(mode));
    TLayoutDoc doc(100, 400, false);
    doc.Sheet.kxSegFormats.GetItem(0)->LineSpacingType = mode;
    doc.Sheet.kxSegFormats.GetItem(0)->LineSpacing = MaxInt;
    doc.Add("ab");
    doc.Add("cd");
    doc.Add("ef");
    doc.Layout();
    ASSERT_EQ(doc.Lines.Count(), 3);
    // 13-pixel lines: a thousand times the line at most, or the most pixels a length has.
    const Integer extra = mode == vsmIndirec ? 13 * (kMaxLineSpacingPercent - 100) / 100
                                             : kMaxLineSpacingPixels;
    EXPECT_EQ(doc.Lines[0]->ExtraSpacing, extra);
    // The third line lies below two bounded steps, so the bound has to hold for the places as well
    // as for each line's own spacing.
    EXPECT_EQ(doc.Lines[2]->Top, 2 * (13 + extra));
  }
}

TEST(LayoutTest, MinimumWidths) {
  TLayoutDoc doc(100);
  doc.Sheet.kxSegFormats.GetItem(0)->kxDocOptions = saOneL;
  doc.Sheet.kxSegFormats.GetItem(0)->LeftIndent = 5;
  doc.Sheet.kxSegFormats.GetItem(0)->RightIndent = 7;
  doc.Add("aaaaaaaaaaaaaaaaaaaa");  // 140 pixels
  doc.Sheet.kxSegFormats.GetItem(1)->FirstIndent = 9;
  doc.Add("bbb", 0, 1);
  // The expected 29 is the first indent of 9 plus this box's 20; the 21 pixels of "bbb" do not
  // enter it.
  doc.AddItemAt(new TLayoutBox(), 1, false);
  doc.Layout();
  EXPECT_EQ(doc.GetParaMinWidth(0, nullptr, *doc.Canvas), 152);
  // A wrapping paragraph: its indent sum (first indent counted when positive) and the widest item.
  EXPECT_EQ(doc.GetParaMinWidth(1, nullptr, *doc.Canvas), 9 + 20);
  // The widest paragraph minimum, 5 + 140 + 7 = 152, exceeds the client width of 100 and so
  // becomes the width of the document and of the scroll range.
  EXPECT_EQ(doc.MinTextWidth, 152);
  EXPECT_EQ(doc.DocWidth, 152);
  EXPECT_EQ(doc.ScrollWidth, 152);
  ASSERT_GE(doc.Lines.Count(), 1);
  EXPECT_EQ(doc.Lines[0]->Width, 140);
  EXPECT_EQ(doc.Lines[0]->Left, 5);
}

// A long paragraph's text is converted and measured once for the pieces the fitting tries, not
// once for each of them: laying it out costs a few heap blocks a line (each try allocated the
// piece, its UTF-16 text and the text shown, a handful of tries a line). A justified paragraph,
// laid out word by word, is measured once too, not once a word.
TEST(LayoutTest, ALongParagraphIsMeasuredOnceForItsLines) {
#ifndef KX_COUNTS_ALLOCATIONS
  GTEST_SKIP() << "heap blocks are counted through the address sanitizer's allocator";
#else
  for (int kind = 0; kind < 4; ++kind) {
    // The two low bits of the counter give the four combinations of encoding and alignment.
    const bool ansi = kind & 1, justified = kind & 2;
    SCOPED_TRACE(std::string(ansi ? "ANSI" : "UTF-16") + (justified ? ", justified" : ""));
    TLayoutDoc doc(200, 400, false);
    if (ansi) Ansi(doc);
    if (justified) doc.Sheet.kxSegFormats.GetItem(0)->Alignment = phaDefault;
    std::string text;
    for (int i = 0; i < 300; ++i) text += "合同条款 terms and 条件 ";
    doc.Add(text);
    long blocks = 0;
    {
      // The counter lives in a block of its own around Layout(), so building the text and the
      // document is not counted.
      test::TAllocationCount count;
      doc.Layout();
      blocks = count.Count();
    }
    const Integer lines = doc.Lines.Count();
    // Makes sure there are enough lines for fixed costs to vanish in the average, and keeps the
    // division below away from zero.
    ASSERT_GT(lines, 200);
    EXPECT_LT(blocks / lines, 4) << blocks << " heap blocks for " << lines << " lines";
  }
#endif
}

TEST(LayoutTest, MaxTextWidthNarrowsTheWrapWidth) {
  TLayoutDoc doc(200);
  // The text needs 18 * 7 = 126 pixels and would fit the client width of 200 on one line; the
  // limit of 100 is what makes it wrap.
  doc.MaxWidth = 100;
  doc.Add("aaaa bbbb cccc dddd");
  doc.Layout();
  EXPECT_EQ(doc.MinTextWidth, 200);
  EXPECT_EQ(doc.DocWidth, 100);
  EXPECT_EQ(doc.Lines.Count(), 2);
}

}  // namespace
}  // namespace kx::test

namespace kx::test {
namespace {

TEST(FontCacheTest, EntriesAreMeasuredOnceWithShiftAndHyphen) {
  TLayoutDoc doc;
  TFontEx* raised = doc.Sheet.kxTextFormats.Add();
  // A height of 16 instead of the usual 13 makes this style's metrics distinguishable from style
  // 0, and the shift of 50 comes out as 8 pixels, half of that height.
  raised->FontHeight = -16;
  raised->VShift = 50;
  TkxFontAssist cache(&doc, 0, doc.Canvas.get(), &doc.Sheet);
  ASSERT_EQ(cache.Count(), 2);
  // There is a slot for each text style, but it stays empty until GetFontObject() asks for that
  // style and measures it.
  EXPECT_EQ(cache.GetItem(1), nullptr);
  TKxFontMemMapObject* e = cache.GetFontObject(1);
  EXPECT_EQ(e->Metrics.tmHeight, 16);
  EXPECT_EQ(e->VShiftPixels, 8);
  EXPECT_EQ(e->HyphenHeight, 16);
  EXPECT_EQ(e->HyphenWidth, 8);
  EXPECT_EQ(e->Style, raised);
  EXPECT_EQ(cache.GetFontObject(0)->VShiftPixels, 0);
  // Asking again for style 1 selects its font into the shared canvas again.
  cache.LastStyle = 0;
  // The same entry must come back, and the canvas must again have the 16-pixel font: whoever
  // measures next on the shared canvas depends on which font is selected there.
  EXPECT_EQ(cache.GetFontObject(1), e);
  EXPECT_EQ(doc.Canvas->GetTextMetrics().tmHeight, 16);
}

TEST(FontCacheTest, EmptySheetAndOwnership) {
  TLayoutDoc doc;
  TFormat empty;
  empty.kxTextFormats.Clear();
  TkxFontAssist cache(&doc, 0, doc.Canvas.get(), &empty);
  EXPECT_EQ(cache.Count(), 0);
  // A sheet without text styles measures the collection's fallback style.
  TKxFontMemMapObject* fallback = cache.GetFontObject(0);
  ASSERT_NE(fallback, nullptr);
  // GetItem(0) on the emptied collection still gives a style object, and the cache entry has to
  // point to that same one.
  EXPECT_EQ(fallback->Style, empty.kxTextFormats.GetItem(0));
  EXPECT_GT(fallback->Metrics.tmHeight, 0);

  // Only the document that owns a cache frees it.
  TLayoutDoc other;
  TFontMemMap* owned = new TkxFontAssist(&doc, 0, doc.Canvas.get(), &doc.Sheet);
  // The cache was made for doc, so this call must leave both the object and the pointer alone. The
  // owner's call below takes the pointer by reference and sets it to null.
  other.ReleaseFontCache(owned);
  EXPECT_NE(owned, nullptr);
  doc.ReleaseFontCache(owned);
  EXPECT_EQ(owned, nullptr);
}

}  // namespace
}  // namespace kx::test
