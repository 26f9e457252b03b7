// The editing property test: random documents of code-page (GBK) items, Unicode items (letters
// beyond GBK and beyond the basic plane, combining marks), tables (their cells numbered through
// the numbering command, a read-only label cell), numbered paragraphs, tabs and pictures get
// random keys and commands through the editor's own entry points (its key and character
// messages, the input method, the clipboard commands, a paste of numbered RTF, a drag inside the
// editor, the replace dialog, the numbering command, clicks, Tab between cells, undo and redo from
// the tool bar and from the keys). After each step:
// - every item's bytes decode whole (no lead byte without its trail, no broken UTF-16);
// - the text, read as characters, is what a model of it as a sequence of characters says the
//   step makes of it (Delete takes the one character after the caret, typing puts exactly the
//   typed letter in, a cut and a paste move exactly the selected letters, ...);
// - the caret and the selection stand between characters;
// - undo and redo walk the history of the edits in order, also after the caret left the cells
//   they were made in (CheckHistory);
// - every list number shown is the one the same document gets when stored and read again.
// At the end undo back to the start gives the document's first bytes. A failing sequence is
// shrunk (steps left out while it still fails) and printed.
//
// The same run is the fuzz entry point EditingPropertyFuzzOneInput: the input's first bytes pick
// the document, each further pair of bytes a step.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "editor/EditingFixture.h"
#include "core/Similarity.h"
#include "platform/controls/Dialogs.h"
#include "support/CodePoints.h"
#include "support/FuzzMutate.h"
#include "tableedit/EditingWithCellsFixture.h"

