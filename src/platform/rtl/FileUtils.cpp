/*
 * Path helpers that work on text alone, queries that ask the disk, and whole-file reading and
 * writing over POSIX calls. The text helpers find the last delimiter and cut there; ExpandFileName
 * consults the current folder for a relative name, and ExtractRelativePath builds on it. Writing
 * goes through TAtomicFile: its constructor makes a hidden temporary file beside the target, the
 * caller fills the buffered stream, and Commit flushes, syncs, closes and renames in that order.
 * An open descriptor in fd_ marks a file not yet committed, and the destructor relies on that to
 * clean up. WriteFileAtomic and WriteFileReporting wrap this sequence and differ in how a failure
 * reaches the caller.
 */
#include "platform/rtl/FileUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

bool IsDelim(char c) { return c == '/' || c == '\\'; }

// Counts down with i one past the tested index, so the unsigned counter stops at 0 instead of
// wrapping. "a/b\c" gives 3; a name without a delimiter gives npos.
size_t LastDelim(std::string_view s) {
  for (size_t i = s.size(); i > 0; --i)
    if (IsDelim(s[i - 1])) return i - 1;
  return std::string_view::npos;
}

// lstat does not follow links, so a link whose target is missing still counts as present.
// RenameFile needs that, because such a link also occupies the new name.
bool PathExists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// A stream over an open file descriptor, for the atomic writer. The writers write a file in many
// small pieces (an RTF run, a sheet's record): they are gathered and handed to the system in
// blocks, the last one before any seek, size or commit; an error of a block is the stream's error.
class TDescriptorStream : public TStream {
 public:
  // The descriptor is borrowed: TAtomicFile opens and closes it, and destroying the stream neither
  // closes it nor flushes what is pending.
  explicit TDescriptorStream(int fd) : fd_(fd) {}
  Integer Read(void*, Integer) override { return 0; }
  Integer Write(const void* buffer, Integer count) override {
    // After a first failure further pieces are refused, so nothing is written behind a gap.
    if (count <= 0 || error_ != 0) return 0;
    // Pending bytes go out first when the new piece would overflow the block: 60000 pending and
    // 10000 new exceed 65536. This also leaves the buffer empty before a large piece bypasses it
    // below, which keeps the bytes in order.
    if (pending_.size() + size_t(count) > kBlock && !WritePending()) return 0;
    if (size_t(count) >= kBlock) return WriteThrough(static_cast<const char*>(buffer), count);
    pending_.append(static_cast<const char*>(buffer), size_t(count));
    // The piece counts as written although the system may not have seen it yet. A failure can
    // therefore surface at a later call, which is why Error flushes before it answers.
    return count;
  }
  Int64 Seek(Int64 offset, TSeekOrigin origin) override {
    // The descriptor's own offset lags behind by the pending bytes, so a relative seek would land
    // too early without this flush.
    WritePending();
    int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(fd_, off_t(offset), whence);
    return r < 0 ? -1 : Int64(r);
  }
  void SetSize(Int64 newSize) override {
    // Bytes still pending would otherwise be written after the resize and could lengthen the file
    // again.
    WritePending();
    if (::ftruncate(fd_, off_t(newSize)) != 0) throw EWriteError("Stream write error");
  }
  // The first error of writing, every piece written so far handed over first.
  int Error() {
    WritePending();
    return error_;
  }

 private:
  static constexpr size_t kBlock = size_t(64) << 10;

