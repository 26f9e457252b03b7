// The main window: layout, start-up and close, the template tree, the folder view and the search
// page. The menus, tool bars and context menus get their commands in MainCommands.cpp.
#include "app/MainForm.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>

#include "app/Pinyin.h"
#include "app/dialogs/LibraryNotWritten.h"
#include "document/settings/SizeNames.h"
#include "document/styles/StyleSheet.h"
#include "drawing/Environment.h"
#include "document/stream/NativeStream.h"
#include "editor/exchange/Converter.h"
#include "editor/control/PageWeaver.h"
#include "platform/controls/Services.h"
#include "platform/graphics/PdfWriter.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

// ---------------------------------------------------------------------------------------------
// Program-wide state.

namespace {
std::string& AppPathStore() {
  static std::string path = ExecutableFolder();
  return path;
}
}  // namespace

std::string ExecutableFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "./";
  std::string folder = exe.parent_path().string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

const std::string& AppPath() { return AppPathStore(); }

void SetAppPath(const std::string& folder) {
  std::string f = folder.empty() ? std::string("./") : folder;
  if (f.back() != '/') f += '/';
  AppPathStore() = f;
  SetDrawingProgramFolder(f);  // the drawing environment file lives in the program folder
}

TTemplateLibrary& TemplateLibrary() {
  static TTemplateLibrary library;
  return library;
}

TOpenDialog& PictureOpenDialog() {
  static TOpenDialog dialog(nullptr);
  return dialog;
}

// ---------------------------------------------------------------------------------------------
// Folder view.

void TFolderView::Paint() {
  TScrollBox::Paint();
  TCanvas* canvas = GetCanvas();
  const Integer w = GetWidth(), h = GetHeight();
  canvas->Pen()->SetColor(TColor(0xC0C0C0));
  canvas->Pen()->SetStyle(psSolid);
  canvas->MoveTo(w / 2, 0);
  canvas->LineTo(w / 2, h);
}

TFolderLabel::TFolderLabel(TComponent* AOwner) : TLabel(AOwner) {
  MessageHandler enter = InheritedHandler(CM_MOUSEENTER);
  HandleMessage(CM_MOUSEENTER, [this, enter](TMessage& m) {
    GetFont()->SetColor(TColor(0xFF0000));
    GetFont()->SetStyle(fsUnderline);
    SetCursor(crHandPoint);
    Invalidate();
    if (enter) enter(m);
  });
  MessageHandler leave = InheritedHandler(CM_MOUSELEAVE);
  HandleMessage(CM_MOUSELEAVE, [this, leave](TMessage& m) {
    GetFont()->SetColor(clBlack);
    GetFont()->SetStyle(0);
    SetCursor(crDefault);
    Invalidate();
    if (leave) leave(m);
  });
}

// ---------------------------------------------------------------------------------------------
// Construction: the layout of the window.

namespace {

struct TItemDef {
  const char* Name;
  const char* Caption;
  TShortCut Key;
};

TMenuItem* AddMenuItem(TComponent* owner, TMenuItem* parent, const char* name, const char* caption,
                       TShortCut key = 0) {
  auto* item = new TMenuItem(owner);
  if (name && *name) item->SetName(name);
  item->SetCaption(caption);
  item->SetShortCut(key);
  parent->Add(item);
  return item;
}

void AddMenuItems(TComponent* owner, TMenuItem* parent, std::initializer_list<TItemDef> defs) {
  for (const TItemDef& d : defs) AddMenuItem(owner, parent, d.Name, d.Caption, d.Key);
}

struct TButtonDef {
  const char* Name;
  const char* Hint;
  TToolButtonStyle Style;
};

TToolBar* MakeToolBar(TComponent* owner, TWinControl* parent, const char* name,
                      const char* caption, std::initializer_list<TButtonDef> defs) {
  auto* bar = new TToolBar(owner);
  bar->SetName(name);
  bar->SetCaption(caption);
  bar->SetParent(parent);
  bar->SetAlign(alTop);
  bar->SetHeight(26);
  for (const TButtonDef& d : defs) {
    auto* b = new TToolButton(owner);
    b->SetName(d.Name);
    b->SetHint(d.Hint);
    b->SetShowHint(true);
    b->SetStyle(d.Style);
    b->SetParent(bar);
  }
  bar->ButtonsChanged();
  return bar;
}

constexpr TShortCut Ctrl(char key) { return TShortCut(scCtrl | Word(key)); }
// The key that opens a menu of the menu bar.
constexpr TShortCut Alt(char key) { return TShortCut(scAlt | Word(key)); }

}  // namespace

