#include "editor/exchange/FileKind.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>

#include "platform/rtl/ByteFields.h"
#include "platform/rtl/CompoundFile.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Zip.h"

namespace kx {

namespace {

// Little-endian numbers at an offset the caller has checked.
UInt64 Le(std::string_view bytes, size_t at, size_t width) { return LittleEndianAt(bytes, at, width); }

enum class TKind { None, Word, Wps, OpenDocument, FlatOpenDocument, Html, Rtf, Xls, Xlsx };

TKind KindOfExtension(const std::string& fileName) {
  std::string ext = LowerCase(ExtractFileExt(fileName));
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  static const std::array<std::pair<const char*, TKind>, 16> kinds = {{
      {"doc", TKind::Word}, {"dot", TKind::Word}, {"docx", TKind::Word}, {"dotx", TKind::Word},
      {"docm", TKind::Word}, {"dotm", TKind::Word}, {"wps", TKind::Wps}, {"wpt", TKind::Wps},
      {"odt", TKind::OpenDocument}, {"ott", TKind::OpenDocument},
      {"fodt", TKind::FlatOpenDocument}, {"html", TKind::Html}, {"htm", TKind::Html},
      {"rtf", TKind::Rtf}, {"xls", TKind::Xls}, {"xlsx", TKind::Xlsx}
  }};
  for (const auto& [e, kind] : kinds)
    if (ext == e) return kind;
  return TKind::None;
}

const char* KindName(TKind kind) {
  switch (kind) {
    case TKind::Word: return "Word";
    case TKind::Wps: return "WPS";
    case TKind::OpenDocument:
    case TKind::FlatOpenDocument: return "OpenDocument";
    case TKind::Html: return "HTML";
    case TKind::Rtf: return "RTF";
    case TKind::Xls:
    case TKind::Xlsx: return "Excel";
    case TKind::None: break;
  }
  return "";
}

// The most that the entries of a package may declare together: a document's parts inflate to
// far less, while a package made to inflate to gigabytes would take the converter's memory and
// the disk with it.
constexpr UInt64 kMaxInflatedPackage = UInt64(512) << 20;

// The largest manifest of an OpenDocument package that is looked at for encryption.
constexpr size_t kMaxManifest = 4u << 20;

// Blanks that may stand before the first tag of markup (Word writes line breaks as VT).
bool IsBlank(Byte c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// What the file's bytes are, as far as the kinds above ask.
class TFileBytes {
 public:
  explicit TFileBytes(TStream& bytes) : file_(bytes) {
    size_ = file_.GetSize();
    head_ = ReadAt(0, kHead);
  }
  Int64 Size() const { return size_; }

  bool IsRtf() const { return head_.compare(0, 5, "{\\rtf") == 0; }
  bool IsOldExcelWorksheet() const { return kx::IsOldExcelWorksheet(head_); }

  // Text with markup: a tag ("<" and a letter, "!", "?" or "/") among the first 4 KB after the
  // byte-order mark and the blanks before the first tag, and nothing plainly binary among them.
  // UTF-16 with its mark is looked at by its characters' low bytes.
  bool IsMarkup() {
    const std::string text = MarkupHead();
    size_t controls = 0;
    bool tag = false;
    for (size_t i = 0; i < text.size(); ++i) {
      const Byte c = Byte(text[i]);
      // Text has no zero bytes. Word's VT line breaks, the escapes of ISO-2022 text and an old
      // end-of-file mark (SUB) are text; other control characters, one in 32 now and then, too
      // (random bytes hold one in ten).
      if (c == 0) return false;
      if ((c < 0x20 && !IsBlank(c) && c != 0x1B && c != 0x1A) || c == 0x7F) ++controls;
      if (c == '<' && i + 1 < text.size()) {
        const char n = text[i + 1];
        tag = tag || std::isalpha(Byte(n)) || n == '!' || n == '?' || n == '/';
      }
    }
    return tag && controls * 32 <= text.size();
  }

  // The names of the root storage's streams of a compound file (none when it is not one).
  const std::vector<std::u16string>& StreamNames() {
    if (!streamsRead_) {
      streamsRead_ = true;
      if (head_.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") == 0) {
        file_.SetPosition(0);
        TCompoundFileReader reader(file_);
        if (!reader.Error()) streams_ = reader.StreamNames();
        compound_ = !reader.Error();
      }
    }
    return streams_;
  }
  bool IsCompound() {
    StreamNames();
    return compound_;
  }
  // The file's spelling of the root stream Name: the container compares names without the case
  // of their letters ("WORKBOOK" is the workbook); empty when there is none.
  std::u16string StreamNamed(const std::u16string& name) {
    for (const std::u16string& s : StreamNames())
      if (TCompoundFileReader::SameEntryName(s, name)) return s;
    return std::u16string();
  }
  bool HasStream(const std::u16string& name) { return !StreamNamed(name).empty(); }

  // The entries of a zip archive (none when it is not one).
  const std::vector<std::string>& ZipNames() {
    if (!zipRead_) {
      zipRead_ = true;
      if (head_.compare(0, 4, "PK\x03\x04") == 0 && zip_.ReadDirectory()) {
        for (const TZipEntryInfo& e : zip_.Entries()) zipNames_.push_back(e.Name);
        inflated_ = zip_.DeclaredSize();
      }
    }
    return zipNames_;
  }
  // The bytes of the zip entry Name as they inflate, when it declares at most MaxSize; empty when
  // there is no such entry or its bytes cannot be read (damaged, stored in a way not read here,
  // larger, not what its record declares).
  std::string ZipEntryBytes(const std::string& name, size_t maxSize) {
    ZipNames();
    std::string bytes;
    if (const TZipEntryInfo* e = zip_.Find(name)) zip_.Read(*e, maxSize, bytes);
    return bytes;
  }
  // The bytes of the compound file's root stream Name (empty when there is none).
  std::string StreamBytes(const std::u16string& name) {
    const std::u16string spelt = StreamNamed(name);
    if (spelt.empty()) return std::string();
    file_.SetPosition(0);
    TCompoundFileReader reader(file_);
    if (!reader.ReadStream(spelt) || !reader.Data()) return std::string();
    return std::string(reinterpret_cast<const char*>(reader.Data()), size_t(reader.StreamSize()));
  }
  // What the entries of a zip archive declare they inflate to together (0 when it is none).
  UInt64 InflatedSize() {
    ZipNames();
    return inflated_;
  }
  bool ZipHas(const std::string& name) {
    ZipNames();
    return zip_.Find(name) != nullptr;
  }
  bool ZipHasUnder(const std::string& folder) {
    const auto& z = ZipNames();
    return std::any_of(z.begin(), z.end(), [&](const std::string& n) {
      return n.size() > folder.size() && n.compare(0, folder.size(), folder) == 0;
    });
  }
  // An Office Open XML package with its parts under Folder ("word/", "xl/").
  bool IsOfficePackage(const std::string& folder) {
    return ZipHas("[Content_Types].xml") && ZipHasUnder(folder);
  }

 private:
  static constexpr Int64 kHead = 4096;

  std::string ReadAt(Int64 offset, Int64 count) {
    std::string out(size_t(std::max<Int64>(0, std::min(count, size_ - offset))), '\0');
    file_.SetPosition(offset);
    if (!out.empty()) out.resize(size_t(file_.Read(out.data(), Integer(out.size()))));
    return out;
  }

  // The first 4 KB of text after the byte-order mark and the leading blanks, one byte a
  // character (the low byte of UTF-16 characters, "x" for the others).
  std::string MarkupHead() {
    size_t unit = 1, low = 0;
    Int64 at = 0;
    if (head_.compare(0, 2, "\xFF\xFE") == 0 || head_.compare(0, 2, "\xFE\xFF") == 0) {
      unit = 2;
      low = head_[0] == '\xFF' ? 0 : 1;
      at = 2;
    } else if (head_.compare(0, 3, "\xEF\xBB\xBF") == 0) {
      at = 3;
    }
    // The blanks are skipped a block at a time, to the end of the file at most.
    for (;;) {
      const std::string block = ReadAt(at, kHead);
      size_t i = 0;
      while (i + unit <= block.size() && IsBlank(Byte(block[i + low])) &&
             (unit == 1 || block[i + 1 - low] == 0))
        i += unit;
      at += Int64(i);
      if (i + unit <= block.size() || block.size() < size_t(kHead)) break;
    }
    const std::string bytes = ReadAt(at, kHead);
    if (unit == 1) return bytes;
    std::string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
      text.push_back(bytes[i + 1 - low] == 0 ? bytes[i + low] : 'x');
    return text;
  }

  TStream& file_;
  Int64 size_ = 0;
  std::string head_;
  bool streamsRead_ = false, compound_ = false, zipRead_ = false;
  std::vector<std::u16string> streams_;
  TZipReader zip_{file_};
  std::vector<std::string> zipNames_;
  UInt64 inflated_ = 0;
};

bool IsOfKind(TFileBytes& f, TKind kind) {
  switch (kind) {
    case TKind::Word:
      return f.HasStream(u"WordDocument") || f.IsOfficePackage("word/") || f.IsRtf() || f.IsMarkup();
    case TKind::Wps:
      return f.IsCompound() || f.IsOfficePackage("word/") || f.IsRtf() || f.IsMarkup();
    case TKind::OpenDocument: return f.ZipHas("content.xml");
    case TKind::FlatOpenDocument:
    case TKind::Html: return f.IsMarkup();
    case TKind::Rtf: return f.IsRtf();
    case TKind::Xls: return f.HasStream(u"Workbook") || f.HasStream(u"Book");
    case TKind::Xlsx: return f.IsOfficePackage("xl/");
    case TKind::None: break;
  }
  return true;
}

// Office documents saved with a password. Word and Excel in their package form, and WPS in Word's:
// a compound file that holds the encrypted package. Word's binary documents (and WPS's, which
// take their form): the flags of the file information block that opens the WordDocument stream
// (after the mark A5EC, at offset 10) have the bit 0x0100 set. Excel's binary workbooks: a
// FILEPASS record (0x002F) among the records of the workbook's globals, which end at the first
// EOF record (0x000A). OpenDocument: the package's manifest gives encryption data for its
// encrypted parts.
bool IsEncryptedOfficeFile(TFileBytes& f, TKind kind) {
  switch (kind) {
    case TKind::Word:
    case TKind::Wps: {
      if (f.HasStream(u"EncryptedPackage")) return true;
      const std::string fib = f.StreamBytes(u"WordDocument");
      return fib.size() >= 12 && Le(fib, 0, 2) == 0xA5EC && (Le(fib, 10, 2) & 0x0100) != 0;
    }
    case TKind::Xls:
    case TKind::Xlsx: {
      if (f.HasStream(u"EncryptedPackage")) return true;
      std::string book = f.StreamBytes(u"Workbook");
      if (book.empty()) book = f.StreamBytes(u"Book");
      for (size_t at = 0; at + 4 <= book.size(); at += 4 + size_t(Le(book, at + 2, 2))) {
        const UInt64 type = Le(book, at, 2);
        if (type == 0x002F) return true;
        if (type == 0x000A) break;
      }
      return false;
    }
    case TKind::OpenDocument:
      return f.ZipEntryBytes("META-INF/manifest.xml", kMaxManifest).find("encryption-data") != std::string::npos;
    default: break;
  }
  return false;
}

}  // namespace

std::string FileKindMismatch(const std::string& fileName, TStream& stream) {
  const TKind kind = KindOfExtension(fileName);
  const std::string name = ExtractFileName(fileName);
  try {
    TFileBytes bytes(stream);
    if (bytes.Size() == 0) return "文件 " + name + " 是空的 (0 字节)";
    if (kind == TKind::None) return std::string();
    if (IsEncryptedOfficeFile(bytes, kind)) return "文件 " + name + " 有密码保护 (已加密), 不能导入";
    if (!IsOfKind(bytes, kind)) {
      if (kind == TKind::Xls && bytes.IsOldExcelWorksheet())
        return "文件 " + name + " 是 Excel 4.0 或更早版本 (BIFF2-4) 的工作表, 不能导入";
      return "文件 " + name + " 不是有效的 " + KindName(kind) + " 文件";
    }
    if (const UInt64 inflated = bytes.InflatedSize(); inflated > kMaxInflatedPackage) {
      const UInt64 megabytes = (inflated >> 20) + ((inflated >> 19) & 1);  // rounded
      return "文件 " + name + " 解压后有 " + std::to_string(megabytes) + " MB, 超过可以导入的 " +
             std::to_string(kMaxInflatedPackage >> 20) + " MB";
    }
  } catch (const Exception&) {
    return "不能读取文件 " + fileName;
  }
  return std::string();
}

std::string FileKindMismatch(const std::string& fileName) {
  if (!FileExists(fileName)) return std::string();
  try {
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    return FileKindMismatch(fileName, file);
  } catch (const Exception&) {
    return "不能读取文件 " + fileName;
  }
}

}  // namespace kx
