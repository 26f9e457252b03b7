#pragma once
// Building blocks of the small modal dialogs of the editor, the tables and the application shell
// beside the platform's dialog form: the translated captions of the translation file, the key
// filter of number boxes and millimetre lengths. The dialogs only collect values: their callers
// convert them and call the editor.
#include <string>

#include "platform/controls/DialogForm.h"

namespace kx {

// Characters of a number box: digits, Backspace and Enter always, and those of Extra; every other
// character is dropped (set to 0) before it reaches the box.
void FilterNumberKey(char& key, const char* extra);

// Lengths of the dialogs that take whole millimetres, at 96 pixels per inch, rounded halves to
// even.
Integer MmToPixels(double mm);
Integer PixelsToMm(Integer pixels);

// The caption a dialog shows for a translation text (UTF-8): the text while a
// translation file is loaded, else the built-in caption.
std::string TranslatedCaption(const std::string& text, const std::string& builtIn);
// The same for a list ("a;b;c"): one entry per line.
void AssignTranslatedItems(const std::string& text, TStrings& items);

}  // namespace kx
