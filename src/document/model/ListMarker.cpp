/*
 * Numbers, measures, draws and exports the markers of list paragraphs. Each marker names a list
 * style and a level in it, and the level decides whether it shows fixed text, a number, a picture
 * or an image of an image list. RenumberMarkers walks a TFlagers list upwards, sets the counters
 * and stores the finished text in each marker. Measuring, painting and the text, RTF and HTML
 * writers use that stored text and counter, so number texts follow a change of the list or its
 * levels only after a renumbering. The record functions store a whole list of markers, counters
 * included, while a single item's header leaves the counter out.
 */
#include "document/model/ListMarker.h"

#include <algorithm>
#include <cstring>

#include "core/ColorRoutines.h"
#include "core/ExportRoutines.h"
#include "core/TextRoutines.h"
#include "document/layout/DrawLine.h"
#include "document/model/CustomValue.h"
#include "document/output/HtmlOutput.h"
#include "document/output/RtfOutput.h"
#include "document/stream/NativeStream.h"

#include "document/stream/StreamHelpers.h"
#include "document/styles/StyleSheet.h"
#include "document/styles/TextStyleHtml.h"
#include "platform/controls/ImgList.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {
// ReadMarkerList creates its markers through this class object and GetItemClass returns the same
// one, so a marker read from a record and one made elsewhere report the same class.
const TDocItemClass kFlagerClass = DocItemClassOf<TFlager>("TFlager");

// Without a document the style sheet is null, which makes GetLevelInfo return null, and the
// methods that draw or write the marker stop there.
TFormat* StyleOf(TkxCustomValue* document) { return document ? document->GetStyle() : nullptr; }

// The range test relies on the number kinds standing next to each other in TRowType, from rtOne to
// rtA5; a kind inserted between them would count as text too.
bool IsTextKind(TRowType t) { return t == rtTwo || (t >= rtOne && t <= rtA5); }

// Selects the level font: its own size through the text style collection's pixels per inch when
// that is set, no character extra, text aligned left-top; on a canvas of Zoom times the layout's
// pixels the height grows with it.
void SelectLevelFont(TCanvas& canvas, TNodeLevel& level, TFormat* styleSheet, double zoom = 1) {
  TPSiguFont* font = level.GetFont();
  canvas.Font()->Assign(*font);
  Integer ppi = styleSheet ? styleSheet->kxTextFormats.PixelsPerInch : 0;
  Integer size = font->GetSize();
  // A negative height asks for the height of the characters rather than of the whole cell. Size 12
  // at 96 pixels per inch gives -MulDiv(12, 96, 72) = -16. A font without a positive size keeps
  // the height it was assigned.
  if (ppi != 0 && size > 0) canvas.Font()->SetHeight(-MulDiv(size, ppi, 72));
  // Comes after the step above so that both a height computed there and one copied from the
  // level's font are scaled: -16 at zoom 1.5 becomes -24.
  if (zoom != 1) canvas.Font()->SetHeight(RoundToInt(canvas.Font()->GetHeight() * zoom));
  // These settings stay on the canvas between calls, so values left by earlier text drawing would
  // change the measured width and the point TextOut draws from.
  canvas.SetTextCharacterExtra(0);
  canvas.SetTextAlign(TA_LEFT | TA_TOP);
}

// The image that a level shows for a counter, -1 when it shows none.
Integer LevelImageIndex(const TNodeLevel& level, Integer counter) {
  if (level.ListType == rtA1) return level.ImageIndex;
  // Counter 1 takes the image at ImageIndex itself, so ImageIndex 4 and counter 3 give image 6.
  // The result is not checked against the size of the image list here; PaintAt does that.
  if (level.ListType == rtA6) return level.ImageIndex + counter - 1;
  return -1;
}

// The Symbol font's bullet bytes in plain text.
AnsiString SymbolToPlainText(AnsiString s) {
  // One-byte replacements are done in place. The arrows need two or three characters, so the
  // second pass builds a new string, in which 0xAB becomes "<->".
  for (char& c : s) {
    switch (Byte(c)) {
      case 0xA7: case 0xA8: case 0xA9: case 0xAA: case 0xB7: case 0xD7: case 0xE0:
        c = '*';
        break;
      default:
        break;
    }
  }
  AnsiString out;
  for (char c : s) {
    switch (Byte(c)) {
      case 0xDB: out += "<=>"; break;
      case 0xDC: out += "<="; break;
      case 0xDE: out += "=>"; break;
      case 0xAB: out += "<->"; break;
      case 0xAC: out += "<-"; break;
      case 0xAE: out += "->"; break;
      default: out += c; break;
    }
  }
  return out;
}
}  // namespace

// Gives null for a null level, a level without a picture and a picture without a graphic alike, so
// callers have one pointer to test.
TGraphic* LevelGraphic(const TNodeLevel* level) {
  TLevelPicture* picture = level ? level->PictureIfAny() : nullptr;
  return picture && picture->HasGraphic() ? picture->GetGraphic() : nullptr;
}

TCustomImageList* LevelImageList(const TNodeLevel* level) {
  // The cast turns both an unset kxImages and an object of another class into null.
  return level ? dynamic_cast<TCustomImageList*>(level->kxImages) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Number texts and the format pattern

AnsiString ListNumberText(Integer value, Integer listType) {
  switch (listType) {
    case rtOne:
    case rtA6:
      return IntToStr(value);
    case rtA2:
    case rtA3: {
      if (value <= 0) return AnsiString();
      char base = listType == rtA2 ? 'a' : 'A';
      AnsiString s;
      Int64 n = value;
      while (n > 0) {
        // Letters have no zero, so one is taken off before each digit. 28 becomes 27, whose
        // remainder 1 gives "b"; the quotient 1 becomes 0 and gives "a" in front, so the text is
        // "ab". 26 becomes 25 and gives "z" alone.
        --n;
        s.insert(s.begin(), char(base + n % 26));
        n /= 26;
      }
      return s;
    }
    case rtA4:
    case rtA5: {
      // Zero and negative counters have no Roman form and show a question mark, whereas the letter
      // kinds above show nothing for them.
      if (value <= 0) return "?";
      // Roman numerals end at 3999; beyond, they would only repeat "M" once per thousand (a
      // damaged document's counter would make millions of letters): the number in decimal.
      if (value > kMaxRomanValue) return IntToStr(value);
      static const Integer kValues[13] = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1};
      static const char* const kUpper[13] = {"M",  "CM", "D",  "CD", "C",  "XC", "L",
                                             "XL", "X",  "IX", "V",  "IV", "I"};
      static const char* const kLower[13] = {"m",  "cm", "d",  "cd", "c",  "xc", "l",
                                             "xl", "x",  "ix", "v",  "iv", "i"};
      AnsiString s;
      Integer n = value;
      // The table runs from high to low and holds the subtractive pairs as values of their own, so
      // taking the largest that fits gives the usual form: 1994 takes 1000, 900, 90 and 4,
      // "MCMXCIV".
      for (int k = 0; k < 13; ++k)
        while (n >= kValues[k]) {
          s += listType == rtA4 ? kLower[k] : kUpper[k];
          n -= kValues[k];
        }
      return s;
    }
    default:
      return AnsiString();
  }
}

