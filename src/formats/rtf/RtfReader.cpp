// The RTF reader: input, control words, groups, destinations, the state model and text runs.
// Pictures, objects and fields are in RtfPictures.cpp.
#include "formats/rtf/RtfReader.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <new>
#include <utility>

#include "core/GraphicRoutines.h"
#include "core/TextRoutines.h"
#include "formats/rtf/RtfTokenizer.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

constexpr size_t kBufferSize = 4096;
constexpr size_t kGroupStatesAtOnce = 16;
constexpr Int64 kProgressThreshold = 20480;
// Control words are at most this long; longer runs of letters are read and dropped.
constexpr size_t kMaxKeywordLength = 64;

const TColor kHighlightColors[17] = {
    clNone,   0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0xFF00FF, 0x0000FF, 0x00FFFF, 0xFFFFFF,
    0x800000, 0x808000, 0x008000, 0x800080, 0x000080, 0x008080, 0x808080, 0xC0C0C0,
};

bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

Integer HexDigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

TColor Blend(TColor background, TColor pattern, Integer shading) {
  if (background == clNone || (background & 0xFF000000)) background = 0xFFFFFF;
  if (pattern == clNone || (pattern & 0xFF000000)) pattern = 0;
  shading = std::clamp(shading, 0, 10000);
  TColor result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    Integer b = Integer((background >> shift) & 0xFF), p = Integer((pattern >> shift) & 0xFF);
    result |= TColor((b * (10000 - shading) + p * shading) / 10000) << shift;
  }
  return result;
}

Integer EffectiveCodePage(Cardinal cp) { return cp == 0 ? CP_ACP : Integer(cp); }

// Whether the last byte of Bytes, in a double-byte code page, is a lead byte its trail byte has
// not followed yet (Shift-JIS has single-byte letters among the high bytes; the other pages take
// every byte from 0x81 up as a lead byte).
bool EndsWithLoneLeadByte(std::string_view bytes, Integer codePage) {
  if (bytes.empty() || Byte(bytes.back()) < 0x81 || !IsDoubleByteCodePage(EffectiveCodePage(Cardinal(codePage))))
    return false;
  const bool sjis = EffectiveCodePage(Cardinal(codePage)) == 932;
  size_t i = 0;
  while (i < bytes.size()) {
    const Byte b = Byte(bytes[i]);
    const bool lead = sjis ? (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) : b >= 0x81 && b <= 0xFE;
    if (lead && i + 1 == bytes.size()) return true;
    i += lead ? 2 : 1;
  }
  return false;
}

// Charsets of East Asian fonts: a run in such a font is East Asian text already.
bool IsEastAsianCharset(Integer charset) {
  return charset == 128 || charset == 129 || charset == 130 || charset == 134 || charset == 136;
}

// The reason of each result code, for the user (Chinese) and for the developer tools (English).
struct TRtfResultText {
  Integer Code;
  const char* Message;
  const char* Reason;
};
const TRtfResultText kRtfResultTexts[] = {
    {rtfOk, "RTF 已读入", "The RTF was read"},
    {rtfUnmatchedBrace, "有一个组没有开始就结束了 (多余的 \"}\")",
     "RTF error: a group is closed that was never opened"},
    {rtfStackOverflow, "组的嵌套层次太深", "RTF error: groups are nested too deeply"},
    {rtfUnexpectedEnd, "数据在一个组的中间结束, 文件不完整", "RTF error: the data ends inside a group"},
    {rtfBadHex, "十六进制字符转义 (\\'xx) 无效", "RTF error: a hexadecimal character escape is not valid"},
    {rtfBadKeyword, "关键字的种类未知", "RTF error: unknown keyword kind"},
    {rtfBadInputMode, "读入方式未知", "RTF error: unknown input mode"},
    {rtfEndAfterBackslash, "数据在反斜杠之后结束, 文件不完整", "RTF error: the data ends after a backslash"},
    {rtfCannotOpen, "文件不能打开", "RTF error: the file cannot be opened"},
    {rtfException, "数据不能读入", "RTF error: the data cannot be read"},
    {rtfPictureError, "图片或对象不能读入", "RTF error: a picture or object cannot be read"},
    {rtfHandlerError, "文档不接受读入的内容", "RTF error: the document refused the content"},
    {rtfTooManyRows, "表格的行数超过了表格能容纳的行数",
     "RTF error: a table has more rows than a table can hold"},
    {rtfTableTooLarge, "表格的单元格数超过了表格能容纳的单元格数",
     "RTF error: a table has more cells than a table can hold"},
};

const TRtfResultText* RtfResultText(Integer code) {
  for (const auto& t : kRtfResultTexts)
    if (t.Code == code) return &t;
  return nullptr;
}

}  // namespace

namespace {
// The Mac's Japanese, Chinese and Korean code pages are those of the Windows code pages, which
// the converter reads: a document of one of them ("ansicpg10001") is read in that.
Integer MacCodePageAsWindows(Integer codePage) {
  switch (codePage) {
    case 10001: return 932;
    case 10002: return 950;
    case 10003: return 949;
    case 10008: return 936;
    default: return codePage;
  }
}
}  // namespace

Integer RtfCharsetCodePage(Integer charset) {
  switch (charset) {
    case 77: return 10000;
    case 78: return MacCodePageAsWindows(10001);
    case 79: return MacCodePageAsWindows(10003);
    case 80: return MacCodePageAsWindows(10008);
    case 81: return MacCodePageAsWindows(10002);
    case 89: return 10007;
    default: return charset > 77 && charset < 90 ? 0 : CharsetToCodePage(charset);
  }
}

std::string RtfResultMessage(Integer code) {
  const TRtfResultText* t = RtfResultText(code);
  return t ? t->Message : "RTF 数据有错误 (" + std::to_string(code) + ")";
}

std::string RtfResultReason(Integer code) {
  const TRtfResultText* t = RtfResultText(code);
  return t ? t->Reason : "RTF error " + std::to_string(code);
}

std::string RtfFailureMessage(Integer code, Int64 offset, bool outOfMemory) {
  std::string s = outOfMemory ? std::string("内存不足") : RtfResultMessage(code);
  // Where the read stopped, when that tells more than the code: not for a file that could not be
  // opened or data that ended too soon.
  if (offset >= 0 && code != rtfCannotOpen && code != rtfUnexpectedEnd && code != rtfEndAfterBackslash)
    s += " (在第 " + std::to_string(offset) + " 字节处)";
  return s;
}

std::string RtfUnreadPicturesNotice(const std::vector<TUnreadPicture>& named, Integer count) {
  static const char* const kKinds[] = {"EMF", "PNG", "JPEG", "Mac PICT", "OS/2 图元文件", "WMF", "BMP", "BMP"};
  std::string notice;
  for (const TUnreadPicture& p : named) {
    std::string line = "第 " + std::to_string(p.Number) + " 个图片 (" + (p.Kind < 8 ? kKinds[p.Kind] : "?");
    if (p.Reason == TUnreadPicture::urTooLarge)
      line += ", " + std::to_string(p.Width) + " x " + std::to_string(p.Height) + " 像素) 太大";
    else if (p.Reason == TUnreadPicture::urTooMuchData)
      line += ", 数据 " + std::to_string((p.Bytes + (1 << 20) - 1) >> 20) + " MB, 超过 " +
              std::to_string(kMaxRtfPictureBytes >> 20) + " MB 的上限) 太大";
    else if (p.Reason == TUnreadPicture::urUnsupported)
      line += ") 的格式不能显示";
    else
      line += ") 已损坏";
    line += p.Replaced ? ", 没有导入, 显示的是文件中为其他程序准备的替代图片" : ", 没有导入";
    notice += (notice.empty() ? "" : "; ") + line;
  }
  if (count > Integer(named.size()))
    notice += "; 另有 " + std::to_string(count - Integer(named.size())) + " 个图片没有导入";
  return notice;
}

void TmWordSelfBooker::AddTextRunUnit(bool after, char byte, char16_t letter) {
  if (TextRunUnits >= kMaxRtfLevelTextUnits) {
    TextRunsCut = true;
    return;
  }
  ++TextRunUnits;
  std::vector<TRtfTextRun>& runs = after ? TextAfterRuns : TextBeforeRuns;
  if (runs.empty() || (letter == 0 && !runs.back().Letters.empty())) runs.emplace_back();
  if (letter != 0)
    runs.back().Letters.push_back(letter);
  else
    runs.back().Bytes.push_back(byte);
}

TWordOpener::TWordOpener() = default;
TWordOpener::~TWordOpener() = default;

// ---------------------------------------------------------------------------------------------
// Entry points.

Integer TWordOpener::ReadFromFile(const std::string& fileName) {
  std::unique_ptr<TFileStream> file;
  try {
    file = std::make_unique<TFileStream>(fileName, fmOpenRead | fmShareDenyWrite);
  } catch (const std::exception&) {
    return rtfCannotOpen;
  }
  return ReadFromStream(*file);
}

Integer TWordOpener::ReadFromStream(TStream& stream) {
  Integer result = rtfOk;
  try {
    stream_ = &stream;
    size_ = stream.GetSize();
    Reset();
    buffer_.assign(kBufferSize, 0);
    bufPos_ = bufLen_ = 0;
    // Room for the states of the groups most documents nest, taken at once.
    stack_.reserve(kGroupStatesAtOnce);
    progress_ = size_ > kProgressThreshold && OnkxDoing;
    if (progress_) Guard([&] { OnkxDoing(this, dmpFirst, 0); });
    result = Parse();
    if (progress_) Guard([&] { OnkxDoing(this, dmpLast, 0); });
  } catch (const TAbort& abort) {
    result = abort.Code;
  } catch (const std::bad_alloc&) {
    result = rtfException;
    outOfMemory_ = true;
  } catch (...) {
    result = rtfException;
  }
  // The bytes taken from the stream but not yet read are not counted.
  if (result != rtfOk && stream_)
    stopOffset_ = std::max<Int64>(0, stream_->GetPosition() - Int64(bufLen_ - bufPos_) -
                                         (pushedBack_ >= 0 ? 1 : 0));
  stream_ = nullptr;
  picture_.reset();
  object_.reset();
  pendingFieldPicture_.reset();
  return result;
}

void TWordOpener::Reset() {
  SortKeywordTable();
  styles_.clear();
  fonts_.clear();
  fontByNumber_.clear();
  colors_.clear();
  lists_.clear();
  overrides_.clear();
  overrideLevelAt_ = -1;
  ownOverrideLists_ = 0;
  stack_.clear();
  state_ = TkxDocOuterStatus();
  pending8_.clear();
  pending16_.clear();
  heldLead_.clear();
  position_ = opNewSegment;
  pushedBack_ = -1;
  picture_.reset();
  object_.reset();
  pendingNumbering_.reset();
  pendingFieldPicture_.reset();
  fieldInstruction_.clear();
  fieldInstructionW_.clear();
  fieldInstructionBytes_.clear();
  outerFields_.clear();
  fieldPictureProduced_ = false;
  codePage_ = DoOriginIndex;
  codePageNamed_ = false;
  sectionEnded_ = false;
  rowOpen_ = false;
  skipCount_ = 0;
  skipTrail_ = false;
  rawLead_ = 0;
  depth_ = 0;
  openTables_ = 0;
  cellParagraphEnded_ = false;
  lastWasStar_ = false;
  groupStart_ = keywordAtGroupStart_ = false;
  binCount_ = 0;
  hexValue_ = hexPhase_ = 0;
  dataNibble_ = -1;
  dataMalformed_ = false;
  defaultFontNumber_ = 0;
  defaultFontGiven_ = false;
  if (PixelsPerInch == 0) PixelsPerInch = GetScreenPpiY();
  if (PixelsPerInch <= 0) PixelsPerInch = 96;
  pictureTakenFromShppict_ = false;
  pictureNumber_ = 0;
  unreadPictures_.clear();
  unreadPictureCount_ = 0;
  objectTaken_ = false;
  fontNameBytes_.clear();
  nameBytes_.clear();
  shapes_.clear();
  shapePropName_.clear();
  delivered_ = 0;
  handedOut_ = false;
  afterFrame_ = false;
  pagesBegun_ = sectionsEnded_ = 0;
  textBoxes_ = omittedShapes_ = omittedHeaders_ = 0;
  omittedPartText_ = false;
  stopOffset_ = -1;
  outOfMemory_ = false;
  malformedPieces_ = 0;
  hexBroken_ = false;
  uprAnsiText_.clear();
  uprAnsiDepth_ = -1;
  openDeepGroups_ = deepGroups_ = deepTableRows_ = 0;
  boundState_ = TkxDocOuterStatus();
}

// ---------------------------------------------------------------------------------------------
// Input.

