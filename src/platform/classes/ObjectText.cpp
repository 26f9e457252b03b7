/*
 * Converts component streams from binary to text and back without knowing the classes in them. In
 * one direction TBinaryToText pulls typed values from a TReader and writes text as it goes; in the
 * other TParser cuts the text into tokens and TTextToBinary turns them into calls on a TWriter.
 * Both converters are recursive, since objects, lists and collections can nest, and both count the
 * depth against kMaxStreamNesting. The two sides must agree on the notation: a float suffix,
 * quoting rule or list end changed in one has to change in the other.
 */
#include "platform/classes/ObjectText.h"

#include <charconv>
#include <cstring>

#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"

namespace kx {

namespace {

// CollectionBinaryToText writes this with a fixed length of 2, so the two must change together.
const char* const kEol = "\r\n";
constexpr size_t kBytesPerLine = 32;

// Takes what remains from the stream's current position, not from its start; with nothing
// remaining the result is an empty string.
std::string ReadAll(TStream& s) {
  Int64 n = s.Remaining();
  std::string r(size_t(n > 0 ? n : 0), '\0');
  if (n > 0) s.ReadBuffer(r.data(), Integer(n));
  return r;
}

// to_chars without a format gives the shortest digits that read back as the same value. A whole
// number such as 12 comes out as "12" and gets ".0" added, because the parser would otherwise take
// it for an integer.
std::string DoubleText(double v) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, res.ptr);
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";  // "n": nan/inf stay as they are
  return s;
}

// Works on the float itself rather than on a widened copy: 0.1f gives "0.1", while the same value
// as a double would give "0.10000000149011612".
std::string SingleText(float v) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, res.ptr);
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

// The value is scaled by 10000. For -12500, u is 12500, the fraction "2500" is trimmed to "25" and
// the whole part is 1, giving "-1.25".
std::string CurrencyText(Int64 scaled) {
  bool neg = scaled < 0;
  // Negating in unsigned arithmetic also works for the lowest Int64, whose positive counterpart
  // does not fit in Int64.
  UInt64 u = neg ? UInt64(0) - UInt64(scaled) : UInt64(scaled);
  std::string frac = std::to_string(u % 10000);
  // Puts back the leading zeros that to_string drops: a scaled 50 has the fraction "0050" and ends
  // as "0.005", not "0.5".
  frac.insert(0, 4 - frac.size(), '0');
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  std::string s = (neg ? "-" : "") + std::to_string(u / 10000);
  if (!frac.empty()) s += "." + frac;
  return s;
}

// Builds a string literal: quoted runs and #n codes.
class TLiteral {
 public:
  // The text goes in unchanged, so the caller must already have doubled an apostrophe. It may hold
  // several bytes, as a UTF-8 character does.
  void Char(const std::string& text) {
    if (!quoted_) {
      out_ += '\'';
      quoted_ = true;
    }
    out_ += text;
  }
  // Codes stand outside the quotes, so an open run is closed first: a, 13, b becomes 'a'#13'b'.
  void Code(unsigned n) {
    Close();
    out_ += '#' + std::to_string(n);
  }
  // Closes the last run. If nothing was added, the result is a pair of quotes, so that an empty
  // string still has a literal to read back.
  std::string Done() {
    Close();
    return out_.empty() ? "''" : out_;
  }

 private:
  void Close() {
    if (quoted_) out_ += '\'';
    quoted_ = false;
  }
  std::string out_;
  bool quoted_ = false;
};

// Walks the bytes of a code page string. Printable ASCII is quoted, a double-byte character is
// shown as UTF-8, and what remains becomes one #n code per byte.
std::string AnsiLiteral(const std::string& s) {
  TLiteral lit;
  for (size_t i = 0; i < s.size(); ++i) {
    Byte b = Byte(s[i]);
    if (b == '\'') {
      lit.Char("''");
    } else if (b >= 32 && b < 127) {
      lit.Char(std::string(1, char(b)));
    } else if (b >= 0x80 && i + 1 < s.size() && IsGbkLeadByte(b) && IsGbkTrailByte(Byte(s[i + 1]))) {
      std::string pair = s.substr(i, 2);
      std::string utf8 = AnsiToUtf8(pair);
      // The pair is shown as a character only if converting it back yields the same two bytes.
      // Otherwise just the lead byte is written as a code, and the next pass looks at the second
      // byte on its own.
      if (Utf8ToAnsi(utf8) == pair && utf8 != "#") {
        lit.Char(utf8);
        ++i;
      } else {
        lit.Code(b);
      }
    } else {
      lit.Code(b);
    }
  }
  return lit.Done();
}

