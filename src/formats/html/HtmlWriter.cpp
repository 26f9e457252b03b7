/*
 * Turns a document's items into an HTML page whose formatting is carried by font elements and
 * attributes, and saves it as a file together with its pictures. The writer goes through the items
 * once in order and writes the head, body and end as the options ask. Two helpers on the same
 * stream track what is still open: one the current paragraph or list item, the other the nested
 * lists around it. The list helper must enter or leave a list before the next block is opened,
 * since it closes or keeps the previous block. Smaller routines make the text, link, anchor, title
 * and charset pieces in the page's encoding.
 */
#include "formats/StreamPut.h"
#include "formats/html/HtmlWriter.h"

#include <algorithm>
#include <memory>

#include "core/ColorRoutines.h"
#include "core/ExportRoutines.h"
#include "core/TextRoutines.h"
#include "document/model/CustomValue.h"
#include "document/model/LinkHint.h"
#include "document/model/ListMarker.h"
#include "document/styles/StyleSheet.h"
#include "document/styles/TextStyleHtml.h"
#include "document/view/Background.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

// --- Shared pieces of both writers

bool TkxCustomValue::IsStyleVisibleInHtml(Integer style) {
  // Without a style sheet everything is visible. Otherwise a style is hidden only when it is
  // marked sdtRTF without sdtFP; one with both marks, or with neither, is written.
  TFormat* sheet = GetStyle();
  if (!sheet) return true;
  TSaveDocTypes o = sheet->kxTextFormats.GetItem(style)->kxDocOptions;
  return (o & sdtFP) || !(o & sdtRTF);
}

// The host is asked first, and its answer is used as it stands, with no escaping or conversion
// here. Otherwise the path depends on the font and on whether the item holds Unicode or code page
// bytes. The writer calls this only for items whose own style number is not negative.
void TkxCustomValue::GetHtmlItemText(const std::string& path, Integer index, AnsiString& text,
                                     Integer options, bool symbolAsEntities) {
  text.clear();
  TCusDocElement* item = GetItem(index);
  if (DoSaveItemText(path, this, text, false, 3, index)) return;
  const AnsiString& raw = GetItemText(index);
  // An empty item that is alone in its paragraph becomes a line break, because browsers collapse a
  // paragraph with no content. If the next item continues the paragraph, the empty item adds
  // nothing, as the other text already gives the line its height.
  if (raw.empty() && !item->GetContinuesPrev() &&
      (index + 1 == ItemCount() || GetItem(index + 1)->StartsParagraph())) {
    text = "<br" + GetEmptyTagClose(options) + ">";
    return;
  }
  Integer style = GetItemStyle(index);
  TFormat* sheet = GetStyle();
  TFontEx* f = sheet ? sheet->kxTextFormats.GetItem(style) : nullptr;
  // The mark that makes a style visible above also reaches the escaping routines as their raw HTML
  // flag.
  bool rawHtml = f && (f->kxDocOptions & sdtFP);
  bool symbol = symbolAsEntities && f && SameText(f->FontName, "Symbol");
  if (f && IsPictureFont(f->FontName)) {
    // A picture font's bytes (a check-box cell's box) are no text of the page's charset: each
    // is written as the character it shows.
    text = PictureFontToHtml(f->FontName, raw, item->IsUnicode());
  } else if (item->IsUnicode()) {
    if (symbol)
      text = SymbolToHtmlEntitiesW(RawToWideString(raw));
    else if (options & kxhoUtf8)
      text = RawUnicodeToHtmlUtf8(raw, rawHtml);
    else
      text = RawUnicodeToHtml(raw, rawHtml);
  } else {
    if (symbol) {
      text = SymbolToHtmlEntities(raw);
    } else {
      text = HtmlEscapeAnsi(raw, rawHtml);
      // Escaping comes first, on the bytes in the style's own code page; the result is then
      // converted to UTF-8 as a whole. The code page is taken per style, so items of different
      // charsets can share one UTF-8 page.
      if (options & kxhoUtf8) text = AnsiToUtf8ByCodePage(GetStyleCodePage(style), text);
    }
  }
}

