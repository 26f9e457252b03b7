#pragma once
// The state of one RTF read: the builder behind TWordSOpener (RtfBuilder.cpp for text, styles,
// lists and pictures; RtfTables.cpp for tables). Private to the document code.
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "formats/rtf/RtfBuilder.h"
#include "formats/rtf/RtfReader.h"

namespace kx {

class TkxCustomValue;
class TCusDocElement;
class TFormat;
class TFlager;
class TCusDataList;
class TInForm;
class TInFormCell;
class TInFormRows;
class TParagra;

// The format of one table cell as the row that placed it gave it.
struct TRtfCellFormat {
  TColor Color = clNone;
  Integer InnerHeight = 0;
  bool Visible[4] = {false, false, false, false};
  TColor BorderColor = clNone;
  TColor BorderLightColor = clNone;
  Integer InnerWidth = 0;
  bool WidthFromEdges = false;  // InnerWidth is the distance of the cell's boundaries
  Byte VAlign = 0;
};

// A cell placed in the grid, by its edges in twips; the column indexes come from the table's
// boundaries when the table is finished.
struct TRtfPlacedCell {
  Integer Row = 0;
  Integer RowSpan = 1;
  Integer LeftX = 0, RightX = 0;
  TInFormCell* Content = nullptr;  // a scratch cell holding the items (nil: none)
  TRtfCellFormat Format;
};

struct TRTFTable {
  std::vector<Integer> Boundaries;
  Integer SavedRow = 0, SavedCell = 0;
  Integer LastRow = -1;
  Integer Rows = 0;
  std::unique_ptr<TInForm> Table;
  // The rows' cells as they are read: a row of the scratch table for each row, the current one
  // last (one table for all rows, not one a row).
  std::unique_ptr<TInForm> Scratch;
  TInFormRows* ScratchRow = nullptr;
  TkxCustomValue* Parent = nullptr;
  Integer VSpacingSum = 0, TopSpacing = 0, BottomSpacing = 0, HSpacingSum = 0;
  Int64 PaddingSum = 0;
  Integer PaddingCount = 0;
  Integer Width = 0;
  Int64 RowBorderSum = 0, CellBorderSum = 0;
  Integer CellCount = 0, RowBorderCount = 0, CellBorderCount = 0;
  // What the rows' gaps leave beyond their paddings and spacings (twips, both sides), in the rows
  // that give all three: the room of the cell borders, which rows of cells that show no border
  // do not give otherwise.
  Int64 BorderRoomSum = 0;
  Integer BorderRoomCount = 0;
  bool HSpacingUsed = false, VSpacingUsed = false;
  bool ExplicitCellWidths = false;
  bool SingleBorderColors = true;
  bool RowCommitted = false;
  Integer PrevBottomSpacing = 0;
  // The leftmost row's left edge less its first cell's left padding (twips): where the table
  // stands, as other readers place it; and the indent it gives the table (pixels).
  Int64 TextLeft = INT32_MAX;
  std::vector<Integer> RowHeights;  // each row's height ("\trrh", pixels; 0: none given)
  Integer Indent = 0;
  // The alignment the last row that gave one gave (0 left, 1 right, 2 centre).
  Byte Alignment = 0;
  std::vector<TRtfPlacedCell> Cells;
  // The empty cells of the current row and the paragraph and character formatting each ended
  // in: the empty paragraph gets its styles when the row places the cell, so that a cell merged
  // into another (its content dropped) leaves no style that nothing uses.
  struct TEmptyCell {
    TInFormCell* Cell;
    TWordSegInfo Para;
    TWordCharFormat Char;
  };
  std::vector<TEmptyCell> EmptyCells;
  ~TRTFTable();
};

class TRtfBuild {
 public:
  TRtfBuild(const TWordSOpener& options, TkxCustomValue* target, TWordOpener& reader);
  ~TRtfBuild();

  Integer InsertIndex = 0;
  bool InsertMode = false;
  Integer FirstInserted = -1;
  bool Aborted = false;
  // The passages of hidden text left out (a passage: hidden runs one after the other).
  Integer HiddenPassages = 0;
  // The rows of more cells than a table holds (their last cell took the rest's text).
  Integer RowsOfTooManyCells = 0;
  // The table rows past what a table holds, left out.
  Integer RowsLeftOut = 0;

  void Bind();
  void End();

  // Reader events.
  void OnText8(const AnsiString& text, TRTFIndex position);
  void OnText16(const WideString& text, TRTFIndex position);
  void OnPicture(TWordGraphic* record, std::unique_ptr<TGraphic>& pic, TRTFIndex position,
                 const AnsiString& fileName, bool& succeed);
  void OnRefresh();
  void OnPageBreak();
  void OnTable(TkxDocFormHandler what);