namespace kx::test {
namespace {

// What no letter is in the flat text: paragraph and line starts, pictures, tabs, list markers,
// rules, tables and the bounds of their cells.
constexpr char32_t kPropPara = U'\n', kPropPicture = 0xFFFC, kPropTab = U'\t',
                   kPropMarker = 0x2022, kPropRule = 0x2015, kPropTable = 0x25A6,
                   kPropCellOpen = 0x27E6, kPropCellClose = 0x27E7, kPropOther = 0x2610;

bool IsPropStructure(char32_t c) {
  return c == kPropPara || c == kPropPicture || c == kPropTab || c == kPropMarker ||
         c == kPropRule || c == kPropTable || c == kPropCellOpen || c == kPropCellClose ||
         c == kPropOther;
}

bool IsPropCombining(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x20D0 && c <= 0x20FF) ||
         (c >= 0xFE20 && c <= 0xFE2F);
}

// A flat text in UTF-8, paragraph starts shown as "¶".
std::string PropUtf8(std::u32string s) {
  for (char32_t& c : s)
    if (c == kPropPara) c = U'¶';
  return CodePointsUtf8(s);
}

std::u32string PropCodePoints(const std::u16string& w) {
  std::u32string out;
  for (size_t i = 0; i < w.size(); ++i) {
    char32_t c = w[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (w[++i] - 0xDC00);
    out.push_back(c);
  }
  return out;
}

// The letters of a flat text: what is left without the structure.
std::u32string PropLetters(const std::u32string& s) {
  std::u32string out;
  for (char32_t c : s)
    if (!IsPropStructure(c)) out.push_back(c);
  return out;
}

// The document as one sequence of characters, with where each editor character starts (a
// double-byte character, a surrogate pair and a letter with its combining marks are one), where
// each item of the top document starts, and the first item whose bytes do not decode whole.
struct TPropFlat {
  std::u32string Text;
  std::vector<char> Starts;  // Text.size() + 1 entries: a character (or the end) starts there
  std::vector<size_t> ItemStart;
  std::vector<std::vector<size_t>> ItemCharStarts;  // per item of the top document: per byte/unit
  std::string Broken;
  // The flat ranges of the selected cells' texts, and of each table of the top document whole.
  std::vector<std::pair<size_t, size_t>> SelectedCells;
  std::vector<std::pair<size_t, size_t>> Tables;

  void Add(char32_t c, bool start) {
    Text.push_back(c);
    Starts.push_back(start ? 1 : 0);
  }
};

// FOCUS is the document whose item places are kept (the top one, or the cell being edited).
void PropFlatten(const TkxCustomValue& v, TPropFlat& f, const TkxCustomValue* focus,
                  const std::string& where) {
  const bool top = &v == focus;
  for (Integer i = 0; i < v.ItemCount(); ++i) {
    const TCusDocElement* it = v.GetItem(i);
    if (i > 0 && !it->GetContinuesPrev()) f.Add(kPropPara, true);
    if (top) f.ItemStart.push_back(f.Text.size());
    std::vector<size_t> charStarts;  // flat index of each byte (ANSI) or unit (UTF-16), npos inside
    const AnsiString& raw = v.GetItemText(i);
    const std::string at = where + "item " + std::to_string(i);
    if (it->StyleNo >= 0 && !it->IsUnicode()) {
      for (size_t b = 0; b < raw.size();) {
        const Byte c = Byte(raw[b]);
        charStarts.push_back(f.Text.size());
        if (c < 0x80) {
          f.Add(c, true);
          ++b;
          continue;
        }
        if (IsGbkLeadByte(c)) {
          if (b + 1 >= raw.size() || !IsGbkTrailByte(Byte(raw[b + 1]))) {
            if (f.Broken.empty())
              f.Broken = at + ": a lead byte without its trail at byte " + std::to_string(b);
            f.Add(0xFFFD, true);
            ++b;
            continue;
          }
          charStarts.push_back(std::string::npos);
          const std::u32string cps = PropCodePoints(AnsiToWide(raw.substr(b, 2)));
          f.Add(cps.empty() ? 0xFFFD : cps[0], true);
          b += 2;
          continue;
        }
        const std::u32string cps = PropCodePoints(AnsiToWide(raw.substr(b, 1)));
        f.Add(cps.empty() ? 0xFFFD : cps[0], true);
        ++b;
      }
    } else if (it->StyleNo >= 0) {
      if (raw.size() % 2 != 0 && f.Broken.empty()) f.Broken = at + ": an odd number of bytes";
      const size_t n = raw.size() / 2;
      for (size_t u = 0; u < n; ++u) {
        const char16_t c = char16_t(Byte(raw[2 * u]) | (Byte(raw[2 * u + 1]) << 8));
        if (c >= 0xD800 && c <= 0xDBFF) {
          const char16_t d = u + 1 < n ? char16_t(Byte(raw[2 * u + 2]) | (Byte(raw[2 * u + 3]) << 8)) : 0;
          if (d < 0xDC00 || d > 0xDFFF) {
            if (f.Broken.empty()) f.Broken = at + ": a lone high surrogate at unit " + std::to_string(u);
            charStarts.push_back(f.Text.size());
            f.Add(0xFFFD, true);
            continue;
          }
          charStarts.push_back(f.Text.size());
          charStarts.push_back(std::string::npos);
          f.Add(0x10000 + ((char32_t(c) - 0xD800) << 10) + (d - 0xDC00), true);
          ++u;
          continue;
        }
        if (c >= 0xDC00 && c <= 0xDFFF) {
          if (f.Broken.empty()) f.Broken = at + ": a lone low surrogate at unit " + std::to_string(u);
          charStarts.push_back(f.Text.size());
          f.Add(0xFFFD, true);
          continue;
        }
        // A combining mark belongs to the letter before it in the same item.
        const bool mark = IsPropCombining(c) && u > 0;
        charStarts.push_back(mark ? std::string::npos : f.Text.size());
        f.Add(c, !mark);
      }
    } else if (auto* t = dynamic_cast<const TInForm*>(it)) {
      const size_t tableFrom = f.Text.size();
      f.Add(kPropTable, true);
      for (Integer r = 0; r < t->RowCount(); ++r)
        for (Integer c = 0; c < t->ColCount(); ++c)
          if (TInFormCell* cell = t->GetCell(r, c)) {
            f.Add(kPropCellOpen, true);
            const size_t from = f.Text.size();
            PropFlatten(*cell->GetEditingValue(), f, focus,
                         at + " cell " + std::to_string(r) + "," + std::to_string(c) + " ");
            // The column numbers are the screen's, no letters of the document: a table moved
            // or pasted is numbered again.
            if (r == 0 && t->HasNumberRow())
              for (size_t k = from; k < f.Text.size(); ++k) f.Text[k] = kPropOther;
            if (const_cast<TInForm*>(t)->IsCellSelected(r, c))
              f.SelectedCells.push_back({from, f.Text.size()});
            f.Add(kPropCellClose, true);
          }
      f.Tables.push_back({tableFrom, f.Text.size()});
    } else {
      switch (it->StyleNo) {
        case kxsPicture: f.Add(kPropPicture, true); break;
        case kxsTab: f.Add(kPropTab, true); break;
        case kxsListMarker: f.Add(kPropMarker, true); break;
        case kxsBreak: f.Add(kPropRule, true); break;
        default: f.Add(kPropOther, true); break;
      }
    }
    charStarts.push_back(f.Text.size());  // the item's end
    if (top) f.ItemCharStarts.push_back(std::move(charStarts));
  }
}

// The items' bytes: style, paragraph style, options and stored text of each item, a table's cells
// within it.
std::string PropItemBytes(TkxCustomValue& v) {
  std::string out;
  for (Integer i = 0; i < v.ItemCount(); ++i) {
    const TCusDocElement* it = v.GetItem(i);
    out += "<" + std::to_string(it->StyleNo) + "," + std::to_string(it->ParaNo) + "," +
           std::to_string(it->ItemOptions) + ">" + v.GetItemText(i);
    if (auto* t = dynamic_cast<const TInForm*>(it))
      for (Integer r = 0; r < t->RowCount(); ++r)
        for (Integer c = 0; c < t->ColCount(); ++c)
          if (TInFormCell* cell = t->GetCell(r, c)) out += "[" + PropItemBytes(*cell->GetEditingValue()) + "]";
  }
  return out;
}

// One step of a sequence: the command and a number that picks its place or letter.
struct TPropStep {
  Byte Kind = 0;
  Byte Arg = 0;
};

enum : Byte {
  kpDelete, kpBackspace, kpCtrlDelete, kpCtrlBackspace, kpShiftLeft, kpShiftRight, kpShiftUp,
  kpShiftDown, kpShiftHome, kpShiftEnd, kpLeft, kpRight, kpCtrlLeft, kpCtrlRight, kpWord,
  kpTypeGbk, kpTypeOther, kpEnter, kpShiftEnter, kpCut, kpCopy, kpPaste, kpDrag, kpReplace,
  kpUndo, kpRedo, kpPlace, kpSelect, kpHome, kpEnd, kpUp, kpDown, kpCell,
  // The kinds the generator drew before it numbered cells (kpKindsOfShapes0 of them).
  kpNumber, kpCtrlZ, kpCtrlY, kpTab, kpClick, kpSelectTable, kpPasteRtf, kpKindCount
};
constexpr Byte kpKindsOfShapes0 = kpCell + 1;

// The generator's shapes: 0 as before numbered cells, 1 with numbered cells and paragraphs, a
// read-only label cell, and the steps from kpNumber on. A pinned sequence keeps the shapes it was
// found with.
constexpr int kPropShapes = 1;

const char* const kPropStepNames[kpKindCount] = {
    "Delete", "Backspace", "Ctrl+Delete", "Ctrl+Backspace", "Shift+Left", "Shift+Right",
    "Shift+Up", "Shift+Down", "Shift+Home", "Shift+End", "Left", "Right", "Ctrl+Left",
    "Ctrl+Right", "word selection", "type GBK", "type beyond GBK", "Enter", "Shift+Enter", "cut",
    "copy", "paste", "drag move", "replace all", "undo", "redo", "caret place", "select",
    "Home", "End", "Up", "Down", "into a cell", "numbering", "Ctrl+Z", "Ctrl+Y",
    "Tab or Escape in a cell", "click", "table selected", "paste of numbered RTF"};

// The same as they are written in a pinned sequence.
const char* const kPropStepCodes[kpKindCount] = {
    "kpDelete", "kpBackspace", "kpCtrlDelete", "kpCtrlBackspace", "kpShiftLeft", "kpShiftRight",
    "kpShiftUp", "kpShiftDown", "kpShiftHome", "kpShiftEnd", "kpLeft", "kpRight", "kpCtrlLeft",
    "kpCtrlRight", "kpWord", "kpTypeGbk", "kpTypeOther", "kpEnter", "kpShiftEnter", "kpCut",
    "kpCopy", "kpPaste", "kpDrag", "kpReplace", "kpUndo", "kpRedo", "kpPlace", "kpSelect",
    "kpHome", "kpEnd", "kpUp", "kpDown", "kpCell", "kpNumber", "kpCtrlZ", "kpCtrlY", "kpTab",
    "kpClick", "kpSelectTable", "kpPasteRtf"};

// The letters typed: GBK ones as key bytes, the others through the input method.
const char* const kPropGbkTyped[] = {"的", "原", "a", "1", " ", "，", "合"};
const char* const kPropOtherTyped[] = {"한", "😀", "𠀀", "ß", "é"};
// The texts of the documents' items.
const char* const kPropGbkPool[] = {"诚", "实", "信", "用", "的", "原", "则", "甲", "a", "b",
                                    "x", "1", " ", "，", "　"};
const char* const kPropWidePool[] = {"a", "的", "한", "글", "😀", "𠀀", "e\u0301", "α", " ", "x"};
// Find and replace: letters of the GBK pool, replaced by others.
const char* const kPropFind[] = {"的", "a", "诚", " ", "1"};
const char* const kPropReplace[] = {"原", "b", "", "甲乙", "x"};
// Numbered paragraphs and tables as another program puts them on the clipboard in RTF, for the
// RTF reader to number: a table whose first cell holds two numbered paragraphs with one after
// it, two numbered paragraphs, a table whose two cells are numbered.
const char kPropRtfHead[] =
    "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}"
    "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
    "{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}}"
    "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}\\pard\\plain\\f0\\fs24 ";
const char* const kPropRtfBodies[] = {
    "\\trowd\\cellx3000\\cellx6000\\pard\\intbl\\ls1\\ilvl0 p\\par\\pard\\intbl\\ls1\\ilvl0 q\\cell"
    "\\pard\\intbl r\\cell\\row\\pard\\ls1\\ilvl0 s\\par}",
    "\\pard\\ls1\\ilvl0 p\\par\\pard\\ls1\\ilvl0 q}",
    "\\trowd\\cellx3000\\cellx6000\\pard\\intbl\\ls1\\ilvl0 p\\cell\\pard\\intbl\\ls1\\ilvl0 q\\cell\\row}"};

[[maybe_unused]] void PropAssignText(AnsiString& field, const std::string& utf8) { field = Utf8ToAnsi(utf8); }
[[maybe_unused]] void PropAssignText(WideString& field, const std::string& utf8) {
  field = Utf8ToWide(utf8);
}

class TEditingProperty : public EditingWithCellsTest {
 public:
  void TestBody() override {}
  // The window's undo and redo keys come with its menu.
  void SetUp() override {
    EditingWithCellsTest::SetUp();
    AddUndoMenu();
  }

  // The document of a seed: the fixture's picture language, and where a table goes (-1 none).
  // The generator's later shapes draw from a stream of their own, after the first ones, so that
  // a sequence pinned with the shapes of its time keeps its document (Shapes, kPropShapes).
  struct TPropDocument {
    std::string Spec;
    Integer TableAt = -1;
    // Shapes 1: the table's cells (1,0), (1,1), (2,0), (2,1) numbered through the numbering
    // command in their editors (bits 0 to 3), the second paragraph typed into cell (1,1), and the
    // label cell (1,0) read-only as the parties' tables have it.
    unsigned NumberedCells = 0;
    bool SecondCellParagraph = false;
    bool ReadOnlyLabel = false;
  };
  static TPropDocument DocumentOf(uint64_t seed, int shapes) {
    std::mt19937_64 r(seed), later(seed * 0x9E3779B97F4A7C15ull + 0x5851F42D4C957F2Dull);
    auto below = [&r](size_t n) { return size_t(r() % n); };
    auto laterBelow = [&later](size_t n) { return size_t(later() % n); };
    TPropDocument d;
    std::string& doc = d.Spec;
    const size_t paras = 1 + below(4);
    Integer items = 0;
    std::vector<Integer> paraStarts;
    for (size_t p = 0; p < paras; ++p) {
      bool soft = false;
      if (p > 0) {
        soft = below(5) == 0;
        doc += soft ? "\\" : "/";
      }
      paraStarts.push_back(items);
      if (below(4) == 0) {
        doc += below(2) ? "[L1.0]|" : "[L0.0]|";
        ++items;
      } else if (shapes >= 1 && !soft && laterBelow(2) == 0) {
        // Numbered paragraphs of the list that the table's cells are numbered in.
        doc += "[L1.0]|";
        ++items;
      }
      const size_t n = 1 + below(3);
      for (size_t k = 0; k < n; ++k) {
        if (k > 0) doc += "|";
        ++items;
        const size_t kind = below(20);
        if (kind < 2) {
          doc += kind == 0 ? "[pic]" : "[tab]";
          continue;
        }
        const bool wide = kind < 7;
        if (wide) doc += "{3}";
        else if (kind == 7) doc += "{1}";
        const size_t len = 1 + below(5);
        for (size_t c = 0; c < len; ++c)
          doc += wide ? kPropWidePool[below(std::size(kPropWidePool))]
                      : kPropGbkPool[below(std::size(kPropGbkPool))];
      }
    }
    d.TableAt = below(3) == 0 ? paraStarts[below(paraStarts.size())] : -1;
    if (shapes >= 1) {
      if (d.TableAt < 0 && laterBelow(2) == 0) d.TableAt = paraStarts[laterBelow(paraStarts.size())];
      d.NumberedCells = unsigned(laterBelow(16));
      d.SecondCellParagraph = (d.NumberedCells & 2) && laterBelow(2) == 0;
      d.ReadOnlyLabel = laterBelow(3) == 0;
    }
    return d;
  }

  void BuildDocument(uint64_t seed, int shapes) {
    editor->FreeInplaceEditor();
    // The shared flags as at the start: nothing of another sequence or test reaches this one.
    SharedSettings() = TSharedSettings();
    CellEditorLocked() = false;
    // A clipboard, dialogs and beeps of their own: nothing of a sequence before reaches this one.
    services_ = &InstallRecordingServices();
    beeps = &services_->Beep.Beeps;
    // A style sheet as at the start: the styles that typing added for another sequence are gone.
    FreshSheet();
    const TPropDocument d = DocumentOf(seed, shapes);
    docSpec_ = d.Spec;
    Build(docSpec_);
    if (d.TableAt >= 0) {
      // Row 0 holds the column numbers, as a contract's table does.
      auto* table = TInForm::CreateSized(3, 2, V(), "t");
      table->ParaNo = 0;
      table->NumberRow = true;
      const char* texts[] = {"1", "2", "甲乙", "a的", "", "丙"};
      for (Integer k = 0; k < 6; ++k) {
        TInFormCell* cell = table->GetCell(k / 2, k % 2);
        cell->Clear();
        TCusDocElement* item = CreateDocItem(0, cell);
        item->ParaNo = 0;
        cell->AppendItem(Utf8ToAnsi(texts[k]), item);
      }
      AnsiString name = "t";
      bool full = false;
      V()->InsertItem(d.TableAt, name, full, false, table);
      V()->FormatAll(nullptr);
      // The cells are numbered as a person numbers them: the numbering command in the cell's
      // editor, and Enter and a letter for a second numbered paragraph.
      for (Integer k = 0; k < 4; ++k) {
        if (!(d.NumberedCells & (1u << k)) || !table->ActivateCellEditor(-1, 1 + k / 2, k % 2, ceoShowCaret | ceoCaretAtEnd))
          continue;
        Pump();
        TCusPageWeaver* cell = Inner();
        if (cell == editor) continue;
        cell->ApplyListStyle(1, 0, false, 0);
        if (k == 1 && d.SecondCellParagraph) {
          PropKey(VK_RETURN);
          for (char c : Utf8ToAnsi("丁")) Inner()->DeliverMessage(WM_CHAR, Byte(c), 0);
        }
        editor->FreeInplaceEditor();
        Pump();
      }
      if (d.ReadOnlyLabel) table->GetCell(1, 0)->SetReadOnly(true);
      V()->FormatAll(nullptr);
      V()->UndoList->Clear();
      V()->RedoList->Clear();
      docSpec_ += " (a table before item " + std::to_string(d.TableAt) + ")";
    }
    Caret(0, V()->IsTextItem(0) ? 1 : 0);
    beeps->clear();
  }

  // The state after a step: the flat text, the caret and the selection as flat places (-1: none,
  // -2: inside a character).
  struct TObserved {
    TPropFlat Flat;
    long Caret = -1, SelStart = -1, SelEnd = -1;
    // Table cells are selected, or a table is active, beside the top document's selection: a
    // command acts on the cells too, which the flat selection does not show.
    bool CellsToo = false;
    bool CellsSelected = false;  // some table has selected cells (a drag takes them along)
    long ActiveTable = -1;       // the flat place of the active table's start, -1: none
    // The keys reach text that takes typing: not a locked cell (the column numbers) nor a
    // read-only editor.
    bool Editable = false;
    // The document the keys reach has items but the caret stands on none of them.
    bool Nowhere = false;
  };

  // The posted messages of a step, and those they post (a cell's undo runs so, after the editor
  // that the undo opened has taken the place of the one before).
  static void Pump() {
    Application->ProcessMessages();
    for (int k = 0; k < 20 && PostedMessageCount() > 0; ++k) Application->ProcessMessages();
  }

  // The document the keys reach: the cell being edited, or the top one.
  TCusPageWeaver* Inner() { return editor->GetInnermostEditor(); }
  TDocValue* InnerValue() { return Inner()->GetDocValue(); }

  long FlatPlace(const TPropFlat& f, Integer item, Integer offset) {
    if (item < 0 || size_t(item) >= f.ItemStart.size()) return -1;
    const std::vector<size_t>& starts = f.ItemCharStarts[size_t(item)];
    if (!InnerValue()->IsTextItem(item)) return long(offset <= 0 ? f.ItemStart[size_t(item)] : starts.back());
    const size_t k = size_t(std::max<Integer>(offset, 1) - 1);
    if (k >= starts.size()) return long(starts.back());
    return starts[k] == std::string::npos ? -2 : long(starts[k]);
  }

  TObserved Observe() {
    TObserved o;
    TDocValue* v = InnerValue();
    o.CellsSelected = editor->SelectedCellCount() > 0;
    // An active table without a block of cells, the caret alone in the text (no selection),
    // leaves the keys to the caret.
    auto* active = dynamic_cast<TInForm*>(V()->ActiveItem);
    const bool caretAlone = active && !active->HasInnerSelection() && !V()->SelectionExists(false, false);
    o.CellsToo = Inner() == editor && (o.CellsSelected || (V()->ActiveItem && !caretAlone));
    PropFlatten(*V(), o.Flat, v, "");
    for (Integer i = 0; Inner() == editor && i < V()->ItemCount(); ++i)
      if (V()->ActiveItem && V()->GetItem(i) == V()->ActiveItem)
        o.ActiveTable = long(o.Flat.ItemStart[size_t(i)]);
    auto* cellEditor = dynamic_cast<TFormEditor*>(Inner());
    o.Editable = !Inner()->GetReadOnly() &&
                 !(cellEditor && ((cellEditor->Table && cellEditor->Table->IsNumberRow(cellEditor->Row)) ||
                                  (cellEditor->Cell && cellEditor->Cell->GetReadOnly())));
    o.Caret = FlatPlace(o.Flat, v->GetCurItemNo(), v->GetCurItemOffset());
    o.Nowhere = v->ItemCount() > 0 && v->GetCurItemNo() < 0;
    if (v->SelectionExists(false, false)) {
      Integer si = 0, so = 0, ei = 0, eo = 0;
      v->GetSelectionBounds(si, so, ei, eo, true);
      o.SelStart = FlatPlace(o.Flat, si, so);
      o.SelEnd = FlatPlace(o.Flat, ei, eo);
      if (o.SelStart >= 0 && o.SelEnd >= 0 && o.SelStart > o.SelEnd) std::swap(o.SelStart, o.SelEnd);
    }
    return o;
  }

  // A random place between characters of the top document: item and offset.
  std::pair<Integer, Integer> PlaceOf(Byte arg, uint64_t salt) {
    std::mt19937_64 r(arg * 7919u + salt);
    const Integer item = Integer(r() % uint64_t(V()->ItemCount()));
    if (!V()->IsTextItem(item)) return {item, Integer(r() % 2)};
    TPropFlat f;
    PropFlatten(*V(), f, V(), "");
    const std::vector<size_t>& starts = f.ItemCharStarts[size_t(item)];
    std::vector<Integer> offsets;
    for (size_t k = 0; k < starts.size(); ++k)
      if (starts[k] != std::string::npos) offsets.push_back(Integer(k) + 1);
    return {item, offsets[size_t(r() % offsets.size())]};
  }

  // The client point of a place (the caret goes there); false when it is not in the window.
  bool PointOfPlace(Integer item, Integer offset, TPoint& pt) {
    Caret(item, offset);
    if (V()->CurStop < 0 || size_t(V()->CurStop) >= V()->CaretStops.size()) return false;
    const TCharXY& stop = V()->CaretStops[size_t(V()->CurStop)];
    const TCanvasLine* l = V()->Lines[stop.LineNo];
    pt = TPoint{stop.X - V()->GetHScrollPos(), l->Top + l->Height / 2 - V()->GetVScrollPos()};
    return pt.X >= 0 && pt.Y >= 0 && pt.X < editor->ClientWidth() && pt.Y < editor->ClientHeight();
  }

  // A key as the person presses it: to the editor that has the keyboard.
  void PropKey(Word vk, TShiftState shift = 0) {
    TCusPageWeaver* e = Inner();
    SetKeyboardShift(shift);
    e->DeliverMessage(WM_KEYDOWN, vk, 0);
    if (Inner() == e) e->DeliverMessage(WM_KEYUP, vk, 0);
    SetKeyboardShift(0);
  }

  void Mouse(Cardinal message, TPoint pt) {
    editor->DeliverMessage(message, message == WM_LBUTTONUP ? 0 : WPARAM(MK_LBUTTON),
                           MakeLParam(Word(pt.X), Word(pt.Y)));
  }

  // Runs one step; what it typed, moved or put on the clipboard goes to the model.
  void Apply(const TPropStep& s, size_t index) {
    const Byte a = s.Arg;
    // The commands that place the caret with the mouse act on the top document.
    if (s.Kind == kpWord || s.Kind == kpDrag || s.Kind == kpPlace || s.Kind == kpSelect ||
        s.Kind == kpSelectTable)
      editor->FreeInplaceEditor();
    switch (s.Kind) {
      case kpDelete: PropKey(VK_DELETE); break;
      case kpBackspace: PropKey(VK_BACK); break;
      case kpCtrlDelete: PropKey(VK_DELETE, ssCtrl); break;
      case kpCtrlBackspace: PropKey(VK_BACK, ssCtrl); break;
      case kpShiftLeft: PropKey(VK_LEFT, ssShift); break;
      case kpShiftRight: PropKey(VK_RIGHT, ssShift); break;
      case kpShiftUp: PropKey(VK_UP, ssShift); break;
      case kpShiftDown: PropKey(VK_DOWN, ssShift); break;
      case kpShiftHome: PropKey(VK_HOME, ssShift); break;
      case kpShiftEnd: PropKey(VK_END, ssShift); break;
      case kpLeft: PropKey(VK_LEFT); break;
      case kpRight: PropKey(VK_RIGHT); break;
      case kpCtrlLeft: PropKey(VK_LEFT, ssCtrl); break;
      case kpCtrlRight: PropKey(VK_RIGHT, ssCtrl); break;
      case kpHome: PropKey(VK_HOME); break;
      case kpEnd: PropKey(VK_END); break;
      case kpUp: PropKey(VK_UP); break;
      case kpDown: PropKey(VK_DOWN); break;
      case kpEnter: PropKey(VK_RETURN); break;
      case kpShiftEnter: PropKey(VK_RETURN, ssShift); break;
      case kpWord: {
        const auto [item, offset] = PlaceOf(a, index);
        TPoint pt;
        if (!PointOfPlace(item, offset, pt)) break;
        Mouse(WM_LBUTTONDOWN, pt);
        Mouse(WM_LBUTTONUP, pt);
        Mouse(WM_LBUTTONDBLCLK, pt);
        Mouse(WM_LBUTTONUP, pt);
        break;
      }
      case kpTypeGbk: {
        typed_ = kPropGbkTyped[a % std::size(kPropGbkTyped)];
        for (char c : Utf8ToAnsi(typed_)) Inner()->DeliverMessage(WM_CHAR, Byte(c), 0);
        break;
      }
      case kpTypeOther: {
        typed_ = kPropOtherTyped[a % std::size(kPropOtherTyped)];
        TCusPageWeaver* e = Inner();
        e->ImeStartComposition();
        e->ImeComposition(WideString(), Utf8ToWide(typed_));
        e->ImeEndComposition();
        break;
      }
      case kpCut: editor->CutToClipboard(); break;
      case kpCopy: editor->CopyDef(); break;
      case kpPaste: editor->Paste(); break;
      case kpDrag: {
        if (!V()->SelectionExists(false, false)) break;
        Integer si = 0, so = 0, ei = 0, eo = 0;
        V()->GetSelectionBounds(si, so, ei, eo, true);
        const auto [item, offset] = PlaceOf(a, index);
        TPoint at;
        const bool visible = PointOfPlace(item, offset, at);
        Select(si, so, ei, eo);
        if (!visible) break;
        Integer effects = 0;
        const TDataObject* data = V()->GetDragSource(effects);
        if (!data) break;
        V()->State |= kxdsDragMayDelete;
        const Integer effect =
            ScriptDrop(*editor, *data, 0, {TPoint{1, 1}, at}, DROPEFFECT_COPY | DROPEFFECT_MOVE);
        if (trace_)
          std::fprintf(stderr, "drag %d,%d-%d,%d to %d,%d (%d,%d) effect %d formats %zu\n", int(si), int(so),
                       int(ei), int(eo), int(item), int(offset), int(at.X), int(at.Y), int(effect),
                       data->Data.size());
        if (trace_)
          for (const auto& [format, bytes] : data->Data) std::fprintf(stderr, " format %d: %zu bytes\n", int(format), bytes.size());
        V()->ReleaseDragSource(effect == DROPEFFECT_MOVE && (V()->State & kxdsDragMayDelete));
        V()->State &= ~Cardinal(kxdsDragMayDelete);
        break;
      }
      case kpReplace: {
        findText_ = kPropFind[a % std::size(kPropFind)];
        replaceText_ = kPropReplace[(a / 8) % std::size(kPropReplace)];
        editor->ShowReplaceDialog();
        TReplaceDialog& d = *editor->GetReplaceDialog();
        PropAssignText(d.FindText, findText_);
        PropAssignText(d.ReplaceText, replaceText_);
        d.Options = (a & 1) ? TFindOptions(frDown) : 0;
        d.DoReplace(true);
        break;
      }
      case kpUndo: editor->Undo(); break;
      case kpRedo: editor->Redo(); break;
      case kpPlace: {
        const auto [item, offset] = PlaceOf(a, index);
        Caret(item, offset);
        break;
      }
      case kpSelect: {
        auto p = PlaceOf(a, index);
        auto q = PlaceOf(Byte(a ^ 0x5A), index + 1000);
        if (q < p) std::swap(p, q);
        Select(p.first, p.second, q.first, q.second);
        break;
      }
      case kpCell: {
        for (Integer i = 0; i < V()->ItemCount(); ++i)
          if (auto* t = dynamic_cast<TInForm*>(V()->GetItem(i))) {
            editor->FreeInplaceEditor();
            // Row 1 or 2 of a table of the generator's (below its column numbers); any row of a
            // smaller one (read from RTF).
            const Integer rows = t->RowCount();
            t->ActivateCellEditor(-1, rows > 2 ? 1 + a % 2 : a % rows, (a / 2) % t->ColCount(),
                                  ceoShowCaret | ((a & 8) ? ceoCaretAtEnd : ceoCaretAtStart));
            break;
          }
        break;
      }
      case kpNumber:
        // The numbering button on and off, and the list of the document's numbered paragraphs at
        // its first and second level, where the caret is (in a cell: in the cell).
        if (a % 4 < 2) editor->SetNumbering(a % 4 == 0);
        else editor->ApplyListStyle(1, a % 4 - 2, false, 0);
        break;
      // The keys of the window's undo and redo, to the editor that has the keyboard.
      case kpCtrlZ: PropKey('Z', ssCtrl); break;
      case kpCtrlY: PropKey('Y', ssCtrl); break;
      case kpTab:
        // Tab and Shift+Tab leave a cell for the next one or the one before, Escape stays (in the
        // text Tab moves the keyboard on to the window's next control).
        if (Inner() == editor) break;
        if (a % 3 == 2) PropKey(VK_ESCAPE);
        else PropKey(VK_TAB, a % 3 == 1 ? TShiftState(ssShift) : TShiftState(0));
        break;
      case kpClick: ClickAt(a, index); break;
      case kpPasteRtf:
        services_->Clipboard.Content = {
            {CF_RTF, std::string(kPropRtfHead) + kPropRtfBodies[a % std::size(kPropRtfBodies)]}};
        clipKnown_ = false;
        editor->Paste();
        break;
      case kpSelectTable:
        // A table selected whole, alone or with the text before or after it.
        for (Integer i = 0; i < V()->ItemCount(); ++i)
          if (dynamic_cast<TInForm*>(V()->GetItem(i))) {
            Integer si = i, so = 0, ei = i, eo = 1;
            if (a % 3 == 1 && i > 0) {
              si = i - 1;
              so = V()->IsTextItem(si) ? 1 : 0;
            } else if (a % 3 == 2 && i + 1 < V()->ItemCount()) {
              ei = i + 1;
              eo = V()->ItemEndPos(ei);
            }
            Select(si, so, ei, eo);
            break;
          }
        break;
      default: break;
    }
  }

  // A click of the mouse: into a cell of the first table (its number row too), or on a line of
  // the top document. The press goes to what is under the mouse (the editor of the cell there),
  // the release to the editor that took the mouse.
  void ClickAt(Byte a, size_t salt) {
    std::mt19937_64 r(a * 6151u + salt);
    TInForm* table = nullptr;
    for (Integer i = 0; i < V()->ItemCount() && !table; ++i) table = dynamic_cast<TInForm*>(V()->GetItem(i));
    TPoint pt{-1, -1};
    if (table && r() % 2) {
      const Integer row = Integer(r() % uint64_t(table->RowCount()));
      const TInFormCell* cell = table->GetCell(row, Integer(r() % uint64_t(table->ColCount())));
      if (!cell) return;
      pt = TPoint{table->ClientPosX + cell->Left + Integer(r() % uint64_t(std::max<Integer>(1, cell->Width))),
                  table->ClientPosY + cell->Top + Integer(r() % uint64_t(std::max<Integer>(1, cell->Height)))};
    } else if (V()->Lines.Count() > 0) {
      const TCanvasLine* l = V()->Lines[Integer(r() % uint64_t(V()->Lines.Count()))];
      pt = TPoint{l->Left + Integer(r() % uint64_t(l->Width + 8)) - V()->GetHScrollPos(),
                  l->Top + l->Height / 2 - V()->GetVScrollPos()};
    }
    if (pt.X < 0 || pt.Y < 0 || pt.X >= editor->ClientWidth() || pt.Y >= editor->ClientHeight()) return;
    auto deliver = [this](Cardinal message, TPoint p) {
      TWinControl* target = editor;
      auto* cell = dynamic_cast<TFormEditor*>(Inner());
      if (cell && cell->GetParent() == editor && p.X >= cell->GetLeft() && p.Y >= cell->GetTop() &&
          p.X < cell->GetLeft() + cell->GetWidth() && p.Y < cell->GetTop() + cell->GetHeight()) {
        target = cell;
        p = TPoint{p.X - cell->GetLeft(), p.Y - cell->GetTop()};
      }
      target->DeliverMessage(message, message == WM_LBUTTONUP ? WPARAM(0) : WPARAM(MK_LBUTTON),
                             MakeLParam(Word(p.X), Word(p.Y)));
    };
    deliver(WM_LBUTTONDOWN, pt);
    Pump();
    deliver(WM_LBUTTONUP, pt);
  }

  // Whether the step changed the text as the model of characters says; an empty answer when so.
  // BEEPED: the step was refused aloud (a refusal may leave the text as it was).
  std::string CheckStep(const TPropStep& s, const TObserved& b, const TObserved& a, bool beeped) {
    const std::u32string& f0 = b.Flat.Text;
    const std::u32string& f1 = a.Flat.Text;
    const std::u32string l0 = PropLetters(f0), l1 = PropLetters(f1);
    const bool sel = b.SelStart >= 0 && b.SelEnd > b.SelStart;
    auto lettersWithout = [&](const std::u32string& inserted) {
      return PropLetters(f0.substr(0, size_t(b.SelStart))) + inserted +
             PropLetters(f0.substr(size_t(b.SelEnd)));
    };
    auto lettersAtCaret = [&](const std::u32string& inserted) {
      return PropLetters(f0.substr(0, size_t(b.Caret))) + inserted + PropLetters(f0.substr(size_t(b.Caret)));
    };
    auto expectLetters = [&](const std::u32string& want) -> std::string {
      if (l1 == want || f1 == f0) return "";
      return "the letters are \"" + PropUtf8(l1) + "\", the model says \"" + PropUtf8(want) + "\"";
    };
    // The character after (or before) a flat place: [from, to).
    auto charAfter = [&](long c, size_t& from, size_t& to) {
      from = size_t(c);
      to = from + 1;
      while (to < f0.size() && !b.Flat.Starts[to]) ++to;
    };
    auto charBefore = [&](long c, size_t& from, size_t& to) {
      to = size_t(c);
      from = to - 1;
      while (from > 0 && !b.Flat.Starts[from]) --from;
    };
    const bool unchanged = f1 == f0;
    if (b.CellsToo && !IsHistoryStep(s) && s.Kind != kpReplace)
      return CheckCellsStep(s, b, l1, unchanged);
    // A step that must change the text where the caret stands and did not, without a word of
    // refusal: typing, a paste of known letters, Delete before a character, Enter.
    // (A selection of no character, between two items, is taken away first and may be all.)
    if (unchanged && !beeped && b.Editable && !(b.SelStart >= 0 && b.SelEnd == b.SelStart)) {
      const bool caret = b.Caret >= 0 || sel;
      // What replaces a selection may be what it holds.
      auto differs = [&](const std::u32string& inserted) {
        if (!sel) return true;
        const std::u32string part = f0.substr(size_t(b.SelStart), size_t(b.SelEnd - b.SelStart));
        return PropLetters(part) == part && part != inserted;
      };
      const size_t at = size_t(std::max(b.Caret, 0L));
      bool must = false;
      switch (s.Kind) {
        case kpTypeGbk:
        case kpTypeOther: must = caret && differs(PropCodePoints(Utf8ToWide(typed_))); break;
        case kpEnter:
        case kpShiftEnter:
          // A selected paragraph start is replaced by one.
          must = sel ? lettersWithout(U"") != l0 : b.Caret >= 0;
          break;
        case kpPaste: must = caret && clipKnown_ && !clip_.empty() && differs(clip_); break;
        case kpDelete:
          // Not the end of a cell, nor the paragraph end after a table or before one (a table
          // joins no paragraph: the caret moves on).
          must = sel ? lettersWithout(U"") != l0 : (b.Caret >= 0 && at < f0.size() && f0[at] != kPropCellClose &&
                         !(f0[at] == kPropPara && ((at > 0 && f0[at - 1] == kPropCellClose) ||
                                                   (at + 1 < f0.size() && f0[at + 1] == kPropTable))));
          break;
        default: break;
      }
      if (must) return "the step left the text as it was: \"" + PropUtf8(f0) + "\"";
    }
    switch (s.Kind) {
      case kpDelete:
      case kpCtrlDelete:
      case kpBackspace:
      case kpCtrlBackspace: {
        if (sel) return expectLetters(lettersWithout(U""));
        if (b.Caret < 0 || unchanged) return "";
        const bool forward = s.Kind == kpDelete || s.Kind == kpCtrlDelete;
        if (forward ? size_t(b.Caret) >= f0.size() : b.Caret == 0) return "";
        size_t from = 0, to = 0;
        if (forward) charAfter(b.Caret, from, to);
        else charBefore(b.Caret, from, to);
        const std::u32string ch = f0.substr(from, to - from);
        if (ch[0] == kPropCellClose && !forward) {
          // Backspace after a table: the table goes whole, with its cells.
          from = f0.rfind(kPropTable, from);
          const std::u32string without = PropLetters(f0.substr(0, from)) + PropLetters(f0.substr(to));
          return l1 == l0 || l1 == without ? "" : "deleting a table made \"" + PropUtf8(l1) + "\"";
        }
        if (ch[0] == kPropTable) {
          // A table goes whole, with its cells.
          size_t end = from + 1;
          while (end < f0.size() && f0[end] == kPropCellOpen) {
            while (f0[end] != kPropCellClose) ++end;
            ++end;
          }
          const std::u32string without = PropLetters(f0.substr(0, from)) + PropLetters(f0.substr(end));
          return l1 == l0 || l1 == without ? "" : "deleting a table made \"" + PropUtf8(l1) + "\"";
        }
        if (IsPropStructure(ch[0])) {
          // A paragraph joined, a picture, tab or list marker removed: no letter goes.
          return l1 == l0 ? "" : "a letter went with \"" + PropUtf8(ch) + "\": \"" + PropUtf8(l1) + "\"";
        }
        if (s.Kind == kpCtrlBackspace) {
          // Back to the start of the word: some letters right before the caret.
          for (size_t p = size_t(b.Caret); p-- > 0 && !IsPropStructure(f0[p]);)
            if (b.Flat.Starts[p] && f1 == f0.substr(0, p) + f0.substr(size_t(b.Caret))) return "";
          return "Ctrl+Backspace made \"" + PropUtf8(f1) + "\" of \"" + PropUtf8(f0) + "\"";
        }
        const std::u32string want = f0.substr(0, from) + f0.substr(to);
        if (f1 == want) return "";
        return "the text is \"" + PropUtf8(f1) + "\", the model says \"" + PropUtf8(want) + "\"";
      }
      case kpTypeGbk:
      case kpTypeOther: {
        const std::u32string t = PropCodePoints(Utf8ToWide(typed_));
        if (sel) return expectLetters(lettersWithout(t));
        if (b.Caret < 0) return "";
        return expectLetters(lettersAtCaret(t));
      }
      case kpEnter:
      case kpShiftEnter:
        return expectLetters(sel ? lettersWithout(U"") : l0);
      case kpCut:
      case kpCopy: {
        if (!sel) {
          // A selection of no character (between two items) may be copied: nothing known.
          if (b.SelStart >= 0) clipKnown_ = false;
          return s.Kind == kpCopy && !unchanged ? "copy changed the text" : "";
        }
        const std::u32string part = f0.substr(size_t(b.SelStart), size_t(b.SelEnd - b.SelStart));
        // A table, and the column numbers a caret placed in a table's number row copies, are
        // left to the tables' own tests.
        clipKnown_ = part.find(kPropTable) == std::u32string::npos && part.find(kPropOther) == std::u32string::npos;
        clip_ = PropLetters(part);
        if (s.Kind == kpCopy) return unchanged ? "" : "copy changed the text";
        if (unchanged) {
          clipKnown_ = false;  // a refused cut may leave the clipboard as it was
          return "";
        }
        return expectLetters(lettersWithout(U""));
      }
      case kpPasteRtf:
        return "";  // the reader's letters: left to the RTF tests
      case kpPaste: {
        if (!clipKnown_ || unchanged) return "";
        if (sel) return expectLetters(lettersWithout(clip_));
        if (b.Caret < 0) return "";
        return expectLetters(lettersAtCaret(clip_));
      }
      case kpDrag: {
        if (unchanged || !sel || b.CellsSelected) return "";
        // A table dragged with the text: left to the table's own tests.
        if (f0.find_first_of(std::u32string{kPropTable, kPropCellOpen, kPropCellClose},
                             size_t(b.SelStart)) < size_t(b.SelEnd))
          return "";
        const std::u32string moved =
            PropLetters(f0.substr(size_t(b.SelStart), size_t(b.SelEnd - b.SelStart)));
        const std::u32string rest = lettersWithout(U"");
        for (size_t k = 0; k <= rest.size(); ++k)
          if (l1 == rest.substr(0, k) + moved + rest.substr(k)) return "";
        if (l1 == l0) return "";
        return "the drag made \"" + PropUtf8(l1) + "\" of \"" + PropUtf8(l0) + "\"";
      }
      case kpReplace: {
        // Each match of the find text became the replacement or stayed, the rest is as it was
        // (a search from the caret need not reach every match).
        const std::u32string find = PropCodePoints(Utf8ToWide(findText_));
        const std::u32string repl = PropCodePoints(Utf8ToWide(replaceText_));
        const size_t n = l0.size(), m = l1.size();
        std::vector<char> can((n + 1) * (m + 1), 0);  // can[i * (m + 1) + j]: the tails match
        can[n * (m + 1) + m] = 1;
        for (size_t i = n + 1; i-- > 0;)
          for (size_t j = m + 1; j-- > 0;) {
            if (i == n && j == m) continue;
            bool ok = i < n && j < m && l0[i] == l1[j] && can[(i + 1) * (m + 1) + j + 1];
            if (!ok && l0.compare(i, find.size(), find) == 0 && l1.compare(j, repl.size(), repl) == 0)
              ok = can[(i + find.size()) * (m + 1) + j + repl.size()];
            can[i * (m + 1) + j] = ok;
          }
        if (can[0]) return "";
        return "replacing \"" + findText_ + "\" by \"" + replaceText_ + "\" made \"" +
               PropUtf8(l1) + "\" of \"" + PropUtf8(l0) + "\"";
      }
      case kpUndo:
      case kpRedo:
      case kpCtrlZ:
      case kpCtrlY:
        return "";  // held to the history of the edits (CheckHistory)
      case kpNumber:
        return l1 == l0 ? "" : "numbering changed the letters: \"" + PropUtf8(l1) + "\"";
      default:
        return unchanged ? "" : "a caret move or selection changed the text";
    }
  }

  // A step while table cells are selected or a table is active: what lies before and after the
  // cells and the selection keeps its letters, a deletion only takes letters, and a step that
  // edits nothing changes nothing.
  std::string CheckCellsStep(const TPropStep& s, const TObserved& b, const std::u32string& l1,
                             bool unchanged) {
    const std::u32string& f0 = b.Flat.Text;
    bool edits = false;
    switch (s.Kind) {
      case kpDelete: case kpBackspace: case kpCtrlDelete: case kpCtrlBackspace: case kpTypeGbk:
      case kpTypeOther: case kpEnter: case kpShiftEnter: case kpCut: case kpPaste: case kpDrag:
      case kpNumber: case kpPasteRtf:
        edits = true;
        break;
      default: break;
    }
    // What a cut, copy or drag puts on the clipboard is left to the tables' own tests.
    clipKnown_ = clipKnown_ && s.Kind != kpCut && s.Kind != kpCopy && s.Kind != kpDrag;
    if (!edits) return unchanged ? "" : "a step that edits nothing changed the text beside the cells";
    if (s.Kind == kpDrag) return "";
    size_t lo = f0.size(), hi = 0;
    auto cover = [&](size_t from, size_t to) {
      lo = std::min(lo, from);
      hi = std::max(hi, to);
    };
    for (const auto& [from, to] : b.Flat.SelectedCells) cover(from, to);
    if (b.SelStart >= 0 && b.SelEnd > b.SelStart) cover(size_t(b.SelStart), size_t(b.SelEnd));
    for (const auto& [from, to] : b.Flat.Tables)
      if (long(from) == b.ActiveTable) cover(from, to);
    if (b.Caret >= 0) cover(size_t(b.Caret), size_t(b.Caret));
    if (lo > hi) return "";  // nothing to hold the step to
    const std::u32string head = PropLetters(f0.substr(0, lo)), tail = PropLetters(f0.substr(hi));
    const std::u32string middle = PropLetters(f0.substr(lo, hi - lo));
    if (l1.size() < head.size() + tail.size() || l1.compare(0, head.size(), head) != 0 ||
        l1.compare(l1.size() - tail.size(), tail.size(), tail) != 0)
      return "letters beside the selected cells changed: \"" + PropUtf8(l1) + "\" of \"" +
             PropUtf8(PropLetters(f0)) + "\"";
    if (s.Kind == kpDelete || s.Kind == kpBackspace || s.Kind == kpCtrlDelete ||
        s.Kind == kpCtrlBackspace || s.Kind == kpCut) {
      // What is left of the cells is some of their letters, in their order.
      const std::u32string rest = l1.substr(head.size(), l1.size() - head.size() - tail.size());
      size_t k = 0;
      for (char32_t c : middle)
        if (k < rest.size() && rest[k] == c) ++k;
      if (k != rest.size())
        return "deleting in the selected cells made \"" + PropUtf8(rest) + "\" of \"" +
               PropUtf8(middle) + "\"";
    }
    return "";
  }

  // Runs a sequence on the document of a seed: the first fault found, or an empty answer. An
  // exception is a fault of the sequence; the editor it leaves is not used again (Spoiled).
  std::string Run(uint64_t docSeed, const std::vector<TPropStep>& steps, int shapes) {
    try {
      return RunSteps(docSeed, steps, shapes);
    } catch (const std::exception& e) {
      spoiled_ = true;
      return std::string("an exception: ") + e.what() + " (" + typeid(e).name() + ")";
    } catch (...) {
      spoiled_ = true;
      return "an exception of no known type";
    }
  }
  bool Spoiled() const { return spoiled_; }

  std::string RunSteps(uint64_t docSeed, const std::vector<TPropStep>& steps, int shapes) {
    BuildDocument(docSeed, shapes);
    clipKnown_ = false;
    clip_.clear();
    undoable_.clear();
    redoable_.clear();
    numbersChecked_.clear();
    const std::string first = PropItemBytes(*V());
    TObserved before = Observe();
    if (!before.Flat.Broken.empty()) return "the document is broken as built: " + before.Flat.Broken;
    if (const std::string numbers = NumbersFault(); !numbers.empty())
      return "the document as built: " + numbers;
    for (size_t k = 0; k < steps.size(); ++k) {
      const size_t beepsBefore = beeps->size();
      depthBefore_ = UndoDepth();
      Apply(steps[k], k);
      Pump();
      TObserved after = Observe();
      if (trace_)
        std::fprintf(stderr, "%zu %s(%d): \"%s\" caret %ld (item %d offset %d) sel %ld-%ld\n", k,
                     kPropStepNames[steps[k].Kind], int(steps[k].Arg),
                     PropUtf8(after.Flat.Text).c_str(), after.Caret, int(InnerValue()->GetCurItemNo()),
                     int(InnerValue()->GetCurItemOffset()), after.SelStart, after.SelEnd);
      if (trace_) {  // the caret line, its stop and the lines (item:offset+length)
        TDocValue* dv = InnerValue();
        std::fprintf(stderr, "   curline %d lineitem %d curstop %d stops %zu stopline %d lines:", int(dv->CurLine),
                     dv->CurLine >= 0 && dv->CurLine < dv->Lines.Count() ? int(dv->Lines[dv->CurLine]->ItemNo) : -9,
                     int(dv->CurStop), dv->CaretStops.size(),
                     dv->CurStop >= 0 && size_t(dv->CurStop) < dv->CaretStops.size() ? int(dv->CaretStops[size_t(dv->CurStop)].LineNo) : -9);
        for (Integer l = 0; l < dv->Lines.Count(); ++l)
          std::fprintf(stderr, " [%d:%d+%d]", int(dv->Lines[l]->ItemNo), int(dv->Lines[l]->Offset), int(dv->Lines[l]->Length));
        std::fprintf(stderr, " active %d inner %d cell editor %d\n", V()->ActiveItem ? int(V()->IndexOfItem(V()->ActiveItem)) : -1,
                     V()->ActiveItem && V()->ActiveItem->HasInnerSelection(), Inner() != editor);
      }
      std::string fault;
      if (!after.Flat.Broken.empty()) fault = after.Flat.Broken;
      else if (after.Caret == -2) fault = "the caret stands inside a character";
      else if (after.Nowhere) fault = "the caret stands on no item";
      else if (after.SelStart == -2 || after.SelEnd == -2) fault = "the selection ends inside a character";
      else fault = CheckStep(steps[k], before, after, beeps->size() != beepsBefore);
      if (fault.empty()) fault = CheckHistory(steps[k], before, after, beeps->size() != beepsBefore);
      if (fault.empty()) fault = NumbersFault();
      if (!fault.empty())
        return "step " + std::to_string(k) + " (" + kPropStepNames[steps[k].Kind] + "): " + fault;
      before = std::move(after);
    }
    editor->FreeInplaceEditor();
    Pump();
    for (Integer guard = 0; editor->UndoEnabled() && guard < 10000; ++guard) {
      editor->Undo();
      Pump();
      if (Observe().Nowhere) return "an undo back to the start left the caret on no item";
    }
    editor->FreeInplaceEditor();
    Pump();
    const std::string last = PropItemBytes(*V());
    if (last != first) {
      const TObserved end = Observe();
      size_t at = 0;
      while (at < first.size() && at < last.size() && first[at] == last[at]) ++at;
      return "undo back to the start gives another document (bytes differ from " +
             std::to_string(at) + " of " + std::to_string(first.size()) + "): \"" +
             PropUtf8(end.Flat.Text) + "\"";
    }
    return "";
  }

  static std::string Describe(uint64_t docSeed, const std::vector<TPropStep>& steps, int shapes) {
    std::ostringstream out;
    const TPropDocument d = DocumentOf(docSeed, shapes);
    out << "document (seed " << docSeed << ", shapes " << shapes << "): " << d.Spec;
    if (d.TableAt >= 0)
      out << " with a table before item " << d.TableAt << " (numbered cells " << d.NumberedCells
          << (d.SecondCellParagraph ? ", a second paragraph" : "")
          << (d.ReadOnlyLabel ? ", a read-only label" : "") << ")";
    out << "\nsteps:";
    for (const TPropStep& s : steps) out << " " << kPropStepNames[s.Kind] << "(" << int(s.Arg) << ")";
    out << "\npinned: {" << docSeed << ", {";
    for (size_t k = 0; k < steps.size(); ++k)
      out << (k ? ", " : "") << "{" << kPropStepCodes[steps[k].Kind] << ", " << int(steps[k].Arg) << "}";
    out << "}" << (shapes != 0 ? ", " + std::to_string(shapes) : std::string()) << "}";
    return out.str();
  }

  // The steps of a seed, drawn from the first Kinds kinds (those of the generator's shapes then).
  static std::vector<TPropStep> RandomSteps(uint64_t seed, size_t count, Byte kinds = kpKindCount) {
    std::mt19937_64 r(seed * 0x9E3779B97F4A7C15ull + 1);
    std::vector<TPropStep> steps(count);
    for (TPropStep& s : steps) {
      s.Kind = Byte(r() % kinds);
      s.Arg = Byte(r());
    }
    return steps;
  }

  static bool IsHistoryStep(const TPropStep& s) {
    return s.Kind == kpUndo || s.Kind == kpRedo || s.Kind == kpCtrlZ || s.Kind == kpCtrlY;
  }

  // The history of the edits, as a person walks it with undo and redo: each edit still to be
  // undone (redone) keeps the text on its other side. One key or command is one edit, also one
  // that takes a selection out before it puts something in (typing, Enter, a paste or a move
  // over a selection): an undo (redo) gives the text before (after) the last edit whole; a
  // refused one, or one that the editor no longer offers, while an edit is left, is a fault. An
  // edit that leaves the text as it was (Enter over a selected paragraph end) counts when the
  // editor took a step for it: its undo leaves the text as it is.
  struct TPropEdit {
    std::u32string Text;
  };

  bool CanUndo() { return editor->UndoEnabled() || Inner()->UndoEnabled(); }
  // The steps that hold a change in the editors: the document's, and those of the cell being
  // edited.
  size_t UndoDepth() {
    auto depth = [](const TUndoInfor& list) {
      size_t n = 0;
      for (const auto& step : list.Steps) n += step->Count() > 0;
      return n;
    };
    return depth(*V()->UndoList) + (Inner() != editor ? depth(*InnerValue()->UndoList) : 0);
  }
  bool CanRedo() { return editor->RedoEnabled() || Inner()->RedoEnabled(); }

  std::string CheckHistory(const TPropStep& s, const TObserved& b, const TObserved& a, bool beeped) {
    const std::u32string& f0 = b.Flat.Text;
    const std::u32string& f1 = a.Flat.Text;
    if (IsHistoryStep(s)) {
      const bool redo = s.Kind == kpRedo || s.Kind == kpCtrlY;
      std::vector<TPropEdit>& from = redo ? redoable_ : undoable_;
      std::vector<TPropEdit>& to = redo ? undoable_ : redoable_;
      const std::string what = redo ? "redo" : "undo";
      if (f1 == f0) {
        if (!from.empty() && from.back().Text == f0) {
          // An edit that changed no letter, undone (redone) whole.
          to.push_back({f0});
          from.pop_back();
        } else if (beeped && !from.empty())
          return what + " was refused with " + std::to_string(from.size()) + " edits left, the last from \"" +
                 PropUtf8(from.back().Text) + "\"";
      } else if (from.empty()) {
        return what + " made \"" + PropUtf8(f1) + "\" with no edit left";
      } else if (f1 == from.back().Text) {
        to.push_back({f0});
        from.pop_back();
      } else {
        return what + " made \"" + PropUtf8(f1) + "\", the text on the other side of the last edit is \"" +
               PropUtf8(from.back().Text) + "\"";
      }
    } else if (f1 != f0 || UndoDepth() > depthBefore_) {
      undoable_.push_back({f0});
      redoable_.clear();
    } else if (!CanRedo()) {
      redoable_.clear();  // an edit that changed no letter took the redo
    }
    if (!undoable_.empty() && !CanUndo())
      return "nothing is left to undo, " + std::to_string(undoable_.size()) + " edits were not undone";
    if (!redoable_.empty() && !CanRedo())
      return "nothing is left to redo, " + std::to_string(redoable_.size()) + " edits were not redone";
    return "";
  }

  // The list numbers shown (of a cell being edited: in its editor) are those of the same
  // document stored and read again, and every marker counts in the document's list. The
  // document is read again when its items or their numbers changed since the last time.
  static void CollectShownNumbers(TkxCustomValue& doc, std::vector<std::string>& out, std::string& key) {
    for (Integer i = 0; i < doc.ItemCount(); ++i) {
      if (auto* m = dynamic_cast<TFlager*>(doc.GetItem(i))) {
        out.push_back(m->MarkerText);
        key += "[" + std::to_string(m->ListNo) + "." + std::to_string(m->Level) + "]";
      }
      if (auto* t = dynamic_cast<TInForm*>(doc.GetItem(i)))
        for (Integer r = 0; r < t->RowCount(); ++r)
          for (Integer c = 0; c < t->ColCount(); ++c)
            if (TInFormCell* cell = t->GetCell(r, c)) CollectShownNumbers(*cell->GetEditingValue(), out, key);
    }
  }
  std::string NumbersFault() {
    std::vector<std::string> shown;
    std::string key = PropItemBytes(*V());
    CollectShownNumbers(*V(), shown, key);
    if (shown.empty()) return "";
    for (const std::string& t : shown) key += "|" + t;
    if (key == numbersChecked_) return "";
    const std::vector<std::string> again = MarkerTextsReadAgain();
    auto join = [](const std::vector<std::string>& v) {
      std::string out;
      for (const std::string& t : v) out += (out.empty() ? "" : " ") + (t.empty() ? "-" : t);
      return out;
    };
    if (shown != again)
      return "the list numbers shown are \"" + join(shown) + "\", stored and read again \"" + join(again) + "\"";
    TFlagers* list = V()->GetMarkerList(false);
    if (!list || size_t(list->Count()) != shown.size())
      return std::to_string(shown.size()) + " markers, " + std::to_string(list ? list->Count() : 0) +
             " of them in the document's list";
    numbersChecked_ = key;
    return "";
  }

  std::string docSpec_;
  bool trace_ = std::getenv("KX_EDITING_TRACE") != nullptr;  // each step's text on stderr

 private:
  TRecordingServices* services_ = nullptr;
  std::string typed_, findText_, replaceText_;
  std::u32string clip_;
  bool clipKnown_ = false;
  bool spoiled_ = false;
  std::vector<TPropEdit> undoable_, redoable_;
  size_t depthBefore_ = 0;  // UndoDepth before the step
  std::string numbersChecked_;  // the items and numbers last found as read again
};

TEditingProperty* propertyRun = nullptr;

TEditingProperty& PropertyRun() {
  if (!propertyRun) {
    propertyRun = new TEditingProperty;
    propertyRun->SetUp();
  }
  return *propertyRun;
}

void EndPropertyRun() {
  if (!propertyRun) return;
  propertyRun->TearDown();
  delete propertyRun;
  propertyRun = nullptr;
}

// One sequence on its own: an editor that an exception left behind is not used for the next one.
std::string RunSequence(uint64_t docSeed, const std::vector<TPropStep>& steps, int shapes = kPropShapes) {
  const std::string fault = PropertyRun().Run(docSeed, steps, shapes);
  if (PropertyRun().Spoiled()) EndPropertyRun();
  return fault;
}

// The sequence shrunk: steps left out one at a time while it still fails.
std::vector<TPropStep> ShrinkSequence(uint64_t docSeed, std::vector<TPropStep> steps,
                                      int shapes = kPropShapes) {
  for (bool progress = true; progress;) {
    progress = false;
    for (size_t k = 0; k < steps.size(); ++k) {
      std::vector<TPropStep> fewer = steps;
      fewer.erase(fewer.begin() + long(k));
      if (!RunSequence(docSeed, fewer, shapes).empty()) {
        steps = std::move(fewer);
        progress = true;
        --k;
      }
    }
  }
  return steps;
}

// The steps of a fuzz input: two bytes each after the document's four.
std::vector<TPropStep> PropStepsOfInput(std::string_view bytes) {
  std::vector<TPropStep> steps;
  for (size_t i = 4; i + 1 < bytes.size() && steps.size() < 200; i += 2)
    steps.push_back({Byte(Byte(bytes[i]) % kpKindCount), Byte(bytes[i + 1])});
  return steps;
}

// The steps of a pinned sequence as printed: "{kpUp, 166}, {kpDelete, 3}".
std::vector<TPropStep> PropStepsOfText(const std::string& text) {
  std::vector<TPropStep> steps;
  for (size_t at = text.find("kp"); at != std::string::npos; at = text.find("kp", at + 2)) {
    const size_t end = text.find(',', at);
    if (end == std::string::npos) break;
    const std::string code = text.substr(at, end - at);
    for (Byte k = 0; k < kpKindCount; ++k)
      if (code == kPropStepCodes[k])
        steps.push_back({k, Byte(std::strtoul(text.c_str() + end + 1, nullptr, 10))});
  }
  return steps;
}

uint64_t PropDocSeedOfInput(std::string_view bytes) {
  uint64_t seed = 0;
  for (size_t i = 0; i < 4 && i < bytes.size(); ++i) seed = seed << 8 | Byte(bytes[i]);
  return seed;
}

std::string PropInputOf(uint64_t docSeed, const std::vector<TPropStep>& steps) {
  std::string bytes;
  for (int i = 3; i >= 0; --i) bytes += char((docSeed >> (8 * i)) & 0xFF);
  for (const TPropStep& s : steps) {
    bytes += char(s.Kind);
    bytes += char(s.Arg);
  }
  return bytes;
}

}  // namespace
}  // namespace kx::test

