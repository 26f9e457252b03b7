/*
 * Turns a tree of persistent objects into a tagged binary stream and builds the tree again from
 * such a stream. Writing goes through a class's published properties, then those DefineProperties
 * adds, then the child components; reading follows the same order, so a change of format must be
 * made on both sides. While writing, propPath_ holds the prefix of the nested object; while
 * reading, propName_ holds a name still waiting for its handler. References between components
 * travel as names and wait in fixups_ until the whole tree is read, after which Loaded is called.
 * Long lengths are checked against the bytes left before memory is taken, and DepthGuard limits
 * nesting.
 */
#include "platform/classes/Filer.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"

namespace kx {

const char* const SInvalidImage = "Invalid stream format";
const char* const SReadError = "Stream read error";
const char* const SInvalidPropertyValue = "Invalid property value";
const char* const SUnknownProperty = "Property %s does not exist";

namespace {

const char kSignature[4] = {'T', 'P', 'F', '0'};

// Lowest byte first, whatever the machine's own order: a 16-bit 300 (0x012C) becomes 2C 01. The
// unsigned copy keeps a negative value's sign bits out of the shifts.
template <class T>
void PutLE(TStream& s, T v) {
  Byte b[sizeof(T)];
  auto u = static_cast<std::make_unsigned_t<T>>(v);
  for (size_t i = 0; i < sizeof(T); ++i) b[i] = Byte(UInt64(u) >> (8 * i));
  s.WriteBuffer(b, Integer(sizeof(T)));
}

// Goes back through the unsigned type of the same width so the sign returns: the byte FE read as
// int8_t is 254, then -2.
template <class T>
T GetLE(const Byte* b) {
  UInt64 u = 0;
  for (size_t i = 0; i < sizeof(T); ++i) u |= UInt64(b[i]) << (8 * i);
  return static_cast<T>(static_cast<std::make_unsigned_t<T>>(u));
}

[[noreturn]] void InvalidValue() { throw EReadError(SInvalidPropertyValue); }

std::string UpperAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return r;
}

}  // namespace

// ---- TWriter ----

void TWriter::WriteValue(TValueType value) {
  Byte b = value;
  Write(&b, 1);
}

void TWriter::WriteStr(std::string_view s) {
  // The length has one byte, so 255 is the limit. An empty string is a single zero byte, which
  // WriteSet uses as its end mark.
  if (s.size() > 255) throw EWriteError("Stream write error");
  Byte n = Byte(s.size());
  Write(&n, 1);
  if (n) Write(s.data(), n);
}

// Takes the narrowest form that holds the value, tag included: 100 needs two bytes, 200 is past
// 127 and needs three, 40000 needs five, and anything beyond 32 bits needs nine.
void TWriter::WriteInteger(Int64 value) {
  if (value >= -128 && value <= 127) {
    WriteValue(vaInt8);
    PutLE<int8_t>(stream_, int8_t(value));
  } else if (value >= -32768 && value <= 32767) {
    WriteValue(vaInt16);
    PutLE<int16_t>(stream_, int16_t(value));
  } else if (value >= INT32_MIN && value <= INT32_MAX) {
    WriteValue(vaInt32);
    PutLE<int32_t>(stream_, int32_t(value));
  } else {
    WriteValue(vaInt64);
    PutLE<int64_t>(stream_, value);
  }
}

void TWriter::WriteFloat(Double value) {
  Byte b[10];
  DoubleToExtended(value, b);
  WriteValue(vaExtended);
  Write(b, 10);
}

void TWriter::WriteSingle(Single value) {
  uint32_t bits;
  // The bit pattern is copied rather than converted, so PutLE can set the byte order without
  // changing the value.
  std::memcpy(&bits, &value, 4);
  WriteValue(vaSingle);
  PutLE<uint32_t>(stream_, bits);
}

// The amount comes in ten-thousandths, the scale ReadCurrency gives to plain integers: 1.5 is
// passed as 15000.
void TWriter::WriteCurrency(Int64 scaled) {
  WriteValue(vaCurrency);
  PutLE<int64_t>(stream_, scaled);
}

void TWriter::WriteDate(TDateTime value) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  WriteValue(vaDate);
  PutLE<uint64_t>(stream_, bits);
}

void TWriter::WriteString(std::string_view value) {
  // A text of 255 bytes still fits the one-byte length; 256 bytes need the four-byte length and
  // the other tag.
  if (value.size() <= 255) {
    WriteValue(vaString);
    WriteStr(value);
  } else {
    WriteValue(vaLString);
    PutLE<int32_t>(stream_, int32_t(value.size()));
    Write(value.data(), Integer(value.size()));
  }
}

void TWriter::WriteWideString(std::u16string_view value) {
  WriteValue(vaWString);
  // The length counts 16-bit units, not bytes, so a reader must double it to find the end.
  PutLE<int32_t>(stream_, int32_t(value.size()));
  for (char16_t c : value) PutLE<uint16_t>(stream_, uint16_t(c));
}

void TWriter::WriteUTF8String(std::string_view value) {
  WriteValue(vaUTF8String);
  PutLE<int32_t>(stream_, int32_t(value.size()));
  if (!value.empty()) Write(value.data(), Integer(value.size()));
}

void TWriter::WriteWholeText(std::string_view field) {
  // The first byte of the whole form is a marker, not text. The tag says the same in the stream,
  // so the marker is dropped here and ReadWholeText builds the field's form again.
  if (IsWholeTextUtf8(field))
    WriteUTF8String(field.substr(1));
  else
    WriteString(field);
}

