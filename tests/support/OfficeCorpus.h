#pragma once
// The standing corpus of the other side (tests/data/corpus/<folder>): files that other programs
// write, each beside what LibreOffice reads from the same file (its text export, "F" beside
// "F.libreoffice.txt", UTF-8), so that every reader can be checked against the other side's
// reading; and LibreOffice's reading of files a test writes, made in one soffice run.
//
// The documents folder's lists also come with the rule by which a paragraph of ours matches
// LibreOffice's line (ListParagraphMismatch): the same text, and the same list number where the
// list style can show it.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CodePoints.h"
#include "Office.h"
#include "TempDir.h"

namespace kx::test {

struct TCorpusFile {
  std::string Path;       // the file
  std::string Name;       // its name ("lists.docx")
  std::string Extension;  // in lower case, without the dot ("docx")
  std::vector<std::string> LibreOfficeLines;  // what LibreOffice reads from it, a line each
};

// The lines of a UTF-8 text (a byte order mark dropped; CR LF or LF), the empty lines at its end
// left out.
inline std::vector<std::string> TextLines(std::string text) {
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  while (!lines.empty() && lines.back().find_first_not_of(" \t\r") == std::string::npos) lines.pop_back();
  return lines;
}

// The files of tests/data/corpus/<folder> that have LibreOffice's reading beside them, by name.
inline std::vector<TCorpusFile> CorpusFiles(const std::string& folder) {
  namespace fs = std::filesystem;
  const std::string suffix = ".libreoffice.txt";
  std::vector<TCorpusFile> files;
  const fs::path dir = fs::path(KX_TEST_DATA) / "corpus" / folder;
  if (!fs::is_directory(dir)) return files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    TCorpusFile f;
    f.Name = name.substr(0, name.size() - suffix.size());
    f.Path = (dir / f.Name).string();
    if (!fs::exists(f.Path)) continue;
    f.Extension = fs::path(f.Name).extension().string();
    if (!f.Extension.empty()) f.Extension.erase(0, 1);
    std::transform(f.Extension.begin(), f.Extension.end(), f.Extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    f.LibreOfficeLines = TextLines(ReadAll(entry.path().string()));
    files.push_back(std::move(f));
  }
  std::sort(files.begin(), files.end(), [](const TCorpusFile& a, const TCorpusFile& b) { return a.Name < b.Name; });
  return files;
}

// What LibreOffice makes of each of the files in the format Filter names (files of the extension
// Extension), made in one soffice run in Dir; a file LibreOffice could not read has no entry. The
// files' names must differ before their extensions: the readings are named by that part.
inline std::map<std::string, std::string> LibreOfficeConversions(const TempDir& dir, const std::vector<std::string>& paths,
                                                                 const std::string& filter, const std::string& extension) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> readings;
  if (paths.empty()) return readings;
  const std::string folder = "readings-" + extension;
  std::string args = "--convert-to '" + filter + "' --outdir " + folder;
  for (const std::string& p : paths) args += " '" + p + "'";
  Soffice(dir, args);
  for (const std::string& p : paths) {
    const fs::path out = fs::path(dir.Path()) / folder / (fs::path(p).stem().string() + "." + extension);
    if (fs::exists(out)) readings[p] = ReadAll(out.string());
  }
  return readings;
}

// What LibreOffice reads from each of the files, as text lines.
inline std::map<std::string, std::vector<std::string>> LibreOfficeReadings(const TempDir& dir,
                                                                           const std::vector<std::string>& paths) {
  std::map<std::string, std::vector<std::string>> readings;
  for (auto& [path, text] : LibreOfficeConversions(dir, paths, "txt:Text (encoded):UTF8", "txt"))
    readings[path] = TextLines(text);
  return readings;
}

// The files converted with ARGS into folder OUT of DIR, in batches LibreOffice takes in one run
// each, and again those it left (a run that stops early, as it has after a few hundred files,
// leaves the rest to the next). A file counts as converted when OUT holds a name that begins with
// its stem and MADE_SUFFIX.
inline void ConvertInRounds(const TempDir& dir, const std::string& args, const std::vector<std::string>& files,
                            const std::string& out, const std::string& madeSuffix) {
  namespace fs = std::filesystem;
  fs::create_directories(dir / out);
  std::vector<std::string> left = files;
  for (int round = 0; round < 3 && !left.empty(); ++round) {
    std::string line = args + " --outdir " + out;
    for (const std::string& p : left) line += " '" + p + "'";
    Soffice(dir, line);
    std::set<std::string> made;
    for (const auto& entry : fs::directory_iterator(dir / out)) made.insert(entry.path().filename().string());
    std::vector<std::string> still;
    for (const std::string& p : left) {
      const std::string stem = fs::path(p).stem().string();
      auto it = made.lower_bound(stem + madeSuffix);
      if (it == made.end() || it->rfind(stem + madeSuffix, 0) != 0) still.push_back(p);
    }
    if (still.size() == left.size()) break;
    left = still;
  }
}

// An address with its %XX bytes and "&amp;" as the characters they stand for: a reader may write
// an address escaped or not, and both are the same address.
inline std::string UnescapedAddress(const std::string& raw) {
  std::string target;
  for (size_t k = 0; k < raw.size(); ++k) {
    if (raw[k] == '%' && k + 2 < raw.size() && std::isxdigit(static_cast<unsigned char>(raw[k + 1])) &&
        std::isxdigit(static_cast<unsigned char>(raw[k + 2]))) {
      target += char(std::stoi(raw.substr(k + 1, 2), nullptr, 16));
      k += 2;
    } else if (raw.compare(k, 5, "&amp;") == 0) {
      target += '&';
      k += 4;
    } else {
      target += raw[k];
    }
  }
  return target;
}

