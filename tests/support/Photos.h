#pragma once
// Photos as a phone takes them, for the import of Word documents: JPEG pictures of noise (which
// compress about as little as a photo's detail), an OpenDocument text that shows them, one a
// paragraph, for LibreOffice to make a Word document of, and a Word package as small as the
// photo placeholders need that shows them.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ZipFile.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Pictures.h"
#include "platform/rtl/Streams.h"

namespace kx::test {

// A JPEG picture of Width x Height pixels of smooth colours with noise, from Seed.
inline std::string NoisePhoto(int width, int height, unsigned seed, int quality = 90) {
  TBitmap bitmap;
  bitmap.SetSize(width, height);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y) {
    uint32_t* line = bitmap.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      const uint32_t noise = random();
      const uint32_t r = (x * 255 / width + (noise & 63)) & 0xFF, g = (y * 255 / height + ((noise >> 8) & 63)) & 0xFF,
                     b = (seed * 40 + ((noise >> 16) & 63)) & 0xFF;
      line[x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  }
  TJPEGImage jpeg;
  jpeg.CompressionQuality = quality;
  jpeg.Assign(&bitmap);
  TMemoryStream out;
  jpeg.SaveToStream(out);
  return out.Bytes();
}

// An OpenDocument text of the photos, each in a paragraph of its own after "Photo N", in a frame
// 16 cm wide and 12 cm high (or of the size given).
inline std::string PhotosOdt(const std::vector<std::string>& photos, const std::string& width = "16cm",
                             const std::string& height = "12cm") {
  std::string body, manifest =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:"
      "opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\"><manifest:file-entry manifest:full-path=\"/\" "
      "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/><manifest:file-entry "
      "manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>";
  std::vector<std::pair<std::string, std::string>> parts = {{"mimetype", "application/vnd.oasis.opendocument.text"}};
  for (size_t i = 0; i < photos.size(); ++i) {
    const std::string name = "Pictures/photo" + std::to_string(i) + ".jpg";
    manifest += "<manifest:file-entry manifest:full-path=\"" + name + "\" manifest:media-type=\"image/jpeg\"/>";
    body += "<text:p>Photo " + std::to_string(i + 1) + "</text:p><text:p><draw:frame draw:name=\"f" +
            std::to_string(i) + "\" text:anchor-type=\"as-char\" svg:width=\"" + width + "\" svg:height=\"" + height +
            "\">"
            "<draw:image xlink:href=\"" + name + "\" xlink:type=\"simple\" xlink:show=\"embed\" "
            "xlink:actuate=\"onLoad\"/></draw:frame></text:p>";
  }
  parts.push_back({"META-INF/manifest.xml", manifest + "</manifest:manifest>"});
  parts.push_back({"content.xml",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content xmlns:office=\"urn:oasis:"
                   "names:tc:opendocument:xmlns:office:1.0\" xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:"
                   "text:1.0\" xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" xmlns:svg=\""
                   "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" xmlns:xlink=\"http://www.w3.org/"
                   "1999/xlink\" office:version=\"1.2\"><office:body><office:text>" +
                       body + "<text:p>End</text:p></office:text></office:body></office:document-content>"});
  for (size_t i = 0; i < photos.size(); ++i) parts.push_back({"Pictures/photo" + std::to_string(i) + ".jpg", photos[i]});
  return StoredZip(parts);
}

// A Word package whose document part shows each photo (word/media/imageN.jpeg, deflated) by its
// relationship, with the entries of Extra after them: the parts that the import's checks and the
// photo placeholders look at, not a document a converter lays out.
inline std::string PhotosDocx(const std::vector<std::string>& photos, const std::vector<TZipEntry>& extra = {}) {
  std::string rels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
                     "package/2006/relationships\">",
              body;
  for (size_t i = 0; i < photos.size(); ++i) {
    const std::string id = "rId" + std::to_string(i + 10);
    rels += "<Relationship Id=\"" + id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
            "relationships/image\" Target=\"media/image" + std::to_string(i + 1) + ".jpeg\"/>";
    body += "<w:p><w:r><w:drawing><a:blip r:embed=\"" + id + "\"/></w:drawing></w:r></w:p>";
  }
  std::vector<TZipEntry> entries = {
      DeflatedEntry("[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>"),
      DeflatedEntry("_rels/.rels", "<?xml version=\"1.0\"?><Relationships/>"),
      DeflatedEntry("word/document.xml", "<?xml version=\"1.0\"?><w:document><w:body>" + body + "</w:body></w:document>"),
      DeflatedEntry("word/_rels/document.xml.rels", rels + "</Relationships>")};
  for (size_t i = 0; i < photos.size(); ++i)
    entries.push_back(DeflatedEntry("word/media/image" + std::to_string(i + 1) + ".jpeg", photos[i]));
  entries.insert(entries.end(), extra.begin(), extra.end());
  return ZipOf(entries);
}

}  // namespace kx::test
