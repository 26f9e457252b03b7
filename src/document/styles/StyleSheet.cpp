// The style sheet component: its property table, the default styles, merging incoming styles,
// the drawing events with their default drawing, and the next-tab-stop search.
#include "document/styles/StyleSheet.h"
#include "document/styles/StyleTemplates.h"

#include <algorithm>

#include "platform/controls/Forms.h"
#include "platform/rtl/Arithmetic.h"

namespace kx {

namespace {

// Both name lists follow the order of their enums in the header, TTakeDocOption and THeadTextMode,
// so an enum value and its name share one position. A value added to or moved in an enum needs the
// same change here.
const std::vector<std::string> kTakeDocNames = {"tdoA", "tdoTwoA", "tdoVTwoA", "tdoNone"};
const std::vector<std::string> kHeadTextNames = {"htmA", "htmVA", "htmHa", "htmNone"};

// The program's "CUT" cursor: a white arrow with a black edge that points up and to the right,
// its hot spot at the tip.
TCursorImage LineSelectCursorImage() {
  // The surface starts with zero in every pixel, and the polygon is the one thing drawn, so all
  // that lies outside the arrow stays zero in the cursor image.
  TMemorySurface surface(32, 32, 0x00000000u);
  TCanvas c(&surface);
  c.Pen()->SetColor(clBlack);
  c.Brush()->SetColor(clWhite);
  c.Brush()->SetStyle(bsSolid);
  c.Polygon(std::vector<TPoint>{{15, 1}, {15, 17}, {11, 13}, {8, 19}, {6, 18}, {9, 12}, {4, 12}});
  TCursorImage image;
  image.Width = image.Height = 32;
  image.HotSpot = TPoint{15, 1};
  // Rows are appended from the top down, 32 pixels each, so Pixels ends with 32 * 32 = 1024 values
  // and pixel (x, y) lies at y * 32 + x. The hot spot (15, 1) is thus element 47.
  for (Integer y = 0; y < 32; ++y)
    image.Pixels.insert(image.Pixels.end(), surface.ScanLine(y), surface.ScanLine(y) + 32);
  return image;
}

// The cursors that the sheet names: the system's hand over hot links and the "CUT" arrow over
// the left margin. Registered with the screen once.
void RegisterSheetCursors() {
  // The initializer of a local static runs on the first call alone, so a second sheet does not
  // register the cursors again.
  static const bool registered = [] {
    Screen().SetCursorImage(crKxJump, SystemCursorImage(crHandPoint));
    Screen().SetCursorImage(crKxLineSelect, LineSelectCursorImage());
    return true;
  }();
  (void)registered;
}

}  // namespace

// ---- merging ----

void MergeStyles(TCusDatas* target, const TCusDatas* source, Byte mode, const TkxIntList* textMap,
                 TkxIntList& outMap) {
  // Every mode adds exactly one entry per source style, in source order, so entry i is the answer
  // for source style i. The renumbering at the end relies on this.
  outMap.Clear();
  const Integer firstNew = target->Count();
  auto appendCopy = [target](const TCusData* s) {
    auto* copy = static_cast<TCusData*>(target->Add());
    copy->Assign(s);
    auto* srcList = dynamic_cast<const TCusDataList*>(s);
    // Assign leaves the list identifier out, so it is carried over here. GetListId draws an
    // identifier when the source has none yet, which changes the source list; hence the
    // const_cast.
    if (auto* list = dynamic_cast<TCusDataList*>(copy); list && srcList)
      list->SetListId(const_cast<TCusDataList*>(srcList)->GetListId());
    return copy->GetIndex();
  };

  if (mode == 0) {
    // A target list with counters answers for one source list at most, so two equal numbered lists
    // stay two lists. With one equal list in the target at 0, the first source list gets 0; the
    // second finds 0 claimed and is appended as 1. Styles without counters may share an answer.
    const bool lists = dynamic_cast<TCusDataLists*>(target) != nullptr;
    std::vector<bool> claimed;
    // The vector grows only as far as the highest claimed index, so an index past its end counts
    // as free.
    auto isClaimed = [&claimed](Integer j) { return j < Integer(claimed.size()) && claimed[size_t(j)]; };
    for (Integer i = 0; i < source->Count(); ++i) {
      const TCusData* s = source->Data(i);
      Integer answer = -1;
      // The style at the same index is tried first, so a sheet merged into its like keeps its
      // numbers; after that the lowest equal index wins. OutMap holds only the answers for styles
      // before i at this point, and the comparison translates references through it.
      if (i < target->Count() && !isClaimed(i) && s->IsEqualMapped(target->Data(i), outMap)) answer = i;
      // The count is read anew for each source style, so copies appended earlier in this merge are
      // candidates too, and equal source styles without counters end as one copy.
      for (Integer j = 0; answer < 0 && j < target->Count(); ++j)
        if (!isClaimed(j) && s->IsEqualMapped(target->Data(j), outMap)) answer = j;
      if (answer < 0) answer = appendCopy(s);
      outMap.Add(answer);
      if (lists && static_cast<const TCusDataList*>(s)->HasCounters()) {
        if (Integer(claimed.size()) <= answer) claimed.resize(size_t(answer) + 1, false);
        claimed[size_t(answer)] = true;
      }
    }
  } else if (mode == 1) {
    // This mode appends nothing: the target keeps its styles, and several source styles may map to
    // the same one.
    for (Integer i = 0; i < source->Count(); ++i) {
      const TCusData* s = source->Data(i);
      std::vector<Integer> candidates;
      if (auto* f = dynamic_cast<const TFontEx*>(s)) {
        // Refills the candidates with the text styles that agree in the properties asked for, and
        // tells whether there are any.
        auto pick = [&](bool sameJump, bool sameUnicode) {
          candidates.clear();
          for (Integer j = 0; j < target->Count(); ++j) {
            auto* t = dynamic_cast<const TFontEx*>(target->Data(j));
            if (!t) continue;
            if (sameJump && t->Jump != f->Jump) continue;
            if (sameUnicode && t->Unicode != f->Unicode) continue;
            candidates.push_back(j);
          }
          return !candidates.empty();
        };
        // The demands are loosened step by step: link flag and Unicode flag, link flag alone,
        // Unicode flag alone, then any text style. The first call that succeeds ends the chain and
        // leaves its candidates in place, so a link maps to a non-link only when the target has no
        // link style.
        if (!pick(true, true) && !pick(true, false) && !pick(false, true)) pick(false, false);
      } else {
        for (Integer j = 0; j < target->Count(); ++j) candidates.push_back(j);
      }
      Integer best = -1, bestScore = 0;
      for (Integer j : candidates) {
        Integer score = s->Similarity(target->Data(j));
        // The first candidate is taken whatever its score, so a score of zero or less still gives
        // an answer. Later ones must score strictly higher: with scores 40, 70, 70 the second
        // wins.
        if (best < 0 || score > bestScore) {
          best = j;
          bestScore = score;
        }
      }
      // With no candidates, as for an empty target, the entry is -1.
      outMap.Add(best);
    }
  } else {
    for (Integer i = 0; i < source->Count(); ++i) outMap.Add(appendCopy(source->Data(i)));
  }

  // References are renumbered only now because a style may refer to one that comes later in the
  // source. Say the target had 3 styles, source style 0 was appended as 3 and source style 1 was
  // found equal to 2: OutMap is {3, 2}, and a NextStyleNo of 1 in the copy becomes 2. Styles that
  // were in the target before the merge are not touched.
  for (Integer i = firstNew; i < target->Count(); ++i) {
    TCusData* d = target->Data(i);
    d->Standard = false;
    if (d->BaseStyleNo >= 0) d->BaseStyleNo = outMap.GetItem(d->BaseStyleNo);
    if (auto* f = dynamic_cast<TFontEx*>(d)) {
      if (f->NextStyleNo >= 0) f->NextStyleNo = outMap.GetItem(f->NextStyleNo);
    } else if (auto* p = dynamic_cast<TParagra*>(d)) {
      if (p->NextParaNo >= 0) p->NextParaNo = outMap.GetItem(p->NextParaNo);
      // DefStyleNo counts text styles, not paragraph styles, so it needs the map of the text style
      // merge, which must therefore have run first. Without that map the number stays as the
      // source had it.
      if (p->DefStyleNo >= 0 && textMap) p->DefStyleNo = textMap->GetItem(p->DefStyleNo);
    }
  }
}

// ---- TFormat ----

TFormat::TFormat(TComponent* owner)
    : TComponent(owner),
      textStyles_(std::make_unique<TFontExs>(this, TFontEx::StaticClass())),
      paraStyles_(std::make_unique<TParagras>(this, TParagra::StaticClass())),
      listStyles_(std::make_unique<TCusDataLists>(this, TCusDataList::StaticClass())),
      kxTextFormats(*textStyles_),
      kxSegFormats(*paraStyles_),
      kxListFormats(*listStyles_) {
  RegisterSheetCursors();
  styleTemplates_ = std::make_unique<TFormatMobanSet>(this);
  ResetParaStyles();
  ResetTextStyles();
}

// The body runs while all members still exist. They are freed after it in reverse order of
// declaration, so the templates go before the three collections.
TFormat::~TFormat() { Destroying(); }

TClass TFormat::StaticClass() {
  // The table is built once, on the first call, and the same pointer is returned from then on. The
  // last argument of a simple property is its declared default for the stream; it does not set the
  // value of a new sheet, which comes from the class declaration.
  static const TClassInfo info = [] {
    using C = TFormat;
    TClassBuilder<C> b("TFormat", TComponent::StaticClass());
    // The collections are reference members, and C++ has no pointer to a member of reference type,
    // so these three properties go through small getter functions.
    auto text = [](const C& s) -> TFontExs* { return &s.kxTextFormats; };
    auto para = [](const C& s) -> TParagras* { return &s.kxSegFormats; };
    auto list = [](const C& s) -> TCusDataLists* { return &s.kxListFormats; };
    b.Object("kxTextFormats", text);
    b.Object("kxSegFormats", para);
    b.Object("kxListFormats", list);
    b.Int("SpacesInTab", &C::SpacesInTab, &C::SpacesInTab, 0);
    b.Int("DefTabWidth", &C::DefTabWidth, &C::DefTabWidth, 48);
    b.Ident("JumpCursor", CursorIdentMap(), &C::JumpCursor, &C::JumpCursor, crKxJump);
    b.Ident("LineSelectCursor", CursorIdentMap(), &C::LineSelectCursor, &C::LineSelectCursor, crKxLineSelect);
    b.Bool("FullRedraw", &C::FullRedraw, &C::FullRedraw, false);
    b.Bool("UseSound", &C::UseSound, &C::UseSound, true);
    b.Ident("Color", ColorIdentMap(), &C::Color, &C::Color, clWindow);
    b.Ident("HoverColor", ColorIdentMap(), &C::HoverColor, &C::HoverColor, clNone);
    b.Ident("CurrentItemColor", ColorIdentMap(), &C::CurrentItemColor, &C::CurrentItemColor, clNone);
    b.Ident("SelColor", ColorIdentMap(), &C::SelColor, &C::SelColor, clHighlight);
    b.Ident("SelTextColor", ColorIdentMap(), &C::SelTextColor, &C::SelTextColor, clHighlightText);
    b.Ident("InactiveSelColor", ColorIdentMap(), &C::InactiveSelColor, &C::InactiveSelColor, clHighlight);
    b.Ident("InactiveSelTextColor", ColorIdentMap(), &C::InactiveSelTextColor, &C::InactiveSelTextColor,
            clHighlightText);
    b.Ident("CheckpointColor", ColorIdentMap(), &C::CheckpointColor, &C::CheckpointColor, clGreen);
    b.Ident("CheckpointEvColor", ColorIdentMap(), &C::CheckpointEvColor, &C::CheckpointEvColor, clLime);
    b.Ident("PageBreakColor", ColorIdentMap(), &C::PageBreakColor, &C::PageBreakColor, clBtnShadow);
    b.Ident("SoftPageBreakColor", ColorIdentMap(), &C::SoftPageBreakColor, &C::SoftPageBreakColor, clBtnFace);
    b.Ident("LiveSpellingColor", ColorIdentMap(), &C::LiveSpellingColor, &C::LiveSpellingColor, clRed);
    b.Enum("SelectionMode", kTakeDocNames, &C::SelectionMode, &C::SelectionMode, tdoTwoA);
    b.Enum("SelectionStyle", kHeadTextNames, &C::SelectionStyle, &C::SelectionStyle, htmA);
    b.Int("DefUnicodeStyle", &C::DefUnicodeStyle, &C::DefUnicodeStyle, -1);
    b.Int("DoOriginIndex", &C::DoOriginIndex, &C::DoOriginIndex, 0);
    b.Object("StyleTemplates", &C::StyleTemplates);
    return b.Build();
  }();
  return &info;
}

void TFormat::SetTextStyles(const TFontExs* value) {
  if (value != textStyles_.get()) textStyles_->Assign(value);
}
void TFormat::SetParaStyles(const TParagras* value) {
  if (value != paraStyles_.get()) paraStyles_->Assign(value);
}
void TFormat::SetListStyles(const TCusDataLists* value) {
  if (value != listStyles_.get()) listStyles_->Assign(value);
}

void TFormat::ResetTextStyles() {
  kxTextFormats.Clear();
  kxTextFormats.Add();
}

void TFormat::ResetParaStyles() {
  kxSegFormats.Clear();
  kxSegFormats.Add();
  kxSegFormats.Add()->Alignment = phaCenter;
}

void TFormat::Loaded() {
  TComponent::Loaded();
  styleTemplates_->LinkParents();
}

void TFormat::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // The list levels do not own their image lists, so each component that goes is offered to the
  // list styles, which drop their pointers to it.
  if (operation == opRemove) kxListFormats.RemoveImageList(component);
}

