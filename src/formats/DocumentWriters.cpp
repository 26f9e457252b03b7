#include "formats/DocumentWriters.h"

#include "document/model/CustomValue.h"
#include "document/output/WriterHooks.h"

namespace kx {

void InstallDocumentWriterHooks() {
  TDocumentWriterHooks& hooks = DocumentWriterHooks();
  hooks.SaveRtf = &TkxCustomValue::WriteRTFToStream;
  hooks.SaveHtml = &TkxCustomValue::WriteHTMLToStream;
  hooks.SaveHtmlCss = &TkxCustomValue::WriteHTMLCssToStream;
}

}  // namespace kx
