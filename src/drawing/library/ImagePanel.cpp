/*
 * Lays out, paints and edits the blocks of one document as a scrolling grid. Relayout turns the
 * client size into columns_ or rowsPerColumn_ and the scroll ranges; ItemBox and ItemAt both read
 * these counts, so what is drawn and what is hit agree. Selection keeps indexes as text and
 * Carrier the figures they stand for: whoever edits the first calls RebuildCarrier before copy or
 * delete, which work from the second. Painting goes through an off-screen bitmap of the clip area.
 * Changes to the blocks mark or go through the document, which owns them.
 */
#include "drawing/library/ImagePanel.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <type_traits>

#include "platform/controls/Services.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

// The popup menu's items: name and caption.
const char* const kMenuItems[11][2] = {
    {"pi_Cut", "剪切"},   {"pi_Copy", "复制"},         {"pi_Paste", "粘贴"}, {"pi_Seporateor1", "-"},
    {"pi_New", "新建"},   {"pi_Edit", "编辑..."},      {"pi_Del", "删除"},   {"pi_Seporateor2", "-"},
    {"pi_Rename", "重命名"}, {"pi_Seporateor3", "-"}, {"pi_Scale", "间距及缩放系数..."}};

// An empty control used for its position alone: the scroll box shifts its children as it scrolls,
// so after scrolling 106 pixels down the marker's Top is -106.
class TScrollMarker : public TGraphicControl {
 public:
  explicit TScrollMarker(TComponent* owner) : TGraphicControl(owner) {}
};

// Division rounded up, for a not negative: 7 items at 3 to a line give (7 + 2) / 3 = 3 lines, no
// items give 0.
Integer CeilDiv(Integer a, Integer b) { return b > 0 ? (a + b - 1) / b : 0; }

// Darkens a box with diagonal lines: an 8 x 8 pattern (rows 11, 22, 44, 88 hexadecimal) whose
// set bits turn black, combined with the destination by AND.
void HatchRect(TCanvas& c, const TRect& r) {
  static const Byte kRows[4] = {0x11, 0x22, 0x44, 0x88};
  TBitmap pattern;
  pattern.SetSize(8, 8);
  // y % 4 repeats the four rows to fill eight, and 7 - x reads each byte from its highest bit, so
  // that x = 0 is the leftmost pixel.
  for (Integer y = 0; y < 8; ++y)
    for (Integer x = 0; x < 8; ++x)
      pattern.Surface().ScanLine(y)[x] = (kRows[y % 4] >> (7 - x)) & 1 ? 0xFF000000u : 0xFFFFFFFFu;
  // The canvas's brush is kept and put back after the fill, so that the hatch does not carry over
  // into the caller's later drawing.
  TBrush old;
  old.Assign(*c.Brush());
  c.Brush()->SetBitmap(&pattern);
  c.PatBlt(r.Left, r.Top, r.Width(), r.Height(), 0x00A000C9);  // destination AND pattern
  c.SetBrush(old);
}

// Maps a canvas one unit per pixel with the y axis up, the origin at device point (X, Y).
void MapYUp(TCanvas& c, Integer x, Integer y) {
  // The extents only count in a mode that lets them be set, so the mode comes first. With the
  // window origin at 0, logical (10, 20) lands on device (X + 10, Y - 20).
  c.SetMapMode(MM_ANISOTROPIC);
  c.SetWindowExtEx(1, 1);
  c.SetViewportExtEx(1, -1);
  c.SetViewportOrgEx(x, y);
}

}  // namespace