  // Returns false if the stream has failed. The buffer is emptied even when the write fails:
  // error_ already condemns the file, so the lost bytes are not tried again.
  bool WritePending() {
    if (pending_.empty()) return error_ == 0;
    const Integer n = Integer(pending_.size());
    const bool whole = WriteThrough(pending_.data(), n) == n;
    pending_.clear();
    return whole;
  }
  // Loops because write may take only part of the bytes, and retries when a signal interrupts it.
  // On an error the count so far is returned, and a result below count tells the caller of the
  // failure.
  Integer WriteThrough(const char* bytes, Integer count) {
    Integer total = 0;
    while (total < count) {
      ssize_t n = ::write(fd_, bytes + total, size_t(count - total));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // A write that returns 0 sets no errno, so a full disk is reported in place of a stale
        // value.
        if (n == 0) errno = ENOSPC;
        error_ = errno;
        break;
      }
      total += Integer(n);
    }
    StartWriteBack(size_t(total));
    return total;
  }
  // A large file is handed to the disk while it is being written, every few megabytes, without
  // waiting: the sync of the commit then has little left to wait for.
  void StartWriteBack(size_t written) {
#ifdef SYNC_FILE_RANGE_WRITE
    constexpr size_t kWriteBackStep = size_t(8) << 20;
    // With full 64 KiB blocks the threshold of 8 MiB is reached at every 128th block. Offset 0 and
    // length 0 in the call below cover the file from its start to its end.
    unsynced_ += written;
    if (unsynced_ < kWriteBackStep) return;
    unsynced_ = 0;
    ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);  // advice only: the commit syncs
#else
    (void)written;
#endif
  }

  int fd_;
  // The errno of the first failed write, 0 while there is none; it is not reset.
  int error_ = 0;
  size_t unsynced_ = 0;  // bytes written since the last hand-over to the disk
  std::string pending_;  // written and not yet handed to the system
};

// Follows symbolic links so that the atomic writer replaces the target, not the link.
std::string ResolveLinks(const std::string& fileName) {
  std::string name = fileName;
  // The bound ends a chain of links that points back at itself; the name reached by then is
  // returned.
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    // A missing name ends the walk too, so a link to a file that does not exist yet resolves to
    // that file's name, and the writer creates it there.
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
    std::vector<char> buf(size_t(PATH_MAX) + 1);
    ssize_t n = ::readlink(name.c_str(), buf.data(), buf.size() - 1);
    if (n <= 0) return name;
    // readlink adds no terminating zero, so the length comes from its result.
    std::string target(buf.data(), size_t(n));
    // A relative target counts from the link's own folder: "/a/link" pointing to "b/c" becomes
    // "/a/b/c".
    name = target[0] == '/' ? target : ExtractFilePath(name) + target;
  }
  return name;
}

}  // namespace