bool TWordOpener::StreamAtEnd() { return stream_->GetPosition() >= size_; }

int TWordOpener::ReadCharSlow() {
  if (pushedBack_ >= 0) {
    int c = pushedBack_;
    pushedBack_ = -1;
    return c;
  }
  if (bufPos_ >= bufLen_) {
    Integer n = stream_->Read(buffer_.data(), Integer(buffer_.size()));
    if (n <= 0) return -1;
    bufLen_ = size_t(n);
    bufPos_ = 0;
    if (progress_ && size_ > 0) {
      Int64 pos = stream_->GetPosition();
      Byte percent = Byte(std::clamp<Int64>(pos * 100 / size_, 0, 100));
      Guard([&] { OnkxDoing(this, dmpNext, percent); });
    }
  }
  return buffer_[bufPos_++];
}

// ---------------------------------------------------------------------------------------------
// The main loop.

Integer TWordOpener::Parse() {
  while (!AtEnd()) {
    int c = ReadChar();
    if (c < 0) break;
    if (depth_ < 0) return rtfUnmatchedBrace;
    if (state_.InputMode == 1) {
      rawLead_ = 0;
      PutChar(Byte(c));
      continue;
    }
    // A raw lead byte of a double-byte code page takes the byte after it as its trail byte, also a
    // backslash or a brace (Shift-JIS and Big5 have letters whose trail byte is one, which some
    // writers leave raw): the pair is that letter, not a control word or a group.
    const Byte lead = std::exchange(rawLead_, 0);
    if (lead != 0 && (c == '\\' || c == '{' || c == '}') && state_.InputMode == 0 && skipCount_ == 0 &&
        state_.Destination == rdsText && RawPairIsLetter(lead, Byte(c))) {
      AppendRawText(Byte(c), true);
      continue;
    }
    if (c == '\n' || c == '\r') continue;
    if (c == '\\') {
      if (state_.InputMode == 2) EndBrokenHex();  // a "\'" escape cut short
      // Only a hex byte right after the fallback can be its trail byte.
      const bool trail = std::exchange(skipTrail_, false);
      ReadKeyword();
      if (trail && state_.InputMode == 2) skipTrail_ = true;
      continue;
    }
    if (state_.InputMode == 0) skipTrail_ = false;
    if (c == '{') {
      skipCount_ = 0;
      PushGroup();
      continue;
    }
    if (c == '}') {
      skipCount_ = 0;
      PopGroup();
      if (depth_ == 0) break;
      continue;
    }
    // A "*" letter that opens a group ("{*\generator", its backslash missing) leaves the word
    // after it at the group's start.
    groupStart_ = groupStart_ && c == '*' && state_.InputMode == 0;
    if (state_.InputMode == 0) {
      if (skipCount_ > 0) {
        --skipCount_;
      } else if (state_.Destination == rdsText) {
        AppendRawText(Byte(c), false);
      } else {
        PutChar(Byte(c));
      }
    } else if (state_.InputMode == 2) {
      Integer d = HexDigit(c);
      if (d < 0 || hexBroken_) {
        // A broken "\'" escape takes its two characters all the same, and is dropped and counted
        // (as a fallback it is skipped). A backslash or brace in it ends it where it stands.
        if (hexPhase_ == 0) {
          hexBroken_ = true;
          hexPhase_ = 1;
          continue;
        }
        EndBrokenHex();
        if (skipCount_ > 0) --skipCount_;
        continue;
      }
      hexValue_ = hexValue_ * 16 + d;
      if (++hexPhase_ == 2) {
        Byte b = Byte(hexValue_);
        hexValue_ = hexPhase_ = 0;
        state_.InputMode = 0;
        if (skipCount_ > 0) {
          --skipCount_;
          // A fallback counted in characters where "uc" counts bytes ("\\uc1" before the two
          // bytes of a GBK character, as some writers give it): the trail byte is the
          // fallback's too, not a letter of its own.
          // While the fallback is skipped the flag tells that a lead byte waits for its trail.
          skipTrail_ = !skipTrail_ && IsGbkLeadByte(b) && IsDoubleByteCodePage(FallbackCodePage());
        } else if (!(std::exchange(skipTrail_, false) && IsGbkTrailByte(b))) {
          PutChar(b);
        }
      }
    } else {
      return rtfBadInputMode;
    }
  }
  // End of input.
  FlushHeldLead();
  FireRefresh();
  while (openTables_ > 0) {
    --openTables_;
    FireTable(dfhFormNine);
  }
  if (!colors_.empty()) colors_.pop_back();
  if (depth_ < 0) return rtfUnmatchedBrace;
  if (depth_ > 0) return rtfUnexpectedEnd;
  if (!pending8_.empty() || !pending16_.empty()) Deliver(0);
  return rtfOk;
}

void TWordOpener::ReadKeyword() {
  if (AtEnd()) Fail(rtfEndAfterBackslash);
  int c = ReadChar();
  if (c < 0) Fail(rtfEndAfterBackslash);
  if (!IsLetter(c)) {
    const char symbol = char(c);
    DispatchKeyword(std::string_view(&symbol, 1), 0, false);
    return;
  }
  // The letters are kept up to the longest length looked up; the rest are read and dropped.
  char keyword[kMaxKeywordLength];
  size_t length = 0;
  while (c >= 0 && IsLetter(c)) {
    if (length < kMaxKeywordLength) keyword[length++] = char(c);
    c = AtEnd() ? -1 : ReadChar();
  }
  bool negative = false, hasParam = false;
  Int64 param = 0;
  if (c == '-') {
    negative = true;
    c = AtEnd() ? -1 : ReadChar();
  }
  // A parameter beyond a signed 32-bit integer takes the nearest value that fits (every digit is
  // still read): one out-of-range number does not cost the rest of the document.
  const Int64 limit = negative ? Int64(INT_MAX) + 1 : Int64(INT_MAX);
  while (c >= '0' && c <= '9') {
    hasParam = true;
    param = std::min(limit, param * 10 + (c - '0'));
    c = AtEnd() ? -1 : ReadChar();
  }
  if (c >= 0 && c != ' ') PushBack(c);
  if (negative) param = -param;
  DispatchKeyword(std::string_view(keyword, length), Integer(param), hasParam);
}

void TWordOpener::DispatchKeyword(std::string_view keyword, Integer param, bool hasParam) {
  // Whether this keyword begins its group (after "{" or "{\*"): only there does a shape's
  // instance start.
  keywordAtGroupStart_ = groupStart_;
  groupStart_ = groupStart_ && keyword == "*";
  Integer index = FindKeyword(keyword);
  if (index < 0) {
    // A destination skipped by choice is known by its name also where its writer left out the
    // "\*" (or its backslash: "{*\generator ...}", whose "*" is a letter before the group).
    if (lastWasStar_ || (keywordAtGroupStart_ && IsDestinationSkippedByChoice(keyword)))
      state_.Destination = rdsSkip;
    lastWasStar_ = false;
    return;
  }
  lastWasStar_ = false;
  const TkxDocFlager& entry = RtfKeywordTable()[index];
  // Only character properties, and the escape of the next byte, stand between a waiting lead
  // byte and its trail byte.
  if (!heldLead_.empty() && !(entry.Kind == rkProperty && entry.Group == rgCharacter) &&
      !(entry.Kind == rkSpecial && (entry.Index == rsHex || entry.Index == rsStar)))
    FlushHeldLead();
  switch (entry.Kind) {
    case rkChar:
      if (skipCount_ > 0)
        --skipCount_;
      else
        PutChar(Byte(entry.Index));
      return;
    case rkSpecialChar:
      if (skipCount_ > 0)
        --skipCount_;
      else if (state_.Destination == rdsText && DoNewWChar)
        AppendWide(Word(entry.DefaultValue));
      else
        PutChar(Byte(entry.Index));
      return;
    case rkDestination:
      ChangeDestination(entry.Index);
      return;
    case rkProperty: {
      Integer value = (entry.Fixed || !hasParam) ? entry.DefaultValue : param;
      if (state_.Destination == rdsText && entry.Group == rgCharacter) EndRun();
      ApplyProperty(entry.Index, value, hasParam);
      return;
    }
    case rkSpecial:
      switch (entry.Index) {
        case rsBin:
          // N bytes of data follow; "\bin0" (or no count) has none.
          if (param <= 0) return;
          state_.InputMode = 1;
          binCount_ = param;
          return;
        case rsHex:
          if (state_.Destination == rdsSkip) return;
          state_.InputMode = 2;
          hexValue_ = hexPhase_ = 0;
          return;
        case rsStar:
          if (state_.Destination == rdsSkip) return;
          lastWasStar_ = true;
          return;
        default:
          Fail(rtfBadKeyword);
      }
    default:
      Fail(rtfBadKeyword);
  }
}

// ---------------------------------------------------------------------------------------------
// Groups.

void TWordOpener::PushGroup() {
  // Past the bound the groups keep no state of their own: each one that closes goes back to the
  // state of the group at the bound, so that a deep legal file is read in bounded memory.
  TkxDocOuterStatus* saved;
  if (Integer(stack_.size()) >= kMaxRtfGroupDepth) {
    if (openDeepGroups_++ == 0) boundState_ = state_;
    ++deepGroups_;
    saved = &boundState_;
  } else {
    stack_.push_back(state_);
    saved = &stack_.back();
  }
  state_.InputMode = 0;
  ++depth_;
  groupStart_ = true;
  // The first group of a "upr" in the text is its ANSI form: the Unicode form after it is read.
  if (state_.UnicodePair == 1) {
    saved->UnicodePair = 2;
    state_.UnicodePair = 0;
    state_.UnicodePairAnsi = true;
    state_.Destination = rdsSkip;
    // Its letters are kept aside: a "upr" without its Unicode form shows them.
    uprAnsiText_.clear();
    uprAnsiDepth_ = depth_;
  }
  if (state_.Destination == rdsStyleSheet) {
    styles_.emplace_back();
    styles_.back().Next = Integer(styles_.size()) - 1;
    state_.Destination = rdsStyle;
  }
}

void TWordOpener::EndBrokenHex() {
  hexValue_ = hexPhase_ = 0;
  hexBroken_ = false;
  state_.InputMode = 0;
  skipTrail_ = false;
  ++malformedPieces_;
}

void TWordOpener::PopGroup() {
  if (stack_.empty()) {
    depth_ = -1;
    Fail(rtfUnmatchedBrace);
  }
  if (state_.InputMode == 2) EndBrokenHex();
  // A "upr" group of text ends that had no Unicode form: the letters of its ANSI form come in.
  if (state_.UnicodePair == 2 && state_.Destination == rdsText && uprAnsiDepth_ == depth_ + 1) {
    const AnsiString text = std::move(uprAnsiText_);
    uprAnsiText_.clear();
    uprAnsiDepth_ = -1;
    for (char c : text) PutChar(Byte(c));
  }
  if (stack_.size() == 1) {
    // A last paragraph without a paragraph end: its pending text (and the list marker before it)
    // goes in first, so that the refresh sees the paragraph under its own state, not the one
    // the closing brace restores. A line break that ends the document is an empty line of it.
    if (state_.Destination == rdsText) Deliver(0, position_ == opTextReturn);
    FireRefresh();
    if (DoInFinished) Guard([&] { DoInFinished(this); });
  }
  TkxDocOuterStatus saved;
  if (openDeepGroups_ > 0) {
    --openDeepGroups_;
    saved = boundState_;
  } else {
    saved = std::move(stack_.back());
    stack_.pop_back();
  }
  // A style's name ends with its group: its last bytes are read in the code page of its own font.
  if (state_.Destination == rdsStyle) EndNameBytes();
  if (state_.Destination == rdsStyle && saved.Destination == rdsStyleSheet && !styles_.empty()) {
    styles_.back().Para = saved.Para;
    styles_.back().Char = saved.Char;
  }
  // A group that changes only the formatting ends a run; one that ends a destination, a text
  // box, a field or a shape ends what waits as well.
  if (state_.Destination == rdsText && saved.Destination == rdsText && state_.FrameLevel == saved.FrameLevel &&
      state_.UnicodePair == saved.UnicodePair && state_.HeaderFooterKind == saved.HeaderFooterKind &&
      (shapes_.empty() || shapes_.back().Depth < depth_) &&
      (outerFields_.empty() || outerFields_.back().Depth < depth_))
    EndRun();
  else if (state_.Destination == rdsText)
    Deliver(0);
  else
    FlushHeldLead();
  // The text of a text box has ended: what follows goes on in a paragraph of its own.
  if (state_.FrameLevel > saved.FrameLevel) {
    position_ = opNewSegment;
    afterFrame_ = true;
  }
  Byte ended = state_.Destination;
  bool changed = ended != saved.Destination;
  Byte oldKind = state_.HeaderFooterKind;
  if (changed) EndDestination(ended, saved);
  // The text before any "f" or "plain" is in the default font, once the font table names it.
  if (ended == rdsFontTable && defaultFontGiven_ && !saved.Char.FontGiven)
    saved.Char.FontIndex = FindFont(defaultFontNumber_);
  if (oldKind != saved.HeaderFooterKind && (oldKind == 1 || oldKind == 2) && DoTopBottom) {
    bool ok = false;
    Guard([&] { DoTopBottom(this, oldKind == 1 ? mtBeginMemo : mtEndFooter, false, ok); });
  }
  // A header or footer that was not read has ended: counted when it held text.
  if (oldKind != saved.HeaderFooterKind && oldKind != 0 && ended == rdsSkip && omittedPartText_) {
    ++omittedHeaders_;
    omittedPartText_ = false;
  }
  state_ = std::move(saved);
  if (ended == rdsPn && state_.Destination != rdsPn && pendingNumbering_) {
    state_.Para.Numbering = std::make_shared<TmWordSelfBooker>(*pendingNumbering_);
    pendingNumbering_.reset();
  }
  if (ended == rdsPnSectionLevel && state_.Destination != rdsPnSectionLevel && pendingNumbering_) {
    if (sectionLevelNo_ >= 1 && sectionLevelNo_ <= 11) {
      auto levels = state_.Section.Levels
                        ? std::make_shared<std::array<TmWordSelfBooker, 11>>(*state_.Section.Levels)
                        : std::make_shared<std::array<TmWordSelfBooker, 11>>();
      (*levels)[size_t(sectionLevelNo_ - 1)] = *pendingNumbering_;
      state_.Section.Levels = levels;
    }
    pendingNumbering_.reset();
  }
  while (!shapes_.empty() && shapes_.back().Depth >= depth_) EndShape();
  while (!outerFields_.empty() && outerFields_.back().Depth >= depth_) outerFields_.pop_back();
  --depth_;
  groupStart_ = false;
}

