#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/TempDir.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"

using namespace kx;
using kx::test::ReadAll;
using kx::test::TempDir;
using kx::test::WriteAll;

TEST(FileUtils, PathParts) {
  struct {
    const char* path;
    const char* filePath;
    const char* dir;
    const char* name;
    const char* ext;
  } cases[] = {
      {"/a/b/c.txt", "/a/b/", "/a/b", "c.txt", ".txt"},
      {"c.tar.gz", "", "", "c.tar.gz", ".gz"},
      {"/a.b/c", "/a.b/", "/a.b", "c", ""},
      {"C:\\Data\\ZeDodo.zlk", "C:\\Data\\", "C:\\Data", "ZeDodo.zlk", ".zlk"},
      {"/x", "/", "/", "x", ""},
      {"dir/", "dir/", "dir", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractFilePath(c.path), c.filePath) << c.path;
    EXPECT_EQ(ExtractFileDir(c.path), c.dir) << c.path;
    EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
    EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
  }
  EXPECT_EQ(ChangeFileExt("/a.b/c", ".rtf"), "/a.b/c.rtf");
  EXPECT_EQ(ChangeFileExt("x.doc", ".rtf"), "x.rtf");
  EXPECT_EQ(ChangeFileExt("x.doc", ""), "x");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
  EXPECT_EQ(ExpandFileName("/a/./b/../c"), "/a/c");
  EXPECT_EQ(ExpandFileName("/../x"), "/x");
  EXPECT_EQ(ExpandFileName("rel"), IncludeTrailingPathDelimiter(GetCurrentDir()) + "rel");
}

TEST(FileUtils, FilesAndFolders) {
  TempDir dir;
  std::string deep = dir / "a/b/c";
  EXPECT_TRUE(ForceDirectories(deep));
  EXPECT_TRUE(DirectoryExists(deep));
  EXPECT_FALSE(FileExists(deep));
  WriteAll(dir / "f", "1");
  WriteAll(dir / "g", "2");
  EXPECT_TRUE(FileExists(dir / "f"));
  EXPECT_FALSE(RenameFile(dir / "f", dir / "g"));  // an existing target is not replaced
  EXPECT_EQ(ReadAll(dir / "g"), "2");
  EXPECT_TRUE(RenameFile(dir / "f", dir / "h"));
  EXPECT_FALSE(FileExists(dir / "f"));
  EXPECT_TRUE(DeleteFile(dir / "h"));
  EXPECT_FALSE(DeleteFile(dir / "h"));
  EXPECT_FALSE(DeleteFile(deep));
}

// Names that stay in their folder, and files that lie in a folder once links are followed.
TEST(FileUtils, NamesAndFilesInsideAFolder) {
  const std::pair<const char*, bool> names[] = {
      {"a.png", true},       {"sub/a.png", true},    {"sub\\a.png", true}, {"sub/../a.png", true},
      {"./a.png", true},     {"../a.png", false},    {"sub/../../a.png", false},
      {"..\\a.png", false}, {"/tmp/a.png", false},  {"\\a.png", false},   {"C:\\a.png", false},
      {"file:///a.png", false}, {"", false},
  };
  for (const auto& [name, inside] : names) EXPECT_EQ(IsContainedRelativePath(name), inside) << name;
  TempDir root;
  ASSERT_TRUE(ForceDirectories(root / "base/sub"));
  ASSERT_TRUE(ForceDirectories(root / "bas"));
  WriteAll(root / "base/sub/in", "1");
  WriteAll(root / "out", "2");
  std::filesystem::create_symlink(root / "out", root / "base/link");
  std::filesystem::create_symlink(root / "base/sub", root / "base/dirlink");
  EXPECT_TRUE(FileInsideFolder(root / "base", root / "base/sub/in"));
  EXPECT_TRUE(FileInsideFolder(root / "base/", root / "base/dirlink/in"));
  EXPECT_FALSE(FileInsideFolder(root / "base", root / "base/link"));
  EXPECT_FALSE(FileInsideFolder(root / "base", root / "base/../out"));
  EXPECT_FALSE(FileInsideFolder(root / "base", root / "base"));
  EXPECT_FALSE(FileInsideFolder(root / "base", root / "base/missing"));
  EXPECT_FALSE(FileInsideFolder(root / "bas", root / "base/sub/in")) << "a folder whose name begins the other's";
  EXPECT_FALSE(FileInsideFolder("", "in"));
}

