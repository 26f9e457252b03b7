/*
 * Implements byte streams over memory, files and strings behind one Read, Write and Seek
 * interface. Read and Write report how much they moved, and ReadBuffer and WriteBuffer turn a
 * short count into an exception; copying, loading and saving are built on that pair. Transfers
 * start at the stream's current position and advance it, so callers share that position and must
 * seek before reading back what they wrote.
 */
#include "platform/rtl/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace kx {

[[noreturn]] void Abort() { throw EAbort("Operation aborted"); }

// Measures by seeking to the end and back, so the position is unchanged afterwards. File and
// string streams use this version; the memory streams answer from their stored size.
Int64 TStream::GetSize() {
  Int64 pos = Seek(0, soCurrent);
  Int64 size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

// A stream that does not override this keeps its size: the call is ignored, as on TMemoryView.
void TStream::SetSize(Int64) {}

void TStream::ReadBuffer(void* buffer, Integer count) {
  // A count of 0 succeeds without calling Read, so the buffer may then be null. Read is called
  // just once, which is why an implementation has to loop itself if its source delivers in pieces.
  if (count < 0 || (count != 0 && Read(buffer, count) != count)) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, Integer count) {
  if (count < 0 || (count != 0 && Write(buffer, count) != count)) throw EWriteError("Stream write error");
}

Int64 TStream::CopyFrom(TStream& source, Int64 count) {
  // A count of 0 rewinds the source and takes all of it; another count starts at the source's
  // current position.
  if (count == 0) {
    source.SetPosition(0);
    count = source.GetSize();
  }
  Int64 result = count;
  // The extra byte keeps the buffer from being empty. A count of 100000 gives 61441 bytes and two
  // rounds, of 61441 and 38559.
  std::vector<Byte> buf(size_t(std::min<Int64>(count, 0xF000)) + 1);
  while (count > 0) {
    Integer n = Integer(std::min<Int64>(count, Int64(buf.size())));
    source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    count -= n;
  }
  return result;
}

// --- memory streams ---------------------------------------------------------------------------

namespace {

// Reading and seeking over bytes in memory, of the memory streams and views alike: a position
// may go past the end (nothing reads there), not before the start.
Integer ReadInMemory(const void* data, size_t size, size_t& pos, void* buffer, Integer count) {
  // This test also keeps size - pos below from wrapping round. With size 10, position 8 and count
  // 5, two bytes are copied.
  if (count <= 0 || pos >= size) return 0;
  size_t n = std::min(size_t(count), size - pos);
  std::memcpy(buffer, static_cast<const char*>(data) + pos, n);
  pos += n;
  return Integer(n);
}

Int64 SeekInMemory(size_t size, size_t& pos, Int64 offset, TSeekOrigin origin) {
  Int64 base = origin == soBeginning ? 0 : origin == soCurrent ? Int64(pos) : Int64(size);
  Int64 p = base + offset;
  if (p < 0) p = 0;
  pos = size_t(p);
  return p;
}

}  // namespace

Integer TCustomMemoryStream::Read(void* buffer, Integer count) {
  return ReadInMemory(data_.data(), size_, pos_, buffer, count);
}

Int64 TCustomMemoryStream::Seek(Int64 offset, TSeekOrigin origin) {
  return SeekInMemory(size_, pos_, offset, origin);
}

void TCustomMemoryStream::SaveToStream(TStream& stream) {
  // WriteBuffer takes an Integer count, so a larger content is refused before the conversion could
  // cut it.
  if (size_ > size_t(std::numeric_limits<Integer>::max())) throw EWriteError("Stream write error");
  // Writes from the first byte whatever the position is, and leaves the position alone.
  stream.WriteBuffer(data_.data(), Integer(size_));
}

void TCustomMemoryStream::SaveToFile(const std::string& fileName) {
  TFileStream f(fileName, fmCreate);
  SaveToStream(f);
}

TMemoryStream::TMemoryStream(std::string_view bytes) {
  data_.assign(bytes.begin(), bytes.end());
  size_ = data_.size();
}

Integer TMemoryStream::Write(const void* buffer, Integer count) {
  if (count <= 0) return 0;
  size_t end = pos_ + size_t(count);
  // The room doubles from a few hundred bytes: a stream written in many small pieces is not
  // copied again every few of them. Only what is written is added to the bytes.
  if (end > data_.size()) {
    // With a capacity of 256 and an end of 300, room for 512 is reserved. Growing may move the
    // bytes, so pointers from Memory() do not outlive a write.
    if (end > data_.capacity()) data_.reserve(std::max({end, data_.capacity() * 2, size_t(256)}));
    // If the position was past the end, the gap up to it becomes zero bytes.
    data_.resize(end);
  }
  std::memcpy(data_.data() + pos_, buffer, size_t(count));
  pos_ = end;
  size_ = std::max(size_, end);
  return count;
}

void TMemoryStream::SetSize(Int64 newSize) {
  if (newSize < 0) newSize = 0;
  data_.resize(size_t(newSize));
  size_ = size_t(newSize);
  // Shrinking pulls the position back to the new end; growing adds zero bytes and leaves it.
  if (pos_ > size_) pos_ = size_;
}

void TMemoryStream::SetCapacity(Int64 newCapacity) {
  if (newCapacity > Int64(data_.capacity())) data_.reserve(size_t(newCapacity));
}

void TMemoryStream::Clear() {
  data_.clear();
  size_ = pos_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream) {
  stream.SetPosition(0);
  Int64 n = stream.GetSize();
  if (n > Int64(std::numeric_limits<Integer>::max())) throw EReadError("Stream read error");
  // The room must exist before ReadBuffer fills it. The old content is given up here, even if the
  // read then raises.
  SetSize(n);
  stream.ReadBuffer(data_.data(), Integer(n));
  pos_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(f);
}

Integer TMemoryView::Read(void* buffer, Integer count) {
  return ReadInMemory(data_.data(), data_.size(), pos_, buffer, count);
}

Int64 TMemoryView::Seek(Int64 offset, TSeekOrigin origin) {
  return SeekInMemory(data_.size(), pos_, offset, origin);
}

// --- file stream -------------------------------------------------------------------------------

TFileStream::TFileStream(const std::string& fileName, Word mode) : fileName_(fileName) {
  // Tested before the mode is masked: the low two bits of fmCreate are both set and would fall
  // through to read-only below.
  if (mode == fmCreate) {
    fd_ = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0)
      throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
    return;
  }
  // The low two bits choose the access and the share bits drop out: fmOpenRead | fmShareDenyWrite
  // is 0x20, which masks to 0.
  int flags = (mode & 3) == fmOpenWrite ? O_WRONLY : (mode & 3) == fmOpenReadWrite ? O_RDWR : O_RDONLY;
  fd_ = ::open(fileName.c_str(), flags | O_CLOEXEC);
  if (fd_ >= 0) {
    struct stat st;
    // Linux lets a directory be opened for reading, so it is turned away here rather than at the
    // first read. The descriptor is closed by hand because a constructor that throws runs no
    // destructor.
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd_);
      fd_ = -1;
      // Set after close, which may change errno; the message below is built from it.
      errno = EISDIR;
    }
  }
  if (fd_ < 0) throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

