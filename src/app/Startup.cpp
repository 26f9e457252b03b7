#include "app/Startup.h"

#include "core/Similarity.h"
#include "document/ItemKinds.h"
#include "document/SizeNames.h"
#include "document/StyleSheet.h"
#include "document/StyleTemplates.h"
#include "platform/graphics/GraphicClasses.h"
#include "tables/InForm.h"

namespace kx {

void RegisterSystemClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterStandardGraphicClasses();
  RegisterStyleSheetClasses();
  RegisterStyleTemplateClasses();
  InstallStyleSectionHooks();
  RegisterDocItemKinds();
  RegisterTableClasses();
  RegisterKxClipboardFormats();
  CreateSharedHintWindow();
}

}  // namespace kx
