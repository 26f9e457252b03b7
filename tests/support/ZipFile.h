#pragma once
// A zip archive of stored (uncompressed) entries, as small stand-ins for Office and OpenDocument
// packages: local headers, the central directory and its end record, with each entry's CRC-32.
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

// Entries: (name, content).
inline std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  auto le = [](std::string& out, uint64_t v, int width) {
    for (int i = 0; i < width; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
  };
  std::string zip, dir;
  for (const auto& [name, data] : entries) {
    const uint32_t crc = Crc32(data), at = uint32_t(zip.size());
    zip += "PK\x03\x04";
    le(zip, 20, 2);  // version needed
    le(zip, 0, 2);   // flags
    le(zip, 0, 2);   // stored
    le(zip, 0, 4);   // time and date
    le(zip, crc, 4);
    le(zip, data.size(), 4);
    le(zip, data.size(), 4);
    le(zip, name.size(), 2);
    le(zip, 0, 2);
    zip += name + data;
    dir += "PK\x01\x02";
    le(dir, 20, 2);  // version made by
    le(dir, 20, 2);
    le(dir, 0, 2);
    le(dir, 0, 2);
    le(dir, 0, 4);
    le(dir, crc, 4);
    le(dir, data.size(), 4);
    le(dir, data.size(), 4);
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

// The parts an Office Open XML word-processing package names first (the checks look at the
// names, not at the content).
inline std::string MinimalDocx() {
  return StoredZip({{"[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>"},
                    {"_rels/.rels", "<?xml version=\"1.0\"?><Relationships/>"},
                    {"word/document.xml", "<?xml version=\"1.0\"?><w:document/>"}});
}

}  // namespace kx::test
