/*
 * Pins down, byte by byte, how RecordReader cuts a data file into number, string and line fields.
 * Open writes the given bytes to the fixture's temporary directory and puts a fresh reader on
 * them; a test then reads in sequence, and the order matters because a read starts where the one
 * before it stopped. Errors arrive as FatalError: ErrorOf reduces one to its number, while a try
 * block catches it where the line or operation counts too. Armed faults do not belong to the
 * fixture object, so TearDown disarms them for the next test.
 */
#include "recordfile/record_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "base/number_text.h"
#include "record_test_util.h"
#include "recordfile/syscalls.h"
#include "support/test_support.h"

namespace velk {
namespace {

using test::ErrorOf;
namespace fs = std::filesystem;

class ReaderTest : public ::testing::Test {
 protected:
  // The returned reference dies at the next Open, which replaces the reader, so a test with
  // several inputs must finish with one before it opens another.
  RecordReader& Open(std::string_view bytes, std::string_view name = "data.dat") {
    test::WriteBytes(dir.path() / std::string(name), bytes);
    reader = std::make_unique<RecordReader>(dir.path(), name);
    return *reader;
  }
  void TearDown() override { sys::DisarmFaults(); }

  test::TempDir dir;
  // Declared after dir and so destroyed before it: the reader does not outlive the directory
  // object its file lies in.
  std::unique_ptr<RecordReader> reader;
};

TEST_F(ReaderTest, NumberFieldsOfWrittenLines) {
  RecordReader& r = Open(test::CrLf({" 15 ", " 15           -1 ", "", "-2.5 ", "1,2,3", " 19200 "}));
  EXPECT_EQ(r.ReadNumberField(), 15);
  EXPECT_EQ(r.ReadNumberField(), 15);  // the settings line: 15, zone gap, -1
  EXPECT_EQ(r.ReadNumberField(), -1);
  EXPECT_EQ(r.ReadNumberField(), 0);  // an empty line reads as 0 and is consumed
  EXPECT_EQ(r.ReadNumberField(), -2.5);
  EXPECT_EQ(r.ReadNumberField(), 1);
  EXPECT_EQ(r.ReadNumberField(), 2);
  EXPECT_EQ(r.ReadNumberField(), 3);
  // The blank and CR LF behind a number go with it, so the end of the file shows right after 19200
  // is read, not one read later.
  EXPECT_FALSE(r.AtEndOfFile());
  EXPECT_EQ(r.ReadNumberField(), 19200);
  EXPECT_TRUE(r.AtEndOfFile());
  EXPECT_EQ(ErrorOf([&] { r.ReadNumberField(); }), InputPastEnd);
}

TEST_F(ReaderTest, NumberFieldPassesOverTabsAndLineFeeds) {
  // Lines ending in a line feed alone do not end a field: the digits of two
  // lines run together, and nothing is left for a second read.
  RecordReader& r = Open("15\n20\n");
  EXPECT_EQ(r.ReadNumberField(), 1520);
  EXPECT_TRUE(r.AtEndOfFile());
  EXPECT_EQ(ErrorOf([&] { r.ReadNumberField(); }), InputPastEnd);

  RecordReader& s = Open("15\n-1\n");  // the conversion stops at the sign
  // The field is the text 15-1, consumed whole although its value is just 15; the -1 is lost, and
  // the next read finds the end.
  EXPECT_EQ(s.ReadNumberField(), 15);
  EXPECT_EQ(ErrorOf([&] { s.ReadNumberField(); }), InputPastEnd);

  RecordReader& t = Open("1\t2 \t\n 3\r\n");
  // The tab is dropped, so 1 and 2 join into 12. The blank then ends the field, and the tab and
  // line feed before the 3 add nothing to either value.
  EXPECT_EQ(t.ReadNumberField(), 12);
  EXPECT_EQ(t.ReadNumberField(), 3);
  EXPECT_TRUE(t.AtEndOfFile());
}

TEST_F(ReaderTest, NumberFieldEndsAfter255Bytes) {
  std::string digits(300, '1');
  RecordReader& r = Open(digits + "\r\n 7 \r\n");
  // The cut loses no digit: of 300, the first 255 make one value and the other 45 the next, whose
  // CR LF then ends it as usual.
  EXPECT_EQ(r.ReadNumberField(), TextToNumber(std::string(255, '1')));
  EXPECT_EQ(r.ReadNumberField(), TextToNumber(std::string(45, '1')));
  EXPECT_EQ(r.ReadNumberField(), 7);
}

TEST_F(ReaderTest, MalformedNumberFieldsReadAsZeroOrTheirPrefix) {
  RecordReader& r = Open(test::CrLf({"abc", "12xy", "&H1F"}));
  EXPECT_EQ(r.ReadNumberField(), 0);
  // The unread xy is consumed with the 12; otherwise it would come back as a field of its own. The
  // hexadecimal line after it gives 1 * 16 + 15 = 31.
  EXPECT_EQ(r.ReadNumberField(), 12);
  EXPECT_EQ(r.ReadNumberField(), 31);
  EXPECT_TRUE(r.AtEndOfFile());
}

TEST_F(ReaderTest, StringFieldVersusLineField) {
  RecordReader& r = Open(test::CrLf({"alpha, beta", "alpha, beta", "alpha, beta"}));
  EXPECT_EQ(r.ReadLineField(), "alpha, beta");
  // The comma ends a string field and is consumed, but the blank behind it is not. A line field
  // hands that blank over, while a string field skips it as a leading one.
  EXPECT_EQ(r.ReadStringField(), "alpha");
  EXPECT_EQ(r.ReadLineField(), " beta");  // the blank stays for the next read
  EXPECT_EQ(r.ReadStringField(), "alpha");
  EXPECT_EQ(r.ReadStringField(), "beta");
  EXPECT_TRUE(r.AtEndOfFile());
}

TEST_F(ReaderTest, UnquotedStringFieldDropsTabsAndLineFeedsKeepsTrailingBlanks) {
  RecordReader& r = Open("  a\tb \nc  \r\nnext\r\n");
  // The two leading blanks, the tab and the line feed go. The blank before the line feed and the
  // two before the CR LF are part of the value.
  EXPECT_EQ(r.ReadStringField(), "ab c  ");
  EXPECT_EQ(r.ReadStringField(), "next");
  EXPECT_TRUE(r.AtEndOfFile());
}

TEST_F(ReaderTest, QuotedStringFields) {
  RecordReader& r = Open("\"a, b\r\nc\" \t, next\r\n\"x\"  \r\n\"ab\"cd\r\n\"open to the end");
  EXPECT_EQ(r.ReadStringField(), "a, b\r\nc");  // commas and line ends inside are kept
  // The blank, tab and comma behind the closing quote were consumed with the quoted field, so no
  // empty field comes between the two.
  EXPECT_EQ(r.ReadStringField(), "next");
  EXPECT_EQ(r.ReadStringField(), "x");  // blanks then CR LF consumed
  EXPECT_EQ(r.ReadStringField(), "ab");
  EXPECT_EQ(r.ReadStringField(), "cd");  // a byte after the quote stays
  // A quote that is never closed is no error: the field runs to the end of the file.
  EXPECT_EQ(r.ReadStringField(), "open to the end");
  EXPECT_TRUE(r.AtEndOfFile());
}

TEST_F(ReaderTest, LineFieldKeepsEverythingUpToCr) {
  RecordReader& r = Open("\r\n a,\"b\"\t\nc \r\nlast");
  EXPECT_EQ(r.ReadLineField(), "");
  // A line feed without a CR before it is data here, as are the tab, the comma and the quotes.
  EXPECT_EQ(r.ReadLineField(), " a,\"b\"\t\nc ");
  EXPECT_EQ(r.ReadLineField(), "last");  // no CR LF at the end of the file
  EXPECT_TRUE(r.AtEndOfFile());
  EXPECT_EQ(ErrorOf([&] { r.ReadLineField(); }), InputPastEnd);
}

TEST_F(ReaderTest, EmptyFileStopsEveryKindOfRead) {
  for (int kind = 0; kind < 3; ++kind) {
    // A new reader for each kind, so that one failed read cannot decide the outcome of the next.
    RecordReader& r = Open("");
    EXPECT_TRUE(r.AtEndOfFile());
    EXPECT_EQ(ErrorOf([&] {
                if (kind == 0) r.ReadNumberField();
                if (kind == 1) r.ReadStringField();
                if (kind == 2) r.ReadLineField();
              }),
              InputPastEnd)
        << kind;
  }
  // Blanks alone are no field either.
  RecordReader& r = Open("   ");
  EXPECT_EQ(ErrorOf([&] { r.ReadStringField(); }), InputPastEnd);
}

TEST_F(ReaderTest, CtrlZEndsTheFileForEveryOperation) {
  RecordReader& r = Open(" 1 \r\n\x1A 2 \r\n");
  EXPECT_EQ(r.ReadNumberField(), 1);
  // The end is reported although bytes follow the mark; the three reads below must all stop there
  // and not step over it.
  EXPECT_TRUE(r.AtEndOfFile());
  EXPECT_EQ(ErrorOf([&] { r.ReadNumberField(); }), InputPastEnd);
  EXPECT_EQ(ErrorOf([&] { r.ReadStringField(); }), InputPastEnd);
  EXPECT_EQ(ErrorOf([&] { r.ReadLineField(); }), InputPastEnd);

  // The literal is split because a hex escape takes in all hex digits after it: joined, the 34
  // would belong to the escape. The same holds for cd and def below. A mark inside a field ends
  // it, and what was gathered so far is returned.
  RecordReader& n = Open(
      "12\x1A"
      "34\r\n");
  EXPECT_EQ(n.ReadNumberField(), 12);
  EXPECT_TRUE(n.AtEndOfFile());

  RecordReader& q = Open(
      "\"ab\x1A"
      "cd\"\r\n");
  EXPECT_EQ(q.ReadStringField(), "ab");
  EXPECT_TRUE(q.AtEndOfFile());

  RecordReader& l = Open(
      "abc\x1A"
      "def\r\n");
  EXPECT_EQ(l.ReadLineField(), "abc");
  EXPECT_EQ(ErrorOf([&] { l.ReadLineField(); }), InputPastEnd);
}

TEST_F(ReaderTest, StreamsLargeFilesThroughItsBuffer) {
  // Many numbers across buffer boundaries, then a 1 MB line.
  std::string bytes;
  for (int i = 0; i < 30000; ++i) bytes += NumberText(i, StatDigits) + "\r\n";
  std::string longLine(1 << 20, 'x');
  // A comma deep inside the line shows that a line field of this length is still not split.
  longLine[12345] = ',';
  bytes += longLine + "\r\nend\r\n";
  test::WriteBytes(dir.path() / "big.dat", bytes);

  sys::ArmFault({});  // only to reset the call counters
  RecordReader r(dir.path(), "big.dat");
  for (int i = 0; i < 30000; ++i) ASSERT_EQ(r.ReadNumberField(), i);
  EXPECT_EQ(r.ReadLineField(), longLine);
  EXPECT_EQ(r.ReadLineField(), "end");
  EXPECT_TRUE(r.AtEndOfFile());
  // At no more than 64 KB a call, the 1 MB line alone takes 16 reads. A lower count would mean
  // that larger pieces were fetched at once.
  EXPECT_GE(sys::CallsMade(sys::Call::Read), static_cast<long>(bytes.size() / (64 * 1024)));
}

TEST_F(ReaderTest, OpeningFindsTheNameWithoutRegardToCase) {
  test::WriteBytes(dir.path() / "PLAYER.DAT", " 3 \r\n");
  RecordReader r(dir.path(), "player.dat");
  // Path gives the name as stored on disk, not as it was asked for.
  EXPECT_EQ(r.Path(), dir.path() / "PLAYER.DAT");
  EXPECT_EQ(r.ReadNumberField(), 3);
}

TEST_F(ReaderTest, OpenAndReadFailures) {
  fs::create_directory(dir.path() / "sub");
  EXPECT_EQ(ErrorOf([&] { RecordReader r(dir.path(), "missing.dat"); }), FileNotFound);
  // A directory of that name counts as no file, whereas a missing directory on the way to the file
  // is a different error.
  EXPECT_EQ(ErrorOf([&] { RecordReader r(dir.path(), "sub"); }), FileNotFound);
  EXPECT_EQ(ErrorOf([&] { RecordReader r(dir.path(), "nodir/missing.dat"); }), PathNotFound);

  test::WriteBytes(dir.path() / "x.dat", " 1 \r\n");
  sys::ArmFault({sys::Call::Read, 1, EIO, true});
  // Opening and reading both sit inside the action, so the test holds whichever of them makes the
  // first read call.
  EXPECT_EQ(ErrorOf([&] {
              RecordReader r(dir.path(), "x.dat");
              r.ReadNumberField();
            }),
            DeviceIoError);
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

using Oddity = RecordReader::Oddity;

TEST_F(ReaderTest, LinesOfFieldsAndOfTheStop) {
  // Lines count by line feeds, also those a line field keeps or a number
  // field passes over.
  RecordReader& r = Open("a\nb\r\n 7 \r\n\r\n1\n2\r\n 3, 4 \r\nlast");
  EXPECT_EQ(r.ReadLineField(), "a\nb");
  EXPECT_EQ(r.FieldLine(), 1);
  // FieldLine is where the last field began, Line where the reader now stands. The field held one
  // line feed and its CR LF another, which moves 1 to 3.
  EXPECT_EQ(r.Line(), 3);
  r.ReadNumberField();
  EXPECT_EQ(r.FieldLine(), 3);
  r.ReadNumberField();  // the empty line
  EXPECT_EQ(r.FieldLine(), 4);
  EXPECT_EQ(r.ReadNumberField(), 12);
  EXPECT_EQ(r.FieldLine(), 5);
  EXPECT_EQ(r.Line(), 7);
  r.ReadNumberField();
  r.ReadNumberField();
  EXPECT_EQ(r.FieldLine(), 7);
  EXPECT_EQ(r.ReadStringField(), "last");
  EXPECT_EQ(r.FieldLine(), 8);
  try {
    r.ReadLineField();
    ADD_FAILURE() << "read past the end";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.number, InputPastEnd);
    // No field began here, so the error carries the line on which the reader stopped.
    EXPECT_EQ(e.line, 8);
    EXPECT_EQ(e.operation, "read");
  }
}

TEST_F(ReaderTest, StopAtACtrlZSaysSoWithItsLine) {
  RecordReader& r = Open(" 1 \r\n 2 \r\n\x1a 3 \r\n");
  r.ReadNumberField();
  r.ReadNumberField();
  // AtEndMark tells a Ctrl-Z from the plain end of the bytes, and the operation text below differs
  // accordingly.
  EXPECT_TRUE(r.AtEndMark());
  try {
    r.ReadNumberField();
    ADD_FAILURE() << "read past the Ctrl-Z";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.line, 3);
    EXPECT_EQ(e.operation, "read (a Ctrl-Z ends the file)");
    EXPECT_EQ(FatalErrorText(e), "velkedit: Error 62 (Input past end of file) in read (a Ctrl-Z ends the file): " +
                                     (dir.path() / "data.dat").string() + ", line 3");
  }
}

TEST_F(ReaderTest, RefusedFieldNamesItsLine) {
  RecordReader& r = Open(" 1 \r\n 909 \r\n");
  r.ReadNumberField();
  r.ReadNumberField();
  try {
    r.RefuseField(SubscriptOutOfRange, "load");
    ADD_FAILURE() << "not refused";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.number, SubscriptOutOfRange);
    EXPECT_EQ(e.line, 2);
  }
}

