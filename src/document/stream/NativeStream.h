#pragma once
// The native document stream: the system's own stored form of a document (a contract's content,
// the "RAF" clipboard format, a table cell's data, paste undo records). It is a sequence of
// records, each a header line of decimal fields and the lines the header announces; lines end in
// CR LF, except binary blocks (an Int32 count and the bytes) and raw UTF-16 lines (ended by
// U+2029). The first record is the version line "-8 1 1"; sections for the background (-7), the
// style collections, layout and document properties (-9) and checkpoints (-2) come before and
// among the item records.
//
// The reader treats the stream as untrusted: every count and length is checked against the data
// left, components and graphics are created only from registered classes, and a damaged stream
// makes the read answer False (the items read up to there stay, the read warnings tell what was
// repaired); it never crashes or reads past its data.
#include <memory>

#include "document/model/CustomValue.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/Types.h"

namespace kx {

class TStream;
class TGraphic;
class TCusDatas;

// Native option bits (the root's GetNativeOptions; default $FF43).
enum : Integer {
  kxnoPictureBodies = 0x01,          // pictures write their data
  kxnoControlBodies = 0x02,          // controls write their data
  kxnoIgnoreBadPictureClass = 0x04,  // an unregistered graphic class skips the picture
  kxnoIgnoreBadControl = 0x08,       // an unreadable control body skips the control
  kxnoRepairStyleRefs = 0x10,        // style references out of range become 0
  kxnoIgnoreBadImageIndex = 0x20,    // an image index out of range becomes 0
  kxnoBinary = 0x40,                 // binary blocks and raw UTF-16 lines
  kxnoStyleNames = 0x80,             // styles referred to by quoted name
  kxnoWriteBackground = 0x100,
  kxnoReadBackground = 0x200,
  kxnoWriteTextStyles = 0x400,
  kxnoWriteParaStyles = 0x800,       // paragraph and list styles
  kxnoWriteLayout = 0x1000,
  kxnoReadLayout = 0x2000,           // layout and carried list markers
  kxnoWriteDocProperties = 0x4000,
  kxnoReadDocProperties = 0x8000,
};

// Read warnings (GetExtraOptions after a read).
enum : Word {
  kxrwBadPictureClass = 0x01,
  kxrwBadControl = 0x02,
  kxrwStyleRefRepaired = 0x04,
  kxrwBadImageIndex = 0x08,
  kxrwAnsiMadeUnicode = 0x10,
  kxrwUnicodeMadeAnsi = 0x20,
  kxrwInvalidPicture = 0x40,
  kxrwUnknownStyleProperty = 0x80,
  // A table larger than a table may be (TableSize.h) kept the rows and columns that fit.
  kxrwTableCut = 0x100,
};
// The warnings of a read that dropped or changed a part of what it read (a text converted
// between its code page and UTF-16 keeps every letter).
constexpr Word kxrwLosses = kxrwBadPictureClass | kxrwBadControl | kxrwStyleRefRepaired |
                            kxrwBadImageIndex | kxrwInvalidPicture | kxrwUnknownStyleProperty |
                            kxrwTableCut;

// What reading a document lost or changed, named for a message ("" when nothing was): Warnings
// are the reader's warnings (the kxrw flags). Every front end that reads the native stream (the
// window, a paste or drop, docconv) says it in these words.
std::string ReadLossesText(Word warnings);

// Section kinds of a -9 record.
enum : Integer {
  kxscTextStyles = 1,
  kxscParaStyles = 2,
  kxscLayout = 3,
  kxscListStyles = 4,
  kxscDocProperties = 5,
  kxscCarriedMarkers = 6,
  // The whole names of the next record's style references (WholeStyleNamesText), under style
  // names, before a record that names a style GBK cannot hold: readers that know no such section
  // drop it and find the styles by the record's GBK names.
  kxscWholeStyleNames = 7,
};

// What the stream reads and writes of a document background: its placement style and picture.
// The background object of the editor implements it.
class TStreamBackground {
 public:
  virtual ~TStreamBackground() = default;
  virtual Integer GetStyle() const = 0;
  virtual void SetStyle(Integer style) = 0;
  // The picture, nil or empty when there is none.
  virtual TGraphic* GetGraphic() const = 0;
  virtual void SetGraphic(std::unique_ptr<TGraphic> graphic) = 0;
};

// The layout record of a document: margins, text widths, reading order and partial-save flags.
struct TDocInfoEx {
  Integer LeftMargin = 0;
  Integer RightMargin = 0;
  Integer TopMargin = 0;
  Integer BottomMargin = 0;
  Integer MinTextWidth = 0;
  Integer MaxTextWidth = 0;
  Byte BiDiMode = 0;
  Integer FirstParaAborted = 0;
  Integer LastParaAborted = 0;
  Integer MarkerListNo = -1;
  Integer MarkerLevel = 0;
  bool Loaded = false;
};

// Writes the document (or its selection, output kind 1). BackgroundColor (clNone when none),
// Background and Layout supply the background and layout sections. False when an exception
// occurred; what was written stays.
bool SaveToStream(TkxCustomValue& value, TStream& stream, bool selectionOnly,
                  TColor backgroundColor, TStreamBackground* background, TDocInfoEx* layout);

// The parameters and outputs of InsertFromStream.
struct TStreamInsert {
  bool WholeDocument = false;  // styles replace the sheet's, properties and layout applied
  bool InsertMode = false;     // paste: protected styles refused, checkpoints only attached
  TColor* BackgroundColor = nullptr;
  TStreamBackground* Background = nullptr;
  TDocInfoEx* Layout = nullptr;
  // Outputs.
  Integer InsertedCount = 0;
  bool Incomplete = false;     // reading stopped before the end
};

// Reads from the stream's position to its end and inserts at Index (clamped; on return the index
// after the last inserted item). True when the stream ended between records.
bool InsertFromStream(TkxCustomValue& value, TStream& stream, Integer& index,
                      TStreamInsert& params);
// Clears the document and reads the stream as a whole document at index 0.
bool LoadFromStream(TkxCustomValue& value, TStream& stream, TColor& backgroundColor,
                    TDocInfoEx* layout, TStreamBackground* background);

// The whole-names section (kxscWholeStyleNames) for a record that refers to text style StyleNo
// and paragraph style ParaNo (-1: none, or a number), written only under UseNames when one of
// them names a style GBK cannot hold (WholeStyleNamesText).
void WriteWholeStyleNames(TStream& stream, TFormat* styleSheet, bool useNames, Integer styleNo,
                          Integer paraNo);
// Item records: the common header line of a non-text item, preceded under style names by the
// whole-names section its paragraph reference asks for, "%d %d %s %d %d %s %s" (kind, line
// count, paragraph reference, options & 15, body mode, tag, header parameter). With
// ContinuesLine the paragraph is -1 and the options get bit 0 with bits 1 and 2 cleared.
void WriteItemHeader(TStream& stream, TCusDocElement& item, TkxCustomValue* document,
                     bool continuesLine, Integer paraNo, Integer lineCount, Integer bodyMode);
// Body mode of pictures (native bit $1) and controls ($2): 1 none; else 2 under $40, 0 otherwise.
Integer ItemBodyMode(TkxCustomValue* document, Integer bodyBit);

// The style sheet's collections in a section: hooks that the style-sheet code installs.
struct TStyleSectionHooks {
  // Writes the collection of a section kind (1, 2, 4) in the component stream form.
  void (*WriteCollection)(TFormat* sheet, Integer kind, TStream& out) = nullptr;
  // Reads Data into the sheet (whole document: replace; else merge in Mode filling Map). Answers
  // False when the data is no collection; Warnings gets $80 for unknown properties. Read, when
  // given, receives the collection as the stream gave it (its styles in the stream's numbers).
  bool (*ReadCollection)(TFormat* sheet, Integer kind, const std::string& data,
                         bool wholeDocument, Integer mode, TkxIntList& map,
                         const TkxIntList* textMap, Word& warnings,
                         std::unique_ptr<TCusDatas>* read) = nullptr;
  // The style sheet component's name (line 1 of a style section).
  std::string (*SheetName)(TFormat* sheet) = nullptr;
  // Whether a text style refuses pasted text (doInsText in its protection).
  bool (*RefusesInsert)(TFormat* sheet, Integer styleNo) = nullptr;
};
TStyleSectionHooks& StyleSectionHooks();

}  // namespace kx