// A shape's group has closed. A shape counts as shown when its text box text came in, or its
// result delivered something; a group of shapes passes its children's counts on.
void TWordOpener::EndShape() {
  TShapeRead shape = shapes_.back();
  shapes_.pop_back();
  shape.PictureShown = shape.PictureShown || (shape.PictureRead && delivered_ > shape.DeliveredBefore);
  if (shape.OwnText && delivered_ > shape.DeliveredBeforeText) ++textBoxes_;
  Integer omitted = 0;
  if (!(shape.ResultRead && delivered_ > shape.DeliveredBefore))
    omitted = shape.HasChildren ? shape.OmittedChildren : shape.TextRead ? 0 : 1;
  if (shapes_.empty()) {
    omittedShapes_ += omitted;
    return;
  }
  TShapeRead& parent = shapes_.back();
  parent.HasChildren = true;
  parent.OmittedChildren += omitted;
  parent.TextRead = parent.TextRead || shape.TextRead;
  parent.PictureShown = parent.PictureShown || shape.PictureShown;
}

void TWordOpener::EndDestination(Byte ended, const TkxDocOuterStatus& restored) {
  switch (ended) {
    case rdsListLevel:
      // An override's level format, read at its list's end, takes the place of its level.
      if (overrideLevelAt_ >= 0 && restored.Destination == rdsOverrideLevel && !lists_.empty()) {
        std::vector<TWordsE>& levels = lists_.back().Levels;
        const size_t at = size_t(overrideLevelAt_);
        overrideLevelAt_ = -1;
        TWordsE format = std::move(levels.back());
        levels.pop_back();
        if (levels.size() <= at) levels.resize(at + 1);
        levels[at] = std::move(format);
      }
      break;
    case rdsListName:
      EndNameBytes();  // its last bytes (the destination still says whose name they are)
      break;
    case rdsFontTable: {
      EndFontName();
      static const struct {
        Integer Charset;
        const char* Suffix;
      } suffixes[] = {{204, " cyr"}, {238, " ce"}, {161, " greek"}, {162, " tur"}, {186, " baltic"}};
      for (auto& font : fonts_) {
        for (const auto& s : suffixes) {
          size_t n = std::char_traits<char>::length(s.Suffix);
          if (font.Charset != s.Charset || font.Name.size() < n) continue;
          std::string tail = font.Name.substr(font.Name.size() - n);
          for (auto& ch : tail) ch = char(std::tolower(Byte(ch)));
          if (tail == s.Suffix) {
            font.Name.resize(font.Name.size() - n);
            if (font.NameW.size() >= n) font.NameW.resize(font.NameW.size() - n);
          }
        }
        font.Name = LimitFaceName(font.Name);
      }
      break;
    }
    case rdsLevelText:
    case rdsLevelNumbers: {
      if (lists_.empty() || lists_.back().Levels.empty()) break;
      TWordsE& level = lists_.back().Levels.back();
      AnsiString& text = ended == rdsLevelText ? level.LevelText : level.LevelNumbers;
      if (ended == rdsLevelText && !text.empty()) {
        // The length counts characters: a double-byte character of the code page ("第" in GBK)
        // is two bytes of one. The number places (bytes 0 to 8) are never a trail byte.
        const bool doubleByte = IsDoubleByteCodePage(EffectiveCodePage(codePage_));
        size_t end = 1;
        for (size_t count = 0; end < text.size() && count < size_t(Byte(text[0])); ++count)
          end += doubleByte && end + 1 < text.size() && IsGbkLeadByte(Byte(text[end])) &&
                         IsGbkTrailByte(Byte(text[end + 1]))
                     ? 2
                     : 1;
        text.resize(end);
      } else if (!text.empty()) {
        text.resize(std::min(text.size(), size_t(Byte(text[0])) + 1));
      }
      if (ended == rdsLevelText && level.HasLevelTextW && !level.LevelTextW.empty())
        level.LevelTextW.resize(std::min(level.LevelTextW.size(), size_t(level.LevelTextW[0]) + 1));
      break;
    }
    case rdsPicture:
      EndPicture();
      break;
    case rdsObjData:
      EndObjectData();
      break;
    case rdsObject:
      object_.reset();
      break;
    case rdsFieldInst:
      EndFieldInstruction();
      break;
    case rdsField:
      EndField();
      break;
    default:
      break;
  }
  (void)restored;
}

void TWordOpener::ChangeDestination(Integer no) {
  Byte& d = state_.Destination;
  // A "upr" whose first group is its Unicode form: there is no ANSI form to skip.
  if (d == rdsSkip && no == rdUnicodeForm && state_.UnicodePairAnsi && keywordAtGroupStart_) {
    state_.UnicodePairAnsi = false;
    d = rdsText;
    uprAnsiText_.clear();
    uprAnsiDepth_ = -1;
    return;
  }
  if (d == rdsSkip) return;
  switch (no) {
    case rdSkip: d = rdsSkip; break;
    case rdFontTable:
      fonts_.clear();
      fontByNumber_.clear();
      unicodePair_ = {};
      d = rdsFontTable;
      break;
    case rdUnicodePair:
      // A font's name in two forms: the ANSI form is read as ever, the Unicode form replaces it.
      // Elsewhere the ANSI form is read and the Unicode form skipped.
      if (d == rdsFontTable && !fonts_.empty()) {
        EndFontName();
        unicodePair_ = {Integer(fonts_.size()) - 1, fonts_.back().Name.size(), fonts_.back().NameW.size()};
      }
      // In the text the Unicode form is read in place of the ANSI one: it keeps every letter.
      if (d == rdsText) state_.UnicodePair = 1;
      break;
    case rdUnicodeForm:
      if (d == rdsFontTable && unicodePair_.Font >= 0 && unicodePair_.Font == Integer(fonts_.size()) - 1) {
        EndFontName();
        TmWordFont& font = fonts_.back();
        font.Name.resize(std::min(font.Name.size(), unicodePair_.Name));
        font.NameW.resize(std::min(font.NameW.size(), unicodePair_.NameW));
        unicodePair_ = {};
      } else if (d != rdsText) {
        // In the text a Unicode form is read: the second group of a pair, or one standing
        // alone, which has no ANSI form beside it.
        d = rdsSkip;
      } else {
        uprAnsiText_.clear();
        uprAnsiDepth_ = -1;
      }
      state_.UnicodePair = 0;
      break;
    case rdStyleSheet: styles_.clear(); d = rdsStyleSheet; break;
    case rdColorTable:
      colors_.clear();
      colors_.push_back(clWindowText);
      d = rdsColorTable;
      break;
    case rdPict:
      // A picture inside a picture's data is left out; the outer one reads on.
      if (d == rdsPicture) {
        ++malformedPieces_;
        d = rdsSkip;
        break;
      }
      // A picture frame's picture came in where the frame stands: its text's picture is that one.
      if ((d == rdsText || d == rdsShpPict) && state_.InFrameOfItsPicture) {
        d = rdsSkip;
        break;
      }
      // A picture among a shape's properties is read when it is the shape's picture; a fill's
      // is not.
      if (d == rdsShapeProperty || d == rdsShapeInst) {
        d = rdsSkip;
        break;
      }
      if (d == rdsShapePicture) {
        shapes_.back().PictureRead = shapes_.back().ResultRead = true;
        shapes_.back().DeliveredBefore = delivered_;
      }
      picture_.reset();
      if (DoNewMedia) {
        picture_ = std::make_unique<TWordGraphic>();
        picture_->InShppict = d == rdsShpPict || d == rdsShapePicture;
        picture_->FromShape = d == rdsShapePicture;
        picture_->InFallback = state_.InFallback;
      }
      dataNibble_ = -1;
      dataMalformed_ = false;
      d = rdsPicture;
      break;
    case rdShpPict: d = rdsShpPict; break;
    case rdNonShpPict:
      d = pictureTakenFromShppict_ ? rdsSkip : rdsText;
      state_.InFallback = true;
      break;
    case rdObject:
      if (DoInsertObject) {
        object_ = std::make_unique<TWordControl>();
        objectTaken_ = false;
        d = rdsObject;
      } else {
        d = rdsText;
      }
      break;
    case rdObjData:
      dataNibble_ = -1;
      dataMalformed_ = false;
      d = d == rdsObject ? rdsObjData : rdsSkip;
      break;
    case rdResult: d = objectTaken_ ? rdsSkip : rdsText; break;
    case rdField:
      // A field in another field's instruction is part of that instruction: its result joins
      // the instruction, its own instruction is dropped.
      if (d == rdsFieldInst || state_.FieldInInstruction) {
        state_.FieldInInstruction = true;
        d = rdsFieldInst;
        break;
      }
      Deliver(0);
      outerFields_.push_back({depth_, fieldInstruction_, fieldInstructionBytes_, fieldInstructionW_});
      d = rdsField;
      break;
    case rdFieldInst:
      if (state_.FieldInInstruction) {
        d = rdsSkip;
        break;
      }
      if (d == rdsField) {
        fieldInstruction_.clear();
        fieldInstructionW_.clear();
        fieldInstructionBytes_.clear();
        fieldPictureProduced_ = false;
        pendingFieldPicture_.reset();
        d = rdsFieldInst;
      }
      break;
    case rdFieldResult:
      if (!state_.FieldInInstruction) d = rdsText;
      break;
    case rdNestTableProps: d = rdsText; break;
    case rdHeader:
    case rdFooter: {
      state_.HeaderFooterKind = no == rdHeader ? 1 : 2;
      bool ok = false;
      if (DoTopBottom)
        Guard([&] { DoTopBottom(this, no == rdHeader ? mtBeginMemo : mtEndFooter, true, ok); });
      d = ok ? rdsText : rdsSkip;
      omittedPartText_ = false;
      break;
    }
    case rdOtherHeader:
      state_.HeaderFooterKind = 3;
      d = rdsSkip;
      omittedPartText_ = false;
      break;
    case rdPnTextAfter: d = d == rdsPn ? rdsPnTextAfter : rdsSkip; break;
    case rdPnTextBefore: d = d == rdsPn ? rdsPnTextBefore : rdsSkip; break;
    case rdPn:
      pendingNumbering_ = std::make_unique<TmWordSelfBooker>();
      d = rdsPn;
      break;
    case rdListTable: lists_.clear(); d = rdsListTable; break;
    case rdList:
      if (d == rdsListTable) {
        lists_.emplace_back();
        d = rdsList;
      } else {
        d = rdsSkip;
      }
      break;
    case rdListName:
      if (d == rdsList) d = rdsListName;
      break;
    case rdListLevel:
      if (d == rdsList && !lists_.empty() && lists_.back().Levels.size() < size_t(kMaxRtfListLevels)) {
        lists_.back().Levels.emplace_back();
        d = rdsListLevel;
      } else if (d == rdsOverrideLevel && overrideLevelAt_ < 0 && !overrides_.empty() &&
                 !overrides_.back().Levels.empty() &&
                 (overrides_.back().OwnList || ownOverrideLists_ < kMaxRtfOwnOverrideLists)) {
        // A level of an override that carries its own format: the override numbers its
        // paragraphs by a list of its own, the list it overrides with this level's format.
        TWordsD& o = overrides_.back();
        if (!o.OwnList) {
          TWords own = o.ListIndex >= 0 && o.ListIndex < Integer(lists_.size()) ? lists_[size_t(o.ListIndex)] : TWords();
          // Not a restart of the list it copies: its levels differ.
          own.HasTemplateId = false;
          lists_.push_back(std::move(own));
          o.ListIndex = Integer(lists_.size()) - 1;
          o.OwnList = true;
          ++ownOverrideLists_;
        }
        overrideLevelAt_ = Integer(o.Levels.size()) - 1;
        lists_[size_t(o.ListIndex)].Levels.emplace_back();
        d = rdsListLevel;
      } else {
        d = rdsSkip;
      }
      break;
    case rdLevelText: d = d == rdsListLevel ? rdsLevelText : rdsSkip; break;
    case rdListText:
      if (d == rdsText) {
        d = rdsListText;
        listText_.clear();
        listTextBytes_.clear();
      } else {
        d = rdsSkip;
      }
      break;
    case rdLevelNumbers: d = d == rdsListLevel ? rdsLevelNumbers : rdsSkip; break;
    case rdListOverrideTable: overrides_.clear(); d = rdsOverrideTable; break;
    case rdListOverride:
      if (d == rdsOverrideTable) {
        overrides_.emplace_back();
        d = rdsOverride;
      } else {
        d = rdsSkip;
      }
      break;
    case rdShape:
    case rdShapeInst:
    case rdShapeProperty:
    case rdShapeText:
    case rdShapeResult:
    case rdDrawingObject:
    case rdDrawingText:
    case rdShapePropName:
    case rdShapePropValue:
      ChangeShapeDestination(no);
      break;
    case rdLfoLevel:
      if (d == rdsOverride && !overrides_.empty() &&
          overrides_.back().Levels.size() < size_t(kMaxRtfListLevels)) {
        overrides_.back().Levels.emplace_back();
        d = rdsOverrideLevel;
      } else {
        d = rdsSkip;
      }
      break;
    default:
      break;
  }
}

