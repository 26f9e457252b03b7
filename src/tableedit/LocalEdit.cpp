/*
 * Formats table cells one at a time through a hidden-size editor parented to the host editor, and
 * makes the result undoable as part of the host's own step. A cell's items are moved into that
 * editor, laid out, selected and restyled, then moved back. The steps the editor recorded are
 * gathered from all changed cells into a single record, which is added to the host's undo list
 * when the run finishes. Undoing that record replays the steps cell by cell in a fresh editor of
 * the same kind, and builds the opposite record from what the replay leaves in the redo list.
 */
#include "tableedit/LocalEdit.h"

#include <algorithm>

namespace kx {

// TInFormLocalEditAssist ---------------------------------------------------------------------------

std::unique_ptr<TRichEditValue> TInFormLocalEditAssist::Create(TCusPageWeaverPare* editor) {
  return std::make_unique<TInFormLocalEditAssist>(editor);
}

TkxCustomValue* TInFormLocalEditAssist::GetHostParentValue() {
  return Host ? Host : TDocValue::GetHostParentValue();
}

TkxCustomValue* TInFormLocalEditAssist::GetTopValue() {
  return Host ? Host->GetTopValue() : TDocValue::GetTopValue();
}

namespace {

TCusPageWeaver* HostEditorOf(TInForm& table, TDocValue*& host) {
  host = dynamic_cast<TDocValue*>(table.GetDocument());
  return host ? host->GetPageWeaver() : nullptr;
}

// The cell's content in the formatting editor, laid out; back in the cell when this ends. The
// steps that the editor recorded must be taken before, since emptying its document clears them.
class TCellInEditor {
 public:
  TCellInEditor(TInFormLocalEdit& editor, TInFormCell& cell)
      : v_(*editor.GetDocValue()), cell_(cell) {
    v_.Clear();
    v_.MoveItemsFrom(cell_);
    v_.Format(false, true, 0, 0, false, nullptr, 0, true);
  }
  ~TCellInEditor() {
    cell_.MoveItemsFrom(v_);
    // A cell whose content came back empty gets one empty item, so it is not left without any.
    if (cell_.ItemCount() == 0) cell_.AddEmptyItem();
  }
  TCellInEditor(const TCellInEditor&) = delete;
  TCellInEditor& operator=(const TCellInEditor&) = delete;

 private:
  TDocValue& v_;
  TInFormCell& cell_;
};

// Moves every step of From to the end of To, oldest first.
void MoveAllSteps(TUndoInfor& from, TUndoInfor& to) {
  for (auto& step : from.Steps) to.Steps.push_back(std::move(step));
  from.Steps.clear();
}

// The conversion the host editor runs now (a command over a range that holds the table), else
// the host's handler of the kind.
TCusPageWeaver::TStyleConversionHandler HostConversion(TCusPageWeaver& host, bool paragraph) {
  // The handler ignores the editor that calls it and passes the target, or the host when no target
  // is set, so the pending conversion works against that editor and not the temporary one. Both
  // are captured by value, so the handler doesn't depend on the host's pending fields staying set.
  if (host.PendingConversion) {
    TCusPageWeaver* target = host.PendingConversionTarget ? host.PendingConversionTarget : &host;
    return [pending = host.PendingConversion, target](TCusPageWeaver*, Integer old,
                                                       Integer& result, Integer command) {
      pending(target, old, result, command);
    };
  }
  return paragraph ? host.ParaConversionHandler : host.TextConversionHandler;
}

class TFormattingRun : public TCellFormatter {
 public:
  TFormattingRun(TInForm& table, std::unique_ptr<TInFormLocalEdit> editor, Integer mode,
                 Integer data)
      : table_(table), editor_(std::move(editor)), mode_(mode), data_(data) {
    TDocValue* host = nullptr;
    TCusPageWeaver* hostEditor = HostEditorOf(table, host);
    // Without a host list to record into, record_ stays null: the cells are still formatted, but
    // their steps are not kept.
    if (table.CanRecordUndo() && host && host->GetActiveUndoList()) {
      record_ = std::make_unique<TUpCellsUpdate>();
      record_->ItemNo = table.GetItemIndex();
      record_->Nested = std::make_unique<TUndoInfor>(host);
    }
    if (hostEditor && (mode == 2 || mode == 3)) {
      TCusPageWeaver::TStyleConversionHandler h = HostConversion(*hostEditor, mode == 2);
      (mode == 2 ? editor_->ParaConversionHandler : editor_->TextConversionHandler) = h;
      editor_->ConversionArgument = hostEditor->ConversionArgument;
    }
  }

