#pragma once
// The first caret offset inside an item: 1 in a text item (offsets count from 1), 0 in any other.
#include "editor/value/DocValue.h"

namespace kx {

inline Integer StartOffset(TDocValue& v, Integer item) { return v.IsTextItem(item) ? 1 : 0; }

}  // namespace kx
