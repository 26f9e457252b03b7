#include "app/ControlMap.h"

#include <fstream>

#include "platform/controls/Backend.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Menus.h"

namespace kx {

namespace {

void WriteRect(std::ofstream& out, const std::string& name, const TRect& r) {
  out << name << ' ' << r.Left << ' ' << r.Top << ' ' << r.Width() << ' ' << r.Height() << '\n';
}

void WriteControl(std::ofstream& out, const std::string& name, TControl& control) {
  // A tool button is where the toolkit shows it on its bar.
  TRect shown;
  TWinControl* parent = control.GetParent();
  if (parent && parent->Widget() && parent->Widget()->NativeItemRect(&control, shown))
    return WriteRect(out, name, shown);
  const TPoint origin = control.ClientToScreen(Point(0, 0));
  WriteRect(out, name, Bounds(origin.X, origin.Y, control.GetWidth(), control.GetHeight()));
}

void WriteChildren(std::ofstream& out, TWinControl& parent) {
  for (Integer i = 0; i < parent.ControlCount(); ++i) {
    TControl* c = parent.Controls(i);
    if (!c->IsShowing()) continue;
    // A control without a name by its caption (":确定").
    const std::string name = !c->GetName().empty()      ? c->GetName()
                             : !c->GetCaption().empty() ? ":" + c->GetCaption()
                                                        : std::string();
    if (!name.empty() && name.find(' ') == std::string::npos) WriteControl(out, name, *c);
    if (auto* w = dynamic_cast<TWinControl*>(c)) WriteChildren(out, *w);
  }
}

}  // namespace

void WriteControlMap(TWinControl& window, const std::string& fileName, unsigned long tick) {
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  out << "window " << (window.GetName().empty() ? window.ClassName() : window.GetName()) << '\n';
  WriteControl(out, "form", window);
  // The menus of the menu bar.
  if (auto* form = dynamic_cast<TForm*>(&window); form && form->GetMenu() && form->Widget()) {
    TMenuItem* root = form->GetMenu()->Items();
    TRect shown;
    for (Integer i = 0; i < root->Count(); ++i)
      if (form->Widget()->NativeItemRect(root->Items(i), shown))
        WriteRect(out, root->Items(i)->GetName(), shown);
  }
  WriteChildren(out, window);
  out << "tick " << tick << '\n';
}

}  // namespace kx
