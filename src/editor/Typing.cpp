// Typing: characters and committed input-method text inserted at the caret.
#include "editor/DocValue.h"
#include "editor/PageWeaver.h"

namespace kx {

void TCusPageWeaver::InsertUnicodeText(const WideString& text) {
  (void)text;
}

}  // namespace kx