// These four words have tags of their own and carry no text, so ReadIdent returns them in its
// fixed spelling, whatever case was written.
void TWriter::WriteIdent(std::string_view ident) {
  if (SamePropName(ident, "False"))
    WriteValue(vaFalse);
  else if (SamePropName(ident, "True"))
    WriteValue(vaTrue);
  else if (SamePropName(ident, "Null"))
    WriteValue(vaNull);
  else if (SamePropName(ident, "nil"))
    WriteValue(vaNil);
  else {
    WriteValue(vaIdent);
    WriteStr(ident);
  }
}

// Bit i stands for elements[i]: bits 5 (binary 101) with elements a, b, c writes "a", "c" and the
// empty string that ends the list. Bits with no element are not written.
void TWriter::WriteSet(const std::vector<std::string>& elements, UInt64 bits) {
  WriteValue(vaSet);
  for (size_t i = 0; i < elements.size() && i < 64; ++i)
    if (bits & (UInt64(1) << i)) WriteStr(elements[i]);
  WriteStr("");
}

void TWriter::WriteBinary(std::string_view bytes) {
  WriteValue(vaBinary);
  PutLE<int32_t>(stream_, int32_t(bytes.size()));
  if (!bytes.empty()) Write(bytes.data(), Integer(bytes.size()));
}

void TWriter::WriteSignature() { Write(kSignature, 4); }

void TWriter::WritePrefix(TFilerFlags flags, Integer childPos) {
  // No flags means no byte at all. Otherwise the high four bits are set, flags 2 giving F2, and by
  // them ReadPrefix tells a prefix from the length byte of the class name, which must therefore be
  // below 240.
  if (flags == 0) return;
  Byte prefix = Byte(0xF0 | (flags & 0x0F));
  Write(&prefix, 1);
  if (flags & ffChildPos) WriteInteger(childPos);
}

void TWriter::WritePropName(const std::string& name) {
  // The path of the nested object and the name, as one short string.
  const size_t n = propPath_.size() + name.size();
  // The limit holds for path and name together: "Font." and "Size" are written as one string of
  // length 9, which ReadProperty splits at the dot.
  if (n > 255) throw EWriteError("Stream write error");
  const Byte length = Byte(n);
  Write(&length, 1);
  if (!propPath_.empty()) Write(propPath_.data(), Integer(propPath_.size()));
  if (!name.empty()) Write(name.data(), Integer(name.size()));
}

void TWriter::DefineProperty(const std::string& name, const TReaderProc&, const TWriterProc& writeData,
                             bool hasData) {
  // Without data not even the name is written, since a reader expects a value after each name. The
  // reading callback is ignored here; the same registration serves both directions.
  if (!hasData || !writeData) return;
  WritePropName(name);
  writeData(*this);
}

void TWriter::DefineBinaryProperty(const std::string& name, const TStreamProc&,
                                   const TStreamProc& writeData, bool hasData) {
  if (!hasData || !writeData) return;
  WritePropName(name);
  // The bytes are gathered in a stream the writer keeps from property to property (a table
  // writes one for each cell); a property written while that one is in use gets its own.
  TMemoryStream spare;
  // A nested call finds the flag set and takes the spare stream, so the outer property's
  // half-gathered bytes are not overwritten.
  const bool reuse = !binaryBusy_;
  TMemoryStream& data = reuse ? binary_ : spare;
  data.Clear();
  struct Release {
    bool& busy;
    const bool held;
    ~Release() {
      // Only the call that took the shared stream frees it, also when writeData throws; a nested
      // call must leave the flag set for the outer one.
      if (held) busy = false;
    }
  } release{binaryBusy_, reuse};
  binaryBusy_ = true;
  // The bytes are gathered first because their length goes in front of them.
  writeData(data);
  WriteBinary(std::string_view(data.MemoryBytes(), size_t(data.GetSize())));
}

// The order of tests decides the form: a component owned by the root gives its bare name, the root
// itself "Owner", one with a named owner elsewhere "Form2.Edit1". An empty result means it cannot
// be named, and WriteProperty then leaves the reference out.
std::string TWriter::ComponentRefName(TComponent* value) const {
  if (value->Owner() && value->Owner() == lookupRoot_) return value->GetName();
  if (value == lookupRoot_) return "Owner";
  if (value->Owner() && !value->Owner()->GetName().empty() && !value->GetName().empty())
    return value->Owner()->GetName() + "." + value->GetName();
  if (!value->GetName().empty()) return value->GetName() + ".Owner";
  return std::string();
}