// Leaves text empty when the link has neither a target nor a title. The writer relies on this: it
// writes the closing tag only when the opening one is not empty.
void TkxCustomValue::GetHtmlLinkOpen(Integer index, const AnsiString& extraAttributes,
                                     AnsiString& text, bool utf8) {
  text.clear();
  TCusDocElement* item = GetItem(index);
  AnsiString target, title;
  GetLinkTarget(FirstJumpNo + item->JumpIndex, 3, index, target, title);
  AnsiString href = HtmlEscapeAttr(target);
  // Without a host's answer the link's own target and title (its hint) go out; a letter of the
  // target beyond the code page as a character reference.
  if (target.empty()) {
    // Zero stands for no fixed code page and is replaced by the system's. The callback gets either
    // a run of bytes, which is escaped, or empty bytes with the code of one letter that the code
    // page lacks.
    const Integer cp = GetDoOriginIndex() != 0 ? GetDoOriginIndex() : CP_ACP;
    SplitByCodePage(ItemLinkTarget(*item), cp, [&href](const AnsiString& bytes, char32_t code) {
      href += bytes.empty() ? HtmlCharReference(code) : HtmlEscapeAttr(bytes);
    });
  }
  if (title.empty()) title = MakeHintAttribute(3, LinkHintTitle(item->Hint));
  if (href.empty() && title.empty()) return;
  AnsiString extra = extraAttributes.empty() ? AnsiString() : " " + extraAttributes;
  AnsiString t = title.empty() ? AnsiString() : " " + title;
  if (!href.empty())
    text = "<a" + extra + " href=\"" + href + "\"" + t + ">";
  else
    text = "<a" + extra + t + ">";
  // The tag is built in code page bytes and converted once, here. The extra attributes must
  // therefore be passed in that code page too, or they would be converted twice.
  if (utf8) text = AnsiToUtf8ByCodePage(GetDoOriginIndex(), text);
}

// Writes an empty anchor for a checkpoint, and nothing for null.
void TkxCustomValue::WriteHtmlCheckpoint(TStream& stream, TkxExamFlag* checkpoint,
                                         Integer options, bool newLine, const AnsiString& prefix,
                                         Integer& counter) {
  if (!checkpoint) return;
  if (newLine) Put(stream, "\r\n");
  if ((options & kxhoNamedAnchors) && !checkpoint->Name.empty())
    Put(stream, "<a name=\"" + HtmlEscapeAttr(checkpoint->Name) + "\"></a>");
  else
    Put(stream, "<a name=" + prefix + I(counter) + "></a>");
  // The counter moves on for named anchors as well. With an empty prefix and a start of 0, a first
  // checkpoint written by its name and a second without one give that name and then "1", so a
  // number always tells the checkpoint's position.
  ++counter;
}

// --- The head

AnsiString HtmlXmlDeclaration(const AnsiString& charset) {
  return "<?xml version=\"1.0\"" + (charset.empty() ? AnsiString() : " encoding=\"" + charset + "\"") + "?>\r\n";
}

// The charset of text style 0 speaks for the whole page; the document's code page is used only
// when that charset has no HTML name. The value must have a style sheet. The result can be empty,
// and then the page declares no charset.
AnsiString HtmlCharsetName(TkxCustomValue& value, bool utf8) {
  if (utf8) return "UTF-8";
  AnsiString name = CharsetToHtmlName(value.GetStyle()->kxTextFormats.GetItem(0)->Charset);
  if (name.empty()) name = CodePageToHtmlName(value.GetDoOriginIndex());
  // The page's bytes are GBK's: a reader that takes a gb2312 label strictly reads GBK's letters
  // beyond it (堃 喆 镕, common in names) as other letters.
  if (name == "gb2312") name = "GBK";
  return name;
}

