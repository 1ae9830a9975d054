#include "shell/main_menu.h"

#include <algorithm>
#include <memory>

#include "base/data_file_names.h"
#include "door/batch_wizard.h"
#include "monsters/monster_editor.h"
#include "program/exits.h"
#include "program/game_files.h"
#include "program/merge.h"
#include "recordfile/file_system.h"
#include "reset/complete_reset.h"
#include "roster/maintenance_warning.h"
#include "roster/player_editor.h"
#include "save/earlier_replaced.h"
#include "save/save.h"
#include "save/setback.h"
#include "settings/general_config.h"
#include "settings/menu_rows.h"

namespace velk {

namespace {

constexpr const char* MainMenuTitle = "              Velkmoor Editors and Configuration";

// The free rows below the menu and below the quit question list the
// processes holding the game's files open.
constexpr int HolderRows = 6;
constexpr int FirstHolderRow = ScreenRows - HolderRows;

std::string Padded(std::string text, size_t width) {
  text.resize(std::max(text.size() + 1, width), ' ');
  return text;
}

// Both scans of who holds what, as the watch and a question make them.
HolderWatch::Found ScanAll(const std::filesystem::path& dir, const HolderScan& holders, const ReplacedScan& replaced) {
  return {HoldersOf(dir, GameDataFiles(), holders), replaced ? replaced(dir) : std::vector<ReplacedHolding>{}};
}

// Who is in the game, from the last scans; no key waits for one, and none
// starts while keys wait.
HolderWatch::Found LatestFound(Program& p) {
  if (!p.platform.holders && !p.platform.replacedHolders) return {};
  if (!p.holderWatch) {
    HolderWatch::Clock clock = p.platform.steadyClock ? p.platform.steadyClock : std::chrono::steady_clock::now;
    p.holderWatch = std::make_unique<HolderWatch>(
        [dir = p.gameDir, holders = p.platform.holders, replaced = p.platform.replacedHolders] {
          return ScanAll(dir, holders, replaced);
        },
        std::move(clock));
  }
  return p.holderWatch->Latest(!p.console.KeyWaiting());
}

// Who is in the game: scanned afresh where it decides a question, else as
// last scanned; the cursor and colour stay as they were.
void ShowHolders(Program& p, bool fresh) {
  Console& c = p.console;
  const int row = c.screen.row, column = c.screen.column, color = c.Color();
  c.SetColor(7);  // blanks as a cleared screen has them
  for (int r = FirstHolderRow; r < FirstHolderRow + HolderRows; ++r) {
    c.MoveCursor(r, 1);
    c.PrintText(std::string(ScreenColumns - 1, ' '));
  }
  const HolderWatch::Found found =
      fresh ? ScanAll(p.gameDir, p.platform.holders, p.platform.replacedHolders) : LatestFound(p);
  std::vector<FileHolder> holders = found.holders;
  // And those writing into a file a save replaced, which this run now
  // takes in at each save.
  for (const FileHolder& h : HoldFilesReplacedEarlier(p, found.replaced))
    holders.push_back({h.pid, h.program, h.file + " (replaced)"});
  if (!holders.empty()) {
    c.MoveCursor(FirstHolderRow, 1);
    c.SetColor(14);
    c.PrintText("In the game now (holding its files open):");
    c.SetColor(7);
    const size_t shown = holders.size() < HolderRows ? holders.size() : HolderRows - 2;
    for (size_t i = 0; i < shown; ++i) {
      c.MoveCursor(FirstHolderRow + 1 + static_cast<int>(i), 3);
      c.PrintText(Padded(std::to_string(holders[i].pid), 8) + Padded(Clipped(holders[i].program, 16), 17) +
                  Clipped(holders[i].file, 40));
    }
    if (shown < holders.size()) {
      c.MoveCursor(FirstHolderRow + 1 + static_cast<int>(shown), 3);
      c.PrintText("... and " + std::to_string(holders.size() - shown) + " others");
    }
  }
  c.MoveCursor(row, column);
  c.SetColor(color);
}

// Ends the program, unless processes still hold files this run replaced
// and the sysop would rather go back: they are named, and told that what
// they write from now on goes to the old file.
void Quit(Program& p) {
  const StillHeld still = KeepFilesStillHeld(p);
  Console& c = p.console;
  if (!still.holders.empty()) {
    c.ClearScreen();
    c.SetColor(12);
    c.PrintText("Still writing into files this run replaced:");
    c.SetColor(7);
    for (const std::string& line : HolderLines(still.holders)) {
      c.NewLine();
      c.PrintText(line);
    }
    c.NewLine();
    c.PrintText("What they write after you quit goes to the old file, which nothing reads.");
    for (const std::string& where : still.kept) {
      c.NewLine();
      c.PrintText("What it holds now is kept in " + where + ".");
    }
    c.NewLine();
    c.SetColor(13);
    c.PrintText("Quit anyway?");
    c.SetColor(7);
    c.PrintText(" (y/N: N goes back to the menu)");
    if (c.WaitKey() != "Y") return;
  }
  c.ClearScreen();
  throw QuitRequest{};
}

void RunPlayers(Program& p) {
  if (!FileExists(p.gameDir, PlayerFileName)) return;
  p.roster.currentPlayer = 1;
  ShowMaintenanceWarning(p);
  RunPlayerEditor(p);
}

// The menu, drawn, handled and helped from here.
constexpr MenuRow MainMenuRows[] = {
    CommandRow("P", "Player Editor", "edit the players", RunPlayers),
    CommandRow("C", "Configure Game Settings", "forest fights and player fights per day", RunGeneralConfig),
    SettingRow("L", LockedBaudSetting),
    SettingRow("F", FossilSetting),
    CommandRow("M", "Monster Name Editor", "rename the monsters", RunMonsterEditor),
    CommandRow("R", "Completely Reset VELK", "reset the game completely (asks first)", RunCompleteReset),
    CommandRow("U", "Use Batch File Wizard", "write the batch file the BBS starts the game with", RunBatchFileWizard),
    CommandRow("Q", "Quit", "quit (asks whether to save, if anything may have changed)", ConfirmQuit),
};

}  // namespace

void MainLoop(Program& p) {
  for (;;) {
    DrawMainMenu(p);
    DispatchMainMenu(p);
  }
}

void DrawMainMenu(Program& p) {
  Console& c = p.console;
  c.BeginScreen(MainMenuTitle);
  for (int i = 0; i < 4; ++i) c.NewLine();
  DrawMenuRows(c, p.settings, MainMenuRows);
  ShowHolders(p, false);
}

void ConfirmQuit(Program& p) {
  Console& c = p.console;
  if (!p.flags.changesPending) {
    Quit(p);
    return;
  }
  // Whether to save is asked with who is in the game now.
  ShowHolders(p, true);
  c.NewLine();
  c.SetColor(13);
  c.PrintText("Save changes?");
  c.SetColor(7);
  c.PrintText(" (Yes, No, Cancel)");
  c.NewLine();
  for (;;) {
    const std::string key = c.WaitKey();
    if (key == "N") {
      Quit(p);
      return;
    }
    if (key == "Y") {
      // A save that cannot complete, one the sysop cancelled, or one
      // declined because a file to replace is held open: back to the menu
      // with every edit kept.
      bool saved = false;
      if (!RunOrReport(p, [&] { saved = SaveAll(p); }) || !saved) return;
      Quit(p);
      return;
    }
    if (key == "C") return;
  }
}

void QuitFromSizeNotice(Program& p) {
  Console& c = p.console;
  // The question alone on the screen: the notice shows the screen's text.
  c.ClearScreen();
  struct Answering {
    Console& console;
    explicit Answering(Console& c) : console(c) { console.AnswerFromNotice(true); }
    ~Answering() { console.AnswerFromNotice(false); }
  } answering(c);
  ConfirmQuit(p);
}

namespace {

void RunMenuCommand(Program& p, const std::string& key) {
  if (IsHelpKey(key)) {
    ShowMenuHelp(p.console, MainMenuTitle, MainMenuRows);
  } else {
    RunMenuRow(p, MainMenuRows, key);
  }
}

}  // namespace

// A command that cannot go on (a monster.dat that cannot be loaded, say)
// brings the sysop back to the menu with every edit kept. The commands that
// write (the quit's save, play-as, the reset) report their own failures, so
// what reaches here changed no file.
void DispatchMainMenu(Program& p) {
  const std::string key = p.console.WaitKey();
  RunOrReport(
      p, [&] { RunMenuCommand(p, key); }, AfterFailedCommand);
}

}  // namespace velk