  bool FormatCell(Integer row, Integer col, TInFormCell& cell) override {
    TInFormLocalEdit& e = *editor_;
    TDocValue* v = e.GetDocValue();
    TCellInEditor inEditor(e, cell);
    v->SelectAll();
    // Cleared for each cell, so that the flag read at the end tells about this cell alone.
    e.SetModified(false);
    switch (mode_) {
      case 0: e.ApplyParaStyle(data_); break;
      case 1: e.ApplyTextStyle(data_); break;
      case 2: e.ApplyParaStyleConversion(data_); break;
      case 3: e.ApplyStyleConversion(data_); break;
      case 4: e.ApplyParaTemplate(data_); break;
      case 5: e.ApplyTextTemplate(data_, 0); break;
      default: break;
    }
    v->UndoList->DropEmptyStep();
    const Integer steps = v->UndoList->Count();
    // Rows, Cols and Counts run in parallel and cut Nested into runs. If the first cell made 2
    // steps and the next changed one made 1, Counts is {2, 1} and Nested holds 3 steps; a cell
    // without steps gets no entry. The steps must leave the editor here, before the next cell
    // empties it.
    if (steps > 0 && record_) {
      record_->Rows.push_back(row);
      record_->Cols.push_back(col);
      record_->Counts.push_back(steps);
      MoveAllSteps(*v->UndoList, *record_->Nested);
    }
    // The modified flag covers a change made while the editor records no steps.
    return steps > 0 || e.GetModified();
  }

  void Finish() override {
    if (!record_ || record_->Counts.empty()) return;
    TDocValue* host = dynamic_cast<TDocValue*>(table_.GetDocument());
    TUndoInfor* list = host ? host->GetActiveUndoList() : nullptr;
    // The record joins the host's last step, so a step must already be there; with none, the
    // record is dropped.
    if (list && list->Last()) list->AddRecord(std::move(record_));
  }

