#pragma once
// Documents for RTF reading tests: a table-capable root document that owns RTF reading options,
// and a readable dump of what a read produced.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../../tables/TableHost.h"
#include "core/TextRoutines.h"
#include "document/layout/FontCache.h"
#include "document/model/ItemKinds.h"
#include "document/model/ListMarker.h"
#include "document/model/PictureItems.h"
#include "document/settings/PageSetup.h"
#include "formats/DocumentWriters.h"
#include "formats/rtf/RtfBuilder.h"
#include "formats/rtf/RtfReader.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Streams.h"

namespace kx::test {

class TRtfDoc : public TTableDoc {
 public:
  explicit TRtfDoc(bool paintable = true) : TTableDoc(400, 300, paintable) {
    RegisterDocItemKinds();
    TablesHaveNumberRow = false;
  }
  TWordSOpener Options;
  bool HasReader = true;
  TWordSOpener* GetRtfReader() override { return HasReader ? &Options : nullptr; }

  // Reads RTF text; the answer is the result code.
  Integer Read(const std::string& rtf) {
    TMemoryStream s(rtf);
    return LoadRTFFromStream(s);
  }
  // One font cache for a layout pass and every table cell laid out within it, as the editor keeps
  // (a cell asks its root document for the cache): without it each cell would measure every
  // font it uses again.
  void CreateFontCache(TCanvas* canvas) override {
    fontCache_ = std::make_unique<TkxFontAssist>(this, (GetStateFlags() & kxesApplyFlag) ? 1 : 0, canvas,
                                                 GetStyle());
  }
  void ReleaseFontCache(TFontMemMap*& cache) override {
    if (cache && cache == fontCache_.get()) {
      fontCache_.reset();
      cache = nullptr;
      return;
    }
    TTableDoc::ReleaseFontCache(cache);
  }
  TFontMemMap* GetFontCache(TCanvas* canvas, TkxCusRichValue* requester) override {
    return fontCache_ ? fontCache_.get() : TTableDoc::GetFontCache(canvas, requester);
  }
  // The editor's settings: styles are matched exactly or added, text is Unicode.
  void EditorModes() {
    Options.TextStyleMode = dakyNew;
    Options.ParaStyleMode = dakyNew;
    Options.UnicodeMode = lcOtherL;
  }

 private:
  std::unique_ptr<TFontMemMap> fontCache_;
};

// A document that writes RTF as well: the document writers installed, the page setup at its
// defaults.
class TRtfWriterDoc : public TRtfDoc {
 public:
  TRtfWriterDoc() {
    InstallDocumentWriterHooks();
    InitPageSetupDefaults();
  }
  std::string Rtf() {
    TMemoryStream ms;
    EXPECT_TRUE(SaveRTFToStream(ms, "", false, 0, clWindow, nullptr, 0));
    return ms.Bytes();
  }
};

// The text of an item as UTF-8.
inline std::string ItemUtf8(TkxCustomValue& doc, Integer i) {
  const AnsiString& raw = doc.GetItemText(i);
  if (doc.GetItem(i)->IsUnicode()) return WideToUtf8(RawToWideString(raw));
  return AnsiToUtf8(raw);
}

// One line per paragraph: items joined by "|", a line break shown as "/", a page break as "^",
// a tab item as "\t", a picture as "<pic>", a marker as "#", a table as "<table RxC>".
inline std::string Dump(TkxCustomValue& doc) {
  std::string out;
  for (Integer i = 0; i < doc.ItemCount(); ++i) {
    TCusDocElement* item = doc.GetItem(i);
    if (i > 0) {
      if (item->StartsParagraph())
        out += "\n";
      else if (item->GetLineBreakBefore())
        out += "/";
      else
        out += "|";
    }
    if (item->GetPageBreakBefore()) out += "^";
    if (item->StyleNo >= 0)
      out += ItemUtf8(doc, i);
    else if (item->StyleNo == kxsTab)
      out += "\\t";
    else if (item->StyleNo == kxsListMarker)
      out += "#";
    else if (auto* t = dynamic_cast<TInForm*>(item))
      out += "<table " + std::to_string(t->RowCount()) + "x" + std::to_string(t->ColCount()) + ">";
    else if (dynamic_cast<TKxPictureEle*>(item))
      out += "<pic>";
    else
      out += "<" + std::to_string(item->StyleNo) + ">";
  }
  return out;
}

inline std::string ReadFile(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline std::string Fixture(const std::string& name) { return ReadFile(std::string(KX_TEST_DATA) + "/rtf/" + name); }

}  // namespace kx::test
