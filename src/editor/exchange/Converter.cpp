#include "editor/exchange/Converter.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "editor/control/PageWeaver.h"
#include "editor/exchange/FileKind.h"
#include "editor/exchange/PhotoPlaceholders.h"
#include "formats/html/HtmlPageReading.h"
#include "formats/rtf/RtfBuilder.h"
#include "formats/text/PlainText.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Process.h"

namespace kx {

namespace fs = std::filesystem;

namespace {

std::string LowerExtension(const std::string& fileName) {
  std::string ext = ExtractFileExt(fileName);
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// The converter's settings for a profile made for one conversion. On each start with a profile
// that has not recorded the converter's version, the converter first draws its test pictures
// (among them eight of 4096 x 4096 pixels) to check its own drawing: about ten seconds of
// processor time, five times the conversion of a small document. The profile records a version
// above any release, so that the check is skipped.
constexpr const char* kConverterProfileSettings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\">\n"
    "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
    "oor:op=\"fuse\"><value>99.9</value></prop></item>\n"
    "</oor:items>\n";

// The largest HTML page made ready for the converter: a larger one goes to it as it is.
constexpr uintmax_t kMaxHtmlPage = uintmax_t(64) << 20;

}  // namespace

// Entries -------------------------------------------------------------------------------------

std::string TFileInPara::Filter() const {
  std::string filter;
  for (const std::string& e : Extensions) filter += (filter.empty() ? "*." : ";*.") + e;
  return filter;
}

bool TFileInPara::Takes(const std::string& fileName) const {
  const std::string ext = LowerExtension(fileName);
  return !ext.empty() && std::find(Extensions.begin(), Extensions.end(), ext) != Extensions.end();
}

namespace {
std::string& ConverterProgramPath() {
  static std::string program = "/usr/bin/soffice";
  return program;
}
}  // namespace

const std::string& OfficeConverterProgram() { return ConverterProgramPath(); }
void SetOfficeConverterProgram(const std::string& path) { ConverterProgramPath() = path; }

// The converter list ---------------------------------------------------------------------------

TConverList::TConverList(TFileToFile* owner) : owner_(owner) {}
TConverList::~TConverList() { Clear(); }

void TConverList::LoadInstalled(bool skipHtml) {
  Clear();
  const std::string& program = OfficeConverterProgram();
  if (!IsExecutableFile(program)) return;
  struct TKind {
    const char* Name;
    std::vector<std::string> Extensions;
    const char* InFilter;
    bool Html;
  };
  const TKind kinds[] = {
      {"Word", {"doc", "docx", "dot", "dotx", "docm"}, "", false},
      {"OpenDocument", {"odt", "ott", "fodt"}, "", false},
      {"WPS", {"wps", "wpt"}, "", false},
      {"HTML", {"html", "htm"}, "HTML (StarWriter)", true},
  };
  for (const TKind& k : kinds) {
    if (k.Html && skipHtml) continue;
    auto* entry = new TFileInPara;
    entry->Name = k.Name;
    entry->Path = program;
    entry->Extensions = k.Extensions;
    entry->InFilter = k.InFilter;
    entry->HtmlPages = k.Html;
    Add(entry);
  }
}

Integer TConverList::FindForFile(const std::string& fileName) const {
  for (Integer i = 0; i < Count(); ++i)
    if (GetItem(i)->Takes(fileName)) return i;
  return -1;
}

Integer TConverList::TakeOutput(Integer count, Integer percent) {
  if (owner_->DoMak) owner_->DoMak(owner_, percent);
  if (count <= 0) return 0;
  TMemoryStream& out = owner_->output_;
  // The converter may only hand over what its block holds.
  if (count > kOutputBlockSize || out.GetSize() + count > kMaxOutputSize) return 1;
  out.Write(block_.data(), count);
  return 0;
}

bool TConverList::Convert(const std::string& fileName, Integer index) {
  TFileToFile& owner = *owner_;
  owner.output_.Clear();
  owner.LastNotice.clear();
  auto fail = [&owner](Integer code, const std::string& error) {
    owner.LastResult = code;
    owner.LastError = error;
    owner.output_.Clear();
    return false;
  };
  if (index < 0 || index >= Count()) return fail(kxcvNoConverter, MissingConverterText());
  const TFileInPara& entry = *GetItem(index);
  if (!FileExists(fileName)) return fail(kxcvFailed, "找不到文件 " + fileName);

  // A private folder for the conversion.
  TPrivateFolder folder("kx-convert");
  if (!folder.Made()) return fail(kxcvNoFolder, "不能建立临时文件夹");
  // The converter reads a copy under a plain name, so that neither the file's name nor a later
  // change of the file reaches its command line or its output. A copy of the file as it is stays
  // beside it while photos are set aside: they are read from there again.
  const std::string ext = LowerExtension(fileName);
  const std::string input = folder / ("input." + ext), source = folder / ("source." + ext);
  std::error_code ec;
  fs::copy_file(fileName, source, ec);
  if (ec) return fail(kxcvFailed, "不能读取文件 " + fileName);
  fs::create_directory(folder / "out", ec);
  fs::create_directory(folder / "home", ec);
  fs::create_directories(folder / "profile/user", ec);
  std::ofstream(folder / "profile/user/registrymodifications.xcu", std::ios::binary)
      << kConverterProfileSettings;

  TPhotoPlaceholders photos;
  std::unique_ptr<TFileStream> package;
  try {
    package = std::make_unique<TFileStream>(source, fmOpenRead);
    TFileStream rewritten(input, fmCreate);
    photos.SetAside(*package, rewritten);
  } catch (const Exception&) {
    photos.Clear();
  }
  // A package the rewrite gave up on (or one without photos) goes to the converter as it is.
  const auto asItIs = [&] {
    photos.Clear();
    package.reset();
    fs::rename(source, input, ec);
    return !ec;
  };
  // An HTML page goes as the converter is to read it: every letter of it whole, its pictures
  // found.
  const auto pageMadeReady = [&] {
    if (!entry.HtmlPages || fs::file_size(source, ec) > kMaxHtmlPage || ec) return false;
    std::string page;
    try {
      page = ReadFileBytes(source);
    } catch (const std::exception&) {
      return false;
    }
    // The copy reads its pictures from beside the page itself.
    std::string folder = fs::absolute(fileName, ec).parent_path().string();
    if (ec) return false;
    if (folder.empty() || folder.back() != '/') folder += '/';
    bool changed = false;
    TTextEncodingGuess guessed;
    const std::string read = HtmlPageForConverter(page, &changed, FileUrl(folder), &guessed);
    if (guessed.Class != kxteEmpty) owner.LastNotice = TextReadingNotice(TextReadingOfGuess(page, guessed));
    page = read;
    if (!changed) return false;
    std::ofstream out(input, std::ios::binary | std::ios::trunc);
    out.write(page.data(), std::streamsize(page.size()));
    out.close();
    package.reset();
    return bool(out);
  };
  if (!photos.Any() && !pageMadeReady() && !asItIs()) return fail(kxcvFailed, "不能读取文件 " + fileName);
  const std::string tooLarge = "转换结果太大 (RTF 超过 " + std::to_string(kMaxOutputSize >> 20) + " MB)";
  for (;;) {
    TProcessRequest request;
    request.Program = entry.Path;
    request.Args = {"--headless", "--norestore", "--nolockcheck", "--nologo", "--nodefault",
                    "-env:UserInstallation=" + FileUrl(folder / "profile")};
    if (!entry.InFilter.empty()) request.Args.push_back("--infilter=" + entry.InFilter);
    request.Args.insert(request.Args.end(), {"--convert-to", "rtf", "--outdir", folder / "out", input});
    request.WorkDir = folder / "home";
    request.Env = {"HOME=" + folder / "home", "TMPDIR=" + folder / "home"};
    request.TimeoutMs = owner.TimeoutMs;
    request.MaxMemoryBytes = owner.MaxMemoryBytes;
    request.MaxFileBytes = owner.MaxFileBytes;
    // The converter program tells nothing until it ends: the progress stays at 0 while it runs,
    // reported about ten times a second so that the host can keep its window painted.
    if (owner.DoMak) {
      owner.DoMak(&owner, 0);
      request.WhileWaiting = [&owner] {
        if (owner.DoMak) owner.DoMak(&owner, 0);
      };
    }
    const TProcessResult run = ProcessService().Run(request);
    if (!run.Started) return fail(kxcvNotStarted, "不能运行转换程序: " + run.Error);
    if (run.TimedOut)
      return fail(kxcvTimedOut, "转换程序在 " + std::to_string(owner.TimeoutMs / 1000) +
                                    " 秒内没有完成, 已被终止");
    // A converter that met a bound may still end as if it had done all its work (an allocation
    // that failed, a write cut short, and the rest of the document left out): its output is not
    // taken.
    const std::string name = ExtractFileName(fileName);
    if (run.OverMemory)
      return fail(kxcvOverBound, "转换 " + name + " 用到的内存超过 " +
                                     std::to_string(owner.MaxMemoryBytes >> 20) + " MB 的上限, 已被终止");
    // What the converter writes goes to its output folder and its temporary folder (its HOME).
    if (folder.HoldsFileOf("out", owner.MaxFileBytes) || folder.HoldsFileOf("home", owner.MaxFileBytes))
      return fail(kxcvOverBound, "转换 " + name + " 写出的文件达到 " +
                                     std::to_string(owner.MaxFileBytes >> 20) + " MB 的上限, 结果不完整");
    const std::string rtfName = folder / "out/input.rtf";
    if (run.ExitCode != 0 || !FileExists(rtfName))
      return fail(kxcvFailed, "转换程序不能转换文件 " + name);
    const auto size = fs::file_size(rtfName, ec);
    if (ec || size > uintmax_t(kMaxOutputSize)) return fail(kxcvBadOutput, tooLarge);

    std::unique_ptr<TFileStream> rtf;
    try {
      rtf = std::make_unique<TFileStream>(rtfName, fmOpenRead);
    } catch (const Exception&) {
      return fail(kxcvFailed, "转换程序不能转换文件 " + name);
    }
    UInt64 total = size;
    if (photos.Any()) {
      const TPhotoPlaceholders::TMeasure measure = photos.Measure(*rtf);
      if (!measure.AllBack) {
        // The converter did not hand a placeholder on as it was written: the document is
        // converted again as it is.
        rtf.reset();
        fs::remove(rtfName, ec);
        if (!asItIs()) return fail(kxcvFailed, "不能读取文件 " + fileName);
        continue;
      }
      total = measure.Size;
    }
    // The RTF is measured before it is made: one over the bound is not built.
    if (total > UInt64(kMaxOutputSize)) return fail(kxcvBadOutput, tooLarge);
    owner.output_.SetCapacity(Int64(total));

    // The RTF comes back block by block through the output callback, as the converter hands it,
    // with the photos in place of their placeholders.
    UInt64 done = 0;
    size_t used = 0;
    bool stopped = false;
    const auto handOver = [&](const char* data, size_t count) {
      while (count > 0 && !stopped) {
        const size_t step = std::min(count, size_t(kOutputBlockSize) - used);
        std::copy(data, data + step, block_.data() + used);
        used += step;
        data += step;
        count -= step;
        done += step;
        if (used == size_t(kOutputBlockSize) || done == total) {
          const Integer percent = total ? Integer(done * 100 / total) : 100;
          stopped = TakeOutput(Integer(used), percent) != 0;
          used = 0;
        }
      }
    };
    bool whole = true;
    if (photos.Any()) {
      whole = photos.PutBack(*rtf, handOver);
    } else {
      std::string buffer(64 * 1024, '\0');
      rtf->SetPosition(0);
      for (Integer got; (got = rtf->Read(buffer.data(), Integer(buffer.size()))) > 0;)
        handOver(buffer.data(), size_t(got));
    }
    if (used > 0 && !stopped) stopped = TakeOutput(Integer(used), 100) != 0;
    if (!whole) return fail(kxcvFailed, "不能读取文件 " + fileName);
    if (stopped || done != total) return fail(kxcvBadOutput, "转换结果不完整");
    break;
  }
  owner.LastResult = kxcvOk;
  owner.LastError.clear();
  return true;
}

// The component ---------------------------------------------------------------------------------

TFileToFile::TFileToFile(TComponent* owner) : TComponent(owner) {}
TFileToFile::~TFileToFile() = default;

TConverList& TFileToFile::GetConverters() {
  if (!list_) {
    list_ = std::make_unique<TConverList>(this);
    list_->LoadInstalled(EnableTake);
  }
  return *list_;
}

bool TFileToFile::RunConverter(const std::string& fileName, Integer index) {
  LastResult = kxcvOk;
  LastError.clear();
  LastNotice.clear();
  try {
    return GetConverters().Convert(fileName, index);
  } catch (const std::exception& e) {
    LastResult = kxcvFailed;
    LastError = e.what();
    output_.Clear();
    return false;
  }
}

bool TFileToFile::Convert(const std::string& fileName, TCusPageWeaverPare* editor, Integer index) {
  if (!RunConverter(fileName, index)) return false;
  output_.SetPosition(0);
  // A page's relative links come marked (HtmlPageForConverter): they stay relative, to the page's
  // folder.
  struct TPageLinks {
    TWordSOpener* Options = nullptr;
    AnsiString SavedBase;
    ~TPageLinks() {
      if (!Options) return;
      Options->BasePath = SavedBase;
      Options->RelativeLinkMark.clear();
    }
  } pageLinks;
  TWordSOpener* readOptions = editor->GetRtfReadOptions();
  if (readOptions && index >= 0 && index < GetConverters().Count() && GetConverters().GetItem(index)->HtmlPages) {
    pageLinks.Options = readOptions;
    pageLinks.SavedBase = readOptions->BasePath;
    readOptions->BasePath = ExtractFilePath(ExpandFileName(fileName));
    readOptions->RelativeLinkMark = Utf8ToWide(std::string(kHtmlRelativeLinkMark));
  }
  const bool ok = editor->LoadRTFFromStream(output_);
  output_.Clear();
  if (!ok) {
    LastResult = kxcvFailed;
    LastError = "转换结果不是可读的 RTF";
    if (const TWordSOpener* options = editor->GetRtfReadOptions(); !options->ErrorMessage.empty())
      LastError += ": " + options->ErrorMessage;
  }
  return ok;
}

bool TFileToFile::ConvertByExtension(const std::string& fileName, TCusPageWeaverPare* editor) {
  const Integer index = GetConverters().FindForFile(fileName);
  // A file whose bytes are not of the kind its name says goes to no converter: a converter
  // would make a page of garbage of it.
  const std::string wrongKind = FileKindMismatch(fileName);
  if (index < 0) {
    LastResult = kxcvNoConverter;
    LastError = GetConverters().Count() == 0 ? MissingConverterText()
                : !wrongKind.empty()         ? wrongKind
                                             : "没有可以转换 " + ExtractFileName(fileName) + " 的转换程序";
    return false;
  }
  if (!wrongKind.empty()) {
    LastResult = kxcvWrongKind;
    LastError = wrongKind;
    return false;
  }
  return Convert(fileName, editor, index);
}

std::string MissingConverterText() {
  return "没有安装文本转换程序 (LibreOffice, " + OfficeConverterProgram() +
         "): 只能导入 RTF、Excel 和文本文件";
}

}  // namespace kx
