#include "editor/exchange/PhotoPlaceholders.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "platform/rtl/ZLib.h"

namespace kx {

namespace {

bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The attributes of XML's start tags, read piece by piece as a part inflates: OnAttribute gets
// each with its tag's name, OnTagEnd the end of each start tag. Values come as written (entities
// are not replaced); a name of more than 256 bytes or a value of more than MaxValue is left out.
// Comments and CDATA sections are passed over. Nothing but the tag at hand is held.
class TXmlAttributes {
 public:
  using TOnAttribute = std::function<void(const std::string& tag, const std::string& name, const std::string& value)>;
  using TOnTagEnd = std::function<void(const std::string& tag)>;
  TXmlAttributes(size_t maxValue, TOnAttribute onAttribute, TOnTagEnd onTagEnd = nullptr)
      : maxValue_(maxValue), onAttribute_(std::move(onAttribute)), onTagEnd_(std::move(onTagEnd)) {}

  void Feed(const char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) Step(data[i]);
  }

 private:
  static constexpr size_t kMaxName = 256;
  enum class TState { Text, TagName, Inside, AttributeName, BeforeValue, Value, EndTag, Comment, CData };

  void EndTag() {
    if (onTagEnd_) onTagEnd_(tag_);
    state_ = TState::Text;
  }
  static void Append(std::string& s, char c, size_t max, bool& over) {
    if (s.size() < max)
      s.push_back(c);
    else
      over = true;
  }

  void Step(char c) {
    switch (state_) {
      case TState::Text:
        if (c == '<') {
          tag_.clear();
          tagOver_ = false;
          state_ = TState::TagName;
        }
        return;
      case TState::TagName:
        if (c == '/' && tag_.empty()) {
          state_ = TState::EndTag;
        } else if (c == '>') {
          EndTag();
        } else if (IsXmlBlank(c) || c == '/') {
          state_ = TState::Inside;
        } else {
          Append(tag_, c, kMaxName, tagOver_);
          if (tag_ == "!--") {
            state_ = TState::Comment;
            last_.clear();
          } else if (tag_ == "![CDATA[") {
            state_ = TState::CData;
            last_.clear();
          }
        }
        return;
      case TState::Inside:
        if (c == '>') {
          EndTag();
        } else if (!IsXmlBlank(c) && c != '/' && c != '?') {
          name_.assign(1, c);
          nameOver_ = false;
          state_ = TState::AttributeName;
        }
        return;
      case TState::AttributeName:
        if (c == '=' || IsXmlBlank(c)) {
          state_ = TState::BeforeValue;
        } else if (c == '>') {
          EndTag();
        } else {
          Append(name_, c, kMaxName, nameOver_);
        }
        return;
      case TState::BeforeValue:
        if (c == '"' || c == '\'') {
          quote_ = c;
          value_.clear();
          valueOver_ = false;
          state_ = TState::Value;
        } else if (c == '>') {
          EndTag();
        } else if (!IsXmlBlank(c) && c != '=') {
          name_.assign(1, c);  // a name without a value: the next one begins
          nameOver_ = false;
          state_ = TState::AttributeName;
        }
        return;
      case TState::Value:
        if (c == quote_) {
          if (!tagOver_ && !nameOver_ && !valueOver_) onAttribute_(tag_, name_, value_);
          state_ = TState::Inside;
        } else {
          Append(value_, c, maxValue_, valueOver_);
        }
        return;
      case TState::EndTag:
        if (c == '>') state_ = TState::Text;
        return;
      case TState::Comment:
      case TState::CData: {
        last_.push_back(c);
        if (last_.size() > 3) last_.erase(0, 1);
        if (last_ == (state_ == TState::Comment ? "-->" : "]]>")) state_ = TState::Text;
        return;
      }
    }
  }