// Drawing shapes: "{\shp{\*\shpinst ... {\sp ...}{\shptxt ...}}{\shprslt ...}}", groups of shapes
// ("shpgrp") holding their child shapes in their instance. The text of a text box comes in as
// paragraphs where the shape stands; the result, written for readers without shapes, is read
// only when the shape gave no text (it then holds the shape's picture or frame text).
void TWordOpener::ChangeShapeDestination(Integer no) {
  Byte& d = state_.Destination;
  const bool inShape = !shapes_.empty() && (d == rdsText || d == rdsShapeInst);
  switch (no) {
    case rdShape:
      // One shape a group: a repeated keyword in the same group opens no other.
      if ((d != rdsText && d != rdsShapeInst) || (!shapes_.empty() && shapes_.back().Depth == depth_))
        return;
      if (d == rdsText) Deliver(0);
      shapes_.emplace_back();
      shapes_.back().Depth = depth_;
      return;
    case rdShapeInst:
      // The instance of a shape begins a group of the shape. Another one, in the middle of a
      // group or outside a shape, does not end what the group reads: its text stays text. Only
      // a group of its own outside a shape (its properties and values) is skipped.
      if (!keywordAtGroupStart_) return;
      d = inShape ? rdsShapeInst : rdsSkip;
      return;
    case rdShapeProperty:
      if (d == rdsShapeInst) d = rdsShapeProperty;
      shapePropName_.clear();
      return;
    case rdShapePropName:
      d = d == rdsShapeProperty ? rdsShapePropName : rdsSkip;
      return;
    case rdShapePropValue:
      // The picture of a picture shape ("pib") is read where the shape stands, in place of its
      // result for readers without shapes (a copy, often of less quality).
      d = d == rdsShapeProperty && shapePropName_ == "pib" && !shapes_.empty() && !shapes_.back().TextRead &&
                  !shapes_.back().PictureRead
              ? rdsShapePicture
              : rdsSkip;
      return;
    case rdDrawingObject:
      // An old-style drawing object is a shape whose group is its instance: its words are its
      // properties, and the text of its text box comes in as the text of a shape's box does.
      if (d != rdsText) {
        d = rdsSkip;
        return;
      }
      Deliver(0);
      shapes_.emplace_back();
      shapes_.back().Depth = depth_;
      d = rdsShapeInst;
      return;
    case rdDrawingText:
    case rdShapeText:
      // The text of a text box outside a shape's instance is text where it stands.
      if (d != rdsShapeInst || shapes_.empty()) return;
      if (!shapes_.back().OwnText) shapes_.back().DeliveredBeforeText = delivered_;
      shapes_.back().OwnText = shapes_.back().TextRead = true;
      if (shapes_.back().PictureRead && delivered_ > shapes_.back().DeliveredBefore) state_.InFrameOfItsPicture = true;
      if (state_.FrameLevel == 0) {
        // The box stands in the paragraph around it: the tables that paragraph is in open first,
        // also when the box comes before any of its cell's text.
        SyncTables(false);
        state_.FrameTables = openTables_;
      }
      ++state_.FrameLevel;
      position_ = opNewSegment;
      d = rdsText;
      return;
    case rdShapeResult:
      if (!inShape) {
        // A result outside a shape is read as text, as before shapes were known.
        if (d == rdsShapeInst) d = rdsSkip;
        return;
      }
      if (shapes_.back().TextRead || shapes_.back().PictureShown ||
          (shapes_.back().PictureRead && delivered_ > shapes_.back().DeliveredBefore)) {
        d = rdsSkip;
        return;
      }
      // After the shape's own picture that could not be read, the result's picture is the
      // writer's copy of it.
      if (shapes_.back().PictureRead) state_.InFallback = true;
      shapes_.back().ResultRead = true;
      shapes_.back().DeliveredBefore = delivered_;
      d = rdsText;
      return;
    default:
      return;
  }
}

// ---------------------------------------------------------------------------------------------
// Characters by destination.

void TWordOpener::PutChar(Byte c) {
  if (depth_ == uprAnsiDepth_ && state_.UnicodePairAnsi && state_.Destination == rdsSkip && state_.InputMode != 1 &&
      uprAnsiText_.size() < kMaxUprAnsiText) {
    uprAnsiText_.push_back(char(c));
    return;
  }
  if (state_.InputMode == 1) {
    // Binary data: the byte goes to the destination unchanged.
    if (--binCount_ < 1) state_.InputMode = 0;
    if (state_.Destination == rdsPicture || state_.Destination == rdsObjData) PutDataByte(c);
    // Binary data anywhere else is data of a kind the reader does not keep: never text.
    return;
  }
  switch (state_.Destination) {
    case rdsText:
      AppendText(c);
      break;
    case rdsFontTable:
      if (c == ';')
        EndFontName();
      else if (!fonts_.empty())
        fontNameBytes_.push_back(char(c));
      break;
    case rdsColorTable:
      if (c == ';') colors_.push_back(clWindowText);
      break;
    case rdsStyle:
      if (styles_.empty()) break;
      if (c == ';')
        EndNameBytes();
      else if (nameBytes_.size() + styles_.back().NameW.size() < kMaxRtfNameLength)
        nameBytes_.push_back(char(c));
      break;
    case rdsPicture:
    case rdsObjData: {
      Integer d = HexDigit(c);
      if (d < 0) {
        // A character that is no hex digit is dropped (counted once a group); the digits around
        // it join, and a picture they do not make is one that cannot be shown, as any other.
        if (c != ' ' && c != '\t' && !dataMalformed_) {
          dataMalformed_ = true;
          ++malformedPieces_;
        }
        return;
      }
      if (dataNibble_ < 0) {
        dataNibble_ = d;
      } else {
        PutDataByte(Byte(dataNibble_ * 16 + d));
        dataNibble_ = -1;
      }
      break;
    }
    case rdsFieldInst:
      fieldInstruction_.push_back(char(c));
      fieldInstructionBytes_.push_back(char(c));
      break;
    case rdsPnTextAfter:
    case rdsPnTextBefore:
      if (pendingNumbering_) {
        const bool after = state_.Destination == rdsPnTextAfter;
        (after ? pendingNumbering_->TextAfter : pendingNumbering_->TextBefore).push_back(char(c));
        pendingNumbering_->AddTextRunUnit(after, char(c), 0);
      }
      break;
    case rdsListName:
      if (lists_.empty()) break;
      if (c == ';')
        EndNameBytes();
      else if (nameBytes_.size() + lists_.back().NameW.size() < kMaxRtfNameLength)
        nameBytes_.push_back(char(c));
      break;
    case rdsLevelText:
      if (!lists_.empty() && !lists_.back().Levels.empty()) {
        TWordsE& level = lists_.back().Levels.back();
        if (level.LevelTextRunUnits < kMaxRtfLevelTextUnits) {
          if (level.LevelTextRuns.empty() || !level.LevelTextRuns.back().Letters.empty())
            level.LevelTextRuns.emplace_back();
          level.LevelTextRuns.back().Bytes.push_back(char(c));
          ++level.LevelTextRunUnits;
        }
        level.LevelText.push_back(char(c));
        if (level.HasLevelTextW) {
          WideString w = AnsiToWide(std::string(1, char(c)), EffectiveCodePage(codePage_));
          if (c < 0x80 || w.size() != 1 || w[0] == u'#') w = std::u16string(1, char16_t(c));
          level.LevelTextW += w;
        }
      }
      break;
    case rdsLevelNumbers:
      if (!lists_.empty() && !lists_.back().Levels.empty())
        lists_.back().Levels.back().LevelNumbers.push_back(char(c));
      break;
    case rdsListText:
      if (c >= 0x20 && listTextBytes_.size() + listText_.size() < 256) listTextBytes_.push_back(char(c));
      break;
    case rdsShapePropName:
      if (c > ' ' && shapePropName_.size() < 64) shapePropName_.push_back(char(c));
      break;
    case rdsSkip:
      if (state_.HeaderFooterKind != 0 && c > ' ') omittedPartText_ = true;
      break;
    default:
      break;
  }
}

// Picture and object data are kept up to kMaxRtfPictureBytes. Past that the group's data is
// dropped (its memory given back) and only counted: the picture or object stays out and the
// rest of the document is read, never holding more than the bound for it.
void TWordOpener::PutDataByte(Byte b) {
  if (state_.Destination == rdsObjData && object_) {
    if (object_->TooMuchData) return;
    if (object_->Data.GetSize() >= kMaxRtfPictureBytes) {
      object_->TooMuchData = true;
      object_->Data.Clear();
      return;
    }
    object_->Data.Write(&b, 1);
    return;
  }
  if (state_.Destination != rdsPicture || !picture_) return;
  TWordGraphic& rec = *picture_;
  ++rec.DataBytes;
  if (rec.TooMuchData) return;
  std::string& data = rec.Data;
  size_t& pos = rec.DataPos;
  if (pos >= size_t(kMaxRtfPictureBytes)) {
    rec.TooMuchData = true;
    std::string().swap(data);
    return;
  }
  if (pos >= data.size()) {
    // Grown by doubling up to the bound, never past it.
    if (pos >= data.capacity())
      data.reserve(std::min(std::max<size_t>(data.capacity() * 2, 4096), size_t(kMaxRtfPictureBytes)));
    data.resize(pos + 1);
  }
  data[pos] = char(b);
  ++pos;
}

bool TWordOpener::ReadableCodePage(Integer codePage) {
  if (codePage == 0) return true;
  try {
    if (codePage > 0) {
      AnsiToWide("\xA1\xA1", codePage);
      return true;
    }
  } catch (const std::exception&) {
  }
  // A code page no converter reads is left out (the text is read in the one before it).
  ++malformedPieces_;
  return false;
}

WideString TWordOpener::TakeListText() {
  listText_ += AnsiToWide(listTextBytes_, EffectiveCodePage(codePage_));
  listTextBytes_.clear();
  return std::exchange(listText_, WideString());
}

WideString TWordOpener::FieldInstructionW() const {
  return fieldInstructionBytes_.empty()
             ? fieldInstructionW_
             : fieldInstructionW_ + AnsiToWide(fieldInstructionBytes_, EffectiveCodePage(codePage_));
}

