// Converts documents with the system's own readers and writers, for tests, interop checks and
// support:
//   docconv [--css] IN OUT                      IN .rtf, .txt, .raf, .xls (a table a sheet, as
//                                               the editor imports it) or a foreign document that
//                                               an installed text converter takes (.doc, .docx,
//                                               .odt, .wps, .html); OUT .rtf, .txt, .html, .raf,
//                                               .pdf or .xls (the document's tables, a sheet each)
//   docconv --library FILE --list               the library's records: index, level, caption
//   docconv [--css] --library FILE --record N OUT   one contract's document, written as OUT
// The format follows the file extension; .html is written with font elements, or with style
// sheet classes under --css. Pictures of an HTML file are written beside it. A .pdf file holds
// the pages as the program's PDF export paginates and paints them (page setup of the contract,
// the paper an RTF names, or the default A4 page), made offscreen with the real fonts; an RTF
// written from an RTF names the paper the first named. An output file is
// replaced only when it was written completely. On failure the exit status is 1 (2 for a wrong
// command line) with a one-line reason on standard error.
#include <cctype>
#include <cstdio>
#include <stdexcept>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "app/TemplateLibrary.h"
#include "app/XlsExchange.h"
#include "core/ExportRoutines.h"
#include "document/model/CustomValue.h"
#include "document/settings/PageSetup.h"
#include "document/stream/NativeStream.h"
#include "document/styles/StyleSheet.h"
#include "editor/exchange/Converter.h"
#include "editor/exchange/FileKind.h"
#include "editor/control/PageWeaver.h"
#include "editor/value/DocValue.h"
#include "formats/html/HtmlWriter.h"
#include "document/output/RtfOutput.h"
#include "formats/rtf/RtfBuilder.h"
#include "formats/rtf/RtfReader.h"
#include "formats/text/PlainText.h"
#include "platform/controls/Forms.h"
#include "platform/qt/Platform.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Process.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "tables/TableSize.h"
#include "workbook/XlsWriter.h"

namespace {

using namespace kx;

struct TUsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

const char* const kUsage =
    "usage: docconv [--css] IN OUT | docconv --library FILE --list | "
    "docconv [--css] --library FILE --record N OUT";

std::string Extension(const std::string& fileName) {
  std::string ext = ExtractFileExt(fileName);
  for (char& c : ext) c = char(std::tolower(Byte(c)));
  return ext;
}

bool IsOutputExtension(const std::string& ext) {
  return ext == ".rtf" || ext == ".txt" || ext == ".html" || ext == ".htm" || ext == ".raf" ||
         ext == ".pdf" || ext == ".xls";
}

const char* const kOutputs = ": the output is .rtf, .txt, .html, .raf, .pdf or .xls";

// An editor on a form that is never shown: the document, its style sheet and its readers and
// writers, and the page layout of the PDF export.
class TConverter {
 public:
  TConverter() : sheet_(std::make_unique<TFormat>(nullptr)), form_(std::make_unique<TForm>(nullptr)) {
    form_->SetBounds(0, 0, 900, 700);
    editor_ = new TPageWeave(form_.get());
    editor_->SetParent(form_.get());
    editor_->SetBounds(0, 0, 880, 680);
    editor_->SetStyle(sheet_.get());
  }
  ~TConverter() {
    form_.reset();
    sheet_.reset();
  }

  // Lays the document out on the page from the start: the PDF export then finds the page layout
  // it needs and lays out nothing before or after (the converter shows no screen).
  void LayOutOnPage() {
    editor_->UpdatePageGeometry(true);
    // The layout of the empty document left its empty first paragraph: the reader starts afresh.
    editor_->GetValue()->Clear();
    pageGeometry_ = Geometry();
  }

