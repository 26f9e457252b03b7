#pragma once
// The hidden formatting editor of a table: a command given to several cells at once (a text or
// paragraph style, a font or paragraph conversion, a template) runs on each cell's content in turn
// inside this editor, and the steps it records there become one record of the host's undo step,
// which undoes (and redoes) them cell by cell through a new formatting editor.
#include <memory>
#include <vector>

#include "editor/value/DocValue.h"
#include "editor/control/PageWeaver.h"
#include "editor/undo/UndoStack.h"
#include "tables/InForm.h"

namespace kx {

// The document value of the formatting editor: its host parent and top value are the host
// editor's document's.
class TInFormLocalEditAssist : public TDocValue {
 public:
  static std::unique_ptr<TRichEditValue> Create(TCusPageWeaverPare* editor);
  explicit TInFormLocalEditAssist(TCusPageWeaverPare* editor) : TDocValue(editor) {}
  TDocValue* Host = nullptr;
  TkxCustomValue* GetHostParentValue() override;
  TkxCustomValue* GetTopValue() override;
};

// The formatting editor: a child of the host editor, visible and 0 pixels wide.
class TInFormLocalEdit : public TCusPageWeaver {
 public:
  explicit TInFormLocalEdit(TComponent* AOwner) : TCusPageWeaver(AOwner) {}
  TRichEditValueClass GetDataClass() const override { return &TInFormLocalEditAssist::Create; }
  TInFormLocalEditAssist* GetAssist() { return static_cast<TInFormLocalEditAssist*>(GetValue()); }
};

// The formatting editor over the editor that shows Table's document, taking that editor's option
// bits, style sheet and cell undo setting; none when the table lies in no editor's document.
std::unique_ptr<TInFormLocalEdit> CreateFormattingEditor(TInForm& table);

// The host record of a command given to several cells: for each cell its row, column and the
// number of its steps, and the steps of all cells in that order in Nested.
class TUpCellsUpdate : public TMixN {
 public:
  std::vector<Integer> Rows, Cols, Counts;
  bool AffectsLayout() const override { return true; }
  bool NeedsFullFormatBefore(TDocValue& value) override;
  bool NeedsFullFormatAfter(TDocValue& value) override;
  void Apply(TDocValue& value) override;

 private:
  Integer paraMinWidth_ = 0;
};

// Installs the formatting editor into the tables' hooks (at start-up).
void InstallCellFormatterHook();

}  // namespace kx
