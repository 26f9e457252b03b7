// Drag and drop of the editor: the drag of the selection (its data rendered when the drag
// starts), the drop target, the drop caret while a drag passes over the editor, and the
// insertion of dropped documents, text, pictures, links and files. A move inside one editor, or
// out of the cell being edited on it into its document, is one undo step that holds the deletion
// of the dragged selection and the insertion; the source is deleted only once its data has been
// rendered. A dropped native block or RTF that holds a table and cannot go in is not replaced by
// its text: nothing comes in (a moved source stays) and the person is told, as a paste does.
#include "editor/exchange/DragDrop.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/Similarity.h"
#include "core/TextRoutines.h"
#include "document/styles/StyleSheet.h"
#include "editor/value/DocValue.h"
#include "editor/control/PageWeaver.h"
#include "editor/undo/TableUndo.h"
#include "formats/rtf/RtfBuilder.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/Picture.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

Integer ReadInt32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= uint32_t(Byte(b[at + i])) << (8 * i);
  return Integer(v);
}

Word UrlFormat() {
  static const Word f = RegisterClipboardFormat("URL");
  return f;
}

Word DescriptorFormat() {
  static const Word f = RegisterClipboardFormat("FileGroupDescriptor");
  return f;
}

// The drop-format bit of a format, 0 for one the editor never takes.
Word DropFormatBit(Word format) {
  if (format == 0) return 0;
  if (format == CF_RAF) return 0x01;
  if (format == CF_RTF) return 0x02;
  if (format == UrlFormat()) return 0x40;
  switch (format) {
    case CF_TEXT: return 0x04;
    case CF_UNICODETEXT: return 0x08;
    case CF_BITMAP:
    case CF_DIB: return 0x10;
    case CF_ENHMETAFILE: return 0x20;
    case CF_HDROP: return 0x100;
    default: return 0;
  }
}

// The allowed effects as the events see them: the copy, move and link bits one place up.
Byte EventEffects(Integer allowed) { return Byte((allowed & 7) << 1); }

// A point of an editor in the root editor's client coordinates.
TPoint RootPoint(TCusPageWeaver* editor, TPoint client) {
  TCusPageWeaver* root = editor->GetRootEditor();
  return root == editor ? client : root->ScreenToClient(editor->ClientToScreen(client));
}

// An item position counted from the end of the document, which stays valid while content before
// it is deleted.
// A place counted from the document's end in content units (a text item's characters in its
// storage units, one for any other item), so that it survives the deletion of the dragged source
// before it and the joining of items that the deletion makes (which moves item ends).
struct TFromEnd {
  Integer Units = 0;
};
Integer ContentUnits(TDocValue& v, Integer i) { return v.IsTextItem(i) ? v.ItemEndPos(i) - 1 : 1; }
Integer AllUnits(TDocValue& v) {
  Integer n = 0;
  for (Integer i = 0; i < v.ItemCount(); ++i) n += ContentUnits(v, i);
  return n;
}
TFromEnd FromEnd(TDocValue& v, Integer item, Integer offset) {
  Integer n = v.ItemEndPos(item) - offset;
  for (Integer i = item + 1; i < v.ItemCount(); ++i) n += ContentUnits(v, i);
  return TFromEnd{n};
}
void FromEndBack(TDocValue& v, const TFromEnd& p, Integer& item, Integer& offset) {
  Integer n = p.Units;
  item = std::max(0, v.ItemCount() - 1);
  for (Integer i = v.ItemCount() - 1; i >= 0; --i) {
    item = i;
    const Integer u = ContentUnits(v, i);
    if (n <= u) break;
    n -= u;
  }
  offset = std::max(v.IsTextItem(item) ? 1 : 0, v.ItemEndPos(item) - n);
  // Never inside a character (a double-byte one, a surrogate pair, a combining sequence): a
  // selection from there would split it when it is deleted or typed over.
  if (v.IsTextItem(item) && offset > 1 && offset < v.ItemEndPos(item))
    offset = v.NextCharOffset(item, v.PrevCharOffset(item, offset));
}

bool PositionBefore(Integer item, Integer offset, Integer item2, Integer offset2) {
  return item < item2 || (item == item2 && offset < offset2);
}

// Whether the dropped native block (Format CF_RAF) or RTF (CF_RTF) holds a table.
bool DroppedFormatHoldsTables(const TDataObject& data, Word format, TCusPageWeaver& editor) {
  std::string bytes, stream;
  if (!data.GetData(format, bytes)) return false;
  if (format == CF_RTF) return !bytes.empty() && DataHoldsTables(editor, bytes, true);
  return DropNativeStream(bytes, stream) && !stream.empty() && DataHoldsTables(editor, stream, false);
}

