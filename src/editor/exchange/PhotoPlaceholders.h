#pragma once
// Photos in a package, set aside while the converter reads the document. The converter writes
// every picture of its RTF twice, as it is and as an uncompressed metafile for older readers: a
// 12-megapixel photo of 4 MB becomes about 150 MB of RTF and ten seconds of the converter's time.
// So the large JPEG pictures that a zip package's document shows (a Word package, an OpenDocument
// text) go to the converter as small placeholders, each a JPEG picture of its own (a comment
// names it), which the converter hands on byte for byte; in its RTF each placeholder's bytes are
// replaced by the photo's.
//
// Which pictures the document shows: in a Word package, those that a part's relationships name
// and that part uses (its XML holds the relationship's id); the package's own relationships (its
// thumbnail) and media that no part uses do not count. In an OpenDocument package, those that an
// XML part refers to by name (xlink:href), the manifest aside. A picture shown is expected back;
// one not shown goes to the converter as it is.
//
// The package is outside data and read through the platform's zip reader with all its checks: a
// package whose entries overlap, lie about their size or CRC, or are not where the directory says
// is not rewritten at all (it goes to the converter as it is), nor is a zip64 one or one of more
// than 65,534 entries. Nothing of the photos is held in memory: each placeholder remembers where
// its photo lies in the package, and the photo is read from there again, in pieces, when it is
// put back. The photos set aside total at most 128 MB (their hexadecimal digits fill the 256 MB
// that the converter's RTF may have); the RTF with the photos put back is measured before it is
// made, so that its reader refuses it above its bound without building it.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/rtl/Streams.h"
#include "platform/rtl/Zip.h"

namespace kx {

class TPhotoPlaceholders {
 public:
  // A JPEG picture of more than this goes as a placeholder.
  static constexpr UInt64 kLargePicture = 256 * 1024;
  // The photos set aside, together (and so each).
  static constexpr UInt64 kMaxPhotos = UInt64(128) << 20;

  explicit TPhotoPlaceholders(UInt64 largePicture = kLargePicture) : largePicture_(largePicture) {}

  // Writes the package in Package to Out with the large JPEG pictures its document shows replaced
  // by placeholders. Package must stay, unchanged, until the photos are put back. False when the
  // package is not rewritten (none to set aside, not a sound package, Out not writable): no photo
  // is then set aside, and what Out holds is not to be used.
  bool SetAside(TStream& package, TStream& out);
  bool Any() const { return !photos_.empty(); }
  void Clear();

  // What putting back would make of an RTF: whether every placeholder is in it as it was written
  // (the converter may change one, or leave it out), and the size of the RTF with the photos.
  struct TMeasure {
    bool AllBack = false;
    UInt64 Size = 0;
  };
  TMeasure Measure(TStream& rtf);
  // Hands the RTF to Sink in pieces with the photos in place of their placeholders. False when a
  // photo could not be read again (the package changed).
  bool PutBack(TStream& rtf, const TZipSink& sink);

  // The placeholders, in the order of the package, with the entries of the photos they stand for.
  struct TPhoto {
    std::string Placeholder;
    TZipEntryInfo Entry;
  };
  const std::vector<TPhoto>& Photos() const { return photos_; }

 private:
  // Runs over the RTF, handing Literal the bytes that stay and Photo each placeholder found.
  void Scan(TStream& rtf, const std::function<void(const char*, size_t)>& literal,
            const std::function<void(size_t photo)>& photo);

  UInt64 largePicture_;
  std::unique_ptr<TZipReader> package_;
  std::vector<TPhoto> photos_;
  std::unordered_map<std::string, size_t> byPlaceholder_;
};

}  // namespace kx
