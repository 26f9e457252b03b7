/*
 * Lets the user choose a cell type and its parameter, and turns the choice into a TCellTypeWrite
 * that the caller can apply. ExecuteCellTypeDialog seeds the form, shows it and, after OK, has
 * CellTypeWriteOf read the controls while the form still exists. List positions carry the meaning
 * throughout: the row in the type list is the cell kind, and the row in a format box is the style
 * number, so reordering the entries changes what is written.
 */
#include "editor/dialogs/CellType.h"

#include <memory>

#include "document/settings/SizeNames.h"
#include "editor/dialogs/CellItemEditors.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

TFCellType::TFCellType(TComponent* owner) : TDialogForm(owner, "Cell Type", 330, 250) {
  ListCellType = new TListBox(this);
  ListCellType->SetParent(this);
  ListCellType->SetBounds(16, 16, 120, 180);
  // The order has to follow the kCell constants, because the selected index is compared with them
  // directly.
  ListCellType->Items().SetText("Text\nCheckBox\nCombobox\nDate\nTime\nTreeView");
  BtnParamSet = AddButton("parameter ", 150, 16, mrNone);
  BtnParamSet->SetEnabled(false);
  DateFormat = AddLabel("DateFormat", 150, 56);
  ComboBox1 = new TComboBox(this);
  TimeFormat = AddLabel("TimeFormat", 150, 110);
  ComboBox2 = new TComboBox(this);
  const char* dates = "2008-8-8\n2008-08-08\n8-8-2008\n08-08-2008\n2008年8月8日\n2008年08月08日\n"
                      "2008年8月\n2008年08月\n二00八年八月八日\n二00八年八月";
  const char* times = "16:30\n4:30 PM\n16:30:00\n4:30:00 PM\n16时30分\n16时30分00秒\n下午4时30分\n"
                      "下午4时30分00秒";
  // The labels stand at 56 and 110; starting at 76 and adding 54 puts the boxes at 76 and 130,
  // each 20 below its label.
  Integer top = 76;
  for (auto [box, items] : {std::pair{ComboBox1, dates}, std::pair{ComboBox2, times}}) {
    box->SetParent(this);
    box->SetBounds(150, top, 160, 21);
    box->Style = csDropDownList;
    box->DropDownCount = 15;
    box->Items().SetText(items);
    // Preselecting the first format means a style number of 0 instead of -1 if the user never
    // opens the box.
    box->SetItemIndex(0);
    box->SetEnabled(false);
    top += 54;
  }
  DateFormat->SetEnabled(false);
  TimeFormat->SetEnabled(false);
  // This button closes the form directly with mrOk; no handler is needed, as the controls are read
  // afterwards.
  Button1 = AddButton("Ok", 70, 210, mrOk);
  Button2 = AddButton("Cancel", 180, 210, mrNo);
  Button2->Cancel = true;
  ListCellType->OnClick = [this](TObject* s) { ListCellTypeClick(s); };
  BtnParamSet->OnClick = [this](TObject* s) { BtnParamSetClick(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
}

void TFCellType::FormShow(TObject*) {
  if (!SharedSettings().TranslationsLoaded) return;
  const TDialogTexts& t = DialogTexts();
  SetCaption(TranslatedCaption(t.FCellType, ""));
  DateFormat->SetCaption(TranslatedCaption(t.DateFormat, ""));
  TimeFormat->SetCaption(TranslatedCaption(t.TimeFormat, ""));
  BtnParamSet->SetCaption(TranslatedCaption(t.BtnParamSet, ""));
  Button1->SetCaption(TranslatedCaption(t.BtnOK, ""));
  Button2->SetCaption(TranslatedCaption(t.BtnCancel, ""));
  // The selection is saved around the replacement of the list's entries, so it does not depend on
  // the list keeping it. An index of -1, nothing chosen, is carried over as well.
  const Integer chosen = ListCellType->GetItemIndex();
  AssignTranslatedItems(t.ListCellTypeItems, ListCellType->Items());
  ListCellType->SetItemIndex(chosen);
}

// Remembers the kind for BtnParamSetClick and enables only the inputs that belong to it: the
// parameter button for check box, combo and tree, or one of the two format boxes. Text enables
// none of them.
void TFCellType::ListCellTypeClick(TObject*) {
  CellKind = ListCellType->GetItemIndex();
  BtnParamSet->SetEnabled(CellKind == kCellCheckBox || CellKind == kCellCombo || CellKind == kCellTree);
  const bool date = CellKind == kCellDate, time = CellKind == kCellTime;
  DateFormat->SetEnabled(date);
  ComboBox1->SetEnabled(date);
  TimeFormat->SetEnabled(time);
  ComboBox2->SetEnabled(time);
}

namespace {
// Runs an item editor on one text; the text changes only on OK.
template <class Editor>
void EditText(AnsiString Editor::*field, AnsiString& text) {
  // The field pointer tells which member of the editor carries the text, so one routine serves the
  // three forms. The form is freed on return, after its text has been copied out.
  std::unique_ptr<Editor> editor(CreateForm<Editor>(nullptr));
  editor.get()->*field = text;
  if (editor->ShowModal() == mrOk) text = editor.get()->*field;
}
}  // namespace

void TFCellType::BtnParamSetClick(TObject*) {
  switch (CellKind) {
    case kCellCheckBox: EditText(&TFCheckBoxCap::CaptionText, CheckBoxCaption); break;
    case kCellCombo: EditText(&TFComboBoxItems::ItemsText, ComboItemsText); break;
    case kCellTree: EditText(&TFTreeItems::TreeText, TreeText); break;
    default: break;
  }
}

// A text without a line break is returned whole, since the search then yields npos; "Red\r\nBlue"
// gives "Red", and an empty text stays empty.
AnsiString FirstLineOf(const AnsiString& text) {
  // Neither code page 936 trail bytes nor UTF-8 bytes of a longer letter fall on CR or LF, so
  // the bytes of either form can be cut there.
  return text.substr(0, text.find_first_of("\r\n"));
}

TCellTypeWrite CellTypeWriteOf(const TFCellType& dialog, TDateTime now) {
  TCellTypeWrite w;
  const Integer kind = dialog.ListCellType->GetItemIndex();
  // With no row selected the index is -1, and the write is returned as constructed.
  if (kind < kCellText || kind > kCellTree) return w;
  w.CellType = kind;
  // Plain text sets only the type; the clearing and parameter flags below are for the other kinds.
  if (kind == kCellText) return w;
  w.ClearContent = true;
  w.SetParam = true;
  switch (kind) {
    case kCellCheckBox:
      w.CheckMark = true;
      w.Text = dialog.CheckBoxCaption;
      w.Param = dialog.CheckBoxCaption;
      break;
    case kCellCombo:
    case kCellTree: {
      // A list of one line gives the cell that line too.
      w.Param = kind == kCellCombo ? dialog.ComboItemsText : dialog.TreeText;
      // The first line in its own form: GBK bytes when GBK holds it, though the list needs UTF-8.
      w.Text = WholeText(WholeTextToWide(FirstLineOf(w.Param)));
      break;
    }
    case kCellDate: {
      const Integer style = dialog.ComboBox1->GetItemIndex();
      // Text is what the cell shows, while Param keeps the date with the style number behind a
      // semicolon. If DateToStr gives 2008-8-8 and the third format is chosen, Param is
      // "2008-8-8;2".
      const AnsiString date = DateToStr(now);
      w.Text = FormatDateText(date, style);
      w.Param = date + ";" + IntToStr(style);
      break;
    }
    case kCellTime: {
      const Integer style = dialog.ComboBox2->GetItemIndex();
      // Text and Param come from the same moment passed in by the caller, so the two cannot
      // disagree.
      w.Text = FormatTimeText(style, now);
      w.Param = TimeToStr(now) + ";" + IntToStr(style);
      break;
    }
    default: break;
  }
  return w;
}

// The present parameter seeds all three editor texts because the kind is not chosen yet; only the
// one for the selected kind is read back. Returns false without touching the write unless the form
// ends with OK.
bool ExecuteCellTypeDialog(const AnsiString& param, TDateTime now, TCellTypeWrite& write) {
  std::unique_ptr<TFCellType> dialog(CreateForm<TFCellType>(nullptr));
  dialog->CheckBoxCaption = param;
  dialog->ComboItemsText = param;
  dialog->TreeText = param;
  if (dialog->ShowModal() != mrOk) return false;
  write = CellTypeWriteOf(*dialog, now);
  return true;
}

}  // namespace kx
