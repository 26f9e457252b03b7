#pragma once
// A link's target and the hint shown over it, kept in the hint of each item of the link:
// Target + "HinB" + Shown, the target in the program's code page, or, for a target that code page
// cannot hold whole, Target + "HinU" + Shown with the target in UTF-8. Shown is in the code page,
// or, when that would lose a letter, in the whole form (WholeText in CodePage.h). A hint without either
// separator is the target itself (older documents); a link read from RTF by an older build kept
// its target as the item's string tag, which is still looked at.
#include "platform/rtl/Types.h"

namespace kx {

class TCusDocElement;

// The bytes of the target part (before the first separator), as they stand.
AnsiString LinkHintTarget(const AnsiString& hint);
// The target as text: the UTF-8 part read as UTF-8, else the code page's bytes.
WideString LinkHintTargetW(const AnsiString& hint);
// The part after the first separator (code page bytes or the whole form); empty without one.
AnsiString LinkHintShown(const AnsiString& hint);
// That part as text.
WideString LinkHintShownW(const AnsiString& hint);
// Whether the hint holds a separator.
bool IsLinkHint(const AnsiString& hint);
// The hint the link command and the readers give a link: the target in the program's code page
// when it holds every letter of it, else in UTF-8; Shown is shown over the link, whole.
AnsiString MakeLinkHint(const WideString& target, const WideString& shown);
// Target + "HinB" + Target (a target in the program's code page shown as itself).
AnsiString MakeLinkHint(const AnsiString& target);
// The hint shown over a link when written to a file (an RTF "\o", an HTML title): the shown part
// (in either of its forms) when it says more than the target, the hint itself when it is no link
// hint, else nothing.
AnsiString LinkHintTitle(const AnsiString& hint);
// The target of a link item for the writers: from its link hint, else from a string tag; empty
// when neither holds one (a plain hint is a title, as RTF links read by older builds kept it).
WideString ItemLinkTarget(const TCusDocElement& item);

}  // namespace kx
