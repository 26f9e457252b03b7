// The photo placeholders' reading of a Word package, in a process of its own: the time and the
// memory that setting the photos aside costs, for a true package of eight photos and for crafted
// packages of a smaller file: photos whose records declare 300,000 bytes and that inflate to far
// more, and records over the bytes of one photo. A crafted package is to cost no more memory than
// the true one. Counters: PeakMiB (the process's peak resident memory, less that of a process that
// reads nothing), FileMiB (the package's size), SetAside (1 when the photos were set aside).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ProcessRun.h"
#include "Smoke.h"
#include "editor/exchange/PhotoPlaceholders.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/ZLib.h"
#include "platform/rtl/Zip.h"

namespace kx {
namespace {

struct TPart {
  std::string Name, Bytes;  // Bytes as stored
  UInt64 Method = 0, Crc = 0, Size = 0;
};

TPart StoredPart(const std::string& name, const std::string& content) {
  return {name, content, 0, ZCrc32(0, content.data(), content.size()), content.size()};
}

// Head and Times times Piece, deflated: each piece flushed whole, so that it is deflated once
// and repeated.
TPart DeflatedPart(const std::string& name, const std::string& head, const std::string& piece, UInt64 times) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  const auto deflated = [&z](const std::string& in, int flush) {
    std::string out(deflateBound(&z, uLong(in.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, flush);
    out.resize(out.size() - z.avail_out);
    return out;
  };
  std::string bytes = deflated(head, Z_FULL_FLUSH);
  if (times > 0) bytes += deflated(piece, Z_FULL_FLUSH);
  const std::string again = deflated(piece, Z_FULL_FLUSH);
  for (UInt64 i = 1; i < times; ++i) bytes += again;
  bytes += deflated("", Z_FINISH);
  deflateEnd(&z);
  UInt64 crc = ZCrc32(0, head.data(), head.size());
  const uLong pieceCrc = ZCrc32(0, piece.data(), piece.size());
  for (UInt64 i = 0; i < times; ++i) crc = crc32_combine(uLong(crc), pieceCrc, z_off_t(piece.size()));
  return {name, bytes, 8, crc, head.size() + piece.size() * times};
}

// A Word package whose document shows Photos, with Records more directory records over the bytes
// of the first photo.
std::string Package(const std::vector<TPart>& photos, int records) {
  std::string rels = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                     "relationships\">",
              body;
  for (size_t i = 0; i < photos.size(); ++i) {
    const std::string id = "rId" + std::to_string(i + 10);
    rels += "<Relationship Id=\"" + id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
            "relationships/image\" Target=\"" + photos[i].Name.substr(5) + "\"/>";
    body += "<w:p><w:r><w:drawing><a:blip r:embed=\"" + id + "\"/></w:drawing></w:r></w:p>";
  }
  std::vector<TPart> parts = {
      StoredPart("[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>"),
      StoredPart("_rels/.rels", "<?xml version=\"1.0\"?><Relationships/>"),
      StoredPart("word/document.xml", "<?xml version=\"1.0\"?><w:document><w:body>" + body + "</w:body></w:document>"),
      StoredPart("word/_rels/document.xml.rels", rels + "</Relationships>")};
  parts.insert(parts.end(), photos.begin(), photos.end());
  TMemoryStream zip;
  TZipWriter writer(zip);
  TZipEntryInfo first;
  for (const TPart& p : parts) {
    TZipEntryInfo info;
    info.Name = p.Name;
    info.Method = p.Method;
    info.Crc = p.Crc;
    info.Size = p.Size;
    info.PackedSize = p.Bytes.size();
    info.HeaderAt = UInt64(zip.GetPosition());
    writer.Add(info, p.Bytes);
    if (&p == &parts[4]) first = info;
  }
  for (int i = 0; i < records; ++i) {
    TZipEntryInfo over = first;
    over.Name = "word/media/copy" + std::to_string(i) + ".jpeg";
    writer.AddRecord(over);
  }
  writer.Finish();
  return zip.Bytes();
}

std::string Photo(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes = "\xFF\xD8\xFF";
  while (bytes.size() < size) bytes.push_back(char(random()));
  return bytes;
}

// Arg: 0 the true package, 1 photos that lie about their size, 2 records over one photo's bytes.
void BM_PhotoPlaceholdersSetAside(benchmark::State& state) {
  const size_t photoSize = bench::Size<size_t>(1 << 20, 64 << 10);
  const UInt64 lyingMb = bench::Size<UInt64>(256, 4);
  const int copies = bench::Size(2000, 100);
  std::vector<TPart> photos;
  for (int i = 0; i < 8; ++i) {
    const std::string name = "word/media/image" + std::to_string(i + 1) + ".jpeg";
    if (state.range(0) == 1) {
      TPart lying = DeflatedPart(name, "\xFF\xD8\xFF", std::string(1 << 20, '\0'), lyingMb);
      lying.Size = 300000;
      photos.push_back(lying);
    } else {
      photos.push_back(StoredPart(name, Photo(photoSize, unsigned(i))));
    }
  }
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kx-package-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = dir / "package.docx", rewritten = dir / "rewritten.docx";
  {
    TFileStream file(path, fmCreate);
    const std::string bytes = Package(photos, state.range(0) == 2 ? copies : 0);
    file.WriteBuffer(bytes.data(), Integer(bytes.size()));
  }
  photos.clear();
  bool ok = false;
  const long baseline = ChildPeakKb([] { return true; }, ok);
  long peak = 0;
  bool setAside = false;
  for (auto _ : state) {
    peak = ChildPeakKb(
        [&] {
          TFileStream in(path, fmOpenRead);
          TFileStream out(rewritten, fmCreate);
          TPhotoPlaceholders placeholders(32 * 1024);
          return placeholders.SetAside(in, out);
        },
        setAside);
  }
  state.counters["PeakMiB"] = double(peak - baseline) / 1024;
  state.counters["FileMiB"] = double(std::filesystem::file_size(path)) / (1 << 20);
  state.counters["SetAside"] = setAside ? 1 : 0;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PhotoPlaceholdersSetAside)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kx
