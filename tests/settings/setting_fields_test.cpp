#include <gtest/gtest.h>

#include <set>

#include "recordfile/record_reader.h"
#include "recordfile/record_writer.h"
#include "settings/fights_file.h"
#include "settings/general_config.h"
#include "settings/locked_file.h"
#include "settings/settings_files.h"
#include "shell/main_menu.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

// Every row is written by its own file's writer and read back by that
// file's reader, and by no other file's.
TEST(SettingFields, EveryRowGoesThroughItsOwnFile) {
  const struct {
    SettingsFile file;
    const char* name;
    void (*format)(const Settings&, RecordWriter&);
    SettingsReader read;
  } files[] = {
      {SettingsFile::Fights, "fights.dat", FormatFightsFile, ReadFightsFile},
      {SettingsFile::Locked, "locked.dat", FormatLockedFile, ReadLockedFile},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    Settings written;
    float value = 2;
    for (const SettingField* f : SettingFields) written.*f->Value = value++;
    std::string bytes;
    RecordWriter out(RecordWriter::InMemory{}, &bytes);
    file.format(written, out);
    Settings read;
    for (const SettingField* f : SettingFields) read.*f->Value = -99;
    RecordReader in(RecordReader::InMemory{}, bytes, file.name);
    file.read(in, read);
    for (const SettingField* f : SettingFields) {
      const float expected = f->File == file.file ? written.*f->Value : -99;
      EXPECT_EQ(read.*f->Value, expected) << f->Name;
    }
  }
}

// A row copied for a new setting and left half edited would export two
// values under one name, or log two under one label.
TEST(SettingFields, RowsNameDistinctValues) {
  std::set<std::string> names, labels;
  for (const SettingField* f : SettingFields) {
    EXPECT_TRUE(names.insert(f->Name).second) << f->Name;
    EXPECT_TRUE(labels.insert(f->Label).second) << f->Label;
    EXPECT_NE(*f->Help, '\0') << f->Name;
    for (const SettingField* other : SettingFields) {
      if (other != f) {
        EXPECT_NE(other->Value, f->Value) << f->Name << " and " << other->Name;
      }
    }
  }
}

TEST(SettingFields, DefaultsAreTheRows) {
  Settings s;
  for (const SettingField* f : SettingFields) s.*f->Value = 77;
  SetDefaultSettings(s);
  EXPECT_EQ(s.forestFightsPerDay, 15);
  EXPECT_EQ(s.playerFightsPerDay, -1);
  EXPECT_EQ(s.lockedBaud, 0);
  EXPECT_EQ(s.fossilEnabled, 0);
}

// The help page of each screen in full: a line for each row, its setting's
// help where it has one, the defaults named after D, the help keys last.
TEST(MenuRows, HelpPagesListEveryRow) {
  const struct {
    const char* name;
    void (*run)(Program&);
    std::vector<std::string> lines;  // from row 5
  } cases[] = {
      {"configuration",
       RunGeneralConfig,
       {"  F           forest fights per day, one more each press: 5 to 45, then 5 again",
        "  P           player fights per day: Random (1-6), 0 to 10, then Random again",
        "  D           back to the default values, 15 and Random (1-6)", "  Q           back to the main menu",
        "  F1, ?       this help", "", "    Press any key to go back."}},
      {"main menu",
       DispatchMainMenu,
       {"  P           edit the players", "  C           forest fights and player fights per day",
        "  L           type the locked baud rate (0, or nothing: None)",
        "  F           switch the FOSSIL driver on or off", "  M           rename the monsters",
        "  R           reset the game completely (asks first)",
        "  U           write the batch file the BBS starts the game with",
        "  Q           quit (asks whether to save, if anything may have changed)", "  F1, ?       this help", "",
        "    Press any key to go back."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.keys.Type("?xq");
    c.run(h.program);
    ASSERT_GE(h.log.shown.size(), 2u);
    const Screen& help = h.log.shown[1];
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(Trimmed(help, 5 + static_cast<int>(i)), c.lines[i]) << i;
    EXPECT_EQ(Trimmed(help, 5 + static_cast<int>(c.lines.size())), "");
    EXPECT_FALSE(h.program.flags.changesPending);
  }
}

}  // namespace
}  // namespace velk::test