void TWriter::WriteProperty(const TPersistent* instance, const TPropInfo& prop) {
  if (!prop.IsStored(*instance)) return;
  switch (prop.Kind) {
    case TPropKind::Integer:
    case TPropKind::Enumeration:
    case TPropKind::Set:
    case TPropKind::Char:
    case TPropKind::Boolean:
    case TPropKind::Int64: {
      Int64 v = prop.GetOrd(*instance);
      // A value left out is not touched on reading and stays as the constructor set it, so the
      // declared default must agree with the constructor.
      if (prop.Default && *prop.Default == v) return;
      WritePropName(prop.Name);
      std::string ident;
      switch (prop.Kind) {
        case TPropKind::Integer:
          // An integer with a known name is written by that name; ReadPropValue takes either form.
          if (prop.Idents && IntToIdent(Integer(v), ident, *prop.Idents))
            WriteIdent(ident);
          else
            WriteInteger(Integer(v));
          break;
        case TPropKind::Enumeration:
          if (v >= 0 && v < Int64(prop.Names.size()))
            WriteIdent(prop.Names[size_t(v)]);
          else
            WriteInteger(v);
          break;
        case TPropKind::Set:
          WriteSet(prop.Names, UInt64(v));
          break;
        case TPropKind::Char:
          WriteChar(char(v));
          break;
        case TPropKind::Boolean:
          WriteBoolean(v != 0);
          break;
        default:
          WriteInteger(v);
          break;
      }
      return;
    }
    case TPropKind::Currency: {
      Int64 v = prop.GetOrd(*instance);
      // Zero counts as the default here and for the floating kinds below; nothing is written and
      // reading leaves the property as it was constructed.
      if (v == 0) return;
      WritePropName(prop.Name);
      WriteCurrency(v);
      return;
    }
    case TPropKind::Double:
    case TPropKind::Extended:
    case TPropKind::Single:
    case TPropKind::DateTime: {
      Double v = prop.GetFloat(*instance);
      if (v == 0) return;
      WritePropName(prop.Name);
      // The tag must suit the kind, because the readers differ: ReadFloat accepts vaExtended and
      // integers, but neither vaSingle nor vaDate.
      if (prop.Kind == TPropKind::Single)
        WriteSingle(Single(v));
      else if (prop.Kind == TPropKind::DateTime)
        WriteDate(v);
      else
        WriteFloat(v);
      return;
    }
    case TPropKind::AnsiString: {
      // A property keeping its whole form beside the GBK one gives it in the field's form.
      const WideString whole = prop.GetWStr ? prop.GetWStr(*instance) : WideString();
      const AnsiString v = whole.empty() ? prop.GetStr(*instance) : WholeText(whole);
      // WriteEmpty is for properties where an empty text must reach the reader, for instance to
      // replace one set at construction.
      if (v.empty() && !prop.WriteEmpty) return;
      WritePropName(prop.Name);
      if (prop.WholeText)
        WriteWholeText(v);
      else
        WriteString(v);
      return;
    }
    case TPropKind::WideString: {
      WideString v = prop.GetWStr(*instance);
      if (v.empty()) return;
      WritePropName(prop.Name);
      WriteWideString(v);
      return;
    }
    case TPropKind::Object: {
      TPersistent* obj = prop.GetObj(*instance);
      if (!obj) return;
      // A collection is written as a value with its own lists; any other object has no value of
      // its own and is flattened into dotted names.
      if (auto* coll = dynamic_cast<TCollection*>(obj)) {
        WritePropName(prop.Name);
        WriteCollection(coll);
        return;
      }
      std::string saved = propPath_;
      // With the object property Font the names inside become "Font.Size" and so on, and deeper
      // objects add to the prefix. The old path is put back on failure too, so the writer does not
      // carry a stale prefix.
      propPath_ += prop.Name + ".";
      try {
        WriteProperties(obj);
      } catch (...) {
        propPath_ = saved;
        throw;
      }
      propPath_ = saved;
      return;
    }
    case TPropKind::Component: {
      auto* comp = dynamic_cast<TComponent*>(prop.GetObj(*instance));
      if (!comp) return;
      std::string name = ComponentRefName(comp);
      if (name.empty()) return;
      WritePropName(prop.Name);
      WriteIdent(name);
      return;
    }
  }
}

void TWriter::WriteProperties(const TPersistent* instance) {
  for (const TPropInfo& prop : instance->ClassType()->Props) WriteProperty(instance, prop);
  // The cast is needed because DefineProperties is not const: the reader calls the same method to
  // change the object.
  const_cast<TPersistent*>(instance)->DefineProperties(*this);
}

void TWriter::WriteCollection(const TCollection* collection) {
  WriteValue(vaCollection);
  if (collection) {
    std::string saved = propPath_;
    // Names inside an item are relative to that item, so the outer prefix must not appear in them;
    // it returns after the last item.
    propPath_.clear();
    try {
      for (Integer i = 0; i < collection->Count(); ++i) {
        WriteListBegin();
        WriteProperties(collection->Items(i));
        WriteListEnd();
      }
    } catch (...) {
      propPath_ = saved;
      throw;
    }
    propPath_ = saved;
  }
  // Ends the list of items. A null collection is written as this empty list.
  WriteListEnd();
}

// Layout: optional prefix, class name, component name, properties, list end, children, list end.
// ReadData consumes the two lists, and both end marks are needed even when a list is empty.
void TWriter::WriteData(TComponent* component) {
  TFilerFlags flags = component->HasState(csInline) ? ffInline : 0;
  WritePrefix(flags, 0);
  WriteStr(component->ClassName());
  WriteStr(component->GetName());
  std::string saved = propPath_;
  propPath_.clear();
  WriteProperties(component);
  propPath_ = saved;
  WriteListEnd();
  // The component itself says which children to write, and the base class names none. Each goes
  // back through WriteComponent, so the format repeats at every level.
  component->GetChildren([this](TComponent* child) { WriteComponent(child); }, root_);
  WriteListEnd();
}

void TWriter::WriteComponent(TComponent* component) {
  // Remembered so that writing a component already marked by an outer call does not take the mark
  // away early.
  bool wasWriting = component->HasState(csWriting);
  component->SetComponentStateBits(csWriting);
  try {
    component->WriteState(*this);
  } catch (...) {
    if (!wasWriting) component->ClearComponentStateBits(csWriting);
    throw;
  }
  if (!wasWriting) component->ClearComponentStateBits(csWriting);
}

void TWriter::WriteDescendent(TComponent* root, TComponent* /*ancestor*/) {
  // Both roots must be set before anything is written: ComponentRefName compares against
  // lookupRoot_, and GetChildren is handed root_.
  root_ = root;
  lookupRoot_ = root;
  WriteSignature();
  WriteComponent(root);
}

void TWriter::WriteRootComponent(TComponent* root) { WriteDescendent(root, nullptr); }

// ---- TReader ----

TReader::DepthGuard::DepthGuard(TReader& r) : r_(r) {
  if (++r_.depth_ > kMaxStreamNesting) {
    // No destructor runs for an object whose constructor throws, so the count is taken back by
    // hand.
    --r_.depth_;
    throw EReadError(SInvalidImage);
  }
}

