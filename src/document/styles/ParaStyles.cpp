// Paragraph styles: the border, its visible sides and offsets, the background, tab stops, and
// TCustomKxParaInfo / TParagra with their property tables, comparison and copying, and the
// paragraph style collection with its fallback style.
#include <algorithm>

#include "core/ColorRoutines.h"
#include "core/Similarity.h"
#include "document/styles/StyleEnumNames.h"
#include "document/styles/StyleSheet.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

const std::vector<std::string> kBorderNames = {"tbZero", "tbA1", "tbB2", "tbC3", "tbD4", "tbIA0", "tbOA0"};
const std::vector<std::string> kTabAlignNames = {"csaL", "csaNoneL", "csaOrigin", "csaSelf"};
const std::vector<std::string> kSpacingNames = {"vsmIndirec", "vsmDirec", "vsmBiggest", "vsmDefault"};
const std::vector<std::string> kAlignNames = {"phaLeft", "phaRight", "phaCenter", "phaDefault"};
// The first six names are bits 0 to 5 of kxDocOptions, which the masks address as elements 27 to
// 32. Moving a name would break that pairing as well as the streamed form.
const std::vector<std::string> kSegmentNames = {"saOneL", "saNoE", "saTurnOff", "saNoTwoL",
                                                "saAllSegment", "saSegments", "saSegmentBreak"};
// A name's place here is its element number, from 0 to 26, and the masked methods test the same
// numbers as literals: sciOneOffset is 0 and stands for FirstIndent, sciCharToChar is 8 and stands
// for LineSpacing. An insertion in the middle would shift every later element.
const std::vector<std::string> kSectionNames1 = {
    "sciOneOffset", "sciAOffset", "sciBOffset", "sciTopOffset", "sciDownOffset", "sciRowPosition",
    "sciS0", "sciS1", "sciCharToChar", "sciCharToCharMode", "sciDownS", "sciS2", "sciS3", "sciS4",
    "sciS5", "sciS6", "sciS7", "sciS8", "sciS9", "sciS10", "sciSA0", "sciSA1", "sciSA2", "sciSA3",
    "sciSA4", "sciSA5", "sciSA6"};
// Elements 27 to 34 sit at bit (element - 24): bits 0 to 2 are never used.
const std::vector<std::string> kSectionNames2 = {"", "", "", "sciOneRow", "sciCharZero", "sciSClose",
                                                 "sciNochar", "sciSA7", "sciSA8", "sciSA9", "sciSA10"};

// Element numbers go up to 34, so the set needs more than 32 bits and must not be narrowed on its
// way here.
bool HasInfo(TSectionCharInfos set, int element) { return (set & sci(element)) != 0; }

// The pen colour of a border line in a colour mode.
TColor LineColor(TColor c, Byte mode) {
  // Modes 1 and 2 resolve the colour to plain RGB first, since a symbolic colour such as
  // clWindowText has no channels to average. Any mode above 2 gives black whatever the colour.
  switch (mode) {
    case 0: return c;
    case 1: return ColorToRGB(c);
    case 2: return ColorToGray(ColorToRGB(c));
    default: return clBlack;
  }
}

}  // namespace

// Puts the two streamed halves back into one set. The low half keeps bits 0 to 26; the high half
// drops its three unused bits and lands at bit 27. For example p2 = 0x08 has bit 3 set, which
// becomes 1 after the shift and then element 27, sciOneRow.
TSectionCharInfos JoinSectionInfos(TSectionCharInfosC1 p1, TSectionCharInfosC2 p2) {
  return TSectionCharInfos(p1 & 0x07FFFFFFu) | (TSectionCharInfos(p2 >> 3 & 0xFF) << 27);
}
TSectionCharInfosC1 SectionInfos1(TSectionCharInfos s) { return TSectionCharInfosC1(s & 0x07FFFFFFu); }
// The reverse of the high part of JoinSectionInfos: element 34 is bit 7 after the shift down and
// bit 10 after the shift up, so the result needs at least 11 bits.
TSectionCharInfosC2 SectionInfos2(TSectionCharInfos s) {
  return TSectionCharInfosC2(((s >> 27) & 0xFF) << 3);
}

// ---- TSquare ----

TClass TSquare::StaticClass() {
  // Built on the first call and kept for the life of the program, so the returned address stays
  // valid. Asking the parent for its StaticClass inside the initialiser makes sure that the
  // parent's description exists first, whatever order the files are initialised in. The other
  // StaticClass methods work the same way.
  static const TClassInfo info = [] {
    using C = TSquare;
    TClassBuilder<C> b("TSquare", TPersistent::StaticClass());
    b.Int("Left", &C::Left, &C::Left, 0);
    b.Int("Right", &C::Right, &C::Right, 0);
    b.Int("Top", &C::Top, &C::Top, 0);
    b.Int("Bottom", &C::Bottom, &C::Bottom, 0);
    return b.Build();
  }();
  return &info;
}

// Raises each side of r to this square's value where it is smaller and never lowers one: with Left
// = 5, an r.Left of 3 becomes 5 and an r.Left of 8 stays 8.
void TSquare::AtLeast(TRect& r) const {
  r.Left = std::max(r.Left, Left);
  r.Top = std::max(r.Top, Top);
  r.Right = std::max(r.Right, Right);
  r.Bottom = std::max(r.Bottom, Bottom);
}

// The flags run left, bottom, right, top, unlike those of TBoderVisible, which run left, top,
// right, bottom. All are bool, so a call in the wrong order compiles and silently copies the wrong
// sides.
void TSquare::AssignMasked(const TSquare& s, bool left, bool bottom, bool right, bool top) {
  if (left) Left = s.Left;
  if (bottom) Bottom = s.Bottom;
  if (right) Right = s.Right;
  if (top) Top = s.Top;
}

