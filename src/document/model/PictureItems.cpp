/*
 * Implements the document items that show a picture: a picture with its own graphic, an image
 * taken from an image list, and a clickable form of each. The picture items own their graphic and
 * may keep a second display copy of it, which painting prefers; the image list items only refer to
 * a list and an index into it. Each kind is measured in screen pixels, painted, printed, and
 * written as a native record, RTF and HTML. A native record is read back line by line, so the
 * writer's line count and line order must agree with the reader. The clickable kinds add their
 * answers to trait queries and raise the document's jump.
 */
#include "document/model/PictureItems.h"

#include "core/ExportRoutines.h"
#include "core/GraphicRoutines.h"
#include "core/TextRoutines.h"
#include "document/layout/DrawLine.h"
#include "document/layout/PrintSlices.h"
#include "document/layout/RichValue.h"
#include "document/model/CheckBoxName.h"
#include "document/model/CustomValue.h"
#include "document/model/LinkHint.h"
#include "document/output/HtmlOutput.h"
#include "document/output/RtfOutput.h"
#include "document/stream/NativeStream.h"
#include "document/stream/StreamHelpers.h"
#include "document/styles/StyleSheet.h"
#include "platform/controls/ImgList.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/GraphicClasses.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/Picture.h"
#include "platform/graphics/Pictures.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {
const TDocItemClass kPictureClass = DocItemClassOf<TKxPictureEle>("TKxPictureEle");
const TDocItemClass kHotPictureClass = DocItemClassOf<TActivePictureEle>("TActivePictureEle");
const TDocItemClass kBulletClass = DocItemClassOf<TKxBulleElement>("TKxBulleElement");
const TDocItemClass kHotspotClass = DocItemClassOf<TEnteredspotEle>("TEnteredspotEle");

// Painting combines this colour with the picture by a bitwise AND, so it can only darken: a white
// pixel (0xFFFFFF) becomes exactly this colour, while a black one stays black and the picture
// remains recognisable under the tint.
constexpr TColor kSelectionTint = 0xD6A6A5;

// The jump of a hot item in a formatted document; nothing in another document.
void RaiseJump(TkxCustomValue* document, const TCusDocElement& item) {
  // The item stores only its index within the document, and the document adds the number its jumps
  // start from: with FirstJumpNo 10 and JumpIndex 2 the host receives jump 12. A null document
  // fails the cast and raises nothing.
  if (auto* doc = dynamic_cast<TkxCusRichValue*>(document))
    doc->DoJump(doc->FirstJumpNo + item.JumpIndex);
}

bool IsMetafile(const TGraphic* g) { return dynamic_cast<const TMetafile*>(g) != nullptr; }

// Without a document no option bit is set, so the tests for the options that ignore damage fail
// and reading takes its strict path.
Integer NativeOptions(TkxCustomValue* document) {
  return document ? document->GetNativeOptions() : 0;
}