// stat follows links, so a link to a file counts and a link to nothing does not. Anything but a
// folder passes, a device or pipe included.
bool FileExists(const std::string& fileName) {
  struct stat st;
  return !fileName.empty() && ::stat(fileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& dirName) {
  struct stat st;
  return !dirName.empty() && ::stat(dirName.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& dirName) {
  std::string dir = ExcludeTrailingPathDelimiter(dirName);
  if (dir.empty()) return false;
  if (DirectoryExists(dir)) return true;
  std::string parent = ExtractFileDir(dir);
  // Parents are made first: "a/b/c" recurses to "a/b", then "a". The recursion ends at an existing
  // folder, at an empty parent, or at the root, which is its own parent.
  if (!parent.empty() && parent != dir && !ForceDirectories(parent)) return false;
  // The second check accepts a folder that another process made since the first one.
  return ::mkdir(dir.c_str(), 0777) == 0 || DirectoryExists(dir);
}

bool DeleteFile(const std::string& fileName) {
  // A link to a folder is refused, since DirectoryExists follows it. For a link to a file, unlink
  // removes the link and leaves its target.
  return !DirectoryExists(fileName) && ::unlink(fileName.c_str()) == 0;
}

bool FileIsReadOnly(const std::string& fileName) {
  struct stat st;
  if (::stat(fileName.c_str(), &st) != 0) return false;
  // The bits are tested apart from access because a privileged process may write a file of mode
  // 0444 all the same. A missing file has already answered false, which lets TAtomicFile create
  // it.
  return (st.st_mode & 0222) == 0 || ::access(fileName.c_str(), W_OK) != 0;
}

TWriteBlock FileWriteBlock(const std::string& fileName) {
  const std::string target = ResolveLinks(fileName);
  struct stat st;
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return TWriteBlock::IsFolder;
  const std::string dir = ExtractFileDir(target);
  // Replacing a file by rename needs write and search permission on its folder, so the folder is
  // tested before the file's own bits. The choice below reads the errno this call leaves.
  if (::access(dir.empty() ? "." : dir.c_str(), W_OK | X_OK) != 0)
    return errno == EROFS ? TWriteBlock::ReadOnlyMedium
           : errno == ENOENT || errno == ENOTDIR ? TWriteBlock::FolderMissing
                                                 : TWriteBlock::FolderDenied;
  if (exists && FileIsReadOnly(target))
    return ::access(target.c_str(), W_OK) != 0 && errno == EROFS ? TWriteBlock::ReadOnlyMedium
                                                                 : TWriteBlock::ReadOnlyFile;
  return TWriteBlock::Nothing;
}

bool RenameFile(const std::string& oldName, const std::string& newName) {
  // Check and rename are one step in the kernel here. EINVAL or ENOSYS means that the flag is not
  // supported and leads to the fallback; another error, such as an existing new name, is final.
  if (::renameat2(AT_FDCWD, oldName.c_str(), AT_FDCWD, newName.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // The file system cannot refuse to replace by itself.
  if (PathExists(newName)) return false;
  return ::rename(oldName.c_str(), newName.c_str()) == 0;
}

std::string ExtractFilePath(std::string_view fileName) {
  size_t d = LastDelim(fileName);
  // The delimiter stays, so this result followed by ExtractFileName's gives the input back.
  return d == std::string_view::npos ? std::string() : std::string(fileName.substr(0, d + 1));
}

std::string ExtractFileDir(std::string_view fileName) {
  size_t d = LastDelim(fileName);
  if (d == std::string_view::npos) return std::string();
  if (d == 0) return std::string(fileName.substr(0, 1));  // the root folder
  return std::string(fileName.substr(0, d));
}

std::string ExtractFileName(std::string_view fileName) {
  size_t d = LastDelim(fileName);
  return std::string(d == std::string_view::npos ? fileName : fileName.substr(d + 1));
}

std::string ExtractFileExt(std::string_view fileName) {
  size_t dot = fileName.rfind('.');
  size_t d = LastDelim(fileName);
  // A dot before the last delimiter belongs to a folder: "a.b/c" has no extension. A leading dot
  // does count, so ".profile" is all extension.
  if (dot == std::string_view::npos || (d != std::string_view::npos && dot < d)) return std::string();
  return std::string(fileName.substr(dot));
}

std::string ChangeFileExt(std::string_view fileName, std::string_view extension) {
  size_t dot = fileName.rfind('.');
  size_t d = LastDelim(fileName);
  // Without an extension the cut falls at the end, so the new one is appended: "a.b/c" with ".txt"
  // gives "a.b/c.txt".
  if (dot == std::string_view::npos || (d != std::string_view::npos && dot < d))
    dot = fileName.size();
  return std::string(fileName.substr(0, dot)) + std::string(extension);
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
  if (!path.empty() && IsDelim(path.back())) return std::string(path);
  return std::string(path) + PathDelim;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
  // One delimiter at most is removed, and a lone "/" stays, so the root does not turn into an
  // empty path.
  if (path.size() > 1 && IsDelim(path.back())) path.remove_suffix(1);
  return std::string(path);
}

std::string GetCurrentDir() {
  std::vector<char> buf(4096);
  // ERANGE means the buffer is too small, so it doubles from 4096; other errors give an empty
  // string.
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return std::string();
    buf.resize(buf.size() * 2);
  }
  return std::string(buf.data());
}

std::string ExpandFileName(std::string_view fileName) {
  std::string path(fileName);
  if (path.empty() || path[0] != '/') path = IncludeTrailingPathDelimiter(GetCurrentDir()) + path;
  std::vector<std::string> parts;
  size_t i = 0;
  // Splits at "/" alone; a "\" is an ordinary character here. "/a/./b/../c/" leaves the parts a
  // and c and gives "/a/c/", and a ".." at the root is dropped.
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (const auto& p : parts) out += "/" + p;
  if (out.empty() || (path.size() > 1 && path.back() == '/')) out += "/";
  return out;
}

// For base "/a/b" and file "/a/c/d.txt" one leading part is shared, so one "../" leaves b and the
// result is "../c/d.txt".
std::string ExtractRelativePath(std::string_view baseDir, std::string_view fileName) {
  auto split = [](std::string_view path) {
    std::string p(path);
    for (char& c : p)
      if (c == '\\') c = '/';
    p = ExpandFileName(p);
    std::vector<std::string> parts;
    // ExpandFileName's result starts with "/", so the first part begins at 1.
    size_t i = 1;
    while (i < p.size()) {
      size_t j = p.find('/', i);
      if (j == std::string::npos) j = p.size();
      if (j > i) parts.push_back(p.substr(i, j - i));
      i = j + 1;
    }
    return std::make_pair(p, parts);
  };
  auto [base, baseParts] = split(baseDir);
  auto [file, fileParts] = split(fileName);
  if (fileParts.empty()) return file;
  size_t common = 0;
  // The file's last part is kept out of the comparison so that a name remains: "/a/b" relative to
  // "/a/b" gives "../b".
  while (common < baseParts.size() && common + 1 < fileParts.size() &&
         baseParts[common] == fileParts[common])
    ++common;
  // A base that is the root itself has no parts and goes on: "/x/y" becomes "x/y".
  if (common == 0 && !baseParts.empty()) return file;
  std::string out;
  for (size_t k = common; k < baseParts.size(); ++k) out += "../";
  for (size_t k = common; k < fileParts.size(); ++k) {
    out += fileParts[k];
    if (k + 1 < fileParts.size()) out += '/';
  }
  return out;
}

bool IsContainedRelativePath(std::string_view name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string_view::npos)
    return false;
  // Depth counts the folders entered so far: "a/../b" runs 1, 0, 1 and passes, "a/../../b" reaches
  // -1 and fails. This judges the text alone; FileInsideFolder looks at the disk.
  Integer depth = 0;
  size_t i = 0;
  while (i <= name.size()) {
    size_t j = name.find_first_of("/\\", i);
    if (j == std::string_view::npos) j = name.size();
    const std::string_view part = name.substr(i, j - i);
    if (part == "..") {
      if (--depth < 0) return false;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    i = j + 1;
  }
  return true;
}

bool FileInsideFolder(const std::string& dir, const std::string& fileName) {
  if (dir.empty() || fileName.empty()) return false;
  // realpath allocates its result when given no buffer, so the pointer must be released with free.
  std::unique_ptr<char, decltype(&std::free)> realDir(::realpath(dir.c_str(), nullptr), &std::free);
  std::unique_ptr<char, decltype(&std::free)> realFile(::realpath(fileName.c_str(), nullptr), &std::free);
  if (!realDir || !realFile) return false;
  // The closing delimiter keeps "/a/bc/x" from matching the folder "/a/b".
  const std::string folder = IncludeTrailingPathDelimiter(realDir.get());
  const std::string_view file(realFile.get());
  return file.size() > folder.size() && file.compare(0, folder.size(), folder) == 0;
}

std::string FileUrl(std::string_view absolutePath) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (char ch : absolutePath) {
    // char may be signed; isalnum and the shift below need a value from 0 to 255.
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) && c < 0x80) {
      url += ch;
    } else if (std::strchr("-._~/", ch) && ch != '\0') {
      url += ch;
    } else {
      // The high half of the byte comes first: a space, 0x20, becomes "%20".
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

std::string LocalPath(std::string_view path) {
  std::string p(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  if (p.empty() || PathExists(p)) return p;

  std::string out;
  size_t i = 0;
  if (p[0] == '/') {
    out = "/";
    i = 1;
  }
  // Turns false at the first part that has no match; from then on the disk is no longer asked.
  bool matching = true;
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string part = p.substr(i, j - i);
    std::string candidate = out + part;
    // An exact name wins over one that differs in case. Otherwise the first matching entry in the
    // order of readdir is taken, so "Data/x" becomes "data/x" where only "data" exists.
    if (matching && !part.empty() && part != "." && part != ".." && !PathExists(candidate)) {
      matching = false;
      std::string dir = out.empty() ? "." : out;
      if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
          if (SameText(e->d_name, part)) {
            candidate = out + e->d_name;
            matching = true;
            break;
          }
        }
        ::closedir(d);
      }
    }
    out = candidate;
    if (j < p.size()) out += '/';
    i = j + 1;
  }
  return out;
}

void WriteFileAtomic(const std::string& fileName, std::string_view bytes) {
  WriteFileAtomic(fileName, [&](TStream& s) {
    size_t done = 0;
    while (done < bytes.size()) {
      // Pieces of at most 1 GiB keep the count within an Integer. Empty input skips the loop, and
      // an empty file is still committed.
      Integer chunk = Integer(std::min<size_t>(bytes.size() - done, 1 << 30));
      s.WriteBuffer(bytes.data() + done, chunk);
      done += size_t(chunk);
    }
  });
}

void WriteFileAtomic(const std::string& fileName, const std::function<void(TStream&)>& writer) {
  TAtomicFile file(fileName);
  try {
    writer(file.Stream());
  } catch (...) {
    // A failed write raised by the stream's user reports the system's reason.
    file.CheckWritten();
    // Reached when the system reported no write error. Unwinding then destroys the TAtomicFile,
    // which removes the temporary file.
    throw;
  }
  file.Commit();
}

TAtomicFile::TAtomicFile(const std::string& fileName)
    : fileName_(fileName), target_(ResolveLinks(fileName)) {
  // A file the user marked read-only is not replaced behind their back.
  if (FileIsReadOnly(target_))
    throw EFCreateError("Cannot create file \"" + fileName + "\". The file is read-only.");
  // The temporary file shares the target's folder because rename cannot cross file systems.
  // "/d/a.txt" gives "/d/.a.txt.tmpXXXXXX", and mkostemp replaces the X's in place.
  tmp_ = ExtractFilePath(target_) + "." + ExtractFileName(target_) + ".tmpXXXXXX";
  fd_ = ::mkostemp(tmp_.data(), O_CLOEXEC);
  if (fd_ < 0) throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
  // A replaced file keeps its permission bits; a new one gets the usual 0666 less the umask.
  struct stat st;
  mode_t mode;
  if (::stat(target_.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    // The umask can be read only by setting it, so it is put back at once. With 022 a new file
    // gets 0666 & ~022 = 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  // mkostemp creates the file as 0600, and fchmod ignores the umask, hence the mode worked out
  // above. A constructor that throws gets no destructor call, so Fail does the removal.
  if (::fchmod(fd_, mode) != 0) Fail(errno);
  stream_ = std::make_unique<TDescriptorStream>(fd_);
}

TAtomicFile::~TAtomicFile() { Discard(); }

TStream& TAtomicFile::Stream() {
  if (!stream_) throw EWriteError("Cannot write file \"" + fileName_ + "\". The file is closed");
  return *stream_;
}

void TAtomicFile::Discard() {
  // Makes repeated calls harmless, and keeps the destructor from touching a file that Commit has
  // already taken over.
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(tmp_.c_str());
  fd_ = -1;
  stream_.reset();
}

// The error number comes in as an argument because the close and unlink in Discard may change
// errno.
void TAtomicFile::Fail(int err) {
  Discard();
  throw EWriteError("Cannot write file \"" + fileName_ + "\". " + std::strerror(err));
}

void TAtomicFile::CheckWritten() {
  if (fd_ < 0) return;
  const int err = static_cast<TDescriptorStream&>(*stream_).Error();
  if (err != 0) Fail(err);
}

void TAtomicFile::Commit() {
  if (fd_ < 0) throw EWriteError("Cannot write file \"" + fileName_ + "\". The file is closed");
  CheckWritten();
  // The content must reach the disk before the rename, or a crash could leave the target's name on
  // an incomplete file.
  if (::fsync(fd_) != 0) Fail(errno);
  stream_.reset();
  const int fd = fd_;
  // Cleared before the close, so the destructor cannot close the same number a second time, even
  // when close fails.
  fd_ = -1;
  // Some file systems report a failed write only at close, so the old file is not replaced until
  // this succeeds.
  if (::close(fd) != 0) {
    const int e = errno;
    ::unlink(tmp_.c_str());
    throw EWriteError("Cannot write file \"" + fileName_ + "\". " + std::strerror(e));
  }
  if (::rename(tmp_.c_str(), target_.c_str()) != 0) {
    const int e = errno;
    ::unlink(tmp_.c_str());
    throw EWriteError("Cannot write file \"" + fileName_ + "\". " + std::strerror(e));
  }
  // Make the rename itself durable.
  std::string dir = ExtractFileDir(target_);
  // Best effort: the new file is already in place, so a failure to open or sync the folder is not
  // reported.
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

bool WriteFileReporting(const std::string& fileName, std::string* error,
                        const std::function<bool(TStream&)>& writer) {
  try {
    WriteFileAtomic(fileName, [&](TStream& s) {
      // A false answer becomes an exception so that the temporary file is discarded. If the stream
      // holds a system error, WriteFileAtomic reports that one instead of this general text.
      if (!writer(s)) throw EWriteError("Cannot write file \"" + fileName + "\".");
    });
    return true;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
}

std::string ReadFileBytes(const std::string& fileName) {
  std::string out;
  ReadFileBytes(fileName, out);
  return out;
}

void ReadFileBytes(const std::string& fileName, std::string& out) {
  // Opened as a read-only file stream opens (a directory is no file), then read straight into the
  // string: the file's size and one byte more, which tells the end without another call; where
  // the size is not known (a pipe, a system file) in steps that start small and double.
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  int error = fd < 0 ? errno : 0;
  if (error == 0 && out.capacity() > std::string().capacity()) {
    // A string with room from an earlier read (a file read again and again) is filled from the
    // file's start first: a read that leaves room over has met the end of a file that can be
    // read at an offset (not a pipe), which saves asking the size. A read that fills the room
    // (the file has grown), or a file without offsets, is read from the start as any other.
    out.resize(out.capacity());
    // pread leaves the descriptor's offset at 0, so the loop below can still start from the
    // beginning.
    const ssize_t n = ::pread(fd, out.data(), out.size(), 0);
    if (n >= 0 && size_t(n) < out.size()) {
      out.resize(size_t(n));
      ::close(fd);
      return;
    }
    if (n < 0 && errno == EISDIR) error = EISDIR;
  }
  struct stat st {};
  if (error == 0 && ::fstat(fd, &st) != 0) error = errno;
  if (error == 0 && S_ISDIR(st.st_mode)) error = EISDIR;
  if (error != 0) {
    if (fd >= 0) ::close(fd);
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(error));
  }
  out.clear();
  // For a file of 1000 bytes the step is 1001; the read returns 1000, falls short, and the loop
  // ends after one call.
  size_t step = S_ISREG(st.st_mode) && st.st_size > 0
                    ? size_t(std::min<off_t>(st.st_size, off_t(1) << 30)) + 1
                    : 4096;
  for (;;) {
    const size_t used = out.size();
    out.resize(used + step);
    const ssize_t n = ::read(fd, out.data() + used, step);
    if (n < 0 && errno == EINTR) {
      out.resize(used);
      continue;
    }
    if (n < 0) {
      ::close(fd);
      throw EReadError("Stream read error");
    }
    out.resize(used + size_t(n));
    if (n == 0) break;
    // A regular file read short has ended; anything else ends when a read gives nothing.
    if (S_ISREG(st.st_mode) && size_t(n) < step) break;
    // The step doubles only after a read that filled it, so a pipe delivering small pieces does
    // not inflate the buffer.
    if (size_t(n) == step) step = std::min<size_t>(step * 2, size_t(1) << 30);
  }
  ::close(fd);
}

// TPrivateFolder ------------------------------------------------------------------------------

TPrivateFolder::TPrivateFolder(const std::string& prefix) {
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / (prefix + "-XXXXXX")).string();
  // mkdtemp writes the chosen letters into pattern, so it is copied afterwards. On failure path_
  // stays empty, which is what Made tests.
  if (!ec && ::mkdtemp(pattern.data())) path_ = pattern;
}

TPrivateFolder::~TPrivateFolder() {
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

bool TPrivateFolder::HoldsFileOf(const std::string& sub, Int64 size) const {
  if (size <= 0 || path_.empty()) return false;
  namespace fs = std::filesystem;
  std::error_code ec;
  // A sub-folder that cannot be opened, or an error while stepping on, ends the walk and the
  // answer is false.
  for (fs::recursive_directory_iterator it(path_ + "/" + sub, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && it->file_size(ec) >= uintmax_t(size) && !ec) return true;
  return false;
}

}  // namespace kx
