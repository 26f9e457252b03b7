/*
 * Supplies the key filter, the conversion between millimetres and pixels and the translated
 * captions that the dialogs share.
 */
#include "editor/dialogs/DialogForm.h"

#include <cstring>

#include "document/settings/SizeNames.h"
#include "platform/rtl/Arithmetic.h"

namespace kx {

void FilterNumberKey(char& key, const char* extra) {
  if ((key >= '0' && key <= '9') || key == 8 || key == 13) return;
  // strchr also finds the terminating zero, so a key of 0 is kept out of the search.
  if (key != 0 && std::strchr(extra, key)) return;
  key = 0;
}

// 10 mm is 37.8 pixels and gives 38; PixelsToMm turns 38 (10.05 mm) back into 10.
Integer MmToPixels(double mm) { return Integer(Round(mm * 96 / 25.4)); }
Integer PixelsToMm(Integer pixels) { return Integer(Round(pixels / 96.0 * 25.4)); }

std::string TranslatedCaption(const std::string& text, const std::string& builtIn) {
  return SharedSettings().TranslationsLoaded ? text : builtIn;
}

void AssignTranslatedItems(const std::string& text, TStrings& items) {
  AssignTranslatedList(text, items);
}

}  // namespace kx
