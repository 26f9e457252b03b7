#pragma once
// The document's writers of outside formats live above the document, in src/formats. The
// document's virtual SaveRTFToStream, SaveHTMLToStream and SaveHTMLCssToStream (which a table
// also calls for each cell's document) reach them through these hooks, which
// InstallDocumentWriterHooks (formats/DocumentWriters.h) sets at start-up. Unset, the operations
// answer False.
#include <functional>
#include <string>

#include "platform/rtl/Types.h"

namespace kx {

class TBackground;
class TStream;
class TkxCustomValue;
struct TRtfTables;
struct THtmlImageNames;

struct TDocumentWriterHooks {
  std::function<bool(TkxCustomValue& value, TStream& stream, const std::string& path,
                     bool selectionOnly, Integer level, Integer backColor, TRtfTables* tables,
                     double twipsPerPixel)>
      SaveRtf;
  std::function<bool(TkxCustomValue& value, TStream& stream, const std::string& path,
                     const AnsiString& title, const std::string& imagesPrefix, Integer options,
                     Integer backColor, Integer& imageCounter, TBackground* background,
                     THtmlImageNames* imageNames)>
      SaveHtml;
  std::function<bool(TkxCustomValue& value, TStream& stream, const std::string& path,
                     const AnsiString& title, const std::string& imagesPrefix,
                     const AnsiString& extraCss, const std::string& externalCssName,
                     const AnsiString& anchorPrefix, Integer options, Integer backColor,
                     Integer& currentColor, Integer& imageCounter, Integer leftMargin,
                     Integer topMargin, Integer rightMargin, Integer bottomMargin,
                     TBackground* background, THtmlImageNames* imageNames)>
      SaveHtmlCss;
  // The plain text of a whole document (a table cell's), without a byte-order mark.
  std::function<bool(TkxCustomValue& value, TStream& stream, const std::string& path,
                     Integer lineWidth, bool unicode)>
      SaveText;
  // The plain text of the document's selection, as the clipboard and a drag take it.
  std::function<bool(TkxCustomValue& value, TStream& stream, bool unicode)> SaveSelectedText;
};
TDocumentWriterHooks& DocumentWriterHooks();

}  // namespace kx
