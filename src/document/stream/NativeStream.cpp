#include "document/stream/NativeStream.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/TextRoutines.h"
#include "document/model/ListMarker.h"
#include "document/stream/StreamHelpers.h"
#include "document/styles/StyleSheet.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/GraphicClasses.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Surrogates.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

TStyleSectionHooks& StyleSectionHooks() {
  static TStyleSectionHooks hooks;
  return hooks;
}

namespace {

constexpr Integer kVersionRecord = -8;
constexpr Integer kBackgroundRecord = -7;
constexpr Integer kSectionRecord = -9;
constexpr Integer kCheckpointRecord = -2;
constexpr Integer kLayoutSize = 25;
constexpr Integer kLayoutSizeFull = 41;

AnsiString Num(Int64 v) { return IntToStr(v); }

bool IsText(const TCusDocElement* item) { return item->StyleNo >= 0; }

// The text of a text item in the other encoding (raw UTF-16 bytes <-> ANSI by code page).
AnsiString ConvertItemText(TkxCustomValue& v, Integer style, const AnsiString& text,
                           bool toUnicode) {
  Integer cp = v.GetStyleCodePage(style);
  return toUnicode ? AnsiToRawUnicode(cp, text) : RawUnicodeToAnsi(cp, text);
}

// --- Writing

class TNativeStreamWriter {
 public:
  TNativeStreamWriter(TkxCustomValue& v, TStream& s)
      : v_(v), s_(s), sheet_(v.GetStyle()), nopt_(v.GetNativeOptions()),
        names_((nopt_ & kxnoStyleNames) != 0), binary_((nopt_ & kxnoBinary) != 0),
        stringTags_((v.GetOptions() & kxoStringTags) != 0) {}

  void Write(bool selectionOnly, TColor bgColor, TStreamBackground* bg, TDocInfoEx* layout);

 private:
  Integer SectionMode() const { return binary_ ? 2 : 0; }
  void WriteBackground(TColor bgColor, TStreamBackground* bg);
  void WriteStyleSection(Integer kind);
  void WriteDocProperties();
  void WriteLayout(const TDocInfoEx& layout);
  void WriteCheckpoint(const TkxExamFlag& cp);
  void WriteItems(bool selectionOnly);
  AnsiString StyleText(Integer style) const {
    return style == MaxInt ? Num(style) : StyleNoToText(sheet_, names_, style);
  }
  bool StyleIsUnicode(const TCusDocElement* item) {
    if (!sheet_) return item->IsUnicode();
    return sheet_->kxTextFormats.GetItem(v_.ResolveStyleNo(item->StyleNo, item->ParaNo))->Unicode;
  }
  // The encoding a text item is written in: its style's, except that a UTF-16 text its 8-bit
  // style's code page cannot hold whole stays UTF-16 (the reader keeps it so).
  bool WritesUnicode(const TCusDocElement* item, const AnsiString& text) {
    if (StyleIsUnicode(item)) return true;
    return item->IsUnicode() &&
           !CodePageHoldsText(v_.GetStyleCodePage(v_.ResolveStyleNo(item->StyleNo, item->ParaNo)),
                              RawToWideString(text));
  }
  // One text record: the header from Item (options & 15, with Unicode deciding bit 3), then the
  // Count texts (raw storage form of that encoding). The texts are read where they lie.
  void WriteTextRecord(const TCusDocElement& item, const AnsiString* const* texts, size_t count,
                       bool paraMinusOne, bool unicode, bool withHint);
  void WriteTextRecord(const TCusDocElement& item, const AnsiString& text, bool paraMinusOne,
                       bool unicode, bool withHint) {
    const AnsiString* one = &text;
    WriteTextRecord(item, &one, 1, paraMinusOne, unicode, withHint);
  }
  // Text item I's text in the encoding its style asks for: the item's own text, or Converted.
  const AnsiString& TextInStyleEncoding(Integer i, bool unicode, AnsiString& converted);
  bool CanGroup(Integer a, Integer b);