bool TSquare::IsEqual(const TSquare& o) const {
  return Left == o.Left && Top == o.Top && Right == o.Right && Bottom == o.Bottom;
}

// A true flag means that the side is not compared, the opposite sense of AssignMasked, where true
// means copy. With all four flags true any two squares are equal.
bool TSquare::IsEqualIgnoring(const TSquare& o, bool left, bool bottom, bool right, bool top) const {
  return (left || Left == o.Left) && (bottom || Bottom == o.Bottom) && (right || Right == o.Right) &&
         (top || Top == o.Top);
}

// The weight applies to each side separately, so the four sides together count up to four times as
// much as a single value with the same weight.
Integer TSquare::Similarity(const TSquare& o, Integer weight) const {
  return ValueSimilarity(Left, o.Left, weight) + ValueSimilarity(Top, o.Top, weight) +
         ValueSimilarity(Right, o.Right, weight) + ValueSimilarity(Bottom, o.Bottom, weight);
}

// The cast yields null both for a null source and for one of another class, and in both cases the
// base class decides what happens. The other Assign methods here follow the same pattern.
void TSquare::Assign(const TPersistent* source) {
  if (auto* s = dynamic_cast<const TSquare*>(source)) {
    Top = s->Top;
    Left = s->Left;
    Right = s->Right;
    Bottom = s->Bottom;
    return;
  }
  TPersistent::Assign(source);
}

// ---- TBoderVisible ----

TClass TBoderVisible::StaticClass() {
  static const TClassInfo info = [] {
    using C = TBoderVisible;
    TClassBuilder<C> b("TBoderVisible", TPersistent::StaticClass());
    b.Bool("Top", &C::Top, &C::Top, true);
    b.Bool("Left", &C::Left, &C::Left, true);
    b.Bool("Right", &C::Right, &C::Right, true);
    b.Bool("Bottom", &C::Bottom, &C::Bottom, true);
    b.Bool("TopToBottomBias", &C::TopToBottomBias, &C::TopToBottomBias);
    b.Bool("TopToBottomTwoBias", &C::TopToBottomTwoBias, &C::TopToBottomTwoBias);
    b.Bool("BottomToTopBias", &C::BottomToTopBias, &C::BottomToTopBias);
    b.Bool("zhg1", &C::zhg1, &C::zhg1);
    b.Bool("zhg2", &C::zhg2, &C::zhg2);
    return b.Build();
  }();
  return &info;
}

// Nine bools in a row: the order is left, top, right, bottom, then the three diagonals, then zhg1
// and zhg2. SameLines takes the same order, so one argument list serves both.
void TBoderVisible::SetLines(bool left, bool top, bool right, bool bottom, bool t2b, bool t2b2,
                             bool b2t, bool z1, bool z2) {
  Left = left;
  Top = top;
  Right = right;
  Bottom = bottom;
  TopToBottomBias = t2b;
  TopToBottomTwoBias = t2b2;
  BottomToTopBias = b2t;
  zhg1 = z1;
  zhg2 = z2;
}

bool TBoderVisible::SameLines(bool left, bool top, bool right, bool bottom, bool t2b, bool t2b2,
                              bool b2t, bool z1, bool z2) const {
  return Left == left && Top == top && Right == right && Bottom == bottom && TopToBottomBias == t2b &&
         TopToBottomTwoBias == t2b2 && BottomToTopBias == b2t && zhg1 == z1 && zhg2 == z2;
}

// Looks at the four sides only: true for v = true means a full frame, for v = false no side at
// all. The diagonals and zhg1, zhg2 have no say.
bool TBoderVisible::AllSidesEqual(bool v) const { return Left == v && Top == v && Right == v && Bottom == v; }

// Leaves out the diagonals and zhg1, zhg2. TBorder::IsEqual relies on this method, so two borders
// that differ only in those flags count as equal, although Assign does copy them.
bool TBoderVisible::SidesEqual(const TBoderVisible& o) const {
  return Left == o.Left && Top == o.Top && Right == o.Right && Bottom == o.Bottom;
}

// Only the four sides can be copied by mask; the other five flags of this object keep their
// values.
void TBoderVisible::AssignMasked(const TBoderVisible& s, bool left, bool top, bool right, bool bottom) {
  if (left) Left = s.Left;
  if (top) Top = s.Top;
  if (right) Right = s.Right;
  if (bottom) Bottom = s.Bottom;
}

bool TBoderVisible::IsEqualIgnoring(const TBoderVisible& o, bool left, bool top, bool right,
                                    bool bottom) const {
  return (left || Left == o.Left) && (top || Top == o.Top) && (right || Right == o.Right) &&
         (bottom || Bottom == o.Bottom);
}

void TBoderVisible::Assign(const TPersistent* source) {
  if (auto* s = dynamic_cast<const TBoderVisible*>(source)) {
    SetLines(s->Left, s->Top, s->Right, s->Bottom, s->TopToBottomBias, s->TopToBottomTwoBias,
             s->BottomToTopBias, s->zhg1, s->zhg2);
    return;
  }
  TPersistent::Assign(source);
}

// ---- TBorder ----

TBorder::TBorder() : visible_(std::make_unique<TBoderVisible>(true)), offsets_(std::make_unique<TSquare>()) {}

TClass TBorder::StaticClass() {
  static const TClassInfo info = [] {
    using C = TBorder;
    TClassBuilder<C> b("TBorder", TPersistent::StaticClass());
    b.Ident("Color", ColorIdentMap(), &C::Color, &C::Color, clWindowText);
    b.Enum("DocuFormat", kBorderNames, &C::DocuFormat, &C::DocuFormat, tbZero);
    b.Int("Width", &C::Width, &C::Width, 1);
    b.Int("InternalWidth", &C::InternalWidth, &C::InternalWidth, 1);
    b.Object("VisibleBorders", &C::VisibleBorders);
    b.Object("BorderOffsets", &C::BorderOffsets);
    return b.Build();
  }();
  return &info;
}

