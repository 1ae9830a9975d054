#include <gtest/gtest.h>

#include <optional>

#include "base/fatal_error.h"
#include "program/exits.h"
#include "shell/startup.h"
#include "support/test_support.h"

namespace velk::test {
namespace {

// player.dat of players whose real name is "<alias> Real".
std::string RosterOf(std::initializer_list<std::string> aliases) {
  std::string bytes = " " + std::to_string(aliases.size()) + " \r\n";
  for (const std::string& alias : aliases) {
    bytes += CrLf({alias + " Real", alias, "Stick", "Rags"});
    for (int f = 1; f <= 17; ++f) bytes += " " + std::to_string(f) + " \r\n";
  }
  return bytes;
}

const std::string Messages = CrLf({"Ann", "Cid", " 1 ", "hi Ann", "Bob", "Ann", " 2 ", "hi Bob", "Cid", "fBob", "end"});
const std::string WithoutBob = CrLf({"Ann", "Cid", " 1 ", "hi Ann", "f|x", "end"});
// A message to Cid whose second line is "Bob": one pass for both deletions
// drops it whole; a pass for Bob first would take that line for a message.
const std::string ToCidFromBob = CrLf({"Cid", "Bob", " 1 ", "hi Cid", "Ann", "Dee", " 0 ", "fCid", "end"});
const std::string CutInsideBobs = CrLf({"Ann", "Cid", " 1 ", "hi Ann", "Bob", "Ann", " 3 ", "one"});

// Runs the editor, restarts included, until it ends.
std::string Ended(Harness& h) {
  try {
    RunEditor(h.console, h.base, h.program.platform);
  } catch (const QuitRequest&) {
    return "quit";
  } catch (const StartGameRequest&) {
    return "game";
  } catch (const FatalError& e) {
    return "Error " + std::to_string(e.number);
  }
  return "returned";
}

std::vector<std::string> Leftovers(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name == "me010101.dat" || name.find(".velktmp.") != std::string::npos) names.push_back(name);
  }
  return names;
}

// Every way out of a run in which players were deleted, with what
// player.dat and messages.dat hold afterwards (nullopt: no such file).
TEST(DeletionPaths, WhatEachFileHoldsAfter) {
  const std::string Bob = ">!y";  // Right to Bob (">" is the Right arrow), delete
  const std::string Editor = "p";
  const struct {
    const char* what;
    std::optional<std::string> messages;
    std::string keys;
    std::string ended;
    std::string player;
    std::optional<std::string> messagesAfter;
  } paths[] = {
      {"N at the quit question", Messages, Editor + Bob + "q" + "qn", "quit", RosterOf({"Ann", "Bob", "Cid"}),
       Messages},
      {"C, then N", Messages, Editor + Bob + "q" + "qc" + "qn", "quit", RosterOf({"Ann", "Bob", "Cid"}), Messages},
      {"Y at the quit question", Messages, Editor + Bob + "q" + "qy", "quit", RosterOf({"Ann", "Cid"}), WithoutBob},
      {"two deleted: one pass for both", ToCidFromBob, Editor + Bob + Bob + "q" + "qy", "quit", RosterOf({"Ann"}),
       CrLf({"Ann", "Dee", " 0 ", "f|x", "end"})},
      {"a declined reset", Messages, Editor + Bob + "q" + "rn" + "q", "quit", RosterOf({"Ann", "Bob", "Cid"}),
       Messages},
      {"a complete reset", Messages, Editor + Bob + "q" + "ryx" + "q", "quit", " 0 \r\n", std::nullopt},
      {"the save before play-as", Messages, Editor + Bob + "py", "game", RosterOf({"Ann", "Cid"}), WithoutBob},
      {"no messages.dat: nothing to purge", std::nullopt, Editor + Bob + "q" + "qy", "quit", RosterOf({"Ann", "Cid"}),
       std::nullopt},
      // The purge fails after player.dat was written: the sysop is back on
      // the menu; a second save tries the purge again (and fails again).
      {"messages.dat cut inside a dropped message", CutInsideBobs, Editor + Bob + "q" + "qy" + "x" + "qy" + "x" + "qn",
       "quit", RosterOf({"Ann", "Cid"}), CutInsideBobs},
  };
  for (const auto& path : paths) {
    SCOPED_TRACE(path.what);
    Harness h;
    WriteBytes(h.File("player.dat"), RosterOf({"Ann", "Bob", "Cid"}));
    WriteBytes(h.File("time.dat"), CrLf({TestToday}));
    WriteBytes(h.File("dorinfo1.def"), "");
    WriteBytes(h.File("velk.exe"), "#!/bin/sh\n");
    fs::permissions(h.File("velk.exe"), fs::perms::owner_all);
    if (path.messages) WriteBytes(h.File("messages.dat"), *path.messages);
    for (char key : path.keys) key == '>' ? h.keys.Add(RightKey()) : h.keys.Type(std::string(1, key));
    EXPECT_EQ(Ended(h), path.ended);
    EXPECT_EQ(h.keys.Remaining(), 0u);
    EXPECT_EQ(ReadBytes(h.File("player.dat")), path.player);
    if (path.messagesAfter) {
      EXPECT_EQ(ReadBytes(h.File("messages.dat")), *path.messagesAfter);
    } else {
      EXPECT_FALSE(fs::exists(h.File("messages.dat")));
    }
    EXPECT_TRUE(Leftovers(h.base).empty()) << Leftovers(h.base).front();
  }
}

}  // namespace
}  // namespace velk::test
