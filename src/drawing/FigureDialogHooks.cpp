#include "drawing/FigureDialogHooks.h"

#include "platform/rtl/SysUtils.h"

namespace kx {

TFigureDialogHooks& FigureDialogHooks() {
  static TFigureDialogHooks hooks;
  return hooks;
}

bool IsKindOf(const TPersistent* object, std::initializer_list<const char*> classNames) {
  if (!object) return false;
  for (TClass c = object->ClassType(); c; c = c->Parent)
    for (const char* name : classNames)
      if (SameText(c->ClassName, name)) return true;
  return false;
}

}  // namespace kx
