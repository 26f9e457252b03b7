#pragma once
// File and path helpers of the run-time. File names are UTF-8. The local path delimiter is "/";
// the extraction helpers also accept "\", the delimiter of paths the original built, and
// LocalPath turns such a path into a local one.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/rtl/Streams.h"

namespace kx {

constexpr char PathDelim = '/';

bool FileExists(const std::string& fileName);       // a file, not a folder
bool DirectoryExists(const std::string& dirName);
// Creates the folder and its missing parents; true when it exists afterwards.
bool ForceDirectories(const std::string& dirName);
bool DeleteFile(const std::string& fileName);
// True when the file exists and is marked read-only: none of its write permission bits is set,
// or this process may not write it.
bool FileIsReadOnly(const std::string& fileName);
// What keeps this process from writing FileName the way WriteFileAtomic does (a new file in its
// folder, renamed over it), as far as the system tells without writing: Nothing when nothing
// does. A symbolic link is followed.
enum class TWriteBlock {
  Nothing,
  IsFolder,        // a folder has that name
  ReadOnlyFile,    // the file is read-only
  ReadOnlyMedium,  // the file or its folder lies on a medium or share mounted read-only
  FolderDenied,    // the folder takes no new file from this process
  FolderMissing,   // the folder does not exist
};
TWriteBlock FileWriteBlock(const std::string& fileName);
// Renames or moves a file; fails (false) when NewName exists already, as the original did.
bool RenameFile(const std::string& oldName, const std::string& newName);

// "dir/name.ext": ExtractFilePath "dir/", ExtractFileDir "dir", ExtractFileName "name.ext",
// ExtractFileExt ".ext" (with the dot; "" when the name has none).
std::string ExtractFilePath(std::string_view fileName);
std::string ExtractFileDir(std::string_view fileName);
std::string ExtractFileName(std::string_view fileName);
std::string ExtractFileExt(std::string_view fileName);
// Replaces the extension (Extension includes the dot; "" removes it).
std::string ChangeFileExt(std::string_view fileName, std::string_view extension);
std::string IncludeTrailingPathDelimiter(std::string_view path);
std::string ExcludeTrailingPathDelimiter(std::string_view path);
std::string GetCurrentDir();
// An absolute path with "." and ".." resolved by name (symbolic links are not followed).
std::string ExpandFileName(std::string_view fileName);
// FileName relative to the folder BaseDir: "sub/name" inside it, "../name" (as many as needed)
// beside or above it. Both are expanded first; "\" counts as a delimiter too. Where the two
// share no folder but the root, the absolute name is kept.
std::string ExtractRelativePath(std::string_view baseDir, std::string_view fileName);

// Whether Name is a relative path that stays in the folder it is read from: not absolute (no
// leading delimiter, no drive or scheme before a ":"), and no ".." climbing above its start;
// "\" counts as a delimiter too.
bool IsContainedRelativePath(std::string_view name);
// Whether the file FileName lies in the folder Dir or below it, both resolved on the disk
// (symbolic links followed): false when either does not exist.
bool FileInsideFolder(const std::string& dir, const std::string& fileName);

// Turns a path the original built with "\" delimiters into a local path. Each component that
// does not exist under its exact name is matched against the folder's entries ignoring ASCII
// case; from the first component that matches nothing on, the rest is kept as given.
std::string LocalPath(std::string_view path);

// The file URL of an absolute path: "file://" and the path with every byte outside letters,
// digits, "-._~/" percent-encoded ("/tmp/a b" gives "file:///tmp/a%20b").
std::string FileUrl(std::string_view absolutePath);

// Writes a file atomically: the content goes to a temporary file in the same folder, which is
// flushed to the disk and then renamed over FileName. When anything fails (including the writer
// throwing) the old file is left as it was and the temporary file is removed. Raises
// EFCreateError "Cannot create file \"%s\". %s" when FileName is read-only (FileIsReadOnly: it
// is left as it is) or the temporary file cannot be made, and EWriteError "Cannot write file
// \"%s\". %s" when writing, flushing or renaming fails; an exception from the writer passes
// through unchanged. A symbolic link is followed: its target is
// replaced. A replaced file keeps its permission bits.
void WriteFileAtomic(const std::string& fileName, std::string_view bytes);
void WriteFileAtomic(const std::string& fileName, const std::function<void(TStream&)>& writer);
// The same for a writer that answers False when it could not write: False on any error, with
// the reason (the system's where it has one: a full disk, a read-only folder, no permission) in
// Error when one is given.
bool WriteFileReporting(const std::string& fileName, std::string* error,
                        const std::function<bool(TStream&)>& writer);

// The same for a file written piece by piece: the temporary file is made at construction (with
// the errors above), Commit flushes it and renames it over FileName, and a file that is not
// committed is removed when the object goes, leaving the old file as it was.
class TAtomicFile {
 public:
  explicit TAtomicFile(const std::string& fileName);
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;
  TStream& Stream();
  // Raises EWriteError (and removes the temporary file) when a write has failed.
  void CheckWritten();
  void Commit();

 private:
  void Discard();
  [[noreturn]] void Fail(int err);
  std::string fileName_, target_, tmp_;
  int fd_ = -1;
  std::unique_ptr<TStream> stream_;
};

// Reads a whole file (EFOpenError when it cannot be opened, EReadError on a read failure).
std::string ReadFileBytes(const std::string& fileName);
// The same into Out (replacing what it held), reusing its room: a caller that reads a file again
// and again needs no new block each time, and while the file fits in that room (with a byte to
// spare) it is read without asking its size first.
void ReadFileBytes(const std::string& fileName, std::string& out);

// A private folder (mode 0700) under the system's temporary folder, named Prefix and six random
// letters, removed with everything in it at the end; Made is false when it could not be made.
class TPrivateFolder {
 public:
  explicit TPrivateFolder(const std::string& prefix);
  ~TPrivateFolder();
  TPrivateFolder(const TPrivateFolder&) = delete;
  TPrivateFolder& operator=(const TPrivateFolder&) = delete;
  bool Made() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }
  // True when a file in the sub-folder Sub has Size bytes or more (a file written up to a bound).
  bool HoldsFileOf(const std::string& sub, Int64 size) const;
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace kx