  TkxCustomValue& v_;
  TStream& s_;
  TFormat* sheet_;
  Integer nopt_;
  bool names_;
  bool binary_;
  bool stringTags_;
};

void TNativeStreamWriter::Write(bool selectionOnly, TColor bgColor, TStreamBackground* bg,
                                TDocInfoEx* layout) {
  StreamWriteLine(s_, Num(kVersionRecord) + " 1 1");
  bool isRoot = v_.GetRootValue() == &v_;
  if (!selectionOnly && (nopt_ & kxnoWriteBackground) && bg) WriteBackground(bgColor, bg);
  if ((v_.GetStateFlags() & 0x400) || selectionOnly) {
    if (nopt_ & kxnoWriteTextStyles) WriteStyleSection(kxscTextStyles);
    if ((nopt_ & kxnoWriteParaStyles) && isRoot) {
      WriteStyleSection(kxscParaStyles);
      WriteStyleSection(kxscListStyles);
    }
    if (nopt_ & kxnoWriteDocProperties) WriteDocProperties();
  }
  if ((nopt_ & kxnoWriteLayout) && layout && isRoot && !selectionOnly) WriteLayout(*layout);
  if (selectionOnly && v_.GetActiveSubValue()) {
    // Only the selection of the innermost document edited in place.
    TkxCustomValue* inner = v_.GetActiveSubValue();
    while (TkxCustomValue* deeper = inner->GetActiveSubValue()) {
      if (deeper == inner) break;
      inner = deeper;
    }
    TNativeStreamWriter writer(*inner, s_);
    writer.WriteItems(true);
    return;
  }
  WriteItems(selectionOnly);
}

void TNativeStreamWriter::WriteBackground(TColor bgColor, TStreamBackground* bg) {
  TGraphic* g = bg->GetGraphic();
  Integer style = bg->GetStyle();
  if (!g || g->Empty() || style == 0) {
    StreamWriteLine(s_, "-7 0 -1 0 0 0 " + Num(style) + " " + Num(bgColor));
    return;
  }
  Integer mode = SectionMode();
  StreamWriteLine(s_, "-7 2 0 0 " + Num(mode) + " 0 " + Num(style) + " " + Num(bgColor));
  StreamWriteLine(s_, g->ClassName());
  if (mode == 2)
    WriteGraphicBlock(s_, *g);
  else
    StreamWriteLine(s_, GraphicToHex(*g));
}

void TNativeStreamWriter::WriteStyleSection(Integer kind) {
  TStyleSectionHooks& hooks = StyleSectionHooks();
  if (!sheet_ || !hooks.WriteCollection) return;
  TMemoryStream data;
  hooks.WriteCollection(sheet_, kind, data);
  Integer mode = SectionMode();
  StreamWriteLine(s_, "-9 2 0 0 " + Num(mode) + " 0 " + Num(kind));
  StreamWriteLine(s_, hooks.SheetName ? AnsiString(hooks.SheetName(sheet_)) : AnsiString());
  std::string bytes = data.Bytes();
  if (mode == 2) {
    Integer n = Integer(bytes.size());
    s_.WriteBuffer(&n, 4);
    StreamWriteStr(s_, bytes);
  } else {
    StreamWriteLine(s_, StrToHex(bytes));
  }
}

void TNativeStreamWriter::WriteDocProperties() {
  std::vector<AnsiString>* props = v_.GetDocProperties();
  if (!props || props->empty()) return;
  StreamWriteLine(s_, "-9 " + Num(Int64(props->size())) + " 0 0 0 0 " + Num(kxscDocProperties));
  for (const AnsiString& p : *props) StreamWriteLine(s_, EscapeLineBreaks(p));
}

void TNativeStreamWriter::WriteLayout(const TDocInfoEx& l) {
  std::string block;
  auto put32 = [&block](Integer x) { block.append(reinterpret_cast<const char*>(&x), 4); };
  put32(0);
  put32(kLayoutSize);
  for (Integer x : {l.LeftMargin, l.RightMargin, l.TopMargin, l.BottomMargin, l.MinTextWidth,
                    l.MaxTextWidth})
    put32(x);
  block += char(l.BiDiMode);
  Integer mode = SectionMode();
  StreamWriteLine(s_, "-9 2 0 0 " + Num(mode) + " 0 " + Num(kxscLayout));
  StreamWriteLine(s_, AnsiString());
  if (mode == 2) {
    Integer n = Integer(block.size());
    s_.WriteBuffer(&n, 4);
    StreamWriteStr(s_, block);
  } else {
    StreamWriteLine(s_, StrToHex(block));
  }
}

void TNativeStreamWriter::WriteCheckpoint(const TkxExamFlag& cp) {
  StreamWriteLine(s_, "-2 1 0 0 0 " + TagToText(stringTags_, cp.Tag) + " " +
                          Num(cp.RaiseEvent) + " " + Num(cp.Persist));
  // A name holding a line break would end the line early: it travels escaped.
  StreamWriteLine(s_, EscapeLineBreaks(cp.Name));
}

void TNativeStreamWriter::WriteTextRecord(const TCusDocElement& item,
                                          const AnsiString* const* texts, size_t count,
                                          bool paraMinusOne, bool unicode, bool withHint) {
  // An ANSI line ends at CR or LF and the data at NUL: an ANSI text holding one of them (the
  // reader makes such an item from a hexadecimal UTF-16 record in an ANSI style) travels as
  // UTF-16 as such records do, which the reader turns back into the same ANSI text.
  std::vector<AnsiString> converted;
  std::vector<const AnsiString*> convertedLines;
  auto lineBreaks = [](const AnsiString* t) {
    return t->find_first_of(std::string_view("\r\n\0", 3)) != t->npos;
  };
  if (!unicode && std::any_of(texts, texts + count, lineBreaks)) {
    const Integer style = v_.ResolveStyleNo(item.StyleNo, item.ParaNo < 0 ? 0 : item.ParaNo);
    converted.reserve(count);
    for (size_t k = 0; k < count; ++k) {
      converted.push_back(ConvertItemText(v_, style, *texts[k], true));
      convertedLines.push_back(&converted.back());
    }
    texts = convertedLines.data();
    unicode = true;
  }
  const auto lines = [texts, count](auto&& f) {
    for (size_t k = 0; k < count; ++k)
      if (f(*texts[k])) return true;
    return false;
  };
  Integer options = item.ItemOptions & 15;
  options = unicode ? (options | kxioUnicode) : (options & ~kxioUnicode);
  if (paraMinusOne) options = (options | kxioSameAsPrev) & ~(kxioPageBreakBefore | kxioBR);
  // Raw UTF-16 lines end at U+2029 and the data at U+0000: texts holding either travel as
  // hexadecimal, which carries every code unit.
  auto rawBreaks = [](const AnsiString& t) {
    for (size_t i = 0; i + 1 < t.size(); i += 2) {
      const unsigned u = Byte(t[i]) | (Byte(t[i + 1]) << 8);
      if (u == 0 || u == 0x2029) return true;
    }
    return false;
  };
  Integer mode = unicode && (!binary_ || lines(rawBreaks)) ? 3 : 0;
  // The header is put together in place (a usual one fits in the string without a heap block).
  AnsiString header = StyleText(item.StyleNo);
  header += ' ';
  header += Num(Int64(count));
  header += ' ';
  header += ParaNoToText(sheet_, names_, paraMinusOne ? -1 : item.ParaNo);
  header += ' ';
  header += Num(options);
  header += ' ';
  header += Num(mode);
  header += ' ';
  header += TagToText(stringTags_, item.Tag);
  if (withHint && !item.Hint.empty()) {
    header += ' ';
    header += QuoteToken(EscapeLineBreaks(item.Hint));
  }
  WriteWholeStyleNames(s_, sheet_, names_, item.StyleNo, paraMinusOne ? -1 : item.ParaNo);
  StreamWriteLine(s_, header);
  for (size_t k = 0; k < count; ++k) WriteItemText(s_, *texts[k], unicode, mode == 3);
}

const AnsiString& TNativeStreamWriter::TextInStyleEncoding(Integer i, bool unicode,
                                                           AnsiString& converted) {
  const TCusDocElement* item = v_.GetItem(i);
  const AnsiString& text = v_.GetItemText(i);
  if (unicode == item->IsUnicode()) return text;
  converted = ConvertItemText(v_, item->StyleNo, text, unicode);
  return converted;
}

bool TNativeStreamWriter::CanGroup(Integer a, Integer b) {
  const TCusDocElement* x = v_.GetItem(a);
  const TCusDocElement* y = v_.GetItem(b);
  return IsText(y) && !y->GetContinuesPrev() && !y->Checkpoint && y->StyleNo == x->StyleNo &&
         y->ParaNo == x->ParaNo && (y->ItemOptions & 15) == (x->ItemOptions & 15) &&
         TagsEqual(y->Tag, x->Tag, stringTags_) && y->Hint == x->Hint;
}

void TNativeStreamWriter::WriteItems(bool selectionOnly) {
  Integer first = 0, last = -1, firstOffset = 0, lastOffset = 0;
  TkxCustomValue *firstInner = nullptr, *lastInner = nullptr;
  v_.GetOutputRange(selectionOnly ? 1 : 0, first, last, firstOffset, lastOffset, firstInner,
                    lastInner);
  if (first < 0 || last >= v_.ItemCount() || first > last) return;

  // A piece of a text item's storage-form text between two 1-based offsets: the item's text
  // itself when the piece is all of it, else a copy in Piece.
  auto cut = [this](Integer i, Integer from, Integer to, AnsiString& piece) -> const AnsiString& {
    const AnsiString& t = v_.GetItemText(i);
    size_t unit = v_.GetItem(i)->IsUnicode() ? 2 : 1;
    size_t a = size_t(std::max(from, 1) - 1) * unit;
    size_t b = size_t(std::max(to, 1) - 1) * unit;
    if (a > t.size()) a = t.size();
    if (b > t.size()) b = t.size();
    if (a == 0 && b == t.size()) return t;
    piece = b > a ? t.substr(a, b - a) : AnsiString();
    return piece;
  };

  // A selection from inside a paragraph that a list marker starts writes the marker first, and
  // the first text item after it as a record of its own that continues the marker's line.
  bool afterMarker = false;
  if (selectionOnly && !v_.ItemStartsParagraph(first)) {
    Integer p = v_.GetParaFirstItem(first);
    TCusDocElement* marker = v_.GetItem(p);
    if (p != first && marker->StyleNo == kxsListMarker) {
      marker->SaveToStream(s_, &v_, false, v_.GetItemText(p), marker->ParaNo, p);
      afterMarker = true;
    }
  }

  for (Integer i = first; i <= last; ++i) {
    TCusDocElement* item = v_.GetItem(i);
    bool single = first == last;
    bool partialFirst = i == first && IsText(item) && firstOffset > 1;
    bool partialLast = i == last && IsText(item) && lastOffset < v_.GetItemEndOffset(i);
    // A picture, table or other object at an edge of the selection is in it only when the
    // selection covers it: from before it where the selection starts, to after it where it
    // ends (as deleting the selection takes it). A selection that starts right after a table
    // holds no part of the table.
    if (selectionOnly && !IsText(item) &&
        !TkxCustomValue::RangeHoldsObject(i, first, firstOffset, last, lastOffset))
      continue;
    if (item->Checkpoint && !partialFirst) WriteCheckpoint(*item->Checkpoint);

    if (!IsText(item)) {
      // A tab-like item alone at an edge of a selection, at a line start, goes as empty text.
      Integer textStyle = item->GetTextStyleNo();
      bool edge = (i == first && (i == last || v_.ItemStartsLine(i + 1))) ||
                  (i == last && v_.ItemStartsLine(i));
      if (selectionOnly && textStyle >= 0 && item->QueryFlag(13) && edge && v_.ItemStartsLine(i)) {
        std::unique_ptr<TCusDocElement> empty(CreateDocItem(textStyle, &v_));
        empty->ParaNo = item->ParaNo;
        empty->ItemOptions = item->ItemOptions;
        WriteTextRecord(*empty, AnsiString(), false, StyleIsUnicode(empty.get()), false);
        continue;
      }
      item->SaveToStream(s_, &v_, item->GetContinuesPrev(), v_.GetItemText(i), item->ParaNo, i);
      continue;
    }

    if (partialFirst || partialLast || single) {
      Integer from = i == first ? std::max(firstOffset, 1) : 1;
      Integer to = i == last ? lastOffset : v_.GetItemEndOffset(i);
      AnsiString piece, converted;
      const AnsiString* text = &cut(i, from, to, piece);
      bool unicode = WritesUnicode(item, *text);
      if (unicode != item->IsUnicode()) {
        converted = ConvertItemText(v_, item->StyleNo, *text, unicode);
        text = &converted;
      }
      bool minusOne = item->GetContinuesPrev() || partialFirst || afterMarker;
      WriteTextRecord(*item, *text, minusOne, unicode, !afterMarker);
      afterMarker = false;
      continue;
    }

    if (afterMarker) {
      // The first text item after a carried marker: its own record, continuing the line.
      bool unicode = WritesUnicode(item, v_.GetItemText(i));
      AnsiString converted;
      WriteTextRecord(*item, TextInStyleEncoding(i, unicode, converted), true, unicode, false);
      afterMarker = false;
      continue;
    }

    // A run of text items that each start a paragraph or line, alike in every header field.
    Integer j = i;
    if (!item->GetContinuesPrev() && !item->Checkpoint)
      while (j + 1 <= last && !(j + 1 == last && lastOffset < v_.GetItemEndOffset(last)) &&
             CanGroup(i, j + 1))
        ++j;
    if (j > i) {
      std::vector<const AnsiString*> texts;
      texts.reserve(size_t(j - i + 1));
      for (Integer k = i; k <= j; ++k) texts.push_back(&v_.GetItemText(k));
      WriteTextRecord(*item, texts.data(), texts.size(), false, item->IsUnicode(), true);
      i = j;
      continue;
    }
    bool unicode = WritesUnicode(item, v_.GetItemText(i));
    AnsiString converted;
    WriteTextRecord(*item, TextInStyleEncoding(i, unicode, converted), item->GetContinuesPrev(),
                    unicode, true);
  }

  // The checkpoint still waiting for an item follows the document's last item when that is
  // written to its end (not only after a non-text or empty item: it would be lost on saving).
  bool toEnd = IsText(v_.GetItem(last)) ? lastOffset >= v_.GetItemEndOffset(last) : lastOffset >= 1;
  if (last == v_.ItemCount() - 1 && toEnd && v_.NotAddedCheckpoint)
    WriteCheckpoint(*v_.NotAddedCheckpoint);
}

}  // namespace

