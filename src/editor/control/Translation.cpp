// The translation file: the texts of the editor's dialogs and messages, one INI section.
#include <vector>

#include "document/settings/SizeNames.h"
#include "editor/control/PageWeaver.h"
#include "platform/controls/Dialogs.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFiles.h"

namespace kx {

void TCusPageWeaver::LoadTranslation(const std::string& fileName) {
  if (!FileExists(fileName)) {
    MessageBox("the file:" + fileName + "does not exist.", "Error", MB_OK);
    return;
  }
  // Every key is read before any text changes: a file that cannot be read leaves the texts and
  // the flag as they were.
  const std::vector<TTranslationKey>& keys = TranslationKeys();
  std::vector<std::string> values;
  values.reserve(keys.size());
  {
    TIniFile ini(fileName);
    for (const TTranslationKey& k : keys) values.push_back(ini.ReadString("Translations", k.Key, k.Default));
  }
  SharedSettings().TranslationsLoaded = true;
  for (size_t i = 0; i < keys.size(); ++i) *keys[i].Text = values[i];
}

}  // namespace kx
