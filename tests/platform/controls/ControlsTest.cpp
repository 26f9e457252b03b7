// Controls, forms and services driven headless through messages and the recording services.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls/Dialogs.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Menus.h"
#include "platform/controls/StdCtrls.h"

namespace kx {
namespace {

// Records every mouse and key event it receives as one line of text, so that a test can compare
// both the order and the arguments with a single list.
class EventLog : public TCustomControl {
 public:
  explicit EventLog(TComponent* owner) : TCustomControl(owner) {
    OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, Integer x, Integer y) {
      Add("down", b, s, x, y);
    };
    OnMouseUp = [this](TObject*, TMouseButton b, TShiftState s, Integer x, Integer y) {
      Add("up", b, s, x, y);
    };
    OnClick = [this](TObject*) { Log.push_back("click"); };
    OnDblClick = [this](TObject*) { Log.push_back("dblclick"); };
    OnKeyDown = [this](TObject*, Word& k, TShiftState s) {
      Log.push_back("keydown " + std::to_string(k) + " " + std::to_string(s));
    };
    OnKeyPress = [this](TObject*, char& k) { Log.push_back(std::string("keypress ") + k); };
    OnKeyUp = [this](TObject*, Word& k, TShiftState) { Log.push_back("keyup " + std::to_string(k)); };
  }
  // Formats a press or release as name, button, shift state and position: "down 0 9 10,20" is the
  // left button with shift state 9 at (10, 20).
  void Add(const char* what, TMouseButton b, TShiftState s, Integer x, Integer y) {
    Log.push_back(std::string(what) + " " + std::to_string(b) + " " + std::to_string(s) + " " +
                  std::to_string(x) + "," + std::to_string(y));
  }
  std::vector<std::string> Log;
};

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitApplication();
    // The recording services stand in for dialogs, clipboard, links and sound. They are installed
    // after InitApplication, and rec is used by the tests both to script answers and to read what
    // was asked for.
    rec = &InstallRecordingServices();
  }
  void TearDown() override { DoneApplication(); }
  TRecordingServices* rec = nullptr;
};

// A click needs press and release of the left button inside the control, and is reported after the
// release. A double click message gives dblclick first, then its own press, and no further click
// on release.
TEST_F(ControlsTest, MouseEventsArriveInTheFrameworksOrder) {
  EventLog c(nullptr);
  c.SetBounds(0, 0, 100, 50);
  c.DeliverMessage(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MakeLParam(10, 20));
  c.DeliverMessage(WM_LBUTTONUP, MK_SHIFT, MakeLParam(11, 21));
  c.DeliverMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MakeLParam(11, 21));
  c.DeliverMessage(WM_LBUTTONUP, 0, MakeLParam(11, 21));
  // A press inside released outside is no click; a right press is never a click.
  c.DeliverMessage(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(10, 20));
  // The control is 100 wide, so x = 200 lies outside; the release still arrives, but without a
  // click.
  c.DeliverMessage(WM_LBUTTONUP, 0, MakeLParam(200, 20));
  c.DeliverMessage(WM_RBUTTONDOWN, MK_RBUTTON, MakeLParam(1, 2));
  c.DeliverMessage(WM_RBUTTONUP, 0, MakeLParam(1, 2));
  // The shift state is a sum of flags: 1 for Shift, 8 and 16 for the left and right button, 64 for
  // a double click. So 9 is the left button with Shift, and 72 is the left button of a double
  // click.
  std::vector<std::string> expected = {
      "down 0 9 10,20",  "up 0 1 11,21",   "click",        "dblclick",
      "down 0 72 11,21", "up 0 0 11,21",   "down 0 8 10,20", "up 0 0 200,20",
      "down 1 16 1,2",   "up 1 0 1,2"};
  EXPECT_EQ(c.Log, expected);
  // Each release must give up the capture taken by the press, or later mouse input would still go
  // to this control.
  EXPECT_EQ(GetCaptureControl(), nullptr);
}

TEST_F(ControlsTest, KeyEventsAndKeyPreview) {
  TForm form(nullptr);
  form.KeyPreview = true;
  std::vector<std::string> formLog;
  form.OnKeyDown = [&](TObject*, Word& k, TShiftState) {
    formLog.push_back("form keydown " + std::to_string(k));
    if (k == VK_F2) k = 0;  // the form keeps F2 to itself
  };
  auto* c = new EventLog(&form);
  // Passing the form to the constructor makes it the owner only. The parent link set here is what
  // places the control in the form.
  c->SetParent(&form);
  // The key message carries no modifier keys; handlers take them from this global state, which is
  // therefore reset before the next message. Ctrl appears in the log as 4.
  SetKeyboardShift(ssCtrl);
  c->DeliverMessage(WM_KEYDOWN, 'A', 0);
  SetKeyboardShift(0);
  c->DeliverMessage(WM_CHAR, 'a', 0);
  c->DeliverMessage(WM_KEYUP, 'A', 0);
  c->DeliverMessage(WM_KEYDOWN, VK_F2, 0);
  // F2 is 113. The form sees it first and sets it to 0, so it is in the form's log but not here.
  EXPECT_EQ(c->Log, (std::vector<std::string>{"keydown 65 4", "keypress a", "keyup 65"}));
  EXPECT_EQ(formLog, (std::vector<std::string>{"form keydown 65", "form keydown 113"}));
}

