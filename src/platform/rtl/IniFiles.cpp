/*
 * Holds an INI file in memory as an ordered list of lines, so that comments, blank lines and
 * unknown text survive a load and a save. Parse splits the text into a preamble and sections, each
 * with its header and lines, and marks the lines that hold a key. Reads go through FindSection and
 * FindKey to the parsed value; writes change or insert single lines, and Serialize joins them all
 * again. TMemIniFile changes reach the disk only through UpdateFile, while the TIniFile overrides
 * call it after each change.
 */
#include "platform/rtl/IniFiles.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

bool IsIniBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsIniBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsIniBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view TrimLeftBlanks(std::string_view s) {
  while (!s.empty() && IsIniBlank(s.front())) s.remove_prefix(1);
  return s;
}

}  // namespace

TMemIniFile::TMemIniFile(std::string fileName, TIniEncoding encoding)
    : fileName_(std::move(fileName)), encoding_(encoding) {
  Load();
}

// A file that does not exist gives an empty object and no error. Loading drops changes that were
// not saved.
void TMemIniFile::Load() {
  preamble_.clear();
  sections_.clear();
  if (!FileExists(fileName_)) return;
  Parse(ReadFileBytes(fileName_), encoding_ == ieAnsi);
}

// The text replaces the whole content and is taken as UTF-8 whatever the file's encoding;
// conversion to ANSI then happens when the file is written.
void TMemIniFile::SetText(const std::string& text) { Parse(text, false); }

void TMemIniFile::Parse(const std::string& data, bool fromAnsi) {
  preamble_.clear();
  sections_.clear();
  // CR and LF never occur inside a double-byte character, so ANSI bytes split into lines as
  // they are and each line converts on its own.
  size_t i = 0;
  while (i < data.size()) {
    size_t j = data.find_first_of("\r\n", i);
    if (j == std::string::npos) j = data.size();
    Line line;
    if (fromAnsi) {
      // The original bytes are kept beside the UTF-8 text so that Serialize can write an unchanged
      // line back exactly, even where the conversion does not map both ways.
      line.fileBytes = data.substr(i, j - i);
      line.fromFile = true;
      line.raw = AnsiToUtf8(line.fileBytes);
    } else {
      line.raw = data.substr(i, j - i);
    }
    // Accepts CR LF, a lone LF and a lone CR as one line end. Serialize writes CR LF for each
    // line, so mixed ends become uniform on saving.
    if (j < data.size() && data[j] == '\r') ++j;
    if (j < data.size() && data[j] == '\n') ++j;
    i = j;

    std::string_view body = TrimLeftBlanks(line.raw);
    if (!body.empty() && body[0] == '[') {
      size_t close = body.find(']');
      // Without a closing bracket the rest of the line is the name. Text after the bracket is not
      // part of the name but stays in the raw line.
      std::string_view name = body.substr(1, close == std::string_view::npos ? std::string_view::npos
                                                                                 : close - 1);
      // name and body are views into line.raw, so the copy must be made before line is moved into
      // the section.
      std::string trimmed(TrimBlanks(name));
      sections_.push_back(Section{std::move(trimmed), std::move(line), {}});
      continue;
    }
    // Lines before the first header are kept for saving but never parsed as keys, so no lookup
    // finds them.
    if (sections_.empty()) {
      preamble_.push_back(std::move(line));
      continue;
    }
    size_t eq = body.find('=');
    // The first "=" splits the line: "a=b=c" has key "a" and value "b=c". Comments, lines without
    // "=" and lines starting with "=" remain plain text.
    if (!body.empty() && body[0] != ';' && eq != std::string_view::npos && eq > 0) {
      line.isKey = true;
      // Blanks before the "=" stay in the key, since FindKey tells such keys apart in its first
      // pass.
      line.key = std::string(body.substr(0, eq));
      line.value = std::string(TrimBlanks(body.substr(eq + 1)));
    }
    sections_.back().lines.push_back(std::move(line));
  }
}

