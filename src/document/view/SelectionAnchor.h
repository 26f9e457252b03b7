#pragma once
// The anchor of a mouse selection: where the drag began, the word it began in and the word the
// pointer entered last, so that a drag can extend by whole words and fall back to characters when
// the pointer goes back into a word.
#include "platform/rtl/Types.h"

namespace kx {

class TKxSelectingC {
 public:
  Integer AnchorOffset = 0;
  Integer CurrentOffset = 0;
  Integer WordStart = 0;
  Integer WordEnd = 0;
  Integer LastWordStart = -1;
  Integer LastWordEnd = -1;
  Integer AnchorLine = -1;
  Integer CurrentLine = -1;
  Byte Mode = 0;       // 0 in the anchor word, 1 by words, 2 by characters, 3 by paragraphs
  Byte WordState = 0;  // 0 normal, 2 back inside the last word, 3 by paragraphs

  void Reset(Byte mode) {
    CurrentOffset = AnchorOffset;
    CurrentLine = AnchorLine;
    LastWordStart = WordStart;
    LastWordEnd = WordEnd;
    Mode = mode;
    WordState = mode == 3 ? 3 : 0;
  }
  bool InAnchorWord(Integer line, Integer offset) const {
    return line == AnchorLine && WordStart <= offset && offset <= WordEnd;
  }
  bool AfterAnchorWord(Integer line, Integer offset) const {
    return line > AnchorLine || (line == AnchorLine && offset > WordEnd);
  }
  bool BeforeAnchorWord(Integer line, Integer offset) const {
    return line < AnchorLine || (line == AnchorLine && offset < WordStart);
  }
  bool IsLastWord(Integer start, Integer end) const {
    return start == LastWordStart && end == LastWordEnd;
  }
  bool MovedBack(Integer line, Integer offset) const {
    return (BeforeAnchorWord(line, offset) && offset > CurrentOffset) ||
           (AfterAnchorWord(line, offset) && offset < CurrentOffset);
  }
};

}  // namespace kx