void TWordOpener::ParseUnicode(Integer param) {
  // A "u" is a signed 16-bit number (some writers give 32768..65535 unsigned); one beyond that
  // names no character: it is dropped with its stand-in and counted.
  if (param < -0x8000 || param > 0xFFFF) {
    ++malformedPieces_;
    skipCount_ = state_.UcValue;
    return;
  }
  Word code = Word(param & 0xFFFF);
  switch (state_.Destination) {
    case rdsText:
      // A control or a non-character is no letter of the text: dropped with its stand-in.
      if (!IsDocumentTextChar(code)) {
        ++malformedPieces_;
        skipCount_ = state_.UcValue;
        return;
      }
      if (DoNewWChar) {
        skipCount_ = state_.UcValue;
        AppendWide(code);
      }
      return;
    case rdsSkip:
      skipCount_ = state_.UcValue;
      if (state_.HeaderFooterKind != 0 && code > ' ') omittedPartText_ = true;
      return;
    case rdsLevelText: {
      skipCount_ = state_.UcValue;
      if (lists_.empty() || lists_.back().Levels.empty()) return;
      TWordsE& level = lists_.back().Levels.back();
      if (level.LevelTextRunUnits < kMaxRtfLevelTextUnits) {
        if (level.LevelTextRuns.empty()) level.LevelTextRuns.emplace_back();
        level.LevelTextRuns.back().Letters.push_back(char16_t(code));
        ++level.LevelTextRunUnits;
      }
      if (!level.HasLevelTextW) {
        level.LevelTextW = AnsiToWide(level.LevelText, EffectiveCodePage(codePage_));
        // The length prefix and placeholders are bytes below 32: keep them as they are.
        if (level.LevelTextW.size() != level.LevelText.size()) {
          level.LevelTextW.clear();
          for (char ch : level.LevelText) level.LevelTextW.push_back(char16_t(Byte(ch)));
        }
        level.HasLevelTextW = true;
      }
      level.LevelTextW.push_back(char16_t(code));
      AnsiString a = code < 0x80 ? AnsiString(1, char(code))
                                 : WideToAnsi(std::u16string(1, char16_t(code)), EffectiveCodePage(codePage_));
      level.LevelText += a.empty() ? AnsiString("?") : a;
      return;
    }
    case rdsListText:
      skipCount_ = state_.UcValue;
      if (listText_.size() < 256) {
        listText_ += AnsiToWide(listTextBytes_, EffectiveCodePage(codePage_));
        listTextBytes_.clear();
        listText_.push_back(char16_t(code));
      }
      return;
    case rdsFontTable:
      // A font name's character: the bytes before it are in the font's code page, the name is
      // kept in the program's.
      skipCount_ = state_.UcValue;
      if (fonts_.empty()) return;
      EndFontName();
      fonts_.back().Name += code < 0x80 ? AnsiString(1, char(code))
                                        : WideToAnsi(std::u16string(1, char16_t(code)), CP_ACP);
      fonts_.back().NameW.push_back(char16_t(code));
      return;
    case rdsStyle:
    case rdsListName: {
      // A name's letter: the bytes before it are in their code page, the name is kept whole.
      skipCount_ = state_.UcValue;
      EndNameBytes();
      if (state_.Destination == rdsStyle ? styles_.empty() : lists_.empty()) return;
      WideString& name = state_.Destination == rdsStyle ? styles_.back().NameW : lists_.back().NameW;
      AnsiString& narrow = state_.Destination == rdsStyle ? styles_.back().Name : lists_.back().Name;
      if (name.size() >= kMaxRtfNameLength) return;
      name.push_back(char16_t(code));
      narrow = WideToAnsi(name, CP_ACP);
      return;
    }
    case rdsFieldInst: {
      // Kept whole in the UTF-16 instruction, narrowed in the byte one.
      skipCount_ = state_.UcValue;
      if (!fieldInstructionBytes_.empty())
        fieldInstructionW_ += AnsiToWide(fieldInstructionBytes_, EffectiveCodePage(codePage_));
      fieldInstructionBytes_.clear();
      fieldInstructionW_.push_back(char16_t(code));
      fieldInstruction_ += code < 0x80 ? AnsiString(1, char(code))
                                       : WideToAnsi(std::u16string(1, char16_t(code)), EffectiveCodePage(codePage_));
      return;
    }
    case rdsPnTextAfter:
    case rdsPnTextBefore:
      if (pendingNumbering_ && (code & 0xFF00) == 0xF000 && pendingNumbering_->FontIndex >= 0 &&
          pendingNumbering_->FontIndex < Integer(fonts_.size())) {
        std::string name = fonts_[size_t(pendingNumbering_->FontIndex)].Name;
        for (auto& ch : name) ch = char(std::tolower(Byte(ch)));
        if (name == "symbol") {
          skipCount_ = state_.UcValue;
          PutChar(Byte(code & 0xFF));
          return;
        }
      }
      if (pendingNumbering_) {
        // The letter itself, and its bytes in the document's code page beside it.
        skipCount_ = state_.UcValue;
        const bool after = state_.Destination == rdsPnTextAfter;
        (after ? pendingNumbering_->TextAfter : pendingNumbering_->TextBefore) +=
            code < 0x80 ? AnsiString(1, char(code))
                        : WideToAnsi(std::u16string(1, char16_t(code)), EffectiveCodePage(codePage_));
        pendingNumbering_->AddTextRunUnit(after, 0, char16_t(code));
        return;
      }
      break;
    default:
      break;
  }
  // Other destinations: the character in the reader's code page. Characters are converted also
  // with "\uc0", so that font and style names written only as "\u" keep them.
  skipCount_ = state_.UcValue;
  AnsiString a = code < 0x80 ? AnsiString(1, char(code))
                             : WideToAnsi(std::u16string(1, char16_t(code)), EffectiveCodePage(codePage_));
  for (char ch : a) PutChar(Byte(ch));
}

// ---------------------------------------------------------------------------------------------
// Text runs.

void TWordOpener::AppendText(Byte c) {
  SyncTables(true);
  if (c == 10 || c == 13) {
    FireRefresh();
    Deliver(c == 10 ? opNewSegment : opTextReturn);
    // A text box's paragraph end is the box's, not the cell's.
    if (c == 10) cellParagraphEnded_ = openTables_ > 0 && state_.FrameLevel == 0;
    FireRefresh();
    return;
  }
  // A control byte is the same control in every code page (no trail byte is one): but for the
  // tab and the line ends it is no letter of the text, and is dropped.
  if (!IsDocumentTextChar(c)) {
    ++malformedPieces_;
    return;
  }
  if (c == 9 && TabAsItem) {
    Deliver(0);
    pending8_.assign(1, '\t');
    Deliver(0);
    return;
  }
  if (!heldLead_.empty()) TakeHeldLead(c);
  if (!pending16_.empty()) Deliver(0);
  pending8_.push_back(char(c));
}

// The plain characters that follow a character of text in the buffer, up to the next control
// word, group or control byte (a line end, a tab), go into the run together: for each of them AppendText would only
// add it, as the tables are in step and no wide run is pending after the first.
void TWordOpener::AppendPlainText() {
  size_t end = bufPos_;
  while (end < bufLen_) {
    const Byte b = buffer_[end];
    if (b == '\\' || b == '{' || b == '}' || b < 0x20) break;
    ++end;
  }
  pending8_.append(reinterpret_cast<const char*>(buffer_.data()) + bufPos_, end - bufPos_);
  bufPos_ = end;
}

void TWordOpener::AppendRawText(Byte c, bool trail) {
  PutChar(c);
  const size_t from = bufPos_;
  AppendPlainText();
  const Integer cp = RunTextCodePage();
  if (cp == 0 || !IsDoubleByteCodePage(EffectiveCodePage(Cardinal(cp)))) return;
  // The bytes start a letter, but for a trail byte, which ends one.
  std::string bytes;
  if (!trail) bytes.push_back(char(c));
  bytes.append(reinterpret_cast<const char*>(buffer_.data()) + from, bufPos_ - from);
  if (EndsWithLoneLeadByte(bytes, cp)) rawLead_ = Byte(bytes.back());
}

bool TWordOpener::RawPairIsLetter(Byte lead, Byte trail) const {
  size_t unconvertible = 0;
  const char pair[2] = {char(lead), char(trail)};
  const WideString w = AnsiToWide(std::string_view(pair, 2), EffectiveCodePage(Cardinal(RunTextCodePage())), &unconvertible);
  return unconvertible == 0 && w.size() == 1;
}

void TWordOpener::AppendWide(Word c) {
  SyncTables(true);
  FlushHeldLead();
  if (!pending8_.empty()) Deliver(0);
  pending16_.push_back(char16_t(c));
}

void TWordOpener::Deliver(Byte breakKind, bool force) {
  FlushHeldLead();
  // The letters of "\u" by the rule of every reader of outside text: each "\u" was weighed alone,
  // so a pair of them may be a non-character beyond the BMP (dropped), a half may stand alone ("#").
  if (!pending16_.empty()) {
    size_t loneHalves = 0;
    const size_t dropped = DropNonDocumentChars(pending16_, &loneHalves);
    malformedPieces_ += Integer(dropped + loneHalves);
  }
  if (pending8_.empty() && pending16_.empty() && !force) {
    if (position_ == JoinSegment) {
      position_ = TRTFIndex(breakKind);
      return;
    }
    if (breakKind == 0) return;
    // The paragraph end of the paragraph a text box stood in: the box's text has ended a
    // paragraph already.
    if (afterFrame_) {
      afterFrame_ = false;
      return;
    }
  }
  BeginHandOut();
  TRTFIndex p = position_;
  // The run leaves the pending texts before the handlers see it.
  AnsiString s8;
  WideString s16;
  s8.swap(pending8_);
  s16.swap(pending16_);
  position_ = TRTFIndex(breakKind);
  if (DoNewWChar && !s16.empty())
    Guard([&] { DoNewWChar(this, s16, p); });
  else if (DokxInsertChar)
    Guard([&] { DokxInsertChar(this, s8, p); });
  Delivered(!s8.empty() || !s16.empty());
  // The next runs collect in the room of this one.
  if (pending8_.empty()) {
    s8.clear();
    pending8_.swap(s8);
  }
  if (pending16_.empty()) {
    s16.clear();
    pending16_.swap(s16);
  }
}

void TWordOpener::BeginHandOut() {
  FinishParagraph();
  // A paragraph that asks for a page break before it ("pagebb") begins a page, as a "page"
  // before it would, whatever it begins with (a text, a picture, an object); in a table its cell
  // has no page of its own, and the first paragraph of the input begins none. A paragraph after
  // an empty one is not the first.
  if (position_ == opNewSegment && state_.Para.PageBreakBefore && openTables_ == 0 && handedOut_ && DoNeedSegEx)
    BeginPage();
}

void TWordOpener::EndRun() {
  // A lead byte waiting still: nothing came since.
  if (!heldLead_.empty()) return;
  // Only in a code page the file names: bytes of an unnamed one are read by a guess, a byte at a
  // time where the guess fails (a lone "\'ae" of a document without "ansicpg" is a letter).
  AnsiString lead;
  const Integer cp = RunTextCodePage();
  if (cp != 0 && pending16_.empty() && EndsWithLoneLeadByte(pending8_, cp)) {
    lead.assign(1, pending8_.back());
    pending8_.pop_back();
  }
  Deliver(0);
  if (!lead.empty()) {
    heldLead_ = std::move(lead);
    heldLeadPage_ = cp;
    heldLeadChar_ = state_.Char;
  }
}

// The next byte of text after a waiting lead byte: in the same code page, the two bytes that
// read as one letter are that letter; anything else lets the lead byte go in alone first.
void TWordOpener::TakeHeldLead(Byte next) {
  if (RunTextCodePage() == heldLeadPage_ && pending8_.empty() && pending16_.empty()) {
    size_t unconvertible = 0;
    const WideString pair = AnsiToWide(heldLead_ + char(next), EffectiveCodePage(heldLeadPage_), &unconvertible);
    if (unconvertible == 0 && !pair.empty() && pair.size() <= 2 && (pair.size() == 1 || (pair[0] >= 0xD800 && pair[0] < 0xDC00))) {
      pending8_.swap(heldLead_);
      heldLead_.clear();
      return;
    }
  }
  FlushHeldLead();
}

// The waiting lead byte goes in alone, in the formatting it had: a byte no letter of its code
// page completes reads as the code page's reading of it alone.
void TWordOpener::FlushHeldLead() {
  if (heldLead_.empty()) return;
  AnsiString s8;
  WideString s16;
  s8.swap(pending8_);
  s16.swap(pending16_);
  pending8_.swap(heldLead_);
  std::swap(state_.Char, heldLeadChar_);
  Deliver(0);
  std::swap(state_.Char, heldLeadChar_);
  pending8_.swap(s8);
  pending16_.swap(s16);
}

