#pragma once
// TWordOpener, the RTF reader: it scans the bytes of an RTF stream, keeps everything the RTF says
// about formatting in a model of its own (fonts, colours, style sheet, lists, character,
// paragraph, section, page and table-row properties) and hands out events: runs of text with
// the current formatting, pictures, objects, table structure, page breaks and list-marker
// refreshes. It knows nothing of documents; the builder (RtfBuilder.h) turns the events into
// items.
//
// The reader reads outside input: group nesting, table nesting, cells per row, tab stops, list
// levels and picture data are capped, and every failure ends the read with a result code
// (0 success, 1 to 11 failures) instead of an exception.
#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Types.h"
#include "tables/TableSize.h"

namespace kx {

class TWordOpener;

enum TRTFIndex : Byte { JoinSegment = 0, opTextReturn = 1, opNewSegment = 2, opNewSection = 3 };
enum TkxDocMemoType : Byte { mtKeyText, mtBeginMemo, mtEndFooter };
enum TkxDocMakingPos : Byte { dmpFirst, dmpNext, dmpLast, dmpEof };
enum TkxDocFormHandler : Byte { dfhFormZero, dfhFormNine, dfhRowB, dfhEleEof };
enum TDocHotTransformer : Byte { kxDocCancel, kxDocSameXS, kxDocXSList };

// Result codes of a read.
enum : Integer {
  rtfOk = 0,
  rtfUnmatchedBrace = 1,
  rtfStackOverflow = 2,
  rtfUnexpectedEnd = 3,
  rtfBadHex = 4,
  rtfBadKeyword = 5,
  rtfBadInputMode = 6,
  rtfEndAfterBackslash = 7,
  rtfCannotOpen = 8,
  rtfException = 9,
  rtfPictureError = 10,
  rtfHandlerError = 11,
  rtfTooManyRows = 12,
  rtfTableTooLarge = 13,
};
// The reason of a result code for the user: Chinese program text (UTF-8).
std::string RtfResultMessage(Integer code);
// The code page of a font's charset in RTF: the Windows charsets' and the Mac's (77 Mac Roman,
// 78 to 81 the Mac's Japanese, Korean and Chinese sets, which are those of the Windows code pages,
// 89 Mac Cyrillic); 0 for a charset of no code page of its own (ANSI's is 1252, as ever).
Integer RtfCharsetCodePage(Integer charset);
// The same in English, for the developer tools.
std::string RtfResultReason(Integer code);
// The message of a failed read for the user: the reason (out of memory, when the read ran out),
// and the byte of the data where the read stopped (Offset; -1 not known).
std::string RtfFailureMessage(Integer code, Int64 offset, bool outOfMemory);
// Raised by a handler of the reader's events to end the read with a result code of its own.
class ERtfReadError : public std::runtime_error {
 public:
  explicit ERtfReadError(Integer code) : std::runtime_error(RtfResultReason(code)), Code(code) {}
  Integer Code;
};

// Limits of the reader.
constexpr Integer kMaxRtfGroupDepth = 1000;
// Tables inside tables' cells: as deep as a table may be nested (TableSize.h).
constexpr Integer kMaxRtfTableNesting = kMaxTableNesting;
// The cells of a table row: as many as a table's columns (TableSize.h).
constexpr Integer kMaxRtfRowCells = kMaxTableCols;
constexpr Integer kMaxRtfTabStops = 256;
constexpr Integer kMaxRtfListLevels = 9;
// The overrides that carry level formats of their own and so get a list of their own (a copy of
// the list they override): past it an override numbers by the list it names, so that a short
// override cannot make the reader hold a copy of a long list again and again.
constexpr Integer kMaxRtfOwnOverrideLists = 1000;
// The longest style or list name kept (UTF-16 units), and the most bytes and letters of a level
// text kept for reading in its code page (its length counts 255 characters at most).
constexpr size_t kMaxRtfNameLength = 1024;
constexpr size_t kMaxRtfLevelTextUnits = 1024;
// The data of one picture or object: the bound of every picture's data (Bitmap.h).
constexpr Int64 kMaxRtfPictureBytes = MaxGraphicBytes;

// Destination states.
enum TRtfDestination : Byte {
  rdsText = 0, rdsSkip = 1, rdsFontTable = 2, rdsStyleSheet = 3, rdsColorTable = 4, rdsStyle = 5,
  rdsPicture = 6, rdsShpPict = 7, rdsObject = 8, rdsObjData = 9, rdsField = 10,
  rdsFieldInst = 11, rdsPn = 12, rdsPnTextAfter = 13, rdsPnTextBefore = 14, rdsPnSectionLevel = 15,
  rdsListTable = 16, rdsList = 17, rdsListLevel = 18, rdsListName = 19, rdsLevelText = 20,
  rdsLevelNumbers = 21, rdsOverrideTable = 22, rdsOverride = 23, rdsOverrideLevel = 24,
  // A drawing shape's instance and one of its properties: their text and keywords are dropped.
  rdsShapeInst = 25, rdsShapeProperty = 26,
  // A paragraph's number text ("listtext"): its characters are kept aside, its keywords dropped.
  rdsListText = 27,
  // A shape property's name ("sn") and the value of its picture ("sv" of "pib"), where its
  // picture is read.
  rdsShapePropName = 28, rdsShapePicture = 29,
};

// Character properties.
struct TWordCharFormat {
  bool Hidden = false;
  Integer Size = 12;  // points
  TColor Color = clWindowText;
  TColor BackColor = clNone;
  Integer FontIndex = 0;
  bool FontGiven = false;  // by "f" or "plain": else the default font ("deff") holds, from the start
  Byte Style = 0;    // bold 1, italic 2, underline 4, strike-out 8
  Byte StyleEx = 0;  // bit 0: all capitals
  Integer Scale = 100;
  Byte VPosition = 0;  // 0 normal, 1 subscript, 2 superscript
  Integer Spacing = 0;  // twips
  Integer Language = 0;
  AnsiString FontNameOverride;  // set only by a SYMBOL field
  WideString FontNameOverrideW;  // its whole name when GBK cannot hold it
  // The character class of the text ("loch" 1, "hich" 2, "dbch" 3; 0 none given) and the class
  // that the associated properties ("af", "afs", "ab", "ai") set: 3 for East Asian text after
  // "dbch"; after any other class keyword they belong to text this reader does not tell apart.
  Byte CharClass = 0;
  Byte AssocClass = 0;
  // The associated properties of East Asian text: font index (-1 none), size in points (0 none)
  // and the bold and italic bits with the bits that were given.
  Integer EastAsianFont = -1;
  Integer EastAsianSize = 0;
  Byte EastAsianStyle = 0, EastAsianStyleGiven = 0;
};

struct TWordFBorderLine {
  Byte Kind = 0;
  Integer Width = 0;
  TColor Color = clNone;
  Integer Spacing = 0;
};

// Borders of a paragraph, row or cell: left, top, right, bottom.
struct TWordParaBoun {
  std::array<TWordFBorderLine, 4> Sides;
  bool AnyKind() const {
    for (const auto& s : Sides)
      if (s.Kind) return true;
    return false;
  }
};

struct TWordCharEight {
  Integer Position = 0;
  Byte Kind = 0;    // 0 left, 1 right, 2 centre, 3 decimal
  Byte Leader = 0;  // 0 none, 1 dots, 2 middle dots, 3 hyphens, 4 underline, 5 equals
  bool ListTab = false;
};

// A numbering record.
struct TWordSelfBooker {
  Byte NumberType = 0;  // 1 decimal, 2 lower letter, 3 upper letter, 4 lower roman, 5 upper roman, 6 bullet, 7 no number
  Integer FontIndex = -1;
  Integer Indent = 0;
  Integer Space = 0;
  Integer Start = 1;
  Byte Style = 0;
  TColor Color = clWindowText;
  Byte Alignment = 0;  // 0 left, 1 right, 2 centre
  Byte Given = 0;      // 1 font, 2 size, 4 colour
  Integer Size = 12;
};

// A piece of a text as it came, for reading in its own code page once its font is known: bytes
// (plain characters and "\'hh") and the "\u" letters that follow them.
struct TRtfTextRun {
  std::string Bytes;
  WideString Letters;
};

// The numbering of a paragraph ("pn").
struct TmWordSelfBooker : TWordSelfBooker {
  Integer Level = 0;  // 0 none; 1-9; 10 body; 11 bullet
  bool Hang = false;
  // The texts after and before the number: bytes ("\u" letters in the document's code page), and
  // as runs of bytes and letters, up to kMaxRtfLevelTextUnits of them (TextRunsCut: more came).
  AnsiString TextAfter;
  AnsiString TextBefore;
  std::vector<TRtfTextRun> TextAfterRuns, TextBeforeRuns;
  size_t TextRunUnits = 0;
  bool TextRunsCut = false;
  // Adds a byte or a "\u" letter to the runs of the text after (After) or before the number.
  void AddTextRunUnit(bool after, char byte, char16_t letter);
};

// One level of a list of the list table.
struct TWordsE : TWordSelfBooker {
  bool Old = false, Legal = false, NoRestart = false;
  AnsiString LevelText;
  AnsiString LevelNumbers;
  bool HasLevelTextW = false;
  WideString LevelTextW;
  // The level text as it came, for reading in the level's own code page once its font is known:
  // runs of bytes (plain characters and "\'hh"), each with the "\u" letters that follow it.
  using TTextRun = TRtfTextRun;
  std::vector<TTextRun> LevelTextRuns;
  size_t LevelTextRunUnits = 0;  // bytes and letters in the runs (capped)
  Integer Follow = 0;
  Integer LeftIndent = 0;
  Integer FirstIndent = 0;
  Integer TabPosition = 0;
  bool TabGiven = false;  // the level names its tab stop ("tx")
  bool SizeGiven = false;
  // A level whose "f" names a font the font table lacks takes the first of its associated fonts
  // ("af") that the table has: some writers give the level's real font only there.
  bool FontMissing = false;
  Integer AssocFontIndex = -1;
};

struct TWordSegInfo {
  Integer LeftIndent = 0, RightIndent = 0, FirstIndent = 0, SpaceBefore = 0, SpaceAfter = 0;
  Byte Alignment = 0;  // 0 left, 1 right, 2 centre, 3 justify
  TWordParaBoun Borders;
  std::shared_ptr<const TmWordSelfBooker> Numbering;
  Byte BorderSide = 0;
  // "sl" (twips; negative: exactly, else at least) and "slmult" (a multiple of the single line
  // of 240 twips), which the format gives as 0 where it is not said.
  Integer LineSpacing = 240;
  bool LineMultiple = false;
  TColor BackColor = clNone;
  Integer NestingLevel = 1;
  bool InTable = false;
  Integer Shading = 0;
  TColor PatternColor = clNone;
  Integer ListOverride = -1;
  Integer ListLevel = 0;
  bool Keep = false, KeepNext = false, KeepTablesOpen = false;
  bool PageBreakBefore = false;  // "pagebb"
  bool RightToLeft = false;      // "rtlpar"; "ltrpar" and "pard" make it left to right
  std::vector<TWordCharEight> Tabs;  // the last one is the pending tab stop until finished
  bool TabsFinished = false;
};

struct TWordRegion {
  Integer Columns = 1;
  Byte BreakKind = 4;
  Integer PageNumberX = 720, PageNumberY = 720;
  Byte PageNumberFormat = 0;
  Integer HeaderY = 720, FooterY = 720;
  // The section's paper in twips ("pgwsxn", "pghsxn"; 0: the document's).
  Integer PaperWidth = 0, PaperHeight = 0;
  std::shared_ptr<const std::array<TmWordSelfBooker, 11>> Levels;
};

struct TWordDoc {
  Integer PaperWidth = 12240, PaperHeight = 15480;
  Integer MarginLeft = 1800, MarginTop = 1440, MarginRight = 1800, MarginBottom = 1440;
  Integer PageNumberStart = 1;
  bool FacingPages = false, Landscape = false;
};

struct TWordCellC {
  Byte HMerge = 0;  // 1 first, 2 merged into the previous
  Byte VMerge = 0;  // 1 first, 2 merged into the cell above
  bool WidthPercent = false;
  Integer Width = 0;
  TColor BackColor = clNone;
  Byte VAlign = 0;  // 0 top, 1 bottom, 2 centre
  TWordParaBoun Borders;
  Byte BorderSide = 0;
  Integer Right = 0;  // "cellx"
  TColor PatternColor = clNone;
  Integer Shading = 0;
};

// Table row properties. Index 0 left, 1 top, 2 right, 3 bottom.
struct TWordLines {
  TWordLines() { Cells.emplace_back(); }
  bool WidthPercent = false;
  bool Heading = false;
  Integer Gap = 0;
  Integer Left = 0;
  Integer Height = 0;
  Integer Width = 0;
  TWordParaBoun Borders;
  Byte BorderSide = 0;
  std::vector<TWordCellC> Cells;  // the last one is pending
  bool ShadingToApply = true;
  bool LastCellPending = true;
  std::array<Integer, 4> Padding{};
  std::array<Integer, 4> Spacing{};
  std::array<bool, 4> PaddingTwips{};
  std::array<bool, 4> SpacingTwips{};
  Byte Alignment = 0;  // "trql", "trqr", "trqc": 0 left, 1 right, 2 centre
  bool AlignmentGiven = false;
};

// The current state; a copy is saved per open group.
struct TkxDocOuterStatus {
  Integer DefaultLanguage = 0;
  TWordCharFormat Char;
  TWordSegInfo Para;
  TWordRegion Section;
  TWordDoc Page;
  std::shared_ptr<const TWordLines> Row;  // shared between saved copies until changed
  Byte BorderTarget = 0;                  // 0 paragraph, 1 row, 2 pending cell
  Byte Destination = rdsText;
  Byte InputMode = 0;  // 0 normal, 1 binary, 2 hex character
  Byte HeaderFooterKind = 0;  // 1 header, 2 footer, 3 another page's header or footer
  Integer UcValue = 1;
  // Inside the text of text boxes: how deep (0 outside) and the table depth where the box is
  // anchored (the box's text stays at that depth).
  Integer FrameLevel = 0;
  Integer FrameTables = 0;
  // Inside a "nonshppict" group: its picture is the writer's copy of the picture before it.
  bool InFallback = false;
  // Inside the text of a picture frame whose own picture ("pib") came in: a picture there is that
  // picture again.
  bool InFrameOfItsPicture = false;
  // Inside a field that stands in another field's instruction: its result is part of that
  // instruction, never text of the document.
  bool FieldInInstruction = false;
  // "upr": 1 in its group before the ANSI form's group, 2 after it (the Unicode form, "ud", is
  // read as text in its place); in the ANSI form's group, true while it is skipped.
  Byte UnicodePair = 0;
  bool UnicodePairAnsi = false;
};

struct TmWordFont {
  Integer Number = 0;
  AnsiString Name;  // in the program's code page
  WideString NameW;  // the name whole, its bytes read in the font's code page
  Byte Family = 0;
  Integer Charset = 1;
  Integer CodePage = 0;        // "cpg": the code page of the font's text, 0 when not given
  bool NameConverted = false;  // the name was written in another code page
};

struct TkxDocFormatPage {
  TWordSegInfo Para;
  TWordCharFormat Char;
  bool Additive = false;
  bool Hidden = false;
  Integer Number = 0;
  Byte Kind = 1;  // 0 character, 1 paragraph, 2 section
  Integer BasedOn = -1;
  Integer Next = -1;
  AnsiString Name;   // in the program's code page
  WideString NameW;  // whole
  bool FontGiven = false;  // "f": the name's bytes are in its font's code page, else the document's
};

struct TWords {
  Integer ListId = 0;
  // "listtemplateid": our writer gives a list that restarts another's numbering the other's
  // template id (a list of its own, which every reader numbers apart).
  Integer TemplateId = 0;
  bool HasTemplateId = false;
  bool Simple = false;
  AnsiString Name;   // in the program's code page
  WideString NameW;  // whole
  std::vector<TWordsE> Levels;
};

struct TWordsC {
  bool StartOverridden = false;
  Integer Start = 1;
};

struct TWordsD {
  Integer ListIndex = -1;
  Integer Number = 0;
  Integer Count = 0;
  std::vector<TWordsC> Levels;
  // The override gives level formats of its own ("listoverrideformat"): ListIndex is then a list
  // of its own, a copy of the list it overrides with those levels in place.
  bool OwnList = false;
};

// The picture record of a "pict" group.
struct TWordGraphic {
  Byte Kind = 0;  // 0 EMF, 1 PNG, 2 JPEG, 3 Mac PICT, 4 OS/2 metafile, 5 WMF, 6 DIB, 7 DDB
  Integer MappingMode = 1;
  Integer Width = 0, Height = 0;
  Integer GoalWidth = 0, GoalHeight = 0;
  Integer ScaleX = 100, ScaleY = 100;
  // "piccropl", "piccropt", "piccropr", "piccropb": twips of the picture at its goal size cut off
  // each edge (toward the centre when positive).
  Integer CropLeft = 0, CropTop = 0, CropRight = 0, CropBottom = 0;
  Integer BytesPerLine = 0, BitsPerPixel = 1, Planes = 1;
  bool Bitmap = false;
  bool InShppict = false;
  bool FromShape = false;  // a picture shape's own picture ("pib")
  bool InFallback = false;  // the "nonshppict" copy of the picture before it
  std::string Data;
  size_t DataPos = 0;  // where the next byte goes
  // The group's data passed kMaxRtfPictureBytes: what was kept is freed, the rest only counted
  // (DataBytes, all the bytes the group held), and the picture stays out.
  bool TooMuchData = false;
  Int64 DataBytes = 0;
  Integer PixelWidth = 0, PixelHeight = 0;
};

// A picture of the data that did not come in: it stays out, and the document shows the writer's
// copy for readers without shapes, or the style sheet's invalid picture, in its place.
struct TUnreadPicture {
  // urTooLarge: more pixels than the graphic classes hold; urTooMuchData: more data than the
  // reader keeps for one picture (kMaxRtfPictureBytes).
  enum TReason : Byte { urDamaged, urTooLarge, urUnsupported, urTooMuchData };
  Integer Number = 0;  // its place among the pictures of the data, from 1
  Byte Kind = 0;       // as TWordGraphic::Kind
  TReason Reason = urDamaged;
  Int64 Width = 0, Height = 0;  // its own size, for a picture too large
  bool Replaced = false;        // the writer's copy stands in its place
  Int64 Bytes = 0;              // its data's size, for a picture of too much data
};
// The most pictures that did not come in that a read names (the others are counted).
constexpr size_t kMaxNamedUnreadPictures = 20;
// The pictures that did not come in, in words for the user (empty when none): each named by its
// place, kind and reason; Count is their number, named or not.
std::string RtfUnreadPicturesNotice(const std::vector<TUnreadPicture>& named, Integer count);

// The object record of an "object" group.
struct TWordControl {
  Byte Kind = 0;
  TMemoryStream Data;
  // The data passed kMaxRtfPictureBytes: it is dropped and the object not handed out (its
  // result is read instead).
  bool TooMuchData = false;
  Integer Width = 0, Height = 0;
};

using TRTFNewTextHandler = std::function<void(TWordOpener* sender, const AnsiString& value, TRTFIndex index)>;
using TdbDocSelfWText = std::function<void(TWordOpener* sender, const WideString& value, TRTFIndex index)>;
// The handler takes the graphic by moving it out of Pic and setting Succeed.
using TkxDocInsetMedia = std::function<void(TWordOpener* sender, TWordGraphic* picture,
                                            std::unique_ptr<TGraphic>& pic, TRTFIndex index,
                                            const AnsiString& fileName, bool& succeed)>;
using TkxDocInMedia = std::function<void(TWordOpener* sender, const AnsiString& path,
                                         std::unique_ptr<TGraphic>& pic, bool& invalid)>;
using TkxDocInsertObject = std::function<void(TWordOpener* sender, TWordControl* object,
                                              TRTFIndex position, bool& succeed)>;
using TkxDocTableInterface = std::function<void(TWordOpener* sender, TkxDocFormHandler what)>;
using TkxDocTopBottom = std::function<void(TWordOpener* sender, TkxDocMemoType kind, bool bof, bool& succeed)>;
using TRtfNotifyEvent = std::function<void(TWordOpener* sender)>;
using TkxDocMakingInterface = std::function<void(TWordOpener* sender, TkxDocMakingPos pos, Byte percent)>;

class TWordOpener {
 public:
  TWordOpener();
  ~TWordOpener();
  TWordOpener(const TWordOpener&) = delete;
  TWordOpener& operator=(const TWordOpener&) = delete;

