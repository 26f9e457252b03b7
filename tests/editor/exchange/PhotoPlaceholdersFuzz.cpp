// Photos set aside while the converter reads a package: only the large JPEG pictures the document
// shows go as placeholders; a package whose entries overlap, lie about their size or CRC or are
// not where the directory says goes as it is, with nothing set aside; the rewritten package is
// sound, and the RTF with the photos put back is what its measure said. The rewrite is a reader
// of outside data (the package, and the converter's RTF) with its own fuzz entry point, fed
// deterministic mutations of real packages here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/FuzzMutate.h"
#include "support/Photos.h"
#include "support/TempDir.h"
#include "support/ZipFile.h"
#include "editor/exchange/PhotoPlaceholders.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Zip.h"

namespace {

// A photo's bytes as the converter's RTF holds a picture: hexadecimal digits, a line break after
// every 64 bytes.
std::string PictureHex(const std::string& bytes, bool upper = false) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string hex;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0 && i % 64 == 0) hex += "\r\n";
    hex.push_back(digits[uint8_t(bytes[i]) >> 4]);
    hex.push_back(digits[uint8_t(bytes[i]) & 15]);
  }
  return hex;
}

}  // namespace

// The package in, the rewritten package and an RTF of its placeholders put back out; and the input
// itself taken as a converter's RTF. Pictures of more than 64 bytes count as photos here, so that
// the corpus stays small.
extern "C" int PhotoPlaceholdersFuzzOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  kx::TMemoryView package(bytes);
  kx::TMemoryStream rewritten;
  kx::TPhotoPlaceholders photos(64);
  if (!photos.SetAside(package, rewritten)) {
    if (photos.Any()) std::abort();  // a package not rewritten sets nothing aside
    return 0;
  }
  kx::UInt64 total = 0;
  for (const auto& p : photos.Photos()) total += p.Entry.Size;
  if (total > kx::TPhotoPlaceholders::kMaxPhotos) std::abort();
  // The rewritten package is sound, each photo's entry its placeholder.
  rewritten.SetPosition(0);
  kx::TZipReader zip(rewritten);
  if (!zip.ReadDirectory() || zip.CheckLayout() != kx::TZipFault::None) std::abort();
  std::string rtf = "{\\rtf1 ";
  for (const auto& p : photos.Photos()) {
    std::string placeholder;
    const kx::TZipEntryInfo* e = zip.Find(p.Entry.Name);
    if (!e || zip.Read(*e, 1024, placeholder) != kx::TZipFault::None || placeholder != p.Placeholder) std::abort();
    rtf += "{\\pict\\jpegblip\r\n" + PictureHex(p.Placeholder) + "}";
  }
  rtf += "}";
  // Every placeholder comes back; what is put back is what the measure said.
  for (const std::string_view text : {std::string_view(rtf), bytes}) {
    kx::TMemoryView stream(text);
    const kx::TPhotoPlaceholders::TMeasure measure = photos.Measure(stream);
    if (text.data() == rtf.data() && !measure.AllBack) std::abort();
    kx::UInt64 handed = 0;
    if (!photos.PutBack(stream, [&handed](const char*, size_t n) { handed += n; }) || handed != measure.Size)
      std::abort();
  }
  return 0;
}