// Works on UTF-16 units, not characters, so a character outside the basic plane takes two codes:
// U+1F600 becomes #55357#56832.
std::string WideLiteral(const WideString& w) {
  TLiteral lit;
  for (char16_t c : w) {
    if (c == u'\'')
      lit.Char("''");
    else if (c >= 32 && c < 127)
      lit.Char(std::string(1, char(c)));
    else
      lit.Code(unsigned(c));
  }
  return lit.Done();
}

class TBinaryToText {
 public:
  TBinaryToText(TStream& input, TStream& output) : reader_(input), out_(output) {}

  // Reads one object in stream order: prefix, class name, object name, property list, child list.
  // The text puts the name before the class, so both are read before the line is built. If both
  // flags are set, "inherited" wins over "inline".
  void Object(size_t indent) {
    Deeper guard(*this);
    TFilerFlags flags;
    Integer pos;
    reader_.ReadPrefix(flags, pos);
    std::string className = reader_.ReadStr();
    std::string name = reader_.ReadStr();
    std::string line(indent, ' ');
    line += (flags & ffInherited) ? "inherited " : (flags & ffInline) ? "inline " : "object ";
    if (!name.empty()) line += name + ": ";
    line += className;
    if (flags & ffChildPos) line += " [" + std::to_string(pos) + "]";
    Put(line + kEol);
    while (!reader_.EndOfList()) Property(indent + 2);
    // This end closes the properties and the one after the children closes the child list. Both
    // are present even when the lists are empty.
    reader_.ReadListEnd();
    while (!reader_.EndOfList()) Object(indent + 2);
    reader_.ReadListEnd();
    Put(std::string(indent, ' ') + "end" + kEol);
  }

  void CollectionValue(size_t indent) { Value(indent); }

 private:
  // Counts one level for as long as it lives, so the count also drops when an exception unwinds.
  // Objects, lists and collections share the one limit, which stops a stream from driving the
  // recursion without bound.
  struct Deeper {
    explicit Deeper(TBinaryToText& t) : t_(t) {
      if (++t_.depth_ > kMaxStreamNesting) throw EReadError(SInvalidImage);
    }
    ~Deeper() { --t_.depth_; }
    TBinaryToText& t_;
  };

  // Goes straight to the output, so text from before a damaged value has already been written when
  // the exception arrives.
  void Put(const std::string& s) { out_.WriteBuffer(s.data(), Integer(s.size())); }

  void Property(size_t indent) {
    std::string name = reader_.ReadStr();
    Put(std::string(indent, ' ') + name + " = ");
    Value(indent);
    Put(kEol);
  }

  // The buffer is allocated before the read, so n should come from Length(), which has checked it
  // against the stream.
  std::string ReadRaw(Integer n) {
    std::string s(size_t(n), '\0');
    reader_.Read(s.data(), n);
    return s;
  }

