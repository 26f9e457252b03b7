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

inline std::vector<std::string> MarkerTexts(TkxCustomValue& doc) {
  std::vector<std::string> out;
  CollectMarkerTexts(doc, out);
  return out;
}

}  // namespace kx::test
