/*
 * Holds the one shared set of dialog hooks and two lookups, a layer's index by name and a class
 * test by name.
 */
#include "drawing/FigureDialogHooks.h"

#include <algorithm>

#include "platform/rtl/SysUtils.h"

namespace kx {

TFigureDialogHooks& FigureDialogHooks() {
  static TFigureDialogHooks hooks;
  return hooks;
}

Integer LayerIndexOfName(const std::vector<std::string>& layers, const std::string& name) {
  const auto at = std::find(layers.begin(), layers.end(), name);
  return at == layers.end() ? -1 : Integer(at - layers.begin());
}

bool IsKindOf(const TPersistent* object, std::initializer_list<const char*> classNames) {
  if (!object) return false;
  // Following Parent lets an ancestor's name match too; SameText ignores letter case.
  for (TClass c = object->ClassType(); c; c = c->Parent)
    for (const char* name : classNames)
      if (SameText(c->ClassName, name)) return true;
  return false;
}

}  // namespace kx
