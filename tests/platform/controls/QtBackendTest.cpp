// The controls over the Qt backend (offscreen): the event loop, timers, scroll bars shown by
// real widgets, the clipboard and the single-instance service across two processes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTabBar>

#include <algorithm>
#include <map>
#include <memory>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/controls/ComCtrls.h"
#include "platform/controls/DialogForm.h"
#include "platform/controls/StdCtrls.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/Forms.h"
#include "platform/controls/HintWindow.h"
#include "platform/controls/Menus.h"
#include "platform/controls/Services.h"
#include "platform/qt/Platform.h"

namespace kx {
namespace {

// A control that writes every message it gets into a log outside it, which outlives it.
class TMessageLoggingControl : public TCustomControl {
 public:
  TMessageLoggingControl(TComponent* owner, std::vector<Cardinal>& log)
      : TCustomControl(owner), log_(log) {}
  void WndProc(TMessage& m) override {
    log_.push_back(m.Msg);
    TCustomControl::WndProc(m);
  }

 private:
  std::vector<Cardinal>& log_;
};

class QtBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitQtControlsBackend();
    InitApplication();
  }
  void TearDown() override {
    Application->ProcessMessages();
    DoneApplication();
    InstallRecordingServices();
    SetPlatformBackend(nullptr);
  }
  // Runs the event loop until the condition holds or two seconds pass.
  template <class F>
  bool RunUntil(F done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done() && std::chrono::steady_clock::now() < end) Application->ProcessMessages();
    return done();
  }
  // A bare windowed control, 60 x 40 at (10, 10) on a form at (20, 20), shown; nil when it did
  // not come up.
  TWinControl* ShowBareControl(TForm& form, TColor color = clBtnFace) {
    form.SetBounds(20, 20, 200, 120);
    auto* bare = new TWinControl(&form);
    bare->SetParent(&form);
    bare->SetColor(color);
    bare->SetBounds(10, 10, 60, 40);
    form.Show();
    return RunUntil([&] { return bare->IsShowing(); }) ? bare : nullptr;
  }
  // A menu item with a caption (and a key) under Parent: a menu of the form's menu bar when
  // Parent is the menu's root.
  static TMenuItem* AddItem(TForm* form, TMenuItem* parent, const char* caption, TShortCut key = 0) {
    auto* item = new TMenuItem(form);
    item->SetCaption(caption);
    item->SetShortCut(key);
    parent->Add(item);
    return item;
  }
  // The first toolkit widget of a kind in the shown windows (a form's menu bar, a tab bar).
  template <class W>
  W* ShownWidget() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (W* found = w->findChild<W*>()) return found;
    return nullptr;
  }
  // The toolkit's widget that a windowed control's keys and mouse land on (its client area).
  static QWidget* ClientWidgetOf(TWinControl& control) {
    auto* frame = dynamic_cast<QWidget*>(control.Widget());
    if (!frame) return nullptr;
    const auto children = frame->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    return children.isEmpty() ? nullptr : children.first();
  }
  // Shows a form of 400 x 300 with its menu; the toolkit's menu bar of it.
  QMenuBar* ShowMenuBar(TForm* form, TMainMenu* menu) {
    form->SetMenu(menu);
    form->SetBounds(0, 0, 400, 300);
    form->Show();
    Application->ProcessMessages();
    return ShownWidget<QMenuBar>();
  }
};

TEST_F(QtBackendTest, PostedMessagesGoThroughTheEventLoopInOrder) {
  class C : public TCustomControl {
   public:
    explicit C(TComponent* o) : TCustomControl(o) {
      HandleMessage(WM_USER + 1, [this](TMessage& m) {
        Log.push_back(Integer(m.WParam));
        if (m.WParam == 1) {
          PostMessage(GetHandle(), WM_USER + 1, 3, 0);
          Log.push_back(2);
        }
      });
    }
    std::vector<Integer> Log;
  } c(nullptr);
  PostMessage(c.GetHandle(), WM_USER + 1, 1, 0);
  PostMessage(c.GetHandle(), WM_USER + 1, 4, 0);  // before 3, which is posted later
  EXPECT_TRUE(c.Log.empty());
  EXPECT_TRUE(RunUntil([&] { return c.Log.size() == 4; }));
  EXPECT_EQ(c.Log, (std::vector<Integer>{1, 2, 4, 3}));
}

TEST_F(QtBackendTest, WindowTimersAndTimerComponent) {
  class C : public TCustomControl {
   public:
    explicit C(TComponent* o) : TCustomControl(o) {
      HandleMessage(WM_TIMER, [this](TMessage& m) {
        if (++Ticks == 3) KillTimer(m.WParam);
      });
    }
    int Ticks = 0;
  } c(nullptr);
  c.SetTimer(7, 5);
  TTimer timer(nullptr);
  int timerTicks = 0;
  timer.SetInterval(5);
  timer.SetOnTimer([&](TObject*) {
    if (++timerTicks == 2) timer.SetEnabled(false);
  });
  EXPECT_TRUE(RunUntil([&] { return c.Ticks >= 3 && timerTicks >= 2; }));
  for (int i = 0; i < 5; ++i) Application->ProcessMessages();
  EXPECT_EQ(c.Ticks, 3);
  EXPECT_EQ(timerTicks, 2);
}