  size_t maxValue_;
  TOnAttribute onAttribute_;
  TOnTagEnd onTagEnd_;
  TState state_ = TState::Text;
  std::string tag_, name_, value_, last_;
  bool tagOver_ = false, nameOver_ = false, valueOver_ = false;
  char quote_ = '"';
};

// The local part of an XML name ("Relationship" of "pr:Relationship").
std::string_view LocalName(std::string_view name) {
  const size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

int HexValue(char c) {
  return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// The entry that a reference made from a part in Folder names: relative to the folder, or to the
// package's root after a "/"; "." and ".." resolved, %XX decoded. Empty for a URL, or a
// reference that leaves the package.
std::string PartNameOf(const std::string& folder, std::string_view ref) {
  const size_t colon = ref.find(':'), slash = ref.find('/');
  if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) return std::string();
  std::string path = !ref.empty() && ref[0] == '/' ? std::string(ref.substr(1)) : folder + std::string(ref);
  std::string decoded;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size() && HexValue(path[i + 1]) >= 0 && HexValue(path[i + 2]) >= 0) {
      decoded.push_back(char(HexValue(path[i + 1]) << 4 | HexValue(path[i + 2])));
      i += 2;
    } else {
      decoded.push_back(path[i]);
    }
  }
  std::vector<std::string> segments;
  for (size_t from = 0; from <= decoded.size();) {
    size_t to = decoded.find('/', from);
    if (to == std::string::npos) to = decoded.size();
    const std::string segment = decoded.substr(from, to - from);
    if (segment == "..") {
      if (segments.empty()) return std::string();
      segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    from = to + 1;
  }
  std::string name;
  for (const std::string& s : segments) name += (name.empty() ? "" : "/") + s;
  return name;
}

// The folder of an entry, with its "/" ("word/" of "word/document.xml", "" of "content.xml").
std::string FolderOf(const std::string& name) {
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

bool EndsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The longest name or id looked for in a part.
constexpr size_t kMaxReference = 4096;

// Which of the Candidates (entry names) the document of the package shows; false when a part
// that says so cannot be read whole and sound.
bool FindShown(TZipReader& zip, const std::set<std::string>& candidates, std::set<std::string>& shown) {
  shown.clear();
  const auto scan = [&zip](const TZipEntryInfo& part, const TXmlAttributes::TOnAttribute& onAttribute,
                           const TXmlAttributes::TOnTagEnd& onTagEnd) {
    TXmlAttributes xml(kMaxReference, onAttribute, onTagEnd);
    return zip.Inflate(part, [&xml](const char* data, size_t size) { xml.Feed(data, size); }) == TZipFault::None;
  };
  if (zip.Find("[Content_Types].xml")) {
    // A Word package: the relationships of each part ("word/_rels/document.xml.rels" those of
    // "word/document.xml") that name a candidate, by id.
    std::map<std::string, std::map<std::string, std::string>> idsOfPart;  // part -> id -> picture
    for (const TZipEntryInfo& e : zip.Entries()) {
      const size_t rels = e.Name.rfind("_rels/");
      if (!EndsWith(e.Name, ".rels") || rels == std::string::npos || (rels > 0 && e.Name[rels - 1] != '/')) continue;
      const std::string folder = e.Name.substr(0, rels);
      if (folder.empty()) continue;  // the package's own: its properties and thumbnail
      const std::string part = folder + e.Name.substr(rels + 6, e.Name.size() - rels - 6 - 5);
      std::string id, target;
      bool external = false;
      const bool read = scan(
          e,
          [&](const std::string& tag, const std::string& name, const std::string& value) {
            if (LocalName(tag) != "Relationship") return;
            if (name == "Id") id = value;
            if (name == "Target") target = value;
            if (name == "TargetMode") external = value == "External";
          },
          [&](const std::string& tag) {
            if (LocalName(tag) == "Relationship" && !external && !id.empty())
              if (const std::string picture = PartNameOf(folder, target); candidates.count(picture))
                idsOfPart[part][id] = picture;
            id.clear();
            target.clear();
            external = false;
          });
      if (!read) return false;
    }
    // A part shows the pictures whose ids its XML holds as a value (r:embed, r:id, r:link).
    for (const auto& [part, ids] : idsOfPart) {
      const TZipEntryInfo* e = zip.Find(part);
      if (!e) continue;
      const bool read = scan(
          *e,
          [&, &ids = ids](const std::string&, const std::string&, const std::string& value) {
            if (const auto id = ids.find(value); id != ids.end()) shown.insert(id->second);
          },
          nullptr);
      if (!read) return false;
    }
    return true;
  }
  // An OpenDocument package: its XML parts name their pictures (content.xml and styles.xml; an
  // embedded object's own parts relative to its folder). The manifest lists every file.
  for (const TZipEntryInfo& e : zip.Entries()) {
    if (!EndsWith(e.Name, ".xml") || e.Name.rfind("META-INF/", 0) == 0) continue;
    const std::string folder = FolderOf(e.Name);
    const bool read = scan(
        e,
        [&](const std::string&, const std::string& name, const std::string& value) {
          if (LocalName(name) != "href") return;
          if (const std::string picture = PartNameOf(folder, value); candidates.count(picture)) shown.insert(picture);
        },
        nullptr);
    if (!read) return false;
  }
  return true;
}

// An 8 x 8 grey JPEG picture with the comment "kx-photo-N".
std::string Placeholder(size_t n) {
  static const unsigned char kGrey[] = {
      0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01,
      0x00, 0x01, 0x00, 0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x10, 0x0b, 0x0c, 0x0e, 0x0c, 0x0a, 0x10,
      0x0e, 0x0d, 0x0e, 0x12, 0x11, 0x10, 0x13, 0x18, 0x28, 0x1a, 0x18, 0x16, 0x16, 0x18, 0x31, 0x23,
      0x25, 0x1d, 0x28, 0x3a, 0x33, 0x3d, 0x3c, 0x39, 0x33, 0x38, 0x37, 0x40, 0x48, 0x5c, 0x4e, 0x40,
      0x44, 0x57, 0x45, 0x37, 0x38, 0x50, 0x6d, 0x51, 0x57, 0x5f, 0x62, 0x67, 0x68, 0x67, 0x3e, 0x4d,
      0x71, 0x79, 0x70, 0x64, 0x78, 0x5c, 0x65, 0x67, 0x63, 0xff, 0xc0, 0x00, 0x0b, 0x08, 0x00, 0x08,
      0x00, 0x08, 0x01, 0x01, 0x11, 0x00, 0xff, 0xc4, 0x00, 0x14, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0xff, 0xc4, 0x00, 0x14,
      0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0xff, 0xda, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3f, 0x00, 0x40, 0xff, 0xd9};
  const std::string grey(reinterpret_cast<const char*>(kGrey), sizeof kGrey);
  const std::string comment = "kx-photo-" + std::to_string(n);
  std::string segment = "\xFF\xFE";
  segment.push_back(char(((comment.size() + 2) >> 8) & 0xFF));
  segment.push_back(char((comment.size() + 2) & 0xFF));
  segment += comment;
  return grey.substr(0, 20) + segment + grey.substr(20);  // after the JFIF segment
}

// The photo's bytes as the RTF holds them: a blank, then two hexadecimal digits a byte, a line
// break after every 64 bytes.
UInt64 HexSize(UInt64 bytes) { return 1 + 2 * bytes + (bytes > 0 ? 2 * ((bytes - 1) / 64) : 0); }

}  // namespace

void TPhotoPlaceholders::Clear() {
  photos_.clear();
  byPlaceholder_.clear();
  package_.reset();
}

bool TPhotoPlaceholders::SetAside(TStream& package, TStream& out) {
  Clear();
  std::string head(4, '\0');
  package.SetPosition(0);
  if (package.Read(head.data(), 4) != 4 || head != "PK\x03\x04") return false;
  auto zip = std::make_unique<TZipReader>(package);
  // A package that is not sound in every entry's place goes as it is.
  if (!zip->ReadDirectory() || zip->Entries().size() >= 0xFFFF || zip->CheckLayout() != TZipFault::None) return false;
  const std::vector<TZipEntryInfo>& entries = zip->Entries();
  if (!std::all_of(entries.begin(), entries.end(), TZipWriter::Fits)) return false;
  std::set<std::string> candidates, shown;
  for (const TZipEntryInfo& e : entries)
    if (e.Size > largePicture_ && e.Size <= kMaxPhotos && (e.Method == 0 || e.Method == 8) && (e.Flags & 1) == 0)
      candidates.insert(e.Name);
  if (candidates.empty() || !FindShown(*zip, candidates, shown)) return false;

  // The photos: a picture shown, a JPEG (by its first bytes), whole and sound, within the total.
  std::vector<TPhoto> photos;
  std::set<std::string> taken;
  UInt64 total = 0;
  for (const TZipEntryInfo& e : entries) {
    if (!shown.count(e.Name) || taken.count(e.Name) || e.Size > kMaxPhotos - total) continue;
    std::string first;
    const TZipFault fault = zip->Inflate(e, [&first](const char* data, size_t size) {
      if (first.size() < 3) first.append(data, std::min<size_t>(size, 3 - first.size()));
    });
    if (fault != TZipFault::None) return false;
    if (first != "\xFF\xD8\xFF") continue;
    photos.push_back({Placeholder(photos.size()), e});
    taken.insert(e.Name);
    total += e.Size;
  }
  if (photos.empty()) return false;

  // The package again, entry by entry in its order, each photo as its placeholder.
  std::map<std::string, size_t> photoOf;
  for (size_t k = 0; k < photos.size(); ++k) photoOf.emplace(photos[k].Entry.Name, k);
  TZipWriter writer(out);
  for (const TZipEntryInfo& e : entries) {
    TZipEntryInfo put = e;
    put.Flags &= 0x0800;  // the name's encoding; the sizes stand in the headers
    // (a name the directory gives twice is a photo once: at the entry that was taken)
    if (const auto k = photoOf.find(e.Name); k != photoOf.end() && photos[k->second].Entry.HeaderAt == e.HeaderAt) {
      const std::string& placeholder = photos[k->second].Placeholder;
      put.Method = 0;
      put.Crc = ZCrc32(0, placeholder.data(), placeholder.size());
      put.Size = placeholder.size();
      if (!writer.Add(put, placeholder)) return false;
    } else {
      if (!writer.BeginEntry(put)) return false;
      // (the reader hands the bytes on in pieces of 64 KB)
      const TZipFault fault =
          zip->CopyStored(e, [&out](const char* data, size_t size) { out.WriteBuffer(data, Integer(size)); });
      if (fault != TZipFault::None) return false;
    }
  }
  if (!writer.Finish()) return false;
  package_ = std::move(zip);
  photos_ = std::move(photos);
  for (size_t k = 0; k < photos_.size(); ++k) byPlaceholder_.emplace(photos_[k].Placeholder, k);
  return true;
}

void TPhotoPlaceholders::Scan(TStream& rtf, const std::function<void(const char*, size_t)>& literal,
                              const std::function<void(size_t)>& photo) {
  static const std::string kBlip = "\\jpegblip";
  // The digits held after a "\jpegblip" while they may still be a placeholder's: a placeholder
  // is under 256 bytes, and line breaks stand between the digits.
  constexpr size_t kMaxHeld = 2048;
  std::string held, bytes;
  size_t matched = 0;  // the bytes of kBlip just seen
  bool digits = false;  // within the digits after a "\jpegblip"
  int high = -1;
  // The digits held end: a placeholder's are replaced by its photo, others stay.
  const auto endDigits = [&] {
    const auto k = high < 0 ? byPlaceholder_.find(bytes) : byPlaceholder_.end();
    if (k != byPlaceholder_.end())
      photo(k->second);
    else
      literal(held.data(), held.size());
    held.clear();
    bytes.clear();
    high = -1;
    digits = false;
  };
  rtf.SetPosition(0);
  std::string buffer(64 * 1024, '\0');
  for (;;) {
    const Integer got = rtf.Read(buffer.data(), Integer(buffer.size()));
    if (got <= 0) break;
    size_t from = 0;  // the start of the bytes not yet handed on
    for (size_t i = 0; i < size_t(got); ++i) {
      // Between pictures only a backslash can begin a "\jpegblip".
      if (!digits && matched == 0) {
        const void* slash = std::memchr(buffer.data() + i, '\\', size_t(got) - i);
        if (!slash) break;
        i = size_t(static_cast<const char*>(slash) - buffer.data());
      }
      const char c = buffer[i];
      if (digits) {
        const int v = HexValue(c);
        if (v >= 0 || c == '\r' || c == '\n' || c == ' ') {
          held.push_back(c);
          if (v >= 0) {
            if (high < 0) {
              high = v;
            } else {
              bytes.push_back(char(high << 4 | v));
              high = -1;
            }
          }
          if (held.size() > kMaxHeld) {
            // Longer than any placeholder: the picture's digits go on as they are.
            literal(held.data(), held.size());
            held.clear();
            bytes.clear();
            high = -1;
            digits = false;
          }
          from = i + 1;
          continue;
        }
        endDigits();
        from = i;
      }
      matched = c == kBlip[matched] ? matched + 1 : c == kBlip[0] ? 1 : 0;
      if (matched == kBlip.size()) {
        literal(buffer.data() + from, i + 1 - from);
        from = i + 1;
        matched = 0;
        digits = true;
      }
    }
    if (!digits && from < size_t(got)) literal(buffer.data() + from, size_t(got) - from);
  }
  if (digits) endDigits();
}

TPhotoPlaceholders::TMeasure TPhotoPlaceholders::Measure(TStream& rtf) {
  TMeasure measure;
  std::vector<bool> back(photos_.size(), false);
  Scan(
      rtf, [&measure](const char*, size_t size) { measure.Size += size; },
      [&](size_t k) {
        back[k] = true;
        measure.Size += HexSize(photos_[k].Entry.Size);
      });
  measure.AllBack = std::find(back.begin(), back.end(), false) == back.end();
  return measure;
}

bool TPhotoPlaceholders::PutBack(TStream& rtf, const TZipSink& sink) {
  if (!package_) return false;
  bool whole = true;
  Scan(rtf, sink, [&](size_t k) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex = " ";
    UInt64 done = 0;
    const TZipFault fault = package_->Inflate(photos_[k].Entry, [&](const char* data, size_t size) {
      hex.reserve(hex.size() + 3 * size);
      for (size_t i = 0; i < size; ++i, ++done) {
        if (done > 0 && done % 64 == 0) hex += "\r\n";
        hex.push_back(kDigits[Byte(data[i]) >> 4]);
        hex.push_back(kDigits[Byte(data[i]) & 15]);
      }
      sink(hex.data(), hex.size());
      hex.clear();
    });
    if (fault != TZipFault::None) whole = false;
  });
  return whole;
}

}  // namespace kx