TEST_F(ReaderTest, StrictReadingNotesOddNumberFields) {
  // Two fields on one line give a single note, not two. In the 15, 20 case with a bare line feed,
  // both lines form one field, noted at the line where it began, and the second read gets the 3.
  const struct {
    const char* bytes;
    int reads;
    std::vector<RecordReader::Note> notes;
  } cases[] = {
      {" 15 \r\n-1 \r\n 0 \r\n", 3, {}},
      {" 15 ", 1, {}},  // no line end at the very end
      {"&HFF\r\n 1E+7 \r\n", 2, {}},
      {"\r\nabc\r\n.\r\n", 3, {{1, Oddity::NoNumber}, {2, Oddity::NoNumber}, {3, Oddity::NoNumber}}},
      {" 15 20 \r\n", 2, {{1, Oddity::SharesLine}}},
      {"1,2\r\n", 2, {{1, Oddity::SharesLine}}},
      {"15\n20\r\n 3 \r\n", 2, {{1, Oddity::SpansLines}}},
      {" 15 \n 20 \r\n", 2, {}},  // a lone line feed after the field ends it
      {"12abc 5\r\n", 2, {{1, Oddity::SharesLine}}},
  };
  for (const auto& c : cases) {
    RecordReader& r = Open(c.bytes);
    std::vector<RecordReader::Note> notes;
    // Must come before the reads, which add to this vector. The vector ends with the round while
    // the reader lives on until the next Open, so no read may follow the loop body.
    r.KeepNotes(&notes);
    for (int i = 0; i < c.reads; ++i) r.ReadNumberField();
    EXPECT_EQ(notes, c.notes) << c.bytes;
  }
}

}  // namespace
}  // namespace velk
