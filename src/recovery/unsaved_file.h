#pragma once
// The file that holds a session's unsaved changes after a hang-up: for each
// data file the sysop changed, the bytes the session had loaded (the base
// of a later merge) and the bytes its edits would have written. It lives
// in velkbak, the editor's own folder, which the game never reads and no
// DOS wildcard delete reaches, one file per user ("unsaved-UID"), so root
// and the door account never take up each other's; beside velkbak in the
// game directory (".velkedit-unsaved-UID") where velkbak is missing or
// closed to the user. Owned by the user who ran the session, 0600.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velk {

struct UnsavedFile {
  std::string name;  // player.dat, monster.dat, fights.dat, locked.dat
  bool baseExisted = false;
  std::string base;    // as the session had loaded or last saved it
  std::string edited;  // as the session would have saved it
  // player.dat: each player's row in the base file (0: added), and the
  // players deleted (row and alias), so the merge knows who is who.
  std::vector<int> fileRows;
  std::vector<std::pair<int, std::string>> deleted;
};

struct UnsavedChanges {
  long uid = 0;
  std::string endedAt;  // "YYYY-MM-DD HH:MM:SS", local time
  std::string reason;   // "hang-up", "terminated", "idle limit", ...
  std::vector<UnsavedFile> files;
};

// A recovery file that cannot be taken: another user's, or damaged. The
// message names the file and says which.
struct UnsavedRefused {
  std::string message;
};

// Where the user's recovery file for `gameDir` is, or would be written.
std::filesystem::path UnsavedPath(const std::filesystem::path& gameDir, long uid);

std::string FormatUnsaved(const UnsavedChanges& u);
// Throws UnsavedRefused (naming `shownAs`) for bytes that are not a whole
// recovery file.
UnsavedChanges ParseUnsaved(const std::string& bytes, const std::string& shownAs);

// Writes `u` for its user: a fresh temporary file (0600) synced and renamed
// into place. Returns where, or nothing when neither place could be written.
std::optional<std::filesystem::path> WriteUnsaved(const std::filesystem::path& gameDir, const UnsavedChanges& u);

// The user's recovery file of `gameDir`; nothing when there is none. Throws
// UnsavedRefused for one owned by someone else, open to others, or damaged.
std::optional<UnsavedChanges> ReadUnsaved(const std::filesystem::path& gameDir, long uid);

// Removes the user's recovery file; true when one was there.
bool DiscardUnsaved(const std::filesystem::path& gameDir, long uid);

}  // namespace velk