// The tables whose cells are being edited from Editor's document down to its innermost editor,
// outermost first; empty when a level of that chain is no table cell with its editor.
std::vector<TInForm*> EditedTables(TCusPageWeaver& editor) {
  std::vector<TInForm*> tables;
  for (TCusPageWeaver* e = &editor; e != editor.GetInnermostEditor();) {
    auto* cell = dynamic_cast<TInFormCell*>(e->GetInplaceValue());
    TInForm* table = cell ? cell->GetTable() : nullptr;
    auto* next = dynamic_cast<TCusPageWeaver*>(e->GetInplaceEditor());
    if (!table || !table->InPlaceEditor || !next || next == e) return {};
    tables.push_back(table);
    e = next;
  }
  return tables;
}

// Whether the selection of a cell's editor may be taken out of the cell (a move): not out of a
// cell whose keys are locked (read-only, a number row, a check box) nor out of one that refuses
// the change.
bool CellSelectionMovable(TCusPageWeaver& cellEditor) {
  TDocValue* cv = cellEditor.GetDocValue();
  return !CellEditorLocked() && !cv->ActiveItem && cv->SelectionExists(false, false) &&
         cv->CanDeleteSelection() && cellEditor.CanChange(true);
}

}  // namespace

// Readers of dropped formats ------------------------------------------------------------------------

bool DropNativeStream(const std::string& block, std::string& stream) {
  if (block.size() < 4) return false;
  const Integer n = ReadInt32(block, 0);
  if (n < 0 || size_t(n) > block.size() - 4) return false;
  stream = block.substr(4, size_t(n));
  return true;
}

std::string DropAnsiText(const std::string& bytes) {
  const size_t z = bytes.find('\0');
  return z == std::string::npos ? bytes : bytes.substr(0, z);
}

std::string DropUnicodeText(const std::string& bytes) {
  std::string text = bytes.substr(0, bytes.size() & ~size_t(1));
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    if (text[i] == 0 && text[i + 1] == 0) return text.substr(0, i);
  return text;
}

bool AnsiFormKeepsText(TCusPageWeaver& editor, std::string_view ansi, std::u16string_view wide) {
  TFormat* sheet = editor.GetStyle();
  const Integer style = editor.GetCurEffectiveTextStyle();
  if (!sheet || sheet->kxTextFormats.GetItem(style)->Unicode) return false;
  TDocValue* v = editor.GetInnermostEditor()->GetDocValue();
  return RawToWideString(AnsiToRawUnicode(v->GetStyleCodePage(style), ansi)) == wide;
}

std::string DropDescriptorFileName(const std::string& block) {
  constexpr size_t kNameAt = 76, kNameLength = 260;
  if (block.size() <= kNameAt || ReadInt32(block, 0) < 1) return std::string();
  return DropAnsiText(block.substr(kNameAt, kNameLength));
}

bool DropFileList(const std::string& block, std::vector<std::string>& files) {
  files.clear();
  constexpr size_t kHeader = 20;
  if (block.size() < kHeader) return false;
  const Integer start = ReadInt32(block, 0);
  const bool wide = ReadInt32(block, 16) != 0;
  if (start < Integer(kHeader) || size_t(start) > block.size()) return false;
  size_t at = size_t(start);
  while (at < block.size()) {
    if (wide) {
      std::u16string name;
      while (at + 1 < block.size()) {
        const char16_t c = char16_t(Byte(block[at]) | Byte(block[at + 1]) << 8);
        at += 2;
        if (c == 0) break;
        name.push_back(c);
      }
      if (name.empty()) break;
      files.push_back(WideToUtf8(name));
    } else {
      const size_t z = block.find('\0', at);
      const std::string name = block.substr(at, z == std::string::npos ? std::string::npos : z - at);
      if (name.empty()) break;
      files.push_back(name);
      if (z == std::string::npos) break;
      at = z + 1;
    }
  }
  return !files.empty();
}

// The drop target --------------------------------------------------------------------------------

TKxDropTo::~TKxDropTo() {
  if (editor_) editor_->ReleaseDropTarget();
}

bool TKxDropTo::IsMove(Cardinal keyState, Integer allowedEffects) const {
  // The drag of this editor's selection, or of the selection of the cell being edited on it.
  return editor_ && !(keyState & MK_CONTROL) && (allowedEffects & DROPEFFECT_MOVE) &&
         (editor_->GetDocValue()->IsDragSource() ||
          editor_->GetInnermostEditor()->GetDocValue()->IsDragSource());
}

Integer TKxDropTo::ChooseEffect(Cardinal keyState, Integer allowedEffects) const {
  if (IsMove(keyState, allowedEffects)) return DROPEFFECT_MOVE;
  return (allowedEffects & DROPEFFECT_COPY) ? DROPEFFECT_COPY : DROPEFFECT_LINK;
}

