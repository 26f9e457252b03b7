/*
 * Builds editor-bound values and hands them out as TRichEditValue.
 */
#include "editor/DocValue.h"

namespace kx {

std::unique_ptr<TRichEditValue> TDocValue::Create(TCusPageWeaverPare* editor) {
  return std::make_unique<TDocValue>(editor);
}

TDocValue::TDocValue(TCusPageWeaverPare* editor) : TRichEditValue(editor) {}

// Destroy runs here, while the object is still a TDocValue.
TDocValue::~TDocValue() { Destroy(); }

}  // namespace kx
