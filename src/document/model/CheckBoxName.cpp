#include "document/model/CheckBoxName.h"

#include "core/ExportRoutines.h"
#include "document/model/DocItem.h"

namespace kx {

AnsiString CheckBoxCaption(const AnsiString& name) {
  size_t at = name.find(kCheckBoxTicked);
  if (at == AnsiString::npos) at = name.find(kCheckBoxUnticked);
  return at == AnsiString::npos ? AnsiString() : name.substr(0, at);
}

bool CheckBoxChecked(const AnsiString& name) {
  return name.find(kCheckBoxTicked) != AnsiString::npos;
}

bool IsCheckBoxName(const AnsiString& name) {
  return CheckBoxChecked(name) || name.find(kCheckBoxUnticked) != AnsiString::npos;
}

AnsiString CheckBoxText(const TCusDocElement& item, const AnsiString& name, Integer codePage) {
  if (item.StyleNo != kxsPicture || item.Tag.AsInteger() != 1 || !IsCheckBoxName(name))
    return AnsiString();
  // The box a check-box cell shows in its picture font: "R" ticked, $A3 empty.
  const AnsiString box = CheckBoxChecked(name) ? "R" : "\xA3";
  return PictureFontToAnsi("Wingdings 2", box, false, codePage) + CheckBoxCaption(name);
}

}  // namespace kx
