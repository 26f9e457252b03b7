/*
 * Turns the values of a stream record into text fields, hex or counted binary blocks, and reads
 * them back. The writers append to the stream or answer a string for the caller to join into a
 * header line. The token readers share one line and a cursor that each moves past its field and
 * one following space, so they must be called in the order the fields were written. Style
 * references go out as numbers or quoted names; names are looked up in the style sheet, with a
 * whole-name token to settle names that narrowing made equal.
 */
#include "document/stream/StreamHelpers.h"

#include <memory>

#include "document/model/CustomValue.h"
#include "document/model/TextItem.h"
#include "document/styles/StyleSheet.h"
#include "platform/classes/Filer.h"
#include "platform/classes/WholeText.h"
#include "platform/classes/TypInfo.h"
#include "platform/controls/Controls.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {
const char kHexDigits[] = "0123456789ABCDEF";

// The value of one hexadecimal digit, -1 when it is none.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Decodes pairs into Out (already sized to half the text) until a bad pair; true when all were.
bool DecodePairs(const AnsiString& hex, Byte* out) {
  // An odd last digit would be passed over here, so callers refuse odd lengths first. Bytes from a
  // bad pair onward keep what Out held before.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i / 2] = Byte(hi * 16 + lo);
  }
  return true;
}

// High digit first: 0x2F gives "2F".
void AppendHexByte(AnsiString& s, Byte b) {
  s += kHexDigits[b >> 4];
  s += kHexDigits[b & 15];
}

const Integer kBlockPlaceholder = 0;
}  // namespace

// --- Writing

void StreamWriteStr(TStream& stream, const AnsiString& text) {
  if (!text.empty()) stream.WriteBuffer(text.data(), Integer(text.size()));
}

void StreamWriteLine(TStream& stream, const AnsiString& text) {
  StreamWriteStr(stream, text);
  stream.WriteBuffer("\r\n", 2);
}

// AsHex counts only for Unicode text. Raw UTF-16 ends with U+2029, low byte first (29 20), and
// gets no CR LF, since the bytes 0D and 0A can be halves of ordinary characters. Hex text holds
// none of these bytes and so can be a plain line.
void WriteItemText(TStream& stream, const AnsiString& text, bool isUnicode, bool asHex) {
  if (isUnicode && asHex) {
    StreamWriteLine(stream, StrToHex(text));
  } else if (isUnicode) {
    StreamWriteStr(stream, text);
    stream.WriteBuffer("\x29\x20", 2);
  } else {
    StreamWriteLine(stream, text);
  }
}

AnsiString StrToHex(const std::string& bytes) {
  AnsiString s;
  s.reserve(bytes.size() * 2);
  for (char c : bytes) AppendHexByte(s, Byte(c));
  return s;
}

AnsiString StreamToHex(const TMemoryStream& stream) { return StrToHex(stream.Bytes()); }

// Writes each unit high byte first, so "A" (U+0041) becomes "0041", the order HexToWide expects.
// StrToHex instead keeps bytes in the order they lie in memory.
AnsiString WideToHex(const WideString& text) {
  AnsiString s;
  s.reserve(text.size() * 4);
  for (char16_t u : text) {
    AppendHexByte(s, Byte(u >> 8));
    AppendHexByte(s, Byte(u & 0xFF));
  }
  return s;
}

AnsiString GraphicToHex(TGraphic& graphic) {
  TMemoryStream ms;
  graphic.SaveToStream(ms);
  return StreamToHex(ms);
}

AnsiString ComponentToHex(TComponent* component) {
  TMemoryStream ms;
  WriteComponent(ms, component);
  return StreamToHex(ms);
}

namespace {
// The length is known only after the data is written, so a zero count holds its place and is
// overwritten afterwards; the stream must therefore allow seeking back. With a start at 100 and 10
// bytes of data, the end is 114 and the count 114 - 100 - 4 = 10.
template <class WriteData>
void WriteBlock(TStream& stream, WriteData&& writeData) {
  Int64 start = stream.GetPosition();
  stream.WriteBuffer(&kBlockPlaceholder, 4);
  writeData();
  Int64 end = stream.GetPosition();
  Integer count = Integer(end - start - 4);
  stream.SetPosition(start);
  stream.WriteBuffer(&count, 4);  // little-endian on every supported machine
  // Without this the next write would land on the block's data, just after the count.
  stream.SetPosition(end);
}
}  // namespace