// --- Reading

// Walks the stream's bytes. Lines are read in the forms the records ask for; every length is
// checked against the bytes left. A NUL byte where a line is read ends the data.
class TNativeStreamReader {
 public:
  TNativeStreamReader(TkxCustomValue& v, std::string_view data, Integer index, TStreamInsert& p)
      : v_(v), data_(data), end_(data_.size()), index_(index), p_(p),
        sheet_(v.GetStyle()), nopt_(v.GetNativeOptions()),
        stringTags_((v.GetOptions() & kxoStringTags) != 0), holders_(v.GetLoadTargets()) {}
  ~TNativeStreamReader() {
    if (pending_) delete pending_;
    // A map this read made in holders it borrowed from its root is not the root's to keep.
    if (holders_) {
      if (made_[0] && holders_->TextMap.get() == textMap_) holders_->TextMap.reset();
      if (made_[1] && holders_->ParaMap.get() == paraMap_) holders_->ParaMap.reset();
      if (made_[2] && holders_->ListMap.get() == listMap_) holders_->ListMap.reset();
    }
  }

  bool Run();
  Integer Index() const { return index_; }
  // A checkpoint still pending at the end becomes the document's pending one when the read
  // succeeded at the document's end and none is pending; otherwise it is freed.
  void FinishPending(bool ok) {
    if (!pending_) return;
    if (ok && index_ >= v_.ItemCount() && !v_.NotAddedCheckpoint) {
      v_.NotAddedCheckpoint = pending_;
      ++v_.CheckpointCount;
      pending_ = nullptr;
    }
  }

 private:
  struct Header {
    Integer Kind = 0;
    Integer LineCount = 0;
    Integer ParaNo = 0;
    Integer Options = 0;
    Integer BodyMode = 0;
    TkxTag Tag;
    Integer SectionKind = 0;
    Integer Extra1 = 0, Extra2 = 0;  // background style and colour, checkpoint flags
    std::unique_ptr<TCusDocElement> Item;
  };

