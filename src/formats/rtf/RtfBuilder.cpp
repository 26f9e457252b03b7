// The RTF document builder: text runs, text and paragraph styles, list markers and list styles,
// pictures and hyperlinks. Tables are in RtfTables.cpp.
#include "formats/rtf/RtfBuilder.h"

#include <algorithm>
#include <functional>
#include <cctype>
#include <cmath>
#include <new>
#include <tuple>

#include "core/GraphicRoutines.h"
#include "core/KxErrors.h"
#include "core/Similarity.h"
#include "core/TextRoutines.h"
#include "document/model/ControlItems.h"
#include "document/model/CustomValue.h"
#include "document/model/LinkHint.h"
#include "document/model/ListMarker.h"
#include "document/model/PictureItems.h"
#include "document/styles/StyleSheet.h"
#include "formats/rtf/RtfAlignment.h"
#include "formats/rtf/RtfBuild.h"
#include "platform/classes/WholeText.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Metafile.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "tables/InForm.h"

namespace kx {

namespace {

// Pixel lengths from the RTF are kept within what layout can use.
constexpr Integer kMaxPixelLength = 32767;
constexpr Integer kMaxFontSize = 1638;

Integer SignClass(Integer v) { return v == 0 ? 0 : v < 0 ? 1 : 2; }

// Frees the tables that a damaged file left open, innermost first: a nested table's document is
// a cell of the table around it.
template <class Tables>
void FreeOpenTables(Tables& tables) {
  while (!tables.empty()) tables.pop_back();
}

TFontStyles ToFontStyles(Byte style) {
  TFontStyles s = 0;
  if (style & 1) s |= fsBold;
  if (style & 2) s |= fsItalic;
  if (style & 4) s |= fsUnderline;
  if (style & 8) s |= fsStrikeOut;
  return s;
}

AnsiString TabLeader(Byte leader) {
  switch (leader) {
    case 1: return ".";
    case 2: return AnsiString(1, char(183));
    case 3: return "-";
    case 4: return "_";
    case 5: return "=";
    default: return AnsiString();
  }
}

TCharSpecialAlign TabAlign(Byte kind) {
  switch (kind) {
    case 1:
    case 3: return csaNoneL;
    case 2: return csaOrigin;
    default: return csaL;
  }
}

// Bytes of a document that names no code page: in the program's, but for a high byte that pairs
// with no other there, which is read in Windows' Western code page as other readers read it.
WideString ReadUnnamedPage(const AnsiString& bytes) {
  WideString out;
  size_t from = 0;
  for (size_t k = 0; k < bytes.size(); ++k) {
    const Byte b = Byte(bytes[k]);
    if (b < 0x80) continue;
    if (IsGbkLeadByte(b) && k + 1 < bytes.size() && IsGbkTrailByte(Byte(bytes[k + 1]))) {
      ++k;
      continue;
    }
    out += AnsiToWide(std::string_view(bytes).substr(from, k - from), CP_ACP);
    out += AnsiToWide(std::string_view(bytes).substr(k, 1), 1252);
    from = k + 1;
  }
  if (from == 0) return AnsiToWide(bytes, CP_ACP);
  return out + AnsiToWide(std::string_view(bytes).substr(from), CP_ACP);
}

TRowType ListTypeOf(Byte numberType) {
  switch (numberType) {
    case 2: return rtA2;
    case 3: return rtA3;
    case 4: return rtA4;
    case 5: return rtA5;
    case 6:
    case 7: return rtTwo;
    default: return rtOne;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Options and entry points.

void TWordSOpener::Assign(const TWordSOpener& source) {
  UnicodeMode = source.UnicodeMode;
  TextStyleMode = source.TextStyleMode;
  ParaStyleMode = source.ParaStyleMode;
  IgnorePictures = source.IgnorePictures;
  IgnoreTables = source.IgnoreTables;
  UseHypertextStyles = source.UseHypertextStyles;
  kxStringFormatIndex = source.kxStringFormatIndex;
  ParaStyleNo = source.ParaStyleNo;
  SkipHiddenText = source.SkipHiddenText;
  LineBreaksAsParagraphs = source.LineBreaksAsParagraphs;
  ConvertHighlight = source.ConvertHighlight;
  ExtractMetafileBitmaps = source.ExtractMetafileBitmaps;
}

Integer TWordSOpener::LoadFromFile(const std::string& fileName, TkxCustomValue* value) {
  Integer index = value ? value->ItemCount() : 0;
  return Run(nullptr, &fileName, value, index, false);
}

Integer TWordSOpener::LoadFromStream(TStream& stream, TkxCustomValue* value) {
  Integer index = value ? value->ItemCount() : 0;
  return Run(&stream, nullptr, value, index, false);
}

Integer TWordSOpener::InsertFromStream(TStream& stream, TkxCustomValue* value, Integer& index) {
  return Run(&stream, nullptr, value, index, true);
}

Integer TWordSOpener::Run(TStream* stream, const std::string* fileName, TkxCustomValue* value,
                          Integer& index, bool insertMode) {
  Incomplete = true;
  TextBoxes = OmittedShapes = OmittedHeaders = UnreadPictureCount = HiddenPassages = RowsOfTooManyCells = 0;
  PaperWidth = PaperHeight = 0;
  MalformedPieces = DeepGroups = DeepTableRows = RowsLeftOut = 0;
  UnreadPictures.clear();
  ErrorMessage.clear();
  if (!value) {
    ErrorMessage = RtfResultMessage(rtfException);
    return ErrorCode = rtfException;
  }
  Integer result;
  Int64 stopOffset = -1;
  bool outOfMemory = false;
  try {
    TWordOpener reader;
    TRtfBuild build(*this, value, reader);
    build.InsertIndex = std::clamp(index, 0, value->ItemCount());
    build.InsertMode = insertMode;
    build.Bind();
    try {
      result = stream ? reader.ReadFromStream(*stream) : reader.ReadFromFile(*fileName);
    } catch (...) {
      build.End();
      throw;
    }
    build.End();
    TextBoxes = reader.TextBoxes();
    HiddenPassages = build.HiddenPassages;
    RowsOfTooManyCells = build.RowsOfTooManyCells;
    RowsLeftOut = build.RowsLeftOut;
    MalformedPieces = reader.MalformedPieces();
    DeepGroups = reader.DeepGroups();
    DeepTableRows = reader.DeepTableRows();
    OmittedShapes = reader.OmittedShapes();
    OmittedHeaders = reader.OmittedHeaders();
    UnreadPictures = reader.UnreadPictures();
    UnreadPictureCount = reader.UnreadPictureCount();
    std::tie(PaperWidth, PaperHeight) = reader.NamedPaper();
    stopOffset = reader.StopOffset();
    outOfMemory = reader.OutOfMemory();
    if (build.Aborted && result == rtfOk) result = rtfHandlerError;
    index = build.FirstInserted;
  } catch (const std::bad_alloc&) {
    result = rtfException;
    outOfMemory = true;
    if (insertMode) index = -1;
  } catch (...) {
    result = rtfException;
    if (insertMode) index = -1;
  }
  Incomplete = result != rtfOk;
  if (result != rtfOk) ErrorMessage = RtfFailureMessage(result, stopOffset, outOfMemory);
  return ErrorCode = result;
}

std::string RtfReadNotice(const TWordSOpener& read) {
  std::string notice;
  auto add = [&notice](const std::string& line) {
    if (!line.empty()) notice += (notice.empty() ? "" : "; ") + line;
  };
  if (read.TextBoxes > 0)
    add(std::to_string(read.TextBoxes) + " 个文本框中的文字作为段落导入 (文本框的边框和位置没有导入)");
  if (read.OmittedShapes > 0) add(std::to_string(read.OmittedShapes) + " 个图形或图片不能显示, 没有导入");
  if (read.OmittedHeaders > 0) add(std::to_string(read.OmittedHeaders) + " 个页眉或页脚中的文字没有导入");
  if (read.RowsOfTooManyCells > 0)
    add(std::to_string(read.RowsOfTooManyCells) + " 个表格行的单元格超过 " + std::to_string(kMaxRtfRowCells) +
        " 个, 多出的单元格的文字并入该行的最后一个单元格");
  if (read.HiddenPassages > 0) add(std::to_string(read.HiddenPassages) + " 处隐藏文字没有导入");
  if (read.MalformedPieces > 0)
    add(std::to_string(read.MalformedPieces) + " 处有错误的数据 (无效的字符转义、不能读的代码页、图片数据中的无效字符、控制字符或非字符) 没有读入");
  if (read.DeepGroups > 0)
    add(std::to_string(read.DeepGroups) + " 个组嵌套超过 " + std::to_string(kMaxRtfGroupDepth) +
        " 层, 按第 " + std::to_string(kMaxRtfGroupDepth) + " 层的格式读入");
  if (read.DeepTableRows > 0)
    add(std::to_string(read.DeepTableRows) + " 个表格行嵌套超过 " + std::to_string(kMaxRtfTableNesting) +
        " 层, 作为第 " + std::to_string(kMaxRtfTableNesting) + " 层表格的行读入");
  if (read.RowsLeftOut > 0)
    add(std::to_string(read.RowsLeftOut) + " 个表格行超过表格能容纳的行数 (" + TableLimitsText() + "), 没有导入");
  add(RtfUnreadPicturesNotice(read.UnreadPictures, read.UnreadPictureCount));
  return notice;
}

// ---------------------------------------------------------------------------------------------
// The read.

TRtfBuild::TRtfBuild(const TWordSOpener& options, TkxCustomValue* target, TWordOpener& reader)
    : opts_(options), target_(target), receiving_(target), sheet_(target->GetStyle()), reader_(reader) {
  std::fill(std::begin(levelMap_), std::end(levelMap_), -1);
}

TRtfBuild::~TRtfBuild() { FreeOpenTables(tables_); }

Integer TRtfBuild::Px(Integer twips) const {
  if (twips == 0) return 0;
  return std::clamp(RoundToInt(twips * factor_), -kMaxPixelLength, kMaxPixelLength);
}

void TRtfBuild::Bind() {
  if (!sheet_) RaiseInnerError();
  if ((opts_.TextStyleMode == daOld && opts_.kxStringFormatIndex < 0) ||
      (opts_.ParaStyleMode == daOld && opts_.ParaStyleNo < 0))
    RaiseInnerError();
  Integer ppi = GetScreenPpiY();
  if (ppi <= 0) ppi = 96;
  factor_ = ppi / 1440.0;
  reader_.PixelsPerInch = ppi;
  reader_.ConvertHighlight = opts_.ConvertHighlight == tsNone         ? kxDocCancel
                             : opts_.ConvertHighlight == tsConstColor ? kxDocSameXS
                                                                       : kxDocXSList;
  reader_.BasePath = opts_.BasePath;
  reader_.ReadLinkedPictures = opts_.ReadLinkedPictures;
  reader_.ExtractMetafileBitmaps = opts_.ExtractMetafileBitmaps;
  reader_.DoRefreshFlager = [this](TWordOpener*) { OnRefresh(); };
  reader_.DokxInsertChar = [this](TWordOpener*, const AnsiString& s, TRTFIndex p) { OnText8(s, p); };
  if (opts_.UnicodeMode == lcMost || opts_.UnicodeMode == lcOtherL)
    reader_.DoNewWChar = [this](TWordOpener*, const WideString& s, TRTFIndex p) { OnText16(s, p); };
  if (!opts_.IgnorePictures) {
    reader_.DoNewMedia = [this](TWordOpener*, TWordGraphic* rec, std::unique_ptr<TGraphic>& pic,
                                TRTFIndex p, const AnsiString& name, bool& ok) {
      OnPicture(rec, pic, p, name, ok);
    };
    reader_.DoInMedia = [this](TWordOpener*, const AnsiString& path, std::unique_ptr<TGraphic>& pic,
                               bool& invalid) {
      pic = target_->DoReadHyperlink(path, invalid);
    };
  }
  if (target_->HasProgressHandler())
    reader_.OnkxDoing = [this](TWordOpener*, TkxDocMakingPos pos, Byte percent) {
      target_->DoProgress(Integer(pos), 0, percent);
    };
  reader_.DoOriginIndex = Cardinal(target_->GetDoOriginIndex());
  reader_.DoNeedSegEx = [this](TWordOpener*) { OnPageBreak(); };
  reader_.TabAsItem = sheet_->SpacesInTab == 0;
  if (!opts_.IgnoreTables) reader_.DoFormObject = [this](TWordOpener*, TkxDocFormHandler w) { OnTable(w); };
  listCountBefore_ = sheet_->kxListFormats.GetCount();
}

void TRtfBuild::End() {
  try {
    RefreshMarker();
  } catch (...) {
  }
  FreeOpenTables(tables_);
  // The cells' markers were read before their tables stood in the document: they join its list.
  target_->JoinNestedMarkersToList();
  // The list markers of the table builder's scratch cells left the document's marker list without
  // renumbering (as a cleared document's do): number the markers that stay from the start.
  if (TFlagers* markers = target_->GetMarkerList(false)) RenumberMarkers(*markers, 0, target_->GetStyle());
  try {
    for (const TShownNumber& s : shownNumbers_)
      if (s.Index < target_->ItemCount() && target_->GetItem(s.Index) == s.Marker)
        FollowShownNumber(*s.Marker, s.Index, *target_, s.Shown);
  } catch (...) {
  }
  shownNumbers_.clear();
  rtfListMap_.clear();
  listStyleTaken_.clear();
  restartingList_.clear();
  restartingListStarted_.clear();
}

// ---------------------------------------------------------------------------------------------
// Text runs.

void TRtfBuild::OnText8(const AnsiString& text, TRTFIndex position) { AddRun(&text, nullptr, position); }
void TRtfBuild::OnText16(const WideString& text, TRTFIndex position) { AddRun(nullptr, &text, position); }

void TRtfBuild::AddRun(const AnsiString* text8, const WideString* text16, TRTFIndex position) {
  // Most runs hold no break: they go on whole, without being cut into copies.
  if (text16 ? !HasLineBreakChars(*text16) : !HasLineBreakChars(*text8, false)) {
    AddRunPiece(text8, text16, position);
    return;
  }
  const bool empty = text16 ? text16->empty() : text8->empty();
  auto add = [&](auto pieces, auto addPiece) {
    if (pieces.size() == 1) {
      if (!pieces[0].Text.empty() || empty) addPiece(pieces[0].Text, position);
      return;
    }
    for (size_t k = 0; k < pieces.size(); ++k) {
      const TRTFIndex at = pieces[k].Break == 1   ? opNewSegment
                           : pieces[k].Break == 2 ? opTextReturn
                                                  : position;
      // An empty piece between two breaks is an empty paragraph or line; the break after the
      // last piece goes to the next run.
      if (pieces[k].Text.empty() && (k == 0 || k + 1 == pieces.size())) {
        carried_ = std::max(carried_, at);
        continue;
      }
      addPiece(pieces[k].Text, at);
    }
  };
  if (text16)
    add(SplitAtLineBreaks(std::u16string_view(*text16)),
        [this](const WideString& t, TRTFIndex at) { AddRunPiece(nullptr, &t, at); });
  else
    add(SplitAtLineBreaks(std::string_view(*text8)),
        [this](const AnsiString& t, TRTFIndex at) { AddRunPiece(&t, nullptr, at); });
}

void TRtfBuild::AddRunPiece(const AnsiString* text8, const WideString* text16,
                            TRTFIndex position) {
  if (opts_.SkipHiddenText && reader_.State().Char.Hidden) {
    carried_ = std::max(carried_, position);
    if ((text8 && !text8->empty()) || (text16 && !text16->empty())) {
      if (!lastRunHidden_) ++HiddenPassages;
      lastRunHidden_ = true;
    }
    return;
  }
  lastRunHidden_ = false;
  position = std::max(position, carried_);
  carried_ = JoinSegment;
  if (opts_.LineBreaksAsParagraphs && position == opTextReturn) position = opNewSegment;
  bool unicode = text16 ? (opts_.UnicodeMode == lcMost || opts_.UnicodeMode == lcOtherL)
                        : opts_.UnicodeMode == lcOtherL;
  const TWordCharFormat run = reader_.RunCharFormat();
  Integer style = TextStyle(run, unicode);
  bool isTab = text16 ? (text16->size() == 1 && (*text16)[0] == u'\t')
                      : (text8->size() == 1 && (*text8)[0] == '\t');
  TCusDocElement* item;
  // Owned from the moment it is made: a failure before it joins the document frees it.
  std::unique_ptr<TCusDocElement> owned;
  AnsiString stored;
  if (sheet_->SpacesInTab == 0 && isTab) {
    owned.reset(item = CreateDocItem(kxsTab, receiving_));
    static_cast<TFormEle*>(item)->TextStyleNo = style;
  } else {
    owned.reset(item = CreateDocItem(style, receiving_));
    item->BeforeLoading(2);
    bool styleUnicode = sheet_->kxTextFormats.GetItem(style)->Unicode;
    if (styleUnicode) item->ItemOptions |= kxioUnicode;
    // The font's own code page ("cpg"), else its charset's, else the document's.
    Integer cp = reader_.RunTextCodePage();
    const TmWordFont* font = nullptr;
    if (run.FontIndex >= 0 && run.FontIndex < Integer(reader_.Fonts().size()))
      font = &reader_.Fonts()[size_t(run.FontIndex)];
    // Characters of a symbol font (a SYMBOL field; a font named Symbol, Wingdings or Wingdings 2,
    // or one of the symbol charset) are its own, not code-page text: they are kept as their
    // codes (the box of a check-box cell, "\'a3" in Wingdings 2, stays that character), which
    // painting maps through the font's table as it maps their "\u" forms.
    const AnsiString& symbolFont = run.FontNameOverride;
    if (!symbolFont.empty() && (symbolFont == "Symbol" || symbolFont == "Wingdings")) cp = CP_LATIN1;
    const bool symbolBytes = symbolFont.empty() && font &&
                             (SymbolFontOf(font->Name, Byte(font->Charset)) != TSymbolFont::None ||
                              font->Charset == SYMBOL_CHARSET);
    const bool pageNamed = cp != 0;
    if (cp == 0) cp = CP_ACP;
    if (styleUnicode && text8 && !symbolBytes && !pageNamed) {
      stored = WideToRawString(ReadUnnamedPage(*text8));
    } else if (styleUnicode && text8 && symbolBytes) {
      WideString codes;
      for (char c : *text8) codes.push_back(char16_t(Byte(c)));
      stored = WideToRawString(codes);
    } else if (styleUnicode) {
      stored = text16 ? WideToRawString(*text16) : AnsiToRawUnicode(cp, *text8);
    } else {
      stored = text16 ? RawUnicodeToAnsi(reader_.CodePage() ? reader_.CodePage() : CP_ACP,
                                          WideToRawString(*text16))
                      : *text8;
    }
    // Tabs become the style sheet's spaces.
    if (sheet_->SpacesInTab > 0) {
      if (styleUnicode) {
        WideString w = RawToWideString(stored), out;
        for (char16_t c : w)
          if (c == u'\t')
            out.append(size_t(sheet_->SpacesInTab), u' ');
          else
            out.push_back(c);
        stored = WideToRawString(out);
      } else {
        AnsiString out;
        for (char c : stored)
          if (c == '\t')
            out.append(size_t(sheet_->SpacesInTab), ' ');
          else
            out.push_back(c);
        stored = out;
      }
    }
    if (InHyperlink()) {
      WideString target, rest, tooltip;
      bool newWindow = false;
      ParseHyperlink(target, rest, tooltip, newWindow);
      Integer kind = style;
      Integer textStyle = style;
      receiving_->DoAssignItemLink(target, rest, kind, item->Tag, textStyle);
      if (textStyle >= 0 && textStyle < sheet_->kxTextFormats.GetCount() &&
          sheet_->kxTextFormats.GetItem(textStyle)->Unicode == styleUnicode)
        item->StyleNo = textStyle;
      item->Hint = LinkHint(target, tooltip, newWindow);
    }
  }
  item->ParaNo = ParaStyleForRun(position);
  AddDocItem(owned.release(), std::move(stored), position);
}

// A link's target and tooltip as the hint of each of its items: the document holds the address
// (every letter of it), and writing the document gives the link back.
AnsiString TRtfBuild::LinkHint(WideString target, WideString tooltip, bool newWindow) const {
  // A NUL would end the hint's line in the native stream.
  target.erase(std::remove(target.begin(), target.end(), u'\0'), target.end());
  tooltip.erase(std::remove(tooltip.begin(), tooltip.end(), u'\0'), tooltip.end());
  // Without a tooltip the target is shown.
  TLinkFacts facts;
  facts.NewWindow = newWindow;
  if (IsRelativeLinkTarget(target)) facts.Folder = reader_.BasePath;
  return WithLinkFacts(MakeLinkHint(target, tooltip.empty() ? target : tooltip), facts);
}

Integer TRtfBuild::ParaStyleForRun(TRTFIndex position) {
  if (position == opNewSegment) return ParaStyle(reader_.State().Para);
  Integer n = receiving_ == target_ ? InsertIndex : receiving_->ItemCount();
  if (n > 0 && n <= receiving_->ItemCount()) return receiving_->GetItemParaNo(n - 1);
  // The first run of a cell begins the cell's paragraph, also where its table began in the middle
  // of a paragraph of the cell around it: it takes the paragraph's properties then in force.
  if (receiving_ != target_) return ParaStyle(reader_.State().Para);
  return 0;
}

void TRtfBuild::AddDocItem(TCusDocElement* item, AnsiString text, TRTFIndex position) {
  std::unique_ptr<TCusDocElement> owned(item);
  if (position == JoinSegment) {
    item->SetContinuesPrev(true);
  } else if (position == opTextReturn) {
    item->SetLineBreakBefore(true);
  } else if (position == opNewSegment) {
    bool markerOrTable = item->StyleNo == kxsListMarker || (item->StyleNo < 0 && dynamic_cast<TInForm*>(item));
    if (!markerOrTable && !committingRow_) {
      TFlager* before = lastMarker_;
      InsertMarkerIfNumbered();
      if (lastMarker_ != before && lastMarkerPending_) item->SetContinuesPrev(true);
    }
  }
  if (pageBreakPending_ && pageBreakDoc_ == receiving_) {
    // The document's first item begins the first page: a break before it ("\page" before any
    // text) is no break, as a "\pagebb" there is none, and our writer writes none there.
    if (receiving_ != target_ || InsertIndex > 0) item->SetPageBreakBefore(true);
    pageBreakPending_ = false;
  }
  auto startsParagraph = [&](TkxCustomValue* doc, Integer before) {
    if (before <= 0 || doc->GetItem(before - 1)->QueryFlag(0))
      item->ItemOptions &= Byte(~(kxioSameAsPrev | kxioBR));
  };
  bool isCell = receiving_ != target_;
  if (isCell) {
    startsParagraph(receiving_, receiving_->ItemCount());
    owned.release();
    receiving_->AppendItem(text, item);
    if (item->StyleNo == kxsListMarker) receiving_->AddMarkerToList(receiving_->ItemCount() - 1);
    if (!tables_.empty()) tables_.back()->RowCommitted = false;
    return;
  }
  startsParagraph(target_, InsertIndex);
  if (firstItem_) {
    // Room for the items ahead, guessed from the input's size, so that the item list does not
    // grow (moving every entry) again and again while a long file is read.
    constexpr Int64 kRtfBytesPerItem = 32;
    const Int64 wanted = target_->ItemCount() + reader_.InputSize() / kRtfBytesPerItem;
    target_->ReserveItems(Integer(std::min<Int64>(wanted, 1 << 24)));
  }
  Integer index = InsertIndex;
  owned.release();
  const bool lastMarker = item == lastMarker_;
  bool inserted = target_->InsertItemAt(index, text, item);
  if (!inserted) {
    // The document refused the item and freed it: a list marker that waits for its list's
    // levels goes with it (inserting at the caret refuses a marker inside a paragraph).
    if (lastMarker) {
      lastMarker_ = nullptr;
      lastMarkerPending_ = false;
      // A marker refused at the caret is left out; the next item goes in at the caret.
      return;
    }
    if (firstItem_) {
      Aborted = true;
      throw EAbort("The document refused the content");
    }
    return;
  }
  item->AfterLoading(2);
  if (firstItem_) {
    firstItem_ = false;
    FirstInserted = index;
  }
  InsertIndex = index + 1;
}

void TRtfBuild::OnPageBreak() {
  // A table cell has no page of its own (tables break between rows, and a form feed in a cell
  // makes no break either): a "page" there is none, as a "pagebb" in a table is none. An item of
  // the cell that kept it would lose it at the next trip, which writes it as the paragraph's own.
  if (receiving_ != target_) return;
  pageBreakPending_ = true;
  pageBreakDoc_ = receiving_;
}

// ---------------------------------------------------------------------------------------------
// Hyperlinks.

bool TRtfBuild::InHyperlink() const {
  // Asked for every run: the instruction is looked at where it lies (blanks before it and one
  // backslash skipped), not copied.
  std::string_view inst = reader_.FieldInstruction();
  size_t at = 0;
  while (at < inst.size() && Byte(inst[at]) <= Byte(' ')) ++at;
  if (at < inst.size() && inst[at] == '\\') ++at;
  return inst.size() - at >= 9 && SameText(inst.substr(at, 9), "HYPERLINK");
}

namespace {

// "%xx" escapes of a link target's letters: a run of them that spells UTF-8 is read as UTF-8,
// another as bytes of the code page. An escape of an ASCII character ("%20" in a mail address)
// stays as it is: the address would not open without it.
WideString PercentDecodeLink(const WideString& text, Integer codePage) {
  auto hex = [](char16_t c) -> int {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
  };
  WideString out;
  for (size_t k = 0; k < text.size();) {
    std::string bytes;
    while (k + 2 < text.size() && text[k] == u'%' && hex(text[k + 1]) >= 8 && hex(text[k + 2]) >= 0) {
      bytes.push_back(char(hex(text[k + 1]) * 16 + hex(text[k + 2])));
      k += 3;
    }
    if (!bytes.empty()) {
      bool multiByte = false;
      out += IsWellFormedUtf8(bytes, &multiByte) && multiByte ? Utf8ToWide(bytes) : AnsiToWide(bytes, codePage);
      continue;
    }
    out.push_back(text[k++]);
  }
  return out;
}

}  // namespace

void TRtfBuild::ParseHyperlink(WideString& target, WideString& rest, WideString& tooltip, bool& newWindow) const {
  newWindow = false;
  // The instruction in UTF-16, so that a target keeps every letter; its syntax is ASCII.
  WideString inst = reader_.FieldInstructionW();
  const size_t first = inst.find_first_not_of(u" \t\r\n");
  inst = first == WideString::npos ? WideString() : inst.substr(first);
  while (!inst.empty() && (inst.back() == u' ' || inst.back() == u'\t' || inst.back() == u'\r' || inst.back() == u'\n'))
    inst.pop_back();
  if (!inst.empty() && inst[0] == u'\\') inst.erase(0, 1);
  size_t i = 9;
  // The first argument that is not a switch; the argument of "\l" names a place in the target.
  WideString place;
  auto argumentAt = [&inst](size_t from) {
    while (from < inst.size() && inst[from] == u' ') ++from;
    if (from >= inst.size()) return WideString();
    if (inst[from] == u'"') {
      const size_t close = inst.find(u'"', from + 1);
      return inst.substr(from + 1, (close == WideString::npos ? inst.size() : close) - from - 1);
    }
    const size_t end = inst.find(u' ', from);
    return inst.substr(from, (end == WideString::npos ? inst.size() : end) - from);
  };
  for (size_t k = 0; k + 1 < inst.size(); ++k) {
    if (inst[k] == u'"') {
      const size_t close = inst.find(u'"', k + 1);
      if (close == WideString::npos) break;
      k = close;
    } else if (inst[k] == u'\\' && inst[k + 1] == u'l' && (k + 2 >= inst.size() || inst[k + 2] == u' ')) {
      place = argumentAt(k + 2);
      break;
    }
  }
  while (i < inst.size()) {
    while (i < inst.size() && inst[i] == u' ') ++i;
    if (i >= inst.size()) break;
    if (inst[i] == u'"') {
      size_t end = inst.find(u'"', i + 1);
      if (end == WideString::npos) end = inst.size();
      target = inst.substr(i + 1, end - i - 1);
      i = std::min(inst.size(), end + 1);
      break;
    }
    size_t end = inst.find(u' ', i);
    if (end == WideString::npos) end = inst.size();
    if (inst[i] != u'\\') {
      target = inst.substr(i, end - i);
      i = end;
      break;
    }
    // A switch with an argument ("\l", "\o" ...) also skips the argument; the place of "\l" is
    // never the target, quoted or not. "\n", "\m" and "\h" take none.
    size_t next = end;
    while (next < inst.size() && inst[next] == u' ') ++next;
    const bool bare = end - i == 2 && (inst[i + 1] == u'n' || inst[i + 1] == u'm' || inst[i + 1] == u'h');
    if (bare) {
      i = end;
      continue;
    }
    if (next < inst.size() && inst[next] == u'"') {
      size_t close = inst.find(u'"', next + 1);
      end = close == WideString::npos ? inst.size() : close + 1;
    } else if (next < inst.size() && end - i == 2 && inst[i + 1] == u'l') {
      end = std::min(inst.size(), inst.find(u' ', next));
    }
    i = end;
  }
  const Integer cp = reader_.CodePage() ? reader_.CodePage() : CP_ACP;
  rest = i < inst.size() ? inst.substr(i) : WideString();
  for (size_t p; (p = target.find(u"\\\\")) != WideString::npos;) target.erase(p, 1);
  target = PercentDecodeLink(target, cp);
  if (!opts_.RelativeLinkMark.empty() && target.compare(0, opts_.RelativeLinkMark.size(), opts_.RelativeLinkMark) == 0)
    target.erase(0, opts_.RelativeLinkMark.size());
  // The target stays as the file gives it: a relative one is no address of the reading machine
  // (it is resolved, if ever, where the link is opened).
  if (!place.empty()) target += u"#" + place;
  // The tooltip: the text after "\o" outside quotes; "\n" there opens the link in a new window.
  bool quoted = false, tipRead = false;
  for (size_t k = 0; k + 1 < inst.size(); ++k) {
    if (inst[k] == u'"') quoted = !quoted;
    if (!quoted && inst[k] == u'\\' && inst[k + 1] == u'n' && (k + 2 >= inst.size() || inst[k + 2] == u' '))
      newWindow = true;
    if (!tipRead && !quoted && inst[k] == u'\\' && inst[k + 1] == u'o' && (k + 2 >= inst.size() || inst[k + 2] == u' ')) {
      size_t p = k + 2;
      while (p < inst.size() && inst[p] == u' ') ++p;
      WideString tip;
      if (p < inst.size() && inst[p] == u'"') {
        size_t close = inst.find(u'"', p + 1);
        tip = inst.substr(p + 1, (close == WideString::npos ? inst.size() : close) - p - 1);
      } else {
        size_t end = inst.find(u' ', p);
        tip = inst.substr(p, (end == WideString::npos ? inst.size() : end) - p);
      }
      tooltip = tip;
      tipRead = true;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Text styles.

Integer TRtfBuild::TextStyle(const TWordCharFormat& r, bool unicode) {
  if (opts_.TextStyleMode == daOld) return opts_.kxStringFormatIndex;
  const auto& fonts = reader_.Fonts();
  TWantedText w;
  w.Jump = InHyperlink();
  w.Unicode = unicode;
  const AnsiString* name = &w.Name;
  // A document without a font table writes its text in the document's own font: the first text
  // style's name and charset, and the run's size, marks and colours.
  const TFontEx* base = sheet_->kxTextFormats.GetCount() > 0 ? sheet_->kxTextFormats.GetItem(0) : nullptr;
  if (fonts.empty() && base) {
    name = &base->FontName;
    w.NameW = base->WholeFontName();
    w.Charset = Integer(base->Charset);
  }
  if (r.FontIndex >= 0 && r.FontIndex < Integer(fonts.size())) {
    const TmWordFont& font = fonts[size_t(r.FontIndex)];
    name = &font.Name;
    if (!GbkHoldsText(font.NameW)) w.NameW = font.NameW;
    // A name read from another code page is kept in the program's: the style's charset is the
    // one of that code page, so that the name and its charset go out together again. A name kept
    // whole keeps its font's charset.
    w.Charset = font.NameConverted && w.NameW.empty() ? Integer(GB2312_CHARSET) : font.Charset;
  }
  if (!r.FontNameOverride.empty()) {
    name = &r.FontNameOverride;
    w.NameW = r.FontNameOverrideW;
    if (*name == "Symbol" || *name == "Wingdings") w.Charset = 2;
  }
  Integer size = r.Size;
  if (r.VPosition == 1 || r.VPosition == 2) size = Integer(Round(size / 2.0));
  w.Size = std::clamp(size, 1, kMaxFontSize);
  w.Spacing = Px(r.Spacing);
  w.Style = ToFontStyles(r.Style);
  w.Caps = (r.StyleEx & 1) != 0;
  w.VPosition = r.VPosition;
  w.Scale = r.Scale;
  w.Color = r.Color;
  w.BackColor = r.BackColor;
  // Runs of a document repeat a few formats: the style found for a format is kept while the
  // style sheet has as many styles as then (a style added starts the memory afresh).
  const Integer count = sheet_->kxTextFormats.GetCount();
  if (count != textStyleMemoCount_ || textStyleMemo_.size() >= 64) {
    textStyleMemo_.clear();
    textStyleMemoCount_ = count;
  }
  for (const auto& m : textStyleMemo_)
    if (m.first.SameAs(w, *name)) return m.second;
  const Integer found = MatchTextStyle(w, *name);
  if (sheet_->kxTextFormats.GetCount() == count) {
    w.Name = *name;
    textStyleMemo_.emplace_back(std::move(w), found);
  }
  return found;
}

bool TRtfBuild::TWantedText::SameAs(const TWantedText& o, const AnsiString& otherName) const {
  return Size == o.Size && Color == o.Color && BackColor == o.BackColor && Style == o.Style &&
         Charset == o.Charset && Scale == o.Scale && Spacing == o.Spacing && Caps == o.Caps &&
         VPosition == o.VPosition && Unicode == o.Unicode && Jump == o.Jump && NameW == o.NameW &&
         Name == otherName;
}

Integer TRtfBuild::MatchTextStyle(const TWantedText& w, const AnsiString& name) {
  const bool h = w.Jump, unicode = w.Unicode;
  const Integer charset = w.Charset, size = w.Size, spacing = w.Spacing;
  const Integer vclass = w.VPosition == 1 ? 1 : w.VPosition == 2 ? 2 : 0;
  const TFontStyles style = w.Style;
  const bool caps = w.Caps;
  TFontExs& styles = sheet_->kxTextFormats;
  Integer n = styles.GetCount();
  auto jumpFits = [&](const TFontEx* s) { return h ? s->Jump : (!s->Jump || opts_.UseHypertextStyles); };
  if (opts_.TextStyleMode == daNew) {
    Int64 best = 0;
    Integer bestIndex = -1;
    for (Integer i = 0; i < n; ++i) {
      const TFontEx* s = styles.GetItem(i);
      if (s->Unicode != unicode || !jumpFits(s)) continue;
      Int64 score = 0;
      if (SameText(s->FontName, name) && s->WholeFontName() == w.NameW) score += 10000;
      if (Integer(s->Charset) == charset)
        score += 50000;
      else if (s->Charset == 1 || charset == 1)
        score += 12500;
      score += ValueSimilarity(size, s->Size, 10000);
      score += ColorSimilarity(s->Color, w.Color, 3333, 3000);
      score += ColorSimilarity(s->BackColor, w.BackColor, 10000, 50000);
      if (((s->StyleEx & fseUpper) != 0) == caps) score += 50000;
      for (TFontStyles b : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
        if ((s->DocuFormat & b) == (style & b)) score += 50000;
      if ((s->DocuFormat != 0) == (style != 0)) score += 50000;
      score += RoundToInt((1 - std::abs(double(s->CharScale) - w.Scale) / 100) * 300);
      score += ValueSimilarity(spacing, s->CharSpacing, 10000);
      if (SignClass(s->VShift) == vclass) score += 50000;
      if (s->StyleEx != 0) score /= 4;
      if (score > best) {
        best = score;
        bestIndex = i;
      }
    }
    return bestIndex < 0 ? 0 : bestIndex;
  }
  const Integer found = FindExactTextStyle(w, name);
  if (found >= 0) return found;
  TFontEx* s = styles.Add();
  s->Standard = false;
  s->Jump = h;
  s->Unicode = unicode;
  s->DocuFormat = style;
  s->Size = size;
  // The canvas takes a style's height from FontHeight: a new style is drawn at its size (points
  // at the 96 pixels per inch of document lengths), not at a new style's default height.
  s->FontHeight = -MulDiv(size, 96, 72);
  s->Color = w.Color;
  s->BackColor = w.BackColor;
  if (w.NameW.empty()) {
    s->FontName = name;
    s->FontNameW.clear();
  } else {
    s->SetFace(w.NameW);
  }
  s->Charset = TFontCharset(std::clamp(charset, 0, 255));
  s->CharScale = w.Scale;
  s->CharSpacing = spacing;
  s->VShift = w.VPosition == 1 ? -25 : w.VPosition == 2 ? 45 : 0;
  if (caps) s->StyleEx = fseUpper;
  return styles.GetCount() - 1;
}

bool TRtfBuild::TTextStyleKey::operator==(const TTextStyleKey& o) const {
  return Size == o.Size && Scale == o.Scale && Spacing == o.Spacing && VClass == o.VClass &&
         Color == o.Color && BackColor == o.BackColor && Style == o.Style &&
         Unicode == o.Unicode && Name == o.Name;
}

size_t TRtfBuild::TTextStyleKeyHash::operator()(const TTextStyleKey& k) const {
  size_t h = std::hash<std::string>()(k.Name);
  for (Int64 v : {Int64(k.Size), Int64(k.Scale), Int64(k.Spacing), Int64(k.VClass), Int64(k.Color),
                  Int64(k.BackColor), Int64(k.Style), Int64(k.Unicode)})
    h = h * 1000003u ^ std::hash<Int64>()(v);
  return h;
}

// The first style that a run of format W in font Name takes as it is: the values of the key
// equal, the charset equal (or the style's the default one), no extended style bit, and a
// hypertext style only inside a hyperlink (or when hypertext styles may take plain text).
Integer TRtfBuild::FindExactTextStyle(const TWantedText& w, const AnsiString& name) {
  TFontExs& styles = sheet_->kxTextFormats;
  const Integer n = styles.GetCount();
  if (n < textStylesIndexed_) {
    textStyleIndex_.clear();
    textStylesIndexed_ = 0;
  }
  // A whole name beyond GBK joins its GBK form in the key.
  auto keyOf = [](const AnsiString& fontName, const WideString& whole, Integer size, Integer scale,
                  Integer spacing, Integer vclass, TColor color, TColor back, TFontStyles style,
                  bool unicode) {
    AnsiString key = UpperCase(fontName);
    if (!whole.empty()) key += '\0' + WideToUtf8(whole);
    return TTextStyleKey{key, size, scale, spacing, vclass, color, back, style, unicode};
  };
  for (; textStylesIndexed_ < n; ++textStylesIndexed_) {
    const TFontEx* s = styles.GetItem(textStylesIndexed_);
    textStyleIndex_[keyOf(s->FontName, s->WholeFontName(), s->Size, s->CharScale, s->CharSpacing, SignClass(s->VShift),
                          s->Color, s->BackColor, s->DocuFormat, s->Unicode)]
        .push_back(textStylesIndexed_);
  }
  const Integer vclass = w.VPosition == 1 ? 1 : w.VPosition == 2 ? 2 : 0;
  const auto bucket = textStyleIndex_.find(
      keyOf(name, w.NameW, w.Size, w.Scale, w.Spacing, vclass, w.Color, w.BackColor, w.Style, w.Unicode));
  if (bucket == textStyleIndex_.end()) return -1;
  for (Integer i : bucket->second) {
    const TFontEx* s = styles.GetItem(i);
    if (Integer(s->Charset) != w.Charset && s->Charset != 1) continue;
    // An extended-style bit rules the style out, all capitals too (a new style of an
    // all-capitals run carries that bit).
    if (((s->StyleEx & fseUpper) != 0) != w.Caps || s->StyleEx != 0) continue;
    if (w.Jump ? !s->Jump : (s->Jump && !opts_.UseHypertextStyles)) continue;
    return i;
  }
  return -1;
}

// ---------------------------------------------------------------------------------------------
// Paragraph styles.

namespace {

struct TWantedPara {
  Integer Left = 0, Right = 0, First = 0, Before = 0, After = 0;
  TPHAlignment Align = phaLeft;
  TKxBiDiMode Direction = kxbdLToR;
  TColor Back = clNone;
  bool Keep = false, KeepNext = false;
  Integer Percent = 100;
  struct Tab {
    Integer Position;
    TCharSpecialAlign Align;
    AnsiString Leader;
  };
  std::vector<Tab> Tabs;
  bool HasBorder = false;
  TTextBorder Kind = tbZero;
  Integer Width = 0, Internal = 0;
  TColor Color = clNone;
  bool Visible[4] = {false, false, false, false};  // left, top, right, bottom
  Integer Pad[4] = {0, 0, 0, 0};
  Integer Thickness = 0;
};

Integer BorderThickness(Integer kind, Integer width, Integer internal) {
  switch (kind) {
    case 1: return width;
    case 2: return 2 * width + internal;
    case 3: return 3 * width + 2 * internal;
    case 5:
    case 6: return 3 * width + internal;
    default: return 0;
  }
}

}  // namespace

// A list paragraph whose left and first-line indents are its list level's: writers repeat the
// level's indents on every paragraph of the list, for readers that know no lists. The marker's
// level shows them, so they are not the paragraph's own (a paragraph style of its own for each
// level would come with every read of such a file).
bool TRtfBuild::IndentsAreListLevels(const TWordSegInfo& q) const {
  if (opts_.ParaStyleMode != dakyNew || (q.Numbering && q.Numbering->Level > 0)) return false;
  if (q.ListOverride < 0 || q.ListOverride >= Integer(reader_.Overrides().size())) return false;
  const TWordsD& o = reader_.Overrides()[size_t(q.ListOverride)];
  if (o.ListIndex < 0 || o.ListIndex >= Integer(reader_.Lists().size())) return false;
  const auto& levels = reader_.Lists()[size_t(o.ListIndex)].Levels;
  if (levels.empty()) return false;
  const size_t level = std::min(size_t(std::clamp(q.ListLevel, 0, kMaxRtfListLevels - 1)), levels.size() - 1);
  return q.LeftIndent == levels[level].LeftIndent && q.FirstIndent == levels[level].FirstIndent;
}

// A paragraph's line spacing as a percentage of its line: "\\slN\\slmult1" N / 240 lines; "\\slN"
// alone a line at least N twips high and "\\sl-N" one exactly N twips high, as a share of the
// single line of 240 twips (12 points), at least that line for "at least"; "\\sl0" the automatic
// spacing, a single line. A spacing below half a line is shown single (ShownLinePercent) and
// read so. Rounded as the writer rounds the percentage to twips: a spacing read and written
// settles.
namespace {
Integer RtfLinePercent(const TWordSegInfo& q) {
  const Int64 percent = (std::llabs(Int64(q.LineSpacing)) * 100 + 120) / 240;
  if (percent < 50 || (!q.LineMultiple && q.LineSpacing > 0 && percent < 100)) return 100;
  return Integer(std::min<Int64>(percent, kMaxLineSpacingPercent));
}
}  // namespace

Integer TRtfBuild::ParaStyle(const TWordSegInfo& q) {
  if (opts_.ParaStyleMode == daOld) return opts_.ParaStyleNo;
  TWantedPara w;
  const bool levelIndents = IndentsAreListLevels(q);
  w.Left = levelIndents ? 0 : Px(q.LeftIndent);
  w.Right = Px(q.RightIndent);
  w.First = levelIndents ? 0 : Px(q.FirstIndent);
  w.Before = Px(q.SpaceBefore);
  w.After = Px(q.SpaceAfter);
  w.Align = TPHAlignment(RtfSideAlignment(std::min<Byte>(q.Alignment, 3), q.RightToLeft));
  w.Direction = q.RightToLeft ? kxbdRToL : kxbdLToR;
  w.Back = q.BackColor;
  w.Keep = q.Keep;
  w.KeepNext = q.KeepNext;
  w.Percent = RtfLinePercent(q);
  for (const auto& t : q.Tabs) w.Tabs.push_back({Px(t.Position), TabAlign(t.Kind), TabLeader(t.Leader)});
  if (q.Borders.AnyKind()) {
    const auto& sides = q.Borders.Sides;
    for (int i = 0; i < 4; ++i) {
      w.Pad[i] = Px(sides[size_t(i)].Spacing);
      w.Visible[i] = sides[size_t(i)].Kind != 0;
    }
    int main = sides[1].Kind ? 1 : sides[0].Kind ? 0 : sides[3].Kind ? 3 : 2;
    const TWordFBorderLine& b = sides[size_t(main)];
    bool flag = main == 2 || main == 3;
    double wp = b.Width * factor_;
    Integer W = Px(b.Width);
    Integer kind = 0, width = 0, internal = 0;
    auto half = [&](double v) { return RoundToInt(v); };
    switch (b.Kind) {
      case 0: break;
      case 1: case 3: case 5: case 6: case 8: case 9: case 10: case 21: case 23: case 24: case 26: case 27:
        kind = 1; width = W; break;
      case 2: kind = 1; width = half(wp * 2); break;
      case 4: case 22: kind = 2; width = W; internal = 2 * W - 1; break;
      case 7: kind = 1; width = 1; break;
      case 11: kind = 3; width = W; internal = 2 * W - 1; break;
      case 12: { Integer a = half(wp / 2); kind = flag ? 5 : 6; width = a; internal = a + (a + 1) / 2; break; }
      case 13: { Integer a = half(wp * 3 / 8) + 1; kind = flag ? 6 : 5; width = a; internal = a + (a + 1) / 2; break; }
      case 14: { Integer a = half(wp / 3); kind = 3; width = a; internal = 2 * a - 1; break; }
      case 15: { Integer a = half(wp / 2); kind = flag ? 5 : 6; width = a; internal = 2 * a + (a + 1) / 2; break; }
      case 16: { Integer a = half(wp / 2); kind = flag ? 6 : 5; width = a; internal = 2 * a + (a + 1) / 2; break; }
      case 17: { Integer a = half(wp / 2); kind = 3; width = a; internal = 3 * a - 1; break; }
      case 18: kind = flag ? 5 : 6; width = 1; internal = W + 1; break;
      case 19: kind = flag ? 6 : 5; width = 1; internal = W + 1; break;
      case 20: kind = 3; width = 1; internal = W; break;
      default: break;
    }
    if (kind != 0) {
      w.HasBorder = true;
      w.Kind = TTextBorder(kind);
      w.Width = width;
      w.Internal = internal;
      // A border without a colour of its own ("\\brdrcf") is the automatic colour.
      w.Color = b.Color == clNone ? clWindowText : b.Color;
      w.Thickness = BorderThickness(kind, width, internal);
      w.Left = std::max(w.Left, w.Pad[0] + w.Thickness - 1);
      w.Before = std::max(w.Before, w.Pad[1] + w.Thickness - 1);
      w.Right = std::max(w.Right, w.Pad[2] + w.Thickness - 1);
      w.After = std::max(w.After, w.Pad[3] + w.Thickness - 1);
    }
  }
  TParagras& styles = sheet_->kxSegFormats;
  Integer n = styles.GetCount();
  auto lineFits = [&](const TParagra* s) {
    if (s->LineSpacingType == 1) return s->LineSpacing < 2 && w.Percent <= 100;
    return s->ShownLinePercent() == w.Percent;
  };
  auto tabsEqual = [&](const TParagra* s) {
    if (sheet_->SpacesInTab > 0) return true;
    const TKxCharEights* tabs = s->Tabs();
    if (tabs->Count() != Integer(w.Tabs.size())) return false;
    for (Integer i = 0; i < tabs->Count(); ++i) {
      const TKxCharEight* t = tabs->Tab(i);
      if (t->GetPosition() != w.Tabs[size_t(i)].Position || t->Align != w.Tabs[size_t(i)].Align ||
          t->Leader != w.Tabs[size_t(i)].Leader)
        return false;
    }
    return true;
  };
  auto bordersEqual = [&](const TParagra* s) {
    const TBorder* b = s->GetBorder();
    if (!w.HasBorder) return b->DocuFormat == tbZero;
    if (b->DocuFormat != w.Kind || b->Width != w.Width || b->Color != w.Color) return false;
    if (w.Kind != 1 && b->InternalWidth != w.Internal) return false;
    const TBoderVisible* v = b->VisibleBorders();
    if (v->Left != w.Visible[0] || v->Top != w.Visible[1] || v->Right != w.Visible[2] || v->Bottom != w.Visible[3])
      return false;
    const TSquare* o = b->BorderOffsets();
    return o->Left == w.Pad[0] && o->Top == w.Pad[1] && o->Right == w.Pad[2] && o->Bottom == w.Pad[3];
  };
  if (opts_.ParaStyleMode == daNew) {
    Int64 best = INT64_MIN;
    Integer bestIndex = 0;
    for (Integer i = 0; i < n; ++i) {
      const TParagra* s = styles.GetItem(i);
      const TBorder* b = s->GetBorder();
      Integer ts = b->DocuFormat != tbZero ? BorderThickness(b->DocuFormat, b->Width, b->InternalWidth) : 0;
      Int64 score = 0;
      score += ValueSimilarity(w.Left + ts, s->LeftIndent, 1000);
      score += ValueSimilarity(w.Right + ts, s->RightIndent, 1000);
      score += ValueSimilarity(w.First, s->FirstIndent, 1000);
      score += ValueSimilarity(w.Before + ts, s->kxGapBefore, 1000);
      score += ValueSimilarity(w.After + ts, s->SpaceAfter, 1000);
      score += ColorSimilarity(s->dbBackground()->Color, w.Back, 10000, 50000);
      if (s->Alignment == w.Align) score += 50000;
      if (s->BiDiMode == w.Direction) score += 10000;
      if (((s->kxDocOptions & saAllSegment) != 0) == w.Keep) score += 500;
      if (((s->kxDocOptions & saSegments) != 0) == w.KeepNext) score += 500;
      if (s->LineSpacingType == 1)
        score += s->LineSpacing > 1 ? -20000 : (w.Percent <= 100 ? 5000 : 0);
      else
        score += ValueSimilarity(w.Percent, std::max(s->LineSpacing, 100), 5000);
      if (w.HasBorder) {
        const TBoderVisible* v = b->VisibleBorders();
        const TSquare* o = b->BorderOffsets();
        const bool vis[4] = {v->Left, v->Top, v->Right, v->Bottom};
        const Integer off[4] = {o->Left, o->Top, o->Right, o->Bottom};
        for (int side = 0; side < 4; ++side) {
          score += ValueSimilarity(w.Pad[side], off[side], 1000);
          if (w.Visible[side]) {
            if (b->DocuFormat != tbZero && vis[side])
              score += Int64(ValueSimilarity(w.Width, b->Width, 1000)) +
                       ValueSimilarity(w.Internal, b->InternalWidth, 1000) +
                       ColorSimilarity(b->Color, w.Color, 3333, 3000) +
                       (b->DocuFormat == w.Kind ? 6000 : 5000);
          } else if (b->DocuFormat == tbZero || !vis[side]) {
            score += 20000;
          }
        }
        if (sheet_->SpacesInTab <= 0) {
          const TKxCharEights* tabs = s->Tabs();
          Integer nt = Integer(w.Tabs.size()), mt = tabs->Count(), k = std::min(nt, mt);
          for (Integer t = 0; t < k; ++t) {
            score += ValueSimilarity(w.Tabs[size_t(t)].Position, tabs->Tab(t)->GetPosition(), 200);
            if (tabs->Tab(t)->Align == w.Tabs[size_t(t)].Align) score += 100;
            if (tabs->Tab(t)->Leader == w.Tabs[size_t(t)].Leader) score += 50;
          }
          score += Int64(k) * 800 - Int64(nt) * 400 - Int64(mt) * 400;
        }
      } else if (b->DocuFormat == tbZero) {
        score += 20000;
      }
      if (score > best) {
        best = score;
        bestIndex = i;
      }
    }
    return bestIndex;
  }
  for (Integer i = 0; i < n; ++i) {
    const TParagra* s = styles.GetItem(i);
    if (s->Alignment != w.Align || s->LeftIndent != w.Left || s->RightIndent != w.Right ||
        s->FirstIndent != w.First || s->kxGapBefore != w.Before || s->SpaceAfter != w.After)
      continue;
    if (s->dbBackground()->Color != w.Back || s->BiDiMode != w.Direction) continue;
    if (((s->kxDocOptions & saAllSegment) != 0) != w.Keep) continue;
    if (((s->kxDocOptions & saSegments) != 0) != w.KeepNext) continue;
    if (!lineFits(s) || !tabsEqual(s) || !bordersEqual(s)) continue;
    return i;
  }
  TParagra* s = styles.Add();
  s->Standard = false;
  s->Alignment = w.Align;
  s->BiDiMode = w.Direction;
  s->LeftIndent = w.Left;
  s->RightIndent = w.Right;
  s->FirstIndent = w.First;
  s->kxGapBefore = w.Before;
  s->SpaceAfter = w.After;
  s->dbBackground()->Color = w.Back;
  s->LineSpacing = w.Percent;
  s->kxDocOptions = TSegmentActions((w.Keep ? saAllSegment : 0) | (w.KeepNext ? saSegments : 0));
  for (const auto& t : w.Tabs) {
    TKxCharEight* tab = s->Tabs()->Add();
    tab->SetPosition(t.Position);
    tab->Align = t.Align;
    tab->Leader = t.Leader;
  }
  if (w.HasBorder) {
    TBorder* b = s->GetBorder();
    b->DocuFormat = w.Kind;
    b->Width = w.Width;
    b->InternalWidth = w.Internal;
    b->Color = w.Color;
    b->VisibleBorders()->Left = w.Visible[0];
    b->VisibleBorders()->Top = w.Visible[1];
    b->VisibleBorders()->Right = w.Visible[2];
    b->VisibleBorders()->Bottom = w.Visible[3];
    b->BorderOffsets()->Left = w.Pad[0];
    b->BorderOffsets()->Top = w.Pad[1];
    b->BorderOffsets()->Right = w.Pad[2];
    b->BorderOffsets()->Bottom = w.Pad[3];
  } else {
    s->GetBorder()->DocuFormat = tbZero;
  }
  return styles.GetCount() - 1;
}

Integer TRtfBuild::TableParaStyle(Byte alignment, Integer indent) {
  if (opts_.ParaStyleMode == daOld) return opts_.ParaStyleNo;
  if (opts_.ParaStyleMode == daNew) return 0;
  if (alignment == 0 && indent == 0 && tableParaCache_ >= 0) return tableParaCache_;
  TParagras& styles = sheet_->kxSegFormats;
  TPHAlignment a = TPHAlignment(std::min<Byte>(alignment, 3));
  Integer result = -1;
  if (styles.GetCount() == 0) styles.Add();
  const TParagra* zero = styles.GetItem(0);
  if (zero->LeftIndent == indent && zero->RightIndent == 0 && zero->FirstIndent == 0 && zero->Alignment == a) {
    result = 0;
  } else {
    TParagra* copy = styles.Add();
    copy->Assign(zero);
    copy->RightIndent = copy->FirstIndent = 0;
    copy->LeftIndent = indent;
    copy->Alignment = a;
    copy->Standard = false;
    Integer last = styles.GetCount() - 1;
    for (Integer i = 0; i < last; ++i)
      if (styles.GetItem(i)->IsEqual(copy, false, true)) {
        result = i;
        break;
      }
    if (result >= 0)
      styles.Delete(last);
    else
      result = last;
  }
  if (alignment == 0 && indent == 0) tableParaCache_ = result;
  return result;
}

// ---------------------------------------------------------------------------------------------
// Lists.

namespace {

// A level's number format ("第%s条") from its level text: the number places (0 to 8) become
// "%s" and "%n:s", the other characters stay. A level text of Unicode characters ("\u" escapes)
// gives them all (SetLevelFormat keeps a form that the program's code page holds beside it); a
// level text of bytes stays in bytes. A level without a number shows its text alone.
// A place of a level deeper than the level's own (no number stands there yet) shows the level's
// own number.
void PlaceLevelNumber(std::string& fmt, const TWordsE& level, Integer c, Integer own) {
  if (level.NumberType == 7) return;
  if (c > own) {
    fmt += "%" + std::to_string(own) + ":s";
    return;
  }
  fmt += c == 0 ? std::string("%s") : "%" + std::to_string(c) + ":s";
}

WideString LevelFormatW(const TWordsE& level, Integer own) {
  const WideString& text = level.LevelTextW;
  WideString fmt;
  for (size_t k = 1; k < text.size(); ++k) {
    if (text[k] <= 9) {
      std::string place;
      PlaceLevelNumber(place, level, text[k], own);
      fmt += Utf8ToWide(place);
    } else {
      fmt.push_back(text[k]);
    }
  }
  return fmt;
}

void SetLevelFormat(TNodeLevel& nl, const TWordsE& level, Integer own) {
  if (level.HasLevelTextW) return nl.SetText(LevelFormatW(level, own));
  std::string fmt;
  const AnsiString& text = level.LevelText;
  for (size_t k = 1; k < text.size(); ++k) {
    const Byte c = Byte(text[k]);
    if (c <= 9)
      PlaceLevelNumber(fmt, level, c, own);
    else
      fmt.push_back(char(c));
  }
  nl.FormatString = fmt;
  nl.FormatStringW.clear();
}

// The code page of a level text given in bytes: its font's own ("cpg"), else its font's charset's
// (a charset of a code page, not ANSI's, the default's or a symbol font's), else the document's;
// 0 for a symbol font, whose bytes are its own characters. "codes" says that the bytes are to be
// read as their codes: a font of the symbol charset whose face painting has no table for (a
// bullet "\'b7" in it is U+00B7, as in the body text); the bytes of a face with a table stay
// bytes, which painting and the text export map through it.
Integer LevelTextCodePage(Integer fontIndex, const std::vector<TmWordFont>& fonts, Integer documentPage,
                          bool& codes) {
  codes = false;
  if (fontIndex >= 0 && fontIndex < Integer(fonts.size())) {
    const TmWordFont& font = fonts[size_t(fontIndex)];
    const bool tableFace = SymbolFontOf(font.Name, Byte(font.Charset)) != TSymbolFont::None;
    codes = font.Charset == SYMBOL_CHARSET && !tableFace;
    if (font.Charset == SYMBOL_CHARSET || tableFace) return 0;
    if (font.CodePage > 0) return font.CodePage;
    const Integer charsetPage = RtfCharsetCodePage(font.Charset);
    if (font.Charset > DEFAULT_CHARSET && charsetPage >= 100) return charsetPage;
  }
  return documentPage > 0 ? documentPage : CP_ACP;
}

// A level text read from the runs it came in, in the level's code page (0: a symbol font, whose
// bytes are its own characters): a double-byte character ("\'b5\'da", 第 in GBK) is read whole,
// also between "\u" letters, and the length counts characters. The length and the number places
// (bytes below 32) stay as they are. A text of ASCII bytes stays as it came; a text of bytes alone
// in the program's code page stays in bytes (cut at its characters), and so does one whose bytes
// the code page does not read, and one of a symbol font unless its bytes are read as their codes.
void ReadLevelTextInCodePage(TWordsE& level, Integer codePage, bool codes) {
  bool letters = false, high = false;
  for (const auto& run : level.LevelTextRuns) {
    letters = letters || !run.Letters.empty();
    high = high || std::any_of(run.Bytes.begin(), run.Bytes.end(), [](char c) { return Byte(c) >= 0x80; });
  }
  if (!letters && (!high || (codePage == 0 && !codes))) return;
  WideString text;
  bool unread = false;
  for (const auto& run : level.LevelTextRuns) {
    const std::string& bytes = run.Bytes;
    for (size_t k = 0; k < bytes.size();) {
      if (Byte(bytes[k]) < 0x20 || codePage == 0) {
        text.push_back(char16_t(Byte(bytes[k++])));
        continue;
      }
      size_t end = k;
      while (end < bytes.size() && Byte(bytes[end]) >= 0x20) ++end;
      const std::string_view piece = std::string_view(bytes).substr(k, end - k);
      size_t unconvertible = 0;
      WideString read;
      try {
        read = AnsiToWide(piece, codePage, &unconvertible);
      } catch (const std::exception&) {
        unconvertible = 1;  // a code page this machine cannot convert
      }
      if (unconvertible > 0) {
        unread = true;
        read.clear();
        for (char c : piece) read.push_back(char16_t(Byte(c)));
      }
      text += read;
      k = end;
    }
    text += run.Letters;
  }
  if (text.empty()) return;
  text.resize(std::min(text.size(), size_t(text[0]) + 1));
  if (!letters && unread) return;
  if (!letters && (codePage == CP_ACP || codePage == CP_GBK)) {
    level.LevelText = WideToAnsi(text, CP_ACP);
    return;
  }
  level.LevelTextW = text;
  level.HasLevelTextW = true;
}

// The text before or after an old-style number ("\pntxtb", "\pntxta"), from the runs it came
// in: bytes in the code page LevelTextCodePage gives for its font, read into characters, and the
// "\u" letters as they are. False where the bytes stay as they are: a symbol font with a table of
// its own (painting maps them), or bytes the code page does not read.
bool ReadNumberTextInCodePage(const std::vector<TRtfTextRun>& runs, Integer codePage, bool codes,
                              WideString& text) {
  text.clear();
  if (codePage == 0 && !codes) return false;
  for (const TRtfTextRun& run : runs) {
    if (codes) {
      for (char c : run.Bytes) text.push_back(char16_t(Byte(c)));
    } else if (!run.Bytes.empty()) {
      size_t unconvertible = 0;
      try {
        text += AnsiToWide(run.Bytes, codePage, &unconvertible);
      } catch (const std::exception&) {
        return false;  // a code page this machine cannot convert
      }
      if (unconvertible > 0) return false;
    }
    text += run.Letters;
  }
  return true;
}

// A number format whose characters the RTF's code page could not hold came as "?" ("?%1?": the
// level text of "第一条" in a single-byte code page) or as an ASCII stand-in ("(%1)" for
// "（一）"); the paragraph's own number text has them. The format is matched against that text:
// a literal against the same character or the full-width one it stands in for, a "?" against
// any one character, a number place against one or more characters of any kind (a list may count
// in a script that the list style shows in decimal). When the whole text matches, each "?" and
// stand-in takes the character it met. False when nothing changed.
bool FillLostCharacters(WideString& format, WideString shown) {
  const WideString pattern = format;
  auto trim = [](WideString& s) {
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.pop_back();
    size_t lead = 0;
    while (lead < s.size() && (s[lead] == u' ' || s[lead] == u'\t')) ++lead;
    s.erase(0, lead);
  };
  trim(shown);
  // The format's parts: a character, or a number place ("%s", "%n:s") kept as written.
  struct TPart {
    char16_t Char = 0;
    WideString Place;
  };
  std::vector<TPart> parts;
  for (size_t k = 0; k < pattern.size(); ++k) {
    if (pattern[k] != u'%') {
      parts.push_back({pattern[k], WideString()});
      continue;
    }
    const size_t end = pattern.find(u's', k);
    if (end == WideString::npos) return false;
    parts.push_back({0, pattern.substr(k, end - k + 1)});
    k = end;
  }
  auto standsFor = [](char16_t p, char16_t c) {
    return p == u'?' || (p >= 0x21 && p <= 0x7E && c == char16_t(p + 0xFEE0)) ||
           (p == u' ' && c == 0x3000);
  };
  // Matching from the end of each number place's shortest run on, with the part and text
  // positions that cannot match remembered, so that a text is matched once at most per pair.
  const size_t n = shown.size();
  std::vector<size_t> placeEnd(parts.size(), 0);
  std::vector<char> failed((parts.size() + 1) * (n + 1), 0);
  std::function<bool(size_t, size_t)> match = [&](size_t k, size_t at) -> bool {
    if (k == parts.size()) return at == n;
    char& known = failed[k * (n + 1) + at];
    if (known) return false;
    const TPart& part = parts[k];
    bool ok = false;
    if (!part.Place.empty()) {
      for (size_t end = at + 1; end <= n && !ok; ++end) {
        placeEnd[k] = end;
        ok = match(k + 1, end);
      }
    } else if (at < n) {
      const char16_t c = shown[at];
      ok = (part.Char == c || standsFor(part.Char, c) || (part.Char == u' ' && c == u'\t')) &&
           match(k + 1, at + 1);
    }
    known = ok ? 0 : 1;
    return ok;
  };
  if (!match(0, 0)) return false;
  WideString filled;
  bool changed = false;
  size_t at = 0;
  for (size_t k = 0; k < parts.size(); ++k) {
    if (!parts[k].Place.empty()) {
      filled += parts[k].Place;
      at = placeEnd[k];
      continue;
    }
    const char16_t c = shown[at++];
    if (parts[k].Char != c && standsFor(parts[k].Char, c)) {
      filled.push_back(c);
      changed = true;
    } else {
      filled.push_back(parts[k].Char);
    }
  }
  if (!changed || filled == format) return false;
  format = filled;
  return true;
}

}  // namespace

// Where a list level's text begins after its number (pixels): at the level's tab stop; a level
// that follows its number with a tab and names no stop puts its text at its left indent, the
// hanging indent's implicit stop, and, when the number stands at or right of that indent, at the
// next default stop after the number's place.
Integer TRtfBuild::ListTextPosition(const TWordsE& lv) const {
  if (lv.TabGiven || lv.Follow != 0) return Px(lv.TabPosition);
  const Integer left = Px(lv.LeftIndent), marker = left + Px(lv.FirstIndent);
  if (left > marker) return left;
  const Integer step = std::max<Integer>(1, sheet_->DefTabWidth);
  return (Div(marker, step) + 1) * step;
}

// A list style of an RTF list's levels, added to the sheet. Levels past the last that differs
// from the one before it repeat that one (a list of fewer than nine levels is written with nine,
// the last repeated): a marker of a deeper level shows the last level the style has, so the style
// keeps only the levels that say something.
TCusDataList* TRtfBuild::AddListStyleOf(const TWords& rl) {
  const auto& fonts = reader_.Fonts();
  TCusDataList* list = sheet_->kxListFormats.Add();
  list->Standard = false;
  for (TWordsE lv : rl.Levels) {
    bool codes = false;
    const Integer levelPage = LevelTextCodePage(lv.FontIndex, fonts, reader_.CodePage(), codes);
    ReadLevelTextInCodePage(lv, levelPage, codes);
    TNodeLevel* nl = list->Levels()->Add();
    nl->ListType = ListTypeOf(lv.NumberType);
    SetLevelFormat(*nl, lv, list->Levels()->Count() - 1);
    // A bullet level whose text holds a number place has no sign of its own: it shows a bullet.
    const bool placeInBullet =
        lv.NumberType == 6 &&
        (lv.HasLevelTextW ? std::any_of(lv.LevelTextW.begin() + std::min<size_t>(1, lv.LevelTextW.size()),
                                        lv.LevelTextW.end(), [](char16_t c) { return c <= 9; })
                          : std::any_of(lv.LevelText.begin() + std::min<size_t>(1, lv.LevelText.size()),
                                        lv.LevelText.end(), [](char c) { return Byte(c) <= 9; }));
    if (placeInBullet) {
      nl->ListType = rtA7;
      nl->SetText(WideString(1, u'\u2022'));
    }
    // A bullet of Unicode characters: a picture font's private-use code is its byte; one
    // character, or characters the code page lacks (an emoji is two units), are a Unicode bullet.
    if (!placeInBullet && lv.NumberType == 6 && lv.HasLevelTextW && lv.LevelTextW.size() >= 2) {
      const WideString text = lv.LevelTextW.substr(1);
      const char16_t c = text[0];
      std::string fontName;
      if (lv.FontIndex >= 0 && lv.FontIndex < Integer(fonts.size())) fontName = LowerCase(fonts[size_t(lv.FontIndex)].Name);
      if (text.size() == 1 && ((fontName == "symbol" && c >= 0xF0A1 && c <= 0xF0FE) ||
                               (fontName == "wingdings" && c >= 0xF021 && c <= 0xF0FF))) {
        nl->FormatString = std::string(1, char(c - 0xF000));
        nl->FormatStringW.clear();
        nl->ListType = rtTwo;
      } else if (text.size() == 1 || !CodePageHoldsText(CP_ACP, text)) {
        nl->FormatStringW = text;
        nl->ListType = rtA7;
      }
    }
    nl->MarkerAlignment = lv.Alignment == 1 ? fpsB : lv.Alignment == 2 ? fpsAB : fpsA;
    Integer fi = lv.FontIndex >= 0 ? lv.FontIndex : 0;
    if (fi < Integer(fonts.size())) {
      nl->GetFont()->SetName(fonts[size_t(fi)].Name);
      nl->GetFont()->SetCharset(TFontCharset(std::clamp(fonts[size_t(fi)].Charset, 0, 255)));
    }
    nl->GetFont()->SetStyle(ToFontStyles(lv.Style));
    nl->GetFont()->SetColor(lv.Color);
    nl->GetFont()->SetSize(std::clamp(lv.Size, 1, kMaxFontSize));
    nl->LeftIndent = Px(lv.LeftIndent);
    nl->MarkerIndent = Px(lv.FirstIndent) + nl->LeftIndent;
    nl->FirstIndent = ListTextPosition(lv) - nl->LeftIndent;
    // A level that shows no number (a bullet, none) counts nothing: it keeps no start.
    nl->StartFrom = nl->IsNumberText() ? lv.Start : 1;
    if (lv.NoRestart) nl->kxDocOptions &= Byte(~loReBegin);
    if (lv.Legal) nl->kxDocOptions |= loValue;
  }
  TNodeLevels* levels = list->Levels();
  while (levels->Count() > 1 && levels->Level(levels->Count() - 1)->IsEqual(*levels->Level(levels->Count() - 2)))
    levels->Delete(levels->Count() - 1);
  return list;
}

// The first of the sheet's first Count list styles that no RTF list of this read took and that
// has the levels of Wanted (at least as many, each alike); -1 when none.
Integer TRtfBuild::UntakenListStyleLike(const TCusDataList& wanted, Integer count) {
  TCusDataLists& lists = sheet_->kxListFormats;
  for (Integer i = 0; i < count; ++i) {
    if (i < Integer(listStyleTaken_.size()) && listStyleTaken_[size_t(i)]) continue;
    const TCusDataList* ex = lists.GetItem(i);
    if (ex->Levels()->Count() < wanted.Levels()->Count()) continue;
    bool same = true;
    for (Integer k = 0; k < wanted.Levels()->Count() && same; ++k) {
      const TNodeLevel* a = wanted.Levels()->Level(k);
      const TNodeLevel* b = ex->Levels()->Level(k);
      same = a->ListType == b->ListType && a->StartFrom == b->StartFrom &&
             a->MarkerAlignment == b->MarkerAlignment && a->LeftIndent == b->LeftIndent &&
             a->MarkerIndent == b->MarkerIndent && a->FirstIndent == b->FirstIndent &&
             (a->kxDocOptions & (loReBegin | loValue)) == (b->kxDocOptions & (loReBegin | loValue)) &&
             a->FormatStringW == b->FormatStringW &&
             (a->ListType == rtA7 || a->FormatString == b->FormatString);
      if (same && b->FontIfAny()) {
        const TPSiguFont* fa = const_cast<TNodeLevel*>(a)->GetFont();
        const TPSiguFont* fb = b->FontIfAny();
        same = fa->GetStyle() == fb->GetStyle() && fa->GetColor() == fb->GetColor() &&
               fa->GetSize() == fb->GetSize() && LowerCase(fa->GetName()) == LowerCase(fb->GetName());
      }
    }
    if (same) return i;
  }
  return -1;
}

// The earlier RTF list whose numbering an RTF list restarts, -1 when none: our writer writes a
// restart as a list of its own (every reader numbers it apart) under the template id of the list
// it restarts, with the same levels; only the start values differ.
Integer TRtfBuild::ListRestarted(Integer rtfList) const {
  const auto& rtfLists = reader_.Lists();
  const TWords& copy = rtfLists[size_t(rtfList)];
  if (!copy.HasTemplateId) return -1;
  auto alike = [](const TWordsE& a, const TWordsE& b) {
    return a.NumberType == b.NumberType && a.FontIndex == b.FontIndex && a.Indent == b.Indent &&
           a.Space == b.Space && a.Style == b.Style && a.Color == b.Color && a.Alignment == b.Alignment &&
           a.Given == b.Given && a.Size == b.Size && a.Old == b.Old && a.Legal == b.Legal &&
           a.NoRestart == b.NoRestart && a.LevelText == b.LevelText && a.LevelNumbers == b.LevelNumbers &&
           a.HasLevelTextW == b.HasLevelTextW && a.LevelTextW == b.LevelTextW && a.Follow == b.Follow &&
           a.LeftIndent == b.LeftIndent && a.FirstIndent == b.FirstIndent && a.TabPosition == b.TabPosition &&
           a.SizeGiven == b.SizeGiven;
  };
  for (Integer k = 0; k < rtfList; ++k) {
    const TWords& original = rtfLists[size_t(k)];
    if (!original.HasTemplateId || original.TemplateId != copy.TemplateId ||
        original.Levels.size() != copy.Levels.size() || original.Simple != copy.Simple)
      continue;
    if (std::equal(original.Levels.begin(), original.Levels.end(), copy.Levels.begin(), alike)) return k;
  }
  return -1;
}

// The list style of an RTF list, found or made when a paragraph first uses the list: a list that
// no paragraph uses adds no list style. An RTF list takes the first list style that no other RTF
// list of this read took and that equals it, or a new one; a list that restarts another's
// numbering takes that one's.
Integer TRtfBuild::MappedList(Integer rtfList) {
  const auto& rtfLists = reader_.Lists();
  if (rtfList < 0 || rtfList >= Integer(rtfLists.size())) return -1;
  if (rtfListMap_.size() < rtfLists.size()) rtfListMap_.resize(rtfLists.size(), -1);
  if (rtfListMap_[size_t(rtfList)] >= 0) return rtfListMap_[size_t(rtfList)];
  const Integer restarted = ListRestarted(rtfList);
  if (restarted >= 0) {
    if (restartingList_.size() < rtfLists.size()) restartingList_.resize(rtfLists.size(), false);
    restartingList_[size_t(rtfList)] = true;
    rtfListMap_[size_t(rtfList)] = MappedList(restarted);
    return rtfListMap_[size_t(rtfList)];
  }
  TCusDataLists& lists = sheet_->kxListFormats;
  const TCusDataList* wanted = AddListStyleOf(rtfLists[size_t(rtfList)]);
  const Integer added = lists.GetCount() - 1;
  Integer found = UntakenListStyleLike(*wanted, added);
  if (found >= 0)
    lists.Delete(added);
  else
    found = added;
  if (listStyleTaken_.size() <= size_t(found)) listStyleTaken_.resize(size_t(found) + 1, false);
  listStyleTaken_[size_t(found)] = true;
  rtfListMap_[size_t(rtfList)] = found;
  return found;
}

void TRtfBuild::InsertMarkerIfNumbered() {
  if (opts_.ParaStyleMode != dakyNew) return;
  const TWordSegInfo& para = reader_.State().Para;
  TFlager* marker = nullptr;
  std::unique_ptr<TCusDocElement> owned;
  bool fromListTable = false;
  WideString markerShown;
  // A paragraph of a list of the list table ("ls") that also gives the old numbering ("pn",
  // which Word writes beside it for readers of the older form) takes its list.
  const bool listed = para.ListOverride >= 0 && para.ListOverride < Integer(reader_.Overrides().size()) &&
                      reader_.Overrides()[size_t(para.ListOverride)].ListIndex >= 0 &&
                      reader_.Overrides()[size_t(para.ListOverride)].ListIndex < Integer(reader_.Lists().size());
  if (para.Numbering && para.Numbering->Level > 0 && !listed) {
    Integer level = std::clamp(para.Numbering->Level, 1, 11);
    owned.reset(marker = static_cast<TFlager*>(CreateDocItem(kxsListMarker, receiving_)));
    marker->Init(receiving_, levelMap_[level - 1] < 0, para.Numbering->Start, -1, -1);
  } else if (listed) {
    const TWordsD& o = reader_.Overrides()[size_t(para.ListOverride)];
    Integer level = std::clamp(para.ListLevel, 0, kMaxRtfListLevels - 1);
    bool restart = false;
    Integer start = 1;
    const Integer list = MappedList(o.ListIndex);
    const size_t levels = size_t(para.ListOverride) * size_t(kMaxRtfListLevels);
    if (overrideStarted_.size() < levels + kMaxRtfListLevels) {
      overrideStarted_.resize(levels + kMaxRtfListLevels, false);
      overrideImplied_.resize(levels + kMaxRtfListLevels, false);
    }
    if (level < Integer(o.Levels.size())) {
      // An override that starts a level anew does so at its first paragraph of that level; its
      // later paragraphs count on from there. A paragraph of a deeper level before it counted
      // the level at its start already (the shown number of a level with no paragraph yet), and
      // it shows the number after that.
      const size_t key = levels + size_t(level);
      restart = o.Levels[size_t(level)].StartOverridden && !overrideStarted_[key];
      if (restart) overrideStarted_[key] = true;
      start = o.Levels[size_t(level)].Start;
      if (restart && overrideImplied_[key] && start < INT32_MAX) ++start;
    }
    // The levels above this paragraph's are counted from here on, those below it start anew.
    for (Integer l = 0; l < kMaxRtfListLevels; ++l)
      overrideImplied_[levels + size_t(l)] = l < level && !overrideStarted_[levels + size_t(l)];
    // A list that restarts another's numbering does so at its first paragraph, at that
    // paragraph's level, from the level's start.
    const size_t rtfList = size_t(o.ListIndex);
    const auto& restartLevels = reader_.Lists()[rtfList].Levels;
    if (!restart && rtfList < restartingList_.size() && restartingList_[rtfList] && !restartLevels.empty()) {
      if (restartingListStarted_.size() <= rtfList) restartingListStarted_.resize(rtfList + 1, false);
      if (!restartingListStarted_[rtfList]) {
        restartingListStarted_[rtfList] = true;
        restart = true;
        start = restartLevels[std::min(size_t(level), restartLevels.size() - 1)].Start;
      }
    }
    // A marker that counts on holds no start of its own: the level's counts for it, and an
    // override's start would come back otherwise from the next writing.
    owned.reset(marker = static_cast<TFlager*>(CreateDocItem(kxsListMarker, receiving_)));
    marker->Init(receiving_, restart, restart ? start : 1, level, list);
    fromListTable = true;
    // A number text whose characters the list table lost comes whole in the paragraph's own. A
    // list style the document had before this read stays as it is: this RTF list gets a copy.
    TCusDataLists& lists = sheet_->kxListFormats;
    const WideString shown = reader_.TakeListText();
    markerShown = shown;
    if (!shown.empty() && list >= 0 && list < lists.GetCount() &&
        level < lists.GetItem(list)->Levels()->Count()) {
      const TNodeLevel* had = lists.GetItem(list)->Levels()->Level(level);
      WideString format = had->UnicodeText() ? *had->UnicodeText() : AnsiToWide(had->FormatString, CP_ACP);
      if (had->ListType != rtA7 && FillLostCharacters(format, shown)) {
        Integer target = list;
        if (list < listCountBefore_) {
          TCusDataList* copy = lists.Add();
          copy->Assign(lists.GetItem(list));
          copy->Standard = false;
          target = lists.GetCount() - 1;
          // Every RTF list of the style (a list and the lists that restart it) takes the copy.
          std::replace(rtfListMap_.begin(), rtfListMap_.end(), list, target);
          marker->ListNo = target;
        }
        lists.GetItem(target)->Levels()->Level(level)->SetText(format);
      }
    }
  } else {
    if (!para.Numbering) std::fill(std::begin(levelMap_), std::end(levelMap_), -1);
    return;
  }
  RefreshMarker();
  marker->ParaNo = ParaStyle(para);
  lastMarker_ = marker;
  lastMarkerFromListTable_ = fromListTable;
  lastMarkerShown_ = std::move(markerShown);
  lastMarkerPending_ = true;
  AddDocItem(owned.release(), AnsiString(), opNewSegment);
}

void TRtfBuild::OnRefresh() {
  try {
    RefreshMarker();
  } catch (...) {
    throw;
  }
}

void TRtfBuild::RefreshMarker() {
  if (!lastMarker_ || !lastMarkerPending_) return;
  TFlager* m = lastMarker_;
  lastMarkerPending_ = false;
  TCusDataLists& lists = sheet_->kxListFormats;
  const TWordSegInfo& para = reader_.State().Para;
  if (!lastMarkerFromListTable_) {
    if (!para.Numbering) return;
    const TmWordSelfBooker& rec = *para.Numbering;
    Integer level = std::clamp(rec.Level, 1, 11);
    Integer list = level <= 10 ? levelMap_[level - 1] : -1;
    if (list < 0 || list >= lists.GetCount()) {
      // The one level that this numbering describes.
      bool bullet = level == 11 || (level == 10 && rec.NumberType == 0);
      TRowType type = bullet ? rtTwo : ListTypeOf(rec.NumberType);
      std::string fmt = bullet ? std::string(rec.TextBefore) : rec.TextBefore + "%s" + rec.TextAfter;
      // The texts in characters where their code page reads them (the level keeps them as a
      // list table's level text: in the program's code page, or beside it in UTF-16).
      bool codes = false;
      const Integer textPage = LevelTextCodePage(rec.FontIndex, reader_.Fonts(), reader_.CodePage(), codes);
      WideString before, after;
      const bool wide = !rec.TextRunsCut &&
                        ReadNumberTextInCodePage(rec.TextBeforeRuns, textPage, codes, before) &&
                        ReadNumberTextInCodePage(rec.TextAfterRuns, textPage, codes, after);
      const WideString fmtW = bullet ? before : before + u"%s" + after;
      auto sameText = [&](const TNodeLevel& l) {
        if (!wide) return l.FormatString == fmt;
        const WideString* own = l.UnicodeText();
        return (own ? *own : AnsiToWide(l.FormatString, CP_ACP)) == fmtW;
      };
      Integer L = Px(para.LeftIndent), F = Px(para.FirstIndent), I = Px(rec.Indent), S = Px(rec.Space);
      Integer first = rec.Hang ? std::max(S, F + I) : std::max(0, std::max(I, S) + F);
      Integer markerIndent = L + F;
      if (rec.Alignment == 1) markerIndent = first + L;
      if (rec.Alignment == 2) markerIndent = (first + L + markerIndent) / 2;
      TFlagPosition align = rec.Alignment == 1 ? fpsB : rec.Alignment == 2 ? fpsAB : fpsA;
      const auto& fonts = reader_.Fonts();
      std::string fontName = rec.FontIndex >= 0 && rec.FontIndex < Integer(fonts.size())
                                 ? std::string(fonts[size_t(rec.FontIndex)].Name)
                                 : std::string("Arial");
      Integer size = std::clamp(rec.Size, 1, kMaxFontSize);
      list = -1;
      for (Integer i = 0; i < lists.GetCount() && list < 0; ++i) {
        const TCusDataList* ex = lists.GetItem(i);
        if (ex->Levels()->Count() == 0) continue;
        const TNodeLevel* l0 = ex->Levels()->Level(0);
        const TPSiguFont* f = l0->FontIfAny();
        if (l0->ListType == type && l0->MarkerAlignment == align && l0->LeftIndent == L &&
            l0->MarkerIndent == markerIndent && l0->FirstIndent == first && sameText(*l0) &&
            f && f->GetSize() == size && f->GetStyle() == ToFontStyles(rec.Style) &&
            f->GetColor() == rec.Color && LowerCase(f->GetName()) == LowerCase(fontName))
          list = i;
      }
      if (list < 0) {
        TCusDataList* nl = lists.Add();
        nl->Standard = false;
        TNodeLevel* lv = nl->Levels()->Add();
        lv->ListType = type;
        if (wide)
          lv->SetText(fmtW);
        else
          lv->FormatString = fmt;
        lv->MarkerAlignment = align;
        lv->LeftIndent = L;
        lv->MarkerIndent = markerIndent;
        lv->FirstIndent = first;
        lv->StartFrom = rec.Start;
        lv->GetFont()->SetName(fontName);
        lv->GetFont()->SetSize(size);
        lv->GetFont()->SetStyle(ToFontStyles(rec.Style));
        lv->GetFont()->SetColor(rec.Color);
        list = lists.GetCount() - 1;
      }
      if (level <= 10) levelMap_[level - 1] = list;
    }
    m->ListNo = list;
    m->Level = 0;
  } else if (m->ListNo >= listCountBefore_ && m->ListNo < lists.GetCount()) {
    // A list style made by this read: its level takes the paragraph's indents once.
    TCusDataList* ls = lists.GetItem(m->ListNo);
    Integer level = std::clamp(m->Level, 0, kMaxRtfListLevels - 1);
    size_t key = size_t(m->ListNo) * size_t(kMaxRtfListLevels) + size_t(level);
    if (key >= fittedLevels_.size()) fittedLevels_.resize(key + 1, false);
    // The first paragraph of the level decides. One without indents of its own (a writer that
    // puts them only on the list level) leaves the level's as the list table gave them: fitting
    // the level to it would lose them.
    const bool paraIndents = para.LeftIndent != 0 || para.FirstIndent != 0;
    if (level < ls->Levels()->Count() && !fittedLevels_[key]) {
      fittedLevels_[key] = true;
      if (paraIndents) {
        TNodeLevel* lv = ls->Levels()->Level(level);
        // The room from the marker to the text (LeftIndent + FirstIndent - MarkerIndent) stays
        // as the list table gave it, so the text after the marker keeps its place relative to
        // the marker and a written list reads back with the same indents.
        Integer room = lv->LeftIndent + lv->FirstIndent - lv->MarkerIndent;
        lv->MarkerIndent = Px(para.LeftIndent + para.FirstIndent);
        lv->LeftIndent = Px(para.LeftIndent);
        lv->FirstIndent = room + lv->MarkerIndent - lv->LeftIndent;
      }
    }
  }
  Integer index = receiving_->IndexOfItem(m);
  if (index >= 0) {
    receiving_->RenumberMarkersFrom(index, false);
    // A marker of the document is compared when the read ends: the markers of the cells before
    // it count only then.
    if (lastMarkerFromListTable_ && !lastMarkerShown_.empty()) {
      if (receiving_ == target_)
        shownNumbers_.push_back({index, m, lastMarkerShown_});
      else
        FollowShownNumber(*m, index, *receiving_, lastMarkerShown_);
    }
  }
}

// A paragraph whose number text (its "listtext") shows another number than the list counts to
// there was started anew by its writer without the list table saying so (LibreOffice restarts a
// list in place, on the same override): a decimal level starts at the number shown, when the
// marker then shows the paragraph's number text as it stands.
void TRtfBuild::FollowShownNumber(TFlager& marker, Integer index, TkxCustomValue& doc, const WideString& shownText) {
  // The text shown, without the blanks around it.
  const size_t first = shownText.find_first_not_of(u" \t");
  if (first == WideString::npos) return;
  const WideString shown = shownText.substr(first, shownText.find_last_not_of(u" \t") + 1 - first);
  WideString& before = lastNumberTexts_[{&doc, marker.ListNo, marker.Level}];
  const bool repeated = before == shown;
  before = shown;
  if (marker.UseStart) return;
  const TNodeLevel* level = marker.GetLevelInfo(sheet_);
  if (!level || level->ListType != rtOne) return;
  // The number shown: the last run of digits.
  size_t end = shown.size();
  while (end > 0 && !(shown[end - 1] >= u'0' && shown[end - 1] <= u'9')) --end;
  size_t begin = end;
  while (begin > 0 && shown[begin - 1] >= u'0' && shown[begin - 1] <= u'9' && end - begin < 6) --begin;
  if (begin == end) return;
  Integer number = 0;
  for (size_t k = begin; k < end; ++k) number = number * 10 + Integer(shown[k] - u'0');
  if (number == marker.Counter || marker.MarkerTextWide(sheet_) == shown) return;
  // The number text of the level's item before, said again, is one its writer left as it was
  // (a stale "3." on every item): the list's count holds, as every reader of the list table takes
  // it, and no two items in a row show the same number.
  if (repeated) return;
  marker.UseStart = 1;
  marker.StartFrom = number;
  doc.RenumberMarkersFrom(index, false);
  if (marker.MarkerTextWide(sheet_) == shown) return;
  // The text stands for something else: the count stays.
  marker.UseStart = 0;
  marker.StartFrom = 1;
  doc.RenumberMarkersFrom(index, false);
}

// ---------------------------------------------------------------------------------------------
// Pictures.

void TRtfBuild::OnPicture(TWordGraphic* record, std::unique_ptr<TGraphic>& pic, TRTFIndex position,
                          const AnsiString& fileName, bool& succeed) {
  succeed = false;
  if (!pic) {
    if (record && record->InShppict) return;
    TPicture* invalid = sheet_->GetInvalidPicture();
    if (!invalid || !invalid->GetGraphic()) return;
    pic = invalid->GetGraphic()->NewOfSameClass();
    pic->Assign(invalid->GetGraphic());
  }
  Integer kind = kxsPicture;
  TkxTag tag;
  AnsiString hint;
  if (InHyperlink()) {
    WideString target, rest, tooltip;
    bool newWindow = false;
    ParseHyperlink(target, rest, tooltip, newWindow);
    // A picture in a link is a hot picture, in every document: its link is kept and written.
    kind = kxsHotPicture;
    Integer textStyle = -1;
    receiving_->DoAssignItemLink(target, rest, kind, tag, textStyle);
    hint = LinkHint(target, tooltip, newWindow);
  }
  TCusDocElement* item = CreateDocItem(kind, receiving_);
  auto* picture = dynamic_cast<TKxPictureEle*>(item);
  if (!picture) {
    delete item;
    return;
  }
  picture->Tag = tag;
  bool metafile = dynamic_cast<TMetafile*>(pic.get()) != nullptr;
  picture->SetGraphic(std::move(pic));
  if (record) {
    auto scaled = [&](Integer pixels, Integer own, Integer scale) {
      Integer base = pixels != 0 ? pixels : own;
      // A picture scaled to under half a pixel is shown a pixel wide, not at its own size.
      return std::clamp(RoundToInt(base / 100.0 * scale), base > 0 && scale > 0 ? 1 : 0, kMaxPixelLength);
    };
    // A picture of pixels shown at its own size has no size of its own: the file states the
    // shown size of every picture, also of one shown as it is, and that one reads back as it was.
    TGraphic* g = picture->GetPicture();
    if (metafile || record->ScaleX != 100)
      picture->WidthOverride = scaled(record->PixelWidth, g->GetWidth(), record->ScaleX);
    else if (record->PixelWidth > 0 && record->PixelWidth != g->GetWidth())
      picture->WidthOverride = std::min(record->PixelWidth, kMaxPixelLength);
    if (metafile || record->ScaleY != 100)
      picture->HeightOverride = scaled(record->PixelHeight, g->GetHeight(), record->ScaleY);
    else if (record->PixelHeight > 0 && record->PixelHeight != g->GetHeight())
      picture->HeightOverride = std::min(record->PixelHeight, kMaxPixelLength);
  }
  picture->Hint = hint;
  if (opts_.StoreImagesFileNames) picture->SetStrProp(3, fileName);
  picture->ParaNo = ParaStyleForRun(position);
  picture->BeforeLoading(2);
  succeed = true;
  AddDocItem(picture, AnsiString(), position);
}

// ---------------------------------------------------------------------------------------------
// Document entry points.

Integer TkxCustomValue::LoadRTFFromFile(const std::string& fileName) {
  TWordSOpener* reader = GetRtfReader();
  if (!reader) return rtfBadInputMode;
  // Picture files named in the RTF are read from the file's folder, for this read only.
  AnsiString savedBase = reader->BasePath;
  reader->BasePath = ExtractFilePath(fileName);
  Integer before = ItemCount();
  Integer result = reader->LoadFromFile(fileName, this);
  reader->BasePath = savedBase;
  if (ItemCount() > 0) JoinItemsInRange(std::max(0, before - 1), ItemCount() - 1);
  return result;
}

Integer TkxCustomValue::LoadRTFFromStream(TStream& stream) {
  TWordSOpener* reader = GetRtfReader();
  if (!reader) return rtfBadInputMode;
  Integer before = ItemCount();
  Integer result = reader->LoadFromStream(stream, this);
  if (ItemCount() > 0) JoinItemsInRange(std::max(0, before - 1), ItemCount() - 1);
  return result;
}

}  // namespace kx
