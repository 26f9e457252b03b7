/*
 * Fills two lookup tables at start-up, item classes by style number and graphic classes by name,
 * so that later code can create either kind without naming its C++ type.
 */
#include "document/model/ItemKinds.h"

#include "document/model/ControlItems.h"
#include "document/model/ListMarker.h"
#include "document/model/PictureItems.h"
#include "platform/graphics/GraphicClasses.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/Pictures.h"

namespace kx {

void RegisterDocItemKinds() {
  InitDocItemClasses();
  // GetItemClass is virtual, so a temporary item is built just to ask for its class record; its
  // Create never runs, so no document is needed. Numbers outside the built-in set, such as
  // kxsTable (-60), would raise here.
  SetBuiltinDocItemClass(kxsBreak, TKxBreakElement().GetItemClass());
  SetBuiltinDocItemClass(kxsPicture, TKxPictureEle().GetItemClass());
  SetBuiltinDocItemClass(kxsHotspot, TEnteredspotEle().GetItemClass());
  SetBuiltinDocItemClass(kxsControl, TKxVisiObjectElement().GetItemClass());
  SetBuiltinDocItemClass(kxsBullet, TKxBulleElement().GetItemClass());
  SetBuiltinDocItemClass(kxsHotPicture, TActivePictureEle().GetItemClass());
  SetBuiltinDocItemClass(kxsListMarker, TFlager().GetItemClass());
  SetBuiltinDocItemClass(kxsTab, TFormEle().GetItemClass());
  // Each call of the lambda makes a new graphic that the caller owns.
  RegisterGraphicClass("TBitmap", [] { return std::unique_ptr<TGraphic>(new TBitmap()); });
  RegisterGraphicClass("TIcon", [] { return std::unique_ptr<TGraphic>(new TIcon()); });
  RegisterGraphicClass("TMetafile", [] { return std::unique_ptr<TGraphic>(new TMetafile()); });
  RegisterGraphicClass("TJPEGImage", [] { return std::unique_ptr<TGraphic>(new TJPEGImage()); });
}

}  // namespace kx