void WriteGraphicBlock(TStream& stream, TGraphic& graphic) {
  WriteBlock(stream, [&] { graphic.SaveToStream(stream); });
}

void WriteComponentBlock(TStream& stream, TComponent* component) {
  WriteBlock(stream, [&] { WriteComponent(stream, component); });
}

// Inner quotes are doubled so that the reader can tell them from the closing one: a"b becomes
// "a""b".
AnsiString QuoteToken(const AnsiString& text) {
  AnsiString s = "\"";
  for (char c : text) {
    if (c == '"') s += '"';
    s += c;
  }
  s += '"';
  return s;
}

// A string tag that is missing or empty is a bare 0, while the string 0 is written in quotes.
// ReadTagToken relies on that difference.
AnsiString TagToText(bool stringTags, const TkxTag& tag) {
  if (!stringTags) return IntToStr(tag.AsInteger());
  if (!tag.HasString() || tag.AsString().empty()) return "0";
  return QuoteToken(tag.AsString());
}

// Negative numbers stay digits even under style names, as they refer to no style. ReadRef tells
// the two forms apart by the first character.
AnsiString StyleNoToText(TFormat* styleSheet, bool useNames, Integer styleNo) {
  if (useNames && styleNo >= 0 && styleSheet)
    return QuoteToken(styleSheet->kxTextFormats.GetItem(styleNo)->StyleName);
  return IntToStr(styleNo);
}

AnsiString ParaNoToText(TFormat* styleSheet, bool useNames, Integer paraNo) {
  if (useNames && paraNo >= 0 && styleSheet)
    return QuoteToken(styleSheet->kxSegFormats.GetItem(paraNo)->StyleName);
  return IntToStr(paraNo);
}

// Bit 0x80 is kxnoStyleNames. A continued line passes -1, which comes out as "-1" with or without
// names.
AnsiString ItemParaRefText(Integer paraNo, TkxCustomValue* document, bool continuesLine) {
  bool names = document && (document->GetNativeOptions() & 0x80) != 0;
  return ParaNoToText(document ? document->GetStyle() : nullptr, names,
                      continuesLine ? -1 : paraNo);
}

// Keeps a text with line breaks on one stream line: CR becomes 01 and LF becomes 02, so a CR LF
// pair is still two characters.
AnsiString EscapeLineBreaks(const AnsiString& text) {
  AnsiString s;
  s.reserve(text.size());
  for (char c : text) {
    if (c == '\r') s += '\x01';
    else if (c == '\n') s += '\x02';
    else if (c != '\0') s += c;  // a NUL would end the stream and lose all that follows
  }
  return s;
}

AnsiString UnescapeLineBreaks(const AnsiString& text) {
  AnsiString s = text;
  for (char& c : s) {
    if (c == '\x01') c = '\r';
    else if (c == '\x02') c = '\n';
  }
  return s;
}

// --- Reading

bool HexToStream(const AnsiString& hex, TMemoryStream& stream) {
  // Refused before the stream is resized, so its old content stays. A bad pair found later answers
  // false with the stream already at its new size.
  if (hex.size() % 2) return false;
  stream.SetSize(Int64(hex.size() / 2));
  if (hex.empty()) return true;
  return DecodePairs(hex, stream.Memory());
}

// Reports no failure: an odd length gives an empty string, and a bad pair leaves zeros from there
// on. "41ZZ43" gives 41 00 00, three bytes.
std::string HexToStr(const AnsiString& hex) {
  if (hex.size() % 2) return std::string();
  std::string s(hex.size() / 2, '\0');
  DecodePairs(hex, reinterpret_cast<Byte*>(s.data()));
  return s;
}