TImagePanel::TImagePanel(TComponent* owner) : TScrollBox(owner), Selection(false) {
  // The room Relayout takes off a line for a scroll bar that is needed but not shown yet.
  barW_ = kScrollBarSize + 1;
  barH_ = kScrollBarSize + 1;
  marker_ = new TScrollMarker(this);
  marker_->SetBounds(0, 0, 0, 0);
  marker_->SetVisible(false);
  marker_->SetParent(this);
  Menu = new TPopupMenu(this);
  // The order of kMenuItems matters: SetItemType, SetMenuMode and MenuPopup address items by
  // position, the rest of the code by name.
  for (const auto& entry : kMenuItems) {
    auto* item = new TMenuItem(Menu);
    item->SetName(entry[0]);
    item->SetCaption(entry[1]);
    if (!item->IsLine()) item->OnClick = [this](TObject* sender) { MenuClick(sender); };
    Menu->Items()->Add(item);
  }
  Menu->OnPopup = [this](TObject*) { MenuPopup(); };
  PopupMenu = Menu;
}

TImagePanel::~TImagePanel() = default;

// Compares without regard to case. The callers use the result unchecked, so every name they pass
// must be in kMenuItems.
TMenuItem* TImagePanel::Item(const char* name) const {
  for (Integer i = 0; i < Menu->Items()->Count(); ++i)
    if (SameText(Menu->Items()->Items(i)->GetName(), name)) return Menu->Items()->Items(i);
  return nullptr;
}

void TImagePanel::SetItemType(TItemType t) {
  itemType_ = t;
  // A hidden first item means that SetMenuMode has hidden the editing commands; the rename entries
  // are then left as they are.
  if (!Menu->Items()->Items(0)->GetVisible()) return;
  Item("pi_Seporateor2")->SetVisible(t == itFill);
  Item("pi_Rename")->SetVisible(t == itFill);
}

void TImagePanel::SetBkdColor(TColor c) {
  bkdColor_ = c;
  Invalidate();
}

// Uses a canvas of its own, so it works outside a paint. The height is part of the cell height, so
// it must be known before Relayout, ItemBox or ItemAt is used.
void TImagePanel::MeasureText() {
  TCanvas c;
  c.SetFont(*GetFont());
  textHeight_ = c.TextHeight(AnsiString("V"));
}

void TImagePanel::SetDocument(TImageDocument* doc) {
  Document = doc;
  if (!doc) return;
  doc->Panel = this;
  MeasureText();
  Relayout();
  Invalidate();
}

void TImagePanel::SetMenuMode(Integer mode) {
  // Positions 0 to 8 run from pi_Cut to pi_Rename; mode 2 leaves position 8, the rename item,
  // visible.
  for (Integer i = 0; i < 9 && i < Menu->Items()->Count(); ++i)
    Menu->Items()->Items(i)->SetVisible(mode == 0 || (mode == 2 && i == 8));
}

// The count is 0 without a document, so a range check against it also guards the use of Document.
Integer TImagePanel::GetItemCount() const { return Document ? Document->Figures->GetCount() : 0; }

void TImagePanel::SelectItem(Integer index) {
  if (index < 0 || index >= GetItemCount()) return;
  FocusIndex = index;
  // Cleared directly and not through ClearSelection, so no cell is invalidated here.
  Selection.Clear();
  Selection.Add(IntToStr(index));
  RebuildCarrier();
}

void TImagePanel::DeselectAll() {
  ClearSelection();
  RebuildCarrier();
}

// Answers -1 for an entry that is not a number; callers check the range before using it.
Integer TImagePanel::SelectedIndex(Integer entry) const { return StrToIntDef(Selection.Get(entry), -1); }

TTxBlock* TImagePanel::GetSelectedBlock() const {
  if (!Document || Selection.Count() == 0) return nullptr;
  // The first entry is the one selected first, not the lowest index: after choosing 5 and then 2
  // this is block 5.
  const Integer i = SelectedIndex(0);
  return i >= 0 && i < GetItemCount() ? Document->Block(i) : nullptr;
}

// ---- layout ----