// Each specifier in a pattern stands for the number text of the list level with its index:
// "%0:s.%1:s" with "2" and "b" gives "2.b". Patterns are kept in documents, so one that does not
// fit the texts has to come out as text instead of failing.
AnsiString FormatListPattern(const AnsiString& pattern, const std::vector<AnsiString>& texts) {
  // Each "%" that starts a string specifier the texts can satisfy is kept; anything else becomes
  // "%%" so that the formatter shows it as text. Format then cannot raise.
  AnsiString safe;
  const size_t n = pattern.size();
  size_t argIndex = 0;
  size_t i = 0;
  while (i < n) {
    if (pattern[i] != '%') {
      // Plain text up to the next "%" goes in at once.
      const size_t next = std::min(pattern.find('%', i), n);
      safe.append(pattern, i, next - i);
      i = next;
      continue;
    }
    // An escaped percent sign is copied as a pair; otherwise its second half would be taken for
    // the start of a specifier.
    if (i + 1 < n && pattern[i + 1] == '%') {
      safe += "%%";
      i += 2;
      continue;
    }
    // [index ":"] ["-"] [width] ["." precision] "s"
    size_t j = i + 1;
    // Reads the digits at j and steps over them, or returns false when there are none. The value
    // stops growing once it exceeds 65536, so a long run of digits cannot overflow it and is still
    // refused by the limits below.
    auto readNumber = [&](Int64& v) {
      if (j >= n || pattern[j] < '0' || pattern[j] > '9') return false;
      v = 0;
      while (j < n && pattern[j] >= '0' && pattern[j] <= '9') {
        if (v <= 65536) v = v * 10 + (pattern[j] - '0');
        ++j;
      }
      return true;
    };
    bool ok = true;
    size_t index = argIndex;
    Int64 num = 0;
    // What the first number means is known only from the character after it: before ":" it is the
    // argument index, otherwise it is already the width.
    bool hasNum = readNumber(num);
    if (hasNum && j < n && pattern[j] == ':') {
      index = size_t(num);
      ++j;
      hasNum = false;
    }
    // A minus sign is taken only while no width has been read. In "%5-s" it stays where it is, the
    // test for "s" below fails, and the whole thing is shown as text.
    if (!hasNum && j < n && pattern[j] == '-') ++j;
    Int64 width = num;
    if (!hasNum && readNumber(width)) hasNum = true;
    // The formatter pads the text to the width, so a huge one would blow a marker up to that many
    // characters.
    if (hasNum && width > 65536) ok = false;
    if (j < n && pattern[j] == '.') {
      ++j;
      Int64 prec = 0;
      if (readNumber(prec) && prec > 65536) ok = false;
    }
    ok = ok && j < n && (pattern[j] == 's' || pattern[j] == 'S') && index < texts.size();
    if (!ok) {
      // Only the percent sign is consumed, and what follows is scanned again as plain text: "%d"
      // becomes "%%d" and shows as "%d".
      safe += "%%";
      ++i;
      continue;
    }
    safe.append(pattern, i, j + 1 - i);
    // A specifier without an index takes the argument after the last one used, so "%s" behind
    // "%2:s" means argument 3. The check above has to count the way the formatter does, or it
    // would let a missing argument through.
    argIndex = index + 1;
    i = j + 1;
  }
  std::vector<TVarRec> args;
  args.reserve(texts.size());
  for (const AnsiString& t : texts) args.emplace_back(t);
  try {
    return Format(safe, args, DefaultRegionalSettings());
  } catch (const Exception&) {
    return pattern;  // not reached: the pattern was made safe above
  }
}

// ---------------------------------------------------------------------------------------------
// The marker list

Integer TFlagers::IndexOf(const TFlager* marker) const {
  auto it = std::find(Items.begin(), Items.end(), marker);
  return it == Items.end() ? -1 : Integer(it - Items.begin());
}

// Deletes the markers themselves, not just the pointers, so it suits a list that owns them, as one
// filled by ReadMarkerList does.
void TFlagers::FreeAll() {
  for (TFlager* m : Items) delete m;
  Items.clear();
}

Integer IndexInList(TFlager* marker, TFlagers* list) {
  if (!list || !marker) return -1;
  // The cached position is only a hint, since InsertMarker moves later markers without updating
  // theirs. It is used when the list really holds this marker there; otherwise a linear search
  // refreshes it, storing -1 when the marker is not in the list.
  Integer p = marker->CachedPosition;
  if (p >= 0 && p < list->Count() && list->Get(p) == marker) return p;
  p = list->IndexOf(marker);
  marker->CachedPosition = p;
  return p;
}

// A null After puts the marker first, and an After that is not in the list puts it last. Counters
// and texts are left alone, so the caller has to renumber from the returned index.
Integer InsertMarker(TFlagers& list, TFlager* marker, TFlager* after) {
  Integer at = 0;
  if (after) {
    Integer p = IndexInList(after, &list);
    at = p < 0 ? list.Count() : p + 1;
  }
  list.Items.insert(list.Items.begin() + at, marker);
  marker->CachedPosition = at;
  return at;
}

// Looks backwards from the place before Index for the nearest marker of the same list style with a
// lower level, then goes on through the enclosing lists. The returned index belongs to foundList,
// which need not be the list passed in.
Integer FindOuterMarker(TFlagers* list, Integer index, const TFlager* marker,
                        TFlagers*& foundList) {
  foundList = nullptr;
  if (!list) return -1;
  if (!marker) {
    if (index < 0 || index >= list->Count()) return -1;
    marker = list->Get(index);
  }
  // With a marker given, Index is only the place to search back from and may lie past the end, as
  // for a marker that is not in the list yet.
  if (index > list->Count()) index = list->Count();
  for (TFlagers* l = list; l; l = l->Outer) {
    for (Integer i = index - 1; i >= 0; --i) {
      TFlager* m = l->Get(i);
      if (m->ListNo == marker->ListNo && m->Level < marker->Level) {
        foundList = l;
        return i;
      }
    }
    // An enclosing list is searched from its last marker, so each marker in it is a candidate.
    if (l->Outer) index = l->Outer->Count();
  }
  return -1;
}