Integer TKxDropTo::DragEnter(const TDataObject& data, Cardinal keyState, TPoint pt,
                             Integer allowedEffects) {
  if (!editor_) return DROPEFFECT_NONE;
  const TPoint p = editor_->ScreenToClient(pt);
  editor_->canDrop_ = false;
  Integer effect = DROPEFFECT_NONE;
  for (Word f : data.Formats())
    if (editor_->AcceptsFormat(f)) {
      effect = ChooseEffect(keyState, allowedEffects);
      break;
    }
  editor_->DragEnterNotify(data, keyState, effect, allowedEffects, p);
  if (effect != DROPEFFECT_NONE) {
    editor_->canDrop_ = editor_->DragEnterAt(p.X, p.Y);
    if (!editor_->canDrop_) effect = DROPEFFECT_NONE;
  }
  return effect;
}

Integer TKxDropTo::DragOver(Cardinal keyState, TPoint pt, Integer allowedEffects) {
  if (!editor_) return DROPEFFECT_NONE;
  const TPoint p = editor_->ScreenToClient(pt);
  if (!editor_->canDrop_ || !editor_->DragOverAt(p.X, p.Y)) return DROPEFFECT_NONE;
  Integer effect = ChooseEffect(keyState, allowedEffects);
  editor_->DragOverNotify(keyState, p, effect, allowedEffects);
  return effect;
}

void TKxDropTo::DragLeave() {
  if (editor_) editor_->DragLeaveNotify();
}

Integer TKxDropTo::Drop(const TDataObject& data, Cardinal keyState, TPoint pt,
                        Integer allowedEffects) {
  if (!editor_) return DROPEFFECT_NONE;
  const bool move = IsMove(keyState, allowedEffects);
  Integer effect = editor_->DropData(data, move, allowedEffects, editor_->ScreenToClient(pt), keyState);
  if (effect == DROPEFFECT_COPY && !(allowedEffects & DROPEFFECT_COPY)) effect = DROPEFFECT_LINK;
  return effect;
}

// The drag source --------------------------------------------------------------------------------

TKxDDropMousePos* TDocValue::GetDropCaretInfo() {
  return DropCaret ? DropCaret.get() : TRichEditValue::GetDropCaretInfo();
}

const TDataObject* TDocValue::GetDragSource(Integer& effects) {
  effects = DROPEFFECT_NONE;
  TCusPageWeaver* editor = GetPageWeaver();
  if (!editor || !SelectionExists(false, false)) return nullptr;
  auto data = std::make_unique<TDataObject>();
  AnsiString text;
  GetSelectedText(false, text);
  data->Data[CF_TEXT] = text + '\0';
  AnsiString raw;
  GetSelectedText(true, raw);
  data->Data[CF_UNICODETEXT] = raw + std::string(2, '\0');
  TEditorStreamBackground background(editor->GetBackgroundObject());
  const std::string native = SelectionNativeStream(editor->GetEffectiveColor(), &background);
  std::string block(4, '\0');
  const Integer n = Integer(native.size());
  std::memcpy(&block[0], &n, 4);
  data->Data[CF_RAF] = block + native;
  const std::string rtf = SelectionRtf(editor->GetEffectiveColor());
  if (!rtf.empty()) data->Data[CF_RTF] = rtf;
  // The picture of a lone selected graphic, so that other programs take it as a picture.
  try {
    if (std::unique_ptr<TBitmap> bitmap = SelectionBitmap()) {
      const std::string dib = bitmap->SaveToBytes().substr(14);
      data->Data[CF_DIB] = dib;
      data->Data[CF_BITMAP] = dib;
    }
  } catch (const Exception&) {
  }
  DragSource = std::move(data);
  effects = DROPEFFECT_COPY | (editor->GetReadOnly() ? 0 : DROPEFFECT_MOVE);
  return DragSource.get();
}

void TDocValue::ReleaseDragSource(bool moved) {
  // The target has taken the data (the drag is over): only now may a move delete the source.
  if (moved && DragSource)
    if (TCusPageWeaver* editor = GetPageWeaver()) editor->DeleteSelection();
  DragSource.reset();
}

// The editor's drop hooks ------------------------------------------------------------------------

bool TCusPageWeaver::AcceptsFormat(Word format) {
  const Word bit = DropFormatBit(format);
  return bit != 0 && (DropFormats & bit) != 0;
}

void TCusPageWeaver::DragEnterNotify(const TDataObject& data, Cardinal keyState, Integer& effect,
                                     Integer allowedEffects, TPoint pt) {
  if (!OnOleDragEnter) return;
  const TPoint p = RootPoint(this, pt);
  Integer e = effect & 0xF;
  OnOleDragEnter(GetRootEditor(), data, KeysToShiftState(keyState), p.X, p.Y,
                 EventEffects(allowedEffects), e);
  effect = e;
}

