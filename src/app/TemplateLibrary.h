#pragma once
// The template library: every folder and contract of the template tree, held in one file in the
// program folder ("ZeDodo.zlk") as a flat sequence of records in tree order (a pre-order walk),
// so that record i belongs to tree node i.
//
// A record is
//   "nqxV3" caption "nolev" level ";" kind "noinf" information "ntext" content "nsetu" CR LF
// with the caption in GBK, level and kind as decimal numbers (kind 0 a folder, any other value a
// contract), the information preserved as read, and the content the editor's document string of
// a contract (empty for a folder or a contract never edited). There is no length field and no
// escaping: fields are found by their markers, so no caption may hold a marker and no content
// may hold "nsetu" or the record marker.
//
// In memory each record is kept as its bytes from the record marker up to and including "nsetu"
// (without the CR LF); a library read and written back unchanged is the same file byte for byte.
// A record that does not end with "nsetu" (a damaged one) is kept with every byte up to the next
// record marker and written back without a separator of its own, so that it too comes back
// byte for byte.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Types.h"

namespace kx {

// A library that cannot be read as one, or a record or store-back that the format cannot hold.
KX_DECLARE_EXCEPTION(ELibraryError, Exception)

inline constexpr std::string_view LibRecordMarker = "nqxV3";
inline constexpr std::string_view LibLevelMarker = "nolev";
inline constexpr std::string_view LibInfoMarker = "noinf";
inline constexpr std::string_view LibTextMarker = "ntext";
inline constexpr std::string_view LibEndMarker = "nsetu";

// The library file in the program folder, and the extension of its backup ("ZeDodo.mbb").
inline constexpr const char* LibraryFileName = "ZeDodo.zlk";
inline constexpr const char* LibraryBackupExt = ".mbb";

// Field accessors of one record. The caption is the bytes between the record marker and the
// first "nolev" (empty without "nolev"); the content the bytes between the first "ntext" and the
// first "nsetu" (empty when either is missing). GetRecordLevelKind splits the bytes between the
// first "nolev" and the first "noinf" at the first ";" and returns the level, the kind in Kind;
// it raises EConvertError "'%s' is not a valid integer value" when either is not a number.
AnsiString GetRecordCaption(std::string_view record);
Integer GetRecordLevelKind(std::string_view record, Integer& kind);
AnsiString GetRecordContent(std::string_view record);

// Builds one record (without the CR LF). Raises ELibraryError when the caption holds a marker or
// the content holds "nsetu" or the record marker: such a record could not be read back.
AnsiString MakeLibraryRecord(std::string_view caption, Integer level, Integer kind,
                             std::string_view content);

// One node of the template tree, built from the record of the same index.
struct TLibraryNode {
  AnsiString Caption;       // GBK bytes as stored
  Integer Level = 0;        // depth in the tree, 0 at the top
  Integer Parent = -1;      // index of the parent node, -1 for a top-level node
  bool IsContract = false;  // kind other than 0
};

// Names one record of one loaded library. The shell keeps the id of the record whose document
// the editor holds; store-back only writes a document into the record it came from.
struct TLibraryRecordId {
  Integer Index = -1;
  Cardinal Generation = 0;  // changes with every load, so an id never outlives its library
  bool IsValid() const { return Index >= 0 && Generation != 0; }
  friend bool operator==(const TLibraryRecordId& a, const TLibraryRecordId& b) {
    return a.Index == b.Index && a.Generation == b.Generation;
  }
  friend bool operator!=(const TLibraryRecordId& a, const TLibraryRecordId& b) { return !(a == b); }
};

enum class TLibraryState {
  NotLoaded,   // nothing read yet
  Loaded,      // read completely (or created new): written back over the file, with a backup
  // A record could not be read: the tree holds the nodes before it. Every record is written back
  // over the file as it was read (contracts stored back excepted); the backup is not replaced.
  Damaged,
  // The file ends right after a whole record, without the CR LF that the writer puts after every
  // record: it was cut there, and records after it may be lost. The tree holds every record
  // read; they are written back over the file, and the backup is not replaced.
  Cut,
  // The file does not begin with a record, so its records cannot all be told apart: the records
  // after the first record marker are read (the tree stopping at a damaged one), and the library
  // is written to a new file beside it (GetSaveFileName), never over it.
  Salvaged,
  // The file could not be read, is empty or holds no record: no records, nothing is written.
  Unreadable,
};

// What store-back asks of the editor that shows a contract.
struct TStoreBackEditor {
  std::function<bool()> IsReadOnly;
  std::function<bool()> GetModified;
  std::function<AnsiString()> SaveToString;  // the editor's document string
  std::function<void(bool)> SetModified;
};

// Why File could not be written (the write raised Error), in words for the person: "文件“...”无法
// 写入：" and what keeps it (a read-only file, a folder of that name, a read-only medium or share,
// a folder that takes no new file), else the system's own message. What names the file ("文件",
// "合同模板库").
std::string WriteFailureText(const std::string& file, const std::string& what, const std::exception& error);
std::string WriteFailureText(const std::string& file, const std::string& what, const std::string& systemMessage);
// Whether something the system tells beforehand keeps File from being written (WriteFailureText
// then names it).
bool FileWriteBlocked(const std::string& file);

class TTemplateLibrary {
 public:
  // Reads the file (its name matched without regard to letter case) into the records and builds
  // the tree nodes, then reads every contract of the tree as opening it would (a contract whose
  // document no longer decodes is listed in DamagedContracts). On failure the error is raised
  // after the state is set: EFOpenError when the file cannot be read, ELibraryError when it is
  // empty, holds no record, does not begin with a record, a record is damaged or a contract does
  // not decode; its message says when and where the library is then written, and what becomes of
  // the backup. A damaged library keeps the nodes before the damaged record. A record whose level is below 0, or more than one deeper than the
  // previous record's (the first record's must be 0), is a damaged record: the program's writer
  // never makes one (AppendRecord refuses it), and it has no parent in the tree.
  void LoadLibraryFile(const std::string& fileName);
  // The same from bytes already read; FileName is where SaveLibraryFile writes.
  void LoadFromBytes(std::string_view bytes, const std::string& fileName);
  // Starts an empty library that SaveLibraryFile writes to FileName.
  void NewLibrary(const std::string& fileName);
  // Appends a record at the end of the tree. Raises ELibraryError for a marker in the caption or
  // content, for a library that may not be written, and for a level below 0 or more than one
  // deeper than the last record's (the first record has level 0).
  void AppendRecord(std::string_view caption, Integer level, Integer kind, std::string_view content);

