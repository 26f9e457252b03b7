#include "editor/exchange/Converter.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "editor/control/PageWeaver.h"
#include "editor/exchange/FileKind.h"
#include "formats/rtf/RtfBuilder.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Process.h"
#include "platform/rtl/ZLib.h"

namespace kx {

namespace fs = std::filesystem;

namespace {

std::string LowerExtension(const std::string& fileName) {
  std::string ext = ExtractFileExt(fileName);
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// A private folder for one conversion (mode 0700), removed with everything in it at the end.
class TPrivateFolder {
 public:
  TPrivateFolder() {
    std::string pattern = (fs::temp_directory_path() / "kx-convert-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TPrivateFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  bool Made() const { return !path_.empty(); }
  // True when a file in the sub-folder Sub has Size bytes or more (a file written up to a bound).
  bool HoldsFileOf(const std::string& sub, Int64 size) const {
    if (size <= 0) return false;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(path_ + "/" + sub, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec) && it->file_size(ec) >= uintmax_t(size) && !ec) return true;
    return false;
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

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

// Photos in a package. The converter writes every picture of its RTF twice, as it is and as an
// uncompressed metafile for older readers: a 12-megapixel photo of 4 MB becomes about 150 MB of
// RTF and ten seconds of the converter's time. So the large JPEG pictures of a zip package (a
// Word package, an OpenDocument text) go to the converter as small placeholders, each a JPEG
// picture of its own (a comment names it), which the converter hands on byte for byte; in the
// RTF each placeholder's bytes are replaced by the photo's.
class TPhotoPlaceholders {
 public:
  // The JPEG pictures of more than this go as placeholders.
  static constexpr UInt64 kLargePicture = 256 * 1024;
  // The largest picture read from a package.
  static constexpr size_t kMaxPicture = 256u << 20;

  // Writes the package at Path again with its large JPEG pictures replaced; false (and the file
  // as it was) when it holds none or cannot be written again.
  bool SetAside(const std::string& path) {
    photos_.clear();
    std::string zip;
    try {
      zip = ReadFileBytes(path);
    } catch (const std::exception&) {
      return false;
    }
    const TReadBytes read = [&zip](Int64 offset, Int64 count, std::string& out) {
      if (offset < 0 || count < 0 || UInt64(offset) > zip.size() || UInt64(count) > zip.size() - UInt64(offset))
        return false;
      out.assign(zip, size_t(offset), size_t(count));
      return true;
    };
    std::vector<TZipEntryInfo> entries;
    if (zip.compare(0, 4, "PK\x03\x04") != 0 || !ReadZipDirectory(Int64(zip.size()), read, entries) ||
        entries.size() > 0xFFFF)
      return false;
    std::string out, dir;
    for (const TZipEntryInfo& e : entries) {
      std::string bytes = ReadZipEntry(Int64(zip.size()), read, e, kMaxPicture, true);
      // A zip64 entry, an encrypted or a damaged one: the package goes as it is.
      if (bytes.size() != e.PackedSize || (e.Flags & 1) != 0 || e.Name.size() > 0xFFFF) return false;
      TZipEntryInfo put = e;
      put.Flags &= 0x0800;  // the name's encoding; the sizes stand in the headers
      if (e.Size > kLargePicture && e.Size <= kMaxPicture) {
        std::string photo = e.Method == 0 ? bytes : ReadZipEntry(Int64(zip.size()), read, e, kMaxPicture);
        if (photo.compare(0, 3, "\xFF\xD8\xFF") == 0) {
          bytes = Placeholder(photos_.size());
          photos_.push_back({bytes, std::move(photo)});
          put.Method = 0;
          put.Crc = ZCrc32(0, bytes.data(), bytes.size());
          put.PackedSize = put.Size = bytes.size();
        }
      }
      put.HeaderAt = out.size();
      if (put.HeaderAt >= 0xFFFFFFFF) return false;
      Header(out, "PK\x03\x04", put, false);
      out += bytes;
      Header(dir, "PK\x01\x02", put, true);
    }
    if (photos_.empty()) return false;
    const UInt64 dirAt = out.size();
    out += dir;
    out += "PK\x05\x06";
    Le(out, 0, 4);
    Le(out, entries.size(), 2);
    Le(out, entries.size(), 2);
    Le(out, dir.size(), 4);
    Le(out, dirAt, 4);
    Le(out, 0, 2);
    const std::string rewritten = path + ".photos";
    std::ofstream file(rewritten, std::ios::binary | std::ios::trunc);
    file.write(out.data(), std::streamsize(out.size()));
    file.close();
    std::error_code ec;
    if (file) fs::rename(rewritten, path, ec);
    if (!file || ec) {
      fs::remove(rewritten, ec);
      photos_.clear();
      return false;
    }
    return true;
  }
  bool Any() const { return !photos_.empty(); }

  // Puts the photos in place of their placeholders in the RTF; false when a placeholder is not
  // in it as it was written (the converter changed it or left it out).
  bool PutBack(TMemoryStream& rtf) const {
    if (photos_.empty()) return true;
    const std::string in = rtf.Bytes();
    std::string out;
    std::vector<bool> found(photos_.size(), false);
    static const std::string kBlip = "\\jpegblip";
    size_t from = 0;
    for (size_t at = in.find(kBlip); at != std::string::npos; at = in.find(kBlip, at)) {
      at += kBlip.size();
      // The hexadecimal digits of the picture, with the line breaks between them.
      std::string bytes;
      size_t end = at;
      int high = -1;
      for (; end < in.size(); ++end) {
        const char c = in[end];
        const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (v < 0) {
          if (c == '\r' || c == '\n' || c == ' ') continue;
          break;
        }
        if (high < 0) {
          high = v;
        } else {
          bytes.push_back(char(high << 4 | v));
          high = -1;
        }
      }
      for (size_t k = 0; k < photos_.size(); ++k)
        if (bytes == photos_[k].Placeholder) {
          found[k] = true;
          out.append(in, from, at - from);
          out += ' ';
          AppendHex(out, photos_[k].Photo);
          from = end;
          break;
        }
      at = end;
    }
    if (std::find(found.begin(), found.end(), false) != found.end()) return false;
    out.append(in, from, std::string::npos);
    rtf.Clear();
    rtf.Write(out.data(), Integer(out.size()));
    return true;
  }

 private:
  struct TPhoto {
    std::string Placeholder, Photo;
  };

  static void Le(std::string& out, UInt64 v, int width) {
    for (int i = 0; i < width; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
  }
  // A local header (Central false) or a central directory entry of Entry.
  static void Header(std::string& out, const char* mark, const TZipEntryInfo& e, bool central) {
    out += mark;
    if (central) Le(out, 20, 2);  // made by
    Le(out, 20, 2);               // needed
    Le(out, e.Flags, 2);
    Le(out, e.Method, 2);
    Le(out, 0, 4);  // time and date
    Le(out, e.Crc, 4);
    Le(out, e.PackedSize, 4);
    Le(out, e.Size, 4);
    Le(out, e.Name.size(), 2);
    Le(out, 0, 2);  // extra
    if (central) {
      Le(out, 0, 2);  // comment
      Le(out, 0, 2);  // disk
      Le(out, 0, 2);  // internal attributes
      Le(out, 0, 4);  // external attributes
      Le(out, e.HeaderAt, 4);
    }
    out += e.Name;
  }
  // An 8 x 8 grey JPEG picture with the comment "kx-photo-N".
  static std::string Placeholder(size_t n) {
    static const unsigned char kGrey[] = {
        0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01,
        0x00, 0x01, 0x00, 0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x10, 0x0b, 0x0c, 0x0e, 0x0c, 0x0a, 0x10,
        0x0e, 0x0d, 0x0e, 0x12, 0x11, 0x10, 0x13, 0x18, 0x28, 0x1a, 0x18, 0x16, 0x16, 0x18, 0x31, 0x23,
        0x25, 0x1d, 0x28, 0x3a, 0x33, 0x3d, 0x3c, 0x39, 0x33, 0x38, 0x37, 0x40, 0x48, 0x5c, 0x4e, 0x40,
        0x44, 0x57, 0x45, 0x37, 0x38, 0x50, 0x6d, 0x51, 0x57, 0x5f, 0x62, 0x67, 0x68, 0x67, 0x3e, 0x4d,
        0x71, 0x79, 0x70, 0x64, 0x78, 0x5c, 0x65, 0x67, 0x63, 0xff, 0xc0, 0x00, 0x0b, 0x08, 0x00, 0x08,
        0x00, 0x08, 0x01, 0x01, 0x11, 0x00, 0xff, 0xc4, 0x00, 0x14, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0xff, 0xc4, 0x00, 0x14,
        0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0xff, 0xda, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3f, 0x00, 0x40, 0xff, 0xd9};
    const std::string grey(reinterpret_cast<const char*>(kGrey), sizeof kGrey);
    const std::string comment = "kx-photo-" + std::to_string(n);
    std::string segment = "\xFF\xFE";
    segment.push_back(char(((comment.size() + 2) >> 8) & 0xFF));
    segment.push_back(char((comment.size() + 2) & 0xFF));
    segment += comment;
    return grey.substr(0, 20) + segment + grey.substr(20);  // after the JFIF segment
  }
  static void AppendHex(std::string& out, const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    out.reserve(out.size() + bytes.size() * 2 + bytes.size() / 64 + 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (i > 0 && i % 64 == 0) out += "\r\n";
      out.push_back(kDigits[Byte(bytes[i]) >> 4]);
      out.push_back(kDigits[Byte(bytes[i]) & 15]);
    }
  }

  std::vector<TPhoto> photos_;
};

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
  auto fail = [&owner](Integer code, const std::string& error) {
    owner.LastResult = code;
    owner.LastError = error;
    owner.output_.Clear();
    return false;
  };
  if (index < 0 || index >= Count()) return fail(kxcvNoConverter, MissingConverterText());
  const TFileInPara& entry = *GetItem(index);
  if (!FileExists(fileName)) return fail(kxcvFailed, "找不到文件 " + fileName);

  TPrivateFolder folder;
  if (!folder.Made()) return fail(kxcvNoFolder, "不能建立临时文件夹");
  // The converter reads a copy under a plain name, so that neither the file's name nor a later
  // change of the file reaches its command line or its output.
  const std::string ext = LowerExtension(fileName);
  const std::string input = folder / ("input." + ext);
  std::error_code ec;
  fs::copy_file(fileName, input, ec);
  if (ec) return fail(kxcvFailed, "不能读取文件 " + fileName);
  fs::create_directory(folder / "out", ec);
  fs::create_directory(folder / "home", ec);
  fs::create_directories(folder / "profile/user", ec);
  std::ofstream(folder / "profile/user/registrymodifications.xcu", std::ios::binary)
      << kConverterProfileSettings;

  TPhotoPlaceholders photos;
  photos.SetAside(input);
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
    const std::string rtf = folder / "out/input.rtf";
    if (run.ExitCode != 0 || !FileExists(rtf))
      return fail(kxcvFailed, "转换程序不能转换文件 " + name);

    // The RTF comes back block by block through the output callback, as the converter hands it.
    const auto total = fs::file_size(rtf, ec);
    if (ec || total > uintmax_t(kMaxOutputSize)) return fail(kxcvBadOutput, "转换结果太大 (RTF 超过 " + std::to_string(kMaxOutputSize >> 20) + " MB)");
    std::ifstream in(rtf, std::ios::binary);
    uintmax_t done = 0;
    while (in) {
      in.read(block_.data(), kOutputBlockSize);
      const Integer got = Integer(in.gcount());
      if (got <= 0) break;
      done += uintmax_t(got);
      const Integer percent = total ? Integer(done * 100 / total) : 100;
      if (TakeOutput(got, percent) != 0) return fail(kxcvBadOutput, "转换结果不完整");
    }
    if (photos.PutBack(owner.output_)) break;
    // The converter did not hand the placeholders on as they were written: the document is
    // converted again as it is.
    photos = TPhotoPlaceholders();
    owner.output_.Clear();
    fs::remove(rtf, ec);
    fs::copy_file(fileName, input, fs::copy_options::overwrite_existing, ec);
    if (ec) return fail(kxcvFailed, "不能读取文件 " + fileName);
  }
  if (owner.output_.GetSize() > kMaxOutputSize) return fail(kxcvBadOutput, "转换结果太大 (RTF 超过 " + std::to_string(kMaxOutputSize >> 20) + " MB)");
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