// Needs the counters of this marker and of the ones before it to be set already, since the numbers
// of outer levels are read from their Counter fields. Wide receives the same text from the level's
// Unicode pattern and stays empty when the level has none.
AnsiString BuildMarkerText(TFlagers& list, Integer index, TFormat* styleSheet, WideString* wide) {
  if (wide) wide->clear();
  TFlager* marker = list.Get(index);
  TNodeLevel* own = marker->GetLevelInfo(styleSheet);
  if (!own) return AnsiString();
  // An rtA7 level is shown straight from its FormatStringW (see UnicodeMarkerText), so no wide
  // text is built for it.
  const WideString* ownWide = own->ListType == rtA7 ? nullptr : own->UnicodeText();
  // Fixed text is returned without formatting, so a percent sign in it stands for itself.
  if (own->ListType == rtTwo) {
    if (wide && ownWide) *wide = *ownWide;
    return own->FormatString;
  }
  if (!own->IsNumberText()) return AnsiString();

  // One text per level number; the readers refuse list styles with more levels, and a level
  // past the table (a list style built in memory) is left out rather than written past it.
  std::vector<AnsiString> texts(kMaxListLevels);
  auto levelNo = [](TNodeLevel* l) { return l->GetIndex(); };
  auto setText = [&](Integer levelNumber, AnsiString text) {
    if (IsListLevelInRange(levelNumber)) texts[size_t(levelNumber)] = std::move(text);
  };
  auto startText = [&](Integer levelNumber) {
    if (!IsListLevelInRange(levelNumber)) return;
    TNodeLevel* l = marker->GetLevelInfoAt(styleSheet, levelNumber);
    if (l) setText(levelNumber, ListNumberText(l->StartFrom, l->ListType));
  };
  // The index of the level actually used, which can be lower than the marker's Level:
  // GetLevelInfoAt falls back to the last level when the style has fewer.
  Integer ownLevel = levelNo(own);
  setText(ownLevel, ListNumberText(marker->Counter, own->ListType));
  Integer filled = ownLevel;
  const TFlager* outer = marker;
  TFlagers* inList = &list;
  Integer at = index;
  // Each round finds the nearest marker further out, takes its number and goes on from its place,
  // until level 0 is filled. Filled is the outermost level with a text so far; it falls in each
  // round that goes on, which ends the loop.
  while (filled > 0) {
    TFlagers* foundList = nullptr;
    Integer f = FindOuterMarker(inList, at, outer, foundList);
    if (f < 0) break;
    TFlager* found = foundList->Get(f);
    TNodeLevel* fl = found->GetLevelInfo(styleSheet);
    if (!fl) break;
    Integer fLevel = levelNo(fl);
    if (fLevel >= filled) break;  // levels clamped together: nothing further outwards
    // Levels skipped between two markers show their start value. A level 2 marker below a level 0
    // marker with counter 3 gets 3 for level 0, the start value for level 1 and its own counter
    // for level 2.
    for (Integer l = fLevel + 1; l < filled; ++l) startText(l);
    Integer type = fl->ListType;
    // With loValue on the marker's own level, letters and Roman numerals of outer levels are shown
    // in decimal: below an outer "IV" the pattern gives "4.1" rather than "IV.1". The marker's own
    // number keeps its kind.
    if (fLevel < ownLevel && type >= rtA2 && type <= rtA5 && (own->kxDocOptions & loValue))
      type = rtOne;
    setText(fLevel, ListNumberText(found->Counter, type));
    filled = fLevel;
    outer = found;
    inList = foundList;
    at = f;
  }
  // When the walk ended before level 0, the levels still open further out have no marker to take a
  // number from and show their start values.
  for (Integer l = 0; l < filled; ++l) startText(l);
  // The number texts are ASCII: the pattern in UTF-8 takes them as the ANSI one does.
  if (wide && ownWide) *wide = Utf8ToWide(FormatListPattern(WideToUtf8(*ownWide), texts));
  return FormatListPattern(own->FormatString, texts);
}

namespace {

// The counter after N: a counter at the top of the range (a damaged document's start) stays there.
Integer NextCounter(Integer n) { return n < MaxInt ? n + 1 : n; }

}  // namespace

// Renumbers the markers that share the list style of the one at FromIndex, from there to the end.
// Counters continue from earlier markers, so those must be right already; after a change, start at
// the first marker it touches.
void RenumberMarkers(TFlagers& list, Integer fromIndex, TFormat* styleSheet) {
  if (fromIndex < 0 || fromIndex >= list.Count()) return;
  Integer listNo = list.Get(fromIndex)->ListNo;
  // A negative number names no list style, so there is nothing to count.
  if (listNo < 0) return;
  for (Integer i = fromIndex; i < list.Count(); ++i) {
    TFlager* m = list.Get(i);
    // Done before the test for the list style, so markers of other lists get a fresh position as
    // well.
    m->CachedPosition = i;
    if (m->ListNo != listNo) continue;
    TNodeLevel* level = m->GetLevelInfo(styleSheet);
    // A marker with its own start value ignores what comes before it, and later markers of its
    // level count on from there.
    if (m->UseStart) {
      m->Counter = m->StartFrom;
    } else {
      Integer s = level ? level->StartFrom : 1;
      bool reBegin = level && (level->kxDocOptions & loReBegin);
      m->Counter = s;
      // Looks back for the nearest marker that decides the number. The counter already holds the
      // start value in case none is found.
      for (Integer k = i - 1; k >= 0; --k) {
        TFlager* p = list.Get(k);
        if (p->ListNo != listNo) continue;
        if (p->Level == m->Level) {
          m->Counter = NextCounter(p->Counter);
          break;
        }
        if (p->Level < m->Level) {
          // With loReBegin an outer marker starts the count again. For levels 0, 1, 1, 0, 1 and a
          // start value of 1 the last marker gets 1; without the option the search passes the
          // outer marker, finds counter 2 and gives 3.
          if (reBegin) {
            m->Counter = s;
            break;
          }
        } else {
          // A deeper marker has already shown this level's start value as part of its own number,
          // so this one takes the next. The search goes on, and a marker further back can still
          // replace the value.
          m->Counter = NextCounter(s);
        }
      }
    }
    // Comes after the counter is set, because the text reads it. Going upwards means that the
    // outer markers it looks back to are already final.
    m->MarkerText = BuildMarkerText(list, i, styleSheet, &m->MarkerTextW);
  }
}

// ---------------------------------------------------------------------------------------------
// The record of a list of markers

void WriteMarkerList(const TFlagers& list, TStream& stream, bool withSize) {
  // The fields are written one by one, because the record holds the useStart byte between the
  // integers without padding. The order has to match ReadMarkerList.
  auto put32 = [&](Integer v) { stream.WriteBuffer(&v, 4); };
  // A marker takes 17 bytes, four integers and one byte. The size also counts the two integers
  // that follow but not itself, so three markers give 3 * 17 + 8 = 59.
  if (withSize) put32(list.Count() * 17 + 8);
  put32(0);
  put32(list.Count());
  for (TFlager* m : list.Items) {
    put32(m->ListNo);
    put32(m->Level);
    stream.WriteBuffer(&m->UseStart, 1);
    put32(m->StartFrom);
    put32(m->Counter);
  }
}

