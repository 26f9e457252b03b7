#pragma once
// The font metric cache kind in which every text style keeps a memory device context of its own:
// after a style's first use, measuring text that alternates between styles selects no font again.
// The editor-bound document value picks it when the document asks for it (option $40000) on the
// platform that supports it; the shared-canvas kind (TkxFontAssist) otherwise.
#include <memory>
#include <vector>

#include "document/layout/FontCache.h"
#include "platform/graphics/Canvas.h"

namespace kx {

class TKxFontTemp : public TFontMemMap {
 public:
  using TFontMemMap::TFontMemMap;
  ~TKxFontTemp() override;
  TKxFontMemMapObject* GetFontObject(Integer styleNo) override;
  // Frees every slot's device context and canvas, then the slot objects. A later GetFontObject
  // starts with empty slots again.
  void Clear() override;

 private:
  // The memory device context behind one slot: a canvas over a surface of its own that has the
  // resolution of the cache's canvas.
  struct TSlotDC {
    TMemorySurface Surface;
    std::unique_ptr<TCanvas> Canvas;
  };
  std::vector<std::unique_ptr<TSlotDC>> dcs_;
  // The entry handed out last. When another is asked for, its canvas lets go of its realised font
  // (the font stays selected): a document of many fonts would otherwise keep every one of them
  // realised for the whole pass, and the toolkit's font cache slows with each font it holds.
  TKxFontMemMapObject* current_ = nullptr;
};

// Whether the platform gives each style its own device context cheaply (the Windows NT platform
// flag of the text routines): true here.
bool FontTempAvailable();

}  // namespace kx
