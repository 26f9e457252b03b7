// LibreOffice as the independent reader of the RTF we write: generated documents
// (tests/support/TripDocuments.h) are read as the program reads them, written by our RTF writer,
// and LibreOffice converts every written file to text in one run; each line of ours (a paragraph,
// or the part of one after a line break, with its list marker; a table's cells one after another)
// must stand in LibreOffice's text, in order, with the same letters. What differs on purpose is
// named in a short list of reasons; every other difference fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../support/OfficeCorpus.h"
#include "../support/OdtShape.h"
#include "TripCheck.h"

namespace kx::test {
namespace {

// One line of ours as LibreOffice's text export should show it.
struct TOurLine {
  std::u32string Marker;  // the list marker's letters, empty without one
  std::u32string Text;    // the line's letters, blanks left out
  bool BoxFont = false;   // it holds a character of a picture font (a check box's box)
  bool Numbered = false;    // a list marker that shows a number
};

void CollectOurLines(TkxCustomValue& v, std::vector<TOurLine>& lines) {
  bool open = false;
  for (Integer i = 0; i < v.ItemCount(); ++i) {
    TCusDocElement* item = v.GetItem(i);
    if (!open || (item->ItemOptions & kxioSameAsPrev) == 0) {
      lines.push_back(TOurLine());
      open = true;
    }
    if (item->StyleNo >= 0) {
      lines.back().Text += trip_check::ItemLetters(v, i);
      const TFontEx* f = v.GetStyle()->kxTextFormats.GetItem(v.GetItemStyle(i));
      if (f && IsPictureFont(f->FontName)) lines.back().BoxFont = true;
    } else if (auto* marker = dynamic_cast<TFlager*>(item)) {
      const std::u32string shown = trip_check::Letters(trip_check::MarkerShown(*marker, v));
      lines.back().Marker += shown;
      const TNodeLevel* level = marker->GetLevelInfo(v.GetStyle());
      if (level && level->HasCounter()) lines.back().Numbered = true;
    } else if (auto* t = dynamic_cast<TInForm*>(item)) {
      for (Integer r = t->FirstWrittenRow(); r < t->RowCount(); ++r)
        for (Integer c = 0; c < t->Rows->GetRow(r)->Count(); ++c)
          if (TInFormCell* cell = t->GetCell(r, c)) CollectOurLines(*cell, lines);
      open = false;
    }
  }
}

// The differences that are not faults of our writer, each with its reason, and how to tell one.
struct TLibreOfficeLeeway {
  const char* Name;
  const char* Reason;
};
const std::vector<TLibreOfficeLeeway>& LibreOfficeLeeways() {
  static const std::vector<TLibreOfficeLeeway> leeways = {
      {"bullet",
       "LibreOffice's text export shows a bullet by its level (\u2022, \u25E6, \u25AA), whatever sign the list "
       "gives; the document it reads holds ours"},
      {"level of the last paragraph",
       "known open: LibreOffice reads the last paragraph of a document at the first level of its list "
       "(its \\ilvl lost, whatever the paragraph's properties; only a paragraph after it keeps it): it shows "
       "the first level's number text with its own count"},
      {"level counted after a deeper one",
       "a list level shown after a deeper level of it and before itself: readers differ on how it counts on "
       "(the file says nothing of it); the letters are the same and the number differs"},
      {"relative address",
       "LibreOffice writes a link to a file relative to the folder of the document it makes; it names the "
       "same file as ours"},
      {"check box",
       "a check box's box is a picture font's character, which LibreOffice shows as that font's "
       "byte: the letters around it are what is compared"},
  };
  return leeways;
}

std::u32string WithoutPictureChars(const std::u32string& s) {
  std::u32string out;
  for (char32_t c : s)
    if (!(c >= 0x2610 && c <= 0x2612) && !(c >= 0xF000 && c <= 0xF0FF) && c != 0x25A0 && c != 0x25A1 && c != 0xFFFD)
      out.push_back(c);
  return out;
}

bool EndsWith(const std::u32string& s, const std::u32string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// A marker without the letters its numbers are written in (digits, Latin letters and Roman
// numerals, Chinese numerals, circled numbers), so that "(III)" and "(IV)" are the same marker with
// another number.
std::u32string WithoutNumbers(const std::u32string& marker) {
  static const std::u32string chinese = U"\u3007\u96F6\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D\u5341\u767E\u5343";
  std::u32string out;
  for (char32_t c : marker)
    if (!((c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') ||
          (c >= 0xFF10 && c <= 0xFF19) || (c >= 0x2460 && c <= 0x24FF) || chinese.find(c) != std::u32string::npos))
      out.push_back(c);
  return out;
}

// How LibreOffice's line stands for ours: "" the same, a leeway's name, or nullptr when it does not.
// Last: the line is the document's last one.
// LevelSkipped: the document shows a list level before a higher level of its list was shown.
const char* LineReading(const TOurLine& ours, const std::u32string& theirs, bool last = false,
                        bool levelSkipped = false) {
  if (theirs == ours.Marker + ours.Text) return "";
  if (!ours.Marker.empty() && EndsWith(theirs, ours.Text) && theirs.size() == ours.Text.size() + 1 &&
      (theirs[0] == 0x2022 || theirs[0] == 0x25E6 || theirs[0] == 0x25AA) && !ours.Numbered)
    return "bullet";
  if (last && ours.Numbered && !ours.Marker.empty() && EndsWith(theirs, ours.Text) && theirs.size() > ours.Text.size())
    return "level of the last paragraph";
  if (levelSkipped && ours.Numbered && !ours.Marker.empty() && EndsWith(theirs, ours.Text) &&
      theirs.size() > ours.Text.size() &&
      WithoutNumbers(theirs.substr(0, theirs.size() - ours.Text.size())) == WithoutNumbers(ours.Marker))
    return "level counted after a deeper one";
  if (ours.BoxFont) {
    const std::u32string a = WithoutPictureChars(ours.Text), b = WithoutPictureChars(theirs);
    if (b == WithoutPictureChars(ours.Marker) + a || (!ours.Marker.empty() && EndsWith(b, a) && b.size() > a.size()))
      return "check box";
  }
  return nullptr;
}

// Gives the text runs of V, cells' included, looks the generated documents do not give, one
// after another from Next on (raised and lowered text, struck out, capitals, scaled and spaced
// letters, a background, right-to-left runs; every eighth run keeps its look), so that each
// look stands beside others and beside plain text.
void GiveRunLooks(TkxCustomValue& v, TFontExs& styles, unsigned& next) {
  for (Integer i = 0; i < v.ItemCount(); ++i) {
    TCusDocElement* item = v.GetItem(i);
    if (auto* t = dynamic_cast<TInForm*>(item)) {
      for (Integer r = 0; r < t->RowCount(); ++r)
        for (Integer c = 0; c < t->Rows->GetRow(r)->Count(); ++c)
          if (TInFormCell* cell = t->GetCell(r, c)) GiveRunLooks(*cell, styles, next);
      continue;
    }
    // Every fifth paragraph right to left, held together with the next, or at twice the height.
    TParagras& paragraphs = v.GetStyle()->kxSegFormats;
    if (item->StartsParagraph() && next % 5 == 4 && paragraphs.GetItem(item->ParaNo)) {
      TParagra para(nullptr);
      para.Assign(paragraphs.GetItem(item->ParaNo));
      if (next % 3 == 0) para.BiDiMode = kxbdRToL;
      if (next % 3 == 1) para.kxDocOptions |= saAllSegment | saSegments;
      if (next % 3 == 2) para.LineSpacingType = vsmIndirec, para.LineSpacing = 200;
      const Integer no = paragraphs.FindOrAdd(item->ParaNo, para);
      for (Integer j = i; j < v.ItemCount() && (j == i || !v.GetItem(j)->StartsParagraph()); ++j)
        v.GetItem(j)->ParaNo = no;
    }
    if (item->StyleNo < 0) continue;
    const TFontEx* was = styles.GetItem(item->StyleNo);
    if (!was || was->Jump || IsPictureFont(was->FontName) || (was->kxDocOptions & sdtRTF)) continue;
    TFontEx look(nullptr);
    look.Assign(was);
    switch (next++ % 8) {
      case 0: look.VShift = 40; break;
      case 1: look.VShift = -40; break;
      case 2: look.DocuFormat |= fsStrikeOut; break;
      case 3: look.StyleEx |= fseUpper; break;
      case 4: look.CharScale = 150, look.CharSpacing = 2; break;
      case 5: look.BackColor = clYellow; break;
      case 6: look.BiDiMode = kxbdRToL; break;
      default: continue;
    }
    item->StyleNo = styles.FindOrAdd(item->StyleNo, look);
  }
}

// What a document holds beyond its lines, as LibreOffice holds it after reading our RTF (its own
// flat OpenDocument text of the file, before any export of its own changes it): the link
// addresses in order, the page breaks, the tables (those in cells too) and how deep they nest.
struct TDocumentShape {
  std::vector<std::string> Links;
  int PageBreaks = 0;
  int Tables = 0;
  int Depth = 0;
  std::string Text() const {
    return "links [" + trip_check::Join(Links) + "], " + std::to_string(PageBreaks) + " page breaks, " +
           std::to_string(Tables) + " tables " + std::to_string(Depth) + " deep";
  }
  bool operator==(const TDocumentShape& o) const {
    return Links == o.Links && PageBreaks == o.PageBreaks && Tables == o.Tables && Depth == o.Depth;
  }
};

void CollectShape(TkxCustomValue& v, int depth, TDocumentShape& shape) {
  for (Integer i = 0; i < v.ItemCount(); ++i) {
    TCusDocElement* item = v.GetItem(i);
    if (depth == 0 && i > 0 && item->GetPageBreakBefore()) ++shape.PageBreaks;
    if (auto* t = dynamic_cast<TInForm*>(item)) {
      ++shape.Tables;
      shape.Depth = std::max(shape.Depth, depth + 1);
      for (Integer r = t->FirstWrittenRow(); r < t->RowCount(); ++r)
        for (Integer c = 0; c < t->Rows->GetRow(r)->Count(); ++c)
          if (TInFormCell* cell = t->GetCell(r, c)) CollectShape(*cell, depth + 1, shape);
    } else if (item->StyleNo >= 0 && item->QueryFlagEx(1, v.GetStyle())) {
      const std::string target = UnescapedAddress(WideToUtf8(ItemLinkTarget(*item)));  // as HtmlShape takes theirs
      if (shape.Links.empty() || shape.Links.back() != target) shape.Links.push_back(target);
    }
  }
}

// The same of LibreOffice's flat OpenDocument text.
TDocumentShape ShapeRead(const std::string& xml) {
  const TOdtShape read = OdtShape(xml);
  TDocumentShape shape;
  shape.Links = read.Links;
  shape.PageBreaks = read.PageBreaks;
  shape.Tables = int(read.Tables.size());
  for (const TOdtTable& t : read.Tables) shape.Depth = std::max(shape.Depth, t.Depth);
  return shape;
}

// Each link of THEIRS that names, from FROM (the folder of LibreOffice's document), the file a link of
// OURS at the same place names from DIR (the folder of our file), as ours: LibreOffice writes such
// an address relative to the file it makes.
void SameFilesAsOurs(const std::vector<std::string>& ours, std::vector<std::string>& theirs, const std::string& dir,
                     const std::string& from, std::vector<std::string>& leeway) {
  namespace fs = std::filesystem;
  auto file = [](const std::string& address, const std::string& folder) {
    if (address.empty() || address.find(':') != std::string::npos) return fs::path();  // a scheme: not a file
    return (address[0] == '/' ? fs::path(address) : fs::path(folder) / address).lexically_normal();
  };
  for (size_t k = 0; k < ours.size() && k < theirs.size(); ++k) {
    if (ours[k] == theirs[k]) continue;
    const fs::path a = file(ours[k], dir);
    if (a.empty() || a != file(theirs[k], from)) continue;
    leeway.push_back("ours \"" + ours[k] + "\", LibreOffice's \"" + theirs[k] + "\"");
    theirs[k] = ours[k];
  }
}

struct TReadingFault {
  std::string Class;  // what kind of difference
  std::string Message;
};

// Our lines against LibreOffice's: each of ours (empty ones left out) must be the next of
// LibreOffice's non-empty lines; a line of theirs that none of ours stands for is a fault too.
std::vector<TReadingFault> CompareReading(const std::vector<TOurLine>& ours, const std::vector<std::string>& theirLines,
                                          std::map<std::string, std::vector<std::string>>& leeway,
                                          bool levelSkipped) {
  std::vector<std::u32string> theirs;
  for (const std::string& l : theirLines) {
    std::u32string letters = trip_check::Letters(l);
    // LibreOffice's text export writes a run of blanks as six-per-em spaces between them.
    letters.erase(std::remove(letters.begin(), letters.end(), U'\u2006'), letters.end());
    if (!letters.empty()) theirs.push_back(letters);
  }
  std::vector<TReadingFault> faults;
  size_t k = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    const TOurLine& line = ours[i];
    if (line.Marker.empty() && line.Text.empty()) continue;
    const std::string shown =
        trip_check::Utf8(line.Marker) + (line.Marker.empty() ? "" : " ") + trip_check::Utf8(line.Text);
    if (k >= theirs.size()) {
      faults.push_back({"line lost", "\"" + shown + "\" is not in LibreOffice's reading (it ends before)"});
      continue;
    }
    bool last = true;
    for (size_t j = i + 1; j < ours.size() && last; ++j) last = ours[j].Marker.empty() && ours[j].Text.empty();
    if (const char* how = LineReading(line, theirs[k], last, levelSkipped)) {
      if (*how) leeway[how].push_back("ours \"" + shown + "\", LibreOffice's \"" + trip_check::Utf8(theirs[k]) + "\"");
      ++k;
      continue;
    }
    // A line of ours further on: LibreOffice's line is one more of its own (or a lost one of ours).
    size_t found = k + 1;
    while (found < theirs.size() && !LineReading(line, theirs[found])) ++found;
    if (found < theirs.size() && found - k <= 3) {
      for (; k < found; ++k)
        faults.push_back(
            {"line more", "LibreOffice reads \"" + trip_check::Utf8(theirs[k]) + "\" before \"" + shown + "\""});
      ++k;
      continue;
    }
    bool later = false;  // LibreOffice's line is one of our next ones: this one is lost
    for (size_t j = i + 1; j < ours.size() && j <= i + 3; ++j)
      later = later || LineReading(ours[j], theirs[k]);
    if (later) {
      faults.push_back({"line lost", "\"" + shown + "\" is not in LibreOffice's reading"});
      continue;
    }
    const std::u32string& t = theirs[k];
    std::string cls = "another text";
    if (t.size() < line.Text.size() && line.Text.compare(0, t.size(), t) == 0) cls = "letters lost at the end";
    else if (t.size() > line.Text.size() && t.compare(0, line.Text.size(), line.Text) == 0) cls = "lines run together";
    faults.push_back({cls, "ours \"" + shown + "\", LibreOffice's \"" + trip_check::Utf8(t) + "\""});
    ++k;
  }
  for (; k < theirs.size(); ++k)
    faults.push_back({"line more", "LibreOffice reads \"" + trip_check::Utf8(theirs[k]) + "\" after our last line"});
  return faults;
}


// KX_RTF_READING_DOCUMENTS sets how many generated documents (40 in the ordinary run, each
// written twice: as read, and with other run looks); with
// KX_RTF_READING_LIST set every fault is listed, not only the first documents'.
TEST(RtfLibreOfficeReading, EveryLineOfOurRtfReadsTheSame) {
  if (!CanAskLibreOffice()) GTEST_SKIP() << "soffice is not installed";
  const char* env = std::getenv("KX_RTF_READING_DOCUMENTS");
  const int count = env ? std::atoi(env) : 40;
  const bool listAll = std::getenv("KX_RTF_READING_LIST") != nullptr;
  TTripCheck check;
  // Each document written as read by our RTF file writer ("d"), with its runs in the looks of
  // GiveRunLooks ("r"), by the copy to the clipboard in those looks ("c"), and by the window's
  // export as read ("w").
  struct TVariant {
    const char* Prefix;
    const char* Pair;
    bool Looks;
  };
  const TVariant variants[] = {{"d", "RTF", false}, {"r", "RTF", true}, {"c", "clipboard RTF", true},
                               {"w", "window RTF", false}};
  TempDir dir;
  std::vector<std::string> paths;
  std::map<std::string, std::vector<TOurLine>> lines;
  std::map<std::string, TTripDocument> documents;
  std::map<std::string, TDocumentShape> shapes;
  for (int n = 0; n < 4 * count; ++n) {
    const TVariant& variant = variants[n / count];
    TTripDocument d = MakeTripDocument(uint64_t(n % count));
    std::unique_ptr<TTripEditor> model = check.Model(d);
    ASSERT_TRUE(model) << d.Describe();
    const std::string name = variant.Prefix + std::to_string(n % count) + ".rtf";
    d.Shapes.insert(std::string("(written by ") + variant.Pair + ")");
    if (variant.Looks) {
      unsigned next = unsigned(n % count);
      GiveRunLooks(model->V(), model->V().GetStyle()->kxTextFormats, next);
      model->E().Reformat();
      d.Shapes.insert("(runs in other looks)");
    }
    TempDir work;
    const std::string written = check.PairNamed(variant.Pair).Write(*model, work);
    const std::string path = dir / name;
    CollectOurLines(model->V(), lines[path]);
    CollectShape(model->V(), 0, shapes[path]);
    bool empty = true;  // nothing to copy: the clipboard gets no RTF
    for (const TOurLine& l : lines[path]) empty = empty && l.Marker.empty() && l.Text.empty();
    if (written.empty() && empty) continue;
    ASSERT_FALSE(written.empty()) << d.Describe();
    WriteAll(path, written);
    // KX_RTF_READING_KEEP names a folder that keeps the written files, for a look by hand.
    if (const char* keep = std::getenv("KX_RTF_READING_KEEP")) WriteAll(std::string(keep) + "/" + name, written);
    paths.push_back(path);
    documents.emplace(path, std::move(d));
  }
  // LibreOffice stops converting after some 250 files of one run (and still exits with 0): the
  // files go in runs of 100.
  std::map<std::string, std::vector<std::string>> readings;
  std::map<std::string, std::string> documentsRead;  // LibreOffice's flat OpenDocument text of each file
  for (size_t from = 0; from < paths.size(); from += 100) {
    const std::vector<std::string> part(paths.begin() + from, paths.begin() + std::min(paths.size(), from + 100));
    for (auto& [path, read] : LibreOfficeReadings(dir, part)) readings[path] = std::move(read);
    for (auto& [path, xml] : LibreOfficeConversions(dir, part, "fodt", "fodt")) documentsRead[path] = std::move(xml);
  }
  std::map<std::string, std::vector<std::string>> leeway;  // each leeway's lines
  std::map<std::string, std::set<int>> classes;
  int failing = 0;
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::string& p = paths[i];
    auto it = readings.find(p);
    if (it == readings.end()) {
      classes["not read"].insert(int(i));
      ADD_FAILURE() << "LibreOffice did not read " << documents.at(p).Describe();
      continue;
    }
    // A list level of the body shown before a higher one of its list.
    bool levelSkipped = false;
    std::map<int, int> highest;  // list -> the highest level shown so far (the lowest number)
    for (const TTripBlock& b : documents.at(p).Blocks) {
      if (b.Kind != TTripBlock::bkList) continue;
      auto [at, first] = highest.emplace(b.List, b.Level);
      if (first ? b.Level > 0 : b.Level > at->second + 1) levelSkipped = true;
      at->second = std::min(at->second, b.Level);
    }
    std::vector<TReadingFault> faults = CompareReading(lines.at(p), it->second, leeway, levelSkipped);
    // The links' addresses, the page breaks and the tables as LibreOffice holds them.
    const auto read = documentsRead.find(p);
    if (read == documentsRead.end()) {
      faults.push_back({"no document", "LibreOffice made no document of it"});
    } else {
      TDocumentShape theirs = ShapeRead(read->second);
      const TDocumentShape& ours = shapes.at(p);
      // LibreOfficeConversions puts the documents it makes in the folder readings-fodt of DIR.
      SameFilesAsOurs(ours.Links, theirs.Links, dir.Path(), dir / "readings-fodt", leeway["relative address"]);
      if (!(theirs == ours)) {
        const char* what = ours.Links != theirs.Links           ? "link addresses"
                           : ours.PageBreaks != theirs.PageBreaks ? "page breaks"
                                                                  : "tables";
        faults.push_back({what, "ours: " + ours.Text() + "; LibreOffice's: " + theirs.Text()});
      }
    }
    for (const TReadingFault& f : faults) classes[f.Class].insert(int(i));
    if (faults.empty()) continue;
    std::string report;
    for (const TReadingFault& f : faults) report += "  [" + f.Class + "] " + f.Message + "\n";
    if (listAll) std::printf("%s\n%s", p.substr(p.rfind('/') + 1).c_str(), report.c_str());
    if (++failing <= 3) ADD_FAILURE() << documents.at(p).Describe() << report;
  }
  for (const TLibreOfficeLeeway& l : LibreOfficeLeeways())
  {
    std::printf("%s: %zu lines (%s)\n", l.Name, leeway[l.Name].size(), l.Reason);
    for (size_t i = 0; listAll && i < leeway[l.Name].size(); ++i) std::printf("  %s\n", leeway[l.Name][i].c_str());
  }
  for (const auto& [what, docs] : classes) std::printf("%s: %zu documents\n", what.c_str(), docs.size());
  EXPECT_EQ(failing, 0);
}

}  // namespace
}  // namespace kx::test
