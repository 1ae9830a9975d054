#include "shell/main_menu.h"

#include "console/help_page.h"
#include "door/batch_wizard.h"
#include "monsters/monster_editor.h"
#include "program/exits.h"
#include "recordfile/file_system.h"
#include "recordfile/number_text.h"
#include "reset/complete_reset.h"
#include "roster/maintenance_warning.h"
#include "roster/player_editor.h"
#include "save/save.h"
#include "settings/general_config.h"
#include "settings/locked_baud.h"

namespace velk {

namespace {

constexpr const char* MainMenuTitle = "              Velkmoor Editors and Configuration";

constexpr HelpEntry MainMenuHelp[] = {
    {"P", "edit the players"},
    {"C", "forest fights and player fights per day"},
    {"L", "type the locked baud rate (0, or nothing: None)"},
    {"F", "switch the FOSSIL driver on or off"},
    {"M", "rename the monsters"},
    {"R", "reset the game completely (asks first)"},
    {"U", "write the batch file the BBS starts the game with"},
    {"Q", "quit (asks whether to save, if anything may have changed)"},
    {"F1, ?", "this help"},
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
  c.PrintMenuLine("P", "Player Editor");
  c.NewLine();
  c.PrintMenuLine("C", "Configure Game Settings");
  c.NewLine();
  c.PrintMenuLine("L", "Locked Baud: ");
  if (p.settings.lockedBaud == 0) {
    c.PrintText("None");
  } else {
    c.PrintNumber(p.settings.lockedBaud, SingleDigits);
  }
  c.NewLine();
  c.PrintMenuLine("F", "Fossil Enabled: ");
  c.PrintText(p.settings.fossilEnabled == 0 ? "No" : "Yes");
  c.NewLine();
  c.PrintMenuLine("M", "Monster Name Editor");
  c.NewLine();
  c.PrintMenuLine("R", "Completely Reset VELK");
  c.NewLine();
  c.PrintMenuLine("U", "Use Batch File Wizard");
  c.NewLine();
  c.PrintMenuLine("Q", "Quit");
}

void ConfirmQuit(Program& p) {
  Console& c = p.console;
  if (p.flags.changesPending == 0) {
    c.ClearScreen();
    throw QuitRequest{};
  }
  c.NewLine();
  c.SetColor(13);
  c.PrintText("Save changes?");
  c.SetColor(7);
  c.PrintText(" (Yes, No, Cancel)");
  c.NewLine();
  for (;;) {
    const std::string key = c.WaitKey();
    if (key == "N") {
      c.ClearScreen();
      throw QuitRequest{};
    }
    if (key == "Y") {
      try {
        SaveAll(p);
      } catch (const SaveCancelled&) {
        return;   // back to the menu, every edit kept
      }
      c.ClearScreen();
      throw QuitRequest{};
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

void DispatchMainMenu(Program& p) {
  Console& c = p.console;
  const std::string key = c.WaitKey();
  if (key == "Q") {
    ConfirmQuit(p);
  } else if (key == "L") {
    p.flags.changesPending = 1;
    AskLockedBaud(p);
  } else if (key == "F") {
    p.flags.changesPending = 1;
    ToggleFossil(p);
  } else if (key == "M") {
    RunMonsterEditor(p);
  } else if (key == "R") {
    RunCompleteReset(p);
  } else if (key == "P") {
    if (FileExists(p.gameDir, "player.dat")) {
      p.roster.currentPlayer = 1;
      ShowMaintenanceWarning(p);
      RunPlayerEditor(p);
    }
  } else if (key == "U") {
    RunBatchFileWizard(p);
  } else if (key == "C") {
    RunGeneralConfig(p);
  } else if (IsHelpKey(key)) {
    ShowHelp(c, std::string(MainMenuTitle) + " Help", MainMenuHelp);
  }
}

}  // namespace velk
