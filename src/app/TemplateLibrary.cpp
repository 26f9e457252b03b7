#include "app/TemplateLibrary.h"

#include <algorithm>
#include <atomic>

#include "editor/control/PageWeaver.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

constexpr size_t MarkerLen = 5;
constexpr std::string_view AllMarkers[] = {LibRecordMarker, LibLevelMarker, LibInfoMarker,
                                           LibTextMarker, LibEndMarker};

Cardinal NextGeneration() {
  static std::atomic<Cardinal> counter{0};
  Cardinal g = ++counter;
  if (g == 0) g = ++counter;  // 0 marks an invalid id
  return g;
}

bool Contains(std::string_view s, std::string_view sub) { return s.find(sub) != std::string_view::npos; }

// The reason a content cannot be stored, or empty when it can.
std::string ContentProblem(std::string_view content) {
  for (std::string_view m : {LibEndMarker, LibRecordMarker})
    if (Contains(content, m))
      return "内容含有标记\"" + std::string(m) + "\"";
  return std::string();
}

std::string CaptionProblem(std::string_view caption) {
  for (std::string_view m : AllMarkers)
    if (Contains(caption, m))
      return "标题含有标记\"" + std::string(m) + "\"";
  return std::string();
}

struct TRecordFields {
  Integer Level = 0;
  Integer Kind = 0;
  size_t ContentStart = 0;  // just after "ntext"
  size_t ContentEnd = 0;    // at "nsetu"
};

// Reads a record the way the field accessors do and checks that writing it back and replacing
// its content keep it one record: the markers come in order, each found first where it belongs,
// and the record ends with "nsetu". Raises ELibraryError with the reason.
TRecordFields ReadRecordFields(std::string_view record) {
  auto fail = [](const std::string& why) -> TRecordFields { throw ELibraryError(why); };
  if (record.substr(0, MarkerLen) != LibRecordMarker || Contains(record.substr(1), LibRecordMarker))
    return fail("记录标记的位置不对");
  size_t a = record.find(LibLevelMarker);
  if (a == std::string_view::npos) return fail("缺少层级字段\"nolev\"");
  std::string why = CaptionProblem(record.substr(MarkerLen, a - MarkerLen));
  if (!why.empty()) return fail(why);
  size_t b = record.find(LibInfoMarker);
  if (b == std::string_view::npos) return fail("缺少信息字段\"noinf\"");
  TRecordFields f;
  try {
    f.Level = GetRecordLevelKind(record, f.Kind);
  } catch (const EConvertError& e) {
    return fail(AnsiToUtf8(e.Message));
  }
  size_t c = record.find(LibTextMarker);
  if (c == std::string_view::npos || c < b) return fail("缺少内容字段\"ntext\"");
  size_t d = record.find(LibEndMarker);
  if (d == std::string_view::npos || d < c + MarkerLen || d + MarkerLen != record.size())
    return fail("记录没有在它的第一个\"nsetu\"处结束");
  f.ContentStart = c + MarkerLen;
  f.ContentEnd = d;
  return f;
}

}  // namespace

AnsiString GetRecordCaption(std::string_view record) {
  size_t a = record.find(LibLevelMarker);
  if (a == std::string_view::npos || a < MarkerLen) return AnsiString();
  return AnsiString(record.substr(MarkerLen, a - MarkerLen));
}

Integer GetRecordLevelKind(std::string_view record, Integer& kind) {
  size_t a = record.find(LibLevelMarker);
  size_t b = record.find(LibInfoMarker);
  std::string_view text;
  if (a != std::string_view::npos && b != std::string_view::npos && b >= a + MarkerLen)
    text = record.substr(a + MarkerLen, b - a - MarkerLen);
  size_t semi = text.find(';');
  Integer level = StrToInt(semi == std::string_view::npos ? std::string_view() : text.substr(0, semi));
  kind = StrToInt(semi == std::string_view::npos ? text : text.substr(semi + 1));
  return level;
}

AnsiString GetRecordContent(std::string_view record) {
  size_t c = record.find(LibTextMarker);
  size_t d = record.find(LibEndMarker);
  if (c == std::string_view::npos || d == std::string_view::npos || d < c + MarkerLen)
    return AnsiString();
  return AnsiString(record.substr(c + MarkerLen, d - c - MarkerLen));
}

AnsiString MakeLibraryRecord(std::string_view caption, Integer level, Integer kind,
                             std::string_view content) {
  std::string why = CaptionProblem(caption);
  if (why.empty()) why = ContentProblem(content);
  if (!why.empty()) throw ELibraryError("模板库记录无法写出：" + why);
  AnsiString r;
  r.reserve(caption.size() + content.size() + 40);
  r.append(LibRecordMarker).append(caption).append(LibLevelMarker).append(IntToStr(level));
  r.append(";").append(IntToStr(kind)).append(LibInfoMarker).append(LibTextMarker);
  r.append(content).append(LibEndMarker);
  return r;
}