// Called before buffers of a streamed length are allocated, so a length of two thousand million in
// a short stream raises an error instead of claiming the memory.
void TReader::CheckLeft(Int64 count) {
  if (count < 0 || count > stream_.Remaining()) throw EReadError(SReadError);
}

void TReader::Read(void* buffer, Integer count) {
  if (count <= 0) return;
  CheckLeft(count);
  stream_.ReadBuffer(buffer, count);
}

void TReader::SkipBytes(Int64 count) {
  CheckLeft(count);
  stream_.Seek(count, soCurrent);
}

TValueType TReader::ReadValue() {
  Byte b;
  Read(&b, 1);
  return TValueType(b);
}

// Looks at the next tag without consuming it, by stepping back one byte; the stream must therefore
// be able to seek.
TValueType TReader::NextValue() {
  TValueType v = ReadValue();
  stream_.Seek(-1, soCurrent);
  return v;
}

void TReader::CheckValue(TValueType value) {
  if (ReadValue() != value) InvalidValue();
}

std::string TReader::ReadStr() {
  Byte n;
  Read(&n, 1);
  std::string s(n, '\0');
  Read(s.data(), n);
  return s;
}

Integer TReader::ReadLength() {
  Byte b[4];
  Read(b, 4);
  Integer n = GetLE<int32_t>(b);
  // The stored length is signed; a negative one would become an enormous size when converted to
  // size_t.
  if (n < 0) throw EReadError(SReadError);
  return n;
}

// Takes the three narrow forms and restores the sign. A vaInt64 is refused even if its value would
// fit; ReadInt64 is the one that reads it.
Integer TReader::ReadInteger() {
  Byte b[4];
  switch (ReadValue()) {
    case vaInt8:
      Read(b, 1);
      return GetLE<int8_t>(b);
    case vaInt16:
      Read(b, 2);
      return GetLE<int16_t>(b);
    case vaInt32:
      Read(b, 4);
      return GetLE<int32_t>(b);
    default:
      InvalidValue();
  }
}

Int64 TReader::ReadInt64() {
  // The narrower forms WriteInteger chooses for small values fall through to ReadInteger.
  if (NextValue() == vaInt64) {
    ReadValue();
    Byte b[8];
    Read(b, 8);
    return GetLE<int64_t>(b);
  }
  return ReadInteger();
}

bool TReader::ReadBoolean() {
  switch (ReadValue()) {
    case vaTrue:
      return true;
    case vaFalse:
      return false;
    default:
      InvalidValue();
  }
}

char TReader::ReadChar() {
  TValueType t = ReadValue();
  if (t != vaString) InvalidValue();
  Byte n;
  Read(&n, 1);
  // A character is stored as a short string of exactly one byte; an empty or longer one is
  // refused.
  if (n != 1) InvalidValue();
  char c;
  Read(&c, 1);
  return c;
}

Double TReader::ReadFloat() {
  // The tag is only looked at here because ReadInt64 has to read it itself. Whole numbers are
  // accepted in place of a floating value.
  switch (NextValue()) {
    case vaExtended: {
      ReadValue();
      Byte b[10];
      Read(b, 10);
      return ExtendedToDouble(b);
    }
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64:
      return Double(ReadInt64());
    default:
      InvalidValue();
  }
}

Single TReader::ReadSingle() {
  if (NextValue() == vaSingle) {
    ReadValue();
    Byte b[4];
    Read(b, 4);
    uint32_t bits = GetLE<uint32_t>(b);
    Single v;
    std::memcpy(&v, &bits, 4);
    return v;
  }
  return Single(ReadInt64());
}

Int64 TReader::ReadCurrency() {
  if (NextValue() == vaCurrency) {
    ReadValue();
    Byte b[8];
    Read(b, 8);
    return GetLE<int64_t>(b);
  }
  Int64 v = ReadInt64();
  // A plain integer is a whole amount, so 3 becomes 30000. The range is tested before multiplying,
  // since signed overflow is undefined.
  if (v > INT64_MAX / 10000 || v < INT64_MIN / 10000) InvalidValue();
  return v * 10000;
}

TDateTime TReader::ReadDate() {
  if (NextValue() == vaDate) {
    ReadValue();
    Byte b[8];
    Read(b, 8);
    uint64_t bits = GetLE<uint64_t>(b);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
  }
  return TDateTime(ReadInt64());
}

// Accepts four string forms, whatever the property was written as; the two Unicode ones are
// converted to the ANSI code page.
AnsiString TReader::ReadString() {
  switch (ReadValue()) {
    case vaString: {
      return ReadStr();
    }
    case vaLString: {
      Integer n = ReadLength();
      CheckLeft(n);
      std::string s(size_t(n), '\0');
      Read(s.data(), n);
      return s;
    }
    case vaUTF8String: {
      Integer n = ReadLength();
      CheckLeft(n);
      std::string s(size_t(n), '\0');
      Read(s.data(), n);
      return Utf8ToAnsi(s);
    }
    case vaWString: {
      Integer n = ReadLength();
      // Doubled as Int64: a length of 1500000000 units is 3000000000 bytes, which would overflow
      // 32 bits and defeat the check.
      CheckLeft(Int64(n) * 2);
      std::string raw(size_t(n) * 2, '\0');
      Read(raw.data(), n * 2);
      WideString w(size_t(n), u'\0');
      // Each unit is put together from two bytes, which makes the result independent of the
      // machine's byte order.
      for (Integer i = 0; i < n; ++i) w[size_t(i)] = char16_t(GetLE<uint16_t>(reinterpret_cast<const Byte*>(raw.data()) + 2 * i));
      return WideToAnsi(w);
    }
    default:
      InvalidValue();
  }
}