TEST_F(QtBackendTest, ScrollBarsTakeTheirPlaceFromTheClientArea) {
  TCustomControl c(nullptr);
  c.SetBounds(0, 0, 200, 100);
  c.HandleNeeded();
  TScrollInfo si;
  si.fMask = SIF_ALL;
  si.nMax = 999;
  si.nPage = 100;
  c.SetScrollInfo(SB_VERT, si, true);
  EXPECT_EQ(c.ClientWidth(), 200 - kScrollBarSize);
  EXPECT_EQ(c.ClientHeight(), 100);
  // A thumb drag beyond 16 bits: the message carries the low word, the track position all.
  std::vector<std::pair<Integer, Integer>> seen;
  class Probe : public TCustomControl {
   public:
    using TCustomControl::TCustomControl;
  };
  si.nMax = 99999;
  c.SetScrollInfo(SB_VERT, si, true);
  auto prev = [&](TMessage& m) {
    TScrollInfo t;
    t.fMask = SIF_TRACKPOS;
    c.GetScrollInfo(SB_VERT, t);
    seen.emplace_back(Integer(HiWord(m.WParam)), t.nTrackPos);
  };
  struct Hook : TCustomControl {
    using TCustomControl::HandleMessage;
  };
  static_cast<Hook&>(static_cast<TCustomControl&>(c)).HandleMessage(WM_VSCROLL, prev);
  c.ScrollBarAction(SB_VERT, SB_THUMBTRACK, 70000);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, 70000 - 65536);
  EXPECT_EQ(seen[0].second, 70000);
}

TEST_F(QtBackendTest, ClipboardRoundTripsPrivateFormatsAndRtf) {
  Word raf = RegisterClipboardFormat("RAF");
  Word rtf = RegisterClipboardFormat("Rich Text Format");
  Word hurl = RegisterClipboardFormat("HURL");
  std::string native("\x10\x00\x00\x00\xff\x01", 6);
  Clipboard().Open();
  Clipboard().SetAsHandle(raf, native);
  Clipboard().SetAsHandle(rtf, "{\\rtf1\\ansi x}");
  Clipboard().SetAsHandle(hurl, "SourceURL:http://a/b.html");
  Clipboard().SetAsWideText(u"合同模板");
  Clipboard().Close();
  EXPECT_TRUE(Clipboard().HasFormat(raf));
  EXPECT_EQ(Clipboard().GetAsHandle(raf), native);
  EXPECT_EQ(Clipboard().GetAsHandle(rtf), "{\\rtf1\\ansi x}");
  EXPECT_EQ(Clipboard().GetAsHandle(hurl), "SourceURL:http://a/b.html");
  EXPECT_EQ(Clipboard().GetAsWideText(), u"合同模板");
  // Other programs see the RTF as text/rtf and the text as plain text; an ANSI reader gets GBK.
  EXPECT_EQ(Clipboard().GetAsAnsiText(), "\xBA\xCF\xCD\xAC\xC4\xA3\xB0\xE5");
  Clipboard().SetAsAnsiText("\xBA\xCF\xCD\xAC");
  EXPECT_FALSE(Clipboard().HasFormat(raf));
  EXPECT_EQ(Clipboard().GetAsWideText(), u"合同");
}

TEST_F(QtBackendTest, MainWindowShowsWithMenuBar) {
  auto* form = Application->CreateForm<TForm>();
  form->SetCaption("合同模板");
  auto* menu = new TMainMenu(form);
  AddItem(form, AddItem(form, menu->Items(), "文件(&F)"), "退出(&X)");
  form->SetMenu(menu);
  form->SetBounds(0, 0, 400, 300);
  form->SetWindowState(wsMaximized);
  form->Show();
  Application->ProcessMessages();
  ASSERT_NE(form->Widget(), nullptr);
  EXPECT_GT(form->Widget()->MenuBarHeight(), 0);
  EXPECT_EQ(form->ClientHeight(), form->GetHeight() - form->Widget()->MenuBarHeight());
}

// Message-box buttons and the file and print dialogs come from the toolkit; the program is
// Chinese, so they must not be left in English.
TEST_F(QtBackendTest, TheToolkitsOwnTextsAreInChinese) { EXPECT_TRUE(InstallToolkitTranslation()); }