TFHTMB::TFHTMB(TComponent* AOwner) : TForm(AOwner) {
  SetName("FHTMB");
  WindowClassName = "TFHTMB";
  SetCaption("合同模板");
  SetBounds(0, 0, 1024, 700);

  CreateMenus();
  CreateToolBars();

  StatusBar1 = new TStatusBar(this);
  StatusBar1->SetName("StatusBar1");
  StatusBar1->SetParent(this);
  StatusBar1->SetAlign(alBottom);
  for (int i = 0; i < 5; ++i) StatusBar1->AddPanel().Width = 70;
  TStatusPanel& last = StatusBar1->AddPanel();
  last.Width = 100;
  last.Style = psOwnerDraw;

  // Left: the tree and the search page.
  PageControl2 = new TPageControl(this);
  PageControl2->SetName("PageControl2");
  PageControl2->SetParent(this);
  PageControl2->SetAlign(alLeft);
  PageControl2->SetWidth(240);
  TabSheet4 = new TTabSheet(this);
  TabSheet4->SetName("TabSheet4");
  TabSheet4->SetCaption("合同模板");
  TabSheet4->SetPageControl(PageControl2);
  TabSheet4->SetParent(PageControl2);
  TabSheet5 = new TTabSheet(this);
  TabSheet5->SetName("TabSheet5");
  TabSheet5->SetCaption("搜索合同名称");
  TabSheet5->SetPageControl(PageControl2);
  TabSheet5->SetParent(PageControl2);
  PageControl2->SetActivePage(TabSheet4);
  PageControl2->OnChange = [this](TObject*) {
    if (PageControl2->GetActivePage() == TabSheet5) TabSheet5Show(TabSheet5);
  };

  TreeMB = new TTreeView(this);
  TreeMB->SetName("TreeMB");
  TreeMB->SetParent(TabSheet4);
  TreeMB->SetAlign(alClient);
  TreeMB->ReadOnly = true;
  TreeMB->HideSelection = false;
  TreeMB->OnChanging = [this](TObject* s, TTreeNode* n, bool& allow) { TreeMBChanging(s, n, allow); };
  TreeMB->OnChange = [this](TObject* s, TTreeNode* n) { TreeMBChange(s, n); };

  SearchPanel = new TPanel(this);
  SearchPanel->SetName("SearchPanel");
  SearchPanel->SetParent(TabSheet5);
  SearchPanel->SetAlign(alTop);
  SearchPanel->SetHeight(84);
  SearchPanel->BevelOuter = bvNone;
  Edit2 = new TEdit(this);
  Edit2->SetName("Edit2");
  Edit2->SetParent(SearchPanel);
  Edit2->SetBounds(6, 6, 160, 22);
  Edit2->OnChange = [this](TObject* s) { Edit2Change(s); };
  BtnLocate = new TButton(this);
  BtnLocate->SetName("BtnLocate");
  BtnLocate->SetCaption("定位");
  BtnLocate->SetParent(SearchPanel);
  BtnLocate->SetBounds(172, 5, 56, 24);
  BtnLocate->OnClick = [this](TObject* s) { BtnLocateClick(s); };
  CheckBox1 = new TCheckBox(this);
  CheckBox1->SetName("CheckBox1");
  CheckBox1->SetCaption("按关键字");
  CheckBox1->SetParent(SearchPanel);
  CheckBox1->SetBounds(6, 34, 220, 20);
  CheckBox1->SetChecked(true);
  CheckBox2 = new TCheckBox(this);
  CheckBox2->SetName("CheckBox2");
  CheckBox2->SetCaption("按关键字拼音首字母");
  CheckBox2->SetParent(SearchPanel);
  CheckBox2->SetBounds(6, 58, 220, 20);
  CheckBox1->OnClick = [this](TObject* s) { CheckBox1Click(s); };
  CheckBox2->OnClick = [this](TObject* s) { CheckBox2Click(s); };
  ListBox1 = new TListBox(this);
  ListBox1->SetName("ListBox1");
  ListBox1->SetParent(TabSheet5);
  ListBox1->SetAlign(alClient);
  ListBox1->OnDblClick = [this](TObject* s) { ListBox1DblClick(s); };
  ListBox1->OnKeyDown = [this](TObject* s, Word& key, TShiftState shift) { ListBox1KeyDown(s, key, shift); };

  // Right: the folder view and the editor; the tabs are hidden when the window is shown.
  PageControl1 = new TPageControl(this);
  PageControl1->SetName("PageControl1");
  PageControl1->SetParent(this);
  PageControl1->SetAlign(alClient);
  TabSheet1 = new TTabSheet(this);
  TabSheet1->SetName("TabSheet1");
  TabSheet1->SetPageControl(PageControl1);
  TabSheet1->SetParent(PageControl1);
  TabSheet2 = new TTabSheet(this);
  TabSheet2->SetName("TabSheet2");
  TabSheet2->SetPageControl(PageControl1);
  TabSheet2->SetParent(PageControl1);
  PageControl1->SetActivePage(TabSheet1);

  ScrollBox1 = new TFolderView(this);
  ScrollBox1->SetName("ScrollBox1");
  ScrollBox1->SetParent(TabSheet1);
  ScrollBox1->SetAlign(alClient);
  ScrollBox1->SetColor(clWindow);
  ScrollBox1->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, Integer x, Integer y) {
    ScrollBox1MouseDown(s, b, sh, x, y);
  };
  ScrollBox1->OnMouseWheelDown = [this](TObject* s, TShiftState sh, TPoint p, bool& h) {
    ScrollBox1MouseWheelDown(s, sh, p, h);
  };
  ScrollBox1->OnMouseWheelUp = [this](TObject* s, TShiftState sh, TPoint p, bool& h) {
    ScrollBox1MouseWheelUp(s, sh, p, h);
  };
  Edit1 = new TEdit(this);
  Edit1->SetName("Edit1");
  Edit1->SetParent(ScrollBox1);
  Edit1->SetBounds(0, 0, 20, 20);

  RichStyle = new TFormat(this);
  RichStyle->SetName("RichStyle");
  Rich = new TPageWeave(this);
  Rich->SetName("Rich");
  Rich->SetParent(TabSheet2);
  Rich->SetAlign(alClient);
  Rich->SetStyle(RichStyle);
  // Copies carry Unicode text and RTF beside the native format, so that other programs on the
  // desktop take the text with its formatting.
  Rich->Options |= kxoCopyUnicode | kxoCopyRtf;
  // Drops take documents as RTF and files beside the native format, text and pictures.
  Rich->DropFormats |= 0x02 | 0x100;
  // Tab types a tab into the contract: the keyboard stays in it (Tab moves only between the
  // contract's own controls), never on to the tool bars, whose boxes would take what is typed next.
  Rich->GetValue()->KeepsKeyboard = true;
  Rich->OnChange = [this](TObject* s) {
    RichChange(s);
    ContractEdited();
  };
  LibraryTimer = new TTimer(this);
  LibraryTimer->SetEnabled(false);
  LibraryTimer->SetInterval(LibraryWriteDelay);
  LibraryTimer->SetOnTimer([this](TObject* s) { LibraryTimerTimer(s); });
  CreatePopupMenus();
  WireCommands();
  clipboardListener_ = Clipboard().AddChangeListener([this] { UpdatePasteButton(); });

  SetWindowState(wsMaximized);
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  OnCloseQuery = [this](TObject* s, bool& can) { FormCloseQuery(s, can); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

TFHTMB::~TFHTMB() {
  Clipboard().RemoveChangeListener(clipboardListener_);
  // The editor and its cell editor (which holds copies of the editor's events) go after this
  // window's own part: their reports must not reach it any more.
  Rich->FreeInplaceEditor();
  Rich->OnChange = nullptr;
  Rich->OnDocSelecting = nullptr;
  Rich->OnCaretChange = nullptr;
  Rich->OnCellEnter = nullptr;
  Rich->OnAfterFontFormatChange = nullptr;
}

void TFHTMB::CreateMenus() {
  MainMenu1 = new TMainMenu(this);
  MainMenu1->SetName("MainMenu1");
  TMenuItem* root = MainMenu1->Items();

  mFile = AddMenuItem(this, root, "mFile", "文件", Alt('F'));
  AddMenuItems(this, mFile, {{"mImport", "导入文件", 0},
                             {"mExport", "导出文件", 0},
                             {"mPageSetup", "页面设置", 0},
                             {"mPreview", "打印预览", 0},
                             {"mPrint", "打印", 0},
                             {"", "-", 0}});
  static_cast<TMenuItem*>(FindComponent("mImport"))->OnClick = [this](TObject* s) { ImportFile1Click(s); };
  static_cast<TMenuItem*>(FindComponent("mExport"))->OnClick = [this](TObject* s) { mExportClick(s); };
  mExit = AddMenuItem(this, mFile, "mExit", "退出");
  mExit->OnClick = [this](TObject*) { Close(); };

  mEdit = AddMenuItem(this, root, "mEdit", "编辑", Alt('E'));
  AddMenuItems(this, mEdit, {{"mUndo", "撤消", Ctrl('Z')},
                             {"mRedo", "恢复", Ctrl('Y')},
                             {"mCut", "剪切", Ctrl('X')},
                             {"mCopy", "复制", Ctrl('C')},
                             {"mPaste", "粘贴", Ctrl('V')},
                             {"melectAll", "全选", Ctrl('A')},
                             {"mFind", "查找", Ctrl('F')},
                             {"mReplace", "替换", Ctrl('R')},
                             {"mSingleLineSapcing", "单倍行距", 0},
                             {"m15LineSapcing", "1.5倍行距", Ctrl('L')},
                             {"m2LineSpacing", "2倍行距", 0},
                             {"mEditChart", "编辑图表", 0}});

  mInsert = AddMenuItem(this, root, "mInsert", "插入", Alt('I'));
  AddMenuItems(this, mInsert, {{"mInsertForm", "表格", 0},
                               {"mInsertFile", "文件", 0},
                               {"mInsertPicture", "图片", 0},
                               {"mBullet", "项目符号", 0},
                               {"mNumber", "编号", 0},
                               {"mHyperLink", "超链接文本", Ctrl('K')},
                               {"mInserChart", "图表", 0},
                               {"mInsertSymbol", "特殊符号", 0},
                               {"mZYChar", "建筑专用符号", 0},
                               {"mScreenSnap", "屏幕抓图", 0},
                               {"mInsetIndexBox", "编号框", 0},
                               {"mInsertCheckBox", "检查框", 0}});

  mForm1 = AddMenuItem(this, root, "mForm1", "表格", Alt('A'));
  AddMenuItems(this, mForm1, {{"mCellProperties", "单元格属性", 0},
                              {"mMergeCell", "合并单元格", 0},
                              {"mSplitCell", "拆分单元格", 0},
                              {"mCellReadOnly", "单元格只读", 0},
                              {"mBackPic", "插入单元格背景图片", 0},
                              {"mDelBackPic", "清除单元格背景图片", 0},
                              {"minsertRow", "插入行", 0},
                              {"minsertCol", "插入列", 0},
                              {"mDelRow", "删除行", 0},
                              {"mDelCol", "删除列", 0},
                              {"mColWidth", "列宽", VK_F11},
                              {"mRowHeight", "行高", VK_F12}});

  mView = AddMenuItem(this, root, "mView", "视图", Alt('V'));
  AddMenuItems(this, mView, {{"mDragRowColSize", "拖放行列尺寸", 0},
                             {"mShowPageMargin", "显示页边界", 0}});
  TMenuItem* bars = AddMenuItem(this, mView, "mToolBar1", "工具栏");
  AddMenuItems(this, bars, {{"mNormal", "常用", 0}, {"mFormat", "格式", 0}, {"mTable", "表格", 0}});
  AddMenuItem(this, mView, "mShowParaMark", "显示段落标记");
  for (const char* n : {"mBullet", "mNumber", "mCellReadOnly", "mDragRowColSize",
                        "mShowPageMargin", "mNormal", "mFormat", "mTable", "mShowParaMark"})
    static_cast<TMenuItem*>(FindComponent(n))->AutoCheck = true;
  static_cast<TMenuItem*>(FindComponent("mDragRowColSize"))->SetChecked(true);
  static_cast<TMenuItem*>(FindComponent("mInsertFile"))->OnClick = [this](TObject* s) { mInsertFileClick(s); };
  SetMenu(MainMenu1);
}

void TFHTMB::CreateToolBars() {
  BarSaveFile = MakeToolBar(this, this, "BarSaveFile", "常用",
                            {{"BtnDocReadOnly", "文档只读", tbsCheck},
                             {"BtnPrint", "打印", tbsButton},
                             {"BtnPrintPreview", "打印预览", tbsButton},
                             {"BtnCut", "剪切", tbsButton},
                             {"BtnCopy", "复制", tbsButton},
                             {"BtnPaste", "粘贴", tbsButton},
                             {"BtnUndo", "撤消", tbsButton},
                             {"BtnRedo", "反撤消", tbsButton},
                             {"BtnChart", "插入图表", tbsButton},
                             {"BtnFind", "查找", tbsButton},
                             {"BtnReplaceText", "替换", tbsButton}});
  BarCell = MakeToolBar(this, this, "BarCell", "表格",
                        {{"BtnInsertCol", "插入列", tbsButton},
                         {"BtnInsertRow", "插入行", tbsButton},
                         {"BtnAppendCol", "在表尾插入列", tbsButton},
                         {"BtnAppendRow", "在表尾插入行", tbsButton},
                         {"BtnDelCol", "删除列", tbsButton},
                         {"BtnDelRow", "删除行", tbsButton},
                         {"BtnMergeSelectedCell", "合并单元格", tbsButton},
                         {"BtnMergeCellsInHor", "按行合并单元格", tbsButton},
                         {"BtnMergeCellsInVer", "按列合并单元格", tbsButton},
                         {"BtnSplitCell", "拆分单元格", tbsButton},
                         {"BtnCellReadonly", "单元格只读", tbsCheck},
                         {"BtnCellBKColor", "单元格背景颜色", tbsButton},
                         {"BtnCellProperty", "单元格属性", tbsButton},
                         {"BtnVAlignTop", "单元格文字上对齐", tbsCheck},
                         {"BtnVAlignCenter", "单元格文字距中", tbsCheck},
                         {"BtnVAlignBottom", "单元格文字下对齐", tbsCheck},
                         {"BtnAllNone", "无边线", tbsCheck},
                         {"BtnAllBorder", "所有边线", tbsCheck},
                         {"BtnLeftBorder", "左边线", tbsCheck},
                         {"BtnTopBorder", "上边线", tbsCheck},
                         {"BtnRightBorder", "右边线", tbsCheck},
                         {"BtnBottomBorder", "底边线", tbsCheck},
                         {"BtnTopToBottomBias", "内斜线", tbsCheck},
                         {"BtnTopToBottomTwoBias", "内斜内斜线", tbsCheck},
                         {"BtnBottomToTopBias", "内斜线", tbsCheck},
                         {"BtnSJ", "插入三角形", tbsCheck},
                         {"BtnYuan", "插入圆", tbsCheck},
                         {"BtnOutLine", "粗边线", tbsButton}});
  BarFont = MakeToolBar(this, this, "BarFont", "格式",
                        {{"BtnFontColor", "文字颜色", tbsButton},
                         {"BtnBackColor", "背景色", tbsButton},
                         {"BtnBold", "粗体字", tbsCheck},
                         {"BtnItalic", "斜体字", tbsCheck},
                         {"BtnUnderline", "下划线", tbsCheck},
                         {"BtnStrikeOut", "删除线", tbsCheck},
                         {"BtnDoubleStrikeOut", "双删除线", tbsCheck},
                         {"BtnTopLine", "上划线", tbsCheck},
                         {"BtnRectangle", "文字外加边框", tbsCheck},
                         {"BtnTriangle", "文字外加三角形", tbsCheck},
                         {"BtnCircle", "文字外加边圆", tbsCheck},
                         {"BtnSuperScript", "上标", tbsCheck},
                         {"BtnSubScript", "下标", tbsCheck},
                         {"BtnHyperLink", "超级链接", tbsButton},
                         {"BtnAlignLeft", "左对齐", tbsCheck},
                         {"BtnAlignCenter", "距中", tbsCheck},
                         {"BtnAlignRight", "右对齐", tbsCheck},
                         {"BtnNumber", "编号", tbsCheck},
                         {"BtnBullet", "项目符号", tbsCheck},
                         {"BtnTextProtect", "文本保护", tbsCheck}});
  // The font name and size boxes come first on the bar.
  ComFontName = new TComboBox(this);
  ComFontName->SetName("ComFontName");
  ComFontName->SetParent(BarFont);
  ComFontName->SetBounds(0, 0, 140, 22);
  FillFontNameList(*ComFontName);
  ComFontSize = new TComboBox(this);
  ComFontSize->SetName("ComFontSize");
  ComFontSize->SetParent(BarFont);
  ComFontSize->SetBounds(140, 0, 60, 22);
  for (const char* s : {"7", "8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26",
                        "28", "36", "48", "72", "初号", "小初", "一号", "小一", "二号", "小二",
                        "三号", "小三", "四号", "小四", "五号", "小五"})
    ComFontSize->Items().Add(s);
  ComFontSize->SetText("五号");
  // The drop-down shows the whole list at once, the Chinese names together with the numbers.
  ComFontSize->DropDownCount = ComFontSize->Items().Count();
  BarFont->ButtonsChanged();
  for (const char* n : {"BtnUndo", "BtnRedo"})
    static_cast<TToolButton*>(FindComponent(n))->SetEnabled(false);
}

// ---------------------------------------------------------------------------------------------
// Start-up and close.

void TFHTMB::FormCreate(TObject*) { Edit1->SetWidth(0); }

void TFHTMB::FormShow(TObject*) {
  for (Integer i = 0; i < PageControl1->PageCount(); ++i) PageControl1->Pages(i)->SetTabVisible(false);
  PageControl1->SetActivePage(TabSheet1);
  Rich->UpdatePageGeometry(true);
  // "拖放行列尺寸" is pressed at start: the tables of every contract opened can be sized.
  Rich->SetTablesDragResize(static_cast<TMenuItem*>(FindComponent("mDragRowColSize"))->GetChecked());
  CurrentNodeIndex = -1;
  // Nothing is shown until the library's first selection opens a node: with no contract open
  // (also when the library cannot be read) no command reaches the hidden editor.
  Rich->SetVisible(false);
  Rich->SetEnabled(false);
  EnableToolBars(false);
  // A library that cannot be read, or that is damaged, is reported, and the start-up ends there:
  // the translation file is not handed over. A library whose tree is whole (cut after a record,
  // or with a contract that does not decode) opens as a sound one after its message.
  bool opened = false;
  try {
    LoadLibraryFile(AppPath() + LibraryFileName);
    opened = true;
  } catch (const std::exception& e) {
    ShowError(e);
    const TLibraryState state = TemplateLibrary().GetState();
    if (state == TLibraryState::Loaded || state == TLibraryState::Cut) {
      OpenFirstNode();
      opened = true;
    }
  }
  if (opened) LoadTranslation(AppPath() + "Chinese.ini");
  // The keys go to the contract that the first selection opened.
  if (Rich->CanFocus()) SetActiveControl(Rich);
}

void TFHTMB::LoadTranslation(const std::string& fileName) { Rich->LoadTranslation(fileName); }

void TFHTMB::FormCloseQuery(TObject*, bool& CanClose) {
  Rich->FreeFindDialogs();
  CanClose = true;
}

void TFHTMB::FormClose(TObject*, TCloseAction& Action) {
  LibraryTimer->SetEnabled(false);
  // The editor answers whether the contract holds changes (its text, an open cell, an open
  // drawing), as it does for the timer and for leaving it.
  try {
    StoreCurrentContract(CurrentNodeIndex);
  } catch (const std::exception& e) {
    ShowError(e);  // the record keeps its earlier content
  }
  if (SaveLibraryAtClose()) return;
  // The person stays with changes the disk does not hold: they were told why, and the timer
  // tries again without telling once more.
  Action = caNone;
  writeFailed_ = true;
  LibraryTimer->SetEnabled(true);
}

bool TFHTMB::SaveLibraryAtClose() {
  TTemplateLibrary& library = TemplateLibrary();
  // A library that could not be read is not written: its file stays as it is. One that holds
  // nothing its file does not (read and left as it was, or written since) needs no write, so
  // that a file that cannot be written never keeps the window from closing for nothing.
  if (!library.CanSave()) return true;
  while (library.HasUnwrittenChanges()) {
    try {
      library.SaveLibraryFile();
    } catch (const std::exception& e) {
      // The person learns why and chooses: another file, no write, or back to the program with
      // everything in it (a later close asks again).
      const TUnwrittenLibraryChoice choice = AskLibraryNotWritten(library.WriteProblem(e));
      if (choice == TUnwrittenLibraryChoice::Stay) return false;
      if (choice == TUnwrittenLibraryChoice::CloseWithoutWriting || SaveLibraryElsewhere()) break;
    }
  }
  // A library whose file could not be read in full went to a new file: say where.
  if (library.GetState() == TLibraryState::Salvaged && !library.HasUnwrittenChanges())
    Services().Dialogs->MessageBox("本次的合同模板库已写到新文件“" + library.GetSaveFileName() +
                                       "”；损坏的文件“" + library.GetFileName() + "”保持原样。",
                                   "信息", MB_OK | MB_ICONINFORMATION);
  // What became of the backup when this session first wrote the library, when it was not the
  // usual copy: kept (the file was not fit to replace it) or set aside under a new name.
  if (!library.GetBackupNote().empty())
    Services().Dialogs->MessageBox(library.GetBackupNote(), "信息", MB_OK | MB_ICONINFORMATION);
  return true;
}

bool TFHTMB::SaveLibraryElsewhere() {
  TTemplateLibrary& library = TemplateLibrary();
  TSaveDialog dialog(nullptr);
  dialog.Title = "合同模板库另存为";
  dialog.InitialDir = AppPath();
  dialog.Filter = "合同模板库(*.zlk)|*.zlk";
  dialog.DefaultExt = "zlk";
  dialog.FileName = ExtractFileName(library.GetSaveFileName());
  if (!dialog.Execute()) return false;  // the question comes again
  try {
    library.SaveLibraryCopy(dialog.FileName);
  } catch (const std::exception& e) {
    Services().Dialogs->MessageBox(
        WriteFailureText(dialog.FileName, "文件", e) + "\n\n本次的修改还在程序中。",
        "信息", MB_OK | MB_ICONSTOP);
    return false;
  }
  Services().Dialogs->MessageBox(
      "合同模板库已写到“" + dialog.FileName + "”。\n\n程序下次启动时仍读“" + library.GetFileName() +
          "”，其中没有本次的修改；要用新文件中的模板库，请把它复制到程序文件夹，改名为“" +
          LibraryFileName + "”。",
      "信息", MB_OK | MB_ICONINFORMATION);
  return true;
}

bool TFHTMB::LeaveContract() {
  LibraryTimer->SetEnabled(false);
  if (CurrentNodeIndex >= 0 && TemplateLibrary().IsContract(CurrentNodeIndex)) {
    try {
      StoreCurrentContract(CurrentNodeIndex);
    } catch (const std::exception& e) {
      // The document cannot be stored in the library as it stands: stay on it, so that nothing
      // of it is lost by moving on.
      ShowError(e);
      return false;
    }
  }
  WriteLibrary();  // also what an earlier write that failed left unwritten
  return true;
}

void TFHTMB::WriteLibrary() {
  TTemplateLibrary& library = TemplateLibrary();
  if (!library.HasUnwrittenChanges() || writing_ || !library.CanSave()) return;
  writing_ = true;
  std::string problem;
  try {
    library.SaveLibraryFile();
    writeFailed_ = false;
  } catch (const std::exception& e) {
    // The edits stay in the library: the timer tries again, and so do leaving a contract and
    // the close. The failure is said once until a write succeeds again.
    LibraryTimer->SetEnabled(true);
    if (!writeFailed_) problem = library.WriteProblem(e);
    writeFailed_ = true;
  }
  writing_ = false;
  // The write is over before the person is told: the message waits for them (often longer than
  // a minute), and meanwhile the timer writes again, as the message says, once the cause is gone.
  // A failure while the message shows says nothing more.
  if (problem.empty() || tellingWriteFailure_) return;
  tellingWriteFailure_ = true;
  Services().Dialogs->MessageBox(
      problem + "\n\n修改保留在程序中，没有写入磁盘；程序过一分钟、离开合同时和关闭时都会再写。",
      "信息", MB_OK | MB_ICONSTOP);
  tellingWriteFailure_ = false;
}

void TFHTMB::ContractEdited() {
  if (!shownRecord_.IsValid()) return;
  // Each edit starts the minute again: the library is written when the person pauses.
  LibraryTimer->SetEnabled(false);
  LibraryTimer->SetEnabled(true);
}

void TFHTMB::LibraryTimerTimer(TObject*) {
  LibraryTimer->SetEnabled(false);
  if (writing_) {
    LibraryTimer->SetEnabled(true);  // a write is under way: the next minute tries again
    return;
  }
  if (CurrentNodeIndex >= 0 && TemplateLibrary().IsContract(CurrentNodeIndex)) {
    try {
      StoreCurrentContract(CurrentNodeIndex);
    } catch (const std::exception& e) {
      ShowError(e);  // the edits stay in the editor, and leaving the contract says it again
    }
  }
  WriteLibrary();
}

void TFHTMB::ShowError(const std::exception& e) {
  if (Application) {
    Application->ShowException(e);
    return;
  }
  Services().Dialogs->MessageBox(e.what(), "信息", MB_OK | MB_ICONSTOP);
}

void TFHTMB::ScrollBox1MouseDown(TObject*, TMouseButton, TShiftState, Integer, Integer) {
  if (Edit1->CanFocus()) Edit1->SetFocus();
}

void TFHTMB::ScrollBox1MouseWheelDown(TObject*, TShiftState, TPoint, bool& Handled) {
  ScrollBox1->SetScrollPosition(SB_VERT, ScrollBox1->VertScrollBar.Position + 8);
  Handled = true;
}

void TFHTMB::ScrollBox1MouseWheelUp(TObject*, TShiftState, TPoint, bool& Handled) {
  ScrollBox1->SetScrollPosition(SB_VERT, ScrollBox1->VertScrollBar.Position - 8);
  Handled = true;
}

// ---------------------------------------------------------------------------------------------
// The library and the tree.

void TFHTMB::LoadLibraryFile(const std::string& fileName) {
  shownRecord_ = TLibraryRecordId();
  TreeMB->Items().Clear();
  try {
    TemplateLibrary().LoadLibraryFile(fileName);
  } catch (...) {
    BuildTree();  // a damaged library shows the nodes before the damaged record
    throw;
  }
  BuildTree();
  OpenFirstNode();
}

void TFHTMB::OpenFirstNode() {
  if (TreeMB->Items().Count() >= 2) TreeMB->SetSelected(TreeMB->Items().Item(1));
}

void TFHTMB::BuildTree() {
  TTreeNodes& items = TreeMB->Items();
  items.BeginUpdate();
  items.Clear();
  std::vector<TTreeNode*> made;
  for (const TLibraryNode& n : TemplateLibrary().Nodes()) {
    const std::string caption = AnsiToUtf8(n.Caption, 936);
    TTreeNode* node = n.Parent < 0 ? items.Add(nullptr, caption)
                                   : items.AddChild(made.at(size_t(n.Parent)), caption);
    node->ImageIndex = node->SelectedIndex = n.IsContract ? 1 : 0;
    made.push_back(node);
  }
  items.EndUpdate();
}

void TFHTMB::SelectNode(Integer index) {
  if (index < 0 || index >= TreeMB->Items().Count()) return;
  TreeMB->SetSelected(TreeMB->Items().Item(index));
}

bool TFHTMB::StoreCurrentContract(Integer index) {
  TStoreBackEditor editor;
  editor.IsReadOnly = [this] { return Rich->IsReadOnly(); };
  editor.GetModified = [this] { return Rich->GetModified(); };
  editor.SaveToString = [this] { return AnsiString(Rich->SaveToString()); };
  editor.SetModified = [this](bool v) { Rich->SetModified(v); };
  const bool stored = TemplateLibrary().StoreCurrentContract(index, shownRecord_, editor);
  if (stored) {
    // Storing brings the open drawing's item up to date, which reports a change when the last
    // input had not: that change is in the library now, and the timer waits for the next one.
    LibraryTimer->SetEnabled(false);
  }
  return stored;
}

void TFHTMB::DocReadOnlyClick(bool readOnly) {
  lossReadOnly_ = false;
  // A read-only document is never stored: what was changed before it became read-only is
  // stored now, and written with the next write of the library (the timer's at the latest).
  if (readOnly && CurrentNodeIndex >= 0 && TemplateLibrary().IsContract(CurrentNodeIndex)) {
    try {
      if (StoreCurrentContract(CurrentNodeIndex)) LibraryTimer->SetEnabled(true);
    } catch (const std::exception& e) {
      // The document cannot be stored as it stands: it stays editable, nothing of it is lost.
      ShowError(e);
      ButtonNamed("BtnDocReadOnly")->SetDown(false);
      return;
    }
  }
  Rich->ChangeReadOnly(readOnly);
}

void TFHTMB::TreeMBChanging(TObject*, TTreeNode*, bool& AllowChange) {
  AllowChange = LeaveContract();
}

void TFHTMB::TreeMBChange(TObject*, TTreeNode* Node) {
  if (!Node) return;
  CurrentNodeIndex = Node->AbsoluteIndex();
  Node->MakeVisible();
  const bool contract = TemplateLibrary().IsContract(CurrentNodeIndex);
  Rich->SetVisible(contract);
  Rich->SetEnabled(contract);
  PageControl1->SetActivePageIndex(contract ? 1 : 0);
  if (contract) {
    OpenContract(CurrentNodeIndex, Node);
  } else {
    shownRecord_ = TLibraryRecordId();
    ShowFolderContents();
  }
  EnableToolBars(contract);
  // The buttons that follow the editor's reports show the opened contract's state at once.
  if (contract) UpdateCommandStates();
  StatusBar1->Invalidate();
}

void TFHTMB::OpenContract(Integer index, TTreeNode* node) {
  // Until the content has loaded, the editor's document belongs to no record.
  shownRecord_ = TLibraryRecordId();
  // A contract made read-only for what its reading lost leaves the editor as it found it.
  if (lossReadOnly_) {
    lossReadOnly_ = false;
    Rich->ChangeReadOnly(false);
    ButtonNamed("BtnDocReadOnly")->SetDown(false);
  }
  const AnsiString content = GetRecordContent(TemplateLibrary().GetRecord(index));
  try {
    if (content.empty()) {
      Rich->ClearDocument();
      Rich->FormatTail();
      Rich->SetFontSize(Utf8ToAnsi("五号", 936));
    } else {
      Rich->LoadFromString(content);
    }
  } catch (const std::exception& e) {
    ShowError(e);
    return;
  }
  Rich->SetModified(false);
  shownRecord_ = TemplateLibrary().GetRecordId(index);
  TabSheet2->SetCaption(node->Text);
  Rich->DocumentTitle = node->Text;
  Rich->SetCaretLineColumn(0, 0);
  if (!content.empty()) SayReadLosses(node->Text);
}

void TFHTMB::SayReadLosses(const std::string& caption) {
  const std::string lost = ReadLossesText(Rich->ExtraOptions);
  if (lost.empty()) return;
  // The editor shows less than the library holds: an edit stored back would replace the stored
  // contract with it. It opens read-only, so that the stored one stays until the person chooses
  // to edit what could be read.
  if (!Rich->IsReadOnly()) {
    Rich->ChangeReadOnly(true);
    ButtonNamed("BtnDocReadOnly")->SetDown(true);
    lossReadOnly_ = true;
  }
  Services().Dialogs->MessageBox(
      "合同“" + caption + "”已部分损坏，打开时" + lost +
          "。\n\n这份合同以只读方式打开，模板库中保存的内容保持原样。要修改它，请松开“文档只读”按钮；"
          "修改后的合同会替换模板库中保存的内容，上述损坏的部分不再保留。",
      "信息", MB_OK | MB_ICONWARNING);
}

void TFHTMB::EnableToolBars(bool enabled) {
  for (TToolBar* bar : {BarSaveFile, BarCell, BarFont})
    for (Integer i = 0; i < bar->ControlCount(); ++i) bar->Controls(i)->SetEnabled(enabled);
}

void TFHTMB::ClearFolderLabels() {
  for (TFolderLabel* l : folderLabels_) delete l;
  folderLabels_.clear();
}

void TFHTMB::ShowFolderContents() {
  ClearFolderLabels();
  TTreeNode* folder = TreeMB->GetSelected();
  if (folder && folder->HasChildren()) {
    const Integer first = folder->GetFirstChild()->AbsoluteIndex();
    const Integer level = folder->GetFirstChild()->Level();
    Integer last = first;
    for (TTreeNode* n = folder->GetFirstChild(); n; n = n->GetNextSibling()) {
      for (TTreeNode* d = n; d; d = d->HasChildren() ? d->Item(d->Count() - 1) : nullptr)
        last = std::max(last, d->AbsoluteIndex());
    }
    Integer k = 0;
    for (Integer i = first; i <= last; ++i) {
      TTreeNode* n = TreeMB->Items().Item(i);
      if (n->Level() != level) continue;
      auto* label = new TFolderLabel(this);
      label->SetParent(ScrollBox1);
      label->SetCaption(n->Text);
      label->SetTag(i);
      label->SetTop((k / 2) * 20 + 10);
      label->SetLeft(k % 2 == 0 ? 20 : ScrollBox1->ClientWidth() / 2 + 20);
      label->OnClick = [this](TObject* s) { Label4Click(s); };
      folderLabels_.push_back(label);
      ++k;
    }
  }
  for (Integer i = 0; i < 5; ++i) StatusBar1->SetPanelText(i, "");
  ScrollBox1->Invalidate();
}

void TFHTMB::Label4Click(TObject* Sender) {
  if (auto* c = dynamic_cast<TComponent*>(Sender)) SelectNode(c->GetTag());
}

// ---------------------------------------------------------------------------------------------
// The search page.

void TFHTMB::TabSheet5Show(TObject*) {
  SearchNames.clear();
  TTreeNodes& items = TreeMB->Items();
  for (Integer i = 0; i < items.Count(); ++i) {
    TTreeNode* n = items.Item(i);
    SearchNames.push_back(std::string(size_t(n->Level()), '\t') + n->Text);
  }
  ListBox1->Items().Clear();
  SearchIndexMap.clear();
  for (size_t i = 0; i < SearchNames.size(); ++i) {
    ListBox1->Items().Add(SearchNames[i]);
    SearchIndexMap.push_back(Integer(i));
  }
}

void TFHTMB::Edit2Change(TObject*) {
  ListBox1->Items().Clear();
  SearchIndexMap.clear();
  const std::string key = Trim(Edit2->GetText());
  const bool byName = CheckBox1->GetChecked();
  for (size_t i = 0; i < SearchNames.size(); ++i) {
    const std::string& line = SearchNames[i];
    if (key.empty()) {
      ListBox1->Items().Add(line);
      SearchIndexMap.push_back(Integer(i));
      continue;
    }
    const std::string candidate = byName ? Trim(line) : Trim(GetPinyinInitials(line));
    if (candidate.find(key) != std::string::npos) {
      ListBox1->Items().Add(Trim(line));
      SearchIndexMap.push_back(Integer(i));
    }
  }
}

void TFHTMB::CheckBox1Click(TObject*) {
  CheckBox2->SetChecked(!CheckBox1->GetChecked());
  if (Edit2->GetText().empty())
    Edit2Change(Edit2);
  else
    Edit2->SetText("");
  if (Edit2->CanFocus()) Edit2->SetFocus();
}

void TFHTMB::CheckBox2Click(TObject*) {
  CheckBox1->SetChecked(!CheckBox2->GetChecked());
  if (Edit2->GetText().empty())
    Edit2Change(Edit2);
  else
    Edit2->SetText("");
  if (Edit2->CanFocus()) Edit2->SetFocus();
}

void TFHTMB::BtnLocateClick(TObject*) {
  const Integer line = ListBox1->GetItemIndex();
  if (line < 0 || line >= Integer(SearchIndexMap.size())) return;
  const Integer node = SearchIndexMap[size_t(line)];
  if (node < 0) return;
  SelectNode(node);
  PageControl2->SetActivePageIndex(0);
}

void TFHTMB::ListBox1DblClick(TObject* Sender) { BtnLocateClick(Sender); }

void TFHTMB::ListBox1KeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
  // Enter on a result opens it, as a double click does.
  if (Key != VK_RETURN || (Shift & (ssShift | ssCtrl | ssAlt)) != 0) return;
  Key = 0;
  BtnLocateClick(Sender);
}