void TImagePanel::Relayout() {
  if (DisplayMode == dmNone) return;
  const Integer cw = FigureItemWidth + HorzGap, ch = FigureItemHeight + VertGap + textHeight_;
  const Integer n = GetItemCount();
  // Items run in lines across one axis (rows of columns for dmVert, columns of rows for dmHorz);
  // when the lines overflow the other axis and its scroll bar is hidden, the bar's room is taken
  // off before counting again.
  auto fit = [n](Integer room, Integer cell, Integer otherRoom, Integer otherCell, bool barShown, Integer bar,
                 Integer& perLine) {
    // At least one item per line, even when a cell is wider than the room; ItemBox divides by this
    // count.
    auto count = [&] {
      perLine = std::max(1, cell > 0 ? room / cell : 1);
      return CeilDiv(n, perLine);
    };
    // Example: 20 items, cells 112 x 106, client 450 x 300, bar 18. First 4 per line give 5 lines,
    // 530 high and over 300; with 432 left, 3 fit and 7 lines result.
    Integer lines = count();
    // A bar already shown is outside the client size, so its room must not be taken off twice.
    if (lines * otherCell > otherRoom && !barShown) {
      room -= bar;
      lines = count();
    }
    return lines;
  };
  Integer horz, vert;
  if (DisplayMode == dmVert) {
    const Integer rows = fit(ClientWidth(), cw, ClientHeight(), ch, ScrollBarVisible(SB_VERT), barW_, columns_);
    horz = columns_ * cw;
    vert = rows * ch;
  } else {
    const Integer cols = fit(ClientHeight(), ch, ClientWidth(), cw, ScrollBarVisible(SB_HORZ), barH_, rowsPerColumn_);
    horz = cols * cw;
    vert = rowsPerColumn_ * ch;
  }
  // New ranges can show or hide a bar and so resize the client area, which leads back here through
  // Resize; equal ranges end that round.
  if (HorzScrollBar.Range == horz && VertScrollBar.Range == vert) return;
  HorzScrollBar.Range = horz;
  VertScrollBar.Range = vert;
  UpdateScrollBars();
}

TRect TImagePanel::ItemBox(Integer index) const {
  const Integer cw = FigureItemWidth + HorzGap, ch = FigureItemHeight + VertGap + textHeight_;
  Integer c, r;
  // In dmHorz the index runs down a column first, otherwise along a row first.
  if (DisplayMode == dmHorz) {
    c = index / rowsPerColumn_;
    r = index % rowsPerColumn_;
  } else {
    c = index % columns_;
    r = index / columns_;
  }
  // With gaps 12 and 6, text height 14 and 3 columns, item 4 is column 1, row 1: x = 112 + 6 =
  // 118, y = 106 + 6 - 3 = 109.
  const Integer x = c * cw + RoundToInt(HorzGap / 2.0), y = r * ch + VertGap - RoundToInt(VertGap / 2.0);
  return Bounds(x, y, FigureItemWidth, FigureItemHeight);
}

// The whole cell counts as a hit, gaps and label included. The result can lie past the last item,
// so callers compare it with the count. Unscrolled, with cells 112 x 106 and 3 columns, point
// (130, 120) gives 1 * 3 + 1 = 4.
Integer TImagePanel::ItemAt(Integer x, Integer y) const {
  // Panel units: one per pixel from the scrolled origin, y up.
  const Integer px = x - marker_->GetLeft(), py = -(y - marker_->GetTop());
  const Integer cw = FigureItemWidth + HorzGap, ch = FigureItemHeight + VertGap + textHeight_;
  if (cw <= 0 || ch <= 0 || px < 0) return -1;
  const Integer ay = std::abs(py);
  if (DisplayMode == dmHorz) {
    if (ay >= rowsPerColumn_ * ch) return -1;
    return ay / ch + rowsPerColumn_ * (px / cw);
  }
  // Beyond the last column the formula would name an item of the next row, hence -1.
  if (px >= columns_ * cw) return -1;
  return (ay / ch) * columns_ + px / cw;
}

