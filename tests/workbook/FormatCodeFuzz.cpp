// Fuzz entry point of the format-code reader (a file's FORMAT strings: any bytes), and the
// mutation run that feeds it damaged codes under the sanitizers: each code shows numbers of every
// kind (dates past the calendar, huge and tiny values) and a text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "support/FuzzMutate.h"
#include "workbook/FormatCode.h"

extern "C" int FormatCodeFuzzOneInput(const uint8_t* data, size_t size) {
  const kx::TFormatCode code(std::string_view(reinterpret_cast<const char*>(data), size));
  static const kx::TRegionalSettings rs = kx::TRegionalSettings::Chinese();
  static const double values[] = {0, -0.0004, 0.5, 1234.5678, -1234.5678, 46037.5732638889, 0.999988,
                                  12345678, 1e15, 9.9e18, 1e300, -1e-300, 2958466, -1, -0.25,
                                  -115858.5, -115859, 1e20, 1e-10, -1e-21,
                                  std::numeric_limits<double>::infinity(), std::nan("")};
  for (double v : values) {
    kx::Integer color = -1;
    code.FormatNumber(v, color, rs);
  }
  code.FormatText("张三");
  return 0;
}

namespace kx {
namespace {

TEST(FormatCodeFuzz, MutatedCodesNeverCrash) {
  test::RunFuzzMutations({"#,##0.00_);[Red](#,##0.00)", "[$-804]yyyy\\年m\\月d\"日 \"dddd AM/PM hh:mm:ss.00",
                          "# ?\?/??;[<0]\"负\";@\" 先生\"", "[h]:mm:ss;##0.0E+0;$#,##0.--\\ CCC", "#,##0,,\"万\"%",
                          "[<100]0.0;[>=-100][h]:mm.00;@"},
                         3000, test::FuzzTarget(&FormatCodeFuzzOneInput));
  test::RunFuzzCorpus("format_code", test::FuzzTarget(&FormatCodeFuzzOneInput));
}

}  // namespace
}  // namespace kx
