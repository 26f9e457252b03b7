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
#include <string>

#include "platform/rtl/Streams.h"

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

}  // namespace kx
