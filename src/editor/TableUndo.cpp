#include "editor/TableUndo.h"

#include <vector>

#include "editor/DocValue.h"

namespace kx {

TTableUndoEntry::TTableUndoEntry(std::unique_ptr<TTableUndoRecord> record)
    : Record(std::move(record)) {
  ItemNo = Record->ItemIndex;
  CheckMinWidth = Record->AffectsWidth;
  LayoutChange = Record->AffectsLayout;
}

void TTableUndoEntry::Apply(TDocValue& value) { ApplyTableUndoRecord(value, *Record); }

namespace {

// A table command opens a kind-13 step and raises the group counter, so that all its records
// land in that step; a record made while nothing records (undo off) is kept until the command
// ends, since the table fills it in after handing it over.
class TEditorTableRecorder : public TTableUndoRecorder {
 public:
  explicit TEditorTableRecorder(TDocValue& value) : value_(value) {}
  void BeginGroup() override {
    if (depth_++ == 0) limbo_.clear();
    value_.BeginUndoStep(kxukItemProps, true);
    value_.NestUndoGroup(true);
  }
  void EndGroup() override {
    value_.NestUndoGroup(false);
    if (--depth_ <= 0) {
      depth_ = 0;
      value_.UndoList->DropEmptyStep();
    }
  }
  void UpdateBracket(Integer itemIndex, bool open) override {
    value_.RecordUpdateBracket(itemIndex, open);
  }
  void Add(std::unique_ptr<TTableUndoRecord> record) override {
    if (TUndoInfor* list = value_.GetActiveUndoList())
      list->AddRecord(std::make_unique<TTableUndoEntry>(std::move(record)));
    else
      limbo_.push_back(std::move(record));
  }

 private:
  TDocValue& value_;
  Integer depth_ = 0;
  std::vector<std::unique_ptr<TTableUndoRecord>> limbo_;
};

}  // namespace

TTableUndoRecorder* TableRecorderOf(TDocValue& value) {
  // One recorder per editable value, made on first use and owned by the value.
  if (!value.TableRecorder) value.TableRecorder = std::make_unique<TEditorTableRecorder>(value);
  return value.TableRecorder.get();
}

}  // namespace kx
