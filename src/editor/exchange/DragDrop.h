#pragma once
// Drag and drop of the editor. TKxDropTo is the drop target of an editor window: it asks the
// editor whether it accepts the offered formats, chooses the effect (a move when the drag started
// in this editor's own document and Ctrl is not held), and hands the drop to the editor. The
// readers below take the dropped formats apart; every length they read is checked against the
// data, and a damaged format reads as absent, so that the next format is tried.
//
// The native block of a drag ("RAF") is an Int32 N, the length of the native stream, then its N
// bytes; a file group descriptor ("FileGroupDescriptor") is an Int32 count, then records of 332
// bytes whose file name (260 ANSI characters) lies at offset 72; a file list block (CF_HDROP) is
// a DROPFILES header (Int32 offset of the names, a point, two Int32 flags: the last one says
// wide names) and the names, each ended by a zero, the list by one more.
#include <string>
#include <string_view>
#include <vector>

#include "platform/controls/Services.h"

namespace kx {

class TCusPageWeaver;
class TWordSOpener;

// RTF from outside the program (the clipboard, a drop) reads no picture file that its fields
// name: only pictures embedded in the data are taken. While the guard lives, the innermost
// editor's RTF reading options have the given base folder and read no linked picture; both are
// put back afterwards.
class TOutsideRtf {
 public:
  TOutsideRtf(TCusPageWeaver* editor, const std::string& baseFolder);
  ~TOutsideRtf();
  TOutsideRtf(const TOutsideRtf&) = delete;
  TOutsideRtf& operator=(const TOutsideRtf&) = delete;

 private:
  TWordSOpener* options_;
  std::string savedBase_;
  bool savedLinked_;
};

// The native stream of a drag's "RAF" block; False when the block is shorter than its length or
// than the length it states.
bool DropNativeStream(const std::string& block, std::string& stream);
// The bytes of a text format up to the first zero (UTF-16 text: up to the first zero character;
// an odd last byte is dropped).
std::string DropAnsiText(const std::string& bytes);
std::string DropUnicodeText(const std::string& bytes);
// Whether text offered both as ANSI and as UTF-16 may go in as its ANSI form at the editor's
// caret: the current text style is an 8-bit one, and the ANSI bytes read in its code page as the
// UTF-16 text. Otherwise the UTF-16 form goes in, in a style that holds it, so that no letter is
// lost and no byte of another code page shows as the style's.
bool AnsiFormKeepsText(TCusPageWeaver& editor, std::string_view ansi, std::u16string_view wide);
// Whether a native stream (Rtf False) or RTF holds a table, read as an insertion at Editor's caret
// would read it but into a document of its own; data that cannot be read holds none.
bool DataHoldsTables(TCusPageWeaver& editor, const std::string& bytes, bool rtf);
// The first file name of a file group descriptor, empty when there is none.
std::string DropDescriptorFileName(const std::string& block);
// The file names of a CF_HDROP block; False when there is none or the block is damaged.
bool DropFileList(const std::string& block, std::vector<std::string>& files);

class TKxDropTo : public TDropTarget {
 public:
  explicit TKxDropTo(TCusPageWeaver* editor) : editor_(editor) {}
  ~TKxDropTo() override;
  Integer DragEnter(const TDataObject& data, Cardinal keyState, TPoint pt,
                    Integer allowedEffects) override;
  Integer DragOver(Cardinal keyState, TPoint pt, Integer allowedEffects) override;
  void DragLeave() override;
  Integer Drop(const TDataObject& data, Cardinal keyState, TPoint pt,
               Integer allowedEffects) override;
  // The editor is going: the target forgets it.
  void Forget() { editor_ = nullptr; }

  // The effect offered for a point: a move within the editor's own drag, else a copy, else a
  // link.
  Integer ChooseEffect(Cardinal keyState, Integer allowedEffects) const;
  bool IsMove(Cardinal keyState, Integer allowedEffects) const;

 private:
  TCusPageWeaver* editor_;
};

}  // namespace kx
