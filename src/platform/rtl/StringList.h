#pragma once
// String lists of the run-time: TStrings, the abstract list of strings with an object pointer
// each, and TStringList, its stored form with sorting. The strings are bytes (UTF-8 program text
// or ANSI text) taken as they are; loading and saving convert nothing.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Object.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Types.h"

namespace kx {

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TStrings : public TObject {
 public:
  TStrings() = default;
  TStrings(const TStrings&) = delete;
  TStrings& operator=(const TStrings&) = delete;

  virtual Integer GetCount() const = 0;
  virtual bool GetSorted() const { return false; }
  Integer Count() const { return GetCount(); }
  // Strings[Index]; an index outside 0..Count-1 raises EStringListError
  // "List index out of bounds (%d)".
  virtual std::string Get(Integer index) const = 0;
  virtual void Put(Integer index, const std::string& s);
  std::string operator[](Integer index) const { return Get(index); }
  // Objects[Index]: a plain pointer, not owned unless the list says so.
  virtual TObject* GetObject(Integer index) const;
  virtual void PutObject(Integer index, TObject* object);

  virtual Integer Add(const std::string& s);
  virtual Integer AddObject(const std::string& s, TObject* object);
  void Append(const std::string& s) { Add(s); }
  virtual void Insert(Integer index, const std::string& s) = 0;
  virtual void InsertObject(Integer index, const std::string& s, TObject* object);
  virtual void Delete(Integer index) = 0;
  virtual void Clear() = 0;
  virtual void Exchange(Integer index1, Integer index2);
  void AddStrings(const TStrings& strings);
  // Replaces the strings and objects by those of Source.
  virtual void Assign(const TStrings& source);

  virtual Integer IndexOf(const std::string& s) const;
  Integer IndexOfName(const std::string& name) const;
  Integer IndexOfObject(const TObject* object) const;

  // Name=value lines. Names(I) is the text before the first separator ("" when there is none);
  // ValueFromIndex(I) the text after it.
  std::string Names(Integer index) const;
  std::string GetValue(const std::string& name) const;
  // Sets the value of Name, adding a line when there is none; an empty value deletes the line.
  void SetValue(const std::string& name, const std::string& value);
  std::string ValueFromIndex(Integer index) const;
  void SetValueFromIndex(Integer index, const std::string& value);
  char GetNameValueSeparator() const { return nameValueSeparator_; }
  void SetNameValueSeparator(char c) { nameValueSeparator_ = c; }

  // Every line followed by CR LF. Setting splits at CR LF, LF or CR; a final line break does not
  // start an empty line.
  std::string GetText() const;
  virtual void SetText(std::string_view text);

  // The lines joined by Delimiter; a line holding a blank or control character, the delimiter or
  // the quote character is quoted, its quote characters doubled; a list of one empty line gives
  // two quote characters. Setting splits at delimiters and at blanks outside quotes.
  std::string GetDelimitedText() const;
  void SetDelimitedText(std::string_view text);
  std::string GetCommaText() const;  // DelimitedText with ',' and '"'
  void SetCommaText(std::string_view text);
  char GetDelimiter() const { return delimiter_; }
  void SetDelimiter(char c) { delimiter_ = c; }
  char GetQuoteChar() const { return quoteChar_; }
  void SetQuoteChar(char c) { quoteChar_ = c; }

  virtual void LoadFromFile(const std::string& fileName);
  // Saved atomically (FileUtils.h WriteFileAtomic).
  virtual void SaveToFile(const std::string& fileName) const;
  // Reads from the position to the end of the stream.
  virtual void LoadFromStream(TStream& stream);
  virtual void SaveToStream(TStream& stream) const;

  void BeginUpdate();
  void EndUpdate();
  Integer UpdateCount() const { return updateCount_; }

  // Compares two strings as IndexOf and IndexOfName do: ASCII case-insensitive here.
  virtual Integer CompareStrings(std::string_view a, std::string_view b) const;

 protected:
  // Called when the first BeginUpdate starts (True) and the last EndUpdate ends (False).
  virtual void SetUpdateState(bool updating);
  [[noreturn]] static void IndexError(Integer index);

 private:
  void ReplaceLine(Integer index, const std::string& line);
  std::string Delimited(char delimiter, char quote) const;
  void SetDelimited(std::string_view text, char delimiter, char quote);

  Integer updateCount_ = 0;
  char delimiter_ = ',';
  char quoteChar_ = '"';
  char nameValueSeparator_ = '=';
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList;
using TStringListSortCompare = std::function<Integer(TStringList* list, Integer index1, Integer index2)>;

class TStringList : public TStrings {
 public:
  TStringList() = default;
  explicit TStringList(bool ownsObjects) : ownsObjects_(ownsObjects) {}
  ~TStringList() override;

  Integer GetCount() const override { return Integer(items_.size()); }
  std::string Get(Integer index) const override;
  void Put(Integer index, const std::string& s) override;
  TObject* GetObject(Integer index) const override;
  void PutObject(Integer index, TObject* object) override;

  // On a sorted list Add inserts at the sorted place; an equal string already there is kept
  // (dupIgnore, returning its index), added beside it (dupAccept) or refused with
  // EStringListError "String list does not allow duplicates" (dupError).
  Integer Add(const std::string& s) override;
  Integer AddObject(const std::string& s, TObject* object) override;
  // Insert and Put raise EStringListError "Operation not allowed on sorted list" when sorted.
  void Insert(Integer index, const std::string& s) override;
  void InsertObject(Integer index, const std::string& s, TObject* object) override;
  void Delete(Integer index) override;
  void Clear() override;
  void Exchange(Integer index1, Integer index2) override;
  Integer IndexOf(const std::string& s) const override;

  // Binary search of a sorted list: true when S is there; Index is its first place, or the
  // place where it would be inserted.
  bool Find(const std::string& s, Integer& index) const;
  void Sort();
  void CustomSort(const TStringListSortCompare& compare);

  bool GetSorted() const override { return sorted_; }
  void SetSorted(bool value);
  TDuplicates GetDuplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates value) { duplicates_ = value; }
  bool GetCaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool value);
  // When set, the list frees the objects of the lines it deletes and clears, and at its end.
  bool GetOwnsObjects() const { return ownsObjects_; }
  void SetOwnsObjects(bool value) { ownsObjects_ = value; }

  Integer CompareStrings(std::string_view a, std::string_view b) const override;

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  void SetUpdateState(bool updating) override;
  virtual void Changed();
  virtual void Changing();

 private:
  struct Item {
    std::string text;
    TObject* object = nullptr;
  };
  void InsertItem(Integer index, const std::string& s, TObject* object);
  void CheckIndex(Integer index) const;

  std::vector<Item> items_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  bool ownsObjects_ = false;
  TDuplicates duplicates_ = dupIgnore;
};

}  // namespace kx