  bool AtEnd() const { return pos_ >= end_; }
  // An ANSI line; Strict: it must end with CR LF.
  bool ReadLine(AnsiString& line, bool strict);
  bool ReadWideLine(AnsiString& raw);
  bool ReadBlock(AnsiString& bytes);

  bool ParseHeader(const AnsiString& line, Header& h);
  bool MapStyle(const TkxIntList* map, Integer count, Integer& no, Integer mapFails, bool& drop);
  bool ReadRecord(Header& h);
  bool ReadSection(Header& h);
  bool ReadBackground(Header& h);
  // The body of a section or background record (in a binary one line 1 is the block): First and
  // Second receive lines 0 and 1; false at a body that ends early or is broken.
  bool ReadBodyLines(const Header& h, AnsiString& first, AnsiString& second);
  bool ReadItemRecord(Header& h);
  bool ReadTextRecord(Header& h);
  // Inserts one read item (the reader owns it until then). False stops the reading.
  bool InsertItem(std::unique_ptr<TCusDocElement> item, AnsiString text);
  void AttachPending(TCusDocElement* item);
  // A list marker's list style number through the list map and checked against the sheet.
  void MapMarkerList(TFlager& marker);
  void RecordReplacedList(Integer streamList, Integer replacedList);
  void AddWarning(Word w) { v_.SetExtraOptions(Word(v_.GetExtraOptions() | w)); }
  // The text styles a stream's style numbers may name: those of the sheet before the reading
  // added Unicode styles of its own (WholeTextStyle), which no stream names.
  Integer TextCount() const {
    return !sheet_ ? MaxInt : textCount_ >= 0 ? textCount_ : sheet_->kxTextFormats.GetCount();
  }
  // A Unicode style that looks as Style does, found or added, for a text Style's code page
  // cannot hold whole.
  Integer WholeTextStyle(Integer style);
  Integer ParaCount() const { return sheet_ ? sheet_->kxSegFormats.GetCount() : MaxInt; }

  TkxCustomValue& v_;
  std::string_view data_;
  size_t pos_ = 0;
  size_t end_;
  Integer index_;
  TStreamInsert& p_;
  TFormat* sheet_;
  Integer nopt_;
  bool stringTags_;
  Integer major_ = 0, minor_ = 0;
  // The whole style names of the next record (a kxscWholeStyleNames section's data).
  AnsiString wholeNames_;
  // The text and paragraph styles as this stream's sections gave them, when this read merged
  // them into the sheet: references by name are numbers of these.
  std::unique_ptr<TCusDatas> streamStyles_[2];
  // The maps in use: the value's load holders when it has some (they may come from a read that
  // holds this one), else the reader's own.
  TLoadTargets* holders_ = nullptr;
  TLoadTargets own_;
  TkxIntList *textMap_ = nullptr, *paraMap_ = nullptr, *listMap_ = nullptr;
  bool made_[3] = {false, false, false};
  TkxExamFlag* pending_ = nullptr;
  TkxExamFlag* prevCheckpoint_ = nullptr;
  bool firstInserted_ = false;
  bool stopped_ = false;
  Integer textCount_ = -1;
};

bool TNativeStreamReader::ReadLine(AnsiString& line, bool strict) {
  line.clear();
  size_t start = pos_;
  while (pos_ < end_ && data_[pos_] != '\r' && data_[pos_] != '\n' && data_[pos_] != '\0') ++pos_;
  line.assign(data_, start, pos_ - start);
  if (pos_ < end_ && data_[pos_] == '\0') {
    end_ = pos_;
    return !strict;
  }
  if (strict) {
    if (end_ - pos_ < 2 || data_[pos_] != '\r' || data_[pos_ + 1] != '\n') return false;
    pos_ += 2;
    return true;
  }
  if (pos_ < end_ && data_[pos_] == '\r') ++pos_;
  if (pos_ < end_ && data_[pos_] == '\n') ++pos_;
  return true;
}

bool TNativeStreamReader::ReadWideLine(AnsiString& raw) {
  raw.clear();
  while (end_ - pos_ >= 2) {
    char16_t u = char16_t(Byte(data_[pos_]) | (Byte(data_[pos_ + 1]) << 8));
    if (u == 0) {
      end_ = pos_;
      return true;
    }
    pos_ += 2;
    if (u == 0x2029) return true;
    raw += data_[pos_ - 2];
    raw += data_[pos_ - 1];
  }
  pos_ = end_;  // an odd trailing byte is no code unit
  return true;
}

bool TNativeStreamReader::ReadBlock(AnsiString& bytes) {
  if (end_ - pos_ < 4) return false;
  Integer count = 0;
  std::memcpy(&count, data_.data() + pos_, 4);
  pos_ += 4;
  if (count < 0 || size_t(count) > end_ - pos_) return false;
  bytes.assign(data_, pos_, size_t(count));
  pos_ += size_t(count);
  return true;
}

bool TNativeStreamReader::MapStyle(const TkxIntList* map, Integer count, Integer& no,
                                   Integer mapFails, bool& drop) {
  drop = false;
  if (no == MaxInt || no < 0) return true;
  if (map) {
    // A number past the map: the read fails (paragraphs always, text styles unless $10); a tab's
    // text style is handled as out of range.
    if (no >= map->GetCount()) {
      if (mapFails == 2 || (mapFails == 1 && !(nopt_ & kxnoRepairStyleRefs))) return false;
      no = count;
    } else {
      no = map->GetItem(no);
    }
  }
  if (no < 0 || no >= count) {
    AddWarning(kxrwStyleRefRepaired);
    if (nopt_ & kxnoRepairStyleRefs)
      no = 0;
    else
      drop = true;
  }
  return true;
}

