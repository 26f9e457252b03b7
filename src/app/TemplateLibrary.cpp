#include "app/TemplateLibrary.h"

#include <algorithm>
#include <atomic>
#include <functional>

#include "app/Startup.h"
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

// Whether a record of Level may follow the nodes built so far: the first at level 0, any other
// at most one deeper than the one before it, never below 0. Only such a record has a parent.
bool LevelFollows(Integer level, const std::vector<TLibraryNode>& nodes) {
  const Integer deepest = nodes.empty() ? 0 : nodes.back().Level + 1;
  return level >= 0 && level <= deepest;
}

// Why a contract's content does not open as a document; empty when it does (or is empty, a
// contract never edited). The document classes the reader needs are registered here, so that
// the answer never depends on whether the caller registered them.
std::string ContractProblem(std::string_view content) {
  if (content.empty()) return std::string();
  RegisterSystemClasses();
  try {
    CheckDocString(content);
  } catch (const std::exception& e) {
    return e.what();
  }
  return std::string();
}

// When the program writes the library while it runs; the load's messages say it.
constexpr const char* WhenWritten = "离开修改过的合同时、最后一次修改约一分钟后和关闭程序时";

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
  loadedSize_ = 0;
  loadedHash_ = 0;
  backupTaken_ = false;
  unwritten_ = false;
  backupNote_.clear();
  setAsideName_.clear();
  damagedContracts_.clear();
  damagedRecords_.clear();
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

size_t BytesHash(std::string_view bytes) { return std::hash<std::string_view>()(bytes); }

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
  Read(bytes, fileName, true);
}

void TTemplateLibrary::Read(std::string_view bytes, const std::string& fileName, bool decodeContracts) {
  Clear();
  fileName_ = fileName;
  state_ = TLibraryState::Loaded;
  auto refuse = [&](const std::string& why) {
    state_ = TLibraryState::Unreadable;
    loadError_ = why;
    throw ELibraryError(loadError_);
  };
  if (bytes.empty())
    refuse(Format("合同模板库“%s”是空文件，没有任何记录。\n\n模板树保持为空；程序不写这个文件，"
                  "备份文件也保持原样。",
                  {fileName}));
  const size_t first = bytes.find(LibRecordMarker);
  if (first == std::string_view::npos)
    refuse(Format("“%s”不是合同模板库：其中没有任何记录。\n\n模板树保持为空；程序不写这个文件。",
                  {fileName}));
  // Bytes before the first record belong to no record: what follows is read, and the library
  // goes to a new file, so that nothing of the damaged one is lost.
  if (first > 0) {
    state_ = TLibraryState::Salvaged;
    besideName_ = FreeBesideName();
    unwritten_ = true;  // the records go to a sound file of their own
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
  loadedSize_ = bytes.size();
  loadedHash_ = BytesHash(bytes);
  if (decodeContracts) CheckContracts();
  // Contracts of the tree that no longer decode are named whatever else is wrong.
  const std::string alsoDamaged =
      damagedContracts_.empty() ? std::string() : "\n\n另外，" + DamagedContractsText() + "已损坏，无法打开。";
  if (state_ == TLibraryState::Salvaged) {
    loadError_ = Format("合同模板库“%s”不以记录开始，其中的记录无法全部分清。\n\n模板树列出其后能读出"
                        "的节点%s。在%s，本次的模板库写到新文件“%s”，这个文件保持原样。",
                        {fileName_, damaged.empty() ? std::string() : "（" + damaged + "，树到此为止）",
                         WhenWritten, besideName_}) +
                 alsoDamaged;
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
      unwritten_ = true;  // written back as a sound file
      loadError_ = Format("合同模板库“%s”在第 %d 条记录（“%s”）之后没有记录分隔符就结束了：文件被截断，"
                          "其后的记录可能已经丢失。\n\n模板树列出读到的全部节点，可以照常打开和修改。"
                          "在%s，这些记录写回这个文件；备份文件“%s”不被替换。",
                          {fileName_, RecordCount(), ShortCaption(records_.back()), WhenWritten,
                           GetBackupFileName()}) +
                   alsoDamaged;
      throw ELibraryError(loadError_);
    }
  }
  if (!damaged.empty()) {
    state_ = TLibraryState::Damaged;
    loadError_ = Format("合同模板库“%s”的%s。\n\n模板树只列出这条记录之前的节点，可以照常打开和修改。"
                        "在%s，全部记录（连同损坏的记录）按原样写回这个文件，只有修改过的合同"
                        "换成新的内容；备份文件不被替换。",
                        {fileName_, damaged, WhenWritten}) +
                 alsoDamaged;
    throw ELibraryError(loadError_);
  }
  if (!damagedContracts_.empty()) {
    loadError_ = Format("合同模板库“%s”中的%s已损坏，无法打开。\n\n模板树列出全部节点，其余的合同可以照常"
                        "打开和修改。在%s，模板库照常写回，损坏的合同按原样保留。",
                        {fileName_, DamagedContractsText(), WhenWritten});
    // The backup that lacks the damaged records is kept under a name of its own at the first
    // write; a backup taken of the damaged library already follows it.
    TTemplateLibrary backup;
    if (ReadBackup(backup) && !backup.HoldsRecords(damagedRecords_))
      loadError_ += Format("第一次写回之前，备份文件“%s”另存为新文件，不会被删除；此后备份文件跟随模板库。",
                           {GetBackupFileName()});
    throw ELibraryError(loadError_);
  }
}