// Takes four digits per unit, high digit first. A length that is no multiple of four gives an
// empty string; a bad digit leaves its unit and all later ones U+0000, so the length still matches
// the hex.
WideString HexToWide(const AnsiString& hex) {
  if (hex.size() % 4) return WideString();
  WideString w(hex.size() / 4, u'\0');
  for (size_t i = 0; i < w.size(); ++i) {
    unsigned v = 0;
    bool ok = true;
    for (size_t k = 0; k < 4 && ok; ++k) {
      int d = HexValue(hex[i * 4 + k]);
      ok = d >= 0;
      v = v * 16 + unsigned(d < 0 ? 0 : d);
    }
    if (!ok) break;
    w[i] = char16_t(v);
  }
  return w;
}

// The answer speaks only of the hex. The graphic is loaded from whatever was decoded, and an
// exception from its loader passes on to the caller.
bool GraphicFromHex(const AnsiString& hex, TGraphic& graphic) {
  TMemoryStream ms;
  bool ok = HexToStream(hex, ms);
  ms.SetPosition(0);
  graphic.LoadFromStream(ms);
  return ok;
}

void GraphicFromBytes(const std::string& bytes, TGraphic& graphic) {
  TMemoryStream ms(bytes);
  ms.SetPosition(0);
  graphic.LoadFromStream(ms);
}

// The count is checked against what is left before memory is taken for it. The graphic then loads
// from its own copy of the block, so it cannot read into the next record, and the stream stands
// just after the block however much the graphic used.
void ReadGraphicBlock(TStream& stream, TGraphic& graphic) {
  Integer count = 0;
  stream.ReadBuffer(&count, 4);
  if (count < 0 || Int64(count) > stream.Remaining()) throw EReadError(SReadError);
  std::string bytes(size_t(count), '\0');
  if (count) stream.ReadBuffer(bytes.data(), count);
  GraphicFromBytes(bytes, graphic);
}

namespace {
// With a class name a new instance is created and, on success, handed to the caller to own;
// without one the caller's own instance is filled. Exceptions end here and become false.
bool ReadComponentFrom(TMemoryStream& ms, TComponent*& component, const std::string& className,
                       TWinControl* parent) {
  std::unique_ptr<TComponent> created;
  try {
    if (!className.empty()) {
      component = nullptr;
      TClass cls = GetClass(className);
      // GetClass finds registered classes only, so a name from the stream cannot create anything
      // else. Component is already nil at this point.
      if (!cls || !cls->InheritsFrom(TComponent::StaticClass())) return false;
      created.reset(static_cast<TComponent*>(cls->Create(nullptr)));
      component = created.get();
    }
    if (!component) return false;
    // A nil Parent is applied only before reading. A given one is set again afterwards, so it
    // holds whatever reading did to the control.
    if (auto* control = dynamic_cast<TControl*>(component)) control->SetParent(parent);
    ms.SetPosition(0);
    ReadComponent(ms, component);
    if (parent)
      if (auto* control = dynamic_cast<TControl*>(component)) control->SetParent(parent);
    // Ownership passes to the caller only once everything has succeeded; until then, leaving by
    // any path frees the new instance.
    created.release();
    return true;
  } catch (...) {
    // The instance made here goes with the failure; a caller's instance stays the caller's.
    component = nullptr;
    return false;
  }
}
}  // namespace

// Undecodable hex leaves a caller's Component pointer as it was, but a failure while reading sets
// it to nil. A caller that passes its own instance needs another reference to it.
bool ReadComponentFromHex(const AnsiString& hex, TComponent*& component,
                          const std::string& className, TWinControl* parent) {
  TMemoryStream ms;
  if (!HexToStream(hex, ms)) {
    if (!className.empty()) component = nullptr;
    return false;
  }
  return ReadComponentFrom(ms, component, className, parent);
}

bool ReadComponentFromBinary(const std::string& bytes, TComponent*& component,
                             const std::string& className, TWinControl* parent) {
  TMemoryStream ms(bytes);
  return ReadComponentFrom(ms, component, className, parent);
}