// Copies values into the objects this border already owns instead of replacing them, so pointers
// handed out by VisibleBorders or BorderOffsets remain valid.
void TBorder::Assign(const TPersistent* source) {
  if (auto* s = dynamic_cast<const TBorder*>(source)) {
    Color = s->Color;
    DocuFormat = s->DocuFormat;
    Width = s->Width;
    InternalWidth = s->InternalWidth;
    visible_->Assign(s->visible_.get());
    offsets_->Assign(s->offsets_.get());
    return;
  }
  TPersistent::Assign(source);
}

// Adds up the lines and the gaps between them. With Width = 2 and InternalWidth = 3, tbB2 gives 2
// * 2 + 3 = 7 and tbC3 gives 3 * 2 + 2 * 3 = 12. The tbIA0 and tbOA0 styles have one line of
// double width, one of single width and one gap: 3 * 2 + 3 = 9.
Integer TBorder::GetTotalWidth() const {
  switch (DocuFormat) {
    case tbA1: return Width;
    case tbB2: return 2 * Width + InternalWidth;
    case tbC3: return 3 * Width + 2 * InternalWidth;
    case tbIA0:
    case tbOA0: return 3 * Width + InternalWidth;
    default: return 0;
  }
}

bool TBorder::IsEqual(const TBorder& o) const {
  return DocuFormat == o.DocuFormat && Color == o.Color && Width == o.Width &&
         InternalWidth == o.InternalWidth && offsets_->IsEqual(*o.offsets_) &&
         visible_->SidesEqual(*o.visible_);
}

// A set bit in ig leaves that property out of the comparison. Elements below 15 and above 26 are
// not the border's and are ignored here, so the paragraph can pass its whole set on unchanged.
bool TBorder::IsEqualIgnoring(const TBorder& o, TSectionCharInfos ig) const {
  if (!HasInfo(ig, 15) && Color != o.Color) return false;
  if (!HasInfo(ig, 16) && DocuFormat != o.DocuFormat) return false;
  if (!HasInfo(ig, 17) && Width != o.Width) return false;
  if (!HasInfo(ig, 18) && InternalWidth != o.InternalWidth) return false;
  // Offsets: 19 left, 20 top, 21 right, 22 bottom; sides: 23 left, 24 top, 25 right, 26 bottom.
  if (!offsets_->IsEqualIgnoring(*o.offsets_, HasInfo(ig, 19), HasInfo(ig, 22), HasInfo(ig, 21), HasInfo(ig, 20)))
    return false;
  return visible_->IsEqualIgnoring(*o.visible_, HasInfo(ig, 23), HasInfo(ig, 24), HasInfo(ig, 25), HasInfo(ig, 26));
}

// Here a set bit means copy, the opposite of IsEqualIgnoring. Properties whose bit is clear keep
// this border's own value.
void TBorder::AssignMasked(const TBorder& s, TSectionCharInfos m) {
  if (HasInfo(m, 15)) Color = s.Color;
  if (HasInfo(m, 16)) DocuFormat = s.DocuFormat;
  if (HasInfo(m, 17)) Width = s.Width;
  if (HasInfo(m, 18)) InternalWidth = s.InternalWidth;
  // The offsets are passed as 19, 22, 21, 20 because TSquare takes left, bottom, right, top, while
  // the elements are numbered left, top, right, bottom. The sides on the next line need no such
  // swap.
  offsets_->AssignMasked(*s.offsets_, HasInfo(m, 19), HasInfo(m, 22), HasInfo(m, 21), HasInfo(m, 20));
  visible_->AssignMasked(*s.visible_, HasInfo(m, 23), HasInfo(m, 24), HasInfo(m, 25), HasInfo(m, 26));
}

// Higher means more alike, and the result can be negative. A side counts as shown only if the
// border has a line style and the side is switched on, so the sides of a tbZero border are all
// hidden whatever their flags say.
Integer TBorder::Similarity(const TBorder& o) const {
  auto shown = [](const TBorder& b, bool side) { return b.DocuFormat != tbZero && side; };
  const bool a[4] = {shown(*this, visible_->Left), shown(*this, visible_->Top),
                     shown(*this, visible_->Right), shown(*this, visible_->Bottom)};
  const bool b[4] = {shown(o, o.visible_->Left), shown(o, o.visible_->Top),
                     shown(o, o.visible_->Right), shown(o, o.visible_->Bottom)};
  const Integer offA[4] = {offsets_->Left, offsets_->Top, offsets_->Right, offsets_->Bottom};
  const Integer offB[4] = {o.offsets_->Left, o.offsets_->Top, o.offsets_->Right, o.offsets_->Bottom};
  Integer k = 0;
  // k is the number of sides that both borders show. Each comparison adds 1 or 0.
  for (int i = 0; i < 4; ++i) k += a[i] && b[i];
  Integer score = 0;
  // Colour, widths and style matter only where both borders have a line to compare, and they count
  // once for each such side: an equal DocuFormat adds 1000 with one common side and 4000 with
  // four.
  if (k > 0) {
    Integer one = ColorSimilarity(Color, o.Color, 3333, 3000) + ValueSimilarity(Width, o.Width, 1000) +
                  ValueSimilarity(InternalWidth, o.InternalWidth, 1000) +
                  (DocuFormat == o.DocuFormat ? 1000 : 0);
    score += one * k;
  }
  // Agreeing on a hidden side is worth as much as disagreeing costs. Two tbZero borders get 4 *
  // 20000 = 80000 from this loop, while a full frame against tbZero gets -80000. Sides that both
  // show add nothing here, as they were scored above.
  for (int i = 0; i < 4; ++i) {
    if (!a[i] && !b[i]) score += 20000;
    else if (a[i] != b[i]) score -= 20000;
  }
  // An offset is compared only where both borders draw the side, because the distance of a hidden
  // line has no visible effect.
  for (int i = 0; i < 4; ++i)
    if (a[i] && b[i]) score += ValueSimilarity(offA[i], offB[i], 100);
  return score;
}