std::string TMemIniFile::Serialize(bool toAnsi) const {
  std::string out;
  auto put = [&](const Line& l) {
    out += !toAnsi ? l.raw : l.fromFile ? l.fileBytes : Utf8ToAnsi(l.raw);
    out += "\r\n";
  };
  for (const auto& l : preamble_) put(l);
  for (const auto& s : sections_) {
    put(s.header);
    for (const auto& l : s.lines) put(l);
  }
  return out;
}

std::string TMemIniFile::GetText() const { return Serialize(false); }

// Returns the first match, so when a name occurs twice, lookups and writes see only the first
// section. The pointer goes into sections_ and is invalid once a section is added or erased.
TMemIniFile::Section* TMemIniFile::FindSection(const std::string& name) {
  std::string_view n = TrimBlanks(name);
  for (auto& s : sections_)
    if (SameText(s.name, n)) return &s;
  return nullptr;
}

const TMemIniFile::Section* TMemIniFile::FindSection(const std::string& name) const {
  return const_cast<TMemIniFile*>(this)->FindSection(name);
}

// The second pass ignores blanks around both names, so "Key" still finds a line written "Key = 1".
// Among equal keys the first line wins.
const TMemIniFile::Line* TMemIniFile::FindKey(const Section& s, const std::string& key) {
  // Exactly as given first, so that a key written with a trailing blank wins over one without.
  for (const auto& l : s.lines)
    if (l.isKey && SameText(l.key, key)) return &l;
  std::string_view k = TrimBlanks(key);
  for (const auto& l : s.lines)
    if (l.isKey && SameText(TrimBlanks(l.key), k)) return &l;
  return nullptr;
}

bool TMemIniFile::Lookup(const std::string& section, const std::string& key,
                         std::string& value) const {
  const Section* s = FindSection(section);
  const Line* l = s ? FindKey(*s, key) : nullptr;
  if (!l) return false;
  value = l->value;
  return true;
}

std::string TMemIniFile::ReadString(const std::string& section, const std::string& key,
                                    const std::string& def) const {
  std::string value;
  if (!Lookup(section, key, value)) return def;
  // At least two characters are required, or a lone quote would count as both the opening and the
  // closing one.
  if (stripQuotes_ && value.size() >= 2 && (value[0] == '"' || value[0] == '\'') &&
      value.back() == value[0])
    return value.substr(1, value.size() - 2);
  return value;
}

// A missing key reads as empty text, which StrToIntDef cannot convert, so missing, empty and
// malformed values all end in def.
Integer TMemIniFile::ReadInteger(const std::string& section, const std::string& key,
                                 Integer def) const {
  // Decimal, or hexadecimal written "0x..." or "$...".
  return StrToIntDef(ReadString(section, key, std::string()), def);
}

// Any integer but zero is true. Words such as "True" are not integers and give def.
bool TMemIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TMemIniFile::WriteString(const std::string& section, const std::string& key,
                              const std::string& value) {
  Section* s = FindSection(section);
  if (!s) {
    // A new section goes at the end, after a blank line when the file has content.
    if (!sections_.empty()) {
      std::vector<Line>& last = sections_.back().lines;
      // Adds a separator only if the last line is not blank already. A section with no lines gets
      // one too, to keep its header apart from the new one.
      if (last.empty() || !TrimBlanks(last.back().raw).empty()) last.push_back(Line{});
    } else if (!preamble_.empty() && !TrimBlanks(preamble_.back().raw).empty()) {
      preamble_.push_back(Line{});
    }
    std::string name(TrimBlanks(section));
    Line header;
    header.raw = "[" + name + "]";
    sections_.push_back(Section{name, std::move(header), {}});
    // The pointer is taken after push_back, which may move the sections to new storage.
    s = &sections_.back();
  }
  Line* l = const_cast<Line*>(FindKey(*s, key));
  if (l) {
    l->value = std::string(TrimBlanks(value));
    // The key keeps its spelling from the file. raw takes the value as given while value is
    // trimmed, which is what Parse would make of that line.
    l->raw = l->key + "=" + value;
    // Without this, Serialize would write the old file bytes and the change would be lost in an
    // ANSI file.
    l->fromFile = false;
    return;
  }
  // A new key follows the last non-blank line of the section.
  size_t at = s->lines.size();
  while (at > 0 && TrimBlanks(s->lines[at - 1].raw).empty()) --at;
  Line nl;
  nl.isKey = true;
  nl.key = std::string(TrimLeftBlanks(key));
  nl.value = std::string(TrimBlanks(value));
  nl.raw = nl.key + "=" + value;
  // Inserting before the trailing blank lines keeps them as the gap to the next section: after
  // "a=1" and a blank line, a new "b=2" goes between the two.
  s->lines.insert(s->lines.begin() + std::ptrdiff_t(at), std::move(nl));
}

