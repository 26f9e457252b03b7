#pragma once
// The draw line: one rectangle on the document surface that shows one piece of one item. The
// layout keeps one for every run of text and every non-text item; items create theirs through
// CreateDrawItem so that print slicers can add their own fields.
#include "platform/rtl/Types.h"

namespace kx {

class TCanvasLine {
 public:
  TCanvasLine() = default;
  virtual ~TCanvasLine() = default;
  // Positions and sizes the line through the virtual setters, so descendants see the values.
  // Call Init after construction (a C++ constructor does not reach overrides).
  void Init(Integer left, Integer top, bool fromNewLine, Integer itemNo, Integer width,
            Integer height) {
    ItemNo = itemNo;
    FromNewLine = fromNewLine ? 255 : 0;
    SetPosition(left, top);
    SetSize(width, height);
  }
  virtual void SetPosition(Integer left, Integer top) {
    Left = left;
    Top = top;
  }
  virtual void SetSize(Integer width, Integer height) {
    Width = width;
    Height = height;
  }

  Integer JustifyExtra = 0;
  Integer ExtraSpacing = 0;
  Integer Left = 0;
  Integer Top = 0;
  Integer Width = 0;
  Integer Height = 0;
  Integer ItemNo = 0;
  Integer Offset = 0;
  Integer Length = 0;
  Byte FromNewLine = 0;
};

}  // namespace kx
