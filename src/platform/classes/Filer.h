#pragma once
// The binary component stream: TWriter and TReader over a TStream, the values of every type
// byte, published and defined properties, collections, components with "TPF0", and component
// resources. The reader treats its input as untrusted: lengths are checked against the bytes
// left, nesting is capped, only registered classes are created, and a failed read raises
// EReadError (or EClassNotFound) without leaving a half-read object in its owner.
#include <functional>
#include <string>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/rtl/Streams.h"

namespace kx {

enum TValueType : Byte {
  vaNull = 0,
  vaList = 1,
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaExtended = 5,
  vaString = 6,
  vaIdent = 7,
  vaFalse = 8,
  vaTrue = 9,
  vaBinary = 10,
  vaSet = 11,
  vaLString = 12,
  vaNil = 13,
  vaCollection = 14,
  vaSingle = 15,
  vaCurrency = 16,
  vaDate = 17,
  vaWString = 18,
  vaInt64 = 19,
  vaUTF8String = 20,
};
constexpr Byte kMaxValueType = vaUTF8String;

// Filer flags of a component's prefix byte ($F0 | flags).
enum TFilerFlag : Byte { ffInherited = 1, ffChildPos = 2, ffInline = 4 };
using TFilerFlags = Byte;

extern const char* const SInvalidImage;          // "Invalid stream format"
extern const char* const SReadError;             // "Stream read error"
extern const char* const SInvalidPropertyValue;  // "Invalid property value"
extern const char* const SUnknownProperty;       // "Property %s does not exist"

// Deepest nesting of components, collections and lists the reader accepts.
constexpr Integer kMaxStreamNesting = 64;

using TReaderProc = std::function<void(TReader&)>;
using TWriterProc = std::function<void(TWriter&)>;
using TStreamProc = std::function<void(TStream&)>;

class TFiler {
 public:
  explicit TFiler(TStream& stream) : stream_(stream) {}
  virtual ~TFiler() = default;
  TFiler(const TFiler&) = delete;
  TFiler& operator=(const TFiler&) = delete;

  // A property stored by the object's own procedures, under Name. The writer writes it when
  // HasData; the reader calls ReadData when the stream names it.
  virtual void DefineProperty(const std::string& name, const TReaderProc& readData,
                              const TWriterProc& writeData, bool hasData) = 0;
  // A property stored as one Binary value; the procedures read and write its bytes.
  virtual void DefineBinaryProperty(const std::string& name, const TStreamProc& readData,
                                    const TStreamProc& writeData, bool hasData) = 0;

  TStream& Stream() { return stream_; }
  TComponent* Root() const { return root_; }
  void SetRoot(TComponent* root) { root_ = root; }
  TComponent* LookupRoot() const { return lookupRoot_; }

 protected:
  TStream& stream_;
  TComponent* root_ = nullptr;
  TComponent* lookupRoot_ = nullptr;
};

class TWriter : public TFiler {
 public:
  explicit TWriter(TStream& stream) : TFiler(stream) {}

  void DefineProperty(const std::string& name, const TReaderProc& readData,
                      const TWriterProc& writeData, bool hasData) override;
  void DefineBinaryProperty(const std::string& name, const TStreamProc& readData,
                            const TStreamProc& writeData, bool hasData) override;

  // Raw bytes (records that store bytes without a type byte).
  void Write(const void* buffer, Integer count) { stream_.WriteBuffer(buffer, count); }
  void WriteValue(TValueType value);
  // Short string: a length byte and at most 255 bytes (EWriteError when longer).
  void WriteStr(std::string_view s);

  // Int8, Int16, Int32 or Int64, whichever is the smallest that holds the value.
  void WriteInteger(Int64 value);
  void WriteBoolean(bool value) { WriteValue(value ? vaTrue : vaFalse); }
  void WriteChar(char value) { WriteString(std::string(1, value)); }
  // Extended (10 bytes).
  void WriteFloat(Double value);
  void WriteSingle(Single value);
  // The scaled value (x 10000).
  void WriteCurrency(Int64 scaled);
  void WriteDate(TDateTime value);
  // ANSI bytes: String up to 255 bytes, else LString.
  void WriteString(std::string_view value);
  void WriteWideString(std::u16string_view value);
  // UTF-8 bytes as a UTF8String value (the caller converts).
  void WriteUTF8String(std::string_view value);
  // A field that keeps every letter (WholeText in platform/rtl/CodePage.h): its UTF-8 form as a
  // UTF8String value, which readers that take every string as GBK narrow to GBK; GBK bytes as a
  // String, as ever. The one writer of that stored form.
  void WriteWholeText(std::string_view field);
  // True/False/nil/Null identifiers become their own type bytes.
  void WriteIdent(std::string_view ident);
  void WriteSet(const std::vector<std::string>& elements, UInt64 bits);
  void WriteBinary(std::string_view bytes);
  void WriteListBegin() { WriteValue(vaList); }
  void WriteListEnd() { WriteValue(vaNull); }
  void WriteSignature();
  void WritePrefix(TFilerFlags flags, Integer childPos);

  // The stored, non-default published properties of Instance (nested objects under dotted
  // names), then its defined properties. Does not write the closing 0 byte.
  void WriteProperties(const TPersistent* instance);
  void WriteProperty(const TPersistent* instance, const TPropInfo& prop);
  // A collection value: Collection, each item as List, properties, Null; closing Null.
  void WriteCollection(const TCollection* collection);
  // A component: prefix, class name, name, properties, 0, children, 0. Sets csWriting while
  // the component's WriteState runs.
  void WriteComponent(TComponent* component);
  // What WriteComponent writes, without the state handling (TComponent::WriteState calls it).
  void WriteData(TComponent* component);
  // "TPF0" and Root as the root component.
  void WriteRootComponent(TComponent* root);
  void WriteDescendent(TComponent* root, TComponent* ancestor);