AnsiString TReader::ReadWholeText() {
  const TValueType t = NextValue();
  // Unicode forms are decoded as wide text, so they reach WholeText without passing through the
  // ANSI code page.
  if (t == vaUTF8String || t == vaWString) return WholeText(ReadWideString());
  // No GBK text begins with the marker byte: such bytes (another writer's, or damaged) are read
  // as GBK reads them, the byte a "#", never as the whole form.
  const AnsiString v = ReadString();
  return IsWholeTextUtf8(v) ? WholeText(AnsiToWide(v)) : v;
}

WideString TReader::ReadWideString() {
  // The Unicode forms are tried first to avoid the detour; other string forms go to ReadString and
  // are widened from the ANSI code page.
  if (NextValue() == vaWString) {
    ReadValue();
    Integer n = ReadLength();
    CheckLeft(Int64(n) * 2);
    std::string raw(size_t(n) * 2, '\0');
    Read(raw.data(), n * 2);
    WideString w(size_t(n), u'\0');
    for (Integer i = 0; i < n; ++i)
      w[size_t(i)] = char16_t(GetLE<uint16_t>(reinterpret_cast<const Byte*>(raw.data()) + 2 * i));
    return w;
  }
  if (NextValue() == vaUTF8String) {
    ReadValue();
    Integer n = ReadLength();
    CheckLeft(n);
    std::string s(size_t(n), '\0');
    Read(s.data(), n);
    return Utf8ToWide(s);
  }
  return AnsiToWide(ReadString());
}

std::string TReader::ReadIdent() {
  switch (ReadValue()) {
    case vaIdent:
      return ReadStr();
    case vaFalse:
      return "False";
    case vaTrue:
      return "True";
    case vaNil:
      return "nil";
    case vaNull:
      return "Null";
    default:
      InvalidValue();
  }
}

// Turns names back into bits by their place in elements, until the empty name. A name not in the
// list is an error; a repeated one sets the same bit again.
UInt64 TReader::ReadSet(const std::vector<std::string>& elements) {
  CheckValue(vaSet);
  UInt64 bits = 0;
  for (;;) {
    std::string name = ReadStr();
    if (name.empty()) break;
    size_t i = 0;
    while (i < elements.size() && !SamePropName(elements[i], name)) ++i;
    if (i >= elements.size() || i >= 64) InvalidValue();
    bits |= UInt64(1) << i;
  }
  return bits;
}

std::string TReader::ReadBinary() {
  CheckValue(vaBinary);
  Integer n = ReadLength();
  CheckLeft(n);
  std::string s(size_t(n), '\0');
  Read(s.data(), n);
  return s;
}

// Expects the vaCollection tag to be consumed already. It follows the layout ReadCollection reads:
// items, each with an optional order number before it, holding pairs of name and value.
void TReader::SkipCollection() {
  DepthGuard guard(*this);
  while (!EndOfList()) {
    TValueType t = NextValue();
    if (t == vaInt8 || t == vaInt16 || t == vaInt32) SkipValue();
    ReadListBegin();
    while (!EndOfList()) {
      ReadStr();
      SkipValue();
    }
    ReadListEnd();
  }
  ReadListEnd();
}

void TReader::SkipValue() {
  Byte b[1];
  switch (ReadValue()) {
    case vaNull:
    case vaFalse:
    case vaTrue:
    case vaNil:
      return;
    case vaList: {
      // Lists can lie inside lists, and each level is a further call of this method, so the depth
      // is limited here; SkipCollection counts its own level.
      DepthGuard guard(*this);
      while (!EndOfList()) SkipValue();
      ReadListEnd();
      return;
    }
    case vaInt8:
      return SkipBytes(1);
    case vaInt16:
      return SkipBytes(2);
    case vaInt32:
    case vaSingle:
      return SkipBytes(4);
    case vaExtended:
      return SkipBytes(10);
    case vaInt64:
    case vaCurrency:
    case vaDate:
      return SkipBytes(8);
    case vaString:
    case vaIdent:
      Read(b, 1);
      return SkipBytes(b[0]);
    case vaBinary:
    case vaLString:
    case vaUTF8String:
      return SkipBytes(ReadLength());
    case vaWString:
      return SkipBytes(Int64(ReadLength()) * 2);
    case vaSet:
      // A set has no length, so its names are read until the empty one.
      while (!ReadStr().empty()) {
      }
      return;
    case vaCollection:
      return SkipCollection();
    default:
      InvalidValue();
  }
}

void TReader::ReadSignature() {
  char sig[4];
  Read(sig, 4);
  if (std::memcmp(sig, kSignature, 4) != 0) throw EReadError(SInvalidImage);
}

void TReader::ReadPrefix(TFilerFlags& flags, Integer& childPos) {
  flags = 0;
  childPos = 0;
  // Without a prefix nothing is consumed: the byte looked at is the length of the class name,
  // which the caller reads next.
  if ((Byte(NextValue()) & 0xF0) == 0xF0) {
    flags = Byte(ReadValue()) & 0x0F;
    if (flags & ffChildPos) childPos = ReadInteger();
  }
}

void TReader::DefineProperty(const std::string& name, const TReaderProc& readData, const TWriterProc&,
                             bool) {
  // DefineProperties offers its registrations one after another, and the one matching the pending
  // name takes the value; the others return here.
  if (propName_.empty() || !readData || !SamePropName(name, propName_)) return;
  // Cleared before readData runs: ReadProperty takes an empty name as the sign that the property
  // was handled, and readData may itself read properties that use the field.
  propName_.clear();
  readData(*this);
}