std::string ReadLine(FILE* f) {
  char buf[256];
  if (!std::fgets(buf, sizeof buf, f)) return std::string();
  std::string s(buf);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

TEST(SingleInstance, SecondStartAsksTheFirstAndEnds) {
  std::string probe = std::string(KX_BINARY_DIR) + "/bin/single-instance-probe";
  std::string cls = "TKxProbe" + std::to_string(::getpid());
  std::string cmd = "QT_QPA_PLATFORM=offscreen '" + probe + "' " + cls;
  FILE* first = ::popen(cmd.c_str(), "r");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ReadLine(first), "first");
  FILE* second = ::popen(cmd.c_str(), "r");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(ReadLine(second), "second");
  int secondStatus = ::pclose(second);
  EXPECT_TRUE(WIFEXITED(secondStatus));
  EXPECT_EQ(WEXITSTATUS(secondStatus), 0);
  EXPECT_EQ(ReadLine(first), "activated");
  int firstStatus = ::pclose(first);
  EXPECT_TRUE(WIFEXITED(firstStatus));
  EXPECT_EQ(WEXITSTATUS(firstStatus), 0);
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

// A menu's item that shows a modal dialog runs it inside the menu's own mouse handler, which goes
// on with the menu afterwards: the menu bar, changed while the menu was open, is rebuilt only
// after the item's action, so the menu is still there when the dialog has closed.
TEST_F(QtBackendTest, AMenuWhoseItemShowsAModalDialogOutlivesTheDialog) {
  auto* form = Application->CreateForm<TForm>();
  auto* menu = new TMainMenu(form);
  TMenuItem* table = AddItem(form, menu->Items(), "表格");
  TMenuItem* merge = AddItem(form, table, "合并单元格");
  TMenuItem* split = AddItem(form, table, "拆分单元格");
  QMenuBar* bar = ShowMenuBar(form, menu);
  ASSERT_NE(bar, nullptr);
  ASSERT_FALSE(bar->actions().isEmpty());
  QPointer<QMenu> qmenu = bar->actions()[0]->menu();
  ASSERT_FALSE(qmenu.isNull());
  table->OnClick = [&](TObject*) { merge->SetEnabled(false); };  // the opening event
  bool menuThereAfterTheDialog = false;
  split->OnClick = [&](TObject*) {
    auto* dialog = CreateForm<TForm>(nullptr);
    TTimer timer(nullptr);
    timer.SetInterval(50);
    timer.SetOnTimer([&](TObject*) { dialog->ModalResult = mrOk; });
    dialog->ShowModal();
    delete dialog;
    menuThereAfterTheDialog = !qmenu.isNull();
  };
  qmenu->popup(QPoint(0, 0));
  EXPECT_TRUE(RunUntil([&] { return qmenu->isVisible(); }));
  Application->ProcessMessages();
  // As the menu does on a click: it closes, then the chosen action runs.
  qmenu->hide();
  qmenu->actions()[1]->trigger();
  EXPECT_TRUE(menuThereAfterTheDialog);
  // Then the menu bar shows the changed state.
  EXPECT_TRUE(RunUntil([&] { return qmenu.isNull(); }));
  ASSERT_FALSE(bar->actions().isEmpty());
  ASSERT_NE(bar->actions()[0]->menu(), nullptr);
  EXPECT_FALSE(bar->actions()[0]->menu()->actions()[0]->isEnabled());
}

// The calendar of a date box names its months in Chinese on any system, as the rest of the program.
TEST_F(QtBackendTest, TheCalendarIsChinese) {
  InitPlatform();
  EXPECT_EQ(QLocale().monthName(12).toStdString(), "十二月");
}

// A tab sheet's caption set after its page control is shown (a dialog's translated texts) shows
// on its tab at once, not only after the next change of page.
TEST_F(QtBackendTest, ATabSheetsNewCaptionShowsOnItsTab) {
  auto* form = Application->CreateForm<TForm>();
  form->SetBounds(0, 0, 400, 300);
  auto* pages = new TPageControl(form);
  pages->SetParent(form);
  pages->SetBounds(0, 0, 400, 300);
  TTabSheet* sheets[2];
  for (TTabSheet*& sheet : sheets) {
    sheet = new TTabSheet(form);
    sheet->SetPageControl(pages);
  }
  sheets[0]->SetCaption("打印机");
  sheets[1]->SetCaption("Header&&Footer");
  pages->SetActivePage(sheets[0]);
  form->Show();
  Application->ProcessMessages();
  QTabBar* bar = ShownWidget<QTabBar>();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->count(), 2);
  sheets[1]->SetCaption("页眉页脚");
  EXPECT_TRUE(RunUntil([&] { return bar->tabText(1) == QString::fromUtf8("页眉页脚"); }))
      << bar->tabText(1).toStdString();
  EXPECT_EQ(bar->currentIndex(), 0);
}

// A modal form shows once, modal from its first showing: hiding and showing it again to make it
// modal can leave it unmapped under a window manager.
TEST_F(QtBackendTest, AModalFormIsModalFromItsFirstShowing) {
  auto* form = CreateForm<TForm>(nullptr);
  form->HandleNeeded();
  auto* window = dynamic_cast<QWidget*>(form->Widget());
  ASSERT_NE(window, nullptr);
  struct TShowings : QObject {
    std::vector<std::string> Log;
    bool eventFilter(QObject* o, QEvent* e) override {
      auto* w = static_cast<QWidget*>(o);
      if (e->type() == QEvent::Show) Log.push_back(w->isModal() ? "modal" : "shown");
      if (e->type() == QEvent::Hide) Log.push_back("hidden");
      return false;
    }
  } showings;
  window->installEventFilter(&showings);
  TTimer timer(nullptr);
  timer.SetInterval(5);
  timer.SetOnTimer([&](TObject*) { form->ModalResult = mrOk; });
  EXPECT_EQ(form->ShowModal(), mrOk);
  timer.SetEnabled(false);
  window->removeEventFilter(&showings);
  EXPECT_EQ(showings.Log, (std::vector<std::string>{"modal", "hidden"}));
  EXPECT_FALSE(window->isModal());
  delete form;
}

