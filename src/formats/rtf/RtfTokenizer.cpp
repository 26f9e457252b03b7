// The keyword table of the RTF reader and its lookup.
#include "formats/rtf/RtfTokenizer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <mutex>

namespace kx {
namespace {

// Maps an RTF control word to its row in a fixed table and holds two lists of words that are left
// out on purpose. The rows are written in reading order; the first request sorts them by keyword
// and builds a hash index and a length array over the sorted rows. FindKeyword makes that request
// itself, then probes the index and returns a row number, which is a position in the array
// RtfKeywordTable hands out. The word lists stand apart from this path: FindKeyword does not
// consult them, and the skipped destinations have their own test, a binary search in a sorted
// copy.
#define KX_CHAR(kw, code) {kw, 0, 0, rkChar, code, rgOther}
#define KX_SPECIAL_CHAR(kw, uni, ansi) {kw, uni, 0, rkSpecialChar, ansi, rgOther}
// The destination's number goes into the index field and the default value is fixed at 0. A
// destination that needs another default has to be written out in full, as listname is with its 1.
#define KX_DEST(kw, no) {kw, 0, 0, rkDestination, no, rgOther}

// A row holds keyword, default value, a 0/1 flag, kind, index and group. What the index means
// depends on the kind: a character code, a special's number, a destination or a property. Several
// words may set one property and differ in the value: ql, qr, qc and qj give ipAlignment 0, 1, 2
// and 3, with the flag at 1. On/off words such as b default to 1 with the flag at 0, since RTF
// writes a bare \b for on and \b0 for off. Sizes use RTF's units: fs 24 is 24 half-points, or 12
// points; margl 1800 is 1800 twips, or 1.25 inches.
TkxDocFlager keywordTable[] = {
    // Characters: the index is the character code.
    KX_CHAR("par", 10), KX_CHAR("\n", 10), KX_CHAR("\r", 10), KX_CHAR("line", 13),
    KX_CHAR("tab", 9), KX_CHAR("bullet", 149), KX_CHAR("{", 123), KX_CHAR("}", 125),
    KX_CHAR("\\", 92),
    // Special characters: the default value is the Unicode code point, the index the ANSI code.
    KX_SPECIAL_CHAR("ldblquote", 8220, 147), KX_SPECIAL_CHAR("rdblquote", 8221, 148),
    KX_SPECIAL_CHAR("lquote", 8216, 145), KX_SPECIAL_CHAR("rquote", 8217, 146),
    KX_SPECIAL_CHAR("endash", 8211, 150), KX_SPECIAL_CHAR("emdash", 8212, 151),
    KX_SPECIAL_CHAR("emspace", 8195, 32), KX_SPECIAL_CHAR("enspace", 8194, 32),
    KX_SPECIAL_CHAR("qmspace", 8197, 32), KX_SPECIAL_CHAR("-", 173, 173),
    // The non-breaking hyphen: a hyphen in 8-bit text.
    KX_SPECIAL_CHAR("_", 8209, 45),
    // The non-breaking space: byte 160 would be a lead byte in a double-byte code page and
    // swallow the character after it, so 8-bit text takes a space.
    KX_SPECIAL_CHAR("~", 160, 32),
    // Specials.
    {"bin", 0, 0, rkSpecial, rsBin, rgOther}, {"'", 0, 0, rkSpecial, rsHex, rgOther},
    {"*", 0, 0, rkSpecial, rsStar, rgOther},
    // Destinations.
    KX_DEST("shppict", rdShpPict), KX_DEST("nonshppict", rdNonShpPict), KX_DEST("pict", rdPict),
    KX_DEST("fonttbl", rdFontTable), KX_DEST("stylesheet", rdStyleSheet),
    KX_DEST("colortbl", rdColorTable), KX_DEST("field", rdField), KX_DEST("fldinst", rdFieldInst),
    KX_DEST("fldrslt", rdFieldResult), KX_DEST("nesttableprops", rdNestTableProps),
    KX_DEST("header", rdHeader), KX_DEST("footer", rdFooter), KX_DEST("pntxta", rdPnTextAfter),
    KX_DEST("pntxtb", rdPnTextBefore), KX_DEST("pn", rdPn), KX_DEST("listtable", rdListTable),
    KX_DEST("list", rdList), {"listname", 1, 0, rkDestination, rdListName, rgOther},
    KX_DEST("listlevel", rdListLevel), KX_DEST("leveltext", rdLevelText),
    KX_DEST("levelnumbers", rdLevelNumbers), KX_DEST("listoverridetable", rdListOverrideTable),
    KX_DEST("listoverride", rdListOverride), KX_DEST("lfolevel", rdLfoLevel),
    KX_DEST("object", rdObject), KX_DEST("objdata", rdObjData), KX_DEST("result", rdResult),
    KX_DEST("shp", rdShape), KX_DEST("shpgrp", rdShape), KX_DEST("shpinst", rdShapeInst),
    KX_DEST("sp", rdShapeProperty), KX_DEST("shptxt", rdShapeText), KX_DEST("shprslt", rdShapeResult),
    KX_DEST("do", rdDrawingObject), KX_DEST("dptxbxtext", rdDrawingText),
    KX_DEST("upr", rdUnicodePair), KX_DEST("ud", rdUnicodeForm),
    KX_DEST("sn", rdShapePropName), KX_DEST("sv", rdShapePropValue),
    // Destinations whose groups are skipped.
    KX_DEST("nonesttables", rdSkip), KX_DEST("author", rdSkip), KX_DEST("buptim", rdSkip),
    KX_DEST("comment", rdSkip), KX_DEST("creatim", rdSkip), KX_DEST("doccomm", rdSkip),
    KX_DEST("footerf", rdOtherHeader), KX_DEST("footerl", rdOtherHeader), KX_DEST("footerr", rdOtherHeader),
    KX_DEST("footnote", rdSkip), KX_DEST("ftncn", rdSkip), KX_DEST("ftnsep", rdSkip),
    KX_DEST("ftnsepc", rdSkip), KX_DEST("headerf", rdOtherHeader), KX_DEST("headerl", rdOtherHeader),
    KX_DEST("headerr", rdOtherHeader), KX_DEST("info", rdSkip), KX_DEST("keywords", rdSkip),
    KX_DEST("operator", rdSkip), KX_DEST("printim", rdSkip), KX_DEST("private1", rdSkip),
    KX_DEST("revtim", rdSkip), KX_DEST("rxe", rdSkip), KX_DEST("subject", rdSkip),
    KX_DEST("tc", rdSkip), KX_DEST("title", rdSkip), KX_DEST("txe", rdSkip), KX_DEST("xe", rdSkip),
    KX_DEST("pntext", rdSkip), KX_DEST("listtext", rdListText),
    // Properties.
    {"ab", 1, 0, rkProperty, ipAssocBold, 1},
    {"absnoovrlp", 0, 0, rkProperty, ipKeepTablesOpen, 2},
    {"additive", 0, 0, rkProperty, ipAdditive, 0},
    {"ansi", 1252, 1, rkProperty, ipDocumentCodePage, 0},
    {"ansicpg", 0, 0, rkProperty, ipAnsiCodePage, 0},
    {"b", 1, 0, rkProperty, ipBold, 1},
    {"blue", 0, 0, rkProperty, ipBlue, 0},
    {"brdrb", 3, 1, rkProperty, ipParaBorderSide, 2},
    // A border around the paragraph: the border words that follow give all four sides.
    {"box", kRtfBoxSides, 1, rkProperty, ipParaBorderSide, 2},
    {"brdrcf", 0, 0, rkProperty, ipBorderColor, 2},
    {"brdrdash", 6, 1, rkProperty, ipBorderKind, 2},
    {"brdrdashd", 9, 1, rkProperty, ipBorderKind, 2},
    {"brdrdashdd", 10, 1, rkProperty, ipBorderKind, 2},
    {"brdrdashdotstr", 23, 1, rkProperty, ipBorderKind, 2},
    {"brdrdashsm", 8, 1, rkProperty, ipBorderKind, 2},
    {"brdrdb", 4, 1, rkProperty, ipBorderKind, 2},
    {"brdrdot", 5, 1, rkProperty, ipBorderKind, 2},
    {"brdremboss", 24, 1, rkProperty, ipBorderKind, 2},
    {"brdrengrave", 24, 1, rkProperty, ipBorderKind, 2},
    {"brdrhair", 7, 1, rkProperty, ipBorderKind, 2},
    {"brdrinset", 26, 1, rkProperty, ipBorderKind, 2},
    {"brdrl", 0, 1, rkProperty, ipParaBorderSide, 2},
    {"brdrnone", 0, 1, rkProperty, ipBorderKind, 2},
    {"brdroutset", 27, 1, rkProperty, ipBorderKind, 2},
    {"brdrr", 2, 1, rkProperty, ipParaBorderSide, 2},
    {"brdrs", 1, 1, rkProperty, ipBorderKind, 2},
    {"brdrsh", 3, 1, rkProperty, ipBorderKind, 2},
    {"brdrt", 1, 1, rkProperty, ipParaBorderSide, 2},
    {"brdrth", 2, 1, rkProperty, ipBorderKind, 2},
    {"brdrthtnlg", 19, 1, rkProperty, ipBorderKind, 2},
    {"brdrthtnmg", 16, 1, rkProperty, ipBorderKind, 2},
    {"brdrthtnsg", 13, 1, rkProperty, ipBorderKind, 2},
    {"brdrtnthlg", 18, 1, rkProperty, ipBorderKind, 2},
    {"brdrtnthmg", 15, 1, rkProperty, ipBorderKind, 2},
    {"brdrtnthsg", 12, 1, rkProperty, ipBorderKind, 2},
    {"brdrtnthtnlg", 20, 1, rkProperty, ipBorderKind, 2},
    {"brdrtnthtnmg", 17, 1, rkProperty, ipBorderKind, 2},
    {"brdrtnthtnsg", 14, 1, rkProperty, ipBorderKind, 2},
    {"brdrtriple", 11, 1, rkProperty, ipBorderKind, 2},
    {"brdrw", 1, 0, rkProperty, ipBorderWidth, 2},
    {"brdrwavy", 21, 1, rkProperty, ipBorderKind, 2},
    {"brdrwavydb", 22, 1, rkProperty, ipBorderKind, 2},
    {"brsp", 0, 0, rkProperty, ipBorderSpacing, 2},
    {"caps", 1, 0, rkProperty, ipCaps, 1},
    {"cbpat", 0, 0, rkProperty, ipParaBackColor, 2},
    {"cell", 0, 1, rkProperty, ipCell, 0},
    {"cellx", 0, 0, rkProperty, ipCellX, 0},
    {"cf", 0, 0, rkProperty, ipColor, 1},
    {"cfpat", 0, 0, rkProperty, ipParaPatternColor, 2},
    {"charscalex", 100, 0, rkProperty, ipCharScale, 1},
    {"chcbpat", 0, 0, rkProperty, ipBackColor, 1},
    {"clbrdrb", 3, 1, rkProperty, ipCellBorderSide, 2},
    {"clbrdrl", 0, 1, rkProperty, ipCellBorderSide, 2},
    {"clbrdrr", 2, 1, rkProperty, ipCellBorderSide, 2},
    {"clbrdrt", 1, 1, rkProperty, ipCellBorderSide, 2},
    {"clcbpat", 0, 0, rkProperty, ipCellBackColor, 0},
    {"clcbpatraw", 0, 0, rkProperty, ipCellBackColorRaw, 0},
    {"clcfpat", 0, 0, rkProperty, ipCellPatternColor, 0},
    {"clftsWidth", 0, 0, rkProperty, ipCellWidthUnit, 0},
    {"clmgf", 1, 1, rkProperty, ipCellHMerge, 0},
    {"clmrg", 2, 1, rkProperty, ipCellHMerge, 0},
    {"clshdng", 0, 0, rkProperty, ipCellShading, 0},
    {"clvertalb", 1, 1, rkProperty, ipCellVAlign, 0},
    {"clvertalc", 2, 1, rkProperty, ipCellVAlign, 0},
    {"clvertalt", 0, 1, rkProperty, ipCellVAlign, 0},
    {"clvmgf", 1, 1, rkProperty, ipCellVMerge, 0},
    {"clvmrg", 2, 1, rkProperty, ipCellVMerge, 0},
    {"clwWidth", 0, 0, rkProperty, ipCellWidth, 0},
    {"cols", 1, 0, rkProperty, ipColumns, 0},
    {"column", 0, 0, rkProperty, ipColumnBreak, 0},
    {"cs", 0, 0, rkProperty, ipCharStyle, 0},
    {"cpg", 0, 0, rkProperty, ipFontCodePage, 0},
    {"deff", 0, 0, rkProperty, ipDefaultFont, 0},
    {"deflang", 0, 0, rkProperty, ipDefaultLanguage, 0},
    {"dibitmap", 6, 1, rkProperty, ipPictureKind, 0},
    {"ds", 0, 0, rkProperty, ipSectionStyle, 0},
    {"emfblip", 0, 1, rkProperty, ipPictureKind, 0},
    {"expndtw", 0, 0, rkProperty, ipCharSpacing, 1},
    {"af", 0, 0, rkProperty, ipAssocFont, 1},
    {"afs", 24, 0, rkProperty, ipAssocSize, 1},
    {"ai", 1, 0, rkProperty, ipAssocItalic, 1},
    {"dbch", 3, 1, rkProperty, ipCharClass, 1},
    {"f", 0, 0, rkProperty, ipFont, 1},
    {"facingp", 1, 1, rkProperty, ipFacingPages, 0},
    {"fbidi", 7, 1, rkProperty, ipFontFamily, 0},
    {"fcharset", 0, 0, rkProperty, ipFontCharset, 1},
    {"fdecor", 5, 1, rkProperty, ipFontFamily, 0},
    {"fi", 0, 0, rkProperty, ipFirstIndent, 2},
    {"fmodern", 3, 1, rkProperty, ipFontFamily, 0},
    {"fnil", 0, 1, rkProperty, ipFontFamily, 0},
    {"footery", 720, 0, rkProperty, ipFooterY, 0},
    {"froman", 1, 1, rkProperty, ipFontFamily, 0},
    {"fs", 24, 0, rkProperty, ipFontSize, 1},
    {"fscript", 4, 1, rkProperty, ipFontFamily, 0},
    {"fswiss", 2, 1, rkProperty, ipFontFamily, 0},
    {"ftech", 6, 1, rkProperty, ipFontFamily, 0},
    {"green", 0, 0, rkProperty, ipGreen, 0},
    {"headery", 720, 0, rkProperty, ipHeaderY, 0},
    {"highlight", 0, 0, rkProperty, ipHighlight, 1},
    {"hich", 2, 1, rkProperty, ipCharClass, 1},
    {"i", 1, 0, rkProperty, ipItalic, 1},
    {"ilvl", 1, 0, rkProperty, ipListLevel, 2},
    {"intbl", 0, 0, rkProperty, ipInTable, 0},
    {"itap", 1, 0, rkProperty, ipNestingLevel, 0},
    {"jclisttab", 0, 0, rkProperty, ipListTab, 2},
    {"jpegblip", 2, 1, rkProperty, ipPictureKind, 0},
    {"keep", 1, 1, rkProperty, ipKeep, 2},
    {"keepn", 1, 1, rkProperty, ipKeepNext, 2},
    {"landscape", 1, 1, rkProperty, ipLandscape, 0},
    {"lang", 0, 0, rkProperty, ipLanguage, 1},
    {"levelfollow", 0, 0, rkProperty, ipLevelFollow, 0},
    {"levelindent", 0, 0, rkProperty, ipLevelIndent, 0},
    {"leveljc", 0, 0, rkProperty, ipLevelJustify, 0},
    {"levellegal", 1, 0, rkProperty, ipLevelLegal, 0},
    {"levelnfc", 0, 0, rkProperty, ipLevelNumberFormat, 0},
    {"levelnorestart", 1, 0, rkProperty, ipLevelNoRestart, 0},
    {"levelold", 1, 0, rkProperty, ipLevelOld, 0},
    {"levelspace", 0, 0, rkProperty, ipLevelSpace, 0},
    {"levelstartat", 1, 0, rkProperty, ipLevelStartAt, 0},
    {"li", 0, 0, rkProperty, ipLeftIndent, 2},
    {"listid", 0, 0, rkProperty, ipListId, 0},
    {"listoverridecount", 0, 0, rkProperty, ipListOverrideCount, 0},
    {"listoverridestartat", 1, 0, rkProperty, ipListOverrideStartAt, 0},
    {"listsimple", 1, 0, rkProperty, ipListSimple, 0},
    {"listtemplateid", 0, 0, rkProperty, ipListTemplateId, 0},
    {"ls", 1, 0, rkProperty, ipListOverride, 2},
    {"macpict", 3, 1, rkProperty, ipPictureKind, 0},
    {"mac", 10000, 1, rkProperty, ipDocumentCodePage, 0},
    {"margb", 1440, 0, rkProperty, ipMarginBottom, 0},
    {"margl", 1800, 0, rkProperty, ipMarginLeft, 0},
    {"margr", 1800, 0, rkProperty, ipMarginRight, 0},
    {"margt", 1440, 0, rkProperty, ipMarginTop, 0},
    {"nestcell", 1, 1, rkProperty, ipCell, 0},
    {"nestrow", 1, 1, rkProperty, ipRow, 0},
    {"nosupersub", 0, 1, rkProperty, ipVPosition, 1},
    {"objautlink", 2, 1, rkProperty, ipObjectKind, 0},
    {"objemb", 0, 1, rkProperty, ipObjectKind, 0},
    {"objh", 0, 0, rkProperty, ipObjectHeight, 0},
    {"objhtml", 6, 1, rkProperty, ipObjectKind, 0},
    {"objicemb", 5, 1, rkProperty, ipObjectKind, 0},
    {"objlink", 1, 1, rkProperty, ipObjectKind, 0},
    {"objocx", 7, 1, rkProperty, ipObjectKind, 0},
    {"objpub", 4, 1, rkProperty, ipObjectKind, 0},
    {"objsub", 3, 1, rkProperty, ipObjectKind, 0},
    {"objw", 0, 0, rkProperty, ipObjectWidth, 0},
    {"page", 0, 0, rkProperty, ipPage, 0},
    {"pagebb", 1, 0, rkProperty, ipPageBreakBefore, 2},
    {"paperh", 15480, 0, rkProperty, ipPaperHeight, 0},
    {"paperw", 12240, 0, rkProperty, ipPaperWidth, 0},
    {"pghsxn", 0, 0, rkProperty, ipSectionPaperHeight, 0},
    {"pgwsxn", 0, 0, rkProperty, ipSectionPaperWidth, 0},
    {"pard", 0, 0, rkProperty, ipPard, 2},
    {"pc", 437, 1, rkProperty, ipDocumentCodePage, 0},
    {"pca", 850, 1, rkProperty, ipDocumentCodePage, 0},
    {"pgndec", 0, 1, rkProperty, ipPageNumberFormat, 0},
    {"pgnlcltr", 4, 1, rkProperty, ipPageNumberFormat, 0},
    {"pgnlcrm", 2, 1, rkProperty, ipPageNumberFormat, 0},
    {"pgnstart", 1, 0, rkProperty, ipPageNumberStart, 0},
    {"pgnucltr", 3, 1, rkProperty, ipPageNumberFormat, 0},
    {"pgnucrm", 1, 1, rkProperty, ipPageNumberFormat, 0},
    {"pgnx", 0, 0, rkProperty, ipPageNumberX, 0},
    {"pgny", 0, 0, rkProperty, ipPageNumberY, 0},
    {"picbmp", 1, 0, rkProperty, ipPicBitmap, 0},
    {"piccropb", 0, 0, rkProperty, ipPicCropBottom, 0},
    {"piccropl", 0, 0, rkProperty, ipPicCropLeft, 0},
    {"piccropr", 0, 0, rkProperty, ipPicCropRight, 0},
    {"piccropt", 0, 0, rkProperty, ipPicCropTop, 0},
    {"pich", 0, 0, rkProperty, ipPicHeight, 0},
    {"pichgoal", 0, 0, rkProperty, ipPicGoalHeight, 0},
    {"picscalex", 100, 0, rkProperty, ipPicScaleX, 0},
    {"picscaley", 100, 0, rkProperty, ipPicScaleY, 0},
    {"picw", 0, 0, rkProperty, ipPicWidth, 0},
    {"picwgoal", 0, 0, rkProperty, ipPicGoalWidth, 0},
    {"loch", 1, 1, rkProperty, ipCharClass, 1},
    {"ltrch", 4, 1, rkProperty, ipCharClass, 1},
    {"plain", 0, 0, rkProperty, ipPlain, 1},
    {"rtlch", 5, 1, rkProperty, ipCharClass, 1},
    {"ltrpar", 0, 1, rkProperty, ipParaDirection, 2},
    {"rtlpar", 1, 1, rkProperty, ipParaDirection, 2},
    {"pmmetafile", 4, 1, rkProperty, ipPictureKind, 0},
    {"pnb", 1, 0, rkProperty, ipPnBold, 0},
    {"pncf", 0, 0, rkProperty, ipPnColor, 0},
    {"pndec", 1, 1, rkProperty, ipPnType, 0},
    {"pnf", 0, 0, rkProperty, ipPnFont, 0},
    {"pnfs", 0, 0, rkProperty, ipPnFontSize, 0},
    {"pngblip", 1, 1, rkProperty, ipPictureKind, 0},
    {"pnhang", 1, 0, rkProperty, ipPnHang, 0},
    {"pni", 1, 0, rkProperty, ipPnItalic, 0},
    {"pnindent", 0, 0, rkProperty, ipPnIndent, 0},
    {"pnlcltr", 2, 1, rkProperty, ipPnType, 0},
    {"pnlcrm", 4, 1, rkProperty, ipPnType, 0},
    {"pnlvl", 1, 0, rkProperty, ipPnLevel, 0},
    {"pnlvlblt", 11, 1, rkProperty, ipPnLevelBullet, 0},
    {"pnlvlbody", 10, 1, rkProperty, ipPnLevelBody, 0},
    {"pnqc", 2, 1, rkProperty, ipPnAlign, 0},
    {"pnql", 0, 1, rkProperty, ipPnAlign, 0},
    {"pnqr", 1, 1, rkProperty, ipPnAlign, 0},
    {"pnseclvl", 1, 0, rkProperty, ipPnSectionLevel, 0},
    {"pnsp", 0, 0, rkProperty, ipPnSpace, 0},
    {"pnstart", 1, 0, rkProperty, ipPnStart, 0},
    {"pnstrike", 1, 0, rkProperty, ipPnStrike, 0},
    {"pnucltr", 3, 1, rkProperty, ipPnType, 0},
    {"pnucrm", 5, 1, rkProperty, ipPnType, 0},
    {"pnul", 1, 0, rkProperty, ipPnUnderline, 0},
    {"pnuld", 1, 0, rkProperty, ipPnUnderline, 0},
    {"pnuld", 1, 0, rkProperty, ipPnUnderline, 0},
    {"pnuldash", 1, 0, rkProperty, ipPnUnderline, 0},
    {"pnuldashd", 1, 0, rkProperty, ipPnUnderline, 0},
    {"pnuldashdd", 1, 0, rkProperty, ipPnUnderline, 0},
    {"pnuldb", 1, 0, rkProperty, ipPnUnderline, 0},
    {"pnulhair", 1, 0, rkProperty, ipPnUnderline, 0},
    {"pnulnone", 0, 1, rkProperty, ipPnUnderline, 0},
    {"pnulth", 1, 0, rkProperty, ipPnUnderline, 0},
    {"pnulw", 1, 0, rkProperty, ipPnUnderline, 0},
    {"pnulwave", 1, 0, rkProperty, ipPnUnderline, 0},
    {"qc", 2, 1, rkProperty, ipAlignment, 2},
    {"qj", 3, 1, rkProperty, ipAlignment, 2},
    {"ql", 0, 1, rkProperty, ipAlignment, 2},
    {"qr", 1, 1, rkProperty, ipAlignment, 2},
    {"red", 0, 0, rkProperty, ipRed, 0},
    {"ri", 0, 0, rkProperty, ipRightIndent, 2},
    {"row", 0, 1, rkProperty, ipRow, 0},
    {"s", 0, 0, rkProperty, ipParaStyle, 0},
    {"sa", 0, 0, rkProperty, ipSpaceAfter, 2},
    {"sb", 0, 0, rkProperty, ipSpaceBefore, 2},
    {"sbasedon", 0, 0, rkProperty, ipBasedOn, 0},
    {"sbkcol", 1, 1, rkProperty, ipSectionBreak, 0},
    {"sbkeven", 2, 1, rkProperty, ipSectionBreak, 0},
    {"sbknone", 0, 1, rkProperty, ipSectionBreak, 0},
    {"sbkodd", 3, 1, rkProperty, ipSectionBreak, 0},
    {"sbkpage", 4, 1, rkProperty, ipSectionBreak, 0},
    {"sect", 0, 0, rkProperty, ipSect, 0},
    {"chpgn", rscPage, 0, rkProperty, ipShownChar, 0}, {"sectnum", rscSection, 0, rkProperty, ipShownChar, 0},
    {"chdate", rscDate, 0, rkProperty, ipShownChar, 0}, {"chdpl", rscDate, 0, rkProperty, ipShownChar, 0},
    {"chdpa", rscDate, 0, rkProperty, ipShownChar, 0}, {"chtime", rscTime, 0, rkProperty, ipShownChar, 0},
    {"sectd", 0, 0, rkProperty, ipSectd, 0},
    {"shading", 0, 0, rkProperty, ipParaShading, 2},
    {"shidden", 0, 0, rkProperty, ipStyleHidden, 0},
    {"sl", 240, 0, rkProperty, ipLineSpacing, 2},
    {"slmult", 1, 0, rkProperty, ipLineMultiple, 2},
    {"snext", 0, 0, rkProperty, ipNextStyle, 0},
    {"strike", 1, 0, rkProperty, ipStrike, 1},
    {"sub", 1, 1, rkProperty, ipVPosition, 1},
    {"super", 2, 1, rkProperty, ipVPosition, 1},
    {"tldot", 1, 1, rkProperty, ipTabLeader, 2},
    {"tleq", 5, 1, rkProperty, ipTabLeader, 2},
    {"tlhyph", 3, 1, rkProperty, ipTabLeader, 2},
    {"tlmdot", 2, 1, rkProperty, ipTabLeader, 2},
    {"tlth", 4, 1, rkProperty, ipTabLeader, 2},
    {"tlul", 4, 1, rkProperty, ipTabLeader, 2},
    {"tqc", 2, 1, rkProperty, ipTabKind, 2},
    {"tqdec", 3, 1, rkProperty, ipTabKind, 2},
    {"tqr", 1, 1, rkProperty, ipTabKind, 2},
    {"trbrdrb", 3, 1, rkProperty, ipRowBorderSide, 2},
    {"trbrdrl", 0, 1, rkProperty, ipRowBorderSide, 2},
    {"trbrdrr", 2, 1, rkProperty, ipRowBorderSide, 2},
    {"trbrdrt", 1, 1, rkProperty, ipRowBorderSide, 2},
    {"trftsWidth", 0, 0, rkProperty, ipRowWidthUnit, 0},
    {"trgaph", 0, 0, rkProperty, ipRowGap, 0},
    {"trhdr", 1, 0, rkProperty, ipRowHeading, 0},
    {"trleft", 0, 0, rkProperty, ipRowLeft, 0},
    {"trowd", 0, 0, rkProperty, ipRowd, 0},
    {"trpaddb", 0, 0, rkProperty, ipRowPadB, 0},
    {"trpaddfb", 0, 0, rkProperty, ipRowPadUnitB, 0},
    {"trpaddfl", 0, 0, rkProperty, ipRowPadUnitL, 0},
    {"trpaddfr", 0, 0, rkProperty, ipRowPadUnitR, 0},
    {"trpaddft", 0, 0, rkProperty, ipRowPadUnitT, 0},
    {"trpaddl", 0, 0, rkProperty, ipRowPadL, 0},
    {"trpaddr", 0, 0, rkProperty, ipRowPadR, 0},
    {"trpaddt", 0, 0, rkProperty, ipRowPadT, 0},
    {"trqc", 2, 1, rkProperty, ipRowAlign, 0},
    {"trql", 0, 1, rkProperty, ipRowAlign, 0},
    {"trqr", 1, 1, rkProperty, ipRowAlign, 0},
    {"trrh", 0, 0, rkProperty, ipRowHeight, 0},
    {"trspdb", 0, 0, rkProperty, ipRowSpaceB, 0},
    {"trspdfb", 0, 0, rkProperty, ipRowSpaceUnitB, 0},
    {"trspdfl", 0, 0, rkProperty, ipRowSpaceUnitL, 0},
    {"trspdfr", 0, 0, rkProperty, ipRowSpaceUnitR, 0},
    {"trspdft", 0, 0, rkProperty, ipRowSpaceUnitT, 0},
    {"trspdl", 0, 0, rkProperty, ipRowSpaceL, 0},
    {"trspdr", 0, 0, rkProperty, ipRowSpaceR, 0},
    {"trspdt", 0, 0, rkProperty, ipRowSpaceT, 0},
    {"trwWidth", 0, 0, rkProperty, ipRowWidth, 0},
    {"tx", 0, 0, rkProperty, ipTabPosition, 2},
    {"u", 0, 0, rkProperty, ipUnicodeChar, 0},
    {"uc", 1, 0, rkProperty, ipUnicodeSkip, 0},
    {"ul", 1, 0, rkProperty, ipUnderline, 1},
    {"ulnone", 0, 1, rkProperty, ipUnderline, 1},
    // Underlines of every kind are an underline; a double strike a strike.
    {"uld", 1, 0, rkProperty, ipUnderline, 1},
    {"uldash", 1, 0, rkProperty, ipUnderline, 1},
    {"uldashd", 1, 0, rkProperty, ipUnderline, 1},
    {"uldashdd", 1, 0, rkProperty, ipUnderline, 1},
    {"uldb", 1, 0, rkProperty, ipUnderline, 1},
    {"ulhwave", 1, 0, rkProperty, ipUnderline, 1},
    {"ulldash", 1, 0, rkProperty, ipUnderline, 1},
    {"ulth", 1, 0, rkProperty, ipUnderline, 1},
    {"ulthd", 1, 0, rkProperty, ipUnderline, 1},
    {"ulthdash", 1, 0, rkProperty, ipUnderline, 1},
    {"ulthdashd", 1, 0, rkProperty, ipUnderline, 1},
    {"ulthdashdd", 1, 0, rkProperty, ipUnderline, 1},
    {"ulthldash", 1, 0, rkProperty, ipUnderline, 1},
    {"ululdbwave", 1, 0, rkProperty, ipUnderline, 1},
    {"ulw", 1, 0, rkProperty, ipUnderline, 1},
    {"ulwave", 1, 0, rkProperty, ipUnderline, 1},
    {"striked", 1, 0, rkProperty, ipStrike, 1},
    {"v", 1, 0, rkProperty, ipHidden, 1},
    {"wbitmap", 7, 1, rkProperty, ipPictureKind, 0},
    {"wbmbitspixel", 1, 0, rkProperty, ipBmBitsPixel, 0},
    {"wbmplanes", 1, 0, rkProperty, ipBmPlanes, 0},
    {"wbmwidthbytes", 0, 0, rkProperty, ipBmWidthBytes, 0},
    {"wmetafile", 1, 0, rkProperty, ipWMetafile, 0},
};

// The array takes its size from its rows, while the count is a separate constant that also sizes
// keywordLength and bounds the indexing loop. Adding or removing a row therefore means changing
// kRtfKeywordCount too, or the build stops here. Without the check, a count that is too small
// would leave the last sorted keywords unfindable, and one that is too large would make the loop
// read past the table.
static_assert(std::size(keywordTable) == size_t(kRtfKeywordCount), "the keyword count is the table's");

#undef KX_CHAR
#undef KX_SPECIAL_CHAR
#undef KX_DEST

// Guards the one-time work on the three arrays: the order of keywordTable and the contents of
// hashIndex and keywordLength. They are plain arrays with no lock of their own, so code that reads
// them has to pass through this flag first.
std::once_flag sortOnce;

// A hash index over the sorted table: open addressing, a power of two of slots (at most a
// third used), each slot holding a table index plus one (0 for an empty slot). A lookup hashes
// the keyword once and compares it with the one or two entries its probe meets.
constexpr size_t kHashSlots = 2048;
// This bounds the table at 682 rows, because 3 * 682 = 2046 fits in 2048 and 3 * 683 = 2049 does
// not. It also guarantees empty slots, and both probe loops rely on meeting one in order to end.
// If the table outgrows the limit, double kHashSlots rather than raising it a little: the masks
// with kHashSlots - 1 work as a remainder for powers of two alone.
static_assert(kHashSlots >= 3 * size_t(kRtfKeywordCount));
// Static storage starts out as zeros, so the index begins with its slots empty and needs no
// clearing before it is filled. Sixteen bits are ample for the stored numbers, which the assertion
// above keeps at 682 or less.
std::uint16_t hashIndex[kHashSlots];
// The length of each keyword of the sorted table: a lookup compares lengths before letters.
std::uint8_t keywordLength[kRtfKeywordCount];

// Gives the home slot of a keyword, from 0 to 2047. Filling the index and looking a word up both
// call this function, and they must go on sharing it: a word hashed in two different ways would be
// stored on one probe path and sought on another. Letter case counts, so clwWidth and clwwidth are
// different words here. An empty keyword is allowed; the loop is passed over and the result is
// slot 2044.
size_t KeywordHash(std::string_view keyword) {
  // The type must stay an unsigned 32-bit one. The multiplication below overflows for nearly any
  // input and relies on wrapping modulo 2 to the power 32, which is well defined for unsigned
  // numbers and would not be for signed ones.
  std::uint32_t h = 2166136261u;  // FNV-1a
  // Reading the bytes as unsigned char matters for input above 127. A plain char may be signed,
  // and such a byte would then be widened with its upper bits set, giving a hash that differs
  // between platforms. The exclusive-or comes before the multiplication, which is what makes this
  // the 1a variant.
  for (unsigned char c : keyword) h = (h ^ c) * 16777619u;
  // The mask keeps just the low 11 bits, so the higher bits are first folded down to let them
  // influence the slot. For the keyword b, h is 0xE70C2DE5; shifted right by 15 it is 0x1CE18, the
  // exclusive-or ends in 0xE3FD, and the mask leaves 0x3FD, which is slot 1021.
  return size_t(h ^ (h >> 15)) & (kHashSlots - 1);
}

}  // namespace

// Prepares the table for lookup in two steps whose order matters: first the rows are sorted, then
// the index and the lengths are filled from the sorted rows. It may be called as often as one
// likes, since the work is done once and later calls merely check the flag. RtfKeywordTable calls
// it too, so a caller that goes through that function or FindKeyword need not call it beforehand.
void SortKeywordTable() {
  // If several threads arrive together, one runs the body and the others wait until it has
  // finished. call_once also makes the finished arrays visible to the threads that return from it,
  // which is why lookups can read them afterwards without a lock. The lambda captures nothing, as
  // it works on the file's own arrays.
  std::call_once(sortOnce, [] {
    // Rows are moved as whole structures, so a keyword keeps its value, kind and index together. A
    // stable sort leaves rows with equal keywords in the order they were written. The index is
    // then filled from the front, so of two equal keywords the one written first lies earlier on
    // the probe path and is the one found.
    std::stable_sort(std::begin(keywordTable), std::end(keywordTable),
                     [](const TkxDocFlager& a, const TkxDocFlager& b) {
                       // strcmp compares bytes as unsigned values and ignores the locale, so the
                       // order is the same on each machine. Symbols come before letters: the first
                       // rows are the line feed, the carriage return, ', *, -, the backslash and
                       // _, at positions 0 to 6, followed by ab at 7. A word comes before longer
                       // words that begin with it, as b before bin. The keywords must be
                       // null-terminated and not null, which the string literals above are.
                       return std::strcmp(a.Keyword, b.Keyword) < 0;
                     });
    // This runs after the sort because i is recorded as a position in the sorted table. Filled any
    // earlier, the index would point at whichever rows the sort later moved into those places.
    for (Integer i = 0; i < kRtfKeywordCount; ++i) {
      // The narrowing to one byte holds for keywords of up to 255 characters; the longest in the
      // table, listoverridestartat, has 19. A longer keyword than 255 would be stored with a wrong
      // length and could no longer be matched.
      keywordLength[i] = std::uint8_t(std::strlen(keywordTable[i].Keyword));
      // The walk starts at the home slot and steps forward past slots that are taken, so words
      // with the same hash end up next to each other. The mask wraps the step: after slot 2047
      // comes (2047 + 1) & 2047 = 0. FindKeyword has to take exactly the same steps, so a change
      // to the probing here must be made there as well.
      size_t slot = KeywordHash(keywordTable[i].Keyword);
      while (hashIndex[slot] != 0) slot = (slot + 1) & (kHashSlots - 1);
      // Storing i + 1 keeps row 0 apart from an empty slot. The line feed sorts to row 0 and is
      // stored as 1; stored as 0 it would look like a free slot, and the next word to probe there
      // would overwrite it.
      hashIndex[slot] = std::uint16_t(i + 1);
    }
  });
}

// Hands out the table in sorted order, with kRtfKeywordCount rows and no end marker, so a caller
// that walks it has to use that count. The array belongs to this file and lasts for the whole
// program; callers must not free it. A result of FindKeyword other than -1 is a valid subscript
// into it.
const TkxDocFlager* RtfKeywordTable() {
  // Sorting before the address is given out means that a caller of this function does not see the
  // rows in their written order. Row numbers and row pointers therefore keep their meaning once
  // they have been obtained, as the sort does not run again.
  SortKeywordTable();
  return keywordTable;
}

// Finds a control word and returns its row number in the sorted table, or -1 if it has no row. The
// word is passed without its leading backslash and without its numeric parameter, in the form the
// table writes it: fs and not \fs24. The match is exact, in letter case as well. The view is read
// during the call and not kept, so the text behind it may change afterwards.
Integer FindKeyword(std::string_view keyword) {
  // Fetching the table first is more than a convenience, because this call is what triggers the
  // sorting and indexing. Were hashIndex read before it, the slots would still be zero and the
  // loop below would end at once with -1, even for a word that has a row.
  const TkxDocFlager* table = RtfKeywordTable();
  // An empty slot proves that the word is absent. Filling put each keyword into the first free
  // slot of its path and nothing is removed later, so a stored word cannot lie beyond a gap. This
  // also means that rows cannot be taken out of the index by simply zeroing their slots: words
  // that had been pushed further along would be lost.
  for (size_t slot = KeywordHash(keyword); hashIndex[slot] != 0; slot = (slot + 1) & (kHashSlots - 1)) {
    // Undoes the offset of one used when filling, so a stored 1 means row 0. The loop condition
    // has already ruled out 0, so i is not negative here and can index both arrays.
    const Integer i = Integer(hashIndex[slot]) - 1;
    // Different words can share a probe path, so a taken slot is just a candidate. Comparing the
    // lengths first rejects most of them cheaply and also keeps par from matching pard, whose
    // first three letters agree. It bounds the memcmp to the characters both sides have, which
    // matters because the keyword is a view and need not end in a null. An empty word matches no
    // row, since the table has no keyword of length 0.
    if (keyword.size() == keywordLength[i] &&
        std::memcmp(keyword.data(), table[i].Keyword, keyword.size()) == 0)
      return i;
  }
  // The caller has to test for -1 before using the result as a subscript. The value does not say
  // why the word was not found: widctlpar, which is ignored on purpose, and a misspelt word give
  // the same answer. The two lists below make that distinction possible.
  return -1;
}

// Lists control words that are passed over deliberately, with the reason for each group beside it.
// Being listed here gives a word no row: widctlpar is in the list and FindKeyword still returns -1
// for it. Names can lie close to words that are read, so compare them in full; brdrdashdot is
// listed here, while brdrdashdotstr has a row in the table.
const std::vector<std::string_view>& RtfWordsIgnoredByChoice() {
  // Built on the first call, and the language ensures that concurrent first calls build it once.
  // The views own no text and point at string literals, which last for the whole program; an entry
  // made from a temporary string would be left dangling. The words stand in groups by reason and
  // not in alphabetical order, so a binary search cannot be run on this vector as it is.
  static const std::vector<std::string_view> words = {
      // The document's header: its version, defaults of other scripts, view and compatibility
      // settings of the writer's own layout.
      "rtf", "fbidis", "deflangfe", "adeflang", "adeff", "stshfdbch", "stshfloch", "stshfhich",
      "stshfbi", "deftab", "viewkind", "viewscale", "viewzk", "widowctrl", "ftnbj", "aenddoc",
      "noxlattoyen", "expshrtn", "noultrlspc", "dntblnsbdb", "nospaceforul", "formshade",
      "horzdoc", "dgmargin", "dghspace", "dgvspace", "dghorigin", "dgvorigin", "dghshow",
      "dgvshow", "jcompress", "lnongrid", "nolnhtadjtbl", "splytwnine", "ftnlytwnine",
      "htmautsp", "useltbaln", "alntblind", "lytcalctblwd", "lyttblrtgr", "lnbrkrule",
      "nobrkwrptbl", "snaptogridincell", "allowfieldendsel", "wrppunct", "asianbrkrule",
      "rsidroot", "newtblstyruls", "nogrowautofit", "utinl", "fet", "ilfomacatclnup",
      "themelang", "themelangfe", "themelangcs", "margmirror", "gutter", "ltrdoc", "rtldoc",
      // Revision marks of the writer's editing sessions.
      "insrsid", "charrsid", "pararsid", "sectrsid", "tblrsid", "delrsid", "styrsid",
      // Paragraph and character hints of the writer's line breaking, languages and grids.
      "widctlpar", "nowidctlpar", "wrapdefault", "aspalpha", "aspnum", "faauto", "adjustright",
      "rin", "lin", "outlinelevel", "nooverflow", "hyphpar", "noproof", "langfe", "langnp",
      "langfenp", "alang", "kerning", "cgrid", "snapgrid", "fittext",
      // Sections: our contract has one page setup of its own.
      "ltrsect", "sectlinegrid", "sftnbj", "marglsxn", "margrsxn",
      "margtsxn", "margbsxn", "guttersxn", "endnhere", "titlepg", "linex", "colsx", "vertalt",
      "sectdefaultcl", "sectunlocked",
      // Tables: the writer's autofit, style looks and row numbers; cell paddings of their own.
      "trautofit", "tblind", "tblindtype", "tbllkhdrrows", "tbllklastrow", "tbllkhdrcols",
      "tbllklastcol", "tbllknocolband", "tbllknorowband", "trftsWidthA", "trftsWidthB",
      "trwWidthA", "trwWidthB", "cltxlrtb", "clNoWrap", "clpadl", "clpadt", "clpadb", "clpadr",
      "clpadfl", "clpadft", "clpadfb", "clpadfr", "irow", "irowband", "lastrow", "ltrrow",
      "rtlrow",
      // Fonts: the pitch (a font is found by its name).
      "fprq",
      // The document's header: version, character set, defaults and the writer's settings of its
      // own layout, view and compatibility.
      "hyphhotz", "hyphconsec", "hyphcaps", "hyphauto", "linestart", "fracwidth", "makebackup",
      "defformat", "psover", "doctemp", "doctype", "vertdoc", "jexpand", "grfdocevents",
      "relyonvml", "validatexml", "donotembedsysfont", "donotembedlingdata", "showplaceholdtext",
      "trackmoves", "trackformatting", "ignoremixedcontent", "saveinvalidxml", "showxmlerrors",
      "stylelocktheme", "stylelockqfset", "stylelockenforced", "stylelockbackcomp",
      "stylesortmethod", "readonlyrecommended", "bdrrlswsix", "nocolbal", "noextrasprl", "notabind",
      "nocxsptable", "oldas", "oldlinewrap", "prcolbl", "sprsspbf", "sprstsm", "sprstsp", "sprsbsp",
      "sprslnsp", "subfontbysize", "swpbdr", "transmf", "truncatefontheight", "truncex", "wraptrsp",
      "wpjst", "wpsp", "ApplyBrkRules", "brkfrm", "cachedcolbal", "cts", "formdisp", "dgsnap",
      "dntultrlspc", "hwelev", "indrlsweleven", "lytexcttp", "lytprtmet", "gutterprl", "rtlgutter",
      "psz", "twoonone", "viewbksp", "viewnobound", "noqfpromote", "toplinepunct", "usexform",
      "aendnotes", "aftnbj", "aftntj", "aftnstart", "aftnrestart", "aftnrstcont", "aftnnar",
      "aftnnalc", "aftnnauc", "aftnnrlc", "aftnnruc", "aftnnchi", "aftnnchosung", "aftnncnum",
      "aftnndbar", "aftnndbnum", "aftnndbnumd", "aftnndbnumk", "aftnndbnumt", "aftnnganada",
      "aftnngbnum", "aftnngbnumd", "aftnngbnumk", "aftnngbnuml", "aftnnzodiac", "aftnnzodiacd",
      "aftnnzodiacl", "endnotes", "enddoc", "ftntj", "ftnstart", "ftnrestart", "ftnrstpg",
      "ftnrstcont", "ftnnar", "ftnnalc", "ftnnauc", "ftnnrlc", "ftnnruc", "ftnnchi", "ftnnchosung",
      "ftnncnum", "ftnndbar", "ftnndbnum", "ftnndbnumd", "ftnndbnumk", "ftnndbnumt", "ftnnganada",
      "ftnngbnum", "ftnngbnumd", "ftnngbnumk", "ftnngbnuml", "ftnnzodiac", "ftnnzodiacd",
      "ftnnzodiacl", "pgbrdrhead", "pgbrdrfoot", "pgbrdrt", "pgbrdrb", "pgbrdrl", "pgbrdrr",
      "pgbrdropt", "pgbrdrsnap", "brdrart", "hlinkbase",
      // Document protection and revision tracking: a contract has its own read-only switch and no
      // revisions.
      "annotprot", "revprot", "formprot", "readprot", "protlevel", "enforceprot", "allprot",
      "revisions", "revprop", "revbar", "rsid", "deleted", "revised", "revauth", "revauthdel",
      "revdttm", "revdttmdel", "crauth", "crdate", "mvf", "mvt", "pnrnot", "pnrauth", "pnrdate",
      "pnrstart", "pnrstop", "pnrxst", "pnrrgb", "pnrnfc", "pnrpnbr",
      // Sections: a contract has one page setup of its own; section breaks and page sizes are read.
      "rtlsect", "colno", "colsr", "colw", "linebetcol", "binfsxn", "binsxn", "linemod",
      "linestarts", "linerestart", "lineppage", "linecont", "margmirsxn", "lndscpsxn", "pgnstarts",
      "pgncont", "pgnrestart", "pgnhn", "pgnhnsh", "pgnhnsp", "pgnhnsc", "pgnhnsm", "pgnhnsn",
      "pgnchosung", "pgncnum", "pgndbnum", "pgndbnumd", "pgndbnumk", "pgndbnumt", "pgnganada",
      "pgngbnum", "pgngbnumd", "pgngbnumk", "pgngbnuml", "pgnzodiac", "pgnzodiacd", "pgnzodiacl",
      "pgnbidia", "pgnbidib", "vertalb", "vertalc", "vertalj", "sectexpand", "sectspecifycl",
      "sectspecifyl", "sectspecifygen", "stextflow", "srauth", "srdate", "sftntj", "sftnstart",
      "sftnrstpg", "sftnrestart", "sftnrstcont", "sftnnar", "sftnnalc", "sftnnauc", "sftnnrlc",
      "sftnnruc", "saftnnar", "saftnnalc", "saftnnauc", "saftnnrlc", "saftnnruc", "saftnstart",
      "saftnrestart", "saftnrstcont", "horzsect", "vertsect",
      // Paragraphs: the writer's line breaking, grids, frames and text flow, which our layout
      // decides itself.
      "level", "noline", "sbys", "qd", "qk", "qt", "facenter", "fahang", "faroman", "favar",
      "fafixed", "cufi", "culi", "curi", "sbauto", "saauto", "lisb", "lisa", "nosnaplinegrid",
      "contextualspace", "subdocument", "nocwrap", "nowwrap", "collapsed", "txbxtwalways",
      "txbxtwfirstlast", "txbxtwfirst", "txbxtwlast", "txbxtwno", "yts", "brdrbtw", "brdrbar",
      "bghoriz", "bgvert", "bgfdiag", "bgbdiag", "bgcross", "bgdcross", "bgdkhoriz",
      "bgdkvert", "bgdkfdiag", "bgdkbdiag", "bgdkcross", "bgdkdcross", "tb", "absw", "absh",
      "phmrg", "phpg", "phcol", "posx", "posxc", "posxi", "posxo", "posxr", "posxl", "posnegx",
      "pvmrg", "pvpg", "pvpara", "posy", "posyil", "posyin", "posyt", "posyc", "posyb", "posyout",
      "posnegy", "abslock", "dxfrtext", "dfrmtxtx", "dfrmtxty", "overlay", "wraparound",
      "wraptight", "wrapthrough", "dropcapli", "dropcapt", "frmtxlrtb", "frmtxtbrl", "frmtxbtlr",
      "frmtxlrtbv", "frmtxtbrlv", "brdrframe", "brdrdashdot", "brdrdashdotdot", "brdrnil",
      "brdrtbl", "pnlvlcont", "pnnumonce", "pnacross", "pnrestart", "pncard", "pnord", "pnordt",
      "pncaps", "pnscaps", "pnprev", "pnaiu", "pnaiud", "pnaiueo", "pnaiueod", "pnbidia", "pnbidib",
      "pnchosung", "pncnum", "pndbnum", "pndbnumd", "pndbnumk", "pndbnuml", "pndbnumt", "pndecd",
      "pnganada", "pngbnum", "pngbnumd", "pngbnumk", "pngbnuml", "pniroha", "pnirohad", "pnuldbd",
      "pnzodiac", "pnzodiacd", "pnzodiacl",
      // Characters: looks our text styles do not hold (small capitals, outline, emboss, raised
      // text, character borders and shading, East Asian layout), marks of direction and joining,
      // breaks our layout makes itself (columns, soft breaks) and the characters that stand for
      // notes in footnotes.
      "scaps", "outl", "shad", "embo", "impr", "webhidden", "up", "dn", "cb", "chcfpat", "chshdng",
      "chbrdr", "chbghoriz", "chbgvert", "chbgfdiag", "chbgbdiag", "chbgcross", "chbgdcross",
      "chbgdkhoriz", "chbgdkvert", "chbgdkfdiag", "chbgdkbdiag", "chbgdkcross", "chbgdkdcross",
      "expnd", "g", "gcw", "accnone", "accdot", "acccomma", "acccircle", "accunderdot", "horzvert",
      "twoinone", "acaps", "acf", "adn", "aexpnd", "aoutl", "ascaps", "ashad", "astrike", "aul",
      "auld", "auldb", "aulnone", "aulw", "aup", "fcs", "animtext", "ulc", "ltrmark", "rtlmark",
      "zwj", "zwnj", "zwbo", "zwnbo", "softpage", "softcol", "softline", "softlheight", "lbr",
      "chftn", "chatn",
      "chftnsep", "chftnsepc",
      // Fonts: a font is found by its name and character set.
      "ftnil", "fttruetype", "flomajor", "fhimajor", "fdbmajor", "fbimajor", "flominor", "fhiminor",
      "fdbminor", "fbiminor",
      // Colours of the writer's theme.
      "ctint", "cshade", "cmaindarkone", "cmainlightone", "cmaindarktwo", "cmainlighttwo",
      "caccentone", "caccenttwo", "caccentthree", "caccentfour", "caccentfive", "caccentsix",
      "chyperlink", "cfollowedhyperlink", "cbackgroundone", "ctextone", "cbackgroundtwo",
      "ctexttwo",
      // Styles: what a style sheet holds beyond names, bases and looks; table styles.
      "ts", "sautoupd", "slink", "slocked", "spersonal", "scompose", "sreply", "ssemihidden",
      "sqformat", "spriority", "sunhideused", "tsrowd", "tscellwidth", "tscellwidthfts",
      "tscellpaddt", "tscellpaddl", "tscellpaddr", "tscellpaddb", "tscellpaddft", "tscellpaddfl",
      "tscellpaddfr", "tscellpaddfb", "tsvertalt", "tsvertalc", "tsvertalb", "tsnowrap", "tsbrdrt",
      "tsbrdrb", "tsbrdrl", "tsbrdrr", "tsbrdrh", "tsbrdrv", "tsbrdrdgl", "tsbrdrdgr", "tscbandsh",
      "tscbandsv", "tscellcfpat", "tscellcbpat", "tscellpct", "tbllkborder", "tbllkshading",
      "tbllkfont", "tbllkcolor", "tbllkbestfit", "tscfirstrow", "tsclastrow", "tscfirstcol",
      "tsclastcol", "tscbandhorzodd", "tscbandhorzeven", "tscbandvertodd", "tscbandverteven",
      "tscnwcell", "tscnecell", "tscswcell", "tscsecell",
      // Lists: a list's hybrid and style links, pictures of bullets, tentative levels.
      "listhybrid", "listrestarthdn", "liststyleid", "levelnfcn", "leveljcn", "levelprev",
      "levelprevspace", "lvltentative", "levelpicture", "levelpicturenosize", "listoverrideformat",
      // Tables: the writer's autofit, positioned tables, row and cell properties our tables do not
      // hold.
      "trkeep", "trkeepfollow", "trbrdrh", "trbrdrv", "tabsnoovrlp", "tdfrmtxtLeft",
      "tdfrmtxtRight", "tdfrmtxtTop", "tdfrmtxtBottom", "tphmrg", "tphpg", "tphcol", "tposx",
      "tposnegx", "tposxc", "tposxi", "tposxo", "tposxl", "tposxr", "tpvmrg", "tpvpg", "tpvpara",
      "tposy", "tposnegy", "tposyt", "tposyil", "tposyin", "tposyc", "tposyb", "tposyout", "trpat",
      "trcbpat", "trcfpat", "trshdng", "trbghoriz", "trbgvert", "trbgfdiag", "trbgbdiag",
      "trbgcross", "trbgdcross", "trbgdkhor", "trbgdkvert", "trbgdkfdiag", "trbgdkbdiag",
      "trbgdkcross", "trbgdkdcross", "taprtl", "trauth", "trdate", "tcelld", "cldglu", "cldgll",
      "clshdngraw", "clcfpatraw", "clbghoriz", "clbgvert", "clbgfdiag", "clbgbdiag", "clbgcross",
      "clbgdcross", "clbgdkhor", "clbgdkvert", "clbgdkfdiag", "clbgdkbdiag", "clbgdkcross",
      "clbgdkdcross", "cltxtbrl", "cltxbtlr", "cltxlrtbv", "cltxtbrlv", "clFitText", "clspl",
      "clspt", "clspr", "clspb", "clspfl", "clspft", "clspfr", "clspfb", "clhidemark", "clins",
      "cldel", "clmrgd", "clmrgdr", "clsplit", "clsplitr", "clinsauth", "clinsdttm", "cldelauth",
      "cldeldttm", "clmrgdauth", "clmrgddttm",
      // Pictures: identities and properties of a picture beyond its data and size.
      "picscaled", "picbpp", "blipupi", "bliptag", "defshp",
      // Objects: how an object was embedded and updated (its result picture is read).
      "objsetsize", "objalign", "objtransy", "objcropt", "objcropb", "objcropl", "objcropr",
      "objscalex", "objscaley", "objupdate", "objlock", "rsltrtf", "rsltpict", "rsltbmp", "rslttxt",
      "rslthtml", "rsltmerge", "objattph",
      // Shapes: the position and wrapping of a shape (its text is read) and hyperlinks of shapes.
      "shpleft", "shptop", "shpright", "shpbottom", "shplid", "shpz", "shpfhdr", "shpbxpage",
      "shpbxmargin", "shpbxcolumn", "shpbxignore", "shpbypage", "shpbymargin", "shpbypara",
      "shpbyignore", "shpwr", "shpwrk", "shpfblwtxt", "shplockanchor",
      // Old-style drawing objects: their geometry (a text box's text is read).
      "dobxpage", "dobxmargin", "dobxcolumn", "dobypage", "dobymargin", "dobypara", "dodhgt",
      "dolock", "dparc", "dpcallout", "dpellipse", "dpline", "dppolygon", "dppolyline", "dprect",
      "dptxbx", "dpgroup", "dpendgroup", "dpx", "dpy", "dpxsize", "dpysize", "dptxbxmar", "dplinew",
      "dplinecor", "dplinecog", "dplinecob", "dplinesolid", "dplinedash", "dplinedot", "dplinedado",
      "dplinedadodo", "dplinehollow", "dpfillfgcr", "dpfillfgcg", "dpfillfgcb", "dpfillbgcr",
      "dpfillbgcg", "dpfillbgcb", "dpfillpat", "dpshadow", "dpshadx", "dpshady", "dproundr",
      "dpptx", "dppty", "dppolycount", "dptxlrtb", "dptxtbrl", "dptxbtlr", "dptxlrtbv", "dptxtbrlv",
      "dpaendh", "dpaendl", "dpaendsol", "dpaendw", "dparcflipx", "dparcflipy", "dpastarth",
      "dpastartl", "dpastartsol", "dpastartw", "dpcoa", "dpcoaccent", "dpcobestfit", "dpcoborder",
      "dpcodabs", "dpcodbottom", "dpcodcenter", "dpcodescent", "dpcodtop", "dpcolength",
      "dpcominusx", "dpcominusy", "dpcooffset", "dpcosmarta", "dpcotdouble", "dpcotright",
      "dpcotsingle", "dpcottriple", "dpcount", "dpfillbggray", "dpfillbgpal", "dpfillfggray",
      "dpfillfgpal", "dplinegray", "dplinepal",
      // Fields: a field's flags and form fields (a field's result is read, a link's address kept).
      "flddirty", "fldedit", "fldlock", "fldpriv", "fldalt", "fftype", "ffownhelp", "ffownstat",
      "ffprot", "ffrecalc", "ffsize", "ffmaxlen", "ffhaslistbox", "ffhps", "ffdefres", "ffres",
      "fftypetxt",
      // Bookmarks, comments, index entries and tables of contents: marks the contract does not
      // keep.
      "bkmkcolf", "bkmkcoll", "bkmkpub", "pubauto", "bxe", "ixe", "tcf", "tcl", "tcn", "yxe",
      "ftnalt",
      // The document's information and properties.
      "yr", "mo", "dy", "hr", "min", "sec", "version", "vern", "edmins", "nofpages", "nofwords",
      "nofchars", "nofcharsws", "id", "proptype",
      // Text for other readers: HTML kept in RTF, XML tags, smart tags, formulas.
      "htmlrtf",
      // Math zones: their words stand only inside the math destination, which is skipped whole;
      // met anywhere else, each is passed over and the text around it kept.
      "macc", "maccPr", "maln", "malnScr", "margPr", "margSz", "mbar", "mbarPr", "mbaseJc",
      "mbegChr", "mborderBox", "mborderBoxPr", "mbox", "mboxPr", "mbrk", "mbrkBin", "mbrkBinSub",
      "mcGp", "mcGpRule", "mchr", "mcount", "mcSp", "mctrlPr", "md", "mdefJc", "mdeg", "mdegHide",
      "mden", "mdiff", "mdispDef", "mdPr", "me", "mendChr", "meqArr", "meqArrPr", "mf", "mfName",
      "mfPr", "mfunc", "mfuncPr", "mgroupChr", "mgroupChrPr", "mgrow", "mhideBot", "mhideLeft",
      "mhideRight", "mhideTop", "minterSp", "mintLim", "mintraSp", "mjc", "mlim", "mlimloc",
      "mlimLow", "mlimLowPr", "mlimUpp", "mlimUppPr", "mlit", "mlMargin", "mm", "mmathFont",
      "mmaxdist", "mmc", "mmcJc", "mmcPr", "mmcs", "mmPr", "mmr", "mnary", "mnaryLim", "mnaryPr",
      "mnoBreak", "mnor", "mnum", "mobjDist", "moMathParaPr", "mopEmu", "mphant", "mphantPr",
      "mplcHide", "mpos", "mpostSp", "mpreSp", "mr", "mrad", "mradPr", "mrMargin", "mrPr", "mrSp",
      "mrSpRule", "mscr", "msepChr", "mshow", "mshp", "msmallFrac", "msPre", "msPrePr", "msSub",
      "msSubPr", "msSubSup", "msSubSupPr", "msSup", "msSupPr", "mstrikeBLTR", "mstrikeH",
      "mstrikeTLBR", "mstrikeV", "msty", "msub", "msubHide", "msup", "msupHide", "mtransp", "mtype",
      "mvertJc", "mwrapIndent", "mwrapRight", "mzeroAsc", "mzeroDesc", "mzeroWid",
  };
  // Returning a reference avoids copying many hundreds of views on each call. The vector is a
  // static object, so the reference remains usable after the function returns, and being const it
  // lets callers share one list without being able to alter it.
  return words;
}

// Lists destinations, words that open a group with content of its own, which are left out by
// choice. Skipping one of these has to cover its whole group, which is why they are kept apart
// from the words above: passing over just the word would let the group's content, such as a file
// name or encoded data, run into the text. Destinations that have a row marked rdSkip, such as
// info or author, are handled through the table and are not repeated here.
const std::vector<std::string_view>& RtfDestinationsSkippedByChoice() {
  // A new word belongs under the group that gives its reason; its place does not affect the
  // lookup, because IsDestinationSkippedByChoice sorts a copy of its own. Write it without the
  // backslash or the \* that may come before it in a document, and with its exact capitals: moMath
  // and mmathPict would not be found in lower case.
  static const std::vector<std::string_view> words = {
      // What the writer says of itself and of its own data.
      "generator", "xmlnstbl", "rsidtbl", "mmathPr", "themedata", "colorschememapping",
      "latentstyles", "datastore", "defchp", "defpap", "pgdsctbl", "wgrffmtfilter", "userprops",
      "docvar", "listpicture",
      // Fonts: the classification and the alternative name (a font is found by its name).
      "panose", "falt",
      // A picture's identity, fields' form data, bookmarks and comments.
      "blipuid", "fldtype", "formfield", "bkmkstart", "bkmkend", "annotation", "atnid",
      "atnauthor",
      // The document's header: version, character set, defaults and the writer's settings of its
      // own layout, view and compatibility.
      "revtbl", "filetbl", "file", "lsdlockedexcept", "pgdsc", "template", "nextfile", "background",
      "fchars", "lchars", "windowcaption", "xform", "protusertbl", "passwordhash",
      // Document protection and revision tracking: a contract has its own read-only switch and no
      // revisions.
      "oldcprops", "oldpprops", "oldsprops", "oldtprops", "protstart", "protend",
      // Fonts: a font is found by its name and character set.
      "fontemb", "fontfile", "fname",
      // Lists: a list's hybrid and style links, pictures of bullets, tentative levels.
      "liststylename",
      // Pictures: identities and properties of a picture beyond its data and size.
      "picprop",
      // Objects: how an object was embedded and updated (its result picture is read).
      "objclass", "objname", "objtime", "objalias", "objsect", "objitem", "objtopic",
      // Shapes: the position and wrapping of a shape (its text and picture are read) and
      // hyperlinks of shapes.
      "svb", "hl", "hlloc", "hlsrc", "hlfr",
      // Fields: a field's flags and form fields (a field's result is read, a link's address kept).
      "datafield", "ffname", "ffdeftext", "ffl", "ffentrymcr", "ffexitmcr", "ffformat",
      "ffhelptext", "ffstattext",
      // Bookmarks, comments, index entries and tables of contents: marks the contract does not
      // keep.
      "atntime", "atnref", "atnicn", "atndate", "atnparent", "atrfstart", "atrfend", "pxe",
      // The document's information and properties.
      "manager", "company", "category", "propname", "staticval", "linkval",
      // Text for other readers: HTML kept in RTF, XML tags, smart tags, formulas.
      "htmltag", "mhtmltag", "htmlbase", "xmlopen", "xmlclose", "xmlattr", "xmlattrname",
      "xmlattrvalue", "xmlname", "xmlattrns", "xmlns", "factoidname", "mmath", "moMath",
      "moMathPara", "mmathPict",
  };
  // The result keeps the order in which the words are written, so a caller can read it by group.
  // The sorted form is held separately and is not reachable from here.
  return words;
}

// Tells whether a word is in the list of skipped destinations. The answer is about that list
// alone: themedata gives true, but info gives false although its row in the keyword table marks it
// rdSkip. A caller that wants to know about skipping in general therefore has to look at the table
// as well. The word is compared exactly, including its capitals, and an empty word gives false.
bool IsDestinationSkippedByChoice(std::string_view word) {
  // The sorted copy is made in the initialiser of a static, so the cost of sorting is paid on the
  // first call and later calls go straight to the search. Concurrent first calls wait until the
  // copy is complete, and nothing changes it afterwards.
  static const std::vector<std::string_view> sorted = [] {
    // Declared as a value and not as a reference, so this makes a copy. The shared list is const
    // and keeps its grouping by reason, so it cannot be sorted in place. What is copied is the
    // views, a pointer and a length each, and not the letters they point at.
    std::vector<std::string_view> words = RtfDestinationsSkippedByChoice();
    // Uses the default order of string_view: byte by byte, with a word placed before longer words
    // that begin with it, and capitals before small letters. So mmath comes first, then mmathPict,
    // then mmathPr. The search below relies on this same order; if one of the two were given a
    // comparison of its own, the other would need it too, or words that are present could be
    // missed.
    std::sort(words.begin(), words.end());
    return words;
  }();
  // Halving the range takes about seven comparisons for the hundred or so words, so a hash index
  // like the one for the keyword table is not needed here. The result is a plain yes or no, as a
  // skipped destination has no further data to look up.
  return std::binary_search(sorted.begin(), sorted.end(), word);
}

}  // namespace kx
