#pragma once
// The ways a run ends. The three requests below are declared here; the others
// live with the layer that raises them, since console/ and recordfile/ sit
// below program/:
// - QuitRequest: the quit dialogue (shell/main_menu.cpp); caught in main.
// - RestartRequest: the complete reset (reset/complete_reset.cpp); caught in
//   RunEditor (shell/startup.cpp), which starts over on a fresh Program.
// - StartGameRequest: play-as (roster/play_as.cpp); caught in main, which
//   restores the terminal and starts the game in place of the editor.
// - FatalError (base/fatal_error.h): any routine that meets an error
//   it cannot go on from; caught in main (the report on the screen, or on
//   standard error for a command).
// - TerminalHangUp (console/tty_terminal.h): a hang-up, SIGTERM, SIGQUIT or
//   SIGINT, or the terminal gone; caught in main, which ends without saving.
// - TerminalUnusable (console/terminal_caps.h): no usable terminal at
//   start-up; caught in main, which says why on standard error.
// - SizeNoticeQuit (console/terminal.h): Q on the too-small-terminal notice;
//   caught in RunProgram (shell/startup.cpp), which asks the quit question.
// - QuestionWithoutTerminal (commands/command_program.h): a command met a
//   question only a sysop can answer; caught by the command, which ends
//   with nothing written.
#include <filesystem>

namespace velk {

// The quit dialogue ended the program (after saving or not).
struct QuitRequest {};

// The complete reset: start over from start-up on a fresh Program.
struct RestartRequest {};

// Start the game in place of this program: main restores the terminal and
// replaces the process with `executable`, run in `directory`.
struct StartGameRequest {
  std::filesystem::path executable;
  std::filesystem::path directory;
};

}  // namespace velk
