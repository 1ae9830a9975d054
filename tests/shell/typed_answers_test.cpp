// Typed answers as a terminal delivers them: Ctrl-J (LF) is a character of
// the answer like any other control key, and a telnet client's Enter (CR LF
// or CR NUL in one burst) ends the answer once, leaving the key after it to
// the screen that comes next.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../roster/editor_fixture.h"
#include "monsters/monster_editor.h"
#include "monsters/monster_fixture.h"
#include "settings/menu_rows.h"
#include "support/typed_bytes.h"

namespace velk::test {
namespace {

struct Case {
  const char* name;
  std::string bytes;
  // Runs the screen on the keys; checks what came of them.
  std::function<void(EditorHarness&)> check;
};

void RunEditor(EditorHarness& h) {
  h.SetPlayers({"Ann", "Bob"});
  h.Run();
}

TEST(TypedAnswers, CtrlJIsKeptAndTelnetEnterEndsOnce) {
  const std::string nul(1, '\0');
  const Case cases[] = {
      // Before, "c" ran the armour command.
      {"alias", "aab\nc\r",
       [](EditorHarness& h) {
         RunEditor(h);
         EXPECT_EQ(h.Text(1)[Alias], "ab\nc");
         EXPECT_EQ(h.Text(1)[ArmourName], "Armour 1");
       }},
      // "Bo" would find Bob; "Bo", LF, "x" finds no one.
      {"find", "/Bo\nx\rm",
       [](EditorHarness& h) {
         RunEditor(h);
         EXPECT_EQ(h.program.lastSearch, "Bo\nx");
         // M dismissed "Not found"; it did not count a fight for anyone.
         EXPECT_EQ(h.Stats(1)[PlayerFights], 2);
         EXPECT_EQ(h.Stats(2)[PlayerFights], 2);
       }},
      {"find, CR NUL before a message", "/zz\r" + nul + "m",
       [](EditorHarness& h) {
         RunEditor(h);
         EXPECT_EQ(h.Stats(1)[PlayerFights], 2);
       }},
      // The number ends at the LF: player 2, where M then counts one fight.
      {"player number", "#2\nm\rm",
       [](EditorHarness& h) {
         RunEditor(h);
         EXPECT_EQ(h.Stats(2)[PlayerFights], 3);
       }},
      {"player number, CR LF before a message", "#9\r\nm",
       [](EditorHarness& h) {
         RunEditor(h);
         EXPECT_EQ(h.Stats(1)[PlayerFights], 2);
       }},
      {"monster name", "eOr\nd\r",
       [](EditorHarness& h) {
         WriteBytes(h.File("monster.dat"), NormalMonsterFile({3, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
         h.keys.Type("q");
         RunMonsterEditor(h.program);
         EXPECT_EQ(h.keys.Remaining(), 0u);
         EXPECT_EQ(h.program.monsters.levels[1].monsters[h.program.monsters.currentMonster].text[MonsterName], "Or\nd");
       }},
      {"locked baud", "12\nf\r",
       [](EditorHarness& h) {
         ChangeSetting(h.program, LockedBaudSetting);
         EXPECT_EQ(h.program.settings.lockedBaud, 12);
         EXPECT_EQ(h.keys.Remaining(), 0u);  // "f" was part of the answer
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorHarness h;
    TypeBytes(h.keys, c.bytes);
    c.check(h);
  }
}

}  // namespace
}  // namespace velk::test