// The title comes in as UTF-8, while the page may be in a code page. Letters which that code page
// lacks go out as character references, so none is lost in the conversion.
AnsiString HtmlTitleAndCharset(std::string_view title, Integer pageCodePage, const AnsiString& charset,
                               const AnsiString& close) {
  AnsiString text;
  if (pageCodePage == CP_UTF8) {
    text = HtmlEscapeAnsi(title, false);
  } else {
    SplitByCodePage(Utf8ToWide(title), pageCodePage == 0 ? CP_ACP : pageCodePage,
                    [&text](const AnsiString& bytes, char32_t code) {
                      text += bytes.empty() ? HtmlCharReference(code) : HtmlEscapeAnsi(bytes, false);
                    });
  }
  AnsiString s = "<title>" + text + "</title>\r\n";
  if (!charset.empty())
    s += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + charset + "\"" + close + ">\r\n";
  return s;
}

// --- The open paragraph or list item

void THtmlOpenBlock::Open(Integer index) {
  // The host's text goes out before the opening tag, which the caller writes next and then sets
  // ListItem or Paragraph. The previous block must be closed or kept by then, because start_ is
  // overwritten here.
  value_.DoSaveHtmlParaExtra(index, hook_, true);
  Put(stream_, hook_);
  start_ = index;
}

// Stops treating the list item as the open block without writing its end, so a deeper list can be
// nested in it. The returned index must come back through CloseListItem later.
Integer THtmlOpenBlock::KeepListItem() {
  ListItem = false;
  return start_;
}

void THtmlOpenBlock::CloseListItem(Integer start) {
  Put(stream_, listItemEnd_);
  // A negative start marks a list item that the list nest wrote only to hold a deeper list. No
  // document item belongs to it, so the host is not asked.
  if (start < 0) return;
  value_.DoSaveHtmlParaExtra(start, hook_, false);
  Put(stream_, hook_);
}

// Mirrors Open: the end tag first, then the host's closing text for the same item index. Calling
// it with nothing open is harmless, and the callers depend on that.
void THtmlOpenBlock::Close() {
  if (!IsOpen()) return;
  Put(stream_, ListItem ? listItemEnd_ : ParaEnd);
  value_.DoSaveHtmlParaExtra(start_, hook_, false);
  Put(stream_, hook_);
  ListItem = Paragraph = false;
}

// --- List elements

namespace {

void WriteListOpenTag(TStream& s, TNodeLevel* level, TNodeLevel* previousLevel, bool withStyle) {
  AnsiString attr;
  if (withStyle) {
    // Margins of nested lists add up in the browser, so only the step from the parent level is
    // written. With a left indent of 48 under a parent at 24, the margin is 24px.
    Integer p = previousLevel ? previousLevel->LeftIndent : 0;
    AnsiString style;
    if (level->MarkerIndent < level->LeftIndent)
      style = "text-indent: " + I(level->FirstIndent) + "px; margin-left: " +
              I(level->LeftIndent - p) + "px; list-style-position: outside;";
    else
      style = "text-indent: " + I(level->MarkerIndent - level->LeftIndent) + "px; margin-left: " +
              I(level->LeftIndent - p) + "px; list-style-position: inside;";
    // The attribute ends in its quote; the step below removes that quote to append another
    // property and then puts it back.
    attr = " style=\"" + style + "\"";
  }
  // A level that shows no sign gets none from the reader either.
  if (level->ShowsNoSign())
    attr = attr.empty() ? AnsiString(" style=\"list-style-type: none;\"")
                        : attr.substr(0, attr.size() - 1) + " list-style-type: none;\"";
  // Every list type from rtOne to rtA6 is a numbered list, so the order of these values matters.
  // Types not named in the switch get no type attribute, which browsers show as decimal numbers.
  if (level->ListType >= rtOne && level->ListType <= rtA6) {
    AnsiString type;
    switch (level->ListType) {
      case rtA2: type = " type=a"; break;
      case rtA3: type = " type=A"; break;
      case rtA4: type = " type=i"; break;
      case rtA5: type = " type=I"; break;
      default: break;
    }
    Put(s, "<ol" + type + attr + ">");
  } else {
    Put(s, "<ul" + attr + ">");
  }
}

// Must sort the types exactly as the opening routine does, or the tags would not pair.
void WriteListCloseTag(TStream& s, TNodeLevel* level) {
  Put(s, level->ListType >= rtOne && level->ListType <= rtA6 ? "</ol>" : "</ul>");
}

}  // namespace

