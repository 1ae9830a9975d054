// recover: the unsaved changes a hang-up left, listed, shown, applied
// (merged with the files as they are now, then saved) or discarded.
#include <ostream>

#include "catalogue/file_catalogue.h"
#include "changelog/file_changes.h"
#include "commands/command_program.h"
#include "commands/commands.h"
#include "console/terminal_text.h"
#include "recovery/unsaved_changes.h"
#include "roster/player_file.h"
#include "save/save.h"

namespace velk {

namespace {

void Describe(const UnsavedChanges& u, const std::filesystem::path& path, std::ostream& out) {
  out << EscapedForTerminal(path.string()) << ": a session that ended at " << u.endedAt << " (" << u.reason << "), "
      << CountUnsavedValues(u) << " values in";
  for (const UnsavedFile& f : u.files) out << ' ' << f.name;
  out << '\n';
}

void Show(const UnsavedChanges& u, std::ostream& out) {
  for (const UnsavedFile& f : u.files) {
    const FileState before = StateOfBytes(f.name, f.baseExisted ? std::optional(f.base) : std::nullopt);
    for (const Change& c : ChangesBetween("save", f.name, before, StateOfBytes(f.name, f.edited))) {
      out << f.name << ": " << EscapedForTerminal(c.who.empty() ? c.kind : c.who + " " + c.kind);
      if (!c.field.empty())
        out << ' ' << c.field << ": " << EscapedForTerminal(c.oldValue) << " -> " << EscapedForTerminal(c.newValue);
      out << '\n';
    }
  }
}

int Apply(const std::filesystem::path& dir, const UnsavedChanges& u, const Platform& platform, std::ostream& err) {
  CommandProgram command(dir, platform);
  Program& p = command.program;
  try {
    LoadSettings(p);
    LoadRoster(p);
    ApplyUnsaved(p, u, [](const Conflict&) -> bool { throw QuestionWithoutTerminal{}; });
    if (!SaveAll(p)) return 1;
  } catch (const QuestionWithoutTerminal&) {
    err << "velkedit: a value the game changed too needs an answer: start the editor here and answer Y to "
           "recover them; nothing was written\n";
    return 1;
  }
  DiscardUnsaved(dir, u.uid);
  return 0;
}

}  // namespace

int RecoverCommand(const std::filesystem::path& dir, const std::string& action, const Platform& platform,
                   std::ostream& out, std::ostream& err) {
  std::optional<UnsavedChanges> u;
  try {
    u = ReadUnsaved(dir, UnsavedUser());
  } catch (const UnsavedRefused& e) {
    err << e.message << '\n';
    if (action != "discard") return 1;
    DiscardUnsaved(dir, UnsavedUser());
    return 0;
  }
  if (!u) {
    err << "velkedit: no unsaved changes are kept here\n";
    return action == "list" ? 0 : 1;
  }
  if (action == "list") Describe(*u, UnsavedPath(dir, UnsavedUser()), out);
  if (action == "show") Show(*u, out);
  if (action == "apply") return Apply(dir, *u, platform, err);
  if (action == "discard") DiscardUnsaved(dir, UnsavedUser());
  return 0;
}

}  // namespace velk
