/*
 * Checks cFile, a line-based text file that converts between UTF-8 in memory and a single-byte
 * encoding on disk. A test opens a file in a folder of its own, writes or reads lines, closes it,
 * and then compares the raw bytes or the error text. OpenFile's two flags choose the mode: the
 * first writes afresh, the second appends, and neither reads. Failures that are hard to provoke
 * are injected through named fault hooks.
 */
#include "common/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/fault_hook.h"
#include "support/paths.h"

namespace sorvalen {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// The folder is named after the running test, which keeps the tests' files apart. TearDown clears
// the fault hooks so that an injected failure cannot reach the next test.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { fault::Reset(); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
};

// On an object that was never opened, reading, writing and closing do nothing and set no error.
// Reading past the end of an open file does set one.
TEST_F(FileTest, FreshObjectIsClosed) {
  cFile f;
  EXPECT_TRUE(f.IsEof());
  EXPECT_EQ(f.ReadLine(), "");
  EXPECT_EQ(f.m_error, "");
  f.WriteLine("nothing");
  EXPECT_TRUE(f.Closefile());
  EXPECT_EQ(f.m_error, "");
}

// In Windows-1252 "ÆØÅ" is C6 D8 C5 and the euro sign 80. A character the encoding lacks becomes
// "?" and does not count as a write error.
TEST_F(FileTest, WritesWindows1252WithCrLf) {
  cFile f;
  ASSERT_TRUE(f.OpenFile(Path("out.txt"), true, false)) << f.m_error;
  f.WriteLine("ÆØÅ 5€");
  f.WriteLine("");
  f.WriteLine("漢");
  EXPECT_TRUE(f.Closefile());
  EXPECT_EQ(ReadFileBytes(Path("out.txt")), "\xC6\xD8\xC5 5\x80\r\n\r\n?\r\n");
  EXPECT_FALSE(f.HadWriteError());
}

// One object serves several files in turn, each open following a close.
TEST_F(FileTest, OutputTruncatesAndAppendKeeps) {
  WriteFileBytes(Path("a.txt"), "old1\r\nold2\r\n");
  cFile f;
  ASSERT_TRUE(f.OpenFile(Path("a.txt"), false, true));
  f.WriteLine("new");
  f.Closefile();
  EXPECT_EQ(ReadFileBytes(Path("a.txt")), "old1\r\nold2\r\nnew\r\n");
  ASSERT_TRUE(f.OpenFile(Path("a.txt"), true, false));
  f.WriteLine("only");
  f.Closefile();
  EXPECT_EQ(ReadFileBytes(Path("a.txt")), "only\r\n");
  // Append creates a missing file.
  ASSERT_TRUE(f.OpenFile(Path("b.txt"), false, true));
  f.Closefile();
  EXPECT_TRUE(cFile::FileExist(Path("b.txt")));
}

TEST_F(FileTest, ReadsLfAndCrLfLinesThenFailsPastEnd) {
  // Covers both line ends, a lone CR that stays inside its line, an empty line and a last line
  // without a line end.
  WriteFileBytes(Path("in.txt"), "one\r\ntwo\nthr\ree\r\n\r\n\xC6\x80 last");
  cFile f;
  ASSERT_TRUE(f.OpenFile(Path("in.txt"), false, false));
  const char* want[] = {"one", "two", "thr\ree", "", "Æ€ last"};
  for (const char* w : want) {
    EXPECT_FALSE(f.IsEof());
    EXPECT_EQ(f.ReadLine(), w);
  }
  // The end is known as soon as the last line is read, but the error comes only with one read
  // more. A loop on IsEof therefore ends with m_error empty.
  EXPECT_TRUE(f.IsEof());
  EXPECT_EQ(f.m_error, "");
  EXPECT_EQ(f.ReadLine(), "");
  EXPECT_EQ(f.m_error, "Input past end of file");
  f.Closefile();
  // Closed: reads and writes do nothing, a second close does nothing.
  EXPECT_TRUE(f.IsEof());
  EXPECT_EQ(f.ReadLine(), "");
  f.WriteLine("x");
  EXPECT_TRUE(f.Closefile());
  // 5 + 4 + 8 + 2 + 7 bytes as first written, so the WriteLine after the close added nothing.
  EXPECT_EQ(ReadFileBytes(Path("in.txt")).size(), 26u);
}

TEST_F(FileTest, Latin1ReadingKeepsC1Bytes) {
  WriteFileBytes(Path("in.txt"), "\x80\r\n");
  cFile f;
  // Set before the open. Byte 80 then reads as the control character U+0080 and not as the euro
  // sign of the default encoding.
  f.encoding = Encoding::kIso8859_1;
  ASSERT_TRUE(f.OpenFile(Path("in.txt"), false, false));
  EXPECT_EQ(f.ReadLine(), "\u0080");
}