// Closes lists from the deepest level down to, but not including, the level given as to. After
// each list below the top, the list item that holds it is closed as well. From 2 to 0 this ends
// list, item, list, item and leaves the level 0 list open; -1 closes everything.
void THtmlListNest::CloseLevels(TFlager* marker, Integer from, Integer to) {
  for (Integer l = from; l > to; --l) {
    if (TNodeLevel* level = marker->GetLevelInfoAt(sheet_, l)) WriteListCloseTag(stream_, level);
    if (l > 0 && !outer_.empty()) {
      block_.CloseListItem(outer_.back());
      outer_.pop_back();
    }
  }
}

// Brings the open lists to the marker's list and level, before the caller opens its item. A deeper
// level of the same list nests in the current item; the same or a shallower level closes what is
// deeper; another list closes all levels and starts again from the top.
void THtmlListNest::Enter(TFlager* marker) {
  TFlager* previous = marker_;
  const bool sameList = previous && previous->ListNo == marker->ListNo;
  Integer from = sameList ? previous->Level : -1;
  if (sameList && marker->Level > from) {
    if (block_.ListItem) {
      outer_.push_back(block_.KeepListItem());
    } else {
      // A break item closes the block but leaves its list open, so there may be no list item to
      // nest in. An unmarked one is written to hold the deeper list, as a list may contain only
      // list items directly.
      block_.Close();
      Put(stream_, "<li style=\"list-style-type: none\">");
      outer_.push_back(-1);
    }
  } else {
    block_.Close();
    if (previous) CloseLevels(previous, previous->Level, sameList ? marker->Level : -1);
    // After going back from level 2 to level 1 this gives 1, so the loop below opens nothing. For
    // a new list it stays -1 and the loop opens every level from 0.
    from = std::min(from, marker->Level);
  }
  for (Integer l = from + 1; l <= marker->Level; ++l) {
    if (TNodeLevel* level = marker->GetLevelInfoAt(sheet_, l))
      WriteListOpenTag(stream_, level, l > 0 ? marker->GetLevelInfoAt(sheet_, l - 1) : nullptr,
                       (options_ & kxhoCssForm) != 0);
    // A skipped level needs an item of its own to hold the next list. Going from level 0 to 2
    // opens the level 1 list, an unmarked item and the level 2 list. This keeps one entry in
    // outer_ for each open level above 0, which CloseLevels counts on.
    if (l < marker->Level) {
      Put(stream_, "<li style=\"list-style-type: none\">");
      outer_.push_back(-1);
    }
  }
  if (!sameList || previous->Level != marker->Level) Put(stream_, "\r\n");
  marker_ = marker;
}

// The block is closed even when no list is open, so the writer also uses this to end an ordinary
// paragraph. The item has to end before the lists around it.
void THtmlListNest::Leave() {
  block_.Close();
  if (!marker_) return;
  CloseLevels(marker_, marker_->Level, -1);
  outer_.clear();
  marker_ = nullptr;
  Put(stream_, "\r\n");
}

// Collects the lists that HTML numbering cannot reproduce. Where the number text is 3, a marker
// reading "3." fits, but "3)" or "1.3." does not, and one such marker puts its whole list in the
// set.
std::set<Integer> HtmlListsNumberedAsText(TkxCustomValue& value, TFormat* sheet) {
  std::set<Integer> lists;
  for (Integer i = 0; i < value.ItemCount(); ++i) {
    auto* marker = dynamic_cast<TFlager*>(value.GetItem(i));
    TNodeLevel* level = marker ? marker->GetLevelInfo(sheet) : nullptr;
    // A reader's list item shows its value in the list's type and a point.
    if (level && level->IsNumberText() &&
        marker->MarkerText != ListNumberText(marker->Counter, level->ListType) + ".")
      lists.insert(marker->ListNo);
  }
  return lists;
}

