#pragma once
// A link's target and the hint shown over it, kept in the hint of each item of the link:
// Target + "HinB" + Shown, the target in the program's code page, or, for a target that code page
// cannot hold whole, Target + "HinU" + Shown with the target in UTF-8. Shown is in the code page,
// or, when that would lose a letter, in the whole form (WholeText in CodePage.h). A hint without either
// separator is the target itself (older documents); a link read from RTF by an older build kept
// its target as the item's string tag, which is still looked at.
#include <string>
#include <string_view>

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

// What a link carries beside its target and shown hint, after the shown part, each behind the
// mark 0xFF 0xFF (a pair no shown part holds: GBK has no 0xFF, the whole form one at its start):
// "n", the link opens in a new window (the "\n" switch of an RTF HYPERLINK field, which the RTF
// export writes back); "f" + the folder (UTF-8) of the file the link was read from, against which
// a click opens a relative target. The folder is this machine's: no export writes it.
struct TLinkFacts {
  bool NewWindow = false;
  std::string Folder;
};
TLinkFacts LinkHintFacts(const AnsiString& hint);
// Hint with its facts replaced by Facts (a hint that is no link hint is returned as it is).
AnsiString WithLinkFacts(const AnsiString& hint, const TLinkFacts& facts);
// Whether Target names a place relative to the file it came from: not empty, no scheme or drive
// ("x:"), not an absolute path ("/", "\\") and no place in the document itself ("#name").
bool IsRelativeLinkTarget(std::u16string_view target);

}  // namespace kx
