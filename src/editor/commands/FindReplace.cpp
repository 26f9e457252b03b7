// Find and replace: the platform's modeless find and replace dialogs over the editor's search.
// Replace takes the selection only when it is the find text exactly (byte for byte, whatever the
// match-case option);
// Replace All is one undo step and, searching upwards, continues before each replacement so
// that a replacement holding the find text is not found again.
#include <algorithm>
#include <set>
#include <string>
#include <tuple>

#include "core/TextRoutines.h"
#include "document/settings/SizeNames.h"
#include "editor/value/DocValue.h"
#include "editor/value/FlatText.h"
#include "editor/control/PageWeaver.h"
#include "editor/undo/UndoStack.h"
#include "platform/controls/Dialogs.h"
#include "tables/InForm.h"

namespace kx {

namespace {

// The selected plain text up to (not including) its first CR.
AnsiString SelectedFirstLine(TCusPageWeaver& e) {
  AnsiString text;
  e.GetValue()->GetSelectedText(false, text);
  const size_t cr = text.find('\r');
  return cr == AnsiString::npos ? text : text.substr(0, cr);
}

bool SelectionMatches(TCusPageWeaver& e, const AnsiString& findText) {
  if (findText.empty()) return false;
  AnsiString selected;
  e.GetValue()->GetSelectedText(false, selected);
  return selected == findText;
}

void ShowNotFound() {
  MessageBox(SharedMessages().StringNotFound, SharedMessages().Information, MB_OK);
}

// Replaces the selection of the innermost editor; the caret ends before the replacement when
// AtStart. False when the editor refused the change.
bool ReplaceSelection(TCusPageWeaver& root, const AnsiString& text, bool atStart) {
  TCusPageWeaver* e = root.GetInnermostEditor();
  if (!e->BeginInsert()) return false;
  TDocValue* v = e->GetDocValue();
  v->InsertPlainText(text, true, atStart);
  e->EndInsert();
  return true;
}

// Where a match was selected: the document and its selection start.
struct TMatchPlace {
  const TkxCustomValue* Document = nullptr;
  Integer Item = -1, Offset = 0;
  bool operator<(const TMatchPlace& o) const {
    return std::tie(Document, Item, Offset) < std::tie(o.Document, o.Item, o.Offset);
  }
};

// Where the match that Find selected is: its document and its selection start. A match in a
// cell is known by the cell, not by the cell editor's document (a new editor for each cell).
TMatchPlace TakeMatch(TCusPageWeaver& root) {
  TMatchPlace place;
  place.Document = root.GetDocValue();
  TCusPageWeaver* e = &root;
  while (auto* inner = dynamic_cast<TCusPageWeaver*>(e->GetInplaceEditor())) {
    place.Document = e->GetInplaceValue();
    e = inner;
  }
  Integer ei = 0, eo = 0;
  e->GetDocValue()->GetSelectionBounds(place.Item, place.Offset, ei, eo, true);
  return place;
}

}  // namespace

// The search runs from the caret of the innermost editor (the cell being edited is searched
// first, from its caret). A match inside a cell that is not being edited is selected in the
// cell's document: the cell's editor opens with that selection, so that the match is shown and
// the next search goes on from it. A match in the document itself closes an open cell editor.
bool TCusPageWeaver::Find(const AnsiString& text, Integer flags) {
  TSearchMatch match;
  TDocValue* v = GetDocValue();
  if (!v->SearchText((flags & 2) != 0, (flags & 1) != 0, text, (flags & 8) != 0, &match))
    return false;
  if (match.Document == v) {
    if (GetInnermostEditor() != this) {
      Integer si = 0, so = 0, ei = 0, eo = 0;
      v->GetSelectionBounds(si, so, ei, eo, false);
      FreeInplaceEditor();
      v->SetSelectionBounds(si, so, ei, eo);
      Invalidate();
    }
  } else if (auto* cell = dynamic_cast<TInFormCell*>(match.Document)) {
    TInForm* table = cell->GetTable();
    Integer row = -1, col = -1;
    if (table) table->FindCellPosition(cell, row, col);
    cell->Deselect(nullptr, false);
    if (row >= 0 && EnterTableCell(table, row, col))
      GetInnermostEditor()->GetDocValue()->SelectInLine(match.Item, match.Offset, match.Backwards,
                                                        match.Length);
  }
  return true;
}

void TCusPageWeaver::ShowFindDialog() {
  if (!findDialog_) {
    findDialog_ = std::make_unique<TFindDialog>(nullptr);
    findDialog_->OnFind = [this](TObject* sender) { FindDialogFind(sender); };
  }
  if (GetValue()->SelectionExists(false, false)) findDialog_->FindText = SelectedFirstLine(*this);
  findDialog_->Execute();
}

void TCusPageWeaver::ShowReplaceDialog() {
  if (!replaceDialog_) {
    replaceDialog_ = std::make_unique<TReplaceDialog>(nullptr);
    replaceDialog_->OnFind = [this](TObject* sender) { ReplaceDialogFind(sender); };
    replaceDialog_->OnReplace = [this](TObject* sender) { ReplaceDialogReplace(sender); };
  }
  if (GetValue()->SelectionExists(false, false))
    replaceDialog_->FindText = SelectedFirstLine(*this);
  replaceDialog_->Execute();
}

void TCusPageWeaver::FreeFindDialogs() {
  findDialog_.reset();
  replaceDialog_.reset();
}

void TCusPageWeaver::FindFrom(TFindDialog& dialog) {
  try {
    if (!Find(dialog.FindText, SearchFlagsFromFindOptions(dialog.Options))) ShowNotFound();
  } catch (...) {
  }
}

void TCusPageWeaver::FindDialogFind(TObject*) {
  if (findDialog_) FindFrom(*findDialog_);
}

void TCusPageWeaver::ReplaceDialogFind(TObject*) {
  if (replaceDialog_) FindFrom(*replaceDialog_);
}

void TCusPageWeaver::ReplaceDialogReplace(TObject*) {
  if (!replaceDialog_) return;
  TReplaceDialog& d = *replaceDialog_;
  const Integer flags = SearchFlagsFromFindOptions(d.Options);
  const bool down = flags & 2;
  try {
    if (d.Options & frReplaceAll) {
      if (!CanChange(true)) return;
      Integer count = 0;
      TDocValue* v = GetDocValue();
      v->BeginUndoStep(kxukInsert, true);
      v->NestUndoGroup(true);
      bool refused = false;
      if (SelectionMatches(*this, d.FindText)) {
        TakeMatch(*this);
        refused = !ReplaceSelection(*this, d.ReplaceText, !down);
        if (!refused) ++count;
      }
      // A place found a second time (a search that does not move on past a replacement) ends
      // the run. An empty replacement shortens the text each time, so the run ends by itself,
      // and the text that follows a removed match may match at that same place.
      std::set<TMatchPlace> replaced;
      const bool removing = d.ReplaceText.empty();
      while (!refused && Find(d.FindText, flags)) {
        TMatchPlace pl = TakeMatch(*this);
        if (!removing && !replaced.insert(pl).second) break;
        if (!ReplaceSelection(*this, d.ReplaceText, !down)) break;
        ++count;
      }
      v->NestUndoGroup(false);
      v->UndoList->DropEmptyStep();
      MessageBox(SharedMessages().Replacements + ":" + std::to_string(count) + " ",
                 SharedMessages().Information, MB_OK);
    } else if (d.Options & frReplace) {
      if (SelectionMatches(*this, d.FindText)) {
        TakeMatch(*this);
        ReplaceSelection(*this, d.ReplaceText, !down);
      }
      if (!Find(d.FindText, flags)) ShowNotFound();
    }
  } catch (...) {
  }
}

}  // namespace kx
