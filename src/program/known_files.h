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

// Reads `name` whole (a missing file is error 53), parses it with `parse`
// and remembers the bytes parsed as known, so what is parsed is exactly
// what is remembered. A file caught in the middle of a rewrite is read
// again as steady_read.h says; the bytes last read are known even when
// they cannot be parsed.
void ReadKnownFile(Program& p, const std::string& name, const std::function<void(RecordReader&)>& parse);

// A reader over known or disk bytes of `name`, for parsing them again.
std::unique_ptr<RecordReader> ReaderOver(const Program& p, const std::string& name, const std::string& bytes);

// Replaces `name` with what `format` writes and remembers those bytes; a
// save's last look (Program::lastLook) comes right before the rename.
void WriteKnownFile(Program& p, const std::string& name, const std::function<void(RecordWriter&)>& format);

}  // namespace velk
