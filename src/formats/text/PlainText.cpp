#include "formats/text/PlainText.h"

#include <algorithm>

#include "core/ExportRoutines.h"
#include "core/TextRoutines.h"
#include "document/layout/RichValue.h"
#include "document/styles/StyleSheet.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"

namespace kx {

namespace {

// Saves the paragraph mode and puts it back, whatever happens.
class TParagraphModeGuard {
 public:
  explicit TParagraphModeGuard(Byte& mode) : mode_(mode), saved_(mode) {}
  ~TParagraphModeGuard() { mode_ = saved_; }
  TParagraphModeGuard(const TParagraphModeGuard&) = delete;
  TParagraphModeGuard& operator=(const TParagraphModeGuard&) = delete;

 private:
  Byte& mode_;
  Byte saved_;
};

AnsiString ReadRest(TStream& stream) {
  Int64 n = stream.Remaining();
  if (n < 0) n = 0;
  AnsiString s(size_t(n), '\0');
  if (n > 0) stream.ReadBuffer(&s[0], Integer(n));
  return s;
}

}  // namespace

// --- Reading

// The pending state of the line readers: which paragraph the next segment opens and whether a
// page break goes before it.
struct TTextLinesState {
  bool paraPending = false;
  Integer pendingPara = 0;
  bool pageBreakPending = false;
};

void TkxCustomValue::AddTextLines(const AnsiString& source, Integer style, Integer firstPara,
                                  Integer nextPara, bool asOneParagraph, bool ansi,
                                  const TkxTag& tag) {
  TParagraphModeGuard guard(ParagraphMode);
  AnsiString text = source;
  DropNonDocumentBytes(text);
  const bool tabsAsItems = TabsAsItems();
  const bool copyTags = StringTags();
  TTextLinesState st;
  st.pendingPara = firstPara;
  st.paraPending = firstPara >= 0;
  bool firstSegment = true;

  // A break whose next paragraph number is -1 still opens a new paragraph: -1 would make the
  // added item continue the line and the break would be lost. It keeps the paragraph style of
  // the document's last item.
  auto paraAfterBreak = [this, nextPara]() -> Integer {
    if (nextPara >= 0) return nextPara;
    Integer n = ItemCount();
    return n > 0 ? std::max(GetItem(n - 1)->ParaNo, 0) : 0;
  };

  // After a VT the next item only breaks the line: it is added in line-break mode.
  bool lineBreakPending = false;
  auto addInBreakMode = [&](auto&& add) {
    const Byte mode = ParagraphMode;
    if (lineBreakPending) ParagraphMode = 0;
    add();
    ParagraphMode = mode;
    lineBreakPending = false;
  };

  auto addSegment = [&](const AnsiString& seg) {
    if (seg.empty() && !st.paraPending) return;
    Integer para = st.paraPending || st.pageBreakPending ? st.pendingPara : -1;
    TkxTag t = StrDupIf(tag, copyTags);
    addInBreakMode([&] {
      if (ansi) {
        if (tabsAsItems)
          AddAnsiTextRaw(seg, style, t, para);
        else
          AddAnsiText(seg, style, t, para);
      } else {
        if (tabsAsItems)
          AddTextRaw(seg, style, t, para);
        else
          AddTextWithTag(seg, style, t, para);
      }
    });
    if (st.pageBreakPending) SetItemPageBreak(ItemCount() - 1, true);
    st.paraPending = st.pageBreakPending = false;
    if (asOneParagraph && firstSegment) ParagraphMode = 0;
    firstSegment = false;
  };

  auto addTab = [&]() {
    TCusDocElement* tab = NewTabItem(style, st.paraPending ? st.pendingPara : -1);
    if (!tab) return;
    tab->Tag = StrDupIf(tag, copyTags);
    addInBreakMode([&] { AddItem(AnsiString(), tab); });
    if (st.pageBreakPending) SetItemPageBreak(ItemCount() - 1, true);
    st.paraPending = st.pageBreakPending = false;
  };

  // Each line, cut at its tabs where they are items.
  auto addLine = [&](size_t from, size_t to) {
    const std::string_view line = std::string_view(text).substr(from, to - from);
    ForEachTabRun(
        line, tabsAsItems,
        [&](size_t a, size_t b, bool) { addSegment(AnsiString(line.substr(a, b - a))); },
        addTab);
  };

  size_t segStart = 0;
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      addLine(segStart, i);
      if ((c == '\n' || c == '\r') && i + 1 < n && (text[i + 1] == '\n' || text[i + 1] == '\r') &&
          text[i + 1] != c)
        ++i;  // CR LF or LF CR: one break
      lineBreakPending = c == '\v';  // VT breaks the line inside the paragraph, as in UTF-16 text
      st.paraPending = true;
      st.pendingPara = paraAfterBreak();
      if (c == '\f' && AllowsTables()) st.pageBreakPending = true;
      segStart = i + 1;
    }
  }
  addLine(segStart, n);
}