void TReader::DefineBinaryProperty(const std::string& name, const TStreamProc& readData,
                                   const TStreamProc&, bool) {
  if (propName_.empty() || !readData || !SamePropName(name, propName_)) return;
  propName_.clear();
  // The bytes are read where they lie when the stream holds them in memory.
  CheckValue(vaBinary);
  const Integer n = ReadLength();
  CheckLeft(n);
  if (const char* memory = stream_.MemoryBytes()) {
    TMemoryView data(std::string_view(memory + stream_.GetPosition(), size_t(n)));
    // The stream moves past the value before the handler runs, so a handler that reads only part
    // of the view does not put the reader out of step.
    stream_.Seek(n, soCurrent);
    readData(data);
    return;
  }
  std::string bytes(size_t(n), '\0');
  Read(bytes.data(), n);
  TMemoryView data(bytes);
  readData(data);
}

void TReader::PropertyError(const std::string& name) {
  // The value is skipped first so that, if OnError handles the error, reading goes on at the next
  // property name.
  SkipValue();
  std::string message = "Property " + name + " does not exist";
  bool handled = false;
  if (OnError) OnError(*this, message, handled);
  if (!handled) throw EReadError(message);
}

void TReader::ReadProperty(TPersistent* instance) {
  std::string path = ReadStr();
  TPersistent* obj = instance;
  size_t start = 0;
  // Walks the objects named before the last dot: for "Font.Size" it finds the dot at 4, moves to
  // the Font object and leaves start at 5. A missing or null object on the way ends in
  // PropertyError, with the full path in the message.
  for (;;) {
    size_t dot = path.find('.', start);
    if (dot == std::string::npos) break;
    const TPropInfo* prop = obj->ClassType()->FindProp(std::string_view(path).substr(start, dot - start));
    TPersistent* next = nullptr;
    if (prop && (prop->Kind == TPropKind::Object || prop->Kind == TPropKind::Component))
      next = prop->GetObj(*obj);
    if (!next) return PropertyError(path);
    obj = next;
    start = dot + 1;
  }
  propName_.assign(path, start);
  if (const TPropInfo* prop = obj->ClassType()->FindProp(propName_)) {
    propName_.clear();
    ReadPropValue(obj, *prop);
    return;
  }
  // Published properties come first; a name not found among them is offered to the object's own
  // definitions, which empty propName_ when one takes it.
  obj->DefineProperties(*this);
  if (!propName_.empty()) {
    propName_.clear();
    PropertyError(path);
  }
}

void TReader::ReadPropValue(TPersistent* instance, const TPropInfo& prop) {
  // A property without a setter still has its value read, since the stream must stand at the next
  // name afterwards.
  auto setOrd = [&](Int64 v) {
    if (prop.SetOrd) prop.SetOrd(*instance, v);
  };
  auto setFloat = [&](Double v) {
    if (prop.SetFloat) prop.SetFloat(*instance, v);
  };
  switch (prop.Kind) {
    case TPropKind::Integer: {
      if (prop.Idents && NextValue() == vaIdent) {
        Integer v;
        if (!IdentToInt(ReadIdent(), v, *prop.Idents)) InvalidValue();
        setOrd(v);
      } else {
        setOrd(ReadInteger());
      }
      return;
    }
    case TPropKind::Enumeration: {
      Int64 v = GetEnumValue(prop, ReadIdent());
      if (v < 0) InvalidValue();
      setOrd(v);
      return;
    }
    case TPropKind::Boolean: {
      std::string ident = ReadIdent();
      if (SamePropName(ident, "True"))
        setOrd(1);
      else if (SamePropName(ident, "False"))
        setOrd(0);
      else
        InvalidValue();
      return;
    }
    case TPropKind::Set:
      setOrd(Int64(ReadSet(prop.Names)));
      return;
    case TPropKind::Char:
      // By way of Byte, because char may be signed: the byte E9 must become 233, not -23.
      setOrd(Byte(ReadChar()));
      return;
    case TPropKind::Int64:
      setOrd(ReadInt64());
      return;
    case TPropKind::Currency:
      setOrd(ReadCurrency());
      return;
    case TPropKind::Double:
    case TPropKind::Extended:
      setFloat(ReadFloat());
      return;
    case TPropKind::Single:
      setFloat(ReadSingle());
      return;
    case TPropKind::DateTime:
      setFloat(ReadDate());
      return;
    case TPropKind::AnsiString: {
      const AnsiString v = prop.WholeText ? ReadWholeText() : ReadString();
      // A property keeping its whole form beside the GBK one takes a text GBK lacks letters of
      // whole, any other in GBK.
      if (prop.SetWStr && IsWholeTextUtf8(v))
        prop.SetWStr(*instance, WholeTextToWide(v));
      else if (prop.SetStr)
        prop.SetStr(*instance, v);
      return;
    }
    case TPropKind::WideString: {
      WideString v = ReadWideString();
      if (prop.SetWStr) prop.SetWStr(*instance, v);
      return;
    }
    case TPropKind::Object: {
      // Ordinary nested objects arrive as dotted names, so the only values allowed here are nil
      // and a collection.
      TValueType t = NextValue();
      if (t == vaNil) {
        ReadValue();
        if (prop.SetObj) prop.SetObj(*instance, nullptr);
        return;
      }
      if (t == vaCollection) {
        // The collection must already exist in the owning object; it is filled, not created.
        auto* coll = dynamic_cast<TCollection*>(prop.GetObj(*instance));
        if (!coll) InvalidValue();
        ReadValue();
        ReadCollection(coll);
        return;
      }
      InvalidValue();
    }
    case TPropKind::Component: {
      TValueType t = NextValue();
      if (t == vaNil) {
        ReadValue();
        if (prop.SetObj) prop.SetObj(*instance, nullptr);
        return;
      }
      if (t != vaIdent) InvalidValue();
      std::string name = ReadIdent();
      // The target may come later in the stream, so just its name is kept. The instance must stay
      // alive until ResolveFixups, which is why failed objects are taken out of the list before
      // they are deleted.
      if (prop.SetObj) fixups_.push_back(Fixup{instance, &prop, name});
      return;
    }
  }
}

