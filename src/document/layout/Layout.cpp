// The layout pass: items to draw lines. Text is broken into runs that fit the line, non-text items
// are placed inside lines, whole-line items (horizontal rules, tables) get a line of their own, and
// visual lines are stacked with their paragraph spacing; FinishLine (LineFinish.cpp) aligns them.
#include <algorithm>
#include <atomic>

#include "platform/rtl/LineBreaks.h"
#include "core/TextMeasure.h"
#include "core/TextRoutines.h"
#include "document/layout/PrintSlices.h"
#include "document/layout/RichValue.h"
#include "document/model/ControlItems.h"
#include "document/styles/StyleSheet.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Surrogates.h"
#include "document/model/ValueStateScope.h"

namespace kx {

namespace {

// The number of a new layout pass (of any document).
Cardinal NextFormatPass() {
  static std::atomic<Cardinal> last{0};
  return ++last;
}

// A piece that begins a visual line, Ascent above and Descent below its baseline: the line's
// extra spacing and the previous line's descent are passed, X goes back to the line's start.
// Returns the new line's top.
Integer BeginLineBox(TFormatState& st, Integer ascent, Integer descent) {
  st.X = 0;
  st.Baseline += st.LastExtra;
  st.LastExtra = 0;
  const Integer top = st.Baseline + st.Descent;
  st.Ascent = ascent;
  st.Baseline += st.Ascent + st.Descent;
  st.Descent = descent;
  return top;
}

// A character of a text item's raw text (a byte of ANSI text, a UTF-16 unit otherwise).
Cardinal CharAt(const AnsiString& raw, bool unicode, Integer i) {
  if (!unicode) return Byte(raw[size_t(i)]);
  return Cardinal(Byte(raw[2 * size_t(i)])) | (Cardinal(Byte(raw[2 * size_t(i) + 1])) << 8);
}

// A double-byte character of the code page, as the line breaking sees it: a character of the
// scripts written without spaces (Chinese, or a full-width form).
constexpr char32_t kWideAnsiChar = 0x4E00;

// Calls Visit(unit, character) for the characters of units From .. To - 1 of an item's raw text
// (From begins a character), in order, until it returns false; the last may reach past To. A
// double-byte character of the code page is seen as a Chinese one, a letter's combining marks go
// with it.
template <typename F>
void VisitBreakChars(const AnsiString& raw, bool unicode, Integer from, Integer to, F&& visit) {
  if (!unicode) {
    for (Integer p = from; p < to && size_t(p) < raw.size();) {
      const Integer n = std::max<Integer>(1, AnsiCharLength(raw, size_t(p)));
      if (!visit(p, n > 1 ? kWideAnsiChar : char32_t(Byte(raw[size_t(p)])))) return;
      p += n;
    }
    return;
  }
  const Integer units = Integer(raw.size() / 2);
  for (Integer p = from; p < to && p < units;) {
    const char16_t pair[2] = {char16_t(CharAt(raw, true, p)), p + 1 < units ? char16_t(CharAt(raw, true, p + 1)) : u'\0'};
    size_t n = 1;
    const char32_t code = WideCharAt(std::u16string_view(pair, p + 1 < units ? 2 : 1), 0, &n);
    Integer end = p + Integer(n);
    while (end < units && TkxCustomValue::UnitContinuesChar(WideChar(CharAt(raw, true, end)))) ++end;
    if (!visit(p, code)) return;
    p = end;
  }
}

}  // namespace

// --- Construction and the document's line data

TkxCusRichValue::TkxCusRichValue() {
  // A line whose item shows a control of its own (non-text items take Offset 0).
  Lines.MarkTest = [this](const TCanvasLine& l) {
    if (l.Offset != 0 || l.ItemNo < 0 || l.ItemNo >= ItemCount()) return false;
    const auto* box = dynamic_cast<const TKxNonStringEle*>(GetItem(l.ItemNo));
    return box && box->PlacesControl();
  };
}

TkxCusRichValue::~TkxCusRichValue() {
  // The host's answers are gone by now: Clear must not ask for margins.
  destroying_ = true;
  Lines.Clear();
  Destroy();
}

void TkxCusRichValue::Clear() {
  const bool wasClearing = State & kxsfClearing;
  State |= kxsfClearing;
  ClearSoftPageBreaks();
  // The host hears that the selection went; a document being destroyed only forgets it (what
  // a deselection would release may be gone already).
  if (destroying_ || IsDestroying()) {
    SelStartLine = SelEndLine = -1;
    SelStartOffset = SelEndOffset = 0;
  } else {
    Deselect(nullptr, true);
  }
  ActiveItem = nullptr;
  if (destroying_)
    Lines.Clear();
  else
    ClearLines();
  TkxCustomValue::Clear();
  if (!wasClearing) State &= ~Cardinal(kxsfClearing);
}

void TkxCusRichValue::DeleteItems(Integer first, Integer count) {
  Deselect(nullptr, true);
  TkxCustomValue::DeleteItems(first, count);
}

void TkxCusRichValue::SetTablesGridLook() {
  for (Integer i = 0; i < ItemCount(); ++i) GetItem(i)->SetBorderLook(1, -1);
}

void TkxCusRichValue::SetTablesPlainLook() {
  for (Integer i = 0; i < ItemCount(); ++i) GetItem(i)->SetBorderLook(2, 0);
}

void TkxCusRichValue::GetDeviceResolution(TCanvas& canvas, TDeviceScale& scale) {
  scale = TDeviceScale();
  scale.DevicePpiX = canvas.GetDeviceCaps(LOGPIXELSX);
  scale.DevicePpiY = canvas.GetDeviceCaps(LOGPIXELSY);
  if (scale.DevicePpiX <= 0) scale.DevicePpiX = scale.ScreenPpiX;
  if (scale.DevicePpiY <= 0) scale.DevicePpiY = scale.ScreenPpiY;
}

void TkxCusRichValue::ClearLines() {
  Lines.Clear();
  // The hot-link records name draw lines: they go with them.
  ClearHotLinks();
  NextLinkId = 0;
  ChosenItem = nullptr;
  MouseTable = nullptr;
  HoveredLine = -1;
  State &= ~Cardinal(kxdsMouseSelecting | kxdsLineSelecting | kxdsLinkHighlighted);
  PressedLine = -1;
  VisibleCheckpoint = nullptr;
  LastFormattedItem = -1;
  DocHeight = GetTopMargin() + GetBottomMargin();
}

TCanvas* TkxCusRichValue::GetCanvas() {
  auto* root = dynamic_cast<TkxCusRichValue*>(GetRootValue());
  return root && root != this ? root->GetCanvas() : nullptr;
}

void TkxCusRichValue::ReleaseFontCache(TFontMemMap*& cache) {
  if (cache && cache->Owner == this) {
    delete cache;
    cache = nullptr;
  }
}

TFontMemMap* TkxCusRichValue::GetFontCache(TCanvas* canvas, TkxCusRichValue* requester) {
  auto* root = dynamic_cast<TkxCusRichValue*>(GetRootValue());
  if (root && root != this) return root->GetFontCache(canvas, requester);
  // A document that is its own root and keeps no cache measures with one of its own.
  Byte flag = (GetStateFlags() & kxesApplyFlag) ? 1 : 0;
  return new TkxFontAssist(requester, flag, canvas, GetStyle());
}

bool TkxCusRichValue::GetSelectionLines(Integer& startLine, Integer& startOffset, Integer& endLine,
                                        Integer& endOffset) {
  startLine = SelStartLine;
  startOffset = SelStartOffset;
  endLine = SelEndLine;
  endOffset = SelEndOffset;
  if (startLine < 0 || endLine < 0) return false;
  if (startLine > endLine || (startLine == endLine && startOffset > endOffset)) {
    std::swap(startLine, endLine);
    std::swap(startOffset, endOffset);
  }
  return true;
}

bool TkxCusRichValue::IsNoWrapPara(Integer itemNo) {
  return (GetStyle()->kxSegFormats.GetItem(GetItemParaNo(itemNo))->kxDocOptions & saOneL) != 0;
}

bool TkxCusRichValue::IsNoWrapPara(Integer itemNo, TFormatState& st) {
  if (st.NoWrapItem != itemNo) {
    st.NoWrap = IsNoWrapPara(itemNo);
    st.NoWrapItem = itemNo;
  }
  return st.NoWrap;
}

// --- The pass

void TkxCusRichValue::Format(bool keepSelection, bool force, Byte itemArgB, Byte itemArgA,
                             bool append, TCanvas* canvasArg, Integer depth, bool keepScrollPos) {
  const Integer knownMinWidth = KnownMinWidth;
  KnownMinWidth = kNoKnownMinWidth;
  if (SkipFormat) {
    SkipFormat = 0;
    return;
  }
  if (depth > 1 || !GetStyle() || (State & kxdsFormatting)) return;
  TCanvas* canvas = canvasArg ? canvasArg : GetCanvas();
  if (!canvas) return;
  TFormat* sheet = GetStyle();
  TValueStateScope guard(*this, kxdsFormatting);
  FormatPass = NextFormatPass();

  // The selection is kept as item positions and put back on the new lines after the pass.
  Integer selStartItem = -1, selStartOffset = 0, selEndItem = -1, selEndOffset = 0;
  auto validLine = [this](Integer line) {
    return line >= 0 && line < Lines.Count() && Lines[line]->ItemNo < ItemCount();
  };
  const bool keepSel = depth == 0 && keepSelection && validLine(SelStartLine) &&
                       validLine(SelEndLine);
  if (keepSel)
    GetSelectionItemRange(selStartItem, selStartOffset, selEndItem, selEndOffset, false);

  Integer firstVisibleItem = -1, firstVisibleDelta = 0, oldScroll = GetVScrollPos();
  if (keepSelection && !keepScrollPos && Lines.Count() > 0) {
    Integer line = GetLineNearY(GetVScrollPos());
    if (line >= 0 && line < Lines.Count()) {
      firstVisibleItem = Lines[line]->ItemNo;
      firstVisibleDelta = GetVScrollPos() - Lines[line]->Top;
    }
  }

  TFormatState st;
  GetDeviceResolution(*canvas, st.Scale);
  const TDeviceScale& scale = st.Scale;
  st.LeftMargin = ScaleX(GetLeftMargin(), scale);
  const Integer rightMargin = ScaleX(GetRightMargin(), scale);
  const Integer oldDocWidth = DocWidth, oldMinWidth = MinTextWidth;

  const bool unitScale = scale.DevicePpiX == scale.ScreenPpiX && scale.DevicePpiY == scale.ScreenPpiY;
  MinTextWidth = std::max(GetClientWidth() - st.LeftMargin - rightMargin,
                          knownMinWidth != kNoKnownMinWidth && unitScale ? knownMinWidth
                                                                         : CalcDocMinWidth(scale, *canvas));
  MinTextWidth = std::max(MinTextWidth, ScaleX(GetMinTextWidth(), scale));
  if (GetOptions() & kxoClientWidth) {
    DocWidth = std::max(GetClientWidth() - st.LeftMargin - rightMargin,
                        ScaleX(GetMinTextWidth(), scale));
  } else {
    DocWidth = MinTextWidth;
    Integer maxWidth = ScaleX(GetMaxTextWidth(), scale);
    if (GetMaxTextWidth() >= 1 && maxWidth < MinTextWidth) DocWidth = maxWidth;
  }

  const bool keepLines = keepSelection && !force && DocWidth == oldDocWidth &&
                         MinTextWidth == oldMinWidth;
  if (!keepLines) {
    Integer startItem = 0, startY = GetTopMargin();
    if (append && LastFormattedItem >= 0 && LastFormattedItem < ItemCount()) {
      startItem = LastFormattedItem + 1;
      startY = DocHeight - GetBottomMargin() -
               ScaleY(sheet->kxSegFormats.GetItem(GetItemParaNo(LastFormattedItem))->SpaceAfter,
                      scale);
    } else {
      ClearLines();
    }
    st.Baseline = startY;
    st.LineIndex = Lines.Count();
    st.MaxCharsInLine = GetRootSetting();
    st.ItemArgA = itemArgA;
    st.ItemArgB = itemArgB;
    st.Canvas = canvas;
    TFontCacheUse fontCache(*this, canvas, st.FontCache);

    FormatItemRange(startItem, ItemCount() - 1, *canvas, st);
    FinishPendingTab(st);
    Integer extra = 0;
    FinishLine(scale, st.LineLeft + st.LineWidth, *canvas, st.SkipFinish, extra,
               !(State & kxdsJustifyLastLine), Lines.Count());
    DocHeight = GetBottomMargin() + st.Baseline + st.Descent + extra;
    if (ItemCount() > 0)
      DocHeight +=
          ScaleY(sheet->kxSegFormats.GetItem(GetItemParaNo(ItemCount() - 1))->SpaceAfter, scale);
    AdjustScrollStep();
  }

  const Integer cw = GetClientWidth(), ch = GetClientHeight();
  SkipFormat = 1;
  UpdateScrollRange(GetLeftMargin() + MinTextWidth + GetRightMargin(), DocHeight, true);
  SkipFormat = 0;
  if (cw != GetClientWidth() || ch != GetClientHeight()) {
    State &= ~Cardinal(kxdsFormatting);
    Format(keepSelection, force, itemArgB, itemArgA, append, canvasArg, depth + 1, keepScrollPos);
    State |= kxdsFormatting;
  }
  if (depth == 0) {
    if (firstVisibleItem >= 0) {
      Integer line = ItemFirstLine(firstVisibleItem);
      SetVScrollPos(line >= 0 && line < Lines.Count() ? Lines[line]->Top + firstVisibleDelta : 0,
                    false);
    }
    PlaceControls();
    if (append) {
      if (GetOptions() & kxoScrollToEnd)
        SetVScrollPos(DocHeight, false);
      else
        SetVScrollPos(oldScroll, false);
    }
    if (keepSel) {
      SetSelectionItemRange(selStartItem, selStartOffset, selEndItem, selEndOffset);
      ClampSelectionOffsets();
    }
    LastFormattedItem = ItemCount() - 1;
    RebuildHotLinks();
    NotifyCellEditor(0, ItemCount() - 1);
  }
}

void TkxCusRichValue::InsertLine(TCanvasLine* line, TFormatState& st, bool first) {
  TCusDocElement* item = GetItem(line->ItemNo);
  if (first && !IsSharedItems()) item->FirstLine = st.LineIndex;
  Lines.InsertLine(st.LineIndex, line);
  ++st.LineIndex;
}

void TkxCusRichValue::SelectStyle(Integer itemNo, Integer style, TFormatState& st, TCanvas&) {
  if (style == st.CurrentStyle) return;
  st.FontCache->LastStyle = st.CurrentStyle;
  st.FontCache->BiDiMode = Byte(GetParaBiDiMode(GetItemParaNo(itemNo)));
  TKxFontMemMapObject* entry = st.FontCache->GetFontObject(style);
  st.Metrics = entry->Metrics;
  st.ShiftPixels = entry->VShiftPixels;
  st.StyleCanvas = entry->Canvas;
  st.CurrentStyle = style;
  st.FitChars = -1;
  const TFontEx* fs = GetStyle()->kxTextFormats.GetItem(style);
  const bool device = st.Scale.DevicePpiX != st.Scale.ScreenPpiX;
  if (fs->CharSpacing != 0 && device && fs->BiDiMode == kxbdNoEffect)
    entry->Canvas->SetTextCharacterExtra(ScaleX(fs->CharSpacing, st.Scale));
}

Integer TkxCusRichValue::MeasureRun(Integer itemNo, Integer from, Integer count, TCanvas& canvas) {
  if (count <= 0) return 0;
  const AnsiString& raw = GetItemText(itemNo);
  if (GetItem(itemNo)->IsUnicode())
    return RawTextWidth(std::string_view(raw).substr(2 * size_t(from), 2 * size_t(count)), canvas,
                        kxRawUnicodeFlag);
  return canvas.TextExtent(AnsiString(raw.substr(size_t(from), size_t(count)))).cx;
}

Integer TkxCusRichValue::MeasurePiece(Integer itemNo, Integer from, Integer count, TFormatState& st,
                                      TCanvas& canvas) {
  if (count <= 0) return 0;
  Integer width = 0;
  // The item measured last (never one of an odd byte count) is read without looking it up.
  if (st.RunItem == itemNo && canvas.RunWidth(st.Run, size_t(from), size_t(count), width))
    return width;
  const AnsiString& raw = GetItemText(itemNo);
  const bool unicode = GetItem(itemNo)->IsUnicode();
  // A Unicode item of an odd byte count is measured piece by piece, as it always was (a piece
  // reaching the odd byte is refused).
  if (unicode && raw.size() % 2 != 0) return MeasureRun(itemNo, from, count, canvas);
  auto measure = [&] {
    if (unicode)
      canvas.MeasureRun(RawToWideString(raw), st.Run);
    else
      canvas.MeasureRun(raw, st.Run);
    st.RunItem = itemNo;
  };
  if (st.RunItem != itemNo) measure();
  if (canvas.RunWidth(st.Run, size_t(from), size_t(count), width)) return width;
  // Measured with another font (the canvas is shared with other styles): measure it again.
  if (!canvas.RunMeasuredAlike(st.Run)) {
    measure();
    if (canvas.RunWidth(st.Run, size_t(from), size_t(count), width)) return width;
  }
  return MeasureRun(itemNo, from, count, canvas);
}

// How many characters from From fit into Available: an interpolation search between 0 characters
// and all of them. A cut never falls inside a double-byte ANSI character, a surrogate pair or
// a letter with its combining marks.
Integer TkxCusRichValue::FitChars(Integer itemNo, Integer from, Integer count, Integer available,
                                  TFormatState& st, TCanvas& canvas) {
  Integer n = count;
  if (st.MaxCharsInLine > 0) n = std::min(n, st.MaxCharsInLine - st.CharsInLine);
  if (n <= 0) return 0;
  // A line never holds more characters than it has pixels (plus one), so a long paragraph is not
  // measured to its end for every line it fills.
  const bool noWrap = IsNoWrapPara(itemNo, st);
  Integer all = -1;
  if (!noWrap && n > available + 1) {
    Integer probeWidth = MeasurePiece(itemNo, from, available + 1, st, canvas);
    if (probeWidth > available) {
      n = available + 1;
      all = probeWidth;
    }
  }
  if (all < 0) all = MeasurePiece(itemNo, from, n, st, canvas);
  st.FitChars = n;
  st.FitWidth = all;
  if (noWrap || (all >= 0 && all <= available)) return n;
  Integer lo = 0, loW = 0, hi = n, hiW = all;
  while (lo + 1 < hi) {
    if (hiW == loW) ++hiW;
    Integer guess = lo + Integer(Int64(available - loW) * (hi - lo) / (hiW - loW));
    guess = std::clamp(guess, lo + 1, hi - 1);
    Integer w = MeasurePiece(itemNo, from, guess, st, canvas);
    if (w == available) {
      lo = hi = guess;
      loW = w;
    } else if (w < available && w > 0) {
      lo = guess;
      loW = w;
    } else {
      hi = guess;
      hiW = w;
    }
  }
  Integer fit = lo;
  const AnsiString& raw = GetItemText(itemNo);
  if (fit > 0 && fit < count) {
    if (!GetItem(itemNo)->IsUnicode()) {
      // Keep a double-byte character whole.
      std::string_view rest = std::string_view(raw).substr(size_t(from));
      fit = Integer(AnsiSafeCut(rest, size_t(fit)));
    } else {
      // The trail of a surrogate pair and a letter's combining marks stay with it.
      while (fit > 0 && UnitContinuesChar(WideChar(CharAt(raw, true, from + fit)))) --fit;
    }
  }
  st.FitChars = fit;
  st.FitWidth = fit == lo ? loW : -1;
  return fit;
}

// The break point of a piece that does not fit, one rule for both kinds of item: how many units
// of the piece go on the line, or -1 when no break fits. A break after a space (AtSpace) gives
// the index of that space: the space is kept at the end of the upper run, or with WrapSpaces left
// out; a space right after the fitting part counts too. Any other break is where a line may break
// (LineMayBreakBetween): beside a Chinese character, never inside a Latin word. With WrapSpaces,
// a space right after the fitting part at the piece's end is a break point when the next item
// continues the line.
Integer TkxCusRichValue::FindBreak(Integer itemNo, Integer from, Integer count, Integer fit,
                                   bool wrapSpaces, bool nextContinues, bool& atSpace) {
  const AnsiString& raw = GetItemText(itemNo);
  const bool unicode = GetItem(itemNo)->IsUnicode();
  atSpace = true;
  const Integer limit = fit + 1 < count ? fit + 1 : fit;
  // The last break point in the fitting part: before a character, or at a space up to the limit
  // (which stands before the character after it).
  Integer found = -1;
  bool foundSpace = true;
  char32_t before = 0;
  bool first = true;
  VisitBreakChars(raw, unicode, from, from + std::min(count, limit + 1), [&](Integer unit, char32_t c) {
    const Integer at = unit - from;
    if (!first && before != U' ' && at <= fit && LineMayBreakBetween(before, c)) {
      found = at;
      foundSpace = false;
    }
    if (c == U' ' && at < limit) {
      found = at;
      foundSpace = true;
    }
    before = c;
    first = false;
    return true;
  });
  if (found >= 0) {
    atSpace = foundSpace;
    return found;
  }
  if (wrapSpaces && (fit + 1 < count || nextContinues) && fit < count &&
      CharAt(raw, unicode, from + fit) == 32)
    return fit;
  return -1;
}

bool TkxCusRichValue::MayBreakBefore(Integer itemNo, Integer from, const TFormatState& st) {
  if (st.LineIndex <= 0 || st.LineIndex > Lines.Count()) return false;
  const TCanvasLine* before = Lines[st.LineIndex - 1];
  if (!before || !IsTextItem(before->ItemNo)) return true;
  if (before->Length <= 0) return false;
  const Integer start = before->Offset - 1;
  char32_t last = 0, next = 0;
  VisitBreakChars(GetItemText(before->ItemNo), GetItem(before->ItemNo)->IsUnicode(), start, start + before->Length,
                  [&](Integer, char32_t c) {
                    last = c;
                    return true;
                  });
  VisitBreakChars(GetItemText(itemNo), GetItem(itemNo)->IsUnicode(), from, from + 1, [&](Integer, char32_t c) {
    next = c;
    return false;
  });
  return last != 0 && next != 0 && LineMayBreakBetween(last, next);
}

bool TkxCusRichValue::WordRunsPastLine(Integer itemNo, Integer from, Integer count, Integer available,
                                       TFormatState& st, TCanvas& canvas) {
  const AnsiString& raw = GetItemText(itemNo);
  const bool unicode = GetItem(itemNo)->IsUnicode();
  if (count <= 0 || from + count != RawTextLength(raw, GetItemOptions(itemNo))) return false;
  char32_t last = 0;
  VisitBreakChars(raw, unicode, from, from + count, [&](Integer, char32_t c) {
    last = c;
    return true;
  });
  const Integer pieceWidth = MeasurePiece(itemNo, from, count, st, canvas);
  // The width of the word's rest: the text runs after the item on its line, up to the first
  // place where the line may break (a picture, a tab or any item that is not text is one).
  Integer rest = 0;
  const Integer current = st.CurrentStyle;
  Integer selected = current;
  for (Integer j = itemNo + 1; j < ItemCount() && GetItem(j)->GetContinuesPrev() && IsTextItem(j); ++j) {
    const AnsiString& text = GetItemText(j);
    const Integer units = RawTextLength(text, GetItemOptions(j));
    Integer stop = units;
    VisitBreakChars(text, GetItem(j)->IsUnicode(), 0, units, [&](Integer at, char32_t c) {
      if (LineMayBreakBetween(last, c)) {
        stop = at;
        return false;
      }
      last = c;
      return true;
    });
    if (stop > 0) {
      const Integer style = GetItemStyle(j);
      st.FontCache->LastStyle = selected;
      rest += MeasureRun(j, 0, stop, *st.FontCache->GetFontObject(style)->Canvas);
      selected = style;
    }
    if (stop < units || pieceWidth + rest > available) break;
  }
  if (selected != current) {
    // The shared canvas takes the item's own style again.
    st.CurrentStyle = selected;
    SelectStyle(itemNo, current, st, canvas);
  }
  return rest > 0 && pieceWidth + rest > available;
}

void TkxCusRichValue::FormatItem(const AnsiString* text, TFormatState& st, TCanvas& canvas,
                                 Integer itemNo, Integer charCount, Integer startOffset) {
  TCusDocElement* item = GetItem(itemNo);
  if (!text) {
    if (!item->GetContinuesPrev()) {
      st.NewParagraph = 1;
      st.SkipSpace = 0;
    }
    if (item->QueryFlag(0))
      FormatWholeLine(itemNo, st, canvas);
    else
      FormatNonText(itemNo, st, canvas);
    return;
  }
  TFormat* sheet = GetStyle();
  const Word editorState = GetStateFlags();
  const bool wrapSpaces = editorState & kxesWrapSpaces;
  const bool unicode = item->IsUnicode();
  if (!item->GetContinuesPrev() && startOffset == 0) {
    st.NewParagraph = 1;
    st.SkipSpace = 0;
  }
  const Integer style = GetItemStyle(itemNo);
  SelectStyle(itemNo, style, st, canvas);
  TCanvas& mc = st.StyleCanvas ? *st.StyleCanvas : canvas;
  const Integer leading = (editorState & kxesExternalLeading) ? st.Metrics.tmExternalLeading : 0;
  bool newLine = startOffset == 0 && !item->GetContinuesPrev();
  if (charCount <= 0) {
    FormatEmptyText(itemNo, st, startOffset, newLine);
    return;
  }
  const bool afterMarker = itemNo > 0 && GetItemStyle(itemNo - 1) == kxsListMarker;
  const bool nextContinues = itemNo + 1 < ItemCount() && GetItem(itemNo + 1)->GetContinuesPrev();
  const AnsiString& raw = GetItemText(itemNo);
  Integer p = startOffset, n = charCount;
  bool firstPiece = true;
  while (n > 0) {
    if (newLine) {
      StartNewLine(itemNo, !st.NewParagraph, st);
      st.X = 0;
      if (wrapSpaces && st.SkipSpace == 0 && st.NewParagraph == 0 && n > 1 &&
          CharAt(raw, unicode, p) == 32) {
        ++p;
        --n;
      }
      st.SkipSpace = 0;
    }
    Integer available = std::max(0, st.LineWidth - st.X);
    Integer fit = (st.MaxCharsInLine > 0 && st.CharsInLine >= st.MaxCharsInLine)
                      ? 0
                      : FitChars(itemNo, p, n, available, st, mc);
    Integer run = 0;
    bool consumed = false;
    if (fit == 0) {
      if (!newLine && !(firstPiece && afterMarker)) {
        st.X = 0;
        st.NewParagraph = 0;
        newLine = true;
        continue;
      }
      // At least one character: a whole double-byte character or surrogate pair.
      run = 1;
      if (!unicode && n > 1 && !IsAnsiCharStart(raw, size_t(p + 1))) run = 2;
      while (unicode && run < n && UnitContinuesChar(WideChar(CharAt(raw, true, p + run)))) ++run;
    } else if (fit < n || (nextContinues && WordRunsPastLine(itemNo, p, n, available, st, mc))) {
      // The piece does not fit, or it fits but the word it ends with goes on in the runs after
      // it past the line's end: the line breaks at the last break point the piece has (before
      // its last character at the latest), or before the piece.
      const bool fits = fit >= n;
      bool atSpace = true;
      Integer k = FindBreak(itemNo, p, n, fits ? n - 1 : fit, wrapSpaces, nextContinues, atSpace);
      if (k >= 0 && !atSpace) {
        run = k;
      } else if (k >= 0 && wrapSpaces) {
        run = k == 0 ? 1 : k;
        if (k > 0) st.SkipSpace = 1;
        consumed = k > 0;
      } else if (k >= 0) {
        run = k + 1;
      } else if (!newLine && !(firstPiece && afterMarker) && MayBreakBefore(itemNo, p, st)) {
        // No break inside the fitting part, but one before it (a word after a space or a
        // Chinese character of the run before): the piece begins the next line.
        st.X = 0;
        st.NewParagraph = 0;
        newLine = true;
        continue;
      } else if (fits) {
        run = n;  // the word is wider than a line: it is cut in the runs after it
      } else {
        run = fit;
        if (!newLine && !(firstPiece && afterMarker)) st.NewParagraph = 0;
      }
    } else {
      run = n;
    }
    const Integer offset = p + 1;
    const bool recordsFirst = firstPiece && startOffset == 0;
    p += run;
    n -= run;
    if (consumed) {
      ++p;
      --n;
      st.SkipSpace = n <= 0 ? 1 : 0;
      if (n < 0) n = 0;
    }
    TCanvasLine* line =
        (editorState & kxesItemDrawLines) ? item->CreateDrawItem(&st.Scale, this) : new TCanvasLine();
    Integer width = (run == st.FitChars && st.FitWidth >= 0 && !IsNoWrapPara(itemNo, st))
                        ? st.FitWidth
                        : MeasurePiece(itemNo, offset - 1, run, st, mc);
    const Integer height = st.Metrics.tmHeight;
    Integer top;
    Byte fromNewLine;
    const Integer ascent = st.Metrics.tmAscent + leading + st.ShiftPixels;
    if (newLine) {
      fromNewLine = 255;
      top = BeginLineBox(st, ascent, st.Metrics.tmDescent - st.ShiftPixels);
    } else {
      fromNewLine = 0;
      RaiseBaseline(ascent, st);
      top = st.Baseline - ascent;
      st.Descent = std::max(st.Descent, st.Metrics.tmDescent - st.ShiftPixels);
    }
    line->Init(st.X + st.LineLeft, top, fromNewLine == 255, itemNo, width, height);
    line->Offset = offset;
    line->Length = run;
    st.CharsInLine += run;
    InsertLine(line, st, recordsFirst);
    st.X += width;
    st.NewParagraph = 0;
    newLine = true;
    firstPiece = false;
    (void)sheet;
  }
}

void TkxCusRichValue::FormatEmptyText(Integer itemNo, TFormatState& st, Integer startOffset,
                                      bool newLine) {
  const Integer leading =
      (GetStateFlags() & kxesExternalLeading) ? st.Metrics.tmExternalLeading : 0;
  TKxFontMemMapObject* entry = st.FontCache->GetFontObject(st.CurrentStyle);
  const Integer height = entry->HyphenHeight;
  const Integer ascent = st.Metrics.tmAscent + leading + st.ShiftPixels;
  Integer top;
  if (!newLine) {
    RaiseBaseline(ascent, st);
    top = st.Baseline - ascent;
    st.Descent = std::max(st.Descent, st.Metrics.tmDescent - st.ShiftPixels);
  } else {
    StartNewLine(itemNo, !st.NewParagraph, st);
    top = BeginLineBox(st, ascent, st.Metrics.tmDescent - st.ShiftPixels);
  }
  TCanvasLine* line = (GetStateFlags() & kxesItemDrawLines)
                          ? GetItem(itemNo)->CreateDrawItem(&st.Scale, this)
                          : new TCanvasLine();
  line->Init(st.X + st.LineLeft, top, newLine, itemNo, 0, height);
  line->Offset = startOffset + 1;
  line->Length = 0;
  InsertLine(line, st, startOffset == 0);
  st.NewParagraph = 0;
}

void TkxCusRichValue::FormatItemRange(Integer first, Integer last, TCanvas& canvas, TFormatState& st) {
  TFormat* sheet = GetStyle();
  for (Integer i = first; i <= last; ++i) {
    // A text item is measured once, on its first piece; a justified one is laid out word by
    // word, each word a piece of the same measured text.
    st.RunItem = -1;
    if (!IsTextItem(i)) {
      FormatItem(nullptr, st, canvas, i, 0, 0);
    } else if (sheet->kxSegFormats.GetItem(GetItemParaNo(i))->Alignment == phaDefault) {
      FormatJustifiedItem(i, canvas, st);
    } else {
      AnsiString text = TransformStyledText(GetItemText(i), GetItemStyle(i));
      FormatItem(&text, st, canvas, i, RawTextLength(text, GetItemOptions(i)), 0);
    }
  }
}

void TkxCusRichValue::FormatJustifiedItem(Integer itemNo, TCanvas& canvas, TFormatState& st) {
  AnsiString text = TransformStyledText(GetItemText(itemNo), GetItemStyle(itemNo));
  const bool unicode = GetItem(itemNo)->IsUnicode();
  const Integer n = RawTextLength(text, GetItemOptions(itemNo));
  if (n == 0) {
    FormatItem(&text, st, canvas, itemNo, 0, 0);
    return;
  }
  Integer pos = 0;
  while (pos < n) {
    Integer start = pos;
    if (CharAt(text, unicode, pos) == 32) ++pos;
    while (pos < n && CharAt(text, unicode, pos) != 32) ++pos;
    FormatItem(&text, st, canvas, itemNo, pos - start, start);
  }
}

void TkxCusRichValue::RaiseBaseline(Integer a, TFormatState& st) {
  if (a <= st.Ascent) return;
  const Integer d = a - st.Ascent;
  for (Integer i = st.LineIndex - 1; i >= 0; --i) {
    TCanvasLine* line = Lines[i];
    line->Top += d;
    if (line->FromNewLine) break;
  }
  st.Baseline += d;
  st.Ascent = a;
}

void TkxCusRichValue::StartNewLine(Integer itemNo, bool isWrap, TFormatState& st) {
  TFormat* sheet = GetStyle();
  const TDeviceScale& scale = st.Scale;
  // A wrap leaves no space at the end of the upper line.
  if (isWrap && st.SkipSpace == 0 && (GetStateFlags() & kxesWrapSpaces) && st.LineIndex > 0) {
    TCanvasLine* last = Lines[st.LineIndex - 1];
    const Integer li = last->ItemNo;
    if (IsTextItem(li) && last->Length > 0 && !last->FromNewLine &&
        !(li > 0 && GetItemStyle(li - 1) == kxsListMarker && last->Offset <= 1)) {
      const bool unicode = GetItem(li)->IsUnicode();
      if (CharAt(GetItemText(li), unicode, last->Offset + last->Length - 2) == 32) {
        const bool ownContinuation =
            last->Length == 1 && st.LineIndex >= 2 && Lines[st.LineIndex - 2]->ItemNo == li;
        if (ownContinuation) {
          Lines.DeleteLine(st.LineIndex - 1);
          --st.LineIndex;
        } else {
          --last->Length;
          const Integer style = GetItemStyle(li), current = st.CurrentStyle;
          st.FontCache->LastStyle = current;
          TKxFontMemMapObject* entry = st.FontCache->GetFontObject(style);
          last->Width = MeasureRun(li, last->Offset - 1, last->Length, *entry->Canvas);
          if (style != current && current >= 0) {
            // Select the current item's style again.
            st.FontCache->LastStyle = style;
            st.FontCache->GetFontObject(current);
          }
          st.FitChars = -1;
        }
        st.SkipSpace = 1;
      }
    }
  }
  FinishPendingTab(st);
  Integer extra = 0;
  FinishLine(scale, st.LineLeft + st.LineWidth, *st.Canvas, st.SkipFinish, extra,
             st.NewParagraph != 0, st.LineIndex, &st);
  st.LastExtra = extra;
  Integer left = 0, right = 0, firstLeft = 0;
  const bool firstLine = st.NewParagraph != 0;
  if (st.IndentItem == itemNo && st.IndentFirst == firstLine) {
    left = st.IndentLeftOf;
    right = st.IndentRightOf;
    firstLeft = st.IndentFirstLeftOf;
  } else {
    GetLineIndents(itemNo, firstLine, left, right, firstLeft, st.ParaStartItem, scale);
    st.IndentItem = itemNo;
    st.IndentFirst = firstLine;
    st.IndentLeftOf = left;
    st.IndentRightOf = right;
    st.IndentFirstLeftOf = firstLeft;
  }
  st.IndentLeft = left;
  st.IndentRight = right;
  TCusDocElement* item = GetItem(itemNo);
  if (st.NewParagraph && !item->GetLineBreakBefore()) {
    if (itemNo > 0)
      st.Descent += ScaleY(sheet->kxSegFormats.GetItem(GetItemParaNo(itemNo - 1))->SpaceAfter, scale);
    st.Descent += ScaleY(sheet->kxSegFormats.GetItem(item->ParaNo)->kxGapBefore, scale);
  }
  st.LineWidth = (IsNoWrapPara(itemNo, st) ? MinTextWidth : DocWidth) - right - firstLeft;
  st.LineLeft = st.LeftMargin + firstLeft;
  st.CharsInLine = 0;
}

void TkxCusRichValue::FinishPendingTab(TFormatState& st) {
  if (st.PendingTabLine < 0 || st.PendingTabAlign == 0) {
    st.PendingTabLine = -1;
    st.PendingTabAlign = 0;
    return;
  }
  const Integer stop = std::min(st.PendingTabPos, st.LineWidth + st.LineLeft);
  TCanvasLine* last = Lines[st.LineIndex - 1];
  TCanvasLine* tab = Lines[st.PendingTabLine];
  Integer shift = st.PendingTabAlign == 1
                      ? stop - (last->Left + last->Width)
                      : Div(2 * stop - (tab->Left + tab->Width) - (last->Left + last->Width), 2);
  if (shift < 0) shift = 0;
  tab->Width += shift;
  for (Integer i = st.PendingTabLine + 1; i < st.LineIndex; ++i) Lines[i]->Left += shift;
  st.X += shift;
  st.PendingTabLine = -1;
  st.PendingTabAlign = 0;
}

TCanvasLine* TkxCusRichValue::NewItemLine(TCusDocElement* item, const TDeviceScale& scale) {
  return (GetStateFlags() & kxesItemDrawLines) ? item->CreateDrawItem(&scale, this)
                                               : new TCanvasLine();
}

Integer TkxCusRichValue::ItemAvailableWidth(TCusDocElement* item, Integer docWidth,
                                            const TDeviceScale& scale) {
  const TParagra* para = GetStyle()->kxSegFormats.GetItem(item->ParaNo);
  const Integer first = item->QueryFlag(0) ? 0 : para->FirstIndent;
  return docWidth - ScaleX(first + para->LeftIndent + para->RightIndent, scale);
}

bool TkxCusRichValue::LayOutItemsAlone(const std::function<bool(Integer itemNo)>& chosen) {
  if (SkipFormat || !GetStyle() || (State & kxdsFormatting) || (GetOptions() & kxoClientWidth))
    return false;
  TCanvas* canvas = GetCanvas();
  if (!canvas || GetMaxTextWidth() < 1) return false;
  TDeviceScale scale;
  GetDeviceResolution(*canvas, scale);
  // The pass's text width: the maximum when it is no wider than the least the pass takes, which
  // leaves out the client width (a scroll bar that comes or goes with the layout changes that).
  const Integer maxWidth = ScaleX(GetMaxTextWidth(), scale);
  if (maxWidth > std::max(CalcDocMinWidth(scale, *canvas), ScaleX(GetMinTextWidth(), scale)))
    return false;
  TValueStateScope guard(*this, kxdsFormatting);
  FormatPass = NextFormatPass();
  TFontMemMap* cache = nullptr;
  TFontCacheUse fontCache(*this, canvas, cache);
  for (Integer i = 0; i < ItemCount(); ++i) {
    if (IsTextItem(i) || !chosen(i)) continue;
    TCusDocElement* item = GetItem(i);
    std::unique_ptr<TCanvasLine> line(NewItemLine(item, scale));
    Integer xOffset = 0, descent = 0, unusedHeight = 0;
    item->CalcSize(ItemAvailableWidth(item, maxWidth, scale), line.get(), false, canvas, this,
                   &scale, xOffset, descent, unusedHeight);
  }
  return true;
}

void TkxCusRichValue::FormatNonText(Integer itemNo, TFormatState& st, TCanvas& canvas) {
  TFormat* sheet = GetStyle();
  const TDeviceScale& scale = st.Scale;
  TCusDocElement* item = GetItem(itemNo);
  auto* box = dynamic_cast<TKxNonStringEle*>(item);
  auto* square = dynamic_cast<TSquareEle*>(item);
  TCanvasLine* line = NewItemLine(item, scale);
  std::unique_ptr<TCanvasLine> owned(line);
  Integer xOffset = 0, descent = 0, unusedHeight = 0;
  item->CalcSize(ItemAvailableWidth(item, DocWidth, scale), line, false, &canvas, this, &scale,
                 xOffset, descent, unusedHeight);
  if (item->QueryFlag(4)) st.CurrentStyle = -1;
  Integer width, height;
  if (item->QueryFlagEx(5, sheet)) {
    width = line->Width;
    height = line->Height;
  } else {
    width = box ? ScaleX(box->GetBoxWidth(), scale) : 0;
    height = box ? ScaleY(box->GetBoxHeight(), scale) : 0;
    descent = ScaleY(descent, scale);
  }
  const bool isTab = item->StyleNo == kxsTab;
  Integer stop = 0;
  AnsiString leader;
  Byte align = 0;
  if (isTab) {
    FinishPendingTab(st);
    sheet->GetNextTabStop(item->ParaNo, st.X + st.LineLeft, scale, st.LeftMargin, stop, leader,
                          align, Byte(GetParaBiDiMode(item->ParaNo)), st.IndentLeft,
                          st.IndentRight);
    width = stop - st.X - st.LineLeft;
    if (stop <= st.LineWidth + st.LineLeft) {
      if (align == 1) width = 0;
      if (align == 2) width = std::max(0, width + (stop - st.LineWidth - st.LineLeft));
    }
  }
  Integer shift = 0;
  if (item->GetTextStyleNo() >= 0)
    shift = MulDiv(height, sheet->kxTextFormats.GetItem(item->GetTextStyleNo())->VShift, 100);
  else if (square && square->VShiftAbs)
    shift = ScaleY(square->VShift, scale);
  else if (square)
    shift = MulDiv(height, square->VShift, 100);
  const Byte vAlign = square ? square->VAlign : 0;
  const bool afterMarker = itemNo > 0 && GetItemStyle(itemNo - 1) == kxsListMarker;
  const bool fits = st.LineWidth >= st.X + width &&
                    !(st.MaxCharsInLine > 0 && st.CharsInLine >= st.MaxCharsInLine);
  Integer top;
  Byte fromNewLine;
  // A print slicer (a picture or control that printing may split across pages) always starts a
  // line of its own.
  const bool slicer = dynamic_cast<TmItemsPaint*>(line) != nullptr;
  if (item->GetContinuesPrev() && !slicer && (fits || IsNoWrapPara(itemNo) || afterMarker)) {
    Integer h = vAlign != 0 ? Div(height, 2) : height - descent;
    RaiseBaseline(h + shift, st);
    top = st.Baseline - h - shift;
    st.Descent = std::max(st.Descent, height - h - shift);
    fromNewLine = 0;
    ++st.CharsInLine;
  } else {
    if (item->GetContinuesPrev()) st.NewParagraph = 0;
    StartNewLine(itemNo, !st.NewParagraph, st);
    fromNewLine = 255;
    const Integer ascent = (vAlign != 0 ? Div(height, 2) : height - descent) + shift;
    top = BeginLineBox(st, ascent, height - ascent);
    st.NewParagraph = 0;
  }
  const Integer left = st.X + st.LineLeft + xOffset;
  if (isTab) {
    sheet->GetNextTabStop(item->ParaNo, left, scale, st.LeftMargin, stop, leader, align,
                          Byte(GetParaBiDiMode(item->ParaNo)), st.IndentLeft, st.IndentRight);
    width = stop - left;
    if (align == 1) {
      width = 0;
      st.PendingTabLine = st.LineIndex;
      st.PendingTabAlign = 1;
      st.PendingTabPos = stop;
    } else if (align == 2) {
      width = std::max(0, (stop - left) + (stop - st.LineWidth - st.LineLeft));
      st.PendingTabLine = st.LineIndex;
      st.PendingTabAlign = 2;
      st.PendingTabPos = stop;
    }
  }
  // The tab paints the leader of the stop it reached.
  if (auto* tab = dynamic_cast<TFormEle*>(item); tab && isTab) tab->Leader = leader;
  st.X += width + xOffset;
  line->Init(left, top, fromNewLine == 255, itemNo, width, height);
  line->Offset = 0;
  line->Length = 0;
  InsertLine(owned.release(), st, true);
}

void TkxCusRichValue::FormatWholeLine(Integer itemNo, TFormatState& st, TCanvas& canvas) {
  TFormat* sheet = GetStyle();
  const TDeviceScale& scale = st.Scale;
  TCusDocElement* item = GetItem(itemNo);
  const TParagra* para = sheet->kxSegFormats.GetItem(item->ParaNo);
  FinishPendingTab(st);
  Integer extra = 0;
  FinishLine(scale, st.LineLeft + st.LineWidth, canvas, st.SkipFinish, extra, true, st.LineIndex);
  st.Baseline += extra;
  st.LastExtra = 0;
  if (itemNo > 0)
    st.Descent += ScaleY(sheet->kxSegFormats.GetItem(GetItemParaNo(itemNo - 1))->SpaceAfter, scale);
  st.Descent += ScaleY(para->kxGapBefore, scale);
  TCanvasLine* line = NewItemLine(item, scale);
  std::unique_ptr<TCanvasLine> owned(line);
  if (item->StyleNo == kxsBreak) {
    st.Descent += ScaleY(sheet->kxSegFormats.GetItem(0)->kxGapBefore, scale);
    const Integer c = ScaleY(5, scale);
    line->Init(st.LeftMargin, st.Baseline + st.Descent, true, itemNo, DocWidth, 2 * c + 1);
    st.Baseline += c + st.Descent + 1;
    st.Descent = c;
    st.Ascent = c;
  } else {
    auto* box = dynamic_cast<TKxNonStringEle*>(item);
    st.LineWidth = ItemAvailableWidth(item, DocWidth, scale);
    Integer xOffset = 0, descent = 0, unusedHeight = 0;
    item->CalcSize(st.LineWidth, line, false, &canvas, this, &scale, xOffset, descent,
                   unusedHeight);
    const Integer width = box ? ScaleX(box->GetBoxWidth(), scale) : 0;
    const Integer height = box ? ScaleY(box->GetBoxHeight(), scale) : 0;
    Integer x = ScaleX(para->LeftIndent, scale);
    if (para->Alignment == phaRight) x += st.LineWidth - width;
    if (para->Alignment == phaCenter) x += std::max(0, Div(st.LineWidth - width, 2));
    line->Init(x + st.LeftMargin + xOffset, st.Baseline + st.Descent, true, itemNo, width, height);
    st.Baseline += st.Descent + height;
    st.Ascent = height;
    st.Descent = 0;
  }
  line->Offset = 0;
  line->Length = 0;
  InsertLine(owned.release(), st, true);
  st.NewParagraph = 1;
}

void TkxCusRichValue::PlaceControls(Integer firstLine, Integer endLine) {
  if ((GetStateFlags() & kxesKeepControls) || (State & kxdsKeepControls)) return;
  if (endLine < 0 || endLine > Lines.Count()) endLine = Lines.Count();
  // Only lines the line list marks (those of items that place a control) are visited.
  for (Integer i = Lines.NextMarked(firstLine, endLine); i < endLine;
       i = Lines.NextMarked(i + 1, endLine)) {
    TCanvasLine* line = Lines[i];
    if (line->ItemNo < 0 || line->ItemNo >= ItemCount() || IsTextItem(line->ItemNo)) continue;
    if (auto* box = dynamic_cast<TKxNonStringEle*>(GetItem(line->ItemNo)))
      box->SetPosition(line->Left - GetHScrollPos(), line->Top - GetVScrollPos(), true);
  }
}

}  // namespace kx