// ---- the invalid picture ----

std::unique_ptr<TBitmap> LoadBadPictureImage() {
  auto bmp = std::make_unique<TBitmap>(20, 20);
  TCanvas& c = *bmp->Canvas();
  c.Brush()->SetColor(clWhite);
  c.Brush()->SetStyle(bsSolid);
  c.FillRect(TRect{0, 0, 20, 20});
  c.Pen()->SetColor(clGray);
  c.Pen()->SetWidth(1);
  // With a clear brush the rectangle draws its frame only and leaves the white ground as it is.
  c.Brush()->SetStyle(bsClear);
  c.Rectangle(0, 0, 20, 20);
  c.Pen()->SetColor(clRed);
  c.Pen()->SetWidth(2);
  c.MoveTo(5, 5);
  c.LineTo(15, 15);
  c.MoveTo(15, 5);
  c.LineTo(5, 15);
  bmp->Modified = false;
  return bmp;
}

// Makes the picture on demand, so the answer is not nil. The sheet keeps ownership, and the
// pointer is valid only until the picture is set to nil or the sheet is destroyed.
TPicture* TFormat::GetInvalidPicture() {
  if (!invalidPicture_) {
    invalidPicture_ = std::make_unique<TPicture>();
    invalidPicture_->SetGraphic(std::unique_ptr<TGraphic>(LoadBadPictureImage()));
  }
  return invalidPicture_.get();
}