  // Peeks at the type to choose the branch. Branches that read raw contents consume the type byte
  // with ReadValue first; the others leave that to the typed read. No line end is written after
  // the value, since the caller knows what follows.
  void Value(size_t indent) {
    Byte b[10];
    switch (reader_.NextValue()) {
      case vaList: {
        Deeper guard(*this);
        reader_.ReadValue();
        Put("(");
        while (!reader_.EndOfList()) {
          // The line break comes before an item, not after it, so the closing bracket sits on the
          // last item's line and an empty list is "()".
          Put(kEol + std::string(indent + 2, ' '));
          Value(indent + 2);
        }
        reader_.ReadListEnd();
        Put(")");
        return;
      }
      // The stored width does not show in the text; the writer picks one again on the way back.
      case vaInt8:
      case vaInt16:
      case vaInt32:
      case vaInt64:
        Put(std::to_string(reader_.ReadInt64()));
        return;
      // The 10-byte value is narrowed to a double before printing and carries no suffix, which the
      // parser takes as the plain float type.
      case vaExtended:
        reader_.ReadValue();
        reader_.Read(b, 10);
        Put(DoubleText(ExtendedToDouble(b)));
        return;
      case vaSingle:
        Put(SingleText(reader_.ReadSingle()) + "s");
        return;
      case vaCurrency:
        Put(CurrencyText(reader_.ReadCurrency()) + "c");
        return;
      case vaDate:
        Put(DoubleText(reader_.ReadDate()) + "d");
        return;
      case vaString:
        reader_.ReadValue();
        Put(AnsiLiteral(reader_.ReadStr()));
        return;
      case vaLString: {
        reader_.ReadValue();
        Put(AnsiLiteral(ReadRaw(Length())));
        return;
      }
      case vaWString:
        Put(WideLiteral(reader_.ReadWideString()));
        return;
      // Goes through UTF-16, so characters beyond ASCII appear as #n codes here, unlike in the
      // code page strings above.
      case vaUTF8String: {
        reader_.ReadValue();
        std::string utf8 = ReadRaw(Length());
        Put(WideLiteral(Utf8ToWide(utf8)));
        return;
      }
      case vaIdent:
      case vaFalse:
      case vaTrue:
      case vaNil:
      case vaNull:
        Put(reader_.ReadIdent());
        return;
      case vaBinary: {
        std::string data = reader_.ReadBinary();
        Put("{");
        static const char* hex = "0123456789ABCDEF";
        // A block of 40 bytes gives one line of 64 hex digits and one of 16; an empty block gives
        // "{}".
        for (size_t i = 0; i < data.size(); i += kBytesPerLine) {
          std::string line = kEol + std::string(indent + 2, ' ');
          for (size_t j = i; j < data.size() && j < i + kBytesPerLine; ++j) {
            line += hex[Byte(data[j]) >> 4];
            line += hex[Byte(data[j]) & 15];
          }
          Put(line);
        }
        Put("}");
        return;
      }
      case vaSet: {
        reader_.ReadValue();
        std::string text = "[";
        bool first = true;
        // The elements have no count in front; an empty name marks the end of the set.
        for (;;) {
          std::string e = reader_.ReadStr();
          if (e.empty()) break;
          if (!first) text += ", ";
          text += e;
          first = false;
        }
        Put(text + "]");
        return;
      }
      case vaCollection: {
        Deeper guard(*this);
        reader_.ReadValue();
        Put("<");
        while (!reader_.EndOfList()) {
          Put(kEol + std::string(indent + 2, ' ') + "item");
          // An item may have an integer in front of its property list, shown as "item [n]". It has
          // to be consumed here, or ReadListBegin would meet it instead of the list.
          TValueType t = reader_.NextValue();
          if (t == vaInt8 || t == vaInt16 || t == vaInt32) Put(" [" + std::to_string(reader_.ReadInteger()) + "]");
          Put(kEol);
          reader_.ReadListBegin();
          while (!reader_.EndOfList()) Property(indent + 4);
          reader_.ReadListEnd();
          Put(std::string(indent + 2, ' ') + "end");
        }
        reader_.ReadListEnd();
        Put(">");
        return;
      }
      default:
        throw EReadError(SInvalidPropertyValue);
    }
  }

  // Assembles a little-endian length: 05 01 00 00 is 261. A negative length, or one beyond what
  // the stream still holds, is refused before ReadRaw allocates memory for it.
  Integer Length() {
    Byte b[4];
    reader_.Read(b, 4);
    Integer n = Integer(Cardinal(b[0]) | Cardinal(b[1]) << 8 | Cardinal(b[2]) << 16 | Cardinal(b[3]) << 24);
    if (n < 0 || n > reader_.Stream().Remaining()) throw EReadError(SReadError);
    return n;
  }

 public:
  // Public because the entry functions read the signature or check the value type before
  // conversion starts.
  TReader reader_;

 private:
  TStream& out_;
  Integer depth_ = 0;
};

// ---- text to binary ----

enum class TToken { End, Symbol, Ident, Integer, Float, String, HexRun };

// Tokenizer that holds one current token; the constructor already loads the first. pos_ stands
// just behind that token, which HexBytes relies on. Calling Next overwrites the token, so callers
// copy or use its text beforehand.
class TParser {
 public:
  explicit TParser(std::string text) : text_(std::move(text)) { Next(); }

