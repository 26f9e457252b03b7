#pragma once
// Contracts for the main window's tests: the document string of a contract holding one paragraph
// of text (8-bit text in the system code page, as the library's contracts hold it).
#include <string>

#include "document/model/DocItem.h"
#include "document/styles/StyleSheet.h"
#include "editor/control/PageWeaver.h"
#include "platform/rtl/CodePage.h"

namespace kx::test {

inline std::string OneParagraphContract(const std::string& utf8) {
  TFormat sheet(nullptr);
  sheet.kxTextFormats.GetItem(0)->Unicode = false;
  TCusPageWeaver editor(nullptr);
  editor.SetStyle(&sheet);
  editor.SetBounds(0, 0, 300, 200);
  editor.HandleNeeded();
  TCusDocElement* item = CreateDocItem(0, editor.GetValue());
  item->ParaNo = 0;
  editor.GetValue()->AppendItem(Utf8ToAnsi(utf8, 936), item);
  return editor.SaveToString();
}

}  // namespace kx::test
