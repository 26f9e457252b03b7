/*
 * Keeps the single table of callbacks, built on the first call and shared by every caller, and
 * answers class-name questions by walking from an object's own class up through its parents,
 * ignoring letter case.
 */
#include "drawing/dialogs/KindServices.h"

#include "drawing/Block.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

TFillChoice::TFillChoice() = default;
TFillChoice::~TFillChoice() = default;
TMultiFigureChoice::TMultiFigureChoice() = default;
TMultiFigureChoice::~TMultiFigureChoice() = default;

TFigureKindServices& FigureKindServices() {
  static TFigureKindServices services;
  return services;
}

bool IsKindOf(const TPersistent* object, std::initializer_list<const char*> classNames) {
  if (!object) return false;
  for (TClass c = object->ClassType(); c; c = c->Parent)
    for (const char* name : classNames)
      if (SameText(c->ClassName, name)) return true;
  return false;
}

}  // namespace kx