// Gives a paragraph the look of a list item. With the marker at 24 and the text at 48, the box
// starts at 48 and the first line goes back by 24, so the marker stands at 24. With the marker at
// 40 and the text at 20, the first line is pushed in by 20.
AnsiString HtmlListParagraphIndent(const TNodeLevel& level) {
  const Integer m = level.MarkerIndent, l = level.LeftIndent;
  if (m < l)
    return "text-indent: " + I(m - l) + "px; padding-left: " + I(l - m) + "px; margin-left: " +
           I(m) + "px;";
  return "text-indent: " + I(m - l) + "px; margin-left: " + I(l) + "px;";
}

// --- The writer with font elements

bool TkxCustomValue::WriteHTMLToStream(TStream& stream, const std::string& path,
                                       const AnsiString& title, const std::string& imagesPrefix,
                                       Integer options, Integer backColor, Integer& imageCounter,
                                       TBackground* background, THtmlImageNames* imageNames) {
  TFormat* sheet = GetStyle();
  // Without a style sheet the answer is False and nothing is written.
  if (!sheet) return false;
  try {
    std::unique_ptr<THtmlImageNames> ownNames;
    // Names given by the caller can be shared between several calls; otherwise a set is made that
    // lives for this call alone.
    if (!imageNames) {
      ownNames = std::make_unique<THtmlImageNames>();
      imageNames = ownNames.get();
    }
    const bool utf8 = (options & kxhoUtf8) != 0;
    const AnsiString close = GetEmptyTagClose(options);
    // None of the three bits means the whole page. The parts can also be written by separate
    // calls, one bit each; a mix of bits equals none of them and so selects no part.
    const Integer parts = options & (kxhoHeadOnly | kxhoBodyOnly | kxhoEndOnly);
    const bool head = parts == 0 || parts == kxhoHeadOnly;
    const bool body = parts == 0 || parts == kxhoBodyOnly;
    const bool end = parts == 0 || parts == kxhoEndOnly;
    TFontEx* style0 = sheet->kxTextFormats.GetItem(0);
    const AnsiString charset = HtmlCharsetName(*this, utf8);
    const Integer pageCodePage = HtmlPageCodePage(*sheet, utf8);

    if (head) {
      if (options & kxhoXhtml) Put(stream, HtmlXmlDeclaration(charset));
      Put(stream, "<html><head>" + HtmlTitleAndCharset(title, pageCodePage, charset, close));
      AnsiString extra;
      // The host can add text at four places, told apart by the first argument: 0 at the end of
      // the head, 1 among the body tag's attributes, 2 just after that tag and 3 before the body's
      // end.
      DoSaveHtmlExtra(0, false, extra);
      Put(stream, extra + "</head>\r\n<body");
      if (backColor != clNone) Put(stream, " bgcolor=" + ColorToHtml(backColor, true));
      const std::string file = HtmlBackgroundImageSource(this, background, backColor, options,
                                                         imageCounter, imagesPrefix, path);
      if (!file.empty()) {
        Put(stream, " background=\"" + HtmlEscapeAttr(file) + "\"");
        if (background->Style != 5) Put(stream, " bgproperties=" + HtmlQuoteAttr("fixed", options));
      }
      DoSaveHtmlExtra(1, false, extra);
      if (!extra.empty()) Put(stream, " " + extra);
      Put(stream, ">\r\n");
      DoSaveHtmlExtra(2, false, extra);
      Put(stream, extra);
    }

    if (body) {
      // The font of style 0 stays open around the whole body. Items in that style therefore need
      // no font tags, and the others write theirs against it.
      if (!(options & kxhoNoDefaultFont))
        Put(stream, HtmlFontOpenTags(*style0, *style0, false, options, pageCodePage) + "\r\n");
      THtmlOpenBlock block(*this, stream, "</li>\r\n");
      THtmlListNest lists(stream, block, options, sheet);
      // Found before the first item is written, because a later marker can decide how the list's
      // earlier items must look.
      const std::set<Integer> textLists = HtmlListsNumberedAsText(*this, sheet);
      Integer anchors = 0;
      for (Integer i = 0; i < ItemCount(); ++i) {
        TCusDocElement* item = GetItem(i);
        Integer style = GetItemStyle(i);
        auto* marker = dynamic_cast<TFlager*>(item);
        // A list whose numbers no HTML list shows is written as paragraphs with its markers'
        // number texts.
        const bool textList = marker && textLists.count(marker->ListNo) != 0;
        // Only an item that starts a line can change the open block. One that continues the line
        // is appended inside it, and a line break within a paragraph writes just a break tag.
        if (!item->GetContinuesPrev()) {
          if (item->GetLineBreakBefore()) {
            Put(stream, "<br" + close + ">");
          } else {
            TNodeLevel* level = marker ? marker->GetLevelInfo(sheet) : nullptr;
            if (level && !(options & kxhoListsAsParagraphs) && !textList) {
              lists.Enter(marker);
              AnsiString pb = (options & kxhoRuleColorStyle) && ItemPageBreakBefore(i)
                                  ? AnsiString(" style=\"page-break-before: always;\"")
                                  : AnsiString();
              // Enter must come before this and the item's tag after it: the host's text then
              // lands inside the list and ahead of the item, and the previous item has already
              // been closed or kept.
              block.Open(i);
              if (level->HasCounter())
                Put(stream, "<li value=" + HtmlIntAttr(marker->Counter, options) + pb + ">");
              else
                Put(stream, "<li" + pb + ">");
              block.ListItem = true;
            } else if (item->StyleNo != kxsBreak) {
              lists.Leave();
              // Each paragraph is an element carrying its alignment.
              static const char* const align[] = {"", " align=right", " align=center",
                                                  " align=justify"};
              TParagra* ps = sheet->kxSegFormats.GetItem(item->ParaNo);
              AnsiString a = align[std::min<Integer>(ps->Alignment, 3)];
              // The first seven characters are " align=" with its leading space, so the value
              // after them gets quotes for XHTML: align=right becomes align="right".
              if (!a.empty() && (options & kxhoXhtml)) a = a.substr(0, 7) + "\"" + a.substr(7) + "\"";
              if (level && textList && !(options & kxhoListsAsParagraphs))
                a += " style=\"" + HtmlListParagraphIndent(*level) + "\"";
              AnsiString name = item->QueryFlag(12) ? "div" : "p";
              block.Open(i);
              Put(stream, "<" + name + a + ">");
              // Close writes this string later, so it has to name the same element as the opening
              // tag.
              block.ParaEnd = "</" + name + ">\r\n";
              block.Paragraph = true;
            } else {
              // A break stands outside any paragraph but does not leave the list, so a following
              // marker of the same list goes on in it.
              block.Close();
            }
          }
        }
        // The anchor is complete before the link's tag opens, since HTML does not allow one such
        // element inside another.
        if (item->Checkpoint)
          WriteHtmlCheckpoint(stream, item->Checkpoint, options, true, AnsiString(), anchors);
        AnsiString linkOpen;
        AnsiString titleAttr;
        // A link carries its title in its own tag; another item's hint is prepared for a span
        // around its text.
        if (item->QueryFlagEx(1, sheet))
          GetHtmlLinkOpen(i, AnsiString(), linkOpen, utf8);
        else {
          titleAttr = MakeHintAttribute(3, LinkHintTitle(GetItemHint(i, item->Hint)));
          if (utf8) titleAttr = AnsiToUtf8ByCodePage(GetDoOriginIndex(), titleAttr);
        }
        Put(stream, linkOpen);
        // Items with no text style at all, neither their own nor one they refer to, write
        // themselves unless the host supplies the text.
        if (style < 0 && item->GetTextStyleNo() < 0) {
          AnsiString host;
          if (DoSaveItemText(path, this, host, false, 3, i))
            Put(stream, host);
          else
            item->SaveHtml(stream, this, imageNames, false,
                           textList ? options | kxhoListsAsParagraphs : options, backColor,
                           imageCounter, imagesPrefix, path, GetItemText(i), i);
          if (item->StyleNo == kxsBreak) Put(stream, "\r\n");
        } else {
          // An item without its own style can still name a text style, which is resolved against
          // its paragraph's style before use.
          Integer ts = style >= 0 ? style : ResolveStyleNo(item->GetTextStyleNo(), item->ParaNo);
          if (IsStyleVisibleInHtml(ts)) {
            TFontEx* f = sheet->kxTextFormats.GetItem(ts);
            if (!titleAttr.empty()) Put(stream, "<span " + titleAttr + ">");
            if (ts != 0) Put(stream, HtmlFontOpenTags(*f, *style0, true, options, pageCodePage));
            if (style >= 0) {
              AnsiString text;
              GetHtmlItemText(path, i, text, options, false);
              Put(stream, text);
            } else {
              item->SaveHtml(stream, this, imageNames, false, options, backColor, imageCounter,
                             imagesPrefix, path, GetItemText(i), i);
            }
            // Tags close in the reverse order of opening: font, then span, then link.
            if (ts != 0) Put(stream, HtmlFontCloseTags(*f, *style0, true));
            if (!titleAttr.empty()) Put(stream, "</span>");
          }
        }
        if (!linkOpen.empty()) Put(stream, "</a>");
      }
      // Ends the last paragraph or list before the default font closes around it; nothing in the
      // loop does this for the final item.
      lists.Leave();
      if (!(options & kxhoNoDefaultFont))
        Put(stream, "\r\n" + HtmlFontCloseTags(*style0, *style0, false) + "\r\n");
      // This checkpoint belongs to no item, so it follows all of them and takes the next number.
      if (NotAddedCheckpoint)
        WriteHtmlCheckpoint(stream, NotAddedCheckpoint, options, false, AnsiString(), anchors);
    }

    if (end) {
      AnsiString extra;
      DoSaveHtmlExtra(3, false, extra);
      Put(stream, extra + "</body></html>");
    }
    return true;
  } catch (const std::exception& e) {
    // The writer answers False; the export keeps the reason.
    THtmlExportFiles::NoteError(e.what());
    // What was written before the failure stays in the stream, so the caller must discard it.
    return false;
  }
}