// Draws one to three nested frames, the innermost first, on a private copy of r. u is one screen
// pixel in device units, w the line width and g the gap, all already scaled by the caller, which
// has also applied the offsets and ruled out tbZero.
void TBorder::DrawLines(TRect r, TCanvas& canvas, Byte colourMode, Integer u, Integer w, Integer g) const {
  TPen& pen = *canvas.Pen();
  pen.SetStyle(psInsideFrame);
  // A border without a colour of its own is drawn in the automatic colour.
  pen.SetColor(LineColor(Color == clNone ? clWindowText : Color, colourMode));
  Integer lines = (DocuFormat == tbB2 || DocuFormat == tbIA0 || DocuFormat == tbOA0) ? 2
                  : DocuFormat == tbC3                                                ? 3
                                                                                      : 1;
  const TBoderVisible& v = *visible_;
  // n counts down so that n = 1 is always the outermost frame, however many lines the style has.
  // This is what lets the next line pick the thick one by number.
  for (Integer n = lines; n >= 1; --n) {
    // tbOA0 has its double-width line outside and tbIA0 inside. Both have two lines, so n = 2 is
    // the inner frame. GetTotalWidth counts on one line being doubled.
    bool thick = (n == 1 && DocuFormat == tbOA0) || (n == 2 && DocuFormat == tbIA0);
    pen.SetWidth(thick ? 2 * w : w);
    // Each side from corner to corner and back, so that both end points are drawn.
    auto side = [&canvas](Integer x1, Integer y1, Integer x2, Integer y2) {
      canvas.MoveTo(x1, y1);
      canvas.LineTo(x2, y2);
      canvas.LineTo(x1, y1);
    };
    if (v.Top) side(r.Left, r.Top, r.Right, r.Top);
    if (v.Right) side(r.Right, r.Top, r.Right, r.Bottom);
    if (v.Bottom) side(r.Right, r.Bottom, r.Left, r.Bottom);
    if (v.Left) side(r.Left, r.Bottom, r.Left, r.Top);
    // The next frame lies u + g further out on all sides: with u = 1 and g = 2, a Left of 10 goes
    // to 7 and then to 4. Hidden sides move too, so the corners of the visible ones keep matching.
    r.Left -= u + g;
    r.Top -= u + g;
    r.Right += u + g;
    r.Bottom += u + g;
    // A width of 1 doubled gives an even pen, which cannot be centred on its line. One more u on
    // two sides keeps the gap even: right and bottom when the outer line is the thick one, left
    // and top when it is the inner one.
    if (w == 1 && DocuFormat == tbOA0) {
      r.Right += u;
      r.Bottom += u;
    }
    if (w == 1 && DocuFormat == tbIA0) {
      r.Left -= u;
      r.Top -= u;
    }
  }
  // Only the width is put back. The pen keeps the style and colour set above, so code that draws
  // next must set its own.
  pen.SetWidth(1);
}

// The offsets push the frame outwards, horizontal ones scaled by the x resolution and vertical
// ones by the y resolution. A negative offset would pull that side inwards.
void TBorder::Draw(TRect r, TCanvas& canvas, Byte colourMode, const TDeviceScale& scale) const {
  if (DocuFormat == tbZero) return;
  r.Left -= ScreenToDeviceX(offsets_->Left, scale);
  r.Right += ScreenToDeviceX(offsets_->Right, scale);
  r.Top -= ScreenToDeviceY(offsets_->Top, scale);
  r.Bottom += ScreenToDeviceY(offsets_->Bottom, scale);
  // Line widths and the gap use the y scale for vertical lines as well, so that all four sides
  // come out equally thick on a device whose two resolutions differ.
  DrawLines(r, canvas, colourMode, ScreenToDeviceY(1, scale), ScreenToDeviceY(Width, scale),
            ScreenToDeviceY(InternalWidth, scale));
}

// The same drawing in screen pixels: one pixel is one unit and colour mode 0 leaves the colour as
// it is.
void TBorder::DrawUnscaled(TRect r, TCanvas& canvas) const {
  if (DocuFormat == tbZero) return;
  r.Left -= offsets_->Left;
  r.Right += offsets_->Right;
  r.Top -= offsets_->Top;
  r.Bottom += offsets_->Bottom;
  DrawLines(r, canvas, 0, 1, Width, InternalWidth);
}

// ---- TPBackground ----

TPBackground::TPBackground() : offsets_(std::make_unique<TSquare>()) {}

TClass TPBackground::StaticClass() {
  static const TClassInfo info = [] {
    using C = TPBackground;
    TClassBuilder<C> b("TPBackground", TPersistent::StaticClass());
    b.Object("BorderOffsets", &C::BorderOffsets);
    // clNone means no background, and Paint then leaves the canvas untouched.
    b.Ident("Color", ColorIdentMap(), &C::Color, &C::Color, clNone);
    return b.Build();
  }();
  return &info;
}

void TPBackground::Assign(const TPersistent* source) {
  if (auto* s = dynamic_cast<const TPBackground*>(source)) {
    Color = s->Color;
    offsets_->Assign(s->offsets_.get());
    return;
  }
  TPersistent::Assign(source);
}

bool TPBackground::IsEqual(const TPBackground& o) const {
  return Color == o.Color && offsets_->IsEqual(*o.offsets_);
}

// Grows r outwards by the offsets and changes it in place, so calling it twice on the same
// rectangle applies the offsets twice. InflateRectScaled does the same in device units.
void TPBackground::InflateRect(TRect& r) const {
  r.Left -= offsets_->Left;
  r.Top -= offsets_->Top;
  r.Right += offsets_->Right;
  r.Bottom += offsets_->Bottom;
}