  // Events.
  TRTFNewTextHandler DokxInsertChar;
  TdbDocSelfWText DoNewWChar;
  TkxDocInsetMedia DoNewMedia;
  TkxDocInMedia DoInMedia;
  TkxDocInsertObject DoInsertObject;
  TkxDocTableInterface DoFormObject;
  TkxDocTopBottom DoTopBottom;
  TRtfNotifyEvent DoRefreshFlager;
  TRtfNotifyEvent DoNeedSegEx;
  TRtfNotifyEvent DoInFinished;
  TkxDocMakingInterface OnkxDoing;
  // Settings.
  Cardinal DoOriginIndex = 0;
  TDocHotTransformer ConvertHighlight = kxDocSameXS;
  bool ExtractMetafileBitmaps = true;
  Integer PixelsPerInch = 0;
  // The folder that relative picture file names are read from (set by the builder).
  AnsiString BasePath;
  // False: picture fields that name a file are skipped (no file is read).
  bool ReadLinkedPictures = true;
  // The builder sets it when tabs become tab items.
  bool TabAsItem = false;

  Integer ReadFromFile(const std::string& fileName);
  Integer ReadFromStream(TStream& stream);
  void Reset();

  // The model, read by the builder while an event runs.
  const TkxDocOuterStatus& State() const { return state_; }
  const std::vector<TmWordFont>& Fonts() const { return fonts_; }
  const std::vector<TColor>& Colors() const { return colors_; }
  const std::vector<TkxDocFormatPage>& Styles() const { return styles_; }
  const std::vector<TWords>& Lists() const { return lists_; }
  const std::vector<TWordsD>& Overrides() const { return overrides_; }
  // The number text of the last numbered paragraph as its writer showed it ("listtext"), taken
  // once: the next call answers an empty text until another paragraph gives one.
  WideString TakeListText();
  const TWordLines& RowProps() const;
  Integer CodePage() const { return Integer(codePage_); }
  const AnsiString& FieldInstruction() const { return fieldInstruction_; }
  // The field's instruction in UTF-16: its bytes read in the document's code page, its "\u"
  // characters as they are.
  WideString FieldInstructionW() const;
  // The size of the stream being read, in bytes.
  Int64 InputSize() const { return size_; }
  Integer OpenTables() const { return openTables_; }
  // Index of the font with that number; else of the default font; else 0.
  Integer FindFont(Integer number) const;
  // The character properties of the run being delivered: East Asian text ("dbch") takes the
  // associated font, size, bold and italic given for it.
  TWordCharFormat RunCharFormat() const;
  // The code page the bytes of the run being delivered are read in: its font's own ("cpg"), else
  // its font's charset's, else the document's (0 when none is named).
  Integer RunTextCodePage() const;
  // What the read met of drawing shapes: the text boxes whose text came in as paragraphs, and
  // the shapes (pictures, drawings) left out because neither their text nor their result for
  // readers without shapes could be read.
  Integer TextBoxes() const { return textBoxes_; }
  Integer OmittedShapes() const { return omittedShapes_; }
  // The page headers and footers with text that were left out (none is read without a
  // DoTopBottom handler that takes it).
  Integer OmittedHeaders() const { return omittedHeaders_; }
  // The pictures that did not come in (the first kMaxNamedUnreadPictures), and how many there were.
  const std::vector<TUnreadPicture>& UnreadPictures() const { return unreadPictures_; }
  Integer UnreadPictureCount() const { return unreadPictureCount_; }
  // The paper the document names for its first page in twips, as it stands on the page: its
  // first section's ("pgwsxn", "pghsxn") or the document's ("paperw", "paperh"), turned when
  // "landscape" says so and the sizes do not; {0, 0} when it names none.
  std::pair<Integer, Integer> NamedPaper() const;
  // After a failed read: the byte of the data where it stopped (-1 when no data was read), and
  // whether it ran out of memory.
  Int64 StopOffset() const { return stopOffset_; }
  // The malformed pieces dropped (a broken hex escape, a code page no converter reads, a
  // character in picture data that is no hex digit, a picture inside a picture, a "u" beyond 16
  // bits, a control or non-character in the text: IsDocumentTextChar).
  Integer MalformedPieces() const { return malformedPieces_; }
  // The groups nested past kMaxRtfGroupDepth, read in the state of the group at that depth.
  Integer DeepGroups() const { return deepGroups_; }
  // The table rows nested past kMaxRtfTableNesting, read as rows of the table at that depth.
  Integer DeepTableRows() const { return deepTableRows_; }
  bool OutOfMemory() const { return outOfMemory_; }
  // Applies shading and finishes the tab list of the current paragraph.
  void FinishParagraph();