// ---------------------------------------------------------------------------------------------
// Import and export.

TOpenDialog& TFHTMB::PrepareDialog(TOpenDialog& dialog, const std::string& title,
                                   const std::string& initialDir, const std::string& filter,
                                   const std::string& defaultExt) {
  dialog.Title = title;
  dialog.InitialDir = initialDir;
  dialog.Filter = filter;
  dialog.DefaultExt = defaultExt;
  LastDialogDir = initialDir;
  LastDialogFilter = filter;
  return dialog;
}

std::unique_ptr<TOpenDialog> TFHTMB::PrepareFileDialog(const std::string& title,
                                                       const std::string& initialDir,
                                                       const std::string& filter, bool isOpen,
                                                       const std::string& defaultExt) {
  std::unique_ptr<TOpenDialog> dialog =
      isOpen ? std::make_unique<TOpenDialog>(this) : std::make_unique<TSaveDialog>(this);
  PrepareDialog(*dialog, title, initialDir, filter, defaultExt);
  return dialog;
}

TOpenDialog& TFHTMB::PreparePictureDialog(const std::string& title, const std::string& initialDir,
                                          const std::string& filter, const std::string& defaultExt) {
  return PrepareDialog(PictureOpenDialog(), title, initialDir, filter, defaultExt);
}