void TCusPageWeaver::DragOverNotify(Cardinal keyState, TPoint pt, Integer& effect,
                                    Integer allowedEffects) {
  if (!OnOleDragOver) return;
  const TPoint p = RootPoint(this, pt);
  Integer e = effect & 0xF;
  OnOleDragOver(GetRootEditor(), KeysToShiftState(keyState), p.X, p.Y, EventEffects(allowedEffects), e);
  effect = e;
}

bool TCusPageWeaver::DragEnterAt(Integer x, Integer y) {
  if (HasState(csDesigning) || !GetStyle()) return false;
  TDocValue* v = GetDocValue();
  auto* root = dynamic_cast<TkxCusRichValue*>(v->GetRootValue());
  // A read-only editor takes drops only when its document allows them.
  if (GetReadOnly() && !(root && (root->State & 0x800))) return false;
  v->BeginDropCaret();
  StartAutoScrollTimer(true);
  DragOverAt(x, y);
  GetInnermostEditor()->GetDocValue()->UpdateCaret(false, true, false);
  return true;
}

bool TCusPageWeaver::DragOverAt(Integer x, Integer y) {
  autoScrollV_ = y < 20 ? -1 : y > ClientHeight() - 20 ? 1 : 0;
  TDocValue* v = GetDocValue();
  if (!v->DropCaret) return false;
  v->MoveDropCaret(x, y);
  auto* target = dynamic_cast<TDocValue*>(v->DropCaret->Target);
  return target && v->DropCaret->Item >= 0 &&
         target->CanInsertTextAt(v->DropCaret->Item, v->DropCaret->Offset);
}

void TCusPageWeaver::DragLeaveNotify() {
  StopAutoScrollTimer();
  TDocValue* v = GetDocValue();
  v->HideDropCaret();
  v->EndDropCaret();
  if (!v->DropCaret) GetInnermostEditor()->GetDocValue()->UpdateCaret(false, true, false);
  if (OnOleDragLeave) OnOleDragLeave(GetRootEditor());
}

void TCusPageWeaver::ReleaseDropTarget() {
  canDrop_ = false;
  if (HandleAllocated()) RevokeDragDrop(*this);
}

void TCusPageWeaver::RefreshEditorChain() {
  for (TCusPageWeaver* e = this; e;) {
    e->Invalidate();
    auto* inner = dynamic_cast<TCusPageWeaver*>(e->GetInplaceEditor());
    e = inner != e ? inner : nullptr;
  }
}

// One insertion per drop: an undo step of kind 2 with the group raised (unless a move opened it
// already) and the start of the dropped content, which is selected at the end.
struct TCusPageWeaver::TDropInsertion {
  TCusPageWeaver* Editor = nullptr;
  bool StepOpen = false;     // a move opened the step
  bool Prepared = false;
  std::optional<TUndoGroupScope> OpenedHere;  // the step this insertion opened
  Integer StartItem = 0, StartOffset = 0;
  bool StartWasText = false;
  // The native block or RTF that could not go in holds a table: nothing else of the drop came in;
  // or a dropped document file held a table that could not go in, and was left out.
  bool TablesRefused = false;
  // The native block read whole, but nothing of it may stand at the drop position.
  bool NothingPlaceable = false;

  void Prepare() {
    if (Prepared) return;
    Prepared = true;
    TDocValue* v = Editor->GetDocValue();
    if (!StepOpen) {
      v->BeginUndoStep(kxukInsert, true);
      OpenedHere.emplace(*v);
    }
    StartItem = v->GetCurItemNo();
    StartOffset = v->GetCurItemOffset();
    StartWasText = StartItem >= 0 && v->IsTextItem(StartItem);
  }
  // Closes the step and selects from the remembered start to the caret.
  void Finish() {
    if (!Prepared) return;
    Prepared = false;
    TDocValue* v = Editor->GetDocValue();
    if (OpenedHere) {
      OpenedHere.reset();
      v->UndoList->DropEmptyStep();
      Editor->Changed();
    }
    SelectFromStart();
  }
  void SelectFromStart() {
    TDocValue* v = Editor->GetDocValue();
    if (StartItem < 0 || StartItem >= v->ItemCount()) return;
    if (!v->IsTextItem(StartItem)) StartOffset = 0;
    else if (!StartWasText && StartOffset == 0) StartOffset = 1;
    const Integer endItem = v->GetCurItemNo(), endOffset = v->GetCurItemOffset();
    if (endItem < 0) return;
    v->SetSelectionBounds(StartItem, StartOffset, endItem, endOffset);
  }
};

