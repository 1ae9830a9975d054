#include "shell/startup.h"

#include <csignal>

#include "catalogue/file_catalogue.h"
#include "console/tty_terminal.h"
#include "program/exits.h"
#include "recovery/unsaved_changes.h"
#include "roster/player_file.h"
#include "save/save_dialogue.h"
#include "settings/settings_files.h"
#include "shell/main_menu.h"

namespace velk {

namespace {

// A line on a screen of its own, and a key.
std::string AskAlone(Console& c, const std::string& text) {
  c.ClearScreen();
  c.SetColor(14);
  c.PrintText(text);
  c.SetColor(7);
  c.NewLine();
  return c.WaitKey();
}

// The changes a session lost to a hang-up are offered back; they stay in
// their file until applied or discarded (velkedit recover).
void OfferUnsaved(Program& p) {
  std::optional<UnsavedChanges> unsaved;
  try {
    unsaved = ReadUnsaved(p.gameDir, UnsavedUser());
  } catch (const UnsavedRefused& e) {
    AskAlone(p.console, e.message.substr(std::string("velkedit: ").size()) + " Press a key.");
    return;
  }
  if (!unsaved) return;
  const std::string question = "Unsaved changes from a session that ended at " + unsaved->endedAt + " (" +
                               unsaved->reason + "): " + std::to_string(CountUnsavedValues(*unsaved)) +
                               " values. Recover them? (y/N)";
  if (AskAlone(p.console, question) != "Y") return;
  SaveDialogue dialogue(p.console);
  const MergeReport merged = ApplyUnsaved(p, *unsaved, [&](const Conflict& c) { return dialogue.KeepOurs(c); });
  DiscardUnsaved(p.gameDir, UnsavedUser());
  FileReport report;
  report.file = "the unsaved changes";
  report.fromDisk = merged.changedThere + merged.added + merged.gone > 0 || !merged.notes.empty();
  report.merged = merged;
  if (report.fromDisk) dialogue.Report({report});
}

std::string EndReason(const TerminalHangUp& h) {
  if (h.reason != nullptr) return h.reason;
  if (h.signal == SIGTERM) return "terminated";
  if (h.signal == SIGINT || h.signal == SIGQUIT) return "stopped";
  return "hang-up";
}

}  // namespace

// The settings files and the roster in the start-up order (LoadSettings),
// then the offer of a hung-up session's unsaved changes.
void RunProgram(Program& p) {
  LoadSettings(p);
  LoadRoster(p);
  OfferUnsaved(p);
  for (;;) {
    try {
      MainLoop(p);
    } catch (const SizeNoticeQuit&) {
      QuitFromSizeNotice(p);
    }
  }
}

void RunEditor(Console& console, const std::filesystem::path& dir, const Platform& platform) {
  for (;;) {
    // A fresh Program for every start, so a restart keeps nothing of the old
    // run but the console it draws on.
    Program program(console, dir, platform);
    console.Reset();
    try {
      RunProgram(program);
    } catch (const RestartRequest&) {
    } catch (const TerminalHangUp& h) {
      // Whatever becomes of the terminal, the edits are kept first.
      const UnsavedChanges unsaved = CaptureUnsaved(program, EndReason(h));
      if (!unsaved.files.empty()) WriteUnsaved(dir, unsaved);
      throw;
    }
  }
}

}  // namespace velk
