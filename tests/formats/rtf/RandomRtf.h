#pragma once
// Random RTF documents for round trips: paragraphs of mixed runs (fonts, colours, bold, italic,
// GBK bytes, \u characters, odd characters), lists from a list table with indents on the level,
// on the paragraph or on neither, and tables whose rows have boundaries of their own, merged cells
// across and down, empty cells, shading and tables inside cells. The last paragraph sometimes has
// no \par. The same seed always gives the same document.
#include <cstdint>
#include <string>

namespace kx::test {

class TRandomRtf {
 public:
  explicit TRandomRtf(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}

  std::string Document() {
    std::string s =
        "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fnil\\fcharset134 "
        "SimSun;}{\\f2\\fmodern Courier New;}}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0"
        "\\blue255;\\red200\\green230\\blue200;}\n";
    s += ListTable();
    const int blocks = 1 + Below(6);
    for (int b = 0; b < blocks; ++b) {
      const int kind = Below(10);
      if (kind < 5)
        s += Paragraph(b + 1 == blocks && Below(3) == 0);
      else if (kind < 7)
        s += ListParagraph(b + 1 == blocks && Below(3) == 0);
      else
        s += Table();
    }
    return s + "}";
  }

 private:
  uint64_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  int Below(int n) { return int(Next() % uint64_t(n)); }
  std::string N(int v) { return std::to_string(v); }

  std::string Word() {
    static const char* const words[] = {
        "alpha", "beta", "contract", "party", "\\'ba\\'cf\\'cd\\'ac", "\\'d6\\'d0\\'ce\\'c4",
        "\\uc1\\u21512?\\u21516?", "a\\~b", "x\\tab y", "\\u-10179?\\u-8704?", "\\u55357?",
        "\\u1?\\u26?", "\\u127?\\u133?", "&<>\"", "{\\b bold}", "{\\i\\cf1 red}", "{\\f2 mono}",
        "12.5%", "\\'a1\\'a3"};
    return words[Below(int(sizeof words / sizeof *words))];
  }

  std::string Runs() {
    std::string s;
    const int n = 1 + Below(5);
    for (int i = 0; i < n; ++i) {
      if (Below(4) == 0) s += "\\f" + N(Below(3)) + "\\fs" + N(18 + 2 * Below(6)) + " ";
      s += Word() + " ";
    }
    return s;
  }

  std::string ParaProps() {
    static const char* const aligns[] = {"", "\\qc", "\\qr", "\\qj"};
    std::string s = aligns[Below(4)];
    if (Below(3) == 0) s += "\\li" + N(360 * Below(4));
    if (Below(4) == 0) s += "\\fi" + N(180 * Below(3));
    return s;
  }

  std::string Paragraph(bool last) {
    std::string s = "\\pard" + ParaProps() + " " + Runs();
    return s + (last ? "" : "\\par\n");
  }

  std::string ListTable() {
    std::string s = "{\\*\\listtable";
    for (int list = 1; list <= 2; ++list) {
      s += "{\\list\\listtemplateid" + N(list);
      for (int level = 0; level < 3; ++level) {
        const bool bullet = list == 2;
        s += "{\\listlevel\\levelnfc" + N(bullet ? 23 : 0) + "\\leveljc0\\levelstartat1";
        s += bullet ? "{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}"
                    : "{\\leveltext\\'02\\'0" + N(level) + ".;}{\\levelnumbers\\'01;}";
        s += "\\li" + N(720 * (level + 1)) + "\\fi-360}";
      }
      s += "\\listid" + N(100 + list) + "}";
    }
    s += "}{\\*\\listoverridetable{\\listoverride\\listid101\\listoverridecount0\\ls1}"
         "{\\listoverride\\listid102\\listoverridecount0\\ls2}}\n";
    return s;
  }

  std::string ListParagraph(bool last) {
    const int level = Below(3);
    std::string s = "\\pard\\ls" + N(1 + Below(2)) + "\\ilvl" + N(level);
    // The indents are written on the list level; some writers repeat them on the paragraph.
    if (Below(2) == 0) s += "\\li" + N(720 * (level + 1)) + "\\fi-360";
    s += " " + Runs();
    return s + (last ? "" : "\\par\n");
  }

  std::string Table() {
    std::string s;
    const int rows = 1 + Below(4);
    int cols = 1 + Below(4);
    bool below[8] = {};  // a cell merged down continues in the next row at this position
    for (int r = 0; r < rows; ++r) {
      // Some rows take boundaries of their own.
      if (r > 0 && Below(3) == 0) {
        cols = 1 + Below(4);
        for (bool& b : below) b = false;
      }
      const int width = 1000 + 500 * Below(4);
      s += "\\trowd\\trgaph" + N(54 * Below(3)) + (Below(3) == 0 ? "\\trleft" + N(100 * Below(3)) : "");
      bool down[8] = {};
      for (int c = 0; c < cols; ++c) {
        if (below[c] && Below(3) != 0) {
          s += "\\clvmrg";
          down[c] = true;
        } else if (r + 1 < rows && Below(5) == 0) {
          s += "\\clvmgf";
          down[c] = true;
        }
        if (c > 0 && Below(8) == 0) s += "\\clmrg";
        if (Below(4) == 0) s += "\\clcbpat" + N(1 + Below(3));
        if (Below(3) == 0) s += "\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10";
        s += "\\cellx" + N(width * (c + 1));
      }
      for (int c = 0; c < 8; ++c) below[c] = c < cols && down[c];
      for (int c = 0; c < cols; ++c) {
        s += "\\pard\\intbl ";
        if (Below(3) != 0) s += Runs();
        if (Below(8) == 0) s += NestedTable() + "\\pard\\intbl\\itap1 " + Runs();
        s += "\\cell ";
      }
      s += "\\row\n";
    }
    return s + "\\pard\n";
  }

  // A table inside a cell: rows with boundaries of their own (some moved right by "\\trleft"),
  // cells merged across.
  std::string NestedTable() {
    std::string s;
    const int rows = 1 + Below(3);
    int cols = 1 + Below(4);
    for (int r = 0; r < rows; ++r) {
      if (r > 0 && Below(3) == 0) cols = 1 + Below(4);
      const int width = 500 + 250 * Below(4);
      std::string props = "\\trowd\\trgaph" + N(54 * Below(3)) + (Below(3) == 0 ? "\\trleft" + N(100 * Below(3)) : "");
      for (int c = 0; c < cols; ++c) {
        if (c > 0 && Below(3) == 0) props += "\\clmrg";
        if (Below(3) == 0) props += "\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10";
        props += "\\cellx" + N(width * (c + 1));
      }
      for (int c = 0; c < cols; ++c) s += "\\pard\\intbl\\itap2 " + Word() + "\\nestcell ";
      s += "{\\*\\nesttableprops" + props + "\\nestrow}";
    }
    return s;
  }

  uint64_t state_;
};

}  // namespace kx::test