Integer TCusPageWeaver::DropData(const TDataObject& data, bool move, Integer allowedEffects,
                                 TPoint pt, Cardinal keyState) {
  StopAutoScrollTimer();
  TDocValue* v = GetDocValue();
  v->HideDropCaret();
  TCusPageWeaver* inner = GetInnermostEditor();
  Integer result = DROPEFFECT_NONE;
  TDocValue* doc = nullptr;
  Integer item = -1, offset = 0;
  if (v->DropCaret) {
    doc = dynamic_cast<TDocValue*>(v->DropCaret->Target);
    item = v->DropCaret->Item;
    offset = v->DropCaret->Offset;
  }
  bool stepOpen = false, refused = false, tablesRefused = false, sourceLost = false, inCell = false;
  std::optional<TUndoGroupScope> moveGroup;  // the step of a move: closed on every path
  const TUndoInfos* moveStep = nullptr;
  GetRootEditor()->readLosses_ = 0;
  GetRootEditor()->readNotice_.clear();
  GetRootEditor()->readInPart_.clear();
  if (doc && item >= 0 && item < doc->ItemCount()) {
    // A drop into a nested document that is not being edited has no editor to insert with.
    TCusPageWeaver* target = doc == v ? this : doc == inner->GetDocValue() ? inner : nullptr;
    Integer si = 0, so = 0, ei = 0, eo = 0;
    v->GetSelectionItemRange(si, so, ei, eo, true);
    const bool fromHere = v->IsDragSource();
    // The drag of the selection of the cell being edited on this editor (its innermost editor).
    const bool fromCell = !fromHere && inner != this && inner->GetDocValue()->IsDragSource();
    const Integer hostItem = doc == v ? item : doc->GetHostItemNo();
    const bool inSelection =
        doc->IsItemPosSelected(item, offset) ||
        (fromHere && doc != v && v->SelectionExists(false, false) && hostItem >= si && hostItem <= ei);
    if (inSelection) {
      doc->SetCaretAtItem(item, offset, false);
      Invalidate();
    } else if (!target || (target->IsCellEditor() && CellEditorLocked())) {
      // No editor, or a cell whose keys are locked (read-only, a number row, a check box): its
      // insertion would be refused, and a move would then delete its source for nothing.
      doc->Beep();
    } else if (doc->CanInsertTextAt(item, offset)) {
      Word transfer = 0;
      if (fromHere || fromCell) {
        TDocValue* source = fromHere ? v : inner->GetDocValue();
        const TGraphic* picture = static_cast<TGraphic*>(source->GetSelectedObject());
        const struct {
          Word Format, Bit;
        } order[] = {{CF_RAF, 0x01}, {CF_RTF, 0x02},
                     {Word(picture ? CF_BITMAP : 0), 0x10}, {CF_UNICODETEXT, 0x08},
                     {CF_TEXT, 0x04}};
        for (auto& o : order) {
          std::string bytes;
          if (o.Format && (DropFormats & o.Bit) && data.GetData(o.Format, bytes) && !bytes.empty()) {
            transfer = o.Format;
            break;
          }
        }
      }
      // A table dropped into a table cell is refused before anything moves.
      refused = DropTablesRefused(data, transfer, target);
      // A move deletes the dragged selection in the same undo step as the insertion, and only
      // when its data was rendered. The source goes first when it lies after the drop position
      // (which then stays valid), else after the insertion. A move out of the cell being edited
      // into this document takes the selection out of the cell first; otherwise a drag from a
      // cell is a copy.
      std::vector<TInForm*> cellTables;
      if (fromCell && move && !refused && transfer != 0 && doc == v) cellTables = EditedTables(*this);
      Integer cellRow = -1, cellCol = -1;
      if (!cellTables.empty()) cellTables.front()->FindCellPosition(GetInplaceValue(), cellRow, cellCol);
      const bool cellMove = cellRow >= 0 && cellCol >= 0 && CellSelectionMovable(*inner);
      const bool moving = !refused && move && transfer != 0 && (fromHere || cellMove);
      // The caret put into this document ends the editing of the cell, which frees the cell's
      // editor and its document: the dragged data is kept here.
      std::optional<TDataObject> kept;
      if (fromCell) kept = data;
      const TDataObject& dropped = kept ? *kept : data;
      bool deleteAfter = false;
      if (moving && cellMove) {
        // The cells' earlier edits stay steps of their own, before the move's (the innermost
        // cell's go to the cell around it first). The step holds the cell's content as it was;
        // the deletion in the cell's editor records nothing there.
        for (auto t = cellTables.rbegin(); t != cellTables.rend(); ++t)
          (*t)->InPlaceEditor->MoveHistoryToHost(false);
        v->BeginUndoStep(kxukInsert, false);
        moveGroup.emplace(*v);
        moveStep = v->UndoList->Last();
        stepOpen = true;
        RecordCellContent(*v, cellTables.front()->GetItemIndex(), cellRow, cellCol);
        TDocValue* cv = inner->GetDocValue();
        struct TNoCellUndo {
          TUndoInfor& List;
          const Integer Limit;
          ~TNoCellUndo() { List.Limit = Limit; }
        } noUndo{*cv->UndoList, cv->UndoList->Limit};
        cv->UndoList->Limit = 0;
        if (cv->DeleteSelection()) inner->Changed();
        cv->State &= ~Cardinal(kxdsDragMayDelete);
      } else if (moving) {
        v->BeginUndoStep(kxukInsert, true);
        moveGroup.emplace(*v);
        moveStep = v->UndoList->Last();
        stepOpen = true;
        deleteAfter = doc == v && !PositionBefore(item, offset, si, so);
        if (!deleteAfter) v->DeleteSelection();
        v->State &= ~Cardinal(kxdsDragMayDelete);
      }
      // Here the cell's editor may go: Inner is not touched again.
      if (!refused) target->GetDocValue()->SetCaretAtItem(item, offset, false);
      TDropInsertion ins;
      ins.Editor = target;
      ins.StepOpen = stepOpen;
      // A drag from a cell that did not move out of it is a copy: its source keeps the selection.
      const bool moved = move && (!fromCell || moving);
      Integer effect = moved ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
      const Integer unitsBefore = deleteAfter ? AllUnits(*v) : 0;
      const bool done = !refused && InsertDroppedData(dropped, transfer, ins, moved, allowedEffects,
                                                      pt, keyState, effect);
      tablesRefused = ins.TablesRefused;
      inCell = target->IsCellEditor();
      if (deleteAfter && done) {
        // The dropped content counted from the end survives the deletion before it. Its start
        // is the caret's count and the units it added: the item where it started may have
        // joined the items around it.
        const TFromEnd end = FromEnd(*v, v->GetCurItemNo(), v->GetCurItemOffset());
        const TFromEnd start{end.Units + AllUnits(*v) - unitsBefore};
        v->SetSelectionBounds(si, so, ei, eo);
        v->DeleteSelection();
        Integer a = 0, ao = 0, b = 0, bo = 0;
        FromEndBack(*v, start, a, ao);
        FromEndBack(*v, end, b, bo);
        v->SetCaretAtItem(b, bo, false);
        v->SetSelectionBounds(a, ao, b, bo);
      }
      result = done ? effect : DROPEFFECT_NONE;
      // A move whose source went first and whose data then did not come in (damaged, or its
      // insertion refused) gives the source back: the step holds only that deletion.
      sourceLost = moving && !deleteAfter && !done;
    }
  }
  v->EndDropCaret();
  if (stepOpen) {
    moveGroup.reset();
    v->UndoList->DropEmptyStep();
    // Only the move's own step: a deletion that took nothing left no step, and the newest one
    // is then an earlier command's.
    if (sourceLost && moveStep && v->UndoList->Last() == moveStep) {
      // This document's own step (not a cell editor's, which the editor's Undo would take).
      v->UndoStep();
      v->RedoList->Clear();
    }
    Changed();
  }
  RefreshEditorChain();
  GetInnermostEditor()->GetDocValue()->UpdateCaret(false, true, false);
  // Told last: the handler may show a message while the drop is over.
  // A cell editor lies on the editor of its table, which reports for it.
  Word lost = 0;
  std::string notice;
  const TReadLossesEvent sayLosses = TakeReadLossesReport(lost, notice);
  TCusPageWeaver* root = GetRootEditor();
  std::string inPart;
  inPart.swap(root->readInPart_);
  for (TWinControl* c = this; c; c = c->GetParent())
    if (auto* e = dynamic_cast<TCusPageWeaver*>(c); e && e->OnPasteError) {
      const TPasteErrorEvent say = e->OnPasteError;
      if (refused || tablesRefused) {
        say(e, refused || inCell ? "can not drop a form in a cell" : "can not drop the form here");
      } else if (!inPart.empty()) {
        root->LastFileError = inPart;
        say(root, "the pasted data was read in part");
      }
      break;
    }
  if (sayLosses) sayLosses(root, lost, notice);
  return result;
}

