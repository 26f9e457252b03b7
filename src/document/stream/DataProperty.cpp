// The stored data of a nested document.
#include "document/stream/DataProperty.h"

#include <cstring>

#include "document/stream/NativeStream.h"
#include "platform/classes/Classes.h"
#include "platform/rtl/Streams.h"

namespace kx {

void WriteDataProperty(TkxCustomValue& value, TStream& stream) {
  const Int64 start = stream.GetPosition();
  Integer length = 0;
  stream.WriteBuffer(&length, 4);
  const Integer options = value.GetNativeOptions();
  value.SetNativeOptions(options & ~Integer(kxnoWriteBackground));
  struct Restore {
    TkxCustomValue& v;
    Integer o;
    ~Restore() { v.SetNativeOptions(o); }
  } restore{value, options};
  // The live content may sit in an editor of its own (a cell edited in place): it is written as
  // the nested document writes itself, without the style sections an editor's document adds.
  TkxCustomValue& live = *value.GetEditingValue();
  const Integer liveOptions = live.GetNativeOptions();
  if (&live != &value)
    live.SetNativeOptions(liveOptions & ~Integer(kxnoWriteBackground | kxnoWriteTextStyles |
                                                 kxnoWriteParaStyles | kxnoWriteDocProperties |
                                                 kxnoWriteLayout));
  struct RestoreLive {
    TkxCustomValue& v;
    Integer o;
    bool on;
    ~RestoreLive() {
      if (on) v.SetNativeOptions(o);
    }
  } restoreLive{live, liveOptions, &live != &value};
  SaveToStream(live, stream, false, clNone, nullptr, nullptr);
  const Int64 end = stream.GetPosition();
  length = Integer(end - start - 4);
  stream.SetPosition(start);
  stream.WriteBuffer(&length, 4);
  stream.SetPosition(end);
}

void ReadDataProperty(TkxCustomValue& value, TStream& stream) {
  Integer length = 0;
  if (stream.Read(&length, 4) != 4) throw EReadError("Stream read error");
  if (length < 0 || length > stream.Remaining()) throw EReadError("Stream read error");
  // Read where the bytes lie when the stream holds them in memory.
  std::string owned;
  std::string_view bytes;
  if (const char* memory = stream.MemoryBytes()) {
    bytes = std::string_view(memory + stream.GetPosition(), size_t(length));
    stream.Seek(length, soCurrent);
  } else {
    owned.resize(size_t(length));
    if (length > 0) stream.ReadBuffer(owned.data(), length);
    bytes = owned;
  }
  TMemoryView data(bytes);
  const Cardinal saved = value.State;
  value.State |= kxsfReadingCellData;
  bool ok = false;
  try {
    TColor background = clNone;
    ok = LoadFromStream(value, data, background, nullptr, nullptr);
  } catch (...) {
    value.State = (value.State & ~Cardinal(kxsfReadingCellData)) | (saved & kxsfReadingCellData);
    throw;
  }
  value.State = (value.State & ~Cardinal(kxsfReadingCellData)) | (saved & kxsfReadingCellData);
  if (!ok) throw EReadError("Invalid stream format");
}

}  // namespace kx