void TFormat::SetInvalidPicture(const TPicture* value) {
  if (!value) {
    // The next GetInvalidPicture builds the red cross again, so setting nil amounts to a return to
    // the default picture.
    invalidPicture_.reset();
    return;
  }
  if (value == invalidPicture_.get()) return;
  if (!invalidPicture_) invalidPicture_ = std::make_unique<TPicture>();
  invalidPicture_->Assign(value);
}

// ---- drawing events ----

void TFormat::ApplyStyle(TCanvas& canvas, Integer styleNo, Byte biDiMode, bool useCollectionPpi) {
  if (OnApplyStyle) {
    // A handler that clears this flag has taken over the whole job and the style's own font is not
    // applied; one that leaves it set runs ahead of the default.
    bool go = true;
    OnApplyStyle(this, &canvas, styleNo, go);
    if (!go) return;
  }
  kxTextFormats.GetItem(styleNo)->ApplyToCanvas(canvas, biDiMode, useCollectionPpi);
}

void TFormat::ApplyStyleColor(TCanvas& canvas, Integer styleNo, TDocOutDeviceStates state,
                              bool printing, Byte colourMode) {
  if (OnApplyStyleColor) {
    bool go = true;
    OnApplyStyleColor(this, &canvas, styleNo, state, go);
    if (!go) return;
  }
  kxTextFormats.GetItem(styleNo)->ApplyColors(canvas, this, colourMode, printing, state);
}