void TReader::ReadCollection(TCollection* collection) {
  DepthGuard guard(*this);
  // Holds back Update for each added item; the matching EndUpdate runs on both ways out.
  collection->BeginUpdate();
  try {
    // Old items are replaced only when the stream brings new ones; an empty list leaves them in
    // place.
    if (!EndOfList()) collection->Clear();
    while (!EndOfList()) {
      TValueType t = NextValue();
      if (t == vaInt8 || t == vaInt16 || t == vaInt32) ReadInteger();  // order value: not used
      TCollectionItem* item = collection->Add();
      try {
        ReadListBegin();
        while (!EndOfList()) ReadProperty(item);
        ReadListEnd();
      } catch (...) {
        // Component references into the item would dangle.
        fixups_.erase(std::remove_if(fixups_.begin(), fixups_.end(),
                                     [item](const Fixup& f) { return f.Instance == item; }),
                      fixups_.end());
        delete item;
        throw;
      }
    }
    ReadListEnd();
  } catch (...) {
    collection->EndUpdate();
    throw;
  }
  collection->EndUpdate();
}

// Reads the two lists WriteData puts after the names: first the properties, then the children.
void TReader::ReadData(TComponent* instance) {
  DepthGuard guard(*this);
  while (!EndOfList()) ReadProperty(instance);
  ReadListEnd();
  // Reading children changes the current owner and parent, and each child does the same for its
  // own, so the values are put back for the next sibling, also after a failure.
  TComponent* oldOwner = owner_;
  TComponent* oldParent = parent_;
  parent_ = instance->GetChildParent();
  owner_ = instance->GetChildOwner();
  // When a component names no owner for its children, the root owns them, however deep their
  // parents are nested.
  if (!owner_) owner_ = root_;
  try {
    while (!EndOfList()) ReadComponent(nullptr);
    ReadListEnd();
  } catch (...) {
    owner_ = oldOwner;
    parent_ = oldParent;
    throw;
  }
  owner_ = oldOwner;
  parent_ = oldParent;
}

namespace {

// A bad or duplicate name found while reading is reported as a read error, so callers see one kind
// of failure for a damaged stream.
void SetReadName(TComponent* c, const std::string& name) {
  try {
    c->SetName(name);
  } catch (const EComponentError& e) {
    throw EReadError(e.Message);
  }
}

// Both callers cast the created object to TComponent without a test, so a class that does not
// descend from it is refused here.
TClass ComponentClass(const std::string& className) {
  TClass cls = FindClass(className);
  if (!cls->InheritsFrom(TComponent::StaticClass()))
    throw EClassNotFound("Class " + className + " not found");
  return cls;
}

}  // namespace

void TReader::ForgetLoaded(TComponent* component) {
  // Deleting a component also deletes what it owns, so the whole chain of owners is searched, not
  // just the component itself. This has to run before the delete, while the Owner pointers can
  // still be followed.
  auto ownedBy = [component](TComponent* c) {
    for (; c; c = c->Owner())
      if (c == component) return true;
    return false;
  };
  loaded_.erase(std::remove_if(loaded_.begin(), loaded_.end(), ownedBy), loaded_.end());
  fixups_.erase(std::remove_if(fixups_.begin(), fixups_.end(),
                               [&](const Fixup& f) {
                                 auto* c = dynamic_cast<TComponent*>(f.Instance);
                                 return c ? ownedBy(c) : false;
                               }),
                fixups_.end());
}

TComponent* TReader::ReadComponent(TComponent* component) {
  TFilerFlags flags;
  Integer childPos;
  ReadPrefix(flags, childPos);
  std::string className = ReadStr();
  std::string name = ReadStr();
  TComponent* result = component;
  bool created = false;
  if (!result) {
    if (flags & ffInherited) {
      // An inherited component exists already, so it is looked up by name under the current owner
      // and changed in place, not created.
      result = owner_ ? owner_->FindComponent(name) : nullptr;
      if (!result) throw EReadError("Ancestor for '" + name + "' not found");
    } else {
      TClass cls = ComponentClass(className);
      result = static_cast<TComponent*>(cls->Create(owner_));
      created = true;
    }
  }
  try {
    // Set before the name and the properties, so setters can tell that values come from a stream.
    // csReading ends with this component, while csLoading lasts until Loaded.
    result->SetComponentStateBits(csLoading | csReading);
    if (!(flags & ffInherited)) SetReadName(result, name);
    // An inherited component may have been read before; listing it once means Loaded is called
    // once.
    if (std::find(loaded_.begin(), loaded_.end(), result) == loaded_.end()) loaded_.push_back(result);
    result->ReadState(*this);
    result->ClearComponentStateBits(csReading);
  } catch (...) {
    // Only what this call created is deleted; a component passed in or found by name belongs to
    // someone else.
    if (created) {
      ForgetLoaded(result);
      delete result;
    }
    throw;
  }
  return result;
}

// Understands "Owner" for the root, a bare name for the root or a component it owns, and
// "Form1.Edit1" when the root is named Form1. A name that leads nowhere sets nothing and raises no
// error.
void TReader::ResolveFixups() {
  for (const Fixup& f : fixups_) {
    TComponent* target = nullptr;
    size_t dot = f.Name.find('.');
    if (SamePropName(f.Name, "Owner")) {
      target = root_;
    } else if (dot == std::string::npos) {
      target = root_->FindComponent(f.Name);
      if (!target && SamePropName(root_->GetName(), f.Name)) target = root_;
    } else if (SamePropName(f.Name.substr(0, dot), root_->GetName())) {
      target = root_->FindComponent(f.Name.substr(dot + 1));
    }
    if (target) f.Prop->SetObj(*f.Instance, target);
  }
  fixups_.clear();
}