TEST_F(ControlsTest, MouseOverAGraphicChildGoesToTheChild) {
  TCustomControl host(nullptr);
  host.SetBounds(0, 0, 200, 200);
  auto* box = new TGraphicControl(&host);
  box->SetParent(&host);
  // A graphic control has no window, so the host receives the messages and finds the child by its
  // bounds, from (50, 60) to (70, 80).
  box->SetBounds(50, 60, 20, 20);
  std::vector<std::string> log;
  box->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, Integer x, Integer y) {
    log.push_back("box down " + std::to_string(x) + "," + std::to_string(y));
  };
  box->OnClick = [&](TObject*) { log.push_back("box click"); };
  host.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, Integer x, Integer y) {
    log.push_back("host down " + std::to_string(x) + "," + std::to_string(y));
  };
  host.DeliverMessage(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(55, 65));
  // In the child's coordinates this is (40, 30), outside its 20 by 20 area, so neither a box click
  // nor a host event is logged.
  host.DeliverMessage(WM_LBUTTONUP, 0, MakeLParam(90, 90));  // captured: still the child's
  host.DeliverMessage(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 6));
  host.DeliverMessage(WM_LBUTTONUP, 0, MakeLParam(5, 6));
  // Positions are relative to the receiver: (55, 65) in the host is (5, 5) in the box.
  EXPECT_EQ(log, (std::vector<std::string>{"box down 5,5", "host down 5,6"}));
}

TEST_F(ControlsTest, WheelNotchesBecomeWheelDownAndUp) {
  EventLog c(nullptr);
  std::vector<std::string> log;
  c.OnMouseWheelDown = [&](TObject*, TShiftState, TPoint, bool& h) { log.push_back("wd"); h = true; };
  c.OnMouseWheelUp = [&](TObject*, TShiftState, TPoint, bool& h) { log.push_back("wu"); h = true; };
  auto wheel = [&](Integer delta) {
    // The distance is the signed high word of wParam. The casts through SmallInt and Word keep the
    // bit pattern of a negative value and stop its sign from spreading into the upper bits.
    return c.DeliverMessage(WM_MOUSEWHEEL, WPARAM(Word(SmallInt(delta))) << 16, 0);
  };
  // A notch is 120 units. The result is 1 when at least one event was handled; an incomplete notch
  // gives 0 and is kept, so 60 and 60 make one upward event.
  EXPECT_EQ(wheel(-120), 1);
  EXPECT_EQ(wheel(60), 0);  // half a notch waits for the rest
  EXPECT_EQ(wheel(60), 1);
  // Two whole notches in one message raise the event twice.
  EXPECT_EQ(wheel(-240), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"wd", "wu", "wd", "wd"}));
}