void TFormat::DrawStyleText(const std::string& text, TCanvas& canvas, Integer itemNo,
                            Integer itemOffset, Integer styleNo, TkxCusRichValue* document,
                            Integer gap, Integer left, Integer top, Integer width, Integer height,
                            TDocOutDeviceStates state, bool printing, bool justify, Byte colourMode,
                            Byte biDiMode, const AnsiString& hint, bool showSpecialChars) {
  AnsiString shownHint = hint;
  if (OnDrawStyleText) {
    bool origin = true;
    // The event's parameters carry no item or document, so a handler reads them from these fields.
    // They are set only when a handler is attached and keep their values after the call.
    DrawItemNo = itemNo;
    DrawItemOffset = itemOffset;
    DrawDocument = document;
    OnDrawStyleText(this, text, &canvas, styleNo, gap, left, top, width, height, state, origin);
    if (!origin) return;
    // Once a handler is attached the hint is dropped, even when it lets the default drawing go on.
    shownHint.clear();
  }
  kxTextFormats.GetItem(styleNo)->DrawText(text, canvas, styleNo, this, gap, left, top, width, height,
                                           state, printing, justify, colourMode, biDiMode, shownHint,
                                           showSpecialChars);
}

TColor TFormat::GetHoverColor(Integer styleNo) const {
  return ResolveHoverColor(kxTextFormats.GetItem(styleNo)->HoverColor);
}

