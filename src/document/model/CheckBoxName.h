#pragma once
// The check-box picture: a picture item (tag 1) whose name is its caption followed by a state
// marker. The editor draws, inserts and toggles them (editor/commands/CheckBoxPicture.h); the
// picture item writes them as text (the box as a character, then the caption) where a picture
// has no place, and as the alternative text of its HTML picture.
//
// The name is Caption + marker with the caption in GBK, byte for byte, when GBK holds every
// letter of it. A caption GBK cannot hold whole keeps its GBK form (a "#" for each letter GBK
// lacks) before the marker and its whole form after it: Gbk + marker + WholeText(Caption), the
// marker byte 0xFF and the caption in UTF-8. The name is one line of the stored document, and no
// byte of the UTF-8 part ends a line, so an older reader keeps it as one name; it takes the
// caption before the marker, the GBK form, and its toggle keeps that form.
#include <string>

#include "platform/rtl/Types.h"

namespace kx {

class TCusDocElement;
class TkxCustomValue;

constexpr const char* kCheckBoxTicked = "tickmkT";
constexpr const char* kCheckBoxUnticked = "tickmkF";

// The name of a check-box picture with Caption in the given state.
AnsiString CheckBoxName(std::u16string_view caption, bool ticked);
// The caption of a check-box picture's name, whole: the part after the marker in the whole form,
// else the part before the marker (a part in the whole form read as such, any other as GBK);
// empty without a marker.
WideString CheckBoxCaption(const AnsiString& name);
// The caption before the marker as it is stored: GBK, the whole caption narrowed.
AnsiString CheckBoxCaptionGbk(const AnsiString& name);
bool CheckBoxChecked(const AnsiString& name);
// The name holds either marker.
bool IsCheckBoxName(const AnsiString& name);
// A check-box picture: a picture item of tag 1 whose name (its text) holds a marker.
bool IsCheckBoxItem(const TCusDocElement& item, const AnsiString& name);

// The text a check-box picture shows, in CodePage: its box ("■" ticked, "□" empty, as a table's
// check-box cell writes its box) and its caption (narrowed to GBK); empty for an item that is no
// check box. CheckBoxTextW gives the same with the caption whole.
AnsiString CheckBoxText(const TCusDocElement& item, const AnsiString& name, Integer codePage);
WideString CheckBoxTextW(const TCusDocElement& item, const AnsiString& name, Integer codePage);

}  // namespace kx