  void Read(const std::string& fileName) {
    if (!FileExists(fileName)) throw Exception("cannot open " + fileName);
    // A file without bytes, or one whose bytes are not of the kind its name says, is refused
    // before any reader or converter sees it.
    if (const std::string wrong = FileKindMismatch(fileName); !wrong.empty())
      throw Exception("cannot read " + fileName + ": " + wrong);
    const std::string ext = Extension(fileName);
    if (ext == ".rtf") {
      if (!editor_->LoadRTFFromFile(fileName))
        throw Exception("cannot read RTF from " + fileName + ": " +
                        RtfResultReason(editor_->GetRtfReadOptions()->ErrorCode));
      // The document keeps the paper it names (Letter, A3, landscape): the PDF is paged on it
      // and the RTF written names it again.
      const TWordSOpener& read = *editor_->GetRtfReadOptions();
      if (SetPaperOfTwips(PageSetupRec(), read.PaperWidth, read.PaperHeight) && !pageGeometry_.empty()) {
        editor_->UpdatePageGeometry(true);
        pageGeometry_ = Geometry();
      }
    } else if (ext == ".txt") {
      // UTF-16 and UTF-8 text by their marks or their bytes, other text in the code page.
      const std::string bytes = ReadFileBytes(fileName);
      if (!LoadTextBytes(*editor_->GetValue(), bytes, 0, 0, false))
        throw Exception("cannot read text from " + fileName);
      // A text not read whole is said, with the code page it was read in, as the window says it.
      if (const std::string notice = TextReadingNotice(TextBytesReading(bytes)); !notice.empty())
        std::fprintf(stderr, "docconv: %s: %s\n", fileName.c_str(), notice.c_str());
    } else if (ext == ".xls") {
      // A workbook's sheets become tables through the editor's own sheet import.
      if (!editor_->ImportXls(fileName, false))
        throw Exception("cannot read " + fileName + ": " + editor_->LastFileError);
      // Damaged records and cells left out are named, as the window's import names them.
      if (!editor_->LastImportNotice.empty())
        std::fprintf(stderr, "docconv: %s: %s\n", fileName.c_str(), editor_->LastImportNotice.c_str());
    } else if (ext == ".raf") {
      TMemoryStream stream(ReadFileBytes(fileName));
      stream.SetPosition(0);
      if (!editor_->LoadNativeStream(stream))
        throw Exception("damaged document stream in " + fileName);
    } else {
      // A foreign document goes through the text converter that takes its extension.
      TFileToFile converter(nullptr);
      if (!converter.ConvertByExtension(fileName, editor_))
        throw Exception("cannot read " + fileName + ": " + converter.LastError);
    }
    // What the reading left out is said in the words the window's import says it in: of an RTF
    // (pictures, shapes, rows of too many cells, rows past what a table holds...), and of a
    // native stream (a table larger than a table may be, a picture that does not load...).
    std::string notice;
    if (ext == ".raf")
      notice = ReadLossesText(Word(editor_->ExtraOptions & kxrwLosses));
    else if (ext != ".txt" && ext != ".xls")
      notice = RtfReadNotice(*editor_->GetRtfReadOptions());
    // Every table gets its number row (the column numbers that only the screen shows), as the
    // program's import gives it; the program's own documents and the sheet import's tables
    // have theirs. The writers leave that row out, and every row of the file's own is kept: a
    // table the row would make too large stays without it.
    Integer withoutNumberRow = 0;
    laidOut_ = editor_->AddTableNumberRows(&withoutNumberRow);
    if (const std::string said = TablesWithoutNumberRowNotice(withoutNumberRow); !said.empty())
      notice += (notice.empty() ? "" : "; ") + said;
    if (!notice.empty()) std::fprintf(stderr, "docconv: %s: %s\n", fileName.c_str(), notice.c_str());
  }

  // A contract's document string from the library (empty: an empty document).
  void ReadDocString(const std::string& content) {
    if (content.empty()) {
      editor_->GetValue()->Clear();
      return;
    }
    editor_->LoadFromString(content);
  }