void TTemplateLibrary::CheckContracts() {
  damagedContracts_.clear();
  damagedRecords_.clear();
  for (Integer i = 0; i < NodeCount(); ++i)
    if (nodes_[size_t(i)].IsContract && !ContractProblem(GetRecordContent(records_[size_t(i)])).empty()) {
      damagedContracts_.push_back(i);
      damagedRecords_.push_back(records_[size_t(i)]);
    }
}

// "合同“甲”（第 2 条记录）", several joined, at most five named.
std::string TTemplateLibrary::DamagedContractsText() const {
  std::string text = "合同";
  const size_t named = std::min<size_t>(damagedContracts_.size(), 5);
  for (size_t k = 0; k < named; ++k) {
    const Integer i = damagedContracts_[k];
    text += Format("%s“%s”（第 %d 条记录）", {k ? "、" : "", ShortCaption(records_[size_t(i)]), i + 1});
  }
  if (named < damagedContracts_.size())
    text += Format("等 %d 份合同", {Integer(damagedContracts_.size())});
  return text;
}

// Builds node i from record i. A record's parent is the last node built one level up. A record
// that cannot be read, or whose level has no parent (below 0, or more than one deeper than the
// record before it, which the program's writer never makes), stops the building: the nodes
// before it stay, so that node i always belongs to record i.
std::string TTemplateLibrary::BuildNodes() {
  nodes_.clear();
  std::vector<Integer> lastAtLevel;  // index of the last node built on each level
  for (size_t i = 0; i < records_.size(); ++i) {
    TRecordFields f;
    try {
      f = ReadRecordFields(records_[i]);
      if (!LevelFollows(f.Level, nodes_))
        throw ELibraryError(nodes_.empty()
                                ? Format("第一条记录的层级是 %d，不是 0", {f.Level})
                                : Format("层级 %d 不能跟在层级为 %d 的记录之后", {f.Level, nodes_.back().Level}));
    } catch (const ELibraryError& e) {
      return Format("第 %d 条记录（“%s”）已损坏：%s", {Integer(i + 1), ShortCaption(records_[i]), e.Message});
    }
    TLibraryNode node;
    node.Caption = GetRecordCaption(records_[i]);
    node.Level = f.Level;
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
  unwritten_ = true;
}

void TTemplateLibrary::AppendRecord(std::string_view caption, Integer level, Integer kind,
                                    std::string_view content) {
  if (state_ != TLibraryState::Loaded)
    throw ELibraryError("The template library cannot take new records");
  if (!LevelFollows(level, nodes_))
    throw ELibraryError(Format("A library record of level %d cannot follow one of level %d",
                               {level, nodes_.empty() ? -1 : nodes_.back().Level}));
  AnsiString record = MakeLibraryRecord(caption, level, kind, content);
  records_.push_back(std::move(record));
  BuildNodes();
  unwritten_ = true;
}

std::string TTemplateLibrary::GetBackupFileName() const {
  return LocalPath(ChangeFileExt(fileName_, LibraryBackupExt));
}

std::string TTemplateLibrary::GetSaveFileName() const {
  return state_ == TLibraryState::Salvaged ? besideName_ : fileName_;
}

std::string TTemplateLibrary::FreeNameBeside(const std::string& label, const std::string& ext) const {
  const std::string stem = fileName_.substr(0, fileName_.size() - ExtractFileExt(fileName_).size());
  for (Integer n = 1;; ++n) {
    const std::string name = stem + "(" + label + (n > 1 ? IntToStr(n) : std::string()) + ")" + ext;
    if (!FileExists(name) && !DirectoryExists(name)) return name;
  }
}

// "ZeDodo(恢复).zlk" beside the library, or "ZeDodo(恢复2).zlk" and so on when that is taken.
std::string TTemplateLibrary::FreeBesideName() const {
  return FreeNameBeside("恢复", ExtractFileExt(fileName_));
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

bool TTemplateLibrary::ReadBackup(TTemplateLibrary& backup) const {
  const std::string backupName = GetBackupFileName();
  if (!FileExists(backupName)) return false;
  try {
    backup.Read(ReadFileBytes(backupName), backupName, false);
  } catch (const std::exception&) {
    // A damaged backup keeps every record and counts the contracts before its damage.
  }
  return true;
}

bool TTemplateLibrary::HoldsRecords(const std::vector<AnsiString>& records) const {
  return std::all_of(records.begin(), records.end(), [&](const AnsiString& r) {
    return std::find(records_.begin(), records_.end(), r) != records_.end();
  });
}

// Why the backup is set aside before the sound library file OnDisk (Contracts contracts, the
// records DamagedRecords kept as read although they do not decode) replaces it; empty when it is
// not. The label names the set-aside file.
//  - The backup holds more contracts: the contracts the file lacks were lost outside the program
//    (the program has no command that deletes one; a file cut just after a record's CR LF reads
//    as a sound library).
//  - The file keeps contracts that no longer decode, and the backup does not hold them as they
//    are: it may be the last backup in which they open. (The program has no command that deletes
//    a record either, so without this the backup would never follow the library again.)
std::string TTemplateLibrary::SetAsideNote(Integer contracts, const std::vector<AnsiString>& damagedRecords,
                                           std::string& label) const {
  TTemplateLibrary backup;
  if (!ReadBackup(backup)) return std::string();
  const std::string backupName = GetBackupFileName();
  std::string note;
  const Integer backedUp = ContractCount(backup);
  if (contracts < backedUp) {
    label = "丢失合同前的备份";
    note = Format("合同模板库“%s”中只有 %d 份合同，备份文件“%s”中有 %d 份：其余的合同可能在程序之外"
                  "丢失了。",
                  {fileName_, contracts, backupName, backedUp});
  }
  if (!backup.HoldsRecords(damagedRecords)) {
    if (label.empty()) label = "合同损坏前的备份";
    note += Format("合同模板库“%s”中的%s已损坏，无法打开，按原样保留在模板库中；备份文件“%s”中没有"
                   "这样损坏的记录。",
                   {fileName_, DamagedContractsText(), backupName});
  }
  return note;
}

// The first save's backup step. The file on disk is copied to the backup only when it is worth
// keeping: not empty, every record read, every contract decoding or, when it is the file as it
// was read, keeping its contracts that do not decode (the library keeps them too). A backup
// that the file may not simply replace is first set aside, once in a load.
void TTemplateLibrary::TakeBackup(const std::string& target) {
  if (!FileExists(target)) {
    backupTaken_ = true;  // nothing on disk to keep
    return;
  }
  const std::string old = ReadFileBytes(target);
  const std::string backupName = GetBackupFileName();
  std::string problem;
  Integer contracts = loadedContracts_;
  const bool asRead = !old.empty() && old.size() == loadedSize_ && BytesHash(old) == loadedHash_;
  if (old.empty()) {
    problem = "磁盘上的模板库文件是空的";
  } else if (!asRead) {
    // Changed on disk since the load: read again. The library written over it is the one read
    // at the load, so a damage made outside the program since then does not stay: the last
    // backup does.
    TTemplateLibrary onDisk;
    try {
      onDisk.LoadFromBytes(old, target);
    } catch (const std::exception&) {
    }
    contracts = ContractCount(onDisk);
    if (onDisk.GetState() != TLibraryState::Loaded)
      problem = "磁盘上的模板库文件在程序之外被改动，已不完整或已损坏";
    else if (!onDisk.damagedContracts_.empty())
      problem = "磁盘上的模板库文件在程序之外被改动，其中的" + onDisk.DamagedContractsText() + "已损坏，无法打开";
  }
  if (!problem.empty()) {
    backupNote_ = Format("合同模板库“%s”%s：备份文件“%s”保持原样，没有被替换。",
                         {target, "（" + problem + "）", backupName});
    backupTaken_ = true;
    return;
  }
  // The backup's new file is opened before anything is set aside: a backup that cannot be
  // written (read-only, a folder in its place, a folder that takes no new file) fails first, and
  // the next save tries again.
  if (DirectoryExists(backupName))
    throw EFCreateError("Cannot create file \"" + backupName + "\". A folder has that name.");
  WriteFileAtomic(backupName, [&](TStream& backup) {
    SetBackupAside(contracts, asRead);
    for (size_t done = 0; done < old.size();) {
      const Integer chunk = Integer(std::min<size_t>(old.size() - done, 1 << 30));
      backup.WriteBuffer(old.data() + done, chunk);
      done += size_t(chunk);
    }
  });
  backupTaken_ = true;
}

// Sets the backup aside before the file on disk replaces it, when it may not simply be replaced
// (SetAsideNote), once in a load.
void TTemplateLibrary::SetBackupAside(Integer contracts, bool asRead) {
  if (!setAsideName_.empty()) return;  // a retry of this load's backup step
  std::string label;
  const std::string note = SetAsideNote(contracts, asRead ? damagedRecords_ : std::vector<AnsiString>(), label);
  if (note.empty()) return;
  // The old backup is kept whole under a name of its own, then the backup follows the library.
  const std::string backupName = GetBackupFileName();
  const std::string setAside = FreeNameBeside(label, LibraryBackupExt);
  WriteFileAtomic(setAside, ReadFileBytes(backupName));
  setAsideName_ = setAside;
  backupNote_ = note + Format("原来的备份文件已另存为“%s”，不会被删除；备份文件“%s”现在是本次启动时的"
                              "模板库，此后跟随模板库。",
                              {setAside, backupName});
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
  if (state_ == TLibraryState::Loaded && !backupTaken_) TakeBackup(target);
  WriteFileAtomic(target, FileBytes());
  if (state_ == TLibraryState::Salvaged) besideWritten_ = true;
  unwritten_ = false;
}

void TTemplateLibrary::SaveLibraryCopy(const std::string& fileName) const {
  if (!CanSave()) throw ELibraryError("No template library was read; nothing is written");
  WriteFileAtomic(fileName, FileBytes());
}

namespace {

// What keeps File from being written, in words ("它是只读文件"); empty when nothing that the system
// tells beforehand does.
std::string WriteBlockText(const std::string& file) {
  const std::string dir = ExtractFileDir(ExpandFileName(file));
  switch (FileWriteBlock(file)) {
    case TWriteBlock::Nothing: return std::string();
    case TWriteBlock::IsFolder: return "这个名称被一个文件夹占用了";
    case TWriteBlock::ReadOnlyFile: return "它是只读文件";
    case TWriteBlock::ReadOnlyMedium: return "它所在的磁盘或网络共享是只读的";
    case TWriteBlock::FolderDenied: return Format("程序没有在文件夹“%s”中写文件的权限", {dir});
    case TWriteBlock::FolderMissing: return Format("文件夹“%s”不存在", {dir});
  }
  return std::string();
}

}  // namespace

std::string WriteFailureText(const std::string& file, const std::string& what, const std::exception& error) {
  return WriteFailureText(file, what, std::string(error.what()));
}

std::string WriteFailureText(const std::string& file, const std::string& what, const std::string& systemMessage) {
  std::string why = WriteBlockText(file);
  if (why.empty()) why = Format("写文件时系统报告：%s", {systemMessage});
  return Format("%s“%s”无法写入：%s。", {what, file, why});
}

bool FileWriteBlocked(const std::string& file) { return !WriteBlockText(file).empty(); }

std::string TTemplateLibrary::WriteProblem(const std::exception& error) const {
  const std::string target = GetSaveFileName();
  // The first save of a sound library copies the file on disk to the backup before it replaces
  // it: a backup that cannot be written stops the save.
  const std::string backup = GetBackupFileName();
  if (WriteBlockText(target).empty() && state_ == TLibraryState::Loaded && !backupTaken_ &&
      FileExists(target) && !WriteBlockText(backup).empty())
    return Format("合同模板库“%s”无法写入：备份文件“%s”无法写入，%s。程序在本次第一次写模板库之前，"
                  "先把磁盘上原来的模板库复制为这个备份文件；备份写不成，模板库也不写。",
                  {target, backup, WriteBlockText(backup)});
  return WriteFailureText(target, "合同模板库", error);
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
  // The same content again (a contract stored back as it was read) changes nothing to write.
  if (std::string_view(record).substr(f.ContentStart, f.ContentEnd - f.ContentStart) == newContent) return;
  AnsiString replaced;
  replaced.reserve(record.size() - (f.ContentEnd - f.ContentStart) + newContent.size());
  replaced.append(record, 0, f.ContentStart).append(newContent).append(record, f.ContentEnd);
  record = std::move(replaced);
  unwritten_ = true;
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
