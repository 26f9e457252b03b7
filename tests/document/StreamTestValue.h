#pragma once
// A root document value for native stream tests: native options, read warnings, style merge
// modes and document properties of its own, and a style sheet with an ANSI text style 0, a
// Unicode text style 1 and two paragraph styles.
#include <memory>
#include <string>
#include <vector>

#include "TestValue.h"
#include "document/stream/NativeStream.h"
#include "document/styles/StyleSheet.h"
#include "platform/rtl/Streams.h"

namespace kx::test {

class TStreamValue : public TTestValue {
 public:
  explicit TStreamValue(TFormat* sheet, Integer nativeOptions = 0xFF43)
      : TTestValue(sheet), Native(nativeOptions) {}
  ~TStreamValue() override { Destroy(); }
  Integer GetNativeOptions() override { return Native; }
  void SetNativeOptions(Integer v) override { Native = v; }
  Word GetExtraOptions() override { return Extra; }
  void SetExtraOptions(Word v) override { Extra = v; }
  Integer GetStyleModeA() override { return ModeA; }
  Integer GetStyleModeB() override { return ModeB; }
  std::vector<AnsiString>* GetDocProperties() override { return &Properties; }

  Integer Native;
  Word Extra = 0;
  Integer ModeA = 2;
  Integer ModeB = 2;
  std::vector<AnsiString> Properties;
};

// Saves the whole document; the bytes.
inline std::string Save(TkxCustomValue& v, TStreamBackground* bg = nullptr,
                        TDocInfoEx* layout = nullptr, TColor color = 0x1FFFFFFF) {
  TMemoryStream ms;
  SaveToStream(v, ms, false, color, bg, layout);
  return ms.Bytes();
}

// Loads bytes as a whole document; the reader's answer.
inline bool Load(TkxCustomValue& v, const std::string& bytes, TStreamBackground* bg = nullptr,
                 TDocInfoEx* layout = nullptr, TColor* color = nullptr) {
  TMemoryStream ms(bytes);
  ms.SetPosition(0);
  TColor c = 0;
  bool ok = LoadFromStream(v, ms, c, layout, bg);
  if (color) *color = c;
  return ok;
}

}  // namespace kx::test