  TToken Kind() const { return kind_; }
  const std::string& Text() const { return token_; }
  bool IsSymbol(char c) const { return kind_ == TToken::Symbol && token_.size() == 1 && token_[0] == c; }
  // Keywords are compared like property names, without regard to case, so "End" closes an object
  // too.
  bool IsIdent(std::string_view s) const { return kind_ == TToken::Ident && SamePropName(token_, s); }
  char FloatSuffix() const { return suffix_; }
  // Meant for a string token with StringIsWide() false; when it is true the contents are in
  // WideBytes().
  const std::string& StringBytes() const { return str_; }
  bool StringIsWide() const { return wide_; }
  const WideString& WideBytes() const { return wstr_; }

  [[noreturn]] void Error(const std::string& what) const {
    throw EParserError(what + " on line " + std::to_string(line_));
  }
  void Expect(char c) {
    if (!IsSymbol(c)) Error(std::string("'") + c + "' expected");
    Next();
  }
  std::string ExpectIdent() {
    if (kind_ != TToken::Ident) Error("Identifier expected");
    std::string s = token_;
    Next();
    return s;
  }

  void Next() {
    SkipBlanks();
    suffix_ = 0;
    if (pos_ >= text_.size()) {
      kind_ = TToken::End;
      token_.clear();
      return;
    }
    char c = text_[pos_];
    if (IsAlpha(c)) {
      size_t start = pos_;
      while (pos_ < text_.size() && (IsAlpha(text_[pos_]) || IsDigit(text_[pos_]) || text_[pos_] == '.')) ++pos_;
      token_ = text_.substr(start, pos_ - start);
      kind_ = TToken::Ident;
      return;
    }
    // A sign starts a number only if a digit follows directly; otherwise it becomes a symbol.
    if (IsDigit(c) || ((c == '-' || c == '+') && pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1]))) {
      Number();
      return;
    }
    if (c == '$') {
      size_t start = ++pos_;
      while (pos_ < text_.size() && IsHex(text_[pos_])) ++pos_;
      if (start == pos_) Error("Invalid integer");
      UInt64 v = 0;
      auto r = std::from_chars(text_.data() + start, text_.data() + pos_, v, 16);
      if (r.ec != std::errc()) Error("Invalid integer");
      // Hex is handed on as signed decimal, so the consumer parses one form: $FF gives "255" and
      // sixteen F digits give "-1".
      token_ = std::to_string(Int64(v));
      kind_ = TToken::Integer;
      return;
    }
    if (c == '\'' || c == '#') {
      StringLiteral();
      return;
    }
    kind_ = TToken::Symbol;
    token_ = std::string(1, c);
    ++pos_;
  }

  // Hex digits up to '}' (whitespace between them allowed).
  std::string HexBytes() {
    // Must be called while '{' is the current token, because reading starts at pos_, just behind
    // it. It stops in front of '}', which the caller then loads with Next.
    std::string digits;
    for (;;) {
      if (pos_ >= text_.size()) Error("'}' expected");
      char c = text_[pos_];
      if (c == '}') break;
      if (c == '\n') ++line_;
      if (IsHex(c))
        digits += c;
      else if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
        Error("Invalid binary value");
      ++pos_;
    }
    if (digits.size() % 2) Error("Invalid binary value");
    std::string bytes(digits.size() / 2, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(HexVal(digits[2 * i]) << 4 | HexVal(digits[2 * i + 1]));
    return bytes;
  }

 private:
  static bool IsAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  static bool IsHex(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
  // Setting bit 0x20 turns an upper-case letter into lower case, so 'B' and 'b' both give 11. The
  // argument must already have passed IsHex.
  static int HexVal(char c) { return IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

  void SkipBlanks() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '\n') ++line_;
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
      ++pos_;
    }
  }

  // Only gathers characters. Something like "1.2.3" becomes one token and is refused later, when
  // the conversion does not reach its end.
  void Number() {
    size_t start = pos_;
    if (text_[pos_] == '-' || text_[pos_] == '+') ++pos_;
    bool isFloat = false;
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (IsDigit(c)) {
        ++pos_;
      } else if (c == '.' || c == 'e' || c == 'E') {
        isFloat = true;
        ++pos_;
        if ((c == 'e' || c == 'E') && pos_ < text_.size() && (text_[pos_] == '-' || text_[pos_] == '+')) ++pos_;
      } else {
        break;
      }
    }
    token_ = text_.substr(start, pos_ - start);
    // from_chars does not accept a leading plus sign.
    if (!token_.empty() && token_[0] == '+') token_.erase(0, 1);
    kind_ = isFloat ? TToken::Float : TToken::Integer;
    // A suffix makes the token a float even without a point, so "5c" is a currency value. It is
    // kept in lower case and is not part of the token's text.
    if (pos_ < text_.size() && (text_[pos_] == 's' || text_[pos_] == 'c' || text_[pos_] == 'd' ||
                                text_[pos_] == 'S' || text_[pos_] == 'C' || text_[pos_] == 'D')) {
      suffix_ = char(text_[pos_] | 0x20);
      kind_ = TToken::Float;
      ++pos_;
    }
  }

  // Quoted runs and #n codes, joined directly or by "+" across lines.
  void StringLiteral() {
    wide_ = false;
    struct Piece {
      bool Code;
      unsigned Value;
      std::string Text;
    };
    // The parts are gathered before any conversion, because one code above 255 makes the whole
    // literal wide, including text that came before it.
    std::vector<Piece> pieces;
    for (;;) {
      if (pos_ < text_.size() && text_[pos_] == '\'') {
        ++pos_;
        std::string run;
        for (;;) {
          if (pos_ >= text_.size() || text_[pos_] == '\n') Error("Unterminated string");
          // Two apostrophes stand for one inside the run, so 'it''s' yields it's; a single one
          // ends the run.
          if (text_[pos_] == '\'') {
            if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
              run += '\'';
              pos_ += 2;
              continue;
            }
            ++pos_;
            break;
          }
          run += text_[pos_++];
        }
        pieces.push_back({false, 0, run});
      } else if (pos_ < text_.size() && text_[pos_] == '#') {
        size_t start = ++pos_;
        while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
        unsigned v = 0;
        auto r = std::from_chars(text_.data() + start, text_.data() + pos_, v);
        if (start == pos_ || r.ec != std::errc() || v > 0xFFFF) Error("Invalid character code");
        if (v > 255) wide_ = true;
        pieces.push_back({true, v, std::string()});
      } else {
        // A "+" joins the next part of the same string.
        size_t save = pos_, saveLine = line_;
        SkipBlanks();
        if (pos_ < text_.size() && text_[pos_] == '+') {
          ++pos_;
          SkipBlanks();
          if (pos_ < text_.size() && (text_[pos_] == '\'' || text_[pos_] == '#')) continue;
        }
        // Without a quote or code behind the "+", the look-ahead is undone, line count included,
        // so Next sees the same characters again.
        pos_ = save;
        line_ = saveLine;
        break;
      }
    }
    str_.clear();
    wstr_.clear();
    for (const Piece& p : pieces) {
      // In a wide literal a code is a UTF-16 unit; in a narrow one it is a raw byte, added without
      // conversion so that bytes written by AnsiLiteral come back unchanged.
      if (wide_) {
        if (p.Code)
          wstr_ += char16_t(p.Value);
        else
          wstr_ += Utf8ToWide(p.Text);
      } else {
        if (p.Code)
          str_ += char(p.Value);
        else
          str_ += Utf8ToAnsi(p.Text);
      }
    }
    if (!wide_) {
      // Text code page 936 cannot hold goes out as a wide string.
      std::string all;
      for (const Piece& p : pieces)
        if (!p.Code) all += p.Text;
      // Tests whether the quoted text survives the trip through the code page. Codes are left out
      // of the test, as they are bytes rather than UTF-8 text.
      if (!all.empty() && AnsiToUtf8(Utf8ToAnsi(all)) != all) {
        wide_ = true;
        for (const Piece& p : pieces) wstr_ += p.Code ? WideString(1, char16_t(p.Value)) : Utf8ToWide(p.Text);
      }
    }
    kind_ = TToken::String;
    token_.clear();
  }

  std::string text_;
  size_t pos_ = 0;
  size_t line_ = 1;
  TToken kind_ = TToken::End;
  std::string token_;
  char suffix_ = 0;
  std::string str_;
  WideString wstr_;
  bool wide_ = false;
};

