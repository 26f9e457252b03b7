#pragma once
// TWordSOpener: the RTF reading options and the builder that turns the events of the RTF reader
// (RtfReader.h) into document content: text items in text styles, paragraph styles, list styles
// and list markers, picture items, hyperlink styles and tables. Styles are never taken over from
// the RTF style sheet: every run and paragraph is matched against the document's style sheet by
// one of three rules (fixed style, best match, exact match or add).
#include <string>
#include <vector>

#include "formats/rtf/RtfReader.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Types.h"

namespace kx {

class TkxCustomValue;

enum TLangeControl : Byte { lcMost, lcNoOtherL, lcOtherL, lcMayOther };
enum TDocAspect : Byte { daOld, daNew, dakyNew, daOldFirst };
enum TTextShine : Byte { tsNone, tsConstColor, tsVariable };

class TWordSOpener {
 public:
  TWordSOpener() = default;

  // Options.
  TLangeControl UnicodeMode = lcNoOtherL;
  TDocAspect TextStyleMode = daNew;
  TDocAspect ParaStyleMode = daNew;
  bool IgnorePictures = false;
  bool IgnoreTables = false;
  bool UseHypertextStyles = false;
  Integer kxStringFormatIndex = 0;
  Integer ParaStyleNo = 0;
  bool SkipHiddenText = true;
  bool AutoHideTableGridLines = false;
  bool LineBreaksAsParagraphs = false;
  TTextShine ConvertHighlight = tsVariable;
  bool ExtractMetafileBitmaps = true;
  bool StoreImagesFileNames = false;

  // The folder that picture files named in the RTF are read from; LoadRTFFromFile sets it to the
  // file's folder, the other entries leave it as it is.
  AnsiString BasePath;
  // The mark a link's target relative to the file read begins with, where a converter would make
  // such a target an address of its own (kHtmlRelativeLinkMark): it goes, and the target stays
  // relative, to BasePath. Empty: none.
  std::u16string RelativeLinkMark;
  // Whether pictures that fields name by file ("INCLUDEPICTURE", "IMPORT") are read. RTF from
  // the clipboard or a drop turns it off: its names come from another program and may point at
  // any local file; only pictures embedded in the data are taken then.
  bool ReadLinkedPictures = true;
  // The result of the last read (for callers that keep the options object), and whether that
  // read stopped before the end of its data (an error, or a document that refused the content).
  Integer ErrorCode = 0;
  bool Incomplete = false;
  // Why the last read failed, for the user (RtfFailureMessage; empty after a success).
  std::string ErrorMessage;
  // What the last read met of drawing shapes: text boxes whose text came in as paragraphs, and
  // shapes or pictures in shapes that were left out.
  Integer TextBoxes = 0;
  Integer OmittedShapes = 0;
  // The page headers and footers with text that were left out.
  Integer OmittedHeaders = 0;
  // The passages of hidden text left out (SkipHiddenText).
  Integer HiddenPassages = 0;
  // The table rows of more cells than a row holds (kMaxRtfRowCells): each row's last cell took
  // the text of the cells beyond.
  Integer RowsOfTooManyCells = 0;
  // Malformed pieces dropped (a broken "\'" escape, a code page no converter reads, a control
  // or non-character in the text), groups
  // nested past kMaxRtfGroupDepth (read in the state of the group at that depth), and table rows
  // past what a table holds (TableSize.h; room is left for the number row a reading adds), left
  // out. RtfReadNotice words them.
  Integer MalformedPieces = 0;
  Integer DeepGroups = 0;
  // The table rows nested past kMaxRtfTableNesting, read as rows of the table at that depth.
  Integer DeepTableRows = 0;
  Integer RowsLeftOut = 0;
  // The pictures that did not come in (RtfUnreadPicturesNotice words them), and their number.
  std::vector<TUnreadPicture> UnreadPictures;
  Integer UnreadPictureCount = 0;
  // The paper the document names for its first page, in twips as it stands on the page (wider
  // than high: landscape); 0 when it names none.
  Integer PaperWidth = 0, PaperHeight = 0;

  // Copies every option but AutoHideTableGridLines and StoreImagesFileNames.
  void Assign(const TWordSOpener& source);

  // Appends the RTF to the document; the answer is the reader's result code (9 when an
  // exception escapes).
  Integer LoadFromFile(const std::string& fileName, TkxCustomValue* value);
  Integer LoadFromStream(TStream& stream, TkxCustomValue* value);
  // Inserts the RTF at item Index; afterwards Index is the index of the first inserted item
  // (-1 when none).
  Integer InsertFromStream(TStream& stream, TkxCustomValue* value, Integer& index);

 private:
  Integer Run(TStream* stream, const std::string* fileName, TkxCustomValue* value, Integer& index,
              bool insertMode);
};

// What the last read left out or read otherwise, in words for the person (empty: nothing): text
// boxes read as paragraphs, shapes, headers and footers, table rows of too many cells, hidden
// passages, malformed pieces, deep groups, tables nested too deep, table rows past what a table
// holds and the pictures that did not come in. The one list every front end says (the window's import, docconv).
std::string RtfReadNotice(const TWordSOpener& read);

}  // namespace kx