namespace {

enum class TImportKind { Word, Rtf, Excel, Text, Html };
struct TImportEntry {
  std::string Caption;
  std::string Patterns;
  TImportKind Kind;
};

// The import dialog's file types: the Word and HTML entries only where a text converter takes
// them, with the extensions the converters take.
std::vector<TImportEntry> ImportEntries() {
  TFileToFile converters(nullptr);
  TConverList& list = converters.GetConverters();
  std::string word, html;
  for (Integer i = 0; i < list.Count(); ++i) {
    const TFileInPara& e = *list.GetItem(i);
    std::string& into = e.Takes("x.html") ? html : word;
    into += (into.empty() ? "" : ";") + e.Filter();
  }
  std::vector<TImportEntry> entries;
  if (!word.empty()) entries.push_back({"Word 文件(" + word + ")", word, TImportKind::Word});
  entries.push_back({"Rtf 文件(*.rtf)", "*.rtf", TImportKind::Rtf});
  entries.push_back({"Excel 文件(*.xls)", "*.xls", TImportKind::Excel});
  entries.push_back({"Text 文件(*.txt)", "*.txt", TImportKind::Text});
  if (!html.empty()) entries.push_back({"Html(" + html + ")", html, TImportKind::Html});
  return entries;
}

}  // namespace

