#pragma once
// The commands for scripts: each works on the game directory `dir` without
// the screen, writes its output to `out` and its complaints to `err`, and
// returns the exit status (0 done, 1 a problem, 2 a usage error). A fatal
// error of the files (read-only, disk full...) is thrown as FatalError.
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "catalogue/file_catalogue.h"  // ExportedData
#include "commands/import_base.h"
#include "commands/player_bulletin.h"
#include "program/program.h"

namespace velk {

class BackupRun;

enum class DataFormat { Json, Csv };

// export players|monsters|settings: the data as the editor reads it.
int ExportCommand(const std::filesystem::path& dir, ExportedData what, DataFormat format, std::ostream& out);

// export players --format text|ansi: the score bulletin of player.dat's
// players; compplay.dat, if there, names the computer players left out.
int BulletinCommand(const std::filesystem::path& dir, BulletinStyle style, int top, const BulletinField& by,
                    std::ostream& out);

// What the import's options choose besides FILE and its form.
struct ImportChoices {
  std::filesystem::path base;  // --base BASE: the export FILE was edited from
  DataFormat baseFormat = DataFormat::Json;
  Settle settle = Settle::Ask;  // --theirs, --ours
  bool force = false;           // --force: also while player.dat is held open
};

// import players FILE ("-": standard input): replaces the roster with the
// file's players (or with --base only what changed from BASE to FILE),
// saved as the editor saves; nothing changes unless every value of the
// files is good, nor while another process holds player.dat open (unless
// --force).
int ImportPlayersCommand(const std::filesystem::path& dir, const std::filesystem::path& file, DataFormat format,
                         const Platform& platform, std::istream& in, std::ostream& out, std::ostream& err,
                         const ImportChoices& choices = {});

// The last step of the import: `rows` become the roster of `p` (read before
// from player.dat, if there was one) and are saved by the editor's save step.
// A question that step would ask (player.dat changed since it was read)
// cannot be answered here: nothing is written, and the status is 1.
struct PlayerRow;
int SaveImportedPlayers(Program& p, const std::vector<PlayerRow>& rows, std::ostream& out, std::ostream& err);
// The same step for the roster `p` holds already.
int SaveImportedRoster(Program& p, std::ostream& out, std::ostream& err);

// recover [list|show|apply|discard]: the user's unsaved changes of a session
// that hung up (recovery/unsaved_file.h). apply merges them with the files
// as they are and saves; a value the game changed too ends it with nothing
// written (the editor asks it). discard also removes a refused file.
int RecoverCommand(const std::filesystem::path& dir, const std::string& action, const Platform& platform,
                   std::ostream& out, std::ostream& err);

// check: reads every data file as the editor does and reports each problem
// with its file and line on `out`; 1 when there is any.
int CheckCommand(const std::filesystem::path& dir, std::ostream& out);

// reset: the complete reset, only when `yes` (else 2, and nothing deleted);
// refused (1) while another process holds a file it deletes open, unless
// `force`.
int ResetCommand(const std::filesystem::path& dir, bool yes, const Platform& platform, std::ostream& out,
                 std::ostream& err, bool force = false);

// restore: lists the kept runs of `dir`, oldest first, one line each: the
// run's name, the files it holds, and whose it is when it is another user's.
// Returns the exit status (0).
int ListBackupRuns(const std::filesystem::path& dir, std::ostream& out, std::ostream& err);

// restore RUN: puts the files of run `run` back into `dir`, each atomically through the
// writer a save uses, after asking on `err` and reading the answer from `in`
// (unless `yes`). The files replaced are kept in `keep` first, so a restore
// can be undone like any other change. Each file gets its kept copy's
// owner, group and mode. Only this user's run, closed to others, whose
// manifest names it and matches its files, is put back; any other is
// refused saying why. What changed goes to the change log, with the time and
// user of `platform`; a log that cannot be written is said on `err`. The
// processes the platform finds holding those files open are named before
// the question; with `yes` they refuse the restore unless `force`. Returns
// the exit status: 0 when the files were put back, 1 when declined or
// refused.
int RestoreBackupRun(const std::filesystem::path& dir, const std::string& run, bool yes, std::istream& in,
                     std::ostream& out, std::ostream& err, BackupRun& keep, const Platform& platform,
                     bool force = false);

// log: the change log, oldest record first; `since` and `until` (a date,
// maybe with a time, in the records' local time; a bound takes in all it
// names, a whole day for a date) and `player` (a real name or any alias the
// player had, following the renames of the log; any letter case) leave out
// the others. The logs are read a block at a time.
struct LogFilter {
  std::string since;
  std::string player;
  std::string until;
};
enum class LogFormat { Text, Json };
int LogCommand(const std::filesystem::path& dir, const LogFilter& filter, LogFormat format, std::ostream& out,
               std::ostream& err);
// True for a --since or --until of log: a real date YYYY-MM-DD, maybe
// followed by T (or a blank) and a real time HH, HH:MM or HH:MM:SS.
bool IsLogDate(const std::string& text);

}  // namespace velk
