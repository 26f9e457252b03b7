#pragma once
// Start-up installation of this layer's document writers behind the document's virtual
// SaveRTFToStream, SaveHTMLToStream and SaveHTMLCssToStream (document/output/WriterHooks.h).

namespace kx {

void InstallDocumentWriterHooks();

}  // namespace kx