void TTemplateLibrary::Clear() {
  loadedContracts_ = 0;
  backupNote_.clear();
  records_.clear();
  nodes_.clear();
  loadError_.clear();
  besideName_.clear();
  besideWritten_ = false;
  generation_ = NextGeneration();
}

void TTemplateLibrary::LoadLibraryFile(const std::string& fileName) {
  std::string name = LocalPath(fileName);
  std::string bytes;
  try {
    bytes = ReadFileBytes(name);
  } catch (const Exception& e) {
    Clear();
    fileName_ = name;
    state_ = TLibraryState::Unreadable;
    loadError_ = e.Message;
    throw;
  }
  LoadFromBytes(bytes, name);
}

namespace {

bool EndsWithEndMarker(std::string_view record) {
  return record.size() >= 2 * MarkerLen && record.substr(record.size() - MarkerLen) == LibEndMarker;
}

Integer ContractCount(const TTemplateLibrary& library) {
  Integer n = 0;
  for (const TLibraryNode& node : library.Nodes()) n += node.IsContract ? 1 : 0;
  return n;
}

// A record's caption for a message: UTF-8, at most 60 bytes of it.
std::string ShortCaption(std::string_view record) {
  AnsiString caption = GetRecordCaption(record);
  if (caption.size() > 60) caption = caption.substr(0, AnsiSafeCut(caption, 60)) + "...";
  return AnsiToUtf8(caption);
}

}  // namespace

void TTemplateLibrary::LoadFromBytes(std::string_view bytes, const std::string& fileName) {
  Clear();
  fileName_ = fileName;
  state_ = TLibraryState::Loaded;
  auto refuse = [&](const std::string& why) {
    state_ = TLibraryState::Unreadable;
    loadError_ = why;
    throw ELibraryError(loadError_);
  };
  if (bytes.empty())
    refuse(Format("合同模板库“%s”是空文件，没有任何记录。\n\n模板树保持为空；关闭程序时不写这个"
                  "文件，备份文件也保持原样。",
                  {fileName}));
  const size_t first = bytes.find(LibRecordMarker);
  if (first == std::string_view::npos)
    refuse(Format("“%s”不是合同模板库：其中没有任何记录。\n\n模板树保持为空；关闭程序时不写这个"
                  "文件。",
                  {fileName}));
  // Bytes before the first record belong to no record: what follows is read, and the library
  // goes to a new file, so that nothing of the damaged one is lost.
  if (first > 0) {
    state_ = TLibraryState::Salvaged;
    besideName_ = FreeBesideName();
  }
  // Every record marker opens a record that runs up to the next one. The CR LF after "nsetu" is
  // the separator, not part of the record; surplus CR and LF bytes there are dropped with it. A
  // record that does not end with "nsetu" keeps all its bytes.
  size_t pos = first;
  while (pos < bytes.size()) {
    size_t next = bytes.find(LibRecordMarker, pos + MarkerLen);
    if (next == std::string_view::npos) next = bytes.size();
    std::string_view piece = bytes.substr(pos, next - pos);
    std::string_view trimmed = piece;
    while (trimmed.size() > MarkerLen && (trimmed.back() == '\r' || trimmed.back() == '\n'))
      trimmed.remove_suffix(1);
    records_.emplace_back(EndsWithEndMarker(trimmed) ? trimmed : piece);
    pos = next;
  }
  const std::string damaged = BuildNodes();
  loadedContracts_ = ContractCount(*this);
  if (state_ == TLibraryState::Salvaged) {
    loadError_ = Format("合同模板库“%s”不以记录开始，其中的记录无法全部分清。\n\n模板树列出其后能读出"
                        "的节点%s。关闭程序时，本次的模板库写到新文件“%s”，这个文件保持原样。",
                        {fileName_, damaged.empty() ? std::string() : "（" + damaged + "，树到此为止）",
                         besideName_});
    throw ELibraryError(loadError_);
  }
  // The writer ends every record with CR LF, the last one too: a file whose last record is whole
  // but that ends at its "nsetu", or after the CR, was cut there, and records that followed may
  // be gone. (A cut just after a CR LF leaves no trace in the format; the backup rule of
  // SaveLibraryFile covers that one.)
  if (damaged.empty() && EndsWithEndMarker(records_.back())) {
    const std::string_view tail = bytes.substr(bytes.rfind(LibEndMarker) + MarkerLen);
    if (tail.empty() || tail == "\r") {
      state_ = TLibraryState::Cut;
      loadError_ = Format("合同模板库“%s”在第 %d 条记录（“%s”）之后没有记录分隔符就结束了：文件被截断，"
                          "其后的记录可能已经丢失。\n\n模板树列出读到的全部节点，可以照常打开和修改。"
                          "关闭程序时，这些记录写回这个文件；备份文件“%s”不被替换。",
                          {fileName_, RecordCount(), ShortCaption(records_.back()), GetBackupFileName()});
      throw ELibraryError(loadError_);
    }
  }
  if (!damaged.empty()) {
    state_ = TLibraryState::Damaged;
    loadError_ = Format("合同模板库“%s”的%s。\n\n模板树只列出这条记录之前的节点，可以照常打开和修改。"
                        "关闭程序时，全部记录（连同损坏的记录）按原样写回这个文件，只有修改过的合同"
                        "换成新的内容；备份文件不被替换。",
                        {fileName_, damaged});
    throw ELibraryError(loadError_);
  }
}

