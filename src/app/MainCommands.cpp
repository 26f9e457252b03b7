// The main window's commands: the menus, tool bars and context menus wired to the editor, the
// enabled and pressed states that follow the editor's reports, the status bar's caret panels, and
// the commands that do more than one call (the dialogs that collect arguments, the compound table
// commands).
#include <algorithm>

#include "app/MainForm.h"
#include "app/dialogs/AddTable.h"
#include "app/dialogs/CheckBoxCaption.h"
#include "app/dialogs/IndexBox.h"
#include "app/dialogs/InsertRowCol.h"
#include "app/dialogs/Spectial.h"
#include "app/dialogs/SplitCell.h"
#include "drawing/view/KxCAD.h"
#include "editor/value/DocValue.h"
#include "editor/control/PageWeaver.h"
#include "editor/undo/UndoStack.h"
#include "platform/controls/Services.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"
#include "tables/InForm.h"

namespace kx {

namespace {

AnsiString Gbk(const std::string& utf8) { return Utf8ToAnsi(utf8, 936); }
std::string Utf8(const AnsiString& gbk) { return AnsiToUtf8(gbk, 936); }

constexpr const char* kPictureFilter =
    "bmp 文件(*.bmp)|*.bmp|gif 文件(*.gif)|*.gif|wmf 文件(*.wmf)|*.wmf|emf 文件(*.emf)|*.emf|"
    "ico 文件(*.ico)|*.ico|jpg 文件(*.jpg)|*.jpg|png 文件(*.png)|*.png|";

constexpr const char* kTableInCellRefused =
    "复制的是表格或几个单元格, 不能粘贴到一个单元格中。请把光标放到表格外面再粘贴。";
constexpr const char* kTableDropInCellRefused =
    "拖放的内容中有表格, 表格不能放到一个单元格中。请把它放到表格外面。";
constexpr const char* kTablePasteRefused =
    "复制的内容中有表格, 不能原样粘贴到这里; 为了不丢失表格, 没有粘贴任何内容。";
constexpr const char* kTableDropRefused =
    "拖放的内容中有表格, 不能原样放到这里; 为了不丢失表格, 没有放入任何内容。";
constexpr const char* kPasteOverCellsRefused =
    "选中的是几个单元格, 粘贴的内容不能放到其中。请单击一个单元格, 或把光标放到表格外面再粘贴。";

void Inform(const std::string& text) {
  Services().Dialogs->MessageBox(text, "信息", MB_OK | MB_ICONINFORMATION);
}

bool AskYesNo(const std::string& text) {
  return Services().Dialogs->MessageBox(text, "信息", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// The state a check item or check button has after the person's click.
bool StateAfterClick(TObject* sender) {
  if (auto* m = dynamic_cast<TMenuItem*>(sender)) return m->GetChecked();
  if (auto* b = dynamic_cast<TToolButton*>(sender)) return b->GetDown();
  return false;
}

// Several editor calls as one undo step; a step that recorded nothing is dropped.
class TCompoundStep {
 public:
  explicit TCompoundStep(TCusPageWeaver& editor) : value_(*editor.GetDocValue()) {
    value_.BeginUndoStep(13, true);
    value_.NestUndoGroup(true);
  }
  ~TCompoundStep() {
    value_.NestUndoGroup(false);
    value_.UndoList->DropEmptyStep();
  }
  TCompoundStep(const TCompoundStep&) = delete;
  TCompoundStep& operator=(const TCompoundStep&) = delete;

 private:
  TDocValue& value_;
};

// The buttons of the table tool bar that act on the selected cells.
constexpr const char* kCellButtons[] = {
    "BtnInsertCol", "BtnInsertRow", "BtnDelCol", "BtnDelRow", "BtnSplitCell", "BtnCellProperty",
    "BtnCellReadonly", "BtnCellBKColor", "BtnAllNone", "BtnAllBorder", "BtnLeftBorder",
    "BtnTopBorder", "BtnRightBorder", "BtnBottomBorder", "BtnTopToBottomBias",
    "BtnTopToBottomTwoBias", "BtnBottomToTopBias", "BtnSJ", "BtnYuan", "BtnOutLine"};
constexpr const char* kMergeButtons[] = {"BtnMergeSelectedCell", "BtnMergeCellsInHor",
                                         "BtnMergeCellsInVer"};
constexpr const char* kVAlignButtons[] = {"BtnVAlignTop", "BtnVAlignCenter", "BtnVAlignBottom"};

}  // namespace

TMenuItem* TFHTMB::MenuItemNamed(std::string_view name) const {
  return dynamic_cast<TMenuItem*>(FindComponent(name));
}

TToolButton* TFHTMB::ButtonNamed(std::string_view name) const {
  return dynamic_cast<TToolButton*>(FindComponent(name));
}

TkxCAD* TFHTMB::PopupDrawing() const { return dynamic_cast<TkxCAD*>(PopupCAD->PopupComponent); }

void TFHTMB::WithEventsDetached(bool cellEnterToo, const std::function<void()>& action) {
  TCellEnterEvent cellEnter = Rich->OnCellEnter;
  TNotifyEvent caretChange = Rich->OnCaretChange;
  if (cellEnterToo) Rich->OnCellEnter = nullptr;
  Rich->OnCaretChange = nullptr;
  auto attach = [&] {
    Rich->OnCellEnter = cellEnter;
    Rich->OnCaretChange = caretChange;
  };
  try {
    action();
  } catch (...) {
    attach();
    throw;
  }
  attach();
}

// ---------------------------------------------------------------------------------------------
// Construction of the context menus and the wiring of every item.

void TFHTMB::CreatePopupMenus() {
  auto add = [this](TPopupMenu* menu, const char* name, const char* caption) {
    auto* item = new TMenuItem(this);
    item->SetName(name);
    item->SetCaption(caption);
    menu->Items()->Add(item);
  };
  PopupRich = new TPopupMenu(this);
  PopupRich->SetName("PopupRich");
  add(PopupRich, "pmEditDocument", "修改文档");
  add(PopupRich, "pmInsertForm", "插入表格");
  add(PopupRich, "pmDrawing", "绘图");
  add(PopupRich, "pmDelRow", "删除行");
  add(PopupRich, "pmDelCol", "删除列");
  add(PopupRich, "pmMergeCell", "合并单元格");
  add(PopupRich, "pmSplitCell", "拆分单元格");
  PopupCAD = new TPopupMenu(this);
  PopupCAD->SetName("PopupCAD");
  add(PopupCAD, "pcCut", "剪切");
  add(PopupCAD, "pcCopy", "复制");
  add(PopupCAD, "pcPaste", "粘贴");
  add(PopupCAD, "pcDelete", "删除");
  add(PopupCAD, "pcBringToFront", "置前");
  add(PopupCAD, "pcSendToBack", "置后");
  add(PopupCAD, "pcProperties", "属性");
  add(PopupCAD, "pcGroup", "组块");
  add(PopupCAD, "pcSaveBmp", "另存为bmp文件");
  PopupRich->OnPopup = [this](TObject* s) { PopupRichPopup(s); };
  Rich->SetPopupMenu(PopupRich);
  Rich->SetCADPopupMenu(PopupCAD);

  ColorDialog = new TColorDialog(this);
  ColorDialog->SetName("ColorDialog");
}

void TFHTMB::WireCommands() {
  using TAction = std::function<void(TObject*)>;
  auto on = [this](std::initializer_list<const char*> names, const TAction& action) {
    for (const char* n : names) {
      TComponent* c = FindComponent(n);
      if (auto* m = dynamic_cast<TMenuItem*>(c))
        m->OnClick = action;
      else if (auto* b = dynamic_cast<TToolButton*>(c))
        b->OnClick = action;
    }
  };
  // A check item or button: the editor gets the state after the click.
  auto onCheck = [&on](std::initializer_list<const char*> names,
                       const std::function<void(bool)>& action) {
    on(names, [action](TObject* s) { action(StateAfterClick(s)); });
  };

  // The menus' opening events.
  mFile->OnClick = [this](TObject* s) { mFileClick(s); };
  mEdit->OnClick = [this](TObject* s) { mnuEditClick(s); };
  mInsert->OnClick = [this](TObject* s) { mInsertClick(s); };
  mForm1->OnClick = [this](TObject* s) { mTable1Click(s); };
  mView->OnClick = [this](TObject* s) { mViewClick(s); };
  MenuItemNamed("mToolBar1")->OnClick = [this](TObject* s) { mToolBar1Click(s); };

  // File: page setup, preview and print stay disabled here; preview and print are on the tool
  // bar "常用".
  for (const char* n : {"mPageSetup", "mPreview", "mPrint"}) {
    MenuItemNamed(n)->SetEnabled(false);
    MenuItemNamed(n)->OnClick = nullptr;
  }

  // Edit.
  on({"mUndo", "BtnUndo"}, [this](TObject*) { Rich->Undo(); });
  on({"mRedo", "BtnRedo"}, [this](TObject*) { Rich->Redo(); });
  on({"mCut", "BtnCut"}, [this](TObject*) { Rich->CutToClipboard(); });
  on({"mCopy"}, [this](TObject*) {
    ButtonNamed("BtnPaste")->SetEnabled(true);
    Rich->CopyDef();
  });
  on({"BtnCopy"}, [this](TObject*) { Rich->CopyDef(); });
  on({"mPaste", "BtnPaste"}, [this](TObject*) { Rich->Paste(); });
  on({"melectAll"}, [this](TObject*) { Rich->SelectAll(); });
  on({"mFind", "BtnFind"}, [this](TObject*) { Rich->ShowFindDialog(); });
  on({"mReplace", "BtnReplaceText"}, [this](TObject*) { Rich->ShowReplaceDialog(); });
  on({"mSingleLineSapcing"}, [this](TObject*) { Rich->SetLineSpacing(100); });
  on({"m15LineSapcing"}, [this](TObject*) { Rich->SetLineSpacing(150); });
  on({"m2LineSpacing"}, [this](TObject*) { Rich->SetLineSpacing(200); });
  on({"mEditChart"}, [this](TObject*) { Rich->EditChart(); });

  // Insert.
  on({"mInsertForm", "pmInsertForm"}, [this](TObject* s) { InsertTableClick(s); });
  on({"mInsertPicture"}, [this](TObject* s) { InsertPictureClick(s); });
  // A refused command leaves the buttons showing the paragraph as it is.
  onCheck({"mBullet", "BtnBullet"}, [this](bool v) {
    Rich->SetBullets(v);
    ShowListAndProtectionStates();
  });
  onCheck({"mNumber", "BtnNumber"}, [this](bool v) {
    Rich->SetNumbering(v);
    ShowListAndProtectionStates();
  });
  on({"mHyperLink", "BtnHyperLink"}, [this](TObject*) { Rich->EditHyperlink(); });
  on({"mInserChart", "BtnChart"}, [this](TObject*) { Rich->InsertChart(); });
  on({"mInsertSymbol"}, [this](TObject*) { Rich->InsertSymbol(); });
  on({"mZYChar"}, [this](TObject* s) { SpecialCharClick(s); });
  on({"mScreenSnap"}, [this](TObject* s) { ScreenSnapClick(s); });
  on({"mInsetIndexBox"}, [this](TObject* s) { IndexBoxClick(s); });
  on({"mInsertCheckBox"}, [this](TObject* s) { CheckBoxClick(s); });

  // Table.
  on({"mCellProperties", "BtnCellProperty"}, [this](TObject*) { Rich->EditCellType(); });
  on({"mMergeCell", "BtnMergeSelectedCell", "pmMergeCell"},
     [this](TObject*) { Rich->MergeSelectedCells(); });
  on({"mSplitCell", "BtnSplitCell", "pmSplitCell"}, [this](TObject* s) { SplitCellClick(s); });
  // The menu item and the button set the caret's cell (or the selected cells) alike and show
  // it afterwards.
  onCheck({"mCellReadOnly"}, [this](bool v) {
    LibraryModified = true;
    Rich->SetSelCellsReadOnly(v);
    ButtonNamed("BtnCellReadonly")->SetDown(CaretCellReadOnly());
  });
  on({"BtnCellReadonly"}, [this](TObject* s) { CellReadOnlyClick(s); });
  on({"mBackPic"}, [this](TObject* s) { CellBackPictureClick(s); });
  on({"mDelBackPic"}, [this](TObject* s) { ClearCellBackPictureClick(s); });
  on({"minsertRow", "BtnInsertRow"}, [this](TObject* s) { InsertRowsClick(s); });
  on({"minsertCol", "BtnInsertCol"}, [this](TObject* s) { InsertColsClick(s); });
  on({"mDelRow", "BtnDelRow", "pmDelRow"}, [this](TObject* s) { DeleteRowsClick(s); });
  on({"mDelCol", "BtnDelCol", "pmDelCol"}, [this](TObject* s) { DeleteColsClick(s); });
  on({"mColWidth"}, [this](TObject* s) { ColWidthClick(s); });
  on({"mRowHeight"}, [this](TObject* s) { RowHeightClick(s); });

  // View.
  onCheck({"mDragRowColSize"}, [this](bool v) { Rich->SetTablesDragResize(v); });
  onCheck({"mShowPageMargin"}, [this](bool v) { Rich->UpdatePageGeometry(v); });
  onCheck({"mNormal"}, [this](bool v) { BarSaveFile->SetVisible(v); });
  onCheck({"mFormat"}, [this](bool v) { BarFont->SetVisible(v); });
  onCheck({"mTable"}, [this](bool v) { BarCell->SetVisible(v); });
  onCheck({"mShowParaMark"}, [this](bool v) { Rich->SetShowParaMarks(v); });

  // Tool bar "常用".
  onCheck({"BtnDocReadOnly"}, [this](bool v) { DocReadOnlyClick(v); });
  on({"BtnPrint"}, [this](TObject*) { Rich->Print(true); });
  on({"BtnPrintPreview"}, [this](TObject*) { Rich->PrintPreview(); });

  // Tool bar "表格".
  on({"BtnAppendCol"}, [this](TObject* s) { AppendColClick(s); });
  on({"BtnAppendRow"}, [this](TObject* s) { AppendRowClick(s); });
  auto mergeBlock = [this](bool inRows) {
    Integer left = 0, top = 0, right = 0, bottom = 0;
    if (Rich->GetSelCellBlock(left, top, right, bottom) == 0) return;
    const TTableNo table(CurrentTableNo);
    if (inRows)
      Rich->MergeCellsInRows(table, TColNo(left), TRowNo(top), TColNo(right), TRowNo(bottom));
    else
      Rich->MergeCellsInCols(table, TColNo(left), TRowNo(top), TColNo(right), TRowNo(bottom));
  };
  on({"BtnMergeCellsInHor"}, [mergeBlock](TObject*) { mergeBlock(true); });
  on({"BtnMergeCellsInVer"}, [mergeBlock](TObject*) { mergeBlock(false); });
  on({"BtnCellBKColor"}, [this](TObject* s) { CellBKColorClick(s); });
  for (Integer i = 0; i < 3; ++i) ButtonNamed(kVAlignButtons[i])->SetTag(i);
  on({"BtnVAlignTop", "BtnVAlignCenter", "BtnVAlignBottom"}, [this](TObject* s) { VAlignClick(s); });
  on({"BtnAllNone"}, [this](TObject*) { Rich->SetSelCellAllBorders(false); });
  on({"BtnAllBorder"}, [this](TObject*) { Rich->SetSelCellAllBorders(true); });
  const char* borders[] = {"BtnLeftBorder",      "BtnTopBorder",          "BtnRightBorder",
                           "BtnBottomBorder",    "BtnTopToBottomBias",    "BtnTopToBottomTwoBias",
                           "BtnBottomToTopBias", "BtnSJ",                 "BtnYuan"};
  for (Integer i = 0; i < 9; ++i) {
    ButtonNamed(borders[i])->SetTag(i);
    on({borders[i]}, [this](TObject* s) { CellBorderClick(s); });
  }
  on({"BtnOutLine"}, [this](TObject*) { Rich->SetSelOutlineBorder(true); });

  // Tool bar "格式".
  // A face or a size is applied when it is chosen from the box's list or confirmed with Enter,
  // never while a name is being typed (nor when the box is left with what was typed).
  for (TComboBox* box : {ComFontName, ComFontSize}) {
    box->OnSelect = [this, box](TObject*) { FontBoxConfirmed(box); };
    box->OnKeyDown = [this, box](TObject*, Word& key, TShiftState) {
      if (key != VK_RETURN) return;
      key = 0;
      FontBoxConfirmed(box);
    };
    box->OnExit = [this](TObject*) { RichAfterFontFormatChange(Rich); };
  }
  // The size box takes no typed text: only its list chooses.
  ComFontSize->OnKeyPress = [](TObject*, char& key) { key = 0; };
  on({"BtnFontColor"}, [this](TObject* s) { FontColorClick(s); });
  on({"BtnBackColor"}, [this](TObject* s) { BackColorClick(s); });
  onCheck({"BtnBold"}, [this](bool v) { Rich->SetFontBold(v); });
  onCheck({"BtnItalic"}, [this](bool v) { Rich->SetFontItalic(v); });
  onCheck({"BtnUnderline"}, [this](bool v) { Rich->SetFontUnderline(v); });
  onCheck({"BtnStrikeOut"}, [this](bool v) { Rich->SetFontStrikeOut(v); });
  onCheck({"BtnDoubleStrikeOut"}, [this](bool v) { Rich->SetFontDoubleLine(v); });
  onCheck({"BtnTopLine"}, [this](bool v) { Rich->SetFontTopLine(v); });
  onCheck({"BtnRectangle"}, [this](bool v) { Rich->SetFontRectangle(v); });
  onCheck({"BtnTriangle"}, [this](bool v) { Rich->SetFontTriangle(v); });
  onCheck({"BtnCircle"}, [this](bool v) { Rich->SetFontCircle(v); });
  onCheck({"BtnSuperScript"}, [this](bool v) { Rich->SetFontSuperscript(v); });
  onCheck({"BtnSubScript"}, [this](bool v) { Rich->SetFontSubscript(v); });
  ButtonNamed("BtnAlignLeft")->SetTag(0);
  ButtonNamed("BtnAlignCenter")->SetTag(2);
  ButtonNamed("BtnAlignRight")->SetTag(1);
  on({"BtnAlignLeft", "BtnAlignCenter", "BtnAlignRight"}, [this](TObject* s) { ParaAlignClick(s); });
  onCheck({"BtnTextProtect"}, [this](bool v) {
    Rich->SetTextProtection(v);
    ShowListAndProtectionStates();
  });

  // The editor's context menu.
  on({"pmEditDocument"}, [this](TObject* s) { EditDocumentClick(s); });
  on({"pmDrawing"}, [this](TObject*) { Rich->InsertCADDrawing(); });

  // The drawing context menu: its commands go to the drawing it opened over, by name, so that
  // the drawing refuses them in a read-only document and reports what they changed.
  auto onDrawing = [this, &on](const char* name, const char* command) {
    on({name}, [this, command](TObject*) {
      if (TkxCAD* cad = PopupDrawing()) cad->RunDrawingCommand(command);
    });
  };
  onDrawing("pcCut", "CutSelection");
  onDrawing("pcCopy", "CopySelection");
  onDrawing("pcPaste", "PasteFromClipboard");
  onDrawing("pcDelete", "DeleteSelection");
  onDrawing("pcBringToFront", "BringToFront");
  onDrawing("pcSendToBack", "SendToBack");
  onDrawing("pcProperties", "EditProperties");
  onDrawing("pcGroup", "GroupFigures");
  on({"pcSaveBmp"}, [this](TObject* s) { SaveDrawingAsBitmapClick(s); });

  // The editor's reports.
  Rich->OnDocSelecting = [this](TObject* s) { RichDocSelecting(s); };
  Rich->OnCaretChange = [this](TObject* s) { RichCaretChange(s); };
  Rich->OnCellEnter = [this](TObject* s, Integer t, Integer c, Integer r) { RichCellEnter(s, t, c, r); };
  Rich->OnAfterFontFormatChange = [this](TObject* s) { RichAfterFontFormatChange(s); };
  // The editor refuses a copied or dropped table (or block of cells) in a table cell, any paste
  // over a block of selected cells, and copied or dropped tables that cannot go in at the caret:
  // the person is told why nothing came in.
  Rich->OnPasteError = [](TCusPageWeaver* sender, const AnsiString& reason) {
    if (reason == "can not read the pasted data") {
      Inform("粘贴的内容无法读出（" + sender->LastFileError + "），没有粘贴任何内容。");
      return;
    }
    if (reason == "the pasted data was read in part") {
      Inform("粘贴或拖入的内容只读出了一部分（" + sender->LastFileError + "），读出的部分已经插入。");
      return;
    }
    Inform(reason == "can not drop a form in a cell"      ? kTableDropInCellRefused
           : reason == "can not paste over selected cells" ? kPasteOverCellsRefused
           : reason == "can not paste the copied form here" ? kTablePasteRefused
           : reason == "can not drop the form here"         ? kTableDropRefused
                                                           : kTableInCellRefused);
  };
  // Pasted or dropped contract data that came in only in part: the person learns what is missing
  // (a damaged native block, or what the RTF reading left out or read otherwise).
  Rich->OnReadLosses = [](TCusPageWeaver*, Word warnings, const std::string& notice) {
    std::string text;
    if (warnings) text = "粘贴或拖入的内容已部分损坏，插入时" + ReadLossesText(warnings) + "。";
    if (!notice.empty()) text += (text.empty() ? "" : "\n") + std::string("粘贴或拖入的内容：") + notice + "。";
    Inform(text);
  };
}

// ---------------------------------------------------------------------------------------------
// The menus' opening events.

// A file is imported into, or exported from, the contract the editor shows: with a folder shown
// there is none.
void TFHTMB::mFileClick(TObject*) {
  for (const char* n : {"mImport", "mExport"}) MenuItemNamed(n)->SetEnabled(ContractShown());
}

bool TFHTMB::ContractShown() { return Rich->GetEnabled() && Rich->GetVisible(); }

void TFHTMB::mnuEditClick(TObject*) {
  const bool editable = Rich->GetEnabled() && !Rich->IsReadOnly();
  for (Integer i = 0; i < mEdit->Count(); ++i) mEdit->Items(i)->SetEnabled(editable);
  MenuItemNamed("mUndo")->SetEnabled(Rich->UndoEnabled());
  MenuItemNamed("mRedo")->SetEnabled(Rich->RedoEnabled());
  const bool selection = Rich->HasSelectionToCopy();
  MenuItemNamed("mCopy")->SetEnabled(selection);
  MenuItemNamed("mCut")->SetEnabled(selection);
  MenuItemNamed("mPaste")->SetEnabled(PasteEnabled());
  MenuItemNamed("mEditChart")->SetEnabled(Rich->GetCurrentObjectKind() == 3);
}

void TFHTMB::mInsertClick(TObject*) {
  const bool editable = Rich->GetEnabled() && !Rich->IsReadOnly();
  for (Integer i = 0; i < mInsert->Count(); ++i) mInsert->Items(i)->SetEnabled(editable);
}

void TFHTMB::mTable1Click(TObject*) {
  const Integer n = Rich->SelectedCellCount();
  for (Integer i = 0; i < mForm1->Count(); ++i) mForm1->Items(i)->SetEnabled(n > 0);
  MenuItemNamed("mMergeCell")->SetEnabled(n > 1);
  // "单元格只读" shows the caret's cell, however it was made read-only (this item or the button).
  MenuItemNamed("mCellReadOnly")->SetChecked(CaretCellReadOnly());
}

bool TFHTMB::CaretCellReadOnly() {
  auto* link = dynamic_cast<TCellEditorLink*>(Rich->GetInnermostEditor());
  TInFormCell* cell = link ? link->GetCell() : nullptr;
  // A number row holds the column numbers: read-only as the button shows it.
  TInForm* table = cell ? cell->GetTable() : nullptr;
  return cell && ((table && table->IsNumberRow(link->GetRow())) || cell->GetReadOnly());
}

void TFHTMB::PopupRichPopup(TObject*) {
  // The commands the menus also offer have the menus' states: inserting as in "插入", the
  // table commands as in "表格".
  const bool editable = Rich->GetEnabled() && !Rich->IsReadOnly();
  MenuItemNamed("pmInsertForm")->SetEnabled(editable);
  MenuItemNamed("pmDrawing")->SetEnabled(editable);
  const Integer n = Rich->SelectedCellCount();
  for (const char* item : {"pmDelRow", "pmDelCol", "pmSplitCell"})
    MenuItemNamed(item)->SetEnabled(n > 0);
  MenuItemNamed("pmMergeCell")->SetEnabled(n > 1);
}

void TFHTMB::mViewClick(TObject*) {
  const bool editable = Rich->GetEnabled() && !Rich->IsReadOnly();
  for (Integer i = 0; i < mView->Count(); ++i) mView->Items(i)->SetEnabled(editable);
  MenuItemNamed("mShowPageMargin")->SetChecked(Rich->GetShowPageMargin());
  MenuItemNamed("mShowParaMark")->SetChecked(Rich->GetShowParaMarks());
}

void TFHTMB::mToolBar1Click(TObject*) {
  MenuItemNamed("mNormal")->SetChecked(BarSaveFile->GetVisible());
  MenuItemNamed("mFormat")->SetChecked(BarFont->GetVisible());
  MenuItemNamed("mTable")->SetChecked(BarCell->GetVisible());
}

// ---------------------------------------------------------------------------------------------
// The editor's reports.

void TFHTMB::RichChange(TObject*) {
  LibraryModified = true;
  ButtonNamed("BtnUndo")->SetEnabled(Rich->GetEnabled() && Rich->UndoEnabled());
  ButtonNamed("BtnRedo")->SetEnabled(Rich->GetEnabled() && Rich->RedoEnabled());
}

bool TFHTMB::PasteEnabled() { return Rich->GetEnabled() && Rich->CanPaste(); }

void TFHTMB::UpdatePasteButton() { ButtonNamed("BtnPaste")->SetEnabled(PasteEnabled()); }

// The tool buttons show what the menu "编辑" shows: a selection of text or cells, or of figures
// in the site plan at the caret (whose input reports here too).
void TFHTMB::RichDocSelecting(TObject*) {
  const bool selection = Rich->GetEnabled() && Rich->HasSelectionToCopy();
  ButtonNamed("BtnCut")->SetEnabled(selection);
  ButtonNamed("BtnCopy")->SetEnabled(selection);
}

void TFHTMB::RichCaretChange(TObject*) {
  // Another contract opened while a cell is edited frees the contract shown with the cell's
  // editor open; that editor, closing as its table goes, tells of its caret while the contract's
  // items are going one by one: nothing here may read them then (the next contract's opening
  // tells again).
  if (Rich->GetValue()->State & kxsfClearing) return;
  // The note of where an export wrote its file gives way to the panels once the caret moves.
  if (StatusBar1->GetSimplePanel() && StatusBar1->GetSimpleText() == exportNote_)
    StatusBar1->SetSimplePanel(false);
  try {
    CurrentTableNo = Rich->GetCurTableNo();
    const Integer n = Rich->SelectedCellCount();
    const bool wholeTable = CurrentTableNo >= 0 && n == 0 && Rich->SelectionExists();
    // A folder is shown: the tool bars stay disabled whatever the hidden editor reports.
    const bool on = Rich->GetEnabled();
    for (const char* b : kCellButtons) ButtonNamed(b)->SetEnabled(on && n > 0);
    ButtonNamed("BtnAppendCol")->SetEnabled(on && CurrentTableNo != -1);
    ButtonNamed("BtnAppendRow")->SetEnabled(on && CurrentTableNo != -1);
    for (const char* b : kMergeButtons) ButtonNamed(b)->SetEnabled(on && n > 1);
    for (const char* b : kVAlignButtons) ButtonNamed(b)->SetEnabled(on && (n > 0 || wholeTable));
    if (n != 1) {
      StatusBar1->SetPanelText(0, std::to_string(Rich->GetCaretPage()) + " 页");
      StatusBar1->SetPanelText(1, std::to_string(Rich->GetCaretLine()) + " 行");
      StatusBar1->SetPanelText(2, std::to_string(Rich->GetCaretColumn()) + " 列");
      // The cell's last row and column belong to the cell panels only: outside a cell they go.
      StatusBar1->SetPanelText(3, "");
      StatusBar1->SetPanelText(4, "");
    } else if (CurrentTableNo >= 0) {
      // In one cell the panels show the cell, also when a caret report between the cell's entry
      // and its editor taking the caret showed the caret's place.
      ShowCellPanels();
    }
    ShowListAndProtectionStates();
  } catch (const std::exception&) {
    // A report the editor cannot answer in its present state leaves the states as they are.
  }
}

void TFHTMB::ShowListAndProtectionStates() {
  const bool on = Rich->GetEnabled();
  const bool numbered = on && Rich->GetNumbering();
  const bool bulleted = on && Rich->GetBullets();
  ButtonNamed("BtnNumber")->SetDown(numbered);
  ButtonNamed("BtnBullet")->SetDown(bulleted);
  MenuItemNamed("mNumber")->SetChecked(numbered);
  MenuItemNamed("mBullet")->SetChecked(bulleted);
  ButtonNamed("BtnTextProtect")->SetDown(on && Rich->GetTextProtection());
}

void TFHTMB::RichCellEnter(TObject* Sender, Integer FormIndex, Integer Col, Integer Row) {
  CurrentCellCol = Col;
  CurrentCellRow = Row;
  CurrentTableNo = FormIndex;
  // The editor reports the entry before the cell's editor takes the caret: the table is the one
  // the reporting cell editor stands in. Its number addresses the editor's commands only when it
  // is one of the document's own tables (not one inside a cell).
  TInForm* t = nullptr;
  if (auto* link = dynamic_cast<TCellEditorLink*>(Sender); link && link->GetCell())
    t = link->GetCell()->GetTable();
  if (!t) t = TableByNumber(FormIndex);
  const bool numbered = t && t == TableByNumber(FormIndex);
  TInFormCell* cell = t && Row >= 0 && Row < t->RowCount() && Col >= 0 && Col < t->ColCount()
                          ? t->GetCell(Row, Col)
                          : nullptr;
  const Integer v = cell ? Integer(cell->VAlign) : Rich->GetSelCellVAlign();
  ButtonNamed("BtnVAlignTop")->SetDown(v == 0 || v == 3);
  ButtonNamed("BtnVAlignCenter")->SetDown(v == 1);
  ButtonNamed("BtnVAlignBottom")->SetDown(v == 2);
  if (numbered && cell) ShowCellPanels();
  // Row 0 holds the column numbers: the current column's number is highlighted. The highlight
  // is the table's view state, painted on screen only: the cells keep their colours, so nothing
  // of it is stored or exported, and moving the caret stays no edit.
  if (t && t->MarkedColumn != Col) {
    t->MarkedColumn = Col;
    Rich->Invalidate();
  }
  ButtonNamed("BtnCellReadonly")
      ->SetDown(numbered && cell &&
                Rich->IsCellReadOnly(TTableNo(FormIndex), TColNo(Col), TRowNo(Row)));
}

void TFHTMB::ShowCellPanels() {
  const TTableNo table(CurrentTableNo);
  const TColNo col(CurrentCellCol);
  const TRowNo row(CurrentCellRow);
  StatusBar1->SetPanelText(0, Format("表: %d", {CurrentTableNo}));
  StatusBar1->SetPanelText(1, Format("开始行: %d", {CurrentCellRow}));
  StatusBar1->SetPanelText(2, Format("开始列: %d ", {CurrentCellCol}));
  StatusBar1->SetPanelText(3, Format("结束行: %d", {Rich->GetCellLastRow(table, col, row)}));
  StatusBar1->SetPanelText(4, Format("结束列: %d ", {Rich->GetCellLastCol(table, col, row)}));
}

TInForm* TFHTMB::TableByNumber(Integer number) {
  for (Integer i = 0, n = 0; i < Rich->GetItemCount(); ++i)
    if (auto* t = dynamic_cast<TInForm*>(Rich->GetItem(i)))
      if (n++ == number) return t;
  return nullptr;
}

void TFHTMB::RichAfterFontFormatChange(TObject*) {
  try {
    std::string name;
    Rich->GetFontName(name);
    ComFontName->SetText(name);
    ShowFontSizeName();
    const std::pair<const char*, bool> states[] = {
        {"BtnBold", Rich->GetFontBold()},
        {"BtnItalic", Rich->GetFontItalic()},
        {"BtnUnderline", Rich->GetFontUnderline()},
        {"BtnStrikeOut", Rich->GetFontStrikeOut()},
        {"BtnDoubleStrikeOut", Rich->GetFontDoubleLine()},
        {"BtnTopLine", Rich->GetFontTopLine()},
        {"BtnRectangle", Rich->GetFontRectangle()},
        {"BtnTriangle", Rich->GetFontTriangle()},
        {"BtnCircle", Rich->GetFontCircle()},
        {"BtnSuperScript", Rich->GetFontSuperscript()},
        {"BtnSubScript", Rich->GetFontSubscript()},
        {"BtnHyperLink", Rich->GetFontHyperlink()}};
    for (const auto& [button, down] : states) ButtonNamed(button)->SetDown(down);
    const Integer alignment = Rich->GetParaAlignment();
    ButtonNamed("BtnAlignLeft")->SetDown(alignment == 0);
    ButtonNamed("BtnAlignCenter")->SetDown(alignment == 2);
    ButtonNamed("BtnAlignRight")->SetDown(alignment == 1);
  } catch (const std::exception&) {
    // The boxes and buttons keep what they showed.
  }
}

void TFHTMB::UpdateCommandStates() {
  UpdatePasteButton();
  RichChange(Rich);
  RichDocSelecting(Rich);
  RichCaretChange(Rich);
  RichAfterFontFormatChange(Rich);
}

// ---------------------------------------------------------------------------------------------
// Insert.

void TFHTMB::InsertTableClick(TObject*) {
  TNewTableArgs args;
  try {
    if (!ExecuteAddTable(Rich->GetTableCount(), args)) return;
  } catch (const std::exception& e) {
    ShowError(e);  // a box that holds no number: nothing is inserted
    return;
  }
  Rich->InsertTable(TRowCount(args.Rows), TColCount(args.Cols), TRowHeight(args.RowHeight),
                    TColWidth(args.ColWidth), args.Name);
}

void TFHTMB::InsertPictureClick(TObject*) {
  TOpenDialog& dialog = PreparePictureDialog("插入图片", AppPath(), kPictureFilter, "bmp");
  if (dialog.Execute()) Rich->InsertPictureFile(dialog.FileName);
}

void TFHTMB::IndexBoxClick(TObject*) {
  if (ButtonNamed("BtnCellReadonly")->GetDown()) {
    Inform("不能在只读单元格进行此操作");
    return;
  }
  Integer width = 0, count = 0;
  try {
    if (!ExecuteIndexBox(width, count)) return;
  } catch (const std::exception& e) {
    ShowError(e);
    return;
  }
  Rich->InsertIndexBoxes(width, count);
}

void TFHTMB::CheckBoxClick(TObject*) {
  WideString caption;
  if (ExecuteCheckBoxCaption(caption)) Rich->InsertCheckBox(caption);
}

void TFHTMB::ScreenSnapClick(TObject*) {
  // The window gets out of the way of the capture and comes back maximised.
  SetWindowState(wsMinimized);
  try {
    Rich->InsertScreenSnap();
  } catch (...) {
    SetWindowState(wsMaximized);
    throw;
  }
  SetWindowState(wsMaximized);
}

namespace {

// The picker inserts through the main window's editor.
class TRichPictureInserter : public TSpecialPictureEditor {
 public:
  explicit TRichPictureInserter(TCusPageWeaver& editor) : editor_(editor) {}
  bool InsertPictureFile(const std::string& fileName) override {
    return editor_.InsertPictureFile(fileName);
  }
  void SetCurrentItemVShift(Integer value) override { editor_.SetCurrentItemVShift(value); }

 private:
  TCusPageWeaver& editor_;
};

}  // namespace

void TFHTMB::SpecialCharClick(TObject*) {
  TRichPictureInserter inserter(*Rich);
  ShowSpecialCharPicker(inserter);
}

// ---------------------------------------------------------------------------------------------
// Table.

void TFHTMB::InsertRowsClick(TObject*) {
  Integer count = 0;
  bool above = true;
  try {
    if (!ExecuteInsertRowCol(false, count, above)) return;
  } catch (const std::exception& e) {
    ShowError(e);
    return;
  }
  Rich->InsertRows(count, above);
}

void TFHTMB::InsertColsClick(TObject*) {
  Integer count = 0;
  bool left = true;
  try {
    if (!ExecuteInsertRowCol(true, count, left)) return;
  } catch (const std::exception& e) {
    ShowError(e);
    return;
  }
  Rich->InsertCols(count, left);
}

void TFHTMB::DeleteRowsClick(TObject*) {
  if (AskYesNo("是否删除选择的行?")) Rich->DeleteSelectedRows();
}

void TFHTMB::DeleteColsClick(TObject*) {
  if (AskYesNo("是否删除选择的列?")) Rich->DeleteSelectedCols();
}

void TFHTMB::SplitCellClick(TObject*) {
  WithEventsDetached(true, [this] {
    const TTableNo table(CurrentTableNo);
    const TColNo col(CurrentCellCol);
    const TRowNo row(CurrentCellRow);
    const Integer presetRows = Rich->GetCellLastRow(table, col, row) - CurrentCellRow + 1;
    const Integer presetCols = Rich->GetCellLastCol(table, col, row) - CurrentCellCol + 1;
    Integer rows = 0, cols = 0;
    auto split = [this](Integer r, Integer c) { Rich->SplitSelectedCells(r, c); };
    // Enter in the dialog splits while the dialog is open: the split closes the cell editor that
    // had the keyboard, so the keyboard comes back to nothing when the dialog closes; the
    // contract takes it, as after "确定".
    bool splitInDialog = false;
    auto splitNow = [&](Integer r, Integer c) {
      splitInDialog = true;
      split(r, c);
    };
    if (ExecuteSplitCell(presetRows, presetCols, splitNow, rows, cols))
      split(rows, cols);
    else if (splitInDialog && Rich->CanFocus())
      Rich->SetFocus();
  });
}

void TFHTMB::AppendRowClick(TObject*) {
  const TTableNo table(Rich->GetCurTableNo());
  const Integer r = Rich->GetCurTableRowCount() - 1;
  const Integer cols = Rich->GetCurTableColCount();
  if (table.Value < 0 || r < 0) return;
  for (Integer c = 0; c < cols; ++c) {
    if (Rich->CheckTableCell(table, TColNo(c), TRowNo(r)) != 0) continue;
    Rich->SelectTableCell(table, TColNo(c), TRowNo(r));
    Rich->InsertRows(1, false);
    return;
  }
}

void TFHTMB::AppendColClick(TObject*) {
  const TTableNo table(Rich->GetCurTableNo());
  const Integer c = Rich->GetCurTableColCount() - 1;
  const Integer rows = Rich->GetCurTableRowCount();
  if (table.Value < 0 || c < 0) return;
  for (Integer r = 0; r < rows; ++r) {
    if (Rich->CheckTableCell(table, TColNo(c), TRowNo(r)) != 0) continue;
    TCompoundStep step(*Rich);
    Rich->SelectTableCell(table, TColNo(c), TRowNo(r));
    Rich->InsertCols(1, false);
    // A table without a number row keeps its new column's first cell empty.
    if (TInForm* t = Rich->GetCurrentTable(); !t || !t->HasNumberRow()) return;
    Rich->SelectTableCell(table, TColNo(c + 1), TRowNo(0));
    Rich->SetCellVAlign(table, TColNo(c + 1), TRowNo(0), vaCenter);
    // The editor numbers row 0 itself after a column change; the number is typed only where it
    // is missing, so that it does not stand there twice.
    AnsiString number;
    Rich->GetCellText(table, TColNo(c + 1), TRowNo(0), number);
    if (number.empty()) {
      Rich->SetFontSize(Gbk("五号"));
      Rich->InsertString(IntToStr(c + 1));
    }
    return;
  }
}

void TFHTMB::ColWidthClick(TObject*) {
  if (Rich->SelectedCellCount() == 0) {
    Inform("请选择要调整尺寸的列");
    return;
  }
  Rich->ShowRowColSizeDialog(false);
}

void TFHTMB::RowHeightClick(TObject*) {
  if (Rich->SelectedCellCount() == 0) {
    Inform("请选择要调整尺寸的行");
    return;
  }
  Rich->ShowRowColSizeDialog(true);
}

void TFHTMB::CellBackPictureClick(TObject*) {
  const Integer top = Rich->GetSelTopRow(), left = Rich->GetSelLeftCol();
  const Integer bottom = Rich->GetSelBottomRow(), right = Rich->GetSelRightCol();
  const TTableNo table(Rich->GetCurTableNo());
  TOpenDialog& dialog = PreparePictureDialog("插入图片", "c:\\", kPictureFilter, "bmp");
  if (!dialog.Execute()) return;
  TCompoundStep step(*Rich);
  for (Integer c = left; c <= right; ++c)
    for (Integer r = top; r <= bottom; ++r)
      Rich->SetCellBackgroundPicture(table, TColNo(c), TRowNo(r), dialog.FileName);
}

void TFHTMB::ClearCellBackPictureClick(TObject*) {
  const Integer top = Rich->GetSelTopRow(), left = Rich->GetSelLeftCol();
  const Integer bottom = Rich->GetSelBottomRow(), right = Rich->GetSelRightCol();
  const TTableNo table(Rich->GetCurTableNo());
  TCompoundStep step(*Rich);
  for (Integer c = left; c <= right; ++c)
    for (Integer r = top; r <= bottom; ++r)
      Rich->SetCellBackgroundPicture(table, TColNo(c), TRowNo(r), "");
}

void TFHTMB::CellBKColorClick(TObject*) {
  if (!ColorDialog->Execute()) return;
  Rich->SetCellColor(TTableNo(CurrentTableNo), TColNo(CurrentCellCol), TRowNo(CurrentCellRow),
                     TColor(ColorDialog->Color));
}

void TFHTMB::CellReadOnlyClick(TObject* Sender) {
  LibraryModified = true;
  Rich->SetSelCellsReadOnly(StateAfterClick(Sender));
}

void TFHTMB::VAlignClick(TObject* Sender) {
  auto* button = static_cast<TToolButton*>(Sender);
  const auto v = TInFormTextVA(button->GetDown() ? button->GetTag() : 3);
  const Integer n = Rich->SelectedCellCount();
  if (CurrentTableNo >= 0 && n == 0 && Rich->SelectionExists()) {
    // The whole table is selected: every cell of it, as one step.
    const TTableNo table(CurrentTableNo);
    const Integer rows = Rich->GetCurTableRowCount(), cols = Rich->GetCurTableColCount();
    TCompoundStep step(*Rich);
    for (Integer r = 0; r < rows; ++r)
      for (Integer c = 0; c < cols; ++c)
        if (Rich->CheckTableCell(table, TColNo(c), TRowNo(r)) == 0)
          Rich->SetCellVAlign(table, TColNo(c), TRowNo(r), v);
    return;
  }
  if (n == 1) {
    Rich->SetCellVAlign(TTableNo(CurrentTableNo), TColNo(Rich->GetSelLeftCol()),
                        TRowNo(Rich->GetSelTopRow()), v);
    return;
  }
  Rich->SetSelCellVAlign(v);
}

void TFHTMB::CellBorderClick(TObject* Sender) {
  auto* button = static_cast<TToolButton*>(Sender);
  TNotifyEvent caretChange = Rich->OnCaretChange;
  Rich->OnCaretChange = nullptr;
  try {
    Rich->SetSelCellBorder(button->GetTag(), button->GetDown());
  } catch (...) {
    Rich->OnCaretChange = caretChange;
    throw;
  }
  Rich->OnCaretChange = caretChange;
}

// ---------------------------------------------------------------------------------------------
// Format.

void TFHTMB::ParaAlignClick(TObject* Sender) {
  auto* button = static_cast<TToolButton*>(Sender);
  if (Rich->CanAlignSelection()) Rich->SetParaAlignment(button->GetDown() ? button->GetTag() : 3);
  // The three buttons show the paragraph's alignment again (also when nothing was aligned).
  RichAfterFontFormatChange(Rich);
}

void TFHTMB::FontColorClick(TObject*) {
  if (!ColorDialog->Execute()) return;
  if (Rich->CanFocus()) Rich->SetFocus();
  Rich->SetFontColor(TColor(ColorDialog->Color));
}

void TFHTMB::BackColorClick(TObject*) {
  if (!ColorDialog->Execute()) return;
  if (Rich->CanFocus()) Rich->SetFocus();
  Rich->SetTextBackColor(TColor(ColorDialog->Color));
}

// What the box holds names an entry of its list (a typed name in any letter case): the editor
// takes it. Anything else is refused with a beep, and the box shows the caret's font again.
void TFHTMB::FontBoxConfirmed(TComboBox* box) {
  const std::string text = Trim(box->GetText());
  Integer entry = -1;
  for (Integer i = 0; i < box->Items().Count() && entry < 0; ++i)
    if (SameText(box->Items()[i], text)) entry = i;
  if (entry < 0) {
    MessageBeep(MB_OK);
    RichAfterFontFormatChange(Rich);
    return;
  }
  box->SetItemIndex(entry);
  if (box == ComFontName) ComFontNameChange(box);
  else ComFontSizeChange(box);
}

// The box's entry is read before the editor takes the focus: the box, left, shows the caret's
// font again.
void TFHTMB::ComFontNameChange(TObject*) {
  const std::string face = ComFontName->GetText();
  if (Rich->CanFocus()) Rich->SetFocus();
  Rich->SetFontName(face);
}

void TFHTMB::ComFontSizeChange(TObject*) {
  const std::string size = ComFontSize->GetText();
  if (Rich->CanFocus()) Rich->SetFocus();
  Rich->SetFontSize(Gbk(size));
  // The box names the size as it names it wherever the caret comes: a size the list names twice
  // ("三号" and 16) shows by its first name, whether the editor reported the change or not.
  ShowFontSizeName();
}

// The size box shows the caret's size by its one name of the size table (16 for "三号").
void TFHTMB::ShowFontSizeName() {
  AnsiString name;
  Rich->GetFontSizeName(name);
  ComFontSize->SetText(Utf8(name));
}

// ---------------------------------------------------------------------------------------------
// Context menus.

void TFHTMB::EditDocumentClick(TObject*) {
  lossReadOnly_ = false;
  Rich->ChangeReadOnly(false);
  ButtonNamed("BtnDocReadOnly")->SetDown(false);
}

void TFHTMB::SaveDrawingAsBitmapClick(TObject*) {
  TkxCAD* cad = PopupDrawing();
  if (!cad) return;
  TSaveDialog dialog(nullptr);
  dialog.Title = "另存为图片文件";
  dialog.InitialDir = AppPath();
  dialog.Filter = "BMP 文件(*.bmp)|*.bmp|";
  dialog.DefaultExt = "bmp";
  if (dialog.Execute()) cad->SaveAsBitmap(dialog.FileName);
}

}  // namespace kx
