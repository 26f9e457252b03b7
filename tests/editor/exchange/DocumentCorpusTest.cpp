// The standing corpus of the other side's documents (tests/data/corpus/documents: Word and RTF
// files that LibreOffice wrote, with lists in every numbering style it offers): every reader that
// touches text or lists reads each file as LibreOffice reads it (the RTF reader, the text
// converter's path for Word files, the contract import, which keeps the numbers as text), and
// each file's lists keep their numbers through our RTF, read again by us (twice) and by
// LibreOffice; a bullet's text (what the text export and docconv write) is the character drawn.
// Each file is converted once; LibreOffice reads all of our RTF in one run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/EditorOnForm.h"
#include "support/OfficeCorpus.h"
#include "support/TempDir.h"
#include "document/model/DocItem.h"
#include "document/model/ListMarker.h"
#include "editor/exchange/Converter.h"
#include "formats/DocumentWriters.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Streams.h"

namespace kx {
namespace {

using test::TListParagraph;

// The paragraphs of a document, each with what its list marker shows (as the text export writes
// it), the empty ones at the end left out.
std::vector<TListParagraph> ListParagraphs(TkxCustomValue& doc) {
  std::vector<TListParagraph> paragraphs;
  for (Integer i = 0; i < doc.ItemCount(); ++i) {
    TCusDocElement* item = doc.GetItem(i);
    if (paragraphs.empty() || item->StartsParagraph()) paragraphs.emplace_back();
    TListParagraph& p = paragraphs.back();
    if (auto* marker = dynamic_cast<TFlager*>(item)) {
      AnsiString raw;
      marker->SaveText(raw, 0, &doc, std::string(), true, i);
      p.Marker = WideToUtf8(RawToWideString(raw));
      while (!p.Marker.empty() && p.Marker.back() == ' ') p.Marker.pop_back();
      const TNodeLevel* level = marker->GetLevelInfo(doc.GetStyle());
      p.Number = level && level->IsNumberText();
    } else if (doc.IsTextItem(i)) {
      p.Text += WideToUtf8(doc.GetItemTextW(i));
    } else if (doc.GetItemStyle(i) == kxsTab) {
      p.Text += "\t";
    }
  }
  while (!paragraphs.empty() && paragraphs.back().Marker.empty() && paragraphs.back().Text.empty())
    paragraphs.pop_back();
  return paragraphs;
}

std::vector<std::string> Lines(const std::vector<TListParagraph>& paragraphs) {
  std::vector<std::string> lines;
  for (const TListParagraph& p : paragraphs) lines.push_back(p.Marker + (p.Number ? "#" : "") + "|" + p.Text);
  return lines;
}

// Each paragraph of ours against LibreOffice's line; the mismatches, one a line.
std::string Mismatches(const std::vector<TListParagraph>& ours, const std::vector<std::string>& theirs, bool strict) {
  std::string out;
  if (ours.size() != theirs.size())
    out += std::to_string(ours.size()) + " paragraphs of ours, " + std::to_string(theirs.size()) + " lines of LibreOffice\n";
  for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i) {
    const std::string why = test::ListParagraphMismatch(ours[i], theirs[i], strict);
    if (!why.empty()) out += "line " + std::to_string(i + 1) + ": " + why + "\n";
  }
  return out;
}

class DocumentCorpus : public test::EditorOnFormTest {
 protected:
  void SetUp() override {
    SetUpForm(500, 300, [](TFormat& s) { s.kxTextFormats.GetItem(0)->Charset = 134; });
    InstallDocumentWriterHooks();
    SetOfficeConverterProgram("/usr/bin/soffice");
  }
  std::vector<TListParagraph> ReadRtf(const std::string& path) {
    editor->ClearDocument();
    EXPECT_TRUE(editor->LoadRTFFromFile(path)) << path;
    return ListParagraphs(*Value());
  }
  std::string WriteRtf(const std::string& path) {
    EXPECT_TRUE(Value()->SaveRTFToFile(path, false, clWindow)) << path;
    return path;
  }
};

TEST_F(DocumentCorpus, EveryReaderReadsTheListsAsLibreOfficeAndOurRtfKeepsThem) {
  const std::vector<test::TCorpusFile> files = test::CorpusFiles("documents");
  ASSERT_GE(files.size(), 3u);
  const bool office = test::SofficeAvailable();
  test::TempDir dir;
  std::vector<std::string> ourRtf;
  std::vector<std::vector<TListParagraph>> written;
  for (const test::TCorpusFile& file : files) {
    SCOPED_TRACE(file.Name);
    const std::string stem = file.Name.substr(0, file.Name.rfind('.')) + "-" + file.Extension;
    // The RTF that our readers read: the file, or what the text converter makes of a Word file.
    const std::string rtf = dir / (stem + ".rtf");
    if (file.Extension == "rtf") {
      test::WriteAll(rtf, test::ReadAll(file.Path));
    } else {
      if (!office) continue;
      TFileToFile converter(nullptr);
      const Integer index = converter.GetConverters().FindForFile(file.Path);
      ASSERT_GE(index, 0);
      ASSERT_TRUE(converter.RunConverter(file.Path, index)) << converter.LastError;
      test::WriteAll(rtf, converter.Output().Bytes());
    }
    // The reader: every paragraph as LibreOffice reads the file.
    const std::vector<TListParagraph> read = ReadRtf(rtf);
    EXPECT_EQ(Mismatches(read, file.LibreOfficeLines, false), "");
    // A bullet's text is the character drawn: the one its paragraph names ("符号 ◦ 甲方"; the
    // Symbol font's minus where the Word file made the dash that), never a private-use code or
    // "*", also where LibreOffice's RTF of a Word file gives a level a font its table lacks and
    // the real one as the level's associated font.
    size_t bullets = 0;
    for (const TListParagraph& p : read) {
      const std::string lead = "符号 ";
      if (p.Number || p.Marker.empty() || p.Text.rfind(lead, 0) != 0) continue;
      ++bullets;
      const std::string named = p.Text.substr(lead.size(), p.Text.find(' ', lead.size()) - lead.size());
      const bool exact = p.Marker == named || (named == "–" && p.Marker == "−");
      EXPECT_TRUE(exact) << p.Marker << " for " << p.Text;
    }
    EXPECT_EQ(bullets, 28u) << "the corpus's bullets of 14 signs";
    // docconv's text export writes them so.
    if (file.Extension == "rtf") {
      const std::string text = dir / (stem + ".txt");
      const std::string docconv = std::string(KX_BINARY_DIR) + "/bin/docconv";
      ASSERT_EQ(std::system(("'" + docconv + "' '" + file.Path + "' '" + text + "'").c_str()), 0);
      const std::vector<std::string> lines = test::TextLines(test::ReadAll(text));
      for (const TListParagraph& p : read)
        if (!p.Number && p.Text.rfind("符号 ", 0) == 0) {
          EXPECT_NE(std::find(lines.begin(), lines.end(), p.Marker + " " + p.Text), lines.end()) << p.Text;
        }
    }
    // Through our RTF and back, twice: the same numbers and texts.
    const std::string first = WriteRtf(dir / ("ours-" + stem + ".rtf"));
    ourRtf.push_back(first);
    written.push_back(read);
    EXPECT_EQ(Lines(ReadRtf(first)), Lines(read)) << "after one trip";
    const std::string second = WriteRtf(dir / ("ours-again-" + stem + ".rtf"));
    EXPECT_EQ(Lines(ReadRtf(second)), Lines(read)) << "after two trips";
    // The contract import: the numbers stay as text at the paragraphs' starts, as the text
    // export (and docconv) writes them; bullets go.
    editor->ClearDocument();
    ASSERT_TRUE(editor->OpenFile(rtf, false)) << editor->LastFileError;
    std::vector<std::string> expected;
    for (const TListParagraph& p : read) expected.push_back(p.Number ? p.Marker + " " + p.Text : p.Text);
    std::vector<std::string> imported;
    for (const TListParagraph& p : ListParagraphs(*Value())) imported.push_back(p.Marker + p.Text);
    EXPECT_EQ(imported, expected);
  }
  if (!office) GTEST_SKIP() << "soffice is not installed: only the RTF files were read, and by us alone";
  // LibreOffice reads our RTF's numbers as we wrote them.
  const auto readings = test::LibreOfficeReadings(dir, ourRtf);
  for (size_t i = 0; i < ourRtf.size(); ++i) {
    SCOPED_TRACE(ourRtf[i]);
    const auto reading = readings.find(ourRtf[i]);
    ASSERT_NE(reading, readings.end());
    EXPECT_EQ(Mismatches(written[i], reading->second, true), "");
  }
}

}  // namespace
}  // namespace kx
