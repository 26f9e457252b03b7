#pragma once
// TDocValue: the document value of the editing control. It is the editor-bound value that editing
// builds on (the caret, typing, structural editing and undo come to live here); the editing
// control makes its value through this class's factory.
#include <memory>

#include "editor/RichEditValue.h"

namespace kx {

class TDocValue : public TRichEditValue {
 public:
  // The class factory: a value of this class bound to Editor.
  static std::unique_ptr<TRichEditValue> Create(TCusPageWeaverPare* editor);
  explicit TDocValue(TCusPageWeaverPare* editor);
  ~TDocValue() override;
};

}  // namespace kx