TEST(FileUtils, FileIsReadOnly) {
  TempDir dir;
  std::string file = dir / "lib.zlk";
  EXPECT_FALSE(FileIsReadOnly(file));  // no such file
  WriteAll(file, "x");
  EXPECT_FALSE(FileIsReadOnly(file));
  ::chmod(file.c_str(), 0444);
  EXPECT_TRUE(FileIsReadOnly(file));  // also for a user whom permissions do not stop
  ::chmod(file.c_str(), 0644);
  EXPECT_FALSE(FileIsReadOnly(file));
}

// What keeps a file from being written, as the person is told: a folder of its name, a
// read-only file (through a symbolic link too), a missing folder; a new or writable file nothing.
TEST(FileUtils, FileWriteBlockSaysWhatStandsInTheWay) {
  TempDir dir;
  const std::string file = dir / "lib.zlk";
  EXPECT_EQ(FileWriteBlock(file), TWriteBlock::Nothing);  // a new file
  WriteAll(file, "x");
  EXPECT_EQ(FileWriteBlock(file), TWriteBlock::Nothing);
  ::chmod(file.c_str(), 0444);
  EXPECT_EQ(FileWriteBlock(file), TWriteBlock::ReadOnlyFile);
  std::filesystem::create_symlink(file, dir / "link.zlk");
  EXPECT_EQ(FileWriteBlock(dir / "link.zlk"), TWriteBlock::ReadOnlyFile);
  ::chmod(file.c_str(), 0644);
  std::filesystem::create_directory(dir / "lib.mbb");
  EXPECT_EQ(FileWriteBlock(dir / "lib.mbb"), TWriteBlock::IsFolder);
  EXPECT_EQ(FileWriteBlock(dir / "gone/lib.zlk"), TWriteBlock::FolderMissing);
}

TEST(FileUtils, FileUrlsEncodeWhatAUrlCannotHold) {
  EXPECT_EQ(FileUrl("/tmp/kx-convert-Ab9_x.y~/profile"), "file:///tmp/kx-convert-Ab9_x.y~/profile");
  EXPECT_EQ(FileUrl("/tmp/a b/%#?;\xe5\x90\x88"), "file:///tmp/a%20b/%25%23%3F%3B%E5%90%88");
}

TEST(FileUtils, LocalPathMatchesCaseInsensitively) {
  TempDir dir;
  ForceDirectories(dir / "Symbols/Sub");
  WriteAll(dir / "Symbols/Sub/Chinese.ini", "");
  struct {
    std::string given;
    std::string local;
  } cases[] = {
      {dir.Path() + "\\symbols\\SUB\\chinese.INI", dir / "Symbols/Sub/Chinese.ini"},
      {dir.Path() + "\\Symbols\\Sub\\Chinese.ini", dir / "Symbols/Sub/Chinese.ini"},
      // From the first component that matches nothing on, the rest is kept as given.
      {dir.Path() + "\\SYMBOLS\\none\\SUB", dir / "Symbols/none/SUB"},
      {dir.Path() + "\\symbols\\sub\\", dir / "Symbols/Sub/"},
  };
  for (const auto& c : cases) EXPECT_EQ(LocalPath(c.given), c.local) << c.given;
}