  // Writes every record, each followed by CR LF (a damaged record as it was read), atomically to
  // GetSaveFileName (a temporary file beside it, flushed to the disk, renamed over it).
  //
  // The backup (same name, extension ".mbb") is taken once per load, at the first save: before a
  // library that loaded completely replaces its file for the first time, the file on disk is
  // copied to the backup (written beside it and renamed), so that the backup holds the library
  // as it was when it was read. Only a file worth keeping is copied: not empty, read completely
  // as a library, and either the file as it was read (its contracts that do not decode are kept
  // in the library as they are, so the backup follows them) or, when it was changed on disk
  // since, every contract decoding as a document. A file that is not worth keeping is never
  // copied, and the last backup stays (GetBackupNote says why).
  //
  // Before a file replaces a backup it may not simply replace, the backup's bytes move to a new
  // file beside it that is never replaced (GetSetAsideBackupName), so that later saves follow the
  // library again: when the file holds fewer contracts than the backup (contracts lost outside
  // the program: a file cut just after a record's CR LF reads as sound),
  // "ZeDodo(丢失合同前的备份).mbb", and when it keeps contracts that do not decode whose records
  // the backup does not hold as they are, "ZeDodo(合同损坏前的备份).mbb" (numbered when taken).
  // The set-aside copy is written only after the backup's own new file could be made, and at
  // most once in a load, however often a failed backup step is tried again. Later saves of the
  // same load leave the backup alone. A damaged, cut or salvaged library never touches the
  // backup.
  //
  // Raises ELibraryError when the library may not be written (NotLoaded, Unreadable),
  // EFCreateError when the target or the backup is read-only, and the platform's file errors with
  // their reason when reading the old file or writing fails; the library file is then left as it
  // was, and the next save tries again (the backup too, when it was not taken yet).
  void SaveLibraryFile();
  // Whether the library holds what its file does not: a record replaced or appended since the
  // load or the last save, a new library, or a cut or salvaged library whose file is to be made
  // sound. A library read and left as it was needs no write.
  bool HasUnwrittenChanges() const { return unwritten_; }
  // Why SaveLibraryFile failed with Error, in words for the person: "合同模板库“...”无法写入：" and
  // the file that stands in the way with what keeps it (a read-only file, a folder of the
  // backup's name, a read-only medium or share, a folder that takes no new file; the backup
  // while the first save's backup step is pending), else the system's own message.
  std::string WriteProblem(const std::exception& error) const;
  // Writes the library to another file (atomically; a read-only file is not replaced), as
  // SaveLibraryFile would write it; the library's own file and its backup stay as they are, and
  // the changes still count as unwritten there. Raises the platform's file errors.
  void SaveLibraryCopy(const std::string& fileName) const;
  // What the person should learn about the backup at the close: why the first save of this load
  // kept the last backup (the file on disk was changed and is no longer sound), or that it set
  // the backup aside under a new name (the file held fewer contracts, or contracts that do not
  // decode). Empty when the backup was taken as usual, when there was no file to copy, and for a
  // damaged, cut or salvaged library, whose load already said that the backup stays.
  const std::string& GetBackupNote() const { return backupNote_; }
  // The file the first save set the old backup aside to; empty when it set none aside.
  const std::string& GetSetAsideBackupName() const { return setAsideName_; }
  // Indices of the contracts in the tree whose document did not decode when the library loaded.
  const std::vector<Integer>& DamagedContracts() const { return damagedContracts_; }
  bool CanSave() const {
    return state_ == TLibraryState::Loaded || state_ == TLibraryState::Damaged ||
           state_ == TLibraryState::Cut || state_ == TLibraryState::Salvaged;
  }
  TLibraryState GetState() const { return state_; }
  const std::string& GetLoadError() const { return loadError_; }  // empty after a good load
  const std::string& GetFileName() const { return fileName_; }
  // Where SaveLibraryFile writes: the file that was read, or for a salvaged library a new file
  // beside it ("ZeDodo(恢复).zlk", numbered when that name is taken).
  std::string GetSaveFileName() const;
  std::string GetBackupFileName() const;