TEST_F(QtBackendTest, ModalLoopRunsUntilTheModalResultIsSet) {
  auto* form = CreateForm<TForm>(nullptr);
  form->SetBorderStyle(bsDialog);
  bool closeAsked = false;
  form->OnCloseQuery = [&](TObject*, bool& can) {
    can = closeAsked;  // the first answer refuses, so the loop goes on
    closeAsked = true;
  };
  TTimer timer(nullptr);
  int ticks = 0;
  timer.SetInterval(5);
  timer.SetOnTimer([&](TObject*) {
    ++ticks;
    form->ModalResult = mrYes;
  });
  EXPECT_EQ(form->ShowModal(), mrYes);
  EXPECT_GE(ticks, 2);
  EXPECT_FALSE(form->GetVisible());
  timer.SetEnabled(false);
  delete form;
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

TEST_F(QtBackendTest, HintWindowIsATopLevelWindowAtItsScreenRectangleThatTakesNoFocus) {
  TForm form(nullptr);
  form.SetBounds(50, 50, 200, 150);
  auto* edit = new TCustomControl(&form);
  edit->SetParent(&form);
  edit->SetBounds(10, 10, 50, 20);
  form.Show();
  edit->SetFocus();
  THintWindow hint(nullptr);
  hint.ActivateHint(Rect(300, 120, 349, 135), "Open it");
  ASSERT_NE(hint.Widget(), nullptr);
  EXPECT_TRUE(RunUntil([&] { return hint.Widget()->ClientOrigin().X == 300; }));
  EXPECT_EQ(hint.Widget()->ClientOrigin().Y, 120);
  EXPECT_TRUE(edit->Focused());
  hint.ReleaseHandle();
  EXPECT_FALSE(hint.IsActive());
  Application->ProcessMessages();
}

// A dialog that is shown gives the keyboard to its first field, its text selected so that typing
// replaces it; a form that chose its active control keeps that choice. Text boxes take Ctrl+A
// even when their key filter drops every control character.
TEST_F(QtBackendTest, AShownDialogGivesTheKeyboardToItsFirstField) {
  class TTwoFields : public TDialogForm {
   public:
    explicit TTwoFields(TComponent* owner) : TDialogForm(owner, "两个框", 200, 120) {}
  };
  auto* form = CreateForm<TTwoFields>(nullptr);
  auto* first = new TEdit(form);
  auto* second = new TEdit(form);
  for (TEdit* e : {first, second}) {
    e->SetParent(form);
    e->SetText("10");
    e->OnKeyPress = [](TObject*, char& key) {
      if (key < '0' || key > '9') key = 0;
    };
  }
  second->SetTop(30);
  form->Show();
  Application->ProcessMessages();
  EXPECT_EQ(TWinControl::FocusedControl(), first);
  auto* line = dynamic_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), QString("10"));
  EXPECT_EQ(line->selectedText(), QString("10"));

  second->SetFocus();
  auto* other = dynamic_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(other, nullptr);
  other->deselect();
  QKeyEvent ctrlA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
  QApplication::sendEvent(other, &ctrlA);
  EXPECT_EQ(other->selectedText(), QString("10"));
  form->Hide();
  form->SetActiveControl(second);
  form->Show();
  Application->ProcessMessages();
  EXPECT_EQ(TWinControl::FocusedControl(), second);
  delete form;
}

// The find dialog asked for again while it shows comes to the front with the text given since;
// no second one shows. Its object gone, it leaves the screen.
TEST_F(QtBackendTest, TheFindDialogAskedAgainIsTheOneThatShows) {
  auto shown = [] {
    std::vector<QDialog*> dialogs;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->windowTitle() == QStringLiteral("查找"))
        dialogs.push_back(d);
    return dialogs;
  };
  auto find = std::make_unique<TFindDialog>(nullptr);
  find->FindText = u"甲方";
  find->Execute();
  find->FindText = u"乙方";
  find->Execute();
  Application->ProcessMessages();
  ASSERT_EQ(shown().size(), 1u);
  QLineEdit* box = shown()[0]->findChild<QLineEdit*>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), QStringLiteral("乙方"));
  find.reset();
  EXPECT_TRUE(RunUntil([&] { return shown().empty(); }));
}