namespace kx {
namespace {

using test::DeflatedEntry;
using test::TZipEntry;

// The names of the entries set aside from a package, with pictures of more than 1,000 bytes
// counting as photos.
std::vector<std::string> SetAsideFrom(const std::string& bytes, TPhotoPlaceholders& photos) {
  TMemoryView package(bytes);
  TMemoryStream out;
  std::vector<std::string> names;
  if (photos.SetAside(package, out))
    for (const auto& p : photos.Photos()) names.push_back(p.Entry.Name);
  return names;
}

std::string XmlHead() { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"; }

// The package with the 32-bit field at Offset of its last directory record changed by Change.
std::string WithLastRecord(std::string zip, size_t offset, const std::function<uint32_t(uint32_t)>& change) {
  const size_t at = zip.rfind("PK\x01\x02") + offset;
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | uint8_t(zip[at + size_t(i)]);
  value = change(value);
  for (int i = 0; i < 4; ++i) zip[at + size_t(i)] = char(value >> (8 * i));
  return zip;
}

std::string Relationships(const std::vector<std::pair<std::string, std::string>>& idTargets, const std::string& more = "") {
  std::string rels = XmlHead() + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const auto& [id, target] : idTargets)
    rels += "<Relationship Id=\"" + id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
            "relationships/image\" Target=\"" + target + "\"/>";
  return rels + more + "</Relationships>";
}

// Which pictures go as placeholders: those the document shows (a Word part's relationship whose
// id the part uses, from the document, a header, by a relative or an absolute target; an
// OpenDocument part's href, an embedded object's relative to its folder), when they are JPEG
// pictures above the size. Not: media that no relationship names, a relationship the part does
// not use, an external one, the package's thumbnail, a PNG, a small picture, an OpenDocument
// picture only its manifest lists.
TEST(PhotoPlaceholders, OnlyTheLargeJpegPicturesTheDocumentShowsAreSetAside) {
  const std::string jpeg = test::NoisePhoto(48, 40, 7), small = test::NoisePhoto(8, 8, 8);
  const std::string png = "\x89PNG\r\n\x1a\n" + std::string(3000, 'p');
  ASSERT_GT(jpeg.size(), 1000u);
  ASSERT_LT(small.size(), 1000u);
  const std::string word = test::ZipOf({
      DeflatedEntry("[Content_Types].xml", XmlHead() + "<Types/>"),
      DeflatedEntry("_rels/.rels", Relationships({}, "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/"
                                                     "package/2006/relationships/metadata/thumbnail\" Target=\"docProps/thumbnail.jpeg\"/>")),
      DeflatedEntry("word/document.xml",
                    XmlHead() + "<w:document><!-- r:embed=\"rId3\" --><w:body><w:p><a:blip r:embed=\"rId2\"/>"
                                "<v:imagedata r:id='rId4' o:title=\"\"/><a:blip r:embed=\"rId6\"/><a:blip r:embed=\"rId7\"/>"
                                "<a:blip r:link=\"rId8\"/><w:t>rId3</w:t></w:p></w:body></w:document>"),
      DeflatedEntry("word/_rels/document.xml.rels",
                    Relationships({{"rId2", "media/image1.jpeg"}, {"rId3", "media/image2.jpeg"}, {"rId4", "/word/media/image4.jpeg"},
                                   {"rId6", "media/image6.png"}, {"rId7", "media/small.jpeg"}},
                                  "<Relationship Id=\"rId8\" Type=\"image\" TargetMode=\"External\" Target=\"media/image2.jpeg\"/>")),
      DeflatedEntry("word/header1.xml", XmlHead() + "<w:hdr><a:blip r:embed=\"rId1\"/></w:hdr>"),
      DeflatedEntry("word/_rels/header1.xml.rels", Relationships({{"rId1", "../word/media/image%205.jpeg"}})),
      DeflatedEntry("word/media/image1.jpeg", jpeg), DeflatedEntry("word/media/image2.jpeg", jpeg),
      DeflatedEntry("word/media/image3.jpeg", jpeg), {"word/media/image4.jpeg", jpeg, test::Crc32(jpeg), jpeg.size()},
      DeflatedEntry("word/media/image 5.jpeg", jpeg), DeflatedEntry("word/media/image6.png", png),
      DeflatedEntry("word/media/small.jpeg", small), DeflatedEntry("docProps/thumbnail.jpeg", jpeg),
  });
  const std::string href = "<draw:image xlink:type=\"simple\" xlink:href=";
  const std::string open = test::ZipOf({
      {"mimetype", "application/vnd.oasis.opendocument.text", test::Crc32("application/vnd.oasis.opendocument.text"), 39},
      DeflatedEntry("content.xml", XmlHead() + "<office:document-content>" + href + "\"Pictures/a.jpg\"/>" + href +
                                       "\"Object 1\"/></office:document-content>"),
      DeflatedEntry("styles.xml", XmlHead() + "<office:document-styles><style:background-image xlink:href=\"./Pictures/b.jpg\"/>"
                                              "</office:document-styles>"),
      DeflatedEntry("Object 1/content.xml", XmlHead() + "<office:document-content>" + href + "\"Pictures/d.jpg\"/></office:document-content>"),
      DeflatedEntry("META-INF/manifest.xml", XmlHead() + "<manifest:manifest><manifest:file-entry manifest:full-path=\"Pictures/c.jpg\"/>"
                                                         "</manifest:manifest>"),
      DeflatedEntry("Pictures/a.jpg", jpeg), DeflatedEntry("Pictures/b.jpg", jpeg), DeflatedEntry("Pictures/c.jpg", jpeg),
      DeflatedEntry("Object 1/Pictures/d.jpg", jpeg), DeflatedEntry("Thumbnails/thumbnail.jpg", jpeg),
  });
  TPhotoPlaceholders photos(1000);
  EXPECT_EQ(SetAsideFrom(word, photos),
            (std::vector<std::string>{"word/media/image1.jpeg", "word/media/image4.jpeg", "word/media/image 5.jpeg"}));
  EXPECT_EQ(SetAsideFrom(open, photos),
            (std::vector<std::string>{"Pictures/a.jpg", "Pictures/b.jpg", "Object 1/Pictures/d.jpg"}));
  // The program's own size: these pictures are below it.
  TPhotoPlaceholders atTheProgramsSize;
  EXPECT_EQ(SetAsideFrom(word, atTheProgramsSize), std::vector<std::string>{});
  EXPECT_FALSE(atTheProgramsSize.Any());
}

// Crafted packages, each a few kilobytes: the rewrite gives them up and sets nothing aside, so
// that they go to the converter as they are. An entry that declares 300,000 bytes and inflates to
// 8 MB (its reading stops at the declared size), one whose CRC is wrong, 1,000 records over one
// photo's bytes, an entry behind the photo whose local header is not where its record says (the
// rewrite gives up partway), a part that does not inflate, a zip64 size.
TEST(PhotoPlaceholders, PackagesThatAreNotSoundGoAsTheyAre) {
  const std::string jpeg = test::NoisePhoto(48, 40, 9);
  const std::string sound = test::PhotosDocx({jpeg});
  // The photo's record declares 300,000 bytes (offset 24), its 8 MB are packed in 8 KB.
  const std::string liar = WithLastRecord(test::PhotosDocx({"\xFF\xD8\xFF" + std::string(8u << 20, '\0')}), 24,
                                          [](uint32_t) { return 300000u; });
  const std::string badCrc = WithLastRecord(sound, 16, [](uint32_t crc) { return crc ^ 0x100; });
  std::vector<TZipEntry> same;
  for (int i = 0; i < 1000; ++i)
    same.push_back({"word/media/copy" + std::to_string(i) + ".jpeg", "", test::Crc32(jpeg), jpeg.size(), false, 4});
  TZipEntry brokenRels = DeflatedEntry("word/_rels/header1.xml.rels", Relationships({{"rId1", "media/image1.jpeg"}}));
  brokenRels.Bytes[brokenRels.Bytes.size() / 2] ^= 0x55;
  const std::string styled = test::PhotosDocx({jpeg}, {DeflatedEntry("word/styles.xml", XmlHead() + "<w:styles/>")});
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"sound", sound},
      {"inflates past its size", liar},
      {"wrong crc", badCrc},
      {"records over one photo", test::PhotosDocx({jpeg}, same)},
      // The local header of the entry after the photo 7 bytes early (offset 42 of its record).
      {"header not where its record says", WithLastRecord(styled, 42, [](uint32_t at) { return at - 7; })},
      {"a part that does not inflate", test::PhotosDocx({jpeg}, {brokenRels})},
      // A size of all ones, which a zip64 extra field the record does not have would give.
      {"zip64 size", WithLastRecord(styled, 24, [](uint32_t) { return 0xFFFFFFFFu; })},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    EXPECT_LT(bytes.size(), 200000u);
    TPhotoPlaceholders photos(1000);
    const std::vector<std::string> setAside = SetAsideFrom(bytes, photos);
    EXPECT_EQ(setAside, name == "sound" ? std::vector<std::string>{"word/media/image1.jpeg"} : std::vector<std::string>{});
    EXPECT_EQ(photos.Any(), name == "sound");
  }
}

