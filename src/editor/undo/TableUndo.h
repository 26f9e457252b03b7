#pragma once
// The tables record their changes into the undo stacks of the editor that shows their document:
// each table record rides in a kind-15 record of the editor's stack, which replays it through
// the table engine.
#include <memory>

#include "editor/undo/UndoStack.h"
#include "tables/InForm.h"

namespace kx {

class TDocValue;

class TTableUndoEntry : public TUpModifyNode {
 public:
  explicit TTableUndoEntry(std::unique_ptr<TTableUndoRecord> record);
  std::unique_ptr<TTableUndoRecord> Record;
  void Apply(TDocValue& value) override;
};

// The content of one cell (its stored "Data") and its Param before an editor command replaced
// them; applying puts them back and records the inverse.
class TUpCellContent : public TUpModifyNode {
 public:
  Integer Row = -1, Col = -1;
  std::string Data;
  AnsiString Param;
  void Apply(TDocValue& value) override;
};
// Records the content of the cell at (Row, Col) of the table at item ItemNo of Value when Value
// records undo.
void RecordCellContent(TDocValue& value, Integer itemNo, Integer row, Integer col);

// The recorder that the tables of Value's document record through.
TTableUndoRecorder* TableRecorderOf(TDocValue& value);

}  // namespace kx