void TPBackground::InflateRectScaled(TRect& r, const TDeviceScale& scale) const {
  r.Left -= ScreenToDeviceX(offsets_->Left, scale);
  r.Top -= ScreenToDeviceY(offsets_->Top, scale);
  r.Right += ScreenToDeviceX(offsets_->Right, scale);
  r.Bottom += ScreenToDeviceY(offsets_->Bottom, scale);
}

// Modes 3 and 4 paint no background at all, which matches LineColor giving black lines in those
// modes. Modes 1 and 2 convert the colour exactly as LineColor does. The offsets are not applied
// here, so the caller has to inflate the rectangle first.
void TPBackground::Paint(const TRect& rect, TCanvas& canvas, Byte colourMode) const {
  if (Color == clNone || colourMode == 3 || colourMode == 4) return;
  TColor c = Color;
  if (colourMode == 1) c = ColorToRGB(c);
  if (colourMode == 2) c = ColorToGray(ColorToRGB(c));
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(c);
  canvas.Pen()->SetStyle(psClear);
  // A fill stops short of its right and bottom edges, so one is added to take them in: a rect from
  // 0 to 9 is filled as 0 to 10 and covers ten pixels.
  canvas.FillRect(TRect{rect.Left, rect.Top, rect.Right + 1, rect.Bottom + 1});
  // Sets fixed values rather than the ones found on entry. The clear brush keeps text drawn
  // afterwards from painting its own background over this one.
  canvas.Pen()->SetStyle(psSolid);
  canvas.Brush()->SetStyle(bsClear);
}

// ---- tab stops ----

TKxCharEight::TKxCharEight(TCollection* collection) : TCollectionItem(collection) {}

TClass TKxCharEight::StaticClass() {
  static const TClassInfo info = [] {
    using C = TKxCharEight;
    TClassBuilder<C> b("TKxCharEight", TCollectionItem::StaticClass());
    // Goes through the setter, so reading a position from a stream already puts the tab in its
    // place in the list.
    b.Int("Position", &C::GetPosition, &C::SetPosition);
    b.Str("Leader", &C::Leader, &C::Leader);
    b.Enum("Align", kTabAlignNames, &C::Align, &C::Align, csaL);
    return b.Build();
  }();
  return &info;
}

// Keeps the list sorted: a new position may change this tab's index, and that of others, before
// the call returns. Loops by index that set positions must allow for that. A tab outside a
// TKxCharEights just takes the value, as the cast then gives null.
void TKxCharEight::SetPosition(Integer value) {
  if (value == position_) return;
  position_ = value;
  if (auto* tabs = dynamic_cast<TKxCharEights*>(Collection())) tabs->SortByPosition();
}

bool TKxCharEight::IsEqual(const TKxCharEight& o) const {
  return position_ == o.position_ && Align == o.Align && Leader == o.Leader;
}

Integer TKxCharEight::Similarity(const TKxCharEight& o) const {
  return ValueSimilarity(position_, o.position_, 200) + (Align == o.Align ? 100 : 0) +
         (Leader == o.Leader ? 50 : 0);
}

void TKxCharEight::Assign(const TPersistent* source) {
  if (auto* s = dynamic_cast<const TKxCharEight*>(source)) {
    // May move this tab within its collection, but the object stays the same, so the two
    // assignments below still reach the right tab.
    SetPosition(s->position_);
    Leader = s->Leader;
    Align = s->Align;
    return;
  }
  TCollectionItem::Assign(source);
}

TKxCharEights::TKxCharEights(TPersistent* owner) : TOwnedCollection(owner, TKxCharEight::StaticClass()) {}

TClass TKxCharEights::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TKxCharEights>("TKxCharEights", TOwnedCollection::StaticClass()).Build();
  return &info;
}

// Orders the tabs by moving the existing items, so pointers to them stay valid. Tabs at the same
// position keep their relative order, thanks to the stable sort.
void TKxCharEights::SortByPosition() {
  std::vector<TKxCharEight*> order;
  // The pointers are gathered first because SetIndex rearranges the collection while the second
  // loop runs.
  for (Integer i = 0; i < Count(); ++i) order.push_back(Tab(i));
  std::stable_sort(order.begin(), order.end(), [](TKxCharEight* a, TKxCharEight* b) {
    return a->GetPosition() < b->GetPosition();
  });
  // Going upwards, each move leaves the places already filled alone. Positions 30, 10, 20 become
  // 10, 30, 20 after the first step and 10, 20, 30 after the second. The update bracket holds back
  // change notices until the order is complete.
  BeginUpdate();
  for (Integer i = 0; i < Integer(order.size()); ++i) order[size_t(i)]->SetIndex(i);
  EndUpdate();
}

// Compares index by index, which is enough because SetPosition keeps both lists sorted. Tabs
// sharing a position must also be in the same order to match.
bool TKxCharEights::IsEqual(const TKxCharEights& o) const {
  if (Count() != o.Count()) return false;
  for (Integer i = 0; i < Count(); ++i)
    if (!Tab(i)->IsEqual(*o.Tab(i))) return false;
  return true;
}

// The tabs are paired by index up to the shorter list. The rest of the sum is a penalty of 400 for
// each unpaired tab: with 3 and 1 tabs it is 800 - 1200 - 400 = -800.
Integer TKxCharEights::Similarity(const TKxCharEights& o) const {
  Integer p = Count(), q = o.Count(), m = std::min(p, q);
  Integer score = 0;
  for (Integer i = 0; i < m; ++i) score += Tab(i)->Similarity(*o.Tab(i));
  return score + 800 * m - 400 * p - 400 * q;
}

// ---- TCustomKxParaInfo ----