 private:
  struct TAbort {
    Integer Code;
  };
  [[noreturn]] static void Fail(Integer code) { throw TAbort{code}; }

  // Input: a byte of the buffer is taken in line; the stream is asked when the buffer is used up.
  bool AtEnd() { return pushedBack_ < 0 && bufPos_ >= bufLen_ && StreamAtEnd(); }
  int ReadChar() {
    if (pushedBack_ < 0 && bufPos_ < bufLen_) return buffer_[bufPos_++];
    return ReadCharSlow();
  }
  bool StreamAtEnd();
  int ReadCharSlow();
  void PushBack(int c) { pushedBack_ = c; }
  // Parsing.
  Integer Parse();
  void ReadKeyword();
  void DispatchKeyword(std::string_view keyword, Integer param, bool hasParam);
  void PushGroup();
  void PopGroup();
  void PutChar(Byte c);
  void PutWideChar(Word c);
  void ParseUnicode(Integer param);
  void ChangeDestination(Integer destinationNo);
  void ChangeShapeDestination(Integer destinationNo);
  void EndDestination(Byte ended, const TkxDocOuterStatus& restored);
  void EndShape();
  // A run, picture or object was handed out (Content: not an empty run).
  void Delivered(bool content = true) {
    if (content) ++delivered_;
    handedOut_ = true;
    afterFrame_ = false;
  }
  // Properties.
  void ApplyProperty(Integer property, Integer value, bool hasParam);
  bool ApplyDestinationProperty(Integer property, Integer value);
  void ApplyNumberingProperty(TmWordSelfBooker& rec, Integer property, Integer value);
  void ApplyCharOrParaProperty(Integer property, Integer value);
  void ApplyTableProperty(Integer property, Integer value);
  TWordLines& MutRow();
  TWordFBorderLine* BorderTarget();
  // F for each border side the border words describe now: BorderTarget's, or the four of the
  // paragraph's box ("box").
  void ForBorderTargets(const std::function<void(TWordFBorderLine&)>& f);
  // A page begins (a page break, one before a paragraph, a section's): the builder is told, and
  // the pages of the body are counted for the page number ("chpgn").
  void BeginPage();
  void AppendShown(Integer what);
  TColor ColorAt(Integer index, TColor fallback) const;
  TWordCharEight& PendingTab();
  // Text runs.
  void Deliver(Byte breakKind, bool force = false);
  // Before a run, picture or object is handed out: the paragraph's properties are finished, and
  // a paragraph that asks for a page break before it ("pagebb") and begins here begins a page.
  void BeginHandOut();
  // A run ends where only the formatting changes (a group closes, a character property comes).
  // A double-byte letter whose lead byte ends the run and whose trail byte begins the next run
  // of the same code page is one letter: the lead byte waits for the next byte of text, and
  // goes in alone, in its own formatting, when anything else comes first.
  void EndRun();
  void TakeHeldLead(Byte next);
  void FlushHeldLead();
  AnsiString heldLead_;
  Integer heldLeadPage_ = 0;
  TWordCharFormat heldLeadChar_;
  void AppendText(Byte c);
  void AppendPlainText();
  // Raw text: the byte read (a lead byte's trail when Trail is set) and the plain bytes after it;
  // notes a lead byte that ends them (rawLead_).
  void AppendRawText(Byte c, bool trail);
  bool RawPairIsLetter(Byte lead, Byte trail) const;
  // The lead byte of a double-byte character that ends the raw text read just before, its trail
  // byte still to come (0 when none).
  Byte rawLead_ = 0;
  // Whether the converter reads the code page a document or font names; counts one it lacks.
  bool ReadableCodePage(Integer codePage);
  void AppendWide(Word c);
  void RefreshNumbering();
  // Opens and closes tables to the depth the paragraph stands at; a cell or row end ("cell",
  // "row") passes the depth of the table it ends, which holds whatever the paragraph says.
  void SyncTables(bool allowClose, Integer endsAtDepth = 0);
  void FireTable(TkxDocFormHandler what);
  void FireRefresh();
  // Runs a bound event; an exception in it ends the read with result 11, or with the code an
  // ERtfReadError carries.
  template <class F>
  void Guard(F&& f) {
    try {
      f();
    } catch (const TAbort&) {
      throw;
    } catch (const ERtfReadError& e) {
      Fail(e.Code);
    } catch (...) {
      Fail(rtfHandlerError);
    }
  }
  // Pictures, objects and fields.
  void PutDataByte(Byte b);
  void EndPicture();
  void EndObjectData();
  void EndField();
  void EndFieldInstruction();
  void HandlePictureField();
  void HandleSymbolField();
  std::unique_ptr<TGraphic> LoadFieldPicture(const AnsiString& name, bool& invalid);
  void DeliverFieldPicture();
  std::unique_ptr<TGraphic> DecodePicture(TWordGraphic& rec);
  void CropPicture(TWordGraphic& rec, std::unique_ptr<TGraphic>& graphic) const;
  void NoteUnreadPicture(const TWordGraphic& rec, TUnreadPicture::TReason reason, Int64 width, Int64 height,
                         Int64 bytes = 0);