// A paragraph of ours for the comparison with a line of LibreOffice's text export.
struct TListParagraph {
  std::string Marker;     // what the paragraph's list marker shows (UTF-8), empty without one
  bool Number = false;    // the marker shows a number (not a bullet or a picture)
  std::string Text;       // the paragraph's text (UTF-8)
};

namespace corpus_detail {

inline std::u32string U32(const std::string& utf8) { return CodePoints(utf8); }

inline std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return std::string();
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// LibreOffice's character T stands for our C: the same, or one it could not write in its RTF's
// code page ("?", an ASCII stand-in for a full-width character).
inline bool StandsFor(char32_t t, char32_t c, bool strict) {
  if (t == c) return true;
  if (strict) return false;
  return t == U'?' || (t >= 0x21 && t <= 0x7E && c == t + 0xFEE0);
}

inline std::u32string Letters(int n, char32_t a) {
  std::u32string s;
  for (; n > 0; n = (n - 1) / 26) s.insert(s.begin(), char32_t(a + (n - 1) % 26));
  return s;
}

inline std::u32string Roman(int n, bool upper) {
  static const std::pair<int, const char*> parts[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                      {90, "xc"},  {50, "l"},   {40, "xl"},  {10, "x"},    {9, "ix"},
                                                      {5, "v"},    {4, "iv"},   {1, "i"}};
  std::u32string s;
  for (const auto& [value, text] : parts)
    for (; n >= value; n -= value)
      for (const char* p = text; *p; ++p) s.push_back(char32_t(upper ? *p - 'a' + 'A' : *p));
  return s;
}

// The number in digits at the end of a corpus paragraph ("... (3)"), 0 when there is none.
inline int GivenNumber(const std::string& text) {
  const size_t close = text.rfind(')');
  const size_t open = text.rfind('(');
  if (close == std::string::npos || open == std::string::npos || open > close) return 0;
  const std::string digits = text.substr(open + 1, close - open - 1);
  if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoi(digits);
}

}  // namespace corpus_detail

// Why our paragraph does not show what LibreOffice's line of its text export shows; empty when it
// does. The texts are the same, after the indentation of LibreOffice's line. A bullet of ours
// stands against LibreOffice's bullet ("•" for every kind) or its own sign. A number is the same,
// except, unless Strict: LibreOffice's "?" or ASCII stand-in for a character it lost in its own
// RTF stands for ours; and a list counting in a script that the list style shows in decimal
// ("一", "①", "First") shows the paragraph's number in decimal, with the same text around it.
inline std::string ListParagraphMismatch(const TListParagraph& ours, const std::string& theirLine, bool strict) {
  using namespace corpus_detail;
  const std::string line = Trim(theirLine), text = Trim(ours.Text);
  const std::string shown = "ours \"" + ours.Marker + (ours.Marker.empty() ? "" : " ") + ours.Text +
                            "\", LibreOffice's \"" + line + "\"";
  if (line.size() < text.size() || line.compare(line.size() - text.size(), text.size(), text) != 0)
    return "another text: " + shown;
  const std::u32string theirs = U32(Trim(line.substr(0, line.size() - text.size())));
  const std::u32string marker = U32(ours.Marker);
  if (marker.empty()) return theirs.empty() ? std::string() : "a marker missing: " + shown;
  if (theirs.empty()) return "a marker more: " + shown;
  auto sameChars = [strict](const std::u32string& t, const std::u32string& c) {
    if (t.size() != c.size()) return false;
    for (size_t i = 0; i < t.size(); ++i)
      if (!StandsFor(t[i], c[i], strict)) return false;
    return true;
  };
  if (sameChars(theirs, marker)) return std::string();
  if (!ours.Number) return theirs == U"\u2022" ? std::string() : "another bullet: " + shown;
  if (strict) return "another number: " + shown;
  // Our number: the last run of ASCII letters and digits (a level's own number comes last).
  size_t end = marker.size();
  while (end > 0 && !(marker[end - 1] < 0x80 && std::isalnum(int(marker[end - 1])))) --end;
  size_t start = end;
  while (start > 0 && marker[start - 1] < 0x80 && std::isalnum(int(marker[start - 1]))) --start;
  const size_t after = marker.size() - end;
  if (start == end || theirs.size() <= start + after) return "another number: " + shown;
  if (!sameChars(theirs.substr(0, start), marker.substr(0, start)) ||
      !sameChars(theirs.substr(theirs.size() - after), marker.substr(end)))
    return "another text around the number: " + shown;
  const std::u32string number = marker.substr(start, end - start);
  const std::u32string theirNumber = theirs.substr(start, theirs.size() - after - start);
  const int n = GivenNumber(ours.Text);
  std::u32string decimal;
  for (char c : std::to_string(n)) decimal.push_back(char32_t(c));
  if (n <= 0 || number != decimal) return "another number: " + shown;
  // LibreOffice's number is one the list style could have shown: then it must have shown it.
  for (const std::u32string& model : {decimal, Letters(n, U'a'), Letters(n, U'A'), Roman(n, false), Roman(n, true)})
    if (theirNumber == model) return "another number: " + shown;
  return std::string();
}

}  // namespace kx::test