bool TNativeStreamReader::ParseHeader(const AnsiString& line, Header& h) {
  size_t c = 0;
  TStyleRefName styleName, paraName;
  if (!ReadStyleRef(sheet_, line, c, h.Kind, &styleName)) return false;
  if (h.Kind == kVersionRecord) {
    return ReadIntToken(line, c, major_) && ReadIntToken(line, c, minor_);
  }
  if (!ReadIntToken(line, c, h.LineCount) || h.LineCount < 0) return false;
  if (!ReadParaRef(sheet_, line, c, h.ParaNo, &paraName)) return false;
  bool special = h.Kind == kSectionRecord || h.Kind == kBackgroundRecord ||
                 h.Kind == kCheckpointRecord;
  if (!special) {
    h.Item.reset(CreateDocItem(h.Kind, &v_));
    if (h.Item) h.Item->BeforeLoading(3);
  }
  if (major_ > 0 && minor_ > 0) {
    if (!ReadIntToken(line, c, h.Options)) return false;
    if (h.Item) h.Item->ItemOptions = Byte(h.Options & 15);
  }
  if (!ReadIntToken(line, c, h.BodyMode)) return false;
  if (!ReadTagToken(line, c, stringTags_, major_ > 1 || minor_ > 0, h.Tag)) return false;
  // References by name are looked up again, with the whole names a section gave just before the
  // record: among the styles the stream's own sections gave when this read merged them (the
  // number found then goes through the merge map, as numbers do), else among the sheet's (and no
  // map applies).
  bool textNamedInSheet = false, paraNamedInSheet = false;
  if (h.Kind != kSectionRecord) {
    AnsiString wholeText, wholePara;
    SplitWholeStyleNames(wholeNames_, wholeText, wholePara);
    wholeNames_.clear();
    if (sheet_ && styleName.Named) {
      textNamedInSheet = !streamStyles_[0];
      h.Kind = FindStyleByName(streamStyles_[0] ? streamStyles_[0].get() : &sheet_->kxTextFormats,
                               styleName, wholeText);
    }
    if (sheet_ && paraName.Named) {
      paraNamedInSheet = !streamStyles_[1];
      h.ParaNo = FindStyleByName(streamStyles_[1] ? streamStyles_[1].get() : &sheet_->kxSegFormats,
                                 paraName, wholePara);
    }
  }
  if (h.Kind == kSectionRecord) return ReadIntToken(line, c, h.SectionKind);
  if (h.Kind == kCheckpointRecord) {
    if (c < line.size() && !ReadIntToken(line, c, h.Extra1)) h.Extra1 = 0;
    if (c < line.size() && !ReadIntToken(line, c, h.Extra2)) h.Extra2 = 0;
    return true;
  }
  if (h.Kind == kBackgroundRecord) {
    if (!ReadIntToken(line, c, h.Extra1) || !ReadIntToken(line, c, h.Extra2)) return false;
    if (nopt_ & kxnoReadBackground) {
      if (p_.BackgroundColor) *p_.BackgroundColor = TColor(h.Extra2);
      if (p_.Background) {
        p_.Background->SetStyle(h.Extra1);
        p_.Background->SetGraphic(nullptr);
      }
    }
    return true;
  }
  if (!h.Item) return true;  // an unknown kind: its lines are skipped
  h.Item->ParaNo = h.ParaNo;
  h.Item->Tag = h.Tag;
  if (IsText(h.Item.get())) {
    bool drop = false;
    Integer style = h.Kind;
    if (!MapStyle(textNamedInSheet ? nullptr : textMap_, TextCount(), style, 1, drop) || drop) return false;
    h.Item->StyleNo = style;
  }
  if (h.ParaNo >= 0) {
    bool drop = false;
    if (!MapStyle(paraNamedInSheet ? nullptr : paraMap_, ParaCount(), h.ParaNo, 2, drop)) return false;
    if (drop) {
      if (IsText(h.Item.get())) return false;
      h.Item.reset();  // an item with a bad paragraph reference is dropped
      return true;
    }
    h.Item->ParaNo = h.ParaNo;
  }
  if (!h.Item->ReadHeaderParam(line, c, &v_)) return false;
  // The text item's hint may hold line breaks, carried escaped.
  if (IsText(h.Item.get())) h.Item->Hint = UnescapeLineBreaks(h.Item->Hint);
  return true;
}

// The document put the first marker into another list (it continues the list before it): the
// stream's further markers of that list follow it there. Without a list map the stream's numbers
// are the sheet's, so the map made here starts as that identity.
void TNativeStreamReader::RecordReplacedList(Integer streamList, Integer replacedList) {
  if (streamList < 0) return;
  if (!listMap_) {
    const Integer count = sheet_ ? sheet_->kxListFormats.GetCount() : 0;
    if (streamList >= count) return;
    auto identity = std::make_unique<TkxIntList>();
    for (Integer i = 0; i < count; ++i) identity->Add(i);
    TLoadTargets& keep = holders_ ? *holders_ : own_;
    keep.ListMap = std::move(identity);
    listMap_ = keep.ListMap.get();
    made_[2] = true;
  }
  if (streamList < listMap_->GetCount()) listMap_->SetItem(streamList, replacedList);
}

void TNativeStreamReader::MapMarkerList(TFlager& marker) {
  if (marker.ListNo < 0) return;
  if (listMap_) {
    if (marker.ListNo < listMap_->GetCount()) {
      marker.ListNo = listMap_->GetItem(marker.ListNo);
    } else {
      AddWarning(kxrwStyleRefRepaired);
      marker.ListNo = 0;
    }
  }
  Integer count = sheet_ ? sheet_->kxListFormats.GetCount() : 0;
  if (marker.ListNo >= count) {
    AddWarning(kxrwStyleRefRepaired);
    marker.ListNo = count > 0 ? 0 : -1;
  }
}

Integer TNativeStreamReader::WholeTextStyle(Integer style) {
  if (textCount_ < 0) textCount_ = sheet_->kxTextFormats.GetCount();
  TFontEx like(nullptr);
  like.Assign(sheet_->kxTextFormats.GetItem(style));
  like.Unicode = true;
  return sheet_->kxTextFormats.FindOrAdd(style, like);
}

void TNativeStreamReader::AttachPending(TCusDocElement* item) {
  if (!pending_) return;
  TkxExamFlag* cp = pending_;
  pending_ = nullptr;
  cp->Item = item;
  item->Checkpoint = cp;
  if (p_.InsertMode) return;  // the editing code links it
  cp->Prev = prevCheckpoint_;
  cp->Next = prevCheckpoint_ ? prevCheckpoint_->Next : v_.FirstCheckpoint;
  if (cp->Prev)
    cp->Prev->Next = cp;
  else
    v_.FirstCheckpoint = cp;
  if (cp->Next)
    cp->Next->Prev = cp;
  else
    v_.LastCheckpoint = cp;
  ++v_.CheckpointCount;
  prevCheckpoint_ = cp;
}

