#pragma once
// The framework's text form of component streams, for developers and tools:
//
//   object Name: TClass
//     Prop = 12
//     Caption = 'text'#13#10'more'
//     Font.Style = [fsBold]
//     Lines.Strings = (
//       'one'
//       'two')
//     Items = <
//       item
//         Value = 1
//       end>
//     Data = {
//       0A0B0C}
//     object Child: TChild
//     end
//   end
//
// The converters need no class information: they read and write streams of any class. Floats
// are written in their shortest exact form with suffix s (Single), c (Currency) or d (Date);
// ANSI text is shown as UTF-8 where it converts cleanly, other bytes and wide characters as #n.
// Converting text back gives the original bytes for streams written in the smallest integer
// widths (as every writer does); a WString or UTF8String of text that code page 936 holds comes
// back as String.
#include <string>

#include "platform/classes/Filer.h"

namespace kx {

KX_DECLARE_EXCEPTION(EParserError, Exception)

// A whole "TPF0" stream to text; EReadError on a damaged stream.
void ObjectBinaryToText(TStream& input, TStream& output);
// A collection value written alone (type byte 14 first) to text ("<" ... ">").
void CollectionBinaryToText(TStream& input, TStream& output);
// Text to bytes: an object gives a "TPF0" stream, a collection ("<" ... ">") the Collection
// value alone. Raises EParserError "<reason> on line N" on bad text.
void ObjectTextToBinary(TStream& input, TStream& output);

}  // namespace kx
