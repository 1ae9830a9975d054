#pragma once
// The message purge as a stream: the game's message file in, the same file
// out without the messages addressed to one alias.
#include <string_view>

namespace velk {

class RecordReader;
class RecordWriter;

// Copies `in` to `out` without the messages addressed to `alias`. A line
// equal to the alias starts a message: that line, one more line, a count
// line read as a number field, and that many lines; it is dropped whole. A
// line equal to "f" followed by the alias becomes "f|x" and is then tested
// like any other line. Every other line is kept, followed by CR LF. Lines
// are compared whole, byte for byte, but never held whole: they are compared
// and copied in pieces straight from the reader's blocks, so memory stays
// flat however long a line is. At a Ctrl-Z the line tests stop and the rest
// of the file, the Ctrl-Z included, is copied unchanged. A file that ends
// inside a dropped message is error 62.
void PurgeMessages(RecordReader& in, RecordWriter& out, std::string_view alias);

}  // namespace velk
