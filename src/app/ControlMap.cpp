/*
 * Turns a live window into a text file of one fact per line. WriteControlMap writes the window's
 * own lines and its menus, then WriteChildren walks the control tree depth first, and a control it
 * meets may add several lines: rectangle, caption, status, combo value or contract. ContractText
 * flattens a document and calls itself for the cells of a table, so nested tables nest in the
 * output. The file is rewritten from scratch on every call.
 */
#include "app/ControlMap.h"

#include <algorithm>
#include <fstream>

#include "document/model/CustomValue.h"
#include "editor/control/PageWeaver.h"
#include "platform/controls/Backend.h"
#include "platform/controls/ComCtrls.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Menus.h"
#include "platform/controls/Services.h"
#include "platform/controls/StdCtrls.h"
#include "platform/rtl/CodePage.h"
#include "tables/InForm.h"

namespace kx {

namespace {

void WriteRect(std::ofstream& out, const std::string& name, const TRect& r) {
  out << name << ' ' << r.Left << ' ' << r.Top << ' ' << r.Width() << ' ' << r.Height() << '\n';
}

void WriteControl(std::ofstream& out, const std::string& name, TControl& control) {
  // A tool button is where the toolkit shows it on its bar.
  TRect shown;
  // A top window may have no parent, and a parent may have no widget yet; both cases fall through
  // to the control's own coordinates, as does a parent whose widget reports no item rectangle.
  TWinControl* parent = control.GetParent();
  if (parent && parent->Widget() && parent->Widget()->NativeItemRect(&control, shown))
    return WriteRect(out, name, shown);
  const TPoint origin = control.ClientToScreen(Point(0, 0));
  WriteRect(out, name, Bounds(origin.X, origin.Y, control.GetWidth(), control.GetHeight()));
}

// A caption and the room it needs: "text LEFT TOP WIDTH HEIGHT NEEDED CAPTION", for a label
// (its text in its font) and for a button, check box or radio button (as the toolkit shows it).
void WriteCaption(std::ofstream& out, TControl& c) {
  // Stays -1 for kinds of control that have no caption to measure, and for a button without a
  // widget; a measured width of 0 still counts.
  Integer needed = -1;
  if (auto* label = dynamic_cast<TLabel*>(&c))
    needed = label->TextSize().cx;
  else if (auto* button = dynamic_cast<TButtonControl*>(&c); button && button->Widget())
    needed = button->Widget()->CaptionWidth();
  if (needed < 0 || c.GetCaption().empty()) return;
  const TPoint origin = c.ClientToScreen(Point(0, 0));
  // The caption goes last because it may hold blanks: a reader takes six numbers and then the rest
  // of the line.
  out << "text " << origin.X << ' ' << origin.Y << ' ' << c.GetWidth() << ' ' << c.GetHeight() << ' '
      << needed << ' ' << c.GetCaption() << '\n';
}

// A control by its name, else by its caption (":确定"); empty when it has neither or when a
// blank would split the line.
std::string MapName(const TControl& c) {
  const std::string name = !c.GetName().empty()      ? c.GetName()
                           : !c.GetCaption().empty() ? ":" + c.GetCaption()
                                                     : std::string();
  // The blank test covers real names and captions alike: ":Save as" gives an empty result, so the
  // control gets no rectangle line, though WriteCaption still writes its text.
  return name.find(' ') == std::string::npos ? name : std::string();
}

// "shortcut NAME KEYS" for every item under Menu that has a shortcut ("Ctrl+Z", "F11").
void WriteShortCuts(std::ofstream& out, TMenuItem& menu) {
  for (Integer i = 0; i < menu.Count(); ++i) {
    TMenuItem* item = menu.Items(i);
    const std::string keys = ShortCutToText(item->GetShortCut());
    if (!keys.empty() && !item->GetName().empty())
      out << "shortcut " << item->GetName() << ' ' << keys << '\n';
    // Descends whether or not the item itself had a shortcut, since a submenu's title usually has
    // none while its items do.
    WriteShortCuts(out, *item);
  }
}

void WriteChildren(std::ofstream& out, TWinControl& parent) {
  for (Integer i = 0; i < parent.ControlCount(); ++i) {
    TControl* c = parent.Controls(i);
    // Skipping a hidden control also skips everything on it, because the descent is at the end of
    // this loop.
    if (!c->IsShowing()) continue;
    const std::string name = MapName(*c);
    if (!name.empty()) WriteControl(out, name, *c);
    WriteCaption(out, *c);
    if (auto* bar = dynamic_cast<TStatusBar*>(c); bar && bar->GetSimplePanel())
      out << "status " << bar->GetSimpleText() << '\n';
    else if (bar)
      for (Integer i = 0; i < bar->PanelCount(); ++i)
        if (!bar->Panel(i).Text.empty()) out << "panel " << i << ' ' << bar->Panel(i).Text << '\n';
    if (auto* combo = dynamic_cast<TComboBox*>(c); combo && !name.empty())
      out << "value " << name << ' ' << combo->GetText() << '\n';
    // Only the outermost editor writes a contract line; an editor open inside a table cell is
    // covered by its root's text, which includes the cells.
    if (auto* editor = dynamic_cast<TCusPageWeaver*>(c); editor && editor->GetRootEditor() == editor)
      out << "contract " << ContractText(*editor->GetValue()) << '\n';
    if (auto* w = dynamic_cast<TWinControl*>(c)) WriteChildren(out, *w);
  }
}

}  // namespace

std::string ContractText(TkxCustomValue& document) {
  std::string s;
  for (Integer i = 0; i < document.ItemCount(); ++i) {
    TCusDocElement* item = document.GetItem(i);
    // An item that continues the previous one is joined to it without a mark, so a paragraph made
    // of several text items reads as one.
    if (i > 0 && !item->GetContinuesPrev()) s += "¶";
    if (document.IsTextItem(i)) {
      std::string text = WideToUtf8(document.GetItemTextW(i));
      // Replacing single bytes is sound in UTF-8, where these two values never occur inside a
      // longer character. A CR LF pair becomes two blanks.
      std::replace_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
      s += text;
    } else if (auto* table = dynamic_cast<TInForm*>(item)) {
      s += "[";
      for (Integer r = 0; r < table->RowCount(); ++r)
        for (Integer c = 0; c < table->Rows->GetRow(r)->Count(); ++c) {
          // The separator is written before the cell is looked up, so a missing cell keeps its
          // place: a 2 by 2 table gives "[a|b/c|d]", and without its second cell "[a|/c|d]".
          if (r > 0 || c > 0) s += c == 0 ? "/" : "|";
          if (TInFormCell* cell = table->GetCell(r, c)) s += ContractText(*cell->GetEditingValue());
        }
      s += "]";
    } else {
      // The item's text is converted from code page 936, as the rest of the line is UTF-8.
      s += "{" + AnsiToUtf8(document.GetItemText(i), 936) + "}";
    }
  }
  return s;
}

void WriteControlMap(TWinControl& window, const std::string& fileName, unsigned long tick) {
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  out << "window " << (window.GetName().empty() ? window.ClassName() : window.GetName()) << '\n';
  WriteControl(out, "form", window);
  // The menus of the menu bar.
  if (auto* form = dynamic_cast<TForm*>(&window); form && form->GetMenu() && form->Widget()) {
    TMenuItem* root = form->GetMenu()->Items();
    TRect shown;
    // Only the top entries get rectangles, and one the widget reports no place for is left out;
    // WriteShortCuts below goes through all levels.
    for (Integer i = 0; i < root->Count(); ++i)
      if (form->Widget()->NativeItemRect(root->Items(i), shown))
        WriteRect(out, root->Items(i)->GetName(), shown);
    WriteShortCuts(out, *root);
  }
  WriteChildren(out, window);
  // Climbs from the focused control to see whether it lies in this window; focus elsewhere, or
  // none at all, writes no line. The name written is the focused control's, not that of the
  // ancestor reached.
  for (TWinControl* f = TWinControl::FocusedControl(); f; f = f->GetParent())
    if (f == &window) {
      out << "focus " << MapName(*TWinControl::FocusedControl()) << '\n';
      break;
    }
  out << "beeps " << BeepCount() << '\n';
  // The message box showing now, on one line.
  if (std::string message = ShownMessage(); !message.empty()) {
    for (char& c : message)
      if (c == '\n' || c == '\r') c = ' ';
    out << "message " << message << '\n';
  }
  // Written last, so a reader that finds this line also has the lines before it.
  out << "tick " << tick << '\n';
}

}  // namespace kx
