#pragma once
// A generated RTF contract for the benchmarks: paragraphs of mixed runs (fonts, colours, bold and
// italic, GBK text and \u characters) with a table of 3 x 3 cells after every 20 paragraphs.
#include <string>

inline std::string GenerateContractRtf(int paragraphs) {
  std::string s =
      "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fnil\\fcharset134 SimSun;}}"
      "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\n";
  for (int i = 0; i < paragraphs; ++i) {
    s += "\\pard\\ql\\li" + std::to_string((i % 4) * 360) + "\\f0\\fs24 Paragraph " + std::to_string(i) +
         " with {\\b bold}, {\\i\\cf1 red italic} and {\\f1 \\'ba\\'cf\\'cd\\'ac} \\uc1\\u21512?\\u21516? text"
         " that runs on for a while to make the line long enough to matter.\\par\n";
    if (i % 20 == 19) {
      for (int r = 0; r < 3; ++r) {
        s += "\\trowd\\trgaph108\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl";
        for (int c = 0; c < 3; ++c) s += " cell " + std::to_string(r) + "," + std::to_string(c) + "\\cell";
        s += "\\row\n";
      }
      s += "\\pard\n";
    }
  }
  return s + "}";
}

// N runs, each in a format of its own (Kind 0: the next of N fonts, "\fK"; 1: East Asian text
// in the next of N fonts, "\dbch\afK"; 2: the next of N colours, "\cfK"), as a file of many
// pasted pieces or a generated one may be.
inline std::string GenerateManyFormatsRtf(int n, int kind) {
  // The East Asian text stands in a Latin font, so that it takes its associated font.
  std::string s = std::string("{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil") +
                  (kind == 1 ? "\\fcharset0 Times New Roman;}" : "\\fcharset134 SimSun;}");
  if (kind != 2)
    for (int i = 1; i <= n; ++i) s += "{\\f" + std::to_string(i) + "\\fnil\\fcharset134 Font" + std::to_string(i) + ";}";
  s += "}{\\colortbl;";
  if (kind == 2)
    for (int i = 1; i <= n; ++i)
      s += "\\red" + std::to_string(i % 256) + "\\green" + std::to_string(i / 256 % 256) + "\\blue" +
           std::to_string(i / 65536) + ";";
  s += "}\n\\pard ";
  for (int i = 1; i <= n; ++i) {
    const std::string k = std::to_string(i);
    s += kind == 0 ? "{\\f" + k + " run " + k + "}" : kind == 1 ? "{\\dbch\\af" + k + " \\'d6\\'d0}" : "{\\cf" + k + " run}";
    if (i % 10 == 0) s += "\\par\n";
  }
  return s + "}";
}