TComponent* TReader::ReadRootComponent(TComponent* root) {
  ReadSignature();
  // Leftovers of an earlier read with this reader would point to other objects.
  fixups_.clear();
  loaded_.clear();
  TComponent* result = root;
  bool created = false;
  try {
    TFilerFlags flags;
    Integer childPos;
    ReadPrefix(flags, childPos);
    std::string className = ReadStr();
    // A root passed in is filled as it is; the class name in the stream is then read past without
    // comparison.
    if (!result) {
      TClass cls = ComponentClass(className);
      result = static_cast<TComponent*>(cls->Create(nullptr));
      created = true;
    }
    result->SetComponentStateBits(csLoading | csReading);
    std::string name = ReadStr();
    // A root being designed keeps the name it has; the streamed one is read but not used.
    if (!result->HasState(csDesigning)) SetReadName(result, name);
    // Set before ReadState, which needs them for the owner of the children and for looking up
    // inherited ones.
    root_ = result;
    lookupRoot_ = result;
    owner_ = result;
    parent_ = nullptr;
    loaded_.push_back(result);
    result->ReadState(*this);
    result->ClearComponentStateBits(csReading);
    // Runs once the whole tree exists and before any Loaded call, so Loaded can use the
    // references.
    ResolveFixups();
    std::vector<TComponent*> loaded;
    // Moved to a local list so the loop does not depend on loaded_ while Loaded runs other code. A
    // component was listed before its children, so it is also told first.
    loaded.swap(loaded_);
    for (TComponent* c : loaded) {
      c->ClearComponentStateBits(csReading);
      c->Loaded();
    }
  } catch (...) {
    fixups_.clear();
    // A root made here goes with what it owns, so those entries are dropped first. A root from the
    // caller stays, and the components still listed just lose their streaming states.
    if (created) ForgetLoaded(result);
    for (TComponent* c : loaded_) c->ClearComponentStateBits(csLoading | csReading);
    loaded_.clear();
    if (created) delete result;
    root_ = lookupRoot_ = owner_ = nullptr;
    throw;
  }
  return result;
}

// ---- Stream-level operations ----

void WriteComponent(TStream& stream, TComponent* instance) {
  TWriter writer(stream);
  writer.WriteDescendent(instance, nullptr);
}

TComponent* ReadComponent(TStream& stream, TComponent* instance) {
  TReader reader(stream);
  return reader.ReadRootComponent(instance);
}

// Writes FF, a 16-bit number, the name in capitals with a closing zero, another 16-bit number and
// the data size: 10 bytes plus the name, so 18 for a name of eight letters. WriteComponentRes
// relies on the size being the last four bytes.
void WriteResourceHeader(TStream& stream, const std::string& resName, Cardinal dataSize) {
  Byte ff = 0xFF;
  stream.WriteBuffer(&ff, 1);
  PutLE<uint16_t>(stream, 10);
  std::string name = UpperAscii(resName);
  stream.WriteBuffer(name.data(), Integer(name.size()));
  Byte zero = 0;
  stream.WriteBuffer(&zero, 1);
  PutLE<uint16_t>(stream, 0x1030);
  PutLE<uint32_t>(stream, dataSize);
}

void WriteComponentRes(TStream& stream, const std::string& resName, TComponent* instance) {
  // The size is not known yet, so zero holds its place until the component is written; the stream
  // must allow moving back.
  WriteResourceHeader(stream, resName, 0);
  Int64 sizePos = stream.GetPosition() - 4;
  Int64 start = stream.GetPosition();
  WriteComponent(stream, instance);
  Int64 end = stream.GetPosition();
  stream.SetPosition(sizePos);
  PutLE<uint32_t>(stream, uint32_t(end - start));
  // Back to the end, so that whatever the caller writes next follows the component.
  stream.SetPosition(end);
}

void ReadResourceHeader(TStream& stream) {
  Byte head[3];
  if (stream.Remaining() < 3) throw EInvalidImage(SInvalidImage);
  stream.ReadBuffer(head, 3);
  // A wrong start raises EInvalidImage, which tells other data from a resource that is cut short
  // or promises too much; those raise EReadError below.
  if (head[0] != 0xFF || GetLE<uint16_t>(head + 1) != 10) throw EInvalidImage(SInvalidImage);
  // The name is passed over up to its zero byte and not compared with anything.
  for (;;) {
    if (stream.Remaining() < 1) throw EReadError(SReadError);
    Byte c;
    stream.ReadBuffer(&c, 1);
    if (c == 0) break;
  }
  Byte tail[6];
  if (stream.Remaining() < 6) throw EReadError(SReadError);
  stream.ReadBuffer(tail, 6);
  // The size stands in the last four of the six bytes. It must not exceed what is left, but it
  // does not limit how much is read afterwards.
  if (Int64(GetLE<uint32_t>(tail + 2)) > stream.Remaining()) throw EReadError(SReadError);
}

TComponent* ReadComponentRes(TStream& stream, TComponent* instance) {
  ReadResourceHeader(stream);
  return ReadComponent(stream, instance);
}

void WriteCollection(TStream& stream, const TCollection* collection) {
  TWriter writer(stream);
  // A collection by itself has no signature or names before it; the stream begins with its tag.
  writer.WriteCollection(collection);
}

void ReadCollection(TStream& stream, TCollection* collection) {
  TReader reader(stream);
  // Consumes the tag, because TReader::ReadCollection starts behind it, just as when it is called
  // for a property.
  reader.CheckValue(vaCollection);
  reader.ReadCollection(collection);
}

}  // namespace kx
