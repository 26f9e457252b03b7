#pragma once
// Text converters: documents in foreign formats (Word documents, OpenDocument text, WPS and what
// else the machine can convert) become RTF through an external converter program, and the RTF
// is read by an editor's RTF reader like any other untrusted RTF.
//
// The converter list is built from what is installed: each entry names a converter program (a
// fixed absolute path) and the file extensions it takes, and a file is converted by the entry
// that lists its extension. The program runs through the platform's process runner with an
// argument vector, never a shell string, in a private temporary folder with its own profile,
// with a time limit and bounds of memory and file size; its output is handed over in blocks of
// at most 4096 bytes, each checked.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/KxLists.h"
#include "platform/classes/Classes.h"
#include "platform/rtl/Streams.h"

namespace kx {

class TCusPageWeaverPare;
class TFileToFile;

// Progress: the converter's percent complete.
using TMaking = std::function<void(TObject* Sender, Integer percent)>;

// One converter: its name, its program and the files it takes.
struct TFileInPara {
  std::string Name;
  std::string Path;                     // the converter program
  std::vector<std::string> Extensions;  // lower case, without the dot
  std::string InFilter;                 // the converter's import filter, when not its own guess
  // The converter reads HTML pages: each is first made ready for it (HtmlPageForConverter).
  bool HtmlPages = false;
  // The extensions as a file-dialog filter: "*.doc;*.docx".
  std::string Filter() const;
  bool Takes(const std::string& fileName) const;
};

// Result codes of a conversion (the last result of TFileToFile).
enum : Integer {
  kxcvOk = 0,
  kxcvNoConverter = -1,   // no entry at that index / for that extension
  kxcvNotStarted = -2,    // the program could not be run
  kxcvTimedOut = -3,      // killed at the time limit
  kxcvFailed = -4,        // the program ended with an error or wrote no RTF
  kxcvBadOutput = -5,     // the output was not handed over as promised (block, size)
  kxcvNoFolder = -6,      // no private folder could be made
  kxcvWrongKind = -7,     // the file's bytes are not of the kind its name says
  kxcvOverBound = -8,     // the program met its bound of memory or of file size
};

class TConverList : public TKxList<TFileInPara> {
 public:
  static constexpr Integer kOutputBlockSize = 4096;
  // The largest RTF a conversion may deliver.
  static constexpr Integer kMaxOutputSize = 256 * 1024 * 1024;

  explicit TConverList(TFileToFile* owner);
  ~TConverList() override;
  // Fills the list with the converters installed on this machine; with SkipHtml the HTML
  // converter is left out.
  void LoadInstalled(bool skipHtml);
  // The index of the first entry that takes the file's extension, -1 when none does.
  Integer FindForFile(const std::string& fileName) const;
  // Runs entry Index on the file into the owner's output stream. The failure is left in the
  // owner's last result and error text; answers True on success.
  bool Convert(const std::string& fileName, Integer index);
  // The converter's output callback: Count bytes of the output block, Percent complete. Answers 0
  // to go on; a count outside the block (or past the size limit) stops the conversion.
  Integer TakeOutput(Integer count, Integer percent);
  std::array<char, kOutputBlockSize>& OutputBlock() { return block_; }

 private:
  TFileToFile* owner_;
  std::array<char, kOutputBlockSize> block_{};
};

class TFileToFile : public TComponent {
 public:
  explicit TFileToFile(TComponent* owner);
  ~TFileToFile() override;

  // Leaves the HTML converter out of the list.
  bool EnableTake = false;
  // Progress: 0 when the conversion starts and again about ten times a second while the
  // converter program runs, then the percent of the RTF handed over, block by block.
  TMaking DoMak;
  // The converter's time limit.
  Integer TimeoutMs = 120000;
  // The converter program's bounds, whatever the file makes of it (a package that inflates to
  // gigabytes): the memory each of its processes may take, and the size of each file it writes.
  // A conversion that met either (or the time limit) fails with the reason, whatever the
  // converter's exit status says.
  Int64 MaxMemoryBytes = Int64(1536) << 20;
  Int64 MaxFileBytes = Int64(512) << 20;

  TConverList& GetConverters();
  // Runs converter Index on the file; False on any failure (LastResult and LastError say which).
  bool RunConverter(const std::string& fileName, Integer index);
  // Converts the file and lets the editor read the RTF: True only when both succeeded.
  bool Convert(const std::string& fileName, TCusPageWeaverPare* editor, Integer index);
  // The same with the converter that takes the file's extension, for a file whose bytes are of
  // the kind its name says (FileKindMismatch).
  bool ConvertByExtension(const std::string& fileName, TCusPageWeaverPare* editor);

  TMemoryStream& Output() { return output_; }
  Integer LastResult = kxcvOk;
  std::string LastError;  // in words, for the person; empty after a success
  // What the person is told of a conversion that succeeded: an HTML page without a declaration
  // read in an encoding that may not be its own (TextReadingNotice); empty when nothing is said.
  std::string LastNotice;

 private:
  friend class TConverList;
  std::unique_ptr<TConverList> list_;
  TMemoryStream output_;
};

// The fixed program path of the office converter (a converter list takes it when the file is
// there and may be run). Tests put another program in its place; nothing outside the program does.
const std::string& OfficeConverterProgram();
void SetOfficeConverterProgram(const std::string& path);
// A sentence for the person when no converter is installed.
std::string MissingConverterText();

}  // namespace kx
