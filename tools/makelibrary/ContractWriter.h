#pragma once
// Writes one contract template into an editor of the main window's kind and hands back its
// document string. The contract is built from the system's own pieces: a style sheet with the
// text styles, paragraph styles and the clause list style below, text items, list markers and
// table items, stored by the editor with the page setup of an A4 portrait page.
//
// Paragraph texts are UTF-8 with a small markup: "*...*" bold, "~...~" underlined, and every run
// of two or more "_" a blank to fill, shown underlined.
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Types.h"

namespace kx {

class TFormat;
class TPageWeave;
class TInForm;
class TkxCustomValue;

// Text styles of a contract.
enum : Integer {
  tsBody = 0,           // 宋体 五号
  tsTitle = 1,          // 黑体 小二, bold
  tsBold = 2,           // 宋体 五号, bold
  tsUnderline = 3,      // 宋体 五号, underlined
  tsBoldUnderline = 4,  // 宋体 五号, bold and underlined
  tsSection = 5,        // 宋体 小四, bold
  tsNote = 6,           // 宋体 小五
};
// Paragraph styles of a contract.
enum : Integer {
  psLeft = 0,      // left aligned
  psCentre = 1,    // centred (table heads and column numbers)
  psTitle = 2,     // the contract's title: centred, space around it
  psIndent = 3,    // body text with a first-line indent of two characters
  psRight = 4,     // right aligned
  psSection = 5,   // a section heading with space before it
};

class TContractWriter {
 public:
  TContractWriter();
  ~TContractWriter();

  void Title(const std::string& text);
  // A heading line of its own ("一、..." sections, the preamble's "鉴于").
  void Section(const std::string& text);
  // Paragraphs: indented body text, text at the left margin, right-aligned text.
  void Para(const std::string& text);
  void Plain(const std::string& text);
  void Right(const std::string& text);
  void Note(const std::string& text);
  // Numbered clauses: level 0 numbers "1.", "2.", ...; level 1 "1.1", "1.2", ... restarting
  // under every clause.
  void Clause(const std::string& text);
  void SubClause(const std::string& text);
  // An empty paragraph.
  void Gap();

  // A table in the editor's new-table form: row 0 holds the column numbers (it takes no room on
  // paper), rows 1 .. DataRows the contract's rows. Widths are the columns' inner widths in
  // pixels, RowHeight the rows' height.
  TInForm* Table(const std::vector<Integer>& widths, Integer dataRows, const std::string& name,
                 Integer rowHeight = 30);
  // Sets a cell's text (markup as above) in paragraph style Para; a label cell is read-only.
  void Cell(TInForm* table, Integer row, Integer col, const std::string& text,
            Integer para = psLeft, bool readOnly = false);
  void Label(TInForm* table, Integer row, Integer col, const std::string& text) {
    Cell(table, row, col, text, psCentre, true);
  }
  // Merges a block into its top-left cell.
  void Merge(TInForm* table, Integer row, Integer col, Integer rowCount, Integer colCount);

  // The parties' table: a merged head row, then one row per field with a read-only label and a
  // blank for each party.
  void Parties(const std::string& roleA, const std::string& roleB,
               const std::vector<std::string>& fields);
  // The signature lines of both parties.
  void Signatures(const std::string& roleA, const std::string& roleB);

  // The document string of the contract written so far.
  std::string DocString();

 private:
  void Runs(TkxCustomValue& value, const std::string& text, Integer para, Integer baseStyle,
            bool newParagraph);
  void Marker(Integer level);
  TkxCustomValue& Doc();

  std::unique_ptr<TFormat> sheet_;
  std::unique_ptr<TPageWeave> editor_;
  Integer tables_ = 0;
};

// Every folder and contract of the sample library in tree order.
struct TSampleNode {
  std::string Caption;  // UTF-8
  Integer Level = 0;
  bool IsContract = false;
  std::string Content;  // the document string of a contract
};
std::vector<TSampleNode> BuildSampleLibrary();

}  // namespace kx
