#include "editor/undo/TableUndo.h"

#include <vector>

#include "document/stream/DataProperty.h"
#include "editor/value/DocValue.h"
#include "platform/rtl/Streams.h"

namespace kx {

TTableUndoEntry::TTableUndoEntry(std::unique_ptr<TTableUndoRecord> record)
    : Record(std::move(record)) {
  ItemNo = Record->ItemIndex;
  CheckMinWidth = Record->AffectsWidth;
  LayoutChange = Record->AffectsLayout;
}

void TTableUndoEntry::Apply(TDocValue& value) { ApplyTableUndoRecord(value, *Record); }

namespace {

TInFormCell* CellOf(TDocValue& value, Integer itemNo, Integer row, Integer col) {
  auto* table = itemNo >= 0 && itemNo < value.ItemCount()
                    ? dynamic_cast<TInForm*>(value.GetItem(itemNo))
                    : nullptr;
  if (!table || row < 0 || col < 0 || row >= table->RowCount() || col >= table->ColCount())
    return nullptr;
  return table->GetCell(row, col);
}

std::unique_ptr<TUpCellContent> TakeCellContent(TInFormCell& cell) {
  auto rec = std::make_unique<TUpCellContent>();
  TMemoryStream stream;
  WriteDataProperty(cell, stream);
  rec->Data = stream.Bytes();
  rec->Param = cell.Param;
  return rec;
}

}  // namespace

void RecordCellContent(TDocValue& value, Integer itemNo, Integer row, Integer col) {
  TUndoInfor* list = value.GetActiveUndoList();
  TInFormCell* cell = CellOf(value, itemNo, row, col);
  if (!list || !cell) return;
  std::unique_ptr<TUpCellContent> rec = TakeCellContent(*cell);
  rec->ItemNo = itemNo;
  rec->Row = row;
  rec->Col = col;
  rec->CheckMinWidth = 1;
  rec->LayoutChange = 1;
  list->AddRecord(std::move(rec));
}

void TUpCellContent::Apply(TDocValue& value) {
  TInFormCell* cell = CellOf(value, ItemNo, Row, Col);
  if (!cell) return;
  // An open cell editor holds the cell's items: it gives them back first.
  if (TInForm* table = cell->GetTable(); table && table->InPlaceEditor) table->CloseCellEditor(true);
  RecordCellContent(value, ItemNo, Row, Col);
  cell->Clear();
  TMemoryStream stream;
  stream.WriteBuffer(Data.data(), Integer(Data.size()));
  stream.SetPosition(0);
  ReadDataProperty(*cell, stream);
  cell->Param = Param;
  if (TInForm* table = cell->GetTable()) table->MarkChanged();
}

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
