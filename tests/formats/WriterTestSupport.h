#pragma once
// What the writer tests share: a style sheet with an ANSI (GBK) and a UTF-16 text style, and a
// document value whose output range for a selection is set by the test.
#include <string>

#include "document/TestValue.h"
#include "document/model/ItemKinds.h"
#include "document/styles/StyleSheet.h"
#include "formats/DocumentWriters.h"
#include "platform/rtl/Streams.h"

namespace kx::test {

// Text style 0: UTF-16, "宋体" 10 pt; text style 1: ANSI GBK, bold 12 pt; paragraph style 0.
inline void MakeWriterSheet(TFormat& sheet) {
  sheet.kxTextFormats.Clear();
  sheet.kxSegFormats.Clear();
  sheet.DoOriginIndex = 936;
  TFontEx* s0 = sheet.kxTextFormats.Add();
  s0->Unicode = true;
  s0->FontName = "\xcb\xce\xcc\xe5";  // 宋体 in GBK
  s0->Charset = 134;
  s0->Size = 10;
  TFontEx* s1 = sheet.kxTextFormats.Add();
  s1->Unicode = false;
  s1->FontName = "Arial";
  s1->Charset = 134;
  s1->Size = 12;
  s1->DocuFormat = fsBold;
  s1->Color = 0x0000FF;  // red
  sheet.kxSegFormats.Add();
}

class TWriterValue : public TTestValue {
 public:
  explicit TWriterValue(TFormat* sheet) : TTestValue(sheet) {
    RegisterDocItemKinds();
    InstallDocumentWriterHooks();
  }
  ~TWriterValue() override { Destroy(); }

  // Output kind 1 answers this range when First is 0 or more.
  Integer SelFirst = -1, SelFirstOffset = 0, SelLast = -1, SelLastOffset = 0;
  bool Tables = true;
  bool AllowsTables() override { return Tables; }
  void GetOutputRange(Integer kind, Integer& first, Integer& last, Integer& firstOffset,
                      Integer& lastOffset, TkxCustomValue*& firstInner,
                      TkxCustomValue*& lastInner) override {
    if (kind != 1 || SelFirst < 0) {
      TTestValue::GetOutputRange(kind, first, last, firstOffset, lastOffset, firstInner,
                                 lastInner);
      return;
    }
    first = SelFirst;
    firstOffset = SelFirstOffset;
    last = SelLast;
    lastOffset = SelLastOffset;
    firstInner = lastInner = nullptr;
  }
};

inline std::string Utf16(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) {
    out += char(c & 0xFF);
    out += char(c >> 8);
  }
  return out;
}

}  // namespace kx::test
