#include <gtest/gtest.h>

#include "app/Startup.h"
#include "core/Similarity.h"
#include "document/model/DocItem.h"
#include "platform/graphics/GraphicClasses.h"

namespace kx::test {
namespace {

// After start-up every built-in item kind, the table and the stored picture classes can be
// created by the readers, and the editor's clipboard formats have numbers.
TEST(Startup, RegistersWhatTheReadersCreate) {
  RegisterSystemClasses();
  RegisterSystemClasses();  // a second call changes nothing
  for (Integer kind : {-1, -3, -4, -5, -6, -10, -11, -12, -60}) {
    std::unique_ptr<TCusDocElement> item(CreateDocItem(kind, nullptr));
    EXPECT_NE(item, nullptr) << kind;
  }
  for (const char* name : {"TBitmap", "TJPEGImage", "TMetafile", "TIcon", "TPNGObject"})
    EXPECT_NE(CreateGraphicByName(name), nullptr) << name;
  EXPECT_NE(CF_RAF, 0);
}

}  // namespace
}  // namespace kx::test
