/*
 * Gives behaviour to three kinds of document item that are not text: a horizontal rule, a tab and
 * a hosted control. For each, the header methods turn the item's fields into a native stream line
 * and back, the size and paint methods place it on a screen or printer canvas, and the Save
 * methods write it as plain text, RTF or HTML. The control item owns its control: it is hidden and
 * given the document's host as parent on insertion or reading, shown when it is positioned, and
 * has its parent taken away on removal. When a control is exported, the document is asked for a
 * text first, then an edit box gives its content, then a drawing its picture.
 */
#include "document/model/ControlItems.h"

#include <algorithm>
#include <memory>

#include "core/ColorRoutines.h"
#include "core/ExportRoutines.h"
#include "core/GraphicRoutines.h"
#include "core/TextRoutines.h"
#include "document/layout/DrawLine.h"
#include "document/layout/PrintSlices.h"
#include "document/model/CustomValue.h"
#include "document/output/HtmlOutput.h"
#include "document/output/RtfOutput.h"
#include "document/stream/NativeStream.h"
#include "document/stream/StreamHelpers.h"
#include "document/styles/StyleSheet.h"
#include "document/view/ControlBitmap.h"
#include "platform/classes/TypInfo.h"
#include "platform/controls/Controls.h"
#include "platform/controls/EmbeddedDrawing.h"
#include "platform/controls/StdCtrls.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Pictures.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Surrogates.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {
const TDocItemClass kBreakClass = DocItemClassOf<TKxBreakElement>("TKxBreakElement");
const TDocItemClass kTabClass = DocItemClassOf<TFormEle>("TFormEle");
const TDocItemClass kControlClass = DocItemClassOf<TKxVisiObjectElement>("TKxVisiObjectElement");