void TImagePanel::InvalidateItem(Integer index) {
  if (index < 0 || index > GetItemCount()) return;
  TRect r = ItemBox(index);
  // The box grows over its side gaps and the label, with 5 pixels to spare, and is then moved by
  // the marker from content to client coordinates.
  r = Rect(r.Left - RoundToInt(HorzGap / 2.0) - 4 - 1, r.Top - 4 - 1, r.Right + HorzGap / 2 + 4 + 1,
           r.Bottom + textHeight_ + 4 + 1);
  InvalidateRect(Rect(r.Left + marker_->GetLeft(), r.Top + marker_->GetTop(), r.Right + marker_->GetLeft(),
                      r.Bottom + marker_->GetTop()));
}

void TImagePanel::Resize() {
  TScrollBox::Resize();
  Relayout();
}

// ---- painting ----

void TImagePanel::Paint() {
  if (!Document) return;
  TCanvas& dc = canvas_;
  TRect clip;
  dc.GetClipBox(clip);
  NormalizeRect(clip, 0);
  if (clip.Width() <= 0 || clip.Height() <= 0) return;
  TMemorySurface bitmap(clip.Width(), clip.Height());
  TCanvas mem(&bitmap);
  mem.SetFont(*GetFont());
  // Subtracting the marker's position turns client into content coordinates: with Top at -106, a
  // clip from 0 to 300 becomes 106 to 406.
  PaintItems(mem, Rect(clip.Left - marker_->GetLeft(), clip.Top - marker_->GetTop(), clip.Right - marker_->GetLeft(),
                       clip.Bottom - marker_->GetTop()));
  dc.BitBlt(clip.Left, clip.Top, clip.Width(), clip.Height(), &mem, 0, 0, SRCCOPY);
  // Measured after the drawing, so a changed font alters the cell height from the next use on.
  MeasureText();
}