std::vector<Word> TCusPageWeaver::DropOrder(const TDataObject& data, Word transfer,
                                            TCusPageWeaver* target) {
  if (transfer) return {transfer};
  TFormat* sheet = GetStyle();
  bool ansiFirst = sheet && !sheet->kxTextFormats.GetItem(target->GetCurEffectiveTextStyle())->Unicode;
  // Text offered both ways goes in as ANSI only when that keeps every letter in the style.
  if (std::string ansi, wide; ansiFirst && data.GetData(CF_TEXT, ansi) && data.GetData(CF_UNICODETEXT, wide))
    ansiFirst = AnsiFormKeepsText(*target, DropAnsiText(ansi), RawToWideString(DropUnicodeText(wide)));
  std::vector<Word> order = {CF_RAF, CF_RTF, UrlFormat()};
  if (ansiFirst) order.insert(order.end(), {Word(CF_TEXT), Word(CF_UNICODETEXT)});
  else order.insert(order.end(), {Word(CF_UNICODETEXT), Word(CF_TEXT)});
  order.insert(order.end(), {Word(CF_DIB), Word(CF_ENHMETAFILE), Word(CF_HDROP)});
  return order;
}

bool TCusPageWeaver::DropTablesRefused(const TDataObject& data, Word transfer,
                                       TCusPageWeaver* target) {
  // Only a drop into the document of a cell (its editor open) goes into a cell.
  if (!target->IsCellEditor()) return false;
  // The first format that the insertion would take decides, as InsertDroppedFormat reads it; a
  // table offered as a native block or RTF that the cell does not take is refused too, as a paste
  // refuses it: else the text offered beside it would bring its cells' texts as loose lines.
  for (Word f : DropOrder(data, transfer, target)) {
    if (!data.HasFormat(f)) continue;
    const bool takes = AcceptsFormat(f);
    std::string bytes;
    if (f == CF_RAF) {
      std::string stream;
      if (!data.GetData(f, bytes) || !DropNativeStream(bytes, stream) || stream.empty()) continue;
      if (target->TablesRefusedAtCaret(stream, false)) return true;
      if (takes) return false;
      continue;
    }
    if (f == CF_RTF) {
      if (!data.GetData(f, bytes) || bytes.empty()) continue;
      if (target->TablesRefusedAtCaret(bytes, true)) return true;
      if (takes) return false;
      continue;
    }
    if (!takes) continue;
    // Text, links and pictures hold no table; dropped files are looked at one by one as they go
    // in, so that the files of the drop without a table still do.
    return false;
  }
  return false;
}

