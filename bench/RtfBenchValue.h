#pragma once
// The document the RTF benchmarks read into and write from: a document value over a style sheet
// of the caller's, in the editor's options, with RTF read options of its own.
#include "document/model/CustomValue.h"
#include "document/styles/StyleSheet.h"
#include "formats/rtf/RtfReader.h"

namespace kx {

class TBenchValue : public TkxCustomValue {
 public:
  explicit TBenchValue(TFormat* sheet) : sheet_(sheet) {}
  ~TBenchValue() override { Destroy(); }
  Word GetStateFlags() override { return 0; }
  void SetStateFlags(Word) override {}
  Integer GetOptions() override { return 0x6EC75; }
  TFormat* GetStyle() override { return sheet_; }
  TWordSOpener* GetRtfReader() override { return &options; }
  TWordSOpener options;

 private:
  TFormat* sheet_;
};

}  // namespace kx