 private:
  // Text and items.
  // A run of text: cut at the characters that end a line in the native stream (a paragraph or
  // line break each, NUL dropped), the pieces added by AddRunPiece.
  void AddRun(const AnsiString* text8, const WideString* text16, TRTFIndex position);
  void AddRunPiece(const AnsiString* text8, const WideString* text16, TRTFIndex position);
  void AddDocItem(TCusDocElement* item, AnsiString text, TRTFIndex position);
  Integer ParaStyleForRun(TRTFIndex position);
  bool InHyperlink() const;
  // NewWindow: the instruction's "\n" switch (the link opens in a new window).
  void ParseHyperlink(WideString& target, WideString& rest, WideString& tooltip, bool& newWindow) const;
  // The hint of a link's items; a relative target keeps the folder of the file it is read from
  // (the reader's base folder) as a fact, for the click that opens it.
  AnsiString LinkHint(WideString target, WideString tooltip, bool newWindow) const;
  // Styles.
  // The text format a run asks for (the font's name is passed beside it).
  struct TWantedText {
    AnsiString Name;
    WideString NameW;  // the font's whole name when GBK cannot hold it
    Integer Charset = 1, Size = 0, Spacing = 0, Scale = 100;
    TColor Color = clNone, BackColor = clNone;
    TFontStyles Style = 0;
    Byte VPosition = 0;
    bool Caps = false, Unicode = false, Jump = false;
    bool SameAs(const TWantedText& other, const AnsiString& otherName) const;
  };
  Integer TextStyle(const TWordCharFormat& run, bool unicode);
  Integer MatchTextStyle(const TWantedText& wanted, const AnsiString& name);
  Integer FindExactTextStyle(const TWantedText& wanted, const AnsiString& name);
  Integer ParaStyle(const TWordSegInfo& para);
  bool IndentsAreListLevels(const TWordSegInfo& para) const;
  Integer TableParaStyle(Byte alignment, Integer indent = 0);
  Integer Px(Integer twips) const;
  // Lists.
  Integer MappedList(Integer rtfList);
  Integer ListRestarted(Integer rtfList) const;
  TCusDataList* AddListStyleOf(const TWords& rtfList);
  Integer ListTextPosition(const TWordsE& level) const;
  Integer UntakenListStyleLike(const TCusDataList& wanted, Integer count);
  void InsertMarkerIfNumbered();
  void RefreshMarker();
  void FollowShownNumber(TFlager& marker, Integer index, TkxCustomValue& doc, const WideString& shownText);
  // Tables.
  TkxCustomValue* Receiving() const { return receiving_; }
  void TableStart();
  void CellEnd();
  void RowEnd();
  void TableEnd();
  void CommitRow(TRTFTable& t);
  void StyleEmptyCell(TRTFTable& t, TInFormCell* cell);
  Integer SnapBoundary(TRTFTable& t, Integer x);
  void SetCellFormat(TRTFTable& t, const TWordCellC& cell, const TWordLines& row, Integer left,
                     Integer right, TRtfCellFormat& out);
  void FinishTable(TRTFTable& t);
  void FillFiller(TInFormCell* cell);
  TInFormCell* ScratchCell(TRTFTable& t, Integer index);

  const TWordSOpener& opts_;
  TkxCustomValue* target_;
  TkxCustomValue* receiving_;
  TFormat* sheet_;
  TWordOpener& reader_;
  double factor_ = 96.0 / 1440;
  bool firstItem_ = true;
  bool pageBreakPending_ = false;
  TkxCustomValue* pageBreakDoc_ = nullptr;
  std::vector<std::unique_ptr<TRTFTable>> tables_;
  Integer rowIndex_ = 0, cellIndex_ = 0;
  bool committingRow_ = false;
  // Lists.
  TFlager* lastMarker_ = nullptr;
  bool lastMarkerFromListTable_ = false;
  bool lastMarkerPending_ = false;
  WideString lastMarkerShown_;  // the number text of the last marker's paragraph
  // The markers of the document (not of cells) whose number text is compared with their number
  // when the read ends, after the cells' markers joined the list: their place, and their text.
  struct TShownNumber {
    Integer Index;
    TFlager* Marker;
    WideString Shown;
  };
  std::vector<TShownNumber> shownNumbers_;
  // The number text of each list level's last item, by the document (or cell) that holds it.
  std::map<std::tuple<const TkxCustomValue*, Integer, Integer>, WideString> lastNumberTexts_;
  Integer levelMap_[11];
  // The list style of each RTF list (-1: none yet), and the list styles an RTF list took.
  std::vector<Integer> rtfListMap_;
  std::vector<bool> listStyleTaken_;
  Integer listCountBefore_ = 0;
  std::vector<bool> fittedLevels_;
  // The levels of list overrides whose start has been given (override index x levels + level).
  std::vector<bool> overrideStarted_;
  // The levels of list overrides that a paragraph of a deeper level counted at their start
  // before their own first paragraph (override index x levels + level).
  std::vector<bool> overrideImplied_;
  // Per RTF list: it restarts the numbering of an earlier list (our writer's copy of that list,
  // under its template id), and whether a paragraph has started it yet.
  std::vector<bool> restartingList_;
  std::vector<bool> restartingListStarted_;
  Integer tableParaCache_ = -1;
  // The text styles found for the formats of earlier runs, while the sheet has
  // textStyleMemoCount_ text styles.
  std::vector<std::pair<TWantedText, Integer>> textStyleMemo_;
  Integer textStyleMemoCount_ = -1;
  // The sheet's text styles by the values an exact match asks to be equal (the font name in
  // upper case), each key with its styles in index order: a run's style is found without walking
  // every style, also when every run of a long file has a format of its own. It holds the first
  // textStylesIndexed_ styles.
  struct TTextStyleKey {
    AnsiString Name;
    Integer Size = 0, Scale = 0, Spacing = 0, VClass = 0;
    TColor Color = 0, BackColor = 0;
    TFontStyles Style = 0;
    bool Unicode = false;
    bool operator==(const TTextStyleKey& o) const;
  };
  struct TTextStyleKeyHash {
    size_t operator()(const TTextStyleKey& k) const;
  };
  std::unordered_map<TTextStyleKey, std::vector<Integer>, TTextStyleKeyHash> textStyleIndex_;
  Integer textStylesIndexed_ = 0;
  // A dropped hidden run keeps the paragraph or line start it would have made for the next run.
  TRTFIndex carried_ = JoinSegment;
  bool lastRunHidden_ = false;
  bool rowOverflow_ = false;
};

}  // namespace kx