bool TCusPageWeaver::InsertDroppedData(const TDataObject& data, Word transfer, TDropInsertion& ins,
                                       bool move, Integer allowedEffects, TPoint pt,
                                       Cardinal keyState, Integer& effect) {
  if (OnOleDragDrop) {
    ins.Prepare();
    bool doDefault = true;
    const TPoint p = RootPoint(this, pt);
    effect = move ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
    OnOleDragDrop(GetRootEditor(), data, doDefault, effect, EventEffects(allowedEffects), p.X, p.Y,
                  KeysToShiftState(keyState));
    if (!doDefault) {
      ins.Finish();
      return true;
    }
  }
  for (Word f : DropOrder(data, transfer, ins.Editor)) {
    if (!AcceptsFormat(f) || !data.HasFormat(f)) continue;
    // Dropped tables that could not go in here would come in as the loose lines of their cells'
    // texts, the tables lost without a word: nothing of the drop comes in, and the person is told.
    if (ins.TablesRefused && f != CF_RAF && f != CF_RTF) break;
    if (InsertDroppedFormat(data, f, ins)) {
      ins.Finish();
      return true;
    }
    if ((f == CF_RAF || f == CF_RTF) && DroppedFormatHoldsTables(data, f, *ins.Editor)) {
      ins.TablesRefused = true;
    } else if (ins.NothingPlaceable) {
      // The block is the drop, as a paste takes it: the formats after it are the same copy, in
      // which a list marker alone would come in as its number's letters.
      ins.Editor->GetDocValue()->Beep();
      break;
    }
  }
  ins.Finish();
  return false;
}

