#pragma once
// Documents for table tests: the layout test document (fixed-metrics fonts, a memory surface)
// with native options of its own, and helpers that put tables and text into it.
#include <memory>
#include <string>

#include "../document/LayoutHost.h"
#include "document/stream/NativeStream.h"
#include "platform/graphics/GraphicClasses.h"
#include "platform/rtl/Streams.h"
#include "tables/InForm.h"

namespace kx::test {

class TTableDoc : public TLayoutDoc {
 public:
  explicit TTableDoc(Integer width = 400, Integer height = 300, bool paintable = true)
      : TLayoutDoc(width, height, paintable) {
    RegisterTableClasses();
    RegisterStandardGraphicClasses();
  }
  Integer GetNativeOptions() override { return Native; }
  void SetNativeOptions(Integer v) override { Native = v; }
  Integer Native = 0xFF43;
  // The read warnings (kxrw flags) of the last read.
  Word GetExtraOptions() override { return ReadWarnings; }
  void SetExtraOptions(Word v) override { ReadWarnings = v; }
  Word ReadWarnings = 0;

  // Whether the tables AddTable makes have their number row: the program's tables do; the tests of
  // the writers and readers of outside formats take tables whose row 0 is text.
  bool TablesHaveNumberRow = true;
  // A new table of Rows x Cols appended as a paragraph of its own; its row 0 is its number row
  // where NumberRow (by default TablesHaveNumberRow) says so.
  TInForm* AddTable(Integer rows, Integer cols, const AnsiString& name = AnsiString(), int numberRow = -1) {
    TInForm* t = TInForm::CreateSized(rows, cols, this, name);
    t->NumberRow = numberRow < 0 ? TablesHaveNumberRow : numberRow != 0;
    t->ParaNo = 0;
    AddItem("", t);
    return t;
  }
  TInForm* Table(Integer index) { return dynamic_cast<TInForm*>(GetItem(index)); }
};

// Appends a text item (ASCII) in Style: raw UTF-16 when the style is a Unicode one.
inline void AddAscii(TkxCustomValue& v, const std::string& text, Integer style = 0) {
  TCusDocElement* item = CreateDocItem(style, &v);
  item->ParaNo = 0;
  AnsiString stored = text;
  if (v.GetStyle() && v.GetStyle()->kxTextFormats.GetItem(style)->Unicode) {
    item->ItemOptions |= kxioUnicode;
    stored.clear();
    for (char c : text) {
      stored.push_back(c);
      stored.push_back('\0');
    }
  }
  v.AddItem(stored, item);
}

// Puts text (ASCII) into a cell, replacing its content.
inline void SetCellText(TInFormCell* cell, const std::string& text, Integer style = 0) {
  cell->Clear();
  AddAscii(*cell, text, style);
}

// The cell's text, UTF-16 items as ASCII.
inline std::string CellText(TInFormCell* cell) {
  std::string s;
  for (Integer i = 0; i < cell->ItemCount(); ++i) {
    const AnsiString& t = cell->GetItemText(i);
    if (cell->GetItem(i)->IsUnicode()) {
      for (size_t k = 0; k + 1 < t.size(); k += 2) s.push_back(t[k]);
    } else {
      s += t;
    }
  }
  return s;
}

inline std::string SaveDoc(TkxCustomValue& v) {
  TMemoryStream ms;
  SaveToStream(v, ms, false, clNone, nullptr, nullptr);
  return ms.Bytes();
}

inline bool LoadDoc(TkxCustomValue& v, const std::string& bytes) {
  TMemoryStream ms(bytes);
  ms.SetPosition(0);
  TColor c = clNone;
  return LoadFromStream(v, ms, c, nullptr, nullptr);
}

}  // namespace kx::test
