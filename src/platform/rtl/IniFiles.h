#pragma once
// INI files read and written as the Windows profile functions treat them:
// - "[Section]" lines open sections; lines before the first section are ignored (but kept);
// - "key=value": the value is what follows the first "=", without leading and trailing blanks;
//   lines starting with ";" are comments;
// - section names and keys compare ignoring ASCII case;
// - a key may end in a blank ("Items =x"): a key is first looked up exactly as given, trailing
//   blanks included, and only then with the blanks around both names ignored, so "Key =x" is
//   found as "Key" and as "Key ", and "Key=x" as "Key" and as "Key ".
// The file's bytes are ANSI (code page 936) by default and converted to and from UTF-8 on load
// and save; ieRaw keeps the bytes as they are (for UTF-8 files). Writing keeps the other lines of
// the file (comments, blank lines, unknown lines) as they were.
#include <string>
#include <vector>

#include "platform/rtl/Object.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Types.h"

namespace kx {

enum TIniEncoding { ieAnsi, ieRaw };

// The file held in memory; changes reach the disk with UpdateFile (written atomically).
class TMemIniFile : public TObject {
 public:
  // Loads FileName when it exists (EFOpenError when it exists but cannot be read).
  explicit TMemIniFile(std::string fileName, TIniEncoding encoding = ieAnsi);

  const std::string& GetFileName() const { return fileName_; }

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& def) const;
  // A decimal number or a hexadecimal one written "0x..." or "$..."; Default when the value is
  // missing or not a number in the 32-bit range.
  Integer ReadInteger(const std::string& section, const std::string& key, Integer def) const;
  // A number other than 0 is True.
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;
  virtual void WriteString(const std::string& section, const std::string& key,
                           const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, Integer value);
  void WriteBool(const std::string& section, const std::string& key, bool value);

  // The keys of a section (without surrounding blanks), its "key=value" lines, the sections.
  void ReadSection(const std::string& section, TStrings& strings) const;
  void ReadSectionValues(const std::string& section, TStrings& strings) const;
  void ReadSections(TStrings& strings) const;
  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;
  virtual void DeleteKey(const std::string& section, const std::string& key);
  virtual void EraseSection(const std::string& section);

  // Writes the whole file (atomically); EFCreateError / EWriteError on failure.
  virtual void UpdateFile();

  // The file's text as it would be saved (UTF-8), and replacing the content by a text.
  std::string GetText() const;
  void SetText(const std::string& text);

 protected:
  // Set by TIniFile: a value enclosed in a pair of matching quotes (" or ') is read without them,
  // as the Windows profile functions do.
  bool stripQuotes_ = false;

  // The raw value of a key, or false when the key is missing.
  bool Lookup(const std::string& section, const std::string& key, std::string& value) const;

 private:
  struct Line {
    std::string raw;    // the line as read or written (UTF-8)
    // The line's bytes as they were in the file: an unchanged line is saved with them, so that
    // bytes that do not convert survive a save.
    std::string fileBytes;
    bool fromFile = false;
    bool isKey = false;
    std::string key;    // without leading blanks; trailing blanks as written
    std::string value;  // trimmed
  };
  struct Section {
    std::string name;  // trimmed
    Line header;
    std::vector<Line> lines;
  };

  Section* FindSection(const std::string& name);
  const Section* FindSection(const std::string& name) const;
  static const Line* FindKey(const Section& s, const std::string& key);
  void Load();
  void Parse(const std::string& data, bool fromAnsi);
  std::string Serialize(bool toAnsi) const;

  std::string fileName_;
  TIniEncoding encoding_;
  std::vector<Line> preamble_;
  std::vector<Section> sections_;
};

// The file kept in step with the disk: every change is written at once.
class TIniFile : public TMemIniFile {
 public:
  explicit TIniFile(std::string fileName, TIniEncoding encoding = ieAnsi)
      : TMemIniFile(std::move(fileName), encoding) {
    stripQuotes_ = true;
  }

  void WriteString(const std::string& section, const std::string& key,
                   const std::string& value) override;
  void DeleteKey(const std::string& section, const std::string& key) override;
  void EraseSection(const std::string& section) override;
};

}  // namespace kx