Integer TWordOpener::RunTextCodePage() const {
  const TWordCharFormat run = RunCharFormat();
  if (run.FontIndex >= 0 && run.FontIndex < Integer(fonts_.size())) {
    const TmWordFont& font = fonts_[size_t(run.FontIndex)];
    const Integer fcp = font.CodePage > 0 ? font.CodePage : RtfCharsetCodePage(font.Charset);
    if (fcp != 0) return fcp;
  }
  return Integer(codePage_);
}

std::pair<Integer, Integer> TWordOpener::SectionPaper() const {
  const TWordRegion& s = state_.Section;
  return {s.PaperWidth > 0 ? s.PaperWidth : state_.Page.PaperWidth,
          s.PaperHeight > 0 ? s.PaperHeight : state_.Page.PaperHeight};
}

std::pair<Integer, Integer> TWordOpener::NamedPaper() const {
  Integer w = firstSectionPaperW_ > 0 ? firstSectionPaperW_ : namedPaperW_;
  Integer h = firstSectionPaperH_ > 0 ? firstSectionPaperH_ : namedPaperH_;
  if (w <= 0 || h <= 0) return {0, 0};
  if (namedLandscape_ && w < h) std::swap(w, h);
  return {w, h};
}

// The first content after a section's end: the new section begins on a new page unless its
// break kind says it goes on (none) or takes the next column and its paper is the paper of the
// section before (a page of another size is a page of its own).
void TWordOpener::TakeSectionBreak() {
  if (!sectionEnded_) return;
  sectionEnded_ = false;
  const Byte kind = state_.Section.BreakKind;
  if ((kind != 0 && kind != 1) || SectionPaper() != endedSectionPaper_) BeginPage();
}

void TWordOpener::BeginPage() {
  if (openTables_ == 0) ++pagesBegun_;
  if (DoNeedSegEx) Guard([&] { DoNeedSegEx(this); });
}

// A character that stands for a page's number, a section's, the date or the time shows what the
// reading has where it stands: the page as the breaks before it count it (from the first page's
// number, "pgnstart"), the section as the sections' ends before it do, the date and the time of
// the reading.
void TWordOpener::AppendShown(Integer what) {
  // A section that ended before this paragraph began its page already.
  if (what == rscPage) TakeSectionBreak();
  std::string text;
  switch (what) {
    case rscPage: text = std::to_string(Int64(state_.Page.PageNumberStart) + pagesBegun_); break;
    case rscSection: text = std::to_string(Int64(sectionsEnded_) + 1); break;
    case rscDate: text = DateToStr(Now()); break;
    case rscTime: text = TimeToStr(Now()); break;
    default: return;
  }
  for (char c : text) AppendText(Byte(c));
}

void TWordOpener::FinishParagraph() {
  TakeSectionBreak();
  TWordSegInfo& para = state_.Para;
  if (para.Shading != 0) {
    para.BackColor = Blend(para.BackColor, para.PatternColor, para.Shading);
    para.Shading = 0;
  }
  if (!para.Tabs.empty() && !para.TabsFinished) {
    para.Tabs.pop_back();
    para.Tabs.erase(std::remove_if(para.Tabs.begin(), para.Tabs.end(),
                                   [](const TWordCharEight& t) { return t.ListTab; }),
                    para.Tabs.end());
    para.TabsFinished = true;
  }
}

void TWordOpener::RefreshNumbering() {
  const auto& num = state_.Para.Numbering;
  if (!num) return;
  auto rec = std::make_shared<TmWordSelfBooker>(*num);
  const TWordCharFormat& ch = state_.Char;
  if (!(rec->Given & 4)) rec->Color = ch.Color;
  if (!(rec->Given & 1)) rec->FontIndex = ch.FontIndex;
  if (!(rec->Given & 2)) rec->Size = ch.Size;
  rec->Style = Byte((rec->Style & 4) | (ch.Style & (1 | 2 | 8)));
  state_.Para.Numbering = rec;
}

void TWordOpener::FireRefresh() {
  RefreshNumbering();
  if (DoRefreshFlager) Guard([&] { DoRefreshFlager(this); });
}

void TWordOpener::FireTable(TkxDocFormHandler what) {
  FlushHeldLead();
  FireRefresh();
  if (DoFormObject) Guard([&] { DoFormObject(this, what); });
}

void TWordOpener::SyncTables(bool allowClose, Integer endsAtDepth) {
  const TWordSegInfo& para = state_.Para;
  // A paragraph in a table stands at least in the first level: "intbl" with "itap0" is a first
  // level paragraph, not one outside tables.
  Integer w = para.InTable ? std::clamp(para.NestingLevel, 1, kMaxRtfTableNesting) : 0;
  if (!para.InTable) {
    // A paragraph that does not say it stands in a table ("pard" without "intbl") before a
    // row's end, or in a row whose cell has ended, is still the row's.
    if (rowOpen_ && openTables_ > 0) w = 1;
    w = std::max(w, std::min(endsAtDepth, kMaxRtfTableNesting));
  }
  // A text box's text stays in the table (or outside tables) where the box stands.
  if (state_.FrameLevel > 0) w = state_.FrameTables;
  while (openTables_ < w) {
    if (openTables_ == 0) TakeSectionBreak();
    ++openTables_;
    cellParagraphEnded_ = false;
    FireTable(dfhFormZero);
  }
  if (allowClose && !para.KeepTablesOpen) {
    while (openTables_ > w) {
      --openTables_;
      FireTable(dfhFormNine);
    }
  }
  if (openTables_ == 0) rowOpen_ = false;
}

// ---------------------------------------------------------------------------------------------
// Properties.

Integer TWordOpener::FindFont(Integer number) const {
  auto found = fontByNumber_.find(number);
  if (found == fontByNumber_.end()) found = fontByNumber_.find(defaultFontNumber_);
  return found == fontByNumber_.end() ? 0 : found->second;
}

TWordCharFormat TWordOpener::RunCharFormat() const {
  TWordCharFormat f = state_.Char;
  if (f.CharClass != 3) return f;
  if (f.EastAsianSize > 0) f.Size = f.EastAsianSize;
  f.Style = Byte((f.Style & ~f.EastAsianStyleGiven) | (f.EastAsianStyle & f.EastAsianStyleGiven));
  // The associated font, unless the run's own font is an East Asian font already.
  const bool ownEastAsian = f.FontIndex >= 0 && f.FontIndex < Integer(fonts_.size()) &&
                            IsEastAsianCharset(fonts_[size_t(f.FontIndex)].Charset);
  if (f.EastAsianFont >= 0 && f.EastAsianFont < Integer(fonts_.size()) && !ownEastAsian)
    f.FontIndex = f.EastAsianFont;
  return f;
}

// The code page of the text where a "u" stands: its font's, else the document's.
Integer TWordOpener::FallbackCodePage() const {
  const Integer f = state_.Char.FontIndex;
  return f >= 0 && f < Integer(fonts_.size()) ? FontCodePage(fonts_[size_t(f)]) : EffectiveCodePage(codePage_);
}

// The bytes of a font name read so far join the name: they are in the code page of the font's
// charset (the document's for the ANSI and default charsets), the name in the program's.
Integer TWordOpener::FontCodePage(const TmWordFont& font) const {
  if (font.CodePage > 0) return font.CodePage;
  const Integer cp = RtfCharsetCodePage(font.Charset);
  return font.Charset == 0 || cp < 100 ? EffectiveCodePage(codePage_) : cp;
}

void TWordOpener::EndNameBytes() {
  if (nameBytes_.empty()) return;
  const bool style = state_.Destination == rdsStyle;
  if (style ? styles_.empty() : lists_.empty()) {
    nameBytes_.clear();
    return;
  }
  Integer cp = EffectiveCodePage(codePage_);
  if (style && styles_.back().FontGiven) {
    const Integer font = styles_.back().Char.FontIndex;
    if (font >= 0 && font < Integer(fonts_.size())) cp = FontCodePage(fonts_[size_t(font)]);
  }
  WideString& name = style ? styles_.back().NameW : lists_.back().NameW;
  try {
    name += AnsiToWide(nameBytes_, cp);
  } catch (const std::exception&) {
    name += AnsiToWide(nameBytes_, CP_ACP);  // a code page this machine cannot convert
  }
  (style ? styles_.back().Name : lists_.back().Name) = WideToAnsi(name, CP_ACP);
  nameBytes_.clear();
}

void TWordOpener::EndFontName() {
  if (fonts_.empty() || fontNameBytes_.empty()) {
    fontNameBytes_.clear();
    return;
  }
  TmWordFont& font = fonts_.back();
  const Integer cp = FontCodePage(font);
  const bool ascii = std::all_of(fontNameBytes_.begin(), fontNameBytes_.end(),
                                 [](char c) { return Byte(c) < 0x80; });
  if (ascii || cp == CP_ACP) {
    font.Name += fontNameBytes_;
    font.NameW += AnsiToWide(fontNameBytes_, CP_ACP);
  } else {
    try {
      const WideString whole = AnsiToWide(fontNameBytes_, cp);
      font.Name += WideToAnsi(whole, CP_ACP);
      font.NameW += whole;
      font.NameConverted = true;
    } catch (const std::exception&) {
      font.Name += fontNameBytes_;  // a code page this machine cannot convert
      font.NameW += AnsiToWide(fontNameBytes_, CP_ACP);
    }
  }
  fontNameBytes_.clear();
}

TColor TWordOpener::ColorAt(Integer index, TColor fallback) const {
  if (index < 0 || index >= Integer(colors_.size())) return fallback;
  return colors_[size_t(index)];
}

const TWordLines& TWordOpener::RowProps() const {
  static const TWordLines empty;
  return state_.Row ? *state_.Row : empty;
}

TWordLines& TWordOpener::MutRow() {
  if (!state_.Row)
    state_.Row = std::make_shared<TWordLines>();
  else if (state_.Row.use_count() > 1)
    state_.Row = std::make_shared<TWordLines>(*state_.Row);
  return const_cast<TWordLines&>(*state_.Row);
}

void TWordOpener::ForBorderTargets(const std::function<void(TWordFBorderLine&)>& f) {
  if (state_.BorderTarget == 0 && state_.Para.BorderSide == kRtfBoxSides) {
    for (TWordFBorderLine& side : state_.Para.Borders.Sides) f(side);
    return;
  }
  f(*BorderTarget());
}

TWordFBorderLine* TWordOpener::BorderTarget() {
  switch (state_.BorderTarget) {
    case 1: {
      TWordLines& row = MutRow();
      return &row.Borders.Sides[row.BorderSide & 3];
    }
    case 2: {
      TWordLines& row = MutRow();
      TWordCellC& cell = row.Cells.back();
      return &cell.Borders.Sides[cell.BorderSide & 3];
    }
    default:
      return &state_.Para.Borders.Sides[state_.Para.BorderSide & 3];
  }
}

TWordCharEight& TWordOpener::PendingTab() {
  auto& tabs = state_.Para.Tabs;
  if (tabs.empty() || state_.Para.TabsFinished) {
    if (state_.Para.TabsFinished) {
      state_.Para.TabsFinished = false;
    }
    tabs.emplace_back();
  }
  return tabs.back();
}

void TWordOpener::ApplyProperty(Integer property, Integer value, bool hasParam) {
  (void)hasParam;
  // Properties that act in every destination.
  switch (property) {
    case ipUnicodeChar:
      ParseUnicode(value);
      return;
    case ipUnicodeSkip:
      state_.UcValue = std::max(0, value);
      return;
    case ipAnsiCodePage:
      value = MacCodePageAsWindows(value);
      if (!ReadableCodePage(value)) return;
      codePage_ = Cardinal(value);
      codePageNamed_ = true;
      return;
    case ipDocumentCodePage:
      // The character set's code page, unless "ansicpg" names another.
      if (!codePageNamed_ && ReadableCodePage(value)) codePage_ = Cardinal(value);
      return;
    default:
      break;
  }
  if (state_.Destination == rdsSkip || state_.Destination == rdsShapeInst ||
      state_.Destination == rdsShapeProperty || state_.Destination == rdsListText ||
      state_.Destination == rdsShapePropName || state_.Destination == rdsShapePicture)
    return;
  if (ApplyDestinationProperty(property, value)) return;
  ApplyCharOrParaProperty(property, value);
}