// The calls below count on the end point being left out, as in GDI: a line from yc - 1 to yc + 2
// covers three pixels.
void Line(TCanvas& canvas, Integer x1, Integer y1, Integer x2, Integer y2) {
  canvas.MoveTo(x1, y1);
  canvas.LineTo(x2, y2);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Horizontal rule

TDocItemClass TKxBreakElement::GetItemClass() const { return kBreakClass; }

void TKxBreakElement::Create(TkxCustomValue* document) {
  TKxwholeLineEle::Create(document);
  StyleNo = kxsBreak;
}

// Colour, style and width go out as decimal numbers in the order ReadHeaderParam takes them; the
// two must change together, or stored documents no longer read.
void TKxBreakElement::GetHeaderParam(TkxCustomValue*, AnsiString& text) {
  text = IntToStr(Integer(Color)) + " " + IntToStr(LineStyle) + " " + IntToStr(LineWidth);
}

// A header that ends before these parameters is valid and gives a rule with no colour of its own,
// style 0 and width 1. Once one number is there, all three must be. They are read into locals
// first, so a failed read leaves the item's fields as they were.
bool TKxBreakElement::ReadHeaderParam(const AnsiString& line, size_t& cursor, TkxCustomValue*) {
  if (cursor >= line.size()) {
    Color = clNone;
    LineStyle = 0;
    LineWidth = 1;
    return true;
  }
  Integer color = 0, style = 0, width = 0;
  if (!ReadIntToken(line, cursor, color) || !ReadIntToken(line, cursor, style) ||
      !ReadIntToken(line, cursor, width))
    return false;
  Color = TColor(color);
  LineStyle = Byte(style);
  LineWidth = Byte(width);
  return true;
}

// A source of another class still passes its shared fields on through the base; the rule's own
// fields then keep their values.
void TKxBreakElement::AssignItem(const TCusDocElement& source) {
  if (auto* s = dynamic_cast<const TKxBreakElement*>(&source)) {
    LineWidth = s->LineWidth;
    Color = s->Color;
    LineStyle = s->LineStyle;
  }
  TKxwholeLineEle::AssignItem(source);
}

// SaveRtf looks the colour up in this table, so the tables have to be filled before the items are
// written. A rule without a colour adds nothing and is written with index 0.
void TKxBreakElement::FillRtfTables(TMyRGBs& colors, TkxIntList*, TkxCustomValue*) {
  if (Color != clNone) colors.AddColor(Integer(Color));
}

bool TKxBreakElement::QueryFlag(Integer trait) const {
  if (trait == 2) return false;
  return TKxwholeLineEle::QueryFlag(trait);
}

bool TKxBreakElement::QueryFlagEx(Integer trait, TFormat* styleSheet) const {
  if (trait == 0) return false;
  return TKxwholeLineEle::QueryFlagEx(trait, styleSheet);
}

// The line count given to the header is 0: nothing of a rule follows its header line.
void TKxBreakElement::SaveToStream(TStream& stream, TkxCustomValue* document, bool,
                                   const AnsiString&, Integer paraNo, Integer) {
  WriteItemHeader(stream, *this, document, false, paraNo, 0, 0);
}

// A rule without its own colour takes that of text style 0, so it follows a change of the style
// sheet. Without a sheet clNone is returned as it is. Only drawing uses this; the RTF and HTML
// output test Color itself.
TColor TKxBreakElement::EffectiveColor(TFormat* styleSheet) const {
  if (Color != clNone || !styleSheet) return Color;
  return styleSheet->kxTextFormats.GetItem(0)->Color;
}

// Draws count nested frames, each one pixel inside the last: left and top edges in the first
// colour, right and bottom in the second. A rectangle lower than count has no room for both, so
// only the first colour is drawn and the sides stay put. On the screen a rule of width 1 gives
// height 0 and a single line; width 2 gives height 1 and a full frame.
void Frame3D(TCanvas& canvas, TRect rect, TColor topLeft, Integer count, TColor bottomRight) {
  // A printer scale below one half rounds to a count of 0, which would draw nothing.
  if (count < 1) count = 1;
  bool full = rect.Bottom - rect.Top >= count;
  for (Integer k = 0; k < count; ++k) {
    canvas.Pen()->SetColor(topLeft);
    canvas.MoveTo(rect.Left, rect.Bottom);
    canvas.LineTo(rect.Left, rect.Top);
    canvas.LineTo(rect.Right, rect.Top);
    if (full) {
      canvas.Pen()->SetColor(bottomRight);
      canvas.LineTo(rect.Right, rect.Bottom);
      canvas.LineTo(rect.Left, rect.Bottom);
      rect = TRect{rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1};
    } else {
      rect = TRect{rect.Left, rect.Top + 1, rect.Right, rect.Bottom - 1};
    }
  }
}

// The rule keeps 5 pixels from both margins and runs 5 pixels below the item's top; Print scales
// the same distances. A style other than 0, 1 or 2 draws nothing but the selection line.
void TKxBreakElement::PaintFullWidth(Integer left, Integer right, Integer top, TCanvas* canvas,
                                     Integer drawState, TFormat* styleSheet, TkxCustomValue*) {
  if (!canvas) return;
  TCanvas& c = *canvas;
  c.Pen()->SetColor(EffectiveColor(styleSheet));
  c.Pen()->SetStyle(psInsideFrame);
  Integer x1 = left + 5, x2 = right - 5, y = top + 5, w = LineWidth;
  switch (LineStyle) {
    case 0:
      c.Pen()->SetWidth(w);
      Line(c, x1, y, x2, y);
      break;
    case 1:
      c.Pen()->SetWidth(1);
      // Subtracting w / 2 above and adding w - w / 2 below keeps the height at exactly w for odd
      // widths too: width 3 runs from y - 1 to y + 2.
      c.Rectangle(x1, y - w / 2, x2, y + w - w / 2);
      break;
    case 2:
      c.Pen()->SetWidth(1);
      // Frame3D draws on its right and bottom edges, whereas Rectangle stops short of them, hence
      // the 1 taken off both sides here.
      Frame3D(c, TRect{x1, y - w / 2, x2 - 1, y + w - w / 2 - 1}, clBtnShadow, 1, clBtnFace);
      break;
    default:
      break;
  }
  // Selection is a plain line of the same width drawn over the rule, so it has to come last. Bit
  // 0x80 picks the active selection colour over the inactive one, and clNone means that no
  // selection is shown.
  if ((drawState & 1) && styleSheet) {
    TColor sel = (drawState & 0x80) ? styleSheet->SelColor : styleSheet->InactiveSelColor;
    if (sel != clNone) {
      c.Pen()->SetColor(sel);
      c.Pen()->SetWidth(w);
      Line(c, x1, y, x2, y);
    }
  }
  // The canvas is shared with the items painted next, so the wide inside-frame pen is put back to
  // a thin solid one.
  c.Pen()->SetWidth(1);
  c.Pen()->SetStyle(psSolid);
}

// Prints what PaintFullWidth shows, with every distance scaled from screen to device pixels and
// the colours passed through the colour mode. At 600 device and 96 screen dots per inch the factor
// is 6.25: the margin of 5 becomes 31 and a rule of width 3 becomes 19. Selection is not printed.
void TKxBreakElement::Print(TCanvas* canvas, Integer x, Integer y, Integer x2, bool, bool,
                            const TDeviceScale* scale, TkxCustomValue* document, TCanvasLine*,
                            Integer colorMode) {
  if (!canvas) return;
  TCanvas& c = *canvas;
  TDeviceScale sc = scale ? *scale : TDeviceScale();
  TFormat* sheet = document ? document->GetStyle() : nullptr;
  c.Pen()->SetColor(ApplyColorMode(EffectiveColor(sheet), colorMode));
  c.Pen()->SetStyle(psInsideFrame);
  c.Pen()->SetMode(pmCopy);
  double ry = double(sc.DevicePpiY) / sc.ScreenPpiY;
  double rx = double(sc.DevicePpiX) / sc.ScreenPpiX;
  Integer dy = RoundToInt(5 * ry), dx = RoundToInt(5 * rx);
  Integer yy = y + dy, w = LineWidth;
  Integer h = RoundToInt(w * ry);
  switch (LineStyle) {
    case 0:
      c.Pen()->SetWidth(h);
      Line(c, x + dx, yy, x2 - dx, yy);
      break;
    case 1:
      c.Pen()->SetWidth(RoundToInt(ry));
      // The lower edge is reckoned from the upper one plus h, so that an odd height loses no pixel
      // to the halving: h of 19 runs from yy - 9 to yy + 10.
      c.Rectangle(x + dx, yy - h / 2, x2 - dx, yy - h / 2 + h);
      break;
    case 2:
      c.Pen()->SetWidth(1);
      Frame3D(c, TRect{x + dx, yy - h / 2, x2 - dx - 1, yy - h / 2 + h - 1},
              ApplyColorMode(clBtnShadow, colorMode), RoundToInt(ry),
              ApplyColorMode(clBtnFace, colorMode));
      break;
    default:
      break;
  }
  c.Pen()->SetStyle(psSolid);
}

// ---------------------------------------------------------------------------------------------
// Tab

TDocItemClass TFormEle::GetItemClass() const { return kTabClass; }

void TFormEle::Create(TkxCustomValue* document) {
  TSquareEle::Create(document);
  StyleNo = kxsTab;
}

// MaxInt in TextStyleNo means that the tab has no style of its own and takes its paragraph's
// default text style. When that is negative, or there is no style sheet, style 0 is used, so the
// result can be handed to the sheet without a further test for the marker.
Integer TFormEle::GetTabStyleNo(TFormat* styleSheet) const {
  if (TextStyleNo != MaxInt) return TextStyleNo;
  Integer def = styleSheet ? styleSheet->kxSegFormats.GetItem(ParaNo)->DefStyleNo : -1;
  return def < 0 ? 0 : def;
}

// The stored number is the raw one, MaxInt included, so a tab that follows its paragraph still
// does so after loading.
void TFormEle::GetHeaderParam(TkxCustomValue*, AnsiString& text) { text = IntToStr(TextStyleNo); }

// A header without the number is valid and leaves TextStyleNo as it is; a number that cannot be
// read fails the item.
bool TFormEle::ReadHeaderParam(const AnsiString& line, size_t& cursor, TkxCustomValue*) {
  if (cursor >= line.size()) return true;
  return ReadIntToken(line, cursor, TextStyleNo);
}

void TFormEle::AssignItem(const TCusDocElement& source) {
  if (auto* s = dynamic_cast<const TFormEle*>(&source)) TextStyleNo = s->TextStyleNo;
  TSquareEle::AssignItem(source);
}

// With no document to convert it, the tab just has its effective style made explicit: MaxInt
// becomes 0, since there is no sheet to ask for the paragraph's default.
void TFormEle::ApplyStyleConversion(TkxCustomValue* document, Integer command, bool) {
  // The document converts the effective style like that of a text run.
  const Integer effective = GetTabStyleNo(document ? document->GetStyle() : nullptr);
  if (document) document->DoConvertItemStyle(this, effective, command);
  else TextStyleNo = effective;
}

// MaxInt is a marker and no index into the usage list, so it is neither marked here nor renumbered
// in RemapStyles. Marking has to come before remapping, which translates the number by the same
// lists.
void TFormEle::MarkUsedStyles(TStyleUsageLists& usage) {
  TSquareEle::MarkUsedStyles(usage);
  if (TextStyleNo != MaxInt) MarkStyleUsed(usage.TextStyles, TextStyleNo);
}

void TFormEle::RemapStyles(const TStyleUsageLists& usage) {
  TSquareEle::RemapStyles(usage);
  if (TextStyleNo != MaxInt) TextStyleNo = RemapStyleNo(usage.TextStyles, TextStyleNo);
}

bool TFormEle::QueryFlag(Integer trait) const {
  if (trait == 4 || trait == 6) return true;
  return TSquareEle::QueryFlag(trait);
}

bool TFormEle::QueryFlagEx(Integer trait, TFormat* styleSheet) const {
  if (trait == 0) return false;
  if (trait == 5) return true;
  return TSquareEle::QueryFlagEx(trait, styleSheet);
}

void TFormEle::SaveToStream(TStream& stream, TkxCustomValue* document, bool, const AnsiString&,
                            Integer paraNo, Integer) {
  WriteItemHeader(stream, *this, document, false, paraNo, 0, 0);
}

// A tab is as high as the font of its effective style, and its descent lines it up with the text
// beside it. It has no width of its own: the draw line gets 0 here, and PaintTab fills whatever
// width the line holds by then. Without a canvas or a sheet only the descent and offset are set,
// to 0.
void TFormEle::CalcSize(Integer, TCanvasLine* drawLine, bool, TCanvas* canvas,
                        TkxCustomValue* document, const TDeviceScale*, Integer& xOffset,
                        Integer& descent, Integer& lineHeight) {
  xOffset = 0;
  TFormat* sheet = document ? document->GetStyle() : nullptr;
  if (!canvas || !sheet) {
    descent = 0;
    return;
  }
  // Print passes the same document flag to ApplyStyle, so the font measured here is the one that
  // is printed.
  bool ppi = (document->GetStateFlags() & 0x1000) != 0;
  sheet->ApplyStyle(*canvas, GetTabStyleNo(sheet), 0, ppi);
  TTextMetric tm = canvas->GetTextMetrics();
  descent = tm.tmDescent;
  lineHeight = tm.tmHeight;
  if (drawLine) {
    drawLine->Height = tm.tmHeight;
    drawLine->Width = 0;
  }
}

// Draws an arrow centred in the tab, its length held between 5 and 10 pixels, so in a narrower tab
// it sticks out at both sides. For a tab from 0 to 20 the length is 10 and xc is 15: the shaft
// covers 15 down to 5. The head is three columns of 3, 5 and 5 pixels behind the tip, mirrored to
// the other end for pointLeft.
void DrawTabMark(TCanvas& canvas, const TRect& rect, TColor color, bool pointLeft) {
  Integer a = std::clamp(rect.Right - rect.Left, 5, 10);
  canvas.Pen()->SetColor(color);
  canvas.Pen()->SetWidth(1);
  canvas.Pen()->SetStyle(psSolid);
  Integer xc = (rect.Left + rect.Right + a) / 2, yc = (rect.Top + rect.Bottom) / 2;
  Line(canvas, xc, yc, xc - a - 1, yc);
  if (!pointLeft) {
    Line(canvas, xc - 1, yc - 1, xc - 1, yc + 2);
    Line(canvas, xc - 2, yc - 2, xc - 2, yc + 3);
    Line(canvas, xc - 3, yc - 2, xc - 3, yc + 3);
  } else {
    Integer e = xc - a;
    Line(canvas, e + 1, yc - 1, e + 1, yc + 2);
    Line(canvas, e + 2, yc - 2, e + 2, yc + 3);
    Line(canvas, e + 3, yc - 2, e + 3, yc + 3);
  }
}

namespace {

// The underline of an underlined tab style, placed and sized by the font's outline metrics (no
// line when the font gives none), so that it joins the underline of the text beside it.
void DrawTabUnderline(TCanvas& canvas, Integer x, Integer y, Integer width) {
  TOutlineTextMetric otm;
  if (!canvas.GetOutlineTextMetrics(otm)) return;
  TTextMetric tm = canvas.GetTextMetrics();
  // The underline position counts upward from the baseline and is negative below it, so
  // subtracting it moves down; half the thickness then brings the pen to the middle of the line.
  // With ascent 12, position -2 and thickness 1 the line lies at y + 14.
  Integer ly = y + tm.tmAscent - otm.otmsUnderscorePosition + otm.otmsUnderscoreSize / 2;
  canvas.Pen()->SetColor(canvas.Font()->GetColor());
  canvas.Pen()->SetWidth(otm.otmsUnderscoreSize);
  canvas.Pen()->SetStyle(psInsideFrame);
  Line(canvas, x - 1, ly, x + width + 1, ly);
}

}  // namespace

// Shared by Paint and Print. The order matters: the background fill comes first, since it would
// cover the underline, the arrow and the leader. A missing draw line counts as an empty tab, and
// the sheet must not be null; both callers test it.
void TFormEle::PaintTab(TCanvas& canvas, Integer x, Integer y, TCanvasLine* drawLine,
                        TFormat* sheet, Word state, bool printing, Byte colorMode,
                        bool collectionPpi, bool mark, bool markLeft) {
  Integer style = GetTabStyleNo(sheet);
  sheet->ApplyStyleColor(canvas, style, state, printing, colorMode);
  sheet->ApplyStyle(canvas, style, 0, collectionPpi);
  Integer w = drawLine ? drawLine->Width : 0, h = drawLine ? drawLine->Height : 0;
  // Without a background colour nothing is filled, and what lies behind the tab stays visible.
  if (canvas.Brush()->GetColor() != clNone) canvas.FillRect(TRect{x, y, x + w, y + h});
  if (canvas.Font()->GetStyle() & fsUnderline) DrawTabUnderline(canvas, x, y, w);
  if (mark) DrawTabMark(canvas, TRect{x, y, x + w, y + h}, canvas.Font()->GetColor(), markLeft);
  if (!Leader.empty()) {
    sheet->ApplyStyle(canvas, style, 0, collectionPpi);
    Integer l = canvas.TextWidth(Leader);
    // A leader without width would never move px on, and the loop would not end.
    if (l > 0) {
      canvas.Brush()->SetStyle(bsClear);
      // One leader width stays free at each end, so the dots do not touch the text beside them. In
      // a tab 50 wide a leader 10 wide is drawn at 10, 20 and 30.
      for (Integer px = x + l; px + l <= x + w - l; px += l) canvas.TextOut(px, y, Leader);
    }
  }
}

// Translates the item draw bits into the device states that the style's colours are chosen by. Bit
// 0x100 carries the resolution setting that Print takes from the document flags, 0x400 asks for
// the arrow and 0x200 turns it to the left.
void TFormEle::Paint(Integer x, Integer y, TCanvasLine* drawLine, TFormat* styleSheet,
                     Integer drawState, TCanvas* canvas, TkxCustomValue*) {
  if (!canvas || !styleSheet) return;
  TDocOutDeviceStates state = 0;
  if (drawState & 1) state |= dosTarget;
  if (drawState & 0x80) state |= dosSpare1;
  if (drawState & 4) state |= dosOne;
  PaintTab(*canvas, x, y, drawLine, styleSheet, state, false, 0, (drawState & 0x100) != 0,
           (drawState & 0x400) != 0, (drawState & 0x200) != 0);
}

void TFormEle::Print(TCanvas* canvas, Integer x, Integer y, Integer, bool, bool,
                     const TDeviceScale*, TkxCustomValue* document, TCanvasLine* drawItem,
                     Integer colorMode) {
  TFormat* sheet = document ? document->GetStyle() : nullptr;
  if (!canvas || !sheet) return;
  PaintTab(*canvas, x, y, drawItem, sheet, 0, true, Byte(colorMode),
           (document->GetStateFlags() & 0x1000) != 0, false, false);
}

// ---------------------------------------------------------------------------------------------
// Control item

TKxVisiObjectElement::~TKxVisiObjectElement() { delete control_; }

TDocItemClass TKxVisiObjectElement::GetItemClass() const { return kControlClass; }

void TKxVisiObjectElement::Create(TkxCustomValue* document) {
  TSquareEle::Create(document);
  StyleNo = kxsControl;
  Visible = 1;
}

// The new item takes ownership of the control and deletes it in the end, so the caller must not.
// The control gets no parent here; BeforeInsert sees to that.
TKxVisiObjectElement* TKxVisiObjectElement::New(Byte vAlign, TControl* control,
                                                TkxCustomValue* document) {
  auto* item = static_cast<TKxVisiObjectElement*>(kControlClass.Create(document));
  item->VAlign = vAlign;
  item->control_ = control;
  return item;
}

// Deletes the control held so far, so pointers to it are void afterwards. The test for the same
// control matters: without it the item would delete the control it is about to keep. Callers that
// want the new control hosted follow with AdoptControl.
void TKxVisiObjectElement::SetControl(TControl* control) {
  if (control == control_) return;
  delete control_;
  control_ = control;
}

Integer TKxVisiObjectElement::GetWidth(TFormat*) const {
  return control_ ? control_->GetWidth() : 0;
}

Integer TKxVisiObjectElement::GetHeight(TFormat*) const {
  return control_ ? control_->GetHeight() : 0;
}

Integer TKxVisiObjectElement::GetMinWidth(const TDeviceScale* scale, TkxCustomValue*) {
  return scale ? ScreenToDeviceX(GetBoxWidth(), *scale) : GetBoxWidth();
}

// Keeps the window position within 10000 pixels either way while Tag holds the true one: a control
// 25000 pixels down a long document gets a top of 10000.
Integer ControlTagTop(TControl* control) {
  return std::clamp(control->GetTag(), Integer(-10000), Integer(10000));
}

void PlaceControlByTag(TControl* control) { control->SetTop(ControlTagTop(control)); }

void TKxVisiObjectElement::SetPosition(Integer x, Integer y, bool show) {
  if (!control_) return;
  // The top in document coordinates travels in Tag; shown, the control is placed from it.
  control_->SetLeft(x + Spacing);
  control_->SetTag(y + Spacing);
  // When the control is not to be shown yet, its new place is kept in Tag alone and its top stays
  // where it was until PlaceControlByTag is called.
  if (show) PlaceControlByTag(control_);
  // A control that AdoptControl hid appears again here, unless the item itself is set to
  // invisible.
  control_->SetVisible(Visible != 0);
}

// The first test keeps a null argument from matching an item that has no control.
bool TKxVisiObjectElement::OwnsControl(const TControl* control) const {
  return control && control == control_;
}

// A control without a window cannot take the focus and drops out at the cast; CanFocus rules out a
// window that is hidden or disabled.
void TKxVisiObjectElement::FocusControl() {
  if (auto* w = dynamic_cast<TWinControl*>(control_); w && w->CanFocus()) w->SetFocus();
}

bool TKxVisiObjectElement::QueryFlag(Integer trait) const {
  switch (trait) {
    case 1: return control_ != nullptr;
    case 3: case 7: case 9: return true;
    case 5: return true;  // its text comes as UTF-16 when asked for (an edit box's text)
    case 8: return Resizable != 0;
    default: return TSquareEle::QueryFlag(trait);
  }
}

bool TKxVisiObjectElement::QueryFlagEx(Integer trait, TFormat* styleSheet) const {
  // True when the Tab key can stop at the control: it has a window, is a tab stop and can take the
  // focus now.
  if (trait == 2) {
    auto* w = dynamic_cast<TWinControl*>(control_);
    return w && w->GetTabStop() && w->CanFocus();
  }
  return TSquareEle::QueryFlagEx(trait, styleSheet);
}

TCanvasLine* TKxVisiObjectElement::CreateDrawItem(const TDeviceScale* scale,
                                                   TkxCustomValue* document) {
  // A control with a minimum height on the page may be split between pages, and needs a draw item
  // that keeps its slices; PrintToBitmap reads them back from it.
  if (MinHeightOnPage != 0 && QueryFlagEx(0, nullptr))
    return new TKxGrasPrintC(this, scale ? *scale : TDeviceScale());
  return TSquareEle::CreateDrawItem(scale, document);
}

// Hides the control before giving it a parent, so that it does not flash up at its old place;
// SetPosition shows it. Without a document the parent is cleared.
void TKxVisiObjectElement::AdoptControl(TControl* control, TkxCustomValue* document) {
  if (!control) return;
  control->SetVisible(false);
  control->SetParent(document ? document->GetHostControl() : nullptr);
}

void TKxVisiObjectElement::BeforeInsert(TkxCustomValue* document, AnsiString& text) {
  AdoptControl(control_, document);
  TSquareEle::BeforeInsert(document, text);
}

// The control loses its parent but stays with the item, so that AfterRestore can host the same
// control again. The document is told while the control still exists.
void TKxVisiObjectElement::BeforeRemove(Integer itemNo, TkxCustomValue* document, void* record) {
  if (control_) control_->SetParent(nullptr);
  if (document) document->DoControlAction(2, itemNo, control_);
  TSquareEle::BeforeRemove(itemNo, document, record);
}

void TKxVisiObjectElement::AfterRestore(Integer itemNo, TkxCustomValue* document) {
  if (!document) return;
  document->DoControlAction(3, itemNo, control_);
  if (control_) control_->SetParent(document->GetHostControl());
}

// The control itself is not copied: two items holding one control would both delete it.
void TKxVisiObjectElement::AssignItem(const TCusDocElement& source) {
  if (auto* s = dynamic_cast<const TKxVisiObjectElement*>(&source)) {
    Resizable = s->Resizable;
    Visible = s->Visible;
  }
  TSquareEle::AssignItem(source);
}

// Only the spacing beneath the control hangs below the baseline.
void TKxVisiObjectElement::CalcSize(Integer, TCanvasLine*, bool, TCanvas*, TkxCustomValue*,
                                    const TDeviceScale*, Integer& xOffset, Integer& descent,
                                    Integer&) {
  descent = Spacing;
  xOffset = 0;
}

void TKxVisiObjectElement::GetHeaderParam(TkxCustomValue*, AnsiString& text) {
  text = IntToStr(VAlign);
}

bool TKxVisiObjectElement::ReadHeaderParam(const AnsiString& line, size_t& cursor,
                                           TkxCustomValue*) {
  return ReadVAlignToken(line, cursor, VAlign);
}

// The conditions here and in WritePropLines must match one for one. The count goes into the
// header, and ReadData finds the body by it, so one line too many or too few would make it take
// the wrong line for the control's data. A hidden, resizable control adds 2 to the base count.
Integer TKxVisiObjectElement::GetPropLineCount() const {
  return TSquareEle::GetPropLineCount() + (MinHeightOnPage > 0) + (Resizable != 0) +
         (Visible == 0);
}

void TKxVisiObjectElement::WritePropLines(TStream& stream, TkxCustomValue* document) {
  TSquareEle::WritePropLines(stream, document);
  if (MinHeightOnPage > 0) WritePropLine(stream, "minheightonpage", IntToStr(MinHeightOnPage));
  if (Resizable) WritePropLine(stream, "resizable", "1");
  if (!Visible) WritePropLine(stream, "visible", "0");
}

bool TKxVisiObjectElement::SetIntProp(Integer key, Integer value) {
  switch (key) {
    case 9: MinHeightOnPage = value; return true;
    case 11: Resizable = value != 0; return true;
    case 15:
      Visible = value != 0;
      // A control without a parent is left alone; SetPosition applies the flag once it is placed.
      if (control_ && control_->GetParent()) control_->SetVisible(Visible != 0);
      return true;
    default: return TSquareEle::SetIntProp(key, value);
  }
}

bool TKxVisiObjectElement::GetIntProp(Integer key, Integer& value) const {
  switch (key) {
    case 9: value = MinHeightOnPage; return true;
    case 11: value = Resizable; return true;
    case 15: value = Visible; return true;
    default: return TSquareEle::GetIntProp(key, value);
  }
}

// Writes the header, the item text, the class name, the property lines and the control's data. In
// mode 1 the class name and data are left out, and an item without a control always takes that
// mode. With two property lines the count is 3 in mode 1 and 5 otherwise, the data being the last
// of the five.
void TKxVisiObjectElement::SaveToStream(TStream& stream, TkxCustomValue* document,
                                        bool continuesLine, const AnsiString& text,
                                        Integer paraNo, Integer itemNo) {
  Integer mode = control_ ? ItemBodyMode(document, kxnoControlBodies) : 1;
  Integer n = GetPropLineCount();
  WriteItemHeader(stream, *this, document, continuesLine, paraNo, mode == 1 ? n + 1 : n + 3, mode);
  StreamWriteLine(stream, text);
  if (mode != 1) StreamWriteLine(stream, control_->ClassName());
  WritePropLines(stream, document);
  if (mode == 1) return;
  // Actions 5 and 6 bracket the writing of the control's data, so the document can act on the
  // control before and after it.
  if (document) document->DoControlAction(5, itemNo, control_);
  if (mode == 2)
    WriteComponentBlock(stream, control_);
  else
    StreamWriteLine(stream, ComponentToHex(control_));
  if (document) document->DoControlAction(6, itemNo, control_);
}

// Called for one line of the record at a time, with LineIndex counting from 0 after the header.
// The lines come in the order SaveToStream writes them, and False stops the reading of the item.
bool TKxVisiObjectElement::ReadData(const AnsiString& line, TkxCustomValue* document,
                                    TItemRecordRead& read) {
  Integer k = read.LineIndex;
  TWinControl* host = document ? document->GetHostControl() : nullptr;
  // The record holds no control, only the item text, and the document is asked to supply one by
  // it. If it gives none the item stays without a control, and its remaining lines are still read
  // as properties.
  if (read.BodyMode == 1) {
    if (k == 0) {
      read.ItemText = line;
      if (document) {
        TControl* c = document->DoControlNeeded(line, Tag);
        if (c) {
          SetControl(c);
          AdoptControl(c, document);
        }
      }
      return true;
    }
    ReadPropLine(*this, line);
    return true;
  }
  if (k == 0) {
    read.ItemText = line;
  } else if (k == read.LineCount - 1) {
    // The last line is the control's data, read into the control that the class name line made.
    read.State = 3;
    TComponent* component = control_;
    bool ok = read.BodyMode == 2 ? ReadComponentFromBinary(line, component, "", host)
                                 : ReadComponentFromHex(line, component, "", host);
    if (!ok) {
      // What the failed read left is no use.
      SetControl(nullptr);
      // Damaged data in text form fails the item at once, with no warning; in the binary form the
      // document's options may let the item pass without its control.
      if (read.BodyMode == 0) return false;
      AddReadWarning(document, kxrwBadControl);
      if (!(document && (document->GetNativeOptions() & kxnoIgnoreBadControl))) return false;
    } else if (!control_) {
      // The data could be read, but the class name had given no control to hold it.
      AddReadWarning(document, kxrwBadControl);
      if (!(document && (document->GetNativeOptions() & kxnoIgnoreBadControl))) return false;
    }
    // The data just read may have set the control to visible; it stays hidden until SetPosition
    // places it.
    if (control_) control_->SetVisible(false);
  } else if (k == 1) {
    // Only a registered control class is created; an unknown name is accepted silently.
    TClass cls = GetClass(line);
    if (cls && cls->InheritsFrom(TComponent::StaticClass())) {
      // The unique_ptr frees an instance that proves to be no control; a control is released from
      // it first, since the item then owns it.
      std::unique_ptr<TPersistent> made(cls->Create(nullptr));
      if (auto* c = dynamic_cast<TControl*>(made.get())) {
        made.release();
        SetControl(c);
        AdoptControl(c, document);
      }
    }
  } else {
    ReadPropLine(*this, line);
  }
  // The last entry is a binary block and no text line, and the reader has to know that before
  // fetching it. With five lines the notice is given at index 3.
  if (read.BodyMode == 2 && k == read.LineCount - 2) read.NextIsBlock = 3;
  return true;
}

namespace {

// The text an edit box (an index box of a form to fill in) shows, as the printed page shows it;
// False for any other control.
bool EditBoxText(TControl* control, WideString& text) {
  // Surrounding blanks are trimmed, so a box holding only spaces counts as empty, and each output
  // format then writes its own form of an empty box.
  auto* edit = dynamic_cast<TCustomEdit*>(control);
  if (!edit) return false;
  text = Utf8ToWide(Trim(edit->GetText()));
  return true;
}


// An embedded drawing (a site plan) as the picture it prints as, at the size it shows; null for
// any other control, a hidden item or an empty size.
std::unique_ptr<TBitmap> DrawingAsPrinted(TControl* control, bool visible) {
  auto* drawing = dynamic_cast<TEmbeddedDrawingControl*>(control);
  if (!drawing || !visible || control->GetWidth() <= 0 || control->GetHeight() <= 0) return nullptr;
  // The drawing is switched to its printed look just for the picture and back afterwards, or the
  // window would go on showing that look.
  drawing->SetDrawingOnScreen(0);
  std::unique_ptr<TBitmap> picture = ControlToBitmap(*control);
  drawing->SetDrawingOnScreen(1);
  return picture;
}


// An edit box (an index box of a form to fill in) as it prints in the rectangle of its draw line:
// its frame, and its text centred in it in 宋体 of 10 points; a text wider than the box starts
// at the box's left edge and is cut at its right one, as the box shows it on the screen
// (centred, it would begin left of its box and run over the next one).
void PaintEditBoxAsPrinted(TCanvas& c, const TRect& line, const WideString& text) {
  // The box stays one pixel inside the draw line at the left and at the bottom.
  const TRect r{line.Left + 1, line.Top, line.Right, line.Bottom - 1};
  c.Pen()->SetColor(clBlack);
  c.Pen()->SetStyle(psSolid);
  c.Pen()->SetWidth(1);
  c.Brush()->SetStyle(bsClear);
  c.Rectangle(r);
  c.Font()->SetName("宋体");
  c.Font()->SetCharset(DEFAULT_CHARSET);
  c.Font()->SetStyle(0);
  c.Font()->SetColor(clBlack);
  // A height of 10 points at 96 dots per inch is 13.33, rounded to 13; the minus sign asks for the
  // height of the letters without the font's internal leading.
  c.Font()->SetHeight(-RoundToInt(10 * 96 / 72.0));
  const TSize ext = c.TextExtent(text);
  constexpr Integer kInset = 2;
  // Text is centred while it leaves 2 pixels free at each side. In a box 60 wide, a text of 40
  // starts 10 from the left edge, and one of 58 is over the limit of 56 and starts at 2.
  const Integer x = ext.cx <= r.Width() - 2 * kInset ? r.Left + Div(r.Width() - ext.cx, 2) : r.Left + kInset;
  // The clipping must not outlast this box, or the items painted next would be cut off by it.
  const Integer saved = c.SaveDC();
  c.IntersectClipRect(r.Left, r.Top, r.Right, r.Bottom);
  c.TextOut(x, r.Top + Div(r.Height() - ext.cy, 2), text);
  c.RestoreDC(saved);
}

}  // namespace

void TKxVisiObjectElement::PaintAsPrinted(TCanvas& canvas, const TRect& r) {
  if (!control_) return;
  if (WideString text; EditBoxText(control_, text)) {
    PaintEditBoxAsPrinted(canvas, r, text);
    return;
  }
  // A drawing as its page, without the screen's grid; any other control as its window paints
  // it. Either picture is stretched into the draw line.
  std::unique_ptr<TBitmap> picture;
  if (auto* drawing = dynamic_cast<TEmbeddedDrawingControl*>(control_)) {
    picture = std::make_unique<TBitmap>();
    drawing->DrawPrintedPage(*picture);
    // When the drawing yields no page, its window is painted in the printed look instead. True
    // stands for the visible flag, which Paint has tested already.
    if (picture->Empty()) picture = DrawingAsPrinted(control_, true);
  } else {
    picture = ControlToBitmap(*control_);
  }
  if (picture && !picture->Empty()) canvas.StretchDraw(r, picture.get());
}

// On the screen the control's own window paints its content, and only the frames around it are
// drawn here. For a view as printed the content is painted as well, into the draw line or, without
// one, into the control's size with its spacing on both sides.
void TKxVisiObjectElement::Paint(Integer x, Integer y, TCanvasLine* drawLine, TFormat* styleSheet,
                                 Integer drawState, TCanvas* canvas, TkxCustomValue*) {
  if (!canvas || !Visible) return;
  Integer w = GetWidth(), h = GetHeight(), s = Spacing;
  if (drawState & kxpsAsPrinted) {
    PaintAsPrinted(*canvas, drawLine ? TRect{x, y, x + drawLine->Width, y + drawLine->Height}
                                     : TRect{x, y, x + w + 2 * s, y + h + 2 * s});
    return;
  }
  // Printing may have left the drawing in its printed look, so the screen look is set again.
  if (auto* drawing = dynamic_cast<TEmbeddedDrawingControl*>(control_)) drawing->SetDrawingOnScreen(1);
  // The frame of the current item lies one pixel outside the selection frame, so both can be seen
  // at once.
  if ((drawState & 2) && styleSheet && styleSheet->CurrentItemColor != clNone)
    DrawFrameBox(*canvas, styleSheet->CurrentItemColor, x - 1, y - 1, x + w + 2 * s + 1,
             y + h + 2 * s + 1);
  if ((drawState & 1) && styleSheet) {
    TColor sel = (drawState & 0x80) ? styleSheet->SelColor : styleSheet->InactiveSelColor;
    if (sel != clNone) DrawFrameBox(*canvas, sel, x, y, x + w + 2 * s, y + h + 2 * s);
  }
}

bool TKxVisiObjectElement::PrintToBitmap(TBitmap* bitmap, bool, TkxCustomValue*,
                                         Integer sliceIndex, TCanvasLine* drawItem,
                                         TItemPrintHost* printer) {
  if (auto* drawing = dynamic_cast<TEmbeddedDrawingControl*>(control_)) drawing->SetDrawingOnScreen(0);
  if (!Visible || !control_ || !bitmap) return false;
  std::unique_ptr<TBitmap> picture;
  // A handler on the printer takes the place of the default picture; if it returns none, nothing
  // is printed.
  if (printer && printer->OnPaintControl)
    picture = printer->OnPaintControl(control_);
  else
    picture = ControlToBitmap(*control_);
  // For a control split between pages the picture is moved up by the slice's offset: with an
  // offset of 300 it is drawn at -300, and row 300 comes to the top of the bitmap.
  Integer shift = 0;
  if (auto* slicer = dynamic_cast<TKxGrasPrintC*>(drawItem); slicer && sliceIndex >= 0)
    if (TGraphicPrintRect* r = slicer->GetSlice(sliceIndex)) shift = -r->Offset;
  if (!picture) return false;
  if (MinHeightOnPage > 0) {
    bitmap->Canvas()->Draw(0, shift, picture.get());
  } else {
    // An unsplit control may enlarge the bitmap but never shrinks it, and is centred in it. A
    // picture of 120 by 40 in a bitmap of 100 by 50 makes it 120 by 50 and is drawn at 0, 5.
    Integer pw = picture->GetWidth(), ph = picture->GetHeight();
    if (bitmap->GetWidth() < pw || bitmap->GetHeight() < ph)
      bitmap->SetSize(std::max(bitmap->GetWidth(), pw), std::max(bitmap->GetHeight(), ph));
    bitmap->Canvas()->Draw((bitmap->GetWidth() - pw) / 2, (bitmap->GetHeight() - ph) / 2,
                           picture.get());
  }
  return true;
}

// --- Plain text

void TKxBreakElement::SaveText(AnsiString& text, Integer lineWidth, TkxCustomValue*,
                               const std::string&, bool, Integer) {
  // The rule fills the line with hyphens, or with equals signs from width 2 on; a line width of 0
  // or less still gives one character.
  text.assign(size_t(std::max(lineWidth, 1)), LineWidth < 2 ? '-' : '=');
}

void TFormEle::SaveText(AnsiString& text, Integer, TkxCustomValue*, const std::string&, bool,
                        Integer) {
  text = "\t";
}


void TKxVisiObjectElement::SaveText(AnsiString& text, Integer, TkxCustomValue* document,
                                    const std::string&, bool unicode, Integer) {
  text = document && control_ ? document->QueryHostText(control_, 2) : AnsiString();
  // An edit box is written as its text in brackets, the box's frame: "[7]", "[ ]" when empty.
  WideString shown;
  if (text.empty() && EditBoxText(control_, shown)) {
    const WideString boxed = u"[" + (shown.empty() ? WideString(u" ") : shown) + u"]";
    // The text is built as UTF-16 bytes and narrowed to the document's code page only for 8-bit
    // output, so Unicode output loses no letter.
    text = WideToRawString(boxed);
    if (!unicode) text = RawUnicodeToAnsi(document ? document->GetDoOriginIndex() : 0, text);
    return;
  }
  // The document's own text for the control is 8-bit and needs widening when UTF-16 is asked for.
  if (unicode && document) text = AnsiToRawUnicode(document->GetDoOriginIndex(), text);
}

// --- RTF


void TKxBreakElement::SaveRtf(TStream& stream, TkxCustomValue*, const std::string&,
                              const AnsiString&, Integer, double twipsPerPixel, Integer level,
                              TRtfTables* tables) {
  // Index 0 is the automatic colour of an RTF colour table. It serves a rule without a colour, and
  // also one whose colour is not in the table, for which IndexOf gives a negative number.
  Integer colorIndex = 0;
  if (tables && Color != clNone) colorIndex = std::max(tables->Colors.IndexOf(Integer(Color)), 0);
  AnsiString nest = RtfNestingText(level);
  // RTF gets the rule as an empty paragraph in a tiny font with a bottom border. Its thickness is
  // in twips: width 2 at 15 twips per pixel gives 30. The second pard keeps the border from
  // passing to the next paragraph, and the nesting is repeated because pard resets it.
  AnsiString s = "\\pard" + nest + "\\plain\\fs6\\brdrb\\brdrs\\brdrw" +
                 std::to_string(Integer(Round(LineWidth * twipsPerPixel))) + "\\brdrcf" +
                 std::to_string(colorIndex) + "\\par\\pard" + nest;
  stream.WriteBuffer(s.data(), Integer(s.size()));
}

void TFormEle::SaveRtf(TStream& stream, TkxCustomValue*, const std::string&, const AnsiString&,
                       Integer, double, Integer, TRtfTables*) {
  // The blank ends the control word; without it a letter that follows would be read as part of the
  // word. It is counted in the 5 bytes.
  stream.WriteBuffer("\\tab ", 5);
}

void TKxVisiObjectElement::SaveRtf(TStream& stream, TkxCustomValue* document,
                                   const std::string&, const AnsiString&, Integer, double twipsPerPixel,
                                   Integer, TRtfTables*) {
  AnsiString s = document && control_ ? document->QueryHostText(control_, 4) : AnsiString();
  if (!s.empty()) {
    stream.WriteBuffer(s.data(), Integer(s.size()));
    return;
  }
  // An edit box: its text framed by a character border, every letter beyond ASCII as \uN (which
  // every reader takes whatever the font at this place); an empty box as two fixed spaces in
  // the frame.
  if (WideString shown; EditBoxText(control_, shown)) {
    // The braces confine the border to this text, and uc1 tells the reader that one substitute
    // character follows each Unicode letter.
    s = "{\\uc1\\chbrdr\\brdrs\\brdrw10\\brsp20 ";
    if (shown.empty()) s += "\\~\\~";
    // A letter beyond the basic plane takes two UTF-16 units; WideCharAt reports how many it used,
    // and the loop steps on by that number so that no pair is split.
    for (size_t i = 0, units = 1; i < shown.size(); i += units) {
      const char32_t c = WideCharAt(shown, i, &units);
      // Backslash and braces are RTF syntax and would break the group if written bare.
      if (c == '\\' || c == '{' || c == '}')
        s += AnsiString("\\") + char(c);
      else if (c >= 0x20 && c < 0x7F)
        s += char(c);
      else
        s += RtfUnicodeLetter(c);
    }
    s += "}";
    stream.WriteBuffer(s.data(), Integer(s.size()));
    return;
  }
  // No other program reads a drawing: a site plan goes as the picture it prints as, a PNG at
  // the size it shows, so every reader shows it (ours reads it back as a picture).
  std::unique_ptr<TBitmap> picture = DrawingAsPrinted(control_, Visible);
  // A control that is neither an edit box nor a drawing, and has no text from the document, leaves
  // nothing in the RTF.
  if (!picture) return;
  TPNGObject encoder;
  encoder.Assign(picture.get());
  // Read from its own bytes, the PNG is unchanged and is written as its file.
  TPNGObject png;
  png.LoadFromBytes(encoder.SaveToBytes());
  WriteRtfPicture(stream, &png, GetWidth(), document ? document->GetRtfOptions() : 0, GetHeight(),
                  twipsPerPixel);
}

// --- HTML

void TKxBreakElement::SaveHtml(TStream& stream, TkxCustomValue* document, THtmlImageNames*,
                               bool cssForm, Integer options, Integer, Integer&,
                               const std::string&, const std::string&, const AnsiString&,
                               Integer itemNo) {
  // The hint attribute carries its own trailing blank, so the tag can be put together the same way
  // with and without it.
  AnsiString title;
  if (document) {
    title = MakeHintAttribute(3, document->GetItemHint(itemNo, Hint));
    if (!title.empty()) title += " ";
    if (options & kxhoUtf8) title = AnsiToUtf8ByCodePage(document->GetDoOriginIndex(), title);
  }
  AnsiString noshade = HtmlBoolAttr("noshade", options);
  AnsiString size = HtmlIntAttr(LineWidth, options);
  AnsiString close = GetEmptyTagClose(options);
  AnsiString s;
  // A colour goes out as a style or as the older color attribute, depending on the options. A rule
  // without one gets neither, so the browser picks the colour; text style 0 is not consulted as it
  // is in drawing.
  if (Color != clNone && (cssForm || (options & kxhoRuleColorStyle)))
    s = "<hr " + noshade + " size=" + size + " " + title + "style=\"{color : " +
        ColorToHtml(Color, false) + "}\"" + close + ">";
  else if (Color == clNone)
    s = "<hr " + noshade + " size=" + size + " " + title + close + ">";
  else
    s = "<hr " + noshade + " size=" + size + " color=" + ColorToHtml(Color, true) + " " + title +
        close + ">";
  stream.WriteBuffer(s.data(), Integer(s.size()));
}

void TFormEle::SaveHtml(TStream& stream, TkxCustomValue* document, THtmlImageNames*, bool,
                        Integer, Integer, Integer&, const std::string&, const std::string&,
                        const AnsiString&, Integer) {
  TFormat* sheet = document ? document->GetStyle() : nullptr;
  Integer spaces = sheet && sheet->SpacesInTab > 0 ? sheet->SpacesInTab : 8;
  // Plain blanks in a row would collapse to one in HTML, so each is paired with a non-breaking
  // one; a pair counts as 2 characters. A leader's length is taken before escaping, since an
  // entity shows as one character.
  AnsiString unit = Leader.empty() ? AnsiString(" &nbsp;") : HtmlEscapeAnsi(Leader, false);
  Integer len = Leader.empty() ? 2 : Integer(Leader.size());
  AnsiString s;
  // Rounds up, so the tab is never narrower than asked: 8 spaces give 4 pairs of blanks, and a
  // leader of three characters is repeated 3 times, 9 in all.
  for (Integer k = 0; k < (spaces + len - 1) / len; ++k) s += unit;
  stream.WriteBuffer(s.data(), Integer(s.size()));
}

void TKxVisiObjectElement::SaveHtml(TStream& stream, TkxCustomValue* document, THtmlImageNames*,
                                    bool, Integer options, Integer pageColor,
                                    Integer& imageCounter, const std::string& imagesPrefix,
                                    const std::string& path, const AnsiString&,
                                    Integer itemNo) {
  AnsiString s = document && control_ ? document->QueryHostText(control_, 3) : AnsiString();
  if (!s.empty()) {
    stream.WriteBuffer(s.data(), Integer(s.size()));
    return;
  }
  // An edit box: its text in a framed box of the control's size, every letter beyond ASCII as a
  // character reference (read so under any page encoding).
  if (WideString shown; EditBoxText(control_, shown)) {
    AnsiString text;
    for (size_t i = 0, units = 1; i < shown.size(); i += units) {
      const char32_t c = WideCharAt(shown, i, &units);
      text += c < 0x80 ? HtmlEscapeAnsi(AnsiString(1, char(c)), false) : HtmlCharReference(Cardinal(c));
    }
    // With border-box sizing the border counts as part of the width and height, so the box comes
    // out at the control's own size.
    s = "<span style=\"display:inline-block;border:1px solid #000000;box-sizing:border-box;width:" +
        std::to_string(GetWidth()) + "px;height:" + std::to_string(GetHeight()) +
        "px;text-align:center;vertical-align:middle;overflow:hidden\">" + (text.empty() ? AnsiString("&nbsp;") : text) +
        "</span>";
    stream.WriteBuffer(s.data(), Integer(s.size()));
    return;
  }
  // A site plan goes as the picture it prints as, a PNG file beside the page at the size it
  // shows: no browser reads a drawing. The host may name its source, as for a picture.
  if (!document) return;
  std::unique_ptr<TBitmap> picture = DrawingAsPrinted(control_, Visible);
  if (!picture) return;
  std::string file;
  // The document's handler can name a file and clear doDefault, and no picture is then saved here.
  // If it clears the flag without naming a file, no tag is written.
  bool doDefault = true;
  document->DoHtmlSaveImage(document, itemNo, doDefault, file, pageColor, path);
  if (doDefault) {
    try {
      if (!document->SaveExportImage(4, imagesPrefix, path, imageCounter,
                                     (options & kxhoOverwriteImages) != 0, pageColor,
                                     picture.get(), file))
        return;
    } catch (const EHtmlPictureNotDrawn& e) {
      // The rest of the contract is written without the plan.
      THtmlExportFiles::NoteLeftOut(e.what());
      // Leaving here also leaves out the tag, so the page does not point to a picture that was
      // never written.
      return;
    }
  }
  if (file.empty()) return;
  s = "<img" + AnsiString(options & kxhoNoBorder ? " border=" + HtmlIntAttr(0, options) : "") +
      " width=" + HtmlIntAttr(GetWidth(), options) + " height=" + HtmlIntAttr(GetHeight(), options) +
      " src=\"" + HtmlEscapeAttr(PathToUrl(file, options, document->GetDoOriginIndex())) + "\"" +
      GetEmptyTagClose(options) + ">";
  stream.WriteBuffer(s.data(), Integer(s.size()));
}

}  // namespace kx
