#pragma once
// The messages the game appends to a message file after a purge replaced
// it. A node that opened messages.dat before the rename goes on appending to
// the old file through its handle; the old file is held open for the run,
// and what lands in it is filtered as the purge filters and added to the end
// of the live file, at the end of the purge and of every later save.
#include <string>
#include <vector>

#include "program/program.h"

namespace velk {

class RecordReader;
class RecordWriter;

// Holds the message file `in` read, which the purge that wrote `out` has
// just replaced, as taken in up to where `in` stands. `joinable`: the purge
// ended there between two lines.
void HoldReplacedMessages(Program& p, const RecordReader& in, const RecordWriter& out,
                          const std::vector<std::string>& aliases, bool joinable);

// Adds to the live message file what was appended to the held ones since
// they were last looked at, without the messages to the aliases their purge
// took out, as the purge adds the appends it meets: without a word. Returns
// what the sysop is told of what could not be added (why, and where in
// velkbak it is kept), or is left to the next save, one line each.
std::vector<std::string> TakeLateMessages(Program& p);

}  // namespace velk