// A combo box whose text changes to another entry (as the program sets the font size when the
// focus moves) shows that entry in its list, and its list is not built anew while unchanged, so a
// dropped-down list keeps the click that chooses.
TEST_F(QtBackendTest, AComboBoxKeepsItsListWhenOnlyItsTextChanges) {
  TForm form(nullptr);
  form.SetBounds(20, 20, 200, 120);
  auto* combo = new TComboBox(&form);
  combo->SetParent(&form);
  for (const char* s : {"7", "8", "五号", "小五"}) combo->Items().Add(s);
  combo->SetText("8");
  form.Show();
  Application->ProcessMessages();
  QComboBox* view = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* found = w->findChild<QComboBox*>()) view = found;
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->currentIndex(), 1);
  int resets = 0;
  QObject::connect(view->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
  QObject::connect(view->model(), &QAbstractItemModel::rowsRemoved, [&] { ++resets; });
  combo->SetText("五号");
  EXPECT_EQ(view->currentIndex(), 2);
  EXPECT_EQ(view->currentText(), QString::fromUtf8("五号"));
  EXPECT_EQ(resets, 0);
  combo->Items().Add("六号");
  EXPECT_EQ(view->count(), 5);
}

// An entry chosen in an editable combo box (here with the arrow key) is one change: the text the
// toolkit puts into the box for it is not a change of its own.
TEST_F(QtBackendTest, AnEntryChosenInAComboBoxIsOneChange) {
  TForm form(nullptr);
  form.SetBounds(20, 20, 200, 120);
  auto* combo = new TComboBox(&form);
  combo->SetParent(&form);
  combo->Style = csDropDown;
  for (const char* s : {"7", "8", "五号"}) combo->Items().Add(s);
  combo->SetText("7");
  std::vector<std::string> changes;
  combo->OnChange = [&](TObject*) { changes.push_back(combo->GetText()); };
  form.Show();
  Application->ProcessMessages();
  auto* view = ShownWidget<QComboBox>();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->isEditable());
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(view, &down);
  Application->ProcessMessages();
  EXPECT_EQ(changes, std::vector<std::string>{"8"});
  // Typed text is a change for each key.
  view->lineEdit()->selectAll();
  QKeyEvent typed(QEvent::KeyPress, Qt::Key_9, Qt::NoModifier, QStringLiteral("9"));
  QApplication::sendEvent(view->lineEdit(), &typed);
  Application->ProcessMessages();
  EXPECT_EQ(changes, (std::vector<std::string>{"8", "9"}));
}

// A click on a row's box in a check list makes the row current before the list hears of the
// tick, as a click on the row's text does.
TEST_F(QtBackendTest, ATickedRowOfACheckListIsTheCurrentOne) {
  TForm form(nullptr);
  form.SetBounds(20, 20, 200, 160);
  auto* list = new TCheckListBox(&form);
  list->SetParent(&form);
  list->SetBounds(0, 0, 180, 120);
  for (const char* s : {"修改颜色", "修改图层", "修改线型"}) list->Items().Add(s);
  list->SetItemIndex(0);
  std::vector<std::pair<Integer, bool>> ticks;
  list->OnClickCheck = [&](TObject*) { ticks.emplace_back(list->GetItemIndex(), list->GetChecked(list->GetItemIndex())); };
  form.Show();
  Application->ProcessMessages();
  auto* view = ShownWidget<QListWidget>();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->count(), 3);
  view->item(2)->setCheckState(Qt::Checked);  // what the view does on a click on the box
  Application->ProcessMessages();
  EXPECT_EQ(ticks, (std::vector<std::pair<Integer, bool>>{{2, true}}));
  EXPECT_EQ(view->currentRow(), 2);
  EXPECT_FALSE(list->GetChecked(0));
}

// A label takes the size of its caption in its font (AutoSize); a right-aligned one keeps its right
// edge, one without AutoSize keeps its bounds. A button grows to show its whole caption.
TEST_F(QtBackendTest, LabelsAndButtonsTakeTheRoomTheirCaptionsNeed) {
  TForm form(nullptr);
  form.SetBounds(20, 20, 300, 200);
  form.GetFont()->SetName("宋体");
  form.GetFont()->SetSize(9);
  auto* label = new TLabel(&form);
  label->SetParent(&form);
  label->SetBounds(10, 10, 65, 17);
  label->SetCaption("拆分后的行数");
  EXPECT_EQ(label->GetWidth(), label->TextSize().cx);
  EXPECT_GT(label->GetWidth(), 65);
  const Integer wide = label->GetWidth();
  label->SetCaption("行数");
  EXPECT_LT(label->GetWidth(), wide);
  EXPECT_EQ(label->GetLeft(), 10);

  auto* right = new TLabel(&form);
  right->SetParent(&form);
  right->Alignment = taRightJustify;
  right->SetBounds(100, 40, 100, 17);
  right->SetCaption("新列宽(毫米)");
  EXPECT_EQ(right->GetLeft() + right->GetWidth(), 200);

  auto* fixed = new TLabel(&form);
  fixed->SetParent(&form);
  fixed->AutoSize = false;
  fixed->SetBounds(10, 70, 30, 17);
  fixed->SetCaption("检查框的标题");
  EXPECT_EQ(fixed->GetWidth(), 30);

  auto* button = new TButton(&form);
  button->SetParent(&form);
  button->SetBounds(10, 100, 40, 25);
  button->SetCaption("打印机属性设置");
  form.Show();
  Application->ProcessMessages();
  ASSERT_NE(button->Widget(), nullptr);
  EXPECT_GT(button->Widget()->CaptionWidth(), 40);
  EXPECT_GE(button->GetWidth(), button->Widget()->CaptionWidth());
  EXPECT_EQ(button->GetLeft(), 10);
}