// With a page, the last position is Max - Page + 1: 99 - 10 + 1 = 90, and 100000 - 100 + 1 =
// 99901. The page is limited to the number of units in the range, so 50 over 0 to 9 becomes 10. A
// page that covers the range hides the bar, unless SIF_DISABLENOSCROLL asks for a visible but
// disabled one.
TEST_F(ControlsTest, ScrollInfoArithmetic) {
  TCustomControl c(nullptr);
  struct Case {
    Integer Min, Max, Page, Pos;
    Cardinal Mask;
    Integer ExpectPage, ExpectPos;
    bool Visible, Enabled;
  } cases[] = {
      {0, 99, 10, 50, SIF_ALL, 10, 50, true, true},
      {0, 99, 10, 95, SIF_ALL, 10, 90, true, true},  // the last page ends at Max
      {0, 99, 10, -5, SIF_ALL, 10, 0, true, true},
      {0, 99, 0, 99, SIF_ALL, 0, 99, true, true},    // no page: Max itself
      {0, 9, 50, 3, SIF_ALL, 10, 0, false, false},   // page limited to the range
      {0, 1, 2, 0, SIF_ALL, 2, 0, false, false},     // the hidden-bar form
      {0, 9, 10, 0, SIF_ALL | SIF_DISABLENOSCROLL, 10, 0, true, false},
      {10, 20, 5, 0, SIF_ALL, 5, 10, true, true},
      {0, 100000, 100, 99950, SIF_ALL, 100, 99901, true, true},  // beyond 16 bits
  };
  for (const Case& k : cases) {
    TScrollInfo si;
    si.fMask = k.Mask;
    si.nMin = k.Min;
    si.nMax = k.Max;
    si.nPage = Cardinal(k.Page);
    si.nPos = k.Pos;
    // The result is the position after clamping, and reading the values back must show the same
    // one.
    Integer pos = c.SetScrollInfo(SB_VERT, si, true);
    TScrollInfo out;
    out.fMask = SIF_ALL;
    ASSERT_TRUE(c.GetScrollInfo(SB_VERT, out));
    // Names the failing row by its maximum, page and position, as the rows have no label.
    SCOPED_TRACE(std::to_string(k.Max) + "/" + std::to_string(k.Page) + "/" + std::to_string(k.Pos));
    EXPECT_EQ(pos, k.ExpectPos);
    EXPECT_EQ(out.nPos, k.ExpectPos);
    EXPECT_EQ(Integer(out.nPage), k.ExpectPage);
    EXPECT_EQ(c.ScrollBarVisible(SB_VERT), k.Visible);
    EXPECT_EQ(c.ScrollBarEnabled(SB_VERT), k.Enabled);
  }
  // SIF_POS alone keeps range and page and clamps against them.
  TScrollInfo si;
  si.fMask = SIF_ALL;
  si.nMax = 49;
  si.nPage = 10;
  c.SetScrollInfo(SB_HORZ, si, true);
  EXPECT_EQ(c.SetScrollPos(SB_HORZ, 100, true), 0);  // answers the old position
  // 100 is clamped to 49 - 10 + 1 = 40.
  EXPECT_EQ(c.GetScrollPos(SB_HORZ), 40);
}

// The control that had the keyboard when a modal form opened has it again when the form has
// closed; one that the form's work freed meanwhile is left alone.
TEST_F(ControlsTest, AModalFormGivesTheKeyboardBackWhenItCloses) {
  auto* main = CreateForm<TForm>(nullptr);
  auto* text = new TEdit(main);
  text->SetParent(main);
  main->Show();
  text->SetFocus();
  auto* dialog = CreateForm<TForm>(nullptr);
  auto* field = new TEdit(dialog);
  field->SetParent(dialog);
  bool fieldHadTheKeyboard = false;
  // A script runs in place of the modal loop, while the dialog is shown, and each ShowModal uses
  // up one. Here the script's return value is the modal result.
  rec->Dialogs.ModalScripts.push_back([&](TForm&) {
    fieldHadTheKeyboard = field->Focused();
    return mrOk;
  });
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_TRUE(fieldHadTheKeyboard);
  EXPECT_EQ(TWinControl::FocusedControl(), text);

  rec->Dialogs.ModalScripts.push_back([&](TForm&) {
    // Frees the control that focus would return to. The form must have forgotten it by the time
    // the dialog closes, so the expected focus is null.
    delete text;
    return mrOk;
  });
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(TWinControl::FocusedControl(), nullptr);
  // The dialog has no owner and closing it does not free it, so the test deletes it.
  delete dialog;
  delete main;
}

TEST_F(ControlsTest, ModalFormAnswersThroughTheRecordingService) {
  auto* form = CreateForm<TForm>(nullptr);
  form->SetCaption("Options");
  std::vector<std::string> log;
  form->OnShow = [&](TObject*) { log.push_back("show"); };
  form->OnClose = [&](TObject*, TCloseAction&) { log.push_back("close"); };
  rec->Dialogs.ModalScripts.push_back([&](TForm& f) {
    log.push_back(f.GetVisible() && f.Modal() ? "running" : "not running");
    // Returning mrNone leaves the decision to ModalResult, as when a button on the form sets it.
    f.ModalResult = mrOk;
    return mrNone;
  });
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_FALSE(form->GetVisible());
  EXPECT_EQ(log, (std::vector<std::string>{"show", "running", "close"}));
  // Unscripted: cancelled.
  EXPECT_EQ(form->ShowModal(), mrCancel);
  ASSERT_EQ(rec->Dialogs.Calls.size(), 2u);
  EXPECT_EQ(rec->Dialogs.Calls[0].Kind, "Modal");
  EXPECT_EQ(rec->Dialogs.Calls[0].Caption, "Options");
  delete form;

  // Answers are used up one by one. When none is left, the message box gives IDCANCEL, the Yes/No
  // question mrNo and the input box its default text unchanged.
  rec->Dialogs.MessageAnswers.push_back(IDYES);
  EXPECT_EQ(MessageBox("Save?", "App", MB_YESNOCANCEL), IDYES);
  EXPECT_EQ(MessageBox("Save?", "App", MB_YESNOCANCEL), IDCANCEL);
  EXPECT_EQ(MessageDlg("Go on?", mtConfirmation, mbYes | mbNo), mrNo);
  rec->Dialogs.InputAnswers.push_back([](std::string& v) { v += "2"; return true; });
  EXPECT_EQ(InputBox("Name", "Enter", "x"), "x2");
  EXPECT_EQ(InputBox("Name", "Enter", "x"), "x");
}

