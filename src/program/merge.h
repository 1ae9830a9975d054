#pragma once
// Three-way merges of a data file that another program changed while the
// editor held it: the file as this run read it (base), as the sysop edited
// it in memory (edited), and as it is on disk now (disk). Every value the
// sysop changed keeps the sysop's value, every other value takes the disk's.
// Only a value that both changed, to different values, is a question.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velk {

// A value both sides changed: who (a player's real name, a monster, a file)
// and which field, with both values as text.
struct Conflict {
  std::string who;
  std::string field;
  std::string ours;
  std::string theirs;
};

// Answers a conflict: true keeps the sysop's value, false takes the disk's.
using AskKeepOurs = std::function<bool(const Conflict&)>;

// The values memory took in from the game during the run, by who and
// field as a conflict names them, each as the conflict's text shows it. A
// conflict whose "ours" is one of them is no edit of the sysop's but the
// game's against the game's: the newer write stands, and nothing is asked.
using GameValues = std::map<std::pair<std::string, std::string>, std::string>;

inline bool TakenFromGame(const GameValues& taken, const Conflict& c) {
  const auto it = taken.find({c.who, c.field});
  return it != taken.end() && it->second == c.ours;
}

// What a merge did, for the message after the save.
struct MergeReport {
  int changedThere = 0;            // players, monsters or values the other program changed
  int added = 0;                   // players it added
  int gone = 0;                    // players it removed
  std::vector<std::string> notes;  // what could not be merged, one line each
};

// A name or value as a question or note shows it: at most `width`
// characters, so each stays within one screen row.
inline std::string Clipped(const std::string& text, size_t width) {
  return text.size() <= width ? text : text.substr(0, width - 3) + "...";
}

// One value. `describe` gives the conflict for the question when both sides
// changed it differently.
template <class T>
T MergeValue(const T& base, const T& edited, const T& disk, const AskKeepOurs& ask,
             const std::function<Conflict()>& describe) {
  if (edited == base || edited == disk) return disk;
  if (disk == base) return edited;
  return ask(describe()) ? edited : disk;
}

}  // namespace velk