// Eats just one space after the token, so two spaces in a row make an empty token, which answers
// false. From "12 abc" at 0 it takes "12" and leaves the cursor at 3.
bool ReadToken(const AnsiString& line, size_t& cursor, AnsiString& text) {
  text.clear();
  while (cursor < line.size() && line[cursor] != ' ' && line[cursor] != '\0')
    text += line[cursor++];
  if (cursor < line.size() && line[cursor] == ' ') ++cursor;
  return !text.empty();
}

// Value is set only on success. If the field does not start like a number the cursor stays; on
// "12x" it stops at the x.
bool ReadIntToken(const AnsiString& line, size_t& cursor, Integer& value) {
  size_t i = cursor;
  if (i >= line.size() || !(line[i] == '-' || (line[i] >= '0' && line[i] <= '9'))) return false;
  bool negative = line[i] == '-';
  if (negative) ++i;
  // 32-bit wrap-around, as the original's unchecked accumulation.
  Cardinal v = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') v = v * 10 + Cardinal(line[i++] - '0');
  if (i < line.size() && line[i] != ' ' && line[i] != '\0') {
    cursor = i;
    return false;
  }
  if (i < line.size() && line[i] == ' ') ++i;
  cursor = i;
  // Negating as Cardinal keeps the lowest Integer exact: -2147483648 accumulates to 0x80000000,
  // whose negation is the same bits.
  value = Integer(negative ? Cardinal(0) - v : v);
  return true;
}

// A line that ends before this field is accepted and means 0. Only the low eight bits of the
// number are kept.
bool ReadVAlignToken(const AnsiString& line, size_t& cursor, Byte& vAlign) {
  if (cursor >= line.size()) {
    vAlign = 0;
    return true;
  }
  Integer v = 0;
  if (!ReadIntToken(line, cursor, v)) return false;
  vAlign = Byte(v);
  return true;
}

bool ReadQuotedTokenAt(const AnsiString& line, size_t& cursor, AnsiString& text) {
  if (cursor >= line.size() || line[cursor] != '"') return false;
  if (!ReadQuotedToken(line, cursor, text)) return false;
  if (cursor < line.size() && line[cursor] == ' ') ++cursor;
  return true;
}

// A quoted tag is taken only as a string; when tags are numbers it answers false, though the
// cursor has already moved past it.
bool ReadTagToken(const AnsiString& line, size_t& cursor, bool stringTags, bool quotedAllowed,
                  TkxTag& tag) {
  AnsiString text;
  bool quoted = false;
  if (quotedAllowed && cursor < line.size() && line[cursor] == '"') {
    ReadQuotedTokenAt(line, cursor, text);
    quoted = true;
  } else if (!ReadToken(line, cursor, text)) {
    return false;
  }
  if (stringTags) {
    tag = (!quoted && text == "0") ? TkxTag() : TkxTag::FromString(text);
    return true;
  }
  Integer v = 0;
  if (quoted || !TryStrToInt(text, v)) return false;
  tag = TkxTag(v);
  return true;
}

namespace {
// A leading digit or minus means a number, whose range is not checked here. Anything else is
// looked up as a name and answers true, giving style 0 when no style matches. RefName hands the
// name back so that the caller can repeat the search with a whole-name token.
bool ReadRef(const TCusDatas* styles, const AnsiString& line, size_t& cursor, Integer& no,
             TStyleRefName* refName) {
  if (refName) *refName = TStyleRefName();
  if (cursor < line.size() && (line[cursor] == '-' || (line[cursor] >= '0' && line[cursor] <= '9')))
    return ReadIntToken(line, cursor, no);
  TStyleRefName ref;
  ref.Named = ReadQuotedTokenAt(line, cursor, ref.Name);
  no = FindStyleByName(styles, ref, AnsiString());
  if (refName && ref.Named) *refName = std::move(ref);
  return true;
}

// Whether a reference by the GBK name of Style could find another style: its name has letters
// GBK lacks, or another style's narrowed name is the same.
bool GbkNameIsAmbiguous(const TCusDatas& styles, const TCusData* style) {
  if (!style) return false;
  if (!style->WholeStyleName().empty()) return true;
  // Style itself has no whole name at this point, so a match here is another style.
  for (Integer i = 0; i < styles.GetCount(); ++i)
    if (styles.Data(i)->StyleName == style->StyleName && !styles.Data(i)->WholeStyleName().empty())
      return true;
  return false;
}

// The empty token keeps the field in place, so the pair still has both its parts.
AnsiString WholeNameToken(const TCusData* style) {
  return style && !style->WholeStyleName().empty()
             ? QuoteToken(WholeTextField(style->StyleName, style->StyleNameW))
             : AnsiString("\"\"");
}
}  // namespace