bool TNativeStreamReader::InsertItem(std::unique_ptr<TCusDocElement> item, AnsiString text) {
  Integer streamList = -1;  // a marker's list number as the stream gives it
  if (!IsText(item.get())) {
    Integer ts = item->GetTextStyleNo();
    if (ts >= 0 && ts != MaxInt) {
      bool drop = false;
      MapStyle(textMap_, TextCount(), ts, 0, drop);
      if (drop) return true;
      item->SetTextStyleNo(ts);
    }
    if (!item->QueryFlag(1)) return true;
    if (auto* marker = dynamic_cast<TFlager*>(item.get())) {
      streamList = marker->ListNo;
      MapMarkerList(*marker);
    }
  } else if (p_.InsertMode && sheet_ && StyleSectionHooks().RefusesInsert &&
             StyleSectionHooks().RefusesInsert(sheet_, v_.ResolveStyleNo(item->StyleNo, item->ParaNo < 0 ? 0 : item->ParaNo))) {
    return true;
  }
  // An item continues the line before it when its paragraph is -1 or its options say so; with
  // no item before it that can be continued (the document's first one) it starts a line.
  if (item->ParaNo == -1 || item->GetContinuesPrev()) {
    TCusDocElement* prev = index_ > 0 ? v_.GetItem(index_ - 1) : nullptr;
    if (prev && !prev->QueryFlag(0)) {
      item->SetContinuesPrev(true);
      item->ParaNo = prev->ParaNo;
    } else {
      item->SetContinuesPrev(false);
      if (item->ParaNo == -1) item->ParaNo = 0;
    }
  }
  item->UpdatePalette(v_.GetPaletteMode(), false, v_.GetPalette(), v_.GetLogPalette());
  // A half of a surrogate pair alone in a UTF-16 text is no letter, in a stored document as in
  // every text from outside: "#".
  if (IsText(item.get()) && item->IsUnicode() && text.size() % 2 == 0) {
    WideString wide = RawToWideString(text);
    if (ReplaceLoneSurrogates(wide) > 0) text = WideToRawString(wide);
  }
  if (IsText(item.get()) && sheet_) {
    Integer style = v_.ResolveStyleNo(item->StyleNo, item->ParaNo);
    bool styleUnicode = sheet_->kxTextFormats.GetItem(style)->Unicode;
    if (item->IsUnicode() && !styleUnicode) {
      // UTF-16 text under an 8-bit style goes to the style's code page when that holds every
      // letter of it; else it stays UTF-16 in a Unicode style that looks the same (a stored
      // "😀" or "한" would become "#").
      if (CodePageHoldsText(v_.GetStyleCodePage(style), RawToWideString(text))) {
        text = ConvertItemText(v_, style, text, false);
        item->ItemOptions &= Byte(~kxioUnicode);
        AddWarning(kxrwUnicodeMadeAnsi);
      } else {
        item->StyleNo = WholeTextStyle(style);
      }
    } else if (!item->IsUnicode() && styleUnicode) {
      text = ConvertItemText(v_, style, text, true);
      item->ItemOptions |= kxioUnicode;
      AddWarning(kxrwAnsiMadeUnicode);
    }
  }
  TCusDocElement* raw = item.get();
  AttachPending(raw);
  Integer at = index_;
  if (!firstInserted_) {
    firstInserted_ = true;
    item.release();
    Integer replacedList = -1;
    const bool marker = raw->StyleNo == kxsListMarker;
    if (!v_.InsertItemAt(index_, text, raw, replacedList)) {
      // A list marker refused at the caret (inside a paragraph) is left out, freed by the
      // document: the next item goes in at the caret in its place.
      if (marker) {
        firstInserted_ = false;
        return true;
      }
      p_.Incomplete = true;
      stopped_ = true;
      return false;
    }
    if (replacedList >= 0) RecordReplacedList(streamList, replacedList);
    at = v_.IndexOfItem(raw);
    if (at < 0) at = index_;
  } else {
    item.release();
    v_.items_->InsertObject(index_, std::move(text), raw);
    raw->AfterInsert(&v_, index_);
    v_.AddMarkerToList(index_);
  }
  index_ = at + 1;
  ++p_.InsertedCount;
  v_.NotifyControlItem(0, at, raw);
  if (!(v_.State & kxsfReadingCellData)) raw->AfterLoading(3);
  return true;
}

bool TNativeStreamReader::ReadTextRecord(Header& h) {
  bool wide = h.Item->IsUnicode() && h.BodyMode == 0;
  if (wide && h.LineCount > 0) {
    // Raw UTF-16 lines follow: the header must end with CR LF.
    if (pos_ < 2 || data_[pos_ - 2] != '\r' || data_[pos_ - 1] != '\n') return false;
  }
  for (Integer k = 0; k < h.LineCount; ++k) {
    if (AtEnd()) return false;
    AnsiString text;
    if (wide) {
      ReadWideLine(text);
    } else {
      if (!ReadLine(text, false)) return false;
      if (h.BodyMode == 3 && h.Item->IsUnicode()) {
        // Hexadecimal UTF-16 that does not decode is a damaged record, not NUL characters.
        TMemoryStream decoded;
        if (!HexToStream(text, decoded)) return false;
        text = decoded.Bytes();
      }
    }
    // A UTF-16 item holds whole code units: an odd trailing byte (hex or a line of another
    // body mode) is dropped as in a raw UTF-16 line.
    if (h.Item->IsUnicode() && text.size() % 2) text.pop_back();
    // Each line is an item like the header's; the last line takes the header's item itself (a
    // text item holds nothing beyond what a copy gets), so that a record of one line, the usual
    // one, makes one item.
    std::unique_ptr<TCusDocElement> item;
    if (k + 1 == h.LineCount) {
      item = std::move(h.Item);
    } else {
      item.reset(CreateDocItem(h.Item->StyleNo, &v_));
      item->AssignItem(*h.Item);
      item->Tag = h.Item->Tag;
    }
    if (!InsertItem(std::move(item), std::move(text))) return false;
  }
  return true;
}

bool TNativeStreamReader::ReadItemRecord(Header& h) {
  TItemRecordRead read;
  read.LineCount = h.LineCount;
  read.BodyMode = h.BodyMode;
  bool nextIsBlock = false;
  for (Integer k = 0; k < h.LineCount; ++k) {
    if (AtEnd()) return false;
    AnsiString line;
    if (nextIsBlock) {
      if (!ReadBlock(line)) return false;
    } else {
      // A line that a binary block follows must end with CR LF.
      bool strict = h.BodyMode == 2 && k == h.LineCount - 2 && !h.Item;
      if (!ReadLine(line, strict)) return false;
    }
    read.LineIndex = k;
    read.NextIsBlock = 0;
    if (h.Item) {
      if (!h.Item->ReadData(line, &v_, read)) return false;
      nextIsBlock = read.NextIsBlock == 3;
      if (nextIsBlock && (pos_ < 2 || data_[pos_ - 2] != '\r' || data_[pos_ - 1] != '\n'))
        return false;
    } else {
      // Skipped record: in a binary record the last line is the block.
      nextIsBlock = h.BodyMode == 2 && k == h.LineCount - 2;
    }
  }
  if (h.Item) return InsertItem(std::move(h.Item), read.ItemText);
  return true;
}

