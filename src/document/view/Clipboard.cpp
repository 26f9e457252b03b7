// Copying the selection to the clipboard in every format the document options ask for: the
// native stream ("RAF", with its length prefix), plain and Unicode text, the picture of a lone
// selected graphic and RTF.
#include "core/KxErrors.h"
#include "core/Similarity.h"
#include "core/TextRoutines.h"
#include "document/layout/RichValue.h"
#include "document/output/WriterHooks.h"
#include "document/settings/SizeNames.h"
#include "document/stream/NativeStream.h"
#include "platform/classes/Classes.h"
#include "platform/controls/Services.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/CodePage.h"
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
  // A block of table cells is the selection even while the cell it started in is edited.
  const bool cellBlock = SharedSettings().CopyingCellBlock;
  if (auto* sub = dynamic_cast<TkxCusRichValue*>(GetActiveSubValue()); sub && sub != this && !cellBlock)
    return sub->CopyToClipboard(clNone, nullptr);
  const Integer options = GetOptions();
  const bool result = (options & (kxoCopyText | kxoCopyRaf | kxoCopyUnicode | kxoCopyRtf |
                                  kxoCopyPicture)) != 0 ||
                      HasCopyHandler();
  if (!result || (!cellBlock && !SelectionExists(true, true))) return result;
  TClipboard& clipboard = Clipboard();
  clipboard.Open();
  struct Close {
    TClipboard& c;
    ~Close() { c.Close(); }
  } close{clipboard};
  clipboard.Clear();
  DoCopy();
  // A block of table cells goes as the text the editor prepared, not as a document.
  if ((options & kxoCopyRaf) && !cellBlock) {
    // 123, the size of what follows the two values plus 4, then the native stream.
    const std::string native = SelectionNativeStream(color, background);
    TMemoryStream block;
    const Integer head[2] = {123, Integer(native.size()) + 4};
    block.WriteBuffer(head, sizeof head);
    block.WriteBuffer(native.data(), Integer(native.size()));
    clipboard.SetAsHandle(CF_RAF, block.Bytes());
  }
  // On this system (of the NT family) Unicode text carries the text when both are asked for.
  if (cellBlock && !(options & kxoCopyUnicode)) {
    clipboard.SetAsAnsiText(WideToAnsi(SharedSettings().CopiedCellsText));
  } else if ((options & kxoCopyText) && !(options & kxoCopyUnicode)) {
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
  if ((options & kxoCopyUnicode) && cellBlock) {
    // The block's text reaches other programs in the form they read.
    clipboard.SetAsWideText(SharedSettings().CopiedCellsText);
  } else if (options & kxoCopyUnicode) {
    AnsiString raw;
    GetSelectedText(true, raw);
    clipboard.SetAsWideText(RawToWideString(raw));
  }
  // The block's text alone: other programs would take RTF, which holds no cell, before it.
  if ((options & kxoCopyRtf) && !cellBlock) {
    const std::string rtf = SelectionRtf(color);
    if (!rtf.empty()) clipboard.SetAsHandle(CF_RTF, rtf);
  }
  return result;
}

// The text writer lives above the document and is reached through its hook.
void TkxCusRichValue::GetSelectedText(bool unicode, AnsiString& text) {
  text.clear();
  if (auto* sub = dynamic_cast<TkxCusRichValue*>(GetActiveSubValue()))
    if (sub != this) {
      sub->GetSelectedText(unicode, text);
      return;
    }
  if (!SelectionExists(false, false) || !DocumentWriterHooks().SaveSelectedText) return;
  TMemoryStream ms;
  if (DocumentWriterHooks().SaveSelectedText(*this, ms, unicode)) text = ms.Bytes();
}

}  // namespace kx