bool ReadMarkerList(TFlagers& list, TStream& stream, TkxCustomValue* document, bool withSize) {
  // The old markers go before anything is read, so a failed read leaves none of them. A failure
  // inside the loop leaves the markers read up to then, which the list still owns.
  list.FreeAll();
  auto get32 = [&](Integer& v) { return stream.Read(&v, 4) == 4; };
  Integer size = 0, zero = 0, count = 0;
  if (withSize && !get32(size)) return false;
  if (!get32(zero) || !get32(count)) return false;
  Int64 left = stream.GetSize() - stream.GetPosition();
  // The count is compared with the bytes left before a marker is created, so a damaged count
  // cannot start a huge loop. The product is taken in 64 bits, as 17 times a large count would
  // overflow an Integer.
  if (count < 0 || Int64(count) * 17 > left) return false;
  for (Integer k = 0; k < count; ++k) {
    Integer listNo = 0, level = 0, startFrom = 0, counter = 0;
    Byte useStart = 0;
    if (!get32(listNo) || !get32(level) || stream.Read(&useStart, 1) != 1 ||
        !get32(startFrom) || !get32(counter) || !IsListLevelInRange(level))
      return false;
    auto* m = static_cast<TFlager*>(kFlagerClass.Create(document));
    m->StyleNo = kxsListMarker;
    m->Init(document, useStart != 0, startFrom, level, listNo);
    // Init sets the counter to 1, so the stored one has to be put in after it.
    m->Counter = counter;
    m->CachedPosition = Integer(list.Items.size());
    list.Items.push_back(m);
  }
  return true;
}

// The hex form has no size field in front, and ReadMarkerListHex and ReadMarkerListBytes read it
// that way; the flag must agree on both sides.
AnsiString WriteMarkerListHex(const TFlagers& list) {
  TMemoryStream ms;
  WriteMarkerList(list, ms, false);
  return StreamToHex(ms);
}

bool ReadMarkerListBytes(TFlagers& list, const std::string& bytes, TkxCustomValue* document) {
  TMemoryStream ms(bytes);
  ms.SetPosition(0);
  return ReadMarkerList(list, ms, document, false);
}

bool ReadMarkerListHex(TFlagers& list, const AnsiString& hex, TkxCustomValue* document) {
  TMemoryStream ms;
  // Text that is not valid hex empties the list as well, so the old markers are gone after this
  // failure just as after one in ReadMarkerList.
  if (!HexToStream(hex, ms)) {
    list.FreeAll();
    return false;
  }
  // Reading has to start at the first byte, wherever filling the stream left the position.
  ms.SetPosition(0);
  return ReadMarkerList(list, ms, document, false);
}

// ---------------------------------------------------------------------------------------------
// TFlager

TDocItemClass TFlager::GetItemClass() const { return kFlagerClass; }

// Gives the state of a marker that is in no list yet: the cached position -1 makes IndexInList
// search the first time.
void TFlager::Create(TkxCustomValue* document) {
  TSquareEle::Create(document);
  StyleNo = kxsListMarker;
  SetContinuesPrev(false);
  Counter = 1;
  CachedPosition = -1;
}

// The values are taken as they are. A list number without a style is caught later by GetListStyle,
// and the counter stays 1 until a renumbering or the record reader sets it.
void TFlager::Init(TkxCustomValue*, bool useStart, Integer startFrom, Integer level,
                   Integer listNo) {
  UseStart = useStart ? 1 : 0;
  StartFrom = startFrom;
  Level = level;
  ListNo = listNo;
  SetContinuesPrev(false);
  Counter = 1;
  CachedPosition = -1;
}

TCusDataList* TFlager::GetListStyle(TFormat* styleSheet) const {
  // A number outside the style sheet gives null instead of an error, so a marker whose list style
  // is gone is simply not shown.
  if (!styleSheet || ListNo < 0 || ListNo >= styleSheet->kxListFormats.GetCount()) return nullptr;
  return styleSheet->kxListFormats.GetItem(ListNo);
}

TNodeLevel* TFlager::GetLevelInfoAt(TFormat* styleSheet, Integer level) const {
  TCusDataList* list = GetListStyle(styleSheet);
  if (!list || level < 0) return nullptr;
  Integer count = list->Levels()->Count();
  if (count <= 0) return nullptr;  // a list style without levels shows no marker
  // A level past the last one uses the last: level 8 in a style with three levels gets the level
  // at index 2.
  return list->Levels()->Level(std::min(level, count - 1));
}

TNodeLevel* TFlager::GetLevelInfo(TFormat* styleSheet) const {
  return GetLevelInfoAt(styleSheet, Level);
}

// Writes four numbers in the order ReadHeaderParam expects: list 2, level 0, start 1 with its own
// start in use gives "2 0 1 1". The counter is left out, since renumbering brings it back.
void TFlager::GetHeaderParam(TkxCustomValue*, AnsiString& text) {
  text = IntToStr(ListNo) + " " + IntToStr(Level) + " " + IntToStr(StartFrom) + " " +
         (UseStart ? "1" : "0");
}

bool TFlager::ReadHeaderParam(const AnsiString& line, size_t& cursor, TkxCustomValue*) {
  Integer listNo = 0, level = 0, startFrom = 0, useStart = 0;
  if (!ReadIntToken(line, cursor, listNo) || !ReadIntToken(line, cursor, level) ||
      !ReadIntToken(line, cursor, startFrom) || !ReadIntToken(line, cursor, useStart) ||
      !IsListLevelInRange(level))
    return false;
  // The fields are set only once all four numbers are read and the level is in range, so a bad
  // line leaves the marker as it was.
  ListNo = listNo;
  Level = level;
  StartFrom = startFrom;
  UseStart = useStart != 0;
  return true;
}

// Has to count exactly the lines WritePropLines writes, because SaveToStream puts this number into
// the item header ahead of them.
Integer TFlager::GetPropLineCount() const {
  return TSquareEle::GetPropLineCount() + (NoHtmlSize ? 1 : 0);
}

void TFlager::WritePropLines(TStream& stream, TkxCustomValue* document) {
  TSquareEle::WritePropLines(stream, document);
  if (NoHtmlSize) WritePropLine(stream, "nohtmlsize", "1");
}

bool TFlager::SetIntProp(Integer key, Integer value) {
  // Key 13 stands for NoHtmlSize in both the setter and the getter; other keys go to the base
  // class.
  if (key != 13) return TSquareEle::SetIntProp(key, value);
  NoHtmlSize = value != 0;
  return true;
}

bool TFlager::GetIntProp(Integer key, Integer& value) const {
  if (key != 13) return TSquareEle::GetIntProp(key, value);
  value = NoHtmlSize;
  return true;
}

void TFlager::SaveToStream(TStream& stream, TkxCustomValue* document, bool, const AnsiString&,
                           Integer paraNo, Integer) {
  WriteItemHeader(stream, *this, document, false, paraNo, GetPropLineCount(), 0);
  WritePropLines(stream, document);
}