TCustomKxParaInfo::TCustomKxParaInfo(TCollection* collection)
    : TCusData(collection),
      border_(std::make_unique<TBorder>()),
      background_(std::make_unique<TPBackground>()),
      tabs_(std::make_unique<TKxCharEights>(this)) {}

TClass TCustomKxParaInfo::StaticClass() {
  static const TClassInfo info = [] {
    using C = TCustomKxParaInfo;
    TClassBuilder<C> b("TCustomKxParaInfo", TCusData::StaticClass());
    b.Int("FirstIndent", &C::FirstIndent, &C::FirstIndent, 0);
    b.Int("LeftIndent", &C::LeftIndent, &C::LeftIndent, 0);
    b.Int("RightIndent", &C::RightIndent, &C::RightIndent, 0);
    b.Int("kxGapBefore", &C::kxGapBefore, &C::kxGapBefore, 0);
    b.Int("SpaceAfter", &C::SpaceAfter, &C::SpaceAfter, 0);
    b.Enum("Alignment", kAlignNames, &C::Alignment, &C::Alignment, phaLeft);
    // Declared default 100, but a new style has 120: written always, so that 100 reads back.
    b.Int("LineSpacing", &C::LineSpacing, &C::LineSpacing);
    b.Enum("LineSpacingType", kSpacingNames, &C::LineSpacingType, &C::LineSpacingType, vsmIndirec);
    b.Set("kxDocOptions", kSegmentNames, &C::kxDocOptions, &C::kxDocOptions, 0);
    b.Enum("BiDiMode", BiDiNames(), &C::BiDiMode, &C::BiDiMode, kxbdLToR);
    b.Object("Border", &C::GetBorder);
    b.Object("dbBackground", &C::dbBackground);
    b.Object("Tabs", &C::Tabs);
    return b.Build();
  }();
  return &info;
}

// Copies the values and does not take ownership of the argument. Null is ignored, and so is the
// paragraph's own border, where copying would be pointless.
void TCustomKxParaInfo::SetBorder(const TBorder* value) {
  if (value && value != border_.get()) border_->Assign(value);
}

// Tells whether the spacing departs from the normal one. For vsmIndirec 100 is neutral, so 120
// counts as set; for vsmDirec any positive value does. The other two types never count, whatever
// LineSpacing holds.
bool TCustomKxParaInfo::IsLineSpacingSet() const {
  if (LineSpacingType == vsmIndirec) return LineSpacing != 100;
  if (LineSpacingType == vsmDirec) return LineSpacing > 0;
  return false;
}

// The two flags have no effect at this level; TParagra gives the first one its meaning. Null or a
// style of another class is unequal.
bool TCustomKxParaInfo::IsEqual(const TCusData* other, bool, bool) const {
  auto* o = dynamic_cast<const TCustomKxParaInfo*>(other);
  if (!o) return false;
  return Alignment == o->Alignment && FirstIndent == o->FirstIndent && LeftIndent == o->LeftIndent &&
         RightIndent == o->RightIndent && kxGapBefore == o->kxGapBefore &&
         SpaceAfter == o->SpaceAfter && LineSpacing == o->LineSpacing &&
         LineSpacingType == o->LineSpacingType && kxDocOptions == o->kxDocOptions &&
         BiDiMode == o->BiDiMode && background_->IsEqual(*o->background_) &&
         tabs_->IsEqual(*o->tabs_) && border_->IsEqual(*o->border_);
}

// A set bit leaves the property out. Elements 6 and 7 are missing because they belong to
// NextParaNo and DefStyleNo, which TParagra checks; 15 to 26 are handled by the border.
bool TCustomKxParaInfo::IsEqualIgnoring(const TCustomKxParaInfo* o, TSectionCharInfos ig) const {
  if (!o) return false;
  auto check = [ig](int e) { return !HasInfo(ig, e); };
  if (check(0) && FirstIndent != o->FirstIndent) return false;
  if (check(1) && LeftIndent != o->LeftIndent) return false;
  if (check(2) && RightIndent != o->RightIndent) return false;
  if (check(3) && kxGapBefore != o->kxGapBefore) return false;
  if (check(4) && SpaceAfter != o->SpaceAfter) return false;
  if (check(5) && Alignment != o->Alignment) return false;
  if (check(8) && LineSpacing != o->LineSpacing) return false;
  if (check(9) && LineSpacingType != o->LineSpacingType) return false;
  if (check(10) && background_->Color != o->background_->Color) return false;
  // Background offsets: 11 left, 12 top, 13 right, 14 bottom.
  if (!background_->BorderOffsets()->IsEqualIgnoring(*o->background_->BorderOffsets(), HasInfo(ig, 11),
                                                      HasInfo(ig, 14), HasInfo(ig, 13), HasInfo(ig, 12)))
    return false;
  if (!border_->IsEqualIgnoring(*o->border_, ig)) return false;
  // Elements 27 to 32 are bits 0 to 5 of kxDocOptions, so each option can be ignored by itself:
  // element 30 tests bit 3, value 8.
  for (int e = 27; e <= 32; ++e) {
    Byte bit = Byte(1u << (e - 27));
    if (check(e) && (kxDocOptions & bit) != (o->kxDocOptions & bit)) return false;
  }
  if (check(33) && !tabs_->IsEqual(*o->tabs_)) return false;
  if (check(34) && BiDiMode != o->BiDiMode) return false;
  return true;
}

