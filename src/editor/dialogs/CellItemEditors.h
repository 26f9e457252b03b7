#pragma once
// The item editors of the cell-type dialog: the check-box caption, the list of a drop-down cell
// and the tree of a tree cell. Each carries one text in and out, in the form a cell's parameter
// keeps (WholeText: the code page's bytes, or UTF-8 when a letter is beyond the code page): the
// caller sets it before showing and reads it back after the OK result (1); Cancel (result 7)
// leaves it.
#include "editor/dialogs/DialogForm.h"
#include "platform/controls/ComCtrls.h"

namespace kx {

class TFCheckBoxCap : public TDialogForm {
 public:
  explicit TFCheckBoxCap(TComponent* owner);
  TEdit* Edit1;
  TButton* BtnOK;
  TButton* BtnCancel;
  AnsiString CaptionText;
  void FormShow(TObject* sender);
  void BtnOKClick(TObject* sender);
};

class TFComboBoxItems : public TDialogForm {
 public:
  explicit TFComboBoxItems(TComponent* owner);
  TGroupBox* GroupBoxNewItem;
  TEdit* Edit1;
  TButton* BtnAdd;
  TGroupBox* GroupBoxItemList;
  TListBox* ListBox1;
  TButton* BtnDelete;
  TButton* BtnOK;
  TButton* BtnCancel;
  // One item per line.
  AnsiString ItemsText;
  void FormShow(TObject* sender);
  void BtnAddClick(TObject* sender);
  void BtnDeleteClick(TObject* sender);
  void BtnOKClick(TObject* sender);
  void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
};

class TFTreeItems : public TDialogForm {
 public:
  explicit TFTreeItems(TComponent* owner);
  TGroupBox* GroupBoxNodes;
  TTreeView* TreeView1;
  TButton* BtnSameNode;
  TButton* BtnSubNode;
  TButton* BtnDelete;
  TGroupBox* GroupBoxItemText;
  TEdit* Edit1;
  TButton* BtnOK;
  TButton* BtnCancel;
  // One node per line, its depth as leading tab characters.
  AnsiString TreeText;
  void FormShow(TObject* sender);
  void BtnSameNodeClick(TObject* sender);
  void BtnSubNodeClick(TObject* sender);
  void BtnDeleteClick(TObject* sender);
  void TreeView1Change(TObject* sender, TTreeNode* node);
  void Edit1Change(TObject* sender);
  void BtnOKClick(TObject* sender);

 private:
  void AddNode(TTreeNode* parent);
};

}  // namespace kx