// An empty answer means no section is needed. If either name is ambiguous both tokens are given,
// text style first; a reference that is absent, or a style without a whole name, appears as "".
AnsiString WholeStyleNamesText(TFormat* styleSheet, bool useNames, Integer styleNo, Integer paraNo) {
  if (!useNames || !styleSheet) return AnsiString();
  const TCusData* text =
      styleNo >= 0 && styleNo != MaxInt ? styleSheet->kxTextFormats.GetItem(styleNo) : nullptr;
  const TCusData* para = paraNo >= 0 ? styleSheet->kxSegFormats.GetItem(paraNo) : nullptr;
  if (!GbkNameIsAmbiguous(styleSheet->kxTextFormats, text) &&
      !GbkNameIsAmbiguous(styleSheet->kxSegFormats, para))
    return AnsiString();
  return WholeNameToken(text) + " " + WholeNameToken(para);
}

bool ReadStyleRef(TFormat* styleSheet, const AnsiString& line, size_t& cursor, Integer& styleNo,
                  TStyleRefName* name) {
  return ReadRef(styleSheet ? &styleSheet->kxTextFormats : nullptr, line, cursor, styleNo, name);
}

bool ReadParaRef(TFormat* styleSheet, const AnsiString& line, size_t& cursor, Integer& paraNo,
                 TStyleRefName* name) {
  return ReadRef(styleSheet ? &styleSheet->kxSegFormats : nullptr, line, cursor, paraNo, name);
}

// Both tokens or none: if the second cannot be read, the first is cleared too.
bool SplitWholeStyleNames(const AnsiString& names, AnsiString& text, AnsiString& para) {
  size_t cursor = 0;
  if (ReadQuotedTokenAt(names, cursor, text) && ReadQuotedTokenAt(names, cursor, para)) return true;
  text.clear();
  para.clear();
  return false;
}

// Starts from the first style with the narrowed name, or 0. A UTF-8 whole token then decides if
// the sheet has that name, else the first match stands. An empty token prefers a style without a
// whole name: if styles 0 and 1 share a narrowed name and only 0 has a whole name, the answer is
// 1.
Integer FindStyleByName(const TCusDatas* styles, const TStyleRefName& ref, const AnsiString& wholeToken) {
  if (!styles) return 0;
  Integer no = 0;
  for (Integer i = 0; i < styles->GetCount(); ++i)
    if (styles->Data(i)->StyleName == ref.Name) {
      no = i;
      break;
    }
  if (IsWholeTextUtf8(wholeToken)) {
    const Integer i = styles->IndexOfStyleName(WholeTextToWide(wholeToken));
    return i >= 0 ? i : no;
  }
  if (!wholeToken.empty() || styles->GetCount() == 0 || styles->Data(no)->WholeStyleName().empty()) return no;
  for (Integer i = 0; i < styles->GetCount(); ++i)
    if (styles->Data(i)->StyleName == ref.Name && styles->Data(i)->WholeStyleName().empty()) return i;
  return no;
}

// Adds the bit to those already set, so warnings gather over a read; without a document the
// warning is dropped.
void AddReadWarning(TkxCustomValue* document, Word warning) {
  if (document) document->SetExtraOptions(Word(document->GetExtraOptions() | warning));
}

}  // namespace kx
