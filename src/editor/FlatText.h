#pragma once
// The flat text of an editor's document: what the standard edit-control messages see. A document
// of nested items and table cells reads as one run of characters: a CR between lines, a text
// item's 8-bit text, TAB for a tab item, one blank for any other item, and for an item with nested
// documents (a table) a CR before each nested document's own flat text and one CR after the last.
// Flat positions count characters of that run from 0.
#include <string>

#include "platform/rtl/Types.h"

namespace kx {

class TCusPageWeaverPare;

// The selection of the innermost edited document (a cell being edited in place, else the
// document) as a flat start and length; 0, 0 without a selection.
void GetFlatSelection(TCusPageWeaverPare& editor, Integer& selStart, Integer& selLength);
// Selects Length characters from flat position Start when both ends resolve into one (nested)
// document; otherwise nothing changes.
void SetFlatSelection(TCusPageWeaverPare& editor, Integer start, Integer length);
// Count characters of the flat text from Start (a negative Count: to the end).
void GetFlatTextRange(TCusPageWeaverPare& editor, Integer start, Integer count, AnsiString& text);
// The length of the flat text.
Integer GetFlatTextLength(TCusPageWeaverPare& editor);

}  // namespace kx
