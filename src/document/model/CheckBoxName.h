#pragma once
// The check-box picture: a picture item (tag 1) whose name is its caption followed by a state
// marker. The editor draws, inserts and toggles them (editor/commands/CheckBoxPicture.h); the
// picture item writes them as text (the box as a character, then the caption) where a picture
// has no place, and as the alternative text of its HTML picture.
#include "platform/rtl/Types.h"

namespace kx {

class TCusDocElement;
class TkxCustomValue;

constexpr const char* kCheckBoxTicked = "tickmkT";
constexpr const char* kCheckBoxUnticked = "tickmkF";

// The caption part of a check-box picture's name (before the marker), empty without a marker.
AnsiString CheckBoxCaption(const AnsiString& name);
bool CheckBoxChecked(const AnsiString& name);
// The name holds either marker.
bool IsCheckBoxName(const AnsiString& name);

// The text a check-box picture shows, in CodePage: its box ("■" ticked, "□" empty, as a table's
// check-box cell writes its box) and its caption; empty for an item that is no check box.
AnsiString CheckBoxText(const TCusDocElement& item, const AnsiString& name, Integer codePage);

}  // namespace kx
