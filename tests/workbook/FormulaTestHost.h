/*
 * Keeps cells in a map and acts as the host through which the formula engine reads and rewrites
 * them. Set files the text and passes a formula to the engine, whose record pointer then sits
 * beside the text; Clear and ShiftCells hand that pointer back through RemoveRecord before
 * dropping the cell. Sheets, columns and rows count from 0. Messages are collected rather than
 * displayed, so a test can inspect them.
 */
#pragma once
// A book for formula tests: sheets of cells held as text, formula cells with their records.
#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"
#include "workbook/FormulaEngine.h"

namespace kx::test {

class TFormulaTestHost : public IFormulaHost {
 public:
  struct TCell {
    UTF8String Text;
    TFormulaRec* Formula = nullptr;
  };

  explicit TFormulaTestHost(TRegionalSettings rs = TRegionalSettings::Chinese())
      : Settings_(std::move(rs)), Engine(this) {
    SheetNames = {"Sheet1", "Sheet2", "My Sheet"};
  }

  // Stores a text in a cell; a text beginning with "=" is compiled as a formula.
  bool Set(Integer sheet, Integer col, Integer row, const UTF8String& text) {
    // Releases the old cell's record first, so replacing a formula does not leave its record in
    // the engine.
    Clear(sheet, col, row);
    TCell& c = Cells[std::make_tuple(sheet, col, row)];
    c.Text = text;
    // A lone "=" is plain text and succeeds. When compiling fails, the cell keeps the typed text
    // with a null record and the result is false.
    if (text.size() > 1 && text[0] == '=') {
      UTF8String written;
      c.Formula = Engine.SetCellFormula(sheet, col, row, text, written);
      if (c.Formula) c.Text = written;
      return c.Formula != nullptr;
    }
    return true;
  }
  void Clear(Integer sheet, Integer col, Integer row) {
    auto it = Cells.find(std::make_tuple(sheet, col, row));
    if (it == Cells.end()) return;
    if (it->second.Formula) Engine.RemoveRecord(it->second.Formula);
    Cells.erase(it);
  }
  TFormulaRec* Rec(Integer sheet, Integer col, Integer row) {
    auto it = Cells.find(std::make_tuple(sheet, col, row));
    return it == Cells.end() ? nullptr : it->second.Formula;
  }
  UTF8String Text(Integer sheet, Integer col, Integer row) {
    auto it = Cells.find(std::make_tuple(sheet, col, row));
    return it == Cells.end() ? UTF8String() : it->second.Text;
  }
  // The displayed value of a cell.
  UTF8String Shown(Integer sheet, Integer col, Integer row) {
    TFormulaRec* r = Rec(sheet, col, row);
    return r ? Engine.GetDisplayText(r, false) : Text(sheet, col, row);
  }
  // Moves the cells of a sheet the way the storage does before references are adjusted.
  void ShiftCells(Integer sheet, const TRect& r, bool byColumns, bool deleted) {
    // Map keys cannot be changed in place, and a moved key could meet a cell not yet moved, so the
    // cells are rebuilt in a second map.
    std::map<std::tuple<Integer, Integer, Integer>, TCell> moved;
    Integer band = byColumns ? r.Left : r.Top;
    // Both edges are inclusive: columns 2 to 3 give a count of 2, so deleting drops 2 and 3 and
    // turns 5 into 3, while inserting turns 2 into 4.
    Integer count = byColumns ? r.Right - r.Left + 1 : r.Bottom - r.Top + 1;
    for (auto& [key, cell] : Cells) {
      auto [s, c, rw] = key;
      Integer& p = byColumns ? c : rw;
      if (s == sheet && p >= band) {
        if (deleted && p < band + count) {
          if (cell.Formula) Engine.RemoveRecord(cell.Formula);
          continue;
        }
        p += deleted ? -count : count;
      }
      moved[std::make_tuple(s, c, rw)] = cell;
    }
    Cells = std::move(moved);
    Engine.ShiftReferences(sheet, r, byColumns, deleted);
  }

  Integer SheetCount() override { return Integer(SheetNames.size()); }
  UTF8String SheetName(Integer index) override {
    return index >= 0 && index < SheetCount() ? SheetNames[size_t(index)] : UTF8String();
  }
  TFormulaCell ReadCell(Integer sheet, Integer col, Integer row) override {
    TFormulaCell r;
    auto it = Cells.find(std::make_tuple(sheet, col, row));
    if (it == Cells.end()) return r;
    r.Text = it->second.Text;
    r.Formula = it->second.Formula;
    if (!r.Formula) r.Value = ClassifyCellText(r.Text, Settings_);
    return r;
  }
  // Extents are counts, so a last cell in column 3 gives 4; a sheet without cells gives 0 and 0.
  void UsedExtent(Integer sheet, Integer& cols, Integer& rows) override {
    cols = rows = 0;
    for (const auto& [key, cell] : Cells) {
      if (std::get<0>(key) != sheet) continue;
      cols = std::max(cols, std::get<1>(key) + 1);
      rows = std::max(rows, std::get<2>(key) + 1);
    }
  }
  void WriteFormulaText(Integer sheet, Integer col, Integer row, const UTF8String& text) override {
    Cells[std::make_tuple(sheet, col, row)].Text = text;
  }
  void ReplaceWithText(Integer sheet, Integer col, Integer row, const UTF8String& text) override {
    TCell& c = Cells[std::make_tuple(sheet, col, row)];
    c.Formula = nullptr;
    c.Text = text;
  }
  bool ShowFormulas() override { return ShowFormulas_; }
  const TRegionalSettings& Settings() override { return Settings_; }
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }

  TRegionalSettings Settings_;
  bool ShowFormulas_ = false;
  std::vector<UTF8String> SheetNames;
  std::map<std::tuple<Integer, Integer, Integer>, TCell> Cells;
  std::vector<std::string> Messages;
  // Declared last so that the members above exist when the engine is constructed with this host,
  // and still exist while it is destroyed.
  TForSta Engine;
};

}  // namespace kx::test
