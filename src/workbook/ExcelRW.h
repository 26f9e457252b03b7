#pragma once
// The XLS facade: the one door into the workbook engine for the editor's XLS import and export.
// A facade owns a hidden book and hands out one cell accessor (TCellObject) with its font
// accessor (TKxCellFont); every accessor operation goes to the book's active sheet afresh.
//
// Texts of cells and sheet names are UTF-8, as are file names and messages; font names are ANSI
// (code page 936), as the documents' text styles hold them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Graphics.h"
#include "platform/rtl/RegionalSettings.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Types.h"
#include "workbook/Book.h"

namespace kx {


class TExcelRW;
class TCellObject;

// What the import reads of one cell: its text and the look its style gives, read in one go.
struct TCellLook {
  UTF8String Text;
  Byte HorzAlign = 0, VertAlign = 0, LeftBorderStyle = 0;
  UTF8String FontName;
  Integer FontSize = 0;
  Byte Charset = 0;
  TColor FontColor = 0;
  Byte FontStyle = 0;  // fsBold | fsItalic | fsUnderline | fsStrikeOut
  // The sheet and style record the look was read from (null for the default style).
  const void* Sheet = nullptr;
  const void* StyleRecord = nullptr;
};

class TKxCellFont {
 public:
  TKxCellFont(TCellObject* /*owner*/, TExcelRW* rw) : rw_(rw) {}
  AnsiString GetName();
  void SetName(const AnsiString& name);
  Integer GetSize();
  void SetSize(Integer size);
  Byte GetCharset();
  void SetCharset(Byte charset);
  TColor GetColor();
  void SetColor(TColor color);
  bool GetBold() { return GetStyleBit(fsBold); }
  bool GetItalic() { return GetStyleBit(fsItalic); }
  bool GetUnderline() { return GetStyleBit(fsUnderline); }
  bool GetStrikeOut() { return GetStyleBit(fsStrikeOut); }
  void SetBold(bool v) { SetStyleBit(fsBold, v); }
  void SetItalic(bool v) { SetStyleBit(fsItalic, v); }
  void SetUnderline(bool v) { SetStyleBit(fsUnderline, v); }
  void SetStrikeOut(bool v) { SetStyleBit(fsStrikeOut, v); }

  Integer Col = -1;
  Integer Row = -1;

 private:
  bool GetStyleBit(Byte bit);
  void SetStyleBit(Byte bit, bool on);
  template <class F>
  auto WithFont(F f);

  TExcelRW* rw_;
};

class TCellObject {
 public:
  explicit TCellObject(TExcelRW* rw);
  TKxCellFont& Font() { return *font_; }

  UTF8String GetText();
  void SetText(const UTF8String& text);
  // Stores the text a sheet cell showed (the export of a table cell an import made of one): a
  // formula under the format Code (under the text format "@", a text beginning with "=" is that
  // text); a number under Code when Code shows it as Text: Kept (the
  // number the cell held, when known), else one the text reads as (ShownNumber; under a code of
  // texts alone such as "@", only when a number is kept); under a code that shows texts (the
  // text format "@", '@" 先生"'), the text it showed so, as a text whatever it spells (an empty
  // one and one of blanks too); any other text as SetText stores it (a text of blanks alone not).
  // Code is a format code (UTF-8; empty for General).
  void SetShownText(const UTF8String& text, const std::string& code, const double* kept);
  // The value of a text or truth-value cell as typed, for a cell whose shown text does not give
  // it back (";;;" shows nothing): a text behind an apostrophe ("'张三", "'=abc"), a truth value as
  // its name ("TRUE"); empty for any other cell. SetTypedValue stores such a value under the
  // format Code (UTF-8; empty for General): a text as the text it is, a truth value as one.
  UTF8String GetTypedValue();
  void SetTypedValue(const UTF8String& typed, const std::string& code);
  // What the cell holds (TCellKind), its format code (UTF-8; empty for General) and, for a number
  // or a formula's number result, its value: what SetShownText takes back.
  TCellKind GetKind();
  std::string GetFormatCode();
  bool GetNumber(double& value);
  Byte GetHorzAlign();
  void SetHorzAlign(Byte align);
  Byte GetVertAlign();
  void SetVertAlign(Byte align);
  Byte GetLeftBorderStyle();
  void SetLeftBorderStyle(Byte style) { SetBorderStyle(0, style); }
  void SetTopBorderStyle(Byte style) { SetBorderStyle(1, style); }
  void SetRightBorderStyle(Byte style) { SetBorderStyle(2, style); }
  void SetBottomBorderStyle(Byte style) { SetBorderStyle(3, style); }
  void SetFillColor(TColor color);
  void SetWordBreak(bool on);
  void MergeTo(Integer lastCol, Integer lastRow);
  Integer GetMergeLastCol();
  Integer GetMergeLastRow();
  // The text and look of the cell with one look-up of the cell and its style (each accessor
  // above looks them up afresh). A cell of Previous's style takes its look from Previous.
  TCellLook GetLook(const TCellLook* previous = nullptr);

