#pragma once
// Streams of the run-time: TStream with ReadBuffer/WriteBuffer raising on short transfers,
// TMemoryStream, TFileStream and TStringStream.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Types.h"

namespace kx {

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

// File modes of TFileStream. Share modes are accepted; Linux has no mandatory locks, so they only
// document intent.
enum : Word {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareCompat = 0x0000,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFFFF,
};

class TStream {
 public:
  virtual ~TStream() = default;

  // Reads up to Count bytes; returns the number read (0 at the end).
  virtual Integer Read(void* buffer, Integer count) = 0;
  // Writes up to Count bytes; returns the number written.
  virtual Integer Write(const void* buffer, Integer count) = 0;
  virtual Int64 Seek(Int64 offset, TSeekOrigin origin) = 0;

  Int64 GetPosition() { return Seek(0, soCurrent); }
  void SetPosition(Int64 pos) { Seek(pos, soBeginning); }
  virtual Int64 GetSize();
  virtual void SetSize(Int64 newSize);

  // Raise EReadError "Stream read error" / EWriteError "Stream write error" on a short transfer.
  void ReadBuffer(void* buffer, Integer count);
  void WriteBuffer(const void* buffer, Integer count);
  // Copies Count bytes from Source (all of Source from its start when Count is 0).
  Int64 CopyFrom(TStream& source, Int64 count);

  // Bytes left between the position and the end: what a reader may still ask for.
  Int64 Remaining() { return GetSize() - GetPosition(); }
  // The stream's bytes from its start, when it holds them in memory (nullptr otherwise): a
  // reader may look at them there instead of copying them out.
  virtual const char* MemoryBytes() const { return nullptr; }
};

class TCustomMemoryStream : public TStream {
 public:
  Integer Read(void* buffer, Integer count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  Int64 GetSize() override { return Int64(size_); }
  const Byte* Memory() const { return data_.data(); }
  Byte* Memory() { return data_.data(); }
  const char* MemoryBytes() const override { return reinterpret_cast<const char*>(data_.data()); }
  void SaveToStream(TStream& stream);
  void SaveToFile(const std::string& fileName);

 protected:
  std::vector<Byte> data_;
  size_t size_ = 0;
  size_t pos_ = 0;
};

class TMemoryStream : public TCustomMemoryStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string_view bytes);
  Integer Write(const void* buffer, Integer count) override;
  void SetSize(Int64 newSize) override;
  // Room for NewCapacity bytes, made at once: a stream whose final size is known is not moved
  // while it grows to it.
  void SetCapacity(Int64 newCapacity);
  void Clear();
  void LoadFromStream(TStream& stream);
  void LoadFromFile(const std::string& fileName);
  // The bytes from the start to the size.
  std::string Bytes() const { return std::string(reinterpret_cast<const char*>(data_.data()), size_); }
};

// A read-only stream over bytes that something else holds, and keeps unchanged while the stream
// lives: a reader takes them where they lie instead of copying them. Writing writes nothing
// (WriteBuffer raises EWriteError).
class TMemoryView : public TStream {
 public:
  explicit TMemoryView(std::string_view bytes) : data_(bytes) {}
  Integer Read(void* buffer, Integer count) override;
  Integer Write(const void*, Integer) override { return 0; }
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  Int64 GetSize() override { return Int64(data_.size()); }
  const char* MemoryBytes() const override { return data_.data(); }

 private:
  std::string_view data_;
  size_t pos_ = 0;
};

class TFileStream : public TStream {
 public:
  // Raises EFOpenError "Cannot open file \"%s\". %s" or EFCreateError "Cannot create file \"%s\". %s".
  TFileStream(const std::string& fileName, Word mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  Integer Read(void* buffer, Integer count) override;
  Integer Write(const void* buffer, Integer count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  void SetSize(Int64 newSize) override;
  const std::string& FileName() const { return fileName_; }
  // Flushes written data to the disk.
  void Flush();

 private:
  std::string fileName_;
  int fd_ = -1;
};

// A stream over a byte string (ANSI text); DataString is its content.
class TStringStream : public TStream {
 public:
  explicit TStringStream(std::string data = std::string()) : data_(std::move(data)) {}
  Integer Read(void* buffer, Integer count) override;
  Integer Write(const void* buffer, Integer count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  void SetSize(Int64 newSize) override;
  std::string ReadString(Integer count);
  void WriteString(const std::string& s) { WriteBuffer(s.data(), Integer(s.size())); }
  const std::string& DataString() const { return data_; }
  // Hands over the content (the stream is then empty), without a copy.
  std::string TakeDataString() {
    pos_ = 0;
    return std::move(data_);
  }
  const char* MemoryBytes() const override { return data_.data(); }

 private:
  std::string data_;
  size_t pos_ = 0;
};

}  // namespace kx