// Builds node i from record i. A record's parent is the last node built one level up. A level
// deeper than the previous record's plus one has no such parent in a file this program wrote;
// such a record is placed one level below the previous record instead (a negative level at the
// top), so that every record is shown and node i still belongs to record i. The record's bytes
// stay as they are. A record that cannot be read stops the building: the nodes before it stay.
std::string TTemplateLibrary::BuildNodes() {
  nodes_.clear();
  std::vector<Integer> lastAtLevel;  // index of the last node built on each level
  for (size_t i = 0; i < records_.size(); ++i) {
    TRecordFields f;
    try {
      f = ReadRecordFields(records_[i]);
    } catch (const ELibraryError& e) {
      return Format("第 %d 条记录（“%s”）已损坏：%s", {Integer(i + 1), ShortCaption(records_[i]), e.Message});
    }
    Integer deepest = nodes_.empty() ? 0 : nodes_.back().Level + 1;
    TLibraryNode node;
    node.Caption = GetRecordCaption(records_[i]);
    node.Level = std::clamp(f.Level, 0, deepest);
    node.Parent = node.Level == 0 ? -1 : lastAtLevel[size_t(node.Level - 1)];
    node.IsContract = f.Kind != 0;
    lastAtLevel.resize(size_t(node.Level) + 1);
    lastAtLevel[size_t(node.Level)] = Integer(nodes_.size());
    nodes_.push_back(std::move(node));
  }
  return std::string();
}

void TTemplateLibrary::NewLibrary(const std::string& fileName) {
  Clear();
  fileName_ = LocalPath(fileName);
  state_ = TLibraryState::Loaded;
}

void TTemplateLibrary::AppendRecord(std::string_view caption, Integer level, Integer kind,
                                    std::string_view content) {
  if (state_ != TLibraryState::Loaded)
    throw ELibraryError("The template library cannot take new records");
  Integer deepest = nodes_.empty() ? 0 : nodes_.back().Level + 1;
  if (level < 0 || level > deepest)
    throw ELibraryError(Format("A library record of level %d cannot follow one of level %d",
                               {level, deepest - 1}));
  AnsiString record = MakeLibraryRecord(caption, level, kind, content);
  records_.push_back(std::move(record));
  BuildNodes();
}

std::string TTemplateLibrary::GetBackupFileName() const {
  return LocalPath(ChangeFileExt(fileName_, LibraryBackupExt));
}

std::string TTemplateLibrary::GetSaveFileName() const {
  return state_ == TLibraryState::Salvaged ? besideName_ : fileName_;
}

// "ZeDodo(恢复).zlk" beside the library, or "ZeDodo(恢复2).zlk" and so on when that is taken.
std::string TTemplateLibrary::FreeBesideName() const {
  const std::string ext = ExtractFileExt(fileName_);
  const std::string stem = fileName_.substr(0, fileName_.size() - ext.size());
  for (Integer n = 1;; ++n) {
    const std::string name = stem + "(恢复" + (n > 1 ? IntToStr(n) : std::string()) + ")" + ext;
    if (!FileExists(name) && !DirectoryExists(name)) return name;
  }
}

std::string TTemplateLibrary::FileBytes() const {
  size_t total = 0;
  for (const auto& r : records_) total += r.size() + 2;
  std::string out;
  out.reserve(total);
  for (const auto& r : records_) {
    out.append(r);
    if (EndsWithEndMarker(r)) out.append("\r\n");
  }
  return out;
}

