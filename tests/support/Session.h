#pragma once
// A person's session with the real program, for the tests of the application layer: the program
// runs in a program folder of its own (the executable and the sample folder data/) on a virtual
// display of its own and is driven with xdotool and xclip as a person drives it with the
// keyboard, the mouse and the clipboard.
//
// Nothing waits a fixed time. The program, started with KX_CONTROL_MAP, rewrites a map of the
// active window's controls from its message loop every tenth of a second, numbered ("tick N").
// After each input the session waits until the program has written the map a few times more
// (so its message loop has handled the input and the repaint it asked for) and the screen holds
// still; a step that expects something waits for it to show (a window in the map, a colour on
// the screen, a window title) up to a generous limit, so that a loaded machine is only slower.
//
// The screen is read from the display's frame buffer file. Every step may leave a screenshot;
// when a test fails they are kept in the build folder's session-screenshots and named in the
// output with the program's output.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TempDir.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Pictures.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/ZLib.h"

namespace kx::test {

// Places in the sample library's first contract, in the editor's client area: the page's left
// margin (25 mm) and the paragraph under the first table.
inline constexpr int kPageLeft = 94, kUnderFirstTable = 427;

// A rectangle on the screen, in pixels.
struct TScreenRect {
  int X = 0, Y = 0, W = 0, H = 0;
};

// Where a colour shows on the screen: the box around its pixels and their count.
struct TColourSpot {
  TScreenRect Box;
  int Count = 0;
  int CenterX() const { return Box.X + Box.W / 2; }
  int CenterY() const { return Box.Y + Box.H / 2; }
};

// The screen's pixels, $00RRGGBB row by row; empty when the frame buffer could not be read.
struct TFrame {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
  bool Empty() const { return Pixels.empty(); }
  uint32_t At(int x, int y) const { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }

  TColourSpot Find(uint32_t rgb) const {
    int left = Width, top = Height, right = -1, bottom = -1;
    TColourSpot spot;
    // Through a plain pointer: the tests build without optimisation, and this looks at every pixel.
    const uint32_t* pixel = Pixels.data();
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x)
        if ((*pixel++ & 0xFFFFFFu) == rgb) {
          ++spot.Count;
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    if (spot.Count > 0) spot.Box = {left, top, right - left + 1, bottom - top + 1};
    return spot;
  }
  // The number of pixels in which two frames of one size differ (all of them for another size).
  size_t Difference(const TFrame& other) const {
    if (other.Width != Width || other.Height != Height) return Pixels.size() + 1;
    size_t n = 0;
    const uint32_t *a = Pixels.data(), *b = other.Pixels.data();
    for (size_t i = 0; i < Pixels.size(); ++i) n += (a[i] ^ b[i]) & 0xFFFFFFu ? 1 : 0;
    return n;
  }
  // PNG bytes of the frame.
  std::string Png() const {
    TMemorySurface surface(Width, Height);
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) surface.ScanLine(y)[x] = 0xFF000000u | At(x, y);
    return EncodePng(surface, false);
  }
};

// The frame buffer file of a virtual display as read at one look: an XWD header (big-endian
// fields), the colour table, then the rows of 32-bit pixels, lowest byte first, as the display
// writes them for a 24-bit screen. A session looks at the screen twice at every step to see it
// hold still: the file (megabytes) is read again into the same room each time, and two looks are
// compared row by row, pixel by pixel only in the rows whose bytes differ.
struct TFrameBytes {
  std::string Bytes;  // the whole file
  int Width = 0, Height = 0;
  size_t Start = 0, BytesPerLine = 0;