bool TWordOpener::ApplyDestinationProperty(Integer property, Integer value) {
  switch (state_.Destination) {
    case rdsColorTable: {
      if (colors_.empty()) return true;
      TColor& c = colors_.back();
      Integer shift = property == ipRed ? 0 : property == ipGreen ? 8 : property == ipBlue ? 16 : -1;
      if (shift >= 0) {
        if (c == clWindowText) c = 0;
        c = (c & ~(TColor(0xFF) << shift)) | (TColor(value & 0xFF) << shift);
      }
      return true;
    }
    case rdsFontTable:
      switch (property) {
        case ipFont:
          EndFontName();
          fonts_.emplace_back();
          fonts_.back().Number = value;
          fontByNumber_.emplace(value, Integer(fonts_.size()) - 1);
          break;
        case ipFontCharset:
          if (!fonts_.empty()) fonts_.back().Charset = value >= 256 || value < 0 ? 77 : value;
          break;
        case ipFontCodePage:
          if (!fonts_.empty() && value > 0 && ReadableCodePage(value)) fonts_.back().CodePage = value;
          break;
        case ipFontFamily:
          if (!fonts_.empty()) fonts_.back().Family = Byte(value);
          break;
        default:
          break;
      }
      return true;
    case rdsStyleSheet:
      if (property == ipParaStyle || property == ipCharStyle || property == ipSectionStyle) {
        styles_.emplace_back();
        styles_.back().Next = Integer(styles_.size()) - 1;
        state_.Destination = rdsStyle;
        return ApplyDestinationProperty(property, value);
      }
      if (property == ipFont) return true;
      return false;
    case rdsStyle: {
      if (styles_.empty()) return true;
      TkxDocFormatPage& st = styles_.back();
      auto find = [&](Integer number) {
        for (size_t i = 0; i < styles_.size(); ++i)
          if (styles_[i].Number == number) return Integer(i);
        return -1;
      };
      switch (property) {
        case ipParaStyle: st.Number = value; st.Kind = 1; break;
        case ipCharStyle: st.Number = value; st.Kind = 0; break;
        case ipSectionStyle: st.Number = value; st.Kind = 2; break;
        case ipBasedOn: st.BasedOn = find(value); break;
        case ipNextStyle: st.Next = find(value); break;
        case ipAdditive: st.Additive = true; break;
        case ipStyleHidden: st.Hidden = true; break;
        case ipFont:
          st.Char.FontIndex = FindFont(value);
          st.FontGiven = true;
          break;
        default: break;
      }
      return true;
    }
    case rdsPicture:
      if (!picture_) return true;
      switch (property) {
        case ipPictureKind:
          picture_->Kind = Byte(value);
          if (value == 6) picture_->DataPos = 14;
          break;
        case ipWMetafile:
          picture_->Kind = 5;
          picture_->MappingMode = value >= 2 && value <= 8 ? value : 1;
          break;
        case ipPicWidth: picture_->Width = value; break;
        case ipPicHeight: picture_->Height = value; break;
        case ipPicGoalWidth: picture_->GoalWidth = value; break;
        case ipPicGoalHeight: picture_->GoalHeight = value; break;
        case ipPicScaleX: picture_->ScaleX = value; break;
        case ipPicScaleY: picture_->ScaleY = value; break;
        case ipPicCropLeft: picture_->CropLeft = value; break;
        case ipPicCropTop: picture_->CropTop = value; break;
        case ipPicCropRight: picture_->CropRight = value; break;
        case ipPicCropBottom: picture_->CropBottom = value; break;
        case ipBmWidthBytes: picture_->BytesPerLine = value; break;
        case ipBmBitsPixel: picture_->BitsPerPixel = value; break;
        case ipBmPlanes: picture_->Planes = value; break;
        case ipPicBitmap: picture_->Bitmap = value != 0; break;
        default: break;
      }
      return true;
    case rdsObject:
      if (!object_) return true;
      switch (property) {
        case ipObjectKind: object_->Kind = Byte(value); break;
        case ipObjectWidth: object_->Width = value; break;
        case ipObjectHeight: object_->Height = value; break;
        default: break;
      }
      return true;
    case rdsPn:
    case rdsPnSectionLevel:
      if (pendingNumbering_) ApplyNumberingProperty(*pendingNumbering_, property, value);
      return true;
    case rdsList:
      if (lists_.empty()) return true;
      if (property == ipListId) lists_.back().ListId = value;
      if (property == ipListTemplateId) {
        lists_.back().TemplateId = value;
        lists_.back().HasTemplateId = true;
      }
      if (property == ipListSimple) lists_.back().Simple = value != 0;
      return true;
    case rdsListLevel: {
      if (lists_.empty() || lists_.back().Levels.empty()) return true;
      TWordsE& lv = lists_.back().Levels.back();
      auto bit = [&](Byte b) { lv.Style = Byte(value ? (lv.Style | b) : (lv.Style & ~b)); };
      switch (property) {
        case ipBold: bit(1); break;
        case ipItalic: bit(2); break;
        case ipUnderline: bit(4); break;
        case ipStrike: bit(8); break;
        case ipFontSize:
          lv.Size = Integer(Round(value / 2.0));
          lv.SizeGiven = true;
          break;
        case ipColor: lv.Color = ColorAt(value, lv.Color); break;
        case ipFont: {
          const auto found = fontByNumber_.find(value);
          lv.FontMissing = found == fontByNumber_.end();
          lv.FontIndex = !lv.FontMissing ? found->second : lv.AssocFontIndex >= 0 ? lv.AssocFontIndex : FindFont(value);
          break;
        }
        case ipAssocFont: {
          const auto found = fontByNumber_.find(value);
          if (found == fontByNumber_.end() || lv.AssocFontIndex >= 0) break;
          lv.AssocFontIndex = found->second;
          if (lv.FontMissing) lv.FontIndex = lv.AssocFontIndex;
          break;
        }
        case ipLeftIndent: lv.LeftIndent = value; break;
        case ipFirstIndent: lv.FirstIndent = value; break;
        case ipTabPosition:
          lv.TabPosition = value;
          lv.TabGiven = true;
          break;
        case ipLevelStartAt: lv.Start = value; break;
        case ipLevelNumberFormat:
          switch (value) {
            case 0: lv.NumberType = 1; break;
            case 1: lv.NumberType = 5; break;
            case 2: lv.NumberType = 4; break;
            case 3: lv.NumberType = 3; break;
            case 4: lv.NumberType = 2; break;
            case 23: lv.NumberType = 6; break;
            // No number: the level shows its text alone.
            case 255: lv.NumberType = 7; break;
            default: lv.NumberType = 1; break;
          }
          break;
        case ipLevelJustify:
          if (value == 0) lv.Alignment = 0;
          if (value == 1) lv.Alignment = 2;
          if (value == 2) lv.Alignment = 1;
          break;
        case ipLevelOld: lv.Old = value != 0; break;
        case ipLevelLegal: lv.Legal = value != 0; break;
        case ipLevelNoRestart: lv.NoRestart = value != 0; break;
        case ipLevelIndent: lv.Indent = value; break;
        case ipLevelSpace: lv.Space = value; break;
        case ipLevelFollow: lv.Follow = value; break;
        default: break;
      }
      return true;
    }
    case rdsOverride: {
      if (overrides_.empty()) return true;
      TWordsD& o = overrides_.back();
      if (property == ipListId) {
        o.ListIndex = -1;
        for (size_t i = 0; i < lists_.size(); ++i)
          if (lists_[i].ListId == value) {
            o.ListIndex = Integer(i);
            break;
          }
      }
      if (property == ipListOverrideCount) o.Count = value;
      if (property == ipListOverride) o.Number = value;
      return true;
    }
    case rdsOverrideLevel: {
      if (overrides_.empty() || overrides_.back().Levels.empty()) return true;
      TWordsC& l = overrides_.back().Levels.back();
      if (property == ipLevelStartAt) l.Start = value;
      if (property == ipListOverrideStartAt) l.StartOverridden = value != 0;
      return true;
    }
    case rdsListTable:
    case rdsListName:
    case rdsLevelText:
    case rdsLevelNumbers:
    case rdsOverrideTable:
      return true;
    default:
      return false;
  }
}

void TWordOpener::ApplyNumberingProperty(TmWordSelfBooker& rec, Integer property, Integer value) {
  auto bit = [&](Byte b) { rec.Style = Byte(value ? (rec.Style | b) : (rec.Style & ~b)); };
  switch (property) {
    case ipPnLevel:
      // A level outside 1 .. 11 takes nothing from the section levels.
      if (state_.Section.Levels && value >= 1 && value <= 11) {
        const TmWordSelfBooker& src = (*state_.Section.Levels)[size_t(value - 1)];
        rec = src;
      }
      rec.Level = value;
      break;
    case ipPnLevelBullet: rec.Level = 11; break;
    case ipPnLevelBody: rec.Level = 10; break;
    case ipPnHang: rec.Hang = value != 0; break;
    case ipPnType: rec.NumberType = Byte(value); break;
    case ipPnBold: bit(1); break;
    case ipPnItalic: bit(2); break;
    case ipPnStrike: bit(8); break;
    case ipPnUnderline: bit(4); break;
    case ipPnColor:
      rec.Color = ColorAt(value, rec.Color);
      rec.Given |= 4;
      break;
    case ipPnFont:
      rec.FontIndex = FindFont(value);
      rec.Given |= 1;
      break;
    case ipPnFontSize:
      rec.Size = Integer(Round(value / 2.0));
      rec.Given |= 2;
      break;
    case ipPnIndent: rec.Indent = value; break;
    case ipPnSpace: rec.Space = value; break;
    case ipPnStart: rec.Start = value; break;
    case ipPnAlign: rec.Alignment = Byte(value); break;
    default: break;
  }
}