// While a file is imported: the busy pointer, and the window painted (the file dialog's place
// included) with the import's progress in the status bar, the person's input waiting until the
// import is done. The converter program tells nothing until it ends: while it runs the status
// bar shows the time it has taken; reading the converted document shows its percent.
TFHTMB::TImportProgress::TImportProgress(TFHTMB& form, const std::string& fileName) : form_(form) {
  Screen().SetCursor(crHourGlass);
  if (Application) Application->KeepWindowsPainted();
  const auto start = std::chrono::steady_clock::now();
  auto show = [this, start](const std::string& text) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    form_.StatusBar1->SetSimpleText(text + "（" + IntToStr(Integer(seconds)) + " 秒）");
    form_.StatusBar1->SetSimplePanel(true);
    if (Application) Application->KeepWindowsPainted();
  };
  form_.Rich->OnConvertProgress = [show, fileName](TObject*, Integer) { show("正在转换 " + fileName); };
  form_.Rich->OnProgress = [show, fileName](TObject*, Integer, Integer, Integer percent) {
    show("正在读入 " + fileName + "：" + IntToStr(percent) + "%");
  };
}

void TFHTMB::TImportProgress::End() {
  if (ended_) return;
  ended_ = true;
  form_.Rich->OnConvertProgress = nullptr;
  form_.Rich->OnProgress = nullptr;
  form_.StatusBar1->SetSimplePanel(false);
  form_.StatusBar1->SetSimpleText("");
  Screen().SetCursor(crDefault);
}

