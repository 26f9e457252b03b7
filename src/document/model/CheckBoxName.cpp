#include "document/model/CheckBoxName.h"

#include <string_view>

#include "core/ExportRoutines.h"
#include "core/TextRoutines.h"
#include "document/model/DocItem.h"
#include "platform/rtl/CodePage.h"

namespace kx {

namespace {

// The name split at its whole-form part: what stands before it (caption and marker) and the
// whole form itself (empty when the name has none). No GBK byte is the whole form's marker byte.
std::string_view NameHead(const AnsiString& name) {
  const size_t at = name.find(kWholeTextMarker);
  return std::string_view(name).substr(0, at == AnsiString::npos ? name.size() : at);
}

std::string_view NameWholePart(const AnsiString& name) {
  const size_t at = name.find(kWholeTextMarker);
  return at == AnsiString::npos ? std::string_view() : std::string_view(name).substr(at);
}

// Where the caption ends in the head: at the first ticked marker, else at the first empty one.
size_t CaptionEnd(std::string_view head) {
  size_t at = head.find(kCheckBoxTicked);
  if (at == std::string_view::npos) at = head.find(kCheckBoxUnticked);
  return at;
}

}  // namespace

AnsiString CheckBoxName(std::u16string_view caption, bool ticked) {
  const AnsiString whole = WholeText(caption);
  const char* marker = ticked ? kCheckBoxTicked : kCheckBoxUnticked;
  if (!IsWholeTextUtf8(whole)) return whole + marker;
  return WideToAnsi(caption) + marker + whole;
}

AnsiString CheckBoxCaptionGbk(const AnsiString& name) {
  const std::string_view head = NameHead(name);
  const size_t end = CaptionEnd(head);
  return end == std::string_view::npos ? AnsiString() : AnsiString(head.substr(0, end));
}

WideString CheckBoxCaption(const AnsiString& name) {
  const std::string_view head = NameHead(name);
  if (CaptionEnd(head) == std::string_view::npos) return WideString();
  const std::string_view whole = NameWholePart(name);
  if (!whole.empty()) return WholeTextToWide(whole);
  return AnsiToWide(CheckBoxCaptionGbk(name));
}

bool CheckBoxChecked(const AnsiString& name) {
  return NameHead(name).find(kCheckBoxTicked) != std::string_view::npos;
}

bool IsCheckBoxName(const AnsiString& name) { return CaptionEnd(NameHead(name)) != std::string_view::npos; }

bool IsCheckBoxItem(const TCusDocElement& item, const AnsiString& name) {
  return item.StyleNo == kxsPicture && item.Tag.AsInteger() == 1 && IsCheckBoxName(name);
}

namespace {

// The box a check-box cell shows in its picture font: "R" ticked, $A3 empty.
AnsiString CheckBoxBox(const AnsiString& name) { return CheckBoxChecked(name) ? "R" : "\xA3"; }

}  // namespace

AnsiString CheckBoxText(const TCusDocElement& item, const AnsiString& name, Integer codePage) {
  if (!IsCheckBoxItem(item, name)) return AnsiString();
  return PictureFontToAnsi("Wingdings 2", CheckBoxBox(name), false, codePage) + CheckBoxCaptionGbk(name);
}

WideString CheckBoxTextW(const TCusDocElement& item, const AnsiString& name, Integer codePage) {
  if (!IsCheckBoxItem(item, name)) return WideString();
  // The box as the 8-bit text gives it (the nearest box the code page has), so that both forms
  // show the same box.
  const AnsiString box = PictureFontToAnsi("Wingdings 2", CheckBoxBox(name), false, codePage);
  return RawToWideString(AnsiToRawUnicode(codePage, box)) + CheckBoxCaption(name);
}

}  // namespace kx
