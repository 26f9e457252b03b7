/*
 * Forwards a document's save calls to writer functions held in one process-wide set of hooks, so
 * the document code needs no link to the writers. Each save method picks its own hook, passes the
 * document and its arguments on unchanged, and returns the hook's answer.
 */
#include "document/output/WriterHooks.h"

#include "document/model/CustomValue.h"

namespace kx {

TDocumentWriterHooks& DocumentWriterHooks() {
  // Built on the first call, so code that runs during static initialization can already set hooks
  // here; callers share this one object by reference.
  static TDocumentWriterHooks hooks;
  return hooks;
}

bool TkxCustomValue::SaveRTFToStream(TStream& stream, const std::string& path, bool selectionOnly,
                                     Integer level, Integer backColor, TRtfTables* tables,
                                     double twipsPerPixel) {
  const auto& hook = DocumentWriterHooks().SaveRtf;
  // The test before the call matters: calling an empty std::function throws
  // std::bad_function_call, while here the result is false with nothing written to the stream.
  return hook && hook(*this, stream, path, selectionOnly, level, backColor, tables, twipsPerPixel);
}

bool TkxCustomValue::SaveHTMLToStream(TStream& stream, const std::string& path,
                                      const AnsiString& title, const std::string& imagesPrefix,
                                      Integer options, Integer backColor, Integer& imageCounter,
                                      TBackground* background, THtmlImageNames* imageNames) {
  const auto& hook = DocumentWriterHooks().SaveHtml;
  return hook && hook(*this, stream, path, title, imagesPrefix, options, backColor, imageCounter,
                      background, imageNames);
}

bool TkxCustomValue::SaveHTMLCssToStream(
    TStream& stream, const std::string& path, const AnsiString& title,
    const std::string& imagesPrefix, const AnsiString& extraCss,
    const std::string& externalCssName, const AnsiString& anchorPrefix, Integer options,
    Integer backColor, Integer& currentColor, Integer& imageCounter, Integer leftMargin,
    Integer topMargin, Integer rightMargin, Integer bottomMargin, TBackground* background,
    THtmlImageNames* imageNames) {
  // currentColor and imageCounter stay references through the hook, so changes the writer makes
  // reach the caller and can carry over to its next call.
  const auto& hook = DocumentWriterHooks().SaveHtmlCss;
  return hook && hook(*this, stream, path, title, imagesPrefix, extraCss, externalCssName,
                      anchorPrefix, options, backColor, currentColor, imageCounter, leftMargin,
                      topMargin, rightMargin, bottomMargin, background, imageNames);
}

bool TkxCustomValue::SaveNestedTextToStream(TStream& stream, const std::string& path,
                                            Integer lineWidth, bool unicode) {
  const auto& hook = DocumentWriterHooks().SaveText;
  return hook && hook(*this, stream, path, lineWidth, unicode);
}

}  // namespace kx