TEST_F(FileTest, OpenFailures) {
  struct Case {
    std::string name;
    bool output;
    std::string want_error;
  };
  // The system lets a folder or /dev/null be opened for reading, so those refusals need a check of
  // what kind of file it is. A pipe opened for writing without waiting fails by itself when nobody
  // reads it.
  const Case cases[] = {
      {Path("missing.txt"), false,
       "Cannot open " + Path("missing.txt") + ": No such file or directory"},
      {Path("nodir/x.txt"), true,
       "Cannot open " + Path("nodir/x.txt") + ": No such file or directory"},
      {dir_, false, "Cannot open " + dir_ + ": Is a directory"},
      {dir_, true, "Cannot open " + dir_ + ": Is a directory"},
      {"", false, "Cannot open : No such file or directory"},
      {"/dev/null", false, "Cannot open /dev/null: Invalid argument"},
      {Path("fifo"), false, "Cannot open " + Path("fifo") + ": Invalid argument"},
      {Path("fifo"), true, "Cannot open " + Path("fifo") + ": No such device or address"},
  };
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);  // no partner: an open must not wait
  for (const auto& c : cases) {
    cFile f;
    EXPECT_FALSE(f.OpenFile(c.name, c.output, false)) << c.name;
    EXPECT_EQ(f.m_error, c.want_error);
    EXPECT_FALSE(f.IsOpen());
    EXPECT_TRUE(f.IsEof());
  }
}

TEST_F(FileTest, ExclusiveCreateRefusesExistingName) {
  cFile f;
  ASSERT_TRUE(f.OpenFileExclusive(Path("x.txt")));
  f.WriteLine("first");
  f.Closefile();
  // The refusal must come before anything is truncated; the last check finds the first content
  // intact.
  EXPECT_FALSE(f.OpenFileExclusive(Path("x.txt")));
  EXPECT_EQ(f.m_error, "Cannot open " + Path("x.txt") + ": File exists");
  EXPECT_FALSE(f.OpenFileExclusive(dir_));
  EXPECT_EQ(ReadFileBytes(Path("x.txt")), "first\r\n");
}

TEST_F(FileTest, FullDiskIsReported) {
  // Linux's /dev/full takes the open and fails writes with "no space left". The test is skipped
  // where the device is absent or not writable.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  cFile f;
  ASSERT_TRUE(f.OpenFile("/dev/full", true, false));
  f.WriteLine("lost");
  EXPECT_FALSE(f.Closefile());
  EXPECT_TRUE(f.HadWriteError());
  EXPECT_EQ(f.m_error, "Cannot write /dev/full: No space left on device");
}

TEST_F(FileTest, InjectedFailures) {
  {
    // Each block holds its own ScopedFailure, so a failure set in one does not act in the next.
    fault::ScopedFailure fail("file.open");
    cFile f;
    EXPECT_FALSE(f.OpenFile(Path("o.txt"), true, false));
    EXPECT_EQ(f.m_error, "Cannot open " + Path("o.txt") + ": Input/output error");
    EXPECT_FALSE(cFile::FileExist(Path("o.txt")));
  }
  {
    fault::ScopedFailure fail("file.write", 1, 1);  // the second line fails
    cFile f;
    ASSERT_TRUE(f.OpenFile(Path("w.txt"), true, false));
    f.WriteLine("a");
    EXPECT_FALSE(f.HadWriteError());
    f.WriteLine("b");
    EXPECT_TRUE(f.HadWriteError());
    EXPECT_TRUE(f.IsOpen());
    // A failed line does not stop later ones: the file ends up with "a" and "c". The failure is
    // remembered, though, and makes Closefile return false.
    f.WriteLine("c");
    EXPECT_FALSE(f.Closefile());
    EXPECT_EQ(f.m_error, "Cannot write " + Path("w.txt") + ": Input/output error");
    EXPECT_EQ(ReadFileBytes(Path("w.txt")), "a\r\nc\r\n");
    // A new open starts clean; the old text stays until a new failure.
    ASSERT_TRUE(f.OpenFile(Path("w.txt"), true, false));
    EXPECT_FALSE(f.HadWriteError());
    EXPECT_TRUE(f.Closefile());
    // OpenFile resets the write-error flag but not the text, so a non-empty m_error does not mean
    // that the latest operation failed.
    EXPECT_EQ(f.m_error, "Cannot write " + Path("w.txt") + ": Input/output error");
  }
  {
    fault::ScopedFailure fail("file.close");
    cFile f;
    ASSERT_TRUE(f.OpenFile(Path("c.txt"), true, false));
    f.WriteLine("a");
    EXPECT_FALSE(f.Closefile());
    EXPECT_EQ(f.m_error, "Cannot close " + Path("c.txt") + ": Input/output error");
    // A failed close still leaves the object closed.
    EXPECT_FALSE(f.IsOpen());
  }
}

TEST_F(FileTest, ExistAndLastSlash) {
  WriteFileBytes(Path("f"), "");
  EXPECT_TRUE(cFile::FileExist(Path("f")));
  // A folder counts as existing, so a true result does not promise a regular file.
  EXPECT_TRUE(cFile::FileExist(dir_));
  EXPECT_FALSE(cFile::FileExist(Path("g")));
  EXPECT_FALSE(cFile::FileExist(""));
  // An empty folder name becomes the root and not the current folder. A backslash is an ordinary
  // character here, so a slash is still added after it.
  EXPECT_EQ(cFile::EnsureLastSlash(""), "/");
  EXPECT_EQ(cFile::EnsureLastSlash("out"), "out/");
  EXPECT_EQ(cFile::EnsureLastSlash("out/"), "out/");
  EXPECT_EQ(cFile::EnsureLastSlash("out\\"), "out\\/");
}

// The inner block ends the object's life without a Closefile, so the line must reach the disk
// through the destructor.
TEST_F(FileTest, DestructorFlushes) {
  {
    cFile f;
    ASSERT_TRUE(f.OpenFile(Path("d.txt"), true, false));
    f.WriteLine("kept");
  }
  EXPECT_EQ(ReadFileBytes(Path("d.txt")), "kept\r\n");
}

}  // namespace
}  // namespace sorvalen
