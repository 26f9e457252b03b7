// Copying the selection to the clipboard in every format the document options ask for: the
// native stream ("RAF", with its length prefix), plain and Unicode text, the picture of a lone
// selected graphic and RTF.
#include "core/KxErrors.h"
#include "core/Similarity.h"
#include "core/TextRoutines.h"
#include "document/layout/RichValue.h"
#include "document/stream/NativeStream.h"
#include "platform/classes/Classes.h"
#include "platform/classes/TypInfo.h"
#include "platform/controls/Services.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Streams.h"

namespace kx {

namespace {

void SetTableLooks(TkxCustomValue& doc, Integer borderWidth, Integer spacing) {
  for (Integer i = 0; i < doc.ItemCount(); ++i) {
    TCusDocElement* item = doc.GetItem(i);
    auto* table = dynamic_cast<TPersistent*>(item);
    if (item->StyleNo != kxsTable || !table || !IsPublishedProp(*table, "CellBorderWidth")) continue;
    SetOrdProp(*table, "CellBorderWidth", borderWidth);
    for (const char* name : {"BorderVSpacing", "BorderHSpacing", "CellVSpacing", "CellHSpacing"})
      SetOrdProp(*table, name, spacing);
  }
}

}  // namespace

// Tables are reached through their published properties.
void TkxCusRichValue::SetTablesGridLook() { SetTableLooks(*this, 1, -1); }
void TkxCusRichValue::SetTablesPlainLook() { SetTableLooks(*this, 2, 0); }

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
    TMemoryStream stream;
    Integer head[2] = {123, 0};
    stream.WriteBuffer(head, sizeof head);
    SaveToStream(*this, stream, true, color, background, nullptr);
    std::string bytes = stream.Bytes();
    const Integer size = Integer(bytes.size()) - 4;
    bytes.replace(4, 4, reinterpret_cast<const char*>(&size), 4);
    clipboard.SetAsHandle(CF_RAF, bytes);
  }
  // On this system (of the NT family) Unicode text carries the text when both are asked for.
  if ((options & kxoCopyText) && !(options & kxoCopyUnicode)) {
    AnsiString text;
    GetSelectedText(false, text);
    clipboard.SetAsAnsiText(text);
  }
  if (options & kxoCopyPicture)
    if (auto* graphic = static_cast<TGraphic*>(GetSelectedObject())) {
      try {
        TBitmap bitmap(graphic->GetWidth(), graphic->GetHeight());
        bitmap.Canvas()->Draw(0, 0, graphic);
        clipboard.SetAsBitmap(bitmap);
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
    SetTablesGridLook();
    TMemoryStream stream;
    const bool ok = SaveRTFToStream(stream, std::string(), true, 0, color, nullptr, 0);
    SetTablesPlainLook();
    if (ok) clipboard.SetAsHandle(CF_RTF, stream.Bytes());
  }
  return result;
}

}  // namespace kx