  void Write(const std::string& fileName, bool css) {
    const std::string ext = Extension(fileName);
    // A document that read as no item at all (a file of only a page break, an empty contract)
    // keeps one empty paragraph, as the window's import does: the writers write no document of
    // no items (an RTF or native file of no bytes, which no reader takes).
    if (ext != ".xls") editor_->GetDocValue()->EnsureFirstItem();
    TkxCustomValue* value = editor_->GetValue();
    const std::string folder = ExtractFileDir(ExpandFileName(fileName));
    bool ok = true;
    std::string error;
    if (ext == ".rtf") {
      // A picture whose data passes what an RTF reader takes goes from its pixels: said.
      TakeRtfPicturesFitted();
      ok = value->SaveRTFToFile(fileName, false, clWindow, &error);
      if (const std::string fitted = RtfPicturesFittedNotice(TakeRtfPicturesFitted()); ok && !fitted.empty())
        std::fprintf(stderr, "docconv: %s: %s\n", fileName.c_str(), fitted.c_str());
    } else if (ext == ".txt") {
      ok = editor_->SaveTextToFile(fileName, 80, false, &error);
    } else if (ext == ".xls") {
      // The editor's export, with the system's reason of a failure in one line and a line
      // naming the cells whose text an XLS cell cannot hold whole.
      if (editor_->GetItemCount() == 0) throw Exception("cannot write " + fileName + ": the document is empty");
      editor_->Reformat();
      TXlsExportReport report;
      if (!ExportXlsTables(*editor_, fileName, report))
        throw Exception("cannot write " + fileName + ": " +
                        (report.Failure.empty() ? report.Error : report.Failure));
      if (!report.CutCells.empty())
        std::fprintf(stderr, "docconv: %s: %s\n", fileName.c_str(),
                     XlsCutCellsWarning(report.CutCells).c_str());
      // The columns and rows past what a sheet holds are named, as the window names them.
      if (const std::string left = XlsLeftOutNotice(report.LeftOut); !left.empty())
        std::fprintf(stderr, "docconv: %s: %s\n", fileName.c_str(), left.c_str());
    } else if (ext == ".raf") {
      WriteFileAtomic(fileName, [&](TStream& s) { editor_->SaveNativeStream(s); });
    } else if (ext == ".pdf") {
      // A document's own layout record may have set other margins: the page's come back.
      if (!pageGeometry_.empty() && Geometry() != pageGeometry_) editor_->UpdatePageGeometry(true);
      // The export lays out nothing when the editor shows the page: the document is laid out
      // here, once (giving the tables their number rows laid it out on the page already).
      if (!laidOut_) editor_->Reformat();
      editor_->ExportToPdf(fileName, false);
    } else if (ext == ".html" || ext == ".htm") {
      const std::string base = ChangeFileExt(ExtractFileName(fileName), "");
      const AnsiString title = Utf8ToAnsi(base, 936);
      // A picture that cannot be drawn is written as its alternative text; each is named.
      THtmlExportFiles run;
      if (css) {
        ok = WriteHtmlFile(fileName, &error, [&](TStream& s) {
          Integer counter = 0, current = clNone;
          return value->SaveHTMLCssToStream(s, folder, title, base, AnsiString(), std::string(),
                                            AnsiString(), 0, clNone, current, counter, 0, 0, 0, 0,
                                            nullptr, nullptr);
        });
      } else {
        ok = editor_->SaveHTMLToFile(fileName, title, base, 0, &error);
      }
      if (ok) {
        run.Keep();
        for (const std::string& reason : run.LeftOut())
          std::fprintf(stderr, "docconv: %s: %s\n", fileName.c_str(), reason.c_str());
      }
    } else {
      throw TUsageError("cannot write " + fileName + kOutputs);
    }
    if (!ok) throw Exception("cannot write " + fileName + (error.empty() ? "" : ": " + error));
  }

 private:
  std::vector<Integer> Geometry() const {
    return {editor_->LeftMargin, editor_->TopMargin, editor_->RightMargin, editor_->BottomMargin,
            editor_->MinTextWidth, editor_->MaxTextWidth};
  }

