#pragma once
// A zip archive of stored (uncompressed) entries, as small stand-ins for Office and OpenDocument
// packages: local headers, the central directory and its end record, with each entry's CRC-32.
// And Word packages that inflate to far more than their size.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kx::test {

inline uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// An entry as it is stored: its bytes (stored, or raw deflate data with Deflated), the CRC-32 and
// the size of what they inflate to.
struct TZipEntry {
  std::string Name, Bytes;
  uint32_t Crc = 0;
  uint64_t Size = 0;
  bool Deflated = false;
};

inline std::string ZipOf(const std::vector<TZipEntry>& entries) {
  auto le = [](std::string& out, uint64_t v, int width) {
    for (int i = 0; i < width; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
  };
  std::string zip, dir;
  for (const TZipEntry& e : entries) {
    const std::string& name = e.Name;
    const uint32_t at = uint32_t(zip.size()), method = e.Deflated ? 8 : 0;
    zip += "PK\x03\x04";
    le(zip, 20, 2);  // version needed
    le(zip, 0, 2);   // flags
    le(zip, method, 2);
    le(zip, 0, 4);   // time and date
    le(zip, e.Crc, 4);
    le(zip, e.Bytes.size(), 4);
    le(zip, e.Size, 4);
    le(zip, name.size(), 2);
    le(zip, 0, 2);
    zip += name + e.Bytes;
    dir += "PK\x01\x02";
    le(dir, 20, 2);  // version made by
    le(dir, 20, 2);
    le(dir, 0, 2);
    le(dir, method, 2);
    le(dir, 0, 4);
    le(dir, e.Crc, 4);
    le(dir, e.Bytes.size(), 4);
    le(dir, e.Size, 4);
    le(dir, name.size(), 2);
    le(dir, 0, 2);  // extra
    le(dir, 0, 2);  // comment
    le(dir, 0, 2);  // disk
    le(dir, 0, 2);  // internal attributes
    le(dir, 0, 4);  // external attributes
    le(dir, at, 4);
    dir += name;
  }
  const uint32_t dirAt = uint32_t(zip.size());
  zip += dir;
  zip += "PK\x05\x06";
  le(zip, 0, 2);
  le(zip, 0, 2);
  le(zip, entries.size(), 2);
  le(zip, entries.size(), 2);
  le(zip, dir.size(), 4);
  le(zip, dirAt, 4);
  le(zip, 0, 2);
  return zip;
}

// Entries: (name, content).
inline std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::vector<TZipEntry> stored;
  for (const auto& [name, data] : entries) stored.push_back({name, data, Crc32(data), data.size(), false});
  return ZipOf(stored);
}

// A Word package whose document body is Body, Megabytes times Middle (at most 4095) and BodyEnd,
// in about 3 KB a MB of Middle: Middle is deflated once, with a full flush, which makes the piece
// independent of what comes before it, and is repeated.
inline std::string RepeatedPartDocx(const std::string& body, const std::string& middle, uint32_t megabytes,
                                    const std::string& bodyEnd) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document xmlns:w=\""
      "http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" + body;
  const std::string tail = bodyEnd + "</w:body></w:document>";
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
  const std::string piece = deflated(middle, Z_FULL_FLUSH);
  data += piece;
  const std::string again = deflated(middle, Z_FULL_FLUSH);  // as the later pieces come
  for (uint32_t i = 1; i < megabytes; ++i) data += again;
  data += deflated(tail, Z_FINISH);
  deflateEnd(&z);
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(head.data()), uInt(head.size()));
  const uLong middleCrc = crc32(0, reinterpret_cast<const Bytef*>(middle.data()), uInt(middle.size()));
  for (uint32_t i = 0; i < megabytes; ++i) crc = crc32_combine(crc, middleCrc, z_off_t(middle.size()));
  crc = crc32(crc, reinterpret_cast<const Bytef*>(tail.data()), uInt(tail.size()));
  const std::string types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/"
      "package/2006/content-types\"><Default Extension=\"rels\" ContentType=\"application/"
      "vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" ContentType=\""
      "application/xml\"/><Override PartName=\"/word/document.xml\" ContentType=\"application/"
      "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
  const std::string rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
      "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
      "officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>";
  return ZipOf({{"[Content_Types].xml", types, Crc32(types), types.size(), false},
                {"_rels/.rels", rels, Crc32(rels), rels.size(), false},
                {"word/document.xml", data, uint32_t(crc),
                 head.size() + uint64_t(middle.size()) * megabytes + tail.size(), true}});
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