// During a long piece of work the timers run (and the windows repaint), but the framework's
// posted messages wait until the work is done (the toolkit keeps the person's input queued).
TEST_F(QtBackendTest, KeepingWindowsPaintedHoldsThePostedMessages) {
  int posted = 0;
  class C : public TCustomControl {
   public:
    C(TComponent* o, int& count) : TCustomControl(o) {
      HandleMessage(WM_USER + 1, [&count](TMessage&) { ++count; });
    }
  } c(nullptr, posted);
  int ticks = 0;
  TTimer timer(nullptr);
  timer.SetInterval(1);
  timer.SetOnTimer([&](TObject*) { ++ticks; });
  PostMessage(c.GetHandle(), WM_USER + 1, 0, 0);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  while (std::chrono::steady_clock::now() < end) Application->KeepWindowsPainted();
  EXPECT_GT(ticks, 0);
  EXPECT_EQ(posted, 0);
  timer.SetEnabled(false);
  EXPECT_TRUE(RunUntil([&] { return posted == 1; }));
}

TEST_F(QtBackendTest, AWindowThatPaintsNothingShowsItsColourNotStaleMemory) {
  // Windowed controls such as tool bars paint no background of their own; what shows between
  // their buttons must be the control's colour.
  TForm form(nullptr);
  TWinControl* bare = ShowBareControl(form, clRed);
  ASSERT_NE(bare, nullptr);
  Application->ProcessMessages();
  TPoint origin = bare->ClientToScreen(TPoint{0, 0});
  TScreenImage image;
  ASSERT_TRUE(Services().ScreenGrab->Grab(Bounds(origin.X, origin.Y, 60, 40), image));
  ASSERT_FALSE(image.Pixels.empty());
  size_t other = 0;
  for (uint32_t p : image.Pixels) other += (p & 0xFFFFFF) != 0xFF0000;
  EXPECT_EQ(other, 0u);
}

// A program cursor that stands for a system cursor shows that cursor; one with pixels shows them.
TEST_F(QtBackendTest, ProgramCursorsShowTheSystemCursorOrTheirImage) {
  TCursorImage arrow;
  arrow.Width = arrow.Height = 2;
  arrow.Pixels.assign(4, 0xFF000000u);
  Screen().SetCursorImage(71, SystemCursorImage(crHandPoint));
  Screen().SetCursorImage(72, arrow);
  TForm form(nullptr);
  TWinControl* pane = ShowBareControl(form);
  ASSERT_NE(pane, nullptr);
  auto shown = [&](Qt::CursorShape shape) {
    for (QWidget* w : QApplication::topLevelWidgets())
      for (QWidget* c : w->findChildren<QWidget*>())
        if (c->testAttribute(Qt::WA_SetCursor) && c->cursor().shape() == shape) return true;
    return false;
  };
  ASSERT_NE(pane->Widget(), nullptr);
  pane->Widget()->SetCursorShape(71);  // as a document asks its host control
  EXPECT_TRUE(shown(Qt::PointingHandCursor));
  pane->Widget()->SetCursorShape(72);
  EXPECT_TRUE(shown(Qt::BitmapCursor));
  EXPECT_FALSE(shown(Qt::PointingHandCursor));
}

// A disabled tool button shows the toolkit's disabled look, and can be read: its text stands
// apart from the bar's background (not grey on a grey of nearly the same shade).
TEST_F(QtBackendTest, ADisabledToolButtonCanBeRead) {
  TForm form(nullptr);
  form.SetBounds(20, 20, 300, 80);
  auto* bar = new TToolBar(&form);
  bar->SetParent(&form);
  bar->SetAlign(alTop);
  auto* cut = new TToolButton(&form);
  cut->SetHint("剪切");
  cut->SetParent(bar);
  cut->SetEnabled(false);
  bar->ButtonsChanged();
  form.Show();
  TRect shown;
  ASSERT_TRUE(RunUntil([&] { return bar->Widget() && bar->Widget()->NativeItemRect(cut, shown); }));
  Application->ProcessMessages();
  TScreenImage image;
  ASSERT_TRUE(Services().ScreenGrab->Grab(shown, image));
  ASSERT_FALSE(image.Pixels.empty());
  auto grey = [](uint32_t p) { return int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF); };
  std::map<int, int> shades;
  for (uint32_t p : image.Pixels) ++shades[grey(p)];
  const int background =
      std::max_element(shades.begin(), shades.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  int text = 0;
  for (uint32_t p : image.Pixels) text += std::abs(grey(p) - background) >= 3 * 35;
  EXPECT_GT(text, 20) << "the disabled caption does not stand apart from the background";
}

