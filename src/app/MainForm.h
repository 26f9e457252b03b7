#pragma once
// The main window of the program: the template tree and the search page on the left, the folder
// view or the contract editor on the right, the menu bar and tool bars above, the status bar
// below. It loads the template library when it is first shown, opens the contract selected in the
// tree in the editor, stores an edited contract back into its record when the selection moves
// away, and writes the library when it closes. So that a crash or a kill loses little, it also
// writes the library when the person leaves an edited contract and a minute after the last edit
// of the open contract.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/TemplateLibrary.h"
#include "platform/controls/ComCtrls.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Menus.h"
#include "platform/controls/StdCtrls.h"

namespace kx {

class TFormat;
class TInForm;
class TkxCAD;
class TPageWeave;

// Program-wide state.
// The program folder with a trailing "/": the folder of the running executable unless start-up
// or a test set another one.
const std::string& AppPath();
void SetAppPath(const std::string& folder);
// The folder of the running executable, with a trailing "/".
std::string ExecutableFolder();
// LibraryRecords: the template library of the program folder, one record per tree node.
TTemplateLibrary& TemplateLibrary();
// The one open-picture dialog, made on first use and shared by every picture command.
TOpenDialog& PictureOpenDialog();

// The folder view: a scroll box that draws the divider between its two columns of names.
class TFolderView : public TScrollBox {
 public:
  explicit TFolderView(TComponent* AOwner) : TScrollBox(AOwner) {}

 protected:
  void Paint() override;
};

// A name in the folder view: blue and underlined with a hand cursor while the pointer is over it.
class TFolderLabel : public TLabel {
 public:
  explicit TFolderLabel(TComponent* AOwner);
};

class TFHTMB : public TForm {
 public:
  explicit TFHTMB(TComponent* AOwner);
  ~TFHTMB() override;

  // Left: the tree and the search page.
  TPageControl* PageControl2 = nullptr;
  TTabSheet* TabSheet4 = nullptr;  // "合同模板"
  TTabSheet* TabSheet5 = nullptr;  // "搜索合同名称"
  TTreeView* TreeMB = nullptr;
  TPanel* SearchPanel = nullptr;
  TEdit* Edit2 = nullptr;
  TCheckBox* CheckBox1 = nullptr;  // "按关键字"
  TCheckBox* CheckBox2 = nullptr;  // "按关键字拼音首字母"
  TButton* BtnLocate = nullptr;
  TListBox* ListBox1 = nullptr;
  // Right: the folder view (page 0) and the editor (page 1), tabs hidden.
  TPageControl* PageControl1 = nullptr;
  TTabSheet* TabSheet1 = nullptr;
  TTabSheet* TabSheet2 = nullptr;
  TFolderView* ScrollBox1 = nullptr;
  TEdit* Edit1 = nullptr;
  TPageWeave* Rich = nullptr;
  TFormat* RichStyle = nullptr;
  // Menus, tool bars and the status bar.
  TMainMenu* MainMenu1 = nullptr;
  TMenuItem *mFile = nullptr, *mEdit = nullptr, *mInsert = nullptr, *mForm1 = nullptr,
            *mView = nullptr;
  TMenuItem* mExit = nullptr;
  TToolBar* BarSaveFile = nullptr;  // "常用"
  TToolBar* BarCell = nullptr;      // "表格"
  TToolBar* BarFont = nullptr;      // "格式"
  TComboBox* ComFontName = nullptr;
  TComboBox* ComFontSize = nullptr;
  TStatusBar* StatusBar1 = nullptr;

  // Tree index of the node shown on the right, -1 before the first selection.
  Integer CurrentNodeIndex = -1;
  Integer CurrentTableNo = 0;
  Integer CurrentCellRow = 0;
  Integer CurrentCellCol = 0;
  // Set when the library may need writing back; never cleared while the program runs.
  bool LibraryModified = false;
  // The search page: the tree as lines (a TAB per level), and the node of each result line.
  std::vector<std::string> SearchNames;
  std::vector<Integer> SearchIndexMap;
  // The labels of the folder view, in order.
  const std::vector<TFolderLabel*>& FolderLabels() const { return folderLabels_; }
  // The record whose document the editor holds; invalid when none (a folder, or a contract whose
  // content did not load).
  TLibraryRecordId ShownRecord() const { return shownRecord_; }

  // Window events.
  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void ScrollBox1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X,
                           Integer Y);
  void ScrollBox1MouseWheelDown(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled);
  void ScrollBox1MouseWheelUp(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled);