// Copies what defines the marker, but not the counter, the texts or the cached position: these
// depend on its place in a list and come from inserting and renumbering the copy. A source of
// another class passes on only what the base class takes.
void TFlager::AssignItem(const TCusDocElement& source) {
  if (auto* s = dynamic_cast<const TFlager*>(&source)) {
    ListNo = s->ListNo;
    Level = s->Level;
    StartFrom = s->StartFrom;
    UseStart = s->UseStart;
    NoHtmlSize = s->NoHtmlSize;
  }
  TSquareEle::AssignItem(source);
}

// Pairs with AfterRestore: the marker leaves the document's marker list before its item is removed
// and joins it again once the item is back, so a removed marker is not counted.
void TFlager::BeforeRemove(Integer itemNo, TkxCustomValue* document, void* record) {
  TSquareEle::BeforeRemove(itemNo, document, record);
  if (document) document->RemoveMarkerFromList(this, false);
}

void TFlager::AfterRestore(Integer itemNo, TkxCustomValue* document) {
  TSquareEle::AfterRestore(itemNo, document);
  if (document) document->AddMarkerToList(itemNo);
}

// Marking comes before RemapStyles, which turns the same usage lists into new style numbers. A
// negative list number names no style and passes through both unchanged.
void TFlager::MarkUsedStyles(TStyleUsageLists& usage) {
  TSquareEle::MarkUsedStyles(usage);
  if (ListNo >= 0) MarkStyleUsed(usage.ListStyles, ListNo);
}

void TFlager::RemapStyles(const TStyleUsageLists& usage) {
  TSquareEle::RemapStyles(usage);
  if (ListNo >= 0) ListNo = RemapStyleNo(usage.ListStyles, ListNo);
}

bool TFlager::QueryFlag(Integer trait) const {
  if (trait == 4 || trait == 5) return true;
  return TSquareEle::QueryFlag(trait);
}

bool TFlager::QueryFlagEx(Integer trait, TFormat* styleSheet) const {
  switch (trait) {
    case 0: {
      TNodeLevel* level = GetLevelInfo(styleSheet);
      if (!level) return false;
      if (level->ListType == rtA1 || level->ListType == rtA6) return true;
      // Image list kinds have answered yes above. A picture level answers yes only when it has a
      // graphic and that graphic is not a metafile.
      TGraphic* g = level->ListType == rtA0 ? LevelGraphic(level) : nullptr;
      return g && !dynamic_cast<TMetafile*>(g);
    }
    case 5:
      return true;
    default:
      return TSquareEle::QueryFlagEx(trait, styleSheet);
  }
}

// Gives the unscaled size of a picture or image. Text markers give 0, as their width depends on a
// canvas and comes from Measure; GetHeight works the same way.
Integer TFlager::GetWidth(TFormat* styleSheet) const {
  TNodeLevel* level = GetLevelInfo(styleSheet);
  if (!level) return 0;
  if (level->ListType == rtA0) {
    TGraphic* g = LevelGraphic(level);
    return g ? g->GetWidth() : 0;
  }
  if (level->ListType == rtA1 || level->ListType == rtA6) {
    TCustomImageList* il = LevelImageList(level);
    return il ? il->GetWidth() : 0;
  }
  return 0;
}

Integer TFlager::GetHeight(TFormat* styleSheet) const {
  TNodeLevel* level = GetLevelInfo(styleSheet);
  if (!level) return 0;
  if (level->ListType == rtA0) {
    TGraphic* g = LevelGraphic(level);
    return g ? g->GetHeight() : 0;
  }
  if (level->ListType == rtA1 || level->ListType == rtA6) {
    TCustomImageList* il = LevelImageList(level);
    return il ? il->GetHeight() : 0;
  }
  return 0;
}

// Changes nothing in the marker, so CalcSize and GetMinWidth can both use it; storing the result
// is left to CalcSize. The font it selects for a text marker stays on the canvas.
TFlager::TMeasure TFlager::Measure(TCanvas& canvas, TkxCustomValue* document,
                                   const TDeviceScale* scale, bool minWidthMode) const {
  TMeasure r;
  TFormat* sheet = StyleOf(document);
  TNodeLevel* level = GetLevelInfo(sheet);
  if (!level) return r;
  Integer w = 0, h = 0, d = 0;
  switch (level->ListType) {
    case rtA0:
    case rtA1:
    case rtA6: {
      if (level->ListType == rtA0) {
        if (TGraphic* g = LevelGraphic(level)) {
          w = g->GetWidth();
          h = g->GetHeight();
        }
      } else if (TCustomImageList* il = LevelImageList(level)) {
        w = il->GetWidth();
        h = il->GetHeight();
      }
      // Only picture sizes are converted here; the extent of a text is used as the canvas reports
      // it.
      if (scale) {
        w = ScreenToDeviceX(w, *scale);
        h = ScreenToDeviceY(h, *scale);
      }
      break;
    }
    default: {
      SelectLevelFont(canvas, *level, sheet);
      const WideString* wide = UnicodeMarkerText(*level);
      TSize ext = wide ? canvas.TextExtent(*wide) : canvas.TextExtent(MarkerText);
      w = ext.cx;
      h = ext.cy;
      d = canvas.GetTextMetrics().tmDescent;
      break;
    }
  }
  Integer left = 0, right = 0;
  // Divides the marker's width at the point it is aligned to: fpsA puts all of it to the right,
  // fpsB all of it to the left, anything else centres it. A centred marker 11 wide gets 5 on the
  // right and 6 on the left.
  switch (level->MarkerAlignment) {
    case fpsA: left = 0; right = w; break;
    case fpsB: left = w; right = 0; break;
    default: right = w / 2; left = w - right; break;
  }
  // The room from the marker's indent to the start of the first line's text. LeftIndent 48,
  // FirstIndent 0 and MarkerIndent 24 give 24. A marker reaching further right than this widens
  // the item through the maximum below and so pushes the text on.
  Integer a = level->FirstIndent + level->LeftIndent - level->MarkerIndent;
  if (scale) a = ScreenToDeviceX(a, *scale);
  // Only Width is set in this mode, which is what GetMinWidth reads, and the part left of the
  // alignment point does not count.
  if (minWidthMode) {
    r.Width = std::max(right, a);
    return r;
  }
  right = std::max(right, a);
  Integer biDi = document ? document->GetParaBiDiMode(ParaNo) : 0;
  // In mode 2 the offset changes sign, and JustifyExtra, which PaintAt adds to x, moves the marker
  // to the far end of its width. With w = 20, left = 0 and right = 24 the extra is 4, so it fills
  // 4 to 24.
  if (biDi == 2) {
    r.XOffset = left;
    r.JustifyExtra = left + right - w;
  } else {
    r.XOffset = -left;
    r.JustifyExtra = 0;
  }
  r.Width = left + right;
  r.Height = h;
  r.Descent = d;
  return r;
}

Integer TFlager::GetMinWidth(const TDeviceScale* scale, TkxCustomValue* document) {
  // Measuring text needs a canvas to select the font into. Nothing is drawn, so one pixel is
  // enough.
  TBitmap scratch(1, 1);
  return Measure(*scratch.Canvas(), document, scale, true).Width;
}