// The photos set aside total at most 128 MB, whose digits fill the RTF's 256 MB: of two photos of
// 70 MB each (a JPEG's first bytes and zeros, 70 KB packed), the first goes as a placeholder and
// the second as it is.
TEST(PhotoPlaceholders, ThePhotosSetAsideStayWithinTheirTotal) {
  const std::string photo = "\xFF\xD8\xFF" + std::string(70u << 20, '\0');
  const TZipEntry big = DeflatedEntry("word/media/image1.jpeg", photo);
  TZipEntry second = big;
  second.Name = "word/media/image2.jpeg";
  const std::string docx = test::ZipOf({DeflatedEntry("[Content_Types].xml", "<Types/>"),
                      DeflatedEntry("word/document.xml", "<w:document><a:blip r:embed=\"rId1\"/><a:blip r:embed=\"rId2\"/></w:document>"),
                      DeflatedEntry("word/_rels/document.xml.rels",
                                    Relationships({{"rId1", "media/image1.jpeg"}, {"rId2", "media/image2.jpeg"}})),
                      big, second});
  TPhotoPlaceholders photos;
  EXPECT_EQ(SetAsideFrom(docx, photos), std::vector<std::string>{"word/media/image1.jpeg"});
  UInt64 total = 0;
  for (const auto& p : photos.Photos()) total += p.Entry.Size;
  EXPECT_LE(total, TPhotoPlaceholders::kMaxPhotos);
}

