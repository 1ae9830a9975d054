#pragma once
// What each data file that a save may replace held when this run last read
// or wrote it. A save compares the file on disk with it, byte for byte: the
// same bytes mean no other program changed the file (whatever its time
// stamp says); other bytes are merged with the run's edits. The disk's side
// is streamed, and every file is held to its size limit (size_limit.h), so
// what the run holds stays bounded whatever is planted at a name.
#include <functional>
#include <memory>
#include <string>

#include "program/program.h"
#include "recordfile/record_reader.h"
#include "recordfile/record_writer.h"

namespace velk {

// Reads `name` whole (a missing file is error 53), remembers its bytes as
// known and returns a reader over them, so what is parsed is exactly what
// is remembered.
std::unique_ptr<RecordReader> ReadKnownFile(Program& p, const std::string& name);

// A reader over known or disk bytes of `name`, for parsing them again.
std::unique_ptr<RecordReader> ReaderOver(const Program& p, const std::string& name, const std::string& bytes);

// True when `name` is on disk and holds exactly the known bytes; read a
// block at a time, stopping at the first difference.
bool DiskMatchesKnown(const Program& p, const std::string& name);

// Replaces `name` with what `format` writes and remembers those bytes.
void WriteKnownFile(Program& p, const std::string& name, const std::function<void(RecordWriter&)>& format);

}  // namespace velk