// The keyboard reaches the menu bar: a menu's own key (Alt and a letter) drops that menu down,
// F10 the first one; the keys come as the window system gives them to the window.
TEST_F(QtBackendTest, TheMenuBarOpensFromTheKeyboard) {
  auto* form = Application->CreateForm<TForm>();
  auto* menu = new TMainMenu(form);
  AddItem(form, AddItem(form, menu->Items(), "文件", TShortCut(scAlt | 'F')), "导入文件");
  AddItem(form, AddItem(form, menu->Items(), "编辑", TShortCut(scAlt | 'E')), "复制");
  QMenuBar* bar = ShowMenuBar(form, menu);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->actions().size(), 2);
  EXPECT_EQ(bar->actions()[1]->text(), QString::fromUtf8("编辑"));  // the key is not shown
  auto* window = dynamic_cast<QWidget*>(form->Widget());
  ASSERT_NE(window, nullptr);
  auto press = [&](int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(window, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(window, &up);
  };
  press(Qt::Key_E, Qt::AltModifier);
  QMenu* edit = bar->actions()[1]->menu();
  EXPECT_TRUE(RunUntil([&] { return edit->isVisible(); }));
  edit->hide();
  Application->ProcessMessages();
  press(Qt::Key_F10, Qt::NoModifier);
  QMenu* file = bar->actions()[0]->menu();
  EXPECT_TRUE(RunUntil([&] { return file->isVisible(); }));
  file->hide();
}

// A double click on a line of a list box reaches the list (the first click's selection must not
// make the list's lines anew under the second).
TEST_F(QtBackendTest, ADoubleClickOnAListLineReachesTheList) {
  TForm form(nullptr);
  form.SetBounds(20, 20, 200, 160);
  auto* list = new TListBox(&form);
  list->SetParent(&form);
  list->SetBounds(0, 0, 180, 120);
  for (const char* s : {"买卖合同", "\t设备采购合同"}) list->Items().Add(s);
  int doubleClicks = 0;
  list->OnDblClick = [&](TObject*) { ++doubleClicks; };
  form.Show();
  Application->ProcessMessages();
  auto* view = ShownWidget<QListWidget>();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->count(), 2);
  const QPointF at = view->visualItemRect(view->item(1)).center();
  auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
    QMouseEvent e(type, at, view->viewport()->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &e);
    Application->ProcessMessages();
  };
  send(QEvent::MouseButtonPress, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
  send(QEvent::MouseButtonDblClick, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
  EXPECT_EQ(list->GetItemIndex(), 1);
  EXPECT_EQ(doubleClicks, 1);
}

// Showing a form makes its window once: making it anew would hide it, and a window manager
// would take it for a new window and forget how it was placed (maximised).
TEST_F(QtBackendTest, AFormIsShownWithoutBeingMadeTwice) {
  auto* form = Application->CreateForm<TForm>();
  form->SetBounds(0, 0, 400, 300);
  form->SetWindowState(wsMaximized);
  struct THides : QObject {
    int Count = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
      auto* w = qobject_cast<QWidget*>(o);
      Count += e->type() == QEvent::Hide && w && w->isWindow();
      return false;
    }
  } hides;
  qApp->installEventFilter(&hides);
  form->Show();
  Application->ProcessMessages();
  qApp->removeEventFilter(&hides);
  auto* window = dynamic_cast<QWidget*>(form->Widget());
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(hides.Count, 0);
}

// A key whose menu shortcut frees the control it was pressed in (as "全选" closes the cell editor)
// is the last the control hears of it: its character goes nowhere, and so does the release.
TEST_F(QtBackendTest, AControlFreedByTheShortcutOfItsKeyGetsNoMoreOfTheKey) {
  TForm form(nullptr);
  std::vector<Cardinal> log;
  auto* control = new TMessageLoggingControl(&form, log);
  control->SetParent(&form);
  control->SetBounds(10, 10, 100, 60);
  auto* menu = new TMainMenu(&form);
  TMenuItem* selectAll = AddItem(&form, AddItem(&form, menu->Items(), "编辑"), "全选", TShortCut(scCtrl | 'A'));
  selectAll->OnClick = [&](TObject*) {
    TControl* doomed = control;
    control = nullptr;
    delete doomed;
  };
  ASSERT_NE(ShowMenuBar(&form, menu), nullptr);
  QWidget* client = ClientWidgetOf(*control);
  ASSERT_NE(client, nullptr);
  QPointer<QWidget> clientAlive(client);
  QKeyEvent ctrlA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
  QApplication::sendEvent(client, &ctrlA);
  EXPECT_EQ(control, nullptr);
  EXPECT_TRUE(clientAlive.isNull());
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), Cardinal(WM_KEYDOWN));
  EXPECT_EQ(std::count(log.begin(), log.end(), Cardinal(WM_CHAR)), 0);
  Application->ProcessMessages();
}

