// Draws the special-character pictures of the program folder:
//   makespecialchars [FOLDER]        (default data/特殊字符图片)
// One BMP per symbol of the special-character picker (s_11.bmp … a26.bmp), drawn by the same
// routine that draws the picker's previews, black on white, in the installed fonts. Each file is
// written beside its target and renamed into place.
#include <cstdio>
#include <exception>
#include <string>

#include "app/Startup.h"
#include "app/dialogs/Spectial.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/Bitmap.h"
#include "platform/qt/QtGraphicsBackend.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Process.h"
#include "platform/rtl/Streams.h"

int main(int argc, char** argv) {
  kx::IgnoreFileSizeSignal();
  if (argc > 2) {
    std::fprintf(stderr, "usage: makespecialchars [FOLDER]   (default data/特殊字符图片)\n");
    return 2;
  }
  std::string folder = argc == 2 ? argv[1] : "data/特殊字符图片";
  if (folder.back() != '/') folder += '/';
  try {
    kx::RegisterSystemClasses();
    kx::InitQtGraphicsBackend();
    kx::InitApplication();
    kx::ForceDirectories(folder);
    kx::Integer written = 0;
    for (kx::Integer k = 0; k < kx::kSpecialNamedCells; ++k) {
      kx::TBitmap picture(kx::kSpecialCellWidth, kx::kSpecialCellHeight);
      picture.SetPixelFormat(kx::pf24bit);
      kx::TCanvas& canvas = *picture.Canvas();
      canvas.Brush()->SetColor(kx::clWhite);
      canvas.FillRect(kx::TRect{0, 0, picture.GetWidth(), picture.GetHeight()});
      canvas.Pen()->SetColor(kx::clBlack);
      canvas.Font()->SetName("宋体");
      canvas.Font()->SetSize(9);
      canvas.Font()->SetColor(kx::clBlack);
      kx::DrawSpecialCharPreview(canvas, k, kx::TRect{0, 0, picture.GetWidth(), picture.GetHeight()});
      const std::string target = folder + kx::SpecialPictureNameOf(k) + ".bmp";
      const std::string temp = target + ".new";
      {
        kx::TFileStream out(temp, kx::fmCreate);
        picture.SaveToStream(out);
      }
      if (std::rename(temp.c_str(), target.c_str()) != 0) throw kx::Exception("Cannot replace " + target);
      ++written;
    }
    std::printf("%s: %d pictures\n", folder.c_str(), written);
    kx::DoneApplication();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "makespecialchars: %s\n", e.what());
    return 1;
  }
}
