/*
 * Builds three small modal forms that edit a cell's parameter text: one caption, a flat list and
 * an indented tree. A form's text field is filled by the caller before showing; FormShow then
 * translates the captions and unpacks the field into the controls as UTF-8. The OK buttons are
 * created with mrNone, so a click does not close the form by itself: the handler deals with the
 * text first and sets ModalResult last. In the tree form, the edit box and the selected node
 * mirror each other through two change handlers, which have to be kept from triggering one
 * another.
 */
#include "editor/dialogs/CellItemEditors.h"

#include "document/settings/SizeNames.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

// The OK and Cancel buttons of the item editors take the translated texts.
void TranslateButtons(TButton* ok, TButton* cancel) {
  // Called from FormShow and not from the constructors, so the texts are looked up when the form
  // is shown. The present caption goes in as the second argument.
  const TDialogTexts& t = DialogTexts();
  ok->SetCaption(TranslatedCaption(t.BtnOK, ok->GetCaption()));
  cancel->SetCaption(TranslatedCaption(t.BtnCancel, cancel->GetCaption()));
}

// The parent is passed twice, as the owner that frees the group and as the window that displays
// it, so the raw pointers kept by the forms need no delete. The bounds are relative to the parent.
TGroupBox* AddGroup(TWinControl* parent, const std::string& caption, Integer left, Integer top,
                    Integer width, Integer height) {
  auto* group = new TGroupBox(parent);
  group->SetParent(parent);
  group->SetCaption(caption);
  group->SetBounds(left, top, width, height);
  return group;
}