void TFHTMB::ImportFile(bool append) {
  // With a folder shown no contract takes the file (the menu offers none then).
  if (!ContractShown()) {
    MessageBeep(MB_OK);
    return;
  }
  const std::vector<TImportEntry> entries = ImportEntries();
  std::string filter;
  for (const TImportEntry& e : entries) filter += (filter.empty() ? "" : "|") + e.Caption + "|" + e.Patterns;
  std::string title = "导入文件";
  // Without a text converter the person learns why Word and HTML files are not offered.
  if (entries.front().Kind != TImportKind::Word) title += " (" + MissingConverterText() + ")";
  std::unique_ptr<TOpenDialog> dialog = PrepareFileDialog(title, AppPath(), filter, true, "rtf");
  // A file imported over the contract replaces what the person edited: the edits go to the
  // library and to the disk first, as when the contract is left.
  if (dialog->Execute() && (append || LeaveContract())) {
    // As in the export, a file's own extension of a type the dialog offers decides its reader
    // ("u8.txt" is read as text whichever type is chosen); the chosen type serves other names.
    const Integer typed = dialog->FilterIndexOf(dialog->FileName);
    const size_t index = size_t(std::max<Integer>(typed > 0 ? typed : dialog->FilterIndex, 1) - 1);
    const TImportKind kind = index < entries.size() ? entries[index].Kind : TImportKind::Rtf;
    const std::string& file = dialog->FileName;
    // The cell and caret events stay quiet while the import builds the document.
    auto cellEnter = Rich->OnCellEnter;
    auto caretChange = Rich->OnCaretChange;
    Rich->OnCellEnter = nullptr;
    Rich->OnCaretChange = nullptr;
    TImportProgress progress(*this, ExtractFileName(file));
    bool ok = false;
    try {
      switch (kind) {
        case TImportKind::Word:
        case TImportKind::Rtf: ok = Rich->OpenFile(file, append); break;
        case TImportKind::Excel: ok = Rich->ImportXls(file, append); break;
        case TImportKind::Text: ok = Rich->LoadTextFile(file, append); break;
        case TImportKind::Html: ok = Rich->ImportForeignFile(file, append); break;
      }
    } catch (const std::exception& e) {
      Rich->LastFileError = e.what();
    }
    Rich->OnCellEnter = cellEnter;
    Rich->OnCaretChange = caretChange;
    progress.End();
    // The caret's reports were quiet meanwhile: the status bar and the buttons show where the
    // import left the caret.
    UpdateCommandStates();
    if (!ok)
      Services().Dialogs->MessageBox(Rich->LastFileError, SharedMessages().Error,
                                     MB_OK | MB_ICONSTOP);
    else
      Rich->ShowImportNotice(file);
    if (ok) ContractEdited();
  }
  LibraryModified = true;
}

