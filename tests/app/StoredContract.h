#pragma once
// What a session with the real program left in its library: node 1's contract of a stored
// library, loaded into an editor of its own in the test's process.
#include <string>
#include <utility>
#include <vector>

#include "app/Startup.h"
#include "app/TemplateLibrary.h"
#include "document/settings/PageSetup.h"
#include "document/styles/StyleSheet.h"
#include "editor/control/PageWeaver.h"
#include "editor/value/FlatText.h"
#include "platform/controls/Forms.h"
#include "platform/rtl/CodePage.h"
#include "tables/InForm.h"

namespace kx::test {

// Node 1's contract (or another node's) of a stored library, loaded into an editor of its own:
// `use` looks at it, or changes it and stores it back through the library it is given.
template <class Use>
void OpenStoredContract(const std::string& libraryFile, Use use, Integer node = 1) {
  InitApplication();
  RegisterSystemClasses();
  InitPageSetupDefaults();
  {
    TTemplateLibrary lib;
    try {
      lib.LoadLibraryFile(libraryFile);
    } catch (const ELibraryError&) {
      // A damaged library still holds every record.
    }
    TFormat sheet(nullptr);
    TCusPageWeaver editor(nullptr);
    editor.SetStyle(&sheet);
    editor.SetBounds(0, 0, 800, 600);
    editor.HandleNeeded();
    editor.LoadFromString(GetRecordContent(lib.GetRecord(node)));
    use(editor, sheet, lib);
  }
  InitPageSetupDefaults();
  DoneApplication();
}

// A node's contract of the program folder's library, changed before the program starts.
template <class Change>
void ChangeStoredContract(const std::string& libraryFile, Integer node, Change change) {
  OpenStoredContract(
      libraryFile,
      [&](TCusPageWeaver& editor, TFormat&, TTemplateLibrary& lib) {
        change(editor);
        editor.FreeInplaceEditor();
        lib.ReplaceRecordContent(node, editor.SaveToString());
        lib.SaveLibraryFile();
      },
      node);
}

// The items' texts of node 1's contract, with the texts of its tables' cells, the texts of the
// bold items, the font height and size of each item's text style ({0, 0} for an item without
// one), the row and column counts of its tables and the font names of its text styles.
struct TStoredContract {
  std::vector<std::string> Texts, BoldTexts, Cells, FontNames;
  std::vector<std::pair<Integer, Integer>> FontSizes;
  std::vector<Integer> TableRows, TableCols;
};

inline TStoredContract ReadStoredContract(const std::string& libraryFile) {
  TStoredContract c;
  OpenStoredContract(libraryFile, [&](TCusPageWeaver& editor, TFormat& sheet, TTemplateLibrary&) {
    for (Integer i = 0; i < editor.GetItemCount(); ++i) {
      const std::string text = WideToUtf8(editor.GetValue()->GetItemTextW(i));
      c.Texts.push_back(text);
      const Integer style = editor.GetItemStyle(i);
      if (style >= 0 && (sheet.kxTextFormats.GetItem(style)->DocuFormat & fsBold)) c.BoldTexts.push_back(text);
      const TFontEx* font = style >= 0 ? sheet.kxTextFormats.GetItem(style) : nullptr;
      c.FontSizes.push_back(font ? std::pair<Integer, Integer>(font->FontHeight, font->Size)
                                 : std::pair<Integer, Integer>(0, 0));
      if (auto* t = dynamic_cast<TInForm*>(editor.GetItem(i))) {
        c.TableRows.push_back(t->RowCount());
        c.TableCols.push_back(t->ColCount());
        // Every letter of a cell, code page 936 or not.
        for (Integer r = 0; r < t->RowCount(); ++r)
          for (Integer col = 0; col < t->ColCount(); ++col) {
            WideString cell;
            if (TInFormCell* at = t->GetCell(r, col)) RetrieveDocTextW(*at->GetEditingValue(), cell);
            if (!cell.empty()) c.Cells.push_back(WideToUtf8(cell));
          }
      }
    }
    for (Integer i = 0; i < sheet.kxTextFormats.Count(); ++i)
      c.FontNames.push_back(sheet.kxTextFormats.GetItem(i)->FaceUtf8());
  });
  return c;
}

inline bool Contains(const std::vector<std::string>& list, const std::string& what) {
  for (const std::string& s : list)
    if (s.find(what) != std::string::npos) return true;
  return false;
}

}  // namespace kx::test