// Copies only the properties whose bit is set, with the same element numbers as IsEqualIgnoring. s
// must not be null; there is no check.
void TCustomKxParaInfo::AssignMasked(const TCustomKxParaInfo* s, TSectionCharInfos m) {
  if (HasInfo(m, 0)) FirstIndent = s->FirstIndent;
  if (HasInfo(m, 1)) LeftIndent = s->LeftIndent;
  if (HasInfo(m, 2)) RightIndent = s->RightIndent;
  if (HasInfo(m, 3)) kxGapBefore = s->kxGapBefore;
  if (HasInfo(m, 4)) SpaceAfter = s->SpaceAfter;
  if (HasInfo(m, 5)) Alignment = s->Alignment;
  if (HasInfo(m, 8)) LineSpacing = s->LineSpacing;
  if (HasInfo(m, 9)) LineSpacingType = s->LineSpacingType;
  if (HasInfo(m, 10)) background_->Color = s->background_->Color;
  background_->BorderOffsets()->AssignMasked(*s->background_->BorderOffsets(), HasInfo(m, 11), HasInfo(m, 14),
                                             HasInfo(m, 13), HasInfo(m, 12));
  border_->AssignMasked(*s->border_, m);
  for (int e = 27; e <= 32; ++e) {
    if (!HasInfo(m, e)) continue;
    Byte bit = Byte(1u << (e - 27));
    // Clears the option and then takes the source's state, so an option can be switched off as
    // well as on. With kxDocOptions 5, source 2 and element 28 the bit is 2, giving 5 | 2 = 7.
    kxDocOptions = Byte((kxDocOptions & ~bit) | (s->kxDocOptions & bit));
  }
  // The tab list is replaced as a whole; single tabs cannot be selected or merged through the
  // mask.
  if (HasInfo(m, 33)) tabs_->Assign(s->tabs_.get());
  if (HasInfo(m, 34)) BiDiMode = s->BiDiMode;
}

void TCustomKxParaInfo::Assign(const TPersistent* source) {
  if (auto* s = dynamic_cast<const TCustomKxParaInfo*>(source)) {
    TCusData::Assign(source);
    FirstIndent = s->FirstIndent;
    LeftIndent = s->LeftIndent;
    RightIndent = s->RightIndent;
    Alignment = s->Alignment;
    kxGapBefore = s->kxGapBefore;
    SpaceAfter = s->SpaceAfter;
    LineSpacing = s->LineSpacing;
    LineSpacingType = s->LineSpacingType;
    background_->Assign(s->background_.get());
    tabs_->Assign(s->tabs_.get());
    kxDocOptions = s->kxDocOptions;
    BiDiMode = s->BiDiMode;
    SetBorder(s->border_.get());
    return;
  }
  TCusData::Assign(source);
}

// Sums weighted points, more meaning closer, to rank candidate styles. The value has meaning only
// in comparison with other scores, as penalties can make it negative. A null or unrelated style
// gives 0, which is therefore not the lowest score.
Integer TCustomKxParaInfo::Similarity(const TCusData* other) const {
  auto* o = dynamic_cast<const TCustomKxParaInfo*>(other);
  if (!o) return 0;
  Integer score = ValueSimilarity(FirstIndent, o->FirstIndent, 1000) +
                  ValueSimilarity(LeftIndent, o->LeftIndent, 1000) +
                  ValueSimilarity(RightIndent, o->RightIndent, 1000) +
                  ValueSimilarity(kxGapBefore, o->kxGapBefore, 1000) +
                  ValueSimilarity(SpaceAfter, o->SpaceAfter, 1000);
  score += ColorSimilarity(background_->Color, o->background_->Color, 10000, 50000) +
           background_->BorderOffsets()->Similarity(*o->background_->BorderOffsets(), 100);
  score += tabs_->Similarity(*o->tabs_);
  score += border_->Similarity(*o->border_);
  if (Alignment == o->Alignment) score += 50000;
  if (BiDiMode == o->BiDiMode) score += 10000;
  // The index is the bit number in kxDocOptions. Options that are off in both styles earn their
  // points too, and a difference in bit 1 costs as much as two alignment mismatches.
  const Integer optionWeights[6] = {1000, 100000, 1000, 10000, 500, 500};
  for (int i = 0; i < 6; ++i)
    if ((kxDocOptions & (1 << i)) == (o->kxDocOptions & (1 << i))) score += optionWeights[i];
  // Values of different spacing types have no common unit, so they are not compared. The penalty
  // applies only if one style changes the spacing and the other does not: vsmIndirec 120 against
  // vsmDirec 0 loses 20000, vsmIndirec 100 against vsmDirec 0 loses nothing.
  if (LineSpacingType == o->LineSpacingType)
    score += ValueSimilarity(LineSpacing, o->LineSpacing, 5000);
  else if (IsLineSpacingSet() != o->IsLineSpacingSet())
    score -= 20000;
  return score;
}

// ---- TParagra ----

TParagra::TParagra(TCollection* collection) : TCustomKxParaInfo(collection) { BiDiMode = kxbdLToR; }

TClass TParagra::StaticClass() {
  static const TClassInfo info = [] {
    using C = TParagra;
    TClassBuilder<C> b("TParagra", TCustomKxParaInfo::StaticClass());
    // -1 stands for no style here and in DefStyleNo, since 0 is a valid index.
    b.Int("NextParaNo", &C::NextParaNo, &C::NextParaNo, -1);
    b.Int("DefStyleNo", &C::DefStyleNo, &C::DefStyleNo, -1);
    b.Set("ModifiedProperties1", kSectionNames1, &C::ModifiedProperties1, &C::ModifiedProperties1, 0);
    b.Set("ModifiedProperties2", kSectionNames2, &C::ModifiedProperties2, &C::ModifiedProperties2, 0);
    return b.Build();
  }();
  return &info;
}

// ignoreReferences leaves out NextParaNo and DefStyleNo, which are indexes into a particular sheet
// and mean nothing in another one. StyleTemplateId and the modified sets are compared in either
// case.
bool TParagra::IsEqual(const TCusData* other, bool ignoreReferences, bool ignoreId) const {
  if (!TCustomKxParaInfo::IsEqual(other, ignoreReferences, ignoreId)) return false;
  auto* o = dynamic_cast<const TParagra*>(other);
  if (!o) return false;
  if (ModifiedProperties1 != o->ModifiedProperties1 || ModifiedProperties2 != o->ModifiedProperties2 ||
      StyleTemplateId != o->StyleTemplateId)
    return false;
  return ignoreReferences || (NextParaNo == o->NextParaNo && DefStyleNo == o->DefStyleNo);
}