void TFlager::CalcSize(Integer, TCanvasLine* drawLine, bool measureOnly, TCanvas* canvas,
                       TkxCustomValue* document, const TDeviceScale* scale, Integer& xOffset,
                       Integer& descent, Integer& lineHeight) {
  TMeasure m;
  if (canvas) {
    m = Measure(*canvas, document, scale, false);
  } else {
    TBitmap scratch(1, 1);
    m = Measure(*scratch.Canvas(), document, scale, false);
  }
  xOffset = m.XOffset;
  descent = m.Descent;
  lineHeight = m.Height;
  if (drawLine) {
    drawLine->Width = m.Width;
    drawLine->Height = m.Height;
    drawLine->JustifyExtra = m.JustifyExtra;
  }
  // A trial measurement leaves the stored sizes alone, so they stay those of the last real layout.
  if (!measureOnly) {
    MeasuredWidth = m.Width;
    MeasuredHeight = m.Height;
    MeasuredDescent = m.Descent;
    MeasuredMarkerOffset = m.XOffset;
  }
}

// Paint, Print and PrintToBitmap all draw through this method, so a new kind of level needs
// handling only here. A null scale leaves pictures at their own size.
void TFlager::PaintAt(TCanvas& canvas, Integer x, Integer y, TCanvasLine* drawLine,
                      TFormat* styleSheet, Integer colorMode, const TDeviceScale* scale) {
  TNodeLevel* level = GetLevelInfo(styleSheet);
  if (!level) return;
  if (drawLine) x += drawLine->JustifyExtra;
  switch (level->ListType) {
    case rtA0:
      if (TGraphic* g = LevelGraphic(level)) {
        Integer w = g->GetWidth(), h = g->GetHeight();
        if (scale) {
          w = ScreenToDeviceX(w, *scale);
          h = ScreenToDeviceY(h, *scale);
        }
        g->Draw(canvas, TRect{x, y, x + w, y + h});
      }
      return;
    case rtA1:
    case rtA6: {
      TCustomImageList* il = LevelImageList(level);
      Integer index = LevelImageIndex(*level, Counter);
      // The counter can run past the image list. With five images and ImageIndex 0 the sixth
      // marker asks for index 5 and is left without an image.
      if (il && index >= 0 && index < il->GetCount()) il->Draw(&canvas, x, y, index);
      return;
    }
    default:
      break;
  }
  SelectLevelFont(canvas, *level, styleSheet);
  // Has to follow SelectLevelFont, which assigns the level's font along with its own colour and
  // would undo the change.
  canvas.Font()->SetColor(ApplyColorMode(canvas.Font()->GetColor(), colorMode));
  // Keeps TextOut from filling a box behind the marker, so the background stays visible.
  canvas.Brush()->SetStyle(bsClear);
  if (const WideString* wide = UnicodeMarkerText(*level))
    canvas.TextOut(x, y, *wide);
  else
    canvas.TextOut(x, y, MarkerText);
}

// Null tells the caller to use MarkerText, which is in the code page. The text of an rtA7 level is
// read from the level itself. For other kinds the stored wide text counts only while the level
// still has a Unicode pattern, so one kept from before is not shown.
const WideString* TFlager::UnicodeMarkerText(const TNodeLevel& level) const {
  if (level.ListType == rtA7) return &level.FormatStringW;
  return MarkerTextW.empty() || !level.UnicodeText() ? nullptr : &MarkerTextW;
}

WideString TFlager::MarkerTextWide(TFormat* styleSheet) const {
  const TNodeLevel* level = GetLevelInfo(styleSheet);
  const WideString* wide = level ? UnicodeMarkerText(*level) : nullptr;
  // Converts by the system code page whatever the font; SelectTextFont below converts by the
  // font's name and charset instead.
  return wide ? *wide : AnsiToWide(MarkerText, CP_ACP);
}

// Returns false for a missing level and for the picture kinds before touching the canvas or the
// text, so the caller can go on with both as they were.
bool TFlager::SelectTextFont(TCanvas& canvas, TFormat* styleSheet, double zoom,
                             WideString& text) const {
  TNodeLevel* level = GetLevelInfo(styleSheet);
  if (!level || level->ListType == rtA0 || level->ListType == rtA1 || level->ListType == rtA6)
    return false;
  SelectLevelFont(canvas, *level, styleSheet, zoom);
  const WideString* wide = UnicodeMarkerText(*level);
  text = wide ? *wide
              : AnsiToWideForFont(canvas.Font()->GetName(), canvas.Font()->GetCharset(), MarkerText);
  return true;
}

void TFlager::Paint(Integer x, Integer y, TCanvasLine* drawLine, TFormat* styleSheet, Integer,
                    TCanvas* canvas, TkxCustomValue*) {
  if (canvas) PaintAt(*canvas, x, y, drawLine, styleSheet, 0, nullptr);
}

void TFlager::Print(TCanvas* canvas, Integer x, Integer y, Integer, bool, bool,
                    const TDeviceScale* scale, TkxCustomValue* document, TCanvasLine* drawItem,
                    Integer colorMode) {
  if (canvas) PaintAt(*canvas, x, y, drawItem, StyleOf(document), colorMode, scale);
}

bool TFlager::PrintToBitmap(TBitmap* bitmap, bool, TkxCustomValue* document, Integer,
                            TCanvasLine* drawItem, TItemPrintHost*) {
  if (bitmap) PaintAt(*bitmap->Canvas(), 0, 0, drawItem, StyleOf(document), 0, nullptr);
  return true;
}

namespace {

// The characters a text marker shows: a picture font's codes (Symbol's bullet $B7, Wingdings'
// squares, boxes and arrows, in either their byte or their private-use form) as the characters
// they are drawn as, so that a Word document's bullet is "•" in text as on the page. A code the
// font's table does not name, a private-use character of another font and a control character
// are a bullet's picture that no text character shows: "•".
WideString MarkerCharsShown(const WideString* wide, TSymbolFont symbolFont, const AnsiString& markerText) {
  // The wide text is taken first. Bytes in a picture font are codes of that font, so they are
  // widened one by one; a conversion by code page could change or join those above 0x7F.
  WideString shown;
  if (wide)
    shown = *wide;
  else if (symbolFont != TSymbolFont::None)
    for (char c : markerText) shown.push_back(char16_t(Byte(c)));
  else
    shown = AnsiToWide(markerText, CP_ACP);
  for (char16_t& c : shown) {
    const char16_t code = c >= 0xF020 && c <= 0xF0FF ? char16_t(c - 0xF000) : c;
    const char32_t mapped = MapSymbolChar(symbolFont, c);
    // A code that comes back unchanged has no entry in the table. These fonts hold pictures in the
    // places of letters, so passing the code on would put a stray letter into the text.
    const bool unnamed = (symbolFont == TSymbolFont::Wingdings || symbolFont == TSymbolFont::Wingdings2 ||
                          symbolFont == TSymbolFont::Dingbats) &&
                         code >= 0x20 && code <= 0xFF && mapped == code;
    // A character above 0xFFFF does not fit the single unit replaced here and becomes the bullet
    // as well.
    if (unnamed || mapped < 0x20 || (mapped >= 0x7F && mapped < 0xA0) || (mapped >= 0xE000 && mapped < 0xF900) ||
        mapped > 0xFFFF)
      c = 0x2022;
    else
      c = char16_t(mapped);
  }
  return shown;
}

}  // namespace