  // The library and the tree.
  // Loads the library and builds the tree; a library read whole opens its node 1 (the error of
  // a library that did not load is raised after the tree is built).
  void LoadLibraryFile(const std::string& fileName);
  // Stores the editor's document into the record at Index when it is the contract the editor
  // shows, the document is modified and not read-only. Answers whether it stored.
  bool StoreCurrentContract(Integer index);
  // "文档只读": the contract's changes are stored before the document becomes read-only.
  void DocReadOnlyClick(bool readOnly);
  // The person leaves the open contract (another node opened, a file imported over it): its
  // edits are stored and the library is written. False when the document cannot be stored as
  // it stands (the error is shown): the person stays on it, so that nothing is lost.
  bool LeaveContract();
  // Writes the library when it holds stored edits not yet on the disk. A failed write is said
  // once until a write succeeds again; the edits stay in the library and the timer tries again.
  void WriteLibrary();
  // Fires a minute after the last edit of the open contract: stores it and writes the library.
  TTimer* LibraryTimer = nullptr;
  static constexpr Cardinal LibraryWriteDelay = 60000;
  void LibraryTimerTimer(TObject* Sender);
  // Writes the library at close when it holds changes its file does not; a library that could
  // not be read is never written. When writing fails the person is told why and chooses: the
  // library written to another file (SaveLibraryElsewhere), no write, or back to the program
  // (the answer False: the window stays open).
  bool SaveLibraryAtClose();
  // The library written to a file the person names in a save dialog; False when the dialog was
  // cancelled or the write failed (said).
  bool SaveLibraryElsewhere();
  void TreeMBChanging(TObject* Sender, TTreeNode* Node, bool& AllowChange);
  void TreeMBChange(TObject* Sender, TTreeNode* Node);
  void ShowFolderContents();
  void Label4Click(TObject* Sender);
  // Selects the node at a tree index as a person would (store-back, then open).
  void SelectNode(Integer index);

  // The search page.
  void TabSheet5Show(TObject* Sender);
  void Edit2Change(TObject* Sender);
  void CheckBox1Click(TObject* Sender);
  void CheckBox2Click(TObject* Sender);
  void BtnLocateClick(TObject* Sender);
  void ListBox1DblClick(TObject* Sender);
  void ListBox1KeyDown(TObject* Sender, Word& Key, TShiftState Shift);

  // Editor events.
  void RichChange(TObject* Sender);
  void RichDocSelecting(TObject* Sender);
  void RichCaretChange(TObject* Sender);
  void RichCellEnter(TObject* Sender, Integer FormIndex, Integer Col, Integer Row);
  void RichAfterFontFormatChange(TObject* Sender);

  // The commands (MainCommands.cpp). The context menus: the editor's, and the one shown over an
  // embedded drawing, whose popup component is that drawing.
  TPopupMenu* PopupRich = nullptr;
  TPopupMenu* PopupCAD = nullptr;
  // The shared colour dialog.
  TColorDialog* ColorDialog = nullptr;
  TMenuItem* MenuItemNamed(std::string_view name) const;
  TToolButton* ButtonNamed(std::string_view name) const;
  // The menus' opening events: they set the items' enabled and pressed states.
  void mnuEditClick(TObject* Sender);
  void mInsertClick(TObject* Sender);
  void mTable1Click(TObject* Sender);
  void mViewClick(TObject* Sender);
  void mToolBar1Click(TObject* Sender);
  // The editor's context menu opening: its items take the states the menus give them.
  void PopupRichPopup(TObject* Sender);
  // "粘贴" is enabled when the editor takes what the clipboard holds; the tool button follows
  // the clipboard's changes.
  bool PasteEnabled();
  void UpdatePasteButton();
  // Commands that do more than one call into the editor.
  void InsertTableClick(TObject* Sender);
  void InsertRowsClick(TObject* Sender);
  void InsertColsClick(TObject* Sender);
  void DeleteRowsClick(TObject* Sender);
  void DeleteColsClick(TObject* Sender);
  void SplitCellClick(TObject* Sender);
  void AppendRowClick(TObject* Sender);
  void AppendColClick(TObject* Sender);
  void ColWidthClick(TObject* Sender);
  void RowHeightClick(TObject* Sender);
  void CellBackPictureClick(TObject* Sender);
  void ClearCellBackPictureClick(TObject* Sender);
  void CellBKColorClick(TObject* Sender);
  void CellReadOnlyClick(TObject* Sender);
  // Whether the cell the caret is in refuses edits (False outside the tables).
  bool CaretCellReadOnly();
  void VAlignClick(TObject* Sender);
  void CellBorderClick(TObject* Sender);
  void ParaAlignClick(TObject* Sender);
  void FontColorClick(TObject* Sender);
  void BackColorClick(TObject* Sender);
  void mFileClick(TObject* Sender);
  // Whether the editor shows a contract (not a folder's list).
  bool ContractShown();
  void ComFontNameChange(TObject* Sender);
  // A font box's entry chosen or confirmed (Enter): the editor takes it when the list holds it.
  void FontBoxConfirmed(TComboBox* box);
  void ComFontSizeChange(TObject* Sender);
  void ShowFontSizeName();
  void InsertPictureClick(TObject* Sender);
  void IndexBoxClick(TObject* Sender);
  void CheckBoxClick(TObject* Sender);
  void ScreenSnapClick(TObject* Sender);
  void SpecialCharClick(TObject* Sender);
  void EditDocumentClick(TObject* Sender);
  void SaveDrawingAsBitmapClick(TObject* Sender);
  // The drawing the drawing context menu opened over, nullptr when none.
  TkxCAD* PopupDrawing() const;
  // The status panels of the cell last entered.
  void ShowCellPanels();
  // The pressed states of numbering, bullets and text protection: of the caret's paragraph and
  // text, which no style change reports.
  void ShowListAndProtectionStates();
  // The table with that number among the document's tables, nullptr when there is none.
  TInForm* TableByNumber(Integer number);
  // Brings every enabled and pressed state that follows the editor up to date.
  void UpdateCommandStates();