extern "C" int EditingPropertyFuzzOneInput(const uint8_t* data, size_t size) {
  using namespace kx::test;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const uint64_t seed = PropDocSeedOfInput(bytes);
  const std::vector<TPropStep> steps = PropStepsOfInput(bytes);
  const std::string fault = RunSequence(seed, steps);
  if (fault.empty()) return 0;
  const std::vector<TPropStep> shrunk = ShrinkSequence(seed, steps);
  throw std::logic_error(RunSequence(seed, shrunk) + "\n" + TEditingProperty::Describe(seed, shrunk, kPropShapes));
}

namespace kx::test {
namespace {

// A fixed set of random sequences; each fault is reported shrunk, with its document and steps.
// A failing sequence (an exception included) fails its seed and the search goes on.
TEST(EditingProperty, RandomEditsKeepEveryCharacterWhole) {
  // KX_EDITING_SEQUENCES=n runs n sequences instead (a longer search), from KX_EDITING_FROM
  // (default 1): parallel runs take ranges of their own; KX_EDITING_LENGTH=n makes each n steps
  // long (default 40).
  const char* many = std::getenv("KX_EDITING_SEQUENCES");
  const char* from = std::getenv("KX_EDITING_FROM");
  const char* length = std::getenv("KX_EDITING_LENGTH");
  const uint64_t sequences = many ? std::strtoull(many, nullptr, 10) : 200;
  const size_t stepCount = length ? size_t(std::strtoul(length, nullptr, 10)) : 40;
  // KX_EDITING_SEED=n runs that sequence alone (with KX_EDITING_TRACE, step by step).
  const char* only = std::getenv("KX_EDITING_SEED");
  const uint64_t first = only ? std::strtoull(only, nullptr, 10) : from ? std::strtoull(from, nullptr, 10) : 1;
  const uint64_t last = only ? first : first + sequences - 1;
  std::vector<uint64_t> seeds;
  for (uint64_t seed = first; seed <= last; ++seed) seeds.push_back(seed);
  size_t failures = 0;
  // With it, KX_EDITING_STEPS="{kpUp, 166}, {kpDelete, 3}" runs those steps instead of the
  // seed's own (a pinned sequence as printed), on the document of the generator's shapes
  // KX_EDITING_SHAPES (default the newest).
  const char* given = only ? std::getenv("KX_EDITING_STEPS") : nullptr;
  const char* shapesText = std::getenv("KX_EDITING_SHAPES");
  const int shapes = shapesText ? std::atoi(shapesText) : kPropShapes;
  size_t run = 0;
  for (const uint64_t seed : seeds) {
    // A longer search says how far it is.
    if ((many || from) && ++run % 1000 == 0)
      std::fprintf(stderr, "editing property: %zu sequences run, %zu failing\n", run, failures);
    const std::vector<TPropStep> steps =
        given ? PropStepsOfText(given) : TEditingProperty::RandomSteps(seed, stepCount);
    // KX_EDITING_TRACE with a seed also prints its steps as a pinned sequence is written.
    if (only && std::getenv("KX_EDITING_TRACE"))
      std::fprintf(stderr, "%s\n", TEditingProperty::Describe(seed, steps, shapes).c_str());
    const std::string fault = RunSequence(seed, steps, shapes);
    if (fault.empty()) continue;
    // The first faults are shrunk (which runs the sequence many times), the rest named.
    if (++failures > 10) {
      ADD_FAILURE() << "seed " << seed << ": " << fault;
      continue;
    }
    const std::vector<TPropStep> shrunk = ShrinkSequence(seed, steps, shapes);
    ADD_FAILURE() << "seed " << seed << ": " << RunSequence(seed, shrunk, shapes) << "\n"
                  << TEditingProperty::Describe(seed, shrunk, shapes) << "\nfound first as: " << fault;
  }
  if (many || from)
    std::fprintf(stderr, "editing property: %zu sequences of %zu steps from %llu, %zu failing\n",
                 seeds.size(), stepCount, static_cast<unsigned long long>(first), failures);
  EndPropertyRun();
}

// The sequences of faults that longer searches found, kept as the steps they were found with
// (a change of the generator moves seeds): each runs on its own document and must pass.
TEST(EditingProperty, SequencesOfEarlierFaults) {
  const struct {
    uint64_t Seed;
    std::vector<TPropStep> Steps;
    int Shapes = 0;  // the generator's shapes the sequence was found with
  } pinned[] = {
      // seeds 384, 423, 1010, 1461: a list paragraph pasted inside a paragraph, a moved Chinese
      // character selected afterwards (the seeds' own steps as the generator drew them then)
      {384, TEditingProperty::RandomSteps(384, 40, kpKindsOfShapes0)},
      {423, TEditingProperty::RandomSteps(423, 40, kpKindsOfShapes0)},
      {1010, TEditingProperty::RandomSteps(1010, 40, kpKindsOfShapes0)},
      {1461, TEditingProperty::RandomSteps(1461, 40, kpKindsOfShapes0)},
      // seed 240: replace all in the row of column numbers
      {240, {{kpReplace, 149}, {kpCopy, 58}, {kpDrag, 177}, {kpPaste, 26}}},
      // seed 3022: a copy that starts right after a table
      {3022, {{kpSelect, 253}, {kpHome, 197}, {kpShiftUp, 195}, {kpShiftUp, 242}, {kpShiftRight, 123}, {kpCopy, 196}, {kpPaste, 109}, {kpDown, 172}, {kpCtrlBackspace, 57}, {kpPaste, 226}, {kpCtrlBackspace, 138}, {kpShiftLeft, 116}, {kpSelect, 44}, {kpShiftUp, 67}, {kpWord, 155}, {kpCtrlRight, 208}, {kpPaste, 161}, {kpDrag, 254}, {kpDelete, 90}, {kpRedo, 54}, {kpCell, 101}, {kpCut, 3}, {kpDown, 70}, {kpCtrlBackspace, 12}, {kpRight, 50}, {kpShiftUp, 1}, {kpCtrlDelete, 194}, {kpCtrlBackspace, 32}, {kpDrag, 2}, {kpTypeGbk, 196}, {kpShiftHome, 33}, {kpTypeOther, 76}, {kpCtrlLeft, 87}, {kpTypeGbk, 121}, {kpShiftUp, 248}, {kpSelect, 1}, {kpShiftUp, 25}, {kpBackspace, 21}, {kpShiftDown, 160}, {kpUndo, 126}}},
      // seed 4293: Enter after a list marker that begins a soft line
      {4293, {{kpTypeOther, 244}, {kpCut, 137}, {kpCell, 7}, {kpWord, 210}, {kpWord, 148}, {kpCtrlBackspace, 57}, {kpCtrlBackspace, 127}, {kpSelect, 30}, {kpDown, 142}, {kpDown, 126}, {kpEnter, 50}, {kpUp, 174}, {kpDown, 40}, {kpLeft, 60}, {kpSelect, 176}, {kpCtrlRight, 99}, {kpCopy, 43}, {kpBackspace, 233}, {kpSelect, 100}, {kpShiftUp, 172}, {kpShiftHome, 43}, {kpCtrlBackspace, 72}, {kpCell, 127}, {kpShiftEnd, 11}, {kpShiftDown, 158}, {kpTypeOther, 47}, {kpLeft, 159}, {kpCtrlLeft, 32}, {kpTypeGbk, 77}, {kpCtrlBackspace, 230}, {kpWord, 196}, {kpSelect, 88}, {kpCtrlRight, 174}, {kpSelect, 214}, {kpUndo, 135}, {kpCopy, 196}, {kpRight, 167}, {kpCtrlDelete, 38}, {kpCtrlBackspace, 98}, {kpPlace, 211}}},
      // seed 5352: a copy that starts right after a table
      {5352, {{kpShiftUp, 198}, {kpCtrlBackspace, 171}, {kpUp, 128}, {kpShiftRight, 188}, {kpCtrlRight, 75}, {kpShiftLeft, 183}, {kpCut, 164}, {kpReplace, 32}, {kpReplace, 72}, {kpPaste, 67}, {kpRight, 7}, {kpEnter, 89}, {kpPaste, 239}, {kpRedo, 136}, {kpWord, 138}, {kpRight, 24}, {kpCtrlDelete, 116}, {kpTypeGbk, 213}, {kpCtrlLeft, 223}, {kpCut, 21}, {kpEnter, 232}, {kpCopy, 33}, {kpShiftEnd, 27}, {kpTypeGbk, 63}, {kpCtrlLeft, 227}, {kpCtrlBackspace, 25}, {kpTypeGbk, 41}, {kpShiftHome, 132}, {kpPaste, 250}, {kpTypeOther, 52}, {kpTypeGbk, 218}, {kpDelete, 44}, {kpShiftLeft, 103}, {kpDelete, 98}, {kpShiftHome, 231}, {kpRight, 118}, {kpTypeGbk, 57}, {kpCtrlDelete, 62}, {kpCtrlRight, 139}, {kpSelect, 140}}},
      // seed 8779: Enter after a picture chosen with a double click (stale selection lines)
      {8779, {{kpPaste, 56}, {kpRedo, 216}, {kpShiftUp, 219}, {kpDown, 176}, {kpWord, 163}, {kpEnter, 170}, {kpShiftEnter, 95}}},
      // seed 9079: Delete after a list marker that begins a soft line
      {9079, {{kpTypeGbk, 156}, {kpShiftLeft, 31}, {kpEnter, 157}, {kpTypeOther, 251}, {kpTypeGbk, 119}, {kpUp, 61}, {kpCopy, 128}, {kpLeft, 148}, {kpShiftEnter, 32}, {kpRight, 103}, {kpCtrlBackspace, 87}, {kpBackspace, 63}, {kpCell, 200}, {kpEnd, 239}, {kpCell, 120}, {kpShiftUp, 192}, {kpShiftRight, 90}, {kpRedo, 42}, {kpCut, 54}, {kpHome, 199}, {kpShiftUp, 85}, {kpCtrlRight, 56}, {kpPlace, 130}, {kpCtrlBackspace, 33}, {kpPlace, 249}, {kpEnter, 6}, {kpCtrlLeft, 154}, {kpTypeGbk, 170}, {kpEnter, 225}, {kpDelete, 254}, {kpPlace, 29}, {kpDelete, 146}, {kpPaste, 228}, {kpHome, 79}, {kpLeft, 250}, {kpShiftLeft, 36}, {kpDrag, 225}, {kpWord, 86}, {kpCtrlRight, 151}, {kpUndo, 244}}},
      // seed 11049: Delete after a table that stays active without a block of cells
      {11049, {{kpEnd, 160}, {kpPlace, 56}, {kpCut, 39}, {kpShiftDown, 178}, {kpPlace, 139}, {kpHome, 142}, {kpCtrlBackspace, 226}, {kpPlace, 120}, {kpCell, 208}, {kpCtrlBackspace, 255}, {kpCtrlLeft, 233}, {kpRedo, 28}, {kpEnter, 92}, {kpLeft, 83}, {kpEnter, 44}, {kpCell, 50}, {kpEnd, 197}, {kpPaste, 118}, {kpCtrlDelete, 57}, {kpCut, 30}, {kpShiftRight, 184}, {kpTypeOther, 248}, {kpShiftHome, 239}, {kpShiftEnd, 150}, {kpCtrlDelete, 167}, {kpCut, 118}, {kpEnd, 179}, {kpCell, 30}, {kpUndo, 109}, {kpWord, 190}, {kpDrag, 10}, {kpDelete, 104}}},
      // seed 11541: a drag move that lands after its source
      {11541, {{kpRedo, 240}, {kpShiftDown, 160}, {kpShiftHome, 33}, {kpSelect, 254}, {kpRight, 250}, {kpEnd, 181}, {kpWord, 90}, {kpCopy, 116}, {kpShiftUp, 152}, {kpCtrlLeft, 199}, {kpShiftRight, 84}, {kpBackspace, 59}, {kpPaste, 53}, {kpSelect, 9}, {kpShiftEnter, 140}, {kpCell, 130}, {kpLeft, 106}, {kpWord, 248}, {kpCtrlBackspace, 202}, {kpTypeGbk, 20}, {kpEnd, 148}, {kpRight, 81}, {kpPlace, 142}, {kpShiftDown, 237}, {kpCopy, 36}, {kpShiftRight, 202}, {kpCut, 160}, {kpCut, 223}, {kpCopy, 129}, {kpUp, 29}, {kpShiftUp, 208}, {kpCell, 101}, {kpUp, 242}, {kpCell, 14}, {kpTypeOther, 48}, {kpShiftEnd, 47}, {kpDrag, 117}}},
      // seed 11542: the undo of the same editor after that drag
      {11542, {{kpCopy, 12}, {kpEnd, 166}, {kpRedo, 176}, {kpDown, 57}, {kpCtrlRight, 19}, {kpShiftLeft, 92}, {kpCtrlBackspace, 17}, {kpRight, 187}, {kpCopy, 210}, {kpTypeGbk, 235}, {kpDelete, 60}, {kpDelete, 69}, {kpTypeGbk, 209}, {kpCell, 10}, {kpUndo, 227}, {kpCtrlBackspace, 242}, {kpEnter, 184}, {kpUndo, 254}, {kpEnter, 89}, {kpShiftEnter, 163}, {kpBackspace, 50}, {kpPaste, 246}, {kpShiftUp, 3}, {kpShiftEnd, 162}, {kpReplace, 140}, {kpEnd, 138}, {kpShiftRight, 112}, {kpShiftLeft, 172}, {kpHome, 119}, {kpPaste, 232}, {kpTypeGbk, 221}, {kpCell, 116}, {kpDrag, 153}, {kpShiftRight, 146}, {kpSelect, 244}, {kpPlace, 90}, {kpShiftLeft, 72}, {kpPlace, 57}, {kpCtrlRight, 128}, {kpDrag, 102}}},
      // seed 14951: redo after an undo and new typing in a cell
      {14951, {{kpReplace, 67}, {kpReplace, 201}, {kpBackspace, 60}, {kpUndo, 129}, {kpReplace, 52}, {kpTypeOther, 196}, {kpRedo, 147}}},
      // seed 18780: Delete after a list marker that begins a soft line
      {18780, {{kpShiftEnd, 35}, {kpCell, 151}, {kpRight, 114}, {kpCut, 11}, {kpRedo, 185}, {kpUndo, 51}, {kpEnter, 57}, {kpCtrlDelete, 95}, {kpEnd, 91}, {kpRedo, 30}, {kpCell, 97}, {kpDrag, 192}, {kpBackspace, 57}, {kpShiftLeft, 249}, {kpDelete, 169}, {kpCell, 51}, {kpCtrlBackspace, 94}, {kpRight, 81}, {kpShiftDown, 226}, {kpCopy, 68}, {kpEnter, 214}, {kpDown, 240}, {kpUp, 28}, {kpRight, 70}, {kpCtrlDelete, 31}, {kpLeft, 180}, {kpShiftEnd, 117}, {kpReplace, 251}, {kpShiftRight, 133}, {kpCtrlLeft, 242}, {kpReplace, 169}, {kpRedo, 176}, {kpShiftEnter, 23}, {kpShiftRight, 90}, {kpRight, 55}, {kpPaste, 47}, {kpBackspace, 6}, {kpCtrlLeft, 203}, {kpShiftHome, 123}, {kpShiftHome, 10}}},
      // seed 19206: Shift+Enter after a caret move that left the selection's lines behind
      {19206, {{kpDelete, 147}, {kpShiftEnd, 157}, {kpRight, 110}, {kpEnd, 202}, {kpDown, 195}, {kpShiftEnter, 79}, {kpShiftEnter, 255}}},
      // seed 24306
      {24306, {{kpShiftUp, 115}, {kpPaste, 9}, {kpShiftEnter, 158}, {kpCtrlDelete, 174}, {kpHome, 125}, {kpDown, 52}, {kpDrag, 93}, {kpCtrlRight, 125}, {kpDown, 33}, {kpWord, 1}, {kpPlace, 200}, {kpRight, 184}, {kpEnter, 80}, {kpPaste, 28}, {kpShiftHome, 124}, {kpRight, 155}, {kpCtrlLeft, 16}, {kpEnd, 120}, {kpDown, 32}, {kpShiftEnter, 250}, {kpShiftEnter, 177}, {kpRight, 167}, {kpShiftEnter, 201}, {kpReplace, 186}, {kpUndo, 82}, {kpTypeOther, 81}, {kpPlace, 121}, {kpPaste, 64}, {kpCut, 87}, {kpCtrlDelete, 78}, {kpPaste, 235}, {kpCtrlLeft, 175}, {kpReplace, 173}, {kpDelete, 217}, {kpShiftDown, 238}, {kpDrag, 233}, {kpBackspace, 229}, {kpShiftEnd, 88}, {kpCtrlBackspace, 66}, {kpPlace, 214}}},
      // seed 24307
      {24307, {{kpPlace, 52}, {kpLeft, 12}, {kpBackspace, 186}, {kpCtrlLeft, 136}, {kpShiftRight, 50}, {kpUp, 103}, {kpShiftLeft, 34}, {kpCell, 60}, {kpUp, 77}, {kpCtrlRight, 27}, {kpTypeOther, 47}, {kpShiftEnd, 17}, {kpCtrlBackspace, 98}, {kpCtrlDelete, 201}, {kpDelete, 78}, {kpPaste, 80}, {kpDrag, 89}, {kpShiftRight, 169}, {kpDown, 190}, {kpCopy, 59}, {kpTypeGbk, 223}, {kpRight, 218}, {kpShiftEnter, 238}, {kpPaste, 245}, {kpLeft, 209}, {kpShiftEnd, 200}, {kpWord, 28}, {kpShiftDown, 183}, {kpTypeOther, 196}, {kpTypeGbk, 129}, {kpHome, 196}, {kpShiftHome, 99}, {kpShiftDown, 194}, {kpCtrlRight, 149}, {kpDelete, 85}, {kpCtrlDelete, 120}, {kpCtrlLeft, 6}, {kpCtrlBackspace, 183}, {kpShiftEnter, 177}, {kpShiftRight, 62}}},
      // seed 1356181: a copy that starts right after a table and holds a list marker
      {1356181, {{kpDown, 45}, {kpShiftLeft, 7}, {kpCopy, 203}, {kpPaste, 54}}},
      // seed 1440226: Delete at a paragraph end after Shift+End at a line end and a move on
      // (the edit reformatted the lines of the old empty selection, not the caret's)
      {1440226, {{kpShiftDown, 145}, {kpEnd, 189}, {kpShiftEnd, 188}, {kpDown, 11}, {kpDelete, 106}}},
      // seed 223475: a line wrapped between a letter and its combining mark; End went there
      {223475, {{kpTypeGbk, 148}, {kpTypeGbk, 78}, {kpBackspace, 145}, {kpEnd, 8}, {kpShiftUp, 20}, {kpCut, 128}, {kpUndo, 92}, {kpWord, 228}, {kpPaste, 88}, {kpPaste, 167}, {kpTypeGbk, 205}, {kpEnd, 159}}},
      // seeds 24755, 255544: Ctrl+Delete and Delete after a move on from an empty Shift
      // selection took another character than the one after the caret
      {24755, {{kpShiftHome, 205}, {kpDown, 216}, {kpEnd, 104}, {kpDown, 15}, {kpCtrlDelete, 72}, {kpCtrlDelete, 135}}},
      {255544, {{kpShiftHome, 72}, {kpDown, 34}, {kpEnd, 16}, {kpDelete, 11}, {kpDelete, 192}}},
      // seed 1398938: the same, then an undo of typing threw (a run before the item's text)
      {1398938, {{kpUndo, 46}, {kpTypeGbk, 4}, {kpTypeOther, 27}, {kpEnter, 157}, {kpShiftRight, 100}, {kpShiftHome, 106}, {kpDown, 241}, {kpCtrlRight, 3}, {kpTypeGbk, 251}, {kpEnter, 109}, {kpShiftDown, 94}, {kpUndo, 4}, {kpUndo, 86}, {kpEnter, 60}, {kpCtrlDelete, 126}, {kpPlace, 250}, {kpShiftHome, 137}, {kpCopy, 221}, {kpShiftUp, 53}, {kpDelete, 239}, {kpBackspace, 103}, {kpReplace, 61}, {kpLeft, 15}, {kpShiftRight, 240}, {kpUp, 226}, {kpBackspace, 103}, {kpRight, 147}, {kpDrag, 111}, {kpWord, 142}, {kpCtrlBackspace, 248}, {kpTypeGbk, 213}}},
      // seed 370023: Delete at the end of a line whose last item is an empty text item after a
      // tab (a pasted tab alone comes in so) took the empty item and joined nothing
      {370023, {{kpWord, 141}, {kpCopy, 231}, {kpEnd, 130}, {kpUp, 53}, {kpPaste, 146}, {kpDelete, 242}}},
      // seeds 971433, 586409: Enter and Shift+Enter at the start of the paragraph after a pasted
      // list marker alone on its line only put an empty item on the marker's line
      {971433, {{kpShiftDown, 104}, {kpCut, 160}, {kpShiftRight, 247}, {kpPaste, 226}, {kpEnter, 116}}},
      {586409, {{kpShiftDown, 23}, {kpCtrlBackspace, 136}, {kpEnd, 118}, {kpShiftRight, 43}, {kpCut, 174}, {kpEnd, 249}, {kpCtrlLeft, 5}, {kpShiftRight, 20}, {kpTypeGbk, 29}, {kpShiftUp, 216}, {kpTypeGbk, 182}, {kpCtrlLeft, 245}, {kpDelete, 179}, {kpPaste, 54}, {kpShiftEnter, 74}}},
      // seeds 196409, 158257: a paste into a cell that left a list marker alone on its line; the
      // cell's editor that the host's undo opened gave it an item, and the step took out too little
      {196409, {{kpUndo, 22}, {kpShiftEnter, 173}, {kpReplace, 3}, {kpRight, 228}, {kpLeft, 18}, {kpEnter, 164}, {kpHome, 52}, {kpDelete, 29}, {kpTypeOther, 92}, {kpPlace, 11}, {kpHome, 69}, {kpPlace, 152}, {kpEnd, 182}, {kpPaste, 246}, {kpShiftUp, 239}, {kpEnd, 117}, {kpShiftHome, 43}, {kpShiftDown, 181}, {kpDrag, 129}, {kpShiftDown, 22}, {kpCut, 150}, {kpRight, 230}, {kpDown, 255}, {kpPaste, 14}}},
      {158257, {{kpRedo, 169}, {kpPlace, 200}, {kpDrag, 61}, {kpLeft, 81}, {kpShiftHome, 161}, {kpEnter, 129}, {kpDrag, 12}, {kpWord, 239}, {kpShiftEnter, 191}, {kpDown, 162}, {kpDrag, 9}, {kpRight, 255}, {kpWord, 201}, {kpLeft, 222}, {kpTypeGbk, 93}, {kpShiftHome, 35}, {kpShiftRight, 117}, {kpTypeGbk, 45}, {kpShiftLeft, 33}, {kpShiftEnter, 153}, {kpEnter, 255}, {kpCtrlBackspace, 169}, {kpCopy, 69}, {kpShiftLeft, 162}, {kpShiftUp, 192}, {kpTypeOther, 19}, {kpCtrlLeft, 86}, {kpShiftLeft, 233}, {kpCtrlRight, 20}, {kpRight, 160}, {kpShiftEnter, 231}, {kpShiftRight, 8}, {kpCopy, 55}, {kpDrag, 174}, {kpUp, 209}, {kpPaste, 17}}},
      // seed 489107: Ctrl+Delete with a block of cells chosen took the letter after the table
      {489107, {{kpShiftHome, 131}, {kpPlace, 25}, {kpHome, 42}, {kpWord, 91}, {kpRight, 123}, {kpShiftUp, 25}, {kpUndo, 108}, {kpCtrlLeft, 139}, {kpSelect, 10}, {kpHome, 170}, {kpShiftLeft, 70}, {kpDelete, 19}, {kpRedo, 79}, {kpTypeGbk, 111}, {kpWord, 185}, {kpShiftHome, 8}, {kpCtrlDelete, 45}}},
      // seed 315163: Ctrl+Backspace at the start of the paragraph after a table put its text on
      // the table's line, where a paste then went nowhere
      {315163, {{kpShiftDown, 249}, {kpShiftLeft, 129}, {kpShiftLeft, 251}, {kpDelete, 149}, {kpCtrlLeft, 203}, {kpCtrlLeft, 30}, {kpReplace, 58}, {kpEnter, 73}, {kpCtrlRight, 34}, {kpWord, 223}, {kpCell, 39}, {kpDelete, 117}, {kpReplace, 105}, {kpCut, 142}, {kpCtrlDelete, 49}, {kpCtrlRight, 114}, {kpRight, 74}, {kpUndo, 110}, {kpRight, 136}, {kpShiftRight, 180}, {kpShiftHome, 199}, {kpEnter, 178}, {kpCtrlBackspace, 166}, {kpSelect, 62}, {kpCopy, 205}, {kpWord, 39}, {kpDrag, 51}, {kpPaste, 151}}},
      // seed 922534: the undo of a drag move back into text of another style (two items fewer)
      // laid out too few lines: the returned text's line stayed empty and the caret went wrong
      {922534, {{kpDown, 239}, {kpTypeGbk, 163}, {kpShiftLeft, 42}, {kpUndo, 216}, {kpCtrlBackspace, 68}, {kpTypeOther, 120}, {kpCtrlBackspace, 78}, {kpWord, 242}, {kpShiftEnter, 222}, {kpDelete, 37}, {kpCtrlBackspace, 162}, {kpWord, 202}, {kpReplace, 51}, {kpDelete, 54}, {kpShiftEnter, 42}, {kpPaste, 213}, {kpCtrlLeft, 157}, {kpShiftHome, 120}, {kpDrag, 114}, {kpUndo, 177}, {kpLeft, 243}, {kpRight, 190}, {kpSelect, 127}, {kpShiftDown, 51}, {kpUp, 254}, {kpDown, 228}, {kpDelete, 59}}},
      // seed 39159: a cell editor closing after an undo left the caret nowhere
      {39159, {{kpShiftEnd, 246}, {kpCtrlRight, 166}, {kpUp, 106}, {kpReplace, 96}, {kpReplace, 93}, {kpDown, 97}, {kpEnter, 140}, {kpRedo, 26}, {kpDown, 136}, {kpSelect, 180}, {kpShiftDown, 201}, {kpShiftDown, 252}, {kpBackspace, 116}, {kpUndo, 190}, {kpUndo, 122}, {kpLeft, 84}, {kpRight, 42}, {kpCell, 49}, {kpHome, 210}, {kpCell, 103}, {kpShiftDown, 165}, {kpDelete, 23}, {kpCtrlDelete, 124}, {kpShiftEnd, 201}, {kpCtrlBackspace, 209}, {kpShiftRight, 189}, {kpUndo, 227}, {kpShiftRight, 42}, {kpLeft, 42}, {kpShiftLeft, 187}, {kpBackspace, 49}, {kpCell, 155}, {kpTypeOther, 166}, {kpLeft, 57}, {kpCtrlRight, 64}, {kpShiftHome, 57}, {kpEnter, 153}, {kpCtrlBackspace, 29}, {kpSelect, 63}, {kpTypeOther, 73}}},
      // seeds 300264, 341969, 441089, 600126, 679155, 762764: a cell editor opened by a double
      // click and closed by the host left its table active, and a letter typed next went nowhere
      {300264, {{kpRight, 54}, {kpSelect, 21}, {kpShiftUp, 121}, {kpCell, 187}, {kpTypeGbk, 104}, {kpShiftEnter, 69}, {kpEnter, 158}, {kpCtrlLeft, 101}, {kpLeft, 235}, {kpHome, 185}, {kpCtrlDelete, 218}, {kpShiftEnd, 39}, {kpCtrlLeft, 195}, {kpReplace, 192}, {kpUndo, 233}, {kpCtrlRight, 134}, {kpUndo, 70}, {kpSelect, 47}, {kpShiftUp, 42}, {kpShiftRight, 239}, {kpCtrlBackspace, 122}, {kpTypeGbk, 130}, {kpCell, 95}, {kpWord, 173}, {kpDrag, 89}, {kpTypeOther, 15}}},
      {341969, {{kpDown, 144}, {kpShiftEnter, 4}, {kpSelect, 183}, {kpRedo, 192}, {kpCtrlDelete, 250}, {kpBackspace, 149}, {kpShiftLeft, 36}, {kpCtrlRight, 116}, {kpLeft, 185}, {kpReplace, 252}, {kpPlace, 164}, {kpPlace, 144}, {kpCopy, 11}, {kpCtrlLeft, 82}, {kpUndo, 131}, {kpSelect, 219}, {kpTypeGbk, 52}, {kpRight, 164}, {kpCtrlRight, 10}, {kpPaste, 141}, {kpWord, 45}, {kpWord, 218}, {kpDrag, 87}, {kpTypeOther, 165}}},
      {441089, {{kpReplace, 235}, {kpDrag, 141}, {kpDown, 240}, {kpHome, 201}, {kpShiftLeft, 49}, {kpBackspace, 61}, {kpHome, 95}, {kpTypeGbk, 212}, {kpEnd, 252}, {kpCtrlBackspace, 207}, {kpCtrlLeft, 216}, {kpUp, 138}, {kpTypeOther, 96}, {kpCell, 77}, {kpDown, 193}, {kpWord, 56}, {kpDrag, 57}, {kpTypeOther, 172}}},
      {600126, {{kpDelete, 31}, {kpUndo, 12}, {kpDelete, 199}, {kpTypeOther, 178}, {kpWord, 242}, {kpUp, 132}, {kpWord, 190}, {kpSelect, 217}, {kpUndo, 44}, {kpDrag, 76}, {kpCtrlBackspace, 138}, {kpWord, 38}, {kpWord, 165}, {kpDrag, 111}, {kpTypeOther, 125}}},
      {679155, {{kpDrag, 1}, {kpUp, 153}, {kpHome, 132}, {kpShiftLeft, 116}, {kpRedo, 215}, {kpCtrlRight, 3}, {kpShiftUp, 193}, {kpSelect, 31}, {kpCut, 219}, {kpWord, 157}, {kpDrag, 130}, {kpTypeOther, 121}}},
      {762764, {{kpDown, 208}, {kpCtrlBackspace, 35}, {kpBackspace, 252}, {kpPlace, 76}, {kpShiftEnd, 21}, {kpShiftLeft, 250}, {kpDown, 27}, {kpShiftDown, 47}, {kpPaste, 187}, {kpCtrlLeft, 21}, {kpSelect, 199}, {kpShiftEnd, 198}, {kpShiftRight, 150}, {kpShiftUp, 140}, {kpUp, 159}, {kpWord, 193}, {kpWord, 129}, {kpPaste, 201}, {kpPlace, 88}, {kpCtrlLeft, 161}, {kpUp, 154}, {kpBackspace, 221}, {kpUp, 26}, {kpShiftUp, 95}, {kpWord, 81}, {kpDrag, 181}, {kpTypeOther, 29}}},
      // seeds 292109, 458086, 714680, 997404: a move whose source deletion took nothing and whose
      // data did not come in undid the command before it
      {292109, {{kpShiftEnd, 1}, {kpShiftHome, 92}, {kpUndo, 65}, {kpPlace, 211}, {kpDelete, 3}, {kpReplace, 172}, {kpReplace, 36}, {kpPaste, 37}, {kpBackspace, 17}, {kpUp, 186}, {kpHome, 67}, {kpShiftDown, 59}, {kpTypeGbk, 72}, {kpCtrlRight, 115}, {kpUndo, 166}, {kpCtrlDelete, 65}, {kpShiftRight, 249}, {kpRedo, 11}, {kpShiftRight, 126}, {kpShiftHome, 160}, {kpCell, 56}, {kpPlace, 193}, {kpDrag, 94}, {kpRedo, 65}, {kpShiftHome, 144}, {kpShiftUp, 16}, {kpUndo, 160}, {kpShiftLeft, 84}, {kpTypeOther, 224}, {kpTypeOther, 223}, {kpShiftEnd, 103}, {kpRedo, 205}, {kpShiftEnd, 193}, {kpWord, 252}, {kpPaste, 116}, {kpShiftRight, 151}, {kpDrag, 59}}},
      {458086, {{kpDown, 211}, {kpWord, 85}, {kpTypeOther, 99}, {kpUndo, 117}, {kpCell, 72}, {kpWord, 9}, {kpCopy, 147}, {kpShiftDown, 11}, {kpSelect, 66}, {kpRedo, 27}, {kpEnter, 62}, {kpDelete, 238}, {kpRedo, 66}, {kpReplace, 154}, {kpReplace, 185}, {kpPaste, 110}, {kpCtrlDelete, 223}, {kpShiftDown, 104}, {kpBackspace, 167}, {kpCopy, 220}, {kpDelete, 253}, {kpWord, 225}, {kpShiftLeft, 101}, {kpShiftDown, 2}, {kpDelete, 103}, {kpCtrlRight, 19}, {kpBackspace, 178}, {kpLeft, 19}, {kpTypeGbk, 48}, {kpRedo, 144}, {kpPlace, 111}, {kpShiftHome, 7}, {kpPaste, 159}, {kpShiftDown, 126}, {kpShiftHome, 199}, {kpDrag, 250}}},
      {714680, {{kpPaste, 180}, {kpTypeOther, 255}, {kpShiftRight, 247}, {kpRight, 124}, {kpCtrlDelete, 220}, {kpSelect, 202}, {kpHome, 235}, {kpRedo, 240}, {kpDown, 46}, {kpRedo, 20}, {kpCell, 227}, {kpPaste, 228}, {kpCtrlLeft, 70}, {kpCtrlBackspace, 95}, {kpReplace, 62}, {kpCell, 86}, {kpShiftHome, 132}, {kpUp, 218}, {kpCtrlLeft, 129}, {kpShiftEnd, 193}, {kpShiftRight, 180}, {kpDrag, 186}}},
      {997404, {{kpTypeOther, 39}, {kpShiftUp, 163}, {kpPlace, 248}, {kpTypeOther, 33}, {kpCut, 70}, {kpCtrlRight, 136}, {kpShiftRight, 143}, {kpTypeGbk, 171}, {kpShiftRight, 255}, {kpTypeOther, 6}, {kpUp, 119}, {kpEnd, 69}, {kpPlace, 252}, {kpCtrlLeft, 220}, {kpDelete, 99}, {kpCtrlLeft, 119}, {kpPlace, 138}, {kpBackspace, 208}, {kpShiftDown, 236}, {kpTypeGbk, 191}, {kpShiftLeft, 234}, {kpCtrlLeft, 37}, {kpShiftDown, 166}, {kpDelete, 82}, {kpUndo, 154}, {kpDrag, 12}, {kpCopy, 71}, {kpHome, 161}, {kpRedo, 249}, {kpShiftDown, 179}, {kpDrag, 240}}},
      // seed 7062836: Backspace at an empty item before a picture after a table put the item on
      // the table's line; Delete at the table's end then took the table
      {7062836, {{kpCell, 80}, {kpCtrlRight, 210}, {kpDelete, 120}, {kpPaste, 73}, {kpPlace, 177}, {kpShiftEnter, 232}, {kpShiftLeft, 144}, {kpCopy, 43}, {kpSelect, 185}, {kpHome, 25}, {kpPaste, 19}, {kpBackspace, 165}, {kpEnter, 202}, {kpBackspace, 90}, {kpLeft, 77}, {kpDrag, 224}, {kpDelete, 50}}},
      // seed 9193277: a move of the text after a Unicode item up to an empty line, dropped at its
      // own end: the empty Unicode item that came in first gave way to the text after it, whose
      // line break was lost; the text joined the line before, inside the source, and went with it
      {9193277, {{kpPlace, 92}, {kpCut, 105}, {kpCtrlLeft, 17}, {kpEnd, 87}, {kpRight, 35}, {kpTypeGbk, 48}, {kpTypeGbk, 53}, {kpShiftEnter, 86}, {kpShiftUp, 137}, {kpRedo, 1}, {kpDrag, 186}, {kpDrag, 142}}},
      // seed 17240195: Delete before an empty item on the line (a Chinese letter typed into an
      // empty item after tabs) took the letter before the caret
      {17240195, {{kpLeft, 196}, {kpWord, 57}, {kpShiftEnd, 53}, {kpPaste, 25}, {kpCtrlBackspace, 124}, {kpPlace, 39}, {kpHome, 82}, {kpCell, 41}, {kpEnter, 82}, {kpWord, 59}, {kpUp, 22}, {kpReplace, 220}, {kpCtrlBackspace, 219}, {kpUndo, 132}, {kpReplace, 149}, {kpPlace, 81}, {kpDelete, 33}, {kpTypeGbk, 119}, {kpDelete, 88}}},
      // seeds 114, 164: Enter on an empty list item (in a numbered cell, after the text went)
      // left the list in two undo steps: the first undo gave the paragraph back without its number
      {114, {{kpCell, 241}, {kpEnter, 23}, {kpUndo, 123}}, 1},
      {164, {{kpShiftDown, 87}, {kpCtrlDelete, 29}, {kpEnter, 75}, {kpCtrlZ, 153}}, 1},
      // seed 215: Ctrl+Z in a read-only cell beeped, an edit of the document left to undo
      {215, {{kpClick, 98}, {kpBackspace, 153}, {kpDrag, 15}, {kpShiftUp, 71}, {kpRight, 172}, {kpCtrlZ, 252}}, 1},
      // seed 70000142: Backspace over a numbered cell's selected marker changed nothing but left
      // an empty step, which the cell handed to the document: after Ctrl+Z and Ctrl+Y the next
      // edit could no longer be undone
      {70000142, {{kpClick, 76}, {kpBackspace, 220}, {kpCell, 5}, {kpCtrlZ, 34}, {kpCtrlY, 107}, {kpCtrlBackspace, 55}, {kpUndo, 129}}, 1},
      // seed 60000499 (120 steps): Enter over a selection was two undo steps, the deletion and the
      // paragraph break
      {60000499, {{kpCtrlDelete, 243}, {kpWord, 84}, {kpTypeGbk, 75}, {kpRight, 30}, {kpCut, 3}, {kpCtrlLeft, 172}, {kpCtrlY, 115}, {kpTypeGbk, 192}, {kpCtrlRight, 164}, {kpTypeOther, 141}, {kpCell, 181}, {kpCtrlDelete, 147}, {kpTypeGbk, 85}, {kpTypeGbk, 82}, {kpSelectTable, 187}, {kpPlace, 180}, {kpShiftHome, 103}, {kpSelect, 112}, {kpCtrlDelete, 190}, {kpShiftLeft, 193}, {kpCtrlRight, 77}, {kpShiftUp, 140}, {kpEnd, 171}, {kpCtrlDelete, 37}, {kpPlace, 14}, {kpLeft, 220}, {kpCtrlBackspace, 213}, {kpCut, 200}, {kpNumber, 107}, {kpDelete, 191}, {kpCtrlZ, 50}, {kpDrag, 185}, {kpCut, 13}, {kpNumber, 30}, {kpShiftRight, 81}, {kpCtrlLeft, 15}, {kpSelectTable, 26}, {kpHome, 250}, {kpDelete, 95}, {kpTab, 60}, {kpCopy, 182}, {kpShiftEnter, 201}, {kpDrag, 142}, {kpClick, 13}, {kpNumber, 201}, {kpEnter, 56}, {kpCtrlDelete, 238}, {kpCtrlBackspace, 116}, {kpWord, 119}, {kpReplace, 181}, {kpShiftRight, 192}, {kpPaste, 71}, {kpCtrlZ, 50}, {kpCtrlBackspace, 166}, {kpUndo, 158}, {kpRight, 10}, {kpEnter, 60}, {kpEnter, 153}, {kpNumber, 55}, {kpTab, 2}, {kpCtrlLeft, 14}, {kpDrag, 237}, {kpPaste, 69}, {kpDrag, 50}, {kpUp, 47}, {kpShiftUp, 66}, {kpEnter, 38}, {kpShiftEnd, 239}, {kpCopy, 15}, {kpCtrlY, 14}, {kpShiftUp, 187}, {kpClick, 230}, {kpCtrlDelete, 232}, {kpCtrlZ, 239}, {kpCtrlZ, 150}}, 1},
      // seeds 61035419, 62006966 (120 steps): a list on a table's line (and a resize of a
      // picture to its own size) left a step that changed nothing, or an empty one: an undo was
      // spent on it, and a cell's history handed on after it lost its redo
      {61035419, {{kpNumber, 34}, {kpNumber, 230}, {kpNumber, 192}, {kpUndo, 222}, {kpUndo, 62}, {kpRedo, 189}}, 1},
      {62006966, {{kpPasteRtf, 153}, {kpWord, 222}, {kpCtrlDelete, 112}, {kpShiftRight, 234}, {kpDrag, 141}, {kpSelect, 200}, {kpShiftLeft, 184}, {kpWord, 126}, {kpSelectTable, 95}, {kpNumber, 79}, {kpTypeOther, 104}, {kpPlace, 25}, {kpEnter, 193}, {kpLeft, 210}, {kpLeft, 13}, {kpPasteRtf, 94}, {kpDelete, 162}, {kpCtrlDelete, 144}, {kpWord, 237}, {kpCtrlZ, 61}, {kpCtrlDelete, 72}, {kpDelete, 202}, {kpLeft, 37}, {kpEnd, 228}, {kpShiftEnd, 188}, {kpPasteRtf, 113}, {kpRedo, 209}, {kpRight, 121}, {kpLeft, 140}, {kpDrag, 55}, {kpDelete, 177}, {kpTypeOther, 40}, {kpCtrlLeft, 189}, {kpHome, 68}, {kpCtrlLeft, 159}, {kpShiftUp, 26}, {kpUp, 6}, {kpNumber, 150}, {kpShiftLeft, 198}, {kpNumber, 87}, {kpShiftUp, 9}, {kpPasteRtf, 89}, {kpRedo, 112}, {kpWord, 52}, {kpUndo, 99}, {kpCtrlZ, 39}, {kpTab, 58}, {kpRedo, 201}}, 1},
      // seeds 71011524, 61026548, 61004272, 62002808, 72641417, 72110884, 72686626: Backspace at
      // a paragraph's start after an empty soft line joined the paragraph before but kept its
      // own style; a later edit's undo gave the paragraph one style, and undo back to the start
      // did not give the first document
      {71011524, {{kpBackspace, 113}, {kpBackspace, 71}, {kpShiftUp, 169}, {kpCtrlZ, 10}, {kpShiftUp, 250}, {kpCtrlZ, 112}, {kpShiftRight, 109}, {kpSelect, 8}, {kpShiftLeft, 16}, {kpCtrlLeft, 17}, {kpEnter, 77}, {kpPasteRtf, 87}, {kpShiftEnd, 11}, {kpCtrlBackspace, 234}, {kpShiftEnter, 69}, {kpRight, 228}, {kpPlace, 32}, {kpRight, 173}, {kpBackspace, 135}, {kpSelectTable, 26}, {kpPaste, 238}}, 1},
      {61026548, {{kpBackspace, 63}, {kpShiftLeft, 157}, {kpSelectTable, 54}, {kpPaste, 46}, {kpPasteRtf, 10}, {kpShiftEnd, 2}, {kpShiftEnter, 55}, {kpCtrlRight, 163}, {kpCtrlRight, 110}, {kpShiftDown, 67}, {kpRight, 211}, {kpCtrlY, 252}, {kpShiftEnd, 255}, {kpShiftLeft, 22}, {kpSelectTable, 190}, {kpBackspace, 218}, {kpReplace, 113}, {kpCopy, 2}, {kpCtrlY, 119}, {kpShiftEnd, 177}, {kpPlace, 144}, {kpWord, 157}, {kpHome, 31}, {kpCtrlBackspace, 69}, {kpNumber, 155}}, 1},
      {61004272, {{kpPasteRtf, 225}, {kpUndo, 193}, {kpDown, 152}, {kpRedo, 48}, {kpClick, 241}, {kpRight, 102}, {kpShiftDown, 124}, {kpDrag, 200}, {kpWord, 225}, {kpPaste, 74}, {kpCopy, 217}, {kpCtrlZ, 198}, {kpReplace, 209}, {kpReplace, 255}, {kpCtrlLeft, 215}, {kpSelect, 202}, {kpUp, 227}, {kpShiftEnter, 216}, {kpUp, 230}, {kpNumber, 173}, {kpCtrlZ, 99}, {kpCtrlY, 13}, {kpUp, 219}, {kpCtrlZ, 75}, {kpCtrlZ, 148}, {kpShiftEnd, 65}, {kpPaste, 219}, {kpTab, 34}, {kpSelect, 165}, {kpShiftUp, 64}, {kpShiftEnter, 187}, {kpShiftUp, 251}, {kpEnd, 244}, {kpCtrlRight, 69}, {kpRight, 50}, {kpShiftRight, 235}, {kpShiftLeft, 228}, {kpShiftEnd, 24}, {kpNumber, 25}, {kpHome, 50}, {kpHome, 52}, {kpCtrlBackspace, 51}, {kpClick, 11}, {kpCtrlRight, 180}, {kpShiftUp, 118}, {kpDelete, 169}, {kpShiftRight, 68}, {kpShiftEnter, 92}}, 1},
      {62002808, {{kpDrag, 81}, {kpBackspace, 29}, {kpShiftUp, 233}, {kpRedo, 83}, {kpRedo, 180}, {kpCtrlDelete, 48}, {kpClick, 165}, {kpPasteRtf, 67}, {kpNumber, 98}, {kpSelectTable, 55}, {kpPasteRtf, 92}, {kpCopy, 87}, {kpShiftHome, 132}, {kpTypeOther, 174}, {kpShiftRight, 238}, {kpClick, 50}, {kpCtrlDelete, 15}, {kpShiftRight, 22}, {kpSelect, 224}, {kpSelect, 45}, {kpLeft, 246}, {kpCopy, 199}, {kpShiftDown, 11}, {kpCtrlDelete, 253}, {kpWord, 7}, {kpDelete, 200}, {kpPaste, 167}, {kpEnter, 235}, {kpSelectTable, 94}, {kpShiftEnter, 171}, {kpShiftDown, 173}, {kpShiftEnter, 67}, {kpDelete, 218}, {kpCtrlBackspace, 156}, {kpDelete, 134}}, 1},
      {72641417, {{kpTypeGbk, 49}, {kpRedo, 132}, {kpPasteRtf, 22}, {kpShiftEnd, 221}, {kpEnter, 198}, {kpShiftRight, 117}, {kpDown, 39}, {kpTypeGbk, 178}, {kpTypeGbk, 41}, {kpHome, 47}, {kpWord, 42}, {kpCtrlBackspace, 160}, {kpShiftEnter, 164}, {kpEnd, 76}, {kpCtrlBackspace, 177}, {kpShiftLeft, 107}, {kpCtrlBackspace, 244}, {kpUndo, 72}, {kpCtrlRight, 62}, {kpRight, 29}, {kpCtrlBackspace, 29}, {kpSelect, 209}, {kpShiftUp, 35}, {kpShiftEnter, 153}}, 1},
      {72110884, {{kpPasteRtf, 168}, {kpTab, 101}, {kpShiftEnter, 106}, {kpDrag, 167}, {kpSelect, 201}, {kpCell, 91}, {kpShiftEnter, 25}, {kpTypeGbk, 96}, {kpWord, 239}, {kpShiftEnter, 118}, {kpClick, 113}, {kpWord, 236}, {kpLeft, 160}, {kpCtrlBackspace, 151}, {kpCtrlDelete, 198}}, 1},
      {72686626, {{kpNumber, 108}, {kpDrag, 190}, {kpDrag, 2}, {kpCut, 39}, {kpCtrlY, 59}, {kpCtrlLeft, 164}, {kpPasteRtf, 208}, {kpSelectTable, 45}, {kpTypeGbk, 240}, {kpShiftDown, 136}, {kpSelect, 220}, {kpShiftEnter, 96}, {kpDelete, 197}, {kpEnter, 159}, {kpUp, 119}, {kpDown, 70}, {kpRedo, 213}, {kpPaste, 133}, {kpDrag, 61}, {kpRedo, 248}, {kpUndo, 196}, {kpShiftEnd, 46}, {kpBackspace, 16}, {kpCtrlLeft, 141}, {kpBackspace, 83}, {kpCtrlY, 101}, {kpWord, 64}, {kpCtrlBackspace, 240}, {kpEnd, 122}, {kpTypeGbk, 195}, {kpHome, 193}, {kpSelectTable, 196}, {kpCtrlY, 34}, {kpDown, 83}, {kpLeft, 131}, {kpUp, 223}, {kpPlace, 53}, {kpPlace, 189}, {kpCtrlBackspace, 39}}, 1},
      // seed 62007181 (120 steps): the document's undo of a cell's history handed the step back
      // to the cell's editor and left an empty step on the document's redo stack; the next redo
      // was spent on it, and a later Ctrl+Z took a letter typed in the cell
      {62007181, {{kpDelete, 10}, {kpShiftUp, 82}, {kpShiftRight, 233}, {kpCtrlBackspace, 54}, {kpBackspace, 51}, {kpShiftHome, 135}, {kpCtrlBackspace, 0}, {kpShiftEnd, 186}, {kpReplace, 102}, {kpDrag, 26}, {kpCut, 12}, {kpTab, 223}, {kpShiftDown, 52}, {kpShiftRight, 91}, {kpShiftHome, 220}, {kpPlace, 81}, {kpEnd, 145}, {kpSelectTable, 179}, {kpCtrlRight, 171}, {kpTypeGbk, 224}, {kpEnter, 95}, {kpCtrlRight, 54}, {kpCut, 132}, {kpShiftEnd, 21}, {kpShiftEnd, 208}, {kpClick, 8}, {kpNumber, 195}, {kpUndo, 200}, {kpEnter, 197}, {kpCtrlY, 211}, {kpPlace, 0}, {kpRight, 25}, {kpPasteRtf, 68}, {kpTypeOther, 11}, {kpTab, 10}, {kpShiftDown, 188}, {kpShiftRight, 207}, {kpShiftEnd, 182}, {kpCtrlDelete, 240}, {kpHome, 129}, {kpEnter, 232}, {kpCtrlZ, 114}, {kpRedo, 195}, {kpHome, 8}, {kpSelectTable, 147}, {kpSelectTable, 188}, {kpRedo, 26}, {kpPasteRtf, 195}, {kpBackspace, 220}, {kpLeft, 158}, {kpCopy, 186}, {kpNumber, 141}, {kpTypeOther, 234}, {kpShiftEnd, 126}, {kpShiftLeft, 90}, {kpCell, 245}, {kpShiftUp, 222}, {kpCtrlDelete, 92}, {kpCell, 115}, {kpTab, 65}, {kpCtrlBackspace, 153}, {kpShiftLeft, 64}, {kpShiftEnd, 236}, {kpTab, 206}, {kpCtrlZ, 160}, {kpPlace, 127}, {kpEnter, 57}, {kpDrag, 61}, {kpCtrlZ, 248}, {kpCopy, 203}, {kpDown, 182}, {kpNumber, 220}, {kpShiftLeft, 85}, {kpDrag, 45}, {kpNumber, 137}, {kpSelect, 140}, {kpBackspace, 103}, {kpShiftEnd, 181}, {kpWord, 2}, {kpUndo, 76}, {kpCell, 54}, {kpWord, 39}, {kpCtrlZ, 29}, {kpShiftDown, 163}, {kpCtrlBackspace, 86}, {kpShiftUp, 158}, {kpEnter, 157}, {kpCopy, 243}, {kpShiftEnter, 198}, {kpEnter, 60}, {kpCut, 42}, {kpTypeGbk, 173}, {kpPlace, 112}, {kpShiftUp, 247}, {kpCtrlDelete, 218}, {kpCtrlZ, 229}, {kpCtrlZ, 15}, {kpCtrlY, 147}, {kpRedo, 159}, {kpReplace, 75}, {kpCtrlZ, 40}}, 1},
      // seed 73411995: Enter with a table's cells chosen changed nothing but left an empty step,
      // which the next undo spent while the history oracle counted an edit undone
      {73411995, {{kpCopy, 25}, {kpPaste, 67}, {kpRight, 247}, {kpCell, 218}, {kpUp, 30}, {kpShiftEnd, 118}, {kpNumber, 243}, {kpShiftEnd, 143}, {kpCtrlLeft, 223}, {kpWord, 80}, {kpShiftRight, 205}, {kpEnter, 84}, {kpUndo, 200}}, 1},
      // seeds 74015790, 74094407, 74352796, 74786988, 74907651 (undo back to the start gave
      // another document) and 74743954 (undo ran out with an edit not undone), found by the
      // search on the code before the mends above, which they pass
      {74015790, {{kpPlace, 26}, {kpLeft, 63}, {kpCut, 43}, {kpShiftLeft, 83}, {kpCell, 230}, {kpCtrlRight, 226}, {kpRight, 23}, {kpWord, 99}, {kpDrag, 20}, {kpWord, 228}, {kpShiftEnter, 154}, {kpSelectTable, 73}, {kpUp, 23}, {kpShiftUp, 139}, {kpCtrlY, 51}, {kpUp, 199}, {kpCtrlDelete, 152}, {kpShiftHome, 174}, {kpWord, 183}, {kpWord, 220}, {kpPasteRtf, 112}, {kpCell, 155}, {kpCell, 134}, {kpUndo, 209}, {kpRedo, 54}, {kpUp, 230}, {kpTypeGbk, 161}, {kpLeft, 61}, {kpSelect, 198}, {kpEnd, 30}, {kpShiftEnter, 51}, {kpRight, 193}, {kpBackspace, 155}, {kpNumber, 180}}, 1},
      {74094407, {{kpPasteRtf, 127}, {kpEnd, 219}, {kpShiftEnd, 133}, {kpShiftUp, 90}, {kpHome, 129}, {kpCopy, 223}, {kpDown, 207}, {kpRight, 43}, {kpPasteRtf, 252}, {kpCtrlY, 239}, {kpDrag, 239}, {kpShiftRight, 106}, {kpCtrlY, 122}, {kpShiftRight, 184}, {kpShiftEnter, 0}, {kpCopy, 159}, {kpClick, 172}, {kpCtrlLeft, 178}, {kpTypeOther, 97}, {kpEnd, 184}, {kpDown, 241}, {kpDrag, 186}, {kpDown, 5}, {kpHome, 237}, {kpCtrlRight, 191}, {kpReplace, 193}, {kpShiftLeft, 37}, {kpHome, 229}, {kpBackspace, 158}, {kpPlace, 72}, {kpCtrlDelete, 91}, {kpDrag, 187}, {kpShiftHome, 113}, {kpCtrlRight, 65}, {kpSelect, 138}, {kpTab, 136}, {kpClick, 178}, {kpBackspace, 2}, {kpPlace, 229}, {kpBackspace, 64}}, 1},
      {74352796, {{kpShiftRight, 54}, {kpPasteRtf, 192}, {kpShiftEnter, 117}, {kpCtrlRight, 100}, {kpLeft, 133}, {kpBackspace, 128}, {kpNumber, 189}}, 1},
      {74743954, {{kpNumber, 125}, {kpCell, 133}, {kpNumber, 178}, {kpCtrlZ, 203}, {kpCtrlZ, 118}, {kpCtrlY, 140}, {kpShiftRight, 82}, {kpCtrlBackspace, 135}, {kpCtrlZ, 69}}, 1},
      {74786988, {{kpShiftEnd, 158}, {kpPasteRtf, 12}, {kpShiftEnter, 176}, {kpCtrlRight, 190}, {kpBackspace, 210}, {kpCtrlDelete, 247}}, 1},
      {74907651, {{kpCtrlDelete, 2}, {kpReplace, 136}, {kpUp, 218}, {kpTypeGbk, 229}, {kpBackspace, 235}, {kpPasteRtf, 34}, {kpCtrlRight, 15}, {kpShiftDown, 65}, {kpPlace, 71}, {kpShiftEnter, 90}, {kpShiftEnd, 255}, {kpBackspace, 22}, {kpSelect, 211}, {kpReplace, 99}, {kpDrag, 77}, {kpTypeGbk, 190}, {kpRedo, 22}, {kpEnd, 16}, {kpClick, 173}, {kpCtrlBackspace, 28}, {kpCtrlBackspace, 180}, {kpNumber, 144}}, 1},
  };
  // KX_EDITING_PIN=n runs the pinned sequence of seed n alone (with KX_EDITING_TRACE, step by step).
  const char* pin = std::getenv("KX_EDITING_PIN");
  for (const auto& p : pinned) {
    if (pin && p.Seed != std::strtoull(pin, nullptr, 10)) continue;
    const std::string fault = RunSequence(p.Seed, p.Steps, p.Shapes);
    EXPECT_EQ(fault, "") << TEditingProperty::Describe(p.Seed, p.Steps, p.Shapes);
  }
  EndPropertyRun();
}

// The fuzz entry point, fed mutations of a few sequences as the fuzz build would.
TEST(EditingProperty, MutatedSequencesAsFuzzInputs) {
  std::vector<std::string> seeds;
  for (uint64_t seed : {3u, 11u, 29u})
    seeds.push_back(PropInputOf(seed, TEditingProperty::RandomSteps(seed, 24)));
  test::RunFuzzMutations(seeds, 150, test::FuzzTarget(&EditingPropertyFuzzOneInput));
  // The coverage-guided fuzz program's seeds (sequences of 40 steps) run here too.
  test::RunFuzzCorpus("editing", test::FuzzTarget(&EditingPropertyFuzzOneInput));
  EndPropertyRun();
}

}  // namespace
}  // namespace kx::test
