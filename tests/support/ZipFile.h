#pragma once
// Zip archives as small stand-ins for Office and OpenDocument packages, written by the platform's
// zip writer: stored (uncompressed) entries with each entry's CRC-32, entries of raw deflate data,
// and entries that say what a test makes them say. And Word packages that inflate to far more
// than their size.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/Streams.h"
#include "platform/rtl/ZLib.h"
#include "platform/rtl/Zip.h"

namespace kx::test {

inline uint32_t Crc32(const std::string& bytes) { return ZCrc32(0, bytes.data(), bytes.size()); }

// An entry as it is stored: its bytes (stored, or raw deflate data with Deflated), the CRC-32 and
// the size of what they inflate to. With SameBytesAs >= 0 the entry has a directory record only,
// over the local header and bytes of that earlier entry (its own bytes are not written).
struct TZipEntry {
  std::string Name, Bytes;
  uint32_t Crc = 0;
  uint64_t Size = 0;
  bool Deflated = false;
  int SameBytesAs = -1;
};

inline std::string ZipOf(const std::vector<TZipEntry>& entries) {
  TMemoryStream zip;
  TZipWriter writer(zip);
  std::vector<TZipEntryInfo> written;
  for (const TZipEntry& e : entries) {
    TZipEntryInfo info;
    info.Name = e.Name;
    info.Method = e.Deflated ? 8 : 0;
    info.Crc = e.Crc;
    info.Size = e.Size;
    info.HeaderAt = UInt64(zip.GetPosition());
    info.PackedSize = e.Bytes.size();
    if (e.SameBytesAs >= 0) {
      const TZipEntryInfo& over = written.at(size_t(e.SameBytesAs));
      info.HeaderAt = over.HeaderAt;
      info.PackedSize = over.PackedSize;
      writer.AddRecord(info);
    } else {
      writer.Add(info, e.Bytes);
    }
    written.push_back(info);
  }
  writer.Finish();
  return zip.Bytes();
}

// A deflated entry of Content, as a zip writer makes it: the raw deflate data of a zlib stream
// (without its two header bytes and its Adler-32).
inline TZipEntry DeflatedEntry(const std::string& name, const std::string& content) {
  const std::string stream = ZCompress(content);
  return {name, stream.substr(2, stream.size() - 6), Crc32(content), content.size(), true};
}

// Entries: (name, content).
inline std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::vector<TZipEntry> stored;
  for (const auto& [name, data] : entries) stored.push_back({name, data, Crc32(data), data.size()});
  return ZipOf(stored);
}

// A deflated entry of Head, Times times Middle and Tail, in little more than Middle's packed size
// once: Middle is deflated once, with a full flush, which makes the piece independent of what
// comes before it, and is repeated.
inline TZipEntry RepeatedEntry(const std::string& name, const std::string& head, const std::string& middle,
                               uint32_t times, const std::string& tail) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  auto deflated = [&z](const std::string& in, int flush) {
    std::string out(deflateBound(&z, uLong(in.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, flush);
    out.resize(out.size() - z.avail_out);
    return out;
  };
  std::string data = deflated(head, Z_FULL_FLUSH);
  if (times > 0) data += deflated(middle, Z_FULL_FLUSH);
  const std::string again = deflated(middle, Z_FULL_FLUSH);  // as the later pieces come
  for (uint32_t i = 1; i < times; ++i) data += again;
  data += deflated(tail, Z_FINISH);
  deflateEnd(&z);
  uint32_t crc = ZCrc32(0, head.data(), head.size());
  const uLong middleCrc = ZCrc32(0, middle.data(), middle.size());
  for (uint32_t i = 0; i < times; ++i) crc = uint32_t(crc32_combine(crc, middleCrc, z_off_t(middle.size())));
  crc = ZCrc32(crc, tail.data(), tail.size());
  return {name, data, crc, head.size() + uint64_t(middle.size()) * times + tail.size(), true};
}

inline std::string WordContentTypes() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/"
         "package/2006/content-types\"><Default Extension=\"rels\" ContentType=\"application/"
         "vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" ContentType=\""
         "application/xml\"/><Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/><Override "
         "PartName=\"/word/document.xml\" ContentType=\"application/"
         "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
}

inline std::string WordPackageRelationships() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
         "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
         "officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>";
}