void TkxCustomValue::AddTextLinesW(const AnsiString& rawText, Integer style, Integer firstPara,
                                   Integer nextPara, bool asOneParagraph) {
  RaiseIfOddLength(rawText);
  TParagraphModeGuard guard(ParagraphMode);
  WideString w = RawToWideString(rawText);
  if (!w.empty() && w[0] == 0xFEFF) {
    w.erase(0, 1);
  } else if (!w.empty() && w[0] == 0xFFFE) {
    w.erase(0, 1);
    for (WideChar& ch : w) ch = WideChar((ch >> 8) | (ch << 8));
  }
  // As in ANSI text, a NUL character becomes "#" (the native stream cannot carry it in a line)
  // and a control or non-character is dropped.
  DropNonDocumentChars(w);
  if (w.empty()) {
    if (firstPara != -1) AddTextFromRawW(AnsiString(), style, TkxTag(), firstPara);
    return;
  }
  const bool tabsAsItems = TabsAsItems();
  TTextLinesState st;
  st.pendingPara = firstPara;
  st.paraPending = firstPara >= 0;
  bool afterTab = false;
  bool firstSegment = true;
  const Byte breakMode = asOneParagraph ? 0 : 1;

  auto paraAfterBreak = [this, nextPara]() -> Integer {
    if (nextPara >= 0) return nextPara;
    Integer n = ItemCount();
    return n > 0 ? std::max(GetItem(n - 1)->ParaNo, 0) : 0;
  };

  auto addSegment = [&](size_t from, size_t to) {
    bool add = to > from || (st.paraPending && !afterTab);
    afterTab = false;
    if (!add) return;
    Integer para = st.paraPending || st.pageBreakPending ? st.pendingPara : -1;
    AddTextFromRawW(WideToRawString(std::u16string_view(w).substr(from, to - from)), style,
                    TkxTag(), para);
    if (st.pageBreakPending) SetItemPageBreak(ItemCount() - 1, true);
    st.paraPending = st.pageBreakPending = false;
    // The first line opens its paragraph; the mode the text asks for holds from then on.
    if (firstSegment) ParagraphMode = breakMode;
    firstSegment = false;
  };

  auto addTab = [&]() {
    if (TCusDocElement* tab = NewTabItem(style, st.paraPending ? st.pendingPara : -1)) {
      AddItem(AnsiString(), tab);
      if (st.pageBreakPending) SetItemPageBreak(ItemCount() - 1, true);
      st.paraPending = st.pageBreakPending = false;
      firstSegment = false;
      ParagraphMode = breakMode;
    }
    afterTab = true;
  };

  // Each line, cut at its tabs where they are items: an empty run before a tab adds nothing.
  auto addLine = [&](size_t from, size_t to) {
    ForEachTabRun(
        std::u16string_view(w).substr(from, to - from), tabsAsItems,
        [&](size_t a, size_t b, bool last) {
          if (last || b > a) addSegment(from + a, from + b);
        },
        addTab);
  };

  size_t segStart = 0;
  const size_t n = w.size();
  for (size_t i = 0; i < n; ++i) {
    WideChar c = w[i];
    bool isBreak = c == '\n' || c == '\r' || c == 0x0B || c == 0x2028 || c == 0x2029 || c == '\f';
    if (!isBreak) continue;
    addLine(segStart, i);
    if ((c == '\n' || c == '\r') && i + 1 < n && (w[i + 1] == '\n' || w[i + 1] == '\r') &&
        w[i + 1] != c)
      ++i;
    if (c == 0x0B || c == 0x2028)
      ParagraphMode = 0;
    else if (c == 0x2029)
      ParagraphMode = 1;
    else
      ParagraphMode = breakMode;
    st.paraPending = true;
    st.pendingPara = paraAfterBreak();
    if (c == '\f' && AllowsTables()) st.pageBreakPending = true;
    segStart = i + 1;
  }
  addLine(segStart, n);
}

