#pragma once
// The HTML writers of a document (TkxCustomValue::SaveHTMLToStream, plain with font elements, in
// HtmlWriter.cpp, and SaveHTMLCssToStream, with style sheet classes, in HtmlCssWriter.cpp) and
// what they share beyond the items' pieces (document/output/HtmlOutput.h).
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "document/output/HtmlOutput.h"

namespace kx {

class TFlager;
class TFormat;
class TNodeLevel;
class TStream;
class TkxCustomValue;

// Writes an HTML file through Writer (either writer's stream form, answering False when it could
// not write) together with the picture files it writes beside it: the file replaces FileName only
// when written whole; else the picture files it made go again, and Error (when given) says why,
// with the system's reason of the page's own write or of a picture's.
bool WriteHtmlFile(const std::string& fileName, std::string* error,
                   const std::function<bool(TStream&)>& writer);


// The XML declaration of an XHTML file, with the encoding when Charset is given.
AnsiString HtmlXmlDeclaration(const AnsiString& charset);
// The charset both writers declare: UTF-8 for UTF-8 output, else that of text style 0, or, when
// that has none, the document's code page, in which ANSI text, font names and titles are written
// (GBK for the GB2312 character set, whose text is GBK's).
AnsiString HtmlCharsetName(TkxCustomValue& value, bool utf8);
// The title element (Title, UTF-8, escaped and in the page's code page PageCodePage, a letter it
// lacks as a numeric character reference) and, with a charset, the Content-Type meta element
// (Close ends an empty element).
AnsiString HtmlTitleAndCharset(std::string_view title, Integer pageCodePage, const AnsiString& charset,
                               const AnsiString& close);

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
  // Leaves the open list item open, for an inner list to go into it, and answers the item that
  // opened it; CloseListItem closes it later (Start -1: a list item that holds only an inner
  // list, without host text).
  Integer KeepListItem();
  void CloseListItem(Integer start);

 private:
  TkxCustomValue& value_;
  TStream& stream_;
  AnsiString listItemEnd_;
  Integer start_ = -1;  // the item that opened the open paragraph or list item
  AnsiString hook_;
};

// The lists an HTML writer has open, from the last list item's marker outwards. An inner list
// stands inside a list item of the list around it: the item before it stays open until the inner
// list closes, and an inner level that comes without a marker of the level around it gets a list
// item of its own around it, which shows no mark of its own.
class THtmlListNest {
 public:
  THtmlListNest(TStream& stream, THtmlOpenBlock& block, Integer options, TFormat* styleSheet)
      : stream_(stream), block_(block), options_(options), sheet_(styleSheet) {}

  // The marker of the last list item (nil when no list is open).
  TFlager* Marker() const { return marker_; }
  // Before the list item of Marker: closes the open paragraph or list item, unless Marker goes
  // deeper into the same list, and the lists Marker is not in; opens the levels down to Marker's.
  void Enter(TFlager* marker);
  // Closes the open paragraph or list item and every open list.
  void Leave();

 private:
  // Closes the lists of levels From down to To + 1 of Marker's list style, each with the list
  // item around it.
  void CloseLevels(TFlager* marker, Integer from, Integer to);

  TStream& stream_;
  THtmlOpenBlock& block_;
  Integer options_;
  TFormat* sheet_;
  TFlager* marker_ = nullptr;
  // For each level around the last list item, outermost first, the item whose list item holds
  // the next level's list (-1 for a list item that holds only that list).
  std::vector<Integer> outer_;
};

// The lists (list style numbers) whose numbers an HTML list cannot show as the window does: a
// level whose number text is more than its own number and a point ("3.1", "第3条") would show
// in a reader as that number alone ("1."). Their paragraphs are written as paragraphs that begin
// with the number text, indented as the list level.
std::set<Integer> HtmlListsNumberedAsText(TkxCustomValue& value, TFormat* styleSheet);

// The indent of a list paragraph written as a paragraph: CSS declarations that put the number at
// the level's marker indent and the text at its left indent.
AnsiString HtmlListParagraphIndent(const TNodeLevel& level);

}  // namespace kx
