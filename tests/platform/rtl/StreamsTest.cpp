/*
 * Checks the memory, string and file streams for how they move their position, change size and
 * report failure. Read returns a short count at the end of the data, while ReadBuffer and a
 * counted CopyFrom raise EReadError.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "platform/rtl/Streams.h"

using namespace kx;

TEST(Streams, ReadBufferRaisesOnShortRead) {
  TMemoryStream s("abc");
  char buf[4] = {};
  s.ReadBuffer(buf, 2);
  EXPECT_EQ(std::string(buf, 2), "ab");
  // Only one byte is left after the first two, so asking for two throws.
  EXPECT_THROW(s.ReadBuffer(buf, 2), EReadError);
  s.SetPosition(0);
  EXPECT_EQ(s.Read(buf, 4), 3);
  EXPECT_EQ(s.Read(buf, 4), 0);
}

TEST(Streams, MemoryStreamWriteSeekAndSize) {
  TMemoryStream s;
  s.WriteBuffer("hello", 5);
  // Moves to position 3 of 5, so the three bytes written replace "lo" and extend the stream to 6.
  s.Seek(-2, soEnd);
  s.WriteBuffer("LOW", 3);
  EXPECT_EQ(s.Bytes(), "helLOW");
  EXPECT_EQ(s.GetSize(), 6);
  s.SetSize(2);
  EXPECT_EQ(s.Bytes(), "he");
  // Shrinking pulls the position back from 6 to the new end.
  EXPECT_EQ(s.GetPosition(), 2);
}

TEST(Streams, StringStreamAndCopyFrom) {
  TStringStream src("0123456789");
  TMemoryStream dst;
  // A count of 0 copies the whole source.
  EXPECT_EQ(dst.CopyFrom(src, 0), 10);
  EXPECT_EQ(dst.Bytes(), "0123456789");
  src.SetPosition(8);
  EXPECT_THROW(dst.CopyFrom(src, 5), EReadError);
}

TEST(Streams, FileStreamErrorsAndRoundTrip) {
  auto dir = std::filesystem::temp_directory_path() / "kx_streams_test";
  std::filesystem::create_directories(dir);
  std::string name = (dir / "f.bin").string();
  {
    // The scope closes the file before it is opened for reading.
    TFileStream f(name, fmCreate);
    f.WriteBuffer("data", 4);
  }
  TFileStream f(name, fmOpenRead);
  EXPECT_EQ(f.GetSize(), 4);
  char buf[8];
  EXPECT_THROW(f.ReadBuffer(buf, 5), EReadError);
  try {
    TFileStream missing((dir / "missing").string(), fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"", 0), 0u);
  }
  EXPECT_THROW(TFileStream((dir / "no/such/dir").string(), fmCreate), EFCreateError);
  std::filesystem::remove_all(dir);
}
