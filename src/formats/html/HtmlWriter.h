#pragma once
// The HTML writers of a document (TkxCustomValue::SaveHTMLToStream, plain with font elements, in
// HtmlWriter.cpp, and SaveHTMLCssToStream, with style sheet classes, in HtmlCssWriter.cpp) and
// what they share beyond the items' pieces (document/output/HtmlOutput.h).
#include "document/output/HtmlOutput.h"

namespace kx {

class TFlager;
class TFormat;
class TStream;

// The list elements between two list markers: closes the levels of Previous's list down to the
// common one and opens Marker's (either may be nil).
void WriteHtmlListTransition(TFlager* marker, TStream& stream, TFlager* previous,
                             Integer options, TFormat* styleSheet);

}  // namespace kx
