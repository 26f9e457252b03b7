#pragma once
// The tables record their changes into the undo stacks of the editor that shows their document:
// each table record rides in a kind-15 record of the editor's stack, which replays it through
// the table engine.
#include <memory>

#include "editor/UndoStack.h"
#include "tables/InForm.h"

namespace kx {

class TDocValue;

class TTableUndoEntry : public TUpModifyNode {
 public:
  explicit TTableUndoEntry(std::unique_ptr<TTableUndoRecord> record);
  std::unique_ptr<TTableUndoRecord> Record;
  void Apply(TDocValue& value) override;
};

// The recorder that the tables of Value's document record through.
TTableUndoRecorder* TableRecorderOf(TDocValue& value);

}  // namespace kx