 private:
  void WritePropName(const std::string& name);
  std::string ComponentRefName(TComponent* value) const;

  std::string propPath_;
  // Where a binary property's bytes are gathered, kept for the next one; busy while in use.
  TMemoryStream binary_;
  bool binaryBusy_ = false;
};

class TReader : public TFiler {
 public:
  explicit TReader(TStream& stream) : TFiler(stream) {}

  // Called for an unknown property (the value is already skipped); set Handled to go on.
  std::function<void(TReader&, const std::string& message, bool& handled)> OnError;

  void DefineProperty(const std::string& name, const TReaderProc& readData,
                      const TWriterProc& writeData, bool hasData) override;
  void DefineBinaryProperty(const std::string& name, const TStreamProc& readData,
                            const TStreamProc& writeData, bool hasData) override;

  // Raw bytes; EReadError "Stream read error" when fewer are left.
  void Read(void* buffer, Integer count);
  TValueType ReadValue();
  TValueType NextValue();
  void CheckValue(TValueType value);
  bool EndOfList() { return NextValue() == vaNull; }
  void ReadListBegin() { CheckValue(vaList); }
  void ReadListEnd() { CheckValue(vaNull); }
  std::string ReadStr();

  // Int8, Int16 or Int32.
  Integer ReadInteger();
  // Any integer width including Int64.
  Int64 ReadInt64();
  bool ReadBoolean();
  char ReadChar();
  // Extended; an integer, Single, Currency or Date value is accepted too.
  Double ReadFloat();
  Single ReadSingle();
  Int64 ReadCurrency();
  TDateTime ReadDate();
  // String, LString, WString or UTF8String, as ANSI (code page 936) or UTF-16.
  AnsiString ReadString();
  WideString ReadWideString();
  // A string value for a field that keeps every letter, in the field's form: a UTF-8 or UTF-16
  // value whole (WholeText: GBK bytes when GBK holds it, else the marker and UTF-8), a GBK value
  // as its bytes. The one reader of the stored form WriteWholeText writes.
  AnsiString ReadWholeText();
  // Ident, or the False/True/nil/Null type bytes as those names.
  std::string ReadIdent();
  UInt64 ReadSet(const std::vector<std::string>& elements);
  // A Binary value's bytes.
  std::string ReadBinary();
  void SkipValue();
  void ReadSignature();
  void ReadPrefix(TFilerFlags& flags, Integer& childPos);

  // One property entry (name and value) into Instance.
  void ReadProperty(TPersistent* instance);
  // The items of a collection whose Collection type byte was just read; existing items are
  // replaced when the stream has any.
  void ReadCollection(TCollection* collection);
  // Properties and children of Instance (what WriteComponent writes after the name).
  void ReadData(TComponent* instance);
  // A child component: created through its registered class with Owner; freed again when its
  // reading fails.
  TComponent* ReadComponent(TComponent* component);
  // "TPF0", then the root: read into Root when given, else created from its registered class.
  // Component references are resolved and Loaded is called on everything read.
  TComponent* ReadRootComponent(TComponent* root);

  TComponent* Owner() const { return owner_; }
  void SetOwner(TComponent* owner) { owner_ = owner; }

  // Counts one level of nesting while it lives; past kMaxStreamNesting levels the constructor
  // raises EReadError "Invalid stream format". Readers of nested records inside defined
  // properties use it as the component and collection readers do.
  class DepthGuard {
   public:
    explicit DepthGuard(TReader& r);
    ~DepthGuard() { --r_.depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

   private:
    TReader& r_;
  };
  TComponent* Parent() const { return parent_; }
  void SetParent(TComponent* parent) { parent_ = parent; }

 private:
  struct Fixup {
    TPersistent* Instance;
    const TPropInfo* Prop;
    std::string Name;
  };
  void ReadPropValue(TPersistent* instance, const TPropInfo& prop);
  Integer ReadLength();
  void CheckLeft(Int64 count);
  void SkipBytes(Int64 count);
  void SkipCollection();
  void PropertyError(const std::string& name);
  void ResolveFixups();
  void ForgetLoaded(TComponent* component);

  std::string propName_;
  TComponent* owner_ = nullptr;
  TComponent* parent_ = nullptr;
  Integer depth_ = 0;
  std::vector<Fixup> fixups_;
  std::vector<TComponent*> loaded_;
};

// The stream-level operations of the framework.
void WriteComponent(TStream& stream, TComponent* instance);
// Reads a "TPF0" stream into Instance, or into a new instance of the stream's class when nil.
TComponent* ReadComponent(TStream& stream, TComponent* instance);
// The resource header ($FF, type 10, the name in upper case and a 0 byte, flags $1030, the data
// size) and then the component stream.
void WriteComponentRes(TStream& stream, const std::string& resName, TComponent* instance);
void WriteResourceHeader(TStream& stream, const std::string& resName, Cardinal dataSize);
// Skips the resource header (EInvalidImage "Invalid stream format" when there is none) and reads
// the component; the data size in the header is checked against the bytes left.
TComponent* ReadComponentRes(TStream& stream, TComponent* instance);
void ReadResourceHeader(TStream& stream);
// A collection written or read on its own: the Collection value.
void WriteCollection(TStream& stream, const TCollection* collection);
void ReadCollection(TStream& stream, TCollection* collection);

}  // namespace kx