bool TNativeStreamReader::ReadSection(Header& h) {
  bool block = h.BodyMode == 2;
  if (h.SectionKind == kxscDocProperties) {
    std::vector<AnsiString>* props =
        p_.WholeDocument && (nopt_ & kxnoReadDocProperties) ? v_.GetDocProperties() : nullptr;
    for (Integer k = 0; k < h.LineCount; ++k) {
      AnsiString line;
      if (AtEnd() || !ReadLine(line, false)) return false;
      if (props) props->push_back(UnescapeLineBreaks(line));
    }
    return true;
  }
  AnsiString first, data;
  if (!ReadBodyLines(h, first, data)) return false;
  if (h.LineCount < 2) return true;
  if (!block) data = AnsiString(HexToStr(data));
  switch (h.SectionKind) {
    case kxscTextStyles:
    case kxscParaStyles:
    case kxscListStyles: {
      Integer mode = h.SectionKind == kxscTextStyles ? v_.GetStyleModeB() : v_.GetStyleModeA();
      if (mode == 0 || !sheet_) return true;
      if (data.empty() || Byte(data[0]) != 14) return false;
      const size_t k = h.SectionKind == kxscTextStyles ? 0 : h.SectionKind == kxscParaStyles ? 1 : 2;
      TkxIntList** map = k == 0 ? &textMap_ : k == 1 ? &paraMap_ : &listMap_;
      if (!p_.WholeDocument && *map) return true;
      // A whole document's styles come before its items: a section after them would replace
      // the styles the items read so far were fitted to (their Unicode form, their numbers).
      if (p_.WholeDocument && p_.InsertedCount > 0) return false;
      TStyleSectionHooks& hooks = StyleSectionHooks();
      if (!hooks.ReadCollection) return true;
      Word warnings = 0;
      auto fresh = std::make_unique<TkxIntList>();
      std::unique_ptr<TCusDatas> read;
      bool ok = hooks.ReadCollection(sheet_, h.SectionKind, data, p_.WholeDocument, mode, *fresh,
                                     textMap_, warnings, k < 2 ? &read : nullptr);
      if (warnings) AddWarning(warnings);
      if (!ok) return false;
      if (!p_.WholeDocument && fresh->GetCount() > 0) {
        TLoadTargets& keep = holders_ ? *holders_ : own_;
        std::unique_ptr<TkxIntList>& slot = k == 0 ? keep.TextMap : k == 1 ? keep.ParaMap : keep.ListMap;
        slot = std::move(fresh);
        *map = slot.get();
        made_[k] = true;
        if (k < 2) streamStyles_[k] = std::move(read);
      }
      return true;
    }
    case kxscLayout: {
      if (!(p_.WholeDocument && p_.Layout && (nopt_ & kxnoReadLayout))) return true;
      if (data.size() < 8) return false;
      Integer size = 0;
      std::memcpy(&size, data.data() + 4, 4);
      if (size < kLayoutSize || size_t(size) > data.size() - 8) return false;
      auto get32 = [&data](size_t at) {
        Integer x = 0;
        std::memcpy(&x, data.data() + at, 4);
        return x;
      };
      // Margins and text widths are pixel lengths: a damaged record cannot make the layout's
      // sums overflow.
      auto length = [&get32](size_t at) { return std::clamp(get32(at), Integer(0), Integer(32767)); };
      TDocInfoEx& l = *p_.Layout;
      l.LeftMargin = length(8);
      l.RightMargin = length(12);
      l.TopMargin = length(16);
      l.BottomMargin = length(20);
      l.MinTextWidth = length(24);
      l.MaxTextWidth = length(28);
      l.BiDiMode = Byte(data[32]);
      if (size >= kLayoutSizeFull) {
        l.FirstParaAborted = get32(33);
        l.LastParaAborted = get32(37);
        l.MarkerListNo = get32(41);
        l.MarkerLevel = get32(45);
        if (l.MarkerListNo >= 0 && !IsListLevelInRange(l.MarkerLevel)) return false;
        if (listMap_ && l.MarkerListNo >= 0)
          l.MarkerListNo = l.MarkerListNo < listMap_->GetCount() ? listMap_->GetItem(l.MarkerListNo) : -1;
      }
      l.Loaded = true;
      return true;
    }
    case kxscCarriedMarkers: {
      TKxList<TCusDocElement>* carried = v_.GetCarriedMarkerList();
      if (!(p_.WholeDocument && (nopt_ & kxnoReadLayout) && carried)) return true;
      TFlagers read;
      if (!ReadMarkerListBytes(read, data, &v_)) {
        read.FreeAll();
        return false;
      }
      carried->Clear();
      for (TFlager* m : read.Items) {
        if (listMap_ && m->ListNo >= 0)
          m->ListNo = m->ListNo < listMap_->GetCount() ? listMap_->GetItem(m->ListNo) : -1;
        carried->Add(m);
      }
      return true;
    }
    case kxscWholeStyleNames:
      wholeNames_ = data;
      return true;
    default:
      // Unknown sections: read and dropped.
      return true;
  }
}

bool TNativeStreamReader::ReadBodyLines(const Header& h, AnsiString& first, AnsiString& second) {
  const bool block = h.BodyMode == 2;
  for (Integer k = 0; k < h.LineCount; ++k) {
    if (AtEnd()) return false;
    AnsiString line;
    if (block && k == 1) {
      if (!ReadBlock(line)) return false;
    } else if (!ReadLine(line, block && k == 0)) {
      return false;
    }
    if (k == 0) first = line;
    if (k == 1) second = line;
  }
  return true;
}

bool TNativeStreamReader::ReadBackground(Header& h) {
  bool block = h.BodyMode == 2;
  AnsiString className, data;
  if (!ReadBodyLines(h, className, data)) return false;
  if (h.LineCount < 2 || !(nopt_ & kxnoReadBackground)) return true;
  std::unique_ptr<TGraphic> g = CreateGraphicByName(className);
  if (!g) return false;
  try {
    if (block) {
      GraphicFromBytes(data, *g);
    } else if (!GraphicFromHex(data, *g)) {
      return false;
    }
  } catch (const Exception&) {
    return false;
  }
  if (p_.Background) p_.Background->SetGraphic(std::move(g));
  return true;
}

bool TNativeStreamReader::ReadRecord(Header& h) {
  if (h.Kind == kSectionRecord) return ReadSection(h);
  if (h.Kind == kBackgroundRecord) return ReadBackground(h);
  if (h.Kind == kCheckpointRecord) {
    AnsiString name;
    for (Integer k = 0; k < h.LineCount; ++k) {
      AnsiString line;
      if (AtEnd() || !ReadLine(line, false)) return false;
      if (k == 0) name = line;
    }
    if (h.LineCount > 0 && !pending_) {
      pending_ = new TkxExamFlag();
      pending_->Name = UnescapeLineBreaks(name);
      pending_->Tag = h.Tag;
      pending_->RaiseEvent = h.Extra1 != 0;
      pending_->Persist = h.Extra2 != 0;
    }
    return true;
  }
  if (h.Item && IsText(h.Item.get())) return ReadTextRecord(h);
  if (h.LineCount == 0) return h.Item ? InsertItem(std::move(h.Item), AnsiString()) : true;
  if (h.Item && !h.Item->QueryFlag(2)) {
    // The item does not take its lines (a horizontal rule): they are skipped, the item stays.
    std::unique_ptr<TCusDocElement> item = std::move(h.Item);
    if (!ReadItemRecord(h)) return false;
    return InsertItem(std::move(item), AnsiString());
  }
  return ReadItemRecord(h);
}