void TFlager::SaveText(AnsiString& text, Integer, TkxCustomValue* document, const std::string&,
                       bool unicode, Integer) {
  text.clear();
  TNodeLevel* level = GetLevelInfo(StyleOf(document));
  if (!level) return;
  // A picture has no text of its own, so an asterisk stands in for it and the paragraph still
  // reads as a list item.
  if (!IsTextKind(level->ListType) && level->ListType != rtA7) {
    text = unicode ? WideToRawString(u"* ") : AnsiString("* ");
    return;
  }
  TPSiguFont* font = level->GetFont();
  const TSymbolFont symbolFont = SymbolFontOf(font->GetName(), font->GetCharset());
  const WideString shown = MarkerCharsShown(UnicodeMarkerText(*level), symbolFont, MarkerText);
  // A marker that shows nothing writes nothing: no blank before the paragraph's text.
  if (shown.empty() || level->ShowsNoSign()) return;
  if (unicode) {
    text = WideToRawString(shown + u" ");
    return;
  }
  // In an ordinary font the stored bytes already are code page text and go out without a detour
  // through Unicode.
  if (IsTextKind(level->ListType) && symbolFont == TSymbolFont::None) {
    text = MarkerText + " ";
    return;
  }
  if (IsTextKind(level->ListType) && symbolFont == TSymbolFont::Symbol) {
    // Symbol's bullets and arrows as ASCII stand-ins ("*", "->"), which every code page has.
    text = SymbolToPlainText(MarkerText) + " ";
    return;
  }
  // In the code page: a character it cannot show becomes "*" (compared one character at a time,
  // as the conversion's "#" or "?" may be the text's own).
  AnsiString a;
  for (size_t i = 0; i < shown.size(); ++i) {
    // The two halves of a surrogate pair are converted together, since neither is a character
    // alone. The loop then steps over the second half.
    const size_t units = shown[i] >= 0xD800 && shown[i] < 0xDC00 && i + 1 < shown.size() ? 2 : 1;
    const std::u16string_view c = std::u16string_view(shown).substr(i, units);
    const AnsiString one = WideToAnsi(c);
    a += (one == "#" || one == "?") && c != std::u16string(1, char16_t(Byte(one[0]))) ? AnsiString("*") : one;
    i += units - 1;
  }
  text = a + " ";
}

// --- RTF

void TFlager::FillRtfTables(TMyRGBs&, TkxIntList* listCounts, TkxCustomValue* document) {
  TNodeLevel* level = GetLevelInfo(StyleOf(document));
  // Counts, for each list style, the markers that start at a value of their own. Image list
  // markers of kind rtA6 have a counter but are written as pictures without a list number, so they
  // are left out.
  if (!listCounts || !UseStart || !level || !level->HasCounter() || level->ListType == rtA6) return;
  if (ListNo >= 0 && ListNo < listCounts->Count())
    listCounts->SetItem(ListNo, (*listCounts)[ListNo] + 1);
}

void TFlager::SaveRtf(TStream& stream, TkxCustomValue* document, const std::string&,
                      const AnsiString&, Integer, double twipsPerPixel, Integer,
                      TRtfTables* tables) {
  TNodeLevel* level = GetLevelInfo(StyleOf(document));
  if (!level || !tables) return;
  Integer options = document ? document->GetRtfOptions() : 0;
  switch (level->ListType) {
    case rtA0:
      WriteRtfPicture(stream, LevelGraphic(level), 0, options, 0, twipsPerPixel);
      return;
    case rtA1:
    case rtA6:
      WriteRtfImageListPicture(stream, LevelImageList(level),
                               level->ImageIndex + (level->ListType == rtA6 ? Counter - 1 : 0),
                               options);
      return;
    default: break;
  }
  // The \listtext group holds the finished marker for readers without list support. Readers that
  // number lists themselves skip it and use the \ls and \ilvl numbers written after it.
  AnsiString s = "{\\listtext\\pard\\plain" + RtfFontProps(*level->GetFont(), *tables) + " ";
  stream.WriteBuffer(s.data(), Integer(s.size()));
  if (const WideString* wide = UnicodeMarkerText(*level)) {
    RtfWriteUnicode(stream, WideToRawString(*wide),
                    document ? document->GetDoOriginIndex() : 0, false, (options & 4) != 0);
  } else {
    s = RtfEscapeText(MarkerText, false, false);
    stream.WriteBuffer(s.data(), Integer(s.size()));
  }
  s = "\\tab}\\ls" + std::to_string(RtfMarkerOverride(*tables, this, ListNo)) +
      "\\ilvl" + std::to_string(Level) + " ";
  stream.WriteBuffer(s.data(), Integer(s.size()));
}

// --- HTML

namespace {

// The Unicode character a Wingdings character code shows.
Integer WingdingsToUnicode(Integer c) {
  // The single codes and the ranges do not overlap, so their order is free. Several codes share
  // one character, and a code without an entry ends as the bullet 0x2022.
  switch (c) {
    case 40: return 0x260E;
    case 69: return 0x261C;
    case 70: return 0x261E;
    case 74: return 0x263A;
    case 82: return 0x263C;
    case 92: return 0x0950;
    case 107: return 0x0026;
    case 108: return 0x25CF;
    case 109: case 161: case 162: case 163: case 166: return 0x25CB;
    case 110: return 0x25A0;
    case 115: case 116: case 119: return 0x2666;
    case 117: case 118: return 0x25C6;
    case 158: return 0x00B7;
    case 160: case 167: return 0x25AA;
    case 249: case 250: return 0x25AB;
    default: break;
  }
  if ((c >= 111 && c <= 114) || (c >= 120 && c <= 122) || c == 127 || c == 168 || c >= 253)
    return 0x25A1;
  if (c >= 128 && c <= 138) return c - 80;
  if (c >= 139 && c <= 149) return c - 91;
  if (c == 164 || c == 165 || (c >= 183 && c <= 194)) return 0x25CE;
  if (c >= 169 && c <= 182) return 0x2605;
  switch (c) {
    case 213: case 215: case 219: case 223: case 231: case 239: return 0x25C4;
    case 214: case 216: case 220: case 224: case 232: case 240: return 0x25BA;
    case 217: case 221: case 225: case 233: case 241: return 0x25B2;
    case 218: case 222: case 226: case 234: case 242: return 0x25BC;
    default: return 0x2022;
  }
}

void PutS(TStream& stream, const AnsiString& s) {
  if (!s.empty()) stream.WriteBuffer(s.data(), Integer(s.size()));
}

}  // namespace