  std::unique_ptr<TFormat> sheet_;
  std::unique_ptr<TForm> form_;
  TPageWeave* editor_;  // owned by the form
  bool laidOut_ = false;  // the reading laid the document out (it gave tables number rows)
  std::vector<Integer> pageGeometry_;  // the page's margins and widths, when laid out on the page
};

// A reason as one line: a reason of several lines (a writer's message, then the system's
// reason on a line of its own) has its lines joined by blanks.
std::string OneLine(const std::string& text) {
  std::string line;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += c;
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

TTemplateLibrary& OpenLibrary(TTemplateLibrary& library, const std::string& fileName) {
  if (!FileExists(fileName)) throw Exception("cannot open library " + fileName);
  try {
    library.LoadLibraryFile(fileName);
  } catch (const ELibraryError&) {
  }
  // The library's own message goes on to say what the program's close would do: its first line
  // says what is wrong.
  const std::string& why = library.GetLoadError();
  if (library.GetState() == TLibraryState::Unreadable)
    throw Exception("not a template library " + fileName + ": " + why.substr(0, why.find('\n')));
  if (library.GetState() != TLibraryState::Loaded)
    throw Exception("damaged library " + fileName + ": " + why.substr(0, why.find('\n')));
  return library;
}

int Run(const std::vector<std::string>& args) {
  bool css = false;
  std::string libraryFile, recordText;
  bool list = false;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--css") {
      css = true;
    } else if (a == "--list") {
      list = true;
    } else if (a == "--library" || a == "--record") {
      if (i + 1 >= args.size()) throw TUsageError(a + " needs a value");
      (a == "--library" ? libraryFile : recordText) = args[++i];
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      throw TUsageError("unknown option " + a);
    } else {
      files.push_back(a);
    }
  }

  if (libraryFile.empty()) {
    if (list || !recordText.empty()) throw TUsageError("--list and --record need --library");
    if (files.size() != 2) throw TUsageError("give an input and an output file");
    if (!IsOutputExtension(Extension(files[1])))
      throw TUsageError("cannot write " + files[1] + kOutputs);
    TConverter c;
    if (Extension(files[1]) == ".pdf") c.LayOutOnPage();
    c.Read(files[0]);
    c.Write(files[1], css);
    return 0;
  }

  TTemplateLibrary library;
  if (list) {
    if (!recordText.empty() || !files.empty()) throw TUsageError("--list takes no other argument");
    OpenLibrary(library, libraryFile);
    for (Integer i = 0; i < library.NodeCount(); ++i) {
      const TLibraryNode& node = library.GetNode(i);
      std::printf("%d\t%d\t%s\n", int(i), int(node.Level), AnsiToUtf8(node.Caption, 936).c_str());
    }
    return 0;
  }
  if (recordText.empty() || files.size() != 1)
    throw TUsageError("--library needs --list, or --record N and an output file");
  if (!IsOutputExtension(Extension(files[0])))
    throw TUsageError("cannot write " + files[0] + kOutputs);
  char* end = nullptr;
  const long n = std::strtol(recordText.c_str(), &end, 10);
  if (recordText.empty() || *end != '\0') throw TUsageError("record " + recordText + " is no number");
  OpenLibrary(library, libraryFile);
  if (n < 0 || n >= library.RecordCount())
    throw Exception("no record " + recordText + " in " + libraryFile + " (it holds " +
                    std::to_string(library.RecordCount()) + ")");
  if (!library.IsContract(Integer(n)))
    throw Exception("record " + recordText + " is a folder, not a contract");
  TConverter c;
  if (Extension(files[0]) == ".pdf") c.LayOutOnPage();
  c.ReadDocString(GetRecordContent(library.GetRecord(Integer(n))));
  c.Write(files[0], css);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  kx::IgnoreFileSizeSignal();
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    // PDF pages are painted with the real fonts through the toolkit, without a display.
    for (const std::string& a : args)
      if (Extension(a) == ".pdf") {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        kx::InitPlatform();
        break;
      }
    kx::RegisterSystemClasses();
    kx::InitApplication();
    kx::InitPageSetupDefaults();
    const int code = Run(args);
    kx::DoneApplication();
    return code;
  } catch (const TUsageError& e) {
    std::fprintf(stderr, "docconv: %s (%s)\n", OneLine(e.what()).c_str(), kUsage);
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "docconv: %s\n", OneLine(e.what()).c_str());
    return 1;
  }
}