void TImagePanel::PaintItems(TCanvas& c, const TRect& clip) {
  // Clip is the painted area in pixels from the scrolled origin; the canvas starts at its corner.
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(bkdColor_);
  c.FillRect(Rect(0, 0, clip.Width(), clip.Height()));
  // At least 1, because the label centring divides by it.
  const Integer blank = std::max(1, c.TextWidth(AnsiString(" ")));
  for (Integer i = 0; i < GetItemCount(); ++i) {
    TTxBlock* block = Document->Block(i);
    // A list entry that is not a block leaves its cell empty but keeps its place, so indexes and
    // cells stay aligned.
    if (!block) continue;
    const TRect box = ItemBox(i);
    const TRect dev = Rect(box.Left - clip.Left, box.Top - clip.Top, box.Right - clip.Left, box.Bottom - clip.Top);
    const double s = block->GetScale(), w = block->GetWidth(), h = block->GetHeight();
    // The label: its GBK form, or its whole form when GBK lacks a letter of it (Spaces before it
    // centre it).
    auto drawLabel = [&](const TRect& band, Integer lead) {
      WithDrawText(block->Title, block->TitleW, [&](const auto& label) {
        using TText = std::decay_t<decltype(label)>;
        // The spaces are built in the label's own string type, so one lambda serves both forms.
        c.TextRect(band, band.Left, band.Top, TText(size_t(lead), ' ') + label);
      });
    };
    const Integer labelTop = dev.Bottom;
    if (itemType_ == itBlock) {
      if (s * w > 0 && s * h > 0) {
        // The smaller ratio makes the whole block fit with its proportions kept: scale 2, width
        // 100 and height 43 give min(100 / 200, 86 / 86) = 0.5, drawn at scale 1.
        const double factor = std::min(FigureItemWidth / (s * w), FigureItemHeight / (s * h));
        const TFloatPoint origin = block->Origin;
        const Integer saved = c.SaveDC();
        MapYUp(c, dev.Left, dev.Bottom);
        // The document's own block is changed for the drawing, so scale and origin must be put
        // back afterwards or the library would be altered.
        block->Scale = s * factor;
        block->Origin = {0, 0};
        block->DrawToDC(&c, nullptr, TRect{});
        block->Scale = s;
        block->Origin = origin;
        // Ends the y-up mapping; the label below is placed in pixels.
        c.RestoreDC(saved);
      }
      const Integer width =
          WithDrawText(block->Title, block->TitleW, [&](const auto& label) { return c.TextWidth(label); });
      // Half the free width, counted in spaces: a box of 100, text of 60 and blanks of 4 give 40 /
      // 8 = 5. Text wider than the box starts at its left edge.
      const Integer lead = std::max(0, (FigureItemWidth - width) / (2 * blank));
      const TRect band = Rect(dev.Left, labelTop, dev.Left + FigureItemWidth + HorzGap - 4, labelTop + textHeight_);
      c.Brush()->SetStyle(bsClear);
      drawLabel(band, lead);
    } else {
      c.Brush()->SetStyle(bsClear);
      c.Pen()->SetColor(clBlack);
      c.Rectangle(dev);
      block->Origin = {0, 0};
      const Integer tw = RoundToInt(s * w), th = RoundToInt(s * h);
      const Integer bw = dev.Width() - 4, bh = dev.Height() - 4;
      // A tile without size would divide by zero below, and the product is taken in 64 bits so
      // that it cannot overflow before the comparison. A tile failing the test leaves just the
      // frame and label.
      if (tw > 0 && th > 0 && bw > 0 && bh > 0 && Int64(tw) * th <= TMemorySurface::MaxSurfacePixels) {
        TMemorySurface tile(tw, th);
        TCanvas tc(&tile);
        MapYUp(tc, 0, th);
        block->DrawToDC(&tc, nullptr, TRect{});
        // The tile is copied in pixels: its canvas leaves the drawing's y-up mapping first.
        tc.SetMapMode(MM_TEXT);
        tc.SetWindowOrgEx(0, 0);
        tc.SetViewportOrgEx(0, 0);
        TMemorySurface sample(bw, bh);
        TCanvas sc(&sample);
        // The inclusive bounds cover the remainder: 96 / 40 = 2 gives copies at 0, 40 and 80, the
        // last cut off by the sample's edge.
        for (Integer x = 0; x <= bw / tw; ++x)
          for (Integer y = 0; y <= bh / th; ++y) sc.BitBlt(x * tw, y * th, tw, th, &tc, 0, 0, SRCCOPY);
        c.BitBlt(dev.Left + 2, dev.Top + 2, bw, bh, &sc, 0, 0, SRCCOPY);
      }
      // Centres by length, taking each byte of Title as one blank wide. The cast keeps the
      // subtraction signed, so that a long title gives 0 and not a huge count.
      const Integer lead = std::max<Integer>(0, (FigureItemWidth / blank - Integer(block->Title.size())) / 2);
      const TRect band = Rect(dev.Left, labelTop, dev.Left + FigureItemWidth, labelTop + textHeight_);
      drawLabel(band, lead);
    }
  }
  // Hatched after all the items, so that no block or label is painted over the marks.
  for (Integer k = 0; k < Selection.Count(); ++k) {
    const Integer i = SelectedIndex(k);
    if (i < 0 || i >= GetItemCount()) continue;
    const TRect box = ItemBox(i);
    HatchRect(c, Rect(box.Left - clip.Left, box.Top - clip.Top, box.Right - clip.Left, box.Bottom - clip.Top));
  }
}

// ---- selection ----

void TImagePanel::ClearSelection() {
  // The cells are invalidated while their indexes are still listed. Carrier is not touched, so
  // RebuildCarrier has to follow.
  for (Integer k = 0; k < Selection.Count(); ++k) InvalidateItem(SelectedIndex(k));
  Selection.Clear();
}

void TImagePanel::AddToSelection(Integer index) {
  if (index < 0) return;
  Selection.Add(IntToStr(index));
  InvalidateItem(index);
}