namespace {

// A backup is only made of a library that is worth keeping: not empty, every record read
// completely, and every contract opening as a document (the reader that opens a contract, within
// its bounds). A file whose records parse but whose content is damaged would otherwise replace
// the last good copy. Probe holds the library read.
bool WorthABackup(const std::string& bytes, TTemplateLibrary& probe) {
  if (bytes.empty()) return false;
  try {
    probe.LoadFromBytes(bytes, std::string());
    if (probe.GetState() != TLibraryState::Loaded) return false;
    for (Integer i = 0; i < probe.RecordCount(); ++i) {
      if (!probe.IsContract(i)) continue;
      const AnsiString content = GetRecordContent(probe.GetRecord(i));
      if (!content.empty()) CheckDocString(content);
    }
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace

// Nor does a sound file replace a backup that holds more contracts, when no contract was deleted
// in this session: the contracts it lacks were lost outside the program (a file cut just after a
// record's CR LF reads as a sound library). Says so, or answers empty.
std::string TTemplateLibrary::LostContractsNote(const TTemplateLibrary& onDisk) const {
  const std::string backupName = GetBackupFileName();
  if (!FileExists(backupName)) return std::string();
  TTemplateLibrary backup;
  try {
    backup.LoadFromBytes(ReadFileBytes(backupName), backupName);
  } catch (const std::exception&) {
    // A damaged backup counts the contracts before its damage.
  }
  const Integer kept = ContractCount(onDisk), backedUp = ContractCount(backup);
  const Integer deleted = std::max(0, loadedContracts_ - ContractCount(*this));
  if (kept >= backedUp || deleted > 0) return std::string();
  return Format("合同模板库“%s”中只有 %d 份合同，备份文件“%s”中有 %d 份，而本次没有删除任何合同：其余"
                "的合同可能在程序之外丢失了。备份文件保持原样，没有被替换。",
                {fileName_, kept, backupName, backedUp});
}

void TTemplateLibrary::SaveLibraryFile() {
  switch (state_) {
    case TLibraryState::NotLoaded:
      throw ELibraryError("No template library was loaded; nothing is written");
    case TLibraryState::Unreadable:
      throw ELibraryError("The template library \"" + fileName_ +
                          "\" could not be read and is not written, so that the file stays as it "
                          "is. " + loadError_);
    case TLibraryState::Salvaged:
      // The announced file is taken only by this library's own earlier save.
      if (!besideWritten_ && (FileExists(besideName_) || DirectoryExists(besideName_)))
        besideName_ = FreeBesideName();
      break;
    default:
      break;
  }
  const std::string target = GetSaveFileName();
  if (FileIsReadOnly(target))
    throw EFCreateError("Cannot create file \"" + target + "\". The file is read-only.");
  backupNote_.clear();
  if (state_ == TLibraryState::Loaded && FileExists(target)) {
    const std::string old = ReadFileBytes(target);
    TTemplateLibrary onDisk;
    if (WorthABackup(old, onDisk)) {
      backupNote_ = LostContractsNote(onDisk);
      if (backupNote_.empty()) WriteFileAtomic(GetBackupFileName(), old);
    }
  }
  WriteFileAtomic(target, FileBytes());
  if (state_ == TLibraryState::Salvaged) besideWritten_ = true;
}

const AnsiString& TTemplateLibrary::GetRecord(Integer index) const {
  if (index < 0 || index >= RecordCount())
    throw EListError(Format("List index out of bounds (%d)", {index}));
  return records_[size_t(index)];
}

const TLibraryNode& TTemplateLibrary::GetNode(Integer index) const {
  if (index < 0 || index >= NodeCount())
    throw EListError(Format("List index out of bounds (%d)", {index}));
  return nodes_[size_t(index)];
}

bool TTemplateLibrary::IsContract(Integer index) const {
  return index >= 0 && index < NodeCount() && nodes_[size_t(index)].IsContract;
}

TLibraryRecordId TTemplateLibrary::GetRecordId(Integer index) const {
  if (index < 0 || index >= NodeCount()) return TLibraryRecordId();
  return TLibraryRecordId{index, generation_};
}

void TTemplateLibrary::ReplaceRecordContent(Integer index, std::string_view newContent) {
  if (index < 0 || index >= NodeCount())
    throw ELibraryError(Format("The library has no record %d", {index}));
  std::string why = ContentProblem(newContent);
  if (!why.empty())
    throw ELibraryError("合同无法存入模板库：" + why);
  AnsiString& record = records_[size_t(index)];
  TRecordFields f = ReadRecordFields(record);
  AnsiString replaced;
  replaced.reserve(record.size() - (f.ContentEnd - f.ContentStart) + newContent.size());
  replaced.append(record, 0, f.ContentStart).append(newContent).append(record, f.ContentEnd);
  record = std::move(replaced);
}

bool TTemplateLibrary::StoreCurrentContract(Integer index, TLibraryRecordId shown,
                                            const TStoreBackEditor& editor) {
  if (index < 0) return false;
  if (editor.IsReadOnly()) return false;
  if (!editor.GetModified()) return false;
  if (!IsContract(index)) return false;
  // The editor may still show another record's document (the selected contract failed to load).
  if (shown != GetRecordId(index)) return false;
  ReplaceRecordContent(index, editor.SaveToString());
  editor.SetModified(false);
  return true;
}

}  // namespace kx
