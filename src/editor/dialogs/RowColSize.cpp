/*
 * Sets row heights or column widths of a table through the TRowColSizeEditor interface while the
 * dialog stays open. FormShow reads the table and its selected block, ShowSize and
 * UpdateLabelAndButtons display it, and ApplySize writes the typed size to the block. StepTo moves
 * the block to a single neighbour and refreshes the display. Editor and IsRow must be set before
 * the form is shown, since FormShow uses both.
 */
#include "editor/dialogs/RowColSize.h"

#include <algorithm>
#include <memory>

#include "document/settings/SizeNames.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

TFRowColSize::TFRowColSize(TComponent* owner) : TDialogForm(owner, "Row&Col Size", 300, 150) {
  Label1 = AddLabel(std::string(), 16, 16);
  EdSize = AddEdit("0", 150, 16, 80);
  UpDown1 = new TUpDown(this);
  UpDown1->SetParent(this);
  UpDown1->SetBounds(230, 16, 16, 21);
  UpDown1->Max = kMaxRowColSizeMm;
  UpDown1->Thousands = false;  // the size is read back as a whole number
  UpDown1->SetAssociate(EdSize);
  Label2 = AddLabel(std::string(), 16, 48);
  BtnPrior = AddButton("前一列<<", 16, 76, mrNone);
  BtnNext = AddButton("后一列>>", 100, 76, mrNone);
  // Has no modal result of its own: BtnOKClick sets it after the size has been applied, so a
  // conversion error leaves the dialog open.
  BtnOK = AddButton("Ok", 60, 112, mrNone);
  BtnCancel = AddButton("Cancel", 160, 112, mrNo);
  BtnCancel->Cancel = true;
  EdSize->OnKeyPress = [this](TObject* s, char& k) { EdSizeKeyPress(s, k); };
  UpDown1->OnClick = [this](TObject*, TUDBtnType) { ApplySize(); };
  BtnOK->OnClick = [this](TObject* s) { BtnOKClick(s); };
  BtnNext->OnClick = [this](TObject* s) { BtnNextClick(s); };
  BtnPrior->OnClick = [this](TObject* s) { BtnPriorClick(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
}

TFRowColSize::~TFRowColSize() {
  // The highlight exists only if StepTo set it for a row. Taking it away here covers every way of
  // closing the dialog.
  if (marked_ && Editor) Editor->MarkCurrentRow(TableNo, -1);
}

void TFRowColSize::FormShow(TObject*) {
  // The table number and the block come first, because ShowSize and UpdateLabelAndButtons work
  // from these fields.
  TableNo = Editor->GetCurTableNo();
  ColCount = Editor->GetCurTableColCount();
  RowCount = Editor->GetCurTableRowCount();
  FirstRow = Editor->GetSelTopRow();
  LastRow = Editor->GetSelBottomRow();
  FirstCol = Editor->GetSelLeftCol();
  LastCol = Editor->GetSelRightCol();
  ShowSize();
  UpdateLabelAndButtons();
  if (!SharedSettings().TranslationsLoaded) return;
  const TDialogTexts& t = DialogTexts();
  // Rows take Size.caption2, 6, 10 and 8; columns Size.caption1, 5, 9 and 7.
  const Integer r = IsRow ? 1 : 0;
  SetCaption(TranslatedCaption(t.Size[0 + r], ""));
  Label1->SetCaption(TranslatedCaption(t.Size[4 + r], ""));
  BtnNext->SetCaption(TranslatedCaption(t.Size[8 + r], ""));
  BtnPrior->SetCaption(TranslatedCaption(t.Size[6 + r], ""));
  BtnOK->SetCaption(TranslatedCaption(t.BtnOK, ""));
  BtnCancel->SetCaption(TranslatedCaption(t.BtnCancel, ""));
}

void TFRowColSize::ShowSize() {
  // A block may hold different sizes; the first row or column stands for all of them in the
  // display.
  const Integer pixels =
      IsRow ? Editor->GetTableRowHeight(TableNo, FirstRow) : Editor->GetTableColWidth(TableNo, FirstCol);
  SizeMm = PixelsToMm(pixels);
  // The arrows' position is held to 0 up to Max. The text is set afterwards, because the up-down
  // writes its position into the associated box, and so shows the real size even when it is above
  // Max.
  UpDown1->SetPosition(SmallInt(std::max(0, std::min(SizeMm, Integer(UpDown1->Max)))));
  EdSize->SetText(IntToStr(SizeMm));
}

void TFRowColSize::UpdateLabelAndButtons() {
  const TDialogTexts& t = DialogTexts();
  const std::string current = TranslatedCaption(IsRow ? t.Size[3] : t.Size[2], "");
  const Integer first = IsRow ? FirstRow : FirstCol, last = IsRow ? LastRow : LastCol;
  // Indexes are shown as the editor counts them, from 0: a block of rows 2 to 4 reads "2-4", a
  // single row 2 reads "2".
  std::string block = IntToStr(first);
  if (last != first) block += "-" + IntToStr(last);
  Label2->SetCaption(current + block);
  if (IsRow) {
    BtnNext->SetEnabled(LastRow < RowCount - 1);
    // A number row is sized with the table, not from here.
    BtnPrior->SetEnabled(FirstRow > (Editor->CurTableHasNumberRow() ? 1 : 0));
  } else {
    BtnNext->SetEnabled(LastCol < ColCount - 1);
    BtnPrior->SetEnabled(FirstCol > 0);
  }
}

void TFRowColSize::EdSizeKeyPress(TObject*, char& key) {
  FilterNumberKey(key, ",.");
  if (key != 13) return;
  // Enter is used up here, so the box does not get it as a character.
  key = 0;
  ApplySize();
}

void TFRowColSize::ApplySize() {
  // The conversion comes before any write, so an exception leaves the table and SizeMm as they
  // were.
  const Integer mm = StrToInt(EdSize->GetText());
  const Integer pixels = MmToPixels(mm);
  if (IsRow) {
    // Rows are sized through the editor's selection, not through FirstRow and LastRow. StepTo
    // therefore has to select the new row before a size is applied to it.
    Editor->SetSelRowsHeight(pixels);
  } else {
    for (Integer c = FirstCol; c <= LastCol; ++c) Editor->SetTableColWidth(TableNo, c, pixels);
  }
  SizeMm = mm;
}

void TFRowColSize::BtnOKClick(TObject*) {
  ApplySize();
  ModalResult = mrOk;
}

// Steps to one row (column 0) or one column (in FirstRow). A row is shown by the transient
// highlight; stepping never writes cell colours into the document.
void TFRowColSize::StepTo(Integer index) {
  if (IsRow) {
    Editor->SelectTableCell(TableNo, 0, index);
    Editor->MarkCurrentRow(TableNo, index);
    marked_ = true;
    FirstRow = LastRow = index;
  } else {
    Editor->SelectTableCell(TableNo, index, FirstRow);
    FirstCol = LastCol = index;
  }
  // The size is read from the new row or column, which replaces whatever was typed for the one
  // before and not applied.
  ShowSize();
  UpdateLabelAndButtons();
}

void TFRowColSize::BtnNextClick(TObject*) { StepTo((IsRow ? LastRow : LastCol) + 1); }
void TFRowColSize::BtnPriorClick(TObject*) { StepTo((IsRow ? LastRow : LastCol) - 1); }

void ShowRowColSizeDialog(TRowColSizeEditor& editor, bool isRow) {
  std::unique_ptr<TFRowColSize> dialog(CreateForm<TFRowColSize>(nullptr));
  // Both must be in place before ShowModal, whose OnShow handler reads the table through them.
  dialog->Editor = &editor;
  dialog->IsRow = isRow;
  // The built-in caption, which FormShow replaces when translations are loaded.
  dialog->Label1->SetCaption(isRow ? "NewRowHeight [mm]" : "NewColWidth [mm]");
  dialog->ShowModal();
}

}  // namespace kx