TEST_F(ControlsTest, CommonDialogsRunThroughTheService) {
  TOpenDialog open(nullptr);
  // A filter is a list of description and pattern pairs separated by bars, so four parts make two
  // entries.
  open.Filter = "Templates (*.raf)|*.raf|All files (*.*)|*.*";
  EXPECT_EQ(open.FilterPairs().size(), 2u);
  EXPECT_EQ(open.FilterPairs()[1].second, "*.*");
  // A name typed without an extension gets the chosen entry's, else the default one.
  open.Filter += "|Html (*.html;*.htm)|*.html;*.htm|Any|*";
  open.DefaultExt = "rtf";
  // The index counts from 1. Entry 1 gives raf, and entry 3 the first of its two patterns, html.
  // Entries 2 and 4 match any name and name no extension, and 0 and 9 are outside the list, so
  // these four fall back to rtf.
  const std::vector<std::pair<Integer, std::string>> exts = {
      {1, "raf"}, {2, "rtf"}, {3, "html"}, {4, "rtf"}, {0, "rtf"}, {9, "rtf"}};
  for (const auto& [index, ext] : exts) EXPECT_EQ(open.DefaultExtFor(index), ext) << index;
  rec->Dialogs.DialogScripts.push_back([](TCommonDialog& d) {
    // The cast holds because the script runs for the TOpenDialog executed just below and is then
    // used up.
    auto& o = static_cast<TOpenDialog&>(d);
    o.FileName = "/tmp/a.raf";
    o.FilterIndex = 2;
    return true;
  });
  EXPECT_TRUE(open.Execute());
  EXPECT_EQ(open.FileName, "/tmp/a.raf");
  EXPECT_EQ(open.FilterIndex, 2);

  TReplaceDialog replace(nullptr);
  std::vector<TFindOptions> seen;
  // Copies the options while the event runs, since the next action changes them: finding sets
  // frFindNext, replacing all sets frReplaceAll in its place.
  replace.OnFind = [&](TObject*) { seen.push_back(replace.Options); };
  replace.OnReplace = [&](TObject*) { seen.push_back(replace.Options); };
  EXPECT_TRUE(replace.Execute());  // modeless: answers at once
  EXPECT_TRUE(replace.Showing());
  replace.DoFind();
  replace.DoReplace(true);
  EXPECT_EQ(seen, (std::vector<TFindOptions>{frDown | frFindNext, frDown | frReplaceAll}));
}

TEST_F(ControlsTest, FormCloseQueryAndMainFormEndsTheApplication) {
  // The first form created through Application becomes the main form, so the order of these two
  // lines matters.
  auto* main = Application->CreateForm<TForm>();
  auto* other = Application->CreateForm<TForm>();
  EXPECT_EQ(Application->GetMainForm(), main);
  bool allow = false;
  // The handler reads allow through a reference, so the same form first refuses to close and later
  // agrees.
  other->OnCloseQuery = [&](TObject*, bool& can) { can = allow; };
  other->Show();
  other->Close();
  EXPECT_TRUE(other->GetVisible());
  allow = true;
  other->Close();
  EXPECT_FALSE(other->GetVisible());
  main->Show();
  main->Close();
  EXPECT_TRUE(Application->Terminated());
}

TEST_F(ControlsTest, FocusMovesWithEnterAndExit) {
  TForm form(nullptr);
  auto* a = new TCustomControl(&form);
  auto* b = new TCustomControl(&form);
  a->SetParent(&form);
  b->SetParent(&form);
  form.Show();
  std::vector<std::string> log;
  // Only the exit of a and the entry of b are logged, so giving a the focus first adds nothing to
  // the list.
  a->OnExit = [&](TObject*) { log.push_back("a exit"); };
  b->OnEnter = [&](TObject*) { log.push_back("b enter"); };
  a->SetFocus();
  b->SetFocus();
  EXPECT_TRUE(b->Focused());
  EXPECT_EQ(form.GetActiveControl(), b);
  EXPECT_EQ(log, (std::vector<std::string>{"a exit", "b enter"}));
  // Hiding the focused control takes the focus away, and a hidden control cannot receive it.
  b->SetVisible(false);
  EXPECT_EQ(TWinControl::FocusedControl(), nullptr);
  EXPECT_FALSE(b->CanFocus());
}