  // Reads the file again; false (Empty) when it cannot be read or holds no 32-bit screen.
  bool Read(const std::string& fileName) {
    Width = Height = 0;
    try {
      ReadFileBytes(fileName, Bytes);
    } catch (const std::exception&) {
      return false;
    }
    auto field = [&](size_t i) -> uint32_t {
      const auto* p = reinterpret_cast<const unsigned char*>(Bytes.data()) + 4 * i;
      return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
    };
    if (Bytes.size() < 100) return false;
    const uint32_t headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7),
                   bitsPerPixel = field(11), bytesPerLine = field(12), colours = field(19);
    if (bitsPerPixel != 32 || byteOrder != 0 || width == 0 || width > 16384 || height > 16384 ||
        bytesPerLine < width * 4)
      return false;
    const size_t start = size_t(headerSize) + size_t(colours) * 12;
    if (start > Bytes.size() || (Bytes.size() - start) / bytesPerLine < height) return false;
    Width = int(width), Height = int(height), Start = start, BytesPerLine = bytesPerLine;
    return true;
  }
  bool Empty() const { return Width == 0; }
  const char* Row(int y) const { return Bytes.data() + Start + size_t(y) * BytesPerLine; }
  // The pixels of two looks differ in more than Allowed ($00RRGGBB; all of them for another size).
  bool DiffersInMore(const TFrameBytes& other, size_t allowed) const {
    if (other.Width != Width || other.Height != Height) return true;
    const size_t rowBytes = size_t(Width) * 4;
    size_t n = 0;
    for (int y = 0; y < Height; ++y) {
      const char *a = Row(y), *b = other.Row(y);
      if (std::memcmp(a, b, rowBytes) == 0) continue;
      for (size_t i = 0; i < rowBytes; i += 4) {
        uint32_t pa, pb;
        std::memcpy(&pa, a + i, 4);
        std::memcpy(&pb, b + i, 4);
        if ((pa ^ pb) & 0xFFFFFFu && ++n > allowed) return true;
      }
    }
    return false;
  }
};

// Reads the frame buffer file of a virtual display into a frame; false (the frame empty) when it
// cannot be read. The file's bytes are read into the same room at every call, and a frame read
// into again keeps its room: a session reads the screen again and again while it waits, and
// memory taken anew each time (megabytes, zeroed, then written over) costs the sanitizers'
// allocator and the kernel far more than the read.
inline bool ReadFrameBuffer(const std::string& fileName, TFrame& frame) {
  static thread_local TFrameBytes look;
  if (!look.Read(fileName)) {
    frame.Width = frame.Height = 0;
    frame.Pixels.clear();
    return false;
  }
  frame.Width = look.Width, frame.Height = look.Height;
  const size_t rowBytes = size_t(look.Width) * 4;
  frame.Pixels.resize(size_t(look.Width) * size_t(look.Height));
  if (look.BytesPerLine == rowBytes) {
    // The rows lie one after the other: the pixels are copied in one piece.
    std::memcpy(frame.Pixels.data(), look.Row(0), rowBytes * size_t(look.Height));
  } else {
    for (int y = 0; y < look.Height; ++y)
      std::memcpy(&frame.Pixels[size_t(y) * size_t(look.Width)], look.Row(y), rowBytes);
  }
  return true;
}

