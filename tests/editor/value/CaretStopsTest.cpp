// The caret walks a line stop by stop: each arrow press passes one character (a surrogate pair
// or a letter with its combining mark is one), and the place where two items meet on a line is
// one stop, with and without caret placement of UTF-16 text. Shift selects one character a press.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/EditingFixture.h"
#include "platform/qt/QtGraphicsBackend.h"

namespace kx::test {
namespace {

class CaretStopsTest : public EditingTest {
 public:
  // The carets one Right press after another from the start of the document, up to the end.
  std::vector<std::string> WalkRight(TShiftState shift) {
    std::vector<std::string> carets;
    for (int i = 0; i < 20; ++i) {
      const std::string before = Caret();
      Key(VK_RIGHT, shift);
      if (Caret() == before) break;
      carets.push_back(Caret());
    }
    return carets;
  }
};

struct TWalkCase {
  const char* Name;
  const char* Doc;
  std::vector<std::string> Carets;   // after each Right press from the start
  std::vector<std::string> Selected;  // after each Shift+Right press from the start
};

TEST_F(CaretStopsTest, EachArrowPressPassesOneCharacter) {
  // Text style 3 holds UTF-16; the document reads left to right, so its lines are measured by
  // caret placement. Text styles 0 and 1 hold ANSI text, measured by extents.
  const std::vector<TWalkCase> cases = {
      {"UTF-16", "{3}abc/de", {"0,2", "0,3", "0,4", "1,1", "1,2", "1,3"},
       {"a", "ab", "abc", "abc\r\n", "abc\r\nd", "abc\r\nde"}},
      {"a surrogate pair", "{3}a\xF0\x9F\x98\x80" "b", {"0,2", "0,4", "0,5"},
       {"a", "a\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x80" "b"}},
      {"a combining mark", "{3}e\xCC\x81x", {"0,3", "0,4"}, {"e\xCC\x81", "e\xCC\x81x"}},
      {"two ANSI items on a line", "ab|{1}cd", {"0,2", "0,3", "1,2", "1,3"},
       {"a", "ab", "abc", "abcd"}},
      {"UTF-16 and ANSI items on a line", "{3}ab|cd|{3}ef",
       {"0,2", "0,3", "1,2", "1,3", "2,2", "2,3"}, {"a", "ab", "abc", "abcd", "abcde", "abcdef"}},
      {"a double-byte character", "a\xE4\xB8\xAD" "b", {"0,2", "0,4", "0,5"},
       {"a", "a\xE4\xB8\xAD", "a\xE4\xB8\xAD" "b"}},
  };
  for (const TWalkCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Build(c.Doc);
    Caret(0, 1);
    EXPECT_EQ(WalkRight(0), c.Carets);
    // Back again, one press a stop.
    std::vector<std::string> back;
    for (size_t i = 0; i < c.Carets.size(); ++i) {
      Key(VK_LEFT);
      back.push_back(Caret());
    }
    std::vector<std::string> expected(c.Carets.rbegin() + 1, c.Carets.rend());
    expected.push_back("0,1");
    EXPECT_EQ(back, expected);

    Caret(0, 1);
    std::vector<std::string> selected;
    for (size_t i = 0; i < c.Selected.size(); ++i) {
      Key(VK_RIGHT, ssShift);
      selected.push_back(Selected());
    }
    EXPECT_EQ(selected, c.Selected);
    // Shift+Left from the end gives the characters back one a press.
    Key(VK_END, ssCtrl);
    const std::string& all = c.Selected.back();
    const size_t n = c.Selected.size();
    for (size_t k = 1; k <= n; ++k) {
      Key(VK_LEFT, ssShift);
      EXPECT_EQ(Selected(), all.substr(k < n ? c.Selected[n - 1 - k].size() : 0)) << "press " << k;
    }
  }
}

// A UTF-16 line measured by caret placement has one stop per character boundary, the line's end
// included once.
TEST_F(CaretStopsTest, APlacedLineHasOneStopPerBoundary) {
  Build("{3}abc|de");
  Caret(0, 1);
  std::vector<Integer> offsets, sides;
  for (const TCharXY& s : V()->CaretStops) {
    offsets.push_back(s.Offset);
    sides.push_back(s.Side);
  }
  EXPECT_EQ(offsets, (std::vector<Integer>{1, 2, 3, 4, 2, 3}));
  EXPECT_EQ(sides, (std::vector<Integer>{0, 0, 0, 0, 1, 1}));
  // Each stop stands to the right of the one before.
  for (size_t i = 1; i < V()->CaretStops.size(); ++i)
    EXPECT_GT(V()->CaretStops[i].X + V()->CaretStops[i].Side,
              V()->CaretStops[i - 1].X + V()->CaretStops[i - 1].Side);
}

// Backspace and Delete take a character beyond U+FFFF (an emoji, a name's rare character) whole,
// in the system's fonts as in fixed ones, and undo gives it back.
TEST_F(CaretStopsTest, BackspaceAndDeleteTakeAPairWhole) {
  for (bool fixed : {true, false}) {
    SCOPED_TRACE(fixed ? "fixed metrics" : "system fonts");
    if (!fixed) InitQtGraphicsBackend();
    SetFixedMetricsFonts(fixed);
    Build("{3}a\xF0\x9F\x98\x80\xF0\xA0\x80\x8B" "b");  // a, U+1F600, U+2000B, b
    Caret(0, 4);
    Key(VK_BACK);
    EXPECT_EQ(Doc(), "{3}a\xF0\xA0\x80\x8B" "b");
    EXPECT_EQ(Caret(), "0,2");
    Key(VK_DELETE);
    EXPECT_EQ(Doc(), "{3}ab");
    EXPECT_EQ(Caret(), "0,2");
    editor->Undo();
    editor->Undo();
    EXPECT_EQ(Doc(), "{3}a\xF0\x9F\x98\x80\xF0\xA0\x80\x8B" "b");
    // The caret still steps over each pair once.
    Caret(0, 1);
    EXPECT_EQ(WalkRight(0), (std::vector<std::string>{"0,2", "0,4", "0,6", "0,7"}));
  }
  SetFixedMetricsFonts(true);
}

}  // namespace
}  // namespace kx::test
