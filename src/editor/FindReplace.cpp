// Find and replace: the platform's modeless find and replace dialogs over the editor's search.
// Replace compares the selection with the find text under the dialog's match-case option;
// Replace All is one undo step and, searching upwards, continues before each replacement so
// that a replacement holding the find text is not found again.
#include <algorithm>
#include <set>
#include <string>
#include <tuple>

#include "core/TextRoutines.h"
#include "document/settings/SizeNames.h"
#include "editor/DocValue.h"
#include "editor/FlatText.h"
#include "editor/PageWeaver.h"
#include "editor/UndoStack.h"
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

bool SelectionMatches(TCusPageWeaver& e, const AnsiString& findText, bool matchCase) {
  if (findText.empty()) return false;
  AnsiString selected;
  e.GetValue()->GetSelectedText(false, selected);
  return matchCase ? selected == findText : UpperAnsiText(selected) == UpperAnsiText(findText);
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

// A match inside a table cell is selected in the cell's document: the cell's editor opens with
// that selection, so that the replacement goes where the match is. Answers where the match is.
TMatchPlace TakeMatch(TCusPageWeaver& root) {
  TMatchPlace place;
  Integer ei = 0, eo = 0;
  TCusPageWeaver* inner = root.GetInnermostEditor();
  if (inner != &root && inner->GetDocValue()->SelectionExists(false, false)) {
    inner->GetDocValue()->GetSelectionBounds(place.Item, place.Offset, ei, eo, true);
    place.Document = inner->GetDocValue();
    return place;
  }
  // A match in the document itself while a cell editor is still open: the editor closes and
  // the match stays selected.
  TDocValue* root_ = root.GetDocValue();
  root_->GetSelectionBounds(place.Item, place.Offset, ei, eo, true);
  if (place.Item >= 0 && (place.Item != ei || place.Offset != eo)) {
    if (inner != &root) {
      root.FreeInplaceEditor();
      root_->SetSelectionBounds(place.Item, place.Offset, ei, eo);
    }
    place.Document = root_;
    return place;
  }
  place = TMatchPlace();
  TDocValue* v = root.GetDocValue();
  for (Integer i = 0; i < v->ItemCount(); ++i) {
    auto* table = dynamic_cast<TInForm*>(v->GetItem(i));
    if (!table) continue;
    for (Integer r = 0; r < table->RowCount(); ++r)
      for (Integer c = 0; c < table->ColCount(); ++c) {
        TInFormCell* cell = table->GetCell(r, c);
        auto* doc = cell ? dynamic_cast<TkxCusRichValue*>(cell->GetEditingValue()) : nullptr;
        if (!doc || !doc->SelectionExists(false, false)) continue;
        Integer si = 0, so = 0;
        doc->GetSelectionBounds(si, so, ei, eo, false);
        if (root.EnterTableCell(table, r, c)) {
          TCusPageWeaver* cellEditor = root.GetInnermostEditor();
          cellEditor->SetSelectionBounds(si, so, ei, eo);
          place.Document = cellEditor->GetDocValue();
        } else {
          place.Document = doc;
        }
        place.Item = std::min(si, ei);
        place.Offset = si < ei ? so : std::min(so, eo);
        return place;
      }
  }
  return place;
}

}  // namespace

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
  const bool matchCase = flags & 1, down = flags & 2;
  try {
    if (d.Options & frReplaceAll) {
      if (!CanChange(true)) return;
      Integer count = 0;
      TDocValue* v = GetDocValue();
      v->BeginUndoStep(kxukInsert, true);
      v->NestUndoGroup(true);
      bool refused = false;
      if (SelectionMatches(*this, d.FindText, matchCase)) {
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
      if (SelectionMatches(*this, d.FindText, matchCase)) {
        TakeMatch(*this);
        ReplaceSelection(*this, d.ReplaceText, !down);
      }
      if (!Find(d.FindText, flags)) ShowNotFound();
    }
  } catch (...) {
  }
}

}  // namespace kx
