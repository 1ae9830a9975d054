/*
 * Checks the exact bytes RecordWriter produces and that a target stays as it was until Commit.
 * Write runs a body on a new writer, commits and returns the target's bytes, so the format tests
 * compare whole files. Other tests drive a writer directly to abandon it, have it refused or make
 * it fail, then look at the old contents and at the names in the directory, where a leftover
 * temporary file would show. Order matters within a writer: text and numbers advance the column
 * that the next zone gap pads from, and Commit comes last.
 */
#include "recordfile/record_writer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "base/number_text.h"
#include "record_test_util.h"
#include "recordfile/record_reader.h"
#include "recordfile/syscalls.h"
#include "support/test_support.h"

namespace velk {
namespace {

namespace fs = std::filesystem;
using test::ErrorOf;

// The mask drops the file type but keeps the set-id and sticky bits, so a comparison also fails
// when one of those is set unexpectedly.
mode_t ModeOf(const fs::path& p) {
  struct stat st;
  EXPECT_EQ(stat(p.c_str(), &st), 0);
  return st.st_mode & 07777;
}

class WriterTest : public ::testing::Test {
 protected:
  void TearDown() override { sys::DisarmFaults(); }
  std::string Write(const std::function<void(RecordWriter&)>& body, std::string_view name = "out.dat") {
    RecordWriter w(dir.path(), name);
    body(w);
    w.Commit();
    // Reads Target, not the name passed in, because an existing file may be stored under another
    // spelling.
    return test::ReadBytes(w.Target());
  }
  test::TempDir dir;
};

TEST_F(WriterTest, NumberLinesAreByteExact) {
  EXPECT_EQ(Write([](RecordWriter& w) {
              for (double v : {0.0, 15.0, -1.0, 19200.0}) w.WriteNumberLine(v, SingleDigits);
              // The same value under two digit limits: seven significant digits round it to
              // 1.234568E+7, while StatDigits writes all eight. A number that is not negative has
              // a blank where the minus would stand.
              w.WriteNumberLine(12345678, SingleDigits);
              w.WriteNumberLine(12345678, StatDigits);
              w.WriteNumberLine(-2147483648.0, StatDigits);
            }),
            " 0 \r\n 15 \r\n-1 \r\n 19200 \r\n 1.234568E+7 \r\n 12345678 \r\n-2147483648 \r\n");
}

TEST_F(WriterTest, ZoneGapPadsToTheNextMultipleOf14) {
  std::string bytes = Write([](RecordWriter& w) {
    w.WriteNumber(15, SingleDigits);
    w.WriteZoneGap();
    w.WriteNumber(-1, SingleDigits);
    w.EndRecordLine();
  });
  EXPECT_EQ(bytes, " 15           -1 \r\n");
  // The 15 with its blanks fills 4 columns, the gap adds 10 to reach 14, and the -1 with its blank
  // takes 3 more, which puts the CR LF at 17.
  EXPECT_EQ(bytes.find("\r\n"), 17u);
  EXPECT_EQ(bytes.find('-'), 14u);  // column 15 counted from 1

  EXPECT_EQ(Write([](RecordWriter& w) {
              w.WriteZoneGap();  // column 0: a whole zone
              w.WriteText("x");
              w.EndRecordLine();
              w.WriteText(std::string(13, 'a'));
              w.WriteZoneGap();  // column 13: one blank
              w.WriteZoneGap();  // column 14: a whole zone again
              w.WriteText("b\r");
              w.WriteText("\ncd");  // a CR LF split across two writes
              // The CR LF set the column back to 0 even though it came in two writes, so cd ends
              // at column 2 and the gap is 12 blanks.
              w.WriteZoneGap();
              w.EndRecordLine();
            }),
            std::string(14, ' ') + "x\r\n" + std::string(13, 'a') + std::string(15, ' ') + "b\r\ncd" +
                std::string(12, ' ') + "\r\n");
}

TEST_F(WriterTest, TextIsWrittenUnchangedAndEmptyTextIsJustTheLineEnd) {
  EXPECT_EQ(Write([](RecordWriter& w) {
              w.WriteTextLine("");
              w.WriteTextLine("a, \"b\"  ");
            }),
            "\r\na, \"b\"  \r\n");
  // Reading the file back shows that commas, quotes and trailing blanks survive a round trip,
  // provided the line is read as a line field.
  RecordReader r(dir.path(), "out.dat");
  EXPECT_EQ(r.ReadLineField(), "");
  EXPECT_EQ(r.ReadLineField(), "a, \"b\"  ");
  EXPECT_TRUE(r.AtEndOfFile());
}

TEST_F(WriterTest, NothingChangesUntilCommitAndAnAbandonedWriterLeavesNoTrace) {
  test::WriteBytes(dir.path() / "keep.dat", "old\r\n");
  {
    RecordWriter w(dir.path(), "keep.dat");
    w.WriteTextLine(std::string(200000, 'n'));  // more than one buffer's worth
    // With this much text, a writer that worked directly on the target would already have changed
    // it by now.
    EXPECT_EQ(test::ReadBytes(dir.path() / "keep.dat"), "old\r\n");
  }
  EXPECT_EQ(test::ReadBytes(dir.path() / "keep.dat"), "old\r\n");
  EXPECT_EQ(test::NamesIn(dir.path()), std::vector<std::string>{"keep.dat"});
  {
    // A name that did not exist before must not appear either when its writer is dropped without
    // Commit.
    RecordWriter w(dir.path(), "fresh.dat");
    w.WriteTextLine("x");
  }
  EXPECT_EQ(test::NamesIn(dir.path()), std::vector<std::string>{"keep.dat"});
}

TEST_F(WriterTest, RewritesAnExistingNameWhateverItsCase) {
  test::WriteBytes(dir.path() / "PLAYER.DAT", "old\r\n");
  RecordWriter w(dir.path(), "player.dat");
  w.WriteTextLine("new");
  w.Commit();
  EXPECT_EQ(w.Target(), dir.path() / "PLAYER.DAT");
  EXPECT_EQ(test::ReadBytes(dir.path() / "PLAYER.DAT"), "new\r\n");
  // One name remains: the rewrite went to the stored spelling and did not add a second file beside
  // it.
  EXPECT_EQ(test::NamesIn(dir.path()), std::vector<std::string>{"PLAYER.DAT"});
}

// A new file takes its directory's read and write bits, whatever the
// umask: the account that owns the game directory can write what the
// editor leaves there.
TEST_F(WriterTest, KeepsPermissionBitsAndGivesNewFilesTheDirectorysMode) {
  test::WriteBytes(dir.path() / "a.dat", "old\r\n");
  chmod((dir.path() / "a.dat").c_str(), 0640);
  Write([](RecordWriter& w) { w.WriteTextLine("new"); }, "a.dat");
  EXPECT_EQ(ModeOf(dir.path() / "a.dat"), 0640u);

  // A umask of 077 would strip all group and other bits, so a result such as 0664 shows that it
  // had no say. It belongs to the whole process and is put back after the loop.
  const mode_t mask = umask(077);
  // The expected mode is the directory's masked with 0666: 0711 gives 0600 and 02750 gives 0640,
  // so execute, sticky and set-group-id bits are not passed on.
  for (auto [dirMode, fileMode] : {std::pair<mode_t, mode_t>{0755, 0644},
                                   {0775, 0664},
                                   {0700, 0600},
                                   {0711, 0600},
                                   {01777, 0666},
                                   {02750, 0640}}) {
    ASSERT_EQ(chmod(dir.path().c_str(), dirMode), 0);
    // Without this, later rounds would rewrite an existing file, which keeps its own mode, and the
    // directory's new mode would go untested.
    fs::remove(dir.path() / "b.dat");
    Write([](RecordWriter& w) { w.WriteTextLine("new"); }, "b.dat");
    EXPECT_EQ(ModeOf(dir.path() / "b.dat"), fileMode) << std::oct << dirMode;
  }
  umask(mask);
  chmod(dir.path().c_str(), 0700);
}

// As root, a new file belongs to the owner and group of the directory it
// is made in, not to root.
TEST_F(WriterTest, NewFilesBelongToTheDirectorysOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  ASSERT_EQ(chown(dir.path().c_str(), 65534, 65534), 0);
  Write([](RecordWriter& w) { w.WriteTextLine("new"); }, "b.dat");
  struct stat st {};
  ASSERT_EQ(stat((dir.path() / "b.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
}

TEST_F(WriterTest, SymbolicLinkStaysAndItsFileIsReplaced) {
  fs::create_directory(dir.path() / "real");
  test::WriteBytes(dir.path() / "real" / "data.dat", "old\r\n");
  fs::create_symlink("real/data.dat", dir.path() / "link.dat");
  // The lookup ignores case for the link's name too, then follows the link: the new bytes go to
  // real/data.dat and the link itself is not replaced.
  Write([](RecordWriter& w) { w.WriteTextLine("new"); }, "LINK.DAT");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.path() / "link.dat")));
  EXPECT_EQ(test::ReadBytes(dir.path() / "real" / "data.dat"), "new\r\n");
  EXPECT_EQ(test::NamesIn(dir.path() / "real"), std::vector<std::string>{"data.dat"});
}

TEST_F(WriterTest, RefusesReadOnlyFilesDirectoriesAndMissingDirectories) {
  // No write bits count as read-only even for root.
  test::WriteBytes(dir.path() / "ro.dat", "old\r\n");
  chmod((dir.path() / "ro.dat").c_str(), 0444);
  // The refusal comes from the constructor, before a body could write anything.
  EXPECT_EQ(ErrorOf([&] { RecordWriter w(dir.path(), "RO.DAT"); }), PathFileAccessError);
  EXPECT_EQ(test::ReadBytes(dir.path() / "ro.dat"), "old\r\n");

  fs::create_directory(dir.path() / "sub");
  // For a writer a directory of that name is an access error, whereas a reader reports it as a
  // file not found.
  EXPECT_EQ(ErrorOf([&] { RecordWriter w(dir.path(), "sub"); }), PathFileAccessError);
  EXPECT_EQ(ErrorOf([&] { RecordWriter w(dir.path(), "nodir/x.dat"); }), PathNotFound);
  EXPECT_EQ(test::NamesIn(dir.path()), (std::vector<std::string>{"ro.dat", "sub"}));
}

TEST_F(WriterTest, FullDiskIsError61AndKeepsTheOldFile) {
  test::WriteBytes(dir.path() / "p.dat", "old\r\n");
  sys::ArmFault({sys::Call::Write, 1, ENOSPC, true});
  // Construction, writing and Commit are all inside the action, because a line this short may stay
  // buffered until Commit makes the first write call.
  EXPECT_EQ(ErrorOf([&] {
              RecordWriter w(dir.path(), "p.dat");
              w.WriteTextLine("new");
              w.Commit();
            }),
            DiskFull);
  EXPECT_EQ(test::ReadBytes(dir.path() / "p.dat"), "old\r\n");
  EXPECT_EQ(test::NamesIn(dir.path()), std::vector<std::string>{"p.dat"});
}

// A file-size limit (ulimit -f) with SIGXFSZ ignored, as the program does:
// the write past the limit fails with EFBIG, which is error 61 like a full
// disk, and no temporary file is left. In a child, which the limit and the
// ignored signal must not outlive.
TEST_F(WriterTest, FileSizeLimitIsError61AndLeavesNothing) {
  test::WriteBytes(dir.path() / "p.dat", "old\r\n");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    int number = ErrorOf([&] {
      RecordWriter w(dir.path(), "p.dat");
      // 20000 bytes cannot fit under the limit of 4096, so the failure comes at the latest in
      // Commit.
      w.WriteText(std::string(20000, 'x'));
      w.Commit();
    });
    // The exit status carries the error number to the parent, 0 meaning that nothing failed.
    // Leaving by _exit also keeps the child from running the rest of the test and destroying dir,
    // which the parent still needs.
    _exit(number);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit status to compare; a SIGXFSZ that was not ignored would
  // show here.
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), DiskFull);
  EXPECT_EQ(test::ReadBytes(dir.path() / "p.dat"), "old\r\n");
  EXPECT_EQ(test::NamesIn(dir.path()), std::vector<std::string>{"p.dat"});
}

}  // namespace
}  // namespace velk