// Compares with a style from another sheet, where map turns that sheet's indexes into this one's.
// If other has NextParaNo = 2 and map item 2 is 5, the styles match only if NextParaNo here is 5.
// A negative link in other matches anything. DefStyleNo is not compared.
bool TParagra::IsEqualMapped(TCusData* other, const TkxIntList& map) const {
  if (!IsEqual(other, true, false)) return false;
  // The cast needs no check, because IsEqual has already returned false for anything but a
  // TParagra.
  auto* o = static_cast<TParagra*>(other);
  Integer s = o->NextParaNo;
  if (s < 0) return true;
  // A link beyond the map leads nowhere, so it is cleared in other itself. This is why other is
  // not const: a comparison can change it.
  if (s >= map.GetCount()) {
    o->NextParaNo = -1;
    return true;
  }
  return map.GetItem(s) == NextParaNo;
}

// The modified sets and StyleTemplateId have no element of their own, so they must match even when
// ignore has every bit set. A style that is not a TParagra never matches.
bool TParagra::IsEqualIgnoring(const TCustomKxParaInfo* other, TSectionCharInfos ignore) const {
  if (!TCustomKxParaInfo::IsEqualIgnoring(other, ignore)) return false;
  auto* o = dynamic_cast<const TParagra*>(other);
  if (!o) return false;
  if (!HasInfo(ignore, 6) && NextParaNo != o->NextParaNo) return false;
  if (!HasInfo(ignore, 7) && DefStyleNo != o->DefStyleNo) return false;
  return StyleTemplateId == o->StyleTemplateId && ModifiedProperties1 == o->ModifiedProperties1 &&
         ModifiedProperties2 == o->ModifiedProperties2;
}

void TParagra::Assign(const TPersistent* source) {
  TCustomKxParaInfo::Assign(source);
  // A plain TCustomKxParaInfo as source supplies only the shared properties; the links and
  // modified sets of this style then stay as they were.
  if (auto* s = dynamic_cast<const TParagra*>(source)) {
    NextParaNo = s->NextParaNo;
    DefStyleNo = s->DefStyleNo;
    ModifiedProperties1 = s->ModifiedProperties1;
    ModifiedProperties2 = s->ModifiedProperties2;
  }
}

// ---- TParagras ----

TParagras::TParagras(TPersistent* owner, TClass itemClass) : TCusDatas(owner, itemClass) {}
TParagras::~TParagras() = default;

TClass TParagras::StaticClass() {
  static const TClassInfo info = TClassBuilder<TParagras>("TParagras", TCusDatas::StaticClass()).Build();
  return &info;
}

// An index outside the list gives a stand-by style instead of an error, so callers can use the
// result without a null check. The list owns it, it is not one of the counted items, and it is
// built on the first such call and then reused.
TParagra* TParagras::GetItem(Integer index) const {
  if (index >= 0 && index < Count()) return static_cast<TParagra*>(Items(index));
  if (!fallback_) {
    // Created from the list's item class, so that a list of a derived style gets a fallback of
    // that class, and without a collection, so that it does not appear among the items.
    std::unique_ptr<TPersistent> p(ItemClass()->Create(nullptr));
    auto* f = dynamic_cast<TParagra*>(p.get());
    if (!f) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    // Ownership moves only after the cast has succeeded. If it fails, p still holds the object and
    // deletes it while the exception leaves.
    p.release();
    fallback_.reset(f);
    // A copy of style 0 with its four border sides off: the red frame below shows only on a
    // sheet without paragraph styles. (Assign itself copies the whole border: reading a
    // document, merging styles and the paragraph commands all copy styles.)
    if (Count() > 0) {
      fallback_->Assign(Items(0));
      TBoderVisible& sides = *fallback_->GetBorder()->VisibleBorders();
      sides.Left = sides.Top = sides.Right = sides.Bottom = false;
    }
    // Set after the copy of style 0, which would otherwise overwrite these values.
    fallback_->kxGapBefore = 1;
    fallback_->SpaceAfter = 1;
    fallback_->LeftIndent = 1;
    fallback_->RightIndent = 1;
    TBorder& b = *fallback_->GetBorder();
    b.Color = clRed;
    b.DocuFormat = tbA1;
    b.Width = 2;
    b.BorderOffsets()->SetAll(1);
  }
  return fallback_.get();
}

// Turns the mask of properties to compare into the set to ignore, which is what IsEqualIgnoring
// expects. The preferred index is tried first, so it wins over an equal style earlier in the list;
// after that the lowest matching index is returned, or -1.
Integer TParagras::FindEqualStyle(Integer preferredIndex, const TParagra* style,
                                  TSectionCharInfos compareMask) const {
  TSectionCharInfos ignore = kAllSectionInfos & ~compareMask;
  if (style->IsEqualIgnoring(GetItem(preferredIndex), ignore)) return preferredIndex;
  for (Integer i = 0; i < Count(); ++i)
    if (i != preferredIndex && style->IsEqualIgnoring(GetItem(i), ignore)) return i;
  return -1;
}

// Reuses an equal style where there is one, so that repeated formatting does not fill the sheet
// with duplicates. All elements are compared, links included. With five styles and no match, the
// copy is appended and 5 is returned.
Integer TParagras::FindOrAdd(Integer base, const TParagra& style) {
  const Integer found = FindEqualStyle(base, &style, kAllSectionInfos);
  if (found >= 0) return found;
  TParagra* added = Add();
  added->Assign(&style);
  // Set after Assign so that the new style is non-standard whatever the copy brought with it.
  added->Standard = false;
  return Count() - 1;
}

}  // namespace kx
