#pragma once
// Start-up registration of the built-in item kinds.
namespace kx {

// Supplies the item factory with the classes of the built-in kinds (-1 rule, -3 picture,
// -4 hotspot, -5 control, -6 bullet, -10 hot picture, -11 list marker, -12 tab) and registers the
// graphic classes that documents hold by name (TBitmap, TIcon, TMetafile, TJPEGImage). The
// program's start-up and the tests call it once before any document is read.
void RegisterDocItemKinds();

}  // namespace kx
