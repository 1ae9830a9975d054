#pragma once
// velkedit restore: the kept runs listed, or one run's files put back.
#include <filesystem>
#include <iosfwd>
#include <string>

namespace velk {

class BackupRun;
struct Platform;

// Lists the kept runs of `dir`, oldest first, one line each: the run's name,
// the files it holds, and whose it is when it is another user's. Returns the
// exit status (0).
int ListBackupRuns(const std::filesystem::path& dir, std::ostream& out, std::ostream& err);

// Puts the files of run `run` back into `dir`, each atomically through the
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

}  // namespace velk