bool TNativeStreamReader::Run() {
  if (holders_) {
    textMap_ = holders_->TextMap.get();
    paraMap_ = holders_->ParaMap.get();
    listMap_ = holders_->ListMap.get();
  }
  // In load mode at the end, a checkpoint still pending in the document is taken over.
  if (index_ >= v_.ItemCount()) {
    prevCheckpoint_ = v_.LastCheckpoint;
    if (!p_.InsertMode && v_.NotAddedCheckpoint) {
      pending_ = v_.NotAddedCheckpoint;
      v_.NotAddedCheckpoint = nullptr;
      if (v_.CheckpointCount > 0) --v_.CheckpointCount;
    }
  } else {
    prevCheckpoint_ = v_.FindCheckpointBefore(index_);
  }
  bool ok = true;
  try {
    while (!AtEnd()) {
      AnsiString line;
      ReadLine(line, false);
      if (AtEnd() && line.empty()) break;  // a NUL or the end right after the last record
      Header h;
      if (!ParseHeader(line, h) || (h.Kind != kVersionRecord && !ReadRecord(h))) {
        ok = false;
        break;
      }
    }
  } catch (const Exception&) {
    ok = false;  // a component, graphic or layout block that could not be read
  }
  if (stopped_) ok = false;
  return ok;
}

bool InsertFromStream(TkxCustomValue& value, TStream& stream, Integer& index,
                      TStreamInsert& params) {
  // The warnings are those of the whole read: a table cell's data read inside it adds to them.
  if (!(value.State & kxsfReadingCellData)) value.SetExtraOptions(0);
  // An insert position: 0 .. the item count.
  if (index > value.ItemCount()) index = value.ItemCount();
  if (index < 0) index = 0;
  params.InsertedCount = 0;
  params.Incomplete = true;
  if (params.WholeDocument)
    if (auto* props = value.GetDocProperties()) props->clear();
  const Int64 at = stream.GetPosition();
  const Int64 left = stream.Remaining();
  // A stream is read whole; one past what a stream of the format can hold (its blocks and
  // counts are 32-bit) is refused before anything is allocated. A stream in memory is read where
  // it lies, any other one copied into memory first.
  if (left > Int64(INT_MAX)) return false;
  std::string owned;
  std::string_view data;
  if (const char* memory = stream.MemoryBytes(); memory && left > 0) {
    data = std::string_view(memory + at, size_t(left));
    stream.Seek(left, soCurrent);
  } else if (left > 0) {
    owned.resize(size_t(left));
    stream.ReadBuffer(owned.data(), Integer(left));
    data = owned;
  }
  Integer start = index;
  // The read that finds the holders empty is the one that frees them when it ends; a read inside
  // it (a table cell's data) uses them as they are.
  TLoadTargets* holders = value.GetLoadTargets();
  const bool outermost = !holders || holders->Empty();
  TNativeStreamReader reader(value, data, index, params);
  bool ok = reader.Run();
  index = reader.Index();
  if (ok) params.Incomplete = false;

  // A list marker is never left without text after it.
  if (index > 0 && value.GetItem(index - 1)->StyleNo == kxsListMarker &&
      (index >= value.ItemCount() || value.ItemStartsParagraph(index))) {
    TCusDocElement* filler = CreateDocItem(0, &value);
    filler->ParaNo = value.GetItem(index - 1)->ParaNo;
    filler->SetContinuesPrev(true);
    AnsiString empty;
    value.InsertItemAt(index, empty, filler);
    ++index;
  }
  if (!params.InsertMode) value.SpreadParaNo(start);
  if (outermost) value.FreeLoadTargets();
  // The markers of the tables' cells were read before their tables stood in the document.
  if (outermost && !(value.State & kxsfReadingCellData)) value.JoinNestedMarkersToList();
  reader.FinishPending(ok);
  return ok;
}

bool LoadFromStream(TkxCustomValue& value, TStream& stream, TColor& backgroundColor,
                    TDocInfoEx* layout, TStreamBackground* background) {
  value.Clear();
  TStreamInsert params;
  params.WholeDocument = true;
  params.BackgroundColor = &backgroundColor;
  params.Background = background;
  params.Layout = layout;
  Integer index = 0;
  return InsertFromStream(value, stream, index, params);
}

bool SaveToStream(TkxCustomValue& value, TStream& stream, bool selectionOnly,
                  TColor backgroundColor, TStreamBackground* background, TDocInfoEx* layout) {
  if (value.ItemCount() == 0) return true;
  try {
    TNativeStreamWriter writer(value, stream);
    writer.Write(selectionOnly, backgroundColor, background, layout);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

void WriteWholeStyleNames(TStream& stream, TFormat* styleSheet, bool useNames, Integer styleNo,
                          Integer paraNo) {
  const AnsiString names = WholeStyleNamesText(styleSheet, useNames, styleNo, paraNo);
  if (names.empty()) return;
  StreamWriteLine(stream, "-9 2 0 0 0 0 " + IntToStr(kxscWholeStyleNames));
  StreamWriteLine(stream, AnsiString());
  StreamWriteLine(stream, StrToHex(names));
}

void WriteItemHeader(TStream& stream, TCusDocElement& item, TkxCustomValue* document,
                     bool continuesLine, Integer paraNo, Integer lineCount, Integer bodyMode) {
  if (document && (document->GetNativeOptions() & kxnoStyleNames) && !continuesLine)
    WriteWholeStyleNames(stream, document->GetStyle(), true, -1, paraNo);
  Integer options = item.ItemOptions & 15;
  if (continuesLine) options = (options | kxioSameAsPrev) & ~(kxioPageBreakBefore | kxioBR);
  bool stringTags = document && (document->GetOptions() & kxoStringTags) != 0;
  AnsiString param;
  item.GetHeaderParam(document, param);
  StreamWriteLine(stream, IntToStr(item.StyleNo) + " " + IntToStr(lineCount) + " " +
                              ItemParaRefText(paraNo, document, continuesLine) + " " +
                              IntToStr(options) + " " + IntToStr(bodyMode) + " " +
                              TagToText(stringTags, item.Tag) + " " + param);
}

Integer ItemBodyMode(TkxCustomValue* document, Integer bodyBit) {
  Integer nopt = document ? document->GetNativeOptions() : 0;
  if (!(nopt & bodyBit)) return 1;
  return (nopt & kxnoBinary) ? 2 : 0;
}

std::string ReadLossesText(Word warnings) {
  // A text converted between a code page and UTF-16 keeps every letter: no loss.
  static const std::pair<Word, const char*> kinds[] = {
      {kxrwBadPictureClass, "去掉了类型无法识别的图片"},
      {kxrwInvalidPicture, "无法读出的图片换成了损坏图片的标记"},
      {kxrwBadImageIndex, "列表图标的编号超出范围，换成了第一个图标"},
      {kxrwBadControl, "去掉了无法读出的控件"},
      {kxrwStyleRefRepaired, "指向不存在的样式或列表的文字、段落和编号改用了第一种样式或被去掉"},
      {kxrwUnknownStyleProperty, "样式中无法识别的设置被略去"},
      {kxrwTableCut, "超过表格大小的表格只读入了能容纳的行和列，其余的行和列被略去"},
  };
  std::string text;
  for (const auto& [bit, what] : kinds)
    if (warnings & bit) text += (text.empty() ? "" : "；") + std::string(what);
  return text;
}

}  // namespace kx