// A page that pdftoppm wrote (binary PPM) as a frame; empty when it is not one.
inline TFrame PpmFrame(const std::string& fileName) {
  TFrame frame;
  std::ifstream in(fileName, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  if (!(in >> magic >> w >> h >> max) || magic != "P6" || max != 255 || w <= 0 || h <= 0) return frame;
  in.get();
  std::string bytes(size_t(w) * size_t(h) * 3, '\0');
  if (!in.read(bytes.data(), std::streamsize(bytes.size()))) return frame;
  frame.Width = w, frame.Height = h;
  frame.Pixels.resize(size_t(w) * size_t(h));
  for (size_t i = 0; i < frame.Pixels.size(); ++i)
    frame.Pixels[i] = uint32_t(uint8_t(bytes[3 * i])) << 16 | uint32_t(uint8_t(bytes[3 * i + 1])) << 8 |
                      uint8_t(bytes[3 * i + 2]);
  return frame;
}

class TProgramSession : public ::testing::Test {
 protected:
  // How long a step may take on a loaded machine before the session gives up on it.
  static constexpr double StepLimit = 120;

  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "xclip"})
      if (FindProgram(tool).empty()) GTEST_SKIP() << tool << " is not installed";
    // The program (over a hundred megabytes with the sanitizers) is linked into the folder where
    // it can be, and copied where not (another file system).
    const std::string built = std::string(KX_BINARY_DIR) + "/bin/contract";
    std::error_code linked;
    std::filesystem::create_hard_link(built, dir / "contract", linked);
    if (linked) std::filesystem::copy_file(built, dir / "contract");
    const std::string data = std::string(KX_SOURCE_DIR) + "/data";
    for (const auto& entry : std::filesystem::directory_iterator(data))
      std::filesystem::copy(entry.path(), dir / entry.path().filename().string(),
                            std::filesystem::copy_options::recursive);
    ::mkdir((dir / "tmp").c_str(), 0700);
    ::mkdir((dir / "screen").c_str(), 0700);
    display = std::make_unique<TVirtualDisplay>(dir / "xvfb.log", "1280x1024x24", dir / "screen");
    ASSERT_FALSE(display->Display().empty()) << ReadAll(dir / "xvfb.log");
  }
  void TearDown() override {
    // What the screen showed when the session failed, while the program still runs.
    if (HasFailure() && program && display) Shot("at-failure");
    program.reset();
    clipboard.reset();
    if (display) display->Stop();
    // KX_KEEP_SESSION_SHOTS keeps them after a session that passed too, to be looked at.
    const bool keepAll = std::getenv("KX_KEEP_SESSION_SHOTS") != nullptr;
    if ((HasFailure() || keepAll) && !shots.empty()) {
      const std::string keep = std::string(KX_BINARY_DIR) + "/session-screenshots";
      std::filesystem::create_directories(keep);
      std::string list;
      for (TShot& shot : shots) {
        const std::string s = WriteShot(shot);
        const std::string to = keep + "/" + TestName() + "-" +
                               std::filesystem::path(s).filename().string();
        if (std::filesystem::exists(s))
          std::filesystem::copy_file(s, to, std::filesystem::copy_options::overwrite_existing);
        list += "\n  " + to;
      }
      if (HasFailure())
        ADD_FAILURE() << "screenshots of the session's steps:" << list << "\nprogram output:\n"
                      << ReadAll(dir / "program.log");
      else
        std::cout << "screenshots of the session's steps:" << list << "\n";
    }
  }

  static std::string TestName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? info->name() : "session";
  }

  // The environment of the program and of the tools: the virtual display, a temporary folder of
  // the test's own (the program's single-instance lock lies there).
  std::map<std::string, std::string> Env(const std::map<std::string, std::string>& more) {
    std::map<std::string, std::string> env = more;
    env["DISPLAY"] = display->Display();
    env["QT_QPA_PLATFORM"] = "xcb";
    env["TMPDIR"] = dir / "tmp";
    env["XDG_RUNTIME_DIR"] = dir / "tmp";
    env["ASAN_OPTIONS"] = "detect_leaks=0";
    return env;
  }
  // Runs a tool on the display; its standard output.
  std::string Run(const std::vector<std::string>& argv, double seconds = StepLimit) {
    const std::string out = dir / "tool.out";
    std::filesystem::remove(out);
    std::vector<std::string> args = argv;
    args[0] = FindProgram(argv[0].c_str());
    TChild tool(args, Env({}), out);
    int status = 0;
    EXPECT_TRUE(tool.Wait(seconds, status)) << argv[0] << " did not end";
    return ReadAll(out);
  }

  // ---- The program ------------------------------------------------------------------------------

  // Starts the program with the control map; returns once its main window shows the editor (the
  // library's first selection has opened a contract) and the screen has settled.
  void StartProgram(const std::map<std::string, std::string>& env = {}) {
    // The map of an earlier run of the program would answer for this one until it writes its own.
    std::filesystem::remove(dir / "map.txt");
    std::map<std::string, std::string> all = env;
    all["KX_CONTROL_MAP"] = dir / "map.txt";
    program = std::make_unique<TChild>(std::vector<std::string>{dir / "contract"}, Env(all),
                                       dir / "program.log");
    ASSERT_TRUE(WaitForWindow("FHTMB")) << ReadAll(dir / "program.log");
    ASSERT_TRUE(WaitForMap("\nRich ")) << ReadAll(dir / "map.txt");
    Settle();
  }
  // The environment that gives the program a stand-in for the office converter: at each
  // conversion it waits until the test lets it go (ReleaseConverter), then runs soffice. A test
  // that looks at a conversion under way so holds it as long as it looks, whatever the machine's
  // speed. A stand-in never let go gives up waiting after five minutes.
  std::map<std::string, std::string> HeldConverter() {
    const std::string converter = dir / "converter";
    WriteAll(converter, "#!/bin/sh\ni=0\nwhile [ ! -e '" + std::string(dir / "converter.go") +
                            "' ] && [ $i -lt 3000 ]; do /bin/sleep 0.1; i=$((i+1)); done\nexec " +
                            FindProgram("soffice") + " \"$@\"\n");
    std::filesystem::permissions(converter, std::filesystem::perms::owner_all);
    return {{"KX_OFFICE_CONVERTER", converter}};
  }
  // Lets the waiting conversion go on; HoldConverter, once it has ended, makes the next one wait.
  void ReleaseConverter() { WriteAll(dir / "converter.go", ""); }
  void HoldConverter() { std::filesystem::remove(dir / "converter.go"); }
  // Closes through "文件" > "退出" (the last item); the program ends without a fault.
  void CloseProgram() {
    FocusWindow("合同模板");
    ClickControl("mFile");
    Keys({"Up", "Return"});
    int status = -1;
    ASSERT_TRUE(program->Wait(StepLimit, status)) << "the program did not close";
    EXPECT_EQ(status, 0) << ReadAll(dir / "program.log");
    program.reset();
  }
  bool ProgramRunning() { return program && program->Running(); }

  // ---- Waiting ----------------------------------------------------------------------------------

  // The number of the program's last control map; 0 before the first.
  unsigned long MapTick() {
    const std::string map = ReadAll(dir / "map.txt");
    const size_t at = map.rfind("\ntick ");
    return at == std::string::npos ? 0 : std::strtoul(map.c_str() + at + 6, nullptr, 10);
  }
  // Waits until the program has handled the input sent so far: its message loop has written the
  // control map three times more (the input handled, then the repaint it asked for), and the
  // screen has held still for a moment. Returns at once when the program is not running.
  // The screen's first look is taken at the second of the three passes, so that the moment the
  // screen must hold still partly overlaps the wait for the third.
  void Settle() {
    if (!ProgramRunning()) return;
    const unsigned long from = MapTick();
    bool looked = false;
    EXPECT_TRUE(WaitFor(StepLimit, [&] {
      if (!ProgramRunning()) return true;
      const unsigned long tick = MapTick();
      if (!looked && tick >= from + 2) looked = LookAtScreen(looks[0]);
      return tick >= from + 3;
    })) << "the program did not come back to its message loop";
    WaitForStillScreen(10, looked);
  }
  // Waits (at most Seconds) until two looks at the screen a fifth of a second apart differ in no
  // more than a blinking caret's pixels; false when the screen kept changing. Looked: the first
  // look is the one LookAtScreen took last (a moment ago) into looks[0].
  bool WaitForStillScreen(double seconds = 10, bool looked = false) {
    if (!looked) LookAtScreen(looks[0]);
    TFrameBytes* last = &looks[0];
    TFrameBytes* now = &looks[1];
    return WaitFor(seconds, [&] {
      std::this_thread::sleep_until(lookedAt + std::chrono::milliseconds(200));
      LookAtScreen(*now);
      const bool still = !now->Empty() && !now->DiffersInMore(*last, 400);
      std::swap(last, now);
      return still;
    });
  }
  // Reads the frame buffer into a look and notes when; true.
  bool LookAtScreen(TFrameBytes& look) {
    look.Read(display->FrameBufferFile());
    lookedAt = Clock::now();
    return true;
  }
  // Waits until the control map holds a text (a control's name, ":caption" or "window NAME").
  bool WaitForMap(const std::string& text, double seconds = StepLimit) {
    return WaitFor(seconds, [&] { return ReadAll(dir / "map.txt").find(text) != std::string::npos; });
  }
  // The name of the program's active window, as its map says.
  std::string ActiveWindow() {
    std::stringstream in(ReadAll(dir / "map.txt"));
    std::string key, name;
    in >> key >> name;
    return key == "window" ? name : "";
  }
  // The program's window of this name is the active one (then the screen has settled).
  bool WaitForWindow(const std::string& name, double seconds = StepLimit) {
    return Settled(WaitFor(seconds, [&] { return ActiveWindow() == name; }));
  }
  // A dialog of the program (any window but the main window) is the active one (then the screen
  // has settled).
  bool WaitForDialog(double seconds = StepLimit) {
    return Settled(WaitFor(seconds, [&] {
      const std::string w = ActiveWindow();
      return !w.empty() && w != "FHTMB";
    }));
  }
  bool Settled(bool shown) {
    if (shown) Settle();
    return shown;
  }
  // A top-level window of the toolkit with this title is shown (a message box, a file dialog);
  // its window id, or empty.
  std::string ShownWindow(const std::string& title) {
    const std::string id = Run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
    return id.substr(0, id.find('\n'));
  }
  // Gives a top-level window by its title the keyboard (there is no window manager to do it),
  // once it shows.
  bool FocusWindow(const std::string& title, double seconds = StepLimit) {
    std::string id;
    WaitFor(seconds, [&] { return !(id = ShownWindow(title)).empty(); });
    if (id.empty()) return false;
    Run({"xdotool", "windowfocus", "--sync", id});
    Settle();
    return true;
  }

  // ---- The screen -------------------------------------------------------------------------------

  // The screen now, read into the same frame at every call: a caller that keeps a screen while
  // it looks again copies it.
  const TFrame& Screen() {
    ReadFrameBuffer(display->FrameBufferFile(), screen);
    return screen;
  }
  // Where a colour ($RRGGBB) shows on the screen now.
  TColourSpot ScreenColour(uint32_t rgb) { return Screen().Find(rgb); }
  // Waits until the spot of a colour on the screen passes the check; the screenshot of the step
  // shows the screen that passed (or the last one looked at). The spot of that screen.
  TColourSpot WaitForColour(const std::string& step, uint32_t rgb,
                            const std::function<bool(const TColourSpot&)>& check,
                            double seconds = 60) {
    TColourSpot spot;
    WaitFor(seconds, [&] {
      spot = Screen().Find(rgb);
      return check(spot);
    });
    // The screen last looked at.
    Keep(step, screen);
    return spot;
  }
  // A screenshot of a step: a PNG file in the test's folder, written when the session fails or
  // keeps its screenshots (KX_KEEP_SESSION_SHOTS) or a test asks for it (WriteShot). Until then
  // its pixels are kept deflated in memory, which costs a small part of making the PNG: a session
  // takes a screenshot at nearly every step and looks at almost none of them.
  struct TShot {
    std::string File;
    int Width = 0, Height = 0;
    std::string Packed;  // the pixels, 4 bytes each, as a zlib stream; empty once written
  };
  // A screenshot of the step; its file (see TShot).
  std::string Shot(const std::string& step) { return Keep(step, Screen()); }
  std::string Keep(const std::string& step, const TFrame& frame) {
    TShot shot;
    shot.File = dir / (std::to_string(shots.size() + 1) + "-" + step + ".png");
    if (!frame.Empty() && frame.Pixels.size() == size_t(frame.Width) * size_t(frame.Height)) {
      shot.Width = frame.Width, shot.Height = frame.Height;
      shot.Packed = ZCompress({reinterpret_cast<const char*>(frame.Pixels.data()), frame.Pixels.size() * 4}, 1);
    }
    shots.push_back(std::move(shot));
    if (std::getenv("KX_KEEP_SESSION_SHOTS")) WriteShot(shots.back());
    return shots.back().File;
  }
  // Writes the screenshot's PNG file (once); its file.
  const std::string& WriteShot(TShot& shot) {
    if (shot.Packed.empty()) return shot.File;
    const size_t count = size_t(shot.Width) * size_t(shot.Height);
    const std::string bytes = ZDecompress(shot.Packed, count * 4);
    shot.Packed.clear();
    TFrame frame;
    frame.Width = shot.Width, frame.Height = shot.Height;
    frame.Pixels.resize(count);
    std::memcpy(frame.Pixels.data(), bytes.data(), std::min(bytes.size(), count * 4));
    WriteAll(shot.File, frame.Png());
    return shot.File;
  }

  // ---- Input ------------------------------------------------------------------------------------

  void Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> argv = {"xdotool", "key", "--delay", "120"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    Run(argv);
    Settle();
  }
  // Text typed key by key (letters, digits and signs; Chinese text goes through Paste).
  void Type(const std::string& text) {
    Run({"xdotool", "type", "--delay", "150", text});
    Settle();
  }
  void ClickAt(int x, int y, int count = 1) {
    Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "--repeat",
         std::to_string(count), "--delay", "80", "1"});
    Settle();
  }
  // Drops a list down by a click at the arrow of its box and tells whether it shows. The toolkit
  // closes a list when the opening click's release reaches it after its double-click interval (the
  // end of a press dragged onto an entry); a machine whose every core is busy can hand the release
  // over that late, so a list that is not down after the click is clicked open again, three times
  // at most.
  bool DropDownList(const TScreenRect& box) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      const TFrame closed = Screen();
      ClickAt(box.X + box.W - 8, box.Y + box.H / 2);
      const TFrame shown = Screen();
      int rows = 0;  // rows below the box that changed (the list), away from the editor's caret
      for (int y = box.Y + box.H; y < std::min(shown.Height, box.Y + box.H + 4 * box.H); ++y)
        for (int x = box.X; x < std::min(shown.Width, box.X + box.W); ++x)
          if ((closed.At(x, y) ^ shown.At(x, y)) & 0xFFFFFFu) {
            ++rows;
            break;
          }
      if (rows >= 2 * box.H) return true;
    }
    return false;
  }
  void RightClickAt(int x, int y) {
    Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "3"});
    Settle();
  }
  // The left button pressed at one point, moved in steps and released at another.
  void DragFromTo(int x1, int y1, int x2, int y2) {
    Run({"xdotool", "mousemove", std::to_string(x1), std::to_string(y1)});
    Settle();
    Run({"xdotool", "mousedown", "1"});
    Settle();
    for (int k = 1; k <= 4; ++k) {
      Run({"xdotool", "mousemove", std::to_string(x1 + (x2 - x1) * k / 4),
           std::to_string(y1 + (y2 - y1) * k / 4)});
      Settle();
    }
    Run({"xdotool", "mouseup", "1"});
    Settle();
  }
  // Text through the clipboard (typing Chinese characters key by key is not reliable under X):
  // xclip holds the text until the next paste, and Ctrl+V is pressed once it serves it.
  void Paste(const std::string& text) {
    SetClipboard(text);
    Keys({"ctrl+v"});
  }
  // The clipboard holds the text (xclip serves it until the clipboard is set again).
  void SetClipboard(const std::string& text) {
    WriteAll(dir / "clip.txt", text);
    clipboard.reset();
    clipboard = std::make_unique<TChild>(
        std::vector<std::string>{FindProgram("xclip"), "-quiet", "-selection", "clipboard", "-i",
                                 dir / "clip.txt"},
        Env({}), dir / "xclip.log");
    EXPECT_TRUE(WaitFor(StepLimit, [&] {
      return Run({"xclip", "-o", "-selection", "clipboard"}) == text;
    })) << "the clipboard does not hold the text";
  }

  // The clipboard holds Bytes as the one type Type ("text/rtf"), as another program puts them.
  void SetClipboardAs(const std::string& bytes, const std::string& type) {
    WriteAll(dir / "clip.bin", bytes);
    clipboard.reset();
    clipboard = std::make_unique<TChild>(
        std::vector<std::string>{FindProgram("xclip"), "-quiet", "-selection", "clipboard", "-t", type,
                                 "-i", dir / "clip.bin"},
        Env({}), dir / "xclip.log");
    EXPECT_TRUE(WaitFor(StepLimit, [&] {
      return Run({"xclip", "-o", "-selection", "clipboard", "-t", type}) == bytes;
    })) << "the clipboard does not hold the " << type;
  }

  // In the replace dialog once its texts are filled in: "全部替换" (past "全字匹配", "区分大小写",
  // "查找下一个" and "替换"), the count's message confirmed (it may come late on a loaded machine:
  // the key waits for it; its screenshot is the step Shot) and the dialog closed.
  void PressReplaceAll(const std::string& shot = "replaced") {
    Keys({"Tab", "Tab", "Tab", "Tab", "Tab", "space"});
    ASSERT_TRUE(FocusWindow("信息"));
    Shot(shot);
    Keys({"Return"});
    ASSERT_TRUE(FocusWindow("替换"));
    Keys({"Escape"});
  }

  // ---- A window manager -------------------------------------------------------------------------

  // Starts a window manager on the display (openbox, as a person's desktop has one) and waits
  // until it has taken the display (nullptr, and the test fails, when it is not installed). It
  // ends with the returned process.
  std::unique_ptr<TChild> StartWindowManager() {
    if (FindProgram("openbox").empty()) {
      ADD_FAILURE() << "openbox is not installed (tools/setup/packages.sh)";
      return nullptr;
    }
    const std::string home = dir / "tmp";
    std::unique_ptr<TChild> manager;
    // The window manager names the desktops of the display once it runs. One that started
    // before the display took connections ended at once: it is started again.
    auto runs = [&] {
      const std::string n = Run({"xdotool", "get_num_desktops"});
      return !n.empty() && std::isdigit(static_cast<unsigned char>(n[0]));
    };
    EXPECT_TRUE(WaitFor(StepLimit, [&] {
      if (!manager || !manager->Running())
        manager = std::make_unique<TChild>(
            std::vector<std::string>{FindProgram("openbox")},
            Env({{"HOME", home}, {"XDG_CONFIG_HOME", home}, {"XDG_CACHE_HOME", home}}),
            dir / "openbox.log");
      return runs();
    })) << ReadAll(dir / "openbox.log");
    return manager;
  }

  // ---- The program's controls -------------------------------------------------------------------

  // The text a combo box of the active window shows, by its name.
  std::string MapValue(const std::string& name) {
    std::stringstream in(ReadAll(dir / "map.txt"));
    const std::string head = "value " + name + " ";
    for (std::string line; std::getline(in, line);)
      if (line.compare(0, head.size(), head) == 0) return line.substr(head.size());
    return "";
  }

  // The number of beeps the program gave so far, as its map says.
  unsigned long Beeps() {
    const std::string map = ReadAll(dir / "map.txt");
    const size_t at = map.rfind("\nbeeps ");
    return at == std::string::npos ? 0 : std::strtoul(map.c_str() + at + 7, nullptr, 10);
  }

  // A control of the active window by its name (":caption" for one without a name); Nth counts
  // the controls of one name (two edit boxes showing "10") from 0.
  TScreenRect Control(const std::string& name, int nth = 0) {
    std::stringstream in(ReadAll(dir / "map.txt"));
    std::string line;
    while (std::getline(in, line)) {
      std::stringstream l(line);
      std::string n;
      TScreenRect r;
      if (l >> n >> r.X >> r.Y >> r.W >> r.H && n == name && nth-- == 0) return r;
    }
    ADD_FAILURE() << "no control " << name << " on " << ActiveWindow() << ":\n"
                  << ReadAll(dir / "map.txt");
    return {};
  }
  void ClickControl(const std::string& name) {
    const TScreenRect r = Control(name);
    ClickAt(r.X + r.W / 2, r.Y + r.H / 2);
  }
  // Chooses an item of a menu of the main window's menu bar by its place among the enabled items.
  void ChooseMenu(const std::string& menu, int enabledIndex) {
    FocusWindow("合同模板");
    ClickControl(menu);
    Keys(std::vector<std::string>(size_t(enabledIndex), "Down"));
    Shot(menu);
    Keys({"Return"});
  }
  // A file dialog: the name typed (pasted), the file type chosen by its place in the list.
  void AnswerFileDialog(const std::string& title, const std::string& file, int typeIndex) {
    ASSERT_TRUE(FocusWindow(title)) << title;
    Keys({"ctrl+a"});
    Paste(file);
    if (typeIndex > 1) {
      // From the name box the file-type list is the next stop.
      Keys({"Tab"});
      Keys({"Home"});
      Keys(std::vector<std::string>(size_t(typeIndex - 1), "Down"));
      Keys({"shift+Tab"});
    }
    Keys({"Return"});
  }

  TempDir dir;
  std::unique_ptr<TVirtualDisplay> display;
  std::unique_ptr<TChild> program;
  std::unique_ptr<TChild> clipboard;
  std::vector<TShot> shots;
  // The two last looks at the screen of WaitForStillScreen, whose room is read into again, and
  // when the last was taken.
  TFrameBytes looks[2];
  Clock::time_point lookedAt;
  // The frame Screen reads into.
  TFrame screen;
};

}  // namespace kx::test