// The graphic of a new picture: a new graphic of the source's class assigned from it.
std::unique_ptr<TGraphic> CopyGraphic(const TGraphic* source) {
  if (!source) return nullptr;
  // Creating the object through the source keeps its concrete class, which later casts to bitmap,
  // icon, JPEG or metafile depend on. A null source gives a null copy, so callers can pass an
  // absent graphic without a test of their own.
  std::unique_ptr<TGraphic> g = source->NewOfSameClass();
  g->Assign(source);
  return g;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// TKxPictureEle

TKxPictureEle::~TKxPictureEle() = default;

TDocItemClass TKxPictureEle::GetItemClass() const { return kPictureClass; }

void TKxPictureEle::Create(TkxCustomValue* document) {
  TSquareEle::Create(document);
  // The inherited Create runs first and the style number is set after it, because a derived kind
  // repeats the pattern: the clickable picture calls this method and then replaces the number with
  // its own. With the order reversed there, it would end up marked as a plain picture.
  StyleNo = kxsPicture;
}

// Goes through the class record so that the new item passes through the virtual Create and gets
// its style number. The item takes over the graphic, and the raw pointer returned belongs to the
// caller.
TKxPictureEle* TKxPictureEle::New(Byte vAlign, std::unique_ptr<TGraphic> graphic,
                                  TkxCustomValue* document) {
  auto* item = static_cast<TKxPictureEle*>(kPictureClass.Create(document));
  item->VAlign = vAlign;
  item->Graphic = std::move(graphic);
  return item;
}

// The display copy is dropped together with the graphic it was made from. Paint prefers the copy
// whenever there is one, so replacing Graphic without this reset would leave the former picture on
// the screen.
void TKxPictureEle::SetGraphic(std::unique_ptr<TGraphic> graphic) {
  DisplayCopy.reset();
  Graphic = std::move(graphic);
}

// An override counts only when it is above zero, and width and height are decided separately. A
// 200 x 100 graphic with a width override of 50 and no height override therefore measures 50 x
// 100. An item with neither override nor graphic measures zero.
Integer TKxPictureEle::GetWidth(TFormat*) const {
  if (WidthOverride > 0) return WidthOverride;
  return Graphic ? Graphic->GetWidth() : 0;
}

Integer TKxPictureEle::GetHeight(TFormat*) const {
  if (HeightOverride > 0) return HeightOverride;
  return Graphic ? Graphic->GetHeight() : 0;
}

// The whole box width is the minimum, since a picture cannot be broken across lines. Without a
// scale the answer is in screen pixels, with one it is in device units.
Integer TKxPictureEle::GetMinWidth(const TDeviceScale* scale, TkxCustomValue*) {
  return scale ? ScreenToDeviceX(GetBoxWidth(), *scale) : GetBoxWidth();
}

bool TKxPictureEle::QueryFlag(Integer trait) const {
  switch (trait) {
    case 1: return Graphic != nullptr;
    case 3: case 4: return true;
    case 5: return true;  // its text comes as UTF-16 when asked for (a check box's caption)
    case 8: return Graphic && !dynamic_cast<const TIcon*>(Graphic.get());
    default: return TSquareEle::QueryFlag(trait);
  }
}

bool TKxPictureEle::QueryFlagEx(Integer trait, TFormat* styleSheet) const {
  // Trait 0 is true for everything except a metafile, an item without a graphic included, because
  // the cast of a null pointer fails. CreateDrawItem relies on this answer when it decides whether
  // the picture may be cut into slices.
  if (trait == 0) return !IsMetafile(Graphic.get());
  return TSquareEle::QueryFlagEx(trait, styleSheet);
}

// Chooses the draw line that can split the picture over pages. That needs a graphic that is no
// metafile, a minimum height on the page, and an unscaled height, because slice offsets are
// applied to the graphic's own rows. For a graphic 400 pixels high, a height override of 400 still
// permits slices, while 200 gives the ordinary draw line.
TCanvasLine* TKxPictureEle::CreateDrawItem(const TDeviceScale* scale, TkxCustomValue* document) {
  bool sizeKept = HeightOverride <= 0 || (Graphic && HeightOverride == Graphic->GetHeight());
  if (QueryFlagEx(0, nullptr) && MinHeightOnPage != 0 && sizeKept)
    return new TKxGrasPrintC(this, scale ? *scale : TDeviceScale());
  return TSquareEle::CreateDrawItem(scale, document);
}

void TKxPictureEle::AssignItem(const TCusDocElement& source) {
  if (auto* s = dynamic_cast<const TKxPictureEle*>(&source)) {
    Alt = s->Alt;
    FileName = s->FileName;
    WidthOverride = s->WidthOverride;
    HeightOverride = s->HeightOverride;
    NoHtmlSize = s->NoHtmlSize;
    Interval = s->Interval;
    // Both graphics are duplicated, not shared: each item owns its graphics and may replace or
    // free them without touching the other item.
    Graphic = CopyGraphic(s->Graphic.get());
    DisplayCopy = CopyGraphic(s->DisplayCopy.get());
  }
  TSquareEle::AssignItem(source);
}

void TKxPictureEle::BeforeRemove(Integer itemNo, TkxCustomValue* document, void* record) {
  // The display copy can be made again from Graphic, so a removed item does not hold on to it. If
  // the item comes back, Paint uses Graphic until UpdatePalette builds another copy.
  DisplayCopy.reset();
  TSquareEle::BeforeRemove(itemNo, document, record);
}

void TKxPictureEle::UpdatePalette(Integer mode, bool forceRecreate, void* palette, void*) {
  // Colours are true colour on every device here: a palette only decides whether a display copy
  // is kept, which paints as the graphic does.
  bool keep = (mode == 2 || mode == 3) && !forceRecreate && palette != nullptr;
  if (!keep) {
    DisplayCopy.reset();
    return;
  }
  // A copy that exists is left as it is, so it does not follow changes made to Graphic afterwards;
  // SetGraphic is the way to replace the picture and discard the copy together.
  if (DisplayCopy || !Graphic) return;
  // In mode 3 a JPEG is decoded once into a bitmap, so that Paint can copy pixels from the
  // bitmap's canvas. In mode 2, and for other classes, the copy has the class of the original.
  if (mode == 3 && dynamic_cast<TJPEGImage*>(Graphic.get())) {
    auto bmp = std::make_unique<TBitmap>();
    bmp->Assign(Graphic.get());
    DisplayCopy = std::move(bmp);
  } else {
    DisplayCopy = CopyGraphic(Graphic.get());
  }
}

void TKxPictureEle::GetHeaderParam(TkxCustomValue*, AnsiString& text) { text = IntToStr(VAlign); }

bool TKxPictureEle::ReadHeaderParam(const AnsiString& line, size_t& cursor, TkxCustomValue*) {
  return ReadVAlignToken(line, cursor, VAlign);
}

// SaveToStream puts this number into the record header before it writes the lines, and ReadData
// finds the body by counting. Each condition here must therefore match one in WritePropLines; a
// new property has to be added to both, or the reader takes a property line for the body or the
// reverse.
Integer TKxPictureEle::GetPropLineCount() const {
  Integer n = TSquareEle::GetPropLineCount();
  n += (WidthOverride > 0) + (HeightOverride > 0) + (MinHeightOnPage > 0) + (NoHtmlSize != 0) +
       (Interval > 0);
  // A transparent bitmap writes its flag and its mode, two lines, and a third with the colour only
  // when the mode is fixed. An opaque bitmap or any other graphic adds none.
  if (auto* b = dynamic_cast<TBitmap*>(Graphic.get()); b && b->GetTransparent())
    n += b->GetTransparentMode() == tmFixed ? 3 : 2;
  n += !FileName.empty();
  n += !Alt.empty();
  return n;
}

void TKxPictureEle::WritePropLines(TStream& stream, TkxCustomValue* document) {
  TSquareEle::WritePropLines(stream, document);
  if (WidthOverride > 0) WritePropLine(stream, "width", IntToStr(WidthOverride));
  if (HeightOverride > 0) WritePropLine(stream, "height", IntToStr(HeightOverride));
  if (MinHeightOnPage > 0) WritePropLine(stream, "minheightonpage", IntToStr(MinHeightOnPage));
  if (NoHtmlSize) WritePropLine(stream, "nohtmlsize", "1");
  if (Interval > 0) WritePropLine(stream, "ainterval", IntToStr(Interval));
  if (auto* b = dynamic_cast<TBitmap*>(Graphic.get()); b && b->GetTransparent()) {
    WritePropLine(stream, "transparent", "1");
    WritePropLine(stream, "tmode", IntToStr(Integer(b->GetTransparentMode())));
    if (b->GetTransparentMode() == tmFixed)
      WritePropLine(stream, "tcolor", IntToStr(Integer(b->GetTransparentColor())));
  }
  if (!FileName.empty()) WritePropLine(stream, "filename", FileName);
  if (!Alt.empty()) WritePropLine(stream, "alt", Alt);
}

// Keys 6 to 8 change the bitmap itself, so they are refused unless the item already holds one. In
// a record with a body this works because the class line, which creates the graphic, comes before
// the property lines.
bool TKxPictureEle::SetIntProp(Integer key, Integer value) {
  auto* bmp = dynamic_cast<TBitmap*>(Graphic.get());
  switch (key) {
    case 4: WidthOverride = value; return true;
    case 5: HeightOverride = value; return true;
    case 6:
      if (!bmp) return false;
      bmp->SetTransparent(value != 0);
      return true;
    case 7:
      if (!bmp) return false;
      // Only the value 1 selects the fixed mode; all other numbers fall back to the automatic one,
      // so an unknown number in a record does no harm.
      bmp->SetTransparentMode(value == 1 ? tmFixed : tmAuto);
      return true;
    case 8:
      if (!bmp) return false;
      bmp->SetTransparentColor(TColor(value));
      return true;
    case 9: MinHeightOnPage = value; return true;
    case 13: NoHtmlSize = value != 0; return true;
    case 14: Interval = value; return true;
    default: return TSquareEle::SetIntProp(key, value);
  }
}

// Mirrors SetIntProp key by key. For the bitmap keys of an item without a bitmap it answers false
// and leaves the value untouched, so callers must look at the result before using the value.
bool TKxPictureEle::GetIntProp(Integer key, Integer& value) const {
  auto* bmp = dynamic_cast<TBitmap*>(Graphic.get());
  switch (key) {
    case 4: value = WidthOverride; return true;
    case 5: value = HeightOverride; return true;
    case 6:
      if (!bmp) return false;
      value = bmp->GetTransparent();
      return true;
    case 7:
      if (!bmp) return false;
      value = Integer(bmp->GetTransparentMode());
      return true;
    case 8:
      if (!bmp) return false;
      value = Integer(bmp->GetTransparentColor());
      return true;
    case 9: value = MinHeightOnPage; return true;
    case 13: value = NoHtmlSize; return true;
    case 14: value = Interval; return true;
    default: return TSquareEle::GetIntProp(key, value);
  }
}

bool TKxPictureEle::SetStrProp(Integer key, const AnsiString& value) {
  switch (key) {
    case 2:
      Alt = value;
      return true;
    case 3:
      // The host is asked by name only while a property line of a body-less record is being read,
      // which is when readingDocument_ is set. Setting the file name at other times just stores
      // it, and a picture already obtained from the item text is not replaced.
      FileName = value;
      // A picture not stored in the stream is asked for again by its file name.
      if (readingDocument_ && !Graphic && !FileName.empty())
        AskForPicture(readingDocument_, FileName);
      return true;
    default:
      return TSquareEle::SetStrProp(key, value);
  }
}

bool TKxPictureEle::GetStrProp(Integer key, AnsiString& value) const {
  switch (key) {
    case 2: value = Alt; return true;
    case 3: value = FileName; return true;
    default: return TSquareEle::GetStrProp(key, value);
  }
}

void TKxPictureEle::SaveToStream(TStream& stream, TkxCustomValue* document, bool continuesLine,
                                 const AnsiString& text, Integer paraNo, Integer) {
  // Mode 1 means a record without a body, and an item without a graphic is forced into it, so the
  // later steps can dereference Graphic freely. The header announces the item text and the
  // properties, plus the class name and the body in the other modes: with 2 property lines that is
  // 3 lines in mode 1 and 5 otherwise.
  Integer mode = Graphic ? ItemBodyMode(document, kxnoPictureBodies) : 1;
  Integer n = GetPropLineCount();
  WriteItemHeader(stream, *this, document, continuesLine, paraNo, mode == 1 ? n + 1 : n + 3, mode);
  StreamWriteLine(stream, text);
  if (mode != 1) StreamWriteLine(stream, Graphic->ClassName());
  WritePropLines(stream, document);
  if (mode == 2)
    WriteGraphicBlock(stream, *Graphic);
  else if (mode == 0)
    StreamWriteLine(stream, GraphicToHex(*Graphic));
}

void TKxPictureEle::AskForPicture(TkxCustomValue* document, const AnsiString& name) {
  if (!document) return;
  // The item's tag goes along with the name to help the host find the picture. When the host
  // returns nothing, the present graphic stays.
  std::unique_ptr<TGraphic> g = document->DoPictureNeeded(name, Tag);
  if (g) SetGraphic(std::move(g));
}

bool TKxPictureEle::ReadData(const AnsiString& line, TkxCustomValue* document,
                             TItemRecordRead& read) {
  Integer k = read.LineIndex;
  if (read.BodyMode == 1) {
    if (k == 0) {
      read.ItemText = line;
      AskForPicture(document, line);
      return true;
    }
    // SetStrProp has no document parameter, so the document is lent to it through this field for
    // the length of one property line. It is cleared straight afterwards, so that a later change
    // of the file name does not call the host.
    readingDocument_ = document;
    ReadPropLine(*this, line);
    readingDocument_ = nullptr;
    return true;
  }
  if (k == 0) {
    read.ItemText = line;
  } else if (k == read.LineCount - 1) {
    // The body.
    read.State = 3;
    // No graphic is here when the class name was unknown and the options let the read go on. The
    // body is then passed over and the item stays without a picture.
    if (!Graphic) return true;
    try {
      if (read.BodyMode == 2) {
        GraphicFromBytes(line, *Graphic);
      } else {
        // Broken hexadecimal fails the read; bytes that are no picture do not.
        TMemoryStream ms;
        if (!HexToStream(line, ms)) return false;
        ms.SetPosition(0);
        Graphic->LoadFromStream(ms);
      }
    } catch (const Exception&) {
      // Bytes that cannot be loaded do not end the read: the style sheet's picture for invalid
      // graphics is copied in their place and a warning is recorded. Without a style sheet or such
      // a picture the item is left with no graphic at all.
      TFormat* sheet = document ? document->GetStyle() : nullptr;
      TPicture* badPicture = sheet ? sheet->GetInvalidPicture() : nullptr;
      TGraphic* bad = badPicture ? badPicture->GetGraphic() : nullptr;
      SetGraphic(CopyGraphic(bad));
      AddReadWarning(document, kxrwInvalidPicture);
    }
  } else if (k == 1) {
    // The class must be known before the body arrives, because the body is loaded into an object
    // of that class. An unknown name is recorded as a warning, and ends the read unless the option
    // to ignore it is set.
    std::unique_ptr<TGraphic> g = CreateGraphicByName(line);
    if (g) {
      SetGraphic(std::move(g));
    } else {
      AddReadWarning(document, kxrwBadPictureClass);
      if (!(NativeOptions(document) & kxnoIgnoreBadPictureClass)) return false;
    }
  } else {
    ReadPropLine(*this, line);
  }
  if (read.BodyMode == 2 && k == read.LineCount - 2) read.NextIsBlock = 3;
  return true;
}

void TKxPictureEle::DrawGraphicIn(TCanvas& canvas, TGraphic& graphic, const TRect& rect) {
  try {
    // A metafile replays drawing commands that may reach outside its bounds, so it is clipped to
    // the rectangle. Other graphics are stretched into the rectangle and need no clip.
    if (IsMetafile(&graphic)) {
      Integer saved = canvas.SaveDC();
      canvas.IntersectClipRect(rect.Left, rect.Top, rect.Right, rect.Bottom);
      canvas.StretchDraw(rect, &graphic);
      canvas.RestoreDC(saved);
    } else {
      canvas.StretchDraw(rect, &graphic);
    }
  } catch (const Exception&) {
    // A graphic that cannot paint shows nothing.
  }
}

// Paints in layers: the picture, the frame of the current item, then the selection. The box runs
// from x, y and includes the spacing on both sides, while the picture itself starts one spacing
// further in. Bit 1 of the state draws the selection, bit 2 the current item's frame, and bit 0x80
// picks the selection's frame colour.
void TKxPictureEle::Paint(Integer x, Integer y, TCanvasLine*, TFormat* styleSheet,
                          Integer drawState, TCanvas* canvas, TkxCustomValue*) {
  if (!canvas) return;
  Integer w = GetWidth(), h = GetHeight(), s = Spacing;
  Integer px = x + s, py = y + s;
  // With an override on the item the graphic is stretched to the item's size; without one, the
  // graphic being drawn gives its own size, which may be the display copy's.
  auto ownRect = [&](const TGraphic& g) {
    return HasOverride() ? TRect{px, py, px + w, py + h}
                         : TRect{px, py, px + g.GetWidth(), py + g.GetHeight()};
  };
  if (DisplayCopy) {
    if (auto* bmp = dynamic_cast<TBitmap*>(DisplayCopy.get())) {
      // The copy mode belongs to the canvas and lasts beyond this call, so it is set to a plain
      // copy for the bitmap and then put back for whatever is painted next.
      TCopyMode old = canvas->CopyMode;
      canvas->CopyMode = SRCCOPY;
      canvas->CopyRect(ownRect(*bmp), bmp->Canvas(), TRect{0, 0, bmp->GetWidth(), bmp->GetHeight()});
      canvas->CopyMode = old;
    } else {
      DrawGraphicIn(*canvas, *DisplayCopy, ownRect(*DisplayCopy));
    }
  } else if (Graphic) {
    DrawGraphicIn(*canvas, *Graphic, ownRect(*Graphic));
  }
  // This frame lies one pixel outside the box, so the selection painted afterwards does not cover
  // it. At x = 10 with width 20 and spacing 2, the box runs from 10 to 34 and the frame from 9 to
  // 35.
  if ((drawState & 2) && styleSheet && styleSheet->CurrentItemColor != clNone)
    DrawFrameBox(*canvas, styleSheet->CurrentItemColor, x - 1, y - 1, x + w + 2 * s + 1,
             y + h + 2 * s + 1);
  if (drawState & 1) {
    TColor pen = (drawState & 0x80) ? TColor(0xFF0000)
                                    : (styleSheet ? styleSheet->InactiveSelColor : clNone);
    // A check-box picture (tag 1) shows its state, never a tint or a frame.
    if (Tag.AsInteger() != 1) {
      TBitmap tint(w + 2 * s, h + 2 * s);
      tint.Canvas()->Brush()->SetColor(kSelectionTint);
      tint.Canvas()->Brush()->SetStyle(bsSolid);
      tint.Canvas()->FillRect(TRect{0, 0, w + 2 * s, h + 2 * s});
      TCopyMode old = canvas->CopyMode;
      canvas->CopyMode = SRCAND;
      canvas->CopyRect(TRect{x, y, x + w + 2 * s, y + h + 2 * s}, tint.Canvas(),
                       TRect{0, 0, w + 2 * s, h + 2 * s});
      canvas->CopyMode = old;
      if (pen != clNone) DrawFrameBox(*canvas, pen, x, y, x + w + 2 * s, y + h + 2 * s);
    }
  }
}

void TKxPictureEle::Print(TCanvas* canvas, Integer x, Integer y, Integer, bool, bool,
                          const TDeviceScale* scale, TkxCustomValue*, TCanvasLine*, Integer) {
  if (!canvas || !Graphic) return;
  TDeviceScale sc = scale ? *scale : TDeviceScale();
  // Sizes and spacing are converted separately for each axis, as a device may have different
  // resolutions across and down. The printed picture comes from Graphic, never from the display
  // copy.
  Integer w = ScreenToDeviceX(GetWidth(), sc), h = ScreenToDeviceY(GetHeight(), sc);
  Integer sx = ScreenToDeviceX(Spacing, sc), sy = ScreenToDeviceY(Spacing, sc);
  Integer saved = canvas->SaveDC();
  TRect r{x + sx, y + sy, x + sx + w, y + sy + h};
  canvas->IntersectClipRect(r.Left, r.Top, r.Right, r.Bottom);
  try {
    canvas->StretchDraw(r, Graphic.get());
  } catch (const Exception&) {
  }
  // Restoring comes after the catch, so the clip is lifted even when the graphic failed to draw
  // and the items printed next are not cut off by it.
  canvas->RestoreDC(saved);
}

bool TKxPictureEle::PrintToBitmap(TBitmap* bitmap, bool useDisplayCopy, TkxCustomValue*,
                                  Integer sliceIndex, TCanvasLine* drawItem, TItemPrintHost*) {
  if (!bitmap || !Graphic) return true;
  Integer shift = 0;
  auto* slicer = dynamic_cast<TKxGrasPrintC*>(drawItem);
  bool slice = slicer && sliceIndex >= 0;
  // A slice shows part of the graphic by moving the drawing up: with an offset of 300 the graphic
  // is drawn at y = -300, so its row 300 lands in the bitmap's top row and what lies above falls
  // outside.
  if (slice)
    if (TGraphicPrintRect* r = slicer->GetSlice(sliceIndex)) shift = r->Offset;
  TCanvas& c = *bitmap->Canvas();
  TGraphic* shown = useDisplayCopy && DisplayCopy ? DisplayCopy.get() : Graphic.get();
  try {
    if (!HasOverride()) {
      c.Draw(0, -shift, shown);
    } else if (useDisplayCopy && DisplayCopy) {
      c.StretchDraw(TRect{0, -shift, bitmap->GetWidth(), bitmap->GetHeight() - shift}, shown);
    } else if (GetWidth() == Graphic->GetWidth() && GetHeight() == Graphic->GetHeight()) {
      c.StretchDraw(TRect{0, -shift, bitmap->GetWidth(), bitmap->GetHeight() - shift},
                    Graphic.get());
    } else {
      // The overrides change the size: the bitmap takes the graphic's own size.
      Integer nh = slice ? bitmap->GetHeight() : Graphic->GetHeight();
      // A transparent graphic lets the bitmap's present content show through, so that content is
      // saved and stretched to the new size before the graphic is drawn over it. The canvas is
      // fetched from the bitmap again after the resize instead of using the earlier reference.
      if (Graphic->GetTransparent()) {
        TBitmap old;
        old.Assign(bitmap);
        bitmap->SetSize(Graphic->GetWidth(), nh);
        bitmap->Canvas()->StretchDraw(TRect{0, 0, Graphic->GetWidth(), nh}, &old);
      } else {
        bitmap->SetSize(Graphic->GetWidth(), nh);
      }
      bitmap->Canvas()->Draw(0, -shift, Graphic.get());
    }
  } catch (const Exception&) {
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// TActivePictureEle

TDocItemClass TActivePictureEle::GetItemClass() const { return kHotPictureClass; }

void TActivePictureEle::Create(TkxCustomValue* document) {
  TKxPictureEle::Create(document);
  // Must follow the inherited Create, which has just set the plain picture's style number.
  StyleNo = kxsHotPicture;
}

TActivePictureEle* TActivePictureEle::New(Byte vAlign, std::unique_ptr<TGraphic> graphic,
                                          TkxCustomValue* document) {
  auto* item = static_cast<TActivePictureEle*>(kHotPictureClass.Create(document));
  item->VAlign = vAlign;
  item->Graphic = std::move(graphic);
  return item;
}

bool TActivePictureEle::QueryFlagEx(Integer trait, TFormat* styleSheet) const {
  // These traits hold for a clickable picture whatever its graphic; the others keep the plain
  // picture's answers.
  if (trait == 1 || trait == 2 || trait == 4) return true;
  return TKxPictureEle::QueryFlagEx(trait, styleSheet);
}

void TActivePictureEle::ExecuteJump(TkxCustomValue* document) { RaiseJump(document, *this); }

// ---------------------------------------------------------------------------------------------
// TKxBulleElement

TDocItemClass TKxBulleElement::GetItemClass() const { return kBulletClass; }

void TKxBulleElement::Create(TkxCustomValue* document) {
  TSquareEle::Create(document);
  StyleNo = kxsBullet;
}

Integer TKxBulleElement::GetWidth(TFormat*) const { return ImageList ? ImageList->GetWidth() : 0; }

Integer TKxBulleElement::GetHeight(TFormat*) const {
  return ImageList ? ImageList->GetHeight() : 0;
}

Integer TKxBulleElement::GetMinWidth(const TDeviceScale* scale, TkxCustomValue*) {
  return scale ? ScreenToDeviceX(GetBoxWidth(), *scale) : GetBoxWidth();
}

bool TKxBulleElement::QueryFlag(Integer trait) const {
  if (trait == 1) return ImageList != nullptr;
  if (trait == 3) return true;
  return TSquareEle::QueryFlag(trait);
}

void TKxBulleElement::AssignItem(const TCusDocElement& source) {
  if (auto* s = dynamic_cast<const TKxBulleElement*>(&source)) {
    ImageList = s->ImageList;
    ImageIndex = s->ImageIndex;
    NoHtmlSize = s->NoHtmlSize;
  }
  TSquareEle::AssignItem(source);
}

// An image list cannot be written into the record, so its tag stands for it and ReadHeaderParam
// asks the document for the list by that tag. A list with tag 3 and image 5 gives "3 5"; no list
// is written as 0.
void TKxBulleElement::GetHeaderParam(TkxCustomValue*, AnsiString& text) {
  text = IntToStr(ImageList ? ImageList->GetTag() : 0) + " " + IntToStr(ImageIndex);
}

// Needs ImageList to be set already, because the index is compared with that list's count: of 4
// images, index 3 passes and 4 does not. A bad index is recorded as a warning, then either fails
// the read or, with the ignoring option, becomes 0. Without a list there is nothing to compare,
// and the index is kept.
bool TKxBulleElement::CheckReadIndex(TkxCustomValue* document, Integer& index) {
  if (!ImageList || index < ImageList->GetCount()) return true;
  AddReadWarning(document, kxrwBadImageIndex);
  if (!(NativeOptions(document) & kxnoIgnoreBadImageIndex)) return false;
  index = 0;
  return true;
}

bool TKxBulleElement::ReadHeaderParam(const AnsiString& line, size_t& cursor,
                                      TkxCustomValue* document) {
  Integer tag = 0, index = 0;
  if (!ReadIntToken(line, cursor, tag) || !ReadIntToken(line, cursor, index)) return false;
  ImageList = document ? document->DoGetImageList(tag) : nullptr;
  if (!CheckReadIndex(document, index)) return false;
  ImageIndex = index;
  return true;
}

Integer TKxBulleElement::GetPropLineCount() const {
  return TSquareEle::GetPropLineCount() + (NoHtmlSize != 0) + !Alt.empty();
}

void TKxBulleElement::WritePropLines(TStream& stream, TkxCustomValue* document) {
  TSquareEle::WritePropLines(stream, document);
  if (NoHtmlSize) WritePropLine(stream, "nohtmlsize", "1");
  if (!Alt.empty()) WritePropLine(stream, "alt", Alt);
}

bool TKxBulleElement::SetIntProp(Integer key, Integer value) {
  if (key != 13) return TSquareEle::SetIntProp(key, value);
  NoHtmlSize = value != 0;
  return true;
}

bool TKxBulleElement::GetIntProp(Integer key, Integer& value) const {
  if (key != 13) return TSquareEle::GetIntProp(key, value);
  value = NoHtmlSize;
  return true;
}

bool TKxBulleElement::SetStrProp(Integer key, const AnsiString& value) {
  if (key != 2) return TSquareEle::SetStrProp(key, value);
  Alt = value;
  return true;
}

bool TKxBulleElement::GetStrProp(Integer key, AnsiString& value) const {
  if (key != 2) return TSquareEle::GetStrProp(key, value);
  value = Alt;
  return true;
}

void TKxBulleElement::SaveToStream(TStream& stream, TkxCustomValue* document, bool continuesLine,
                                   const AnsiString& text, Integer paraNo, Integer) {
  WriteItemHeader(stream, *this, document, continuesLine, paraNo, GetPropLineCount() + 1, 0);
  StreamWriteLine(stream, text);
  WritePropLines(stream, document);
}

bool TKxBulleElement::ReadData(const AnsiString& line, TkxCustomValue*, TItemRecordRead& read) {
  if (read.LineIndex == 0)
    read.ItemText = line;
  else
    ReadPropLine(*this, line);
  return true;
}

void TKxBulleElement::Paint(Integer x, Integer y, TCanvasLine*, TFormat* styleSheet,
                            Integer drawState, TCanvas* canvas, TkxCustomValue*) {
  if (!canvas || !ImageList) return;
  Integer s = Spacing;
  TColor blend = clNone;
  if ((drawState & 1) && styleSheet)
    blend = (drawState & 0x80) ? styleSheet->SelColor : styleSheet->InactiveSelColor;
  // Without a blend colour the image is drawn plainly, otherwise it is drawn as selected with that
  // colour. Bit 4 of the state asks GetImageIndex for the hot image.
  ImageList->DrawEx(canvas, x + s, y + s, GetImageIndex((drawState & 4) != 0),
                    blend == clNone ? dsTransparent : dsSelected, blend, clNone);
  if ((drawState & 2) && styleSheet && styleSheet->CurrentItemColor != clNone)
    DrawFrameBox(*canvas, styleSheet->CurrentItemColor, x, y, x + GetBoxWidth(), y + GetBoxHeight());
}

bool TKxBulleElement::PrintToBitmap(TBitmap* bitmap, bool, TkxCustomValue*, Integer,
                                    TCanvasLine*, TItemPrintHost*) {
  if (bitmap && ImageList) ImageList->Draw(bitmap->Canvas(), 0, 0, ImageIndex);
  return true;
}

// ---------------------------------------------------------------------------------------------
// TEnteredspotEle

TDocItemClass TEnteredspotEle::GetItemClass() const { return kHotspotClass; }

bool TEnteredspotEle::QueryFlagEx(Integer trait, TFormat* styleSheet) const {
  switch (trait) {
    case 1: case 2: case 4: return true;
    // There is a separate hot image only when the two indexes differ, so an item whose hot index
    // equals its normal one answers false.
    case 3: return HotImageIndex != ImageIndex;
    default: return TKxBulleElement::QueryFlagEx(trait, styleSheet);
  }
}

void TEnteredspotEle::AssignItem(const TCusDocElement& source) {
  if (auto* s = dynamic_cast<const TEnteredspotEle*>(&source)) HotImageIndex = s->HotImageIndex;
  TKxBulleElement::AssignItem(source);
}

void TEnteredspotEle::GetHeaderParam(TkxCustomValue* document, AnsiString& text) {
  TKxBulleElement::GetHeaderParam(document, text);
  text += " " + IntToStr(HotImageIndex);
}

bool TEnteredspotEle::ReadHeaderParam(const AnsiString& line, size_t& cursor,
                                      TkxCustomValue* document) {
  if (!TKxBulleElement::ReadHeaderParam(line, cursor, document)) return false;
  // The third number is optional. A header that ends after two, such as "3 5", gives the hot image
  // the same index as the normal one, here 5, and that index has already passed the range check. A
  // number that is present goes through the same check.
  if (cursor >= line.size()) {
    HotImageIndex = ImageIndex;
    return true;
  }
  Integer hot = 0;
  if (!ReadIntToken(line, cursor, hot) || !CheckReadIndex(document, hot)) return false;
  HotImageIndex = hot;
  return true;
}

void TEnteredspotEle::SaveToStream(TStream& stream, TkxCustomValue* document, bool continuesLine,
                                   const AnsiString& text, Integer paraNo, Integer) {
  WriteItemHeader(stream, *this, document, continuesLine, paraNo, 1, 0);
  StreamWriteLine(stream, text);
}

void TEnteredspotEle::ExecuteJump(TkxCustomValue* document) { RaiseJump(document, *this); }

// --- RTF

void TKxPictureEle::SaveRtf(TStream& stream, TkxCustomValue* document, const std::string&,
                            const AnsiString&, Integer, double twipsPerPixel, Integer,
                            TRtfTables*) {
  WriteRtfPicture(stream, Graphic.get(), WidthOverride, document ? document->GetRtfOptions() : 0,
                  HeightOverride, twipsPerPixel);
}

void TKxBulleElement::SaveRtf(TStream& stream, TkxCustomValue* document, const std::string&,
                              const AnsiString&, Integer, double, Integer, TRtfTables*) {
  WriteRtfImageListPicture(stream, ImageList, GetImageIndex(false),
                           document ? document->GetRtfOptions() : 0);
}

// --- HTML

namespace {

AnsiString HtmlVAlignStyle(const TSquareEle& item, Integer height, Integer options) {
  // A shift is written only for items with vertical alignment 0. A relative shift is a percentage
  // of the height, in whole numbers: 25 with height 40 gives 10, and -25 with height 30 gives -7,
  // since the division drops the fraction. An absolute shift is used as it stands.
  if (item.VShift == 0 || height <= 0 || item.VAlign != 0) return AnsiString();
  Integer v = item.VShiftAbs ? item.VShift : item.VShift * height / 100;
  (void)options;
  return "style=\"{vertical-align : " + std::to_string(v) + "}\"";
}

// The item's alternative text escaped for an attribute: its own, else a check box's box and
// caption, the caption whole (a letter the document's code page lacks as a character reference).
AnsiString HtmlAltText(const TCusDocElement& item, const AnsiString& alt, TkxCustomValue* document,
                       Integer itemNo) {
  if (!alt.empty()) return HtmlEscapeAttr(alt);
  // A document code page of 0 stands for the system's ANSI code page. The document is dereferenced
  // here, so the HTML writers return early when they have none.
  const Integer codePage = document->GetDoOriginIndex() == 0 ? CP_ACP : document->GetDoOriginIndex();
  AnsiString a;
  SplitByCodePage(CheckBoxTextW(item, document->GetItemText(itemNo), codePage), codePage,
                  [&a](const AnsiString& bytes, char32_t code) {
                    // The text arrives in pieces: bytes the code page can hold are escaped as
                    // usual, and an empty piece means a letter it lacks, which is written by its
                    // code point.
                    a += bytes.empty() ? HtmlCharReference(code) : HtmlEscapeAttr(bytes);
                  });
  return a;
}

AnsiString HtmlAltAttribute(const AnsiString& escapedAlt, bool cssForm, Integer options,
                            TkxCustomValue* document) {
  // An empty alternative text is left out in the plain form but written as alt="" in the style
  // sheet form.
  if (escapedAlt.empty() && !cssForm) return AnsiString();
  AnsiString a = "alt=\"" + escapedAlt + "\"";
  if (options & kxhoUtf8) a = AnsiToUtf8ByCodePage(document->GetDoOriginIndex(), a);
  return a;
}

AnsiString HtmlTitleAttribute(TkxCustomValue* document, Integer itemNo, const AnsiString& hint,
                              Integer options) {
  // A link's hint gives its tooltip, not its target.
  AnsiString t = MakeHintAttribute(3, LinkHintTitle(document->GetItemHint(itemNo, hint)));
  if (options & kxhoUtf8) t = AnsiToUtf8ByCodePage(document->GetDoOriginIndex(), t);
  return t;
}

void PutText(TStream& stream, const AnsiString& s) {
  if (!s.empty()) stream.WriteBuffer(s.data(), Integer(s.size()));
}

}  // namespace

// Settles the image source in steps, each used only if the earlier ones left room: the source the
// host names, the picture's own file when the options ask for it, and last a file exported from
// the graphic. If no source results, no element is written.
void TKxPictureEle::SaveHtml(TStream& stream, TkxCustomValue* document, THtmlImageNames*,
                             bool cssForm, Integer options, Integer pageColor,
                             Integer& imageCounter, const std::string& imagesPrefix,
                             const std::string& path, const AnsiString&, Integer itemNo) {
  if (!document) return;
  std::string src;
  bool doDefault = true;
  document->DoHtmlSaveImage(document, itemNo, doDefault, src, pageColor, path);
  if (!doDefault) {
    // The host named the picture's source.
  } else if ((options & kxhoUseImageFiles) && !FileName.empty()) {
    // The picture's own file, relative to the output folder ("../" where it lies beside or
    // above it).
    src = path.empty() ? FileName : ExtractRelativePath(path, FileName);
  }
  // Computed before the export because it is needed on both paths: as an attribute of the element,
  // and as the text put in the picture's place when it cannot be drawn.
  const AnsiString alt = HtmlAltText(*this, Alt, document, itemNo);
  // Drawn smaller than shown (a picture shown larger than a page picture is drawn): the page
  // shows it at its size.
  bool scaled = false;
  if (doDefault && src.empty() && Graphic) {
    std::string file;
    try {
      if (document->SaveExportImage(3, imagesPrefix, path, imageCounter,
                                    (options & kxhoOverwriteImages) != 0, pageColor, Graphic.get(),
                                    file, TSize{GetWidth(), GetHeight()}))
        src = file;
    } catch (const EHtmlPictureNotDrawn& e) {
      // The rest of the contract is written: the picture's place holds its alternative text.
      THtmlExportFiles::NoteLeftOut(e.what());
      AnsiString text = alt;
      if (options & kxhoUtf8) text = AnsiToUtf8ByCodePage(document->GetDoOriginIndex(), text);
      PutText(stream, text);
      return;
    }
    Integer w = 0, h = 0;
    if (HtmlPictureIsDrawn(*Graphic)) {
      HtmlPictureDrawSize(GetWidth(), GetHeight(), w, h);
    } else if (auto* jpeg = dynamic_cast<TJPEGImage*>(Graphic.get())) {
      // Written as its file, which may hold more pixels than the picture shows.
      w = jpeg->FileWidth();
      h = jpeg->FileHeight();
    } else {
      w = GetWidth();
      h = GetHeight();
    }
    // Compares the pixels of the written file with the size shown. A JPEG file of 800 x 600 shown
    // at 400 x 300 counts as scaled, and the size is then written, as a browser would otherwise
    // show the file at 800 x 600.
    scaled = w != GetWidth() || h != GetHeight();
  }
  if (src.empty()) return;
  AnsiString align;
  if (VAlign == 1) align = cssForm && (options & kxhoXhtml) ? " align=\"middle\"" : " align=middle";
  std::vector<AnsiString> attrs;
  if (options & kxhoNoBorder) attrs.push_back("border=" + HtmlIntAttr(0, options));
  // The flag that suppresses the size works only against the general size option. A size that
  // comes from an override or from scaling is written regardless, because the file alone would not
  // give it.
  if (((options & kxhoImageSize) && !NoHtmlSize) || HasOverride() || scaled)
    attrs.push_back("width=" + HtmlIntAttr(GetWidth(), options) +
                    " height=" + HtmlIntAttr(GetHeight(), options));
  attrs.push_back(HtmlAltAttribute(alt, cssForm, options, document));
  attrs.push_back(HtmlTitleAttribute(document, itemNo, Hint, options));
  if (cssForm) attrs.push_back(HtmlVAlignStyle(*this, GetHeight(), options));
  PutText(stream, "<img" + align + JoinHtmlAttributes(attrs) + "src=\"" +
                      HtmlEscapeAttr(PathToUrl(src, options, document->GetDoOriginIndex())) +
                      "\"" + GetEmptyTagClose(options) + ">");
}

void TKxPictureEle::SaveText(AnsiString& text, Integer, TkxCustomValue* document,
                             const std::string&, bool unicode, Integer itemNo) {
  // UTF-16 for a UTF-16 writer, the caption whole; else in the document's code page, the
  // caption in GBK (the text writer finds the lost letters and writes UTF-8 instead).
  if (!document) {
    text.clear();
    return;
  }
  const AnsiString& name = document->GetItemText(itemNo);
  // The result is a byte string in both cases, but for a UTF-16 writer its bytes are UTF-16 units,
  // so the caller must handle it according to the flag it passed.
  text = unicode ? WideToRawString(CheckBoxTextW(*this, name, document->GetDoOriginIndex()))
                 : CheckBoxText(*this, name, document->GetDoOriginIndex());
}

void TKxBulleElement::SaveHtml(TStream& stream, TkxCustomValue* document,
                               THtmlImageNames* imageNames, bool cssForm, Integer options,
                               Integer pageColor, Integer& imageCounter,
                               const std::string& imagesPrefix, const std::string& path,
                               const AnsiString&, Integer itemNo) {
  if (!document) return;
  // The normal image is exported, not the hot one. An empty file name means there is nothing to
  // point to, and the element is left out.
  std::string src = HtmlBulletImageFile(document, imageNames, ImageList, GetImageIndex(false),
                                        nullptr, pageColor, options, imageCounter, imagesPrefix,
                                        path, itemNo);
  if (src.empty()) return;
  AnsiString head = options & kxhoNoBorder ? " border=0 " : " ";
  if ((options & kxhoImageSize) && !NoHtmlSize && ImageList)
    head += "width=" + std::to_string(ImageList->GetWidth()) +
            " height=" + std::to_string(ImageList->GetHeight()) + " ";
  std::vector<AnsiString> attrs;
  if (cssForm) attrs.push_back(HtmlVAlignStyle(*this, GetHeight(), options));
  const AnsiString alt = HtmlAltText(*this, Alt, document, itemNo);
  attrs.push_back(HtmlAltAttribute(alt, cssForm, options, document));
  attrs.push_back(HtmlTitleAttribute(document, itemNo, Hint, options));
  if (Spacing > 0)
    attrs.push_back("hspace=" + HtmlIntAttr(Spacing, options) +
                    " vspace=" + HtmlIntAttr(Spacing, options));
  AnsiString joined = JoinHtmlAttributes(attrs);
  // The head already ends in a blank, so the first character of the joined attributes is dropped.
  // The joined text must not be empty, as substr(1) throws on an empty string.
  PutText(stream, "<img" + head + joined.substr(1) + "src=\"" + HtmlEscapeAttr(src) + "\"" +
                      GetEmptyTagClose(options) + ">");
}

}  // namespace kx