// Same ownership as AddGroup, for a control type named by the caller. With a group box as parent,
// the coordinates count from the group's corner, so moving the group moves its contents along.
template <class T>
T* AddTo(TWinControl* parent, Integer left, Integer top, Integer width, Integer height) {
  auto* c = new T(parent);
  c->SetParent(parent);
  c->SetBounds(left, top, width, height);
  return c;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Check-box caption: Enter anywhere clicks OK, Escape Cancel.

TFCheckBoxCap::TFCheckBoxCap(TComponent* owner) : TDialogForm(owner, "CheckBox Caption", 260, 100) {
  // Default and Cancel below bind Enter and Escape to the two buttons, wherever the focus is in
  // the form.
  KeyPreview = true;
  Edit1 = AddEdit(std::string(), 16, 16, 220);
  BtnOK = AddButton("Ok", 40, 56, mrNone);
  BtnCancel = AddButton("Cancel", 140, 56, mrNo);
  BtnOK->Default = true;
  BtnCancel->Cancel = true;
  BtnOK->OnClick = [this](TObject* s) { BtnOKClick(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
}

// Runs after the caller has set CaptionText; loading it in the constructor would be too early, as
// the field is still empty then.
void TFCheckBoxCap::FormShow(TObject*) {
  SetCaption(TranslatedCaption(DialogTexts().FCheckBoxCap, GetCaption()));
  TranslateButtons(BtnOK, BtnCancel);
  Edit1->SetText(WholeTextToUtf8(CaptionText));
}

// Converts back from the UTF-8 of the edit box to the stored form. The field has to be written
// before ModalResult, since the caller reads it once the result is mrOk.
void TFCheckBoxCap::BtnOKClick(TObject*) {
  CaptionText = WholeTextFromUtf8(Edit1->GetText());
  ModalResult = mrOk;
}

// ---------------------------------------------------------------------------------------------
// Combo-box items: Enter in the new item's box adds what was typed there and empties the box, so
// that typed items are not lost; Enter anywhere else, or in the empty box, clicks OK.

TFComboBoxItems::TFComboBoxItems(TComponent* owner)
    : TDialogForm(owner, "ComboBox Items Editor", 300, 300) {
  // Lets the form's FormKeyDown see a key before the focused control does, which the special
  // handling of Enter in Edit1 depends on.
  KeyPreview = true;
  GroupBoxNewItem = AddGroup(this, "New Item", 8, 8, 284, 56);
  Edit1 = AddTo<TEdit>(GroupBoxNewItem, 10, 20, 180, 21);
  BtnAdd = AddTo<TButton>(GroupBoxNewItem, 198, 18, 75, 25);
  BtnAdd->SetCaption("Add");
  GroupBoxItemList = AddGroup(this, "Items List", 8, 70, 284, 180);
  ListBox1 = AddTo<TListBox>(GroupBoxItemList, 10, 20, 180, 150);
  BtnDelete = AddTo<TButton>(GroupBoxItemList, 198, 20, 75, 25);
  BtnDelete->SetCaption("Delete");
  // There is nothing to delete yet; the handlers below set this again from the item count after
  // the list changes.
  BtnDelete->SetEnabled(false);
  BtnOK = AddButton("Ok", 60, 260, mrNone);
  BtnCancel = AddButton("Cancel", 160, 260, mrNo);
  BtnOK->Default = true;
  BtnCancel->Cancel = true;
  BtnAdd->OnClick = [this](TObject* s) { BtnAddClick(s); };
  BtnDelete->OnClick = [this](TObject* s) { BtnDeleteClick(s); };
  BtnOK->OnClick = [this](TObject* s) { BtnOKClick(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  OnKeyDown = [this](TObject* s, Word& key, TShiftState shift) { FormKeyDown(s, key, shift); };
}

void TFComboBoxItems::FormKeyDown(TObject* sender, Word& key, TShiftState shift) {
  // Enter is taken over only when pressed alone, with the focus in Edit1 and some text there.
  // Otherwise the key is left untouched and goes on to the default OK button.
  if (key != VK_RETURN || (shift & (ssShift | ssCtrl | ssAlt)) != 0 || !Edit1->Focused() ||
      Edit1->GetText().empty())
    return;
  // Clearing the key marks it as handled; without this the same keystroke would also click OK and
  // close the form after the first item.
  key = 0;
  BtnAddClick(sender);
  Edit1->SetText(std::string());
}

void TFComboBoxItems::FormShow(TObject*) {
  const TDialogTexts& t = DialogTexts();
  SetCaption(TranslatedCaption(t.FComboBoxItems, GetCaption()));
  GroupBoxNewItem->SetCaption(TranslatedCaption(t.GroupBoxNewItem, GroupBoxNewItem->GetCaption()));
  GroupBoxItemList->SetCaption(TranslatedCaption(t.GroupBoxItemList, GroupBoxItemList->GetCaption()));
  BtnAdd->SetCaption(TranslatedCaption(t.BtnAdd, BtnAdd->GetCaption()));
  BtnDelete->SetCaption(TranslatedCaption(t.BtnDelete, BtnDelete->GetCaption()));
  TranslateButtons(BtnOK, BtnCancel);
  // Splits the stored text into one list entry per line, the reverse of the joining in BtnOKClick.
  ListBox1->Items().SetText(WholeTextToUtf8(ItemsText));
  BtnDelete->SetEnabled(ListBox1->Count() > 0);
}

// Leaves the text in Edit1 and puts the focus back there, so a click on the button allows a
// variation of the last item to be typed. FormKeyDown empties the box itself after calling this.
void TFComboBoxItems::BtnAddClick(TObject*) {
  ListBox1->Items().Add(Edit1->GetText());
  if (Edit1->CanFocus()) Edit1->SetFocus();
  BtnDelete->SetEnabled(ListBox1->Count() > 0);
}

void TFComboBoxItems::BtnDeleteClick(TObject*) {
  const Integer i = ListBox1->GetItemIndex();
  // The index is -1 when no item is selected.
  if (i < 0 || i >= ListBox1->Count()) return;
  ListBox1->Items().Delete(i);
  if (ListBox1->CanFocus()) ListBox1->SetFocus();
  // Selects the item before the deleted one, so that Delete can be pressed repeatedly: deleting
  // index 2 of three items selects index 1, and deleting index 0 selects the new index 0. An
  // emptied list gets no selection.
  if (ListBox1->Count() > 0) ListBox1->SetItemIndex(i > 0 ? i - 1 : 0);
  BtnDelete->SetEnabled(ListBox1->Count() > 0);
}

void TFComboBoxItems::BtnOKClick(TObject*) {
  std::string text;
  // The last item gets a line end too: the items A and B become "A\r\nB\r\n". An empty list gives
  // an empty text.
  for (Integer i = 0; i < ListBox1->Count(); ++i) text += ListBox1->Items()[i] + "\r\n";
  ItemsText = WholeTextFromUtf8(text);
  ModalResult = mrOk;
}

// ---------------------------------------------------------------------------------------------
// Tree items. The tree's labels are read-only: a node's text is edited in Edit1. Enter and
// Escape work as in the other two editors.

TFTreeItems::TFTreeItems(TComponent* owner) : TDialogForm(owner, "TreeView Items Editor", 320, 330) {
  KeyPreview = true;
  GroupBoxNodes = AddGroup(this, "Items", 8, 8, 304, 220);
  TreeView1 = AddTo<TTreeView>(GroupBoxNodes, 10, 20, 190, 190);
  TreeView1->ReadOnly = true;
  // The selected node stays highlighted while the focus is in Edit1, so the user can see which
  // node the typing changes.
  TreeView1->HideSelection = false;
  BtnSameNode = AddTo<TButton>(GroupBoxNodes, 208, 20, 88, 25);
  BtnSameNode->SetCaption("New Item");
  BtnSubNode = AddTo<TButton>(GroupBoxNodes, 208, 52, 88, 25);
  BtnSubNode->SetCaption("New SubItem");
  BtnSubNode->SetEnabled(false);
  BtnDelete = AddTo<TButton>(GroupBoxNodes, 208, 84, 88, 25);
  BtnDelete->SetCaption("Delete");
  BtnDelete->SetEnabled(false);
  GroupBoxItemText = AddGroup(this, "Item Text", 8, 234, 304, 50);
  Edit1 = AddTo<TEdit>(GroupBoxItemText, 10, 20, 284, 21);
  BtnOK = AddButton("Ok", 70, 294, mrNone);
  BtnCancel = AddButton("Cancel", 170, 294, mrNo);
  BtnOK->Default = true;
  BtnCancel->Cancel = true;
  BtnSameNode->OnClick = [this](TObject* s) { BtnSameNodeClick(s); };
  BtnSubNode->OnClick = [this](TObject* s) { BtnSubNodeClick(s); };
  BtnDelete->OnClick = [this](TObject* s) { BtnDeleteClick(s); };
  BtnOK->OnClick = [this](TObject* s) { BtnOKClick(s); };
  // These two handlers form the mirror: a new selection fills Edit1, and typing in Edit1 renames
  // the selected node.
  TreeView1->OnChange = [this](TObject* s, TTreeNode* n) { TreeView1Change(s, n); };
  Edit1->OnChange = [this](TObject* s) { Edit1Change(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
}

void TFTreeItems::FormShow(TObject*) {
  const TDialogTexts& t = DialogTexts();
  SetCaption(TranslatedCaption(t.FTreeNodes, GetCaption()));
  GroupBoxNodes->SetCaption(TranslatedCaption(t.GroupBoxNodesList, GroupBoxNodes->GetCaption()));
  GroupBoxItemText->SetCaption(TranslatedCaption(t.GroupBoxItemText, GroupBoxItemText->GetCaption()));
  BtnSameNode->SetCaption(TranslatedCaption(t.BtnSameNode, BtnSameNode->GetCaption()));
  BtnSubNode->SetCaption(TranslatedCaption(t.BtnSubNode, BtnSubNode->GetCaption()));
  BtnDelete->SetCaption(TranslatedCaption(t.BtnDelete, BtnDelete->GetCaption()));
  TranslateButtons(BtnOK, BtnCancel);
  // The tree view's outline form, as the tree cell's drop-down reads the same text.
  if (!Trim(TreeText).empty()) {
    TreeView1->Items().SetText(WholeTextToUtf8(TreeText));
    TreeView1->FullExpand();
  }
}

// Adds a child of the given node, or a top-level node when the parent is null, with two blanks as
// a provisional text. Selecting comes before clearing: the selection handler copies the node's
// text into Edit1, so the box must be emptied after that to be ready for typing.
void TFTreeItems::AddNode(TTreeNode* parent) {
  TTreeNode* node = parent ? TreeView1->Items().AddChild(parent, "  ") : TreeView1->Items().Add(nullptr, "  ");
  TreeView1->SetSelected(node);
  Edit1->Clear();
  if (Edit1->CanFocus()) Edit1->SetFocus();
}

// The new node goes to the top level whatever is selected. As AddNode selects it, the two buttons
// that work on a selected node can be enabled.
void TFTreeItems::BtnSameNodeClick(TObject*) {
  AddNode(nullptr);
  BtnSubNode->SetEnabled(true);
  BtnDelete->SetEnabled(true);
}

void TFTreeItems::BtnSubNodeClick(TObject*) {
  if (TTreeNode* selected = TreeView1->GetSelected()) AddNode(selected);
}

void TFTreeItems::BtnDeleteClick(TObject*) {
  TTreeNode* selected = TreeView1->GetSelected();
  if (!selected) return;
  TreeView1->Items().Delete(selected);
  // Called directly so that Edit1 and the buttons match whatever is selected after the deletion;
  // with no selection left, it disables both buttons and locks the box.
  TreeView1Change(TreeView1, TreeView1->GetSelected());
}

void TFTreeItems::TreeView1Change(TObject*, TTreeNode* node) {
  // Edit1's handler is detached while the box is filled from the node. Otherwise filling it would
  // count as typing, and Edit1Change would write back into the tree in the middle of a selection
  // change. It must be put back on the way out, so an early return added here would cut the link
  // for good.
  TNotifyEvent change = std::move(Edit1->OnChange);
  Edit1->OnChange = nullptr;
  if (node) {
    Edit1->SetText(node->Text);
    Edit1->SetReadOnly(false);
  } else {
    BtnSubNode->SetEnabled(false);
    BtnDelete->SetEnabled(false);
    Edit1->Clear();
    Edit1->SetReadOnly(true);
  }
  if (Edit1->CanFocus()) Edit1->SetFocus();
  Edit1->OnChange = std::move(change);
}

// With no node selected there is nothing to rename, and the typed text goes nowhere.
void TFTreeItems::Edit1Change(TObject*) {
  if (TreeView1->Items().Count() == 0) return;
  TTreeNode* selected = TreeView1->GetSelected();
  if (!selected) return;
  // The read-only state that keeps the user from editing labels is lifted just for this
  // assignment.
  TreeView1->ReadOnly = false;
  selected->Text = Edit1->GetText();
  TreeView1->ReadOnly = true;
  TreeView1->NodesChanged();
}

void TFTreeItems::BtnOKClick(TObject*) {
  if (TreeView1->Items().Count() > 0) {
    std::string text;
    // Walks the nodes in display order, parents before their children, because a line's parent is
    // known only from the less indented line above it. A with child B, followed by a top-level C,
    // gives "A\r\n\tB\r\nC\r\n".
    for (TTreeNode* n = TreeView1->Items().GetFirstNode(); n; n = n->GetNext())
      text += std::string(size_t(n->Level()), '\t') + n->Text + "\r\n";
    TreeText = WholeTextFromUtf8(text);
  }
  ModalResult = mrOk;
}

}  // namespace kx
