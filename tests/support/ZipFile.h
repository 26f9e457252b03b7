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
