// The style sections of the native document stream: each of the sheet's three collections is
// written and read by the component writer and reader; a read collection replaces the sheet's
// (whole document) or is merged into it with an index map.
#include "document/stream/NativeStream.h"
#include "document/styles/StyleSheet.h"
#include "platform/classes/Filer.h"
#include "platform/rtl/Streams.h"

namespace kx {

namespace {

TCusDatas* SheetCollection(TFormat* sheet, Integer kind) {
  switch (kind) {
    case kxscTextStyles: return &sheet->kxTextFormats;
    case kxscParaStyles: return &sheet->kxSegFormats;
    case kxscListStyles: return &sheet->kxListFormats;
    default: return nullptr;
  }
}

// An empty collection of the sheet's class for the kind.
std::unique_ptr<TCusDatas> NewCollection(TFormat* sheet, Integer kind) {
  switch (kind) {
    case kxscTextStyles: return std::make_unique<TFontExs>(sheet, sheet->GetTextStyleClass());
    case kxscParaStyles: return std::make_unique<TParagras>(sheet, sheet->GetParaStyleClass());
    case kxscListStyles: return std::make_unique<TCusDataLists>(sheet, sheet->GetListStyleClass());
    default: return nullptr;
  }
}

void WriteSection(TFormat* sheet, Integer kind, TStream& out) {
  TCusDatas* c = SheetCollection(sheet, kind);
  if (!c) return;
  TWriter writer(out);
  writer.WriteCollection(c);
}

bool ReadSection(TFormat* sheet, Integer kind, const std::string& data, bool wholeDocument,
                 Integer mode, TkxIntList& map, const TkxIntList* textMap, Word& warnings,
                 std::unique_ptr<TCusDatas>* readOut) {
  TCusDatas* target = SheetCollection(sheet, kind);
  std::unique_ptr<TCusDatas> read = NewCollection(sheet, kind);
  if (!target || !read) return false;
  try {
    TMemoryStream stream(data);
    TReader reader(stream);
    reader.OnError = [&warnings](TReader&, const std::string&, bool& handled) {
      warnings |= 0x80;
      handled = true;
    };
    reader.CheckValue(vaCollection);
    reader.ReadCollection(read.get());
  } catch (const Exception&) {
    return false;
  }
  if (kind == kxscListStyles)
    for (Integer i = 0; i < read->Count(); ++i)
      if (static_cast<TCusDataList*>(read->Data(i))->Levels()->Count() > kMaxListLevels) return false;
  if (read->Count() == 0) return true;
  if (wholeDocument) {
    target->Assign(read.get());
    // Assign gives list styles no identifier; a list style read from a stream keeps its own.
    if (kind == kxscListStyles)
      for (Integer i = 0; i < read->Count() && i < target->Count(); ++i)
        static_cast<TCusDataList*>(target->Data(i))
            ->SetListId(static_cast<TCusDataList*>(read->Data(i))->ListIdIfAny());
    return true;
  }
  // Style mode 1 maps every incoming style to the most similar one; mode 2 reuses equal styles
  // and appends the others.
  MergeStyles(target, read.get(), mode == 1 ? 1 : 0, kind == kxscParaStyles ? textMap : nullptr, map);
  if (readOut) *readOut = std::move(read);
  return true;
}

std::string SheetName(TFormat* sheet) { return sheet->GetName(); }

bool RefusesInsert(TFormat* sheet, Integer styleNo) {
  return (sheet->kxTextFormats.GetItem(styleNo)->Protection & doInsText) != 0;
}

}  // namespace

void InstallStyleSectionHooks() {
  TStyleSectionHooks& hooks = StyleSectionHooks();
  hooks.WriteCollection = WriteSection;
  hooks.ReadCollection = ReadSection;
  hooks.SheetName = SheetName;
  hooks.RefusesInsert = RefusesInsert;
}

}  // namespace kx
