// Fuzz entry point of what the readers give as it is painted: the bytes read as RTF (when they
// begin as RTF) or as a text file, the document laid out and painted with the system's fonts onto
// an offscreen canvas (its top and its end, with a selection across it and its special characters
// shown, then as printed); and the test that feeds it deterministic mutations under the
// sanitizers. Each input is one small page of pixels painted three times: quick enough for
// coverage-guided fuzzing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../support/FuzzMutate.h"
#include "formats/text/PlainText.h"
#include "platform/rtl/CodePage.h"
#include "platform/graphics/Graphics.h"
#include "platform/qt/QtGraphicsBackend.h"
#include "rtf/RtfTestSupport.h"

namespace {

// The system's fonts while an input is painted; the fixed metrics of the other tests after.
class TSystemFonts {
 public:
  TSystemFonts() : before_(kx::GetFixedMetricsFonts()) {
    kx::InitQtGraphicsBackend();
    kx::SetFixedMetricsFonts(false);
  }
  ~TSystemFonts() { kx::SetFixedMetricsFonts(before_); }
  TSystemFonts(const TSystemFonts&) = delete;
  TSystemFonts& operator=(const TSystemFonts&) = delete;

 private:
  bool before_;
};

void PaintScreen(kx::test::TRtfDoc& doc) {
  const kx::TRect client{0, 0, doc.ClientWidth, doc.ClientHeight};
  doc.PaintBackground(*doc.Canvas, client);
  doc.PaintLines(*doc.Canvas, client);
}

}  // namespace

extern "C" int LayoutPaintFuzzOneInput(const uint8_t* data, size_t size) {
  using namespace kx;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  test::TRtfDoc doc(true);
  TSystemFonts fonts;
  // As the editor holds them: text styles of UTF-16 text, in the program's face.
  doc.EditorModes();
  doc.Sheet.kxTextFormats.GetItem(0)->FontName = Utf8ToAnsi("宋体");
  doc.Sheet.kxTextFormats.GetItem(0)->Unicode = true;
  if (bytes.rfind("{\\rtf", 0) == 0)
    doc.Read(bytes);
  else if (!LoadTextBytes(doc, bytes, 0, 0, false))
    return 0;
  doc.Layout();
  if (doc.Lines.Count() == 0) return 0;
  PaintScreen(doc);
  // The end of the document, a selection from the middle of its first line to the middle of its
  // last (wherever that falls), its special characters shown.
  doc.VPos = std::max<Integer>(0, doc.DocHeight - doc.ClientHeight);
  doc.SelStartLine = 0;
  doc.SelStartOffset = 1 + doc.Lines[0]->Length / 2;
  doc.SelEndLine = doc.Lines.Count() - 1;
  doc.SelEndOffset = 1 + doc.Lines[doc.SelEndLine]->Length / 2;
  doc.TLayoutDoc::Options |= kxoShowSpecialChars;  // (Options alone names the RTF reader's)
  PaintScreen(doc);
  // As printed: without the selection and what only the screen shows.
  doc.State |= kxdsPaintAsPrinted;
  PaintScreen(doc);
  doc.State &= ~kxdsPaintAsPrinted;
  return 0;
}

namespace kx::test {
namespace {

TEST(LayoutPaintFuzz, MutatedDocumentsLayOutAndPaint) {
  const std::vector<std::string> seeds = {
      // Characters beyond U+FFFF (an emoji, Chinese of Extension B) in RTF, with a lone surrogate.
      "{\\rtf1\\ansi\\ansicpg936\\uc1{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}"
      "\\f0\\fs24 \\u-10179?\\u-8704?\\u-10176?\\u-9205? \\u24352?\\u-10135?\\u-8539?\\par"
      "\\qj \\u-10179?x\\u-8704?y\\u-10179?\\u-8704?\\u-10176?\\u-9205?\\par}",
      // The same as UTF-8 and UTF-16 text, lines long enough to break.
      "\xf0\x9f\x98\x80\xf0\xa0\x80\x8b\xe5\xbc\xa0\xf0\xaa\x9a\xa5 abc\r\n"
      "\xf0\xa0\x80\x8b\xf0\xa0\x80\x8b\xf0\xa0\x80\x8b\xf0\xa0\x80\x8b\xf0\xa0\x80\x8b\xf0\xa0\x80\x8b"
      "\xf0\xa0\x80\x8b\xf0\xa0\x80\x8b\xf0\xa0\x80\x8b\xf0\xa0\x80\x8b\xf0\xa0\x80\x8b\xf0\xa0\x80\x8b"
      "\xf0\xa0\x80\x8b\xf0\xa0\x80\x8b\xf0\xa0\x80\x8b\xf0\xa0\x80\x8b\xf0\xa0\x80\x8b\xf0\xa0\x80\x8b"
      "\xf0\xa0\x80\x8b\xf0\xa0\x80\x8b\xf0\xa0\x80\x8b\xf0\xa0\x80\x8b\xf0\xa0\x80\x8b\xf0\xa0\x80\x8b\r\n",
      std::string("\xFF\xFE\x3D\xD8\x00\xDE\x40\xD8\x0B\xDC\t\0\x00\xD8z\0\r\0\n\0\x69\xD8\xA5\xDE", 24),
      // Right to left, a table, and text in GBK.
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\rtlpar \\u1575?\\u1604?\\u-10179?\\u-8704?\\par"
      "\\trowd\\cellx2000\\cellx4000\\intbl \\u-10179?\\u-8704?\\cell \\u-10176?\\u-9205?\\cell\\row\\pard}",
      "\xd5\xc5\xce\xb0 \xcc\xa8\xcd\xe5\r\n",
  };
  RunFuzzMutations(seeds, 400, FuzzTarget(LayoutPaintFuzzOneInput));
  RunFuzzCorpus("layout_paint", FuzzTarget(LayoutPaintFuzzOneInput));
}

}  // namespace
}  // namespace kx::test
