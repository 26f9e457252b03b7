#pragma once
// What a file's bytes are, told before a document is read or handed to a converter program: a
// file whose bytes are not of the kind its name says (random bytes named .docx, a picture named
// .rtf) is refused with a reason, instead of coming back from the converter as a page of
// garbage.
//
// The kinds, by extension: Word documents (.doc .dot .docx .dotx .docm .dotm) are a compound file
// with a "WordDocument" stream, a zip holding "[Content_Types].xml" and parts under "word/", RTF,
// or markup (Word's web page and XML forms); OpenDocument text (.odt .ott) a zip holding
// "content.xml", flat OpenDocument (.fodt) markup; WPS documents (.wps .wpt) a compound file, or
// any of the Word forms; HTML (.html .htm) markup; RTF (.rtf) begins with "{\rtf"; Excel
// workbooks (.xls) a compound file with a "Workbook" or "Book" stream, (.xlsx) a zip holding
// "[Content_Types].xml" and parts under "xl/". Other extensions name no kind.
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/Streams.h"
#include "platform/rtl/Types.h"

namespace kx {

// Empty when the file's bytes are of the kind its extension names (or the extension names
// none); otherwise the reason for the person: "文件 x.docx 不是有效的 Word 文件", "文件 x.rtf 是空的
// (0 字节)" for a file without bytes (of any name: no document of any kind), "文件 x.docx
// 有密码保护 (已加密), 不能导入" for an Office document saved with a password (a compound file
// holding "EncryptedPackage", a Word or WPS binary document whose file information block says it
// is encrypted, an Excel workbook with a FILEPASS record, an OpenDocument package whose manifest
// gives encryption data), "文件 x.docx 解压后有 1536 MB, 超过可以导入的 512 MB" for a package
// whose zip directory declares more than 512 MB of parts, "不能读取文件 ..." for one that cannot
// be read. A missing file gives an empty answer: the reader that opens it says so.
std::string FileKindMismatch(const std::string& fileName);
// The same for the bytes of Stream under the name FileName (whose file is not looked at).
std::string FileKindMismatch(const std::string& fileName, TStream& stream);

// The names of the entries of a zip archive, read from its central directory (zip64 included)
// through Read(offset, count, out), which answers False when the bytes are not there. False when
// the bytes hold no readable central directory: no end record, or a directory that reaches
// past the data or breaks off. InflatedSize, when given, receives what the entries declare they
// inflate to together (as far as 64 bits count).
using TReadBytes = std::function<bool(Int64 offset, Int64 count, std::string& out)>;
bool ReadZipEntryNames(Int64 size, const TReadBytes& read, std::vector<std::string>& names,
                       UInt64* inflatedSize = nullptr);

// An entry of a zip archive's central directory: its name, flags, how its bytes are stored
// (Method 0 stored, 8 deflated), their CRC-32, stored size and inflated size, and where its local
// header stands (a field of all ones: its value is in a zip64 field, not read here).
struct TZipEntryInfo {
  std::string Name;
  UInt64 Flags = 0, Method = 0, Crc = 0, PackedSize = 0, Size = 0, HeaderAt = 0;
};
// The entries of the central directory, as ReadZipEntryNames reads them.
bool ReadZipDirectory(Int64 size, const TReadBytes& read, std::vector<TZipEntryInfo>& entries,
                      UInt64* inflatedSize = nullptr);
// The bytes of Entry, inflated (or as stored, with Packed), when there are at most MaxSize;
// empty when they cannot be read (damaged, a zip64 field, a way of storing not read here).
std::string ReadZipEntry(Int64 size, const TReadBytes& read, const TZipEntryInfo& entry, size_t maxSize,
                         bool packed = false);

}  // namespace kx