// Recursive descent over the tokens: a method starts with its first token current and leaves the
// one after its last. Output is written during parsing, ahead of errors that may come later in the
// text.
class TTextToBinary {
 public:
  TTextToBinary(std::string text, TStream& output) : p_(std::move(text)), w_(output) {}

  void Run() {
    // A collection stands alone without a signature; anything else must be an object. Text left
    // over after either is an error.
    if (p_.IsSymbol('<')) {
      Value();
    } else {
      w_.WriteSignature();
      Object();
    }
    if (p_.Kind() != TToken::End) p_.Error("End of text expected");
  }

 private:
  struct Deeper {
    explicit Deeper(TTextToBinary& t) : t_(t) {
      if (++t_.depth_ > kMaxStreamNesting) t_.p_.Error("Nesting too deep");
    }
    ~Deeper() { --t_.depth_; }
    TTextToBinary& t_;
  };

  void Object() {
    Deeper guard(*this);
    TFilerFlags flags = 0;
    if (p_.IsIdent("inherited"))
      flags = ffInherited;
    else if (p_.IsIdent("inline"))
      flags = ffInline;
    else if (!p_.IsIdent("object"))
      p_.Error("'object' expected");
    p_.Next();
    // The first identifier is taken as the class until a colon shows that it was the object's
    // name. An object without a name gets an empty one in the stream.
    std::string name, className = p_.ExpectIdent();
    if (p_.IsSymbol(':')) {
      p_.Next();
      name = className;
      className = p_.ExpectIdent();
    }
    Integer pos = 0;
    if (p_.IsSymbol('[')) {
      p_.Next();
      pos = Integer(IntegerValue());
      p_.Expect(']');
      flags |= ffChildPos;
    }
    w_.WritePrefix(flags, pos);
    WriteName(className);
    WriteName(name);
    // Properties have to come before child objects, since the stream holds them as two lists in
    // that order. The four keywords end the property loop.
    while (p_.Kind() == TToken::Ident && !p_.IsIdent("end") && !p_.IsIdent("object") &&
           !p_.IsIdent("inherited") && !p_.IsIdent("inline"))
      Property();
    w_.WriteListEnd();
    while (!p_.IsIdent("end")) Object();
    p_.Next();
    w_.WriteListEnd();
  }