void TFHTMB::mExportClick(TObject*) {
  if (!ContractShown()) {
    MessageBeep(MB_OK);
    return;
  }
  std::unique_ptr<TOpenDialog> dialog = PrepareFileDialog(
      "导出文件", AppPath() + "工程",
      "Rtf 文件(*.rtf)|*.rtf|Excel 文件(*.xls)|*.xls|Text 文件(*.txt)|*.txt|"
      "Html(*.html;*.htm)|*.html;*.htm|BMP 文件(*.bmp)|*.bmp|PDF 文件(*.PDF)|*.PDF",
      false, "rtf");
  if (!dialog->Execute()) return;
  const std::string& file = dialog->FileName;
  // A typed extension of a type the dialog offers decides the type, whichever type is chosen:
  // "x.html" is written as HTML.
  const Integer typed = dialog->FilterIndexOf(file);
  const Integer type = typed > 0 ? typed : dialog->FilterIndex;
  bool ok = false;
  try {
    switch (type) {
      case 2: ok = Rich->ExportToXls(file); break;
      case 3: ok = Rich->ExportToText(file); break;
      case 4: {
        // The page's title (UTF-8) is the contract's name as the library names it; without a
        // contract of the library shown, the file's name.
        const std::string title = shownRecord_.IsValid() && shownRecord_ == TemplateLibrary().GetRecordId(shownRecord_.Index)
                                      ? AnsiToUtf8(TemplateLibrary().GetNode(shownRecord_.Index).Caption, 936)
                                      : ChangeFileExt(ExtractFileName(file), "");
        ok = Rich->ExportToHtml(file, title);
        break;
      }
      case 5: ok = Rich->ExportToBmp(file); break;
      case 6: {
        // The PDF writer raises when the file cannot be written. The written file opens in the
        // desktop's viewer where there is one; else the status bar says where it is.
        const bool viewer = DesktopCanOpenFile(file);
        Rich->ExportToPdf(file, viewer);
        ok = true;
        if (!viewer) {
          exportNote_ = "PDF 文件已写到 " + ExpandFileName(file) + "（没有打开它的程序）";
          StatusBar1->SetSimpleText(exportNote_);
          StatusBar1->SetSimplePanel(true);
        }
        break;
      }
      default: ok = Rich->ExportToRtf(file); break;
    }
  } catch (const std::exception& e) {
    Rich->LastFileError = e.what();
    ok = false;
  }
  if (!ok) {
    // What keeps the file from being written (a read-only file, a folder of that name) is said in
    // the words of every failed write; the writers' own messages otherwise.
    const std::string message = FileWriteBlocked(file) ? WriteFailureText(file, "文件", Rich->LastFileError)
                                                       : Rich->LastFileError;
    Services().Dialogs->MessageBox(message, SharedMessages().Error, MB_OK | MB_ICONSTOP);
    return;
  }
  std::string done = type == 2 ? "导出文件结束,注意此功能只导出文档中的表格" : "导出文件结束";
  // What the file could not hold as it was (an XLS cell's text cut, an HTML page's picture that
  // could not be drawn) is said with it.
  if ((type == 2 || type == 4) && !Rich->LastExportNotice.empty()) done += "\n\n" + Rich->LastExportNotice;
  Services().Dialogs->MessageBox(done, "信息", MB_OK | MB_ICONINFORMATION);
}

}  // namespace kx