  // The bytes SaveLibraryFile writes: every record, each followed by CR LF unless it is a damaged
  // record that does not end with "nsetu" (kept with the bytes that followed it in the file).
  std::string FileBytes() const;

  // LibraryRecords: one entry per record of the file, in tree order.
  const std::vector<AnsiString>& Records() const { return records_; }
  Integer RecordCount() const { return Integer(records_.size()); }
  const AnsiString& GetRecord(Integer index) const;
  // The tree: node i belongs to record i. Fewer nodes than records only in a damaged library.
  const std::vector<TLibraryNode>& Nodes() const { return nodes_; }
  Integer NodeCount() const { return Integer(nodes_.size()); }
  const TLibraryNode& GetNode(Integer index) const;
  bool IsContract(Integer index) const;
  // The id of the record at Index; an invalid id when Index has no node.
  TLibraryRecordId GetRecordId(Integer index) const;

  // Replaces the content of the record at Index, keeping caption, level, kind and information
  // (the same content again is no change to write). Raises ELibraryError when Index has no node or the content holds "nsetu" or the record
  // marker; the record is then unchanged.
  void ReplaceRecordContent(Integer index, std::string_view newContent);

  // Stores the editor's document into the record at Index when all hold, in this order: Index
  // >= 0, the editor is not read-only, its document is modified, the node at Index is a contract,
  // and the editor's document came from that record (Shown, the id the shell kept when the
  // content loaded). Then the editor's document string replaces the record's content and the
  // editor's modified flag is cleared. Returns whether it stored. A document string that the
  // format cannot hold raises ELibraryError and leaves record and modified flag as they were.
  bool StoreCurrentContract(Integer index, TLibraryRecordId shown, const TStoreBackEditor& editor);

 private:
  void Clear();
  // LoadFromBytes; without DecodeContracts the contracts are not read as documents (for counting
  // the contracts of a backup).
  void Read(std::string_view bytes, const std::string& fileName, bool decodeContracts);
  // Builds the nodes; the reason the building stopped at a damaged record, empty when it did not.
  std::string BuildNodes();
  // Reads every contract of the tree as a document; the contracts that do not decode.
  void CheckContracts();
  std::string DamagedContractsText() const;
  // A name beside the library that no file or folder has: stem + "(" + Label + ")" + Ext, the
  // label numbered from 2 when that is taken.
  std::string FreeNameBeside(const std::string& label, const std::string& ext) const;
  std::string FreeBesideName() const;
  // The backup step of the first save of a sound library whose file is Target.
  void TakeBackup(const std::string& target);
  void SetBackupAside(Integer contracts, bool asRead);
  std::string SetAsideNote(Integer contracts, const std::vector<AnsiString>& damagedRecords,
                           std::string& label) const;
  // Reads the backup's records (no contract decoded) into Backup; false when there is none.
  bool ReadBackup(TTemplateLibrary& backup) const;
  // Whether every one of Records is a record of this library, byte for byte.
  bool HoldsRecords(const std::vector<AnsiString>& records) const;

  std::vector<AnsiString> records_;
  std::vector<TLibraryNode> nodes_;
  std::string fileName_;
  std::string besideName_;  // a salvaged library's new file
  bool besideWritten_ = false;
  std::string loadError_;
  std::string backupNote_;
  std::string setAsideName_;
  std::vector<Integer> damagedContracts_;
  std::vector<AnsiString> damagedRecords_;  // their records as read
  Integer loadedContracts_ = 0;  // contracts in the tree when the library was read
  // The file as it was read, for the first save's backup step: its size and a hash of its
  // bytes, so that a file still as it was read is not decoded a second time.
  size_t loadedSize_ = 0;
  size_t loadedHash_ = 0;
  bool backupTaken_ = false;  // the backup step of this load is done
  bool unwritten_ = false;    // HasUnwrittenChanges
  TLibraryState state_ = TLibraryState::NotLoaded;
  Cardinal generation_ = 0;
};

}  // namespace kx