void TkxCustomValue::AddTextBlock(const AnsiString& text, Integer style, Integer firstPara,
                                  Integer nextPara, const TkxTag& tag) {
  AddTextLines(text, style, firstPara, nextPara, false, true, tag);
}

bool TkxCustomValue::LoadTextFromStream(TStream& stream, Integer style, Integer para,
                                        bool asOneParagraph) {
  try {
    AddTextLines(ReadRest(stream), style, para, para, asOneParagraph, true, TkxTag());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TkxCustomValue::LoadTextFromFile(const std::string& fileName, Integer style, Integer para,
                                      bool asOneParagraph) {
  try {
    TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
    return LoadTextFromStream(f, style, para, asOneParagraph);
  } catch (const std::exception&) {
    return false;
  }
}

bool TkxCustomValue::LoadTextWFromStream(TStream& stream, Integer style, Integer para,
                                         bool asOneParagraph) {
  try {
    AddTextLinesW(ReadRest(stream), style, para, para, asOneParagraph);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TkxCustomValue::LoadTextWFromFile(const std::string& fileName, Integer style, Integer para,
                                       bool asOneParagraph) {
  try {
    TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
    return LoadTextWFromStream(f, style, para, asOneParagraph);
  } catch (const std::exception&) {
    return false;
  }
}

namespace {

// Whether a UTF-16 text's odd last byte is half of a letter the text lost (it was cut), not a
// line end an 8-bit tool added (a blank or line end byte, as the encoding guess takes it).
bool Utf16LostLastLetter(std::string_view bytes) {
  if (bytes.size() % 2 == 0) return false;
  const char last = bytes.back();
  return last != '\n' && last != '\r' && last != '\t' && last != '\f';
}

}  // namespace

bool TextBytesAsRawUnicode(std::string_view bytes, AnsiString& raw) {
  const TTextEncodingGuess guess = GuessTextEncoding(bytes);
  const Integer encoding = guess.Class;
  switch (encoding) {
    case kxteUtf16:
    case kxteUtf16BE:
      // An odd last byte is half a character: a line end an 8-bit tool added is left out; the
      // half of a letter of a text cut short stands as "#", a letter that could not be read
      // (TextReadingOfGuess counts it).
      raw.assign(bytes.substr(0, bytes.size() & ~size_t(1)));
      if (encoding == kxteUtf16BE)
        for (size_t i = 0; i + 1 < raw.size(); i += 2) std::swap(raw[i], raw[i + 1]);
      // (In the order of the text as read: one marked big-endian is turned round later.)
      if (Utf16LostLastLetter(bytes)) raw.append(raw.compare(0, 2, "\xFE\xFF") == 0 ? "\0#" : "#\0", 2);
      return true;
    case kxteUtf8: {
      if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
      WideString wide = Utf8ToWide(bytes);
      std::replace(wide.begin(), wide.end(), u'\0', u'#');
      raw = WideToRawString(wide);
      return true;
    }
    // Chinese text of other code pages: each character as it is, whatever the document's code
    // page holds.
    case kxteGb18030:
    case kxteBig5: {
      WideString wide = AnsiToWide(bytes, encoding == kxteBig5 ? CP_BIG5 : CP_GB18030);
      std::replace(wide.begin(), wide.end(), u'\0', u'#');
      raw = WideToRawString(wide);
      return true;
    }
    // Text of another language's code page, read in it.
    case kxteCodePage: {
      WideString wide = AnsiToWide(bytes, guess.CodePage);
      std::replace(wide.begin(), wide.end(), u'\0', u'#');
      raw = WideToRawString(wide);
      return true;
    }
    default: return false;
  }
}

namespace {

// How many controls and non-characters the text import drops from a text file's bytes.
size_t NonDocumentCharsOf(std::string_view bytes) {
  AnsiString raw;
  if (!TextBytesAsRawUnicode(bytes, raw)) {
    AnsiString ansi(bytes);
    return DropNonDocumentBytes(ansi);
  }
  WideString text = RawToWideString(raw);
  if (!text.empty() && text.front() == 0xFFFE) SwapBytes(text.data(), Integer(text.size()));
  return DropNonDocumentChars(text);
}

}  // namespace

TTextReading TextBytesReading(std::string_view bytes) {
  TTextReading reading = TextReadingOfGuess(bytes, GuessTextEncoding(bytes));
  reading.Dropped = NonDocumentCharsOf(bytes);
  return reading;
}

TTextReading TextReadingOfGuess(std::string_view bytes, const TTextEncodingGuess& guess) {
  TTextReading reading;
  reading.Doubtful = guess.Doubtful;
  switch (guess.Class) {
    case kxteEmpty: reading.CodePage = "GBK"; break;
    case kxteUtf16:
    case kxteUtf16BE: {
      // A half of a surrogate pair alone is no character (in the text as read: big-endian bytes
      // swapped, whether a mark said so or the guess).
      reading.CodePage = "UTF-16";
      AnsiString raw;
      TextBytesAsRawUnicode(bytes, raw);
      WideString text = RawToWideString(raw);
      if (!text.empty() && text.front() == 0xFFFE) SwapBytes(text.data(), Integer(text.size()));
      for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
          ++i;
        else if (c >= 0xD800 && c < 0xE000)
          ++reading.Unconvertible;
      }
      if (Utf16LostLastLetter(bytes)) ++reading.Unconvertible;
      break;
    }
    case kxteUtf8:
      reading.CodePage = "UTF-8";
      AnsiToWide(bytes.substr(0, 3) == "\xEF\xBB\xBF" ? bytes.substr(3) : bytes, CP_UTF8, &reading.Unconvertible);
      break;
    case kxteGb18030:
      reading.CodePage = "GB18030";
      AnsiToWide(bytes, CP_GB18030, &reading.Unconvertible);
      break;
    case kxteBig5:
      reading.CodePage = "Big5";
      AnsiToWide(bytes, CP_BIG5, &reading.Unconvertible);
      break;
    case kxteCodePage:
      reading.CodePage = ForeignCodePageName(guess.CodePage);
      AnsiToWide(bytes, guess.CodePage, &reading.Unconvertible);
      break;
    default:
      reading.CodePage = "GBK";
      AnsiToWide(bytes, CP_GBK, &reading.Unconvertible);
      break;
  }
  return reading;
}

std::string TextReadingNotice(const TTextReading& reading) {
  if (reading.Unconvertible == 0 && reading.Dropped == 0 && !reading.Doubtful) return std::string();
  std::string notice = "文件按 " + reading.CodePage + " 编码读入";
  if (reading.Unconvertible > 0)
    notice += ", 其中 " + std::to_string(reading.Unconvertible) + " 个字符不能识别, 显示为 \"" +
              (reading.CodePage == "UTF-8" ? "\xEF\xBF\xBD" : "#") + "\"";
  if (reading.Dropped > 0)
    notice += (reading.Unconvertible > 0 ? ", " : ", 其中 ") + std::to_string(reading.Dropped) +
              " 个控制字符或非字符没有读入";
  if (reading.Doubtful) notice += ", 文件可能是另一种编码, 内容可能有误";
  return notice;
}

namespace {

// The code page of the document's 8-bit text (the program's when the style sheet names none).
Integer DocumentCodePage(TkxCustomValue& value) {
  const Integer page = value.GetDoOriginIndex();
  return page > 0 ? page : CP_ACP;
}

// The code page of a text style's 8-bit text; a style of the default character set in a document
// that names no code page has the document's.
Integer StyleCodePage(TkxCustomValue& value, Integer style) {
  const Integer page = value.GetStyleCodePage(style);
  return page > 0 ? page : DocumentCodePage(value);
}

}  // namespace

Integer StyleHoldingText(TkxCustomValue& value, Integer style, Integer para,
                         std::u16string_view text) {
  TFormat* sheet = value.GetStyle();
  if (!sheet) return style;
  const Integer resolved = value.TextStyleFor(style, para);
  if (resolved < 0 || resolved >= sheet->kxTextFormats.Count()) return style;
  TFontEx* font = sheet->kxTextFormats.GetItem(resolved);
  if (font->Unicode) return style;
  // A byte-order mark is no letter: the readers skip it; nor are the controls and
  // non-characters they drop.
  if (!text.empty() && text.front() == 0xFEFF) text.remove_prefix(1);
  WideString letters(text);
  DropNonDocumentChars(letters);
  const Integer codePage = StyleCodePage(value, resolved), docPage = DocumentCodePage(value);
  if (CodePageHoldsText(codePage, letters)) return style;
  if (codePage != docPage && CodePageHoldsText(docPage, letters)) {
    TFontCharset charset = GB2312_CHARSET;
    for (Integer c = 0; c < 256; ++c)
      if (c != DEFAULT_CHARSET && CharsetToCodePage(c) == docPage) {
        charset = TFontCharset(c);
        break;
      }
    return sheet->kxTextFormats.FindOrAddStyleWithCharset(resolved, charset);
  }
  // No code page of the document holds every character: a Unicode style that looks the same.
  TFontEx like(nullptr);
  like.Assign(font);
  like.Unicode = true;
  return sheet->kxTextFormats.FindOrAdd(resolved, like);
}

bool TextFileBytesAsRawUnicode(TkxCustomValue& value, std::string_view bytes, Integer style,
                               Integer para, AnsiString& raw) {
  if (TextBytesAsRawUnicode(bytes, raw)) return true;
  // 8-bit text is in the document's code page: a style of that code page takes its bytes. A
  // stray 0xFF, which no GBK text holds, would shift the pairs after it: such bytes are decoded
  // (the pair around it read whole, the byte as "#").
  const Integer docPage = DocumentCodePage(value);
  if (bytes.find('\xFF') == std::string_view::npos && !value.StyleIsUnicode(style, para) &&
      StyleCodePage(value, value.TextStyleFor(style, para)) == docPage)
    return false;
  raw = WideToRawString(AnsiToWide(bytes, docPage));
  return true;
}

bool LoadTextBytes(TkxCustomValue& value, std::string_view bytes, Integer style, Integer para,
                   bool asOneParagraph) {
  if (bytes.empty()) return true;
  AnsiString raw;
  if (TextFileBytesAsRawUnicode(value, bytes, style, para, raw)) {
    style = StyleHoldingText(value, style, para, RawToWideString(raw));
    TMemoryView text(raw);
    return value.LoadTextWFromStream(text, style, para, asOneParagraph);
  }
  TMemoryView text(bytes);
  return value.LoadTextFromStream(text, style, para, asOneParagraph);
}

// --- Writing

bool TkxCustomValue::SaveTextToStream(const std::string& path, TStream& stream,
                                      Integer lineWidth, bool selectionOnly, bool textOnly,
                                      bool unicode, bool byteOrderMark) {
  try {
    auto put = [&stream](const AnsiString& s) {
      if (!s.empty()) stream.WriteBuffer(s.data(), Integer(s.size()));
    };
    const AnsiString crlf = unicode ? AnsiString("\r\0\n\0", 4) : AnsiString("\r\n");
    if (unicode && byteOrderMark) put(AnsiString("\xFF\xFE", 2));

    Integer first = 0, last = -1, firstOffset = 0, lastOffset = 0;
    TkxCustomValue* firstInner = nullptr;
    TkxCustomValue* lastInner = nullptr;
    GetOutputRange(selectionOnly ? 1 : 0, first, last, firstOffset, lastOffset, firstInner,
                   lastInner);
    if (first < 0 || last >= ItemCount() || first > last) return true;

    // The text of a non-text item in the output's encoding (empty when it has none).
    auto nonTextOf = [&](Integer i) -> AnsiString {
      TCusDocElement* item = GetItem(i);
      if (textOnly && !item->QueryFlag(6)) return AnsiString();
      AnsiString t;
      if (!DoSaveItemText(path, this, t, unicode, 2, i))
        item->SaveText(t, lineWidth, this, path, unicode, i);
      if (unicode && !item->QueryFlag(5)) t = AnsiToRawUnicode(GetDoOriginIndex(), t);
      return t;
    };

    // A list marker's text is written where the marker itself is in the range: a selection
    // inside a numbered line (a word picked out of a clause) is that text alone, without the
    // clause's number, so that copying it, finding it and replacing it see what was selected.

    // Lines are separated by CR LF: a line start owes one, paid before the line's first text item
    // or its first non-text item that gives text (a line of pictures alone adds none).
    bool breakOwed = false;
    for (Integer i = first; i <= last; ++i) {
      TCusDocElement* item = GetItem(i);
      if (i > first && !item->GetContinuesPrev()) breakOwed = true;
      AnsiString out;
      bool isText = GetItemStyle(i) >= 0;
      if (isText) {
        if (!DoSaveItemText(path, this, out, unicode, 2, i)) {
          const AnsiString& raw = GetItemText(i);
          const size_t unit = item->IsUnicode() ? 2 : 1;
          Integer from = i == first ? std::max(firstOffset, 1) : 1;
          Integer to = i == last ? lastOffset : GetItemEndOffset(i);
          size_t a = std::min(size_t(from - 1) * unit, raw.size());
          size_t b = to > 1 ? std::min(size_t(to - 1) * unit, raw.size()) : 0;
          out = b > a ? raw.substr(a, b - a) : AnsiString();
          const TFormat* sheet = GetStyle();
          const std::string& face = sheet ? sheet->kxTextFormats.GetItem(GetItemStyle(i))->FontName
                                          : std::string();
          if (IsSymbolTextFont(face))
            // A symbol font's bytes (a check-box cell's box, Symbol's Greek letters) are no
            // code-page text: written as the characters they show, whole, not as bytes that would
            // pair with the next ones.
            out = unicode ? WideToRawString(PictureFontToWide(face, out, item->IsUnicode()))
                          : PictureFontToAnsi(face, out, item->IsUnicode(), GetDoOriginIndex());
          else if (unicode && !item->IsUnicode())
            out = AnsiToRawUnicode(GetStyleCodePage(GetItemStyle(i)), out);
          else if (!unicode && item->IsUnicode())
            out = RawUnicodeToAnsi(GetDoOriginIndex(), out);
        }
      } else if (!selectionOnly || RangeHoldsObject(i, first, firstOffset, last, lastOffset)) {
        out = nonTextOf(i);
      }
      if (breakOwed && (isText || !out.empty())) {
        put(crlf);
        breakOwed = false;
      }
      put(out);
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

namespace {

// Whether the 8-bit form of a text (Ansi, in the code page) reads back as its UTF-16 form
// (Wide): every letter is kept. A picture font's box or mark written as the nearest one the code
// page has is kept as well; the 8-bit writer chooses that stand-in on purpose.
bool AnsiFormHoldsEveryLetter(Integer codePage, std::string_view ansi, std::u16string_view wide) {
  const WideString read = RawToWideString(AnsiToRawUnicode(codePage, ansi));
  if (read.size() != wide.size()) return false;
  for (size_t i = 0; i < read.size(); ++i)
    if (read[i] != wide[i] && NearestPictureChar(wide[i]) != read[i]) return false;
  return true;
}

// Whether the text reader takes the bytes for 8-bit text of the code page again.
bool ReadsBackAsCodePageText(std::string_view bytes) {
  const Integer encoding = DetectTextEncoding(bytes);
  return encoding == kxteEmpty || encoding == kxteAnsi || encoding == kxteOddSize;
}

}  // namespace

bool TkxCustomValue::SaveTextToFile(const std::string& fileName, Integer lineWidth,
                                    bool unicode, std::string* error) {
  const std::string path = ExtractFileDir(fileName);
  if (unicode)
    return WriteFileReporting(fileName, error, [&](TStream& s) {
      return SaveTextToStream(path, s, lineWidth, false, false, true, true);
    });
  // 8-bit text in the document's code page, as peers and earlier files expect, while that holds
  // every letter and the reader takes the bytes for that code page again; a document holding text
  // the code page lacks ("Straße", Cyrillic, Hangul, emoji in a Unicode style), or whose bytes
  // read as another encoding (a short text of GBK's traditional characters, whose pairs are also
  // common characters of UTF-16), is written as UTF-8 with its byte-order mark instead.
  return WriteFileReporting(fileName, error, [&](TStream& s) {
    TMemoryStream ansi, wide;
    if (!SaveTextToStream(path, ansi, lineWidth, false, false, false, false) ||
        !SaveTextToStream(path, wide, lineWidth, false, false, true, false))
      return false;
    const WideString text = RawToWideString(wide.Bytes());
    const AnsiString bytes =
        AnsiFormHoldsEveryLetter(DocumentCodePage(*this), ansi.Bytes(), text) &&
                ReadsBackAsCodePageText(ansi.Bytes())
            ? ansi.Bytes()
            : "\xEF\xBB\xBF" + WideToUtf8(text);
    if (!bytes.empty()) s.WriteBuffer(bytes.data(), Integer(bytes.size()));
    return true;
  });
}

}  // namespace kx
