// Our own PDF file writer: pages of image objects, written to the file in the order they come.
//
// Object 1 is the catalogue and object 2 the page tree; both are written last, with the list of
// pages, so that everything before them goes out as soon as it is known. Each picture becomes an
// image object when it is drawn, its patches of colour image objects drawn after it; a page's
// content stream (one "cm" and "Do" per picture) and its page object follow when the next page
// starts or the document ends. The cross-reference table gives every object's offset.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/PdfWriter.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Streams.h"

namespace kx {

namespace {

// A number as PDF writes it: at most four decimals, no exponent, no trailing zeros, a point
// whatever the locale.
void AppendNumber(std::string& out, double v) {
  if (!std::isfinite(v)) v = 0;
  v = std::round(v * 10000) / 10000;
  if (v == 0) v = 0;  // no "-0"
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
  char* end = r.ptr;
  while (end > buf && end[-1] == '0') --end;
  if (end > buf && end[-1] == '.') --end;
  out.append(buf, end);
}

void AppendInt(std::string& out, long long v) { out += std::to_string(v); }

class TPdfFileBackend : public TPdfBackend {
 public:
  bool Begin(const TPdfPageSize& size, TStream& out, std::string&) override {
    size_ = size;
    out_ = &out;
    offsets_.assign(3, 0);  // 0 unused, 1 the catalogue, 2 the page tree
    // A binary comment after the header tells transfer programs that the file is binary.
    buffer_ = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    return true;
  }

  void DrawImage(const TPdfImage& image, double x, double y, double w, double h) override {
    PlaceImage(image.Width, image.Height, image.Grey, image.Data, x, y, w, h);
    // The patches of colour over it, each in its share of the rectangle.
    const double sx = w / image.Width, sy = h / image.Height;
    size_t at = 0;
    for (const TPdfPatch& p : image.Patches) {
      if (p.Size > image.PatchData.size() - at) throw EPdfError("A PDF image patch is cut short");
      PlaceImage(p.Width, p.Height, false, std::string_view(image.PatchData.data() + at, p.Size),
                 x + p.X * sx, y + p.Y * sy, p.Width * sx, p.Height * sy);
      at += p.Size;
    }
  }

  void NewPage() override { EndPage(); }
  void SetTitle(const std::string& utf8) override { title_ = utf8; }

  bool End(std::string&) override {
    EndPage();
    // The page tree and the catalogue.
    offsets_[2] = Position();
    buffer_ += "2 0 obj\n<< /Type /Pages /Kids [";
    for (size_t i = 0; i < pageObjects_.size(); ++i) {
      if (i) buffer_ += ' ';
      AppendInt(buffer_, pageObjects_[i]);
      buffer_ += " 0 R";
    }
    buffer_ += "] /Count ";
    AppendInt(buffer_, Int64(pageObjects_.size()));
    buffer_ += " >>\nendobj\n";
    offsets_[1] = Position();
    buffer_ += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    const Integer info = StartObject();
    buffer_ += "<< /Creator (PageWeaver) /Producer (PageWeaver)";
    if (!title_.empty()) {
      // A text string of any letters: UTF-16 (big-endian, after its byte-order mark) in hex.
      buffer_ += " /Title <FEFF";
      static const char kHex[] = "0123456789ABCDEF";
      for (char16_t u : Utf8ToWide(title_))
        for (int shift : {12, 8, 4, 0}) buffer_ += kHex[(u >> shift) & 0xF];
      buffer_ += '>';
    }
    buffer_ += " >>\nendobj\n";
    // The cross-reference table: entries of exactly 20 bytes.
    const Int64 xref = Position();
    buffer_ += "xref\n0 ";
    AppendInt(buffer_, Int64(offsets_.size()));
    buffer_ += "\n0000000000 65535 f \n";
    char entry[32];
    for (size_t i = 1; i < offsets_.size(); ++i) {
      std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(offsets_[i]));
      buffer_ += entry;
    }
    buffer_ += "trailer\n<< /Size ";
    AppendInt(buffer_, Int64(offsets_.size()));
    buffer_ += " /Root 1 0 R /Info ";
    AppendInt(buffer_, info);
    buffer_ += " 0 R >>\nstartxref\n";
    AppendInt(buffer_, xref);
    buffer_ += "\n%%EOF\n";
    Flush();
    return true;
  }

