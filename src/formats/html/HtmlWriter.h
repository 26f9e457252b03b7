#pragma once
// The HTML writers of a document (TkxCustomValue::SaveHTMLToStream, plain with font elements, in
// HtmlWriter.cpp, and SaveHTMLCssToStream, with style sheet classes, in HtmlCssWriter.cpp) and
// what they share beyond the items' pieces (document/output/HtmlOutput.h).
#include <functional>
#include <string>
#include <utility>

#include "document/output/HtmlOutput.h"

namespace kx {

class TFlager;
class TFormat;
class TStream;
class TkxCustomValue;

// Writes an HTML file through Writer (either writer's stream form, answering False when it could
// not write) together with the picture files it writes beside it: the file replaces FileName only
// when written whole; else the picture files it made go again, and Error (when given) says why,
// with the system's reason of the page's own write or of a picture's.
bool WriteHtmlFile(const std::string& fileName, std::string* error,
                   const std::function<bool(TStream&)>& writer);

// The list elements between two list markers: closes the levels of Previous's list down to the
// common one and opens Marker's (either may be nil).
void WriteHtmlListTransition(TFlager* marker, TStream& stream, TFlager* previous,
                             Integer options, TFormat* styleSheet);

// The XML declaration of an XHTML file, with the encoding when Charset is given.
AnsiString HtmlXmlDeclaration(const AnsiString& charset);
// The charset both writers declare: UTF-8 for UTF-8 output, else that of text style 0, or, when
// that has none, the document's code page, in which ANSI text, font names and titles are written.
AnsiString HtmlCharsetName(TkxCustomValue& value, bool utf8);
// The title element (Title escaped and in the file's code) and, with a charset, the Content-Type
// meta element (Close ends an empty element).
AnsiString HtmlTitleAndCharset(const AnsiString& title, const AnsiString& charset, const AnsiString& close);

// The open paragraph or list item of an HTML writer and the host's text around it: opening
// writes the host's text before the element, closing writes the element's end tag and the
// host's text after it (TkxCustomValue::DoSaveHtmlParaExtra).
class THtmlOpenBlock {
 public:
  // ListItemEnd: the end tag of a list item.
  THtmlOpenBlock(TkxCustomValue& value, TStream& stream, AnsiString listItemEnd)
      : value_(value), stream_(stream), listItemEnd_(std::move(listItemEnd)) {}

  bool ListItem = false;   // a list item is open
  bool Paragraph = false;  // a paragraph is open
  AnsiString ParaEnd;      // the open paragraph's end tag

  bool IsOpen() const { return ListItem || Paragraph; }
  // Writes the host's text before the paragraph or list item that item Index opens.
  void Open(Integer index);
  // Closes the open paragraph or list item (nothing when none is open).
  void Close();

 private:
  TkxCustomValue& value_;
  TStream& stream_;
  AnsiString listItemEnd_;
  Integer start_ = -1;  // the item that opened the open paragraph or list item
  AnsiString hook_;
};

}  // namespace kx