void TMemIniFile::WriteInteger(const std::string& section, const std::string& key, Integer value) {
  WriteString(section, key, IntToStr(value));
}

void TMemIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

// The list is cleared first, so an unknown section gives an empty list. The catch block keeps
// BeginUpdate and EndUpdate paired when adding throws.
void TMemIniFile::ReadSection(const std::string& section, TStrings& strings) const {
  strings.BeginUpdate();
  try {
    strings.Clear();
    if (const Section* s = FindSection(section))
      for (const auto& l : s->lines)
        if (l.isKey) strings.Add(std::string(TrimBlanks(l.key)));
  } catch (...) {
    strings.EndUpdate();
    throw;
  }
  strings.EndUpdate();
}

// Gives "key=value" with blanks around both removed. Quotes stay, as only ReadString strips them.
void TMemIniFile::ReadSectionValues(const std::string& section, TStrings& strings) const {
  strings.BeginUpdate();
  try {
    strings.Clear();
    if (const Section* s = FindSection(section))
      for (const auto& l : s->lines)
        if (l.isKey) strings.Add(std::string(TrimBlanks(l.key)) + "=" + l.value);
  } catch (...) {
    strings.EndUpdate();
    throw;
  }
  strings.EndUpdate();
}

void TMemIniFile::ReadSections(TStrings& strings) const {
  strings.BeginUpdate();
  try {
    strings.Clear();
    for (const auto& s : sections_) strings.Add(s.name);
  } catch (...) {
    strings.EndUpdate();
    throw;
  }
  strings.EndUpdate();
}

bool TMemIniFile::SectionExists(const std::string& section) const {
  return FindSection(section) != nullptr;
}

// A key with an empty value exists too, which ReadString with an empty default could not show.
bool TMemIniFile::ValueExists(const std::string& section, const std::string& key) const {
  std::string value;
  return Lookup(section, key, value);
}

void TMemIniFile::DeleteKey(const std::string& section, const std::string& key) {
  Section* s = FindSection(section);
  if (!s) return;
  const Line* l = FindKey(*s, key);
  // Turns the pointer into an index to get the iterator erase needs. Only the first matching line
  // goes, so a duplicate key further down becomes visible.
  if (l) s->lines.erase(s->lines.begin() + (l - s->lines.data()));
}

// Removes every section of that name, unlike the lookups, which stop at the first. erase returns
// the next position, so the iterator advances only when nothing was removed.
void TMemIniFile::EraseSection(const std::string& section) {
  for (auto it = sections_.begin(); it != sections_.end();) {
    if (SameText(it->name, TrimBlanks(section))) {
      it = sections_.erase(it);
    } else {
      ++it;
    }
  }
}

void TMemIniFile::UpdateFile() {
  WriteFileAtomic(fileName_, Serialize(encoding_ == ieAnsi));
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  TMemIniFile::WriteString(section, key, value);
  UpdateFile();
}

// The whole file is written again even if the key was not there.
void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  TMemIniFile::DeleteKey(section, key);
  UpdateFile();
}

void TIniFile::EraseSection(const std::string& section) {
  TMemIniFile::EraseSection(section);
  UpdateFile();
}

}  // namespace kx
