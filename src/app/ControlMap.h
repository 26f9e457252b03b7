#pragma once
// Where a window's controls are on the screen, for scripts that drive the real program the way a
// person does (pointing at a tool button, at the tree or at the editor).
#include <string>

namespace kx {

class TWinControl;
class TkxCustomValue;

// Writes "window NAME" (its class name when it has no name), then one line "NAME LEFT TOP WIDTH
// HEIGHT" (screen pixels) for the window itself ("form", its client area) and for every control
// on it that is showing and has a name (else a caption: ":CAPTION"). More kinds of lines say
// more: "shortcut NAME KEYS" for every item of the window's menu bar with a shortcut (KEYS as
// the menu shows them, "Ctrl+Z"), "text LEFT TOP WIDTH HEIGHT NEEDED CAPTION" for every label,
// button, check box and radio button with a caption (NEEDED: the width its whole caption takes),
// "focus NAME" for the control that has the keyboard, "status TEXT" for a status bar that shows
// one text across (else "panel I TEXT" for each of its panels that shows a text), and "value NAME
// TEXT" for a combo box and the text it shows, "beeps N" for the beeps given so far. Last
// "tick N", the map's number: a script that sees it grow knows that the program's message loop
// has run since it last looked (its input was handled). A window that shows a contract (a top
// editor) adds "contract TEXT", the contract as ContractText gives it.
void WriteControlMap(TWinControl& window, const std::string& fileName, unsigned long tick);

// What a contract holds, on one line, as a script compares what the window showed with what the
// library stored: paragraphs separated by "¶", a text item's letters (UTF-8), a table as
// "[" its cells "]" (cells separated by "|", rows by "/", a covered place empty; a cell's text as
// its editor holds it while it is edited), any other item as "{" its name "}". Line breaks inside
// a text show as blanks.
std::string ContractText(TkxCustomValue& document);

}  // namespace kx