// An empty result means that the level is not a picture kind or that no file name was given.
// Graphic and imageList tell the caller where the picture comes from, which SaveHtml needs for its
// size; at most one of them is set.
std::string TFlager::HtmlMarkerImage(TkxCustomValue* document, THtmlImageNames* imageNames,
                                    Integer options, Integer pageColor, Integer& imageCounter,
                                    const std::string& imagesPrefix, const std::string& path,
                                    Integer itemNo, TGraphic*& graphic,
                                    TCustomImageList*& imageList) const {
  graphic = nullptr;
  imageList = nullptr;
  TNodeLevel* level = GetLevelInfo(StyleOf(document));
  if (!level || (level->ListType != rtA0 && level->ListType != rtA1 && level->ListType != rtA6))
    return std::string();
  graphic = level->ListType == rtA0 ? LevelGraphic(level) : nullptr;
  imageList = level->ListType == rtA0 ? nullptr : LevelImageList(level);
  Integer index = level->ImageIndex + (level->ListType == rtA6 ? Counter - 1 : 0);
  return HtmlBulletImageFile(document, imageNames, imageList, index, graphic, pageColor, options,
                             imageCounter, imagesPrefix, path, itemNo);
}

AnsiString TFlager::GetMarkerCssStyle(TkxCustomValue* document, THtmlImageNames* imageNames,
                                      Integer options, Integer pageColor, Integer& imageCounter,
                                      const std::string& imagesPrefix, const std::string& path,
                                      Integer itemNo) const {
  AnsiString css = GetMarkerCssDeclarations(document, imageNames, options, pageColor,
                                            imageCounter, imagesPrefix, path, itemNo);
  // Without declarations the whole attribute is left out.
  return css.empty() ? AnsiString() : " style=\"{ " + css + " }\"";
}

AnsiString TFlager::GetMarkerCssDeclarations(TkxCustomValue* document,
                                             THtmlImageNames* imageNames, Integer options,
                                             Integer pageColor, Integer& imageCounter,
                                             const std::string& imagesPrefix,
                                             const std::string& path, Integer itemNo) const {
  TFormat* sheet = StyleOf(document);
  if (!sheet) return AnsiString();
  TGraphic* g = nullptr;
  TCustomImageList* list = nullptr;
  std::string src = HtmlMarkerImage(document, imageNames, options, pageColor, imageCounter,
                                    imagesPrefix, path, itemNo, g, list);
  AnsiString css;
  // The file name comes from the document or its host: a quoted, escaped CSS string keeps it
  // inside the url() and the attribute.
  if (!src.empty()) css = "list-style-image: url(" + CssQuoteString(src, (options & kxhoUtf8) != 0) + ")";
  // A paragraph style with a left indent of its own would shift the item on top of the list's
  // indent, so the margin is set to 0. The semicolon is needed only behind an image declaration.
  if (sheet->kxSegFormats.GetItem(ParaNo)->LeftIndent != 0)
    css += css.empty() ? "margin-left: 0" : "; margin-left: 0";
  return css;
}

void TFlager::SaveHtml(TStream& stream, TkxCustomValue* document, THtmlImageNames* imageNames,
                       bool cssForm, Integer options, Integer pageColor, Integer& imageCounter,
                       const std::string& imagesPrefix, const std::string& path,
                       const AnsiString&, Integer itemNo) {
  // Without this option nothing is written here; with it the marker becomes ordinary content at
  // the start of the paragraph.
  if (!(options & kxhoListsAsParagraphs) || !document) return;
  TNodeLevel* level = GetLevelInfo(StyleOf(document));
  if (!level) return;
  // The same room between marker and text that Measure computes, here in unscaled units for the
  // CSS width.
  const Integer width = level->LeftIndent + level->FirstIndent - level->MarkerIndent;
  // A marker standing left of the paragraph's left indent gets no fixed width. MarkerIndent 24
  // with LeftIndent 48 is such a case, while 24 with 24 is sized.
  const bool sized = level->MarkerIndent >= level->LeftIndent;
  if (level->ListType == rtA0 || level->ListType == rtA1 || level->ListType == rtA6) {
    TGraphic* g = nullptr;
    TCustomImageList* list = nullptr;
    std::string src = HtmlMarkerImage(document, imageNames, options, pageColor, imageCounter,
                                      imagesPrefix, path, itemNo, g, list);
    if (src.empty()) return;
    AnsiString head = options & kxhoNoBorder ? " border=0 " : " ";
    // NoHtmlSize lets a single marker go without size attributes although the export writes them
    // for others.
    if ((options & kxhoImageSize) && !NoHtmlSize) {
      Integer w = g ? g->GetWidth() : list ? list->GetWidth() : 0;
      Integer h = g ? g->GetHeight() : list ? list->GetHeight() : 0;
      if (g || list) head += "width=" + std::to_string(w) + " height=" + std::to_string(h) + " ";
    }
    AnsiString img = "<img" + head + "src=\"" + HtmlEscapeAttr(src) + "\"" +
                     GetEmptyTagClose(options) + ">";
    if (cssForm && sized && level->ListType != rtA0)
      img = "<span style=\"width:" + std::to_string(width) + "px\">" + img + "</span>";
    PutS(stream, img + "\r\n");
    return;
  }
  TPSiguFont* font = level->GetFont();
  AnsiString text;
  // The order of the cases matters: a wide text already holds real characters, whereas the bytes
  // of a Wingdings or Symbol marker are codes of that font and would show as letters if they were
  // only escaped.
  if (const WideString* wide = UnicodeMarkerText(*level)) {
    text = RawUnicodeToHtml(WideToRawString(*wide), false);
  } else if (SameText(font->GetName(), "Wingdings")) {
    for (char c : MarkerText) text += "&#" + std::to_string(WingdingsToUnicode(Byte(c))) + ";";
  } else if (SameText(font->GetName(), "Symbol")) {
    text = SymbolToHtmlEntities(MarkerText);
  } else {
    text = HtmlEscapeAnsi(MarkerText, false);
  }
  if (options & kxhoUtf8) text = AnsiToUtf8ByCodePage(document->GetDoOriginIndex(), text);
  const Integer pageCodePage = HtmlPageCodePage(*StyleOf(document), (options & kxhoUtf8) != 0);
  if (cssForm) {
    // The declarations are ASCII but for the family, which is written for the page.
    AnsiString css = CssFontDescription(*font, true, pageCodePage);
    if (sized) css += " width: " + std::to_string(width) + "px;";
    PutS(stream, "<span style=\"" + css + "\">" + text + "</span>\r\n");
  } else {
    // The body is written in text style 0: the marker's font element says what differs from it.
    const TFontEx& style0 = *StyleOf(document)->kxTextFormats.GetItem(0);
    PutS(stream, HtmlFontOpenTags(*font, style0, true, true, options, pageCodePage) + text +
                     HtmlFontCloseTags(*font, style0, true, true) + "\r\n");
  }
}

}  // namespace kx
