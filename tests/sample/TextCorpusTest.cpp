// The standing corpus of texts that other programs write (tests/data/corpus/text): office texts
// in many scripts as editors save them (UTF-8 with and without a byte-order mark, UTF-16 of both
// orders with a mark and UTF-16 without one, GBK with its traditional and rare characters,
// GB18030, Big5, Big5-HKSCS), with currency amounts and with a bad byte, each beside what
// LibreOffice reads from it (NAME.libreoffice, made by libreoffice-readings.sh there: LibreOffice's
// text import in the encoding the file was saved in). Every reader of text reads each text as
// LibreOffice does, into an 8-bit GBK style and an 8-bit Western style: "导入文件", "插入" >
// "文件", the clipboard (the text offered with a charset, and the bytes of an 8-bit file offered
// without one), and docconv; the text goes through our RTF and back twice unchanged, and
// LibreOffice reads our RTF (the window's and docconv's) as the same text. A malformed byte reads
// as U+FFFD here and as U+FFFD or nothing there: replacement characters are left out on both
// sides. Line ends are compared as LF, without a last one.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../support/Office.h"
#include "../support/TempDir.h"
#include "app/Startup.h"
#include "core/TextRoutines.h"
#include "document/settings/PageSetup.h"
#include "document/styles/StyleSheet.h"
#include "editor/control/PageWeaver.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Services.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"

namespace kx {
namespace {

const std::string kCorpus = std::string(KX_TEST_DATA) + "/corpus/text";

// A text as compared: no byte-order mark, no replacement character, LF line ends, no last one.
std::string ComparedText(std::u16string text) {
  if (!text.empty() && text.front() == 0xFEFF) text.erase(0, 1);
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == 0xFFFD) continue;
    if (c == u'\r') {
      out += u'\n';
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      continue;
    }
    out += c;
  }
  while (!out.empty() && out.back() == u'\n') out.pop_back();
  return WideToUtf8(out);
}

struct TCorpusText {
  std::string Name;     // NAME.ENCODING
  std::string Bytes;    // the file
  std::string Reading;  // LibreOffice's reading, as compared
  std::u16string Text;  // LibreOffice's reading as it stands
};

std::vector<TCorpusText> CorpusTexts() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(kCorpus))
    if (entry.path().extension() == ".txt") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  std::vector<TCorpusText> texts;
  for (const std::string& name : names) {
    TCorpusText t;
    t.Name = name;
    t.Bytes = ReadFileBytes(kCorpus + "/" + name + ".txt");
    const std::string reading = kCorpus + "/" + name + ".libreoffice";
    EXPECT_TRUE(FileExists(reading)) << name << " has no reading of LibreOffice beside it";
    if (!FileExists(reading)) continue;
    t.Text = Utf8ToWide(ReadFileBytes(reading));
    t.Reading = ComparedText(t.Text);
    texts.push_back(std::move(t));
  }
  return texts;
}

// The encoding a corpus file was saved in, from its name.
std::string EncodingOf(const TCorpusText& t) { return t.Name.substr(t.Name.rfind('.') + 1); }

class TextCorpus : public ::testing::Test {
 protected:
  // Text style 0: 8-bit GBK "宋体", the program's own; text style 1: 8-bit Western "Arial", as a
  // Word file's font of a Western character set makes it.
  void SetUp() override {
    InitApplication();
    RegisterSystemClasses();
    InitPageSetupDefaults();
    clipboard_ = &InstallRecordingServices().Clipboard;
    sheet_ = std::make_unique<TFormat>(nullptr);
    TFontEx* gbk = sheet_->kxTextFormats.GetItem(0);
    gbk->Unicode = false;
    gbk->FontName = Utf8ToAnsi("宋体");
    gbk->Charset = GB2312_CHARSET;
    TFontEx* western = sheet_->kxTextFormats.Add();
    western->Assign(gbk);
    western->FontName = "Arial";
    western->Charset = ANSI_CHARSET;
    editor_ = MakeEditor();
  }
  void TearDown() override {
    editor_.reset();
    sheet_.reset();
    InitPageSetupDefaults();
    DoneApplication();
  }
  std::unique_ptr<TCusPageWeaver> MakeEditor() {
    auto editor = std::make_unique<TCusPageWeaver>(nullptr);
    editor->SetStyle(sheet_.get());
    editor->SetBounds(0, 0, 800, 600);
    editor->HandleNeeded();
    return editor;
  }
  // The editor emptied, the caret in text style Style.
  void Empty(TCusPageWeaver& editor, Integer style) {
    editor.ClearDocument();
    editor.SetCurTextStyle(style);
  }
  static std::string TextOf(TCusPageWeaver& editor) {
    TMemoryStream s;
    EXPECT_TRUE(editor.GetValue()->SaveTextToStream("", s, 80, false, false, true, false));
    return ComparedText(RawToWideString(s.Bytes()));
  }
  static std::string Rtf(TCusPageWeaver& editor) {
    TMemoryStream s;
    EXPECT_TRUE(editor.GetValue()->SaveRTFToStream(s, "", false, 0, clWindow, nullptr, 0));
    return s.Bytes();
  }
  void Paste(const std::u16string& text, bool withoutCharset) {
    std::string utf16 = WideToRawString(text) + std::string(2, '\0');
    clipboard_->Content = {{CF_UNICODETEXT, utf16}, {CF_TEXT, WideToAnsi(text) + '\0'}};
    clipboard_->OfferedWithoutCharset = withoutCharset;
    editor_->Paste();
  }