TEST_F(ControlsTest, AlignPlacesChildrenInOrder) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 400, 300);
  auto* top = new TCustomControl(&form);
  auto* bottom = new TCustomControl(&form);
  auto* client = new TCustomControl(&form);
  for (auto* c : {top, bottom, client}) c->SetParent(&form);
  top->SetHeight(30);
  top->SetAlign(alTop);
  bottom->SetHeight(20);
  bottom->SetAlign(alBottom);
  client->SetAlign(alClient);
  // The client control gets what the other two leave: 30 at the top, and 300 - 20 = 280 as its
  // lower edge.
  EXPECT_EQ(client->BoundsRect(), Rect(0, 30, 400, 280));
  // A new form size must place all the children again while the fixed heights stay: the bottom
  // control starts at 200 - 20 = 180.
  form.SetBounds(0, 0, 500, 200);
  EXPECT_EQ(bottom->BoundsRect(), Rect(0, 180, 500, 200));
  EXPECT_EQ(client->BoundsRect(), Rect(0, 30, 500, 180));
}

TEST_F(ControlsTest, MenuShortcutsAndRadioGroups) {
  TForm form(nullptr);
  auto* menu = new TMainMenu(&form);
  form.SetMenu(menu);
  auto* file = new TMenuItem(&form);
  file->SetCaption("文件");
  menu->Items()->Add(file);
  auto* save = new TMenuItem(&form);
  save->SetShortCut(ShortCut('S', ssCtrl));
  int saves = 0;
  save->OnClick = [&](TObject*) { ++saves; };
  file->Add(save);
  auto* c = new TCustomControl(&form);
  c->SetParent(&form);
  SetKeyboardShift(ssCtrl);
  // The key goes to an ordinary control inside the form and must still reach the form's menu, with
  // the Ctrl state set beforehand.
  c->DeliverMessage(WM_KEYDOWN, 'S', 0);
  SetKeyboardShift(0);
  EXPECT_EQ(saves, 1);
  save->SetEnabled(false);
  EXPECT_FALSE(menu->IsShortCut('S', ssCtrl));
  // The menu's opening event runs before its shortcut and decides whether the item is enabled.
  bool allow = true;
  file->OnClick = [&](TObject*) { save->SetEnabled(allow); };
  // The item is still disabled from above. The handler of its parent menu enables it in time, so
  // the shortcut is taken and saves becomes 2.
  EXPECT_TRUE(menu->IsShortCut('S', ssCtrl));
  EXPECT_EQ(saves, 2);
  allow = false;
  EXPECT_FALSE(menu->IsShortCut('S', ssCtrl));
  EXPECT_EQ(saves, 2);
  // Removes the handler, so that it no longer switches save on or off in the rest of the test.
  file->OnClick = nullptr;
  EXPECT_EQ(ShortCutToText(ShortCut(VK_DELETE, ssShift | ssCtrl)), "Shift+Ctrl+Del");

  TMenuItem* r[3];
  for (auto*& item : r) {
    item = new TMenuItem(&form);
    item->SetRadioItem(true);
    // The three items share a parent and a group index, so checking the last one clears the first.
    item->SetGroupIndex(1);
    file->Add(item);
  }
  r[0]->SetChecked(true);
  r[2]->SetChecked(true);
  EXPECT_FALSE(r[0]->GetChecked());
  EXPECT_TRUE(r[2]->GetChecked());
}

// A text box keeps its own editing keys (paste, select all, ...) from the form's menu, whose
// items with those keys act on the document: other keys and other controls still reach the menu.
TEST_F(ControlsTest, TextBoxesKeepTheirEditingKeysFromTheMenuShortcuts) {
  TForm form(nullptr);
  auto* menu = new TMainMenu(&form);
  form.SetMenu(menu);
  auto* edit = new TMenuItem(&form);
  menu->Items()->Add(edit);
  std::string ran;
  for (const auto& [key, shift] : std::vector<std::pair<Word, TShiftState>>{
           {'V', ssCtrl}, {'A', ssCtrl}, {'F', ssCtrl}, {VK_INSERT, ssShift}}) {
    auto* item = new TMenuItem(&form);
    item->SetShortCut(ShortCut(key, shift));
    // The key is captured by value, because the loop variable is gone by the time the item runs.
    // Insert has no letter of its own and is logged as I.
    item->OnClick = [&ran, key](TObject*) { ran += char(key == VK_INSERT ? 'I' : key); };
    edit->Add(item);
  }
  // Sends the four shortcuts to a control and returns the letters of those that reached the menu.
  // "F" means the control kept paste, select all and insert for itself; "VAFI" means it kept none.
  auto keys = [&](TWinControl& c) {
    ran.clear();
    for (const auto& [key, shift] : std::vector<std::pair<Word, TShiftState>>{
             {'V', ssCtrl}, {'A', ssCtrl}, {'F', ssCtrl}, {VK_INSERT, ssShift}}) {
      SetKeyboardShift(shift);
      c.DeliverMessage(WM_KEYDOWN, key, 0);
      SetKeyboardShift(0);
    }
    return ran;
  };
  auto* search = new TEdit(&form);
  search->SetParent(&form);
  EXPECT_EQ(keys(*search), "F");
  auto* keySink = new TEdit(&form);  // takes the keyboard for a drawing
  keySink->SetParent(&form);
  // Turns off the claim on editing keys, so even a TEdit lets them through to the menu.
  keySink->EditsWithTextKeys = false;
  EXPECT_EQ(keys(*keySink), "VAFI");
  auto* fontName = new TComboBox(&form);
  fontName->SetParent(&form);
  EXPECT_EQ(keys(*fontName), "F");
  fontName->Style = csDropDownList;  // no edit field of its own
  EXPECT_EQ(keys(*fontName), "VAFI");
  auto* other = new TCustomControl(&form);
  other->SetParent(&form);
  EXPECT_EQ(keys(*other), "VAFI");
}

