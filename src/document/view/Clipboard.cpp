// Copying the selection to the clipboard in every format the document options ask for: the
// native stream ("RAF", with its length prefix), plain and Unicode text, the picture of a lone
// selected graphic and RTF.
#include <cstdlib>

#include "core/KxErrors.h"
#include "core/Similarity.h"
#include "core/TextRoutines.h"
#include "document/layout/RichValue.h"
#include "document/stream/NativeStream.h"
#include "platform/classes/Classes.h"
#include "platform/controls/Services.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Streams.h"

namespace kx {

std::string TkxCusRichValue::SelectionNativeStream(TColor color, TStreamBackground* background) {
  TMemoryStream stream;
  SaveToStream(*this, stream, true, color, background, nullptr);
  return stream.Bytes();
}

std::string TkxCusRichValue::SelectionRtf(TColor color) {
  // The tables are written with their own borders and spacings: an export changes nothing in
  // the document.
  TMemoryStream stream;
  if (!SaveRTFToStream(stream, std::string(), true, 0, color, nullptr, 0)) return std::string();
  return stream.Bytes();
}

std::unique_ptr<TBitmap> TkxCusRichValue::SelectionBitmap() {
  auto* graphic = static_cast<TGraphic*>(GetSelectedObject());
  if (!graphic || graphic->GetWidth() <= 0 || graphic->GetHeight() <= 0) return nullptr;
  auto bitmap = std::make_unique<TBitmap>(graphic->GetWidth(), graphic->GetHeight());
  bitmap->Canvas()->Draw(0, 0, graphic);
  return bitmap;
}

bool TkxCusRichValue::CopyToClipboard(TColor color, TStreamBackground* background) {
  if (auto* sub = dynamic_cast<TkxCusRichValue*>(GetActiveSubValue()); sub && sub != this)
    return sub->CopyToClipboard(clNone, nullptr);
  const Integer options = GetOptions();
  const bool result = (options & (kxoCopyText | kxoCopyRaf | kxoCopyUnicode | kxoCopyRtf |
                                  kxoCopyPicture)) != 0 ||
                      HasCopyHandler();
  if (!result || !SelectionExists(true, true)) return result;
  TClipboard& clipboard = Clipboard();
  clipboard.Open();
  struct Close {
    TClipboard& c;
    ~Close() { c.Close(); }
  } close{clipboard};
  clipboard.Clear();
  DoCopy();
  if (options & kxoCopyRaf) {
    // 123, the size of what follows the two values plus 4, then the native stream.
    const std::string native = SelectionNativeStream(color, background);
    TMemoryStream block;
    const Integer head[2] = {123, Integer(native.size()) + 4};
    block.WriteBuffer(head, sizeof head);
    block.WriteBuffer(native.data(), Integer(native.size()));
    clipboard.SetAsHandle(CF_RAF, block.Bytes());
  }
  // On this system (of the NT family) Unicode text carries the text when both are asked for.
  if ((options & kxoCopyText) && !(options & kxoCopyUnicode)) {
    AnsiString text;
    GetSelectedText(false, text);
    clipboard.SetAsAnsiText(text);
  }
  if (options & kxoCopyPicture) {
    try {
      if (std::unique_ptr<TBitmap> bitmap = SelectionBitmap()) clipboard.SetAsBitmap(*bitmap);
    } catch (const Exception&) {
      // A picture the clipboard refuses is left out.
    }
  }
  if (options & kxoCopyUnicode) {
    AnsiString raw;
    GetSelectedText(true, raw);
    clipboard.SetAsWideText(RawToWideString(raw));
  }
  if (options & kxoCopyRtf) {
    const std::string rtf = SelectionRtf(color);
    if (!rtf.empty()) clipboard.SetAsHandle(CF_RTF, rtf);
  }
  return result;
}

// The drag of the selection ------------------------------------------------------------------------

namespace {
TkxCusRichValue* TopOf(TkxCusRichValue* doc) {
  auto* top = dynamic_cast<TkxCusRichValue*>(doc->GetTopValue());
  return top && top != doc ? top : nullptr;
}
// How far the mouse may move between press and release and still count as a click.
constexpr Integer kDragThreshold = 4;
}  // namespace

bool TkxCusRichValue::IsDragSource() {
  TkxCusRichValue* top = TopOf(this);
  return top && top->IsDragSource();
}

const TDataObject* TkxCusRichValue::GetDragSource(Integer& effects) {
  effects = DROPEFFECT_NONE;
  TkxCusRichValue* top = TopOf(this);
  return top ? top->GetDragSource(effects) : nullptr;
}

void TkxCusRichValue::ReleaseDragSource(bool moved) {
  if (TkxCusRichValue* top = TopOf(this)) top->ReleaseDragSource(moved);
}

void TkxCusRichValue::BeginOleDrag() {
  State &= ~Cardinal(kxdsDragPending);
  State |= kxdsDragMayDelete | kxdsNothingDropped;
  struct ClearFlags {
    TkxCusRichValue* doc;
    ~ClearFlags() { doc->State &= ~Cardinal(kxdsDragMayDelete | kxdsNothingDropped); }
  } clear{this};
  Integer effects = DROPEFFECT_NONE;
  const TDataObject* data = GetDragSource(effects);
  if (!data) return;
  const TPoint start = GetMouseClientPos();
  const Integer effect = DoDragDrop(*data, effects);
  const TPoint end = GetMouseClientPos();
  // The desktop's drag runs the button's whole press: a mouse that travelled was a drag that
  // ended nowhere, not a click.
  if (std::abs(end.X - start.X) > kDragThreshold || std::abs(end.Y - start.Y) > kDragThreshold)
    State &= ~Cardinal(kxdsNothingDropped);
  ReleaseDragSource(effect == DROPEFFECT_MOVE && (State & kxdsDragMayDelete));
  if (effect != DROPEFFECT_NONE || !(State & kxdsNothingDropped)) return;
  // Released where it was pressed: the caret goes to the mouse.
  bool itemAnswer = false;
  Integer offset = -1, item = -1;
  TkxCusRichValue* doc = this;
  GetItemAtPoint(end.X + GetHScrollPos(), end.Y + GetVScrollPos(), itemAnswer, false, offset,
                 item, doc);
  if (item < 0 || !doc) return;
  doc->SetSelectionBounds(item, offset, item, offset);
  doc->RefreshHost();
  RefreshHost();
}

}  // namespace kx