  Integer Col = -1;
  Integer Row = -1;

 private:
  void SetBorderStyle(Integer index, Byte style);
  std::unique_ptr<TKxDYGObj> Cell();

  TExcelRW* rw_;
  std::unique_ptr<TKxCellFont> font_;
};

class TExcelRW {
 public:
  explicit TExcelRW(const TRegionalSettings& settings = DefaultRegionalSettings(),
                    const ITextMeasurer* measurer = nullptr);
  ~TExcelRW();
  TExcelRW(const TExcelRW&) = delete;
  TExcelRW& operator=(const TExcelRW&) = delete;

  void OpenFile(const std::string& fileName);
  // The same from a stream holding the file's bytes.
  void OpenStream(TStream& stream);
  bool AddSheet(const UTF8String& name);
  void SaveToFile(const std::string& fileName);
  void SetColWidths(Integer first, Integer last, Word width);
  void SetRowHeights(Integer first, Integer last, Word height);
  Integer GetSheetCount() const;
  void SetActiveSheet(Integer index);
  Integer GetColCount(Integer sheetIndex) const;
  Integer GetRowCount(Integer sheetIndex) const;
  TCellObject& GetCell(Integer col, Integer row);
  Integer GetColWidth(Integer col) const;
  Integer GetRowHeight(Integer row) const;
  // The cells the active sheet prints (TKxBook::PrintArea), inclusive.
  void SetPrintArea(const TRect& area);

  // The index of the first entry of the book's palette that is Color (a system colour resolved
  // first); the nearest entry (by the sum of squared differences of red, green and blue) when no
  // entry is. The book's palette is the default one unless a file read replaced it.
  Word ColorToPaletteIndex(TColor color) const;
  // The colour of palette entry Index of the book; black for an index that is no entry.
  TColor PaletteIndexToColor(Word index) const;

  // The book, its formulas computed (a held update is released first).
  TBook& Book() {
    ReleaseUpdate();
    return *book_;
  }
  Integer CurrentSheet() const { return currentSheet_; }
  // The message boxes of the facade and its book ("invalid file", name clashes, save failures).
  std::function<void(const std::string&)> OnMessage;
  // Why the last OpenFile, OpenStream or SaveToFile failed, in one line that names the file (from
  // a file): the system's error (no such file, a folder, read-only), or why the file is no
  // workbook. Empty after a success.
  const std::string& LastError() const { return lastError_; }
  // The cells of the last SaveToFile whose text was longer than a cell of the format holds and
  // was cut (the file was written all the same), each as Sheet1!B3 in UTF-8.
  const std::vector<std::string>& CutCells() const { return cutCells_; }
  // What the last OpenFile or OpenStream left out of the book because the file was damaged there.
  const TBookReadLosses& ReadLosses() const { return book_->ReadLosses; }

 private:
  using TBookMessage = std::function<void(const std::string&)>;
  // Name is the file's, or empty for a stream.
  void Open(const std::function<void(const TBookMessage&, std::string*)>& load, const std::string& name);
  friend class TCellObject;
  friend class TKxCellFont;
  struct TPendingSize {
    Integer Sheet, Index;
    Word Size;
  };
  void Message(const std::string& text) const;
  // Writes through the cell accessors hold the book's update from the first one on, so that a
  // bulk write recalculates the book once and not after every cell; reading a cell's text, the
  // book or saving releases it (the formulas are computed then).
  void HoldUpdate();
  void ReleaseUpdate();
  void Record(std::vector<TPendingSize>& list, Integer index, Word size);
  void ApplyPendingSizes();

  std::vector<TPendingSize> colWidths_;
  std::vector<TPendingSize> rowHeights_;
  std::unique_ptr<TCellObject> cell_;
  std::unique_ptr<TBook> book_;
  Integer currentSheet_ = 0;
  TKxHeader* rowHeader_ = nullptr;
  TKxHeader* colHeader_ = nullptr;
  std::string lastError_;
  std::vector<std::string> cutCells_;
  bool updateHeld_ = false;
};

}  // namespace kx