// A sound package is written again with every entry as it was but the photos, each now its
// placeholder; in the converter's RTF each placeholder (in either case of digits, with or without
// line breaks, twice, across the reader's 64 KB pieces) becomes its photo, while other pictures
// stay as they are; the size measured is the size made. An RTF without one placeholder is told.
TEST(PhotoPlaceholders, TheRewrittenPackageIsSoundAndTheRtfGetsThePhotosBack) {
  const std::vector<std::string> jpegs = {test::NoisePhoto(48, 40, 11), test::NoisePhoto(40, 48, 12)};
  const std::string docx = test::PhotosDocx(jpegs, {{"word/media/stored.bin", "stored", test::Crc32("stored"), 6}});
  TMemoryView package(docx);
  TMemoryStream out;
  TPhotoPlaceholders photos(1000);
  ASSERT_TRUE(photos.SetAside(package, out));
  ASSERT_EQ(photos.Photos().size(), 2u);

  TMemoryView original(docx);
  TZipReader before(original);
  ASSERT_TRUE(before.ReadDirectory());
  out.SetPosition(0);
  TZipReader after(out);
  ASSERT_TRUE(after.ReadDirectory());
  EXPECT_EQ(after.CheckLayout(), TZipFault::None);
  ASSERT_EQ(after.Entries().size(), before.Entries().size());
  for (size_t i = 0; i < before.Entries().size(); ++i) {
    const TZipEntryInfo& b = before.Entries()[i];
    SCOPED_TRACE(b.Name);
    EXPECT_EQ(after.Entries()[i].Name, b.Name);
    std::string was, is;
    EXPECT_EQ(before.Read(b, 1u << 20, was), TZipFault::None);
    EXPECT_EQ(after.Read(after.Entries()[i], 1u << 20, is), TZipFault::None);
    if (b.Name == "word/media/image1.jpeg" || b.Name == "word/media/image2.jpeg") {
      EXPECT_EQ(is, photos.Photos()[b.Name == "word/media/image1.jpeg" ? 0 : 1].Placeholder);
      EXPECT_LT(is.size(), 200u);
    } else {
      EXPECT_EQ(is, was);
    }
  }

  const std::string& first = photos.Photos()[0].Placeholder;
  const std::string& second = photos.Photos()[1].Placeholder;
  const std::string other = "{\\pict\\jpegblip " + PictureHex(jpegs[0]) + "}{\\pict\\pngblip " + PictureHex(first) + "}";
  const std::string filler(65500, 'f');
  const std::string rtf = "{\\rtf1 " + filler + "{\\pict\\jpegblip\r\n" + PictureHex(first) + "}" + other +
                          "{\\pict\\jpegblip " + PictureHex(second, true) + "}{\\pict\\jpegblip " + PictureHex(first) + "\r\n}}";
  const std::string expected = "{\\rtf1 " + filler + "{\\pict\\jpegblip " + PictureHex(jpegs[0]) + "}" + other +
                               "{\\pict\\jpegblip " + PictureHex(jpegs[1]) + "}{\\pict\\jpegblip " + PictureHex(jpegs[0]) + "}}";
  TMemoryView stream(rtf);
  const TPhotoPlaceholders::TMeasure measure = photos.Measure(stream);
  EXPECT_TRUE(measure.AllBack);
  std::string put;
  EXPECT_TRUE(photos.PutBack(stream, [&put](const char* d, size_t n) { put.append(d, n); }));
  EXPECT_EQ(put, expected);
  EXPECT_EQ(measure.Size, put.size());

  // One placeholder left out, one changed by a digit.
  std::string changed = PictureHex(second);
  changed[40] = changed[40] == '0' ? '1' : '0';
  for (const std::string& without : {"{\\rtf1 {\\pict\\jpegblip " + PictureHex(first) + "}}",
                                     "{\\rtf1 {\\pict\\jpegblip " + PictureHex(first) + "}{\\pict\\jpegblip " + changed + "}}"}) {
    TMemoryView s(without);
    EXPECT_FALSE(photos.Measure(s).AllBack);
  }
}

TEST(PhotoPlaceholdersFuzz, MutatedPackagesAreRewrittenOrLeftAsTheyAre) {
  const std::string corpus = std::string(KX_TEST_DATA) + "/fuzz/photo_placeholders/";
  const std::string docx = test::ReadAll(corpus + "photos.docx"), odt = test::ReadAll(corpus + "photos.odt");
  ASSERT_FALSE(docx.empty());
  ASSERT_FALSE(odt.empty());
  // The seeds are rewritten (what LibreOffice wrote, with photos of 392 bytes).
  for (const std::string* seed : {&docx, &odt}) {
    TPhotoPlaceholders photos(64);
    EXPECT_EQ(SetAsideFrom(*seed, photos).size(), 1u);
  }
  test::RunFuzzMutations({docx, odt, test::PhotosDocx({test::NoisePhoto(12, 10, 3)})}, 3000,
                         test::FuzzTarget(&PhotoPlaceholdersFuzzOneInput));
  test::RunFuzzCorpus("photo_placeholders", test::FuzzTarget(&PhotoPlaceholdersFuzzOneInput));
}

}  // namespace
}  // namespace kx
