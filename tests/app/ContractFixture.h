#pragma once
// Contracts for the main window's tests: the document string of a contract holding one paragraph
// of text (8-bit text in the system code page, as the library's contracts hold it).
#include <string>

#include "document/model/DocItem.h"
#include "document/model/PictureItems.h"
#include "document/styles/StyleSheet.h"
#include "editor/control/PageWeaver.h"
#include "platform/rtl/CodePage.h"

namespace kx::test {

// A contract of one paragraph of text (8-bit, in the system code page), with a 5×5 picture after
// it when Picture is set.
inline std::string OneParagraphContract(const std::string& utf8, bool picture = false) {
  TFormat sheet(nullptr);
  sheet.kxTextFormats.GetItem(0)->Unicode = false;
  TCusPageWeaver editor(nullptr);
  editor.SetStyle(&sheet);
  editor.SetBounds(0, 0, 300, 200);
  editor.HandleNeeded();
  TCusDocElement* item = CreateDocItem(0, editor.GetValue());
  item->ParaNo = 0;
  editor.GetValue()->AppendItem(Utf8ToAnsi(utf8, 936), item);
  if (picture)
    editor.GetValue()->AddItem("", TKxPictureEle::New(0, std::make_unique<TBitmap>(5, 5), editor.GetValue()));
  return editor.SaveToString();
}

inline std::string ContractWithPicture(const std::string& utf8) { return OneParagraphContract(utf8, true); }

}  // namespace kx::test