Integer TFileStream::Read(void* buffer, Integer count) {
  if (count <= 0) return 0;
  Integer total = 0;
  while (total < count) {
    // One read may return less than asked, so the loop goes on until the count is reached, the
    // data ends or an error occurs. Errors show only as a short count.
    ssize_t n = ::read(fd_, static_cast<char*>(buffer) + total, size_t(count - total));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += Integer(n);
  }
  return total;
}

Integer TFileStream::Write(const void* buffer, Integer count) {
  if (count <= 0) return 0;
  Integer total = 0;
  while (total < count) {
    ssize_t n = ::write(fd_, static_cast<const char*>(buffer) + total, size_t(count - total));
    // A signal that interrupts the call before anything is written is no failure; the same piece
    // is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += Integer(n);
  }
  return total;
}

Int64 TFileStream::Seek(Int64 offset, TSeekOrigin origin) {
  int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  off_t r = ::lseek(fd_, off_t(offset), whence);
  // A failed seek returns -1 and leaves the position as it was, where the memory streams stop at 0
  // instead.
  return r < 0 ? -1 : Int64(r);
}

void TFileStream::SetSize(Int64 newSize) {
  if (::ftruncate(fd_, off_t(newSize)) != 0) throw EWriteError("Stream write error");
  // ftruncate does not move the file position, so a position beyond the new end is brought back to
  // it.
  if (GetPosition() > newSize) Seek(newSize, soBeginning);
}

void TFileStream::Flush() {
  if (::fsync(fd_) != 0) throw EWriteError("Stream write error");
}

// --- string stream -----------------------------------------------------------------------------

Integer TStringStream::Read(void* buffer, Integer count) {
  if (count <= 0 || pos_ >= data_.size()) return 0;
  size_t n = std::min(size_t(count), data_.size() - pos_);
  std::memcpy(buffer, data_.data() + pos_, n);
  pos_ += n;
  return Integer(n);
}

Integer TStringStream::Write(const void* buffer, Integer count) {
  if (count <= 0) return 0;
  size_t end = pos_ + size_t(count);
  // Overwrites in place and grows only for the part past the end: three bytes at position 4 of a
  // six-byte string make it seven long.
  if (end > data_.size()) data_.resize(end);
  std::memcpy(&data_[pos_], buffer, size_t(count));
  pos_ = end;
  return count;
}

Int64 TStringStream::Seek(Int64 offset, TSeekOrigin origin) {
  Int64 base = origin == soBeginning ? 0 : origin == soCurrent ? Int64(pos_) : Int64(data_.size());
  // Held within both ends, unlike in the memory streams, so the position never leaves the data by
  // seeking.
  Int64 p = std::clamp<Int64>(base + offset, 0, Int64(data_.size()));
  pos_ = size_t(p);
  return p;
}

void TStringStream::SetSize(Int64 newSize) {
  data_.resize(size_t(std::max<Int64>(newSize, 0)));
  if (pos_ > data_.size()) pos_ = data_.size();
}

std::string TStringStream::ReadString(Integer count) {
  // Cut to what is left, so the result may be shorter than asked and nothing is raised; a negative
  // count gives an empty string.
  std::string s(size_t(std::max<Integer>(0, std::min<Int64>(count, Int64(data_.size() - pos_)))), '\0');
  Read(s.data(), Integer(s.size()));
  return s;
}

}  // namespace kx