bool TCusPageWeaver::InsertDroppedFormat(const TDataObject& data, Word format, TDropInsertion& ins) {
  TCusPageWeaver* e = ins.Editor;
  std::string bytes;
  if (format != CF_HDROP && format != CF_DIB && format != CF_BITMAP && !data.GetData(format, bytes))
    return false;
  // A damaged or empty format reads as absent: the next one is tried.
  // A native block or RTF of which a part came in before its reading stopped counts as dropped,
  // as a paste counts it: the next format would bring the same content in a second time.
  TDocValue* inserted = e->GetInnermostEditor()->GetDocValue();
  if (format == CF_RAF) {
    std::string stream;
    if (!DropNativeStream(bytes, stream) || stream.empty()) return false;
    ins.Prepare();
    TMemoryStream s(stream);
    inserted->StreamInserted = 0;
    inserted->StreamReadWhole = false;
    if (e->InsertStream(s) || inserted->StreamInserted != 0) return true;
    ins.NothingPlaceable = e->GetInnermostEditor()->GetDocValue()->StreamReadWhole;
    return false;
  }
  if (format == CF_RTF) {
    if (bytes.empty()) return false;
    ins.Prepare();
    TOutsideRtf outside(e, std::string());
    TMemoryStream s(bytes);
    inserted->StreamInserted = 0;
    return e->InsertRtf(s) || inserted->StreamInserted != 0;
  }
  if (format == UrlFormat()) {
    const std::string address = DropAnsiText(bytes);
    if (address.empty()) return false;
    std::string caption = address;
    std::string descriptor;
    if (data.GetData(DescriptorFormat(), descriptor)) {
      const std::string name = DropDescriptorFileName(descriptor);
      if (name.size() >= 5) caption = name.substr(0, name.size() - 4);
    }
    ins.Prepare();
    if (OnAssignItemLink) {
      Integer kind = 4;
      TkxTag tag;
      Integer style = e->GetCurEffectiveTextStyle();
      OnAssignItemLink(GetRootEditor(), AnsiToWide(address), AnsiToWide(caption), kind, tag, style);
      e->SetCurTextStyle(style);
      return e->InsertTextItem(caption, tag);
    }
    e->InsertText(address);
    return true;
  }
  switch (format) {
    case CF_TEXT: {
      const std::string text = DropAnsiText(bytes);
      if (text.empty()) return false;
      ins.Prepare();
      e->InsertText(text);
      return true;
    }
    case CF_UNICODETEXT: {
      const std::string raw = DropUnicodeText(bytes);
      if (raw.empty()) return false;
      ins.Prepare();
      e->InsertUnicodeRaw(raw);
      return true;
    }
    case CF_BITMAP:
    case CF_DIB: {
      // The DIB form first, the bitmap when it is missing or damaged.
      for (Word f : {Word(CF_DIB), Word(CF_BITMAP)}) {
        std::string dib, file;
        if (!data.GetData(f, dib) || !DibToBmpFile(dib, file)) continue;
        auto bitmap = std::make_unique<TBitmap>();
        try {
          bitmap->LoadFromBytes(file);
        } catch (const Exception&) {
          continue;
        }
        if (bitmap->Empty()) continue;
        ins.Prepare();
        return e->InsertPicture(AnsiString(), std::move(bitmap), 0);
      }
      return false;
    }
    case CF_ENHMETAFILE: {
      auto metafile = std::make_unique<TMetafile>();
      try {
        metafile->LoadFromBytes(bytes);
      } catch (const Exception&) {
        return false;
      }
      if (metafile->Empty()) return false;
      ins.Prepare();
      return e->InsertPicture(AnsiString(), std::move(metafile), 0);
    }
    case CF_HDROP: {
      std::vector<std::string> files = data.Files;
      if (files.empty() && (!data.GetData(CF_HDROP, bytes) || !DropFileList(bytes, files)))
        return false;
      bool doDefault = true, result = false;
      if (OnDropFiles) {
        ins.Prepare();
        OnDropFiles(GetRootEditor(), files, doDefault, result);
      }
      if (!doDefault) return result;
      bool any = false;
      for (const std::string& f : files) {
        const std::string ext = LowerCase(ExtractFileExt(f));
        const bool document = ext == ".rtf" || ext == ".raf";
        std::string content;
        if (document) {
          try {
            content = ReadFileBytes(f);
          } catch (const Exception&) {
            // A file that cannot be read is skipped by the insertion too.
          }
        }
        // A document whose tables cannot go in here would stand nested in a cell, or come in
        // as its cells' loose lines: it is left out, and the drop says why.
        if (!content.empty() && e->TablesRefusedAtCaret(content, ext == ".rtf")) {
          ins.TablesRefused = true;
          continue;
        }
        // The step opens with the first file that may come in: a drop that brings nothing leaves
        // the contract unchanged.
        ins.Prepare();
        inserted->StreamInserted = 0;
        if (e->InsertDroppedFile(f)) {
          any = true;
          continue;
        }
        // Its insertion was refused as a whole (nothing of it came in) and it holds a table.
        if (!content.empty() && inserted->StreamInserted == 0 &&
            DataHoldsTables(*e, content, ext == ".rtf"))
          ins.TablesRefused = true;
      }
      return any;
    }
    default:
      return false;
  }
}

bool TCusPageWeaver::InsertDroppedFile(const std::string& fileName) {
  try {
    TPicture picture;
    bool loaded = false;
    try {
      picture.LoadFromFile(fileName);
      loaded = picture.GetGraphic() && !picture.GetGraphic()->Empty();
    } catch (const Exception&) {
      loaded = false;
    }
    if (loaded) {
      std::unique_ptr<TGraphic> graphic = picture.GetGraphic()->NewOfSameClass();
      graphic->Assign(picture.GetGraphic());
      return InsertPicture(AnsiString(), std::move(graphic), 0, true);
    }
    const std::string ext = LowerCase(ExtractFileExt(fileName));
    if (ext == ".rtf") {
      // A dropped document is RTF from outside too: its folder is the base, and no picture file
      // that it names is read.
      TOutsideRtf outside(this, ExtractFilePath(fileName));
      return InsertRtfFile(fileName);
    }
    if (ext == ".raf") return InsertNativeFile(fileName);
    if (ext == ".txt") {
      // A text read with characters it could not take is said, as its import says it.
      if (!InsertTextFile(fileName)) return false;
      ShowImportNotice(fileName);
      return true;
    }
  } catch (const Exception&) {
  }
  return false;
}

}  // namespace kx