TEST_F(ControlsTest, ClipboardRegisteredFormatsAndGrouping) {
  Word raf = RegisterClipboardFormat("RAF");
  // Registered formats have numbers from 0xC000 up. Registering the same name in another case
  // gives the same number, and the first spelling is kept.
  EXPECT_GE(raf, 0xC000);
  EXPECT_EQ(RegisterClipboardFormat("raf"), raf);
  EXPECT_EQ(GetClipboardFormatName(raf), "RAF");
  Word rtf = RegisterClipboardFormat("Rich Text Format");
  // Everything set between Open and Close reaches the service as one change, which is why SetCount
  // is 1 after three formats.
  Clipboard().Open();
  // The length is given because the data contains a zero byte, where the string would otherwise
  // end.
  Clipboard().SetAsHandle(raf, std::string("\x01\x00\x02", 3));
  Clipboard().SetAsHandle(rtf, "{\\rtf1 x}");
  Clipboard().SetAsWideText(u"合同");
  Clipboard().Close();
  EXPECT_EQ(rec->Clipboard.SetCount, 1);
  EXPECT_EQ(Clipboard().GetAsHandle(raf), std::string("\x01\x00\x02", 3));
  EXPECT_EQ(Clipboard().GetAsWideText(), u"合同");
  // A set outside Open replaces the whole content.
  Clipboard().SetAsAnsiText("abc");
  EXPECT_FALSE(Clipboard().HasFormat(raf));
  EXPECT_EQ(Clipboard().GetAsAnsiText(), "abc");
}