// A toolkit edit box freed by its own key handlers: by KeyDown (the character and the toolkit's
// own handling of the key never come), by KeyUp (the toolkit's edit does not get the release).
TEST_F(QtBackendTest, AnEditFreedByItsKeyHandlersTakesTheKeyWithIt) {
  for (const bool onRelease : {false, true}) {
    SCOPED_TRACE(onRelease ? "KeyUp" : "KeyDown");
    TForm form(nullptr);
    form.SetBounds(20, 20, 200, 120);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    int characters = 0;
    // The handler is part of the edit: it touches nothing of its own after the deletion.
    auto free = [&](TObject*, Word&, TShiftState) {
      TEdit* doomed = edit;
      edit = nullptr;
      delete doomed;
    };
    (onRelease ? edit->OnKeyUp : edit->OnKeyDown) = free;
    edit->OnKeyPress = [&](TObject*, char&) { ++characters; };
    form.Show();
    Application->ProcessMessages();
    auto* line = ShownWidget<QLineEdit>();
    ASSERT_NE(line, nullptr);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(line, &down);
    if (onRelease) {
      ASSERT_NE(edit, nullptr);
      EXPECT_EQ(characters, 1);
      QKeyEvent up(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
      QApplication::sendEvent(line, &up);
    }
    EXPECT_EQ(edit, nullptr);
    EXPECT_EQ(characters, onRelease ? 1 : 0);
    Application->ProcessMessages();
  }
}

// A mouse button whose first event frees the control (a double click that closes what was
// clicked, a release that does) is the last the control hears of it: no MouseDown after the
// DblClick, no Click and no context menu after the MouseUp.
TEST_F(QtBackendTest, AControlFreedByAMouseEventGetsNoMoreOfTheButton) {
  struct TCase {
    QEvent::Type Type;
    Qt::MouseButton Button;
  };
  for (const TCase& c : {TCase{QEvent::MouseButtonDblClick, Qt::LeftButton},
                         TCase{QEvent::MouseButtonRelease, Qt::LeftButton},
                         TCase{QEvent::MouseButtonRelease, Qt::RightButton}}) {
    SCOPED_TRACE(int(c.Type) * 10 + int(c.Button));
    TForm form(nullptr);
    form.SetBounds(20, 20, 200, 120);
    std::vector<Cardinal> log;
    auto* control = new TMessageLoggingControl(&form, log);
    control->SetParent(&form);
    control->SetBounds(10, 10, 100, 60);
    int after = 0;
    auto free = [&] {
      TControl* doomed = control;
      control = nullptr;
      delete doomed;
    };
    if (c.Type == QEvent::MouseButtonDblClick) {
      control->OnDblClick = [&](TObject*) { free(); };
      control->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, Integer, Integer) { ++after; };
    } else {
      control->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, Integer, Integer) { free(); };
      control->OnClick = [&](TObject*) { ++after; };
      control->OnContextPopup = [&](TObject*, TPoint, bool& handled) {
        ++after;
        handled = true;
      };
    }
    form.Show();
    Application->ProcessMessages();
    QWidget* client = ClientWidgetOf(*control);
    ASSERT_NE(client, nullptr);
    const QPointF at(20, 20);
    auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
      QMouseEvent e(type, at, client->mapToGlobal(at), c.Button, held, Qt::NoModifier);
      QApplication::sendEvent(client, &e);
    };
    if (c.Type == QEvent::MouseButtonDblClick) {
      send(QEvent::MouseButtonDblClick, c.Button);
    } else {
      send(QEvent::MouseButtonPress, c.Button);
      send(QEvent::MouseButtonRelease, Qt::NoButton);
    }
    EXPECT_EQ(control, nullptr);
    EXPECT_EQ(after, 0);
    Application->ProcessMessages();
  }
}

// A form sized by its program once it shows (a capture form over the whole screen sizes itself
// when shown) has that size, whatever its border; so has one sized again later.
TEST_F(QtBackendTest, AFormOfAFixedSizeTakesTheSizeItsProgramGivesIt) {
  for (TFormBorderStyle border : {bsNone, bsDialog, bsSingle, bsSizeable}) {
    SCOPED_TRACE(int(border));
    TForm form(nullptr);
    form.SetBorderStyle(border);
    form.SetBounds(0, 0, 320, 240);
    form.OnShow = [&](TObject*) { form.SetBounds(0, 0, 700, 500); };
    form.Show();
    Application->ProcessMessages();
    auto* window = dynamic_cast<QWidget*>(form.Widget());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->width(), 700);
    EXPECT_EQ(window->height(), 500);
    form.SetBounds(0, 0, 400, 300);
    Application->ProcessMessages();
    EXPECT_EQ(window->width(), 400);
    EXPECT_EQ(window->height(), 300);
    EXPECT_EQ(form.GetWidth(), 400);
    EXPECT_EQ(form.GetHeight(), 300);
    form.Hide();
    Application->ProcessMessages();
  }
}

}  // namespace
}  // namespace kx
