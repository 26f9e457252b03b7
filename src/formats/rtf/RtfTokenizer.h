#pragma once
// The keyword table of the RTF reader: every control word and control symbol the reader knows,
// with its kind (character, special character, destination, property, special), its default
// value, whether the value written in the file is ignored, and the character, destination or
// property it stands for. The table is sorted once, the first time a reader is reset, and a hash
// index built over it; a keyword is then found by its hash.
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Types.h"

namespace kx {

enum TRtfKeywordKind : Byte { rkChar = 0, rkSpecialChar = 1, rkDestination = 2, rkProperty = 3, rkSpecial = 4 };

// Destination numbers of the destination keywords.
enum TRtfDestinationNo : Integer {
  rdShpPict = 0, rdNonShpPict = 1, rdPict = 2, rdSkip = 3, rdFontTable = 4, rdStyleSheet = 5,
  rdColorTable = 6, rdField = 10, rdFieldInst = 11, rdFieldResult = 12, rdNestTableProps = 13,
  rdHeader = 14, rdFooter = 15, rdPnTextAfter = 16, rdPnTextBefore = 17, rdPn = 18,
  rdListTable = 20, rdList = 21, rdListName = 22, rdListLevel = 23, rdLevelText = 24,
  rdLevelNumbers = 25, rdListOverrideTable = 26, rdListOverride = 27, rdLfoLevel = 28,
  rdObject = 29, rdObjData = 30, rdResult = 31,
  // Drawing shapes: a shape or group of shapes, its instance (properties, text, child shapes),
  // a property, the text of a text box and the shape's result for readers without shapes.
  rdShape = 32, rdShapeInst = 33, rdShapeProperty = 34, rdShapeText = 35, rdShapeResult = 36,
  // The headers and footers of left, right and first pages, which are never read.
  rdOtherHeader = 37,
  // The number text of a numbered paragraph, as the writer showed it.
  rdListText = 38,
  // An old-style drawing object ("do") and the text of its text box ("dptxbxtext").
  rdDrawingObject = 39, rdDrawingText = 40,
  // The pair of forms of a destination's text ("upr"): its ANSI form, then its Unicode form
  // ("ud"), which takes the ANSI form's place where the reader knows it (a font's name).
  rdUnicodePair = 41, rdUnicodeForm = 42,
  // A shape property's name and value.
  rdShapePropName = 43, rdShapePropValue = 44,
};

// Specials (kind 4).
enum TRtfSpecialNo : Integer { rsBin = 0, rsHex = 1, rsStar = 2 };

// Property numbers (kind 3). Keywords that set one property share its number; a fixed entry
// supplies the value.
enum TRtfProperty : Integer {
  // Character properties.
  ipBold, ipItalic, ipUnderline, ipStrike, ipCharScale, ipCharSpacing, ipVPosition, ipCaps,
  ipFontSize, ipColor, ipBackColor, ipHighlight, ipLanguage, ipPlain, ipFont, ipHidden,
  ipFontCharset,
  // Paragraph properties.
  ipLineSpacing, ipLineMultiple, ipLeftIndent, ipRightIndent, ipFirstIndent, ipAlignment,
  ipPard, ipSpaceBefore, ipSpaceAfter, ipBorderKind, ipParaBorderSide, ipBorderWidth,
  ipBorderColor, ipBorderSpacing, ipParaBackColor, ipParaPatternColor, ipParaShading, ipKeep,
  ipKeepNext, ipTabPosition, ipTabKind, ipTabLeader, ipListTab, ipListOverride, ipListLevel,
  ipRowBorderSide, ipCellBorderSide, ipKeepTablesOpen, ipParaDirection,
  // Others.
  ipAdditive, ipAnsiCodePage, ipBlue, ipCell, ipCellX, ipCellBackColor, ipCellBackColorRaw,
  ipCellPatternColor, ipCellWidthUnit, ipCellHMerge, ipCellShading, ipCellVAlign, ipCellVMerge,
  ipCellWidth, ipColumns, ipCharStyle, ipDefaultFont, ipDefaultLanguage, ipPictureKind,
  ipSectionStyle, ipFacingPages, ipFontFamily, ipFooterY, ipGreen, ipHeaderY, ipInTable,
  ipNestingLevel, ipLandscape, ipLevelFollow, ipLevelIndent, ipLevelJustify, ipLevelLegal,
  ipLevelNumberFormat, ipLevelNoRestart, ipLevelOld, ipLevelSpace, ipLevelStartAt, ipListId,
  ipListTemplateId,
  ipListOverrideCount, ipListOverrideStartAt, ipListSimple, ipMarginBottom, ipMarginLeft,
  ipMarginRight, ipMarginTop, ipObjectKind, ipObjectHeight, ipObjectWidth, ipPage, ipPaperHeight,
  ipPaperWidth, ipPageNumberFormat, ipPageNumberStart, ipPageNumberX, ipPageNumberY,
  ipPicBitmap, ipPicHeight, ipPicGoalHeight, ipPicScaleX, ipPicScaleY, ipPicWidth,
  ipPicGoalWidth, ipPicCropLeft, ipPicCropTop, ipPicCropRight, ipPicCropBottom, ipPnBold, ipPnColor, ipPnType, ipPnFont, ipPnFontSize, ipPnHang, ipPnItalic,
  ipPnIndent, ipPnLevel, ipPnLevelBullet, ipPnLevelBody, ipPnAlign, ipPnSectionLevel,
  ipPnSpace, ipPnStart, ipPnStrike, ipPnUnderline, ipRed, ipRow, ipParaStyle, ipBasedOn,
  ipSectionBreak, ipSectd, ipStyleHidden, ipNextStyle, ipRowWidthUnit, ipRowGap,
  ipRowHeading, ipRowLeft, ipRowd, ipRowPadB, ipRowPadUnitB, ipRowPadUnitL, ipRowPadUnitR,
  ipRowPadUnitT, ipRowPadL, ipRowPadR, ipRowPadT, ipRowAlign, ipRowHeight, ipRowSpaceB,
  ipRowSpaceUnitB, ipRowSpaceUnitL, ipRowSpaceUnitR, ipRowSpaceUnitT, ipRowSpaceL,
  ipRowSpaceR, ipRowSpaceT, ipRowWidth, ipUnicodeChar, ipUnicodeSkip, ipBmBitsPixel,
  ipBmPlanes, ipBmWidthBytes, ipWMetafile,
  // The character class of the text that follows ("loch", "hich", "dbch", "rtlch", "ltrch") and
  // the associated character properties of a class ("af", "afs", "ab", "ai").
  ipCharClass, ipAssocFont, ipAssocSize, ipAssocBold, ipAssocItalic,
  // The document's character set ("ansi", "pc", "pca", "mac": the code page is the fixed value)
  // and a font's own code page ("cpg").
  ipDocumentCodePage, ipFontCodePage,
  // The end of a section ("sect") and a page break before the paragraph ("pagebb").
  ipSect, ipPageBreakBefore,
  // A column break ("column").
  ipColumnBreak,
  // The paper of a section ("pgwsxn", "pghsxn").
  ipSectionPaperWidth, ipSectionPaperHeight,
  // A character that stands for what the reading shows where it stands (TRtfShownChar).
  ipShownChar,
};
// The characters of ipShownChar: the page's number ("chpgn"), the section's ("sectnum"), the date
// ("chdate", "chdpl", "chdpa") and the time ("chtime").
enum TRtfShownChar : Byte { rscPage = 1, rscSection, rscDate, rscTime };
// The side of "box" for ipParaBorderSide: the border words that follow give all four sides.
constexpr Integer kRtfBoxSides = 4;

// Property groups.
enum TRtfPropertyGroup : Integer { rgOther = 0, rgCharacter = 1, rgParagraph = 2 };

// One record of the keyword table.
struct TkxDocFlager {
  const char* Keyword;
  Integer DefaultValue;
  Byte Fixed;
  Byte Kind;
  Integer Index;
  Integer Group;
};

constexpr Integer kRtfKeywordCount = 407;

// The shared table, sorted by keyword (sorting runs once, on the first call).
const TkxDocFlager* RtfKeywordTable();
void SortKeywordTable();
// The index of the keyword in the sorted table, -1 when it is not there.
Integer FindKeyword(std::string_view keyword);

// Words of RTF that the reader meets in other writers' files and leaves aside by choice, outside
// the keyword table: control words whose value nothing of ours holds (they are read and dropped,
// the text around them stays), and destinations that writers mark with "*" (their group is
// skipped whole). A word in neither list nor the table is dropped as any unknown word is.
const std::vector<std::string_view>& RtfWordsIgnoredByChoice();
const std::vector<std::string_view>& RtfDestinationsSkippedByChoice();
bool IsDestinationSkippedByChoice(std::string_view word);

}  // namespace kx