// Runs the writer on a new file and treats the page and its pictures as one result: the pictures
// are kept only when the page succeeds. On failure, an error noted for the pictures replaces the
// page's own message.
bool WriteHtmlFile(const std::string& fileName, std::string* error,
                   const std::function<bool(TStream&)>& writer) {
  // The picture files this export creates go again when it fails.
  THtmlExportFiles pictures;
  const bool ok = WriteFileReporting(fileName, error, [&](TStream& s) {
    if (writer(s)) return true;
    // The writer answered False: a failed write of the page reports the system's reason (the
    // file's own check), anything else the reason the writer stopped for.
    if (!pictures.WriterError().empty())
      throw EWriteError("Cannot write file \"" + fileName + "\". " + pictures.WriterError());
    return false;
  });
  if (ok)
    pictures.Keep();
  else if (error && !pictures.Error().empty())
    *error = pictures.Error();
  return ok;
}

bool TkxCustomValue::SaveHTMLToFile(const std::string& fileName, const AnsiString& title,
                                    const std::string& imagesPrefix, Integer options,
                                    Integer backColor, Integer& imageCounter,
                                    TBackground* background, std::string* error) {
  // The page's folder is passed as the path for the export, and the image counter goes on from the
  // caller's value.
  return WriteHtmlFile(fileName, error, [&](TStream& s) {
    return SaveHTMLToStream(s, ExtractFileDir(fileName), title, imagesPrefix, options, backColor,
                            imageCounter, background, nullptr);
  });
}

}  // namespace kx
