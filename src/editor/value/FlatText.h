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

namespace kx {

class TkxCustomValue;
class TInForm;
class TCusPageWeaver;

// The text of one item as UTF-16: a text item's every letter (8-bit text by its style's code page,
// Unicode text as it is, never squeezed through the system code page); the
// plain-text form of a non-text item that has one (a table's cells); empty for any other item.
void RetrieveItemTextW(TkxCustomValue& document, Integer itemNo, WideString& text);
// The text of a (sub-)document: its items' texts, a CR LF before each item that starts a line.
void RetrieveDocTextW(TkxCustomValue& document, WideString& text);
// The TableNo-th table item of the editor's document (from 0, in item order), or nil.
TInForm* FindTableNo(TCusPageWeaver& editor, Integer tableNo);
// The number of a table item among the document's tables, -1 when it is none of them.
Integer TableNoOf(TCusPageWeaver& editor, const TInForm* table);
// The search flags of the editor's Find (1 match case, 2 downwards, 8 whole words) of a find
// dialog's options.
Integer SearchFlagsFromFindOptions(Cardinal options);

}  // namespace kx