  void WriteName(const std::string& s) {
    if (s.size() > 255) p_.Error("Name too long");
    w_.WriteStr(s);
  }

  void Property() {
    WriteName(p_.ExpectIdent());
    p_.Expect('=');
    Value();
  }

  Int64 IntegerValue() {
    if (p_.Kind() != TToken::Integer) p_.Error("Integer expected");
    Int64 v = 0;
    const std::string& t = p_.Text();
    // t refers to the parser's own token, so Next must wait until the parse is done. The digits
    // must be used up and fit Int64: 9223372036854775808 is refused.
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) p_.Error("Invalid integer");
    p_.Next();
    return v;
  }

  void FloatValue() {
    const std::string t = p_.Text();
    char suffix = p_.FloatSuffix();
    if (suffix == 'c') {
      w_.WriteCurrency(CurrencyValue(t));
    } else if (suffix == 's') {
      // Parsed directly as a float, which rounds the decimal text once; going through a double
      // could round it twice.
      float f = 0;
      auto r = std::from_chars(t.data(), t.data() + t.size(), f);
      if (r.ec != std::errc() || r.ptr != t.data() + t.size()) p_.Error("Invalid floating point value");
      w_.WriteSingle(f);
    } else {
      double d = 0;
      auto r = std::from_chars(t.data(), t.data() + t.size(), d);
      if (r.ec != std::errc() || r.ptr != t.data() + t.size()) p_.Error("Invalid floating point value");
      if (suffix == 'd')
        w_.WriteDate(d);
      else
        w_.WriteFloat(d);
    }
    p_.Next();
  }

  // Exact decimal text to the scaled currency value.
  Int64 CurrencyValue(const std::string& t) {
    // For "-1.25" whole is 1 and frac 25 with two digits; padding makes frac 2500, and 1 * 10000 +
    // 2500 with the sign gives -12500. Exponents are refused, and so is a fifth decimal, even a
    // zero.
    size_t i = 0;
    bool neg = false;
    if (i < t.size() && t[i] == '-') {
      neg = true;
      ++i;
    }
    UInt64 whole = 0, frac = 0;
    int fracDigits = 0;
    bool dot = false;
    for (; i < t.size(); ++i) {
      char c = t[i];
      if (c == '.' && !dot) {
        dot = true;
      } else if (c >= '0' && c <= '9') {
        if (dot) {
          if (++fracDigits > 4) p_.Error("Invalid currency value");
          frac = frac * 10 + UInt64(c - '0');
        } else {
          whole = whole * 10 + UInt64(c - '0');
          // Tested after each digit, so a long number is refused before whole can wrap around.
          if (whole > UInt64(INT64_MAX) / 10000) p_.Error("Invalid currency value");
        }
      } else {
        p_.Error("Invalid currency value");
      }
    }
    for (; fracDigits < 4; ++fracDigits) frac *= 10;
    Int64 v = Int64(whole * 10000 + frac);
    return neg ? -v : v;
  }

  void Value() {
    switch (p_.Kind()) {
      case TToken::Integer:
        w_.WriteInteger(IntegerValue());
        return;
      case TToken::Float:
        FloatValue();
        return;
      case TToken::String:
        if (p_.StringIsWide())
          w_.WriteWideString(p_.WideBytes());
        else
          w_.WriteString(p_.StringBytes());
        p_.Next();
        return;
      case TToken::Ident:
        if (p_.Text().size() > 255) p_.Error("Name too long");
        w_.WriteIdent(p_.Text());
        p_.Next();
        return;
      case TToken::Symbol:
        break;
      default:
        p_.Error("Value expected");
    }
    if (p_.IsSymbol('[')) {
      p_.Next();
      w_.WriteValue(vaSet);
      while (!p_.IsSymbol(']')) {
        WriteName(p_.ExpectIdent());
        if (p_.IsSymbol(',')) p_.Next();
        else if (!p_.IsSymbol(']')) p_.Error("']' expected");
      }
      p_.Next();
      // The empty name is the end mark that the binary reader looks for; "[]" writes nothing else
      // after the type.
      w_.WriteStr("");
      return;
    }
    if (p_.IsSymbol('(')) {
      Deeper guard(*this);
      p_.Next();
      w_.WriteListBegin();
      while (!p_.IsSymbol(')')) Value();
      p_.Next();
      w_.WriteListEnd();
      return;
    }
    if (p_.IsSymbol('<')) {
      Deeper guard(*this);
      p_.Next();
      w_.WriteValue(vaCollection);
      while (!p_.IsSymbol('>')) {
        if (!p_.IsIdent("item")) p_.Error("'item' expected");
        p_.Next();
        if (p_.IsSymbol('[')) {
          p_.Next();
          w_.WriteInteger(IntegerValue());
          p_.Expect(']');
        }
        // An item's properties form a list of their own, closed at its "end"; the list end after
        // '>' closes the collection itself.
        w_.WriteListBegin();
        while (!p_.IsIdent("end")) Property();
        p_.Next();
        w_.WriteListEnd();
      }
      p_.Next();
      w_.WriteListEnd();
      return;
    }
    if (p_.IsSymbol('{')) {
      // The order matters: HexBytes needs '{' still current, and calling Next first would tokenize
      // the digits as a number or name.
      std::string bytes = p_.HexBytes();
      p_.Next();
      p_.Expect('}');
      w_.WriteBinary(bytes);
      return;
    }
    p_.Error("Value expected");
  }

  TParser p_;
  TWriter w_;
  Integer depth_ = 0;
};

}  // namespace

void ObjectBinaryToText(TStream& input, TStream& output) {
  TBinaryToText conv(input, output);
  conv.reader_.ReadSignature();
  conv.Object(0);
}

void CollectionBinaryToText(TStream& input, TStream& output) {
  TBinaryToText conv(input, output);
  // The type is only peeked at, because the value conversion reads it again to pick its branch.
  if (conv.reader_.NextValue() != vaCollection) throw EReadError(SInvalidPropertyValue);
  conv.CollectionValue(0);
  output.WriteBuffer(kEol, 2);
}

void ObjectTextToBinary(TStream& input, TStream& output) {
  // The input is read completely before the conversion writes anything.
  TTextToBinary conv(ReadAll(input), output);
  conv.Run();
}

}  // namespace kx
