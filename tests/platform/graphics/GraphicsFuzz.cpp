// Fuzz entry point of the picture readers, the metafile player and the Windows metafile writer. The first byte picks the
// graphic class; the rest is the picture. Only EInvalidGraphic (or another kx exception) may come
// out: a crash or a sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/graphics/Metafile.h"
#include "platform/graphics/Picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kx;
  if (size < 1) return 0;
  static const char* const kClasses[] = {"TBitmap", "TPNGObject", "TJPEGImage", "TGIFImage", "TIcon", "TMetafile"};
  std::string cls = kClasses[data[0] % 6];
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    auto g = CreateGraphic(cls);
    TMemoryStream in(bytes);
    g->LoadFromStream(in);
    TMemorySurface s(24, 24);
    TCanvas c(&s);
    c.StretchDraw(TRect{0, 0, 24, 24}, g.get());
    TMemoryStream out;
    g->SaveToStream(out);
  } catch (const Exception&) {
  }
  // An enhanced metafile written as a Windows metafile, which plays in turn.
  if (cls == "TMetafile") {
    std::string wmf = EmfToWmf(bytes);
    TMemorySurface s(24, 24);
    TCanvas c(&s);
    if (!wmf.empty()) PlayMetafile(c, wmf, TRect{0, 0, 24, 24});
  }
  try {
    TPicture p;
    TMemoryStream in(std::string(1, char(cls.size())) + cls + bytes);
    p.ReadData(in);
  } catch (const Exception&) {
  }
  return 0;
}
