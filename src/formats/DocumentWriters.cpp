/*
 * Points the document's writer hooks at TkxCustomValue's RTF, HTML and text writers, so saving
 * through the hooks works only after InstallDocumentWriterHooks has run.
 */
#include "formats/DocumentWriters.h"

#include "document/model/CustomValue.h"
#include "document/output/WriterHooks.h"

namespace kx {

void InstallDocumentWriterHooks() {
  TDocumentWriterHooks& hooks = DocumentWriterHooks();
  hooks.SaveRtf = &TkxCustomValue::WriteRTFToStream;
  hooks.SaveHtml = &TkxCustomValue::WriteHTMLToStream;
  hooks.SaveHtmlCss = &TkxCustomValue::WriteHTMLCssToStream;
  hooks.SaveText = [](TkxCustomValue& value, TStream& stream, const std::string& path,
                      Integer lineWidth, bool unicode) {
    return value.SaveTextToStream(path, stream, lineWidth, false, false, unicode, false);
  };
  // The hook is given no line width for a selection, so 80 is fixed here.
  hooks.SaveSelectedText = [](TkxCustomValue& value, TStream& stream, bool unicode) {
    return value.SaveTextToStream(std::string(), stream, 80, true, false, unicode, false);
  };
}

}  // namespace kx