bool TFormat::IsStyleHoverSensitive(Integer styleNo) {
  const TFontEx* s = kxTextFormats.GetItem(styleNo);
  // A style reacts to the mouse when its resolved hover colour is set or its hover background
  // differs from its normal one. With clNone in the style and in the sheet and equal backgrounds
  // the answer is False. The handler below receives this result and has the last word.
  bool feeling = GetHoverColor(styleNo) != clNone || s->HoverBackColor != s->BackColor;
  if (OnStyleHoverSensitive) OnStyleHoverSensitive(this, styleNo, feeling);
  return feeling;
}

void TFormat::DrawTextBack(TCanvas& canvas, Integer itemNo, Integer styleNo, TkxCusRichValue* document,
                           Integer left, Integer top, Integer width, Integer height,
                           TDocOutDeviceStates state) {
  if (!OnDrawTextBack) return;
  // There is no default drawing here, so what the handler leaves in this flag has no effect.
  bool origin = true;
  DrawItemNo = itemNo;
  DrawDocument = document;
  OnDrawTextBack(this, &canvas, styleNo, left, top, width, height, state, origin);
}

void TFormat::DrawCheckpoint(TCanvas& canvas, Integer x, Integer y, Integer left, Integer width,
                             TkxCusRichValue* document, Integer itemNo, Integer xShift,
                             bool raisesEvent, TControl* control) {
  bool origin = true;
  if (OnDrawCheckpoint) {
    DrawItemNo = itemNo;
    DrawDocument = document;
    OnDrawCheckpoint(this, &canvas, x, y, itemNo, xShift, raisesEvent, control, origin);
  }
  if (origin) {
    TPen& pen = *canvas.Pen();
    pen.SetWidth(1);
    pen.SetColor(raisesEvent ? CheckpointEvColor : CheckpointColor);
    canvas.Brush()->SetStyle(bsClear);
    // Item number -1 draws the dotted line without the circle.
    if (itemNo != -1) {
      pen.SetStyle(psSolid);
      canvas.Ellipse(x - 2, y - 2, x + 2, y + 2);
    }
    pen.SetStyle(psDot);
    // The line is moved by the horizontal scroll, while the circle uses x as given: with left 10,
    // width 500 and xShift 30 it runs from -20 to 480.
    canvas.MoveTo(left - xShift, y);
    canvas.LineTo(left + width - xShift, y);
  }
  // The pen style and brush style are put back after a handler too, so the caller's next drawing
  // does not inherit the dots.
  canvas.Pen()->SetStyle(psSolid);
  canvas.Brush()->SetStyle(bsClear);
}

void TFormat::DrawPageBreak(TCanvas& canvas, Integer y, TControl* control, Integer clientWidth,
                            TDocSegSpace pageBreakType, Integer xShift) {
  bool origin = true;
  if (OnDrawPageBreak) OnDrawPageBreak(this, &canvas, y, xShift, pageBreakType, control, origin);
  if (origin) {
    TPen& pen = *canvas.Pen();
    pen.SetColor(pageBreakType == dssA1 ? PageBreakColor : SoftPageBreakColor);
    pen.SetWidth(1);
    pen.SetStyle(psSolid);
    canvas.Brush()->SetColor(clWindow);
    canvas.Brush()->SetStyle(bsSolid);
    Integer w = clientWidth;
    // The line stops 8 pixels short of the right edge to leave room for the corner mark. With
    // clientWidth 600 and xShift 100 the edge is at 500 and r is 492; the triangle then has its
    // corners at (492, y), (500, y + 8) and (492, y + 8).
    Integer r = w - xShift - 8;
    canvas.MoveTo(-xShift, y);
    canvas.LineTo(r, y);
    const TPoint corners[3] = {TPoint{r, y}, TPoint{w - xShift, y + 8}, TPoint{r, y + 8}};
    canvas.Polygon(corners, 3);
  }
  canvas.Pen()->SetStyle(psSolid);
  canvas.Brush()->SetStyle(bsClear);
}