 private:
  struct TPage {
    std::vector<Integer> Images;  // object numbers, named /Im0, /Im1, ... in this order
    std::string Content;
  };

  Int64 Position() const { return written_ + Int64(buffer_.size()); }

  // An image object of deflated samples, drawn on the page stretched into the rectangle.
  void PlaceImage(Integer width, Integer height, bool grey, std::string_view data, double x,
                  double y, double w, double h) {
    const Integer obj = StartObject();
    buffer_ += "<< /Type /XObject /Subtype /Image /Width ";
    AppendInt(buffer_, width);
    buffer_ += " /Height ";
    AppendInt(buffer_, height);
    buffer_ += grey ? " /ColorSpace /DeviceGray" : " /ColorSpace /DeviceRGB";
    buffer_ += " /BitsPerComponent 8 /Filter /FlateDecode /Length ";
    AppendInt(buffer_, Int64(data.size()));
    buffer_ += " >>\nstream\n";
    // Small images go out with the objects around them; a page's samples are written directly.
    if (data.size() < (1u << 14)) {
      buffer_ += data;
    } else {
      Flush();
      Write(data.data(), data.size());
    }
    buffer_ += "\nendstream\nendobj\n";
    // Image space is the unit square with y upwards: scaled to the rectangle, placed from the
    // page's bottom edge.
    page_.Images.push_back(obj);
    std::string& c = page_.Content;
    c += "q ";
    AppendNumber(c, w);
    c += " 0 0 ";
    AppendNumber(c, h);
    c += ' ';
    AppendNumber(c, x);
    c += ' ';
    AppendNumber(c, size_.Height - y - h);
    c += " cm /Im";
    AppendInt(c, Integer(page_.Images.size()) - 1);
    c += " Do Q\n";
  }

  // A new object at the current position: its number, with "N 0 obj" written.
  Integer StartObject() {
    const Integer obj = Integer(offsets_.size());
    offsets_.push_back(Position());
    AppendInt(buffer_, obj);
    buffer_ += " 0 obj\n";
    return obj;
  }

  void Write(const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
      const Integer chunk = Integer(std::min<size_t>(size - done, size_t(1) << 30));
      out_->WriteBuffer(data + done, chunk);
      done += size_t(chunk);
    }
    written_ += Int64(size);
  }

  void Flush() {
    Write(buffer_.data(), buffer_.size());
    buffer_.clear();
  }

  // The page's content stream and page object.
  void EndPage() {
    const Integer content = StartObject();
    buffer_ += "<< /Length ";
    AppendInt(buffer_, Int64(page_.Content.size()));
    buffer_ += " >>\nstream\n";
    buffer_ += page_.Content;
    buffer_ += "\nendstream\nendobj\n";
    const Integer page = StartObject();
    pageObjects_.push_back(page);
    buffer_ += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
    AppendNumber(buffer_, size_.Width);
    buffer_ += ' ';
    AppendNumber(buffer_, size_.Height);
    buffer_ += "] /Resources << /XObject << ";
    for (size_t i = 0; i < page_.Images.size(); ++i) {
      buffer_ += "/Im";
      AppendInt(buffer_, Int64(i));
      buffer_ += ' ';
      AppendInt(buffer_, page_.Images[i]);
      buffer_ += " 0 R ";
    }
    buffer_ += ">> >> /Contents ";
    AppendInt(buffer_, content);
    buffer_ += " 0 R >>\nendobj\n";
    page_ = TPage();
    if (buffer_.size() > (1u << 16)) Flush();
  }

  TPdfPageSize size_;
  TStream* out_ = nullptr;
  std::string buffer_;       // written out before each image's samples and at the end
  Int64 written_ = 0;        // bytes already handed to the stream
  std::vector<Int64> offsets_;  // each object's offset, by object number
  std::vector<Integer> pageObjects_;
  TPage page_;
  std::string title_;  // UTF-8
};

}  // namespace

std::unique_ptr<TPdfBackend> NewPdfFileBackend() { return std::make_unique<TPdfFileBackend>(); }

}  // namespace kx