// Carrier merely refers to the document's figures, in the order selected; clearing it frees none
// of them.
void TImagePanel::RebuildCarrier() {
  Carrier.Clear();
  for (Integer k = 0; k < Selection.Count(); ++k) {
    const Integer i = SelectedIndex(k);
    if (i >= 0 && i < GetItemCount()) Carrier.Add(Document->Figures->GetItem(i));
  }
}

void TImagePanel::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TScrollBox::MouseDown(button, shift, x, y);
  const Integer index = ItemAt(x, y);
  if (index < 0 || index >= GetItemCount()) {
    FocusIndex = -1;
    ClearSelection();
  } else if (shift & ssCtrl) {
    // Ctrl toggles one item and leaves FocusIndex, the anchor of a later Shift click, where it
    // was.
    const Integer at = Selection.IndexOf(IntToStr(index));
    if (at >= 0)
      Selection.Delete(at);
    else
      Selection.Add(IntToStr(index));
    InvalidateItem(index);
  } else if (shift & ssShift) {
    ClearSelection();
    const Integer from = FocusIndex < 0 ? 0 : FocusIndex;
    // Walks from the anchor towards the clicked item in either direction and stops before it; the
    // line after adds it. Anchor 5 and a click on 2 select 5, 4, 3, 2.
    for (Integer i = from; i != index; i += index > from ? 1 : -1) AddToSelection(i);
    AddToSelection(index);
  } else if (Selection.IndexOf(IntToStr(index)) < 0) {
    // Reached for an item not selected yet; a plain click on a selected one keeps the whole
    // selection, so the popup menu can act on several items.
    FocusIndex = index;
    ClearSelection();
    AddToSelection(index);
  }
  RebuildCarrier();
}

// ---- menu and commands ----

void TImagePanel::MenuPopup() {
  const bool any = Selection.Count() > 0;
  // Everything follows the selection first, then the exceptions by name. Without a selection only
  // New and Paste remain; with several items Del and Rename are off.
  for (Integer i = 0; i < 9 && i < Menu->Items()->Count(); ++i) Menu->Items()->Items(i)->SetEnabled(any);
  if (any && Selection.Count() > 1) {
    Item("pi_Del")->SetEnabled(false);
    Item("pi_Rename")->SetEnabled(false);
  }
  if (!any) Item("pi_Paste")->SetEnabled(true);
  Item("pi_New")->SetEnabled(true);
  Item("pi_Rename")->SetVisible(true);
  Item("pi_Scale")->SetVisible(false);
  // Comes last, because an earlier step may have enabled Paste.
  if (!ClipboardHasFigures()) Item("pi_Paste")->SetEnabled(false);
}

void TImagePanel::MenuClick(TObject* sender) {
  auto* item = dynamic_cast<TMenuItem*>(sender);
  if (!item) return;
  const std::string& name = item->GetName();
  if (SameText(name, "pi_Cut")) {
    CutSelection();
  } else if (SameText(name, "pi_Copy")) {
    CopySelection();
  } else if (SameText(name, "pi_Paste")) {
    PasteItems();
  } else if (SameText(name, "pi_New")) {
    if (OnNewItem) OnNewItem(this);
  } else if (SameText(name, "pi_Edit")) {
    if (OnEditItem) OnEditItem(this);
  } else if (SameText(name, "pi_Del")) {
    DeleteSelection();
  } else if (SameText(name, "pi_Rename")) {
    if (FocusIndex < 0 || FocusIndex >= GetItemCount() || !OnRenameQuery) return;
    TTxBlock* focused = Document->Block(FocusIndex);
    // The dialog gets the present name as its starting text and changes it in place.
    std::string text = focused ? WholeTextUtf8(focused->Title, focused->TitleW) : std::string();
    if (OnRenameQuery(text)) RenameFocused(text);
  } else if (SameText(name, "pi_Scale")) {
    ScaleFocused();
  }
}

void TImagePanel::CopySelection() {
  // With nothing selected the clipboard keeps its contents.
  if (Carrier.GetCount() > 0) Clipboard().SetComponent(&Carrier);
}