void TFormat::DrawParaBack(TCanvas& canvas, Integer paraNo, Byte colourMode, const TRect& rect) {
  if (OnDrawParaBack) {
    bool origin = true;
    OnDrawParaBack(this, &canvas, paraNo, rect, origin);
    if (!origin) return;
  }
  kxSegFormats.GetItem(paraNo)->dbBackground()->Paint(rect, canvas, colourMode);
}

// ---- tab stops ----

void TFormat::GetNextTabStop(Integer paraNo, Integer x, const TDeviceScale& scale, Integer leftMargin,
                             Integer& pos, AnsiString& leader, Byte& align, Byte biDiMode,
                             Integer leftIndent, Integer rightIndent) const {
  const TParagra* para = kxSegFormats.GetItem(paraNo);
  // The paragraph's own direction counts only when the caller gives none.
  if (biDiMode == 0) biDiMode = para->BiDiMode;
  const bool rtl = biDiMode == kxbdRToL;
  // The search runs in coordinates that start at the left margin, and for right-to-left text with
  // the right indent in the place of the left one. The end of the method undoes both shifts. With
  // x 100, margin 20, left indent 30 and right indent 10, right-to-left x becomes 60; the next
  // default stop at step 48 is 96, and pos is 96 + 20 - 10 + 30 = 136.
  x -= leftMargin;
  Integer indentStop = leftIndent;
  if (rtl) {
    x = x + rightIndent - leftIndent;
    indentStop = rightIndent;
  }
  Integer answer = 0;
  bool found = false;
  leader.clear();
  align = 0;
  const TKxCharEights& tabs = *para->Tabs();
  // The first stop that fits ends the loop, which gives the nearest one only because the tabs are
  // kept sorted by position.
  for (Integer i = 0; i < tabs.Count() && !found; ++i) {
    Integer t = ScreenToDeviceX(tabs.Tab(i)->GetPosition(), scale);
    // The indent acts as a stop of its own, without leader and with alignment 0, when x is left of
    // it and no tab comes sooner. With indent 40 and tabs at 30 and 90, x 0 goes to 30 and x 35
    // goes to 40. A tab exactly at the indent wins and brings its leader.
    if (indentStop > x && t > indentStop) {
      answer = indentStop;
      found = true;
    } else if (t > x) {
      answer = t;
      leader = tabs.Tab(i)->Leader;
      align = tabs.Tab(i)->Align;
      found = true;
    }
  }
  if (!found) {
    bool indentRight = indentStop > x;
    if (indentRight && tabs.Count() > 0)
      indentRight = indentStop > ScreenToDeviceX(tabs.Tab(tabs.Count() - 1)->GetPosition(), scale);
    if (indentRight) {
      answer = indentStop;
    } else {
      // A default width of zero or less, or one that scales down to nothing, becomes 1 so that the
      // division below has a divisor.
      Integer step = DefTabWidth > 0 ? ScreenToDeviceX(DefTabWidth, scale) : 1;
      if (step <= 0) step = 1;
      // Gives the next multiple of the step strictly right of x: at step 48, x 100 gives 148 div
      // 48 = 3, so 144, and x 96, already on a stop, also moves on to 144.
      answer = Div(WrapAdd(x, step), step) * step;
    }
  }
  pos = answer + leftMargin;
  if (rtl) pos = pos - rightIndent + leftIndent;
}

// ---- registration ----

void RegisterStyleSheetClasses() {
  // The list names the item classes and the sheet itself, not the collections that hold the items.
  RegisterClasses({TFontEx::StaticClass(), TParagra::StaticClass(), TCusDataList::StaticClass(),
                   TNodeLevel::StaticClass(), TKxCharEight::StaticClass(), TFormat::StaticClass()});
}

}  // namespace kx
