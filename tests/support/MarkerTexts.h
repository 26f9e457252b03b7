// The number texts of a document's list markers in document order, those in table cells (nested
// tables too) included.
#pragma once

#include <string>
#include <vector>

#include "document/model/CustomValue.h"
#include "document/model/ListMarker.h"
#include "tables/InForm.h"

namespace kx::test {

inline void CollectMarkerTexts(TkxCustomValue& doc, std::vector<std::string>& out) {
  for (Integer i = 0; i < doc.ItemCount(); ++i) {
    if (auto* m = dynamic_cast<TFlager*>(doc.GetItem(i))) out.push_back(m->MarkerText);
    if (auto* t = dynamic_cast<TInForm*>(doc.GetItem(i)))
      for (Integer r = 0; r < t->RowCount(); ++r)
        for (Integer c = 0; c < t->Rows->GetRow(r)->Count(); ++c)
          if (TInFormCell* cell = t->GetCell(r, c)) CollectMarkerTexts(*cell, out);
  }
}

// RTF of a numbered list (decimal, "1.") whose first two paragraphs stand in a table's first
// cell and whose last one, numbered After, follows the table; InSecondCell goes into the second
// cell (a nested table there, say).
inline std::string CellListRtf(const std::string& inSecondCell, const std::string& after) {
  return "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}"
         "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
         "{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}}"
         "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
         "\\pard\\plain\\f0\\fs24 before\\par\\trowd\\cellx3000\\cellx6000"
         "\\pard\\intbl\\ls1\\ilvl0{\\listtext 1.\\tab}first\\par"
         "\\pard\\intbl\\ls1\\ilvl0{\\listtext 2.\\tab}second\\cell" +
         inSecondCell +
         "\\pard\\intbl\\itap1\\cell\\row"
         "\\pard\\ls1\\ilvl0{\\listtext " + after + "\\tab}after\\par}";
}

inline std::vector<std::string> MarkerTexts(TkxCustomValue& doc) {
  std::vector<std::string> out;
  CollectMarkerTexts(doc, out);
  return out;
}

}  // namespace kx::test