void TImagePanel::CutSelection() {
  // Copying must come first: deleting frees the figures and empties Carrier.
  CopySelection();
  DeleteSelection();
}

void TImagePanel::PasteItems() {
  if (!Document) return;
  // Without a focused item the blocks go to the end.
  if (FocusIndex == -1) FocusIndex = GetItemCount();
  std::unique_ptr<TComponent> read(Clipboard().GetComponent(nullptr, nullptr));
  auto* list = dynamic_cast<TMyList*>(read.get());
  if (!list) return;
  Selection.Clear();
  // Carrier takes the figure pointers before the list is emptied and its component freed; the loop
  // then gives each figure to the document or deletes it.
  Carrier.Assign(list);
  list->Clear();  // the figures live on in the library
  read.reset();
  // Going backwards while inserting at one fixed index keeps the order: A, B, C at 2 puts C at 2,
  // then B before it, then A, ending as A, B, C at 2 to 4.
  for (Integer i = Carrier.GetCount() - 1; i >= 0; --i) {
    auto* block = dynamic_cast<TTxBlock*>(Carrier.GetItem(i));
    if (block && FocusIndex >= 0 && FocusIndex <= GetItemCount())
      Document->InsertBlock(FocusIndex, block);
    else
      delete Carrier.GetItem(i);  // not a block, or nowhere to go: not kept
  }
  Carrier.Clear();
  Relayout();
  Invalidate();
}

void TImagePanel::DeleteSelection() {
  FocusIndex = -1;
  if (Document) {
    for (TMyPersistent* f : Carrier.Items) {
      // Taken out of the document's list before it is freed, so that the list never holds a dead
      // pointer.
      Document->Figures->Remove(f);
      delete f;
    }
    if (Carrier.GetCount() > 0) Document->Modified = true;
  }
  // Carrier now holds freed pointers, so it is cleared before anything can use it, but after its
  // count has decided on Modified.
  Carrier.Clear();
  Selection.Clear();
  Relayout();
  Invalidate();
}

void TImagePanel::ScaleFocused() {
  if (!Document || FocusIndex < 0 || FocusIndex >= GetItemCount() || !OnScaleQuery) return;
  TTxBlock* block = Document->Block(FocusIndex);
  if (!block) return;
  const double scale = block->GetScale();
  // Gaps are stored unscaled and shown scaled: a gap of 5 at scale 2 reads 10.000.
  std::string horz = Format("%1.3f", {scale * block->HorzFillGap});
  std::string vert = Format("%1.3f", {scale * block->VertFillGap});
  std::string scaleText = Format("%1.3f", {scale});
  if (!OnScaleQuery(horz, vert, scaleText)) return;
  // A text that is not a number ends the assignments silently; those before it stay. A scale of
  // 0 or below would make the pattern's tiles vanish (and the gaps divide by it): not a scale.
  auto number = [](const std::string& text, double& v) {
    return TryStrToFloat(Trim(text), v, TRegionalSettings::Chinese());
  };
  double s, h, v;
  if (number(scaleText, s) && s > 0) {
    block->SetScale(s);
    if (number(horz, h)) {
      // Divided by the new scale, so the typed gap is the visible one: 12 typed with scale 4
      // stores 3.
      block->HorzFillGap = h / s;
      if (number(vert, v)) block->VertFillGap = v / s;
    }
  }
  InvalidateItem(FocusIndex);
  Document->Modified = true;
}

void TImagePanel::RenameFocused(const std::string& text) {
  if (!Document || FocusIndex < 0 || FocusIndex >= GetItemCount()) return;
  // Title and TitleW are set together, because the label drawing chooses between them.
  if (TTxBlock* block = Document->Block(FocusIndex)) SetWholeTextUtf8(block->Title, block->TitleW, text);
  InvalidateItem(FocusIndex);
  Document->Modified = true;
}

}  // namespace kx
