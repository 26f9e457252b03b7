// The main window's font and paragraph commands: each over a selection gives one undo step that
// undoes and redoes, a read-only editor refuses each, the text around a table in the selection is
// converted up to its last characters, and the raised and lowered positions change the size only
// when the position really changes.
#include <gtest/gtest.h>

#include <tuple>

#include "editor/EditingFixture.h"
#include "document/settings/SizeNames.h"
#include "document/styles/StyleSheet.h"
#include "tables/InForm.h"

namespace kx {
namespace {

using test::EditingTest;

// Runs font, paragraph, list and text-insertion commands on the fixture's editor and checks what
// they leave in the document, the style tables and the undo list. The usual path is Build, then
// Select or Caret, then one command on Ed(), then a look at Doc(), the item texts or the records
// behind them. The two lookup helpers go from an item's style or paragraph number to its record,
// so checks can name properties instead of table positions. Items count from 0 and text offsets
// from 1, an offset standing before its character. In the Build notation "/" begins a paragraph,
// "|" an item, and "{n}" gives text style n.
const TFontEx& StyleOf(EditingTest& t, Integer item) {
  return *t.Ed()->GetStyle()->kxTextFormats.GetItem(t.V()->GetItemStyle(item));
}
// Takes an item index, not a paragraph index; the two agree only while each paragraph holds one
// item, as in "ab/cd/ef".
const TParagra& ParaOf(EditingTest& t, Integer item) {
  return *t.Ed()->GetStyle()->kxSegFormats.GetItem(t.V()->GetItemParaNo(item));
}

// One table row: Command acts on the selection, and Check then judges the style of the item split
// off for it. Both are std::function because some rows capture locals of the test by reference, so
// the table must not outlive them.
struct TFontCase {
  const char* Name;
  std::function<void(TCusPageWeaver&)> Command;
  std::function<bool(const TFontEx&)> Check;
};

TEST_F(EditingTest, TextCommandsOverASelectionUndoRedoAndReadOnly) {
  // The source is UTF-8 while the size name is passed as an AnsiString, so it is converted before
  // both the lookup and the command.
  const AnsiString wuhao = Utf8ToAnsi("五号");
  Integer height = 0, points = 0;
  FontSizeNameToHeight(wuhao, height, points);
  // Read before any command runs, so that the grow row can show that the height stayed while the
  // size moved.
  const Integer baseHeight = sheet->kxTextFormats.GetItem(0)->FontHeight;
  // Style 0 has size 10: growing gives 11, shrinking 9, and raising or lowering 8 with a shift of
  // 13 or -13. The italic, underline and strike-out rows compare the whole field, so a stray extra
  // flag fails them too; the bold row tests its own bit alone.
  const std::vector<TFontCase> cases = {
      {"bold", [](TCusPageWeaver& e) { e.SetFontBold(true); },
       [](const TFontEx& f) { return (f.DocuFormat & fsBold) != 0; }},
      {"italic", [](TCusPageWeaver& e) { e.SetFontItalic(true); },
       [](const TFontEx& f) { return f.DocuFormat == fsItalic; }},
      {"underline", [](TCusPageWeaver& e) { e.SetFontUnderline(true); },
       [](const TFontEx& f) { return f.DocuFormat == fsUnderline; }},
      {"strike-out", [](TCusPageWeaver& e) { e.SetFontStrikeOut(true); },
       [](const TFontEx& f) { return f.DocuFormat == fsStrikeOut; }},
      {"font name", [](TCusPageWeaver& e) { e.SetFontName("Courier New"); },
       [](const TFontEx& f) { return f.FontName == "Courier New"; }},
      {"size name", [&](TCusPageWeaver& e) { e.SetFontSize(wuhao); },
       [&](const TFontEx& f) { return f.Size == points && f.FontHeight == height; }},
      {"colour", [](TCusPageWeaver& e) { e.SetFontColor(TColor(0x0000FF)); },
       [](const TFontEx& f) { return f.Color == TColor(0x0000FF); }},
      {"background", [](TCusPageWeaver& e) { e.SetTextBackColor(TColor(0x00FFFF)); },
       [](const TFontEx& f) { return f.BackColor == TColor(0x00FFFF); }},
      {"line above", [](TCusPageWeaver& e) { e.SetFontTopLine(true); },
       [](const TFontEx& f) { return f.StyleEx == fseTopline; }},
      {"double line", [](TCusPageWeaver& e) { e.SetFontDoubleLine(true); },
       [](const TFontEx& f) { return f.StyleEx == fseDoubleLine; }},
      {"circle", [](TCusPageWeaver& e) { e.SetFontCircle(true); },
       [](const TFontEx& f) { return f.StyleEx == fseCircle; }},
      {"triangle", [](TCusPageWeaver& e) { e.SetFontTriangle(true); },
       [](const TFontEx& f) { return f.StyleEx == fseTriangle; }},
      {"frame", [](TCusPageWeaver& e) { e.SetFontRectangle(true); },
       [](const TFontEx& f) { return f.StyleEx == fseRECTANGLE; }},
      {"grow changes the size, not the height", [](TCusPageWeaver& e) { e.GrowFont(); },
       [&](const TFontEx& f) { return f.Size == 11 && f.FontHeight == baseHeight; }},
      {"shrink", [](TCusPageWeaver& e) { e.ShrinkFont(); },
       [](const TFontEx& f) { return f.Size == 9; }},
      {"raised", [](TCusPageWeaver& e) { e.SetFontSuperscript(true); },
       [](const TFontEx& f) { return f.VShift == 13 && f.Size == 8; }},
      {"lowered", [](TCusPageWeaver& e) { e.SetFontSubscript(true); },
       [](const TFontEx& f) { return f.VShift == -13 && f.Size == 8; }},
      {"protected", [](TCusPageWeaver& e) { e.SetTextProtection(true); },
       [](const TFontEx& f) { return f.Protection == 1023 && f.BackColor == TColor(0xC0C0C0); }},
  };
  for (const TFontCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Build("abcdef");
    // Offsets 3 to 5 enclose "cd", in the middle of the item, so the command has to split "abcdef"
    // into "ab", "cd" and "ef".
    Select(0, 3, 0, 5);
    c.Command(*Ed());
    // An ASSERT, because the checks below read item 1, which exists only if the split took place.
    ASSERT_EQ(V()->ItemCount(), 3) << Doc();
    EXPECT_EQ(V()->GetItemText(1), "cd");
    EXPECT_TRUE(c.Check(StyleOf(*this, 1)));
    EXPECT_EQ(V()->GetItemStyle(0), 0);
    EXPECT_EQ(Ed()->GetUndoKind(), kxukTextStyle);
    // Taken before anything is undone, as the state that redo has to bring back.
    const std::string after = Doc();
    ExpectUndoRedo("abcdef", after);

    // The refusal is tried on a newly built document, so that an undo kind of 0 means the command
    // recorded nothing.
    Build("abcdef");
    Ed()->ChangeReadOnly(true);
    Select(0, 3, 0, 5);
    c.Command(*Ed());
    EXPECT_EQ(Doc(), "abcdef") << "read-only";
    EXPECT_EQ(Ed()->GetUndoKind(), 0);
    EXPECT_FALSE(beeps->empty()) << "the refusal beeps";
    // The same editor serves the next row, whose first command must be accepted.
    Ed()->ChangeReadOnly(false);
  }
}

// A selection over runs of different styles: each run keeps what it had and takes the one change.
TEST_F(EditingTest, ATextCommandOverMixedStylesChangesOnlyItsProperty) {
  Build("ab|{1}cd|{3}ef/gh");
  // Runs from the start of "ab" to after the "g" of the second paragraph. The three whole items
  // keep their bounds, and "gh" is split into item 3, "g", and item 4, "h".
  Select(0, 1, 3, 2);
  Ed()->SetFontItalic(true);
  const std::string after = Doc();
  EXPECT_EQ(StyleOf(*this, 0).DocuFormat, fsItalic);
  // Style 1 is bold, so italic has to be added to the flags of each run; giving the whole
  // selection one common style would lose the bold here.
  EXPECT_EQ(StyleOf(*this, 1).DocuFormat, fsBold | fsItalic);
  EXPECT_EQ(StyleOf(*this, 2).DocuFormat, fsItalic);
  EXPECT_TRUE(StyleOf(*this, 2).Unicode) << "UTF-16 text stays UTF-16";
  EXPECT_EQ(V()->GetItemText(3), "g");
  EXPECT_EQ(StyleOf(*this, 3).DocuFormat, fsItalic);
  EXPECT_EQ(StyleOf(*this, 4).DocuFormat, 0) << "after the selection";
  EXPECT_EQ(Ed()->GetUndoKind(), kxukTextStyle);
  ExpectUndoRedo("ab|{1}cd|{3}ef/gh", after);
  // Covers the whole of "cd", so no split shifts the item numbers. The check relies on
  // ExpectUndoRedo having ended in the redone state, where the item is still bold and italic.
  Select(1, 1, 1, 3);
  Ed()->SetFontBold(false);
  EXPECT_EQ(StyleOf(*this, 1).DocuFormat, fsItalic) << "bold off keeps italic";
}

TEST_F(EditingTest, RaisedAndLoweredChangeTheSizeOnlyOnARealChange) {
  // Size and Shift are the values expected after the step, not changes to be added.
  struct TStep {
    const char* Name;
    std::function<void(TCusPageWeaver&)> Command;
    Integer Size, Shift;
  };
  // Built once, outside the loop: each step starts from the result of the one before, so the order
  // of the table matters.
  Build("abc");
  // Size and shift go from 10/0 to 8/13, stay there, turn to 8/-13, stay there, return to 10/0 and
  // stay. Shrinking on each call would take the second step below 8, and restoring on each "off"
  // would take the last one above 10.
  const std::vector<TStep> steps = {
      {"raised", [](TCusPageWeaver& e) { e.SetFontSuperscript(true); }, 8, 13},
      {"raised again keeps the size", [](TCusPageWeaver& e) { e.SetFontSuperscript(true); }, 8, 13},
      {"lowered from raised keeps the size", [](TCusPageWeaver& e) { e.SetFontSubscript(true); },
       8, -13},
      {"raised off while lowered changes nothing",
       [](TCusPageWeaver& e) { e.SetFontSuperscript(false); }, 8, -13},
      {"lowered off restores", [](TCusPageWeaver& e) { e.SetFontSubscript(false); }, 10, 0},
      {"off again keeps the size", [](TCusPageWeaver& e) { e.SetFontSubscript(false); }, 10, 0},
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.Name);
    // Selects the whole item each time, so the text is never split and item 0 remains the one to
    // check.
    Select(0, 1, 0, 4);
    s.Command(*Ed());
    EXPECT_EQ(StyleOf(*this, 0).Size, s.Size);
    EXPECT_EQ(StyleOf(*this, 0).VShift, s.Shift);
  }
}

TEST_F(EditingTest, ShrinkingStopsAtOnePoint) {
  Build("abc");
  Select(0, 1, 0, 4);
  // From size 10, at one point a call, nine calls reach 1 and the other three must leave it there.
  for (int i = 0; i < 12; ++i) Ed()->ShrinkFont();
  EXPECT_EQ(StyleOf(*this, 0).Size, 1);
}

TEST_F(EditingTest, AFontCommandAtTheCaretChangesTheStyleTypingContinuesWith) {
  Build("abc");
  Caret(0, 2);
  // With no selection there is no text to convert; the command changes the current style, which
  // the getter reports and the next typed character takes.
  Ed()->SetFontItalic(true);
  EXPECT_EQ(Doc(), "abc");
  EXPECT_TRUE(Ed()->GetFontItalic());
  Ed()->DeliverMessage(WM_CHAR, 'X', 0);
  // "X" lands inside "abc" with a style of its own, which leaves "a", "X" and "bc".
  EXPECT_EQ(V()->ItemCount(), 3);
  EXPECT_EQ(StyleOf(*this, 1).DocuFormat, fsItalic);
}

TEST_F(EditingTest, GettersReadTheCaretStyle) {
  TFontEx* f = sheet->kxTextFormats.Add();
  f->Assign(sheet->kxTextFormats.GetItem(0));
  // Two flags are set together, so each getter has to test its own bit rather than compare the
  // whole field.
  f->StyleEx = fseCircle | fseTopline;
  f->VShift = -13;
  f->Jump = true;
  f->FontName = "Courier New";
  f->FontHeight = -14;
  // The new style is the last in the table; its number goes into the Build text below.
  const Integer style = sheet->kxTextFormats.Count() - 1;
  Build("{1}ab/{" + std::to_string(style) + "}cd");
  Caret(0, 2);
  EXPECT_TRUE(Ed()->GetFontBold());
  EXPECT_FALSE(Ed()->GetFontCircle());
  Caret(1, 2);
  EXPECT_FALSE(Ed()->GetFontBold());
  EXPECT_TRUE(Ed()->GetFontCircle());
  EXPECT_TRUE(Ed()->GetFontTopLine());
  EXPECT_FALSE(Ed()->GetFontTriangle());
  EXPECT_TRUE(Ed()->GetFontSubscript());
  EXPECT_FALSE(Ed()->GetFontSuperscript());
  EXPECT_TRUE(Ed()->GetFontHyperlink());
  AnsiString name, size;
  Ed()->GetFontName(name);
  Ed()->GetFontSizeName(size);
  EXPECT_EQ(name, "Courier New");
  // The expected name is derived from the height set above, and the next check rules out that both
  // names agree by being empty.
  EXPECT_EQ(size, FontHeightToSizeName("-14"));
  EXPECT_FALSE(size.empty());
}

// Protected text never becomes the style typing continues with: the protection getter reads the
// text at the caret.
TEST_F(EditingTest, TheProtectionGetterReadsTheTextAtTheCaret) {
  Build("ab/cd");
  Select(0, 1, 0, 3);
  Ed()->SetTextProtection(true);
  Caret(0, 2);
  EXPECT_TRUE(Ed()->GetTextProtection());
  // The item at the caret is protected while the current style is not, so a getter that read the
  // current style would give the wrong answer here.
  EXPECT_EQ(Ed()->GetStyle()->kxTextFormats.GetItem(Ed()->GetCurTextStyle())->Protection, 0);
  Caret(1, 2);
  EXPECT_FALSE(Ed()->GetTextProtection());
  Select(0, 1, 0, 3);
  Ed()->SetTextProtection(false);
  Caret(0, 2);
  EXPECT_FALSE(Ed()->GetTextProtection());
}

TEST_F(EditingTest, ParagraphCommandsUndoRedoAndReadOnly) {
  struct TParaCase {
    const char* Name;
    std::function<void(TCusPageWeaver&)> Command;
    std::function<bool(const TParagra&)> Check;
  };
  // Alignment is passed as a number: 2 gives phaCenter, and 3, justified, gives phaDefault.
  const std::vector<TParaCase> cases = {
      {"centred", [](TCusPageWeaver& e) { e.SetParaAlignment(2); },
       [](const TParagra& p) { return p.Alignment == phaCenter; }},
      {"justified", [](TCusPageWeaver& e) { e.SetParaAlignment(3); },
       [](const TParagra& p) { return p.Alignment == phaDefault; }},
      {"line spacing", [](TCusPageWeaver& e) { e.SetLineSpacing(150); },
       [](const TParagra& p) { return p.LineSpacing == 150; }},
  };
  for (const TParaCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Build("ab/cd/ef");
    // Begins and ends inside paragraphs. Both paragraphs it touches must change as a whole, while
    // the third keeps paragraph style 0.
    Select(0, 2, 1, 2);
    c.Command(*Ed());
    EXPECT_TRUE(c.Check(ParaOf(*this, 0)));
    EXPECT_TRUE(c.Check(ParaOf(*this, 1)));
    EXPECT_EQ(V()->GetItemParaNo(2), 0);
    EXPECT_EQ(Ed()->GetUndoKind(), kxukParaStyle);
    Caret(0, 1);
    EXPECT_EQ(Ed()->GetParaAlignment(), ParaOf(*this, 0).Alignment);
    const std::string after = Doc();
    ExpectUndoRedo("ab/cd/ef", after);

    Build("ab/cd/ef");
    Ed()->ChangeReadOnly(true);
    Select(0, 2, 1, 2);
    c.Command(*Ed());
    EXPECT_EQ(Doc(), "ab/cd/ef");
    EXPECT_EQ(Ed()->GetUndoKind(), 0);
    Ed()->ChangeReadOnly(false);
  }
}

TEST_F(EditingTest, BulletsAndNumbering) {
  Build("a/b/c");
  Select(0, 1, 1, 2);
  Ed()->SetNumbering(true);
  // The command is expected to add its list style at the end of the table, so the last index is
  // the number shown in the markers.
  const Integer numbered = sheet->kxListFormats.Count() - 1;
  const std::string marker = "[L" + std::to_string(numbered) + ".0]";
  EXPECT_EQ(Doc(), marker + "|a/" + marker + "|b/c");
  EXPECT_EQ(Ed()->GetUndoKind(), kxukLists);
  // The next paragraph continues the list next to it.
  Caret(4, 1);
  Ed()->SetNumbering(true);
  EXPECT_EQ(sheet->kxListFormats.Count() - 1, numbered) << "no second list style";
  EXPECT_EQ(Doc(), marker + "|a/" + marker + "|b/" + marker + "|c");
  // The three markers are items of their own, so "c" is now item 5. Offset 0 of item 0 stands
  // before the first marker, which puts all three inside the selection.
  Select(0, 0, 5, 2);
  Ed()->SetNumbering(false);
  EXPECT_EQ(Doc(), "a/b/c");

  Select(0, 1, 2, 2);
  Ed()->SetBullets(true);
  const Integer bullets = Ed()->GetBulletListNo();
  const std::string bullet = "[L" + std::to_string(bullets) + ".0]";
  EXPECT_EQ(Doc(), bullet + "|a/" + bullet + "|b/" + bullet + "|c");
  // A second call must return the same number, so asking for the bullet list does not make another
  // one.
  EXPECT_EQ(Ed()->GetBulletListNo(), bullets) << "the bullet list is found again";

  // The getters tell the list of the caret's paragraph, which the tool bar shows pressed.
  Build("[L1.0]|a/b/[L0.0]|c");
  // Each entry holds an item, whether it is numbered and whether it is bulleted. Markers count as
  // items, so "a", "b" and "c" are items 1, 2 and 4.
  const std::tuple<Integer, bool, bool> paragraphs[] = {{1, true, false}, {2, false, false}, {4, false, true}};
  for (auto [item, numbered, bulleted] : paragraphs) {
    Caret(item, 1);
    EXPECT_EQ(Ed()->GetNumbering(), numbered) << item;
    EXPECT_EQ(Ed()->GetBullets(), bulleted) << item;
  }

  Build("a/b");
  Ed()->ChangeReadOnly(true);
  Select(0, 1, 1, 2);
  Ed()->SetBullets(true);
  EXPECT_EQ(Doc(), "a/b");
}

// Text, a table and text: both runs of text are converted up to and including their last
// characters; the table's own cells are the table commands' business.
TEST_F(EditingTest, TextAroundATableInTheSelection) {
  Build("abc/x");
  TInForm* table = InsertTableItem(1);
  ASSERT_EQ(V()->ItemCount(), 3);
  // From before the "b" of "abc", across the table at item 1, to the end of "x" at item 2.
  Select(0, 2, 2, 2);
  EXPECT_FALSE(Ed()->CanAlignSelection()) << "text and a table";
  Ed()->SetFontBold(true);
  // Splitting "abc" adds one item and moves the table from index 1 to 2; the pointer comparison
  // below shows that it is still the same object.
  ASSERT_EQ(V()->ItemCount(), 4) << Doc();
  EXPECT_EQ(V()->GetItemText(0), "a");
  EXPECT_EQ(V()->GetItemStyle(1), 1) << "bc, to the end of its item";
  EXPECT_EQ(V()->GetItem(2), table);
  EXPECT_EQ(V()->GetItemStyle(3), 1) << "x, the selection's own end";

  Select(0, 1, 0, 3);
  EXPECT_TRUE(Ed()->CanAlignSelection());
  V()->Deselect(nullptr, false);
  EXPECT_TRUE(Ed()->CanAlignSelection());
}

TEST_F(EditingTest, InsertTextInFontAddsTheStyleOnce) {
  Build("ab");
  Caret(0, 3);
  const Integer styles = sheet->kxTextFormats.Count();
  Ed()->InsertTextInFont(u"xy", "Symbol");
  EXPECT_EQ(sheet->kxTextFormats.Count(), styles + 1);
  // The text goes in at the end of "ab", so nothing is split and "xy" simply follows as item 1.
  ASSERT_EQ(V()->ItemCount(), 2);
  EXPECT_EQ(V()->GetItemText(1), "xy");
  EXPECT_EQ(StyleOf(*this, 1).FontName, "Symbol");
  EXPECT_EQ(StyleOf(*this, 1).Charset, DEFAULT_CHARSET);
  Ed()->InsertTextInFont(u"z", "Symbol");
  // The second insertion finds the style made by the first, and "z" joins the item before it
  // instead of starting a new one.
  EXPECT_EQ(sheet->kxTextFormats.Count(), styles + 1);
  EXPECT_EQ(V()->GetItemText(1), "xyz");
  // A symbol that the font's code page lacks keeps its letter, in a Unicode style of the font.
  Ed()->InsertTextInFont(u"\u2654\U0001F539", "Segoe UI Symbol");
  const Integer last = V()->ItemCount() - 1;
  // The second symbol lies beyond the BMP and takes two UTF-16 units, so the comparison also shows
  // that the pair was not broken.
  EXPECT_EQ(V()->GetItemTextW(last), u"\u2654\U0001F539");
  EXPECT_TRUE(V()->GetItem(last)->IsUnicode());
  EXPECT_EQ(StyleOf(*this, last).FontName, "Segoe UI Symbol");
  // Faces come in UTF-8 as the font lists give them: one GBK holds keeps its GBK form, one it
  // cannot hold is kept whole.
  Ed()->InsertTextInFont(u"q", "宋体");
  EXPECT_EQ(StyleOf(*this, V()->ItemCount() - 1).FontName, Utf8ToAnsi("宋体"));
  Ed()->InsertTextInFont(u"w", "맑은 고딕");
  // Read through FaceUtf8, since GBK cannot hold the Hangul letters of this name.
  EXPECT_EQ(StyleOf(*this, V()->ItemCount() - 1).FaceUtf8(), "맑은 고딕");
  Ed()->SetFontName("Noto Sans 한글");
  std::string face;
  Ed()->GetFontName(face);
  EXPECT_EQ(face, "Noto Sans 한글");
}

TEST_F(EditingTest, ParagraphMarksSwitch) {
  // Switched on and then off, so the test does not depend on the state the editor starts in.
  Ed()->SetShowParaMarks(true);
  EXPECT_TRUE(Ed()->GetShowParaMarks());
  Ed()->SetShowParaMarks(false);
  EXPECT_FALSE(Ed()->GetShowParaMarks());
}

}  // namespace
}  // namespace kx