  // Import and export. The file dialogs are made per command (the caller frees them).
  std::unique_ptr<TOpenDialog> PrepareFileDialog(const std::string& title,
                                                 const std::string& initialDir,
                                                 const std::string& filter, bool isOpen,
                                                 const std::string& defaultExt);
  // The import command: Append False replaces the contract ("导入文件"), True inserts the file
  // at the caret ("文件" in the menu "插入").
  void ImportFile(bool append);
  void ImportFile1Click(TObject*) { ImportFile(false); }
  void mInsertFileClick(TObject*) { ImportFile(true); }
  void mExportClick(TObject* Sender);
  // Sets title, starting folder, filter and default extension of the shared picture dialog.
  TOpenDialog& PreparePictureDialog(const std::string& title, const std::string& initialDir,
                                    const std::string& filter, const std::string& defaultExt);
  // The last file dialog's starting folder and filter.
  std::string LastDialogDir, LastDialogFilter;


  // Hands the translation file to the editor.
  virtual void LoadTranslation(const std::string& fileName);

 private:
  // Sets the four dialog properties and remembers folder and filter.
  TOpenDialog& PrepareDialog(TOpenDialog& dialog, const std::string& title,
                             const std::string& initialDir, const std::string& filter,
                             const std::string& defaultExt);
  void CreateMenus();
  void CreateToolBars();
  void CreatePopupMenus();
  void WireCommands();
  // Runs Action with the editor's cell-enter and caret-change events detached (Caret only: the
  // caret-change event alone), attaching them again afterwards, also on an error.
  void WithEventsDetached(bool cellEnterToo, const std::function<void()>& action);
  void BuildTree();
  // Selects the node at tree index 1, as a library read whole opens.
  void OpenFirstNode();
  // An edit of the open contract: the timer starts again.
  void ContractEdited();
  void OpenContract(Integer index, TTreeNode* node);
  // Says what reading the opened contract lost, and opens it read-only then.
  void SayReadLosses(const std::string& caption);
  void EnableToolBars(bool enabled);
  void ClearFolderLabels();
  void ShowError(const std::exception& e);
  // The busy state of an import, from its start until End (or its end of scope).
  class TImportProgress {
   public:
    TImportProgress(TFHTMB& form, const std::string& fileName);
    ~TImportProgress() { End(); }
    TImportProgress(const TImportProgress&) = delete;
    TImportProgress& operator=(const TImportProgress&) = delete;
    void End();

   private:
    TFHTMB& form_;
    bool ended_ = false;
  };

  std::vector<TFolderLabel*> folderLabels_;
  TLibraryRecordId shownRecord_;
  bool writeFailed_ = false;  // the last write failed (and was said)
  // The open contract was made read-only because its reading lost parts of it; the next contract
  // opens editable again unless the person pressed or released "文档只读" since.
  bool lossReadOnly_ = false;
  bool writing_ = false;
  bool tellingWriteFailure_ = false;  // the message of a failed write is shown
  // The status bar's note of where the last export wrote its file, while no viewer opened it.
  std::string exportNote_;
  Integer clipboardListener_ = 0;
};

}  // namespace kx