// Logs the calls of a drag and answers with fixed effects: copy on entering if the format is
// there, a move while over the control unless Ctrl is held, and a move on dropping.
class RecordingTarget : public TDropTarget {
 public:
  Integer DragEnter(const TDataObject& d, Cardinal, TPoint pt, Integer) override {
    Log.push_back("enter " + std::to_string(pt.X) + "," + std::to_string(pt.Y));
    return d.HasFormat(Format) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  }
  Integer DragOver(Cardinal keys, TPoint, Integer) override {
    Log.push_back("over");
    return (keys & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
  }
  void DragLeave() override { Log.push_back("leave"); }
  Integer Drop(const TDataObject& d, Cardinal, TPoint, Integer) override {
    // The data is fetched during the call and kept as a copy for the test to compare.
    d.GetData(Format, Dropped);
    Log.push_back("drop");
    return DROPEFFECT_MOVE;
  }
  Word Format = 0;
  std::string Dropped;
  std::vector<std::string> Log;
};

TEST_F(ControlsTest, ScriptedDropDeliversTheData) {
  TCustomControl c(nullptr);
  c.SetBounds(0, 0, 100, 100);
  RecordingTarget target;
  target.Format = RegisterClipboardFormat("RAF");
  RegisterDragDrop(c, &target);
  TDataObject data;
  data.Data[target.Format] = "native";
  // The first point gives the enter call, the next one the over call, and the drop follows. The
  // result is what Drop returned, a move.
  Integer effect = ScriptDrop(c, data, 0, {Point(3, 4), Point(5, 6)}, DROPEFFECT_COPY | DROPEFFECT_MOVE);
  EXPECT_EQ(effect, DROPEFFECT_MOVE);
  EXPECT_EQ(target.Dropped, "native");
  EXPECT_EQ(target.Log, (std::vector<std::string>{"enter 3,4", "over", "drop"}));
  RevokeDragDrop(c);
  // With no target registered any more there is nothing to call, and the effect is none.
  EXPECT_EQ(ScriptDrop(c, data, 0, {Point(1, 1)}, DROPEFFECT_COPY), DROPEFFECT_NONE);

  // Starting a drag goes to the service with the data and the allowed effects.
  rec->DragDrop.Answer = DROPEFFECT_COPY;
  EXPECT_EQ(DoDragDrop(data, DROPEFFECT_COPY), DROPEFFECT_COPY);
  EXPECT_EQ(rec->DragDrop.Drags.size(), 1u);
}

// Only http, https and mailto pass, in any case of letters. The web schemes need both slashes and
// mailto needs an address after the colon, so "http:/x" and "mailto:" are refused.
TEST_F(ControlsTest, OnlyWebAndMailLinksAreOpened) {
  struct Case {
    const char* Url;
    bool Opens;
  } cases[] = {{"http://example.com/a", true}, {"HTTPS://example.com", true},
               {"mailto:a@b.c", true},        {"file:///etc/passwd", false},
               {"javascript:alert(1)", false}, {"/usr/bin/xterm", false},
               {"http:/x", false},             {"mailto:", false}};
  for (const Case& k : cases) EXPECT_EQ(OpenLink(k.Url), k.Opens) << k.Url;
  // A refused link must not reach the service at all, so the list holds just the three accepted
  // ones, unchanged.
  EXPECT_EQ(rec->Links.Opened,
            (std::vector<std::string>{"http://example.com/a", "HTTPS://example.com", "mailto:a@b.c"}));
}

TEST_F(ControlsTest, CaretShowAndHideNest) {
  TCustomControl c(nullptr);
  HWND h = c.GetHandle();
  EXPECT_TRUE(CreateCaret(h, 2, 16));
  // A new caret is hidden until it is shown for the first time.
  EXPECT_FALSE(CaretState().Visible());
  ShowCaret(h);
  EXPECT_TRUE(CaretState().Visible());
  // Calls are counted: after one show, two hides need two more shows. The single show that follows
  // is not enough, and the second makes the caret visible.
  HideCaret(h);
  HideCaret(h);
  ShowCaret(h);
  EXPECT_FALSE(CaretState().Visible());
  ShowCaret(h);
  SetCaretPos(5, 7);
  EXPECT_TRUE(CaretState().Visible());
  EXPECT_EQ(CaretState().Pos, Point(5, 7));
  // Destroying the window has to take its caret along, or the state would keep the handle of a
  // window that is gone.
  c.DestroyHandle();
  EXPECT_EQ(CaretState().Owner, 0u);
}

TEST_F(ControlsTest, TheCaretBlinkTimeIsTheProgramsToSet) {
  const Cardinal before = GetCaretBlinkTime();
  EXPECT_TRUE(SetCaretBlinkTime(700));
  EXPECT_EQ(GetCaretBlinkTime(), 700u);
  // Zero is refused and leaves the earlier setting in place.
  EXPECT_FALSE(SetCaretBlinkTime(0));
  EXPECT_EQ(GetCaretBlinkTime(), 700u);
  // The blink time is shared by the whole program, so the old value is put back for the other
  // tests.
  SetCaretBlinkTime(before);
}

TEST_F(ControlsTest, InputMethodMessages) {
  class Ime : public TCustomControl {
   public:
    explicit Ime(TComponent* o) : TCustomControl(o) {
      // Handlers registered here receive the input method messages themselves, so the result text
      // can be read as a whole.
      HandleMessage(WM_IME_STARTCOMPOSITION, [this](TMessage&) { Log.push_back("start"); });
      HandleMessage(WM_IME_COMPOSITION, [this](TMessage& m) {
        Cardinal flags = Cardinal(m.LParam);
        // The flags tell which string the message brings. With a result only the final text is
        // taken, so the log has one compose line, for the two characters of "he".
        if (flags & GCS_RESULTSTR)
          Result = GetCompositionString(GCS_RESULTSTR);
        else
          Log.push_back("compose " + std::to_string(GetCompositionString(GCS_COMPSTR).size()));
      });
      HandleMessage(WM_IME_ENDCOMPOSITION, [this](TMessage&) { Log.push_back("end"); });
    }
    std::vector<std::string> Log;
    WideString Result;
  } c(nullptr);
  c.ImeStartComposition();
  c.ImeComposition(u"he", u"");
  c.ImeComposition(u"", u"合同");
  c.ImeEndComposition();
  EXPECT_EQ(c.Log, (std::vector<std::string>{"start", "compose 2", "end"}));
  EXPECT_EQ(c.Result, u"合同");
}

TEST_F(ControlsTest, BeepGoesThroughTheService) {
  MessageBeep(MB_ICONEXCLAMATION);
  EXPECT_EQ(rec->Beep.Beeps, (std::vector<Cardinal>{MB_ICONEXCLAMATION}));
}

// An exception's message is shown as a sentence: a full stop is added unless it ends with one,
// a Chinese one included.
TEST_F(ControlsTest, AnExceptionIsShownAsOneSentence) {
  // The added mark is the ASCII one even after Chinese text, while a message that ends with the
  // Chinese full stop stays as it is.
  for (const auto& [message, shown] : std::vector<std::pair<std::string, std::string>>{
           {"Cannot open file", "Cannot open file."},
           {"Cannot open file.", "Cannot open file."},
           {"模板库已损坏。", "模板库已损坏。"},
           {"模板库已损坏", "模板库已损坏."}}) {
    // Clears the record so that every message must produce exactly one dialog.
    rec->Dialogs.Calls.clear();
    Application->ShowException(Exception(message));
    ASSERT_EQ(rec->Dialogs.Calls.size(), 1u);
    EXPECT_EQ(rec->Dialogs.Calls[0].Text, shown);
  }
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

TEST_F(ControlsTest, WindowParametersShapeTheClientArea) {
  class Framed : public TCustomControl {
   public:
    using TCustomControl::TCustomControl;

   protected:
    void CreateParams(TCreateParams& p) override {
      // The base class fills in the parameters first; the styles are added to its result.
      TCustomControl::CreateParams(p);
      p.Style |= WS_VSCROLL | WS_HSCROLL;
      p.ExStyle |= WS_EX_CLIENTEDGE;
    }
  } c(nullptr);
  c.SetBounds(0, 0, 200, 100);
  // Without a window the styles have no effect yet, so the client area is the full width.
  EXPECT_EQ(c.ClientWidth(), 200);  // no window yet
  c.HandleNeeded();
  EXPECT_EQ(c.GetCreateParams().ExStyle & WS_EX_CLIENTEDGE, Cardinal(WS_EX_CLIENTEDGE));
  // The client edge takes 2 pixels from each side: 200 - 4 = 196. The scroll bar styles alone take
  // nothing, as neither bar has a range yet.
  EXPECT_EQ(c.ClientWidth(), 196);
  TScrollInfo si;
  si.fMask = SIF_ALL;
  si.nMax = 500;
  si.nPage = 50;
  c.SetScrollInfo(SB_VERT, si, true);
  EXPECT_EQ(c.ClientWidth(), 196 - kScrollBarSize);
  // Only the vertical bar was given a range, so the height loses just the edge: 100 - 4 = 96.
  EXPECT_EQ(c.ClientHeight(), 96);
  c.Perform(WM_SETREDRAW, 0, 0);
  EXPECT_FALSE(c.GetRedraw());
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

TEST_F(ControlsTest, HintsAndPopupMenus) {
  TForm form(nullptr);
  auto* c = new TCustomControl(&form);
  c->SetParent(&form);
  // The part before the bar is the short hint; the part after it is the long one that Application
  // reports.
  c->SetHint("保存|保存当前合同");
  form.SetShowHint(true);  // the control takes it from its parent
  std::vector<std::string> hints;
  Application->OnHint = [&](TObject*) { hints.push_back(Application->GetHint()); };
  c->Perform(CM_MOUSEENTER);
  EXPECT_EQ(Application->HintControl(), c);
  c->Perform(CM_MOUSELEAVE);
  EXPECT_EQ(Application->HintControl(), nullptr);
  // Leaving the control clears the hint, and that change is announced as well, with an empty text.
  EXPECT_EQ(hints, (std::vector<std::string>{"保存当前合同", ""}));
  EXPECT_EQ(GetShortHint(c->GetHint()), "保存");

  auto* popup = new TPopupMenu(&form);
  c->PopupMenu = popup;
  int popups = 0;
  popup->OnPopup = [&](TObject*) { ++popups; };
  c->SetBounds(0, 0, 50, 50);
  c->DeliverMessage(WM_RBUTTONDOWN, MK_RBUTTON, MakeLParam(5, 5));
  c->DeliverMessage(WM_RBUTTONUP, 0, MakeLParam(5, 5));
  // The menu opens once for a press and release of the right button, and remembers the control it
  // was opened for.
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(popup->PopupComponent, c);
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

TEST_F(ControlsTest, UnhandledInputMethodResultArrivesAsAnsiCharacters) {
  EventLog c(nullptr);
  std::string bytes;
  // Replaces the logging handler of EventLog, to collect the raw bytes in place of lines of text.
  c.OnKeyPress = [&](TObject*, char& k) { bytes.push_back(k); };
  c.ImeComposition(u"", u"合A");
  // The control handles no input method messages itself, so the result comes as key presses, one
  // for each GBK byte: two for the Chinese character and one for A. The literal is split so that
  // the A is not read as part of the hex escape.
  EXPECT_EQ(bytes, "\xBA\xCF" "A");
}

}  // namespace
}  // namespace kx
