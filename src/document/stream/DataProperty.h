#pragma once
// The stored data of a nested document (a table cell's "Data" property): an Int32 length and the
// native stream of the document's live content, without a background section.
#include "document/model/CustomValue.h"

namespace kx {

class TStream;

// Writes an Int32 placeholder, the native stream of Value's editing value (native option $100
// cleared for the duration) and patches the length; the stream ends up after the data.
void WriteDataProperty(TkxCustomValue& value, TStream& stream);
// Reads the Int32 length and that many bytes and loads them as Value's content with state bit
// $40000 set for the duration. EReadError when the length does not fit the bytes left or the
// native reader rejects the data.
void ReadDataProperty(TkxCustomValue& value, TStream& stream);

}  // namespace kx
