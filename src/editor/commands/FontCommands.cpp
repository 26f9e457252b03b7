// The font and paragraph commands of the main window. A command stores its value in the editor's
// ConversionArgument and converts styles through the two conversion handlers: over the text
// selection, over every cell of a selected block of cells, or over every cell of the tables inside
// the selection and then over the runs of text between those tables. The handlers build the new
// style as a changed copy of the old one and find an equal style in the sheet or append it.
#include <algorithm>
#include <string>

#include "core/TextRoutines.h"
#include "document/model/DocItem.h"
#include "document/model/ItemKinds.h"
#include "document/model/ListMarker.h"
#include "document/settings/SizeNames.h"
#include "document/styles/StyleSheet.h"
#include "editor/value/DocValue.h"
#include "editor/control/PageWeaver.h"
#include "platform/rtl/CodePage.h"
#include "tables/InForm.h"

namespace kx {

namespace {

bool IsTable(TkxCustomValue& v, Integer i) { return v.GetItem(i)->StyleNo == kxsTable; }

Integer ArgumentNumber(const AnsiString& value) {
  try {
    return std::stoi(value);
  } catch (...) {
    return 0;
  }
}

void SetBit(Word& bits, Word bit, bool on) { bits = on ? Word(bits | bit) : Word(bits & ~bit); }
void SetByteBit(Byte& bits, Byte bit, bool on) { bits = on ? Byte(bits | bit) : Byte(bits & ~bit); }

// Raised (14) or lowered (15) text: the size drops by 2 points when the text takes the position
// and comes back when it leaves it; asking for the state the text is already in changes nothing.
void SetVerticalPosition(TFontEx& f, bool raised, bool on) {
  const Integer shift = raised ? 13 : -13;
  if (on) {
    if (f.VShift == shift) return;
    if (f.VShift == 0) f.Size = std::max(f.Size - 2, 1);
    f.VShift = shift;
    return;
  }
  if (raised ? f.VShift <= 0 : f.VShift >= 0) return;
  f.VShift = 0;
  f.Size += 2;
}

}  // namespace

// The conversion handlers -------------------------------------------------------------------------

void TCusPageWeaver::ConvertTextStyle(Integer styleNo, Integer& newStyleNo, Integer command) {
  newStyleNo = styleNo;
  TFormat* sheet = GetStyle();
  if (!sheet) return;
  TFontEx f(nullptr);
  f.Assign(sheet->kxTextFormats.GetItem(styleNo));
  const AnsiString& value = ConversionArgument;
  const bool on = value == "1";
  switch (command) {
    case fcBold: SetByteBit(f.DocuFormat, fsBold, on); break;
    case fcItalic: SetByteBit(f.DocuFormat, fsItalic, on); break;
    case fcUnderline: SetByteBit(f.DocuFormat, fsUnderline, on); break;
    case fcStrikeOut: SetByteBit(f.DocuFormat, fsStrikeOut, on); break;
    case fcFontName: f.SetFaceUtf8(value); break;
    case fcFontSize: {
      Integer height = 0, points = 0;
      FontSizeNameToHeight(value, height, points);
      f.Size = points;
      f.FontHeight = height;
      break;
    }
    case fcColor: f.Color = TColor(ArgumentNumber(value)); break;
    case fcBackColor: f.BackColor = TColor(ArgumentNumber(value)); break;
    case fcCharSpacing: f.CharSpacing = 10; break;
    case fcTopLine: SetBit(f.StyleEx, fseTopline, on); break;
    case fcDoubleLine: SetBit(f.StyleEx, fseDoubleLine, on); break;
    case fcCircle: SetBit(f.StyleEx, fseCircle, on); break;
    case fcTriangle: SetBit(f.StyleEx, fseTriangle, on); break;
    case fcRectangle: SetBit(f.StyleEx, fseRECTANGLE, on); break;
    case fcGrow: ++f.Size; break;
    case fcShrink:
      if (f.Size > 1) --f.Size;
      break;
    case fcSuperscript: SetVerticalPosition(f, true, on); break;
    case fcSubscript: SetVerticalPosition(f, false, on); break;
    case fcHyperlink:
      f.Assign(sheet->kxTextFormats.GetItem(sheet->kxTextFormats.FindOrAddLinkLook(styleNo, on)));
      break;
    case fcProtection:
      f.Protection = on ? TDisabledOptions(1023) : TDisabledOptions(0);
      f.BackColor = on ? TColor(0xC0C0C0) : TColor(0xFFFFFF);
      break;
    default: break;
  }
  newStyleNo = sheet->kxTextFormats.FindOrAdd(styleNo, f);
  TCusPageWeaver* focus = GetInnermostEditor();
  if (focus->CanFocus()) focus->SetFocus();
}

void TCusPageWeaver::ConvertParaStyle(Integer paraNo, Integer& newParaNo, Integer command) {
  newParaNo = paraNo;
  TFormat* sheet = GetStyle();
  if (!sheet) return;
  TParagra p(nullptr);
  p.Assign(sheet->kxSegFormats.GetItem(paraNo));
  const AnsiString& value = ConversionArgument;
  switch (command) {
    case pcAlignment: p.Alignment = TPHAlignment(std::clamp(ArgumentNumber(value), 0, 3)); break;
    case pcNoIndents:
      p.FirstIndent = 0;
      p.LeftIndent = 0;
      break;
    case pcNoBorder: {
      TBoderVisible* b = p.GetBorder()->VisibleBorders();
      b->Top = b->Left = b->Right = b->Bottom = false;
      break;
    }
    case pcLineSpacing: p.LineSpacing = ArgumentNumber(value); break;
    case pcLeftRule:
      SetByteBit(p.kxDocOptions, saOneL, value == "0");
      p.GetBorder()->VisibleBorders()->Left = false;
      break;
    default: break;
  }
  newParaNo = sheet->kxSegFormats.FindOrAdd(paraNo, p);
}

// Text commands -----------------------------------------------------------------------------------

// A command that reaches table cells (a block of two or more, or a table inside the selection)
// runs its passes as one undo step of the document, which the cell editors' steps join.
void TCusPageWeaver::RunPasses(const std::function<void()>& passes) {
  TDocValue* v = GetDocValue();
  bool cells = SelectedCellCount() >= 2;
  if (!cells && v->SelectionExists(false, false)) {
    Integer si = 0, so = 0, ei = 0, eo = 0;
    v->GetSelectionBounds(si, so, ei, eo, true);
    for (Integer i = std::max(si, 0); i <= ei && i < v->ItemCount(); ++i)
      if (IsTable(*v, i) && !(i == ei && eo == 0)) cells = true;
  }
  if (!cells) return passes();
  if (!CanChange(false)) return;
  {
    TUndoStepScope step(*v, kxukItemProps);
    passes();
  }
  v->UndoList->DropEmptyStep();
}

void TCusPageWeaver::RunTextCommand(Integer command, const AnsiString& value) {
  ConversionArgument = value;
  RunPasses([this, command] {
    ApplyFontCommand(command);
    ApplyFontCommandBetweenTables(command);
  });
}

void TCusPageWeaver::RunFontCommand(Integer command, bool on) { RunTextCommand(command, on ? "1" : "0"); }

void TCusPageWeaver::SetFontName(const std::string& name) { RunTextCommand(fcFontName, name); }

void TCusPageWeaver::SetFontSize(const AnsiString& sizeName) { RunTextCommand(fcFontSize, sizeName); }

void TCusPageWeaver::SetFontColor(TColor color) {
  RunTextCommand(fcColor, std::to_string(Integer(color)));
}

// A single cell edited without a text selection takes the colour whole.
void TCusPageWeaver::SetTextBackColor(TColor color) {
  TCusPageWeaver* inner = GetInnermostEditor();
  if (inner != this && SelectedCellCount() == 1 &&
      !inner->GetDocValue()->SelectionExists(false, false))
    inner->SelectAll();
  RunTextCommand(fcBackColor, std::to_string(Integer(color)));
}

void TCusPageWeaver::GrowFont() { RunTextCommand(fcGrow, ConversionArgument); }

void TCusPageWeaver::ShrinkFont() { RunTextCommand(fcShrink, ConversionArgument); }

void TCusPageWeaver::SetTextProtection(bool protect) {
  ConversionArgument = protect ? "1" : "0";
  ApplyStyleConversion(fcProtection);
}

// The passes over the selection -------------------------------------------------------------------

void TCusPageWeaver::ApplyCommandAcross(const std::function<void(TCusPageWeaver*)>& command,
                                        Integer number, bool paragraph) {
  TDocValue* v = GetDocValue();
  v->GetSelectionBounds(snapFirstItem_, snapFirstOffset_, snapLastItem_, snapLastOffset_, true);
  Integer left = 0, top = 0, right = 0, bottom = 0;
  const Integer cells = GetSelCellBlock(left, top, right, bottom);
  if (cells >= 2) {
    ApplyCommandToCells(GetCurrentTable(), false, number, paragraph);
    return;
  }
  if (cells == 1) {
    command(this);
    return;
  }
  bool metTable = false;
  if (snapFirstItem_ >= 0 && v->SelectionExists(false, false)) {
    for (Integer i = snapFirstItem_; i <= snapLastItem_ && i < v->ItemCount(); ++i) {
      auto* table = dynamic_cast<TInForm*>(v->GetItem(i));
      if (!table || (i == snapLastItem_ && snapLastOffset_ == 0)) continue;
      metTable = true;
      ApplyCommandToCells(table, true, number, paragraph);
    }
  }
  if (metTable) return;
  try {
    command(this);
  } catch (...) {
  }
}

// Walks the snapshot from its end: each run of items between two tables (or between a table and
// the selection's end) is selected and converted; then the run before the first table.
void TCusPageWeaver::ApplyCommandBetweenTables(const std::function<void(TCusPageWeaver*)>& command) {
  if (snapFirstItem_ < 0 || snapFirstItem_ == snapLastItem_) return;
  TDocValue* v = GetDocValue();
  if (snapLastItem_ >= v->ItemCount()) return;
  Integer end = snapLastItem_, endOffset = snapLastOffset_;
  bool metTable = false;
  auto runFrom = [&](Integer first, Integer firstOffset) {
    v->SetSelectionBounds(first, firstOffset, end, endOffset);
    command(this);
  };
  for (Integer i = snapLastItem_; i >= snapFirstItem_; --i) {
    if (!IsTable(*v, i)) continue;
    metTable = true;
    Integer runStart = i + 1;
    while (runStart <= end && IsTable(*v, runStart)) ++runStart;
    if (runStart <= end) runFrom(runStart, v->IsTextItem(runStart) ? 1 : 0);
    Integer before = i - 1;
    while (before >= snapFirstItem_ && IsTable(*v, before)) --before;
    if (before < snapFirstItem_) return;
    end = before;
    endOffset = v->IsTextItem(end) ? v->GetItemTextLength(end) + 1 : 1;
    i = before + 1;
  }
  if (metTable && !IsTable(*v, snapFirstItem_)) runFrom(snapFirstItem_, snapFirstOffset_);
}

void TCusPageWeaver::ApplyFontCommand(Integer command) {
  ApplyCommandAcross([command](TCusPageWeaver* e) { e->ApplyStyleConversion(command); }, command,
                     false);
}

void TCusPageWeaver::ApplyFontCommandBetweenTables(Integer command) {
  ApplyCommandBetweenTables([command](TCusPageWeaver* e) { e->ApplyStyleConversion(command); });
}

// Paragraph commands ------------------------------------------------------------------------------

void TCusPageWeaver::SetParaAlignment(Integer alignment) {
  ConversionArgument = std::to_string(alignment);
  RunPasses([this] {
    ApplyCommandAcross([](TCusPageWeaver* e) { e->ApplyParaStyleConversion(pcAlignment); },
                       pcAlignment, true);
  });
}

void TCusPageWeaver::ApplyLineSpacingCommand() {
  ApplyCommandAcross([](TCusPageWeaver* e) { e->ApplyParaStyleConversion(pcLineSpacing); },
                     pcLineSpacing, true);
}

void TCusPageWeaver::ApplyLineSpacingBetweenTables() {
  ApplyCommandBetweenTables([](TCusPageWeaver* e) { e->ApplyParaStyleConversion(pcLineSpacing); });
}

void TCusPageWeaver::SetLineSpacing(Integer percent) {
  ConversionArgument = std::to_string(percent);
  RunPasses([this] {
    ApplyLineSpacingCommand();
    ApplyLineSpacingBetweenTables();
  });
}

// Lists -------------------------------------------------------------------------------------------

namespace {

// A one-level list style: its level's kind, font, size and indents.
void MakeOneLevelList(TCusDataList& list, TRowType type, const char* font, TFontCharset charset,
                      Integer size) {
  TNodeLevel* level = list.Levels()->Add();
  level->ListType = type;
  level->GetFont()->SetName(font);
  level->GetFont()->SetCharset(charset);
  level->GetFont()->SetSize(size);
  level->FirstIndent = 0;
  level->LeftIndent = 12;
}

}  // namespace

Integer TCusPageWeaver::GetBulletListNo() {
  TFormat* sheet = GetStyle();
  TCusDataList list(nullptr);
  MakeOneLevelList(list, rtTwo, "Symbol", 2, 9);
  return sheet->kxListFormats.FindOrAddList(&list, true);
}

Integer TCusPageWeaver::GetNumberListNo() {
  TFormat* sheet = GetStyle();
  TCusDataList list(nullptr);
  MakeOneLevelList(list, rtOne, "Arial", DEFAULT_CHARSET, 9);
  list.Levels()->Level(0)->FormatString = "%0:s.";
  // A numbered list next to the selected paragraphs is continued.
  TDocValue* v = GetInnermostEditor()->GetDocValue();
  if (v->ItemCount() > 0) {
    Integer si = -1, so = 0, ei = -1, eo = 0;
    v->GetSelectionBounds(si, so, ei, eo, true);
    if (si < 0) si = ei = std::max(v->GetCurItemNo(), 0);
    Integer first = 0, last = 0;
    v->GetParaBounds(si, ei, first, last);
    v->GetParaBounds(std::max(first - 1, 0), std::min(last + 1, v->ItemCount() - 1), first, last);
    for (Integer i = first; i <= last; ++i) {
      auto* marker = dynamic_cast<TFlager*>(v->GetItem(i));
      if (!marker || !v->ItemStartsParagraph(i)) continue;
      if (marker->ListNo >= 0 && marker->ListNo < sheet->kxListFormats.Count() &&
          sheet->kxListFormats.GetItem(marker->ListNo)->IsEqual(&list, false, true))
        return marker->ListNo;
    }
  }
  TCusDataList* added = sheet->kxListFormats.Add();
  added->Assign(&list);
  added->Standard = false;
  return sheet->kxListFormats.Count() - 1;
}

void TCusPageWeaver::SetBullets(bool on) {
  TCusPageWeaver* e = GetInnermostEditor();
  if (!e->CanChange(false)) return;
  if (on)
    e->ApplyListStyle(GetBulletListNo(), 0, false, 0);
  else
    e->RemoveList(false);
}

void TCusPageWeaver::SetNumbering(bool on) {
  TCusPageWeaver* e = GetInnermostEditor();
  if (!e->CanChange(false)) return;
  if (on)
    e->ApplyListStyle(GetNumberListNo(), 0, false, 0);
  else
    e->RemoveList(false);
}

// Getters -----------------------------------------------------------------------------------------

namespace {

const TFontEx* CaretTextStyle(TCusPageWeaver& e) {
  TFormat* sheet = e.GetStyle();
  return sheet ? sheet->kxTextFormats.GetItem(e.GetCurEffectiveTextStyle()) : nullptr;
}

bool CaretFormat(TCusPageWeaver& e, Byte bit) {
  const TFontEx* f = CaretTextStyle(e);
  return f && (f->DocuFormat & bit);
}

bool CaretEffect(TCusPageWeaver& e, Word bit) {
  const TFontEx* f = CaretTextStyle(e);
  return f && (f->StyleEx & bit);
}

}  // namespace

namespace {

// The innermost editor's document and the item of its caret; -1 without a style sheet or in an
// empty document (which asking for the caret's item would give its first item).
Integer InnermostCaretItemNo(TCusPageWeaver& e, TDocValue*& v, TFormat*& sheet) {
  TCusPageWeaver* inner = e.GetInnermostEditor();
  v = inner->GetDocValue();
  sheet = inner->GetStyle();
  if (!sheet || v->ItemCount() == 0) return -1;
  const Integer item = v->GetCurItemNo();
  return item < v->ItemCount() ? item : -1;
}

// The list level of the caret paragraph's marker; nil when the paragraph starts no list item.
const TNodeLevel* CaretListLevel(TCusPageWeaver& e) {
  TDocValue* v = nullptr;
  TFormat* sheet = nullptr;
  const Integer item = InnermostCaretItemNo(e, v, sheet);
  if (item < 0) return nullptr;
  Integer list = -1, level = 0, startFrom = 1;
  bool useStart = false;
  if (v->GetListMarkerInfo(item, list, level, startFrom, useStart) < 0 || list < 0 ||
      list >= sheet->kxListFormats.Count())
    return nullptr;
  const TNodeLevels* levels = sheet->kxListFormats.GetItem(list)->Levels();
  if (!levels || levels->Count() == 0) return nullptr;
  return levels->Level(std::clamp(level, 0, levels->Count() - 1));
}

}  // namespace

bool TCusPageWeaver::GetNumbering() {
  const TNodeLevel* level = CaretListLevel(*this);
  return level && level->HasCounter();
}

bool TCusPageWeaver::GetBullets() {
  const TNodeLevel* level = CaretListLevel(*this);
  return level && !level->HasCounter();
}

bool TCusPageWeaver::GetTextProtection() {
  // Protected text never becomes the current text style: the caret's item tells.
  TDocValue* v = nullptr;
  TFormat* sheet = nullptr;
  const Integer item = InnermostCaretItemNo(*this, v, sheet);
  if (item < 0 || !v->IsTextItem(item)) return false;
  const Integer style = v->ResolveStyleNo(v->GetItemStyle(item), v->GetItem(item)->ParaNo);
  return style >= 0 && style < sheet->kxTextFormats.Count() &&
         sheet->kxTextFormats.GetItem(style)->Protection != 0;
}

bool TCusPageWeaver::GetFontBold() { return CaretFormat(*this, fsBold); }
bool TCusPageWeaver::GetFontItalic() { return CaretFormat(*this, fsItalic); }
bool TCusPageWeaver::GetFontUnderline() { return CaretFormat(*this, fsUnderline); }
bool TCusPageWeaver::GetFontStrikeOut() { return CaretFormat(*this, fsStrikeOut); }
bool TCusPageWeaver::GetFontTopLine() { return CaretEffect(*this, fseTopline); }
bool TCusPageWeaver::GetFontDoubleLine() { return CaretEffect(*this, fseDoubleLine); }
bool TCusPageWeaver::GetFontCircle() { return CaretEffect(*this, fseCircle); }
bool TCusPageWeaver::GetFontTriangle() { return CaretEffect(*this, fseTriangle); }
bool TCusPageWeaver::GetFontRectangle() { return CaretEffect(*this, fseRECTANGLE); }

bool TCusPageWeaver::GetFontSuperscript() {
  const TFontEx* f = CaretTextStyle(*this);
  return f && f->VShift > 0;
}

bool TCusPageWeaver::GetFontSubscript() {
  const TFontEx* f = CaretTextStyle(*this);
  return f && f->VShift < 0;
}

bool TCusPageWeaver::GetFontHyperlink() {
  const TFontEx* f = CaretTextStyle(*this);
  return f && f->Jump;
}

void TCusPageWeaver::GetFontName(std::string& name) {
  const TFontEx* f = CaretTextStyle(*this);
  name = f ? f->FaceUtf8() : std::string();
}

void TCusPageWeaver::GetFontSizeName(AnsiString& name) {
  const TFontEx* f = CaretTextStyle(*this);
  name = f ? FontHeightToSizeName(std::to_string(f->FontHeight)) : AnsiString();
}

Integer TCusPageWeaver::GetParaAlignment() {
  TFormat* sheet = GetStyle();
  return sheet ? sheet->kxSegFormats.GetItem(GetCurParaStyle())->Alignment : 0;
}

void TCusPageWeaver::SetShowParaMarks(bool value) {
  Options = value ? (Options | 0x40) : (Options & ~0x40);
  Invalidate();
}

// Other commands ----------------------------------------------------------------------------------

void TCusPageWeaver::InsertTextInFont(const WideString& text, const std::string& fontName) {
  TCusPageWeaver* e = GetInnermostEditor();
  TFormat* sheet = GetStyle();
  if (!sheet) return;
  const Integer base = e->GetCurEffectiveTextStyle();
  TFontEx f(nullptr);
  f.Assign(sheet->kxTextFormats.GetItem(base));
  f.SetFaceUtf8(fontName);
  f.Charset = DEFAULT_CHARSET;
  e->SetCurTextStyle(sheet->kxTextFormats.FindOrAdd(base, f));
  // A symbol that the font's code page lacks goes into a style that looks the same and holds it.
  e->SwitchToStyleHolding(text);
  const Integer styleNo = e->GetCurEffectiveTextStyle();
  if (sheet->kxTextFormats.GetItem(styleNo)->Unicode) {
    e->Inserting([&] { return e->GetDocValue()->InsertUnicodeText(WideToRawString(text), true, false); },
                 false);
  } else {
    e->InsertText(WideToAnsi(text, e->GetDocValue()->GetStyleCodePage(styleNo)));
  }
}

bool TCusPageWeaver::CanAlignSelection() {
  snapFirstItem_ = -88;
  snapLastItem_ = -99;
  TDocValue* v = GetDocValue();
  if (!v->SelectionExists(false, false)) return true;
  v->GetSelectionBounds(snapFirstItem_, snapFirstOffset_, snapLastItem_, snapLastOffset_, true);
  bool table = false, text = false;
  for (Integer i = std::max(snapFirstItem_, 0); i <= snapLastItem_ && i < v->ItemCount(); ++i) {
    table = table || IsTable(*v, i);
    text = text || v->GetItem(i)->StyleNo >= 0;
  }
  return !(table && text);
}

}  // namespace kx
