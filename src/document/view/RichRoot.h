#pragma once
// The root of a nested document, for the view code that works on the root's window and state.
namespace kx {

class TkxCusRichValue;

// The rich document at the root of Doc's nesting (the body that shows a cell's document), or Doc
// itself when its root is no rich document.
TkxCusRichValue* RichRootOf(TkxCusRichValue* doc);

}  // namespace kx