  TRecordingClipboardService* clipboard_ = nullptr;
  std::unique_ptr<TFormat> sheet_;
  std::unique_ptr<TCusPageWeaver> editor_;
};

TEST_F(TextCorpus, EveryReaderReadsWhatLibreOfficeReads) {
  const std::vector<TCorpusText> corpus = CorpusTexts();
  ASSERT_GE(corpus.size(), 30u);
  for (const TCorpusText& t : corpus)
    for (const Integer style : {0, 1}) {
      SCOPED_TRACE(t.Name + (style ? " into the Western style" : " into the GBK style"));
      const std::string file = kCorpus + "/" + t.Name + ".txt";
      Empty(*editor_, style);
      EXPECT_TRUE(editor_->LoadTextFile(file, false));
      EXPECT_EQ(TextOf(*editor_), t.Reading) << "导入文件";
      Empty(*editor_, style);
      EXPECT_TRUE(editor_->InsertTextFile(file));
      EXPECT_EQ(TextOf(*editor_), t.Reading) << "插入 > 文件";
      Empty(*editor_, style);
      Paste(t.Text, false);
      EXPECT_EQ(TextOf(*editor_), t.Reading) << "pasted";
      // The bytes of an 8-bit file offered without a charset, a character a byte: read as UTF-8
      // when they are well-formed UTF-8, else as the Latin-1 they were offered as.
      const std::string encoding = EncodingOf(t);
      if (encoding == "utf16le" || encoding == "utf16be") continue;
      std::u16string bytes;
      for (char c : t.Bytes) bytes.push_back(char16_t(Byte(c)));
      Empty(*editor_, style);
      Paste(bytes, true);
      EXPECT_EQ(TextOf(*editor_), IsWellFormedUtf8(t.Bytes) && encoding.rfind("utf", 0) == 0 ? t.Reading : ComparedText(bytes))
          << "pasted as bytes without a charset";
    }
}

TEST_F(TextCorpus, OurRtfKeepsTheTextAndLibreOfficeReadsIt) {
  const std::string docconv = std::string(KX_BINARY_DIR) + "/bin/docconv";
  ASSERT_TRUE(FileExists(docconv)) << docconv;
  const std::vector<TCorpusText> corpus = CorpusTexts();
  ASSERT_GE(corpus.size(), 30u);
  test::TempDir dir;
  std::filesystem::create_directory(dir / "rtf");
  for (const TCorpusText& t : corpus) {
    SCOPED_TRACE(t.Name);
    const std::string file = kCorpus + "/" + t.Name + ".txt";
    Empty(*editor_, 0);
    ASSERT_TRUE(editor_->LoadTextFile(file, false));
    const std::string rtf = Rtf(*editor_);
    WriteFileAtomic(dir / ("rtf/" + t.Name + ".rtf"), rtf);
    // Ours to ours, twice: the same text, and the second trip writes what the first did.
    std::string again = rtf;
    for (int trip = 1; trip <= 2; ++trip) {
      std::unique_ptr<TCusPageWeaver> reader = MakeEditor();
      TMemoryStream s(again);
      ASSERT_TRUE(reader->LoadRTFFromStream(s));
      EXPECT_EQ(TextOf(*reader), t.Reading) << "trip " << trip;
      const std::string written = Rtf(*reader);
      if (trip == 2) {
        EXPECT_EQ(written, again) << "the second trip changed the RTF";
      }
      again = written;
    }
    // docconv writes the same text as RTF.
    const std::string command = "'" + docconv + "' '" + file + "' '" + (dir / ("rtf/" + t.Name + ".docconv.rtf")) +
                                "' 2>'" + (dir / "docconv.err") + "'";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFileBytes(dir / "docconv.err");
  }
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  // LibreOffice reads every RTF of ours as the text it read from the file.
  ASSERT_TRUE(test::Soffice(dir, "--convert-to 'txt:Text (encoded):UTF8,LF,,,' --outdir out rtf/*.rtf"));
  for (const TCorpusText& t : corpus)
    for (const char* writer : {"", ".docconv"}) {
      SCOPED_TRACE(t.Name + writer);
      const std::string out = dir / ("out/" + t.Name + writer + ".txt");
      ASSERT_TRUE(FileExists(out));
      EXPECT_EQ(ComparedText(Utf8ToWide(ReadFileBytes(out))), t.Reading);
    }
}

}  // namespace
}  // namespace kx