  // Input state.
  TStream* stream_ = nullptr;
  Int64 size_ = 0;
  std::vector<Byte> buffer_;
  size_t bufPos_ = 0, bufLen_ = 0;
  int pushedBack_ = -1;
  Integer malformedPieces_ = 0;
  bool hexBroken_ = false;  // the "\'" escape being read has a character that is no hex digit
  // Ends such an escape, or one cut short: it is dropped and counted.
  void EndBrokenHex();
  // The letters of the ANSI form of a "upr" group of text, and the depth of that form's group
  // (-1: none open); the most kept.
  AnsiString uprAnsiText_;
  Integer uprAnsiDepth_ = -1;
  static constexpr size_t kMaxUprAnsiText = 1 << 20;  // a "*" at the start of a group of text, not yet delivered
  // Groups past kMaxRtfGroupDepth: how many are open, how many there were, and the state of the
  // group at the bound that each of them goes back to.
  Integer openDeepGroups_ = 0, deepGroups_ = 0;
  Integer deepTableRows_ = 0;
  TkxDocOuterStatus boundState_;
  bool progress_ = false;
  Integer skipCount_ = 0;
  // A lead byte of a double-byte character was the last byte of a "u"'s fallback skipped so far:
  // its trail byte, when it comes next as "\'hh", is skipped too.
  bool skipTrail_ = false;
  Integer depth_ = 0;
  std::vector<TkxDocOuterStatus> stack_;
  bool lastWasStar_ = false;
  // The reading position is at the start of a group (only "*" read since "{"), and the keyword
  // being dispatched was read there.
  bool groupStart_ = false;
  bool keywordAtGroupStart_ = false;
  Int64 binCount_ = 0;
  Integer hexValue_ = 0;
  Integer hexPhase_ = 0;
  Integer dataNibble_ = -1;
  // The picture or object data being read met a character that is no hex digit (counted once).
  bool dataMalformed_ = false;
  // Model.
  TkxDocOuterStatus state_;
  std::vector<TmWordFont> fonts_;
  // The index of the first font of each number: a run's font is found without walking the table.
  std::unordered_map<Integer, Integer> fontByNumber_;
  // Where the ANSI form of a font's name began ("upr"): the font's index and the lengths of its
  // two name forms then; the Unicode form ("ud") takes the name from there. Font -1: none.
  struct TUnicodePairMark {
    Integer Font = -1;
    size_t Name = 0, NameW = 0;
  } unicodePair_;
  std::vector<TColor> colors_;
  std::vector<TkxDocFormatPage> styles_;
  std::vector<TWords> lists_;
  WideString listText_;          // the number text read so far
  std::string listTextBytes_;     // its 8-bit characters not yet decoded
  std::vector<TWordsD> overrides_;
  // The level of the override's own list that a level format in the override table is read into
  // (it is read at the list's end and then takes that place), -1 for none.
  Integer overrideLevelAt_ = -1;
  Integer ownOverrideLists_ = 0;  // the overrides given a list of their own so far
  Cardinal codePage_ = 0;
  bool codePageNamed_ = false;  // "ansicpg" named the code page: the character set keyword does not
  // A section has ended ("sect"): the next content begins the next section, on a new page when
  // that section's break kind asks for one.
  bool sectionEnded_ = false;
  // The pages the body's breaks began and the sections that ended, as the text read so far has
  // them.
  Int64 pagesBegun_ = 0, sectionsEnded_ = 0;
  // The paper of the section that ended (width, height in twips).
  std::pair<Integer, Integer> endedSectionPaper_{0, 0};
  std::pair<Integer, Integer> SectionPaper() const;
  // The paper sizes named: the document's, and its first section's (until a section ends); 0 where
  // not named. Whether the document said "landscape".
  Integer namedPaperW_ = 0, namedPaperH_ = 0, firstSectionPaperW_ = 0, firstSectionPaperH_ = 0;
  bool namedLandscape_ = false, firstSectionEnded_ = false;
  // A row of the outermost table began ("trowd") or a cell of it ended, and the row has not: the
  // text that follows belongs to the row also when its paragraph does not say it stands in a table.
  bool rowOpen_ = false;
  void TakeSectionBreak();
  Integer openTables_ = 0;
  // A paragraph of the open cell has ended ("par"): the cell's end ends one more, empty or not.
  bool cellParagraphEnded_ = false;
  AnsiString pending8_;
  WideString pending16_;
  TRTFIndex position_ = opNewSegment;
  std::unique_ptr<TmWordSelfBooker> pendingNumbering_;
  Integer sectionLevelNo_ = 0;
  Integer defaultFontNumber_ = 0;
  bool defaultFontGiven_ = false;
  AnsiString fieldInstruction_;
  // The instructions of the fields around a field that stands in another's result: each comes
  // back when the field in it ends (the rest of a link's result is still the link).
  struct TOuterField {
    Integer Depth = 0;  // the group depth of the field in it
    AnsiString Instruction, Bytes;
    WideString InstructionW;
  };
  std::vector<TOuterField> outerFields_;
  // The instruction in UTF-16 up to its last "\u", and the bytes after it.
  WideString fieldInstructionW_;
  AnsiString fieldInstructionBytes_;
  bool fieldPictureProduced_ = false;
  std::unique_ptr<TGraphic> pendingFieldPicture_;
  std::unique_ptr<TWordGraphic> picture_;
  std::unique_ptr<TWordControl> object_;
  bool pictureTakenFromShppict_ = false;
  Integer pictureNumber_ = 0;  // the pictures met so far (a "nonshppict" copy counts with its picture)
  std::vector<TUnreadPicture> unreadPictures_;
  Integer unreadPictureCount_ = 0;
  bool objectTaken_ = false;
  // Fonts: the bytes of the name being read, in the font's code page.
  std::string fontNameBytes_;
  void EndFontName();
  // The code page of a font's text: its "cpg", else its charset's, else the document's.
  Integer FontCodePage(const TmWordFont& font) const;
  Integer FallbackCodePage() const;
  // Style and list names: the bytes of the name being read, read in the style's font's code page
  // (the document's for a list, and for a style that names no font) when a "\u" letter or the
  // name's end comes.
  std::string nameBytes_;
  void EndNameBytes();
  // Drawing shapes open around the reading position, the innermost last.
  struct TShapeRead {
    Integer Depth = 0;             // the group depth of the shape's group
    bool OwnText = false;          // its text box text is read
    Integer DeliveredBeforeText = 0;
    bool TextRead = false;         // its text box text (or a child's) was read
    bool ResultRead = false;       // its result for readers without shapes is read
    Integer DeliveredBefore = 0;   // the deliveries before the result
    bool HasChildren = false;
    Integer OmittedChildren = 0;
    bool PictureRead = false;      // its picture ("pib") is read
    bool PictureShown = false;     // its picture, or a child's, came in: its result is not read
  };
  // The name of the shape property being read.
  std::string shapePropName_;
  std::vector<TShapeRead> shapes_;
  Integer delivered_ = 0;  // runs with text, pictures and objects handed out
  bool handedOut_ = false;  // a run (an empty one too), picture or object was handed out
  // The text of a text box has ended: the next run starts a paragraph, and a paragraph end with
  // nothing before it makes no empty paragraph.
  bool afterFrame_ = false;
  Integer textBoxes_ = 0;
  Integer omittedShapes_ = 0;
  // Headers and footers left out, and whether the one being skipped has shown text.
  Integer omittedHeaders_ = 0;
  bool omittedPartText_ = false;
  Int64 stopOffset_ = -1;
  bool outOfMemory_ = false;
};

}  // namespace kx