void TWordOpener::ApplyCharOrParaProperty(Integer property, Integer value) {
  TWordCharFormat& ch = state_.Char;
  TWordSegInfo& para = state_.Para;
  auto bit = [&](Byte b) { ch.Style = Byte(value ? (ch.Style | b) : (ch.Style & ~b)); };
  switch (property) {
    case ipBold: bit(1); break;
    case ipItalic: bit(2); break;
    case ipUnderline: bit(4); break;
    case ipStrike: bit(8); break;
    case ipCharScale: ch.Scale = value; break;
    case ipCharSpacing: ch.Spacing = value; break;
    case ipLanguage: ch.Language = value; break;
    case ipVPosition: ch.VPosition = Byte(value); break;
    case ipCaps: ch.StyleEx = Byte(value ? (ch.StyleEx | 1) : (ch.StyleEx & ~1)); break;
    case ipFontSize: ch.Size = Integer(Round(value / 2.0)); break;
    case ipColor: ch.Color = ColorAt(value, ch.Color); break;
    case ipBackColor:
      if (value >= 0 && value < Integer(colors_.size()))
        ch.BackColor = colors_[size_t(value)] == clWindowText ? clNone : colors_[size_t(value)];
      break;
    case ipHighlight:
      if (ConvertHighlight == kxDocSameXS)
        ch.BackColor = value >= 1 && value <= 16 ? kHighlightColors[value] : clNone;
      else if (ConvertHighlight == kxDocXSList && value >= 0 && value < Integer(colors_.size()))
        ch.BackColor = colors_[size_t(value)] == clWindowText ? clNone : colors_[size_t(value)];
      break;
    case ipFont:
      if (state_.Destination == rdsText) {
        ch.FontIndex = FindFont(value);
        ch.FontGiven = true;
      }
      break;
    case ipCharClass:
      if (value <= 3) ch.CharClass = Byte(value);
      ch.AssocClass = Byte(value);
      break;
    case ipAssocFont:
      if (ch.AssocClass == 3 && state_.Destination == rdsText) ch.EastAsianFont = FindFont(value);
      break;
    case ipAssocSize:
      if (ch.AssocClass == 3) ch.EastAsianSize = std::max(1, Integer(Round(value / 2.0)));
      break;
    case ipAssocBold:
    case ipAssocItalic:
      if (ch.AssocClass == 3) {
        const Byte b = property == ipAssocBold ? 1 : 2;
        ch.EastAsianStyleGiven |= b;
        ch.EastAsianStyle = Byte(value ? (ch.EastAsianStyle | b) : (ch.EastAsianStyle & ~b));
      }
      break;
    case ipHidden: {
      bool hidden = value != 0;
      if (hidden == ch.Hidden) break;
      if (hidden) {
        if (pending8_.empty() && pending16_.empty()) ch.Hidden = true;
        Deliver(0, true);
      } else {
        Deliver(0);
      }
      ch.Hidden = hidden;
      break;
    }
    case ipPlain: {
      TWordCharFormat fresh;
      fresh.Language = state_.DefaultLanguage;
      fresh.FontIndex = FindFont(defaultFontNumber_);
      fresh.FontGiven = true;
      ch = fresh;
      break;
    }
    case ipDefaultFont:
      if (state_.Destination == rdsText) {
        defaultFontNumber_ = value;
        defaultFontGiven_ = true;
      }
      break;
    case ipDefaultLanguage: state_.DefaultLanguage = value; break;
    case ipLineSpacing: para.LineSpacing = value; break;
    case ipLineMultiple: para.LineMultiple = value != 0; break;
    case ipLeftIndent: para.LeftIndent = value; break;
    case ipRightIndent: para.RightIndent = value; break;
    case ipFirstIndent: para.FirstIndent = value; break;
    case ipSpaceBefore: para.SpaceBefore = value; break;
    case ipSpaceAfter: para.SpaceAfter = value; break;
    case ipAlignment: para.Alignment = Byte(value); break;
    case ipPard: {
      TWordSegInfo fresh;
      para = fresh;
      break;
    }
    case ipParaBorderSide:
      state_.BorderTarget = 0;
      para.BorderSide = Byte(value);
      break;
    case ipRowBorderSide:
      state_.BorderTarget = 1;
      MutRow().BorderSide = Byte(value);
      break;
    case ipCellBorderSide:
      state_.BorderTarget = 2;
      MutRow().Cells.back().BorderSide = Byte(value);
      break;
    case ipBorderKind: ForBorderTargets([value](TWordFBorderLine& b) { if (b.Kind == 0) b.Kind = Byte(value); }); break;
    case ipBorderWidth: ForBorderTargets([value](TWordFBorderLine& b) { b.Width = value; }); break;
    case ipBorderColor: ForBorderTargets([&](TWordFBorderLine& b) { b.Color = ColorAt(value, b.Color); }); break;
    case ipBorderSpacing: {
      // The spacing is the paragraph's, whatever the border words describe: each side of its box.
      for (int side = 0; side < 4; ++side)
        if (para.BorderSide == kRtfBoxSides || (para.BorderSide & 3) == side) para.Borders.Sides[size_t(side)].Spacing = value;
      break;
    }
    case ipParaBackColor: para.BackColor = ColorAt(value, para.BackColor); break;
    case ipParaPatternColor: para.PatternColor = ColorAt(value, para.PatternColor); break;
    case ipParaShading: para.Shading = value; break;
    case ipKeep: para.Keep = value != 0; break;
    case ipKeepNext: para.KeepNext = value != 0; break;
    case ipKeepTablesOpen: para.KeepTablesOpen = value != 0; break;
    case ipParaDirection: para.RightToLeft = value != 0; break;
    case ipPageBreakBefore: para.PageBreakBefore = value != 0; break;
    case ipTabPosition:
      if (Integer(para.Tabs.size()) < kMaxRtfTabStops) {
        PendingTab().Position = value;
        para.Tabs.emplace_back();
      }
      break;
    case ipTabKind: PendingTab().Kind = Byte(value); break;
    case ipTabLeader: PendingTab().Leader = Byte(value); break;
    case ipListTab: PendingTab().ListTab = true; break;
    case ipInTable: para.InTable = true; break;
    case ipNestingLevel:
      para.NestingLevel = value;
      if (value > 0) para.InTable = true;
      break;
    case ipListOverride:
      para.ListOverride = -1;
      for (size_t i = 0; i < overrides_.size(); ++i)
        if (overrides_[i].Number == value) {
          para.ListOverride = Integer(i);
          break;
        }
      break;
    case ipListLevel: para.ListLevel = value; break;
    case ipColumns: state_.Section.Columns = value; break;
    case ipPageNumberX: state_.Section.PageNumberX = value; break;
    case ipPageNumberY: state_.Section.PageNumberY = value; break;
    case ipHeaderY: state_.Section.HeaderY = value; break;
    case ipFooterY: state_.Section.FooterY = value; break;
    case ipSectionBreak: state_.Section.BreakKind = Byte(value); break;
    case ipPageNumberFormat: state_.Section.PageNumberFormat = Byte(value); break;
    case ipSectd: {
      TWordRegion fresh;
      state_.Section = fresh;
      break;
    }
    case ipPaperWidth: state_.Page.PaperWidth = namedPaperW_ = value; break;
    case ipSectionPaperWidth:
      state_.Section.PaperWidth = value;
      if (!firstSectionEnded_) firstSectionPaperW_ = value;
      break;
    case ipSectionPaperHeight:
      state_.Section.PaperHeight = value;
      if (!firstSectionEnded_) firstSectionPaperH_ = value;
      break;
    case ipPaperHeight: state_.Page.PaperHeight = namedPaperH_ = value; break;
    case ipMarginLeft: state_.Page.MarginLeft = value; break;
    case ipMarginRight: state_.Page.MarginRight = value; break;
    case ipMarginTop: state_.Page.MarginTop = value; break;
    case ipMarginBottom: state_.Page.MarginBottom = value; break;
    case ipPageNumberStart: state_.Page.PageNumberStart = value; break;
    case ipFacingPages: state_.Page.FacingPages = value != 0; break;
    case ipLandscape: state_.Page.Landscape = namedLandscape_ = value != 0; break;
    case ipPage:
      if (DoNeedSegEx && state_.Destination == rdsText) {
        // A table whose rows have ended ends before the break, which is the next paragraph's.
        SyncTables(true);
        // At a paragraph's start ("\par \page") the break goes on the next paragraph: an empty
        // one is not made for it.
        if (!pending8_.empty() || !pending16_.empty() || position_ != opNewSegment)
          Deliver(opNewSegment);
        // A break in a paragraph outside the table before it (Word's "{\page }\par" between
        // two tables) follows that table's end, not its last row.
        SyncTables(true);
        BeginPage();
      }
      break;
    case ipColumnBreak:
      // The text goes on in the next column: the editor lays the text in one, so it goes on in
      // a paragraph of its own, not run into the words before the break.
      if (state_.Destination == rdsText && (!pending8_.empty() || !pending16_.empty() || position_ != opNewSegment))
        Deliver(opNewSegment);
      break;
    case ipSect:
      // The section's last paragraph ends here; the next section begins with what follows. At a
      // paragraph's start ("\par\sect") the section ends with the paragraph before: no empty
      // paragraph is made for it (which, after a list's item, would be an item of its own).
      if (state_.Destination == rdsText) {
        SyncTables(true);
        if (!pending8_.empty() || !pending16_.empty() || !heldLead_.empty() || position_ != opNewSegment)
          AppendText(10);
        ++sectionsEnded_;
        sectionEnded_ = true;
        firstSectionEnded_ = true;
        endedSectionPaper_ = SectionPaper();
      }
      break;
    case ipShownChar:
      if (state_.Destination == rdsText) AppendShown(value);
      break;
    case ipPnSectionLevel:
      pendingNumbering_ = std::make_unique<TmWordSelfBooker>();
      sectionLevelNo_ = value;
      state_.Destination = rdsPnSectionLevel;
      break;
    default:
      ApplyTableProperty(property, value);
      break;
  }
}

void TWordOpener::ApplyTableProperty(Integer property, Integer value) {
  // Inside a text box's text a cell end ends a paragraph and a row end nothing: the box's text
  // does not reach the tables around it.
  if (state_.FrameLevel > 0 && (property == ipCell || property == ipRow)) {
    if (property == ipCell) AppendText(10);
    return;
  }
  switch (property) {
    case ipRow: {
      if (state_.Para.InTable && state_.Para.NestingLevel > kMaxRtfTableNesting) ++deepTableRows_;
      TWordLines& row = MutRow();
      if (!row.Cells.empty()) row.Cells.pop_back();
      for (auto& cell : row.Cells)
        if (cell.Shading != 0) {
          cell.BackColor = Blend(cell.BackColor, cell.PatternColor, cell.Shading);
          cell.Shading = 0;
        }
      row.LastCellPending = false;
      SyncTables(true, value != 0 ? 2 : 1);
      if (value == 0) rowOpen_ = false;
      // Words after the row's last cell end belong to the row, as a cell the row does not end
      // (as they do when a group closes around them): they do not run into what follows.
      // Blanks alone are no cell.
      if (pending8_.find_first_not_of(' ') != AnsiString::npos ||
          pending16_.find_first_not_of(u' ') != WideString::npos)
        Deliver(0);
      FireTable(dfhRowB);
      // The row's cell list is read again by the next row unless "trowd" comes: it gets its
      // pending cell back.
      MutRow().Cells.emplace_back();
      MutRow().LastCellPending = true;
      return;
    }
    case ipCell:
      SyncTables(true, value != 0 ? 2 : 1);
      if (value == 0) rowOpen_ = true;
      // A line break that ends the cell's text is an empty line of the cell; a paragraph end
      // before the cell's end leaves an empty last paragraph.
      Deliver(0, position_ == opTextReturn || (position_ == opNewSegment && cellParagraphEnded_));
      cellParagraphEnded_ = false;
      position_ = opNewSegment;
      FireTable(dfhEleEof);
      return;
    case ipRowAlign: {
      // A row property like the others: the row that ends with these properties gives its table
      // the alignment, a nested table's row its own.
      TWordLines& row = MutRow();
      row.Alignment = Byte(value);
      row.AlignmentGiven = true;
      return;
    }
    case ipRowd: {
      state_.Row = std::make_shared<TWordLines>();
      // A row begins: its text is the table's until the row ends.
      if (state_.Destination == rdsText) rowOpen_ = true;
      return;
    }
    default:
      break;
  }
  // Row and cell values.
  switch (property) {
    case ipRowGap: MutRow().Gap = value; return;
    case ipRowLeft: MutRow().Left = value; return;
    case ipRowHeight: MutRow().Height = value; return;
    case ipRowHeading: MutRow().Heading = true; return;
    case ipRowPadL: MutRow().Padding[0] = value; return;
    case ipRowPadT: MutRow().Padding[1] = value; return;
    case ipRowPadR: MutRow().Padding[2] = value; return;
    case ipRowPadB: MutRow().Padding[3] = value; return;
    case ipRowSpaceL: MutRow().Spacing[0] = value; return;
    case ipRowSpaceT: MutRow().Spacing[1] = value; return;
    case ipRowSpaceR: MutRow().Spacing[2] = value; return;
    case ipRowSpaceB: MutRow().Spacing[3] = value; return;
    case ipRowPadUnitL: MutRow().PaddingTwips[0] = value == 3; return;
    case ipRowPadUnitT: MutRow().PaddingTwips[1] = value == 3; return;
    case ipRowPadUnitR: MutRow().PaddingTwips[2] = value == 3; return;
    case ipRowPadUnitB: MutRow().PaddingTwips[3] = value == 3; return;
    case ipRowSpaceUnitL: MutRow().SpacingTwips[0] = value == 3; return;
    case ipRowSpaceUnitT: MutRow().SpacingTwips[1] = value == 3; return;
    case ipRowSpaceUnitR: MutRow().SpacingTwips[2] = value == 3; return;
    case ipRowSpaceUnitB: MutRow().SpacingTwips[3] = value == 3; return;
    case ipRowWidth: {
      TWordLines& row = MutRow();
      row.Width = row.WidthPercent && value > 0 ? -value : value;
      return;
    }
    case ipRowWidthUnit: {
      TWordLines& row = MutRow();
      if (value == 2) {
        row.WidthPercent = true;
        if (row.Width > 0) row.Width = -row.Width;
      } else if (value != 3) {
        row.Width = 0;
      }
      return;
    }
    default:
      break;
  }
  // Properties of the pending cell.
  switch (property) {
    case ipCellVMerge:
    case ipCellHMerge: {
      TWordCellC& cell = MutRow().Cells.back();
      Byte& m = property == ipCellVMerge ? cell.VMerge : cell.HMerge;
      if (m != 1) m = Byte(value);
      return;
    }
    case ipCellWidth: {
      TWordCellC& cell = MutRow().Cells.back();
      cell.Width = cell.WidthPercent && value > 0 ? -value : value;
      return;
    }
    case ipCellWidthUnit: {
      TWordCellC& cell = MutRow().Cells.back();
      if (value == 2) {
        cell.WidthPercent = true;
        if (cell.Width > 0) cell.Width = -cell.Width;
      } else if (value != 3) {
        cell.Width = 0;
      }
      return;
    }
    case ipCellBackColor:
    case ipCellBackColorRaw: {
      TWordCellC& cell = MutRow().Cells.back();
      if (value >= 0 && value < Integer(colors_.size()))
        cell.BackColor = colors_[size_t(value)] == clWindowText ? clNone : colors_[size_t(value)];
      return;
    }
    case ipCellPatternColor: {
      TWordCellC& cell = MutRow().Cells.back();
      cell.PatternColor = ColorAt(value, cell.PatternColor);
      return;
    }
    case ipCellShading: MutRow().Cells.back().Shading = value; return;
    case ipCellVAlign: MutRow().Cells.back().VAlign = Byte(value); return;
    case ipCellX: {
      TWordLines& row = MutRow();
      row.Cells.back().Right = value;
      if (Integer(row.Cells.size()) <= kMaxRtfRowCells) row.Cells.emplace_back();
      return;
    }
    default:
      return;
  }
}

}  // namespace kx