 private:
  TInForm& table_;
  std::unique_ptr<TInFormLocalEdit> editor_;
  Integer mode_, data_;
  std::unique_ptr<TUpCellsUpdate> record_;
};

}  // namespace

std::unique_ptr<TInFormLocalEdit> CreateFormattingEditor(TInForm& table) {
  TDocValue* host = nullptr;
  TCusPageWeaver* hostEditor = HostEditorOf(table, host);
  if (!hostEditor) return nullptr;
  auto e = std::make_unique<TInFormLocalEdit>(nullptr);
  e->SetBorderStyle(bsNoBorder);
  e->SetScrollBars(ssNone);
  e->SetBounds(0, 0, 0, 0);
  e->SetParent(hostEditor);
  e->GetAssist()->Host = host;
  e->Options = hostEditor->Options;
  e->EditorOptions = hostEditor->EditorOptions;
  e->SetStyle(hostEditor->GetStyle());
  // Only zero or non-zero is taken from the host: a limit of 5 gives -1 here just as 100 does.
  e->SetUndoLimit(hostEditor->CellUndoLimit() != 0 ? -1 : 0);
  e->SetVisible(true);
  return e;
}

// TUpCellsUpdate -----------------------------------------------------------------------------------

bool TUpCellsUpdate::NeedsFullFormatBefore(TDocValue& value) {
  // Must run before NeedsFullFormatAfter, which compares with the width stored here. A table
  // paragraph as wide as the document's minimum may be what sets that minimum, so narrowing it can
  // affect the whole document.
  paraMinWidth_ = value.GetItemParaMinWidth(ItemNo);
  return paraMinWidth_ >= value.GetDocMinWidth();
}

bool TUpCellsUpdate::NeedsFullFormatAfter(TDocValue& value) {
  const Integer w = value.GetItemParaMinWidth(ItemNo);
  // With a document minimum of 500, a paragraph going from 300 to 520 asks for a full format; one
  // going from 300 to 400 does not.
  return w != paraMinWidth_ && w > value.GetDocMinWidth();
}

void TUpCellsUpdate::Apply(TDocValue& value) {
  auto* t = ItemNo >= 0 && ItemNo < value.ItemCount() ? dynamic_cast<TInForm*>(value.GetItem(ItemNo))
                                                      : nullptr;
  if (!t || !Nested) return;
  // While a cell editor is open it holds the cell's items, so it has to give them back before they
  // can be moved from here.
  t->CloseCellEditor(true);
  std::unique_ptr<TInFormLocalEdit> e = CreateFormattingEditor(*t);
  if (!e) return;
  // Replaying records nothing without a stack to record into; the steps then just run.
  TUndoInfor* target = value.GetActiveUndoList();
  auto inverse = std::make_unique<TUpCellsUpdate>();
  inverse->ItemNo = ItemNo;
  inverse->RedoSide = !RedoSide;
  inverse->Nested = std::make_unique<TUndoInfor>(&value);
  TDocValue* v = e->GetDocValue();
  size_t next = 0;
  for (size_t k = 0; k < Counts.size(); ++k) {
    const Integer count = Counts[k];
    TInFormCell* cell = Rows[k] >= 0 && Rows[k] < t->RowCount() && Cols[k] >= 0 &&
                                Cols[k] < t->ColCount()
                            ? t->GetCell(Rows[k], Cols[k])
                            : nullptr;
    // Counts {2, 1} give the first cell steps 0 and 1 and the second step 2. A negative count is
    // taken as 0, and the end never passes the steps that exist.
    const size_t end = std::min(Nested->Steps.size(), next + size_t(std::max(count, 0)));
    if (!cell) {
      // The steps of a cell outside the table are skipped, not left over, so that later cells
      // still get their own.
      next = end;
      continue;
    }
    TCellInEditor inEditor(*e, *cell);
    v->UndoList->Limit = -1;
    // Emptied so that the count taken after the replay holds this cell's steps only.
    v->RedoList->Clear();
    for (size_t s = next; s < end; ++s) v->UndoList->Steps.push_back(std::move(Nested->Steps[s]));
    next = end;
    // A step may take several replays (typing undoes by parts); the bound only guards a stack
    // that never empties.
    for (Integer guard = 0; guard < (1 << 20) && v->UndoStep(); ++guard) {
    }
    const Integer made = v->RedoList->Count();
    if (made > 0) {
      inverse->Rows.push_back(Rows[k]);
      inverse->Cols.push_back(Cols[k]);
      inverse->Counts.push_back(made);
      // The redo stack's newest step undoes the cell's first step: replayed from the end of the
      // inverse's run, the steps come back in their first order.
      MoveAllSteps(*v->RedoList, *inverse->Nested);
    }
    v->UndoList->Clear();
  }
  // The steps were moved out and only empty places remain, so this record can't be replayed again;
  // the inverse takes over.
  Nested->Steps.clear();
  t->LayoutState->TableWidth = 0;
  t->MarkChanged();
  if (target && target->Last() && !inverse->Counts.empty()) target->AddRecord(std::move(inverse));
}

void InstallCellFormatterHook() {
  TableEditorHooks().MakeCellFormatter =
      [](TInForm* table, Integer mode, Integer data) -> std::unique_ptr<TCellFormatter> {
    if (!table) return nullptr;
    std::unique_ptr<TInFormLocalEdit> e = CreateFormattingEditor(*table);
    // Null when the table has no host editor, so the caller gets no formatter.
    if (!e) return nullptr;
    return std::make_unique<TFormattingRun>(*table, std::move(e), mode, data);
  };
}

}  // namespace kx