TEST(FileUtils, AtomicWriteReplacesOrLeavesTheOldFile) {
  TempDir dir;
  std::string file = dir / "lib.zlk";
  WriteAll(file, "old content");
  ::chmod(file.c_str(), 0640);

  WriteFileAtomic(file, std::string("new content"));
  EXPECT_EQ(ReadAll(file), "new content");
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // The writer fails half-way: the old file stays and no temporary file is left.
  EXPECT_THROW(WriteFileAtomic(file,
                               [](TStream& s) {
                                 s.WriteBuffer("partial", 7);
                                 throw EWriteError("disk full");
                               }),
               EWriteError);
  EXPECT_EQ(ReadAll(file), "new content");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1);

  // A folder that does not exist: EFCreateError, naming the file.
  try {
    WriteFileAtomic(dir / "missing/x", std::string("x"));
    FAIL();
  } catch (const EFCreateError& e) {
    EXPECT_NE(e.Message.find("Cannot create file \"" + dir / "missing/x" + "\""), std::string::npos);
  }

  // Written piece by piece: the old file stays until the commit; one dropped uncommitted leaves
  // it and no temporary file.
  {
    TAtomicFile pieces(file);
    pieces.Stream().WriteBuffer("piece ", 6);
    pieces.Stream().WriteBuffer("by piece", 8);
    EXPECT_EQ(ReadAll(file), "new content");
    pieces.Commit();
  }
  EXPECT_EQ(ReadAll(file), "piece by piece");
  {
    TAtomicFile dropped(file);
    dropped.Stream().WriteBuffer("lost", 4);
  }
  EXPECT_EQ(ReadAll(file), "piece by piece");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1);

  // Pieces, seeks and pieces larger than the stream gathers, mixed (a writer that goes back to fill
  // in a size): each lands where it was written.
  {
    const std::string large(100000, 'L');
    TAtomicFile patched(file);
    patched.Stream().WriteBuffer("aaaa", 4);
    patched.Stream().Seek(1, soBeginning);
    patched.Stream().WriteBuffer("b", 1);
    EXPECT_EQ(patched.Stream().Seek(0, soEnd), 4);
    patched.Stream().WriteBuffer(large.data(), Integer(large.size()));
    patched.Stream().WriteBuffer("c", 1);
    EXPECT_EQ(patched.Stream().GetSize(), Int64(5 + large.size()));
    patched.Commit();
    EXPECT_EQ(ReadAll(file), "abaa" + large + "c");
  }

  // Through a symbolic link the target is replaced and the link kept.
  std::filesystem::create_symlink(file, dir / "link");
  WriteFileAtomic(dir / "link", std::string("via link"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
  EXPECT_EQ(ReadAll(file), "via link");
}

// A file reads whole, whatever its size (none, less than a read step, many steps) and whether
// its size is known beforehand (a system file gives 0); a folder or a missing file does not read.
TEST(FileUtils, FilesReadWholeAndFoldersDoNot) {
  TempDir dir;
  std::string big;
  for (int i = 0; i < 300000; ++i) big += char('a' + i % 26);
  for (const std::string& content : {std::string(), std::string("x"), std::string(4097, '\0'), big}) {
    WriteAll(dir / "f", content);
    EXPECT_EQ(ReadFileBytes(dir / "f"), content) << content.size();
  }
  const std::string status = ReadFileBytes("/proc/self/status");
  EXPECT_NE(status.find("Name:"), std::string::npos);
  EXPECT_EQ(status.back(), '\n');
  EXPECT_THROW(ReadFileBytes(dir.Path()), EFOpenError);
  EXPECT_THROW(ReadFileBytes(dir / "missing"), EFOpenError);

  // Read again and again into one string, whose room is then larger or smaller than the file.
  std::string again;
  for (const std::string& content : {big, std::string("x"), std::string(), std::string(4097, '\0'), big, big + "y"}) {
    WriteAll(dir / "f", content);
    ReadFileBytes(dir / "f", again);
    EXPECT_EQ(again, content) << content.size();
  }
  ReadFileBytes("/proc/self/status", again);
  EXPECT_NE(again.find("Name:"), std::string::npos);
  EXPECT_EQ(again.back(), '\n');
  EXPECT_THROW(ReadFileBytes(dir.Path(), again), EFOpenError);
  // A pipe has no offsets: it is read to its end whatever room the string has.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  std::thread writer([&] {
    std::ofstream pipe(dir / "pipe", std::ios::binary);
    pipe << "first part" << std::flush;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pipe << big;
  });
  again.assign(100, 'z');
  ReadFileBytes(dir / "pipe", again);
  writer.join();
  EXPECT_EQ(again, "first part" + big);
}