// A Word package whose document body is Body, Megabytes times Middle (at most 4095) and BodyEnd,
// in about 3 KB a MB of Middle.
inline std::string RepeatedPartDocx(const std::string& body, const std::string& middle, uint32_t megabytes,
                                    const std::string& bodyEnd) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document xmlns:w=\""
      "http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" + body;
  const std::string types = WordContentTypes(), rels = WordPackageRelationships();
  return ZipOf({{"[Content_Types].xml", types, Crc32(types), types.size()},
                {"_rels/.rels", rels, Crc32(rels), rels.size()},
                RepeatedEntry("word/document.xml", head, middle, megabytes, bodyEnd + "</w:body></w:document>")});
}

// A Word document that LibreOffice lays out: the paragraph Text, then a picture (5 x 3.75 cm)
// whose part is Photo (named word/media/image1.jpeg).
inline std::string PictureDocx(const std::string& text, const TZipEntry& photo) {
  const std::string document =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document xmlns:w=\""
      "http://schemas.openxmlformats.org/wordprocessingml/2006/main\" xmlns:r=\"http://schemas.openxmlformats.org/"
      "officeDocument/2006/relationships\" xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/"
      "wordprocessingDrawing\" xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" xmlns:pic=\""
      "http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body><w:p><w:r><w:t>" + text +
      "</w:t></w:r></w:p><w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"1800000\" cy=\"1350000\"/><wp:docPr "
      "id=\"1\" name=\"photo\"/><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/"
      "picture\"><pic:pic><pic:nvPicPr><pic:cNvPr id=\"1\" name=\"photo\"/><pic:cNvPicPr/></pic:nvPicPr>"
      "<pic:blipFill><a:blip r:embed=\"rId10\"/></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext "
      "cx=\"1800000\" cy=\"1350000\"/></a:xfrm><a:prstGeom prst=\"rect\"/></pic:spPr></pic:pic></a:graphicData>"
      "</a:graphic></wp:inline></w:drawing></w:r></w:p></w:body></w:document>";
  const std::string rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
      "package/2006/relationships\"><Relationship Id=\"rId10\" Type=\"http://schemas.openxmlformats.org/"
      "officeDocument/2006/relationships/image\" Target=\"media/image1.jpeg\"/></Relationships>";
  const std::string types = WordContentTypes(), packageRels = WordPackageRelationships();
  return ZipOf({{"[Content_Types].xml", types, Crc32(types), types.size()},
                {"_rels/.rels", packageRels, Crc32(packageRels), packageRels.size()},
                {"word/document.xml", document, Crc32(document), document.size()},
                {"word/_rels/document.xml.rels", rels, Crc32(rels), rels.size()},
                photo});
}

// PictureDocx of a photo whose part is a JPEG's first bytes and Megabytes MB of zeros (about 1 KB
// packed a MB), its directory record declaring Declared bytes: a photo that lies about its size.
inline std::string LyingPhotoDocx(const std::string& text, uint32_t megabytes, uint32_t declared) {
  TZipEntry photo = RepeatedEntry("word/media/image1.jpeg", "\xFF\xD8\xFF", std::string(1u << 20, '\0'), megabytes, "");
  photo.Size = declared;
  return PictureDocx(text, photo);
}

// A Word package whose document part inflates to Megabytes MB of one-letter paragraphs.
inline std::string ParagraphBombDocx(uint32_t megabytes) {
  const std::string paragraph = "<w:p><w:r><w:t>x</w:t></w:r></w:p>";
  std::string middle;
  while (middle.size() + paragraph.size() <= (1u << 20)) middle += paragraph;
  return RepeatedPartDocx("", middle, megabytes, "");
}

// A Word package of two paragraphs, "first paragraph" and "second paragraph", with Megabytes MB
// of blanks between them.
inline std::string BlanksBetweenParagraphsDocx(uint32_t megabytes) {
  return RepeatedPartDocx("<w:p><w:r><w:t>first paragraph</w:t></w:r></w:p>", std::string(1u << 20, ' '),
                          megabytes, "<w:p><w:r><w:t>second paragraph</w:t></w:r></w:p>");
}

// The parts an Office Open XML word-processing package names first (the checks look at the
// names, not at the content).
inline std::string MinimalDocx() {
  return StoredZip({{"[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>"},
                    {"_rels/.rels", "<?xml version=\"1.0\"?><Relationships/>"},
                    {"word/document.xml", "<?xml version=\"1.0\"?><w:document/>"}});
}

}  // namespace kx::test
