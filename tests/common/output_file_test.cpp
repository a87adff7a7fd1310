/*
 * Checks OutputFile, which gathers what is written in a temporary file beside the target and puts
 * it in place only on commit. The order is Open, Write, then Commit, or CommitAs when an existing
 * file must be kept and another name tried. Until then the target stays as it was, and an object
 * that fails or is dropped leaves no trace. The tests verify this by comparing the file's bytes
 * and the full list of names in the folder.
 */
#include "common/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/fault_hook.h"
#include "support/paths.h"

namespace sorvalen {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::WriteFileBytes;

// Each test gets a folder of its own, so Names() can be compared with an exact set and a forgotten
// temporary file shows up. TearDown clears the injected failures.
class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { fault::Reset(); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // Every name in the folder, hidden temporary files included.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }
  std::string dir_;
};

TEST_F(OutputFileTest, NameChecks) {
  struct Case {
    std::string name;
    bool fine;
  };
  // Only "." and ".." are special to the file system, so "..." is an ordinary name. The last row
  // passes its length, because otherwise the string would end at the NUL and be the valid name
  // "a".
  const Case cases[] = {
      {"TILTB.TBD", true},
      {"ITILTB_01.TBD", true},
      {"...", true},
      {"TILTB...TBD", true},
      {"", false},
      {".", false},
      {"..", false},
      {"a/b", false},
      {"TILTB/../x.TBD", false},
      {std::string("a\0b", 3), false},
  };
  for (const Case& c : cases) {
    // CheckName returns an error text, and an empty one means the name is accepted.
    EXPECT_EQ(OutputFile::CheckName(c.name).empty(), c.fine) << c.name;
  }
  std::string folder, name;
  EXPECT_EQ(OutputFile::SplitPath("out/x.asice", folder, name), "");
  EXPECT_EQ(folder, "out");
  EXPECT_EQ(name, "x.asice");
  // The folder of "/x" is the root, while a bare "x" has an empty folder; the two must not be
  // mixed up.
  EXPECT_EQ(OutputFile::SplitPath("/x", folder, name), "");
  EXPECT_EQ(folder, "/");
  EXPECT_EQ(OutputFile::SplitPath("x", folder, name), "");
  EXPECT_EQ(folder, "");
  EXPECT_EQ(OutputFile::SplitPath("out/", folder, name), "No file name given: out/");
  EXPECT_EQ(OutputFile::SplitPath("", folder, name), "No file name given");
  // The NUL is shown as \x00 in the message, where a raw one could cut the text short.
  EXPECT_NE(OutputFile::SplitPath(std::string("out\0/x", 6), folder, name).find("out\\x00/x"),
            std::string::npos);
}

TEST_F(OutputFileTest, ReplacesAnEarlierFileWholeAndKeepsItsPermissions) {
  // Longer than "new", and with a mode set by hand, so that leftover content or a default mode
  // would be noticed.
  WriteFileBytes(Path("f.txt"), "earlier content, longer than the new one");
  ::chmod(Path("f.txt").c_str(), 0640);
  OutputFile out;
  ASSERT_TRUE(out.Open(Path("f.txt"), OutputFile::Existing::kReplace)) << out.m_error;
  // Open has not touched the target: readers still see the earlier content until Commit.
  EXPECT_EQ(ReadFileBytes(Path("f.txt")), "earlier content, longer than the new one");
  ASSERT_TRUE(out.Write("new"));
  ASSERT_TRUE(out.Write(std::string(200000, 'x')));  // past the buffer
  ASSERT_TRUE(out.Commit()) << out.m_error;
  EXPECT_EQ(ReadFileBytes(Path("f.txt")), "new" + std::string(200000, 'x'));
  struct stat st {};
  ASSERT_EQ(::stat(Path("f.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(Names(), std::set<std::string>{"f.txt"});
}

// Each failing step leaves the earlier file byte for byte and no temporary file.
TEST_F(OutputFileTest, FailureLeavesTheEarlierFileUntouched) {
  // %P stands for the target path, so the messages must name that and not the temporary file. A
  // failed sync is reported as a write error.
  const struct {
    const char* hook;
    const char* error;
  } cases[] = {
      {"file.open", "Cannot open %P: Input/output error"},
      {"file.write", "Cannot write %P: Input/output error"},
      {"file.sync", "Cannot write %P: No space left on device"},
      {"file.close", "Cannot close %P: Input/output error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hook);
    WriteFileBytes(Path("f.txt"), "earlier\r\n");
    fault::ScopedFailure fail(c.hook);
    OutputFile out;
    // The chain stops at the first step that fails, so each hook ends it at a different point, and
    // the same checks on the folder follow.
    const bool ok = out.Open(Path("f.txt"), OutputFile::Existing::kReplace) && out.Write("later") &&
                    out.Commit();
    EXPECT_FALSE(ok);
    std::string want = c.error;
    want.replace(want.find("%P"), 2, Path("f.txt"));
    EXPECT_EQ(out.m_error, want);
    EXPECT_EQ(ReadFileBytes(Path("f.txt")), "earlier\r\n");
    EXPECT_EQ(Names(), std::set<std::string>{"f.txt"});
  }
}

TEST_F(OutputFileTest, LinkAtTheNameIsRefusedAndNotFollowed) {
  WriteFileBytes(Path("victim"), "victim");
  fs::create_symlink(Path("victim"), Path("f.txt"));
  // This link points at nothing. Following it would create "nowhere", which the list of names at
  // the end would reveal.
  fs::create_symlink(Path("nowhere"), Path("g.txt"));
  for (const char* name : {"f.txt", "g.txt"}) {
    OutputFile out;
    EXPECT_FALSE(out.Open(Path(name), OutputFile::Existing::kReplace));
    EXPECT_EQ(out.m_error, "Refusing to write through a symbolic link: " + Path(name));
  }
  EXPECT_EQ(ReadFileBytes(Path("victim")), "victim");
  EXPECT_EQ(Names(), (std::set<std::string>{"f.txt", "g.txt", "victim"}));
}

// Another writer's file placed between Open and Commit wins; this one is discarded and says so.
TEST_F(OutputFileTest, TargetCreatedOrReplacedMeanwhileFails) {
  // Covers both starting points: no file at the name when Open runs, and a file that is exchanged
  // afterwards.
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "replaced" : "created");
    fs::remove(Path("f.txt"));
    if (earlier) WriteFileBytes(Path("f.txt"), "earlier");
    OutputFile out;
    ASSERT_TRUE(out.Open(Path("f.txt"), OutputFile::Existing::kReplace));
    ASSERT_TRUE(out.Write("mine"));
    WriteFileBytes(Path("other"), "theirs");
    // The rename puts a different file at the name in one step, so a check that something still
    // exists there would not notice the exchange.
    fs::rename(Path("other"), Path("f.txt"));
    EXPECT_FALSE(out.Commit());
    EXPECT_EQ(out.m_error,
              "Another writer created or replaced the file meanwhile; it is kept and nothing was "
              "written: " +
                  Path("f.txt"));
    EXPECT_EQ(ReadFileBytes(Path("f.txt")), "theirs");
    EXPECT_EQ(Names(), std::set<std::string>{"f.txt"});
  }
}

TEST_F(OutputFileTest, KeepModeNeverReplacesAndMovesOnToTheNextName) {
  WriteFileBytes(Path("p.txt"), "earlier");
  // A dangling link also occupies its name: fs::exists would call it absent, yet CommitAs has to
  // answer kTaken.
  fs::create_symlink(Path("nowhere"), Path("p_1.txt"));
  OutputFile out;
  ASSERT_TRUE(out.Open(Path("p.txt"), OutputFile::Existing::kKeep));
  ASSERT_TRUE(out.Write("part"));
  // kTaken is no failure. The written content stays ready, and the caller may try the next name
  // with the same object.
  EXPECT_EQ(out.CommitAs(Path("p.txt")), OutputFile::Placed::kTaken);
  EXPECT_EQ(out.CommitAs(Path("p_1.txt")), OutputFile::Placed::kTaken);
  EXPECT_EQ(out.CommitAs(Path("p_2.txt")), OutputFile::Placed::kDone) << out.m_error;
  // path() follows the name that was finally used, not the one given to Open.
  EXPECT_EQ(out.path(), Path("p_2.txt"));
  EXPECT_EQ(ReadFileBytes(Path("p.txt")), "earlier");
  EXPECT_EQ(ReadFileBytes(Path("p_2.txt")), "part");
  EXPECT_FALSE(fs::exists(Path("nowhere")));
  EXPECT_EQ(Names(), (std::set<std::string>{"p.txt", "p_1.txt", "p_2.txt"}));
  // Another folder is no next name.
  OutputFile other;
  ASSERT_TRUE(other.Open(Path("q.txt"), OutputFile::Existing::kKeep));
  // The new name must lie in the folder given to Open. Here the result is kFailed, not kTaken, so
  // a caller that tries names in a loop has to stop.
  EXPECT_EQ(other.CommitAs("/tmp/q.txt"), OutputFile::Placed::kFailed);
  EXPECT_FALSE(fs::exists(Path("q.txt")));
}

// The temporary name beside a name of the longest length a folder takes still fits.
TEST_F(OutputFileTest, LongestFileNameIsWritten) {
  // 255 bytes is the longest name on common Linux file systems, so a temporary name made by
  // lengthening the target's would be refused.
  const std::string name(255, 'n');
  OutputFile out;
  ASSERT_TRUE(out.Open(Path(name), OutputFile::Existing::kReplace)) << out.m_error;
  ASSERT_TRUE(out.Write("x"));
  ASSERT_TRUE(out.Commit()) << out.m_error;
  EXPECT_EQ(Names(), std::set<std::string>{name});
}

// Leaving the block without a Commit makes the destructor remove the temporary file.
TEST_F(OutputFileTest, UncommittedFileLeavesNothing) {
  {
    OutputFile out;
    ASSERT_TRUE(out.Open(Path("f.txt"), OutputFile::Existing::kReplace));
    ASSERT_TRUE(out.Write("never placed"));
  }
  EXPECT_TRUE(Names().empty());
}

}  // namespace
}  // namespace sorvalen
